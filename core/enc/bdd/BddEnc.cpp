// The BDD encoder's variables, layers, cubes and permutations.
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/BddEncOrder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

namespace {

constexpr int kInitialSize = 4096;

/* Dynamic reordering is suspended while variables are created at computed
   levels: a reordering between two creations would move the level that
   the next-state variable of a state variable must take. It resumes with
   its method on every way out. */
class SuspendReordering {
 public:
  explicit SuspendReordering(DdManager* dd) : dd_(dd) {
    on_ = dd_->dd->reorderingStatus(&method_);
    if (on_) dd_->dd->autodynDisable();
  }
  ~SuspendReordering() {
    if (on_) dd_->dd->autodynEnable(method_);
  }
  SuspendReordering(const SuspendReordering&) = delete;
  SuspendReordering& operator=(const SuspendReordering&) = delete;

 private:
  DdManager* dd_;
  ddpkg::Reorder method_ = ddpkg::Reorder::Same;
  bool on_ = false;
};

/* Logs a text naming a variable when "verbose_level" is above 4. */
void log_var(BddEnc* self, const char* what, node_ptr name, int index, const char* kind) {
  Logger* lg = BddEnc_logger(self);
  if (BddEnc_verbosity(self) <= 4 || lg == nullptr) return;
  char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(self->environment()), name);
  Logger_log(lg, "BddEnc: %s %s\n  BDD %svariable index %d, level %d\n", what, text, kind, index,
             dd_level_of_index(self->dd, index));
  std::free(text);
}

void clear_bdd(DdManager* dd, bdd_handle& h) {
  if (h != nullptr) bdd_free(dd, h);
  h = nullptr;
}
void clear_add(DdManager* dd, add_handle& h) {
  if (h != nullptr) add_free(dd, h);
  h = nullptr;
}

void grow(BddEnc* self, int index) {
  const size_t need = static_cast<size_t>(index) + 1;
  if (need <= self->index2name.size()) return;
  const size_t size = std::max(need, self->index2name.size() * 2);
  self->index2name.resize(size, nullptr);
  /* positions without a variable map to themselves, so that a permutation
     never moves a variable the encoder does not know into another one */
  for (size_t i = self->current2next.size(); i < size; ++i) {
    self->current2next.push_back(static_cast<int>(i));
    self->next2current.push_back(static_cast<int>(i));
  }
}

/* The index at a level, creating variables at the bottom of the order
   until the level exists. */
int index_at_level(BddEnc* self, int level) {
  /* the BDD variable alone: its ADD would be a node made to be dropped
     (past the package's last index the ADD call reports the limit) */
  while (dd_get_var_count(self->dd) <= level) {
    const int index = dd_get_var_count(self->dd);
    if (static_cast<std::uint32_t>(index) > ddpkg::kMaxIndex) add_free(self->dd, add_new_var_with_index(self->dd, index));
    bdd_free(self->dd, bdd_new_var_with_index(self->dd, index));
  }
  return dd_get_index_at_level(self->dd, level);
}

void name_index(BddEnc* self, node_ptr name, int index) {
  grow(self, index);
  self->index2name[index] = name;
  self->name2index[name] = index;
}

/* Variables join their cube when the commit ends (flush_cubes): one
   conjunction per cube and commit, instead of one per variable, each of
   which would walk the whole cube. */
void conjoin_cube(BddEnc* self, add_handle& cube, add_handle var) {
  self->pendingCubeVars.emplace_back(&cube, add_dup(self->dd, var));
}

/* The positive cube (TRUE and FALSE leaves) of the variables at the
   indices, made a node at a time from the deepest level up: each node goes
   on top of the part below it, where conjoining the variables one by one
   took an operation (a recursion, computed-table entries) for each. */
