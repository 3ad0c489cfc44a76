// An SMT encoder that also owns a Boolean solver over its solver
// environment, for assumption-based enumeration of Boolean valuations
// (predicate abstraction, quantifier elimination). Words are always encoded
// through their bits by this encoder.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"

class DrevBoolSolverEnc : public DrevEnc {
 public:
  DrevBoolSolverEnc(BddEnc* bdd_enc, bool flag);
  // The Boolean solver goes before the solver environment it was made over.
  ~DrevBoolSolverEnc() override;

  drev_bool_solver bool_solver{};  // owned
};
typedef DrevBoolSolverEnc* DrevBoolSolverEnc_ptr;

/* `flag` is kept for the callers' sake: the solver's Boolean-solver
   constructor takes no such setting. */
DrevBoolSolverEnc_ptr DrevBoolSolverEnc_create(BddEnc* bdd_enc, bool flag);
drev_bool_solver DrevBoolSolverEnc_get_bool_solver(const DrevBoolSolverEnc* self);
drev_term DrevBoolSolverEnc_expr_to_term(DrevBoolSolverEnc_ptr self, node_ptr expr);
void DrevBoolSolverEnc_destroy(DrevBoolSolverEnc_ptr self);
