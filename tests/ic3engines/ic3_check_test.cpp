// The ic3-check driver: one line per property, exit status 0/1/2/3,
// witnesses with -w, errors of the model file and the options; and the
// progress lines of the engine at the higher verbosities.
#include <gtest/gtest.h>

#include <fstream>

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

// Models the reader used to take: each is refused with the file, the line
// and exit status 3, and nothing on the standard output. Horn problems are
// also refused by the portfolio that runs without -m.
TEST(Ic3Check, BadModelsAreRefusedWithFileAndLine)
{
    const std::string horn = "(set-logic HORN)\n(declare-fun inv (Int) Bool)\n(declare-fun inv (Int) Bool)\n"
                             "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
                             "(assert (forall ((x Int)) (=> (and (inv x) (< x 0)) false)))\n(check-sat)\n";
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
        {"empty.vmt", "", {}, "no property to check (line: 1)"},
        {"decls.vmt", "(declare-fun a () Bool)\n(declare-fun b () Bool)\n", {}, "no property to check (line: 2)"},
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

// A CHC problem whose abstraction cannot be refined (without the equality
// solver, refining backwards without minimizing the candidates and without
// the residue predicates that would prove it at once, the engine gives up
// with code -5 under solver seed 2; see ExhaustedRefinementGivesMinus5Reproducibly) is left
// undecided, as a CHC solver answers: "unknown" and status 2, with the
// engine's reason on the error stream.
TEST(Ic3Check, ExhaustedRefinementIsUnknown)
{
    std::string path = write("parity.smt2", smt_models::parity_horn()), out;
    EXPECT_EQ(check({"-m", "1", "-o", "drevlin.theory.euf.enabled=false", "-o", "tarmel.refinement_mode=2", "-o",
                     "tarmel.residue_preds=false", "-o", "tarmel.refine_minimize_preds=false", "-o", "drevlin.random_seed=2", path},
                    out),
              2);
    EXPECT_EQ(out, "unknown\n");
}

} // namespace
