// Evaluation of expressions into ADD arrays: one ADD for a Boolean,
// enumerative or numeric value, one ADD per bit for a word. Evaluations
// are memoised in the encoder's cache under (context, expression); the
// cache keeps its own copy, callers receive arrays they may destroy.
#include <cstdlib>

#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/operators/operators.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Computes the ADD array of an expression by recursion over its node type. bdd_enc_eval is the
// entry for each subexpression: it looks in the cache, lets eval_recur dispatch on a miss, and
// stores a duplicate of the result. Identifiers pass through eval_identifier and eval_symbol,
// which follow DEFINE bodies and variable encodings back into bdd_enc_eval. Errors travel as C++
// exceptions, which is why eval_second and others catch, free and rethrow. Public functions such
// as BddEnc_expr_to_add narrow the array to one ADD, a BDD or an integer, and the variable masks
// are built on them.
constexpr const char* kSource = "core/enc/bdd/BddEncEval.cpp";

ErrorMgr* errmgr(BddEnc* self) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER));
}
NodeMgr_ptr nodes(BddEnc* self) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(self->environment(), ENV_NODE_MGR));
}

AddArray_ptr eval_symbol(BddEnc* self, node_ptr name);

/* The array takes over the caller's reference of the ADD. */
AddArray_ptr single_owned(DdManager*, add_handle a) { return AddArray_create_from_add(a); }

AddArray_ptr leaf_of(BddEnc* self, node_ptr e) {
  // NodeMgr_find_node returns the shared node for this type and these children, so two separate
  // occurrences of the number 3 end in the same leaf.
  node_ptr shared = NodeMgr_find_node(nodes(self), node_get_type(e), car(e), cdr(e));
  return single_owned(self->dd, add_leaf(self->dd, shared));
}

AddArray_ptr eval_identifier(BddEnc* self, node_ptr name, node_ptr ctx) {
  ResolvedSymbol rs = SymbTable_resolve_symbol(self->symbTable, name, ctx);
  if (ResolvedSymbol_is_error(&rs)) ResolvedSymbol_throw_error(&rs, self->environment());
  node_ptr n = ResolvedSymbol_get_resolved_name(&rs);
  if (ResolvedSymbol_is_constant(&rs)) {
    // An encoded constant is answered from the constants table, whose lookup returns a reference
    // that the new array takes over. One without an encoding falls through to eval_symbol.
    add_handle c = BddEncCache_lookup_constant(self->cache, n);
    if (c != nullptr) return single_owned(self->dd, c);
  }
  if (ResolvedSymbol_is_parameter(&rs)) {
    // The actual parameter comes back flattened, so its names need no context any more.
    node_ptr actual = SymbTable_get_flatten_actual_parameter(self->symbTable, n);
    return bdd_enc_eval(self, actual, nullptr);
  }
  AddArray_ptr r = eval_symbol(self, n);
  // Null from eval_symbol means that the name has no value to give, such as a variable array or a
  // variable without an encoding; here that becomes the user's error.
  if (r == nullptr) ErrorMgr_error_undefined(errmgr(self), n);
  return r;
}

// Value of a flat name, memoised under the name itself and not under a CONTEXT key. The caller
// owns the result and must expect null for names without a value.
AddArray_ptr eval_symbol(BddEnc* self, node_ptr n) {
  AddArray_ptr cached = BddEncCache_get_evaluation(self->cache, n);
  if (cached == BDD_ENC_EVALUATING) ErrorMgr_error_recursively_defined(errmgr(self), n);
  if (cached != nullptr) return cached;
  SymbTable_ptr st = self->symbTable;
  if (!SymbTable_is_symbol_declared(st, n)) ErrorMgr_error_undefined(errmgr(self), n);
  // BddEnc_eval_constant and BddEnc_eval_num set this flag, and it refuses DEFINEs as well as
  // variables. It is cleared before the error is raised; whoever set it puts back the value saved
  // beforehand.
  if (self->constantRequired && !SymbTable_is_symbol_constant(st, n)) {
    self->constantRequired = false;
    ErrorMgr_report_error(errmgr(self), "constant required");
  }
  AddArray_ptr res = nullptr;
  if (SymbTable_is_symbol_constant(st, n)) {
    add_handle c = BddEncCache_lookup_constant(self->cache, n);
    if (c != nullptr) res = single_owned(self->dd, c);
  } else if (SymbTable_is_symbol_define(st, n)) {
    // The body is evaluated in the DEFINE's own context, where its local names resolve, and not in
    // that of the expression mentioning it.
    res = bdd_enc_eval(self, SymbTable_get_define_body(st, n), SymbTable_get_define_context(st, n));
  } else if (SymbTable_is_symbol_var(st, n)) {
    if (SymbTable_is_symbol_variable_array(st, n)) return nullptr;
    // A variable with an ADD of its own in the cache is answered directly; another one is
    // evaluated through the expression that encodes it.
    add_handle b = BddEncCache_lookup_var(self->cache, n);
    if (b != nullptr) {
      res = single_owned(self->dd, b);
    } else {
      node_ptr encoding = BoolEnc_var_encoding(self->boolEnc, n);
      if (encoding == nullptr) return nullptr;
      // With caching on, the marker stands under `n` while the encoding is evaluated, so an
      // encoding leading back to `n` meets the recursion error above instead of recursing without
      // end. It must go when an exception passes, or the next evaluation of `n` would report a
      // recursion that does not exist.
      BddEncCache_set_evaluation(self->cache, n, BDD_ENC_EVALUATING);
      try {
        res = bdd_enc_eval(self, encoding, nullptr);
      } catch (...) {
        BddEncCache_remove_evaluation(self->cache, n);
        throw;
      }
    }
  } else {
    return nullptr;
  }
  // This store also replaces the marker. The cache takes the duplicate and the caller the
  // original, so each can be destroyed without harming the other.
  if (res != nullptr) BddEncCache_set_evaluation(self->cache, n, AddArray_duplicate(self->dd, res));
  return res;
}

