// The single entry of existential quantifier elimination: a quantifier-free
// formula over the remaining symbols equivalent to (exists X. F).
//
// Algorithm 0 enumerates the models of F with the all-SMT search and projects
// each by Fourier-Motzkin elimination; algorithm 1 is the enumeration engine
// with model-guided virtual substitution. Either may be preceded by top-level
// propagation (only the variables of X are substituted away) and followed by
// redundancy removal on the result.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev::existelim {

struct ExistElimOptions {
    bool toplevel_propagation = false;
    bool boolean_simplifications = false;
    bool remove_redundant_constraints = false;
    // the search minimises each enumerated model before reporting it
    bool allsat_minimize_model = true;
    // algorithm 0 only: stop after this many models when positive
    int max_models = -1;
    // equalities between kept variables written as two <= literals
    bool split_equalities = false;
    // algorithm 0 only: when positive, the projections of all models may
    // take about this many simplex pivots together; past it the elimination
    // gives up and answers null
    std::uint64_t max_pivots = 0;
};

// Throws drev::Exception "unknown algorithm!" for an algorithm other than 0
// and 1. Null only when the pivot budget of the options ran out. The logger receives the messages of section "EXISTELIM".
const Term *eliminate(TermManager *tm, Logger *logger, const Term *formula, const std::vector<const Term *> &vars,
                      int algorithm, ExistElimOptions options);

// Collects, for every arithmetic equality x = y in a formula (below Boolean
// structure only), the lemma (x = y) or not (y <= x) or not (x <= y): with
// it, a model in which both bounds hold also makes the equality true, so the
// projection can substitute it.
class EqualityLemmaCollector {
public:
    explicit EqualityLemmaCollector(TermManager *tm) : tm_(tm) {}
    void collect(const Term *formula);
    const std::vector<const Term *> &lemmas() const { return lemmas_; }

private:
    TermManager *tm_;
    std::vector<const Term *> lemmas_;
};

} // namespace drev::existelim
