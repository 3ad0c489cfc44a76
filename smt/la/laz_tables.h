// Lookup tables shared by the techniques of the integer layer: numeral terms
// for lemmas and cuts, constraint records by id, the replacement of a
// constraint after equality substitution, and what the proof translation
// needs to justify a constraint made by substitution and tightening.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/la/term_mapper.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {
class Term;
class TermManager;
} // namespace drev

namespace drev::laz {

// How a constraint made by substitution was derived: the gcd by which the
// rewritten combination was divided, and the multiplier of each equation
// used (index by index with the ids recorded in `expansions`).
struct TighteningRecord {
    Number constant;
    std::vector<Number> multipliers;
};

struct NumberKeyHash {
    uint64_t operator()(const Number &n) const { return n.hash(); }
};
struct NumberKeyEqual {
    bool operator()(const Number &a, const Number &b) const { return a == b; }
};

class LookupTables {
public:
    LookupTables(TermManager *tm, la::LinearTermMapper *mapper) : term_manager(tm), term_mapper(mapper) {}

    // The numeral term of n; the term manager is asked once per number.
    const Term *numeral_of(const Number &n);
    // The constraint record of an id, built by the term mapper on first use.
    // The reference stays valid until the entry is erased.
    la::Constraint &get_constraint(int32_t id);
    void record_substitution(int32_t constraint, int32_t replacement) { substituted[constraint] = replacement; }
    // The equations used for a constraint, created empty when absent.
    std::vector<int32_t> &expansions_of(int32_t id) { return expansions[id]; }

    HashMap<Number, const Term *, NumberKeyHash, NumberKeyEqual> numeral_cache;
    HashMap<int32_t, la::Constraint> constraint_cache;
    HashMap<int32_t, int32_t> substituted;
    HashMap<int32_t, std::vector<int32_t>> expansions;
    HashMap<int32_t, TighteningRecord> tightening_records;

private:
    TermManager *term_manager;
    la::LinearTermMapper *term_mapper;
};

} // namespace drev::laz
