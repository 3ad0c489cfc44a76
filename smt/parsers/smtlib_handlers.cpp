// The builtin operators of the SMT-LIB dialects, one handler per operator.
#include <functional>

#include "smt/utils/ieee_float.h"

#include "smt/parsers/smtlib_term_parser.h"

namespace drev {

using TermList = SmtLibTermParser::TermList;
using Handler = SmtLibTermParser::SymbolHandler;
using Indices = std::vector<Number>;

namespace {

// Marked noreturn, so a function that returns a value, such as to_fp or get_int_index, can end
// with a call to it and needs no return after it.
[[noreturn]] void fail(const std::string &message) { throw ParserInterface::error(message); }

using Binary = const Term *(TermManager::*)(const Term *, const Term *);
using Unary = const Term *(TermManager::*)(const Term *);

// A left fold: (bvadd a b c) becomes op(op(a, b), c). The list must not be empty, because a[0] is
// read unchecked; the minimum arity given at registration ensures that. A single argument comes
// back unchanged, so (and p) is p itself.
const Term *chain(TermManager *m, Binary op, const TermList &a)
{
    const Term *r = a[0];
    for (size_t i = 1; i < a.size(); ++i) {
        r = (m->*op)(r, a[i]);
    }
    return r;
}

// op(a1, a2) and op(a2, a3) and ..., joined from the left.
const Term *pairwise(TermManager *m, const std::function<const Term *(const Term *, const Term *)> &op,
                     const TermList &a)
{
    // Reads a[1] unchecked, so each operator built on this is registered with a minimum of two
    // arguments. With exactly two, the loop does not run and no conjunction is made.
    const Term *r = op(a[0], a[1]);
    for (size_t i = 2; i < a.size(); ++i) {
        r = m->make_and(r, op(a[i - 1], a[i]));
    }
    return r;
}

// The number is looked up in the head symbol, so this holds for bit-vector numbers as well as for
// integers and rationals; fp_literal relies on that.
bool is_numeral(TermManager *m, const Term *t, Number *value) { return m->get_number(t->symbol, value); }

const Term *negation(TermManager *m, const Term *t)
{
    // A numeral is folded into its negative instead of being wrapped in a product. That keeps (-
    // 3) recognisable to is_numeral, so (div x (- 3)) and (/ x (- 3)) still see a constant
    // divisor.
    Number v;
    if (is_numeral(m, t, &v)) {
        v.negate();
        return m->make_number(v);
    }
    return m->make_times(m->make_number(Number(-1)), t);
}

const Term *minus_chain(TermManager *m, const TermList &a)
{
    // There is no subtraction term here: (- a b c) is built as (a + -1*b) + -1*c. With one
    // argument the loop is skipped and a[0] returns unnegated, which is why the v2 minus sends
    // that case to negation instead.
    const Term *r = a[0];
    for (size_t i = 1; i < a.size(); ++i) {
        r = m->make_plus(r, m->make_times(m->make_number(Number(-1)), a[i]));
    }
    return r;
}

const Term *bool_ite(TermManager *m, const TermList &a)
{
    // A Boolean choice in and/or form: (not c or t) and (c or e). With c true the second clause
    // holds and t is left; with c false the first holds and e is left. The condition occurs twice
    // in the result.
    return m->make_and(m->make_or(m->make_not(a[0]), a[1]), m->make_or(a[0], a[2]));
}

uint64_t bv_width_or_throw(TermManager *m, const Term *t)
{
    // Doubles as the type check of a bit-vector operand: a term of another sort throws
    // TermManager::error, not the parser error that fail raises.
    uint64_t w = 0;
    if (!m->is_bv_type(t->get_type(), &w)) {
        throw TermManager::error("type error. term " + term_head_to_string(t) + " is not a bit-vector");
    }
    return w;
}

// A result wider than a sort can be written ((_ BitVec n) takes a 32-bit
// index) is refused here: a solver would otherwise set out to blast it bit
// by bit.
void check_result_width(const char *op, uint64_t width)
{
    // Callers add the widths in 64 bits, so the sum of two widths that each fit in 32 bits reaches
    // this test without wrapping.
    if (width > static_cast<uint64_t>(INT32_MAX)) {
        fail(std::string("ERROR: ") + op + ": result of width " + std::to_string(width) + " is too wide");
    }
}

// The format (e, m) of the indices eb sb of a floating-point operator, m
// without the hidden bit.
std::pair<uint64_t, uint64_t> fp_format(const char *name, const Indices &idx)
{
    // The indices count the hidden bit and the result does not: (_ FloatingPoint 8 24) gives (8,
    // 23). Everything below that takes e and m uses this second convention. Both indices must be
    // present, so check_index_count has to run first.
    int eb = Handler::get_int_index(name, idx, 0);
    int sb = Handler::get_int_index(name, idx, 1);
    if (eb < 2 || sb < 2) {
        fail(std::string("ERROR: ") + name + ": invalid floating-point format (_ FloatingPoint " + std::to_string(eb) +
             " " + std::to_string(sb) + ")");
    }
    return {static_cast<uint64_t>(eb), static_cast<uint64_t>(sb) - 1};
}

// A width or count index, which must not be negative (and, for a width,
// not zero).
uint64_t size_index(const char *name, const Indices &idx, size_t i, bool width)
{
    // The width flag decides about zero: it is refused for a result width, as in fp.to_sbv, but
    // accepted for a count or a position, since extending by 0 bits or extracting bit 0 is
    // meaningful.
    int v = Handler::get_int_index(name, idx, i);
    if (v < 0 || (width && v == 0)) {
        fail(std::string("ERROR: ") + name + ": invalid " + (width ? "width " : "index ") + std::to_string(v));
    }
    return static_cast<uint64_t>(v);
}

// A plain operator: the arity rule, then the body.
class PlainHandler : public Handler {
public:
    using Body = std::function<const Term *(TermManager *, const Type *, const TermList &)>;
    // own_name is the name shown in arity errors and can differ from the name the operator is
    // registered under. The pointer is kept without copying the text, so it has to outlive the
    // handler, as the string literals of register_handlers do. SIZE_MAX for n turns the arity
    // check off.
    PlainHandler(const char *own_name, size_t n, bool exact, Body body)
        : own_name_(own_name), n_(n), exact_(exact), body_(std::move(body))
    {
    }
    // The arity check comes before the body, so a body may index args up to n - 1 without looking
    // at the size. The sort is handed on as received; "const" is the one operator whose body reads
    // it.
    const Term *apply(TermManager *m, const std::string &, const Type *sort, const TermList &args) override
    {
        if (n_ != SIZE_MAX) {
            check_arg_count(own_name_, n_, args, exact_);
        }
        return body_(m, sort, args);
    }

private:
    const char *own_name_;
    size_t n_;
    bool exact_;
    Body body_;
};

// An indexed operator: the arity and index rules (in the order the operator
// checks them), then the body.
class IndexedHandler : public Handler {
public:
    using Body = std::function<const Term *(TermManager *, const char *, const Indices &, const TermList &)>;
    // nargs may be SIZE_MAX for an operator of free arity, but then indices_first must be true:
    // the other branch checks the count without testing for SIZE_MAX and would refuse every call.
    IndexedHandler(const char *own_name, size_t nargs, size_t nindices, bool indices_first, Body body)
        : own_name_(own_name), nargs_(nargs), nindices_(nindices), indices_first_(indices_first),
          body_(std::move(body))
    {
    }
    // Both counts are verified before the body runs, so bodies read the indices and, where the
    // arity is fixed, the arguments by position. The order of the two checks decides which error
    // is reported when both counts are wrong.
    const Term *apply_indexed(TermManager *m, const std::string &, const Type *, const Indices &indices,
                              const TermList &args) override
    {
        if (indices_first_) {
            check_index_count(own_name_, nindices_, indices);
            if (nargs_ != SIZE_MAX) {
                check_arg_count(own_name_, nargs_, args, true);
            }
        } else {
            check_arg_count(own_name_, nargs_, args, true);
            check_index_count(own_name_, nindices_, indices);
        }
        return body_(m, own_name_, indices, args);
    }

private:
    const char *own_name_;
    size_t nargs_;
    size_t nindices_;
    bool indices_first_;
    Body body_;
};

// The handler classes, one per operator (an operator of two dialects or two
// names shares its class).
#define DREV_PLAIN_HANDLER(C)                                                                                          \
    class C final : public PlainHandler {                                                                              \
    public:                                                                                                            \
        using PlainHandler::PlainHandler;                                                                              \
    };
#define DREV_INDEXED_HANDLER(C)                                                                                        \
    class C final : public IndexedHandler {                                                                            \
    public:                                                                                                            \
        using IndexedHandler::IndexedHandler;                                                                          \
    };
// These classes differ in nothing but their type. What an operator does comes from the body that
// register_handlers passes to the inherited constructor, so a new operator needs a line here and a
// registration there.
DREV_PLAIN_HANDLER(AndHandler)
DREV_PLAIN_HANDLER(ArrayConstHandler)
DREV_PLAIN_HANDLER(ArrayReadHandler)
DREV_PLAIN_HANDLER(ArrayWriteHandler)
DREV_PLAIN_HANDLER(BVAddHandler)
DREV_PLAIN_HANDLER(BVAndHandler)
DREV_PLAIN_HANDLER(BVAshrHandler)
DREV_PLAIN_HANDLER(BVCompHandler)
DREV_PLAIN_HANDLER(BVConcatHandler)
DREV_PLAIN_HANDLER(BVLshlHandler)
DREV_PLAIN_HANDLER(BVLshrHandler)
DREV_PLAIN_HANDLER(BVMulHandler)
DREV_PLAIN_HANDLER(BVNandHandler)
DREV_PLAIN_HANDLER(BVNegHandler)
DREV_PLAIN_HANDLER(BVNorHandler)
DREV_PLAIN_HANDLER(BVNotHandler)
DREV_PLAIN_HANDLER(BVOrHandler)
DREV_PLAIN_HANDLER(BVRedAndHandler)
DREV_PLAIN_HANDLER(BVRedOrHandler)
DREV_PLAIN_HANDLER(BVSdivHandler)
DREV_PLAIN_HANDLER(BVSgeHandler)
DREV_PLAIN_HANDLER(BVSgtHandler)
DREV_PLAIN_HANDLER(BVSleHandler)
DREV_PLAIN_HANDLER(BVSltHandler)
DREV_PLAIN_HANDLER(BVSmodHandler)
DREV_PLAIN_HANDLER(BVSremHandler)
DREV_PLAIN_HANDLER(BVSubHandler)
DREV_PLAIN_HANDLER(BVUdivHandler)
DREV_PLAIN_HANDLER(BVUgeHandler)
DREV_PLAIN_HANDLER(BVUgtHandler)
DREV_PLAIN_HANDLER(BVUleHandler)
DREV_PLAIN_HANDLER(BVUltHandler)
DREV_PLAIN_HANDLER(BVUremHandler)
DREV_PLAIN_HANDLER(BVXnorHandler)
DREV_PLAIN_HANDLER(BVXorHandler)
DREV_PLAIN_HANDLER(BoolIteHandler)
DREV_PLAIN_HANDLER(DistinctHandler)
DREV_PLAIN_HANDLER(DivideHandler)
DREV_PLAIN_HANDLER(EqIffHandler)
DREV_PLAIN_HANDLER(EqualityHandler)
DREV_PLAIN_HANDLER(FpAbsHandler)
DREV_PLAIN_HANDLER(FpAddHandler)
DREV_PLAIN_HANDLER(FpDivHandler)
DREV_PLAIN_HANDLER(FpSqrtHandler)
DREV_PLAIN_HANDLER(FpFmaHandler)
DREV_PLAIN_HANDLER(FpRemHandler)
DREV_PLAIN_HANDLER(FpEqHandler)
DREV_PLAIN_HANDLER(FpGeHandler)
DREV_PLAIN_HANDLER(FpGtHandler)
DREV_PLAIN_HANDLER(FpIsInfHandler)
DREV_PLAIN_HANDLER(FpIsNaNHandler)
DREV_PLAIN_HANDLER(FpIsNormalHandler)
DREV_PLAIN_HANDLER(FpIsSignMinusHandler)
DREV_PLAIN_HANDLER(FpIsSubnormalHandler)
DREV_PLAIN_HANDLER(FpIsZeroHandler)
DREV_PLAIN_HANDLER(FpLeHandler)
DREV_PLAIN_HANDLER(FpLtHandler)
DREV_PLAIN_HANDLER(FpMaxHandler)
DREV_PLAIN_HANDLER(FpMinHandler)
DREV_PLAIN_HANDLER(FpMulHandler)
DREV_PLAIN_HANDLER(FpNegHandler)
DREV_PLAIN_HANDLER(FpNumHandler)
DREV_PLAIN_HANDLER(FpSubHandler)
DREV_PLAIN_HANDLER(GeqHandler)
DREV_PLAIN_HANDLER(GtHandler)
DREV_PLAIN_HANDLER(IffHandler)
DREV_PLAIN_HANDLER(ImpliesHandler)
DREV_PLAIN_HANDLER(IntFromSBvHandler)
DREV_PLAIN_HANDLER(IntFromUBvHandler)
DREV_PLAIN_HANDLER(IsIntHandler)
DREV_PLAIN_HANDLER(IteHandler)
DREV_PLAIN_HANDLER(LeqHandler)
DREV_PLAIN_HANDLER(LtHandler)
DREV_PLAIN_HANDLER(MinusHandler)
DREV_PLAIN_HANDLER(MinusNegateHandler)
DREV_PLAIN_HANDLER(NandHandler)
DREV_PLAIN_HANDLER(NegateHandler)
DREV_PLAIN_HANDLER(NotHandler)
DREV_PLAIN_HANDLER(OrHandler)
DREV_PLAIN_HANDLER(PlusHandler)
DREV_PLAIN_HANDLER(TermIteHandler)
DREV_PLAIN_HANDLER(TimesHandler)
DREV_PLAIN_HANDLER(ToIntHandler)
DREV_PLAIN_HANDLER(ToRealHandler)
DREV_PLAIN_HANDLER(XorHandler)
DREV_PLAIN_HANDLER(AbsHandler)
DREV_PLAIN_HANDLER(IntDivHandler)
DREV_PLAIN_HANDLER(IntModHandler)
DREV_PLAIN_HANDLER(FpIsPositiveHandler)
DREV_PLAIN_HANDLER(FpIsNegativeHandler)
DREV_PLAIN_HANDLER(FpToRealHandler)
DREV_PLAIN_HANDLER(FpRoundToIntegralHandler)
DREV_INDEXED_HANDLER(BVExtractHandler)
DREV_INDEXED_HANDLER(BVRepeatHandler)
DREV_INDEXED_HANDLER(BVRotateLeftHandler)
DREV_INDEXED_HANDLER(BVRotateRightHandler)
DREV_INDEXED_HANDLER(BVSignExtendHandler)
DREV_INDEXED_HANDLER(BVZeroExtendHandler)
DREV_INDEXED_HANDLER(DivisibleHandler)
DREV_INDEXED_HANDLER(FpMInfHandler)
DREV_INDEXED_HANDLER(FpNaNHandler)
DREV_INDEXED_HANDLER(FpPInfHandler)
DREV_INDEXED_HANDLER(FpPZeroHandler)
DREV_INDEXED_HANDLER(FpMZeroHandler)
DREV_INDEXED_HANDLER(FpToSBvHandler)
DREV_INDEXED_HANDLER(FpToUBvHandler)
DREV_INDEXED_HANDLER(IntToBvHandler)
DREV_INDEXED_HANDLER(ToFpHandler)
DREV_INDEXED_HANDLER(ToFpUnsignedHandler)
#undef DREV_PLAIN_HANDLER
#undef DREV_INDEXED_HANDLER

template <class H>
struct Tag {
};
// Carries a handler class as an ordinary argument. The helpers in register_handlers are lambdas
// with a template parameter, which can be deduced from as<AndHandler> but could not be written
// plainly in angle brackets at the call.
template <class H>
constexpr Tag<H> as{};

// Builds the number for (fp sign exponent significand). The three parts must be bit-vector
// constants; a variable in any position is refused with an error that names the position, counted
// from 1.
const Term *fp_literal(TermManager *m, const TermList &a)
{
    Number values[3];
    uint64_t widths[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!m->is_bv_type(a[i]->get_type(), &widths[i]) || !is_numeral(m, a[i], &values[i])) {
            throw Exception("ERROR: fp argument " + std::to_string(i + 1) + " must be a bit-vector number (" +
                            term_head_to_string(a[i]) + " given)");
        }
    }
    if (widths[0] != 1) {
        fail("ERROR: fp argument 1 must have width 1");
    }
    // Every NaN pattern stands for the format's one NaN.
    if (widths[1] > 0 && widths[2] > 0 && values[1] == Number::pow2(widths[1]) - Number(1) && !values[2].is_zero()) {
        // For an 8-bit exponent the test asks for 2^8 - 1 = 255 with a non-zero significand. The
        // sign and the significand bits are dropped. A zero significand is an infinity and goes on
        // to the general case below.
        return m->make_fp_nan(widths[1], widths[2]);
    }
    Number value;
    Number part;
    // Packs the fields into one integer, sign * 2^(e+m) + exponent * 2^m + significand, which is
    // the bit pattern make_fp_number takes. For 1.0 with e = 8 and m = 23 the exponent field is
    // 127, so the value is 127 * 2^23 = 1065353216.
    Number::shift_left(values[0], widths[1] + widths[2], part);
    value += part;
    Number::shift_left(values[1], widths[2], part);
    value += part;
    value += values[2];
    return m->make_fp_number(value, widths[1], widths[2]);
}

// A rational rounded under a rounding mode that may be any term of its
// sort: one value per mode, chosen by the mode's value.
const Term *rational_to_fp(TermManager *m, const Number &q, uint64_t e, uint64_t mw, const Term *rm)
{
    // With a constant mode one conversion is enough, and the result stays a plain value with no
    // case split.
    if (m->is_fprounding_constant(rm->get_symbol())) {
        return m->make_fp_from_rational(q, e, mw, rm);
    }
    // The choice is built from the inside out. Mode 4 is the innermost default and needs no test
    // of its own; the loop then wraps it with modes 3, 2, 1 and 0, so the finished term tests for
    // mode 0 first.
    const Term *r = m->make_fp_from_rational(q, e, mw, m->make_fprounding(4));
    // The decrement sits in the condition, so the body sees 3, 2, 1, 0 and the unsigned counter is
    // not compared after it has passed zero.
    for (unsigned code = 4; code-- > 0;) {
        const Term *mode = m->make_fprounding(code);
        r = m->make_term_ite(m->make_equal(rm, mode), m->make_fp_from_rational(q, e, mw, mode), r);
    }
    return r;
}

// fp.roundToIntegral through the format's own addition. C = 2^m is the
// least magnitude from which every value is an integer; below it, |x| + C
// lies in [C, 2C], where the step between values is 1, so the addition
// rounds |x| to an integer under its mode and subtracting C again is exact.
// The magnitude is rounded under the mode itself where it acts alike on both
// signs (to nearest either way, toward zero); toward an infinity it rounds
// up for one sign and down (toward zero) for the other. The sign is put back
// last, so that a negative value that rounds to zero gives -0.
const Term *fp_round_to_integral(TermManager *m, const Term *rm, const Term *x)
{
    uint64_t e = 0, mw = 0;
    if (!m->is_fp_rounding_type(rm->get_type()) || !m->is_fp_type(x->get_type(), &e, &mw)) {
        fail("ERROR: fp.roundToIntegral takes a rounding mode and a floating-point term");
    }
    // 2^(m+1) must be finite in the format: its exponent m + 1 at most the
    // bias
    const uint64_t bias = (uint64_t{1} << (e - 1)) - 1;
    // With e = 8 the bias is 127 and m = 23 passes. Indices 3 and 5 give a bias of 3 and m = 4, so
    // 2^(m+1) would not be finite there and the operator is refused.
    if (e >= 63 || mw >= bias) {
        fail("ERROR: fp.roundToIntegral of (_ FloatingPoint " + std::to_string(e) + " " + std::to_string(mw + 1) +
             ") is unsupported");
    }
    // C is written as a bit pattern: exponent field bias + m over an empty fraction, which is the
    // value 2^m. For e = 8 and m = 23 that is 150 * 2^23 as a pattern and 8388608 as a value.
    const Term *c = m->make_fp_number(Number(long(bias + mw)) * Number::pow2(mw), e, mw);
    const Term *negative = make_fp_sign_minus(m, x);
    // NaN does not count as negative, so it passes through here as it is and is caught by the
    // integral test below.
    const Term *magnitude = m->make_term_ite(negative, m->make_fp_neg(x), x);
    const Term *up = m->make_fprounding_plus_inf();
    const Term *down = m->make_fprounding_zero();
    // Toward plus infinity, -2.5 must become -2, so its magnitude 2.5 is rounded down to 2. Toward
    // minus infinity it must become -3, so the magnitude is rounded up. Any other mode goes
    // through as rm itself.
    const Term *mode =
        m->make_term_ite(m->make_equal(rm, m->make_fprounding_plus_inf()), m->make_term_ite(negative, down, up),
                         m->make_term_ite(m->make_equal(rm, m->make_fprounding_minus_inf()),
                                          m->make_term_ite(negative, up, down), rm));
    const Term *even = m->make_fprounding_even();
    // With x = 2.5, C = 8388608 and ties to even, the sum 8388610.5 rounds to 8388610 and the
    // difference is 2. The subtraction is exact, so its mode matters just for a zero result: to
    // nearest even gives +0, whereas rounding toward minus infinity would give -0 and spoil the
    // sign step.
    const Term *rounded = m->make_fp_sub(even, m->make_fp_add(mode, magnitude, c), c);
    // Values that are returned unchanged. NaN has to be named, because its comparison with C is
    // false and it would otherwise go through the addition.
    const Term *integral = m->make_or(m->make_or(m->make_fp_isnan(x), m->make_fp_isinf(x)), m->make_fp_le(c, magnitude));
    return m->make_term_ite(integral, x, m->make_term_ite(negative, m->make_fp_neg(rounded), rounded));
}

// Picks the conversion from the number and sorts of the arguments, since the one name covers
// several. A lone bit-vector is reinterpreted bit for bit; after a rounding mode, the second
// argument is converted by value. Any other combination falls through to the error at the end.
const Term *to_fp(TermManager *m, const char *name, const Indices &idx, const TermList &a)
{
    auto [e, mw] = fp_format(name, idx);
    if (a.size() == 1 && m->is_bv_type(a[0]->get_type())) {
        return m->make_fp_from_ieeebv(e, mw, a[0]);
    }
    if (a.size() == 2 && m->is_fp_rounding_type(a[0]->get_type())) {
        const Type *s = a[1]->get_type();
        if (m->is_fp_type(s)) {
            return m->make_fp_cast(e, mw, a[0], a[1]);
        }
        // A subtype test instead of equality, so that terms of a sort below Real are accepted too.
        // A numeral is converted while reading, and any other term becomes a conversion term.
        if (m->is_subtype(s, m->get_real_type())) {
            Number q;
            if (!is_numeral(m, a[1], &q)) return m->make_fp_from_real(e, mw, a[0], a[1]);
            return rational_to_fp(m, q, e, mw, a[0]);
        }
        // In this two-argument form the bits are a signed integer: the 8-bit #xff stands for -1.
        // to_fp_unsigned reads the same bits as 255.
        if (m->is_bv_type(s)) {
            return m->make_fp_from_sbv(e, mw, a[0], a[1]);
        }
    }
    fail("wrong arguments for to_fp");
}

// The reader's own constants and functions, for values the standard leaves
// open, have names beginning with a point, which SMT-LIB reserves for
// solvers: a script that declares one of these names is refused (see
// is_reader_own_name), or its symbol would be the reader's.
const char *const kZeroChoicePrefix[2] = {".fp.min_zeros_", ".fp.max_zeros_"};
// by_zero joins a point, an operator name and this suffix, as in .div_by_zero, and
// is_reader_own_name rebuilds the same text, so both must keep to this one form.
const char *const kByZeroSuffix = "_by_zero";
// Must list each name that is passed to by_zero ("divide" is the one used for "/"). A name missing
// here would let a script declare the same symbol and so constrain the value at a zero divisor.
const char *const kByZeroOperators[] = {"divide", "div", "mod"};

// Which of two zeros of different signs fp.min or fp.max yields: either may
// be the result, so the choice is left open. The operators are functions of
// their arguments, so there is one choice per operator, format and order of
// the signs.
const Term *zero_choice(TermManager *m, const Term *x, bool max, bool x_negative)
{
    // The format is part of the name: fp.min with e = 8, m = 23 and a negative first zero uses
    // .fp.min_zeros_8_23_np. The operator is picked by using the flag as an index, so false must
    // stay the fp.min entry of the prefix table.
    uint64_t e = 0, mw = 0;
    m->is_fp_type(x->get_type(), &e, &mw);
    const std::string name = std::string(kZeroChoicePrefix[max]) + std::to_string(e) + "_" + std::to_string(mw) +
                             (x_negative ? "_np" : "_pn");
    return m->make_constant(m->make_symbol(name, m->get_bool_type()));
}

// fp.min and fp.max: a NaN argument yields the other one; of equal values
// either argument (they differ only for two zeros of different signs, where
// the result is open).
const Term *fp_min_max(TermManager *m, const TermList &a, bool max)
{
    // Matters in the tie alone, where it tells which of the two zero choices applies.
    const Term *minus = make_fp_sign_minus(m, a[0]);
    const Term *x = a[0];
    const Term *y = a[1];
    // Swapping the operands of the comparison turns min into max: the ordered case yields x when x
    // < y for min, and when y < x for max.
    const Term *first = max ? y : x;
    const Term *second = max ? x : y;
    // Reached when neither argument is less than the other. If both are the same value, the free
    // choice makes no difference, because both branches are equal.
    const Term *tie = m->make_term_ite(minus, m->make_term_ite(zero_choice(m, x, max, true), x, y),
                                       m->make_term_ite(zero_choice(m, x, max, false), x, y));
    const Term *ordered =
        m->make_term_ite(m->make_fp_lt(first, second), x, m->make_term_ite(m->make_fp_lt(second, first), y, tie));
    // The NaN tests must be outermost: both comparisons are false for NaN, so it would otherwise
    // land in the tie. When both arguments are NaN the result is y, which is NaN as well.
    return m->make_term_ite(m->make_fp_isnan(x), y, m->make_term_ite(m->make_fp_isnan(y), x, ordered));
}

// The value of an operator at a divisor of zero, which the standard leaves
// open: a function of the dividend of its own, so that equal dividends give
// equal values.
const Term *by_zero(TermManager *m, const char *name, const Term *x)
{
    // The function maps the dividend's sort to itself, so the result can stand wherever the
    // quotient would. (div x 0) becomes .div_by_zero applied to x, and div, mod and "/" each have
    // a function of their own.
    const Type *sort = x->get_type();
    const Type *function = m->make_function_type({sort}, sort);
    const Symbol *f = m->make_symbol(std::string(".") + name + kByZeroSuffix, function);
    TermList args{x};
    return m->make_uninterpreted_function(f, args);
}

// The integer quotient of the standard's division, x = k q + r with
// 0 <= r < |k|, by a numeral k: q = sign(k) floor(x / |k|).
const Term *int_quotient(TermManager *m, const Term *x, const Number &k)
{
    // k must not be zero, since its reciprocal is taken below; the callers send a zero divisor to
    // by_zero first. For x = -7 and k = 2, floor(-7 / 2) = -4 and the remainder is 1. For k = -2
    // the quotient is 4 and the remainder is again 1.
    Number a = k.abs();
    Number v;
    if (is_numeral(m, x, &v)) {
        mpz_class q;
        // Floor division is needed here: division that truncates toward zero would give -3 for -7
        // / 2 and leave a negative remainder. Using the numerators alone is enough because
        // int_divisor has checked that both terms are integers.
        mpz_fdiv_q(q.get_mpz_t(), v.get_num().get_mpz_t(), a.get_num().get_mpz_t());
        Number r(q, mpz_class(1));
        if (k.sign() < 0) r.negate();
        return m->make_number(r);
    }
    // For a term that is no numeral the quotient is floor((1/|k|) * x). With |k| = 1 the integer x
    // is its own floor, so neither the product nor the floor is made.
    const Term *q = a == Number(1) ? x : m->make_floor(m->make_times(m->make_number(a.reciprocal()), x));
    return k.sign() < 0 ? negation(m, q) : q;
}

// The divisor of div or mod: an integer numeral (the linear logics allow no
// other), with its value.
Number int_divisor(TermManager *m, const char *name, const TermList &a)
{
    // Expects exactly the dividend and the divisor. Both sorts are checked, although just the
    // divisor's value is returned. That value may be zero, and the caller has to deal with it
    // before dividing.
    for (const Term *t : a) {
        if (t->get_type() != m->get_int_type()) {
            fail(std::string(name) + " takes integer arguments");
        }
    }
    Number k;
    if (!is_numeral(m, a[1], &k)) {
        fail(std::string(name) + " by a term that is no numeral is unsupported");
    }
    return k;
}

} // namespace

