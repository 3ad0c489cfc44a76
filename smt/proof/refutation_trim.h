// Refutations made again from their own leaves. The search that found a
// refutation learnt theory lemmas one conflict at a time and resolved along
// the way through many clauses that a search knowing all of them from the
// start would never need; a propositional search over the leaves alone (the
// input clauses and the lemmas, as clauses) finds a refutation over fewer
// of them, with fewer resolutions. Its leaves are the leaves of the given
// refutation, so whatever a consumer reads at a leaf (a hypothesis' group,
// a lemma's theory proof) is read as before.
#pragma once

#include <cstdint>
#include <functional>

#include "smt/dpll/proof.h"

namespace drev {
namespace proof {

struct TrimLimits {
    // searches at most; the next one only while the last made the leaves
    // fewer
    int rounds = 3;
    // conflicts and resolution steps a search may take (the steps bound the
    // memory of its proof): a refutation that a budgeted search does not
    // find again is kept as it is
    uint64_t conflicts = 200000;
    // 0: sixteen times the steps of the refutation given, at least a million
    uint64_t proof_steps = 0;
    // the variables the searches decide only when no other is open (none
    // when empty): the order shapes the refutation, and so what its
    // consumers draw from it
    std::function<bool(int)> branch_last;
};

struct TrimStats {
    uint64_t leaves_before = 0, leaves_after = 0;
    uint64_t steps_before = 0, steps_after = 0;
    int rounds = 0;
};

// A refutation of a subset of root's leaves, with one reference for the
// caller; root itself, with a reference added, when no search found one
// over fewer leaves or the proof holds a node of a kind other than a
// hypothesis, a theory lemma (with its clause) or a resolution chain.
Proof *trim_refutation(Proof *root, const TrimLimits &limits = {}, TrimStats *stats = nullptr);

} // namespace proof
} // namespace drev
