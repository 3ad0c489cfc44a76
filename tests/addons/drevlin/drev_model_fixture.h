// A model read, flattened and encoded through the shell commands, its
// expression state machine, an SMT encoder over its BDD encoder with the
// model's layers committed, and the judges the SMT add-on tests share:
// z3 and cvc5 run on SMT-LIB v2 dumps of the encoder's formulas.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcLtl.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/fsm/model_fixture.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "smt/dpll/dpll_test_util.h"

/* A counter over an integer driven by an input, a real clock, a
   three-valued enumeration cycling p, q, s and a frozen range, so that every
   kind of variable the trace layout distinguishes is present. */
inline const char* const kMixedModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : 0..2;\n"
    "VAR x : integer; r : real; c : {p, q, s}; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := i ? x + 1 : x + 2;\n"
    "       init(c) := p; next(c) := case c = p : q; c = q : s; TRUE : p; esac;\n"
    "       init(b) := FALSE; next(b) := i;\n"
    "INIT r = 0\n"
    "TRANS next(r) = r + 0.5\n";

class DrevModelTest : public ModelTest {
 protected:
  void TearDown() override {
    if (enc != nullptr) DrevEnc_destroy(enc);
    enc = nullptr;
    // The environment runs the core packages only: the SMT package's quit,
    // which frees the memos its engines keep in the environment, runs here.
    drev_bmc_quit_memos(env);
    ModelTest::TearDown();
  }

  /* Reads and encodes the model and builds the encoder. */
  void build(const std::string& model) {
    load(model);
    if (HasFatalFailure()) return;
    enc = DrevEnc_create_default_with_layers(bdd_enc());
  }

  SexpFsm* fsm() { return static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)); }
  ExprMgr* em() { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
  NodeMgr* nm() { return static_cast<NodeMgr*>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
  TraceMgr_ptr traces() { return TraceMgr_from_env(env); }

  /* A flattened expression of the model ("next expression" syntax). */
  node_ptr expr(const std::string& text) {
    node_ptr e = Compile_parse_next_expression(env, st(), text.c_str());
    EXPECT_NE(e, nullptr) << text << "\n" << err.take();
    return e == nullptr ? nullptr : Compile_FlattenExpr(st(), e, nullptr);
  }
  node_ptr at(const std::string& text, int t) { return drev_bmc_expr_at_time(em(), expr(text), t); }

  /* The answer of our solver to the formula alone: 1 sat, 0 unsat. */
  int solve(node_ptr formula, DrevEnc* e = nullptr) {
    if (e == nullptr) e = enc;
    DrevEnc_reset(e);
    EXPECT_EQ(DrevEnc_assert_expr(e, formula), 0) << drev_last_error_message(DrevEnc_get_solver_env(e));
    return DrevEnc_solve(e);
  }
  /* Whether the formula holds in every assignment. */
  bool valid(node_ptr formula) { return solve(ExprMgr_not(em(), formula)) == 0; }

  /* The formula as an SMT-LIB v2 script asserting it and checking it. */
  std::string smtlib(node_ptr formula) {
    const std::string path = dir + "/q.smt2";
    FILE* f = std::fopen(path.c_str(), "w");
    char name[] = "q";
    char* names[] = {name};
    DrevEnc_write_smtlib2_script(enc, 1, &formula, names, f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string script = ss.str();
    if (script.find("(check-sat)") == std::string::npos) script += "(check-sat)\n";
    return script;
  }
  /* What an outside solver answers to the script: "sat", "unsat" or its
     whole output when it says anything else. */
  std::string judge(const std::string& solver, const std::string& script) {
    const std::string path = dir + "/judge.smt2";
    /* our printer names shared subterms ".def_N", which SMT-LIB reserves
       for solvers (cvc5 refuses them): the judges get them renamed */
    std::string renamed = script;
    for (size_t p = renamed.find(".def_"); p != std::string::npos; p = renamed.find(".def_", p)) renamed[p] = '_';
    std::ofstream(path) << renamed;
    std::string out_text;
    std::vector<std::string> argv = solver == "z3" ? std::vector<std::string>{"z3", "-smt2", path}
                                                   : std::vector<std::string>{"cvc5", "--lang=smt2", path};
    dpll_test::run_program(argv, &out_text);
    std::istringstream lines(out_text);
    std::string line, answer;
    while (std::getline(lines, line))
      if (line == "sat" || line == "unsat") answer = line;
    return answer.empty() ? out_text : answer;
  }
  /* Our answer to the formula checked against z3 and cvc5. */
  void expect_judges_agree(node_ptr formula, const std::string& what) {
    const int ours = solve(formula);
    const std::string script = smtlib(formula);
    const std::string expected = ours == 1 ? "sat" : "unsat";
    for (const char* solver : {"z3", "cvc5"})
      EXPECT_EQ(judge(solver, script), expected) << solver << " on " << what << "\n" << script.substr(0, 2000);
  }

  /* The text of a trace value ("-" when unassigned). */
  std::string value(Trace_ptr t, int step, const std::string& var) {
    node_ptr v = Trace_step_get_value(t, Trace_ith_iter(t, static_cast<unsigned>(step) + 1), expr(var));
    return v == nullptr ? "-" : print(v);
  }
  int int_value(Trace_ptr t, int step, const std::string& var) { return std::stoi(value(t, step, var)); }
  int steps(Trace_ptr t) { return static_cast<int>(Trace_get_length(t)) + 1; }

  DrevEnc* enc = nullptr;
};