add_handle cube_of_indices(BddEnc* self, const std::vector<int>& indices) {
  DdManager* dd = self->dd;
  // deepest first, each level read once
  std::vector<std::pair<int, int>> by_level;  // (level, index)
  by_level.reserve(indices.size());
  for (int i : indices) by_level.emplace_back(dd_level_of_index(dd, i), i);
  std::sort(by_level.begin(), by_level.end(), std::greater<>());
  by_level.erase(std::unique(by_level.begin(), by_level.end()), by_level.end());
  add_handle cube = add_true(dd);
  for (const auto& [level, i] : by_level) {
    add_handle n = nullptr;
    try {
      n = dd_make_node(dd, i, cube, dd->dd->addFalse());
    } catch (...) {
      add_free(dd, cube);
      throw;
    }
    add_free(dd, cube);
    cube = n;
  }
  return cube;
}

/* The new variables of each cube make one cube of their own, which meets
   the cube in one conjunction. */
void flush_cubes(BddEnc* self) {
  DdManager* dd = self->dd;
  auto& pending = self->pendingCubeVars;
  // grouped by cube, in the order of each cube's first variable
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> indices;
  for (size_t i = 0; i < pending.size();) {
    add_handle* cube = pending[i].first;
    const size_t first = i;
    indices.clear();
    for (; i < pending.size() && pending[i].first == cube; ++i) indices.push_back(add_top_index(dd, pending[i].second));
    add_handle batch = cube_of_indices(self, indices);
    add_and_accumulate(dd, cube, batch);
    add_free(dd, batch);
    // released only now: an error above leaves them to the destructor
    for (size_t k = first; k < i; ++k) {
      add_free(dd, pending[k].second);
      pending[k].second = nullptr;
    }
  }
  pending.clear();
}

/* Creates the ADD and BDD variable of `name` at `index`, records it in the
   cache and the name maps, and returns the BDD (referenced once). */
bdd_handle make_var(BddEnc* self, node_ptr name, int index, add_handle* add) {
  /* the ADD of a Boolean variable has the TRUE and FALSE leaves: made as
     its one node, not converted from the BDD (an operation each) */
  bdd_handle b = bdd_new_var_with_index(self->dd, index);
  *add = dd_make_node(self->dd, index, self->dd->dd->addTrue(), self->dd->dd->addFalse());
  BddEncCache_new_boolean_var(self->cache, name, *add);
  name_index(self, name, index);
  return b;
}

void push(BddEnc* self, std::vector<bdd_handle>& arr, bdd_handle b) { arr.push_back(bdd_dup(self->dd, b)); }

void add_state_var(BddEnc* self, node_ptr name, int c, int n) {
  log_var(self, "creating state variable", name, c, "");
  add_handle ac, an;
  bdd_handle bc = make_var(self, name, c, &ac);
  push(self, self->stateVars, bc);
  push(self, self->stateFrozenVars, bc);
  push(self, self->allCurrentVars, bc);
  bdd_free(self->dd, bc);
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(self->environment(), ENV_NODE_MGR));
  node_ptr next = NodeMgr_find_node(nm, NEXT, name, nullptr);
  Logger* lg = BddEnc_logger(self);
  if (BddEnc_verbosity(self) > 4 && lg != nullptr)
    Logger_log(lg, "  BDD next state variable index %d, level %d\n", n, dd_level_of_index(self->dd, n));
  bdd_handle bn = make_var(self, next, n, &an);
  push(self, self->nextStateVars, bn);
  bdd_free(self->dd, bn);
  self->stateVarsNum += 2;
  clear_bdd(self->dd, self->stateCube);
  clear_bdd(self->dd, self->stateFrozenCube);
  clear_bdd(self->dd, self->nextCube);
  conjoin_cube(self, self->stateCubeAdd, ac);
  conjoin_cube(self, self->nextCubeAdd, an);
  add_free(self->dd, ac);
  add_free(self->dd, an);
  self->current2next[c] = n;
  self->next2current[n] = c;
  bdd_enc_clear_masks(self, false, true);
}

