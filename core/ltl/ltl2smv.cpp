// The LTL tableau translator.  The formula is first normalised to NOT, OR,
// X, Y, U and S over propositional parts; then every temporal subformula
// gets a name, declared as a variable or a DEFINE together with the INIT,
// TRANS and JUSTICE constraints that tie it to the neighbouring states.
#include "core/ltl/ltl2smv.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Holds the state of one translation. The declarations pile up in the vectors while transform()
// runs, and ltl2smv_translate turns them into a module body afterwards.
struct Translator {
  Translator(VamorEnv* e, unsigned int number, const char* pre, const char* suf)
      : env(e),
        nm(static_cast<NodeMgr_ptr>(VamorEnv_get_value(e, ENV_NODE_MGR))),
        em(static_cast<ExprMgr_ptr>(VamorEnv_get_value(e, ENV_EXPR_MANAGER))),
        n(number),
        prefix(pre != nullptr ? pre : "LTL_"),
        suffix(suf != nullptr ? suf : "_SPECF_") {}
  VamorEnv* env;
  NodeMgr_ptr nm;
  ExprMgr_ptr em;
  unsigned int n;
  std::string prefix, suffix;
  int next_symbol = 0;
  std::vector<node_ptr> defs, trans, inits, justice, vars;  // creation order, no duplicates
  // Maps a formula to the name that stands for it, so that a subformula occurring several times
  // gets one name and one set of constraints.
  std::unordered_map<node_ptr, node_ptr> names;

