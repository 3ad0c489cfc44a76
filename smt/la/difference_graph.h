// Propagation of difference constraints beside the simplex core. Bounds on
// a variable x or on a slack s = x - y read as edges x - y <= w of a graph
// whose nodes are the problem variables and one zero node; the graph keeps
// the closure of the asserted edges (the tightest known bound on every
// difference, for the pairs within one biconnected block of the atoms'
// pairs when the blocks are several) and updates it on each assertion. A bound atom over a
// difference that the closure already implies is reported to the simplex
// core as an implication, with the edges of the path as its reasons; an edge
// that closes a negative cycle is a conflict with the cycle as its reasons.
//
// Row-wise bound propagation sees one row at a time, so on problems made of
// differences it never derives x - z <= 5 from x - y <= 3 and y - z <= 2:
// the search then decides such atoms and learns their transitive
// consequences one conflict at a time (scheduling and queens problems took
// thousands of conflicts where the closure needs tens).
//
// Weights are exact: r + k·δ with integral r and k, the same values the
// simplex core gives strict bounds, so every implication and conflict is a
// plain sum of the reasons and holds over the rationals as over the
// integers. Bounds that are not integral, or slacks of longer rows, are left
// to the simplex core. The closure is a dense matrix, so the graph gives up
// for good when the nodes would exceed its limit: a higher one for a problem
// in difference logic, with rows that outnumber the nodes twice (which the
// graph decides alone), the lower one otherwise. Beside rows it does not
// read, it also gives up once its work has bought too little
// (yields_too_little).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "smt/euf/chunked_stack.h"
#include "smt/la/delta_value.h"
#include "smt/la/linear_combination.h"

namespace drev::la {

class DifferenceGraph {
public:
    // Packed to twelve bytes: the closure's cells and the undo records of
    // each tightened cell are most of the graph's memory.
#pragma pack(push, 4)
    struct Weight {
        int64_t r = 0;
        int32_t k = 0;
    };
#pragma pack(pop)
    // Kinds as the simplex core numbers them.
    enum : uint8_t { LOWER = 1, EQUAL = 2, UPPER = 3 };

    // At most 4096 nodes: the δ parts of path sums then stay within 32 bits.
    explicit DifferenceGraph(size_t max_nodes, size_t max_difference_nodes = 0)
        : max_nodes_(std::min<size_t>(max_nodes, 4096)),
          max_difference_nodes_(std::min<size_t>(std::max(max_nodes, max_difference_nodes), 4096))
    {
    }

    bool enabled() const { return enabled_; }
    size_t num_nodes() const { return node_var_.size(); }
    // Cells of the closure's matrix (none until the problem is settled).
    size_t num_cells() const { return stride_ * stride_; }
    // Whether the closure is kept for the pairs within blocks only.
    bool keeps_blocks_only() const { return pruned_; }

    // A tableau row that defines a slack: a difference of two variables, or
    // a variable alone, is recorded; any other row marks the slack as one
    // the graph does not read.
    void note_row(const LinearCombination &row);
    void forget_row(int32_t slack);
    // A bound constraint registered on a variable; kinds other than the
    // three above are ignored.
    void note_constraint(int32_t id, int32_t var, const DeltaValue &bound, uint8_t kind);
    void forget_constraint(int32_t id);

    // The problem as told so far is the one to solve (its first assertion
    // comes): past the lower limit of nodes, the graph gives up unless the
    // problem is one of dense difference logic.
    void settle();
    // Whether every row told is a difference or a variable alone.
    bool reads_every_row() const { return enabled_ && unread_rows_ == 0; }
    // Whether an equality constraint is among the edges.
    bool has_equalities() const { return equalities_ > 0; }
    // Whether constraint id would take part as an edge (for the implication
    // test of the caller).
    bool knows(int32_t id) const { return enabled_ && atom_of(id) != nullptr; }

