// The trace shell commands.
#include "core/trace/traceCmd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/cmd/cmd.h"
#include "core/compile/compileOutput.h"
#include "core/compile/compileStages.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/trace/loaders/TraceLoader.h"
#include "core/trace/traceInt.h"
#include "core/utils/OStream.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

using namespace trace_int;

namespace {

// Implements the shell commands that print stored traces, list the trace plugins, load a trace
// from XML and re-execute traces. Each command parses its options, checks them against the trace
// manager found in the environment, then hands the real work to that manager or to a loader, and
// returns 0 for success. Output that may go to a pager or a file passes through CommandOutput,
// which must be committed once the text is written. The complete and partial execution commands
// share one body, and loading can go through a reader registered by the program instead of the
// built model.
void print_lines(StreamMgr* s, std::initializer_list<const char*> lines) {
  // The text is passed as an argument and not as the format, so a percent sign in a usage line is
  // printed as it stands.
  for (const char* l : lines) StreamMgr_print_error(s, "%s", l);
}

// Returns 1 so that a command can print its usage and fail in one return statement. The -h option
// takes the same path, through the default case of the option switch.
int usage_show_traces(VamorEnv* env) {
  print_lines(streams(env),
              {"usage: show_traces [-h] [-v] [-t] [-A] [-m | -o file] [-a | trace_number[.from_state[:[to_state]]] [-p plugin] \n",
               "  -h \t\tPrints the command usage.\n",
               "  -v \t\tVerbosely prints traces content (unchanged vars also).\n",
               "  -a \t\tPrints all the currently stored traces.\n",
               "  -t \t\tPrints only the total number of currently stored traces.\n",
               "  -A \t\tPrints the trace in anonimized form.\n",
               "  -d \t\tDisables the printing of DEFINEs .\n",
               "  -m \t\tPipes output through the program specified by the \"PAGER\"\n",
               "     \t\tenvironment variable if defined, else through the UNIX command \"more\".\n",
               "  -p plugin\tUses the specified trace plugin to explain the trace.\n",
               "  -o file\tWrites the generated output to \"file\".\n",
               "  trace_number\tThe number of the trace to be printed.\n",
               "  from_state\tLeft end of the trace slice to be printed.\n",
               "  to_state\tRight end of the trace slice to printed.\n  \t\t(if omitted, last step is assumed by default.)\n",
               "You can control the behavior of this command even through the variables:\ntraces_regex, traces_show_defines, traces_show_defines_with_next, traces_hiding_prefix\n"});
  return 1;
}

int usage_show_plugins(VamorEnv* env) {
  print_lines(streams(env), {"usage: show_plugins [-h]  [-n  plugin_index | -a]\n",
                             "  -h                Prints the command usage.\n",
                             "  -a                Shows all registered plugins.\n",
                             "  -n plugin_index   Shows only the description of the specified plugin_index.\n"});
  return 1;
}

int usage_read_trace(VamorEnv* env) {
  StreamMgr_print_error(
      streams(env),
      "usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n  -h \t Prints the command usage.\n  -u \t Output a "
      "warning instead of an error for every undefined symbol.\n  -s \t Output a warning instead of an error for "
      "every symbol placed in \n \t inappropriate trace section.\n  -i file_name  Option -i is deprecated.\n  "
      "file-name     Trace is read from a given XML file.\n");
  return 1;
}

int usage_execute(VamorEnv* env, bool partial) {
  StreamMgr* s = streams(env);
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  StreamMgr_print_error(s, partial ? "usage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine] [-a | "
                                     "trace_number]\n"
                                   : "usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | trace_number]\n");
  print_lines(s, {"  -h \t\tPrints the command usage.\n", "  -v \t\tVerbosely prints execution steps.\n",
                  "  -a \t\tExecutes all the currently stored traces.\n"});
  if (partial) StreamMgr_print_error(s, "  -r \t\tPerforms restart on complete states (deprecated).\n");
  print_lines(s, {"  -m \t\tPipes output through the program specified by the \"PAGER\"\n     \t\tenvironment variable if "
                  "defined, else through the UNIX\n     \t\tcommand \"more\".\n",
                  "  -o file\tWrites the generated output to \"file\". This option \n     \t\tis incompatible with -m.\n",
                  "  -e executor\tSelects an executor to perform trace re-execution.\n"});
  // The executor list depends on what is registered at the moment of the call. A missing manager
  // gives an empty list, so the usage can still be printed.
  const std::vector<std::string> ids = mgr == nullptr ? std::vector<std::string>{}
                                       : partial      ? TraceMgr_get_partial_trace_executor_ids(mgr)
                                                      : TraceMgr_get_complete_trace_executor_ids(mgr);
  if (ids.empty()) {
    StreamMgr_print_error(s, "\t\t(no %s trace executors registered yet.)\n", partial ? "partial" : "complete");
  } else {
    StreamMgr_print_error(s, "\t\t(must be one of the following registered executors)\n");
    for (const auto& id : ids)
      StreamMgr_print_error(s, "\t\t%s - %s\n", id.c_str(),
                            partial ? TraceMgr_get_partial_trace_executor_desc(mgr, id.c_str())
                                    : TraceMgr_get_complete_trace_executor_desc(mgr, id.c_str()));
    StreamMgr_print_error(s, "\n");
  }
  StreamMgr_print_error(s, "  trace_number\tThe number of the trace to be executed.\n");
  return 1;
}

/* The pager or file a command writes to, closed on every way out. A file
   is written aside and takes its name only when the whole text was written
   (see CompileOutput): a trace cut short by a full disk leaves no file that
   a reader would take for the trace. */
class CommandOutput {
 public:
  ~CommandOutput() {
    // Only the pipe needs closing by hand; the file object is released by its unique_ptr. At most
    // one of the two is set, since open returns from the pager branch before it looks at the file
    // name.
    if (pipe_ != nullptr) Cmd_close_pipe(pipe_);
  }
  /* False (with the open's message) when the pager or file cannot be opened. */
  bool open(VamorEnv* env, bool pager, const char* file) {
    if (pager) {
      pipe_ = Cmd_open_pipe(env, 1);
      return pipe_ != nullptr;
    }
    if (file != nullptr) {
      file_ = std::make_unique<CompileOutput>(env, file);
      return file_->open();
    }
    // With neither pager nor file there is nothing to open; get then returns null and the caller
    // keeps its own default stream.
    return true;
  }
  FILE* get() const { return pipe_ != nullptr ? pipe_ : file_ != nullptr ? file_->file() : nullptr; }
  /* The command's status once its text is out: `rc`, or 1 (with a message)
     when the file could not be written whole. */
  int commit(int rc) {
    // Pager and default output have nothing to commit, so the status passes through unchanged. For
    // a file, a failed commit turns even a successful run into status 1.
    if (file_ == nullptr) return rc;
    return file_->commit() ? rc : 1;
  }

