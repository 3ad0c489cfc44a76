// The BMC shell commands: option parsing, readiness checks, and the loop
// that runs an engine on one property or on every property of a type.
// Every command reports an engine failure through its result.
#include "core/bmc/bmcCmd.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcSimulate.h"
#include "core/cinit/opt.h"
#include "core/compile/compileOutput.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/exprWff.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileStages.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

// Implements the shell commands as thin layers over the engines: they read the options, refuse bad
// combinations, check that the model is ready, call an engine and return its result. The commands
// that check or generate properties share options_core, which can also add a property from a
// formula on the command line, and for_props, which runs an engine on one property or on the
// database's. The simulation commands parse their own options, and those that continue a
// simulation need a current trace. What one command leaves for the next lives in the environment:
// compile status, options, property database and current trace.
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE* errf(VamorEnv* env) {
  return StreamMgr_get_error_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
}
PropDb* propdb(VamorEnv* env) { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }

/* A bound: decimal digits only (a sign allowed), within int, at least
   `min`; else the not-an-integer error. */
bool parse_bound(VamorEnv* env, const char* text, int min, int* out) {
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so a value left by an
  // earlier call must be wiped first.
  errno = 0;
  const long v = text != nullptr ? std::strtol(text, &end, 10) : 0;
  // Each test catches a different input: "abc" and the empty text leave end at text, "12x" stops
  // at the x, a number too large for long sets errno, and one that fits long but not int is caught
  // by INT_MAX. With min 0 the text "-1" is refused, with min 1 also "0". On failure *out keeps
  // its old value.
  if (text == nullptr || end == text || *end != '\0' || errno != 0 || v < min || v > INT_MAX) {
    ErrorMgr_error_not_an_integer(errmgr(env), text);
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

/* "bmc_setup" has run, or is delayed under the cone of influence. */
int check_bmc_setup(VamorEnv* env, bool forced) {
  CompileStatus_ptr status = Compile_get_status(env);
  if (CompileStatus_get_bmc_setup(status)) return 0;
  const bool coi = OptsHandler_get_bool_option_value(bmc_opts(env), "cone_of_influence");
  // With the cone of influence on, an initialised BMC is enough for a caller that does not force.
  // A forcing caller, such as bmc_pick_state, needs the setup really done.
  if (CompileStatus_get_bmc_init(status) && coi && !forced) return 0;
  // A missing Boolean model is the earlier obstacle, so it is tested first; when that test fails,
  // the advice to run bmc_setup is not printed.
  if (Compile_check_if_bool_model_was_built(env, errf(env), forced) != 0) return 1;
  // A forcing caller under the cone of influence is told to add -f, because the model must be
  // built for it although the option would delay that.
  if (forced && coi)
    std::fputs("Bmc must be setup before. Use the command \"bmc_setup -f\" as Cone Of Influence is enabled.\n",
               errf(env));
  else
    std::fputs("Bmc must be setup before. Use the command \"bmc_setup\".\n", errf(env));
  return 1;
}

/* Runs `engine` on the property, or on every property of the type in the
   database's order, stopping at the first non-zero result. */
int for_props(VamorEnv* env, Prop* prop, int type, const std::function<int(Prop*)>& engine) {
  // An engine may return any non-zero code; it is folded to 1 here and in the loop below, so the
  // caller sees 0 or 1.
  if (prop != nullptr) return engine(prop) != 0 ? 1 : 0;
  // The list is obtained for this call and destroyed below. When the database has no property of
  // the type, the loop body does not run and the result is 0.
  ItemList* props = PropDb_get_ordered_props_of_type(propdb(env), static_cast<Prop_Type>(type));
  int result = 0;
  ItemListGen* gen = ItemList_start_gen(props);
  void* data;
  // The result is tested before the generator advances, so nothing is fetched after a failure:
  // with three properties of which the second fails, the third is not run.
  while (result == 0 && ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK)
    if (engine(static_cast<Prop*>(data)) != 0) result = 1;
  // The generator is closed before the list it walks is destroyed. Both steps also happen after a
  // failed engine, since the loop ends by its condition and not by a return.
  ItemListGen_finish(gen);
  ItemList_destroy(props, nullptr);
  return result;
}

void usage(VamorEnv* env, const char* text) { std::fputs(text, errf(env)); }

/* The arguments every LTL and invariant command starts from. */
struct CmdArgs {
  // Still nullptr after parsing when no property was named, which for_props reads as every
  // property of the type.
  Prop* prop = nullptr;
  // After parse this is the bound to use: the -k value, or the variable bmc_length when -k is
  // missing.
  int k = 0;
  int l = 0;
  char* alg = nullptr;
  char* strategy = nullptr;
  char* file = nullptr;
  bool extra = false;
  // options_core does not reset this one, so the 1 set here is what the engine gets without -K.
  int step = 1;
  // Kept apart from k because parse replaces a missing bound by the default, after which the two
  // cases can no longer be told apart.
  bool k_given = false;
  // The three strings are strdup copies made by options_core and owned by this struct; free
  // accepts the nullptr of an option that was not given. Pass the struct by reference, because a
  // copy would free the same strings twice.
  ~CmdArgs() {
    std::free(alg);
    std::free(strategy);
    std::free(file);
  }
};

/* Parses with the command's slots; 1 after a usage or an error, else 0. */
int parse(VamorEnv* env, int argc, char** argv, int type, CmdArgs& a, const char* usage_text, bool k, bool l,
          bool alg, bool strategy, bool file, bool extra, bool step) {
  OptsHandler* opts = bmc_opts(env);
  a.k = -1; /* not given */
  int code = 0;
  // The variable's loopback is the default and must be stored before parsing, because options_core
  // writes the slot only when -l is present.
  a.l = Bmc_Utils_ConvertLoopFromString(Bmc_get_loopback(opts), &code);
  // A null slot takes the option's letter out of the accepted set, so the seven flags decide what
  // a command understands. The property slot is offered to every command that comes through here.
  const int r = Bmc_Cmd_options_handling(env, argc, argv, type, &a.prop, k ? &a.k : nullptr, l ? &a.l : nullptr,
                                         alg ? &a.alg : nullptr, strategy ? &a.strategy : nullptr,
                                         file ? &a.file : nullptr, extra ? &a.extra : nullptr, step ? &a.step : nullptr);
  // The -1 survives only when no -k was read, as parse_bound admits no negative bound. The flag
  // must be taken before the next line puts bmc_length in its place.
  a.k_given = a.k >= 0;
  if (!a.k_given) a.k = Bmc_get_bmc_length(opts);
  // Help is answered before the readiness check, so -h works without a model. It gives 1 like an
  // error does, which makes the caller stop before it runs an engine.
  if (r == BMC_CMD_HELP) {
    usage(env, usage_text);
    return 1;
  }
  if (r == BMC_CMD_ERROR) return 1;
  // With -p this check has already passed inside options_core; it is still needed for -n, for -P
  // and for a command without a property option.
  return check_bmc_setup(env, false) != 0 ? 1 : 0;
}

// The usage texts are written by hand and not derived from the option string, so a change to the
// slots in a command's parse call has to be repeated in its text.
const char kUsageGenLtl[] =
    "\nusage: gen_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n\t\t\t "
    "[-o filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tGenerates the problems of the LTL property of index idx.\n"
    "  -p \"formula\"\tGenerates the problems of the given LTL formula.\n"
    "  -P \"name\"\tGenerates the problems of the LTL property named name.\n"
    "  -k max_length\tThe maximum problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback value (default: the variable bmc_loopback).\n"
    "  -o filename\tThe DIMACS file-name template (default: the variable bmc_dimacs_filename).\n";
const char kUsageGenLtlOnepb[] =
    "\nusage: gen_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l loopback]\n\t\t\t "
    "[-o filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tGenerates the problem of the LTL property of index idx.\n"
    "  -p \"formula\"\tGenerates the problem of the given LTL formula.\n"
    "  -P \"name\"\tGenerates the problem of the LTL property named name.\n"
    "  -k length\tThe problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback value (default: the variable bmc_loopback).\n"
    "  -o filename\tThe DIMACS file-name template (default: the variable bmc_dimacs_filename).\n";
const char kUsageCheckLtl[] =
    "\nusage: check_ltlspec_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n\t\t\t "
    "[-o <filename>]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property of index idx.\n"
    "  -p \"formula\"\tChecks the given LTL formula.\n"
    "  -P \"name\"\tChecks the LTL property named name.\n"
    "  -k max_length\tThe maximum problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback value (default: the variable bmc_loopback).\n"
    "  -o filename\tAlso dumps every problem in DIMACS format to the file-name template.\n";
const char kUsageCheckLtlOnepb[] =
    "\nusage: check_ltlspec_bmc_onepb [-h | -n idx | -p \"formula\" | -P \"name\"] [-k length] [-l loopback]\n\t\t\t "
    "[-o filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property of index idx.\n"
    "  -p \"formula\"\tChecks the given LTL formula.\n"
    "  -P \"name\"\tChecks the LTL property named name.\n"
    "  -k length\tThe problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback value (default: the variable bmc_loopback).\n"
    "  -o filename\tAlso dumps the problem in DIMACS format to the file-name template.\n";
const char kUsageCheckLtlInc[] =
    "\nusage: check_ltlspec_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_length] [-l loopback]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property of index idx.\n"
    "  -p \"formula\"\tChecks the given LTL formula.\n"
    "  -P \"name\"\tChecks the LTL property named name.\n"
    "  -k max_length\tThe maximum problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback value (default: the variable bmc_loopback).\n";
const char kUsageGenInvar[] =
    "\nusage: gen_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-o filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tGenerates the problem of the invariant of index idx.\n"
    "  -p \"formula\"\tGenerates the problem of the given invariant.\n"
    "  -P \"name\"\tGenerates the problem of the invariant named name.\n"
    "  -a alg\tThe algorithm, only 'classic' (default: the variable bmc_invar_alg).\n"
    "  -o filename\tThe DIMACS file-name template (default: the variable bmc_invar_dimacs_filename).\n";
const char kUsageCheckInvar[] =
    "\nusage: check_invar_bmc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-s] [-a alg] [-o "
    "filename]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the invariant of index idx.\n"
    "  -p \"formula\"\tChecks the given invariant.\n"
    "  -P \"name\"\tChecks the invariant named name.\n"
    "  -k max_len\tThe maximum bound of 'een-sorensson' (default: the variable bmc_length).\n"
    "  -a alg\t'classic' or 'een-sorensson' (default: the variable bmc_invar_alg).\n"
    "  -e \t\tWith 'een-sorensson', also tries the extra step that proves by no later initial state.\n"
    "  -o filename\tAlso dumps the problems in DIMACS format to the file-name template.\n";
const char kUsageCheckInvarInc[] =
    "\nusage: check_invar_bmc_inc [-h | -n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-K step_size] [-a "
    "alg] [-s strategy]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the invariant of index idx.\n"
    "  -p \"formula\"\tChecks the given invariant.\n"
    "  -P \"name\"\tChecks the invariant named name.\n"
    "  -k max_len\tThe maximum bound (default: the variable bmc_length).\n"
    "  -K step_size\tThe number of bounds tried at once by 'falsification' (default: 1).\n"
    "  -a alg\t'dual', 'zigzag' or 'falsification' (default: the variable bmc_inc_invar_alg).\n"
    "  -s strategy\tThe closure strategy of 'dual': 'backward' (default) or 'forward'.\n";

}  // namespace

namespace {

/* Marks an option given at most once as seen; true (with the message) when
   it was already seen. */
bool repeated_option(VamorEnv* env, bool& seen, char option) {
  if (seen) {
    std::fprintf(errf(env), "Option -%c cannot be specified more than once.\n", option);
    return true;
  }
  seen = true;
  return false;
}

/* The parser of every BMC and SBMC command; `flags` lists single-letter
   options without argument that are only recorded in `flags_seen`. */
int options_core(VamorEnv* env, int argc, char** argv, int type, Prop** prop, int* k, int* l, char** algorithm,
                 char** strategy, char** dimacs_file, bool* extra_step, int* step, const char* flags,
                 std::string* flags_seen) {
  // Only h is accepted in all cases; each non-null slot adds its letters, and a colon marks an
  // option with an argument. A command with slots for the property, k, l and the file gets
  // "hn:p:P:k:l:o:".
  std::string optstring = "h";
  if (prop != nullptr) optstring += "n:p:P:";
  if (k != nullptr) optstring += "k:";
  if (l != nullptr) optstring += "l:";
  if (algorithm != nullptr) optstring += "a:";
  if (strategy != nullptr) optstring += "s:";
  if (dimacs_file != nullptr) optstring += "o:";
  if (extra_step != nullptr) optstring += "e";
  if (step != nullptr) optstring += "K:";
  optstring += flags;
  // The option scanner keeps its position between calls, so it is restarted before each command
  // line is read.
  util_getopt_reset();
  // The string slots and extra_step are cleared because the loop tests them to detect repeated
  // options, and because their owners free the strings whatever the outcome. The slots k, l and
  // step are left alone, since they carry the caller's defaults.
  if (prop != nullptr) *prop = nullptr;
  if (algorithm != nullptr) *algorithm = nullptr;
  if (strategy != nullptr) *strategy = nullptr;
  if (dimacs_file != nullptr) *dimacs_file = nullptr;
  if (extra_step != nullptr) *extra_step = false;
  bool prop_seen = false, k_seen = false, l_seen = false, step_seen = false;
  // The texts of -p and -l are only noted in the loop and handled after it, since later arguments
  // can still change the bound or make the whole line invalid.
  const char* formula = nullptr;
  const char* loop_text = nullptr;
  PropDb* db = propdb(env);
  int c;
  while ((c = util_getopt(argc, argv, optstring.c_str())) != EOF) {
    switch (c) {
      case 'h':
        return BMC_CMD_HELP;
      case 'n':
      case 'P':
      case 'p': {
        // One flag covers -n, -p and -P, so a second property option is refused whichever two are
        // combined.
        if (prop_seen) {
          ErrorMgr_error_multiple_property_options(errmgr(env));
          return BMC_CMD_ERROR;
        }
        prop_seen = true;
        if (c == 'p') {
          formula = util_optarg;
          break;
        }
        int index;
        if (c == 'n') {
          index = PropDb_get_prop_index_from_string(db, util_optarg);
        } else {
          index = PropDb_prop_parse_name(db, util_optarg);
          if (index == -1) std::fprintf(errf(env), "No property named \"%s\"\n", util_optarg);
        }
        // Both lookups use -1 for no match, and it has to be caught before the index is used to
        // fetch a property.
        if (index == -1) return BMC_CMD_ERROR;
        *prop = PropDb_get_prop_at_index(db, index);
        // A property found by index or name can be of another type, for example an invariant named
        // to an LTL command; the mismatch ends the parse.
        if (Prop_check_type(*prop, static_cast<Prop_Type>(type)) != 0) return BMC_CMD_ERROR;
        break;
      }
      case 'k':
        if (repeated_option(env, k_seen, 'k')) return BMC_CMD_ERROR;
        if (!parse_bound(env, util_optarg, 0, k)) return BMC_CMD_ERROR;
        break;
      case 'K':
        if (repeated_option(env, step_seen, 'K')) return BMC_CMD_ERROR;
        // The minimum is 1 here, against 0 for -k: a bound of zero is accepted, a step of zero is
        // not.
        if (!parse_bound(env, util_optarg, 1, step)) return BMC_CMD_ERROR;
        break;
      case 'l':
        if (repeated_option(env, l_seen, 'l')) return BMC_CMD_ERROR;
        loop_text = util_optarg;
        break;
      case 'a':
        // The slot itself cannot be null, since "a:" enters the option string only when it was
        // passed. A string already in it means that -a was read before. The strategy below works
        // the same way.
        if (*algorithm != nullptr) {
          std::fputs("Algorithm can be specified only once.\n\n", errf(env));
          return BMC_CMD_ERROR;
        }
        *algorithm = strdup(util_optarg);
        break;
      case 's':
        if (*strategy != nullptr) {
          std::fputs("Closure strategy can be specified only once.\n\n", errf(env));
          return BMC_CMD_ERROR;
        }
        *strategy = strdup(util_optarg);
        break;
      case 'o':
        if (!CompileOutput_file_given(env, util_optarg)) return BMC_CMD_ERROR;
        // Unlike the other options with a value, -o may be repeated: the earlier copy is freed and
        // the last name wins. On the first -o the slot is still nullptr and free does nothing.
        std::free(*dimacs_file);
        *dimacs_file = strdup(util_optarg);
        break;
      case 'e':
        // The output slot itself serves as the seen flag, so this call is also what sets it to
        // true.
        if (repeated_option(env, *extra_step, 'e')) return BMC_CMD_ERROR;
        break;
      default:
        // Letters from flags are only collected, and callers look them up with find, so "-1 -1"
        // has the effect of a single -1. The mark '?' is kept out explicitly, as it stands for an
        // unknown option and not for a letter.
        if (c != '?' && std::strchr(flags, c) != nullptr) {
          *flags_seen += static_cast<char>(c);
          break;
        }
        return BMC_CMD_ERROR;
    }
  }
  // Words left over after the options are refused, since no command using this parser takes plain
  // arguments.
  if (util_optind < argc) {
    std::fputs("You specified one or more invalid options.\n\n", errf(env));
    return BMC_CMD_ERROR;
  }
  if (loop_text != nullptr) {
    int code = 0;
    const int value = Bmc_Utils_ConvertLoopFromString(loop_text, &code);
    if (code != BMC_UTILS_OK) {
      ErrorMgr_error_not_an_integer(errmgr(env), loop_text);
      return BMC_CMD_ERROR;
    }
    // The loopback is judged against the bound that will be used: the -k value wherever it stood
    // on the line, else bmc_length. Judged inside the loop, "-l 5 -k 10" would be compared with
    // the default bound instead of 10.
    const int kk = k != nullptr && *k >= 0 ? *k : Bmc_get_bmc_length(bmc_opts(env));
    // The absolute form serves this check only. The slot receives the value as it was written, so
    // a loopback relative to the bound stays relative for the engine.
    if (Bmc_Utils_Check_k_l(kk, Bmc_Utils_RelLoop2AbsLoop(value, kk)) != BMC_UTILS_OK) {
      ErrorMgr_error_bmc_length_loopback(errmgr(env), kk, value);
      return BMC_CMD_ERROR;
    }
    *l = value;
  }
  // The formula comes last, so a line refused for any other reason adds nothing to the property
  // database. The readiness check precedes the parsing of the formula for the same reason.
  if (formula != nullptr) {
    if (check_bmc_setup(env, false) != 0) return BMC_CMD_ERROR;
    const int index = PropDb_prop_parse_and_add(db, SymbTable_from_env(env), formula, static_cast<Prop_Type>(type),
                                                nullptr);
    if (index == -1) return BMC_CMD_ERROR;
    *prop = PropDb_get_prop_at_index(db, index);
  }
  return BMC_CMD_OK;
}

}  // namespace

// Entry point for commands without extra letters: the empty flags string means that nothing is
// ever collected in `none`. Whatever the result, the caller owns the strings left in the
// algorithm, strategy and file slots and has to free them, because an error found late on the line
// leaves the earlier copies in place.
int Bmc_Cmd_options_handling(VamorEnv* env, int argc, char** argv, int type, Prop** prop, int* k, int* l,
                             char** algorithm, char** strategy, char** dimacs_file, bool* extra_step, int* step) {
  std::string none;
  return options_core(env, argc, argv, type, prop, k, l, algorithm, strategy, dimacs_file, extra_step, step, "",
                      &none);
}

int Bmc_CommandBmcSetup(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  bool force = false;
  int c;
  while ((c = util_getopt(argc, argv, "hf")) != EOF) {
    // -h and an unknown letter are treated alike: both print the usage and give 1.
    if (c != 'f') {
      usage(env,
            "usage: bmc_setup [-h][-f]\n  -h \tPrints the command usage.\n  -f \tForces the BMC model to be built "
            "even with the cone of influence.\n");
      return 1;
    }
    force = true;
  }
  if (Compile_check_if_bool_model_was_built(env, errf(env), force) != 0) return 1;
  // A second setup is refused unless -f is given; with -f, Bmc_setup runs again even though the
  // status says that it was done.
  if (CompileStatus_get_bmc_setup(Compile_get_status(env)) && !force) {
    std::fputs("A call to bmc_setup has already been done.\n", errf(env));
    return 1;
  }
  return Bmc_setup(env, force);
}

// Gives code outside this file the same readiness test, since check_bmc_setup itself has internal
// linkage.
int cmd_check_bmc_setup(VamorEnv* env, bool forced) { return check_bmc_setup(env, forced); }

// Common body of the four non-incremental LTL commands. `grow` asks for the bounds up to k instead
// of bound k alone, `solve` separates checking from mere generation, and `always_dump` writes
// DIMACS files even without -o.
static int ltl_command(VamorEnv* env, int argc, char** argv, const char* usage_text, bool grow, bool solve,
                       bool always_dump) {
  CmdArgs a;
  if (parse(env, argc, argv, Prop_Ltl, a, usage_text, true, true, false, false, true, false, false) != 0) return 1;
  const char* templ = a.file != nullptr ? a.file : Bmc_get_dimacs_filename(bmc_opts(env));
  // A checking command dumps only after an explicit -o. The template is filled from
  // bmc_dimacs_filename in any case, so a non-null template does not mean that a dump was asked
  // for; this flag does.
  const int dump = (always_dump || a.file != nullptr) ? 1 : 0;
  /* the engine's failures are the command's, also for the commands that
     used to answer 0 whatever happened */
  return for_props(env, a.prop, Prop_Ltl,
                   [&](Prop* p) { return Bmc_GenSolveLtl(env, p, a.k, a.l, grow, solve, dump, templ); });
}

// The flags read grow, solve, always_dump: here the bounds are gone through, nothing is solved and
// the files are written in any case.
int Bmc_CommandGenLtlspecBmc(VamorEnv* env, int argc, char** argv) {
  return ltl_command(env, argc, argv, kUsageGenLtl, true, false, true);
}
// With grow off, only the problem of bound k is generated.
int Bmc_CommandGenLtlspecBmcOnepb(VamorEnv* env, int argc, char** argv) {
  return ltl_command(env, argc, argv, kUsageGenLtlOnepb, false, false, true);
}
int Bmc_CommandCheckLtlspecBmc(VamorEnv* env, int argc, char** argv) {
  return ltl_command(env, argc, argv, kUsageCheckLtl, true, true, false);
}
// Solves the problem of bound k alone, and dumps it only with -o.
int Bmc_CommandCheckLtlspecBmcOnepb(VamorEnv* env, int argc, char** argv) {
  return ltl_command(env, argc, argv, kUsageCheckLtlOnepb, false, true, false);
}

// No file slot is offered, so -o is an unknown option here and the incremental engine receives no
// dump arguments.
int Bmc_CommandCheckLtlspecBmcInc(VamorEnv* env, int argc, char** argv) {
  CmdArgs a;
  if (parse(env, argc, argv, Prop_Ltl, a, kUsageCheckLtlInc, true, true, false, false, false, false, false) != 0)
    return 1;
  return for_props(env, a.prop, Prop_Ltl, [&](Prop* p) { return Bmc_GenSolveLtlInc(env, p, a.k, a.l, true); });
}

int Bmc_CommandGenInvarBmc(VamorEnv* env, int argc, char** argv) {
  CmdArgs a;
  if (parse(env, argc, argv, Prop_Invar, a, kUsageGenInvar, false, false, true, false, true, false, false) != 0)
    return 1;
  const char* alg = a.alg != nullptr ? a.alg : Bmc_get_invar_alg(bmc_opts(env));
  // The name can come from -a or from bmc_invar_alg and is compared without regard to case. A
  // variable set to "een-sorensson" therefore stops this command unless -a classic is given.
  if (alg == nullptr || strcasecmp(alg, "classic") != 0) {
    std::fputs("Generation of invariants are allowed only with 'classic' algorithm.\n", errf(env));
    return 1;
  }
  const char* templ = a.file != nullptr ? a.file : Bmc_get_invar_dimacs_filename(bmc_opts(env));
  // Solving is off and dumping is on. check_invar_bmc calls the same engine with solving on.
  return for_props(env, a.prop, Prop_Invar, [&](Prop* p) { return Bmc_GenSolveInvar(env, p, false, 1, templ); });
}

int Bmc_CommandCheckInvarBmc(VamorEnv* env, int argc, char** argv) {
  CmdArgs a;
  if (parse(env, argc, argv, Prop_Invar, a, kUsageCheckInvar, true, false, true, false, true, true, false) != 0)
    return 1;
  const char* alg = a.alg != nullptr ? a.alg : Bmc_get_invar_alg(bmc_opts(env));
  // At most one of the two flags can be true. Both stay false for an unknown name and for a
  // missing one, and the check below refuses both cases.
  const bool classic = alg != nullptr && strcasecmp(alg, "classic") == 0;
  const bool es = alg != nullptr && strcasecmp(alg, "een-sorensson") == 0;
  if (!classic && !es) {
    std::fprintf(errf(env), "'%s' is an invalid algorithm name.\nValid names are 'classic' and 'een-sorensson'.\n",
                 alg != nullptr ? alg : "");
    return 1;
  }
  // k_given is tested and not k, because k holds a bound after parse in either case. The classic
  // engine is passed no bound, so an explicit -k would otherwise be silently ignored.
  if (classic && a.k_given) {
    std::fputs("Option -k can be used only when 'een-sorensson' algorithm is selected.\n", errf(env));
    return 1;
  }
  if (classic && a.extra) {
    std::fputs("Option -e can be used only when 'een-sorensson' algorithm is selected.\n", errf(env));
    return 1;
  }
  const int dump = a.file != nullptr ? 1 : 0;
  return for_props(env, a.prop, Prop_Invar, [&](Prop* p) {
    // The classic call gets neither the bound nor the extra step. No template variable is
    // consulted in this command, so file is nullptr exactly when dump is 0.
    return classic ? Bmc_GenSolveInvar(env, p, true, dump, a.file)
                   : Bmc_GenSolveInvar_EenSorensson(env, p, a.k, dump, a.file, a.extra);
  });
}

int Bmc_CommandCheckInvarBmcInc(VamorEnv* env, int argc, char** argv) {
  CmdArgs a;
  if (parse(env, argc, argv, Prop_Invar, a, kUsageCheckInvarInc, true, false, true, true, false, false, true) != 0)
    return 1;
  const char* alg = a.alg != nullptr ? a.alg : Bmc_get_inc_invar_alg(bmc_opts(env));
  const bool dual = alg != nullptr && strcasecmp(alg, "dual") == 0;
  const bool zigzag = alg != nullptr && strcasecmp(alg, "zigzag") == 0;
  const bool falsification = alg != nullptr && strcasecmp(alg, "falsification") == 0;
  // The algorithm is settled before the strategy is looked at, since it decides whether -s is
  // allowed at all.
  if (!dual && !zigzag && !falsification) {
    std::fprintf(errf(env),
                 "'%s' is an invalid algorithm name.\nValid names are 'dual', 'falsification' and 'zigzag'.\n",
                 alg != nullptr ? alg : "");
    return 1;
  }
  // 0 selects backward and 1 forward. Without -s the 0 stands, which makes backward the default;
  // only the dual engine receives the value.
  int strategy = 0;
  if (a.strategy != nullptr) {
    if (!dual) {
      std::fputs("Closure strategy can be specified for 'dual' only.\n", errf(env));
      return 1;
    }
    // "backward" needs no assignment because 0 is already set; a name that is neither of the two
    // falls into the error branch.
    if (strcasecmp(a.strategy, "forward") == 0) {
      strategy = 1;
    } else if (strcasecmp(a.strategy, "backward") != 0) {
      std::fprintf(errf(env),
                   "'%s' is an invalid closure strategy name.\nValid names are 'backward' and 'forward'.\n",
                   a.strategy);
      return 1;
    }
  }
  // Exactly one flag is true after the check above, so the last return is reached for
  // falsification only. It is also the one engine that receives the step size.
  return for_props(env, a.prop, Prop_Invar, [&](Prop* p) {
    if (dual) return Bmc_GenSolveInvarDual(env, p, a.k, strategy);
    if (zigzag) return Bmc_GenSolveInvarZigzag(env, p, a.k);
    return Bmc_GenSolveInvarFalsification(env, p, a.k, a.step);
  });
}

/* The help lines shared by the four PSL commands after their synopsis. */
static std::string psl_usage(const char* name, bool incremental, bool sbmc) {
  std::string u = std::string("usage: ") + name +
                  " [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n"
                  "  -h \t\tPrints the command usage.\n  -m \t\tPipes the output through the program in PAGER.\n"
                  "  -o file\tWrites the output to the file.\n  -n number\tChecks the PSL property of that index.\n"
                  "  -p \"psl-expr\"\tChecks the given PSL formula.\n  -P \"name\"\tChecks the PSL property named name.\n"
                  "  -k bound\tThe maximum bound (default: the variable bmc_length).\n"
                  "  -l loopback\tThe loopback (default: the variable bmc_loopback).\n";
  // These conditions must agree with the letters chosen in psl_command: g belongs to the
  // non-incremental commands, c and N to the incremental SBMC command.
  if (!incremental) u += "  -g \t\tDumps every problem in DIMACS format.\n";
  u += "  -1 \t\tSolves the problem of the bound only.\n";
  if (incremental && sbmc)
    u += "  -c \t\tChecks completeness: proves the property when no longer path can exist.\n"
         "  -N \t\tDoes not unroll the loop for past operators (virtual unrolling off).\n";
  return u;
}

/* The PSL commands: options "hmo:n:p:P:k:l:" and their flags; the output
   goes to the pager (-m) or a file (-o) for the time of the command and is
   put back on every way out. */
static int psl_command(VamorEnv* env, int argc, char** argv, const char* name, bool incremental, bool sbmc) {
  const std::string usage_text = psl_usage(name, incremental, sbmc);
  Prop* prop = nullptr;
  // Stays -1 unless -k is read, and is replaced by bmc_length once parsing has succeeded.
  int k = -1;
  int l = 0;
  int code = 0;
  l = Bmc_Utils_ConvertLoopFromString(Bmc_get_loopback(bmc_opts(env)), &code);
  char* file = nullptr;
  std::string flags;
  // This gives "mg1" for check_pslspec_bmc and check_pslspec_sbmc, "m1" for check_pslspec_bmc_inc
  // and "m1cN" for check_pslspec_sbmc_inc. The remaining options come from the slots passed below.
  const char* letters = incremental ? (sbmc ? "m1cN" : "m1") : "mg1";
  const int r = options_core(env, argc, argv, Prop_Psl, &prop, &k, &l, nullptr, nullptr, &file, nullptr, nullptr,
                             letters, &flags);
  // Takes over the -o string after the parser has filled it; built any earlier, the guard would
  // hold nullptr and free nothing. It is declared before the redirection and so destroyed after
  // it, which keeps the file name alive for as long as the redirection exists.
  struct FileGuard {
    char* f;
    ~FileGuard() { std::free(f); }
  } guard{file};
  const bool pager = flags.find('m') != std::string::npos;
  // The pager and a file exclude each other. The test waits for the end of parsing because -m and
  // -o can come in either order.
  if (r == BMC_CMD_HELP || (r == BMC_CMD_OK && pager && file != nullptr)) {
    usage(env, usage_text.c_str());
    return 1;
  }
  if (r == BMC_CMD_ERROR || check_bmc_setup(env, false) != 0) return 1;
  if (k < 0) k = Bmc_get_bmc_length(bmc_opts(env));
  // a file is written aside: it takes its name only when the checks ended
  // well and the whole text was written
  CompileOutputRedirect redirect(env, file, pager);
  // Without a working redirection the command ends before any property is checked.
  if (!redirect.ok()) return 1;
  // A letter outside the command's own set cannot be in flags. So dump is false for the
  // incremental commands, while completeness is false and unrolling true for all but
  // check_pslspec_sbmc_inc.
  const bool dump = flags.find('g') != std::string::npos;
  const bool single = flags.find('1') != std::string::npos;
  const bool completeness = flags.find('c') != std::string::npos;
  const bool unrolling = flags.find('N') == std::string::npos;
  // finish takes the result of the checks, and what it returns becomes the command's result, so
  // the outcome of writing the output can count as well.
  return redirect.finish(for_props(env, prop, Prop_Psl, [&](Prop* p) {
    return sbmc ? Sbmc_check_psl_property(env, p, dump, incremental, completeness, unrolling, single, k, l)
                : Bmc_check_psl_property(env, p, dump, incremental, single, k, l);
  }));
}

// The name serves the usage text only; the two flags choose the engine and the option letters.
int Bmc_CommandCheckPslspecBmc(VamorEnv* env, int argc, char** argv) {
  return psl_command(env, argc, argv, "check_pslspec_bmc", false, false);
}
int Bmc_CommandCheckPslspecBmcInc(VamorEnv* env, int argc, char** argv) {
  return psl_command(env, argc, argv, "check_pslspec_bmc_inc", true, false);
}
int Sbmc_CommandCheckPslspecSbmc(VamorEnv* env, int argc, char** argv) {
  return psl_command(env, argc, argv, "check_pslspec_sbmc", false, true);
}
int Sbmc_CommandCheckPslspecSbmcInc(VamorEnv* env, int argc, char** argv) {
  return psl_command(env, argc, argv, "check_pslspec_sbmc_inc", true, true);
}

static const char kUsageTestTableau[] =
    "usage: _bmc_test_tableau [-h] | [-n <property_index>] | \n"
    "                          [[ -d <max_depth>] [-c <max_conns>] [-o <operator>] [-p]]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tTests the tableau of the LTL property of index idx.\n"
    "  -d max_depth\tThe maximum depth of the random formula.\n"
    "  -c max_conns\tThe maximum number of connectives of the random formula.\n"
    "  -o operator\tThe top operator: G, F, U, R, and with -p also H, O, S, T.\n"
    "  -p \t\tAllows past operators.\n"
    "  -x \t\tWrites the BMC and the BDD test files apart.\n";

int Bmc_CommandBmcTestTableau(VamorEnv* env, int argc, char** argv) {
  OptsHandler* opts = bmc_opts(env);
  FILE* out = StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
  const int k = Bmc_get_bmc_length(opts);
  int code = 0;
  // This command has no -l, so the loopback comes from the variable alone. It is made absolute
  // against bmc_length, which is also the bound of the test.
  const int l = Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_ConvertLoopFromString(Bmc_get_loopback(opts), &code), k);
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    std::fputs("Error: the case 'all loops' is not implemented yet.\nPlease set the variable 'bmc_loopback' to "
               "another value.\n\n", errf(env));
    return 1;
  }
  // The status is read directly instead of through check_bmc_setup, so a setup delayed by the cone
  // of influence is not enough here.
  if (!CompileStatus_get_bmc_setup(Compile_get_status(env))) {
    std::fputs("Please call bmc_setup before use this command.\n", errf(env));
    return 1;
  }
  // argc counts the command name too, so at most seven words may follow it, as in "-d 3 -c 5 -p -o
  // H".
  if (argc > 8) {
    usage(env, kUsageTestTableau);
    return 1;
  }
  util_getopt_reset();
  node_ptr wff = nullptr;
  // Kind 0 means that no -o was given, since the operators are numbered from 1.
  int kind = 0, depth = -1, conns = 1;
  bool past = false, two_files = false;
  int c;
  // Reads the index of -n. Negative numbers pass here and are refused by the range test that
  // follows, which has its own message; unlike parse_bound, this writes to the output stream.
  auto number = [&](const char* text, int* v) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || n < INT_MIN || n > INT_MAX) {
      std::fprintf(out, "Error: \"%s\" is not a valid value (must be integer).\n", text);
      return false;
    }
    *v = static_cast<int>(n);
    return true;
  };
  while ((c = util_getopt(argc, argv, "hn:d:c:po:x")) != EOF) {
    switch (c) {
      case 'n': {
        int index;
        if (!number(util_optarg, &index)) return 1;
        const int size = PropDb_get_size(propdb(env));
        // Valid indexes run from 0 to size - 1, so an empty database refuses every index.
        if (index < 0 || index >= size) {
          std::fprintf(out, "Error: \"%s\" is not a valid value, must be in the range [0,%d].\n", util_optarg,
                       size - 1);
          return 1;
        }
        Prop* p = PropDb_get_prop_at_index(propdb(env), index);
        if (Prop_get_type(p) != Prop_Ltl) {
          std::fprintf(out, "Error: property %d is not of type LTL\n", index);
          return 1;
        }
        BeFsm* fsm = bmc_be_fsm(env);
        // The property is made Boolean and brought into negation normal form. Without -n the
        // formula stays nullptr, and the test gets only the operator, depth and connective
        // settings to work from.
        wff = Wff_to_nnf(env, booleanize_property(env, p, fsm));
        break;
      }
      // a negative depth or count of connectives is refused as a negative
      // bound is: the random formula would silently be a bare variable
      case 'd':
        if (!parse_bound(env, util_optarg, 0, &depth)) return 1;
        break;
      case 'c':
        if (!parse_bound(env, util_optarg, 0, &conns)) return 1;
        break;
      case 'p':
        past = true;
        break;
      case 'x':
        two_files = true;
        break;
      case 'o': {
        static const char kOps[] = "GFURHOST";
        // The length test keeps out longer texts and also the empty one, for which strchr would
        // match the closing zero of kOps and yield a ninth kind.
        const char* at = std::strlen(util_optarg) == 1 ? std::strchr(kOps, util_optarg[0]) : nullptr;
        if (at == nullptr) {
          std::fprintf(out, "Error: operator \"%s\" is not valid. Use G|F|X|U|R|Y|G|H|S|T\n", util_optarg);
          return 1;
        }
        // The position in kOps gives the number: G is 1, F 2, U 3, R 4, H 5, O 6, S 7 and T 8.
        // Reordering the string would change which operator is requested.
        kind = static_cast<int>(at - kOps) + 1;
        // Numbers from 5 on are the past operators. The flag is read while parsing is still going
        // on, so -p has to stand before -o: "-p -o H" is accepted, "-o H -p" is not.
        if (kind >= 5 && !past) {
          std::fprintf(out, "Error: operator \"%s\" is not allowed, unless you turn on the \"p\" option.\n",
                       util_optarg);
          return 1;
        }
        break;
      }
      default:
        usage(env, kUsageTestTableau);
        return 1;
    }
  }
  return Bmc_Test_test_tableau(env, bmc_be_fsm(env), wff, kind, depth, conns, past, two_files, k, l);
}

