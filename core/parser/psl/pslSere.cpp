// Rewriting of sequences (SEREs) into LTL.  The passes bring a sequence into
// chains of one-step elements, where an element lasting one or more steps is
// a braced marker: {b U! b} (b holds for one or more steps) or
// {eventually!} (any non-empty stretch); the chains then become nested
// next-time formulas.
#include <vector>

#include "core/node/node_env.h"
#include "core/parser/psl/pslConv.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

constexpr const char* kSource = "core/parser/psl/pslSere";

// Holds the node manager and nothing else; the passes are functions from tree to tree that never
// write into an existing node. psl_node_sere_normalize fixes the order in which they run, and
// to_ltl expects the form they leave behind.
class Sere {
 public:
  explicit Sere(VamorEnv* env) : nm_(node_env_get_node_mgr(env)) {}

  PslNode_ptr mk(int t, PslNode_ptr a, PslNode_ptr b = nullptr) { return psl_node_new_node(nm_, t, a, b); }
  PslNode_ptr braced(PslNode_ptr a) { return mk(PSL_SERE_BRACED, a); }
  // Builds both levels of a compound, the operator node and its wrapper, so that the accessors
  // find the operands at r->left->left and r->left->right.
  PslNode_ptr compound(PslNode_ptr a, int op, PslNode_ptr b) { return mk(PSL_SERE_COMPOUND, mk(op, a, b)); }
  // Using the same node for both operands is what identifies the marker: insert_tail recognises it
  // by comparing the two pointers.
  PslNode_ptr until_marker(PslNode_ptr b) { return braced(mk(PSL_UNTIL_S, b, b)); }
  // The null operand identifies this marker in insert_tail, which later puts the rest of the
  // sequence in its place.
  PslNode_ptr eventually_marker() { return braced(mk(PSL_EVENTUALLY_S, nullptr)); }

  // Strips all nested braces. A null node, or braces around nothing, gives null, so callers test
  // the result before reading its type.
  static PslNode_ptr content(PslNode_ptr r) {
    while (psl_node_is_sere_braced(r)) r = r->left;
    return r;
  }
  static bool is_bare(PslNode_ptr r) { return psl_node_sere_repeated_get_sere(r) == nullptr; }

  /* Rebuilds a node from rewritten children; keeps the node when nothing
     changed. */
  PslNode_ptr rebuild(PslNode_ptr r, PslNode_ptr l, PslNode_ptr rt) {
    // Returning the old node for unchanged children is what lets the fixpoint loops stop on a
    // plain pointer comparison.
    return (l == r->left && rt == r->right) ? r : mk(r->type, l, rt);
  }

  /* "[*n]" becomes n copies in a concatenation. */
  PslNode_ptr expand_star_counts(PslNode_ptr r) {
    if (r == nullptr || psl_node_is_leaf(r)) return r;
    if (psl_node_is_sere_braced(r)) {
      PslNode_ptr c = expand_star_counts(r->left);
      // Braces stay around a propositional formula, where they mark one step, and go from around
      // anything else: {{a} ; {b}} becomes {a} ; {b}.
      return psl_node_is_propositional(c) ? rebuild(r, c, nullptr) : c;
    }
    if (psl_node_is_sere_repeated(r)) {
      PslNode_ptr count = psl_node_sere_repeated_get_count(r);
      // A range, a count of zero or another kind of repetition is returned as it is. The number
      // test must come before the value is read.
      if (!psl_node_is_sere_star(r) || !psl_node_is_number(count) || psl_node_number_get_value(count) <= 0) return r;
      PslNode_ptr op = psl_node_sere_repeated_get_sere(r);
      // A bare "[*3]" repeats TRUE, which gives three unconstrained steps: {TRUE} ; {TRUE} ;
      // {TRUE}.
      op = op == nullptr ? braced(psl_node_make_true(nm_)) : expand_star_counts(op);
      PslNode_ptr result = op;
      // Starts at 1 because result already holds one copy: b[*3] runs twice and gives b ; (b ; b).
      // The copies are one shared node, which is fine since no pass modifies nodes.
      for (int i = 1; i < psl_node_number_get_value(count); ++i) result = mk(PSL_SERE_CONCAT, op, result);
      return result;
    }
    return rebuild(r, expand_star_counts(r->left), expand_star_counts(r->right));
  }

