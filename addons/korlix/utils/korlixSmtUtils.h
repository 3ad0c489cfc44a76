// SMT encoders of the hybrid add-on: the solver configuration used
// everywhere, whole encoder stacks (Boolean, BDD and SMT encoder over one
// symbol table), committing and removing layers, resetting the solver
// between checks, and reading unsat cores and asserted formulas back as
// expressions.
#pragma once

#include "core/node/node.h"

class BaseEnc;
class BddEnc;
class DrevEnc;
class SymbTable;

/* A new SMT encoder over the BDD encoder with every non-Boolean layer of its
   Boolean encoder committed, configured for the add-on (model generation,
   linear arithmetic only), with unsat cores and interpolation as asked.
   With `trace`, the solver records its API calls into `trace_file`. */
DrevEnc* kor_lix_utils_create_smt_encoder(BddEnc* bdd_enc, bool unsat_core, bool interpolation, bool trace,
                                          const char* trace_file);
/* A new stack of Boolean, BDD and SMT encoders over the symbol table, every
   layer committed; destroyed with kor_lix_utils_destroy_drev_enc. */
DrevEnc* kor_lix_utils_create_drev_enc(SymbTable* st, bool unsat_core, bool interpolation, bool trace,
                                       const char* trace_file);
void kor_lix_utils_destroy_drev_enc(DrevEnc* enc);

/* Commit (remove) every layer of the table not yet committed (committed). */
void kor_lix_utils_enc_commit_missing_layers(BaseEnc* enc, SymbTable* st);
void kor_lix_utils_enc_remove_committed_layers(BaseEnc* enc, SymbTable* st);
/* The same, testing whether a layer is committed only when `check` is set. */
void kor_lix_utils_enc_commit_layers(BaseEnc* enc, SymbTable* st, bool check);
void kor_lix_utils_enc_remove_layers(BaseEnc* enc, SymbTable* st, bool check);

/* Drops every assertion, backtrack point and search state of the solver. */
void kor_lix_utils_reset_drev_enc(DrevEnc* enc);
/* After an unsatisfiable check with unsat cores: the conjunction of the
   core's formulas. */
node_ptr kor_lix_utils_get_unsat_core(DrevEnc* enc);
/* The conjunction of the formulas asserted in the solver. */
node_ptr kor_lix_utils_get_asserted_formulas_checked(DrevEnc* enc);
