// The ic3-check driver: one line per property, exit status 0/1/2/3,
// witnesses with -w, errors of the model file and the options; and the
// progress lines of the engine at the higher verbosities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>

#include "ic3_test_util.h"
#include "smt_models.h"

namespace {

const char *const model =
    "(declare-fun e () Bool)(declare-fun a () Bool)(declare-fun a.n () Bool)(declare-fun b () Bool)"
    "(declare-fun b.n () Bool)\n"
    "(define-fun sa () Bool (! a :next a.n))(define-fun sb () Bool (! b :next b.n))\n"
    "(define-fun i () Bool (! (and (not a) (not b)) :init true))\n"
    "(define-fun t () Bool (! (and (= a.n (xor a e)) (= b.n (xor b (and a e)))) :trans true))\n"
    "(define-fun p () Bool (! (not (and (not a) b (not b))) :invar-property 0))\n"
    "(define-fun q () Bool (! (not (and a b)) :invar-property 1))\n";

// A step of inv guarded by go, a nullary predicate.
const char *const guarded_horn = "(set-logic HORN)\n(declare-fun go () Bool)\n(declare-fun inv (Int) Bool)\n"
                                 "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
                                 "(assert (forall ((x Int) (y Int)) (=> (and go (inv x) (= y (+ x 1))) (inv y))))\n"
                                 "(assert (forall ((x Int)) (=> (and (inv x) (> x 0)) false)))\n(check-sat)\n";

std::string write(const std::string &name, const std::string &text)
{
    std::string path = test_util::test_scratch_dir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

int check(const std::vector<std::string> &args, std::string &out)
{
    std::vector<std::string> argv{test_util::bin_dir() + "/ic3-check"};
    argv.insert(argv.end(), args.begin(), args.end());
    return dpll_test::run_program(argv, &out);
}

TEST(Ic3Check, VerdictsExitStatusAndWitnesses)
{
    std::string path = write("m.vmt", model), out;
    EXPECT_EQ(check({path}, out), 1);
    EXPECT_EQ(out, "0 safe\n1 unsafe\n");
    EXPECT_EQ(check({"-w", path}, out), 1);
    // The counterexample of q: a and b count up to 3 in three steps.
    EXPECT_EQ(out, "0 safe\n1 unsafe\nstep 0: (not a) (not b) e\nstep 1: a (not b) e\nstep 2: (not a) b e\n"
                   "step 3: a b\n");
    std::string safe = write("s.vmt", std::string(model).replace(std::string(model).find(":invar-property 1"), 17,
                                                                 ":colour 1"));
    EXPECT_EQ(check({safe}, out), 0);
    EXPECT_EQ(out, "0 safe\n");
    // Bounded model checking with a bound of N looks at the depths below N:
    // depth 3, where q fails, needs a bound of 4.
    EXPECT_EQ(check({"-m", "4", "-o", "bmc.max_k=3", path}, out), 2);
    EXPECT_EQ(out, "0 unknown\n1 unknown\n");
    EXPECT_EQ(check({"-m", "4", "-o", "bmc.max_k=4", path}, out), 1);
    EXPECT_EQ(out, "0 unknown\n1 unsafe\n");
}

TEST(Ic3Check, ErrorsExitWith3)
{
    std::string path = write("m.vmt", model), out;
    struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"-o", "ic3core.use_ctg=1", path}},
        {{"-o", "nosuch.key=1", path}},
        {{"-m", "9", path}},
        {{test_util::test_scratch_dir() + "/missing.vmt"}},
        {{write("bad.vmt", "(declare-fun a () Bool)(define-fun x () Bool (! a :init maybe))")}},
        {{}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(check(c.args, out), 3) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(out, "");
    }
    // a mode no engine has is the command line's fault, not the model's;
    // a number beyond the integers is no number
    const std::string program = test_util::bin_dir() + "/ic3-check";
    struct {
        const char *arguments;
        const char *message;
    } told[] = {
        {"-m 9", "ic3-check: unknown mode: 9\n"},
        {"-m -1", "ic3-check: unknown mode: -1\n"},
        {"-m 99999999999999999999", "usage: ic3-check"},
        {"-v 99999999999999999999", "usage: ic3-check"},
    };
    for (const auto &t : told) {
        std::string all;
        EXPECT_EQ(dpll_test::run_program({"sh", "-c", program + " " + t.arguments + " " + path + " 2>&1"}, &all), 3);
        EXPECT_EQ(all.rfind(t.message, 0), 0u) << t.arguments << ": " << all;
    }
}

// The verdicts are given under the file's own indices, which need not be
// contiguous nor start at 0.
TEST(Ic3Check, VerdictsCarryTheIndicesOfTheFile)
{
    std::string text = model;
    text.replace(text.find(":invar-property 0"), 17, ":invar-property 7");
    text.replace(text.find(":invar-property 1"), 17, ":invar-property 3");
    std::string path = write("idx.vmt", text), out;
    EXPECT_EQ(check({path}, out), 1);
    EXPECT_EQ(out, "3 unsafe\n7 safe\n");
    EXPECT_EQ(check({"-m", "4", "-o", "bmc.max_k=3", path}, out), 2);
    EXPECT_EQ(out, "3 unknown\n7 unknown\n");
}

// go, a nullary predicate that no clause concludes, is empty: the step it
// guards beside inv never fires and is dropped, not refused as a clause of
// two atoms. inv holds 0 alone, so the query x > 0 is unreachable (sat)
// and x = 0 is not (unsat); the portfolio and the engines chosen by -m
// answer so.
TEST(Ic3Check, StepGuardedByAnEmptyPredicateIsDropped)
{
    const std::string guarded = guarded_horn;
    std::string reached = guarded;
    reached.replace(reached.find("(> x 0)"), 7, "(= x 0)");
    const std::string vacuous = "(set-logic HORN)\n(declare-fun go () Bool)\n(assert (=> go false))\n(check-sat)\n";
    struct {
        const char *name;
        std::string text;
        int status;
        const char *verdict;
    } cases[] = {
        {"guarded.smt2", guarded, 0, "sat\n"},
        {"reached.smt2", reached, 1, "unsat\n"},
        {"vacuous.smt2", vacuous, 0, "sat\n"},
    };
    for (const auto &c : cases) {
        std::string path = write(c.name, c.text), out;
        for (const std::vector<std::string> &mode : {std::vector<std::string>{}, {"-m", "0"}, {"-m", "1"}}) {
            std::vector<std::string> args = mode;
            args.push_back(path);
            EXPECT_EQ(check(args, out), c.status) << c.name << " " << mode.size();
            EXPECT_EQ(out, c.verdict) << c.name << " " << mode.size();
        }
    }
}

