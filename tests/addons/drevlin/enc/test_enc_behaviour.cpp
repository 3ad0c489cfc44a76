// The SMT encoder's behaviour around the translation: times and next,
// determinisation, normalisation through the solver, backtrack points,
// frozen variables, native words, model values and the errors a user meets.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "addons/drevlin/enc/DrevBoolSolverEnc.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/WordNumber.h"
#include "core/utils/Logger.h"
#include "drevlin_fixture.h"
#include "temp_dir.h"

namespace {

const char* const kModel =
    "MODULE sub\n"
    "VAR a : array 0..2 of boolean;\n"
    "MODULE main\n"
    "VAR x : integer; y : integer; e : {red, green, blue}; c : 0..5; b : boolean; m : sub;\n"
    "    w : unsigned word[3]; r : real;\n"
    "FROZENVAR f : integer;\n"
    "IVAR i : 0..3;\n"
    "DEFINE d := x + 1;\n"
    "ASSIGN next(x) := x + 1;\n";

TEST_F(DrevEncTest, TimesAreExplicitAndNextShiftsOneStep) {
  build(kModel);
  node_ptr x = var("x");
  // x@3 inside next at the untimed level is x at step 4; every encodable
  // variable is declared up to there
  drev_term t = DrevEnc_expr_to_term(enc, next_of(at(x, 3)));
  EXPECT_EQ(t.impl, DrevEnc_get_var_term_at_time(enc, x, 4).impl);
  EXPECT_EQ(DrevEnc_get_max_time(enc), 4);
  EXPECT_TRUE(declared("b__AT4"));
  EXPECT_TRUE(declared("\"m.a[2]__AT4\""));
  node_ptr back = nullptr;
  int time = 0;
  DrevEnc_term_to_var_at_time(enc, t, &back, &time);
  EXPECT_EQ(back, x);
  EXPECT_EQ(time, 4);
  DrevEnc_term_to_var_at_time(enc, drev_make_true(DrevEnc_get_solver_env(enc)), &back, &time);
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(time, -1);
  // untimed: next(x) is step 1, and next(next(x)) is refused with one message
  EXPECT_EQ(DrevEnc_expr_to_term(enc, next_of(x)).impl, DrevEnc_get_var_term_at_time(enc, x, 1).impl);
  EXPECT_FALSE(guarded([&] { DrevEnc_expr_to_term(enc, next_of(next_of(x))); }));
  EXPECT_NE(err.take().find("Shifting twice next"), std::string::npos);
  // the encoder goes on after the error
  EXPECT_FALSE(DREV_ERROR_TERM(DrevEnc_expr_to_term(enc, expr("x + y = 2"))));
  // decoding: timed and untimed forms
  node_ptr e = expr("x + 1 < next(y)");
  drev_term te = DrevEnc_expr_to_term(enc, e);
  EXPECT_EQ(print(DrevEnc_term_to_expr_untimed(enc, te)), print(DrevEnc_normalize_expr(enc, e)));
  const std::string timed = print(DrevEnc_term_to_expr(enc, te));
  EXPECT_NE(timed.find("@0"), std::string::npos) << timed;
  EXPECT_NE(timed.find("@1"), std::string::npos) << timed;
  EXPECT_EQ(DrevEnc_term_to_expr_simplified(enc, te), DrevEnc_simplify_expr(enc, DrevEnc_term_to_expr(enc, te)));
  // a step other than 0 or 1 has no untimed form
  EXPECT_FALSE(guarded([&] { DrevEnc_term_to_expr_untimed(enc, DrevEnc_get_var_term_at_time(enc, x, 3)); }));
  EXPECT_NE(err.take().find("Invalid time variable"), std::string::npos);
}

TEST_F(DrevEncTest, FinitePredicatesAreBooleanisedAndDeterminisationLayersNumbered) {
  build(kModel);
  node_ptr e = var("e");
  // e = next(e) at explicit steps: a bitwise equivalence, no new variable
  const int layers = NodeList_get_length(SymbTable_get_layers(st()));
  node_ptr same = NodeMgr_find_node(nm(), EQUAL, at(e, 0), at(e, 1));
  node_ptr differ = NodeMgr_find_node(nm(), NOTEQUAL, at(e, 0), at(e, 1));
  EXPECT_FALSE(DREV_ERROR_TERM(DrevEnc_expr_to_term(enc, same)));
  EXPECT_FALSE(satisfiable({same, differ}));
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st())), layers);
  EXPECT_EQ(SymbTable_get_layer(st(), "DREV_determ_000"), nullptr);
  // a predicate mixing the integer and the enumeration is booleanised in
  // part, through the encoder's determinisation layer
  node_ptr mixed = expr("x = case e = red : c; TRUE : 0; esac");
  DrevEnc_expr_to_term(enc, mixed);
  EXPECT_NE(SymbTable_get_layer(st(), "DREV_determ_000"), nullptr);
  EXPECT_TRUE(satisfiable({mixed, expr("x = 4"), expr("e = red")}));
  EXPECT_FALSE(satisfiable({mixed, expr("x = 4"), expr("e = blue")}));
  // a second encoder in the same table takes the next free name
  DrevEnc* other = make_encoder();
  DrevEnc_expr_to_term(other, mixed);
  EXPECT_NE(SymbTable_get_layer(st(), "DREV_determ_001"), nullptr);
  DrevEnc_destroy(other);
  EXPECT_EQ(SymbTable_get_layer(st(), "DREV_determ_001"), nullptr);
  // sets over infinite domains are refused with one message
  EXPECT_FALSE(guarded([&] { DrevEnc_expr_to_term(enc, expr("x in {1, c}")); }));
  EXPECT_NE(err.take().find("Sets operation not supported by drevlin"), std::string::npos);
  // destroying the encoder removes its layer from the table
  DrevEnc_destroy(enc);
  enc = nullptr;
  EXPECT_EQ(SymbTable_get_layer(st(), "DREV_determ_000"), nullptr);
}

