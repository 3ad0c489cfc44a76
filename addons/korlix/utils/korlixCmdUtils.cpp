// The pipeline status word and the command utilities.
#include "addons/korlix/utils/korlixCmdUtils.h"

#include <cstdlib>
#include <string>

#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/drevPkg.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/Olist.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

namespace {

StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

// Ties one status bit to the two errors a command can give about its step: that the step has yet
// to be done, or that it was done before.
struct StepMessages {
  uint32_t bit;
  const char* missing;
  const char* done;
};

// Each text ends in its own newline and the printing functions add another, so an empty line
// follows every one of these errors. A status bit that is to be reported through them needs a row
// here.
const StepMessages STEP_MESSAGES[] = {
    {KORLIX_STATUS_MODEL_READ, "A model must be read before!\n", "A model has already been read!\n"},
    {KORLIX_STATUS_HYBRID_NETWORK, "The network of hybrid processes must be built before!\n",
     "The network of hybrid processes has already been built!\n"},
    {KORLIX_STATUS_ASYNC_DISCRETE_NETWORK,
     "The network of (async) discrete processes must be built before!\n",
     "The (asynchronous) network of discrete processes has already been built!\n"},
    {KORLIX_STATUS_SYNC_DISCRETE_NETWORK,
     "The network of (sync) discrete processes must be built before!\n",
     "The (synchronous) network of discrete processes has already been built!\n"},
    {KORLIX_STATUS_DISCRETE_FSM, "The discrete state machine must be built before!\n",
     "The discrete state machine has already been built!\n"},
};

// Compares for equality, not by mask, so the argument has to be exactly one bit of the table: two
// bits joined by OR match no row and end in the unreachable branch. The function argument lets
// that internal error name the public function that was called.
const StepMessages& messages_of(uint32_t bit, const char* function) {
  for (const StepMessages& m : STEP_MESSAGES) {
    if (m.bit == bit) return m;
  }
  UTILS_UNREACHABLE_IN("addons/korlix/utils/korlixCmdUtils.cpp", function);
}

}  // namespace

// The word starts at 0, with no step recorded as done, and lives on the heap until
// KorlixCompileStatus_destroy.
KorlixCompileStatus* KorlixCompileStatus_create() { return new KorlixCompileStatus(0); }
void KorlixCompileStatus_destroy(KorlixCompileStatus* self) { delete self; }
uint32_t KorlixCompileStatus_get(const KorlixCompileStatus* self) { return *self; }
// Replaces the whole word. To record one more step, pass the old value with the new bit ORed in,
// or the earlier steps are forgotten.
void KorlixCompileStatus_set(KorlixCompileStatus* self, uint32_t value) { *self = value; }

// The tolerant lookup: an environment without a status word gives null, where
// korlix_compile_status treats the same case as an internal error.
KorlixCompileStatus* korlix_get_compile_status(VamorEnv* env) {
  if (!VamorEnv_has_value(env, KORLIX_COMPILE_STATUS_KEY)) return nullptr;
  return static_cast<KorlixCompileStatus*>(VamorEnv_get_value(env, KORLIX_COMPILE_STATUS_KEY));
}

KorlixCompileStatus* korlix_compile_status(VamorEnv* env) {
  KorlixCompileStatus* status = korlix_get_compile_status(env);
  // the compile package stores the word at start-up, before any command runs
  if (status == nullptr) UTILS_UNREACHABLE_IN("addons/korlix/utils/korlixCmdUtils.cpp", "korlix_compile_status");
  return status;
}

void korlix_cmd_utils_missing_step_error(VamorEnv* env, uint32_t bit) {
  StreamMgr_print_error(env_streams(env), "%s\n",
                        messages_of(bit, "korlix_cmd_utils_missing_step_error").missing);
}

void korlix_cmd_utils_already_performed_step_error(VamorEnv* env, uint32_t bit) {
  StreamMgr_print_error(env_streams(env), "%s\n",
                        messages_of(bit, "korlix_cmd_utils_already_performed_step_error").done);
}

