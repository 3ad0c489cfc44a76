// One predicate abstraction of the model of an environment: the predicates
// and mirrors chosen so far, the abstract environment in which their
// abstract variables are declared, and the abstract machines built from
// them.
//
// A predicate is a Boolean expression over the concrete variables; it gets
// one Boolean abstract variable. A mirror is a concrete Boolean variable or
// one bit of a finite scalar variable, kept exactly: the whole variable is
// declared in the abstract environment and the mirror maps to the same
// variable (or bit) there. The abstract machines over-approximate the
// concrete one: every concrete initial state and every concrete transition
// has its abstract image.
//
// The manager owns the abstract environment (made on first use); it
// shares the concrete environment's error and stream managers and logger.
// The manager does not
// look for duplicates: callers ask `AbstractionMgr_is_predicate` or
// `AbstractionMgr_is_mirror` first.
#pragma once

#include <cstdint>

#include "addons/abstraction/abstractionOpts.h"
#include "core/node/BiMap.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"

class VamorEnv;
class SexpFsm;
class BddFsm;
class SymbLayer;
#include "core/utils/assoc.h"

#define ABSTRACTION_MGR_KEY "abstraction_mgr"
#define ABSTRACTION_MODEL_CLASS "Model Class"

/* How `AbstractionMgr_make_from_fsm` reads the concrete model. 4 is only a
   printable name (a Boolean expression machine). */
enum { ABSTRACTION_INPUT_BDD = 1, ABSTRACTION_INPUT_SEXP = 2, ABSTRACTION_INPUT_BOOLSEXP = 4 };
/* Which abstract machines a build stores in the abstract environment. */
enum { ABSTRACTION_OUTPUT_BDD = 1, ABSTRACTION_OUTPUT_SEXP = 2, ABSTRACTION_OUTPUT_BOOLSEXP = 4 };

struct AbstractionMgr {
  int32_t input_kind = ABSTRACTION_INPUT_SEXP;
  int32_t outputs = ABSTRACTION_OUTPUT_BDD | ABSTRACTION_OUTPUT_SEXP | ABSTRACTION_OUTPUT_BOOLSEXP;
  VamorEnv* concrete_env = nullptr;
  uint32_t layer_count = 0;
  SymbLayer* layer = nullptr;  // where new abstract variables go; none after a build
  VamorEnv* abstract_env = nullptr;
  BiMap_ptr predicates = nullptr;  // concrete predicate -> abstract variable
  BiMap_ptr mirrors = nullptr;     // concrete variable or bit -> abstract variable or bit
  hash_ptr expr_cache = nullptr;
  bool built = false;
};

AbstractionMgr* AbstractionMgr_create(VamorEnv* env);
void AbstractionMgr_destroy(AbstractionMgr* self);
/* A manager over the same concrete environment with fresh variables for
   the same predicates, then the same mirrors. */
AbstractionMgr* AbstractionMgr_copy(const AbstractionMgr* self);

/* A fresh "p_<n>" Boolean state (input) variable for `pred`. */
void AbstractionMgr_add_predicate(AbstractionMgr* self, node_ptr pred);
void AbstractionMgr_add_input_predicate(AbstractionMgr* self, node_ptr pred);
void AbstractionMgr_add_named_predicate(AbstractionMgr* self, node_ptr pred, const char* name);
void AbstractionMgr_add_named_input_predicate(AbstractionMgr* self, node_ptr pred, const char* name);
/* `mirror`: a concrete Boolean variable or a BIT node of a scalar one. */
void AbstractionMgr_add_mirror(AbstractionMgr* self, node_ptr mirror);

/* The manager's own lists (insertion order), not to be freed. */
NodeList_ptr AbstractionMgr_get_predicates(const AbstractionMgr* self);
NodeList_ptr AbstractionMgr_get_mirrors(const AbstractionMgr* self);
bool AbstractionMgr_is_predicate(const AbstractionMgr* self, node_ptr expr);
/* A mirror or the image of one. */
bool AbstractionMgr_is_mirror(const AbstractionMgr* self, node_ptr node);
node_ptr AbstractionMgr_get_abstract_var(const AbstractionMgr* self, node_ptr x);
node_ptr AbstractionMgr_get_predicate_of_var(const AbstractionMgr* self, node_ptr var);
VamorEnv* AbstractionMgr_get_abstract_env(const AbstractionMgr* self);
VamorEnv* AbstractionMgr_get_concrete_env(const AbstractionMgr* self);
bool AbstractionMgr_is_built(const AbstractionMgr* self);
int AbstractionMgr_get_input_kind(const AbstractionMgr* self);
void AbstractionMgr_set_input_kind(AbstractionMgr* self, int kind);
int AbstractionMgr_get_outputs(const AbstractionMgr* self);
void AbstractionMgr_set_outputs(AbstractionMgr* self, int outputs);

/* Discards the machines of the last build and opens the next model layer
   ("model01", ...); 0. */
int AbstractionMgr_new_layer(AbstractionMgr* self);
/* Commits the current layer and builds the abstract machines (stored by
   the output bits: "+7_bdd_fsm", "+5_sexp_fsm", "+6_bool_fsm"); 0. */
int AbstractionMgr_make_from_fsm(AbstractionMgr* self, SexpFsm* sexp_fsm, BddFsm* bdd_fsm, AbstractionOpts opts);
/* The same from the concrete environment's own machines. */
int AbstractionMgr_make(AbstractionMgr* self, AbstractionOpts opts);
void AbstractionMgr_clear_fsms(AbstractionMgr* self);
/* The abstraction of a concrete expression, memoised by the expression
   alone until a predicate or mirror is added. */
node_ptr AbstractionMgr_overapprox_expr(AbstractionMgr* self, node_ptr expr, AbstractionOpts opts);

/* The environment's manager (null before the package is initialised). */
AbstractionMgr* Abstraction_get_mgr(VamorEnv* env);
