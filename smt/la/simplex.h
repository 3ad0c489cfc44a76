// The incremental general-form simplex over the rationals. Every constraint is
// a bound on one variable (a problem variable or a slack that a tableau row
// defines); values carry an infinitesimal part so that strict bounds are
// ordinary bounds. Constraints are asserted on a trail and retracted in
// reverse order; a failed assertion or check leaves a Farkas conflict.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "smt/dpll/foundation.h"
#include "smt/la/bound_index.h"
#include "smt/la/delta_value.h"
#include "smt/la/difference_graph.h"
#include "smt/la/id_table.h"
#include "smt/la/la_proof.h"
#include "smt/la/linear_combination.h"
#include "smt/la/tableau.h"

namespace drev {
class TermManager;
}

namespace drev::la {

class LinearTermMapper;

// A sorted set of ints with binary-search insertion and removal.
class SortedIntSet {
public:
    bool insert(int32_t v);
    bool erase(int32_t v);
    bool contains(int32_t v) const;
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const std::vector<int32_t> &items() const { return items_; }
    std::vector<int32_t> &items() { return items_; }

private:
    std::vector<int32_t> items_;
};

// A sorted set of variables, with a mark per variable beside the list: the
// simplex keeps its violated basic variables in one, and moving a
// non-basic variable asks about every row of its column, most of them in
// bounds before and after (on a queens problem of 528 rows, 44 000
// insertions and removals, most of them of nothing, were a thirtieth of the
// run as binary searches).
class MarkedIntSet {
public:
    bool insert(int32_t v)
    {
        if (marked(v)) return false;
        if (v >= 0) {
            if (size_t(v) >= marks_.size()) marks_.resize(std::max(size_t(v) + 1, 2 * marks_.size()), 0);
            marks_[size_t(v)] = 1;
        }
        return set_.insert(v);
    }
    bool erase(int32_t v)
    {
        if (v >= 0 && !marked(v)) return false;
        if (v >= 0) marks_[size_t(v)] = 0;
        return set_.erase(v);
    }
    bool contains(int32_t v) const { return v >= 0 ? marked(v) : set_.contains(v); }
    void clear()
    {
        for (int32_t v : set_.items())
            if (v >= 0) marks_[size_t(v)] = 0;
        set_.clear();
    }
    bool empty() const { return set_.empty(); }
    size_t size() const { return set_.size(); }
    const std::vector<int32_t> &items() const { return set_.items(); }
    // Removes the members in sorted, a sorted list of members.
    void erase_sorted(const std::vector<int32_t> &sorted);

private:
    bool marked(int32_t v) const { return v >= 0 && size_t(v) < marks_.size() && marks_[size_t(v)] != 0; }
    SortedIntSet set_;
    std::vector<uint8_t> marks_;
};

// A set of ids: a bit per id for the ids near 0 (the adaptor hands them
// out densely, counting up for constraints and down from -1 for rows), the
// others in a sorted set. The simplex asks whether an id is a row's on
// every retraction, and a binary search over the rows of a scheduling
// problem was a fiftieth of its run; the rows went to the sorted set, each
// new one at its front, until they had bits of their own.
class IdSet {
public:
    bool insert(int32_t v);
    bool erase(int32_t v);
    bool contains(int32_t v) const
    {
        if (!in_bits(v)) return others_.contains(v);
        const std::vector<uint64_t> &b = v >= 0 ? bits_ : negative_bits_;
        const auto [w, bit] = locate(v);
        return w < b.size() && (b[w] & bit) != 0;
    }

private:
    static bool in_bits(int32_t v) { return v > -(int32_t(1) << 24) && v < (int32_t(1) << 24); }
    // the position of v in its bit vector: v from 0 up, -1 - v below 0
    static size_t bit_index(int32_t v) { return v >= 0 ? size_t(v) : size_t(-1 - int64_t(v)); }
    // v's word in its bit vector and its bit there
    static std::pair<size_t, uint64_t> locate(int32_t v)
    {
        const size_t i = bit_index(v);
        return {i / 64, uint64_t(1) << (i % 64)};
    }
    std::vector<uint64_t> &words_of(int32_t v) { return v >= 0 ? bits_ : negative_bits_; }
    std::vector<uint64_t> bits_;
    std::vector<uint64_t> negative_bits_;
    SortedIntSet others_;
};

class Solver {
public:
    // Broken internal invariants (never a user error).
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    enum Kind : uint8_t { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQUAL = 4 };
    static constexpr uint8_t KIND_MASK = 0x0f;
    static constexpr uint8_t INACTIVE = 0x10;
    static constexpr uint8_t INTERNAL = 0x20;
    static constexpr uint8_t IMPLIED = 0x40;
    // Told and waiting in the adaptor's queue: the engine has the literal on
    // its trail already, so an implication of it is never handed out.
    static constexpr uint8_t QUEUED = 0x80;

