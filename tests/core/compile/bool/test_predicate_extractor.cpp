// Predicate extraction: the predicates found for a Boolean expression
// determine it (two assignments that agree on the Boolean variables and
// on every predicate give the expression the same value), the value sets
// are found through case splits, and clusters partition the variables.
#include <map>
#include <string>
#include <vector>

#include "core/compile/PredicateExtractor.h"
#include "core/compile/compileBool.h"
#include "core/compile/bool/bool_fixture.h"

namespace {

// Runs a predicate extractor on expressions over one small model and checks what it collects: by
// evaluation, by printed sets, and by the clusters of variables that the predicates link. The
// extractor pe gathers predicates over successive calls, which the cluster test relies on; where
// the predicates of one expression alone are wanted, a separate extractor is created and
// destroyed. The last two tests take their predicates from the model's own assignment to next(x)
// instead of from a text.
const char* kModel =
    "MODULE main\nVAR\n  b : boolean;\n  c : boolean;\n  x : 0..3;\n  y : 0..3;\n  z : 0..3;\n"
    "  w : unsigned word[2];\n  s : {idle, busy};\nDEFINE\n  d := case c : x; TRUE : y + 1; esac;\n"
    "ASSIGN\n  next(x) := case b : y; TRUE : (x + 1) mod 4; esac;\n";

class ExtractTest : public BoolTest {
 protected:
  // The model has to be encoded before flat() can resolve its names, and the extractor works on
  // the symbol table that the base class sets up.
  void SetUp() override {
    BoolTest::SetUp();
    encode(kModel);
    pe = PredicateExtractor_create(st(), true);
  }
  // The extractor was created from the symbol table, so it goes before the base class teardown.
  void TearDown() override {
    PredicateExtractor_destroy(pe);
    BoolTest::TearDown();
  }
  PredicateExtractor_ptr pe = nullptr;
};

TEST_F(ExtractTest, ThePredicatesDetermineTheExpression) {
  for (const char* text :
       {"(case c : x; TRUE : 3; esac) + 1 = y", "d = 2 | b", "d + (case b : 1; TRUE : y; esac) < 4",
        "(c ? x : y) = (b ? 1 : 2)", "b & x = 1 | !(y < 2)", "(case b : w; TRUE : w + 0ud2_1; esac) = 0ud2_2",
        "(case s = idle : x; TRUE : y; esac) in {1, 2}", "x * y > z xor c", "bool(w[1:1]) -> x = z"}) {
    // A fresh extractor for each text: predicates left over from an earlier text could hide one
    // that is missing for this one.
    PredicateExtractor_ptr one = PredicateExtractor_create(st(), true);
    node_ptr e = flat(text);
    PredicateExtractor_compute_preds(one, e);
    std::vector<node_ptr> preds;
    Set_t all = PredicateExtractor_get_all_preds(one);
    Set_Iterator_t it;
    SET_FOREACH(all, it) preds.push_back(Set_iter_get_member(it));
    std::vector<node_ptr> vars;
    vars_of(e, &vars);
    // From a signature (the Boolean variables, then the predicates) to the first result seen with
    // it. For the first text, with predicates y = 1 + x and y = 4, both c, x = 0, y = 1 and c, x =
    // 2, y = 3 give 1, 1, 0, and both make the expression true.
    std::map<std::vector<int>, bool> seen;
    for_all_assignments(vars, [&](const Values& vals, const Bits&) {
      Val v = eval(e, vals);
      if (v.k == Val::FAIL) return;
      std::vector<int> signature;
      for (node_ptr var : vars)
        if (vals.at(var).k == Val::BOOL) signature.push_back(static_cast<int>(vals.at(var).v));
      for (node_ptr p : preds) {
        Val pv = eval(p, vals);
        // A predicate without a value is recorded as 2, so it is not mistaken for a false or a
        // true one.
        signature.push_back(pv.k == Val::FAIL ? 2 : static_cast<int>(pv.v));
      }
      // emplace leaves an existing entry as it is, so when fresh is false pos points to the
      // earlier result, which must equal this one.
      auto [pos, fresh] = seen.emplace(signature, v.v != 0);
      EXPECT_TRUE(fresh || pos->second == (v.v != 0)) << text << ": the predicates " << print_set(all)
                                                      << " do not determine it";
    });
    // With a single signature the comparison would say little, for instance if nearly all
    // assignments had been skipped.
    EXPECT_GT(seen.size(), 1u) << text;
    PredicateExtractor_destroy(one);
  }
}

TEST_F(ExtractTest, CaseSplitsGiveOnePredicatePerValue) {
  PredicateExtractor_compute_preds(pe, flat("(case c : x; TRUE : 3; esac) + 1 = y"));
  // The branch value 3 plus 1 is folded to 4. The predicate y = 4 is kept although y ranges over
  // 0..3 and can never reach it.
  EXPECT_EQ(print_set(PredicateExtractor_get_all_preds(pe)), "{y = 1 + x, y = 4}");
  /* a Boolean condition is no predicate; a comparison in a condition is */
  PredicateExtractor_ptr other = PredicateExtractor_create(st(), true);
  PredicateExtractor_compute_preds(other, flat("(case c : 1; z = 2 : 2; TRUE : 3; esac) = y"));
  // c adds nothing, z = 2 is printed with the constant on the left, and each of the branch values
  // 1, 2 and 3 gives one comparison with y.
  EXPECT_EQ(print_set(PredicateExtractor_get_all_preds(other)), "{2 = z, 1 = y, 2 = y, 3 = y}");
  PredicateExtractor_destroy(other);
}

TEST_F(ExtractTest, ClustersMergeWhenAPredicateLinksThem) {
  PredicateExtractor_compute_preds(pe, flat("x = y"));
  PredicateExtractor_compute_preds(pe, flat("z = 1"));
  EXPECT_EQ(Set_get_size(PredicateExtractor_get_all_clusters(pe)), 2);
  Set_t cx = PredicateExtractor_get_var_cluster(pe, var("x"));
  ASSERT_NE(cx, nullptr);
  EXPECT_EQ(print_set(cx), "{x, y}");
  EXPECT_EQ(print_set(PredicateExtractor_get_var_cluster(pe, var("z"))), "{z}");
  // y lies in the cluster {x, y} and z in {z}, so this predicate joins the two into one.
  PredicateExtractor_compute_preds(pe, flat("y < z"));
  Set_t all = PredicateExtractor_get_all_clusters(pe);
  ASSERT_EQ(Set_get_size(all), 1);
  // The set of clusters stores each cluster as a plain member pointer, hence the cast back to a
  // set.
  Set_t only = reinterpret_cast<Set_t>(Set_iter_get_member(Set_get_first(all)));
  EXPECT_EQ(Set_get_size(only), 3);
  EXPECT_EQ(PredicateExtractor_get_var_cluster(pe, var("z")), only);
  // The predicates move along with their variables: x = y, z = 1 and y < z all belong to the
  // merged cluster.
  EXPECT_EQ(Set_get_size(PredicateExtractor_get_preds_of_a_cluster(pe, only)), 3);
  // No predicate mentions s, so it has no cluster and the answer is null, not an empty set.
  EXPECT_EQ(PredicateExtractor_get_var_cluster(pe, var("s")), nullptr);
}

TEST_F(ExtractTest, TheHierarchyGivesTheAssignmentsPredicates) {
  PredicateExtractor_compute_preds_from_hierarchy(pe, fh());
  // One predicate for each branch of the assignment; the condition b is a Boolean variable and
  // gives none.
  EXPECT_EQ(print_set(PredicateExtractor_get_all_preds(pe)), "{next(x) := y, next(x) := (1 + x) mod 4}");
  FILE* f = tmpfile();
  PredicateExtractor_print(pe, f, true, true);
  rewind(f);
  std::string text;
  // ch is an int so that EOF stays distinct from every character read.
  for (int ch; (ch = fgetc(f)) != EOF;) text += static_cast<char>(ch);
  fclose(f);
  EXPECT_NE(text.find("---- Cluster 0 \n \t [\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" \t Predicates for Cluster 0\n \t (\n"), std::string::npos) << text;
  err.take();
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { PredicateExtractor_print(pe, stdout, false, false); }));
  EXPECT_NE(err.take().find("needs at least one of printPredicates and printClusters"), std::string::npos);
}

TEST_F(ExtractTest, TheFsmPredicatesAreListed) {
  // Drops whatever was printed during set-up, since the comparison below is with the whole
  // captured text.
  out.take();
  Compile_print_fsm_predicates(env);
  EXPECT_EQ(out.take(),
            "\nFSM consists of the following Predicates:\nnext(x) := y\n\nnext(x) := (1 + x) mod 4\n\n");
}

}  // namespace
