/*
 * Checks the term parser by comparing what it returns with terms built by hand through the same
 * term manager, and by matching the messages of the exceptions it throws. The comparisons are
 * between Term pointers, so they hold only because the manager hands out one object for one
 * structure; a term that is merely equivalent fails. Some tests send SMT-LIB text through the
 * fixture's readers, which covers the path from script to term, while others call the parser's
 * methods directly, where scopes must be opened and closed by hand. One parser is set up for
 * version 2 names and one for version 1, and both build into the same manager.
 */
#include <functional>

#include <gtest/gtest.h>

#include "parsers_test_util.h"

using namespace drev;

namespace {

// ParsersFixture is a base class, so its term manager is constructed before the members below,
// whose initializers already use it. googletest builds a new fixture for each TEST_F, so
// definitions and open scopes do not leak from one test into the next.
struct TermParserTest : ::testing::Test, drev::test::ParsersFixture {
    SmtLibTermParser v2{&tm, false};
    // The flag selects the version 1 names. Sharing tm with v2 is what lets results of either
    // parser be compared with the same hand-built terms.
    SmtLibTermParser v1{&tm, true};
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    const Term *z = var("z", Int);
    const Term *r = var("r", Real);
    const Term *p = var("p", Bool);
    const Term *q = var("q", Bool);
    const Term *s = var("s", Bool);
    // Width 8 matters to the cases below: (_ extract 7 0) covers the whole of u, and three copies
    // of u joined together are 24 bits wide.
    const Term *u = var("u", tm.make_bv_type(8));
    const Term *w = var("w", tm.make_bv_type(8));
    // The manager counts only the 23 stored fraction bits, while SMT-LIB counts the hidden bit
    // too, so this is the sort written (_ FloatingPoint 8 24) in the scripts.
    const Term *f = var("f", tm.make_fp_type(8, 23));
    const Term *g = var("g", tm.make_fp_type(8, 23));

    // The term of one v2 assertion over the declarations above.
    const Term *term(const std::string &text) { return read2("(assert " + text + ")"); }
    std::string term_error(const std::string &text) { return error2("(assert " + text + ")"); }
    const Term *term1(const std::string &text)
    {
        return read1("(benchmark t :formula (= " + text + " " + text + "))")->get_arg(0);
    }
    // Runs fn and turns its outcome into a string. An empty result means that nothing was thrown,
    // so a test that expects only some failure compares the result with "" by EXPECT_NE.
    std::string error_of(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const std::exception &e) {
            // The return type is std::string, so the text is copied before the exception object
            // that owns it is destroyed.
            return e.what();
        }
        return "";
    }
    const Term *bv(long v, uint64_t width) { return tm.make_bv_number(Number(v), width); }
    // The argument is the IEEE bit pattern read as an integer, not the numeric value: 1065353216
    // is 0x3f800000, that is sign 0, exponent 127 and fraction 0, the number 1.0.
    const Term *fp_bits(long bits) { return tm.make_fp_number(Number(bits), 8, 23); }
};

