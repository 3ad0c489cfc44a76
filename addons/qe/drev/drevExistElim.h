// One existential-elimination problem handed to the SMT solver: a formula
// and the framework variables to eliminate in, a quantifier-free solver term
// (or its expression) out; an error term (impl null) when the solver fails.
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/node/Set.h"
#include "core/node/node.h"
#include "smt/api/drev.h"

class DrevEnc;

/* `encoder` has the variables' layers committed; members of `variables` are
   variables, next(v) (v at time 1) or ATTIME(v, k). An error term when
   the solver's elimination fails. */
drev_term exist_elim(DrevEnc* encoder, node_ptr formula, Set_t variables, QeDrevOptions opts);
/* The result as an expression through the encoder's defines (untimed
   formulas), or through the plain conversion (timed formulas). A failure of
   the solver is reported through the error manager. */
node_ptr exist_elim_to_expr(DrevEnc* encoder, node_ptr formula, Set_t variables, QeDrevOptions opts);
node_ptr exist_elim_to_expr_timed(DrevEnc* encoder, node_ptr formula, Set_t variables, QeDrevOptions opts);
