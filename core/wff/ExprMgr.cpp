// The expression manager's constructors: Boolean connectives, relations,
// sets, time, and integer/word arithmetic with constant folding.
#include "core/wff/ExprMgr.h"

#include <cstdint>

#include "core/node/NodePkg.h"
#include "core/node/Set.h"
#include "core/node/WordNumber.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/exprMgrInt.h"

using namespace expr_mgr_int;

namespace {

// Both operands must be word literals with the same node type, so a signed literal never folds
// with an unsigned one. Only the type is compared here, not the width.
bool same_kind_words(node_ptr a, node_ptr b) {
  return is_word(a) && is_word(b) && node_get_type(a) == node_get_type(b);
}
// The test compares pointers and relies on equal expressions sharing one node. It looks at the
// outermost NOT only, so it recognises x against !x but proves nothing about deeper complements.
bool is_not_of(node_ptr a, node_ptr b) { return is_type(a, NOT) && car(a) == b; }
bool negations(node_ptr a, node_ptr b) { return is_not_of(a, b) || is_not_of(b, a); }


/* Commutative operands ordered by creation number: the same node for a op b
   and b op a, in every run. */
node_ptr build_canonical(ExprMgr_ptr self, int type, node_ptr a, node_ptr b) {
  // Ordering by creation number rather than by address is what keeps the result the same between
  // runs. Use this only for operators whose operands may be swapped; LT, MINUS and DIVIDE go
  // straight to build.
  if (node_compare_by_id(a, b) > 0) std::swap(a, b);
  return build(self, type, a, b);
}

// The result takes its node type from like, so a folded signed operand gives a signed literal and
// an unsigned one gives an unsigned literal.
node_ptr word_node(ExprMgr_ptr self, node_ptr like, WordNumber_ptr value) {
  return build(self, node_get_type(like), NODE_PTR(value), nullptr);
}

node_ptr boolean(ExprMgr_ptr self, bool value) { return value ? self->true_node : self->false_node; }

// The largest value depends on the kind as well as the width: with 8 bits it is 255 for an
// unsigned word and 127 for a signed one. Anything that is not a word literal gives false, so
// callers may pass arbitrary expressions.
bool is_max_word(ExprMgr_ptr self, node_ptr w) {
  if (!is_word(w)) return false;
  const int width = WordNumber_get_width(wn(w));
  WordNumber_ptr max = is_type(w, NUMBER_UNSIGNED_WORD)
                           ? WordNumberMgr_unsigned_max_value(self->word_number_mgr, width)
                           : WordNumberMgr_signed_max_value(self->word_number_mgr, width);
  return WordNumber_equal(wn(w), max);
}

// Signed words are left out on purpose: zero is the smallest unsigned value, but a signed word can
// go below it, so the bound shortcuts in the comparisons would not hold.
bool is_unsigned_zero(node_ptr w) { return is_type(w, NUMBER_UNSIGNED_WORD) && WordNumber_is_zero(wn(w)); }

bool is_zero(node_ptr n) {
  return (is_int(n) && n_of(n) == 0) || (is_word(n) && WordNumber_is_zero(wn(n)));
}

/* A value that stays the same in every state: constants and constant ranges. */
bool is_untimed_constant(ExprMgr_ptr self, node_ptr a, SymbTable_ptr st) {
  // Literals are recognised without a symbol table. Named constants and unions of them need one,
  // so with a null table they count as time-dependent and keep their NEXT or ATTIME wrapper.
  if (ExprMgr_is_true(self, a) || ExprMgr_is_false(self, a) || is_int(a) || is_word(a)) return true;
  if (is_type(a, TWODOTS) && is_int(car(a)) && is_int(cdr(a))) return true;
  if (st == nullptr) return false;
  if (SymbTable_is_symbol_constant(st, a)) return true;
  if (is_type(a, UNION)) {
    Set_t values = Set_make_from_union(self->node_mgr, a);
    bool all = true;
    Set_Iterator_t it;
    // One member that is not a constant makes the whole union time-dependent. The loop runs to the
    // end so that the set is released on a single path.
    SET_FOREACH(values, it) all = all && SymbTable_is_symbol_constant(st, Set_iter_get_member(it));
    Set_release(values);
    return all;
  }
  return false;
}

}  // namespace

/* ----------------------------------------------------- 32-bit integers */

