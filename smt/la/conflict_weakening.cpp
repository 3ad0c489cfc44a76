// Weakening of row conflicts and of the reasons of bounds that rows imply.
// A row x = sum a_j y_j conflicts when, with every
// y_j on the bound that blocks x, the sum stays beyond x's violated bound:
// the margin by which it does is the conflict's slack. Any asserted bound on
// y_j (or x) that is weaker than the one in force by less than the remaining
// slack keeps the conflict: the row still cannot reach the bound. The bounds
// in force are often the strongest and the latest ones (an equality made true
// by a decision), while a weaker one was asserted at a lower level, or is an
// inequality that covers more assignments than the equality it follows from.
// The clause learnt from the weakened conflict then excludes more of the
// search: on a MIPLIB relaxation whose equalities x = c choose among a few
// constants, naming "x >= c" in place of "x = c" lets one clause rule out
// every constant at least c.
//
// The slack goes first to the bounds of the highest levels: those are the
// literals the learnt clause keeps; bounds of level 0 drop out of it anyway.
//
// Short rows keep their bounds: the rows of timed systems (differences of
// clocks, three or four terms) have little slack to spend, and their
// weakened conflicts and implications only redirected the searches of the
// model checker (Fischer's protocol for 7 processes under k-induction took
// a tenth to a sixth longer); a MIPLIB relaxation searched the same with
// rows of fewer than 15 terms left alone. An implication keeps its bound
// while the row's range still reaches it: there the margin is the slack.
#include <algorithm>

#include "smt/la/simplex.h"

namespace drev::la {

void Solver::weaken_row_conflict(int32_t x, bool upper_violated)
{
    const LinearCombination *row = tableau.row(x);
    if (!row || conflict.empty()) return;
    if (row->terms.size() < weaken_min_row_terms) return;
    std::vector<WeakenPart> &parts = weaken_scratch;
    parts.clear();
    // x's own bound comes first in the conflict, then the terms in row order
    // (the order explain_row_conflict wrote them in).
    const DeltaValue own = upper_violated ? upper_of(x) : lower_of(x);
    if (own.is_infinite()) return;
    parts.push_back({x, Number(1), !upper_violated, own, 0});
    DeltaValue sum;
    size_t k = 1;
    for (const auto &t : row->terms) {
        if (t.var == x || t.coeff.is_zero()) continue;
        if (k >= conflict.size()) return;
        const bool pos = t.coeff.sign() > 0;
        const bool use_lower = upper_violated ? pos : !pos;
        const DeltaValue &b = use_lower ? lower_of(t.var) : upper_of(t.var);
        if (b.is_infinite()) return;
        sum.add_product(b, t.coeff);
        parts.push_back({t.var, pos ? t.coeff : -t.coeff, use_lower, b, k});
        ++k;
    }
    if (k != conflict.size()) return;
    weaken_bounds(parts, upper_violated ? sum - own : own - sum, true, conflict);
}

void Solver::weaken_row_reasons(const LinearCombination &row, bool lower_end, const DeltaValue &slack, bool strict,
                                std::vector<int32_t> &reasons)
{
    if (row.terms.size() < weaken_min_row_terms) return;
    std::vector<WeakenPart> &parts = weaken_scratch;
    parts.clear();
    const int32_t x = row.solved_var();
    size_t k = 0;
    // the terms in the order explain_row_bound named their bounds
    for (const auto &t : row.terms) {
        if (t.var == x) continue;
        const bool neg = t.coeff.sign() < 0;
        const bool use_lower = lower_end ? !neg : neg;
        const DeltaValue &b = use_lower ? lower_of(t.var) : upper_of(t.var);
        if (b.is_infinite() || k >= reasons.size()) return;
        parts.push_back({t.var, t.coeff.abs(), use_lower, b, k});
        ++k;
    }
    if (k != reasons.size()) return;
    weaken_bounds(parts, slack, strict, reasons);
}

void Solver::weaken_bounds(std::vector<WeakenPart> &parts, DeltaValue slack, bool strict, std::vector<int32_t> &ids)
{
    if (strict ? !(slack > DeltaValue::zero()) : slack < DeltaValue::zero()) return;
    for (WeakenPart &p : parts) {
        auto it = constraints.find(ids[p.index]);
        p.level = it == constraints.end() ? 0 : it->second.level;
        p.equal = it == constraints.end() || it->second.kind() == EQUAL;
    }
    std::stable_sort(parts.begin(), parts.end(), [](const WeakenPart &a, const WeakenPart &b) { return a.level > b.level; });
    for (const WeakenPart &p : parts) {
        if (p.level == 0) break;
        const int32_t current = ids[p.index];
        int32_t best = current;
        uint32_t best_level = p.level;
        bool best_equal = p.equal;
        DeltaValue best_loss;
        for (int32_t kid : constraints_of(p.var)) {
            if (kid == current) continue;
            auto kit = constraints.find(kid);
            if (kit == constraints.end()) continue;
            const ConstraintRecord &rec = kit->second;
            if (rec.flags & INACTIVE) continue;
            const uint8_t kind = rec.kind();
            if (kind != EQUAL && kind != (p.lower ? LOWER : UPPER)) continue;
            if (p.lower ? rec.bound > p.bound : rec.bound < p.bound) continue;
            const bool equal = kind == EQUAL;
            // lowest level first, then an inequality before an equality
            if (rec.level > best_level || (rec.level == best_level && equal && !best_equal)) continue;
            const DeltaValue loss = (p.lower ? p.bound - rec.bound : rec.bound - p.bound) * p.weight;
            if (strict ? !(loss < slack) : loss > slack) continue;
            // on a tie, the weaker bound
            if (rec.level == best_level && equal == best_equal && best != current && !(loss > best_loss)) continue;
            best = kid;
            best_level = rec.level;
            best_equal = equal;
            best_loss = loss;
        }
        if (best == current) continue;
        ids[p.index] = best;
        slack = slack - best_loss;
    }
}

} // namespace drev::la
