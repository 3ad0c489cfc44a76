// The SAT layer over MiniSat: random CNF problems decided against the
// picosat executable on the same DIMACS text (every model checked against
// the clauses), clause groups and their life cycle, constants, assumptions
// and conflicts, polarity modes, and the factory.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/be/be.h"
#include "core/be/cnf.h"
#include "core/node/node_fixture.h"
#include "core/sat/SatMinisat.h"
#include "core/sat/sat.h"
#include "core/utils/Logger.h"
#include "core/utils/utils.h"

namespace {

// Adds a formula manager and a logger to the node environment. Tests build formulas with V and
// random_be, convert them to CNF, hand them to a solver and read the log text back through log.
class SatTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    // Static, so the table outlives SetUp should the option handler keep the pointer. The default
    // method matters: a plain variable then converts to its own literal without clauses, which the
    // model sizes below rely on.
    static const Opts_EnumRec kAlgorithms[] = {{"sheridan", 2}, {"tseitin", 1}};
    OptsHandler_register_enum_option(opts, "rbc_rbc2cnf_algorithm", "tseitin", kAlgorithms, 2, true);
    m = Be_RbcManager_create(env, 0);
    // The logger owns (and closes) its own descriptor of the captured file,
    // unbuffered so that what it logs is there at once.
    FILE* own = fdopen(dup(fileno(log.file())), "a");
    setvbuf(own, nullptr, _IONBF, 0);
    logger = Logger_create(own);
    // Published in the environment, from where the solver layer's messages reach it; TearDown
    // takes it down through the same environment.
    VamorEnv_set_value(env, ENV_LOGGER, logger);
  }
  // Undoes SetUp in reverse: the manager and the logger go while the environment they were created
  // in still exists, and the base fixture goes last.
  void TearDown() override {
    Be_RbcManager_destroy(m);
    Logger_Pkg_quit(env);
    NodeEnvTest::TearDown();
  }
  be_ptr V(int i) { return Be_Index2Var(m, i); }

  /* a random formula over variables 0..n-1 */
  be_ptr random_be(std::mt19937& rng, int n, int depth) {
    // Recursion ends at depth 0, or earlier one time in four, with a variable or its negation. A
    // depth of 4 thus gives at most 16 leaves.
    if (depth == 0 || rng() % 4 == 0) {
      be_ptr v = V(static_cast<int>(rng() % n));
      return rng() % 2 ? v : Be_Not(m, v);
    }
    be_ptr a = random_be(rng, n, depth - 1);
    be_ptr b = random_be(rng, n, depth - 1);
    switch (rng() % 4) {
      case 0: return Be_And(m, a, b);
      case 1: return Be_Or(m, a, b);
      case 2: return Be_Iff(m, a, b);
      default: return Be_Xor(m, a, b);
    }
  }
  Be_Manager* m = nullptr;
  CapturedText log;
  Logger* logger = nullptr;
};

// Builds a clause as the CNF lists hold them, a malloc'd array closed by 0. The test pushes it
// into a clause list and does not free it itself.
int* clause(std::initializer_list<int> l) {
  int* c = static_cast<int*>(std::malloc(sizeof(int) * (l.size() + 1)));
  int k = 0;
  for (int x : l) c[k++] = x;
  c[k] = 0;
  return c;
}

// Copies the clauses without their closing 0. The formula literal is not among them, so a caller
// that wants the formula asserted must add it as a unit clause.
std::vector<std::vector<int>> clauses_of(const Be_Cnf* cnf) {
  std::vector<std::vector<int>> r;
  for (SLIST_FOREACH(Be_Cnf_get_clauses_list(cnf), it)) {
    const int* c = static_cast<const int*>(SlistIter_element(it));
    std::vector<int> cl;
    for (int i = 0; c[i] != 0; ++i) cl.push_back(c[i]);
    r.push_back(cl);
  }
  return r;
}

// Collects the model as signed literals. The list stays with the solver and is not destroyed here.
std::set<int> model_of(SatSolver* s) {
  std::set<int> r;
  for (SLIST_FOREACH(SatSolver_get_model(s), it)) r.insert(static_cast<int>(PTR_TO_INT(SlistIter_element(it))));
  return r;
}

// A clause holds when one of its literals is in the model as given. A variable missing from the
// model satisfies neither of its literals, an empty clause fails, and an empty clause list holds.
bool satisfies(const std::set<int>& model, const std::vector<std::vector<int>>& clauses) {
  for (const auto& c : clauses) {
    bool ok = false;
    for (int l : c) ok = ok || model.count(l) > 0;
    if (!ok) return false;
  }
  return true;
}