int expr_mgr_wrap_add(int a, int b) {
  // Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which wraps
  // modulo 2^32: 2147483647 + 1 becomes -2147483648.
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int expr_mgr_wrap_sub(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int expr_mgr_wrap_mul(int a, int b) {
  // The product is also reduced modulo 2^32, so 65536 * 65536 gives 0.
  return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int expr_mgr_wrap_neg(int a) { return static_cast<int>(0u - static_cast<uint32_t>(a)); }
int expr_mgr_wrap_div(int a, int b) {
  // Dividing the smallest int by -1 overflows and is undefined, so this divisor is handled by
  // wrapping negation. A zero divisor is not tested here and must be excluded by the caller.
  if (b == -1) return expr_mgr_wrap_neg(a);  // the smallest value wraps to itself
  return a / b;
}
int expr_mgr_wrap_rem(int a, int b) {
  // Every integer is a multiple of -1, so the remainder is 0. Returning it directly avoids the
  // undefined case of the smallest int % -1. The divisor must not be zero.
  if (b == -1) return 0;
  return a % b;
}

std::string ExprMgr_integer_overflow_text(int a, const char* op, int b) {
  return "Integer overflow: " + std::to_string(a) + " " + op + " " + std::to_string(b) +
         " does not fit in 32 bits";
}
std::string ExprMgr_integer_overflow_text(const char* op, int a) {
  return std::string("Integer overflow: ") + op + "(" + std::to_string(a) + ") does not fit in 32 bits";
}

namespace {
/* The folded value of an integer operation, computed exactly; a result that
   a number cannot hold is the user's error (a wrapped one would turn true
   properties false). */
int exact(ExprMgr_ptr self, int64_t v, int a, const char* op, int b) {
  // The caller computes v in 64 bits, where the sum, difference or product of two 32-bit values
  // always fits, so this range test sees the true result. For 2147483647 + 1, v is 2147483648 and
  // is reported. The arguments a, op and b serve only the message.
  if (v < INT32_MIN || v > INT32_MAX) {
    ErrorMgr_report_error(self->error_mgr, "%s\n", ExprMgr_integer_overflow_text(a, op, b).c_str());
  }
  return static_cast<int>(v);
}
}  // namespace

/* ------------------------------------------------------------ life */

ExprMgr::ExprMgr(VamorEnv* env)
    : EnvObject(env),
      node_mgr(NodeMgr_get(env)),
      error_mgr(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))),
      word_number_mgr(static_cast<WordNumberMgr*>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR))),
      true_node(NodeMgr_find_node(node_mgr, TRUE, nullptr, nullptr)),
      false_node(NodeMgr_find_node(node_mgr, FALSE, nullptr, nullptr)) {}

// The constructor reads the node, error and word-number managers from the environment and keeps
// their pointers, so they must be registered before this call. The caller owns the new object and
// releases it with ExprMgr_destroy.
ExprMgr_ptr ExprMgr_create(VamorEnv* env) { return new ExprMgr(env); }

void ExprMgr_destroy(ExprMgr_ptr self) { Object_destroy(self); }

void ExprMgr_Pkg_init(VamorEnv* env) {
  VamorEnv_set_value(env, ENV_EXPR_MANAGER, ExprMgr_create(env));
  VamorEnv_set_value(env, ENV_MASTER_LOGIC_RECOGNIZER, MasterLogicRecognizer_create(env));
}

void ExprMgr_Pkg_quit(VamorEnv* env) {
  // Both objects are taken out of the environment before either is destroyed, so no lookup can
  // find a dead pointer in between.
  ExprMgr_ptr self = static_cast<ExprMgr_ptr>(VamorEnv_remove_value(env, ENV_EXPR_MANAGER));
  auto* recognizer = static_cast<MasterLogicRecognizer_ptr>(VamorEnv_remove_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  ExprMgr_destroy(self);
  MasterLogicRecognizer_destroy(recognizer);
}

/* ------------------------------------------------- constants, queries */

node_ptr ExprMgr_true(ExprMgr_ptr self) { return self->true_node; }
node_ptr ExprMgr_false(ExprMgr_ptr self) { return self->false_node; }
// The pointer comparison is the quick path. The type test also accepts a TRUE node other than the
// shared one, which is why the folding code asks this function instead of comparing pointers
// alone.
bool ExprMgr_is_true(ExprMgr_ptr self, node_ptr e) { return e == self->true_node || is_type(e, TRUE); }
bool ExprMgr_is_false(ExprMgr_ptr self, node_ptr e) { return e == self->false_node || is_type(e, FALSE); }
node_ptr ExprMgr_number(ExprMgr_ptr self, int value) { return build(self, NUMBER, NODE_FROM_INT(value), nullptr); }
bool ExprMgr_is_number(ExprMgr_ptr, node_ptr e, int value) { return is_int(e) && n_of(e) == value; }

node_ptr ExprMgr_boolean_range(ExprMgr_ptr self) {
  // The range is a null-terminated CONS list with FALSE first and TRUE second.
  return build(self, CONS, self->false_node, build(self, CONS, self->true_node, nullptr));
}
// Rebuilding the list and comparing pointers is enough because equal nodes are shared. The order
// matters: a list holding TRUE before FALSE does not match.
bool ExprMgr_is_boolean_range(ExprMgr_ptr self, node_ptr list) { return list == ExprMgr_boolean_range(self); }

bool ExprMgr_is_equal_to_zero(ExprMgr_ptr, node_ptr number) {
  // Only integer and word literals are accepted; a symbolic expression here is a programming
  // error, not a false answer.
  if (!is_int(number) && !is_word(number)) Utils_reached_invalid_code("core/wff/ExprMgr", __LINE__, __func__);
  return is_zero(number);
}

bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, node_ptr number, node_ptr bound) {
  if (is_int(number)) return n_of(number) >= n_of(bound);
  if (!is_word(number)) Utils_reached_invalid_code("core/wff/ExprMgr", __LINE__, __func__);
  // The integer bound is turned into a word of the same width as number, and number's kind then
  // picks the comparison. With 8 bits, unsigned 200 is at least 100, but the same bits read as
  // signed are -56 and are not.
  WordNumber_ptr k = WordNumberMgr_integer_to_word_number(
      self->word_number_mgr, static_cast<uint64_t>(static_cast<int64_t>(n_of(bound))),
      WordNumber_get_width(wn(number)));
  return is_type(number, NUMBER_UNSIGNED_WORD) ? WordNumber_unsigned_greater_or_equal(wn(number), k)
                                               : WordNumber_signed_greater_or_equal(wn(number), k);
}

NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self) { return self->node_mgr; }

/* ------------------------------------------------------------- Boolean */

node_ptr ExprMgr_not(ExprMgr_ptr self, node_ptr a) {
  if (ExprMgr_is_true(self, a)) return self->false_node;
  if (ExprMgr_is_false(self, a)) return self->true_node;
  // Removing a double negation keeps NOT from being stacked on NOT, which lets the one-level test
  // in negations find complements.
  if (is_type(a, NOT)) return car(a);
  if (is_word(a)) return word_node(self, a, WordNumberMgr_not(self->word_number_mgr, wn(a)));
  return build(self, NOT, a, nullptr);
}

node_ptr ExprMgr_and(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // Null stands for a missing conjunct and acts as true, so a conjunction can be accumulated from
  // a null start. Two nulls give the true node, never null.
  if (a == nullptr && b == nullptr) return self->true_node;
  if (a == nullptr || ExprMgr_is_true(self, a)) return b;
  if (b == nullptr || ExprMgr_is_true(self, b)) return a;
  if (a == self->false_node) return self->false_node;
  // The FALSE node that was passed in is returned as it is, rather than being replaced by the
  // shared one.
  if (is_type(a, FALSE)) return a;
  if (ExprMgr_is_false(self, b)) return b;
  if (a == b) return a;
  if (negations(a, b)) return self->false_node;
  if (same_kind_words(a, b)) return word_node(self, a, WordNumberMgr_and(self->word_number_mgr, wn(a), wn(b)));
  return build_canonical(self, AND, a, b);
}

node_ptr ExprMgr_and_nil(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // Nulls are replaced before the call, so ExprMgr_and sees two real operands.
  return ExprMgr_and(self, a == nullptr ? self->true_node : a, b == nullptr ? self->true_node : b);
}

node_ptr ExprMgr_or(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // Unlike ExprMgr_and, this has no case for a null operand.
  if (ExprMgr_is_true(self, a)) return a;
  if (b == self->true_node) return self->true_node;
  if (is_type(b, TRUE)) return b;
  if (ExprMgr_is_false(self, a)) return b;
  if (ExprMgr_is_false(self, b)) return a;
  if (a == b) return a;
  if (negations(a, b)) return self->true_node;
  // Two conjunctions that differ only in one complemented part reduce to the shared part: (x & y)
  // | (x & !y) is x. All four pairings are tried because build_canonical orders operands by
  // creation number, so the shared part can sit on either side of each conjunction.
  if (is_type(a, AND) && is_type(b, AND)) {
    node_ptr a1 = car(a), a2 = cdr(a), b1 = car(b), b2 = cdr(b);
    if (a1 == b1 && negations(a2, b2)) return a1;
    if (a2 == b2 && negations(a1, b1)) return a2;
    if (a2 == b1 && negations(a1, b2)) return a2;
    if (a1 == b2 && negations(a2, b1)) return a1;
  }
  if (same_kind_words(a, b)) return word_node(self, a, WordNumberMgr_or(self->word_number_mgr, wn(a), wn(b)));
  return build_canonical(self, OR, a, b);
}

