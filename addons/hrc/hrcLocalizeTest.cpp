// The localisation self-test: localisation on every subset of a model's
// variables, and the flattening steps of the hierarchy, each reported.
#include <cstdio>
#include <memory>

#include "addons/hrc/hrcLocalize.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/hrc/HrcFlattener.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

struct TableDeleter {
  void operator()(SymbTable* st) const { SymbTable_destroy(st); }
};
using OwnedTable = std::unique_ptr<SymbTable, TableDeleter>;
struct TreeDeleter {
  void operator()(HrcNode* n) const { HrcNode_destroy_recur(n); }
};
struct FsmDeleter {
  void operator()(SexpFsm* f) const { SexpFsm_destroy(f); }
};
struct FlatDeleter {
  void operator()(FlatHierarchy* f) const { FlatHierarchy_destroy(f); }
};
struct FlattenerDeleter {
  void operator()(HrcFlattener* f) const { HrcFlattener_destroy(f); }
};

// Containment in both directions means equal membership, whatever order the members were added in:
// {a, b} and {b, a} count as the same set.
bool same_members(Set_t a, Set_t b) { return Set_contains(a, b) && Set_contains(b, a); }

}  // namespace

// Builds the subsets with exactly `size` members by extending those with one fewer. For {a, b, c}
// and size 2, a gives ab and ac, b adds only bc because ba is already there, and c adds nothing. A
// size above that of the set gives an empty vector. The caller owns every returned set and must
// release it.
std::vector<Set_t> hrc_localize_subsets(Set_t set, int size) {
  std::vector<Set_t> result;
  if (size <= 0) {
    // Size 0 has one subset, the empty set. Returning no set here would leave the recursion
    // nothing to extend, and every larger size would come out empty.
    result.push_back(Set_make_empty());
    return result;
  }
  std::vector<Set_t> smaller = hrc_localize_subsets(set, size - 1);
  for (Set_t base : smaller) {
    Set_Iterator_t it;
    SET_FOREACH(set, it) {
      node_ptr m = Set_iter_get_member(it);
      if (Set_is_member(base, m)) continue;
      // The member goes into a copy, because `base` is extended again with the next member.
      Set_t grown = Set_add_member(Set_copy(base), m);
      bool seen = false;
      for (Set_t other : result)
        if (same_members(other, grown)) {
          seen = true;
          break;
        }
      // A duplicate is released at once, as nothing else refers to it; a new set passes to
      // `result`.
      if (seen) Set_release(grown);
      else result.push_back(grown);
    }
    Set_release(base);
  }
  return result;
}