// Goes through the steps in pipeline order and stops at the first one lacking, so the user is told
// what to do next. A true result has printed nothing.
bool korlix_cmd_utils_discrete_network_built(VamorEnv* env) {
  const uint32_t word = KorlixCompileStatus_get(korlix_compile_status(env));
  // An entry is met when at least one of its bits is set. With only the model read, the second
  // entry fails; with the model and the hybrid network, the second passes and the third reports
  // the asynchronous network. If the asynchronous bit is set, the hybrid one is not asked for.
  const uint32_t steps[] = {KORLIX_STATUS_MODEL_READ,
                            KORLIX_STATUS_HYBRID_NETWORK | KORLIX_STATUS_ASYNC_DISCRETE_NETWORK,
                            KORLIX_STATUS_ASYNC_DISCRETE_NETWORK};
  for (uint32_t step : steps) {
    // The expression step & (0u - step) keeps the lowest set bit, for example 6 gives 2, because
    // messages_of accepts a single bit only.
    if ((word & step) == 0) {
      // the first of the steps named, when two would do
      korlix_cmd_utils_missing_step_error(env, step & (0u - step));
      return false;
    }
  }
  return true;
}

namespace {
// Kept in the untiming's environment, which goes with the network it marks.
const char* const MONITORED = "env_korlix_network_monitored";
}  // namespace

// Does nothing while there is no untiming environment, as there is then no network to mark.
void korlix_cmd_utils_mark_network_monitored(VamorEnv* env) {
  if (VamorEnv* disc = KorlixTranslate_get_disc_env(env)) VamorEnv_set_flag(disc, MONITORED, true);
}

// Not a silent test: a true result has already printed the error, so the caller only has to stop.
// Without an untiming environment or without the mark it returns false and prints nothing.
bool korlix_cmd_utils_network_monitored(VamorEnv* env) {
  VamorEnv* disc = KorlixTranslate_get_disc_env(env);
  if (disc == nullptr || !VamorEnv_get_flag(disc, MONITORED)) return false;
  StreamMgr_print_error(env_streams(env),
                        "The monitors of a scenario were compiled into the discrete network, which is no longer the "
                        "model's: reset and build the pipeline again.\n");
  return true;
}

void korlix_cmd_utils_negative_number_error(VamorEnv* env, char option) {
  StreamMgr_print_error(env_streams(env), "Positive Number expected as argument of -%c\n ", option);
}

// A null value is shown as empty text, since passing null to %s is undefined.
void korlix_cmd_utils_invalid_value_error(VamorEnv* env, char option, const char* value) {
  StreamMgr_print_error(env_streams(env), "Invalid value \"%s\" for the option -%c\n", value != nullptr ? value : "",
                        option);
}

// Reads the global util_optarg, so it must be called while -k is the option being handled. Zero is
// accepted: "0" stores 0, while "-3" converts but is then refused as negative. On failure *out
// keeps its former value.
bool korlix_cmd_utils_parse_bound(VamorEnv* env, int* out) {
  const std::string text = util_optarg != nullptr ? util_optarg : "";
  int value = 0;
  if (Utils_str_to_int(text.c_str(), &value) != 0) {
    StreamMgr_print_error(env_streams(env), "Number expected as argument of -k\n ");
    return false;
  }
  if (value < 0) {
    korlix_cmd_utils_negative_number_error(env, 'k');
    return false;
  }
  *out = value;
  return true;
}

/* ------------------------------------------------------ property selection */

namespace {

PropDb* env_prop_db(VamorEnv* env) { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }

// Turns an index into a property, and an index outside the database into null. With three
// properties, 0 to 2 are valid while -1 and 3 give null, so the lookups below can pass on their
// result unchecked.
Prop* prop_at(VamorEnv* env, int index) {
  return index >= 0 && index < PropDb_get_size(env_prop_db(env)) ? PropDb_get_prop_at_index(env_prop_db(env), index)
                                                                 : nullptr;
}

}  // namespace

