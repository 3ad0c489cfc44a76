#include "ic3engines/smt_support.h"

#include <algorithm>

#include "smt/utils/resources.h"

namespace drev::ic3 {

void sort_cube(SmtCube &c)
{
    std::sort(c.begin(), c.end(), smt_lit_less);
    c.erase(std::unique(c.begin(), c.end()), c.end());
}

CpuSpan::CpuSpan(double &a) : acc(a), start(get_cpu_time()) {}

CpuSpan::~CpuSpan()
{
    acc += get_cpu_time() - start;
}

bool read_number_bound(TermManager *tm, const Term *atom, const Term *&t, Number &c, int &kind)
{
    SymbolTag tag = tm->symbol_tag(atom->get_symbol());
    if ((tag != SymbolTag::LEQ && tag != SymbolTag::EQ) || atom->get_arity() != 2) return false;
    const Term *a = atom->get_arg(0), *b = atom->get_arg(1);
    if (a->get_type() == tm->get_bool_type()) return false;
    int eq = tag == SymbolTag::EQ ? 2 : -1;
    if (b->get_arity() == 0 && tm->get_number(b->get_symbol(), &c)) {
        t = a;
        kind = eq >= 0 ? eq : 0;
        return true;
    }
    if (a->get_arity() == 0 && tm->get_number(a->get_symbol(), &c)) {
        t = b;
        kind = eq >= 0 ? eq : 1;
        return true;
    }
    return false;
}

namespace {

// The literal as a bound on the term it compares with a number; false when
// it compares none.
bool read_bound_lit(TermManager *tm, SmtLit l, BoundLit &b)
{
    int kind = 0;
    if (!read_number_bound(tm, lit_atom(l), b.t, b.c, kind)) return false;
    b.lit = l;
    bool neg = lit_negated(l);
    if (kind == 2) {
        b.side = neg ? BoundLit::OTHER : BoundLit::VALUE;
        b.strict = false;
    } else {
        bool upper = (kind == 0) != neg;
        b.side = upper ? BoundLit::UPPER : BoundLit::LOWER;
        b.strict = neg;
    }
    return true;
}

bool tighter_upper(const BoundLit &a, const BoundLit &b)
{
    return a.c < b.c || (a.c == b.c && a.strict && !b.strict);
}

bool tighter_lower(const BoundLit &a, const BoundLit &b)
{
    return a.c > b.c || (a.c == b.c && a.strict && !b.strict);
}

// Whether the literal holds wherever t lies within [lo, hi] (either end
// may be missing).
bool implied(const BoundLit &l, const BoundLit *lo, const BoundLit *hi)
{
    switch (l.side) {
    case BoundLit::UPPER:
        return hi && (hi == &l || !tighter_upper(l, *hi));
    case BoundLit::LOWER:
        return lo && (lo == &l || !tighter_lower(l, *lo));
    case BoundLit::OTHER: // t != c: c outside the interval
        return (hi && (hi->c < l.c || (hi->c == l.c && hi->strict))) ||
               (lo && (lo->c > l.c || (lo->c == l.c && lo->strict)));
    default:
        return false;
    }
}

// Whether the literal holds at t = v.
bool holds_at(const BoundLit &b, const Number &v)
{
    switch (b.side) {
    case BoundLit::UPPER:
        return b.strict ? v < b.c : v <= b.c;
    case BoundLit::LOWER:
        return b.strict ? v > b.c : v >= b.c;
    case BoundLit::OTHER:
        return !(v == b.c);
    default:
        return v == b.c;
    }
}

HashMap<const Term *, BoundEnds> tightest_ends(const std::vector<BoundLit> &bounds)
{
    HashMap<const Term *, BoundEnds> ends;
    for (const BoundLit &o : bounds) {
        BoundEnds &e = ends[o.t];
        if (o.side == BoundLit::VALUE && !e.value) e.value = &o;
        if (o.side == BoundLit::UPPER && (!e.hi || tighter_upper(o, *e.hi))) e.hi = &o;
        if (o.side == BoundLit::LOWER && (!e.lo || tighter_lower(o, *e.lo))) e.lo = &o;
    }
    return ends;
}

} // namespace

std::vector<Number> small_moduli(TermManager *tm, const std::vector<const Term *> &formulas, int max_modulus)
{
    std::vector<const Term *> stack(formulas.begin(), formulas.end());
    TermSet seen;
    std::vector<Number> out;
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
        if (t->get_arity() != 1 || tm->symbol_tag(t->get_symbol()) != SymbolTag::FLOOR) continue;
        const Term *a = t->get_arg(0);
        if (a->get_arity() != 2 || tm->symbol_tag(a->get_symbol()) != SymbolTag::TIMES) continue;
        for (uint64_t i = 0; i < 2; ++i) {
            Number c;
            const Term *f = a->get_arg(i);
            if (f->get_arity() != 0 || !tm->get_number(f->get_symbol(), &c)) continue;
            if (c.sign() <= 0 || c.numerator() != Number(1)) continue;
            Number k = c.denominator();
            if (k > Number(1) && k <= Number(max_modulus) && std::find(out.begin(), out.end(), k) == out.end())
                out.push_back(k);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

const Term *residue_term(TermManager *tm, const Term *v, const Number &k)
{
    Number neg = k;
    neg.negate();
    const Term *q = tm->make_floor(tm->make_times(tm->make_number(k.reciprocal()), v));
    return tm->make_plus(v, tm->make_times(tm->make_number(neg), q));
}

void for_each_residue_atom(TermManager *tm, const std::vector<Number> &moduli, const std::vector<const Term *> &vars,
                           bool last_residue, size_t limit, bool whole_moduli,
                           const std::function<void(const Term *)> &take)
{
    std::vector<const Term *> ints;
    for (const Term *v : vars)
        if (v->get_type() == tm->get_int_type()) ints.push_back(v);
    size_t given = 0;
    for (const Number &k : moduli) {
        int64_t per = 0;
        k.get_int64(per);
        if (!last_residue) --per;
        // (the moduli ascend: one that does not fit leaves no room for the
        // larger ones)
        if (whole_moduli && given + ints.size() * size_t(per) > limit) return;
        for (const Term *v : ints) {
            if (given + size_t(per) > limit) return;
            const Term *rest = residue_term(tm, v, k);
            for (int64_t r = 0; r < per; ++r) take(tm->make_equal(rest, tm->make_number(Number(r))));
            given += size_t(per);
        }
    }
}

SmtCube drop_implied_bounds(TermManager *tm, const SmtCube &c)
{
    std::vector<BoundLit> bounds;
    SmtCube out;
    for (SmtLit l : c) {
        BoundLit b;
        if (read_bound_lit(tm, l, b))
            bounds.push_back(b);
        else
            out.push_back(l);
    }
    HashMap<const Term *, BoundEnds> ends = tightest_ends(bounds);
    for (const BoundLit &b : bounds) {
        const BoundEnds &e = ends[b.t];
        bool keep;
        if (e.value) {
            // Every other literal on t must hold at the value.
            keep = &b == e.value || !holds_at(b, e.value->c);
        } else {
            keep = &b == e.lo || &b == e.hi || !implied(b, e.lo, e.hi);
        }
        if (keep) out.push_back(b.lit);
    }
    sort_cube(out);
    return out;
}

CubeBounds::CubeBounds(TermManager *tm, const SmtCube &c) : tm_(tm)
{
    for (SmtLit l : c) {
        lits_[lit_atom(l)] = lit_negated(l);
        BoundLit b;
        if (read_bound_lit(tm, l, b)) bounds_.push_back(b);
    }
    ends_ = tightest_ends(bounds_);
}

int CubeBounds::decides(const Term *atom) const
{
    auto lit = lits_.find(atom);
    if (lit != lits_.end()) return lit->second ? 0 : 1;
    BoundLit pos, neg;
    if (!read_bound_lit(tm_, smt_lit(atom, false), pos)) return -1;
    read_bound_lit(tm_, smt_lit(atom, true), neg);
    auto it = ends_.find(pos.t);
    if (it == ends_.end()) return -1;
    const BoundEnds &e = it->second;
    if (e.value) return holds_at(pos, e.value->c) ? 1 : 0;
    return implied(pos, e.lo, e.hi) ? 1 : implied(neg, e.lo, e.hi) ? 0 : -1;
}

int ConcreteState::value(TermManager *tm, const Term *atom)
{
    auto it = atom_values.find(atom);
    if (it == atom_values.end()) {
        const Term *r = tm->substitute_map(atom, values, false, false);
        int v = r == tm->get_true_term() ? 1 : r == tm->get_false_term() ? 0 : -1;
        it = atom_values.emplace(atom, v).first;
    }
    return it->second;
}

bool ConcreteState::holds(TermManager *tm, const SmtCube &c)
{
    for (SmtLit l : c) {
        if (value(tm, lit_atom(l)) != (lit_negated(l) ? 0 : 1)) return false;
    }
    return true;
}

bool ConcreteState::misses(TermManager *tm, const SmtCube &c)
{
    for (SmtLit l : c) {
        if (value(tm, lit_atom(l)) == (lit_negated(l) ? 1 : 0)) return true;
    }
    return false;
}

Configuration engine_config(OptionsManager &options, SolverKind kind, SmtSystem &sys)
{
    // The solvers build models of integer parts (floor) and of bit-vector
    // and array terms through the equality solver; a model with them counts
    // as one with uninterpreted functions.
    unsigned features = sys.features();
    if (features && sys.needs_euf()) features |= FEATURE_UF;
    Configuration cfg = options.get_solver_options(kind, features).config;
    cfg.model_generation = true;
    return cfg;
}

SmtQuery::SmtQuery(TermManager *tm, const Configuration &cfg) : tm_(tm)
{
    env_ = std::make_unique<Environment>(cfg, tm);
}

const Term *SmtQuery::new_act()
{
    return tm_->make_fresh_variable(tm_->get_bool_type());
}

const Term *SmtQuery::add_guarded(const Term *f)
{
    const Term *a = new_act();
    add_guarded(a, f);
    return a;
}

void SmtQuery::assert_kept(const Term *f)
{
    if (scratch_) kept_.push_back(f);
    env_->assert_formula(f);
}

void SmtQuery::add(const Term *f)
{
    assert_kept(f);
}

void SmtQuery::add_guarded(const Term *act, const Term *f)
{
    assert_kept(tm_->make_or(tm_->make_not(act), f));
}

void SmtQuery::retire(const Term *act)
{
    assert_kept(tm_->make_not(act));
}

const Term *SmtQuery::add_scratch(const Term *f, unsigned limit)
{
    if (scratch_ && scratch_count_ >= limit) {
        env_->pop_backtrack_point();
        scratch_ = false;
        for (const Term *k : kept_) env_->assert_formula(k);
        kept_.clear();
    }
    if (!scratch_) {
        env_->push_backtrack_point();
        scratch_ = true;
        scratch_count_ = 0;
    }
    ++scratch_count_;
    const Term *a = new_act();
    env_->assert_formula(tm_->make_or(tm_->make_not(a), f));
    return a;
}

int SmtQuery::solve(const std::vector<SmtLit> &assumptions, uint64_t decision_budget)
{
    ++calls_;
    return env_->solve_with_assumptions(assumptions, decision_budget);
}

const Term *SmtQuery::value(const Term *t)
{
    return env_->get_model_value(t);
}

const Term *SmtQuery::atom_value(const Term *t)
{
    return env_->get_atom_model_value(t);
}

const Term *SmtQuery::variable_value(const Term *v)
{
    if (v->get_type() == tm_->get_bool_type()) return env_->get_atom_model_value(v);
    return env_->get_variable_model_value(v);
}

bool SmtQuery::is_true(const Term *t)
{
    return value(t) == tm_->get_true_term();
}

std::vector<SmtLit> SmtQuery::failed()
{
    std::vector<SmtLit> out;
    for (auto it = env_->unsat_assumptions_begin(); it != env_->unsat_assumptions_end(); ++it) out.push_back(*it);
    return out;
}

SmtSystem::SmtSystem(SmtModelManager &model) : model_(&model), tm_(model.term_manager())
{
    reload(model);
}

void SmtSystem::reload(SmtModelManager &model)
{
    model_ = &model;
    init_ = KeptTerm();
    trans_ = KeptTerm();
    state_ = model.state_terms;
    next_ = model.next_terms;
    inputs_ = model.input_terms;
    state_set_.clear();
    next_set_.clear();
    to_next_cache_.clear();
    to_cur_cache_.clear();
    needs_euf_ = -1;
    for (size_t i = 0; i < state_.size(); ++i) {
        state_set_.insert(state_[i]);
        next_set_.insert(next_[i]);
    }
}

// The engines ask for the same atoms' copies over and over (every query
// primes its cube, every kept step reads the predicates at both states): a
// term met before is answered from the cache. A substitution, even of a term
// it has seen, writes every variable pair into the cache again and walks
// with marks of its own that it sizes by the largest term id.
const Term *SmtSystem::substituted(const Term *t, const std::vector<const Term *> &from,
                                   const std::vector<const Term *> &to, TermMap &cache)
{
    auto it = cache.find(t);
    if (it != cache.end()) return it->second;
    return tm_->substitute_cached(t, from, to, cache, false);
}

const Term *SmtSystem::to_next(const Term *t)
{
    return substituted(t, state_, next_, to_next_cache_);
}

const Term *SmtSystem::to_cur(const Term *t)
{
    return substituted(t, next_, state_, to_cur_cache_);
}

Cube SmtSystem::to_model(const TermCube &c) const
{
    Cube out;
    for (const Term *t : c) out.push_back(model_->to_aig(t));
    return out;
}

bool SmtSystem::needs_euf()
{
    if (needs_euf_ >= 0) return needs_euf_;
    std::vector<const Term *> stack{init(), trans()};
    for (size_t i = 0; i < model_->properties().size(); ++i) stack.push_back(property(static_cast<int>(i)));
    stack.insert(stack.end(), model_->predicates.begin(), model_->predicates.end());
    TermSet seen;
    const Type *b = tm_->get_bool_type(), *z = tm_->get_int_type(), *r = tm_->get_real_type();
    needs_euf_ = 0;
    while (!stack.empty() && !needs_euf_) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        const Type *ty = t->get_type();
        if ((ty != b && ty != z && ty != r) ||
            (t->get_arity() > 0 && tm_->is_uninterpreted_function(t->get_symbol())) ||
            tm_->symbol_tag(t->get_symbol()) == SymbolTag::FLOOR)
            needs_euf_ = 1;
        for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
    }
    return needs_euf_;
}

bool SmtSystem::over_state(const Term *t) const
{
    return for_each_var(tm_, t, [&](const Term *v) { return state_set_.contains(v); });
}

const Term *SmtSystem::lit_term(SmtLit l) const
{
    return lit_negated(l) ? tm_->make_not(lit_atom(l)) : lit_atom(l);
}

const Term *SmtSystem::cube_term(const SmtCube &c) const
{
    const Term *r = tm_->get_true_term();
    for (SmtLit l : c) r = tm_->make_and(r, lit_term(l));
    return r;
}

const Term *SmtSystem::clause_term(const SmtCube &c) const
{
    const Term *r = tm_->get_false_term();
    for (SmtLit l : c) r = tm_->make_or(r, lit_term(lit_not(l)));
    return r;
}

void SmtSystem::atoms(const Term *f, std::vector<const Term *> &out, TermSet &seen) const
{
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        if (t->get_type() != tm_->get_bool_type()) continue;
        SymbolTag tag = tm_->symbol_tag(t->get_symbol());
        bool connective = tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT ||
                          tag == SymbolTag::IFF || tag == SymbolTag::ITE ||
                          (tag == SymbolTag::EQ && t->get_arg(0)->get_type() == tm_->get_bool_type());
        if (connective) {
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_arg(i));
            continue;
        }
        if (tag == SymbolTag::TRUE || tag == SymbolTag::FALSE) continue;
        out.push_back(t);
    }
}

