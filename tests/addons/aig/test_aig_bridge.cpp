// The AIGER bridge and the IC3 library runs over it.
//
// Judges: the framework's BDD engine (check_invar, check_ltlspec) gives the
// verdict of every property on the SMV models; berkeley-abc's pdr judges
// the AIGER files the converter writes and the files it makes itself; every
// counterexample trace is replayed by the BDD trace executor, and the last
// state of a state-only invariant's trace must violate it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/aig/Aig2Smv.h"
#include "addons/aig/Smv2Aig.h"
#include "addons/aig/aigPkg.h"
#include "addons/ic3/ic3Aiger.h"
#include "aiger/aiger.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/wffRewrite.h"
#include "smt/dpll/dpll_test_util.h"

namespace {

// x counts 0..5 and wraps; b alternates F, T, F, T, …
//  - x != 4 fails at the fifth state (x = 4);
//  - x < 6 holds;
//  - !(x = 3 & b) fails: x = 3 in the fourth state, where b = TRUE;
//  - G F x = 0 holds, F G b fails (b keeps alternating),
//    G (x = 2 -> X x = 3) holds, G !(x = 5 & b) fails (x = 5 in the sixth
//    state, where b = TRUE).
const char* const kCounter =
    "MODULE main\n"
    "VAR x : 0..5; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 6; init(b) := FALSE; next(b) := !b;\n"
    "INVARSPEC x != 4\n"
    "INVARSPEC x < 6\n"
    "INVARSPEC !(x = 3 & b)\n"
    "LTLSPEC G F x = 0\n"
    "LTLSPEC F G b\n"
    "LTLSPEC G (x = 2 -> X x = 3)\n"
    "LTLSPEC G !(x = 5 & b)\n";

// An input, a frozen variable and INVAR constraints:
//  - y starts as the frozen f and keeps its value: y = f holds;
//  - c counts modulo 4 when i holds: c = 2 -> !i fails (an input in the
//    invariant: from c = 2 the input may be true);
//  - c != 3 | f fails for f = FALSE;
//  - z is constrained by INVAR only: z != 5 holds, and z != 6 fails.
const char* const kInputs =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : boolean;\n"
    "VAR y : boolean; c : 0..3; z : 0..7;\n"
    "ASSIGN init(y) := f; next(y) := y; init(c) := 0; next(c) := i ? (c + 1) mod 4 : c;\n"
    "INVAR z != 5\n"
    "INVARSPEC y = f\n"
    "INVARSPEC (c = 2) -> !i\n"
    "INVARSPEC c != 3 | f\n"
    "INVARSPEC z != 5\n"
    "INVARSPEC z != 6\n";

// Two processes over a shared turn: a process may enter its critical
// section only on its turn, and the turn passes on leaving. Mutual
// exclusion holds; "never both waiting" fails.
const char* const kMutex =
    "MODULE main\n"
    "IVAR who : {p, q};\n"
    "VAR s1 : {idle, wait, crit}; s2 : {idle, wait, crit}; turn : boolean;\n"
    "INIT s1 = idle & s2 = idle & !turn\n"
    "TRANS (who = p -> next(s2) = s2 & next(s1) = case s1 = idle : wait; s1 = wait & !turn : crit;"
    " s1 = wait : wait; TRUE : idle; esac & next(turn) = (s1 = crit ? TRUE : turn))\n"
    "TRANS (who = q -> next(s1) = s1 & next(s2) = case s2 = idle : wait; s2 = wait & turn : crit;"
    " s2 = wait : wait; TRUE : idle; esac & next(turn) = (s2 = crit ? FALSE : turn))\n"
    "INVARSPEC !(s1 = crit & s2 = crit)\n"
    "INVARSPEC !(s1 = wait & s2 = wait)\n";

// Words, enumerations and arrays become bits: w counts up on go and
// reaches 9 (fails w != 9); exactly one of the three rotating array
// elements is TRUE in every state.
const char* const kWords =
    "MODULE main\n"
    "VAR w : unsigned word[4]; e : {a, b, c}; arr : array 0..2 of boolean;\n"
    "IVAR go : boolean;\n"
    "ASSIGN init(w) := 0d4_0; next(w) := go ? w + 0d4_1 : w;\n"
    "  init(e) := a; next(e) := case e = a : b; e = b : c; TRUE : a; esac;\n"
    "  init(arr[0]) := FALSE; next(arr[0]) := arr[2]; init(arr[1]) := TRUE; next(arr[1]) := arr[0];\n"
    "  init(arr[2]) := FALSE; next(arr[2]) := arr[1];\n"
    "INVARSPEC w != 0d4_9\n"
    "INVARSPEC count(arr[0], arr[1], arr[2]) = 1\n"
    "INVARSPEC e != c | !arr[1]\n"
    "LTLSPEC G F e = c\n";

class AigBridgeTest : public AddonsEnvTest {
 protected:
  void build(const std::string& model) {
    ASSERT_EQ(read_model(model), 0) << err.take();
    for (const char* c : {"encode_variables", "build_boolean_model", "build_model"})
      ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
  }
  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  std::vector<Prop_ptr> props(Prop_Type type) {
    std::vector<Prop_ptr> r;
    for (int i = 0; i < PropDb_get_size(db()); ++i)
      if (Prop_get_type(PropDb_get_prop_at_index(db(), i)) == type) r.push_back(PropDb_get_prop_at_index(db(), i));
    return r;
  }
  BoolEncClient* client() { return static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)); }
  // The BDD engine's verdicts; every property is Unchecked again after.
  std::vector<Prop_Status> bdd_verdicts() {
    EXPECT_EQ(Cmd_execute_command_line(env, "check_invar"), 0) << err.take();
    EXPECT_EQ(Cmd_execute_command_line(env, "check_ltlspec"), 0) << err.take();
    std::vector<Prop_Status> r;
    for (int i = 0; i < PropDb_get_size(db()); ++i) {
      Prop_ptr p = PropDb_get_prop_at_index(db(), i);
      r.push_back(Prop_get_status(p));
      EXPECT_NE(Prop_get_status(p), Prop_Unchecked) << i;
      Prop_set_status(p, Prop_Unchecked);
      Prop_set_trace(p, 0);
    }
    return r;
  }
  Trace_ptr trace_of(Prop_ptr p) {
    return Prop_get_trace(p) <= 0 ? nullptr : TraceMgr_get_trace_at_index(TraceMgr_from_env(env), Prop_get_trace(p) - 1);
  }
  // The trace (complete, or with the values the witness left open) is a run
  // of the machine; for a state-only invariant its last state violates the
  // invariant.
  void judge_trace(Prop_ptr p, Trace_ptr t) {
    ASSERT_NE(t, nullptr);
    PartialTraceExecutor* exec = TraceMgr_get_default_partial_trace_executor(TraceMgr_from_env(env));
    ASSERT_NE(exec, nullptr);
    int steps = 0;
    SymbTable* st = SymbTable_from_env(env);
    NodeList_ptr language = SexpFsm_get_symbols_list(static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)));
    Trace_ptr run = PartialTraceExecutor_execute(exec, t, language, &steps);
    ASSERT_NE(run, nullptr) << out.take() << err.take();
    EXPECT_EQ(static_cast<unsigned>(steps), Trace_get_length(t));
    node_ptr e = Prop_get_expr_core(p);
    if (Prop_get_type(p) == Prop_Invar && !Compile_is_input_or_next_expression(st, e, nullptr)) {
      ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
      node_ptr state = ExprMgr_true(em);
      TraceIter last = Trace_last_iter(run);
      node_ptr sym, val;
      TRACE_STEP_FOREACH(run, last, TRACE_ITER_SF_VARS, it, sym, val) {
        state = ExprMgr_and(em, state, ExprMgr_equal(em, sym, val, st));
      }
      BddEnc* enc = static_cast<BddEnc*>(client());
      DdManager* dd = BddEnc_get_dd_manager(enc);
      bdd_handle b = BddEnc_expr_to_bdd(enc, ExprMgr_and(em, state, ExprMgr_not(em, e)), nullptr);
      EXPECT_FALSE(bdd_is_false(dd, b)) << "the last state of the trace satisfies the invariant";
      bdd_free(dd, b);
    }
    Trace_destroy(run);
  }
  std::string abc(const std::string& file) {
    std::string text;
    dpll_test::run_program({"berkeley-abc", "-c", "read " + file + "; pdr"}, &text);
    return text;
  }
};

