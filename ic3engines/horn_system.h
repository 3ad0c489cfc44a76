// The transition system of a Horn clause set that the optimiser brought to
// one relation R: R's arguments are the state, the clause without body
// gives init, the clause from R to R the transition relation, and the
// clause without head the bad states, whose negation is the one invariant.
// Clause sets of any other form after optimisation (two body atoms, two
// relations, two clauses of one kind) are refused with an exception, never
// answered.
#pragma once

#include <utility>
#include <vector>

#include "ic3engines/horn_parser.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

struct HornTransitionSystem {
    std::vector<std::pair<const Term *, const Term *>> state; // variable, next-state variable
    const Term *init = nullptr;
    const Term *trans = nullptr;
    const Term *property = nullptr;
};

class HornTransitionSystemBuilder {
public:
    // The system is built in `target`; `level` is the optimisation level.
    HornTransitionSystemBuilder(Logger &logger, TermManager *target, int level)
        : logger_(logger), target_(target), level_(level)
    {
    }
    // Throws drev::Exception when the clauses are no transition system.
    void build_transition_system(TermManager *source, const std::vector<HornClause> &clauses,
                                 HornTransitionSystem &out);
    // Applies the fact (null for none) and the constraint encoder, which
    // defines term if-then-else, integer congruences and the like by side
    // constraints over fresh variables.
    void finalize_formulas(const Term *fact, const Term *&init, const Term *&trans, const Term *&bad);
    // Every variable of init or bad that is not yet state becomes state,
    // with an unconstrained next-state copy `.sv{N}`.
    void add_free_state_variables(HornTransitionSystem &ts, TermSet &keys, const Term *init, const Term *bad);

private:
    Logger &logger_;
    TermManager *target_;
    int level_;
};

} // namespace drev::ic3
