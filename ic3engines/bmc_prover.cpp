/*
 * Searches for a counterexample one depth at a time, keeping what it has learned in a single
 * solver. `prove` calls `initialize` and then repeats `step` until a query is satisfiable or the
 * depth bound is met. Each `step` asks its question first and only then adds the transition out of
 * that depth. `get_counterexample` reads the solver's last model, so it must run before another
 * `initialize` discards that solver.
 */
#include "ic3engines/bmc_prover.h"

#include <iomanip>
#include <sstream>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_sat.h"
#include "ic3engines/ic3_solver.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_support.h"
#include "ic3engines/unroller.h"
#include "smt/utils/logger.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

BmcProver::BmcProver(Logger &logger, ModelManager &model, OptionsManager &options)
    : logger_(logger), model_(model), options_(options)
{
}

BmcProver::~BmcProver()
{
    reset();
}

void BmcProver::reset()
{
    // `cnf_` was built on the raw pointer held by `solver_`, so it is released first.
    unroller_.reset();
    cnf_.reset();
    solver_.reset();
    prop_ = trans_ = 0;
    prop_index_ = -1;
    mode_ = 0;
    found_ = false;
    reached_k_ = -1;
    assumptions_.clear();
    loop_bool_vars_.clear();
    loop_lits_.clear();
    in_loop_ = live_seen_ = 0;
    cnf_time_ = solve_time_ = prove_time_ = 0;
    reset_time_ = get_cpu_time();
}

void BmcProver::initialize(int prop_index)
{
    reset();
    prop_index_ = prop_index;
    const Property &p = model_.properties().at(static_cast<std::size_t>(prop_index));
    prop_ = p.formula;
    if (p.kind == 1) mode_ = options_.get_bool("bmc", "use_kliveness") ? 2 : 1;
    // Counting violations needs the integer counter of the SMT encodings,
    // which the SMT bounded model checker (bmc_smt) has.
    if (mode_ == 2) throw Exception("k-liveness not supported");
    IC3SolverFactory *f = sat_solver_factory(options_);
    solver_.reset(f->make_solver(model_, options_, false));
    cnf_.reset(f->make_cnf_manager(model_, solver_.get(), false));
    unroller_.reset(f->make_unroller(model_));
    trans_ = model_.get_trans();
    CpuSpan span(cnf_time_);
    solver_->add_clause(cnf_->encode(unroller_->at_time(model_.get_init(), 0)));
    // Needs the solver, encoder and unroller made above, and gives `step` the first entry of
    // `loop_lits_`, which it reads with `back()`.
    if (mode_ == 1) init_loop_encoding();
}

// Depth k: init at 0, trans from 0 to k - 1; an invariant is asked to fail
// at k, a lasso to close at k (mode 1). An invariant that holds at k
// becomes a unit clause for the deeper queries.
lbool BmcProver::step()
{
    // Raised before anything else because `extend_loop_encoding` builds depth `reached_k_ + 1`:
    // the first call asks about depth 0 and prepares depth 1.
    int k = ++reached_k_;
    assumptions_.clear();
    int p = 0;
    if (mode_ == 1) {
        assumptions_ = {loop_lits_.back(), live_seen_};
    } else {
        CpuSpan span(cnf_time_);
        p = cnf_->encode(unroller_->at_time(prop_, k));
        // Assumed, not added as a clause, so the negated property binds this query alone and the
        // solver stays usable for deeper ones.
        assumptions_ = {-p};
    }
    bool sat;
    {
        CpuSpan span(solve_time_);
        sat = solver_->solve(assumptions_);
    }
    // Returns before any clause is added, which leaves the model in place for
    // `get_counterexample`.
    if (sat) {
        found_ = true;
        return lb_false;
    }
    if (logger_.verbosity >= 3) {
        std::ostringstream line;
        line << k << ": " << std::fixed << std::setprecision(3) << get_cpu_time() - reset_time_ + prove_time_;
        logger_.section("IC3") << set_level(3) << line.str() << endl;
    }
    CpuSpan span(cnf_time_);
    // The query just failed, so p already follows from the clauses. In mode 1 no such fact was
    // shown, and p is still 0, which is no literal.
    if (mode_ == 0) solver_->add_clause(p);
    solver_->add_clause(cnf_->encode(unroller_->at_time(trans_, k)));
    if (mode_ == 1) extend_loop_encoding();
    return lb_undef;
}

lbool BmcProver::prove(int prop_index)
{
    // Timed in a local because `initialize` resets `prove_time_` to zero.
    double total = 0;
    lbool a = lb_undef;
    {
        CpuSpan span(total);
        initialize(prop_index);
        auto bound = static_cast<int32_t>(options_.get_uint("bmc", "max_k"));
        for (int n = 0;; ++n) {
            if (lb_is_false(step())) {
                a = lb_false;
                break;
            }
            if (callback_) (*callback_)(static_cast<std::uint64_t>(n));
            // With a bound of 5, depths 0 to 4 are checked and the answer stays undefined; a bound
            // of 0 sets no limit.
            if (bound > 0 && n + 1 >= bound) break;
        }
    }
    prove_time_ = total;
    return a;
}

// One cube per depth 0 .. k: the values of the state variables and then of
// the inputs in the solver's model.
bool BmcProver::get_counterexample(CubeVector &out)
{
    if (!found_) return false;
    for (int f = 0; f <= reached_k_; ++f) {
        Cube step;
        auto read = [&](AigLiteral v) {
            // A variable without a literal, or without a definite value in the model, is left out,
            // so a cube may be partial.
            int l = cnf_->lookup(unroller_->at_time(v, f));
            if (!l) return;
            lbool b = solver_->model_value(l);
            if (lb_is_true(b)) step.push_back(v);
            if (lb_is_false(b)) step.push_back(aig_not(v));
        };
        for (AigLiteral v : model_.state_vars()) read(v);
        for (AigLiteral v : model_.inputs()) read(v);
        // Appends to `out` without clearing it; a violation at depth 2 adds three cubes.
        out.push_back(std::move(step));
    }
    return true;
}

// After a refutation `reached_k` is the depth of the counterexample.
Stats BmcProver::get_stats()
{
    Stats s;
    s.emplace_back("reached_k", std::to_string(reached_k_));
    add_stat(s, "cnf_time", cnf_time_);
    add_stat(s, "solve_time", solve_time_);
    add_stat(s, "prove_time", prove_time_);
    return s;
}

} // namespace drev::ic3