TEST_F(DrevEncTest, NormalisationThroughTheSolverRoundTrips) {
  build(kModel);
  for (const char* text : {"x + 2 * y <= 3", "b & (x < y | e = green)", "next(x) = x + 1", "c + 1 = 3",
                           "w + 0ud3_1 = w", "r * 2 < x", "case b : x; TRUE : y; esac = 4", "d = 5"}) {
    SCOPED_TRACE(text);
    node_ptr e = expr(text);
    node_ptr n = DrevEnc_normalize_expr(enc, e);
    ASSERT_NE(n, nullptr);
    // the normal form is a fixed point and means what the expression means
    EXPECT_EQ(DrevEnc_normalize_expr(enc, n), n) << print(n);
    EXPECT_FALSE(satisfiable({ExprMgr_not(em(), ExprMgr_iff(em(), e, n))})) << print(n);
  }
}

TEST_F(DrevEncTest, BacktrackPointsKeepEarlierAssertionsAndPopAtDepthZeroFails) {
  build(kModel);
  EXPECT_EQ(DrevEnc_get_backtrack_depth(enc), 0);
  EXPECT_FALSE(guarded([&] { DrevEnc_pop_backtrack_point(enc); }));
  EXPECT_NE(err.take().find("no backtrack point to restore"), std::string::npos);
  EXPECT_EQ(DrevEnc_get_backtrack_depth(enc), 0) << "a failed pop changes nothing";
  ASSERT_EQ(DrevEnc_assert_expr(enc, expr("x > 3")), 0);
  ASSERT_EQ(DrevEnc_push_backtrack_point(enc), 0);
  EXPECT_EQ(DrevEnc_get_backtrack_depth(enc), 1);
  DrevEnc_assert_expr(enc, expr("x < 2"));
  EXPECT_EQ(DrevEnc_solve(enc), 0);
  ASSERT_EQ(DrevEnc_pop_backtrack_point(enc), 0);
  EXPECT_EQ(DrevEnc_get_backtrack_depth(enc), 0);
  EXPECT_EQ(DrevEnc_solve(enc), 1);
  // the earlier assertion is still there
  DrevEnc_push_backtrack_point(enc);
  DrevEnc_assert_expr(enc, expr("x = 3"));
  EXPECT_EQ(DrevEnc_solve(enc), 0);
  DrevEnc_pop_backtrack_point(enc);
  EXPECT_EQ(DrevEnc_get_asserted_formulas(enc), DrevEnc_term_to_expr(enc, DrevEnc_expr_to_term(enc, expr("x > 3"))));
  // a reset drops assertions but keeps every term
  drev_term before = DrevEnc_expr_to_term(enc, expr("x < 2"));
  DrevEnc_push_backtrack_point(enc);
  DrevEnc_reset(enc);
  EXPECT_EQ(DrevEnc_get_backtrack_depth(enc), 0);
  EXPECT_EQ(DrevEnc_expr_to_term(enc, expr("x < 2")).impl, before.impl);
  DrevEnc_assert_expr(enc, expr("x < 2"));
  EXPECT_EQ(DrevEnc_solve(enc), 1);
}