// Models the reader used to take: each is refused with the file, the line
// and exit status 3, and nothing on the standard output. Horn problems are
// also refused by the portfolio that runs without -m.
TEST(Ic3Check, BadModelsAreRefusedWithFileAndLine)
{
    const std::string horn = "(set-logic HORN)\n(declare-fun inv (Int) Bool)\n(declare-fun inv (Int) Bool)\n"
                             "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
                             "(assert (forall ((x Int)) (=> (and (inv x) (< x 0)) false)))\n(check-sat)\n";
    const std::string nonlinear_horn = "(set-logic HORN)\n(declare-fun inv (Int) Bool)\n"
                                       "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
                                       "(assert (forall ((x Int) (y Int) (z Int))\n"
                                       "  (=> (and (inv x) (inv y) (= z (+ x y))) (inv z))))\n(check-sat)\n";
    // go, a nullary predicate, as a value inside a term: neither assumed
    // nor concluded
    std::string valued_horn = guarded_horn;
    valued_horn.replace(valued_horn.find("(and go (inv x)"), 15, "(and (= go (> x 1)) (inv x)");
    std::string sorted = model;
    sorted.replace(sorted.find("(define-fun i () Bool"), 21, "(define-fun i () Int");
    std::string twice = model;
    twice.replace(twice.find(":invar-property 1"), 17, ":invar-property 0");
    struct {
        const char *name;
        std::string text;
        std::vector<std::string> options;
        const char *message;
    } cases[] = {
        {"twice.vmt", twice, {}, "property index 0 given twice (line: 6)"},
        {"redeclared.vmt", "(declare-fun b () Bool)\n" + std::string(model), {}, "symbol `b' already declared (line: 2)"},
        {"sort.vmt", sorted, {}, "the body of `i' is of sort Bool, not Int (line: 3)"},
        {"horn.smt2", horn, {"-m", "0"}, "symbol `inv' already declared (line: 3)"},
        {"horn.smt2", horn, {}, "symbol `inv' already declared (line: 3)"},
        // what the translation of the clauses into a transition system
        // refuses: a clause at its line, the whole script at its last
        {"nonlinear.smt2", nonlinear_horn, {}, "non-unary clause found (line: 5)"},
        {"nonlinear.smt2", nonlinear_horn, {"-m", "0"}, "non-unary clause found (line: 5)"},
        {"valued.smt2", valued_horn, {}, "make_horn_clause: relation `go' used inside a term (line: 5)"},
        {"norelation.smt2", "(set-logic HORN)\n(declare-fun inv (Int) Bool)\n(check-sat)\n", {},
         "transition relation not found (line: 3)"},
        {"empty.vmt", "", {}, "no property to check (line: 1)"},
        {"decls.vmt", "(declare-fun a () Bool)\n(declare-fun b () Bool)\n", {}, "no property to check (line: 2)"},
        // cut short, a byte of no character, an index beyond the integers,
        // an annotation of another value than true
        {"cut.vmt", std::string(model).substr(0, std::string(model).find(":trans")), {},
         "syntax error, unexpected $end, expecting KEYWORD (line: 4)"},
        {"byte.vmt", std::string(model) + "(define-fun r\xff () Bool a)\n", {}, "invalid character `\\xff' (line: 7)"},
        {"index.vmt", std::string(model) + "(define-fun r () Bool (! a :invar-property 99999999999999999999))\n", {},
         "bad index value: 99999999999999999999 (line: 7)"},
        {"init.vmt", std::string(model) + "(define-fun r () Bool (! a :init false))\n", {},
         "bad value for :init annotation: false (line: 7)"},
        // the term reader's refusals name their line too
        {"unknown.vmt", std::string(model) + "(define-fun r () Bool (! nosuch :invar-property 5))\n", {},
         "unknown symbol: nosuch (line: 7)"},
        {"arity.vmt", std::string(model) + "(define-fun r () Bool (! (=> a) :invar-property 5))\n", {},
         "ERROR: => takes at least 2 arguments (1 given) (line: 7)"},
        // what the model as a whole is refused for, once read: the file
        // and its last line
        {"input.vmt", std::string(model) + "(define-fun r () Bool (! (and e a) :invar-property 5))\n", {},
         "init and properties can't contain inputs (line: 7)"},
        {"unpaired.vmt", std::string(model) + "(declare-fun z () Bool)\n(define-fun r () Bool (! z :invar-property 5))\n",
         {}, "unknown variable in init or properties (line: 8)"},
        {"nextsort.vmt", std::string(model) + "(declare-fun c () Bool)(declare-fun c.n () Int)\n"
                                              "(define-fun sc () Bool (! c :next c.n))\n",
         {}, "state var and next-state var of different type: c (line: 8)"},
        {"paired.vmt", std::string(model) + "(define-fun sa2 () Bool (! a :next b.n))\n", {},
         "State variable already present (line: 7)"},
        {"initsort.vmt", std::string(model) + "(declare-fun k () Int)\n(define-fun i2 () Int (! k :init true))\n", {},
         "the term annotated with :init is not Boolean (line: 8)"},
        // a property of no formula failed only in the engine, without the file or the line
        {"propsort.vmt", std::string(model) + "(declare-fun k () Int)\n(define-fun p2 () Int (! k :invar-property 7))\n", {},
         "the term annotated with :invar-property is not Boolean (line: 8)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        std::string out, all;
        std::vector<std::string> args = c.options;
        args.push_back(path);
        EXPECT_EQ(check(args, out), 3);
        EXPECT_EQ(out, "");
        std::string command = test_util::bin_dir() + "/ic3-check";
        for (const std::string &a : args) command += " " + a;
        EXPECT_EQ(dpll_test::run_program({"sh", "-c", command + " 2>&1"}, &all), 3);
        EXPECT_NE(all.find("ic3-check: " + path + ": " + c.message), std::string::npos) << all;
    }
    // a directory where the file should be (the first read threw: abort)
    const std::string dir = test_util::test_scratch_dir() + "/a_directory.vmt";
    ASSERT_EQ(mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST, true);
    std::string all;
    EXPECT_EQ(dpll_test::run_program({"sh", "-c", test_util::bin_dir() + "/ic3-check " + dir + " 2>&1"}, &all), 3);
    EXPECT_EQ(all, "ic3-check: cannot open " + dir + ": Is a directory\n");
    // a file that opens but cannot be read (every read of a process's own
    // memory at address 0 fails with an I/O error): the first read threw
    // out of the stream library and the program aborted
    all.clear();
    EXPECT_EQ(dpll_test::run_program({"sh", "-c", test_util::bin_dir() + "/ic3-check /proc/self/mem 2>&1"}, &all), 3);
    EXPECT_EQ(all, "ic3-check: cannot read /proc/self/mem: Input/output error\n");
}

TEST(Ic3Check, ProgressLinesFollowTheVerbosity)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        ic3_test::Session s(model);
        ASSERT_EQ(drev_ic3_set_verbosity(s.h, level), 0);
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(drev_ic3_prove(s.h, 1), 1);
        std::string err = testing::internal::GetCapturedStderr();
        // Level 1 (logger verbosity 3) gives the frame lines, level 2 (4)
        // the messages of the main loop as well.
        EXPECT_EQ(err.find("   2 : 0 1 0") != std::string::npos, level >= 1) << err;
        EXPECT_EQ(err.find("[prove:110] got bad cube of size ") != std::string::npos, level >= 2) << err;
    }
}

// A transition system of state variables (with next-state copies v.next)
// and inputs, as smt_models::system writes it, kept in pieces so that z3
// can judge what the driver prints.
struct Parts {
    std::vector<smt_models::Var> state, inputs;
    std::string init, trans;
    std::vector<std::string> props;
    // the sorts and functions the formulas use, declared before them
    std::string prelude = "";
    // the sort of the values (@v0, @v1, ...) that name the elements of an
    // uninterpreted sort in a counterexample
    std::string value_sort = "";
    std::string vmt() const { return prelude + smt_models::system(state, inputs, init, trans, props); }
};

// x doubles from 3 and passes 24 at depth 3 (violated); y and z move
// beside it.
Parts doubling_parts()
{
    return {{{"x", "Real"}, {"y", "Real"}, {"z", "Real"}}, {{"i", "Bool"}}, "(and (= x 3) (= y 0) (= z 1))",
            "(and (= x.next (* 2 x)) (= y.next (+ y (* 3 z) 2)) (= z.next (ite i (+ (* 3 y) 1) z)))", {"(< x 24)"}};
}

// Two counters stepped together stay equal (safe).
Parts equal_counters_parts()
{
    return {{{"x", "Int"}, {"y", "Int"}}, {{"inc", "Bool"}}, "(and (= x 0) (= y 0))",
            "(and (= x.next (ite inc (+ x 1) x)) (= y.next (ite inc (+ y 1) y)))", {"(= x y)"}};
}

