// The framework's options: registration of the option table of an
// environment, its triggers and checks, one-line accessors, and the shell
// commands `set` and `unset`.
#pragma once

#include <string>
#include <vector>

// Settings live in an options handler that belongs to an environment, and the functions below are
// typed access to it. Most take the handler alone, while registration and the preprocessor list
// need the environment as well. The long families are generated from lists of names, so searching
// for a full function name such as set_verbose_level finds its uses but not its declaration.
// Forward declarations suffice because both classes appear only as pointers.
class VamorEnv;

class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

// Must run before the model packages start, since their start-up reads options. VamorCore_reset
// calls neither this nor Opt_Pkg_quit, so values survive a reset.
void Opt_Pkg_init(VamorEnv* env);
// Handler pointers obtained from the environment must not be used after this. The core shutdown
// reads the verbosity beforehand for that reason.
void Opt_Pkg_quit(VamorEnv* env);
void opt_cmd_init_commands(VamorEnv* env);

// Boolean options: opt_<name> reads, set_<name> / unset_<name> write.
#define OPT_BOOL_ACCESSORS(X)                               \
  X(boolean_conversion_uses_predicate_normalization)        \
  X(ltl2smv_single_justice) X(quiet_mode)                   \
  X(keep_single_value_vars) X(disable_syntactic_checks)     \
  X(use_coi_size_sorting) X(daggifier_statistics)           \
  X(daggifier_enabled) X(traces_show_defines_with_next)     \
  X(traces_show_defines) X(rbc_inlining_lazy) X(rbc_inlining) \
  X(sexp_inlining) X(use_ansi_c_div_op) X(use_reachable_states) \
  X(use_fair_states) X(write_order_dumps_bits)              \
  X(on_failure_script_quits) X(bdd_encode_word_bits)        \
  X(counter_examples) X(append_clusters) X(affinity)        \
  X(iwls95preorder) X(list_properties) X(cone_of_influence) \
  X(ag_only_search) X(ignore_init_file) X(batch)            \
  X(enable_sexp2bdd_caching) X(dynamic_reorder)             \
  X(enable_reorder) X(print_reachable)                      \
  X(ltl_tableau_forward_search) X(forward_search)           \
  X(check_fsm) X(ignore_invar) X(ignore_pslspec)            \
  X(ignore_ltlspec) X(ignore_compute) X(ignore_spec)        \
  X(type_checking_warning_on) X(backward_compatibility)

// One name yields three functions: batch gives opt_batch, set_batch and unset_batch. A name added
// to the list above therefore needs all three definitions as well, or its callers will not link.
#define OPT_DECLARE_BOOL(n)                    \
  bool opt_##n(OptsHandler_ptr opts);          \
  bool set_##n(OptsHandler_ptr opts);          \
  bool unset_##n(OptsHandler_ptr opts);
OPT_BOOL_ACCESSORS(OPT_DECLARE_BOOL)
#undef OPT_DECLARE_BOOL
bool reset_boolean_conversion_uses_predicate_normalization(OptsHandler_ptr opts);
// Going back to the default is declared by hand, and for three of the Boolean options only.
// Unsetting is a different operation, because a default may be true.
bool reset_ltl2smv_single_justice(OptsHandler_ptr opts);
bool reset_bdd_encode_word_bits(OptsHandler_ptr opts);

// Integer options: get_<name> reads, set_<name> writes.
#define OPT_INT_ACCESSORS(X)                                      \
  X(default_simulation_steps) X(daggifier_depth_threshold)        \
  X(daggifier_counter_threshold) X(check_invar_bddbmc_threshold)  \
  X(default_trace_plugin) X(prop_no) X(image_cluster_size)        \
  X(conj_part_threshold) X(shown_states) X(verbose_level)         \
  X(output_word_format)

