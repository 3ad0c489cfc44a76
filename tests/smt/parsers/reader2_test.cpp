/*
 * Feeds small SMT-LIB 2 scripts to SmtLib2Parser and checks the resulting terms, the exact error
 * texts and the calls the parser makes while reading. Most tests share the fixture's term manager
 * between the script and the expected value, so both sides are built from the same hash-consed
 * terms and can be compared by pointer. The later tests replace what happens behind the grammar: a
 * subclass overrides the parser's virtual methods and logs their arguments, and a fake solver
 * attached to the parser logs the queries forwarded to it. One test runs the parser against a pipe
 * filled from a second thread, to show that a command takes effect before the input ends.
 */
#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "parsers_test_util.h"

using namespace drev;

namespace {

// Joins the gtest fixture with the shared parser fixture. gtest builds a new object for each test,
// so symbols declared in one test are unknown in the next, but several reads within one test see
// each other's declarations.
struct Reader2Test : ::testing::Test, drev::test::ParsersFixture {
};

TEST_F(Reader2Test, ErrorsCarryTheirLine)
{
    const std::pair<const char *, const char *> cases[] = {
        {"(set-logic QF_LIA)\n(set-logic QF_LIA)", "set-logic is invalid at this point (line: 2)"},
        {"(push 1)", "unsupported command: push (line: 1)"},
        {"\n(pop 1)", "unsupported command: pop (line: 2)"},
        {"(foo 1 2)", "unsupported command: foo (line: 1)"},
        {"(declare-datatypes () ())", "unsupported command: declare-datatypes (line: 1)"},
        {"(push)", "syntax error, unexpected ')', expecting NUMERAL (line: 1)"},
        {"(set-logic)", "syntax error, unexpected ')', expecting SYMBOL (line: 1)"},
        {"(check-sat 1)", "syntax error, unexpected NUMERAL, expecting ')' (line: 1)"},
        {"(assert)", "syntax error, unexpected ')' (line: 1)"},
        {"()", "syntax error, unexpected ')' (line: 1)"},
        {"(set-option :k)",
         "syntax error, unexpected ')', expecting RATCONSTANT or NUMERAL or STRING or SYMBOL (line: 1)"},
        {"(declare-fun f () )", "syntax error, unexpected ')', expecting SYMBOL or '(' (line: 1)"},
        {"(declare-fun x () Bool)\n(assert x", "syntax error, unexpected $end, expecting ')' (line: 2)"},
        {"(declare-fun x () Bool)\n(assert (! x))", "syntax error, unexpected ')', expecting KEYWORD (line: 2)"},
        {"(get-value ((f x) #b01)", "syntax error, unexpected $end, expecting ')' (line: 1)"},
        {"(declare-fun v () (_ BitVec 8 16))", "Unknown indexed sort BitVec 8 16 (line: 1)"},
        {"(declare-fun v () (_ BitVec 0))", "Unknown indexed sort BitVec 0 (line: 1)"},
        {"(declare-fun v () (_ FloatingPoint 1 24))", "Unknown indexed sort FloatingPoint 1 24 (line: 1)"},
        {"(declare-fun v () (Array Int))", "wrong number of parameters for sort Array (line: 1)"},
        {"(declare-sort L 1)\n(declare-fun v () L)", "wrong number of parameters for sort L (line: 2)"},
        {"(declare-fun v () (Int Real))", "sort Int is not parametric (line: 1)"},
        {"(declare-fun v () Foo)", "unknown sort: Foo (line: 1)"},
        {"(declare-fun x () Int)(declare-fun y () Int)\n(assert (! (= x 1) :named a))\n(assert (! (= y 1) :named a))",
         "name `a' already used (line: 3)"},
        {"(assert (forall ((x Int)) (> x 0)))", "unsupported command: forall (line: 1)"},
        {"(assert (exists ((x Int)) (> x 0)))", "unsupported command: exists (line: 1)"},
        // Widths and indices that do not fit a native integer.
        {"(declare-fun v () (_ BitVec 99999999999))", "numeral too large: 99999999999 (line: 1)"},
        {"(declare-sort S 99999999999)", "numeral too large: 99999999999 (line: 1)"},
        // Sorts the term manager refuses are reported with their line.
        {"(declare-fun a () (Array Int Bool))", "Arrays with Bool as argument are not supported (line: 1)"},
        {"(declare-fun a () (Array Bool Int))", "Arrays with Bool as argument are not supported (line: 1)"},
        {"(declare-fun f (Bool) Int)", "Functions with Bool arguments not supported (line: 1)"},
        {"(define-sort A (X) (Array Int X))\n(declare-fun a () (A Bool))",
         "Arrays with Bool as argument are not supported (line: 2)"},
        // Characters no token can hold are reported, never echoed.
        {"(declare-fun p () Bool)\n(assert [p])", "invalid character `[' (line: 2)"},
        {"(assert #b2)", "invalid character `#' (line: 1)"},
        {"(assert \x01)", "invalid character `\\x01' (line: 1)"},
        // Lines inside strings and quoted symbols count.
        {"(set-info :source \"a\nb\")\n(push 1)", "unsupported command: push (line: 3)"},
        {"(declare-fun |a\nb| () Bool)\r\n(push 1)", "unsupported command: push (line: 3)"},
        // The end of the stream inside a string or a quoted symbol is an
        // error, not the end of the script; so is text between commands.
        {"(set-info :source \"abc", "unterminated string literal (line: 1)"},
        {"(declare-fun |x () Bool)", "unterminated quoted symbol (line: 1)"},
        {"(declare-fun p () Bool)\nstray (assert p", "unexpected `stray' outside a command (line: 2)"},
        {"(check-sat)\nhello world 42 )", "unexpected `hello' outside a command (line: 2)"},
        {"(check-sat))", "unexpected `)' outside a command (line: 1)"},
        {"(declare-sort S 2147483647)", "sort arity 2147483647 too large (at most 65535) (line: 1)"},
    };
    // Every case gets its own term manager and reader. The scripts reuse names such as v, x and S
    // with different sorts, so a shared manager would let one case change the outcome of another.
    for (const auto &c : cases) {
        TermManager fresh;
        SmtLib2Parser reader(&fresh, false);
        std::istringstream in(c.first);
        // Stays empty when the parse does not throw. No expected message is empty, so a script
        // that is wrongly accepted fails the comparison too.
        std::string message;
        try {
            reader.parse_conjunction(in);
        } catch (const std::exception &e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.second) << c.first;
    }
}

TEST_F(Reader2Test, TermErrorsPassThroughWithoutLine)
{
    // These errors are compared without a "(line: n)" suffix, unlike the table in the test above.
    EXPECT_EQ(error2("(assert (> x 1))"), "unknown symbol: x");
    // 4294967296 is 2^32, one more than a 32-bit unsigned index can hold. The message gives the
    // number in full, so it must not be truncated before the check.
    EXPECT_EQ(error2("(declare-fun v () (_ BitVec 8))(assert (= v ((_ extract 4294967296 0) v)))"),
              "ERROR: 0-th index value of extract must be a native integer (4294967296 given)");
    // The count itself fits a 32-bit int, but 2147483647 copies of 8 bits would be 17179869176
    // bits wide. The product has to be checked, not just the count.
    EXPECT_EQ(error2("(declare-fun w () (_ BitVec 8))(assert (= w ((_ repeat 2147483647) w)))"),
              "ERROR: repeat of 2147483647 copies of width 8 is too wide");
    EXPECT_EQ(error2("(declare-fun w () (_ BitVec 8))(assert (= w ((_ repeat 0) w)))"), "ERROR: repeat: invalid count 0");
}

TEST_F(Reader2Test, RepeatOfManyCopiesIsSmallAndRight)
{
    // The leaves of a concatenation tree, left to right, and its number of
    // distinct concatenation nodes.
    auto leaves = [&](const Term *t, std::vector<const Term *> &out, size_t &nodes) {
        // An explicit stack takes the place of recursion, so the depth of the tree costs no call
        // stack.
        std::vector<const Term *> stack{t};
        std::set<const Term *> seen;
        while (!stack.empty()) {
            const Term *x = stack.back();
            stack.pop_back();
            if (tm.is_bv_concat(x->get_symbol())) {
                // The set affects the count alone. A shared node is still expanded each time it is
                // reached, because its leaves must appear once per occurrence; the work therefore
                // grows with the copies, which is why the huge term below is not walked this way.
                nodes += seen.insert(x).second ? 1 : 0;
                // The right argument is pushed first so that the left one is popped first, which
                // gives the leaves in left-to-right order.
                stack.push_back(x->get_arg(1));
                stack.push_back(x->get_arg(0));
            } else if (out.size() < 100) {
                out.push_back(x);
            }
        }
    };
    // Copies of a two-bit vector: five leaves, all the vector itself.
    const Term *v = var("v", tm.make_bv_type(2));
    // Five copies of two bits make ten, the width of w, so the equality is well sorted.
    const Term *eq =
        read2("(declare-fun v () (_ BitVec 2))(declare-fun w () (_ BitVec 10))(assert (= ((_ repeat 5) v) w))");
    std::vector<const Term *> out;
    size_t nodes = 0;
    leaves(eq->get_arg(0), out, nodes);
    // The leaves must be the pointer v itself, since the script's v is the constant already
    // declared in the same manager.
    EXPECT_EQ(out, std::vector<const Term *>(5, v));
    // 99,999,999 copies are built from a few dozen concatenations: the left
    // spine of the tree is short.
    const Term *big = read2(
        "(declare-fun b () (_ BitVec 1))(declare-fun c () (_ BitVec 99999999))(assert (= ((_ repeat 99999999) b) c))");
    // The equality may hold its arguments in either order, so the side that is a concatenation is
    // picked; the other side is the plain constant c.
    const Term *r = tm.is_bv_concat(big->get_arg(0)->get_symbol()) ? big->get_arg(0) : big->get_arg(1);
    ASSERT_TRUE(tm.is_bv_concat(r->get_symbol()));
    uint64_t width = 0;
    ASSERT_TRUE(tm.is_bv_type(r->get_type(), &width));
    EXPECT_EQ(width, 99999999u);
    // The counter still holds the nodes of the five-copy tree and must restart for the spine.
    nodes = 0;
    // Following the first argument alone costs one step per level. Doubling needs about 27 levels,
    // as 2^26 = 67108864 is below 99999999 and 2^27 = 134217728 is above it, whereas a chain that
    // appends one copy at a time on the right would count 99999998 here and break the bound of 64.
    while (tm.is_bv_concat(r->get_symbol())) {
        r = r->get_arg(0);
        nodes++;
    }
    EXPECT_LT(nodes, 64u);
}

TEST_F(Reader2Test, ConjunctionOfAssertions)
{
    // With nothing asserted the conjunction is the true term, not null; commands that assert
    // nothing leave it that way.
    EXPECT_EQ(read2(""), tm.get_true_term());
    EXPECT_EQ(read2("(set-logic QF_UF)(check-sat)"), tm.get_true_term());
    const Term *p = var("p", Bool);
    const Term *q = var("q", Bool);
    // The true term the conjunction starts from leaves no trace: a single assertion comes back as
    // p itself.
    EXPECT_EQ(read2("(assert p)"), p);
    // The expected term is folded from the left, starting at true, in the order of the assertions.
    EXPECT_EQ(read2("(assert p)(assert q)"), tm.make_and(tm.make_and(tm.get_true_term(), p), q));
    // Text between commands is refused, not read around.
    EXPECT_THROW(read2("12 foo ) :k \"s\" (assert p) bar"), Exception);
    // A comment on the last line, without a final newline, is skipped.
    EXPECT_EQ(read2("(assert p)\n; (assert q)"), p);
    EXPECT_EQ(read2("(assert p) ;(assert q)"), p);
    // Solver queries change nothing; their texts are not terms.
    EXPECT_EQ(read2("(assert p)(check-sat)(get-model)(get-value (undeclared (f x) (_ bv10 008) 5))"
                    "(set-option :produce-models true)(set-info :status unsat)(get-info :name)"),
              p);
    // Unlike get-value, this command takes real terms, so its symbols are resolved and an
    // undeclared one is an error even with no solver attached.
    EXPECT_EQ(error2("(check-sat-assumptions (undeclared))"), "unknown symbol: undeclared");
}

TEST_F(Reader2Test, ExitStopsReading)
{
    var("p", Bool);
    SmtLib2Parser reader(&tm, false);
    std::istringstream in("(assert p)(exit)(assert q)");
    // Only p is declared. Had the reader gone on to the second assertion, it would have thrown on
    // the unknown q instead of returning p.
    EXPECT_EQ(reader.parse_conjunction(in), tm.make_constant(tm.get_signature()->find("p")));
    std::string rest;
    std::getline(in, rest);
    // The stream must stand right after the closing parenthesis of exit, so that a caller can go
    // on using the rest. A reader that fetched text ahead would lose it.
    EXPECT_EQ(rest, "(assert q)");
    // A failed stream ends the read at once.
    std::istringstream failed("(assert p)");
    failed.setstate(std::ios::failbit);
    // The same reader is used again, and the result is true rather than p: the assertion of the
    // first read is not carried over.
    EXPECT_EQ(reader.parse_conjunction(failed), tm.get_true_term());
}

TEST_F(Reader2Test, SortsAndDefinitions)
{
    // All declarations go into the fixture's manager, where the checks below look them up by name.
    read2("(declare-sort L 1)(declare-fun l () (L Int))"
          "(define-sort A (X) (Array Int X))(declare-fun a () (A Real))"
          "(define-sort B () Int)(declare-fun b () B)"
          "(declare-fun f () (_ FloatingPoint 8 24))"
          "(define-fun g ((x Int)) Int (+ x 1))");
    const Symbol *l = tm.get_signature()->find("l");
    const Type *L = tm.get_simple_type("L", true);
    ASSERT_NE(L, nullptr);
    // A sort with parameters is a compound type whose first component is the sort constructor,
    // followed by its arguments.
    EXPECT_EQ(l->type, tm.make_compound_type({L, Int}));
    // Applying A to Real replaces X in (Array Int X), so the constant's type is the plain array
    // type and the name A does not appear in it.
    EXPECT_EQ(tm.get_signature()->find("a")->type, tm.make_array_type(Int, Real));
    EXPECT_EQ(tm.get_signature()->find("b")->type, Int);
    // The script's 24 counts the hidden leading bit of the significand, while make_fp_type is
    // given the 23 stored bits.
    EXPECT_EQ(tm.get_signature()->find("f")->type, tm.make_fp_type(8, 23));
    // The define-sort parameter is no sort afterwards.
    EXPECT_EQ(tm.get_simple_type("X", true), nullptr);
}

TEST_F(Reader2Test, LetDefineFunAndNamedTerms)
{
    const Term *x = var("x", Int);
    // The inner let sees the outer binding: b stands for a, a for 1, and x is compared with 1.
    EXPECT_EQ(read2("(assert (let ((a 1)) (let ((b a)) (= x b))))"), tm.make_equal(x, num(1)));
    // The bindings of one let are made together: a value cannot name a
    // binding beside it, and a name may hide a declared constant.
    EXPECT_EQ(error2("(assert (let ((a 1) (b a)) (= x b)))"), "unknown symbol: a");
    // The x in the binding of a is still the declared constant, while the x in the body is the new
    // binding 2. The result is 2 = x; bindings made one after the other would give 2 = 2.
    EXPECT_EQ(read2("(assert (let ((x 2) (a x)) (= x a)))"), tm.make_equal(num(2), x));
    // A call of a defined function is expanded on reading, so (inc x) leaves x + 1 and no
    // application of inc.
    EXPECT_EQ(read2("(define-fun inc ((a Int)) Int (+ a 1))(assert (= (inc x) 3))"),
              tm.make_equal(tm.make_plus(x, num(1)), num(3)));
    SmtLib2Parser reader(&tm, true);
    // The name pos is given twice, but to the same term, which is accepted; the error table above
    // shows the same name on two different terms being refused. Between the two, pos is used as an
    // ordinary term.
    std::istringstream in("(assert (! (> x 0) :named pos :weight 2))(assert (= (! x :next y) 1))(assert (not pos))"
                          "(assert (! (> x 0) :named pos))");
    const auto &named = reader.parse_assertions(in);
    // x > 0 is held as the negation of x <= 0, so the expected term is built that way.
    const Term *pos = tm.make_not(tm.make_leq(x, num(0)));
    // Four assertions yield one entry: the two without a name on top are left out, and the
    // repeated pos is listed once.
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].first, "pos");
    EXPECT_EQ(named[0].second, pos);
    std::vector<const Term *> annotated;
    reader.get_named_terms(annotated);
    ASSERT_EQ(annotated.size(), 2u);
    // The order is not that of the script, which annotates pos before x.
    EXPECT_EQ(annotated[0], x);
    EXPECT_EQ(annotated[1], pos);
    const auto *attrs = reader.get_term_name(pos);
    ASSERT_NE(attrs, nullptr);
    // The annotations of both assertions add up on the shared term: :named, :weight and :named
    // again, with :weight second.
    ASSERT_EQ(attrs->size(), 3u);
    EXPECT_EQ((*attrs)[1], std::make_pair(std::string(":weight"), std::string("2")));
    // A term without annotations gives null, not an empty list.
    EXPECT_EQ(reader.get_term_name(num(7)), nullptr);
    EXPECT_EQ(reader.get_status(), 0);
}

