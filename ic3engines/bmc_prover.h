// Bounded model checking of an invariant: deeper and deeper unrollings until
// a counterexample is found or the bound "bmc.max_k" is reached.
#pragma once

#include <memory>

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

    // Stepwise use: initialize, then each step checks one more depth (false:
    // a counterexample of that depth exists).
    void initialize(int prop_index);
    lbool step();
    std::size_t reached_depth() const { return depth_; }

private:
    Logger &logger_;
    ModelManager &model_;
    OptionsManager &options_;
    SearchBoundCallback *callback_ = nullptr;
    std::unique_ptr<IC3SatSolver> solver_;
    std::unique_ptr<CnfManager> cnf_;
    std::unique_ptr<Unroller> unroller_;
    int prop_index_ = -1;
    std::size_t depth_ = 0;
    CubeVector cex_;
    unsigned reached_k_ = 0, num_solve_calls_ = 0;
    double solve_time_ = 0;
};

} // namespace drev::ic3