// The name verbose_level gives get_verbose_level and set_verbose_level. The reader has no opt_
// prefix here, which keeps it apart from the Boolean family.
#define OPT_DECLARE_INT(n)                     \
  int get_##n(OptsHandler_ptr opts);           \
  bool set_##n(OptsHandler_ptr opts, int v);
OPT_INT_ACCESSORS(OPT_DECLARE_INT)
#undef OPT_DECLARE_INT
bool reset_default_simulation_steps(OptsHandler_ptr opts);
// Of the integer options, only the simulation steps and the two threshold or size options declared
// here have a reset.
bool reset_image_cluster_size(OptsHandler_ptr opts);
bool reset_conj_part_threshold(OptsHandler_ptr opts);

// Text options: get_<name> reads (none when unset), set_<name> writes.
#define OPT_TEXT_ACCESSORS(X)                                      \
  X(pp_m4_path) X(pp_cpp_path) X(traces_regexp) X(traces_hiding_prefix) \
  X(sat_solver) X(output_boolean_model_file)                       \
  X(output_flatten_model_file) X(trans_order_file)                 \
  X(output_order_file) X(input_order_file) X(input_file)           \
  X(program_path) X(script_file) X(program_name)

// Callers must test the reader's result for null before using it as a string. The preprocessor
// lookup relies on this: a null from get_pp_cpp_path sends it to the environment's table, while a
// path takes precedence over that table.
#define OPT_DECLARE_TEXT(n)                                 \
  const char* get_##n(OptsHandler_ptr opts);                \
  bool set_##n(OptsHandler_ptr opts, const char* v);
OPT_TEXT_ACCESSORS(OPT_DECLARE_TEXT)
#undef OPT_DECLARE_TEXT
bool reset_pp_m4_path(OptsHandler_ptr opts);
// Most text options have a reset, but sat_solver, traces_regexp and traces_hiding_prefix have none
// here.
bool reset_pp_cpp_path(OptsHandler_ptr opts);
bool reset_output_boolean_model_file(OptsHandler_ptr opts);
bool reset_output_flatten_model_file(OptsHandler_ptr opts);
bool reset_trans_order_file(OptsHandler_ptr opts);
bool reset_output_order_file(OptsHandler_ptr opts);
bool reset_input_order_file(OptsHandler_ptr opts);
bool reset_input_file(OptsHandler_ptr opts);
bool reset_program_path(OptsHandler_ptr opts);
bool reset_script_file(OptsHandler_ptr opts);
bool reset_program_name(OptsHandler_ptr opts);

const char* get_pp_list(OptsHandler_ptr opts);
// The environment is a parameter because the table of known preprocessors is kept there, not in
// the handler.
bool set_pp_list(OptsHandler_ptr opts, const char* text, VamorEnv* env);
// The result is a string of its own, so it does not depend on the life of the list passed in.
std::string opt_filter_available_preprocessors(OptsHandler_ptr opts, const char* list,
                                               VamorEnv* env);
bool opt_output_order_file_is_default(OptsHandler_ptr opts);
bool opt_trans_order_file_is_set(OptsHandler_ptr opts);

