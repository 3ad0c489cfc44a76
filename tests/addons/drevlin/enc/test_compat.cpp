// The solver compatibility layer and its infix term language.
#include <cstring>
#include <sstream>
#include <vector>

#include "core/node/WordNumber.h"
#include "core/utils/UStringMgr.h"
#include "drevlin_fixture.h"
#include "smt/dpll/dpll_test_util.h"
#include "temp_dir.h"

namespace {

// Checks the solver's compatibility layer by building each expected term directly through the
// solver API and comparing it with the layer's result by the impl pointer, so the tests rely on
// equal terms being shared within one solver environment. The fixture encodes the small model
// below and keeps the encoder's solver environment, in which the model's variables are already
// declared under timed names such as x__AT0. The term language is tested through a helper that
// runs the parser under a recovery point, so a rejected text gives a null term and leaves its
// message in err.
const char* const kModel =
    "MODULE sub\n"
    "VAR a : array 0..2 of integer;\n"
    "MODULE main\n"
    "VAR x : integer; y : integer; z : integer; p : boolean; q : boolean; s : boolean; m : sub;\n";

class CompatTest : public DrevEncTest {
 protected:
  // The solver environment belongs to enc, so it can be fetched only after build has made the
  // encoder, and it is valid only until the base TearDown destroys it.
  void SetUp() override {
    DrevEncTest::SetUp();
    build(kModel);
    s = DrevEnc_get_solver_env(enc);
  }
  // Looks up an existing declaration and makes none, so the name must carry its step suffix, and
  // its quotes where the solver's name has them.
  drev_term c(const char* name) { return drev_make_constant(s, drev_find_decl(s, name)); }
  drev_term n(const char* text) { return drev_make_number(s, text); }
  /* The term of a text, or null after an error report (its text in err). */
  drev_term parse(const char* text) {
    // An error report leaves the lambda before t is assigned, so the failure path returns an
    // explicit null term that callers test with DREV_ERROR_TERM.
    drev_term t{nullptr};
    if (!guarded([&] { t = drev_compat_term_from_string(s, env, text); })) return drev_term{nullptr};
    return t;
  }
  drev_env s{};
};

TEST_F(CompatTest, TypeCodes) {
  drev_type bv8 = drev_get_bv_type(s, 8);
  EXPECT_EQ(drev_compat_type_code(s, drev_get_bool_type(s)), 0);
  EXPECT_EQ(drev_compat_type_code(s, drev_get_integer_type(s)), 2);
  EXPECT_EQ(drev_compat_type_code(s, drev_get_rational_type(s)), 3);
  EXPECT_EQ(drev_compat_type_code(s, bv8), 13);
  EXPECT_EQ(drev_compat_type_code(s, drev_get_array_type(s, bv8, bv8)), 1);
  EXPECT_TRUE(drev_type_equals(drev_compat_type_from_code(s, 13), bv8));
  // The mapping is not invertible for arrays: an array type has code 1, yet code 1 alone gives no
  // index or element type and yields an error type.
  for (int code : {1, 4, 5}) EXPECT_TRUE(DREV_ERROR_TYPE(drev_compat_type_from_code(s, code))) << code;
}

TEST_F(CompatTest, DerivedConstructors) {
  // The model's Boolean s is held in r here, because s already names the solver environment.
  drev_term x = c("x__AT0"), y = c("y__AT0"), p = c("p__AT0"), q = c("q__AT0"), r = c("s__AT0");
  // Division by a constant becomes multiplication by its reciprocal, with the sign moved to the
  // numerator: -3/4 gives -4/3. A divisor that is not a numeral, such as y below, gives an error
  // term.
  EXPECT_EQ(drev_compat_make_divide(s, x, n("-3/4")).impl, drev_make_times(s, x, n("-4/3")).impl);
  EXPECT_EQ(drev_compat_make_divide(s, x, n("5")).impl, drev_make_times(s, x, n("1/5")).impl);
  EXPECT_TRUE(DREV_ERROR_TERM(drev_compat_make_divide(s, x, y)));
  // a Boolean if-then-else is the conjunction of its two implications
  EXPECT_EQ(drev_compat_make_ite(s, p, q, r).impl,
            drev_make_and(s, drev_make_or(s, drev_make_not(s, p), q), drev_make_or(s, p, r)).impl);
  // With integer branches the if-then-else stays a term of its own, unlike the Boolean case above.
  drev_term ite = drev_compat_make_ite(s, p, x, y);
  EXPECT_TRUE(drev_term_is_term_ite(s, ite));
  EXPECT_EQ(drev_compat_make_gt(s, x, y).impl, drev_make_not(s, drev_make_leq(s, x, y)).impl);
  EXPECT_EQ(drev_compat_make_geq(s, x, y).impl, drev_make_leq(s, y, x).impl);
  EXPECT_EQ(drev_compat_make_minus(s, x, y).impl, drev_make_plus(s, x, drev_make_times(s, n("-1"), y)).impl);
  // Subtraction is stored as x + -1 * y, so the result can no longer be recognised as a minus.
  EXPECT_EQ(drev_compat_term_is_minus(s, drev_compat_make_minus(s, x, y)), 0);
  // exponent constants
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  auto exp = [&](const char* text) {
    return NodeMgr_find_node(nm(), NUMBER_EXP, NODE_PTR(ustring_mgr_string_alloc(strings, text)), nullptr);
  };
  // The mantissa is scaled by a power of ten: 15e-1 is 15 * 1/10, and 2E3 is 2 * 1000, which the
  // solver folds to the numeral 2000.
  EXPECT_EQ(drev_compat_exp_number_to_term(s, exp("15e-1")).impl, drev_make_times(s, n("15"), n("1/10")).impl);
  EXPECT_EQ(drev_compat_exp_number_to_term(s, exp("2E3")).impl, drev_make_times(s, n("2"), n("1000")).impl);
  EXPECT_EQ(drev_compat_exp_number_to_term(s, exp("2E3")).impl, n("2000").impl);
  // bit-vector numerals as framework words
  node_ptr w = drev_term_repr_bv(env, "255_8");
  ASSERT_EQ(node_get_type(w), NUMBER_UNSIGNED_WORD);
  EXPECT_EQ(WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(w))), 8);
  EXPECT_EQ(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(w))), 255u);
  // the shims change nothing
  EXPECT_EQ(drev_compat_add_theory(s, 4), 0);
  EXPECT_EQ(drev_compat_set_mode(s, 2), 0);
  EXPECT_EQ(drev_compat_term_to_native_string(s, x), nullptr);
  // The caller owns the returned string and releases it with free.
  char* pretty = drev_term_pretty_repr(s, drev_make_leq(s, x, y));
  EXPECT_STREQ(pretty, "x__AT0 <= y__AT0");
  free(pretty);
}

