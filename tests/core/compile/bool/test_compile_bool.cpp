// Booleanisation checked by evaluation: on every assignment of the bits of
// the variables an expression reads, the booleanised expression (a Boolean
// expression, or a word of bits bit by bit) has the value that direct
// evaluation of the scalar expression gives; word arithmetic of the oracle
// is the word-number manager's.
#include <string>
#include <vector>

#include "core/compile/bool/bool_fixture.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbLayer.h"

namespace {

// Encodes small models given as text and compares what booleanisation returns with an independent
// answer. The operator tests hand expression texts to check_agrees and require a positive count,
// so a text for which no assignment was compared fails too. The other tests call the compile
// functions directly and look at node identity, node types, printed forms or error texts. Where an
// error is expected, err.take() first empties the captured stream and the call runs under
// ErrorMgr_protect, so the text examined afterwards comes from that call alone.
std::string word_vars() {
  std::string m = "MODULE main\nVAR\n";
  for (int w = 1; w <= 4; ++w) {
    const std::string n = std::to_string(w);
    m += "  a" + n + " : unsigned word[" + n + "];\n  b" + n + " : unsigned word[" + n + "];\n";
    m += "  sa" + n + " : signed word[" + n + "];\n  sb" + n + " : signed word[" + n + "];\n";
  }
  // k goes up to 5, beyond the greatest width of 4, so the shifts by k below also meet amounts
  // larger than the word they shift.
  return m + "  p : boolean;\n  q : boolean;\n  k : 0..5;\n";
}

// The cost is governed by the variables a text reads, not by the whole model: a4 + b4 reads 8
// bits, so 256 assignments, and the case over p, q, a4 and b4 reads 10 bits, so 1024.
TEST_F(BoolTest, EveryWordOperatorSignedAndUnsignedWidthsOneToFourAllValues) {
  encode(word_vars());
  const std::vector<std::string> binary = {"+", "-", "*", "/", "mod", "&", "|", "xor", "xnor", "->", "<->",
                                           "=", "!=", "<", "<=", ">", ">=", "::"};
  for (int w = 1; w <= 4; ++w) {
    const std::string n = std::to_string(w);
    for (const std::string& op : binary) {
      for (const char* pre : {"", "s"}) {
        // Concatenation is tried on the unsigned pair only. Reading pre[0] is valid for the empty
        // prefix as well, since it yields the terminating zero.
        if (op == "::" && pre[0] == 's') continue;
        // For w = 2, the prefix "s" and "+", the text is "sa2 + sb2"; with the empty prefix it is
        // "a2 + b2".
        const std::string text = std::string(pre) + "a" + n + " " + op + " " + pre + "b" + n;
        EXPECT_GT(check_agrees(text), 0) << text;
      }
    }
    for (const std::string& text :
         {"-a" + n, "!a" + n, "-sa" + n, "!sa" + n, "extend(a" + n + ", 2)", "extend(sa" + n + ", 1)",
          "resize(a" + n + ", " + std::to_string(w + 1) + ")", "resize(sa" + n + ", " + std::to_string(w + 2) + ")",
          "signed(a" + n + ")", "unsigned(sa" + n + ")", "a" + n + " << b" + n, "a" + n + " >> b" + n,
          "sa" + n + " >> b" + n, "sa" + n + " << b" + n, "a" + n + " << k", "sa" + n + " >> k",
          "a" + n + "[0:0]", "a" + n + " + 0ud" + n + "_1", "sa" + n + " < 0sd" + n + "_0",
          "a" + n + " = 0ud" + n + "_1 | p", "(p ? a" + n + " : b" + n + ") + a" + n,
          "case p : a" + n + "; q : b" + n + "; TRUE : a" + n + " + b" + n + "; esac"}) {
      EXPECT_GT(check_agrees(text), 0) << text;
    }
    // These texts need at least two bits: with w = 1 the selection would read a1[0:1], its high
    // bound below its low one, and the signed resize would ask for width 0. With w = 2 they become
    // a2[1:1] and resize(sa2, 1).
    if (w >= 2) {
      for (const std::string& text : {"a" + n + "[" + std::to_string(w - 1) + ":1]", "resize(a" + n + ", 1)",
                                     "resize(sa" + n + ", " + std::to_string(w - 1) + ")",
                                     "bool(a" + n + "[0:0]) xor p", "word1(p) :: a" + n}) {
        EXPECT_GT(check_agrees(text), 0) << text;
      }
    }
  }
}

TEST_F(BoolTest, ScalarSubExpressionsGoThroughTheBddEncoder) {
  // The ranges overlap only in part (i is 0..5, j is -2..2), so sums run from -2 to 7 and
  // comparisons have to cope with negative values and with values that one side cannot take. The
  // defines d and e bring the same scalars in through a name.
  encode(
      "MODULE main\nVAR\n  s : {idle, busy, done};\n  i : 0..5;\n  j : -2..2;\n  b : boolean;\n"
      "  w : unsigned word[3];\nDEFINE\n  d := i + j;\n  e := case b : s; TRUE : idle; esac;\n");
  for (const char* text :
       {"s = idle", "s != busy", "i + j < 3", "i mod 2 = 0", "(case b : i; TRUE : j; esac) = 1",
        "s in {idle, done}", "b -> i > 2", "i * 2 >= j + 4", "d = 3 & !b", "e = busy", "busy = e",
        "(case s = idle : 1; s = busy : 2; TRUE : 3; esac) = i",
        "w + 0ud3_1 = 0ud3_0 & i < 3", "(case s = idle : w; TRUE : w + 0ud3_1; esac) < 0ud3_4",
        "w = 0ud3_5 | s = done", "(b ? i : j) < 0", "i = j"}) {
    EXPECT_GT(check_agrees(text), 0) << text;
  }
}

TEST_F(BoolTest, ShiftsOfConstantsFoldAndOutOfRangeAmountsFail) {
  encode(word_vars());
  // Both operands are constants, so the result must be a word constant and not a word of bits:
  // 0011 moved up by one is 0110, that is 6 in four bits.
  node_ptr b = Compile_expr2bexpr(enc, flat("0ud4_3 << 1"));
  EXPECT_EQ(print(b), "0ud4_6");
  /* w << 1: the bits move up, the last one is FALSE */
  node_ptr w = Compile_expr2bexpr(enc, flat("a4 << 1"));
  EXPECT_EQ(node_get_type(w), UNSIGNED_WORD);
  array_t* bits = node_word_to_array(w, env);
  node_ptr enc_a = BoolEnc_var_encoding(bool_enc, var("a4"));
  array_t* src = node_word_to_array(enc_a, env);
  EXPECT_EQ(node_get_type(array_fetch(node_ptr, bits, 0)), FALSE);
  // Index 0 is the lowest bit, so bits[1], bits[2] and bits[3] must be src[0], src[1] and src[2].
  // Comparing pointers is enough because equal nodes are shared by the node manager; a shift that
  // wrapped the bits in new expressions would fail here.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(array_fetch(node_ptr, bits, i), array_fetch(node_ptr, src, i - 1));
  // node_word_to_array hands over a new array each time, which the caller frees; the nodes in it
  // stay with the node manager.
  array_free(bits);
  array_free(src);
  err.take();
  // An amount of 5 exceeds the width of 4. Flattening runs inside the same protected body, so a
  // false result alone would not show which step failed; the message checked next ties it to the
  // shift amount.
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Compile_expr2bexpr(enc, flat("0ud4_3 << 5")); }));
  EXPECT_NE(err.take().find("Right operand of shift is out of range"), std::string::npos);
}

