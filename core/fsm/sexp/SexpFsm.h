/* SexpFsm: the model as symbolic expressions, and BoolSexpFsm, its
   booleanised form.

   A machine holds its own copy of a flat hierarchy and of a variable set.
   Its INIT, INVAR and TRANS are rebuilt at creation from the per-variable
   decomposition of the hierarchy's constraints (each variable's own
   init/invar/trans triple plus the constraints that belong to no variable),
   so a machine over a subset of the variables (a cone of influence) keeps
   exactly the constraints of those variables.  The triples are shared among
   the copies of a machine under a reference count; a machine that takes part
   in a synchronous product gets triples of its own.

   A BoolSexpFsm replaces every scalar or word variable by its bits in INIT,
   INVAR, TRANS, justice and compassion (the variable triples stay scalar).
   The environment keeps the model's machines under "+5_sexp_fsm" and
   "+6_bool_fsm". */
#ifndef CORE_FSM_SEXP_SEXP_FSM_H
#define CORE_FSM_SEXP_SEXP_FSM_H

#include "core/node/NodeList.h"
#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class FlatHierarchy;
class SymbTable;
class SymbLayer;
class BddEnc;
class BoolEnc;
class PredicateNormaliser;
class VamorEnv;

class SexpFsm : public Object {
 public:
  /* Copies hierarchy and set; the caller keeps its own. */
  SexpFsm(FlatHierarchy* hierarchy, Set_t vars);
  ~SexpFsm() override;
  /* A machine of the same class (a copy of a BoolSexpFsm is boolean). */
  Object* copy() const override;

  SymbTable* st = nullptr;            /* not owned */
  FlatHierarchy* hierarchy = nullptr; /* owned copy */
  Set_t vars = nullptr;               /* owned copy */
  NodeList_ptr symbols = nullptr;     /* owned, built on request */
  hash_ptr var_constraints = nullptr; /* var -> (init . (invar . trans)), TRUE without one; table owned */
  node_ptr const_constraints = nullptr; /* (init . (invar . trans)); cells owned */
  int* family = nullptr;              /* shared count of the triples */
  bool inlining = false;
  bool is_boolean = false;

 protected:
  SexpFsm(const SexpFsm& other);
  /* Leaves the machine empty: for the boolean machine, which checks its
     variables before building. */
  SexpFsm() = default;
  void build(FlatHierarchy* hierarchy, Set_t vars);
};
typedef SexpFsm* SexpFsm_ptr;

class BoolSexpFsm : public SexpFsm {
 public:
  BoolSexpFsm(FlatHierarchy* hierarchy, Set_t vars, BddEnc* enc, SymbLayer* det_layer);
  Object* copy() const override;

  BddEnc* enc = nullptr;         /* not owned */
  SymbLayer* det_layer = nullptr; /* not owned */

 protected:
  BoolSexpFsm(const BoolSexpFsm& other) = default;
};
typedef BoolSexpFsm* BoolSexpFsm_ptr;

SexpFsm_ptr SexpFsm_create(FlatHierarchy* hierarchy, Set_t vars);
SexpFsm_ptr SexpFsm_copy(const SexpFsm* self);
void SexpFsm_destroy(SexpFsm_ptr self);

SymbTable* SexpFsm_get_symb_table(const SexpFsm* self);
/* The machine's own hierarchy (not a copy). */
FlatHierarchy* SexpFsm_get_hierarchy(const SexpFsm* self);
Set_t SexpFsm_get_vars(const SexpFsm* self);
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm* self);
/* The variables, then every DEFINE of the symbol table; owned by the
   machine. */
NodeList_ptr SexpFsm_get_symbols_list(SexpFsm_ptr self);

node_ptr SexpFsm_get_init(const SexpFsm* self);
node_ptr SexpFsm_get_invar(const SexpFsm* self);
node_ptr SexpFsm_get_trans(const SexpFsm* self);
node_ptr SexpFsm_get_input(const SexpFsm* self);
node_ptr SexpFsm_get_justice(const SexpFsm* self);
node_ptr SexpFsm_get_compassion(const SexpFsm* self);

/* Parts of the triple of a variable of the machine. */
node_ptr SexpFsm_get_var_init(const SexpFsm* self, node_ptr var);
node_ptr SexpFsm_get_var_invar(const SexpFsm* self, node_ptr var);
node_ptr SexpFsm_get_var_trans(const SexpFsm* self, node_ptr var);
/* Whether some variable has a triple of its own; without one, every
   variable's parts read as TRUE. */
bool SexpFsm_has_var_triples(const SexpFsm* self);
/* Always TRUE. */
node_ptr SexpFsm_get_var_input(const SexpFsm* self, node_ptr var);

bool SexpFsm_is_boolean(const SexpFsm* self);
bool SexpFsm_is_universal(const SexpFsm* self);
void SexpFsm_self_check(const SexpFsm* self);
/* Conjoins `other` into `self`; `other` is left unchanged. */
void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm* other);
SexpFsm_ptr SexpFsm_create_predicate_normalised_copy(const SexpFsm* self, PredicateNormaliser* normaliser);

/* Errors (infinite-precision variables, booleanisation) unwind through the
   error manager; nothing is built then. */
BoolSexpFsm_ptr BoolSexpFsm_create(FlatHierarchy* hierarchy, Set_t vars, BddEnc* enc,
                                   SymbLayer* det_layer);
/* A copy when `fsm` is boolean already; else a new boolean machine from its
   hierarchy and variables. */
BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(const SexpFsm* fsm, BddEnc* enc,
                                                   SymbLayer* det_layer);
BoolSexpFsm_ptr BoolSexpFsm_copy(const BoolSexpFsm* self);
void BoolSexpFsm_destroy(BoolSexpFsm_ptr self);
BoolEnc* BoolSexpFsm_get_bool_enc(const BoolSexpFsm* self);

#endif