static const char kUsageSbmcInc[] =
    "\nusage: check_ltlspec_sbmc_inc [-h | -n idx | -p \"formula\"] [-k max_length] [-N] [-c]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property of index idx.\n"
    "  -p \"formula\"\tChecks the given LTL formula.\n"
    "  -P \"name\"\tChecks the LTL property named name.\n"
    "  -k max_length\tThe maximum problem bound (default: the variable bmc_length).\n"
    "  -N \t\tDoes not unroll the loop for past operators (virtual unrolling off).\n"
    "  -c \t\tChecks completeness: proves the property when no longer path can exist.\n";

int Sbmc_CommandCheckLtlspecSbmcInc(VamorEnv* env, int argc, char** argv) {
  Prop* prop = nullptr;
  int k = -1;
  std::string flags;
  // No loopback or file slot is offered, so -l and -o are unknown options here. N and c are
  // recorded as flags.
  const int r = options_core(env, argc, argv, Prop_Ltl, &prop, &k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             "Nc", &flags);
  if (r == BMC_CMD_HELP) {
    usage(env, kUsageSbmcInc);
    return 1;
  }
  if (r == BMC_CMD_ERROR || check_bmc_setup(env, false) != 0) return 1;
  if (k < 0) k = Bmc_get_bmc_length(bmc_opts(env));
  // N switches unrolling off while c switches completeness on, so one test looks for the absence
  // of a letter and the other for its presence.
  const bool unrolling = flags.find('N') == std::string::npos;
  const bool completeness = flags.find('c') != std::string::npos;
  return for_props(env, prop, Prop_Ltl, [&](Prop* p) { return Sbmc_zigzag_incr(env, p, k, unrolling, completeness); });
}

