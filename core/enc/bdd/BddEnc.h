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
struct Logger;
struct OStream;
struct BddEncPrintFrame;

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
  /* Runs (first index, count) of indices freed by removed variables,
     sorted by first index; a commit takes its blocks from them first. */
  std::vector<std::pair<int, int>> gaps;
  int levelsUsed = 0;
  /* The blocks of each committed layer: groups of the variables handler
     that dynamic reordering moves as a whole.  `indices` are the variable
     indices of the block in level order when it was made; a forced order
     may split a block into several groups (`groups`). */
  struct Block {
    std::vector<GroupInfo_ptr> groups;
    std::vector<int> indices;
    int chunk = 1;
  };
  std::unordered_map<SymbLayer_ptr, std::vector<Block>> blocksByLayer;

  add_handle inputCubeAdd, stateCubeAdd, nextCubeAdd, frozenCubeAdd;
  bdd_handle inputCube = nullptr, stateCube = nullptr, nextCube = nullptr, frozenCube = nullptr,
             stateFrozenCube = nullptr;
  bool constantRequired = false;
  add_handle inputMaskAdd = nullptr, stateMaskAdd = nullptr, stateInputMaskAdd = nullptr;
  bdd_handle inputMask = nullptr, stateMask = nullptr, stateInputMask = nullptr;
  std::unordered_set<add_handle> checkedAdds;  // each referenced once
  int reorderingsAtReset = 0;                   // package count at the last reset
  OrdGroups* ordGroups = nullptr;               // initial order, owned copy
  /* variables of the running commit waiting to join a cube (referenced) */
  std::vector<std::pair<add_handle*, add_handle>> pendingCubeVars;
  std::vector<BddEncPrintFrame*> printStack;    // nested printings, innermost last
  /* "verbose_level" and the logger as read at the start of the running
     commit or reshuffle (BddEncLogScope); -1 outside them, when each
     message reads the option itself. A commit logs about every variable it
     makes, and reading the option by name for each one cost as much as
     making the variable. */
  int scopeVerbosity = -1;
  Logger* scopeLogger = nullptr;
  /* set when the dd manager and the variables handler are destroyed right
     after the encoder: its end gives back no references, identifiers or
     blocks one by one, since everything goes with the manager */
  bool managerGoesToo = false;
};
typedef BddEnc* BddEnc_ptr;

/* The verbosity and logger of the encoder's environment (those fixed by the
   innermost BddEncLogScope when one is open). */
int BddEnc_verbosity(BddEnc_ptr self);
Logger* BddEnc_logger(BddEnc_ptr self);

/* Fixes the verbosity and the logger for its lifetime; scopes nest. */
class BddEncLogScope {
 public:
  explicit BddEncLogScope(BddEnc_ptr enc);
  ~BddEncLogScope();
  BddEncLogScope(const BddEncLogScope&) = delete;
  BddEncLogScope& operator=(const BddEncLogScope&) = delete;

 private:
  BddEnc_ptr enc_;
  int verbosity_;
  Logger* logger_;
  DdLogScope dd_;
};

/* With ordering groups, every commit imposes their order on the variables
   encoded so far (the encoder keeps a copy). */
BddEnc_ptr BddEnc_create(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler* dd_vars_hndr,
                         OrdGroups* ord_groups);
/* The same, keeping the groups themselves instead of a copy (they are
   destroyed here when there are none). */