/* Evaluates the second operand of a binary node; the first one, already
   evaluated, goes back to the package when this raises an error. */
AddArray_ptr eval_second(BddEnc* self, node_ptr e, node_ptr ctx, AddArray_ptr first) {
  try {
    return bdd_enc_eval(self, e, ctx);
  } catch (...) {
    AddArray_destroy(self->dd, first);
    throw;
  }
}

using Op = AddArrayBinaryFun;

AddArray_ptr connective(BddEnc* self, Op op, node_ptr e, node_ptr ctx) {
  AddArray_ptr a = bdd_enc_eval(self, car(e), ctx);
  // False AND b is false and true OR b is true whatever b is, so the second operand is not
  // evaluated and an error in it does not show. The size test keeps wider words out, where element
  // 0 alone decides nothing.
  if (AddArray_get_size(a) == 1) {
    add_handle x = AddArray_get_n(a, 0);
    if ((op == add_and && add_is_false(self->dd, x)) || (op == add_or && add_is_true(self->dd, x))) return a;
  }
  AddArray_ptr b = eval_second(self, cdr(e), ctx, a);
  AddArray_ptr r = AddArray_apply_binary(self->dd, op, a, b);
  AddArray_destroy(self->dd, a);
  AddArray_destroy(self->dd, b);
  return r;
}

// Combines the operands element by element on their leaves and reuses the first array for the
// result. The second array must have at least as many elements as the first, whose size drives the
// loop.
AddArray_ptr leafwise(BddEnc* self, DdLeafOperator op, node_ptr e, node_ptr ctx) {
  AddArray_ptr a = bdd_enc_eval(self, car(e), ctx);
  AddArray_ptr b = eval_second(self, cdr(e), ctx, a);
  // The current node is set after both operands are evaluated, because their evaluation may set it
  // to nodes of their own; an error raised by `op` is then tied to `e`.
  ErrorMgr_set_current_node(errmgr(self), e);
  const int n = AddArray_get_size(a);
  for (int i = 0; i < n; ++i) {
    add_handle r = add_apply(self->dd, op, AddArray_get_n(a, i), AddArray_get_n(b, i));
    // AddArray_get_n lends the element, so the old ADD is freed by hand, after the application
    // that reads it and before its slot is overwritten.
    add_free(self->dd, AddArray_get_n(a, i));
    AddArray_set_n(a, i, r);
  }
  AddArray_destroy(self->dd, b);
  return a;
}

using WordOp = AddArray_ptr (*)(DdManager*, AddArray_ptr, AddArray_ptr);

AddArray_ptr wordwise(BddEnc* self, WordOp op, node_ptr e, node_ptr ctx) {
  AddArray_ptr a = bdd_enc_eval(self, car(e), ctx);
  AddArray_ptr b = eval_second(self, cdr(e), ctx, a);
  ErrorMgr_set_current_node(errmgr(self), e);
  // `op` builds a new array, so both operands are destroyed, unlike in leafwise, where the first
  // one becomes the result.
  AddArray_ptr r = op(self->dd, a, b);
  AddArray_destroy(self->dd, a);
  AddArray_destroy(self->dd, b);
  return r;
}