TEST_F(DrevEncTest, FrozenVariablesAreOneConstantWhenTimeIndependent) {
  build(kModel, true);
  node_ptr f = var("f");
  drev_term seven = DrevEnc_expr_to_term(enc, at(f, 7));
  EXPECT_EQ(seven.impl, DrevEnc_get_var_term_at_time(enc, f, 0).impl);
  EXPECT_FALSE(declared("f__AT7"));
  EXPECT_TRUE(declared("x__AT7"));
  EXPECT_TRUE(DrevEnc_get_frozen_time_independence(enc));
  // without the flag every step has its own constant
  DrevEnc* other = make_encoder(false);
  drev_term f7 = DrevEnc_expr_to_term(other, at(f, 7));
  EXPECT_NE(f7.impl, DrevEnc_get_var_term_at_time(other, f, 0).impl);
  EXPECT_FALSE(DREV_ERROR_DECL(drev_find_decl(DrevEnc_get_solver_env(other), "f__AT7")));
  DrevEnc_destroy(other);
}

TEST_F(DrevEncTest, NativeWordsAreBitVectorsElseTheirBitsAreDeclared) {
  build(kModel);
  node_ptr w = var("w");
  EXPECT_TRUE(DrevEnc_get_native_word_support(enc));
  EXPECT_TRUE(declared("w__AT0"));
  EXPECT_FALSE(declared("w.0__AT0"));
  NodeList_ptr one = NodeList_create_with_elem(w);
  NodeList_ptr filtered = DrevEnc_filter_encodable_vars(enc, one);
  EXPECT_EQ(NodeList_get_length(filtered), 1);
  NodeList_destroy(filtered);

  DrevEnc* bits = DrevEnc_create(bdd_enc(), false, true, nullptr);
  DrevEnc_set_native_word_support(bits, false);
  BaseEnc_commit_layer(bits, "model");
  filtered = DrevEnc_filter_encodable_vars(bits, one);
  EXPECT_EQ(NodeList_get_length(filtered), 3) << "one per bit";
  ListIter_ptr it;
  NODE_LIST_FOREACH(filtered, it) {
    node_ptr bit = NodeList_elem_at(filtered, it);
    EXPECT_TRUE(BoolEnc_is_var_bit(bit));
    EXPECT_FALSE(DREV_ERROR_TERM(DrevEnc_get_var_term_at_time(bits, bit, 1))) << print(bit);
  }
  NodeList_destroy(filtered);
  EXPECT_TRUE(DREV_ERROR_TERM(DrevEnc_get_var_term_at_time(bits, w, 0)));
  // the same word predicate means the same either way
  DrevEnc_assert_expr(bits, expr("w + 0ud3_3 = 0ud3_1"));
  ASSERT_EQ(DrevEnc_solve(bits), 1);
  EXPECT_EQ(DrevEnc_get_bool_model_value_at_time(bits, expr("w = 0ud3_6"), 0), ExprMgr_true(em()));
  DrevEnc_destroy(bits);

  // the encoder with a Boolean solver always uses the bits
  DrevBoolSolverEnc* bse = DrevBoolSolverEnc_create(bdd_enc(), false);
  EXPECT_FALSE(DrevEnc_get_native_word_support(bse));
  EXPECT_FALSE(DREV_ERROR_BOOL_SOLVER(DrevBoolSolverEnc_get_bool_solver(bse)));
  BaseEnc_commit_layer(bse, "model");
  filtered = DrevEnc_filter_encodable_vars(bse, one);
  EXPECT_EQ(NodeList_get_length(filtered), 3);
  NodeList_destroy(filtered);
  EXPECT_FALSE(DREV_ERROR_TERM(DrevBoolSolverEnc_expr_to_term(bse, expr("w = 0ud3_6"))));
  DrevBoolSolverEnc_destroy(bse);
  NodeList_destroy(one);
}

