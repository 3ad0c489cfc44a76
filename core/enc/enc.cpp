// The encoder package.
#include "core/enc/enc.h"

#include <cstdio>
#include <cstring>

#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/OrdGroups.h"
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

/* The initial order comes from the ordering file when one is named (the
   argument, else the option "input_order_file"); the file's name is kept
   in the option so that errors while reading it name the file. */
void Enc_init_bdd_encoding(VamorEnv* env, const char* order_file) {
  log_if(env, 1, "\nInitializing global BDD encoding...\n");
  BoolEnc_ptr boolEnc = static_cast<BoolEnc_ptr>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  VarsHandler* vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (order_file != nullptr && order_file[0] != '\0') OptsHandler_set_option_value(opts, "input_order_file", order_file);
  const char* file = OptsHandler_get_string_option_value(opts, "input_order_file");
  OrdGroups_ptr groups = Enc_ord_groups_from_file(env, file, boolEnc);
  VamorEnv_set_or_replace_value(env, ENV_BDD_ENCODER, BddEnc_create(SymbTable_from_env(env), boolEnc, vh, groups));
  OrdGroups_destroy(groups);
  log_if(env, 1, "Global BDD encoding initialized.\n");
}

int Enc_clean_evaluation_cache(VamorEnv*, BddEnc* enc) {
  BddEnc_clean_evaluation_cache(enc);
  return 0;
}

/* The BDD encoder (when its package has made one) goes first; the Boolean
   encoder last, since the others are its clients. */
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