static const char kUsageCheckSbmc[] =
    "\nusage: check_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t [-1] [-o <filename>]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tChecks the LTL property of index idx.\n"
    "  -p \"formula\"\tChecks the given LTL formula.\n"
    "  -P \"name\"\tChecks the LTL property named name.\n"
    "  -k max_length\tThe maximum problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback: a step, a negative step from the bound, 'X' for none or '*' for all\n"
    "\t\t(default: the variable bmc_loopback).\n"
    "  -1 \t\tSolves the problem of bound max_length only.\n"
    "  -o filename\tAlso writes every problem in DIMACS format to filename (with its patterns).\n";
static const char kUsageGenSbmc[] =
    "\nusage: gen_ltlspec_sbmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t [-1] [-o <filename>]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -n idx\tGenerates the problems of the LTL property of index idx.\n"
    "  -p \"formula\"\tGenerates the problems of the given LTL formula.\n"
    "  -P \"name\"\tGenerates the problems of the LTL property named name.\n"
    "  -k max_length\tThe maximum problem bound (default: the variable bmc_length).\n"
    "  -l loopback\tThe loopback: a step, a negative step from the bound, 'X' for none or '*' for all\n"
    "\t\t(default: the variable bmc_loopback).\n"
    "  -1 \t\tGenerates the problem of bound max_length only.\n"
    "  -o filename\tThe DIMACS file name with its patterns (default: the variable bmc_dimacs_filename).\n";