// z3's judgement of the driver's answer to property `prop`, the lines of
// the witness that follow its verdict: an invariant's clauses are implied
// by the initial states, kept by every step and imply the property; a
// counterexample's states (each with its inputs) start in an initial state,
// step one into the next and end in a violation. Empty when the witness
// holds, else what fails.
std::string witness_fault(const Parts &m, size_t prop, const std::string &out)
{
    std::vector<std::string> l = ic3_test::lines(out);
    std::string verdict = std::to_string(prop) + " ";
    auto at = std::find_if(l.begin(), l.end(), [&](const std::string &s) { return s.rfind(verdict, 0) == 0; });
    if (at == l.end()) return "no verdict on property " + std::to_string(prop) + "\n" + out;
    bool safe = *at == verdict + "safe";
    std::vector<std::string> body;
    // A literal's term may go on over the lines after its entry's (a let
    // printed so): the entry ends where its parentheses close.
    auto open = [](const std::string &t) {
        long depth = 0;
        for (char ch : t) depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        return depth;
    };
    for (++at; at != l.end() && (at->rfind("clause ", 0) == 0 || at->rfind("step ", 0) == 0); ++at) {
        std::string entry = at->substr(at->find(':') + 1);
        while (open(entry) > 0 && at + 1 != l.end()) entry += "\n" + *++at;
        // an invariant's clause is a disjunction, a state a conjunction
        body.push_back((safe ? "(or " : "(and ") + entry + ")");
    }
    if (body.empty()) return "no witness\n" + out;
    // The values of an uninterpreted sort, distinct elements of it.
    std::set<std::string> values;
    const std::regex value(R"(@[A-Za-z0-9_]+)");
    for (const std::string &b : body)
        for (std::sregex_iterator it(b.begin(), b.end(), value), end; it != end; ++it) values.insert(it->str());
    std::string value_decls;
    for (const std::string &v : values) value_decls += "(declare-fun " + v + " () " + m.value_sort + ")\n";
    if (values.size() > 1) {
        value_decls += "(assert (distinct";
        for (const std::string &v : values) value_decls += " " + v;
        value_decls += "))\n";
    }
    // init, trans and the property as functions of the variables named as
    // in the model, applied to copies of them.
    std::string params, state_params, next_params;
    for (const auto &v : m.state) {
        state_params += "(" + v.name + " " + v.sort + ")";
        next_params += "(" + v.name + ".next " + v.sort + ")";
    }
    for (const auto &v : m.inputs) params += "(" + v.name + " " + v.sort + ")";
    std::string defs = value_decls + "(define-fun init (" + state_params + ") Bool " + m.init + ")\n" +
                       "(define-fun trans (" + state_params + params + next_params + ") Bool " + m.trans + ")\n" +
                       "(define-fun prop (" + state_params + ") Bool " + m.props[prop] + ")\n";
    auto args = [&](const std::string &suffix, bool inputs) {
        std::string a;
        for (const auto &v : m.state) a += " " + v.name + suffix;
        if (inputs)
            for (const auto &v : m.inputs) a += " " + v.name + suffix;
        return a;
    };
    auto declare = [&](const std::string &suffix) {
        std::string d;
        for (const auto &v : m.state) d += "(declare-fun " + v.name + suffix + " () " + v.sort + ")\n";
        for (const auto &v : m.inputs) d += "(declare-fun " + v.name + suffix + " () " + v.sort + ")\n";
        return d;
    };
    if (safe) {
        std::string inv = "(and";
        for (const std::string &c : body) inv += " " + c;
        defs += "(define-fun inv (" + state_params + ") Bool " + inv + "))\n";
        std::string cur = args("", false), next = args("1", false);
        for (const std::string &q : {"(and (init" + cur + ") (not (inv" + cur + ")))",
                                     "(and (inv" + cur + ") (trans" + args("", true) + next + ") (not (inv" + next + ")))",
                                     "(and (inv" + cur + ") (not (prop" + cur + ")))"}) {
            if (ic3_test::z3_output(m.prelude + declare("") + declare("1") + defs + "(assert " + q +
                                    ")\n(check-sat)\n") != "unsat\n")
                return "the invariant fails " + q + "\n" + out;
        }
        return "";
    }
    std::string script;
    for (size_t k = 0; k < body.size(); ++k) {
        std::string n = "_" + std::to_string(k);
        script += declare(n) + "(define-fun step" + n + " (" + state_params + params + ") Bool " + body[k] + ")\n" +
                  "(assert (step" + n + args(n, true) + "))\n";
        if (k > 0) script += "(assert (trans" + args("_" + std::to_string(k - 1), true) + args(n, false) + "))\n";
    }
    script += "(assert (init" + args("_0", false) + "))\n(assert (not (prop" +
              args("_" + std::to_string(body.size() - 1), false) + ")))\n(check-sat)\n";
    if (ic3_test::z3_output(m.prelude + defs + script) != "sat\n") return "no run along\n" + script + "\n" + out;
    return "";
}

void judge_output(const Parts &m, size_t prop, const std::string &out) { EXPECT_EQ(witness_fault(m, prop, out), ""); }

