// The framework's option table: registration, checks, triggers and the
// one-line accessors.
#include "core/cinit/opt.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cinit/base.h"
#include "core/cinit/cinit.h"

namespace {

StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

// The one SAT solver linked into the program.
const char* sat_normalize_solver_name(const char* name) {
  return (name != nullptr && strcasecmp(name, "MiniSat") == 0) ? "MiniSat" : nullptr;
}

// ----------------------------------------------------------------- checks

/* An int option's text checked by `valid`: false for a text that is no
   int (the handler says so), and after `message` for a value not valid. */
template <class Valid>
bool int_option_check(const char* text, void* arg, Valid valid, const char* message) {
  const int v = opt_get_int_from_text(text);
  if (v == OPTS_VALUE_ERROR_INT) return false;
  if (valid(v)) return true;
  StreamMgr_print_error(env_streams(static_cast<VamorEnv*>(arg)), "%s", message);
  return false;
}

bool opt_output_word_format_check(OptsHandler_ptr, const char* text, void* arg) {
  return int_option_check(
      text, arg, [](int v) { return v == 2 || v == 8 || v == 10 || v == 16; }, "Valid values are 2, 8, 10 and 16.\n");
}

bool opt_shown_states_check(OptsHandler_ptr, const char* text, void* arg) {
  return int_option_check(text, arg, [](int v) { return v >= 1 && v <= 65535; }, "Number must be 1 <= n <= 65535\n");
}

// Counts and bounds (steps of a simulation, thresholds read as unsigned):
// a negative one would not be refused where it is read but taken with a
// meaning nobody asked for.
bool opt_natural_check(OptsHandler_ptr, const char* text, void* arg) {
  return int_option_check(text, arg, [](int v) { return v >= 0; }, "Number must be 0 or more\n");
}

void* opt_int_get(OptsHandler_ptr, const char* text, void*) {
  return PTR_FROM_INT(opt_get_int_from_text(text));
}

bool opt_sat_solver_check(OptsHandler_ptr, const char* text, void* arg) {
  if (sat_normalize_solver_name(text) != nullptr) return true;
  FILE* err = StreamMgr_get_error_stream(env_streams(static_cast<VamorEnv*>(arg)));
  std::fprintf(err, "The available SAT solvers are: MiniSat \n");
  return false;
}

void* opt_sat_solver_get(OptsHandler_ptr, const char* text, void*) {
  return const_cast<char*>(sat_normalize_solver_name(text));
}

// ----------------------------------------------------------------- triggers

bool file_exists_in_directory(const std::string& dir, const std::string& name) {
  if (dir.empty()) return false;
  struct stat st;
  return stat((dir + "/" + name).c_str(), &st) == 0;
}

bool opt_pp_path_trigger(VamorEnv* env, Trigger_Action action, const char* value) {
  OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (action == ACTION_SET && value != nullptr) {
    std::string path(value);
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!file_exists_in_directory(dir, base))
      ErrorMgr_error_preprocessor_file_missing(
          static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), value, true);
  } else if (action == ACTION_RESET) {
    if (opt_verbose_level_gt(opts, 0))
      StreamMgr_print_error(env_streams(env), "User specified %s preprocessor removed.\n",
                            value != nullptr ? value : "NULL");
  }
  return true;
}

bool opt_pp_cpp_path_trigger(OptsHandler_ptr, const char*, const char* value,
                             Trigger_Action action, void* arg) {
  return opt_pp_path_trigger(static_cast<VamorEnv*>(arg), action, value);
}
bool opt_pp_m4_path_trigger(OptsHandler_ptr, const char*, const char* value,
                            Trigger_Action action, void* arg) {
  return opt_pp_path_trigger(static_cast<VamorEnv*>(arg), action, value);
}

bool opt_script_file_trigger(OptsHandler_ptr opts, const char*, const char*,
                             Trigger_Action, void*) {
  OptsHandler_set_bool_option_value(opts, "batch", false);
  return true;
}

bool opt_trans_order_file_trigger(OptsHandler_ptr opts, const char*, const char* value,
                                  Trigger_Action action, void*) {
  if (action == ACTION_SET || action == ACTION_RESET)
    OptsHandler_set_bool_option_value(opts, "affinity", value == nullptr);
  return true;
}