 private:
  FILE* pipe_ = nullptr;
  std::unique_ptr<CompileOutput> file_;
};

/* A whole decimal number (an optional sign then digits); `rest` gets the
   first character after it.  False when there is no number. */
bool parse_int(const char* text, int* value, const char** rest) {
  // strtol reports overflow through errno but does not clear it on success, so a value left by an
  // earlier call would look like a failure here.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // An end equal to the start means no digits were found. The int limits matter where long is
  // wider: 99999999999 fits a 64-bit long but is refused. On failure both outputs stay untouched,
  // which lets callers test `rest` for null. On success "12.3" gives 12 with `rest` at ".3", so a
  // caller wanting a bare number must check that `rest` is at the end.
  if (end == text || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  *rest = end;
  return true;
}

}  // namespace

// ------------------------------------------------------------ show_traces

int CommandShowTraces(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  if (mgr == nullptr) return 1;
  // Ties the options to the scope, so that each of the many early returns below destroys them.
  struct Opts {
    TraceOpt_ptr p;
    ~Opts() { TraceOpt_destroy(p); }
  } opts{TraceOpt_create(env)};
  int plugin = TraceMgr_get_default_plugin(mgr);
  bool all = false, number_only = false, pager = false;
  std::string file;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hvAatmp:o:d")) != EOF) {
    switch (c) {
      case 'A':
        TraceOpt_set_obfuscate(opts.p, true);
        break;
      case 'a':
        all = true;
        break;
      case 'd':
        TraceOpt_set_show_defines(opts.p, false);
        break;
      case 't':
        number_only = true;
        break;
      case 'm':
        // The pager and the file exclude each other; the check appears in both cases so that it
        // holds whichever option comes first.
        if (!file.empty()) return usage_show_traces(env);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_show_traces(env);
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        // From here on a non-empty name is the only sign that -o was given.
        file = util_optarg;
        break;
      case 'p': {
        int p = 0;
        const char* rest = nullptr;
        // The whole argument must be a number: "2x" parses as 2 but leaves `rest` at "x" and is
        // refused. The upper bound is exclusive, as plugins count from 0.
        if (!parse_int(util_optarg, &p, &rest) || *rest != '\0' || p < 0 || p >= TraceMgr_get_plugin_size(mgr)) {
          StreamMgr_print_error(s, "Error: \"%s\" is not a valid trace plugin value for \"show_traces -p\" command line option.\n",
                                util_optarg);
          return usage_show_traces(env);
        }
        plugin = p;
        break;
      }
      case 'v':
        // -v moves from plugin 0 to plugin 1 and is ignored with a warning when another plugin is
        // already chosen. Options apply in the order given, so a -p after -v replaces the plugin
        // set here.
        if (plugin == 0)
          plugin = 1;
        else
          StreamMgr_print_error(s, "Warning: -v option ignored.\n");
        break;
      default:
        return usage_show_traces(env);
    }
  }
  // An empty store is not an error: the command reports it and returns 0 before looking at the
  // trace argument or opening any output.
  const int traces = TraceMgr_get_size(mgr);
  if (traces == 0) {
    StreamMgr_print_error(s, "There are no traces currently available.\n");
    return 0;
  }
  // Without an argument the last stored trace is shown, with 0 for both ends of the slice.
  int trace_no = traces, from = 0, to = 0;
  if (all) {
    if (util_optind < argc) return usage_show_traces(env);
  } else if (util_optind < argc) {
    const char* text = argv[util_optind];
    const char* rest = nullptr;
    if (!parse_int(text, &trace_no, &rest)) {
      StreamMgr_print_error(s, "Error: \"%s\" is not a valid trace number (must be a positive  integer).\n", text);
      return 1;
    }
    // The argument is read left to right, each number leaving `rest` on the separator that decides
    // whether another follows. "2.3:5" gives trace 2, from 3, to 5.
    if (*rest == '.') {
      const char* from_text = rest + 1;
      if (!parse_int(from_text, &from, &rest)) {
        StreamMgr_print_error(s, "Error: \"%s\" is not a valid state number (must be an integer).\n", from_text);
        return 1;
      }
      if (*rest == ':') {
        const char* to_text = rest + 1;
        if (*to_text == '\0') {
          // A colon with nothing after it is kept apart from no colon at all: "2.3:" passes -1 as
          // the end, while "2.3" leaves it at 0.
          to = -1;
        } else if (!parse_int(to_text, &to, &rest)) {
          StreamMgr_print_error(s, "Error: \"%s\" is not a valid state number (must be an integer).\n", to_text);
          return 1;
        }
      }
    }
    // The number is checked here because parse_int also accepts zero and negative values. Trace
    // numbers start at 1, so the count itself is a valid number.
    if (trace_no < 1 || trace_no > traces) {
      StreamMgr_print_error(s, "Invalid trace number (valid values are 1-%d).\n", traces);
      return 1;
    }
  }
  // Declared after the options, hence destroyed before them. The options must therefore have let
  // go of the stream by the time this function returns.
  CommandOutput out;
  if (!out.open(env, pager, file.empty() ? nullptr : file.c_str())) return 1;
  // A null stream means neither -m nor -o was given, and the options keep the output they already
  // have.
  if (out.get() != nullptr) TraceOpt_set_output_stream(opts.p, out.get());
  if (number_only) {
    OStream_printf(TraceOpt_output_stream(opts.p),
                   traces == 1 ? "There is %d trace currently available.\n" : "There are %d traces currently available.\n",
                   traces);
    // Detaches the stream that `out` owns before the options are destroyed, as on the normal path
    // below.
    OStream_release_stream(TraceOpt_output_stream(opts.p));
    return out.commit(0);
  }
  // The plugin, the slice and the options are settled by now. With -a the trace number still holds
  // the last trace, and it is `all` that tells the manager to show every one.
  const int rc = TraceMgr_show_traces(mgr, plugin, all, trace_no, opts.p, traces, from, to);
  StreamMgr_reset_indent_size(s);
  // the file belongs to `out`, which closes it
  OStream_flush(TraceOpt_output_stream(opts.p));
  OStream_release_stream(TraceOpt_output_stream(opts.p));
  return out.commit(rc);
}

