// The expression manager: simplifying constructors for expression nodes.
// Constants are folded, trivial forms are removed, and the operands of
// commutative operators are put in a canonical order (by node creation
// number, so that output never depends on memory addresses).
#pragma once
#include <string>

#include "core/node/node.h"
#include "core/utils/object.h"
#include "core/wff/symb_services.h"

class ErrorMgr;
class WordNumberMgr;

class ExprMgr : public EnvObject {
 public:
  explicit ExprMgr(VamorEnv* env);
  NodeMgr_ptr node_mgr;
  ErrorMgr* error_mgr;
  WordNumberMgr* word_number_mgr;
  node_ptr true_node;
  node_ptr false_node;
};
typedef ExprMgr* ExprMgr_ptr;

void ExprMgr_Pkg_init(VamorEnv* env);
void ExprMgr_Pkg_quit(VamorEnv* env);
ExprMgr_ptr ExprMgr_create(VamorEnv* env);
void ExprMgr_destroy(ExprMgr_ptr self);

node_ptr ExprMgr_true(ExprMgr_ptr self);
node_ptr ExprMgr_false(ExprMgr_ptr self);
bool ExprMgr_is_true(ExprMgr_ptr self, node_ptr expr);
bool ExprMgr_is_false(ExprMgr_ptr self, node_ptr expr);
node_ptr ExprMgr_number(ExprMgr_ptr self, int value);
bool ExprMgr_is_number(ExprMgr_ptr self, node_ptr expr, int value);
node_ptr ExprMgr_boolean_range(ExprMgr_ptr self);
bool ExprMgr_is_boolean_range(ExprMgr_ptr self, node_ptr list);
bool ExprMgr_is_equal_to_zero(ExprMgr_ptr self, node_ptr number);
bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, node_ptr number, node_ptr bound);
NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self);

node_ptr ExprMgr_not(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_and(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_and_nil(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_or(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_xor(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_xnor(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_implies(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_iff(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_iff_typed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b);
node_ptr ExprMgr_ite(ExprMgr_ptr self, node_ptr cond, node_ptr t, node_ptr e, SymbTable_ptr st);
node_ptr ExprMgr_equal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_notequal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_le(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_ge(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_lt(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_gt(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_lt_typed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b);
node_ptr ExprMgr_gt_typed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b);
node_ptr ExprMgr_twodots(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_union(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_setin(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_next(ExprMgr_ptr self, node_ptr a, SymbTable_ptr st);
node_ptr ExprMgr_attime(ExprMgr_ptr self, node_ptr a, int time, SymbTable_ptr st);
node_ptr ExprMgr_function(ExprMgr_ptr self, node_ptr name, node_ptr args);

/* Integer and word arithmetic.  Integer constants fold exactly: a result
   outside the 32-bit integers that numbers hold is a user error ("Integer
   overflow: ..."), reported with the current input line; division truncates
   toward zero.  Word constants wrap at their width. */
node_ptr ExprMgr_plus(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_minus(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_unary_minus(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_times(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_divide(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_mod(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_plus_number(ExprMgr_ptr self, node_ptr a, node_ptr k);
node_ptr ExprMgr_inc_constant(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_dec_constant(ExprMgr_ptr self, node_ptr a);

/* The message of an integer operation whose exact result lies outside the
   32-bit integers: "Integer overflow: a op b does not fit in 32 bits", or
   "op(a)" for a unary operator. */
std::string ExprMgr_integer_overflow_text(int a, const char* op, int b);
std::string ExprMgr_integer_overflow_text(const char* op, int a);

/* 32-bit wrap-around integer operations (for tests and for arithmetic that
   is not the model's, such as time steps). */
int expr_mgr_wrap_add(int a, int b);
int expr_mgr_wrap_sub(int a, int b);
int expr_mgr_wrap_mul(int a, int b);
int expr_mgr_wrap_neg(int a);
int expr_mgr_wrap_div(int a, int b);  // b != 0
int expr_mgr_wrap_rem(int a, int b);  // b != 0

/* Word operators and casts. */
node_ptr ExprMgr_floor(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a);
node_ptr ExprMgr_left_shift(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_right_shift(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_lrotate(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_rrotate(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_concat(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_bit_selection(ExprMgr_ptr self, node_ptr w, node_ptr range);
node_ptr ExprMgr_bit_selection_typed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr range);
node_ptr ExprMgr_extend(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n);
node_ptr ExprMgr_extend_typed(ExprMgr_ptr self, node_ptr w, node_ptr n, SymbTable_ptr st);
node_ptr ExprMgr_resize(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n);
node_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr value, node_ptr width);
node_ptr ExprMgr_signed(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_unsigned(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_cast_bool(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_cast_word1(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_cast_toint(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_wsizeof(ExprMgr_ptr self, node_ptr a);

/* Generic construction by node type, conjunction of a list, and the
   bottom-up simplifier. */
node_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr st);
node_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr a, node_ptr b);
node_ptr Expr_simplify(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr);
/* The flattened expression (DEFINEs expanded) with every `next` moved onto
   its state variables. */
node_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr);
