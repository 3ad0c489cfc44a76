// The BDD encoder's variable order.
#include "core/enc/bdd/BddEncOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/cinit/cinit.h"
#include "core/compile/compileBool.h"
#include "core/compile/compileOutput.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

namespace {

constexpr const char* kSource = "core/enc/bdd/BddEncOrder.cpp";

OptsHandler* opts_of(BddEnc_ptr self) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(self->environment(), ENV_OPTS_HANDLER));
}
ErrorMgr* errmgr_of(BddEnc_ptr self) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(self->environment(), ENV_ERROR_MANAGER));
}

/* Whether the Boolean variables of `count` layers are interleaved across
   them under "vars_order_type". */
bool interleaves(BddEnc_ptr self, size_t count) {
  const int order = OptsHandler_get_enum_option_value(opts_of(self), "vars_order_type");
  return order >= 3 && order <= 5 && count > 1;
}

int index_of(BddEnc_ptr self, node_ptr name) {
  auto it = self->name2index.find(name);
  return it == self->name2index.end() ? 0 : it->second;
}

/* Kind masks of the symbols of a layer, in the sequence an order type asks
   for. */
std::vector<uint32_t> kinds_of_order(int order) {
  switch (order % 3) {
    case 0: return {KIND_INPUT_VAR, KIND_STATE_VAR | KIND_FROZEN_VAR};
    case 1: return {KIND_STATE_VAR | KIND_FROZEN_VAR, KIND_INPUT_VAR};
    default: return {KIND_STATE_VAR | KIND_FROZEN_VAR | KIND_INPUT_VAR};
  }
}

/* A number right-aligned in `width` columns and a blank, as "%*d ". */
std::string padded(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s + " ";
}

/* The row of indices of the package with a given width, for the logs. */
std::string row(int count, int width, const std::function<int(int)>& value) {
  std::string s;
  for (int i = 0; i < count; ++i) s += padded(value(i), width);
  return s;
}

}  // namespace

namespace {

/* The Boolean variables and bits of the layers in the order of
   "vars_order_type"; *interleaved tells whether bits were interleaved
   across layers. */
std::vector<node_ptr> bool_vars_of_layers(BddEnc_ptr self, const std::vector<SymbLayer_ptr>& layers,
                                          bool* interleaved) {
  *interleaved = false;
  OptsHandler* opts = opts_of(self);
  const int order = OptsHandler_get_enum_option_value(opts, "vars_order_type");
  if (order < 0 || order > 5) Utils_reached_invalid_code(kSource, __LINE__, "bdd_enc_append_bool_vars_from_layers");
  const bool words_too = OptsHandler_get_bool_option_value(opts, "bdd_encode_word_bits");
  hash_ptr memo = new_assoc();
  const bool interleave = order >= 3;
  std::vector<node_ptr> res;
  SymbTable_ptr st = self->symbTable;
  for (SymbLayer_ptr layer : layers) {
    for (uint32_t mask : kinds_of_order(order)) {
      SymbLayerIter iter;
      SYMB_LAYER_FOREACH(layer, iter, mask) {
        node_ptr s = SymbLayer_iter_get_symbol(layer, &iter);
        if (SymbType_is_boolean(SymbTable_get_var_type(st, s))) {
          res.push_back(s);
        } else if (Compile_is_expr_booleanizable(st, s, !words_too, memo)) {
          NodeList_ptr bits = BoolEnc_get_var_bits(self->boolEnc, s);
          ListIter_ptr b;
          NODE_LIST_FOREACH(bits, b) res.push_back(NodeList_elem_at(bits, b));
          NodeList_destroy(bits);
        }
      }
    }
  }
  free_assoc(memo);
  if (interleave) enc_interleave(res);
  *interleaved = interleaves(self, layers.size());
  return res;
}

}  // namespace

NodeList_ptr bdd_enc_append_bool_vars_from_layers(BddEnc_ptr self, NodeList_ptr layers, bool* interleaved) {
  std::vector<SymbLayer_ptr> ls;
  ListIter_ptr li;
  NODE_LIST_FOREACH(layers, li) ls.push_back(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, li)));
  NodeList_ptr res = NodeList_create();
  for (node_ptr v : bool_vars_of_layers(self, ls, interleaved)) NodeList_append(res, v);
  return res;
}

