// Removal of redundant constraints from a quantifier-free formula F. An atom
// (an equality or a <= comparison) is redundant when F's truth never depends
// on it once the other atoms are fixed: F and a copy of F over primed
// variables cannot differ while every other atom agrees with its copy. The
// redundant atoms are found greedily, one satisfiability check each; F is
// then rebuilt without them as a Craig interpolant between two Boolean
// abstractions of F (with the theory lemmas the checks used), in which the
// redundant atoms are renamed apart on the B side.
#pragma once

#include "smt/qe/projection.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev::existelim {

class RedundancyReducer {
public:
    RedundancyReducer(TermManager *tm, Logger *logger, BoolSimplifier *simplifier)
        : manager_(tm), logger_(logger), simplifier_(simplifier)
    {
    }
    // A formula equivalent to F. The primed variables it declares stay
    // declared in the term manager (a later run reuses them).
    const Term *run(const Term *formula);

private:
    Logger &log();

    TermManager *manager_;
    Logger *logger_;
    BoolSimplifier *simplifier_;
};

} // namespace drev::existelim