bool opt_default_trace_plugin_trigger(OptsHandler_ptr, const char*, const char* value,
                                      Trigger_Action action, void* arg) {
  if (action != ACTION_SET) return true;
  VamorEnv* env = static_cast<VamorEnv*>(arg);
  // The trace manager checks the index when the trace package is present.
  if (!VamorEnv_has_value(env, "+4_trace_mgr")) return true;
  return CInit_trace_plugin_setter() != nullptr
             ? CInit_trace_plugin_setter()(env, opt_get_int_from_text(value))
             : true;
}

bool opt_run_cpp_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action,
                         void* arg) {
  if (action == ACTION_GET) return true;
  StreamMgr* s = env_streams(static_cast<VamorEnv*>(arg));
  StreamMgr_print_error(s, "Error: the \"%s\" option is no longer supported", "run_cpp");
  StreamMgr_print_error(s, " - use \"%s cpp\" instead.\n", "pp_list");
  return false;
}

bool opt_pp_list_trigger(OptsHandler_ptr opts, const char*, const char* value,
                         Trigger_Action action, void* arg) {
  if (action == ACTION_GET) return true;
  VamorEnv* env = static_cast<VamorEnv*>(arg);
  const char* v = value != nullptr ? value : "";
  if (opt_filter_available_preprocessors(opts, v, env) == v) return true;
  StreamMgr_print_error(env_streams(env), "Some of the specified preprocessors does not exist\n");
  return false;
}

bool opt_forward_search_trigger(OptsHandler_ptr opts, const char* name, const char* value,
                                Trigger_Action action, void*) {
  if (action == ACTION_SET || action == ACTION_RESET) {
    const bool on = value != nullptr && std::strcmp(value, "1") == 0;
    OptsHandler_set_bool_option_value(opts, "use_reachable_states", on);
    if (std::strcmp(name, "forward_search") != 0)
      OptsHandler_set_bool_option_value(opts, "forward_search", on);
  }
  return true;
}

bool opt_dynamic_reorder_trigger(OptsHandler_ptr opts, const char*, const char* value,
                                 Trigger_Action action, void* arg) {
  VamorEnv* env = static_cast<VamorEnv*>(arg);
  if (action == ACTION_GET || !VamorEnv_has_value(env, "+2_dd_manager")) return true;
  if (CInit_dd_reorder_hook() == nullptr) return true;
  const bool on = action == ACTION_SET && value != nullptr && std::strcmp(value, "1") == 0;
  CInit_dd_reorder_hook()(env, on, OptsHandler_get_int_option_value(opts, "reorder_method"));
  return true;
}

bool opt_reorder_method_trigger(OptsHandler_ptr opts, const char*, const char* value,
                                Trigger_Action action, void* arg);

bool opt_traces_regexp_trigger(OptsHandler_ptr, const char*, const char* value,
                               Trigger_Action action, void* arg) {
  if (action != ACTION_SET || value == nullptr) return true;
  regex_t re;
  int rc = regcomp(&re, value, REG_NOSUB);
  bool ok = true;
  if (rc != 0) {
    char msg[256];
    regerror(rc, &re, msg, sizeof msg);
    StreamMgr_print_error(env_streams(static_cast<VamorEnv*>(arg)),
                          "Error: could not parse '%s' (%s)\n", value, msg);
    ok = false;
  }
  regfree(&re);
  return ok;
}

bool opt_rbc_inlining_lazy_trigger(OptsHandler_ptr, const char*, const char*,
                                   Trigger_Action action, void* arg) {
  if (action != ACTION_SET) return true;
  StreamMgr_print_error(env_streams(static_cast<VamorEnv*>(arg)),
                        "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n");
  return false;
}

// ----------------------------------------------------------------- enumerations

