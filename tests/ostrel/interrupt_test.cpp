// A stop request ends the proof within a second even in the middle of one
// long SAT call: the ostrel program on a termination signal (it prints
// "unknown" with the statistics and exits 2), and the C interface when
// another thread asks, over MiniSat and over the proof-keeping back end.
#include <gtest/gtest.h>

#include <thread>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "ostrel/aig.h"
#include "ostrel/cnf.h"
#include "ostrel/proofsat/dpll_proof_solver.h"
#include "ostrel/sat.h"
#include "ostrel/prover.h"
#include "test_models.h"

using namespace test_models;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Reads what the child writes until it closes its output or the deadline
// passes; answers whether it closed.
bool read_until_closed(int fd, std::string &text, Clock::time_point deadline) {
  char buf[4096];
  for (;;) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return false;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return true;
    text.append(buf, size_t(n));
  }
}

// Starts the program, sends the signal once it has run for `after`, and
// checks that it ends within a second with status 2 and `verdict` (for the
// ostrel program "unknown", followed by the statistics).
// `times` signals are sent, 200 us apart (two pending signals of a kind are
// delivered as one).
void expect_prompt_stop(const std::vector<std::string> &argv, int signal, std::chrono::milliseconds after,
                        const std::string &verdict = "property 0: unknown\n", int times = 1) {
  Started ch = start_program(argv);
  ASSERT_GT(ch.pid, 0);
  std::string text;
  EXPECT_FALSE(read_until_closed(ch.out, text, Clock::now() + after)) << "ended before the signal: " << text;
  for (int i = 0; i < times; i++) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(ch.pid, signal);
  }
  const Clock::time_point sent = Clock::now();
  const bool closed = read_until_closed(ch.out, text, sent + std::chrono::seconds(1));
  int st = 0;
  pid_t done = closed ? waitpid(ch.pid, &st, 0) : 0;
  const double took = seconds_since(sent);
  if (done != ch.pid) {
    kill(ch.pid, SIGKILL);
    waitpid(ch.pid, &st, 0);
  }
  close(ch.out);
  ASSERT_EQ(done, ch.pid) << "still running 1 s after the signal; output: " << text;
  EXPECT_LT(took, 1.0);
  ASSERT_TRUE(WIFEXITED(st)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(st), 2) << text;
  EXPECT_NE(text.find(verdict), std::string::npos) << text;
  // The statistics follow the verdict, one "  name value" line each.
  if (verdict.find("unknown") != std::string::npos) {
    EXPECT_NE(text.find("unknown\n  "), std::string::npos) << text;
  }
}

struct SignalCase {
  const char *algorithm;
  int signal;
};

TEST(OstrelInterrupt, SignalStopsTheProgramDuringOneLongSolve) {
  aiger_record *r = pigeonhole(11);
  const std::string path = write_temp(r);
  aiger_record_destroy(r);
  ASSERT_FALSE(path.empty());
  const std::string tool = test_util::bin_dir() + "/ostrel";
  // SIGXCPU: a soft limit on CPU time
  const SignalCase cases[] = {{"ic3", SIGTERM}, {"ic3", SIGINT}, {"aic3", SIGTERM},
                              {"bmc", SIGTERM}, {"ind", SIGINT},  {"ic3", SIGXCPU}};
  for (const SignalCase &c : cases) {
    SCOPED_TRACE(std::string(c.algorithm) + " signal " + std::to_string(c.signal));
    // The first query alone takes minutes: the program is still running.
    expect_prompt_stop({tool, "-a", c.algorithm, path}, c.signal, std::chrono::milliseconds(400));
  }
  const std::string proof_tool = test_util::bin_dir() + "/ostrel-proof";
  if (access(proof_tool.c_str(), X_OK) != 0) GTEST_SKIP() << "ostrel-proof not built (it is built with the benchmarks)";
  for (int sig : {SIGTERM, SIGXCPU}) {
    SCOPED_TRACE("ostrel-proof itp signal " + std::to_string(sig));
    expect_prompt_stop({proof_tool, "-a", "itp", path}, sig, std::chrono::milliseconds(400), "undecided\n");
  }
}

// Past a soft limit on CPU time the kernel sends SIGXCPU again every second
// of CPU time: a stop that took longer than that (dar on eijkbs4863 at a
// limit of 200 s) was ended by the second signal, whose default action the
// handler had put back, with no verdict. A second signal that comes while
// the program stops must not end it.
TEST(OstrelInterrupt, RepeatedCpuLimitSignalsStopAsOne) {
  aiger_record *r = pigeonhole(11);
  const std::string path = write_temp(r);
  aiger_record_destroy(r);
  ASSERT_FALSE(path.empty());
  expect_prompt_stop({test_util::bin_dir() + "/ostrel", "-a", "ic3", path}, SIGXCPU, std::chrono::milliseconds(400),
                     "property 0: unknown\n", 2);
  const std::string proof_tool = test_util::bin_dir() + "/ostrel-proof";
  if (access(proof_tool.c_str(), X_OK) != 0) GTEST_SKIP() << "ostrel-proof not built (it is built with the benchmarks)";
  expect_prompt_stop({proof_tool, "-a", "itp", path}, SIGXCPU, std::chrono::milliseconds(400), "undecided\n", 2);
}

