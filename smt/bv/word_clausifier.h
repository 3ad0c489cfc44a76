// The word-level bit-blasting interface: a word clausifier turns bit-vector
// terms into single-bit signals and Boolean atoms over them into clauses for
// a SAT engine, delivered through a ClauseSink.
#pragma once

#include <vector>

#include "smt/bv/clause_sink.h"
#include "smt/dpll/foundation.h"
#include "smt/terms/term.h"
#include "smt/utils/logger.h"

namespace drev::bv {

class WordClausifierInterface {
public:
    virtual ~WordClausifierInterface() = default;

    // Replaces the log writer; the new one is not owned.
    virtual void set_logger(Logger *logger) = 0;
    // Consulted before every term is bit-blasted.
    virtual void set_termination_test(TerminationTest *test) = 0;
    virtual bool is_bit_blasted(const Term *t) = 0;
    // The DPLL literals of the bits of a leaf term.
    virtual bool get_bit_literals(const Term *t, std::vector<int> &out) = 0;
    // Bit-blasts an atom, emits its clauses and returns its literal.
    virtual int clausify_atom(const Term *t, ClauseSink &sink) = 0;
    // Undoes the bit-blasting of the root t (everything for null); bits a
    // newer root may use stay until that root is retracted too.
    virtual void retract(const Term *t) = 0;
    // Makes `literal` equivalent to the bitwise equality of a and b; false
    // when the equality is false outright.
    virtual bool encode_equality(int literal, const Term *a, const Term *b, ClauseSink &sink) = 0;
    // Makes `literal` imply the bitwise equality of a and b, which need not
    // imply it back (the equivalence does as well); false when the equality
    // is false outright.
    virtual bool encode_implied_equality(int literal, const Term *a, const Term *b, ClauseSink &sink)
    {
        return encode_equality(literal, a, b, sink);
    }
    virtual void bit_blast(const Term *t, ClauseSink &sink) = 0;
    virtual bool is_bit_blasting_leaf(const Term *t) = 0;
    virtual void push() {}
    virtual void pop() {}
    virtual void set_fp_enabled(bool on) = 0;
    virtual bool take_new_fp_variables(std::vector<const Term *> &out) = 0;
    // Fresh DPLL variables for the term's bits, asserted equal to them.
    virtual bool make_bit_copies(const Term *t, std::vector<int> &out, ClauseSink &sink) = 0;
};

} // namespace drev::bv
