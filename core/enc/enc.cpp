// The encoder package.
#include "core/enc/enc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/OrdGroups.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateExtractor.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/alloc.h"
#include "core/utils/assoc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

const char* kVarsOrd[] = {"inputs_before", "inputs_after", "topological", "inputs_before_bi", "inputs_after_bi",
                          "topological_bi"};

void log_if(VamorEnv* env, int above, const char* text) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (OptsHandler_get_int_option_value(opts, "verbose_level") > above && VamorEnv_has_value(env, ENV_LOGGER))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "%s", text);
}

}  // namespace

void Enc_init(VamorEnv*) {}

void Enc_init_bool_encoding(VamorEnv* env) {
  if (VamorEnv_has_value(env, ENV_BOOL_ENCODER)) {
    StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    std::fputs("Warning: Boolean encoding already initialized for this environment\n",
               StreamMgr_get_output_stream(streams));
    return;
  }
  log_if(env, 1, "\nInitializing global boolean encoding...\n");
  VamorEnv_set_value(env, ENV_BOOL_ENCODER, BoolEnc_create(SymbTable_from_env(env)));
  log_if(env, 1, "Global boolean encoding initialized.\n");
}

void Enc_init_be_encoding(VamorEnv* env) {
  log_if(env, 1, "\nInitializing global BE encoding...\n");
  BoolEnc_ptr boolEnc = static_cast<BoolEnc_ptr>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  VamorEnv_set_or_replace_value(env, ENV_BE_ENCODER, BeEnc_create(SymbTable_from_env(env), boolEnc));
  log_if(env, 1, "Global BE encoding initialized.\n");
}

namespace {

/* The "basic" static order: the variables in the order of
   "vars_order_type", each taking along the other variables of its cluster
   (variables linked by predicates of the model), Boolean variables and
   bits one group each. */
OrdGroups_ptr enc_construct_bdd_order_statically(VamorEnv* env, FlatHierarchy* fh, BoolEnc_ptr bool_enc) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  const int order = OptsHandler_get_enum_option_value(opts, "vars_order_type");
  std::vector<uint32_t> passes;
  switch (order % 3) {
    case 0: passes = {KIND_INPUT_VAR, KIND_STATE_VAR | KIND_FROZEN_VAR}; break;
    case 1: passes = {KIND_STATE_VAR | KIND_FROZEN_VAR, KIND_INPUT_VAR}; break;
    default: passes = {KIND_STATE_VAR | KIND_INPUT_VAR | KIND_FROZEN_VAR};
  }
  if (order < 0 || order > 5) Utils_reached_invalid_code("core/enc/enc", 579, "enc_construct_bdd_order_statically");
  const bool interleave = order >= 3;
  std::list<node_ptr> pending;
  for (uint32_t mask : passes) {
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st, iter, mask) {
      node_ptr v = SymbTable_iter_get_symbol(st, &iter);
      if (node_get_type(v) != BIT) pending.push_back(v);
    }
  }
  /* An array read at a variable index becomes a choice among the elements
     by the index's value: the variables that are not array elements (the
     indices among them) come before the elements, so that the decision
     diagram of an access tests the index first instead of remembering, for
     every element, which index values it still matches. */
  std::stable_partition(pending.begin(), pending.end(), [](node_ptr v) { return node_get_type(v) != ARRAY; });
  PredicateExtractor_ptr pe = PredicateExtractor_create(st, true);
  hash_ptr memo = new_assoc();
  OrdGroups_ptr groups = OrdGroups_create();
  try {
    PredicateExtractor_compute_preds_from_hierarchy(pe, fh);
    while (!pending.empty()) {
      std::vector<node_ptr> cluster_vars;
      Set_t cluster = PredicateExtractor_get_var_cluster(pe, pending.front());
      if (cluster == nullptr) {
        cluster_vars.push_back(pending.front());
        pending.pop_front();
      } else {
        const int size = Set_get_size(cluster);
        for (auto it = pending.begin(); it != pending.end() && static_cast<int>(cluster_vars.size()) < size;) {
          if (Set_is_member(cluster, *it)) {
            cluster_vars.push_back(*it);
            it = pending.erase(it);
          } else {
            ++it;
          }
        }
      }
      std::vector<node_ptr> items;
      for (node_ptr x : cluster_vars) {
        if (SymbType_is_boolean(SymbTable_get_var_type(st, x))) {
          items.push_back(x);
        } else if (Compile_is_expr_booleanizable(st, x, false, memo)) {
          NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, x);
          ListIter_ptr b;
          NODE_LIST_FOREACH(bits, b) items.push_back(NodeList_elem_at(bits, b));
          NodeList_destroy(bits);
        }
      }
      if (interleave) enc_interleave(items);
      for (node_ptr x : items) OrdGroups_put_var(groups, x, OrdGroups_new_group(groups));
    }
  } catch (...) {
    free_assoc(memo);
    PredicateExtractor_destroy(pe);
    OrdGroups_destroy(groups);
    throw;
  }
  free_assoc(memo);
  PredicateExtractor_destroy(pe);
  return groups;
}

}  // namespace

/* The initial order: the ordering file when one is named (the argument,
   else the option "input_order_file"), else the static heuristic of
   "bdd_static_order_heuristics". A given file's name is kept in the option
   so that errors while reading it name the file. */
