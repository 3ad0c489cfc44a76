/*
 * Chains up to three methods behind one call: an optional method returns null to pass the query
 * on, and the bit-level method is the unconditional last step. The mode fixed at construction
 * decides which optional methods exist and in what order they run. Splitting a mixed proof uses
 * none of the methods, only the classifier and the map of split equalities.
 */
#include "smt/bv/bv_itp_interpolator.h"

#include <vector>

#include "smt/bv/bv_itp_bitlevel.h"
#include "smt/bv/bv_itp_lia.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/itp/eq_substituter.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/logger.h"

namespace drev::bv::lazy {

// Equality substitution: when one side's equalities rewrite its literals
// into shared vocabulary, that rewriting settles the query.
class EqSubstMethod {
public:
    explicit EqSubstMethod(TermManager &tm) : tm_(tm) {}
    void set_logger(Logger *logger) { logger_ = logger; }
    // Divides the conflict's literals between A and B and hands both lists to a substituter made
    // for this query. A null answer lets the caller try its next method.
    const Term *interpolate(itp::TermClassifier *classifier, const BvProof *conflict)
    {
        classifier_ = classifier;
        std::vector<TLit> a, b;
        split_conflict(tm_, classifier, conflict->conflict, a, b, logger_);
        itp::EqSubstituter substituter(&tm_, classifier);
        return substituter.run(a, b);
    }

private:
    TermManager &tm_;
    Logger *logger_ = nullptr;
    itp::TermClassifier *classifier_ = nullptr;
};

// Option values and internal modes are numbered differently. Option 3 becomes mode 1 (LA(Z), then
// equality substitution), option 4 becomes mode 2 (equality substitution alone), option 1 becomes
// mode 3 (LA(Z) alone) and option 2 becomes mode 4 (bit-level only).
uint32_t Interpolator::internal_mode(int32_t option_value)
{
    static constexpr uint32_t table[] = {0, 3, 4, 1, 2};
    return option_value >= 0 && option_value <= 4 ? table[option_value] : 0;
}

Interpolator::Interpolator(TermManager &tm, const AtomTable *atoms, uint32_t mode, bool proof_simplification)
    : tm_(tm), bit_level_(std::make_unique<BitLevelMethod>(tm, atoms, proof_simplification)),
      own_logger_(std::make_unique<Logger>()), mode_(mode)
{
    // These conditions must agree with the ones in get_interpolant. A method left null here is
    // skipped there.
    if (mode == 0 || mode == 1 || mode == 3) lia_ = std::make_unique<LiaMethod>(tm);
    if (mode <= 2) eq_subst_ = std::make_unique<EqSubstMethod>(tm);
    set_logger(own_logger_.get());
}

Interpolator::~Interpolator() = default;

// Every existing method gets the same pointer. It is not owned, so a logger passed in must outlive
// its use here.
void Interpolator::set_logger(Logger *logger)
{
    logger_ = logger;
    bit_level_->set_logger(logger);
    if (lia_) lia_->set_logger(logger);
    if (eq_subst_) eq_subst_->set_logger(logger);
}

const Term *Interpolator::get_interpolant(itp::TermClassifier *classifier, const BvProof *conflict)
{
    if ((mode_ == 0 || mode_ == 2) && eq_subst_)
        if (const Term *r = eq_subst_->interpolate(classifier, conflict)) return r;
    if ((mode_ == 0 || mode_ == 1 || mode_ == 3) && lia_) {
        // prepare replaces all state of the previous conflict, so it has to run directly before
        // solve.
        lia_->prepare(classifier, conflict);
        if (const Term *r = lia_->solve()) return r;
        // Mode 0 has already tried equality substitution above; only mode 1 keeps it for this
        // place.
        if (mode_ == 1 && eq_subst_)
            if (const Term *r = eq_subst_->interpolate(classifier, conflict)) return r;
    }
    return bit_level_->interpolate(classifier, conflict);
}

BvProof *Interpolator::split_mixed_proof(itp::TermClassifier *classifier, const BvProof *conflict,
                                         itp::EqItpMap *splits)
{
    std::vector<TLit> out;
    out.reserve(conflict->conflict.size());
    for (TLit l : conflict->conflict) {
        const Term *atom = tlit_atom(l);
        // A null map means that no equality is split.
        if (const itp::EqItpMap::Entry *e = splits ? splits->find(atom) : nullptr) {
            // An equality a = b splits into a = s and b = s, which together imply it. A
            // disequality has no such pair of literals.
            if (tlit_negated(l)) throw error("can't handle negated AB-mixed equality");
            out.push_back(make_tlit(make_interface_equality(&tm_, e->a_side, e->shared), false));
            out.push_back(make_tlit(make_interface_equality(&tm_, e->b_side, e->shared), false));
            continue;
        }
        const int32_t c = classifier->classify(atom, false);
        // An atom that belongs to neither side and has no entry in the map cannot be given to one
        // side.
        if (!itp::TermClassifier::in_a(c) && !itp::TermClassifier::in_b(c))
            throw error("splitting of AB-mixed terms not supported");
        out.push_back(l);
    }
    return new BvProof(std::move(out));
}

} // namespace drev::bv::lazy