// Returns quietly when the count fits. SIZE_MAX has no special meaning here; the handlers that use
// it to mean any number skip the call.
void Handler::check_arg_count(const char *name, size_t n, const TermList &args, bool exact)
{
    if (exact ? args.size() == n : args.size() >= n) {
        return;
    }
    fail(std::string("ERROR: ") + name + " takes " + (exact ? "exactly " : "at least ") + std::to_string(n) +
         " arguments (" + std::to_string(args.size()) + " given)");
}

// Has to come before any get_int_index call, which reads its index without a bounds check.
void Handler::check_index_count(const char *name, size_t n, const Indices &indices)
{
    if (indices.size() != n) {
        fail(std::string("ERROR: ") + name + " takes exactly " + std::to_string(n) + " index arguments (" +
             std::to_string(indices.size()) + " given)");
    }
}

// The caller guarantees that i is within the list. The position in the error message counts from
// 0.
int Handler::get_int_index(const char *name, const Indices &indices, size_t i)
{
    const Number &v = indices[i];
    int64_t x = 0;
    // The tests run from coarse to fine: a fraction is refused first, then a value beyond 64 bits,
    // then one outside the 32-bit range. An index of 2147483648 passes the first two and fails the
    // last, so the cast below cannot change the value.
    if (v.is_integer() && v.get_int64(x) && x >= INT32_MIN && x <= INT32_MAX) {
        return static_cast<int>(x);
    }
    fail("ERROR: " + std::to_string(i) + "-th index value of " + name + " must be a native integer (" + v.to_str() +
         " given)");
}

