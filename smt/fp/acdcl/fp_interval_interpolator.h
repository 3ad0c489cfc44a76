// Craig interpolants from the proofs of the interval search. The proof's
// nodes and literals are coloured A, B or shared by the caller's
// classifier (a hypothesis by the side it was asserted on, a lemma by its
// first literal, a bound by its variable); partial interpolants are then
// combined bottom-up by the rules of McMillan's system, parameterised by a
// policy for shared colours: McMillan (shared counts as B), symmetric, or
// inverse McMillan (shared counts as A). Before that, equality inlining may
// give an interpolant by substitution of the hypotheses' equalities.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "smt/fp/acdcl/fp_interval_proof.h"
#include "smt/theory/itp_services.h"

namespace drev {
class ApiTracer;
}

namespace drev::fp {

class FpIntervalInterpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };
    enum Color : int { A = 0, B = 1, AB = 2 };

    // From "theory.fp.interpolation_mode": even values inline equalities,
    // the value halved selects the policy (0 McMillan, 1 symmetric, 2
    // inverse McMillan; above that McMillan).
    FpIntervalInterpolator(TermManager &tm, int mode)
        : tm_(tm), equality_inlining_(mode % 2 == 0), shared_policy_(mode >= 0 && mode <= 5 ? mode / 2 : 0)
    {
    }

    const Term *get_interpolant(itp::TermClassifier *classifier, const proof::Proof *p);

    bool equality_inlining() const { return equality_inlining_; }
    int shared_policy() const { return shared_policy_; }

    // Diagnostics, for debugging only.
    // After a request on p that gave the interpolant: the conjunction F_A of
    // the hypotheses coloured A (and the rounding equalities asserted in A)
    // with the negated interpolant goes to "a_impl_itp_N.smt2", that of
    // those coloured B with the interpolant to "b_and__itp_N.smt2", each a
    // script of its own; both are unsatisfiable when the interpolant is
    // right. N counts the pairs written by the process, from 0; the files go
    // to the directory (the working directory when empty). Answers N.
    unsigned dump_check_queries(const proof::Proof *p, const Term *interpolant, const std::string &directory = "");
    // The hypotheses of p as an interpolation query, written to the file
    // through the API tracer that make_tracer builds over it: group 1 the
    // A literals, group 2 the B literals (a literal of both sides in each),
    // a check, and the interpolant of group 1.
    using TracerFactory = std::function<std::unique_ptr<ApiTracer>(std::ostream &)>;
    void dump_query_trace(const proof::Proof *p, const std::string &file_name, const TracerFactory &make_tracer);

private:
    const Term *interpolate(const FpIntervalProof *p);
    const Term *inline_equalities(const FpIntervalProof *p);
    const Term *rounding_conflict(const FpRoundingEqProof &p);
    void color_proof(const FpIntervalProof *p);
    const Term *hyp_interpolant(const FpIntervalHyp &h);
    const Term *lemma_interpolant(const FpIntervalLemma &m);
    // null when an antecedent has no interpolant yet (they were pushed)
    const Term *res_interpolant(const FpIntervalRes &r);
    int node_color(const FpIntervalProof *n) const;
    int literal_color(uintptr_t atom_word) const;
    int bound_color(const FpIntervalLit &l) const;
    int apply_policy(int c, bool node) const;
    // the hypotheses of a proof, each once, and the rounding equalities it
    // rests on
    void collect_hypotheses(const proof::Proof *p, std::vector<const FpIntervalHyp *> &hyps,
                            std::vector<TLit> &rounding);

    TermManager &tm_;
    bool equality_inlining_;
    int shared_policy_;
    itp::TermClassifier *classifier_ = nullptr;
    std::unordered_map<const FpIntervalProof *, const Term *> partial_;
    std::vector<const FpIntervalProof *> work_stack_;
    std::unordered_map<const Term *, int, TermIdHash> literal_colors_;
    std::unordered_map<const Term *, std::unordered_map<uintptr_t, int>, TermIdHash> bound_colors_;
    std::unordered_map<const FpIntervalProof *, int> node_colors_;
};

} // namespace drev::fp
