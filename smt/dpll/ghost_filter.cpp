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
    // each occurrence and each deferred record holds one reference: the
    // count reaches zero at the last of them, never before
    for (Clause *c : deferred_clauses) Clause::release(c);
    for (auto &list : occurrences)
        for (Clause *c : list) Clause::release(c);
}

void GhostFilter::release(Clause *c, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) Clause::release(c);
}

void GhostFilter::add_clause(Clause *c)
{
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit l = (*c)[i];
        if (size_t(l) >= occurrences.size()) occurrences.resize(size_t(l) + 1);
        c->retain();
        occurrences[size_t(l)].push_back(c);
    }
    // A record with no literals holds no reference, so nothing would keep it
    // allocated until the pop read its entry: it gets none (there is nothing
    // to undo either).
    if (!level_trail.empty() && c->size() > 0) {
        level_trail.push_back(clause_entry(c));
        ++level_entries[c];
    }
}

void GhostFilter::remove_clause(Clause *c)
{
    // Inside a level the record is kept allocated by a deferred reference:
    // an entry of the level may name it. A record deferred already (taken out
    // before, perhaps indexed again since) keeps the one reference it has.
    bool deferred_now = false;
    if (!level_trail.empty()) {
        deferred_now = deferred_clauses.insert(c).second;
        if (deferred_now) c->retain();
    }
    uint32_t found = 0;
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit l = (*c)[i];
        if (size_t(l) >= occurrences.size()) continue;
        auto &list = occurrences[size_t(l)];
        auto it = std::find(list.begin(), list.end(), c);
        if (it == list.end()) continue;
        *it = list.back();
        list.pop_back();
        ++found;
    }
    // The references go after the walk over the literals: outside a level
    // the last one frees the record.
    if (found) {
        release(c, found);
        return;
    }
    // never indexed (or taken out before): the reference taken above was
    // not needed
    if (deferred_now) {
        deferred_clauses.erase(c);
        Clause::release(c);
    }
}

const std::vector<Clause *> *GhostFilter::get_occurrences(Lit l) const
{
    return l >= 0 && size_t(l) < occurrences.size() ? &occurrences[size_t(l)] : nullptr;
}

bool GhostFilter::is_indexed(const Clause *c) const
{
    if (c->size() == 0) return false;
    const std::vector<Clause *> *list = get_occurrences((*c)[0]);
    return list && std::find(list->begin(), list->end(), c) != list->end();
}

uint32_t GhostFilter::unlist(const Clause *c)
{
    uint32_t removed = 0;
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit l = (*c)[i];
        if (size_t(l) >= occurrences.size()) continue;
        auto &list = occurrences[size_t(l)];
        auto end = std::remove(list.begin(), list.end(), c);
        removed += uint32_t(list.end() - end);
        list.erase(end, list.end());
    }
    return removed;
}

void GhostFilter::push() { level_trail.push_back(kLevelMarker); }

void GhostFilter::pop(std::vector<Clause *> *kept)
{
    // The level's entries, latest first: a record deferred when its entry
    // comes gives back the deferred reference, any other leaves the lists.
    // A record indexed, taken out and indexed again has several entries:
    // the latest settles the deferred reference and an earlier one takes it
    // out of the lists. Nothing is released before every entry has been
    // read, so a record stays readable for all of its entries.
    std::vector<Clause *> order;
    HashSet<Clause *, ClauseIdHash, ClauseSame> seen, unlisted, undeferred;
    while (!level_trail.empty()) {
        uint64_t e = level_trail.back();
        level_trail.pop_back();
        if (e == kLevelMarker) break;
        if ((e & 1) == 0) {
            unfilterable_vars.erase(int32_t(e >> 1));
            continue;
        }
        Clause *c = entry_clause(e);
        auto it = level_entries.find(c);
        if (--it->second == 0) level_entries.erase(it);
        if (seen.insert(c).second) order.push_back(c);
        if (deferred_clauses.erase(c))
            undeferred.insert(c);
        else
            unlisted.insert(c);
    }
    // oldest first, so that the engine indexes what it keeps in the order
    // it had
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Clause *c = *it;
        uint32_t n = undeferred.contains(c) ? 1 : 0;
        const uint32_t out = unlisted.contains(c) ? unlist(c) : 0;
        n += out;
        // An entry of an enclosing level names the record too: it stays
        // allocated through a deferred reference while it is out of the
        // lists.
        if (level_entries.contains(c) && !is_indexed(c) && deferred_clauses.insert(c).second) c->retain();
        // indexed until now and held by its owner beyond the filter: the
        // owner decides whether it outlives the level
        if (kept && out > 0 && c->refcount() > n) kept->push_back(c);
        release(c, n);
    }
    // With no level open no entry names a record any more: a record taken
    // out inside a level and never indexed again is given back now instead
    // of living as long as the engine.
    if (level_trail.empty() && deferred_clauses.size() > 0) {
        std::vector<Clause *> rest(deferred_clauses.begin(), deferred_clauses.end());
        deferred_clauses.clear();
        for (Clause *c : rest) Clause::release(c);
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