TEST_F(TermParserTest, OperatorsBuildTheirTerms)
{
    // Subtraction has no node of its own in the expected terms: (- x y z) becomes (x + -1 * y) +
    // -1 * z.
    const Term *neg1 = num(-1);
    const auto NOT = [&](const Term *a) { return tm.make_not(a); };
    const auto AND = [&](const Term *a, const Term *b) { return tm.make_and(a, b); };
    // The one arithmetic comparison the expected terms use. The others are reduced to it by
    // swapping or negating: (> x y) is NOT(x <= y), and (< x y z) is NOT(y <= x) and NOT(z <= y).
    const auto LEQ = [&](const Term *a, const Term *b) { return tm.make_leq(a, b); };
    // The nesting of the expected terms is part of the check. (and p q s) groups to the left, (=>
    // p q s) groups to the right as (not p) or ((not q) or s), and a chained (= p q s) compares
    // neighbours only. A handler that folds its operands in another order would give an equivalent
    // formula but another pointer.
    const std::pair<std::string, const Term *> cases[] = {
        {"(and p)", p},
        {"(and p q s)", AND(AND(p, q), s)},
        {"(=> p q s)", tm.make_or(NOT(p), tm.make_or(NOT(q), s))},
        {"(xor p q s)", NOT(tm.make_iff(NOT(tm.make_iff(p, q)), s))},
        {"(nand p q)", NOT(AND(p, q))},
        {"(= p q s)", AND(tm.make_iff(p, q), tm.make_iff(q, s))},
        {"(distinct x y z)",
         AND(AND(NOT(tm.make_equal(x, y)), NOT(tm.make_equal(x, z))), NOT(tm.make_equal(y, z)))},
        {"(ite p q s)", AND(tm.make_or(NOT(p), q), tm.make_or(p, s))},
        {"(< x y z)", AND(NOT(LEQ(y, x)), NOT(LEQ(z, y)))},
        {"(>= x y z)", AND(LEQ(y, x), LEQ(z, y))},
        {"(> x y)", NOT(LEQ(x, y))},
        {"(<= x y z)", AND(LEQ(x, y), LEQ(y, z))},
        {"(= (- 5) x)", tm.make_equal(num(-5), x)},
        {"(= (- x) y)", tm.make_equal(tm.make_times(neg1, x), y)},
        {"(= (- x y z) x)",
         tm.make_equal(tm.make_plus(tm.make_plus(x, tm.make_times(neg1, y)), tm.make_times(neg1, z)), x)},
        {"(= (/ 1 3) r)", tm.make_equal(tm.make_number(Number(1, 3)), r)},
        // to_fp of a real term that is no literal: an operator of its own
        {"(= f ((_ to_fp 8 24) RNE r))", tm.make_equal(f, tm.make_fp_from_real(8, 23, tm.make_fprounding_even(), r))},
        {"(= (/ r 4) r)", tm.make_equal(tm.make_times(tm.make_number(Number(1, 4)), r), r)},
        {"(= (* x 2 y) (to_int r))", tm.make_equal(tm.make_times(tm.make_times(x, num(2)), y), tm.make_floor(r))},
        {"(is_int r)", tm.make_equal(r, tm.make_floor(r))},
        {"(= (to_real x) r)", tm.make_equal(x, r)},
        {"((_ divisible 3) x)", tm.make_int_modular_congruence(Number(3), x, num(0))},
        {"(= ((_ extract 7 0) u) ((_ repeat 1) w))", tm.make_equal(tm.make_bv_extract(7, 0, u), w)},
        {"(= ((_ repeat 3) u) ((_ repeat 3) w))",
         tm.make_equal(tm.make_bv_concat(tm.make_bv_concat(u, u), u), tm.make_bv_concat(tm.make_bv_concat(w, w), w))},
        {"(bvugt u w)", tm.make_bv_ult(w, u)},
        {"(bvsge u w)", tm.make_bv_sle(w, u)},
        {"(= (bvnand u w) (bvxnor u w))", tm.make_equal(tm.make_bv_not(tm.make_bv_and(u, w)),
                                                         tm.make_bv_not(tm.make_bv_xor(u, w)))},
        {"(= (_ bv5 8) #x05 #b00000101)", AND(tm.make_equal(bv(5, 8), bv(5, 8)), tm.make_equal(bv(5, 8), bv(5, 8)))},
        {"(= ((_ zero_extend 2) u) ((_ sign_extend 2) w))",
         tm.make_equal(tm.make_bv_zero_extend(2, u), tm.make_bv_sign_extend(2, w))},
        {"(= ((_ rotate_left 1) u) ((_ rotate_right 1) w))",
         tm.make_equal(tm.make_bv_rotate_left(1, u), tm.make_bv_rotate_right(1, w))},
        {"(= (fp #b0 #b01111111 #b00000000000000000000000) f)", tm.make_equal(fp_bits(1065353216), f)},
        {"(= ((_ to_fp 8 24) RNE 0.5) f)", tm.make_equal(tm.make_fp_from_rational(Number(1, 2), 8, 23,
                                                                                   tm.make_fprounding_even()),
                                                          f)},
        {"(= ((_ to_fp 8 24) #x3f800000) f)", tm.make_equal(tm.make_fp_from_ieeebv(8, 23, bv(0x3f800000, 32)), f)},
        {"(= ((_ to_fp 8 24) roundTowardZero g) f)", tm.make_equal(tm.make_fp_cast(8, 23, tm.make_fprounding_zero(), g), f)},
        {"(fp.gt f g)", tm.make_fp_lt(g, f)},
        {"(fp.isNormal f)",
         AND(NOT(tm.make_fp_issubnormal(f)),
             AND(NOT(tm.make_fp_iszero(f)), AND(NOT(tm.make_fp_isinf(f)), NOT(tm.make_fp_isnan(f)))))},
        {"(= (_ NaN 8 24) f)", tm.make_equal(tm.make_fp_nan(8, 23), f)},
    };
    for (const auto &c : cases) {
        // Both sides are pointers, so a failure prints addresses; the streamed source text is what
        // identifies the case.
        EXPECT_EQ(term(c.first), c.second) << c.first;
    }
}