AddArray_ptr unary_map(BddEnc* self, node_ptr operand, node_ptr ctx, DdLeafOperator op) {
  AddArray_ptr a = bdd_enc_eval(self, operand, ctx);
  for (int i = 0; i < AddArray_get_size(a); ++i) {
    add_handle r = add_monadic_apply(self->dd, op, AddArray_get_n(a, i));
    add_free(self->dd, AddArray_get_n(a, i));
    AddArray_set_n(a, i, r);
  }
  return a;
}

// Evaluates the flattened form of `e`. The recursion ends because flattening is expected to
// rewrite the node into another form: if it gave back the same kind of node, eval_recur would land
// here again.
AddArray_ptr flattened(BddEnc* self, node_ptr e, node_ptr ctx) {
  return bdd_enc_eval(self, Compile_FlattenExpr(self->symbTable, e, ctx), nullptr);
}

AddArray_ptr range(BddEnc* self, node_ptr e, node_ptr ctx) {
  // BddEnc_eval_num accepts numeric constants alone, so a bound that depends on a variable raises
  // an error before any list is built.
  const int lo = BddEnc_eval_num(self, car(e), ctx);
  const int hi = BddEnc_eval_num(self, cdr(e), ctx);
  if (hi < lo) ErrorMgr_report_error(errmgr(self), "empty range: %d..%d", lo, hi);
  node_ptr list = nullptr;
  // Prepending from `hi` down leaves the list in ascending order: 2..4 adds 4, then 3, then 2, and
  // ends as 2, 3, 4. The whole list becomes one leaf, standing for a set of values.
  for (int v = hi; v >= lo; --v)
    list = NodeMgr_find_node(nodes(self), CONS, NodeMgr_find_node(nodes(self), NUMBER, NODE_FROM_INT(v), nullptr),
                             list);
  return single_owned(self->dd, add_leaf(self->dd, list));
}

AddArray_ptr conditional(BddEnc* self, node_ptr e, node_ptr ctx) {
  node_ptr cond, value, rest;
  if (node_get_type(e) == CASE) {
    cond = car(car(e));
    value = cdr(car(e));
  } else {
    cond = car(car(e));
    value = cdr(car(e));
  }
  rest = cdr(e);
  AddArray_ptr t = bdd_enc_eval(self, cond, ctx);
  add_handle c = AddArray_get_add(t);
  // A constant condition picks its branch and the other one is not evaluated, so neither its cost
  // nor its errors arise. `rest` is what follows the first arm, so a longer case recurses through
  // it arm by arm.
  if (add_is_true(self->dd, c)) {
    AddArray_destroy(self->dd, t);
    return bdd_enc_eval(self, value, ctx);
  }
  if (add_is_false(self->dd, c)) {
    AddArray_destroy(self->dd, t);
    return bdd_enc_eval(self, rest, ctx);
  }
  AddArray_ptr v = bdd_enc_eval(self, value, ctx);
  AddArray_ptr r = bdd_enc_eval(self, rest, ctx);
  AddArray_ptr res = AddArray_ite(self->dd, t, v, r);
  AddArray_destroy(self->dd, t);
  AddArray_destroy(self->dd, v);
  AddArray_destroy(self->dd, r);
  return res;
}

void range_check_leaf(DdManager* dd, node_ptr leaf) { Utils_range_check(dd->environment(), leaf); }

AddArray_ptr assignment(BddEnc* self, node_ptr e, node_ptr ctx) {
  node_ptr lhs = car(e);
  const int lt = node_get_type(lhs);
  node_ptr x = (lt == NEXT || lt == SMALLINIT) ? car(lhs) : lhs;
  // An assignment to next(x) constrains the next-state value, so NEXT stays on the left side; for
  // SMALLINIT the wrapper is dropped and x itself is constrained. The symbol table is asked about
  // the bare x in both cases.
  node_ptr left = lt == NEXT ? lhs : x;
  ResolvedSymbol rs = SymbTable_resolve_symbol(self->symbTable, x, ctx);
  node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
  if (!ResolvedSymbol_is_defined(&rs)) ErrorMgr_error_undefined(errmgr(self), name);
  if (!ResolvedSymbol_is_var(&rs))
    ErrorMgr_report_error_with_node(errmgr(self), name, "multiple declaration of identifier: ");
  AddArray_ptr l = bdd_enc_eval(self, left, ctx);
  AddArray_ptr r = eval_second(self, cdr(e), ctx, l);
  SymbType_ptr type = SymbTable_get_var_type(self->symbTable, name);
  if (SymbType_is_enum(type) && !SymbType_is_boolean(type)) {
    // The variable and its values must be set before the walk, because range_check_leaf receives
    // nothing but the manager and a leaf. Booleans and words skip this check.
    Utils_range_check_set_variable_and_range(self->environment(), name, SymbType_get_enum_type_values(type));
    /* the operands go back to the package also when a value is out of range */
    try {
      add_walk_leaves(self->dd, range_check_leaf, AddArray_get_add(r));
    } catch (...) {
      AddArray_destroy(self->dd, l);
      AddArray_destroy(self->dd, r);
      throw;
    }
  } else if (!SymbType_is_boolean(type) && !SymbType_is_word(type)) {
    Utils_reached_invalid_code(kSource, __LINE__, "bdd_enc_eval_recur");
  }
  // The result is the conjunction, over the elements, of the left value belonging to the right
  // one. Membership instead of equality lets a set on the right stand for a choice: assigning 1..2
  // to x holds where x is 1 or 2.
  add_handle res = add_true(self->dd);
  // The scope object lives until the function returns, so it covers each node_setin application in
  // the loop, as in the SETIN case of eval_recur.
  SetinIndexScope index;
  for (int n = AddArray_get_size(l) - 1; n >= 0; --n) {
    add_handle s = add_apply(self->dd, node_setin, AddArray_get_n(l, n), AddArray_get_n(r, n));
    add_and_accumulate(self->dd, &res, s);
    add_free(self->dd, s);
  }
  AddArray_destroy(self->dd, l);
  AddArray_destroy(self->dd, r);
  return single_owned(self->dd, res);
}

