#include "ic3engines/bmc_prover.h"

#include <minisat/core/Solver.h>

#include "ic3engines/cnf_manager.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

using Minisat::Lit;
using Minisat::lbool;

Prover::Answer BmcProver::prove(int prop_index)
{
    if (model_.properties()[prop_index].kind != 0) throw Exception("K-liveness not supported in BmcProver");
    cex_.clear();
    Minisat::Solver s;
    CnfManager cnf(model_, s);
    s.addClause(cnf.encode(model_.init(), 0));
    const Term *prop = model_.properties()[prop_index].formula;
    uint32_t max_k = options_.get_uint("bmc", "max_k");
    for (unsigned k = 0;; ++k) {
        reached_k_ = k;
        report_search_bound(static_cast<int>(k));
        if (k > 0) s.addClause(cnf.encode(model_.trans(), k - 1));
        Minisat::vec<Lit> a;
        a.push(~cnf.encode(prop, k));
        double start = get_cpu_time();
        ++num_solve_calls_;
        bool sat = s.solve(a);
        solve_time_ += get_cpu_time() - start;
        if (sat) {
            TermManager *tm = model_.term_manager();
            for (unsigned f = 0; f <= k; ++f) {
                Cube step;
                for (size_t i = 0; i < cnf.num_state(); ++i) {
                    const Term *v = model_.state_vars()[i];
                    step.push_back(s.modelValue(cnf.state_lit(i, f)) == l_True ? v : tm->make_not(v));
                }
                for (size_t j = 0; j < cnf.num_inputs(); ++j) {
                    const Term *v = model_.inputs()[j];
                    step.push_back(s.modelValue(cnf.input_lit(j, f)) == l_True ? v : tm->make_not(v));
                }
                cex_.push_back(std::move(step));
            }
            return Answer::VIOLATED;
        }
        // The property holds at step k in every run: assert it, which
        // helps the deeper queries.
        s.addClause(~a[0]);
        if (max_k > 0 && k >= max_k) return Answer::UNKNOWN;
    }
}

bool BmcProver::get_counterexample(CubeVector &out)
{
    if (cex_.empty()) return false;
    out.insert(out.end(), cex_.begin(), cex_.end());
    return true;
}

Stats BmcProver::get_stats()
{
    Stats s;
    add_stat(s, "reached_k", reached_k_);
    add_stat(s, "num_solve_calls", num_solve_calls_);
    add_stat(s, "solve_time", solve_time_);
    return s;
}

} // namespace drev::ic3
