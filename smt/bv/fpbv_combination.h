// The hooks through which floating-point terms that share bits with
// bit-vector terms are tied together. The combination owns one Boolean
// variable per bit of each shared term; each side ties its own encoding of
// the term to those variables. The bit-vector solvers implement the
// listener; the combination itself belongs to the floating-point solver.
#pragma once

#include <cstddef>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/dpll/foundation.h"
#include "smt/dpll/theory_solver.h"
#include "smt/terms/term.h"

namespace drev {

class FpBvCombination {
public:
    virtual ~FpBvCombination() = default;
    // Gives a shared term its bit variables.
    virtual void tell_interface_term(const Term *t) = 0;
    virtual void retract_interface_term(const Term *t) = 0;
    // The current values of the term's bit variables, bit 0 first.
    virtual void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) = 0;
    // The Boolean constants standing for the term's bits, bit 0 first.
    virtual void get_bit_terms(const Term *t, std::vector<const Term *> &out) = 0;
    // Bit i of the term as a theory literal.
    virtual TLit get_bit_term(const Term *t, std::size_t i) = 0;
    virtual bool is_interface_bit(const Term *t) = 0;
};

class FpBvCombListener {
public:
    virtual ~FpBvCombListener() = default;
    // Attaches the combination (once, before any atom is told).
    virtual void set_fpbv_combination(FpBvCombination *c) = 0;
    // Bit-blasts a shared term and ties its bits to the combination's.
    virtual void add_fpbv_term(const Term *t) = 0;
    // This side's values of a shared term's bits, bit 0 first.
    virtual void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) = 0;
};

} // namespace drev
