// The bit-vector theory as the theory manager sees it: holds no bit-vector
// logic of its own, but builds one inner solver from "theory.bv.eager" (the
// eager solver, which bit-blasts into the main search, or the lazy one, which
// bit-blasts into an engine of its own and is the one taken under
// interpolation) and forwards every operation to it.
#pragma once

#include <memory>

#include "smt/bv/fpbv_combination.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/forwarding_theory_solver.h"
#include "smt/utils/configuration.h"

namespace drev {

class BVSolverInterface : public ForwardingTheorySolver, public FpBvCombListener {
public:
    // `engine` is the main search; only the eager solver uses it.
    BVSolverInterface(BvConfig &config, TermManager *tm, DpllSolver *engine);
    ~BVSolverInterface() override;

    void set_fpbv_combination(FpBvCombination *c) override { listener_->set_fpbv_combination(c); }
    void add_fpbv_term(const Term *t) override { listener_->add_fpbv_term(t); }
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override { listener_->get_bit_values(t, out); }

private:
    FpBvCombListener *listener_ = nullptr;
};

} // namespace drev
