// The interpreter's built-in commands.
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/cinit/cinit.h"

namespace {

const char* const HELP_LINE = "   -h \t\tPrints the command usage.\n";
// Zero means that `time` has not run yet. The value belongs to the process, not to one
// environment.
long g_time_prev = 0;  // processor time of the previous `time` command

// Writes the texts to the error stream and returns 1, so a handler can end with `return
// usage_lines(...)`. Asking for help with -h therefore gives the same status as a wrong option.
// Each text goes through "%s", so a percent sign in a usage text is printed as it stands.
int usage_lines(VamorEnv* env, std::initializer_list<const char*> lines) {
  StreamMgr* s = cmd_streams(env);
  for (const char* l : lines) StreamMgr_print_error(s, "%s", l);
  return 1;
}

std::string library_path() { return CInit_get_library_path(); }

// Builds the manual's path from the command name: "echo" gives "<library path>/help/echoCmd.txt".
// The files must be named after the registered command names for `help` and `_show_help -f` to
// find them.
std::string manual_path(const std::string& name) {
  return library_path() + "/help/" + name + "Cmd.txt";
}

std::string upper(const std::string& s) {
  std::string r(s);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string lower(const std::string& s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

// ---------------------------------------------------------------- alias

static int CommandAlias(VamorEnv* env, int argc, char** argv) {
  // The option parser keeps its position in globals shared by all commands, so each handler resets
  // it before its first util_getopt call. Without this, parsing would go on from where the
  // previous command stopped.
  util_getopt_reset();
  // One call is enough here: anything but EOF means that an option was given, and both -h and an
  // unknown option lead to the usage text.
  if (util_getopt(argc, argv, "h") != EOF)
    return usage_lines(env, {"usage: alias [-h] [command [string]]\n", HELP_LINE});

  StreamMgr* s = cmd_streams(env);
  auto print_alias = [&](const AliasDescriptor* a) {
    StreamMgr_print_output(s, "%s\t", a->name.c_str());
    for (auto& w : a->argv) StreamMgr_print_output(s, " %s", w.c_str());
    StreamMgr_print_output(s, "\n");
  };
  if (argc == 1) {
    for (const AliasDescriptor* a : Cmd_get_aliases(env)) print_alias(a);
    return 0;
  }
  if (argc == 2) {
    // An unknown name prints nothing and still succeeds.
    const AliasDescriptor* a = Cmd_get_alias(env, argv[1]);
    if (a != nullptr) print_alias(a);
    return 0;
  }
  // Everything after the name becomes the alias text, already split into words: `alias ll ls x`
  // stores "ll" with the words "ls" and "x".
  std::vector<std::string> words(argv + 2, argv + argc);
  Cmd_set_alias(env, argv[1], words);
  return 0;
}

static int CommandUnalias(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (argc < 2 || util_getopt(argc, argv, "h") != EOF)
    return usage_lines(env, {"usage: unalias [-h] alias_names\n", HELP_LINE});
  // Several names can be removed in one call; the result is 0 whatever the names were.
  for (int i = 1; i < argc; ++i) Cmd_remove_alias(env, argv[i]);
  return 0;
}

// ---------------------------------------------------------------- echo

static int CommandEcho(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = cmd_streams(env);
  bool to_err = false, no_newline = false, append = false;
  std::string file_name;
  bool have_file = false;
  int skip = 1;
  int c;
  util_getopt_reset();
  while ((c = util_getopt(argc, argv, "ha2no:")) != EOF) {
    switch (c) {
      case '2': to_err = true; ++skip; break;
      case 'n': no_newline = true; ++skip; break;
      case 'a': append = true; ++skip; break;
      case 'o':
        // Copied into a string because util_optarg is a global that later parsing overwrites.
        file_name = util_optarg;
        have_file = true;
        skip += 2;
        break;
      default:
        return usage_lines(env, {"usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n",
                                 HELP_LINE,
                                 "   -2 \t\tRedirects to the standard error.\n",
                                 "   -n \t\tDoes not output the trailing newline.\n",
                                 "   -o filename \tRedirects the output to the specified file.\n",
                                 "   -a \t\tAppends the output to the end of the file specified \n"
                                 "      \t\tby the option -o\n"});
    }
  }
  FILE* out = to_err ? StreamMgr_get_error_stream(s) : StreamMgr_get_output_stream(s);
  // Tells whether this call brings the file into being; the cleanup after a failed write depends
  // on it.
  bool created = false;
  // "-" is the standard output, as for every file the shell opens for writing.
  if (have_file && file_name == "-") out = StreamMgr_get_output_stream(s);
  else if (have_file) {
    // Must be tested before fopen, since both "w" and "a" create a missing file and the answer
    // would then always be that it exists.
    created = access(file_name.c_str(), F_OK) != 0;
    out = std::fopen(file_name.c_str(), append ? "a" : "w");
    if (out == nullptr) {
      // no error of the model: reported without its file and line
      StreamMgr_print_error(s, "echo: unable to open file %s for writing.\necho: an error occured\n",
                            file_name.c_str());
      return 1;
    }
  }
  // Each word is followed by a blank, the last one included: `echo a b` writes "a b " and then the
  // newline.
  for (int i = skip; i < argc; ++i) std::fprintf(out, "%s ", argv[i]);
  if (!no_newline) std::fprintf(out, "\n");
  // Being neither of the environment's streams means that `out` came from fopen above, so it is
  // the only case that may be closed here.
  if (out != StreamMgr_get_output_stream(s) && out != StreamMgr_get_error_stream(s)) {
    // A full disk fails the command rather than leaving the text cut short
    // unsaid.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    // fclose stands first in the condition so that it runs even when the flush has already failed;
    // with the operands swapped the stream would stay open in that case.
    if (std::fclose(out) != 0 || !written) {
      const int error = errno;
      // A file that existed before is left in place, even though its content may have changed.
      if (created) unlink(file_name.c_str());  // a file echo made holds nothing else
      StreamMgr_print_error(s, "Unable to write file \"%s\": %s.\n", file_name.c_str(), std::strerror(error));
      return 1;
    }
  } else {
    std::fflush(out);
  }
  return 0;
}

// ---------------------------------------------------------------- help

static int CommandHelp(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = cmd_streams(env);
  bool hidden = false;
  int c;
  util_getopt_reset();
  while ((c = util_getopt(argc, argv, "ah")) != EOF) {
    if (c == 'a') {
      hidden = true;
    } else {
      return usage_lines(env, {"usage: help [-a] [-h] [command]\n", HELP_LINE,
                               "   -a \t\tPrints help for all internal (hidden) commands.\n"});
    }
  }
  const int words = argc - util_optind;
  if (words == 0) {
    int on_line = 0;
    for (const std::string& name : Cmd_get_command_names(env)) {
      // Names starting with an underscore are the hidden ones. The test selects one group or the
      // other, never both: plain `help` skips "_show_help", and `help -a` lists only names of that
      // kind.
      if ((name[0] == '_') != hidden) continue;
      // Names are laid out two to a line in columns of 35. A name of 34 characters still leaves
      // one blank before its neighbour; a longer one would touch it, so it gets a line of its own,
      // after any half-filled line has been closed.
      if (name.size() > 34) {
        if (on_line != 0) StreamMgr_print_output(s, "\n");
        StreamMgr_print_output(s, "%-35s\n", name.c_str());
        on_line = 0;
        continue;
      }
      StreamMgr_print_output(s, "%-35s", name.c_str());
      if (++on_line == 2) {
        StreamMgr_print_output(s, "\n");
        on_line = 0;
      }
    }
    // An odd number of short names leaves the last line open; this ends it.
    if (on_line != 0) StreamMgr_print_output(s, "\n");
    return 0;
  }
  if (words != 1)
    return usage_lines(env, {"usage: help [-a] [-h] [command]\n", HELP_LINE,
                             "   -a \t\tPrints help for all internal (hidden) commands.\n"});

  std::string name = argv[util_optind];
  const AliasDescriptor* a = Cmd_get_alias(env, name.c_str());
  // For an alias the manual of the command behind it is shown, so only the first word of the alias
  // counts. An alias without words keeps the name as typed.
  if (a != nullptr && !a->argv.empty()) name = a->argv[0];
  const std::string path = manual_path(name);
  // The file is opened only to learn whether it can be read, and closed again before the pager
  // opens it by path.
  FILE* f = std::fopen(path.c_str(), "r");
  if (f != nullptr) {
    std::fclose(f);
    Cmd_run_pager_on_file(env, path);
    return 0;
  }
  StreamMgr_print_error(s, "The manual for the command \"%s\" is not available.\n", name.c_str());
  if (name == "help") {
    const std::string tool = VamorCore_get_tool_name();
    StreamMgr_print_error(
        s,
        "In order to make the command \"help\" working, you should\n"
        "first set the \"%s_LIBRARY_PATH\" environment variable to\n"
        "<your-%s-install-path>/share directory. If you still have\n"
        "trouble with the on-line help, it may be that you didn't build\n"
        "the %s documentation. Type \"make docs\" in your %s\n"
        "source directory in order to do that\n",
        upper(tool).c_str(), lower(tool).c_str(), tool.c_str(), tool.c_str());
  } else {
    StreamMgr_print_error(s, "Type \"help help\" for a possible solution\n");
  }
  return 0;
}

// ---------------------------------------------------------------- quit

static int CommandQuit(VamorEnv* env, int argc, char** argv) {
  int c;
  util_getopt_reset();
  while ((c = util_getopt(argc, argv, "hsx")) != EOF) {
    if (c == 's') return CMD_STATUS_QUIT_FREE;
    if (c == 'x') return CMD_STATUS_EXIT_NOW;
    goto usage;
  }
  if (argc == util_optind) return CMD_STATUS_QUIT;
usage:
  return usage_lines(env, {"usage: quit [-h] [-s] | [-x] \n",
                           "   -h  Prints the command usage.\n",
                           "   -s  Frees all the used memory before quitting.\n",
                           "   -x  Exits abruptly and silently.\n"});
}

// ---------------------------------------------------------------- source

static int CommandSource(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = cmd_streams(env);
  OptsHandler_ptr opts = cmd_opts(env);
  bool interactive = false, prompt = false, silent = false, echo = false;
  int c;
  util_getopt_reset();
  while ((c = util_getopt(argc, argv, "hipsx")) != EOF) {
    switch (c) {
      case 'i': interactive = true; break;
      case 'p': prompt = true; break;
      case 's': silent = true; break;
      case 'x': echo = true; break;
      default: goto usage;
    }
  }
  if (argc - util_optind < 1) goto usage;
  {
    std::string real_name;
    // util_optind is read before any line runs, because the executed commands reset and move the
    // shared option parser.
    FILE* fp = Cmd_open_file_along_path(env, argv[util_optind], "r", &real_name, silent);
    // With -s a file that cannot be opened counts as success, so a calling script goes on.
    if (fp == nullptr) return silent ? 0 : 1;

    int status = 0;
    // Counts ends of input since the last successful command, to stop an endless loop when the
    // input is really gone.
    int eof_count = 0;
    std::string line;
    for (;;) {
      // Fetched again for every line, so a prompt changed by a command shows at the next read.
      std::string the_prompt = prompt ? VamorCore_get_prompt() : std::string();
      // The end-of-file mark on a stdio stream is sticky. Without clearing it, an interactive
      // session would go on seeing end of input after a single Ctrl-D.
      std::clearerr(fp);
      // Cleared so that a value left by an earlier call is not reported as the cause of a read
      // failure below; if it is still zero then, EIO is reported.
      errno = 0;
      if (!Cmd_read_input_line(env, line, 65536, fp, prompt ? the_prompt.c_str() : nullptr)) {
        // A file that opens but cannot be read (a directory) fails the
        // script: it ran nothing and answered success.
        const int error = errno;
        if (fp != stdin && std::ferror(fp)) {
          StreamMgr_print_error(s, "%s: %s\n", real_name.c_str(), std::strerror(error != 0 ? error : EIO));
          status = 1;
          break;
        }
        if (interactive) {
          // Five ends of input in a row give the hint and another try; the sixth ends the loop
          // with CMD_STATUS_QUIT.
          if (eof_count < 5) {
            ++eof_count;
            StreamMgr_print_error(s, "\nUse \"quit\" to leave %s.\n", get_program_name(opts));
            // Lets a pending interrupt abandon the command here, since this path goes straight
            // back to reading without running anything.
            Cmd_check_interrupt(env);
            continue;
          }
          status = CMD_STATUS_QUIT;
        } else {
          status = 0;
        }
        break;
      }
      // Done before the line end is stripped, so the line's own newline is printed. The echo shows
      // the text as read, before history substitution.
      if (echo) StreamMgr_print_output(s, "%s", line.c_str());
      // The line without its end: what is executed and kept in the history.
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

      std::string subst;
      bool changed = false;
      // The substitution has already reported its error; the positive status ends the script as a
      // failing command would.
      if (!Cmd_history_substitute(env, line, subst, &changed)) {
        status = 1;
        break;
      }
      if (changed && interactive) StreamMgr_print_output(s, "%s\n", subst.c_str());

      // The line is recorded after substitution and before execution, so a command that fails or
      // quits is kept too. Blank input of length zero is not recorded.
      if (interactive && !subst.empty()) {
        Cmd_history_add(env, subst.c_str());
        if (FILE* hf = Cmd_get_history_file()) {
          std::fprintf(hf, "%s\n", subst.c_str());
          // Flushed line by line, so the entry is handed to the system even if the next command
          // ends the process abruptly.
          std::fflush(hf);
        }
      }
      status = Cmd_execute_command_line(env, subst.c_str());
      // Both failures and requests to quit stop the reading; the sign of the status tells them
      // apart below.
      if (status != 0) break;
      eof_count = 0;
    }
    if (fp != stdin) {
      // Only a positive status is a failure worth a message; a negative one is a request to leave,
      // so nested scripts end quietly. Standard input gets no message and is not closed, because
      // it belongs to the process.
      if (status > 0) StreamMgr_print_error(s, "aborting 'source %s'\n", real_name.c_str());
      std::fclose(fp);
    }
    // With this option set, a plain failure such as 1 turns into CMD_STATUS_SCRIPT_FAILED (-3), a
    // negative value that asks the shell itself to end and not just this script.
    if (status > 0 && opt_on_failure_script_quits(opts)) return CMD_STATUS_SCRIPT_FAILED;
    return status;
  }
usage:
  return usage_lines(env, {"source [-h] [-p] [-s] [-x] file_name [args]\n",
                           "\t-h Prints the command usage.\n",
                           "\t-p Supplies prompt before reading each line.\n",
                           "\t-s Silently ignores nonexistent file.\n",
                           "\t-x Echoes each line as it is executed.\n"});
}

// ---------------------------------------------------------------- time, usage

static int CommandTime(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF || argc != 1)
    return usage_lines(env, {"usage: time [-h]\n", HELP_LINE});
  const long now = util_cpu_time();
  const long start = Cmd_get_start_time(env);
  // The first call has no predecessor and measures from the start, so both figures are then equal.
  const long prev = g_time_prev != 0 ? g_time_prev : start;
  // A clock value below the reference gives 0 and not a negative time.
  const long elapse = now > prev ? now - prev : 0;
  const long total = now > start ? now - start : 0;
  StreamMgr_print_output(cmd_streams(env), "elapse: %2.2f seconds, total: %2.2f seconds\n",
                         elapse / 1000.0, total / 1000.0);
  g_time_prev = now;
  return 0;
}

static int CommandUsage(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF || argc != 1)
    return usage_lines(env, {"usage: usage [-h]\n", HELP_LINE});
  util_print_cpu_stats(StreamMgr_get_output_stream(cmd_streams(env)));
  return 0;
}

// ---------------------------------------------------------------- history

static int CommandHistory(VamorEnv* env, int argc, char** argv) {
  int num = 30;
  bool numbers = true;
  if (argc > 3) goto usage;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-h", 2) == 0) {
      numbers = false;
    } else if (argv[i][0] == '-') {
      goto usage;
    } else {
      // atoi gives 0 for text that is not a number, so the range test below also rejects words.
      num = std::atoi(argv[i]);
      if (num < 1) goto usage;
    }
  }
  {
    const int n = Cmd_history_size(env);
    StreamMgr* s = cmd_streams(env);
    // With 100 events and num 30 the loop starts at index 70 and prints the events numbered 71 to
    // 100. When there are not more than `num`, it starts at 0, which also keeps the index from
    // going negative.
    for (int i = (num < n ? n - num : 0); i < n; ++i) {
      if (numbers) StreamMgr_print_output(s, "%d\t", i + 1);
      StreamMgr_print_output(s, "%s\n", Cmd_history_event(env, i));
    }
    return 0;
  }
