#include "smt/la/difference_graph.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace drev::la {

namespace {

// Bounds and weights stay far below the range where a sum of a path's
// weights could overflow.
constexpr int64_t weight_limit = int64_t(1) << 40;

constexpr int64_t delta_limit = int64_t(1) << 16;

bool small_int(const Number &n, int64_t &out, int64_t limit)
{
    return n.is_integer() && n.get_int64(out) && out < limit && out > -limit;
}

} // namespace

void DifferenceGraph::note_row(const LinearCombination &row)
{
    if (!enabled_) return;
    const int32_t s = row.solved_var();
    if (s <= 0) return;
    std::pair<int32_t, int32_t> form{-1, -1};
    const Number *cs = nullptr;
    for (const auto &t : row.terms) {
        if (t.var == s) cs = &t.coeff;
    }
    if (cs && !row.has_constant() && (row.terms.size() == 2 || row.terms.size() == 3)) {
        // s = Σ m_i x_i with m_i = -c_i / c_s: a difference when the two
        // factors are 1 and -1, a variable alone when the one factor is ±1
        int32_t plus = 0, minus = 0, count = 0;
        bool ok = true;
        for (const auto &t : row.terms) {
            if (t.var == s) continue;
            Number m = t.coeff;
            m /= *cs;
            m.negate();
            if (m == Number(1) && plus == 0) {
                plus = t.var;
            } else if (m == Number(-1) && minus == 0) {
                minus = t.var;
            } else {
                ok = false;
            }
            ++count;
        }
        if (ok && count == int32_t(row.terms.size()) - 1) form = {plus, minus};
    }
    forget_row(s);
    rows_[s] = form;
    if (form.first < 0) {
        ++unread_rows_;
        if (node_var_.size() > max_nodes_) disable();
    }
}

void DifferenceGraph::forget_row(int32_t slack)
{
    auto it = rows_.find(slack);
    if (it == rows_.end()) return;
    if (it->second.first < 0) --unread_rows_;
    rows_.erase(it);
}

int32_t DifferenceGraph::node_of(int32_t var)
{
    if (var == 0) return 0;
    auto it = node_of_var_.find(var);
    if (it != node_of_var_.end()) return it->second;
    const size_t count = node_var_.size();
    if (count >= max_difference_nodes_ || (count >= max_nodes_ && (unread_rows_ > 0 || (settled_ && !dense())))) {
        disable();
        return -1;
    }
    const int32_t n = int32_t(node_var_.size());
    node_var_.push_back(var);
    node_of_var_[var] = n;
    if (stride_ > 0) {
        // a node told after settling is in no block
        unprune();
        grow(node_var_.size());
        make_node_cells(size_t(n));
    }
    return n;
}

void DifferenceGraph::settle()
{
    settled_ = true;
    if (enabled_ && node_var_.size() > max_nodes_ && !dense()) disable();
    if (enabled_) materialize();
}

// The matrix is made when the problem is settled, at the size the nodes
// told by then need: made while atoms were told, it doubled its way up to
// the higher limit (1024 nodes, 20 MB, half the memory of a run) on
// problems whose graph the settling then gave up. Its stride is the node
// count itself, not the next power of two: the matrix is quadratic, and 373
// nodes took 512 (twice the cells). Nodes told after settling double it.
void DifferenceGraph::materialize()
{
    if (stride_ > 0) return;
    grow(node_var_.size(), true);
    for (size_t a = 0; a < node_var_.size(); ++a) make_node_cells(a);
    // A list per pair that a half joins, at most two per atom: reserved
    // (not touched) so that the lists are not moved while they come, each
    // 128 bytes.
    size_t halves = 0;
    for (const Atom &a : atoms_) halves += a.equality() ? 2 : a.known() ? 1 : 0;
    lists_.reserve(halves);
    for (size_t id = 0; id < atoms_.size(); ++id) {
        if (atoms_[id].known()) note_pairs(int32_t(id), atoms_[id]);
    }
    find_blocks();
}