// Enumerative options.
int get_reorder_method(OptsHandler_ptr opts);
// The enumerative options travel as plain int codes, so the compiler will not notice a code of one
// option passed to the setter of another.
int get_partition_method(OptsHandler_ptr opts);
bool set_partition_method(OptsHandler_ptr opts, int code);
// These three setters and the three tests below them name a method directly, so callers need not
// handle its code.
bool set_monolithic_partition_method(OptsHandler_ptr opts);
bool set_threshold_partition_method(OptsHandler_ptr opts);
bool set_iwls95cp_partition_method(OptsHandler_ptr opts);
bool opt_monolithic_partition_method(OptsHandler_ptr opts);
bool opt_threshold_partition_method(OptsHandler_ptr opts);
bool opt_iwls95cp_partition_method(OptsHandler_ptr opts);
bool reset_partition_method(OptsHandler_ptr opts);
void print_partition_method_options(FILE* file);
int get_prop_print_method(OptsHandler_ptr opts);
// This setter takes the text form although the reader returns a code, so the result of
// get_prop_print_method cannot be handed back to it.
bool set_prop_print_method(OptsHandler_ptr opts, const char* text);
bool reset_prop_print_method(OptsHandler_ptr opts);
int get_vars_order_type(OptsHandler_ptr opts);
int get_bdd_static_order_heuristics(OptsHandler_ptr opts);
int get_rbc_rbc2cnf_algorithm(OptsHandler_ptr opts);
// The setter's name lacks the extra rbc_ that the reader and the reset carry, so a search for one
// spelling misses the other.
bool set_rbc2cnf_algorithm(OptsHandler_ptr opts, int code);
bool reset_rbc_rbc2cnf_algorithm(OptsHandler_ptr opts);
int get_check_invar_strategy(OptsHandler_ptr opts);
bool set_check_invar_strategy(OptsHandler_ptr opts, int code);
const char* opt_check_invar_strategy_as_string(OptsHandler_ptr opts);
// The two conversions differ in their argument: the _as_string form takes the handler, the
// _to_string form takes a code and needs no handler. The same pairing holds for the two heuristics
// below.
const char* opt_check_invar_strategy_to_string(int code);
int get_check_invar_forward_backward_heuristic(OptsHandler_ptr opts);
bool set_check_invar_forward_backward_heuristic(OptsHandler_ptr opts, int code);
const char* opt_check_invar_fb_heuristic_as_string(OptsHandler_ptr opts);
const char* opt_check_invar_fb_heuristic_to_string(int code);
int get_check_invar_bddbmc_heuristic(OptsHandler_ptr opts);
bool set_check_invar_bddbmc_heuristic(OptsHandler_ptr opts, int code);
const char* opt_check_invar_bddbmc_heuristic_as_string(OptsHandler_ptr opts);
const char* opt_check_invar_bddbmc_heuristic_to_string(int code);
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts);

// Verbosity tests on "verbose_level".
bool opt_verbose_level_eq(OptsHandler_ptr opts, int n);
bool opt_verbose_level_le(OptsHandler_ptr opts, int n);
bool opt_verbose_level_lt(OptsHandler_ptr opts, int n);
bool opt_verbose_level_ge(OptsHandler_ptr opts, int n);
// The comparison is strict, so a test against 0 holds from level 1 upwards, and a test against 2
// holds from level 3.
bool opt_verbose_level_gt(OptsHandler_ptr opts, int n);

// Base-10 number of a text, -9999 when anything follows it.
int opt_get_int_from_text(const char* text);

// Packages linked later take part in the option triggers through these hooks
// (none installed: the trigger has nothing to update and accepts).
typedef bool (*CInitTracePluginSetter)(VamorEnv* env, int index);
// This hook returns nothing, so it cannot refuse a change, whereas the trace plugin setter reports
// back through its bool.
typedef void (*CInitDdReorderHook)(VamorEnv* env, bool enable, int method);
typedef bool (*CInitModelReadQuery)(VamorEnv* env);
CInitTracePluginSetter CInit_trace_plugin_setter();
// Installing a hook takes no environment. The hook receives the environment as an argument when it
// is called, so it should look up its state there.
void CInit_set_trace_plugin_setter(CInitTracePluginSetter f);
CInitDdReorderHook CInit_dd_reorder_hook();
void CInit_set_dd_reorder_hook(CInitDdReorderHook f);
CInitModelReadQuery CInit_model_read_query();
void CInit_set_model_read_query(CInitModelReadQuery f);

// The current text of an option as a string ("NULL" when it has none).
std::string opts_value_copy(OptsHandler_ptr opts, const char* name);
// The admissible values of an enumerative or boolean option, in list order.
std::vector<std::string> opts_enum_values(OptsHandler_ptr opts, const char* name);
