#include "ic3engines/horn_system.h"

#include "ic3engines/horn_optimizer.h"

namespace drev::ic3 {

void HornTransitionSystemBuilder::build_transition_system(TermManager *src, const std::vector<HornClause> &clauses,
                                                          HornTransitionSystem &out)
{
    TermManager *T = target_;
    logger_.section("IC3") << set_level(3) << "initializing from " << clauses.size() << " horn clauses" << endl;
    HornClauseOptimizer opt(logger_, src, true, true, level_);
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
    if (combinational) {
        bad = copy(query->constraint);
    } else {
        const Term *a = trans->body[0], *h = trans->head;
        TermManager::TermVector cur;
        for (uint64_t i = 0; i < a->get_arity(); ++i) {
            out.state.emplace_back(copy(a->get_arg(i)), copy(h->get_arg(i)));
            keys.insert(out.state.back().first);
            cur.push_back(a->get_arg(i));
        }
        tr = copy(trans->constraint);
        auto over_state = [&](const Term *atom, const Term *f) {
            TermManager::TermVector from(atom->args_begin(), atom->args_begin() + atom->get_arity());
            return copy(src->substitute(f, from, cur));
        };
        if (init) ini = over_state(init->head, init->constraint);
        if (query) bad = over_state(query->body[0], query->constraint);
    }
    if (fact) {
        const Term *f = T->make_not(copy(fact->constraint));
        ini = T->make_and(ini, f);
        tr = T->make_and(tr, f);
        bad = T->make_and(bad, f);
    }
    out.init = ini;
    out.trans = tr;
    out.property = T->make_not(bad);
    // Variables of init and bad outside the relation's arguments are state
    // too, with unconstrained next-state copies.
    FreshVariablePool pool(T, "sv");
    for (const Term *f : {ini, bad}) {
        std::vector<const Term *> vars;
        TermSet seen;
        std::vector<const Term *> stack{f};
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            if (!seen.insert(u).second) continue;
            if (u->get_arity() == 0) {
                if (T->is_variable(u->get_symbol())) vars.push_back(u);
                continue;
            }
            for (uint64_t i = u->get_arity(); i-- > 0;) stack.push_back(u->get_arg(i));
        }
        for (const Term *v : vars) {
            if (keys.insert(v).second) out.state.emplace_back(v, pool.get(v->get_type()));
        }
    }
}

} // namespace drev::ic3
