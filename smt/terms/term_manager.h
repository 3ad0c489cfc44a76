// The term manager: owner and factory of every type, symbol and term of one
// solver context. Terms are hash-consed, so equal requests give the same term.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "smt/terms/signature.h"
#include "smt/terms/symbol.h"
#include "smt/terms/term.h"
#include "smt/terms/term_simplifier.h"
#include "smt/terms/types.h"
#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {

// Key tuples of the parameterised symbol families.
using FamilyKey2 = std::array<uint64_t, 2>;
using FamilyKey3 = std::array<uint64_t, 3>;
using FamilyKey4 = std::array<uint64_t, 4>;
using TypePair = std::pair<const Type *, const Type *>;

struct FamilyKeyHash {
    uint64_t operator()(const FamilyKey2 &k) const { return (k[0] << 32) + k[1]; }
    uint64_t operator()(const FamilyKey3 &k) const { return k[2] + (k[1] << 20) + (k[0] << 40); }
    uint64_t operator()(const FamilyKey4 &k) const { return ((k[0] << 32) | k[1]) + ((k[2] << 32) | k[3]); }
    uint64_t operator()(const TypePair &k) const
    {
        return reinterpret_cast<uintptr_t>(k.first) ^ reinterpret_cast<uintptr_t>(k.second);
    }
    uint64_t operator()(const std::pair<const Type *, uint64_t> &k) const
    {
        return reinterpret_cast<uintptr_t>(k.first) * 31 + k.second;
    }
};
struct FamilyKeyEqual {
    template <class K>
    bool operator()(const K &a, const K &b) const
    {
        return a == b;
    }
};

struct NumberHash {
    uint64_t operator()(const Number &n) const { return n.hash(); }
    uint64_t operator()(const Number *n) const { return n->hash(); }
};
struct NumberEqual {
    bool operator()(const Number &a, const Number &b) const { return a == b; }
    bool operator()(const Number *a, const Number *b) const { return *a == *b; }
};

// One parameterised operator: a symbol per key, made on first use. The key
// map answers the recognisers; the symbol map finds existing symbols.
template <class K, class KH = DefaultHash<K>, class KE = DefaultEqual<K>>
struct SymbolFamily {
    HashMap<const Symbol *, K> keys;
    HashMap<K, const Symbol *, KH, KE> symbols;
};

class TermManager {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    // Bit-vector operators with a width key, in tag order (BV_NOT .. BV_ASHR).
    static constexpr int num_bv_width_families = 20;
    // Rotations and extensions, keyed by (amount, width).
    enum BvIndexedOp { BV_ROL_OP, BV_ROR_OP, BV_ZEXT_OP, BV_SEXT_OP };
    // Floating-point operators keyed by (exponent width, significand width).
    enum FpOp {
        FP_EQ_OP,
        FP_LT_OP,
        FP_LE_OP,
        FP_NEG_OP,
        FP_ADD_OP,
        FP_SUB_OP,
        FP_MUL_OP,
        FP_DIV_OP,
        FP_ISNAN_OP,
        FP_ISINF_OP,
        FP_ISZERO_OP,
        FP_ISSUBNORMAL_OP,
        FP_SQRT_OP,
        FP_REM_OP,
        FP_FMA_OP,
        FP_TO_REAL_OP,
        FP_FROM_REAL_OP,
        NUM_FP_OPS
    };
    // Floating-point conversions keyed by (source format, target format),
    // a bit-vector side written as (0, width).
    // The unsigned conversion to bit-vectors shares the tag FP_TO_BV with the
    // signed one: every walk that treats a conversion into bit-vectors alike
    // takes both; is_fp_to_bv and is_fp_to_ubv tell them apart.
    enum FpConvOp {
        FP_CAST_OP,
        FP_TO_BV_OP,
        FP_FROM_UBV_OP,
        FP_FROM_SBV_OP,
        FP_AS_IEEEBV_OP,
        FP_FROM_IEEEBV_OP,
        FP_TO_UBV_OP,
        NUM_FP_CONV_OPS
    };
    enum IntConvOp { INT_TO_BV_OP, INT_FROM_SBV_OP, INT_FROM_UBV_OP };
    enum ArrayOp { ARRAY_READ_OP, ARRAY_WRITE_OP, ARRAY_CONST_OP };

    using TermVector = std::vector<const Term *>;
    using TypeVector = std::vector<const Type *>;

    TermManager();
    virtual ~TermManager();
    TermManager(const TermManager &) = delete;
    TermManager &operator=(const TermManager &) = delete;

    // ---- term creation, symbols and types ----

