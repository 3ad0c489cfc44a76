// Predicate normal form: on every assignment the normal form has the value
// of the expression it came from, its comparisons are free of case splits,
// and the predicates collected from it are its atomic comparisons.
#include <string>
#include <vector>

#include "core/compile/PredicateNormaliser.h"
#include "core/compile/bool/bool_fixture.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/utils/st.h"

namespace {

// Normalises expressions over one small model and checks the results by evaluating both forms on
// the same assignments, by searching comparisons for leftover case splits, and by printed text.
// Predicates are collected only from an expression that has been normalised first. Results are
// remembered in a memo that normalisers of the same symbol table share, and the memo test follows
// its entry count until the removal of a layer empties it.
const char* kModel =
    "MODULE main\nVAR\n  b : boolean;\n  c : boolean;\n  x : 0..3;\n  y : 0..3;\n  w : unsigned word[2];\n"
    "  s : {idle, busy};\nDEFINE\n  d := case c : x; TRUE : y + 1; esac;\n  db := x < y;\n";

class NormTest : public BoolTest {
 protected:
  void SetUp() override {
    BoolTest::SetUp();
    encode(kModel);
    norm = PredicateNormaliser_create(st());
  }
  // The normaliser is built on the symbol table, so it is destroyed before the base class
  // teardown.
  void TearDown() override {
    PredicateNormaliser_destroy(norm);
    BoolTest::TearDown();
  }
  // True if a case split occurs anywhere below e, at any depth; null counts as free of splits.
  bool has_case(node_ptr e) {
    if (e == nullptr) return false;
    const int t = node_get_type(e);
    if (t == CASE || t == IFTHENELSE) return true;
    // The recursion must stop at these leaves: a number node, for one, keeps its value where other
    // nodes keep a child, and following it would treat the value as a pointer.
    if (t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD || t == ATOM || t == DOT) return false;
    return has_case(car(e)) || has_case(cdr(e));
  }
  /* Every comparison has case-free operands. */
  void expect_normal(node_ptr e, const std::string& text) {
    if (e == nullptr) return;
    switch (node_get_type(e)) {
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case EQDEF:
        // has_case searches both operands to the bottom, so the walk need not go further below a
        // comparison.
        EXPECT_FALSE(has_case(car(e)) || has_case(cdr(e))) << text << ": " << print(e);
        return;
      case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case ATOM: case DOT:
        return;
      // Case nodes and connectives met above the comparisons are walked through without complaint:
      // splits are allowed there, just not inside an operand.
      default:
        expect_normal(car(e), text);
        expect_normal(cdr(e), text);
    }
  }
  PredicateNormaliser_ptr norm = nullptr;
};

TEST_F(NormTest, NormalFormsKeepTheValueOnEveryAssignmentAndLiftCaseSplits) {
  for (const char* text :
       {"(case c : x; TRUE : 3; esac) + 1 = y", "d = 2", "d + (case b : 1; TRUE : y; esac) < 4",
        "(c ? x : y) = (b ? 1 : 2)", "b & x = 1 | !(y < 2)", "db = b", "(case b : w; TRUE : w + 0ud2_1; esac) = 0ud2_2",
        "(case s = idle : x; TRUE : y; esac) in {1, 2}", "word1(b) = 0ud1_1",
        "(case c : x; b : y; TRUE : 0; esac) - (case b : 1; TRUE : x; esac) >= 0"}) {
    node_ptr e = flat(text);
    node_ptr n = PredicateNormaliser_normalise_expr(norm, e);
    ASSERT_NE(n, nullptr) << text;
    expect_normal(n, text);
    std::vector<node_ptr> vars;
    // The variables come from e, so this also requires that n can be evaluated on the variables of
    // e alone.
    vars_of(e, &vars);
    int compared = 0;
    for_all_assignments(vars, [&](const Values& vals, const Bits&) {
      Val want = eval(e, vals);
      // Where the original has no value there is nothing to preserve, so the normal form is not
      // judged there.
      if (want.k == Val::FAIL) return;
      Val got = eval(n, vals);
      // The comparison covers the kind of value as well, and for words the width, so a Boolean
      // does not pass for an integer 1.
      EXPECT_TRUE(got == want) << text << " -> " << print(n);
      ++compared;
    });
    EXPECT_GT(compared, 0) << text;
  }
}

// Comparing printed text fixes the nesting and order of the splits, which evaluation cannot see.
// In the second entry, x or y under c meets 1 or 2 under b, which gives the four differences.
TEST_F(NormTest, OperatorsArePushedIntoCases) {
  struct Case {
    const char* text;
    const char* normal;
  } cases[] = {
      /* each sum built by the simplifying constructor (constants go right) */
      {"(case c : 1; TRUE : 2; esac) + x", "case\nc : 1 + x;\nTRUE : x + 2;\nesac"},
      /* the split of the left operand outside the one of the right operand */
      {"(case c : x; TRUE : y; esac) - (case b : 1; TRUE : 2; esac)",
       "case\nc : case\nb : x - 1;\nTRUE : x - 2;\nesac;\nb : y - 1;\nTRUE : y - 2;\nesac"},
      /* a Boolean as a one-bit word is a split over the word constants */
      {"word1(b) = w[0:0]", "case\nb : 0ud1_1 = w[0 : 0];\nTRUE : 0ud1_0 = w[0 : 0];\nesac"},
      /* a one-bit word compared with a Boolean needs no split */
      {"b = bool(w[0:0])", "b = !(0ud1_0 = w[0 : 0])"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(PredicateNormaliser_normalise_expr(norm, flat(c.text))), c.normal) << c.text;
}

TEST_F(NormTest, PredicatesAreTheAtomicComparisons) {
  // The set is passed by address because adding members may replace the handle; the caller creates
  // it empty and releases it.
  Set_t preds = Set_make_empty();
  PredicateNormaliser_get_predicates_only(norm, &preds, PredicateNormaliser_normalise_expr(norm, flat("x = 1 & (y < 2 | b)")));
  // b is a plain Boolean variable and not a comparison, so it is left out; x = 1 is printed with
  // the constant first.
  EXPECT_EQ(print_set(preds), "{y < 2, 1 = x}");
  Set_release(preds);
  preds = Set_make_empty();
  PredicateNormaliser_get_predicates_only(norm, &preds,
                                          PredicateNormaliser_normalise_expr(norm, flat("(case c : x; TRUE : 3; esac) + 1 = y")));
  EXPECT_EQ(print_set(preds), "{y = 1 + x, y = 4}");
  Set_release(preds);
}

TEST_F(NormTest, TheMemoIsSharedKeepsBothModesAndIsEmptiedWhenASymbolIsRemoved) {
  // This layer and its variable z are there to be removed at the end; the expression d = 2 does
  // not mention z.
  SymbLayer_ptr extra = SymbTable_create_layer(st(), "extra", INSERT_DEFAULT);
  SymbLayer_declare_state_var(extra, var("z"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  node_ptr e = flat("d = 2");
  const int before = st_count(norm->memo);
  node_ptr expanded = PredicateNormaliser_normalise_expr(norm, e);
  const int after_one = st_count(norm->memo);
  node_ptr kept = PredicateNormaliser_normalise_specification(norm, e);
  // The specification mode must add entries of its own. If both modes shared a key, this call
  // would return the expanded form stored just before.
  EXPECT_GT(st_count(norm->memo), after_one);
  EXPECT_GT(after_one, before);
  EXPECT_NE(expanded, kept);
  // The specification mode keeps the define d by name, while the other mode replaces it by its
  // body, the split on c over x and y + 1.
  EXPECT_EQ(print(kept), "d = 2");
  /* a second normaliser of the table sees the same memo */
  PredicateNormaliser_ptr other = PredicateNormaliser_create(st());
  EXPECT_EQ(other->memo, norm->memo);
  // Destroying one normaliser must leave the shared memo in place, as norm still reads it below.
  PredicateNormaliser_destroy(other);
  SymbTable_remove_layer(st(), extra);
  // The whole memo is emptied, including entries that have nothing to do with the removed symbol.
  EXPECT_EQ(st_count(norm->memo), 0);
}

TEST_F(NormTest, ArithmeticAtTheBooleanLevelIsNotAPredicateForm) {
  Set_t preds = Set_make_empty();
  // The number 3 is not a Boolean expression, so the call ends the process with status 4. It runs
  // in a child process, so preds is untouched here and still has to be released.
  EXPECT_EXIT(PredicateNormaliser_get_predicates_only(norm, &preds, number(3)), ::testing::ExitedWithCode(4),
              "reached invalid code");
  Set_release(preds);
}

}  // namespace
