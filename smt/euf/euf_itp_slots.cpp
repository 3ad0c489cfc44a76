// The adaptor's interpolation slots: one interpolator over the adaptor's
// term manager and e-graph, made on the first request and kept.
#include "smt/euf/euf_solver_interface.h"

#include "smt/itp/interpolator.h"

namespace drev {

euf::Interpolator *EufSolverInterface::interpolator()
{
    if (!interpolator_) interpolator_ = std::make_unique<euf::Interpolator>(tm_, egraph_.get());
    return interpolator_.get();
}

namespace {

// The equality proof of a lemma: a deferred step is read as the proof it
// stands for; a dynamic Ackermann lemma of congruence as the refutation of
// its conflict, made for the call and released after it.
struct EqProofOf {
    euf::EqProof *proof = nullptr;
    euf::EqProof *made = nullptr;
    EqProofOf(EufSolverInterface *owner, TermManager *tm, proof::Proof *p, const char *unknown)
    {
        proof = dynamic_cast<euf::EqProof *>(p);
        if (!proof) throw euf::Interpolator::error(unknown);
        proof = owner->proof_of_step(proof);
        if (auto *d = dynamic_cast<euf::EqDynAck *>(proof)) proof = made = d->refutation(tm);
        if (!proof) throw euf::Interpolator::error(unknown);
    }
    ~EqProofOf()
    {
        if (made) proof::Proof::release(made);
    }
    EqProofOf(const EqProofOf &) = delete;
    EqProofOf &operator=(const EqProofOf &) = delete;
};

} // namespace

// The inverse system takes shared atoms for A atoms: the interpolant is then
// the negated one of the swapped partition.
const Term *EufSolverInterface::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    EqProofOf e(this, tm_, p, "unrecognized proof");
    if (options_.owner->owner->dpll.interpolation_mode != itp::ITP_INVERSE_MCMILLAN)
        return interpolator()->get_interpolant(partition, e.proof);
    itp::SwappedTermClassifier swapped(partition);
    return tm_->make_not(interpolator()->get_interpolant(&swapped, e.proof));
}

std::pair<proof::Proof *, proof::Proof *> EufSolverInterface::split_proof(itp::TermClassifier *partition,
                                                                          proof::Proof *p, itp::EqItpMap *splits)
{
    EqProofOf e(this, tm_, p, "unkown proof step");
    return interpolator()->split_mixed_proof(partition, e.proof, splits);
}

} // namespace drev