const Opts_EnumRec REORDER_METHODS[] = {
    {"random", 2}, {"random_pivot", 3}, {"sift", 4}, {"group_sift", 14},
    {"sift_converge", 5}, {"symmetry_sift", 6}, {"symmetry_sift_converge", 7},
    {"window2", 8}, {"window3", 9}, {"window4", 10}, {"window2_converge", 11},
    {"window3_converge", 12}, {"window4_converge", 13}, {"group_sift_converge", 15},
    {"annealing", 16}, {"genetic", 17}, {"exact", 21}, {"linear", 18},
    {"linear_converge", 19}, {"same", 0}};
const Opts_EnumRec PARTITION_METHODS[] = {{"Monolithic", 0}, {"Threshold", 1}, {"Iwls95CP", 2}};
const Opts_EnumRec PROP_PRINT_METHODS[] = {
    {"name", 3}, {"index", 2}, {"truncated", 1}, {"formula", 0}};
const Opts_EnumRec VARS_ORDER_TYPES[] = {
    {"inputs_before", 0}, {"inputs_after", 1}, {"topological", 2},
    {"inputs_before_bi", 3}, {"inputs_after_bi", 4}, {"topological_bi", 5}};
const Opts_EnumRec BDD_STATIC_ORDER_HEURISTICS[] = {{"basic", 1}, {"none", 0}};
const Opts_EnumRec RBC2CNF_ALGORITHMS[] = {{"sheridan", 2}, {"tseitin", 1}};
const Opts_EnumRec CHECK_INVAR_STRATEGIES[] = {
    {"forward", 0}, {"backward", 1}, {"forward-backward", 2}, {"bdd-bmc", 3}};
const Opts_EnumRec CHECK_INVAR_FB_HEURISTICS[] = {{"zigzag", 0}, {"smallest", 1}};
const Opts_EnumRec CHECK_INVAR_BDDBMC_HEURISTICS[] = {{"steps", 0}, {"size", 1}};
const Opts_EnumRec JUSTICE_EMPTINESS_ALGORITHMS[] = {{"EL_bwd", 0}, {"EL_fwd", 1}};

template <size_t N>
const char* enum_name(const Opts_EnumRec (&table)[N], int code) {
  for (const auto& r : table)
    if (r.e == code) return r.v;
  return nullptr;
}

bool opt_reorder_method_trigger(OptsHandler_ptr opts, const char*, const char* value,
                                Trigger_Action action, void* arg) {
  VamorEnv* env = static_cast<VamorEnv*>(arg);
  if (action != ACTION_SET || value == nullptr || !VamorEnv_has_value(env, "+2_dd_manager") ||
      CInit_dd_reorder_hook() == nullptr)
    return true;
  int code = OPTS_VALUE_ERROR_INT;
  for (const auto& r : REORDER_METHODS)
    if (std::strcmp(r.v, value) == 0) code = r.e;
  CInit_dd_reorder_hook()(env, true, code);
  if (!OptsHandler_get_bool_option_value(opts, "dynamic_reorder"))
    CInit_dd_reorder_hook()(env, false, code);
  return true;
}

bool opt_input_file_trigger(OptsHandler_ptr, const char*, const char*, Trigger_Action action,
                            void* arg) {
  VamorEnv* env = static_cast<VamorEnv*>(arg);
  if (action == ACTION_SET && CInit_model_read_query() != nullptr && CInit_model_read_query()(env)) {
    StreamMgr* s = env_streams(env);
    StreamMgr_print_output(s, "***** Warning: a model is already loaded -- input_file not changed.\n");
    StreamMgr_print_output(s, "***** The model should be reset (e.g., using command \"reset\")\n");
    StreamMgr_print_output(s, "***** before the input_file can be changed.\n");
    return false;
  }
  return true;
}

}  // namespace

// Hooks through which packages linked later take part in option triggers.
namespace {
CInitTracePluginSetter g_trace_plugin_setter = nullptr;
CInitDdReorderHook g_dd_reorder_hook = nullptr;
CInitModelReadQuery g_model_read_query = nullptr;
}  // namespace
CInitTracePluginSetter CInit_trace_plugin_setter() { return g_trace_plugin_setter; }
void CInit_set_trace_plugin_setter(CInitTracePluginSetter f) { g_trace_plugin_setter = f; }
CInitDdReorderHook CInit_dd_reorder_hook() { return g_dd_reorder_hook; }
void CInit_set_dd_reorder_hook(CInitDdReorderHook f) { g_dd_reorder_hook = f; }
CInitModelReadQuery CInit_model_read_query() { return g_model_read_query; }
void CInit_set_model_read_query(CInitModelReadQuery f) { g_model_read_query = f; }