// A shortest path between two nodes of one block (a biconnected component
// of the graph the atoms' pairs draw) stays in that block when no cycle is
// negative: a path that left it would come back through the same cut node.
// So the closure is kept for the pairs within a block only, and an edge
// updates the pairs of its own block. A job-shop problem whose machine
// variables and start times meet only at a reference node has two blocks of
// 41 of its 82 nodes: the pairs across them are half the matrix, and an
// assertion on either side tightened them all through the reference node
// (a fifth of the run went to the closure, and most of its updates were
// of those pairs).
void DifferenceGraph::find_blocks()
{
    const size_t n = node_var_.size();
    std::vector<std::vector<int32_t>> adj(n);
    for (const Atom &a : atoms_) {
        if (!a.known()) continue;
        for (const Half &h : {a.upper(), a.lower()}) {
            if (!h.present || h.from == h.to) continue;
            adj[size_t(h.from)].push_back(h.to);
            adj[size_t(h.to)].push_back(h.from);
        }
    }
    for (auto &l : adj) sort_unique(l);
    std::vector<int32_t> disc(n, -1), low(n, 0);
    struct Frame {
        int32_t node, parent;
        size_t pos;
    };
    std::vector<Frame> st;
    std::vector<std::pair<int32_t, int32_t>> edges;
    std::vector<std::vector<int32_t>> blocks;
    int32_t timer = 0;
    for (size_t r = 0; r < n; ++r) {
        if (disc[r] >= 0 || adj[r].empty()) continue;
        disc[r] = low[r] = timer++;
        st.push_back({int32_t(r), -1, 0});
        while (!st.empty()) {
            Frame &f = st.back();
            const int32_t x = f.node;
            if (f.pos < adj[size_t(x)].size()) {
                const int32_t y = adj[size_t(x)][f.pos++];
                if (y == f.parent) continue;
                if (disc[size_t(y)] < 0) {
                    edges.push_back({x, y});
                    disc[size_t(y)] = low[size_t(y)] = timer++;
                    st.push_back({y, x, 0});
                } else if (disc[size_t(y)] < disc[size_t(x)]) {
                    edges.push_back({x, y});
                    low[size_t(x)] = std::min(low[size_t(x)], disc[size_t(y)]);
                }
                continue;
            }
            st.pop_back();
            if (st.empty()) break;
            const int32_t p = st.back().node;
            low[size_t(p)] = std::min(low[size_t(p)], low[size_t(x)]);
            if (low[size_t(x)] < disc[size_t(p)]) continue;
            // p separates the block of the edge (p, x) from the rest
            std::vector<int32_t> b;
            while (true) {
                const auto [s, t] = edges.back();
                edges.pop_back();
                b.push_back(s);
                b.push_back(t);
                if (s == p && t == x) break;
            }
            sort_unique(b);
            blocks.push_back(std::move(b));
        }
    }
    size_t kept = 0;
    for (const auto &b : blocks) kept += b.size() * b.size();
    // One block, or blocks that keep most pairs: the whole matrix is kept.
    // So it is past max_blocks: the potentials sum the kept bounds in a
    // round per block on a path, a round is a pass over the matrix, and a
    // chain of thousands of nodes would take thousands.
    constexpr size_t max_blocks = 64;
    if (blocks.size() < 2 || blocks.size() > max_blocks || 2 * kept > n * n) return;
    pruned_ = true;
    block_bits_.assign(blocks.size() * words_, 0);
    node_blocks_.assign(n, {});
    for (size_t k = 0; k < blocks.size(); ++k) {
        for (int32_t x : blocks[k]) {
            block_bits_[k * words_ + size_t(x) / 64] |= bit_of(size_t(x));
            node_blocks_[size_t(x)].push_back(int32_t(k));
        }
    }
}

const uint64_t *DifferenceGraph::block_of(int32_t a, int32_t b) const
{
    if (!pruned_) return nullptr;
    for (int32_t k : node_blocks_[size_t(a)]) {
        const uint64_t *bits = &block_bits_[size_t(k) * words_];
        if (bits[size_t(b) / 64] & bit_of(size_t(b))) return bits;
    }
    return nullptr;
}

