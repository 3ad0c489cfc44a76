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

namespace {

// Safe models over an uninterpreted function and over bit-vectors, each
// with a frozen Boolean b that the parametric mode takes for its
// parameter, and neither provable from its property alone: x and y start
// equal and both step through f (while b), so they stay equal; the 4-bit w
// steps by 2 from 0 (while b) and never meets 7.
std::string restricted_model(bool uf, bool with_param)
{
    std::string vmt =
        uf ? "(declare-fun f (Int) Int)\n" +
                 smt_models::system({{"x", "Int"}, {"y", "Int"}, {"b", "Bool"}}, {}, "(and (= x 0) (= y 0))",
                                    "(and (= b.next b) (= x.next (ite b (f x) x)) (= y.next (ite b (f y) y)))",
                                    {"(= x y)"})
           : smt_models::system({{"w", "(_ BitVec 4)"}, {"b", "Bool"}}, {}, "(= w #x0)",
                                "(and (= b.next b) (= w.next (ite b (bvadd w #x2) w)))", {"(not (= w #x7))"});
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
            drev_term *w = drev_ic3_witness(s.h);
            ASSERT_NE(w, nullptr) << s.error();
            auto steps = ic3_test::witness_steps(w);
            std::free(w);
            ASSERT_EQ(steps.size(), 1u);
            ASSERT_EQ(steps[0].size(), 1u);
            drev::TermManager *tm = s.tm();
            const drev::Term *init = ic3_test::T(drev_ic3_get_init(s.h)), *region = steps[0][0];
            ic3_test::Script sc{tm, {init, region}, ""};
            EXPECT_EQ(sc.answers({"(and " + sc.name(init) + " (not " + sc.name(region) + "))"}),
                      std::vector<std::string>{"unsat"})
                << tm->term_to_string(region);
        }
}

} // namespace
