// The adaptor's interpolation slots: one interpolator over the adaptor's
// term manager and e-graph, made on the first request and kept.
#include "smt/euf/euf_solver_interface.h"

namespace drev {

euf::Interpolator *EufSolverInterface::interpolator()
{
    if (!interpolator_) interpolator_ = std::make_unique<euf::Interpolator>(tm_, egraph_.get());
    return interpolator_.get();
}

static euf::EqProof *eq_proof_of(proof::Proof *p)
{
    auto *e = dynamic_cast<euf::EqProof *>(p);
    if (!e) throw euf::Interpolator::error("unrecognized proof");
    return e;
}

const Term *EufSolverInterface::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    return interpolator()->get_interpolant(partition, eq_proof_of(p));
}

std::pair<proof::Proof *, proof::Proof *> EufSolverInterface::split_proof(itp::TermClassifier *partition,
                                                                          proof::Proof *p, itp::EqItpMap *splits)
{
    euf::EqProof *e = dynamic_cast<euf::EqProof *>(p);
    if (!e) throw euf::Interpolator::error("unkown proof step");
    return interpolator()->split_mixed_proof(partition, e, splits);
}

} // namespace drev
