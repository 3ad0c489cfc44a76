// The hybrid add-on package and its model commands.
#include "addons/korlix/korlix.h"

#include "addons/korlix/korlixFsmServices.h"

#include <cstdio>
#include <string>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/parser/korlix_parser.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileOutput.h"
#include "core/node/NodePkg.h"
#include "core/node/NodeWalker.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

// Starts and stops the hybrid package in an environment and implements the commands that read a
// model, write the monolithic machine and answer for network statistics. Start-up registers the
// node walkers before the parser and the sub-packages, and shutdown takes the walkers out first.
// The commands share the compile status: reading sets its model bit, and writing the machine asks
// for the bit of the last pipeline step. The machine itself lives in a child environment that the
// translation leaves under a key of the main one.
OptsHandler* env_opts(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
ErrorMgr* env_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

// An option that is not registered counts as level 0, so the messages of this package stay silent
// instead of querying an unknown option.
int verbose_level(VamorEnv* env) {
  OptsHandler* opts = env_opts(env);
  if (!OptsHandler_is_option_registered(opts, "verbose_level")) return 0;
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}

// The default argument lets a format without a conversion share this one call with formats that
// hold a "%s"; printf-style formatting ignores the surplus argument.
void log_text(VamorEnv* env, const char* fmt, const char* arg = "") {
  Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), fmt, arg);
}

// Null when the option is not registered; CommandKorlixReadModel takes any null as "no file was
// named".
const char* input_file(VamorEnv* env) {
  OptsHandler* opts = env_opts(env);
  if (!OptsHandler_is_option_registered(opts, "input_file")) return nullptr;
  return OptsHandler_get_string_option_value(opts, "input_file");
}

bool batch(VamorEnv* env) {
  OptsHandler* opts = env_opts(env);
  return OptsHandler_is_option_registered(opts, "batch") && OptsHandler_get_bool_option_value(opts, "batch");
}

/* The walkers of the hybrid kinds and the masters they are registered in. */
struct WalkerSlot {
  // The environment key under which the master walker is found; that master has to be in the
  // environment before Korlix_init runs.
  const char* master_key;
  // Korlix_quit finds the walker again by this name, so it has to be the name under which the
  // created walker is known to its master.
  const char* name;
  NodeWalker* (*create)(VamorEnv*);
};
// Start-up and shutdown both loop over this table, so a walker added as a row here is registered
// and also removed again.
const WalkerSlot WALKERS[] = {
    {NORMALIZER_KEY, KORLIX_NORMALIZER_NAME, NormalizerKorlix_create},
    {WFF_PRINTER_KEY, KORLIX_PRINTER_NAME, PrinterKorlix_create},
    {SEXP_PRINTER_KEY, KORLIX_SEXP_PRINTER_NAME, PrinterSexpKorlix_create},
};

MasterNodeWalker* master_of(VamorEnv* env, const char* key) {
  return static_cast<MasterNodeWalker*>(VamorEnv_get_value(env, key));
}

/* Prints the usage lines and answers 1. */
int print_usage(VamorEnv* env, const char* const* lines) {
  // Each line is passed as an argument of "%s", not as the format, so a percent sign in a usage
  // text would print as it is. The loop relies on the null entry that ends each table.
  for (; *lines != nullptr; ++lines) StreamMgr_print_error(env_streams(env), "%s", *lines);
  return 1;
}

const char* const READ_MODEL_USAGE[] = {"usage: korlix_read_model [-h] [-i <file>]\n",
                                        "   -h \t\tPrints the command usage.\n",
                                        "   -i <file> \tReads the model from the specified <file>.\n",
                                        nullptr};
const char* const WRITE_FSM_USAGE[] = {"usage: korlix_write_global_fsm [-h] [-o <file>]\n",
                                       "   -h \t\tPrints the command usage.\n",
                                       "   -o <file> \tWrites Output to file.\n", nullptr};
const char* const NET_STAT_USAGE[] = {"usage: _korlix_get_net_stat [-h] [-o <file>]\n",
                                      "   -h \t\tPrints the command usage.\n",
                                      "   -o <file> \tWrites Output to file.\n", nullptr};

}  // namespace

/* ------------------------------------------------------- package life */