TEST_F(TermParserTest, ArityIndexAndShapeErrors)
{
    // The second column is a prefix of the message, not always the whole of it. Zero widths are
    // reported differently by operator: (_ to_bv 0) names the invalid width, while (_ bv5 0) is
    // treated as an unknown indexed symbol.
    const std::pair<const char *, const char *> cases[] = {
        {"(not p q)", "ERROR: not takes exactly 1 arguments (2 given)"},
        {"(= x ((_ extract 7) u))", "ERROR: extract takes exactly 2 index arguments (1 given)"},
        {"(= x (/ 4 x))", "division between two non-constant arguments unsupported"},
        {"(= f (fp #b00 #b01111111 #b00000000000000000000000))", "ERROR: fp argument 1 must have width 1"},
        {"(= f (fp #b0 u #b00000000000000000000000))", "ERROR: fp argument 2 must be a bit-vector number (u given)"},
        {"(= f ((_ to_fp 8 24) x))", "wrong arguments for to_fp"},
        {"(= f ((_ NaN 8 24) x))", "ERROR: NaN takes exactly 0 arguments (1 given)"},
        {"(= x ((as const (Array Int Int)) 0))", "type error"},
        {"(= x (const 0))", "unqualified const identifier, please use (as const sort)"},
        {"(= x ((as const Int) 0))", "qualifier for const identifier must be an Array sort"},
        {"(fp.isSignMinus x)", "ERROR: FP term expected"},
        // pairwise, of two arguments or more (it said "unknown symbol")
        {"(distinct x)", "ERROR: distinct takes at least 2 arguments (1 given)"},
        {"(= x (_ foo 3))", "unknown indexed symbol: foo"},
        {"(= u (_ bv5 0))", "unknown indexed symbol: bv5"},
        {"(= u ((_ bv5 3) x))", "unknown indexed symbol: bv5"},
        {"(= x (foo x))", "unknown symbol: foo"},
        {"(= x (bvsmod x x))", "type error. term x is not a bit-vector"},
        {"(let ((a 1) (a 2)) (= a 1))", "symbol `a' already defined"},
        {"(let ((a 1) (b 2) (c 3) (a 4)) (= a 1))", "symbol `a' already defined"},
        // bound in the enclosing let (which it may hide) and twice in its own
        {"(let ((a 1) (b 2)) (let ((b 3) (a 4) (b 5)) (= a 1)))", "symbol `b' already defined"},
        {"(= x (RNE x))", "Incompatible arguments to substitute"},
        {"(= (as x Real) 1)", "bad type requested for symbol `x'"},
        // Formats and widths that cannot exist.
        {"(fp.isNaN ((_ to_fp 8 0) RNE f))", "ERROR: to_fp: invalid floating-point format (_ FloatingPoint 8 0)"},
        {"(fp.isNaN (_ NaN 1 24))", "ERROR: NaN: invalid floating-point format (_ FloatingPoint 1 24)"},
        {"(= u ((_ to_bv 0) x))", "ERROR: to_bv: invalid width 0"},
        {"(= u ((_ fp.to_sbv 0) RNE f))", "ERROR: fp.to_sbv: invalid width 0"},
        {"(= u ((_ fp.to_ubv 0) RNE f))", "ERROR: fp.to_ubv: invalid width 0"},
    };
    for (const auto &c : cases) {
        std::string message = term_error(c.first);
        // Only as many characters as the expected text has are compared, so "type error" accepts
        // any message that starts with these 10 characters. A message shorter than expected, such
        // as an empty one, still fails.
        EXPECT_EQ(message.substr(0, std::string(c.second).size()), c.second) << c.first;
    }
}