TEST_F(AigBridgeTest, Ic3LibraryVerdictsEqualTheBddEnginesAndTracesReplay) {
  for (const char* model : {kCounter, kInputs, kMutex, kWords}) {
    SCOPED_TRACE(model);
    TearDown();
    SetUp();
    build(model);
    const std::vector<Prop_Status> expected = bdd_verdicts();
    Ic3AigerOptions invar, ltl;
    Ic3_aiger_options_init_invar(&invar, env);
    Ic3_aiger_options_init_ltl(&ltl, env);
    invar.build_trace = ltl.build_trace = true;
    Ic3_aiger_check_props(env, props(Prop_Invar), &invar, client());
    for (Prop_ptr p : props(Prop_Ltl)) Ic3_aiger_check_prop(env, p, &ltl, client());
    for (int i = 0; i < PropDb_get_size(db()); ++i) {
      SCOPED_TRACE(i);
      Prop_ptr p = PropDb_get_prop_at_index(db(), i);
      EXPECT_EQ(Prop_get_status(p), expected[i]) << out.take() << err.take();
      if (Prop_get_status(p) == Prop_False && Prop_get_type(p) == Prop_Invar) judge_trace(p, trace_of(p));
    }
  }
}

// LTL properties whose negation's tableau has no justice constraint (TRUE,
// a state formula, X, F TRUE) or a constant one, true and false: a fair path
// of the AIGER model must still be a run of the machine. (Parameter
// synthesis by BMC asks for one such property, "FALSE -> p", once every
// valuation is bad: it was refuted, and the synthesis raised its bound for
// ever.)
TEST_F(AigBridgeTest, LtlPropertiesWithoutJusticeGetTheirVerdicts) {
  std::string model = kCounter;
  for (const char* f : {"TRUE", "FALSE -> F G FALSE", "G TRUE", "F G FALSE", "FALSE", "G F FALSE", "F TRUE",
                        "x = 0", "x = 1", "X x = 1", "X X b", "X b", "!b & X (x = 1 & b)"})
    model += std::string("LTLSPEC ") + f + "\n";
  build(model);
  const std::vector<Prop_Status> expected = bdd_verdicts();
  Ic3AigerOptions ltl;
  Ic3_aiger_options_init_ltl(&ltl, env);
  ltl.build_trace = true;
  for (int i = 0; i < PropDb_get_size(db()); ++i) {
    Prop_ptr p = PropDb_get_prop_at_index(db(), i);
    if (Prop_get_type(p) != Prop_Ltl) continue;
    SCOPED_TRACE(i);
    Ic3_aiger_check_prop(env, p, &ltl, client());
    EXPECT_EQ(Prop_get_status(p), expected[i]) << out.take() << err.take();
  }
}

