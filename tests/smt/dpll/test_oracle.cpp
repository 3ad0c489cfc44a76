// Answers of the engine on generated CNFs, judged by picosat; every model is
// checked against every clause.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "dpll_test_util.h"
#include "run_limits.h"
#include "test_paths.h"

using namespace dpll_test;
using drev::DpllConfig;
using drev::DpllSolver;

namespace {

std::vector<Problem> corpus()
{
    std::vector<Problem> ps;
    for (unsigned s = 1; s <= 12; ++s) ps.push_back(random_3sat(60 + int(s) * 5, 4.26, s));
    for (int h = 4; h <= 7; ++h) ps.push_back(pigeonhole(h));
    ps.push_back(parity_chain(24, false, 3));
    ps.push_back(parity_chain(14, true, 4));
    ps.push_back(bmc_counter(5, 10, 9));  // reachable in 9 steps
    ps.push_back(bmc_counter(5, 8, 20));  // not reachable in 8 steps
    ps.push_back(bmc_counter(6, 12, 40)); // not reachable
    return ps;
}

struct Variant {
    const char *name;
    void (*apply)(DpllConfig &);
    // backjumps over more levels go back one level (the engine's own
    // threshold by default; 1 for every backjump, 0 never)
    int chrono_levels = -1;
};

void set_up(DpllSolver &s, const Variant &v)
{
    if (v.chrono_levels >= 0) s.set_chrono_backtrack_levels(v.chrono_levels);
}

const Variant variants[] = {
    {"default", [](DpllConfig &) {}},
    {"luby", [](DpllConfig &c) { c.restart_strategy = 1; }},
    {"agility", [](DpllConfig &c) { c.restart_strategy = 2; }},
    {"lbd-restarts+glucose", [](DpllConfig &c) {
         c.restart_strategy = 3;
         c.glucose_var_activity = true;
         c.glucose_learnt_minimization = true;
     }},
    {"local-minimisation+cache1", [](DpllConfig &c) {
         c.conflict_switch = false;
         c.branching_cache_phase = 1;
         c.branching_initial_phase = 1;
     }},
    {"preprocessor-once", [](DpllConfig &c) { c.preprocessor.mode = 1; }},
    {"preprocessor-always+luby", [](DpllConfig &c) {
         c.preprocessor.mode = 2;
         c.restart_strategy = 1;
         c.preprocessor.clause_size_limit = 0;
         c.preprocessor.elimination_grow_limit = 2;
     }},
    // partial models: unassigned variables never count as satisfying
    {"ghost-filtering", [](DpllConfig &c) { c.ghost_filtering = true; }},
    {"ghost-filtering+minimise+preprocessor", [](DpllConfig &c) {
         c.ghost_filtering = true;
         c.minimize_model = true;
         c.preprocessor.mode = 2;
     }},
    {"store-tlemmas+random", [](DpllConfig &c) {
         c.store_tlemmas = true;
         c.branching_random_frequency = 0.3;
         c.branching_random_invalidate_phase_cache = true;
     }},
    // literals asserted below the level the search stays at: kept by later
    // backtracks, propagated and analysed again
    {"chrono-every-backjump", [](DpllConfig &) {}, 1},
    {"chrono-every-backjump+lbd-restarts+glucose", [](DpllConfig &c) {
         c.restart_strategy = 3;
         c.glucose_var_activity = true;
         c.glucose_learnt_minimization = true;
     }, 1},
    {"chrono-every-backjump+preprocessor-always+ghost-filtering", [](DpllConfig &c) {
         c.preprocessor.mode = 2;
         c.ghost_filtering = true;
     }, 1},
    {"chrono-off", [](DpllConfig &) {}, 0},
};

} // namespace

