#include "ic3engines/horn_optimizer.h"

#include <algorithm>
#include <map>

namespace drev::ic3 {

namespace {

// The shape of a clause: the head relation (or, without head, whether it
// has locals) and the relations of the body in order.
std::vector<uint64_t> shape(const HornClause &c)
{
    std::vector<uint64_t> s;
    if (c.head) {
        s.push_back(c.head->get_symbol()->get_id() + 2);
    } else {
        s.push_back(c.locals.size() ? 1 : 0);
    }
    for (const Term *a : c.body) s.push_back(a->get_symbol()->get_id());
    return s;
}

bool has_arg(const Term *atom, const Term *v)
{
    for (uint64_t u = 0; u < atom->get_arity(); ++u)
        if (atom->get_arg(u) == v) return true;
    return false;
}

} // namespace

const Term *FreshVariablePool::get(const Type *sort)
{
    std::string name = "." + prefix_ + "{" + std::to_string(counter++) + "}";
    return tm_->make_constant(tm_->make_symbol(name, sort));
}

bool HornClauseOptimizer::optimize(const std::vector<HornClause> &in)
{
    std::vector<HornClause> l = in, next;
    if (collapse_) {
        collapse(l, next);
        l.swap(next);
    }
    if (level_ > 1) {
        while (elim_nonrec(l, next)) l.swap(next);
    }
    if (combination_) {
        bool combined = combine_relations(l, next);
        l.swap(next);
        if (combined && collapse_) {
            collapse(l, next);
            l.swap(next);
        }
    }
    clauses_ = std::move(l);
    return true;
}

bool HornClauseOptimizer::collapse(const std::vector<HornClause> &in, std::vector<HornClause> &out)
{
    out.clear();
    std::map<std::vector<uint64_t>, size_t> table;
    bool changed = false;
    for (size_t i = 0; i < in.size(); ++i) {
        auto key = shape(in[i]);
        auto it = table.find(key);
        if (it == table.end()) {
            table.emplace(key, out.size());
            out.push_back(in[i]);
            continue;
        }
        merge_clauses(in[i], out[it->second]);
        logger_.section("IC3") << set_level(4) << "[collapse:" << __LINE__ << "] merging from src " << i
                               << " to dst " << it->second << endl;
        changed = true;
    }
    if (changed) {
        logger_.section("IC3") << set_level(3) << "collapsed " << in.size() << " to " << out.size() << " clauses"
                               << endl;
    }
    return changed;
}

void HornClauseOptimizer::flatten_conjunction(const Term *f, std::vector<const Term *> &out)
{
    TermSet seen;
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *s = stack.back();
        stack.pop_back();
        if (!seen.insert(s).second) continue;
        if (s->get_symbol() == tm_->get_and_symbol()) {
            stack.push_back(s->get_arg(1));
            stack.push_back(s->get_arg(0));
        } else if (s->get_symbol() == tm_->get_not_symbol() &&
                   s->get_arg(0)->get_symbol() == tm_->get_or_symbol()) {
            stack.push_back(tm_->make_not(s->get_arg(0)->get_arg(1)));
            stack.push_back(tm_->make_not(s->get_arg(0)->get_arg(0)));
        } else if (s != tm_->get_true_term()) {
            out.push_back(s);
        }
    }
}

