// What abstraction-based BMC needs after a spurious abstract counterexample
// and when it reports: selector flags that switch single predicates on and
// off inside one encoder, the two predicate reductions (by unsat cores), the
// discovery of inductive invariants among new predicates, the teardown of a
// check's solver context, and counterexample traces of the doubled-time
// encoding.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/node/NodeList.h"
#include "core/node/node.h"

class VamorEnv;
class DrevEnc;
class SexpFsm;
class SymbLayer;
class AbsBmcAbstraction;
class AbsBmcGroupCtx;
class Trace;

/* A selector flag f of predicate p at abstract step j stands for
   f -> (p(2j) <-> p(2j+1)); asserting f switches the predicate on. Flags are
   frozen Boolean variables, recycled between reductions. */
struct AbsBmcSelectors {
  std::vector<node_ptr> used;
  std::vector<node_ptr> free;
  std::unordered_map<node_ptr, node_ptr> flag_to_pred;
  std::unordered_map<node_ptr, node_ptr> pred_to_flag;
  std::vector<SymbLayer*> layers;
};

void AbsBmc_destroy_solver_context(DrevEnc* enc, AbsBmcSelectors* selectors, AbsBmcGroupCtx* gc);

void AbsBmc_selectors_assign(DrevEnc* enc, AbsBmcSelectors* s, NodeList_ptr preds, int n);
/* Moves every used flag to the free list and empties the maps. */
void AbsBmc_selectors_release(AbsBmcSelectors* s);
void AbsBmc_assert_selected_eqabs(VamorEnv* env, DrevEnc* enc, SexpFsm* fsm, AbsBmcSelectors* s, NodeList_ptr preds,
                                  int n, bool incremental);
/* J(2j) & J(2j+1) for j = 0..n, J the conjunction of the invariants. */
void AbsBmc_assert_invariants(VamorEnv* env, DrevEnc* enc, NodeList_ptr invariants, int n);
/* The flags in the unsat core of the encoder's solver. */
std::vector<node_ptr> AbsBmc_selectors_in_unsat_core(DrevEnc* enc, AbsBmcSelectors* s);

NodeList_ptr AbsBmc_reduce_predicates(VamorEnv* env, DrevEnc* enc, SexpFsm* fsm, AbsBmcSelectors* s,
                                      NodeList_ptr candidates, NodeList_ptr invariants, bool* ruled, bool incremental,
                                      int n);
NodeList_ptr AbsBmc_reduce_predicates_restart(VamorEnv* env, SexpFsm* fsm, node_ptr phi, const AbsBmcAbstraction* abs,
                                              NodeList_ptr candidates, NodeList_ptr invariants, bool* ruled,
                                              bool incremental, int n, int k, bool word_mode);
/* The new invariants among the candidates and their negations (at most one
   per candidate), conjoined to M's INVAR and asserted in both encoders. */
NodeList_ptr AbsBmc_discover_invariants(VamorEnv* env, DrevEnc* enc_init, DrevEnc* enc_trans, SexpFsm* fsm,
                                        NodeList_ptr known, NodeList_ptr candidates);

void AbsBmc_print_abstract_trace(VamorEnv* env, SexpFsm* fsm, DrevEnc* enc, int k);
/* A trace of the current model over the symbols that are variables
   (not registered). */
Trace* AbsBmc_create_trace(DrevEnc* enc, NodeList_ptr symbols, int k);
Trace* Drev_AbsBmc_fill_trace_from_drev_model(DrevEnc* enc, int k, Trace* trace);
