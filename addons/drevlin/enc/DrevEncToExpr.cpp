// From solver terms back to expressions, and the operations built on the
// round trip (normalisation through the solver, untiming, variable masks).
//
// Solver bit-vectors carry no sign, expressions do: the decoder is told in
// which signedness its operands are read (the signed flag), and casts a
// decoded word whose type has the other signedness.
#include <gmp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drevEncInt.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/compile/compileCone.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/Set.h"
#include "core/node/normalizers/normalizers.h"
#include "core/utils/UStringMgr.h"
#include "core/wff/ExprTime.h"

namespace {

SymbType_ptr type_of(DrevEnc_ptr self, node_ptr e) {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(drev_enc_st(self)), e, nullptr);
}

// Nodes are looked up before they are made, so equal kind and children give the same node.
node_ptr mk(DrevEnc_ptr self, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(drev_enc_nodes(self), kind, l, r);
}

/* The expression read in the given signedness: a word of the other
   signedness is cast. */
node_ptr to_signedness(DrevEnc_ptr self, node_ptr e, bool is_signed) {
  // Expressions that are not words, such as Booleans and integers, match neither test and come
  // back unchanged.
  SymbType_ptr t = type_of(self, e);
  if (is_signed && SymbType_is_unsigned_word(t)) return mk(self, CAST_SIGNED, e, nullptr);
  if (!is_signed && SymbType_is_signed_word(t)) return mk(self, CAST_UNSIGNED, e, nullptr);
  return e;
}

/* Two word operands made to agree: an unsigned one is cast signed when the
   other is signed. */
void unify_word_sign(DrevEnc_ptr self, node_ptr* a, node_ptr* b) {
  // Both types are read before either operand is changed, so at most one cast is added. Two words
  // of equal signedness, and operands that are not words, stay as they are.
  SymbType_ptr ta = type_of(self, *a), tb = type_of(self, *b);
  if (SymbType_is_signed_word(ta) && SymbType_is_unsigned_word(tb)) *b = mk(self, CAST_SIGNED, *b, nullptr);
  if (SymbType_is_unsigned_word(ta) && SymbType_is_signed_word(tb)) *a = mk(self, CAST_SIGNED, *a, nullptr);
}

node_ptr frac_node(DrevEnc_ptr self, int kind, const std::string& text) {
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(drev_enc_env(self), ENV_STRING_MGR));
  return mk(self, kind, NODE_PTR(ustring_mgr_string_alloc(strings, text.c_str())), nullptr);
}

/* An exact integer expression of any size: a NUMBER when it fits the
   framework's integers, else the floor of the integral fraction, which has
   the integer type and is not folded by the framework's 32-bit constant
   arithmetic (a sum of NUMBER chunks would wrap around). */
node_ptr integer_node(DrevEnc_ptr self, const mpz_t v) {
  // The accepted range stops one short of the 32-bit limits at both ends, so 2147483647 already
  // takes the long path and becomes the floor of f'2147483647/1.
  if (mpz_cmp_si(v, -2147483647) >= 0 && mpz_cmp_si(v, 2147483646) <= 0)
    return drev_enc_number(self, static_cast<int>(mpz_get_si(v)));
  mpz_t magnitude;
  mpz_init(magnitude);
  mpz_abs(magnitude, v);
  char* digits = mpz_get_str(nullptr, 10, magnitude);
  const std::string text = std::string("f'") + digits + "/1";
  void (*freefunc)(void*, size_t);
  // GMP allocated the digits, so they go back through the deallocator GMP is set up with, which
  // also wants the size including the final null character.
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(digits, std::char_traits<char>::length(digits) + 1);
  mpz_clear(magnitude);
  node_ptr n = mk(self, FLOOR, frac_node(self, NUMBER_FRAC, text), nullptr);
  // The fraction holds the magnitude and the sign is put outside: -5000000000 becomes the negated
  // floor of f'5000000000/1.
  return mpz_sgn(v) < 0 ? mk(self, UMINUS, n, nullptr) : n;
}