node_ptr ExprMgr_xor(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (ExprMgr_is_true(self, a) && ExprMgr_is_true(self, b)) return self->false_node;
  // True flips the other operand and false leaves it unchanged, so an XOR node is built only when
  // neither side is a Boolean constant.
  if (ExprMgr_is_true(self, a)) return ExprMgr_not(self, b);
  if (ExprMgr_is_true(self, b)) return ExprMgr_not(self, a);
  if (ExprMgr_is_false(self, a)) return b;
  if (ExprMgr_is_false(self, b)) return a;
  if (negations(a, b)) return self->true_node;
  if (same_kind_words(a, b)) return word_node(self, a, WordNumberMgr_xor(self->word_number_mgr, wn(a), wn(b)));
  return build_canonical(self, XOR, a, b);
}

namespace {
// Shared by ExprMgr_xnor and ExprMgr_iff. A true operand yields the other side and a false one
// yields its negation; type is used only when nothing folds and a node has to be built.
node_ptr equivalence(ExprMgr_ptr self, int type, node_ptr a, node_ptr b, bool iff) {
  if (ExprMgr_is_true(self, a)) return b;
  if (ExprMgr_is_true(self, b)) return a;
  if (ExprMgr_is_false(self, a)) return ExprMgr_not(self, b);
  if (ExprMgr_is_false(self, b)) return ExprMgr_not(self, a);
  if (negations(a, b)) return self->false_node;
  if (same_kind_words(a, b)) {
    WordNumber_ptr r = iff ? WordNumberMgr_xnor(self->word_number_mgr, wn(a), wn(b))
                           : WordNumberMgr_iff(self->word_number_mgr, wn(a), wn(b));
    return word_node(self, a, r);
  }
  return build_canonical(self, type, a, b);
}
}  // namespace

node_ptr ExprMgr_xnor(ExprMgr_ptr self, node_ptr a, node_ptr b) { return equivalence(self, XNOR, a, b, false); }

node_ptr ExprMgr_iff(ExprMgr_ptr self, node_ptr a, node_ptr b) { return equivalence(self, IFF, a, b, true); }

node_ptr ExprMgr_iff_typed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b) {
  // Folding a <-> a to true is right only for Booleans, because on words the result is itself a
  // word, as the literal case in equivalence shows. The types are therefore checked first, and
  // without a symbol table the shortcut is skipped.
  if (st != nullptr && a == b && !ExprMgr_is_true(self, a) && !ExprMgr_is_false(self, a) && !is_word(a) &&
      !(ExprMgr_st_type_is_word(st, a) && ExprMgr_st_type_is_word(st, b)))
    return self->true_node;
  return ExprMgr_iff(self, a, b);
}

node_ptr ExprMgr_implies(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (ExprMgr_is_true(self, a)) return b;
  if (ExprMgr_is_false(self, a)) return self->true_node;
  if (ExprMgr_is_true(self, b)) return self->true_node;
  if (ExprMgr_is_false(self, b)) return ExprMgr_not(self, a);
  // Both complement cases end in b: !b -> b is b, and a -> !a is !a, which is b here.
  if (negations(a, b)) return b;
  if (same_kind_words(a, b))
    return word_node(self, a, WordNumberMgr_implies(self->word_number_mgr, wn(a), wn(b)));
  // No implication node is ever built. Rewriting to !a | b lets ExprMgr_or simplify further and
  // gives equivalent formulas the same node.
  return ExprMgr_or(self, ExprMgr_not(self, a), b);
}

