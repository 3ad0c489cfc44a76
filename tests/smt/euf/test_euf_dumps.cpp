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
            // one z3 run judges all dumps of the run, each in a scope of its own
            std::vector<std::string> dumps = files_with_prefix(work, "tlemma_");
            std::string script;
            for (const std::string &f : dumps) {
                std::ifstream in(f);
                std::stringstream text;
                text << in.rdbuf();
                script += "(push 1)\n" + text.str() + "(pop 1)\n";
            }
            std::string all = work + "/all.smt2";
            std::ofstream(all) << script;
            std::string out;
            run_program({"z3", all}, &out, work);
            std::istringstream lines(out);
            size_t k = 0;
            for (std::string l; std::getline(lines, l); ++k)
                EXPECT_EQ(l, "unsat") << (k < dumps.size() ? dumps[k] : "extra line of z3");
            EXPECT_EQ(k, dumps.size());
            judged += dumps.size();
        }
    }
    EXPECT_GT(judged, 50u);
}
