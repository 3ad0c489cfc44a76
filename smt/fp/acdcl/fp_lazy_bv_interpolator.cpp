/*
 * Gets an interpolant in up to two stages. Equality substitution over the literals, split by side,
 * is tried first when the mode enables it; if it is off or yields null, a fresh interval solver on
 * the same term manager refutes the literals again and its proof is interpolated. The overload
 * taking a proof only unwraps the literals and forwards them. When neither stage gives a result,
 * the outcome is an exception and not a null return.
 */
#include "smt/fp/acdcl/fp_lazy_bv_interpolator.h"

#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/itp/eq_substituter.h"
#include "smt/utils/configuration.h"

namespace drev::fp {

// Reads classifier_, which get_interpolant sets, so a direct call needs an earlier
// get_interpolant. Literals common to both sides are put with B.
const Term *FpLazyBvInterpolator::inline_equalities(const std::vector<TLit> &conflict)
{
    itp::EqSubstituter substituter(&tm_, classifier_);
    std::vector<itp::EqSubstituter::Literal> a, b;
    for (TLit l : conflict) {
        const int32_t c = classifier_->classify_recorded(tlit_atom(l));
        if (c == itp::A_LOCAL)
            a.push_back(l);
        else if (c == itp::B_LOCAL || c == itp::AB_COMMON)
            b.push_back(l);
        else
            throw error("bad status hyp");
    }
    return substituter.run(a, b);
}

const Term *FpLazyBvInterpolator::get_interpolant(itp::TermClassifier *classifier, const std::vector<TLit> &conflict,
                                                  TerminationTest *termination)
{
    classifier_ = classifier;
    if (equality_inlining_)
        if (const Term *r = inline_equalities(conflict)) return r;
    // the inner solver inlines equalities first, with the same policy
    Configuration config;
    config.proof_generation = true;
    config.interpolation = true;
    config.theory.fp.mode = 2;
    // Doubling the policy gives an even mode, the form that enables inlining: mode 3 has policy 1
    // here and passes 2 on.
    config.theory.fp.interpolation_mode = shared_policy_ >= 0 && shared_policy_ <= 2 ? 2 * shared_policy_ : 0;
    config.theory.fp.acdcl_single_propagation_limit = 100;
    FpAcdclSolver solver(config.theory.fp, true, &tm_);
    solver.set_termination_test(termination);
    for (TLit l : conflict) {
        solver.tell_atom(tlit_atom(l));
        solver.assume_literal(l);
    }
    if (solver.check(false)) throw error("Impossible to get an unsat proof with ACDCL");
    proof::Proof *p = solver.get_conflict_proof();
    const Term *itp = nullptr;
    if (p) {
        try {
            itp = solver.get_interpolant(classifier, p);
        } catch (...) {
            // The reference to the proof is held by this function, so it is given back on the
            // throwing path too.
            proof::Proof::release(p);
            throw;
        }
        proof::Proof::release(p);
    }
    if (!itp) throw error("Impossible to get an interpolant with ACDCL");
    return itp;
}

const Term *FpLazyBvInterpolator::get_interpolant(itp::TermClassifier *classifier, const proof::Proof *p,
                                                  TerminationTest *termination)
{
    // The cast gives null for a null p as well as for another kind of proof, so both end in the
    // exception.
    const auto *conflict = dynamic_cast<const FpBvProof *>(p);
    if (!conflict) throw error("Impossible to get an interpolant with ACDCL");
    return get_interpolant(classifier, conflict->literals, termination);
}

} // namespace drev::fp
