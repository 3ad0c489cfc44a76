// The theory manager: stands between the DPLL engine and the theory solvers.
// It registers the engine's atoms with the solvers that accept them, hands
// them the engine's assignments, runs their checks, turns conflicts, implied
// literals, explanations and lemmas into engine literals, combines the
// theories through interface equalities at the final check and computes one
// model over all of them.
//
// Solvers sit at fixed positions: 0 EUF, 1 LA, 2 BV, 3 FP, 4 arrays; every
// position holds its theory's solver. A theory solver takes part
// in combination through the TheorySolver operations is_alien_term,
// add_interface_term / remove_interface_term, build_abstract_model,
// model_values_equal, wants_interface_eq, build_model and get_model_value;
// it hands derived equalities between shared terms to the equality
// dispatcher installed with set_eq_dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/theory_link.h"
#include "smt/dpll/theory_solver.h"
#include "smt/euf/chunked_stack.h"
#include "smt/theory/candidate_pairs.h"
#include "smt/theory/itp_services.h"
#include "smt/utils/configuration.h"

namespace drev {

class EufSolverInterface;
class CardinalityChecker;
class FpBvDpllCombination;
class TManagerModelComputer;
namespace arr {
class ModelComputer;
}

// Creates the solver of theory position `index` (1 LA, 2 BV, 3 FP, 4
// arrays); `available` tells whether the manager may enable it. One line
// per theory in theory_factory.cpp.
TheorySolver *create_theory_solver(int index, TheoryConfig &cfg, TermManager *tm, DpllSolver *dpll,
                                   EufSolverInterface *euf, bool &available);
// Hands the model computer to the array solver.
void install_model_computer(TheorySolver *array_solver, arr::ModelComputer *mc);
// The floating-point/bit-vector combination over the main engine, attached
// to the bit-vector and the floating-point solver (in this order); null when
// either solver takes no part in it.
FpBvDpllCombination *make_fpbv_combination(TheorySolver *bv, TheorySolver *fp, TermManager *tm, DpllSolver *dpll,
                                           Logger *logger);

class TheoryManager : public dpll::TheoryManagerInterface {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    enum Position { EUF = 0, LA = 1, BV = 2, FP = 3, ARR = 4, NUM_SOLVERS = 5 };

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    using Statistics = std::vector<std::pair<std::string, Pairs>>;

    TheoryManager(TheoryConfig &config, TermManager *tm, DpllSolver *dpll);
    ~TheoryManager() override;
    TheoryManager(const TheoryManager &) = delete;
    TheoryManager &operator=(const TheoryManager &) = delete;

    // --- set-up ---
    void set_logger(Logger *l);
    void set_termination_test(TerminationTest *t);
    void set_polarity_checker(PolarityChecker *p);
    void set_atom_classifier(itp::AtomClassifier *c);
    // Installs the term classifier of the interpolation query in progress
    // (null: none). A new one learns both halves of every AB-mixed
    // equality in the manager's equality-interpolation map.
    void set_term_classifier(itp::TermClassifier *c);
    itp::TermClassifier *term_classifier() const { return term_classifier_; }
    itp::EqItpMap &eq_itp_map() { return eq_itp_map_; }

    // --- the engine's operations ---
    void add_atom(const Term *atom, int var) override;
    void remove_atom(const Term *atom, int var) override;
    void note_input_atom(int var) override;
    void push() override;
    void pop() override;
    void new_decision_level() override;
    void backtrack(int level) override;
    bool is_theory_var(int var) const override
    {
        return var >= 0 && size_t(var) < pure_boolean_.size() && !pure_boolean_[size_t(var)];
    }
    void tell(dpll::Lit p) override { assume_literal(p, true); }
    void assume_literal(dpll::Lit p, bool may_filter);
    void check_partial() override { run_checks(true); }
    void check_complete() override { run_checks(false); }
    bool has_conflict() const override { return conflict_solver_ >= 0; }
    void get_conflict(std::vector<dpll::Lit> &out) override;
    proof::Proof *conflict_proof() override;
    dpll::Lit next_implied_literal() override;
    bool get_explanation(dpll::Lit p, bool force, std::vector<dpll::Lit> &out) override;
    proof::Proof *explanation_proof(dpll::Lit p) override;
    bool has_lemma() override;
    int get_next_lemma(std::vector<dpll::Lit> &lits, bool &flag_a, bool &flag_b) override;
    void before_push() override;
    proof::Proof *lemma_proof(int id) override;
    void retract_lemma(int id) override;
    // the final check: -1 when the assignment stands, else the level to
    // which the engine must backtrack
    int check() override { return final_check(); }
    int suggest_phase(int var) override;
    int final_check();
    void build_model() override;
    const Term *get_model_value(const Term *t);

