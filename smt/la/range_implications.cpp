// Bound propagation from tableau rows: the bounds of a row's non-basic
// variables force a range on its basic variable, which may decide bound
// constraints on it that are not asserted yet.
#include "smt/la/simplex.h"

namespace drev::la {

bool Solver::try_range_implications(int32_t x)
{
    const LinearCombination *row = tableau.row(x);
    if (!row) return true;
    DeltaValue cur_u, cur_l;
    bool any = false;
    for (const auto &t : row->terms) {
        if (t.var == x) continue;
        any = true;
        const BoundEntry &b = stack(t.var).back();
        const DeltaValue &ly = b.lower, &uy = b.upper;
        if (t.coeff.sign() < 0) {
            if (!cur_u.is_infinite()) cur_u += ly * t.coeff;
            if (!cur_l.is_infinite()) cur_l += uy * t.coeff;
        } else {
            if (!cur_u.is_infinite()) cur_u += uy * t.coeff;
            if (!cur_l.is_infinite()) cur_l += ly * t.coeff;
        }
    }
    if (!any && logger) {
        logger->section("LA") << set_level(2) << "LA - row without parametric terms, read as x" << x
                              << " = 0: " << print_linear_combination(*row, true) << LogEndl{};
    }
    if (cur_l.is_infinite() && cur_u.is_infinite()) return true;
    // Infinities pass through products unchanged; put their signs right.
    if (cur_u.is_infinite()) cur_u = DeltaValue::plus_infinity();
    if (cur_l.is_infinite()) cur_l = DeltaValue::minus_infinity();
    if (verbosity > 0) {
        *trace << "LA - try_range_implications, bounds on " << x << ": lower: " << cur_l << ", upper: " << cur_u
               << "\n";
    }
    const DeltaValue xl = lower_of(x), xu = upper_of(x);
    auto lit = constraints_on_var.find(x);
    if (lit == constraints_on_var.end() || lit->second.empty()) return true;
    for (int32_t c : lit->second) {
        auto rit = constraints.find(c);
        if (rit == constraints.end()) continue;
        ConstraintRecord &rec = rit->second;
        if (!(rec.flags & INACTIVE) || (rec.flags & INTERNAL) || (rec.flags & IMPLIED)) continue;
        const DeltaValue &b = rec.bound;
        bool implied = false, clash = false;
        int mode = 0;
        switch (rec.kind()) {
        case LOWER:
            implied = cur_l >= b;
            clash = implied && b > xu;
            mode = 1;
            break;
        case UPPER:
            implied = cur_u <= b;
            clash = implied && b < xl;
            mode = 3;
            break;
        case EQUAL:
            if (proofs_enabled) continue;
            implied = cur_u == cur_l && cur_l == b;
            clash = implied && (b < xl || b > xu);
            mode = 2;
            break;
        case DISEQUAL:
            if (proofs_enabled) continue;
            if (cur_l > b && cur_l <= xu) {
                implied = true;
                mode = 1;
            } else if (cur_u < b && cur_u >= xl) {
                implied = true;
                mode = 3;
            }
            break;
        default:
            continue;
        }
        if (!implied) continue;
        Proof *proof = nullptr;
        if (clash) {
            explain_row_bound(*row, mode, conflict, &proof);
            int32_t own;
            if (rec.kind() == LOWER) {
                own = upper_constraint(x);
            } else if (rec.kind() == UPPER) {
                own = lower_constraint(x);
            } else {
                own = b < xl ? lower_constraint(x) : upper_constraint(x);
            }
            conflict.push_back(own);
            if (verbosity > 0) {
                *trace << "LA - try_range_implications found a conflict: " << c << " is implied by equation "
                       << print_linear_combination(*row, true) << ", but is inconsistent with this state\n";
            }
            inconsistent = true;
            if (proof) Proof::release(proof);
            return false;
        }
        ImplicationRecord &r = next_implication_slot();
        r.constraint_id = c;
        r.trail_length = trail.size();
        explain_row_bound(*row, mode, r.reasons, &proof);
        rec.flags |= IMPLIED;
        if (verbosity > 0) {
            *trace << "LA - try_range_implications, constraint " << c << " is implied by: ";
            for (int32_t q : r.reasons) *trace << q << " ";
            *trace << "\nEquation used: " << print_linear_combination(*row, true) << "\ncur_l: " << cur_l
                   << ", cur_u: " << cur_u << ", x_lower: " << xl << ", x_upper: " << xu << "\n";
        }
        if (proofs_enabled) implication_proofs.push_back({c, new LaCombImp(c, 0, proof)});
    }
    return true;
}

void Solver::explain_row_bound(const LinearCombination &row, int mode, std::vector<int32_t> &reasons, Proof **proof)
{
    explanation_scratch.clear();
    reasons.clear();
    std::vector<std::pair<Number *, Proof *>> pairs;
    const int32_t x = row.solved_var();
    auto use = [&](int32_t y, const Number &a, bool lower) {
        const BoundEntry &b = stack(y).back();
        if (lower ? b.lower.is_infinite() : b.upper.is_infinite()) return;
        int32_t id = lower ? lower_constraint(y) : upper_constraint(y);
        if (explanation_scratch.insert(id)) reasons.push_back(id);
        if (proofs_enabled) pairs.push_back({new Number(a.abs()), get_hypothesis(id, lower)});
    };
    for (const auto &t : row.terms) {
        if (t.var == x) continue;
        const bool neg = t.coeff.sign() < 0;
        if (mode == 1) {
            use(t.var, t.coeff, !neg);
        } else if (mode == 3) {
            use(t.var, t.coeff, neg);
        } else {
            use(t.var, t.coeff, !neg);
            use(t.var, t.coeff, neg);
        }
    }
    if (!proofs_enabled || !proof) return;
    if (pairs.empty()) {
        *proof = nullptr;
    } else if (pairs.size() == 1) {
        if (*pairs[0].first == 1) {
            delete pairs[0].first;
            *proof = pairs[0].second;
        } else {
            pairs[0].second->retain();
            *proof = new LaComb(pairs[0].first, pairs[0].second, new Number(0), pairs[0].second);
        }
    } else {
        Proof *p = new LaComb(pairs[0].first, pairs[0].second, pairs[1].first, pairs[1].second);
        for (size_t i = 2; i < pairs.size(); ++i) p = new LaComb(nullptr, p, pairs[i].first, pairs[i].second);
        *proof = p;
    }
}

} // namespace drev::la