Prop* korlix_cmd_utils_prop_by_index(VamorEnv* env, const char* text) {
  return prop_at(env, PropDb_get_prop_index_from_string(env_prop_db(env), text));
}

Prop* korlix_cmd_utils_prop_by_formula(VamorEnv* env, const char* text, int type) {
  // The parse leaves the line counter at the formula's line 1; a later
  // report on this property must not name that line of the model file.
  // The type check of the new property reports on the formula's text, not
  // on the model file.
  // sin, cos and exp are refused as in the model, before the type check
  // would call them undefined identifiers; so is a division by the
  // constant zero, which the model's reader refuses too.
  const int line = vamor_yylineno;
  Prop* prop = nullptr;
  {
    // Lives until the closing brace, so it covers the parse, the refusal check and the creation
    // with its type check, and is gone before the line counter is restored.
    KorlixCmdCommandLineInput input(env);
    node_ptr formula = prop_parse_formula(env, text, static_cast<Prop_Type>(type));
    // The order matters: a failed parse skips the rest, and a refused formula never enters the
    // database. In both cases prop stays null and control still reaches the restoring of the line
    // counter.
    if (formula != nullptr &&
        ErrorMgr_protect(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                         [&] { kor_lix_compiler_refuse_as_in_a_model(env, formula); }))
      prop = prop_at(env, PropDb_prop_create_and_add(env_prop_db(env), SymbTable_from_env(env), formula,
                                                     static_cast<Prop_Type>(type)));
  }
  vamor_yylineno = line;
  if (prop != nullptr) korlix_cmd_note_command_line_prop(env, prop);
  return prop;
}

Prop* korlix_cmd_utils_prop_by_name(VamorEnv* env, const char* text) {
  return prop_at(env, PropDb_prop_parse_name(env_prop_db(env), text));
}

// Returns KORLIX_PROP_SELECTED on success and 0 after printing an error. The caller shares one
// *selected among the options -n, -p and -P of a command, so that a second selection is refused.
// *prop_out is written before the last checks, so go by the return value and not by the pointer.
int korlix_cmd_utils_parse_prop_opt(VamorEnv* env, int type, char option, const char* text, Prop** prop_out,
                                    unsigned char* selected, uint32_t required_bits) {
  if ((KorlixCompileStatus_get(korlix_compile_status(env)) & required_bits) == 0) {
    korlix_cmd_utils_missing_step_error(env, required_bits);
    return 0;
  }
  if (option != 'n' && option != 'p' && option != 'P')
    UTILS_UNREACHABLE_IN("addons/korlix/utils/korlixCmdUtils.cpp", "korlix_cmd_utils_parse_prop_opt");
  if (*selected != 0) {
    StreamMgr_print_error(env_streams(env), "A property to be checked has already be set!\n");
    return 0;
  }
  *prop_out = option == 'n'   ? korlix_cmd_utils_prop_by_index(env, text)
              : option == 'p' ? korlix_cmd_utils_prop_by_formula(env, text, type)
                              : korlix_cmd_utils_prop_by_name(env, text);
  if (*prop_out == nullptr) {
    StreamMgr_print_error(env_streams(env), "No properties at the given index %s!\n", text);
    return 0;
  }
  // Prop_NoType as the wanted type accepts a property of whatever type.
  if (type != Prop_NoType && Prop_get_type(*prop_out) != type) {
    StreamMgr_print_error(env_streams(env), "The selected property is not of the correct type!\n");
    return 0;
  }
  *selected = 1;
  return KORLIX_PROP_SELECTED;
}

/* ---------------------------------------------------------------- encoders */

