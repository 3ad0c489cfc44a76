// Package start-up, input lines with line editing, files along the search
// path, and child processes (shell escape, pager).
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

#include "core/cinit/cinit.h"

namespace {

// Process-wide: the command table offered by completion, the stream manager
// flushed on the user signal 1, the history file of `set history`.
const void* g_completion_table = nullptr;
StreamMgr* g_sigusr1_streams = nullptr;
volatile sig_atomic_t g_sigusr1 = 0;
FILE* g_history_file = nullptr;
std::string g_rl_name;

void cmd_sigusr1_handler(int) { g_sigusr1 = 1; }

char* cmd_completion_generator(const char* text, int state) {
  static std::vector<std::string> names;
  static size_t next;
  if (state == 0) {
    names = cmd_table_names(g_completion_table);
    next = 0;
  }
  const size_t len = std::strlen(text);
  while (next < names.size()) {
    const std::string& n = names[next++];
    if (n.compare(0, len, text) == 0) return strdup(n.c_str());
  }
  return nullptr;
}

char** cmd_attempted_completion(const char* text, int start, int) {
  if (start == 0) return rl_completion_matches(text, cmd_completion_generator);
  return nullptr;
}

std::string expand_tilde(const std::string& name) {
  if (name.empty() || name[0] != '~') return name;
  size_t slash = name.find('/');
  std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? "" : name.substr(slash);
  const char* home = nullptr;
  if (user.empty()) {
    home = std::getenv("HOME");
    if (home == nullptr) {
      struct passwd* pw = getpwuid(getuid());
      if (pw) home = pw->pw_dir;
    }
  } else {
    struct passwd* pw = getpwnam(user.c_str());
    if (pw) home = pw->pw_dir;
  }
  if (home == nullptr) return name;
  return std::string(home) + rest;
}

// Starts argv with its standard input taken from `in_fd` (when >= 0).
pid_t spawn(const std::vector<std::string>& argv, int in_fd, int close_fd) {
  if (argv.empty()) return -1;
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (close_fd >= 0) close(close_fd);
    if (in_fd >= 0) {
      dup2(in_fd, 0);
      close(in_fd);
    }
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  return pid;
}

int wait_child(pid_t pid) {
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return wstatus;
}

std::vector<std::string> pager_argv() {
  const char* pager = std::getenv("PAGER");
  std::vector<std::string> argv;
  if (pager != nullptr) argv = Cmd_split_program(pager);
  if (argv.empty()) argv.push_back("more");
  return argv;
}

}  // namespace

const void* cmd_completion_table() { return g_completion_table; }
void cmd_set_completion_table(const void* t) { g_completion_table = t; }

FILE* Cmd_get_history_file() { return g_history_file; }
void Cmd_set_history_file(FILE* file) { g_history_file = file; }

long cmd_cpu_time_ms() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<long>(ru.ru_utime.tv_sec) * 1000 + ru.ru_utime.tv_usec / 1000;
}

void cmd_print_cpu_stats(FILE* file) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  char host[256] = "unknown";
  gethostname(host, sizeof host - 1);
  auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  std::fprintf(file, "Runtime Statistics\n");
  std::fprintf(file, "------------------\n");
  std::fprintf(file, "Machine name: %s\n", host);
  std::fprintf(file, "User time   %6.1f seconds\n", secs(ru.ru_utime));
  std::fprintf(file, "System time %6.1f seconds\n\n", secs(ru.ru_stime));
  std::fprintf(file, "Maximum resident size            = %ld K\n", ru.ru_maxrss);
  std::fprintf(file, "Page faults    = %ld\n", ru.ru_majflt);
  std::fprintf(file, "Swaps          = %ld\n", ru.ru_nswap);
  std::fprintf(file, "Input blocks   = %ld\n", ru.ru_inblock);
  std::fprintf(file, "Output blocks  = %ld\n", ru.ru_oublock);
  std::fprintf(file, "Context switch (voluntary)   = %ld\n", ru.ru_nvcsw);
  std::fprintf(file, "Context switch (involuntary) = %ld\n", ru.ru_nivcsw);
}

void cmd_poll_user_signal() {
  if (g_sigusr1) {
    g_sigusr1 = 0;
    if (g_sigusr1_streams) StreamMgr_flush_streams(g_sigusr1_streams);
  }
}

