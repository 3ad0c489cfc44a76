// Ghost-literal filtering keeps literals away from the theories; it must
// never change an answer nor leave a model that the solver's own model check
// refuses. smtlib-solve with filtering off and on, model generation on (a
// refused model answers "unknown"), against z3, on generated QF_LRA,
// QF_UFLRA, QF_LIA and QF_BV scripts.
#include <gtest/gtest.h>

#include "theory_test_util.h"

using namespace theory_test;

TEST(GhostDifferential, FilteringKeepsVerdictsAndModels)
{
    struct Instance {
        const char *generator;
        std::vector<std::string> args;
    };
    std::vector<Instance> corpus;
    for (int seed = 1; seed <= 2; ++seed) {
        std::string s = std::to_string(seed);
        corpus.push_back({"gen_lra.py", {"cnf", "9", s}});
        corpus.push_back({"gen_lra.py", {"uf", "30", s}});
        corpus.push_back({"gen_lia.py", {"bounded", "10", s}});
    }
    corpus.push_back({"gen_lra.py", {"diamond", "6", "1"}});
    corpus.push_back({"gen_lia.py", {"jobshop", "4", "1"}});
    corpus.push_back({"gen_lia.py", {"jobshop", "4", "2"}});
    corpus.push_back({"gen_bv.py", {"shifts", "3", "1"}});
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int filtered_runs = 0;
    for (const Instance &in : corpus) {
        std::string name = in.args[0];
        for (size_t i = 1; i < in.args.size(); ++i) name += "-" + in.args[i];
        std::string path = generate_with(in.generator, dir, name, in.args);
        std::string z3 = answer(dir, {"z3", path});
        ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << name << ": z3 said " << z3;
        for (const char *ghost : {"dpll.ghost_filtering=false", "dpll.ghost_filtering=true"}) {
            std::string ours =
                answer(dir, {bin("smtlib-solve"), "-o", "model_generation=true", "-o", ghost, path});
            EXPECT_EQ(ours, z3) << name << " with " << ghost;
        }
        // the filter is at work: some literal is kept from the theories
        if (filtered_runs >= 3) continue;
        std::string log;
        run_program({bin("smtlib-solve"), "-o", "dpll.ghost_filtering=true", "-o", "verbosity=2", "-o",
                     "debug.log_sections=TMANAGER", path},
                    &log, dir);
        if (log.find("filtering out") != std::string::npos) ++filtered_runs;
    }
    EXPECT_GE(filtered_runs, 3);
}