// ------------------------------------------------------------ show_plugins

int CommandShowPlugins(VamorEnv* env, int argc, char** argv) {
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  if (mgr == nullptr) return 1;
  bool all = false, one = false;
  int index = -1;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:a")) != EOF) {
    switch (c) {
      case 'a':
        // -a and -n exclude each other in either order.
        if (one) return usage_show_plugins(env);
        all = true;
        break;
      case 'n': {
        if (all) return usage_show_plugins(env);
        const char* rest = nullptr;
        if (!parse_int(util_optarg, &index, &rest) || *rest != '\0') {
          // When digits were read, `rest` marks the unread tail, so "12x" is reported as "x". When
          // nothing could be parsed it is still null and the whole argument is shown.
          StreamMgr_print_error(streams(env), "Error: \"%s\" is not a valid value for\"-show_plugins\" command line option.\n",
                                rest != nullptr ? rest : util_optarg);
          return usage_show_plugins(env);
        }
        one = true;
        break;
      }
      default:
        return usage_show_plugins(env);
    }
  }
  // Showing all plugins is the default: without -n the result is the same as with -a, and the
  // index stays at -1.
  return TraceMgr_show_plugins(mgr, !one, index);
}

// ------------------------------------------------------------ read_trace

namespace {
// The environment key shared by Trace_set_reader, which stores the reader, and CommandReadTrace,
// which looks it up.
const char* const READER = "trace_reader";
}  // namespace