    // --- solvers ---
    TheorySolver *solver(int i) const { return solvers_[size_t(i)]; }
    bool is_enabled(int i) const { return enabled_[size_t(i)]; }
    // a solver the manager may enable
    bool is_available(int i) const { return available_[size_t(i)]; }
    // the model computer switches the array solver off while it asks the
    // others; it restores the flag itself
    void set_enabled(int i, bool on) { enabled_[size_t(i)] = on && available_[size_t(i)]; }
    // Puts s, owned from now on, at position i (not 0) in place of the solver
    // there, enabled and joined to the equality dispatcher: a driver that
    // brings its own theory solver uses it before the first atom.
    void install_solver(int i, TheorySolver *s);
    // Leaves the equality solver out of the search (the dispatcher of
    // equalities and the cardinality checker lose it too). Only before the
    // first atom, which it would otherwise have been told of; false when it
    // is off already or atoms came first.
    bool withhold_equality_solver();
    EufSolverInterface *euf() const;
    CardinalityChecker *cardinality_checker() const { return cardinality_.get(); }
    TManagerModelComputer *model_computer() const { return model_computer_.get(); }
    TermManager *term_manager() const { return tm_; }
    DpllSolver *engine() const { return dpll_; }
    const TheoryConfig &config() const { return config_; }
    Statistics get_statistics();

    // --- floating-point/bit-vector combination ---
    // Builds the combination and attaches it to both solvers, once; true
    // when it stands. Not done at construction: attached, the bit-vector
    // solvers take conversions of floating point for shared leaves, which
    // only problems that share floating point with bit-vectors need.
    bool attach_fpbv_combination();
    FpBvDpllCombination *fpbv_combination() const { return fpbv_.get(); }

    // --- combination (theory_combination.cpp) ---
    // the interface terms, by term id
    std::vector<const Term *> interface_terms() const;
    bool is_interface_term(const Term *t) const { return interface_holds_.contains(t); }
    void add_interface_eq_candidate(const Term *a, const Term *b);
    bool candidate_pairs_exist() const { return has_candidates_; }
    bool is_interface_eq_var(int var) const { return interface_eq_vars_.count(var) != 0; }
    // registers t as shared with every solver that owns its sort (the model
    // computer's add_shared_term); `fresh` gains t when it was no interface
    // term before
    void add_shared_term_bit(const Term *t, int position, std::vector<const Term *> &fresh);
    // pairs the fresh interface terms with each other and with the older
    // ones, once candidate pairs exist
    void add_interface_candidates(const std::vector<const Term *> &fresh);
    // which groups (bit 0: EUF-like solvers, bit 1: the others) use a leaf
    uint16_t leaf_owner_mask(const Term *t) const;

    // --- theory-lemma dumps ---
    // The file the next dump goes to ("" when dumps are off).
    std::string next_dump_name() const;

    // --- interpolation and proof conversion of theory proofs ---
    // p is a theory proof the manager made (a solver's proof data, or a
    // chain of theory combination over interface equalities).
    const Term *get_interpolant(itp::TermClassifier *partition, proof::Proof *p);
    // The A part and the B part (null when there is none) of p, each a new
    // theory proof owned by the caller; every AB-mixed equality cut in two is
    // recorded in splits.
    std::pair<proof::Proof *, proof::Proof *> split_mixed_proof(itp::TermClassifier *partition, proof::Proof *p,
                                                                itp::EqItpMap *splits);
    // null when some part of the proof has no node
    ProofNode *get_proof_node(ProofManager *pm, proof::Proof *p);

private:
    friend class TManagerModelComputer;

