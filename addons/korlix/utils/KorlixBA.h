// Boolean abstraction of an expression state machine: every atomic relation
// over an integer, real or continuous variable becomes a fresh Boolean flag,
// everything else stays. The same predicate (as normalised) always becomes
// the same flag, also in formulas abstracted later.
#pragma once

#include <cstdio>

#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/assoc.h"

class VamorEnv;
class SexpFsm;
class BddEnc;
class SymbTable;

struct KorlixBA {
  VamorEnv* env;
  SexpFsm* fsm;         // owned; the abstract machine
  SexpFsm* source_fsm;  // borrowed
  BddEnc* bdd_enc;      // borrowed; quantifies input flags away
  hash_ptr pred2flag;   // normalised predicate -> flag
  hash_ptr flag2pred;   // flag -> normalised predicate
  Olist* encoders;      // copy; of BaseEnc*, told of every flag layer
  Olist* layers;        // of SymbLayer*, the flag layers (they stay in the table)
  Olist* extra_a;       // copies; expressions whose variables the machine declares
  Olist* extra_b;
  int flag_kind;  // 137 state flags, 139 input flags
};

/* The abstraction of the machine, its flags declared in a new layer
   committed to every encoder of the list (of BaseEnc*); with as_input the
   flags are input variables and quantified out of INIT and INVAR. */
KorlixBA* KorlixBA_create(VamorEnv* env, SexpFsm* source_fsm, BddEnc* bdd_enc, Olist* encoders, bool as_input,
                          Olist* extra_a, Olist* extra_b);
/* The abstraction of one more expression, new flags in a new layer; with
   quantify (and input flags) the flags are quantified away. */
node_ptr KorlixBA_abstract_formula(KorlixBA* self, node_ptr expr, bool quantify);
/* The expression over flags rewritten over the predicates they stand for. */
node_ptr KorlixBA_abstract_expr(KorlixBA* self, node_ptr expr);
/* "Map for boolean abstraction", one "predicate : flag" line per
   predicate, and "New elements: %d". */
void KorlixBA_print_map(KorlixBA* self, FILE* stream);
SexpFsm* KorlixBA_get_fsm(KorlixBA* self);
/* The flag of a normalised predicate, or null. */
node_ptr KorlixBA_get_flag(KorlixBA* self, node_ptr predicate);
void KorlixBA_destroy(KorlixBA* self);

/* 1 when the expression (in its context) depends on a variable of integer,
   real or continuous type, else 0. */
int kor_lix_ba_depends_on_continuous(node_ptr expr, node_ptr context, SymbTable* st);
