// Term tests shared by the floating-point theory solvers: which atoms are
// theirs, which terms are alien to them, and which formulas the
// bit-blasting solvers decide on their own (floating point that shares no
// bit-vector, Boolean or arithmetic term with the rest of the problem).
#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

#include "smt/terms/term_manager.h"

namespace drev::fp {

class FpBvEncoder;

// One of the five rounding-mode constants.
bool is_rounding_mode_constant(const TermManager &tm, const Term *t);
// A comparison or classification of floating-point values, or an equality
// between floating-point or rounding-mode terms.
bool is_fp_atom(const TermManager &tm, const Term *t);
// The floating-point solvers' answer to is_alien_term: false for the
// floating-point operators and predicates, for floating-point variables,
// numerals and if-then-else terms, and for the rounding-mode constants; an
// equality is alien when one of its sides is.
bool is_fp_alien_term(const TermManager &tm, const Term *t);

// The first subterm below the atom that the bit-blasting solvers cannot
// decide alone, null when there is none: everything below must be a
// floating-point or rounding-mode term the encoder has a circuit for, or a
// Boolean combination of floating-point atoms (the condition of an
// if-then-else). A bit-vector, arithmetic or Boolean leaf would be a term
// the solver and another theory both constrain, each with its own copy.
const Term *fp_unshared_violation(const TermManager &tm, const Term *atom);
// Whether every atom of the formula that holds floating point is a
// floating-point atom without such a subterm.
bool fp_formula_is_unshared(const TermManager &tm, const Term *f);

// With the floating-point/bit-vector combination: the first subterm below
// the atom that neither the floating-point solver nor, through the
// combination, the bit-vector solver can take, null when there is none.
// Bit-vector terms below floating-point operators are left to the
// bit-vector solver (see FpBvEncoder::set_share_bit_vectors).
const Term *fp_combined_violation(const TermManager &tm, const Term *atom);
// Whether the formula mixes floating point only with bit-vectors, in terms
// both solvers and the combination between them decide: every atom that
// holds floating point is a floating-point or a bit-vector atom, and every
// term is a floating-point term with a circuit, a bit-vector operator,
// variable or numeral, a conversion between the two, or Boolean structure
// over such atoms (Boolean variables included).
bool fp_formula_is_bv_combinable(const TermManager &tm, const Term *f);

// The model value of a floating-point or rounding-mode term from the value
// its encoding takes (`bv_value` answers the bit-vector numeral of an
// encoding, or null): the floating-point numeral of those bits, or the
// rounding-mode constant of that code; +0 or the mode to nearest for a
// variable without an encoding. Null for another term without an encoding
// or without a value.
const Term *fp_value_from_encoding(TermManager &tm, FpBvEncoder &encoder, const Term *t,
                                   const std::function<const Term *(const Term *)> &bv_value);

// The word clausifiers take an if-then-else term for a leaf with bits of
// its own (the preprocessor removes them from the problem before), and the
// encodings are full of them: each one met in an encoding is tied to its
// branches by two definitions, (c or t = b) and (not c or t = a).
class FpIteDefinitions {
public:
    explicit FpIteDefinitions(TermManager &tm) : tm_(tm) {}
    // appends the definitions of the if-then-else terms below t that have
    // none yet
    void collect(const Term *t, std::vector<const Term *> &out);
    // a pop forgets the terms walked since the matching push: the
    // clausifier forgot their bits
    void push() { marks_.push_back(walked_order_.size()); }
    void pop();

private:
    TermManager &tm_;
    std::unordered_set<const Term *> walked_;
    std::vector<const Term *> walked_order_;
    std::vector<size_t> marks_;
};

} // namespace drev::fp