TEST(DpllOracle, AgreesWithPicosatAndModelsSatisfyEveryClause)
{
    for (const Problem &p : corpus()) {
        int expected = picosat_answer(p);
        ASSERT_TRUE(expected == 10 || expected == 20) << p.name;
        for (const Variant &v : variants) {
            drev::Configuration conf_cfg;
            DpllConfig &cfg = conf_cfg.dpll;
            v.apply(cfg);
            DpllSolver s(cfg);
            set_up(s, v);
            load(s, p);
            bool sat = s.solve_no_assumptions();
            EXPECT_EQ(sat ? 10 : 20, expected) << p.name << " / " << v.name;
            if (sat) {
                EXPECT_TRUE(satisfies(p.clauses, s.model())) << p.name << " / " << v.name;
            }
        }
    }
}

// Variables branched on last change only the order of decisions: with every
// other variable or every third one marked (before or after loading the
// clauses), the answers still agree with picosat and every model satisfies
// every clause, in the variants that rebuild or filter the order heap.
TEST(DpllOracle, VariablesBranchedLastKeepTheAnswers)
{
    const char *kept[] = {"default", "preprocessor-always+luby", "ghost-filtering", "store-tlemmas+random",
                          "chrono-every-backjump"};
    for (const Problem &p : corpus()) {
        int expected = picosat_answer(p);
        ASSERT_TRUE(expected == 10 || expected == 20) << p.name;
        for (const Variant &v : variants) {
            if (std::find_if(std::begin(kept), std::end(kept), [&](const char *k) { return std::string(k) == v.name; }) ==
                std::end(kept))
                continue;
            for (int every : {2, 3}) {
                for (bool before_clauses : {true, false}) {
                    drev::Configuration conf_cfg;
                    DpllConfig &cfg = conf_cfg.dpll;
                    v.apply(cfg);
                    DpllSolver s(cfg);
                    set_up(s, v);
                    auto mark = [&] {
                        for (int x = 0; x < s.num_vars(); x += every) s.set_branch_last(x);
                    };
                    if (before_clauses) {
                        while (s.num_vars() < p.nvars) s.new_var();
                        mark();
                    }
                    load(s, p);
                    if (!before_clauses) mark();
                    const bool sat = s.solve_no_assumptions();
                    const std::string where = p.name + " / " + v.name + " / every " + std::to_string(every) +
                                              (before_clauses ? " before" : " after") + " the clauses";
                    EXPECT_EQ(sat ? 10 : 20, expected) << where;
                    if (sat) {
                        EXPECT_TRUE(satisfies(p.clauses, s.model())) << where;
                    }
                }
            }
        }
    }
}