const Term *SmtSystem::value_literal(const Term *v, const Term *value) const
{
    if (is_bool(v)) return value == tm_->get_true_term() ? v : tm_->make_not(v);
    return tm_->make_equal(v, value);
}

const Term *TermUnroller::timed_var(const Term *v, unsigned k)
{
    if (copies_.size() <= k) copies_.resize(k + 1);
    auto it = copies_[k].find(v);
    if (it != copies_[k].end()) return it->second;
    std::string name = std::string(v->get_symbol()->get_name()) + ".at" + std::to_string(k);
    const Term *c = sys_.tm()->make_constant(sys_.tm()->make_fresh_symbol(name, v->get_type()));
    copies_[k][v] = c;
    origin_[c] = v;
    return c;
}

const Term *TermUnroller::origin_of(const Term *copy) const
{
    auto it = origin_.find(copy);
    return it == origin_.end() ? nullptr : it->second;
}

const Term *TermUnroller::untime(const Term *t)
{
    TermMap map;
    bool ok = for_each_var(sys_.tm(), t, [&](const Term *v) {
        const Term *o = origin_of(v);
        if (o) map[v] = o;
        return o != nullptr;
    });
    return ok ? sys_.tm()->substitute_map(t, map, false, false) : nullptr;
}

const Term *TermUnroller::find_at_time(const Term *v, unsigned k) const
{
    if (copies_.size() <= k) return nullptr;
    auto it = copies_[k].find(v);
    return it == copies_[k].end() ? nullptr : it->second;
}