TEST_F(Reader2Test, InternalParseTermsAndHostOperations)
{
    const Term *x = var("x", Int);
    SmtLib2Parser reader(&tm, false);
    // This command takes a list of terms and asserts none of them; read_script returns them in the
    // order written.
    std::istringstream in("(.internal-parse-terms ((> x 1) (= x 2)))");
    const auto &terms = reader.read_script(in);
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[1], tm.make_equal(x, num(2)));
}

// A reader that records what the grammar hands to the host.
class RecordingReader : public SmtLib2Parser {
public:
    using SmtLib2Parser::SmtLib2Parser;
    // One entry per call, in call order, so a test can compare the whole sequence at once.
    std::vector<std::string> calls;
    // Atomic because the pipe test polls it from the writer thread while the parser counts on the
    // main thread. The vector above has no such protection and must stay with the parsing thread.
    std::atomic<int> checks{0};
    // The prefixes str, int and real tell which overload the grammar chose for an option's value.
    void set_option(const std::string &k, const std::string &v) override { calls.push_back("str " + k + " " + v); }
    void set_option(const std::string &k, int v) override { calls.push_back("int " + k + " " + std::to_string(v)); }
    void set_option(const std::string &k, double v) override
    {
        calls.push_back("real " + k + " " + std::to_string(v));
    }
    // The texts are copied into one string during the call, with brackets that keep their
    // boundaries visible.
    void get_value(const Texts &texts) override
    {
        std::string s = "value";
        for (const char *t : texts) {
            s += std::string(" [") + t + "]";
        }
        calls.push_back(s);
    }
    // Logs and then forwards to the base class, as the parser needs the resulting term to go on
    // building the assertion.
    const Term *make_bv_numeral(const std::string &digits, size_t width, int base) override
    {
        calls.push_back("bv " + digits + " " + std::to_string(width) + " " + std::to_string(base));
        return SmtLib2Parser::make_bv_numeral(digits, width, base);
    }
    // Logs the first index, so it must be called with at least one.
    const Term *make_indexed_term(const std::string &name, const Type *sort, const std::vector<Number> &idx) override
    {
        calls.push_back("indexed " + name + " " + idx[0].to_str());
        return SmtLib2Parser::make_indexed_term(name, sort, idx);
    }
    // Overriding this is enough to make push usable; the base class answers it with the
    // "unsupported command" error tested above.
    void push(int n) override { calls.push_back("push " + std::to_string(n)); }
    void check_sat() override { ++checks; }
};

