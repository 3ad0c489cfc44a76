#include <gtest/gtest.h>

#include <cctype>

#include "../simplify/z3_util.h"
#include "parsers_test_util.h"
#include "smt/la/la_test_util.h"

using namespace drev;

namespace {

struct PrinterTest : ::testing::Test, drev::test::ParsersFixture {
    // (f (+ x 1)) with the identities x 3, 1 4, the sum 5, the application 6.
    const Term *example()
    {
        const Symbol *x = tm.make_symbol("x", Int);
        const Symbol *f = fun("f", {Int}, Bool);
        const Term *xt = tm.make_constant(x);
        const Term *sum = tm.make_plus(xt, num(1));
        const Term *t = app(f, {sum});
        EXPECT_EQ(xt->id, 3u);
        EXPECT_EQ(sum->id, 5u);
        EXPECT_EQ(t->id, 6u);
        return t;
    }

    std::string formula2(const Term *t, bool defines, const PrinterConfig *options = nullptr)
    {
        SmtLib2TermPrinter p(&tm, options, "QF_UFLIA", "", defines);
        std::ostringstream out;
        p.print_formula(out, t);
        return out.str();
    }
    std::string term2(const Term *t, const PrinterConfig *options = nullptr)
    {
        SmtLib2TermPrinter p(&tm, options, "", "", true);
        std::ostringstream out;
        p.print_term(out, t);
        return out.str();
    }
    std::string body2(const Term *t)
    {
        SmtLib2TermPrinter p(&tm, nullptr, "L", "sat", true);
        std::ostringstream out;
        p.print_body(out, t, false);
        return out.str();
    }
    std::string body1(const Term *t)
    {
        SmtLib1TermPrinter p(&tm, nullptr, "L", "sat");
        std::ostringstream out;
        p.print_body(out, t, false);
        return out.str();
    }
    std::string term1(const Term *t)
    {
        SmtLib1TermPrinter p(&tm, nullptr, "", "");
        std::ostringstream out;
        p.print_term(out, t);
        return out.str();
    }
    template <class F>
    std::string printer_error(F f)
    {
        try {
            f();
        } catch (const TermPrinter::error &e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(PrinterTest, V2ScriptWithDefineFunAndLet)
{
    const Term *t = example();
    const std::string head = "(set-logic QF_UFLIA)\n"
                             "(set-info :source |printed by Drevlin|)\n"
                             "(declare-fun x () Int)\n"
                             "(declare-fun f (Int) Bool)\n";
    EXPECT_EQ(formula2(t, true), head + "(define-fun .def_5 () Int (+ x 1))\n"
                                        "(define-fun .def_6 () Bool (f .def_5))\n"
                                        "(assert .def_6)\n");
    EXPECT_EQ(formula2(t, false), head + "(assert (let ((.def_5 (+ x 1)))\n"
                                         "(let ((.def_6 (f .def_5)))\n"
                                         ".def_6)))\n");
    SmtLib2TermPrinterNoDefines nodefs(&tm, nullptr, "QF_UFLIA");
    std::ostringstream out;
    nodefs.print_formula(out, t);
    EXPECT_EQ(out.str(), formula2(t, false));
}

TEST_F(PrinterTest, V2BodyTermAndAssertion)
{
    const Term *t = example();
    SmtLib2TermPrinter p(&tm, nullptr, "QF_UFLIA", "sat", true);
    std::ostringstream body;
    p.print_body(body, t, false);
    EXPECT_EQ(body.str(), "(let ((.def_5 (+ x 1))) (let ((.def_6 (f .def_5))) .def_6))\n");
    EXPECT_EQ(term2(t), "(f (+ x 1))");

    std::ostringstream a1;
    p.print_assertion(a1, t, ":named a");
    EXPECT_EQ(a1.str(), "(define-fun .def_5 () Int (+ x 1))\n"
                        "(define-fun .def_6 () Bool (f .def_5))\n"
                        "(assert (! .def_6 :named a))\n");
    std::ostringstream a2;
    p.print_assertion(a2, t, ":named a");
    EXPECT_EQ(a2.str(), "(assert (! .def_6 :named a))\n");
}

TEST_F(PrinterTest, V1BenchmarkBodyAndTerm)
{
    const Term *t = example();
    SmtLib1TermPrinter p(&tm, nullptr, "QF_UFLIA", "");
    std::ostringstream out;
    p.print_formula(out, t);
    EXPECT_EQ(out.str(), "(benchmark unnamed\n"
                         ":logic QF_UFLIA\n"
                         ":source { printed by Drevlin }\n"
                         ":extrafuns ((x Int))\n"
                         ":extrapreds ((f Int ))\n"
                         "\n:formula\n"
                         "(let (?def_5 (+ x 1))\n"
                         "(flet ($def_6 (f ?def_5))\n"
                         "\n$def_6\n"
                         "))\n"
                         ")\n");
    std::ostringstream body;
    p.print_body(body, t, false);
    EXPECT_EQ(body.str(), "(let (?def_5 (+ x 1)) (flet ($def_6 (f ?def_5)) $def_6))");
    EXPECT_EQ(term1(t), "(f (+ x 1))");

    SmtLib1TermPrinter h(&tm, nullptr, "QF_LRA", "sat");
    std::ostringstream header;
    h.print_formula(header, var("p", Bool));
    EXPECT_EQ(header.str(), "(benchmark unnamed\n:status sat\n:logic QF_LRA\n:source { printed by Drevlin }\n"
                            ":extrapreds ((p))\n\n:formula\n\np\n\n)\n");
}

TEST_F(PrinterTest, SharedTermsConstantsAndNameClashes)
{
    const Term *p = var("p", Bool);
    EXPECT_EQ(formula2(p, true), "(set-logic QF_UFLIA)\n(set-info :source |printed by Drevlin|)\n"
                                 "(declare-fun p () Bool)\n(assert p)\n");
    const Term *x = var("x", Int);
    const Term *s = tm.make_plus(x, num(2));
    const Term *t = tm.make_leq(s, tm.make_times(num(3), s));
    // A declared symbol takes the name the definition would have had.
    tm.make_symbol(".def_" + std::to_string(s->id), Int);
    tm.make_symbol(".def_" + std::to_string(s->id) + "_", Int);
    const std::string name = ".def_" + std::to_string(s->id) + "__";
    std::string text = formula2(t, true);
    EXPECT_NE(text.find("(define-fun " + name + " () Int (+ x 2))\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(<= " + name + " .def_"), std::string::npos) << text;
    EXPECT_EQ(term2(t), "(let ((" + name + " (+ x 2)))\n(<= " + name + " (* 3 " + name + ")))");
}

TEST_F(PrinterTest, SortsAreDeclaredOncePerFormulaUnderFreshNames)
{
    const Type *S = tm.get_simple_type("S");
    const Term *a = var("a", S);
    const Term *b = var("b", S);
    const Term *eq = tm.make_equal(a, b);
    SmtLib2TermPrinter p(&tm, nullptr, "", "", true);
    std::ostringstream first;
    std::ostringstream second;
    p.print_formula(first, eq);
    p.print_formula(second, eq);
    EXPECT_EQ(first.str(), "(set-info :source |printed by Drevlin|)\n(declare-sort U0 0)\n(declare-fun a () U0)\n"
                           "(declare-fun b () U0)\n(define-fun .def_" +
                               std::to_string(eq->id) + " () Bool (= a b))\n(assert .def_" + std::to_string(eq->id) +
                               ")\n");
    EXPECT_NE(second.str().find("(declare-sort U1 0)\n(declare-fun a () U1)"), std::string::npos);
    // the sort's new name reaches the array sorts built on it
    const Type *A = tm.make_array_type(S, Int);
    const Term *same = tm.make_equal(var("m", A), var("n", A));
    std::ostringstream third;
    std::ostringstream fourth;
    p.print_formula(third, same);
    p.print_formula(fourth, same);
    for (const auto &[text, sort] : {std::pair{third.str(), "U2"}, std::pair{fourth.str(), "U3"}}) {
        EXPECT_NE(text.find("(declare-sort " + std::string(sort) + " 0)\n"), std::string::npos) << text;
        EXPECT_NE(text.find("(declare-fun m () (Array " + std::string(sort) + " Int))"), std::string::npos) << text;
        EXPECT_NE(text.find("(declare-fun n () (Array " + std::string(sort) + " Int))"), std::string::npos) << text;
    }
}

TEST_F(PrinterTest, IntArgumentsOfRealPositionsAreCoercedInV2Only)
{
    const Term *x = var("x", Int);
    const Term *r = var("r", Real);
    const Term *s = tm.make_plus(x, r);
    const std::string d = std::to_string(s->id);
    EXPECT_EQ(body2(s), "(let ((.def_" + d + " (+ (to_real x) r))) .def_" + d + ")\n");
    EXPECT_EQ(body1(s), "(let (?def_" + d + " (+ x r)) ?def_" + d + ")");
    // The plain writer of print_term adds no coercion.
    EXPECT_EQ(term2(s), "(+ x r)");
}

TEST_F(PrinterTest, AnnotationsMakeDefinitionsOfConstants)
{
    const Term *x = var("x", Int);
    const Term *t = tm.make_leq(x, num(4));
    SmtLib2TermPrinter::Annotations ann;
    ann[x].emplace_back("next", "x.next");
    SmtLib2TermPrinter p(&tm, nullptr, "", "", true, &ann);
    std::ostringstream out;
    p.print_formulas(out, {t});
    const std::string dx = ".def_" + std::to_string(x->id);
    const std::string dt = ".def_" + std::to_string(t->id);
    EXPECT_EQ(out.str(), "(set-info :source |printed by Drevlin|)\n(declare-fun x () Int)\n"
                         "(define-fun " + dx + " () Int (! x :next x.next))\n"
                         "(define-fun " + dt + " () Bool (<= " + dx + " 4))\n(assert true)\n");
    std::ostringstream empty;
    SmtLib2TermPrinter q(&tm, nullptr, "", "", true);
    q.print_formulas(empty, {});
    EXPECT_EQ(empty.str(), "(set-info :source |printed by Drevlin|)\n(assert true)\n");
}

// Formulas that share sub-terms (and a plain constant among them), printed
// with one assertion each, with define-fun commands and with let bindings:
// z3 and our reader take the script for the same formulas. z3 finds the
// printed assertions equivalent to their conjunction, written by the plain
// term writer; the conjunction our reader makes of the script is
// equivalent to it too.
TEST_F(PrinterTest, EachFormulaAssertedWithItsOwnBindings)
{
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    const Term *p = var("p", Bool);
    const Term *s = tm.make_plus(x, num(1));
    const Term *fs = app(fun("f", {Int}, Int), {s});
    const std::vector<const Term *> formulas{
        tm.make_leq(s, y), p, tm.make_or(tm.make_not(p), tm.make_leq(fs, tm.make_times(num(2), s))),
        tm.make_not(tm.make_equal(fs, tm.make_plus(y, s)))};
    const Term *all = tm.get_true_term();
    for (const Term *f : formulas) all = tm.make_and(all, f);
    auto plain = [&](const Term *t) {
        SmtLib2TermPrinter q(&tm, nullptr, "", "", true);
        std::ostringstream out;
        q.print_term(out, t);
        return out.str();
    };
    for (bool defines : {true, false}) {
        SCOPED_TRACE(defines);
        SmtLib2TermPrinter printer(&tm, nullptr, "QF_UFLIA", "", defines);
        std::ostringstream out;
        printer.print_formulas(out, formulas, true);
        const std::string script = out.str();
        size_t asserts = 0;
        for (size_t at = script.find("(assert "); at != std::string::npos; at = script.find("(assert ", at + 1))
            ++asserts;
        EXPECT_EQ(asserts, formulas.size()) << script;
        if (!defines) {
            EXPECT_EQ(script.find("define-fun"), std::string::npos) << script;
        }
        const Term *read = read2(script);
        ASSERT_NE(read, nullptr) << script;
        if (!la_test::have_tool("z3")) continue;
        EXPECT_EQ(la_test::run_oracle("z3", script + "(assert (not " + plain(all) + "))\n(check-sat)\n"), "unsat")
            << script;
        EXPECT_EQ(la_test::run_oracle("z3", script + "(check-sat)\n"), "sat") << script;
        SmtLib2TermPrinter judge(&tm, nullptr, "QF_UFLIA", "", true);
        std::ostringstream same;
        judge.print_formula(same, tm.make_not(tm.make_iff(read, all)));
        EXPECT_EQ(la_test::run_oracle("z3", same.str() + "(check-sat)\n"), "unsat") << script << same.str();
    }
    // SMT-LIB v1 has a single formula per benchmark
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    std::ostringstream v1_out;
    EXPECT_NE(printer_error([&] { v1.print_formulas(v1_out, formulas, true); }), "");
    std::ostringstream one;
    v1.print_formulas(one, {formulas[0]}, true);
    EXPECT_NE(read1(one.str()), nullptr) << one.str();
}

TEST_F(PrinterTest, BitVectorNumeralFormats)
{
    const Term *ten = tm.make_bv_number(Number(10), 8);
    const Term *six = tm.make_bv_number(Number(10), 6);
    PrinterConfig c;
    struct Case {
        int format;
        const Term *t;
        const char *text;
    } cases[] = {
        {0, ten, "(_ bv10 8)"}, {1, ten, "#b00001010"}, {2, ten, "#x0a"}, {2, six, "#b001010"}, {7, ten, "(_ bv10 8)"},
    };
    for (const Case &k : cases) {
        c.bv_number_format = k.format;
        EXPECT_EQ(term2(k.t, &c), k.text) << k.format;
    }
    EXPECT_EQ(term2(ten), "(_ bv10 8)");
    EXPECT_EQ(term1(ten), "bv10[8]");
    // Values of 64 bits and more.
    c.bv_number_format = 2;
    const Term *big = tm.make_bv_number(Number::pow2(70), 72);
    EXPECT_EQ(term2(big, &c), "#x400000000000000000");
}

TEST_F(PrinterTest, FloatNumeralFormats)
{
    const Term *one = tm.make_fp_number(Number(1065353216), 8, 23);
    const Term *negzero = tm.make_fp_number(Number::pow2(31), 8, 23);
    PrinterConfig c;
    EXPECT_EQ(term2(one), "((_ to_fp 8 24) (_ bv1065353216 32))");
    c.fp_number_format = 1;
    EXPECT_EQ(term2(one, &c), "(fp #b0 #b01111111 #b00000000000000000000000)");
    EXPECT_EQ(term2(negzero, &c), "(fp #b1 #b00000000 #b00000000000000000000000)");
    c.fp_number_format = 2;
    EXPECT_EQ(term2(one, &c), "((_ to_fp 8 24) RTZ 1)");
    EXPECT_EQ(term2(negzero, &c), "((_ to_fp 8 24) RTZ (- 0))");
    for (int format : {0, 1, 2}) {
        c.fp_number_format = format;
        EXPECT_EQ(term2(tm.make_fp_plus_inf(8, 23), &c), "(_ +oo 8 24)");
        EXPECT_EQ(term2(tm.make_fp_minus_inf(8, 23), &c), "(_ -oo 8 24)");
        EXPECT_EQ(term2(tm.make_fp_nan(8, 23), &c), "(_ NaN 8 24)");
    }
}

TEST_F(PrinterTest, NumbersNamesAndOperators)
{
    SmtLib2TermPrinter v2(&tm, nullptr, "", "", true);
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    EXPECT_EQ(v2.number_text(Number(-3)), "(- 3)");
    EXPECT_EQ(v2.number_text(Number(1, 3)), "(/ 1 3)");
    EXPECT_EQ(v2.number_text(Number(-1, 3)), "(- (/ 1 3))");
    EXPECT_EQ(v1.number_text(Number(-3)), "(~ 3)");
    EXPECT_EQ(v1.number_text(Number(-1, 2)), "(~ (/ 1 2))");
    const std::pair<const char *, const char *> v2_names[] = {
        {"x", "x"}, {"x.next", "x.next"}, {"a!1", "a!1"}, {"1x", "|1x|"}, {"a b", "|a b|"}, {"a|b", "|a\\|b|"}, {"", ""},
    };
    for (const auto &n : v2_names) {
        EXPECT_EQ(v2.quote_name(n.first), n.second);
    }
    EXPECT_EQ(v1.quote_name("x'"), "x_h39_");
    EXPECT_EQ(v1.quote_name("1x"), "_1x");
    EXPECT_EQ(v2.print_symbol_name(tm.get_iff_symbol()), "=");
    EXPECT_EQ(v1.print_symbol_name(tm.get_iff_symbol()), "iff");
    EXPECT_EQ(v2.print_symbol_name(tm.get_floor_symbol()), "to_int");
    EXPECT_EQ(v1.print_symbol_name(tm.get_floor_symbol()), "to_int");
    const Term *v = var("v", tm.make_bv_type(8));
    const Term *x = var("x", Int);
    struct Case {
        const Term *t;
        const char *v2;
        const char *v1;
    } cases[] = {
        {tm.make_bv_extract(7, 2, v), "((_ extract 7 2) v)", "(extract[7:2] v)"},
        {tm.make_bv_zero_extend(3, v), "((_ zero_extend 3) v)", "(zero_extend[3] v)"},
        {tm.make_bv_sign_extend(3, v), "((_ sign_extend 3) v)", "(sign_extend[3] v)"},
        {tm.make_bv_rotate_left(2, v), "((_ rotate_left 2) v)", "(rotate_left[2] v)"},
        {tm.make_bv_rotate_right(2, v), "((_ rotate_right 2) v)", "(rotate_right[2] v)"},
        {tm.make_bv_ult(v, v), "(bvult v v)", "(bvult v v)"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(term2(k.t), k.v2);
        EXPECT_EQ(term1(k.t), k.v1);
    }
    EXPECT_EQ(term2(tm.make_int_to_bv(8, x)), "((_ to_bv 8) x)");
    const Term *c = tm.make_int_modular_congruence(Number(3), x, num(1));
    const std::string d = std::to_string(c->id);
    EXPECT_EQ(body2(c), "(let ((.def_" + d + " ((_ divisible 3) (- x 1)))) .def_" + d + ")\n");
    EXPECT_EQ(body1(c), "(flet ($def_" + d + " (divisible[3] (- x 1))) $def_" + d + ")");
    // A congruence with 0, as the readers make it, is written without the subtraction.
    const Term *c0 = tm.make_int_modular_congruence(Number(3), x, num(0));
    const std::string d0 = std::to_string(c0->id);
    EXPECT_EQ(body2(c0), "(let ((.def_" + d0 + " ((_ divisible 3) x))) .def_" + d0 + ")\n");
}

TEST_F(PrinterTest, V1RejectsWhatItCannotSay)
{
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    EXPECT_EQ(printer_error([&] { v1.print_sort(Bool); }), "SMT-LIB v1 format doesn't have an explicit Bool type");
    const Type *fp = tm.make_fp_type(8, 23);
    EXPECT_EQ(printer_error([&] { v1.print_sort(fp); }), "type " + fp->to_string() + " unsupported in SMT-LIB v1");
    const Type *bad_index = tm.make_array_type(Real, Int);
    EXPECT_EQ(printer_error([&] { v1.print_sort(bad_index); }), "unsupported index type for Array: Real");
    const Type *bad_element = tm.make_array_type(tm.make_bv_type(4), Int);
    EXPECT_EQ(printer_error([&] { v1.print_sort(bad_element); }), "unsupported element type for Array: Int");
    EXPECT_EQ(v1.print_sort(tm.make_array_type(tm.make_bv_type(32), tm.make_bv_type(8))), "Array[32:8]");
    EXPECT_EQ(v1.print_sort(tm.make_function_type({Int}, Bool)), "Int ");
    EXPECT_EQ(printer_error([&] { term1(tm.make_fprounding_even()); }),
              std::string("can't print interpreted symbol ") + tm.get_fprounding_even_symbol()->name +
                  "in SMT-LIB format");
    EXPECT_NE(printer_error([&] { term1(tm.make_fp_number(Number(0), 8, 23)); }), "");
}

} // namespace

// Asked to, print_term writes a chain of binary conjunctions or disjunctions
// as one application, operands in order; a link that a binding names stays
// one operand, and the default keeps the nesting (which reads back as the
// same term).
TEST_F(PrinterTest, ChainsOfConnectivesFlattenOnRequest)
{
    auto var = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, Bool)); };
    auto count = [](const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
        return n;
    };
    const Term *a = var("a"), *b = var("b"), *c = var("c"), *d = var("d");
    const Term *inner = tm.make_or(c, d);
    const Term *chain = tm.make_and(a, tm.make_and(b, tm.make_and(inner, tm.make_or(inner, a))));
    SmtLib2TermPrinter p(&tm, nullptr, "", "", false);
    std::ostringstream nested;
    p.print_term(nested, chain);
    EXPECT_EQ(count(nested.str(), "(and "), 3u) << nested.str();
    p.flatten_chains = true;
    std::ostringstream flat;
    p.print_term(flat, chain);
    const std::string text = flat.str();
    EXPECT_EQ(count(text, "(and "), 1u) << text;
    // the shared disjunction is bound once and named in the other one
    EXPECT_EQ(count(text, "(or "), 2u) << text;
    EXPECT_EQ(count(text, "(let "), 1u) << text;
    for (const char *v : {" a", " b", " c", " d"}) EXPECT_NE(text.find(v), std::string::npos) << v << " in " << text;
}

// So is a chain of binary sums, as the arithmetic interpolants build their
// bounds; a partial sum that only sums share is written out in each of
// them, and what it holds is named where it is then written twice.
TEST_F(PrinterTest, ChainsOfSumsFlattenOnRequest)
{
    auto count = [](const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
        return n;
    };
    const Term *x = tm.make_constant(tm.make_symbol("x", Int)), *y = tm.make_constant(tm.make_symbol("y", Int));
    const Term *z = tm.make_constant(tm.make_symbol("z", Int)), *w = tm.make_constant(tm.make_symbol("w", Int));
    const Term *xy = tm.make_plus(tm.make_times(num(2), x), y);
    const Term *both = tm.make_and(tm.make_leq(tm.make_plus(tm.make_plus(xy, z), w), num(7)),
                                   tm.make_leq(tm.make_plus(xy, w), num(5)));
    SmtLib2TermPrinter p(&tm, nullptr, "", "", false);
    std::ostringstream nested;
    p.print_term(nested, both);
    EXPECT_EQ(count(nested.str(), "(+ "), 4u) << nested.str();
    p.flatten_chains = true;
    std::ostringstream flat;
    p.print_term(flat, both);
    const std::string text = flat.str();
    // one sum per bound, 2x named as both write it
    EXPECT_EQ(count(text, "(+ "), 2u) << text;
    EXPECT_EQ(count(text, "(* 2 x)"), 1u) << text;
    EXPECT_EQ(count(text, "(let "), 1u) << text;
    for (const char *v : {" x", " y", " z", " w", " 7", " 5"})
        EXPECT_NE(text.find(v), std::string::npos) << v << " in " << text;
}

namespace {

// The applications of a printed term, a bound name's term once and each
// binding as one, as the interpolation benchmark counts them.
size_t printed_applications(const std::string &text)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '(') continue;
        // a binding list, a binding and the constant (- k) are no applications
        if (text.compare(i, 3, "((.") == 0 || text.compare(i, 2, "(.") == 0) continue;
        if (text.compare(i, 3, "(- ") == 0 && i + 3 < text.size() && std::isdigit(text[i + 3])) continue;
        ++n;
    }
    return n;
}

} // namespace

