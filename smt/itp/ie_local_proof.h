// Rewrites a refutation so that every resolution on an atom that may be
// AB-mixed (one that no single interpolation group covers: interface
// equalities made during the search, chiefly) sits in a subproof whose
// leaves are theory lemmas, by moving such resolutions towards the leaves.
// Mixedness is decided over all groups, so one rewritten proof serves every
// later A/B partition. The result derives the empty clause from leaves of
// the input proof; the input proof is not changed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/proof/literal_set.h"
#include "smt/utils/exception.h"

namespace drev {
namespace itp {

class AtomClassifier;

class IeLocalProofBuilder {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    explicit IeLocalProofBuilder(AtomClassifier *classifier) : classifier_(classifier) {}
    IeLocalProofBuilder(const IeLocalProofBuilder &) = delete;
    IeLocalProofBuilder &operator=(const IeLocalProofBuilder &) = delete;
    ~IeLocalProofBuilder();

    // The ie-local form of the refutation, with one reference for the
    // caller; root itself (one reference more) when it has no mixed step.
    proof::Proof *build_ie_local_proof(proof::Proof *root);

    // Diagnostics: "@n" at a node's first print, "#n" after.
    void print_proof(std::ostream &os, const proof::Proof *p, int indent) const;

private:
    using Chain = dpll::proof::BooleanResolutionChain;
    using Lits = proof::LiteralSet;

    void reset();
    std::vector<Chain *> collect_mixed_chains(proof::Proof *root);
    void localize(Chain *c);
    proof::Proof *binarize(proof::Proof *c);
    proof::Proof *raise(proof::Proof *n);
    // hint: a node known to prove the resolvent (as a rule, before its
    // premises were raised); its clause is shared when it is the resolvent
    proof::Proof *resolve(proof::Proof *a, uint32_t l, proof::Proof *b, proof::Proof *hint = nullptr);
    bool check_resolvent(proof::Proof *c, proof::Proof *a, uint32_t l, proof::Proof *b);
    void compute_clauses(proof::Proof *n);
    const Lits &clause(proof::Proof *n);
    bool clause_has(proof::Proof *n, uint32_t l) { return clause(n).contains(l); }
    void clause_erase_var(proof::Proof *n, uint32_t l);
    void clause_merge(proof::Proof *from, proof::Proof *to);
    void clause_assign(proof::Proof *n, const Clause *c);
    void set_raised(proof::Proof *n, proof::Proof *r);
    proof::Proof *get_raised(proof::Proof *n);
    bool is_mixed(uint32_t lit) const;
    Chain *new_chain(proof::Proof *first);
    proof::Proof *rebuild_chain(Chain *c);

    AtomClassifier *classifier_;
    std::unordered_map<const proof::Proof *, Lits> clauses_;
    std::unordered_map<proof::Proof *, proof::Proof *> replacement_;
    std::unordered_map<proof::Proof *, proof::Proof *> raised_;
    std::unordered_map<proof::Proof *, proof::Proof *> single_step_;
    std::vector<Chain *> created_;
};

} // namespace itp
} // namespace drev
