// SMT bounded model checking of invariants: the incremental engines
// (falsification in windows of bounds, dual and zigzag k-induction with
// simple-path constraints), the engines that build one problem per bound
// (classic one-step induction, Een-Sorensson temporal induction, windowed
// falsification) and the dispatcher that runs one of them, chosen by an
// algorithm code, on fresh encoders under a recovery point.
//
// Every engine works on one property, rewritten first so that inputs and
// next-state values in it are expressible at a single time step, and
// reports in the framework's way: a line on the output stream, the
// property's status and, when the option "counter_examples" is set, a
// counterexample trace registered in the trace manager.
#pragma once

#include "core/node/node.h"

class VamorEnv;
class Prop;
class DrevEnc;
class Trace;
struct ItemList;

/* Algorithm codes of Drevlin_bmc_check_invar. */
enum {
  DREV_BMC_INVAR_CLASSIC = 1,
  DREV_BMC_INVAR_EEN_SORENSSON = 2,
  DREV_BMC_INVAR_FALSIFICATION = 3,
  DREV_BMC_INVAR_DUAL = 4,
  DREV_BMC_INVAR_ZIGZAG = 5,
  DREV_BMC_INVAR_ITP_SEQUENCE = 6,
  DREV_BMC_INVAR_INTERPOLATION = 7,
};

/* Incremental engines; each returns 0 after a run, whatever the verdict. */
int drev_bmc_check_invar_falsification(VamorEnv* env, DrevEnc* enc, Prop* prop, int k, int step);
int drev_bmc_check_invar_dual(VamorEnv* env, DrevEnc* enc, DrevEnc* enc2, Prop* prop, int k);
int drev_bmc_check_invar_zigzag(VamorEnv* env, Prop* prop, DrevEnc* enc, int k);
/* The interpolation engines (McMillan's fix point, bounds 0..k-1; the
   interpolation sequence, bounds 0..k): 1 when the machine mixes integers
   and reals or has functions or arrays, which the interpolants do not
   cover. */
int drev_bmc_check_invar_interpolation(VamorEnv* env, DrevEnc* enc, Prop* prop, int k);
int drev_bmc_check_invar_itp_sequence(VamorEnv* env, DrevEnc* enc, Prop* prop, int k);
/* McMillan's engine with the fix point's inductive invariant (over the
   variables of the rewritten property's machine, untimed) stored in
   `invariant` when it proves the property and `invariant` is not null.
   With `check_base` the initial states are checked against the property at
   every bound, without it only at bound 0. */
int drev_bmc_check_invar_interpolation_ext(VamorEnv* env, DrevEnc* enc, Prop* prop, int k, node_ptr* invariant,
                                           bool check_base);
/* One query at bound k: the counterexample trace (not registered), or
   null. */
Trace* drev_bmc_get_invar_counterexample(VamorEnv* env, DrevEnc* enc, Prop* prop, int k);

/* One problem per bound, solved from scratch in a backtrack point. With a
   file-name template each problem is also written in the dump format (see
   drev_dump_expand_filename); with `solve` false it is only written. */
int drev_bmc_gen_solve_invar_classic(VamorEnv* env, DrevEnc* enc, Prop* prop, bool solve, const char* dump_template,
                                     int format);
int DrevBmc_GenSolveInvar_EenSorensson(VamorEnv* env, DrevEnc* enc, Prop* prop, int k, bool solve, bool extra,
                                       const char* dump_template, int format);
int drev_bmc_gen_solve_invar_falsification(VamorEnv* env, DrevEnc* enc, Prop* prop, int k, int step, bool solve,
                                           const char* dump_template, int format);

/* Runs the algorithm of `algorithm` on fresh encoders over the environment's
   BDD encoder; 1 when an error was raised inside, else the engine's result.
   Any other code ends the program. */
int Drevlin_bmc_check_invar(VamorEnv* env, Prop* prop, int k, int step, int algorithm, bool incremental,
                            bool dump_only, bool extra, int format, const char* dump_template);
/* The same for each property of the list, in order; the first non-zero
   result is returned at once. */
int Drevlin_bmc_check_invar_list(VamorEnv* env, ItemList* props, int k, int step, int algorithm, bool incremental,
                                 bool dump_only, bool extra, int format, const char* dump_template);
