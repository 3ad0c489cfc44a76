// The BMC engines over a BE state machine and a formula, independent of the
// property database: the property-level checks (and the tests) give them a
// report through which verdict lines name the property and counterexamples
// become traces. Every engine writes its verdict lines on the output
// stream and records the verdict in the report.
#ifndef CORE_BMC_BMC_RUN_H
#define CORE_BMC_BMC_RUN_H

#include <functional>
#include <vector>

#include "core/be/be.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/sat/SatSolver.h"

class VamorEnv;

enum BmcVerdict { BMC_VERDICT_NONE = 0, BMC_VERDICT_TRUE = 2, BMC_VERDICT_FALSE = 3 };

struct BmcReport {
  VamorEnv* env = nullptr;
  /* writes the property as the property printer does ("specification ..."
     or "invariant ...") */
  std::function<void(FILE*)> print_property;
  /* called on a counterexample when "counter_examples" is on, with the
     solver holding the model, the bound and the trace description */
  std::function<void(SatSolver_ptr, BeEnc*, int, const char*)> counterexample;
  int prop_index = -1; /* for "@n" in dump file names */
  /* where model step 0 lies among the encoder's time frames (2 for simple
     bounded model checking, whose frames 0 and 1 are the loop state and
     the copy of the last state), and its loop-selector variable */
  int frame_offset = 0;
  node_ptr loop_var = nullptr;
  BmcVerdict verdict = BMC_VERDICT_NONE;
  int verdict_bound = -1; /* bound of the counterexample or of the proof */
};

/* LTL: `wff` is the negated property in negation normal form. 0 done, 1 no
   solver or (not `solve`) a dump that could not be written. */
int Bmc_ltl_run(BmcReport& report, const BeFsm* fsm, node_ptr wff, int k, int l, bool grow, bool solve,
                int dump_type, const char* dump_template);
int Bmc_ltl_run_inc(BmcReport& report, const BeFsm* fsm, node_ptr wff, int k, int l, bool grow);

/* Invariants: `wff` is the invariant in negation normal form; `uniq` the
   untimed BE variables whose values make two states differ. */
enum { BMC_INVAR_PROVED = 0, BMC_INVAR_FALSE = 1, BMC_INVAR_UNKNOWN = 2, BMC_INVAR_NO_SOLVER = 3, BMC_INVAR_NOT_WRITTEN = 4 };
/* Without `solve` only the dump is made: BMC_INVAR_NOT_WRITTEN when its file
   could not be written, else BMC_INVAR_UNKNOWN. */
int Bmc_invar_run_classic(BmcReport& report, const BeFsm* fsm, node_ptr wff, bool solve, int dump_type,
                          const char* dump_template);
/* The classic check's solving part, printing nothing: BMC_INVAR_PROVED,
   BMC_INVAR_UNKNOWN (the induction fails; the report's counterexample is
   called at bound 1) or BMC_INVAR_NO_SOLVER. */
int Bmc_invar_classic_check(BmcReport& report, const BeFsm* fsm, node_ptr wff);
/* With `report.env` verdicts are printed; the answer is one of BMC_INVAR_*. */
int Bmc_invar_run_een_sorensson(BmcReport& report, const BeFsm* fsm, node_ptr wff, const std::vector<be_ptr>& uniq,
                                int max_k, int dump_type, const char* dump_template, bool extra_step, bool print);
int Bmc_invar_run_zigzag(BmcReport& report, const BeFsm* fsm, node_ptr wff, const std::vector<be_ptr>& uniq,
                         int max_k);
int Bmc_invar_run_falsification(BmcReport& report, const BeFsm* fsm, node_ptr wff, int max_k, int step);
int Bmc_invar_run_dual(BmcReport& report, const BeFsm* fsm, node_ptr wff, const std::vector<be_ptr>& uniq, int max_k,
                       int closure_strategy);

/* Simple bounded model checking with one incremental solver: `wff` is the
   negated property (with its fairness as G F conjuncts) in negation normal
   form; `trans_vars` the state variables (bits) of the transition relation.
   0 done, 1 no incremental solver. */
int Sbmc_zigzag_run(BmcReport& report, const BeFsm* fsm, node_ptr wff, const std::vector<node_ptr>& trans_vars,
                    int max_k, bool virtual_unrolling, bool completeness);

/* Every current-state variable of the machine's encoder, untimed. */
std::vector<be_ptr> Bmc_uniqueness_vars_of_encoder(BeEnc* enc);
/* The untimed BE variables of the state variables of a boolean machine:
   a Boolean variable itself, any other its bits (none: the encoder's). */
class BoolSexpFsm;
std::vector<be_ptr> Bmc_uniqueness_vars(BeEnc* enc, BoolSexpFsm* bool_fsm);

/* Shared by the engines: the text of an unexpected solver outcome stops the
   command through the error manager. */
[[noreturn]] void bmc_solver_failure(VamorEnv* env, SatOutcome r, const char* unexpected);

#endif
