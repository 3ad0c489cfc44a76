#include "smt/la/int_solver.h"

#include <algorithm>
#include <gmpxx.h>

#include "smt/la/int_solver_impl.h"
#include "smt/la/laz_proof.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/exception.h"
#include "smt/utils/logger.h"

namespace drev::laz {

Number floor_of(const Number &n)
{
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), n.get_num().get_mpz_t(), n.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}

Number ceil_of(const Number &n)
{
    mpz_class q;
    mpz_cdiv_q(q.get_mpz_t(), n.get_num().get_mpz_t(), n.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}

Number floor_of(const la::DeltaValue &v)
{
    Number f = floor_of(v.real());
    if (v.real().is_integer() && v.delta().sign() < 0) f -= 1;
    return f;
}

Number ceil_of(const la::DeltaValue &v)
{
    Number c = ceil_of(v.real());
    if (v.real().is_integer() && v.delta().sign() > 0) c += 1;
    return c;
}

namespace {

bool is_integral(const la::DeltaValue &v) { return v.delta().is_zero() && v.real().is_integer(); }

} // namespace

IntSolver::IntSolver(LaConfig &config, TermManager *tm, la::Solver *simplex, la::LinearTermMapper *mapper,
                     la::SlackManager *slacks)
    : tables(tm, mapper), fresh_vars(std::make_unique<TermMapperFreshVarProvider>(mapper)),
      dioph(std::make_unique<DiophantineSolver>(fresh_vars.get(), true)), config(config), tm(tm), simplex(simplex),
      mapper(mapper), slacks(slacks)
{
    // the solver's seed, so that runs at other seeds vary this layer's choices too
    if (const TheoryConfig *theory = config.owner.get())
        if (const Configuration *root = theory->owner.get()) random_state = uint64_t(uint32_t(root->random_seed));
}

void IntSolver::set_termination_test(TerminationTest *t)
{
    termination = t;
    dioph->set_termination_test(t);
}

// Constraints leave the outer simplex last-in first-out, and every equation
// of dioph is named by the constraint that completed its row, so the popped
// constraint's equation is dioph's top one. Should an equation still lie
// above it, that one goes too: the next equational check adds it again, and
// a stale equation would refute assignments it no longer belongs to.
void IntSolver::pop_constraint(int32_t id)
{
    while (dioph->has_equation(id)) {
        const int32_t top = dioph->top_equation_id();
        dioph->pop();
        auto it = dioph_rows.find(top);
        if (it != dioph_rows.end()) {
            auto r = row_equation.find(it->second.var);
            if (r != row_equation.end() && r->second == top) row_equation.erase(r);
            dioph_rows.erase(it);
        }
        dioph_reset = true;
        if (top == id) break;
    }
    if (substitution_mark >= simplex->asserted_count) substitution_mark = static_cast<int32_t>(simplex->asserted_count) - 1;
    drop_rewrite(id);
}

IntSolver::~IntSolver()
{
    if (pending_proof) proof::Proof::release(pending_proof);
}

Logger *IntSolver::log(int level)
{
    if (!logger) return nullptr;
    logger->section("LAZ") << set_level(level) << "LAZ - ";
    return logger;
}

void IntSolver::remove_constraint(int32_t id)
{
    drop_rewrite(id);
    // Ids are given out again after a pop: the trail of the last search's
    // model could recur with other constraints behind the same ids.
    inner_model_valid = false;
    // An id given back by the adaptor no longer names a lemma atom of ours.
    bb_lemma_atoms.erase(id);
    extended_lemma_atoms.erase(id);
    tables.constraint_cache.erase(id);
}

bool IntSolver::get_conflict(std::vector<int32_t> &ids)
{
    if (conflict.empty()) return false;
    // Nothing more specific recorded: the bare conflict set.
    if (proofs() && !pending_proof_set) set_conflict_proof(new LaZConflict(conflict));
    ids.clear();
    ids.swap(conflict);
    return true;
}

bool IntSolver::take_lemma(std::vector<const Term *> &out, bool &flag)
{
    if (lemma.empty()) return false;
    out.clear();
    out.swap(lemma);
    flag = lemma_is_extended;
    return true;
}

// drand48's generator: one draw advances the 48-bit state; the number drawn
// is bits 16 to 47 of the new state.
uint32_t IntSolver::draw()
{
    random_state = (random_state * 25214903917ULL + 11) & ((uint64_t(1) << 48) - 1);
    return static_cast<uint32_t>(random_state >> 16);
}

bool IntSolver::is_int_var(int32_t v) const
{
    const Term *t = mapper->term_of_var(v);
    return t && t->get_type() == tm->get_int_type();
}

std::vector<IntSolver::Asserted> IntSolver::asserted() const { return asserted_in(*simplex); }

std::vector<IntSolver::Asserted> IntSolver::asserted_in(const la::Solver &simplex)
{
    std::vector<Asserted> out;
    int32_t last = 0, pos = -1;
    for (const auto &e : simplex.get_trail()) {
        if (e.constraint_id == last) continue;
        last = e.constraint_id;
        ++pos;
        const la::Solver::ConstraintRecord *r = simplex.record(e.constraint_id);
        if (!r || r->var < 1) continue;
        out.push_back({e.constraint_id, r->var, r->kind(), r->bound, pos});
    }
    return out;
}

bool IntSolver::is_own_lemma_constraint(int32_t id, const std::unordered_set<const Term *> &lemma_atoms) const
{
    const TLit l = mapper->term_of_constraint(id);
    if (l == tlit_Undef) return false;
    return lemma_atoms.count(tlit_atom(l)) != 0 && (bb_lemma_atoms.count(id) != 0 || extended_lemma_atoms.count(id) != 0);
}

bool IntSolver::integral_definition(int32_t v, la::LinearCombination &in, Number &scale) const
{
    in = la::LinearCombination();
    if (!slacks->is_slack(v)) {
        if (!is_int_var(v)) return false;
        scale = Number(1);
        in.add_term(v, Number(1));
        return true;
    }
    mpz_class den = 1;
    const la::LinearCombination &d = slacks->definition_of(v);
    for (const auto &t : d.terms) {
        if (!is_int_var(t.var)) return false;
        mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), t.coeff.get_den().get_mpz_t());
    }
    if (d.terms.empty()) return false;
    scale = Number(den, mpz_class(1));
    for (const auto &t : d.terms) in.add_term(t.var, t.coeff * scale);
    return true;
}