TEST_F(CompatTest, TheApiTraceFileNameIsCopiedAndServesOneEncoder) {
  const std::string path = test_util::test_scratch_dir() + "/trace.smt2";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  drev_enc_set_api_trace_file_name(buffer.data());
  // The terminator is kept, so a layer that had stored only the pointer would return a readable
  // run of z's and fail the comparison with path.
  std::memset(buffer.data(), 'z', buffer.size() - 1);  // the caller reuses its buffer
  ASSERT_NE(drev_enc_get_api_trace_file_name(), nullptr);
  EXPECT_EQ(std::string(drev_enc_get_api_trace_file_name()), path);
  DrevEnc* traced = make_encoder();
  EXPECT_EQ(drev_enc_get_api_trace_file_name(), nullptr) << "the registration serves one encoder";
  // Over the integers only x = 2, y = 1 satisfies this.
  DrevEnc_assert_expr(traced, expr("x + y = 3 & x > y & y > 0"));
  EXPECT_EQ(DrevEnc_solve(traced), 1);
  // Destroying the encoder before z3 runs means that nothing can still be writing the script when
  // it is read.
  DrevEnc_destroy(traced);
  // the trace is an SMT-LIB script z3 answers the same
  std::string out;
  dpll_test::run_program({"z3", "-smt2", path}, &out);
  // (z3 skips the solver's own option lines with a complaint)
  std::istringstream lines(out);
  std::vector<std::string> answers;
  for (std::string line; std::getline(lines, line);)
    if (line == "sat" || line == "unsat" || line == "unknown") answers.push_back(line);
  // Comparing the whole list also fails if the script asks for more than one check.
  EXPECT_EQ(answers, std::vector<std::string>{"sat"}) << out.substr(0, 2000);
}