// An atom or a node the blocks do not hold: the closure is completed over
// every pair. The edges on the trail are taken back and added again, each
// at its trail length, so that backtracking restores every cell as before.
void DifferenceGraph::unprune()
{
    if (!pruned_) return;
    std::vector<std::pair<Edge, size_t>> kept;
    kept.reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) kept.push_back({edges_[i], frames_[i].trail_length});
    while (!frames_.empty()) pop_frame();
    pruned_ = false;
    block_bits_.clear();
    node_blocks_.clear();
    for (const auto &[e, trail_length] : kept) add_edge(e.from, e.to, e.w, e.id, trail_length, nullptr);
}

void DifferenceGraph::note_pairs(int32_t id, const Atom &a)
{
    for (const Half &h : {a.upper(), a.lower()}) {
        if (!h.present) continue;
        int32_t &k = pair_list_[size_t(h.from) * stride_ + size_t(h.to)];
        uint64_t &listed = row_word(listed_bits_, size_t(h.from), size_t(h.to));
        if (!(listed & bit_of(size_t(h.to)))) {
            k = int32_t(lists_.size());
            lists_.emplace_back();
            listed |= bit_of(size_t(h.to));
        }
        PairList &l = lists_[size_t(k)];
        l.add({id, h.w, satisfied(h), a.equality()});
        if (l.order >= 0 && orders_[size_t(l.order)].valid) {
            // the new entry is the last: after every entry of its weight
            PairOrder &o = orders_[size_t(l.order)];
            const PairEntry *e = l.begin();
            const uint32_t at = l.count - 1;
            auto it = std::partition_point(o.by_weight.begin(), o.by_weight.end(),
                                           [&](uint32_t i) { return !less(e[at].w, e[i].w); });
            o.by_weight.insert(it, at);
            if (e[at].recheck) o.rechecked.push_back(at);
        }
    }
}

const DifferenceGraph::PairOrder &DifferenceGraph::order_of(PairList &l)
{
    if (l.order < 0) {
        l.order = int32_t(orders_.size());
        orders_.emplace_back();
    }
    PairOrder &o = orders_[size_t(l.order)];
    if (o.valid) return o;
    const PairEntry *e = l.begin();
    o.by_weight.resize(l.count);
    o.rechecked.clear();
    for (uint32_t i = 0; i < l.count; ++i) {
        o.by_weight[i] = i;
        if (e[i].recheck) o.rechecked.push_back(i);
    }
    std::stable_sort(o.by_weight.begin(), o.by_weight.end(), [&](uint32_t i, uint32_t j) { return less(e[i].w, e[j].w); });
    o.valid = true;
    return o;
}

void DifferenceGraph::tightened_entries(PairList &l, const Weight &now, bool was_bounded, const Weight &old,
                                        std::vector<uint32_t> &out)
{
    const PairOrder &o = order_of(l);
    const PairEntry *e = l.begin();
    auto first_at_least = [&](const Weight &w) {
        return std::partition_point(o.by_weight.begin(), o.by_weight.end(),
                                    [&](uint32_t i) { return less(e[i].w, w); });
    };
    const auto from = first_at_least(now), to = was_bounded ? first_at_least(old) : o.by_weight.end();
    out.assign(from, to);
    // a rechecked entry the old bound met too
    if (was_bounded)
        for (uint32_t i : o.rechecked)
            if (!less(e[i].w, old)) out.push_back(i);
    std::sort(out.begin(), out.end());
}

template <class T>
void DifferenceGraph::widen(std::unique_ptr<T[], FreeCells> &m, size_t ns) const
{
    T *q = static_cast<T *>(std::realloc(m.get(), ns * ns * sizeof(T)));
    if (!q) throw std::bad_alloc(); // m keeps the old block
    (void)m.release();
    m.reset(q);
    // the last row first: a row's new place lies past the old places of the
    // rows before it
    for (size_t a = made_; a-- > 1;) std::memmove(q + a * ns, q + a * stride_, made_ * sizeof(T));
}