/* "check_ltlspec_sbmc" and "gen_ltlspec_sbmc" */
static int sbmc_command(VamorEnv* env, int argc, char** argv, const char* usage_text, bool solve) {
  Prop* prop = nullptr;
  int k = -1;
  int code = 0;
  int l = Bmc_Utils_ConvertLoopFromString(Bmc_get_loopback(bmc_opts(env)), &code);
  char* file = nullptr;
  std::string flags;
  const int r = options_core(env, argc, argv, Prop_Ltl, &prop, &k, &l, nullptr, nullptr, &file, nullptr, nullptr, "1",
                             &flags);
  // As in psl_command, the guard is made after parsing so that it holds the filled pointer; it
  // then frees the name on each return below.
  struct FileGuard {
    char* f;
    ~FileGuard() { std::free(f); }
  } guard{file};
  if (r == BMC_CMD_HELP) {
    usage(env, usage_text);
    return 1;
  }
  if (r == BMC_CMD_ERROR || check_bmc_setup(env, false) != 0) return 1;
  if (k < 0) k = Bmc_get_bmc_length(bmc_opts(env));
  // Without -1 the engine is asked for the bounds up to k, with it for bound k alone.
  const bool all_bounds = flags.find('1') == std::string::npos;
  // -o wins in both commands. Without it gen_ltlspec_sbmc falls back on bmc_dimacs_filename, while
  // check_ltlspec_sbmc gets nullptr, which the next line turns into no dump.
  const char* templ = file != nullptr ? file : solve ? nullptr : Bmc_get_dimacs_filename(bmc_opts(env));
  const int dump = templ != nullptr ? 1 : 0;
  return for_props(env, prop, Prop_Ltl,
                   [&](Prop* p) { return Sbmc_gen_solve_ltl(env, p, k, l, all_bounds, solve, dump, templ); });
}

