// Shell commands of the compile package: building the model, reporting on
// its stages, its variables and the dependencies of expressions.
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileBool.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileWrite.h"
#include "core/compile/compileStages.h"
#include "core/compile/symb_table/NodeAnonymizerST.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/parser/parser.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/utils/OStream.h"
#include "core/utils/array.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

// Implements the shell commands that take a model from reading to flattening, encoding and
// building, and those that report on it or write it out. A typical command parses its options,
// asks the compile status whether the earlier stages are done, then calls a worker and returns 0
// on success. The commands go, go_bmc and process_model run other commands by name through the
// shell, so they depend on the names registered by Compile_add_commands. Commands that can write a
// named file do it through CompileOutput, whose commit comes last and is skipped after a failure.
FILE* err_file(VamorEnv* env) { return StreamMgr_get_error_stream(streams(env)); }

// Each text is passed as an argument of "%s", so a percent sign in a usage line is not taken for a
// format.
void print_lines(VamorEnv* env, std::initializer_list<const char*> lines) {
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
}

CompileStatus_ptr status(VamorEnv* env) { return Compile_get_status(env); }

// Gives a printable text when no input file is set, because the result goes straight into "%s".
const char* input_file(VamorEnv* env) {
  const char* f = get_input_file(opts(env));
  return f != nullptr ? f : "(null)";
}

// ----------------------------------------------------------- flatten_hierarchy

int usage_flatten(VamorEnv* env) {
  print_lines(env, {"usage: flatten_hierarchy [-h]\n", "   -h \t\tPrints the command usage\n",
                    "   -d \t\tDelays the construction of vars constraints until needed\n",
                    "   -e \t\tExpands the bounded arrays into individual elements\n"});
  // Help and wrong options share this ending, so a command called with -h also returns 1.
  return 1;
}

int CommandFlattenHierarchy(VamorEnv* env, int argc, char** argv) {
  bool delay = false, expand = false;
  // The position of the option parser is global and still holds where the previous command left
  // it; each command has to reset it before the first call.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hde")) != EOF;) {
    if (c == 'd') delay = true;
    else if (c == 'e') expand = true;
    else return usage_flatten(env);
  }
  if (argc != util_optind) return usage_flatten(env);
  CompileStatus_ptr s = status(env);
  if (!CompileStatus_get_read_model(s)) {
    StreamMgr_print_error(streams(env), "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (CompileStatus_get_flatten_hierarchy(s)) {
    StreamMgr_print_error(streams(env), "The hierarchy has already been flattened.\n");
    return 1;
  }
  // At this point the hierarchy is built but flattening was not completed, which happens when an
  // earlier attempt stopped on an error. Starting again over the partial result is refused.
  if (CompileStatus_get_hrc_built(s)) {
    print_lines(env, {"The hierarchy cannot be flattened, as errors have been found.\n",
                      "At this stage you can dump the (partial) HRC, or use the\n",
                      "command 'reset' to restart.\n"});
    return 1;
  }
  if (verbose_gt(env, 0)) Logger_log(logger(env), "Flattening hierarchy...\n");
  // The option asks for a delay while the callee is told whether to build the constraints now,
  // hence the negation.
  return Compile_FlattenHierarchy(env, !delay, expand);
}

// ---------------------------------------------------------- encoding and build

int usage_encode(VamorEnv* env) {
  print_lines(env, {"usage: encode_variables [-h] [-i <file>]\n", "   -h \t\tPrints the command usage.\n",
                    "   -i <file> \tReads variable ordering from file <file>.\n",
                    "   -n \t\tEncode with BDDs only if the model contains enum variables.\n"});
  return 1;
}

int CommandEncodeVariables(VamorEnv* env, int argc, char** argv) {
  std::string order;
  bool has_order = false, enum_only = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "i:hn")) != EOF;) {
    // Each option is taken once: a second -i or -n fails its condition and ends in the usage
    // message.
    if (c == 'i' && !has_order) {
      order = util_optarg;
      has_order = true;
    } else if (c == 'n' && !enum_only) {
      enum_only = true;
    } else {
      return usage_encode(env);
    }
  }
  if (argc != util_optind) return usage_encode(env);
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  if (CompileStatus_get_encode_variables(status(env))) {
    StreamMgr_print_error(streams(env), "The variables appear to be already built.\n");
    return 1;
  }
  /* a missing ordering file stops the command before anything is encoded,
     so that it can be run again */
  if (has_order && !order.empty() && access(order.c_str(), R_OK) != 0) {
    // The error is raised inside a protected call, so its usual message is printed and the command
    // returns 1 instead of leaving by the error path.
    ErrorMgr_protect(errmgr(env), [&] { ErrorMgr_error_file_not_found(errmgr(env), order.c_str()); });
    return 1;
  }
  if (verbose_gt(env, 0)) Logger_log(logger(env), "Building variables...");
  // A null name tells the encoder that no ordering file was given on the command line.
  if (Compile_encode_variables(env, has_order ? order.c_str() : nullptr, enum_only) != 0) return 1;
  // The order is written once the encoding has succeeded, and a failure of that step is passed on
  // as the result of the command.
  if (const int written = compile_write_order_after_encoding(env); written != 0) return written;
  if (verbose_gt(env, 0)) Logger_log(logger(env), "...done\n");
  return 0;
}

