// The model as BDDs: initial states, state and input constraints, the
// partitioned transition relation and the fairness constraints, with the
// images every BDD algorithm needs, reachable states by breadth-first
// layers (resumable under a step and time budget), fair state-input pairs
// by the Emerson-Lei fixpoint, no-successor and deadlock states and the
// synchronous product.  Derived sets live in a cache shared by copies.
//
// Every BDD returned is a new reference owned by the caller; no operation
// consumes its arguments.
#ifndef CORE_FSM_BDD_BDD_FSM_H
#define CORE_FSM_BDD_BDD_FSM_H

#include <cstdio>
#include <vector>

#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsmCache.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/utils/OStream.h"

class FlatHierarchy;

struct BddFsm {
  DdManager* dd;
  SymbTable_ptr symb_table;
  BddEnc_ptr enc;
  bdd_handle init;
  bdd_handle invar;
  bdd_handle input_constraints;
  BddTrans_ptr trans;
  JusticeList_ptr justice;
  CompassionList_ptr compassion;
  BddFsmCache_ptr cache;
};
typedef BddFsm* BddFsm_ptr;

/* Takes trans and the two lists; references the three BDDs. */
BddFsm_ptr BddFsm_create(BddEnc_ptr enc, bdd_handle init, bdd_handle invar_states,
                         bdd_handle invar_inputs, BddTrans_ptr trans, JusticeList_ptr justice,
                         CompassionList_ptr compassion);
/* The machine of a flattened hierarchy of constraints (INIT, INVAR, TRANS,
   JUSTICE, COMPASSION), one transition part per conjunct of its TRANS,
   partitioned by `method`. */
BddFsm_ptr BddFsm_create_from_hierarchy(BddEnc_ptr enc, FlatHierarchy* hierarchy, int method);
BddFsm_ptr BddFsm_copy(const BddFsm* self);
void BddFsm_destroy(BddFsm_ptr self);
void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm* other, bool keep_family);

bdd_handle BddFsm_get_init(const BddFsm* self);
bdd_handle BddFsm_get_state_constraints(const BddFsm* self);
bdd_handle BddFsm_get_input_constraints(const BddFsm* self);
BddTrans_ptr BddFsm_get_trans(const BddFsm* self);
JusticeList_ptr BddFsm_get_justice(const BddFsm* self);
CompassionList_ptr BddFsm_get_compassion(const BddFsm* self);
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm* self);

/* Images. */
bdd_handle BddFsm_get_forward_image(BddFsm_ptr self, bdd_handle states, bdd_handle constraint);
bdd_handle BddFsm_get_constrained_forward_image(BddFsm_ptr self, bdd_handle states,
                                                bdd_handle constraint);
