// Interpolants of arithmetic theory lemmas from their proofs.
//
// A proof step concludes a linear fact E (dir) 0 over the problem's variables,
// dir +1 for <=, -1 for >=, 0 for =, with the infinitesimal delta as variable
// -1 for strict bounds. Each step gets a partial interpolant: a list of entries
// (coefficient, combination) whose weighted sum is the part of the step's fact
// that comes from A-side hypotheses. The solver's proof steps combine facts
// with signed coefficients; a combination of two facts of opposite directions
// subtracts the second (the crossing bounds of one variable). At the root the
// whole fact is a contradiction, so the A part is implied by A and
// inconsistent with the B part: that is the interpolant, one atom in the
// McMillan modes, a conjunction of the entries in the symmetric mode. Entries
// are only added together when they share a variable that no B hypothesis
// mentions, so that A-local variables cancel while shared ones stay apart.
//
// The integer rules (branch-and-bound lemmas, unsolvable equations,
// tightening, internal branch and bound), the splitting of proofs at AB-mixed
// equalities, the export to the proof graph and the diagnostic dumps are
// members of the same class, in their own files.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/itp/la_itp_mapper.h"
#include "smt/la/la_proof.h"
#include "smt/la/laz_proof.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/exception.h"

namespace drev {
class TermManager;
class Term;
} // namespace drev

namespace drev::la {

class Solver;
class LaHyp;

// Switches the term manager's simplification off for the lifetime of the
// guard and puts the old setting back on every way out.
struct NoSimplification {
    TermManager *tm;
    bool was;
    explicit NoSimplification(TermManager *m);
    ~NoSimplification();
    NoSimplification(const NoSimplification &) = delete;
    NoSimplification &operator=(const NoSimplification &) = delete;
};

// One summand of a partial interpolant: coefficient times the fact
// (combination, dir). The combination belongs to the interpolator's pool or
// to a proof step.
struct ItpEntry {
    Number coeff{1};
    LinearCombination *comb = nullptr;
    int32_t dir = 0;
    // the direction of coeff * comb
    int32_t effective_dir() const { return coeff.sign() < 0 ? -dir : dir; }
};

// The positive integer that clears the denominators of a combination.
Number common_denominator(const LinearCombination &c);

class Interpolator {
public:
    struct error : public Exception {
        using Exception::Exception;
    };

    Interpolator(TermManager *tm, Solver *simplex, ItpLinearTermMapper *mapper, int32_t mode, bool use_floor);
    ~Interpolator();
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;

    const Term *get_interpolant(itp::TermClassifier *classifier, proof::Proof *proof);
    const Term *interpolate_tree(proof::Proof *root);
    // (A part, B part); the B part is null unless the root was a case split
    // on an AB-mixed equality.
    std::pair<proof::Proof *, proof::Proof *> split_mixed_proof(itp::TermClassifier *classifier,
                                                                proof::Proof *proof, itp::EqItpMap *eq_map);
    ProofNode *export_proof(ProofManager *pm, proof::Proof *proof);

    // Diagnostics: the five files la_a_imp_itp.NNN.smt ... la_itp.NNN.smt of
    // one interpolant, the proof as text on the standard output, the text of
    // one list of partial interpolants.
    void dump_itp_check(proof::Proof *proof, const Term *itp);
    // the A and the B hypotheses of a proof, as two conjunctions
    std::pair<const Term *, const Term *> partition_formulas(proof::Proof *proof);
    void print_proof(proof::Proof *proof);
    void print_proof_rec(proof::Proof *proof, int32_t indent, std::ostream &out);
    std::string partials_to_string(const std::vector<ItpEntry> &list);

    // The pieces the rules share.
    LinearCombination *new_comb();
    LinearCombination *constraint_comb(int32_t id, int32_t direction);
    LinearCombination *combine(const Number *k1, const LinearCombination *c1, const Number *k2,
                               const LinearCombination *c2);
    const Term *comb_to_term(const LinearCombination *c, bool as_atom);
    TLit constraint_literal(int32_t id);
    itp::Partition atom_class(const Term *t);
    LinearCombination *zero_comb() { return &zero; }
    bool is_trivial(int32_t id) const { return id == trivial_id; }
    void collect_b_atom(const Term *atom, std::unordered_set<const Term *> &set);
    void clear_caches();

    // Integer rules. A tightening whose sources lie on both sides gives the A
    // side the rounded share of the step: with use_floor, a floor term over
    // the shared part of the A sources; without, a fresh variable eliminated
    // at the root by a case split over its values.
    const Term *interpolate_bb_lemma(const laz::LaZBBLemma *lemma);
    const Term *interpolate_eq_sub(const laz::LaZEqSubProof *proof);
    const Term *equation_to_term(const LinearCombination &l);
    const Term *interpolate_internal_bb(proof::Proof *root);
    void register_branch_constraint(int32_t id, const Constraint &c);

    int32_t get_mode() const { return mode; }
    int32_t get_dump_counter() const { return dump_counter; }

private:
    // The partial interpolant of a step and the step's whole fact.
    struct Partial {
        std::vector<ItpEntry> entries;
        LinearCombination *full = nullptr;
        int32_t dir = 0;
        // an equation that rounding refutes by itself: its interpolant
        const Term *refutation = nullptr;
    };
    // A variable standing for the part of a tightening's rounding that the A
    // side takes: it ranges over 0 ... remainder, and the interpolant is a
    // case split over its values. a_part is the A side's share of the step,
    // scaled to integers (N_A in the comments of the rule).
    struct FreshVar {
        Number remainder;
        LinearCombination *a_part = nullptr;
    };
    struct HypFact {
        LinearCombination *comb = nullptr;
        int32_t dir = 0;
    };