TEST_F(AigBridgeTest, SafetyLtlGoesThroughTheRewriterOtherKindsAreSkipped) {
  build(kCounter);
  const std::vector<Prop_Status> expected = bdd_verdicts();
  Ic3AigerOptions invar;
  Ic3_aiger_options_init_invar(&invar, env);
  invar.build_trace = true;
  std::vector<Prop_ptr> all;
  for (int i = 0; i < PropDb_get_size(db()); ++i) all.push_back(PropDb_get_prop_at_index(db(), i));
  ASSERT_EQ(Cmd_execute_command_line(env, "add_property -c -p \"AG x < 6\""), 0) << err.take();
  all.push_back(PropDb_get_prop_at_index(db(), PropDb_get_size(db()) - 1));
  Ic3_aiger_check_props(env, all, &invar, client());
  const std::string errors = err.take();
  // G !(x = 5 & b) has the shape of an invariant: checked as one; the
  // other LTL properties have not, and the CTL property is of neither kind.
  std::vector<Prop_ptr> ltl = props(Prop_Ltl);
  ASSERT_EQ(ltl.size(), 4u);
  EXPECT_EQ(Prop_get_status(ltl[3]), expected[Prop_get_index(ltl[3])]) << errors;
  EXPECT_EQ(expected[Prop_get_index(ltl[3])], Prop_False);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Prop_get_status(ltl[k]), Prop_Unchecked) << k;
  EXPECT_NE(errors.find(" cannot be converted into INVARSPEC. Skipping it.\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find(" is neither LTL nor INVARSPEC. Skipping it.\n"), std::string::npos) << errors;
  EXPECT_EQ(Prop_get_status(all.back()), Prop_Unchecked);
  for (Prop_ptr p : props(Prop_Invar)) EXPECT_EQ(Prop_get_status(p), expected[Prop_get_index(p)]);
}

TEST_F(AigBridgeTest, WrittenAigerFilesGetTheBddVerdictFromAbc) {
  for (const char* model : {kCounter, kInputs, kMutex, kWords}) {
    SCOPED_TRACE(model);
    TearDown();
    SetUp();
    build(model);
    const std::vector<Prop_Status> expected = bdd_verdicts();
    std::vector<Prop_ptr> invars = props(Prop_Invar);
    const std::vector<std::string> files = AigPkg_write_model(env, true, nullptr, dir.c_str(), "m", invars);
    ASSERT_EQ(files.size(), invars.size());
    for (size_t k = 0; k < files.size(); ++k) {
      SCOPED_TRACE(files[k]);
      EXPECT_EQ(files[k], dir + "/m_invar_" + std::to_string(k) + ".aig");
      const std::string verdict = abc(files[k]);
      const bool safe = verdict.find("Property proved") != std::string::npos;
      const bool unsafe = verdict.find("was asserted") != std::string::npos;
      ASSERT_TRUE(safe || unsafe) << verdict;
      EXPECT_EQ(safe, expected[Prop_get_index(invars[k])] == Prop_True) << verdict;
    }
  }
}

TEST_F(AigBridgeTest, EncodingShapes) {
  build(kInputs);
  std::vector<Prop_ptr> invars = props(Prop_Invar);
  BoolSexpFsm* fsm = static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM));
  // A state-only invariant: one bad literal, no monitor variable.
  {
    Smv2Aig* conv = Smv2Aig_create(client(), fsm);
    Smv2Aig_add_property(conv, invars[0]);
    aiger_record* r = Smv2Aig_get_aiger(conv);
    EXPECT_EQ(r->num_bad, 1u);
    EXPECT_EQ(r->num_justice, 0u);
    for (unsigned i = 0; i < r->num_latches; ++i) {
      const std::string name = r->latches[i].name != nullptr ? r->latches[i].name : "";
      EXPECT_EQ(name.find("aig_invar_monitor_var"), std::string::npos) << name;
      // The frozen f is a latch whose next and reset are itself.
      if (name == "f") {
        EXPECT_EQ(r->latches[i].next, r->latches[i].lit);
        EXPECT_EQ(r->latches[i].reset, r->latches[i].lit);
      }
    }
    Smv2Aig_destroy(conv);
  }
  // An invariant over an input: a monitor latch.
  {
    Smv2Aig* conv = Smv2Aig_create(client(), fsm);
    Smv2Aig_add_property(conv, invars[1]);
    aiger_record* r = Smv2Aig_get_aiger(conv);
    bool monitor = false;
    for (unsigned i = 0; i < r->num_latches; ++i)
      if (r->latches[i].name != nullptr && std::string(r->latches[i].name).rfind("aig_invar_monitor_var", 0) == 0)
        monitor = true;
    EXPECT_TRUE(monitor);
    Smv2Aig_destroy(conv);
  }
  // The converter's layer is gone with it.
  EXPECT_EQ(SymbTable_get_layer(SymbTable_from_env(env), "aig_invar_monitor_var"), nullptr);
  // An LTL property: one justice property whose first two literals are TRUE.
  TearDown();
  SetUp();
  build(kCounter);
  Smv2Aig* conv = Smv2Aig_create(client(), static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM)));
  Smv2Aig_add_property(conv, props(Prop_Ltl)[0]);
  aiger_record* r = Smv2Aig_get_aiger(conv);
  ASSERT_EQ(r->num_justice, 1u);
  ASSERT_GE(r->justice[0].size, 3u);
  EXPECT_EQ(r->justice[0].lits[0], 1u);
  EXPECT_EQ(r->justice[0].lits[1], 1u);
  Smv2Aig_destroy(conv);
}

