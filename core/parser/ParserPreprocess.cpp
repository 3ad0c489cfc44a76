// The preprocessor chain of the model readers.
#include "core/parser/ParserPreprocess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/cinit/cinit.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

namespace {

// Runs a model's text through the preprocessors named in "pp_list" and gives the scanner a stream
// of the result. Each program but the last writes a temporary file, is waited for, and feeds the
// next; the last writes into a pipe that is read while it runs. close() must follow open(), to
// close the pipe, wait for that child and delete remaining temporary files. The plain opening of
// input files is here as well, with a noted read error that is held until parser_check_read_error
// reports it.
ErrorMgr* env_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

}  // namespace

int parser_verbose_level(VamorEnv* env) {
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  // An environment without the handler or the option counts as level 0, so callers can ask at any
  // time.
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, "verbose_level")) return 0;
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}

// `fmt` must hold exactly one %s, for `arg`.
void parser_log(VamorEnv* env, const char* fmt, const char* arg) {
  if (auto* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER))) {
    Logger_log(logger, fmt, arg);
  } else {
    std::fprintf(stderr, fmt, arg);
  }
}

namespace {

int verbose_level(VamorEnv* env) { return parser_verbose_level(env); }
void log_line(VamorEnv* env, const char* fmt, const char* arg) { parser_log(env, fmt, arg); }

/* A child process running one preprocessor with its output on `out_fd`. */
pid_t spawn_preprocessor(VamorEnv* env, const std::vector<std::string>& words, int out_fd,
                         int close_fd) {
  std::vector<char*> argv;
  // The pointers lead into `words`, which must stay unchanged until the fork; execvp needs the
  // closing null.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  // Flushed before the child starts, so that messages already buffered come out ahead of what the
  // child prints on a shared error stream.
  StreamMgr_flush_streams(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // A child keeping the read end of its own pipe would not be stopped by a closed pipe when the
    // parent quits reading early.
    if (close_fd >= 0) ::close(close_fd);
    // 127 is the status that wait_child takes as "could not run". _exit skips the parent's exit
    // handlers, which must not run in the child.
    if (dup2(out_fd, STDOUT_FILENO) < 0) _exit(127);
    if (out_fd != STDOUT_FILENO) ::close(out_fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// For messages only; the program is started from the separate words.
std::string join_words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

/* Waits for a child; true when it could run (it exited without the status
   that exec failures use). */
bool wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // Any other ending counts as having run: exit status 1 gives true, 127 gives false.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

std::vector<std::string> preprocessor_words(VamorEnv* env, const std::string& name) {
  std::string command = CInit_get_preprocessor_command(env, name.c_str());
  if (command.empty()) ErrorMgr_error_unknown_preprocessor(env_errmgr(env), name.c_str());
  // The command is a program followed by its fixed arguments, separated by
  // blanks; it is run as an argument vector, never through a shell, so the
  // model's own name reaches the program as one argument whatever it holds.
  return util_split_blanks(command);
}

// Opens and closes the file just to have a missing file or a directory reported before a program
// is started on it.
void check_readable(VamorEnv* env, const char* name) { std::fclose(parser_open_input_file(env, name)); }

}  // namespace

namespace {
int read_error = 0;  // see parser_note_read_error
}  // namespace

void parser_note_read_error(int error) {
  // The first error is kept and later ones are ignored. A 0 is stored as EIO, since 0 here means
  // that nothing was noted.
  if (read_error == 0) read_error = error != 0 ? error : EIO;
}

void parser_check_read_error(VamorEnv* env, const char* name) {
  const int error = read_error;
  // Cleared before the report, which may leave this function; otherwise the error would turn up
  // again in a later parse.
  read_error = 0;
  if (error != 0)
    ErrorMgr_report_error(env_errmgr(env), "cannot read input file %s: %s", name != nullptr ? name : "standard input",
                          std::strerror(error));
}

FILE* parser_open_input_file(VamorEnv* env, const char* name) {
  read_error = 0;
  FILE* f = std::fopen(name, "r");
  // The lines below use `f` unchecked and so rely on the report not returning.
  if (f == nullptr) ErrorMgr_report_error(env_errmgr(env), "cannot open input file %s", name);
  struct stat st;
  // On Linux fopen can open a directory for reading and only the reads fail, so it is caught here.
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    ErrorMgr_report_error(env_errmgr(env), "cannot open input file %s: it is a directory", name);
  }
  return f;
}

bool parser_get_pp_list(VamorEnv* env, std::string& pp_list) {
  pp_list.clear();
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, "pp_list")) return false;
  const char* text = OptsHandler_get_string_option_value(opts, "pp_list");
  if (text != nullptr) pp_list = text;
  // A list of blanks only, such as " \t", means no preprocessing. open() needs this, as it takes
  // names.back() without testing for an empty list.
  return pp_list.find_first_not_of(" \t") != std::string::npos;
}

