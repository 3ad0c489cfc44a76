// An assignment read off the difference graph's closure for checks that the
// graph decides. Every asserted constraint is then an edge, so the closure
// has a feasible assignment at hand: shortest distances from a source joined
// to every node. Setting the values from it spares the complete check the
// pivots from the values the skipped partial checks left behind (a hundred
// pivots over the six thousand rows of an event-ordering problem, a third of
// its run).
#include "smt/la/simplex.h"

namespace drev::la {

bool DifferenceGraph::potentials(std::vector<std::pair<int32_t, Weight>> &out) const
{
    out.clear();
    if (!enabled_ || stride_ == 0) return false;
    const size_t n = node_var_.size();
    // x - u <= D(x, u) for every u: the least of them (and 0, the source's
    // edge) is a value of x that meets every edge x - y <= D(x, y); the
    // bounded cells of a row are its bits
    std::vector<Weight> val(n);
    for (size_t x = 0; x < n; ++x) {
        Weight best;
        for (size_t i = 0; i < words_; ++i) {
            for (uint64_t bits = row_bits_[x * words_ + i]; bits != 0; bits &= bits - 1) {
                const Cell &c = cell(int32_t(x), int32_t(i * 64 + size_t(__builtin_ctzll(bits))));
                if (less(c.d, best)) best = c.d;
            }
        }
        val[x] = best;
    }
    if (pruned_) {
        // the pairs across blocks are not kept: their bounds are sums of
        // kept ones along the blocks on the way
        std::vector<std::pair<bool, Weight>> dist(n);
        for (size_t x = 0; x < n; ++x) dist[x] = {true, val[x]};
        relax_rows(dist, false);
        for (size_t x = 0; x < n; ++x) val[x] = dist[x].second;
    }
    // differences are kept; the zero node goes back to 0
    const Weight zero = val[0];
    for (size_t x = 1; x < n; ++x) out.push_back({node_var_[x], {val[x].r - zero.r, val[x].k - zero.k}});
    return true;
}

bool DifferenceGraph::difference_of(int32_t slack, int32_t &x, int32_t &y) const
{
    auto it = rows_.find(slack);
    if (it == rows_.end()) {
        x = y = -2; // not a slack the graph was told of
        return false;
    }
    x = it->second.first;
    y = it->second.second;
    return x >= 0 && y >= 0;
}

bool Solver::assign_from_graph()
{
    // Only values that skipped checks left behind are replaced: after a
    // successful check the values may have been separated for the theory
    // combination, and the tight distances would make the terms it was told
    // apart meet again (an invalid model).
    if (!values_stale || !graph_decides() || inconsistent || !initialized) return false;
    std::vector<std::pair<int32_t, DifferenceGraph::Weight>> pots;
    if (!diff_graph->potentials(pots)) return false;
    auto as_value = [](const DifferenceGraph::Weight &w) { return DeltaValue::make(Number(w.r), Number(w.k)); };
    std::unordered_map<int32_t, DeltaValue> node_value;
    for (const auto &[var, w] : pots) node_value[var] = as_value(w);
    ValueVector next = values;
    auto value_of_node = [&](int32_t v, DeltaValue &out) {
        if (v == 0) {
            out = DeltaValue::zero();
            return true;
        }
        auto it = node_value.find(v);
        if (it == node_value.end()) return false;
        out = it->second;
        return true;
    };
    // the non-basic variables: nodes take their distances, difference slacks
    // the difference of theirs, the problem variables outside the graph keep
    // their values; a slack of a longer row could not follow, so none may be
    // non-basic (a node in no row is a variable of bounds alone)
    std::vector<int32_t> vars = tableau.all_vars();
    for (const auto &[var, w] : pots)
        if (!tableau.is_basic(var) && !tableau.is_eliminated(var) && !tableau.column(var)) vars.push_back(var);
    for (int32_t v : vars) {
        if (tableau.is_basic(v) || tableau.is_eliminated(v)) continue;
        DeltaValue val;
        if (value_of_node(v, val)) {
            value_at(next, v) = val;
            continue;
        }
        int32_t x = 0, y = 0;
        if (diff_graph->difference_of(v, x, y)) {
            DeltaValue vx, vy;
            if (!value_of_node(x, vx) || !value_of_node(y, vy)) return false;
            value_at(next, v) = vx - vy;
        } else if (x != -2) {
            return false;
        }
    }
    for (int32_t b : vars) {
        if (const LinearCombination *row = tableau.row(b)) value_at(next, b) = evaluate_row(*row, next, true);
    }
    // every bound must hold, or the simplex takes over from its own values
    for (size_t v = 1; v < bounds.size(); ++v) {
        if (bounds[v].empty() || tableau.is_eliminated(int32_t(v))) continue;
        const BoundEntry &b = bounds[v].back();
        const DeltaValue &val = value_at(next, int32_t(v));
        if (val < b.lower || b.upper < val) return false;
    }
    for (int32_t v : vars) {
        if (!(value_at(next, v) == value_at(values, v))) {
            value_at(values, v) = value_at(next, v);
            changed_vars.push_back(v);
        }
    }
    violated.clear();
    clear_value_cache();
    return true;
}

} // namespace drev::la