// Asked to flatten, the printer writes the n-ary applications that the
// binary links stand for: a sub-conjunction that only conjunctions share
// (the and-inverter graph hands back such sharing) is written inside each,
// an operand met twice in one conjunction is written once, and the negation
// of a bound written nowhere else is the strict bound the other way. z3
// reads the text as the same formula.
TEST_F(PrinterTest, SharedLinksOfChainsAreWrittenInEachParentOnRequest)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const Term *x = tm.make_constant(tm.make_symbol("x", Int)), *y = tm.make_constant(tm.make_symbol("y", Int));
    const Term *p = tm.make_constant(tm.make_symbol("p", Bool)), *q = tm.make_constant(tm.make_symbol("q", Bool));
    const Term *r = tm.make_constant(tm.make_symbol("r", Bool));
    const Term *low = tm.make_leq(num(3), x), *high = tm.make_leq(y, num(9));
    const Term *common = tm.make_and(low, high);
    // two conjunctions over the same pair, one holding p again, and the
    // negation of a bound of x and y seen only there
    const Term *one = tm.make_and(common, tm.make_and(p, tm.make_and(p, q)));
    const Term *two = tm.make_and(tm.make_not(tm.make_leq(x, y)), tm.make_and(r, common));
    const Term *f = tm.make_or(one, two);
    SmtLib2TermPrinter printer(&tm, nullptr, "", "", false);
    std::ostringstream nested, flat;
    printer.print_term(nested, f);
    printer.flatten_chains = true;
    printer.print_term(flat, f);
    const std::string text = flat.str();
    // (or (and L H p q) (and (< y x) r L H)) with L and H named: the or,
    // two ands, the strict bound and the two bounds with their bindings
    EXPECT_EQ(printed_applications(text), 8u) << text;
    EXPECT_LT(printed_applications(text), printed_applications(nested.str())) << nested.str();
    EXPECT_EQ(text.find("(not "), std::string::npos) << text;
    EXPECT_NE(text.find("(< y x)"), std::string::npos) << text;
    // the text and the term are one formula, z3 says
    std::ostringstream script;
    script << "(declare-const x Int)(declare-const y Int)(declare-const p Bool)(declare-const q Bool)"
           << "(declare-const r Bool)(assert (not (= " << text << " " << nested.str() << ")))(check-sat)";
    const std::vector<std::string> verdict = drev::test::run_z3(script.str());
    ASSERT_FALSE(verdict.empty()) << script.str();
    EXPECT_EQ(verdict.front(), "unsat") << script.str();
}

