// The BDD model-checking shell commands: check_ctlspec, check_ltlspec,
// check_pslspec, check_invar, check_compute, the deprecated compute and the
// hidden _language_emptyness.
#include <cstring>
#include <string>
#include <vector>

#include "core/bmc/bmcCmd.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/mc/mcCheck.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcInvar.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/util.h"

namespace {

// Parses the options of the BDD checking commands, tests that the needed model exists, redirects
// the output and starts the verification. The commands share one path: common_option fills a
// Selection, the model checks run, CompileOutputRedirect is opened, select_property turns the
// Selection into a property index, and the engine runs. That order matters, since a formula given
// with -p is added to the property database only after the earlier steps have passed. CTL, LTL and
// COMPUTE use mc_check_command directly, while PSL and invariants have their own variants. Exit
// code 0 means the command ran, whatever the verdict; 1 stands for usage and errors.
ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
PropDb_ptr db_of(VamorEnv* env) { return static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB)); }
FILE* err_of(VamorEnv* env) { return StreamMgr_get_error_stream(mc_streams_env(env)); }

// Returns 1 so that callers can return its result directly; an explicit -h therefore ends with 1
// as well.
int usage(VamorEnv* env, const std::vector<const char*>& lines) {
  for (const char* l : lines) std::fprintf(err_of(env), "%s", l);
  return 1;
}

const std::vector<const char*> kUsageCtl = {
    "usage: check_ctlspec [-h] [-m | -o file] [-n number | -p \"ctl-expr\" | -P \"name\"]\n",
    "   -h \t\t\tPrints the command usage.\n",
    "   -m \t\t\tPipes output through the program specified\n",
    "      \t\t\tby the \"PAGER\" environment variable if defined,\n",
    "      \t\t\telse through the UNIX command \"more\".\n",
    "   -o file\t\tWrites the generated output to \"file\".\n",
    "   -n number\t\tChecks only the SPEC with the given index number.\n",
    "   -p \"ctl-expr\"\tChecks only the given CTL formula.\n",
    "   -P \"name\"\t\tChecks only the SPEC with the given name\n"};

const std::vector<const char*> kUsagePsl = {
    "usage: check_pslspec [-h] [-m | -o file] [-n number | -p \"psl-expr\" | -P \"name\"]\n",
    "   -h \t\t\tPrints the command usage.\n",
    "   -m \t\t\tPipes output through the program specified\n",
    "      \t\t\tby the \"PAGER\" environment variable if defined,\n",
    "      \t\t\telse through the UNIX command \"more\".\n",
    "   -o file\t\tWrites the generated output to \"file\".\n",
    "   -n number\t\tChecks only the PSLSPEC with the given index number.\n",
    "   -p \"psl-expr\"\tChecks only the given PSL formula.\n",
    "   -P \"name\"\t\tChecks only the PSLSPEC with the given name.\n"};

// Builds the text shared by check_compute and compute, which differ in the first line alone.
std::vector<const char*> compute_usage(const char* first) {
  return {first,
          "   -h \t\t\tPrints the command usage.\n",
          "   -m \t\t\tPipes output through the program specified by\n",
          "      \t\t\tthe \"PAGER\" shell variable if defined,\n",
          "      \t\t\telse through the UNIX command \"more\".\n",
          "   -o file\t\tWrites the generated output to \"file\".\n",
          "   -n number\t\tConsiders only the compute expression with the given index number.\n",
          "   -p \"compute-expr\"\tComputes the given expression.\n",
          "   -P name\t\tConsiders only the compute expression with the given name.\n"};
}

const std::vector<const char*> kUsageInvar = {
    "usage: check_invar [-h] [-m| -o file] [-s strategy] [-e heuristic] [-t number] [-k number] [-j heuristic] "
    "[-n number | -p \"invar-expr\" | -P \"name\"]\n",
    "   -h \t\t\tPrints the command usage.\n",
    "   -s \t\t\tForce the analysis strategy (Overrides options). Possible values are {'forward', 'backward', "
    "'forward-backward', 'bdd-bmc'}\n",
    "   -e \t\t\tForce the heuristic in case of forward-backward strategy (Overrides options). Possible values "
    "are {'zigzag', 'smallest'}\n",
    "   -t \t\t\tWhen using the mixed BDD and BMC approach specify the heuristic threshold\n",
    "   -k \t\t\tWhen using the mixed BDD and BMC approach specify the BMC max k\n",
    "   -j \t\t\tSpecify the heuristic used to switch from BDD to BMC. Possible values are {'steps', 'size'}\n",
    "   -m \t\t\tPipes output through the program specified by\n",
    "      \t\t\tthe \"PAGER\" shell variable if defined,\n",
    "      \t\t\telse through the UNIX command \"more\".\n",
    "   -o file\t\tWrites the generated output to \"file\".\n",
    "   -n number\t\tchecks only the INVARSPEC with the given index number.\n",
    "   -p \"invar-expr\"\tchecks only the given invariant formula.\n",
    "   -P \"name\"\t\tchecks only the INVARSPEC with the given name.\n"};

