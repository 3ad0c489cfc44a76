// The full check on top of the simplex loop: disequalities by temporary
// strict bounds, commit and restore of the assignment, value queries and the
// construction of a rational model from values with infinitesimal parts.
#include <algorithm>
#include <map>

#include "smt/la/simplex.h"

namespace drev::la {

namespace {
struct DeltaLess {
    bool operator()(const DeltaValue &a, const DeltaValue &b) const { return DeltaValue::compare(a, b) < 0; }
};

// The deduction level comes back on every way out (a termination request
// may leave a check by exception).
struct RestoreLevel {
    int32_t &slot;
    int32_t saved;
    ~RestoreLevel() { slot = saved; }
};

bool is_integral(const DeltaValue &v) { return !v.is_infinite() && v.delta().is_zero() && v.real().is_integer(); }
} // namespace

void Solver::restore_changed(const ValueVector &from)
{
    for (int32_t v : changed_vars) {
        value_at(values, v) = static_cast<size_t>(v) < from.size() ? from[static_cast<size_t>(v)] : DeltaValue();
    }
}

void Solver::settle_restored(const std::vector<int32_t> &restored)
{
    // After skipped checks the restored values are those of an older
    // successful check, from before assertions that moved some non-basic
    // variables onto their new bounds; such a variable would sit outside a
    // bound that is still asserted, where no later check looks. It goes back
    // onto the bound it violates (the rows follow), and a basic variable
    // outside its bounds is marked violated. The moves are committed, so
    // that the next failed check keeps them.
    changed_vars.clear();
    for (int32_t v : restored) {
        if (tableau.is_eliminated(v)) continue;
        if (tableau.row(v) != nullptr) {
            update_violated(v, values);
            continue;
        }
        onto_bounds(v);
    }
    for (int32_t v : changed_vars) value_at(saved_values, v) = value_at(values, v);
}

bool Solver::refresh_values()
{
    if (!values_stale) return !inconsistent;
    // the graph derived every implication the rows would give
    RestoreLevel restore{deduction_level, deduction_level};
    deduction_level = 0;
    return solve(true);
}

bool Solver::solve(bool skip_disequalities)
{
    values_stale = false;
    clear_value_cache();
    bool ok = check(values);
    if (ok && !disequalities.empty() && !skip_disequalities) ok = do_check_disequalities();
    if (ok && deduction_level != 0) {
        const std::vector<int32_t> cands = range_candidates.items();
        const bool columns = column_implications();
        for (int32_t v : cands) {
            if (!tableau.is_basic(v)) continue;
            if (!try_range_implications(v)) {
                ok = false;
                break;
            }
            if (columns) try_column_implications(v);
        }
    }
    if (ok) {
        for (int32_t v : changed_vars) {
            const DeltaValue &val = value_at(values, v);
            value_at(saved_values, v) = val;
            if (integral_model) integral_model = is_integral(val);
        }
        skipped_since_commit = false;
    } else {
        restore_changed(saved_values);
        if (skipped_since_commit) {
            const std::vector<int32_t> restored = changed_vars;
            settle_restored(restored);
        }
    }
    changed_vars.clear();
    range_candidates.clear();
    return ok;
}

bool Solver::do_check_disequalities()
{
    std::vector<int32_t> saved_changed;
    saved_changed.swap(changed_vars);
    if (verbosity >= 1) *trace << "LA - do_check_disequalities:\n";
    const DeltaValue delta1 = DeltaValue::make(Number(0), 1);
    bool have_backup = false;
    ValueVector backup;
    bool result = true;
    for (size_t k = disequalities.size(); k-- > 0;) {
        const int32_t id = disequalities[k];
        const ConstraintRecord &rec = constraints[id];
        const int32_t x = rec.var;
        const DeltaValue c = rec.bound;
        if (verbosity >= 2) *trace << "disequality is: " << id << ", var: " << x << ", bound: " << c << "\n";
        if (value_at(values, x) != c) {
            if (verbosity >= 2) {
                *trace << "  OK, cur_beta_[" << x << "] = " << value_at(values, x) << ", bound = " << c << "\n";
            }
            continue;
        }
        if (!have_backup) {
            backup = values;
            have_backup = true;
        }
        // Lower side: x <= c - delta.
        conflict.clear();
        const DeltaValue below = c - delta1;
        if (verbosity >= 2) *trace << "constr: " << id << ", push_upper_bound: " << below << "\n";
        size_t before = stack(x).size();
        push_upper_bound(id, &below, true);
        bool pushed = stack(x).size() > before;
        if (check(values)) {
            if (pushed) pop_top_bound(x);
            continue;
        }
        std::vector<int32_t> s1 = conflict;
        std::sort(s1.begin(), s1.end());
        restore_changed(backup);
        changed_vars.clear();
        Proof *p1 = conflict_proof;
        conflict_proof = nullptr;
        conflict.clear();
        if (verbosity >= 2) {
            *trace << "conflict for upper bound: ";
            for (int32_t q : s1) *trace << q << " ";
            *trace << "\nvar_bounds[" << x << "]: " << lower_of(x) << ", " << upper_of(x) << "\n";
        }
        if (pushed) pop_top_bound(x);
        if (verbosity >= 2) *trace << "restored bounds: " << lower_of(x) << ", " << upper_of(x) << "\n";
        // Upper side: x >= c + delta.
        const DeltaValue above = c + delta1;
        if (verbosity >= 2) *trace << "constr: " << id << ", push_lower_bound: " << above << "\n";
        inconsistent = false;
        before = stack(x).size();
        push_lower_bound(id, &above, true);
        pushed = stack(x).size() > before;
        if (check(values)) {
            if (pushed) pop_top_bound(x);
            if (p1) Proof::release(p1);
            continue;
        }
        restore_changed(backup);
        changed_vars.clear();
        Proof *p2 = conflict_proof;
        conflict_proof = nullptr;
        if (verbosity >= 2) {
            *trace << "conflict for lower bound: ";
            for (int32_t q : s1) *trace << q << " ";
            *trace << "\nvar_bounds[" << x << "]: " << lower_of(x) << ", " << upper_of(x) << "\n";
        }
        std::vector<int32_t> u = s1;
        u.insert(u.end(), conflict.begin(), conflict.end());
        std::sort(u.begin(), u.end());
        u.erase(std::unique(u.begin(), u.end()), u.end());
        conflict = u;
        if (pushed) pop_top_bound(x);
        if (verbosity >= 2) *trace << "restored bounds: " << lower_of(x) << ", " << upper_of(x) << "\n";
        if (proofs_enabled) {
            set_conflict_proof(new LaNeq(id, p1, p2));
        } else {
            if (p1) Proof::release(p1);
            if (p2) Proof::release(p2);
        }
        if (verbosity >= 1) {
            *trace << "LA - do_check_disequalities, conflict for disequality " << id << ": ";
            for (int32_t q : conflict) *trace << q << " ";
            *trace << "\n";
        }
        inconsistent = true;
        failed_disequality = id;
        result = false;
        break;
    }
    if (have_backup) values = backup;
    changed_vars.swap(saved_changed);
    if (result) {
        inconsistent = false;
        conflict.clear();
    }
    return result;
}

// The value of a sum: lc plus its constant, a variable without a value
// taken as 0 (as the adaptor hands such a variable out).
DeltaValue Solver::sum_value(const LinearCombination &lc)
{
    Number r = lc.constant() ? *lc.constant() : Number(0), d;
    for (const auto &t : lc.terms) {
        DeltaValue v;
        if (!get_value(t.var, v)) continue;
        r += t.coeff * v.real();
        d += t.coeff * v.delta();
    }
    return DeltaValue::make(r, d);
}

void Solver::build_model(const std::vector<LinearCombination> &diseqs, const std::vector<LinearCombination> &sums,
                         const std::function<bool(int32_t)> &is_int)
{
    model.clear();
    selection_scratch.clear();
    // The temporary bounds of the adjustment are popped on every way out, also
    // when it gives up: later checks must not obey them.
    struct PopTemporaries {
        Solver &s;
        ~PopTemporaries()
        {
            for (int32_t v : s.selection_scratch) s.pop_top_bound(v);
            s.selection_scratch.clear();
        }
    };
    Number delta(1);
    // the variables set aside that the pins of the adjustment brought back
    std::vector<int32_t> brought;
    {
        PopTemporaries guard{*this};
        adjust_model_for_disequalities(diseqs, sums, selection_scratch, is_int, &brought);
        bool have = false;
        for (size_t i = 0; i < bounds.size(); ++i) {
            if (bounds[i].empty()) continue;
            const int32_t v = static_cast<int32_t>(i);
            const DeltaValue &beta = value_at(values, v);
            const BoundEntry &b = bounds[i].back();
            auto candidate = [&](const Number &c) {
                if (!have || c < delta) delta = c;
                have = true;
            };
            if (!b.lower.is_infinite() && b.lower.real() < beta.real() && beta.delta() < b.lower.delta()) {
                candidate((beta.real() - b.lower.real()) / (b.lower.delta() - beta.delta()));
            }
            if (!b.upper.is_infinite() && beta.real() < b.upper.real() && b.upper.delta() < beta.delta()) {
                candidate((b.upper.real() - beta.real()) / (beta.delta() - b.upper.delta()));
            }
        }
    }
    // Their rows give them the values they have in the tableau, also in
    // the model below (which reads a variable set aside from its row).
    set_aside_again(brought);
    std::map<DeltaValue, std::vector<int32_t>, DeltaLess> groups;
    const size_t slots = std::max(bounds.size(), values.size());
    for (size_t i = 0; i < slots; ++i) {
        DeltaValue v;
        if (get_value(static_cast<int32_t>(i), v)) groups[v].push_back(static_cast<int32_t>(i));
    }
    const std::vector<int32_t> elim = tableau.eliminated_vars();
    for (int32_t x : elim) {
        DeltaValue v;
        if (get_value(x, v)) groups[v].push_back(x);
    }
    // one sum for each value that no variable has
    std::map<DeltaValue, size_t, DeltaLess> sum_groups;
    for (size_t i = 0; i < sums.size(); ++i) {
        const DeltaValue v = sum_value(sums[i]);
        if (!groups.count(v)) sum_groups.emplace(v, i);
    }
    const long limit = std::max<long>(100, static_cast<long>(slots));
    for (long counter = 0;;) {
        for (size_t i = 0; i < slots; ++i) {
            if (i >= values.size()) break;
            const DeltaValue &beta = values[i];
            model[static_cast<int32_t>(i)] = beta.real() + delta * beta.delta();
        }
        for (int32_t x : elim) {
            const LinearCombination *row = tableau.eliminated_row(x);
            Number sum;
            for (const auto &t : row->terms) {
                if (t.var == x) continue;
                auto it = model.find(t.var);
                if (it != model.end()) sum += t.coeff * it->second;
            }
            model[x] = sum;
        }
        bool collide = false;
        std::vector<Number> firsts;
        firsts.reserve(groups.size());
        for (auto &[val, vars] : groups) {
            const Number &m = model[vars.front()];
            firsts.push_back(m);
            if (!val.delta().is_zero() &&
                std::binary_search(interface_numerals.begin(), interface_numerals.end(), m))
                collide = true;
        }
        for (const auto &[val, i] : sum_groups) {
            Number m = sums[i].constant() ? *sums[i].constant() : Number(0);
            for (const auto &t : sums[i].terms) {
                auto it = model.find(t.var);
                if (it != model.end()) m += t.coeff * it->second;
            }
            if (!val.delta().is_zero() &&
                std::binary_search(interface_numerals.begin(), interface_numerals.end(), m))
                collide = true;
            firsts.push_back(std::move(m));
        }
        std::sort(firsts.begin(), firsts.end());
        for (size_t i = 1; i < firsts.size() && !collide; ++i) collide = firsts[i - 1] == firsts[i];
        for (size_t i = 0; i < diseqs.size() && !collide; ++i) {
            Number sum;
            for (const auto &t : diseqs[i].terms) sum += t.coeff * model[t.var];
            const Number *c = diseqs[i].constant();
            if (sum == (c ? *c : Number(0))) collide = true;
        }
        if (!collide) return;
        if (++counter > limit) throw Exception("build_model") << ": too many iterations";
        model.clear();
        delta /= Number(2);
    }
}

bool Solver::get_model_value(int32_t var, Number &out) const
{
    auto it = model.find(var);
    if (it == model.end()) return false;
    out = it->second;
    return true;
}

bool Solver::get_value(int32_t var, DeltaValue &out)
{
    auto it = value_cache.find(var);
    if (it != value_cache.end()) {
        out = it->second;
        return true;
    }
    if (!tableau.is_eliminated(var)) {
        if (var < 0 || static_cast<size_t>(var) >= values.size()) return false;
        out = values[static_cast<size_t>(var)];
        return true;
    }
    const LinearCombination *row = tableau.eliminated_row(var);
    Number r, d;
    for (const auto &t : row->terms) {
        if (t.var == var) continue;
        DeltaValue v;
        if (!get_value(t.var, v)) continue;
        r += t.coeff * v.real();
        d += t.coeff * v.delta();
    }
    out = DeltaValue::make(r, d);
    value_cache[var] = out;
    return true;
}

bool Solver::values_equal(int32_t x, int32_t y)
{
    DeltaValue a, b;
    return get_value(x, a) && get_value(y, b) && a == b;
}

namespace {
Number floor_of(const Number &r)
{
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), r.get_num().get_mpz_t(), r.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}
} // namespace