bdd_handle BddFsm_get_image(BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_forward_image_state_input(BddFsm_ptr self, bdd_handle states,
                                                bdd_handle constraint);
bdd_handle BddFsm_get_image_state_input(BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_backward_image(BddFsm_ptr self, bdd_handle states, bdd_handle constraint);
bdd_handle BddFsm_get_preimage(BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_backward_image_state_input(BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_strong_backward_image(BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_k_backward_image(BddFsm_ptr self, bdd_handle states, int k);

/* Projections. */
bdd_handle BddFsm_states_inputs_to_states(BddFsm_ptr self, bdd_handle si);
bdd_handle BddFsm_states_inputs_to_inputs(BddFsm_ptr self, bdd_handle si);
bdd_handle BddFsm_states_to_states_get_inputs(BddFsm_ptr self, bdd_handle from, bdd_handle to);

bdd_handle BddFsm_get_monolithic_trans(BddFsm_ptr self);

/* Reachable states. */
bool BddFsm_expand_cached_reachable_states(BddFsm_ptr self, int k, int max_seconds);
bool BddFsm_compute_reachable(BddFsm_ptr self, int k, int max_seconds, int* diameter);
bdd_handle BddFsm_get_reachable_states(BddFsm_ptr self);
int BddFsm_get_diameter(BddFsm_ptr self);
bdd_handle BddFsm_get_reachable_layer(BddFsm_ptr self, int i);
int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_handle states);
int BddFsm_get_ring_index_of_states(BddFsm_ptr self, bdd_handle states);
/* The layers are borrowed (layer i at index i). */
bool BddFsm_get_cached_reachable_states(BddFsm_ptr self, bdd_handle** layers, int* count);
/* `last_first` holds the last layer first. */
void BddFsm_set_cached_reachable_states(BddFsm_ptr self, const std::vector<bdd_handle>& last_first,
                                        int count, bool completed);
bool BddFsm_reachable_states_computed(const BddFsm* self);
bool BddFsm_has_given_reachable_states(const BddFsm* self);
void BddFsm_set_reachable_states(BddFsm_ptr self, bdd_handle states);
void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool share, bool force);

/* Fairness. */
bdd_handle BddFsm_get_legal_state_input_pairs(BddFsm_ptr self, bool reverse);
bdd_handle BddFsm_get_fair_state_input_pairs(BddFsm_ptr self);
bdd_handle BddFsm_get_revfair_state_input_pairs(BddFsm_ptr self);
bdd_handle BddFsm_get_fair_states(BddFsm_ptr self);
bdd_handle BddFsm_get_revfair_states(BddFsm_ptr self);
bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_handle states);

/* Totality and deadlocks. */
bdd_handle BddFsm_get_not_successor_states(BddFsm_ptr self);
bool BddFsm_is_total(BddFsm_ptr self);
bdd_handle BddFsm_get_deadlock_states(BddFsm_ptr self);
bool BddFsm_is_deadlock_free(BddFsm_ptr self);

/* Product. */
void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm* other,
                                                     bdd_handle state_cube, bdd_handle input_cube,
                                                     bdd_handle next_cube);
void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm* other);

/* Reports, checks and dumps. */
void BddFsm_check_machine(BddFsm_ptr self);
int BddFsm_print_reachable_states(BddFsm_ptr self, VamorEnv* env, OStream* file, bool print_states,
                                  bool print_defines, bool print_formula);
void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines,
                                        bool print_formula, OStream* file);
int BddFsm_print_fair_states(BddFsm_ptr self, VamorEnv* env, bool verbose);
int BddFsm_print_fair_transitions(BddFsm_ptr self, VamorEnv* env, bool verbose);
void BddFsm_print_fair_states_info(BddFsm_ptr self, bool verbose, OStream* file);
void BddFsm_print_fair_state_input_pairs_info(BddFsm_ptr self, bool verbose, OStream* file);
void BddFsm_print_info(BddFsm_ptr self, OStream* file);
int BddFsm_dump_fsm(BddFsm_ptr self, VamorEnv* env, node_ptr expr, const char* label, bool init,
                    bool invar, bool trans, bool fair, bool reachables, FILE* out);

/* The language-emptiness algorithms and the options forward Emerson-Lei
   needs (flag bits: 1 forward_search on, 2 ltl_tableau_forward_search on,
   4 use_reachable_states on, 8 counter_examples off). */
enum { BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD = 0,
       BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD = 1 };
enum { BDD_EL_FWD_FORWARD_SEARCH = 1, BDD_EL_FWD_LTL_TABLEAU_FORWARD_SEARCH = 2,
       BDD_EL_FWD_USE_REACHABLE_STATES = 4, BDD_EL_FWD_COUNTER_EXAMPLES = 8, BDD_EL_FWD_ALL = 15 };
const char* BddFsm_EL_algorithm_to_string(int code);
int BddFsm_EL_algorithm_from_string(const char* text);
void BddFsm_print_EL_algorithms(FILE* file);
bool BddFsm_check_el_fwd_options(VamorEnv* env, int flags, bool verbose);
unsigned char* BddFsm_set_el_fwd_options(VamorEnv* env, int flags);
void BddFsm_restore_el_fwd_options(VamorEnv* env, int flags, unsigned char* saved);

/* Number of states (state and frozen variables) of a BDD over them. */
SymbTable_ptr prop_bdd_fsm_symb_table(BddFsm_ptr fsm);
double BddFsm_count_states(const BddFsm* self, bdd_handle states);
/* Number of state-input pairs of a BDD over state, frozen and input variables. */
double BddFsm_count_states_inputs(const BddFsm* self, bdd_handle pairs);

#endif
