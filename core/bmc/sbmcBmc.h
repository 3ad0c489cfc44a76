// Simple bounded model checking with a fresh solver per bound, and the
// bookkeeping of the SBMC names: the counter that makes the names of SBMC
// variables unique per run and the loop-selector variable of a run.
#ifndef CORE_BMC_SBMC_BMC_H
#define CORE_BMC_SBMC_BMC_H

#include "core/be/be.h"
#include "core/bmc/bmcRun.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/sat/SatSolver.h"

class VamorEnv;
class BeEnc;

/* The problem of bound k: the path from an initial state and the tableau
   of `formula` (the negated property with its fairness, in negation normal
   form) for the absolute loopback l; a single loopback adds that state l
   equals state k. */
be_ptr Sbmc_gen_problem(const BeFsm* fsm, node_ptr loop_var, node_ptr formula, int k, int l);

/* For the bounds 0..k (all_bounds) or k only: build, optionally dump, and
   (must_solve) solve each problem, printing the verdict lines. The loop
   selector lives for the run (report.loop_var). 0 done, 1 no solver or (not
   must_solve) a dump that could not be written. */
int Sbmc_ltl_run(BmcReport& report, const BeFsm* fsm, node_ptr wff, int k, int l, bool all_bounds, bool must_solve,
                 int dump_type, const char* dump_template);

/* The step whose state the last state k repeats in a satisfying model of
   the problem of bound k and absolute loopback l (-1: no loop). */
int Sbmc_loop_of_model(BeEnc* enc, SatSolver_ptr solver, node_ptr loop_var, int k, int l);

/* Names: "esbmcuid" is 1 after start-up and reset, each run takes the next
   value (answered). */
long sbmc_increment_unique_id(VamorEnv* env);
void sbmc_reset_unique_id(VamorEnv* env);
/* The loop selector of the running non-incremental check, or null. */
node_ptr sbmc_get_loop_var(VamorEnv* env);
/* Removes the loop selector's layer from the encoders and the symbol
   table (nothing when there is none). */
void Sbmc_remove_loop_variable(BeEnc* enc);

#endif