// A transition system without -m goes to the portfolio of engines as a
// Horn problem does: a real system whose exact preimages are points
// x = 10 / 3^k of the reals is proved (by the abstraction on its share, or
// by concrete IC3 once its lemma is widened to init's bound x <= 0; which
// one is first depends on the load), and the doubling system (a violation
// at depth 3) is refuted, by bounded model checking or, on a loaded
// machine, by the abstraction; some engine wins each. With several properties
// the answer is that of a run that decided them all: bounded model
// checking, bounded in depth, finds the violation of one and leaves the
// other unknown, which the provers prove; only when every prover is
// bounded too does its answer stand, for it found the violation, and each
// prover that ends so brings CTIGAR in. Each verdict is judged by z3; every
// run has a time limit (a hang fails).
TEST(Ic3Check, TransitionSystemsGetThePortfolio)
{
    const Parts ratchet{{{"x", "Real"}, {"y", "Real"}}, {{"i", "Bool"}}, "(and (= x 0) (= y 0))",
                        "(and (= x.next (ite i (+ y x) x)) (= y.next x))", {"(not (= x 10))"}};
    const Parts doubling = doubling_parts();
    Parts two = doubling;
    two.props.push_back("(>= x 3)");
    struct Case {
        const char *name;
        const Parts &model;
        std::vector<std::string> options;
        int status;
        const char *out;    // the verdict lines
        const char *winner; // the engine that won, where one must
        const char *ctigar; // what became of CTIGAR (mode 5), where it matters
    } cases[] = {
        {"ratchet", ratchet, {}, 0, "0 safe\n", nullptr, "not started"},
        {"doubling", doubling, {}, 1, "0 unsafe\n", nullptr, "not started"},
        {"two", two, {"-o", "bmc.max_k=10"}, 1, "0 unsafe\n1 safe\n", nullptr, nullptr},
        {"two_bounded", two, {"-o", "bmc.max_k=10", "-o", "ic3core.max_frames=1"}, 1,
         "0 unsafe\n1 unknown\n", nullptr, "ended"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write(std::string(c.name) + ".vmt", c.model.vmt());
        std::vector<std::string> args{"-w"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        ic3_test::PortfolioRun run = ic3_test::run_portfolio(args, c.name);
        const std::string &out = run.out;
        EXPECT_EQ(run.status, c.status) << out;
        std::string verdicts;
        for (const std::string &l : ic3_test::lines(out))
            if (l.rfind("clause ", 0) != 0 && l.rfind("step ", 0) != 0) verdicts += l + "\n";
        EXPECT_EQ(verdicts, c.out) << out;
        if (c.winner) {
            EXPECT_EQ(run.winner(), c.winner);
        } else if (c.model.props.size() == 1) {
            EXPECT_NE(run.winner(), "") << out;
        }
        if (c.ctigar) {
            EXPECT_EQ(run.outcome["5"], c.ctigar);
        }
        for (size_t p = 0; p < c.model.props.size(); ++p)
            if (verdicts.find(std::to_string(p) + " unknown") == std::string::npos) judge_output(c.model, p, out);
    }
    // What the portfolio's shares rest on, without the load: the abstraction
    // alone proves the ratchet system, bounded model checking alone refutes
    // the doubling one; both judged by z3.
    const struct {
        const char *name, *mode;
        const Parts &model;
        int status;
        const char *out;
    } alone[] = {{"ratchet", "1", ratchet, 0, "0 safe\n"}, {"doubling", "4", doubling, 1, "0 unsafe\n"}};
    for (const auto &a : alone) {
        SCOPED_TRACE(std::string(a.name) + " alone in mode " + a.mode);
        const std::string path = write(std::string(a.name) + "_alone.vmt", a.model.vmt());
        std::string out;
        EXPECT_EQ(dpll_test::run_program({"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", a.mode, "-w", path},
                                         &out),
                  a.status)
            << out;
        std::string verdicts;
        for (const std::string &l : ic3_test::lines(out))
            if (l.rfind("clause ", 0) != 0 && l.rfind("step ", 0) != 0) verdicts += l + "\n";
        EXPECT_EQ(verdicts, a.out) << out;
        judge_output(a.model, 0, out);
    }
}

// CTIGAR (mode 5) over states of an uninterpreted sort: u and w start
// equal and step through f, once or twice. Its refinement finds no new
// predicate: the interpolant of the spurious chain is u = w, the
// property's own atom, and the values of the lifted states (u = @v1) name
// no state variable alone. Then the property is left unknown (exit status
// 2) with the refinement failure on the error stream, never taken for a
// verdict nor for an error of the run. The portfolio, whose other engines
// decide both systems, answers them: the first safe (invariant u = w), the
// second violated in one step; z3 judges the witnesses. Each system is
// given as a transition system and as Horn clauses over inv (u, w), whose
// answers are those of CHC solvers (unknown, sat, unsat) and whose witness
// names the two arguments of inv by variables of the Horn reader's own
// (renamed u and w to be judged): which of them stands for which argument
// is the reader's affair, so the witness is judged under both namings and
// must hold under one (init and the property read u and w alike).
TEST(Ic3Check, FailedRefinementLeavesThePropertyUnknown)
{
    const std::string prelude = "(declare-sort U 0)\n(declare-fun f (U) U)\n";
    const Parts same{{{"u", "U"}, {"w", "U"}}, {}, "(= u w)", "(and (= u.next (f u)) (= w.next (f w)))",
                     {"(= u w)"}, prelude, "U"};
    const Parts twice{{{"u", "U"}, {"w", "U"}}, {}, "(= u w)", "(and (= u.next (f u)) (= w.next (f (f w))))",
                      {"(= u w)"}, prelude, "U"};
    auto horn = [&](const std::string &step) {
        return "(set-logic HORN)\n" + prelude + "(declare-fun inv (U U) Bool)\n" +
               "(assert (forall ((u U) (w U)) (=> (= u w) (inv u w))))\n" +
               "(assert (forall ((u U) (w U)) (=> (inv u w) (inv " + step + "))))\n" +
               "(assert (forall ((u U) (w U)) (=> (and (inv u w) (not (= u w))) false)))\n(check-sat)\n";
    };
    struct Case {
        const char *name;
        const Parts *model;
        std::string file, text;
        const char *unknown, *verdict;
    } cases[] = {
        {"same", &same, "same_uf.vmt", same.vmt(), "0 unknown\n", "0 safe"},
        {"twice", &twice, "twice_uf.vmt", twice.vmt(), "0 unknown\n", "0 unsafe"},
        {"same_horn", &same, "same_uf.smt2", horn("(f u) (f w)"), "unknown\n", "sat"},
        {"twice_horn", &twice, "twice_uf.smt2", horn("(f u) (f (f w))"), "unknown\n", "unsat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.file, c.text);
        const std::string err = test_util::test_scratch_dir() + "/" + c.name + ".err";
        std::string out;
        EXPECT_EQ(dpll_test::run_program({"sh", "-c", "exec '" + test_util::bin_dir() + "/ic3-check' -m 5 '" + path +
                                                          "' 2>'" + err + "'"},
                                         &out),
                  2)
            << out;
        EXPECT_EQ(out, c.unknown);
        std::ifstream in(err);
        const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(errors, "ic3-check: refinement failure\n");
        ic3_test::PortfolioRun run = ic3_test::run_portfolio({"-w", path}, c.name);
        const bool safe = std::string(c.verdict) == "0 safe" || std::string(c.verdict) == "sat";
        EXPECT_EQ(run.status, safe ? 0 : 1) << run.out;
        ASSERT_FALSE(run.out.empty());
        std::vector<std::string> lines = ic3_test::lines(run.out);
        EXPECT_EQ(lines.front(), c.verdict) << run.out;
        if (c.unknown != std::string("unknown\n")) {
            judge_output(*c.model, 0, run.out);
            continue;
        }
        // The Horn verdict line stands for property 0; the variables of
        // the witness are the arguments of inv.
        std::set<std::string> slots;
        const std::regex var(R"(\|\.x\{[0-9]+\}\|)");
        for (std::sregex_iterator it(run.out.begin(), run.out.end(), var), end; it != end; ++it)
            slots.insert(it->str());
        ASSERT_EQ(slots.size(), 2u) << run.out;
        std::vector<std::string> faults;
        for (const auto &[u, w] : {std::pair{*slots.begin(), *slots.rbegin()}, std::pair{*slots.rbegin(), *slots.begin()}}) {
            std::string witness = run.out;
            for (const auto &[from, to] : {std::pair{u, "u"}, std::pair{w, "w"}})
                for (size_t at = witness.find(from); at != std::string::npos; at = witness.find(from, at))
                    witness.replace(at, from.size(), to);
            witness.replace(0, witness.find('\n'), safe ? "0 safe" : "0 unsafe");
            faults.push_back(witness_fault(*c.model, 0, witness));
        }
        EXPECT_TRUE(faults[0].empty() || faults[1].empty()) << faults[0] << "\n" << faults[1];
    }
}

// The options of section "ic3core" given to ic3-check reach the SMT
// engines: with CTGs and the query without relative induction first, each
// engine's verdict is the default's, judged by z3, and its statistics
// (printed with -s) count the CTGs.
TEST(Ic3Check, CoreOptionsReachTheSmtEngines)
{
    const Parts counters = equal_counters_parts();
    const Parts doubling = doubling_parts();
    for (const char *mode : {"0", "1", "2", "5"}) {
        for (const auto &[name, model, status] :
             {std::tuple{"counters", &counters, 0}, std::tuple{"doubling", &doubling, 1}}) {
            SCOPED_TRACE(std::string(name) + " mode " + mode);
            std::string path = write(std::string(name) + ".vmt", model->vmt()), out;
            std::vector<std::string> argv{"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", mode, "-s", "-w",
                                          "-o", "ic3core.use_ctg=true", "-o", "ic3core.try_norelind=true", path};
            EXPECT_EQ(dpll_test::run_program(argv, &out), status) << out;
            EXPECT_EQ(ic3_test::lines(out).front(), status == 0 ? "0 safe" : "0 unsafe") << out;
            EXPECT_NE(out.find("  num_added_ctgs "), std::string::npos) << out;
            EXPECT_NE(out.find("  ctg_time "), std::string::npos) << out;
            // Parameter synthesis answers a safe system with its region of
            // parameter values (here, without parameters, true).
            if (std::string(mode) == "2" && status == 0) {
                EXPECT_NE(out.find("clause 0: true\n"), std::string::npos) << out;
                continue;
            }
            judge_output(*model, 0, out);
        }
    }
}

// The value of statistic `name` in ic3-check's -s output; -1 when absent.
double printed_stat(const std::string &out, const std::string &name)
{
    size_t at = out.find("  " + name + " ");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + name.size() + 3));
}

// CTIGAR (mode 5) runs on the shared IC3 core, whose options it takes: a
// frame limit leaves the doubling system (violated at depth 3) unknown;
// without the core's lifting limits the concrete states of its cubes are
// kept whole, which the search feels (more relative-induction queries and
// more lifting failures of the abstraction), and CTGs get counted; a
// consecution failure refines the predicates where the options say. Every
// decided run is judged by z3.
TEST(Ic3Check, CoreOptionsSteerCtigar)
{
    const Parts doubling = doubling_parts();
    std::string path = write("ctigar_doubling.vmt", doubling.vmt());
    auto run = [&](std::vector<std::string> opts, int status) {
        std::vector<std::string> argv{"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", "5", "-s", "-w"};
        for (const std::string &o : opts) {
            argv.push_back("-o");
            argv.push_back(o);
        }
        argv.push_back(path);
        std::string out;
        EXPECT_EQ(dpll_test::run_program(argv, &out), status) << out;
        if (status == 1) judge_output(doubling, 0, out);
        return out;
    };
    const std::string plain = run({}, 1);
    EXPECT_EQ(printed_stat(plain, "num_added_ctgs"), -1) << plain;

    const std::string bounded = run({"ic3core.max_frames=2"}, 2);
    EXPECT_EQ(ic3_test::lines(bounded).front(), "0 unknown") << bounded;

    const std::string unlifted = run({"ic3core.genmodel_maxiter=0"}, 1);
    EXPECT_GT(printed_stat(unlifted, "num_try_blocking"), printed_stat(plain, "num_try_blocking"))
        << plain << unlifted;
    EXPECT_GT(printed_stat(unlifted, "num_lifting_abstraction_failures"),
              printed_stat(plain, "num_lifting_abstraction_failures"))
        << plain << unlifted;

    const std::string ctg = run({"ic3core.use_ctg=true"}, 1);
    EXPECT_GE(printed_stat(ctg, "num_added_ctgs"), 0) << ctg;

    // Refining at the first consecution failure: the core tries the
    // obligation again with its cube over the new predicates (the progress
    // line at verbosity 3 says so), and the verdict stands.
    run({"ctigar.refine_caf_threshold=1"}, 1);
    std::string log;
    EXPECT_EQ(dpll_test::run_program({"sh", "-c",
                                      "timeout 60 '" + test_util::bin_dir() +
                                          "/ic3-check' -m 5 -v 3 -o ctigar.refine_caf_threshold=1 '" + path +
                                          "' 2>&1"},
                                     &log),
              1)
        << log;
    EXPECT_NE(log.find("ctigar: refined a counterexample to induction"), std::string::npos) << log;
}

// Implicit abstraction, plain (mode 1) and parametric (mode 3), runs on the
// shared IC3 core: its frames are cleaned and its main solver is reset
// after "reset_frequency" temporary clauses (the statistics count both),
// and a frame limit leaves the doubling system (violated at depth 3)
// unknown. Every decided run is judged by z3; the safe counters' region
// in mode 3 (no parameters) is true.
TEST(Ic3Check, CoreOptionsSteerImplicitAbstraction)
{
    const Parts counters = equal_counters_parts();
    const Parts doubling = doubling_parts();
    for (const char *mode : {"1", "3"}) {
        double resets = 0, cleaned = 0;
        for (const auto &[name, model, status] :
             {std::tuple{"abs_counters", &counters, 0}, std::tuple{"abs_doubling", &doubling, 1}}) {
            SCOPED_TRACE(std::string(name) + " mode " + mode);
            std::string path = write(std::string(name) + ".vmt", model->vmt());
            auto run = [&](const std::string &opt, int expect) {
                std::vector<std::string> argv{"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", mode,
                                              "-s", "-w", "-o", opt, path};
                std::string out;
                EXPECT_EQ(dpll_test::run_program(argv, &out), expect) << out;
                return out;
            };
            const std::string out = run("drevlin.reset_frequency=2", status);
            EXPECT_EQ(ic3_test::lines(out).front(), status == 0 ? "0 safe" : "0 unsafe") << out;
            resets += printed_stat(out, "num_reset_main");
            cleaned += printed_stat(out, "num_gc_frame");
            if (std::string(mode) == "3" && status == 0) {
                EXPECT_NE(out.find("clause 0: true\n"), std::string::npos) << out;
            } else {
                judge_output(*model, 0, out);
            }
            if (status == 1) {
                const std::string bounded = run("ic3core.max_frames=2", 2);
                EXPECT_EQ(ic3_test::lines(bounded).front(), "0 unknown") << bounded;
            }
        }
        EXPECT_GT(resets, 0) << mode;
        EXPECT_GT(cleaned, 0) << mode;
    }
}

} // namespace

