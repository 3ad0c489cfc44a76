// dimacs-solve [--preprocess N] [--restart N] [--restart-initial N] [--random-freq F]
// [--random-polarity 0|1] [--mode-switch N] [--stable-unit N] [--rephase N] [--reduce-lbd N] [--reduce-lbd-inc N]
// [--xor 0|1] [--stats] FILE:
// decides a DIMACS CNF file and prints the answer in the usual SAT-competition
// form (exit 10 / 20). Unless --xor 0, the parity constraints the clauses
// encode are eliminated first: a contradiction among them is the answer, and
// the units and equivalences they give join the clauses. Learnt clauses are
// reduced by their LBD, first after 1,000 conflicts and then every 1,000 +
// k x 200 (--reduce-lbd N, --reduce-lbd-inc N; --reduce-lbd 0: by activity,
// the engine's own schedule).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "bench/dpll/dimacs_load.h"
#include "smt/dpll/xor_reasoning.h"

int main(int argc, char **argv)
{
    const char *const usage = "usage: dimacs-solve [--preprocess N] [--restart N] [--restart-initial N] [--random-freq F] "
                              "[--random-polarity 0|1] [--mode-switch N] [--stable-unit N] [--rephase N] "
                              "[--reduce-lbd N] [--reduce-lbd-inc N] [--xor 0|1] [--stats] FILE\n";
    drev::Configuration conf;
    drev::DpllConfig &cfg = conf.dpll;
    bool stats = false, xors = true;
    // with the engine's reduction by activity, the first after 3,000
    // conflicts, random 3-SAT refutations of 250 variables held as much as
    // cadical at their peak, a seventh more than by LBD
    int lbd_interval = 1000, lbd_increment = 200;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--preprocess" && i + 1 < argc) {
            cfg.preprocessor.mode = std::atoi(argv[++i]);
        } else if (a == "--restart" && i + 1 < argc) {
            cfg.restart_strategy = std::atoi(argv[++i]);
        } else if (a == "--restart-initial" && i + 1 < argc) {
            cfg.restart_initial = std::atoi(argv[++i]);
        } else if (a == "--random-freq" && i + 1 < argc) {
            cfg.branching_random_frequency = std::atof(argv[++i]);
        } else if (a == "--random-polarity" && i + 1 < argc) {
            cfg.branching_random_ignore_polarity = std::atoi(argv[++i]) != 0;
        } else if (a == "--mode-switch" && i + 1 < argc) {
            cfg.mode_switch_initial = std::atoi(argv[++i]);
        } else if (a == "--stable-unit" && i + 1 < argc) {
            cfg.stable_restart_unit = std::atoi(argv[++i]);
        } else if (a == "--rephase" && i + 1 < argc) {
            cfg.rephase_interval = std::atoi(argv[++i]);
        } else if (a == "--reduce-lbd" && i + 1 < argc) {
            lbd_interval = std::atoi(argv[++i]);
        } else if (a == "--reduce-lbd-inc" && i + 1 < argc) {
            lbd_increment = std::atoi(argv[++i]);
        } else if (a == "--xor" && i + 1 < argc) {
            xors = std::atoi(argv[++i]) != 0;
        } else if (a == "--stats") {
            stats = true;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << usage;
            return 1;
        } else {
            file = a;
        }
    }
    if (file.empty()) {
        std::cerr << usage;
        return 1;
    }
    korlix_bench::Cnf cnf;
    try {
        std::string warnings;
        cnf = korlix_bench::read_dimacs(file, &warnings);
        std::cerr << warnings;
    } catch (const std::exception &e) {
        std::cerr << "dimacs-solve: " << e.what() << "\n";
        return 1;
    }
    if (xors) {
        // some 0.1 s of elimination at most
        const drev::dpll::XorFindings f = drev::dpll::reason_about_xors(cnf.clauses, cnf.num_vars, 100000000);
        if (stats)
            std::cout << "c parity constraints: " << f.constraints << (f.refuted ? " (contradictory)" : "")
                      << "\nc implied by them: " << f.implied.size() << " clauses\n";
        if (f.refuted) {
            std::cout << "s UNSATISFIABLE\n";
            return 20;
        }
        cnf.clauses.insert(cnf.clauses.end(), f.implied.begin(), f.implied.end());
    }
    try {
        drev::DpllSolver s(cfg);
        s.set_lbd_reduction(lbd_interval, lbd_increment);
        korlix_bench::load_cnf(s, cnf);
        // only the variable count is needed from here on: the clauses' own
        // vectors were a third of the peak memory of a small problem
        std::vector<std::vector<int>>().swap(cnf.clauses);
        bool sat = s.solve_no_assumptions();
        if (stats) {
            auto st = s.get_statistics();
            std::cout << "c restarts: " << st.restarts << "\nc decisions: " << st.decisions
                      << " (" << st.random_decisions << " random)\nc propagations: "
                      << st.propagations << "\nc conflicts: " << st.conflicts
                      << "\nc watched visits: " << st.watched_visits << " (" << st.binary_visits
                      << " binary)\nc learnt clauses: " << s.learnts().size() << "\nc mode switches: "
                      << st.mode_switches << "\nc rephasings: " << st.rephases << "\nc reductions: "
                      << st.reductions << " (" << st.idle_reductions << " removing none)\n";
            if (st.conflicts)
                std::cout << "c learnt size (mean): " << double(st.learnt_literals) / double(st.conflicts)
                          << "\nc learnt LBD (mean): " << double(st.learnt_lbds) / double(st.conflicts) << "\n";
        }
        if (!sat) {
            std::cout << "s UNSATISFIABLE\n";
            return 20;
        }
        std::cout << "s SATISFIABLE\n";
        std::string line = "v";
        for (int v = 0; v < cnf.num_vars; ++v) {
            std::string lit = " " + std::string(s.var_value(v) == drev::dpll::l_False ? "-" : "") +
                              std::to_string(v + 1);
            if (line.size() + lit.size() > 78) {
                std::cout << line << "\n";
                line = "v";
            }
            line += lit;
        }
        std::cout << line << " 0\n";
        return 10;
    } catch (const std::exception &e) {
        std::cerr << "dimacs-solve: " << e.what() << "\n";
        return 1;
    }
}
