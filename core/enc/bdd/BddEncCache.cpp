// The BDD encoder's memo of constants, variables and evaluations.
#include "core/enc/bdd/BddEncCache.h"

#include <vector>

#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/node/Set.h"
#include "core/opt/OptsHandler.h"

#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Keeps ADDs for the encoder by reference: a table takes its own reference when an entry comes in,
// a lookup returns a further one for the caller to free, and removal gives the table's back.
// Evaluations differ, since the cache takes over the array it is given and hands out duplicates.
// Keys are node pointers, so an entry is found again when the same node object is presented.
// drop_array is the common way out for evaluation entries, because an entry may be the
// BDD_ENC_EVALUATING marker, which is no array and must not reach AddArray_destroy.
void drop_array(BddEncCache_ptr self, AddArray_ptr a) {
  if (a != nullptr && a != BDD_ENC_EVALUATING) AddArray_destroy(self->dd, a);
}

/* Whether evaluations are remembered at all. */
bool caching(BddEncCache_ptr self) {
  VamorEnv* env = SymbTable_get_environment(self->symbTable);
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  return OptsHandler_get_bool_option_value(opts, "enable_sexp2bdd_caching");
}

/* Whether the evaluation stored under `key` (a context node or a flat name)
   depends on one of the symbols: through the variables and DEFINE names it
   reaches, or by being one of them when it reaches none. */
bool depends_on(BddEncCache_ptr self, node_ptr key, const std::unordered_set<node_ptr>& symbols) {
  node_ptr expr = key, ctx = nullptr;
  // Two key forms reach the table: bdd_enc_eval stores under a CONTEXT node that pairs context and
  // expression, eval_symbol under a bare flat name, for which the context stays null.
  if (node_get_type(key) == CONTEXT) {
    ctx = car(key);
    expr = cdr(key);
  }
  Set_t deps = Compile_get_expression_dependencies_by_kind(self->symbTable, expr, ctx,
                                                           DEP_FILTER_ALL_VARS | DEP_FILTER_DEFINES, false);
  bool hit = Set_is_empty(deps) && symbols.count(key) != 0;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) hit = hit || symbols.count(Set_iter_get_member(it)) != 0;
  Set_release(deps);
  return hit;
}

}  // namespace

BddEncCache_ptr BddEncCache_create(SymbTable_ptr st, DdManager* dd) {
  BddEncCache_ptr self = new BddEncCache();
  self->symbTable = st;
  self->dd = dd;
  return self;
}

void BddEncCache_destroy(BddEncCache_ptr self, bool release) {
  if (release) {
    for (auto& kv : self->constants) add_free(self->dd, kv.second);
    for (auto& kv : self->vars) add_free(self->dd, kv.second);
  }
  // Evaluation arrays are destroyed whatever `release` says, so the manager must still be alive at
  // this call.
  for (auto& kv : self->evaluations) drop_array(self, kv.second);
  delete self;
}

void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr constant, add_handle add) {
  // A missing count starts at 0, so the first declaring layer makes it 1 and stores the ADD. A
  // second layer raises it to 2, and the ADD passed then is ignored and stays with its caller.
  if (++self->constantLayers[constant] == 1) self->constants[constant] = add_dup(self->dd, add);
}

void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr constant) {
  auto it = self->constantLayers.find(constant);
  if (it == self->constantLayers.end()) return;
  // With two layers, the first removal goes from 2 to 1 and stops here; the second reaches 0 and
  // erases from both tables. They thus hold the same keys, which is why the find below needs no
  // test.
  if (--it->second > 0) return;
  self->constantLayers.erase(it);
  auto c = self->constants.find(constant);
  add_free(self->dd, c->second);
  self->constants.erase(c);
}

bool BddEncCache_is_constant_encoded(const BddEncCache* self, node_ptr constant) {
  return self->constants.count(constant) != 0;
}

add_handle BddEncCache_lookup_constant(BddEncCache_ptr self, node_ptr constant) {
  auto it = self->constants.find(constant);
  return it == self->constants.end() ? nullptr : add_dup(self->dd, it->second);
}

void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr var, add_handle add) {
  // The next-state form of a variable may be a key of its own, but the symbol table is asked about
  // the plain variable, so NEXT is stripped for the check while the entry stays under `var` as
  // given.
  node_ptr plain = node_get_type(var) == NEXT ? car(var) : var;
  if (!SymbTable_is_symbol_var(self->symbTable, plain)) {
    VamorEnv* env = SymbTable_get_environment(self->symbTable);
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "BddEncCache_new_boolean_var: trying to encode a new var not "
                            "previously declared");
  }
  auto it = self->vars.find(var);
  if (it != self->vars.end()) add_free(self->dd, it->second);
  self->vars[var] = add_dup(self->dd, add);
}

void BddEncCache_remove_var(BddEncCache_ptr self, node_ptr var) {
  auto it = self->vars.find(var);
  if (it == self->vars.end()) return;
  add_free(self->dd, it->second);
  self->vars.erase(it);
}

bool BddEncCache_is_var_encoded(const BddEncCache* self, node_ptr var) {
  return self->vars.count(var) != 0;
}

add_handle BddEncCache_lookup_var(BddEncCache_ptr self, node_ptr var) {
  auto it = self->vars.find(var);
  return it == self->vars.end() ? nullptr : add_dup(self->dd, it->second);
}

void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr expr, AddArray_ptr add_array) {
  if (!caching(self)) {
    drop_array(self, add_array);
    return;
  }
  auto it = self->evaluations.find(expr);
  if (it != self->evaluations.end()) {
    drop_array(self, it->second);
    it->second = add_array;
  } else {
    self->evaluations.emplace(expr, add_array);
  }
}

void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr expr) {
  auto it = self->evaluations.find(expr);
  if (it == self->evaluations.end()) return;
  drop_array(self, it->second);
  self->evaluations.erase(it);
}

AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr expr) {
  auto it = self->evaluations.find(expr);
  if (it == self->evaluations.end()) return nullptr;
  // The marker goes out as it is: it is a pointer made from -1, and duplicating it would read
  // memory that is no array.
  if (it->second == BDD_ENC_EVALUATING) return BDD_ENC_EVALUATING;
  return AddArray_duplicate(self->dd, it->second);
}

void BddEncCache_clean_evaluation(BddEncCache_ptr self) {
  for (auto& kv : self->evaluations) drop_array(self, kv.second);
  self->evaluations.clear();
}

void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols) {
  std::unordered_set<node_ptr> set;
  ListIter_ptr iter;
  NODE_LIST_FOREACH(symbols, iter) set.insert(NodeList_elem_at(symbols, iter));
  // With no symbols nothing can match, so the dependency computation for each entry is spared.
  if (set.empty()) return;
  /* The keys to drop are collected first and erased afterwards: erasing
     while walking the table would invalidate the walk. */
  std::vector<node_ptr> doomed;
  for (auto& kv : self->evaluations)
    if (depends_on(self, kv.first, set)) doomed.push_back(kv.first);
  for (node_ptr k : doomed) BddEncCache_remove_evaluation(self, k);
}