namespace {

void force_order(BddEnc_ptr self, const std::vector<node_ptr>& vars) {
  DdManager* dd = self->dd;
  const int c = dd_get_var_count(dd);
  if (c <= 0) return;
  const bool log = BddEnc_verbosity(self) > 5 && BddEnc_logger(self) != nullptr;
  const int w = static_cast<int>(std::log10(std::max(c, 1))) + 1;
  Logger* lg = BddEnc_logger(self);
  if (log) {
    Logger_log(lg, "BddEnc:        Index: \t%s", row(c, w, [](int i) { return i; }).c_str());
    Logger_log(lg, "\nBddEnc: Before Level: \t%s\n", row(c, w, [&](int i) { return dd_level_of_index(dd, i); }).c_str());
  }
  std::vector<int> perm(static_cast<size_t>(c), 0);
  std::vector<bool> placed(static_cast<size_t>(c), false);
  placed[0] = true;
  int p = 1;
  bool changed = false;
  auto place = [&](int index) {
    if (index <= 0 || index >= c || placed[static_cast<size_t>(index)] || p >= c) return;
    perm[static_cast<size_t>(p)] = index;
    placed[static_cast<size_t>(index)] = true;
    if (dd_level_of_index(dd, index) != p) changed = true;
    ++p;
  };
  /* the indices of the listed names: an encoded state variable's `next`
     is listed when its index is (encoded names have distinct indices, and
     a name that is not encoded has none to place) */
  std::vector<int> indices;
  indices.reserve(vars.size());
  std::vector<char> listed(static_cast<size_t>(c), 0);
  for (node_ptr x : vars) {
    const int i = index_of(self, x);
    indices.push_back(i);
    if (i > 0 && i < c) listed[static_cast<size_t>(i)] = 1;
  }
  for (size_t k = 0; k < vars.size(); ++k) {
    node_ptr x = vars[k];
    const int i = indices[k];
    place(i);
    if (i <= 0 || i >= c || node_get_type(x) == NEXT || !SymbTable_is_symbol_state_var(self->symbTable, x)) continue;
    const int n = self->current2next[static_cast<size_t>(i)];
    if (n <= 0 || n >= c || listed[static_cast<size_t>(n)] == 0) place(n);
  }
  for (int j = 1; j < c; ++j) place(j);
  if (changed) {
    /* the package counts an imposed order as a reordering; the encoder
       counts only dynamic reorderings (they decide whether a commit may
       still impose its order, and whether writing the Boolean model dumps
       the order) */
    const int before = dd_get_reordering_count(dd);
    bdd_enc_unblock_for_order(self);
    dd_shuffle_order(dd, perm.data());
    bdd_enc_reblock_after_order(self);
    self->reorderingsAtReset += dd_get_reordering_count(dd) - before;
  }
  if (log) {
    if (changed) {
      Logger_log(lg, "BddEnc:   Lev2Index:  \t%s\n", row(c, w, [&](int k) { return perm[static_cast<size_t>(k)]; }).c_str());
      std::string req(static_cast<size_t>(c) * static_cast<size_t>(w + 1), ' ');
      for (int k = 0; k < c; ++k)
        req.replace(static_cast<size_t>((w + 1) * perm[static_cast<size_t>(k)]), static_cast<size_t>(w + 1), padded(k, w));
      Logger_log(lg, "BddEnc:    Req Level: \t%s\n", req.c_str());
      Logger_log(lg, "BddEnc:  After Level: \t%s\n", row(c, w, [&](int i) { return dd_level_of_index(dd, i); }).c_str());
    } else {
      Logger_log(lg, "(No reordering was needed)\n");
    }
  }
}

}  // namespace

void BddEnc_force_order(BddEnc_ptr self, NodeList_ptr vars) {
  std::vector<node_ptr> v;
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) v.push_back(NodeList_elem_at(vars, it));
  force_order(self, v);
}

