// Clause form of Boolean transition systems over MiniSat: every term is
// encoded once per time frame by a two-sided Tseitin definition (so that a
// literal may be assumed in either phase, which model lifting needs). In
// frame f a state variable is the frame's own copy, its next-state variable
// is the state variable of frame f + 1, and each input has a copy per frame.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <minisat/core/Solver.h>

#include "ic3engines/model_manager.h"

namespace drev::ic3 {

class CnfManager {
public:
    CnfManager(const SmtModelManager &model, Minisat::Solver &solver);

    // The literal of term t in frame f, encoding what is not yet encoded.
    Minisat::Lit encode(const Term *t, int frame);
    Minisat::Lit state_lit(size_t i, int frame) { return Minisat::mkLit(frame_vars(frame)[i]); }
    Minisat::Lit input_lit(size_t j, int frame) { return Minisat::mkLit(frame_vars(frame)[nstate_ + j]); }
    Minisat::Lit true_lit() const { return true_lit_; }
    Minisat::Lit fresh_lit() { return Minisat::mkLit(solver_.newVar()); }
    size_t num_state() const { return nstate_; }
    size_t num_inputs() const { return ninputs_; }
    // Which state variable a literal of frame f is on, or -1.
    int state_index(Minisat::Var v, int frame) const;

private:
    const std::vector<Minisat::Var> &frame_vars(int frame);
    Minisat::Lit define(const Term *t, const std::vector<Minisat::Lit> &args);

    const SmtModelManager &model_;
    TermManager *tm_;
    Minisat::Solver &solver_;
    size_t nstate_, ninputs_;
    std::unordered_map<uint64_t, size_t> state_pos_, next_pos_, input_pos_;
    std::vector<std::vector<Minisat::Var>> vars_;
    std::vector<std::unordered_map<uint64_t, Minisat::Lit>> memo_;
    std::vector<std::unordered_map<Minisat::Var, int>> state_of_var_;
    Minisat::Lit true_lit_;
};

} // namespace drev::ic3