TEST_F(Reader2Test, GrammarHandsConstructsToTheHost)
{
    var("v", tm.make_bv_type(8));
    RecordingReader reader(&tm, false);
    std::istringstream in("(set-option :produce-models true)(set-option :random-seed none)(set-option :k |true|)"
                          "(set-option :n 5)(set-option :s \"a\\\"b\")"
                          "(get-value ((f x) (_ bv10 008) 5 :kw \"str\" |q s|))"
                          "(assert (= v #x0F (_ bv5 8)))(push 2)");
    reader.parse_conjunction(in);
    // The word true becomes the int 1 and none the real 0, while a quoted |true| stays a string
    // with its bars. In a string the quotes go and \" becomes a quote. The numeral 008 is
    // normalised to 8. #x0F arrives as its digits, a width of 2 * 4 = 8 bits and base 16.
    const std::vector<std::string> expected = {
        "int :produce-models 1", "real :random-seed 0.000000", "str :k |true|", "int :n 5", "str :s a\"b",
        "value [(f x)] [(_ bv10 8)] [5] [:kw] [str] [|q s|]", "bv 0F 8 16", "indexed bv5 8", "push 2",
    };
    EXPECT_EQ(reader.calls, expected);
}

// get-value takes any term: every token a term may hold reaches the host in
// the term's text.
TEST_F(Reader2Test, GetValueKeepsEveryTermAsText)
{
    RecordingReader reader(&tm, false);
    std::istringstream in("(get-value (#b01 #xA0 ((as const (Array Int Int)) 0) (! p :named n) 1.5 \"s\" ()"
                          " (let ((z 1)) z) (forall ((v Int)) (exists ((w Int)) (= v w))) ((_ extract 3 0) |q s|)))");
    reader.parse_conjunction(in);
    // The two literals join into one string, as the whole list arrives in a single call. #b01
    // stays text: had it been built as a term, a "bv" entry would precede this one. Strings lose
    // their quotes, but quoted symbols keep their bars.
    const std::vector<std::string> expected = {
        "value [#b01] [#xA0] [((as const (Array Int Int)) 0)] [(! p :named n)] [1.5] [s] [()]"
        " [(let ((z 1)) z)] [(forall ((v Int)) (exists ((w Int)) (= v w)))] [((_ extract 3 0) |q s|)]",
    };
    EXPECT_EQ(reader.calls, expected);
}