AddArray_ptr word_of_bits(BddEnc* self, node_ptr e) {
  const int w = NODE_TO_INT(car(cdr(e)));
  AddArray_ptr res = AddArray_create(w);
  int j = 0;
  for (node_ptr l = car(e); l != nullptr; l = cdr(l), ++j) {
    AddArray_ptr b = bdd_enc_eval(self, car(l), nullptr);
    // The list runs from the highest index down: with w = 4 its first element lands at index 3 and
    // its fourth at 0. It must hold exactly w elements, since a fifth would give index -1 and a
    // missing one would leave a slot unset. add_dup is needed because `b` is destroyed next.
    AddArray_set_n(res, w - 1 - j, add_dup(self->dd, AddArray_get_add(b)));
    AddArray_destroy(self->dd, b);
  }
  return res;
}

AddArray_ptr word_only(BddEnc* self, WordOp op, node_ptr e, node_ptr ctx, const char* message) {
  // The message goes through "%s" so that a percent sign in it would not be read as a format.
  if (!bdd_enc_is_bit_vector(self, e, ctx, nullptr)) ErrorMgr_internal_error(errmgr(self), "%s", message);
  return wordwise(self, op, e, ctx);
}

// Signedness of the left operand, the word being extended or resized; the right operand has no say
// in the choice of operator.
bool left_signed(BddEnc* self, node_ptr e, node_ptr ctx) {
  bool s = false;
  bdd_enc_is_bit_vector(self, car(e), ctx, &s);
  return s;
}