void DifferenceGraph::grow(size_t n, bool exact)
{
    if (n <= stride_) return;
    size_t ns = std::max<size_t>(16, exact ? n : stride_);
    while (ns < n) ns *= 2;
    // Doubling stops at the limits: the matrix is quadratic, and a graph a
    // little past 512 nodes took a stride of 1024 (20 MB, most of the
    // memory of a small problem) although the lower limit is 600 nodes.
    for (size_t cap : {max_nodes_, max_difference_nodes_}) {
        if (n <= cap && ns > cap) {
            ns = cap;
            break;
        }
    }
    // Fresh pages are the kernel's to make at their first write: the cells
    // of the nodes to come are written when they come (make_node_cells),
    // and the rows made move up within the block, which the allocator
    // extends in place or remaps where it can, so that the pages of the
    // smaller matrix are those of the larger one's first rows.
    widen(cells_, ns);
    widen(pair_list_, ns);
    const size_t nw = (ns + 63) / 64;
    std::vector<uint64_t> rows(ns * nw, 0), cols(ns * nw, 0), listed(ns * nw, 0);
    for (size_t a = 0; a < made_; ++a) {
        for (size_t i = 0; i < words_; ++i) {
            for (uint64_t bits = row_bits_[a * words_ + i]; bits != 0; bits &= bits - 1) {
                const size_t b = i * 64 + size_t(__builtin_ctzll(bits));
                rows[a * nw + b / 64] |= bit_of(b);
                cols[a / 64 * ns + b] |= bit_of(a);
            }
            listed[a * nw + i] = listed_bits_[a * words_ + i];
        }
    }
    row_bits_.swap(rows);
    col_bits_.swap(cols);
    listed_bits_.swap(listed);
    // the undo records name cells by their index in the old layout
    for (size_t i = 0; i < undo_.size(); ++i) {
        const uint32_t u = undo_[i];
        const size_t at = u & index_mask;
        undo_[i] = uint32_t((at / stride_) * ns + at % stride_) | (u & ~index_mask);
    }
    stride_ = ns;
    words_ = nw;
}

void DifferenceGraph::make_node_cells(size_t n)
{
    Cell *row = &cells_[n * stride_];
    std::fill(row, row + n, Cell{});
    for (size_t a = 0; a < n; ++a) cells_[a * stride_ + n] = Cell{};
    row[n] = Cell{Weight{}, -1};
    mark_bounded(n, n);
    made_ = std::max(made_, n + 1);
}

void DifferenceGraph::disable()
{
    // Implications already handed out stay valid: each is a sum of reasons
    // that were asserted, and the simplex core drops it on backtracking.
    enabled_ = false;
    rows_.clear();
    unread_rows_ = 0;
    equalities_ = 0;
    node_of_var_.clear();
    atoms_.clear();
    lists_.clear();
    orders_.clear();
    pair_list_.reset();
    cells_.reset();
    made_ = 0;
    row_bits_.clear();
    row_bits_.shrink_to_fit();
    col_bits_.clear();
    col_bits_.shrink_to_fit();
    listed_bits_.clear();
    listed_bits_.shrink_to_fit();
    edges_.clear();
    delta_edges_ = 0;
    delta_atoms_ = 0;
    undo_ = {};
    undo_small_ = {};
    undo_cells_ = {};
    frames_.clear();
    pruned_ = false;
    block_bits_.clear();
    node_blocks_.clear();
    stride_ = 0;
    words_ = 0;
}

void DifferenceGraph::note_constraint(int32_t id, int32_t var, const DeltaValue &bound, uint8_t kind)
{
    if (!enabled_) return;
    forget_constraint(id);
    if (kind != LOWER && kind != UPPER && kind != EQUAL) return;
    if (bound.is_infinite()) return;
    std::pair<int32_t, int32_t> xy{var, 0};
    auto rit = rows_.find(var);
    if (rit != rows_.end()) xy = rit->second;
    if (xy.first < 0) return;
    Weight w;
    int64_t k = 0;
    if (!small_int(bound.real(), w.r, weight_limit) || !small_int(bound.delta(), k, delta_limit)) return;
    w.k = int32_t(k);
    const int32_t nx = node_of(xy.first);
    if (nx < 0) return;
    const int32_t ny = node_of(xy.second);
    if (ny < 0) return;
    const Atom a{nx, ny, w, kind};
    if (stride_ > 0) {
        // an atom joining two blocks joins their pairs' paths as well
        if (pruned_ && !block_of(nx, ny)) unprune();
        note_pairs(id, a);
    }
    if (size_t(id) >= atoms_.size()) atoms_.resize(size_t(id) + 1);
    atoms_[size_t(id)] = a;
    if (kind == EQUAL) ++equalities_;
    if (w.k != 0) ++delta_atoms_;
}

