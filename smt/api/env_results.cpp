// Environment: interpolation groups, unsat cores, models and statistics of
// the last check.
#include <algorithm>

#include "smt/api/api_tracer.h"
#include "smt/api/environment.h"
#include "smt/api/model_store.h"

namespace drev {

int Environment::create_itp_group()
{
    trace([&](ApiTracer &tracer) { tracer.trace_create_itp_group(); });
    if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
    return itp_group_count_++;
}

void Environment::set_itp_group(int g)
{
    trace([&](ApiTracer &tracer) { tracer.trace_set_itp_group(g); });
    if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
    if (g < 0 || g >= itp_group_count_) throw error("Invalid interpolation group");
    atom_classifier_->set_current_group(g);
}

const Term *Environment::get_interpolant(const std::vector<int> &a_groups)
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_interpolant(a_groups); });
    if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
    if (status_ != 0) throw error("the environment status is not UNSAT");
    if (conflict_group_ != -1) {
        bool in_a = std::find(a_groups.begin(), a_groups.end(), conflict_group_) != a_groups.end();
        return in_a ? term_manager_->get_false_term() : term_manager_->get_true_term();
    }
    throw error("interpolation from proofs is not available in this build");
}

// The core of the last unsatisfiable check: the formulas whose guarding
// labels the engine names among the failed assumptions, or the formula that
// preprocessing turned into false.
void Environment::record_core()
{
    last_core_.clear();
    if (core_formulas_.empty()) return;
    std::vector<char> failed(size_t(dpll_->num_vars()), 0);
    for (dpll::Lit p : dpll_->conflict()) {
        int v = dpll::var(p);
        if (v >= 0 && size_t(v) < failed.size()) failed[size_t(v)] = 1;
    }
    for (const auto &[f, v] : core_formulas_)
        if (v >= 0 && failed[size_t(v)]) last_core_.push_back(f);
    core_valid_ = true;
}

std::vector<const Term *> Environment::get_unsat_core()
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_unsat_core(); });
    if (!unsat_core_store_) throw error("unsat core generation not enabled");
    if (status_ != 0) throw error("the environment status is not UNSAT");
    std::vector<const Term *> core = last_core_;
    if (core_extractor_) {
        // Each guarded formula is the unit clause of its label; the
        // extractor narrows the core found by the search.
        std::vector<std::vector<int>> clauses;
        std::vector<int> selection, out;
        for (size_t i = 0; i < core_formulas_.size(); ++i) {
            const auto &[f, v] = core_formulas_[i];
            clauses.push_back(v >= 0 ? std::vector<int>{v + 1} : std::vector<int>{});
            if (std::find(core.begin(), core.end(), f) != core.end()) selection.push_back(int(i));
        }
        if (core_extractor_->extract(clauses, selection, out)) {
            core.clear();
            for (int i : out)
                if (i >= 0 && size_t(i) < core_formulas_.size()) core.push_back(core_formulas_[size_t(i)].first);
        }
    }
    return core;
}

ModelStore *Environment::built_model_store()
{
    if (!model_store_) throw error("model generation not enabled");
    if (!model_store_->is_built()) {
        for (const Term *f : assertions_)
            if (f) model_store_->add_assertion(f);
    }
    model_store_->build();
    return model_store_.get();
}

ModelIterator Environment::model_begin()
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_model(); });
    return built_model_store()->begin();
}

ModelIterator Environment::model_end()
{
    return built_model_store()->end();
}

const Term *Environment::get_model_value(const Term *t)
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_model_value(t); });
    return built_model_store()->get_value(t);
}

Environment::SearchStatistics Environment::get_search_statistics()
{
    SearchStatistics s;
    s.dpll = dpll_->get_statistics();
    s.theories = theory_manager_->get_statistics();
    return s;
}

void Environment::print_search_stats(std::ostream &os, const char *prefix)
{
    SearchStatistics s = get_search_statistics();
    const DpllSolver::Stats &d = s.dpll;
    const char *p = prefix ? prefix : "";
    os << p << "DPLL\n";
    os << p << "checks: " << d.checks << "\n";
    os << p << "restarts: " << d.restarts << "\n";
    os << p << "decisions: " << d.decisions << " (" << d.random_decisions << " random)\n";
    os << p << "propagations: " << d.propagations << " (" << d.theory_propagations << " theory)\n";
    os << p << "watched clauses visited: " << d.watched_visits << " (" << d.binary_visits << " binary)\n";
    os << p << "conflicts: " << d.conflicts << " (" << d.theory_conflicts << " theory)\n";
    os.flush();
    os << p << "\n" << p << "THEORY\n";
    for (const auto &[name, pairs] : s.theories) {
        if (pairs.empty()) continue;
        if (!name.empty()) os << p << "\n" << p << "Theory Solver: " << name << "\n";
        for (const auto &[key, value] : pairs) os << p << key << ": " << value << "\n";
    }
    os.flush();
}

} // namespace drev
