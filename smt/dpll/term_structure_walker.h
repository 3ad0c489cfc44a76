// What the Tseitin generator needs to know about the structure of the
// formulas it converts: how often each term fills an argument position of a
// Boolean connective in the formulas converted so far (a conjunction that
// fills at most one may be split into its conjuncts), and whether a formula
// is one clause, an equivalence of two literals or its negation, which can be
// written as clauses without definitional variables.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

class TermManager;

class TermStructureWalker {
public:
    using CountTable = std::unordered_map<const Term *, int>;
    using ShapeTable = std::unordered_map<const Term *, bool>;

    explicit TermStructureWalker(TermManager *tm);

    // Adds (add true) or removes the argument occurrences of `formula` to or
    // from `counts`: every distinct connective node reachable from the
    // formula counts each of its argument positions once; atoms are leaves.
    // An entry that drops to 0 is removed.
    void walk(const Term *formula, CountTable &counts, bool add);

    // Makes sure `shapes` has an entry for `formula`: true when the formula
    // can be written directly as clauses. Computed once per formula; a
    // formula known to be one clause is a leaf of later checks.
    void encode_structure(const Term *formula, ShapeTable &shapes);

    // Of Boolean type, and none of and, or, not, iff, true, false at the head.
    bool is_atom(const Term *t) const;

private:
    bool is_one_clause(const Term *t, const ShapeTable &shapes);
    const Term *strip_not(const Term *t) const;
    bool is_iff(const Term *t) const;
    bool is_not_of_iff(const Term *t) const;
    static uint64_t mark_index(const Term *t, bool positive) { return 2 * t->get_id() + (positive ? 0 : 1); }
    void mark(const Term *t, bool positive);
    bool marked(const Term *t, bool positive) const { return test_bit(marks_, mark_index(t, positive)); }
    void clear_marks();

    struct Entry {
        const Term *term;
        bool positive;
        bool entered;
    };
    TermManager *tm_;
    // visited marks of one traversal, two per term (one per polarity),
    // cleared when the traversal ends, also when it unwinds
    TermBits marks_;
    std::vector<Entry> visited_;
    std::vector<Entry> stack_;
};

} // namespace drev
