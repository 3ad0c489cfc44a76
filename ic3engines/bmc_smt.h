// Bounded model checking of SMT transition systems with one incremental
// solver: the initial states at depth 0, one transition per depth, the
// property's violation at depth k asked through an assumption. Invariants
// are refuted by a violating state at depth k; liveness properties (the
// signal must eventually hold for ever) by a lasso, a path whose last state
// equals an earlier one with the signal false in between; with
// "bmc.use_kliveness" by the k-liveness counter exceeding a growing bound.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/options_manager.h"
#include "ic3engines/prover.h"
#include "ic3engines/smt_support.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

class SmtBmcProver : public Prover {
public:
    SmtBmcProver(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~SmtBmcProver() override;

    lbool prove(int prop_index) override;
    bool get_witness(CubeVector &) override { return false; }
    bool get_counterexample(CubeVector &out) override;
    Stats get_stats() override;
    void set_search_bound_callback(SearchBoundCallback *cb) override { search_bound_cb_ = cb; }

    // One property, then one depth per step: false when a counterexample
    // was found at the new depth, true when none exists there. With
    // `split_equalities` the solver splits equalities of real terms.
    void initialize(int prop_index, bool split_equalities = false);
    bool step();
    int reached_k() const { return reached_k_; }

private:
    void reset();
    void init_loop_encoding();
    void extend_loop_encoding();
    const Term *make_eq(const Term *a, const Term *b) const;
    const Term *bool_var();
    bool use_kzeno() const;

    Logger &logger_;
    SmtModelManager &model_;
    OptionsManager &options_;
    SearchBoundCallback *search_bound_cb_ = nullptr;
    std::unique_ptr<SmtSystem> sys_;
    std::unique_ptr<TermUnroller> unroller_;
    std::unique_ptr<SmtQuery> solver_;
    int prop_index_ = -1;
    const Term *prop_ = nullptr;
    int mode_ = 0; // 0 invariant, 1 lasso, 2 k-liveness count
    std::vector<const Term *> loop_vars_;
    std::vector<const Term *> loop_lits_;
    const Term *in_loop_ = nullptr, *live_seen_ = nullptr;
    // k-zeno lassos: Z(k), W(k), the loop-start time and the event.
    const Term *zeno_seen_ = nullptr, *time_advanced_ = nullptr;
    const Term *loop_time_start_ = nullptr, *zeno_event_ = nullptr;
    // the solver splits equalities of real terms (see get_counterexample)
    bool split_equalities_ = false;
    bool found_ = false;
    int reached_k_ = -1, live_reached_k_ = -1;
    double cnf_time_ = 0, solve_time_ = 0, prove_time_ = 0;
};

} // namespace drev::ic3