int Sbmc_CommandCheckLtlspecSbmc(VamorEnv* env, int argc, char** argv) {
  return sbmc_command(env, argc, argv, kUsageCheckSbmc, true);
}
int Sbmc_CommandGenLtlspecSbmc(VamorEnv* env, int argc, char** argv) {
  return sbmc_command(env, argc, argv, kUsageGenSbmc, false);
}


// ---------------------------------------------------------------- simulation

static const char kUsagePickState[] =
    "usage: bmc_pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -v \t\tPrints the chosen state.\n"
    "  -r \t\tRandomly picks a state from the set of the initial states\n"
    "\t\t(otherwise the choice is deterministic).\n"
    "  -c \"constr\"\tSets a constraint (simple expression) on the state.\n"
    "  -s trace.state\tPicks the state from the trace and step of the label.\n"
    "  -i \t\tEnters simulation's interactive mode.\n"
    "  -a \t\tDisplays all the state variables (changed and unchanged)\n"
    "\t\tin the interactive session; without it only the changed ones\n"
    "\t\tare shown.\n";
/* The usage of "bmc_simulate" and, with -i and -a, "bmc_inc_simulate". */
static std::string simulate_usage(bool incremental) {
  std::string u = incremental ? "usage: bmc_inc_simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n"
                              : "usage: bmc_simulate [-h] [-p | -v] [-r] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n";
  u += "  -h \t\tPrints the command usage.\n"
       "  -p \t\tPrints the generated trace (only the changed values).\n"
       "  -v \t\tPrints the generated trace (all the values).\n"
       "  -r \t\tPicks the next states at random.\n"
       "  -c \"constr\"\tSets a constraint (simple expression) on every new state.\n"
       "  -t \"constr\"\tSets a constraint (next expression) on every step.\n"
       "  -k steps\tThe number of steps (default: the variable default_simulation_steps).\n";
  if (incremental)
    u += "  -i \t\tEnters simulation's interactive mode.\n"
         "  -a \t\tDisplays all the state variables in the interactive session.\n";
  return u;
}
static const char kUsageFeasible[] =
    "usage: bmc_simulate_check_feasible_constraints [-h] [-q] [-c \"next_expr\"] [-c ...]\n"
    "  -h \t\tPrints the command usage.\n"
    "  -q \t\tPrints the answers compactly, one digit per constraint.\n"
    "  -c \"next_expr\"\tA constraint (next expression) to check from the current state.\n";