    // interpolation of chains of theory combination
    struct Collected {
        const Term *eq;
        const Term *itp;
    };
    void classify_link(itp::TermClassifier *partition, const Term *e);
    const Term *chain_interpolant(itp::TermClassifier *partition, const proof::TheoryCombinationChain *chain);
    std::pair<proof::Proof *, proof::Proof *> split_chain(itp::TermClassifier *partition, TheorySolver *owner,
                                                          const proof::TheoryCombinationChain *chain,
                                                          itp::EqItpMap *splits);
    struct LemmaRecord {
        TheorySolver *solver; // null: the cardinality checker
        uint64_t handle;
        bool live = false; // the id is given out and not yet retracted
    };
    // The record of a lemma id given out and not yet retracted, else null.
    LemmaRecord *live_lemma(int id);
    enum TrailKind : uint8_t { REGISTERED, INTERFACE_TERM, OWNER_BIT, ARG_POSITION, LEAF_EQ };
    struct TrailRecord {
        TrailKind kind;
        int var;
        const Term *term;
        const void *symbol;
        int position;
    };
    struct OwnerRecord {
        uint16_t mask = 0;
        uint16_t count = 0;
    };
    // The holds on an interface term: the records on the trail that made it
    // one, and per solver the number of those that told the solver. A term
    // may be made an interface term again while it is one (the model
    // computer shares it with one more solver): the undo of the newer record
    // must leave it to the older one.
    struct InterfaceHolds {
        uint32_t records = 0;
        uint32_t per_solver[NUM_SOLVERS] = {};
        // first held while the atoms of a theory lemma were registered (a
        // read at an extensionality witness, a read down a write chain)
        bool from_lemma = false;
    };
    // Counts one more record of t, noting where its first came from.
    void add_interface_record(const Term *t);
    struct ArgPosHash {
        size_t operator()(const std::pair<const void *, int> &p) const
        {
            return std::hash<const void *>()(p.first) * 31 + size_t(p.second);
        }
    };

    void run_checks(bool approx);
    // a solver that refused an equality becomes the conflicting solver
    void take_refusal();
    // an implied literal l found false: the conflict of its explanation and
    // its negation, when the solver explains it
    bool implied_literal_conflict(TLit l, dpll::Lit p);
    TLit to_tlit(dpll::Lit p) const;
    dpll::Lit to_lit(TLit l) const;
    // Whether the solvers are spared the assignment p: as a ghost of the
    // ghost filter, or as a sign its atom never takes in the formulas.
    bool ghost_filtered(dpll::Lit p) const;
    bool polarity_filtered(dpll::Lit p) const;
    bool polarity_withholds(const Term *atom, bool negated) const;
    // The formulas hold the atom only with the other sign.
    bool polarity_excludes(const Term *atom, bool negated) const;
    // The level to backtrack to so that the solvers hear the assignments
    // withheld by the polarity filter whose sign the atom has taken since
    // (from a lemma); -1 when there is none.
    int withheld_backtrack_level() const;
    // An equality the combination makes or needs occurs with both signs.
    void record_both_signs(const Term *e);
    bool assignment_withheld(const Term *e, dpll::Lit p) const;
    void dump_lemma(TLit implied, const std::vector<TLit> &lits, bool negate);
    void init_dump_prefix();
    Logger &log(int level);
    void build_solver_models();
    // the models of the solvers (the array solver's model computer builds
    // them during its checks)
    void build_models();
    const Term *lookup_in_theories(const Term *r);
    // get_model_value before the model computer's abstract values of
    // uninterpreted sorts
    const Term *model_value_of(const Term *t);

