// The command line of the running tool, its usage screen, the main routine
// and the initialisation files.
#include "core/cinit/cinit.h"
#include "core/cinit/cinitInt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

#include "core/cinit/base.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/utils/avl.h"

#ifndef KORLIX_LIBRARY_DIR
// Keeps the table of command line options, prints it as the usage screen and drives the tool from
// it. An entry either names an environment option to set or carries a handler, and the table must
// be filled before VamorCore_main looks words up in it. The main routine reads the arguments in
// order, then checks conflicts and requirements over the whole set, and after that runs the shell
// or the batch function. The table and its interned names live in the shared core data.
#define KORLIX_LIBRARY_DIR "/usr/local/share/korlix"
#endif

namespace {

// The environment stores untyped pointers, so the cast must match the type kept under this key.
OptsHandler_ptr env_opts(VamorEnv* env) {
  return static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

// Builds one entry and hands it to the table in the core data. The public wrappers pass either a
// handler or a bound option, with null for the other; a null handler makes VamorCore_main set the
// bound option itself. Null texts are stored as empty strings, and an empty arg_name later means
// that the option takes no argument.
void add_option(const char* name, const char* help, const char* arg_name,
                CmdLineOptionHandler handler, const char* bound, bool is_public,
                bool deprecated, const char* required, const char* conflicts) {
  VamorCoreData& d = cinit_core_data();
  auto* o = new CmdLineOption;
  o->name = name;
  o->help = help;
  o->arg_name = arg_name != nullptr ? arg_name : "";
  o->handler = handler;
  o->bound_option = bound != nullptr ? bound : "";
  o->is_public = is_public;
  o->deprecated = deprecated;
  if (required != nullptr) o->required = ustring_mgr_string_alloc(d.strings, required);
  o->conflicts = cinit_cmd_line_split(d.strings, conflicts != nullptr ? conflicts : "");
  // A later registration of the same name replaces the earlier one.
  string_ptr key = ustring_mgr_string_alloc(d.strings, name);
  // The old entry is taken out first so that it can be freed. A pointer to it from an earlier
  // lookup must not be used after this.
  if (void* old = remove_assoc(d.cmd_line_options, key))
    cinit_cmd_line_option_free(static_cast<CmdLineOption*>(old));
  insert_assoc(d.cmd_line_options, key, o);
}

// Every word followed by one blank.
std::string join_words(const std::vector<std::string>& words) {
  // The last blank stays as well: "-f" and "-df" give "-f -df ". cinit_print_help_text drops a
  // blank at the end of its text, so it does not show there.
  std::string r;
  for (const std::string& w : words) r += w + " ";
  return r;
}

// The texts of a list of interned names.
std::vector<std::string> names_of(Olist* names) {
  std::vector<std::string> r;
  for (OlistIter it = Olist_first_iter(names); !OlistIter_is_end(it); it = OlistIter_next(it))
    r.push_back(UString_get_text(static_cast<string_ptr>(OlistIter_element(it))));
  return r;
}

// ----------------------------------------------------------------- handlers

bool nop_handler(OptsHandler*, const char*, VamorEnv*) { return true; }

// Returning false makes VamorCore_main add its own message and end with status -1, so the option
// is recognised but cannot be used.
bool dp_handler(OptsHandler*, const char*, VamorEnv* env) {
  StreamMgr_print_error(env_streams(env), "WARNING: Disjunctive partitioning is no longer supported.\n");
  return false;
}

// Accepts "on" and "off" in lower case. Another word or a missing value returns false, which
// VamorCore_main reports as a failure of the option.
bool on_off(OptsHandler* opts, const char* value, const char* option) {
  if (value == nullptr) return false;
  if (std::strcmp(value, "on") == 0) return OptsHandler_set_bool_option_value(opts, option, true);
  if (std::strcmp(value, "off") == 0) return OptsHandler_set_bool_option_value(opts, option, false);
  return false;
}
bool rin_handler(OptsHandler* opts, const char* v, VamorEnv*) { return on_off(opts, v, "rbc_inlining"); }
bool sin_handler(OptsHandler* opts, const char* v, VamorEnv*) { return on_off(opts, v, "sexp_inlining"); }

// The new list goes in front of the one already set, with a blank between them. v is not null
// here, because the option is registered with an argument and VamorCore_main stops when that is
// missing.
bool pre_handler(OptsHandler* opts, const char* v, VamorEnv*) {
  const char* cur = get_pp_list(opts);
  std::string nv = (cur == nullptr || *cur == '\0') ? std::string(v) : std::string(v) + " " + cur;
  return OptsHandler_set_option_value(opts, "pp_list", nv.c_str());
}

// Takes no argument and puts the fixed name in front of the current list: with pp_list at "m4" the
// result is "cpp m4".
bool cpp_handler(OptsHandler* opts, const char*, VamorEnv* env) {
  const char* cur = get_pp_list(opts);
  std::string nv = (cur == nullptr || *cur == '\0') ? std::string("cpp") : std::string("cpp ") + cur;
  set_pp_list(opts, nv.c_str(), env);
  return true;
}

// Shared by -thresh and -cp. "-thresh 500" selects the method "Threshold" and sets
// conj_part_threshold to 500. Both settings are tried before the results are combined, and one
// failure rejects the option.
bool thresh_handler(OptsHandler* opts, const char* v, VamorEnv*) {
  bool a = OptsHandler_set_option_value(opts, "partition_method", "Threshold");
  bool b = OptsHandler_set_option_value(opts, "conj_part_threshold", v);
  return a && b;
}

// Works like thresh_handler, but the argument goes to image_cluster_size and leaves
// conj_part_threshold alone.
bool iwls95_handler(OptsHandler* opts, const char* v, VamorEnv*) {
  bool a = OptsHandler_set_option_value(opts, "partition_method", "Iwls95CP");
  bool b = OptsHandler_set_option_value(opts, "image_cluster_size", v);
  return a && b;
}

bool mono_handler(OptsHandler* opts, const char*, VamorEnv*) {
  return OptsHandler_set_option_value(opts, "partition_method", "Monolithic");
}

int compare_names_ignoring_case(const void* a, const void* b) {
  return Utils_strcasecmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// Writes to the error stream, so the screen does not mix with regular output. Options that are not
// public, such as -quiet, are left out here although VamorCore_main still accepts them.
void print_usage_screen(VamorEnv* env) {
  OptsHandler_ptr opts = env_opts(env);
  FILE* err = StreamMgr_get_error_stream(env_streams(env));
  if (!opt_quiet_mode(opts)) VamorCore_get_banner_function()(err);
  std::fprintf(err, "Usage:  %s [-h | -help] [options]* [input_file]\n", VamorCore_get_tool_name());
  std::fprintf(err, "   -h | -help\n");
  cinit_print_help_text(err, "prints out current message", 6);

  // Public options in the order of their names, without regard to case.
  avl_tree* sorted = avl_init_table(compare_names_ignoring_case);
  // The keys point into the options' own name strings instead of copies, so no option may be
  // replaced while the tree is in use.
  for (CmdLineOption* o : cinit_cmd_line_options())
    if (o->is_public) avl_insert(sorted, const_cast<char*>(o->name.c_str()), o);
  std::vector<const CmdLineOption*> listed;
  avl_generator* gen = avl_init_gen(sorted, AVL_FORWARD);
  void* key;
  void* value;
  while (avl_gen(gen, &key, &value)) listed.push_back(static_cast<CmdLineOption*>(value));
  avl_free_gen(gen);
  // No free functions are passed, because the names and the options still belong to the core data.
  // The pointers collected in listed therefore stay valid below.
  avl_free_table(sorted, nullptr, nullptr);

  for (const CmdLineOption* o : listed) {
    // An option with an argument shows both on one line: "-n" with "idx" gives "-n idx" at indent
    // 3, and its help follows at indent 6.
    std::string head = o->arg_name.empty() ? o->name : o->name + " " + o->arg_name;
    cinit_print_help_text(err, head.c_str(), 3);
    cinit_print_help_text(err, o->help.c_str(), 6);
    if (o->required != nullptr) {
      std::string t = std::string("NOTE: Requires option \"") + UString_get_text(o->required) + "\"";
      cinit_print_help_text(err, t.c_str(), 6);
    }
    if (!Olist_is_empty(o->conflicts)) {
      std::string t = std::string("NOTE: Incompatible with option") +
                      (Olist_get_size(o->conflicts) > 1 ? "s" : "") + " " +
                      cinit_join_names(o->conflicts);
      cinit_print_help_text(err, t.c_str(), 6);
    }
    if (o->deprecated) {
      std::string t = "WARNING: option \"" + o->name + "\" is deprecated";
      cinit_print_help_text(err, t.c_str(), 6);
    }
  }
  std::fprintf(err, "   input-file\n");
  cinit_print_help_text(err, "the file both the model and the spec were read from", 6);
}

// stat follows symbolic links, so a link is judged by its target. On success st is filled for the
// caller, and CInit_read_init_files uses it to tell whether two paths lead to the same file.
bool file_exists(const std::string& path, struct stat* st) { return stat(path.c_str(), st) == 0; }

// The shell's end statuses: -3 (failed script) and -5 end with status -1.
int shell_exit_status(int status) { return (status == -3 || status == -5) ? -1 : 0; }

}  // namespace

// ----------------------------------------------------------------- registration

Olist* cinit_cmd_line_split(UStringMgr* strings, const char* text) {
  // Splits at blanks and interns each word. A run of blanks adds no empty word and a repeated word
  // is kept once, so "-f  -df -f" gives the two names "-f" and "-df". An empty text gives an empty
  // list, which add_option relies on for options without conflicts.
  Olist* names = Olist_create();
  std::string w;
  for (const char* p = text;; ++p) {
    // The end of the text counts as a separator too, so the last word is added before the loop
    // stops.
    if (*p == '\0' || *p == ' ') {
      if (!w.empty()) {
        string_ptr name = ustring_mgr_string_alloc(strings, w.c_str());
        if (!Olist_contains(names, name)) Olist_append(names, name);
      }
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  return names;
}

// The cast is there because names_of takes a list that is not const; it walks the list without
// changing it.
std::string cinit_join_names(const Olist* names) {
  return join_words(names_of(const_cast<Olist*>(names)));
}

// Registers an option without a handler. VamorCore_main then acts by the type of bound_option: a
// boolean one is set to the opposite of its default, and another one receives the argument as its
// value.
void VamorCore_add_env_cmd_line_option(const char* name, const char* help, const char* arg_name,
                                       const char* bound_option, bool is_public, bool deprecated,
                                       const char* required, const char* conflicts) {
  add_option(name, help, arg_name, nullptr, bound_option, is_public, deprecated, required, conflicts);
}

// Leaves the requirement empty. An option with a handler that also needs another option goes
// through VamorCore_add_full_cmd_line_option.
void VamorCore_add_cmd_line_option(const char* name, const char* help, const char* arg_name,
                                   CmdLineOptionHandler handler, bool is_public, bool deprecated,
                                   const char* conflicts) {
  add_option(name, help, arg_name, handler, nullptr, is_public, deprecated, nullptr, conflicts);
}

void VamorCore_add_full_cmd_line_option(const char* name, const char* help, const char* arg_name,
                                        CmdLineOptionHandler handler, bool is_public,
                                        bool deprecated, const char* required,
                                        const char* conflicts) {
  add_option(name, help, arg_name, handler, nullptr, is_public, deprecated, required, conflicts);
}

// Help texts are put together here from the tool name, the rc file name, the library path and the
// preprocessor names, so those must be set before the call. add_option copies the texts into the
// entry, which is why local strings can be passed and why later changes do not reach the usage
// screen.
void CInit_register_cmd_line_options(VamorEnv* env) {
  const std::string lib = CInit_get_library_path();
  const std::string rc = VamorCore_get_tool_rc_file_name();
  // The two lambdas add default arguments for the common case: a public option that is not
  // deprecated and has neither requirement nor conflicts.
  auto env_opt = [](const char* name, const char* help, const char* arg, const char* bound,
                    bool pub = true, bool dep = false, const char* req = nullptr,
                    const char* conf = nullptr) {
    VamorCore_add_env_cmd_line_option(name, help, arg, bound, pub, dep, req, conf);
  };
  auto hnd_opt = [](const char* name, const char* help, const char* arg, CmdLineOptionHandler h,
                    bool pub = true, bool dep = false, const char* conf = nullptr) {
    VamorCore_add_cmd_line_option(name, help, arg, h, pub, dep, conf);
  };

  std::string s_help = "does not read any initialization file (" + lib + "/master" + rc + ", ~/" + rc +
                       ") (default in batch mode)";
  env_opt("-s", s_help.c_str(), nullptr, "ignore_init_file");
  // For a bound boolean option the direction is not visible here: VamorCore_main negates the
  // default registered for the environment option. Changing such a default therefore also reverses
  // what the command line switch does.
  env_opt("-old_div_op",
          "enables the old semantics of \"/\" and \"mod\" operations instead of ANSI C semantics",
          nullptr, "use_ansi_c_div_op");
  env_opt("-m", "sets the variable ordering method to \"method\". Reordering will be activated",
          "method", "reorder_method");
  env_opt("-ojeba",
          "sets the algorthim used for BDD-based language emptiness of Buchi fair transition "
          "systems (default is EL_bwd). The available algorthims are: EL_bwd, EL_fwd",
          "str", "oreg_justice_emptiness_bdd_algorithm");

  std::string names = CInit_get_preprocessor_names(env);
  std::string pp_tail = CInit_get_preprocessors_number(env) > 0
                            ? "The available preprocessors are: " + names
                            : std::string("Warning: there are no available preprocessors");
  std::string pre_help =
      "defines a space-separated list of pre-processors to run (in the order given) on the input "
      "file. The list must be in double quotes if there is more than one pre-processor named.\n" +
      pp_tail;
  hnd_opt("-pre", pre_help.c_str(), "pp_list", pre_handler);
  env_opt("-sat_solver",
          "sets the sat_solver variable, used by BMC. The available SAT solvers are: MiniSat ",
          "str", "sat_solver");
  hnd_opt("-sin", "enables (on) or disables sexp inlining (default is off)", "on|off", sin_handler);
  hnd_opt("-rin", "enables (on) or disables rbc inlining (default is on)", "on|off", rin_handler);
  // The four partitioning options all write partition_method, so each one lists the other three as
  // conflicts. A new one has to be added to all of these lists.
  hnd_opt("-mono", "enables monolithic transition relation", nullptr, mono_handler, true, false,
          "-thresh -iwls95 -cp");
  hnd_opt("-iwls95", "enables Iwls95 conjunctive partitioning and sets", "cp_t", iwls95_handler,
          true, false, "-thresh -mono -cp");
  hnd_opt("-thresh",
          "conjunctive partitioning with threshold of each partition set to \"cp_t\" (DEFAULT, "
          "with cp_t=1000)",
          "cp_t", thresh_handler, true, false, "-iwls95 -mono -cp");
  // Uses the same handler as -thresh and so has the same effect; the deprecated flag makes
  // VamorCore_main print a warning when it is used.
  hnd_opt("-cp",
          "conjunctive partitioning with threshold of each partition set to \"cp_t\" (DEFAULT, "
          "with cp_t=1000). Use -thresh instead of this.",
          "cp_t", thresh_handler, true, true, "-iwls95 -mono -thresh");
  hnd_opt("-cpp",
          "runs preprocessor on SMV files before any specified with -pre. Environment variable "
          "'CPP' can be used to specify a different preprocessor. ",
          nullptr, cpp_handler, true, true);
  env_opt("-r", "enables printing of reachable states", nullptr, "print_reachable");
  // Accepted without changing a setting, but its conflict with -df is still checked.
  hnd_opt("-f", "computes the reachable states (forward search) (default)", nullptr, nop_handler,
          true, true, "-df");
  env_opt("-df", "disables the computation of reachable states", nullptr, "forward_search", true,
          false, nullptr, "-f");
  // Not public, so the usage screen omits it. Keeping it registered lets dp_handler explain the
  // refusal, where an unregistered name would be reported as unknown.
  hnd_opt("-dp", "UNSUPPORTED", nullptr, dp_handler, false, true);
  std::string old_help = std::string("keeps backward compatibility with older versions of ") +
                         VamorCore_get_library_name();
  env_opt("-old", old_help.c_str(), nullptr, "backward_compatibility");
  env_opt("-ctt", "enables checking for the totality of the transition relation", nullptr, "check_fsm");
  env_opt("-lp", "lists all properties in SMV model", nullptr, "list_properties");
  env_opt("-n", "specifies which property of SMV model should be checked", "idx", "prop_no");
  env_opt("-is", "does not check SPEC", nullptr, "ignore_spec");
  env_opt("-ic", "does not check COMPUTE", nullptr, "ignore_compute");
  env_opt("-ils", "does not check LTLSPEC", nullptr, "ignore_ltlspec");
  env_opt("-ips", "does not check PSLSPEC", nullptr, "ignore_pslspec");
  env_opt("-ii", "does not check INVARSPEC", nullptr, "ignore_invar");
  env_opt("-flt", "computes the reachable states also for the LTL Tableau", nullptr,
          "ltl_tableau_forward_search");
  env_opt("-i", "reads order of variables from file \"iv_file\"", "iv_file", "input_order_file");
  env_opt("-o", "prints order of variablesto file \"ov_file\"", "ov_file", "output_order_file");
  env_opt("-t", "reads order of vars for clustering from file \"tv_file\"", "tv_file", "trans_order_file");
  env_opt("-AG", "enables AG only search", nullptr, "ag_only_search");
  env_opt("-reorder", "enables reordering of variables before exiting", nullptr, "enable_reorder");
  env_opt("-dynamic", "enables dynamic reordering of variables", nullptr, "dynamic_reorder");
  env_opt("-disable_sexp2bdd_caching", "disables caching of expressionsevaluation to BDD", nullptr,
          "enable_sexp2bdd_caching");
  env_opt("-bdd_soh", "sets the static variable ordering heuristics to \"heuristics\"", "heuristics",
          "bdd_static_order_heuristics");
  env_opt("-coi", "enables cone of influence reduction", nullptr, "cone_of_influence");
  env_opt("-noaffinity", "disables affinity clustering", nullptr, "affinity");
  env_opt("-iwl95preorder", "enables iwls95 preordering", nullptr, "iwls95preorder");
  env_opt("-ofm", "prints flattened model to file \"fn_file\"", "fn_file", "output_flatten_model_file");
  env_opt("-disable_daggifier", "disables the SMV model dumper daggifier", nullptr, "daggifier_enabled");
  env_opt("-obm", "prints boolean model to file \"bn_file\"", "bn_file", "output_boolean_model_file");
  // Requires -bmc. The check runs after all words are read, so "-bmc_length 5 -bmc" is as good as
  // the reverse order.
  env_opt("-bmc_length", "sets bmc_length variable, used by BMC", "k", "bmc_length", true, false, "-bmc");
  env_opt("-bmc", "enables BMC instead of BDD model checking", nullptr, "bmc_mode");
  // VamorCore_main also searches the given options for this exact name to decide whether the shell
  // opens after a failed script, so a new name has to be changed there as well.
  env_opt("-int", "enables interactive mode", nullptr, "batch");
  env_opt("-dcx", "disables computation of counter-examples", nullptr, "counter_examples");
  std::string script_help = std::string("executes ") + VamorCore_get_tool_name() + " commands from file";
  // This and -source are two names for one setting. Their mutual conflict keeps them from being
  // given together with different files.
  env_opt("-load", script_help.c_str(), "sc_file", "script_file", true, true, nullptr, "-source");
  env_opt("-source", script_help.c_str(), "sc_file", "script_file", true, false, nullptr, "-load");
  env_opt("-quiet", "Quiet mode", nullptr, "quiet_mode", false);
  env_opt("-v", "sets verbose level to \"vl\"", "vl", "verbose_level");
  env_opt("-disable_syntactic_checks",
          "Skips some correctness checks over the input model. Warning: when using this option, "
          "the input model MUST be correct, otherwise the tool may crash",
          nullptr, "disable_syntactic_checks");
  env_opt("-keep_single_value_vars",
          "Does not convert variables that have only one single possible value into constant "
          "DEFINEs",
          nullptr, "keep_single_value_vars");
}

// ----------------------------------------------------------------- help text

void cinit_print_help_text(FILE* file, const char* text, int indent) {
  // Holds the indent plus the characters written on the current line that are not blanks; the
  // blanks between words are not counted.
  int col = indent;
  auto new_line = [&]() {
    std::fputc('\n', file);
    for (int i = 0; i < indent; ++i) std::fputc(' ', file);
    col = indent;
  };
  for (int i = 0; i < indent; ++i) std::fputc(' ', file);
  const size_t n = std::strlen(text);
  bool printed_on_line = false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n') {
      // Several line feeds in a row make a single break, since one followed by another is passed
      // over: "a\n\nb" comes out on two lines with no empty line between them.
      if (i + 1 < n && text[i + 1] != '\n') {
        new_line();
        printed_on_line = false;
      }
    } else if (c == ' ') {
      // Blanks at the start of a line are dropped, and of a run just the last is written, so "a
      // b" prints as "a b". A blank at the end of the text is dropped too.
      if (printed_on_line && i + 1 < n && text[i + 1] != ' ') {
        std::fputc(' ', file);
        // Lines break between words, so a long word is never split. With an indent of 6 the break
        // comes at the first gap after at least 64 characters that are not blanks, because col is
        // then 70 or more.
        if (col > 69) {
          new_line();
          printed_on_line = false;
        }
      }
    } else {
      std::fputc(c, file);
      ++col;
      printed_on_line = true;
    }
  }
  // Keeps the index below in range: n is unsigned, and n - 1 would wrap round for an empty text.
  if (n == 0) return;
  if (text[n - 1] != '\n') std::fputc('\n', file);
}

// ----------------------------------------------------------------- library path

std::string CInit_get_library_path() {
  // The variable is named after the running tool: a tool called "korlix" reads
  // KORLIX_LIBRARY_PATH.
  std::string var = VamorCore_get_tool_name();
  // std::toupper is defined for values of unsigned char and EOF, so a negative char has to be
  // converted first.
  for (auto& c : var) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  var += "_LIBRARY_PATH";
  const char* v = std::getenv(var.c_str());
  // A variable that is set but empty still counts as set and gives an empty path instead of the
  // built-in one.
  return v != nullptr ? std::string(v) : std::string(KORLIX_LIBRARY_DIR);
}

// ----------------------------------------------------------------- init files

void CInit_read_init_files(VamorEnv* env) {
  // The order is the master file, then the one in the home directory, then the one in the current
  // directory, so later files can change what earlier ones set. The results of the commands are
  // not looked at, and a failing file does not keep the next from being read.
  const std::string rc = VamorCore_get_tool_rc_file_name();
  std::string line = "source -s " + CInit_get_library_path() + "/master" + rc;
  Cmd_execute_command_line(env, line.c_str());

  const char* home = std::getenv("HOME");
  struct stat home_st {}, cwd_st {};
  // The null test must come first, since a std::string cannot be built from a null HOME.
  const bool home_exists = home != nullptr && file_exists(std::string(home) + "/" + rc, &home_st);
  const bool cwd_exists = file_exists(rc, &cwd_st);
  const std::string home_cmd = "source -s ~/" + rc;
  const std::string cwd_cmd = "source -s " + rc;
  if (home_exists && !cwd_exists) {
    Cmd_execute_command_line(env, home_cmd.c_str());
  } else if (!home_exists && cwd_exists) {
    Cmd_execute_command_line(env, cwd_cmd.c_str());
  } else if (home_exists && cwd_exists) {
    Cmd_execute_command_line(env, home_cmd.c_str());
    // Started in the home directory, the tool finds one file under both paths, and it must not be
    // read twice. Inode and device are compared together, because inode numbers repeat across
    // devices.
    if (home_st.st_ino != cwd_st.st_ino || home_st.st_dev != cwd_st.st_dev)
      Cmd_execute_command_line(env, cwd_cmd.c_str());
  }
}

// ----------------------------------------------------------------- main routine

/* `quit -x`: the process ends here, with the output written but nothing
   freed (so that no destructor or leak check runs either). */
[[noreturn]] static bool exit_now(int status) {
  // std::_Exit need not flush the stdio buffers, so output still held there could be lost without
  // this call. A null argument flushes all open output streams.
  std::fflush(nullptr);
  // Nothing is returned; the bool in the signature just lets the call stand on the right of || in
  // VamorCore_main.
  std::_Exit(status);
}

// Leaves 2 in *status after a help request, -1 for a bad command line or a script that does not
// exist, 1 for a failed script and 0 when the batch function returns. The end of a shell is
// translated by shell_exit_status. Settings made before an error stay in place, but no banner,
// file or command is run after a bad command line. Each path that returns gives true.
bool VamorCore_main(VamorEnv* env, int argc, char** argv, int* status) {
  OptsHandler_ptr opts = env_opts(env);
  StreamMgr* streams = env_streams(env);
  *status = 0;
  set_program_path(opts, argv[0]);

  std::vector<std::string> given;  // in the order given
  // Both maps are keyed by the given option and filled during the loop, but judged after it, so
  // the order of the options on the command line does not matter.
  std::map<std::string, std::string> required;
  std::map<std::string, std::vector<std::string>> conflicts;

  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Help ends the parsing at once, whatever follows. Words before it have already been applied,
    // and an error among them would have left the loop first.
    if (name == "-help" || name == "-h") {
      print_usage_screen(env);
      *status = 2;
      return true;
    }
    // The input file must be the last word and must not begin with a dash; elsewhere, a plain word
    // is looked up as an option. In "-n 3" the 3 is consumed as a value further down and does not
    // reach this test.
    if (i == argc - 1 && name[0] != '-') {
      set_input_file(opts, argv[i]);
      break;
    }
    const CmdLineOption* option = cinit_find_cmd_line_option(name.c_str());
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      StreamMgr_print_error(streams,
                            "Warning: Option \"%s\" given more than once.\n"
                            "Warning: Only the first occurrence will be taken into account\n",
                            name.c_str());
      // The value of the repeated option has to be skipped too, or it would be read as an option
      // or as the input file. With "-n 1 -n 2 m.smv" the 2 is passed over and property 1 stays
      // selected.
      if (option != nullptr && !option->arg_name.empty()) ++i;
      continue;
    }
    if (option == nullptr) {
      StreamMgr_print_error(streams, "The command line option \"%s\" is unknown\n", name.c_str());
      *status = -1;
      break;
    }
    given.push_back(name);
    const CmdLineOption& o = *option;
    if (o.required != nullptr) required[name] = UString_get_text(o.required);
    if (!Olist_is_empty(o.conflicts)) conflicts[name] = names_of(o.conflicts);

    const char* value = nullptr;
    if (!o.arg_name.empty()) {
      if (i + 1 >= argc) {
        StreamMgr_print_error(streams, "The \"%s\" command line option requires an argument.\n",
                              name.c_str());
        *status = -1;
        break;
      }
      // The next word is taken as the value even if it begins with a dash: "-o -v" names the file
      // "-v".
      value = argv[++i];
    }
    if (o.handler == nullptr) {
      const char* bound = o.bound_option.c_str();
      if (OptsHandler_is_bool_option(opts, bound)) {
        // Negates the default and not the current value, so the switch has the same result
        // whatever the option was set to before: a default of true gives false, and the reverse.
        bool def = OptsHandler_get_bool_option_default_value(opts, bound);
        if (!OptsHandler_set_bool_option_value(opts, bound, !def)) {
          StreamMgr_print_error(streams, "An error occurred with option \"%s\"\n", name.c_str());
          *status = -1;
        }
      } else if (!OptsHandler_set_option_value(opts, bound, value)) {
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n",
                              value != nullptr ? value : "", name.c_str());
        *status = -1;
        break;
      }
    } else if (!o.handler(opts, value, env)) {
      if (value != nullptr)
        StreamMgr_print_error(streams, "Cannot set value \"%s\" to option \"%s\"\n", value, name.c_str());
      else
        StreamMgr_print_error(streams, "Cannot use option \"%s\"\n", name.c_str());
      *status = -1;
      break;
    }
    if (o.deprecated) StreamMgr_print_error(streams, "Warning: %s is deprecated\n", name.c_str());
  }

  // Skipped after an error, since the loop may have stopped early and the set of given options
  // would be incomplete.
  if (*status == 0) {
    // Names already listed in a conflict message, so that a pair is not reported from both sides.
    // With "-mono -thresh 5", -mono reports -thresh, and -thresh is then passed over.
    std::vector<std::string> reported;
    auto is_given = [&](const std::string& n) {
      return std::find(given.begin(), given.end(), n) != given.end();
    };
    for (const std::string& name : given) {
      auto c = conflicts.find(name);
      if (c != conflicts.end() &&
          std::find(reported.begin(), reported.end(), name) == reported.end()) {
        std::vector<std::string> clash;
        for (const std::string& other : c->second)
          if (is_given(other)) {
            clash.push_back(other);
            reported.push_back(other);
          }
        if (!clash.empty()) {
          std::string text = "Option " + name + " cannot be used with option" +
                             (clash.size() > 1 ? "s" : "") + " " + join_words(clash);
          cinit_print_help_text(StreamMgr_get_error_stream(streams), text.c_str(), 0);
          *status = -1;
        }
      }
      auto r = required.find(name);
      if (r != required.end() && !is_given(r->second)) {
        StreamMgr_print_error(streams, "Option \"%s\" requires option \"%s\"\n", name.c_str(),
                              r->second.c_str());
        *status = -1;
      }
    }
  }
  // Leaving here and not at the first clash lets the user see all conflicts and missing
  // requirements in one run.
  if (*status != 0) return true;

  FILE* out = StreamMgr_get_output_stream(streams);
  if (!opt_batch(opts)) {
    if (!opt_quiet_mode(opts)) VamorCore_get_banner_function()(out);
    // Read before the script, so the script starts from the settings these files leave.
    if (!opt_ignore_init_file(opts)) CInit_read_init_files(env);
    const char* script = get_script_file(opts);
    if (script != nullptr) {
      struct stat st;
      if (stat(script, &st) != 0) {
        StreamMgr_print_error(streams, "No such file or directory. Exiting...\n");
        *status = -1;
        return true;
      }
      // The script's name is one word, whatever blanks or quotes it holds.
      int s = Cmd_execute_words(env, {"source", script});
      // A negative status means that the script ended the session, so no shell follows. Zero goes
      // on to the shell, and a positive status is a failure, handled below.
      if (s < 0) {
        cinit_core_data().plain_quit = s == CMD_STATUS_QUIT;
        *status = shell_exit_status(s);
        // The right side is evaluated just for CMD_STATUS_EXIT_NOW, and then the process ends
        // inside exit_now. Any other status makes the result true, and the caller shuts down in
        // the normal way.
        return s != CMD_STATUS_EXIT_NOW || exit_now(*status);
      }
      // A script that failed ends the program with a failure status: the
      // one who ran it (often another script) learns of it, and no prompt
      // waits for input that will not come. "-int" asks for the shell after
      // the script all the same.
      if (s > 0 && std::find(given.begin(), given.end(), "-int") == given.end()) {
        *status = 1;
        return true;
      }
    }
    int s;
    // A result of zero or more starts the shell again, so a failure does not end the session. The
    // loop is left with a negative status, which the lines below depend on.
    do {
      // Not through the command line: an alias named "source" would take
      // the loop over (and could keep it from ever reading a line).
      s = Cmd_execute_words(env, {"source", "-ip", "-"});
    } while (s >= 0);
    cinit_core_data().plain_quit = s == CMD_STATUS_QUIT;
    *status = shell_exit_status(s);
    return s != CMD_STATUS_EXIT_NOW || exit_now(*status);
  }

  if (!opt_quiet_mode(opts)) VamorCore_get_banner_function()(out);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)),
               "Starting the batch interaction.\n");
  // The batch function returns nothing, so coming back counts as success. One that fails has to
  // end the program itself, as VamorCore_default_batch does through ErrorMgr_exit with status 1.
  VamorCore_get_batch_function()(env);
  *status = 0;
  return true;
}