void Cmd_Pkg_init(VamorEnv* env) {
  cmd_tables_create(env);
  VamorEnv_set_flag(env, "cmdPurFileCreated", false);

  g_sigusr1_streams = cmd_streams(env);
  struct sigaction sa {};
  sa.sa_handler = cmd_sigusr1_handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);

  // Line editing: the application name is the running program's own.
  g_rl_name = VamorCore_get_tool_name();
  rl_readline_name = g_rl_name.c_str();
  rl_attempted_completion_function = cmd_attempted_completion;

  VamorEnv_set_value(env, "cmdStartTime",
                     reinterpret_cast<void*>(static_cast<intptr_t>(cmd_cpu_time_ms() + 1)));
}

void Cmd_Pkg_quit(VamorEnv* env) {
  if (g_sigusr1_streams == cmd_streams(env)) g_sigusr1_streams = nullptr;
  cmd_tables_destroy(env);
  VamorEnv_remove_value(env, "cmdStartTime");
}

long Cmd_get_start_time(VamorEnv* env) {
  return static_cast<long>(reinterpret_cast<intptr_t>(VamorEnv_get_value(env, "cmdStartTime")));
}

// ---------------------------------------------------------------- input

bool Cmd_read_input_line(VamorEnv* env, std::string& line, size_t size,
                         FILE* file, const char* prompt) {
  line.clear();
  if (file != stdin || !isatty(fileno(stdin))) {
    if (prompt != nullptr) {
      StreamMgr_flush_streams(cmd_streams(env));
      const char hc = Cmd_history_char(env);
      const int next_event = static_cast<int>(Cmd_get_history(env).size()) + 1;
      for (const char* p = prompt; *p; ++p) {
        if (*p == hc) std::fprintf(stdout, "%d", next_event);
        else std::fputc(*p, stdout);
      }
      std::fflush(stdout);
      StreamMgr_flush_streams(cmd_streams(env));
    }
    int c;
    while (line.size() + 1 < size && (c = std::getc(file)) != EOF) {
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    return !line.empty();
  }

  // At the terminal: line editing and its own history.
  cmd_set_completion_table(cmd_table_of(env));
  char* text = nullptr;
  for (;;) {
    text = readline(prompt != nullptr ? prompt : "");
    if (text != nullptr) break;
    // End of input at the terminal is ignored, unless the terminal is gone.
    struct pollfd pfd {0, POLLIN, 0};
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
    if (Cmd_interrupt_pending()) return false;
  }
  std::string s(text);
  std::free(text);
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  if (!s.empty()) add_history(s.c_str());
  if (s.size() > size - 1) s.resize(size - 1);
  line = s;
  return true;
}

// ---------------------------------------------------------------- files

FILE* Cmd_open_file_along_path(VamorEnv* env, const char* name, const char* mode,
                               std::string* real_name, bool silent) {
  std::string opened;
  if (std::strcmp(name, "-") == 0) {
    if (std::strcmp(mode, "w") == 0) {
      if (real_name) *real_name = "stdout";
      return stdout;
    }
    if (real_name) *real_name = "stdin";
    return stdin;
  }
  OptsHandler_ptr opts = cmd_opts(env);
  if (std::strcmp(mode, "r") == 0 && OptsHandler_is_option_registered(opts, "open_path")) {
    const char* op = OptsHandler_get_string_option_value(opts, "open_path");
    if (op != nullptr) {
      std::string path = std::string(op) + ":" + CInit_get_library_path();
      size_t pos = 0;
      while (opened.empty()) {
        size_t colon = path.find(':', pos);
        std::string dir = path.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        std::string candidate = (dir.empty() || dir == ".") ? std::string(name) : dir + "/" + name;
        if (access(candidate.c_str(), R_OK) == 0) opened = candidate;
        if (colon == std::string::npos) break;
        pos = colon + 1;
      }
    }
  }
  if (opened.empty()) opened = expand_tilde(name);
  FILE* f = std::fopen(opened.c_str(), mode);
  if (f == nullptr && !silent) std::perror(opened.c_str());
  if (real_name) *real_name = opened;
  return f;
}

FILE* CmdOpenFile(VamorEnv* env, const char* name) {
  if (name == nullptr) {
    StreamMgr_print_error(cmd_streams(env), "CmdOpenFile: file name is NULL\n");
    return nullptr;
  }
  FILE* f = std::fopen(name, "w");
  if (f == nullptr) StreamMgr_print_error(cmd_streams(env), "Unable to open file \"%s\".\n", name);
  return f;
}

void Cmd_close_file(FILE* file) {
  std::fflush(file);
  std::fclose(file);
}

// ---------------------------------------------------------------- processes

std::vector<std::string> Cmd_split_program(const char* text) {
  std::vector<std::string> words;
  std::string w;
  for (const char* p = text; ; ++p) {
    if (*p == '\0' || *p == ' ' || *p == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  return words;
}

int Cmd_run_program(const std::vector<std::string>& argv) {
  // Like the system's command interpreter service: the caller ignores the
  // interrupt and quit signals while it waits, the child gets the defaults.
  struct sigaction ign {}, old_int, old_quit;
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &old_int);
  sigaction(SIGQUIT, &ign, &old_quit);
  pid_t pid = spawn(argv, -1, -1);
  int status = pid < 0 ? -1 : wait_child(pid);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}

namespace {
// The pager processes behind the pipes handed out by Cmd_open_pipe.
std::map<FILE*, pid_t> g_pipes;
}  // namespace

FILE* Cmd_open_pipe(VamorEnv* env, int) {
  std::vector<std::string> argv = pager_argv();
  const char* pager = std::getenv("PAGER");
  int fds[2];
  pid_t pid = -1;
  if (pipe(fds) == 0) {
    pid = spawn(argv, fds[0], fds[1]);
    close(fds[0]);
    if (pid < 0) close(fds[1]);
  }
  FILE* f = pid < 0 ? nullptr : fdopen(fds[1], "w");
  if (f == nullptr) {
    if (pager != nullptr)
      StreamMgr_print_error(cmd_streams(env), "Unable to open pipe with \"%s\".\n", pager);
    else
      StreamMgr_print_error(cmd_streams(env), "Unable to open pipe with \"more\".\n");
    return nullptr;
  }
  g_pipes[f] = pid;
  return f;
}

int Cmd_close_pipe(FILE* file) {
  auto it = g_pipes.find(file);
  std::fclose(file);
  if (it == g_pipes.end()) return -1;
  const pid_t pid = it->second;
  g_pipes.erase(it);
  return wait_child(pid);
}

namespace {
// The file named (opened for writing) or, without a name, the pager.
FILE* open_redirection(VamorEnv* env, const char* name) {
  if (name == nullptr) return Cmd_open_pipe(env, 1);
  FILE* f = std::fopen(name, "w");
  if (f == nullptr) StreamMgr_print_error(cmd_streams(env), "Unable to open file \"%s\".\n", name);
  return f;
}
}  // namespace

int Cmd_redirect_output(VamorEnv* env, const char* name, FILE** out) {
  StreamMgr* s = cmd_streams(env);
  FILE* f = open_redirection(env, name);
  *out = f;
  if (f == nullptr) return 0;
  // The caller keeps the previous stream and restores it.
  StreamMgr_detach_output_stream(s);
  StreamMgr_set_output_stream(s, f);
  return 5;
}

int Cmd_redirect_output_saving(VamorEnv* env, const char* name, bool, FILE** previous) {
  StreamMgr* s = cmd_streams(env);
  FILE* f = open_redirection(env, name);
  if (f == nullptr) {
    *previous = nullptr;
    return 1;
  }
  *previous = StreamMgr_detach_output_stream(s);
  StreamMgr_set_output_stream(s, f);
  return 0;
}

void Cmd_restore_output(VamorEnv* env, bool is_file, bool, FILE* saved) {
  StreamMgr* s = cmd_streams(env);
  FILE* current = StreamMgr_detach_output_stream(s);
  if (current != nullptr) {
    if (is_file) Cmd_close_file(current);
    else Cmd_close_pipe(current);
  }
  StreamMgr_set_output_stream(s, saved);
}

int Cmd_run_pager_on_file(VamorEnv* env, const std::string& path) {
  std::vector<std::string> argv = pager_argv();
  argv.push_back(path);
  StreamMgr_flush_streams(cmd_streams(env));
  pid_t pid = spawn(argv, -1, -1);
  return pid < 0 ? -1 : wait_child(pid);
}