/* picosat's answer on a DIMACS text: 10 satisfiable, 20 unsatisfiable. */
int picosat(const std::string& dimacs) {
  // A writable array, because mkstemp puts the real name in place of the X's.
  char path[] = "/tmp/korlix_sat_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  if (write(fd, dimacs.data(), dimacs.size()) != static_cast<ssize_t>(dimacs.size())) return -1;
  close(fd);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    // The verdict is taken from the exit status, so the printed answer is discarded.
    dup2(devnull, 1);
    execlp("picosat", "picosat", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Removed only after the wait, when the child has finished reading it.
  unlink(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SatTest, RandomProblemsAgreeWithPicosatAndModelsSatisfyTheClauses) {
  std::mt19937 rng(7);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 150; ++round) {
    const int n = 3 + static_cast<int>(rng() % 6);
    // Joining two random formulas makes contradictions frequent enough for the unsatisfiable count
    // required at the end.
    be_ptr f = Be_And(m, random_be(rng, n, 4), random_be(rng, n, 4));
    Be_Cnf* cnf = Be_ConvertToCnf(m, f, 1);
    SatSolver* s = Sat_create_solver(env, "minisat");
    ASSERT_NE(s, nullptr);
    // Adding a CNF brings in just its clauses; setting the polarity is what asserts the formula
    // literal. Both steps are needed for the solver to decide f.
    SatSolver_add(s, cnf, SatSolver_get_permanent_group(s));
    SatSolver_set_polarity(s, cnf, 1, SatSolver_get_permanent_group(s));
    const SatOutcome r = SatSolver_solve_all_groups(s);
    auto clauses = clauses_of(cnf);
    const int lit = Be_Cnf_get_formula_literal(cnf);
    std::string dimacs;
    if (lit == INT_MAX) {
      /* constants never reach the solver */
      EXPECT_EQ(r, Be_IsTrue(m, f) ? SAT_OUTCOME_SATISFIABLE : SAT_OUTCOME_UNSATISFIABLE);
    } else {
      // The unit clause does in the DIMACS text what setting polarity 1 did in the solver, so both
      // decide the same problem and the model is checked against the formula literal too.
      clauses.push_back({lit});
      int maxv = 0;
      for (auto& c : clauses)
        for (int l : c) maxv = std::max(maxv, std::abs(l));
      dimacs = "p cnf " + std::to_string(maxv) + " " + std::to_string(clauses.size()) + "\n";
      for (auto& c : clauses) {
        for (int l : c) dimacs += std::to_string(l) + " ";
        dimacs += "0\n";
      }
      const int oracle = picosat(dimacs);
      ASSERT_TRUE(oracle == 10 || oracle == 20) << oracle;
      EXPECT_EQ(r, oracle == 10 ? SAT_OUTCOME_SATISFIABLE : SAT_OUTCOME_UNSATISFIABLE) << dimacs;
      if (r == SAT_OUTCOME_SATISFIABLE) {
        EXPECT_TRUE(satisfies(model_of(s), clauses)) << dimacs;
        ++sat;
      } else {
        ++unsat;
      }
    }
    SatSolver_destroy(s);
    Be_Cnf_destroy(cnf);
  }
  // Guards against a generator whose problems nearly all end the same way. Rounds with a constant
  // formula count for neither side.
  EXPECT_GT(sat, 10);
  EXPECT_GT(unsat, 10);
}

TEST_F(SatTest, GroupsSwitchTheirClausesOnDropAndMakePermanent) {
  SatIncSolver* s = Sat_create_inc_solver(env, "MiniSat");
  const SatGroup perm = SatSolver_get_permanent_group(s);
  EXPECT_EQ(perm, -1);
  // V(0) is permanent and its negation goes into group g, so the two together are unsatisfiable,
  // and leaving g out makes the problem satisfiable again.
  Be_Cnf* a = Be_ConvertToCnf(m, V(0), 1);
  Be_Cnf* na = Be_ConvertToCnf(m, Be_Not(m, V(0)), 1);
  SatSolver_add(s, a, perm);
  SatSolver_set_polarity(s, a, 1, perm);
  const SatGroup g = SatIncSolver_create_group(s);
  EXPECT_GT(g, 0);
  SatSolver_add(s, na, g);
  SatSolver_set_polarity(s, na, 1, g);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_OUTCOME_UNSATISFIABLE);
  Olist* only_g = Olist_create();
  Olist_append(only_g, PTR_FROM_INT(g));
  EXPECT_EQ(SatIncSolver_solve_without_groups(s, only_g), SAT_OUTCOME_SATISFIABLE);
  /* a model never mentions the activation variable */
  const std::set<int> model = model_of(s);
  EXPECT_EQ(model.size(), 1u);
  EXPECT_TRUE(model.count(Be_BeIndex2CnfLiteral(m, 0)));
  /* a destroyed group no longer constrains, and asking for it is unsat */
  SatIncSolver_destroy_group(s, g);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_OUTCOME_SATISFIABLE);
  EXPECT_EQ(SatIncSolver_solve_groups(s, only_g), SAT_OUTCOME_UNSATISFIABLE);
  /* moving a group makes its clauses hold for ever */
  const SatGroup h = SatIncSolver_create_group(s);
  Be_Cnf* b = Be_ConvertToCnf(m, Be_Not(m, V(1)), 1);
  SatSolver_add(s, b, h);
  SatSolver_set_polarity(s, b, 1, h);
  SatIncSolver_move_to_permanent_and_destroy_group(s, h);
  Be_Cnf* pb = Be_ConvertToCnf(m, V(1), 1);
  Slist* assume = Slist_create();
  Slist_push(assume, PTR_FROM_INT(Be_Cnf_get_formula_literal(pb)));
  // The clauses are added but no polarity is set, so V(1) is not asserted by any group. The
  // conflict with the permanent !V(1) arises from the assumption alone.
  SatSolver_add(s, pb, perm);
  EXPECT_EQ(SatSolver_solve_all_groups_assume(s, assume), SAT_OUTCOME_UNSATISFIABLE);
  /* the conflict names the failed assumption as given */
  std::set<int> conflicts;
  for (SLIST_FOREACH(SatSolver_get_conflicts(s), it)) conflicts.insert(static_cast<int>(PTR_TO_INT(SlistIter_element(it))));
  EXPECT_EQ(conflicts, std::set<int>{Be_Cnf_get_formula_literal(pb)});
  Slist_destroy(assume);
  Olist_destroy(only_g);
  for (Be_Cnf* c : {a, na, b, pb}) Be_Cnf_destroy(c);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, ConstantsMarkGroupsWithoutReachingTheSolver) {
  SatIncSolver* s = Sat_create_inc_solver(env, "MiniSat");
  Be_Cnf* t = Be_ConvertToCnf(m, Be_Truth(m), 1);
  Be_Cnf* f = Be_ConvertToCnf(m, Be_Falsity(m), 1);
  ASSERT_EQ(Be_Cnf_get_formula_literal(f), INT_MAX);
  const SatGroup g = SatIncSolver_create_group(s);
  SatSolver_add(s, t, g);
  SatSolver_set_polarity(s, t, 1, g);
  // A false formula with polarity -1 asserts its negation, which is true, so the group stays
  // unmarked. Polarity 1 then marks it, and repeating the call must not enter it twice.
  SatSolver_set_polarity(s, f, -1, g);
  EXPECT_EQ(Olist_get_size(s->unsat_groups), 0);
  SatSolver_set_polarity(s, f, 1, g);
  SatSolver_set_polarity(s, f, 1, g);
  EXPECT_EQ(Olist_get_size(s->unsat_groups), 1);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_OUTCOME_UNSATISFIABLE);
  Olist* gl = Olist_create();
  Olist_append(gl, PTR_FROM_INT(g));
  EXPECT_EQ(SatIncSolver_solve_without_groups(s, gl), SAT_OUTCOME_SATISFIABLE);
  EXPECT_EQ(SatIncSolver_solve_groups(s, gl), SAT_OUTCOME_UNSATISFIABLE);
  /* moving the false group into the permanent one makes everything unsat */
  SatIncSolver_move_to_permanent_and_destroy_group(s, g);
  // Even with no group requested, the permanent group takes part, and it is now false.
  Olist_clear(gl);
  EXPECT_EQ(SatIncSolver_solve_groups(s, gl), SAT_OUTCOME_UNSATISFIABLE);
  Slist* none = Slist_create();
  EXPECT_EQ(SatSolver_solve_all_groups_assume(s, none), SAT_OUTCOME_UNSATISFIABLE);
  Slist_destroy(none);
  Olist_destroy(gl);
  Be_Cnf_destroy(t);
  Be_Cnf_destroy(f);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, PolarityModesChooseTheFirstValueOfFreeVariables) {
  for (int mode : {SAT_POLARITY_TRUE_FIRST, SAT_POLARITY_FALSE_FIRST}) {
    SatSolver* s = Sat_create_solver(env, "MiniSat");
    EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_FALSE_FIRST);
    SatSolver_set_polarity_mode(s, mode);
    EXPECT_EQ(SatSolver_get_polarity_mode(s), mode);
    /* the clause 1 | 2 | 3 over free variables, asserted through the
       formula literal 4: true-first sets all three, false-first only the
       one propagation forces */
    Be_Cnf* c = Be_Cnf_create(V(0));
    Slist_push(Be_Cnf_get_clauses_list(c), clause({-4, 1, 2, 3}));
    // Asserting 4 removes -4 from the clause and leaves 1 | 2 | 3. With false tried first, two
    // variables become false and propagation forces the third to true.
    Be_Cnf_set_formula_literal(c, 4);
    Be_Cnf_set_max_var_index(c, 4);
    Be_Cnf* free_vars = Be_ConvertToCnf(m, Be_Truth(m), 1);
    SatSolver_add(s, c, -1);
    SatSolver_set_polarity(s, c, 1, -1);
    ASSERT_EQ(SatSolver_solve_all_groups(s), SAT_OUTCOME_SATISFIABLE);
    int trues = 0;
    for (int v = 1; v <= 3; ++v) trues += model_of(s).count(v) ? 1 : 0;
    if (mode == SAT_POLARITY_TRUE_FIRST)
      EXPECT_EQ(trues, 3);
    else
      EXPECT_EQ(trues, 1);
    Be_Cnf_destroy(c);
    Be_Cnf_destroy(free_vars);
    SatSolver_destroy(s);
  }
  SatSolver* s = Sat_create_solver(env, "MiniSat");
  // A value of 0 selects the saved phase, while a nonzero one switches to random polarity.
  SatSolver_set_random_mode(s, 0.0);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_SAVED_PHASE);
  SatSolver_set_random_mode(s, 3.5);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_RANDOM);
  SatSolver_destroy(s);
}

