/*
 * Picks the eager or the lazy inner solver once, at construction, and keeps it under two views:
 * the owning inner_ and the raw listener_, which is taken before the move empties the local
 * pointer.
 */
#include "smt/bv/bv_solver_interface.h"

#include "smt/bv/eager_bv_solver.h"
#include "smt/bv/lazy_bv_solver.h"

namespace drev {

BVSolverInterface::BVSolverInterface(BvConfig &config, TermManager *tm, DpllSolver *engine) : ForwardingTheorySolver(tm)
{
    if (config.bit_blasts_eagerly()) {
        auto eager = std::make_unique<bv::eager::EagerBVSolverInterface>(config, tm, engine);
        listener_ = eager.get();
        inner_ = std::move(eager);
    } else {
        auto lazy = std::make_unique<bv::lazy::LazyBVSolverInterface>(config, tm);
        listener_ = lazy.get();
        inner_ = std::move(lazy);
    }
    follow_inner_theory_eq_gate();
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace drev