bool IntSolver::integral_step(int32_t v, Number &scale, Number &step) const
{
    la::LinearCombination in;
    if (!integral_definition(v, in, scale)) return false;
    step = Number();
    for (const auto &t : in.terms) step = gcd_of(step, t.coeff);
    return !step.is_zero();
}

bool IntSolver::fixed_by_bounds(int32_t v, const la::DeltaValue &lo, const la::DeltaValue &hi, Number &value) const
{
    if (lo == hi && lo.delta().is_zero()) {
        value = lo.real();
        return true;
    }
    Number factor, scale, step;
    if (proofs() || !integral_step(v, scale, step)) return false;
    factor = scale / step;
    const Number a = ceil_of(lo * factor);
    if (a != floor_of(hi * factor)) return false;
    value = a / factor;
    return true;
}

// The integer variables with a non-integral value, in the order of the
// registered variables.
std::optional<std::pair<int32_t, Number>> IntSolver::fractional_var()
{
    branch_candidates.clear();
    for (int32_t v : slacks->get_variables()) {
        la::DeltaValue val;
        if (!simplex->get_value(v, val) || is_integral(val)) continue;
        if (is_int_var(v)) branch_candidates.push_back(v);
    }
    if (branch_candidates.empty()) return std::nullopt;
    la::DeltaValue val;
    simplex->get_value(branch_candidates.front(), val);
    return std::make_pair(branch_candidates.front(), floor_of(val));
}