void add_single_var(BddEnc* self, node_ptr name, int i, bool frozen) {
  add_handle a;
  bdd_handle b = make_var(self, name, i, &a);
  if (frozen) {
    clear_bdd(self->dd, self->frozenCube);
    clear_bdd(self->dd, self->stateFrozenCube);
    conjoin_cube(self, self->frozenCubeAdd, a);
    push(self, self->frozenVars, b);
    push(self, self->stateFrozenVars, b);
    ++self->frozenVarsNum;
  } else {
    clear_bdd(self->dd, self->inputCube);
    conjoin_cube(self, self->inputCubeAdd, a);
    push(self, self->inputVars, b);
    ++self->inputVarsNum;
  }
  push(self, self->allCurrentVars, b);
  bdd_free(self->dd, b);
  add_free(self->dd, a);
  self->current2next[i] = i;
  self->next2current[i] = i;
  bdd_enc_clear_masks(self, !frozen, frozen);
}

/* Releases the entry of the array whose variable is `index`. */
void remove_from_array(BddEnc* self, int index, std::vector<bdd_handle>& arr) {
  for (bdd_handle& b : arr) {
    if (b != nullptr && bdd_top_index(self->dd, b) == index) {
      bdd_free(self->dd, b);
      b = nullptr;
      return;
    }
  }
}

void compact(std::vector<bdd_handle>& arr) { arr.erase(std::remove(arr.begin(), arr.end(), nullptr), arr.end()); }

void forget_index(BddEnc* self, node_ptr name, int index) {
  bdd_enc_add_gap(self, index);
  BddEncCache_remove_var(self->cache, name);
  self->index2name[index] = nullptr;
  self->current2next[index] = index;
  self->next2current[index] = index;
  self->name2index[name] = 0;
}

void remove_cube_var(BddEnc* self, add_handle& cube, node_ptr name) {
  add_handle v = BddEncCache_lookup_var(self->cache, name);
  add_handle d = add_cube_diff(self->dd, cube, v);
  add_free(self->dd, cube);
  add_free(self->dd, v);
  cube = d;
}

void remove_var(BddEnc* self, node_ptr name) {
  const int i = self->name2index[name];
  if (SymbTable_is_symbol_state_var(self->symbTable, name)) {
    NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(self->environment(), ENV_NODE_MGR));
    node_ptr next = NodeMgr_find_node(nm, NEXT, name, nullptr);
    const int n = self->name2index[next];
    remove_cube_var(self, self->stateCubeAdd, name);
    remove_cube_var(self, self->nextCubeAdd, next);
    clear_bdd(self->dd, self->stateCube);
    clear_bdd(self->dd, self->stateFrozenCube);
    clear_bdd(self->dd, self->nextCube);
    remove_from_array(self, i, self->stateVars);
    remove_from_array(self, i, self->stateFrozenVars);
    remove_from_array(self, i, self->allCurrentVars);
    remove_from_array(self, n, self->nextStateVars);
    forget_index(self, name, i);
    forget_index(self, next, n);
    self->stateVarsNum -= 2;
    bdd_enc_clear_masks(self, false, true);
  } else if (SymbTable_is_symbol_frozen_var(self->symbTable, name)) {
    remove_cube_var(self, self->frozenCubeAdd, name);
    clear_bdd(self->dd, self->frozenCube);
    clear_bdd(self->dd, self->stateFrozenCube);
    remove_from_array(self, i, self->frozenVars);
    remove_from_array(self, i, self->stateFrozenVars);
    remove_from_array(self, i, self->allCurrentVars);
    forget_index(self, name, i);
    --self->frozenVarsNum;
    bdd_enc_clear_masks(self, false, true);
  } else {
    remove_cube_var(self, self->inputCubeAdd, name);
    clear_bdd(self->dd, self->inputCube);
    remove_from_array(self, i, self->inputVars);
    remove_from_array(self, i, self->allCurrentVars);
    forget_index(self, name, i);
    --self->inputVarsNum;
    bdd_enc_clear_masks(self, true, false);
  }
}

