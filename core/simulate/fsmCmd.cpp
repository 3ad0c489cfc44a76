// The state-machine shell commands: check_fsm, print_reachable_states,
// compute_reachable, print_fair_states, print_fair_transitions, dump_fsm.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cmd/cmd.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/compile/flattening/Flattener.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/parser/parser.h"
#include "core/simulate/simulate.h"
#include "core/simulate/simulateInt.h"
#include "core/utils/OStream.h"
#include "core/utils/util.h"

using namespace simulate_int;

namespace {

int usage(VamorEnv* env, std::initializer_list<const char*> lines) {
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

int usage_check_fsm(VamorEnv* env) {
  return usage(env, {"usage: check_fsm [-h] [-m | -o file]\n", "   -h \t\tPrints the command usage.\n",
                     "   -m \t\tPipes output through the program specified by\n",
                     "      \t\tthe \"PAGER\" environment variable if defined,\n",
                     "      \t\telse through the UNIX command \"more\".\n",
                     "   -o file\tWrites the generated output to \"file\".\n"});
}

int usage_print_reachable(VamorEnv* env) {
  return usage(env, {"usage: print_reachable_states [-h] [-v] [-d] [-f] [-o filename]\n",
                     "   -h \t\tPrints the command usage.\n", "   -v \t\tPrints the list of reachable states.\n",
                     "   -d \t\tPrints the list of reachable states with ", "defines (Requires -v).\n",
                     "   -f \t\tPrints the formula representing the ", "reachable states.\n",
                     "   -o filename\tPrints the result on the specified ", "filename instead of on standard output\n"});
}

int usage_compute_reachable(VamorEnv* env) {
  return usage(env, {"usage: compute_reachable [-h] [-k number] [-t time ]\n", "   -h \t\tPrints the command usage.\n",
                     "   -k \t\tLimit the forward search to number steps forward starting from the last reached frontier.\n",
                     "   -t \t\tLimit the forward search to time seconds (The limit can be exceeded for the duration of "
                     "the last cycle).\n"});
}

int usage_fair(VamorEnv* env, bool states) {
  if (states)
    return usage(env, {"usage: print_fair_states [-h] [-v]\n", "   -h \t\tPrints the command usage.\n",
                       "   -v \t\tPrints the list of fair states.\n"});
  return usage(env, {"usage: print_fair_transitions [-h] [-v]\n", "   -h \t\tPrints the command usage.\n",
                     "   -v \t\tPrints the list of fair transitions.\n"});
}

int usage_dump_fsm(VamorEnv* env) {
  return usage(env, {"usage: dump_fsm [-h] -o <fname> [-i][-I][-t][-F][-r][-e <expr>\n",
                     "   -h \t\tPrints the command usage.\n", "   -o fname \tDumps to the specified file.\n",
                     "   -e expr \tDumps the specified expression.\n", "   -i \t\tDumps the initial states.\n",
                     "   -I \t\tDumps the invariant states.\n", "   -t \t\tDumps the transition relation.\n",
                     "   -F \t\tDumps the fair states.\n", "   -r \t\tDumps the reachable states.\n"});
}

bool model_missing(VamorEnv* env) {
  return Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams(env)), true) != 0;
}

/* Points the stream manager's output at a pager or file for the lifetime of
   the object, then puts the old stream back and closes the pager. */
class RedirectedOutput {
 public:
  explicit RedirectedOutput(VamorEnv* env) : s_(streams(env)) {}
  ~RedirectedOutput() { restore(); }
  void restore() {
    if (file_ == nullptr) return;
    std::fflush(file_);
    StreamMgr_detach_output_stream(s_);  // setting a stream would close the current one
    StreamMgr_set_output_stream(s_, old_);
    if (pipe_) Cmd_close_pipe(file_);  // a file is its owner's
    file_ = nullptr;
  }
  void redirect(FILE* f, bool pipe) {
    file_ = f;
    pipe_ = pipe;
    old_ = StreamMgr_detach_output_stream(s_);
    StreamMgr_set_output_stream(s_, f);
  }

 private:
  StreamMgr* s_;
  FILE* file_ = nullptr;
  FILE* old_ = nullptr;
  bool pipe_ = false;
};

