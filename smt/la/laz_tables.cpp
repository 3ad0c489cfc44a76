/*
 * Fills its two caches on demand: a hit returns the stored term or record, a miss asks the term
 * manager or mapper and stores the answer.
 */
#include "smt/la/laz_tables.h"

#include "smt/terms/term_manager.h"

namespace drev::laz {

const Term *LookupTables::numeral_of(const Number &n)
{
    if (!numeral_cache.empty()) {
        auto it = numeral_cache.find(n);
        if (it != numeral_cache.end()) return it->second;
    }
    const Term *t = term_manager->make_number(n);
    numeral_cache.emplace(n, t);
    return t;
}

la::Constraint &LookupTables::get_constraint(int32_t id)
{
    if (!constraint_cache.empty()) {
        auto it = constraint_cache.find(id);
        if (it != constraint_cache.end()) return it->second;
    }
    // Linearized before the slot exists, so an exception here leaves no empty record.
    la::Constraint c = term_mapper->linearize_constraint(id);
    la::Constraint &slot = constraint_cache[id];
    slot = c;
    return slot;
}

} // namespace drev::laz
