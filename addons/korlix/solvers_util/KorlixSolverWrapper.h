// The outside-solver wrapper: assert, push, pop and solve over non-linear
// real arithmetic, decided by an outside solver (HySAT, RAHD or Z3) run as
// a child process. The wrapper keeps the asserted expressions level by
// level and hands the conjunction of all levels to the driver at each
// solve. The linked SMT solver sees every assertion too and is asked
// first: its unsatisfiable answer is final (it over-approximates the
// non-linear terms), any other is checked again outside. In dump-only mode
// each query is written to an SMT-LIB2 file and nothing is decided.
#pragma once

#include <vector>

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/trace/Trace.h"

class DrevEnc;
class KorlixHySATDriver;
class KorlixRAHDDriver;
class KorlixZ3Driver;

enum { KORLIX_SOLVER_HYSAT = 1, KORLIX_SOLVER_RAHD = 2, KORLIX_SOLVER_Z3 = 3 };

/* Answers of the solve: unsatisfiable, satisfiable, unknown, and the
   answer of dump-only mode (the query was written, not decided). */
enum { KORLIX_SOLVER_UNSAT = 0, KORLIX_SOLVER_SAT = 1, KORLIX_SOLVER_UNKNOWN = -1, KORLIX_SOLVER_DUMPED = -2 };

struct KorlixSolverWrapper {
  DrevEnc* enc = nullptr;                    /* not owned */
  std::vector<std::vector<node_ptr>> levels; /* top of the stack last */
  bool dump_only = false;
  bool use_linked = true;
  bool decided_by_linked = false;
  int solver = KORLIX_SOLVER_Z3;
  KorlixHySATDriver* hysat = nullptr;
  KorlixRAHDDriver* rahd = nullptr;
  KorlixZ3Driver* z3 = nullptr;
  /* The files written in dump-only mode, in order. */
  std::vector<std::string> dumped_files;
};

KorlixSolverWrapper* kor_lix_solver_wrapper_init(DrevEnc* enc, int solver, bool dump_only);
void KorlixSolverWrapper_assert(KorlixSolverWrapper* self, node_ptr expr);
void KorlixSolverWrapper_push(KorlixSolverWrapper* self);
/* Popping with no level left is an internal error. */
void KorlixSolverWrapper_pop(KorlixSolverWrapper* self);
void KorlixSolverWrapper_reset(KorlixSolverWrapper* self);
/* The conjunction of every level, top level first. */
node_ptr KorlixSolverWrapper_query(KorlixSolverWrapper* self);
int KorlixSolverWrapper_solve(KorlixSolverWrapper* self);
/* The counterexample of the last satisfiable answer over the state, input
   and frozen variables, or null (HySAT and RAHD give no model). */
Trace_ptr KorlixSolverWrapper_build_trace(KorlixSolverWrapper* self);
void KorlixSolverWrapper_destroy(KorlixSolverWrapper* self);
