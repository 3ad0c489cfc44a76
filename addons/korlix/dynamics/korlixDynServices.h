// What the dynamics code asks of the hybrid add-on's SMT set-up (the
// encoder stack), of the SMT add-on's model enumeration and of the flag
// utilities.
// Until those packages are linked, korlix_standin.cpp answers them with an
// error, never with a guessed result.
#pragma once

#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class DrevEnc;
class SymbTable;
class SymbLayer;

/* A new Boolean, BDD and SMT encoder stack over every layer of the table;
   its SMT encoder. */
DrevEnc* kor_lix_utils_create_drev_enc(SymbTable* st, bool unsat_cores, bool interpolation, bool trace,
                                       const char* trace_file);
void kor_lix_utils_destroy_drev_enc(DrevEnc* enc);

/* Every model of the asserted formulas projected on the expressions of the
   set: the callback gets the literals and returns 1 to go on. */
int drev_models_enumerate(DrevEnc* enc, Set_t important, int (*callback)(NodeList_ptr literals, void* data),
                          void* data);

/* A fresh Boolean variable (VAR 137, FROZENVAR 138, IVAR 139) named after
   the base name, declared in the layer. */
node_ptr kor_lix_flags_utils_declare_flag_with_name(SymbTable* st, SymbLayer* layer, const char* base, int kind);
