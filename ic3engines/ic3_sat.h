// IC3 for purely Boolean models: an IC3Core with the Boolean modules. The
// main solver holds the transition relation in plain clauses, the lifting
// solver the same relation in dual-rail clauses for model generalization.
// The SMT engine reuses the loading of the relation, the counterexample
// construction and the model generalizer.
#pragma once

#include <memory>

#include "ic3engines/ic3_core.h"

namespace drev::ic3 {

class BmcProver;
class Unroller;

class IC3SatInitializer : public IC3Initializer {
public:
    explicit IC3SatInitializer(IC3SolverFactory *factory) : factory_(factory) {}
    void initialize() override;
    // Loads init, trans and the negated property, each under its activation
    // literal; not_init_act 0 means none.
    virtual void load_trans(IC3SatSolver *solver, CnfManager *cnf, int init_act, int trans_act, int bad_act,
                    int not_init_act);

protected:
    // The relation the frames are queried over: the model's, or another one
    // (an abstraction of it) for an engine that refines its own.
    virtual AigLiteral transition();
    // With the main solver and its CNF manager made: the reset frequency,
    // the activation literals and the relation in the main solver; the
    // counterexample is cleared.
    void load_main();

    IC3SolverFactory *factory_;
};

class IC3SatModelExtractor : public IC3ModelExtractor {
public:
    void extract_model(int level, Cube &state, Cube &inputs) override;
};

class IC3SatModelGeneralizer : public IC3ModelGeneralizer {
public:
    void set_core(IC3CoreState *core) override;
    void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) override;
    virtual bool use_dual_rail_lifting();
    virtual bool use_frame_constraints() { return true; }

protected:
    void dual_rail_lifting(int level, const Cube &state, const Cube &inputs, const Cube *successor, Cube &out);
    void core_lifting(int level, const Cube &state, const Cube &inputs, const Cube *successor, Cube &out);

    bool trans_is_functional();

    unsigned max_fail_ = 2;
    unsigned max_iter_ = 32;
    bool force_dual_rail_ = false;
    bool functional_trans_ = false; // trans defines each next state by a function
    HashSet<const AigNode *> free_next_; // next states that trans leaves free
};

class IC3SatCubeGeneralizer : public IC3CubeGeneralizer {
public:
    void generalize_cube(Cube &, int &) override {}
};

class IC3SatCexHandler : public IC3CexHandler {
public:
    explicit IC3SatCexHandler(IC3SolverFactory *factory) : factory_(factory) {}
    void set_core(IC3CoreState *core) override;
    // The trace along the chain (trace_chain). The cubes of exact
    // predecessors always have one; a chain without one is an error of the
    // engine, never a counterexample.
    bool check_counterexample(std::vector<ProofObligation *> &queue) override;
    // The trace of the last chain accepted.
    bool get_counterexample(CubeVector &out) override;
    void extract_state(Unroller &unroller, CnfManager &cnf, IC3SatSolver &solver, int step, Cube &out);
    void extract_inputs(const Cube &cube, Unroller &unroller, CnfManager &cnf, IC3SatSolver &solver, int step,
                        Cube &out);
    // The error of a counterexample candidate that no path follows.
    [[noreturn]] static void no_concrete_path();

protected:
    // A bounded unrolling along the chain's cubes from `first`: an initial
    // state in the first, a step into each next one, a bad state in the
    // last (the first cube may hold states that are not initial). Its model,
    // when there is one, becomes the trace.
    bool trace_chain(const ProofObligation *first);

    IC3SolverFactory *factory_;

private:
    CubeVector trace_;
};

class IC3SatCubeBlocker : public IC3CubeBlocker {
public:
    bool is_blocked(const Cube &, int) override { return false; }
};

// k-liveness: latches counting the violations of the live signal; the bad
// states are those where it is violated for the (k + 1)-th time. With
// "klive.bmc" a bounded search looks for lasso-shaped counterexamples.
class IC3SatKLiveHandler : public IC3KLiveHandler {
public:
    IC3SatKLiveHandler();
    ~IC3SatKLiveHandler() override;
    void set_core(IC3CoreState *core) override;
    unsigned extend_k() override;
    bool find_lasso(std::size_t depth) override;
    bool get_counterexample(CubeVector &out) override;
    void set_bad(AigLiteral bad);

private:
    int k_ = 0;
    AigLiteral counter_ = 0;
    std::unique_ptr<BmcProver> bmc_;
};

class IC3SatDebugger : public IC3Debugger {
public:
    IC3SatDebugger();
    ~IC3SatDebugger() override;
    void set_core(IC3CoreState *core) override;
    IC3SatSolver *make_solver() override;
    CnfManager *make_cnf_manager(IC3SatSolver *solver) override;
    AigLiteral unroll(AigLiteral l, int step) override;
    AigLiteral get_init() override;
    AigLiteral get_trans() override;
    virtual IC3SolverFactory *get_factory();

private:
    std::unique_ptr<Unroller> unroller_;
};

class IC3Sat : public CoreProver {
public:
    IC3Sat(Logger &logger, ModelManager &model, OptionsManager &options);
    ~IC3Sat() override;


private:
    IC3SolverFactory *factory_;
    IC3SatInitializer initializer_;
    IC3SatModelExtractor extractor_;
    IC3SatModelGeneralizer model_generalizer_;
    IC3SatCubeGeneralizer cube_generalizer_;
    IC3SatCexHandler cex_handler_;
    IC3SatCubeBlocker cube_blocker_;
    IC3SatKLiveHandler klive_handler_;
    IC3SatDebugger debugger_;
};

// The factory named by "ic3core.sat_solver"; throws when none has that name.
IC3SolverFactory *sat_solver_factory(OptionsManager &options);

} // namespace drev::ic3
