// The plug-in points of the IC3 core. An engine is an IC3Core plus one
// module per extension point; the core calls the modules at fixed points of
// the algorithm and the modules work on the core's shared state.
#pragma once

#include <cstddef>
#include <vector>

#include "ic3engines/ic3_types.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

struct IC3CoreState;

// A cube to block at a level. `next` is the obligation whose cube this one
// is a predecessor of (toward the bad state), null for the root. The cube is
// not owned.
class ProofObligation {
public:
    ProofObligation(Cube *c, int l, int s) : cube(c), level(l), seq(s) {}
    virtual ~ProofObligation() = default;

    Cube *cube;
    int level;
    int seq; // creation number within one blocking run
    ProofObligation *next = nullptr;
};

class IC3Module {
public:
    virtual ~IC3Module() = default;
    // May be called more than once with the same state.
    virtual void set_core(IC3CoreState *core) { core_ = core; }

protected:
    IC3CoreState *core_ = nullptr;
};

// Builds the solvers, CNF managers and activation literals of the core
// state and clears the counterexample; once per prove.
class IC3Initializer : public IC3Module {
public:
    virtual void initialize() = 0;
};

// After a satisfiable main-solver query: the state cube and the input cube.
class IC3ModelExtractor : public IC3Module {
public:
    virtual void extract_model(int level, Cube &state, Cube &inputs) = 0;
};

// A cube containing `state` all of whose states reach `successor` (next-state
// literals) under the inputs, or violate the property when it is null.
class IC3ModelGeneralizer : public IC3Module {
public:
    virtual void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) = 0;
};

// May shrink a blocked cube or raise its level, keeping it blocked there.
class IC3CubeGeneralizer : public IC3Module {
public:
    virtual void generalize_cube(Cube &cube, int &level) = 0;
};

class IC3CexHandler : public IC3Module {
public:
    // The queue's first obligation is at level 0; its chain is a candidate
    // counterexample. False rejects it; a rejecting handler takes out of the
    // queue the obligations it is done with, the first one at least (the
    // core keeps the rest in its order).
    virtual bool check_counterexample(std::vector<ProofObligation *> &queue) = 0;
    virtual bool get_counterexample(CubeVector &out) = 0;
};

// Semantic test whether a cube is excluded from a frame (false is sound).
class IC3CubeBlocker : public IC3Module {
public:
    virtual bool is_blocked(const Cube &cube, int level) = 0;
};

class IC3SatSolver;
class CnfManager;

// Solving services for modules and engines; the core never calls them.
class IC3Debugger : public IC3Module {
public:
    virtual IC3SatSolver *make_solver() = 0;
    virtual CnfManager *make_cnf_manager(IC3SatSolver *solver) = 0;
    virtual AigLiteral unroll(AigLiteral l, int step) = 0;
    virtual AigLiteral get_init() = 0;
    virtual AigLiteral get_trans() = 0;
};

class IC3KLiveHandler : public IC3Module {
public:
    virtual unsigned extend_k() = 0;
    virtual bool find_lasso(std::size_t depth) = 0;
    virtual bool get_counterexample(CubeVector &out) = 0;
};

class IC3ProofObligationManager : public IC3Module {
public:
    // Owned by the caller; next null marks a root.
    virtual ProofObligation *make_obligation(Cube *cube, int level, int seq, ProofObligation *next) = 0;
    // Told of a predecessor of the obligation's cube found at `level`. False
    // lets the core go on; any other value becomes the query's result.
    virtual lbool on_predecessor(ProofObligation *po, int level, Cube &state, Cube &inputs,
                                 const Cube &successor) = 0;
    virtual void on_blocked(ProofObligation *po, int level) = 0;
    // Told, once the predecessor found for the obligation's cube has been
    // made a cube (and before it becomes an obligation), whether the
    // obligation is to be tried again instead: true when the manager has
    // replaced the obligation's cube, for an engine that refines its
    // abstraction on the spot. The obligation stays the first of the queue
    // and no predecessor obligation is made; the manager may lower its level
    // to 0 (a cube that meets the initial states), never raise it.
    virtual bool retry(ProofObligation *po)
    {
        (void)po;
        return false;
    }
};

// Appends the engine's own information to the core's progress line.
class IC3ProgressPrinter : public IC3Module {
public:
    // Called while the line is being written to the logger's "IC3" section.
    virtual void print(Logger &log) = 0;
};

} // namespace drev::ic3