// Reached from bdd_enc_eval on a cache miss, with `e` not null, and returns an array the caller
// owns. Operands go back through bdd_enc_eval and not straight to this function, so that a shared
// subexpression is found in the cache.
AddArray_ptr eval_recur(BddEnc* self, node_ptr e, node_ptr ctx) {
  DdManager* dd = self->dd;
  switch (node_get_type(e)) {
    case ATTIME:
      ErrorMgr_internal_error(errmgr(self), "unexpected attime node");
    case FAILURE: case NUMBER: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return leaf_of(self, e);
    case CONTEXT:
      // The context held in the node replaces `ctx` for the subexpression; the two are not joined.
      return bdd_enc_eval(self, cdr(e), car(e));
    case ARRAY: {
      // An array access may itself be the name of a declared symbol, so it is resolved as an
      // identifier first and flattened just when that finds nothing.
      ResolvedSymbol rs = SymbTable_resolve_symbol(self->symbTable, e, ctx);
      if (ResolvedSymbol_is_defined(&rs)) return eval_identifier(self, e, ctx);
      return flattened(self, e, ctx);
    }
    case UWCONST: case SWCONST: case WSIZEOF: case CAST_TOINT: case COUNT: case CAST_BOOL:
      return flattened(self, e, ctx);
    case CONS:
      // The last cell of a list has a null tail, and its element alone is the value; a longer list
      // is the conjunction of its elements.
      if (cdr(e) == nullptr) return bdd_enc_eval(self, car(e), ctx);
      return connective(self, add_and, e, ctx);
    // These casts change the type and leave the bits alone, so the operand's array is already the
    // result.
    case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED:
      return bdd_enc_eval(self, car(e), ctx);
    case EQDEF:
      return assignment(self, e, ctx);
    case TWODOTS:
      return range(self, e, ctx);
    case FALSE:
      return single_owned(dd, add_false(dd));
    case TRUE:
      return single_owned(dd, add_true(dd));
    case CASE: case IFTHENELSE:
      return conditional(self, e, ctx);
    case COLON:
      return leafwise(self, node_bit_range, e, ctx);
    case ATOM: case DOT: case BIT:
      return eval_identifier(self, e, ctx);
    case IMPLIES: return connective(self, add_implies, e, ctx);
    case IFF: return connective(self, add_iff, e, ctx);
    case OR: return connective(self, add_or, e, ctx);
    case XOR: return connective(self, add_xor, e, ctx);
    case XNOR: return connective(self, add_xnor, e, ctx);
    case AND: return connective(self, add_and, e, ctx);
    case NOT: {
      AddArray_ptr a = bdd_enc_eval(self, car(e), ctx);
      AddArray_ptr r = AddArray_apply_unary(dd, add_not, a);
      AddArray_destroy(dd, a);
      return r;
    }
    case EQUAL: case NOTEQUAL: {
      const bool eq = node_get_type(e) == EQUAL;
      // The comparison itself is Boolean, so the type of the left operand tells whether words are
      // compared.
      if (bdd_enc_is_bit_vector(self, car(e), ctx, nullptr))
        return wordwise(self, eq ? AddArray_word_equal : AddArray_word_not_equal, e, ctx);
      return leafwise(self, eq ? node_equal : node_not_equal, e, ctx);
    }
    case LT: case GT: case LE: case GE: {
      const int t = node_get_type(e);
      bool s = false;
      if (bdd_enc_is_bit_vector(self, car(e), ctx, &s)) {
        // The tables are indexed by the distance from LT, so LT, GT, LE and GE must be consecutive
        // node types in this order: GE picks entry 3. Renumbering the node types would silently
        // select another operator.
        static const WordOp u[] = {AddArray_word_unsigned_less, AddArray_word_unsigned_greater,
                                   AddArray_word_unsigned_less_equal, AddArray_word_unsigned_greater_equal};
        static const WordOp sg[] = {AddArray_word_signed_less, AddArray_word_signed_greater,
                                    AddArray_word_signed_less_equal, AddArray_word_signed_greater_equal};
        return wordwise(self, (s ? sg : u)[t - LT], e, ctx);
      }
      static const DdLeafOperator ops[] = {node_lt, node_gt, node_le, node_ge};
      return leafwise(self, ops[t - LT], e, ctx);
    }
    case UNION: return leafwise(self, node_union, e, ctx);
    case SETIN: {
      SetinIndexScope index;
      return leafwise(self, node_setin, e, ctx);
    }
    case MOD: case DIVIDE: {
      const bool mod = node_get_type(e) == MOD;
      bool s = false;
      // The operation has the type of its operands, so `e` itself is asked here. The sign matters,
      // as division of the same bits differs between signed and unsigned words.
      if (bdd_enc_is_bit_vector(self, e, ctx, &s)) {
        WordOp op = mod ? (s ? AddArray_word_signed_mod : AddArray_word_unsigned_mod)
                        : (s ? AddArray_word_signed_divide : AddArray_word_unsigned_divide);
        return wordwise(self, op, e, ctx);
      }
      return leafwise(self, mod ? node_mod : node_divide, e, ctx);
    }
    case PLUS: case MINUS: case TIMES: {
      const int t = node_get_type(e);
      if (bdd_enc_is_bit_vector(self, e, ctx, nullptr)) {
        // Entries follow PLUS, MINUS, TIMES, which must be consecutive node types. The sign is not
        // asked for, because at a fixed width the resulting bits are the same for signed and
        // unsigned words.
        static const WordOp ops[] = {AddArray_word_plus, AddArray_word_minus, AddArray_word_times};
        return wordwise(self, ops[t - PLUS], e, ctx);
      }
      static const DdLeafOperator ops[] = {node_plus, node_minus, node_times};
      return leafwise(self, ops[t - PLUS], e, ctx);
    }
    case UMINUS: {
      if (bdd_enc_is_bit_vector(self, e, ctx, nullptr)) {
        AddArray_ptr a = bdd_enc_eval(self, car(e), ctx);
        AddArray_ptr r = AddArray_word_unary_minus(dd, a);
        AddArray_destroy(dd, a);
        return r;
      }
      return unary_map(self, car(e), ctx, node_unary_minus);
    }
    case NEXT: {
      node_ptr flat = Compile_FlattenExpr(self->symbTable, e, ctx);
      // A Boolean variable may have its next-state ADD stored under the flattened NEXT node, as
      // BddEncCache_new_boolean_var allows; then no renaming is needed. Otherwise the operand is
      // evaluated over current-state variables and each element is moved to the next-state ones.
      add_handle v = BddEncCache_lookup_var(self->cache, flat);
      if (v != nullptr) return single_owned(dd, v);
      AddArray_ptr a = bdd_enc_eval(self, car(e), ctx);
      for (int i = 0; i < AddArray_get_size(a); ++i) {
        add_handle n = BddEnc_state_var_to_next_state_var_add(self, AddArray_get_n(a, i));
        add_free(dd, AddArray_get_n(a, i));
        AddArray_set_n(a, i, n);
      }
      return a;
    }
    case UNSIGNED_WORD:
      return word_of_bits(self, e);
    case SIGNED_WORD:
      Utils_reached_invalid_code(kSource, __LINE__, "bdd_enc_eval_recur");
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      // The car of such a node holds a pointer to the word number and not a subexpression, so it
      // is cast and not evaluated.
      return AddArray_from_word_number(dd, reinterpret_cast<WordNumber_ptr>(car(e)));
    case LSHIFT: return word_only(self, AddArray_word_left_shift, e, ctx, "l-shift has always to be a word exp");
    case LROTATE: return word_only(self, AddArray_word_left_rotate, e, ctx, "l-rotate has always to be a word exp");
    case RROTATE: return word_only(self, AddArray_word_right_rotate, e, ctx, "r-rotate has always to be a word exp");
    case BIT_SELECTION:
      return word_only(self, AddArray_word_bit_selection, e, ctx, "bit selection has always to be a word exp");
    case CONCATENATION:
      return word_only(self, AddArray_word_concatenate, e, ctx, "concatenation has always to be a word exp");
    case RSHIFT: {
      bool s = false;
      if (!bdd_enc_is_bit_vector(self, e, ctx, &s))
        ErrorMgr_internal_error(errmgr(self), "r-shift has always to be a word exp");
      // A right shift depends on the sign, since the bits moved in at the top differ, so it has
      // two operators where the left shift has one.
      return wordwise(self, s ? AddArray_word_signed_right_shift : AddArray_word_unsigned_right_shift, e, ctx);
    }
    case EXTEND: case WRESIZE: {
      const bool s = left_signed(self, e, ctx);
      WordOp op = node_get_type(e) == EXTEND ? (s ? AddArray_word_signed_extend : AddArray_word_unsigned_extend)
                                             : (s ? AddArray_word_signed_resize : AddArray_word_unsigned_resize);
      return wordwise(self, op, e, ctx);
    }
    case NFUNCTION: {
      // The model declares FUN: a BDD has no value for an application of an
      // uninterpreted function (only the SMT-based engines decide those).
      // The user's error, at the application's line.
      struct Line {
        int saved = vamor_yylineno;
        ~Line() { vamor_yylineno = saved; }
      } line;
      // The line is saved by the object above before this change, and its destructor restores it
      // when the exception leaves the block.
      vamor_yylineno = node_get_lineno(e);
      ErrorMgr_report_error_with_node(errmgr(self), car(e), "uninterpreted functions cannot be encoded into BDDs: ");
    }
    default:
      ErrorMgr_internal_error(errmgr(self), "bdd_enc_eval_recur: type = %d\n", node_get_type(e));
  }
}

}  // namespace

