// Parameter synthesis by both IC3 methods on a finite machine with two
// frozen Boolean parameters. Judge: the framework's BDD engine decides, for
// every parameter valuation v, whether the property holds from the initial
// states with v (the invariant "v -> property"); the region must hold at v
// exactly then (the invariant "v -> region" over the frozen variables).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/param/param.h"
#include "core/compile/flattening/Flattener.h"
#include "core/node/printers/printers.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"

namespace {

// x climbs while p holds and falls while q holds (p first).
const char* const kProps[] = {
    "x < 2",            // x reaches 2 exactly when p: safe for !p
    "!(x = 1 & !q)",    // x reaches 1 exactly when p: safe for !p | q
    "x <= 3",           // every valuation
    "x = 0 | p",        // x moves only when p: every valuation
};

std::string model() {
  std::string m =
      "MODULE main\n"
      "FROZENVAR p : boolean; q : boolean;\n"
      "VAR x : 0..3;\n"
      "ASSIGN init(x) := 0;\n"
      "       next(x) := case p & x < 3 : x + 1; q & x > 0 : x - 1; TRUE : x; esac;\n";
  for (const char* p : kProps) m += std::string("INVARSPEC ") + p + "\n";
  return m;
}

class ParamSynthesisTest : public AddonsEnvTest {
 protected:
  void SetUp() override { load(model()); }
  // The finite machine with its parameters p and q.
  void load(const std::string& text) {
    AddonsEnvTest::SetUp();
    ASSERT_EQ(read_model(text), 0) << err.take();
    for (const char* c : {"encode_variables", "build_boolean_model", "build_model"})
      ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
    params = NodeList_create();
    for (const char* name : {"p", "q"}) {
      node_ptr parsed = nullptr;
      ASSERT_EQ(Parser_read_simple_expr_from_string(env, name, &parsed), 0);
      NodeList_append(params, Compile_FlattenExpr(static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)),
                                                  car(parsed), nullptr));
    }
  }
  void TearDown() override {
    if (params != nullptr) NodeList_destroy(params);
    AddonsEnvTest::TearDown();
  }
  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr prop(int i) { return PropDb_get_prop_at_index(db(), i); }
  // The BDD engine's verdict on a new invariant.
  bool holds(const std::string& formula) {
    EXPECT_EQ(Cmd_execute_command_line(env, ("check_invar -p \"" + formula + "\"").c_str()), 0) << err.take();
    return Prop_get_status(prop(PropDb_get_size(db()) - 1)) == Prop_True;
  }
  std::string text(node_ptr n) {
    char* s = MasterPrinter_sprint(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string r = s;
    std::free(s);
    return r;
  }
  NodeList_ptr params = nullptr;
};

TEST_F(ParamSynthesisTest, RegionIsExactlyTheSafeValuations) {
  for (int method : {0, 1}) {
    for (int i = 0; i < static_cast<int>(std::size(kProps)); ++i) {
      SCOPED_TRACE("method " + std::to_string(method) + ", " + kProps[i]);
      ParamOptions o;
      o.method = method;
      node_ptr region = Param_compute_region(env, prop(i), params, o, 0);
      ASSERT_NE(region, nullptr) << err.take();
      const std::string r = text(region);
      for (const char* v : {"p & q", "p & !q", "!p & q", "!p & !q"}) {
        const bool safe = holds(std::string("(") + v + ") -> (" + kProps[i] + ")");
        EXPECT_EQ(holds(std::string("(") + v + ") -> (" + r + ")"), safe) << v << " and the region " << r;
      }
      EXPECT_EQ(Prop_get_status(prop(i)), Prop_Unchecked) << "synthesis gives no verdict";
    }
  }
}

// Without the sign kept, the region of the negated property comes back
// negated: NOT (x <= 3) fails for every valuation, so the answer is TRUE.
TEST_F(ParamSynthesisTest, NegatedPropertyGivesTheNegatedRegion) {
  for (int method : {0, 1}) {
    ParamOptions o;
    o.method = method;
    o.keep_sign = false;
    node_ptr region = Param_compute_region(env, prop(2), params, o, 0);
    ASSERT_NE(region, nullptr) << err.take();
    EXPECT_TRUE(holds(text(region))) << text(region);
  }
}

// A model the parametric engines refuse (a bit-vector word beside an
// integer parameter): the computation stops with the engine's reason and no
// region; the plain engine is not run in its place.
using ParamSetUpTest = AddonsEnvTest;

TEST_F(ParamSetUpTest, RefusedSetUpGivesNoRegion) {
  ASSERT_EQ(read_model("MODULE main\nFROZENVAR n : integer;\nVAR w : unsigned word[3];\n"
                       "ASSIGN init(w) := 0ud3_0; next(w) := w + 0ud3_1;\n"
                       "INVARSPEC w != 0ud3_5 | n > 0\n"),
            0)
      << err.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "encode_variables"), 0) << err.take();
  node_ptr parsed = nullptr;
  ASSERT_EQ(Parser_read_simple_expr_from_string(env, "n", &parsed), 0);
  NodeList_ptr params = NodeList_create();
  NodeList_append(params, Compile_FlattenExpr(static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)),
                                              car(parsed), nullptr));
  ParamOptions o;
  Prop_ptr p = PropDb_get_prop_at_index(static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)), 0);
  EXPECT_EQ(Param_compute_region(env, p, params, o, 0), nullptr);
  NodeList_destroy(params);
  EXPECT_NE(err.take().find("The IC3 engine could not be set up for parameter synthesis: model features "
                            "incompatible with parameter synthesis\n"),
            std::string::npos);
}