node_ptr number_to_expr(DrevEnc_ptr self, drev_term m, bool s) {
  drev_env env = self->solver_env;
  drev_type type = drev_term_get_type(m);
  // Words are rebuilt from the printed form of the term. The signed reading reuses the same word
  // value under another node kind, so the bits do not change, just the type.
  if (drev_is_bv_type(env, type, nullptr)) {
    node_ptr w = drev_term_repr_bv(drev_enc_env(self), drev_enc_term_text(m).c_str());
    if (s) w = mk(self, NUMBER_SIGNED_WORD, car(w), nullptr);
    MasterNormalizer* norm = static_cast<MasterNormalizer*>(VamorEnv_get_value(drev_enc_env(self), ENV_NODE_NORMALIZER));
    return norm != nullptr ? MasterNormalizer_normalize_node(norm, w) : w;
  }
  // The caller tests for true and false before it tests for numbers, so a Boolean term is not
  // expected here.
  if (drev_is_bool_type(env, type)) drev_enc_internal_error(self, "unexpected boolean constant");
  mpq_t q;
  mpq_init(q);
  if (drev_term_to_number(env, m, q) != 0) {
    mpq_clear(q);
    drev_enc_internal_error(self, "%s:%d:%s: unreadable numeral (%s)", __FILE__, __LINE__, "drev_enc_term_to_expr_recur",
                            drev_enc_term_text(m).c_str());
  }
  node_ptr result = nullptr;
  // Both conditions count: a term of real type with the value 3 goes to the other branch and
  // becomes f'3/1, which keeps it real.
  if (drev_is_integer_type(env, type) && mpz_cmp_ui(mpq_denref(q), 1) == 0) {
    result = integer_node(self, mpq_numref(q));
  } else {
    // The sign is taken off here and put back as a unary minus at the end, so -3/2 becomes the
    // negation of f'3/2.
    const bool negative = mpq_sgn(q) < 0;
    mpq_abs(q, q);
    OptsHandler* opts = drev_enc_opts(self);
    // The option is read only when it is registered.
    const bool as_float = OptsHandler_is_option_registered(opts, "drev_dump_frac_as_float") &&
                          OptsHandler_get_bool_option_value(opts, "drev_dump_frac_as_float");
    if (as_float) {
      char buf[103];
      // Ten decimals are printed, so 1/3 becomes 0.3333333333 and the value is rounded; the
      // fraction form below stays exact.
      std::snprintf(buf, sizeof(buf), "%.10f", mpq_get_d(q));
      result = frac_node(self, NUMBER_REAL, buf);
    } else {
      char* text = mpq_get_str(nullptr, 10, q);
      std::string frac = std::string("f'") + text;
      void (*freefunc)(void*, size_t);
      mp_get_memory_functions(nullptr, nullptr, &freefunc);
      freefunc(text, std::char_traits<char>::length(text) + 1);
      // GMP prints an integral rational without a denominator, so "3" has to be completed to
      // f'3/1.
      if (frac.find('/') == std::string::npos) frac += "/1";
      result = frac_node(self, NUMBER_FRAC, frac);
    }
    if (negative) result = mk(self, UMINUS, result, nullptr);
  }
  mpq_clear(q);
  return result;
}

// Searches the symbol-to-declaration table backwards, comparing declaration ids because each cell
// holds its own copy of the handle. The walk stops at the first match; null means that the encoder
// has no such function, and the caller reports it.
node_ptr function_symbol_of(DrevEnc_ptr self, drev_decl decl) {
  struct Find {
    size_t id;
    node_ptr found;
  } find{drev_decl_id(decl), nullptr};
  assoc_foreach(
      self->function_decls,
      [](void* key, void* value, void* arg) -> assoc_retval {
        Find* f = static_cast<Find*>(arg);
        if (drev_decl_id(*static_cast<drev_decl*>(value)) != f->id) return ASSOC_CONTINUE;
        f->found = static_cast<node_ptr>(key);
        return ASSOC_STOP;
      },
      &find);
  return find.found;
}

/* A Boolean argument of a function is passed as the if-then-else of 1 and
   0 (integers or words): decoded back to its condition, so that the
   application is well typed again. */
