// Writing the monolithic machine of the pipeline as a flat model.
#include <vector>

#include "addons/korlix/korlix.h"
#include "addons/korlix/korlixFsmServices.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileWrite.h"
#include "core/node/NodePkg.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"

void kor_lix_utils_write_flat_model(VamorEnv* env, SymbTable* st, const char* const* layers, int layer_count,
                                    SexpFsm* fsm, FILE* out, PropDb* db) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  FlatHierarchy* fh = FlatHierarchy_copy(SexpFsm_get_hierarchy(fsm));
  if (db != nullptr) {
    // The CTL, LTL and invariant properties of the database, in the
    // database's order (so that an index means the same property in the
    // written model), each as (formula . name); other kinds have no section
    // the flat model can hold for them here.
    std::vector<node_ptr> lists[3];
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      Prop* p = PropDb_get_prop_at_index(db, i);
      const int type = korlix_prop_get_type(p);
      const int slot = type == Prop_Ctl ? 0 : type == Prop_Ltl ? 1 : type == Prop_Invar ? 2 : -1;
      if (slot < 0) continue;
      lists[slot].push_back(NodeMgr_find_node(nodes, type == Prop_Ctl ? SPEC : type == Prop_Ltl ? LTLSPEC : INVARSPEC,
                                              korlix_prop_get_expr(p), korlix_prop_get_name(p)));
    }
    node_ptr built[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k)
      for (auto it = lists[k].rbegin(); it != lists[k].rend(); ++it) built[k] = NodeMgr_cons(nodes, *it, built[k]);
    FlatHierarchy_set_spec(fh, built[0]);
    FlatHierarchy_set_ltlspec(fh, built[1]);
    FlatHierarchy_set_invarspec(fh, built[2]);
  }
  array_t* names = array_alloc(const char*, layer_count);
  for (int i = 0; i < layer_count; ++i) array_insert_last(const char*, names, layers[i]);
  Compile_write_flat_model(env, out, st, names, "MODULE main", fh, false);
  array_free(names);
  FlatHierarchy_destroy(fh);
}
