// Ordering groups and their construction from ordering files.
#include "core/enc/bdd/OrdGroups.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

// Builds the sequence of variable groups behind an initial order, either call by call or from the
// names in an ordering file. Enc_ord_groups_from_file parses the file and passes its name list to
// Enc_ord_groups_from_names, which opens groups with OrdGroups_new_group and fills them with
// OrdGroups_put_var. The variable-to-group map and the per-group lists describe one assignment, so
// OrdGroups_put_var updates both. A group must exist before a variable can be put in it.
OrdGroups_ptr OrdGroups_create() { return new OrdGroups(); }
void OrdGroups_destroy(OrdGroups_ptr self) { delete self; }
OrdGroups_ptr OrdGroups_copy(const OrdGroups* self) { return new OrdGroups(*self); }

int OrdGroups_new_group(OrdGroups_ptr self) {
  // Only the reported capacity doubles here: it starts at 2 and the third group makes it 4. The
  // vector manages its own storage, so a reference from OrdGroups_group_vars may dangle after a
  // new group is added.
  if (static_cast<int>(self->groups.size()) == self->capacity) self->capacity *= 2;
  self->groups.emplace_back();
  return static_cast<int>(self->groups.size()) - 1;
}

/* A variable is in the lists of the groups it was ever put in: not in any
   when it has no group yet, surely in its recorded group's. */
void OrdGroups_put_var(OrdGroups_ptr self, node_ptr var, int group) {
  std::vector<node_ptr>& l = self->groups.at(static_cast<size_t>(group));
  // The map holds group + 1, so group 0 is stored as 1 and OrdGroups_group_of_var subtracts it
  // again. The at() above throws on a bad index before the map changes.
  auto [at, added] = self->var2group.try_emplace(var, group + 1);
  if (!added) {
    const bool listed = at->second == group + 1 || std::find(l.begin(), l.end(), var) != l.end();
    at->second = group + 1;
    if (listed) return;
  }
  l.push_back(var);
}

void OrdGroups_put_vars(OrdGroups_ptr self, NodeList_ptr vars, int group) {
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) OrdGroups_put_var(self, NodeList_elem_at(vars, it), group);
}

const std::vector<node_ptr>& OrdGroups_group_vars(const OrdGroups* self, int group) {
  return self->groups.at(static_cast<size_t>(group));
}

int OrdGroups_group_of_var(const OrdGroups* self, node_ptr var) {
  auto it = self->var2group.find(var);
  return it == self->var2group.end() ? -1 : it->second - 1;
}

int OrdGroups_group_count(const OrdGroups* self) { return static_cast<int>(self->groups.size()); }
int OrdGroups_capacity(const OrdGroups* self) { return self->capacity; }

// Sorts a keyed copy and writes it back. With a1, a0, p, b1, b0, where p is plain and the digit is
// the bit number, the result is p, a1, b1, a0, b0.
void enc_interleave(std::vector<node_ptr>& items) {
  auto key = [](node_ptr v) { return BoolEnc_is_var_bit(v) ? BoolEnc_get_index_from_bit(v) : 32767; };
  std::vector<std::pair<int, node_ptr>> keyed;
  keyed.reserve(items.size());
  for (node_ptr v : items) keyed.emplace_back(key(v), v);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

OrdGroups_ptr Enc_ord_groups_from_names(BoolEnc* bool_enc, NodeList_ptr names) {
  SymbTable_ptr st = BaseEnc_get_symb_table(bool_enc);
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(bool_enc->environment(), ENV_ERROR_MANAGER));
  OrdGroups_ptr res = OrdGroups_create();
  ListIter_ptr it;
  NODE_LIST_FOREACH(names, it) {
    node_ptr v = NodeList_elem_at(names, it);
    if (!SymbTable_is_symbol_var(st, v)) {
      ErrorMgr_warning_order_var_not_declared(errmgr, v);
      continue;
    }
    if (SymbType_is_boolean(SymbTable_get_var_type(st, v))) {
      if (OrdGroups_group_of_var(res, v) < 0) OrdGroups_put_var(res, v, OrdGroups_new_group(res));
      else ErrorMgr_warning_var_twice_in_order_file(errmgr, v);
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, v);
    bool some_placed = false;
    ListIter_ptr b;
    NODE_LIST_FOREACH(bits, b) some_placed = some_placed || OrdGroups_group_of_var(res, NodeList_elem_at(bits, b)) >= 0;
    /* A bit named on its own line keeps that place. When a bit of the
       variable is placed already, each bit gets a group of its own. */
    int group = -1;
    NODE_LIST_FOREACH(bits, b) {
      node_ptr bit = NodeList_elem_at(bits, b);
      // The group is opened before the bit is tested. If b0 already has group 0, the scalar with
      // bits b1, b0 puts b1 in group 1 and leaves group 2 empty.
      if (some_placed || group < 0) group = OrdGroups_new_group(res);
      if (!NodeList_belongs_to(names, bit) && OrdGroups_group_of_var(res, bit) < 0) OrdGroups_put_var(res, bit, group);
    }
    NodeList_destroy(bits);
  }
  return res;
}

OrdGroups_ptr Enc_ord_groups_from_file(VamorEnv* env, const char* file_name, BoolEnc* bool_enc) {
  if (file_name == nullptr || file_name[0] == '\0') return OrdGroups_create();
  ParserOrd_ptr reader = ParserOrd_create(env);
  FILE* f = std::fopen(file_name, "r");
  if (f == nullptr) {
    // The reader is released first because the code below needs an open f and so counts on the
    // error call not returning.
    ParserOrd_destroy(reader);
    ErrorMgr_error_file_not_found(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), file_name);
  }
  OrdGroups_ptr res = nullptr;
  try {
    ParserOrd_parse_from_file(reader, f);
    // The groups keep the node pointers and not the list, so the reader can be destroyed
    // afterwards.
    res = Enc_ord_groups_from_names(bool_enc, ParserOrd_get_vars_list(reader));
  } catch (...) {
    std::fclose(f);
    ParserOrd_destroy(reader);
    throw;
  }
  std::fclose(f);
  ParserOrd_destroy(reader);
  return res;
}
