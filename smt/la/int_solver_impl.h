// The integer layer's private declarations, shared by its source files: the
// solver class behind the adaptor's interface and the private simplex on
// which the equality substitution and the internal branch and bound work.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "smt/la/delta_value.h"
#include "smt/la/diophantine.h"
#include "smt/la/fresh_var_provider.h"
#include "smt/la/int_solver.h"
#include "smt/la/laz_solver.h"
#include "smt/la/laz_tables.h"
#include "smt/la/simplex.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/logger.h"

namespace drev::laz {

Number floor_of(const Number &n);
Number ceil_of(const Number &n);
// The largest integer at or below a + k·delta (delta a positive infinitesimal).
Number floor_of(const la::DeltaValue &v);
Number ceil_of(const la::DeltaValue &v);

// The fresh variables of a one-shot Diophantine run: ids from a given start,
// never handed to the mapper. Each run makes its own provider, so two runs
// never share an id and nothing has to be given back.
class ScratchFreshVars : public FreshVarProvider {
public:
    explicit ScratchFreshVars(int32_t start) : next(start) {}
    int32_t new_var() override { return next++; }
    void release_var(int32_t) override {}
    int32_t next;
};

// Constraint ids of the layer's own, far above the mapper's: the rewrites of
// asserted bounds (kept from check to check), then the constraints that one
// private problem makes for itself (solution equations, branches, cuts).
constexpr int32_t first_rewrite_id = 1 << 29;
constexpr int32_t first_inner_id = 1 << 30;

// One constraint of the private problem: lc kind bound, with the asserted
// constraints of the outer simplex that imply it over the integers.
struct InnerConstraint {
    int32_t id = 0;
    la::LinearCombination lc;
    uint8_t kind = la::Solver::LOWER;
    la::DeltaValue bound;
    std::vector<int32_t> sources;
};
// The constraint as the logs show it: "combination relation bound".
std::string inner_constraint_text(const InnerConstraint &c);

// A private simplex over the outer problem's variables, the Diophantine
// solver's parameters and the tightened rewrites. Every variable and
// constraint id it makes is its own, so nothing it does can alias an id of
// the term mapper; it is rebuilt for every search.
class InnerProblem {
public:
    InnerProblem(int32_t first_free_var, TerminationTest *termination, bool proofs = false);
    // Registers a constraint (a slack is made for a combination of more than
    // one variable) and remembers where it came from. Returns its id.
    int32_t add(InnerConstraint c);
    // An id for a constraint added later (its derivation is recorded first).
    int32_t reserve_id() { return next_id++; }
    // A new constraint id for a branch (no sources).
    int32_t add_branch(int32_t var, uint8_t kind, const Number &bound);
    // The asserted constraints of a conflict, or nothing when an id has no
    // record (then the conflict cannot be explained).
    bool expand(const std::vector<int32_t> &ids, std::vector<int32_t> &out) const;
    bool is_branch(int32_t id) const { return branch_ids.count(id) != 0; }
    // The combination a variable of this problem stands for (a slack's row,
    // else the variable itself).
    la::LinearCombination definition_of(int32_t var) const;
    void forget_branches();

    la::Solver simplex;
    std::vector<int32_t> ids;
    std::unordered_map<int32_t, std::vector<int32_t>> sources;
    std::unordered_set<int32_t> branch_ids;
    // Variables whose values must be integral (problem variables of integer
    // sort and the Diophantine parameters), sorted.
    std::vector<int32_t> int_vars;
    // The solution equations: (constraint id, the eliminated variable).
    std::vector<std::pair<int32_t, int32_t>> solutions;

private:
    int32_t slack_of(const la::LinearCombination &lc);
    std::unordered_map<la::LinearCombination, int32_t, la::LinearCombinationHash, la::LinearCombinationEqual> slacks;
    std::unordered_map<int32_t, la::LinearCombination> slack_rows;
    int32_t next_var;
    int32_t next_row = -1;
    int32_t next_id;
};

class IntSolver : public Solver {
public:
    IntSolver(LaConfig &config, TermManager *tm, la::Solver *simplex, la::LinearTermMapper *mapper,
              la::SlackManager *slacks);
    ~IntSolver() override;

