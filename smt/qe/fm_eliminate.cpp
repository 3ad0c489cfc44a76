// Fourier-Motzkin elimination proper and the final redundancy removal.
//
// Both stages ask the projection's simplex solver whether a constraint is
// implied: it is when the solver becomes inconsistent with the constraint's
// negation. Within one elimination step the solver holds exactly the
// combinations accepted so far in that step, so a new combination is tested
// against its siblings only; that alone keeps most of the quadratic blow-up of
// a step out of the later steps.
#include <algorithm>
#include <iostream>

#include "smt/qe/fm_elim.h"

namespace drev::existelim {

namespace {

using Constraint = la::Constraint;

// Kind, then fewer entries, then the entries (variable, then coefficient),
// then the bound: the order in which survivors are tested and written.
bool survivor_before(const Constraint *a, const Constraint *b)
{
    if (a->kind != b->kind) return a->kind < b->kind;
    const auto &ta = a->lc.terms, &tb = b->lc.terms;
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    for (size_t i = 0; i < ta.size(); ++i) {
        if (ta[i].var != tb[i].var) return ta[i].var < tb[i].var;
        if (ta[i].coeff != tb[i].coeff) return ta[i].coeff < tb[i].coeff;
    }
    return a->bound < b->bound;
}

} // namespace

Number FMElim::coefficient_of(int32_t v, const Constraint &c) const
{
    Number a = c.lc.coeff_of(v);
    if (c.kind == 4 || c.kind == 5) a.negate();
    return a;
}

FMElim::Constraint *FMElim::combine(int32_t v, const Constraint &c1, const Constraint &c2)
{
    const Number a1 = coefficient_of(v, c1), a2 = coefficient_of(v, c2);
    if (a1.is_zero() || a2.is_zero() || a1.sign() == a2.sign()) return nullptr;
    Constraint *r = new_constraint();
    // Both sides as  L <= b  or  L < b;  then |a2| * c1 + |a1| * c2 cancels v.
    const Number m1 = a2.abs(), m2 = a1.abs();
    const bool flip1 = c1.kind == 4 || c1.kind == 5, flip2 = c2.kind == 4 || c2.kind == 5;
    r->kind = (c1.kind == 0 || c1.kind == 5 || c2.kind == 0 || c2.kind == 5) ? 0 : 1;
    for (const auto &t : c1.lc.terms) r->lc.add_term(t.var, flip1 ? -(m1 * t.coeff) : m1 * t.coeff);
    for (const auto &t : c2.lc.terms) r->lc.add_term(t.var, flip2 ? -(m2 * t.coeff) : m2 * t.coeff);
    const Number b1 = flip1 ? -c1.bound : c1.bound, b2 = flip2 ? -c2.bound : c2.bound;
    r->bound = m1 * b1 + m2 * b2;
    return r;
}

int32_t FMElim::uf_find(int32_t x)
{
    int32_t r = x;
    for (;;) {
        auto it = union_find_.find(r);
        if (it == union_find_.end() || it->second == r) break;
        r = it->second;
    }
    union_find_[x] = r;
    return r;
}

void FMElim::uf_unite(int32_t a, int32_t b)
{
    const int32_t ra = uf_find(a), rb = uf_find(b);
    if (ra < rb) {
        union_find_[rb] = ra;
    } else {
        union_find_[ra] = rb;
    }
}

void FMElim::report_conflict()
{
    std::vector<int32_t> ids = active_solver_->conflict;
    std::sort(ids.begin(), ids.end());
    std::cout << "ERROR, UNSAT! Conflict set is: ";
    for (int32_t id : ids) std::cout << id << " ";
    std::cout << std::endl;
}

std::vector<FMElim::Constraint *> FMElim::eliminate_variables(std::vector<Constraint *> &inequalities)
{
    la::Solver &solver = *active_solver_;
    std::vector<Constraint *> survivors;
    std::unordered_set<Constraint *> removed;

    union_find_.clear();
    retained_ids_.clear();
    for (Constraint *c : inequalities) {
        bool marked = false;
        int32_t prev = 0;
        for (const auto &t : c->lc.terms) {
            if (elim_ids_.count(t.var)) {
                occurrences_[t.var].push_back(c);
                marked = true;
            } else {
                retained_ids_.insert(t.var);
            }
            if (prev != 0) uf_unite(prev, t.var);
            prev = t.var;
        }
        if (!marked) survivors.push_back(c);
    }

    // A part of the problem that reaches no kept variable projects to true
    // (the constraints come from a model, so they are consistent): drop it.
    std::vector<int32_t> todo;
    int32_t root = -1;
    if (!retained_ids_.empty()) {
        root = *retained_ids_.begin();
        for (int32_t x : retained_ids_) uf_unite(root, x);
        root = uf_find(root);
    }
    for (auto &[v, list] : occurrences_) {
        if (root == -1 || uf_find(v) == root) {
            todo.push_back(v);
        } else {
            for (Constraint *c : list) removed.insert(c);
        }
    }
    log() << ";   projecting " << inequalities.size() << " inequalities..." << endl;
    id_mark_ = mapper_.next_constraint_id - 1;
    solver.solve(false);

    auto cost = [&](int32_t v) {
        size_t n = 0;
        for (Constraint *c : occurrences_[v]) n += removed.count(c) ? 0 : 1;
        return n;
    };
    while (!todo.empty()) {
        // The variable with the fewest live constraints goes first; costs
        // change with every step.
        size_t best = 0, best_cost = cost(todo[0]);
        for (size_t i = 1; i < todo.size(); ++i) {
            const size_t ci = cost(todo[i]);
            if (ci < best_cost || (ci == best_cost && todo[i] < todo[best])) {
                best = i;
                best_cost = ci;
            }
        }
        const int32_t v = todo[best];
        todo.erase(todo.begin() + static_cast<long>(best));
        const std::vector<Constraint *> O = occurrences_[v];
        std::vector<Constraint *> accepted;
        size_t asserted = 0;
        for (size_t i = 0; i < O.size(); ++i) {
            if (removed.count(O[i])) continue;
            for (size_t j = i + 1; j < O.size(); ++j) {
                if (removed.count(O[j])) continue;
                poll_hook();
                Constraint *nc = combine(v, *O[i], *O[j]);
                if (!nc) continue;
                if (nc->lc.terms.empty() && nc->is_trivially_true()) {
                    // 0 <= b with b >= 0 (or 0 < b, b > 0) holds anyway
                    release_constraint(nc);
                    continue;
                }
                const int32_t k = nc->kind;
                bool implied = false;
                if (!nc->lc.terms.empty()) {
                    nc->kind = la::LinearTermMapper::negate_kind(k);
                    const int32_t test_id = take_id();
                    add_to_solver(test_id, *nc);
                    solver.assert_constraint(test_id);
                    implied = !solver.solve(false);
                    solver.pop_constraint();
                    nc->kind = k;
                }
                if (implied) {
                    release_constraint(nc);
                    solver.solve(false);
                    continue;
                }
                const int32_t id = take_id();
                accepted.push_back(nc);
                if (nc->lc.terms.empty()) {
                    // a constant falsity: only inputs that are not a model get here
                    std::cout << "ERROR, UNSAT! Conflict set is: " << std::endl;
                    continue;
                }
                add_to_solver(id, *nc);
                solver.assert_constraint(id);
                ++asserted;
                if (!solver.solve(false)) report_conflict();
            }
        }
        for (Constraint *c : O) removed.insert(c);
        for (Constraint *nc : accepted) {
            if (removed.count(nc)) continue;
            for (const auto &t : nc->lc.terms) occurrences_[t.var].push_back(nc);
        }
        for (size_t i = 0; i < asserted; ++i) solver.pop_constraint();
    }

    for (Constraint *c : removed) release_constraint(c);
    for (auto &[v, list] : occurrences_) {
        for (Constraint *c : list)
            if (removed.insert(c).second) survivors.push_back(c);
    }
    return survivors;
}

std::vector<FMElim::Constraint *> FMElim::remove_redundancies(std::vector<Constraint *> &survivors,
                                                              const std::vector<int32_t> &retained)
{
    la::Solver &solver = *active_solver_;
    std::stable_sort(survivors.begin(), survivors.end(), survivor_before);
    log() << ";   removing redundancies on " << survivors.size() << " constraints..." << endl;
    const size_t n = survivors.size();
    std::vector<int32_t> ids(2 * n);
    std::vector<bool> dropped(n, false), untested(n, false);
    for (size_t k = 0; k < n; ++k) {
        Constraint &s = *survivors[k];
        ids[2 * k] = take_id();
        if (s.is_trivially_true()) {
            dropped[k] = true;
            ids[2 * k + 1] = take_id();
            continue;
        }
        if (s.lc.terms.empty()) {
            // a constant falsity (from an input that is not a model) stays
            untested[k] = true;
            ids[2 * k + 1] = take_id();
            continue;
        }
        add_to_solver(ids[2 * k], s);
        ids[2 * k + 1] = take_id();
        const int32_t kind = s.kind;
        s.kind = la::LinearTermMapper::negate_kind(kind);
        add_to_solver(ids[2 * k + 1], s);
        s.kind = kind;
    }
    for (int32_t id : retained) solver.assert_constraint(id);
    poll_hook();
    solver.solve(false);
    for (size_t k = 0; k < n; ++k) {
        if (dropped[k] || untested[k]) continue;
        solver.assert_constraint(ids[2 * k + 1]);
        for (size_t j = 0; j < n; ++j)
            if (j != k && !dropped[j] && !untested[j]) solver.assert_constraint(ids[2 * j]);
        poll_hook();
        const bool consistent = solver.solve(false);
        while (solver.pop_constraint() != ids[2 * k + 1]) {
        }
        // Implied by the kept literals and the other survivors still in place.
        if (!consistent) dropped[k] = true;
    }
    std::vector<Constraint *> kept;
    for (size_t k = 0; k < n; ++k)
        if (!dropped[k]) kept.push_back(survivors[k]);
    return kept;
}

} // namespace drev::existelim
