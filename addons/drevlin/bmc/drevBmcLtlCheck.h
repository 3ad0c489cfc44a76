// The SMT bounded model checker of LTL properties: one problem per bound
// (the tableau of the negated property joined with the unrolled model),
// solved from scratch inside a backtrack point, or only written to a dump
// file; and the guarded driver that runs it on a fresh encoder.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node.h"

class Prop;
class VamorEnv;
struct ItemList;

/* The environment flag of a caller that reports the verdict itself, on a
   model of its own that the checked one was translated from: while it is
   set, the LTL engines (this one and SBMC) record the status and the trace
   on the property and print neither, so that the caller's translated copy is
   the only one the user sees. Their per-bound progress lines stay. */
extern const char* const DREV_BMC_VERDICT_BY_CALLER;
bool drev_bmc_verdict_by_caller(const VamorEnv* env);

/* Checks the LTL property (when Unchecked) for the bounds 0..k (all_bounds)
   or k alone, with the loopback value `loopback` (a step, relative when
   negative, or all/no loopback). With `solve` false the problems are only
   dumped (template and format of the SMT add-on's dumps; no template, no
   dump). Returns 0 after the run whatever the verdict. */
int drev_bmc_gen_solve_ltl(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int k, int loopback, bool all_bounds,
                           bool solve, int lemma_span, const char* dump_template, int format);

/* drev_bmc_gen_solve_ltl for the bounds 0..k on a fresh encoder over the
   environment's BDD encoder, under a recovery point: 1 when an error was
   raised inside (the encoder is still destroyed), else the engine's result. */
int drev_bmc_check_ltl(VamorEnv* env, Prop* prop, int k, int loopback, int lemma_span, bool dump_only, int format,
                       const char* dump_template);
/* drev_bmc_check_ltl on each property of the list in order; the first
   non-zero result is returned at once. */
int drev_bmc_check_ltl_list(VamorEnv* env, ItemList* props, int k, int loopback, int lemma_span, bool dump_only,
                            int format, const char* dump_template);

/* Prints the clauses of the list (a CONS list of timed clauses) grouped by
   their time span, skipping the groups whose span exceeds `max_span`. */
void drev_bmc_dump_lemmas(SymbTable* st, node_ptr clauses, int max_span);