// A missing or invalid type raises an error, so false means a valid type that is not a word.
// `is_signed` may be null when the caller has no use for the sign.
bool bdd_enc_is_bit_vector(BddEnc_ptr self, node_ptr expr, node_ptr context, bool* is_signed) {
  SymbType_ptr t = TypeChecker_get_expression_type(self->typeChecker, expr, context);
  if (t == nullptr || SymbType_is_error(t))
    ErrorMgr_internal_error(errmgr(self), "bdd_enc_is_bit_vector: invalid or empty type");
  if (is_signed != nullptr) *is_signed = SymbType_is_signed_word(t);
  return SymbType_is_word(t);
}

AddArray_ptr bdd_enc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  // A null expression counts as true, the neutral value of a conjunction, so an empty list of
  // constraints constrains nothing.
  if (expr == nullptr) return single_owned(self->dd, add_true(self->dd));
  // NodeMgr_find_node gives the same node for the same pair, which makes its address usable as a
  // key. The context belongs to the key because one name can resolve to different symbols in two
  // contexts.
  node_ptr key = NodeMgr_find_node(nodes(self), CONTEXT, context, expr);
  AddArray_ptr cached = BddEncCache_get_evaluation(self->cache, key);
  if (cached == BDD_ENC_EVALUATING)
    ErrorMgr_report_error(errmgr(self), "WARNING : THE SAME EXPR IS EVALUATED TWICE!\n");
  if (cached != nullptr) return cached;
  AddArray_ptr r = eval_recur(self, expr, context);
  // The store follows a completed evaluation, so an exception in eval_recur leaves no entry under
  // this key.
  BddEncCache_set_evaluation(self->cache, key, AddArray_duplicate(self->dd, r));
  return r;
}

