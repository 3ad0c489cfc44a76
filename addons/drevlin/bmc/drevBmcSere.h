// Bounded encoding of PSL sequential extended regular expressions (SEREs)
// over SMT: the range of match lengths of a SERE, the statement that a SERE
// matches exactly the states start..end-1 of a path, and the bounded SERE
// problem, in which the model itself is written as a SERE and intersected
// with the property; and the engine that searches for a path matching a
// SERE property, with its guarded drivers.
//
// A match of a SERE on the interval [start, end) uses the states
// start..end-1; a propositional step p matches [t, t + 1) when p holds at
// time t. A step that reads next() holds nowhere on the last state of the
// problem: the path has no successor there.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node.h"

class Prop;
class SexpFsm;
class VamorEnv;
struct ItemList;

/* The range (min, max) of match lengths of the SERE as the shared node
   TWODOTS(NUMBER min, NUMBER max), max -1 meaning unbounded; null (after a
   message on the error stream) for a form the encoding does not know.
   Ranges are memoised per environment until the SMT package quits. */
node_ptr drev_bmc_gen_seresat_range_compute(VamorEnv* env, node_ptr sere);

/* The expression over timed variables that holds exactly when the SERE
   matches [start, end) of a problem of `bound` states; null when the SERE
   has a form that cannot be encoded (a repetition with a positive count,
   an unhandled operator), wherever it occurs. */
node_ptr drev_bmc_sere_at(VamorEnv* env, node_ptr sere, int bound, int start, int end);

/* The bounded SERE problem of length k: a path of k states from an initial
   state matching the SERE (and `extra` on its last state); FALSE for k = 0,
   null when the encoding fails. */
node_ptr drev_bmc_gen_sere_problem(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr sere, node_ptr extra, int k);

/* Searches (when the property is Unchecked) for a path of length 0..k that
   matches the SERE property, true with its witness as soon as one is found.
   With `solve` false the problems are only dumped. Returns 1 when the SERE
   cannot be encoded, else 0 whatever the verdict. */
int drev_bmc_gen_solve_sere(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int k, bool solve, int lemma_span,
                            const char* dump_template, int format);

/* drev_bmc_gen_solve_sere on a fresh encoder under a recovery point: 1 when
   an error was raised inside (the encoder is still destroyed). */
int drev_bmc_check_sere(VamorEnv* env, Prop* prop, int k, int lemma_span, bool dump_only, int format,
                        const char* dump_template);
/* drev_bmc_check_sere on each property of the list; the first non-zero
   result is returned at once. */
int drev_bmc_check_sere_list(VamorEnv* env, ItemList* props, int k, int lemma_span, bool dump_only, int format,
                             const char* dump_template);