TEST_F(DrevEncTest, IntegerModelValuesOfAnySizeDecodeExactly) {
  build(kModel);
  drev_env env = DrevEnc_get_solver_env(enc);
  for (const char* v : {"2147483646", "2147483647", "-2147483648", "9223372036854775808", "-123456789012345678901234567890"}) {
    SCOPED_TRACE(v);
    drev_term n = drev_make_number(env, v);
    node_ptr e = DrevEnc_term_to_expr(enc, n);
    // an integer expression, exact, and the same numeral once re-encoded
    EXPECT_TRUE(SymbType_is_integer(
        TypeChecker_get_expression_type(SymbTable_get_type_checker(st()), e, nullptr)))
        << print(e);
    EXPECT_EQ(DrevEnc_expr_to_term(enc, e).impl, n.impl) << print(e);
  }
  // a model value beyond the machine integers
  DrevEnc_assert_expr(enc, expr("x = y * 8 & y = 2147483646"));
  ASSERT_EQ(DrevEnc_solve(enc), 1);
  drev_term value = DrevEnc_get_model_value_at_time(enc, var("x"), 0);
  EXPECT_EQ(DrevEnc_expr_to_term(enc, DrevEnc_term_to_expr(enc, value)).impl, drev_make_number(env, "17179869168").impl);
  // rationals decode as fractions
  EXPECT_EQ(print(DrevEnc_term_to_expr(enc, drev_make_number(env, "-3/4"))), "-f'3/4");
}

}  // namespace

namespace {

TEST_F(DrevEncTest, UninterpretedFunctionsAreDeclaredAppliedAndDecoded) {
  build("MODULE main\n"
        "VAR x : integer; y : integer; b : boolean; w : unsigned word[3];\n"
        "FUN f : integer * boolean -> integer; g : unsigned word[3] * boolean -> unsigned word[3];\n");
  ASSERT_NE(enc, nullptr);
  EXPECT_TRUE(declared("f"));
  EXPECT_TRUE(declared("g"));
  // removing and committing the layer again keeps every declaration
  drev_term before = DrevEnc_expr_to_term(enc, expr("f(x, b) = 2"));
  BaseEnc_remove_layer(enc, "model");
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "model"));
  ASSERT_TRUE(guarded([&] { BaseEnc_commit_layer(enc, "model"); })) << err.take();
  EXPECT_EQ(DrevEnc_expr_to_term(enc, expr("f(x, b) = 2")).impl, before.impl);
  // functional consistency, with the Boolean argument passed as 1 or 0
  EXPECT_FALSE(satisfiable({expr("x = y"), expr("f(x, b) != f(y, b)")}));
  EXPECT_TRUE(satisfiable({expr("f(x, TRUE) != f(x, FALSE)")}));
  EXPECT_FALSE(satisfiable({expr("w = 0ud3_1"), expr("g(w, b) != g(0ud3_1, b)")}));
  // the round trip gives the application back, well typed
  for (const char* text : {"f(x, b) = 2", "g(w, !b) = w"}) {
    SCOPED_TRACE(text);
    node_ptr e = expr(text);
    node_ptr n = DrevEnc_normalize_expr(enc, e);
    EXPECT_NE(print(n).find(text[0] == 'f' ? "f(" : "g("), std::string::npos) << print(n);
    EXPECT_FALSE(SymbType_is_error(TypeChecker_get_expression_type(SymbTable_get_type_checker(st()), n, nullptr)))
        << print(n);
    EXPECT_FALSE(satisfiable({ExprMgr_not(em(), ExprMgr_iff(em(), e, n))})) << print(n);
  }
}

TEST_F(DrevEncTest, VariableMasksExcludeTheCodesOfNoValue) {
  build(kModel);
  // c : 0..5 has three bits: two of their eight patterns stand for no value
  node_ptr c = var("c");
  node_ptr masked = DrevEnc_conjoin_var_masks(enc, expr("c > 3 | next(c) > 4"));
  EXPECT_NE(print(masked), print(expr("c > 3 | next(c) > 4")));
  EXPECT_EQ(print(DrevEnc_add_var_masks(enc, expr("x > 1"))), print(expr("x > 1"))) << "integers have no mask";
  NodeList_ptr bits = BoolEnc_get_var_bits(BoolEncClient_get_bool_enc(bdd_enc()), c);
  EXPECT_EQ(NodeList_get_length(bits), 3);
  // of the eight patterns of the bits the mask admits the six that are
  // values of c, at the current step, at a timed step and under next
  std::vector<node_ptr> bit;
  ListIter_ptr it;
  NODE_LIST_FOREACH(bits, it) { bit.push_back(NodeList_elem_at(bits, it)); }
  for (int shift : {0, 1, 2}) {
    SCOPED_TRACE(shift);
    int admitted = 0, unmasked = 0;
    for (int pattern = 0; pattern < 8; ++pattern) {
      node_ptr e = expr("c >= 0");
      for (int k = 0; k < 3; ++k) {
        node_ptr b = bit[static_cast<size_t>(k)];
        e = ExprMgr_and(em(), e, (pattern >> k) & 1 ? b : ExprMgr_not(em(), b));
      }
      if (shift == 1) e = at(e, 3);
      if (shift == 2) e = next_of(e);
      if (satisfiable({DrevEnc_conjoin_var_masks(enc, e)})) ++admitted;
      if (satisfiable({e})) ++unmasked;
    }
    EXPECT_EQ(admitted, 6);
    EXPECT_EQ(unmasked, 8) << "without the mask every pattern is possible";
  }
  EXPECT_TRUE(satisfiable({masked}));
  NodeList_destroy(bits);
}

}  // namespace