TEST_F(TermParserTest, FloatingPointSemanticsOfDerivedOperators)
{
    // The handlers' expansions, evaluated on constants by building the terms
    // through the same operators: compare the built terms structurally.
    const Term *nan = tm.make_fp_nan(8, 23);
    // which of two zeros of different signs is the minimum is left open
    auto choice = [&](const char *order) {
        // The choice is a free Boolean constant, one for each order of the signs. Name and type
        // must be exactly those the parser uses, or the manager would give a different constant
        // and the pointers would differ.
        return tm.make_constant(tm.make_symbol(std::string(".fp.min_zeros_8_23_") + order, tm.get_bool_type()));
    };
    // The tests are nested in a fixed order: a NaN operand yields the other operand, then a strict
    // less-than in either direction decides, and only operands that neither test separates reach
    // the sign of f. A negative f then consults the "np" choice, any other f the "pn" choice.
    EXPECT_EQ(term("(= (fp.min f (_ NaN 8 24)) g)"),
              tm.make_equal(tm.make_term_ite(tm.make_fp_isnan(f), nan,
                                             tm.make_term_ite(tm.make_fp_isnan(nan), f,
                                                              tm.make_term_ite(tm.make_fp_lt(f, nan), f,
                                                                               tm.make_term_ite(tm.make_fp_lt(nan, f), nan,
                                                                                                tm.make_term_ite(make_fp_sign_minus(&tm, f), tm.make_term_ite(choice("np"), f, nan), tm.make_term_ite(choice("pn"), f, nan)))))),
                            g));
    const Term *zero = tm.make_fp_number(Number(0), 8, 23);
    // The second conjunct excludes only +0, since = tells the two zeros apart whereas fp.leq does
    // not. So -0 counts as negative (-0 <= +0 holds and -0 = +0 does not), +0 does not, and NaN
    // fails the first conjunct.
    EXPECT_EQ(make_fp_sign_minus(&tm, f), tm.make_and(tm.make_fp_le(f, zero), tm.make_not(tm.make_equal(f, zero))));
}