/* What the common options selected. */
struct Selection {
  // Set by -m and -o, which exclude each other: whichever comes second on the command line is
  // refused.
  bool pager = false;
  std::string file;
  bool has_file = false;
  // -1 while neither -n nor -P has chosen a property. A chosen index and a formula never occur
  // together, because common_option refuses the second of them.
  int index = -1;
  std::string formula;
  bool has_formula = false;
};

/* One option of the common set; 0 handled, 1 failed (message printed), -1
   refused (the caller prints the usage). */
int common_option(VamorEnv* env, int c, Selection& sel) {
  // Reads the option's argument from util_optarg, so it must be called right after the util_getopt
  // call that returned `c`, before the next one moves on.
  PropDb_ptr db = db_of(env);
  switch (c) {
    case 'm':
      if (sel.has_file) return -1;
      sel.pager = true;
      return 0;
    case 'o':
      if (sel.pager) return -1;
      // The name is tested while options are still being parsed, so an unusable one ends the
      // command before any checking starts. The file itself is opened later, by the redirect.
      if (!CompileOutput_file_given(env, util_optarg)) return 1;
      sel.file = util_optarg;
      sel.has_file = true;
      CompileOutput_announce(env, util_optarg);
      return 0;
    case 'n':
      // One test covers repeated and mixed selectors: `-n 1 -n 2`, `-n 1 -P x` and `-p f -n 1` are
      // all refused.
      if (sel.has_formula || sel.index >= 0) return -1;
      sel.index = PropDb_get_prop_index_from_string(db, util_optarg);
      return sel.index == -1 ? 1 : 0;
    case 'P':
      if (sel.has_formula || sel.index >= 0) return -1;
      sel.index = PropDb_prop_parse_name(db, util_optarg);
      if (sel.index == -1) {
        std::fprintf(err_of(env), "No property named \"%s\"\n", util_optarg);
        return 1;
      }
      return 0;
    case 'p':
      if (sel.has_formula || sel.index >= 0) return -1;
      // The text is just stored here. select_property parses it once the model is known to be
      // built, since parsing needs the symbol table.
      sel.formula = util_optarg;
      sel.has_formula = true;
      return 0;
    default:
      return -1;
  }
}

void print_partition_messages(VamorEnv* env) {
  const char* name = PartitionMethod_to_string(get_partition_method(mc_opts_env(env)));
  std::fprintf(err_of(env), "The current partition method %s has not yet be computed.\n", name);
  std::fprintf(err_of(env), "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", name);
}

// The BDD machine is built, or the cone of influence builds one for each
// property, which needs the model's BDD variables (go_bmc encodes without
// them); otherwise says what is missing.
bool bdd_model_ready(VamorEnv* env) {
  if (VamorEnv_get_value(env, ENV_BDD_FSM) != nullptr) return true;
  // The check returns 0 on success, hence the comparison. With cone of influence no complete
  // machine is needed, and the partition hint below would not apply.
  if (opt_cone_of_influence(mc_opts_env(env))) return Compile_check_if_bdd_vars_were_built(env, err_of(env)) == 0;
  print_partition_messages(env);
  return false;
}

/* Adds the -p formula or checks the -n/-P index's type; the index to check
   (-1 for every property of the type), -2 on failure. */
int select_property(VamorEnv* env, const Selection& sel, Prop_Type type) {
  PropDb_ptr db = db_of(env);
  if (sel.has_formula) {
    SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
    const int index = PropDb_prop_parse_and_add(db, st, sel.formula.c_str(), type, nullptr);
    // The parser's -1 for failure has to become -2, because callers read -1 as "check every
    // property of this type". Passing it through would turn a mistyped formula into a run over the
    // whole database.
    return index == -1 ? -2 : index;
  }
  if (sel.index >= 0) {
    // An index chosen by -n or -P can name a property of another kind, for example an INVARSPEC
    // given to check_ctlspec; a type mismatch ends the command.
    if (Prop_check_type(PropDb_get_prop_at_index(db, sel.index), type) != 0) return -2;
    return sel.index;
  }
  return -1;
}

