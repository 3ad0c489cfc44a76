// The floating-point theory as the theory manager sees it: one object named
// "fp" that owns the inner solver chosen once by "theory.fp.mode" (0 lazy
// bit-blasting, 1 eager bit-blasting, 2 the interval search) and forwards
// every theory operation to it. The bit-blasting solvers are also the
// floating-point side of the floating-point/bit-vector combination; the
// interval search takes no part in it.
#pragma once

#include <memory>

#include "smt/bv/fpbv_combination.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/forwarding_theory_solver.h"
#include "smt/utils/configuration.h"

namespace drev {

class FPSolverInterface : public ForwardingTheorySolver, public FpBvCombListener {
public:
    // `engine` is the main search; only the eager solver uses it.
    FPSolverInterface(FpConfig &config, bool proof_generation, TermManager *tm, DpllSolver *engine);
    ~FPSolverInterface() override;

    const char *get_name() const override { return "fp"; }

    // the combination's operations reach the bit-blasting solvers only
    void set_fpbv_combination(FpBvCombination *c) override
    {
        if (listener_) listener_->set_fpbv_combination(c);
    }
    void add_fpbv_term(const Term *t) override
    {
        if (listener_) listener_->add_fpbv_term(t);
    }
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override
    {
        // the interval solver has no bits: no values
        out.clear();
        if (listener_) listener_->get_bit_values(t, out);
    }

private:
    FpBvCombListener *listener_ = nullptr;
};

} // namespace drev