bool Solver::get_value_floor(int32_t var, Number &out)
{
    DeltaValue v;
    get_value(var, v);
    if (v.real().is_integer()) {
        out = v.real();
        if (v.delta().sign() < 0) out -= 1;
    } else {
        out = floor_of(v.real());
    }
    return true;
}

// The bounds that keep the asserted disequalities move values: a promise
// that held by an infinitesimal only must not come to hold with equality, nor
// may a sum come to share its value with a term (another sum, an interface
// variable) that was valued apart from it, since the combination asked about
// neither.
void Solver::adjust_model_for_disequalities(const std::vector<LinearCombination> &diseqs,
                                            const std::vector<LinearCombination> &sums,
                                            std::vector<int32_t> &pushed_vars,
                                            const std::function<bool(int32_t)> &is_int,
                                            std::vector<int32_t> *brought)
{
    if (disequalities.empty()) return;
    // The searches below re-solve over the rationals: left free, a variable
    // of integer sort moved by a fraction to make room for a disequality
    // (x' = x + i with x' != 4 gave i = 5/2). Pinned, the moves go to the
    // real variables only; the caller has made sure that every disequality
    // can be met so (see disequality_unmet_with_pinned). The pins are
    // listed after the searches' entries, which the retries pop.
    std::vector<int32_t> pinned;
    struct ListPins {
        std::vector<int32_t> &pinned, &pushed;
        ~ListPins() { pushed.insert(pushed.end(), pinned.begin(), pinned.end()); }
    } list_pins{pinned, pushed_vars};
    if (is_int) pin_values(is_int, pinned, brought);
    std::vector<bool> watch(diseqs.size());
    for (size_t i = 0; i < diseqs.size(); ++i) watch[i] = has_delta_part(diseqs[i], values);
    // the values of the sums and of the interface variables before the move
    std::vector<DeltaValue> before;
    const std::vector<int32_t> shared = sums.empty() ? std::vector<int32_t>() : interface_vars.items();
    auto value_now = [&](size_t i) {
        if (i < sums.size()) return sum_value(sums[i]);
        DeltaValue v;
        if (!get_value(shared[i - sums.size()], v)) v = DeltaValue();
        return v;
    };
    for (size_t i = 0; i < sums.size() + shared.size(); ++i) before.push_back(value_now(i));
    // whether a sum now shares a value with a term valued apart from it
    auto sums_met = [&] {
        clear_value_cache();
        // per value now: an earlier value of its terms, whether they all
        // had it, whether one is a sum
        struct Met {
            DeltaValue first;
            bool alike, sum;
        };
        std::map<DeltaValue, Met, DeltaLess> met;
        for (size_t i = 0; i < before.size(); ++i) {
            auto [it, fresh] = met.try_emplace(value_now(i), Met{before[i], true, false});
            Met &m = it->second;
            m.alike = m.alike && m.first == before[i];
            m.sum = m.sum || i < sums.size();
            if (m.sum && !m.alike) return true;
        }
        return false;
    };
    DeltaValue eps = DeltaValue::make(Number(0), 1);
    uint64_t state = 42;
    for (int retries = 0;; ++retries) {
        // Without a side for each disequality the values may meet one of
        // them, and the infinitesimal's value respects only the bounds: the
        // model would break that disequality. After a complete check that
        // held, there is such a side for every one: the check met each
        // disequality on its own (with the integer variables pinned where
        // they are, see disequality_unmet_with_pinned), and a convex set
        // that none of finitely many hyperplanes contains is not covered by
        // all of them together. The search is complete: this ends a command
        // only on a fault of its own, never with a model that breaks one.
        if (!search_disequality_bounds(pushed_vars, eps))
            throw Exception("adjust_model_for_disequalities") << ": no side for every disequality";
        bool fail = false;
        for (size_t i = 0; i < diseqs.size() && !fail; ++i) {
            if (!watch[i] || has_delta_part(diseqs[i], values)) continue;
            DeltaValue sum = evaluate_row(diseqs[i], values, false);
            const Number *c = diseqs[i].constant();
            if (sum.real() == (c ? *c : Number(0))) fail = true;
        }
        if (!fail && !before.empty()) fail = sums_met();
        if (!fail) return;
        if (retries == 100) throw Exception("adjust_model_for_disequalities") << ": too many iterations";
        state = (state * 25214903917ULL + 11) & 0xfffdffffffffffffULL;
        uint64_t r = ((state >> 16) % (uint64_t(1) << 32)) % 2147483647ULL;
        eps = DeltaValue::make(Number(0), Number(static_cast<long>(r)));
        for (int32_t v : pushed_vars) pop_top_bound(v);
        pushed_vars.clear();
    }
}