AddArray_ptr BddEnc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  return bdd_enc_eval(self, expr, context);
}

namespace {
void check_failure_leaf(DdManager* dd, node_ptr leaf) { Utils_check_failure_node(dd->environment(), leaf); }
}  // namespace

add_handle BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  AddArray_ptr a = bdd_enc_eval(self, expr, context);
  add_handle r = add_dup(self->dd, AddArray_get_add(a));
  AddArray_destroy(self->dd, a);
  // A FAILURE node evaluates to an ordinary leaf, so a failing arm raises no error as long as
  // conditions keep it out of the final ADD. The leaves left at the end are walked here, once for
  // each ADD.
  if (self->checkedAdds.count(r) == 0) {
    try {
      add_walk_leaves(self->dd, check_failure_leaf, r);
    } catch (...) {
      add_free(self->dd, r);
      throw;
    }
    // The set holds a reference of its own: without it the node could be freed, and another ADD at
    // the same address would pass as already checked.
    self->checkedAdds.insert(add_dup(self->dd, r));
  }
  return r;
}

bdd_handle BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  add_handle r = BddEnc_expr_to_add(self, expr, context);
  bdd_handle b = nullptr;
  // The conversion is protected so that `r` is freed on failure too; the error is raised after
  // that.
  const bool ok = ErrorMgr_protect(errmgr(self), [&] { b = add_to_bdd(self->dd, r); });
  add_free(self->dd, r);
  if (!ok) ErrorMgr_internal_error(errmgr(self), "BddEnc_expr_to_bdd: cannot convert non-propositional expression\n");
  return b;
}

add_handle BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  // The old value is saved because these evaluations nest: a range inside a constant expression
  // calls BddEnc_eval_num while the flag is already set. It is restored on the normal and on the
  // exception path.
  const bool saved = self->constantRequired;
  self->constantRequired = true;
  AddArray_ptr a;
  try {
    a = bdd_enc_eval(self, expr, context);
  } catch (...) {
    self->constantRequired = saved;
    throw;
  }
  self->constantRequired = saved;
  // More than one element means a word, and an ADD that is not a constant node still depends on
  // variables; both are refused after the array is freed.
  if (AddArray_get_size(a) != 1 || !add_is_constant_node(self->dd, AddArray_get_n(a, 0))) {
    AddArray_destroy(self->dd, a);
    ErrorMgr_internal_error(errmgr(self), "BddEnc_eval_constant: Evaluating a non constant expression");
  }
  add_handle r = add_dup(self->dd, AddArray_get_n(a, 0));
  AddArray_destroy(self->dd, a);
  return r;
}

int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  const bool saved = self->constantRequired;
  self->constantRequired = true;
  AddArray_ptr a = nullptr;
  const bool ok = ErrorMgr_protect(errmgr(self), [&] { a = bdd_enc_eval(self, expr, context); });
  self->constantRequired = saved;
  if (!ok) ErrorMgr_report_error(errmgr(self), "BddEnc_eval_num: an error occurred during evaluation.\n");
  // The leaf is fetched before the array is destroyed, since that may release the ADD holding it.
  node_ptr leaf = add_get_leaf(self->dd, AddArray_get_add(a));
  AddArray_destroy(self->dd, a);
  if (node_get_type(leaf) != NUMBER) ErrorMgr_report_error(errmgr(self), "BddEnc_eval_num: numeric constant required");
  return NODE_TO_INT(car(leaf));
}

void BddEnc_clean_evaluation_cache(BddEnc_ptr self) { BddEncCache_clean_evaluation(self->cache); }

add_handle BddEnc_get_constant_add(BddEnc_ptr self, node_ptr constant) {
  return BddEncCache_lookup_constant(self->cache, constant);
}

add_handle BddEnc_get_var_mask_add(BddEnc_ptr self, node_ptr var) {
  return BddEnc_expr_to_add(self, BoolEnc_get_var_mask(self->boolEnc, var), nullptr);
}

