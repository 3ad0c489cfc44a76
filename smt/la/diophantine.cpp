#include "smt/la/diophantine.h"

#include <algorithm>

#include "smt/dpll/foundation.h"
#include "smt/la/fresh_var_provider.h"

namespace drev::laz {

using la::LinearCombination;

namespace {

// Non-negative gcd of two integers; gcd(0, b) = |b|. Machine words while both
// fit, arbitrary precision otherwise.
Number integer_gcd(const Number &a, const Number &b)
{
    int64_t x, y;
    if (a.get_int64(x) && b.get_int64(y) && x != INT64_MIN && y != INT64_MIN) return Number(gcd(x, y));
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), a.get_num().get_mpz_t(), b.get_num().get_mpz_t());
    return Number(g, mpz_class(1));
}

// c / m = q + f, q truncated toward zero, f of the sign of c / m, |f| < 1.
void split_quotient(const Number &c, const Number &m, Number &q, Number &f)
{
    Number r = c;
    r /= m;
    Number rem;
    r.numerator().divmod(r.denominator(), q, rem);
    f = r;
    f -= q;
}

// Entry a is taken before entry b: smaller |coeff|, then variable, then
// equation id.
bool taken_before(const DiophantineSolver::VarQueueEntry &a, const DiophantineSolver::VarQueueEntry &b)
{
    const int c = a.coeff.abs().compare(b.coeff.abs());
    if (c != 0) return c < 0;
    if (a.var != b.var) return a.var < b.var;
    return a.eq_id < b.eq_id;
}

// The standard heap keeps its largest element on top; "largest" here is the
// entry taken first.
bool heap_less(const DiophantineSolver::VarQueueEntry &a, const DiophantineSolver::VarQueueEntry &b)
{
    return taken_before(b, a);
}

// The non-tag term with the smallest absolute coefficient, first in order
// among equals; null when there is none.
const LinearCombination::Term *candidate(const LinearCombination &e)
{
    const LinearCombination::Term *best = nullptr;
    for (const auto &t : e.terms) {
        if (t.var < 0 || t.coeff.is_zero()) continue;
        if (!best || t.coeff.abs() < best->coeff.abs()) best = &t;
    }
    return best;
}

} // namespace

void substitute_var(LinearCombination &l, int32_t v, const LinearCombination &d)
{
    const Number c = l.coeff_of(v);
    if (c.is_zero()) return;
    std::vector<LinearCombination::Term> merged;
    merged.reserve(l.terms.size() + d.terms.size());
    size_t i = 0, j = 0;
    const size_t n = l.terms.size(), m = d.terms.size();
    while (i < n || j < m) {
        if (i < n && l.terms[i].var == v) {
            ++i;
        } else if (j < m && (d.terms[j].var == v || d.terms[j].coeff.is_zero())) {
            ++j;
        } else if (j == m || (i < n && l.terms[i].var < d.terms[j].var)) {
            merged.push_back(std::move(l.terms[i++]));
        } else {
            Number p = c;
            p *= d.terms[j].coeff;
            if (i < n && l.terms[i].var == d.terms[j].var) {
                p += l.terms[i++].coeff;
                if (!p.is_zero()) merged.push_back({d.terms[j].var, std::move(p)});
            } else {
                merged.push_back({d.terms[j].var, std::move(p)});
            }
            ++j;
        }
    }
    l.terms.swap(merged);
    if (const Number *k = d.constant()) {
        Number p = c;
        p *= *k;
        l.add_to_constant(p);
    }
}

DiophantineSolver::DiophantineSolver(FreshVarProvider *fresh, bool inc) : fresh_vars(fresh), incremental(inc) {}

void DiophantineSolver::register_var(int32_t v)
{
    var_trail.push_back(v);
    if (v > 0) fresh_var_set.insert(v);
}

bool DiophantineSolver::is_infeasible(const LinearCombination &e)
{
    Number g;
    for (const auto &t : e.terms) {
        if (t.var < 0 || t.coeff.is_zero()) continue;
        g = g.is_zero() ? t.coeff.abs() : integer_gcd(g, t.coeff);
    }
    const Number *k = e.constant();
    if (g.is_zero()) return k && !k->is_zero();
    if (!k) return false;
    Number q, r;
    k->divmod(g, q, r);
    return !r.is_zero();
}

void DiophantineSolver::enqueue(const LinearCombination &e, int32_t id)
{
    const LinearCombination::Term *c = candidate(e);
    if (!c) return;
    var_queue.push_back({c->coeff, c->var, id});
    std::push_heap(var_queue.begin(), var_queue.end(), heap_less);
}