int CommandBuildFlatModel(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  // The command has no option but -h, so finding any option at all, known or not, is enough to
  // print the usage.
  if (util_getopt(argc, argv, "h") != EOF || argc != util_optind) {
    print_lines(env, {"usage: build_flat_model [-h]\n", "   -h \t\tPrints the command usage.\n"});
    return 1;
  }
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  if (CompileStatus_get_build_flat_model(status(env))) {
    StreamMgr_print_error(streams(env), "A model appears to be already built from file: %s.\n", input_file(env));
    return 1;
  }
  if (Compile_create_flat_model(env) != 0) return 1;
  if (verbose_gt(env, 0))
    Logger_log(logger(env), "\nThe sexp model has been built from file %s.\n", input_file(env));
  return 0;
}

int CommandBuildModel(VamorEnv* env, int argc, char** argv) {
  bool force = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "m:fh")) != EOF;) {
    if (c == 'f') force = true;
    else if (c == 'm') continue;
    else {
      print_lines(env, {"usage: build_model [-h] [-f] [-m Method]\n", "   -h \t\tPrints the command usage\n",
                        "   -m Method \tUses \"Method\" as partitioning method, and set it as default method\n",
                        "\t\tto be used in the following image computations.\n",
                        "\t\tThe currently available methods are:\n\t\t", "Monolithic, Threshold, Iwls95CP",
                        "\n   -f \t\tForces the model re-construction, even if a model has already been built\n"});
      return 1;
    }
  }
  if (Compile_check_if_encoding_was_built(env, err_file(env))) return 1;
  // Being encoded is not sufficient here: encode_variables -n may finish without BDD variables,
  // and the BDD model needs them.
  if (Compile_check_if_bdd_vars_were_built(env, err_file(env))) return 1;
  if (!force && CompileStatus_get_build_model(status(env))) {
    StreamMgr_print_error(streams(env), "A model appears to be already built from file: %s.\n", input_file(env));
    return 1;
  }
  // With cone of influence the work is put off and the command still returns 0, so that a sequence
  // such as go carries on. The status is not changed here, and -f skips both this postponement and
  // the test above.
  if (opt_cone_of_influence(opts(env)) && !force) {
    if (verbose_gt(env, 0)) Logger_log(logger(env), "Construction of BDD model is delayed due to use of COI\n");
    return 0;
  }
  return Compile_create_bdd_model(env, -1);
}

int CommandBuildBooleanModel(VamorEnv* env, int argc, char** argv) {
  bool force = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hf")) != EOF;) {
    if (c != 'f') {
      print_lines(env, {"usage: build_boolean_model [-h][-f]\n", "   -h \t\tPrints the command usage.\n",
                        "   -f \t\tForces the boolean model construction.\n"});
      return 1;
    }
    force = true;
  }
  if (Compile_check_if_encoding_was_built(env, err_file(env))) return 1;
  // A Boolean model once built is not built again, not even with -f: its
  // determinisation layer is committed to the Boolean, BDD and BE encoders
  // and the BMC machine stands on its variables, so a second layer of the
  // same name would leave the first one behind in the encoders after the
  // table forgot it (a use after free at the next reset or quit). -f still
  // overrides the postponement by the cone of influence.
  if (CompileStatus_get_build_bool_model(status(env))) {
    StreamMgr_print_error(streams(env), "A model appears to be already built from file: %s.\n", input_file(env));
    return 1;
  }
  if (opt_cone_of_influence(opts(env)) && !force) {
    if (verbose_gt(env, 0)) Logger_log(logger(env), "Construction of boolean model is delayed due to use of COI\n");
    return 0;
  }
  // The Boolean model is made from the flat one, which is built here if the environment has none.
  // This is what lets go_bmc do without a build_flat_model step.
  if (VamorEnv_get_value(env, ENV_SEXP_FSM) == nullptr && Compile_create_flat_model(env) != 0) return 1;
  return Compile_create_boolean_model(env);
}

// Runs the missing steps by name, stopping at the first that fails.
int run_steps(VamorEnv* env, const std::vector<std::pair<bool, std::string>>& steps) {
  // The flags were computed when the caller filled the vector, before any step ran. A step
  // therefore cannot switch a later one on or off through the status it changes.
  for (const auto& [needed, line] : steps)
    if (needed && Cmd_execute_command_line(env, line.c_str()) != 0) return 1;
  return 0;
}

int CommandGo(VamorEnv* env, int argc, char** argv) {
  bool force = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hf")) != EOF;) {
    if (c != 'f') {
      print_lines(env, {"usage: go [-h] | [-f]\n", "   -f \t\tForces the model construction\n",
                        "   -h \t\tPrints the command usage.\n"});
      return 1;
    }
    force = true;
  }
  CompileStatus_ptr s = status(env);
  // The order is that of the stages, each needing those before it. -f is handed to build_model,
  // where it overrides the postponement by the cone of influence; it does not repeat a stage that
  // is already done.
  return run_steps(env, {{!CompileStatus_get_read_model(s), "read_model"},
                         {!CompileStatus_get_flatten_hierarchy(s), "flatten_hierarchy"},
                         {!CompileStatus_get_build_flat_model(s), "build_flat_model"},
                         {!CompileStatus_get_encode_variables(s), "encode_variables"},
                         {!CompileStatus_get_build_model(s), force ? "build_model -f" : "build_model"}});
}