bool opt_input_file_trigger_for_set(OptsHandler_ptr h, const char* n, const char* v,
                                    Trigger_Action a, void* arg) {
  return opt_input_file_trigger(h, n, v, a, arg);
}

std::string opts_value_copy(OptsHandler_ptr opts, const char* name) {
  char* v = OptsHandler_get_option_value_copy(opts, name);
  std::string r = v != nullptr ? v : "NULL";
  std::free(v);
  return r;
}

std::vector<std::string> opts_enum_values(OptsHandler_ptr opts, const char* name) {
  char** values = nullptr;
  int n = 0;
  OptsHandler_get_enum_option_values(opts, name, &values, &n);
  std::vector<std::string> r;
  for (int i = 0; i < n; ++i) {
    r.push_back(values[i]);
    std::free(values[i]);
  }
  std::free(values);
  return r;
}

int opt_get_int_from_text(const char* text) {
  if (text == nullptr) return OPTS_VALUE_ERROR_INT;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // a number past an int's range is no value (cut to 32 bits, 4294967306
  // passed for the word format 10)
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return OPTS_VALUE_ERROR_INT;
  return static_cast<int>(v);
}

// ----------------------------------------------------------------- package

void Opt_Pkg_init(VamorEnv* env) {
  OptsHandler_ptr h = OptsHandler_create();
  VamorEnv_set_value(env, ENV_OPTS_HANDLER, h);

  auto generic = [&](const char* name, const char* def, bool pub) {
    OptsHandler_register_generic_option(h, name, def, pub);
  };
  auto boolean = [&](const char* name, bool def, bool pub) {
    OptsHandler_register_bool_option(h, name, def, pub);
  };
  auto integer = [&](const char* name, int def, bool pub) {
    OptsHandler_register_int_option(h, name, def, pub);
  };
  auto natural = [&](const char* name, int def, bool pub) {
    OptsHandler_register_option(h, name, std::to_string(def).c_str(), opt_natural_check, opt_int_get, pub,
                                INTEGER_OPTION, env);
  };
  auto enumerative = [&](const char* name, const char* def, const Opts_EnumRec* recs, int n,
                         bool pub) { OptsHandler_register_enum_option(h, name, def, recs, n, pub); };
  auto trigger = [&](const char* name, Opts_TriggerFnType f) {
    OptsHandler_add_option_trigger(h, name, f, env);
  };
#define N_OF(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

  const std::string open_path = ".:" + CInit_get_library_path();
  generic("open_path", open_path.c_str(), true);
  // The program's own name (the framework's when it runs as its own tool).
  generic("program_name", VamorCore_get_tool_name(), false);
  generic("program_path", nullptr, false);
  generic("input_file", nullptr, true);
  generic("pp_cpp_path", nullptr, true);
  trigger("pp_cpp_path", opt_pp_cpp_path_trigger);
  generic("pp_m4_path", nullptr, true);
  trigger("pp_m4_path", opt_pp_m4_path_trigger);
  generic("script_file", nullptr, false);
  trigger("script_file", opt_script_file_trigger);
  boolean("quiet_mode", false, false);
  generic("input_order_file", nullptr, true);
  generic("output_order_file", "temp.ord", true);
  generic("trans_order_file", nullptr, true);
  trigger("trans_order_file", opt_trans_order_file_trigger);
  generic("output_flatten_model_file", nullptr, true);
  generic("output_boolean_model_file", nullptr, true);
  OptsHandler_register_option(h, "output_word_format", "10", opt_output_word_format_check,
                              opt_int_get, true, INTEGER_OPTION, env);
  boolean("backward_compatibility", false, true);
  boolean("type_checking_warning_on", true, true);
  integer("verbose_level", 0, true);
  integer("default_trace_plugin", 0, true);
  trigger("default_trace_plugin", opt_default_trace_plugin_trigger);
  generic("run_cpp", "", false);
  trigger("run_cpp", opt_run_cpp_trigger);
  generic("pp_list", "", true);
  trigger("pp_list", opt_pp_list_trigger);
  OptsHandler_register_option(h, "shown_states", "25", opt_shown_states_check, opt_int_get,
                              true, INTEGER_OPTION, env);
  boolean("check_fsm", false, true);
  boolean("ignore_spec", false, false);
  boolean("ignore_compute", false, false);
  boolean("ignore_ltlspec", false, false);
  boolean("ignore_pslspec", false, false);
  boolean("ignore_invar", false, false);
  boolean("forward_search", true, true);
  trigger("forward_search", opt_forward_search_trigger);
  boolean("ltl_tableau_forward_search", false, true);
  boolean("use_reachable_states", true, false);
  boolean("print_reachable", false, false);
  trigger("print_reachable", opt_forward_search_trigger);
  boolean("enable_reorder", false, false);
  trigger("enable_reorder", opt_dynamic_reorder_trigger);
  enumerative("reorder_method", "sift", REORDER_METHODS, N_OF(REORDER_METHODS), true);
  trigger("reorder_method", opt_reorder_method_trigger);
  boolean("dynamic_reorder", false, true);
  trigger("dynamic_reorder", opt_dynamic_reorder_trigger);
  boolean("enable_sexp2bdd_caching", true, true);
  boolean("batch", true, false);
  enumerative("partition_method", "Threshold", PARTITION_METHODS, N_OF(PARTITION_METHODS), true);
  integer("conj_part_threshold", 1000, true);
  integer("image_cluster_size", 1000, true);
  boolean("iwls95preorder", false, true);
  boolean("affinity", true, true);
  boolean("append_clusters", true, false);
  boolean("ignore_init_file", false, true);
  boolean("ag_only_search", false, true);
  boolean("cone_of_influence", false, true);
  boolean("list_properties", false, false);
  enumerative("prop_print_method", "formula", PROP_PRINT_METHODS, N_OF(PROP_PRINT_METHODS), true);
  integer("prop_no", -1, false);
  boolean("use_fair_states", true, false);
  boolean("counter_examples", true, true);
  generic("traces_hiding_prefix", "__", true);
  boolean("bdd_encode_word_bits", true, false);
  generic("traces_regexp", nullptr, true);
  trigger("traces_regexp", opt_traces_regexp_trigger);
  boolean("on_failure_script_quits", false, true);
  boolean("write_order_dumps_bits", true, true);
  boolean("use_ansi_c_div_op", true, false);
  enumerative("vars_order_type", "inputs_before_bi", VARS_ORDER_TYPES, N_OF(VARS_ORDER_TYPES), true);
  enumerative("bdd_static_order_heuristics", "basic", BDD_STATIC_ORDER_HEURISTICS,
              N_OF(BDD_STATIC_ORDER_HEURISTICS), true);
  boolean("sexp_inlining", false, true);
  enumerative("rbc_rbc2cnf_algorithm", "sheridan", RBC2CNF_ALGORITHMS, N_OF(RBC2CNF_ALGORITHMS), true);
  boolean("rbc_inlining", true, true);
  boolean("rbc_inlining_lazy", false, false);
  trigger("rbc_inlining_lazy", opt_rbc_inlining_lazy_trigger);
  OptsHandler_register_option(h, "sat_solver", "MiniSat", opt_sat_solver_check,
                              opt_sat_solver_get, true, GENERIC_OPTION, env);
  boolean("traces_show_defines", true, true);
  boolean("traces_show_defines_with_next", true, true);
  enumerative("check_invar_strategy", "forward", CHECK_INVAR_STRATEGIES,
              N_OF(CHECK_INVAR_STRATEGIES), true);
  enumerative("check_invar_forward_backward_heuristic", "zigzag", CHECK_INVAR_FB_HEURISTICS,
              N_OF(CHECK_INVAR_FB_HEURISTICS), true);
  enumerative("check_invar_bddbmc_heuristic", "steps", CHECK_INVAR_BDDBMC_HEURISTICS,
              N_OF(CHECK_INVAR_BDDBMC_HEURISTICS), true);
  integer("check_invar_bddbmc_threshold", 10, true);
  boolean("daggifier_enabled", true, true);
  natural("daggifier_counter_threshold", 3, true);
  natural("daggifier_depth_threshold", 2, true);
  boolean("daggifier_statistics", false, true);
  enumerative("oreg_justice_emptiness_bdd_algorithm", "EL_bwd", JUSTICE_EMPTINESS_ALGORITHMS,
              N_OF(JUSTICE_EMPTINESS_ALGORITHMS), true);
  boolean("use_coi_size_sorting", true, true);
  boolean("disable_syntactic_checks", false, true);
  boolean("keep_single_value_vars", false, true);
  natural("default_simulation_steps", 10, true);
  boolean("ltl2smv_single_justice", false, true);
  boolean("boolean_conversion_uses_predicate_normalization", false, true);
#undef N_OF
}