    void set_logger(Logger *l) override { logger = l; }
    void set_termination_test(TerminationTest *t) override;
    void notify_asserted(int32_t) override { integrality_state = 0; }
    void notify_popped(int32_t id) override { pop_constraint(id); }
    // A constraint of an interface equality: its record is kept by id (a
    // later record under the same id replaces it).
    void add_constraint(int32_t id, const la::Constraint &c) override { tables.constraint_cache[id] = c; }
    void remove_constraint(int32_t id) override;
    bool get_conflict(std::vector<int32_t> &ids) override;
    proof::Proof *conflict_proof() override;
    bool quick_check() override;
    bool first_check() override;
    Tribool substitution_check(const std::unordered_set<const Term *> &lemma_atoms, bool complete,
                               itp::AtomClassifier *itp_groups) override;
    bool branch_and_bound(std::unordered_set<const Term *> &lemma_atoms, itp::AtomClassifier *c) override;
    bool take_lemma(std::vector<const Term *> &out, bool &flag) override;
    void build_model(const std::vector<la::LinearCombination> &diseqs,
                     const std::vector<la::LinearCombination> &sums) override;
    int32_t unmet_disequality() override;
    void build_abstract_model(const std::unordered_set<const Term *> &, bool outer) override;
    bool get_value(int32_t var, Number &out) override;
    bool get_delta_value(int32_t var, la::DeltaValue &out) override;
    bool values_equal(int32_t x, int32_t y) override;
    void get_statistics(std::vector<std::pair<std::string, std::string>> &out) override;

    // ---- pieces, public for the tests ----
    // An asserted bound of the outer simplex (one per constraint id).
    struct Asserted {
        int32_t id;
        int32_t var;
        uint8_t kind;
        la::DeltaValue bound;
        // Position among the distinct constraints of the trail, from 0.
        int32_t pos;
    };
    std::vector<Asserted> asserted() const;
    // A constraint of an atom that this layer's branch-and-bound or cut
    // lemmas made (not one the problem had already).
    bool is_own_lemma_constraint(int32_t id, const std::unordered_set<const Term *> &lemma_atoms) const;
    static std::vector<Asserted> asserted_in(const la::Solver &simplex);
    // scale·(definition of v) with integer coefficients when v is an integer
    // variable or a slack over integer variables only.
    bool integral_definition(int32_t v, la::LinearCombination &in, Number &scale) const;
    // v integral (an integer variable or a row over integer variables):
    // scale·v has integer coefficients, step their gcd (non-zero)
    bool integral_step(int32_t v, Number &scale, Number &step) const;
    // Whether bounds lo and hi of v leave it one value (into value): equal
    // bounds, or, with proofs off, an integral variable or row whose bounds
    // rounded to the multiples of its step meet (7/3 < i + j < 10/3 leaves
    // i + j = 3). The proofs of the equations cite the bounds as they stand,
    // so with proofs on only equal bounds fix a row.
    bool fixed_by_bounds(int32_t v, const la::DeltaValue &lo, const la::DeltaValue &hi, Number &value) const;
    // The defining constraints (tight at the current model of the outer
    // simplex) in integral form, and the bound factor alpha.
    void find_defining_constraints();
    // The same over the private problem of the internal search (its
    // constraints are no lemma atoms).
    void find_inner_defining_constraints();
    // Scaled to coprime coefficients: the cut of the defining constraints of
    // the current private model, when they refute each other and the cut
    // passes the threshold.
    bool inner_cut(la::LinearCombination &out);
    // The cuts met during one internal search.
    std::unordered_set<la::LinearCombination, la::LinearCombinationHash, la::LinearCombinationEqual> seen_cuts;
    bool defining_constraints_infeasible();
    bool derive_cut();
    void make_bb_lemma_from_cut();
    void make_bb_lemma_from_violated_var();
    // False when no integer variable is unbounded or no row is thin.
    bool make_bb_lemma_on_thin_row();
    // False when no defining constraint is an inequality with an atom.
    bool make_extended_bb_lemma();
    // Under interpolation: the cut's symbols all belong to one group.
    bool cut_is_local(itp::AtomClassifier *itp_groups);
    // The cut is a term over the problem's own variables, local as above.
    bool cut_is_nameable(itp::AtomClassifier *itp_groups);
    // The term of a variable; a slack stands for its defining sum.
    const Term *term_of_var(int32_t v);
    // A lemma literal in the log: an atom, or "!" and the atom of a negation.
    std::string literal_text(const Term *lit) const;
    // Notes an atom of an extended lemma that the mapper does not know yet.
    void register_cut_atom(const Term *atom);
    uint32_t draw();
    // The variable of the next branch among branch_candidates; 0 when there
    // is none.
    int32_t select_branch_var();
    // Runs the internal search on inner: 1 model, -1 conflict, 0 gave up.
    int internal_branch_and_bound(uint64_t limit, itp::AtomClassifier *itp_groups = nullptr);

