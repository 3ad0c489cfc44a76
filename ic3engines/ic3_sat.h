// IC3 (property-directed reachability) over the SAT solver, for purely
// Boolean transition systems.
#pragma once

#include <memory>
#include <vector>

#include <minisat/core/Solver.h>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/prover.h"

namespace drev::ic3 {

class IC3Sat : public Prover {
public:
    IC3Sat(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3Sat() override;

    Answer prove(int prop_index) override;
    bool get_witness(CubeVector &out) override;
    bool get_counterexample(CubeVector &out) override;
    Stats get_stats() override;
    const char *name() const override { return "IC3Sat"; }

    // A cube is a sorted list of state literals 2 * index + negated.
    using StateCube = std::vector<unsigned>;

private:
    struct Record {
        StateCube cube;
        bool dead = false;
    };
    struct Obligation {
        int level;
        StateCube cube;
        int parent; // index in obligations_, -1 for the bad cube
        unsigned depth;
    };
    struct Solvers;

    void compute_cone();
    void analyse_init();
    void reset_solvers();
    bool solve_main(const std::vector<Minisat::Lit> &assumptions);
    void assume_frame(std::vector<Minisat::Lit> &a, int level) const;
    Minisat::Lit cur_lit(unsigned l) const;
    Minisat::Lit next_lit(unsigned l) const;
    bool intersects_init(const StateCube &c);
    StateCube model_cube(bool with_next);
    StateCube lift(const StateCube &full, const std::vector<Minisat::Lit> &inputs, const StateCube *target);
    bool relatively_inductive(StateCube &c, int level, bool reduce);
    bool down(StateCube &c, int level);
    void generalize(StateCube &c, int level);
    int push_forward(const StateCube &c, int level);
    void add_blocked(const StateCube &c, int level);
    bool block(StateCube bad);
    bool propagate();
    void add_frame();
    void print_progress(int depth);
    void build_counterexample(int obligation);

    std::unique_ptr<Solvers> s_;
    std::vector<bool> in_cone_;
    std::vector<bool> init_lits_; // by cube literal, when init is a cube
    bool init_is_cube_ = false;
    const Term *cone_trans_ = nullptr;
    std::vector<Minisat::Lit> acts_; // frame k's activation literal at k
    std::vector<std::vector<Record>> frames_;
    std::vector<Obligation> obligations_;
    CubeVector cex_;
    bool have_cex_ = false;
    int fixpoint_ = -1;
    int prop_index_ = -1;
    unsigned block_iterations_ = 0;

    unsigned num_solve_calls_ = 0, num_solve_sat_calls_ = 0, num_solve_unsat_calls_ = 0, num_added_cubes_ = 0,
             num_subsumed_cubes_ = 0, num_added_ctgs_ = 0, num_gc_frame_ = 0, num_reset_main_ = 0,
             num_try_blocking_ = 0;
    double rec_block_cube_time_ = 0, propagate_forward_time_ = 0, generalize_model_time_ = 0,
           generalize_and_push_time_ = 0, ctg_time_ = 0, try_blocking_time_ = 0, gc_frame_time_ = 0,
           solve_time_ = 0, solve_sat_time_ = 0, solve_unsat_time_ = 0, prove_time_ = 0;
};

} // namespace drev::ic3