void DiophantineSolver::build_var_queue()
{
    for (const auto &[id, e] : equations) {
        if (const LinearCombination::Term *c = candidate(e)) var_queue.push_back({c->coeff, c->var, id});
    }
    std::make_heap(var_queue.begin(), var_queue.end(), heap_less);
}

bool DiophantineSolver::add_equation(int32_t id, const LinearCombination &lc)
{
    LinearCombination &slot = equations[id];
    if (incremental) {
        apply_substitutions(lc, slot);
    } else {
        slot = lc;
    }
    slot.add_term(-id, Number(1));
    if (incremental) {
        stack_top = equations_stack.size();
        equations_stack.push_back(id);
        register_var(-id);
    }
    if (is_infeasible(slot)) {
        consistent = false;
        conflict_equation = slot;
        return false;
    }
    consistent = true;
    if (!incremental) return true;
    enqueue(slot, id);
    return process_queue();
}

bool DiophantineSolver::solve()
{
    // A refuted system stays refuted until the equation that completed the
    // refutation is popped.
    if (incremental && !consistent) return false;
    if (!incremental) build_var_queue();
    return process_queue();
}

bool DiophantineSolver::process_queue()
{
    bool conflict = false;
    while (!var_queue.empty()) {
        // Before the entry is taken, so that an interruption leaves the queue whole.
        if (termination_test) termination_test->check();
        std::pop_heap(var_queue.begin(), var_queue.end(), heap_less);
        const VarQueueEntry top = std::move(var_queue.back());
        var_queue.pop_back();
        if (substituted_vars.contains(top.var) || substituted_eqs.contains(top.eq_id)) continue;
        auto it = equations.find(top.eq_id);
        if (it == equations.end() || it->second.coeff_of(top.var).is_zero()) continue;
        LinearCombination &e = it->second;
        LinearCombination fresh_eq;
        const int32_t t = split_equation(e, top.var, fresh_eq);
        if (t != 0) {
            LinearCombination &n = equations[-t];
            n = std::move(fresh_eq);
            enqueue(n, -t);
            if (incremental) equations_stack.push_back(-t);
        }
        if (!eliminate(top.var, top.eq_id, e)) {
            var_queue.clear();
            conflict = true;
        }
    }
    consistent = !conflict;
    return consistent;
}

int32_t DiophantineSolver::split_equation(LinearCombination &e, int32_t v, LinearCombination &rest)
{
    const Number a = e.coeff_of(v);
    if (a == -1) return 0;
    Number m = a;
    m.negate();
    // e := the quotients of e by m (so v gets -1), rest := the fractions.
    Number q, f;
    for (auto &t : e.terms) {
        if (t.coeff.is_zero()) continue;
        split_quotient(t.coeff, m, q, f);
        t.coeff = q;
        if (!f.is_zero()) rest.terms.push_back({t.var, f});
    }
    if (const Number *k = e.constant()) {
        split_quotient(*k, m, q, f);
        e.clear_head();
        if (!q.is_zero()) e.add_to_constant(q);
        if (!f.is_zero()) rest.add_to_constant(f);
    }
    // The fractional constant is zero whenever the fractional terms are:
    // the equation passed the feasibility test.
    if (rest.terms.empty()) return 0;
    const bool only_tags =
        std::all_of(rest.terms.begin(), rest.terms.end(), [](const LinearCombination::Term &t) { return t.var < 0; });
    if (only_tags) {
        // Tag multipliers may be fractions: keep them exact in e.
        for (const auto &t : rest.terms) e.add_term(t.var, t.coeff);
        rest = LinearCombination();
        return 0;
    }
    // e: v = Σ q·w + q_K + t;  rest: m·(Σ f·w + f_K - t) = 0, with smaller
    // coefficients than e had but the same gcd, so splitting terminates.
    const int32_t t = fresh_vars->new_var();
    register_var(t);
    e.add_term(t, Number(1));
    rest.add_term(t, Number(-1));
    rest.scale(m);
    return t;
}

bool DiophantineSolver::eliminate(int32_t v, int32_t id, const LinearCombination &def)
{
    // def names no other eliminated variable (each elimination rewrote the
    // equations not yet used), so it is v's resolved definition, and the
    // resolved ones that name v take it in.
    for (auto &[w, r] : resolved) substitute_var(r, v, def);
    resolved.insert_or_assign(v, def);
    substituted_vars[v] = id;
    substituted_eqs[id] = v;
    for (auto &[eid, e] : equations) {
        if (substituted_eqs.contains(eid) || e.coeff_of(v).is_zero()) continue;
        substitute_var(e, v, def);
        if (is_infeasible(e)) {
            conflict_equation = e;
            return false;
        }
        enqueue(e, eid);
    }
    return true;
}