std::vector<int32_t> IntSolver::trail_ids() const
{
    std::vector<int32_t> ids;
    for (const auto &e : simplex->get_trail()) ids.push_back(e.constraint_id);
    return ids;
}

bool IntSolver::quick_check()
{
    lemma.clear();
    // The model of the last internal search stands while the asserted
    // constraints are the same: the combination of theories compares values
    // across checks, and a new search may well find another model.
    if (inner_model_valid) {
        if (trail_ids() == inner_model_trail) {
            integrality_state = 3;
            return true;
        }
        // Once the constraints changed, the other models have been used:
        // coming back to these constraints must not bring this one back.
        inner_model_valid = false;
    }
    if (fractional_var()) {
        integrality_state = 0;
        return false;
    }
    integrality_state = 2;
    return true;
}

// The tightest bounds are read once for the bounds and the mixed-row checks
// (the equations' check adds no bound the latter would need: it may only
// see fewer than are asserted by then, which weakens it, never its answer).
bool IntSolver::first_check()
{
    const std::map<int32_t, TightBounds> bounds = tightest_bounds(asserted());
    return bounds_check(bounds) && equations_check() && mixed_rows_check(bounds);
}

std::map<int32_t, IntSolver::TightBounds> IntSolver::tightest_bounds(const std::vector<Asserted> &all)
{
    std::map<int32_t, TightBounds> by_var;
    for (const Asserted &a : all) {
        TightBounds &p = by_var[a.var];
        if (a.kind == la::Solver::LOWER || a.kind == la::Solver::EQUAL) {
            if (p.lower_id == 0 || a.bound > p.lower) p.lower_id = a.id, p.lower = a.bound;
        }
        if (a.kind == la::Solver::UPPER || a.kind == la::Solver::EQUAL) {
            if (p.upper_id == 0 || a.bound < p.upper) p.upper_id = a.id, p.upper = a.bound;
        }
    }
    return by_var;
}

// An integer row whose bounds admit no multiple of the gcd of its
// coefficients is infeasible: 1 <= 3x - 3y <= 2 has no integer solution
// although it has rational ones, and branching alone would never end.
bool IntSolver::bounds_check(const std::map<int32_t, TightBounds> &bounds)
{
    for (const auto &[v, p] : bounds) {
        if (p.lower_id == 0 || p.upper_id == 0) continue;
        Number scale, step;
        if (!integral_step(v, scale, step)) continue;
        Number factor = scale;
        factor /= step;
        if (floor_of(p.upper * factor) < ceil_of(p.lower * factor)) {
            conflict = {p.lower_id};
            if (p.upper_id != p.lower_id) conflict.push_back(p.upper_id);
            set_conflict_proof(bounds_conflict_proof(p.lower_id, p.upper_id, scale, step));
            ++stat_equational;
            return false;
        }
    }
    return true;
}

const IntSolver::FixedRow *IntSolver::fixed_row(int32_t k) const
{
    auto it = dioph_rows.find(k);
    return it == dioph_rows.end() ? nullptr : &it->second;
}

bool IntSolver::explain_equations(const std::vector<int32_t> &eqs, std::vector<int32_t> &out) const
{
    for (int32_t k : eqs) {
        const FixedRow *row = fixed_row(k);
        if (!row) return false;
        out.insert(out.end(), row->sources.begin(), row->sources.end());
    }
    return true;
}

bool IntSolver::equations_conflict()
{
    std::vector<int32_t> eqs;
    std::vector<Number> multipliers;
    dioph->get_conflict_explanation(eqs, proofs() ? &multipliers : nullptr);
    std::vector<int32_t> ids;
    // An unexplained refusal decides nothing: an empty conflict would read
    // as unsatisfiable outright.
    if (!explain_equations(eqs, ids) || ids.empty()) return false;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    conflict = std::move(ids);
    set_conflict_proof(equations_conflict_proof(eqs, multipliers));
    ++stat_equational;
    return true;
}