std::vector<node_ptr> layer_symbols(SymbLayer_ptr layer, uint32_t mask, bool bool_only) {
  std::vector<node_ptr> res;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  if (bool_only) SymbLayer_iter_set_filter(layer, &iter, SymbLayer_iter_filter_bool_vars, nullptr);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter))
    res.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  return res;
}

/* The layer and its companion "<name>_bool" when the table has it. */
std::vector<SymbLayer_ptr> layer_pair(BddEnc* self, const char* layerName) {
  std::vector<SymbLayer_ptr> res;
  SymbLayer_ptr l = SymbTable_get_layer(self->symbTable, layerName);
  if (l != nullptr) res.push_back(l);
  const std::string b = std::string(layerName) + "_bool";
  SymbLayer_ptr lb = SymbTable_get_layer(self->symbTable, b.c_str());
  if (lb != nullptr) res.push_back(lb);
  return res;
}

bdd_handle lazy_bdd(BddEnc* self, bdd_handle& bdd, add_handle add) {
  if (add == nullptr) return nullptr;
  if (bdd == nullptr) bdd = add_to_bdd(self->dd, add);
  return bdd_dup(self->dd, bdd);
}

}  // namespace

int BddEnc_verbosity(BddEnc_ptr self) {
  if (self->scopeVerbosity >= 0) return self->scopeVerbosity;
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(self->environment(), ENV_OPTS_HANDLER));
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}

Logger* BddEnc_logger(BddEnc_ptr self) {
  if (self->scopeVerbosity >= 0) return self->scopeLogger;
  VamorEnv* env = self->environment();
  return VamorEnv_has_value(env, ENV_LOGGER) ? static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)) : nullptr;
}

BddEncLogScope::BddEncLogScope(BddEnc_ptr enc)
    : enc_(enc), verbosity_(enc->scopeVerbosity), logger_(enc->scopeLogger), dd_(enc->dd) {
  const int v = BddEnc_verbosity(enc);
  Logger* lg = BddEnc_logger(enc);
  enc->scopeVerbosity = std::max(v, 0);
  enc->scopeLogger = lg;
}

BddEncLogScope::~BddEncLogScope() {
  enc_->scopeVerbosity = verbosity_;
  enc_->scopeLogger = logger_;
}

BddEnc::BddEnc(SymbTable_ptr st, BoolEnc* be, VarsHandler* vh)
    : BoolEncClient(st, be), typeChecker(SymbTable_get_type_checker(st)), varsHandler(vh),
      dd(VarsHandler_get_dd_manager(vh)) {
  cache = BddEncCache_create(st, dd);
  index2name.assign(kInitialSize, nullptr);
  for (int i = 0; i < kInitialSize; ++i) {
    current2next.push_back(i);
    next2current.push_back(i);
  }
  inputCubeAdd = add_true(dd);
  stateCubeAdd = add_true(dd);
  nextCubeAdd = add_true(dd);
  frozenCubeAdd = add_true(dd);
  /* fresh levels start below those already in the manager */
  levelsUsed = std::max(0, dd_get_var_count(dd) - 1);
  reorderingsAtReset = dd_get_reordering_count(dd);
}

BddEnc::~BddEnc() {
  BddEncLogScope log_scope(this);
  if (ordGroups != nullptr) OrdGroups_destroy(ordGroups);
  /* the handler logs each group it gives back from verbosity 6 */
  if (managerGoesToo && BddEnc_verbosity(this) <= 5) {
    BddEncCache_destroy(cache, false);
    return;
  }
  bdd_enc_release_all_blocks(this);
  for (auto& [cube, var] : pendingCubeVars)
    if (var != nullptr) add_free(dd, var);
  BddEncCache_destroy(cache, true);
  for (auto* arr : {&inputVars, &stateVars, &nextStateVars, &frozenVars, &stateFrozenVars, &allCurrentVars})
    for (bdd_handle b : *arr)
      if (b != nullptr) bdd_free(dd, b);
  for (add_handle* a : {&inputCubeAdd, &stateCubeAdd, &nextCubeAdd, &frozenCubeAdd}) clear_add(dd, *a);
  for (bdd_handle* b : {&inputCube, &stateCube, &nextCube, &frozenCube, &stateFrozenCube}) clear_bdd(dd, *b);
  bdd_enc_clear_masks(this, true, true);
  for (add_handle a : checkedAdds) add_free(dd, a);
}

