/*
 * Starts the built programs and picks results out of what they print. A one-shot run drains both
 * output pipes until they close or 60 seconds pass; a PtySession keeps a terminal open, where pump
 * adds to out_ and seen_ marks how far expect has matched. Both build the child's environment
 * before forking and need the test's scratch directory, where each child gets a new home. The text
 * helpers form a chain: ltl_engines_script prints markers, section cuts the output at them, and
 * verdict, false_bound or trace_states reads the piece.
 */
#include "e2e/e2e_util.h"
#include "temp_dir.h"
#include "test_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Same coding as a shell: exit(3) gives 3, death by SIGKILL (9) gives 137.
int decode_status(int w) {
  if (WIFEXITED(w)) return WEXITSTATUS(w);
  if (WIFSIGNALED(w)) return 128 + WTERMSIG(w);
  return -1;
}

// Works in layers: the inherited variables, then the private home and the removals, and env last,
// so that a caller can still set HOME or PAGER itself.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv(*e);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // A private home: no user initialisation file is read.
  vars["HOME"] = make_temp_dir();
  vars.erase("KORLIX_LIBRARY_PATH");
  vars.erase("VAMOR_LIBRARY_PATH");
  vars.erase("PAGER");
  for (auto& kv : env) {
    if (kv.second.empty()) vars.erase(kv.first);
    else vars[kv.first] = kv.second;
  }
  std::vector<std::string> r;
  for (auto& kv : vars) r.push_back(kv.first + "=" + kv.second);
  return r;
}

// Runs in the child: must not throw.
void exec_program(const std::string& path, const std::vector<std::string>& args,
                  const std::vector<std::string>& envv) {
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // execve returns only on failure; _exit then ends the child without running the exit handlers
  // and stream buffers copied from the test driver.
  execve(path.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

std::string bin_dir() {
  const char* d = std::getenv("KORLIX_BIN_DIR");
  if (d != nullptr) return d;
  // Run by hand: the test driver lives in build/tests, the programs in build/bin.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) throw std::runtime_error("KORLIX_BIN_DIR is not set");
  std::string exe(self, n);
  return exe.substr(0, exe.rfind('/')) + "/../bin";
}

// A new directory in the running test's scratch directory, so it goes when
// the test ends and stays, named, when the test failed.
std::string make_temp_dir() {
  const std::string& scratch = test_util::test_scratch_dir();
  if (scratch.empty()) throw std::runtime_error("no scratch directory");
  std::string tmpl = scratch + "/dir-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  return names;
}

void write_file(const std::string& path, const std::string& text, bool executable) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  f.close();
  if (executable) chmod(path.c_str(), 0755);
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& input, const std::map<std::string, std::string>& env,
              const std::string& cwd) {
  std::vector<std::string> envv = child_environment(env);
  // An absolute path names an outside program (an oracle such as z3).
  const std::string path = !program.empty() && program[0] == '/' ? program : bin_dir() + "/" + program;
  std::string dir = make_temp_dir();
  // Input comes from a file, not a pipe, so the parent never has to write while it reads, and the
  // child meets end of file after the last byte.
  std::string in_path = dir + "/stdin";
  write_file(in_path, input);
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    exec_program(path, args, envv);
  }
  // The parent's copies of the write ends must go, or read would never report end of file and the
  // loop would last until the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  const double deadline = now() + 60;
  while (open_fds > 0 && now() < deadline) {
    // Both pipes are watched together, since a child blocked on a full stderr would never finish
    // its stdout. The one-second limit lets the loop look at the deadline even when nothing
    // arrives.
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? r.out : r.err).append(buf, n);
      }
    }
  }
  // A pipe still open here means the time ran out. The kill keeps waitpid from blocking, and a
  // child that was still running is reported as 137.
  if (open_fds > 0) kill(pid, SIGKILL);
  int w = 0;
  waitpid(pid, &w, 0);
  r.status = decode_status(w);
  return r;
}

