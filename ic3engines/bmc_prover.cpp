#include "ic3engines/bmc_prover.h"

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_solver.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/unroller.h"
#include "smt/utils/resources.h"

namespace drev::ic3 {

BmcProver::BmcProver(Logger &logger, ModelManager &model, OptionsManager &options)
    : logger_(logger), model_(model), options_(options)
{
}

BmcProver::~BmcProver() = default;

void BmcProver::initialize(int prop_index)
{
    if (model_.properties()[prop_index].kind != 0) throw Exception("K-liveness not supported in BmcProver");
    prop_index_ = prop_index;
    depth_ = 0;
    cex_.clear();
    IC3SolverFactory *f = get_solver_factory(model_.is_boolean() ? "drevlin" : "drevlin-smt-model");
    cnf_.reset();
    solver_.reset(f->make_solver(model_, options_, false));
    cnf_.reset(f->make_cnf_manager(model_, solver_.get(), false));
    unroller_.reset(f->make_unroller(model_));
    solver_->add_clause(cnf_->encode(unroller_->at_time(model_.get_init(), 0)));
}

// Depth k: init at 0, trans from 0 to k, the property violated at k. A depth
// without a violation adds the property at k for the deeper queries.
lbool BmcProver::step()
{
    std::size_t k = depth_;
    reached_k_ = unsigned(k);
    if (callback_) (*callback_)(k);
    if (k > 0) solver_->add_clause(cnf_->encode(unroller_->at_time(model_.get_trans(), int(k) - 1)));
    int bad = cnf_->encode(unroller_->at_time(aig_not(model_.properties()[prop_index_].formula), int(k)));
    double start = get_cpu_time();
    ++num_solve_calls_;
    bool sat = solver_->solve({bad});
    solve_time_ += get_cpu_time() - start;
    if (sat) {
        for (std::size_t f = 0; f <= k; ++f) {
            Cube step;
            auto read = [&](AigLiteral v) {
                int l = cnf_->lookup(unroller_->at_time(v, int(f)));
                if (!l) return;
                lbool b = solver_->model_value(l);
                if (lb_is_true(b)) step.push_back(v);
                if (lb_is_false(b)) step.push_back(aig_not(v));
            };
            for (AigLiteral v : model_.state_vars()) read(v);
            for (AigLiteral v : model_.inputs()) read(v);
            cex_.push_back(std::move(step));
        }
        return lb_false;
    }
    solver_->add_clause(-bad);
    ++depth_;
    return lb_true;
}

lbool BmcProver::prove(int prop_index)
{
    initialize(prop_index);
    uint32_t max_k = options_.get_uint("bmc", "max_k");
    for (;;) {
        if (lb_is_false(step())) return lb_false;
        if (max_k > 0 && depth_ > max_k) return lb_undef;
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
