// The interval domain of the abstract conflict-driven floating-point search.
//
// Every floating-point term is kept as a closed interval [low, high] in one
// total order of bit patterns: NaN first, then -infinity, the negative
// numbers by decreasing magnitude, -0, +0, the positive numbers, +infinity.
// NaN being the least element makes "low is NaN" mean "NaN is possible and
// there is no lower bound", and the full interval is [NaN, +infinity]. The
// two zeros are distinct neighbours, so an interval can say "x is -0".
//
// A bound element is one fact "t >= v" or "t <= v". The search's trail, its
// reasons and its learnt clauses are made of them. An interval history
// (FpVarDomain) keeps every earlier bound, so undoing a bound is a pop.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "smt/dpll/theory_solver.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/ieee_float.h"

namespace drev::fp {

// The order above. Both values have one format.
bool total_less(const IEEEFloat &a, const IEEEFloat &b);
inline bool value_less(const IEEEFloat &a, const IEEEFloat &b) { return total_less(a, b); }
// Same representation and identical bits.
bool same_value(const IEEEFloat &a, const IEEEFloat &b);
inline bool same_or_less(const IEEEFloat &a, const IEEEFloat &b) { return same_value(a, b) || total_less(a, b); }

// The values of a format the domain works with.
IEEEFloat fp_nan(uint64_t e, uint64_t m);
IEEEFloat fp_inf(uint64_t e, uint64_t m, bool negative);
IEEEFloat fp_zero(uint64_t e, uint64_t m, bool negative);
// The largest finite positive value, pattern 2^(e+m) - 1 - 2^m.
IEEEFloat largest_finite(uint64_t e, uint64_t m);
// The largest positive subnormal, pattern 2^m - 1.
IEEEFloat max_subnormal(uint64_t e, uint64_t m);

// Hash of a term by its creation number, so that iteration orders of the
// tables do not depend on addresses.
struct TermIdHash {
    size_t operator()(const Term *t) const { return size_t(t->get_id()); }
};

// One term's interval history. The last elements of lowers and uppers are
// the current bounds; flags has one entry per step (true: a lower bound was
// pushed, false: an upper bound, or the initial entry). Empty flags: not
// initialised yet.
struct FpVarDomain {
    std::vector<IEEEFloat> lowers;
    std::vector<IEEEFloat> uppers;
    std::vector<bool> flags;

    bool initialised() const { return !flags.empty(); }
    const IEEEFloat &lower() const { return lowers.back(); }
    const IEEEFloat &upper() const { return uppers.back(); }
    bool is_empty() const { return total_less(upper(), lower()); }
    bool is_singleton() const { return initialised() && same_value(lower(), upper()); }
    // [NaN, +infinity] of the format, one flag.
    void init_full_range(uint64_t e, uint64_t m);
    // The full range of t's sort, or the single value of a numeral.
    void init(const TermManager &tm, const Term *t);
    // Pushes a bound that strictly tightens the interval; false (nothing
    // pushed) otherwise.
    bool push_lower(const IEEEFloat &v);
    bool push_upper(const IEEEFloat &v);
    // Undoes the newest push; the initial entry is never undone.
    void undo_push();
};

using FpDomainMap = std::unordered_map<const Term *, FpVarDomain, TermIdHash>;

// The format of a floating-point term (false for other sorts).
bool fp_format(const TermManager &tm, const Term *t, uint64_t &e, uint64_t &m);
// A term the floating-point search treats as a variable: a declared constant,
// an if-then-else, an array read, a conversion from a bit-vector, or an
// application of an uninterpreted function.
bool is_atomic_term(const TermManager &tm, const Term *t);
bool is_numeral(const TermManager &tm, const Term *t);

// Visits every distinct term of the DAG below root once, a term before its
// arguments; the walk does not descend below a term for which visit answers
// false. Iterative: chains of operations run thousands deep.
template <class Visit>
void walk_terms(const Term *root, Visit visit)
{
    std::vector<const Term *> todo{root};
    std::unordered_map<const Term *, bool, TermIdHash> seen;
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!seen.emplace(t, true).second || !visit(t)) continue;
        for (const Term *const *a = t->args_begin(); a != t->args_end(); ++a) todo.push_back(*a);
    }
}