void Opt_Pkg_quit(VamorEnv* env) {
  auto* h = static_cast<OptsHandler_ptr>(VamorEnv_remove_value(env, ENV_OPTS_HANDLER));
  if (h != nullptr) OptsHandler_destroy(h);
}

// ----------------------------------------------------------------- accessors

#define OPT_DEFINE_BOOL(n)                                                             \
  bool opt_##n(OptsHandler_ptr o) { return OptsHandler_get_bool_option_value(o, #n); } \
  bool set_##n(OptsHandler_ptr o) { return OptsHandler_set_bool_option_value(o, #n, true); } \
  bool unset_##n(OptsHandler_ptr o) { return OptsHandler_set_bool_option_value(o, #n, false); }
OPT_BOOL_ACCESSORS(OPT_DEFINE_BOOL)
#undef OPT_DEFINE_BOOL

#define OPT_DEFINE_INT(n)                                                             \
  int get_##n(OptsHandler_ptr o) { return OptsHandler_get_int_option_value(o, #n); }  \
  bool set_##n(OptsHandler_ptr o, int v) { return OptsHandler_set_int_option_value(o, #n, v); }
OPT_INT_ACCESSORS(OPT_DEFINE_INT)
#undef OPT_DEFINE_INT

#define OPT_DEFINE_TEXT(n)                                                                     \
  const char* get_##n(OptsHandler_ptr o) { return OptsHandler_get_string_option_value(o, #n); } \
  bool set_##n(OptsHandler_ptr o, const char* v) { return OptsHandler_set_option_value(o, #n, v); }