usage:
  return usage_lines(env, {"usage: history [-h] [num]\n", HELP_LINE,
                           "   num \t\tPrints the last num commands.\n"});
}

// ---------------------------------------------------------------- which

static int CommandWhich(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF || argc != 2)
    return usage_lines(env, {"usage: which [-h] file_name\n", HELP_LINE});
  std::string real_name;
  FILE* f = Cmd_open_file_along_path(env, argv[1], "r", &real_name, false);
  if (f != nullptr) {
    StreamMgr_print_output(cmd_streams(env), "%s\n", real_name.c_str());
    // The stream was needed only for the lookup; standard input must survive, as the shell may
    // still be reading from it.
    if (f != stdin) std::fclose(f);
  }
  return 0;
}

// ---------------------------------------------------------------- internal

static int CommandMemoryProfile(VamorEnv* env, int argc, char** argv) {
  int c;
  util_getopt_reset();
  while ((c = util_getopt(argc, argv, "f:hpu:")) != EOF) {
    if (c == 'f' || c == 'p' || c == 'u') continue;
    return usage_lines(env, {"usage: _memory_profile [-h] [-f <filename>]",
                             "[-p] [-u <units>] <filenames>\n",
                             "   -h\t\tPrints the command usage.\n",
                             "   -f <file>\tFile to read the purify dump",
                             " from. The default is \"purify.log\".\n",
                             "   -p\t\tPrints also the packages that do not ",
                             "allocate any memory.\n",
                             "   -u <units>\tUnits to print the memory usage",
                             " in. It may be b for bytes\n",
                             "     \t\tk for kilobytes, m for megabytes and ",
                             "g for gigabytes.\n"});
  }
  StreamMgr_print_error(cmd_streams(env), "Command not available: %s has not been ",
                        VamorCore_get_tool_name());
  StreamMgr_print_error(cmd_streams(env), "compiled with purify.\n");
  return 0;
}