int CommandGoBmc(VamorEnv* env, int argc, char** argv) {
  bool force = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hf")) != EOF;) {
    if (c != 'f') {
      print_lines(env, {"usage: go_bmc [-h] | [-f]\n", "   -f \t\tForces the model contruction\n",
                        "   -h \t\tPrints the command usage\n"});
      return 1;
    }
    force = true;
  }
  CompileStatus_ptr s = status(env);
  // The route to bounded model checking: variables are encoded with -n, and the Boolean model
  // takes the place of the BDD one. -f is passed on to the last two steps.
  return run_steps(env, {{!CompileStatus_get_read_model(s), "read_model"},
                         {!CompileStatus_get_flatten_hierarchy(s), "flatten_hierarchy"},
                         {!CompileStatus_get_encode_variables(s), "encode_variables -n"},
                         {!CompileStatus_get_build_bool_model(s),
                          force ? "build_boolean_model -f" : "build_boolean_model"},
                         {!CompileStatus_get_bmc_setup(s), force ? "bmc_setup -f" : "bmc_setup"}});
}

int usage_process(VamorEnv* env) {
  print_lines(env, {"usage: process_model [-r] [-h] [-i model-file] [-m method]\n",
                    "   -h \t\t\tPrints the command usage.\n", "   -f \t\t\tForces model construction.\n",
                    "   -r \t\t\tForces a reordering and dumps the new vars order.\n",
                    "   -i model-file \tReads the model from file \"model-file\".\n",
                    "   -m method\t\tUses \"method\" as partition method in model construction.\n"});
  return 1;
}

int CommandProcessModel(VamorEnv* env, int argc, char** argv) {
  bool force = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hfri:m:")) != EOF;) {
    if (c == 'f') force = true;
    else if (c == 'r' || c == 'm') continue;
    else if (c == 'i') set_input_file(opts(env), util_optarg);
    else return usage_process(env);
  }
  if (argc != util_optind) return usage_process(env);
  if (get_input_file(opts(env)) == nullptr) {
    StreamMgr_print_error(streams(env), "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  CompileStatus_ptr s = status(env);
  OptsHandler_ptr o = opts(env);
  // The building steps depend on the status, the later ones on the user's options: a property kind
  // that is ignored is not checked. A step that fails ends the whole run, so the checks after it
  // are not reached.
  return run_steps(env, {{!CompileStatus_get_read_model(s), "read_model"},
                         {!CompileStatus_get_flatten_hierarchy(s), "flatten_hierarchy"},
                         {!CompileStatus_get_encode_variables(s), "encode_variables"},
                         {!CompileStatus_get_build_model(s), force ? "build_model -f" : "build_model"},
                         {opt_forward_search(o), "compute_reachable"},
                         {opt_check_fsm(o), "check_fsm"},
                         {!opt_ignore_spec(o), "check_ctlspec"},
                         {!opt_ignore_compute(o), "check_compute"},
                         {!opt_ignore_ltlspec(o), "check_ltlspec"},
                         {!opt_ignore_pslspec(o), "check_pslspec"},
                         {!opt_ignore_invar(o), "check_invar"},
                         {verbose_gt(env, 0), "print_usage"}});
}

int CommandGetInternalStatus(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) {
    print_lines(env, {"usage: get_internal_status [-h]\n", "   -h \t\tPrints the command usage.\n"});
    return 1;
  }
  CompileStatus_ptr s = status(env);
  // The level names the last stage completed: -1 nothing read, 0 read, 1 flattened, 2 encoded. A
  // model that is flattened but not encoded gives 1. At 3 the model is built and nothing is
  // printed.
  int level = 3;
  if (!CompileStatus_get_read_model(s)) level = -1;
  else if (!CompileStatus_get_flatten_hierarchy(s)) level = 0;
  else if (!CompileStatus_get_encode_variables(s)) level = 1;
  else if (!CompileStatus_get_build_model(s)) level = 2;
  if (level < 3) StreamMgr_print_error(streams(env), "The internal status is: %d\n", level);
  return 0;
}

// ------------------------------------------------------------------ show_vars

struct VarsReport {
  VamorEnv* env;
  SymbTable_ptr st;
  OStream* out;

  // Turns a type into a node that stands for its text. Nodes from the manager are shared, so equal
  // types give the same pointer, which type_groups relies on when it counts.
  node_ptr type_node(SymbType_ptr t) {
    NodeMgr_ptr nodes = NodeMgr_get(env);
    switch (SymbType_get_tag(t)) {
      case SYMB_TYPE_BOOLEAN: return NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
      case SYMB_TYPE_ENUM:
        return NodeMgr_find_node(nodes, SCALAR,
                                 MasterNormalizer_normalize_node(MasterNormalizer_get(env),
                                                                 SymbType_get_enum_type_values(t)),
                                 nullptr);
      case SYMB_TYPE_INTEGER: return NodeMgr_find_node(nodes, INT, nullptr, nullptr);
      case SYMB_TYPE_REAL: return NodeMgr_find_node(nodes, REAL, nullptr, nullptr);
      case SYMB_TYPE_SIGNED_WORD:
      case SYMB_TYPE_UNSIGNED_WORD:
        return NodeMgr_find_node(nodes, SymbType_is_signed_word(t) ? SIGNED_WORD : UNSIGNED_WORD,
                                 NODE_FROM_INT(SymbType_get_word_width(t)), nullptr);
      default: ErrorMgr_report_error(errmgr(env), "Unsupported type found.");
    }
  }

