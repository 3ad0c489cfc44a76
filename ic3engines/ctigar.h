// CTIGAR: IC3 over the concrete transition relation whose cubes are
// valuations of a set of predicates (atoms over the state variables). A
// predecessor found for a cube is a concrete state; its abstraction is the
// value of every predicate that the state (lifted to the variables that
// matter) fixes. Two kinds of abstraction failure are met where they arise:
//   - lifting: the abstract cube holds states that do not reach the
//     successor; the unlifted abstract cube is kept and the concrete
//     (lifted) cube goes with the new obligation;
//   - consecution: an obligation's abstract cube has a predecessor although
//     its concrete cube is inductive relative to the frame; after
//     "refine_caf_threshold" such failures along a chain of obligations the
//     atoms of an interpolant of the concrete query become predicates and
//     the obligation's cube, abstracted anew, is tried again.
// The engine runs on the shared IC3 core: its modules are those of concrete
// SMT IC3 but for the model generalizer (lifting and abstraction), the
// counterexample handler (refinement) and an obligation manager (the
// concrete cube of each obligation, refinement on consecution failures).
// The frames hold lemmas over the concrete system, so they stay valid when
// predicates are added. An abstract counterexample that no concrete path
// follows is refined by interpolants along the unrolled chain; when that
// yields no new predicate the engine stops with a refinement failure
// instead of reporting a violation it cannot show.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "ic3engines/smt_ic3.h"

namespace drev::ic3 {

class CTIGAR : public CoreProver {
public:
    CTIGAR(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~CTIGAR() override;

    Stats get_stats() override;

private:
    // Refuses liveness properties; sets up the predicates of each proof.
    class Initializer : public IC3SmtInitializer {
    public:
        Initializer(IC3SolverFactory *factory, CTIGAR &e) : IC3SmtInitializer(factory, e.shared_), e_(e) {}
        void set_core(IC3CoreState *core) override;
        void initialize() override;

    private:
        CTIGAR &e_;
    };
    // The abstract cube of the model's state (model_cube).
    class ModelGeneralizer : public IC3ModelGeneralizer {
    public:
        explicit ModelGeneralizer(CTIGAR &e) : e_(e) {}
        void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) override;

    private:
        CTIGAR &e_;
    };
    // A chain no concrete path follows refines the predicates
    // (check_counterexample) and empties the queue.
    class CexHandler : public IC3SmtCexHandler {
    public:
        CexHandler(IC3SolverFactory *factory, CTIGAR &e) : IC3SmtCexHandler(factory, e.shared_), e_(e) {}
        bool check_counterexample(std::vector<ProofObligation *> &queue) override;
        // The concrete path along the cubes, kept for the counterexample.
        bool concretize(const std::vector<const SmtCube *> &cubes) { return find_path(cubes); }

    private:
        CTIGAR &e_;
    };
    // Every obligation of a blocking run has a record (obligations_), the
    // index of which it carries; an obligation made again one level up
    // shares the record of its cube.
    class Obligations : public IC3ProofObligationManager {
    public:
        explicit Obligations(CTIGAR &e) : e_(e) {}
        ProofObligation *make_obligation(Cube *cube, int level, int seq, ProofObligation *next) override;
        lbool on_predecessor(ProofObligation *, int, Cube &, Cube &, const Cube &) override { return lb_false; }
        void on_blocked(ProofObligation *, int) override {}
        // A consecution abstraction failure (retry_obligation).
        bool retry(ProofObligation *po) override;

    private:
        CTIGAR &e_;
    };
    struct Obligation : ProofObligation {
        Obligation(Cube *c, int l, int s) : ProofObligation(c, l, s) {}
        int idx = -1; // in obligations_; -1 for the initial-state check's
    };
    struct Concrete {
        TermCube cube; // literals of state-variable values; empty for none
        int count = 0; // consecution abstraction failures along the chain
        bool refined = false;
    };
    struct Record {
        SmtCube cube;     // the obligation's abstract cube
        TermCube lifted;  // the lifted state it was read from
        bool has_concrete = false;
        Concrete concrete; // kept when lifting failed for the abstract cube
    };
    // What model_cube read last, for the obligation the core makes of it.
    struct Made {
        bool set = false;
        Cube cube;
        TermCube lifted;
        bool failed = false; // the abstract cube is not a lifted one
    };

    void setup();
    // The abstract cube of the main solver's last model: of a predecessor
    // of the queried cube, or of a bad state.
    SmtCube model_cube(bool successor);
    // The literals of the values of `vars` in the main solver's model.
    TermCube model_values(const std::vector<const Term *> &vars);
    // The values of the predicates that the literals fix.
    SmtCube abstract_cube(const TermCube &concrete, bool in_main);
    // Adds the current-state atoms of the terms (atoms over next-state
    // variables moved to the current state); the number that were new.
    unsigned add_predicates(const std::vector<const Term *> &terms);
    // Is the concrete cube inductive relative to the frame below the level?
    // When it is, the atoms of an interpolant become predicates (when
    // `refine` is set), less the cuts of a real term at its value in the
    // cube at numbers the system does not hold; `added` then tells how many
    // were new.
    bool concrete_inductive(const TermCube &c, int level, bool refine, unsigned &added);
    // The cube of obligation `idx` has a predecessor in the frame below
    // `level`: true when the predicates were refined and the record's cube
    // replaced, which is then tried again at the level.
    bool retry_obligation(int idx, int level);
    // The obligations from an initial state (chain[0]) to a bad state: true
    // when a concrete path follows them (the counterexample); false when the
    // predicates were refined instead.
    bool check_counterexample(const std::vector<int> &chain);
    bool concretize(const std::vector<int> &chain);
    // The live lemmas of the frames from `level` on, as clauses.
    std::vector<const Term *> frame_clauses(int level);
    void reset_lifting();
    IC3CoreState &core() { return core_->state(); }

    Logger &logger_;
    OptionsManager &options_;
    IC3SmtShared shared_;
    SmtSystem &sys_; // the model as a transition system over terms
    Initializer initializer_;
    IC3SmtModelExtractor extractor_;
    ModelGeneralizer model_generalizer_;
    CexHandler cex_handler_;
    IC3SmtCubeBlocker cube_blocker_;
    Obligations obligation_manager_;
    IC3SmtDebugger debugger_;

    std::vector<const Term *> preds_;
    TermSet pred_set_;
    std::vector<Record> obligations_; // of the running blocking
    std::unordered_map<const Cube *, int> by_cube_;
    Made made_;
    int pending_count_ = 0;
    std::unique_ptr<SmtQuery> lift_, lift_bad_;
    unsigned lift_uses_ = 0;
    unsigned num_refinements_ = 0, num_lifting_failures_ = 0, num_lifting_successes_ = 0,
             num_consecution_failures_ = 0;
    double refinement_time_ = 0;
};

} // namespace drev::ic3
