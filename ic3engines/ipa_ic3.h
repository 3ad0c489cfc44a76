// IC3 with implicit predicate abstraction: the search runs over the
// model's own current-state variables, but the main solver relates a state
// to its successor only through the predicates (see ipa_encoding.h), and
// cubes are valuations of the predicates. An abstract counterexample is
// checked on the concrete system; when it is spurious the refiner's new
// predicates join the transition relation and the search goes on with its
// frames, which stay valid for the finer abstraction.
//
// The engine is the shared IC3 core with the SMT engine's modules
// (smt_ic3.h), five of them changed: the initializer loads the abstract
// transition relation and owns the abstraction and its refiner, the model
// extractor reads the predicates' values, the model generalizer keeps the
// valuation, the counterexample handler refines, and the k-liveness
// handler keeps the refiner and the predicates up with the bound. An
// obligation manager lets a long walk down to the initial states follow
// the concrete path of the last refinement instead of asking each step
// again.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/ipa_encoding.h"
#include "ic3engines/ipa_refiner.h"
#include "ic3engines/smt_ic3.h"


namespace drev::ic3 {

// Preprocesses the model (a simple property, an initial reset) where the
// options or the sizes of init and the property ask for it, makes the
// abstraction and its refiner for every proof and loads the abstract
// transition relation with the initial predicates.
class IC3SmtAbsInitializer : public IC3SmtInitializer {
public:
    IC3SmtAbsInitializer(IC3SolverFactory *factory, IC3SmtShared &shared);
    ~IC3SmtAbsInitializer() override;
    void set_core(IC3CoreState *core) override;
    void load_trans(IC3SatSolver *solver, CnfManager *cnf, int init_act, int trans_act, int bad_act,
                    int not_init_act) override;

    // Loads predicates into the main solver (the links of their
    // next-state versions under trans_act); each counts, whether it is new
    // or not. Predicates over more than the state variables are left out.
    void add_predicates(const std::vector<const Term *> &preds);
    SmtAbstractor &abstractor() { return *abs_; }
    SmtItpAbsRefiner &refiner() { return *refiner_; }
    // The predicates loaded, in the order of loading, with their model
    // literals.
    const std::vector<const Term *> &predicates() const { return preds_; }
    const std::vector<AigLiteral> &predicate_lits() const { return pred_lits_; }
    unsigned num_predicates() const { return num_predicates_; }
    // The symmetry the proof tried, if its option named groups.
    const IpaSymmetry *refiner_tried_symmetry() const { return refiner_ ? refiner_->symmetry_tried() : nullptr; }

protected:
    AigLiteral transition() override;

private:
    // The model preprocessing of the abstraction, before the model is read.
    void prepare_model();
    void load_predicate(const Term *p);
    // The concrete states of the core's witnesses (concrete_witness): the
    // current state of the main solver's model, a predecessor under the
    // concrete transition relation, which every refinement keeps. Only
    // once the frames are many: then each refinement has every lemma tried
    // again, one query per frame and lemma.
    std::int64_t keep_witness_state();
    int witness_value(std::int64_t id, AigLiteral l);
    std::vector<ConcreteState> witness_states_;

    IC3SmtShared &sh_;
    std::unique_ptr<SmtAbstractor> abs_;
    std::unique_ptr<SmtItpAbsRefiner> refiner_;
    std::vector<const Term *> preds_;
    std::vector<AigLiteral> pred_lits_;
    TermSet pred_set_;
    unsigned num_predicates_ = 0;
};

// The cube of a state is its valuation of the predicates; there are no
// input literals.
class IC3SmtAbsModelExtractor : public IC3ModelExtractor {
public:
    explicit IC3SmtAbsModelExtractor(IC3SmtAbsInitializer &init) : init_(init) {}
    void extract_model(int level, Cube &state, Cube &inputs) override;

private:
    IC3SmtAbsInitializer &init_;
};

// A predecessor is its full valuation: the abstract relation is not
// functional, and a lifted valuation would hold states without a step into
// the successor.
class IC3SmtAbsModelGeneralizer : public IC3ModelGeneralizer {
public:
    explicit IC3SmtAbsModelGeneralizer(IC3SmtShared &shared) : sh_(shared) {}
    void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) override;

private:
    IC3SmtShared &sh_;
};

// An obligation whose chain down to the initial states follows the kept
// concrete path: `prefix` holds the cubes of the path's states before the
// obligation's own (the first an initial one).
struct IC3SmtAbsObligation : ProofObligation {
    IC3SmtAbsObligation(Cube *c, int l, int s) : ProofObligation(c, l, s) {}
    std::vector<SmtCube> prefix;
};