TEST_F(BoolTest, NextOfWordsAndBooleans) {
  encode(word_vars());
  // A Boolean variable stands for itself in the encoding, so next(p) stays a single NEXT node
  // around the variable.
  EXPECT_EQ(Compile_expr2bexpr(enc, flat("next(p)")), find(NEXT, var("p"), nullptr));
  node_ptr w = Compile_expr2bexpr(enc, flat("next(a2)"));
  array_t* bits = node_word_to_array(w, env);
  array_t* src = node_word_to_array(BoolEnc_var_encoding(bool_enc, var("a2")), env);
  // For a word, next moves inside to the bits: bit i of next(a2) is NEXT applied to bit i of the
  // encoding of a2.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(array_fetch(node_ptr, bits, i), find(NEXT, array_fetch(node_ptr, src, i), nullptr));
  array_free(bits);
  array_free(src);
  /* a constraint list under next, element by element */
  node_ptr l = Compile_expr2bexpr_list(enc, flat("next(p & q)"));
  EXPECT_EQ(print(l), "(next(p) & next(q))");
}

TEST_F(BoolTest, CaseWithEveryConditionFalseAndNoDefaultIsAnError) {
  encode(word_vars());
  // The only branch has the condition FALSE, so the value of c is the failure node in the tail.
  // The sum c + b2 then has no left operand to take bits from, and booleanising it must raise the
  // error.
  node_ptr c = find(CASE, find(COLON, find(FALSE, nullptr, nullptr), var("a2")),
                    ErrorMgr_failure_make(errmgr(), "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 1));
  err.take();
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Compile_expr2bexpr(enc, find(PLUS, c, var("b2"))); }));
  EXPECT_NE(err.take().find("Error: in conditional expression all conditions are false and there is no default case :  "),
            std::string::npos);
}

