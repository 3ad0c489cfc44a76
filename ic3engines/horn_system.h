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
    // Literals that hold in every reachable state although the transition
    // relation no longer keeps them (the folded constants): an invariant
    // of the system is one of the clauses once they are added to it.
    std::vector<const Term *> facts;
};

// The clauses less those that assume a relation no clause concludes (an
// empty relation), repeated until every assumed relation is concluded.
std::vector<HornClause> drop_vacuous_clauses(const std::vector<HornClause> &clauses);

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
    // A state variable x that init sets to a value c (a top-level conjunct
    // x = c) and that the transition relation keeps (a top-level conjunct
    // x' = x) is c in every reachable state. The transition relation is
    // simplified with c for x and x', and requires x = c and x' = c; bad
    // gets c for x. A counterexample stays one, since every state on it
    // has x = c; an invariant I of the new relation gives the invariant
    // I and x = c of the old one. Returns the conjunction of these x = c
    // (true for none). (Conjoining them to the property instead would put
    // them into the invariant by itself, but gives the abstraction engine
    // property predicates that it fails to refine on.)
    const Term *fold_constant_state(const HornTransitionSystem &ts, const Term *init, const Term *&trans,
                                    const Term *&bad);
    // A relation argument that neither init nor bad mentions and whose
    // current value the transition relation never reads (a value chosen
    // afresh by every step, such as the messages of a round) is no state:
    // its pair leaves the state map and its next-state copy stays free in
    // the transition relation, an input of the step. The reachable values
    // of the other arguments stay the same, so an invariant over them is
    // one of the clauses and a counterexample stays one.
    void drop_unread_state(HornTransitionSystem &ts, TermSet &keys, const Term *init, const Term *trans,
                           const Term *bad);
    // Every variable of init or bad that is not yet state becomes state,
    // with an unconstrained next-state copy `.sv{N}`.
    void add_free_state_variables(HornTransitionSystem &ts, TermSet &keys, const Term *init, const Term *bad);

private:
    Logger &logger_;
    TermManager *target_;
    int level_;
};

} // namespace drev::ic3