TEST_F(AigBridgeTest, LibraryOptionsOfTheTwoInitialisers) {
  Ic3AigerOptions o;
  Ic3_aiger_options_init_ltl(&o, env);
  using Opts = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ic3_aiger_library_options(&o),
            (Opts{{"-p", "1"}, {"-e", "3"}, {"-L", "1"}, {"-E", "3000"}, {"-m", "1"}, {"-v", "0"}}));
  Ic3_aiger_options_init_invar(&o, env);
  EXPECT_EQ(ic3_aiger_library_options(&o), (Opts{{"-p", "1"}, {"-d", "2"}, {"-a", "ic3"}, {"-m", "1"}, {"-v", "0"}}));
  o.abstraction = true;
  o.use_ctg = true;
  o.max_depth = 7;
  EXPECT_EQ(ic3_aiger_library_options(&o), (Opts{{"-p", "1"},
                                                 {"-d", "2"},
                                                 {"-a", "aic3"},
                                                 {"-z", "1"},
                                                 {"-g", "1"},
                                                 {"-m", "1"},
                                                 {"-v", "0"},
                                                 {"-k", "7"}}));
}

// An AIGER file made by abc from a netlist (BLIF, or Verilog) is read as
// the model; its property is one of the file's outputs, so the converter
// copies the file (no reset step: x = 5 after five steps at the earliest).
class AbcMadeAigerTest : public AigBridgeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AbcMadeAigerTest, IsReadAndCopiedBack) {
  const std::string aig = dir + "/c.aig";
  std::string text;
  ASSERT_EQ(dpll_test::run_program({"berkeley-abc", "-c", GetParam() + "; write_aiger -s " + aig}, &text), 0) << text;
  FILE* f = std::fopen(aig.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(Aig2Smv_read_model(env, f, aig.c_str(), false, false), 0) << err.take();
  std::fclose(f);
  EXPECT_NE(out.take().find("AIG input file cotains 1 output\nWe consider it as a bad property.\n"), std::string::npos);
  for (const char* c : {"encode_variables", "build_boolean_model", "build_model"})
    ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
  ASSERT_EQ(PropDb_get_size(db()), 1);
  Prop_ptr p = PropDb_get_prop_at_index(db(), 0);
  char* name = Prop_get_name_as_string(p);
  EXPECT_STREQ(name, "AIGER_ALWAYS");
  free(name);
  // The BDD engine's counterexample is a shortest one: five transitions,
  // so the file is read without a step of its own.
  ASSERT_EQ(Cmd_execute_command_line(env, "check_invar"), 0) << err.take();
  ASSERT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(trace_of(p), nullptr);
  EXPECT_EQ(Trace_get_length(trace_of(p)), 5u);
  Prop_set_status(p, Prop_Unchecked);
  Prop_set_trace(p, 0);

  Smv2Aig* conv = Smv2Aig_create(client(), static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM)));
  Smv2Aig_add_property(conv, p);
  aiger_record* copy = Smv2Aig_get_aiger(conv);
  aiger_record* src = Aig2Smv_get_aiger(static_cast<Aig2Smv*>(VamorEnv_get_value(env, ENV_AIG2SMV)));
  EXPECT_TRUE(Smv2Aig_has_input_aiger(conv));
  EXPECT_EQ(copy->num_inputs, src->num_inputs);
  EXPECT_EQ(copy->num_latches, src->num_latches);
  EXPECT_GE(copy->num_ands, src->num_ands);
  Smv2Aig_destroy(conv);

  Ic3AigerOptions o;
  Ic3_aiger_options_init_invar(&o, env);
  o.build_trace = true;
  Ic3_aiger_check_props(env, {p}, &o, client());
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  Trace_ptr t = trace_of(p);
  judge_trace(p, t);
  EXPECT_GE(Trace_get_length(t), 5u);  // transitions
}