node_ptr boolean_argument(DrevEnc_ptr self, node_ptr a) {
  // The null test matters because the value checked may be an absent child of the node.
  auto is_value = [](node_ptr n, uint64_t v) {
    if (n == nullptr) return false;
    if (node_get_type(n) == NUMBER) return NODE_TO_INT(car(n)) == static_cast<int>(v);
    if (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD)
      return WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(n))) == v;
    return false;
  };
  // The condition and first branch sit in the left child and the second branch in the right. So
  // ite(c, 1, 0) gives c, a plain 1 gives TRUE and a plain 0 gives FALSE; any other argument falls
  // through to a comparison with zero.
  if ((node_get_type(a) == CASE || node_get_type(a) == IFTHENELSE) && is_value(cdr(car(a)), 1) && is_value(cdr(a), 0))
    return car(car(a));
  if (is_value(a, 1)) return ExprMgr_true(drev_enc_exprs(self));
  if (is_value(a, 0)) return ExprMgr_false(drev_enc_exprs(self));
  return mk(self, NOTEQUAL, a, SymbType_is_word(type_of(self, a)) ? mk(self, NUMBER_UNSIGNED_WORD, NODE_PTR(WordNumberMgr_integer_to_word_number(drev_enc_words(self), 0, 2)), nullptr) : drev_enc_number(self, 0));
}

// Does not return, which is why decode can end with this call and has no result after it.
[[noreturn]] void unsupported_term(DrevEnc_ptr self, drev_term m) {
  drev_enc_internal_error(self, "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", __FILE__, __LINE__,
                          "drev_enc_term_to_expr_recur", drev_enc_term_text(m).c_str(),
                          drev_decl_get_tag(self->solver_env, drev_term_get_decl(m)));
}

