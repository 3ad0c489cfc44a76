// The moves of the simplex core: updating a non-basic variable, pivoting a
// basic variable onto its violated bound, and the choice rules. The first
// iterations of a check pick greedily (short rows, small violations, short
// columns); a check that goes on fixes the basic variable furthest outside
// its bounds first; from the threshold on Bland's rule (smallest ids)
// guarantees that degenerate pivots cannot cycle.
//
// Why the switch: most checks need a handful of pivots, and repairing short
// rows first keeps them cheap (and keeps the models that callers such as the
// IC3 engines have been tuned on). A check that has not converged after fifty
// pivots is often repairing the same short rows while the far
// violations stay: on MIPLIB relaxations a tenth of the checks used to reach
// the threshold and crawl on under Bland's rule. Large tableaux over the
// reals skip the short rows altogether: there the short rows are mostly those
// that the checks before left just inside their bounds, and repairing them
// first pushes others out again. On a MIPLIB relaxation of 137 rows the
// largest violation first took a third to a half of the pivots per conflict,
// and fewer conflicts. With integer variables the short rows stay first: the
// integer layer and the IC3 engines read the models (Fischer's protocol, 400
// rows of three or four terms, took up to three times as long without). So
// do checks that follow checks needing few pivots: the IC3 engines' queries
// over the reals need none in most checks and two or three in the others,
// and the models of the short rows first are the ones their searches were
// tuned on (a clock-agreement system of 115 rows took twice the queries with
// the largest violation first); a relaxation's checks need five to twenty.
// Wide tableaux over the reals (far more columns than rows) pick the largest
// violation from the first iteration whatever the recent checks needed: a
// fixed-charge supply problem of 46 rows over 480 columns has one row over
// every variable (the total cost), violated at most checks and always the
// longest, so the short rows first repaired it last, after the rows it then
// pushed out again. Its checks took 70 pivots per conflict; with the largest
// violation first 21, and the median time over 30 runs fell from 4.3 s to
// 1.7 s (at 31 rows, from 0.86 s to 0.20 s). Most of its checks need no
// pivot, so the average over the recent checks could not tell.
//
// The largest violation is looked for among rows of comparable length. On a
// chain of links x_(i+1) - x_i >= c_i with a row over three of its variables
// every fourth link, asserted at once, it walked the chain: each pivot moves
// the next link furthest out and substitutes the pivoted row into it, one
// term longer, so the check laid down x_k over x_0 and every link before it,
// row after row. The three-variable rows were pivoted on the way at bounds
// the links imply with room to spare, and repairing each of them later
// brought a link's slack back into every one of those long rows: a quarter
// of the links, each rewriting thousands of rows of thousands of terms, 70%
// of the run in the rewrites. Looking only among rows at most about four
// times as long as the shortest violated one, the short links are repaired
// first and the chain is joined piece by piece, as the short rows first would
// join it (5,000 links: from 70 s to 2.8 s, z3 4.5 s). Rows of up to 255 terms
// all count, so that tableaux of rows of the usual lengths search as before
// (a MIPLIB relaxation's rows have up to 119 terms); wide tableaux take any
// row, the long cost row included.
#include <algorithm>
#include <bit>

#include "smt/la/simplex.h"

