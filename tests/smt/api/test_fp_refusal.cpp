// Floating-point input never gets a wrong verdict: a script is answered as
// z3 answers it, or "unknown" where the solver refuses a floating-point term
// it has no circuit for (a function over floating point). The placeholder of
// the past answered sat for fp.lt(x, x) and for more distinct rounding modes
// than the sort has values. The checks listed in must_answer are decided.
// Both bit-blasting modes: the floating-point solvers decide the scripts
// without bit-vectors, the lowering the others.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "smt/fp/fp_test_util.h"
#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"

namespace {

using theory_test::bin;
using theory_test::run_program;
using theory_test::verdict_lines;

// the floating-point solvers: the lazy one (mode 0), the eager one (mode 1),
// each beside the bit-vector solver's three ways of bit-blasting (scripts
// that share floating point with bit-vectors use both)
const char *const kModes[] = {"theory.fp.mode=0 theory.bv.bit_blast_mode=0", "theory.fp.mode=0 theory.bv.bit_blast_mode=1",
                              "theory.fp.mode=0 theory.bv.bit_blast_mode=2", "theory.fp.mode=1 theory.bv.bit_blast_mode=0",
                              "theory.fp.mode=1 theory.bv.bit_blast_mode=1", "theory.fp.mode=1 theory.bv.bit_blast_mode=2"};

// the solver with the options of a mode, then `rest`
std::vector<std::string> ours_with(const char *mode, std::initializer_list<std::string> rest)
{
    std::vector<std::string> argv{bin("smtlib-solve")};
    std::istringstream in(mode);
    for (std::string o; in >> o;) argv.insert(argv.end(), {"-o", o});
    argv.insert(argv.end(), rest);
    return argv;
}

std::vector<std::string> answers(const std::string &program, const std::string &path, const char *mode = nullptr)
{
    std::string out;
    if (program == "z3") {
        run_program({"z3", "-T:30", path}, &out);
    } else if (mode) {
        run_program(ours_with(mode, {path}), &out);
    } else {
        run_program({bin("smtlib-solve"), path}, &out);
    }
    return verdict_lines(out);
}

struct Script {
    const char *name;
    const char *text;
    // positions of the checks that see no floating-point term: they must
    // be answered, not refused
    std::vector<size_t> must_answer;
};

const char *kHeader = "(set-option :produce-models true)\n";

const Script kScripts[] = {
    {"lt_irreflexive",
     "(set-logic QF_FP)(declare-fun x () (_ FloatingPoint 8 24))(assert (fp.lt x x))(check-sat)", {0}},
    {"rounding_modes_six_distinct",
     "(set-logic QF_FP)(declare-fun r1 () RoundingMode)(declare-fun r2 () RoundingMode)"
     "(declare-fun r3 () RoundingMode)(declare-fun r4 () RoundingMode)(declare-fun r5 () RoundingMode)"
     "(declare-fun r6 () RoundingMode)(assert (distinct r1 r2 r3 r4 r5 r6))(check-sat)",
     {0}},
    // the sort has five values: five distinct rounding modes exist
    {"rounding_modes_five_distinct",
     "(set-logic QF_FP)(declare-fun r1 () RoundingMode)(declare-fun r2 () RoundingMode)"
     "(declare-fun r3 () RoundingMode)(declare-fun r4 () RoundingMode)(declare-fun r5 () RoundingMode)"
     "(assert (distinct r1 r2 r3 r4 r5))(check-sat)",
     {0}},
    {"nan_not_equal_itself",
     "(set-logic QF_FP)(declare-fun x () (_ FloatingPoint 5 11))(assert (fp.isNaN x))(assert (fp.eq x x))"
     "(check-sat)",
     {0}},
    {"bv_conversion",
     "(set-logic QF_BVFP)(declare-fun b () (_ BitVec 8))"
     "(assert (fp.lt ((_ to_fp 3 5) b) ((_ to_fp 3 5) b)))(check-sat)",
     {0}},
    {"inside_an_uninterpreted_function",
     "(set-logic QF_UFFP)(declare-fun f ((_ FloatingPoint 8 24)) Bool)(declare-fun x () (_ FloatingPoint 8 24))"
     "(assert (and (f x) (not (f (fp.neg (fp.neg x))))))(check-sat)",
     {}},
    // a pop removes the floating-point assertion: the next check is answered
    {"answered_after_pop",
     "(set-logic ALL)(declare-fun x () (_ FloatingPoint 8 24))(declare-fun n () Int)(assert (> n 3))"
     "(push 1)(assert (fp.lt x x))(check-sat)(pop 1)(check-sat)(assert (< n 2))(check-sat)",
     {0, 1, 2}},
    // a floating-point assertion made again after a pop is refused again:
    // the scan of new assertions restarts where the pop left the stack
    {"refused_again_after_pop",
     "(set-logic ALL)(declare-fun x () (_ FloatingPoint 8 24))(declare-fun n () Int)(assert (> n 3))"
     "(push 1)(assert (fp.lt x x))(check-sat)(pop 1)(check-sat)(push 1)(assert (fp.lt x x))(check-sat)(pop 1)"
     "(push 1)(assert (< n 5))(assert (fp.lt x x))(check-sat)",
     {0, 1, 2, 3}},
    // Incremental: the range of a rounding-mode variable and the one NaN of
    // a floating-point variable were first made at a level a pop removed;
    // met again, they are made again.
    {"rounding_range_after_pop",
     "(set-logic QF_FP)(declare-fun r1 () RoundingMode)(declare-fun r2 () RoundingMode)"
     "(declare-fun r3 () RoundingMode)(declare-fun r4 () RoundingMode)(declare-fun r5 () RoundingMode)"
     "(declare-fun r6 () RoundingMode)(declare-fun x () (_ FloatingPoint 3 5))"
     "(push 1)(assert (fp.isZero (fp.add r1 x x)))(assert (distinct r1 r2 r3 r4 r5))(check-sat)(pop 1)"
     "(push 1)(assert (fp.isNaN x))(assert (not (= x (_ NaN 3 5))))(check-sat)(pop 1)"
     "(assert (distinct r1 r2 r3 r4 r5 r6))(check-sat)",
     {0, 1, 2}},
    // A formula a floating-point solver refuses after a search that left
    // floating point to it: refused at every check after, never decided
    // without it (the next check answered sat, x < y and y < x both true)
    {"refused_at_every_check_after",
     "(set-logic ALL)(declare-fun r1 () RoundingMode)(assert (= r1 r1))(check-sat)"
     "(declare-fun x () (_ FloatingPoint 5 11))(declare-fun b () (_ BitVec 16))"
     "(assert (fp.lt x ((_ to_fp 5 11) b)))(assert (fp.lt ((_ to_fp 5 11) b) x))(check-sat)(check-sat)"
     "(push 1)(check-sat)",
     {0}},
    {"values_across_levels",
     "(set-logic QF_FP)(declare-fun x () (_ FloatingPoint 5 11))(declare-fun y () (_ FloatingPoint 5 11))"
     "(assert (fp.lt x y))(push 1)(assert (fp.eq (fp.mul RNE x y) ((_ to_fp 5 11) RNE 6.0)))(check-sat)"
     "(push 1)(assert (fp.lt y ((_ to_fp 5 11) RNE 2.0)))(check-sat)(pop 1)(check-sat)(pop 1)"
     "(assert (fp.gt x (fp.add RTP y y)))(check-sat)",
     {0, 1, 2, 3}},
};

TEST(FpRefusal, NoWrongAnswerOnFloatingPointInput)
{
    test_util::TempDir dir("korlix-fp-");
    ASSERT_FALSE(dir.path().empty());
    for (const Script &s : kScripts) {
        SCOPED_TRACE(s.name);
        std::string path = dir.path() + "/" + s.name + ".smt2";
        std::ofstream(path) << kHeader << s.text << "\n";
        const std::vector<std::string> z3 = answers("z3", path);
        for (const char *mode : kModes) {
            SCOPED_TRACE(mode);
            std::vector<std::string> ours = answers("ours", path, mode);
            ASSERT_EQ(ours.size(), z3.size());
            for (size_t i = 0; i < ours.size(); ++i) {
                SCOPED_TRACE("check " + std::to_string(i));
                ASSERT_NE(z3[i], "unknown");
                if (ours[i] != "unknown") {
                    EXPECT_EQ(ours[i], z3[i]);
                }
                bool answer = std::find(s.must_answer.begin(), s.must_answer.end(), i) != s.must_answer.end();
                if (answer) {
                    EXPECT_EQ(ours[i], z3[i]);
                }
            }
        }
    }
}

// The real QF_FP and QF_BVFP benchmarks of the shared bench folder, when it
// is next to the source tree: their status is known, and a model of a
// satisfiable one, pinned into the script, must satisfy it for z3.
TEST(FpRefusal, RealBenchmarksGetNoWrongAnswer)
{
    test_util::TempDir scratch("korlix-fpbench-");
    ASSERT_FALSE(scratch.path().empty());
    const std::string dir_path = scratch.path();
    int seen = 0;
    for (const char *logic : {"QF_FP", "QF_BVFP"}) {
        // next to the main checkout, or to the folder of the worktrees
        std::string d = test_util::source_dir() + "/../shared/bench/smt2-real/" + logic;
        DIR *dp = opendir(d.c_str());
        if (!dp) {
            d = test_util::source_dir() + "/../../shared/bench/smt2-real/" + logic;
            dp = opendir(d.c_str());
        }
        if (!dp) continue;
        while (dirent *e = readdir(dp)) {
            std::string name = e->d_name;
            if (name.size() < 5 || name.substr(name.size() - 5) != ".smt2") continue;
            std::string path = d + "/" + name;
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::string body = text.str();
            auto p = body.find(":status ");
            if (p == std::string::npos) continue;
            std::string status = body.substr(p + 8, body.find_first_of(") \n", p + 8) - p - 8);
            SCOPED_TRACE(path);
            // the script with its model asked for after the check
            std::string asked = body.substr(0, body.find("(check-sat)")) + "(check-sat)\n(get-model)\n";
            std::string with_model = dir_path + "/" + name;
            std::ofstream(with_model) << asked;
            for (const char *mode : kModes) {
                // without bit-vectors the bit-vector setting changes nothing
                if (std::string(logic) == "QF_FP" && !std::strstr(mode, "bit_blast_mode=2")) continue;
                SCOPED_TRACE(mode);
                std::string out;
                run_program(ours_with(mode, {"-o", "model_generation=true", with_model}), &out);
                std::vector<std::string> ours = verdict_lines(out);
                ASSERT_EQ(ours.size(), 1u);
                if (ours[0] != "unknown") {
                    EXPECT_EQ(ours[0], status);
                }
                if (ours[0] == "sat") {
                    // every variable pinned to its model value: z3 must agree
                    std::string pinned = dir_path + "/pinned-" + name;
                    std::ofstream(pinned) << fp_test::pin_model(body, fp_test::model_values(out));
                    EXPECT_EQ(answers("z3", pinned), std::vector<std::string>{"sat"}) << out;
                }
            }
            ++seen;
        }
        closedir(dp);
    }
    if (seen == 0) GTEST_SKIP() << "no shared benchmark folder next to the source tree";
}

} // namespace
