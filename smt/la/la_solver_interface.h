// The theory solver of linear arithmetic: atoms become constraints through the
// term mapper and the slack manager, asserted constraints go to the simplex
// core (and to the integer layer once integer atoms appear); conflicts,
// implied literals and explanations come back as literals.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/dpll/assumption_queue.h"
#include "smt/dpll/theory_solver.h"
#include "smt/la/id_table.h"
#include "smt/la/laz_solver.h"
#include "smt/la/simplex.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/la/unique_stack.h"
#include "smt/utils/configuration.h"

namespace drev::la {
class Interpolator;
class LaItpMapper;
} // namespace drev::la

namespace drev {

class LaSolverInterface : public TheorySolver {
public:
    LaSolverInterface(LaConfig &config, TermManager *tm);
    ~LaSolverInterface() override;

    const char *get_name() const override { return "la"; }
    void set_logger(Logger *l) override;
    void set_termination_test(TerminationTest *t) override;
    std::pair<bool, bool> tell_atom(const Term *atom) override;
    void retract_atom(const Term *atom) override;
    void note_input_atom(const Term *atom) override;
    void set_telling_interface_atoms(bool on) override { telling_interface = on; }
    void new_decision_level() override;
    void backtrack(unsigned level) override;
    void push() override { simplex->initialize(); }
    void pop() override;
    bool assume_literal(TLit lit) override;
    bool assume_theory_eq(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TLit> &out) override;
    proof::Proof *get_conflict_proof() override;
    // Interpolation and proof conversion of the solver's proofs, through the
    // interpolator made on first use: the interpolant of a conflict for a
    // partition, the split of a proof at an AB-mixed equality, and the
    // proof-graph nodes of a proof ("la-hyp", "la-hyp-eq", "la-comb", ...;
    // null for a proof with a step of another kind).
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier *partition, proof::Proof *p,
                                                          itp::EqItpMap *splits) override;
    ProofNode *export_proof(ProofManager *pm, proof::Proof *p) override;
    la::Interpolator *get_interpolator();
    TLit get_next_implied() override;
    bool get_explanation(TLit implied, bool full, std::vector<TLit> &out) override;
    proof::Proof *get_explanation_proof(TLit implied) override;
    bool has_lemma() override;
    TheoryLemmaInfo get_next_lemma(std::vector<TLit> &clause) override;
    void atoms_before_push(std::vector<TLit> &lits, std::vector<TheoryLemmaInfo> &infos) override;
    proof::Proof *get_lemma_proof(uint64_t handle) override;
    void retract_lemma(uint64_t handle) override;
    void build_model() override;
    const Term *get_model_value(const Term *t) override;
    void build_abstract_model() override;
    bool model_values_equal(const Term *a, const Term *b) override;
    bool model_values_differ(const Term *a, const Term *b) override;
    ValueKey model_value_key(const Term *t) override;
    int suggest_phase(const Term *atom) override;
    bool is_alien_term(const Term *t) override;
    void add_interface_term(const Term *t) override;
    void remove_interface_term(const Term *t) override;
    bool wants_interface_eq(const Term *a, const Term *b) override;
    bool may_want_interface_eq(const Term *t) override;
    std::vector<std::pair<std::string, std::string>> get_statistics() override;

    // Creates the integer layer when an integer atom was told and a layer is
    // available.
    void ensure_int_solver();
    // Asserts what was deferred, in the order it was assumed, and schedules
    // the splits of the equalities told meanwhile.
    void flush_pending_assertions();
    // Where an atom occurs in the asserted formulas: 0 not recorded, 1
    // negatively only, 2 positively only, 3 both. Preprocessing records it,
    // above this library, so the adaptor receives it as a callback; without
    // one every equality is split.
    using PolaritySource = std::function<int(const Term *)>;
    void set_polarity_source(PolaritySource p) { polarity_source = std::move(p); }
    // The split lemmas still to be handed out (for the tests).
    size_t pending_splits() const { return split_queue.size(); }
    bool eval_nonlinear();