node_ptr ExprMgr_ite(ExprMgr_ptr self, node_ptr c, node_ptr t, node_ptr e, SymbTable_ptr st) {
  if (ExprMgr_is_true(self, c)) return t;
  if (ExprMgr_is_false(self, c)) return e;
  // The loop repeats because merging a nested case changes both c and e, which may open up a rule
  // that did not apply before. Each repeat strips one level from e, so it ends.
  for (;;) {
    if (t == e) return t;
    if (ExprMgr_is_true(self, t) && ExprMgr_is_false(self, e)) return c;
    if (ExprMgr_is_false(self, t) && ExprMgr_is_true(self, e)) return ExprMgr_not(self, c);
    // The failure branch disappears from the result, so the warning is issued before it is
    // dropped; otherwise the user would not learn that the cases might not be exhaustive.
    if (ExprMgr_is_false(self, t) && is_type(e, FAILURE)) {
      ErrorMgr_warning_failure_node(self->error_mgr, e);
      return ExprMgr_not(self, c);
    }
    // The four rewrites into connectives need a symbol table to rule out a set-valued branch,
    // which cannot be an operand of a Boolean connective. Here c ? false : e becomes !c & e.
    if (ExprMgr_is_false(self, t) && st != nullptr && !ExprMgr_st_type_is_set(st, e))
      return ExprMgr_and(self, ExprMgr_not(self, c), e);
    if (ExprMgr_is_true(self, t) && is_type(e, FAILURE)) {
      ErrorMgr_warning_failure_node(self->error_mgr, e);
      return c;
    }
    if (ExprMgr_is_true(self, t) && st != nullptr && !ExprMgr_st_type_is_set(st, e))
      return ExprMgr_or(self, c, e);
    if (ExprMgr_is_false(self, e) && st != nullptr && !ExprMgr_st_type_is_set(st, t))
      return ExprMgr_and(self, c, t);
    if (ExprMgr_is_true(self, e) && st != nullptr && !ExprMgr_st_type_is_set(st, t))
      return ExprMgr_or(self, ExprMgr_not(self, c), t);
    // A nested case is CASE(COLON(condition, value), rest). When its value equals t, the two
    // conditions join: c ? t : (d ? t : r) becomes (c | d) ? t : r.
    if ((is_type(e, CASE) || is_type(e, IFTHENELSE)) && cdr(car(e)) == t) {
      c = ExprMgr_or(self, c, car(car(e)));
      e = cdr(e);
      // The joined condition can collapse to a constant, as when d is !c, so the constant tests
      // made on entry are repeated.
      if (ExprMgr_is_true(self, c)) return t;
      if (ExprMgr_is_false(self, c)) return e;
      continue;
    }
    break;
  }
  // Inside the then-branch c is known to hold, so c ? (c ? x : y) : e keeps only x.
  if ((is_type(t, CASE) || is_type(t, IFTHENELSE)) && car(car(t)) == c) t = cdr(car(t));
  return build(self, CASE, build(self, COLON, c, t), e);
}

/* ----------------------------------------------------------- relations */

node_ptr ExprMgr_equal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  // Identical nodes are equal whatever their type, so this needs neither literals nor a symbol
  // table.
  if (a == b) return self->true_node;
  // Boolean constants are compared by truth value and not by pointer, since several TRUE nodes may
  // exist.
  const bool ca = ExprMgr_is_true(self, a) || ExprMgr_is_false(self, a);
  const bool cb = ExprMgr_is_true(self, b) || ExprMgr_is_false(self, b);
  if (ca && cb) return boolean(self, ExprMgr_is_true(self, a) == ExprMgr_is_true(self, b));
  if (negations(a, b)) return self->false_node;
  if (is_int(a) && is_int(b)) return boolean(self, n_of(a) == n_of(b));
  if (is_word(a) && is_word(b)) return boolean(self, WordNumber_equal(wn(a), wn(b)));
  if (st != nullptr) {
    // The operands are different nodes at this point, so two named constants are different values
    // and the relation is false.
    if (SymbTable_is_symbol_constant(st, a) && SymbTable_is_symbol_constant(st, b)) return self->false_node;
    // Replacing true = b by b is valid only if b is Boolean, hence the type lookup. Without a
    // symbol table the EQUAL node is kept.
    if (ExprMgr_is_true(self, a) && ExprMgr_st_type_is_boolean(st, b)) return b;
    if (ExprMgr_is_true(self, b) && ExprMgr_st_type_is_boolean(st, a)) return a;
    if (ExprMgr_is_false(self, a) && ExprMgr_st_type_is_boolean(st, b)) return ExprMgr_not(self, b);
    if (ExprMgr_is_false(self, b) && ExprMgr_st_type_is_boolean(st, a)) return ExprMgr_not(self, a);
  }
  return build_canonical(self, EQUAL, a, b);
}

node_ptr ExprMgr_notequal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  if (a == b) return self->false_node;
  const bool ca = ExprMgr_is_true(self, a) || ExprMgr_is_false(self, a);
  const bool cb = ExprMgr_is_true(self, b) || ExprMgr_is_false(self, b);
  if (ca && cb) return boolean(self, ExprMgr_is_true(self, a) != ExprMgr_is_true(self, b));
  if (negations(a, b)) return self->true_node;
  if (is_int(a) && is_int(b)) return boolean(self, n_of(a) != n_of(b));
  if (is_word(a) && is_word(b)) return boolean(self, WordNumber_not_equal(wn(a), wn(b)));
  if (st != nullptr) {
    // The tests mirror ExprMgr_equal with the outcomes reversed; a rule changed in one must be
    // changed in the other, or a = b and a != b could fold inconsistently.
    if (SymbTable_is_symbol_constant(st, a) && SymbTable_is_symbol_constant(st, b)) return self->true_node;
    if (ExprMgr_is_true(self, a) && ExprMgr_st_type_is_boolean(st, b)) return ExprMgr_not(self, b);
    if (ExprMgr_is_true(self, b) && ExprMgr_st_type_is_boolean(st, a)) return ExprMgr_not(self, a);
    if (ExprMgr_is_false(self, a) && ExprMgr_st_type_is_boolean(st, b)) return b;
    if (ExprMgr_is_false(self, b) && ExprMgr_st_type_is_boolean(st, a)) return a;
  }
  return build_canonical(self, NOTEQUAL, a, b);
}