    using Definition = std::function<bool(int32_t, la::LinearCombination &, Number &)>;
    // The asserted bounds of simplex tight at its model, in integral form
    // (definition gives a variable's integral combination and its scale).
    void collect_defining(la::Solver &simplex, const Definition &definition, bool lemma_atoms);
    struct Defining {
        int32_t id;
        uint8_t kind;
        la::LinearCombination form; // integral, read as form = 0 at the model
    };
    std::vector<Defining> defining_constraints;
    Number alpha;
    // The ids of the defining constraints that the refutation combined into
    // the cut, in the refutation's order.
    std::vector<int32_t> cut_conflict;
    la::LinearCombination cut;
    Number cut_gcd;
    std::vector<const Term *> lemma;
    bool lemma_is_extended = false;
    // The constraint ids (both polarities) of the atoms of the normal
    // lemmas, and of the atoms of extended lemmas that were new to the mapper
    // when made. Only asserted constraints are looked up here, and a lemma
    // atom is asserted only after the engine has told it, which is when the
    // mapper numbers it: asking the mapper for ids at the lemma would take
    // them out of the stack of told atoms, whose retraction gives them back.
    // So an atom without ids waits in unnumbered_lemma_atoms (with whether
    // it is an extended lemma's) until number_lemma_atoms finds it mapped.
    HashSet<int32_t> bb_lemma_atoms;
    HashSet<int32_t> extended_lemma_atoms;
    std::vector<std::pair<const Term *, bool>> unnumbered_lemma_atoms;
    void record_lemma_atom(const Term *atom, bool extended);
    void number_lemma_atoms();
    // Numerals of the lemmas and cuts, constraint records by id.
    LookupTables tables;
    uint64_t random_state = 91648253;
    int extended_bb_countdown = 1;
    static constexpr int extended_bb_period = 2;
    uint32_t integrality_state = 0;
    std::unique_ptr<InnerProblem> inner;
    // The internal search found an integral model for these asserted
    // constraints (the outer trail's ids).
    bool inner_model_valid = false;
    std::vector<int32_t> inner_model_trail;
    // Complete checks to pass before the next internal search, and the
    // current length of such pauses.
    uint32_t search_wait = 0, search_backoff = 0;
    // A variable that every remaining constraint of the private problem
    // bounds from the same side (sign +1: from above, -1: from below). Its
    // constraints are left out of the private problem, since some value of
    // the variable satisfies them whatever the others are; the model gives it
    // one. The records stay until the private problem is rebuilt, so every
    // model built in between gives the same values.
    struct OneSided {
        int32_t var;
        int sign;
        std::vector<InnerConstraint> constraints;
    };
    std::vector<OneSided> single_eliminations;
    // Takes the one-sided variables' constraints out of pending, then
    // registers the rest with the private problem.
    void register_inner(std::vector<InnerConstraint> &pending, const std::set<int32_t> &int_vars);
    // The values chosen for the variables of single_eliminations (state 3).
    std::map<int32_t, Number> model_values;
    // Fixes model_values from the private problem's current values, taking
    // the records from the last to the first.
    void fix_one_sided_values();
    std::vector<int32_t> conflict;
    std::vector<int32_t> branch_candidates;
    std::map<int32_t, std::pair<uint64_t, uint64_t>> branch_stats;
    // The statistics, in reporting order.
    // Separates the values of the interface variables in the internal
    // search's model (separate_interface.cpp).
    void separate_inner_values(const std::unordered_set<const Term *> &interface_terms);

