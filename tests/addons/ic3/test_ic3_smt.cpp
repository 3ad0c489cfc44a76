// IC3 over SMT terms through the engines' C interface.
//
// Judges: the framework's BDD engine gives every verdict on the finite
// models; every counterexample is replayed by the BDD trace executor; the
// model file written for a property is read back by the engines' driver
// (ic3-check) with the same verdict, and z3 parses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/ic3/ic3Smt.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "smt/dpll/dpll_test_util.h"
#include "test_paths.h"

namespace {

// x counts 0..5 and wraps; an input i chooses whether b flips; f is a
// frozen parameter that y copies.
//  - x != 4 fails (fifth state); x < 6 holds;
//  - y = f holds (y starts at f and keeps its value);
//  - !(x = 2 & b) fails: b can flip at every step;
//  - (x = 3) -> !i fails: an input in the invariant.
const char* const kModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : boolean;\n"
    "VAR x : 0..5; b : boolean; y : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 6;\n"
    "       init(b) := FALSE; next(b) := i ? !b : b;\n"
    "       init(y) := f; next(y) := y;\n"
    "INVARSPEC x != 4\n"
    "INVARSPEC x < 6\n"
    "INVARSPEC y = f\n"
    "INVARSPEC !(x = 2 & b)\n"
    "INVARSPEC (x = 3) -> !i\n";

// An integer counter: refused by the concrete engine's language check.
const char* const kInteger =
    "MODULE main\n"
    "VAR n : integer;\n"
    "ASSIGN init(n) := 0; next(n) := n + 1;\n"
    "INVARSPEC n >= 0\n";

class Ic3SmtTest : public AddonsEnvTest {
 protected:
  void build(const std::string& model, bool finite = true) {
    ASSERT_EQ(read_model(model), 0) << err.take();
    ASSERT_EQ(Cmd_execute_command_line(env, "encode_variables"), 0) << err.take();
    if (!finite) return;
    for (const char* c : {"build_boolean_model", "build_model"})
      ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
  }
  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr prop(int i) { return PropDb_get_prop_at_index(db(), i); }
  std::vector<Prop_Status> bdd_verdicts() {
    EXPECT_EQ(Cmd_execute_command_line(env, "check_invar"), 0) << err.take();
    std::vector<Prop_Status> r;
    for (int i = 0; i < PropDb_get_size(db()); ++i) {
      r.push_back(Prop_get_status(prop(i)));
      Prop_set_status(prop(i), Prop_Unchecked);
      Prop_set_trace(prop(i), 0);
    }
    return r;
  }
  void replay(Prop_ptr p) {
    ASSERT_GT(Prop_get_trace(p), 0);
    Trace_ptr t = TraceMgr_get_trace_at_index(TraceMgr_from_env(env), Prop_get_trace(p) - 1);
    PartialTraceExecutor* exec = TraceMgr_get_default_partial_trace_executor(TraceMgr_from_env(env));
    NodeList_ptr language = SexpFsm_get_symbols_list(static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)));
    int steps = 0;
    Trace_ptr run = PartialTraceExecutor_execute(exec, t, language, &steps);
    ASSERT_NE(run, nullptr) << out.take() << err.take();
    Trace_destroy(run);
  }
};

TEST_F(Ic3SmtTest, ConcreteIc3GivesTheBddVerdictsWithReplayedTraces) {
  build(kModel);
  const std::vector<Prop_Status> expected = bdd_verdicts();
  Ic3SmtOptions o;
  Ic3_options_init(&o, env);
  o.build_trace = true;
  o.engine_mode = 0;
  for (int i = 0; i < PropDb_get_size(db()); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Ic3_smt_check_invar(env, prop(i), &o, nullptr, nullptr), 0) << out.take() << err.take();
    EXPECT_EQ(Prop_get_status(prop(i)), expected[i]);
    if (Prop_get_status(prop(i)) == Prop_False) replay(prop(i));
  }
  // x != 4: x = 0 .. 4, four transitions.
  Trace_ptr t = TraceMgr_get_trace_at_index(TraceMgr_from_env(env), Prop_get_trace(prop(0)) - 1);
  EXPECT_GE(Trace_get_length(t), 4u);
}