OPT_TEXT_ACCESSORS(OPT_DEFINE_TEXT)
#undef OPT_DEFINE_TEXT

#define OPT_DEFINE_RESET(n) \
  bool reset_##n(OptsHandler_ptr o) { return OptsHandler_reset_option_value(o, #n); }
OPT_DEFINE_RESET(boolean_conversion_uses_predicate_normalization)
OPT_DEFINE_RESET(ltl2smv_single_justice)
OPT_DEFINE_RESET(bdd_encode_word_bits)
OPT_DEFINE_RESET(default_simulation_steps)
OPT_DEFINE_RESET(image_cluster_size)
OPT_DEFINE_RESET(conj_part_threshold)
OPT_DEFINE_RESET(pp_m4_path)
OPT_DEFINE_RESET(pp_cpp_path)
OPT_DEFINE_RESET(output_boolean_model_file)
OPT_DEFINE_RESET(output_flatten_model_file)
OPT_DEFINE_RESET(trans_order_file)
OPT_DEFINE_RESET(output_order_file)
OPT_DEFINE_RESET(input_order_file)
OPT_DEFINE_RESET(input_file)
OPT_DEFINE_RESET(program_path)
OPT_DEFINE_RESET(script_file)
OPT_DEFINE_RESET(program_name)
OPT_DEFINE_RESET(partition_method)
OPT_DEFINE_RESET(prop_print_method)
OPT_DEFINE_RESET(rbc_rbc2cnf_algorithm)
#undef OPT_DEFINE_RESET

const char* get_pp_list(OptsHandler_ptr o) { return OptsHandler_get_string_option_value(o, "pp_list"); }