const Term *TermUnroller::at_time(const Term *t, unsigned k)
{
    if (memo_.size() <= k) memo_.resize(k + 1);
    TermMap &memo = memo_[k];
    if (auto it = memo.find(t); it != memo.end()) return it->second;
    // The variables of t mapped to their copies, then one substitution
    // (which walks shared subterms once).
    TermManager *tm = sys_.tm();
    TermMap map;
    for_each_var(tm, t, [&](const Term *u) {
        if (sys_.is_next_var(u)) {
            map[u] = timed_var(sys_.to_cur(u), k + 1);
        } else if (auto it = extra_next_.find(u); it != extra_next_.end()) {
            map[u] = timed_var(it->second, k + 1);
        } else {
            map[u] = timed_var(u, k);
        }
        return true;
    });
    const Term *r = tm->substitute_map(t, map, false, false);
    memo[t] = r;
    return r;
}

} // namespace drev::ic3

namespace drev::ic3 {

namespace {

// Whether the value of an integer variable is an integer (true for the
// values of other sorts).
bool integral_value(TermManager *tm, const Term *v, const Term *value)
{
    if (v->get_type() != tm->get_int_type()) return true;
    Number n;
    return tm->get_number(value->get_symbol(), &n) && n.is_integer();
}

// The path along the cubes from an initial state to a violation in the
// last, solved under `cfg`: 1 with the path in `out`, 0 when there is none,
// -1 when the model gave an integer variable a value that is no integer.
int solve_path(SmtSystem &sys, const Configuration &cfg, const std::vector<const SmtCube *> &cubes,
               const Term *trans, const Term *prop, std::vector<TermCube> &out)
{
    TermManager *tm = sys.tm();
    TermUnroller u(sys);
    SmtQuery q(tm, cfg);
    const size_t n = cubes.size();
    q.add(u.at_time(sys.init(), 0));
    for (size_t k = 0; k < n; ++k) {
        unsigned t = static_cast<unsigned>(k);
        q.add(u.at_time(sys.cube_term(*cubes[k]), t));
        if (k + 1 < n) q.add(u.at_time(trans, t));
    }
    q.add(tm->make_not(u.at_time(prop, static_cast<unsigned>(n - 1))));
    if (q.solve({}) != 1) return 0;
    std::vector<TermCube> path(n);
    for (size_t k = 0; k < n; ++k)
        if (!read_path_step(sys, q, u, static_cast<unsigned>(k), true, true, path[k])) return -1;
    out = std::move(path);
    return 1;
}

} // namespace

bool read_path_step(SmtSystem &sys, SmtQuery &q, TermUnroller &u, unsigned k, bool inputs, bool every_state,
                    TermCube &step)
{
    TermManager *tm = sys.tm();
    bool integral = true;
    auto take = [&](const Term *v, const Term *c) {
        const Term *val = q.value(c);
        if (!val) return;
        step.push_back(sys.value_literal(v, val));
        integral = integral && integral_value(tm, v, val);
    };
    for (const Term *v : sys.state()) {
        const Term *c = u.find_at_time(v, k);
        if (!c && every_state) c = u.timed_var(v, k);
        if (c) take(v, c);
    }
    if (inputs) {
        for (const Term *v : sys.inputs())
            if (const Term *c = u.find_at_time(v, k)) take(v, c);
    }
    return integral;
}

// The path is what the user is handed as the counterexample: each integer
// variable and input must have an integer value at every step. The engine
// solvers keep equalities of real terms whole (unsplit), and the model they
// build moves values off the negated ones, which has been seen to move an
// integer input (x' = x + to_real(i)) off its integral value: a step that no
// integer i makes. Such a model is not taken; the query is solved again
// with those equalities split into inequalities, which leaves the model
// nothing to move, and a second model of the kind means no path found.
bool concrete_path(SmtSystem &sys, OptionsManager &options, const std::vector<const SmtCube *> &cubes,
                   const Term *trans, const Term *prop, std::vector<TermCube> &out)
{
    if (cubes.empty()) return false;
    Configuration cfg = engine_config(options, SolverKind::solver, sys);
    int r = solve_path(sys, cfg, cubes, trans, prop, out);
    if (r < 0 && !cfg.theory.la.split_rat_eq) {
        cfg.theory.la.split_rat_eq = true;
        r = solve_path(sys, cfg, cubes, trans, prop, out);
    }
    return r > 0;
}

} // namespace drev::ic3