RunResult run_script(const std::string& program, const std::string& script,
                     const std::map<std::string, std::string>& env) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/s.cmd";
  write_file(path, script);
  RunResult r = run(program, {"-quiet", "-source", path}, "", env, dir);
  // A script that does not quit falls through to the interactive loop, which
  // meets the end of its input at once: drop its prompts.
  for (const std::string prompt : {"korlix > ", "Vamor > "})
    while (r.out.size() >= prompt.size() &&
           r.out.compare(r.out.size() - prompt.size(), prompt.size(), prompt) == 0)
      r.out.resize(r.out.size() - prompt.size());
  return r;
}

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
  std::vector<std::string> envv = child_environment(env);
  const std::string path = bin_dir() + "/" + program;
  struct winsize ws {};
  ws.ws_row = 40;
  ws.ws_col = 200;
  // The terminal is the child's stdin, stdout and stderr, so out_ holds both streams mixed and,
  // while echo is on, also what send typed.
  pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) exec_program(path, args, envv);
  pid_ = pid;
}

// Once wait_exit has collected the child, pid_ is -1, so no signal goes to a process number the
// system may have reused.
PtySession::~PtySession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::send(const std::string& text) {
  ssize_t n = write(master_, text.data(), text.size());
  (void)n;
}

// Does at most one read of up to 4096 bytes. Silence, end of file and errors look alike to the
// caller: out_ stays as it was.
void PtySession::pump(double timeout) {
  pollfd pfd{master_, POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(timeout * 1000)) <= 0) return;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) out_.append(buf, n);
}

bool PtySession::expect(const std::string& needle, double timeout) {
  const double deadline = now() + timeout;
  for (;;) {
    // The search covers all unmatched text, so a needle split over two reads is found. As seen_
    // moves past each match, successive calls must name texts in the order they are printed. Text
    // already buffered counts even with a timeout of 0.
    size_t pos = out_.find(needle, seen_);
    if (pos != std::string::npos) {
      seen_ = pos + needle.size();
      return true;
    }
    double left = deadline - now();
    if (left <= 0) return false;
    pump(left < 0.2 ? left : 0.2);
  }
}

// Waits for the child, reading the terminal meanwhile when it is open.
int PtySession::wait_exit(double timeout) {
  const double deadline = now() + timeout;
  // Keeps reading between the checks, because a child that fills the terminal's buffer would block
  // and never exit. On timeout pid_ stays set, so a later call or the destructor can still collect
  // the child.
  while (now() < deadline) {
    int w = 0;
    if (waitpid(pid_, &w, WNOHANG) == pid_) {
      pid_ = -1;
      if (master_ >= 0)
        for (int i = 0; i < 20; ++i) pump(0.01);  // what is left to read
      return decode_status(w);
    }
    if (master_ >= 0) pump(0.05);
    else usleep(20000);
  }
  return -1;
}

int PtySession::close_and_wait(double timeout) {
  close(master_);
  // Makes wait_exit sleep instead of reading, and keeps the destructor from closing the descriptor
  // twice.
  master_ = -1;
  return wait_exit(timeout);
}

}  // namespace e2e

