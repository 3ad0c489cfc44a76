// Incremental scripts through smtlib-solve with unsat cores on, so that the
// analysis of a later check reaches the literals the equality solver implied
// at level 0 and asks for their explanations. Each script implies such a
// literal before a push / check / pop round and needs it after the pop.
// Every verdict must be z3's (an unknown is a failure), and every dumped
// explanation (the explanation with the implied literal negated) and
// conflict is unsat under z3.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smt/la/la_test_util.h"
#include "smt/theory/theory_test_util.h"

using namespace theory_test;

namespace {

// a = c is implied at level 0 by the first check; the pop of the empty
// scope used to forget its explanation while the literal stayed assigned
const char *const kChainPrefix = "(set-option :produce-unsat-cores true)\n"
                                 "(set-logic QF_UF)\n"
                                 "(declare-sort U 0)\n"
                                 "(declare-fun a () U)\n(declare-fun b () U)\n"
                                 "(declare-fun c () U)\n(declare-fun d () U)\n"
                                 "(declare-fun p () Bool)\n(declare-fun q () Bool)\n"
                                 "(assert (= a b))\n(assert (= b c))\n"
                                 "(assert (or (not (= a c)) p))\n"
                                 "(assert (or (not p) q (= c d)))\n"
                                 "(check-sat)\n(push 1)\n(check-sat)\n(pop 1)\n";

const std::string kScripts[][2] = {
    {"chain_then_assertions", std::string(kChainPrefix) + "(assert (not q))\n(assert (not (= a d)))\n(check-sat)\n"},
    {"chain_then_assumptions", std::string(kChainPrefix) + "(check-sat-assuming ((not q) (not (= a d))))\n"},
    {"chain_then_nested_scopes",
     std::string(kChainPrefix) + "(push 1)\n(assert (not q))\n(push 1)\n(check-sat)\n(pop 1)\n(pop 1)\n"
                                 "(check-sat-assuming ((not q) (not (= a d))))\n(assert (= a d))\n(check-sat)\n"},
    // a bounded model check of three timed automata after untiming (the
    // times of the components are equal at every step)
    {"untimed_step",
     "(set-option :produce-unsat-cores true)\n"
     "(set-logic QF_LRA)\n"
     "(declare-fun e0 () Bool)\n(declare-fun e1 () Bool)\n(declare-fun e2 () Bool)\n(declare-fun m () Bool)\n"
     "(declare-fun rx1 () Real)\n(declare-fun qx1 () Real)\n(declare-fun pt1 () Real)\n(declare-fun qt1 () Real)\n"
     "(declare-fun rx2 () Real)\n(declare-fun qx2 () Real)\n(declare-fun pt2 () Real)\n(declare-fun qt2 () Real)\n"
     "(declare-fun rt2 () Real)\n"
     "(assert (and (and (or (not e2) (and (= rx1 rx2) m)) (or e2 (and (= rx2 0) (or (not e2) (= (+ rx1 rt2) "
     "0))))) (and (and (or (not (not e1)) (= qt1 qt2)) (and (= (+ (* 2 qx1) (+ qt1 (* 2 qx2))) 0) (= (+ qx1 "
     "qx2) 0))) (and (= pt1 pt2) (and (and (or (not e1) (not e2)) (or e2 (not e1))) (or (= pt1 qt1) (not "
     "e0)))))))\n"
     "(assert (and (= qt2 rt2) (= pt2 qt2)))\n"
     "(check-sat)\n(push 1)\n(check-sat)\n(pop 1)\n(assert (= false m))\n(check-sat)\n"},
};

} // namespace

TEST(IncrementalExplanations, LevelZeroImplicationsStayExplainedAcrossPops)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    for (const auto &s : kScripts) {
        SCOPED_TRACE(s[0]);
        const std::string work = dir + "/" + s[0];
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        const std::string path = work + "/script.smt2";
        std::ofstream(path) << s[1];
        std::string theirs, ours;
        run_program({"timeout", "60", "z3", path}, &theirs, work);
        run_program({"sh", "-c", bin("smtlib-solve") + " -o debug.dump_theory_lemmas=true " + path + " 2>&1"},
                    &ours, work);
        const std::vector<std::string> expected = verdict_lines(theirs);
        ASSERT_FALSE(expected.empty()) << theirs;
        EXPECT_EQ(verdict_lines(ours), expected) << ours;
        EXPECT_EQ(ours.find("explanation"), std::string::npos) << ours;
        // every explanation and conflict the run gave
        std::vector<std::string> dumps;
        const std::vector<std::string> answers = z3_answers_to_dumps(work, dumps);
        EXPECT_FALSE(dumps.empty());
        for (size_t k = 0; k < answers.size(); ++k)
            EXPECT_EQ(answers[k], "unsat") << (k < dumps.size() ? dumps[k] : "extra line of z3");
        EXPECT_EQ(answers.size(), dumps.size());
    }
}
