// smtlib-solve on QF_UF families with every theory conflict, explanation and
// lemma dumped: each dumped conjunction (for an explanation: the explanation
// and the negated implied literal) is unsat under z3, and the verdict equals
// z3's. The pigeonhole and diamond instances reach equality atoms implied
// true and false by the classes of their sides.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "smt/theory/theory_test_util.h"

using namespace theory_test;

TEST(EufDumps, EveryDumpedLemmaIsUnsatUnderZ3)
{
    const std::vector<std::vector<std::string>> instances = {
        {"pigeon", "5"}, {"diamond", "8"}, {"fdiamond", "5"}, {"random", "21", "5", "3", "80"}};
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    size_t judged = 0;
    for (size_t i = 0; i < instances.size(); ++i) {
        std::string path = generate(dir, "input" + std::to_string(i), instances[i]);
        std::string expected = answer(dir, {"z3", path});
        for (const char *dyn_ack : {"theory.euf.dyn_ack=0", "theory.euf.dyn_ack=2"}) {
            // z3 reads a path with '=' in it as a parameter
            std::string work = dir + "/" + std::to_string(i) + "_" + dyn_ack[sizeof "theory.euf.dyn_ack=" - 1];
            mkdir(work.c_str(), 0700);
            std::string ours = answer(work, {bin("smtlib-solve"), "-o", "debug.dump_theory_lemmas=true", "-o",
                                             dyn_ack, path});
            EXPECT_EQ(ours, expected) << instances[i][0] << " with " << dyn_ack;
            std::vector<std::string> dumps;
            const std::vector<std::string> answers = z3_answers_to_dumps(work, dumps);
            for (size_t k = 0; k < answers.size(); ++k)
                EXPECT_EQ(answers[k], "unsat") << (k < dumps.size() ? dumps[k] : "extra line of z3");
            EXPECT_EQ(answers.size(), dumps.size());
            judged += dumps.size();
        }
    }
    EXPECT_GT(judged, 50u);
}
