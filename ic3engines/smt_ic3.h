// IC3 over SMT terms (Boolean and linear-arithmetic atoms): the shared IC3
// core with modules that work on atoms. The main solver decides the frames'
// queries by DPLL(T); a model is read back atom by atom. A bad state is an
// implicant of the negated property in the model, with the values of the
// initial states' atoms; a predecessor is the preimage of its successor
// cube under an implicant of the transition formula in the model, or, when
// no projection is made, the concrete state of the model, written as bounds
// of its variables, with the values of the state atoms (SmtStepReader).
// Blocked cubes are generalized by interpolation when the solver can
// interpolate, and then by the core's dropping of literals (the terms made
// last first, the bounds of concrete states and the steps' atoms, so that
// the lemmas speak of the model's state atoms where they can).
// Liveness properties are proved by k-liveness over an arithmetic counter
// of the violations, with k-zeno bounds on time where the model has them.
#pragma once

#include <memory>

#include "ic3engines/ic3_sat.h"
#include "ic3engines/smt_itp_generalizer.h"
#include "ic3engines/smt_preimage.h"
#include "ic3engines/smt_step_reader.h"
#include "ic3engines/smt_support.h"

namespace drev {
class ConstraintEncoder;
}

namespace drev::ic3 {

class SmtBmcProver;
class IC3SmtKLiveHandler;

// What the modules of one engine share besides the core state: the model
// seen as a transition system over terms, and the model of the main
// solver's last satisfiable query.
struct IC3SmtShared : SmtModelAccess {
    explicit IC3SmtShared(SmtModelManager &m) : model(m), sys(m) {}

    // Reads the variables' values off the main solver (right after its
    // satisfiable solve: a later clause may backtrack the theories).
    void capture(IC3CoreState &core);
    const Term *atom_value(const Term *t) override;
    const Term *variable_value(const Term *v) override;
    const Term *value(const Term *t) override;
    Environment *environment() override { return nullptr; }

    // The literal of a model literal (an atom, or its negation) and back.
    SmtLit to_lit(AigLiteral l) const;
    AigLiteral to_aig(SmtLit l);
    SmtCube to_smt(const Cube &c) const;
    // The rank of a cube literal in the blocking queries: the id of its
    // atom, so that the queries assume the literals in the order their
    // terms were made (the variables, then the atoms of init, of the
    // transition formula and of the property as the model gives them).
    // Literals of nodes without a term come last, by node.
    std::uint64_t query_rank(AigLiteral l);
    // The number of variables of a cube literal's atom (0 for a node
    // without a term).
    unsigned literal_width(AigLiteral l);
    // Encodes the literals (with their next-state versions when `next`) in
    // the main solver, outside any open backtrack level.
    Cube to_model_cube(IC3CoreState &core, const SmtCube &c, bool next);
    void encode_model_cube(IC3CoreState &core, const Cube &c, bool next);
    // The property whose violation is searched for: its negation is the
    // core's bad literal.
    const Term *prop(const IC3CoreState &core) const { return model.to_term(aig_not(core.bad)); }