namespace drev::ic3 {

namespace {

// The number the cube gives the term (its literal term = c).
bool kzeno_value_in_cube(TermManager *tm, const TermCube &cube, const Term *v, Number &out)
{
    for (const Term *l : cube) {
        if (l->get_arity() != 2 || tm->symbol_tag(l->get_symbol()) != SymbolTag::EQ) continue;
        const Term *a = l->get_arg(0), *b = l->get_arg(1);
        if (a == v && b->get_arity() == 0 && tm->get_number(b->get_symbol(), &out)) return true;
        if (b == v && a->get_arity() == 0 && tm->get_number(a->get_symbol(), &out)) return true;
    }
    return false;
}

} // namespace

void KZenoBound::reset()
{
    first_ = true;
    extensions_ = 0;
    lit_ = nullptr;
}

Number KZenoBound::covering_multiple(const SmtModelManager &model, int prop_index,
                                     const std::vector<TermCube> &run) const
{
    if (run.empty()) return Number(0);
    TermManager *tm = model.term_manager();
    const KLiveData &d = model.klive_data[prop_index];
    Number time, bound;
    if (!kzeno_value_in_cube(tm, run.back(), model.kzeno_time_var, time)) return Number(0);
    if (!(d.bound->get_arity() == 0 && tm->get_number(d.bound->get_symbol(), &bound))) {
        if (!d.bound_var || !kzeno_value_in_cube(tm, run.back(), d.bound_var, bound)) return Number(0);
        bound /= multiplier_;
    }
    if (bound.sign() <= 0 || time.sign() <= 0) return Number(0);
    const Number q = time / bound;
    mpz_class whole;
    mpz_cdiv_q(whole.get_mpz_t(), q.get_num().get_mpz_t(), q.get_den().get_mpz_t());
    return Number(whole, mpz_class(1));
}

// A positive increment raises the multiplier by itself; a non-positive one
// reads the raise off the run that passed k: the multiple that covers the
// time it reached, at least one more than before and at most twice as
// many. A model that may flow for long before it must act (an initial
// value far from the constants of its guards) then needs a few raises
// (the logarithm of the stretch), where a fixed increment needs one
// k-liveness step per multiple of the bound it flows through. Uncapped,
// the covering multiple grows with k itself: the run that passes k holds
// k counted stretches of a bound each, so every raise multiplied the
// bound by about k (1, 5, 14, 48 on the heater), and the bounded check of
// each next k needed runs of k times that bound: a check whose k-liveness
// alone cannot decide (a false property without the lasso search) spent
// its time in ever longer runs up to the last k.
bool KZenoBound::raise(OptionsManager &options, const SmtModelManager &model, int prop_index,
                       const std::vector<TermCube> &passed)
{
    int32_t f = options.get_int("klive", "kzeno_increment_frequency");
    int32_t inc = options.get_int("klive", "kzeno_increment");
    if (first_) {
        first_ = false;
        multiplier_ = Number(1);
        return true;
    }
    if (f != 0 && extensions_++ != f) return false;
    extensions_ = 0;
    Number next = multiplier_;
    next += Number(inc >= 1 ? inc : 1);
    if (inc < 1) {
        Number covering = covering_multiple(model, prop_index, passed);
        Number twice = multiplier_;
        twice += multiplier_;
        if (twice < covering) covering = twice;
        if (next < covering) next = covering;
    }
    multiplier_ = next;
    return true;
}

const Term *KZenoBound::install(SmtModelManager &model, SmtSystem &sys, int prop_index, const Term **off,
                                const Term **e)
{
    TermManager *tm = sys.tm();
    const KLiveData &d = model.klive_data[prop_index];
    const Term *b = model.to_term(model.new_state_var());
    sys.reload(model);
    *off = nullptr;
    if (lit_) {
        *off = tm->make_not(lit_);
        model.set_init(model.to_aig(tm->make_and(sys.init(), *off)));
    }
    lit_ = b;
    *e = tm->make_equal(d.bound_var, tm->make_times(tm->make_number(multiplier_), d.bound));
    const Term *c = tm->make_and(tm->make_iff(b, sys.to_next(b)),
                                 tm->make_or(tm->make_not(b), tm->make_and(*e, sys.to_next(*e))));
    model.set_trans(model.to_aig(tm->make_and(sys.trans(), c)));
    return c;
}

} // namespace drev::ic3
