// Encodes bit-vector formulas as linear integer arithmetic: every word of
// width w becomes an integer expression with the word's unsigned value, in
// [0, 2^w - 1]. Linear operations are encoded exactly, with fresh integer
// variables for overflow multiples and bit ranges; any other operation is
// abstracted by a fresh integer variable with its range. The encoder keeps
// which integer variable stands for which word term.
#pragma once

#include <utility>
#include <vector>

#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {
class Term;
class TermManager;
} // namespace drev

namespace drev::bv::lazy {

class BvToLiaEncoder {
public:
    BvToLiaEncoder(TermManager &source, TermManager &target);
    BvToLiaEncoder(const BvToLiaEncoder &) = delete;
    BvToLiaEncoder &operator=(const BvToLiaEncoder &) = delete;

    // (main formula, set-aside formula) of a source formula.
    std::pair<const Term *, const Term *> encode(const Term *f);
    // Keeps only the encodings of variables and numerals.
    void reset();
    void add_reverse_entry(const Term *var, const Term *source) { reverse_[var] = source; }
    const Term *encoding_of(const Term *t) const;
    // the source term an integer variable stands for, or null
    const Term *source_of(const Term *var) const;
    // The bit-vector formula of the source manager that an integer formula
    // of the target denotes (unsigned reading). Null when it holds a node
    // with no bit-vector counterpart (a variable without reverse entry, a
    // non-linear product, a floor of anything but a division by a numeral).
    const Term *to_bit_vector(const Term *g);
    // source terms with an encoding, in table order
    std::vector<std::pair<const Term *, const Term *>> encodings() const;

private:
    const Term *var(const Term *t, uint64_t msb, uint64_t lsb);
    const Term *var(const Term *t);
    void decompose(const Term *t);
    // var(x, m, l), with enc(x) tied to the ranges below, at and above it
    const Term *bit_range(const Term *x, uint64_t m, uint64_t l);
    // a fresh overflow multiple in [low, bound]
    const Term *sigma(const Number &bound, const Number &low = Number(0));
    const Term *num(const Number &n);
    const Term *pow2(uint64_t k);
    const Term *times(const Number &c, const Term *e);
    const Term *minus(const Term *a, const Term *b);
    const Term *eq(const Term *a, const Term *b);
    const Term *range(const Term *v, const Number &hi);
    const Term *sign(const Term *t);
    uint64_t width(const Term *t) const;
    bool numeral(const Term *e, Number &out) const;
    bool walks_children(const Term *t) const;
    void encode_node(const Term *t);
    const Term *encode_sum(const Term *t, uint64_t n);
    const Term *encode_with_constant(const Term *t, uint64_t n, int op);
    const Term *encode_signed_division(const Term *t, const Term *x, const Term *e, const Number &c, uint64_t n,
                                       bool remainder);
    void push(const Term *c) { (aside_ ? second_ : main_).push_back(c); }

    TermManager &src_;
    TermManager &dst_;
    HashMap<const Term *, const Term *> enc_;
    HashMap<const Term *, const Term *> reverse_;
    std::vector<const Term *> main_;
    std::vector<const Term *> second_;
    bool aside_ = false;
    HashSet<const Term *> decomposed_;
};

} // namespace drev::bv::lazy
