#include "ic3engines/horn_optimizer.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "ic3engines/smt_support.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/terms/term_union_find.h"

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

TermManager::TermVector args_of(const Term *atom)
{
    return TermManager::TermVector(atom->args_begin(), atom->args_begin() + atom->get_arity());
}

// The pairs of atom arguments, of two different relations in one clause,
// that the clause holds equal: the same variable, or variables joined by
// equalities among the constraint's conjuncts (also through locals, as
// resolution leaves them: x = l and l = y). For each (relation, argument)
// the arguments it is copied to or from, with how many clauses do so.
std::map<std::pair<const Symbol *, size_t>, std::map<std::pair<const Symbol *, size_t>, int>>
argument_links(TermManager *tm, const std::vector<HornClause> &clauses)
{
    std::map<std::pair<const Symbol *, size_t>, std::map<std::pair<const Symbol *, size_t>, int>> links;
    auto is_var = [&](const Term *t) { return t->get_arity() == 0 && tm->is_variable(t->get_symbol()); };
    for (const HornClause &c : clauses) {
        std::vector<const Term *> atoms = c.body;
        if (c.head) atoms.push_back(c.head);
        if (atoms.size() < 2) continue;
        // The classes of the variables that the equalities join.
        TermUnionFind classes;
        std::vector<const Term *> conj;
        flatten_conjunction(tm, c.constraint, conj);
        for (const Term *e : conj) {
            if (e->get_arity() != 2 || !(tm->is_equality(e->get_symbol()) || e->get_symbol() == tm->get_iff_symbol()))
                continue;
            const Term *a = e->get_arg(0), *b = e->get_arg(1);
            if (!is_var(a) || !is_var(b)) continue;
            classes.join(a, b);
        }
        for (size_t i = 0; i < atoms.size(); ++i) {
            for (size_t j = 0; j < atoms.size(); ++j) {
                const Term *p = atoms[i], *q = atoms[j];
                if (p->get_symbol() == q->get_symbol()) continue;
                for (uint64_t u = 0; u < p->get_arity(); ++u)
                    for (uint64_t k = 0; k < q->get_arity(); ++k)
                        if (p->get_arg(u)->get_type() == q->get_arg(k)->get_type() &&
                            classes.joined(p->get_arg(u), q->get_arg(k)))
                            ++links[{p->get_symbol(), u}][{q->get_symbol(), k}];
            }
        }
    }
    return links;
}

} // namespace

const Term *FreshVariablePool::get(const Type *sort)
{
    std::string name = "." + prefix_ + "{" + std::to_string(counter++) + "}";
    return tm_->make_constant(tm_->make_symbol(name, sort));
}