    SmtModelManager &model;
    SmtSystem sys;
    SmtStepReader reader{sys};
    IC3CoreState *core = nullptr;
    ConcreteState values; // of the last captured model
    HashMap<std::uint64_t, std::uint64_t> ranks; // node id -> query_rank
    HashMap<std::uint64_t, unsigned> widths;     // node id -> literal_width
};

class IC3SmtInitializer : public IC3SatInitializer {
public:
    IC3SmtInitializer(IC3SolverFactory *factory, IC3SmtShared &shared);
    ~IC3SmtInitializer() override;
    // Prepares the k-liveness encoding of a liveness property.
    void set_core(IC3CoreState *core) override;
    void initialize() override;
    void set_klive_handler(IC3SmtKLiveHandler *h) { klive_ = h; }
    // Whether the initial-state queries go to a solver of init alone
    // (IC3CoreState::init_solver) instead of the main solver.
    void set_init_solver(bool on) { init_solver_ = on; }
    // Whether the first frame is seeded with the residue lemmas
    // (residue_cubes) when the option "residue_lemmas" is on: for the
    // engines whose cubes are over the model's own atoms, not over the
    // predicates of an abstraction.
    void set_residue_seeds(bool on) { residue_seeds_ = on; }
    // Whether generalization widens the bounds of cubes to the constants
    // the initial states bound the same terms at (IC3CoreState::
    // weaker_literals): for the engines whose cubes are the model's own
    // atoms.
    void set_widen_bounds(bool on) { widen_bounds_ = on; }
    // Whether the repair of a blocked cube against the initial states
    // keeps its literals over the fewest variables (IC3CoreState::
    // literal_width): for the engines whose cubes are the model's own
    // atoms, where bounds of single variables are those of init.
    void set_narrow_repair(bool on) { narrow_repair_ = on; }
    // The main solver takes no floor, modular congruence or term
    // if-then-else, which interpolants and the residue atoms hold: the
    // atom of such a term is tied to its encoding over fresh variables
    // (whose definitions join the solver for good); the theories take the
    // atom itself for uninterpreted. A leaf over the current state gets
    // its definition in the init solver too. Call outside any open
    // backtrack level of the main solver.
    void define_leaf(AigLiteral leaf);
    // The lemma candidates on residues (IC3CoreState::seed_cubes): for each
    // integer state variable v, each small divisor k of the model and each
    // r < k, the cube v mod k != r. Where init fixes the residue and the
    // steps keep it (a parity), the core blocks that one cube for good.
    std::vector<Cube> residue_cubes();
    // The weaker forms of a bound literal t <= c, c <= t or their
    // negations: the same bound of t at each constant that an atom of init
    // bounds or fixes t at, weakest first, each encoded in the main solver.
    std::vector<AigLiteral> weaker_literals(AigLiteral l);

protected:
    // Answers the term the solver is to see in place of t. With `state` (t
    // over the current state), the definitions reach the init solver as
    // well.
    const Term *solver_form(const Term *t, bool state);
    // A clause that defines a fresh symbol for the main solver for good; with
    // `state` for the init solver too, which answers the initial-state
    // queries of cubes over such atoms.
    void add_definition(AigLiteral c, bool state);

private:
    IC3SmtShared &sh_;
    std::unique_ptr<ConstraintEncoder> encoder_;
    IC3SmtKLiveHandler *klive_ = nullptr;
    bool init_solver_ = false;
    bool residue_seeds_ = false;
    bool widen_bounds_ = false;
    bool narrow_repair_ = false;
    // term -> the numbers init's atoms compare it with (made at the first
    // widening of an attachment)
    HashMap<const Term *, std::vector<const Term *>> init_bounds_;
    bool init_bounds_made_ = false;
};

class IC3SmtModelExtractor : public IC3ModelExtractor {
public:
    explicit IC3SmtModelExtractor(IC3SmtShared &shared) : sh_(shared) {}
    void extract_model(int level, Cube &state, Cube &inputs) override;
    bool is_state_atom(const Term *t);
    bool second_atom_test(const Term *) { return false; }

private:
    IC3SmtShared &sh_;
};

class IC3SmtModelGeneralizer : public IC3SatModelGeneralizer {
public:
    IC3SmtModelGeneralizer(OptionsManager &options, IC3SmtShared &shared) : options_(options), sh_(shared) {}
    void set_core(IC3CoreState *core) override;
    void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) override;
    bool use_dual_rail_lifting() override { return true; }
    // Makes the preimage engine again (the model changed).
    void reset_preimage();

    double preimage_time = 0;
    unsigned num_preimages = 0;

private:
    OptionsManager &options_;
    IC3SmtShared &sh_;
    std::unique_ptr<SmtPreimage> preimage_;
};

class IC3SmtCubeGeneralizer : public IC3CubeGeneralizer {
public:
    IC3SmtCubeGeneralizer(bool use_itp, IC3SmtShared &shared) : use_itp_(use_itp), sh_(shared) {}
    // Reads "cubegen_use_itp" again: the option may have changed since.
    void set_core(IC3CoreState *core) override;
    void generalize_cube(Cube &cube, int &level) override;

    double generalization_time = 0;
    unsigned num_generalizations = 0;

    // After this many interpolants in a row that only kept literals of their
    // cube, one cube in every barren_probe is interpolated, until an
    // interpolant brings a literal the cube did not have.
    static constexpr unsigned barren_run = 32, barren_probe = 8;

protected:
    std::unique_ptr<SmtItpCubeGeneralizer> itp_;

private:
    bool use_itp_;
    IC3SmtShared &sh_;
    // interpolants in a row without a literal of their own; cubes passed
    // over since the last one interpolated
    unsigned barren_ = 0, passed_ = 0;
};

