// Verdict printing and the outside-solver utilities: the fixed texts of
// every verdict, counterexamples only when asked for, whole-text regular
// expressions, whole streams and the RAHD form of formulas.
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/utils/korlixResultUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_symbols_fixture.h"

namespace {

class KorlixResultTest : public KorlixSymbolsTest {
 protected:
  void SetUp() override {
    KorlixSymbolsTest::SetUp();
    SymbLayer* layer = SymbTable_create_layer(st, "model", 3);
    b = var("b");
    x = var("x");
    SymbLayer_declare_state_var(layer, b, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_state_var(layer, x, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  }
  node_ptr var(const char* s) { return flat(s); }
  node_ptr node(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nm, type, l, r); }
  /* A registered trace of `steps` states (steps - 1 transitions); its
     index in the trace manager plus 1. */
  int trace_of(int steps) {
    NodeList_ptr symbols = NodeList_create();
    NodeList_append(symbols, b);
    Trace* t = Trace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    NodeList_destroy(symbols);
    for (int k = 0; k < steps; ++k) {
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, step, b, k % 2 == 0 ? ExprMgr_true(em) : ExprMgr_false(em));
    }
    auto* mgr = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
    return TraceMgr_register_trace(mgr, t) + 1;
  }
  Prop* invariant(int status, int trace) {
    Prop* p = korlix_prop_create(env, node(GE, x, ExprMgr_number(em, 0)), 105);
    Prop_set_status(p, static_cast<Prop_Status>(status));
    Prop_set_trace(p, trace);
    props.push_back(p);
    return p;
  }
  void TearDown() override {
    for (Prop* p : props) Prop_destroy(p);
    KorlixSymbolsTest::TearDown();
  }

  node_ptr b = nullptr, x = nullptr;
  std::vector<Prop*> props;
};

TEST_F(KorlixResultTest, EveryVerdictHasItsText) {
  OptsHandler_set_bool_option_value(opts, "counter_examples", false);
  const int five = trace_of(6);
  struct Case {
    int status, trace, bound;
    std::string text;
  };
  const Case cases[] = {
      {Prop_True, 0, 0, "-- invariant x >= 0  is true\n"},
      {Prop_False, 0, 0, "-- invariant x >= 0  is false.\nThere are no available counter-examples\n"},
      {Prop_False, five, 0, "-- invariant x >= 0  is false, a counter-example of size 5 exists\n"},
      {Prop_Unchecked, 0, 7, "-- invariant x >= 0  is unknown\n--  no proof or counter-example found with bound 7\n"},
      {Prop_Unchecked, five, 7,
       "-- invariant x >= 0  is unknown, but a CANDIDATE counter-example of size 5 exists \n"},
  };
  for (const Case& c : cases) {
    kor_lix_utils_print_mc_result(env, invariant(c.status, c.trace), c.bound);
    EXPECT_EQ(out.take(), c.text);
  }
}

TEST_F(KorlixResultTest, CounterexamplesArePrintedOnlyWhenAskedFor) {
  const int k = trace_of(3);
  OptsHandler_set_bool_option_value(opts, "counter_examples", true);
  kor_lix_utils_print_mc_result(env, invariant(Prop_False, k), 0);
  const std::string text = out.take();
  EXPECT_TRUE(contains(text, "size 2 exists\n-- as demonstrated by the following execution sequence\n")) << text;
  EXPECT_TRUE(contains(text, "b = TRUE")) << text;
  EXPECT_TRUE(contains(text, "b = FALSE")) << text;
  kor_lix_utils_print_mc_result(env, invariant(Prop_Unchecked, k), 0);
  EXPECT_TRUE(contains(out.take(), "CANDIDATE counter-example (it may be spurious!)\n"));
  OptsHandler_set_bool_option_value(opts, "counter_examples", false);
  kor_lix_utils_print_mc_result(env, invariant(Prop_False, k), 0);
  EXPECT_FALSE(contains(out.take(), "execution sequence"));
}

TEST_F(KorlixResultTest, StatisticsAndProcessesGoToTheErrorStream) {
  kor_lix_utils_print_stat(streams, "time", 1.5);
  kor_lix_utils_print_process(env, "p", 3, b);
  EXPECT_EQ(err.take(), "time: 1.500000\nPROCESS p: ID: 3\nPROCESS p NAME: b\n");
  EXPECT_GE(kor_lix_utils_get_user_time(), 0.0);
}

TEST_F(KorlixResultTest, PatternsMatchAnywhereInTheWholeText) {
  EXPECT_TRUE(kor_lix_match_pattern(env, "^(un)?sat$", "unsat"));
  EXPECT_TRUE(kor_lix_match_pattern(env, "sat", "the answer is unsat\n"));
  EXPECT_FALSE(kor_lix_match_pattern(env, "^sat$", "unsat"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { kor_lix_match_pattern(env, "(sat", "sat"); }));
  EXPECT_TRUE(contains(err.take(), "processing regular expression: (sat")) << err.take();
}

TEST_F(KorlixResultTest, ReadStreamReadsPastItsFirstBuffers) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  char* read = kor_lix_utils_read_stream(f);
  EXPECT_EQ(std::string(read), text);
  free(read);
  std::fclose(f);
  f = std::tmpfile();
  read = kor_lix_utils_read_stream(f);
  EXPECT_EQ(std::string(read), "");
  free(read);
  std::fclose(f);
}

