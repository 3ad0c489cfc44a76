/*
 * Eliminates variables by enumerating models: run() takes a model, has project_model() build a
 * formula that holds there without the variables, adds it to a disjunction and excludes it from
 * the search. A conjunction of literals goes through project_cube(), other formulas through
 * substitution over the whole term. For an arithmetic variable, collect_atom() sorts constraints
 * into bounds, choose_bound() picks a test point by the model, and substitute_atom() writes an
 * atom at that point. These steps share mapper_, so variable ids in a stored constraint can be
 * turned back into terms.
 */
#include "smt/qe/enum_elim.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/qe/int_projection.h"
#include "smt/qe/nnf_converter.h"
#include "smt/qe/term_walks.h"
#include "smt/terms/term_walker.h"

namespace drev::existelim {

namespace {

class VariableVisitor : public TermDagVisitor {
public:
    VariableVisitor(TermManager *tm, std::vector<const Term *> &out) : tm_(tm), out_(out) {}
    bool enter(const Term *t) override
    {
        if (tm_->is_variable(t->get_symbol())) out_.push_back(t);
        return false;
    }
    void finish(const Term *) override {}

private:
    TermManager *tm_;
    std::vector<const Term *> &out_;
};

// Restores the former setting instead of switching checking on, so it nests, and it does so too
// when an exception leaves the scope.
struct TypeCheckingOff {
    TermManager *tm;
    bool was;
    explicit TypeCheckingOff(TermManager *m) : tm(m), was(m->get_type_checking()) { tm->set_type_checking(false); }
    ~TypeCheckingOff() { tm->set_type_checking(was); }
};

} // namespace

EnumElim::EnumElim(Environment *env, Logger *logger, const Term *formula, const std::vector<const Term *> &vars,
                   BoolSimplifier *simplifier)
    : env_(env), manager_(env->get_term_manager()), logger_(logger), simplifier_(simplifier), formula_(formula),
      mapper_(env->get_term_manager())
{
    std::unordered_set<const Term *> seen;
    for (const Term *v : vars)
        if (seen.insert(v).second) elim_vars_.push_back(v);
}

const Term *EnumElim::run()
{
    Configuration config = env_->get_config();
    config.model_generation = true;
    // The search has an environment of its own, so the assertions made below stay out of env_,
    // while the shared manager lets its terms go straight into the result.
    Environment search(config, manager_);
    std::vector<const Term *> formula_vars;
    {
        VariableVisitor visitor(manager_, formula_vars);
        TermDagWalker walk(visitor);
        walk.walk(formula_, false);
    }
    // False is the empty disjunction, and so the answer for an unsatisfiable formula.
    const Term *result = manager_->get_false_term();
    search.assert_formula(formula_);
    TermMap model;
    while (search.solve() != 0) {
        model.clear();
        for (ModelIterator it = search.model_begin(), end = search.model_end(); it != end; ++it) {
            auto [t, value] = it.fetch();
            model[t] = value;
        }
        // a variable the search never needed still needs a value
        for (const Term *v : formula_vars)
            if (!model.contains(v)) model[v] = search.get_model_value(v);
        const Term *p = project_model(model);
        // For real x in 0 <= x and x <= y, the model x = 2, y = 5 gives 0 < y; a second model x =
        // y = 0 gives 0 <= y, and then no model is left. Progress depends on p being true at its
        // own model: otherwise the same model could come back.
        result = manager_->make_or(result, p);
        search.assert_formula(manager_->make_not(p));
    }
    return result;
}

const Term *EnumElim::normalize(const Term *f)
{
    NnfConverter nnf(manager_);
    return nnf.convert(f);
}

bool EnumElim::is_arith_atom(const Term *t) const
{
    const Symbol *s = t->get_symbol();
    // Strict comparisons are written as a negated <=, so they are recognised once the negation is
    // taken off. For an equality the type of the first argument decides.
    if (s == manager_->get_rat_leq_symbol() || s == manager_->get_int_leq_symbol()) return true;
    return manager_->is_equality(s) && manager_->is_subtype(t->get_arg(0)->get_type(), manager_->get_real_type());
}

bool EnumElim::value_of(const Term *t, TermMap &model, Number &out)
{
    // Counts on the manager folding the substituted term to a numeral. A term that does not fold
    // yields false, and choose_bound() then skips that bound.
    const Term *e = manager_->substitute_map(t, model, false, false);
    return manager_->get_number(e->get_symbol(), &out);
}

std::vector<const Term *> EnumElim::leaves_below(const Term *f, std::initializer_list<const Symbol *> through) const
{
    std::vector<const Term *> out;
    std::unordered_set<const Term *> seen;
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        if (std::find(through.begin(), through.end(), t->get_symbol()) != through.end()) {
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
        } else {
            out.push_back(t);
        }
    }
    return out;
}