    struct ConstraintRecord {
        int32_t var = 0;
        // the record's position in its variable's list (constraints_of)
        int32_t slot = -1;
        DeltaValue bound;
        uint8_t flags = 0;
        // Whether a walk of the bound index found the record closed and
        // cleared its mark (in the padding after flags): only then does a
        // change that may open it look the entry up to mark it again.
        bool unmarked = false;
        // The decision level the caller gave at the last assertion.
        uint32_t level = 0;
        uint8_t kind() const { return flags & KIND_MASK; }
    };
    struct BoundEntry {
        int32_t constraint_id;
        uint8_t is_upper;
        DeltaValue lower;
        DeltaValue upper;
    };
    using BoundStack = std::vector<BoundEntry>;
    struct TrailEntry {
        int32_t constraint_id;
        int32_t var;
    };
    // An implied constraint; a silent one (of a queued constraint) has no
    // reasons and only keeps the constraint marked implied until the
    // assertions that imply it are undone, so that its own assertion is
    // the cheap one of an implied bound.
    struct ImplicationRecord {
        int32_t constraint_id = 0;
        std::vector<int32_t> reasons;
        size_t trail_length = 0;
        bool silent = false;
    };
    using ValueVector = std::vector<DeltaValue>;

    Solver(bool proofs_enabled, int32_t verbosity);
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;

    // ---- registration ----
    void tell_equation(int32_t row_id, LinearCombination row);
    bool has_equation(int32_t row_id) const { return equation_ids.contains(row_id); }
    void tell_lower_bound(int32_t id, int32_t var, const DeltaValue &bound) { tell_bound(id, var, bound, LOWER); }
    void tell_upper_bound(int32_t id, int32_t var, const DeltaValue &bound) { tell_bound(id, var, bound, UPPER); }
    void tell_equality(int32_t id, int32_t var, const DeltaValue &bound) { tell_bound(id, var, bound, EQUAL); }
    void tell_disequality(int32_t id, int32_t var, const DeltaValue &bound) { tell_bound(id, var, bound, DISEQUAL); }
    void tell_bound(int32_t id, int32_t var, const DeltaValue &bound, uint8_t kind);
    void retract_constraint(int32_t id);
    void remove_row(int32_t row_id, int32_t var);
    bool initialize();
    // Creates the record when absent and sets its internal bit.
    void set_internal_flag(int32_t id, bool internal);
    void set_queued_flag(int32_t id, bool queued);

    // ---- assertion and retraction ----
    bool assert_constraint(int32_t id);
    bool push_lower_bound(int32_t id, const DeltaValue *value, bool no_trail);
    bool push_upper_bound(int32_t id, const DeltaValue *value, bool no_trail);
    bool push_equality(int32_t id);
    bool push_diseq_bound(int32_t id);
    int32_t pop_constraint();
    bool check(ValueVector &vals);
    void add_equation(int32_t id);