// Links that only conjunctions share, nested in one another: each link is
// met along every path through the ones above it, 2^64 paths here, and the
// walk of the top conjunction has to meet each link once to end at all.
// The operands come out once each.
TEST_F(PrinterTest, NestedSharedLinksArePrintedInOneWalkEach)
{
    auto var = [&](const std::string &n) { return tm.make_constant(tm.make_symbol(n, Bool)); };
    const Term *t = tm.make_and(var("a"), var("b"));
    for (int k = 0; k < 64; ++k) {
        const Term *c = var("c" + std::to_string(k)), *d = var("d" + std::to_string(k));
        t = tm.make_and(tm.make_and(t, c), tm.make_and(t, d));
    }
    SmtLib2TermPrinter p(&tm, nullptr, "", "", false);
    p.flatten_chains = true;
    std::ostringstream out;
    p.print_term(out, t);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("(and ", 0), 0u) << text.substr(0, 200);
    EXPECT_EQ(text.find("(let "), std::string::npos) << text.substr(0, 200);
    for (const char *v : {" a", " b", " c0 ", " d0 ", " c63", " d63"}) {
        const size_t at = text.find(v);
        EXPECT_NE(at, std::string::npos) << v;
        EXPECT_EQ(text.find(v, at + 1), std::string::npos) << v << " twice";
    }
}