namespace {

/* The options shared by "bmc_simulate" and "bmc_inc_simulate"; false after
   the usage or a message. */
struct SimulateArgs {
  // Points at the argument's text and is not owned. It stays nullptr when neither -c nor -t is
  // given.
  const char* constraint = nullptr;
  // `simple` is true for -c and false for -t; `changes_only` is true for -p and false for -v. When
  // none of these options is given, the defaults are passed on as they stand.
  bool simple = true, print = false, changes_only = true, random = false, interactive = false, all = false;
  int k = -1;
};
bool simulate_options(VamorEnv* env, int argc, char** argv, bool incremental, SimulateArgs& a) {
  const std::string usage_string = simulate_usage(incremental);
  const char* usage_text = usage_string.c_str();
  util_getopt_reset();
  bool k_seen = false;
  int c;
  // -i and -a are known only to the incremental command; for bmc_simulate they are invalid options
  // and lead to the usage.
  while ((c = util_getopt(argc, argv, incremental ? "t:c:hpvrk:ia" : "t:c:hpvrk:")) != EOF) {
    switch (c) {
      case 'c':
      case 't':
        // One field holds both kinds of constraint, so -c and -t exclude each other and neither
        // can be repeated. The pairs -p and -v, and -r and -i, are handled in the same way below.
        if (a.constraint != nullptr) {
          usage(env, usage_text);
          return false;
        }
        a.constraint = util_optarg;
        a.simple = c == 'c';
        break;
      case 'p':
      case 'v':
        if (a.print) {
          usage(env, usage_text);
          return false;
        }
        a.print = true;
        a.changes_only = c == 'p';
        break;
      case 'r':
      case 'i':
        if (a.random || a.interactive) {
          usage(env, usage_text);
          return false;
        }
        (c == 'r' ? a.random : a.interactive) = true;
        break;
      case 'a':
        a.all = true;
        break;
      case 'k':
        if (repeated_option(env, k_seen, 'k')) return false;
        if (!parse_bound(env, util_optarg, 0, &a.k)) return false;
        break;
      default:
        usage(env, usage_text);
        return false;
    }
  }
  // -a concerns the interactive display and is refused without -i. The test stands after the loop
  // because -a may come before -i.
  if (util_optind < argc || (a.all && !a.interactive)) {
    usage(env, usage_text);
    return false;
  }
  // Only a negative k counts as not given, so "-k 0" is kept and asks for no steps.
  if (a.k < 0) a.k = get_default_simulation_steps(bmc_opts(env));
  // This is the forcing form of the check: a setup merely delayed under the cone of influence is
  // refused.
  if (check_bmc_setup(env, true) != 0) return false;
  // A simulation continues an existing trace, so a state must have been picked by an earlier
  // command.
  if (Bmc_Simulate_get_current_trace(env) == nullptr) {
    std::fputs("No current state set. Use the \"bmc_pick_state\" command.\n", errf(env));
    return false;
  }
  return true;
}

/* The constraint of a simulation command as a BE (true when none). */
be_ptr simulate_constraint(VamorEnv* env, const SimulateArgs& a) {
  // Both callers run simulate_options first and stop when it fails, so the setup is confirmed
  // before the encoder is taken from here.
  BeEnc* enc = bmc_be_fsm(env)->encoder;
  if (a.constraint == nullptr) return Be_Truth(BeEnc_get_be_manager(enc));
  // The text goes to the parser that fits its option: a next expression may relate two successive
  // states, a simple one speaks of a single state.
  return a.simple ? Bmc_Utils_simple_str_to_be(enc, bmc_bdd_encoder(env), a.constraint)
                  : Bmc_Utils_next_str_to_be(enc, bmc_bdd_encoder(env), a.constraint);
}

}  // namespace

