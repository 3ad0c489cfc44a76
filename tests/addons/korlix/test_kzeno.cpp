// K-zeno LTL checking: the candidates of the time factor, the factor's
// constraint (judged by the SMT solver), the wrapper's preconditions and
// the K-zeno model file (parsed by z3).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/ltl/KorlixKzeno.h"
#include "addons/korlix/ltl/KorlixLtlBounds.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/printers.h"
#include "core/wff/ExprMgr.h"
#include "korlix_mono_fixture.h"
#include "smt/dpll/dpll_test_util.h"

namespace {

class KzenoTest : public KorlixMonoTest {
 protected:
  // The heater of the examples (two LTL properties, 3 and 4) untimed with global
  // time, a time variable and one shared delta.
  void untime(const std::string& options) { untime_text(read_source("examples/heater.smv"), options); }
  void untime_text(const std::string& model, const std::string& options) {
    const std::string path = write_file("heater_h.smv", model);
    run_or_stop({"korlix_read_model -i " + path, "korlix_compile_model", "korlix_untime_network " + options,
                 "korlix_async2sync_network", "korlix_net2mono"});
    mono = KorlixTranslate_get_net2mono_env(env);
  }
  std::string print(VamorEnv* e, node_ptr n) {
    char* s = MasterPrinter_sprint_node(static_cast<MasterPrinter*>(VamorEnv_get_value(e, ENV_WFF_PRINTER)), n);
    std::string r = s;
    free(s);
    return r;
  }
};

TEST_F(KzenoTest, FactorCandidatesByMode) {
  untime("-m timed -d");
  KorlixLtlBounds* b = KorlixLtlBounds_create(KorlixTranslate_get_hyb2disc(env));
  std::vector<node_ptr> zero = KorlixLtlBounds_get_factors(b, KORLIX_FACTOR_DEFAULT);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(print(env, zero[0]), "1");
  // The heater's constants are 18, 19, 20, 21 and 22 (and the rates 1):
  // the largest integer only, then 1.
  std::vector<node_ptr> one = KorlixLtlBounds_get_factors(b, KORLIX_FACTOR_CONSTANTS);
  ASSERT_GE(one.size(), 2u);
  EXPECT_EQ(print(env, one[one.size() - 2]), "22");
  EXPECT_EQ(print(env, one.back()), "1");
  // The static guess adds the time bounds of the guards over x, each once.
  std::vector<node_ptr> two = KorlixLtlBounds_get_factors(b, KORLIX_FACTOR_GUESS);
  EXPECT_GT(two.size(), one.size());
  for (size_t i = one.size(); i < two.size(); ++i) {
    for (size_t j = i + 1; j < two.size(); ++j) EXPECT_NE(two[i], two[j]);
    EXPECT_NE(print(env, two[i]).find("room.x"), std::string::npos) << print(env, two[i]);
  }
  // The print command lists the static guess, one bound a line.
  std::string listed = "List of bounds found for the models:\n";
  for (node_ptr f : two) listed += print(env, f) + "\n";
  KorlixLtlBounds_destroy(b);
  out.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "_korlix_print_kzeno_bound"), 0);
  EXPECT_EQ(out.take(), listed);
  const std::string file = dir + "/bounds.txt";
  ASSERT_EQ(Cmd_execute_command_line(env, ("_korlix_print_kzeno_bound -o " + file).c_str()), 0);
  std::ifstream in(file);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), listed);
  const std::string usage =
      "usage: _korlix_print_kzeno_bound [-h] [-o <outfile>]\n\t\t -h Prints the command usage\n\t -o <outfile>\n";
  err.take();
  EXPECT_EQ(Cmd_execute_command_line(env, "_korlix_print_kzeno_bound -h"), 1);
  EXPECT_EQ(err.take(), usage);
  EXPECT_EQ(Cmd_execute_command_line(env, "_korlix_print_kzeno_bound -o /nonexistent/b.txt"), 1);
  EXPECT_EQ(err.take(), "Cannot open file /nonexistent/b.txt!\n" + usage);
}