    // ---- full check, disequalities, models ----
    bool solve(bool skip_disequalities);
    bool do_check_disequalities();
    // The model: the infinitesimal takes a value at which the variables of
    // different values stay apart, as do the promised disequalities (lc
    // apart from its constant) and the sums (each the value of lc plus its
    // constant) of different values, from one another and from the
    // variables.
    // is_int, when given, names the variables that must keep their values
    // (integer variables at the integral values the integer layer found):
    // the moves that keep the disequalities apart leave them where they are.
    void build_model(const std::vector<LinearCombination> &diseqs, const std::vector<LinearCombination> &sums = {},
                     const std::function<bool(int32_t)> &is_int = {});
    bool get_model_value(int32_t var, Number &out) const;
    DeltaValue sum_value(const LinearCombination &lc);
    bool get_value(int32_t var, DeltaValue &out);
    // The value the search holds for a variable of the tableau, or null
    // (an eliminated variable, or one the tableau has not seen).
    const DeltaValue *current_value(int32_t var) const
    {
        if (var < 0 || size_t(var) >= values.size() || tableau.is_eliminated(var)) return nullptr;
        return &values[size_t(var)];
    }
    // The value the decision phases read: the current one, or, where the
    // rows were kept for the difference graph (their slacks then basic and
    // left behind by skipped checks), the current one moved onto the
    // asserted bound it violates, as the slack's value would be were it
    // non-basic.
    bool phase_value(int32_t var, DeltaValue &out) const;
    bool values_equal(int32_t x, int32_t y);
    bool get_value_floor(int32_t var, Number &out);
    // Clearing an unordered map zeroes its whole bucket array even when it
    // holds nothing, and the array keeps the size it once grew to: a check
    // that read no set-aside row paid for that on every call.
    void clear_value_cache()
    {
        if (!value_cache.empty()) value_cache.clear();
    }
    DeltaValue evaluate_row(const LinearCombination &row, ValueVector &vals, bool skip_basic) const;
    bool has_delta_part(const LinearCombination &lc, ValueVector &vals) const;
    void adjust_model_for_disequalities(const std::vector<LinearCombination> &diseqs,
                                        const std::vector<LinearCombination> &sums, std::vector<int32_t> &pushed_vars,
                                        const std::function<bool(int32_t)> &is_int = {},
                                        std::vector<int32_t> *brought = nullptr);
    // Whether a choice of sides stands for every disequality.
    bool search_disequality_bounds(std::vector<int32_t> &pushed_vars, const DeltaValue &eps);
    // Pins every variable that is_int names at its current value by two
    // temporary bound entries (a lower and an upper one, so that a conflict
    // finds a constraint on either side), appending the variable once per
    // entry; a variable set aside is brought back into the tableau first
    // (and listed in `brought`), unless its row reads variables that is_int
    // names alone.
    void pin_values(const std::function<bool(int32_t)> &is_int, std::vector<int32_t> &pinned,
                    std::vector<int32_t> *brought = nullptr);
    // An asserted disequality that no assignment keeping the variables
    // is_int names at their values satisfies, 0 when each one can be met.
    // The assignment and the bounds are as before.
    int32_t disequality_unmet_with_pinned(const std::function<bool(int32_t)> &is_int);
    // Sets aside again the variables that pins brought back into the
    // tableau, once the pins are gone, where they can be (with no bound
    // left, in a row): kept, each would be a row more in every later check.
    void set_aside_again(const std::vector<int32_t> &brought);
    void separate_interface_values(TermManager *tm, LinearTermMapper *mapper);
    // The same over any solver: is_int names the variables that must stay integral.
    void separate_values(const std::function<bool(int32_t)> &is_int);

    // ---- pivoting ----
    void update(int32_t x, const DeltaValue &v, ValueVector &vals);
    void pivot_and_update(int32_t xi, int32_t xj, const DeltaValue &v, ValueVector &vals);
    int32_t select_leaving_var(ValueVector &vals, long n);
    int32_t select_entering_var(ValueVector &vals, int32_t xi, bool increase, long n);
    void compute_row_values(const LinearCombination &row, const std::vector<int32_t> &restored);
    // Whether the row's non-basic variables hold the same values in values and
    // saved_values, so that both evaluations of the row agree.
    bool saved_values_agree(const LinearCombination &row) const;

