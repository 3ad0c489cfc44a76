// The SMT encoder with a Boolean solver of its own.
#include "addons/drevlin/enc/DrevBoolSolverEnc.h"

#include "addons/drevlin/enc/drev_compat.h"

DrevBoolSolverEnc::DrevBoolSolverEnc(BddEnc* bdd_enc, bool) : DrevEnc(bdd_enc, false, true, nullptr) {
  bool_solver = drev_bool_solver_create(solver_env);
  // words go through their bits, whatever the option says
  native_word_support = false;
  drev_compat_bool_solver_setting(bool_solver, 4);
}

DrevBoolSolverEnc::~DrevBoolSolverEnc() {
  if (!DREV_ERROR_BOOL_SOLVER(bool_solver)) drev_bool_solver_destroy(bool_solver);
}

DrevBoolSolverEnc_ptr DrevBoolSolverEnc_create(BddEnc* bdd_enc, bool flag) { return new DrevBoolSolverEnc(bdd_enc, flag); }

drev_bool_solver DrevBoolSolverEnc_get_bool_solver(const DrevBoolSolverEnc* self) { return self->bool_solver; }

drev_term DrevBoolSolverEnc_expr_to_term(DrevBoolSolverEnc_ptr self, node_ptr expr) {
  return DrevEnc_expr_to_term(self, expr);
}

void DrevBoolSolverEnc_destroy(DrevBoolSolverEnc_ptr self) { delete self; }