// The time bounds of the static guess come from the comparisons of the
// invariants and of the guards, under each mode's rates: x <= 10 while x
// rises by 1 is reached after 10 - x; x >= 3 while x rises by 1 to 2, after
// (3 - x) / 2 at the earliest. Flows bounded by rates, exclusive or, and
// comparisons of a conditional term are no trouble: they give what they can
// and the command goes on.
TEST_F(KzenoTest, TimeBoundsOfInvariantsAndGuards) {
  struct Case {
    const char* flow;
    const char* guard;
    std::vector<std::string> bounds;  // some of the printed bounds
  };
  const Case cases[] = {
      {"(on -> der(x) = 1) & (!on -> der(x) = -1)", "x >= 3", {"(10 - c.x) / (1 / f'1/1)", "(3 - c.x) / (1 / f'1/1)"}},
      {"(on -> (der(x) >= 1 & der(x) <= 2)) & (!on -> der(x) = -1)", "x >= 3", {"(3 - c.x) / 2"}},
      {"(on -> der(x) = 1) & (!on -> der(x) = -1)", "(x >= 3 xor on) & (next(on) xnor !on)",
       {"(3 - c.x) / (1 / f'1/1)"}},
      {"(on -> der(x) = 1) & (!on -> der(x) = -1)", "(on ? x : 0) >= 3", {"(10 - c.x) / (1 / f'1/1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow + std::string(" / ") + c.guard);
    TearDown();
    SetUp();
    untime_text(std::string("MODULE Clock\nVAR x : continuous; on : boolean;\nEVENT sw;\nINIT x = 5 & !on\n"
                            "INVAR (on -> x <= 10) & (!on -> x >= 0)\nFLOW ") +
                    c.flow + "\nTRANS EVENT = sw -> (next(on) = !on & next(x) = x & " + c.guard +
                    ")\nMODULE main\nVAR c : Clock;\nLTLSPEC G F c.on\n",
                "-m timed -d");
    out.take();
    ASSERT_EQ(Cmd_execute_command_line(env, "_korlix_print_kzeno_bound"), 0) << err.take();
    const std::string listed = out.take();
    for (const std::string& b : c.bounds) EXPECT_NE(listed.find("\n" + b + "\n"), std::string::npos) << b << "\n" << listed;
  }
}

// The factor is the largest candidate: with 3 and 5 it must be 5.
TEST_F(KzenoTest, TheFactorEqualsTheLargestCandidate) {
  untime("-m timed -d");
  DrevEnc* enc = DrevEnc_get_global_encoding(mono);
  ASSERT_NE(enc, nullptr);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(mono, ENV_EXPR_MANAGER));
  SymbTable* st = SymbTable_from_env(mono);
  for (const std::vector<int>& values : {std::vector<int>{}, {7}, {3, 5}, {5, 3, 4}}) {
    std::vector<node_ptr> candidates;
    int largest = 1;
    for (int v : values) candidates.push_back(ExprMgr_number(em, v));
    if (!values.empty()) largest = *std::max_element(values.begin(), values.end());
    KorlixKzeno* k = KorlixKzeno_create(enc, kor_lix_utils_get_time_name(mono, nullptr), candidates);
    node_ptr c = kor_lix_kzeno_factor_constraint(k);
    node_ptr is_largest = ExprMgr_equal(em, k->factor, ExprMgr_number(em, largest), st);
    DrevEnc_push_backtrack_point(enc);
    ASSERT_EQ(DrevEnc_assert_expr(enc, ExprMgr_and(em, c, ExprMgr_not(em, is_largest))), 0);
    EXPECT_EQ(DrevEnc_solve(enc), 0) << print(mono, c);
    DrevEnc_pop_backtrack_point(enc);
    DrevEnc_push_backtrack_point(enc);
    ASSERT_EQ(DrevEnc_assert_expr(enc, c), 0);
    EXPECT_EQ(DrevEnc_solve(enc), 1) << print(mono, c);
    DrevEnc_pop_backtrack_point(enc);
    KorlixKzeno_destroy(k);
    EXPECT_EQ(SymbTable_get_layer(st, "kzeno_layer"), nullptr);
  }
}

// (A model with LTL properties cannot be untimed with local time at all.)
TEST_F(KzenoTest, PreconditionsOfTheUntiming) {
  struct Case {
    const char* untime;
    const char* message;
  };
  for (const Case& c : {Case{"-m timed -d -n", "KZeno check cannot be applied without a time variable!"},
                        Case{"-m timed", "KZeno check cannot be applied without merging the time variables."}}) {
    SCOPED_TRACE(c.untime);
    TearDown();
    SetUp();
    untime(c.untime);
    err.take();
    EXPECT_EQ(Cmd_execute_command_line(env, "korlix_check_ltl"), 1);
    EXPECT_NE(err.take().find(c.message), std::string::npos);
  }
  // A model compiled as discrete has no time that could diverge.
  TearDown();
  SetUp();
  const std::string path = write_file("d.smv", "MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
                                               "LTLSPEC G F x\n");
  for (const std::string& line : {"korlix_read_model -i " + path, std::string("korlix_compile_model -d"),
                                  std::string("korlix_async2sync_network"), std::string("korlix_net2mono")})
    ASSERT_EQ(Cmd_execute_command_line(env, line.c_str()), 0) << line << err.take();
  err.take();
  EXPECT_EQ(Cmd_execute_command_line(env, "korlix_check_ltl"), 1);
  EXPECT_NE(err.take().find("This algorithm only works if the input model is continuous."), std::string::npos);
}

// The K-zeno model carries the time variable, the factor as the bound of
// the live property, and the factor's constraint; z3 reads it.
TEST_F(KzenoTest, TheKzenoModelFile) {
  untime("-m timed -d");
  const std::string vmt = dir + "/ltl.vmt";
  ASSERT_EQ(Cmd_execute_command_line(env, ("korlix_write_vmt_model -n 3 -c -o " + vmt).c_str()), 0) << err.take();
  std::ifstream in(vmt);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* a : {":kzeno-time-var", ":kzeno-bound 0", ":live-property 0", "factor"})
    EXPECT_NE(text.find(a), std::string::npos) << a << "\n" << text;
  // -c: the factor is the largest constant, 22.
  EXPECT_NE(text.find("22.0"), std::string::npos);
  std::string z3;
  EXPECT_EQ(dpll_test::run_program({"z3", "-smt2", vmt}, &z3), 0) << z3;
  EXPECT_EQ(z3.find("error"), std::string::npos) << z3;
  // The factor's layer goes with the wrapper.
  EXPECT_EQ(SymbTable_get_layer(SymbTable_from_env(mono), "kzeno_layer"), nullptr);
}

}  // namespace