// A command written into a pipe is executed while the writer keeps the
// pipe open.
TEST_F(Reader2Test, CommandsRunBeforeEndOfInput)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RecordingReader reader(&tm, false);
    std::thread writer([&] {
        const std::string first = "(check-sat)";
        ASSERT_EQ(write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        // Waits for the first command to be counted, for at most 500 * 10 ms, about five seconds,
        // so a reader that holds back makes the test fail rather than hang.
        for (int i = 0; i < 500 && reader.checks.load() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The second text depends on what has been seen. If the first command has already run,
        // exit follows and the total stays 1; if not, two more queries are sent and the total
        // becomes 3, which the last check rejects.
        const std::string second = reader.checks.load() == 1 ? "(exit)" : "(check-sat)(check-sat)(exit)";
        ASSERT_EQ(write(fds[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
        close(fds[1]);
    });
    // A buffer size of 1 keeps the stream from collecting a larger block before handing characters
    // on. The buffer also takes over the read end and closes it when destroyed.
    __gnu_cxx::stdio_filebuf<char> buf(fds[0], std::ios::in, 1);
    std::istream in(&buf);
    reader.parse_conjunction(in);
    // The thread uses the reader and the descriptors by reference, so it must end before they go
    // out of scope.
    writer.join();
    EXPECT_EQ(reader.checks.load(), 1);
}

} // namespace

namespace {

// Records the queries the reader forwards.
class FakeSolver : public SmtLib2Solver {
public:
    std::vector<std::string> calls;
    // The first list holds the assertions made so far; its size is enough to tell that they were
    // passed on.
    void check_sat(const TermList &a) override { calls.push_back("check-sat " + std::to_string(a.size())); }
    void check_sat_assumptions(const TermList &a, const TermList &t) override
    {
        calls.push_back("assumptions " + std::to_string(a.size()) + " " + std::to_string(t.size()));
    }
    void check_allsat(const TermList &, const TermList &t) override
    {
        calls.push_back("allsat " + std::to_string(t.size()));
    }
    void get_assertions() override { calls.push_back("get-assertions"); }
    void get_unsat_core() override { calls.push_back("get-unsat-core"); }
    void get_unsat_assumptions() override { calls.push_back("get-unsat-assumptions"); }
    void get_proof() override { calls.push_back("get-proof"); }
    void get_assignment() override { calls.push_back("get-assignment"); }
    void get_model() override { calls.push_back("get-model"); }
    // Logs the first text, so the list must not be empty.
    void get_value(const Texts &t) override { calls.push_back("get-value " + std::string(t[0])); }
    void get_interpolant(const Texts &t) override { calls.push_back("get-interpolant " + std::to_string(t.size())); }
    void get_info(const std::string &k) override { calls.push_back("get-info " + k); }
    void set_info(const std::string &k, const std::string &v) override { calls.push_back("set-info " + k + " " + v); }
    void set_option(const std::string &k, const std::string &v) override { calls.push_back("opt " + k + " " + v); }
    void set_option(const std::string &k, int v) override { calls.push_back("opt " + k + " " + std::to_string(v)); }
    void set_option(const std::string &k, double) override { calls.push_back("opt " + k + " real"); }
    void reset_assertions() override { calls.push_back("reset-assertions"); }
};

TEST_F(Reader2Test, SolverQueriesGoToTheAttachedSolver)
{
    var("p", Bool);
    FakeSolver solver;
    SmtLib2Parser reader(&tm, false);
    EXPECT_FALSE(reader.solver_attached());
    // The parser is given a bare pointer. The solver is declared before the reader and so outlives
    // it.
    reader.set_solver(&solver);
    EXPECT_TRUE(reader.solver_attached());
    // an attribute's value may be an s-expression (nested, empty lists) or absent
    std::istringstream in("(set-option :produce-models true)(set-info :status sat)(set-info :notes (a (b 1) ()))"
                          "(set-info :flag)(assert p)(check-sat)"
                          "(check-sat-assumptions (p p))(check-allsat ())(get-model)(get-value (p))"
                          "(get-assertions)(get-unsat-core)(get-unsat-assumptions)(get-proof)(get-assignment)"
                          "(get-interpolant ())(get-info :name)(reset-assertions)");
    reader.parse_conjunction(in);
    // "check-sat 1" counts the one assertion p. "assumptions 1 2" shows that p given twice is
    // passed on twice. An attribute without a value arrives as an empty string, hence the trailing
    // space after :flag, and a nested list arrives as text with its inner parentheses.
    const std::vector<std::string> expected = {
        "opt :produce-models 1", "set-info :status sat", "set-info :notes (a (b 1) ())", "set-info :flag ",
        "check-sat 1", "assumptions 1 2", "allsat 0", "get-model",
        "get-value p", "get-assertions", "get-unsat-core", "get-unsat-assumptions", "get-proof", "get-assignment",
        "get-interpolant 0", "get-info :name", "reset-assertions",
    };
    EXPECT_EQ(solver.calls, expected);
}

} // namespace