namespace {
/* Word comparison chosen by the left operand's kind. */
bool word_less(node_ptr a, node_ptr b, bool or_equal) {
  if (is_type(a, NUMBER_UNSIGNED_WORD))
    return or_equal ? WordNumber_unsigned_less_or_equal(wn(a), wn(b)) : WordNumber_unsigned_less(wn(a), wn(b));
  return or_equal ? WordNumber_signed_less_or_equal(wn(a), wn(b)) : WordNumber_signed_less(wn(a), wn(b));
}
}  // namespace

node_ptr ExprMgr_lt(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (a == b) return self->false_node;
  if (is_int(a) && is_int(b)) return boolean(self, n_of(a) < n_of(b));
  if (is_word(a) && is_word(b)) return boolean(self, word_less(a, b, false));
  // Nothing is below unsigned zero and nothing is above the largest word, so x < 0 and max < x are
  // false whatever x is. This holds only because the other operand has the same word type.
  if (is_unsigned_zero(b)) return self->false_node;
  if (is_max_word(self, a)) return self->false_node;
  return build(self, LT, a, b);
}

node_ptr ExprMgr_gt(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (a == b) return self->false_node;
  if (is_int(a) && is_int(b)) return boolean(self, n_of(a) > n_of(b));
  if (is_word(a) && is_word(b)) {
    const bool greater = is_type(a, NUMBER_UNSIGNED_WORD) ? WordNumber_unsigned_greater(wn(a), wn(b))
                                                          : WordNumber_signed_greater(wn(a), wn(b));
    return boolean(self, greater);
  }
  // These are the bounds of ExprMgr_lt with the sides exchanged: 0 > x and x > max are false. A GT
  // node keeps its operands in place and is not turned into LT.
  if (is_unsigned_zero(a)) return self->false_node;
  if (is_max_word(self, b)) return self->false_node;
  return build(self, GT, a, b);
}

node_ptr ExprMgr_le(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  if (a == b) return self->true_node;
  if (is_int(a) && is_int(b)) return boolean(self, n_of(a) <= n_of(b));
  if (is_word(a) && is_word(b)) return boolean(self, word_less(a, b, true));
  // An unsigned value is at most zero only when it is zero, so x <= 0 becomes x = 0. This must
  // precede the other bound tests, and st is passed on so the equality can fold further.
  if (is_unsigned_zero(b)) return ExprMgr_equal(self, a, b, st);
  if (is_unsigned_zero(a)) return self->true_node;
  if (is_max_word(self, b)) return self->true_node;
  return build(self, LE, a, b);
}

node_ptr ExprMgr_ge(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  if (a == b) return self->true_node;
  if (is_int(a) && is_int(b)) return boolean(self, n_of(a) >= n_of(b));
  if (is_word(a) && is_word(b)) {
    const bool ge = is_type(a, NUMBER_UNSIGNED_WORD) ? WordNumber_unsigned_greater_or_equal(wn(a), wn(b))
                                                     : WordNumber_signed_greater_or_equal(wn(a), wn(b));
    return boolean(self, ge);
  }
  // The mirror of ExprMgr_le: 0 >= x holds only for x = 0, while x >= 0 and max >= x always hold.
  if (is_unsigned_zero(a)) return ExprMgr_equal(self, a, b, st);
  if (is_unsigned_zero(b)) return self->true_node;
  if (is_max_word(self, a)) return self->true_node;
  return build(self, GE, a, b);
}

node_ptr ExprMgr_lt_typed(ExprMgr_ptr self, SymbTable_ptr, node_ptr a, node_ptr b) { return ExprMgr_lt(self, a, b); }
node_ptr ExprMgr_gt_typed(ExprMgr_ptr self, SymbTable_ptr, node_ptr a, node_ptr b) { return ExprMgr_gt(self, a, b); }

/* --------------------------------------------------- sets, time, calls */

node_ptr ExprMgr_twodots(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // A null end means there is no second bound, so the other end is returned. Equal ends collapse
  // to a single value: 3..3 is 3.
  if (a == nullptr) return b;
  if (b == nullptr || a == b || (is_int(a) && is_int(b) && n_of(a) == n_of(b))) return a;
  return build(self, TWODOTS, a, b);
}