  // An uncounted star at the very end can match zero steps and so demands nothing. In a ; b[*] ;
  // c[*] the right part vanishes whole, the search moves to the left part, and a remains. Null
  // means that nothing but such stars was there.
  PslNode_ptr drop_trailing_stars(PslNode_ptr r) {
    PslNode_ptr c = content(r);
    if (psl_node_is_sere_star(c) && !psl_node_is_sere_star_count(c)) return nullptr;
    if (c != nullptr && c->type == PSL_SERE_CONCAT) {
      PslNode_ptr right = drop_trailing_stars(c->right);
      if (right == c->right) return r;
      return right == nullptr ? drop_trailing_stars(c->left) : mk(PSL_SERE_CONCAT, c->left, right);
    }
    return r;
  }

  /* The marker element that replaces a "[*" or "[+]" repetition. */
  PslNode_ptr repetition_marker(PslNode_ptr rep) {
    return is_bare(rep) ? eventually_marker() : until_marker(psl_node_sere_repeated_get_expr(rep));
  }
  static bool is_plain_star(PslNode_ptr r) {
    return psl_node_is_sere_star(r) && !psl_node_is_sere_star_count(r);
  }

  /* "r ; b[*]" becomes {r | r ; {b U! b}}, and the same on the left. */
  PslNode_ptr remove_stars(PslNode_ptr r, bool top) {
    if (r == nullptr || psl_node_is_leaf(r)) return r;
    if (!psl_node_is_sere(r)) return rebuild(r, remove_stars(r->left, true), remove_stars(r->right, true));
    if (top) {
      r = drop_trailing_stars(r);
      if (r == nullptr) return nullptr;
    }
    switch (r->type) {
      case PSL_SERE_BRACED: {
        PslNode_ptr c = remove_stars(r->left, top);
        return c == nullptr ? nullptr : rebuild(r, c, nullptr);
      }
      case PSL_SERE_CONCAT: {
        // Something follows the left part, so its trailing stars still matter and it is never
        // treated as the top of the sequence.
        PslNode_ptr a = remove_stars(r->left, false);
        PslNode_ptr b = remove_stars(r->right, top);
        if (a == nullptr || b == nullptr) return a == nullptr ? b : a;
        if (is_plain_star(content(b)) && !is_plain_star(content(a)))
          return braced(compound(a, OR, mk(PSL_SERE_CONCAT, a, repetition_marker(content(b)))));
        if (is_plain_star(content(a)) && !is_plain_star(content(b)))
          return braced(compound(b, OR, mk(PSL_SERE_CONCAT, repetition_marker(content(a)), b)));
        return rebuild(r, a, b);
      }
      case PSL_SERE_FUSION:
        return rebuild(r, remove_stars(r->left, false), remove_stars(r->right, top));
      case PSL_SERE_COMPOUND: {
        PslNode_ptr a = remove_stars(psl_node_sere_compound_get_left(r), top);
        PslNode_ptr b = remove_stars(psl_node_sere_compound_get_right(r), top);
        if (a == nullptr || b == nullptr) return a == nullptr ? b : a;
        // A compound is two nodes deep, so the operator node is rebuilt first and its wrapper
        // around it.
        return rebuild(r, rebuild(r->left, a, b), nullptr);
      }
      default:
        return r;
    }
  }