// Loads a trace against the given symbol table and symbol list, and returns null when loading
// raises an error.
Trace_ptr Trace_read_trace_over(VamorEnv* env, SymbTable* table, NodeList_ptr symbols, const char* file_name,
                                bool halt_on_undef, bool halt_on_wrong_section) {
  TraceXmlLoader_ptr loader = TraceXmlLoader_create(file_name, halt_on_undef, halt_on_wrong_section);
  Trace_ptr trace = nullptr;
  // An error raised by the loader ends the closure and makes `ok` false. The loader is created and
  // destroyed outside it, so it is released on both paths.
  const bool ok = ErrorMgr_protect(errmgr(env), [&] { trace = TraceLoader_load(loader, table, symbols); });
  TraceLoader_destroy(loader);
  return ok ? trace : nullptr;
}

void Trace_set_reader(VamorEnv* env, const TraceReader* reader) {
  // The environment keeps the bare pointer, so the reader must stay alive for as long as
  // read_trace can run. The cast only fits the environment's untyped storage; the command reads
  // the pointer back as const.
  VamorEnv_set_or_replace_value(env, READER, const_cast<TraceReader*>(reader));
}

Trace_ptr Trace_read_trace_from_xml(VamorEnv* env, SexpFsm* fsm, const char* file_name, bool halt_on_undef,
                                    bool halt_on_wrong_section) {
  return Trace_read_trace_over(env, SexpFsm_get_symb_table(fsm), SexpFsm_get_symbols_list(fsm), file_name,
                               halt_on_undef, halt_on_wrong_section);
}

