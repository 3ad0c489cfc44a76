/*
 * Feeds short benchmark texts to SmtLib1Parser and checks what comes out: the term that parse
 * returns, the symbols and sorts it leaves in the term manager, or the exact text of the exception
 * it throws. Expected terms are built through the same manager and compared by pointer, so the
 * checks rely on equal terms being one object. In the first fixture's tests, symbols are looked up
 * in the signature only after the text that declares them has been parsed.
 */
#include <gtest/gtest.h>

#include "parsers_test_util.h"

using namespace drev;

namespace {

struct Reader1Test : ::testing::Test, drev::test::ParsersFixture {
};

TEST_F(Reader1Test, ErrorsCarryTheirLine)
{
    const std::pair<const char *, const char *> cases[] = {
        {"(benchmark b\n:status SAT)", "unrecognized status: SAT (line: 2)"},
        {"(benchmark b :extrasorts (Int))", "a sort with name `Int' is already present (line: 1)"},
        {"(benchmark b :extrasorts (S S))", "a sort with name `S' is already present (line: 1)"},
        // The predefined U may be declared once, as benchmarks of the
        // uninterpreted-function logics do; a second declaration is refused.
        {"(benchmark b :extrasorts (U U))", "a sort with name `U' is already present (line: 1)"},
        {"(benchmark b :extrafuns ((x Bool)))", "unknown sort: Bool (line: 1)"},
        {"(benchmark b :extrafuns ((x Int[3])))", "only BitVec sort can have a width (line: 1)"},
        {"(benchmark b :extrafuns ((x BitVec[32:8])))", "only Array sort can have [w1:w2] widths (line: 1)"},
        {"(benchmark b :extrafuns ((x Int))\n:formula x)", "formula must be a predicate (term: x) (line: 2)"},
        {"(benchmark b :extrafuns ((x Int))\n:assumption x)", "assumptions must be predicates (term: x) (line: 2)"},
        {"(benchmark b :formula true\n:formula false)", "only one :formula section can be present (line: 2)"},
        {"(bench b :formula true)", "syntax error (line: 1)"},
        {"(benchmark b)", "syntax error (line: 1)"},
        {"(benchmark b :formula true)\nx", "syntax error (line: 2)"},
        {"(benchmark b :formula (= bv5 bv5))", "syntax error (line: 1)"},
        {"(benchmark b :extrafuns ((x Int)) :formula (= x+1 x))", "syntax error (line: 1)"},
        {"(benchmark b :extrasorts ())", "syntax error (line: 1)"},
        {"(benchmark b :formula (p))", "unknown symbol: p (line: 1)"},
        {"(benchmark b :extrafuns ((x BitVec[8]))\n:formula (= x (extract[7.5:0] x)))",
         "ERROR: 0-th index value of extract must be a native integer (15/2 given) (line: 2)"},
        {"(benchmark b :extrafuns ((x BitVec[99999999999])))", "numeral too large: 99999999999 (line: 1)"},
        {"(benchmark b :extrafuns ((x BitVec[0])))", "invalid bit-vector width: 0 (line: 1)"},
        {"(benchmark b :formula (= bv1[99999999999] bv1[1]))", "numeral too large: 99999999999 (line: 1)"},
        {"(benchmark b\n:formula # true)", "invalid character `#' (line: 2)"},
        {"(benchmark b :formula (let (?x 1) (= ?x ?y)))", "unknown symbol: ?y (line: 1)"},
    };
    for (const auto &c : cases) {
        // Rows reuse names with different sorts, such as x as Int and later as BitVec[8], so each
        // row gets its own manager and cannot be affected by earlier declarations.
        TermManager fresh;
        SmtLib1Parser reader(&fresh);
        std::istringstream in(c.first);
        // Stays empty if parse does not throw. No expected text is empty, so an input that is
        // wrongly accepted fails the comparison.
        std::string message;
        try {
            reader.parse(in);
        } catch (const std::exception &e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.second) << c.first;
    }
}

TEST_F(Reader1Test, BenchmarkFormulaAssumptionsAndAttributes)
{
    SmtLib1Parser reader(&tm);
    // The text also exercises skipping: the brace after "nested" must not end the :source block,
    // the escaped quotes must not end :notes, and the last comment runs to the end of input with
    // no newline.
    std::istringstream in("(benchmark b ; first line\n"
                          ":source { a {nested\\} text\n over lines }\n"
                          ":notes \"a \\\"note\\\"\"\n"
                          ":logic QF_UFBV[32]\n"
                          ":status sat\n"
                          ":extrafuns ((x Int) (f Int Int Real))\n"
                          ":extrapreds ((p) (q Int))\n"
                          ":formula (flet ($a (q x)) (let (?b (f x x)) (and $a (< ?b 3.5))))\n"
                          ":assumption p\n"
                          ":assumption (q 2)\n"
                          ")\n; a comment on the last line");
    const Term *result = reader.parse(in);
    EXPECT_EQ(reader.get_status(), 2);
    EXPECT_EQ(reader.get_logic(), "QF_UFBV[32]");
    const Term *x = tm.make_constant(tm.get_signature()->find("x"));
    const Symbol *f = tm.get_signature()->find("f");
    const Symbol *q = tm.get_signature()->find("q");
    const Term *p = tm.make_constant(tm.get_signature()->find("p"));
    EXPECT_EQ(f->type, tm.make_function_type({Int, Int}, Real));
    // Both bindings are replaced by their values, $a by (q x) and ?b by (f x x). A strict a < b is
    // built as not (b <= a), so (< ?b 3.5) becomes not (7/2 <= f(x, x)).
    const Term *formula = tm.make_and(app(q, {x}), tm.make_not(tm.make_leq(tm.make_number(Number(7, 2)), app(f, {x, x}))));
    // Assumptions are joined to the formula in the order they appear, nesting to the left:
    // ((formula and p) and q(2)).
    EXPECT_EQ(result, tm.make_and(tm.make_and(formula, p), app(q, {num(2)})));
    // The let variable is unbound after its term.
    EXPECT_EQ(error1("(benchmark c :formula (and (let (?v 1) (= ?v 1)) (= ?v 1)))"), "unknown symbol: ?v (line: 1)");
    // Without a formula or assumption the result is true, but at least one attribute is needed: a
    // bare (benchmark b) is a syntax error in the table above.
    EXPECT_EQ(read1("(benchmark c :notes \"n\")"), tm.get_true_term());
}

TEST_F(Reader1Test, SortsBitVectorsAndLogic)
{
    // Widths have to agree on both sides of each equality: bvbin0101 has 4 bits like extract[3:0],
    // bvhexFF has 8 like the array's elements, and bit1 has 1 like extract[0:0].
    const Term *t = read1("(benchmark b :extrafuns ((v BitVec[8]) (m Array[32:8]) (i BitVec[32]))\n"
                          ":formula (and (= v bv5[8]) (= (extract[3:0] v) bvbin0101) (= (select m i) bvhexFF)"
                          " (= bit1 (extract[0:0] v))))");
    const Term *v = tm.make_constant(tm.get_signature()->find("v"));
    EXPECT_EQ(tm.get_signature()->find("m")->type, tm.make_array_type(tm.make_bv_type(32), tm.make_bv_type(8)));
    // The four conjuncts nest as (((A and B) and C) and D), so three steps to the first argument
    // reach A, the equality on v.
    EXPECT_EQ(t->get_arg(0)->get_arg(0)->get_arg(0), tm.make_equal(v, tm.make_bv_number(Number(5), 8)));
    // One reader parses both of the next texts, to show that sorts brought in by a logic do not
    // carry over between calls.
    SmtLib1Parser reader(&tm);
    std::istringstream ax2("(benchmark c :logic QF_AX :extrafuns ((a2 Array) (e2 Element)) :formula true)");
    reader.parse(ax2);
    // Under QF_AX a plain Array, with no widths, maps Index to Element.
    EXPECT_EQ(tm.get_signature()->find("a2")->type,
              tm.make_array_type(tm.get_simple_type("Index"), tm.get_simple_type("Element")));
    // A second benchmark starts from the predefined sorts again.
    std::istringstream plain("(benchmark d :extrafuns ((e3 Element)) :formula true)");
    std::string message;
    try {
        reader.parse(plain);
    } catch (const std::exception &e) {
        message = e.what();
    }
    EXPECT_EQ(message, "unknown sort: Element (line: 1)");
}

} // namespace

namespace {

struct Reader1SortU : ::testing::Test, drev::test::ParsersFixture {
};

TEST_F(Reader1SortU, DeclaringThePredefinedUNamesThatSort)
{
    // The symbols are made before parsing, with the manager's own U. If :extrasorts (U) created a
    // separate sort, the parsed a and b would differ from these and the equality would not match.
    const Type *U = tm.get_simple_type("U");
    const Symbol *a = tm.make_symbol("a", U);
    const Symbol *b = tm.make_symbol("b", U);
    EXPECT_EQ(read1("(benchmark u :logic QF_UF :extrasorts (U) :extrafuns ((a U) (b U)) :formula (= a b))"),
              tm.make_equal(tm.make_constant(a), tm.make_constant(b)));
}

} // namespace