  // Returns the existing node when an equal one was made before. The maps and sets of this struct
  // are keyed by node pointer and depend on it: equal formulas must be the same node.
  node_ptr mk(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm, t, l, r); }
  node_ptr atom(const std::string& text) { return node_env_find_atom(env, text.c_str()); }
  // For each list, the declarations it already holds. The key is the address of the list, so the
  // lists passed to add() must be the members of this object. The same node may be in two
  // different lists.
  std::unordered_map<const std::vector<node_ptr>*, std::unordered_set<node_ptr>> added;
  void add(std::vector<node_ptr>& list, node_ptr decl) {
    if (added[&list].insert(decl).second) list.push_back(decl);
  }
  [[noreturn]] void unsupported(node_ptr f) {
    ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
    ErrorMgr_report_error_with_node(errmgr, f, "LTL tableau: unsupported operator in the formula");
  }

  /* The walks below keep their own stacks: formulas nested thousands deep
     (X X X ... p) must not exhaust the native stack. Each walk is a
     post-order over a node's children, evaluated left before right. */

  /* A post-order walk: `reduce` rewrites a node before it is visited,
     `arity` says how many of its children (left, then right) are walked,
     `combine` builds the node's result from theirs. */
  template <class Reduce, class Arity, class Combine>
  static node_ptr post_order(node_ptr root, Reduce reduce, Arity arity, Combine combine) {
    // `stage` counts the children already started: 0 before the left one, 1 when its result is in
    // `ret`, 2 after the right one. `left` keeps the left result.
    struct Frame {
      node_ptr f;
      int stage;
      node_ptr left;
    };
    std::vector<Frame> stack{{reduce(root), 0, nullptr}};
    node_ptr ret = nullptr;
    while (!stack.empty()) {
      Frame& fr = stack.back();
      node_ptr f = fr.f;
      // A null child has no children to walk and gives a null result, so `arity` and `combine` are
      // never called with null.
      const int k = f == nullptr ? 0 : arity(f);
      if (fr.stage < k) {
        // `ret` holds the left child's result only until the right child is walked, so it has to
        // be saved now.
        if (fr.stage == 1) fr.left = ret;
        const int stage = fr.stage++;
        stack.push_back({reduce(stage == 0 ? car(f) : cdr(f)), 0, nullptr});  // invalidates fr
        continue;
      }
      if (f == nullptr) ret = nullptr;
      else if (k == 0) ret = combine(f, nullptr, nullptr);
      else if (k == 1) ret = combine(f, ret, nullptr);
      else ret = combine(f, fr.left, ret);
      stack.pop_back();
    }
    return ret;
  }

  /* A propositional part rebuilt from shared nodes, so that equal parts are
     the same node; double negations go. */
  node_ptr share(node_ptr root) {
    auto reduce = [](node_ptr e) {
      // Removes two equal signs at a time: !!!p becomes !p, and -(-x) becomes x. A NOT over a
      // UMINUS stays, as the two types must agree.
      while (e != nullptr && (node_get_type(e) == NOT || node_get_type(e) == UMINUS) && car(e) != nullptr &&
             node_get_type(car(e)) == node_get_type(e))
        e = car(car(e));
      return e;
    };
    // The types with 0 are taken whole, because their slots may hold strings or numbers instead of
    // nodes. A new node type of that kind must be listed here, or the default would walk its slots
    // as children.
    auto arity = [](node_ptr e) {
      switch (node_get_type(e)) {
        case FAILURE: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD:
        case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
        case BIT: case CONTEXT:
          return 0;
        case NOT: case UMINUS: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case COUNT:
        case FLOOR:
          return 1;
        default: return 2;
      }
    };
    auto combine = [this, arity](node_ptr e, node_ptr a, node_ptr b) {
      const int t = node_get_type(e);
      switch (arity(e)) {
        case 0: return NodeMgr_share_node(nm, e);
        case 1: return mk(t, a, t == NOT || t == UMINUS ? nullptr : cdr(e));  // casts keep their right part
        default: return mk(t, a, b);
      }
    };
    return post_order(root, reduce, arity, combine);
  }

  // 0 means that the node is not taken apart here. It reaches the last cases of normalise_node,
  // which either refuse the operator or share the whole node as a propositional part.
  static int arity_for_normalising(int t) {
    switch (t) {
      case IMPLIES: case IFF: case XNOR: case OR: case XOR: case AND: case S: case U: return 2;
      case NOT: case X: case Y: case G: case F: case Z: case H: case O: return 1;
      default: return 0;
    }
  }

  /* One step of normalisation, the operands already normalised. */
  node_ptr normalise_node(node_ptr f, node_ptr a, node_ptr b) {
    auto nt = [&](node_ptr x) { return ExprMgr_not(em, x); };
    auto orr = [&](node_ptr x, node_ptr y) { return ExprMgr_or(em, x, y); };
    node_ptr tru = ExprMgr_true(em);
    switch (node_get_type(f)) {
      case IMPLIES: return orr(nt(a), b);
      case IFF:
      case XNOR: return orr(nt(orr(nt(a), nt(b))), nt(orr(a, b)));
      case OR: return orr(a, b);
      case XOR: return orr(nt(orr(nt(a), b)), nt(orr(a, nt(b))));
      case AND: return nt(orr(nt(a), nt(b)));
      case NOT: return nt(a);
      case S: case U: return mk(node_get_type(f), a, b);
      case X: case Y: return mk(node_get_type(f), a, nullptr);
      case G: return nt(mk(U, tru, nt(a)));
      case F: return mk(U, tru, a);
      // Z differs from Y only in the first state. Y is false there, so !(Y !p) is true.
      case Z: return nt(mk(Y, nt(a), nullptr));
      case H: return nt(mk(S, tru, nt(a)));
      case O: return mk(S, tru, a);
      case T: case V: case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBU: case ABU:
      case EBF: case ABF: case EBG: case ABG:
        unsupported(f);
      default: {
        node_ptr prev = nullptr, cur = f;
        // Repeats until a pass returns the very node it was given, which shows that the result is
        // already shared and has no double negation left.
        do {
          prev = cur;
          cur = share(cur);
        } while (cur != prev);
        return cur;
      }
    }
  }

  node_ptr normalise(node_ptr root) {
    return post_order(
        root, [](node_ptr f) { return f; }, [](node_ptr f) { return arity_for_normalising(node_get_type(f)); },
        [this](node_ptr f, node_ptr a, node_ptr b) { return normalise_node(f, a, b); });
  }

  std::unordered_map<node_ptr, bool> temporal;
  // Tells whether X, Y, U or S occurs in a normalised formula. The search looks only through OR
  // and NOT, the other connectives left by normalisation; any other node counts as propositional.
  // Results are kept in `temporal`, so a shared part is examined once.
  bool is_temporal(node_ptr root) {
    std::vector<node_ptr> stack{root};
    while (!stack.empty()) {
      node_ptr f = stack.back();
      auto hit = temporal.find(f);
      // A node can be on the stack twice, as with both sides of p | p. The second copy finds the
      // answer and is just dropped.
      if (hit != temporal.end()) {
        stack.pop_back();
        continue;
      }
      const int t = node_get_type(f);
      if (t == S || t == U || t == X || t == Y) {
        temporal[f] = true;
      } else if (t != OR && t != NOT) {
        temporal[f] = false;
      } else {
        node_ptr kids[2] = {car(f), cdr(f)};
        bool pending = false, any = false;
        for (node_ptr k : kids) {
          if (k == nullptr) continue;
          auto h = temporal.find(k);
          if (h == temporal.end()) {
            stack.push_back(k);
            pending = true;
          } else {
            any = any || h->second;
          }
        }
        // The node stays on the stack below its children and is looked at again once their answers
        // are known.
        if (pending) continue;
        temporal[f] = any;
      }
      stack.pop_back();
    }
    return temporal[root];
  }

  node_ptr fresh_name() {
    // With the default texts and n = 3 the names are LTL_3_SPECF_0, LTL_3_SPECF_1 and so on. The
    // module number keeps the names of different formulas apart, the counter those within one
    // formula.
    return atom(prefix + std::to_string(n) + suffix + std::to_string(next_symbol++));
  }

  // Gives X, Y, U and S a fresh name, and likewise an OR or NOT with a temporal part. Other
  // formulas stand for themselves unless `force` is set. The first answer is kept, so a later call
  // with `force` does not change a formula that was already recorded as its own name.
  node_ptr name_of(node_ptr f, bool force) {
    auto it = names.find(f);
    if (it != names.end()) return it->second;
    node_ptr name = f;
    switch (node_get_type(f)) {
      case OR: case NOT:
        if (!force && !is_temporal(f)) break;
        [[fallthrough]];
      case S: case U: case X: case Y: name = fresh_name(); break;
      default:
        if (force) name = fresh_name();
    }
    names[f] = name;
    return name;
  }

  node_ptr next(node_ptr e) { return mk(NEXT, e, nullptr); }
  node_ptr iff(node_ptr a, node_ptr b) { return mk(IFF, a, b); }

  /* The formula over the names of its temporal subformulas, declaring each
     with its constraints. A subformula is named before its operands are
     translated, and its constraints follow theirs. */
  node_ptr transform(node_ptr root, bool positive_root) {
    struct Frame {
      node_ptr f;
      bool positive;
      int stage;
      // `name` stands for the subformula. For S and U, `name2` stands for its value in the
      // previous or the next state. `a` is the translated left operand.
      node_ptr name, name2, a;
    };
    std::vector<Frame> stack{{root, positive_root, 0, nullptr, nullptr, nullptr}};
    node_ptr ret = nullptr;
    while (!stack.empty()) {
      Frame& fr = stack.back();
      node_ptr f = fr.f;
      const int t = node_get_type(f);
      const int arity = (t == OR || t == S || t == U) ? 2 : (t == NOT || t == X || t == Y) ? 1 : 0;
      if (fr.stage == 0) {
        switch (t) {
          case X: case Y:
            fr.name = name_of(f, false);
            add(vars, fr.name);
            break;
          case S: case U:
            fr.name = name_of(f, false);
            // The companion is named as the formula Y f or X f itself. If that formula also occurs
            // in the input, both uses get the same variable, and add() drops the repeated
            // constraints.
            fr.name2 = name_of(mk(t == S ? Y : X, f, nullptr), false);
            // Only the companion is a variable; the U or S itself becomes a DEFINE over it further
            // down.
            add(vars, fr.name2);
            break;
          default: break;
        }
      }
      if (fr.stage < arity) {
        if (fr.stage == 1) fr.a = ret;
        const int stage = fr.stage++;
        // The polarity flips only under NOT. It matters for U alone: in !(TRUE U !p), which is G
        // p, the U is negative and needs no justice constraint.
        const bool pos = t == NOT ? !fr.positive : fr.positive;
        stack.push_back({stage == 0 ? car(f) : cdr(f), pos, 0, nullptr, nullptr, nullptr});  // invalidates fr
        continue;
      }
      switch (t) {
        case OR: ret = mk(OR, fr.a, ret); break;
        case NOT: ret = mk(NOT, ret, nullptr); break;
        case X:
          // The variable guesses now what the operand will be in the next state, and the
          // transition relation enforces the guess. X p gives next(p) <-> LTL_0_SPECF_0 when n is
          // 0.
          add(trans, iff(next(ret), fr.name));
          ret = fr.name;
          break;
        case Y:
          // The variable remembers the operand's value from the state before. The first state has
          // no predecessor, so the variable starts false.
          add(trans, iff(ret, next(fr.name)));
          add(inits, iff(fr.name, ExprMgr_false(em)));
          ret = fr.name;
          break;
        case S:
          // S holds if b holds now, or if a holds now and S held in the previous state. The
          // companion carries that earlier value and starts false, so in the first state S equals
          // b.
          add(defs, mk(EQDEF, fr.name, mk(OR, ret, mk(AND, fr.a, fr.name2))));
          add(trans, iff(fr.name, next(fr.name2)));
          add(inits, iff(fr.name2, ExprMgr_false(em)));
          ret = fr.name;
          break;
        case U: {
          node_ptr b = ret;
          // U holds if b holds now, or if a holds now and U holds in the next state. For p U q
          // with n = 0 this is LTL_0_SPECF_0 := q | (p & LTL_0_SPECF_1), with next(LTL_0_SPECF_0)
          // <-> LTL_0_SPECF_1.
          add(defs, mk(EQDEF, fr.name, mk(OR, b, mk(AND, fr.a, fr.name2))));
          add(trans, iff(next(fr.name), fr.name2));
          // The equations alone would let U stay true forever on the promise of a b that never
          // comes. The constraint demands that again and again U is false or b holds, which rules
          // such paths out.
          if (fr.positive) add(justice, mk(OR, mk(NOT, fr.name, nullptr), b));
          ret = fr.name;
          break;
        }
        // A propositional part needs no name and is used as it stands.
        default: ret = f;
      }
      stack.pop_back();
    }
    return ret;
  }
};

}  // namespace