int CommandReadTrace(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  bool halt_undef = true, halt_section = true;
  std::string file;
  bool deprecated = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "husi:")) != EOF) {
    switch (c) {
      case 'u':
        halt_undef = false;
        break;
      case 's':
        halt_section = false;
        break;
      case 'i':
        StreamMgr_print_error(s, "Warning: option -i is deprecated feature.\n");
        file = util_optarg;
        deprecated = true;
        break;
      default:
        return usage_read_trace(env);
    }
  }
  // With -i the name has already been taken from the option, so any remaining argument is refused.
  // Otherwise exactly one positional argument is required.
  if (deprecated) {
    if (util_optind < argc) {
      StreamMgr_print_error(s, "Error: unknown option is provided to command : %s\n", argv[util_optind]);
      return 1;
    }
  } else {
    if (util_optind >= argc) {
      StreamMgr_print_error(s, "Error: Input XML file has to be provided.\n");
      return 1;
    }
    if (argc - util_optind > 1) {
      StreamMgr_print_error(s, "Error: Only one input XML file can be specified.\n");
      return 1;
    }
    file = argv[util_optind];
  }
  if (file.empty()) {
    StreamMgr_print_error(s, "Error: Input XML file name is empty.\n");
    return 1;
  }
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  Trace_ptr trace = nullptr;
  const auto* reader =
      VamorEnv_has_value(env, READER) ? static_cast<const TraceReader*>(VamorEnv_get_value(env, READER)) : nullptr;
  // The registered reader is used only when the environment holds no SexpFsm; a built model takes
  // precedence over it.
  if (fsm == nullptr && reader != nullptr) {
    // The program's own model, which the reader knows.
    if (reader->ready(env) != 0) return 1;
    if (mgr != nullptr) trace = reader->read(env, file.c_str(), halt_undef, halt_section);
  } else {
    // This path needs the flat model, and the command stops with status 1 when the check fails.
    if (Compile_check_if_flat_model_was_built(env, StreamMgr_get_error_stream(s), false) != 0) return 1;
    if (fsm != nullptr && mgr != nullptr)
      trace = Trace_read_trace_from_xml(env, fsm, file.c_str(), halt_undef, halt_section);
  }
  // Also catches a missing manager or model, since `trace` is set only when they exist. Past this
  // point `mgr` is therefore known to be non-null.
  if (trace == nullptr) {
    StreamMgr_print_error(s, "Unable to load trace from XML File \"%s\".\n", file.c_str());
    return 1;
  }
  const int index = TraceMgr_register_trace(mgr, trace);
  // The manager's index counts from 0 while users count from 1: index 0 is announced as 1, the
  // number that show_traces accepts.
  StreamMgr_print_output(s, "Trace is stored at %d index \n", index + 1);
  return 0;
}

// ------------------------------------------------------------ execute_traces

namespace {

// Common body of both execution commands; `partial` selects the option set, the executor registry
// and the final call.
int execute_command(VamorEnv* env, int argc, char** argv, bool partial) {
  StreamMgr* s = streams(env);
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  if (mgr == nullptr) return 1;
  bool all = false, pager = false, restart = false;
  int verbosity = 0;
  std::string file, engine;
  bool has_engine = false;
  util_getopt_reset();
  int c;
  // -r is listed only for partial execution, so for complete traces it falls into the default case
  // and prints the usage.
  while ((c = util_getopt(argc, argv, partial ? "hvarmo:e:" : "hvamo:e:")) != EOF) {
    switch (c) {
      case 'a':
        all = true;
        break;
      case 'v':
        // Each repetition raises the level: -v -v gives 2.
        ++verbosity;
        break;
      case 'r':
        restart = true;
        break;
      case 'm':
        if (!file.empty()) return usage_execute(env, partial);
        pager = true;
        break;
      case 'o':
        if (pager) return usage_execute(env, partial);
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        break;
      case 'e':
        engine = util_optarg;
        // With -r already read, -e x looks up the executor named x_r.
        if (partial && restart) {
          engine += "_r";
          StreamMgr_print_error(s, "Warning: Option -r is deprecated\n");
        }
        // The name is looked up now so that a wrong one stops the command before any output is
        // opened; the executor itself is fetched again by name when the run starts.
        if (partial ? TraceMgr_get_partial_trace_executor(mgr, engine.c_str()) == nullptr
                    : TraceMgr_get_complete_trace_executor(mgr, engine.c_str()) == nullptr) {
          StreamMgr_print_error(s, "Error: \"%s\" is not a valid executor\n", engine.c_str());
          return usage_execute(env, partial);
        }
        has_engine = true;
        break;
      default:
        return usage_execute(env, partial);
    }
  }
  // Without -e a default executor must exist. A name given with -e was already checked in the
  // loop.
  if (!has_engine && (partial ? TraceMgr_get_default_partial_trace_executor(mgr) == nullptr
                              : TraceMgr_get_default_complete_trace_executor(mgr) == nullptr)) {
    StreamMgr_print_error(s, "No valid executor found. Model must be built in order to perform trace re-execution.\n");
    return 1;
  }
  CommandOutput out;
  if (!out.open(env, pager, file.empty() ? nullptr : file.c_str())) return 1;
  const int traces = TraceMgr_get_size(mgr);
  if (traces == 0) {
    StreamMgr_print_error(s, "There are no traces currently available.\n");
    return 0;
  }
  // The default is the last stored trace, as in show_traces.
  int trace_no = traces;
  if (all) {
    if (util_optind < argc) return usage_execute(env, partial);
    // 0 stands for all traces in the calls below. A user cannot reach it by typing 0, because the
    // range check refuses numbers below 1.
    trace_no = 0;
  } else if (util_optind < argc) {
    const char* text = argv[util_optind];
    const char* rest = nullptr;
    if (!parse_int(text, &trace_no, &rest) || *rest != '\0') {
      StreamMgr_print_error(s, "Error: \"%s\" is not a valid value (must be a positive integer).\n",
                            rest != nullptr ? rest : text);
      return 1;
    }
    if (trace_no < 1 || trace_no > traces) {
      StreamMgr_print_error(s, "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n", trace_no,
                            traces);
      return 1;
    }
  }
  // A null name asks for the default executor. Otherwise the pointer refers to the buffer of
  // `engine`, which must not change until the run is over.
  const char* name = has_engine ? engine.c_str() : nullptr;
  const int rc = partial ? Trace_execute_partial_traces(env, mgr, out.get(), name, verbosity, trace_no)
                         : Trace_execute_traces(env, mgr, out.get(), name, verbosity, trace_no);
  return out.commit(rc);
}

/* Sets an executor's verbosity and output for one run and puts the old
   ones back on every way out. */
class ExecutorSettings {
 public:
  // The old values are saved in the initialisers, before the body overwrites them.
  ExecutorSettings(TraceExecutor_ptr e, int verbosity, FILE* out)
      : e_(e), verbosity_(e->verbosity), out_(e->out) {
    e->verbosity = verbosity;
    e->out = out;
  }
  ~ExecutorSettings() {
    // The executor outlives the command, but the stream it was given is closed when the command's
    // CommandOutput goes away. Restoring the old one keeps the executor from holding a closed
    // stream.
    e_->verbosity = verbosity_;
    e_->out = out_;
  }

