// What the Tseitin generator needs to know about the structure of the
// formulas it converts: how often each term fills an argument position of a
// Boolean connective in the formulas converted so far (a conjunction that
// fills at most one may be split into its conjuncts), and whether a formula
// is one clause, an equivalence of two literals or its negation, which can be
// written as clauses without definitional variables.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

class TermManager;

class TermStructureWalker {
public:
    // Counts indexed by term id: four bytes a term id, where a node-based
    // map took some forty bytes a counted term (most terms of a large
    // formula are counted). A term of count 0 is absent.
    class CountTable {
    public:
        int get(const Term *t) const { return t->get_id() < counts_.size() ? counts_[t->get_id()] : 0; }
        int at(const Term *t) const
        {
            const int n = get(t);
            if (n == 0) throw std::out_of_range("term not counted");
            return n;
        }
        size_t count(const Term *t) const { return get(t) != 0 ? 1 : 0; }
        size_t size() const { return present_; }
        bool empty() const { return present_ == 0; }
        void add(const Term *t, int delta);
        bool operator==(const CountTable &o) const;

    private:
        std::vector<int32_t> counts_;
        size_t present_ = 0;
    };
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