// In the same mode a linear bound takes its negative summands to the right
// and its constant to the side where it is positive; z3 reads both forms as
// the same bound.
TEST_F(PrinterTest, BoundsWithNegativeSummandsBalanceOnRequest)
{
    const Term *x = tm.make_constant(tm.make_symbol("x", Int)), *y = tm.make_constant(tm.make_symbol("y", Int));
    const Term *z = tm.make_constant(tm.make_symbol("z", Int));
    const Term *diff = tm.make_plus(x, tm.make_times(num(-1), y));
    const Term *scaled = tm.make_plus(tm.make_times(num(2), x), tm.make_times(num(-3), z));
    SmtLib2TermPrinter p(&tm, nullptr, "", "", false);
    p.flatten_chains = true;
    auto text = [&](const Term *t) {
        std::ostringstream out;
        p.print_term(out, t);
        return out.str();
    };
    EXPECT_EQ(text(tm.make_leq(diff, num(-3))), "(<= (+ x 3) y)");
    EXPECT_EQ(text(tm.make_leq(diff, num(4))), "(<= x (+ y 4))");
    EXPECT_EQ(text(tm.make_leq(scaled, num(0))), "(<= (* 2 x) (* 3 z))");
    // no negative summand: as it is
    EXPECT_EQ(text(tm.make_leq(tm.make_plus(x, y), num(1))), "(<= (+ x y) 1)");
}