    // Checks arity and argument types (while type checking is on), consults
    // the installed simplifier (while simplification is on) and interns.
    virtual const Term *make_term(const Symbol *symbol, TermVector &args);
    // Interns without checks or simplifier.
    const Term *intern_term(const Symbol *symbol, const TermVector &args);
    // The interned term of (symbol, args) when there is one, else null.
    const Term *find_interned_term(const Symbol *symbol, const TermVector &args);

    const Symbol *make_symbol(const std::string &name, const Type *type);
    const Symbol *make_fresh_symbol(const std::string &prefix, const Type *type);
    const Term *make_fresh_variable(const Type *type);
    const Type *make_function_type(const TypeVector &args, const Type *result);
    const Type *make_compound_type(const TypeVector &components);
    const Type *make_array_type(const Type *index, const Type *element);
    const Symbol *make_equal_symbol(const Type *t);
    // The equality symbol make_equal uses for arguments of these types.
    const Symbol *equal_symbol_for(const Type *a, const Type *b);
    const Term *make_equal(const Term *a, const Term *b);
    const Symbol *make_term_ite_symbol(const Type *t);
    const Term *make_term_ite(const Term *c, const Term *t, const Term *e);
    const Type *common_supertype(const Type *a, const Type *b) const;
    // Declares a built-in symbol under `name` wrapped in backquotes.
    const Symbol *make_builtin_symbol(const std::string &name, const Type *type, SymbolTag tag);

    // ---- Boolean and arithmetic constructors ----

    const Term *make_constant(const Symbol *s);
    const Term *make_uninterpreted_function(const Symbol *f, TermVector &args);
    const Term *make_not(const Term *t);
    const Term *make_and(const Term *t1, const Term *t2);
    const Term *make_or(const Term *t1, const Term *t2);
    const Term *make_iff(const Term *t1, const Term *t2);
    const Term *make_plus(const Term *t1, const Term *t2);
    const Term *make_times(const Term *t1, const Term *t2);
    const Term *make_leq(const Term *t1, const Term *t2);
    const Term *make_floor(const Term *t);
    const Term *make_int_modular_congruence(const Number &n, const Term *t1, const Term *t2);
    // distinct over two or more terms of one sort (Int among Real counts as
    // Real) as one term, true when the terms are pairwise different: its size
    // is that of its operands, where the conjunction of the disequalities of
    // every pair grows with their square. The solver takes that conjunction:
    // make_pairwise_distinct builds it (from the left, the pairs (1,2), (1,3),
    // ..., (1,n), (2,3), ...; iff in place of = over Booleans) from the
    // operands, expand_distinct from a distinct term.
    const Term *make_distinct(const TermVector &args);
    const Term *make_pairwise_distinct(const TermVector &args);
    const Term *expand_distinct(const Term *t);
    const Symbol *make_int_modular_congruence_symbol(const Number &n);

    // ---- numerals ----

    const Term *make_number(const Number &n);
    const Term *make_fp_number(const Number &bits, uint64_t e, uint64_t m);
    const Term *make_fp_nan(uint64_t e, uint64_t m);
    const Term *make_fp_minus_inf(uint64_t e, uint64_t m);
    const Term *make_fp_plus_inf(uint64_t e, uint64_t m);
    const Term *make_fp_from_rational(const Number &q, uint64_t e, uint64_t m, const Term *rounding);
    const Term *make_bv_number(const Number &value, uint64_t width);
    // True when `s` is a numeral; its value is then copied into *out (if given).
    bool get_number(const Symbol *s, Number *out) const;

    // ---- bit-vector types, symbols and terms ----

    const Type *get_width_type(uint64_t w);
    const Type *make_bv_type(uint64_t w);
    const Type *make_fp_type(uint64_t e, uint64_t m);