  // The printer returns an allocated string; it is copied and freed here so that callers have
  // nothing to release.
  std::string text(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string r(s);
    std::free(s);
    return r;
  }

  // Prints one type and ends the line. width limits the length of an enumeration's value list and
  // has no effect on the other types; 0 means no limit.
  void print_type_node(node_ptr tn, int width) {
    switch (node_get_type(tn)) {
      case BOOLEAN: OStream_printf(out, "boolean\n"); return;
      case INT: OStream_printf(out, "integer\n"); return;
      case REAL: OStream_printf(out, "real\n"); return;
      case UNSIGNED_WORD: OStream_printf(out, "unsigned word[%d]\n", NODE_TO_INT(car(tn))); return;
      case SIGNED_WORD: OStream_printf(out, "signed word[%d]\n", NODE_TO_INT(car(tn))); return;
      case SCALAR: break;
      default: ErrorMgr_report_error(errmgr(env), "Unsupported type found.");
    }
    std::vector<std::string> kept;
    int omitted = 0;
    long running = 0;
    bool stopped = false;
    for (node_ptr l = car(tn); l != nullptr; l = cdr(l)) {
      // Once the line is full the remaining values are not even turned into text, just counted.
      if (stopped) {
        ++omitted;
        continue;
      }
      std::string v = text(car(l));
      kept.push_back(v);
      // The separator of two characters is counted with each value that has another one after it.
      running += static_cast<long>(v.size()) + (cdr(l) != nullptr ? 2 : 0);
      if (width != 0 && running > width) {
        // Drop values from the end until the line has room for the count.
        do {
          // Five values of eight letters and a width of 30: the fourth brings the length to 40, so
          // values are dropped until it is 10, under the 11 left beside the count. One value is
          // kept, three are dropped, the fifth is counted later, and the line ends with (other 4
          // values).
          running -= static_cast<long>(kept.back().size()) + 2;
          kept.pop_back();
          ++omitted;
        } while (!kept.empty() && width - 19 >= 0 && running > width - 19);
        stopped = true;
      }
    }
    OStream_printf(out, "{");
    for (size_t i = 0; i < kept.size(); ++i) {
      // The last value shown still gets a comma when the count of omitted values follows it.
      const bool last_of_list = omitted == 0 && i + 1 == kept.size();
      OStream_printf(out, "%s%s", kept[i].c_str(), last_of_list ? "" : ", ");
    }
    if (omitted > 0) OStream_printf(out, "(other %d values)", omitted);
    OStream_printf(out, "}\n");
  }

  // Counts the variables by type and prints one line per type, in the order in which the types
  // first appear. The search is linear, so its cost grows with the number of distinct types, not
  // just with the variables.
  void type_groups(const std::vector<node_ptr>& vars, const char* label, bool truncate) {
    OStream_printf(out, "Number of %s: %d\n", label, static_cast<int>(vars.size()));
    std::vector<std::pair<node_ptr, int>> groups;
    for (node_ptr v : vars) {
      node_ptr tn = type_node(SymbTable_get_var_type(st, v));
      bool found = false;
      for (auto& g : groups)
        if (g.first == tn) {
          ++g.second;
          found = true;
        }
      if (!found) groups.push_back({tn, 1});
    }
    for (auto& [tn, count] : groups) {
      OStream_printf(out, " %4d: ", count);
      print_type_node(tn, truncate ? 71 : 0);
    }
  }

  int count_bits(const std::vector<node_ptr>& vars) {
    int bits = 0;
    for (node_ptr v : vars) {
      SymbType_ptr t = SymbTable_get_var_type(st, v);
      if (SymbType_is_boolean(t)) {
        bits += 1;
      } else if (SymbType_is_enum(t)) {
        const int k = node_list_length(SymbType_get_enum_type_values(t));
        // An enumeration needs the bits of its highest index. Five values have indices up to 4,
        // which takes 3 bits; four values take 2. A single value would come out as 0 and is
        // counted as one bit.
        bits += k == 1 ? 1 : Utils_bit_length(static_cast<uint64_t>(k - 1));
      } else if (SymbType_is_word(t)) {
        bits += SymbType_get_word_width(t);
      } else {
        // Types without a finite number of bits, such as integer and real, add nothing to the
        // total and are named in a warning.
        StreamMgr_print_error(streams(env), "**WARNING** Unknown variable type in bit counting: ");
        SymbType_print(t, MasterPrinter_get_wff(env), err_file(env));
        StreamMgr_print_error(streams(env), ".\n");
      }
    }
    return bits;
  }
};