void BddEnc::commit_layer(const char* layerName) {
  BddEncLogScope log_scope(this);
  Logger* lg = BddEnc_logger(this);
  if (BddEnc_verbosity(this) >= 4 && lg != nullptr) Logger_log(lg, "BddEnc committing layer '%s'\n", layerName);
  BoolEncClient::commit_layer(layerName);
  const std::string boolName = std::string(layerName) + "_bool";
  if (SymbTable_get_layer(symbTable, boolName.c_str()) != nullptr) BoolEncClient::commit_layer(boolName.c_str());

  const std::vector<SymbLayer_ptr> layers = layer_pair(this, layerName);
  for (SymbLayer_ptr l : layers) {
    for (node_ptr c : layer_symbols(l, KIND_CONSTANT, false)) {
      add_handle leaf = add_leaf(dd, c);
      BddEncCache_new_constant(cache, c, leaf);
      add_free(dd, leaf);
    }
  }
  /* Variables in the layer's order: the model's Booleans, then the bits.
     Each Boolean variable, and the bits of each scalar variable, form one
     block of consecutive levels that reordering moves as a whole. */
  /* the variables one after the other, and where each group starts (a
     vector of each group was an allocation a variable) */
  std::vector<node_ptr> vars;
  std::vector<size_t> starts;
  node_ptr last_scalar = nullptr;
  for (SymbLayer_ptr l : layers) {
    for (node_ptr v : layer_symbols(l, KIND_MASK_VARS, true)) {
      node_ptr scalar = BoolEnc_is_var_bit(v) ? BoolEnc_get_scalar_var_from_bit(v) : nullptr;
      if (scalar == nullptr || scalar != last_scalar || starts.empty()) starts.push_back(vars.size());
      vars.push_back(v);
      last_scalar = scalar;
    }
  }
  starts.push_back(vars.size());
  /* room in the name maps and the arrays for every variable made here, at
     most two a name: growing them step by step rehashed the maps over and
     over */
  const size_t made = vars.size();
  name2index.reserve(name2index.size() + 2 * made);
  cache->vars.reserve(cache->vars.size() + 2 * made);
  pendingCubeVars.reserve(pendingCubeVars.size() + 2 * made);
  for (auto* arr : {&stateVars, &nextStateVars, &stateFrozenVars, &allCurrentVars}) arr->reserve(arr->size() + made);
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName);
  SuspendReordering suspended(dd);
  /* An initial order interleaved across the layers dissolves every block
     of the committed layers as soon as the variables exist, and makes the
     ordering groups the blocks: the levels are taken without the blocks,
     which would be made and dissolved at once (not under the verbosities
     that log the blocks made) */
  const bool reshuffled = ordGroups != nullptr && BddEnc_get_reorderings_count(this) == 0;
  const bool levels_only = reshuffled && BddEnc_verbosity(this) <= 4 && bdd_enc_reshuffle_interleaves(this);
  for (size_t g = 0; g + 1 < starts.size(); ++g) {
    const auto first = vars.begin() + static_cast<std::ptrdiff_t>(starts[g]);
    const auto last = vars.begin() + static_cast<std::ptrdiff_t>(starts[g + 1]);
    const bool state = SymbTable_is_symbol_state_var(symbTable, *first);
    const int chunk = state ? 2 : 1;
    const int n = chunk * static_cast<int>(last - first);
    int lev = bdd_enc_remove_gap(this, layer, n, chunk, levels_only);
    std::vector<int>& indices = blocksByLayer[layer].back().indices;
    indices.reserve(indices.size() + static_cast<size_t>(n));
    for (auto it = first; it != last; ++it) {
      node_ptr v = *it;
      const int c = index_at_level(this, lev);
      indices.push_back(c);
      if (state) {
        const int nx = index_at_level(this, lev + 1);
        indices.push_back(nx);
        add_state_var(this, v, c, nx);
      } else {
        const bool frozen = SymbTable_is_symbol_frozen_var(symbTable, v);
        log_var(this, frozen ? "creating frozen variable" : "creating input variable", v, c, frozen ? "" : "input ");
        add_single_var(this, v, c, frozen);
      }
      lev += chunk;
    }
  }
  flush_cubes(this);
  /* the initial order, when one was given, is imposed on what is encoded */
  /* ... unless dynamic reordering has found an order of its own since the
     last reset of the count: imposing the initial order again would undo
     it */
  if (ordGroups != nullptr) {
    if (reshuffled) {
      BddEnc_reshuffle(this, ordGroups);
    } else if (BddEnc_verbosity(this) > 0 && lg != nullptr) {
      Logger_log(lg, "BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n");
    }
  }
}

