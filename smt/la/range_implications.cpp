// Bound propagation from tableau rows: the bounds of a row's non-basic
// variables force a range on its basic variable, which may decide bound
// constraints on it that are not asserted yet; and the bounds of all the
// row's other variables force a range on each non-basic one.
#include "smt/la/simplex.h"

namespace drev::la {

bool Solver::try_range_implications(int32_t x)
{
    const LinearCombination *row = tableau.row(x);
    if (!row) return true;
    // (a row holds its basic variable: alone, it has no other term)
    if (logger && row->terms.size() <= 1) {
        logger->section("LA") << set_level(2) << "LA - row without parametric terms, read as x" << x
                              << " = 0: " << print_linear_combination(*row, true) << LogEndl{};
    }
    // The range only serves constraints on x still open; the sums below
    // cost a product per term, and most basic variables of a check have
    // none (the rows of slacks whose atoms are all assigned).
    if (!may_have_open(x)) return true;
    DeltaValue cur_u, cur_l;
    for (const auto &t : row->terms) {
        if (t.var == x) continue;
        const BoundEntry &b = stack(t.var).back();
        const DeltaValue &ly = b.lower, &uy = b.upper;
        if (t.coeff.sign() < 0) {
            cur_u.add_product(ly, t.coeff);
            cur_l.add_product(uy, t.coeff);
        } else {
            cur_u.add_product(uy, t.coeff);
            cur_l.add_product(ly, t.coeff);
        }
        if (cur_l.is_infinite() && cur_u.is_infinite()) return true;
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
    // the open constraints the range may decide, in the order they were told
    using Range = BoundIndex::Range;
    ask_open(LOWER, Range::AT_MOST, cur_l);
    ask_open(UPPER, Range::AT_LEAST, cur_u);
    if (!proofs_enabled) {
        if (cur_u == cur_l) ask_open(EQUAL, Range::EQUAL, cur_l);
        if (cur_l <= xu) ask_open(DISEQUAL, Range::BELOW, cur_l);
        if (cur_u >= xl) ask_open(DISEQUAL, Range::ABOVE, cur_u);
    }
    bool consistent = true;
    visit_open(x, [&](int32_t c, ConstraintRecord &rec) {
        if (!open_flags(rec.flags)) return true;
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
            if (proofs_enabled) return true;
            implied = cur_u == cur_l && cur_l == b;
            clash = implied && (b < xl || b > xu);
            mode = 2;
            break;
        case DISEQUAL:
            if (proofs_enabled) return true;
            if (cur_l > b && cur_l <= xu) {
                implied = true;
                mode = 1;
            } else if (cur_u < b && cur_u >= xl) {
                implied = true;
                mode = 3;
            }
            break;
        default:
            return true;
        }
        if (!implied) return true;
        if (clash) {
            explain_row_bound(*row, mode, conflict);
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
            consistent = false;
            return false;
        }
        ImplicationRecord &r = next_implication_slot();
        r.constraint_id = c;
        r.trail_length = trail.size();
        explain_row_bound(*row, mode, r.reasons);
        if (weakening() && mode != 2) {
            // x >= b (or x > b) needs cur_l at least (above) b; x <= b the same of cur_u
            weaken_row_reasons(*row, mode == 1, mode == 1 ? cur_l - b : b - cur_u, rec.kind() == DISEQUAL, r.reasons);
        }
        rec.flags |= IMPLIED;
        if (verbosity > 0) {
            *trace << "LA - try_range_implications, constraint " << c << " is implied by: ";
            for (int32_t q : r.reasons) *trace << q << " ";
            *trace << "\nEquation used: " << print_linear_combination(*row, true) << "\ncur_l: " << cur_l
                   << ", cur_u: " << cur_u << ", x_lower: " << xl << ", x_upper: " << xu << "\n";
        }
        if (proofs_enabled) implication_proofs.push_back({c, new LaCombImp(c, 0, row_bound_proof(r.reasons))});
        return true;
    });
    return consistent;
}

void Solver::explain_row_bound(const LinearCombination &row, int mode, std::vector<int32_t> &reasons)
{
    explanation_scratch.clear();
    reasons.clear();
    row_bound_parts.clear();
    const int32_t x = row.solved_var();
    auto use = [&](int32_t y, const Number &a, bool lower) {
        const BoundEntry &b = stack(y).back();
        if (lower ? b.lower.is_infinite() : b.upper.is_infinite()) return;
        int32_t id = lower ? lower_constraint(y) : upper_constraint(y);
        const bool fresh = explanation_scratch.insert(id);
        if (fresh) reasons.push_back(id);
        if (proofs_enabled) {
            // both sides of an equality name it once
            const size_t at = fresh ? reasons.size() - 1
                                    : size_t(std::find(reasons.begin(), reasons.end(), id) - reasons.begin());
            row_bound_parts.push_back({a.abs(), at, lower});
        }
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
}

Proof *Solver::row_bound_proof(const std::vector<int32_t> &reasons)
{
    // the bounds named now, which weakening may have put in place of those
    // in force: the same variables and sides, the same coefficients
    const std::vector<RowBoundPart> &parts = row_bound_parts;
    auto hyp = [&](const RowBoundPart &p) { return get_hypothesis(reasons[p.index], p.lower); };
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) {
        if (parts[0].weight == 1) return hyp(parts[0]);
        Proof *h = hyp(parts[0]);
        h->retain();
        return new LaComb(new Number(parts[0].weight), h, new Number(0), h);
    }
    Proof *p = new LaComb(new Number(parts[0].weight), hyp(parts[0]), new Number(parts[1].weight), hyp(parts[1]));
    for (size_t i = 2; i < parts.size(); ++i) p = new LaComb(nullptr, p, new Number(parts[i].weight), hyp(parts[i]));
    return p;
}

namespace {

// The sum of a row's terms at the ends of their ranges: the finite part and
// the number of terms with an infinite end, and the one such term while
// there is a single one.
struct RowSum {
    DeltaValue finite;
    int infinite = 0;
    int32_t infinite_var = 0;
    void add(int32_t var, const DeltaValue &end, const Number &a)
    {
        if (end.is_infinite()) {
            ++infinite;
            infinite_var = var;
        } else {
            finite.add_product(end, a);
        }
    }
    // The sum without var's term (whose end contributes `own`), or null
    // when another term's end is infinite.
    bool without(int32_t var, const DeltaValue &own, const Number &a, DeltaValue &out) const
    {
        if (infinite > 1 || (infinite == 1 && infinite_var != var)) return false;
        out = finite;
        if (!own.is_infinite()) out.add_product(own, -a);
        return true;
    }
};

} // namespace

void Solver::try_column_implications(int32_t x)
{
    const LinearCombination *row = tableau.row(x);
    if (!row || proofs_enabled) return;
    // Read as 0 = -x + sum a*y: each term's range comes from its variable's
    // bounds, and a*y is the negated sum of the other terms.
    const BoundEntry &bx = stack(x).back();
    // First what decides whether the sums are worth making, read off the
    // bounds alone: the infinite ends (two on each side leave every term
    // unbounded), a term with constraints, and one with a bound still open.
    // Few rows pass, and the sums were most of the cost of the rest.
    int low_infinite = bx.upper.is_infinite() ? 1 : 0, high_infinite = bx.lower.is_infinite() ? 1 : 0;
    bool wanted = false;
    for (const auto &t : row->terms) {
        if (t.var == x) continue;
        const BoundEntry &b = stack(t.var).back();
        const bool pos = t.coeff.sign() > 0;
        low_infinite += (pos ? b.lower : b.upper).is_infinite() ? 1 : 0;
        high_infinite += (pos ? b.upper : b.lower).is_infinite() ? 1 : 0;
        if (!wanted) wanted = !constraints_of(t.var).empty();
        if (low_infinite > 1 && high_infinite > 1) return;
    }
    if (!wanted) return;
    // Only variables with a constraint still open are worth the sums. An
    // implication below closes constraints of its own variable only, so the
    // answers are the same when asked ahead of the walk.
    std::vector<uint8_t> &open = column_open_scratch;
    open.clear();
    bool any_open = false;
    for (const auto &t : row->terms) {
        const bool o = t.var != x && has_open_bound(t.var);
        open.push_back(o ? 1 : 0);
        any_open |= o;
    }
    if (!any_open) return;
    RowSum low, high;
    low.add(x, bx.upper, Number(-1));
    high.add(x, bx.lower, Number(-1));
    for (const auto &t : row->terms) {
        if (t.var == x) continue;
        const BoundEntry &b = stack(t.var).back();
        const bool pos = t.coeff.sign() > 0;
        low.add(t.var, pos ? b.lower : b.upper, t.coeff);
        high.add(t.var, pos ? b.upper : b.lower, t.coeff);
    }
    DeltaValue rest_low, rest_high;
    for (size_t i = 0; i < row->terms.size(); ++i) {
        const auto &t = row->terms[i];
        if (!open[i]) continue;
        const BoundEntry &b = stack(t.var).back();
        const bool pos = t.coeff.sign() > 0;
        // a*y lies in [-(high without y), -(low without y)].
        const bool has_upper = low.without(t.var, pos ? b.lower : b.upper, t.coeff, rest_low);
        const bool has_lower = high.without(t.var, pos ? b.upper : b.lower, t.coeff, rest_high);
        if (!has_upper && !has_lower) continue;
        const Number inv = t.coeff.reciprocal();
        // Bounds of y itself: dividing by a negative a swaps the ends.
        DeltaValue y_upper, y_lower;
        bool y_has_upper = false, y_has_lower = false;
        if (has_upper) {
            (pos ? y_upper : y_lower) = rest_low * (-inv);
            (pos ? y_has_upper : y_has_lower) = true;
        }
        if (has_lower) {
            (pos ? y_lower : y_upper) = rest_high * (-inv);
            (pos ? y_has_lower : y_has_upper) = true;
        }
        // the open bounds these may decide, in the order they were told
        if (y_has_upper) ask_open(UPPER, BoundIndex::Range::AT_LEAST, y_upper);
        if (y_has_lower) ask_open(LOWER, BoundIndex::Range::AT_MOST, y_lower);
        visit_open(t.var, [&](int32_t c, ConstraintRecord &rec) {
            if (!open_bound(rec)) return true;
            bool upper_end;
            if (rec.kind() == UPPER && y_has_upper && y_upper <= rec.bound) {
                upper_end = true;
            } else if (rec.kind() == LOWER && y_has_lower && y_lower >= rec.bound) {
                upper_end = false;
            } else {
                return true;
            }
            // A bound that its variable's own bounds contradict is left to
            // the check (a feasible assignment never meets one).
            if (upper_end ? rec.bound < b.lower : rec.bound > b.upper) return true;
            ImplicationRecord &r = next_implication_slot();
            r.constraint_id = c;
            r.trail_length = trail.size();
            explain_column_bound(*row, t.var, upper_end == pos, r.reasons);
            rec.flags |= IMPLIED;
            if (verbosity > 0) {
                *trace << "LA - try_column_implications, constraint " << c << " on x" << t.var
                       << " is implied by the row of x" << x << "\n";
            }
            return true;
        });
    }
}

void Solver::explain_column_bound(const LinearCombination &row, int32_t y, bool term_upper,
                                  std::vector<int32_t> &reasons)
{
    // The upper end of a*y comes from x's upper bound and the lower ends of
    // the other terms; its lower end from the opposite ones.
    explanation_scratch.clear();
    reasons.clear();
    auto use = [&](int32_t v, bool lower) {
        const int32_t id = lower ? lower_constraint(v) : upper_constraint(v);
        if (id >= 0 && explanation_scratch.insert(id)) reasons.push_back(id);
    };
    const int32_t x = row.solved_var();
    use(x, !term_upper);
    for (const auto &t : row.terms) {
        if (t.var == x || t.var == y) continue;
        const bool pos = t.coeff.sign() > 0;
        use(t.var, term_upper ? pos : !pos);
    }
}

} // namespace drev::la
