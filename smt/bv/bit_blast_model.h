// Model values of bit-vector terms read back from a bit-blasted encoding: a
// term with bits is assembled from its bits' values in the SAT engine that
// holds them; a term without bits is evaluated bottom-up over its arguments,
// the term manager's simplifier folding constant applications.
#pragma once

#include "smt/bv/word_clausifier.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/terms/term_manager.h"

namespace drev::bv {

class BitBlastModel {
public:
    // `engine` holds the variables the clausifier's literals name.
    BitBlastModel(TermManager &manager, WordClausifierInterface &clausifier, const DpllSolver &engine)
        : manager_(manager), clausifier_(clausifier), engine_(engine)
    {
    }

    // The value of a bit-vector term as a numeral of its width, or null.
    // `evaluate` allows computing a term without bits from its arguments;
    // `current` reads the engine's current assignment instead of its stored
    // model. An undefined bit counts as 0.
    const Term *value(const Term *t, bool evaluate, bool current) const;

    // Whether a and b take one value, read from their bits alone; -1 when
    // either has no bits (then only `value` can tell).
    int bits_equal(const Term *a, const Term *b, bool current) const;

private:
    const Term *from_bits(const Term *t, bool current) const;
    bool bit_on(int literal, bool current) const;
    const Term *evaluate(const Term *root, bool current) const;
    dpll::lbool var_value(int var, bool current) const;

    TermManager &manager_;
    WordClausifierInterface &clausifier_;
    const DpllSolver &engine_;
};

// Whether the values bit_blast_value reports for a and b are the same term.
// Theory combination asks this for every pair of shared terms at each final
// check; the values themselves are numerals made by name, and making two per
// pair from their bits took most of the time of scripts with a few thousand
// shared terms. Terms with bits are compared bit by bit instead.
bool bit_blast_values_equal(TermManager &manager, WordClausifierInterface &clausifier, const DpllSolver &engine,
                            const Term *a, const Term *b, bool current);

// The value a bit-vector solver reports for a term: BitBlastModel's with
// evaluation, and 0 of its width for a bit-vector leaf that no constraint
// bit-blasted.
const Term *bit_blast_value(TermManager &manager, WordClausifierInterface &clausifier, const DpllSolver &engine,
                            const Term *t, bool current);

} // namespace drev::bv
