// The lazy bit-vector solver's interpolation slots: its conflicts are
// interpolated by the bit-vector interpolator.
#include "smt/bv/bv_itp_interpolator.h"
#include "smt/bv/lazy_bv_solver.h"

namespace drev::bv::lazy {

// Builds the interpolator on the first request and keeps it, so the interpolation mode and the
// proof simplification setting are read from the configuration once, at that moment. The solver
// owns the object; callers get a reference.
Interpolator &LazyBVSolverInterface::interpolator()
{
    if (!interpolator_)
        interpolator_ = std::make_unique<Interpolator>(*tm_, &atoms_, Interpolator::internal_mode(config_.interpolation_mode),
                                                       config_.proof_simplification);
    return *interpolator_;
}

// A null proof fails the cast as well, so it raises the same error as a proof step of another
// kind.
static const BvProof *conflict_of(proof::Proof *p)
{
    const auto *bp = dynamic_cast<const BvProof *>(p);
    if (!bp) throw Interpolator::error("Unknown proof step in resolution");
    return bp;
}

const Term *LazyBVSolverInterface::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    return interpolator().get_interpolant(partition, conflict_of(p));
}

// The second proof is always null; the first comes with one reference for the caller.
std::pair<proof::Proof *, proof::Proof *> LazyBVSolverInterface::split_proof(itp::TermClassifier *partition,
                                                                             proof::Proof *p, itp::EqItpMap *splits)
{
    return {interpolator().split_mixed_proof(partition, conflict_of(p), splits), nullptr};
}

} // namespace drev::bv::lazy