// The zero choices are matched by prefix because their names go on with a format and a sign order.
// The by-zero names are complete, so they are matched whole, and a longer name such as
// .div_by_zero2 is not reserved.
bool is_reader_own_name(const std::string &name)
{
    for (const char *prefix : kZeroChoicePrefix) {
        // rfind with position 0 is a starts-with test: it looks at the beginning of the name and
        // nowhere else.
        if (name.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    for (const char *op : kByZeroOperators) {
        if (name == std::string(".") + op + kByZeroSuffix) {
            return true;
        }
    }
    return false;
}

// An empty result means that the name may be declared; otherwise it is the text of the refusal.
std::string reader_own_name_refusal(const std::string &name)
{
    return is_reader_own_name(name) ? "symbol `" + name + "' is reserved for the solver's own values" : std::string();
}

// True for negative values, for minus infinity and for -0, and false for NaN. It is derived from
// comparisons: -0 <= +0 holds, while make_equal, unlike fp.eq, tells the two zeros apart. For NaN
// the first conjunct is already false.
const Term *make_fp_sign_minus(TermManager *m, const Term *x)
{
    uint64_t e = 0;
    uint64_t mw = 0;
    if (!m->is_fp_type(x->get_type(), &e, &mw)) {
        fail("ERROR: FP term expected");
    }
    const Term *zero = m->make_fp_number(Number(0), e, mw);
    return m->make_and(m->make_fp_le(x, zero), m->make_not(m->make_equal(x, zero)));
}

// Fills handlers_ with a handler for each operator name of one dialect. Most bodies serve both
// dialects; the flag selects the names and meanings that differ, and version 1 stops after the
// arrays. The local helpers come first because the registrations below are written in terms of
// them.
void SmtLibTermParser::register_handlers(bool smtlib1)
{
    // Each helper registers one handler object of class H under a name.
    auto plain = [&]<class H>(Tag<H>, const char *name, const char *own, size_t n, bool exact, PlainHandler::Body body) {
        // name is the key a script's symbol is looked up by, while own goes into the error
        // messages.
        handlers_[name] = new H(own, n, exact, std::move(body));
    };
    auto same = [&]<class H>(Tag<H> tag, const char *name, size_t n, bool exact, PlainHandler::Body body) {
        plain(tag, name, name, n, exact, std::move(body));
    };
    auto binary = [&]<class H>(Tag<H> tag, const char *name, Binary op) {
        same(tag, name, 2, true,
             [op](TermManager *m, const Type *, const TermList &a) { return (m->*op)(a[0], a[1]); });
    };
    // Passes the operands in reverse, so that bvugt and its kin need no operation of their own: a
    // > b is built as b < a.
    auto swapped = [&]<class H>(Tag<H> tag, const char *name, Binary op) {
        same(tag, name, 2, true,
             [op](TermManager *m, const Type *, const TermList &a) { return (m->*op)(a[1], a[0]); });
    };
    auto unary = [&]<class H>(Tag<H> tag, const char *name, Unary op) {
        same(tag, name, 1, true, [op](TermManager *m, const Type *, const TermList &a) { return (m->*op)(a[0]); });
    };
    // n is a minimum here, not an exact count; with n = 1 a lone argument is returned as it
    // stands.
    auto chained = [&]<class H>(Tag<H> tag, const char *name, size_t n, Binary op) {
        same(tag, name, n, false, [op](TermManager *m, const Type *, const TermList &a) { return chain(m, op, a); });
    };
    auto indexed = [&]<class H>(Tag<H>, const char *name, size_t nargs, size_t nindices, bool indices_first,
                                IndexedHandler::Body body) {
        handlers_[name] = new H(name, nargs, nindices, indices_first, std::move(body));
    };
    // For operators with one index and one argument. Zero is accepted as the index, so (_
    // zero_extend 0) and (_ rotate_left 0) pass.
    auto one_index = [&]<class H>(Tag<H> tag, const char *name,
                                  std::function<const Term *(TermManager *, uint64_t, const Term *)> op) {
        indexed(tag, name, 1, 1, false, [op](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
            return op(m, size_index(own, idx, 0, false), a[0]);
        });
    };

    // Boolean operators.
    chained(as<AndHandler>, "and", 1, &TermManager::make_and);
    chained(as<OrHandler>, "or", 1, &TermManager::make_or);
    unary(as<NotHandler>, "not", &TermManager::make_not);
    // Implication associates to the right, so the fold starts at the conclusion and walks back
    // over the premises: (=> a b c) becomes not a or (not b or c). Errors speak of "=>" in both
    // dialects.
    plain(as<ImpliesHandler>, smtlib1 ? "implies" : "=>", "=>", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        const Term *r = a.back();
        for (size_t i = a.size() - 1; i > 0; --i) {
            r = m->make_or(m->make_not(a[i - 1]), r);
        }
        return r;
    });
    // Exclusive or is the negation of equivalence, folded from the left. Over several arguments
    // the result is true when an odd number of them are true, not when exactly one is.
    same(as<XorHandler>, "xor", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        const Term *r = a[0];
        for (size_t i = 1; i < a.size(); ++i) {
            r = m->make_not(m->make_iff(r, a[i]));
        }
        return r;
    });
    // Takes exactly two arguments, since folding a negated operator would give nand(nand(a, b),
    // c), which is not the negation of a and b and c.
    same(as<NandHandler>, "nand", 2, true,
         [](TermManager *m, const Type *, const TermList &a) { return m->make_not(m->make_and(a[0], a[1])); });
    // One distinct term for a reader that keeps it (it prints what it read),
    // the disequalities of every pair for the others (the solver's form).
    // It is pairwise, of two arguments or more: one alone was refused as an
    // unknown symbol.
    same(as<DistinctHandler>, "distinct", 2, false, [this](TermManager *m, const Type *, const TermList &a) {
        // The flag is read through this each time the operator is applied, not when it is
        // registered, so a later change takes effect. It also ties the handler's life to that of
        // the parser. In the pairwise form three arguments give three disequalities and four give
        // six.
        return keep_distinct_ ? m->make_distinct(a) : m->make_pairwise_distinct(a);
    });
    // Version 1 has separate names for the Boolean and the term forms, so each maps to one
    // construction. Version 2 uses one name for both, and its bodies choose by sort.
    if (smtlib1) {
        binary(as<IffHandler>, "iff", &TermManager::make_iff);
        same(as<BoolIteHandler>, "if_then_else", 3, true, [](TermManager *m, const Type *, const TermList &a) { return bool_ite(m, a); });
        same(as<TermIteHandler>, "ite", 3, true,
             [](TermManager *m, const Type *, const TermList &a) { return m->make_term_ite(a[0], a[1], a[2]); });
        same(as<EqualityHandler>, "=", 2, false, [](TermManager *m, const Type *, const TermList &a) {
            return pairwise(m, [m](const Term *x, const Term *y) { return m->make_equal(x, y); }, a);
        });
    } else {
        same(as<IteHandler>, "ite", 3, true, [](TermManager *m, const Type *, const TermList &a) {
            // The sort of the then branch decides. Boolean branches are turned into clauses, so an
            // if-then-else term is made for other sorts only.
            return a[1]->get_type() == m->get_bool_type() ? bool_ite(m, a) : m->make_term_ite(a[0], a[1], a[2]);
        });
        same(as<EqIffHandler>, "=", 2, false, [](TermManager *m, const Type *, const TermList &a) {
            // The first argument's sort decides for the whole chain: equivalences between
            // formulas, equalities between other terms.
            if (a[0]->get_type() == m->get_bool_type()) {
                return pairwise(m, [m](const Term *x, const Term *y) { return m->make_iff(x, y); }, a);
            }
            return pairwise(m, [m](const Term *x, const Term *y) { return m->make_equal(x, y); }, a);
        });
    }

    // Arithmetic.
    chained(as<PlusHandler>, "+", 2, &TermManager::make_plus);
    chained(as<TimesHandler>, "*", 2, &TermManager::make_times);
    if (smtlib1) {
        same(as<MinusHandler>, "-", 2, false, [](TermManager *m, const Type *, const TermList &a) { return minus_chain(m, a); });
    } else {
        // With one argument this is the sign change, with more it is subtraction; the minimum is
        // therefore 1 here and 2 in version 1, which writes the sign change as "~".
        same(as<MinusNegateHandler>, "-", 1, false, [](TermManager *m, const Type *, const TermList &a) {
            return a.size() == 1 ? negation(m, a[0]) : minus_chain(m, a);
        });
    }
    same(as<NegateHandler>, "~", 1, true, [](TermManager *m, const Type *, const TermList &a) { return negation(m, a[0]); });
    // left-associative: (/ x 2 3) is (/ (/ x 2) 3)
    same(as<DivideHandler>, "/", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        // Each round replaces r by the quotient so far. (/ 6 2 3) folds to 3 and then to 1, while
        // (/ x 4) becomes 1/4 * x. The divisor must be a numeral, which keeps the result linear.
        const Term *r = a[0];
        for (size_t i = 1; i < a.size(); ++i) {
            Number x;
            Number y;
            if (!is_numeral(m, a[i], &y)) {
                fail("division between two non-constant arguments unsupported");
            }
            // Tested before the folding, so a constant dividend takes this way too: (/ 1 0) is
            // .divide_by_zero applied to 1, and no number is divided by zero.
            if (y.is_zero()) {
                r = by_zero(m, "divide", r);
            } else if (is_numeral(m, r, &x)) {
                x /= y;
                r = m->make_number(x);
            } else {
                r = m->make_times(m->make_number(y.reciprocal()), r);
            }
        }
        return r;
    });
    // All four orders are reduced to make_leq: a < b is the negation of b <= a. This holds because
    // numbers are totally ordered; it would be wrong for floating point, where NaN makes both
    // comparisons false.
    same(as<LtHandler>, "<", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        return pairwise(m, [m](const Term *x, const Term *y) { return m->make_not(m->make_leq(y, x)); }, a);
    });
    same(as<LeqHandler>, "<=", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        return pairwise(m, [m](const Term *x, const Term *y) { return m->make_leq(x, y); }, a);
    });
    same(as<GtHandler>, ">", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        return pairwise(m, [m](const Term *x, const Term *y) { return m->make_not(m->make_leq(x, y)); }, a);
    });
    same(as<GeqHandler>, ">=", 2, false, [](TermManager *m, const Type *, const TermList &a) {
        return pairwise(m, [m](const Term *x, const Term *y) { return m->make_leq(y, x); }, a);
    });
    // Rounds toward minus infinity, so (to_int (- 1.5)) is -2.
    unary(as<ToIntHandler>, "to_int", &TermManager::make_floor);
    // Returns the argument itself, so the term keeps the sort it had.
    same(as<ToRealHandler>, "to_real", 1, true, [](TermManager *, const Type *, const TermList &a) { return a[0]; });
    auto is_int = [](TermManager *m, const Type *, const TermList &a) {
        return m->make_equal(a[0], m->make_floor(a[0]));
    };
    plain(as<IsIntHandler>, "is_int", "is_int", 1, true, is_int);
    if (smtlib1) {
        plain(as<IsIntHandler>, "IsInt", "is_int", 1, true, is_int);
    }
    if (!smtlib1) {
        // Associates to the left: (div 17 3 2) is 5 and then 2. The pair is rebuilt in each round,
        // so the sort check covers the quotient so far as well as the next divisor.
        same(as<IntDivHandler>, "div", 2, false, [](TermManager *m, const Type *, const TermList &a) {
            const Term *r = a[0];
            for (size_t i = 1; i < a.size(); ++i) {
                const TermList pair{r, a[i]};
                Number k = int_divisor(m, "div", pair);
                r = k.is_zero() ? by_zero(m, "div", r) : int_quotient(m, r, k);
            }
            return r;
        });
        same(as<IntModHandler>, "mod", 2, true, [](TermManager *m, const Type *, const TermList &a) {
            Number k = int_divisor(m, "mod", a);
            if (k.is_zero()) {
                return by_zero(m, "mod", a[0]);
            }
            // The remainder is x - k * q with the quotient that div would give. For x = -7 and k =
            // 2, q is -4 and the result is -7 + 8 = 1; it lies in [0, |k|) for a negative k as
            // well.
            return m->make_plus(a[0], negation(m, m->make_times(m->make_number(k), int_quotient(m, a[0], k))));
        });
        same(as<AbsHandler>, "abs", 1, true, [](TermManager *m, const Type *, const TermList &a) {
            Number v;
            if (is_numeral(m, a[0], &v)) {
                return m->make_number(v.abs());
            }
            return m->make_term_ite(m->make_leq(m->make_number(Number(0)), a[0]), a[0], negation(m, a[0]));
        });
    }
    // States that the argument is congruent to 0 modulo the index. The index is passed on as a
    // Number, so it is not held to the 32-bit range that get_int_index imposes.
    indexed(as<DivisibleHandler>, "divisible", 1, 1, false, [](TermManager *m, const char *, const Indices &idx, const TermList &a) {
        return m->make_int_modular_congruence(idx[0], a[0], m->make_number(Number(0)));
    });

    // Bit-vectors.
    same(as<BVConcatHandler>, "concat", 2, true, [](TermManager *m, const Type *, const TermList &a) {
        check_result_width("concat", bv_width_or_throw(m, a[0]) + bv_width_or_throw(m, a[1]));
        return m->make_bv_concat(a[0], a[1]);
    });
    unary(as<BVNotHandler>, "bvnot", &TermManager::make_bv_not);
    chained(as<BVAndHandler>, "bvand", 1, &TermManager::make_bv_and);
    chained(as<BVOrHandler>, "bvor", 1, &TermManager::make_bv_or);
    same(as<BVNandHandler>, "bvnand", 2, true,
         [](TermManager *m, const Type *, const TermList &a) { return m->make_bv_not(m->make_bv_and(a[0], a[1])); });
    same(as<BVNorHandler>, "bvnor", 2, true,
         [](TermManager *m, const Type *, const TermList &a) { return m->make_bv_not(m->make_bv_or(a[0], a[1])); });
    // bvxor, bvadd and bvmul are left-associative in SMT-LIB 2.6: (bvadd a b c)
    // is (bvadd (bvadd a b) c), as bit-vector benchmarks write sums
    chained(as<BVXorHandler>, "bvxor", 2, &TermManager::make_bv_xor);
    same(as<BVXnorHandler>, "bvxnor", 2, true,
         [](TermManager *m, const Type *, const TermList &a) { return m->make_bv_not(m->make_bv_xor(a[0], a[1])); });
    unary(as<BVNegHandler>, "bvneg", &TermManager::make_bv_neg);
    chained(as<BVAddHandler>, "bvadd", 2, &TermManager::make_bv_add);
    binary(as<BVSubHandler>, "bvsub", &TermManager::make_bv_sub);
    chained(as<BVMulHandler>, "bvmul", 2, &TermManager::make_bv_mul);
    binary(as<BVUdivHandler>, "bvudiv", &TermManager::make_bv_udiv);
    binary(as<BVSdivHandler>, "bvsdiv", &TermManager::make_bv_sdiv);
    binary(as<BVUremHandler>, "bvurem", &TermManager::make_bv_urem);
    binary(as<BVSremHandler>, "bvsrem", &TermManager::make_bv_srem);
    same(as<BVSmodHandler>, "bvsmod", 2, true, [](TermManager *m, const Type *, const TermList &a) {
        const Term *s = a[0];
        const Term *t = a[1];
        // w is needed for the sign bit and for the zero below. The call for t on the next line is
        // made for its type check alone, and its result is dropped.
        uint64_t w = bv_width_or_throw(m, s);
        bv_width_or_throw(m, t);
        const Term *zero1 = m->make_bv_number(Number(0), 1);
        // sp and tp are true when the top bit is 0, that is, when the operand is not negative.
        const Term *sp = m->make_equal(m->make_bv_extract(w - 1, w - 1, s), zero1);
        const Term *tp = m->make_equal(m->make_bv_extract(w - 1, w - 1, t), zero1);
        // Negating the smallest value gives the same bits, but these are read unsigned by bvurem:
        // in 4 bits -8 stays 1000, which is 8, the right magnitude.
        const Term *abs_s = m->make_term_ite(sp, s, m->make_bv_neg(s));
        const Term *abs_t = m->make_term_ite(tp, t, m->make_bv_neg(t));
        const Term *u = m->make_bv_urem(abs_s, abs_t);
        // The result takes the sign of the divisor, where bvsrem takes that of the dividend. In 4
        // bits, 7 and -3 give u = 1 and u + t = -2. With both negative, -7 and -3 give -u = -1.
        const Term *inner = m->make_term_ite(m->make_and(sp, m->make_not(tp)), m->make_bv_add(u, t), m->make_bv_neg(u));
        // A negative dividend with a positive divisor: -7 and 3 give u = 1 and -u + t = 2.
        const Term *middle =
            m->make_term_ite(m->make_and(m->make_not(sp), tp), m->make_bv_add(m->make_bv_neg(u), t), inner);
        // A zero remainder must be settled before the signs are looked at; otherwise -6 and 3
        // would give -0 + 3 = 3 instead of 0.
        return m->make_term_ite(m->make_or(m->make_equal(u, m->make_bv_number(Number(0), w)), m->make_and(sp, tp)), u,
                                middle);
    });
    binary(as<BVLshlHandler>, "bvshl", &TermManager::make_bv_lshl);
    binary(as<BVLshrHandler>, "bvlshr", &TermManager::make_bv_lshr);
    binary(as<BVAshrHandler>, "bvashr", &TermManager::make_bv_ashr);
    binary(as<BVUltHandler>, "bvult", &TermManager::make_bv_ult);
    binary(as<BVUleHandler>, "bvule", &TermManager::make_bv_ule);
    binary(as<BVSltHandler>, "bvslt", &TermManager::make_bv_slt);
    binary(as<BVSleHandler>, "bvsle", &TermManager::make_bv_sle);
    swapped(as<BVUgtHandler>, "bvugt", &TermManager::make_bv_ult);
    swapped(as<BVUgeHandler>, "bvuge", &TermManager::make_bv_ule);
    swapped(as<BVSgtHandler>, "bvsgt", &TermManager::make_bv_slt);
    swapped(as<BVSgeHandler>, "bvsge", &TermManager::make_bv_sle);
    // The result is a bit-vector of width 1, not a formula, which is why the two reductions below
    // can negate it or return it directly.
    binary(as<BVCompHandler>, "bvcomp", &TermManager::make_bv_comp);
    // K = 0 of the argument's width: bvredor is 1 unless a is all zeros,
    // bvredand is 1 only when a is all ones.
    same(as<BVRedOrHandler>, "bvredor", 1, true, [](TermManager *m, const Type *, const TermList &a) {
        const Term *k = m->make_bv_number(Number(0), bv_width_or_throw(m, a[0]));
        return m->make_bv_not(m->make_bv_comp(a[0], k));
    });
    same(as<BVRedAndHandler>, "bvredand", 1, true, [](TermManager *m, const Type *, const TermList &a) {
        const Term *k = m->make_bv_number(Number(0), bv_width_or_throw(m, a[0]));
        return m->make_bv_comp(a[0], m->make_bv_not(k));
    });
    indexed(as<BVExtractHandler>, "extract", 1, 2, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
        // i is the upper position and j the lower, both inclusive: (_ extract 7 4) yields four
        // bits.
        uint64_t i = size_index(own, idx, 0, false);
        uint64_t j = size_index(own, idx, 1, false);
        return m->make_bv_extract(i, j, a[0]);
    });
    indexed(as<BVRepeatHandler>, "repeat", 1, 1, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
        int n = Handler::get_int_index(own, idx, 0);
        if (n < 1) {
            fail(std::string("ERROR: ") + own + ": invalid count " + std::to_string(n));
        }
        uint64_t w = bv_width_or_throw(m, a[0]);
        // A single copy is exempt, because it is the argument itself and makes nothing wider.
        if (n > 1 && w * static_cast<uint64_t>(n) > static_cast<uint64_t>(INT32_MAX)) {
            fail("ERROR: repeat of " + std::to_string(n) + " copies of width " + std::to_string(w) + " is too wide");
        }
        // The simplifier re-associates a concatenation whose first piece is
        // a concatenation to the right, one piece at a time: it unfolded the
        // doubling below into its n copies in one recursion as deep as n (a
        // segmentation fault at a million copies). With the simplifier on,
        // the chain it would make is built here, a piece at a time, up to a
        // few million pieces (a million copies of a byte take a gigabyte
        // once solved); a constant piece is doubled, since constants fold
        // into one.
        if (m->get_simplification_enabled() && !m->get_number(a[0]->get_symbol(), nullptr)) {
            constexpr int most_pieces = 1 << 22;
            if (n > most_pieces) {
                fail("ERROR: repeat of " + std::to_string(n) + " copies is too many to expand (at most " +
                     std::to_string(most_pieces) + " of a term that is not a constant)");
            }
            const Term *r = a[0];
            // Each step puts one more copy in front, so the growing chain is the second operand
            // and the result is nested to the right, the shape the simplifier would produce. It
            // costs n - 1 concatenations.
            for (int k = 1; k < n; ++k) {
                r = m->make_bv_concat(a[0], r);
            }
            return r;
        }
        // All pieces are copies of one vector, so the order of concatenation
        // does not matter: square-and-multiply needs O(log n) terms.
        const Term *r = nullptr;
        // power holds 1, 2, 4, ... copies, and r gathers those whose bit is set in n. For n = 5,
        // binary 101, r takes one copy, skips two and adds four. As n is at least 1, its top bit
        // makes sure that r is set at the end.
        const Term *power = a[0];
        for (unsigned k = static_cast<unsigned>(n);;) {
            if (k & 1u) {
                r = r ? m->make_bv_concat(power, r) : power;
            }
            k >>= 1;
            // Leaving before the last doubling avoids a power wider than the result: for n = 5 a
            // vector of 8 copies would be built for nothing.
            if (!k) {
                break;
            }
            power = m->make_bv_concat(power, power);
        }
        return r;
    });
    one_index(as<BVZeroExtendHandler>, "zero_extend", [](TermManager *m, uint64_t n, const Term *t) {
        check_result_width("zero_extend", n + bv_width_or_throw(m, t));
        return m->make_bv_zero_extend(n, t);
    });
    one_index(as<BVSignExtendHandler>, "sign_extend", [](TermManager *m, uint64_t n, const Term *t) {
        check_result_width("sign_extend", n + bv_width_or_throw(m, t));
        return m->make_bv_sign_extend(n, t);
    });
    // A rotation keeps the width, so there is no width check, and the amount is passed on as read
    // even when it exceeds the width.
    one_index(as<BVRotateLeftHandler>, "rotate_left", [](TermManager *m, uint64_t n, const Term *t) { return m->make_bv_rotate_left(n, t); });
    one_index(as<BVRotateRightHandler>, "rotate_right", [](TermManager *m, uint64_t n, const Term *t) { return m->make_bv_rotate_right(n, t); });

    // Arrays.
    binary(as<ArrayReadHandler>, "select", &TermManager::make_array_read);
    same(as<ArrayWriteHandler>, "store", 3, true,
         [](TermManager *m, const Type *, const TermList &a) { return m->make_array_write(a[0], a[1], a[2]); });
    // Version 1 ends here: constant arrays, floating point and the integer conversions below are
    // registered for version 2 only.
    if (smtlib1) {
        return;
    }
    same(as<ArrayConstHandler>, "const", 1, true, [](TermManager *m, const Type *sort, const TermList &a) {
        // The array sort cannot be derived from the element alone, since that says nothing about
        // the index sort. It has to come from the qualifier, as in ((as const (Array Int Int)) 0),
        // and is null when there is none.
        if (!sort) {
            fail("unqualified const identifier, please use (as const sort)");
        }
        if (!m->is_array_type(sort)) {
            fail("qualifier for const identifier must be an Array sort");
        }
        return m->make_array_const(sort, a[0]);
    });

    // Floating point and conversions.
    using Rounded = const Term *(TermManager::*)(const Term *, const Term *, const Term *);
    // The three arguments are the rounding mode, which comes first, and two operands.
    auto rounded = [&]<class H>(Tag<H> tag, const char *name, Rounded op) {
        same(tag, name, 3, true,
             [op](TermManager *m, const Type *, const TermList &a) { return (m->*op)(a[0], a[1], a[2]); });
    };
    rounded(as<FpAddHandler>, "fp.add", &TermManager::make_fp_add);
    rounded(as<FpSubHandler>, "fp.sub", &TermManager::make_fp_sub);
    rounded(as<FpMulHandler>, "fp.mul", &TermManager::make_fp_mul);
    rounded(as<FpDivHandler>, "fp.div", &TermManager::make_fp_div);
    // Both take two arguments, but of different kinds: fp.sqrt has a rounding mode and one
    // operand, while fp.rem has two operands and no mode.
    binary(as<FpSqrtHandler>, "fp.sqrt", &TermManager::make_fp_sqrt);
    binary(as<FpRemHandler>, "fp.rem", &TermManager::make_fp_rem);
    same(as<FpFmaHandler>, "fp.fma", 4, true, [](TermManager *m, const Type *, const TermList &a) {
        return m->make_fp_fma(a[0], a[1], a[2], a[3]);
    });
    unary(as<FpNegHandler>, "fp.neg", &TermManager::make_fp_neg);
    // the comparisons are chainable: (fp.leq a b c) is a <= b and b <= c
    auto compared = [&]<class H>(Tag<H> tag, const char *name, Binary op, bool swap) {
        same(tag, name, 2, false, [op, swap](TermManager *m, const Type *, const TermList &a) {
            return pairwise(m, [m, op, swap](const Term *x, const Term *y) { return swap ? (m->*op)(y, x) : (m->*op)(x, y); }, a);
        });
    };
    compared(as<FpEqHandler>, "fp.eq", &TermManager::make_fp_equal, false);
    compared(as<FpLtHandler>, "fp.lt", &TermManager::make_fp_lt, false);
    compared(as<FpLeHandler>, "fp.leq", &TermManager::make_fp_le, false);
    // Greater-than swaps the operands of less-than; it must not be the negation of fp.leq, which
    // would be true for NaN.
    compared(as<FpGtHandler>, "fp.gt", &TermManager::make_fp_lt, true);
    compared(as<FpGeHandler>, "fp.geq", &TermManager::make_fp_le, true);
    unary(as<FpIsNaNHandler>, "fp.isNaN", &TermManager::make_fp_isnan);
    unary(as<FpIsInfHandler>, "fp.isInfinite", &TermManager::make_fp_isinf);
    unary(as<FpIsZeroHandler>, "fp.isZero", &TermManager::make_fp_iszero);
    unary(as<FpIsSubnormalHandler>, "fp.isSubnormal", &TermManager::make_fp_issubnormal);
    // Defined by exclusion: whatever is not subnormal, zero, infinite or NaN. Each of the four has
    // to be listed, since none of these tests covers another.
    same(as<FpIsNormalHandler>, "fp.isNormal", 1, true, [](TermManager *m, const Type *, const TermList &a) {
        const Term *x = a[0];
        return m->make_and(m->make_not(m->make_fp_issubnormal(x)),
                           m->make_and(m->make_not(m->make_fp_iszero(x)),
                                       m->make_and(m->make_not(m->make_fp_isinf(x)), m->make_not(m->make_fp_isnan(x)))));
    });
    same(as<FpIsSignMinusHandler>, "fp.isSignMinus", 1, true,
         [](TermManager *m, const Type *, const TermList &a) { return make_fp_sign_minus(m, a[0]); });
    same(as<FpAbsHandler>, "fp.abs", 1, true, [](TermManager *m, const Type *, const TermList &a) {
        // As the sign test holds for -0 and not for NaN, -0 becomes +0 and NaN is returned as it
        // is.
        const Term *minus = make_fp_sign_minus(m, a[0]);
        return m->make_term_ite(minus, m->make_fp_neg(a[0]), a[0]);
    });
    same(as<FpMinHandler>, "fp.min", 2, true, [](TermManager *m, const Type *, const TermList &a) { return fp_min_max(m, a, false); });
    same(as<FpMaxHandler>, "fp.max", 2, true, [](TermManager *m, const Type *, const TermList &a) { return fp_min_max(m, a, true); });
    same(as<FpNumHandler>, "fp", 3, true, [](TermManager *m, const Type *, const TermList &a) { return fp_literal(m, a); });
    using Special = const Term *(TermManager::*)(uint64_t, uint64_t);
    // For the constants that take two format indices and no arguments; the op receives m without
    // the hidden bit.
    auto special = [&]<class H>(Tag<H> tag, const char *name, Special op) {
        indexed(tag, name, 0, 2, false, [op](TermManager *m, const char *own, const Indices &idx, const TermList &) {
            auto [e, mw] = fp_format(own, idx);
            return (m->*op)(e, mw);
        });
    };
    indexed(as<FpPZeroHandler>, "+zero", 0, 2, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &) {
        auto [e, mw] = fp_format(own, idx);
        return m->make_fp_number(Number(0), e, mw);
    });
    indexed(as<FpMZeroHandler>, "-zero", 0, 2, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &) {
        auto [e, mw] = fp_format(own, idx);
        // The pattern with just the sign bit set: for e = 8 and m = 23 that is 2^31. +zero above
        // is the pattern of all zeros.
        return m->make_fp_number(Number::pow2(e + mw), e, mw);
    });
    same(as<FpIsNegativeHandler>, "fp.isNegative", 1, true,
         [](TermManager *m, const Type *, const TermList &a) { return make_fp_sign_minus(m, a[0]); });
    same(as<FpIsPositiveHandler>, "fp.isPositive", 1, true, [](TermManager *m, const Type *, const TermList &a) {
        // NaN has to be excluded by name: the sign test is false for it, so the negated test alone
        // would call it positive.
        return m->make_and(m->make_not(m->make_fp_isnan(a[0])), m->make_not(make_fp_sign_minus(m, a[0])));
    });
    same(as<FpRoundToIntegralHandler>, "fp.roundToIntegral", 2, true,
         [](TermManager *m, const Type *, const TermList &a) { return fp_round_to_integral(m, a[0], a[1]); });
    unary(as<FpToRealHandler>, "fp.to_real", &TermManager::make_fp_to_real);
    special(as<FpNaNHandler>, "NaN", &TermManager::make_fp_nan);
    special(as<FpPInfHandler>, "+oo", &TermManager::make_fp_plus_inf);
    special(as<FpMInfHandler>, "-oo", &TermManager::make_fp_minus_inf);
    // to_fp takes one or two arguments, so no count is checked here and the body sorts out the
    // forms. The indices must be checked first, because that is the branch which honours SIZE_MAX.
    indexed(as<ToFpHandler>, "to_fp", SIZE_MAX, 2, true, to_fp);
    indexed(as<ToFpUnsignedHandler>, "to_fp_unsigned", 2, 2, true, [](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
        auto [e, mw] = fp_format(own, idx);
        return m->make_fp_from_ubv(e, mw, a[0], a[1]);
    });
    // The index is the width of the result and must be at least 1; the arguments are the rounding
    // mode and the value to convert.
    indexed(as<FpToSBvHandler>, "fp.to_sbv", 2, 1, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
        return m->make_fp_to_bv(size_index(own, idx, 0, true), a[0], a[1]);
    });
    indexed(as<FpToUBvHandler>, "fp.to_ubv", 2, 1, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
        return m->make_fp_to_ubv(size_index(own, idx, 0, true), a[0], a[1]);
    });
    indexed(as<IntToBvHandler>, "to_bv", 1, 1, false, [](TermManager *m, const char *own, const Indices &idx, const TermList &a) {
        return m->make_int_to_bv(size_index(own, idx, 0, true), a[0]);
    });
    // The pair differs in how the top bit is read: the 8-bit #xff is 255 for ubv_to_int and -1 for
    // sbv_to_int.
    unary(as<IntFromUBvHandler>, "ubv_to_int", &TermManager::make_int_fromubv);
    unary(as<IntFromSBvHandler>, "sbv_to_int", &TermManager::make_int_fromsbv);
}

} // namespace drev