    // combination
    void collect_interface_terms(const Term *atom);
    int visit(const Term *t, std::vector<TheorySolver *> groups[2]);
    void make_interface_term(const Term *t);
    // a trail record that holds t as an interface term for the solvers of
    // the mask; a solver is told (add_interface_term) at its first hold
    void hold_interface_term(const Term *t, uint32_t solver_mask);
    void tell_interface_term(const Term *t, int solver);
    void release_interface_term(const Term *t, uint32_t solver_mask);
    void set_owner_bit(const Term *t, int bit);
    void add_arg_position(const Term *t, const void *symbol, int position);
    bool add_leaf_eq(const Term *eq);
    void propagate_leaf_eqs(size_t trail_start);
    bool is_leaf(const Term *t) const;
    using ArgPositions = std::unordered_set<std::pair<const void *, int>, ArgPosHash>;
    // the argument positions (position >= 0) of the members of each e-graph
    // class, by class representative
    using ClassPositions = std::unordered_map<const Term *, ArgPositions>;
    void collect_class_positions(ClassPositions &out) const;
    // What one round of questions knows of an interface term before it pairs
    // it: its own argument positions and those of its e-graph class, the
    // class, its sort and what each solver's values say of it. Found once per
    // round: the candidates are every pair of interface terms, so each term
    // comes up in thousands of pairs. Looking the positions up again for each
    // pair took a fifth of the run on scripts with two thousand shared terms,
    // and asking every solver about every pair (bit-vectors and floating point
    // about integers too) two fifths of one with four thousand.
    struct PairTerm {
        const Term *term = nullptr;
        const ArgPositions *own = nullptr, *of_class = nullptr;
        const Term *rep = nullptr;
        uint32_t sort = 0;
        bool numeral = false;
        bool from_lemma = false;
        // bits of the solvers that must be asked about t's pairs, and of
        // those that key t (with the key)
        uint32_t ask = 0, keyed = 0;
        uint64_t keys[NUM_SOLVERS] = {};
    };
    // 1: a and b are arguments at one position; 2: only members of their
    // e-graph classes are; 0: neither (or 1 when the filter is off)
    int argument_pair(const PairTerm &a, const PairTerm &b);
    // starts a round: the entries of the last one are dropped
    void start_pair_round();
    // the entry of t in this round (its index in pair_terms_), made on first use
    uint32_t pair_term(const Term *t, const ClassPositions &by_class);
    // whether a pair of these sorts is a candidate at all (one a subtype of
    // the other)
    bool pair_sorts_compatible(uint32_t x, uint32_t y);
    // candidate_kept over two entries of the round
    bool pair_kept(uint32_t a, uint32_t b);
    // the solvers (bits of LA and above) whose values of the two terms may
    // agree where the e-graph's do not, or that must be asked to know
    uint32_t solvers_to_ask(const PairTerm &a, const PairTerm &b) const;
    // whether an equality beyond the needed ones is made for the pair of
    // entries ia, ib (policy 2)
    bool wanted_extra_pair(const Term *a, const Term *b, uint32_t ia, uint32_t ib);
    // whether a solver outside the EUF-like group values terms of t's sort
    bool is_valued_outside_euf_group(const Term *t) const;
    // f(a, b, argument_pair answer, solvers_to_ask), for the pairs whose
    // class representatives (a term the e-graph does not know is its own)
    // the caller does not find settled; f may settle more pairs as the walk
    // goes on, and a pair once settled must stay so until the walk ends
    void for_each_asked_pair(const std::function<void(const Term *, const Term *, int, uint32_t)> &f,
                             const std::function<bool(const Term *, const Term *)> &settled = {});
    // the solvers' promises of the last round of questions, renewed before
    // a model is built
    void ask_interface_pairs_again();
    int generate_interface_equalities(bool &new_eqs);
    void undo_trail_record(const TrailRecord &r);

