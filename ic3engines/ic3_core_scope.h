// Decision scopes of the main solver for Boolean models whose transition
// relation defines every next state by a function of the states and inputs.
//
// A satisfiable answer of the CDCL engine assigns every decision variable.
// On a large circuit most latches and inputs lie outside the cone of the
// cube a query asks about, yet deciding them (and propagating the gates they
// drive) made the satisfiable answers the bulk of the run time. So latches,
// inputs and next-state variables are no decision variables here; a query
// decides only the variables of its scope:
// - `states`: every latch (queries without the transition: bad states,
//   initial states). Init, the property and the frame clauses speak of
//   latches only, so the answer is exact.
// - `transition`: every latch and the inputs in the cones of the queried
//   next-state literals. Exact too: a clause left open defines a gate or a
//   next state outside those cones, and any values of the remaining inputs,
//   followed through the functions, complete the assignment to a model.
// - `cone`: the latches and inputs in the cones of the queried next-state
//   literals and the latches of the cube itself. Frame clauses over other
//   latches may stay open, so a satisfiable answer may be spurious; it is
//   used only where such an answer is taken as "not blocked" (dropping a
//   literal, pushing a cube a frame up), which keeps every cube sound.
// Gates are never decided at first: once the leaves of a cone have values,
// propagation gives every gate its value (both phases of each gate are
// encoded). A query that needs real search is asked again with the gates of
// its cones decided too.
#pragma once

#include <cstdint>
#include <vector>

#include "ic3engines/ic3_types.h"
#include "smt/utils/hash_table.h"

namespace drev::ic3 {

class ModelManager;
class CnfManager;
class IC3SatSolver;

// Whether trans is a conjunction of next-state definitions (v' <-> f) with
// f over states and inputs, each next-state variable defined at most once;
// when `defs` is given it receives, per next-state variable node, f.
bool functional_definitions(ModelManager &m, HashMap<const AigNode *, AigLiteral> *defs);

enum class QueryScope { all, states, transition, cone };

class DecisionScope {
public:
    // Takes latches, inputs and next-state variables of the model (all
    // encoded in `cnf`) out of the branching of `solver`.
    DecisionScope(ModelManager &model, CnfManager &cnf, IC3SatSolver &solver,
                  HashMap<const AigNode *, AigLiteral> defs);
    // Makes the variables of the scope decision variables; `next` holds the
    // queried next-state literals (transition and cone scopes), `cube` the
    // current-state cube (cone scope).
    void open(QueryScope scope, const Cube *next, const Cube *cube);
    // Adds the gates of the open scope's cones (all gates for `all`).
    void add_gates();
    // Takes the open scope's variables out of the branching again.
    void close();
    // The number of variables the open scope decides.
    std::size_t size() const { return open_.size(); }

private:
    struct Support {
        std::vector<int> latches, inputs; // solver variables
        std::vector<AigLiteral> roots;    // the function, for add_gates
    };
    const Support &support(AigLiteral next);
    void decide(int var);

    ModelManager &model_;
    CnfManager &cnf_;
    IC3SatSolver &solver_;
    HashMap<const AigNode *, AigLiteral> defs_;
    HashMap<const AigNode *, Support> supports_;
    std::vector<int> latch_vars_, input_vars_, next_vars_;
    std::vector<std::uint32_t> marks_; // by solver variable
    std::uint32_t epoch_ = 0;
    std::vector<int> open_;            // variables made decision variables
    std::vector<AigLiteral> roots_;    // cones of the open scope
    QueryScope scope_ = QueryScope::all;
    HashSet<const AigNode *> seen_;
    std::vector<AigLiteral> stack_;
};

} // namespace drev::ic3