class IC3SmtCexHandler : public IC3SatCexHandler {
public:
    IC3SmtCexHandler(IC3SolverFactory *factory, IC3SmtShared &shared) : IC3SatCexHandler(factory), sh_(shared) {}
    void set_core(IC3CoreState *core) override;
    // Makes the chain concrete: every cube of it holds only states with a
    // successor in the next one, so an unrolling along the cubes has a
    // model; none is an error of the engine, never a counterexample.
    bool check_counterexample(std::vector<ProofObligation *> &queue) override;
    bool get_counterexample(CubeVector &out) override;
    // The states of the last concrete path (first state first).
    const std::vector<TermCube> &path() const { return path_; }
    // A path found otherwise (by an abstraction's refiner) becomes the
    // counterexample.
    void keep_path(std::vector<TermCube> path) { path_ = std::move(path); }
    // The concrete path along the cubes (the first from an initial state,
    // the last a bad state) into path(); false when there is none.
    bool find_path(const std::vector<const SmtCube *> &cubes);

protected:
    // The concrete path along the cubes of the chain from `first` (or, with
    // `any_initial`, from any initial state into a bad one) into path();
    // false when there is none.
    bool concrete_chain(const ProofObligation *first, bool any_initial);

    IC3SmtShared &sh_;

protected:
    // The last path is no counterexample after all.
    void forget_path() { path_.clear(); }

private:
    std::vector<TermCube> path_;
};

class IC3SmtCubeBlocker : public IC3CubeBlocker {
public:
    explicit IC3SmtCubeBlocker(bool use_semsub) : use_semsub_(use_semsub) {}
    // Reads "cube_semsub" again: the option may have changed since.
    void set_core(IC3CoreState *core) override;
    bool is_blocked(const Cube &cube, int level) override;

private:
    bool use_semsub_;
};

// k-liveness: the signal may be false only finitely often when the counter
// of its false steps stays at most k for some k; the bad states are those
// where the counter passes k. With a time variable (k-zeno) the counted
// steps are those that enter a state after time went beyond a bound, which
// is raised as the increment frequency says. With "klive.bmc" a lasso
// search of the same property runs in lockstep with the frames: it refutes
// what k-liveness can only fail to prove.
class IC3SmtKLiveHandler : public IC3KLiveHandler {
public:
    // Without a model generalizer (an engine that makes no preimages)
    // nothing is reset when k grows.
    IC3SmtKLiveHandler(IC3SmtShared &shared, IC3SmtCexHandler &cex, IC3SmtModelGeneralizer *generalizer);
    ~IC3SmtKLiveHandler() override;
    void set_core(IC3CoreState *core) override;
    unsigned extend_k() override;
    bool find_lasso(std::size_t depth) override;
    bool get_counterexample(CubeVector &out) override;
    // Sets the bad states of the bound k = 0, once the solvers are built.
    void start();

protected:
    // A constraint of every transition (a k-zeno bound), over the model's
    // current and next-state variables.
    virtual void add_transition_constraint(const Term *c);
    // Told after each raise of k: the property whose violation is now
    // searched for, and the new atoms it (and the k-zeno bound) speak of.
    virtual void bound_raised(const Term *prop, const std::vector<const Term *> &atoms)
    {
        (void)prop;
        (void)atoms;
    }

    IC3SmtShared &sh_;

private:
    void set_bad(const Term *prop);
    void extend_kzeno(const std::vector<TermCube> &passed, std::vector<const Term *> &atoms);

    IC3SmtCexHandler &cex_;
    IC3SmtModelGeneralizer *generalizer_;
    int k_ = 0;
    bool kzeno_ = false;
    KZenoBound kzeno_bound_;
    std::unique_ptr<SmtBmcProver> lasso_;
    CubeVector lasso_cex_;
};

class IC3SmtDebugger : public IC3SatDebugger {
public:
    IC3SolverFactory *get_factory() override { return get_solver_factory("drevlin-smt"); }
};

// The generalizers' entries of the statistics, after the core's.
void add_smt_module_stats(Stats &s, const IC3SmtCubeGeneralizer &cubes, const IC3SmtModelGeneralizer &models);

class IC3Smt : public CoreProver {
public:
    IC3Smt(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3Smt() override;

    Stats get_stats() override;

private:
    IC3SolverFactory *factory_;
    IC3SmtShared shared_;
    IC3SmtInitializer initializer_;
    IC3SmtModelExtractor extractor_;
    IC3SmtModelGeneralizer model_generalizer_;
    IC3SmtCubeGeneralizer cube_generalizer_;
    IC3SmtCexHandler cex_handler_;
    IC3SmtCubeBlocker cube_blocker_;
    IC3SmtKLiveHandler klive_handler_;
    IC3SmtDebugger debugger_;
};

} // namespace drev::ic3