// Every learnt clause must follow from the input: picosat finds the input
// together with the clause's negation unsatisfiable. Satisfiable inputs only,
// where that says something; the clauses of a run are sampled evenly.
TEST(DpllOracle, LearntClausesFollowFromTheInput)
{
    const char *kept[] = {"default", "lbd-restarts+glucose", "local-minimisation+cache1", "chrono-every-backjump",
                          "chrono-every-backjump+lbd-restarts+glucose"};
    std::vector<Problem> problems;
    for (const Problem &p : corpus())
        if (picosat_answer(p) == 10) problems.push_back(p);
    ASSERT_GE(problems.size(), 3u);
    size_t checked = 0;
    for (const Problem &p : problems) {
        for (const Variant &v : variants) {
            if (std::find_if(std::begin(kept), std::end(kept), [&](const char *k) { return std::string(k) == v.name; }) ==
                std::end(kept))
                continue;
            drev::Configuration conf_cfg;
            DpllConfig &cfg = conf_cfg.dpll;
            v.apply(cfg);
            DpllSolver s(cfg);
            set_up(s, v);
            load(s, p);
            s.solve_with_budget({}, 2000, 0, 0);
            const auto &learnts = s.learnts();
            const size_t step = std::max<size_t>(1, learnts.size() / 8);
            for (size_t i = 0; i < learnts.size(); i += step) {
                Problem q = p;
                const drev::Clause &c = *learnts[i];
                for (uint32_t j = 0; j < c.size(); ++j) q.clauses.push_back({-drev::dpll::to_dimacs(c[j])});
                EXPECT_EQ(picosat_answer(q), 20) << p.name << " / " << v.name << " / learnt clause " << i;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20u);
}

TEST(DpllOracle, DimacsSolveDriver)
{
    const std::string exe = test_util::bin_dir() + "/dimacs-solve";
    Problem sat = random_3sat(50, 3.0, 7);
    Problem unsat = pigeonhole(5);
    std::string out;
    std::string f1 = write_cnf(sat, "sat");
    EXPECT_EQ(run_program({exe, f1}, &out), 10);
    ASSERT_EQ(out.rfind("s SATISFIABLE\n", 0), 0u) << out;
    // read the model back and check it
    EXPECT_TRUE(satisfies(sat.clauses, printed_model(out, sat.nvars)));

    // gzip input
    std::string f2 = write_cnf(unsat, "unsat");
    std::string gz = f2 + ".gz";
    {
        std::ifstream in(f2);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        gzFile g = gzopen(gz.c_str(), "wb");
        gzwrite(g, text.data(), unsigned(text.size()));
        gzclose(g);
    }
    EXPECT_EQ(run_program({exe, gz}, &out), 20);
    EXPECT_EQ(out, "s UNSATISFIABLE\n");

    // malformed input: a clear error with file and line, no answer
    const std::string &scratch = test_util::test_scratch_dir();
    ASSERT_FALSE(scratch.empty());
    const std::string bad = scratch + "/bad.cnf";
    std::ofstream(bad) << "p cnf 2 1\n1 x 0\n";
    EXPECT_EQ(run_program({exe, bad}, &out), 1);
    EXPECT_EQ(out, "");
}

// Peak resident memory (KiB) and exit status of one run (see
// peak_memory_prefix).
static std::pair<long, int> peak_and_answer(std::vector<std::string> argv)
{
    const std::string report = test_util::test_scratch_dir() + "/peak.txt";
    const std::vector<std::string> time = peak_memory_prefix(report);
    argv.insert(argv.begin(), time.begin(), time.end());
    const int status = run_program(argv);
    return {reported_peak_kib(report), status};
}

// dimacs-solve's peak memory stays at or below cadical's on problems whose
// peak is mostly the program itself (its code and start-up): one clause, a
// small pigeonhole refutation, a counter unrolling like the SAT benchmark's
// smallest. The medians of five runs of each are compared, within the
// spread that the runs of the two programs show (some 100-200 KiB between
// runs of one program on a loaded machine, against a margin of 500-700 KiB
// today), at most a tenth of cadical's: a difference that the runs of one
// program show among themselves decides nothing. The answers must agree.
TEST(DpllOracle, DimacsSolvePeakMemoryAtMostCadicals)
{
    if (!test_peak_memory_is_ours()) GTEST_SKIP() << "the sanitizers' shadow memory is no peak of ours";
    const std::string exe = test_util::bin_dir() + "/dimacs-solve";
    Problem one{"one-clause", 1, {{1}}};
    const Problem problems[] = {one, pigeonhole(5), bmc_counter(16, 16, 60000)};
    for (const Problem &p : problems) {
        const std::string cnf = write_cnf(p, p.name);
        std::vector<long> ours, theirs;
        for (int run = 0; run < 5; ++run) {
            auto [kb, answer] = peak_and_answer({exe, "--random-freq", "0", "--rephase", "1000", cnf});
            auto [ref_kb, ref_answer] = peak_and_answer({"/usr/bin/cadical", "-q", cnf});
            ASSERT_TRUE(answer == 10 || answer == 20) << p.name << ": dimacs-solve exited with " << answer;
            ASSERT_EQ(answer, ref_answer) << p.name << ": dimacs-solve and cadical disagree";
            ASSERT_GT(kb, 0);
            ASSERT_GT(ref_kb, 0);
            ours.push_back(kb);
            theirs.push_back(ref_kb);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        const long spread =
            std::min(std::max(ours.back() - ours.front(), theirs.back() - theirs.front()), theirs[2] / 10);
        EXPECT_LE(ours[2], theirs[2] + spread) << p.name << ": dimacs-solve " << ours[2] << " KiB, cadical "
                                               << theirs[2] << " KiB (runs spread over " << spread << " KiB)";
    }
}