// Prints one of four reports. totals and defines each return after their own part, with totals
// taking precedence; otherwise the selected variables are listed, and list_only leaves out the
// summary before them and the bit count after them.
void Compile_show_vars(VamorEnv* env, bool totals, bool defines, bool list_only, bool state, bool frozen,
                       bool input, OStream* out, bool verbose) {
  auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  VarsReport r{env, st, out};
  std::vector<node_ptr> ivars, svars, fvars, selected;
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; i < array_n(layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char*, layers, i));
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_VARS) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      const bool is_input = SymbTable_is_symbol_input_var(st, v);
      const bool is_frozen = SymbTable_is_symbol_frozen_var(st, v);
      // State variables are found by elimination: the layers are searched for variables of all
      // kinds, and what is neither input nor frozen counts as state.
      const bool is_state = !is_input && !is_frozen;
      (is_input ? ivars : is_frozen ? fvars : svars).push_back(v);
      // The three lists above receive every variable, since the summary covers the whole model.
      // This one follows the kinds asked for and feeds the listing and the totals.
      if ((state && is_state) || (frozen && is_frozen) || (input && is_input)) selected.push_back(v);
    }
  }
  if (totals) {
    r.type_groups(selected, "all selected variables", !verbose);
    return;
  }
  if (defines) {
    OStream_set_indent_size(out, 1);
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE) {
      node_ptr d = SymbTable_iter_get_symbol(st, &iter);
      OStream_nprintf(out, MasterPrinter_get_wff(env), "%N : ", d);
      // The type of a define is not stored with its declaration here but asked from the type
      // checker, under the null context.
      SymbType_print(TypeChecker_get_expression_type(SymbTable_get_type_checker(st), d, nullptr),
                     MasterPrinter_get_wff(env), OStream_get_stream(out));
      OStream_printf(out, "\n");
    }
    OStream_reset_indent_size(out);
    return;
  }
  if (!list_only) {
    r.type_groups(ivars, "Input Variables", !verbose);
    r.type_groups(svars, "State Variables", !verbose);
    r.type_groups(fvars, "Frozen Variables", !verbose);
  }
  OStream_set_indent_size(out, 1);
  for (node_ptr v : selected) {
    const std::string name = r.text(v);
    OStream_printf(out, "%s : ", name.c_str());
    // The room left for the values shrinks with the length of the name. A name longer than the
    // line makes the width negative; the first value then overflows at once and just the count of
    // values is shown.
    r.print_type_node(r.type_node(SymbTable_get_var_type(st, v)),
                      verbose ? 0 : 77 - static_cast<int>(name.size()));
  }
  OStream_reset_indent_size(out);
  if (!list_only) {
    // Counted over all the variables of the model, not over the selected ones, so the figures do
    // not change with -s, -f or -i.
    const int f = r.count_bits(fvars), i = r.count_bits(ivars), s = r.count_bits(svars);
    OStream_printf(out, "Number of bits: %d (%d frozen, %d input, %d state)\n", f + i + s, f, i, s);
  }
}

int usage_show_vars(VamorEnv* env) {
  print_lines(env, {"usage: show_vars [-h] [-s] [-f] [-i] [-v] [-t | -V] [-m | -o file]\n",
                    "  -h \t\tPrints the command usage.\n", "  -s \t\tPrints the state variables.\n",
                    "  -f \t\tPrints the frozen variables.\n", "  -i \t\tPrints the input variables.\n",
                    "  -t \t\tPrints only the number of variables (among selected kinds), grouped by type.\n",
                    "     \t\tThis option is incompatible with -V.\n",
                    "  -V \t\tPrints only the list of variables with their types (among selected kinds),\n",
                    "     \t\twith no summary information. This option is incompatible with -t.\n",
                    "  -v \t\tPrints verbosely.\n",
                    "  -m \t\tPipes output through the program specified by the \"PAGER\".\n",
                    "     \t\tenvironment variable if defined, else through the UNIX command \"more\".\n",
                    "  -o file\tWrites the generated output to \"file\".\n"});
  return 1;
}

int CommandShowVars(VamorEnv* env, int argc, char** argv) {
  bool state = false, frozen = false, input = false, totals = false, list_only = false, defines = false;
  bool verbose = false, pager = false;
  std::string file;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hsiftVDvmo:")) != EOF;) {
    switch (c) {
      case 's': state = true; break;
      case 'f': frozen = true; break;
      case 'i': input = true; break;
      case 'v': verbose = true; break;
      case 't':
        // The clash is noticed when the second of the two options is read, so the same test stands
        // under -V for the opposite order.
        if (list_only) {
          StreamMgr_print_error(streams(env), "-t and -V are incompatible options.\n");
          return 1;
        }
        if (defines) {
          StreamMgr_print_error(streams(env), "-t and -D are incompatible options.\n");
          return 1;
        }
        totals = true;
        break;
      case 'V':
        if (totals) {
          StreamMgr_print_error(streams(env), "-t and -V are incompatible options.\n");
          return 1;
        }
        list_only = true;
        break;
      case 'D':
        if (list_only) {
          StreamMgr_print_error(streams(env), "-D and -V are incompatible options.\n");
          return 1;
        }
        defines = true;
        break;
      case 'm':
        // A pager and a file exclude each other; the test is repeated under -o, as either may come
        // first.
        if (!file.empty()) return usage_show_vars(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_show_vars(env);
        // The name is examined while parsing, so an unusable one stops the command before any
        // stage is checked or anything is opened.
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        CompileOutput_announce(env, file);
        break;
      default:
        return usage_show_vars(env);
    }
  }
  if (argc != util_optind) return usage_show_vars(env);
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  FILE* pipe = nullptr;
  if (pager && (pipe = Cmd_open_pipe(env, 1)) == nullptr) return 1;
  // A file is written aside and takes its name only when the whole list
  // was written: a full disk left a list cut short, and success.
  CompileOutput output(env, file);
  // Exactly one destination is opened: the pager's pipe, or else the output, which is the named
  // file or, without a name, the output stream.
  if (pipe == nullptr && !output.open()) return 1;
  OStream* out = OStream_create(pipe != nullptr ? pipe : output.file());
  // Runs on every return below and when an error unwinds. The stream goes first because it writes
  // into the pipe, which must still be open at that moment.
  struct Close {
    FILE* pipe;
    OStream* out;
    ~Close() {
      OStream_destroy_safe(out);
      if (pipe != nullptr) Cmd_close_pipe(pipe);
    }
  } close{pipe, out};
  Compile_show_vars(env, totals, defines, list_only, state, frozen, input, out, verbose);
  // Text sent to a pager needs no commit. For a file the result of the command is that of the
  // commit, so a write that did not complete is reported as 1.
  return pipe != nullptr || output.commit() ? 0 : 1;
}

