// Which PSL formulas the LTL translation supports, the messages that explain
// why a formula is not supported, and the predicates on sequences that the
// sequence rewriting relies on.
#include "core/node/node_env.h"
#include "core/parser/psl/pslConv.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Decides whether a PSL formula can go through the LTL translation, printing the formula and a
// reason for most refusals. psl_node_is_handled_psl walks the formula and passes the premises of
// suffix implications and the sequences it meets to the sere checks. Those checks rest on two
// structural predicates: whether a sequence can match nothing, and whether it contains a
// repetition. The remaining functions classify, compare, split and prune sequences for rewriting,
// and they build new nodes instead of changing their arguments.
StreamMgr* streams_of(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

/* "In PSL expression '<formula>'\n<reason>\n"; the answer is always no. */
bool not_handled(VamorEnv* env, PslNode_ptr e, const char* reason) {
  StreamMgr_print_error(streams_of(env), "In PSL expression '");
  psl_node_print_on_error(env, e);
  StreamMgr_print_error(streams_of(env), "'\n%s\n", reason);
  return false;
}

// Does not return, so callers may read the number's value straight after the test that guards this
// call.
[[noreturn]] void number_expected(VamorEnv* env, PslNode_ptr e) {
  StreamMgr_print_error(streams_of(env), "In expression ");
  psl_node_print_on_error(env, e);
  ErrorMgr_error_number_expected(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)));
}

// The range test relies on the core kinds from EX to AG being numbered without gaps by other
// operators; EU and AU are tested apart from it.
bool is_ctl_op(int t) { return t == EU || t == AU || (t >= EX && t <= AG); }

/* Braced content that the sequence rewriting made: "b holds for one or more
   steps", "a next step", "any non-empty stretch". */
bool is_marker_content(PslNode_ptr e) {
  return e != nullptr && (e->type == PSL_UNTIL_S || e->type == PSL_X_S || e->type == PSL_EVENTUALLY_S);
}

// An unbraced node must be a concatenation or, where allowed, a fusion, so a leaf counts only
// inside braces. The ban on fusion follows right operands only; left operands and nested braces
// are checked with fusion permitted.
bool concat_fusion_leaves(PslNode_ptr r, bool markers_allowed, bool fusion_allowed) {
  if (!psl_node_is_sere_braced(r)) {
    if (r == nullptr) return false;
    const bool op = r->type == PSL_SERE_CONCAT || (fusion_allowed && r->type == PSL_SERE_FUSION);
    return op && concat_fusion_leaves(r->left, markers_allowed, true) &&
           concat_fusion_leaves(r->right, markers_allowed, fusion_allowed);
  }
  PslNode_ptr c = r->left;
  if (psl_node_is_sere(c)) return concat_fusion_leaves(c, markers_allowed, true);
  return markers_allowed || !is_marker_content(c);
}

/* Removes the braces around non-propositional content. */
PslNode_ptr strip_sere_braces(PslNode_ptr r) {
  while (psl_node_is_sere_braced(r) && !psl_node_is_propositional(r->left)) r = r->left;
  return r;
}

}  // namespace

/* ---------------------------------------------------------- handled */

bool psl_node_is_handled_psl(VamorEnv* env, PslNode_ptr e) {
  // The loop follows the right or last operand and recursion takes the others, so a long
  // right-nested formula does not deepen the stack.
  while (true) {
    if (e == nullptr || psl_node_is_propositional(e)) return true;
    const int t = e->type;
    // CTL operators are refused without a message, unlike the cases below.
    if (is_ctl_op(t)) return false;
    if (psl_node_is_weak_suffix_implication(e))
      return not_handled(env, e, "Weak suffix implications are not currently supported.");
    if ((t >= PSL_WITHIN_S && t <= PSL_WHILENOT_INCL) || t == PSL_ABORT)
      return not_handled(env, e, "PSL operator not currently supported.");
    if (psl_node_is_extended_next(e)) {
      PslNode_ptr prop = psl_node_extended_next_get_property(e);
      PslNode_ptr cond = psl_node_extended_next_get_condition(e);
      if (prop == nullptr || !psl_node_is_handled_psl(env, prop) ||
          (cond != nullptr && !psl_node_is_propositional(cond)))
        return not_handled(env, e, "PSL next expression contains an unsupported feature.");
      PslNode_ptr count = psl_node_extended_next_get_expr(e);
      // A range needs literal bounds, as in 1:3. A count that is not a range is not tested here.
      if (psl_node_is_range(count) && (!psl_node_is_number(count->left) || !psl_node_is_number(count->right)))
        number_expected(env, count);
      // the operand is known to be handled: testing it again would make
      // nested next operators exponential
      e = e->right;
      continue;
    }
    if (psl_node_is_suffix_implication(e)) {
      // The premise must pass two checks: its repetitions first, then the general test, which
      // prints its own reason. The consequence is left to the next turn of the loop.
      PslNode_ptr premise = psl_node_suffix_implication_get_premise(e);
      if (!psl_node_sere_premise_is_handled(env, premise))
        return not_handled(env, e, "Premise in suffix implication contains an unsupported feature.");
      if (!psl_node_is_handled_psl(env, premise)) return false;
      e = psl_node_suffix_implication_get_consequence(e);
      continue;
    }
    if (psl_node_is_sere(e)) {
      if (psl_node_sere_is_handled(env, e, true)) return true;
      return not_handled(env, e, "PSL SERE expression contains an unsupported feature.");
    }
    if (!psl_node_is_handled_psl(env, e->left)) return false;
    e = e->right;
  }
}

