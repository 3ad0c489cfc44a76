#include "smt/fp/fp_solver_interface.h"

#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/fp/fp_bv_eager_solver.h"
#include "smt/fp/fp_bv_lazy_solver.h"

namespace drev {

FPSolverInterface::FPSolverInterface(FpConfig &config, bool proof_generation, TermManager *tm, DpllSolver *engine)
    : ForwardingTheorySolver(tm)
{
    // applying a configuration refuses any other mode
    switch (config.mode) {
    case 0: {
        auto *s = new fp::FpBvLazySolver(config, tm);
        inner_.reset(s);
        listener_ = s;
        break;
    }
    case 2:
        inner_ = std::make_unique<fp::FpAcdclSolver>(config, proof_generation, tm);
        break;
    default: {
        auto *s = new fp::FpBvEagerSolver(config, tm, engine);
        inner_.reset(s);
        listener_ = s;
        break;
    }
    }
    follow_inner_theory_eq_gate();
}

FPSolverInterface::~FPSolverInterface() = default;

} // namespace drev