TEST_F(BoolTest, NonDeterministicValuesNeedADeterminisationLayer) {
  encode("MODULE main\nVAR\n  x : boolean;\n  i : 0..3;\n");
  /* a set of Booleans is a constraint that always holds */
  node_ptr any = find(EQDEF, find(NEXT, var("x"), nullptr),
                      find(UNION, find(TRUE, nullptr, nullptr), find(FALSE, nullptr, nullptr)));
  EXPECT_EQ(node_get_type(Compile_expr2bexpr(enc, any)), TRUE);
  // This set holds the numbers 0 and 1, unlike the union of TRUE and FALSE above. Against next(x)
  // it is not reduced to a constant: it needs a fresh variable to choose the value, and so a layer
  // to declare that variable in.
  node_ptr set = Compile_FlattenExpr(st(), expr("{0, 1}"), nullptr);
  node_ptr nondet = find(EQDEF, find(NEXT, var("x"), nullptr), set);
  for (node_ptr e : {nondet}) {
    err.take();
    EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Compile_expr2bexpr(enc, e); })) << print(e);
    EXPECT_NE(err.take().find("Unexpected non-deterministic formula: determinization layer not specified"),
              std::string::npos);
  }
  /* a deterministic assignment of a scalar is an equality */
  node_ptr i2 = Compile_expr2bexpr(enc, find(EQDEF, find(NEXT, var("i"), nullptr), number(2)));
  EXPECT_NE(i2, nullptr);
  SymbLayer_ptr det = SymbTable_create_layer(st(), "det", INSERT_DEFAULT);
  node_ptr b = nullptr;
  // The lambda fills b by reference. The fatal assertion ends the test if the call failed, so b is
  // not printed while it is still null.
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { b = Compile_expr2bexpr_in_layer(enc, det, nondet); })) << err.take();
  // One Boolean variable is enough to choose between two values, so exactly one symbol must have
  // been added to the new layer.
  ASSERT_EQ(SymbLayer_get_symbols_num(det), 1);
  /* next(x) <-> the fresh variable: both values stay possible */
  EXPECT_NE(print(b).find("__det_"), std::string::npos) << print(b);
}

TEST_F(BoolTest, BooleanisabilityOfVariablesAndExpressions) {
  // integer and real have no finite number of values, so no fixed number of bits can encode x or
  // r, while w and s are finite.
  encode("MODULE main\nVAR\n  x : integer;\n  w : unsigned word[3];\n  s : {a, b};\n  r : real;\n"
         "DEFINE\n  dw := w + 0ud3_1;\n");
  struct Case {
    const char* text;
    // Passed on to the function under test. When true, expressions over words are refused: w +
    // 0ud3_1 = 0ud3_3 goes from true to false, while s = a stays true.
    bool words_unbooleanizable;
    bool expected;
  } cases[] = {
      {"x + 1 = 3", false, false}, {"w + 0ud3_1 = 0ud3_3", false, true}, {"w + 0ud3_1 = 0ud3_3", true, false},
      {"s = a", false, true},      {"s = a", true, true},                {"dw = 0ud3_0", false, true},
      {"dw = 0ud3_0", true, false}, {"r < 1", false, false},
  };
  for (const Case& c : cases) {
    node_ptr e = expr(c.text);
    EXPECT_EQ(Compile_is_expr_booleanizable(st(), e, c.words_unbooleanizable, nullptr), c.expected)
        << c.text << " words unbooleanizable " << c.words_unbooleanizable;
  }
}

}  // namespace