TEST_F(ParamSynthesisTest, CardinalityBoundIsRefusedByTheSmtMethod) {
  ParamOptions o;
  o.method = 1;
  EXPECT_EQ(Param_compute_region(env, prop(0), params, o, 1), nullptr);
  EXPECT_NE(err.take().find("Cardinality bound not yet supported\n"), std::string::npos);
}

}  // namespace

namespace {

// LTL properties monotonic in the frozen Boolean parameters p and q (more
// parameters true never breaks them). With p or q the error e can never be
// raised; with p or q x keeps coming back to true; only with both is y
// true for ever (otherwise the input toggles it); w is raised at step 3
// unless p or q.
const char* const kLtlProps[] = {
    "G !e",          // p | q
    "G F x",         // p | q
    "F G y",         // p & q
    "G (e -> X e)",  // every valuation
    "F G FALSE",     // none
    "G !w",          // p | q
};

std::string ltl_model() {
  std::string m =
      "MODULE main\n"
      "FROZENVAR p : boolean; q : boolean; n : 0..3;\n"
      "IVAR i : boolean;\n"
      "VAR e : boolean; x : boolean; y : boolean;\n"
      "ASSIGN init(e) := FALSE; next(e) := e | (i & !p & !q);\n"
      "       init(x) := FALSE; next(x) := p ? !x : (q ? TRUE : x);\n"
      "       init(y) := FALSE; next(y) := (p & q) ? TRUE : (i ? !y : y);\n"
      "VAR a : boolean; b : boolean; w : boolean;\n"
      "ASSIGN init(a) := FALSE; next(a) := TRUE; init(b) := FALSE; next(b) := a;\n"
      "       init(w) := FALSE; next(w) := w | (b & !p & !q);\n";
  for (const char* p : kLtlProps) m += std::string("LTLSPEC ") + p + "\n";
  return m;
}

class ParamLtlTest : public ParamSynthesisTest {
 protected:
  void SetUp() override { load(ltl_model()); }
  // The BDD LTL checker's verdict on a new property.
  bool holds_ltl(const std::string& formula) {
    EXPECT_EQ(Cmd_execute_command_line(env, ("check_ltlspec -p \"" + formula + "\"").c_str()), 0) << err.take();
    return Prop_get_status(prop(PropDb_get_size(db()) - 1)) == Prop_True;
  }
};

// Methods 2 (BMC up to "bmc_length") and 3 (BMC, then IC3 looks for a
// counterexample outside the region): for every valuation v the region
// holds at v exactly when the property holds under v, both judged by the
// BDD LTL checker; the property itself gets no verdict. The solutions are
// read from the solver's model whether or not traces are kept.
TEST_F(ParamLtlTest, BmcRegionIsExactlyTheGoodValuations) {
  for (bool counter_examples : {true, false}) {
    OptsHandler_set_bool_option_value(opts, "counter_examples", counter_examples);
    for (int method : {2, 3}) {
      for (int i = 0; i < static_cast<int>(std::size(kLtlProps)); ++i) {
        SCOPED_TRACE("method " + std::to_string(method) + ", " + kLtlProps[i] +
                     (counter_examples ? "" : ", no counterexamples"));
        ParamOptions o;
        o.method = method;
        o.monotonic = true;
        o.bmc_flag = true;
        node_ptr region = Param_compute_region(env, prop(i), params, o, 0);
        ASSERT_NE(region, nullptr) << err.take();
        const std::string r = text(region);
        for (const char* v : {"p & q", "p & !q", "!p & q", "!p & !q"}) {
          const bool good = holds_ltl(std::string("(") + v + ") -> (" + kLtlProps[i] + ")");
          EXPECT_EQ(holds_ltl(std::string("(") + v + ") -> (" + r + ")"), good) << v << " and the region " << r;
        }
        EXPECT_EQ(Prop_get_status(prop(i)), Prop_Unchecked) << "synthesis gives no verdict";
      }
    }
  }
}

// With a bound too short for the counterexample of G !w (three steps),
// method 2 misses the bad valuation !p & !q; the IC3 check of method 3
// finds it and the region is exact again.
TEST_F(ParamLtlTest, CompletenessCheckFindsWhatTheBoundMissed) {
  OptsHandler_set_int_option_value(opts, "bmc_length", 2);
  ParamOptions o;
  o.monotonic = true;
  o.bmc_flag = true;
  for (int method : {2, 3}) {
    o.method = method;
    node_ptr region = Param_compute_region(env, prop(5), params, o, 0);
    ASSERT_NE(region, nullptr) << err.take();
    EXPECT_EQ(holds_ltl("(!p & !q) -> (" + text(region) + ")"), method == 2) << text(region);
    EXPECT_TRUE(holds_ltl("(p | q) -> (" + text(region) + ")")) << text(region);
  }
}

// The blocked sets are read off false Boolean parameters: a numeric one is
// refused with its name, and no region is given.
TEST_F(ParamLtlTest, NumericParameterIsRefused) {
  node_ptr parsed = nullptr;
  ASSERT_EQ(Parser_read_simple_expr_from_string(env, "n", &parsed), 0);
  NodeList_append(params, Compile_FlattenExpr(static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)),
                                              car(parsed), nullptr));
  ParamOptions o;
  o.method = 2;
  o.monotonic = true;
  o.bmc_flag = true;
  EXPECT_EQ(Param_compute_region(env, prop(0), params, o, 0), nullptr);
  EXPECT_NE(err.take().find("Parameter synthesis by BMC needs Boolean parameters: n is not one.\n"), std::string::npos);
}

}  // namespace
