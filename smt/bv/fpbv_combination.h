// The hooks through which floating-point terms that share bits with
// bit-vector terms are tied together. The combination owns one Boolean
// variable per bit of each shared term; each side ties its own encoding of
// the term to those variables. The bit-vector solvers implement the
// listener; the combination itself belongs to the floating-point solver.
#pragma once

#include <cstddef>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/dpll/foundation.h"
#include "smt/dpll/theory_solver.h"
#include "smt/terms/term.h"

namespace drev {

class DpllSolver;
class Logger;
class TermManager;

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

// The combination over the main DPLL engine. A shared term's bits are
// engine variables named ".<term id>[<bit>]"; they start as non-decision
// variables, so that the engine does not branch on bits both sides agree
// on, and become decision variables once the sides are seen to disagree (or
// the bit-vector side leaves a bit open).
class FpBvDpllCombination : public FpBvCombination {
public:
    FpBvDpllCombination(TermManager &tm, DpllSolver &engine, Logger *logger);

    void set_fp_listener(FpBvCombListener *l) { fp_listener_ = l; }
    void set_bv_listener(FpBvCombListener *l) { bv_listener_ = l; }
    void set_logger(Logger *l) { logger_ = l; }

    void tell_interface_term(const Term *t) override;
    void retract_interface_term(const Term *t) override;
    void get_bit_values(const Term *t, std::vector<dpll::lbool> &out) override;
    void get_bit_terms(const Term *t, std::vector<const Term *> &out) override;
    TLit get_bit_term(const Term *t, std::size_t i) override;
    bool is_interface_bit(const Term *t) override;

    // Backtrack points of the solver's scopes: a pop forgets the terms told
    // since the matching push (the engine drops their bit variables, the
    // sides their encodings); a pop without a push since the combination
    // was made forgets every term.
    void push() { scope_marks_.push_back(told_.size()); }
    void pop();

    // Makes the bits of every shared term on which the two sides disagree
    // decision variables; true when any term was activated. False at once
    // while one side is missing.
    bool activate_interface_terms();

private:
    // the message stream at level 4 of the "FPBV" section, or null when
    // such a message is not shown
    Logger *log();

    TermManager &tm_;
    DpllSolver &engine_;
    Logger *logger_;
    FpBvCombListener *fp_listener_ = nullptr;
    FpBvCombListener *bv_listener_ = nullptr;
    std::unordered_map<const Term *, std::vector<int>> interface_vars_;
    // the terms in the order they were first told, and its length at each
    // open push
    std::vector<const Term *> told_;
    std::vector<std::size_t> scope_marks_;
    std::ostringstream name_buffer_;
};

} // namespace drev