BddEnc_ptr BddEnc_create_with_own_groups(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler* dd_vars_hndr,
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

/* Picking: new referenced BDDs of one minterm over the variables of the
   kind (current-state and frozen; input; all current-time). */
bdd_handle BddEnc_pick_one_state(BddEnc_ptr self, bdd_handle states);
bdd_handle BddEnc_pick_one_state_rand(BddEnc_ptr self, bdd_handle states);
bdd_handle BddEnc_pick_one_input(BddEnc_ptr self, bdd_handle inputs);
bdd_handle BddEnc_pick_one_input_rand(BddEnc_ptr self, bdd_handle inputs);
bdd_handle BddEnc_pick_one_state_input(BddEnc_ptr self, bdd_handle si);
bdd_handle BddEnc_pick_one_state_input_rand(BddEnc_ptr self, bdd_handle si);

/* Enumeration into `result` (as many slots as minterms of the kind); 0 on
   success, 1 on failure. */
int BddEnc_pick_all_terms_states(BddEnc_ptr self, bdd_handle states, bdd_handle* result, int size);
int BddEnc_pick_all_terms_inputs(BddEnc_ptr self, bdd_handle inputs, bdd_handle* result, int size);
int BddEnc_pick_all_terms_states_inputs(BddEnc_ptr self, bdd_handle si, bdd_handle* result,
                                        int size);

/* Counting. */
double BddEnc_count_states_of_bdd(BddEnc_ptr self, bdd_handle bdd);
double BddEnc_count_inputs_of_bdd(BddEnc_ptr self, bdd_handle bdd);
double BddEnc_count_states_inputs_of_bdd(BddEnc_ptr self, bdd_handle bdd);
double BddEnc_count_minterms_of_bdd(BddEnc_ptr self, bdd_handle bdd);
double BddEnc_get_minterms_of_bdd(BddEnc_ptr self, bdd_handle bdd);
double BddEnc_get_state_minterms_of_bdd(BddEnc_ptr self, bdd_handle bdd);

/* Printing. The callback replaces the default "%N = %N\n" line. */
typedef void (*VPFBEFNNV)(BddEnc_ptr self, OStream* file, node_ptr symbol, node_ptr value,
                          void* arg);
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only);
void BddEnc_print_bdd_end(BddEnc_ptr self);
int BddEnc_print_bdd(BddEnc_ptr self, bdd_handle bdd, VPFBEFNNV p_fun, OStream* file, void* arg);
void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_handle states, bool changes_only,
                                bool show_defines, VPFBEFNNV p_fun, OStream* file, void* arg);
void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_handle inputs, bool changes_only,
                                VPFBEFNNV p_fun, OStream* file, void* arg);
void BddEnc_print_set_of_trans(BddEnc_ptr self, bdd_handle trans, bool changes_only,
                               VPFBEFNNV p_fun, OStream* file, void* arg);
void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_handle cube, node_ptr list_of_sym,
                               OStream* file);
NodeList_ptr BddEnc_get_vars_in_bdd(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr names);
void BddEnc_print_formula_cubes(BddEnc_ptr self, bdd_handle bdd, OStream* file);
void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr vars, bool use_defines,
                          bool indented, int start_at_column, OStream* out);
void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr formula, bool print_models,
                               bool print_formula, OStream* out);
void enc_print_formula(VamorEnv* env, node_ptr parsed, bool print_models, bool print_formula);

/* Dumping (format 1 dot, 2 daVinci); 0 on success. */
int BddEnc_dump_expr(BddEnc_ptr self, node_ptr parsed, const char* label, int format, FILE* out);
int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr addarray, const char** labels, FILE* out);
int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr addarray, const char** labels,
                                 FILE* out);

/* Prime implicants: one list of (symbol : value) nodes per implicant. */
array_t* BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const array_t* layer_names, bdd_handle formula);

/* Decision diagrams back to expressions.  The assignment list is linked
   through fresh AND cells whose left children are shared EQUAL nodes: the
   caller frees the cells (NodeMgr_free_list style), not the equalities. */
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr symbols,
                               bool only_required, bdd_handle* resulting_bdd);
node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_handle bdd);
node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_handle add, SymbLayer_ptr det_layer);
node_ptr BddEnc_add_to_expr_no_simplify(BddEnc_ptr self, add_handle add, SymbLayer_ptr det_layer);
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_handle bdd, NodeList_ptr vars);
/* Frees the cells of an assignment list. */
void BddEnc_free_assignment_list(BddEnc_ptr self, node_ptr list);

/* Internal to the encoder's files. */
AddArray_ptr bdd_enc_eval(BddEnc_ptr self, node_ptr expr, node_ptr context);
bool bdd_enc_is_bit_vector(BddEnc_ptr self, node_ptr expr, node_ptr context, bool* is_signed);
bool bdd_enc_is_var_in_cube(BddEnc_ptr self, node_ptr var, add_handle cube);
void bdd_enc_clear_masks(BddEnc_ptr self, bool input, bool state);
/* The names of the committed layers as a new array (array_free). */
array_t* bdd_enc_committed_layers_array(BddEnc_ptr self);

#endif
