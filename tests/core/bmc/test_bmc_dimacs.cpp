// DIMACS dumps of BMC problems: every file written per bound (LTL) and per
// problem (invariants) is decided by the installed minisat and picosat
// executables, whose answers must equal the engine's own verdict for that
// problem; the header must parse strictly (the declared variable count
// bounds every literal and the declared clause count is exact). Also the
// file-name macros.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "bmc_fixture.h"
#include "core/bmc/bmcDump.h"
#include "core/bmc/sbmcBmc.h"
#include "temp_dir.h"

namespace {

/* exit status of `prog file` (10 sat, 20 unsat) with its output dropped */
int run_solver(const char* prog, const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp(prog, prog, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* true when the file has exactly one "p cnf V C" line, C clauses after it
   and no literal beyond V */
bool strict_header(const std::string& path, std::string* why) {
  std::ifstream in(path);
  std::string line;
  long vars = -1, clauses = -1, seen = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == 'c') continue;
    std::istringstream ls(line);
    if (line[0] == 'p') {
      std::string p, cnf, rest;
      if (vars >= 0 || !(ls >> p >> cnf >> vars >> clauses) || cnf != "cnf" || (ls >> rest) || vars < 0 ||
          clauses < 0) {
        *why = "bad p-line: " + line;
        return false;
      }
      continue;
    }
    if (vars < 0) {
      *why = "clause before the p-line";
      return false;
    }
    long lit;
    bool ended = false;
    while (ls >> lit) {
      if (lit == 0) {
        ended = true;
        ++seen;
        break;
      }
      if (std::labs(lit) > vars) {
        *why = "literal " + std::to_string(lit) + " beyond " + std::to_string(vars);
        return false;
      }
    }
    if (!ended) {
      *why = "unterminated clause: " + line;
      return false;
    }
  }
  if (seen != clauses) {
    *why = "declared " + std::to_string(clauses) + " clauses, found " + std::to_string(seen);
    return false;
  }
  return true;
}

class BmcDimacsTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    ASSERT_FALSE(dir.empty()) << "no scratch directory";
  }
  /* the oracles' common answer: 10 or 20; fails the test when they differ */
  int decide(const std::string& path) {
    std::string why;
    EXPECT_TRUE(strict_header(path, &why)) << path << ": " << why;
    const int a = run_solver("minisat", path);
    const int b = run_solver("picosat", path);
    EXPECT_EQ(a, b) << path;
    EXPECT_TRUE(a == 10 || a == 20) << path << " " << a;
    return a;
  }
  // The test's scratch directory: removed when the test ends, kept and named
  // when it failed.
  const test_util::TempDir tmp{"korlix_dimacs_"};
  const std::string dir = tmp.path();
};

TEST_F(BmcDimacsTest, LtlProblemsPerBoundAgreeWithMinisatAndPicosat) {
  std::mt19937 rng(5);
  declare(3, 1);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 8; ++round) {
    BeFsm* f = machine(random_prop(rng), tt(), random_trans(rng));
    node_ptr bad = rng() % 2 ? mk(F, random_prop(rng)) : mk(G, mk(F, random_prop(rng)));
    const std::string templ = dir + "/r" + std::to_string(round) + "_k@k_l@l";
    const int l = round % 3 == 0 ? Bmc_Utils_GetNoLoopback() : Bmc_Utils_GetAllLoopbacks();
    BmcReport r = report("p");
    Bmc_ltl_run(r, f, bad, 5, l, true, true, BMC_DUMP_DIMACS, templ.c_str());
    const std::string text = out.take();
    const int last = r.verdict == BMC_VERDICT_FALSE ? r.verdict_bound : 5;
    for (int k = 0; k <= last; ++k) {
      const std::string path = Bmc_expand_dump_filename(env, templ.c_str(), k, l, -1) + ".dimacs";
      const bool engine_sat = r.verdict == BMC_VERDICT_FALSE && k == r.verdict_bound;
      EXPECT_EQ(decide(path), engine_sat ? 10 : 20) << path << "\n" << text;
      (engine_sat ? sat : unsat)++;
    }
    /* generating without solving writes every bound and prints nothing */
    BmcReport g = report("p");
    Bmc_ltl_run(g, f, bad, 5, l, true, false, BMC_DUMP_DIMACS, (templ + "_gen").c_str());
    EXPECT_EQ(out.take(), "");
    for (int k = 0; k <= 5; ++k) {
      const std::string gen = Bmc_expand_dump_filename(env, (templ + "_gen").c_str(), k, l, -1) + ".dimacs";
      /* the problems solved before the counterexample are unsatisfiable;
         the later ones are decided alike by both oracles */
      const int answer = decide(gen);
      if (k < last || r.verdict != BMC_VERDICT_FALSE) {
        EXPECT_EQ(answer, 20) << gen;
      }
      if (k == last && r.verdict == BMC_VERDICT_FALSE) {
        EXPECT_EQ(answer, 10) << gen;
      }
    }
  }
  EXPECT_GT(sat, 2);
  EXPECT_GT(unsat, 10);
}

/* SBMC per bound: its dumps (CNF of both polarities, the one the engine's
   solver receives) against the engine's verdict of each bound, for all
   loopbacks, none and a relative one. */