/* ------------------------------------------------------ sequences */

bool psl_node_sere_is_handled(VamorEnv* env, PslNode_ptr r, bool top) {
  // The flag top means that no concatenation or fusion encloses this sequence. Braces, compound
  // operands and counted repetitions pass it on unchanged.
  while (true) {
    if (r == nullptr) return false;
    if (psl_node_is_propositional(r)) return true;
    switch (r->type) {
      case PSL_SERE_BRACED:
        r = r->left;
        continue;
      case PSL_SERE_CONCAT:
        // At the top one side must be sure to take a step: {a[*];b[*]} is refused, while {a[*];b}
        // passes because b cannot be empty, and a[*] is then checked with top off.
        if (top && !psl_node_sere_is_never_empty(r->left) && !psl_node_sere_is_never_empty(r->right)) return false;
        if (!psl_node_sere_is_handled(env, r->left, false)) return false;
        r = r->right;
        top = false;
        continue;
      case PSL_SERE_FUSION:
        // Fusion overlaps the last step of the left side with the first of the right, so neither
        // side may be empty.
        return psl_node_sere_is_handled(env, r->left, false) && psl_node_sere_is_handled(env, r->right, false) &&
               psl_node_sere_is_never_empty(r->left) && psl_node_sere_is_never_empty(r->right);
      case PSL_SERE_COMPOUND: {
        PslNode_ptr a = psl_node_sere_compound_get_left(r);
        PslNode_ptr b = psl_node_sere_compound_get_right(r);
        const int op = psl_node_sere_compound_get_op(r);
        // A choice can be empty as soon as one branch can, hence both branches are tested.
        if (op == OR && top && (!psl_node_sere_is_never_empty(a) || !psl_node_sere_is_never_empty(b))) return false;
        // Both conjunctions refuse any repetition in an operand, even a counted one such as a[*2].
        if ((op == AND || op == PSL_LOGICAL_AND) &&
            (!psl_node_sere_is_repetition_free(a) || !psl_node_sere_is_repetition_free(b)))
          return false;
        if (!psl_node_sere_is_handled(env, a, top)) return false;
        r = b;
        continue;
      }
      case PSL_SERE_REPEATED:
        return psl_node_sere_repeated_is_handled(env, r, top);
      default:
        return false;
    }
  }
}

bool psl_node_sere_repeated_is_handled(VamorEnv* env, PslNode_ptr r, bool top) {
  PslNode_ptr count = psl_node_sere_repeated_get_count(r);
  PslNode_ptr operand = psl_node_sere_repeated_get_expr(r);
  if (psl_node_is_sere_star_count(r)) {
    if (!psl_node_is_number(count)) number_expected(env, r);
    // a[*0] is refused here; a[*3] goes on to its operand, which must be present.
    if (psl_node_number_get_value(count) <= 0) return false;
    return operand != nullptr && psl_node_sere_is_handled(env, operand, top);
  }
  if (psl_node_is_sere_repeat_equal(r) || psl_node_is_sere_repeat_goto(r)) return false;
  // A bare a[*] may match nothing, so it is accepted only inside a concatenation or fusion.
  if (psl_node_is_sere_star(r) && top) return false;
  // What is left is [+] or an inner [*], over nothing or over a propositional operand: {a;b}[+] is
  // refused.
  return operand == nullptr || psl_node_is_propositional(operand);
}

bool psl_node_sere_premise_is_handled(VamorEnv* env, PslNode_ptr r) {
  if (r == nullptr || psl_node_is_leaf(r)) return true;
  if (psl_node_is_sere_repeated(r)) {
    // In a premise only a counted star passes. Its operand and the sign of the count are not
    // examined here, since the caller also runs psl_node_is_handled_psl on the premise.
    if (!psl_node_is_sere_star_count(r)) return false;
    if (!psl_node_is_number(psl_node_sere_repeated_get_count(r))) number_expected(env, r);
    return true;
  }
  return psl_node_sere_premise_is_handled(env, r->left) && psl_node_sere_premise_is_handled(env, r->right);
}