void verify_all_of_type(VamorEnv* env, Prop_Type type) {
  PropDb_ptr db = db_of(env);
  // With the sorting option the database gets the flat hierarchy and verifies the properties in an
  // order of its own; otherwise it takes the plain route.
  if (opt_use_coi_size_sorting(mc_opts_env(env)))
    PropDb_ordered_verify_all_type(db, static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY)),
                                   type);
  else
    PropDb_verify_all_type(db, type);
}

}  // namespace

/* check_ctlspec, check_ltlspec, check_compute and compute. */
int mc_check_command(VamorEnv* env, int argc, char** argv, int prop_type, const std::vector<const char*>& use) {
  // The type arrives as an int, as declared in the header, and decides both the model checks below
  // and the kind of property that may be selected.
  const Prop_Type type = static_cast<Prop_Type>(prop_type);
  Selection sel;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hmo:n:p:P:")) != EOF) {
    if (c == 'h') return usage(env, use);
    const int r = common_option(env, c, sel);
    if (r < 0) return usage(env, use);
    if (r > 0) return 1;
  }
  // Words left after the options are not accepted, so a formula that was not quoted ends in the
  // usage text.
  if (argc != util_optind) return usage(env, use);
  // LTL asks for the encoding and then for either a built machine or cone of influence, which can
  // build a machine for each property. The other types need the complete model at once.
  if (type == Prop_Ltl) {
    if (Compile_check_if_encoding_was_built(env, err_of(env)) != 0) return 1;
    if (!bdd_model_ready(env)) return 1;
  } else if (Compile_check_if_model_was_built(env, err_of(env), false) != 0) {
    return 1;
  }
  // a file is written aside: it takes its name only when the check ended
  // well and the whole text was written
  CompileOutputRedirect redirect(env, sel.has_file ? sel.file.c_str() : nullptr, sel.pager);
  if (!redirect.ok()) return 1;
  const int index = select_property(env, sel, type);
  // Leaving without redirect.finish means that the file given with -o does not take its name. The
  // same holds for the other early returns after the redirect is made.
  if (index == -2) return 1;
  // Runs the engines under the error manager: a false result becomes exit code 1, which finish
  // also uses to decide about the file. A false property is not an error and still gives 0.
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
    if (index >= 0) PropDb_verify_prop_at_index(db_of(env), index);
    else verify_all_of_type(env, type);
  });
  return redirect.finish(ok ? 0 : 1);
}

namespace {

int CommandCheckCtlspec(VamorEnv* env, int argc, char** argv) {
  return mc_check_command(env, argc, argv, Prop_Ctl, kUsageCtl);
}
int CommandCheckCompute(VamorEnv* env, int argc, char** argv) {
  return mc_check_command(env, argc, argv, Prop_Compute,
                       compute_usage("usage: check_compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | "
                                     "-P \"name\"]\n"));
}
int CommandCompute(VamorEnv* env, int argc, char** argv) {
  // The result is kept so that the deprecation warning comes after all other output and does not
  // change the exit code.
  const int r = mc_check_command(
      env, argc, argv, Prop_Compute,
      compute_usage("usage: compute [-h] [-m | -o file] [-n number | -p \"compute-expr\" | -P \"name\"]\n"));
  std::fprintf(err_of(env), "\nWarning: command 'compute' is deprecated, use 'check_compute' instead.\n");
  return r;
}

// Unlike mc_check_command, this asks for the encoding alone at the start and tests for the BDD
// machine just before each property. A run that finds no property to check thus succeeds without a
// machine.
int CommandCheckPslspec(VamorEnv* env, int argc, char** argv) {
  Selection sel;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hmo:n:p:P:")) != EOF) {
    if (c == 'h') return usage(env, kUsagePsl);
    const int r = common_option(env, c, sel);
    if (r < 0) return usage(env, kUsagePsl);
    if (r > 0) return 1;
  }
  if (argc != util_optind) return usage(env, kUsagePsl);
  if (Compile_check_if_encoding_was_built(env, err_of(env)) != 0) return 1;
  // a file is written aside: it takes its name only when the check ended
  // well and the whole text was written
  CompileOutputRedirect redirect(env, sel.has_file ? sel.file.c_str() : nullptr, sel.pager);
  if (!redirect.ok()) return 1;
  const int index = select_property(env, sel, Prop_Psl);
  if (index == -2) return 1;
  PropDb_ptr db = db_of(env);
  // Gives an exit code, not a verdict: 1 when the machine is not ready or verification raised an
  // error, 0 otherwise, also for a property found false.
  auto check_one = [&](Prop_ptr p) {
    if (!bdd_model_ready(env)) return 1;
    return ErrorMgr_protect(errmgr_of(env), [&] { Prop_verify(p); }) ? 0 : 1;
  };
  if (index >= 0) return redirect.finish(check_one(PropDb_get_prop_at_index(db, index)));
  for (int i = 0; i < PropDb_get_size(db); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db, i);
    // Properties of other kinds and PSL properties outside the LTL subset are passed over silently
    // when no property was selected.
    if (Prop_get_type(p) != Prop_Psl || !Prop_is_psl_ltl(p)) continue;
    // The first error ends the whole run, and the remaining properties are not tried.
    if (check_one(p) != 0) return 1;
  }
  return redirect.finish(0);
}

