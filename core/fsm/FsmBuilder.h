/* FsmBuilder: makes the machines the checking engines work on: the scalar
   expression machine of a variable set, its boolean counterpart, and the BDD
   machine with a partitioned transition relation built from an expression
   machine; it also splits an expression into the clusters of a partitioned
   relation.  The environment holds one builder under "+1_fsm_builder".  The
   caller owns every machine and list returned. */
#ifndef CORE_FSM_FSM_BUILDER_H
#define CORE_FSM_FSM_BUILDER_H

#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class BddEnc;
struct BddFsm;
struct ClusterList;
class FlatHierarchy;
class SymbLayer;
class VamorEnv;

class FsmBuilder : public EnvObject {
 public:
  explicit FsmBuilder(VamorEnv* env);
  ~FsmBuilder() override;

  hash_ptr conjuncts = nullptr; /* conjunct memo of one duplicate-removal pass */
  hash_ptr bdd_fsms = nullptr;  /* machine caches: looked up, never filled */
  hash_ptr sexp_fsms = nullptr;
  hash_ptr bool_fsms = nullptr;
};
typedef FsmBuilder* FsmBuilder_ptr;

FsmBuilder_ptr FsmBuilder_create(VamorEnv* env);
void FsmBuilder_destroy(FsmBuilder_ptr self);

/* The machine of the variables `vars` of the hierarchy: the constraints of
   other variables are left out. */
SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(FsmBuilder_ptr self, FlatHierarchy* hierarchy,
                                              Set_t vars);
BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(FsmBuilder_ptr self, FlatHierarchy* hierarchy,
                                                   Set_t vars, BddEnc* enc, SymbLayer* det_layer);
/* `method`: the "partition_method" codes (0 Monolithic, 1 Threshold,
   2 Iwls95CP). */
BddFsm* FsmBuilder_create_bdd_fsm(FsmBuilder_ptr self, BddEnc* enc, SexpFsm_ptr sexp_fsm,
                                  int method);
/* The clusters of `expr` after removing duplicate conjuncts. */
ClusterList* FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc* enc, node_ptr expr);

/* The package: "+1_fsm_builder" of the environment. */
void Fsm_Pkg_init(VamorEnv* env);
void Fsm_Pkg_quit(VamorEnv* env);

#endif
