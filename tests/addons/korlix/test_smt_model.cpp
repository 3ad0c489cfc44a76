// The SMT model of the monolithic environment: the network-to-monolithic
// step builds the environment's global SMT encoder over the monolithic
// machine, and the hybrid add-on's SMT utilities (encoder stacks, resets,
// unsat cores, signs) work over it. Every solver verdict is one the
// framework's BDD engine gives on the same machine (two processes flipping
// their bits together: the bits always agree).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTEvaluator.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"
#include "smt/dpll/dpll_test_util.h"

namespace {

class KorlixSmtModel : public KorlixTest {
 protected:
  void SetUp() override {
    KorlixTest::SetUp();
    build_pipeline();
  }
  void build_pipeline() {
    const std::string model = test_util::source_dir() + "/tests/e2e/korlix/two_proc.smv";
    for (const std::string& line : {"korlix_read_model -i " + model, std::string("korlix_compile_model -d"),
                                    std::string("korlix_async2sync_network"), std::string("korlix_net2mono")})
      ASSERT_EQ(Cmd_execute_command_line(env, line.c_str()), 0) << line << "\n" << err.take();
    mono = KorlixTranslate_get_net2mono_env(env);
    fsm = KorlixTranslate_get_monolithic_fsm(env);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(fsm, nullptr);
    em = static_cast<ExprMgr*>(VamorEnv_get_value(mono, ENV_EXPR_MANAGER));
  }
  /* The invariant of the model, flattened in the monolithic environment. */
  node_ptr property() {
    Prop* p = korlix_prop_db_get(mono, 0);
    return Compile_FlattenExpr(SymbTable_from_env(mono), Prop_get_expr(p), nullptr);
  }
  node_ptr var(const char* process, const char* name) {
    return Compile_ConcatContexts(mono, Compile_ConcatContexts(mono, nullptr, node_env_find_atom(mono, process)),
                                  node_env_find_atom(mono, name));
  }
  /* INIT, INVAR and TRANS of the monolithic machine (untimed: the current
     state at step 0, the next at step 1). */
  node_ptr machine() {
    node_ptr m = ExprMgr_true(em);
    for (node_ptr part : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm)})
      if (part != nullptr) m = ExprMgr_and(em, m, part);
    return m;
  }
  /* Whether the conjunction is satisfiable, asked in a fresh backtrack
     point of the encoder. */
  int satisfiable(DrevEnc* enc, node_ptr e) {
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, e);
    const int answer = DrevEnc_solve(enc);
    DrevEnc_pop_backtrack_point(enc);
    return answer;
  }

  VamorEnv* mono = nullptr;
  SexpFsm* fsm = nullptr;
  ExprMgr* em = nullptr;
};

TEST_F(KorlixSmtModel, NetToMonoBuildsTheGlobalEncoder) {
  EXPECT_EQ(err.take().find("could not be built"), std::string::npos);
  EXPECT_EQ(DrevPkg_check_smt_model_built(mono, nullptr), 0);
  DrevEnc* enc = DrevEnc_get_global_encoding(mono);
  ASSERT_NE(enc, nullptr);
  EXPECT_TRUE(BaseEnc_layer_occurs(DrevEnc_as_base_enc(enc), "model"));
  EXPECT_GE(DrevEnc_get_max_time(enc), 1);
  // Traces of the monolithic environment show defines through it.
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR));
  auto* evaluator = dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces));
  ASSERT_NE(evaluator, nullptr);
  EXPECT_EQ(evaluator->enc, enc);
  // The main environment has no SMT model of its own.
  EXPECT_EQ(DrevEnc_get_global_encoding(env), nullptr);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 1);
  EXPECT_EQ(static_cast<SexpFsm*>(VamorEnv_get_value(mono, ENV_SEXP_FSM)), fsm);
}

TEST_F(KorlixSmtModel, GlobalEncoderEncodesTheMonolithicMachine) {
  DrevEnc* enc = DrevEnc_get_global_encoding(mono);
  ASSERT_NE(enc, nullptr);
  const node_ptr p = property();
  EXPECT_EQ(satisfiable(enc, machine()), 1);
  // The invariant holds initially and after one step; the single bit does
  // not (it flips on the synchronised event).
  EXPECT_EQ(satisfiable(enc, ExprMgr_and(em, SexpFsm_get_init(fsm), ExprMgr_not(em, p))), 0);
  EXPECT_EQ(
      satisfiable(enc, ExprMgr_and(em, machine(), ExprMgr_not(em, ExprMgr_next(em, p, SymbTable_from_env(mono))))), 0);
  EXPECT_EQ(satisfiable(enc, ExprMgr_and(em, machine(), ExprMgr_next(em, var("p1", "s"), SymbTable_from_env(mono)))),
            1);
  EXPECT_EQ(satisfiable(enc, ExprMgr_and(em, SexpFsm_get_init(fsm), var("p1", "s"))), 0);
}

/* z3's answer ("sat", "unsat") to the encoder's SMT-LIB v2 script of the
   formula. */
