// Annotated SMT-LIB v2 transition systems: what the writer prints, what the
// reader accepts and refuses, and that the two agree.
#include <gtest/gtest.h>

#include <cstdio>

#include "ic3_test_util.h"

namespace {

using ic3_test::Session;

// The symbol is made by name in the session's term manager, so a test can call this again later
// and compare the result by address with terms the handle returns. That works only because the
// manager keeps one object per distinct term.
const drev::Term *bool_var(Session &s, const char *name)
{
    drev::TermManager *tm = s.tm();
    return tm->make_constant(tm->make_symbol(name, tm->get_bool_type()));
}

// Inverse of ic3_test::T: wraps a term for the C interface. The const_cast is needed because the
// handle holds a non-const pointer; the term still belongs to its manager, so nothing is to be
// freed.
drev_term H(const drev::Term *t)
{
    return drev_term{const_cast<drev::Term *>(t)};
}

// Builds a one-variable toggle through the C interface and looks for fragments of the printed text
// instead of comparing it whole, so the names and order of the definitions in between are left
// open.
TEST(Ic3ModelFile, WriterMarksEveryPartAndDefinesEachApplicationOnce)
{
    Session s;
    drev::TermManager *tm = s.tm();
    const drev::Term *x = bool_var(s, "x"), *xn = bool_var(s, "x.next");
    ASSERT_EQ(drev_ic3_add_state_var(s.h, H(x), H(xn)), 0);
    ASSERT_EQ(drev_ic3_set_init(s.h, H(tm->make_not(x))), 0);
    ASSERT_EQ(drev_ic3_set_trans(s.h, H(tm->make_iff(xn, tm->make_not(x)))), 0);
    ASSERT_EQ(drev_ic3_add_invar_property(s.h, H(tm->make_or(x, tm->make_not(x)))), 0);
    char *text = drev_ic3_write_model_string(s.h);
    ASSERT_NE(text, nullptr) << s.error();
    std::string out = text;
    // The returned buffer is the caller's to free, hence the copy into a string first; the checks
    // below read only the copy.
    std::free(text);
    // rfind with position 0 can match only at the very start, so this is a prefix test: the source
    // line must come before anything else.
    EXPECT_EQ(out.rfind("(set-info :source |printed by Drevlin|)\n", 0), 0u) << out;
    EXPECT_NE(out.find("(declare-fun x () Bool)"), std::string::npos) << out;
    EXPECT_NE(out.find("(declare-fun x.next () Bool)"), std::string::npos) << out;
    EXPECT_NE(out.find("(! x :next x.next)"), std::string::npos) << out;
    EXPECT_NE(out.find(":init true)"), std::string::npos) << out;
    EXPECT_NE(out.find(":trans true)"), std::string::npos) << out;
    // The property was added without giving an index; as the first one it is written with index 0.
    EXPECT_NE(out.find(":invar-property 0)"), std::string::npos) << out;
    // The expected ending is 14 characters long, counting the newline, so substr takes exactly the
    // tail of the text.
    EXPECT_EQ(out.substr(out.size() - 14), "(assert true)\n") << out;
    // (not x) occurs in init and trans but is defined once.
    size_t first = out.find("(not ");
    // This must stop the test: with first at npos, first + 1 wraps to 0, the search below would
    // start over, find nothing again and pass without having shown a single definition.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("(not ", first + 1), std::string::npos) << out;
}

// Run 0 puts x.next into the initial condition, run 1 puts the free variable in into the second
// property. Both count as inputs here: a next-state variable is refused in init with the same
// message as a variable that was never paired.
TEST(Ic3ModelFile, WriterRefusesInputsInInitAndProperties)
{
    for (int where = 0; where < 2; ++where) {
        Session s;
        drev::TermManager *tm = s.tm();
        const drev::Term *x = bool_var(s, "x"), *xn = bool_var(s, "x.next"), *in = bool_var(s, "in");
        drev_ic3_add_state_var(s.h, H(x), H(xn));
        drev_ic3_set_init(s.h, H(where == 0 ? tm->make_and(x, xn) : x));
        // The transition relation reads the input in both runs, and neither expected error
        // mentions it: the refusal concerns init and the properties only.
        drev_ic3_set_trans(s.h, H(tm->make_iff(xn, in)));
        drev_ic3_add_property(s.h, H(x), 1);
        drev_ic3_add_property(s.h, H(where == 1 ? tm->make_or(x, in) : x), 2);
        // A temporary file has no name to clean up; it is gone once closed.
        FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(drev_ic3_write_model_file(s.h, f), -1);
        // The position also counts bytes still in the stream's buffer, so output begun before the
        // refusal would show even if it was never flushed. The writer therefore has to check the
        // whole model before it prints.
        EXPECT_EQ(std::ftell(f), 0L) << "nothing is written";
        std::fclose(f);
        // The offending property is the second one added and the message calls it 1: it counts
        // from zero.
        EXPECT_EQ(s.error(), where == 0 ? "init formula can't contain inputs" : "invar property 1 can't contain inputs");
    }
}

const std::string header = "(declare-fun x () Bool)(declare-fun y () Bool)(declare-fun z () Bool)\n";

TEST(Ic3ModelFile, ReaderAnnotationsAndTheirErrors)
{
    // An error text is compared in full, line number included. An empty one asks only that the
    // read fails with some message, as for the syntax error, whose wording is left open.
    struct {
        const char *name;
        std::string script;
        const char *error; // null: read succeeds
    } cases[] = {
        {"bad init value", header + "(define-fun a () Bool (! x :init yes))", "bad value for :init annotation: yes (line: 2)"},
        {"bad index", header + "(define-fun a () Bool (! x :invar-property abc))", "bad index value: abc (line: 2)"},
        {"index too large", header + "(define-fun a () Bool (! x :invar-property 99999999999))",
         "bad index value: 99999999999 (line: 2)"},
        // a property's index is the number its verdicts are reported under
        {"negative index", header + "(define-fun a () Bool (! x :invar-property -1))", "bad index value: -1 (line: 2)"},
        {"negative liveness index", header + "\n(define-fun a () Bool (! x :live-property  -7abc))",
         "bad index value: -7abc (line: 3)"},
        // a k-zeno bound names the property it is for, by its index
        {"negative bound index",
         header + "(define-fun p () Bool (! x :live-property 0))\n(define-fun b () Bool (! y :kzeno-bound -1))",
         "bad index value: -1 (line: 3)"},
        {"two time vars",
         header + "(define-fun a () Bool (! x :kzeno-time-var true))(define-fun b () Bool (! y :kzeno-time-var true))",
         "model can contain at most one time var"},
        {"syntax error", header + "(define-fun a () Bool (! x :init true)", ""},
        // an index names one property, a symbol one declaration, a definition its sort
        {"index given twice",
         header + "(define-fun a () Bool (! x :invar-property 4))\n(define-fun b () Bool (! y :live-property 4))",
         "property index 4 given twice (line: 3)"},
        {"redeclared state variable", header + "(declare-fun y () Bool)\n(define-fun a () Bool (! y :next z))",
         "symbol `y' already declared (line: 2)"},
        {"definition of another sort", header + "(define-fun a () Int (! x :invar-property 0))",
         "the body of `a' is of sort Bool, not Int (line: 2)"},
        // only a declared variable has a next-state copy: an application or
        // a value was paired, and refused later for what the pair collided with
        {"next of an application", header + "(define-fun s () Bool (! x :next y))\n(define-fun t () Bool (! (not x) :next y))",
         "the term annotated with :next is not a variable (line: 3)"},
        {"next of a value", header + "(define-fun t () Bool (! true :next y))",
         "the term annotated with :next is not a variable (line: 2)"},
        // a parameter and the time variable are variables too
        {"param of an application", header + "\n(define-fun a () Bool (! (and x y) :param true))",
         "the term annotated with :param is not a variable (line: 3)"},
        {"param of a value", header + "(define-fun a () Bool (! false :param true))",
         "the term annotated with :param is not a variable (line: 2)"},
        {"time var of an application",
         header + "(define-fun s () Bool (! x :next y))\n(define-fun a () Bool (! (or x z) :kzeno-time-var true))",
         "the term annotated with :kzeno-time-var is not a variable (line: 3)"},
        {"unknown keyword ignored", header + "(define-fun a () Bool (! x :colour blue))", nullptr},
        // what a condition or a property annotates is a formula
        {"property of no formula",
         "(declare-fun n () Int)\n(define-fun a () Int (! n :invar-property 0))",
         "the term annotated with :invar-property is not Boolean (line: 2)"},
        {"transition of no formula", "(declare-fun n () Int)\n(declare-fun m () Int)\n(define-fun t () Int (! n :trans true))",
         "the term annotated with :trans is not Boolean (line: 3)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own environment: the scripts share the header, and declaring a
        // symbol twice is itself an error.
        Session s;
        int r = drev_ic3_read_model_string(s.h, c.script.c_str());
        if (!c.error) {
            EXPECT_EQ(r, 0) << s.error();
        } else {
            EXPECT_EQ(r, -1);
            if (*c.error) {
                EXPECT_EQ(s.error(), c.error);
            }
            // Holds for the case with the empty expected text too: no refusal may go without a
            // message.
            EXPECT_FALSE(s.error().empty());
        }
    }
}

TEST(Ic3ModelFile, ReaderOrdersPropertiesByIndexAndPairsNextStateNames)
{
    // The live property is written second but has the lower index, 2 against 5. Its index text
    // "2abc" is read up to the first non-digit, while "abc" or "-7abc" is refused. The bars in
    // |x.n| only quote the symbol, so it is found below as x.n.
    Session s(header +
              "(define-fun a () Bool (! (and x y) :invar-property 5))\n"
              "(define-fun b () Bool (! (or x y) :live-property   2abc))\n"
              "(define-fun sx () Bool (! x :next |x.n|))\n"
              "(define-fun sy () Bool (! y :next y.n))\n"
              "(define-fun i1 () Bool (! (not x) :init true))(define-fun i2 () Bool (! (not y) :init true))\n");
    // The constructor reports a failed read without ending the test, so this check is what stops
    // it before properties are asked for that do not exist.
    ASSERT_EQ(drev_ic3_num_properties(s.h), 2);
    EXPECT_EQ(drev_ic3_get_property_kind(s.h, 0), 2) << "index 2 comes first";
    EXPECT_EQ(drev_ic3_get_property_kind(s.h, 1), 1);
    drev::TermManager *tm = s.tm();
    // Undeclared next-state names are declared with the state variable's sort.
    ASSERT_NE(tm->get_signature()->find("x.n"), nullptr);
    ASSERT_NE(tm->get_signature()->find("y.n"), nullptr);
    // Two :init terms: true, then each conjunct in order.
    const drev::Term *init = ic3_test::T(drev_ic3_get_init(s.h));
    // Built with the same make_and calls in the order expected of the reader, so any
    // simplification by the manager, such as dropping the leading true, affects both sides alike.
    const drev::Term *expected =
        tm->make_and(tm->make_and(tm->get_true_term(), tm->make_not(bool_var(s, "x"))), tm->make_not(bool_var(s, "y")));
    // Compares addresses, not structure: equal terms of one manager are the same object.
    EXPECT_EQ(init, expected);
    // The state variables come back after init (the trans is true).
    ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
    ASSERT_EQ(drev_ic3_num_state_vars(s.h), 2);
    for (int i = 0; i < 2; ++i) {
        drev_term st, nx;
        ASSERT_EQ(drev_ic3_get_state_var(s.h, i, &st, &nx), 0);
        // Checks the pairing by name, whichever variable comes first: x must come with x.n and y
        // with y.n.
        EXPECT_EQ(std::string(ic3_test::T(st)->get_symbol()->get_name()) + ".n",
                  ic3_test::T(nx)->get_symbol()->get_name());
        if (i == 1) {
            drev_term first;
            drev_ic3_get_state_var(s.h, 0, &first, nullptr);
            // Being strict, this also shows that the two pairs differ; the name check above would
            // accept the same pair returned twice.
            EXPECT_LT(ic3_test::T(first)->id, ic3_test::T(st)->id) << "pairs are sorted by the state variable";
        }
    }
}

// The second script holds no property, so a reader that cleared or replaced the model before the
// read had succeeded would leave a count of 0 instead of 1.
TEST(Ic3ModelFile, FailedReadKeepsTheModel)
{
    Session s(header + "(define-fun a () Bool (! x :invar-property 0))");
    // Fixes the count before the failing read; without it the same check at the end would not show
    // that anything was kept.
    ASSERT_EQ(drev_ic3_num_properties(s.h), 1);
    EXPECT_EQ(drev_ic3_read_model_string(s.h, (header + "(define-fun a () Bool (! x :init 1))").c_str()), -1);
    EXPECT_EQ(drev_ic3_num_properties(s.h), 1);
}

} // namespace
