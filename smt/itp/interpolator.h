// Craig interpolants from resolution proofs. The groups named A in the atom
// classifier form A, every other live group B; the result is implied by A,
// inconsistent with B and built over the atoms the two share. The Boolean
// level is interpolated by McMillan's, the symmetric (Pudlak's) or the
// inverse McMillan system; theory lemmas are interpolated by the theory
// solver that made them, through the theory manager.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/itp/term_classifier.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/exception.h"

namespace drev {

class DpllSolver;
class TheoryManager;
class TheorySolver;
class Term;
class TermManager;

namespace proof {
class Proof;
}
namespace dpll::proof {
class TheoryLemma;
}

namespace itp {

class AtomClassifier;

// The theory interpolants of the lemmas of one refutation, kept from one
// interpolant of it to the next. A lemma's theory interpolant depends on
// nothing but the lemma and what its clause records in the lemma's
// classifier (which atoms go to which side); the cuts of a path, asked one
// after the other, move only the lemmas with literals at the cut from one
// side to the other, and the others get the interpolant of the cut before.
// Re-making all of them made the cost of refining an abstract path of n
// steps n times that of its lemmas. The owner clears it with the
// refutation: the lemmas are named by their proof nodes.
class LemmaInterpolants {
public:
    void clear() { entries_.clear(); }
    // The entries name terms: a garbage collection of the term manager
    // since they were made (its epoch changed) drops them.
    void check_epoch(uint64_t gc_epoch)
    {
        if (gc_epoch != epoch_) clear();
        epoch_ = gc_epoch;
    }
    // The theory interpolants made and those given again, since the start.
    size_t made() const { return made_; }
    size_t reused() const { return reused_; }

private:
    friend class Interpolator;
    struct Entry {
        std::vector<GroupTermClassifier::Recorded> recorded;
        int32_t mode;
        const Term *itp;
    };
    std::unordered_map<const proof::Proof *, Entry> entries_;
    uint64_t epoch_ = 0;
    size_t made_ = 0, reused_ = 0;
};

enum InterpolationMode : int32_t { ITP_MCMILLAN = 0, ITP_SYMMETRIC = 1, ITP_INVERSE_MCMILLAN = 2 };
enum PivotClass : int32_t { PC_NONE = 0, PC_A = 1, PC_B = 2, PC_AB = 3 };

class Interpolator {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    Interpolator(DpllSolver *dpll, TheoryManager *tm, AtomClassifier *classifier)
        : dpll_(dpll), theory_manager_(tm), classifier_(classifier) {}
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;
    ~Interpolator();

    // The interpolant of the refutation rooted at root (only read).
    const Term *compute(proof::Proof *root, int32_t mode);
    // The theory interpolants of root's lemmas are kept in and taken from
    // `kept`, which must belong to the refutations the nodes of root come
    // from (their nodes must live as long as its entries).
    void set_lemma_interpolants(LemmaInterpolants *kept) { kept_ = kept; }
    // Theory lemmas over A's symbols count as clauses of A (see
    // in_side_language).
    void set_localize_lemmas(bool on) { localize_lemmas_ = on; }
    // Theory lemmas of linear arithmetic over B's symbols with few
    // inequalities on A's side count as clauses of B (see b_localizable);
    // before those of A.
    void set_localize_b_lemmas(bool on) { localize_b_lemmas_ = on; }
    // The theory lemmas of the refutation that could count as clauses of A
    // and whose literals lie on both sides.
    size_t count_localizable_lemmas(proof::Proof *root, int32_t mode);
    // The partial interpolants of the first `limit` of those lemmas (in a
    // fixed order of the refutation rooted at root) either way: the
    // operators of their theory interpolants, shared parts counted once,
    // and the literals on B's side of their clauses, what they would give
    // as clauses of A. The theory interpolants made here are kept for the
    // next compute, which would make the same ones.
    struct LemmaSample {
        size_t theory = 0, as_clauses = 0;
    };
    LemmaSample sample_localizable_lemmas(proof::Proof *root, int32_t mode, size_t limit);

    static bool class_leq(PivotClass a, PivotClass b) { return a == b || a == PC_NONE || b == PC_AB; }
    PivotClass pivot_class(int var) const;
    const Term *leaf_interpolant(const Clause *c, PivotClass side);
    const Term *compute_ie_local(proof::Proof *chain);

    // Diagnostics: a clause as a disjunction; the A and B input clauses a
    // proof rests on, as two conjunctions.
    const Term *clause_to_term(const Clause *c);
    std::pair<const Term *, const Term *> collect_partition_formulas(proof::Proof *root);

private:
    TermManager *tm() const;
    const Term *lit_term(dpll::Lit l);
    const Term *hyp_rule(const Clause *c);
    const Term *theory_rule(proof::Proof *lemma);
    const Term *theory_interpolant(proof::Proof *lemma);
    bool keeps_theory_interpolant(const dpll::proof::TheoryLemma *lemma) const;
    const TheorySolver *single_solver(const dpll::proof::TheoryLemma *lemma) const;
    bool in_side_language(const Clause *c, bool a);
    bool la_lemma(const dpll::proof::TheoryLemma *lemma) const;
    bool localizable(const dpll::proof::TheoryLemma *lemma);
    bool b_localizable(const dpll::proof::TheoryLemma *lemma);

    DpllSolver *dpll_;
    TheoryManager *theory_manager_;
    AtomClassifier *classifier_;
    int32_t mode_ = ITP_MCMILLAN;
    bool localize_lemmas_ = false;
    bool localize_b_lemmas_ = false;
    std::unordered_map<const proof::Proof *, const Term *> partial_map_;
    std::vector<proof::Proof *> split_proofs_;
    // The classifier of the theory lemmas of one computation, reset for
    // each: building one per lemma took a third of the interpolation of
    // proofs with many small lemmas.
    std::unique_ptr<GroupTermClassifier> lemma_partition_;
    LemmaInterpolants *kept_ = nullptr;
};

} // namespace itp
} // namespace drev