node_ptr normalise_formula(VamorEnv* env, node_ptr formula) {
  // The number and the naming texts have no effect here, since normalising creates no names.
  Translator t(env, 0, nullptr, nullptr);
  return t.normalise(formula);
}

node_ptr ltl2smv_translate(VamorEnv* env, unsigned int n, node_ptr formula, bool single_justice, const char* prefix,
                           const char* suffix, const char* module_prefix) {
  Translator t(env, n, prefix, suffix);
  if (formula != nullptr) vamor_yylineno = node_get_lineno(formula);
  // The formula is translated as given and its truth asserted in the initial state by the INIT
  // below, hence the positive root. A caller that wants the violating paths has to pass the
  // negation.
  node_ptr phi = t.transform(t.normalise(formula), true);
  auto section = [&](int type, node_ptr e) { return NodeMgr_new_node(t.nm, type, e, nullptr); };
  std::vector<node_ptr> body;  // first to last
  node_ptr boolean = NodeMgr_new_node(t.nm, BOOLEAN, nullptr, nullptr);
  std::vector<node_ptr> extra_vars, extra_sections;
  // Folds the justice constraints into one. Each constraint g gets a variable h that remembers
  // whether g has been seen, and e is true when all have been. Then e holds infinitely often
  // exactly when each g does.
  if (single_justice) {
    node_ptr e = t.atom(t.prefix + std::to_string(n) + t.suffix + "_one_fairness");
    // Without any constraint e is defined as TRUE, and the one JUSTICE holds trivially.
    node_ptr all = ExprMgr_true(t.em);
    bool first = true;
    for (node_ptr g : t.justice) {
      // Forced, because the constraint is an OR over names and h has to be a variable of its own.
      node_ptr h = t.name_of(g, true);
      extra_sections.push_back(section(VAR, NodeMgr_cons(t.nm, NodeMgr_new_node(t.nm, COLON, h, boolean), nullptr)));
      extra_sections.push_back(section(INIT, t.mk(NOT, h, nullptr)));
      // While e is false, h latches: once g was true, h stays true. With g1 true in state 0 and g2
      // in state 2, h1 is true from state 1 and h2 from state 3, so e first holds in state 3.
      extra_sections.push_back(section(
          TRANS, t.mk(IMPLIES, t.mk(NOT, e, nullptr), t.iff(t.mk(OR, h, g), t.next(h)))));
      // When e holds a new round begins, and h restarts from the current value of g, so a g that
      // is true in this very state is not lost.
      extra_sections.push_back(section(TRANS, t.mk(IMPLIES, e, t.iff(g, t.next(h)))));
      all = first ? h : t.mk(AND, all, h);
      first = false;
    }
    body.push_back(section(JUSTICE, e));
    body.push_back(
        section(DEFINE, NodeMgr_cons(t.nm, NodeMgr_new_node(t.nm, EQDEF, e, all), nullptr)));
    for (auto it = extra_sections.rbegin(); it != extra_sections.rend(); ++it) body.push_back(*it);
  }
  body.push_back(section(INIT, phi));
  // With a single justice these constraints are already covered by e and must not be added again.
  if (!single_justice)
    for (auto it = t.justice.rbegin(); it != t.justice.rend(); ++it) body.push_back(section(JUSTICE, *it));
  for (auto it = t.inits.rbegin(); it != t.inits.rend(); ++it) body.push_back(section(INIT, *it));
  for (auto it = t.trans.rbegin(); it != t.trans.rend(); ++it) body.push_back(section(TRANS, *it));
  node_ptr var_list = nullptr;
  // Consing in front leaves the declarations last first; a formula without temporal operators
  // leaves the list null.
  for (node_ptr v : t.vars) var_list = NodeMgr_cons(t.nm, NodeMgr_new_node(t.nm, COLON, v, boolean), var_list);
  node_ptr def_list = nullptr;
  for (node_ptr d : t.defs) def_list = NodeMgr_cons(t.nm, d, def_list);
  std::vector<node_ptr> head;
  // An empty VAR or DEFINE section is left out, while the INIT for the formula is present in every
  // module.
  if (var_list != nullptr) head.push_back(section(VAR, var_list));
  if (def_list != nullptr) head.push_back(section(DEFINE, def_list));
  body.insert(body.begin(), head.begin(), head.end());
  /* The parser's module bodies hold the last element first. */
  node_ptr list = nullptr;
  for (node_ptr s : body) list = NodeMgr_cons(t.nm, s, list);
  // The default name for n = 3 is "ltl_spec_3". The null beside the name below means that the
  // module has no formal parameters.
  const std::string name = std::string(module_prefix != nullptr ? module_prefix : "ltl_spec_") + std::to_string(n);
  return NodeMgr_new_node(t.nm, MODULE, NodeMgr_new_node(t.nm, MODTYPE, t.atom(name), nullptr), list);
}

// This function and the next have the signature of LtlTranslator, so either can be handed to
// Ltl_spec_to_hierarchy. They differ only in whether the justice constraints are folded into one.
node_ptr ltl2smv_with_single_justice(VamorEnv* env, unsigned int n, node_ptr formula) {
  return ltl2smv_translate(env, n, formula, true, nullptr, nullptr, nullptr);
}
node_ptr ltl2smv_with_justices(VamorEnv* env, unsigned int n, node_ptr formula) {
  return ltl2smv_translate(env, n, formula, false, nullptr, nullptr, nullptr);
}