namespace {

// Safe models over an uninterpreted function and over bit-vectors, each
// with a frozen Boolean b that the parametric mode takes for its
// parameter, and neither provable from its property alone: x and y start
// equal and both step through f (while b), so they stay equal; the 4-bit w
// steps by 2 from 0 (while b) and never meets 7.
std::string restricted_model(bool uf, bool with_param)
{
    std::string vmt;
    if (uf) {
        vmt = "(declare-fun f (Int) Int)\n" +
              smt_models::system({{"x", "Int"}, {"y", "Int"}, {"b", "Bool"}}, {}, "(and (= x 0) (= y 0))",
                                 "(and (= b.next b) (= x.next (ite b (f x) x)) (= y.next (ite b (f y) y)))",
                                 {"(= x y)"});
    } else {
        vmt = smt_models::system({{"w", "(_ BitVec 4)"}, {"b", "Bool"}}, {}, "(= w #x0)",
                                 "(and (= b.next b) (= w.next (ite b (bvadd w #x2) w)))", {"(not (= w #x7))"});
    }
    if (with_param) vmt += "(define-fun .par0 () Bool (! b :param true))\n";
    return vmt;
}

// Implicit abstraction, plain (mode 1) and parametric (mode 3), takes
// models with uninterpreted functions and bit-vectors: ic3-check proves
// them, the invariant of mode 1 is judged inductive by z3, and the region
// of mode 3 holds every initial parameter value (the model is safe for
// all of them).
TEST(Ic3Check, ImplicitAbstractionProvesFunctionAndBitVectorModels)
{
    for (bool uf : {true, false})
        for (int mode : {1, 3}) {
            SCOPED_TRACE(std::string(uf ? "uf" : "bv") + " mode " + std::to_string(mode));
            const std::string vmt = restricted_model(uf, mode == 3);
            std::string out;
            EXPECT_EQ(check({"-m", std::to_string(mode), write(uf ? "uf.vmt" : "bv.vmt", vmt)}, out), 0) << out;
            EXPECT_EQ(out, "0 safe\n");
            ic3_test::Session s(vmt);
            ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
            if (mode == 1) {
                ic3_test::check_invariant(s, 0);
                continue;
            }
            ic3_test::check_region_holds_initially(s);
        }
}

} // namespace