bool Solver::search_disequality_bounds(std::vector<int32_t> &pushed_vars, const DeltaValue &eps)
{
    if (disequalities.empty()) return true;
    struct Choice {
        int32_t var;
        int32_t id;
        DeltaValue bound;
        bool above;
        bool pushed;
        int32_t state;
    };
    RestoreLevel restore{deduction_level, deduction_level};
    deduction_level = 0;
    std::vector<Choice> choices;
    // On an exception the choices' temporary bounds are popped here: they are
    // not listed in pushed_vars yet.
    struct PopChoices {
        Solver &s;
        std::vector<Choice> &choices;
        bool done = false;
        ~PopChoices()
        {
            if (done) return;
            for (size_t i = choices.size(); i-- > 0;) {
                if (choices[i].pushed) s.pop_top_bound(choices[i].var);
            }
            s.inconsistent = false;
        }
    } pop_guard{*this, choices};
    size_t index = 0;
    bool open = true;
    auto try_side = [&](Choice &c, bool lower) {
        size_t before = stack(c.var).size();
        if (lower) {
            DeltaValue v = c.bound + eps;
            push_lower_bound(c.id, &v, true);
        } else {
            DeltaValue v = c.bound - eps;
            push_upper_bound(c.id, &v, true);
        }
        c.pushed = stack(c.var).size() > before;
        return solve(true);
    };
    while (index < disequalities.size()) {
        if (open) {
            const int32_t d = disequalities[index++];
            const ConstraintRecord &rec = constraints[d];
            stack(rec.var);
            const bool above = value_at(values, rec.var) >= rec.bound;
            choices.push_back({rec.var, d, rec.bound, above, false, -1});
        }
        Choice &c = choices.back();
        bool go_second = false, backtrack = false;
        if (c.state == -1) {
            c.state = 1;
            if (try_side(c, c.above)) {
                open = true;
                continue;
            }
            go_second = true;
        } else if (c.state == 1) {
            c.state = 0;
            go_second = true;
        } else {
            backtrack = true;
        }
        if (go_second) {
            if (c.pushed) pop_top_bound(c.var);
            inconsistent = false;
            c.state = 0;
            if (try_side(c, !c.above)) {
                open = true;
                continue;
            }
            backtrack = true;
        }
        if (backtrack) {
            if (c.pushed) pop_top_bound(c.var);
            inconsistent = false;
            choices.pop_back();
            if (index == 0) break;
            --index;
            open = false;
            if (choices.empty()) break;
        }
    }
    pop_guard.done = true;
    for (size_t i = choices.size(); i-- > 0;) {
        if (choices[i].pushed) pushed_vars.push_back(choices[i].var);
    }
    return choices.size() == disequalities.size();
}

