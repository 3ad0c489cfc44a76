// Counterexample traces from SAT models (inputs lead into the next step,
// unassigned values completed, frozen values in the first step) and the
// fairness filter, which keeps every propositional constraint of a list of
// any length.
#include "bmc_fixture.h"
#include "core/bmc/bmcCheck.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcTrace.h"
#include "core/bmc/bmcTraceExec.h"
#include "core/node/NodeList.h"
#include "core/utils/Logger.h"

namespace {

class BmcTraceTest : public BmcTest {};

// The fixed start, the toggle and the two pinned input values leave a single path, so every value
// can be checked exactly: (x0, x1) runs through 01, 11, 00.
TEST_F(BmcTraceTest, ModelBecomesTraceWithInputsInTheNextStep) {
  declare(2, 1);
  /* x0 toggles, x1 copies the input; from x0 = 0, x1 = 1 */
  BeFsm* f = machine(mk(AND, mk(NOT, x(0)), x(1)), tt(),
                     mk(AND, mk(IFF, nx(0), mk(NOT, x(0))), mk(IFF, nx(1), in(0))));
  /* a path of bound 2 whose input is true at time 0 and false at time 1 */
  be_ptr problem = Be_And(be, Bmc_Model_GetPathWithInit(f, 2),
                          Be_And(be, BeEnc_name_to_timed(enc, in(0), 0), Be_Not(be, BeEnc_name_to_timed(enc, in(0), 1))));
  BmcSolver s = bmc_create_solver(env);
  bmc_assert(s.get(), enc, problem);
  ASSERT_EQ(SatSolver_solve_all_groups(s.get()), SAT_OUTCOME_SATISFIABLE);
  NodeList_ptr symbols = NodeList_create();
  for (node_ptr n : {x(0), x(1), in(0)}) NodeList_append(symbols, n);
  Trace_ptr t = Bmc_Utils_generate_cntexample_from_solver(enc, s.get(), problem, 2, "BMC Counterexample", symbols);
  // The length counts transitions, not states: bound 2 means states 0, 1 and 2 but a length of 2.
  ASSERT_EQ(Trace_get_length(t), 2u);
  auto value = [&](int step, node_ptr v) {
    // Trace_ith_iter counts from 1, so step 0 is iterator 1. A null result means the step holds no
    // value for the symbol and is shown as "-".
    node_ptr r = Trace_step_get_value(t, Trace_ith_iter(t, static_cast<unsigned>(step) + 1), v);
    return r == nullptr ? std::string("-") : print(r);
  };
  EXPECT_EQ(value(0, x(0)), "FALSE");
  EXPECT_EQ(value(0, x(1)), "TRUE");
  EXPECT_EQ(value(0, in(0)), "-"); /* no input leads into the first state */
  // The input at time 0 is stored in step 1, beside the x1 it was copied into; the input at time 1
  // likewise appears in step 2, where x1 is FALSE.
  EXPECT_EQ(value(1, in(0)), "TRUE");
  EXPECT_EQ(value(1, x(0)), "TRUE");
  EXPECT_EQ(value(1, x(1)), "TRUE");
  EXPECT_EQ(value(2, in(0)), "FALSE");
  EXPECT_EQ(value(2, x(1)), "FALSE");
  EXPECT_EQ(value(2, x(0)), "FALSE");
  Trace_destroy(t);
  NodeList_destroy(symbols);
}

TEST_F(BmcTraceTest, SatExecutorReplaysCounterexamplesAndRefusesAlteredOnes) {
  declare(3, 1);
  // The fixed seed makes the generator draw the same numbers on each run, so a failing round can
  // be reproduced.
  std::mt19937 rng(8);
  int replayed = 0;
  for (int round = 0; round < 20; ++round) {
    BeFsm* f = machine(random_prop(rng), tt(), random_trans(rng));
    BmcReport r;
    r.env = env;
    OptsHandler_set_bool_option_value(opts, "counter_examples", true);
    NodeList_ptr symbols = NodeList_create();
    for (node_ptr n : {x(0), x(1), x(2), in(0)}) NodeList_append(symbols, n);
    Trace_ptr t = nullptr;
    // The callback stores the trace in t only when the run finds a counterexample; t staying null
    // is how the round later knows that there is nothing to replay.
    r.counterexample = [&](SatSolver_ptr s, BeEnc* e, int k, const char* d) {
      t = Bmc_Utils_generate_cntexample_from_solver(e, s, nullptr, k, d, symbols);
    };
    Bmc_ltl_run(r, f, mk(F, random_prop(rng)), 4, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
    out.take();
    if (t == nullptr) {
      NodeList_destroy(symbols);
      continue;
    }
    SATCompleteTraceExecutor* exec = SATCompleteTraceExecutor_create(f, enc, nullptr);
    // Starts at a value that neither outcome leaves behind: success sets the trace length, a
    // refused first state sets -1.
    int steps = -2;
    EXPECT_TRUE(exec->execute(t, &steps)) << "round " << round << out.take() << err.take();
    EXPECT_EQ(steps, static_cast<int>(Trace_get_length(t)));
    const std::string o = out.take();
    EXPECT_NE(o.find("execution completed successfully.\n"), std::string::npos) << o;
    /* a first state that is not initial */
    TraceIter first = Trace_first_iter(t);
    for (int v = 0; v < 3; ++v) {
      node_ptr val = Trace_step_get_value(t, first, x(v));
      Trace_step_put_value(t, first, x(v), node_get_type(val) == TRUE ? ff() : tt());
      if (!is_init(0)) break;
    }
    // The altered state is read back from the trace, bit v for x(v), so x0 and x2 TRUE give 5. It
    // may happen to be another initial state, and then no refusal can be expected.
    unsigned s0 = 0;
    for (int v = 0; v < 3; ++v)
      if (node_get_type(Trace_step_get_value(t, first, x(v))) == TRUE) s0 |= 1u << v;
    if (!is_init(s0)) {
      EXPECT_FALSE(exec->execute(t, &steps));
      EXPECT_EQ(steps, -1);
      EXPECT_NE(err.take().find("Error: starting state is not initial state\n"), std::string::npos);
      EXPECT_NE(out.take().find("Trace execution failed!\n"), std::string::npos);
    }
    ++replayed;
    SATCompleteTraceExecutor_destroy(exec);
    Trace_destroy(t);
    NodeList_destroy(symbols);
  }
  // Rounds without a counterexample are skipped, so this keeps the test from passing with hardly
  // any replay.
  EXPECT_GT(replayed, 5);
}

TEST_F(BmcTraceTest, FairnessFilterKeepsEveryPropositionalConstraint) {
  declare(2, 0);
  // Any logger already in the environment is taken out first and put back at the end, so the
  // temporary one does not outlive the test there.
  void* old = VamorEnv_has_value(env, ENV_LOGGER) ? VamorEnv_remove_value(env, ENV_LOGGER) : nullptr;
  FILE* lf = std::tmpfile();
  Logger* logger = Logger_create(lf);
  VamorEnv_set_value(env, ENV_LOGGER, logger);
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  /* 3000 constraints (more than the 2047 an index table of fixed size
     could hold), the temporal ones at 1, 2500 and 2999 */
  node_ptr list = nullptr;
  // Consing from the last index down leaves index 0 at the head, so list positions match the
  // indexes expected in the log.
  for (int i = 2999; i >= 0; --i) {
    // Apart from the three temporal entries, odd indexes hold x0 and even ones x1, which lets the
    // checks below tell which entry was dropped.
    node_ptr f = (i == 1 || i == 2500 || i == 2999) ? mk(F, x(0)) : (i % 2 ? x(0) : x(1));
    list = NodeMgr_cons(nodemgr, f, list);
  }
  node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, list);
  int n = 0;
  for (node_ptr l = kept; l != nullptr; l = cdr(l), ++n) EXPECT_NE(node_get_type(car(l)), F);
  // 3000 entries less the 3 temporal ones.
  EXPECT_EQ(n, 2997);
  EXPECT_EQ(car(kept), x(1));
  EXPECT_EQ(car(cdr(kept)), x(1)); /* index 2: index 1 was dropped */
  std::fflush(lf);
  // Reading starts from the beginning of the same stream the logger wrote to, hence the flush and
  // rewind.
  std::rewind(lf);
  std::string log;
  for (int ch; (ch = std::fgetc(lf)) != EOF;) log += static_cast<char>(ch);
  EXPECT_NE(log.find("3 offending fairness formulae contain one or more temporal operators."), std::string::npos);
  EXPECT_NE(log.find("indexes [1, 2500, 2999]"), std::string::npos);
  VamorEnv_remove_value(env, ENV_LOGGER);
  Logger_destroy(logger);
  if (old != nullptr) VamorEnv_set_value(env, ENV_LOGGER, old);
}

}  // namespace