bool set_pp_list(OptsHandler_ptr o, const char* text, VamorEnv* env) {
  if (text != nullptr && *text != '\0') {
    std::string filtered = opt_filter_available_preprocessors(o, text, env);
    return OptsHandler_set_option_value(o, "pp_list", filtered.c_str());
  }
  return OptsHandler_set_option_value(o, "pp_list", "");
}

namespace {
bool file_in_paths(const char* paths, const std::string& name) {
  std::string p(paths);
  size_t pos = 0;
  for (;;) {
    size_t sep = p.find_first_of(":;", pos);
    std::string dir = p.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
    if (file_exists_in_directory(dir.empty() ? "." : dir, name)) return true;
    if (sep == std::string::npos) return false;
    pos = sep + 1;
  }
}
}  // namespace

std::string opt_filter_available_preprocessors(OptsHandler_ptr opts, const char* list,
                                               VamorEnv* env) {
  std::string result;
  std::string l(list);
  size_t pos = 0;
  while (pos < l.size()) {
    size_t b = l.find_first_not_of(" \t\n\r", pos);
    if (b == std::string::npos) break;
    size_t e = l.find_first_of(" \t\n\r", b);
    std::string word = l.substr(b, e == std::string::npos ? std::string::npos : e - b);
    pos = e == std::string::npos ? l.size() : e;
    std::string prog = CInit_get_preprocessor_executable(env, word.c_str());
    if (prog.empty()) continue;
    struct stat st;
    bool available = stat(prog.c_str(), &st) == 0;
    if (!available && OptsHandler_is_option_registered(opts, "open_path")) {
      const char* op = OptsHandler_get_string_option_value(opts, "open_path");
      if (op != nullptr) available = file_in_paths(op, prog);
    }
    if (!available) {
      const char* path = std::getenv("PATH");
      if (path != nullptr) available = file_in_paths(path, prog);
    }
    if (!available) continue;
    if (!result.empty()) result += ' ';
    result += word;
  }
  return result;
}

bool opt_output_order_file_is_default(OptsHandler_ptr o) {
  const char* v = get_output_order_file(o);
  return v != nullptr && std::strcmp(v, "temp.ord") == 0;
}
bool opt_trans_order_file_is_set(OptsHandler_ptr o) { return get_trans_order_file(o) != nullptr; }

int get_reorder_method(OptsHandler_ptr o) { return OptsHandler_get_int_option_value(o, "reorder_method"); }
int get_partition_method(OptsHandler_ptr o) { return OptsHandler_get_enum_option_value(o, "partition_method"); }
bool set_partition_method(OptsHandler_ptr o, int code) {
  const char* n = enum_name(PARTITION_METHODS, code);
  if (n == nullptr) UTILS_UNREACHABLE_IN("core/opt/opt", "set_partition_method");
  return OptsHandler_set_enum_option_value(o, "partition_method", n);
}
bool set_monolithic_partition_method(OptsHandler_ptr o) { return set_partition_method(o, 0); }
bool set_threshold_partition_method(OptsHandler_ptr o) { return set_partition_method(o, 1); }
bool set_iwls95cp_partition_method(OptsHandler_ptr o) { return set_partition_method(o, 2); }
bool opt_monolithic_partition_method(OptsHandler_ptr o) { return get_partition_method(o) == 0; }
bool opt_threshold_partition_method(OptsHandler_ptr o) { return get_partition_method(o) == 1; }
bool opt_iwls95cp_partition_method(OptsHandler_ptr o) { return get_partition_method(o) == 2; }
void print_partition_method_options(FILE* file) { std::fprintf(file, "Monolithic, Threshold, Iwls95CP"); }
int get_prop_print_method(OptsHandler_ptr o) { return OptsHandler_get_enum_option_value(o, "prop_print_method"); }
bool set_prop_print_method(OptsHandler_ptr o, const char* t) {
  return OptsHandler_set_enum_option_value(o, "prop_print_method", t);
}
int get_vars_order_type(OptsHandler_ptr o) { return OptsHandler_get_enum_option_value(o, "vars_order_type"); }
int get_bdd_static_order_heuristics(OptsHandler_ptr o) {
  return OptsHandler_get_enum_option_value(o, "bdd_static_order_heuristics");
}
int get_rbc_rbc2cnf_algorithm(OptsHandler_ptr o) {
  return OptsHandler_get_enum_option_value(o, "rbc_rbc2cnf_algorithm");
}
bool set_rbc2cnf_algorithm(OptsHandler_ptr o, int code) {
  const char* n = enum_name(RBC2CNF_ALGORITHMS, code);
  if (n == nullptr) UTILS_UNREACHABLE_IN("core/opt/opt", "set_rbc2cnf_algorithm");
  return OptsHandler_set_enum_option_value(o, "rbc_rbc2cnf_algorithm", n);
}