void Solver::pin_values(const std::function<bool(int32_t)> &is_int, std::vector<int32_t> &pinned,
                        std::vector<int32_t> *brought)
{
    std::vector<int32_t> vars = tableau.all_vars();
    const std::vector<int32_t> aside = tableau.eliminated_vars();
    vars.insert(vars.end(), aside.begin(), aside.end());
    for (int32_t v : vars) {
        if (!is_int(v)) continue;
        // A variable set aside takes its value from its row, which real
        // variables may move: back in the tableau, its bounds hold it. A
        // row over integer variables alone holds it already (each of them
        // pinned, or set aside over such a row itself), and brought back it
        // would stay in the tableau, a row more in every later check.
        if (tableau.is_eliminated(v)) {
            const LinearCombination *row = tableau.eliminated_row(v);
            if (std::all_of(row->terms.begin(), row->terms.end(),
                            [&](const auto &t) { return t.var <= 0 || t.var == v || is_int(t.var); }))
                continue;
            bring_back(v);
            if (brought) brought->push_back(v);
        }
        const DeltaValue val = value_at(values, v);
        BoundStack &s = stack(v);
        s.push_back({0, 0, val, s.back().upper});
        s.push_back({0, 1, val, val});
        pinned.push_back(v);
        pinned.push_back(v);
    }
}