std::string z3_answer(DrevEnc* enc, node_ptr formula, const std::string& dir) {
  const std::string path = dir + "/query.smt2";
  FILE* f = std::fopen(path.c_str(), "w");
  char name[] = "query";
  char* names[] = {name};
  DrevEnc_write_smtlib2_script(enc, 1, &formula, names, f);
  std::fclose(f);
  std::ifstream in(path);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (script.find("(check-sat)") == std::string::npos) std::ofstream(path, std::ios::app) << "(check-sat)\n";
  std::string out;
  dpll_test::run_program({"z3", "-smt2", path}, &out);
  // The answer is z3's last line.
  std::istringstream lines(out);
  std::string line, last;
  while (std::getline(lines, line))
    if (!line.empty()) last = line;
  return last;
}

TEST_F(KorlixSmtModel, ZThreeAgreesWithTheEncodedMachine) {
  DrevEnc* enc = DrevEnc_get_global_encoding(mono);
  ASSERT_NE(enc, nullptr);
  const node_ptr p = property();
  SymbTable* st = SymbTable_from_env(mono);
  const node_ptr one_step_bad = ExprMgr_and(em, machine(), ExprMgr_not(em, ExprMgr_next(em, p, st)));
  const node_ptr one_step_flip = ExprMgr_and(em, machine(), ExprMgr_next(em, var("p1", "s"), st));
  EXPECT_EQ(z3_answer(enc, one_step_bad, dir), "unsat");
  EXPECT_EQ(satisfiable(enc, one_step_bad), 0);
  EXPECT_EQ(z3_answer(enc, one_step_flip, dir), "sat");
  EXPECT_EQ(satisfiable(enc, one_step_flip), 1);
}

TEST_F(KorlixSmtModel, EncoderStacksResetsAndUnsatCores) {
  SymbTable* st = SymbTable_from_env(mono);
  DrevEnc* enc = kor_lix_utils_create_drev_enc(st, true, false, false, nullptr);
  ASSERT_NE(enc, nullptr);
  EXPECT_NE(DrevEnc_get_bdd_encoding(enc), DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono)));
  const node_ptr init = SexpFsm_get_init(fsm);
  const node_ptr s1 = var("p1", "s");
  ASSERT_EQ(DrevEnc_assert_expr(enc, init), 0);
  ASSERT_EQ(DrevEnc_assert_expr(enc, s1), 0);
  // Both formulas come back, converted (timed at step 0), in one conjunction.
  const node_ptr asserted = kor_lix_utils_get_asserted_formulas_checked(enc);
  EXPECT_EQ(DrevEnc_solve(enc), 0);
  // The core, asserted alone in a fresh encoder, is unsatisfiable as well,
  // and so is what was asserted.
  const node_ptr core = kor_lix_utils_get_unsat_core(enc);
  EXPECT_FALSE(ExprMgr_is_true(em, core));
  DrevEnc* judge = DrevEnc_create_default_with_layers(DrevEnc_get_bdd_encoding(enc));
  EXPECT_EQ(satisfiable(judge, core), 0);
  EXPECT_EQ(satisfiable(judge, asserted), 0);
  EXPECT_EQ(satisfiable(judge, ExprMgr_and(em, init, ExprMgr_not(em, s1))), 1);
  DrevEnc_destroy(judge);
  // After a reset nothing is asserted and the same terms solve again.
  kor_lix_utils_reset_drev_enc(enc);
  EXPECT_TRUE(ExprMgr_is_true(em, kor_lix_utils_get_asserted_formulas_checked(enc)));
  ASSERT_EQ(DrevEnc_assert_expr(enc, init), 0);
  EXPECT_EQ(DrevEnc_solve(enc), 1);
  kor_lix_utils_destroy_drev_enc(enc);
  // The symbol table keeps its layers.
  EXPECT_TRUE(SymbTable_has_layer(st, "model"));
}

TEST_F(KorlixSmtModel, SignsThroughTheSolver) {
  DrevEnc* enc = DrevEnc_get_global_encoding(mono);
  ASSERT_NE(enc, nullptr);
  struct Row {
    node_ptr e;
    int sign;
  };
  const Row rows[] = {
      {ExprMgr_number(em, 0), 0},
      {ExprMgr_minus(em, ExprMgr_number(em, 3), ExprMgr_number(em, 3)), 0},
      {ExprMgr_number(em, 7), 1},
      {ExprMgr_unary_minus(em, ExprMgr_number(em, 2)), -1},
      {ExprMgr_minus(em, ExprMgr_number(em, 2), ExprMgr_number(em, 5)), -1},
  };
  for (const Row& r : rows) EXPECT_EQ(kor_lix_utils_sign(enc, mono, r.e), r.sign);
}

TEST_F(KorlixSmtModel, ResetAndReadingAgainLeaveNoEncoderBehind) {
  VamorCore_reset(env);
  EXPECT_EQ(KorlixTranslate_get_net2mono_env(env), nullptr);
  EXPECT_EQ(DrevEnc_get_global_encoding(env), nullptr);
  build_pipeline();
  EXPECT_EQ(DrevPkg_check_smt_model_built(mono, nullptr), 0);
  EXPECT_NE(DrevEnc_get_global_encoding(mono), nullptr);
}

}  // namespace