node_ptr ExprMgr_union(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (a == nullptr) return b;
  if (b == nullptr || a == b) return a;
  node_ptr u = build(self, UNION, a, b);
  // Flattening the union reveals repeated members in nested unions, which the pointer test above
  // cannot see. If one member is left, it replaces the union, and it must be read before the set
  // is released.
  Set_t values = Set_make_from_union(self->node_mgr, u);
  if (Set_get_size(values) == 1) u = Set_iter_get_member(Set_get_first(values));
  Set_release(values);
  return u;
}

node_ptr ExprMgr_setin(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st) {
  Set_t sa = Set_make_from_union(self->node_mgr, a);
  Set_t sb = Set_make_from_union(self->node_mgr, b);
  node_ptr result = nullptr;
  // Inclusion of the members is enough to answer true, even without a symbol table.
  if (Set_contains(sb, sa)) {
    result = self->true_node;
  } else if (st != nullptr) {
    // A missing member proves false only if every member on both sides is a constant, since a
    // variable could still take a matching value. With constants, red in {green, blue} is false;
    // with a variable x in place of red, the SETIN node is kept.
    bool all = true;
    Set_Iterator_t it;
    SET_FOREACH(sa, it) all = all && SymbTable_is_symbol_constant(st, Set_iter_get_member(it));
    SET_FOREACH(sb, it) all = all && SymbTable_is_symbol_constant(st, Set_iter_get_member(it));
    if (all) result = self->false_node;
  }
  Set_release(sa);
  Set_release(sb);
  return result != nullptr ? result : build(self, SETIN, a, b);
}

node_ptr ExprMgr_next(ExprMgr_ptr self, node_ptr a, SymbTable_ptr st) {
  // A constant has the same value in the next state, so wrapping it would only create a second
  // node for the same value.
  if (is_untimed_constant(self, a, st)) return a;
  return build(self, NEXT, a, nullptr);
}

node_ptr ExprMgr_attime(ExprMgr_ptr self, node_ptr a, int time, SymbTable_ptr st) {
  // For a constant the time is dropped, so the same node serves every step.
  if (is_untimed_constant(self, a, st)) return a;
  return build(self, ATTIME, a, ExprMgr_number(self, time));
}

node_ptr ExprMgr_function(ExprMgr_ptr self, node_ptr name, node_ptr args) {
  return build(self, NFUNCTION, name, args);
}

/* ---------------------------------------------------------- arithmetic */

node_ptr ExprMgr_plus(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  // The first operand is widened before the addition, so the sum itself cannot overflow; exact
  // then decides whether it fits.
  if (is_int(a) && is_int(b)) return ExprMgr_number(self, exact(self, int64_t{n_of(a)} + n_of(b), n_of(a), "+", n_of(b)));
  // Word literals are folded by the word-number manager and do not pass through exact, which
  // guards integers only.
  if (same_kind_words(a, b)) return word_node(self, a, WordNumberMgr_plus(self->word_number_mgr, wn(a), wn(b)));
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  return build_canonical(self, PLUS, a, b);
}

node_ptr ExprMgr_minus(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b)) return ExprMgr_number(self, exact(self, int64_t{n_of(a)} - n_of(b), n_of(a), "-", n_of(b)));
  if (same_kind_words(a, b)) return word_node(self, a, WordNumberMgr_minus(self->word_number_mgr, wn(a), wn(b)));
  // 0 - b goes through ExprMgr_unary_minus so that its folding and overflow check apply. MINUS is
  // not commutative, so the operands keep their order.
  if (is_zero(a)) return ExprMgr_unary_minus(self, b);
  if (is_zero(b)) return a;
  return build(self, MINUS, a, b);
}

node_ptr ExprMgr_unary_minus(ExprMgr_ptr self, node_ptr a) {
  if (is_int(a)) {
    // The smallest integer has no 32-bit negation: -(-2147483648) is 2147483648. The test has to
    // come before the negation, which would be undefined.
    if (n_of(a) == INT32_MIN) {
      ErrorMgr_report_error(self->error_mgr, "%s\n", ExprMgr_integer_overflow_text("-", n_of(a)).c_str());
    }
    return ExprMgr_number(self, -n_of(a));
  }
  if (is_word(a)) return word_node(self, a, WordNumberMgr_unary_minus(self->word_number_mgr, wn(a)));
  return build(self, UMINUS, a, nullptr);
}

node_ptr ExprMgr_times(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b)) return ExprMgr_number(self, exact(self, int64_t{n_of(a)} * n_of(b), n_of(a), "*", n_of(b)));
  if (same_kind_words(a, b)) return word_node(self, a, WordNumberMgr_times(self->word_number_mgr, wn(a), wn(b)));
  if ((is_int(a) && n_of(a) == 0) || (is_int(b) && n_of(b) == 0)) return ExprMgr_number(self, 0);
  // The zero word itself is returned, which preserves its width and kind; an integer zero would
  // not.
  if (is_word(a) && WordNumber_is_zero(wn(a))) return a;
  if (is_word(b) && WordNumber_is_zero(wn(b))) return b;
  // Only the integer 1 is dropped as neutral. A word literal of one beside a symbolic operand
  // still builds a TIMES node.
  if (is_int(b) && n_of(b) == 1) return a;
  if (is_int(a) && n_of(a) == 1) return b;
  return build_canonical(self, TIMES, a, b);
}