// ----------------------------------------------------------- show_dependencies

int usage_show_dependencies(VamorEnv* env) {
  print_lines(env, {"show_dependencies [-h] [-k bound] -e <next_expr>\n",
                    "\t-k bound\tStop searching dependencies at step \"bound\"\n",
                    "\t-e expr\tThe expression on which dependencies are computed on\n"});
  return 1;
}

int CommandShowDependencies(VamorEnv* env, int argc, char** argv) {
  std::string text;
  bool has_expr = false, has_bound = false;
  int bound = -1;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hk:e:")) != EOF;) {
    if (c == 'e' && !has_expr) {
      text = util_optarg;
      has_expr = true;
    } else if (c == 'k' && !has_bound) {
      has_bound = true;
      // The bound must be a whole number from 0 upwards. The starting value of -1 stays reserved
      // for a call without -k.
      if (Utils_str_to_int(util_optarg, &bound) != 0 || bound < 0) {
        StreamMgr_print_error(streams(env), "Error: '%s' is not a valid fixpoint\n", util_optarg);
        return usage_show_dependencies(env);
      }
    } else {
      return usage_show_dependencies(env);
    }
  }
  if (argc != util_optind || !has_expr) return usage_show_dependencies(env);
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  node_ptr parsed = nullptr;
  if (Parser_read_next_expr_from_string(env, text.c_str(), &parsed) != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams(env), "Parsing error: expected an next expression.\n");
    return usage_show_dependencies(env);
  }
  // The parser wraps what it read in a node of its own; the expression proper is its left child.
  node_ptr expr = car(parsed);
  auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  // The expression comes from the user and has not been through the checks of the model, so its
  // types are verified before its dependencies are followed.
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr))
    return usage_show_dependencies(env);
  auto* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
  bool fixpoint = false;
  // Starts from the variables in the expression and follows the assignments and constraints of the
  // flat model step by step, up to the bound if one was given.
  Set_t deps = Compile_compute_cone_bounded(st, fh, expr, has_bound ? bound : -1, &fixpoint);
  Set_print(deps, MasterPrinter_get_wff(env), err_file(env), nullptr, nullptr);
  StreamMgr_print_error(streams(env), "\n");
  // The set was handed over by the computation above and is released here once printed.
  Set_release(deps);
  return 0;
}

// ------------------------------------------------------------ write_flat_model

int usage_write_flat_model(VamorEnv* env) {
  print_lines(env, {"usage: write_flat_model [-h] [-A] [-m] [-o filename]\n",
                    "  -h \t\tPrints the command usage.\n",
                    "  -o filename\tWrites output to \"filename\"\n",
                    "  -A Write the model using variables and defines rewriting to make it anonimized.\n",
                    "  -m Disable printing of key map when writing anonimized model\n"});
  return 1;
}

/* Writes the flat model through `write` into `file` (empty: the output
   stream). The stage is checked before anything is opened, and the text
   reaches the named file only once it is complete (see CompileOutput): a
   refused or failed command leaves an existing file untouched. */
int write_flat_model_file(VamorEnv* env, const std::string& file, const char* what,
                          const std::function<void(FILE*, SymbTable_ptr, array_t*, FlatHierarchy*)>& write) {
  // Tested before the output is opened, so a call made too early touches no file.
  if (Compile_check_if_flattening_was_built(env, err_file(env))) return 1;
  CompileOutput output(env, file);
  if (!output.open()) return 1;
  if (verbose_gt(env, 0)) Logger_log(logger(env), "Writing %s into file \"%s\"..", what, output.shown_name());
  auto* st = static_cast<SymbTable_ptr>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  auto* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  // An error raised by the writer is caught here, and the return skips the commit below, so the
  // incomplete text does not take the file's name.
  if (!ErrorMgr_protect(errmgr(env), [&] { write(output.file(), st, layers, fh); })) return 1;
  if (!output.commit()) return 1;
  if (verbose_gt(env, 0)) Logger_log(logger(env), ".. done.\n");
  return 0;
}