    // What the caller wants to hear of an implied constraint: nothing, that
    // it is implied (the caller has it from elsewhere and will never ask
    // why; the path walk is most of the cost of an implication), or that it
    // is implied and why.
    enum Want : uint8_t { IGNORE = 0, FACT = 1, EXPLAINED = 2 };
    // The upper (or lower) half of constraint id was asserted; trail_length
    // marks it for backtrack. False on a negative cycle, with the reasons of
    // the conflict in conflict. wanted says what to report of an implied
    // constraint; report receives it with its reasons (none for a FACT).
    // Both are called directly: a scheduling problem has millions of
    // implications, most of them of constraints the caller has queued.
    //
    // An inequality that states again the bound one half of an equality put
    // on its pair may stand for that half from then on: restate(eq, id) says
    // whether it does (the caller compares their decision levels). The
    // explanations then name the inequality, which holds in more
    // assignments than the equality: counters stepped by guarded equalities
    // (v' = v + 1 or v' = v) keep v' >= v in both cases, and a conflict that
    // named each step's equality ruled out one combination of the guards
    // where the inequalities rule out all of them.
    template <class Wanted, class Report, class Restate>
    bool assert_half(int32_t id, bool upper, size_t trail_length, std::vector<int32_t> &conflict, Wanted &&wanted,
                     Report &&report, Restate &&restate)
    {
        bool tightened = false;
        int32_t restated = -1;
        if (!add_half(id, upper, trail_length, conflict, tightened, restated)) return false;
        if (tightened) report_implied(id, wanted, report);
        if (restated >= 0 && restate(edges_[size_t(restated)].id, id)) restate_edge(restated, id, trail_length);
        return true;
    }
    // Undoes every assertion made with a trail length above the given one.
    void backtrack(size_t trail_length);

    // Whether the closure has bought too little for its upkeep so far to be
    // kept beside the rows (see the .cpp); the caller then disables it.
    // Asked after assertions, it judges at doubling amounts of work only.
    bool yields_too_little();
    // The cells the closure had tightened when yields_too_little turned it
    // off (0 while it has not).
    uint64_t cells_when_dropped() const { return cells_when_dropped_; }
    // Turns the graph off for good (it then knows no constraint).
    void disable();

    // A value for every node's variable (the zero node's taken as 0) that
    // meets every asserted edge: its least distance from a source joined to
    // every node. False when the graph is off.
    bool potentials(std::vector<std::pair<int32_t, Weight>> &out) const;
    // Whether slack is x - y in a row the graph read (y or x 0 for a bound
    // of the other alone); x = y = -2 for a variable the graph was not told
    // of as a slack, -1 for a slack of a longer row.
    bool difference_of(int32_t slack, int32_t &x, int32_t &y) const;

    // The tightest bound the closure knows on x - y (for tests); false when
    // the graph knows none.
    bool bound_of(int32_t x_var, int32_t y_var, Weight &out) const;

    uint64_t num_implications = 0;
    uint64_t num_conflicts = 0;

private:
    struct Edge {
        int32_t from, to; // node indices: from - to <= w
        Weight w;
        int32_t id;
    };
    struct Half {
        bool present = false;
        int32_t from = 0, to = 0;
        Weight w;
    };
    // A constraint on x - y by the simplex core's kind (0 for none): its
    // upper half is x - y <= w, its lower one y - x <= -w. Kept as the one
    // difference and bound, 24 bytes, as the table is by constraint id and
    // a difference problem has tens of thousands of ids (its growth was a
    // tenth of the page faults of a queens problem when each half was held
    // whole).
#pragma pack(push, 4)
    struct Atom {
        int32_t x = 0, y = 0;
        Weight w;
        uint8_t kind = 0;
        bool known() const { return kind != 0; }
        bool equality() const { return kind == EQUAL; }
        Half upper() const
        {
            if (kind != UPPER && kind != EQUAL) return Half{};
            return Half{true, x, y, w};
        }
        Half lower() const
        {
            if (kind != LOWER && kind != EQUAL) return Half{};
            return Half{true, y, x, Weight{-w.r, -w.k}};
        }
    };
#pragma pack(pop)
    struct Cell {
        Weight d;
        int32_t via = -2; // edge index; -1 on the diagonal, -2 unbounded
    };
    // Cells changed by an assertion, for backtracking: the cell's index,
    // with unbounded_bit set when the cell was unbounded before; otherwise
    // its old contents follow, on undo_small_ when the weight is a 32-bit
    // integer (always in integer difference logic), on undo_cells_ with
    // full_bit set when not. Most changes tighten a bound or give a pair its
    // first one, and an event-ordering problem of 460 nodes changes two
    // million cells on its way to a model.
    static constexpr uint32_t unbounded_bit = uint32_t(1) << 31;
    static constexpr uint32_t full_bit = uint32_t(1) << 30;
    static constexpr uint32_t index_mask = full_bit - 1;
    struct SmallCell {
        int32_t r;
        int32_t via;
    };
    struct Frame {
        size_t trail_length;
        size_t undo_size;
        size_t edge_count;
    };