// "t >= value" (bit 0 of the word set) or "t <= value" (clear). A word
// below 2 has no term: the pool's two sentinels.
struct FpBoundElement {
    uintptr_t word = 0;
    IEEEFloat value;

    const Term *term() const { return reinterpret_cast<const Term *>(word & ~uintptr_t(1)); }
    bool is_lower() const { return word & 1; }
    void print(std::ostream &os) const;
    std::string to_string() const;
};
inline uintptr_t bound_word(const Term *t, bool lower)
{
    return reinterpret_cast<uintptr_t>(t) | (lower ? 1 : 0);
}

// The bound elements of one check. Elements come from a chunked free list;
// the two sentinels are never handed out nor returned.
class FpBoundPool {
public:
    explicit FpBoundPool(TermManager &tm) : tm_(tm) {}
    FpBoundPool(const FpBoundPool &) = delete;
    FpBoundPool &operator=(const FpBoundPool &) = delete;

    TermManager &term_manager() const { return tm_; }
    FpBoundElement *allocate(uintptr_t word, const IEEEFloat &value);
    FpBoundElement *allocate(const Term *t, bool lower, const IEEEFloat &value)
    {
        return allocate(bound_word(t, lower), value);
    }
    void release(FpBoundElement *e);
    bool is_sentinel(const FpBoundElement *e) const { return e == &true_element || e == &false_element; }
    // p entails q.
    bool implies(const FpBoundElement *p, const FpBoundElement *q) const;

    // Entailed by every element ("no information").
    FpBoundElement true_element;
    // Entails every element; stands for a conflict.
    FpBoundElement false_element;

private:
    TermManager &tm_;
    std::deque<FpBoundElement> store_;
    std::vector<FpBoundElement *> free_;
};

// The complement of e: x >= v becomes x <= (the value just below v), x <= v
// becomes x >= (the value just above v). False when v is already the end of
// the order on that side (the complement would be empty).
bool negate_element(FpBoundElement &e);

// A constraint of the search: one assumed theory literal or a clause of
// bound elements.
class FpBoundsConstraint;
class FpConstraint {
public:
    virtual ~FpConstraint() = default;
    virtual void print(std::ostream &os) const = 0;
    // the clause, or null for a literal (a virtual call, cheaper than a
    // cast on the propagation path)
    virtual const FpBoundsConstraint *as_clause() const { return nullptr; }
    std::string to_string() const;
};

class FpTLitConstraint : public FpConstraint {
public:
    explicit FpTLitConstraint(TLit l) : literal(l) {}
    void print(std::ostream &os) const override;
    TLit literal;
};

// Holds when one of its elements holds.
class FpBoundsConstraint : public FpConstraint, public std::vector<FpBoundElement> {
public:
    void print(std::ostream &os) const override;
    const FpBoundsConstraint *as_clause() const override { return this; }
};

FpBoundsConstraint *make_bounds_constraint(const std::vector<FpBoundElement *> &elements);
// Keeps, per term and side, only the weakest bound of the clause (the
// disjunction of x >= a and x >= b is x >= min(a, b)); order kept.
void simplify_clause(std::vector<FpBoundElement *> &elements);

// The interval store of one check: the domain map, the trail of bounds and
// the trail of changes that undoes them.
class FpValueDomain {
public:
    explicit FpValueDomain(FpBoundPool &pool) : pool_(pool), tm_(pool.term_manager()) {}

    FpBoundPool &pool() { return pool_; }
    TermManager &term_manager() { return tm_; }
    FpDomainMap &map() { return map_; }
    // The term's history, initialised on first use.
    FpVarDomain &entry(const Term *t);

    // Pushes b on the trail and applies it; an empty interval sets the
    // conflict variable.
    void push_bound(FpBoundElement *b);
    // Undoes the newest trail bound and returns it.
    FpBoundElement *pop_bound();
    const std::vector<FpBoundElement *> &trail() const { return trail_; }
    const Term *conflict_variable() const { return conflict_var_; }

    std::string domain_text(const FpVarDomain &d) const;
    void dump(std::ostream &os, bool atomic_only) const;

private:
    FpBoundPool &pool_;
    TermManager &tm_;
    FpDomainMap map_;
    std::vector<size_t> change_marks_;
    std::vector<const Term *> change_trail_;
    std::vector<FpBoundElement *> trail_;
    const Term *conflict_var_ = nullptr;
};

} // namespace drev::fp
