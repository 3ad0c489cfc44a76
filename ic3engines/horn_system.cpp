#include "ic3engines/horn_system.h"

#include "ic3engines/horn_optimizer.h"
#include "ic3engines/smt_support.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/toplevel_propagator.h"

namespace drev::ic3 {

namespace {

const Term *equal(TermManager *tm, const Term *a, const Term *b)
{
    return a->get_type() == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

} // namespace

void HornTransitionSystemBuilder::build_transition_system(TermManager *src, const std::vector<HornClause> &clauses,
                                                          HornTransitionSystem &out)
{
    TermManager *T = target_;
    logger_.section("IC3") << set_level(3) << "initializing from " << clauses.size() << " horn clauses" << endl;
    HornClauseOptimizer opt(logger_, src, true, true, true, level_);
    opt.optimize(clauses);
    const std::vector<HornClause> &k = opt.clauses();
    const Symbol *rel = nullptr;
    auto same = [&](const Term *a) {
        if (!rel) rel = a->get_symbol();
        if (a->get_symbol() != rel) throw Exception("multiple relations found");
    };
    for (const HornClause &c : k) {
        if (c.body.size() > 1) throw Exception("non-unary clause found");
        for (const Term *b : c.body) same(b);
        if (c.head) same(c.head);
    }
    const HornClause *fact = nullptr, *init = nullptr, *trans = nullptr, *query = nullptr;
    auto take = [](const HornClause *&slot, const HornClause &c, const char *msg) {
        if (slot) throw Exception(msg);
        slot = &c;
    };
    for (const HornClause &c : k) {
        if (c.body.empty() && !c.head && c.locals.size() == 0) {
            take(fact, c, "multiple facts not collapsed");
        } else if (c.body.empty() && c.head) {
            take(init, c, "multiple init not collapsed");
        } else if (c.head) {
            take(trans, c, "multiple trans not collapsed");
        } else {
            take(query, c, "multiple bad not collapsed");
        }
    }
    // The clauses' own variables; any other variable is a constant of the
    // script, which keeps its value along a run.
    TermSet clause_vars;
    for (const HornClause &c : k) {
        for (const Term *v : c.locals) clause_vars.insert(v);
        for (const Term *a : c.body)
            for (uint64_t i = 0; i < a->get_arity(); ++i) clause_vars.insert(a->get_arg(i));
        if (c.head)
            for (uint64_t i = 0; i < c.head->get_arity(); ++i) clause_vars.insert(c.head->get_arg(i));
    }
    auto copy = [&](const Term *t) { return T == src ? t : T->copy_term_from(src, t); };
    const Term *ini = T->get_true_term(), *tr = T->get_true_term(), *bad = T->get_false_term();
    TermSet keys;
    bool combinational = query && query->body.empty();
    if (combinational) {
        logger_.section("IC3") << set_level(3) << "combinational problem detected "
                               << "(bad state does not involve unknown relations)" << endl;
    } else if (!trans) {
        throw Exception("transition relation not found");
    }
    std::vector<const Term *> used;
    if (combinational) {
        bad = copy(query->constraint);
        used.push_back(query->constraint);
    } else {
        const Term *a = trans->body[0], *h = trans->head;
        TermManager::TermVector cur;
        for (uint64_t i = 0; i < a->get_arity(); ++i) {
            out.state.emplace_back(copy(a->get_arg(i)), copy(h->get_arg(i)));
            keys.insert(out.state.back().first);
            cur.push_back(a->get_arg(i));
        }
        tr = copy(trans->constraint);
        used.push_back(trans->constraint);
        auto over_state = [&](const Term *atom, const Term *f) {
            TermManager::TermVector from(atom->args_begin(), atom->args_begin() + atom->get_arity());
            used.push_back(f);
            return copy(src->substitute(f, from, cur));
        };
        // Without an initial clause the relation is empty: no state is
        // initial (true here would make every state initial and report
        // the violations of unreachable states).
        ini = init ? over_state(init->head, init->constraint) : T->get_false_term();
        if (query) bad = over_state(query->body[0], query->constraint);
    }
    const Term *f = nullptr;
    if (fact) {
        f = T->make_not(copy(fact->constraint));
        used.push_back(fact->constraint);
    }
    std::vector<const Term *> constants;
    TermSet seen;
    for (const Term *u : used) {
        for_each_var(src, u, [&](const Term *v) {
            if (!clause_vars.contains(v) && seen.insert(v).second) constants.push_back(copy(v));
            return true;
        });
    }
    finalize_formulas(f, ini, tr, bad);
    // The constants left after the fact's propagation keep their value.
    FreshVariablePool frozen(T, "fz");
    for (const Term *c : constants) {
        bool occurs = false;
        for (const Term *g : {ini, tr, bad}) occurs = occurs || !for_each_var(T, g, [&](const Term *v) { return v != c; });
        if (!occurs || !keys.insert(c).second) continue;
        const Term *n = frozen.get(c->get_type());
        out.state.emplace_back(c, n);
        tr = T->make_and(tr, equal(T, n, c));
    }
    out.init = ini;
    out.trans = tr;
    out.property = T->make_not(bad);
    add_free_state_variables(out, keys, ini, bad);
}

void HornTransitionSystemBuilder::finalize_formulas(const Term *fact, const Term *&init, const Term *&trans,
                                                    const Term *&bad)
{
    TermManager *T = target_;
    if (fact && level_ > 1) {
        RewriteStepList steps;
        ToplevelPropagator tp(T, &steps);
        tpsubst::make_default_rules(tp);
        const Term *pf = tp.propagate(fact, -1);
        TermManager::TermVector from, to;
        for (RewriteStep *s : steps) {
            from.push_back(s->get_var());
            to.push_back(tp.lookup(s->get_var()));
        }
        if (!from.empty()) {
            TermMap cache;
            init = T->substitute_cached(init, from, to, cache, false);
            trans = T->substitute_cached(trans, from, to, cache, false);
            bad = T->substitute_cached(bad, from, to, cache, false);
            fact = pf;
        }
    }
    ConstraintEncoder::Options o;
    o.abstract_ites = true;
    o.term_ite_simplification = true;
    o.ite_minimization = false;
    ConstraintEncoder enc(*T, o, 0);
    std::vector<const Term *> side, part;
    bad = enc.encode_with_side_constraints(bad, part);
    side.insert(side.end(), part.begin(), part.end());
    init = enc.encode_with_side_constraints(init, part);
    side.insert(side.end(), part.begin(), part.end());
    if (fact) {
        fact = enc.encode_with_side_constraints(fact, part);
        side.insert(side.end(), part.begin(), part.end());
        side.push_back(fact);
    }
    trans = enc.encode(trans);
    if (!side.empty()) {
        const Term *a = T->get_true_term();
        for (const Term *s : side) a = T->make_and(a, s);
        init = T->make_and(init, a);
        trans = T->make_and(trans, a);
        bad = T->make_and(bad, a);
    }
}

void HornTransitionSystemBuilder::add_free_state_variables(HornTransitionSystem &ts, TermSet &keys, const Term *init,
                                                           const Term *bad)
{
    FreshVariablePool pool(target_, "sv");
    for (const Term *f : {init, bad}) {
        for_each_var(target_, f, [&](const Term *v) {
            if (keys.insert(v).second) ts.state.emplace_back(v, pool.get(v->get_type()));
            return true;
        });
    }
}

} // namespace drev::ic3