TEST_F(TermParserTest, BindingsDefinitionsAndVariablePool)
{
    v2.push_scope();
    v2.bind_symbol("a", x, false);
    // The two lists are the indices and the arguments; a bound name with neither gives back the
    // very term it was bound to.
    EXPECT_EQ(v2.make_term("a", nullptr, {}, {}), x);
    v2.push_scope();
    v2.bind_symbol("a", y, false);
    EXPECT_EQ(v2.lookup_symbol("a"), y);
    v2.pop_scope();
    // Closing the inner scope uncovers the outer binding instead of removing the name altogether.
    EXPECT_EQ(v2.lookup_symbol("a"), x);
    v2.pop_scope();
    EXPECT_EQ(v2.lookup_symbol("a"), nullptr);
    // Both scopes are closed by now, and a binding needs an open one to belong to.
    EXPECT_EQ(error_of([&] { v2.bind_symbol("b", x, false); }), "parse error");
    // A binder variable may hide a declared constant.
    v2.push_scope();
    v2.bind_symbol("x", y, true);
    EXPECT_EQ(v2.make_term("x", nullptr, {}, {}), y);
    v2.pop_scope();
    // Variables come back to the pool when their scope closes.
    v2.push_scope();
    const Term *a = v2.make_bound_variable(Int);
    v2.bind_symbol("i", a, true);
    v2.pop_scope();
    v2.push_scope();
    // The pop above has to come first: the same variable is handed out again only once the scope
    // that bound it is closed.
    EXPECT_EQ(v2.make_bound_variable(Int), a);
    v2.pop_scope();
    // Definitions.
    v2.define_constant("c", num(4));
    // A definition made by define_constant takes no arguments, so even one is refused.
    EXPECT_EQ(error_of([&] { v2.make_term("c", nullptr, {}, {x}); }), "wrong number of arguments for symbol `c'");
    // Built-in names are taken from the start and cannot be redefined, although no script declared
    // them.
    EXPECT_EQ(error_of([&] { v2.define_constant("RNE", x); }), "symbol `RNE' already defined");
    EXPECT_EQ(v2.make_term("roundNearestTiesToEven", nullptr, {}, {}), v2.make_term("RNE", nullptr, {}, {}));
    v2.undefine("c");
    // The first undefine removed the name, so a second one is an error and not a silent no-op.
    EXPECT_EQ(error_of([&] { v2.undefine("c"); }), "symbol `c' is not defined");
    // A declared constant applied to arguments is the term manager's arity error.
    EXPECT_NE(error_of([&] { v2.make_term("x", nullptr, {}, {x}); }), "");
    // Builtin operators are reached only with arguments or indices.
    EXPECT_EQ(error_of([&] { v2.make_term("and", nullptr, {}, {}); }), "unknown symbol: and");
    EXPECT_EQ(v1.make_term("bit1", nullptr, {}, {}), bv(1, 1));
    // Version 1 knows neither the rounding modes nor the floating-point operators, so names that
    // v2 accepts are plain unknown symbols here.
    EXPECT_EQ(error_of([&] { v1.make_term("RNE", nullptr, {}, {}); }), "unknown symbol: RNE");
    EXPECT_EQ(error_of([&] { v1.make_term("fp.add", nullptr, {}, {x, y}); }), "unknown symbol: fp.add");
    EXPECT_EQ(v1.make_term("IsInt", nullptr, {}, {x}), v1.make_term("is_int", nullptr, {}, {x}));
    // The message names => because the version 1 spelling is served by the same handler.
    EXPECT_EQ(error_of([&] { v1.make_term("implies", nullptr, {}, {p}); }),
              "ERROR: => takes at least 2 arguments (1 given)");
    // Version 1 takes - with two operands or more, whereas v2 reads (- x) as -1 * x.
    EXPECT_EQ(error_of([&] { v1.make_term("-", nullptr, {}, {x}); }), "ERROR: - takes at least 2 arguments (1 given)");
}

TEST_F(TermParserTest, Numerals)
{
    // The arguments are the digits, the width in bits and the base, so "1010" in base 2 is 10 in 4
    // bits.
    EXPECT_EQ(v2.parse_number("1010", 4, 2), bv(10, 4));
    EXPECT_EQ(v2.parse_number("ff", 8, 16), bv(255, 8));
    EXPECT_EQ(v2.parse_number("", 1, 2), bv(0, 1));
    // This value needs 97 bits, so it would be cut short if the digits passed through a 64-bit
    // integer.
    EXPECT_EQ(v2.parse_number("123456789012345678901234567890", 100, 10),
              tm.make_bv_number(Number::from_str("123456789012345678901234567890"), 100));
    EXPECT_EQ(error_of([&] { v2.parse_number("12", 4, 2); }), "bad value for number in base 2: 12");
    EXPECT_EQ(error_of([&] { v2.parse_number("fg", 8, 16); }), "bad value for number in base 16: fg");
    EXPECT_EQ(error_of([&] { v2.parse_number("7", 4, 8); }), "unsupported base for number: 8");
    // The name carries the value and the index the width: 8 does not fit in 3 bits, whose largest
    // value is 7. Only the fact of an error is checked, not its wording.
    EXPECT_NE(error_of([&] { v2.make_term("bv8", nullptr, {Number(3)}, {}); }), "");
    // Decimals become exact rationals, 1.5 being 3/2, with no rounding through a binary
    // floating-point type.
    EXPECT_EQ(v2.parse_decimal("1.5", 10), tm.make_number(Number(3, 2)));
    EXPECT_EQ(error_of([&] { v2.parse_decimal("1", 16); }), "only base-10 numbers implemented");
}

} // namespace