// Translates one term by testing its kind and building the matching node. Operands go through
// drev_enc_term_to_expr_recur, so shared subterms are decoded once per flag pair. The flag d
// passes down unchanged, while s is replaced wherever an operator fixes the signedness of its
// operands.
node_ptr decode(DrevEnc_ptr self, drev_term m, bool s, bool d) {
  drev_env env = self->solver_env;
  ExprMgr* em = drev_enc_exprs(self);
  SymbTable_ptr st = drev_enc_st(self);
  auto arg = [&](size_t i, bool sign) { return drev_enc_term_to_expr_recur(self, drev_term_get_arg(m, i), sign, d); };
  auto binary = [&](int kind, bool sign, bool unify) {
    node_ptr a = arg(0, sign), b = arg(1, sign);
    if (unify) unify_word_sign(self, &a, &b);
    return mk(self, kind, a, b);
  };
  // For operators whose meaning depends on the sign. Passing the sign down settles how constants
  // are read, but a variable keeps its declared type, so each operand is also cast when its type
  // still disagrees.
  auto in_sign = [&](int kind, bool sign) {
    node_ptr a = to_signedness(self, arg(0, sign), sign), b = to_signedness(self, arg(1, sign), sign);
    return mk(self, kind, a, b);
  };
  // Filled in by the extract and extension tests below when they succeed, and read just in those
  // branches.
  size_t msb = 0, lsb = 0, amount = 0;

  if (drev_term_is_true(env, m)) return ExprMgr_true(em);
  if (drev_term_is_false(env, m)) return ExprMgr_false(em);
  if (drev_term_is_number(env, m)) return number_to_expr(self, m, s);
  if (drev_term_is_array_write(env, m)) {
    node_ptr a = arg(0, s), i = arg(1, s), v = arg(2, s);
    // Nodes have two children, so the three operands are nested: the array on the left, then the
    // index and value as a pair of the same kind.
    return mk(self, WAWRITE, a, mk(self, WAWRITE, i, v));
  }
  if (drev_term_is_array_read(env, m)) return binary(WAREAD, s, false);
  if (drev_term_is_array_const(env, m)) {
    // A constant array whose elements are constant arrays is peeled to the innermost value, while
    // the type node still describes the whole outer array.
    drev_term v = drev_term_get_arg(m, 0);
    while (drev_term_is_array_const(env, v)) v = drev_term_get_arg(v, 0);
    node_ptr type = drev_enc_drev_type_to_type_node(self, drev_term_get_type(m));
    return mk(self, CONSTARRAY, type, drev_enc_term_to_expr_recur(self, v, s, d));
  }
  // Logical and bitwise forms share one expression operator; the operand types tell them apart,
  // and unifying signs leaves Booleans untouched.
  if (drev_term_is_and(env, m) || drev_term_is_bv_and(env, m)) return binary(AND, s, true);
  if (drev_term_is_or(env, m) || drev_term_is_bv_or(env, m)) return binary(OR, s, true);
  if (drev_term_is_not(env, m) || drev_term_is_bv_not(env, m)) return mk(self, NOT, arg(0, s), nullptr);
  if (drev_term_is_iff(env, m)) return binary(IFF, s, false);
  if (drev_term_is_bv_xor(env, m)) return binary(XOR, s, true);
  if (drev_term_is_term_ite(env, m)) {
    node_ptr c = arg(0, s), x = arg(1, s), y = arg(2, s);
    // Just the two branches must agree in type; the condition is Boolean.
    unify_word_sign(self, &x, &y);
    return ExprMgr_ite(em, c, x, y, st);
  }
  if (drev_term_is_constant(env, m)) {
    node_ptr var = nullptr;
    int time = -1;
    DrevEnc_term_to_var_at_time(self, m, &var, &time);
    // Constants that the encoder did not declare itself have no variable and time, so they cannot
    // be decoded.
    if (var == nullptr) unsupported_term(self, m);
    // With d off the step is kept. With d on, x at step 0 becomes x and at step 1 next(x); x at
    // step 2 has no untimed form and ends in the error below.
    if (!d) return DrevEnc_make_var_at_time(self, var, time);
    if (time == 0) return var;
    if (time == 1) return mk(self, NEXT, var, nullptr);
    drev_enc_error(self, "%s:%d:%s: Invalid time variable (%s)\nFound %d, expected 0 or 1", __FILE__, __LINE__,
                   "drev_enc_term_to_expr_recur", drev_enc_sprint(self, var).c_str(), time);
  }
  if (drev_term_is_uf(env, m)) {
    node_ptr f = function_symbol_of(self, drev_term_get_decl(m));
    if (f == nullptr) drev_enc_error(self, "Unknown uninterpreted function found.");
    std::vector<node_ptr> decoded;
    NodeList_ptr types = NFunction_get_args(SymbTable_get_function_type(st, f));
    ListIter_ptr it = NodeList_first_iter(types);
    // The declared argument types are walked alongside the arguments. The iterator stays at the
    // end once it gets there, so an argument beyond the declared ones has a null type and is kept
    // as decoded.
    for (size_t i = 0; i < drev_term_arity(m); ++i, it = NodeListIter_is_end(it) ? it : NodeListIter_next(it)) {
      node_ptr a = arg(i, s);
      SymbType_ptr want = NodeListIter_is_end(it) ? nullptr : reinterpret_cast<SymbType_ptr>(NodeList_elem_at(types, it));
      if (want != nullptr && SymbType_is_boolean(want)) a = boolean_argument(self, a);
      decoded.push_back(a);
    }
    node_ptr args = nullptr;
    // Consing from the last argument to the first leaves the list in the original order, so no
    // reversal is needed.
    for (size_t i = decoded.size(); i > 0; --i) args = mk(self, CONS, decoded[i - 1], args);
    return ExprMgr_function(em, f, args);
  }
  if (drev_term_is_equal(env, m)) return binary(EQUAL, s, true);
  // The solver puts the signedness in the operator, while expressions have a single LT whose
  // meaning follows the operand types. For four-bit 1111 and 0001 the unsigned test is 15 < 1,
  // false, and the signed one is -1 < 1, true, so the operands must have the right type. The other
  // comparisons, division and remainder work the same way.
  if (drev_term_is_bv_ult(env, m)) return in_sign(LT, false);
  if (drev_term_is_bv_slt(env, m)) return in_sign(LT, true);
  if (drev_term_is_leq(env, m)) return binary(LE, s, false);
  if (drev_term_is_bv_uleq(env, m)) return in_sign(LE, false);
  if (drev_term_is_bv_sleq(env, m)) return in_sign(LE, true);
  // Addition, like subtraction and multiplication, gives the same bits for either signedness, so
  // the operands need only agree with each other.
  if (drev_term_is_plus(env, m) || drev_term_is_bv_add(env, m)) return binary(PLUS, s, true);
  if (drev_term_is_bv_sub(env, m)) return binary(MINUS, s, true);
  // Negation is written as zero minus the operand. The zero takes its width and signedness from
  // the decoded operand and not from s, because a variable keeps its declared type. For an
  // unsigned four-bit 3 this is 0 - 3, which wraps to 13.
  if (drev_term_is_bv_neg(env, m)) {
    node_ptr x = arg(0, s);
    SymbType_ptr t = type_of(self, x);
    const int width = SymbType_get_word_width(t);
    WordNumber_ptr zero = WordNumberMgr_integer_to_word_number(drev_enc_words(self), 0, width);
    node_ptr z = mk(self, SymbType_is_signed_word(t) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, NODE_PTR(zero), nullptr);
    return mk(self, MINUS, z, x);
  }
  if (drev_term_is_times(env, m) || drev_term_is_bv_mul(env, m)) return binary(TIMES, s, true);
  if (drev_term_is_bv_concat(env, m)) return binary(CONCATENATION, s, true);
  if (drev_term_is_bv_extract(env, m, &msb, &lsb))
    return mk(self, BIT_SELECTION, arg(0, s),
              mk(self, COLON, drev_enc_number(self, static_cast<int>(msb)), drev_enc_number(self, static_cast<int>(lsb))));
  // A shift amount is read as unsigned whatever s says; as a signed word, four-bit 1000 would mean
  // -8 and not 8. The shifted operand can keep s, since a left shift moves the same bits in both
  // readings.
  if (drev_compat_term_is_bv_lshl(env, m))
    return mk(self, LSHIFT, arg(0, s), to_signedness(self, arg(1, false), false));
  // The shifted operand is read in the signedness the shift needs: a right
  // shift of a signed word is arithmetic.
  if (drev_compat_term_is_bv_lshr(env, m))
    return mk(self, RSHIFT, to_signedness(self, arg(0, false), false), to_signedness(self, arg(1, false), false));
  // Shifting four-bit 1000 right by one gives 1100 here and 0100 in the logical case above, so
  // losing the cast would change the value.
  if (drev_compat_term_is_bv_ashr(env, m))
    return mk(self, RSHIFT, to_signedness(self, arg(0, true), true), to_signedness(self, arg(1, false), false));
  // The operand's type decides the fill bits: 10 extended by two bits is 0010 when unsigned and
  // 1110 when signed. Hence the cast to unsigned here and to signed in the next case.
  if (drev_term_is_bv_zext(env, m, &amount))
    return ExprMgr_extend_typed(em, to_signedness(self, arg(0, false), false),
                                drev_enc_number(self, static_cast<int>(amount)), st);
  if (drev_term_is_bv_sext(env, m, &amount))
    return ExprMgr_extend_typed(em, to_signedness(self, arg(0, true), true),
                                drev_enc_number(self, static_cast<int>(amount)), st);
  // For four-bit 1110 divided by 0010 the unsigned result is 14 / 2 = 7 and the signed one is -2 /
  // 2 = -1.
  if (drev_term_is_bv_udiv(env, m)) return in_sign(DIVIDE, false);
  if (drev_term_is_bv_sdiv(env, m)) return in_sign(DIVIDE, true);
  if (drev_term_is_bv_urem(env, m)) return in_sign(MOD, false);
  if (drev_term_is_bv_srem(env, m)) return in_sign(MOD, true);
  if (drev_term_is_floor(env, m)) return ExprMgr_floor(em, st, arg(0, s));
  unsupported_term(self, m);
}