// The integer rows fixed to one value (by an equality, or by a lower and an
// upper bound that meet) must have a common integer solution. dioph keeps the
// equations of earlier checks; the walk over the trail adds those of rows
// fixed since, in trail order. Whenever the equations change, the cached
// rewrites of the bounds are dropped: they were made over the old solution.
bool IntSolver::equations_check()
{
    if (!config.laz_equality_elimination) return true;
    // A refutation stands until the equation that completed it is popped.
    bool ok = dioph->is_consistent() && dioph->solve();
    if (ok) {
        std::unordered_map<int32_t, std::pair<const Asserted *, const Asserted *>> best;
        const std::vector<Asserted> all = asserted();
        for (const Asserted &a : all) {
            auto &[lo, hi] = best[a.var];
            if (a.kind == la::Solver::LOWER || a.kind == la::Solver::EQUAL) {
                if (!lo || a.bound > lo->bound) lo = &a;
            }
            if (a.kind == la::Solver::UPPER || a.kind == la::Solver::EQUAL) {
                if (!hi || a.bound < hi->bound) hi = &a;
            }
            Number value;
            if (!lo || !hi || !fixed_by_bounds(a.var, lo->bound, hi->bound, value)) continue;
            if (row_equation.count(a.var) || dioph->has_equation(a.id)) continue;
            la::LinearCombination lc;
            Number scale;
            if (!integral_definition(a.var, lc, scale)) continue;
            lc.add_to_constant(-(value * scale));
            FixedRow &row = dioph_rows[a.id];
            row.var = a.var;
            row.sources = {lo->id};
            if (hi->id != lo->id) row.sources.push_back(hi->id);
            row.scale = scale;
            row_equation[a.var] = a.id;
            dioph_reset = true;
            if (!dioph->add_equation(a.id, lc)) {
                ok = false;
                break;
            }
        }
        if (ok) ok = dioph->solve();
    }
    if (dioph_reset) {
        substitution_mark = -1;
        drop_rewrites();
        dioph_reset = false;
    }
    return ok || !equations_conflict();
}

const Term *IntSolver::term_of_combination(const la::LinearCombination &lc)
{
    const Term *sum = nullptr;
    for (const auto &t : lc.terms) {
        const Term *x = mapper->term_of_var(t.var);
        if (!x) return nullptr;
        const Term *p = t.coeff == Number(1) ? x : tm->make_times(tables.numeral_of(t.coeff), x);
        sum = sum ? tm->make_plus(sum, p) : p;
    }
    return sum;
}

void IntSolver::get_statistics(std::vector<std::pair<std::string, std::string>> &out)
{
    const std::pair<const char *, uint64_t> rows[] = {
        {"num equational conflicts", stat_equational},
        {"num equality elimination + tightening conflicts", stat_substitution},
        {"num internal branch and bound calls", stat_ibb_calls},
        {"num internal branch and bound timeouts", stat_ibb_timeouts},
        {"num internal branch and bound conflicts", stat_ibb_conflicts},
        {"num internal branch and bound branches", stat_ibb_branches},
        {"num normal branch and bound lemmas", stat_normal_lemmas},
        {"num extended branch and bound lemmas", stat_extended_lemmas},
        {"num thin row branch and bound lemmas", stat_thin_row_lemmas},
        {"num mixed row lattice conflicts", stat_mixed_lattice},
    };
    for (const auto &[name, n] : rows) out.emplace_back(name, std::to_string(n));
}

// ---- models ----