    TheoryConfig &config_;
    TermManager *tm_;
    DpllSolver *dpll_;
    Logger *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_ = nullptr;
    PolarityChecker *polarity_ = nullptr;
    // Assignments above level 0 that the polarity filter kept from the
    // solvers, with their levels; entries above a backtrack level go.
    struct Withheld {
        int var;
        int level;
        bool negated;
    };
    std::vector<Withheld> withheld_;
    std::unique_ptr<TheoryEqDispatcher> eq_hub_;
    std::vector<char> pure_boolean_;
    std::vector<uint8_t> owners_;
    std::vector<TheorySolver *> solvers_;
    std::vector<char> enabled_;
    std::vector<char> available_;
    int conflict_solver_ = -1;
    // the conflict of an implied literal found false (empty: none)
    std::vector<TLit> implied_conflict_;
    std::vector<TLit> scratch_;
    // The literals of the lemma get_next_lemma hands on, apart from scratch_:
    // making an atom's variable may clausify it at once (eager bit-vectors),
    // and the explanations its propagation asks for refill scratch_ (walking
    // the lemma there read freed memory).
    std::vector<TLit> lemma_lits_;
    size_t implied_cursor_ = 0;
    // by engine literal, the solver that implied it last (-1: none); every
    // theory propagation passes here
    std::vector<int8_t> implied_by_;
    void note_implied(dpll::Lit p, size_t solver)
    {
        if (size_t(p) >= implied_by_.size()) implied_by_.resize(size_t(p) + 1, -1);
        implied_by_[size_t(p)] = int8_t(solver);
    }
    // the solver that implied p, which must have been implied
    size_t implier(dpll::Lit p) const
    {
        const int by = size_t(p) < implied_by_.size() ? implied_by_[size_t(p)] : -1;
        if (by < 0) throw error("explanation asked for a literal no theory implied");
        return size_t(by);
    }
    uint32_t next_lemma_id_ = 1;
    std::vector<uint32_t> free_lemma_ids_;
    TheorySolver *lemma_source_ = nullptr;
    // by lemma id: ids are small and reused, and the search makes and retracts
    // a lemma record at every split
    std::vector<LemmaRecord> lemmas_;
    int dump_counter_ = 1;
    std::string dump_prefix_;
    // combination state
    // the interface terms, each with the records that hold it
    std::unordered_map<const Term *, InterfaceHolds> interface_holds_;
    std::vector<const Term *> collector_old_, collector_new_;
    std::vector<const Term *> collector_leaf_eqs_;
    bool has_candidates_ = false;
    // every pair of interface terms, as the batches that made them
    CandidatePairs candidates_;
    // the batches the extra equalities of policies 1 and 2 have walked
    size_t extra_walked_batches_ = 0;
    // whether a pair is one the combination considers (alike sorts, not two
    // numerals); logs it at level 3
    bool candidate_kept(const Term *a, const Term *b);
    void add_candidate_batch(const std::vector<const Term *> &fresh, bool with_listed, uint64_t seen);
    // the interface terms ordered by term id, made again only after a term
    // left or came otherwise than through add_interface_candidates or an
    // atom's walk (which keep it ordered): the array solver shares its reads one at a time,
    // and sorting every interface term for each of them took longer than
    // the search
    std::vector<const Term *> ordered_interface_terms_;
    bool ordered_interface_terms_valid_ = false;
    const std::vector<const Term *> &ordered_interface_terms();
    // puts the fresh terms in their places in the ordered list; each gets a
    // number after all listed so far, or (renumber false) keeps a number it
    // had, as a list made again would give
    void list_interface_terms(const std::vector<const Term *> &fresh, bool renumber);
    std::unordered_map<const Term *, OwnerRecord> leaf_owners_;
    std::unordered_map<const Term *, ArgPositions> arg_positions_;
    // the round's entries; by term id, the index of the term's entry (an
    // index stands when that entry is the term's)
    std::vector<PairTerm> pair_terms_;
    std::vector<uint32_t> pair_slot_;
    static constexpr uint32_t MAX_PAIR_SORTS = 32;
    std::vector<const Type *> pair_sorts_;
    // row-major over the first MAX_PAIR_SORTS sorts; -1: not asked yet
    int8_t pair_sort_compat_[MAX_PAIR_SORTS * MAX_PAIR_SORTS];
    std::unordered_set<const Term *> leaf_eqs_;
    std::unordered_map<const Term *, std::unordered_set<const Term *>> leaf_eq_index_;
    std::unordered_set<int> interface_eq_vars_;
    bool generating_ = false;
    dpll::Lit lemma_literal(TLit l, const TheoryLemmaInfo &info, int g);
    int lemma_group_var(const TheoryLemmaInfo &info) const;
    // set while get_next_lemma registers a lemma's atoms
    bool adding_lemma_ = false;
    std::vector<TrailRecord> atom_trail_;
    // Terms whose walk by an earlier collection stands: a visit depends on
    // the term alone and only adds what is not there yet, so walking such a
    // term again finds nothing (lemma atoms share long store chains). By term
    // id, the length of `atom_trail_` when that collection began, plus one
    // (0: not walked); `walked_terms_` in that order, forgotten as removals
    // cut the trail below it.
    std::vector<size_t> walked_at_;
    std::vector<const Term *> walked_terms_;
    // scratch of collect_interface_terms: the solvers by group, the terms to walk
    std::vector<TheorySolver *> collect_groups_[2];
    std::vector<const Term *> collect_work_;
    void forget_walks_above_trail();
    struct SolverStats {
        uint64_t calls = 0, complete = 0, conflicts = 0, implications = 0, explanations = 0;
    };
    std::vector<SolverStats> stats_;
    uint64_t necessary_eqs_ = 0, extra_eqs_ = 0;
    itp::AtomClassifier *atom_classifier_ = nullptr;
    itp::TermClassifier *term_classifier_ = nullptr;
    itp::EqItpMap eq_itp_map_;
    void classify_interface_equality(int var, const Term *e);
    std::unique_ptr<TManagerModelComputer> model_computer_;
    std::unique_ptr<CardinalityChecker> cardinality_;
    std::unique_ptr<FpBvDpllCombination> fpbv_;
};

} // namespace drev