    // Read by tests and by the integer layer.
    la::Solver &get_simplex() { return *simplex; }
    la::LinearTermMapper &get_mapper() { return mapper; }
    la::SlackManager &get_slacks() { return slacks; }
    bool in_euf_mode() const { return deferred; }
    bool has_int_solver() const { return int_solver != nullptr; }

private:
    struct Explanation {
        std::vector<int32_t> reasons;
        proof::Proof *proof = nullptr;
    };
    struct PairHash {
        size_t operator()(const std::pair<const Term *, const Term *> &p) const
        {
            // term ids, mixed: pointers of terms made in a row differ by
            // multiples of one stride, and a linear combination of two of
            // them put many pairs into the same buckets
            uint64_t h = p.first->get_id() * 0x9E3779B97F4A7C15ull ^ p.second->get_id();
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            return size_t(h ^ (h >> 32));
        }
    };
    using TermPair = std::pair<const Term *, const Term *>;

    bool is_arith_type(const Type *t) const;
    bool is_numeral(const Term *t) const;
    bool value_of(const Term *t, Number &out);
    la::DeltaValue delta_value_of(int32_t var);
    // A sum or product as numeral multiples of its leaves (variables, alien
    // terms, non-linear products) plus a constant, as linearisation walks
    // it. Terms do not change, so each is walked once: the combination
    // compares every sum among its interface terms with its partners at
    // every complete check, and building and linearising their equality
    // term per pair took most of a run over a base of f(x + i) terms.
    struct LeafForm {
        std::vector<std::pair<const Term *, Number>> leaves;
        Number constant;
    };
    const LeafForm &leaf_form(const Term *t);
    std::unordered_map<const Term *, LeafForm> leaf_forms;
    uint64_t leaf_forms_epoch = 0;
    // Adds k * t to lc and constant over the variables of t's leaves; false
    // when a leaf has no variable here.
    bool add_leaf_form(const Term *t, const Number &k, la::LinearCombination &lc, Number &constant);
    bool keyed_sum_form(const Term *t, la::LinearCombination &lc);
    la::DeltaValue form_value(const la::LinearCombination &lc, const Number &k);
    int numeral_factor(const Term *u, Number &n) const;
    void for_each_leaf(const Term *t, const std::function<void(const Term *)> &f) const;
    bool is_split_equality(const Term *atom) const;
    TermPair ordered(const Term *a, const Term *b) const;
    bool has_int_var(const la::Constraint &c) const;
    bool has_alien_var(const la::Constraint &c) const;
    bool assert_one(int32_t id);
    uint32_t decision_level() const { return static_cast<uint32_t>(level_counts.size() + euf_levels); }
    // Queues constraint id as assumed now, where assumptions of its kind go.
    void enqueue(int32_t id, bool alien_eq, uint32_t level = UINT32_MAX);
    // Takes an equality from another theory, assumed at the given level.
    bool take_theory_eq(const TheoryEq &eq, uint32_t level);
    // Drops the queued and late constraints whose ids start at first (they
    // are being released).
    void forget_queued(int32_t first);
    void pop_one();
    void retract_constraints_after(int32_t i);
    void schedule_split(const Term *eq);
    // The halves (<= a b) and (<= b a) of the split of (= a b), made as
    // written; those not mapped yet become the split's own atoms.
    std::pair<const Term *, const Term *> split_halves(const Term *eq);
    static TheoryLemmaInfo split_info(const Term *eq);
    // Queues, for each equality from another theory that the conflict of
    // constraints ids cites beside a bound of an atom on one of its sides,
    // the lemma that carries the bound to the other side.
    void carry_bounds_across(const std::vector<int32_t> &ids);
    // The filter of negated equalities applies to eq: it is on, and the
    // formulas hold eq only positively.
    bool equality_filtered(const Term *eq) const;
    void split_unfiltered_negations();
    // Splits the equality whose disequality the integer layer's model
    // cannot keep (see laz::Solver::unmet_disequality).
    void split_unmet_disequality(int32_t id);
    void set_last_proof(proof::Proof *p);
    // Appends the literals that justify constraint j; extends the chain.
    void explain_constraint(int32_t j, std::vector<TLit> &out, proof::Proof *base,
                            proof::TheoryCombinationChain *&chain);
    bool int_model_integral();
    bool proofs() const;