void BddEnc::remove_layer(const char* layerName) {
  BddEncLogScope log_scope(this);
  const std::vector<SymbLayer_ptr> layers = layer_pair(this, layerName);
  if (SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layerName)) {
    SuspendReordering suspended(dd);
    bdd_enc_release_layer_blocks(this, layer);
  }
  for (SymbLayer_ptr l : layers) {
    for (node_ptr c : layer_symbols(l, KIND_CONSTANT, false)) BddEncCache_remove_constant(cache, c);
    for (node_ptr v : layer_symbols(l, KIND_MASK_VARS, true)) remove_var(this, v);
  }
  for (SymbLayer_ptr l : layers) {
    NodeList_ptr all = NodeList_create();
    for (node_ptr s : layer_symbols(l, KIND_MASK_ALL, false)) NodeList_append(all, s);
    BddEncCache_clean_evaluation_about(cache, all);
    NodeList_destroy(all);
  }
  for (auto* arr : {&inputVars, &stateVars, &nextStateVars, &frozenVars, &stateFrozenVars, &allCurrentVars})
    compact(*arr);
  BoolEncClient::remove_layer(layerName);
  const std::string boolName = std::string(layerName) + "_bool";
  if (BaseEnc_layer_occurs(this, boolName.c_str())) BoolEncClient::remove_layer(boolName.c_str());
}

BddEnc_ptr BddEnc_create(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler* dd_vars_hndr, OrdGroups* ord_groups) {
  const bool some = ord_groups != nullptr && OrdGroups_group_count(ord_groups) > 0;
  return BddEnc_create_with_own_groups(st, bool_enc, dd_vars_hndr, some ? OrdGroups_copy(ord_groups) : nullptr);
}

BddEnc_ptr BddEnc_create_with_own_groups(SymbTable_ptr st, BoolEnc_ptr bool_enc, VarsHandler* dd_vars_hndr,
                                         OrdGroups* ord_groups) {
  BddEnc_ptr self = new BddEnc(st, bool_enc, dd_vars_hndr);
  if (ord_groups != nullptr && OrdGroups_group_count(ord_groups) > 0) self->ordGroups = ord_groups;
  else if (ord_groups != nullptr) OrdGroups_destroy(ord_groups);
  return self;
}
void BddEnc_destroy(BddEnc_ptr self) { delete self; }

DdManager* BddEnc_get_dd_manager(const BddEnc* self) { return self->dd; }
VarsHandler* BddEnc_get_dd_vars_handler(const BddEnc* self) { return self->varsHandler; }
node_ptr BddEnc_get_var_name_from_index(const BddEnc* self, int index) { return self->index2name.at(index); }
bool BddEnc_has_var_at_index(const BddEnc* self, int index) {
  return index >= 0 && static_cast<size_t>(index) < self->index2name.size();
}
int BddEnc_get_var_index(BddEnc_ptr self, node_ptr name) {
  add_handle a = BddEncCache_lookup_var(self->cache, name);
  if (a == nullptr) return -1;
  const int i = add_top_index(self->dd, a);
  add_free(self->dd, a);
  return i;
}
int BddEnc_get_state_vars_num(const BddEnc* self) { return self->stateVarsNum; }
int BddEnc_get_input_vars_num(const BddEnc* self) { return self->inputVarsNum; }
int BddEnc_get_frozen_vars_num(const BddEnc* self) { return self->frozenVarsNum; }