void DifferenceGraph::forget_constraint(int32_t id)
{
    const Atom *at = atom_of(id);
    if (!at) return;
    for (const Half &h : {at->upper(), at->lower()}) {
        if (!h.present) continue;
        if (PairList *l = stride_ > 0 ? on_pair(h.from, h.to) : nullptr) {
            l->remove(id);
            if (l->order >= 0) orders_[size_t(l->order)].valid = false;
        }
    }
    if (at->equality()) --equalities_;
    if (at->w.k != 0) --delta_atoms_;
    atoms_[size_t(id)] = Atom{};
}

bool DifferenceGraph::satisfied(const Half &h) const
{
    const Cell &c = cell(h.from, h.to);
    return c.via != -2 && !less(h.w, c.d);
}

void DifferenceGraph::explain(int32_t a, int32_t b, std::vector<int32_t> &out) const
{
    // Each cell holds the edge that last tightened it, and the two cells it
    // was composed of were tightened by older edges (a later change of
    // either tightens this cell too), so the walk ends.
    std::vector<std::pair<int32_t, int32_t>> &todo = explain_todo_;
    todo.clear();
    todo.push_back({a, b});
    while (!todo.empty()) {
        const auto [p, q] = todo.back();
        todo.pop_back();
        if (p == q) continue;
        const Cell &c = cell(p, q);
        if (c.via < 0) continue;
        const Edge &e = edges_[size_t(c.via)];
        out.push_back(label_of(e));
        // (an end of the edge is often an end of the pair: nothing to walk)
        if (p != e.from) todo.push_back({p, e.from});
        if (e.to != q) todo.push_back({e.to, q});
    }
}

void DifferenceGraph::add_edge(int32_t u, int32_t v, Weight w, int32_t id, size_t trail_length,
                               const uint64_t *block)
{
    frames_.push_back({trail_length, undo_.size(), edges_.size()});
    const int32_t e = int32_t(edges_.size());
    edges_.push_back({u, v, w, id});
    if (w.k != 0) ++delta_edges_;
    if (integral()) {
        close_over<true>(u, v, w, e, block);
    } else {
        close_over<false>(u, v, w, e, block);
    }
    ++edges_added_;
    cells_tightened_ += changed_.size();
}

// Beside the rows, the closure pays when its implications and conflicts
// are news to the search. On arithmetic with uninterpreted functions whose
// atoms the search decides although their clauses are satisfied already
// (guards over a chain of applications, as program verifiers write them),
// a decision tightened some eighty cells, a learned unit sent the search
// back to the first level, and the same decisions came again with the same
// work: the graph took two thirds of the run, for one implication the
// search did not have per nine assertions (per three hundred cells at four
// million, per eight hundred and fifty by the end), and the conflicts it
// spared were few. An integer program's rows over two hundred variables
// took eleven million cells for twenty-three conflicts and no implication.
//
// Both counts must be low: the closure of a type hierarchy's codes gave
// one implication per fifteen hundred cells while its first pairs came in
// (hundreds of cells per assertion) and one per hundred later, and without
// it the search ran twenty times as long; its assertions yielded one news
// per three or better all along. Judged at doubling amounts of work from a
// floor of four million cells (a fifth of a second), so that a small
// problem never pays for the test, and what a wrong verdict costs is
// bounded by the work already spent.
bool DifferenceGraph::yields_too_little()
{
    if (!enabled_ || cells_tightened_ < next_review_) return false;
    next_review_ *= 2;
    constexpr uint64_t edges_per_news = 4, cells_per_news = 256;
    if (news_ * edges_per_news >= edges_added_ || news_ * cells_per_news >= cells_tightened_) return false;
    cells_when_dropped_ = cells_tightened_;
    return true;
}

