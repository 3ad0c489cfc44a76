// Sparse linear expressions over arithmetic variables: the one representation
// of rows, constraint left sides and slack definitions in the arithmetic code.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "smt/utils/number.h"

namespace drev::la {

// Terms sorted strictly ascending by variable, plus a head word that holds
// either an owned constant (low bit 1: pointer to a heap Number) or the
// solved-variable mark 2*(v+1) (low bit 0; 0 means neither).
class LinearCombination {
public:
    struct Term {
        int32_t var;
        Number coeff;
    };

    LinearCombination() = default;
    LinearCombination(const LinearCombination &other);
    LinearCombination(LinearCombination &&other) noexcept : head(other.head), terms(std::move(other.terms))
    {
        other.head = 0;
    }
    LinearCombination &operator=(const LinearCombination &other);
    LinearCombination &operator=(LinearCombination &&other) noexcept;
    ~LinearCombination();

    // A heap copy; whoever holds it deletes it.
    LinearCombination *clone() const;

    LinearCombination &scale(const Number &k);
    // Only for combinations that are not solved.
    void add_to_constant(const Number &n);
    bool has_constant() const { return (head & 1) != 0; }
    // The constant, or null.
    const Number *constant() const
    {
        return has_constant() ? reinterpret_cast<const Number *>(head & ~uint64_t(1)) : nullptr;
    }
    // Frees the constant, if any, and clears the head.
    void clear_head();
    // The solved variable, -1 when none (the tag bit is not examined).
    int32_t solved_var() const { return static_cast<int32_t>(static_cast<uint32_t>(head >> 1)) - 1; }
    void mark_solved(int32_t v);

    bool is_unit_monomial() const;
    void solve_for(int32_t v);
    // Replaces v by def (solved for v). Cancelled variables are appended to
    // `cancelled` when given; `scratch` must be empty and is left empty.
    void substitute(int32_t v, const LinearCombination &def, std::vector<int32_t> *cancelled,
                    std::vector<Term> &scratch);
    void substitute(int32_t v, const LinearCombination &def, std::vector<int32_t> *cancelled = nullptr);
    // The same with the position of v's term already known (`pos`, as found
    // by lower_bound). Variables of def that were absent here (fill-ins) are
    // appended to `added` when given, in ascending order.
    void substitute_at(size_t pos, const LinearCombination &def, std::vector<int32_t> *cancelled,
                       std::vector<Term> &scratch, std::vector<int32_t> *added);
    // The merge under substitute_at, reporting every term as it is placed:
    // keep(i) when old term i moves into the result, fill(w) when def's
    // variable w enters as a new term, cancel(i) when old term i sums to
    // zero and leaves. The result is built in order, so the n-th report of
    // keep or fill is the result's n-th term. The substituted term itself
    // leaves without a report. `scratch` must be empty; it holds the result
    // while it is built and is left empty (with its block, or the row's old
    // one for a result longer than move_back_limit terms).
    static constexpr size_t move_back_limit = 8;
    template <class Keep, class Fill, class Cancel>
    void substitute_with(size_t pos, const LinearCombination &def, std::vector<Term> &scratch, Keep keep, Fill fill,
                         Cancel cancel);
    int32_t find_unit_var(int32_t after);

    // Position of the first term whose variable is not below v.
    size_t lower_bound(int32_t v) const;
    // The coefficient of v, or the shared zero.
    const Number &coeff_of(int32_t v) const;
    // Adds k*v, keeping the order and dropping a coefficient that becomes 0.
    void add_term(int32_t v, const Number &k);

    static const Number &zero();

    uint64_t head = 0;
    std::vector<Term> terms;
};

template <class Keep, class Fill, class Cancel>
void LinearCombination::substitute_with(size_t pos, const LinearCombination &def, std::vector<Term> &out, Keep keep,
                                        Fill fill, Cancel cancel)
{
    const int32_t v = terms[pos].var;
    const Number c = terms[pos].coeff;
    // Unit factors (the common case) add or subtract without a product.
    const int mode = c == 1 ? 0 : (c == -1 ? 1 : 2);
    out.reserve(terms.size() + def.terms.size());
    size_t i = 0, j = 0;
    const size_t n = terms.size(), m = def.terms.size();
    while (i < n || j < m) {
        if (j == m || (i < n && terms[i].var < def.terms[j].var)) {
            keep(i);
            out.push_back(std::move(terms[i]));
            ++i;
        } else if (i == n || def.terms[j].var < terms[i].var) {
            fill(def.terms[j].var);
            out.push_back(def.terms[j]);
            if (mode == 2) {
                out.back().coeff *= c;
            } else if (mode == 1) {
                out.back().coeff.negate();
            }
            ++j;
        } else if (terms[i].var == v) {
            ++i;
            ++j;
        } else {
            Number &a = terms[i].coeff;
            if (mode == 0) {
                a += def.terms[j].coeff;
            } else if (mode == 1) {
                a -= def.terms[j].coeff;
            } else {
                a.add_product(c, def.terms[j].coeff);
            }
            ++j;
            if (a.is_zero()) {
                cancel(i);
            } else {
                keep(i);
                out.push_back(std::move(terms[i]));
            }
            ++i;
        }
    }
    // A short result is moved back into the combination's own block when it
    // fits there: a swap handed each row the scratch's block and the scratch
    // the row's, to be replaced by a larger one at the next merge (an
    // allocation and a free per rewritten row of a pivot, most of the cost
    // of rewriting a row of a few terms). A long one is swapped: moving its
    // terms back cost more than the allocation (rows of ten to twenty terms
    // of an integer problem, of hundreds in a pivot over a large tableau).
    if (out.size() <= move_back_limit && out.size() <= terms.capacity()) {
        terms.assign(std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    } else {
        terms.swap(out);
    }
    out.clear();
}

std::string print_linear_combination(const LinearCombination &lc, bool all_terms);
// The text of a coefficient: numerator and, unless 1, "/" and the denominator.
std::string number_text(const Number &n);

// The hash of the terms of lc, or when `negated` of those of -lc (the hash
// -lc has, without making it).
uint64_t hash_terms(const LinearCombination &lc, bool negated = false);
// Whether the terms of a are those of b, or when `negated` those of -b.
bool equal_terms(const LinearCombination &a, const LinearCombination &b, bool negated = false);

struct LinearCombinationHash {
    uint64_t operator()(const LinearCombination &lc) const;
    uint64_t operator()(const LinearCombination *lc) const { return (*this)(*lc); }
};
struct LinearCombinationEqual {
    bool operator()(const LinearCombination &a, const LinearCombination &b) const;
    bool operator()(const LinearCombination *a, const LinearCombination *b) const { return (*this)(*a, *b); }
};

} // namespace drev::la
