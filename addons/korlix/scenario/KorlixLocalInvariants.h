// Local invariants of a scenario process: over-approximations of the states
// the process can be in while it follows its MS. Per segment i,
// Local_invar[i] holds the states reachable from the initial states along
// the MS prefix (local steps within invariant i, event steps under their
// conditions) from which the rest of the MS can still be completed; Pre[i]
// and Post[i] are the states on either side of the event step of event i
// on such a run. They are computed with BDDs over a Boolean abstraction of
// the process (predicates over infinite-precision variables become fresh
// Boolean symbols) and brought back to the concrete variables by replacing
// the symbols by their predicates. The scenario checker conjoins them into
// its local and event steps, which prunes the SMT search without removing
// any run of the process.
#pragma once

#include <map>
#include <vector>

#include "core/dd/dd.h"
#include "core/node/node.h"

class BddEnc;
class BddFsm;
class BoolEnc;
class FsmBuilder;
class KorlixDiscreteNetwork;
class KorlixNetworkProcess;
class MS;
class SymbTable;
struct KorlixBA;

struct KorlixLocalInvariants {
  KorlixNetworkProcess* process;  // not owned
  node_ptr ev;                    // the process's event variable
  MS* ms;                         // not owned
  node_ptr local_cond;            // ev is one of the process's local events
  KorlixBA* ba = nullptr;         // owned
  BddFsm* machine = nullptr;      // owned
  BoolEnc* bool_enc;
  BddEnc* bdd_enc;
  SymbTable* symb_table;
  FsmBuilder* fsm_builder;
  std::vector<bdd_handle> pre, post, local_invar;  // owned BDDs
  std::vector<node_ptr> pre_expr, post_expr, local_invar_expr;
  std::map<node_ptr, bdd_handle> bdd_cache;  // expression -> owned BDD
  std::map<node_ptr, bdd_handle> state_bdd_cache;  // the same, predicates quantified
};

KorlixLocalInvariants* KorlixLocalInvariants_create(KorlixNetworkProcess* process, node_ptr ev, MS* ms,
                                                    node_ptr local_cond, BoolEnc* bool_enc, BddEnc* bdd_enc);
void KorlixLocalInvariants_compute(KorlixLocalInvariants* self);
/* Concrete expressions, cached; null when the BDD is null. */
node_ptr KorlixLocalInvariants_get_local_invar(KorlixLocalInvariants* self, int i);
node_ptr KorlixLocalInvariants_get_pre(KorlixLocalInvariants* self, int i);
node_ptr KorlixLocalInvariants_get_post(KorlixLocalInvariants* self, int i);
/* 0 no local step is possible in segment i, 1 only timed ones (one
   suffices), -1 no static maximum. */
int KorlixLocalInvariants_static_bound(KorlixLocalInvariants* self, int i);
/* The BDD of the abstract form of an expression (memoised, not a new
   reference). */
bdd_handle KorlixLocalInvariants_bdd_of(KorlixLocalInvariants* self, node_ptr expr);
BddFsm* KorlixLocalInvariants_get_machine(KorlixLocalInvariants* self);
void KorlixLocalInvariants_destroy(KorlixLocalInvariants* self);
