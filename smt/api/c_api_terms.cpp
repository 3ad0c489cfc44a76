// C interface: types, declarations, term construction, term inspection and
// numerals. Thin: each function reaches the environment's term manager,
// whose checks and messages reach the caller through the guard.
#include "smt/api/c_api_internal.h"
#include "smt/parsers/smtlib_term_parser.h"

using namespace drev;
using namespace drev::capi;

namespace {

// A null pointer inside a handle marks the error value. These three are what the calls below give
// back when a guarded body fails or an argument is rejected.
constexpr drev_term no_term{nullptr};
constexpr drev_type no_type{nullptr};
constexpr drev_decl no_decl{nullptr};

// Runs f on the term manager inside the guard and wraps the term it returns. The handles are
// unpacked within f as well, so an exception raised while unpacking or building ends in no_term
// instead of crossing into C.
template <class F>
drev_term make(drev_env e, F &&f)
{
    return guarded(e, no_term, [&](EnvRecord &r) { return mk(f(r.tm())); });
}

template <class F>
drev_type make_type(drev_env e, F &&f)
{
    return guarded(e, no_type, [&](EnvRecord &r) { return mk(f(r.tm())); });
}

} // namespace

// Generates a wrapper that takes only the environment; name is the C function and call the manager
// method it forwards to.
#define DREV_NULLARY(name, call)                                                                                     \
    drev_term name(drev_env e) { return make(e, [&](TermManager *m) { return m->call(); }); }
#define DREV_UNARY(name, call)                                                                                       \
    drev_term name(drev_env e, drev_term t) { return make(e, [&](TermManager *m) { return m->call(T(t)); }); }
#define DREV_BINARY(name, call)                                                                                      \
    drev_term name(drev_env e, drev_term a, drev_term b)                                                             \
    {                                                                                                                \
        return make(e, [&](TermManager *m) { return m->call(T(a), T(b)); });                                         \
    }
// The rounding mode is an ordinary term passed ahead of the operands; the
// drev_make_fp_roundingmode functions build such terms.
#define DREV_ROUNDED(name, call)                                                                                     \
    drev_term name(drev_env e, drev_term rm, drev_term a, drev_term b)                                               \
    {                                                                                                                \
        return make(e, [&](TermManager *m) { return m->call(T(rm), T(a), T(b)); });                                  \
    }
// The number comes before the term: drev_make_bv_zext(e, 8, t) becomes make_bv_zero_extend(8, t).
#define DREV_INDEXED(name, call)                                                                                     \
    drev_term name(drev_env e, size_t k, drev_term t)                                                                \
    {                                                                                                                \
        return make(e, [&](TermManager *m) { return m->call(k, T(t)); });                                            \
    }
#define DREV_WIDTHS(name, call)                                                                                      \
    drev_term name(drev_env e, size_t ew, size_t mw) { return make(e, [&](TermManager *m) { return m->call(ew, mw); }); }
// The operator tests answer 0 for the error term: they cannot fail.
#define DREV_TEST(name, test)                                                                                        \
    int name(drev_env e, drev_term t)                                                                                \
    {                                                                                                                \
        const Symbol *s = symbol_of(t);                                                                              \
        return s && tmgr(e)->test(s) ? 1 : 0;                                                                        \
    }
// Tests the term's top symbol and fetches the number attached to it in one call. *amount is
// written only after a match, so an answer of 0 leaves it alone, and a null amount just asks the
// question.
#define DREV_TEST_AMOUNT(name, test)                                                                                 \
    int name(drev_env e, drev_term t, size_t *amount)                                                                \
    {                                                                                                                \
        uint64_t k = 0;                                                                                              \
        const Symbol *s = symbol_of(t);                                                                              \
        if (!s || !tmgr(e)->test(s, &k)) return 0;                                                                   \
        if (amount) *amount = size_t(k);                                                                             \
        return 1;                                                                                                    \
    }
// Compares symbol pointers, so it fits operators that a manager represents by a single symbol. The
// check of t.impl comes first, so an error term never reaches the comparison.
#define DREV_SYMBOL_IS(name, getter)                                                                                 \
    int name(drev_env e, drev_term t) { return t.impl && symbol_of(t) == tmgr(e)->getter() ? 1 : 0; }