    void read_hypothesis(int32_t id, int32_t half, HypothesisFact &f, const char *what);
    bool hypothesis_in_a(int32_t id, TLit &lit);
    HypFact hypothesis(int32_t id, int32_t half, const char *what);
    // The partial interpolant of a proof of hypotheses and combinations
    // only, outside the symmetric system, summed in one pass (the walk's
    // result); false, leaving it to the walk, for any other proof.
    bool summed_farkas(proof::Proof *top);
    bool bounds_of_one_row(const HypFact &x, const HypFact &y) const;
    LinearCombination *fixed_row_equation(const HypFact &upper);
    Partial *find_partial(const proof::Proof *p);
    Partial &partial_of(const proof::Proof *p);
    void merge_partials(const std::vector<ItpEntry> &l1, const std::vector<ItpEntry> &l2, Partial &out,
                        const std::unordered_set<const Term *> &b_terms);
    const Term *root_interpolant(const Partial &root);
    std::vector<LinearCombination *> root_bounds(const Partial &root);
    LinearCombination *summed_bound(const std::vector<LinearCombination *> &cs);
    const Term *relaxed_bound(proof::Proof *root);
    // set by walk: whether it met only the rules of a Farkas sum
    bool farkas_only = true;
    // The root's fact must be false; its direction (0 resolved) is returned.
    int32_t refuted_direction(const Partial &root);
    bool walk(proof::Proof *root, std::unordered_set<const Term *> &b_terms);
    void hyp_rule(const LaHyp *h, std::unordered_set<const Term *> &b_terms);
    void fake_hyp_rule(const LaFakeHyp *h, std::unordered_set<const Term *> &b_terms);
    bool comb_imp_rule(LaCombImp *s, std::unordered_set<const Term *> &b_terms);
    bool comb_rule(LaComb *s, std::unordered_set<const Term *> &b_terms);
    void tightening_rule(const laz::LaZTighteningProof *t, std::unordered_set<const Term *> &b_terms);
    void tightening_floor(Partial &p, const LinearCombination *a_part, int32_t dir, const Number &divisor);
    bool integral_share(const LinearCombination *share);
    void tightening_fresh(Partial &p, const LinearCombination *a_part, const LinearCombination *all, int32_t dir,
                          const Number &divisor);
    const Term *refuted_equation(const LinearCombination *a_part);
    const Term *eliminate_fresh_vars(const LinearCombination &sum);
    const Term *eq_split_lemma_rule(const LaEqSplitLemma *l);
    const Term *literal_term(TLit l);

    // Splitting. The sums are the facts (E, dir) that the rebuilt parts
    // derive, as the rules above read them; dir is the original step's.
    struct SplitEntry {
        proof::Proof *a_proof = nullptr;
        proof::Proof *b_proof = nullptr;
        LinearCombination *a_sum = nullptr;
        LinearCombination *b_sum = nullptr;
        int32_t a_dir = 0, b_dir = 0, dir = 0;
    };
    LaHyp *get_zero_hyp();
    void clear_split_map();
    void linearize(const Term *t, LinearCombination &out);
    LaFakeHyp *make_fake_hyp(const Term *atom, int32_t half, const LinearCombination &c);
    void split_comb(LaComb *n, bool mixed);
    void split_hyp(LaHyp *n, const Term *root_atom, bool mixed, itp::EqItpMap *eq_map);
    void split_fake_hyp(LaFakeHyp *n, bool mixed);
    void split_comb_imp(LaCombImp *n, bool mixed, itp::EqItpMap *eq_map);
    SplitEntry *find_split(const proof::Proof *p);
    SplitEntry &split_entry(const proof::Proof *p);
    std::pair<proof::Proof *, proof::Proof *> mixed_parts(LaNeq *root, const Term *eq, itp::EqItpMap *eq_map);

    TermManager *mgr;
    Solver *simplex;
    ItpLinearTermMapper *mapper;
    itp::TermClassifier *classifier = nullptr;
    int32_t mode;
    bool use_floor;
    int32_t delta;
    int32_t trivial_id;
    LinearCombination zero;
    std::unordered_map<const proof::Proof *, Partial> partials;
    std::vector<proof::Proof *> work_stack;
    std::vector<const Term *> term_stack;
    std::unordered_map<const proof::Proof *, SplitEntry> split_map;
    std::vector<LinearCombination *> comb_pool;
    LaHyp *zero_hyp = nullptr;
    int32_t dump_counter = 1;
    // premises a tightening step could not place on one side: the interpolant
    // is then conditional on them
    std::vector<LinearCombination *> b_parts;
    // the variables of the tightenings of one proof that left a case split,
    // by id (ids from the bottom of the id range, apart from the mapper's)
    std::map<int32_t, FreshVar> fresh_vars;
    int32_t next_fresh_var = kFirstFreshVar;
    static constexpr int32_t kFirstFreshVar = INT32_MIN + 1;
    // the disjuncts a case split may have before interpolation gives up
    static constexpr long kMaxFreshCases = 1 << 14;
    std::unordered_map<int32_t, TLit> branch_atoms;
    std::unordered_map<int32_t, Constraint> branch_constraints;
    bool internal_bb = false;
};

} // namespace drev::la