int CommandWriteFlatModel(VamorEnv* env, int argc, char** argv) {
  std::string file;
  bool anonymise = false, print_map = true;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hAo:m")) != EOF;) {
    if (c == 'h') return usage_write_flat_model(env);
    if (c == 'o') {
      if (!CompileOutput_file_given(env, util_optarg)) return 1;
      file = util_optarg;
    } else if (c == 'A') anonymise = true;
    else if (c == 'm') print_map = false;
  }
  if (argc != util_optind) return usage_write_flat_model(env);
  // The name given with -o comes first, then the one set in the options. With neither the name
  // stays empty, which means the output stream.
  if (file.empty()) {
    const char* opt_file = get_output_flatten_model_file(opts(env));
    if (opt_file != nullptr) file = opt_file;
  }
  return write_flat_model_file(env, file, "flat model",
                               [&](FILE* out, SymbTable_ptr st, array_t* layers, FlatHierarchy* fh) {
    if (!anonymise) {
      Compile_write_flat_model(env, out, st, layers, "MODULE main", fh, true);
      return;
    }
    // Held by a smart pointer, so the anonymizer is destroyed even when the writer raises an error
    // and this function is left early. It has to live until the writer returns, since it is passed
    // as a bare pointer.
    std::unique_ptr<NodeAnonymizerST, void (*)(NodeAnonymizerST*)> anonymizer(
        NodeAnonymizerST_create(env, nullptr, 1000, st), NodeAnonymizerST_destroy);
    Compile_write_obfuscated_flat_model(env, out, st, layers, "MODULE main", fh, print_map, true,
                                        anonymizer.get());
  });
}

// -------------------------------------------------------- write_flat_model_udg

/* The options "ho:" of a writer: false after the usage for -h or operands;
   the file of -o, else the one the option names (`fallback`, may be null). */
bool writer_options(VamorEnv* env, int argc, char** argv, int (*usage)(VamorEnv*), const char* fallback,
                    std::string* file) {
  // A false result means that a message has been printed and the command should just return 1. The
  // file name is changed when -o or the fallback supplies one, so callers pass in an empty string.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "ho:")) != EOF;) {
    if (c == 'h') {
      usage(env);
      return false;
    }
    if (c == 'o') {
      if (!CompileOutput_file_given(env, util_optarg)) return false;
      *file = util_optarg;
    }
  }
  if (argc != util_optind) {
    usage(env);
    return false;
  }
  // Applied after the parsing, so that -o wins over the option wherever it stands on the command
  // line.
  if (file->empty() && fallback != nullptr) *file = fallback;
  return true;
}

int usage_write_flat_model_udg(VamorEnv* env) {
  print_lines(env, {"usage: write_flat_model_udg [-h] [-o filename]\n", "  -h \t\tPrints the command usage.\n",
                    "  -o filename\tWrites output to \"filename\"\n"});
  return 1;
}

/* As write_flat_model: the stage first, the file only once complete. */
int CommandWriteFlatModelUdg(VamorEnv* env, int argc, char** argv) {
  std::string file;
  // Uses the same option as write_flat_model for its default name, so without -o both commands
  // write to the same file.
  if (!writer_options(env, argc, argv, usage_write_flat_model_udg, get_output_flatten_model_file(opts(env)), &file))
    return 1;
  return write_flat_model_file(env, file, "flat model udg",
                               [&](FILE* out, SymbTable_ptr st, array_t* layers, FlatHierarchy* fh) {
    Compile_write_flat_model_udg(env, out, st, layers, "MODULE main", fh);
  });
}

// -------------------------------------------------------------- print_fsm_stats

int usage_print_fsm_stats(VamorEnv* env) {
  print_lines(env, {"usage: print_fsm_stats [-h] [-m] [-o file] [-p]\n", "   -h \t\tPrints the command usage\n",
                    "   -m \t\tPipes output through the program specified by\n",
                    "      \t\tthe \"PAGER\" shell variable if defined,\n",
                    "      \t\t else through the UNIX command \"more\"\n",
                    "   -p \t\tPrints out the normalized predicates the FSM\n",
                    "      \t\tconsists of. A normalized predicate is a boolean\n",
                    "      \t\texpression without boolean sub-expressions.\n",
                    "   -o file\tWrites the output to \"file\".\n"});
  return 1;
}

int CommandPrintFsmStats(VamorEnv* env, int argc, char** argv) {
  bool pager = false, predicates = false;
  std::string file;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hmpo:")) != EOF;) {
    // -m after -o, or -o after -m, fails its condition and falls through to the usage message,
    // since the text can go to one place.
    if (c == 'm' && file.empty()) pager = true;
    else if (c == 'o' && !pager) {
      if (!CompileOutput_file_given(env, util_optarg)) return 1;
      file = util_optarg;
    }
    else if (c == 'p') predicates = true;
    else return usage_print_fsm_stats(env);
  }
  if (Compile_check_if_model_was_built(env, err_file(env), true)) return 1;
  // The predicates are taken from the flattened model, so -p has this requirement in addition to
  // that of the built model.
  if (predicates && !CompileStatus_get_flatten_hierarchy(status(env))) {
    StreamMgr_print_error(streams(env),
                          "\nError: option -p of print_fsm_stats requires the model be flattened. "
                          "Use command \"flatten_hierarchy\".\n");
    return 1;
  }
  FILE* pipe = nullptr;
  if (pager && (pipe = Cmd_open_pipe(env, 1)) == nullptr) return 1;
  // Closes the pager on each way out, including the early returns below.
  struct Close {
    FILE* pipe;
    ~Close() {
      if (pipe != nullptr) Cmd_close_pipe(pipe);
    }
  } close{pipe};
  // A file is written aside and takes its name only when the whole text
  // was written.
  CompileOutput output(env, file);
  if (pipe == nullptr) {
    if (!output.open()) return 1;
    if (!file.empty() && file != "-" && verbose_gt(env, 1))
      Logger_log(logger(env), "Output to file: %s\n", file.c_str());
  }
  FILE* out = pipe != nullptr ? pipe : output.file();
  // The statistics are skipped when the environment holds no BDD machine; the command goes on with
  // the predicates and can still succeed.
  if (auto* fsm = static_cast<BddFsm_ptr>(VamorEnv_get_value(env, ENV_BDD_FSM))) {
    OStream* stream = OStream_create(out);
    BddFsm_print_info(fsm, stream);
    OStream_flush(stream);
    // The file belongs to the pipe or to the output object, both of which still need it. So it is
    // flushed and detached before the wrapper is destroyed.
    OStream_release_stream(stream);
    OStream_destroy(stream);
  }
  // An error while printing the predicates returns before the commit, so a file named with -o does
  // not take its name.
  if (predicates && !ErrorMgr_protect(errmgr(env), [&] { Compile_print_fsm_predicates(env); })) return 1;
  return pipe != nullptr || output.commit() ? 0 : 1;
}