    // ---- implications ----
    bool try_range_implications(int32_t x);
    // The same row's range on each of its non-basic variables (not under
    // proofs: these implications carry no proof objects).
    void try_column_implications(int32_t x);
    // Propagates difference constraints through their closure as well (off
    // under proofs: its implications carry no proof objects); the graph gives
    // up beyond max_nodes variables, or beyond max_difference_nodes while
    // every row is a difference.
    void enable_difference_graph(size_t max_nodes, size_t max_difference_nodes = 0);
    const DifferenceGraph *difference_graph() const { return diff_graph.get(); }
    // Whether the graph alone decides the constraints on the trail: every one
    // of them (disequalities aside) is an edge, so the assertions have found
    // every conflict already and a check of the rows would find none; and
    // every told constraint is an edge too, so the closure implies whatever
    // bound propagation over the rows would (a bound on a longer row, or a
    // disequality, is left to the rows).
    bool graph_decides() const
    {
        return diff_graph && diff_graph->enabled() && uncovered_at.empty() && unread_told.empty();
    }
    // Ends a partial check that the graph decided: the candidates for range
    // implications are dropped (the closure derived what they would), and
    // the values may lag behind the bounds until refresh_values.
    void skip_check()
    {
        range_candidates.clear();
        values_stale = true;
        skipped_since_commit = true;
    }
    // Brings the values back within the bounds after skipped checks (the
    // decision phases read them); false on a conflict, which stays set for
    // the next check.
    bool refresh_values();
    // Sets the values from the difference graph's closure when skipped
    // checks left them behind, the graph decides the constraints and the
    // values it gives meet every bound (see graph_assignment.cpp); false,
    // with the values as they were, otherwise.
    bool assign_from_graph();
    bool values_stale = false;
    // Whether values moved by assertions wait uncommitted since the last
    // successful check (see solve).
    bool skipped_since_commit = false;
    void explain_row_bound(const LinearCombination &row, int mode, std::vector<int32_t> &reasons);
    // Under proofs, the bounds explain_row_bound named: the absolute
    // coefficient of the term, the position of the bound's constraint among
    // the reasons, and its side.
    struct RowBoundPart {
        Number weight;
        size_t index;
        bool lower;
    };
    std::vector<RowBoundPart> row_bound_parts;
    // The combination of the reasons' bounds that implies the row's bound
    // (null when the row names none).
    Proof *row_bound_proof(const std::vector<int32_t> &reasons);

    // ---- results and proofs ----
    Proof *get_conflict_proof();
    Proof *get_implication_proof(int32_t id);
    LaHyp *get_hypothesis(int32_t id, bool lower_half);
    bool is_basic(int32_t var) const { return tableau.is_basic(var); }
    bool has_constraint(int32_t id) const;
    bool is_inconsistent() const { return inconsistent; }
    const ConstraintRecord *record(int32_t id) const;
    const std::vector<TrailEntry> &get_trail() const { return trail; }
    // Current bounds of a variable (top of its stack).
    const DeltaValue &lower_of(int32_t v) { return stack(v).back().lower; }
    const DeltaValue &upper_of(int32_t v) { return stack(v).back().upper; }
    // Constraint ids on the trail, sorted.
    std::vector<int32_t> trail_constraints() const;

    // ---- statistics and dumps ----
    void get_statistics(std::map<std::string, std::string> &out) const;
    void print_statistics(std::ostream &os) const;
    void print_debug_status(std::ostream &os);
    void debug_status();
    static std::string bounds_to_string(const BoundStack &s);