namespace e2e {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string compile_corpus_dir() {
  return test_util::source_dir() + "/tests/e2e/compile";
}

std::vector<std::string> compile_corpus_models(const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(compile_corpus_dir().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The length test comes first: it keeps size() - 4 from wrapping around and drops a file
      // named just ".smv".
      if (n.size() > 4 && n.rfind(prefix, 0) == 0 && n.substr(n.size() - 4) == ".smv")
        names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string section(const std::string& out, const std::string& marker) {
  const size_t at = out.find(marker + " \n");
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size() + 2; /* echo ends its line with a blank */
  const size_t to = out.find("\n@@", from);
  // For "@@a \nfoo\n@@b" and marker "@@a", from is 0 + 3 + 2 = 5 and the result is "foo\n". The +
  // 1 keeps the newline, which verdict needs to match the last line.
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from + 1);
}

int verdict(const std::string& s) {
  if (s.find(" is false\n") != std::string::npos) return 0;
  if (s.find(" is true\n") != std::string::npos) return 1;
  return -1;
}

int false_bound(const std::string& s) {
  if (verdict(s) != 0) return -1;
  // Each bound without a counterexample prints one line, so the count before the verdict is the
  // failing bound: lines for 0, 1 and 2 give 3.
  return occurrences(s.substr(0, s.find(" is false\n")), "-- no counterexample found with bound ");
}

std::vector<std::map<std::string, std::string>> trace_states(const std::string& out, int* loop) {
  std::vector<std::map<std::string, std::string>> states;
  if (loop) *loop = -1;
  const size_t p = out.find("Trace Type: Counterexample");
  if (p == std::string::npos) return states;
  std::map<std::string, std::string> now;
  bool open = false;  // the lines of a state are being read
  std::istringstream in(out.substr(p));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.find("-- Loop starts here") != std::string::npos) {
      // The loop line precedes its state, and a state still being read is not pushed yet, so it
      // counts as one more: after the first state's lines, 0 + 1 = 1, the second state.
      if (loop) *loop = int(states.size()) + (open ? 1 : 0);
      continue;
    }
    const bool state = line.find("-> State: ") != std::string::npos;
    if (state || line.find("-> Input: ") != std::string::npos) {
      // A state is complete only when the next header arrives. An input header leaves open false,
      // so its values enter now after the push and first show in the following state.
      if (open) states.push_back(now);
      open = state;
      continue;
    }
    const size_t eq = line.find(" = ");
    if (line.rfind("    ", 0) == 0 && eq != std::string::npos) {
      now[line.substr(4, eq - 4)] = line.substr(eq + 3);
      continue;
    }
    // Other lines are skipped before the first state, but after it they end the trace, so a second
    // trace is not mixed in.
    if (open || !states.empty()) break;
  }
  if (open) states.push_back(now);
  return states;
}

std::string ltl_engines_script(const std::string& tag, const std::string& formula, int k, int zigzag_k) {
  // The formula goes between double quotes unchanged, so it must not contain one. Tag "@@p" gives
  // markers such as "@@pbmc" for section.
  const std::string f = " -p \"" + formula + "\"\n", bound = " -k " + std::to_string(k);
  return "echo " + tag + "bdd\ncheck_ltlspec" + f + "echo " + tag + "bmc\ncheck_ltlspec_bmc" + bound + f + "echo " +
         tag + "inc\ncheck_ltlspec_bmc_inc" + bound + f + "echo " + tag + "sbmc\ncheck_ltlspec_sbmc" + bound + f +
         "echo " + tag + "sbmcc\ncheck_ltlspec_sbmc_inc -c -k " + std::to_string(zigzag_k) + f;
}

std::string interrupt_check_and_quit(PtySession& s) {
  // Byte 3 is Ctrl-C, which a terminal in its usual mode turns into SIGINT for the foreground
  // program. The next expect moves seen_, so "Unchecked" counts only when printed after the
  // interrupt.
  s.send("\x03");
  if (!s.expect("Interrupt", 30)) return "no interrupt reported";
  s.send("korlix_show_property\n");
  if (!s.expect("Unchecked", 10)) return "the property is not listed as unchecked";
  s.send("quit\n");
  const int status = s.wait_exit();
  return status == 0 ? "" : "exit status " + std::to_string(status);
}

}  // namespace e2e

std::vector<std::string> e2e::invariant_verdicts(const std::string& out) {
  // The dot matches no newline, so a match stays on one line, and two blanks are required before
  // "is". Group 2 is set only for a counterexample: size 3 gives "F3".
  static const std::regex line("-- invariant .*  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n");
  std::vector<std::string> result;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    result.push_back((*it)[2].matched ? "F" + (*it)[2].str() : (*it)[1].str());
  return result;
}