INSTANTIATE_TEST_SUITE_P(Netlists, AbcMadeAigerTest,
                         ::testing::Values(std::string("read_blif ") + AIG_FIXTURES + "/counter5.blif; strash",
                                           std::string("read_verilog ") + AIG_FIXTURES +
                                               "/counter5.v; strash; zero"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.rfind("read_blif", 0) == 0 ? std::string("Blif") : std::string("Verilog");
                         });

// A file written by the converter, read back with monitor recognition,
// is the machine it came from: no monitor latches, no next-state inputs,
// the same verdict and the same counterexample length.
TEST_F(AigBridgeTest, ConverterFilesReadBackWithMonitorRecognition) {
  build(kCounter);
  const std::vector<Prop_Status> expected = bdd_verdicts();
  Prop_ptr p = props(Prop_Invar)[0];  // x != 4, violated after 4 steps
  ASSERT_EQ(expected[Prop_get_index(p)], Prop_False);
  const std::vector<std::string> files = AigPkg_write_model(env, false, nullptr, dir.c_str(), "rt", {p});
  ASSERT_EQ(files.size(), 1u);
  for (bool mvr : {true, false}) {
    SCOPED_TRACE(mvr);
    TearDown();
    SetUp();
    FILE* f = std::fopen(files[0].c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(Aig2Smv_read_model(env, f, files[0].c_str(), false, mvr), 0) << err.take();
    std::fclose(f);
    const std::string log = out.take();
    for (const char* c : {"encode_variables", "build_boolean_model", "build_model"})
      ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
    SymbTable* st = SymbTable_from_env(env);
    bool monitors = false;
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st, iter, KIND_MASK_VARS) {
      char* n = MasterPrinter_sprint_node(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)),
                                          SymbTable_iter_get_symbol(st, &iter));
      if (std::string(n).find("__aig_") != std::string::npos) monitors = true;
      free(n);
    }
    EXPECT_EQ(monitors, !mvr) << log;
    if (mvr) {
      EXPECT_NE(log.find("[MVR] Cleanup: Removing monitor variables\n"), std::string::npos) << log;
    }
    const std::vector<Prop_Status> back = bdd_verdicts();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], Prop_False) << log;
    Ic3AigerOptions o;
    Ic3_aiger_options_init_invar(&o, env);
    o.build_trace = true;
    Prop_ptr q = PropDb_get_prop_at_index(db(), 0);
    Ic3_aiger_check_props(env, {q}, &o, client());
    EXPECT_EQ(Prop_get_status(q), Prop_False);
    Trace_ptr t = trace_of(q);
    judge_trace(q, t);
    // Without recognition the file's reset step is part of the machine.
    EXPECT_EQ(Trace_get_length(t), mvr ? 4u : 5u);
  }
}

}  // namespace