namespace {

/* The committed layers that have bits, each followed by the companion
   layer of its bits: what a reshuffle orders. */
std::vector<SymbLayer_ptr> reshuffled_layers(BddEnc_ptr self) {
  std::vector<SymbLayer_ptr> with_bits;
  for (const char* name : BaseEnc_get_committed_layer_names(self)) {
    const std::string bool_name = std::string(name) + "_bool";
    SymbLayer_ptr bits = SymbTable_get_layer(self->symbTable, bool_name.c_str());
    if (bits == nullptr) continue;
    with_bits.push_back(SymbTable_get_layer(self->symbTable, name));
    with_bits.push_back(bits);
  }
  return with_bits;
}

}  // namespace

bool bdd_enc_reshuffle_interleaves(BddEnc_ptr self) { return interleaves(self, reshuffled_layers(self).size()); }

void BddEnc_reshuffle(BddEnc_ptr self, OrdGroups_ptr groups) {
  BddEncLogScope log_scope(self);
  const std::vector<SymbLayer_ptr> with_bits = reshuffled_layers(self);
  bool interleaved = false;
  const std::vector<node_ptr> all = bool_vars_of_layers(self, with_bits, &interleaved);
  /* A variable without a group keeps its place in `all`; the first
     variable of a group brings every group not yet consumed up to its own,
     each with its variables that are encoded here. */
  std::unordered_map<node_ptr, bool> placed;  // the variables of `all`: whether in `order`
  placed.reserve(all.size());
  for (node_ptr v : all) placed.emplace(v, false);
  std::vector<node_ptr> order;
  order.reserve(all.size());
  auto take = [&](node_ptr v) {
    auto at = placed.find(v);
    if (at == placed.end() || at->second) return false;
    at->second = true;
    order.push_back(v);
    return true;
  };
  /* the first variable and the count of the variables each consumed group
     contributed: the groups the new order keeps together */
  std::vector<std::pair<node_ptr, int>> kept;
  int consumed = 0;
  for (node_ptr v : all) {
    const int g = groups != nullptr ? OrdGroups_group_of_var(groups, v) : -1;
    if (g < 0) {
      take(v);
      continue;
    }
    for (; consumed <= g; ++consumed) {
      node_ptr first = nullptr;
      int added = 0;
      for (node_ptr x : OrdGroups_group_vars(groups, consumed)) {
        if (!take(x)) continue;
        if (added++ == 0) first = x;
      }
      if (added > 0) kept.emplace_back(first, added);
    }
  }
  /* An interleaved order mixes the layers' blocks: they go, and the
     ordering groups become the blocks. */
  if (interleaved) bdd_enc_dissolve_committed_groups(self);
  struct Record {
    SymbLayer_ptr layer;
    int index;
    int size;
    int chunk;
  };
  std::vector<Record> records;
  records.reserve(kept.size());
  for (const auto& [first, count] : kept) {
    auto idx = self->name2index.find(first);
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->symbTable, first);
    if (idx == self->name2index.end() || layer == nullptr) continue;
    /* a state variable's block holds it with its next value */
    const int chunk = SymbTable_is_symbol_state_var(self->symbTable, first) ? 2 : 1;
    records.push_back({layer, idx->second, chunk * count, chunk});
  }
  Logger* lg = BddEnc_logger(self);
  const bool log = BddEnc_verbosity(self) > 4 && lg != nullptr;
  if (log) Logger_log(lg, "BddEnc: Reshuffling all layers....");
  force_order(self, order);
  if (log) Logger_log(lg, "done\n");
  VarsHandler_refresh_levels(self->varsHandler);
  for (const Record& r : records) {
    const int level = dd_level_of_index(self->dd, r.index);
    /* a group over levels another block already splits cannot be made:
       the order stands without it */
    if (!VarsHandler_range_is_groupable(self->varsHandler, level, r.size, r.chunk)) continue;
    bdd_enc_create_block(self, r.layer, level, r.size, r.chunk, true);
  }
}

void BddEnc_reshuffle_from_file(BddEnc_ptr self, FILE* file) {
  ParserOrd_ptr reader = ParserOrd_create(self->environment());
  OrdGroups_ptr groups = nullptr;
  try {
    ParserOrd_parse_from_file(reader, file);
    groups = Enc_ord_groups_from_names(self->boolEnc, ParserOrd_get_vars_list(reader));
    BddEnc_reshuffle(self, groups);
  } catch (...) {
    if (groups != nullptr) OrdGroups_destroy(groups);
    ParserOrd_destroy(reader);
    throw;
  }
  OrdGroups_destroy(groups);
  ParserOrd_destroy(reader);
}