void Korlix_init(VamorEnv* env) {
  if (verbose_level(env) > 0) log_text(env, "Initializing the Korlix package... \n");
  if (verbose_level(env) > 4)
    log_text(env, "KorLIX: Disabling the static order heuristic in the \"hybrid\" environment.\n");
  // The heuristic is switched off before anything of the package starts; an environment that does
  // not register the option is left alone.
  OptsHandler* opts = env_opts(env);
  if (OptsHandler_is_option_registered(opts, "bdd_static_order_heuristics"))
    OptsHandler_set_option_value(opts, "bdd_static_order_heuristics", "none");

  // The guard turns an error raised while a walker is created or registered into a false result,
  // so that the node package can be shut down before the program exits with 1.
  const bool registered = ErrorMgr_protect(env_errmgr(env), [&] {
    for (const WalkerSlot& w : WALKERS) MasterNodeWalker_register_walker(master_of(env, w.master_key), w.create(env));
  });
  if (!registered) {
    Node_Pkg_quit(env);
    ErrorMgr_exit(env_errmgr(env), 1);
  }
  kor_lix_parser_init(env);
  KorlixCompile_init(env);
  KorlixBmc_init(env);
  KorlixLtl_init(env);
  KorlixScenario_init(env);
  KorlixCmd_init(env);
}

// Unregistering hands the walker back, and this function then destroys it; a walker the master
// does not know comes back null and is skipped. The sub-packages stop in the reverse of the order
// in which Korlix_init started them.
void Korlix_quit(VamorEnv* env) {
  if (verbose_level(env) > 0) log_text(env, "Quitting the Korlix package... \n");
  for (const WalkerSlot& w : WALKERS) {
    if (NodeWalker* walker = MasterNodeWalker_unregister_walker(master_of(env, w.master_key), w.name))
      NodeWalker_destroy(walker);
  }
  KorlixCmd_quit(env);
  KorlixScenario_quit(env);
  KorlixLtl_quit(env);
  KorlixBmc_quit(env);
  KorlixTranslate_quit(env);
  KorlixCompile_quit(env);
}

// A full stop and start: the walkers are created anew, and the static order heuristic is set to
// "none" again even if it was changed in between.
void Korlix_reinit(VamorEnv* env) {
  Korlix_quit(env);
  Korlix_init(env);
}

void Korlix_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "korlix_read_model", CommandKorlixReadModel, 0, true);
  Cmd_add_command(env, "korlix_write_global_fsm", CommandKorlixWriteGlobalFsm, 0, true);
  Cmd_add_command(env, "_korlix_get_net_stat", CommandKorlixGetNetStat, 0, true);
  KorlixCompile_add_commands(env);
  KorlixTranslate_add_commands(env);
  KorlixBmc_add_commands(env);
  KorlixLtl_add_commands(env);
  KorlixScenario_add_commands(env);
  KorlixCmd_add_commands(env);
}

bool Korlix_remove_commands(VamorEnv* env) {
  KorlixCmd_remove_commands(env);
  KorlixScenario_remove_commands(env);
  KorlixLtl_remove_commands(env);
  KorlixBmc_remove_commands(env);
  KorlixTranslate_remove_commands(env);
  KorlixCompile_remove_commands(env);
  // The results of the sub-packages' removals are not collected, so the answer covers just the
  // commands registered here by name. The chain stops at the first one not found: if
  // korlix_write_global_fsm is missing, _korlix_get_net_stat is not tried and the answer is false.
  bool found = Cmd_remove_command(env, "korlix_read_model");
  if (found) found = Cmd_remove_command(env, "korlix_write_global_fsm");
  if (found) found = Cmd_remove_command(env, "_korlix_get_net_stat");
  return found;
}

/* ------------------------------------------------------- model reading */

int kor_lix_read_model_file(VamorEnv* env, unsigned* status, const char* path) {
  // A second read is refused with 1 and without a message, which is left to the caller. The bit is
  // set only after a successful parse, so a failed one leaves *status as it was and the read can
  // be tried again.
  if ((*status & KORLIX_STATUS_MODEL_READ) != 0) return 1;
  if (verbose_level(env) > 0) log_text(env, "Parsing file \"%s\" ..... \n", path != nullptr ? path : "(null)");
  if (kor_lix_parse_model_file(env, path) != 0) return 1;
  if (verbose_level(env) > 0) {
    log_text(env, "done.\n");
    StreamMgr_flush_streams(env_streams(env));
  }
  *status |= KORLIX_STATUS_MODEL_READ;
  return 0;
}