// Goes through all registered commands, hidden ones included, and writes to the error stream
// either each manual (-f) or the answer to `<name> -h`.
static int CommandShowHelp(VamorEnv* env, int argc, char** argv) {
  bool full = false;
  int c;
  util_getopt_reset();
  while ((c = util_getopt(argc, argv, "f")) != EOF) {
    if (c == 'f') {
      full = true;
      continue;
    }
    return usage_lines(env, {"usage: _show_help [-f] [-h]\n",
                             "   -f \t\tPrints the long help for all commands.\n",
                             "      \t\tBy default the short help is printed.\n"});
  }
  StreamMgr* s = cmd_streams(env);
  const std::string rule = std::string(78, '=') + "\n";
  // The names come as a list of their own, so running commands inside the loop does not disturb
  // the iteration.
  for (const std::string& name : Cmd_get_command_names(env)) {
    StreamMgr_print_error(s, "%s", rule.c_str());
    if (full) {
      FILE* f = std::fopen(manual_path(name).c_str(), "r");
      if (f == nullptr) {
        StreamMgr_print_error(s, "The manual for the command '%s'is not available.\n", name.c_str());
      } else {
        FILE* err = StreamMgr_get_error_stream(s);
        // An int, so that a byte of value 255 stays distinct from EOF; such bytes are left out of
        // the output.
        int ch;
        while ((ch = std::fgetc(f)) != EOF)
          if (ch != 255) std::fputc(ch, err);
        std::fclose(f);
      }
    } else {
      StreamMgr_print_error(s, "COMMAND = %s\n", name.c_str());
      std::string line = name + " -h";
      // This runs `_show_help -h` too. It does not recurse without end, because any option but -f
      // returns with the usage text before the loop is reached. The status is ignored, since usage
      // texts come with status 1.
      Cmd_execute_command_line(env, line.c_str());
    }
    StreamMgr_print_error(s, "%s", rule.c_str());
  }
  return 0;
}

