// Generated model families and a proof driver that checks every verdict's
// witness independently; shared by the IC3 library's tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "aiger/aiger.h"
#include "ostrel/capi.h"
#include "ostrel/prover.h"
#include "temp_dir.h"
#include "test_paths.h"
#include "witness_check.h"

namespace test_models {

struct Builder {
  aiger_record *r = aiger_record_create();
  unsigned next = 1;
  unsigned var() { return 2 * next++; }
  unsigned input() {
    unsigned l = var();
    aiger_record_add_input(r, l, nullptr);
    return l;
  }
  unsigned and_(unsigned a, unsigned b) {
    if (a == 0 || b == 0) return 0;
    if (a == 1) return b;
    if (b == 1) return a;
    unsigned l = var();
    aiger_record_add_and(r, l, a, b);
    return l;
  }
  unsigned or_(unsigned a, unsigned b) { return and_(a ^ 1, b ^ 1) ^ 1; }
  unsigned xor_(unsigned a, unsigned b) { return or_(and_(a, b ^ 1), and_(a ^ 1, b)); }
  unsigned eq_const(const std::vector<unsigned> &bits, unsigned v) {
    unsigned r = 1;
    for (size_t i = 0; i < bits.size(); i++) r = and_(r, (v >> i) & 1 ? bits[i] : bits[i] ^ 1);
    return r;
  }
};

// n-bit counter counting when its input is set; safe: wraps at `limit`,
// bad when it equals `target`. With `noise` latches that copy inputs of their
// own, outside the cone of the property.
inline aiger_record *counter(unsigned n, unsigned limit, unsigned target, unsigned noise = 0) {
  Builder b;
  unsigned en = b.input();
  std::vector<unsigned> q;
  for (unsigned i = 0; i < n; i++) q.push_back(b.var());
  unsigned carry = en;
  std::vector<unsigned> inc;
  for (unsigned i = 0; i < n; i++) {
    inc.push_back(b.xor_(q[i], carry));
    carry = b.and_(q[i], carry);
  }
  unsigned wrap = b.and_(b.eq_const(q, limit), en);
  for (unsigned i = 0; i < n; i++) aiger_record_add_latch(b.r, q[i], b.and_(inc[i], wrap ^ 1), nullptr);
  for (unsigned i = 0; i < noise; i++) aiger_record_add_latch(b.r, b.var(), b.input(), nullptr);
  aiger_record_add_bad(b.r, b.eq_const(q, target), nullptr);
  return b.r;
}

// Shift register fed by an input; unsafe: all ones reachable; safe: the feed
// never follows a one, so two neighbours are never both set.
inline aiger_record *shift(unsigned n, bool safe) {
  Builder b;
  unsigned in = b.input();
  std::vector<unsigned> q;
  for (unsigned i = 0; i < n; i++) q.push_back(b.var());
  aiger_record_add_latch(b.r, q[0], safe ? b.and_(in, q[0] ^ 1) : in, nullptr);
  for (unsigned i = 1; i < n; i++) aiger_record_add_latch(b.r, q[i], q[i - 1], nullptr);
  unsigned bad = 1;
  if (safe)
    bad = b.and_(q[n - 2], q[n - 1]);
  else
    for (unsigned x : q) bad = b.and_(bad, x);
  aiger_record_add_bad(b.r, bad, nullptr);
  return b.r;
}

// Two processes sharing a turn latch; the unsafe variant lets process 1
// ignore the turn.
inline aiger_record *mutex(bool safe) {
  Builder b;
  unsigned r0 = b.input(), r1 = b.input(), flip = b.input();
  unsigned t = b.var(), c0 = b.var(), c1 = b.var();
  aiger_record_add_latch(b.r, t, b.xor_(t, flip), nullptr);
  aiger_record_add_latch(b.r, c0, b.and_(r0, t ^ 1), nullptr);
  aiger_record_add_latch(b.r, c1, safe ? b.and_(r1, t) : r1, nullptr);
  aiger_record_add_bad(b.r, b.and_(c0, c1), nullptr);
  return b.r;
}

// A model whose first SAT query is hard: the bad state asks the inputs to
// place `holes` + 1 pigeons into `holes` holes, one pigeon per hole
// (unsatisfiable, and exponential for resolution). One latch keeps the model
// sequential. Safe; with 11 holes MiniSat needs minutes to say so.
inline aiger_record *pigeonhole(unsigned holes) {
  Builder b;
  std::vector<std::vector<unsigned>> in(holes + 1);
  for (auto &row : in)
    for (unsigned j = 0; j < holes; j++) row.push_back(b.input());
  unsigned q = b.var();
  aiger_record_add_latch(b.r, q, q, nullptr);
  unsigned bad = 1;
  for (auto &row : in) {
    unsigned some = 0;
    for (unsigned x : row) some = b.or_(some, x);
    bad = b.and_(bad, some);
  }
  for (unsigned j = 0; j < holes; j++)
    for (unsigned i = 0; i < in.size(); i++)
      for (unsigned k = i + 1; k < in.size(); k++) bad = b.and_(bad, b.and_(in[i][j], in[k][j]) ^ 1);
  aiger_record_add_bad(b.r, bad, nullptr);
  return b.r;
}

// Asks the IC3 library to stop (request_interrupt) from another thread once
// the delay has passed, unless destroyed first; the destructor clears the flag.
class StopAfter {
 public:
  explicit StopAfter(std::chrono::milliseconds after)
      : thread_([this, after] {
          std::unique_lock<std::mutex> lock(m_);
          if (cv_.wait_for(lock, after, [this] { return cancelled_; })) return;
          sent_ = std::chrono::steady_clock::now();
          fired_ = true;
          ostrel::request_interrupt();
        }) {}
  ~StopAfter() {
    {
      std::lock_guard<std::mutex> lock(m_);
      cancelled_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    ostrel::interrupt_flag().store(false);
  }
  // Waits until the request has been made (or cancelled: then false).
  bool wait(std::chrono::steady_clock::time_point &when) {
    thread_.join();
    when = sent_;
    return fired_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool cancelled_ = false, fired_ = false;
  std::chrono::steady_clock::time_point sent_;
  std::thread thread_;  // last: starts once the members above exist
};

// Writes the model to a new file in the test's scratch directory, which goes
// when the test ends (and stays when it failed); answers the file's path.
inline std::string write_temp(aiger_record *r) {
  static unsigned models = 0;
  const std::string &dir = test_util::test_scratch_dir();
  if (dir.empty()) return "";
  const std::string path = dir + "/model" + std::to_string(++models) + ".aig";
  EXPECT_EQ(aiger_record_open_and_write(r, path.c_str()), 1) << path;
  return path;
}

// Starts a program (found on PATH) with the arguments, its standard output
// and error going to one pipe; answers its process id and the pipe's reading
// end (-1 and -1 when it cannot be started).
struct Started {
  pid_t pid = -1;
  int out = -1;
};
inline Started start_program(const std::vector<std::string> &argv) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  if (pid < 0) {
    close(pipefd[0]);
    return {};
  }
  return {pid, pipefd[0]};
}

// Runs a program (found on PATH) with the arguments; answers its exit status
// (127 when it cannot be started, -1 when it did not exit) and collects its
// standard output and error in `out`.
inline int run_program(const std::vector<std::string> &argv, std::string &out) {
  Started p = start_program(argv);
  out.clear();
  if (p.pid < 0) return 127;
  char buf[4096];
  ssize_t n;
  while ((n = read(p.out, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(p.out);
  int st = 0;
  waitpid(p.pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// berkeley-abc's pdr as oracle: 0 safe, 1 unsafe, -1 no answer or not installed.
inline int abc_verdict(const std::string &path) {
  std::string out;
  run_program({"berkeley-abc", "-c", "read_aiger " + path + "; pdr"}, out);
  if (out.find("Property proved") != std::string::npos) return 0;
  if (out.find("was asserted") != std::string::npos) return 1;
  return -1;
}

// A generated model and its verdict (0 holds, 1 violated), named for the
// failure messages.
struct ModelCase {
  aiger_record *r;
  int expected;
  std::string name;
};

// berkeley-abc's verdict on a case, where it gives one, is the case's.
inline void expect_abc_agrees(const ModelCase &f) {
  const int abc = abc_verdict(write_temp(f.r));
  if (abc >= 0) {
    EXPECT_EQ(abc, f.expected) << f.name << " berkeley-abc";
  }
}

struct Outcome {
  int status;
  bool witness_ok;
  std::vector<std::vector<unsigned>> steps;  // of a counterexample
};

// Proves property 0 with the algorithm and checks the witness independently.
inline Outcome run(aiger_record *r, const char *alg, std::vector<std::pair<const char *, const char *>> opts = {}) {
  ostrel_handle *h = ostrel_create();
  EXPECT_EQ(ostrel_set_option(h, "-a", alg), 0);
  for (auto &o : opts) EXPECT_EQ(ostrel_set_option(h, o.first, o.second), 0);
  EXPECT_EQ(ostrel_load_aiger(h, r), 0);
  Outcome out{ostrel_prove(h, 0), true, {}};
  int32_t *w = ostrel_get_witness(h);
  if (out.status == 1) {
    std::vector<std::vector<unsigned>> steps;
    out.witness_ok = w != nullptr;
    if (w) {
      bool lasso = r->num_justice > 0 && r->num_bad == 0;
      int loop = witness_check::split_witness(w, lasso, steps);
      out.witness_ok = lasso ? witness_check::replay_lasso(r, 0, loop, steps)
                             : witness_check::replay_safety(r, 0, steps);
      out.steps = steps;
    }
  } else if (out.status == 0 && std::string(alg) == "ic3" && r->num_justice == 0) {
    std::vector<std::vector<unsigned>> clauses;
    out.witness_ok = w != nullptr;
    // A proof on a simplified model gives no invariant of the model as read.
    bool simplified = false;
    for (auto &o : opts)
      for (const char *n : {"-p", "-simpl", "-t", "-simpl-td", "-d", "-simpl-td-min"})
        simplified = simplified || (std::string(o.first) == n && std::string(o.second) != "0");
    if (!w && simplified) out.witness_ok = std::string(ostrel_last_error(h)).find("simplified") != std::string::npos;
    if (w) {
      witness_check::split_witness(w, false, clauses);
      const char *why = "";
      out.witness_ok = witness_check::check_invariant(r, 0, clauses, &why);
      EXPECT_TRUE(out.witness_ok) << why;
    }
  }
  ostrel_free(w);
  ostrel_destroy(h);
  return out;
}

// The benchmark models: KORLIX_AIGER_BENCH, else shared/bench/aiger beside
// the sources (a checkout) or one level further up (a worktree under wt/).
inline std::string bench_dir() {
  if (const char *d = std::getenv("KORLIX_AIGER_BENCH")) return d;
  const std::string near = test_util::source_dir() + "/../shared/bench/aiger";
  const std::string far = test_util::source_dir() + "/../../shared/bench/aiger";
  return access(near.c_str(), F_OK) == 0 || access(far.c_str(), F_OK) != 0 ? near : far;
}

}  // namespace test_models