int Bmc_CommandBmcPickState(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  const char* constraint = nullptr;
  const char* label_text = nullptr;
  bool print = false, random = false, interactive = false, all = false;
  int c;
  while ((c = util_getopt(argc, argv, "hc:s:vrai")) != EOF) {
    switch (c) {
      case 'c':
        // A repeated -c or -s is not refused here; the last text replaces the earlier one.
        constraint = util_optarg;
        break;
      case 's':
        label_text = util_optarg;
        break;
      case 'v':
        print = true;
        break;
      case 'r':
      case 'i':
        if (random || interactive) {
          usage(env, kUsagePickState);
          return 1;
        }
        (c == 'r' ? random : interactive) = true;
        break;
      case 'a':
        all = true;
        break;
      default:
        usage(env, kUsagePickState);
        return 1;
    }
  }
  if (util_optind < argc || (all && !interactive)) {
    usage(env, kUsagePickState);
    return 1;
  }
  if (check_bmc_setup(env, true) != 0) return 1;
  // At most one of the two flags is true at this point, so the order of the tests does not matter.
  // With neither, the choice is deterministic.
  const int mode = random ? BMC_SIM_RANDOM : interactive ? BMC_SIM_INTERACTIVE : BMC_SIM_DETERMINISTIC;
  if (label_text != nullptr) {
    // A label and a constraint are two separate ways to choose the state. The conflict can be seen
    // only after the loop, since the options can come in either order.
    if (constraint != nullptr) {
      std::fputs("Options -c and -s cannot be used at the same time\n", errf(env));
      usage(env, kUsagePickState);
      return 1;
    }
    TraceLabel label = TraceLabel_create_from_string(env, label_text);
    TraceMgr_ptr mgr = TraceMgr_from_env(env);
    // The label is checked against the trace manager before it is handed on. A missing manager is
    // reported like an invalid label, and the short-circuit keeps it from being queried.
    if (mgr == nullptr || !TraceMgr_is_valid_trace_label(mgr, label)) {
      std::fprintf(errf(env), "Label \"%s\" is invalid\n", label_text);
      return 1;
    }
    return Bmc_Simulate_pick_state(env, &label, nullptr, mode, all, print);
  }
  be_ptr be = nullptr;
  if (constraint != nullptr) {
    // A parse error is raised through the error manager and not returned, so the conversion runs
    // under its protection. A false result ends the command with its own message, and be is used
    // only when the conversion went through.
    const bool ok = ErrorMgr_protect(errmgr(env), [&] {
      be = Bmc_Utils_simple_str_to_be(bmc_be_fsm(env)->encoder, bmc_bdd_encoder(env), constraint);
    });
    if (!ok) {
      std::fprintf(errf(env), "In constraint: %s\n", constraint);
      std::fputs("Parsing error: expected a simple expression.\n", errf(env));
      return 1;
    }
  }
  return Bmc_Simulate_pick_state(env, nullptr, be, mode, all, print);
}