    // ---- proofs (int_proofs.cpp) ----
    bool proofs() const;
    // Replaces the proof of the conflict being reported (takes the reference).
    void set_conflict_proof(proof::Proof *p);
    // Two bounds of one integer row with no multiple of the row's gcd between
    // them: each bound tightened, then the two combined.
    proof::Proof *bounds_conflict_proof(int32_t lower_id, int32_t upper_id, const Number &scale, const Number &step);
    // A real variable r on the lattice k + g·Z with no point of it between
    // r's bounds: the equations (each the ids of a fixed variable or row,
    // with its multiplier) sum to r + Σ c·z = k over integer variables z
    // with g the gcd of the c; each bound of r, with the equations
    // subtracted, is a bound on Σ c·z that is divided by g and rounded, and
    // the two rounded bounds cross. Without bounds (both sides empty) the
    // equations sum to Σ c·z = k over integer variables, k / g fractional.
    // Where r is a sum of bounded real columns, each side is the sum of
    // their bounds times their coefficients.
    // A side of the real part of a row: the bounds (id, coefficient) whose
    // sum bounds it on that side.
    using BoundSum = std::vector<std::pair<int32_t, Number>>;
    proof::Proof *lattice_conflict_proof(const std::vector<std::pair<std::vector<int32_t>, Number>> &equations,
                                         const BoundSum &lower, const BoundSum &upper, const Number &g);
    // The fixed rows whose equations the Diophantine solver refuted.
    proof::Proof *equations_conflict_proof(const std::vector<int32_t> &eqs, const std::vector<Number> &multipliers);
    // Records in tables (with proofs only) how a derived constraint follows
    // from asserted ones: the rewritten constraint (with its direction: +1
    // <=, -1 >=, 0 =), the Diophantine equations used and their multipliers,
    // the divisor. Both entries of the id are written, or none.
    void record_derivation(int32_t inner_id, int32_t asserted_id, const Number &scale, int direction,
                           const std::vector<int32_t> &eqs, const std::vector<Number> &multipliers, const Number &g);
    // The private simplex's conflict proof with derived constraints replaced
    // by tightening leaves (the caller's reference).
    proof::Proof *inner_conflict_proof();
    // The proof of a rewrite that is false by itself (a tightening leaf).
    proof::Proof *derivation_leaf(int32_t inner_id);
    // A branch of the internal search as a constraint on its variable.
    la::Constraint branch_constraint(int32_t branch_id) const;
    proof::Proof *pending_proof = nullptr;
    bool pending_proof_set = false;
    // The private problem's solution equations whose derivations the last
    // build filed in tables (their ids last one build).
    std::vector<int32_t> solution_derivations;
    // Each tightening leaf of the last translated proof with the private
    // constraint it stands for (read by the tests' proof checker).
    std::vector<std::pair<const proof::Proof *, int32_t>> tightening_origins;

    uint64_t stat_equational = 0, stat_substitution = 0, stat_ibb_calls = 0, stat_ibb_timeouts = 0,
             stat_ibb_conflicts = 0, stat_ibb_branches = 0, stat_normal_lemmas = 0, stat_extended_lemmas = 0,
             stat_thin_row_lemmas = 0, stat_mixed_lattice = 0;

    // Whether a message at the level would be written (to skip building
    // texts nobody reads).
    bool log_visible(int level) const
    {
        return logger && logger->verbosity >= level && logger->is_section_enabled("LAZ");
    }
    // One message of the integer layer at the given level.
    template <class... P> void say(int level, P &&...parts)
    {
        if (Logger *l = log(level); l && l->is_visible()) {
            ((*l << parts), ...);
            *l << LogEndl{};
        }
    }

private:
    // Starts a message of the integer layer at the given level; null without
    // a logger.
    Logger *log(int level);
    bool is_int_var(int32_t v) const;
    std::vector<int32_t> trail_ids() const;
    std::optional<std::pair<int32_t, Number>> fractional_var();
    // The tightest asserted bounds of each variable with any (ids 0 where a
    // side has none), for the bounds check and the thin-row split.
    struct TightBounds {
        int32_t lower_id = 0, upper_id = 0;
        la::DeltaValue lower, upper;
    };
    static std::map<int32_t, TightBounds> tightest_bounds(const std::vector<Asserted> &all);
    bool bounds_check(const std::map<int32_t, TightBounds> &bounds);
    bool equations_check();
    // Real variables that the fixed rows tie to integer variables must take
    // a value of their lattice within their bounds (int_mixed_rows.cpp).
    bool mixed_rows_check(const std::map<int32_t, TightBounds> &bounds);
    // Whether a variable of the first mixed_scan_size registered ones is real.
    size_t mixed_scan_size = 0;
    bool mixed_has_real = false;
    const Term *term_of_combination(const la::LinearCombination &lc);
    // search: may_search, and the problem is one the internal search is for
    // (no disequality, some integer variable not boxed). The private problem
    // is registered only when changed or search.
    bool build_inner(const std::unordered_set<const Term *> &lemma_atoms, bool &changed, bool &has_diseq,
                     bool may_search, bool &search);
    bool inner_value(int32_t var, la::DeltaValue &out);
    bool explain_equations(const std::vector<int32_t> &eqs, std::vector<int32_t> &out) const;