// Has the signature of a command handler, so it can be registered under the name of a command that
// is to be refused. It takes the name for the message from argv[0] and always fails.
int command_disabled(VamorEnv* env, int, char** argv) {
  StreamMgr_print_error(cmd_streams(env), "Error: command %s is currently disabled\n", argv[0]);
  return 1;
}

// Registers the handlers above, each with changes_hmgr 0 and reentrant true. A new command needs
// its entry here; a leading underscore in the name keeps it out of plain `help`, and its manual is
// looked up under the same name.
void cmd_init_commands(VamorEnv* env) {
  Cmd_add_command(env, "alias", CommandAlias, 0, true);
  Cmd_add_command(env, "echo", CommandEcho, 0, true);
  Cmd_add_command(env, "help", CommandHelp, 0, true);
  Cmd_add_command(env, "quit", CommandQuit, 0, true);
  Cmd_add_command(env, "source", CommandSource, 0, true);
  Cmd_add_command(env, "unalias", CommandUnalias, 0, true);
  Cmd_add_command(env, "time", CommandTime, 0, true);
  Cmd_add_command(env, "usage", CommandUsage, 0, true);
  Cmd_add_command(env, "history", CommandHistory, 0, true);
  Cmd_add_command(env, "which", CommandWhich, 0, true);
  Cmd_add_command(env, "_memory_profile", CommandMemoryProfile, 0, true);
  Cmd_add_command(env, "_show_help", CommandShowHelp, 0, true);
}

// Leaves the command table alone and does not reset g_time_prev, so a later `time` in the same
// process still measures from the earlier call.
void cmd_quit_commands(VamorEnv*) {}