// In state 3 the model is the internal search's, on the private simplex,
// with the one-sided variables fixed over it; otherwise the outer simplex's.
void IntSolver::build_model(const std::vector<la::LinearCombination> &diseqs,
                            const std::vector<la::LinearCombination> &sums)
{
    if (integrality_state == 3 && inner) {
        // The one-sided values do not depend on the infinitesimal (every
        // variable they are computed from is integral), so the disequalities
        // and the sums that the private simplex must keep apart take them as
        // constants.
        fix_one_sided_values();
        if (model_values.empty()) {
            inner->simplex.build_model(diseqs, sums);
            return;
        }
        // d with the fixed values put in, as lc plus (sign) c
        auto fixed = [&](const la::LinearCombination &d, int sign, Number &c) {
            la::LinearCombination lc;
            c = d.constant() ? *d.constant() : Number(0);
            for (const auto &t : d.terms) {
                auto it = model_values.find(t.var);
                if (it == model_values.end()) {
                    lc.add_term(t.var, t.coeff);
                } else {
                    c -= Number(sign) * t.coeff * it->second;
                }
            }
            return lc;
        };
        std::vector<la::LinearCombination> rest, rest_sums;
        Number c;
        for (const la::LinearCombination &d : diseqs) {
            la::LinearCombination lc = fixed(d, 1, c);
            // Apart already, whatever the infinitesimal is.
            if (lc.terms.empty()) continue;
            if (!c.is_zero()) lc.add_to_constant(c);
            rest.push_back(std::move(lc));
        }
        // a sum of fixed values only stays, as a constant: the variables
        // must keep apart from it
        for (const la::LinearCombination &d : sums) {
            la::LinearCombination lc = fixed(d, -1, c);
            if (!c.is_zero()) lc.add_to_constant(c);
            rest_sums.push_back(std::move(lc));
        }
        inner->simplex.build_model(rest, rest_sums);
        return;
    }
    // The outer simplex's values are integral on the integer variables: its
    // moves for the disequalities must keep them so.
    simplex->build_model(diseqs, sums, [this](int32_t v) { return is_int_var(v); });
}

// The internal search runs only on problems without a disequality, so its
// model has none to keep. The outer simplex tested each disequality with
// every variable free to move, an integer one by a fraction too: with
// 0 <= i <= 1, j = 2 and x = i + j, both x != 2 and x != 3 hold at i = 1/2.
int32_t IntSolver::unmet_disequality()
{
    if (integrality_state == 3 && inner) return 0;
    return simplex->disequality_unmet_with_pinned([this](int32_t v) { return is_int_var(v); });
}

void IntSolver::build_abstract_model(const std::unordered_set<const Term *> &interface_terms, bool outer)
{
    // The values handed out come from the simplex in use: separate there;
    // the one-sided values then follow the moved values.
    if (integrality_state == 3 && inner) {
        separate_inner_values(interface_terms);
        fix_one_sided_values();
        return;
    }
    if (outer && !simplex->interface_vars.empty()) simplex->separate_interface_values(tm, mapper);
}

// In state 3 the values are those of the internal search's model. A
// variable that it does not know occurs in no asserted constraint: it takes 0,
// in every query alike, so that comparisons agree with the values handed out.
bool IntSolver::get_value(int32_t var, Number &out)
{
    if (integrality_state == 3 && inner) {
        auto it = model_values.find(var);
        if (it != model_values.end()) {
            out = it->second;
        } else if (!inner->simplex.get_model_value(var, out)) {
            out = Number(0);
        }
        return true;
    }
    return simplex->get_model_value(var, out);
}

bool IntSolver::get_delta_value(int32_t var, la::DeltaValue &out)
{
    if (integrality_state == 3 && inner) {
        if (!inner_value(var, out)) out = la::DeltaValue();
        return true;
    }
    return simplex->get_value(var, out);
}

bool IntSolver::values_equal(int32_t x, int32_t y)
{
    if (integrality_state == 3 && inner) {
        la::DeltaValue a, b;
        return get_delta_value(x, a) && get_delta_value(y, b) && a == b;
    }
    return simplex->values_equal(x, y);
}

Solver *make_int_solver(LaConfig &config, TermManager *tm, Logger *logger, la::Solver *simplex,
                        la::LinearTermMapper *mapper, la::SlackManager *slacks)
{
    auto *s = new IntSolver(config, tm, simplex, mapper, slacks);
    s->set_logger(logger);
    return s;
}

} // namespace drev::laz
