// Solver models as framework objects: the value of a variable at a time, an
// assignment formula, a whole counterexample trace, and the enumeration of
// every model of the asserted formulas projected on chosen terms.
//
// Trace layout: step t holds the values at time t of the state and frozen
// variables and the values at time t - 1 of the input variables (the input
// that leads into step t); a trace of bound k has k + 1 steps and drops the
// inputs at time k.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/dd/dd.h"
#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/trace/Trace.h"

class SexpFsm;

/* ------------------------------------------------------------------ values */

/* The framework value of `var` from its model value term (null when
   absent: the type's default value). */
node_ptr drev_model_extract_var_assign(DrevEnc_ptr enc, node_ptr var, drev_term value);
/* The value of `var` (or NEXT(var): at t + 1) at time t in the current
   model; variables encoded by bits are decoded from their bits. */
node_ptr drev_bmc_model_value_at(DrevEnc_ptr enc, node_ptr var, int t);
/* The conjunction of (x = value) over the variables of the list, a variable
   at time 0, NEXT(variable) at time 1. */
node_ptr drev_model_get_assignment(DrevEnc_ptr enc, NodeList_ptr vars);

/* ------------------------------------------------------------------ traces */

/* Fills `trace` (one empty step) with the model's steps 0..k; returns it. */
Trace_ptr Drev_fill_trace_from_drev_model(DrevEnc_ptr enc, int k, Trace_ptr trace);
/* The same over a time layout in which step i of the trace is time
   stride * i of the model, and an input of step i is read at that time plus
   input_offset (and stored one step later). `caller` names the function in
   the internal error of a negative k. */
Trace_ptr drev_fill_trace_strided(DrevEnc_ptr enc, int k, Trace_ptr trace, int stride, int input_offset,
                                  const char* caller);
/* A new trace over `symbols` holding the model's steps 0..k. */
Trace_ptr Drev_create_trace_from_drev_model(DrevEnc_ptr enc, NodeList_ptr symbols, TraceType type,
                                            const char* description, int k);
/* The model's trace over the machine's symbols, registered in the trace
   manager; its index. */
int drev_bmc_register_trace(SexpFsm* fsm, DrevEnc_ptr enc, TraceType type, const char* description, int k);
/* Builds, prints and registers the counterexample of bound k over the state
   and frozen variables of the layers committed to the encoder. */
Trace_ptr drev_bmc_print_counterexample(DrevEnc_ptr enc, int k);

/* --------------------------------------------------------- model enumeration */

/* Called per model with the model's literals as expressions (last literal
   first); its result is handed to the solver: non-zero goes on to the next
   model, zero stops the enumeration. */
typedef int (*DrevModelCallback)(NodeList_ptr model, void* data);

/* Every model of the asserted formulas projected on the encoded members of
   `important`; the number of models or the solver's negative answer. The
   first gives untimed literals, the second timed ones. */
int drev_models_enumerate(DrevEnc_ptr enc, Set_t important, DrevModelCallback callback, void* data);
int drev_models_enumerate_timed(DrevEnc_ptr enc, Set_t important, DrevModelCallback callback, void* data);
/* The terms of the encodable, non-word variables of the list at times
   0..k, in a new array (*terms, freed with delete[]); null and 0 for an
   empty list. */
void drev_models_collect_terms(DrevEnc_ptr enc, NodeList_ptr vars, int k, drev_term** terms, int* count);
/* The disjunction over all models of their timed conjunctions over the
   variables at times 0..k (k = -1: up to the encoder's maximum time). */
node_ptr drev_models_to_timed_expr(DrevEnc_ptr enc, NodeList_ptr vars, int k);
/* The BDD of all models over the listed variables (var: time 0,
   NEXT(var): time 1, ATTIME(var, t): time t). */
bdd_handle drev_models_to_bdd(DrevEnc_ptr enc, NodeList_ptr vars);
/* Prints the minterms of the BDD of all models over the variables at
   times 0..k and returns it. */
bdd_handle drev_models_print_bdd(DrevEnc_ptr enc, NodeList_ptr vars, int k);