    LaConfig &config;
    std::unique_ptr<la::Solver> simplex;
    la::LinearTermMapper mapper;
    la::SlackManager slacks;
    std::vector<int32_t> level_counts;
    int32_t asserted_count = 0;
    std::unordered_map<const Term *, uint64_t> split_status;
    // By term id, whether the atom is a split equality (split_status holds
    // it with 1 or 3): asked for every negated equality the engine tells,
    // and a lookup in the node map above was a cache miss each time. Bit 1
    // says that its split may still wait (split_status has the last word):
    // set whenever split_status sets it, cleared where the negation's
    // assumption finds it clear or clears it.
    std::vector<uint8_t> split_by_id;
    void mark_split(const Term *eq, bool split);
    bool has_int = false;
    bool last_check_sat = true;
    // by constraint id, read for every implied literal the engine takes
    la::IdTable<Explanation> explanations;
    int32_t last_implied = 0;
    // constraints assumed and not yet asserted
    AssumptionQueue<int32_t> pending;
    std::deque<int32_t> delayed;
    // Asserts the delayed constraints (assert_all) until it goes, which pops
    // them again, on every way out (an exception too).
    struct DelayedAsserted {
        LaSolverInterface &self;
        int32_t count = 0;
        explicit DelayedAsserted(LaSolverInterface &s) : self(s) {}
        DelayedAsserted(const DelayedAsserted &) = delete;
        DelayedAsserted &operator=(const DelayedAsserted &) = delete;
        ~DelayedAsserted();
        // false when one of them is inconsistent with the others (the rest
        // are left out)
        bool assert_all();
    };
    std::vector<std::pair<const Term *, int32_t>> told_atoms;
    // Equalities whose split lemma is still to be handed out.
    la::UniqueStack split_queue;
    uint64_t num_split = 0;
    // Unit lemmas of atoms whose constraint has no variable (last in, first out).
    std::vector<TLit> unit_lemmas;
    // Lemmas t = s and a bound of s -> the bound of t, still to be handed
    // out (the carried bound last), and the carried bounds made so far: both
    // cleared by pop, whose scope may take their terms.
    std::vector<std::array<TLit, 3>> bound_lemmas;
    std::unordered_set<const Term *> carried_bounds;
    uint64_t num_carried = 0;
    std::unordered_map<TermPair, uint64_t, PairHash> eq_pairs;
    // the theory equality each equality constraint was made for, by id:
    // looked up at every constraint popped on backtracking
    la::IdTable<TheoryEq *> eq_of_constraint;
    TheoryEq *eq_conflict = nullptr;
    // Equalities received while no constraint had an alien term, with their
    // levels: taken once one has (their terms may be shared by then, and the
    // other theory tells an equality only once).
    std::vector<std::pair<TheoryEq *, uint32_t>> early_eqs;
    bool has_alien = false;
    int32_t alien_constraint = -1;
    uint64_t delayed_levels = 0;
    std::vector<la::LinearCombination> model_diseqs;
    bool deferred;
    bool telling_interface = false;
    int32_t euf_exit_constraint = -1;
    // Constraints assumed while the adaptor defers its work; -1
    // marks a new decision level.
    std::deque<int32_t> pending_assertions;
    uint64_t euf_levels = 0;
    PolaritySource polarity_source;
    // Split equalities assumed false while the adaptor deferred its work:
    // their splits are scheduled by the flush whatever their polarity.
    std::unordered_set<const Term *> negated_while_deferred;
    // Split equalities assumed false and left unsplit by the filter of
    // negated equalities; split once the filter no longer applies to them.
    la::UniqueStack filtered_negations;
    proof::Proof *last_proof = nullptr;
    std::unique_ptr<laz::Solver> int_solver;
    // The integer layer's lemma not yet handed out (one clause).
    std::vector<const Term *> int_lemma;
    uint64_t rat_conflicts = 0, int_conflicts = 0, int_checks = 0;
    std::unordered_set<const Term *> lemma_atoms;
    std::unordered_set<const Term *> interface_terms;
    // made on the first interpolation, split or proof conversion
    la::LaItpMapper *itp_mapper = nullptr;
    la::Interpolator *interpolator = nullptr;
    void destroy_interpolation();
};

} // namespace drev