void log_formula(DrevEnc_ptr self, node_ptr e) {
  // The level is checked first so that a large formula is not printed to a string for nothing.
  if (drev_enc_verbose_ge(self, 6))
    Logger_log(drev_enc_logger(self), "\nFormula from term \n%s\n", drev_enc_sprint(self, e).c_str());
}

}  // namespace

// The single entry point of the recursion. A null term is rejected before the lookup because its
// pointer could not serve as a key, and an entry is stored only after decode has returned, so a
// decoding that ends in an error leaves none.
node_ptr drev_enc_term_to_expr_recur(DrevEnc_ptr self, drev_term m, bool s, bool d) {
  if (DREV_ERROR_TERM(m)) drev_enc_internal_error(self, "%s:%d:%s: null term", __FILE__, __LINE__, "drev_enc_term_to_expr_recur");
  hash_ptr memo = self->term_memo[s ? 1 : 0][d ? 1 : 0];
  if (void* hit = find_assoc(memo, m.impl)) return static_cast<node_ptr>(hit);
  node_ptr e = decode(self, m, s, d);
  insert_assoc(memo, m.impl, e);
  return e;
}

node_ptr DrevEnc_term_to_expr(DrevEnc_ptr self, drev_term term) {
  // Decoding starts from the unsigned reading; signed operators below switch it for their own
  // operands.
  node_ptr e = drev_enc_term_to_expr_recur(self, term, false, false);
  log_formula(self, e);
  return e;
}