    bool inner_integral();
    // Every variable of int_vars but the Diophantine parameters has an
    // asserted lower and upper bound.
    bool all_int_vars_boxed(const std::set<int32_t> &int_vars) const;

public:
    // ---- the persistent Diophantine state ----
    //
    // The rows fixed to one value (by an equality, or by a lower and an upper
    // bound that meet) are equations of dioph, which solves them as they come
    // and keeps the solution from check to check. An equation is named by the
    // asserted constraint that fixed its row last, so the equations lie on
    // dioph's stack in the order of the simplex's trail, and popping that
    // constraint pops the equation with everything derived from it.
    struct FixedRow {
        int32_t var = 0;
        // The asserted constraints whose bounds fix the row: one equality, or
        // the lower bound and the upper bound.
        std::vector<int32_t> sources;
        // The factor that made the row's equation integral.
        Number scale;
    };
    // Undoes what was kept for a constraint popped from the outer simplex.
    void pop_constraint(int32_t id);
    // A bound rewritten over dioph's solution, kept until the equations
    // change or the bound is popped. It has a constraint id of its own (from
    // first_rewrite_id up, never one of the mapper's): tables.substituted
    // maps the asserted bound to it (or to the bound itself when the bound is
    // used as it stands), tables.constraint_cache holds the rewritten
    // constraint, and with proofs tables.expansions and
    // tables.tightening_records hold its derivation. The private problem
    // registers it under the same id, so a refutation's leaf on it is
    // translated from those entries.
    struct Rewrite {
        // The rewrite contradicts itself (no variable left).
        bool trivially_false = false;
        // Its bound was rounded: it says more than the bound it came from.
        bool tightened = false;
        // The asserted constraints it follows from (a conflict's ids).
        std::vector<int32_t> sources;
    };
    std::unordered_map<int32_t, Rewrite> rewrites;
    std::unique_ptr<TermMapperFreshVarProvider> fresh_vars;
    std::unique_ptr<DiophantineSolver> dioph;
    // By equation id (the constraint that fixed the row last).
    std::unordered_map<int32_t, FixedRow> dioph_rows;
    // Row variable to the id of its equation in dioph.
    std::unordered_map<int32_t, int32_t> row_equation;
    // The equations of dioph changed since the rewrites were made.
    bool dioph_reset = false;
    // Positions of the outer trail (distinct constraints, from 0) up to which
    // the asserted bounds have entries in tables.substituted; -1 for none.
    int32_t substitution_mark = -1;
    // The asserted constraints and scale of equation k; null when dioph has
    // no such row.
    const FixedRow *fixed_row(int32_t k) const;
    // Reports dioph's refutation as the conflict; false when it names no
    // asserted constraint.
    bool equations_conflict();
    // Rewrites an asserted bound over dioph's solution and files it (see
    // Rewrite); returns the rewrite's id, or the bound's own id when the bound
    // is used as it stands.
    int32_t rewrite_bound(const Asserted &a);
    // Forgets the rewrite of an asserted bound, its entries and its id.
    void drop_rewrite(int32_t asserted_id);
    // Forgets every rewrite (the equations changed).
    void drop_rewrites();

private:
    int32_t new_rewrite_id();
    // Erases the table entries of a derived constraint's id.
    void erase_derived(int32_t id);
    // Ids of dropped rewrites, given out again before new ones.
    std::vector<int32_t> free_rewrite_ids;
    int32_t next_rewrite_id = first_rewrite_id;
    LaConfig &config;
    TermManager *tm;
    Logger *logger = nullptr;
    la::Solver *simplex;
    la::LinearTermMapper *mapper;
    la::SlackManager *slacks;
    TerminationTest *termination = nullptr;
};

} // namespace drev::laz