bool psl_node_sere_is_never_empty(PslNode_ptr r) {
  if (r == nullptr || psl_node_is_leaf(r)) return true;
  // Must precede the plain star test, because psl_node_is_sere_star is also true for a counted
  // star. The count's value is not read; psl_node_sere_repeated_is_handled refuses zero.
  if (psl_node_is_sere_repeat_plus(r) || psl_node_is_sere_star_count(r)) return true;
  if (psl_node_is_sere_star(r)) return false;
  // One non-empty part is enough for a concatenation. The other forms need both children, and a
  // missing child counts as non-empty, so braces answer for their content.
  if (r->type == PSL_SERE_CONCAT)
    return psl_node_sere_is_never_empty(r->left) || psl_node_sere_is_never_empty(r->right);
  return psl_node_sere_is_never_empty(r->left) && psl_node_sere_is_never_empty(r->right);
}

bool psl_node_sere_is_repetition_free(PslNode_ptr r) {
  if (r == nullptr || psl_node_is_leaf(r)) return true;
  if (psl_node_is_sere_repeated(r)) return false;
  return psl_node_sere_is_repetition_free(r->left) && psl_node_sere_is_repetition_free(r->right);
}

bool psl_node_is_sere_concat_fusion_of_plain(PslNode_ptr r) { return concat_fusion_leaves(r, false, true); }
bool psl_node_is_sere_concat_fusion_of_braced(PslNode_ptr r) { return concat_fusion_leaves(r, true, true); }
bool psl_node_is_sere_concat_of_plain(PslNode_ptr r) { return concat_fusion_leaves(r, false, false); }

bool psl_node_sere_equal_modulo_braces(PslNode_ptr a, PslNode_ptr b) {
  if (a == nullptr || b == nullptr) return false;
  if (psl_node_is_sere_propositional(a) && psl_node_is_sere_propositional(b)) return false;
  // Compares addresses, not structure: trees built separately match only if the node manager
  // returned the same node for both.
  return strip_sere_braces(a) == strip_sere_braces(b);
}

PslNode_ptr psl_node_sere_remove_subterm(NodeMgr_ptr nm, PslNode_ptr r, PslNode_ptr s) {
  if (r == nullptr) return nullptr;
  if (psl_node_sere_equal_modulo_braces(r, s)) return nullptr;
  if (psl_node_is_sere_propositional(r) || psl_node_is_leaf(r)) return r;
  // The sibling takes the parent's place, so no operator is left with one operand: removing s from
  // s;t gives t. The sibling itself is not searched for further matches.
  if (psl_node_sere_equal_modulo_braces(r->left, s)) return r->right;
  if (psl_node_sere_equal_modulo_braces(r->right, s)) return r->left;
  return psl_node_new_node(nm, r->type, psl_node_sere_remove_subterm(nm, r->left, s),
                           psl_node_sere_remove_subterm(nm, r->right, s));
}

PslNode_ptr psl_node_sere_concat_first(PslNode_ptr r) {
  PslNode_ptr c = psl_node_is_sere_braced(r) ? r->left : r;
  // Descends to the leftmost element through nested concatenations, braced or not: {a;b};c gives
  // a. Something that is no concatenation comes back as it is, less one outer brace.
  while (c != nullptr && c->type == PSL_SERE_CONCAT) {
    c = c->left;
    if (psl_node_is_sere_braced(c) && psl_node_is_sere_concat(c->left)) c = c->left;
  }
  return c;
}

PslNode_ptr psl_node_sere_concat_last(PslNode_ptr r) {
  PslNode_ptr c = psl_node_is_sere_braced(r) ? r->left : r;
  // Mirror of psl_node_sere_concat_first along the right side: a;{b;c} gives c.
  while (c != nullptr && c->type == PSL_SERE_CONCAT) {
    c = c->right;
    if (psl_node_is_sere_braced(c) && psl_node_is_sere_concat(c->left)) c = c->left;
  }
  return c;
}

PslNode_ptr psl_node_sere_concat_drop_first(NodeMgr_ptr nm, PslNode_ptr r) {
  PslNode_ptr c = psl_node_is_sere_braced(r) ? r->left : r;
  if (c == nullptr || c->type != PSL_SERE_CONCAT) return nullptr;
  PslNode_ptr left = psl_node_is_sere_braced(c->left) ? c->left->left : c->left;
  // When the left part is itself a concatenation, only its first element goes: {a;b};c becomes b;c
  // in a new node. A sequence of one element has no rest and gives null.
  if (left != nullptr && left->type == PSL_SERE_CONCAT)
    return psl_node_new_node(nm, PSL_SERE_CONCAT, psl_node_sere_concat_drop_first(nm, left), c->right);
  return c->right;
}