TEST_F(SatTest, ModelIsCachedUntilTheNextSolveAndTimedSolvesLog) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  SatSolver* s = Sat_create_solver(env, "mInIsAt");
  EXPECT_STREQ(SatSolver_get_name(s), "MiniSat");
  Be_Cnf* c = Be_ConvertToCnf(m, Be_And(m, V(0), V(1)), 1);
  SatSolver_add(s, c, -1);
  SatSolver_set_polarity(s, c, 1, -1);
  // Empties the capture of what creating the solver logged, so the text taken next belongs to the
  // solve.
  log.take();
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_OUTCOME_SATISFIABLE);
  const std::string l = log.take();
  EXPECT_NE(l.find("Invoking solver 'MiniSat'...\n"), std::string::npos);
  EXPECT_NE(l.find("Solver 'MiniSat' returned after "), std::string::npos);
  // The same pointer on a second call shows that the list is kept by the solver and not rebuilt,
  // so callers must not destroy it.
  Slist* first = SatSolver_get_model(s);
  EXPECT_EQ(SatSolver_get_model(s), first);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_OUTCOME_SATISFIABLE);
  // Three literals: the two variables and the vertex of their conjunction.
  EXPECT_EQ(model_of(s).size(), 3u);
  Be_Cnf_destroy(c);
  SatSolver_destroy(s);
  EXPECT_NE(log.take().find("Destroying a SAT solver instance 'MiniSat'\nDone\n"), std::string::npos);
}

TEST_F(SatTest, FactoryServesMiniSatOnlyAndLogsFailures) {
  EXPECT_STREQ(Sat_normalize_solver_name("MINISAT"), "MiniSat");
  EXPECT_EQ(Sat_normalize_solver_name("zchaff"), nullptr);
  // Each name is followed by a space, the last one too, and the caller frees the string.
  char* all = Sat_available_solvers_string();
  EXPECT_STREQ(all, "MiniSat ");
  std::free(all);
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  log.take();
  EXPECT_EQ(Sat_create_inc_solver(env, "ZChaff"), nullptr);
  EXPECT_EQ(Sat_create_solver(env, "glucose"), nullptr);
  // The whole log is compared, so even the differing space before the dots in the two creation
  // messages is fixed by this test.
  EXPECT_EQ(log.take(),
            "Creating an incremental SAT solver instance 'ZChaff'...\nFailed: 'ZChaff' is not available\n"
            "Creating a SAT solver instance 'glucose' ...\nFailed: 'glucose' is not available\n");
}

}  // namespace