    // ---- state (read by the adaptor, the integer layer and tests) ----
    int32_t verbosity;
    std::vector<BoundStack> bounds;
    ValueVector saved_values;
    ValueVector values;
    std::vector<int32_t> changed_vars;
    bool integral_model = true;
    Tableau tableau;
    bool initialized = false;
    bool inconsistent = false;
    int32_t deduction_level = 0;
    int64_t greedy_threshold_option = 0;
    int64_t greedy_threshold = 20;
    // Iterations of a check that pick the shortest violated row; the later
    // ones pick the largest violation.
    static constexpr long short_rows_first_iterations = 50;
    // From this many rows on, while no variable is an integer and while the
    // recent checks needed at least furthest_first_recent_pivots pivots on
    // average, every iteration picks the largest violation.
    static constexpr size_t furthest_first_rows = 100;
    static constexpr double furthest_first_recent_pivots = 2.0;
    // Rows of up to this many terms are all candidates of the largest
    // violation; a longer one only while it is at most about four times as
    // long as the shortest violated row (see pivoting.cpp).
    static constexpr size_t furthest_any_length = 255;
    // Tableaux over the reals with at least furthest_first_rows_wide rows and
    // furthest_first_width times as many non-basic columns as rows pick the
    // largest violation from the first iteration of every check, whatever
    // the recent checks needed (see pivoting.cpp).
    static constexpr size_t furthest_first_rows_wide = 16;
    static constexpr size_t furthest_first_width = 4;
    bool wide_real_tableau() const
    {
        const size_t rows = tableau.row_count();
        return !integer_vars && rows >= furthest_first_rows_wide && tableau.column_count() >= furthest_first_width * rows;
    }
    // Pivots per check, averaged with a weight of 1/16 on the last check.
    double recent_pivots = 0;
    // Whether an integer variable was registered (set by the adaptor).
    bool integer_vars = false;
    // Rows imply bounds on their non-basic variables only in tableaux of at
    // least this many rows: on large relaxations (MIPLIB) they cut the
    // conflicts by more than half; on the small incremental queries of the
    // IC3 engines they only redirect the search (Fischer's protocol as a
    // transition system took 3-4 times the queries with them). Wide tableaux
    // over the reals (see wide_real_tableau) have them at any size: the
    // fixed-charge supply problem's cost row, over every variable, bounds
    // each fixed cost by what the others leave of the budget, and the
    // depots that the bound excludes are closed before any check fails
    // (see full_check.cpp).
    size_t column_implication_rows = 100;
    bool column_implications() const { return tableau.row_count() >= column_implication_rows || wide_real_tableau(); }
    std::vector<int32_t> conflict;
    IdSet equation_ids;
    IdTable<ConstraintRecord> constraints;
    std::vector<TrailEntry> trail;
    int64_t asserted_count = 0;
    std::vector<int32_t> disequalities;
    // The disequality whose two sides both failed in the last failed
    // disequality test.
    int32_t failed_disequality = 0;
    // the bound constraints told on each variable, by variable index (an
    // empty list for a variable without one); read on every bound
    // propagation over a row, so a lookup is an index, not a hash
    std::vector<std::vector<int32_t>> constraints_on_var;
    const std::vector<int32_t> &constraints_of(int32_t v) const
    {
        static const std::vector<int32_t> none;
        return size_t(v) < constraints_on_var.size() ? constraints_on_var[size_t(v)] : none;
    }
    // The lists longer than short_list sorted by bound within each kind,
    // with the marks of the constraints that may be open (see
    // bound_index.h).
    BoundIndex bound_index;
    // Told, neither asserted nor implied, and not internal: a constraint
    // that bound propagation may imply.
    static bool open_flags(uint8_t f) { return (f & INACTIVE) && !(f & (INTERNAL | IMPLIED)); }
    // a bound constraint told but neither asserted nor implied yet
    static bool open_bound(const ConstraintRecord &r)
    {
        return open_flags(r.flags) && (r.kind() == LOWER || r.kind() == UPPER);
    }
    // A question of a walk for open constraints: those of a kind with a
    // bound in range r beside *c.
    struct OpenQuery {
        uint8_t kind;
        BoundIndex::Range r;
        const DeltaValue *c;
    };
    std::vector<OpenQuery> open_queries;
    void ask_open(uint8_t kind, BoundIndex::Range r, const DeltaValue &c) { open_queries.push_back({kind, r, &c}); }
    // Calls f(id, record) on the open constraints of var that answer a
    // question asked since the last walk, in the order they were told, while
    // it returns true; drops the questions. A short list is read in one pass
    // as it is: its records are at hand where the index's entries and marks
    // are a few misses away, and the rows of a chain of 10,000 variables ask
    // of every term. A longer one goes through the index.
    template <class F>
    void visit_open(int32_t var, F &&f)
    {
        const std::vector<int32_t> &on_var = constraints_of(var);
        if (on_var.size() <= short_list) {
            for (int32_t c : on_var) {
                auto it = constraints.find(c);
                if (it == constraints.end() || !open_flags(it->second.flags)) continue;
                if (answers_question(it->second) && !f(c, it->second)) break;
            }
            open_queries.clear();
            return;
        }
        std::vector<int32_t> &found = open_scratch;
        collect_open(var, found);
        for (int32_t slot : found) {
            const int32_t c = on_var[size_t(slot)];
            auto it = constraints.find(c);
            if (it != constraints.end() && !f(c, it->second)) return;
        }
    }
    bool answers_question(const ConstraintRecord &rec) const
    {
        const uint8_t kind = rec.kind();
        for (const OpenQuery &q : open_queries)
            if (q.kind == kind && BoundIndex::in_range(q.r, rec.bound, *q.c)) return true;
        return false;
    }
    // Sets out to the positions on var's list (longer than short_list), in
    // order, of the open constraints that answer a question asked since the
    // last call, found through the index, and drops the questions.
    void collect_open(int32_t var, std::vector<int32_t> &out);
    // Whether an open bound (not an equality or disequality) is on var.
    bool has_open_bound(int32_t var);
    // whether var has a constraint of any kind neither asserted nor implied;
    // for a long list the answer is yes without looking
    bool may_have_open(int32_t var);
    // Lists of at most this many constraints are walked, not looked up.
    size_t short_list = 32;
    std::vector<ImplicationRecord> implications;
    size_t implication_count = 0;
    size_t implications_reported = 0;
    SortedIntSet explanation_scratch;
    SortedIntSet range_candidates;
    std::unordered_map<int32_t, Number> model;
    int32_t pivot_count = 0;
    // The decision level that the caller's next assertions belong to; the
    // conflict weakening prefers bounds of low levels.
    uint32_t assert_level = 0;
    // Whether a row conflict may name weaker asserted bounds than those in
    // force (see weaken_row_conflict).
    bool weaken_conflicts = true;
    // Not with integer variables: there the integer layer's branches and
    // cuts follow the conflicts, and a cutting-plane benchmark (cut_lemma)
    // took twice as long with weakened ones. The reasons of implications
    // onto non-basic variables stay as they are: weakened, they took a
    // tenth longer on a MIPLIB relaxation over 21 seeds.
    bool weakening() const { return weaken_conflicts && !integer_vars; }
    // Rows of fewer terms keep the bounds in force (see conflict_weakening.cpp).
    size_t weaken_min_row_terms = 10;
    MarkedIntSet violated;
    Number scratch_number;
    bool remove_unconstrained = true;
    // Whether a row whose variable's bounds are all popped, and whose told
    // constraints are all internal, leaves the tableau until a bound on its
    // variable is asserted again (see set_aside_if_free).
    bool set_aside_free_rows = false;
    int64_t rows_set_aside = 0;
    SortedIntSet interface_vars;
    // The numerals among the interface terms, sorted: theory combination
    // compares them with variables by value, and a variable the
    // infinitesimal sets apart from one of them (x = -3 + d) was never asked
    // about it, so the model must not make the two equal.
    std::vector<Number> interface_numerals;
    bool proofs_enabled;
    std::unordered_map<int32_t, LaHyp *> hypotheses;
    std::vector<std::pair<int32_t, Proof *>> implication_proofs;
    Proof *conflict_proof = nullptr;
    std::unordered_map<int32_t, DeltaValue> value_cache;
    TerminationTest *termination_test = nullptr;
    std::vector<int32_t> selection_scratch;
    // Per class of row length (the bit width of the term count): the
    // largest violation of a leaving-variable scan among the rows of that
    // class, with its place in the scan.
    struct FurthestCandidate {
        int32_t var = -1;
        long order = 0;
        DeltaValue violation;
    };
    std::array<FurthestCandidate, 8 * sizeof(size_t) + 1> furthest_by_class;
    std::vector<int32_t> column_scratch;
    std::vector<int32_t> merge_scratch;
    // Where notes on unusual states go (section "LA"); may be null.
    Logger *logger = nullptr;
    // Where the trace lines of a verbosity above 0 go.
    std::ostream *trace;

private:
    std::unique_ptr<DifferenceGraph> diff_graph;
    // The elimination of unconstrained variables was left out because the
    // graph covered every row and bound.
    bool rows_kept_for_graph = false;
    // Trail lengths at which a constraint the graph does not read was
    // asserted (a bound of a longer row, an equation).
    std::vector<size_t> uncovered_at;
    // Told constraints the graph does not read.
    SortedIntSet unread_told;
    void note_uncovered(int32_t id, uint8_t kind);
    // Hands the half of constraint id just put on the trail to the graph;
    // false on a negative cycle, with the conflict set.
    bool assert_in_graph(int32_t id, bool upper);
    // A variable's bounds, made (unbounded) at the first look; the common
    // case of a variable already seen stays inline.
    BoundStack &stack(int32_t v)
    {
        const size_t i = static_cast<size_t>(v);
        if (i < bounds.size() && !bounds[i].empty()) return bounds[i];
        return new_stack(v);
    }
    BoundStack &new_stack(int32_t v);
    // Puts the row of var, set aside, back into the tableau with its value.
    void bring_back(int32_t var);
    void set_aside_if_free(int32_t var);
    // Read on every move of a variable for each row of its column: inline.
    DeltaValue &value_at(ValueVector &vals, int32_t v)
    {
        const size_t i = static_cast<size_t>(v);
        if (i >= vals.size()) vals.resize(std::max(i + 1, 2 * vals.size()));
        return vals[i];
    }
    void set_conflict_proof(Proof *p);
    int32_t lower_constraint(int32_t v);
    int32_t upper_constraint(int32_t v);
    // trivial_asked: the questions of try_trivial_implications were asked
    // for this constraint's other half in the same assertion (an equality's
    // halves ask the same ones without proofs); asked_trivial tells whether
    // this push asked them.
    bool push_bound(int32_t id, const DeltaValue *value, bool no_trail, bool upper, bool trivial_asked = false,
                    bool *asked_trivial = nullptr);
    void pop_bound_entries(int32_t var, int32_t id);
    void pop_top_bound(int32_t var);
    void try_trivial_implications(int32_t id, const ConstraintRecord &rec, bool lower_half);
    // The record may be open again: its mark in the index is set.
    void reopen(ConstraintRecord &rec)
    {
        if (!rec.unmarked) return;
        rec.unmarked = false;
        bound_index.reopen(rec.var, rec.slot);
    }
    // Whether the constraint at position slot of var's list is open.
    bool open_at(int32_t var, int32_t slot);
    // Positions found by collect_open.
    std::vector<int32_t> open_scratch;
    // Per term of a row, whether its variable has a bound still open.
    std::vector<uint8_t> column_open_scratch;
    ImplicationRecord &next_implication_slot();
    void add_column_rows(int32_t v, SortedIntSet &set);
    void explain_row_conflict(int32_t x);
    // Replaces bounds of a row conflict by weaker asserted ones on the same
    // variables while the row still cannot meet the violated bound.
    void weaken_row_conflict(int32_t x, bool upper_violated);
    // One bound a conflict or an implication uses: the variable, the
    // absolute coefficient of its term, which of its bounds, the bound's
    // value, the position of its constraint among the ids.
    struct WeakenPart {
        int32_t var;
        Number weight;
        bool lower;
        DeltaValue bound;
        size_t index;
        // of the constraint named now: its level, and whether it is an equality
        uint32_t level = 0;
        bool equal = true;
    };
    std::vector<WeakenPart> weaken_scratch;
    // The same for the reasons of a bound implied on a row's basic variable
    // from the lower (or upper) end of the row's range, given the margin by
    // which that end passes the implied bound.
    void weaken_row_reasons(const LinearCombination &row, bool lower_end, const DeltaValue &slack, bool strict,
                            std::vector<int32_t> &reasons);
    // Replaces ids of the parts by asserted constraints with weaker bounds
    // while the total weakening stays below the slack (strict) or at most
    // the slack.
    void weaken_bounds(std::vector<WeakenPart> &parts, DeltaValue slack, bool strict, std::vector<int32_t> &ids);
    // Of the rows that cannot be repaired, x's among them, the one with the
    // fewest terms: its conflict names the fewest bounds. On a MIPLIB
    // relaxation of 137 rows the first such row found was the long
    // objective row in nearly every conflict (90 to 120 bounds), while a
    // shorter row often conflicted too; learning the short ones took a
    // fifth fewer conflicts at the median over 30 seeds and fewer on 20 of
    // them (the mean stayed: a few seeds ran longer).
    int32_t shortest_conflict_row(ValueVector &vals, int32_t x);
    void explain_column_bound(const LinearCombination &row, int32_t y, bool term_upper, std::vector<int32_t> &reasons);
    void update_violated(int32_t b, ValueVector &vals);
    bool in_bounds(int32_t v, const DeltaValue &val)
    {
        const BoundEntry &b = stack(v).back();
        return b.lower <= val && val <= b.upper;
    }
    void restore_changed(const ValueVector &from);
    void settle_restored(const std::vector<int32_t> &restored);
    // v, or the end of b's range it lies beyond.
    static const DeltaValue &within_bounds(const BoundEntry &b, const DeltaValue &v);
    // Moves non-basic variable x onto the bound it violates, if any.
    void onto_bounds(int32_t x);
};

} // namespace drev::la