// ---------------------------------------------------------- print_iwls95options

/* The image-clustering options as the next transition relation would take
   them from the option handler. */
int CommandPrintIwls95Options(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) {
    print_lines(env, {"usage: print_iwls95options [-h]\n", "   -h \t\tPrints the command usage.\n"});
    return 1;
  }
  // The options are built from the current settings just for printing and then destroyed. No model
  // is needed, so no stage is checked.
  ClusterOptions_ptr options = ClusterOptions_create(opts(env));
  ClusterOptions_print(options, StreamMgr_get_output_stream(streams(env)));
  ClusterOptions_destroy(options);
  return 0;
}

int CommandPrintClusterInfo(VamorEnv* env, int argc, char** argv) {
  auto banner = [&] {
    print_lines(env, {"----------------------------------------------------------------------\n",
                      "--             Deprecated in 2.4: use 'print_fsm_stats'             --\n",
                      "----------------------------------------------------------------------\n"});
  };
  banner();
  // The arguments are passed on unchanged, so all the options of print_fsm_stats work here too.
  // The notice is printed before and after, which keeps it visible when the report is long.
  const int status = CommandPrintFsmStats(env, argc, argv);
  banner();
  return status;
}

// --------------------------------------------------------- write_boolean_model

int usage_write_boolean_model(VamorEnv* env) {
  print_lines(env, {"usage: write_boolean_model [-h] [-o filename]\n",
                    "  -h \t\tPrints the command usage.\n",
                    "  -o filename\tWrites output to \"filename\".\n"});
  return 1;
}

/* As write_flat_model: the stage first, the file only once complete. */
int CommandWriteBooleanModel(VamorEnv* env, int argc, char** argv) {
  std::string file;
  if (!writer_options(env, argc, argv, usage_write_boolean_model, get_output_boolean_model_file(opts(env)), &file))
    return 1;
  // The Boolean model is not built on demand: without it the command prints a message and fails,
  // and no file has been opened yet.
  if (Compile_check_if_bool_model_was_built(env, err_file(env), true)) return 1;
  CompileOutput output(env, file);
  if (!output.open()) return 1;
  // The writer catches its own errors and returns 1, so no protected call is needed here, unlike
  // in write_flat_model_file. A null name stands for the standard output in its messages.
  if (Compile_write_boolean_model(env, file.empty() ? nullptr : file.c_str(), output.file()) != 0)
    return 1;
  return output.commit() ? 0 : 1;
}

}  // namespace

// Registers the commands under the names that run_steps uses in its command lines, so a renamed
// command must be changed there too. The last argument is false for commands that build or change
// the model and true for those that report on it or write it out.
void Compile_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "process_model", CommandProcessModel, 0, false);
  Cmd_add_command(env, "flatten_hierarchy", CommandFlattenHierarchy, 0, false);
  Cmd_add_command(env, "show_vars", CommandShowVars, 0, true);
  Cmd_add_command(env, "encode_variables", CommandEncodeVariables, 0, false);
  Cmd_add_command(env, "build_model", CommandBuildModel, 0, false);
  Cmd_add_command(env, "build_flat_model", CommandBuildFlatModel, 0, false);
  Cmd_add_command(env, "build_boolean_model", CommandBuildBooleanModel, 0, false);
  Cmd_add_command(env, "go", CommandGo, 0, false);
  Cmd_add_command(env, "go_bmc", CommandGoBmc, 0, false);
  Cmd_add_command(env, "get_internal_status", CommandGetInternalStatus, 0, true);
  Cmd_add_command(env, "show_dependencies", CommandShowDependencies, 0, true);
  Cmd_add_command(env, "write_flat_model", CommandWriteFlatModel, 0, true);
  Cmd_add_command(env, "write_boolean_model", CommandWriteBooleanModel, 0, true);
  Cmd_add_command(env, "write_flat_model_udg", CommandWriteFlatModelUdg, 0, true);
  Cmd_add_command(env, "print_fsm_stats", CommandPrintFsmStats, 0, true);
  Cmd_add_command(env, "print_iwls95options", CommandPrintIwls95Options, 0, true);
  Cmd_add_command(env, "print_clusterinfo", CommandPrintClusterInfo, 0, true);
  // The commands on variable orders and on the cone of influence are registered by functions of
  // their own, so this one call gives the shell the whole group.
  compile_add_order_commands(env);
  compile_add_coi_commands(env);
}