const Term *EnumElim::project_model(const TermMap &given)
{
    TermMap model = given;
    const Term *g = normalize(formula_);

    // the top-level conjuncts, each once
    const std::vector<const Term *> conjuncts = leaves_below(g, {manager_->get_and_symbol()});
    std::vector<Lit> lits;
    bool cube = true;
    for (const Term *c : conjuncts) {
        Lit l{c, false};
        while (l.atom->get_symbol() == manager_->get_not_symbol()) {
            l.atom = l.atom->get_arg(0);
            l.negated = !l.negated;
        }
        const Symbol *s = l.atom->get_symbol();
        // A constant or connective left after peeling the negations means g is no plain
        // conjunction of literals. lits may be half filled by then; it is either rebuilt below or
        // not read.
        if (s == manager_->get_true_symbol() || s == manager_->get_false_symbol() || s == manager_->get_and_symbol() ||
            s == manager_->get_or_symbol() || s == manager_->get_iff_symbol()) {
            cube = false;
            break;
        }
        lits.push_back(l);
    }
    std::vector<const Term *> vars = elim_vars_;
    // Virtual substitution is exact over the reals only: an integer
    // variable to eliminate takes the cube of the formula's atoms at the
    // model (which implies the formula), and the projection of integers.
    if (!cube && std::any_of(vars.begin(), vars.end(), [&](const Term *v) {
            return v->get_type() == manager_->get_int_type() && occurs(v, g);
        })) {
        lits.clear();
        for (const Term *t : leaves_below(g, {manager_->get_and_symbol(), manager_->get_or_symbol(),
                                              manager_->get_not_symbol(), manager_->get_iff_symbol()})) {
            if (t == manager_->get_true_term() || t == manager_->get_false_term()) continue;
            // Each atom takes the sign it has at the model: for x <= 3 or y <= 2 with x = 1, y = 5
            // the cube is x <= 3 and not y <= 2, which implies the disjunction but covers less of
            // it.
            const Term *value = manager_->substitute_map(t, model, false, false);
            if (value != manager_->get_true_term() && value != manager_->get_false_term())
                throw Exception("no value at the model for " + term_to_string(t));
            lits.push_back({t, value == manager_->get_false_term()});
        }
        cube = true;
    }
    if (cube) {
        std::sort(vars.begin(), vars.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
        return project_cube(vars, lits, model);
    }

    // Variables that occur first, each group by decreasing id.
    std::unordered_map<const Term *, bool> occ;
    for (const Term *v : vars) occ[v] = occurs(v, g);
    std::sort(vars.begin(), vars.end(), [&](const Term *a, const Term *b) {
        if (occ[a] != occ[b]) return occ[a];
        return a->get_id() > b->get_id();
    });
    const Term *result = g;
    for (const Term *v : vars) {
        auto it = model.find(v);
        const Term *u = it == model.end() ? nullptr : it->second;
        if (v->get_type() == manager_->get_bool_type()) {
            // A Boolean variable is replaced by its model value outright, or by false when the
            // model has none.
            result = substitute_value(result, v, u ? u : manager_->get_false_term());
            continue;
        }
        // Bounds are gathered anew from result, as the previous substitution may have rewritten
        // its atoms. Either side gives a usable projection, so the smaller one is kept, the lower
        // side on a tie.
        const VarBounds bounds = collect_bounds(v, result);
        const Term *r1 = virtual_substitute(result, v, choose_bound(true, v, u, bounds, model));
        const Term *r0 = virtual_substitute(result, v, choose_bound(false, v, u, bounds, model));
        result = dag_size(r1) > dag_size(r0) ? r0 : r1;
    }
    refuse_leftovers(result);
    return result;
}

void EnumElim::refuse_leftovers(const Term *p)
{
    // What the substitution cannot reach (a variable inside an uninterpreted
    // function application, a non-linear product or a predicate) is left in
    // place: such a formula is outside what this engine eliminates.
    for (const Term *v : elim_vars_)
        if (occurs(v, p)) throw Exception("cannot eliminate " + term_to_string(v) + " from " + term_to_string(p));
}

const Term *EnumElim::project_cube(const std::vector<const Term *> &vars, std::vector<Lit> &lits, TermMap &model)
{
    // The projection of the integers leaves a cube without any of them as
    // it is.
    if (std::any_of(vars.begin(), vars.end(), [&](const Term *v) { return v->get_type() == manager_->get_int_type(); })) {
        // The integers are projected first, over the whole cube, and the literals read back from
        // the answer; the loop below then passes over a variable that no longer occurs.
        std::vector<Literal> ls;
        for (const Lit &l : lits) ls.push_back(make_literal(l.atom, l.negated));
        IntProjection ints(manager_, true);
        if (!ints.project(ls, vars, model)) throw Exception("no projection of the integer variables at the model");
        lits.clear();
        for (Literal l : ls) lits.push_back({literal_atom(l), literal_negated(l)});
    }
    for (const Term *v : vars) {
        if (v->get_type() == manager_->get_bool_type()) {
            // Some value of v satisfies its own literal and the other literals do not depend on
            // it, so dropping it is exact. A v buried inside another atom stays and is caught by
            // refuse_leftovers().
            lits.erase(std::remove_if(lits.begin(), lits.end(), [&](const Lit &l) { return l.atom == v; }),
                       lits.end());
            continue;
        }
        auto it = model.find(v);
        const Term *u = it == model.end() ? nullptr : it->second;
        std::vector<size_t> noted;
        VarBounds bounds;
        for (size_t i = 0; i < lits.size(); ++i) {
            if (!occurs(v, lits[i].atom)) continue;
            noted.push_back(i);
            if (is_arith_atom(lits[i].atom)) collect_atom(v, lits[i].atom, lits[i].negated, bounds);
        }
        if (noted.empty()) continue;
        // the side with fewer strict bounds, the lower one on a tie
        const bool lower_side = bounds.lower.size() <= bounds.upper.size();
        // The point is fixed from all bounds before a literal is changed, so that the noted
        // literals are all read at the same value of v.
        const Choice choice = choose_bound(lower_side, v, u, bounds, model);
        for (size_t i : noted) {
            Lit &l = lits[i];
            l.atom = substitute_atom(l.atom, v, choice);
            // A strict comparison comes back as a negated <=. Moving the negation into the flag
            // keeps l.atom a bare atom, which is_arith_atom() has to recognise when the next
            // variable is handled.
            while (l.atom->get_symbol() == manager_->get_not_symbol()) {
                l.atom = l.atom->get_arg(0);
                l.negated = !l.negated;
            }
        }
    }
    const Term *result = manager_->get_true_term();
    for (const Lit &l : lits) result = manager_->make_and(result, l.negated ? manager_->make_not(l.atom) : l.atom);
    refuse_leftovers(result);
    return result;
}

const Term *EnumElim::substitute_value(const Term *f, const Term *v, const Term *value)
{
    TermMap map;
    map[v] = value;
    return manager_->substitute_map(f, map, false, false);
}

void EnumElim::collect_atom(const Term *v, const Term *atom, bool negated, VarBounds &bounds)
{
    if (!occurs(v, atom)) return;
    const int32_t id = mapper_.var_of_term(v, false);
    la::Constraint c = mapper_.linearize(atom, negated);
    const Number a = c.lc.coeff_of(id);
    // v occurs in the atom but cancels out, so it gets no bound from it.
    if (a.is_zero()) return;
    // Scaled by -1/a the constraint reads  t - v  rel  0, that is  t rel v.
    Number factor = a.reciprocal();
    factor.negate();
    c.lc.scale(factor);
    c.bound *= factor;
    if (factor.sign() < 0) c.kind = la::LinearTermMapper::mirror_kind(c.kind);
    auto file = [&](std::vector<la::Constraint> &to, int32_t kind) {
        to.push_back(c);
        to.back().kind = kind;
    };
    // Kinds 0 to 5 are <, <=, =, !=, >= and >, read as t rel v. A weak bound is filed twice: as an
    // equality, for a model that puts v right on it, and as a strict bound for the other case. A
    // disequality may hold v from either side, depending on the model, so it goes to both lists.
    switch (c.kind) {
    case 0:
        file(bounds.lower, 0);
        break;
    case 1:
        file(bounds.equalities, 2);
        file(bounds.lower, 0);
        break;
    case 2:
        file(bounds.equalities, 2);
        break;
    case 3:
        file(bounds.upper, 5);
        file(bounds.lower, 0);
        break;
    case 4:
        file(bounds.equalities, 2);
        file(bounds.upper, 5);
        break;
    case 5:
        file(bounds.upper, 5);
        break;
    default:
        break;
    }
}

VarBounds EnumElim::collect_bounds(const Term *v, const Term *f)
{
    class Collector : public TermDagVisitor {
    public:
        Collector(EnumElim &e, const Term *v, VarBounds &b) : e_(e), v_(v), b_(b) {}
        bool enter(const Term *t) override
        {
            bool negated = false;
            const Term *x = t;
            if (t->get_symbol() == e_.manager_->get_not_symbol()) {
                x = t->get_arg(0);
                negated = true;
            }
            if (!e_.is_arith_atom(x)) return false;
            e_.collect_atom(v_, x, negated, b_);
            // The negation is read together with its atom, and true stops the walk here; going
            // further down would file the same atom again with the opposite sign.
            return true;
        }
        void finish(const Term *) override {}

    private:
        EnumElim &e_;
        const Term *v_;
        VarBounds &b_;
    };
    VarBounds bounds;
    Collector collector(*this, v, bounds);
    TermDagWalker walk(collector);
    walk.walk(f, false);
    return bounds;
}

const Term *EnumElim::bound_term(const la::Constraint &c, int32_t v)
{
    // Reads t out of the scaled form, so it fits just the constraints collect_atom() has stored,
    // where v has coefficient -1. The constant is the negated bound and the other terms keep their
    // signs: -v - y/2 >= -3 gives 3 - y/2.
    Number minus_bound = c.bound;
    minus_bound.negate();
    const Term *t = manager_->make_number(minus_bound);
    for (const auto &e : c.lc.terms)
        if (e.var != v) t = manager_->make_plus(t, manager_->make_times(manager_->make_number(e.coeff), mapper_.term_of_var(e.var)));
    return t;
}

EnumElim::Choice EnumElim::choose_bound(bool lower_side, const Term *v, const Term *u, const VarBounds &bounds,
                                        TermMap &model)
{
    const Choice infinity{lower_side ? minus_infinity : plus_infinity, nullptr};
    Number uval;
    // Without a value for v (possible only with a caller's model) any
    // substitution is sound; the infinity of the side is taken.
    if (!u || !manager_->get_number(u->get_symbol(), &uval)) return infinity;
    const int32_t id = mapper_.var_of_term(v, false);
    // Equalities go first because the side lists are searched strictly: a bound whose value equals
    // that of v would be passed over there. An equality that is false at the model is skipped.
    for (const la::Constraint &c : bounds.equalities) {
        const Term *t = bound_term(c, id);
        Number tv;
        if (value_of(t, model, tv) && tv == uval) return {exact, t};
    }
    const std::vector<la::Constraint> &side = lower_side ? bounds.lower : bounds.upper;
    // the closest bound on the side: the greatest lower bound below the
    // value, or the least upper bound above it
    const Term *best = nullptr;
    Number best_value;
    // Over the reals, a collected constraint that holds at the model still holds at the chosen
    // point, since no bound of this side lies between that point and the value. With lower bounds
    // 1 and y, y = 3 and v = 5, the point is just above y. Among bounds of equal value the first
    // one stays.
    for (const la::Constraint &c : side) {
        const Term *t = bound_term(c, id);
        Number tv;
        if (!value_of(t, model, tv)) continue;
        const bool candidate = lower_side ? tv < uval : tv > uval;
        if (!candidate) continue;
        if (!best || (lower_side ? best_value < tv : tv < best_value)) {
            best = t;
            best_value = tv;
        }
    }
    if (!best) return infinity;
    return {lower_side ? lower_plus_epsilon : upper_minus_epsilon, best};
}

const Term *EnumElim::substitute_atom(const Term *atom, const Term *v, Choice choice)
{
    const int32_t id = mapper_.var_of_term(v, true);
    if (id == 0) return atom;
    la::Constraint c = mapper_.linearize(atom, false);
    const Number a = c.lc.coeff_of(id);
    TermManager &tm = *manager_;
    if (a.is_zero()) {
        // v cancels out (x + v - v <= 3): the atom as its constraint reads
        if (!occurs(v, atom) || (c.kind != 1 && c.kind != 2)) return atom;
        const Term *s = tm.make_number(Number(0));
        for (const auto &e : c.lc.terms)
            s = tm.make_plus(s, tm.make_times(tm.make_number(e.coeff), mapper_.term_of_var(e.var)));
        return c.kind == 1 ? tm.make_leq(s, tm.make_number(c.bound)) : tm.make_equal(s, tm.make_number(c.bound));
    }
    // Brings the constraint to a * v rel r by moving the other terms to the right. The coefficient
    // stays on the left, so nothing is divided, but its sign has to be taken into account below.
    const Term *r = tm.make_number(c.bound);
    for (const auto &e : c.lc.terms) {
        if (e.var == id) continue;
        Number k = e.coeff;
        k.negate();
        r = tm.make_plus(r, tm.make_times(tm.make_number(k), mapper_.term_of_var(e.var)));
    }
    const bool neg = a.sign() < 0;
    const bool below = c.kind == 0 || c.kind == 1, above = c.kind == 4 || c.kind == 5;
    const Term *T = tm.get_true_term(), *F = tm.get_false_term();
    // At an infinity a * v outgrows any r, so the answer is a constant and depends on the signs
    // alone: -v <= r is true at plus infinity, v <= r is false.
    if (choice.kind == plus_infinity || choice.kind == minus_infinity) {
        const bool plus = choice.kind == plus_infinity;
        if (c.kind == 2) return F;
        if (c.kind == 3) return T;
        if (below) return (neg == plus) ? T : F;
        if (above) return (neg == plus) ? F : T;
        return atom;
    }
    const Term *at = tm.make_times(tm.make_number(a), choice.term);
    // Strict relations are built by negating <= with the sides exchanged: x < y is not (y <= x).
    auto lt = [&](const Term *x, const Term *y) { return tm.make_not(tm.make_leq(y, x)); };
    auto le = [&](const Term *x, const Term *y) { return tm.make_leq(x, y); };
    auto ge = [&](const Term *x, const Term *y) { return tm.make_leq(y, x); };
    auto gt = [&](const Term *x, const Term *y) { return tm.make_not(tm.make_leq(x, y)); };
    switch (choice.kind) {
    case exact:
        switch (c.kind) {
        case 0: return lt(at, r);
        case 1: return le(at, r);
        case 2: return tm.make_equal(at, r);
        case 3: return tm.make_not(tm.make_equal(at, r));
        case 4: return ge(at, r);
        case 5: return gt(at, r);
        default: return atom;
        }
    // v lies an infinitesimal above the bound, so a * v is just above at for a positive a and just
    // below it for a negative one. With bound 3, v <= 3 must fail, hence at < r, while -v <= -3
    // must hold, hence at <= r. An equality cannot hold at such a point. The upper case mirrors
    // this.
    case lower_plus_epsilon:
        if (c.kind == 2) return F;
        if (c.kind == 3) return T;
        if (below) return neg ? le(at, r) : lt(at, r);
        return neg ? gt(at, r) : ge(at, r);
    case upper_minus_epsilon:
        if (c.kind == 2) return F;
        if (c.kind == 3) return T;
        if (below) return neg ? lt(at, r) : le(at, r);
        return neg ? ge(at, r) : gt(at, r);
    default:
        return atom;
    }
}

const Term *EnumElim::virtual_substitute(const Term *f, const Term *v, Choice choice)
{
    class Substituter : public TermDagVisitor {
    public:
        Substituter(EnumElim &e, const Term *v, Choice c) : e_(e), v_(v), c_(c) {}
        bool enter(const Term *t) override
        {
            if (!e_.is_arith_atom(t)) return false;
            // An atom without v gets no entry, which tells its parents that it is unchanged.
            if (occurs(v_, t)) cache[t] = e_.substitute_atom(t, v_, c_);
            return true;
        }
        void finish(const Term *t) override
        {
            // Arguments are finished before their parent, so cache already has their replacements.
            // A node with no replaced argument is not rebuilt and stays shared with the old
            // formula.
            if (e_.is_arith_atom(t) || t->get_arity() == 0) return;
            bool changed = false;
            std::vector<const Term *> args;
            for (uint64_t i = 0; i < t->get_arity(); ++i) {
                auto it = cache.find(t->get_arg(i));
                args.push_back(it == cache.end() ? t->get_arg(i) : it->second);
                changed = changed || it != cache.end();
            }
            if (!changed) return;
            TypeCheckingOff off(e_.manager_);
            cache[t] = e_.manager_->make_term(t->get_symbol(), args);
        }
        std::unordered_map<const Term *, const Term *> cache;

    private:
        EnumElim &e_;
        const Term *v_;
        Choice c_;
    };
    Substituter s(*this, v, choice);
    TermDagWalker walk(s);
    walk.walk(f, false);
    // No entry for f means that nothing below it was replaced.
    auto it = s.cache.find(f);
    return it == s.cache.end() ? f : it->second;
}

} // namespace drev::existelim