// The same on a hard competition model (cal100: about half a minute for
// berkeley-abc's pdr) in the middle of the search, where the frame solvers
// are large and their queries long.
TEST(OstrelInterrupt, SignalStopsTheProgramOnAHardModel) {
  const std::string path = bench_dir() + "-hard/cal100.aig";
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "hard benchmark models not present";
  const std::string tool = test_util::bin_dir() + "/ostrel";
  const SignalCase cases[] = {{"ic3", SIGTERM}, {"aic3", SIGINT}, {"bmc", SIGTERM}};
  for (const SignalCase &c : cases) {
    SCOPED_TRACE(std::string(c.algorithm) + " signal " + std::to_string(c.signal));
    expect_prompt_stop({tool, "-a", c.algorithm, path}, c.signal, std::chrono::milliseconds(3000));
  }
}

// The interpolation provers through the proof-keeping back end: after a
// dozen seconds of dual approximated reachability on exit.5 their clause
// tables are so large that freeing them took 1 to 4 s after the signal.
TEST(OstrelInterrupt, StoppedInterpolationRunEndsWithoutFreeingItsProof) {
  const std::string path = bench_dir() + "-hard/exit.5.prop1-func-interl.aig";
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "hard benchmark models not present";
  const std::string tool = test_util::bin_dir() + "/ostrel-proof";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "ostrel-proof not built (it is built with the benchmarks)";
  expect_prompt_stop({tool, "-a", "dar", path}, SIGTERM,
                     std::chrono::milliseconds(12000), "undecided\n");
}

TEST(OstrelInterrupt, RequestFromAnotherThreadStopsEveryProverInsideItsSolve) {
  ostrel::register_dpll_proof_backend(false);
  aiger_record *r = pigeonhole(11);
  struct Case {
    const char *algorithm, *solver;
  };
  const Case cases[] = {{"ic3", "minisat"}, {"aic3", "minisat-core"}, {"bmc", "minisat"},
                        {"ind", "minisat"}, {"ic3", "dpll-proof"},    {"itp", "dpll-proof"},
                        {"itps", "dpll-proof"}, {"dar", "dpll-proof"}, {"avy", "dpll-proof"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.algorithm) + " over " + c.solver);
    ostrel_handle *h = ostrel_create();
    ASSERT_EQ(ostrel_set_option(h, "-a", c.algorithm), 0);
    ASSERT_EQ(ostrel_set_option(h, "-s", c.solver), 0);
    ASSERT_EQ(ostrel_load_aiger(h, r), 0);
    const Clock::time_point start = Clock::now();
    int status;
    Clock::time_point sent;
    {
      StopAfter stop(std::chrono::milliseconds(300));
      status = ostrel_prove(h, 0);
      ASSERT_TRUE(stop.wait(sent));
    }
    EXPECT_EQ(status, 2) << ostrel_last_error(h);
    EXPECT_GE(seconds_since(start), 0.3) << "ended before the request";
    EXPECT_LT(seconds_since(sent), 1.0);
    char **stats = ostrel_get_stats(h);
    ASSERT_NE(stats, nullptr);
    EXPECT_NE(stats[0], nullptr);
    for (size_t i = 0; stats[i]; i++) ostrel_free(stats[i]);
    ostrel_free(stats);
    ostrel_destroy(h);
  }
  aiger_record_destroy(r);
}

// The conversion of one large cone (an interpolant of a big refutation)
// runs for seconds without a SAT call: a stop request ends it, in either
// CNF algorithm, and leaves the encoder usable. The cone: the conjunction of
// 20,000 ORs over fresh variable pairs, true exactly when every pair has
// one true variable.
TEST(OstrelInterrupt, RequestStopsALongCnfConversion) {
  using namespace ostrel;
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple ? "simple conversion" : "advanced conversion");
    AigManager m;
    AigEdge root = m.aig_true();
    const int pairs = 20000;
    for (int i = 0; i < pairs; i++) {
      AigEdge a = m.make_var(2 * i + 1), b = m.make_var(2 * i + 2);
      root = m.make_and(root, aig_not(m.make_and(aig_not(a), aig_not(b))));
    }
    std::unique_ptr<SatSolver> s(get_sat_solver_factory("minisat-core")->make_solver(false));
    CnfEncoder enc(&m, s.get(), simple, false);
    interrupt_flag().store(true);
    EXPECT_THROW(enc.encode(root), Interrupted);
    interrupt_flag().store(false);
    const int32_t r = enc.encode(root);
    ASSERT_NE(r, 0);
    // Every variable false: root is false; the first of every pair true:
    // root is true.
    std::vector<int32_t> as;
    for (int i = 1; i <= 2 * pairs; i++) as.push_back(-enc.encode(m.make_var(i)));
    ASSERT_TRUE(s->solve(as));
    EXPECT_EQ(s->model_value(r), 1);
    as.clear();
    for (int i = 0; i < pairs; i++) as.push_back(enc.encode(m.make_var(2 * i + 1)));
    ASSERT_TRUE(s->solve(as));
    EXPECT_EQ(s->model_value(r), 2);
  }
}

}  // namespace