void HornClauseOptimizer::merge_clauses(const HornClause &src, HornClause &dst)
{
    TermManager::TermVector from, to;
    auto rename = [&](const Term *a, const Term *b) {
        for (uint64_t k = 0; k < a->get_arity(); ++k) {
            if (a->get_arg(k) != b->get_arg(k)) {
                from.push_back(a->get_arg(k));
                to.push_back(b->get_arg(k));
            }
        }
    };
    for (size_t u = 0; u < src.body.size(); ++u) rename(src.body[u], dst.body[u]);
    if (src.head) rename(src.head, dst.head);
    const Term *s1 = tm_->substitute(src.constraint, from, to);
    const Term *common = tm_->get_true_term(), *drest = dst.constraint, *srest = s1;
    if (level_ > 1) {
        std::vector<const Term *> dc, sc;
        flatten_conjunction(dst.constraint, dc);
        flatten_conjunction(s1, sc);
        TermSet sset;
        for (const Term *x : sc) sset.insert(x);
        TermSet taken;
        drest = tm_->get_true_term();
        for (const Term *x : dc) {
            if (sset.contains(x)) {
                common = tm_->make_and(common, x);
                taken.insert(x);
            } else {
                drest = tm_->make_and(drest, x);
            }
        }
        srest = tm_->get_true_term();
        for (const Term *x : sc)
            if (!taken.contains(x)) srest = tm_->make_and(srest, x);
    }
    dst.constraint = tm_->make_and(common, tm_->make_or(drest, srest));
    for (const Term *v : src.locals) dst.locals.insert(v);
}

bool HornClauseOptimizer::resolve(const HornClause &a, const HornClause &def, HornClause &out)
{
    const Symbol *r = def.head->get_symbol();
    bool found = false;
    HornClause cur = a;
    for (;;) {
        auto pos = std::find_if(cur.body.begin(), cur.body.end(), [&](const Term *t) { return t->get_symbol() == r; });
        if (pos == cur.body.end()) break;
        found = true;
        const Term *atom = *pos;
        // The definition's own variables become the atom's arguments; its
        // locals become fresh, so that two copies never share them.
        TermMap map;
        for (uint64_t u = 0; u < atom->get_arity(); ++u) map[def.head->get_arg(u)] = atom->get_arg(u);
        for (const Term *v : def.locals)
            if (!map.contains(v)) map[v] = resolution_pool_.get(v->get_type());
        for (const Term *b : def.body) {
            for (uint64_t u = 0; u < b->get_arity(); ++u) {
                const Term *v = b->get_arg(u);
                if (!map.contains(v)) map[v] = resolution_pool_.get(v->get_type());
            }
        }
        TermMap m1 = map;
        cur.constraint = tm_->make_and(cur.constraint, tm_->substitute_map(def.constraint, m1, false, true));
        cur.body.erase(pos);
        for (const Term *b : def.body) {
            TermMap m2 = map;
            cur.body.push_back(tm_->substitute_map(b, m2, false, true));
        }
        for (const Term *v : def.locals) cur.locals.insert(map[v]);
        for (uint64_t u = 0; u < atom->get_arity(); ++u) {
            // An argument of the eliminated atom that no other atom takes is
            // a local variable now.
            const Term *v = atom->get_arg(u);
            bool still = cur.head && has_arg(cur.head, v);
            for (const Term *b : cur.body) still = still || has_arg(b, v);
            if (!still) cur.locals.insert(v);
        }
    }
    if (found) out = std::move(cur);
    return found;
}

bool HornClauseOptimizer::elim_nonrec(const std::vector<HornClause> &in, std::vector<HornClause> &out)
{
    out.clear();
    const size_t n = in.size();
    HashMap<const Symbol *, size_t> defs;
    std::vector<const Symbol *> order;
    for (size_t i = 0; i < n; ++i) {
        const HornClause &c = in[i];
        if (!c.head) continue;
        const Symbol *r = c.head->get_symbol();
        bool candidate = true;
        for (const Term *b : c.body) {
            if (b->get_symbol() == r) {
                if (!defs.contains(r)) order.push_back(r);
                defs[r] = n;
                candidate = false;
                break;
            }
        }
        if (!candidate) continue;
        if (!defs.contains(r)) {
            defs[r] = i;
            order.push_back(r);
        } else {
            defs[r] = n;
        }
    }
    // A definition whose body holds another eliminated relation is applied
    // in a later round; so is one whose relation a definition applied in
    // this round brings back. Bodies may hold only relations kept or defined.
    std::vector<size_t> defining;
    HashSet<const Symbol *> eliminated;
    for (const Symbol *r : order) {
        if (defs[r] < n) {
            defining.push_back(defs[r]);
            eliminated.insert(r);
        }
    }
    std::sort(defining.begin(), defining.end());
    for (size_t j = 0; j < n; ++j) {
        const HornClause &c = in[j];
        if (c.head && eliminated.contains(c.head->get_symbol())) continue;
        out.push_back(c);
        for (size_t d : defining) {
            HornClause r;
            if (resolve(out.back(), in[d], r)) {
                logger_.section("IC3") << set_level(4) << "[elim_nonrec:" << __LINE__ << "] resolved " << d
                                       << " in clause " << j << endl;
                out.back() = std::move(r);
            }
        }
    }
    if (defining.empty()) return false;
    logger_.section("IC3") << set_level(3) << "removed " << defining.size() << " / " << n
                           << " clauses via resolution" << endl;
    return true;
}