node_ptr ExprMgr_divide(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b)) {
    // The test must precede the division, since integer division by zero is undefined even in 64
    // bits.
    if (n_of(b) == 0) ErrorMgr_error_division_by_zero(self->error_mgr, b);
    // The quotient leaves the range in one case, -2147483648 / -1, which is 2147483648 in 64 bits
    // and is reported by exact.
    return ExprMgr_number(self, exact(self, int64_t{n_of(a)} / n_of(b), n_of(a), "/", n_of(b)));
  }
  if (same_kind_words(a, b)) {
    if (WordNumber_is_zero(wn(b))) ErrorMgr_error_division_by_zero(self->error_mgr, b);
    WordNumber_ptr r = is_type(a, NUMBER_UNSIGNED_WORD)
                           ? WordNumberMgr_unsigned_divide(self->word_number_mgr, wn(a), wn(b))
                           : WordNumberMgr_signed_divide(self->word_number_mgr, wn(a), wn(b));
    return word_node(self, a, r);
  }
  if (is_int(b) && n_of(b) == 1) return a;
  if (is_int(a) && n_of(a) == 0) return ExprMgr_number(self, 0);
  return build(self, DIVIDE, a, b);
}

node_ptr ExprMgr_mod(ExprMgr_ptr self, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b)) {
    if (n_of(b) == 0) ErrorMgr_error_division_by_zero(self->error_mgr, b);
    // No range check is needed because a remainder is smaller in magnitude than the divisor. The
    // 64-bit operand keeps -2147483648 % -1 defined, giving 0. The sign follows the dividend: -7
    // mod 3 is -1.
    return ExprMgr_number(self, static_cast<int>(int64_t{n_of(a)} % n_of(b)));
  }
  if (same_kind_words(a, b)) {
    if (WordNumber_is_zero(wn(b))) ErrorMgr_error_division_by_zero(self->error_mgr, b);
    WordNumber_ptr r = is_type(a, NUMBER_UNSIGNED_WORD)
                           ? WordNumberMgr_unsigned_mod(self->word_number_mgr, wn(a), wn(b))
                           : WordNumberMgr_signed_mod(self->word_number_mgr, wn(a), wn(b));
    return word_node(self, a, r);
  }
  return build(self, MOD, a, b);
}

node_ptr ExprMgr_plus_number(ExprMgr_ptr self, node_ptr a, node_ptr k) {
  if (is_int(a)) return ExprMgr_number(self, exact(self, int64_t{n_of(a)} + n_of(k), n_of(a), "+", n_of(k)));
  // Here a has to be a word literal, as its width is read without a test, and k must be an integer
  // node. The signed conversion allows a negative k.
  WordNumber_ptr w = WordNumberMgr_signed_integer_to_word_number(self->word_number_mgr, n_of(k),
                                                                 WordNumber_get_width(wn(a)));
  // The converted number takes a's node type, so ExprMgr_plus finds two literals of the same kind
  // and folds them.
  return ExprMgr_plus(self, a, word_node(self, a, w));
}

namespace {
node_ptr step_constant(ExprMgr_ptr self, node_ptr a, bool up) {
  if (is_int(a)) {
    // Stepping past either end of the integer range is an error: incrementing 2147483647 is
    // reported as "2147483647 + 1". The message carries the sign in the operator, so its right
    // operand is always 1.
    return ExprMgr_number(self, exact(self, int64_t{n_of(a)} + (up ? 1 : -1), n_of(a), up ? "+" : "-", 1));
  }
  if (!is_word(a)) Utils_reached_invalid_code("core/wff/ExprMgr", __LINE__, __func__);
  // The literal one is made with a's width so that both operands of the word operation match.
  WordNumber_ptr one = WordNumberMgr_integer_to_word_number(self->word_number_mgr, 1, WordNumber_get_width(wn(a)));
  return word_node(self, a, up ? WordNumberMgr_plus(self->word_number_mgr, wn(a), one)
                               : WordNumberMgr_minus(self->word_number_mgr, wn(a), one));
}
}  // namespace

node_ptr ExprMgr_inc_constant(ExprMgr_ptr self, node_ptr a) { return step_constant(self, a, true); }
node_ptr ExprMgr_dec_constant(ExprMgr_ptr self, node_ptr a) { return step_constant(self, a, false); }