/* A positive number given once to -k or -t. */
bool read_limit(VamorEnv* env, const char* text, bool* given, int* value, const char* what) {
  StreamMgr* s = streams(env);
  if (*given) {
    StreamMgr_print_error(s, "You cannot specify -%s more than once!\n", what[0] == 'k' ? "k" : "t");
    return false;
  }
  *given = true;
  if (std::sscanf(text, "%d", value) != 1) {
    StreamMgr_print_error(s, "You must specify a valid integer number as %s!\n", what);
    return false;
  }
  if (*value <= 0) {
    StreamMgr_print_error(s, "You must specify a positive number as %s!\n", what);
    return false;
  }
  return true;
}

}  // namespace

int CommandCheckFsm(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  bool pager = false;
  std::string file;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hmo:")) != EOF) {
    if (c == 'm') {
      if (!file.empty()) return usage_check_fsm(env);
      pager = true;
    } else if (c == 'o') {
      if (pager) return usage_check_fsm(env);
      if (!CompileOutput_file_given(env, util_optarg)) return 1;
      file = util_optarg;
      CompileOutput_announce(env, file);
    } else {
      return usage_check_fsm(env);
    }
  }
  if (model_missing(env)) return 1;
  if (util_optind < argc) return usage_check_fsm(env);
  // A file is written aside and takes its name only when the whole report
  // was written; it outlives the redirection.
  CompileOutput output(env, file);
  RedirectedOutput redirect(env);
  if (pager) {
    FILE* p = Cmd_open_pipe(env, 1);
    if (p == nullptr) {
      const char* name = std::getenv("PAGER");
      if (name != nullptr)
        StreamMgr_print_error(s, "Unable to open pipe with \"%s\".\n", name);
      else
        StreamMgr_print_error(s, "Unable to open pipe with \"more\".\n");
      return 1;
    }
    redirect.redirect(p, true);
  } else if (!file.empty()) {
    if (!output.open()) return 1;
    redirect.redirect(output.file(), false);
  }
  BddFsm_check_machine(bdd_fsm(env));
  set_forward_search(opts(env));
  if (file.empty()) return 0;
  redirect.restore();
  return output.commit() ? 0 : 1;
}

int CommandPrintReachableStates(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  bool verbose = false, defines = false, formula = false;
  std::string file;
  bool has_file = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hfvdo:")) != EOF) {
    switch (c) {
      case 'd':
        defines = true;
        break;
      case 'f':
        formula = true;
        break;
      case 'v':
        verbose = true;
        break;
      case 'o':
        if (has_file) return usage_print_reachable(env);
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        has_file = true;
        file = util_optarg;
        break;
      default:
        return usage_print_reachable(env);
    }
  }
  if (verbose && formula) return usage_print_reachable(env);
  if (defines && formula) {
    StreamMgr_print_error(s, "-f and -d are non combinable!\n");
    return usage_print_reachable(env);
  }
  if (defines && !verbose) {
    StreamMgr_print_error(s, "-d requires -v option!\n");
    return usage_print_reachable(env);
  }
  if (model_missing(env)) return 1;
  int result = 1;
  // The file is written aside and takes its name only when the whole list
  // was written.
  CompileOutput output(env, file);
  OStream* out = nullptr;
  struct Release {
    OStream*& out;
    ~Release() {
      if (out != nullptr) OStream_destroy_safe(out);  // the file goes with `output`
    }
  } release{out};
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    if (has_file) {
      if (!output.open(false)) {
        StreamMgr_print_error(s, "Unable to open specified file.\n");
        return;
      }
      out = OStream_create(output.file());
    }
    result = BddFsm_print_reachable_states(bdd_fsm(env), env, out != nullptr ? out : StreamMgr_get_output_ostream(s),
                                           verbose, defines, formula);
  });
  if (!ok) return 1;
  if (result != 0) return result;
  return out == nullptr || output.commit() ? 0 : 1;
}

int CommandComputeReachable(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  int k = -1, t = -1;
  bool k_given = false, t_given = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "t:k:h")) != EOF) {
    if (c == 'k') {
      if (!read_limit(env, util_optarg, &k_given, &k, "k")) return 1;
    } else if (c == 't') {
      if (!read_limit(env, util_optarg, &t_given, &t, "time")) return 1;
    } else {
      return usage_compute_reachable(env);
    }
  }
  if (util_optind < argc) return usage_compute_reachable(env);
  if (model_missing(env)) return 1;
  int diameter = 0;
  const bool complete = BddFsm_compute_reachable(bdd_fsm(env), k, t, &diameter);
  if (complete) {
    StreamMgr_print_error(s, "The computation of reachable states has been completed.\n");
    StreamMgr_print_error(s, "The diameter of the FSM is %d.\n", diameter);
  } else {
    StreamMgr_print_error(s, "The computation of reachable states has not been completed yet.\n");
    StreamMgr_print_error(s, "The number of performed steps is %d.\n", diameter);
  }
  return 0;
}