int BddEnc_get_reorderings_count(BddEnc_ptr self) {
  return dd_get_reordering_count(self->dd) - self->reorderingsAtReset;
}

void BddEnc_reset_reorderings_count(BddEnc_ptr self) { self->reorderingsAtReset = dd_get_reordering_count(self->dd); }

NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, int kind) {
  NodeList_ptr res = NodeList_create();
  const int c = dd_get_var_count(self->dd);
  std::unordered_set<node_ptr> seen;
  for (int level = 1; level < c; ++level) {
    const int index = dd_get_index_at_level(self->dd, level);
    if (index < 0 || static_cast<size_t>(index) >= self->index2name.size()) continue;
    node_ptr name = self->index2name[static_cast<size_t>(index)];
    if (name == nullptr || node_get_type(name) == NEXT) continue;
    if (kind != BDD_ENC_ORDER_BITS && BoolEnc_is_var_bit(name)) name = BoolEnc_get_scalar_var_from_bit(name);
    if (seen.insert(name).second) NodeList_append(res, name);
  }
  return res;
}

int BddEnc_write_var_ordering(BddEnc_ptr self, const char* file_name, int kind) {
  VamorEnv* env = self->environment();
  OptsHandler* opts = opts_of(self);
  const bool to_file = file_name != nullptr && file_name[0] != '\0';
  NodeList_ptr names = BddEnc_get_var_ordering(self, kind);
  if (VamorEnv_has_value(env, "proc_selector_vname")) {
    node_ptr selector = static_cast<node_ptr>(VamorEnv_get_value(env, "proc_selector_vname"));
    NodeList_ptr front = NodeList_create();
    if (kind == BDD_ENC_ORDER_BITS && SymbTable_is_symbol_var(self->symbTable, selector) &&
        !SymbType_is_boolean(SymbTable_get_var_type(self->symbTable, selector))) {
      NodeList_ptr bits = BoolEnc_get_var_bits(self->boolEnc, selector);
      NodeList_concat(front, bits);
      NodeList_destroy(bits);
    } else {
      NodeList_append(front, selector);
    }
    ListIter_ptr it;
    NODE_LIST_FOREACH(front, it)
    if (!NodeList_belongs_to(names, NodeList_elem_at(front, it))) NodeList_prepend(names, NodeList_elem_at(front, it));
    NodeList_destroy(front);
  }
  /* The order goes to a temporary file beside the target, renamed when
     complete: a failure leaves an earlier file as it was. */
  // A file that cannot be written is this write's failure, reported
  // without the model's file and line (it is no error of the model).
  auto fail = [&](const char* what) {
    StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)), "%s%s\n", what,
                          file_name);
    ErrorMgr_exit(errmgr_of(self), 1);
  };
  CompileOutput output(env, to_file ? file_name : "");
  if (!output.open(false)) {
    NodeList_destroy(names);
    fail("output_order: unable to open file ");
  }
  MasterPrinter_ptr printer = MasterPrinter_get_wff(env);
  ListIter_ptr it;
  NODE_LIST_FOREACH(names, it) {
    MasterPrinter_print_node(printer, output.file(), NodeList_elem_at(names, it));
    std::fputc('\n', output.file());
  }
  NodeList_destroy(names);
  if (!output.commit(false)) fail("cannot close ");
  // The file written becomes the option's (as "set output_order_file"), for
  // the orders written after later encodings: a file that could not be
  // written left its name there, and every later build failed on it.
  if (file_name != nullptr) {
    const char* current = OptsHandler_get_string_option_value(opts, "output_order_file");
    if (current == nullptr || std::strcmp(current, file_name) != 0)
      OptsHandler_set_option_value(opts, "output_order_file", file_name);
  }
  Logger* lg = BddEnc_logger(self);
  if (to_file && BddEnc_verbosity(self) > 0 && lg != nullptr)
    Logger_log(lg, "%s: variable order output to file %s\n", VamorCore_get_tool_name(), file_name);
  return 0;
}
