// What the hybrid add-on's utilities ask of the SMT encoder (the SMT add-on
// provides these; until it is linked they end with an internal error, never
// with a guessed answer).
#pragma once

#include "core/node/node.h"

class DrevEnc;
class BaseEnc;
class VamorEnv;

/* The expression converted to a solver term and back: a canonical,
   simplified form (equal values give the same shared node). */
node_ptr DrevEnc_normalize_expr(DrevEnc* enc, node_ptr expr);

/* Creates the environment's global SMT encoder (under "+<_drev_enc"). */
void DrevEnc_init_global_encoding(VamorEnv* env);
/* The encoder's layer interface (commit, remove, occurs). */
BaseEnc* DrevEnc_as_base_enc(DrevEnc* enc);
/* Installs in the trace manager an evaluator that computes defines through
   the SMT encoder. */
void DrevEnc_install_trace_evaluator(VamorEnv* env, DrevEnc* enc);
/* The solver's simplification of an expression. */
node_ptr DrevEnc_simplify_expr(DrevEnc* enc, node_ptr expr);
/* Conjoins to the expression the range constraints of its variables. */
node_ptr DrevEnc_add_var_masks(DrevEnc* enc, node_ptr expr);
/* The conjunction (from TRUE, with ExprMgr_and) of the formulas on the
   solver's assertion stack, in stack order. */
node_ptr DrevEnc_get_asserted_formulas(DrevEnc* enc);
/* The BDD encoder the SMT encoder sits on. */
class BddEnc;
BddEnc* DrevEnc_get_bdd_encoding(DrevEnc* enc);