// A chain that reaches the initial states is checked on the concrete
// system by the refiner: a real one is the counterexample; a spurious one
// gives new predicates, which join both the refiner and the main solver,
// and the queue is emptied. A concrete path along which the spurious chain
// could be followed is kept across refinements (see known_path).
class IC3SmtAbsCexHandler : public IC3SmtCexHandler {
public:
    IC3SmtAbsCexHandler(IC3SolverFactory *factory, IC3SmtShared &shared, IC3SmtAbsInitializer &init)
        : IC3SmtCexHandler(factory, shared), init_(init)
    {
    }
    void set_core(IC3CoreState *core) override;
    bool check_counterexample(std::vector<ProofObligation *> &queue) override;
    // Along long counterexamples each frame needs one more predicate, and
    // each walk down from the bad states would otherwise repeat the earlier
    // walk's steps one query each (before meeting the same spurious step
    // one frame higher). When the kept path's state at the obligation's
    // level lies in its cube, the path's earlier states, as cubes of the
    // current predicates, become its prefix and the obligation goes to
    // level 0: the abstract counterexample found so is one the walk could
    // have found (each cube holds a state of the path, which steps into the
    // next cube).
    bool known_path(IC3SmtAbsObligation &po);

    unsigned num_refinements = 0;
    double refinement_time = 0;

protected:
    // The cubes of the chain from the first obligation, its prefix first.
    std::vector<SmtCube> chain_cubes(const ProofObligation *first);
    // Parameter synthesis: a constraint over the parameters joined the
    // solvers (the kept path's solver knows nothing of it).
    void constrained() { ++permanent_changes_; }

private:
    struct PathState {
        ConcreteState state;
        SmtCube cube; // the valuation of predicates[0 .. cube_preds)
        size_t cube_preds = 0;
    };
    // The state's valuation of every predicate; null when one has no value.
    const SmtCube *state_cube(PathState &s);
    // Follows the trace (the cubes of an abstract counterexample) with
    // concrete steps from the kept path's first `known` states on, as far
    // as it goes; the path becomes those states.
    void extend_path(const std::vector<SmtCube> &trace, size_t known);
    bool read_state(bool next, PathState &out);
    void sync_path();
    // Whether the kept path is of the model as it is now.
    bool path_current() const;

    IC3SmtAbsInitializer &init_;
    std::vector<PathState> path_;
    std::unique_ptr<SmtQuery> path_solver_;
    const Term *path_trans_act_ = nullptr, *path_init_act_ = nullptr;
    const Term *path_init_ = nullptr, *path_trans_ = nullptr;
    std::uint64_t path_permanent_ = 0, permanent_changes_ = 0;
};

// Makes the obligations of the abstraction: those that the kept concrete
// path reaches go to level 0 at once (IC3SmtAbsCexHandler::known_path).
class IC3SmtAbsObligations : public IC3ProofObligationManager {
public:
    explicit IC3SmtAbsObligations(IC3SmtAbsCexHandler &cex) : cex_(cex) {}
    ProofObligation *make_obligation(Cube *cube, int level, int seq, ProofObligation *next) override;
    lbool on_predecessor(ProofObligation *, int, Cube &, Cube &, const Cube &) override { return lb_false; }
    void on_blocked(ProofObligation *, int) override {}

private:
    IC3SmtAbsCexHandler &cex_;
    HashSet<const Cube *> made_; // the cubes of this blocking run's obligations
};

// The solvers relate next-state variables only through the predicates: a
// k-zeno bound of the transitions is loaded over the abstract next-state
// companions, and each raise of k makes the bound's atoms predicates and
// the refiner's property the new bound.
class IC3SmtAbsKLiveHandler : public IC3SmtKLiveHandler {
public:
    IC3SmtAbsKLiveHandler(IC3SmtShared &shared, IC3SmtCexHandler &cex, IC3SmtAbsInitializer &init)
        : IC3SmtKLiveHandler(shared, cex, nullptr), init_(init)
    {
    }

protected:
    void add_transition_constraint(const Term *c) override;
    void bound_raised(const Term *prop, const std::vector<const Term *> &atoms) override;

private:
    IC3SmtAbsInitializer &init_;
};

// The abstraction's statistics after the core's.
void add_abs_module_stats(Stats &s, const IC3SmtAbsInitializer &init, const IC3SmtAbsCexHandler &cex);

class IC3SmtAbs : public CoreProver {
public:
    IC3SmtAbs(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3SmtAbs() override;

    Stats get_stats() override;

private:
    IC3SmtShared shared_;
    IC3SmtAbsInitializer initializer_;
    IC3SmtAbsModelExtractor extractor_;
    IC3SmtAbsModelGeneralizer model_generalizer_;
    IC3SmtAbsCexHandler cex_handler_;
    IC3SmtCubeBlocker cube_blocker_;
    IC3SmtAbsKLiveHandler klive_handler_;
    IC3SmtAbsObligations obligations_;
};

} // namespace drev::ic3