  PslNode_ptr plus_to_markers(PslNode_ptr r, bool top) {
    if (r == nullptr || psl_node_is_leaf(r)) return r;
    if (!psl_node_is_sere(r)) return rebuild(r, plus_to_markers(r->left, true), plus_to_markers(r->right, true));
    switch (r->type) {
      case PSL_SERE_REPEATED:
        if (!psl_node_is_sere_repeat_plus(r)) return r;
        // At the end of a sequence one step already satisfies a bare "[+]", so TRUE suffices;
        // elsewhere the number of steps affects what follows and the marker is needed.
        if (top && is_bare(r)) return braced(psl_node_make_true(nm_));
        return repetition_marker(r);
      case PSL_SERE_CONCAT: case PSL_SERE_FUSION:
        return rebuild(r, plus_to_markers(r->left, false), plus_to_markers(r->right, top));
      case PSL_SERE_COMPOUND:
        return rebuild(r, rebuild(r->left, plus_to_markers(r->left->left, top), plus_to_markers(r->left->right, top)),
                       nullptr);
      default:
        return rebuild(r, plus_to_markers(r->left, top), plus_to_markers(r->right, top));
    }
  }

  /* p |-> c becomes !p | {p : c}; p |=> c becomes !p | {p ; c}. */
  PslNode_ptr remove_suffix_implication(PslNode_ptr r) {
    if (r == nullptr || psl_node_is_leaf(r)) return r;
    if (!psl_node_is_suffix_implication(r))
      return rebuild(r, remove_suffix_implication(r->left), remove_suffix_implication(r->right));
    PslNode_ptr p = remove_suffix_implication(psl_node_suffix_implication_get_premise(r));
    PslNode_ptr c = remove_suffix_implication(psl_node_suffix_implication_get_consequence(r));
    // A plain formula becomes a one-step sequence, since the join below needs a sequence on both
    // sides.
    if (!psl_node_is_sere(c)) c = braced(c);
    // implication splits alternatives at the root only, and one round may leave some deeper. For
    // (a | b) ; (c | d) the first round splits on a and b, the second on c and d, and the third
    // changes nothing and ends the loop.
    for (PslNode_ptr before = nullptr; p != before;) {
      before = p;
      p = distribute_or(p);
    }
    return implication(p, c, r->type == PSL_SUFFIX_IMPL ? PSL_SERE_FUSION : PSL_SERE_CONCAT);
  }

  /* !p | {p join c} holds only when p has a single match: a premise with
     alternatives must have the consequence after each of its matches, so
     every alternative gets its own implication. */
  PslNode_ptr implication(PslNode_ptr p, PslNode_ptr c, int join) {
    // (a | b) |-> c gives (!a | {a : c}) & (!b | {b : c}). The premise may be in braces, so
    // content is applied before its operands are read.
    if (psl_node_is_sere_or(p)) {
      PslNode_ptr o = content(p);
      return mk(AND, implication(o->left->left, c, join), implication(o->left->right, c, join));
    }
    return mk(OR, mk(NOT, p), braced(mk(join, p, c)));
  }

  /* The elements of a chain of concatenations; false when the chain holds
     anything else. */
  static bool chain_elements(PslNode_ptr r, std::vector<PslNode_ptr>& out) {
    // The loop stops at the last pair of braces around a non-sequence, because those braces are
    // part of the element. On false, out may hold a partial list, which callers must discard; on
    // true it has at least one element.
    PslNode_ptr c = r;
    while (psl_node_is_sere_braced(c) && psl_node_is_sere(c->left)) c = c->left;
    if (c == nullptr) return false;
    if (c->type == PSL_SERE_CONCAT) return chain_elements(c->left, out) && chain_elements(c->right, out);
    if (!psl_node_is_sere_braced(c) || !psl_node_is_propositional(c->left)) return false;
    out.push_back(c);
    return true;
  }
  // Joins the elements in [from, to) nested to the right, as in e0 ; (e1 ; e2). The range must not
  // be empty, because e[to - 1] is read first.
  PslNode_ptr chain(const std::vector<PslNode_ptr>& e, size_t from, size_t to) {
    PslNode_ptr r = e[to - 1];
    for (size_t i = to - 1; i > from; --i) r = mk(PSL_SERE_CONCAT, e[i - 1], r);
    return r;
  }
  // Both braces come off and one new pair goes on, so the result is again a single step that
  // chain_elements accepts.
  PslNode_ptr element_and(PslNode_ptr a, PslNode_ptr b) { return braced(mk(AND, content(a), content(b))); }