 private:
  TraceExecutor_ptr e_;
  int verbosity_;
  FILE* out_;
};

}  // namespace

int CommandExecuteTraces(VamorEnv* env, int argc, char** argv) { return execute_command(env, argc, argv, false); }
int CommandExecutePartialTraces(VamorEnv* env, int argc, char** argv) {
  return execute_command(env, argc, argv, true);
}

int Trace_execute_traces(VamorEnv* env, TraceMgr_ptr mgr, FILE* out, const char* executor_name, int verbosity,
                         int trace_no) {
  (void)env;
  CompleteTraceExecutor_ptr e = executor_name != nullptr ? TraceMgr_get_complete_trace_executor(mgr, executor_name)
                                                         : TraceMgr_get_default_complete_trace_executor(mgr);
  // Returns 1 for an unknown name as well as for a missing default, before any setting is changed.
  if (e == nullptr) return 1;
  ExecutorSettings settings(e, verbosity, out);
  // Turns the trace number into an inclusive range: with five traces, 0 gives 1 to 5, while 3
  // gives 3 to 3.
  const int first = trace_no == 0 ? 1 : trace_no, last = trace_no == 0 ? TraceMgr_get_size(mgr) : trace_no;
  return TraceMgr_execute_complete_traces(mgr, e, first, last);
}

int Trace_execute_partial_traces(VamorEnv* env, TraceMgr_ptr mgr, FILE* out, const char* executor_name,
                                 int verbosity, int trace_no) {
  (void)env;
  PartialTraceExecutor_ptr e = executor_name != nullptr ? TraceMgr_get_partial_trace_executor(mgr, executor_name)
                                                        : TraceMgr_get_default_partial_trace_executor(mgr);
  if (e == nullptr) return 1;
  // Lives until the function returns, so the settings hold for the whole run and are put back
  // after the status is computed.
  ExecutorSettings settings(e, verbosity, out);
  const int first = trace_no == 0 ? 1 : trace_no, last = trace_no == 0 ? TraceMgr_get_size(mgr) : trace_no;
  return TraceMgr_execute_partial_traces(mgr, e, first, last);
}

// Registers the commands under the names users type. The usage texts repeat these names, so a
// rename has to change both.
void Trace_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "show_traces", CommandShowTraces, 0, true);
  Cmd_add_command(env, "show_plugins", CommandShowPlugins, 0, true);
  Cmd_add_command(env, "read_trace", CommandReadTrace, 0, true);
  Cmd_add_command(env, "execute_traces", CommandExecuteTraces, 0, true);
  Cmd_add_command(env, "execute_partial_traces", CommandExecutePartialTraces, 0, true);
}