namespace {

add_handle mask_of(BddEnc* self, uint32_t kinds) {
  // True is the neutral start, so with no variable of these kinds the mask is true. A committed
  // name for which the symbol table has no layer is skipped.
  add_handle res = add_true(self->dd);
  for (const char* lname : BaseEnc_get_committed_layer_names(self)) {
    SymbLayer_ptr l = SymbTable_get_layer(self->symbTable, lname);
    if (l == nullptr) continue;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(l, iter, kinds) {
      add_handle m = BddEnc_get_var_mask_add(self, SymbLayer_iter_get_symbol(l, &iter));
      add_and_accumulate(self->dd, &res, m);
      add_free(self->dd, m);
    }
  }
  return res;
}

add_handle lazy_mask(BddEnc* self, add_handle& slot, uint32_t kinds) {
  // The mask is computed at the first request and returned unchanged afterwards, so layers
  // committed later do not show until the slot is null again. The slot keeps one reference and the
  // caller frees the other.
  if (slot == nullptr) slot = mask_of(self, kinds);
  return add_dup(self->dd, slot);
}
bdd_handle lazy_mask_bdd(BddEnc* self, bdd_handle& slot, add_handle (*get)(BddEnc_ptr)) {
  if (slot == nullptr) {
    // `get` returns a reference, which is given back once the BDD exists; the slot then holds the
    // BDD's own.
    add_handle a = get(self);
    slot = add_to_bdd(self->dd, a);
    add_free(self->dd, a);
  }
  return bdd_dup(self->dd, slot);
}
add_handle apply_add(BddEnc* self, add_handle a, add_handle (*get)(BddEnc_ptr)) {
  add_handle m = get(self);
  // The result is a new reference for the caller, who also keeps `a`; the mask's reference ends
  // here.
  add_handle r = add_and(self->dd, a, m);
  add_free(self->dd, m);
  return r;
}
bdd_handle apply_bdd(BddEnc* self, bdd_handle a, bdd_handle (*get)(BddEnc_ptr)) {
  bdd_handle m = get(self);
  bdd_handle r = bdd_and(self->dd, a, m);
  bdd_free(self->dd, m);
  return r;
}

}  // namespace

add_handle BddEnc_get_input_vars_mask_add(BddEnc_ptr self) { return lazy_mask(self, self->inputMaskAdd, KIND_INPUT_VAR); }
add_handle BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self) {
  return lazy_mask(self, self->stateMaskAdd, KIND_MASK_STATE_FROZEN);
}
add_handle BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self) {
  if (self->stateInputMaskAdd == nullptr) {
    // Joining the two smaller masks spares a second walk over the layers and fills their slots as
    // well.
    add_handle i = BddEnc_get_input_vars_mask_add(self);
    add_handle s = BddEnc_get_state_frozen_vars_mask_add(self);
    self->stateInputMaskAdd = add_and(self->dd, i, s);
    add_free(self->dd, i);
    add_free(self->dd, s);
  }
  return add_dup(self->dd, self->stateInputMaskAdd);
}
bdd_handle BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self) {
  return lazy_mask_bdd(self, self->inputMask, BddEnc_get_input_vars_mask_add);
}
bdd_handle BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self) {
  return lazy_mask_bdd(self, self->stateMask, BddEnc_get_state_frozen_vars_mask_add);
}
bdd_handle BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self) {
  return lazy_mask_bdd(self, self->stateInputMask, BddEnc_get_state_frozen_input_vars_mask_add);
}
add_handle BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_handle a) {
  return apply_add(self, a, BddEnc_get_input_vars_mask_add);
}
add_handle BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_handle a) {
  return apply_add(self, a, BddEnc_get_state_frozen_vars_mask_add);
}
add_handle BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_handle a) {
  return apply_add(self, a, BddEnc_get_state_frozen_input_vars_mask_add);
}
bdd_handle BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle b) {
  return apply_bdd(self, b, BddEnc_get_input_vars_mask_bdd);
}
bdd_handle BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_handle b) {
  return apply_bdd(self, b, BddEnc_get_state_frozen_vars_mask_bdd);
}
bdd_handle BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle b) {
  return apply_bdd(self, b, BddEnc_get_state_frozen_input_vars_mask_bdd);
}

bool bdd_enc_is_var_in_cube(BddEnc_ptr self, node_ptr var, add_handle cube) {
  AddArray_ptr a = bdd_enc_eval(self, var, nullptr);
  bool found = false;
  // One shared variable is enough, so the loop ends at the first element of a word that meets the
  // cube.
  for (int i = AddArray_get_size(a) - 1; i >= 0 && !found; --i) {
    add_handle s = add_support(self->dd, AddArray_get_n(a, i));
    add_handle d = add_cube_diff(self->dd, cube, s);
    // Removing variables that the cube lacks gives back the same node, and diagrams are canonical,
    // so comparing pointers is enough. A cube over a, b, c with support b leaves a, c, a different
    // node, and `var` is found. The comparison stands before the frees, while both nodes are
    // referenced.
    found = d != cube;
    add_free(self->dd, d);
    add_free(self->dd, s);
  }
  AddArray_destroy(self->dd, a);
  return found;
}