  /* Pairs the elements of two chains step by step; `length_matching` makes
     chains of different lengths impossible ("&&"), else the longer chain
     continues alone ("&"). */
  PslNode_ptr zip(PslNode_ptr a, PslNode_ptr b, bool length_matching) {
    // Null tells merge that a side is no plain chain; the compound then stays as it is for a later
    // round.
    std::vector<PslNode_ptr> ea, eb;
    if (!chain_elements(a, ea) || !chain_elements(b, eb)) return nullptr;
    if (length_matching && ea.size() != eb.size()) return braced(psl_node_make_false(nm_));
    const size_t n = std::max(ea.size(), eb.size());
    std::vector<PslNode_ptr> out;
    for (size_t i = 0; i < n; ++i) {
      // {a ; b ; c} & {d} gives {a & d} ; b ; c: steps present on both sides are joined and the
      // rest is copied from the longer side.
      if (i < ea.size() && i < eb.size()) out.push_back(element_and(ea[i], eb[i]));
      else out.push_back(i < ea.size() ? ea[i] : eb[i]);
    }
    return chain(out, 0, out.size());
  }

  /* "&" and "&&" of chains of one-step elements; fusion of such chains. */
  PslNode_ptr merge(PslNode_ptr r) {
    if (r == nullptr || psl_node_is_leaf(r)) return r;
    // Children go first, so that an inner compound or fusion has already become a chain when its
    // parent tries to combine it.
    PslNode_ptr n = rebuild(r, merge(r->left), merge(r->right));
    if (psl_node_is_sere_compound(n)) {
      const int op = psl_node_sere_compound_get_op(n);
      PslNode_ptr a = psl_node_sere_compound_get_left(n), b = psl_node_sere_compound_get_right(n);
      if (op == PSL_LOGICAL_AND && (psl_node_is_false(content(a)) || psl_node_is_false(content(b))))
        UTILS_UNREACHABLE(kSource);
      if (op == AND || op == PSL_LOGICAL_AND) {
        PslNode_ptr z = zip(a, b, op == PSL_LOGICAL_AND);
        if (z != nullptr) return z;
      }
    } else if (n->type == PSL_SERE_FUSION) {
      std::vector<PslNode_ptr> ea, eb;
      if (chain_elements(n->left, ea) && chain_elements(n->right, eb)) {
        // Fusion overlaps the last step on the left with the first on the right: {a ; b} : {c ; d}
        // becomes a ; {b & c} ; d. Both lists are non-empty here, so end() - 1 and front() are
        // valid.
        std::vector<PslNode_ptr> out(ea.begin(), ea.end() - 1);
        out.push_back(element_and(ea.back(), eb.front()));
        out.insert(out.end(), eb.begin() + 1, eb.end());
        return out.size() == 1 ? out[0] : chain(out, 0, out.size());
      }
    }
    return n;
  }

  /* (a | b) op r becomes {a op r} | {b op r}, on either side. */
  PslNode_ptr op_of(PslNode_ptr r, PslNode_ptr a, PslNode_ptr b) {
    return psl_node_is_sere_compound(r) ? compound(a, psl_node_sere_compound_get_op(r), b) : mk(r->type, a, b);
  }
  PslNode_ptr distribute_or(PslNode_ptr r) {
    if (r == nullptr || psl_node_is_leaf(r)) return r;
    PslNode_ptr n = rebuild(r, distribute_or(r->left), distribute_or(r->right));
    // An OR compound is left out because its alternatives are already where this pass wants them.
    const bool binary = n->type == PSL_SERE_CONCAT || n->type == PSL_SERE_FUSION ||
                        (psl_node_is_sere_compound(n) && psl_node_sere_compound_get_op(n) != OR);
    if (!binary) return n;
    PslNode_ptr a = psl_node_is_sere_compound(n) ? n->left->left : n->left;
    PslNode_ptr b = psl_node_is_sere_compound(n) ? n->left->right : n->right;
    // The left side is split first; alternatives on the right are copied into both halves and wait
    // for the next round.
    if (psl_node_is_sere_or(a)) {
      PslNode_ptr o = content(a);
      return compound(braced(op_of(n, o->left->left, b)), OR, braced(op_of(n, o->left->right, b)));
    }
    if (psl_node_is_sere_or(b)) {
      PslNode_ptr o = content(b);
      return compound(braced(op_of(n, a, o->left->left)), OR, braced(op_of(n, a, o->left->right)));
    }
    return n;
  }

