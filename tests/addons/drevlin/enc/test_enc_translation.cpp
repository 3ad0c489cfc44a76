// Every translation rule checked by evaluation: for each case, random
// assignments of its variables are asserted, and the solver must agree with
// the framework's own evaluation (the trace evaluator, i.e. the expression
// manager's constant folding) of the expression under the same assignment.
// Real arithmetic and arrays, which the framework does not fold, are judged
// by a small exact evaluator below. The solver's model value is decoded and
// re-encoded, which must give the same term. z3 judges the encodings too:
// for one assignment of each case, the script "assignment and the
// expression differs from the framework's value" must be unsatisfiable.
#include <gmpxx.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <map>
#include <random>
#include <vector>

#include "core/compile/compileCone.h"
#include "core/node/Set.h"
#include "core/node/WordNumber.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/node/node_env.h"
#include "core/utils/UStringMgr.h"
#include "drevlin_fixture.h"
#include "smt/dpll/dpll_test_util.h"
#include "temp_dir.h"

namespace {

std::string word_model() {
  std::string m =
      "MODULE main\n"
      "VAR p : boolean; q : boolean;\n"
      "  i : -8..7; j : -8..7;\n"
      "  n : integer; k : integer;\n"
      "  r : real; s : real;\n"
      "  wa : array word[3] of unsigned word[4];\n"
      "  ia : array integer of integer;\n"
      "  ix : unsigned word[3]; ev : unsigned word[4];\n"
      "  arr : array 0..2 of -3..3;\n"
      "DEFINE d := n + k; dw := ua4 + ub4;\n"
      "VAR\n";
  for (int w = 1; w <= 8; ++w) {
    const std::string n = std::to_string(w);
    m += "  ua" + n + " : unsigned word[" + n + "]; ub" + n + " : unsigned word[" + n + "];\n";
    m += "  sa" + n + " : signed word[" + n + "]; sb" + n + " : signed word[" + n + "];\n";
  }
  return m;
}

/* Expressions over Booleans, bounded and unbounded integers and reals. */
const char* const kScalarCases[] = {
    "p & q", "p | q", "!p", "p -> q", "p <-> q", "p xor q", "p xnor q", "p = q", "p != q",
    "case p : q; TRUE : !q; esac", "(p ? q : !q)",
    // bounded integers: booleanised predicates and values over their bits
    "i = j", "i != j", "i < j", "i <= j", "i > j", "i >= j", "i + j", "i - j", "i * j", "-i", "i + j = 3",
    "i in {1, 2, 3}", "(case i < 0 : j; TRUE : i; esac)", "toint(p) + i",
    // unbounded integers
    "n + k", "n - k", "n * 3", "-n", "n < k", "n <= k", "n = k", "n != k", "n >= k", "n > k",
    "case n > k : n; TRUE : k; esac", "n + i", "n = i", "n < i + j", "toint(p) * n",
    // next states, defines, array elements, casts and constants
    "next(n) - n", "next(p) xor p", "next(i) = i + 1", "next(r) < r", "d * 2", "d = k", "arr[1] + arr[2] * n",
    "bool(n)", "bool(i) | p", "r + 1.5e1", "r - 25e-2", "r < f'7/3",
    // integer division truncates towards zero
    "n / 4", "n / -3", "n / 1", "i / 2", "n / 4 = k", "(n + k) / 7 < 1",
    // reals
    "r + s", "r - s", "r * 2", "r / 4", "r / -3", "-r", "r < s", "r <= s", "r = s", "r != s", "r >= s",
    "floor(r)", "r + n", "r * 3 < n", "case r < s : r; TRUE : s; esac", "r / 5 + 1.5",
};

/* Word templates: A, B stand for the unsigned pair of the width, C, D for
   the signed pair, W for the width; each is checked at widths 1..8. */
const char* const kWordCases[] = {
    "A + B", "A - B", "A * B", "A / B", "A mod B", "A & B", "A | B", "!A", "A xor B", "A xnor B", "-A",
    "A < B", "A <= B", "A > B", "A >= B", "A = B", "A != B", "A -> B", "A <-> B",
    "C + D", "C - D", "C * D", "C / D", "C mod D", "-C", "C < D", "C <= D", "C > D", "C >= D", "C = D",
    "A << 1", "A >> 1", "C >> 1", "C << 1", "A << B", "A >> B", "C >> unsigned(D)", "A << toint(p)",
    "A :: B", "C :: A", "A[0:0]", "C[W-1:0]", "extend(A, 2)", "extend(C, 3)", "resize(A, 3)", "resize(C, 3)",
    "resize(C, 1)", "resize(A, 1)", "signed(A)", "unsigned(C)", "word1(p)", "toint(A)", "toint(C)",
    "sizeof(A) + n", "case p : A; TRUE : B; esac", "(C < D ? C : D)", "A = B | B < A",
    "A + uwconst(1, W)", "C + swconst(-1, W)", "next(A) - A", "next(C) < C", "dw + resize(A, 4)",
};

/* Array expressions (index word[3], element word[4]; integer arrays). */
const char* const kArrayCases[] = {
    "READ(wa, ix)", "READ(WRITE(wa, ix, ev), ix)", "READ(WRITE(wa, ix, ev), ix + 0ud3_1)",
    "READ(CONSTARRAY(typeof(wa), ev), ix)", "READ(ia, n)", "READ(WRITE(ia, n, k), k)", "READ(ia, n) + k",
    "READ(WRITE(WRITE(ia, 1, n), 2, k), n)",
};

/* A value of the small exact evaluator: a framework constant, a rational
   or an array (entries over a default). */
struct Value {
  enum Kind { CONSTANT, RATIONAL, ARRAY, UNKNOWN } kind = UNKNOWN;
  node_ptr constant = nullptr;
  mpq_class q;
  std::map<std::string, node_ptr> entries;  // index text -> element
  node_ptr fallback = nullptr;
};

class TranslationTest : public DrevEncTest {
 protected:
  std::mt19937 rng{20261219};

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  WordNumberMgr* words() { return static_cast<WordNumberMgr*>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR)); }
  node_ptr word(uint64_t v, int width, bool is_signed) {
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words(), v & ((uint64_t{1} << width) - 1), width);
    return NodeMgr_find_node(nm(), is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, NODE_PTR(w), nullptr);
  }
  UStringMgr* strings() { return static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR)); }
  node_ptr frac(const mpq_class& q) {
    mpq_class a = abs(q);
    const std::string text = "f'" + a.get_num().get_str() + "/" + a.get_den().get_str();
    node_ptr f = NodeMgr_find_node(nm(), NUMBER_FRAC, NODE_PTR(ustring_mgr_string_alloc(strings(), text.c_str())), nullptr);
    return sgn(q) < 0 ? NodeMgr_find_node(nm(), UMINUS, f, nullptr) : f;
  }

  /* A random value of a variable's type; arrays get a few random writes
     over a random default. */
  node_ptr random_value(node_ptr var, Value* exact) {
    SymbType_ptr t = SymbTable_get_var_type(st(), node_get_type(var) == NEXT ? car(var) : var);
    if (SymbType_is_boolean(t)) return uniform(0, 1) ? ExprMgr_true(em()) : ExprMgr_false(em());
    if (SymbType_is_enum(t)) {
      node_ptr values = SymbType_get_enum_type_values(t);
      int n = uniform(0, node_list_length(values) - 1);
      while (n-- > 0) values = cdr(values);
      return car(values);
    }
    if (SymbType_is_integer(t)) return ExprMgr_number(em(), uniform(-30, 30));
    if (SymbType_is_real(t)) {
      exact->kind = Value::RATIONAL;
      exact->q = mpq_class(uniform(-40, 40), uniform(1, 4));
      exact->q.canonicalize();
      return frac(exact->q);
    }
    if (SymbType_is_word(t)) {
      // small values half the time, so that shift amounts within the width
      // are common
      const int width = SymbType_get_word_width(t);
      const int v = uniform(0, 1) ? uniform(0, width) : uniform(0, 255);
      return word(static_cast<uint64_t>(v), width, SymbType_is_signed_word(t));
    }
    if (SymbType_is_wordarray(t) || SymbType_is_intarray(t)) {
      const bool words_ = SymbType_is_wordarray(t);
      auto element = [&] { return words_ ? word(static_cast<uint64_t>(uniform(0, 15)), 4, false) : ExprMgr_number(em(), uniform(-5, 5)); };
      auto index = [&] { return words_ ? word(static_cast<uint64_t>(uniform(0, 7)), 3, false) : ExprMgr_number(em(), uniform(-3, 3)); };
      exact->kind = Value::ARRAY;
      exact->fallback = element();
      node_ptr type = NodeMgr_find_node(nm(), TYPEOF, var, nullptr);
      node_ptr a = NodeMgr_find_node(nm(), CONSTARRAY, type, exact->fallback);
      for (int w = uniform(0, 3); w > 0; --w) {
        node_ptr i = index(), v = element();
        exact->entries[print(i)] = v;
        a = NodeMgr_find_node(nm(), WAWRITE, a, NodeMgr_find_node(nm(), WAWRITE, i, v));
      }
      return a;
    }
    ADD_FAILURE() << "no random value for " << print(var);
    return nullptr;
  }

  /* The exact evaluator of reals and arrays; everything else is left to
     the framework's evaluator. */
  Value exact(node_ptr e, const std::map<node_ptr, Value>& exacts, BaseEvaluator* ev) {
    Value v;
    auto rational = [&](const mpq_class& q) {
      Value r;
      r.kind = Value::RATIONAL;
      r.q = q;
      return r;
    };
    auto boolean = [&](bool b) {
      Value r;
      r.kind = Value::CONSTANT;
      r.constant = b ? ExprMgr_true(em()) : ExprMgr_false(em());
      return r;
    };
    auto as_q = [&](const Value& x) -> mpq_class {
      if (x.kind == Value::RATIONAL) return x.q;
      if (x.kind == Value::CONSTANT && node_get_type(x.constant) == NUMBER) return mpq_class(NODE_TO_INT(car(x.constant)));
      throw std::runtime_error("not a number");
    };
    auto it = exacts.find(node_get_type(e) == NEXT ? next_of(car(e)) : e);
    if (it != exacts.end()) return it->second;
    switch (node_get_type(e)) {
      case NUMBER_FRAC: {
        mpq_class q(node_env_atom_text(e) + 2);
        q.canonicalize();
        return rational(q);
      }
      case NUMBER_EXP: {
        const std::string t = node_env_atom_text(e);
        const size_t at = t.find_first_of("eE");
        mpq_class q = exact(NodeMgr_find_node(nm(), NUMBER_REAL, NODE_PTR(ustring_mgr_string_alloc(strings(), t.substr(0, at).c_str())), nullptr), exacts, ev).q;
        const long k = std::stol(t.substr(at + 1));
        for (long x = 0; x < (k < 0 ? -k : k); ++x) q = k < 0 ? mpq_class(q / 10) : mpq_class(q * 10);
        return rational(q);
      }
      case NUMBER_REAL: {
        const std::string t = node_env_atom_text(e);
        const size_t dot = t.find('.') == std::string::npos ? t.size() : t.find('.');
        const std::string frac = dot < t.size() ? t.substr(dot + 1) : "";
        mpq_class q(t.substr(0, dot) + frac + "/1" + std::string(frac.size(), '0'));
        q.canonicalize();
        return rational(q);
      }
      case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS: case FLOOR: case LT: case LE: case GT: case GE:
      case EQUAL: case NOTEQUAL: {
        Value l = exact(car(e), exacts, ev);
        Value r = cdr(e) != nullptr ? exact(cdr(e), exacts, ev) : Value();
        if (l.kind != Value::RATIONAL && r.kind != Value::RATIONAL) {
          v.kind = Value::CONSTANT;
          v.constant = BaseEvaluator_evaluate(
              ev, NodeMgr_find_node(nm(), node_get_type(e), l.constant, cdr(e) != nullptr ? r.constant : nullptr));
          return v;
        }
        const mpq_class a = as_q(l);
        const mpq_class b = cdr(e) != nullptr ? as_q(r) : mpq_class(0);
        switch (node_get_type(e)) {
          case PLUS: return rational(a + b);
          case MINUS: return rational(a - b);
          case TIMES: return rational(a * b);
          case DIVIDE: return rational(a / b);
          case UMINUS: return rational(-a);
          case FLOOR: {
            mpz_class f;
            mpz_fdiv_q(f.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
            return rational(mpq_class(f));
          }
          case LT: return boolean(a < b);
          case LE: return boolean(a <= b);
          case GT: return boolean(a > b);
          case GE: return boolean(a >= b);
          case EQUAL: return boolean(a == b);
          default: return boolean(a != b);
        }
      }
      case CASE:
      case IFTHENELSE: {
        Value c = exact(car(car(e)), exacts, ev);
        if (c.kind == Value::CONSTANT && node_get_type(c.constant) == TRUE) return exact(cdr(car(e)), exacts, ev);
        return exact(cdr(e), exacts, ev);
      }
      case WAREAD: {
        Value a = exact(car(e), exacts, ev);
        Value i = exact(cdr(e), exacts, ev);
        auto hit = a.entries.find(print(i.constant));
        v.kind = Value::CONSTANT;
        v.constant = hit != a.entries.end() ? hit->second : a.fallback;
        return v;
      }
      case WAWRITE: {
        Value a = exact(car(e), exacts, ev);
        a.entries[print(exact(car(cdr(e)), exacts, ev).constant)] = exact(cdr(cdr(e)), exacts, ev).constant;
        return a;
      }
      case CONSTARRAY: {
        v.kind = Value::ARRAY;
        v.fallback = exact(cdr(e), exacts, ev).constant;
        return v;
      }
      default: break;
    }
    // An expression without reals or arrays: the framework's evaluator,
    // over the constants its sub-expressions already have.
    v.kind = Value::CONSTANT;
    v.constant = BaseEvaluator_evaluate(ev, e);
    if (v.constant != nullptr && node_get_type(v.constant) == NUMBER_FRAC) return exact(v.constant, exacts, ev);
    return v;
  }

  /* The expected value as an expression constant. */
  node_ptr constant_of(const Value& v) { return v.kind == Value::RATIONAL ? frac(v.q) : v.constant; }

  /* A comparable text of a constant: words by width and bit pattern. */
  std::string canonical(node_ptr c) {
    if (c == nullptr) return "<null>";
    const int kind = node_get_type(c);
    if (kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD) {
      WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(c));
      return "w" + std::to_string(WordNumber_get_width(w)) + ":" + std::to_string(WordNumber_get_unsigned_value(w));
    }
    if (kind == NUMBER) return std::to_string(NODE_TO_INT(car(c)));
    if (kind == NUMBER_FRAC || (kind == UMINUS && node_get_type(car(c)) == NUMBER_FRAC)) {
      mpq_class q(node_env_atom_text(kind == UMINUS ? car(c) : c) + 2);
      q.canonicalize();
      if (kind == UMINUS) q = -q;
      return q.get_den() == 1 ? q.get_num().get_str() : q.get_str();
    }
    if (kind == UMINUS && node_get_type(car(c)) == NUMBER) return std::to_string(-NODE_TO_INT(car(car(c))));
    return print(c);
  }

  /* Checks one expression over `trials` random assignments. */
  void check(const std::string& text, int trials) {
    SCOPED_TRACE(text);
    node_ptr e = expr(text);
    ASSERT_NE(e, nullptr);
    // the variables it reads, next(v) apart from v: each gets its own value
    Set_t deps = Compile_get_expression_dependencies_by_kind(st(), e, nullptr, 15, true);
    std::vector<node_ptr> vars;
    Set_Iterator_t it;
    SET_FOREACH(deps, it) {
      node_ptr d = Set_iter_get_member(it);
      vars.push_back(node_get_type(d) == NEXT ? next_of(car(d)) : d);
    }
    Set_release(deps);
    const bool is_boolean = SymbType_is_boolean(
        TypeChecker_get_expression_type(SymbTable_get_type_checker(st()), e, nullptr));
    int judged = 0;
    // assignments the framework rejects (division by zero, a shift beyond
    // the width) are drawn again, up to a bound
    for (int attempt = 0; attempt < 20 * trials && judged < trials; ++attempt) {
      hash_ptr values = new_assoc();
      std::map<node_ptr, Value> exacts;
      std::vector<std::pair<node_ptr, node_ptr>> assignment;
      for (node_ptr v : vars) {
        Value x;
        node_ptr value = random_value(v, &x);
        if (x.kind == Value::UNKNOWN) {
          x.kind = Value::CONSTANT;
          x.constant = value;
        }
        exacts[v] = x;
        insert_assoc(values, v, value);
        assignment.emplace_back(v, value);
      }
      BaseEvaluator* ev = BaseEvaluator_create();
      BaseEvaluator_set_context(ev, st(), values);
      Value expected;
      // the framework evaluates defines through their bodies
      bool defined =
          guarded([&] { expected = exact(Compile_FlattenExprExpandDefines(st(), e, nullptr), exacts, ev); });
      BaseEvaluator_destroy(ev);
      free_assoc(values);
      err.take();
      // an assignment the framework itself rejects (division by zero)
      if (!defined || expected.kind == Value::UNKNOWN ||
          (expected.kind == Value::CONSTANT && (expected.constant == nullptr || node_is_failure(expected.constant))))
        continue;
      node_ptr want = constant_of(expected);
      std::string shown;
      for (auto& [v, value] : assignment) shown += print(v) + "=" + print(value) + " ";
      SCOPED_TRACE(shown + "expected " + print(want));

      const int depth = DrevEnc_get_backtrack_depth(enc);
      DrevEnc_push_backtrack_point(enc);
      const bool ran = guarded([&] {
        for (auto& [v, value] : assignment) ASSERT_EQ(DrevEnc_assert_expr(enc, ExprMgr_equal(em(), v, value, st())), 0);
        ASSERT_EQ(DrevEnc_solve(enc), 1);
        if (DrevEnc_get_native_word_support(enc) || is_boolean) {
          // the model value, decoded and re-encoded
          drev_term value = DrevEnc_get_model_value_at_time(enc, e, 0);
          ASSERT_FALSE(DREV_ERROR_TERM(value));
          node_ptr got = DrevEnc_term_to_expr(enc, value);
          EXPECT_EQ(canonical(got), canonical(want));
          drev_term again = DrevEnc_expr_to_term(enc, got);
          EXPECT_EQ(again.impl, value.impl) << print(got);
        }
        // and the value is forced: the expression cannot differ from it
        node_ptr differs = is_boolean ? ExprMgr_not(em(), ExprMgr_iff(em(), e, want))
                                      : NodeMgr_find_node(nm(), NOTEQUAL, e, want);
        DrevEnc_assert_expr(enc, differs);
        EXPECT_EQ(DrevEnc_solve(enc), 0);
        if (judged == 0) {
          // the solver's normal form of the query decodes to an equivalent,
          // well-typed expression
          node_ptr normal = DrevEnc_normalize_expr(enc, differs);
          EXPECT_FALSE(SymbType_is_error(
              TypeChecker_get_expression_type(SymbTable_get_type_checker(st()), normal, nullptr)))
              << print(normal);
          EXPECT_FALSE(satisfiable({ExprMgr_not(em(), ExprMgr_iff(em(), differs, normal))})) << print(normal);
        }
        if (judged == 0 && judge_this_case) {
          node_ptr query = differs;
          for (auto& [v, value] : assignment) query = ExprMgr_and(em(), ExprMgr_equal(em(), v, value, st()), query);
          z3_queue.emplace_back(text + " under " + shown, smtlib(query));
        }
      });
      // the assertions of this assignment go, also after a failure
      while (DrevEnc_get_backtrack_depth(enc) > depth) DrevEnc_pop_backtrack_point(enc);
      ASSERT_TRUE(ran) << err.take();
      ++judged;
    }
    EXPECT_GT(judged, 0) << "no assignment could be judged";
  }

  /* The SMT-LIB v2 script of one formula, written by the encoder. */
  std::string smtlib(node_ptr formula) {
    const std::string path = test_util::test_scratch_dir() + "/query.smt2";
    FILE* f = std::fopen(path.c_str(), "w");
    char name[] = "query";
    char* names[] = {name};
    DrevEnc_write_smtlib2_script(enc, 1, &formula, names, f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    if (script.find("(check-sat)") == std::string::npos) script += "(check-sat)\n";
    return script;
  }

  /* Every queued script (each unsatisfiable for our solver) run by z3,
     in two batches side by side, scripts separated by resets. */
  void judge_with_z3() {
    if (z3_queue.empty()) return;
    const size_t half = z3_queue.size() / 2;
    std::vector<std::string> answers[2];
    std::string outs[2];
    auto run = [&](int part, size_t from, size_t to) {
      std::string batch;
      for (size_t i = from; i < to; ++i) batch += z3_queue[i].second + "(reset)\n";
      const std::string path = test_util::test_scratch_dir() + "/batch" + std::to_string(part) + ".smt2";
      std::ofstream(path) << batch;
      dpll_test::run_program({"z3", "-smt2", path}, &outs[part]);
      std::istringstream lines(outs[part]);
      std::string line;
      while (std::getline(lines, line)) answers[part].push_back(line);
    };
    std::thread second([&] { run(1, half, z3_queue.size()); });
    run(0, 0, half);
    second.join();
    ASSERT_EQ(answers[0].size(), half) << outs[0].substr(0, 3000);
    ASSERT_EQ(answers[1].size(), z3_queue.size() - half) << outs[1].substr(0, 3000);
    for (size_t i = 0; i < z3_queue.size(); ++i) {
      const std::string& answer = i < half ? answers[0][i] : answers[1][i - half];
      EXPECT_EQ(answer, "unsat") << z3_queue[i].first << "\n" << z3_queue[i].second;
    }
    z3_queue.clear();
  }

  std::vector<std::pair<std::string, std::string>> z3_queue;
  bool judge_this_case = true;

  void check_all(bool native) {
    load(word_model());
    ASSERT_FALSE(HasFatalFailure());
    enc = DrevEnc_create(bdd_enc(), false, true, nullptr);
    DrevEnc_set_native_word_support(enc, native);
    BoolEnc* be = BoolEncClient_get_bool_enc(bdd_enc());
    for (const char* name : BaseEnc_get_committed_layer_names(be))
      if (!BoolEnc_is_bool_layer_name(name)) BaseEnc_commit_layer(enc, name);
    for (const char* c : kScalarCases) check(c, 6);
    for (const char* c : kArrayCases) {
      // word arrays are read with word indices, which only native words give
      if (native || std::string(c).find("wa") == std::string::npos) check(c, 6);
    }
    for (int w = 1; w <= 8; ++w) {
      for (std::string c : kWordCases) {
        const std::string n = std::to_string(w);
        if ((c.find("[W-1:0]") != std::string::npos || c.find("<< 1") != std::string::npos ||
             c.find(">> 1") != std::string::npos) && w < 2)
          continue;
        std::string t;
        for (char ch : c) {
          if (ch == 'A') t += "ua" + n;
          else if (ch == 'B') t += "ub" + n;
          else if (ch == 'C') t += "sa" + n;
          else if (ch == 'D') t += "sb" + n;
          else if (ch == 'W') t += n;
          else t += ch;
        }
        judge_this_case = w == 1 || w == 8 || (native && w == 3);
        check(t, 4);
      }
    }
    judge_with_z3();
  }
};

TEST_F(TranslationTest, EveryRuleAgreesWithTheFrameworksEvaluationWithNativeWords) { check_all(true); }

TEST_F(TranslationTest, EveryRuleAgreesWithTheFrameworksEvaluationWithBooleanisedWords) { check_all(false); }

}  // namespace