int CommandCheckInvar(VamorEnv* env, int argc, char** argv) {
  InvarCheckParams params;
  // Loads the defaults from the option settings first, so that the command-line switches parsed
  // below override them for this run alone.
  InvarCheckParams_from_options(&params, env);
  Selection sel;
  // Record which switches were really given. The values in `params` cannot tell, as they may come
  // from the defaults; the checks after the loop depend on this.
  bool seen_s = false, seen_e = false, seen_j = false, seen_k = false, seen_t = false;
  auto once = [&](bool& seen, const char* opt) {
    if (seen) std::fprintf(err_of(env), "You cannot specify %s more than once!\n", opt);
    seen = true;
  };
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hbt:k:j:e:s:mo:n:p:P:")) != EOF) {
    switch (c) {
      case 'h':
      // -b is accepted by the option string but answers with the usage text, just like -h.
      case 'b':
        return usage(env, kUsageInvar);
      case 's': {
        once(seen_s, "-s");
        // The position in this table is the strategy code: "forward" gives 0, "forward-backward" 2
        // and "bdd-bmc" 3. The tests after the loop compare against 2 and 3, so the order must not
        // change.
        const char* names[] = {"forward", "backward", "forward-backward", "bdd-bmc"};
        int code = -1;
        for (int i = 0; i < 4; ++i)
          if (std::strcmp(util_optarg, names[i]) == 0) code = i;
        if (code < 0) {
          std::fprintf(err_of(env), "Wrong strategy specified; you must choose between {'forward', 'backward', "
                                    "'forward-backward', 'bdd-bmc'}.\n");
          return 1;
        }
        params.strategy = code;
        break;
      }
      case 'e':
        once(seen_e, "-e");
        if (std::strcmp(util_optarg, "zigzag") == 0) params.fb_heuristic = 0;
        else if (std::strcmp(util_optarg, "smallest") == 0) params.fb_heuristic = 1;
        else {
          std::fprintf(err_of(env), "Wrong heuristic specified; you must choose between {'zigzag', 'smallest'}.\n");
          return 1;
        }
        break;
      case 'j':
        once(seen_j, "-j");
        if (std::strcmp(util_optarg, "steps") == 0) params.bddbmc_heuristic = 0;
        else if (std::strcmp(util_optarg, "size") == 0) params.bddbmc_heuristic = 1;
        else {
          std::fprintf(err_of(env), "Wrong heuristic specified; you must choose between {'steps', 'size'}.\n");
          return 1;
        }
        break;
      case 'k':
        once(seen_k, "-k");
        if (std::sscanf(util_optarg, "%d", &params.bmc_length) != 1) {
          std::fprintf(err_of(env), "You must specify a valid integer number as BMC k\n");
          return 1;
        }
        break;
      case 't':
        once(seen_t, "-t");
        if (std::sscanf(util_optarg, "%d", &params.threshold) != 1) {
          std::fprintf(err_of(env), "You must specify a valid number as threshold\n");
          return 1;
        }
        break;
      // The -m, -o, -n, -p and -P switches, and unknown ones, go to the common handler.
      default: {
        const int r = common_option(env, c, sel);
        if (r < 0) return usage(env, kUsageInvar);
        if (r > 0) return 1;
      }
    }
  }
  if (argc != util_optind) return usage(env, kUsageInvar);
  if (Compile_check_if_model_was_built(env, err_of(env), false) != 0) return 1;
  // Looks at the effective strategy, whether it came from -s or from the defaults, so a default of
  // bdd-bmc also requires the BMC setup.
  const bool bddbmc = params.strategy == 3;
  if (bddbmc && cmd_check_bmc_setup(env, false) != 0) return 1;
  // -e is accepted with codes 2 and 3 because bdd-bmc may use the forward-backward heuristic too.
  if (seen_e && params.strategy != 2 && !bddbmc) {
    std::fprintf(err_of(env), "Unable to use an heuristic without forward-backward or bdd-bmc strategy.\n");
    return 1;
  }
  // Conflicts are tested only when -s was given: `-s forward -k 5` is refused, while `-k 5` alone
  // is kept in `params` under the default strategy.
  if (seen_s && !bddbmc) {
    if (seen_j) {
      std::fprintf(err_of(env), "Unable to use an heuristic for bdd-bmc while not in bdd-bmc strategy!\n");
      return 1;
    }
    if (seen_t) {
      std::fprintf(err_of(env), "Unable to use an heuristic threshold for bdd-bmc while not in bdd-bmc strategy!\n");
      return 1;
    }
    if (seen_k) {
      std::fprintf(err_of(env), "Unable to set BMC k while not in bdd-bmc strategy!\n");
      return 1;
    }
  }
  // a file is written aside: it takes its name only when the check ended
  // well and the whole text was written
  CompileOutputRedirect redirect(env, sel.has_file ? sel.file.c_str() : nullptr, sel.pager);
  if (!redirect.ok()) return 1;
  const int index = select_property(env, sel, Prop_Invar);
  if (index == -2) return 1;
  // select_property's -1 becomes a null property, meaning that no single one was selected.
  Prop_ptr prop = index >= 0 ? PropDb_get_prop_at_index(db_of(env), index) : nullptr;
  return redirect.finish(check_invar_with_params(env, prop, &params));
}