TEST_F(CompatTest, TermLanguageBuildsWhatItsGrammarSays) {
  drev_term x = c("x__AT0"), y = c("y__AT0"), z = c("z__AT0"), p = c("p__AT0"), q = c("q__AT0"), r = c("s__AT0");
  drev_term minus_one = n("-1");
  // The expected terms fix precedence and associativity: minus and the conjunctions group to the
  // left, implication groups to the right, & binds tighter than |, xor tighter than <->, and !
  // negates the whole equality that follows it.
  const struct {
    const char* text;
    drev_term expected;
  } cases[] = {
      {"x__AT0 + 2 * y__AT0 <= 3", drev_make_leq(s, drev_make_plus(s, x, drev_make_times(s, n("2"), y)), n("3"))},
      {"x__AT0 - y__AT0 - z__AT0", drev_compat_make_minus(s, drev_compat_make_minus(s, x, y), z)},
      {"- - x__AT0", drev_make_times(s, minus_one, drev_make_times(s, minus_one, x))},
      {"\"m.a[1]__AT0\" = 1.5", drev_make_equal(s, c("\"m.a[1]__AT0\""), n("1.5"))},
      {"! x__AT0 = y__AT0", drev_make_not(s, drev_make_equal(s, x, y))},
      {"p__AT0 -> q__AT0 -> s__AT0", drev_compat_make_implies(s, p, drev_compat_make_implies(s, q, r))},
      {"p__AT0 AND q__AT0 and s__AT0 & p__AT0", drev_make_and(s, drev_make_and(s, drev_make_and(s, p, q), r), p)},
      {"p__AT0 | q__AT0 & s__AT0", drev_make_or(s, p, drev_make_and(s, q, r))},
      {"p__AT0 xor q__AT0 <-> TRUE", drev_make_iff(s, drev_compat_make_xor(s, p, q), drev_make_true(s))},
      {"p__AT0 NAND false", drev_make_not(s, drev_make_and(s, p, drev_make_false(s)))},
      {"x__AT0 != 3\n", drev_make_not(s, drev_make_equal(s, x, n("3")))},
      {"x__AT0 >= y__AT0 | x__AT0 < y__AT0", drev_make_or(s, drev_compat_make_geq(s, x, y), drev_compat_make_lt(s, x, y))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    drev_term t = parse(c.text);
    EXPECT_EQ(t.impl, c.expected.impl) << err.take();
  }
  // function applications
  drev_type i = drev_get_integer_type(s);
  drev_type args[] = {i};
  drev_decl f = drev_compat_declare_typed_function(s, "f", i, 1, args);
  ASSERT_FALSE(DREV_ERROR_DECL(f));
  // f takes one argument, so the address of x serves as its argument array.
  EXPECT_EQ(parse("f(x__AT0) = 2").impl, drev_make_equal(s, drev_compat_make_uf(s, f, &x), n("2")).impl);
}

TEST_F(CompatTest, TermLanguageErrorsAreReportedAndTheProgramGoesOn) {
  // Each message is matched as a substring. The last case also pins the line number: the # stands
  // after the newline, hence the prefix 2.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1.5e3", "syntax error"},            // a decimal followed by the identifier e3
      {"x__AT0 = 1/2", "unknown character"},
      {"f() = 1", "syntax error"},
      {"And = 1", "unknown identifier 'And'"},  // keywords are all-lower or all-upper case
      {"x__AT0 +", "syntax error"},
      {"x__AT0 = TRUE", "cannot build an equality"},
      {"\"unterminated", "unknown character"},
      {"x__AT0 = 1\n# 2", "2: unknown character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(DREV_ERROR_TERM(parse(c.text)));
    // Taking the text empties the capture for every case, so an earlier message cannot satisfy a
    // later check.
    const std::string text = err.take();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
  // a deep formula is fine, and the parser is usable after errors
  std::string deep;
  for (int k = 0; k < 500; ++k) deep += "(";
  deep += "x__AT0";
  for (int k = 0; k < 500; ++k) deep += ")";
  // Parentheses leave no trace in the term, so 500 nested pairs must give the same term as the
  // plain x__AT0 = 1.
  EXPECT_EQ(parse((deep + " = 1").c_str()).impl, drev_make_equal(s, c("x__AT0"), n("1")).impl) << err.take();
}

}  // namespace
