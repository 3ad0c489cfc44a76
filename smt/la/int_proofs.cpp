// Proofs of the integer layer's conflicts, made only while proof generation is
// on. A conflict carries the most specific derivation known for it:
//
//  - two bounds of one integer row that admit no multiple of the row's gcd:
//    both bounds tightened (tightening leaves over the asserted bound alone),
//    then added so that the row cancels;
//  - fixed rows whose equations have no integer solution: the Diophantine
//    refutation (equations and multipliers);
//  - a real variable that the fixed rows tie to integers, with no point of
//    its lattice between its bounds: both bounds with the equations
//    subtracted and tightened, then added (the shape of the first kind);
//    rows over both sorts whose sum over the integers alone has no integer
//    solution: the same without the bounds;
//  - a refutation of the private simplex: its rational proof with every
//    constraint that the layer derived (solution equations, tightened
//    rewrites) replaced by a tightening leaf naming the asserted constraints
//    it came from;
//  - a refutation of the internal branch and bound: one split node per frame.
//
// Anything else gets the bare record of the conflict set.
//
// Source lists name asserted constraints as the simplex holds them: a bound
// or an equation on a variable, read through the variable's definition. A row
// fixed by two bounds that meet stands for an equation; where the multiplier
// of such an equation enters an inequality, the bound on the side that the
// combination needs is named; where the result is itself an equation, both
// bounds are named, lower first, with the same multiplier (together they are
// the one equation, counted once).
#include <algorithm>

#include "smt/la/int_solver_impl.h"
#include "smt/la/laz_proof.h"
#include "smt/la/term_mapper.h"
#include "smt/utils/exception.h"