const LinearCombination &DiophantineSolver::resolved_definition(int32_t v) const
{
    if (auto it = resolved.find(v); it != resolved.end()) return it->second;
    // Depth first over the eliminated variables a definition names; each is
    // resolved before the definitions that use it.
    std::vector<int32_t> stack{v};
    std::vector<int32_t> uses;
    while (!stack.empty()) {
        const int32_t w = stack.back();
        if (resolved.count(w)) {
            stack.pop_back();
            continue;
        }
        const LinearCombination &d = equations.find(substituted_vars.find(w)->second)->second;
        uses.clear();
        bool ready = true;
        for (const auto &t : d.terms) {
            if (t.var == w || t.coeff.is_zero() || !substituted_vars.contains(t.var)) continue;
            uses.push_back(t.var);
            if (!resolved.count(t.var)) {
                stack.push_back(t.var);
                ready = false;
            }
        }
        if (!ready) continue;
        LinearCombination r = d;
        for (int32_t u : uses) substitute_var(r, u, resolved.find(u)->second);
        resolved.emplace(w, std::move(r));
        stack.pop_back();
    }
    return resolved.find(v)->second;
}

bool DiophantineSolver::apply_substitutions(const LinearCombination &in, LinearCombination &out) const
{
    out = in;
    std::vector<int32_t> vars;
    for (const auto &t : in.terms) {
        if (!t.coeff.is_zero() && substituted_vars.contains(t.var)) vars.push_back(t.var);
    }
    // A resolved definition names no eliminated variable but its own, so
    // one pass over the eliminated variables of in is enough.
    for (int32_t v : vars) substitute_var(out, v, resolved_definition(v));
    return !vars.empty();
}

void DiophantineSolver::get_conflict_explanation(std::vector<int32_t> &ids, std::vector<Number> *multipliers) const
{
    for (const auto &t : conflict_equation.terms) {
        if (t.var >= 0 || t.coeff.is_zero()) continue;
        ids.push_back(-t.var);
        if (multipliers) multipliers->push_back(t.coeff);
    }
}

int32_t DiophantineSolver::top_equation_id() const
{
    return stack_top < equations_stack.size() ? equations_stack[stack_top] : 0;
}

int32_t DiophantineSolver::pop()
{
    resolved.clear();
    const int32_t r = equations_stack[stack_top];
    auto forget = [this](int32_t d) {
        equations.erase(d);
        equations_stack.pop_back();
        auto it = substituted_eqs.find(d);
        if (it != substituted_eqs.end()) {
            substituted_vars.erase(it->second);
            substituted_eqs.erase(it);
        }
    };
    // Equations made by splits lie above the input equation that caused them.
    while (!equations_stack.empty() && equations_stack.back() != r) forget(equations_stack.back());
    while (!var_trail.empty()) {
        const int32_t v = var_trail.back();
        var_trail.pop_back();
        if (v <= 0) break;
        fresh_var_set.erase(v);
        fresh_vars->release_var(v);
    }
    if (!equations_stack.empty()) forget(r);
    // The equations below were solved before r came: whatever refuted the
    // system involved r or what was derived from it.
    consistent = true;
    conflict_equation = LinearCombination();
    stack_top = 0;
    for (size_t i = equations_stack.size(); i-- > 0;) {
        if (equations_stack[i] > 0) {
            stack_top = i;
            break;
        }
    }
    return r;
}

std::vector<int32_t> DiophantineSolver::eliminated_vars() const
{
    std::vector<int32_t> out;
    for (const auto &[v, id] : substituted_vars) {
        if (!fresh_var_set.contains(v)) out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void DiophantineSolver::reset()
{
    resolved.clear();
    consistent = true;
    conflict_equation = LinearCombination();
    equations.clear();
    var_queue.clear();
    substituted_vars.clear();
    substituted_eqs.clear();
    for (size_t i = var_trail.size(); i-- > 0;) fresh_vars->release_var(var_trail[i]);
    var_trail.clear();
}

bool DiophantineSolver::substitute(const LinearCombination &in, LinearCombination &out, std::vector<int32_t> &eq_ids,
                                   Number *gcd_out, std::vector<Number> *multipliers) const
{
    LinearCombination t;
    const bool changed = apply_substitutions(in, t);
    eq_ids.clear();
    Number g;
    for (const auto &term : t.terms) {
        if (term.coeff.is_zero()) continue;
        if (term.var < 0) {
            eq_ids.push_back(-term.var);
            if (multipliers) multipliers->push_back(term.coeff);
        } else {
            g = integer_gcd(g, term.coeff);
            out.add_term(term.var, term.coeff);
        }
    }
    if (gcd_out) *gcd_out = g;
    if (const Number *k = t.constant()) out.add_to_constant(*k);
    if (!g.is_zero()) out.scale(g.reciprocal());
    return changed;
}

} // namespace drev::laz