bool HornClauseOptimizer::combine_relations(const std::vector<HornClause> &in, std::vector<HornClause> &out)
{
    out.clear();
    std::vector<const Symbol *> rels;
    HashSet<const Symbol *> seen;
    auto note = [&](const Term *a) {
        if (a && seen.insert(a->get_symbol()).second) rels.push_back(a->get_symbol());
    };
    for (const HornClause &c : in) {
        for (const Term *b : c.body) note(b);
        note(c.head);
    }
    if (rels.size() <= 1) {
        out = in;
        return false;
    }
    std::sort(rels.begin(), rels.end(), [](const Symbol *a, const Symbol *b) {
        if (a->get_arity() != b->get_arity()) return a->get_arity() > b->get_arity();
        return a->get_id() < b->get_id();
    });
    const size_t m = rels.size();
    TermManager::TypeVector slots;
    HashMap<const Symbol *, std::vector<size_t>> placement;
    HashMap<const Symbol *, size_t> number;
    for (size_t r = 0; r < m; ++r) {
        number[rels[r]] = r;
        TermManager::TypeVector args;
        tm_->is_function_type(rels[r]->get_type(), &args);
        size_t scan = 0;
        std::vector<size_t> where;
        for (const Type *t : args) {
            size_t p = scan;
            while (p < slots.size() && slots[p] != t) ++p;
            if (p == slots.size()) slots.push_back(t);
            where.push_back(p);
            scan = p + 1;
        }
        placement[rels[r]] = where;
    }
    size_t bits = 1;
    while ((size_t(1) << bits) < m) ++bits;
    const size_t data_slots = slots.size();
    for (size_t i = 0; i < bits; ++i) slots.push_back(tm_->get_bool_type());
    const Symbol *rel = tm_->make_symbol(".{rel}", tm_->make_function_type(slots, tm_->get_bool_type()));
    FreshVariablePool loc(tm_, "loc"), fill(tm_, "y");
    for (const HornClause &c : in) {
        HornClause d;
        d.constraint = c.constraint;
        d.locals = c.locals;
        auto convert = [&](const Term *a) {
            const std::vector<size_t> &where = placement[a->get_symbol()];
            TermManager::TermVector args(slots.size(), nullptr);
            for (uint64_t k = 0; k < a->get_arity(); ++k) args[where[k]] = a->get_arg(k);
            for (size_t s = 0; s < data_slots; ++s)
                if (!args[s]) args[s] = fill.get(slots[s]);
            size_t num = number[a->get_symbol()];
            const Term *cube = tm_->get_true_term();
            for (size_t i = 0; i < bits; ++i) {
                const Term *l = loc.get(tm_->get_bool_type());
                args[data_slots + i] = l;
                cube = tm_->make_and(cube, (num >> i) & 1 ? l : tm_->make_not(l));
            }
            d.constraint = tm_->make_and(d.constraint, cube);
            return tm_->make_term(rel, args);
        };
        for (const Term *b : c.body) d.body.push_back(convert(b));
        if (c.head) d.head = convert(c.head);
        out.push_back(std::move(d));
    }
    logger_.section("IC3") << set_level(3) << "combined " << m << " relations into a single one "
                           << "(with " << slots.size() << " arguments)" << endl;
    return true;
}

} // namespace drev::ic3
