#include "smt/dpll/ghost_filter.h"

#include <algorithm>

#include "smt/dpll/dpll_solver.h"

namespace drev {

using dpll::Lit;

namespace {

constexpr uint64_t kLevelMarker = 1;

uint64_t clause_entry(const Clause *c) { return reinterpret_cast<uint64_t>(c) | 1u; }

Clause *entry_clause(uint64_t e) { return reinterpret_cast<Clause *>(e & ~uint64_t(1)); }

} // namespace

GhostFilter::GhostFilter(const DpllSolver *e) : engine(e) {}

GhostFilter::~GhostFilter()
{
    for (Clause *c : deferred_clauses) Clause::release(c);
    for (auto &list : occurrences)
        for (Clause *c : list) Clause::release(c);
}

void GhostFilter::add_clause(Clause *c)
{
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit l = (*c)[i];
        if (size_t(l) >= occurrences.size()) occurrences.resize(size_t(l) + 1);
        c->retain();
        occurrences[size_t(l)].push_back(c);
    }
    // a record with no literals holds no reference: nothing to settle
    if (!level_trail.empty() && c->size() > 0) {
        level_trail.push_back(clause_entry(c));
        ++level_entries[c];
    }
}

void GhostFilter::remove_clause(Clause *c)
{
    // The deferred reference keeps the record alive for as long as a level
    // entry names it; a record no entry names needs none.
    bool deferred_now = level_entries.contains(c) && deferred_clauses.insert(c).second;
    if (deferred_now) c->retain();
    bool found = false;
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit l = (*c)[i];
        if (size_t(l) >= occurrences.size()) continue;
        auto &list = occurrences[size_t(l)];
        auto it = std::find(list.begin(), list.end(), c);
        if (it == list.end()) continue;
        *it = list.back();
        list.pop_back();
        found = true;
        Clause::release(c);
    }
    // Only the reference this call took is given back: a record removed a
    // second time keeps the one of its first removal.
    if (found || !deferred_now) return;
    deferred_clauses.erase(c);
    Clause::release(c);
}

const std::vector<Clause *> *GhostFilter::get_occurrences(Lit l) const
{
    return l >= 0 && size_t(l) < occurrences.size() ? &occurrences[size_t(l)] : nullptr;
}

void GhostFilter::push() { level_trail.push_back(kLevelMarker); }

void GhostFilter::pop()
{
    while (!level_trail.empty()) {
        uint64_t e = level_trail.back();
        level_trail.pop_back();
        if (e == kLevelMarker) break;
        if ((e & 1) == 0) {
            unfilterable_vars.erase(int32_t(e >> 1));
            continue;
        }
        // A record indexed again after a removal (a strengthened clause, a
        // clause the preprocessor brings back) may have entries on several
        // levels: its deferred reference goes with the last of them. Every
        // record an entry names is alive, indexed or deferred.
        //
        // Records the engine still holds stay indexed: the engine tells the
        // filter of every clause it removes, those its popped point guarded
        // included, while clauses that outlive the level (a restored
        // eliminated clause, a lemma with no guard) must keep their entries,
        // or a variable would count as satisfied with one of its clauses
        // open.
        Clause *c = entry_clause(e);
        auto it = level_entries.find(c);
        if (--it->second > 0) continue;
        level_entries.erase(it);
        if (deferred_clauses.erase(c)) Clause::release(c);
    }
}

void GhostFilter::add_unfilterable_var(int v)
{
    unfilterable_vars.insert(int32_t(v));
    // even when v was unfilterable before: the pop of this level makes it
    // filterable again
    if (!level_trail.empty()) level_trail.push_back(uint64_t(uint32_t(v)) << 1);
}

bool GhostFilter::true_before(Lit f, int pos) const
{
    int u = dpll::var(f);
    return u < engine->num_vars() && engine->value(f) == dpll::l_True && engine->trail_index_of(u) < pos;
}

bool GhostFilter::is_ghost_literal(Lit lit, bool honour_unfilterable) const
{
    int v = dpll::var(lit);
    if (honour_unfilterable && unfilterable_vars.contains(int32_t(v))) return false;
    const std::vector<Clause *> *list = get_occurrences(lit);
    if (!list) return true;
    int pos = engine->trail_index_of(v);
    for (const Clause *c : *list) {
        if (c->size() == 0) return false;
        bool other = false;
        for (uint32_t k = 0; k < c->size() && !other; ++k) {
            Lit f = (*c)[k];
            other = f != lit && true_before(f, pos);
        }
        if (!other) return false;
    }
    return true;
}

bool GhostFilter::is_var_satisfied(int v) const
{
    if (unfilterable_vars.contains(int32_t(v))) return false;
    for (Lit l : {dpll::mk_lit(v, false), dpll::mk_lit(v, true)}) {
        const std::vector<Clause *> *list = get_occurrences(l);
        // the table reaches the largest literal indexed so far: with no list
        // for this sign, the other sign (checked first) held every clause
        if (!list) return true;
        for (const Clause *c : *list) {
            if (c->size() == 0) return false;
            bool sat = false;
            for (uint32_t k = 0; k < c->size() && !sat; ++k) {
                Lit q = (*c)[k];
                sat = dpll::var(q) < engine->num_vars() && engine->value(q) == dpll::l_True;
            }
            if (!sat) return false;
        }
    }
    return true;
}

} // namespace drev