// K-liveness under implicit abstraction (mode 1) on a counter that climbs
// to 3 and stays: F G x = 3 holds, F G x = 2 does not. Every bound
// counterexample is real (the counter of the steps off x = 3 passes 0, 1,
// 2 on the climb; the one off x = 2 passes every k on the stay at 3): the
// engine raises k on each instead of refining. The first is proved, with
// an invariant over x and the counter that z3 judges inductive and bounds
// the counter; the second, which has a lasso but no search for it here, is
// left unknown at the bound of k.
TEST(Ic3Check, KLivenessRaisesKOnRealBoundCounterexamples)
{
    const std::string trans = "(= x.next (ite (< x 3) (+ x 1) x))";
    const std::string vmt =
        smt_models::system({{"x", "Real"}}, {}, "(= x 0)", trans, {}, {"(= x 3)", "(= x 2)"});
    std::string path = write("climb.vmt", vmt), out;
    EXPECT_EQ(check({"-m", "1", "-w", "-o", "klive.max_k=6", path}, out), 2) << out;
    std::vector<std::string> l = ic3_test::lines(out);
    ASSERT_FALSE(l.empty()) << out;
    EXPECT_EQ(l.front(), "0 safe") << out;
    EXPECT_EQ(l.back(), "1 unknown") << out;
    // The invariant, with the counter's name made K.
    std::string clauses;
    for (size_t i = 1; i + 1 < l.size(); ++i) {
        ASSERT_EQ(l[i].rfind("clause ", 0), 0u) << out;
        clauses += " (or " + l[i].substr(l[i].find(':') + 1) + ")";
    }
    ASSERT_FALSE(clauses.empty()) << out;
    const std::string counter = "|.{kz-K}";
    for (size_t at = clauses.find(counter); at != std::string::npos; at = clauses.find(counter, at)) {
        size_t end = clauses.find('|', at + 1);
        ASSERT_NE(end, std::string::npos) << clauses;
        clauses.replace(at, end + 1 - at, "K");
    }
    const std::string defs = "(define-fun w ((x Real) (K Real)) Bool (and true" + clauses +
                             "))\n(declare-fun x () Real)(declare-fun K () Real)"
                             "(declare-fun x.next () Real)(declare-fun K.next () Real)\n";
    const std::string counted = "(= K.next (ite (= x 3) K (+ K 1)))";
    for (const std::string &q : {std::string("(and (= x 0) (= K 0) (not (w x K)))"),
                                 "(and (w x K) " + trans + " " + counted + " (not (w x.next K.next)))",
                                 std::string("(and (w x K) (> K 6))")}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(ic3_test::z3_output(defs + "(assert " + q + ")\n(check-sat)\n"), "unsat\n") << clauses;
    }
}

namespace {

// N processes pK (K = 1 .. N) and a lock whose bits lock.id.B hold the
// number of its owner, 0 when free: the input sel (as many bits) picks the
// process that moves (0: none); a process out of its critical section
// enters it when the lock is free and takes the lock, in it leaves and
// frees the lock. Its clock pK.x counts its steps in the section. With
// `takes`, process K writes takes[K - 1] into the lock where it would write
// K (a renumbering); with `rogue`, process N enters whatever the lock holds
// and leaves it as it is (mutual exclusion is violated at depth 2).
Parts lock_ring_parts(const std::string &prefix, const std::vector<int> &takes, bool rogue)
{
    const int n = int(takes.size());
    int bits = 1;
    while ((1 << bits) <= n) ++bits;
    auto word_is = [bits](const std::string &name, int v, const char *suffix) {
        std::string r = "(and";
        for (int b = 0; b < bits; ++b) {
            const std::string bit = name + "." + std::to_string(b) + suffix;
            r += ((v >> b) & 1) ? " " + bit : " (not " + bit + ")";
        }
        return r + ")";
    };
    auto id_is = [&](int v, const char *suffix) { return word_is("lock.id", v, suffix); };
    auto sel_is = [&](int v) { return word_is("sel", v, ""); };
    Parts m;
    for (int b = 0; b < bits; ++b) {
        m.state.push_back({"lock.id." + std::to_string(b), "Bool"});
        m.inputs.push_back({"sel." + std::to_string(b), "Bool"});
    }
    std::string init = "(and " + id_is(0, ""), trans = "(and", lock_kept = "(=> (and";
    std::string lock_same = "(and";
    for (int b = 0; b < bits; ++b) {
        const std::string bit = "lock.id." + std::to_string(b);
        lock_same += " (= " + bit + ".next " + bit + ")";
    }
    lock_same += ")";
    std::vector<std::string> crit;
    for (int k = 1; k <= n; ++k) {
        const std::string p = prefix + std::to_string(k), c = p + ".c", x = p + ".x";
        m.state.push_back({c, "Bool"});
        m.state.push_back({x, "Real"});
        m.inputs.push_back({p + ".go", "Bool"});
        init += " (not " + c + ") (= " + x + " 0)";
        const std::string moves = sel_is(k);
        const bool free_entry = rogue && k == n;
        const std::string enters = free_entry ? "(not " + c + ")" : "(and (not " + c + ") " + id_is(0, "") + ")";
        trans += " (= " + c + ".next (ite " + moves + " " + enters + " " + c + "))";
        trans += " (=> " + c + ".next (= " + x + ".next (+ " + x + " 1))) (=> (not " + c + ".next) (= " + x + ".next 0))";
        // The lock after a move of this process.
        trans += " (=> (and " + moves + " " + c + ") " + (free_entry ? lock_same : id_is(0, ".next")) + ")";
        trans += " (=> (and " + moves + " " + enters + ") " + (free_entry ? lock_same : id_is(takes[k - 1], ".next")) +
                 ")";
        trans += " (=> (and " + moves + " (not " + c + ") (not " + enters + ")) " + lock_same + ")";
        lock_kept += " (not " + moves + ")";
        crit.push_back(c);
    }
    m.init = init + ")";
    m.trans = trans + " " + lock_kept + ") " + lock_same + "))";
    std::string both = "(or";
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) both += " (and " + crit[a] + " " + crit[b] + ")";
    m.props = {"(not " + both + "))"};
    return m;
}

} // namespace

