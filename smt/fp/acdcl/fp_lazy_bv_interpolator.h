// Interpolants for the conflicts of the lazy bit-blasting floating-point
// solver, which has no interpolation of its own: equality inlining over the
// conflict's literals, and otherwise the same literals refuted again by a
// fresh interval solver with proofs, whose proof is interpolated.
#pragma once

#include <vector>

#include "smt/dpll/proof.h"
#include "smt/dpll/theory_solver.h"
#include "smt/theory/itp_services.h"

namespace drev::fp {

// The conflict proof of the lazy bit-blasting solver: the literals of the
// conflict, in order (their conjunction is inconsistent).
class FpBvProof : public proof::Proof {
public:
    explicit FpBvProof(std::vector<TLit> l) : literals(std::move(l)) {}
    const std::vector<TLit> literals;
};

class FpLazyBvInterpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    // From "theory.fp.interpolation_mode", as the interval interpolator.
    FpLazyBvInterpolator(TermManager &tm, int mode)
        : tm_(tm), equality_inlining_(mode % 2 == 0), shared_policy_(mode >= 0 && mode <= 5 ? mode / 2 : 0)
    {
    }

    // The interpolant of the conflict (literals whose conjunction is
    // inconsistent). The inner search stops when the termination test asks.
    const Term *get_interpolant(itp::TermClassifier *classifier, const std::vector<TLit> &conflict,
                                TerminationTest *termination = nullptr);
    // The same for the lazy solver's conflict proof (an FpBvProof).
    const Term *get_interpolant(itp::TermClassifier *classifier, const proof::Proof *p,
                                TerminationTest *termination = nullptr);
    const Term *inline_equalities(const std::vector<TLit> &conflict);

private:
    TermManager &tm_;
    bool equality_inlining_;
    int shared_policy_;
    itp::TermClassifier *classifier_ = nullptr;
};

} // namespace drev::fp