TEST_F(Ic3SmtTest, LanguageCheckAndHooks) {
  build(kInteger, false);
  Ic3SmtOptions o;
  Ic3_options_init(&o, env);
  o.engine_mode = 0;
  EXPECT_EQ(Ic3_smt_check_invar(env, prop(0), &o, nullptr, nullptr), 1);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  // A hook that initialises the engine itself (255) keeps the check from
  // initialising it; the hook sees the property's index.
  struct Seen {
    int index = -7;
    int calls = 0;
  } seen;
  auto hook = [](drev_ic3_handle** h, DrevEnc_ptr, int index, void* datum) {
    auto* s = static_cast<Seen*>(datum);
    s->index = index;
    ++s->calls;
    return drev_ic3_init(*h, 4) == 0 ? 255 : -1;  // bounded model checking
  };
  o.engine_mode = 1;
  o.max_frames = 5;
  TearDown();
  SetUp();
  build(kModel);
  EXPECT_EQ(Ic3_smt_check_invar(env, prop(0), &o, hook, &seen), 0) << out.take() << err.take();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.index, 0);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
}

// A hook that cannot complete the set-up of a k-liveness check (the K-zeno
// constraint, say) stops the check: running without it would check another
// problem.
TEST_F(Ic3SmtTest, AFailingSetUpStopsTheLivenessCheck) {
  build(std::string(kModel) + "LTLSPEC G F x = 0\n");
  Prop_ptr ltl = nullptr;
  for (int i = 0; i < PropDb_get_size(db()); ++i)
    if (Prop_get_type(prop(i)) == Prop_Ltl) ltl = prop(i);
  ASSERT_NE(ltl, nullptr);
  Ic3SmtOptions o;
  Ic3_options_init_klive(&o, env);
  int calls = 0;
  auto failing = [](drev_ic3_handle**, DrevEnc_ptr, int, void* datum) {
    ++*static_cast<int*>(datum);
    return -3;
  };
  EXPECT_EQ(Ic3_smt_check_ltl_klive(env, ltl, &o, failing, &calls), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Prop_get_status(ltl), Prop_Unchecked);
  EXPECT_NE(err.take().find("could not be set up for the check (error -3)"), std::string::npos);
  // Nor is such a model written.
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  EXPECT_EQ(Ic3_smt_dump_model(env, ltl, f, failing, &calls), 1);
  std::fclose(f);
  EXPECT_EQ(size, 0u);
  std::free(text);
  EXPECT_EQ(calls, 2);
  EXPECT_NE(err.take().find("could not be set up for the model (error -3)"), std::string::npos);
}

TEST_F(Ic3SmtTest, ModelFilesReadBackWithTheSameVerdict) {
  build(kModel);
  const std::vector<Prop_Status> expected = bdd_verdicts();
  for (int i = 0; i < PropDb_get_size(db()); ++i) {
    SCOPED_TRACE(i);
    const std::string path = dir + "/p" + std::to_string(i) + ".vmt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_EQ(Ic3_smt_dump_model(env, prop(i), f, nullptr, nullptr), 0);
    std::fclose(f);
    std::string text;
    const int rc = dpll_test::run_program({test_util::bin_dir() + "/ic3-check", path}, &text);
    EXPECT_EQ(rc, expected[i] == Prop_True ? 0 : 1) << text;
    text.clear();
    EXPECT_EQ(dpll_test::run_program({"z3", "-smt2", path}, &text), 0) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
  }
  // The named script of INIT, TRANS, PROPERTY and the frozen parameter.
  const std::string script = dir + "/ts.smt2";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_EQ(Ic3_smt_dump_smtlib2(env, prop(2), f), 0);
  std::fclose(f);
  std::ifstream in(script);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name : {":named init", ":named trans", ":named property", ":named param1"})
    EXPECT_NE(body.find(name), std::string::npos) << name << "\n" << body;
}

}  // namespace