int CommandKorlixReadModel(VamorEnv* env, int argc, char** argv) {
  KorlixCompileStatus* status = korlix_compile_status(env);
  const bool read = (KorlixCompileStatus_get(status) & KORLIX_STATUS_MODEL_READ) != 0;
  // The scan below still runs if this report returns. For a second "korlix_read_model -i b" the
  // name b is then not stored, and kor_lix_read_model_file ends the command with 1 because the bit
  // is set.
  if (read) korlix_cmd_utils_already_performed_step_error(env, KORLIX_STATUS_MODEL_READ);
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:")) != EOF) {
    if (c != 'i') return print_usage(env, READ_MODEL_USAGE);
    // The model read keeps the name of its file, which every later report
    // on it gives; the refused file would take its place.
    if (!read) OptsHandler_set_option_value(env_opts(env), "input_file", util_optarg);
  }
  if (argc != util_optind) return print_usage(env, READ_MODEL_USAGE);
  // The -i argument was stored in the option, so a file named there and one set beforehand arrive
  // by the same route.
  const char* file = input_file(env);
  if (file == nullptr) {
    if (!batch(env)) {
      StreamMgr_print_error(env_streams(env), "Input file is (null). You must set the input file before.\n");
      return 1;
    }
    // A batch run without a model file would read standard input without a
    // word: ask for the file instead.
    return print_usage(env, READ_MODEL_USAGE);
  }
  // A copy of its own, so the path does not depend on the option's storage while the parser runs.
  const std::string path(file);
  unsigned value = KorlixCompileStatus_get(status);
  const int result = kor_lix_read_model_file(env, &value, path.c_str());
  // Stored after a failure too, which is harmless because the value is then the one fetched above.
  KorlixCompileStatus_set(status, value);
  return result;
}

/* ------------------------------------------------- monolithic model output */

int korlix_write_global_fsm_usage(VamorEnv* env) { return print_usage(env, WRITE_FSM_USAGE); }

int CommandKorlixWriteGlobalFsm(VamorEnv* env, int argc, char** argv) {
  std::string out_name;
  bool has_out = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:")) != EOF) {
    if (c != 'o') return korlix_write_global_fsm_usage(env);
    if (!CompileOutput_file_given(env, util_optarg)) return 1;
    out_name = util_optarg;
    has_out = true;
  }
  if (argc != util_optind) return korlix_write_global_fsm_usage(env);
  // The monolithic machine is the result of the last pipeline step.
  if ((KorlixCompileStatus_get(korlix_compile_status(env)) & KORLIX_STATUS_DISCRETE_FSM) == 0)
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_DISCRETE_FSM);
  // Each key is tested before it is fetched, so an environment in which the translation has not
  // run gives null here and ends in the message below.
  auto* child = static_cast<VamorEnv*>(VamorEnv_has_value(env, "env_korlix_translate_net2mono_env")
                                           ? VamorEnv_get_value(env, "env_korlix_translate_net2mono_env")
                                           : nullptr);
  // Stays null when either the child environment or the machine inside it is absent; both cases
  // get the same message.
  SexpFsm* fsm = nullptr;
  if (child != nullptr && VamorEnv_has_value(child, "env_korlix_monolithic_fsm"))
    fsm = static_cast<SexpFsm*>(VamorEnv_get_value(child, "env_korlix_monolithic_fsm"));
  if (fsm == nullptr) {
    StreamMgr_print_error(env_streams(env), "The monolithic network has not been built before!\n");
    return korlix_write_global_fsm_usage(env);
  }
  // The model is written aside and takes the file's name only when it was
  // written whole: a full disk left a model cut short, and success.
  CompileOutput output(env, has_out ? out_name : std::string());
  if (!output.open()) return 1;
  // The count 2 passed to the writer is the length of this array, so a layer added here needs the
  // count raised with it.
  static const char* const layers[] = {"model", "korlix_reserved_symbols_layer"};
  // the machine is written from the monolithic environment
  const int rc = korlix_cmd_run_guarded(env, [&] {
    // Symbol table, machine and property database all belong to the child environment; the
    // properties written are therefore the child's, not those in the database of `env`.
    kor_lix_utils_write_flat_model(child, SexpFsm_get_symb_table(fsm), layers, 2, fsm, output.file(),
                                   static_cast<PropDb*>(VamorEnv_get_value(child, "+/_prop_db")));
    return 0;
  });
  if (rc != 0) return rc;  // what was written goes with `output`
  return output.commit() ? 0 : 1;
}

int CommandKorlixGetNetStat(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  int c;
  // -o is accepted but its argument is not used, so no file is created; every path through this
  // command returns 1.
  while ((c = util_getopt(argc, argv, "o:h")) != EOF)
    if (c != 'o') return print_usage(env, NET_STAT_USAGE);
  if (argc != util_optind) return print_usage(env, NET_STAT_USAGE);
  // No statistics of the network are computed: say so rather than leave an
  // empty file behind and answer success.
  StreamMgr_print_error(env_streams(env), "No network statistics are available.\n");
  return 1;
}