int Bmc_CommandBmcSimulate(VamorEnv* env, int argc, char** argv) {
  SimulateArgs a;
  if (!simulate_options(env, argc, argv, false, a)) return 1;
  be_ptr constraint = simulate_constraint(env, a);
  // Interactive mode cannot occur, as -i is not accepted by this command, which leaves two modes
  // to choose from.
  return Bmc_Simulate(env, bmc_be_fsm(env), bmc_bdd_encoder(env), constraint, a.simple, a.k, a.print,
                      a.changes_only, a.random ? BMC_SIM_RANDOM : BMC_SIM_DETERMINISTIC);
}

int Bmc_CommandBmcIncSimulate(VamorEnv* env, int argc, char** argv) {
  SimulateArgs a;
  if (!simulate_options(env, argc, argv, true, a)) return 1;
  be_ptr constraint = simulate_constraint(env, a);
  const int mode = a.random ? BMC_SIM_RANDOM : a.interactive ? BMC_SIM_INTERACTIVE : BMC_SIM_DETERMINISTIC;
  Trace_ptr trace = Bmc_Simulate_get_current_trace(env);
  // The length must be read before the simulation extends the trace. Success means that the trace
  // grew by exactly k: from 3 to 8 with "-k 5" gives 0, while a stop at length 5 gives 1.
  const unsigned before = Trace_get_length(trace);
  Bmc_StepWiseSimulation(env, bmc_be_fsm(env), bmc_bdd_encoder(env), TraceMgr_from_env(env), a.k, constraint,
                         a.simple, a.print, a.changes_only, mode, a.all);
  /* no step asked for is no failure; a deadlock or a missing solver is */
  return Trace_get_length(trace) - before == static_cast<unsigned>(a.k) ? 0 : 1;
}

int Bmc_CommandBmcSimulateCheckFeasibleConstraints(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  Olist_ptr texts = Olist_create();
  bool table = true;
  int c;
  // Frees the copied texts and then the list on each way out. It is set up before the option loop,
  // so the return after the usage is covered too.
  struct Free {
    Olist_ptr texts;
    ~Free() {
      while (!Olist_is_empty(texts)) std::free(Olist_delete_first(texts));
      Olist_destroy(texts);
    }
  } guard{texts};
  while ((c = util_getopt(argc, argv, "hc:q")) != EOF) {
    switch (c) {
      case 'c':
        // Every -c adds one more constraint, in the order given. The copy belongs to the list
        // until the guard frees it.
        Olist_append(texts, strdup(util_optarg));
        break;
      case 'q':
        table = false;
        break;
      default:
        usage(env, kUsageFeasible);
        return 1;
    }
  }
  if (check_bmc_setup(env, false) != 0) return 1;
  if (Bmc_Simulate_get_current_trace(env) == nullptr) {
    std::fputs("A starting state has to be chosen. Use command 'bmc_pick_state'\n", errf(env));
    return 1;
  }
  // Two empty lists are lent to the callee and destroyed here whatever it returns; the texts stay
  // with the guard.
  Olist_ptr bes = Olist_create(), exprs = Olist_create();
  const int r = Bmc_Simulate_check_feasible_constraints_print(env, texts, bes, exprs, table);
  Olist_destroy(bes);
  Olist_destroy(exprs);
  return r;
}

// Sbmc_remove_commands works from this table, while Sbmc_add_commands spells out its own names, so
// a new command has to be entered in both.
static const char* const kSbmcCommands[] = {"check_ltlspec_sbmc", "gen_ltlspec_sbmc", "check_pslspec_sbmc",
                                            "check_ltlspec_sbmc_inc", "check_pslspec_sbmc_inc"};

void Sbmc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "check_ltlspec_sbmc", Sbmc_CommandCheckLtlspecSbmc, 0, true);
  Cmd_add_command(env, "gen_ltlspec_sbmc", Sbmc_CommandGenLtlspecSbmc, 0, true);
  Cmd_add_command(env, "check_pslspec_sbmc", Sbmc_CommandCheckPslspecSbmc, 0, true);
  Cmd_add_command(env, "check_ltlspec_sbmc_inc", Sbmc_CommandCheckLtlspecSbmcInc, 0, true);
  Cmd_add_command(env, "check_pslspec_sbmc_inc", Sbmc_CommandCheckPslspecSbmcInc, 0, true);
}

void Sbmc_remove_commands(VamorEnv* env) {
  for (const char* name : kSbmcCommands) {
    // The commands of the table are registered together, so the first missing name is taken to
    // mean that the rest are gone too. A second removal therefore does nothing.
    if (!Cmd_is_command_defined(env, name)) break;
    Cmd_remove_command(env, name);
  }
}

void Bmc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "bmc_setup", Bmc_CommandBmcSetup, 0, false);
  Cmd_add_command(env, "bmc_simulate", Bmc_CommandBmcSimulate, 0, true);
  Cmd_add_command(env, "bmc_inc_simulate", Bmc_CommandBmcIncSimulate, 0, true);
  Cmd_add_command(env, "bmc_pick_state", Bmc_CommandBmcPickState, 0, true);
  Cmd_add_command(env, "bmc_simulate_check_feasible_constraints", Bmc_CommandBmcSimulateCheckFeasibleConstraints, 0,
                  true);
  Cmd_add_command(env, "gen_ltlspec_bmc", Bmc_CommandGenLtlspecBmc, 0, true);
  Cmd_add_command(env, "gen_ltlspec_bmc_onepb", Bmc_CommandGenLtlspecBmcOnepb, 0, true);
  Cmd_add_command(env, "check_ltlspec_bmc", Bmc_CommandCheckLtlspecBmc, 0, true);
  Cmd_add_command(env, "check_ltlspec_bmc_onepb", Bmc_CommandCheckLtlspecBmcOnepb, 0, true);
  Cmd_add_command(env, "gen_invar_bmc", Bmc_CommandGenInvarBmc, 0, true);
  Cmd_add_command(env, "check_invar_bmc", Bmc_CommandCheckInvarBmc, 0, true);
  Cmd_add_command(env, "check_pslspec_bmc", Bmc_CommandCheckPslspecBmc, 0, true);
  Cmd_add_command(env, "check_ltlspec_bmc_inc", Bmc_CommandCheckLtlspecBmcInc, 0, true);
  Cmd_add_command(env, "check_invar_bmc_inc", Bmc_CommandCheckInvarBmcInc, 0, true);
  Cmd_add_command(env, "check_pslspec_bmc_inc", Bmc_CommandCheckPslspecBmcInc, 0, true);
  Cmd_add_command(env, "_bmc_test_tableau", Bmc_CommandBmcTestTableau, 0, true);
  // The SBMC group is registered from here, so one call makes both groups available.
  Sbmc_add_commands(env);
}

void Bmc_remove_commands(VamorEnv* env) {
  // Repeats by hand the names registered by Bmc_add_commands, without the SBMC ones. A command
  // added there but not listed here would stay registered after the removal.
  for (const char* name : {"bmc_setup", "bmc_simulate", "bmc_inc_simulate", "bmc_pick_state",
                           "bmc_simulate_check_feasible_constraints", "gen_ltlspec_bmc", "gen_ltlspec_bmc_onepb", "check_ltlspec_bmc",
                           "check_ltlspec_bmc_onepb", "gen_invar_bmc", "check_invar_bmc", "check_pslspec_bmc", "_bmc_test_tableau",
                           "check_ltlspec_bmc_inc", "check_invar_bmc_inc", "check_pslspec_bmc_inc"}) {
    // The break leaves only this loop, so the SBMC group is still dealt with when a name of the
    // first group is missing.
    if (!Cmd_is_command_defined(env, name)) break;
    Cmd_remove_command(env, name);
  }
  Sbmc_remove_commands(env);
}