  /* An element followed by `tail`; markers take the tail inside. */
  PslNode_ptr insert_tail(PslNode_ptr element, PslNode_ptr tail) {
    // For {b U! b} ; c the tail is X! c and the result b U! (b & X! c): the tail is tied to the
    // last step on which b is required. {eventually!} ; c becomes eventually! (X! c).
    PslNode_ptr e = content(element);
    if (e != nullptr && e->type == PSL_UNTIL_S && e->left == e->right)
      return tail == nullptr ? e : mk(PSL_UNTIL_S, e->left, mk(AND, e->left, tail));
    if (e != nullptr && e->type == PSL_EVENTUALLY_S && e->left == nullptr)
      return mk(PSL_EVENTUALLY_S, tail == nullptr ? psl_node_make_true(nm_) : tail);
    return tail == nullptr ? e : mk(AND, e, tail);
  }

  PslNode_ptr chain_to_ltl(PslNode_ptr r, PslNode_ptr tail) {
    while (psl_node_is_sere_braced(r) && psl_node_is_sere(r->left)) r = r->left;
    // Concatenation moves the right part one step on, so a ; b ; c becomes a & X! (b & X! c).
    // Fusion, handled next, passes the right part without X! because both parts share a step.
    if (r->type == PSL_SERE_CONCAT) return chain_to_ltl(r->left, mk(PSL_X_S, chain_to_ltl(r->right, tail)));
    if (r->type == PSL_SERE_FUSION) return chain_to_ltl(r->left, chain_to_ltl(r->right, tail));
    return insert_tail(r, tail);
  }

  PslNode_ptr to_ltl(PslNode_ptr r) {
    if (psl_node_is_sere_braced(r)) r = content(r);
    // Identifiers and propositional formulas need no rewriting and are returned whole, before
    // their children are looked at.
    if (r == nullptr || psl_node_is_leaf(r) || psl_node_is_id(r) || psl_node_is_propositional(r)) return r;
    if (psl_node_is_sere_concat_fusion_of_braced(r)) return chain_to_ltl(r, nullptr);
    if (psl_node_is_sere_or(r)) return mk(OR, to_ltl(r->left->left), to_ltl(r->left->right));
    return rebuild(r, to_ltl(r->left), to_ltl(r->right));
  }

 private:
  NodeMgr_ptr nm_;
};

}  // namespace

PslNode_ptr psl_node_sere_normalize(VamorEnv* env, PslNode_ptr expr) {
  Sere s(env);
  // Counts come first so that the star pass meets copies instead of "[*n]", and "[+]" turns into
  // markers before the implications join premise and consequence.
  PslNode_ptr r = s.expand_star_counts(expr);
  r = s.remove_stars(r, true);
  r = s.plus_to_markers(r, true);
  r = s.remove_suffix_implication(r);
  // every pass is a function of shared nodes: no new node means no change
  for (PslNode_ptr before = nullptr; r != before;) {
    before = r;
    // Merging can only pair plain chains, and distributing alternatives outwards exposes new ones,
    // so the passes take turns until a round returns the same node.
    r = s.distribute_or(s.merge(s.remove_stars(r, true)));
  }
  return r;
}

// Expects the output of psl_node_sere_normalize; repetitions left in the tree are not expanded
// here.
PslNode_ptr psl_node_sere_to_ltl(VamorEnv* env, PslNode_ptr expr) {
  Sere s(env);
  return s.to_ltl(expr);
}

PslNode_ptr psl_node_remove_sere(VamorEnv* env, PslNode_ptr expr) {
  return psl_node_sere_to_ltl(env, psl_node_sere_normalize(env, expr));
}
