/*
 * Rewrites formulas over the abstract companions by substitution and ties a predicate's concrete
 * and abstract copies together with an equivalence; both links go through abstract, which makes
 * companions on demand.
 */
#include "ic3engines/ipa_encoding.h"

namespace drev::ic3 {

const Term *SmtAbstractor::abstract_var(const Term *x, bool next)
{
    auto it = companions_.find(x);
    if (it == companions_.end()) {
        TermManager *tm = sys_.tm();
        std::string name = x->get_symbol()->get_name();
        const Term *c = tm->make_constant(tm->make_fresh_symbol(name + ".acur", x->get_type()));
        const Term *n = tm->make_constant(tm->make_fresh_symbol(name + ".anext", x->get_type()));
        add_next_pair(c, n);
        it = companions_.emplace(x, std::make_pair(c, n)).first;
    }
    return next ? it->second.second : it->second.first;
}

const Term *SmtAbstractor::abstract(const Term *f, bool next)
{
    // The same term is rewritten differently in each direction, so one shared cache would return
    // the wrong copy.
    TermMap &cache = next ? next_cache_ : cur_cache_;
    if (auto it = cache.find(f); it != cache.end()) return it->second;
    TermManager *tm = sys_.tm();
    TermMap map;
    for_each_var(tm, f, [&](const Term *u) {
        if (!next && sys_.is_state_var(u)) map[u] = abstract_var(u, false);
        // Companions are keyed by the current-state variable, hence the step back from x' to x.
        if (next && sys_.is_next_var(u)) map[u] = abstract_var(sys_.to_cur(u), true);
        return true;
    });
    const Term *r = map.empty() ? f : tm->substitute_map(f, map, false, false);
    cache[f] = r;
    return r;
}

const Term *SmtAbstractor::next_link(const Term *p)
{
    const Term *pn = sys_.to_next(p);
    // For p = (x > 0): x' > 0 <-> x.anext > 0. Passing p itself would leave x unreplaced.
    return sys_.tm()->make_iff(pn, abstract(pn, true));
}

const Term *SmtAbstractor::cur_link(const Term *p)
{
    return sys_.tm()->make_iff(p, abstract(p, false));
}

} // namespace drev::ic3