const char* opt_check_invar_strategy_to_string(int code) {
  const char* n = enum_name(CHECK_INVAR_STRATEGIES, code);
  if (n == nullptr) UTILS_UNREACHABLE_IN("core/opt/opt", "opt_check_invar_strategy_to_string");
  return n;
}
const char* opt_check_invar_fb_heuristic_to_string(int code) {
  const char* n = enum_name(CHECK_INVAR_FB_HEURISTICS, code);
  if (n == nullptr) UTILS_UNREACHABLE_IN("core/opt/opt", "opt_check_invar_fb_heuristic_to_string");
  return n;
}
const char* opt_check_invar_bddbmc_heuristic_to_string(int code) {
  const char* n = enum_name(CHECK_INVAR_BDDBMC_HEURISTICS, code);
  if (n == nullptr) UTILS_UNREACHABLE_IN("core/opt/opt", "opt_check_invar_bddbmc_heuristic_to_string");
  return n;
}
int get_check_invar_strategy(OptsHandler_ptr o) {
  return OptsHandler_get_enum_option_value(o, "check_invar_strategy");
}
bool set_check_invar_strategy(OptsHandler_ptr o, int code) {
  return OptsHandler_set_enum_option_value(o, "check_invar_strategy",
                                           opt_check_invar_strategy_to_string(code));
}
const char* opt_check_invar_strategy_as_string(OptsHandler_ptr o) {
  return opt_check_invar_strategy_to_string(get_check_invar_strategy(o));
}
int get_check_invar_forward_backward_heuristic(OptsHandler_ptr o) {
  return OptsHandler_get_enum_option_value(o, "check_invar_forward_backward_heuristic");
}
bool set_check_invar_forward_backward_heuristic(OptsHandler_ptr o, int code) {
  return OptsHandler_set_enum_option_value(o, "check_invar_forward_backward_heuristic",
                                           opt_check_invar_fb_heuristic_to_string(code));
}
const char* opt_check_invar_fb_heuristic_as_string(OptsHandler_ptr o) {
  return opt_check_invar_fb_heuristic_to_string(get_check_invar_forward_backward_heuristic(o));
}
int get_check_invar_bddbmc_heuristic(OptsHandler_ptr o) {
  return OptsHandler_get_enum_option_value(o, "check_invar_bddbmc_heuristic");
}
bool set_check_invar_bddbmc_heuristic(OptsHandler_ptr o, int code) {
  return OptsHandler_set_enum_option_value(o, "check_invar_bddbmc_heuristic",
                                           opt_check_invar_bddbmc_heuristic_to_string(code));
}
const char* opt_check_invar_bddbmc_heuristic_as_string(OptsHandler_ptr o) {
  return opt_check_invar_bddbmc_heuristic_to_string(get_check_invar_bddbmc_heuristic(o));
}
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr o) {
  return OptsHandler_get_enum_option_value(o, "oreg_justice_emptiness_bdd_algorithm");
}

bool opt_verbose_level_eq(OptsHandler_ptr o, int n) { return get_verbose_level(o) == n; }
bool opt_verbose_level_le(OptsHandler_ptr o, int n) { return get_verbose_level(o) <= n; }
bool opt_verbose_level_lt(OptsHandler_ptr o, int n) { return get_verbose_level(o) < n; }
bool opt_verbose_level_ge(OptsHandler_ptr o, int n) { return get_verbose_level(o) >= n; }
bool opt_verbose_level_gt(OptsHandler_ptr o, int n) { return get_verbose_level(o) > n; }