int CommandLanguageEmptyness(VamorEnv* env, int argc, char** argv) {
  bool allinit = false, verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hva")) != EOF) {
    if (c == 'a') allinit = true;
    else if (c == 'v') verbose = true;
    else {
      FILE* err = err_of(env);
      std::fprintf(err, "usage: language_emptyness [-h] [-v] [-a]\n");
      std::fprintf(err, "   -h \t\tPrints the command usage.\n");
      std::fprintf(err, "   -v \t\tPrints some information on the list of initial fair states.\n");
      std::fprintf(err, "   -a \t\tChecks all initial states for being fair states.\n");
      std::fprintf(err, "      \t\tOtherwise checks for the existence of at least a fair initial state.\n");
      return 1;
    }
  }
  if (Compile_check_if_model_was_built(env, err_of(env), true) != 0) return 1;
  // Mc_CheckLanguageEmptiness ignores `allinit` in its forward branch, so without this test -a
  // would be answered with the weaker question of whether any fair path exists.
  if (get_oreg_justice_emptiness_bdd_algorithm(mc_opts_env(env)) == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD &&
      allinit) {
    std::fprintf(err_of(env), "Forward Emerson-Lei cannot be used to check whether all initial states are fair.\n");
    return 1;
  }
  FILE* out = StreamMgr_get_output_stream(mc_streams_env(env));
  const char* hashes = "######################################################################\n";
  std::fprintf(out, "%s", hashes);
  Mc_CheckLanguageEmptiness(env, static_cast<BddFsm_ptr>(VamorEnv_get_value(env, ENV_BDD_FSM)), allinit, verbose);
  std::fprintf(out, "%s", hashes);
  return 0;
}

}  // namespace

/* The verify entries of the engines, which the property package calls,
   kept in every program that has the commands. */
__attribute__((used)) void (*const mc_linked_engines[])(VamorEnv*, Prop_ptr) = {
    Mc_check_ctl_property, Mc_check_ag_only_property, Mc_check_invariant_property, Mc_check_compute_property};

// check_ltlspec is not in this list: Ltl_add_commands registers it, though it runs through
// mc_check_command.
void Mc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "check_ctlspec", CommandCheckCtlspec, 0, true);
  Cmd_add_command(env, "check_invar", CommandCheckInvar, 0, true);
  Cmd_add_command(env, "check_compute", CommandCheckCompute, 0, true);
  Cmd_add_command(env, "check_pslspec", CommandCheckPslspec, 0, true);
  Cmd_add_command(env, "_language_emptyness", CommandLanguageEmptyness, 0, true);
  Cmd_add_command(env, "compute", CommandCompute, 0, true);
}

void Mc_remove_commands(VamorEnv* env) {
  // These names must match the ones registered in Mc_add_commands, because a name that cannot be
  // removed raises an internal error. A new command has to be added in both places.
  for (const char* name : {"check_ctlspec", "check_invar", "check_compute", "check_pslspec", "_language_emptyness",
                           "compute"}) {
    if (!Cmd_remove_command(env, name)) ErrorMgr_internal_error(errmgr_of(env), "Error while deinitializing commands in MC\n");
  }
}