namespace drev::laz {

bool IntSolver::proofs() const { return simplex->proofs_enabled; }

void IntSolver::set_conflict_proof(proof::Proof *p)
{
    if (pending_proof) proof::Proof::release(pending_proof);
    pending_proof = p;
    pending_proof_set = p != nullptr;
}

proof::Proof *IntSolver::conflict_proof()
{
    proof::Proof *p = pending_proof;
    pending_proof = nullptr;
    pending_proof_set = false;
    return p;
}

namespace {

// The asserted constraints of a fixed row with multiplier m, as
// they enter a combination whose result has the given direction (+1 <=,
// -1 >=, 0 an equation).
void append_equation(const std::vector<int32_t> &fixed, const Number &m, int direction, std::vector<int32_t> &ids,
                     std::vector<Number> &coeffs)
{
    if (fixed.size() == 1 || direction == 0) {
        for (int32_t id : fixed) {
            ids.push_back(id);
            coeffs.push_back(m);
        }
        return;
    }
    // fixed = {lower, upper}: m·(row - b) <= 0 needs row <= b when m > 0.
    const bool upper = (m.sign() > 0) == (direction > 0);
    ids.push_back(upper ? fixed[1] : fixed[0]);
    coeffs.push_back(m);
}

} // namespace

proof::Proof *IntSolver::bounds_conflict_proof(int32_t lower_id, int32_t upper_id, const Number &scale,
                                               const Number &step)
{
    if (!proofs()) return nullptr;
    tightening_origins.clear();
    // The leaves' ids name them inside this proof only; the mapper's counter
    // is back where it was afterwards.
    const int32_t mark = mapper->next_constraint_id;
    // An equation whose bound is no multiple of the gcd: false once divided.
    if (lower_id == upper_id) return new LaZTighteningProof({lower_id}, {scale}, step, mark);
    auto *lower = new LaZTighteningProof({lower_id}, {scale}, step, mark);
    auto *upper = new LaZTighteningProof({upper_id}, {scale}, step, mark + 1);
    // upper - lower: the row cancels, leaving floor(u') - ceil(l') >= 0.
    return new la::LaComb(nullptr, upper, new Number(-1), lower);
}

proof::Proof *IntSolver::lattice_conflict_proof(const std::vector<std::pair<std::vector<int32_t>, Number>> &equations,
                                                const BoundSum &lower_bounds, const BoundSum &upper_bounds,
                                                const Number &g)
{
    if (!proofs()) return nullptr;
    tightening_origins.clear();
    const int32_t mark = mapper->next_constraint_id;
    // bound - equations: r cancels, and with the gcd divided out the
    // integer combination -Σ c·z / g is bounded on the bound's side.
    // (the bounds of a side: r's own with coefficient 1, or those of each
    // real column of the sum, times its coefficient, an upper bound where
    // the coefficient is negative on the lower side)
    auto leaf = [&](const BoundSum &side, int direction, int32_t id) {
        std::vector<int32_t> ids;
        std::vector<Number> coeffs;
        for (const auto &[sources, m] : equations) append_equation(sources, -m, direction, ids, coeffs);
        for (const auto &[bound_id, c] : side) {
            ids.push_back(bound_id);
            coeffs.push_back(c);
        }
        return new LaZTighteningProof(ids, coeffs, g, id);
    };
    // Without bounds the equations alone have no integer solution: their
    // sum, divided by g, is an equation with a fractional constant. Rows
    // fixed by two bounds give it as two inequalities (a bound on each side),
    // each rounded, which then cross; equations given as such are the one
    // equation, false once divided.
    if (lower_bounds.empty() && upper_bounds.empty() &&
        std::all_of(equations.begin(), equations.end(), [](const auto &e) { return e.first.size() == 1; }))
        return leaf({}, 0, mark);
    auto *lower = leaf(lower_bounds, -1, mark);
    auto *upper = leaf(upper_bounds, 1, mark + 1);
    return new la::LaComb(nullptr, upper, new Number(-1), lower);
}

proof::Proof *IntSolver::equations_conflict_proof(const std::vector<int32_t> &eqs,
                                                  const std::vector<Number> &multipliers)
{
    if (!proofs() || eqs.size() != multipliers.size()) return nullptr;
    tightening_origins.clear();
    std::vector<int32_t> ids;
    std::vector<Number> coeffs;
    for (size_t i = 0; i < eqs.size(); ++i) {
        const FixedRow *row = fixed_row(eqs[i]);
        if (!row) return nullptr;
        append_equation(row->sources, multipliers[i] * row->scale, 0, ids, coeffs);
    }
    return new LaZEqSubProof(ids, coeffs);
}

void IntSolver::record_derivation(int32_t inner_id, int32_t asserted_id, const Number &scale, int direction,
                                  const std::vector<int32_t> &eqs, const std::vector<Number> &multipliers,
                                  const Number &g)
{
    if (!proofs() || eqs.size() != multipliers.size()) return;
    std::vector<int32_t> ids;
    std::vector<Number> coeffs;
    // A solution equation x = sol read as sol - x (g non-zero) or x - k (g
    // zero) is the combination of the equations, respectively its negation.
    const Number sign = asserted_id == 0 && g.is_zero() ? Number(-1) : Number(1);
    for (size_t i = 0; i < eqs.size(); ++i) {
        const FixedRow *row = fixed_row(eqs[i]);
        if (!row) return;
        append_equation(row->sources, sign * multipliers[i] * row->scale, direction, ids, coeffs);
    }
    if (asserted_id != 0) {
        ids.push_back(asserted_id);
        coeffs.push_back(scale);
    }
    tables.expansions_of(inner_id) = std::move(ids);
    // A rewritten bound is the combination divided by g and rounded; a
    // solution equation x = g·(R + k) is the combination itself.
    const Number divisor = asserted_id == 0 || g.is_zero() ? Number(1) : g;
    tables.tightening_records[inner_id] = TighteningRecord{divisor, std::move(coeffs)};
}

proof::Proof *IntSolver::derivation_leaf(int32_t inner_id)
{
    if (!proofs()) return nullptr;
    auto e = tables.expansions.find(inner_id);
    auto r = tables.tightening_records.find(inner_id);
    if (e == tables.expansions.end() || r == tables.tightening_records.end()) return nullptr;
    return new LaZTighteningProof(e->second, r->second.multipliers, r->second.constant, mapper->next_constraint_id);
}

proof::Proof *IntSolver::inner_conflict_proof()
{
    if (!proofs() || !inner) return nullptr;
    proof::Proof *p = inner->simplex.get_conflict_proof();
    if (!p) return nullptr;
    // translate_proof consumes a reference: keep one to pair the leaves.
    p->retain();
    proof::Proof *t = nullptr;
    try {
        t = translate_proof(p, tables, *mapper);
    } catch (const Exception &) {
        // A step the translation does not know: the conflict keeps its bare
        // record (translate_proof left the reference with us).
        proof::Proof::release(p);
        proof::Proof::release(p);
        return nullptr;
    }
    // Walk both trees side by side (they have the same shape): each
    // tightening leaf replaced a hypothesis on a private constraint.
    std::vector<std::pair<const proof::Proof *, const proof::Proof *>> todo{{p, t}};
    while (!todo.empty()) {
        auto [from, to] = todo.back();
        todo.pop_back();
        if (auto *h = dynamic_cast<const la::LaHyp *>(from)) {
            if (dynamic_cast<const LaZTighteningProof *>(to)) {
                tightening_origins.emplace_back(to, static_cast<int32_t>(h->constraint_id));
            }
        } else if (auto *c = dynamic_cast<const la::LaComb *>(from)) {
            auto *d = static_cast<const la::LaComb *>(to);
            todo.emplace_back(c->premise1, d->premise1);
            todo.emplace_back(c->premise2, d->premise2);
        } else if (auto *n = dynamic_cast<const la::LaNeq *>(from)) {
            auto *d = static_cast<const la::LaNeq *>(to);
            todo.emplace_back(n->first, d->first);
            todo.emplace_back(n->second, d->second);
        }
    }
    proof::Proof::release(p);
    return t;
}

la::Constraint IntSolver::branch_constraint(int32_t branch_id) const
{
    la::Constraint c;
    const la::Solver::ConstraintRecord *r = inner->simplex.record(branch_id);
    // a variable, or the row of a cut
    c.lc = inner->definition_of(r->var);
    // The branches are t <= k and t >= k + 1: relation codes 1 and 4.
    c.kind = r->kind() == la::Solver::UPPER ? 1 : 4;
    c.bound = r->bound.real();
    return c;
}

} // namespace drev::laz