    const Symbol *make_bv_concat_symbol(uint64_t w1, uint64_t w2);
    const Symbol *make_bv_extract_symbol(uint64_t msb, uint64_t lsb, uint64_t w);
    const Symbol *make_bv_not_symbol(uint64_t w);
    const Symbol *make_bv_and_symbol(uint64_t w);
    const Symbol *make_bv_or_symbol(uint64_t w);
    const Symbol *make_bv_xor_symbol(uint64_t w);
    const Symbol *make_bv_ult_symbol(uint64_t w);
    const Symbol *make_bv_slt_symbol(uint64_t w);
    const Symbol *make_bv_ule_symbol(uint64_t w);
    const Symbol *make_bv_sle_symbol(uint64_t w);
    const Symbol *make_bv_comp_symbol(uint64_t w);
    const Symbol *make_bv_neg_symbol(uint64_t w);
    const Symbol *make_bv_add_symbol(uint64_t w);
    const Symbol *make_bv_sub_symbol(uint64_t w);
    const Symbol *make_bv_mul_symbol(uint64_t w);
    const Symbol *make_bv_udiv_symbol(uint64_t w);
    const Symbol *make_bv_sdiv_symbol(uint64_t w);
    const Symbol *make_bv_urem_symbol(uint64_t w);
    const Symbol *make_bv_srem_symbol(uint64_t w);
    const Symbol *make_bv_lshl_symbol(uint64_t w);
    const Symbol *make_bv_lshr_symbol(uint64_t w);
    const Symbol *make_bv_ashr_symbol(uint64_t w);
    const Symbol *make_bv_rotate_left_symbol(uint64_t amount, uint64_t w);
    const Symbol *make_bv_rotate_right_symbol(uint64_t amount, uint64_t w);
    const Symbol *make_bv_zero_extend_symbol(uint64_t amount, uint64_t w);
    const Symbol *make_bv_sign_extend_symbol(uint64_t amount, uint64_t w);
    const Symbol *make_int_fromubv_symbol(uint64_t w);
    const Symbol *make_int_fromsbv_symbol(uint64_t w);
    const Symbol *make_int_to_bv_symbol(uint64_t w);
    // The symbol of a width family by its tag (BV_NOT .. BV_ASHR).
    const Symbol *make_bv_width_family_symbol(SymbolTag tag, uint64_t w);

    const Term *make_bv_concat(const Term *t1, const Term *t2);
    const Term *make_bv_extract(uint64_t msb, uint64_t lsb, const Term *t);
    const Term *make_bv_not(const Term *t);
    const Term *make_bv_and(const Term *t1, const Term *t2);
    const Term *make_bv_or(const Term *t1, const Term *t2);
    const Term *make_bv_xor(const Term *t1, const Term *t2);
    const Term *make_bv_ult(const Term *t1, const Term *t2);
    const Term *make_bv_slt(const Term *t1, const Term *t2);
    const Term *make_bv_ule(const Term *t1, const Term *t2);
    const Term *make_bv_sle(const Term *t1, const Term *t2);
    const Term *make_bv_comp(const Term *t1, const Term *t2);
    const Term *make_bv_neg(const Term *t);
    const Term *make_bv_add(const Term *t1, const Term *t2);
    const Term *make_bv_sub(const Term *t1, const Term *t2);
    const Term *make_bv_mul(const Term *t1, const Term *t2);
    const Term *make_bv_udiv(const Term *t1, const Term *t2);
    const Term *make_bv_sdiv(const Term *t1, const Term *t2);
    const Term *make_bv_urem(const Term *t1, const Term *t2);
    const Term *make_bv_srem(const Term *t1, const Term *t2);
    const Term *make_bv_lshl(const Term *t1, const Term *t2);
    const Term *make_bv_lshr(const Term *t1, const Term *t2);
    const Term *make_bv_ashr(const Term *t1, const Term *t2);
    const Term *make_bv_rotate_left(uint64_t amount, const Term *t);
    const Term *make_bv_rotate_right(uint64_t amount, const Term *t);
    const Term *make_bv_zero_extend(uint64_t amount, const Term *t);
    const Term *make_bv_sign_extend(uint64_t amount, const Term *t);
    const Term *make_int_fromubv(const Term *t);
    const Term *make_int_fromsbv(const Term *t);
    const Term *make_int_to_bv(uint64_t w, const Term *t);

    // ---- arrays ----

    const Symbol *make_array_read_symbol(const Type *index, const Type *element);
    const Symbol *make_array_write_symbol(const Type *index, const Type *element);
    const Symbol *make_array_const_symbol(const Type *index, const Type *element);
    const Term *make_array_read(const Term *a, const Term *i);
    const Term *make_array_write(const Term *a, const Term *i, const Term *v);
    const Term *make_array_const(const Type *array_type, const Term *v);

    // ---- floating point ----

    const Term *make_fprounding_even();
    const Term *make_fprounding_zero();
    const Term *make_fprounding_plus_inf();
    const Term *make_fprounding_minus_inf();
    const Term *make_fprounding_away();
    // The rounding-mode constant of a code: 0 to nearest (ties to even),
    // 1 toward zero, 2 toward plus infinity, 3 toward minus infinity, 4 to
    // nearest (ties away from zero); the codes of IEEEFloat.
    const Term *make_fprounding(unsigned code);