bdd_handle BddEnc_get_state_vars_cube(BddEnc_ptr self) { return lazy_bdd(self, self->stateCube, self->stateCubeAdd); }
bdd_handle BddEnc_get_next_state_vars_cube(BddEnc_ptr self) { return lazy_bdd(self, self->nextCube, self->nextCubeAdd); }
bdd_handle BddEnc_get_input_vars_cube(BddEnc_ptr self) { return lazy_bdd(self, self->inputCube, self->inputCubeAdd); }
bdd_handle BddEnc_get_frozen_vars_cube(BddEnc_ptr self) { return lazy_bdd(self, self->frozenCube, self->frozenCubeAdd); }

bdd_handle BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self) {
  if (self->stateFrozenCube == nullptr) {
    bdd_handle s = BddEnc_get_state_vars_cube(self);
    bdd_handle f = BddEnc_get_frozen_vars_cube(self);
    self->stateFrozenCube = bdd_and(self->dd, s, f);
    bdd_free(self->dd, s);
    bdd_free(self->dd, f);
  }
  return bdd_dup(self->dd, self->stateFrozenCube);
}

bdd_handle BddEnc_get_state_next_frozen_vars_cube(BddEnc_ptr self) {
  bdd_handle sf = BddEnc_get_state_frozen_vars_cube(self);
  bdd_handle n = BddEnc_get_next_state_vars_cube(self);
  bdd_and_accumulate(self->dd, &sf, n);
  bdd_free(self->dd, n);
  return sf;
}

namespace {

void append_bool_vars(BddEnc* self, node_ptr v, std::vector<node_ptr>& out) {
  if (!SymbTable_is_symbol_var(self->symbTable, v)) return;
  if (SymbTable_is_symbol_bool_var(self->symbTable, v)) {
    out.push_back(v);
    return;
  }
  if (BoolEnc_var_encoding(self->boolEnc, v) == nullptr) return;
  NodeList_ptr bits = BoolEnc_get_var_bits(self->boolEnc, v);
  ListIter_ptr it;
  NODE_LIST_FOREACH(bits, it) out.push_back(NodeList_elem_at(bits, it));
  NodeList_destroy(bits);
}

/* The cube of the variables' BDDs, conjoined from the deepest level up: each
   conjunction then puts one node on top of the cube below. In the order of
   the variables a cube of n of them took n conjunctions with growing cubes,
   and the next-state copy of each took a permutation of its own. */
bdd_handle cube_of(BddEnc* self, const std::vector<node_ptr>& vars, int kinds) {
  std::vector<std::pair<int, bdd_handle>> parts;  // (level, variable)
  auto take = [&](bdd_handle b) {
    const bool constant = bdd_is_true(self->dd, b) || bdd_is_false(self->dd, b);
    parts.push_back({constant ? -1 : bdd_top_level(self->dd, b), b});
  };
  for (node_ptr v : vars) {
    bdd_handle b = BddEnc_expr_to_bdd(self, v, nullptr);
    const bool state = SymbTable_is_symbol_state_var(self->symbTable, v);
    if (((kinds & BDD_ENC_INPUT) && SymbTable_is_symbol_input_var(self->symbTable, v)) ||
        ((kinds & BDD_ENC_STATE_CUR) && state) ||
        ((kinds & BDD_ENC_FROZEN) && SymbTable_is_symbol_frozen_var(self->symbTable, v)))
      take(bdd_dup(self->dd, b));
    if ((kinds & BDD_ENC_STATE_NEXT) && state) {
      const int index = bdd_is_true(self->dd, b) || bdd_is_false(self->dd, b)
                            ? -1
                            : dd_get_index_at_level(self->dd, bdd_top_level(self->dd, b));
      bdd_handle var = index >= 0 ? bdd_new_var_with_index(self->dd, index) : nullptr;
      const bool plain = var != nullptr && var == b;
      if (var != nullptr) bdd_free(self->dd, var);
      if (plain) grow(self, index);
      if (plain && index < static_cast<int>(self->current2next.size()))
        take(bdd_new_var_with_index(self->dd, self->current2next[index]));
      else
        take(BddEnc_state_var_to_next_state_var(self, b));
    }
    bdd_free(self->dd, b);
  }
  std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  bdd_handle res = bdd_true(self->dd);
  for (auto& [level, b] : parts) {
    bdd_and_accumulate(self->dd, &res, b);
    bdd_free(self->dd, b);
  }
  return res;
}

}  // namespace