template <bool Integral>
void DifferenceGraph::close_over(int32_t u, int32_t v, Weight w, int32_t e, const uint64_t *block)
{
    // Only sources whose distance to v shrinks and targets whose distance
    // from u shrinks can gain from the new edge; with the pairs kept by
    // blocks, only those of the edge's block.
    from_set_.clear();
    to_set_.clear();
    for (size_t i = 0; i < words_; ++i) {
        uint64_t bits = col_bits_[i * stride_ + size_t(u)];
        if (block) bits &= block[i];
        for (; bits != 0; bits &= bits - 1) {
            const int32_t a = int32_t(i * 64 + size_t(__builtin_ctzll(bits)));
            const Cell &av = cell(a, v);
            if (av.via == -2 || less_as<Integral>(add_as<Integral>(cell(a, u).d, w), av.d)) from_set_.push_back(a);
        }
    }
    const uint64_t *row_v_bits = &row_bits_[size_t(v) * words_];
    for (size_t i = 0; i < words_; ++i) {
        uint64_t bits = row_v_bits[i];
        if (block) bits &= block[i];
        for (; bits != 0; bits &= bits - 1) {
            const int32_t b = int32_t(i * 64 + size_t(__builtin_ctzll(bits)));
            const Cell &ub = cell(u, b);
            if (ub.via == -2 || less_as<Integral>(add_as<Integral>(w, cell(v, b).d), ub.d)) to_set_.push_back(b);
        }
    }
    changed_.clear();
    const Cell *row_v = &cells_[size_t(v) * stride_];
    for (int32_t a : from_set_) {
        const Weight au_w = add_as<Integral>(cell(a, u).d, w);
        Cell *row_a = &cells_[size_t(a) * stride_];
        for (int32_t b : to_set_) {
            if (a == b) continue;
            const Weight cand = add_as<Integral>(au_w, row_v[b].d);
            Cell &ab = row_a[b];
            if (ab.via != -2 && !less_as<Integral>(cand, ab.d)) continue;
            const uint32_t index = uint32_t(size_t(a) * stride_ + size_t(b));
            changed_.push_back({a, b, ab.d, ab.via != -2});
            if (ab.via == -2) {
                undo_.push_back(index | unbounded_bit);
                mark_bounded(size_t(a), size_t(b));
            } else {
                save_cell<Integral>(index, ab);
            }
            ab = Cell{cand, e};
        }
    }
}

bool DifferenceGraph::add_half(int32_t id, bool upper, size_t trail_length, std::vector<int32_t> &conflict,
                               bool &tightened, int32_t &restated)
{
    tightened = false;
    restated = -1;
    if (!enabled_) return true;
    const Atom *at = atom_of(id);
    if (!at) return true;
    materialize();
    const Half h = upper ? at->upper() : at->lower();
    if (!h.present) return true;
    const int32_t u = h.from, v = h.to;
    const Weight w = h.w;
    // Nothing new, the test most assertions end at: the closure has no
    // negative cycle, so the edge closes none either. A pair across blocks
    // has no bound kept and passes on.
    const Cell &fwd = cell(u, v);
    if (fwd.via != -2 && !less(w, fwd.d)) {
        if (fwd.via >= 0 && !less(fwd.d, w) && !at->equality()) {
            const Edge &e = edges_[size_t(fwd.via)];
            const Atom *old = atom_of(e.id);
            if (e.from == u && e.to == v && old && old->equality()) restated = fwd.via;
        }
        return true;
    }
    const uint64_t *block = block_of(u, v);
    if (pruned_ && !block) unprune();
    const Cell &back = cell(v, u);
    if (back.via != -2 && less(add(back.d, w), Weight{})) {
        conflict.clear();
        explain(v, u, conflict);
        conflict.push_back(id);
        sort_unique(conflict);
        ++num_conflicts;
        ++news_;
        return false;
    }
    add_edge(u, v, w, id, trail_length, block);
    tightened = true;
    return true;
}

int32_t DifferenceGraph::label_of(const Edge &e) const
{
    // an inequality asserted later on the same pair with the same weight
    // may stand for the edge (restate_edge): the pair's cell names it then
    const Cell &direct = cell(e.from, e.to);
    if (direct.via < 0) return e.id;
    const Edge &d = edges_[size_t(direct.via)];
    return d.from == e.from && d.to == e.to && !less(d.w, e.w) && !less(e.w, d.w) ? d.id : e.id;
}

