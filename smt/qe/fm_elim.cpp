// The course of one Fourier-Motzkin projection: classification of the model's
// literals, the constraint records, and the translation of the surviving
// constraints back to literals.
#include "smt/qe/fm_elim.h"

#include <algorithm>
#include <memory>

#include "smt/qe/term_walks.h"

namespace drev::existelim {

FMElim::FMElim(TermManager *tm, Logger *logger, const Term *formula, const std::vector<const Term *> &vars,
               bool split_equalities)
    : tm_(tm), logger_(logger), mapper_(tm), split_equalities_(split_equalities)
{
    // Only the models of the formula are ever projected; the formula itself
    // is not needed for that.
    (void)formula;
    for (const Term *v : vars) {
        elim_terms_.insert(v);
        if (v->get_type() == tm_->get_bool_type()) continue;
        const int32_t id = mapper_.var_of_term(v, false);
        elim_ids_.insert(id);
        if (v->get_type() == tm_->get_int_type()) int_elim_ids_.insert(id);
    }
}

FMElim::~FMElim()
{
    for (Constraint *c : created_) delete c;
}

Logger &FMElim::log()
{
    return logger_->section("EXISTELIM") << set_level(4);
}

std::vector<bool> FMElim::minimize_model(const std::vector<Literal> &model) const
{
    // Disequalities say nothing a projection can keep (their negation is a
    // disjunction), and a Boolean variable to eliminate is simply forgotten.
    std::vector<bool> removable(model.size(), false);
    for (size_t i = 0; i < model.size(); ++i) {
        const Term *a = literal_atom(model[i]);
        removable[i] = (literal_negated(model[i]) && tm_->is_equality(a->get_symbol())) || elim_terms_.count(a) != 0;
    }
    return removable;
}

FMElim::Constraint *FMElim::get_constraint(int32_t id)
{
    auto it = atom_constraints_.find(id);
    if (it != atom_constraints_.end()) return it->second;
    auto c = std::make_unique<Constraint>(mapper_.linearize_constraint(id));
    // A term the arithmetic does not interpret (an uninterpreted function
    // application, a non-linear product) stands for a variable of its own;
    // a variable to eliminate inside it could not be eliminated.
    for (const auto &t : c->lc.terms) {
        const Term *x = mapper_.term_of_var(t.var);
        if (tm_->is_variable(x->get_symbol())) continue;
        for (const Term *v : elim_terms_)
            if (occurs(v, x)) throw Exception("cannot eliminate a variable from the term " + term_to_string(x));
    }
    Constraint *r = c.release();
    created_.insert(r);
    atom_constraints_[id] = r;
    atom_ids_[r] = id;
    return r;
}

FMElim::Constraint *FMElim::new_constraint()
{
    auto *c = new Constraint();
    c->kind = -1;
    created_.insert(c);
    return c;
}

void FMElim::release_constraint(Constraint *c)
{
    if (atom_ids_.count(c)) return;
    auto it = created_.find(c);
    if (it == created_.end()) return;
    created_.erase(it);
    delete c;
}

bool FMElim::has_elim_var(const Constraint &c) const
{
    for (const auto &t : c.lc.terms)
        if (elim_ids_.count(t.var)) return true;
    return false;
}

const Term *FMElim::constraint_to_term(const Constraint &c)
{
    const Term *s = tm_->make_number(Number(0));
    for (const auto &t : c.lc.terms)
        s = tm_->make_plus(s, tm_->make_times(tm_->make_number(t.coeff), mapper_.term_of_var(t.var)));
    const Term *b = tm_->make_number(c.bound);
    switch (c.kind) {
    case 0:
        return tm_->make_not(tm_->make_leq(b, s));
    case 1:
        return tm_->make_leq(s, b);
    case 2:
        return tm_->make_equal(s, b);
    case 4:
        return tm_->make_leq(b, s);
    case 5:
        return tm_->make_not(tm_->make_leq(s, b));
    default:
        return nullptr;
    }
}

void FMElim::add_to_solver(int32_t id, const Constraint &c)
{
    loader_->add_constraint(*active_solver_, id, c);
}

void FMElim::project(const std::vector<Literal> &model, std::vector<Literal> &result)
{
    result.clear();
    integer_exact_ = true;
    log() << ";   minimizing model..." << endl;
    const std::vector<bool> removable = minimize_model(model);

    la::Solver solver(false, 0);
    solver.remove_unconstrained = false;
    la::SlackManager loader(&mapper_);
    active_solver_ = &solver;
    loader_ = &loader;
    std::vector<Constraint *> equalities, inequalities;
    std::vector<int32_t> retained;
    std::vector<std::pair<int32_t, Constraint *>> to_load;

    // Every literal is linearised before anything enters the solver: the
    // solver's slack variables are numbered after the problem variables, so
    // that they can all be given back at the end.
    for (size_t i = 0; i < model.size(); ++i) {
        const Literal l = model[i];
        const Term *atom = literal_atom(l);
        if (Logger &lg = log(); lg.is_visible()) {
            lg << "TL: " << (literal_negated(l) ? "!" : "") << term_to_string(atom) << " removed? "
               << (removable[i] ? 1 : 0) << endl;
        } else {
            lg << endl;
        }
        if (removable[i]) {
            // a disequality of an integer variable is not implied by the rest
            if (integer_exact_)
                integer_exact_ = std::none_of(elim_terms_.begin(), elim_terms_.end(), [&](const Term *v) {
                    return v->get_type() == tm_->get_int_type() && occurs(v, atom);
                });
            continue;
        }
        if (tm_->is_variable(atom->get_symbol())) {
            result.push_back(l);
            continue;
        }
        int32_t id = mapper_.has_id(l);
        if (id == 0) {
            id = mapper_.register_literal(atom, literal_negated(l), nullptr, true);
            mapper_.register_literal(atom, !literal_negated(l), nullptr, true);
        }
        Constraint *c = get_constraint(id);
        if (has_elim_var(*c)) {
            (c->kind == 2 ? equalities : inequalities).push_back(c);
        } else {
            to_load.push_back({id, c});
            retained.push_back(id);
            result.push_back(l);
        }
    }
    const int32_t var_mark = mapper_.next_var;
    id_mark_ = mapper_.next_constraint_id - 1;
    struct GiveBackSlacks {
        FMElim *self;
        la::SlackManager &loader;
        int32_t mark;
        ~GiveBackSlacks()
        {
            // The ids taken for combinations and tests go back: repeated
            // projections leave the counter where the new literals put it
            // (also when a termination test ended this one).
            while (self->mapper_.next_constraint_id - 1 > self->id_mark_) self->mapper_.release_last_constraint_id();
            for (const auto &[s, d] : loader.definition_of_slack) self->mapper_.unpin(s);
            self->mapper_.release_vars_from(mark);
            self->active_solver_ = nullptr;
            self->loader_ = nullptr;
            self->occurrences_.clear();
        }
    } give_back{this, loader, var_mark};
    for (const auto &[id, c] : to_load) add_to_solver(id, *c);

    log() << ";   substituting " << equalities.size() << " equalities..." << endl;
    SubstitutionMap defs;
    solve_equalities(equalities, defs);
    for (Constraint *&c : inequalities) {
        Constraint *cur = c;
        for (;;) {
            Constraint *next = apply_substitutions(cur, defs);
            if (next == cur) break;
            release_constraint(cur);
            cur = next;
        }
        c = cur;
        if (integer_exact_)
            integer_exact_ = std::none_of(c->lc.terms.begin(), c->lc.terms.end(),
                                          [&](const auto &t) { return int_elim_ids_.count(t.var) != 0; });
    }

    std::vector<Constraint *> survivors = eliminate_variables(inequalities);
    std::vector<Constraint *> kept = remove_redundancies(survivors, retained);

    for (Constraint *c : kept) {
        const Term *t = constraint_to_term(*c);
        if (t->get_symbol() == tm_->get_not_symbol()) {
            result.push_back(make_literal(t->get_arg(0), true));
        } else {
            result.push_back(make_literal(t, false));
        }
    }
    for (const auto &[x, def] : defs) {
        if (elim_ids_.count(x)) continue;
        const Term *e = nullptr;
        if (!definition_to_term(x, def, defs, e)) continue;
        if (e->get_symbol() == tm_->get_true_symbol()) continue;
        if (split_equalities_ && tm_->is_equality(e->get_symbol())) {
            result.push_back(make_literal(tm_->make_leq(e->get_arg(0), e->get_arg(1)), false));
            result.push_back(make_literal(tm_->make_leq(e->get_arg(1), e->get_arg(0)), false));
        } else if (e->get_symbol() == tm_->get_not_symbol()) {
            result.push_back(make_literal(e->get_arg(0), true));
        } else {
            result.push_back(make_literal(e, false));
        }
    }
    for (Constraint *c : survivors) release_constraint(c);
    log() << ";   generated projection with " << result.size() << " constraints" << endl;
}

} // namespace drev::existelim
