// Bit-level interpolation of bit-vector conflicts: the conflict's A and B
// literals are bit-blasted into a private proof-producing SAT solver, each
// side's clauses in its own interpolation group, and a McMillan interpolant
// is read off the resolution refutation. The variables that may appear in it
// are bits of bit-blasting leaves (constants, applications, if-then-else,
// array terms), written back as one-bit extractions, so the interpolant is a
// bit-vector formula over the symbols both sides share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/utils/hash_table.h"

namespace drev {
class Logger;
class Term;
class TermManager;
namespace proof {
class Proof;
}
namespace itp {
class TermClassifier;
}
} // namespace drev

namespace drev::bv::lazy {

// The text of a conflict literal: "!" before a negated atom.
std::string tlit_text(TermManager &tm, TLit l);

class AtomTable;
class BvProof;

// Splits a conflict into its A and B literals: AB_COMMON atoms count as B.
// Any other class than the three sides raises "Bad classification for lit "
// (a plain Exception, as it embeds the literal's text). Each literal placed is
// logged in section "BV" at level 4 when a logger is given.
void split_conflict(TermManager &tm, itp::TermClassifier *classifier, const std::vector<TLit> &conflict,
                    std::vector<TLit> &a_lits, std::vector<TLit> &b_lits, Logger *logger = nullptr);

class BitLevelMethod {
public:
    BitLevelMethod(TermManager &tm, const AtomTable *atoms, bool proof_simplification);
    BitLevelMethod(const BitLevelMethod &) = delete;
    BitLevelMethod &operator=(const BitLevelMethod &) = delete;
    ~BitLevelMethod();

    void set_logger(Logger *logger) { logger_ = logger; }
    // Never null: an interpolant of the conflict for the classifier's sides.
    const Term *interpolate(itp::TermClassifier *classifier, const BvProof *conflict);

private:
    class Query;
    const Term *from_proof(Query &q, proof::Proof *root);
    const Term *simplify_conjuncts(const Term *root);

    TermManager &tm_;
    const AtomTable *atoms_;
    bool proof_simplification_;
    // which bit of which leaf each private SAT variable stands for
    HashMap<int32_t, std::pair<const Term *, uint32_t>> bit_map_;
    Logger *logger_ = nullptr;
};

} // namespace drev::bv::lazy