TEST_F(BmcDimacsTest, SbmcProblemsPerBoundAgreeWithMinisatAndPicosat) {
  std::mt19937 rng(8);
  declare(3, 1);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 9; ++round) {
    BeFsm* f = machine(random_prop(rng), tt(), random_trans(rng));
    node_ptr bad = rng() % 2 ? mk(F, random_prop(rng)) : mk(G, mk(F, mk(O, random_prop(rng))));
    const std::string templ = dir + "/s" + std::to_string(round) + "_k@k_l@l";
    const int l = round % 3 == 0 ? Bmc_Utils_GetNoLoopback() : round % 3 == 1 ? Bmc_Utils_GetAllLoopbacks() : -1;
    BmcReport r = report("p");
    ASSERT_EQ(Sbmc_ltl_run(r, f, bad, 5, l, true, true, BMC_DUMP_DIMACS, templ.c_str()), 0);
    const std::string text = out.take();
    err.take();
    const int last = r.verdict == BMC_VERDICT_FALSE ? r.verdict_bound : 5;
    for (int k = l == -1 ? 1 : 0; k <= last; ++k) {
      const std::string path =
          Bmc_expand_dump_filename(env, templ.c_str(), k, Bmc_Utils_RelLoop2AbsLoop(l, k), -1) + ".dimacs";
      const bool engine_sat = r.verdict == BMC_VERDICT_FALSE && k == r.verdict_bound;
      EXPECT_EQ(decide(path), engine_sat ? 10 : 20) << path << "\n" << text;
      (engine_sat ? sat : unsat)++;
    }
  }
  EXPECT_GT(sat, 2);
  EXPECT_GT(unsat, 10);
}

TEST_F(BmcDimacsTest, InvariantProblemsAgreeWithMinisatAndPicosat) {
  std::mt19937 rng(17);
  declare(3, 0);
  for (int round = 0; round < 10; ++round) {
    BeFsm* f = machine(random_prop(rng), tt(), random_trans(rng));
    node_ptr p = mk(OR, random_prop(rng), random_prop(rng));
    const std::string templ = dir + "/inv" + std::to_string(round);
    BmcReport r = report("invariant p");
    Bmc_invar_run_classic(r, f, p, true, BMC_DUMP_DIMACS, templ.c_str());
    out.take();
    EXPECT_EQ(decide(templ + ".dimacs"), r.verdict == BMC_VERDICT_TRUE ? 20 : 10);
    /* Een-Sorensson: base and step files of the last bound tried */
    BmcReport q = report("invariant p");
    const int res = Bmc_invar_run_een_sorensson(q, f, p, Bmc_uniqueness_vars_of_encoder(enc), 3, BMC_DUMP_DIMACS,
                                                templ.c_str(), false, true);
    out.take();
    const int base = decide(templ + "_base.dimacs");
    EXPECT_EQ(base == 10, res == BMC_INVAR_FALSE);
    if (res != BMC_INVAR_FALSE) {
      EXPECT_EQ(decide(templ + "_step.dimacs") == 20, res == BMC_INVAR_PROVED);
    }
  }
}

TEST_F(BmcDimacsTest, FileNameMacros) {
  OptsHandler_set_option_value(opts, "input_file", "/some/dir/m.v2.smv");
  EXPECT_EQ(Bmc_expand_dump_filename(env, "@f_k@k_l@l_n@n", 10, Bmc_Utils_GetAllLoopbacks(), 3), "m_k10_l*_n3");
  EXPECT_EQ(Bmc_expand_dump_filename(env, "@f_invar_n@n", 1, Bmc_Utils_GetNoLoopback(), -1), "m_invar_nundef");
  EXPECT_EQ(Bmc_expand_dump_filename(env, "@@@k", 4, 2, 0), "@4");
  EXPECT_EQ(Bmc_expand_dump_filename(env, "@F.@l", 4, -1, 0), "/some/dir/m.v2.smv.-1");
  /* no fixed limit on the length of a name built from "@F" */
  const std::string longdir(5000, 'd');
  OptsHandler_set_option_value(opts, "input_file", (longdir + "/x.smv").c_str());
  EXPECT_EQ(Bmc_expand_dump_filename(env, "@F@k", 7, 0, 0).size(), longdir.size() + 7);
}

TEST_F(BmcDimacsTest, ConstantProblemsKeepAStrictHeader) {
  declare(1, 0);
  for (be_ptr c : {Be_Truth(be), Be_Falsity(be)}) {
    Be_Cnf* cnf = Be_ConvertToCnf(be, c, 1);
    const std::string path = dir + (Be_IsTrue(be, c) ? "/true.dimacs" : "/false.dimacs");
    ASSERT_EQ(bmc_dump_dimacs_file(enc, cnf, path.c_str(), 0), 0);
    EXPECT_EQ(decide(path), Be_IsTrue(be, c) ? 10 : 20);
    Be_Cnf_destroy(cnf);
  }
  /* an unwritable path gives the warning and no file */
  Be_Cnf* cnf = Be_ConvertToCnf(be, BeEnc_name_to_var(enc, x(0)), 1);
  EXPECT_EQ(bmc_dump_dimacs_file(enc, cnf, (dir + "/none/x.dimacs").c_str(), 0), 1);
  EXPECT_NE(out.take().find("DIMACS dumping aborted."), std::string::npos);
  Be_Cnf_destroy(cnf);
}

}  // namespace