// A variable that the pins' checks moved out of the basis is pivoted back
// into a row first, as the elimination of unconstrained variables does:
// the values stay (they hold every row), and the variable that leaves the
// basis sits within its bounds, since the values are those of a check that
// held (the pins' checks put them back).
void Solver::set_aside_again(const std::vector<int32_t> &brought)
{
    for (int32_t v : brought) {
        if (tableau.is_eliminated(v) || stack(v).size() > 1) continue;
        tableau.eliminate_vars({v});
        if (!tableau.is_eliminated(v)) continue;
        violated.erase(v);
        range_candidates.erase(v);
    }
    if (!brought.empty()) clear_value_cache();
}

int32_t Solver::disequality_unmet_with_pinned(const std::function<bool(int32_t)> &is_int)
{
    if (disequalities.empty() || inconsistent) return 0;
    // A disequality is only tested where the values meet it, and one that
    // no assignment keeping the pins meets is one whose value the pins and
    // bounds fix: when the values meet none, the pins would change nothing.
    if (std::none_of(disequalities.begin(), disequalities.end(), [&](int32_t id) {
            const ConstraintRecord &rec = constraints[id];
            return tableau.is_eliminated(rec.var) || value_at(values, rec.var) == rec.bound;
        }))
        return 0;
    std::vector<int32_t> pinned, brought;
    // The pins go on every way out, and what they brought back into the
    // tableau is set aside again.
    struct PopPins {
        Solver &s;
        std::vector<int32_t> &pinned, &brought;
        ~PopPins()
        {
            for (int32_t v : pinned) s.pop_top_bound(v);
            s.set_aside_again(brought);
        }
    } pop_pins{*this, pinned, brought};
    pin_values(is_int, pinned, &brought);
    clear_value_cache();
    if (do_check_disequalities()) return 0;
    // The conflict involves the pins, which no literal stands for: it is
    // no conflict of the asserted constraints.
    inconsistent = false;
    conflict.clear();
    set_conflict_proof(nullptr);
    return failed_disequality;
}

} // namespace drev::la