void Enc_init_bdd_encoding(VamorEnv* env, const char* order_file) {
  log_if(env, 1, "\nInitializing global BDD encoding...\n");
  BoolEnc_ptr boolEnc = static_cast<BoolEnc_ptr>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  VarsHandler* vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  const char* option_file = OptsHandler_get_string_option_value(opts, "input_order_file");
  const char* file = order_file != nullptr && order_file[0] != '\0' ? order_file : option_file;
  OrdGroups_ptr groups = nullptr;
  if (file != nullptr && file[0] != '\0') {
    const std::string name = file;  // setting the option may free its old text
    if (file == order_file) OptsHandler_set_option_value(opts, "input_order_file", name.c_str());
    if (OptsHandler_get_int_option_value(opts, "verbose_level") > 0 && VamorEnv_has_value(env, ENV_LOGGER))
      Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "\nParsing the ordering file '%s'...\n",
                 name.c_str());
    groups = Enc_ord_groups_from_file(env, name.c_str(), boolEnc);
  } else if (OptsHandler_get_enum_option_value(opts, "bdd_static_order_heuristics") == BDD_STATIC_ORDER_HEURISTICS_NONE) {
    groups = OrdGroups_create();
  } else {
    const int heuristic = OptsHandler_get_enum_option_value(opts, "bdd_static_order_heuristics");
    if (OptsHandler_get_int_option_value(opts, "verbose_level") > 0 && VamorEnv_has_value(env, ENV_LOGGER))
      Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)),
                 "\nHeuristics \"%s\" is going to be used to create varordering statically\n",
                 Enc_bdd_static_order_heuristics_to_string(heuristic));
    FlatHierarchy* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
    if (fh == nullptr) {
      StreamMgr_print_error(streams,
                            "Warning for addons writers: static BDD variables order heuristics is \n   set up but "
                            "flatten hierarchy has not been constructed. Switch off\n   static order heuristics or "
                            "provide the flatten hierarchy.\n   See docs on bdd_static_order_heuristics variable.\n");
      groups = OrdGroups_create();
    } else {
      groups = enc_construct_bdd_order_statically(env, fh, boolEnc);
    }
  }
  // the static order of a million variables is handed over, not copied
  VamorEnv_set_or_replace_value(env, ENV_BDD_ENCODER,
                                BddEnc_create_with_own_groups(SymbTable_from_env(env), boolEnc, vh, groups));
  log_if(env, 1, "Global BDD encoding initialized.\n");
}

int Enc_clean_evaluation_cache(VamorEnv*, BddEnc* enc) {
  BddEnc_clean_evaluation_cache(enc);
  return 0;
}

/* The BDD encoder (when its package has made one) goes first; the Boolean
   encoder last, since the others are its clients. */
void Enc_quit_encodings_with_dd_package(VamorEnv* env) {
  if (VamorEnv_has_value(env, ENV_BDD_ENCODER)) {
    auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
    enc->managerGoesToo = true;
    /* At the end of the program its maps and arrays of every variable go
       with the process. From verbosity 5 the layers it leaves log that, and
       from 6 its end logs what it gives back. */
    if (BddEnc_verbosity(enc) <= 4 && utils_left_to_exit(enc)) VamorEnv_remove_value(env, ENV_BDD_ENCODER);
  }
  Enc_quit_encodings(env);
}

void Enc_quit_encodings(VamorEnv* env) {
  if (VamorEnv_has_value(env, ENV_BDD_ENCODER))
    Object_destroy(static_cast<Object*>(VamorEnv_remove_value(env, ENV_BDD_ENCODER)));
  if (VamorEnv_has_value(env, ENV_BE_ENCODER))
    BeEnc_destroy(static_cast<BeEnc_ptr>(VamorEnv_remove_value(env, ENV_BE_ENCODER)));
  if (VamorEnv_has_value(env, ENV_BOOL_ENCODER))
    BoolEnc_destroy(static_cast<BoolEnc_ptr>(VamorEnv_remove_value(env, ENV_BOOL_ENCODER)));
}

const char* Enc_vars_ord_to_string(int code) {
  if (code < 0 || code > 5) Utils_reached_invalid_code("core/enc/enc", 413, "Enc_vars_ord_to_string");
  return kVarsOrd[code];
}

int Enc_vars_ord_from_string(const char* name, StreamMgr* streams) {
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(name, kVarsOrd[i]) == 0) return i;
  if (std::strcmp(name, "lexicographic") == 0) {
    if (streams != nullptr)
      std::fputs("Warning: value \"lexicographic\" is a deprecated feature. Use \"topological\" instead.\n",
                 StreamMgr_get_error_stream(streams));
    return VARS_ORD_TOPOLOGICAL;
  }
  return VARS_ORD_UNKNOWN;
}

const char* Enc_vars_ord_value_list() {
  return "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, topological_bi";
}

const char* Enc_bdd_static_order_heuristics_to_string(int code) {
  if (code == 0) return "none";
  if (code == 1) return "basic";
  Utils_reached_invalid_code("core/enc/enc", 467, "Enc_bdd_static_order_heuristics_to_string");
}

int Enc_bdd_static_order_heuristics_from_string(const char* name) {
  if (std::strcmp(name, "none") == 0) return BDD_STATIC_ORDER_HEURISTICS_NONE;
  if (std::strcmp(name, "basic") == 0) return BDD_STATIC_ORDER_HEURISTICS_BASIC;
  return BDD_STATIC_ORDER_HEURISTICS_ERROR;
}

const char* Enc_bdd_static_order_heuristics_value_list() { return "none, basic"; }

