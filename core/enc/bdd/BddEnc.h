// The BDD encoder: every Boolean variable of the committed layers (model
// Booleans and the bits the Boolean encoder declares in "<layer>_bool")
// gets a BDD variable; a state variable gets two at consecutive levels,
// the current one and its `next`. The encoder keeps the maps between
// names, indices and levels, the cubes and projection arrays of each kind
// of variable, the current/next permutations, and evaluates expressions
// into ADD arrays, ADDs and BDDs.
#ifndef CORE_ENC_BDD_BDD_ENC_H
#define CORE_ENC_BDD_BDD_ENC_H

#include <set>
#include <unordered_map>
#include <vector>

#include "core/dd/VarsHandler.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bool/BoolEnc.h"

class OrdGroups;

/* Kinds of BddEnc_get_vars_cube, a bit mask. */
enum {
  BDD_ENC_STATE_CUR = 1,
  BDD_ENC_STATE_NEXT = 2,
  BDD_ENC_INPUT = 4,
  BDD_ENC_FROZEN = 8,
};

class BddEnc : public BoolEncClient {
 public:
  BddEnc(SymbTable_ptr st, BoolEnc* boolEnc, VarsHandler* vh);
  ~BddEnc() override;
  void commit_layer(const char* layerName) override;
  void remove_layer(const char* layerName) override;

  TypeChecker_ptr typeChecker;
  VarsHandler* varsHandler;  // not owned
  DdManager* dd;             // not owned
  BddEncCache_ptr cache;

  int inputVarsNum = 0;
  int stateVarsNum = 0;  // current and next counted apart
  int frozenVarsNum = 0;
  std::vector<node_ptr> index2name;
  std::unordered_map<node_ptr, int> name2index;
  std::vector<int> current2next;
  std::vector<int> next2current;
  /* Projection BDDs in creation order (removed entries compacted away). */
  std::vector<bdd_handle> inputVars, stateVars, nextStateVars, frozenVars, stateFrozenVars,
      allCurrentVars;
  std::set<int> gaps;  // indices freed by removed variables
  int levelsUsed = 0;

  add_handle inputCubeAdd, stateCubeAdd, nextCubeAdd, frozenCubeAdd;
  bdd_handle inputCube = nullptr, stateCube = nullptr, nextCube = nullptr, frozenCube = nullptr,
             stateFrozenCube = nullptr;
  bool constantRequired = false;
  add_handle inputMaskAdd = nullptr, stateMaskAdd = nullptr, stateInputMaskAdd = nullptr;
  bdd_handle inputMask = nullptr, stateMask = nullptr, stateInputMask = nullptr;
  std::unordered_set<add_handle> checkedAdds;  // each referenced once
  int reorderingsAtReset = 0;                   // package count at the last reset
  OrdGroups* ordGroups = nullptr;               // initial order, owned copy
};
typedef BddEnc* BddEnc_ptr;

/* With ordering groups, every commit imposes their order on the variables
   encoded so far (the encoder keeps a copy). */
BddEnc_ptr BddEnc_create(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler* dd_vars_hndr,
                         OrdGroups* ord_groups);
void BddEnc_destroy(BddEnc_ptr self);

DdManager* BddEnc_get_dd_manager(const BddEnc* self);
VarsHandler* BddEnc_get_dd_vars_handler(const BddEnc* self);
node_ptr BddEnc_get_var_name_from_index(const BddEnc* self, int index);
bool BddEnc_has_var_at_index(const BddEnc* self, int index);
int BddEnc_get_var_index(BddEnc_ptr self, node_ptr name);
int BddEnc_get_state_vars_num(const BddEnc* self);
int BddEnc_get_input_vars_num(const BddEnc* self);
int BddEnc_get_frozen_vars_num(const BddEnc* self);

/* Cubes: referenced, the caller releases them. */
bdd_handle BddEnc_get_state_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_next_state_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_input_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_frozen_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_state_next_frozen_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int kinds);
bdd_handle BddEnc_get_vars_cube_with_next(BddEnc_ptr self, Set_t vars);
bdd_handle BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int kinds);

/* Permutations: new referenced handles. */
bdd_handle BddEnc_state_var_to_next_state_var(BddEnc_ptr self, bdd_handle bdd);
bdd_handle BddEnc_next_state_var_to_state_var(BddEnc_ptr self, bdd_handle bdd);
add_handle BddEnc_state_var_to_next_state_var_add(BddEnc_ptr self, add_handle add);
add_handle BddEnc_next_state_var_to_state_var_add(BddEnc_ptr self, add_handle add);
bdd_handle BddEnc_bdd_with_polarity(BddEnc_ptr self, bdd_handle bdd, int polarity);
add_handle BddEnc_add_with_polarity(BddEnc_ptr self, add_handle add, int polarity);

/* Evaluation. */
AddArray_ptr BddEnc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context);
add_handle BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context);
bdd_handle BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context);
add_handle BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context);
int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context);
add_handle BddEnc_get_constant_add(BddEnc_ptr self, node_ptr constant);
void BddEnc_clean_evaluation_cache(BddEnc_ptr self);
add_handle BddEnc_get_var_mask_add(BddEnc_ptr self, node_ptr var);
add_handle BddEnc_get_input_vars_mask_add(BddEnc_ptr self);
add_handle BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self);
add_handle BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self);
bdd_handle BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self);
bdd_handle BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self);
bdd_handle BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self);
add_handle BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_handle add);
add_handle BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_handle add);
add_handle BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_handle add);
bdd_handle BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle bdd);
bdd_handle BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_handle bdd);
bdd_handle BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle bdd);

/* Internal to the encoder's files. */
AddArray_ptr bdd_enc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context);
bool bdd_enc_is_bit_vector(BddEnc_ptr self, node_ptr expr, node_ptr context, bool* is_signed);
bool bdd_enc_is_var_in_cube(BddEnc_ptr self, node_ptr var, add_handle cube);
void bdd_enc_clear_masks(BddEnc_ptr self, bool input, bool state);

#endif