namespace {

// A distinct that the reader expanded into the disequalities of its pairs
// (quadratic in its operands) is printed as distinct, in the let form and
// as definitions, and by the plain term printer, and reads back as the same term; conjunctions of
// disequalities that are not such an expansion keep their form. SMT-LIB v1
// has no distinct over formulas.
TEST_F(PrinterTest, ExpandedDistinctIsPrintedAsDistinct)
{
    const std::string decls = "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
                              "(declare-fun w () Int)(declare-fun f (Int) Int)"
                              "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)";
    auto count = [](const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
        return n;
    };
    struct Case {
        const char *assertion;
        int distincts; // -1: as the reader's terms fall, the round trip only
    } cases[] = {
        {"(distinct x y z)", 1},
        {"(distinct x (f y) (+ z 1) w)", 1},
        {"(distinct p q r)", 1},
        {"(and (distinct x y z) (distinct y z w) (distinct (f x) (f y) (f z) (f w) x))", 3},
        {"(or (distinct x y z) (not (distinct z y x)))", 2},
        {"(distinct x y)", 0},
        {"(and (not (= x y)) (not (= x z)))", 0},
        {"(and (not (= x y)) (not (= y z)) (not (= x z)))", 0},
        {"(and (not (= x y)) (not (= x z)) (not (= x w)))", 0},
        {"(and (not (= x y)) (not (= x z)) (= y z))", 0},
        {"(and (not (= x y)) (not (= x z)) (not (= y z)) (not (= x w)))", 1},
        {"(and (not (= x w)) (not (= x y)) (not (= x z)) (not (= y z)))", 0},
        {"(and (not (= x y)) (not (= x z)) (not (= y z)) (not (= x w)) (not (= y w)) (not (= z w)))", 1},
        {"(and (not (= x y)) (not (= x z)) (not (= y z)) (not (= x w)) (not (= y w)) (not (= z x)))", 1},
        {"(and (not (= x y)) (not (= x z)) (not (= y z)) (not (= x w)) (not (= w y)) (not (= z w)))", -1},
    };
    for (const Case &c : cases) {
        const Term *t = read2(decls + "(assert " + c.assertion + ")");
        for (bool defines : {false, true}) {
            const std::string text = formula2(t, defines);
            if (c.distincts >= 0) {
                EXPECT_EQ(count(text, "(distinct "), size_t(c.distincts)) << c.assertion << "\n" << text;
            }
            EXPECT_EQ(read2(text), t) << c.assertion << "\n" << text;
        }
        // the plain term printer too
        const std::string text = term2(t);
        if (c.distincts >= 0) {
            EXPECT_EQ(count(text, "(distinct "), size_t(c.distincts)) << c.assertion << "\n" << text;
        }
        EXPECT_EQ(read2(decls + "(assert " + text + ")"), t) << c.assertion << "\n" << text;
    }
    // linear in the operands: 60 of them, not their 1770 pairs
    std::string many = "(distinct";
    for (int i = 0; i < 60; ++i) many += " (f " + std::to_string(i) + ")";
    const Term *wide = read2(decls + "(assert " + many + "))");
    const std::string wide_text = term2(wide);
    EXPECT_LT(wide_text.size(), 1000u) << wide_text.substr(0, 200);
    EXPECT_EQ(read2(decls + "(assert " + wide_text + ")"), wide);
    const Term *formulas = read2(decls + "(assert (distinct p q r))");
    const std::string v1 = body1(formulas);
    EXPECT_EQ(count(v1, "distinct"), 0u) << v1;
    const Term *terms = read2(decls + "(assert (distinct x y z))");
    EXPECT_EQ(count(body1(terms), "(distinct "), 1u) << body1(terms);
}

} // namespace