namespace {

TEST_F(DrevEncTest, TheGlobalEncoderIsBuiltOverTheModelAndReplacedOnRebuild) {
  load(kModel);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(DrevEnc_get_global_encoding(env), nullptr);
  DrevEnc_init_global_encoding(env);
  DrevEnc* global = DrevEnc_get_global_encoding(env);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(DrevEnc_get_bdd_encoding(global), bdd_enc());
  EXPECT_TRUE(BaseEnc_layer_occurs(global, "model"));
  EXPECT_FALSE(BaseEnc_layer_occurs(global, "model_bool")) << "Boolean layers are not committed";
  EXPECT_TRUE(DrevEnc_get_frozen_time_independence(global));
  EXPECT_FALSE(DREV_ERROR_DECL(drev_find_decl(DrevEnc_get_solver_env(global), "x__AT1")));
  DrevEnc_init_global_encoding(env);
  EXPECT_NE(DrevEnc_get_global_encoding(env), nullptr);
  DrevEnc_quit_global_encoding(env);
  EXPECT_EQ(DrevEnc_get_global_encoding(env), nullptr);
  DrevEnc_quit_global_encoding(env);  // nothing left to quit
}

TEST_F(DrevEncTest, TheSolversClausesAndScriptsAreExpressionsOverTheModel) {
  build(kModel);
  DrevEnc_assert_expr(enc, expr("(b | x > 2) & (!b | y < x)"));
  ASSERT_EQ(DrevEnc_solve(enc), 1);
  // whatever clauses the search holds are expressions over the variables
  for (node_ptr l = DrevEnc_get_dpll_clauses_expr(enc); l != nullptr; l = cdr(l))
    EXPECT_FALSE(SymbType_is_error(TypeChecker_get_expression_type(SymbTable_get_type_checker(st()), car(l), nullptr)))
        << print(car(l));
  // a named script declares what it uses and asserts each formula
  const std::string path = test_util::test_scratch_dir() + "/script.smt2";
  FILE* f = std::fopen(path.c_str(), "w");
  node_ptr formulas[] = {expr("x > y"), expr("b")};
  char n1[] = "first", n2[] = "second";
  char* names[] = {n1, n2};
  DrevEnc_write_smtlib2_script(enc, 2, formulas, names, f);
  std::fclose(f);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("x__AT0"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("first"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("second"), std::string::npos) << text.str();
}

}  // namespace

namespace {

TEST_F(DrevEncTest, ProgressMessagesFollowTheVerbosity) {
  load(kModel);
  ASSERT_FALSE(HasFatalFailure());
  // the log captured for the test: a logger of its own over the captured file
  Logger* captured = Logger_create(fdopen(dup(fileno(err.file())), "a"));
  Logger* logger = static_cast<Logger*>(VamorEnv_set_or_replace_value(env, ENV_LOGGER, captured));
  OptsHandler_set_int_option_value(opts, "verbose_level", 7);
  enc = make_encoder();
  DrevEnc_push_backtrack_point(enc);
  DrevEnc_assert_expr(enc, expr("x = next(x) & e = next(e)"));
  DrevEnc_pop_backtrack_point(enc);
  DrevEnc_normalize_expr(enc, expr("x < y"));
  DrevEnc_init_global_encoding(env);
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  std::fflush(Logger_get_stream(captured));
  VamorEnv_set_or_replace_value(env, ENV_LOGGER, logger);
  Logger_destroy(captured);
  const std::string log = err.take();
  for (const char* line : {"Native word support is enabled", "DrevEnc committing layer 'model'", "DrevEnc Encodable vars: ",
                           "DrevEnc: declaring variable 'x__AT0' (id = ", "DrevEnc: added variable 'x' drevlin id=",
                           "DrevEnc: saving backtrack point (depth = 0)", "Asserted term:",
                           "DrevEnc: restoring backtrack point (depth = 0)", "Normalized expression:",
                           "Formula from term", "Initializing global drevlin encoding...",
                           "Global drevlin encoding initialized."})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // and nothing at the default level
  DrevEnc_assert_expr(enc, expr("x > 1"));
  EXPECT_EQ(err.take(), "");
}

}  // namespace
