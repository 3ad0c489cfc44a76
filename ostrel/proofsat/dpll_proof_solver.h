// SAT back end of the IC3 library over drev's DPLL core with proof logging:
// after an unsatisfiable solve it answers the proof operations of
// ostrel::SatSolver with a resolution refutation of the empty clause, in
// which the assumptions appear as unit input clauses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ostrel/sat.h"

namespace ostrel {

class DpllProofSolverFactory : public SatSolverFactory {
 public:
  // With `check` set, every refutation is replayed clause by clause before
  // it is handed out, and a broken one throws std::logic_error. A solver
  // keeps no proofs unless asked for them; one that does is built anew from
  // its input clauses once its engine's proofs hold `held_steps` resolution
  // steps, between queries or within the rounds of one (the bound then
  // doubles for the rest of that query, so that it is still decided).
  explicit DpllProofSolverFactory(bool check, uint64_t held_steps = uint64_t(1) << 24)
      : check(check), held_steps(held_steps) {}
  SatSolver *make_solver(bool need_proof) override;
  bool check;
  uint64_t held_steps;
};

// The registry name of this back end.
inline const char *dpll_proof_backend_name() { return "dpll-proof"; }
// Registers the back end (proofs checked when `check`) under that name; later
// calls keep the first registration.
void register_dpll_proof_backend(bool check);

// What a solver of this back end holds of proofs: the resolution steps of
// its engine's chains still alive, how often the engine was built anew to
// let go of them, the bytes of the copy of the last refutation it still
// holds, and the most steps any of its counts found (the proofs are counted
// whenever the engine has made as many steps as the last count found, at
// least a sixteenth of the bound), and the bytes of its copy of the input
// clauses, kept for a rebuild (zeros for a solver of another back end).
struct DpllProofStore {
  uint64_t steps = 0, rebuilds = 0, refutation_bytes = 0, most_counted = 0, input_bytes = 0;
};
DpllProofStore dpll_proof_store(SatSolver &s);

// Replays a refutation read through the proof operations: every chain's
// pivots occur with opposite signs, and the root resolves to the empty clause.
// Answers an empty text when it holds, else what went wrong.
std::string check_refutation(SatSolver &s, uint64_t root);

}  // namespace ostrel