namespace drev::la {

void Solver::update_violated(int32_t b, ValueVector &vals)
{
    if (in_bounds(b, value_at(vals, b))) {
        violated.erase(b);
    } else {
        violated.insert(b);
    }
}

void Solver::update(int32_t x, const DeltaValue &v, ValueVector &vals)
{
    if (verbosity > 1) *trace << "LA - update: " << x << ", " << v << "\n";
    const DeltaValue old = value_at(vals, x);
    if (const Tableau::Column *c = tableau.column(x)) {
        const DeltaValue diff = v - old;
        for (size_t k = 0; k < c->entries.size(); ++k) {
            const int32_t xi = c->entries[k].row;
            value_at(vals, xi).add_product(diff, tableau.column_coeff(*c, k));
            changed_vars.push_back(xi);
            update_violated(xi, vals);
        }
    }
    value_at(vals, x) = v;
    changed_vars.push_back(x);
}

void Solver::pivot_and_update(int32_t xi, int32_t xj, const DeltaValue &v, ValueVector &vals)
{
    ++pivot_count;
    if (verbosity > 1) *trace << "LA - pivot_and_update: " << xi << ", " << xj << ", " << v << "\n";
    scratch_number = tableau.row(xi)->coeff_of(xj).reciprocal();
    const DeltaValue theta = (v - value_at(vals, xi)) * scratch_number;
    value_at(vals, xi) = v;
    changed_vars.push_back(xi);
    value_at(vals, xj) += theta;
    changed_vars.push_back(xj);
    // The other rows of xj's column move by theta times their coefficient of
    // xj. The tableau hands each row over while it rewrites the column, so
    // the coefficient is looked up once for both purposes.
    struct Move {
        Solver *self;
        ValueVector *vals;
        const DeltaValue *theta;
    } move{this, &vals, &theta};
    tableau.pivot(xi, xj, [](void *ctx, int32_t xk, const Number &a) {
        Move &m = *static_cast<Move *>(ctx);
        m.self->value_at(*m.vals, xk).add_product(*m.theta, a);
        m.self->changed_vars.push_back(xk);
        m.self->update_violated(xk, *m.vals);
    }, &move);
}

int32_t Solver::select_leaving_var(ValueVector &vals, long n)
{
    const int64_t threshold = greedy_threshold_option != 0 ? greedy_threshold_option : greedy_threshold;
    const bool bland = n >= threshold;
    const bool furthest = n > short_rows_first_iterations || wide_real_tableau() ||
                          (!integer_vars && recent_pivots >= furthest_first_recent_pivots &&
                           tableau.row_count() >= furthest_first_rows);
    // The largest violation is looked for among the rows of the two
    // shortest length classes of the violated rows and every row of up to
    // furthest_any_length terms (wide tableaux take any row, see above).
    const bool by_length = furthest && !bland && !wide_real_tableau();
    const int floor_class = static_cast<int>(std::bit_width(furthest_any_length));
    int shortest_class = INT32_MAX, top_class = -1;
    long order = 0;
    selection_scratch.clear();
    int32_t best = -1;
    size_t best_len = 0;
    DeltaValue best_violation;
    for (int32_t x : violated.items()) {
        const DeltaValue &val = value_at(vals, x);
        const BoundEntry &b = stack(x).back();
        const bool below = val < b.lower, above = val > b.upper;
        if (bland) {
            if (below || above) {
                best = x;
                break;
            }
            continue;
        }
        if (!below && !above) {
            selection_scratch.push_back(x);
            continue;
        }
        const size_t len = tableau.row_length(x);
        if (by_length) {
            const int cls = static_cast<int>(std::bit_width(len));
            shortest_class = std::min(shortest_class, cls);
            ++order;
            // a row outside the window as it stands costs no subtraction
            if (cls > std::max(shortest_class + 1, floor_class)) continue;
            FurthestCandidate &slot = furthest_by_class[static_cast<size_t>(cls)];
            DeltaValue violation = below ? b.lower - val : val - b.upper;
            if (slot.var < 0 || violation > slot.violation) {
                slot.var = x;
                slot.order = order;
                slot.violation = std::move(violation);
            }
            top_class = std::max(top_class, cls);
            continue;
        }
        DeltaValue violation = below ? b.lower - val : val - b.upper;
        if (furthest) {
            if (best < 0 || violation > best_violation) {
                best = x;
                best_violation = violation;
            }
            continue;
        }
        if (best < 0 || len < best_len || (len == best_len && violation < best_violation)) {
            best = x;
            best_len = len;
            best_violation = violation;
        }
    }
    if (!selection_scratch.empty()) violated.erase_sorted(selection_scratch);
    if (by_length && top_class >= 0) {
        // the largest violation of the window, the first one scanned on ties
        const int last = std::min(top_class, std::max(shortest_class + 1, floor_class));
        const FurthestCandidate *pick = nullptr;
        for (int cls = 0; cls <= top_class; ++cls) {
            FurthestCandidate &c = furthest_by_class[static_cast<size_t>(cls)];
            if (c.var < 0) continue;
            if (cls <= last && (!pick || c.violation > pick->violation ||
                                (c.violation == pick->violation && c.order < pick->order))) {
                pick = &c;
            }
        }
        best = pick->var;
        for (int cls = 0; cls <= top_class; ++cls) furthest_by_class[static_cast<size_t>(cls)].var = -1;
    }
    return best;
}

int32_t Solver::select_entering_var(ValueVector &vals, int32_t xi, bool increase, long n)
{
    const int64_t threshold = greedy_threshold_option != 0 ? greedy_threshold_option : greedy_threshold;
    const bool bland = n >= threshold;
    int32_t best = -1;
    int32_t best_col = 0;
    for (const auto &t : tableau.row(xi)->terms) {
        const int32_t xj = t.var;
        if (xj == xi) continue;
        if (tableau.is_basic(xj)) {
            // A basic variable inside another row breaks the tableau's invariant.
            throw error("internal error: x" + std::to_string(xj) + " is basic inside the row of x" + std::to_string(xi));
        }
        const int s = t.coeff.sign();
        if (s == 0) continue;
        // xj must move the way that moves xi as asked: up when its
        // coefficient's sign agrees with the direction, down otherwise. Only
        // that bound is compared (the row of a wide tableau is scanned whole).
        const DeltaValue &val = value_at(vals, xj);
        const BoundEntry &b = stack(xj).back();
        const bool suitable = increase == (s > 0) ? val < b.upper : val > b.lower;
        if (!suitable) continue;
        if (bland) return xj;
        int32_t col = tableau.column_live(xj);
        if (best < 0 || col < best_col) {
            best = xj;
            best_col = col;
        }
    }
    return best;
}

// A new row's basic variable takes its value from the row twice: over the
// values and over the saved ones. Between checks the two differ where
// assertions moved non-basic variables; a saved value computed from the
// moved ones broke the row once a failed check restored the saved values
// (a basic slack off its row: its bound met, the difference it stands for
// violated, and the model wrong).
void Solver::compute_row_values(const LinearCombination &row, const std::vector<int32_t> &restored)
{
    auto evaluate = [&](int32_t b, const LinearCombination &r) {
        value_at(values, b) = evaluate_row(r, values, true);
        // Most variables hold the same value (mostly the same handle) in both
        // vectors: the row's saved value is then the one just computed, and
        // the second pass over its terms is spared.
        if (saved_values_agree(r)) {
            value_at(saved_values, b) = value_at(values, b);
        } else {
            value_at(saved_values, b) = evaluate_row(r, saved_values, true);
        }
        // the next check commits or restores it with the moved variables
        if (!(value_at(saved_values, b) == value_at(values, b))) changed_vars.push_back(b);
        update_violated(b, values);
    };
    for (int32_t b : restored) {
        if (const LinearCombination *r = tableau.row(b)) evaluate(b, *r);
    }
    const int32_t b = row.solved_var();
    if (const LinearCombination *r = tableau.row(b)) evaluate(b, *r);
    greedy_threshold = std::max<int64_t>(greedy_threshold, static_cast<int64_t>(tableau.row_count() + tableau.column_count()));
}

bool Solver::saved_values_agree(const LinearCombination &row) const
{
    const int32_t b = row.solved_var();
    for (const auto &t : row.terms) {
        if (t.var == b || t.var < 0) continue;
        const size_t x = static_cast<size_t>(t.var);
        const bool in_values = x < values.size(), in_saved = x < saved_values.size();
        if (in_values != in_saved) return false;
        if (!in_values) continue;
        const DeltaValue &v = values[x], &s = saved_values[x];
        if (v.word() != s.word() && !(v == s)) return false;
    }
    return true;
}

DeltaValue Solver::evaluate_row(const LinearCombination &row, ValueVector &vals, bool skip_basic) const
{
    const int32_t b = skip_basic ? row.solved_var() : INT32_MIN;
    Number r, d;
    for (const auto &t : row.terms) {
        if (t.var == b) continue;
        if (t.var < 0 || static_cast<size_t>(t.var) >= vals.size()) continue;
        const DeltaValue &v = vals[static_cast<size_t>(t.var)];
        if (v.is_infinite()) continue;
        // a zero part adds nothing: most values are integers, many zero
        if (!v.real().is_zero()) r += v.real() * t.coeff;
        if (!v.delta().is_zero()) d += v.delta() * t.coeff;
    }
    return DeltaValue::make(r, d);
}

bool Solver::has_delta_part(const LinearCombination &lc, ValueVector &vals) const
{
    return !evaluate_row(lc, vals, false).delta().is_zero();
}

} // namespace drev::la