void DifferenceGraph::restate_edge(int32_t e, int32_t id, size_t trail_length)
{
    const Edge old = edges_[size_t(e)];
    frames_.push_back({trail_length, undo_.size(), edges_.size()});
    const int32_t n = int32_t(edges_.size());
    edges_.push_back({old.from, old.to, old.w, id});
    if (old.w.k != 0) ++delta_edges_;
    Cell &c = cell(old.from, old.to);
    const uint32_t index = uint32_t(size_t(old.from) * stride_ + size_t(old.to));
    if (integral()) {
        save_cell<true>(index, c);
    } else {
        save_cell<false>(index, c);
    }
    c.via = n;
}

void DifferenceGraph::backtrack(size_t trail_length)
{
    while (!frames_.empty() && frames_.back().trail_length > trail_length) pop_frame();
}

void DifferenceGraph::pop_frame()
{
    const Frame f = frames_.back();
    frames_.pop_back();
    while (undo_.size() > f.undo_size) {
        const uint32_t u = undo_.back();
        undo_.pop_back();
        const uint32_t at = u & index_mask;
        if (u & unbounded_bit) {
            cells_[at] = Cell{};
            mark_unbounded(at);
        } else if (u & full_bit) {
            cells_[at] = undo_cells_.back();
            undo_cells_.pop_back();
        } else {
            const SmallCell &c = undo_small_.back();
            cells_[at] = Cell{Weight{c.r, 0}, c.via};
            undo_small_.pop_back();
        }
    }
    for (size_t i = f.edge_count; i < edges_.size(); ++i)
        if (edges_[i].w.k != 0) --delta_edges_;
    edges_.resize(f.edge_count);
}

bool DifferenceGraph::bound_of(int32_t x_var, int32_t y_var, Weight &out) const
{
    if (!enabled_) return false;
    auto find = [&](int32_t var) -> int32_t {
        if (var == 0) return 0;
        auto it = node_of_var_.find(var);
        return it == node_of_var_.end() ? -1 : it->second;
    };
    const int32_t a = find(x_var), b = find(y_var);
    if (a < 0 || b < 0 || stride_ == 0) return false;
    if (a == b || !pruned_ || block_of(a, b)) {
        const Cell &c = cell(a, b);
        if (c.via == -2) return false;
        out = c.d;
        return true;
    }
    // across blocks: the least sum of the kept pairs' bounds
    std::vector<std::pair<bool, Weight>> dist(node_var_.size(), {false, Weight{}});
    dist[size_t(a)] = {true, Weight{}};
    relax_rows(dist, true);
    if (!dist[size_t(b)].first) return false;
    out = dist[size_t(b)].second;
    return true;
}

void DifferenceGraph::relax_rows(std::vector<std::pair<bool, Weight>> &dist, bool from) const
{
    // from: dist[x] = dist[y] + D(y, x) (the distances from a node); else
    // dist[y] = D(y, x) + dist[x] (to a node): along the kept pairs until
    // nothing shrinks; no cycle is negative, so a round per block on the way
    // is enough
    for (size_t round = 0; round <= node_var_.size(); ++round) {
        bool moved = false;
        for (size_t y = 0; y < node_var_.size(); ++y) {
            if (from && !dist[y].first) continue;
            for (size_t i = 0; i < words_; ++i) {
                for (uint64_t bits = row_bits_[y * words_ + i]; bits != 0; bits &= bits - 1) {
                    const size_t x = i * 64 + size_t(__builtin_ctzll(bits));
                    const size_t src = from ? y : x, dst = from ? x : y;
                    if (!dist[src].first) continue;
                    const Weight cand = add(dist[src].second, cell(int32_t(y), int32_t(x)).d);
                    if (!dist[dst].first || less(cand, dist[dst].second)) {
                        dist[dst] = {true, cand};
                        moved = true;
                    }
                }
            }
        }
        if (!moved) return;
    }
}

} // namespace drev::la