TEST_F(KorlixResultTest, RahdFormPushesNegationsIntoRelations) {
  node_ptr three = ExprMgr_number(em, 3);
  struct Case {
    node_ptr in;
    std::string out;
  };
  const Case cases[] = {
      {node(NOT, node(LT, x, three)), "x >= 3"},
      {node(NOT, node(GE, x, three)), "x < 3"},
      {node(NOT, node(EQUAL, x, three)), "x != 3"},
      {node(NOT, node(NOTEQUAL, x, three)), "x = 3"},
      {node(NOT, node(GT, x, three)), "x <= 3"},
      {node(NOT, node(LE, x, three)), "x > 3"},
      {node(NOT, b), "(0 <-> b)"},
      {node(AND, node(NOT, b), node(LE, x, three)), "((0 <-> b) & x <= 3)"},
      {node(BIT, b, NODE_FROM_INT(0)), "b.0 = 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(korlix_utils_expr_to_rahd(env, c.in)), c.out);
  EXPECT_EQ(korlix_utils_expr_to_rahd(env, nullptr), nullptr);
  EXPECT_EQ(korlix_utils_expr_to_rahd(env, node(ARRAY, x, three)), nullptr);
}

/* The output of a program run on a file, or "" when it cannot run. */
std::string run_solver(const std::string& program, const std::string& file) {
  std::string out;
  FILE* p = popen((program + " " + file + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  pclose(p);
  return out;
}

TEST_F(KorlixResultTest, SmtlibDumpsAreWhatTheSolversRead) {
  DrevEnc* enc = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { enc = kor_lix_utils_create_drev_enc(st, false, false, false, nullptr); }))
      << err.take();
  node_ptr three = ExprMgr_number(em, 3);
  // x > 3 & x < 5 & !b is satisfiable (x = 4); x > 3 & x < 4 is not.
  struct Case {
    node_ptr e;
    const char* verdict;
  };
  const Case cases[] = {
      {node(AND, node(AND, node(GT, x, three), node(LT, x, ExprMgr_number(em, 5))), node(NOT, b)), "sat"},
      {node(AND, node(GT, x, three), node(LT, x, ExprMgr_number(em, 4))), "unsat"},
  };
  for (const Case& c : cases) {
    const std::string file = dir + "/q.smt2";
    char* name = kor_lix_utils_dump_smtlib2(enc, c.e, file.c_str(), false, "; heading\n", "(check-sat)\n");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), file);
    free(name);
    FILE* f = std::fopen(file.c_str(), "r");
    char* text = kor_lix_utils_read_stream(f);
    std::fclose(f);
    const std::string dump = text;
    free(text);
    EXPECT_EQ(dump.rfind("; heading\n", 0), 0u) << dump;
    EXPECT_TRUE(contains(dump, "(assert")) << dump;
    // z3 judges the dumped formula.
    const std::string answer = run_solver("z3", file);
    EXPECT_EQ(answer, std::string(c.verdict) + "\n") << dump;
  }
  // Version 1 writes a benchmark.
  const std::string v1 = dir + "/q.smt";
  free(kor_lix_utils_dump_smtlib2(enc, cases[0].e, v1.c_str(), true, "", ""));
  FILE* f = std::fopen(v1.c_str(), "r");
  char* text = kor_lix_utils_read_stream(f);
  std::fclose(f);
  EXPECT_TRUE(contains(text, "(benchmark")) << text;
  free(text);
  // A file that cannot be written is said, not silently skipped.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    kor_lix_utils_dump_smtlib2(enc, cases[0].e, (dir + "/no/such/dir/q.smt2").c_str(), false, "", "");
  }));
  EXPECT_TRUE(contains(err.take(), "Cannot open file")) << err.take();
  // So is a file whose text cannot be written whole (a full device): the
  // query went to the solver cut short.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { kor_lix_utils_dump_smtlib2(enc, cases[0].e, "/dev/full", false, "", ""); }));
  EXPECT_TRUE(contains(err.take(), "Cannot write file /dev/full")) << err.take();
  struct stat st;
  EXPECT_EQ(lstat("/dev/full", &st), 0) << "a device is not removed";
  kor_lix_utils_destroy_drev_enc(enc);
}

using KorlixResultDeathTest = KorlixResultTest;
TEST_F(KorlixResultDeathTest, RahdRefusesANegationItCannotPush) {
  EXPECT_EXIT(korlix_utils_expr_to_rahd(env, node(NOT, node(AND, b, b))), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