extern "C" {

// ---- types ----

drev_type drev_get_bool_type(drev_env e)
{
    return mk(tmgr(e)->get_bool_type());
}
// The C interface says rational where the manager says real; there is no second type behind it.
drev_type drev_get_rational_type(drev_env e)
{
    return mk(tmgr(e)->get_real_type());
}
drev_type drev_get_integer_type(drev_env e)
{
    return mk(tmgr(e)->get_int_type());
}
// Tests by identity against the manager's own type object, so t has to come from the same term
// manager to be recognised. The rational and integer tests work the same way.
int drev_is_bool_type(drev_env e, drev_type t)
{
    return Ty(t) == tmgr(e)->get_bool_type();
}
int drev_is_rational_type(drev_env e, drev_type t)
{
    return Ty(t) == tmgr(e)->get_real_type();
}
int drev_is_integer_type(drev_env e, drev_type t)
{
    return Ty(t) == tmgr(e)->get_int_type();
}
// Two handles are equal when they hold the same pointer; no structure is compared, and two error
// types count as equal.
int drev_type_equals(drev_type t1, drev_type t2)
{
    return t1.impl == t2.impl;
}
drev_type drev_get_bv_type(drev_env e, size_t width)
{
    return make_type(e, [&](TermManager *m) { return m->make_bv_type(width); });
}
// Returns 1 and stores the width only for a bit-vector type; otherwise *width keeps its old value.
// The manager writes to a uint64_t local, because size_t need not be the same type.
int drev_is_bv_type(drev_env e, drev_type t, size_t *width)
{
    uint64_t w = 0;
    if (!tmgr(e)->is_bv_type(Ty(t), &w)) return 0;
    if (width) *width = size_t(w);
    return 1;
}
drev_type drev_get_array_type(drev_env e, drev_type index, drev_type element)
{
    return make_type(e, [&](TermManager *m) { return m->make_array_type(Ty(index), Ty(element)); });
}
// Either output may be null when the caller wants only the other one; neither is touched when t is
// not an array type.
int drev_is_array_type(drev_env e, drev_type t, drev_type *index, drev_type *element)
{
    const Type *i = nullptr, *el = nullptr;
    if (!tmgr(e)->is_array_type(Ty(t), &i, &el)) return 0;
    if (index) *index = mk(i);
    if (element) *element = mk(el);
    return 1;
}
drev_type drev_get_fp_type(drev_env e, size_t exp_width, size_t mant_width)
{
    return make_type(e, [&](TermManager *m) { return m->make_fp_type(exp_width, mant_width); });
}
int drev_is_fp_type(drev_env e, drev_type t, size_t *exp_width, size_t *mant_width)
{
    uint64_t ew = 0, mw = 0;
    if (!tmgr(e)->is_fp_type(Ty(t), &ew, &mw)) return 0;
    if (exp_width) *exp_width = size_t(ew);
    if (mant_width) *mant_width = size_t(mw);
    return 1;
}
drev_type drev_get_fp_roundingmode_type(drev_env e)
{
    return make_type(e, [&](TermManager *m) { return m->get_fp_rounding_type(); });
}
int drev_is_fp_roundingmode_type(drev_env e, drev_type t)
{
    return tmgr(e)->is_fp_rounding_type(Ty(t));
}
drev_type drev_get_simple_type(drev_env e, const char *name)
{
    return make_type(e, [&](TermManager *m) { return m->get_simple_type(name, false); });
}
// A function type needs at least one argument type: n = 0 gives the error type at once, before the
// guard is entered. Otherwise the argument types are gathered in order and the result type is
// passed separately.
drev_type drev_get_function_type(drev_env e, drev_type *args, size_t n, drev_type result)
{
    if (n == 0) return no_type;
    return make_type(e, [&](TermManager *m) {
        TermManager::TypeVector v;
        for (size_t i = 0; i < n; ++i) v.push_back(Ty(args[i]));
        return m->make_function_type(v, Ty(result));
    });
}

// ---- declarations ----

drev_decl drev_declare_function(drev_env e, const char *name, drev_type t)
{
    return guarded(e, no_decl, [&](EnvRecord &r) { return mk(r.environment->declare_function(name, Ty(t))); });
}
// Looks a name up without declaring it. A bad environment or a null name gives the error
// declaration instead of reaching find_symbol.
drev_decl drev_find_decl(drev_env e, const char *name)
{
    if (!rec(e) || !name) return no_decl;
    return mk(env(e)->find_symbol(name));
}
// The queries on a declaration cannot fail: the error declaration has id 0
// (symbol ids start at 1), no arguments, the error type and tag 0.
size_t drev_decl_id(drev_decl d)
{
    return d.impl ? size_t(S(d)->get_id()) : 0;
}
size_t drev_decl_get_arity(drev_decl d)
{
    return d.impl ? size_t(S(d)->get_arity()) : 0;
}
drev_type drev_decl_get_arg_type(drev_decl d, size_t i)
{
    const Symbol *s = S(d);
    if (!s || i >= s->get_arity()) return no_type;
    // The components of the type are shifted by one against the arguments: argument i sits at
    // component i + 1. For a function of two arguments, i = 1 reads component 2, and i = 2 is
    // turned away above.
    return mk(s->get_type()->get_component(i + 1));
}
drev_type drev_decl_get_return_type(drev_decl d)
{
    return d.impl ? mk(S(d)->get_result_type()) : no_type;
}
// The environment is checked as well as the declaration, since the tag is looked up through its
// term manager; if either is missing the answer is 0.
int drev_decl_get_tag(drev_env e, drev_decl d)
{
    return d.impl && rec(e) ? int(tmgr(e)->symbol_tag(S(d))) : 0;
}

// ---- term construction ----

drev_term drev_make_true(drev_env e)
{
    return mk(tmgr(e)->get_true_term());
}
drev_term drev_make_false(drev_env e)
{
    return mk(tmgr(e)->get_false_term());
}
// Arithmetic has no strict comparison or subtraction of its own here: a < b can be built as the
// negation of b <= a, and a - b as a plus -1 times b.
DREV_UNARY(drev_make_not, make_not)
DREV_BINARY(drev_make_and, make_and)
DREV_BINARY(drev_make_or, make_or)
DREV_BINARY(drev_make_iff, make_iff)
DREV_BINARY(drev_make_equal, make_equal)
DREV_BINARY(drev_make_leq, make_leq)
DREV_BINARY(drev_make_plus, make_plus)
DREV_BINARY(drev_make_times, make_times)
DREV_UNARY(drev_make_floor, make_floor)
drev_term drev_make_term_ite(drev_env e, drev_term c, drev_term t, drev_term el)
{
    return make(e, [&](TermManager *m) { return m->make_term_ite(T(c), T(t), T(el)); });
}
drev_term drev_make_constant(drev_env e, drev_decl d)
{
    return make(e, [&](TermManager *m) { return m->make_constant(D(d)); });
}
DREV_BINARY(drev_make_array_read, make_array_read)
drev_term drev_make_array_write(drev_env e, drev_term a, drev_term i, drev_term v)
{
    return make(e, [&](TermManager *m) { return m->make_array_write(T(a), T(i), T(v)); });
}
drev_term drev_make_array_const(drev_env e, drev_type t, drev_term v)
{
    return make(e, [&](TermManager *m) { return m->make_array_const(Ty(t), T(v)); });
}
DREV_BINARY(drev_make_bv_concat, make_bv_concat)
drev_term drev_make_bv_extract(drev_env e, size_t msb, size_t lsb, drev_term t)
{
    // The bit positions go high first, the same order in which drev_term_is_bv_extract hands them
    // back.
    return make(e, [&](TermManager *m) { return m->make_bv_extract(msb, lsb, T(t)); });
}
// Some public names differ from the manager's: uleq and sleq map to ule and sle, rol and ror to
// the rotate methods, zext and sext to the extend methods. Go by the second macro argument when
// tracing a call.
DREV_BINARY(drev_make_bv_or, make_bv_or)
DREV_BINARY(drev_make_bv_xor, make_bv_xor)
DREV_BINARY(drev_make_bv_and, make_bv_and)
DREV_UNARY(drev_make_bv_not, make_bv_not)
DREV_BINARY(drev_make_bv_lshl, make_bv_lshl)
DREV_BINARY(drev_make_bv_lshr, make_bv_lshr)
DREV_BINARY(drev_make_bv_ashr, make_bv_ashr)
DREV_BINARY(drev_make_bv_add, make_bv_add)
DREV_BINARY(drev_make_bv_sub, make_bv_sub)
DREV_UNARY(drev_make_bv_neg, make_bv_neg)
DREV_BINARY(drev_make_bv_mul, make_bv_mul)
DREV_BINARY(drev_make_bv_udiv, make_bv_udiv)
DREV_BINARY(drev_make_bv_urem, make_bv_urem)
DREV_BINARY(drev_make_bv_sdiv, make_bv_sdiv)
DREV_BINARY(drev_make_bv_srem, make_bv_srem)
DREV_BINARY(drev_make_bv_ult, make_bv_ult)
DREV_BINARY(drev_make_bv_uleq, make_bv_ule)
DREV_BINARY(drev_make_bv_slt, make_bv_slt)
DREV_BINARY(drev_make_bv_sleq, make_bv_sle)
DREV_BINARY(drev_make_bv_comp, make_bv_comp)
DREV_INDEXED(drev_make_bv_rol, make_bv_rotate_left)
DREV_INDEXED(drev_make_bv_ror, make_bv_rotate_right)
DREV_INDEXED(drev_make_bv_zext, make_bv_zero_extend)
DREV_INDEXED(drev_make_bv_sext, make_bv_sign_extend)
DREV_UNARY(drev_make_int_from_ubv, make_int_fromubv)
DREV_UNARY(drev_make_int_from_sbv, make_int_fromsbv)
DREV_INDEXED(drev_make_int_to_bv, make_int_to_bv)
DREV_BINARY(drev_make_fp_equal, make_fp_equal)
DREV_BINARY(drev_make_fp_lt, make_fp_lt)
DREV_BINARY(drev_make_fp_leq, make_fp_le)
DREV_UNARY(drev_make_fp_neg, make_fp_neg)
DREV_ROUNDED(drev_make_fp_add, make_fp_add)
DREV_ROUNDED(drev_make_fp_sub, make_fp_sub)
DREV_ROUNDED(drev_make_fp_mul, make_fp_mul)
DREV_ROUNDED(drev_make_fp_div, make_fp_div)
DREV_BINARY(drev_make_fp_sqrt, make_fp_sqrt)
DREV_BINARY(drev_make_fp_rem, make_fp_rem)
DREV_UNARY(drev_make_fp_to_real, make_fp_to_real)
drev_term drev_make_fp_fma(drev_env e, drev_term rm, drev_term a, drev_term b, drev_term c)
{
    // Fused multiply-add takes one rounding mode because a * b + c is rounded once, at the end;
    // drev_make_fp_mul followed by drev_make_fp_add rounds twice.
    return make(e, [&](TermManager *m) { return m->make_fp_fma(T(rm), T(a), T(b), T(c)); });
}
drev_term drev_make_fp_cast(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t)
{
    // The widths describe the target format, while the source format comes from the type of t.
    // Narrowing can lose digits, hence the rounding mode.
    return make(e, [&](TermManager *m) { return m->make_fp_cast(exp_w, mant_w, T(rm), T(t)); });
}
drev_term drev_make_fp_to_bv(drev_env e, size_t width, drev_term rm, drev_term t)
{
    // The width is that of the resulting bit-vector. The rounding mode settles which integer a
    // value such as 2.5 turns into: 2 when rounding toward zero, 3 when rounding toward plus
    // infinity.
    return make(e, [&](TermManager *m) { return m->make_fp_to_bv(width, T(rm), T(t)); });
}
drev_term drev_make_fp_to_ubv(drev_env e, size_t width, drev_term rm, drev_term t)
{
    return make(e, [&](TermManager *m) { return m->make_fp_to_ubv(width, T(rm), T(t)); });
}
drev_term drev_make_fp_from_ubv(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t)
{
    // An integer can have more digits than the mantissa holds, so this direction needs a rounding
    // mode too.
    return make(e, [&](TermManager *m) { return m->make_fp_from_ubv(exp_w, mant_w, T(rm), T(t)); });
}
drev_term drev_make_fp_from_sbv(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t)
{
    return make(e, [&](TermManager *m) { return m->make_fp_from_sbv(exp_w, mant_w, T(rm), T(t)); });
}
drev_term drev_make_fp_from_real(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t)
{
    return make(e, [&](TermManager *m) { return m->make_fp_from_real(exp_w, mant_w, T(rm), T(t)); });
}
drev_term drev_make_fp_from_ieeebv(drev_env e, size_t exp_w, size_t mant_w, drev_term t)
{
    // Takes the bits of t as a floating-point pattern. No value is converted, so there is no
    // rounding mode, in contrast with the two bit-vector conversions above.
    return make(e, [&](TermManager *m) { return m->make_fp_from_ieeebv(exp_w, mant_w, T(t)); });
}
// The opposite direction to drev_make_fp_from_ieeebv; it takes no widths, because the format is
// already part of the type of t.
DREV_UNARY(drev_make_fp_as_ieeebv, make_fp_as_ieeebv)
DREV_UNARY(drev_make_fp_isnan, make_fp_isnan)
DREV_UNARY(drev_make_fp_isinf, make_fp_isinf)
DREV_UNARY(drev_make_fp_iszero, make_fp_iszero)
DREV_UNARY(drev_make_fp_issubnormal, make_fp_issubnormal)
DREV_WIDTHS(drev_make_fp_nan, make_fp_nan)
DREV_WIDTHS(drev_make_fp_minus_inf, make_fp_minus_inf)
DREV_WIDTHS(drev_make_fp_plus_inf, make_fp_plus_inf)
DREV_NULLARY(drev_make_fp_roundingmode_even, make_fprounding_even)
DREV_NULLARY(drev_make_fp_roundingmode_zero, make_fprounding_zero)
DREV_NULLARY(drev_make_fp_roundingmode_plus_inf, make_fprounding_plus_inf)
DREV_NULLARY(drev_make_fp_roundingmode_minus_inf, make_fprounding_minus_inf)
DREV_NULLARY(drev_make_fp_roundingmode_away, make_fprounding_away)

drev_term drev_copy_term(drev_env dest, drev_term t, drev_env src)
{
    // The guard covers only dest, so src is checked by hand before its term manager is used. The
    // term t must belong to src; the result belongs to dest.
    if (!rec(src)) return no_term;
    return make(dest, [&](TermManager *m) { return m->copy_term_from(tmgr(src), T(t)); });
}

// ---- numerals, applications, congruences ----

drev_term drev_make_number(drev_env e, const char *text)
{
    // The text is parsed inside the lambda, so an exception from the parsing ends in the error
    // term too.
    return make(e, [&](TermManager *m) { return m->make_number(Number::from_str(text)); });
}

drev_term drev_make_bv_number(drev_env e, const char *text, size_t width, int base)
{
    return make(e, [&](TermManager *m) -> const Term * {
        // Decimal text is read as a plain number: "255" with width 8 becomes make_bv_number(255,
        // 8). Every other base goes to the SMT-LIB parser, together with the width and the base.
        if (base == 10) return m->make_bv_number(Number::from_str(text), width);
        SmtLibTermParser parser(m, false);
        return parser.parse_number(text, width, base);
    });
}

// Reads the text as a rational and has it rounded to the given format. A rounding mode is needed
// even for simple input: 1/10 has no exact binary floating-point value.
drev_term drev_make_fp_rat_number(drev_env e, const char *text, size_t exp_w, size_t mant_w, drev_term rm)
{
    return make(e, [&](TermManager *m) { return m->make_fp_from_rational(Number::from_str(text), exp_w, mant_w, T(rm)); });
}

// Unlike drev_make_fp_rat_number this takes no rounding mode: the parsed number is handed to
// make_fp_number as it stands.
drev_term drev_make_fp_bits_number(drev_env e, const char *text, size_t exp_w, size_t mant_w)
{
    return make(e, [&](TermManager *m) { return m->make_fp_number(Number::from_str(text), exp_w, mant_w); });
}

drev_term drev_make_int_modular_congruence(drev_env e, mpz_t modulus, drev_term t1, drev_term t2)
{
    return make(e, [&](TermManager *m) {
        mpz_class one(1);
        // mpz_class(modulus) makes a copy, so the caller's integer is neither changed nor taken
        // over. The second argument is the denominator: 5 becomes 5/1, which fits the numerator
        // read back in drev_term_is_int_modular_congruence.
        Number n(mpz_class(modulus), one);
        return m->make_int_modular_congruence(n, T(t1), T(t2));
    });
}

// There is no length argument: the declaration's arity says how many handles are read, so args
// must hold at least that many. With arity 0 the array is not touched and may be null.
drev_term drev_make_term(drev_env e, drev_decl d, drev_term *args)
{
    return make(e, [&](TermManager *m) {
        TermManager::TermVector v;
        const Symbol *s = D(d);
        for (uint64_t i = 0; i < s->get_arity(); ++i) v.push_back(T(args[i]));
        return m->make_term(s, v);
    });
}

// Gathers the arguments as drev_make_term does, with the same demand on args, but goes through
// make_uninterpreted_function.
drev_term drev_make_function(drev_env e, drev_decl d, drev_term *args)
{
    return make(e, [&](TermManager *m) {
        TermManager::TermVector v;
        const Symbol *s = D(d);
        for (uint64_t i = 0; i < s->get_arity(); ++i) v.push_back(T(args[i]));
        return m->make_uninterpreted_function(s, v);
    });
}

// Returns 0 when out was set, and -1 for a bad environment, the error term or a term that is not a
// number; in those cases out is left alone.
int drev_term_to_number(drev_env e, drev_term t, mpq_t out)
{
    if (!rec(e) || !t.impl) return -1;
    Number n;
    if (!tmgr(e)->get_number(symbol_of(t), &n)) return -1;
    // The caller's rational is initialised: the value is assigned to it
    // (to_mpq initialises its target, so it fills a temporary).
    return guarded(e, -1, [&](EnvRecord &) {
        mpq_t value;
        to_mpq(value, n);
        mpq_set(out, value);
        // mpq_set made a copy of its own, so the temporary can be freed here.
        mpq_clear(value);
        return 0;
    });
}

int drev_term_is_number(drev_env e, drev_term t)
{
    const Symbol *s = symbol_of(t);
    return s && tmgr(e)->get_number(s, nullptr) ? 1 : 0;
}

// There are three answers: 1 with modulus set, 0 for any other term, and -1 when the guarded body
// fails. Callers should compare with 1 rather than test for nonzero. The modulus must already be
// initialised, because mpz_set assigns to it.
int drev_term_is_int_modular_congruence(drev_env e, drev_term t, mpz_t modulus)
{
    if (!t.impl) return 0;
    return guarded(e, -1, [&](EnvRecord &r) {
        Number n;
        if (!r.tm()->is_int_mod_congr(T(t)->get_symbol(), &n)) return 0;
        mpq_t q;
        to_mpq(q, n);  // initialises q
        // The modulus is a whole number, so the numerator is all of it: 7/1 gives 7. mpz_set
        // copies it, which is why q can be cleared right after.
        mpz_set(modulus, mpq_numref(q));
        mpq_clear(q);
        return 1;
    });
}

// ---- inspection ----

// The accessors cannot fail either: the error term has no id, no arguments,
// and the error declaration and type.
size_t drev_term_id(drev_term t)
{
    return t.impl ? size_t(T(t)->get_id()) : 0;
}
size_t drev_term_arity(drev_term t)
{
    return t.impl ? size_t(T(t)->get_arity()) : 0;
}
drev_term drev_term_get_arg(drev_term t, size_t i)
{
    // For the error term drev_term_arity gives 0, so every i is turned away here and the null
    // pointer is never followed.
    if (i >= drev_term_arity(t)) return no_term;
    return mk(T(t)->get_arg(i));
}
drev_decl drev_term_get_decl(drev_term t)
{
    return mk(symbol_of(t));
}
// The type of a term is the result type of its top symbol: for f(x) it is what f returns, not the
// type of f itself.
drev_type drev_term_get_type(drev_term t)
{
    const Symbol *s = symbol_of(t);
    return s ? mk(s->get_result_type()) : no_type;
}
DREV_SYMBOL_IS(drev_term_is_true, get_true_symbol)
DREV_SYMBOL_IS(drev_term_is_false, get_false_symbol)
DREV_SYMBOL_IS(drev_term_is_and, get_and_symbol)
DREV_SYMBOL_IS(drev_term_is_or, get_or_symbol)
DREV_SYMBOL_IS(drev_term_is_not, get_not_symbol)
DREV_SYMBOL_IS(drev_term_is_iff, get_iff_symbol)
DREV_SYMBOL_IS(drev_term_is_floor, get_floor_symbol)
int drev_term_is_leq(drev_env e, drev_term t)
{
    // Rationals and integers have separate symbols for the same operator; both are accepted, so
    // the caller need not know the operand type. The tests for plus and times below do the same.
    const Symbol *s = symbol_of(t);
    return s && (s == tmgr(e)->get_rat_leq_symbol() || s == tmgr(e)->get_int_leq_symbol());
}
int drev_term_is_plus(drev_env e, drev_term t)
{
    const Symbol *s = symbol_of(t);
    return s && (s == tmgr(e)->get_rat_plus_symbol() || s == tmgr(e)->get_int_plus_symbol());
}
int drev_term_is_times(drev_env e, drev_term t)
{
    const Symbol *s = symbol_of(t);
    return s && (s == tmgr(e)->get_rat_times_symbol() || s == tmgr(e)->get_int_times_symbol());
}
DREV_TEST(drev_term_is_equal, is_equality)
int drev_term_is_atom(drev_env e, drev_term t)
{
    TermManager *m = tmgr(e);
    const Symbol *s = symbol_of(t);
    // An atom is a Boolean term whose top symbol is neither a truth constant nor one of the
    // connectives listed. With p a Boolean variable, p and x <= y qualify, while true and the
    // negation of p do not. The arguments are not looked at.
    return s && s->get_result_type() == m->get_bool_type() && s != m->get_true_symbol() && s != m->get_false_symbol() &&
           s != m->get_and_symbol() && s != m->get_or_symbol() && s != m->get_not_symbol() &&
           s != m->get_iff_symbol();
}
// A constant here is what the manager calls a variable; numerals have their own test,
// drev_term_is_number.
DREV_TEST(drev_term_is_constant, is_variable)
int drev_term_is_boolean_constant(drev_env e, drev_term t)
{
    const Symbol *s = symbol_of(t);
    return s && tmgr(e)->is_variable(s) && s->get_result_type() == tmgr(e)->get_bool_type();
}
DREV_TEST(drev_term_is_uf, is_uninterpreted_function)
DREV_TEST(drev_term_is_term_ite, is_term_ite)
DREV_TEST(drev_term_is_array_read, is_array_read)
DREV_TEST(drev_term_is_array_write, is_array_write)
DREV_TEST(drev_term_is_array_const, is_array_const)
DREV_TEST(drev_term_is_bv_concat, is_bv_concat)
int drev_term_is_bv_extract(drev_env e, drev_term t, size_t *msb, size_t *lsb)
{
    // Both positions come from the top symbol, not from arguments, so they cannot be reached
    // through drev_term_get_arg. The outputs are written only after a match.
    uint64_t hi = 0, lo = 0;
    const Symbol *s = symbol_of(t);
    if (!s || !tmgr(e)->is_bv_extract(s, &hi, &lo)) return 0;
    if (msb) *msb = size_t(hi);
    if (lsb) *lsb = size_t(lo);
    return 1;
}
// Among the operators below, the rotations and the zero and sign extensions also hand back their
// amount; the others answer only yes or no. For a term built by drev_make_int_to_bv the width can
// be read from its type, with drev_term_get_type and then drev_is_bv_type.
DREV_TEST(drev_term_is_bv_or, is_bv_or)
DREV_TEST(drev_term_is_bv_xor, is_bv_xor)
DREV_TEST(drev_term_is_bv_and, is_bv_and)
DREV_TEST(drev_term_is_bv_not, is_bv_not)
DREV_TEST(drev_term_is_bv_add, is_bv_add)
DREV_TEST(drev_term_is_bv_sub, is_bv_sub)
DREV_TEST(drev_term_is_bv_mul, is_bv_mul)
DREV_TEST(drev_term_is_bv_neg, is_bv_neg)
DREV_TEST(drev_term_is_bv_udiv, is_bv_udiv)
DREV_TEST(drev_term_is_bv_urem, is_bv_urem)
DREV_TEST(drev_term_is_bv_sdiv, is_bv_sdiv)
DREV_TEST(drev_term_is_bv_srem, is_bv_srem)
DREV_TEST(drev_term_is_bv_ult, is_bv_ult)
DREV_TEST(drev_term_is_bv_uleq, is_bv_ule)
DREV_TEST(drev_term_is_bv_slt, is_bv_slt)
DREV_TEST(drev_term_is_bv_sleq, is_bv_sle)
DREV_TEST(drev_term_is_bv_lshl, is_bv_lshl)
DREV_TEST(drev_term_is_bv_lshr, is_bv_lshr)
DREV_TEST(drev_term_is_bv_ashr, is_bv_ashr)
DREV_TEST(drev_term_is_bv_comp, is_bv_comp)
DREV_TEST_AMOUNT(drev_term_is_bv_rol, is_bv_rol)
DREV_TEST_AMOUNT(drev_term_is_bv_ror, is_bv_ror)
DREV_TEST_AMOUNT(drev_term_is_bv_zext, is_bv_zext)
DREV_TEST_AMOUNT(drev_term_is_bv_sext, is_bv_sext)
DREV_TEST(drev_term_is_int_from_ubv, is_int_from_ubv)
DREV_TEST(drev_term_is_int_from_sbv, is_int_from_sbv)
DREV_TEST(drev_term_is_int_to_bv, is_int_to_bv)
DREV_TEST(drev_term_is_fp_equal, is_fp_equal)
DREV_TEST(drev_term_is_fp_lt, is_fp_lt)
DREV_TEST(drev_term_is_fp_leq, is_fp_le)
DREV_TEST(drev_term_is_fp_neg, is_fp_neg)
DREV_TEST(drev_term_is_fp_add, is_fp_add)
DREV_TEST(drev_term_is_fp_sub, is_fp_sub)
DREV_TEST(drev_term_is_fp_mul, is_fp_mul)
DREV_TEST(drev_term_is_fp_div, is_fp_div)
DREV_TEST(drev_term_is_fp_cast, is_fp_cast)
DREV_TEST(drev_term_is_fp_to_bv, is_fp_to_bv)
DREV_TEST(drev_term_is_fp_to_ubv, is_fp_to_ubv)
DREV_TEST(drev_term_is_fp_from_ubv, is_fp_from_ubv)
DREV_TEST(drev_term_is_fp_from_sbv, is_fp_from_sbv)
DREV_TEST(drev_term_is_fp_from_ieeebv, is_fp_from_ieeebv)
DREV_TEST(drev_term_is_fp_as_ieeebv, is_fp_as_ieeebv)
DREV_TEST(drev_term_is_fp_isnan, is_fp_isnan)
DREV_TEST(drev_term_is_fp_isinf, is_fp_isinf)
DREV_TEST(drev_term_is_fp_iszero, is_fp_iszero)
DREV_TEST(drev_term_is_fp_issubnormal, is_fp_issubnormal)
DREV_TEST(drev_term_is_fp_roundingmode_even, is_fprounding_even)
DREV_TEST(drev_term_is_fp_roundingmode_zero, is_fprounding_zero)
DREV_TEST(drev_term_is_fp_roundingmode_plus_inf, is_fprounding_plus_inf)
DREV_TEST(drev_term_is_fp_roundingmode_minus_inf, is_fprounding_minus_inf)
DREV_TEST(drev_term_is_fp_roundingmode_away, is_fprounding_away)

} // extern "C"
