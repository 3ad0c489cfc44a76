#include "smt/fp/fp_solver_interface.h"

#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/fp/fp_bv_eager_solver.h"
#include "smt/fp/fp_bv_lazy_solver.h"

namespace drev {

FPSolverInterface::FPSolverInterface(FpConfig &config, bool proof_generation, TermManager *tm, DpllSolver *engine)
    : ForwardingTheorySolver(tm)
{
    // The eager solver's circuits are clauses of the main search over bits
    // of its own, which no proof explains and no interpolant may name:
    // under proofs or interpolation the bit-blasting mode is the lazy
    // solver's, whose conflicts are proof leaves it interpolates itself.
    const int mode = config.mode == 1 && fp::fp_proofs_wanted(config, proof_generation) ? 0 : config.mode;
    // applying a configuration refuses any other mode
    switch (mode) {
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