namespace {

const char* const MODEL_LAYER = "model";

// The test for the layer lets the set-up be repeated without committing it twice.
void commit_model_layer(BaseEnc* enc) {
  if (!BaseEnc_layer_occurs(enc, MODEL_LAYER)) BaseEnc_commit_layer(enc, MODEL_LAYER);
}

// Accepts null, so the removal can run when an encoder was never made.
void remove_model_layer(BaseEnc* enc) {
  if (enc != nullptr && BaseEnc_layer_occurs(enc, MODEL_LAYER)) BaseEnc_remove_layer(enc, MODEL_LAYER);
}

/* The environment's encoders as the encoders' base, or null: the stored
   pointers are of the derived classes. */
BaseEnc* bool_encoder(VamorEnv* env) { return static_cast<BoolEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)); }
// The stored pointer is cast to its derived class first, and the conversion to BaseEnc on return
// then makes whatever pointer adjustment the base needs. A direct cast to BaseEnc would skip it.
BaseEnc* bdd_encoder(VamorEnv* env) { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }
BaseEnc* smt_encoder(VamorEnv* env) {
  DrevEnc* enc = DrevEnc_get_global_encoding(env);
  return enc != nullptr ? DrevEnc_as_base_enc(enc) : nullptr;
}

}  // namespace

// Can be called repeatedly: an encoder is created only when absent, and the layer is committed
// only where it is missing. The evaluator is installed on every call.
void korlix_cmd_utils_setup_encodings(VamorEnv* env) {
  if (!VamorEnv_has_value(env, ENV_BOOL_ENCODER)) Enc_init_bool_encoding(env);
  commit_model_layer(bool_encoder(env));
  if (!VamorEnv_has_value(env, ENV_BDD_ENCODER)) {
    auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    const char* order = OptsHandler_get_string_option_value(opts, "input_order_file");
    const std::string order_file = order != nullptr ? order : "";
    // A missing or empty order file name is passed as null. The local string keeps the text alive
    // during the call.
    Enc_init_bdd_encoding(env, order_file.empty() ? nullptr : order_file.c_str());
  }
  commit_model_layer(bdd_encoder(env));
  if (DrevEnc_get_global_encoding(env) == nullptr) DrevEnc_init_global_encoding(env);
  DrevEnc* smt = DrevEnc_get_global_encoding(env);
  commit_model_layer(DrevEnc_as_base_enc(smt));
  DrevPkg_install_smt_evaluator(env, smt);
}

// Undoes the layers in the reverse order of the set-up. The encoders themselves stay in the
// environment, so a later set-up finds them and only commits the layer again.
void korlix_cmd_utils_remove_encodings(VamorEnv* env) {
  remove_model_layer(smt_encoder(env));
  remove_model_layer(bdd_encoder(env));
  remove_model_layer(bool_encoder(env));
}

/* -------------------------------------------------------------- pair lists */

Olist* korlix_cmd_utils_port_pair_lists(VamorEnv* src_env, VamorEnv* dst_env, Olist* lists) {
  // The result is a new list even for null input, which gives an empty list and not null. The
  // source lists and pairs are only read.
  Olist* result = Olist_create();
  if (lists == nullptr) return result;
  for (OlistIter i = Olist_first_iter(lists); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    // Every source list gets a counterpart, even an empty one, so positions agree: [[(a, b)], []]
    // becomes [[(a', b')], []], with a' and b' the ported expressions.
    Olist* inner = Olist_create();
    auto* src = static_cast<Olist*>(OlistIter_element(i));
    for (OlistIter p = Olist_first_iter(src); !OlistIter_is_end(p); p = OlistIter_next(p)) {
      auto* pair = static_cast<Pair*>(OlistIter_element(p));
      Olist_append(inner, Pair_create(e2e_port_expr(src_env, dst_env, static_cast<node_ptr>(Pair_get_first(pair))),
                                      e2e_port_expr(src_env, dst_env, static_cast<node_ptr>(Pair_get_second(pair)))));
    }
    Olist_append(result, inner);
  }
  return result;
}