void Hrc_localize_test(VamorEnv* env, bool powerset, const char* file_name) {
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  auto* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  FILE* err = StreamMgr_get_error_stream(streams);
  auto* root = VamorEnv_has_value(env, ENV_HRC_HIERARCHY)
                   ? static_cast<HrcNode_ptr>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY))
                   : nullptr;
  // The hierarchy exists from start-up; reading a model gives it a table.
  if (root == nullptr || HrcNode_get_symbol_table(root) == nullptr)
    ErrorMgr_report_error(errmgr, "The hierarchy has not been built yet\n");
  // `root` is not tested again after the check above, so the code from here on relies on
  // ErrorMgr_report_error not returning.
  SymbTable* st = HrcNode_get_symbol_table(root);

  if (powerset) {
    std::fprintf(err, "Localization on powerset:\n");
    SymbLayer* model = SymbTable_get_layer(st, "model");
    if (model == nullptr) ErrorMgr_report_error(errmgr, "The model has no layer \"model\"\n");
    SymbLayerIter iter;
    SymbLayer_gen_iter(model, &iter, KIND_MASK_VARS);
    Set_t vars = SymbLayer_iter_to_set(model, iter);
    struct Release {
      Set_t s;
      ~Release() { Set_release(s); }
    } release{vars};
    // The bound is inclusive so that the full set is tested too. Three variables give 1 + 3 + 3 +
    // 1 = 8 subsets, of which the empty one is skipped, and each further variable doubles the
    // number.
    for (int k = 0; k <= Set_get_size(vars); ++k) {
      std::vector<Set_t> subsets = hrc_localize_subsets(vars, k);
      // The guard refers to `subsets`, so it must be declared after it: reverse destruction then
      // releases the sets while the vector still exists.
      struct ReleaseAll {
        std::vector<Set_t>& v;
        ~ReleaseAll() {
          for (Set_t s : v) Set_release(s);
        }
      } release_all{subsets};
      for (Set_t subset : subsets) {
        if (Set_is_empty(subset)) continue;
        std::fprintf(err, "Testing localizer on subset ");
        Set_print(subset, MasterPrinter_get_wff(env), err, nullptr, nullptr);
        std::fprintf(err, ": ");
        std::unique_ptr<HrcNode, TreeDeleter> tree(Hrc_localize(root, subset, true));
        OwnedTable table(SymbTable_create(env));
        std::unique_ptr<SexpFsm, FsmDeleter> fsm(HrcFlattener_flatten_hierarchy_to_fsm(env, tree.get(), table.get(), nullptr));
        // The machine is destroyed before "OK" is printed, so that line also covers its
        // destruction. The table and the tree it was built from go afterwards, at the end of the
        // iteration.
        fsm.reset();
        std::fprintf(err, "OK\n");
      }
    }
    return;
  }

  std::fprintf(err, "Step 1 (FH creation): ");
  {
    // Every step flattens into a table of its own, so none depends on symbols an earlier step has
    // entered. The block ends before "OK" is printed, which makes the clean-up part of the step.
    OwnedTable table(SymbTable_create(env));
    std::unique_ptr<FlatHierarchy, FlatDeleter> fh(HrcFlattener_flatten_hierarchy_to_flat(env, root, table.get(), nullptr));
  }
  std::fprintf(err, "OK\n");
  std::fprintf(err, "Step 2 (SEXPFSM creation): ");
  {
    OwnedTable table(SymbTable_create(env));
    std::unique_ptr<SexpFsm, FsmDeleter> fsm(HrcFlattener_flatten_hierarchy_to_fsm(env, root, table.get(), nullptr));
  }
  std::fprintf(err, "OK\n");
  std::fprintf(err, "Step 3 (ST population): ");
  {
    OwnedTable table(SymbTable_create(env));
    std::unique_ptr<HrcFlattener, FlattenerDeleter> f(HrcFlattener_create(env, root, table.get(), nullptr));
    HrcFlattener_flatten_hierarchy(f.get());
  }
  std::fprintf(err, "OK\n");
  std::fprintf(err, "Step 4 (FH dumping): ");
  {
    FILE* out = err;
    if (file_name != nullptr) {
      out = std::fopen(file_name, "w");
      if (out == nullptr) ErrorMgr_report_error(errmgr, "Unable to open file \"%s\" for writing\n", file_name);
    }
    struct Close {
      FILE* f;
      FILE* err;
      ~Close() {
        // Only a file opened here is closed. The shared error stream is just flushed, since the
        // final "OK" is still to be written to it.
        if (f != err) std::fclose(f);
        else std::fflush(f);
      }
    } close{out, err};
    OwnedTable table(SymbTable_create(env));
    std::unique_ptr<HrcFlattener, FlattenerDeleter> f(HrcFlattener_create(env, root, table.get(), nullptr));
    // Declared after `f`, so it runs while the flattener is still alive. It asks for the flat
    // hierarchy at that moment, because the hierarchy may appear only during the calls below, and
    // accepts that there is none.
    struct FreeFlat {
      HrcFlattener* f;
      ~FreeFlat() {
        if (HrcFlattener_get_flat_hierarchy(f) != nullptr) FlatHierarchy_destroy(HrcFlattener_get_flat_hierarchy(f));
      }
    } free_flat{f.get()};
    HrcFlattener_populate(f.get());
    HrcFlattener_write_flat_model(f.get(), out);
    std::fflush(out);
  }
  std::fprintf(err, "OK\n");
}
