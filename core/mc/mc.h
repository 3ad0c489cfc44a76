// BDD model checking: the CTL evaluator and its fixpoints, the
// explanation of failing formulas as witness paths, and the traces built
// from such paths.
//
// Every BDD returned is a new reference owned by the caller; no operation
// consumes its arguments.  A witness path is a list of BDDs, newest first,
// alternating state and input (state, input, state, ..., oldest state).
#ifndef CORE_MC_MC_H
#define CORE_MC_MC_H

#include <vector>

#include "core/fsm/bdd/BddFsm.h"

/* ---- CTL evaluation */
bdd_handle Mc_eval_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);
bdd_handle eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);
/* A list of the same shape whose elements are BDD nodes of each formula. */
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr nodes, node_ptr context);
void free_formula_list(DdManager* dd, node_ptr formula_list);

bdd_handle ex(BddFsm_ptr fsm, bdd_handle f);
bdd_handle ef(BddFsm_ptr fsm, bdd_handle f);
bdd_handle eg(BddFsm_ptr fsm, bdd_handle f);
bdd_handle eu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
bdd_handle au(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
bdd_handle ebf(BddFsm_ptr fsm, bdd_handle f, int inf, int sup);
bdd_handle ebg(BddFsm_ptr fsm, bdd_handle f, int inf, int sup);
bdd_handle ebu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup);
bdd_handle abu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup);
bdd_handle ex_state_input(BddFsm_ptr fsm, bdd_handle f);
bdd_handle eu_state_input(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
bdd_handle eg_state_input(BddFsm_ptr fsm, bdd_handle f);

/* ---- witnesses: each explanation returns the longer path (sharing the
   cells of the path given) or null, in which case the path given is left
   as it was. */
node_ptr Mc_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context);
node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f);
node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g);
node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g, int inf,
                     int sup);
node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, int inf, int sup);
node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f);

/* Path cells are CONS nodes made with the node manager's new_node (not
   shared), each car a BDD handle holding one reference. */
node_ptr Mc_path_push(DdManager* dd, node_ptr path, bdd_handle b);  // takes b
void Mc_path_free(DdManager* dd, node_ptr path);
/* Frees the cells (and their BDDs) from `from` up to, not including, `to`. */
void Mc_path_free_until(DdManager* dd, node_ptr from, node_ptr to);
/* A reversed copy of the cells (new references): chronological order. */
node_ptr Mc_path_reverse(DdManager* dd, node_ptr path);
int Mc_path_length(node_ptr path);

#endif