bdd_handle BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int kinds) {
  std::vector<node_ptr> bools;
  Set_Iterator_t it;
  SET_FOREACH(vars, it) append_bool_vars(self, Set_iter_get_member(it), bools);
  return cube_of(self, bools, kinds);
}

bdd_handle BddEnc_get_vars_cube_with_next(BddEnc_ptr self, Set_t vars) {
  std::vector<node_ptr> cur, next;
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    node_ptr v = Set_iter_get_member(it);
    if (node_get_type(v) == NEXT) append_bool_vars(self, car(v), next);
    else append_bool_vars(self, v, cur);
  }
  bdd_handle a = cube_of(self, cur, BDD_ENC_STATE_CUR | BDD_ENC_INPUT | BDD_ENC_FROZEN);
  bdd_handle b = cube_of(self, next, BDD_ENC_STATE_NEXT);
  bdd_and_accumulate(self->dd, &a, b);
  bdd_free(self->dd, b);
  return a;
}

bdd_handle BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int kinds) {
  return cube_of(self, layer_symbols(layer, KIND_MASK_VARS, true), kinds);
}

namespace {
/* The package reads one entry per variable of the manager. */
BddEnc_ptr covered(BddEnc_ptr self) {
  grow(self, dd_get_var_count(self->dd));
  return self;
}
}  // namespace

bdd_handle BddEnc_state_var_to_next_state_var(BddEnc_ptr self, bdd_handle bdd) {
  covered(self);
  return bdd_permute(self->dd, bdd, self->current2next.data());
}
bdd_handle BddEnc_next_state_var_to_state_var(BddEnc_ptr self, bdd_handle bdd) {
  covered(self);
  return bdd_permute(self->dd, bdd, self->next2current.data());
}
add_handle BddEnc_state_var_to_next_state_var_add(BddEnc_ptr self, add_handle add) {
  covered(self);
  return add_permute(self->dd, add, self->current2next.data());
}
add_handle BddEnc_next_state_var_to_state_var_add(BddEnc_ptr self, add_handle add) {
  covered(self);
  return add_permute(self->dd, add, self->next2current.data());
}
bdd_handle BddEnc_bdd_with_polarity(BddEnc_ptr self, bdd_handle bdd, int polarity) {
  return polarity == -1 ? bdd_not(self->dd, bdd) : bdd_dup(self->dd, bdd);
}
add_handle BddEnc_add_with_polarity(BddEnc_ptr self, add_handle add, int polarity) {
  return polarity == -1 ? add_not(self->dd, add) : add_dup(self->dd, add);
}

void bdd_enc_clear_masks(BddEnc_ptr self, bool input, bool state) {
  if (input) {
    clear_add(self->dd, self->inputMaskAdd);
    clear_bdd(self->dd, self->inputMask);
  }
  if (state) {
    clear_add(self->dd, self->stateMaskAdd);
    clear_bdd(self->dd, self->stateMask);
  }
  clear_add(self->dd, self->stateInputMaskAdd);
  clear_bdd(self->dd, self->stateInputMask);
}