FILE* ParserPreprocessorChain::open(const char* filename, const std::string& pp_list) {
  const std::vector<std::string> names = util_split_blanks(pp_list);
  std::string directory = temp_dir_;
  if (directory.empty() && filename != nullptr) {
    const char* slash = std::strrchr(filename, '/');
    // "models/a.txt" gives "models/", slash included; "a.txt" leaves the directory empty, which
    // becomes "." below. A directory from set_temp_dir takes precedence.
    if (slash != nullptr) directory.assign(filename, static_cast<size_t>(slash - filename + 1));
  }
  std::string input_name = filename != nullptr ? filename : "";
  bool has_input = filename != nullptr;
  ErrorMgr* errmgr = env_errmgr(env_);
  const int level = verbose_level(env_);

  // With three names this runs for the first two; with a single name no temporary file is made.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    if (has_input) check_readable(env_, input_name.c_str());
    if (level > 1) log_line(env_, "Calling %s preprocessor\n", names[i].c_str());
    std::vector<std::string> words = preprocessor_words(env_, names[i]);
    // Without a file name the program gets "-" and inherits this process's standard input.
    words.push_back(has_input ? input_name : "-");
    const std::string command = join_words(words);
    if (level > 2) log_line(env_, "\nInvoking the command: '%s'...\n", command.c_str());
    std::string temp_name;
    int fd = Utils_create_temp_file_in_dir(directory.empty() ? "." : directory.c_str(),
                                           "VamorXXXXXX", temp_name);
    if (fd < 0) {
      ErrorMgr_report_error(errmgr,
                            "Unable to generate unique temporary file. (Previously generated "
                            "temporary file: %s)\n",
                            has_input ? input_name.c_str() : "(null)");
    }
    // Recorded before the program starts, so close() deletes the file also when the program fails.
    temp_files_.push_back(temp_name);
    pid_t pid = spawn_preprocessor(env_, words, fd, -1);
    ::close(fd);
    // The output must be complete before the next program opens it, hence the wait in each round.
    if (pid < 0 || !wait_child(pid))
      ErrorMgr_report_error(errmgr, "error executing command \"%s\"", command.c_str());
    // In round 0 the input is the user's own file and must be kept; from round 1 on it is the
    // previous temporary file, which stands first in temp_files_.
    if (i > 0) {
      // the previous intermediate file is no longer needed
      if (unlink(input_name.c_str()) != 0 && errno != ENOENT)
        ErrorMgr_report_error(errmgr, "error deleting temporary file \"%s\"", input_name.c_str());
      temp_files_.erase(temp_files_.begin());
    }
    input_name = temp_name;
    has_input = true;
  }

  const std::string& last = names.back();
  std::vector<std::string> words = preprocessor_words(env_, last);
  if (has_input) check_readable(env_, input_name.c_str());
  words.push_back(has_input ? input_name : "-");
  const std::string command = join_words(words);
  if (level > 1) log_line(env_, "Calling %s preprocessor\n", last.c_str());
  if (level > 2) log_line(env_, "\nInvoking the command: '%s'...\n", command.c_str());
  int fds[2];
  if (pipe(fds) != 0) ErrorMgr_report_error(errmgr, "error executing command \"%s\"", command.c_str());
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // The parent's copy of the write end is closed right afterwards; left open, it would keep the
  // reader from ever seeing the end of the file.
  pid_t pid = spawn_preprocessor(env_, words, fds[1], fds[0]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    ErrorMgr_report_error(errmgr, "error executing command \"%s\"", command.c_str());
  }
  // Not waited for here: with nobody reading yet, a child with much output would fill the pipe and
  // block for good.
  last_child_ = pid;
  pipe_in_ = fdopen(fds[0], "r");
  return pipe_in_;
}

void ParserPreprocessorChain::close() {
  // The pipe is closed before the wait, so a child still writing gets a broken pipe and ends
  // instead of blocking both sides.
  if (pipe_in_ != nullptr) {
    std::fclose(pipe_in_);
    pipe_in_ = nullptr;
  }
  if (last_child_ > 0) {
    wait_child(last_child_);
    last_child_ = -1;
  }
  // Comes after the wait, because the last program may still be reading the remaining temporary
  // file.
  for (const std::string& t : temp_files_) unlink(t.c_str());
  temp_files_.clear();
}