// Implicit abstraction with the processes named alike (tarmel.symmetry):
// the solver proves the swaps of neighbours automorphisms only where they
// are (both swaps on the symmetric lock, the swap of processes 1 and 2 when
// process 3 ignores the lock, none when the numbers the processes write
// into the lock are not their own), and the images of every lemma are
// blocked with it. Every verdict is judged by z3: the invariant, images
// and all, is inductive; the violation is a path of the system.
TEST(Ic3Check, ImplicitAbstractionUsesOnlyProvedSymmetries)
{
    // Process K writes its own number, or K + 1 (N: 1).
    auto numbers = [](int n, bool shifted) {
        std::vector<int> v;
        for (int k = 1; k <= n; ++k) v.push_back(shifted ? k % n + 1 : k);
        return v;
    };
    struct Case {
        const char *name;
        int n;
        Parts model;
        int status, candidates, generators;
    };
    // Nine processes make three parts of three (larger groups are split),
    // each with its two swaps of neighbours.
    const Case cases[] = {
        {"sym_lock", 3, lock_ring_parts("p", numbers(3, false), false), 0, 2, 2},
        {"sym_rogue", 3, lock_ring_parts("p", numbers(3, false), true), 1, 2, 1},
        {"sym_shifted", 3, lock_ring_parts("p", numbers(3, true), false), 0, 2, 0},
        {"sym_lock9", 9, lock_ring_parts("p", numbers(9, false), false), 0, 6, 6},
        {"sym_rogue9", 9, lock_ring_parts("p", numbers(9, false), true), 1, 6, 5},
        {"sym_shifted9", 9, lock_ring_parts("p", numbers(9, true), false), 0, 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(std::string(c.name) + ".vmt", c.model.vmt());
        std::string all = "p1";
        for (int k = 2; k <= c.n; ++k) all += ",p" + std::to_string(k);
        for (const std::string &groups : {all, std::string()}) {
            SCOPED_TRACE(groups);
            std::vector<std::string> argv{"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", "1", "-s", "-w"};
            if (!groups.empty()) argv.insert(argv.end(), {"-o", "tarmel.symmetry=" + groups});
            argv.push_back(path);
            std::string out;
            EXPECT_EQ(dpll_test::run_program(argv, &out), c.status) << out;
            judge_output(c.model, 0, out);
            if (groups.empty()) {
                EXPECT_EQ(printed_stat(out, "num_symmetry_generators"), -1) << out;
                continue;
            }
            EXPECT_EQ(printed_stat(out, "num_symmetry_candidates"), c.candidates) << out;
            EXPECT_EQ(printed_stat(out, "num_symmetry_generators"), c.generators) << out;
            if (c.generators == c.candidates) {
                EXPECT_GT(printed_stat(out, "num_symmetric_images"), 0) << out;
            } else if (c.generators == 0) {
                EXPECT_EQ(printed_stat(out, "num_symmetric_images"), 0) << out;
            }
        }
    }
}

// The model-based preimage projects the predecessor query at a model of its
// own. x climbs from 10 by an input step i in [0, 10]: the one-step
// predecessors of x >= 20 are x >= 10, and the projection at a model with
// i < 10 is x >= 11, which misses the initial state. Taken at any model of
// the step the obligation below the first frame held no initial state, and
// no counterexample could be built along its cubes; taken at the model of
// the predecessor the query found, it holds that state. The same system is
// safe for x >= 10. Modes 0, 1 and 5, each with and without the model-based
// preimage; every verdict is judged by z3.
TEST(Ic3Check, ModelBasedPreimageHoldsThePredecessorFound)
{
    Parts climb{{{"x", "Int"}}, {{"i", "Int"}}, "(= x 10)",
                "(and (<= 0 i) (<= i 10) (= x.next (+ x i)))", {"(< x 20)"}};
    Parts floor = climb;
    floor.props = {"(>= x 10)"};
    for (const auto &[name, model, status] : {std::tuple{"climb", &climb, 1}, std::tuple{"floor", &floor, 0}}) {
        std::string path = write(std::string(name) + "_lw.vmt", model->vmt());
        for (const char *mode : {"0", "1", "5"}) {
            for (bool lw : {false, true}) {
                SCOPED_TRACE(std::string(name) + " mode " + mode + (lw ? " lw" : ""));
                std::vector<std::string> argv{"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", mode, "-w"};
                if (lw) argv.insert(argv.end(), {"-o", "ic3smt.preimage_use_lw=true"});
                argv.push_back(path);
                std::string out;
                EXPECT_EQ(dpll_test::run_program(argv, &out), status) << out;
                judge_output(*model, 0, out);
            }
        }
    }
}

// The predecessors of c = 2 through the step of c = 1 and y = 2*i are the
// states of c = 1 with y even; read as a real, i is taken out of y = 2*i
// leaving c = 1 alone, a cube that holds states with no successor in c = 2,
// and the chain along it from the initial state had no concrete path. The
// projection over the integers keeps y even (a congruence), which the
// engines' solvers read as one. y is odd once c = 1, so the system is safe;
// with y = 2*i + 1 it is not. Concrete IC3 with either preimage, the
// abstraction, CTIGAR and the portfolio; every verdict is judged by z3.
TEST(Ic3Check, IntegerPreimageKeepsTheDivisibility)
{
    Parts odd{{{"c", "Int"}, {"y", "Int"}}, {{"i", "Int"}}, "(= c 0)",
              "(or (and (= c 0) (= c.next 1) (= y.next (+ (* 2 y) 1))) (and (= c 1) (= y (* 2 i)) (= c.next 2)))",
              {"(<= c 1)"}};
    Parts reached = odd, divisible = odd;
    reached.trans.replace(reached.trans.find("(* 2 i)"), 7, "(+ (* 2 i) 1)");
    // the congruence written in the model: the engines' solvers must read
    // it as one (an atom free of y, it let every y step and no chain of
    // cubes could be followed, or no refinement told y's parities apart)
    divisible.trans.replace(divisible.trans.find("(= y (* 2 i))"), 13, "((_ divisible 2) y)");
    const std::vector<std::vector<std::string>> runs{
        {"-m", "0"}, {"-m", "0", "-o", "ic3smt.preimage_use_lw=true"}, {"-m", "1"}, {"-m", "5"}, {}};
    for (const auto &[name, model, status] : {std::tuple{"odd", &odd, 0}, std::tuple{"reached", &reached, 1},
                                              std::tuple{"divisible", &divisible, 0}}) {
        const std::string path = write(std::string(name) + "_int.vmt", model->vmt());
        for (const std::vector<std::string> &run : runs) {
            std::string how;
            for (const std::string &a : run) how += " " + a;
            SCOPED_TRACE(std::string(name) + how);
            std::vector<std::string> args = run;
            args.insert(args.end(), {"-w", path});
            std::string out;
            if (run.empty()) {
                ic3_test::PortfolioRun p = ic3_test::run_portfolio(args, std::string(name) + "_int");
                EXPECT_EQ(p.status, status) << p.out;
                out = p.out;
            } else {
                std::vector<std::string> argv{"timeout", "60", test_util::bin_dir() + "/ic3-check"};
                argv.insert(argv.end(), args.begin(), args.end());
                EXPECT_EQ(dpll_test::run_program(argv, &out), status) << out;
            }
            judge_output(*model, 0, out);
        }
    }
}

namespace {

// The verdict lines of a run with -s (one a property, in order) and its
// solver calls summed over the properties.
void verdicts_and_calls(const std::string &out, std::string &verdicts, long &calls)
{
    for (const std::string &l : ic3_test::lines(out)) {
        if (l.find(" safe") != std::string::npos || l.find(" unsafe") != std::string::npos ||
            l.find(" unknown") != std::string::npos)
            verdicts += l + "\n";
        if (l.rfind("  num_solve_calls ", 0) == 0) calls += std::stol(l.substr(18));
    }
}

} // namespace

// Concrete IC3 over variables whose exact preimages halve a bound at every
// step: x0 doubles from [-1, 0] beside x1, which moves on its own, and the
// predecessors of x0 > 9 are x0 > 9/2, x0 > 9/4, ...; each lemma excluded a
// little more, and the frames grew by one such lemma at a time without end
// (the run past a minute). The same with x1 doubling from 0 beside integer
// counters (x1 >= 1/2^k). Widened to init's bound of the same variable
// (x0 > 0, x1 > 0) the lemma is inductive at once. The proofs take a few
// dozen solver calls; the bounds leave room and fail long before the
// unwidened runs would end, which the frame limit cuts off as unknown.
// Violated properties of the same systems are refuted along the way.
// Every verdict is judged by z3.
TEST(Ic3Check, BoundsOfLemmasWidenToTheInitialStates)
{
    const Parts doubling{{{"x0", "Real"}, {"x1", "Real"}}, {},
                         "(and (<= (- 1.0) x0) (<= x0 0.0) (<= (- 1.0) x1) (<= x1 0.0))",
                         "(and (= x0.next (+ x0 x0)) (= x1.next (+ x1 3.0)))", {"(<= x0 9.0)", "(>= x0 (- 3.0))"}};
    const Parts counters{{{"x0", "Int"}, {"x1", "Real"}, {"x2", "Int"}, {"x3", "Int"}},
                         {{"i0", "Int"}, {"i1", "Int"}},
                         "(and (<= 1 x0) (<= x0 4) (= x1 0.0) (= x2 1) (<= 2 x3) (<= x3 3))",
                         "(and (= x0.next (ite (= x1 (to_real x3)) (+ x0 i1) x0)) (= x1.next (+ x1 x1)) "
                         "(= x2.next (+ x2 2)) (= x3.next (ite (>= x2 3) (+ x3 1) x3)) (<= (- 1) i0) (<= i0 0) "
                         "(<= (- 2) i1) (<= i1 0))",
                         {"(< x1 (to_real x0))", "(<= x2 7)"}};
    struct Case {
        const char *name;
        const Parts &model;
        int status;
        const char *verdicts;
        long max_calls; // solver calls over all the properties
    } cases[] = {
        {"doubling", doubling, 1, "0 safe\n1 unsafe\n", 100},
        {"counters", counters, 1, "0 safe\n1 unsafe\n", 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(std::string(c.name) + "_widen.vmt", c.model.vmt());
        std::string out;
        EXPECT_EQ(dpll_test::run_program({"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", "0", "-s", "-w",
                                          "-o", "ic3core.max_frames=40", path},
                                         &out),
                  c.status)
            << out;
        std::string verdicts;
        long calls = 0;
        verdicts_and_calls(out, verdicts, calls);
        EXPECT_EQ(verdicts, c.verdicts) << out;
        EXPECT_GT(calls, 0) << out;
        EXPECT_LE(calls, c.max_calls) << out;
        for (size_t p = 0; p < c.model.props.size(); ++p) judge_output(c.model, p, out);
    }
}

// A real x fed by an integer input i (x' = x + to_real(i), i in [-2, 3])
// beside a guarded step that keeps or resets x: the concrete path of
// concrete IC3 came from a model that put i = 5/2 (x from 5 to 15/2), a
// step that no integer i makes, printed without the value of i. Every
// engine's counterexample (concrete IC3 in modes 0 and 2, the abstraction's
// refiner in modes 1 and 3, bounded model checking in mode 4, CTIGAR in
// mode 5), with the portfolio's, is replayed by z3 with i an integer.
TEST(Ic3Check, CounterexamplesGiveIntegerInputsIntegerValues)
{
    const Parts fed{{{"b", "Bool"}, {"x", "Real"}},
                    {{"i", "Int"}},
                    "(= x 2.0)",
                    "(and (or (and (= x 7.0) (= b.next (< x (- 2.0))) (= x.next (ite (not b) (- 1.0) x)))"
                    " (and (= b.next (not b)) (= x.next (+ x (to_real i))))) (<= (- 2) i 3))",
                    {"(<= x 8.0)"}};
    const std::string path = write("fed_int.vmt", fed.vmt());
    for (const char *mode : {"0", "1", "2", "3", "4", "5", ""}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        std::string out;
        if (!*mode) {
            ic3_test::PortfolioRun p = ic3_test::run_portfolio({"-w", path}, "fed_int");
            EXPECT_EQ(p.status, 1) << p.out;
            out = p.out;
        } else {
            EXPECT_EQ(dpll_test::run_program({"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", mode, "-w",
                                              path},
                                             &out),
                      1)
                << out;
        }
        judge_output(fed, 0, out);
    }
}

// Concrete IC3 over integer steps whose exact preimages pin a variable
// beyond init's bound beside a sum: x1 starts at -2 and only grows, and the
// predecessors of x0 < -4 along x0' = x0 + x1, x1' = x1 + 2 held x1 = -4
// with x0 + x1 <= -5, then x1 = -6 with x0 + 2*x1 <= -7, and so on. Each
// such cube meets init without its excluding literals, and the repair that
// added them back kept the sum: one lemma x0 + k*x1 > c at a time, k past
// 190 within seconds, where x1 > -4 (kept instead) ends the chain. Modes 0
// and 2 (with no parameters, the same search) prove the property in about
// a hundred solver calls; before, they ended at the frame limit below
// after some 650. The first property is violated. The invariant of mode 0
// and the counterexamples are judged by z3 (mode 2's invariant is a
// parameter region, true here).
TEST(Ic3Check, RepairAgainstInitKeepsTheBoundsOfSingleVariables)
{
    const Parts pinned{{{"x0", "Int"}, {"x1", "Int"}, {"x2", "Int"}, {"x3", "Int"}},
                       {},
                       "(and (<= (- 2) x0 1) (<= (- 2) x1 (- 2)) (<= 1 x2 3) (<= 0 x3 1))",
                       "(or (and (>= x0 (- 2)) (<= x2 x1) (and (<= (+ x0 0) x0.next) (<= x0.next (+ x0 1))) "
                       "(= x1.next (+ x1 3)) (= x2.next (+ x2 2)) (= x3.next (+ x3 (- 1)))) "
                       "(and (= x0.next (+ x0 x1)) (= x1.next (+ x1 2)) (= x2.next (ite (< x1 0) 0 x2)) (= x3.next x2)) "
                       "(and (< x2 x1) (and (<= (+ x0 0) x0.next) (<= x0.next (+ x0 1))) "
                       "(= x1.next (ite (< x1 x3) (+ x1 1) 1)) (= x2.next (ite (> x2 6) x0 x2)) (= x3.next 2)))",
                       {"(<= x0 x2)", "(>= x0 (- 4))"}};
    const std::string path = write("pinned_repair.vmt", pinned.vmt());
    for (const char *mode : {"0", "2"}) {
        SCOPED_TRACE(mode);
        std::string out;
        EXPECT_EQ(dpll_test::run_program({"timeout", "60", test_util::bin_dir() + "/ic3-check", "-m", mode, "-s", "-w",
                                          "-o", "ic3core.max_frames=15", path},
                                         &out),
                  1)
            << out;
        std::string verdicts;
        long calls = 0;
        verdicts_and_calls(out, verdicts, calls);
        EXPECT_EQ(verdicts, "0 unsafe\n1 safe\n") << out;
        EXPECT_GT(calls, 0) << out;
        EXPECT_LE(calls, 600) << out;
        judge_output(pinned, 0, out);
        if (std::string(mode) == "0") judge_output(pinned, 1, out);
    }
}

// The engines see a term if-then-else of a property as a fresh constant
// defined beside it (".ite" and a number): the invariants of implicit
// abstraction and CTIGAR named that constant, which the model does not
// declare, and with the property made a state variable of its own the
// invariant's shared subterms came as lets on lines of their own. The
// invariant is written with the term in the constant's place, one clause a
// line, and z3 judges it inductive on the model as the file gives it.
TEST(Ic3Check, InvariantsAreOverTheVariablesOfTheFileOneClauseALine)
{
    const std::string vmt = "(declare-fun x () Int)(declare-fun xn () Int)(declare-fun y () Int)(declare-fun yn () Int)\n"
                            "(define-fun .x () Int (! x :next xn))(define-fun .y () Int (! y :next yn))\n"
                            "(define-fun i () Bool (! (and (= x 0) (= y 0)) :init true))\n"
                            "(define-fun t () Bool (! (and (= xn (ite (< x 5) (+ x 1) x)) (= yn (ite (= x y) x y)))"
                            " :trans true))\n"
                            "(define-fun p () Bool (! (<= (ite (distinct x y) x y) 5) :invar-property 0))\n";
    const std::string path = write("ite.vmt", vmt);
    for (int mode : {1, 5})
        for (bool simple : {false, true}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (simple ? ", simple property" : ""));
            std::vector<std::string> options;
            if (simple) options = {"-o", "tarmel.make_simple_property=true"};
            std::vector<std::string> args{"-m", std::to_string(mode), "-w"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(path);
            std::string out;
            EXPECT_EQ(check(args, out), 0) << out;
            std::istringstream lines(out);
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, "0 safe");
            for (int k = 0; std::getline(lines, line); ++k)
                EXPECT_EQ(line.rfind("clause " + std::to_string(k) + ": ", 0), 0u) << line;
            EXPECT_EQ(out.find(".ite"), std::string::npos) << out;

            // the judge's property without a term if-then-else (whose
            // constant would be a state variable of the judge's own)
            const std::string plain = "(or (and (distinct x y) (<= x 5)) (and (= x y) (<= y 5)))";
            std::string judged = vmt;
            judged.replace(judged.find("(<= (ite"), std::string("(<= (ite (distinct x y) x y) 5)").size(), plain);
            ic3_test::Session s(vmt), judge(judged);
            ASSERT_EQ(drev_ic3_init(judge.h, 0), 0) << judge.error();
            if (simple) {
                ASSERT_EQ(drev_ic3_set_option(s.h, "tarmel.make_simple_property", "true"), 0) << s.error();
            }
            ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
            ic3_test::check_invariant(s, 0, &judge);
        }
}