namespace {

int fair_command(VamorEnv* env, int argc, char** argv, bool states) {
  bool verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hv")) != EOF) {
    if (c != 'v') return usage_fair(env, states);
    verbose = true;
  }
  if (model_missing(env)) return 1;
  return states ? BddFsm_print_fair_states(bdd_fsm(env), env, verbose)
                : BddFsm_print_fair_transitions(bdd_fsm(env), env, verbose);
}

}  // namespace

int CommandPrintFairStates(VamorEnv* env, int argc, char** argv) { return fair_command(env, argc, argv, true); }
int CommandPrintFairTransitions(VamorEnv* env, int argc, char** argv) { return fair_command(env, argc, argv, false); }

int CommandDumpFsm(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  bool init = false, invar = false, trans = false, fair = false, reach = false;
  std::string file, expr_text;
  bool has_file = false, has_expr = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:e:iItFr")) != EOF) {
    switch (c) {
      case 'i': init = true; break;
      case 'I': invar = true; break;
      case 't': trans = true; break;
      case 'F': fair = true; break;
      case 'r': reach = true; break;
      case 'e': expr_text = util_optarg; has_expr = true; break;
      case 'o':
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        has_file = true;
        break;
      case 'h': return usage_dump_fsm(env);
      default: return 1;
    }
  }
  if (model_missing(env)) return 1;
  if (!has_file) {
    StreamMgr_print_error(s, "Output file must be specified\n");
    return 1;
  }
  if (!(has_expr || init || invar || trans || fair || reach)) {
    StreamMgr_print_error(s, "At least one option in 'eiItFr' must be specified.\n");
    return 1;
  }
  // Written aside: the file takes its name only when the whole dump was
  // written (a full disk left a dump cut short, and success).
  CompileOutput output(env, file);
  if (!output.open(false)) {
    StreamMgr_print_error(s, "Problems opening output file '%s'.\n", file.c_str());
    return 1;
  }
  FILE* out = output.file();
  BddFsm* fsm = bdd_fsm(env);
  node_ptr expr = nullptr;
  if (has_expr) {
    node_ptr parsed = nullptr;
    if (Parser_read_next_expr_from_string(env, expr_text.c_str(), &parsed) != 0 || parsed == nullptr) return 1;
    SymbTable_ptr st = BaseEnc_get_symb_table(fsm->enc);
    expr = Compile_FlattenExpr(st, car(parsed), nullptr);
    SymbType_ptr type = TypeChecker_get_expression_type(BaseEnc_get_type_checker(fsm->enc), expr, nullptr);
    if (SymbType_is_error(type)) {
      StreamMgr_print_error(s, "Type of expression is not correct.\n");
      return 1;
    }
    if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_string(type) ||
        SymbType_is_statement(type)) {
      StreamMgr_print_error(s, "Type of expression is not supported.\n");
      return 1;
    }
  }
  const int rc =
      BddFsm_dump_fsm(fsm, env, expr, has_expr ? expr_text.c_str() : nullptr, init, invar, trans, fair, reach, out);
  if (rc != 0) return rc;
  return output.commit() ? 0 : 1;
}

void Fsm_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "check_fsm", CommandCheckFsm, 0, false);
  Cmd_add_command(env, "print_reachable_states", CommandPrintReachableStates, 0, false);
  Cmd_add_command(env, "compute_reachable", CommandComputeReachable, 0, false);
  Cmd_add_command(env, "print_fair_states", CommandPrintFairStates, 0, false);
  Cmd_add_command(env, "print_fair_transitions", CommandPrintFairTransitions, 0, false);
  Cmd_add_command(env, "dump_fsm", CommandDumpFsm, 0, false);
}

void Fsm_remove_commands(VamorEnv* env) {
  for (const char* name : {"check_fsm", "print_reachable_states", "compute_reachable", "print_fair_states",
                           "print_fair_transitions", "dump_fsm"})
    if (!Cmd_remove_command(env, name)) return;
}
