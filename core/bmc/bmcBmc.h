// Property-level SAT checks: LTL and PSL properties by BMC (per bound or
// incrementally) and invariants by induction, Een-Sorensson k-induction,
// zig-zag, falsification and the dual algorithm. Each checks a property
// whose status is Unchecked, prints its verdicts and sets status and trace.
#ifndef CORE_BMC_BMC_BMC_H
#define CORE_BMC_BMC_BMC_H

#include <functional>

#include "core/be/be.h"
#include "core/node/node.h"

class VamorEnv;
class Prop;
class BeFsm;
class BoolSexpFsm;
class Trace;

/* The codes of the BMC checks: 0 done, 1 no SAT solver (or refused). */
int Bmc_GenSolveLtl(VamorEnv* env, Prop* prop, int k, int l, bool grow, bool solve, int dump_type,
                    const char* dump_template);
int Bmc_GenSolveLtlInc(VamorEnv* env, Prop* prop, int k, int l, bool grow);
int Bmc_check_psl_property(VamorEnv* env, Prop* prop, bool dump, bool incremental, bool single_problem, int k, int l);

int Bmc_GenSolveInvar(VamorEnv* env, Prop* prop, bool solve, int dump_type, const char* dump_template);
int Bmc_GenSolveInvar_EenSorensson(VamorEnv* env, Prop* prop, int max_k, int dump_type, const char* dump_template,
                                   bool extra_step);
int Bmc_GenSolveInvarZigzag(VamorEnv* env, Prop* prop, int max_k);
int Bmc_GenSolveInvarFalsification(VamorEnv* env, Prop* prop, int max_k, int step);
int Bmc_GenSolveInvarDual(VamorEnv* env, Prop* prop, int max_k, int closure_strategy);

/* The property's expression booleanized over the machine's encoders. */
node_ptr booleanize_property(VamorEnv* env, Prop* prop, BeFsm* fsm);

/* Simple bounded model checking with one incremental solver and,
   optionally, the completeness check that proves the property. */
int Sbmc_zigzag_incr(VamorEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness);
/* Simple bounded model checking with a fresh solver per bound, for the
   bounds 0..k or k only; problems dumped when dump_type is not 0. 0 done,
   1 no SAT solver. */
int Sbmc_gen_solve_ltl(VamorEnv* env, Prop* prop, int k, int l, bool all_bounds, bool must_solve, int dump_type,
                       const char* dump_template);
/* A PSL property in the LTL subset by SBMC: incrementally (zig-zag) or per
   bound. 1 when it is not in that subset or no solver is available. */
int Sbmc_check_psl_property(VamorEnv* env, Prop* prop, bool dump, bool incremental, bool completeness,
                            bool virtual_unrolling, bool single_problem, int k, int l);
/* The negated property with the machine's justice as G F conjuncts, in
   negation normal form. */
node_ptr sbmc_make_boolean_formula(VamorEnv* env, Prop* prop);

/* Runs the invariant engine on the property's rewriting over deadlock-free
   monitor variables (verdict lines, dump names and trace as for the
   property itself; the verdict is copied back). The invariant engines above
   call it themselves when Bmc_invar_needs_monitors. */
int Bmc_check_invar_over_monitors(VamorEnv* env, Prop* prop, const std::function<int(Prop*)>& engine);
/* The same for the LTL engines (when Bmc_ltl_needs_monitors). */
int Bmc_check_ltl_over_monitors(VamorEnv* env, Prop* prop, const std::function<int(Prop*)>& engine);
/* Whether the property is an invariant, or LTL, over input variables or
   next(). */
bool Bmc_invar_needs_monitors(VamorEnv* env, Prop* prop);
bool Bmc_ltl_needs_monitors(VamorEnv* env, Prop* prop);

/* The k-induction of the BDD-and-BMC invariant strategy; prints nothing.
   0 proved, 1 violated (the trace in `trace` when "counter_examples" is
   on), 2 inconclusive, 3 no SAT solver: a missing solver is never read as
   a verdict. */
int Bmc_een_sorensson_check(VamorEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, node_ptr invariant, int max_k,
                            bool extra_step, Trace** trace);

/* One-step induction without printing: 0 proved, 2 the induction fails
   (the failing step as a "BMC Failed Induction" trace in `trace` when
   "counter_examples" is on), 3 no SAT solver. */
int Bmc_GenSolveInvar_check(VamorEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, node_ptr invariant, Trace** trace);

#endif
