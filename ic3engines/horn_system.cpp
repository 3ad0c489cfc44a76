#include "ic3engines/horn_system.h"

#include <algorithm>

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

// The least model of the clauses leaves a relation that no clause concludes
// empty: a clause that assumes such a relation holds whatever its constraint
// says, and a solution of the others is one of the whole set with the
// relation false. Dropping the clause may leave another relation without a
// conclusion, so the pass runs until nothing changes.
std::vector<HornClause> drop_vacuous_clauses(const std::vector<HornClause> &clauses)
{
    std::vector<HornClause> kept = clauses;
    for (bool changed = true; changed;) {
        HashSet<const Symbol *> concluded;
        for (const HornClause &c : kept)
            if (c.head) concluded.insert(c.head->get_symbol());
        const size_t before = kept.size();
        std::erase_if(kept, [&](const HornClause &c) {
            return std::any_of(c.body.begin(), c.body.end(),
                               [&](const Term *a) { return !concluded.contains(a->get_symbol()); });
        });
        changed = kept.size() != before;
    }
    return kept;
}

void HornTransitionSystemBuilder::build_transition_system(TermManager *src, const std::vector<HornClause> &clauses,
                                                          HornTransitionSystem &out)
{
    TermManager *T = target_;
    logger_.section("IC3") << set_level(3) << "initializing from " << clauses.size() << " horn clauses" << endl;
    HornClauseOptimizer opt(logger_, src, true, true, true, level_);
    opt.optimize(drop_vacuous_clauses(clauses));
    const std::vector<HornClause> &k = opt.clauses();
    if (k.empty() && !clauses.empty()) {
        // Nothing is left of the clauses (all vacuous, or resolved away
        // with no query among them): no state is bad.
        out.init = T->get_true_term();
        out.trans = T->get_true_term();
        out.property = T->get_true_term();
        return;
    }
    // A clause the translation cannot take is refused at the line of the
    // assertion it comes from; refusals of the whole set get the reader's.
    auto refuse = [](const std::string &msg, const HornClause &c) {
        throw Exception(c.line > 0 ? msg + " (line: " + std::to_string(c.line) + ")" : msg);
    };
    const Symbol *rel = nullptr;
    auto same = [&](const Term *a, const HornClause &c) {
        if (!rel) rel = a->get_symbol();
        if (a->get_symbol() != rel) refuse("multiple relations found", c);
    };
    for (const HornClause &c : k) {
        if (c.body.size() > 1) refuse("non-unary clause found", c);
        for (const Term *b : c.body) same(b, c);
        if (c.head) same(c.head, c);
    }
    const HornClause *fact = nullptr, *init = nullptr, *trans = nullptr, *query = nullptr;
    auto take = [&](const HornClause *&slot, const HornClause &c, const char *msg) {
        if (slot) refuse(msg, c);
        slot = &c;
    };
    // A clause without relations whose constraint has no variable at all
    // (what resolution leaves of a query over nullary predicates) is a
    // query whose bad states are all or none; as a fact it would be assumed
    // and hide them.
    auto closed = [&](const Term *f) { return for_each_var(src, f, [](const Term *) { return false; }); };
    for (const HornClause &c : k) {
        if (c.body.empty() && !c.head && c.locals.size() == 0 && !closed(c.constraint)) {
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
    } else if (!trans && !init && !query) {
        throw Exception("transition relation not found");
    }
    std::vector<const Term *> used;
    if (combinational) {
        bad = copy(query->constraint);
        used.push_back(query->constraint);
    } else {
        // Without a transition clause (no relation is recursive: resolution
        // left only the initial states and the query, or a query over a
        // relation nothing defines) no step is taken; the
        // arguments of the query's atom (else the initial head's) are the
        // state, paired with fresh next-state variables below.
        const Term *a = trans ? trans->body[0] : query ? query->body[0] : init->head;
        TermManager::TermVector cur(a->args_begin(), a->args_begin() + a->get_arity());
        if (trans) {
            const Term *h = trans->head;
            for (uint64_t i = 0; i < a->get_arity(); ++i) {
                out.state.emplace_back(copy(a->get_arg(i)), copy(h->get_arg(i)));
                keys.insert(out.state.back().first);
            }
            tr = copy(trans->constraint);
            used.push_back(trans->constraint);
        } else {
            tr = T->get_false_term();
        }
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
    // Level 2 also trims the state: constant and never-read arguments.
    const Term *fixed = T->get_true_term();
    if (level_ > 1) {
        fixed = fold_constant_state(out, ini, tr, bad);
        drop_unread_state(out, keys, ini, tr, bad);
    }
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
    flatten_conjunction(T, fixed, out.facts);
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

const Term *HornTransitionSystemBuilder::fold_constant_state(const HornTransitionSystem &ts, const Term *init,
                                                             const Term *&trans, const Term *&bad)
{
    TermManager *T = target_;
    auto is_value = [&](const Term *t) {
        return t == T->get_true_term() || t == T->get_false_term() ||
               (t->get_arity() == 0 && T->get_number(t->get_symbol(), nullptr));
    };
    // x = c (x, not x for a Boolean x) among init's conjuncts.
    TermMap value;
    std::vector<const Term *> conj;
    flatten_conjunction(T, init, conj);
    for (const Term *c : conj) {
        if (c->get_arity() == 0 && T->is_variable(c->get_symbol())) {
            value.insert({c, T->get_true_term()});
        } else if (c->get_symbol() == T->get_not_symbol() && c->get_arg(0)->get_arity() == 0 &&
                   T->is_variable(c->get_arg(0)->get_symbol())) {
            value.insert({c->get_arg(0), T->get_false_term()});
        } else if (c->get_arity() == 2 && (T->is_equality(c->get_symbol()) || c->get_symbol() == T->get_iff_symbol())) {
            for (int i = 0; i < 2; ++i)
                if (is_value(c->get_arg(1 - i))) value.insert({c->get_arg(i), c->get_arg(1 - i)});
        }
    }
    // x' = x among trans's conjuncts.
    TermSet kept;
    conj.clear();
    flatten_conjunction(T, trans, conj);
    for (const Term *c : conj) {
        if (c->get_arity() == 2 && (T->is_equality(c->get_symbol()) || c->get_symbol() == T->get_iff_symbol())) {
            kept.insert(c);
        }
    }
    TermManager::TermVector from, to;
    const Term *fixed = T->get_true_term(), *fixed_next = T->get_true_term();
    for (const auto &[x, n] : ts.state) {
        auto v = value.find(x);
        if (v == value.end() || !(kept.contains(equal(T, x, n)) || kept.contains(equal(T, n, x)))) {
            continue;
        }
        from.push_back(x);
        to.push_back(v->second);
        from.push_back(n);
        to.push_back(v->second);
        fixed = T->make_and(fixed, equal(T, x, v->second));
        fixed_next = T->make_and(fixed_next, equal(T, n, v->second));
    }
    if (from.empty()) return fixed;
    logger_.section("IC3") << set_level(3) << "folded " << from.size() / 2
                           << " state variables that keep their initial value" << endl;
    TermMap cache;
    trans = T->make_and(T->make_and(T->substitute_cached(trans, from, to, cache, false), fixed), fixed_next);
    bad = T->substitute_cached(bad, from, to, cache, false);
    return fixed;
}

void HornTransitionSystemBuilder::drop_unread_state(HornTransitionSystem &ts, TermSet &keys, const Term *init,
                                                    const Term *trans, const Term *bad)
{
    TermSet read;
    for (const Term *f : {init, trans, bad}) {
        for_each_var(target_, f, [&](const Term *v) {
            read.insert(v);
            return true;
        });
    }
    std::vector<std::pair<const Term *, const Term *>> kept;
    for (const auto &p : ts.state)
        if (read.contains(p.first)) kept.push_back(p);
    // A system without state is left as it is.
    if (kept.empty() || kept.size() == ts.state.size()) return;
    logger_.section("IC3") << set_level(3) << "dropped " << ts.state.size() - kept.size() << " / "
                           << ts.state.size() << " state variables that are never read" << endl;
    for (const auto &p : ts.state)
        if (!read.contains(p.first)) keys.erase(p.first);
    ts.state = std::move(kept);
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
