// Bounded model checking of purely Boolean transition systems with one
// incremental solver: the initial states at depth 0, one transition per
// depth, the question of depth k asked through assumptions. An invariant is
// refuted by a violating state at depth k; a liveness property (the signal
// must eventually hold for ever) by a lasso, a path of k steps whose last
// state equals an earlier one, with the signal false inside the loop. BMC
// never proves a property: `prove` answers violated or unknown.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/prover.h"

namespace drev {
class Logger;
}

namespace drev::ic3 {

class ModelManager;
class OptionsManager;
class IC3SatSolver;
class CnfManager;
class Unroller;

class BmcProver : public Prover {
public:
    BmcProver(Logger &logger, ModelManager &model, OptionsManager &options);
    ~BmcProver() override;

    lbool prove(int prop_index) override;
    bool get_witness(CubeVector &) override { return false; }
    bool get_counterexample(CubeVector &out) override;
    Stats get_stats() override;
    void set_search_bound_callback(SearchBoundCallback *cb) override { callback_ = cb; }

    // Stepwise use: initialize, then each step checks one more depth; false
    // when a counterexample of that depth exists, undefined otherwise.
    void initialize(int prop_index);
    lbool step();
    // The last depth checked, -1 before the first step.
    int reached_k() const { return reached_k_; }
    // The number of depths checked so far.
    std::size_t reached_depth() const { return static_cast<std::size_t>(reached_k_ + 1); }
    // 0 invariant, 1 lasso, 2 k-liveness count.
    int mode() const { return mode_; }

private:
    void reset();
    // The lasso encoding (bmc_lasso.cpp): l(j) says that the state at depth
    // j equals the loop state, held by the model's own (untimed) state
    // variables; A(k), a loop start lies before depth k; B(k), the signal
    // was false inside the loop.
    void init_loop_encoding();
    void extend_loop_encoding();

    Logger &logger_;
    ModelManager &model_;
    OptionsManager &options_;
    SearchBoundCallback *callback_ = nullptr;
    std::unique_ptr<IC3SatSolver> solver_;
    std::unique_ptr<CnfManager> cnf_;
    std::unique_ptr<Unroller> unroller_;
    std::vector<int> assumptions_;
    int prop_index_ = -1;
    AigLiteral prop_ = 0, trans_ = 0;
    int mode_ = 0;
    std::vector<AigLiteral> loop_bool_vars_;
    std::vector<int> loop_lits_;
    int in_loop_ = 0, live_seen_ = 0;
    bool found_ = false;
    int reached_k_ = -1;
    double cnf_time_ = 0, solve_time_ = 0, prove_time_ = 0, reset_time_ = 0;
};

} // namespace drev::ic3