bool HornClauseOptimizer::optimize(const std::vector<HornClause> &in)
{
    clauses_.clear();
    std::vector<HornClause> l = in, next;
    if (level_ > 0) {
        inline_locals(l, next);
        l.swap(next);
    }
    if (collapse_) {
        collapse(l, next);
        l.swap(next);
    }
    if (level_ > 1) {
        bool resolved = false;
        while (elim_nonrec(l, next)) {
            l.swap(next);
            resolved = true;
        }
        // A resolvent can take the shape of a clause that is already there
        // (a relation defined by a fact that feeds another relation gives it
        // a second initial clause). When a single relation is left, no
        // combination follows to collapse them again, and the transition
        // system could not be built: merge them here.
        if (resolved && collapse_) {
            collapse(l, next);
            l.swap(next);
        }
        // Resolution joins the definition's constraint to the clause over
        // renamed copies of its variables, which are locals of the
        // resolvent: chains of equalities (an argument equal to a local
        // equal to the next argument) that inlining removes again. Left
        // there, the locals of the initial and the bad states become state
        // variables of their own and those of the steps inputs.
        if (resolved) {
            inline_locals(l, next);
            l.swap(next);
        }
    }
    if (reduction_) {
        reduce_clauses(l, next);
        l.swap(next);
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

// The variables of the constraint that are no locals (atom arguments and
// the script's own constants) are frozen: only locals, which the clause
// quantifies existentially in its body, may be defined away. That is why
// the constraint itself is propagated for every kind of clause: propagating
// its negation, as one might for a query, would treat the locals as
// universally quantified and change what the clause says.
bool HornClauseOptimizer::inline_locals(const std::vector<HornClause> &in, std::vector<HornClause> &out)
{
    out.clear();
    size_t changed = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const HornClause &c = in[i];
        out.push_back(c);
        if (c.locals.size() == 0) continue;
        RewriteStepList steps;
        ToplevelPropagator tp(tm_, &steps);
        tpsubst::make_default_rules(tp);
        for_each_var(tm_, c.constraint, [&](const Term *v) {
            if (!c.locals.contains(v)) tp.protect(v);
            return true;
        });
        const Term *k = tp.propagate(c.constraint, -1);
        if (k != c.constraint) {
            out.back().constraint = k;
            ++changed;
            logger_.section("IC3") << set_level(4) << "[inline_locals:" << __LINE__ << "] inlined locals in clause "
                                   << i << endl;
        }
    }
    if (changed == 0) return false;
    logger_.section("IC3") << set_level(3) << "simplified " << changed << " / " << in.size()
                           << " clauses via inlining" << endl;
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

void flatten_conjunction(TermManager *tm, const Term *f, std::vector<const Term *> &out)
{
    TermSet seen;
    std::vector<const Term *> stack{f};
    while (!stack.empty()) {
        const Term *s = stack.back();
        stack.pop_back();
        if (!seen.insert(s).second) continue;
        if (s->get_symbol() == tm->get_and_symbol()) {
            stack.push_back(s->get_arg(1));
            stack.push_back(s->get_arg(0));
        } else if (s->get_symbol() == tm->get_not_symbol() &&
                   s->get_arg(0)->get_symbol() == tm->get_or_symbol()) {
            stack.push_back(tm->make_not(s->get_arg(0)->get_arg(1)));
            stack.push_back(tm->make_not(s->get_arg(0)->get_arg(0)));
        } else if (s != tm->get_true_term()) {
            out.push_back(s);
        }
    }
}

// Both clauses have the same relations in the same places: the source's
// atom arguments are renamed to the destination's, and the two constraints
// become one disjunction (at level 2 with the conjuncts they share taken
// out in front).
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
        flatten_conjunction(tm_, dst.constraint, dc);
        flatten_conjunction(tm_, s1, sc);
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
    const Term *merged = !src.head && src.body.empty()
                             ? tm_->make_not(tm_->make_and(tm_->make_not(drest), tm_->make_not(srest)))
                             : tm_->make_or(drest, srest);
    dst.constraint = tm_->make_and(common, merged);
    for (const Term *v : src.locals) dst.locals.insert(v);
}

// Every atom of the defining clause's relation is replaced by a copy of
// the definition: its head variables become the atom's arguments, and all
// its other variables (locals and body arguments) fresh ones, so that two
// copies in one clause never share a variable.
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

// A relation with one defining clause whose body does not hold it is
// eliminated by resolving that clause into every clause that uses it. The
// whole body of a candidate definition is scanned for the relation itself:
// stopping at the first atom of another definable relation would take a
// recursive clause for a definition, and resolving it once would lose the
// states it reaches by iteration. A definition whose body holds another
// relation eliminated in the same call waits for a later call: resolving
// it would bring back atoms whose definition is being dropped.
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
        bool recursive = false;
        for (const Term *b : c.body) recursive = recursive || b->get_symbol() == r;
        if (!defs.contains(r)) order.push_back(r);
        defs[r] = recursive || defs.contains(r) ? n : i;
    }
    HashSet<const Symbol *> candidates;
    for (const Symbol *r : order)
        if (defs[r] < n) candidates.insert(r);
    std::vector<size_t> defining;
    HashSet<const Symbol *> eliminated;
    for (const Symbol *r : order) {
        if (defs[r] == n) continue;
        bool waits = false;
        for (const Term *b : in[defs[r]].body) waits = waits || candidates.contains(b->get_symbol());
        if (waits) continue;
        defining.push_back(defs[r]);
        eliminated.insert(r);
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

const Symbol *HornClauseOptimizer::make_bin_relation(const Term *p, const Term *q)
{
    std::string name = std::string("..bin{") + p->get_symbol()->get_name() + "," + q->get_symbol()->get_name() + "}";
    TermManager::TypeVector sorts;
    for (const Term *a : {p, q})
        for (uint64_t k = 0; k < a->get_arity(); ++k) sorts.push_back(a->get_arg(k)->get_type());
    return tm_->make_symbol(name, tm_->make_function_type(sorts, tm_->get_bool_type()));
}

// Bodies of three or more atoms lose their last two atoms P, Q to a step
// relation S(args of P, args of Q) defined by P AND Q -> S, one step
// relation per pair of relations, until two atoms are left.
bool HornClauseOptimizer::reduce_clauses(const std::vector<HornClause> &in, std::vector<HornClause> &out)
{
    out.clear();
    std::map<std::pair<uint64_t, uint64_t>, const Symbol *> table;
    std::vector<HornClause> steps;
    bool split = false;
    for (const HornClause &c : in) {
        out.push_back(c);
        HornClause &w = out.back();
        while (w.body.size() > 2) {
            split = true;
            const Term *q = w.body.back();
            w.body.pop_back();
            const Term *p = w.body.back();
            w.body.pop_back();
            auto key = std::make_pair(p->get_symbol()->get_id(), q->get_symbol()->get_id());
            auto it = table.find(key);
            bool fresh = it == table.end();
            const Symbol *s = fresh ? table.emplace(key, make_bin_relation(p, q)).first->second : it->second;
            TermManager::TermVector args = args_of(p), qa = args_of(q);
            args.insert(args.end(), qa.begin(), qa.end());
            const Term *atom = tm_->make_term(s, args);
            w.body.push_back(atom);
            if (fresh) {
                HornClause step;
                step.line = c.line;
                step.constraint = tm_->get_true_term();
                step.head = atom;
                step.body = {p, q};
                steps.push_back(std::move(step));
            }
        }
    }
    size_t before = in.size();
    for (HornClause &s : steps) out.push_back(std::move(s));
    if (!split) return false;
    logger_.section("IC3") << set_level(3) << "reduced " << before << " general clauses to " << out.size()
                           << " binary clauses" << endl;
    return true;
}

const Term *HornClauseOptimizer::make_location_cube(const std::vector<const Term *> &bits, size_t number)
{
    const Term *cube = tm_->get_true_term();
    for (size_t i = 0; i < bits.size(); ++i)
        cube = tm_->make_and(cube, (number >> i) & 1 ? bits[i] : tm_->make_not(bits[i]));
    return cube;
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
    const std::map<std::pair<const Symbol *, size_t>, std::map<std::pair<const Symbol *, size_t>, int>> links =
        argument_links(tm_, in);
    TermManager::TypeVector slots;
    HashMap<const Symbol *, std::vector<size_t>> placement;
    HashMap<const Symbol *, size_t> number;
    for (size_t r = 0; r < m; ++r) {
        number[rels[r]] = r;
        TermManager::TypeVector args;
        tm_->is_function_type(rels[r]->get_type(), &args);
        constexpr size_t none = SIZE_MAX;
        std::vector<size_t> where(args.size(), none);
        std::vector<bool> taken;
        auto take = [&](size_t k, size_t p) {
            where[k] = p;
            if (taken.size() <= p) taken.resize(p + 1);
            taken[p] = true;
        };
        // An argument that a clause copies to or from an argument of a
        // relation placed before goes to that argument's slot (the one most
        // clauses copy it to): the value then stays in its slot when the
        // location changes, as x' = x, and a lemma about it speaks of the
        // same slot at every location. Placed by where they come in the
        // relation, the arguments of a nested loop's outer relation would
        // sit in the slots of the inner loop's other variables, and every
        // move between the loops would shift them.
        for (size_t k = 0; k < args.size(); ++k) {
            auto l = links.find({rels[r], k});
            if (l == links.end()) continue;
            std::map<size_t, int> votes;
            for (const auto &[other, count] : l->second) {
                auto o = placement.find(other.first);
                if (o == placement.end()) continue;
                size_t p = o->second[other.second];
                if (p >= taken.size() || !taken[p]) votes[p] += count;
            }
            size_t best = none;
            for (const auto &[p, count] : votes)
                if (best == none || count > votes[best]) best = p;
            if (best != none) take(k, best);
        }
        // The others by a scan: the first free slot of the sort after the
        // slot of the argument before, else a new slot.
        size_t scan = 0;
        for (size_t k = 0; k < args.size(); ++k) {
            if (where[k] != none) continue;
            size_t p = scan;
            while (p < slots.size() && (slots[p] != args[k] || (p < taken.size() && taken[p]))) ++p;
            if (p == slots.size()) slots.push_back(args[k]);
            take(k, p);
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
        d.line = c.line;
        d.constraint = c.constraint;
        d.locals = c.locals;
        auto convert = [&](const Term *a) {
            const std::vector<size_t> &where = placement[a->get_symbol()];
            TermManager::TermVector args(slots.size(), nullptr);
            for (uint64_t k = 0; k < a->get_arity(); ++k) args[where[k]] = a->get_arg(k);
            for (size_t s = 0; s < data_slots; ++s)
                if (!args[s]) args[s] = fill.get(slots[s]);
            std::vector<const Term *> lbits;
            for (size_t i = 0; i < bits; ++i) lbits.push_back(args[data_slots + i] = loc.get(tm_->get_bool_type()));
            d.constraint = tm_->make_and(d.constraint, make_location_cube(lbits, number[a->get_symbol()]));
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