node_ptr DrevEnc_term_to_expr_untimed(DrevEnc_ptr self, drev_term term) {
  node_ptr e = drev_enc_term_to_expr_recur(self, term, false, true);
  log_formula(self, e);
  return e;
}

node_ptr DrevEnc_term_to_expr_defines(DrevEnc_ptr self, drev_term term) { return DrevEnc_term_to_expr_untimed(self, term); }

node_ptr DrevEnc_term_to_expr_simplified(DrevEnc_ptr self, drev_term term) {
  // Decodes with the steps kept and leaves their removal to the expression manager, so a constant
  // at step 2 does not trigger the decoder's own error as it would in
  // DrevEnc_term_to_expr_untimed.
  node_ptr e = ExprMgr_untime(drev_enc_exprs(self), drev_enc_st(self), drev_enc_term_to_expr_recur(self, term, false, false));
  log_formula(self, e);
  return e;
}

node_ptr DrevEnc_normalize_expr(DrevEnc_ptr self, node_ptr expr) {
  drev_term t = DrevEnc_expr_to_term(self, expr);
  // The form of the input picks the decoding: ATTIME(x, 3) must keep its step, which the untimed
  // decoder would reject, while next(x), encoded at step 1, comes back as next(x).
  if (ExprMgr_is_timed(drev_enc_exprs(self), expr, nullptr)) return DrevEnc_term_to_expr(self, t);
  return DrevEnc_term_to_expr_untimed(self, t);
}

node_ptr DrevEnc_simplify_expr(DrevEnc_ptr self, node_ptr expr) {
  return ExprMgr_untime(drev_enc_exprs(self), drev_enc_st(self), expr);
}

node_ptr DrevEnc_timed_to_untimed(DrevEnc_ptr self, node_ptr expr, int time) {
  return ExprMgr_timed_to_untimed(drev_enc_exprs(self), drev_enc_st(self), expr, time);
}

node_ptr DrevEnc_conjoin_var_masks(DrevEnc_ptr self, node_ptr expr) {
  SymbTable_ptr st = drev_enc_st(self);
  ExprMgr* em = drev_enc_exprs(self);
  Set_t deps = Compile_get_expression_dependencies_by_kind(st, expr, nullptr, 15, true);
  // With no dependencies the expression is returned as it came.
  node_ptr result = expr;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    node_ptr dep = Set_iter_get_member(it);
    node_ptr mask;
    // The mask is asked for the bare variable and then wrapped like the dependency itself, so that
    // for ATTIME(x, 3) it constrains x at step 3 and for next(x) the next state. Without the
    // wrapping it would constrain the current state instead.
    if (node_get_type(dep) == ATTIME)
      mask = ExprMgr_attime(em, BoolEnc_get_var_mask(self->bool_enc, car(dep)), ExprMgr_attime_get_time(em, dep), st);
    else if (node_get_type(dep) == NEXT)
      mask = ExprMgr_next(em, BoolEnc_get_var_mask(self->bool_enc, car(dep)), st);
    else
      mask = BoolEnc_get_var_mask(self->bool_enc, dep);
    result = ExprMgr_and(em, result, mask);
  }
  Set_release(deps);
  return result;
}

node_ptr DrevEnc_add_var_masks(DrevEnc_ptr self, node_ptr expr) { return DrevEnc_conjoin_var_masks(self, expr); }
