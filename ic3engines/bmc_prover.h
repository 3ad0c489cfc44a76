// Bounded model checking of an invariant: deeper and deeper unrollings until
// a counterexample is found or the bound "bmc.max_k" is reached.
#pragma once

#include "ic3engines/prover.h"

namespace drev::ic3 {

class BmcProver : public Prover {
public:
    using Prover::Prover;

    Answer prove(int prop_index) override;
    bool get_witness(CubeVector &) override { return false; }
    bool get_counterexample(CubeVector &out) override;
    Stats get_stats() override;
    const char *name() const override { return "BmcProver"; }

private:
    CubeVector cex_;
    unsigned reached_k_ = 0, num_solve_calls_ = 0;
    double solve_time_ = 0;
};

} // namespace drev::ic3