    const Symbol *make_fp_equal_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_lt_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_le_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_neg_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_add_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_sub_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_mul_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_div_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_isnan_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_isinf_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_iszero_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_issubnormal_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_sqrt_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_rem_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_fma_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_to_real_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_from_real_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_cast_symbol(uint64_t e1, uint64_t m1, uint64_t e2, uint64_t m2);
    const Symbol *make_fp_to_bv_symbol(uint64_t e, uint64_t m, uint64_t w);
    const Symbol *make_fp_to_ubv_symbol(uint64_t e, uint64_t m, uint64_t w);
    const Symbol *make_fp_from_ubv_symbol(uint64_t w, uint64_t e, uint64_t m);
    const Symbol *make_fp_from_sbv_symbol(uint64_t w, uint64_t e, uint64_t m);
    const Symbol *make_fp_as_ieeebv_symbol(uint64_t e, uint64_t m);
    const Symbol *make_fp_from_ieeebv_symbol(uint64_t e, uint64_t m);
    // The symbol of an (e, m) family by its operator.
    const Symbol *make_fp_family_symbol(FpOp op, uint64_t e, uint64_t m);

    const Term *make_fp_equal(const Term *t1, const Term *t2);
    const Term *make_fp_lt(const Term *t1, const Term *t2);
    const Term *make_fp_le(const Term *t1, const Term *t2);
    const Term *make_fp_neg(const Term *t);
    const Term *make_fp_add(const Term *r, const Term *t1, const Term *t2);
    const Term *make_fp_sub(const Term *r, const Term *t1, const Term *t2);
    const Term *make_fp_mul(const Term *r, const Term *t1, const Term *t2);
    const Term *make_fp_div(const Term *r, const Term *t1, const Term *t2);
    const Term *make_fp_isnan(const Term *t);
    const Term *make_fp_isinf(const Term *t);
    const Term *make_fp_iszero(const Term *t);
    const Term *make_fp_issubnormal(const Term *t);
    // the square root, rounded under r
    const Term *make_fp_sqrt(const Term *r, const Term *t);
    // t1 - n t2 with n the integer nearest to t1 / t2 (ties to even): exact
    const Term *make_fp_rem(const Term *t1, const Term *t2);
    // t1 t2 + t3, rounded once under r
    const Term *make_fp_fma(const Term *r, const Term *t1, const Term *t2, const Term *t3);
    // the real value of t (of Real sort); open for the infinities and NaN
    const Term *make_fp_to_real(const Term *t);
    // the real t rounded under r to the nearest value of format (e, m)
    const Term *make_fp_from_real(uint64_t e, uint64_t m, const Term *r, const Term *t);
    const Term *make_fp_cast(uint64_t e2, uint64_t m2, const Term *r, const Term *t);
    const Term *make_fp_to_bv(uint64_t w, const Term *r, const Term *t);
    const Term *make_fp_to_ubv(uint64_t w, const Term *r, const Term *t);
    const Term *make_fp_from_ubv(uint64_t e, uint64_t m, const Term *r, const Term *t);
    const Term *make_fp_from_sbv(uint64_t e, uint64_t m, const Term *r, const Term *t);
    const Term *make_fp_as_ieeebv(const Term *t);
    const Term *make_fp_from_ieeebv(uint64_t e, uint64_t m, const Term *t);

    // ---- recognisers ----