    static bool less(const Weight &a, const Weight &b) { return a.r < b.r || (a.r == b.r && a.k < b.k); }
    static Weight add(const Weight &a, const Weight &b) { return {a.r + b.r, a.k + b.k}; }
    // The same where no weight has a δ part (see integral): the closure's
    // update and the scan of the pairs it tightened compare and add weights
    // a million times on a problem in integer difference logic, where
    // every δ part is 0.
    template <bool Integral>
    static bool less_as(const Weight &a, const Weight &b)
    {
        if constexpr (Integral) return a.r < b.r;
        return less(a, b);
    }
    template <bool Integral>
    static Weight add_as(const Weight &a, const Weight &b)
    {
        if constexpr (Integral) return {a.r + b.r, 0};
        return add(a, b);
    }
    // No asserted edge and no known atom has a δ part: then no cell, and no
    // half on a pair, has one either (a cell is a sum of edges).
    bool integral() const { return delta_edges_ == 0 && delta_atoms_ == 0; }
    int32_t node_of(int32_t var);
    Cell &cell(int32_t a, int32_t b) { return cells_[size_t(a) * stride_ + size_t(b)]; }
    // The bounded cells as bits, by row (bit b of row a) and by column (bit
    // a of column b): an assertion walks the sources that reach its edge's
    // tail and the targets its head reaches, and a walk down a column of the
    // matrix was a cache miss per node (a quarter of the run of IC3 on a
    // clock-synchronisation system of 200 nodes, most of them unrelated).
    // A column's word for 64 rows sits beside the next column's, so the
    // targets of one source that an assertion bounds share their lines.
    // Bit b of row a in a matrix of bits laid out by row (row_bits_,
    // listed_bits_).
    uint64_t &row_word(std::vector<uint64_t> &bits, size_t a, size_t b) { return bits[a * words_ + b / 64]; }
    static uint64_t bit_of(size_t b) { return uint64_t(1) << (b % 64); }
    void mark_bounded(size_t a, size_t b)
    {
        row_word(row_bits_, a, b) |= bit_of(b);
        col_bits_[a / 64 * stride_ + b] |= bit_of(a);
    }
    void mark_unbounded(size_t index)
    {
        const size_t a = index / stride_, b = index % stride_;
        row_word(row_bits_, a, b) &= ~bit_of(b);
        col_bits_[a / 64 * stride_ + b] &= ~bit_of(a);
    }
    const Cell &cell(int32_t a, int32_t b) const { return cells_[size_t(a) * stride_ + size_t(b)]; }
    // Makes room for n nodes: the cells of the nodes already made are moved,
    // the others left unwritten (see cells_).
    void grow(size_t n, bool exact = false);
    // The cells of node n's row and column up to n: unbounded, and 0 on the
    // diagonal.
    void make_node_cells(size_t n);
    struct FreeCells {
        void operator()(void *p) const { std::free(p); }
    };
    // Gives matrix m the stride ns, the rows and columns of the nodes made
    // kept.
    template <class T>
    void widen(std::unique_ptr<T[], FreeCells> &m, size_t ns) const;
    void materialize();
    // Enters constraint id in the lists of the pairs its halves join.
    void note_pairs(int32_t id, const Atom &a);
    // Every row a difference, and twice as many as nodes: the closure then
    // links most of its pairs (while atoms are told, a problem with many
    // bounds on variables alone has more nodes than rows).
    bool dense() const { return unread_rows_ == 0 && rows_.size() >= 2 * node_var_.size(); }
    // The biconnected blocks of the atoms' pairs, when keeping the pairs
    // within blocks only spares most of the matrix (see the .cpp).
    void find_blocks();
    // The bits of the members of a block holding both nodes, or null (always
    // null while every pair is kept).
    const uint64_t *block_of(int32_t a, int32_t b) const;
    void unprune();
    // Adds edge u - v <= w of constraint id to the closure (on the pairs of
    // block when given), the cells it tightened in changed_.
    void add_edge(int32_t u, int32_t v, Weight w, int32_t id, size_t trail_length, const uint64_t *block);
    // The update of the closure by edge e, u - v <= w.
    template <bool Integral>
    void close_over(int32_t u, int32_t v, Weight w, int32_t e, const uint64_t *block);
    void pop_frame();
    // The closure side of assert_half: false on a negative cycle; tightened
    // tells whether the edge changed any cell (listed in changed_).
    // restated: the edge of an equality's half that the assertion, an
    // inequality of the same pair and weight, could stand for (or -1).
    bool add_half(int32_t id, bool upper, size_t trail_length, std::vector<int32_t> &conflict, bool &tightened,
                  int32_t &restated);
    // Records the contents of a bounded cell for backtracking.
    template <bool Integral>
    void save_cell(uint32_t index, const Cell &c)
    {
        if ((Integral || c.d.k == 0) && c.d.r >= INT32_MIN && c.d.r <= INT32_MAX) {
            undo_.push_back(index);
            undo_small_.push_back({int32_t(c.d.r), c.via});
        } else {
            undo_.push_back(index | full_bit);
            undo_cells_.push_back(c);
        }
    }
    // Makes constraint id the edge of edge e's pair in e's place.
    void restate_edge(int32_t e, int32_t id, size_t trail_length);
    // The constraint that explanations name for edge e.
    int32_t label_of(const Edge &e) const;
    // Reports the constraints the cells in changed_ imply (but id itself).
    template <class Wanted, class Report>
    void report_implied(int32_t id, Wanted &wanted, Report &report)
    {
        if (integral()) {
            report_implied_as<true>(id, wanted, report);
        } else {
            report_implied_as<false>(id, wanted, report);
        }
    }
    template <bool Integral, class Wanted, class Report>
    void report_implied_as(int32_t id, Wanted &wanted, Report &report);
    static void sort_unique(std::vector<int32_t> &v)
    {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    void relax_rows(std::vector<std::pair<bool, Weight>> &dist, bool from) const;
    bool satisfied(const Half &h) const;
    void explain(int32_t a, int32_t b, std::vector<int32_t> &out) const;
    const Atom *atom_of(int32_t id) const
    {
        return id > 0 && size_t(id) < atoms_.size() && atoms_[size_t(id)].known() ? &atoms_[size_t(id)] : nullptr;
    }
    // A constraint with a half on a pair, with that half's weight. An
    // assertion that tightens the pair's bound from old to new makes the
    // half implied exactly when new <= w < old; a half the old bound met
    // was looked at when that bound came (and reported, or found assigned
    // or implied already), and the weight beside the id answers that
    // without a miss in the table of atoms: most candidates of a tightened
    // pair are such. A half told when the bound already met it (an atom
    // made during the search) was never looked at: recheck keeps it a
    // candidate of every tightening, as all were before. An equality has a
    // half on each of two pairs and is implied when both are met; any other
    // constraint's one half is the entry's, and the entry alone decides it.
    struct PairEntry {
        int32_t id;
        Weight w;
        bool recheck;
        bool equality;
    };
    // The entries of a pair with the least and the greatest of their
    // weights, and whether one of them is rechecked: a tightening from old
    // to new that no weight falls in (all below new, or all at old or above
    // and none rechecked) passes the pair without reading its entries. Of
    // the pairs with entries that a scheduling problem's assertions
    // tightened, most were such, and the entries' own memory was the
    // closure update's costliest read.
    //
    // A pair has a few entries (a bound and its negation, an equality's
    // halves and the halves of its split), held inline in the list, whose
    // 128 bytes are two neighbouring lines: the list and its entries were
    // two misses per tightened pair with entries, most of the implication
    // scan's time. More than fit inline move to the heap, in order.
    //
    // A list of more than ordered_entries has its entries sorted by weight
    // beside it as well (order, in orders_): a tightening reads only those
    // with a weight it passes, a binary search away. Every bound on a
    // variable alone is on one pair, and an assertion of a script that told
    // a thousand of them read them all.
    struct alignas(64) PairList {
        static constexpr uint32_t inline_entries = 4;
        Weight lo{INT64_MAX, 0}, hi{INT64_MIN, 0};
        bool recheck = false;
        PairEntry small[inline_entries];
        // the list's entry in orders_, or -1 (in the padding before heap)
        int32_t order = -1;
        std::unique_ptr<PairEntry[]> heap;
        uint32_t count = 0, capacity = inline_entries;
        const PairEntry *begin() const { return heap ? heap.get() : small; }
        const PairEntry *end() const { return begin() + count; }
        void add(const PairEntry &e)
        {
            if (count == capacity) {
                std::unique_ptr<PairEntry[]> more(new PairEntry[2 * capacity]);
                std::copy(begin(), end(), more.get());
                heap = std::move(more);
                capacity *= 2;
            }
            (heap ? heap.get() : small)[count++] = e;
            note(e);
        }
        // the least and greatest weights and the recheck flag take e in
        void note(const PairEntry &e)
        {
            if (less(e.w, lo)) lo = e.w;
            if (less(hi, e.w)) hi = e.w;
            recheck |= e.recheck;
        }
        // Drops the entries of constraint id, the others kept in order, in
        // place: the list of every bound on one variable holds one entry per
        // bound, and a script that pops a round's bounds retracts them one
        // by one (rebuilding the list in a fresh vector at each removal was
        // a fifth of such a run).
        void remove(int32_t id)
        {
            PairEntry *es = heap ? heap.get() : small;
            uint32_t k = 0;
            lo = Weight{INT64_MAX, 0};
            hi = Weight{INT64_MIN, 0};
            recheck = false;
            for (uint32_t i = 0; i < count; ++i) {
                if (es[i].id == id) continue;
                if (k != i) es[k] = es[i];
                note(es[k++]);
            }
            count = k;
        }
    };
    static constexpr uint32_t ordered_entries = 16;
    // The positions of a long list's entries sorted by (weight, position),
    // and those of its rechecked entries in order; valid until an entry is
    // removed (entries added keep it so).
    struct PairOrder {
        std::vector<uint32_t> by_weight;
        std::vector<uint32_t> rechecked;
        bool valid = false;
    };
    // A long list's order, made or brought up to date.
    const PairOrder &order_of(PairList &l);
    // The positions of the entries of a long list that a tightening from
    // old (unbounded unless was_bounded) to now may make implied, in
    // order: those of a weight in [now, old), and the rechecked ones of a
    // weight at least now.
    void tightened_entries(PairList &l, const Weight &now, bool was_bounded, const Weight &old,
                           std::vector<uint32_t> &out);
    // The constraints with a half on the pair (a, b), or null. Most pairs
    // whose bound an assertion tightens have none: a bit per pair answers
    // those without a miss in the matrix of lists.
    PairList *on_pair(int32_t a, int32_t b)
    {
        if (!(row_word(listed_bits_, size_t(a), size_t(b)) & bit_of(size_t(b)))) return nullptr;
        const int32_t k = pair_list_[size_t(a) * stride_ + size_t(b)];
        return k < 0 ? nullptr : &lists_[size_t(k)];
    }

    size_t max_nodes_;
    size_t max_difference_nodes_;
    bool settled_ = false;
    bool enabled_ = true;
    // slack -> (x, y) with slack = x - y (0 for the zero node side); {-1, -1}
    // for a slack the graph does not read
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> rows_;
    size_t unread_rows_ = 0;
    size_t equalities_ = 0;
    std::unordered_map<int32_t, int32_t> node_of_var_;
    std::vector<int32_t> node_var_{0};
    // by constraint id
    std::vector<Atom> atoms_;
    size_t stride_ = 0;
    // The closure by row, stride_ cells a row. Only the cells between nodes
    // (made, make_node_cells) are ever read, and the rest is left unwritten:
    // the nodes of an array problem come one by one while it is searched
    // (the reads its lemmas make), and a matrix written in full at each
    // doubling of its stride (to 256 for under 200 nodes) was more than a
    // quarter of the pages a run of a few milliseconds made beyond those of
    // an empty script.
    std::unique_ptr<Cell[], FreeCells> cells_;
    // the nodes whose rows and columns are made
    size_t made_ = 0;
    size_t words_ = 0;
    std::vector<uint64_t> row_bits_, col_bits_;
    // by row, the pairs that have a list in pair_list_
    std::vector<uint64_t> listed_bits_;
    // per cell, the index of its list of constraints in lists_, read only
    // where listed_bits_ has the pair (the rest is unwritten)
    std::unique_ptr<int32_t[], FreeCells> pair_list_;
    std::vector<PairList> lists_;
    std::vector<PairOrder> orders_;
    std::vector<uint32_t> tightened_scratch_;
    std::vector<Edge> edges_;
    // the edges asserted and the atoms known whose weight has a δ part
    size_t delta_edges_ = 0;
    size_t delta_atoms_ = 0;
    euf::ChunkedStack<uint32_t, 16384> undo_;
    euf::ChunkedStack<SmallCell, 8192> undo_small_;
    euf::ChunkedStack<Cell, 4096> undo_cells_;
    std::vector<Frame> frames_;
    // Whether only the pairs within blocks are kept; then the members of
    // block k are the bits at block_bits_[k * words_], and the blocks of a
    // node (more than one for a cut node) in node_blocks_.
    bool pruned_ = false;
    std::vector<uint64_t> block_bits_;
    std::vector<std::vector<int32_t>> node_blocks_;
    std::vector<int32_t> from_set_, to_set_;
    // The work of the closure and what it bought, for yields_too_little:
    // the assertions that tightened a cell, the cells they tightened, and
    // the implications and conflicts that were news to the caller.
    uint64_t edges_added_ = 0;
    uint64_t cells_tightened_ = 0;
    uint64_t news_ = 0;
    uint64_t next_review_ = uint64_t(1) << 22;
    uint64_t cells_when_dropped_ = 0;
    // the cells an assertion tightened, with their bounds before it
    struct Change {
        int32_t a, b;
        Weight old;
        bool was_bounded;
    };
    std::vector<Change> changed_;
    // the pairs left to walk in explain (kept to spare an allocation per
    // implication)
    mutable std::vector<std::pair<int32_t, int32_t>> explain_todo_;
    // an implication's reasons, copied by the caller's report
    std::vector<int32_t> reasons_;
};

template <bool Integral, class Wanted, class Report>
void DifferenceGraph::report_implied_as(int32_t id, Wanted &wanted, Report &report)
{
    std::vector<int32_t> &reasons = reasons_;
    for (const Change &ch : changed_) {
        PairList *list = on_pair(ch.a, ch.b);
        if (!list) continue;
        const Weight now = cell(ch.a, ch.b).d;
        // no half that the new bound meets, or every one met by the old
        if (less_as<Integral>(list->hi, now) ||
            (ch.was_bounded && !list->recheck && !less_as<Integral>(list->lo, ch.old)))
            continue;
        // reporting changes flags of the caller, never these lists; inline
        // in both loops below (a call per entry cost a fiftieth of a
        // scheduling problem's run)
        auto visit = [&](const PairEntry &p) __attribute__((always_inline)) {
            const int32_t c = p.id;
            // only a half the new bound meets first can be news
            if (less_as<Integral>(p.w, now) || (ch.was_bounded && !less_as<Integral>(p.w, ch.old) && !p.recheck) ||
                c == id)
                return;
            reasons.clear();
            if (!p.equality) {
                // a bound: its one half is this pair's, met by the new bound
                const Want want = wanted(c);
                if (want == IGNORE) return;
                if (want == EXPLAINED) {
                    explain(ch.a, ch.b, reasons);
                    ++news_;
                }
            } else {
                // an equality's other half is x - y >= w on the reversed
                // pair: the closure test first, it is one cell, the caller's
                // a lookup
                if (!satisfied(Half{true, ch.b, ch.a, Weight{-p.w.r, -p.w.k}})) return;
                const Want want = wanted(c);
                if (want == IGNORE) return;
                if (want == EXPLAINED) {
                    explain(ch.a, ch.b, reasons);
                    explain(ch.b, ch.a, reasons);
                    ++news_;
                }
            }
            if (!reasons.empty()) sort_unique(reasons);
            ++num_implications;
            report(c, reasons);
        };
        if (list->count <= ordered_entries) {
            for (const PairEntry &p : *list) visit(p);
            continue;
        }
        std::vector<uint32_t> &picked = tightened_scratch_;
        tightened_entries(*list, now, ch.was_bounded, ch.old, picked);
        for (uint32_t i : picked) visit(list->begin()[i]);
    }
}

} // namespace drev::la