    bool is_bv_type(const Type *t, uint64_t *w = nullptr) const;
    bool is_fp_type(const Type *t, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_array_type(const Type *t, const Type **index = nullptr, const Type **element = nullptr) const;
    // False while no array type has been made: no term can then be an array
    // or take one.
    bool may_have_array_terms() const { return universe_->made_compound_of(array_ctor_); }
    bool is_function_type(const Type *t, TypeVector *args = nullptr, const Type **result = nullptr) const;
    bool is_fp_rounding_type(const Type *t) const { return t == fprounding_type_; }
    // Bool, Int, Real, arrays, bit-vectors and floating point (with the
    // rounding-mode sort); what is left are the user's uninterpreted sorts.
    bool is_builtin_sort(const Type *t) const
    {
        return t == bool_type_ || t == int_type_ || t == real_type_ || is_array_type(t) || is_bv_type(t) ||
               is_fp_type(t) || is_fp_rounding_type(t);
    }
    uint64_t get_bv_width_of_type(const Type *width_type) const;
    bool is_subtype(const Type *a, const Type *b) const { return universe_->is_subtype(a, b); }
    bool get_type_cardinality(const Type *t, Number *n) const;
    const Type *get_simple_type(const std::string &name, bool lookup_only = false);
    void forget_simple_type(const Type *t);
    static void collect_types(const Type *t, TypeSet &set);

    bool is_interpreted(const Symbol *s) const;
    bool is_fresh_variable(const Symbol *s) const;
    bool is_variable(const Symbol *s) const;
    bool is_uninterpreted_function(const Symbol *s) const;

    bool is_bv_not(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_and(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_or(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_xor(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_ult(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_slt(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_ule(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_sle(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_comp(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_neg(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_add(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_sub(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_mul(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_udiv(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_sdiv(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_urem(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_srem(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_lshl(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_lshr(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_ashr(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_int_to_bv(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_int_from_ubv(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_int_from_sbv(const Symbol *s, uint64_t *w = nullptr) const;
    bool is_bv_rol(const Symbol *s, uint64_t *amount = nullptr, uint64_t *w = nullptr) const;
    bool is_bv_ror(const Symbol *s, uint64_t *amount = nullptr, uint64_t *w = nullptr) const;
    bool is_bv_zext(const Symbol *s, uint64_t *amount = nullptr, uint64_t *w = nullptr) const;
    bool is_bv_sext(const Symbol *s, uint64_t *amount = nullptr, uint64_t *w = nullptr) const;
    bool is_bv_concat(const Symbol *s, uint64_t *w1 = nullptr, uint64_t *w2 = nullptr) const;
    bool is_bv_extract(const Symbol *s, uint64_t *msb = nullptr, uint64_t *lsb = nullptr, uint64_t *w = nullptr) const;
    bool is_fp_equal(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_lt(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_le(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_neg(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_add(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_sub(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_mul(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_div(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_isnan(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_isinf(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_iszero(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_issubnormal(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_sqrt(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_rem(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_fma(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_to_real(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_from_real(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_cast(const Symbol *s, uint64_t *e1 = nullptr, uint64_t *m1 = nullptr, uint64_t *e2 = nullptr,
                    uint64_t *m2 = nullptr) const;
    bool is_fp_to_bv(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr, uint64_t *w = nullptr) const;
    bool is_fp_to_ubv(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr, uint64_t *w = nullptr) const;
    bool is_fp_from_ubv(const Symbol *s, uint64_t *w = nullptr, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_from_sbv(const Symbol *s, uint64_t *w = nullptr, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_as_ieeebv(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_fp_from_ieeebv(const Symbol *s, uint64_t *e = nullptr, uint64_t *m = nullptr) const;
    bool is_array_read(const Symbol *s, const Type **index = nullptr, const Type **element = nullptr) const;
    bool is_array_write(const Symbol *s, const Type **index = nullptr, const Type **element = nullptr) const;
    bool is_array_const(const Symbol *s, const Type **index = nullptr, const Type **element = nullptr) const;
    bool is_term_ite(const Symbol *s, const Type **value_type = nullptr) const;
    // False while no if-then-else symbol over a non-Boolean sort exists: no
    // term can then be one.
    bool may_have_term_ites() const { return !ite_symbols_.empty(); }
    bool is_int_mod_congr(const Symbol *s, Number *modulus = nullptr) const;
    // Equality symbols are exactly the symbols tagged EQ.
    bool is_equality(const Symbol *s) const { return symbol_tag(s) == SymbolTag::EQ; }
    bool is_distinct(const Symbol *s) const { return symbol_tag(s) == SymbolTag::DISTINCT; }
    // whether a distinct term (make_distinct) was ever made here
    bool made_distinct() const { return !distinct_symbols_.empty(); }

    bool is_fprounding_even(const Symbol *s) const { return s == fprounding_even_; }
    bool is_fprounding_zero(const Symbol *s) const { return s == fprounding_zero_; }
    bool is_fprounding_plus_inf(const Symbol *s) const { return s == fprounding_plus_inf_; }
    bool is_fprounding_minus_inf(const Symbol *s) const { return s == fprounding_minus_inf_; }
    bool is_fprounding_away(const Symbol *s) const { return s == fprounding_away_; }
    // The code of a rounding-mode constant (see make_fprounding), -1 for
    // any other symbol.
    int fprounding_code(const Symbol *s) const
    {
        for (int c = 0; c < 5; ++c)
            if (s == fprounding_constants_[c]) return c;
        return -1;
    }
    bool is_fprounding_constant(const Symbol *s) const { return fprounding_code(s) >= 0; }

    SymbolTag symbol_tag(const Symbol *s) const
    {
        const uint64_t id = s->get_id();
        if (id < tag_by_id_.size() && tag_by_id_[id].first == s) {
            return tag_by_id_[id].second;
        }
        return SymbolTag::UNKNOWN;
    }

    // ---- other operations on terms and symbols ----

    const Term *find_term_by_id(uint64_t id) const;
    void remove_symbol(const Symbol *s);
    void dump_term(const Term *t, std::ostream &os, int depth) const;
    // Debug text: Boolean structure and nesting beyond depth 10 abbreviated.
    std::string term_to_string(const Term *t) const;

    // ---- substitution ----

    const Term *substitute_map(const Term *t, TermMap &map, bool shared_marks, bool check_types);
    const Term *substitute_cached(const Term *t, const TermVector &from, const TermVector &to, TermMap &cache,
                                  bool shared_marks);
    const Term *substitute(const Term *t, const TermVector &from, const TermVector &to);

    // ---- copying terms from another manager ----

    const Term *copy_term_from(const TermManager *source, const Term *t);
    const Term *copy_term_from_cached(const TermManager *source, const Term *t, const TermMap *preset);
    void copy_terms_from(const TermManager *source, const TermVector &terms, TermVector &out,
                         bool use_shared_marks);
    void copy_symbols_from(const TermManager *source, const std::vector<const Symbol *> &symbols,
                           std::vector<const Symbol *> &out);
    void copy_types_from(const TermManager *source, const TypeVector &types, TypeVector &out);

    // ---- garbage collection ----

    // Frees everything not reachable from the built-ins, the roots, the kept
    // symbols and the kept types. Ids above the largest surviving ones are
    // given out again, and freed addresses are reused: every cache keyed by
    // term, symbol or type (pointer or id) must compare the collection epoch
    // it was filled in with get_gc_epoch() and drop its entries when it changed.
    void collect_garbage(const TermVector &roots, const std::vector<const Symbol *> &kept_symbols,
                         const TypeVector &kept_types);
    // Number of collections run so far.
    uint64_t get_gc_epoch() const { return gc_epoch_; }

    // ---- flags and accessors ----

    void set_type_checking(bool on) { type_checking_ = on; }
    bool get_type_checking() const { return type_checking_; }
    void set_simplification_enabled(bool on) { simplification_enabled_ = on; }
    // Whether function types with Bool arguments are refused (the default:
    // the solver cannot decide such applications; readers that only rewrite
    // them away, such as the Horn-clause reader, allow them).
    void set_refuse_bool_arguments(bool on) { refuse_bool_arguments_ = on; }
    bool get_simplification_enabled() const { return simplification_enabled_; }
    void set_simplifier(TermSimplifier *s) { simplifier_ = s; }
    TermSimplifier *get_simplifier() const { return simplifier_; }
    const char *get_operation_name() const { return operation_name_; }
    void set_operation_name(const char *name) { operation_name_ = name; }

    TypeUniverse *get_universe() const { return universe_.get(); }
    Signature *get_signature() const { return signature_.get(); }
    const TermTable *get_term_table() const { return term_table_.get(); }
    TermBits &get_term_marks() { return term_marks_; }

    const Type *get_bool_type() const { return bool_type_; }
    const Type *get_real_type() const { return real_type_; }
    const Type *get_int_type() const { return int_type_; }
    const Type *get_array_ctor() const { return array_ctor_; }
    const Type *get_bitvec_ctor() const { return bitvec_ctor_; }
    const Type *get_fp_rounding_type() const { return fprounding_type_; }
    const Type *get_fp_ctor() const { return fp_ctor_; }
    const Type *get_application_type() const { return universe_->get_application_type(); }

    const Symbol *get_true_symbol() const { return true_symbol_; }
    const Symbol *get_false_symbol() const { return false_symbol_; }
    const Symbol *get_and_symbol() const { return and_symbol_; }
    const Symbol *get_or_symbol() const { return or_symbol_; }
    const Symbol *get_not_symbol() const { return not_symbol_; }
    const Symbol *get_iff_symbol() const { return iff_symbol_; }
    const Symbol *get_rat_eq_symbol() const { return rat_eq_symbol_; }
    const Symbol *get_rat_leq_symbol() const { return rat_leq_symbol_; }
    const Symbol *get_rat_plus_symbol() const { return rat_plus_symbol_; }
    const Symbol *get_rat_times_symbol() const { return rat_times_symbol_; }
    const Symbol *get_int_eq_symbol() const { return int_eq_symbol_; }
    const Symbol *get_int_leq_symbol() const { return int_leq_symbol_; }
    const Symbol *get_int_plus_symbol() const { return int_plus_symbol_; }
    const Symbol *get_int_times_symbol() const { return int_times_symbol_; }
    const Symbol *get_floor_symbol() const { return floor_symbol_; }
    const Symbol *get_fprounding_even_symbol() const { return fprounding_even_; }
    const Symbol *get_fprounding_zero_symbol() const { return fprounding_zero_; }
    const Symbol *get_fprounding_plus_inf_symbol() const { return fprounding_plus_inf_; }
    const Symbol *get_fprounding_minus_inf_symbol() const { return fprounding_minus_inf_; }
    const Symbol *get_fprounding_away_symbol() const { return fprounding_away_; }
    const Term *get_true_term() const { return true_term_; }
    const Term *get_false_term() const { return false_term_; }
    // The text of a type in the name of a symbol made for it ("rat" and
    // "int" for the numbers): one of more than Type::kMessageLength
    // characters is cut there and told apart from the other types cut so by
    // a number after it. The text of a type whose components share their
    // parts (a sort defined twice over the one before) is exponentially
    // longer than the type: an equality of two arrays of such a sort did
    // not finish.
    const std::string &type_name_for_symbol(const Type *t, std::string &buf) const;

private:
    using Width = uint64_t;
    using WidthFamily = SymbolFamily<Width>;
    using Key2Family = SymbolFamily<FamilyKey2, FamilyKeyHash, FamilyKeyEqual>;
    using Key3Family = SymbolFamily<FamilyKey3, FamilyKeyHash, FamilyKeyEqual>;
    using Key4Family = SymbolFamily<FamilyKey4, FamilyKeyHash, FamilyKeyEqual>;
    using ArrayFamily = HashMap<TypePair, const Symbol *, FamilyKeyHash, FamilyKeyEqual>;

    friend class TermCopier;

    void check_arity_and_types(const Symbol *s, const TermVector &args);
    void check_argument_type(const Term *t, const Type *expected, const char *name) const;
    void reset_name_stream();
    std::string take_name() const { return name_stream_.str(); }
    // Refuses a user symbol name that would be read as a numeral.
    static bool is_numeral_name(const std::string &name);
    const Symbol *make_fixed_symbol(const char *name, SymbolTag tag);
    const Term *apply(const Symbol *s, const char *op, std::initializer_list<const Term *> args);
    // The symbol map entry of a family key, recorded in both maps.
    template <class Fam, class K>
    const Symbol *record_family(Fam &fam, const K &key, const Symbol *s);
    const Symbol *make_bv_family_symbol(const char *prefix, SymbolTag tag, uint64_t w, int arity, WidthFamily &fam,
                                        const Type *result);
    const Symbol *make_bv_indexed_family_symbol(BvIndexedOp which, uint64_t amount, uint64_t w);
    const Symbol *make_fp_conv_symbol(FpConvOp op, const FamilyKey4 &key);
    const Symbol *make_array_family_symbol(ArrayOp op, const Type *index, const Type *element);
    // distinct over n operands of that sort.
    const Symbol *make_distinct_symbol(const Type *sort, uint64_t n);
    // Bit-vector term makers: the width of `t` or the maker's type error.
    uint64_t bv_width_or_throw(const Term *t, const char *message_tail) const;
    void fp_format_or_throw(const Term *t, uint64_t &e, uint64_t &m) const;
    const Term *make_bv_binary(SymbolTag tag, const char *op, const Term *t1, const Term *t2);
    const Term *make_bv_unary(SymbolTag tag, const char *op, const Term *t);
    const Term *make_bv_indexed(BvIndexedOp which, const char *op, uint64_t amount, const Term *t);
    const Term *make_fp_unary(FpOp which, const char *op, const Term *t);
    const Term *make_fp_binary(FpOp which, const char *op, const Term *t1, const Term *t2);
    const Term *make_fp_rounded(FpOp which, const char *op, const Term *r, const Term *t1, const Term *t2);
    void check_fp_bits(const Number &bits, uint64_t e, uint64_t m) const;
    const Term *numeral_term(const Symbol *s);
    // The numeral of that name and exact type, declared with its value when new.
    const Term *typed_numeral(const std::string &name, const Type *type, const Number &value);
    class LiveMarker;
    void mark_symbol(const Symbol *s, SymbolSet &live_symbols, TypeSet &live_types) const;
    void prune_tables(const SymbolSet &live_symbols, const TypeSet &live_types);

    // Owned stores; destroyed explicitly, terms first, in the destructor.
    std::unique_ptr<TypeUniverse> universe_;
    std::unique_ptr<Signature> signature_;
    std::unique_ptr<TermTable> term_table_;

    const Type *bool_type_ = nullptr;
    const Type *real_type_ = nullptr;
    const Type *int_type_ = nullptr;
    const Type *array_ctor_ = nullptr;
    const Type *bitvec_ctor_ = nullptr;
    const Type *fprounding_type_ = nullptr;
    const Type *fp_ctor_ = nullptr;

    HashMap<Width, const Type *> width_types_;
    HashMap<const Type *, Width, PointerHash, PointerEqual> type_widths_;
    HashMap<FamilyKey2, const Type *, FamilyKeyHash, FamilyKeyEqual> fp_width_types_;
    HashMap<const Type *, FamilyKey2, PointerHash, PointerEqual> type_fp_widths_;
    HashMap<std::string, const Type *> sorts_by_name_;
    HashMap<const Symbol *, SymbolTag> symbol_tags_;
    // The same tags indexed by symbol id, with the symbol to tell a reused
    // slot apart: `symbol_tag` is asked for every term the simplifier and
    // the rewrite rules look at, and a vector read is far cheaper than a
    // hash look-up there.
    std::vector<std::pair<const Symbol *, SymbolTag>> tag_by_id_;
    void index_tag(const Symbol *s, SymbolTag tag);

    const Symbol *true_symbol_ = nullptr;
    const Symbol *false_symbol_ = nullptr;
    const Symbol *and_symbol_ = nullptr;
    const Symbol *or_symbol_ = nullptr;
    const Symbol *not_symbol_ = nullptr;
    const Symbol *iff_symbol_ = nullptr;
    const Symbol *rat_eq_symbol_ = nullptr;
    const Symbol *rat_leq_symbol_ = nullptr;
    const Symbol *rat_plus_symbol_ = nullptr;
    const Symbol *rat_times_symbol_ = nullptr;
    const Symbol *int_eq_symbol_ = nullptr;
    const Symbol *int_leq_symbol_ = nullptr;
    const Symbol *int_plus_symbol_ = nullptr;
    const Symbol *int_times_symbol_ = nullptr;
    const Symbol *floor_symbol_ = nullptr;
    const Term *true_term_ = nullptr;
    const Term *false_term_ = nullptr;

    HashMap<const Type *, const Symbol *, PointerHash, PointerEqual> equality_symbol_of_type_;
    // The number of each type whose text type_name_for_symbol cut.
    mutable HashMap<const Type *, uint64_t, PointerHash, PointerEqual> cut_type_names_;
    SymbolSet ite_symbols_;
    HashMap<const Type *, const Symbol *, PointerHash, PointerEqual> ite_symbol_of_type_;
    // The distinct symbols by operand sort and count.
    HashMap<std::pair<const Type *, uint64_t>, const Symbol *, FamilyKeyHash, FamilyKeyEqual> distinct_symbols_;
    HashMap<const Symbol *, Number> numeral_values_;
    // Keys point at the Numbers held in numeral_values_ (nodes never move).
    HashMap<const Number *, const Term *, NumberHash, NumberEqual> numeral_terms_;
    HashMap<Number, const Symbol *, NumberHash, NumberEqual> congruence_symbols_;
    HashMap<const Symbol *, Number> congruence_moduli_;

    Key3Family bv_concat_;
    Key3Family bv_extract_;
    std::array<WidthFamily, num_bv_width_families> bv_width_families_;
    std::array<Key2Family, 4> bv_indexed_families_;
    std::array<ArrayFamily, 3> array_families_;

    const Symbol *fprounding_even_ = nullptr;
    const Symbol *fprounding_zero_ = nullptr;
    const Symbol *fprounding_plus_inf_ = nullptr;
    const Symbol *fprounding_minus_inf_ = nullptr;
    const Symbol *fprounding_away_ = nullptr;
    // the five by code
    const Symbol *fprounding_constants_[5] = {};

    std::array<Key2Family, NUM_FP_OPS> fp_families_;
    std::array<Key4Family, NUM_FP_CONV_OPS> fp_conv_families_;
    std::array<WidthFamily, 3> int_conv_families_;

    TypeVector type_scratch_;
    TermVector arg_scratch_;
    const char *operation_name_ = "";
    std::string operation_name_buffer_;
    std::ostringstream name_stream_;
    bool type_checking_ = true;
    bool simplification_enabled_ = false;
    bool refuse_bool_arguments_ = true;
    TermSimplifier *simplifier_ = nullptr;
    uint32_t next_variable_index_ = 1;
    TermBits term_marks_;
    uint64_t gc_epoch_ = 0;
};

} // namespace drev
