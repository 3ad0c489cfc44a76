// The BE layer over circuits: formulas, literal maps, CNF records and their
// statistics, inlining through the layer.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/be/be.h"
#include "core/be/cnf.h"
#include "core/node/node_fixture.h"
#include "core/rbc/rbc.h"

namespace {

// Gives each test its own manager. The option that selects the CNF algorithm is registered first,
// with tseitin as its default.
class BeTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    static const Opts_EnumRec kAlgorithms[] = {{"sheridan", 2}, {"tseitin", 1}};
    OptsHandler_register_enum_option(opts, "rbc_rbc2cnf_algorithm", "tseitin", kAlgorithms, 2, true);
    m = Be_RbcManager_create(env, 0);
  }
  void TearDown() override {
    // The manager was created from env, so it goes before the base class takes the environment
    // down.
    Be_RbcManager_destroy(m);
    NodeEnvTest::TearDown();
  }
  be_ptr V(int i) { return Be_Index2Var(m, i); }
  Be_Manager* m = nullptr;
};

// Allocates one int more than the literals for the 0 that ends a clause; 0 can therefore never be
// a literal.
int* clause(std::initializer_list<int> l) {
  int* c = static_cast<int*>(std::malloc(sizeof(int) * (l.size() + 1)));
  int k = 0;
  for (int x : l) c[k++] = x;
  c[k] = 0;
  return c;
}

TEST_F(BeTest, FormulasAreCircuitEdges) {
  be_ptr a = V(1);
  be_ptr b = V(2);
  // Comparing the pointers is enough because equal formulas built this way share one circuit edge.
  EXPECT_EQ(Be_Implies(m, a, b), Be_Or(m, Be_Not(m, a), b));
  EXPECT_EQ(Be_Xor(m, a, b), Be_Not(m, Be_Iff(m, a, b)));
  EXPECT_TRUE(Be_IsFalse(m, Be_And(m, a, Be_Not(m, a))));
  EXPECT_TRUE(Be_IsConstant(m, Be_Truth(m)));
  EXPECT_EQ(Be_Var2Index(m, a), 1);
  EXPECT_EQ(Be_Var2Index(m, Be_And(m, a, b)), -1);
  EXPECT_EQ(Be_Ite(m, a, b, Be_Not(m, b)), Be_Iff(m, a, b));
  // A constant has no variables to shift, so the null arrays are not needed.
  EXPECT_EQ(Be_LogicalShiftVar(m, Be_Truth(m), 3, nullptr, nullptr), Be_Truth(m));
  Be_Manager_set_data(m, &m);
  EXPECT_EQ(Be_Manager_get_data(m), &m);
}

TEST_F(BeTest, LiteralsMapBetweenBeAndCnf) {
  be_ptr v4 = V(4);
  be_ptr f = Be_And(m, v4, V(2));
  Be_Cnf* cnf = Be_ConvertToCnf(m, f, 1);
  // A literal is the index plus one, so that index 0 can carry a sign: index 4 is literal 5, and
  // -5 leads back to 4.
  const int l4 = Be_BeLiteral2CnfLiteral(m, Be_index_to_literal(4));
  EXPECT_EQ(l4, Be_BeIndex2CnfLiteral(m, 4));
  EXPECT_EQ(Be_BeLiteral2CnfLiteral(m, -5), -l4);
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(m, -l4), -5);
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(m, Be_Cnf_get_formula_literal(cnf)), 0) << "function variable";
  EXPECT_EQ(Be_literal_to_index(-5), 4);
  // Variable 7 was in no converted formula and so has no CNF counterpart, which is answered by 0.
  EXPECT_EQ(Be_BeIndex2CnfLiteral(m, 7), 0);
  Be_Cnf_destroy(cnf);
}

TEST_F(BeTest, CnfRecordsOfConstantsAndDuplicateLiterals) {
  Be_Cnf* t = Be_ConvertToCnf(m, Be_Truth(m), 1);
  EXPECT_EQ(Be_Cnf_get_clauses_num(t), 0);
  EXPECT_EQ(Be_Cnf_get_max_var_index(t), 0);
  EXPECT_EQ(Be_Cnf_get_formula_literal(t), INT_MAX);
  Be_Cnf_destroy(t);
  Be_Cnf* f = Be_ConvertToCnf(m, Be_Falsity(m), 1);
  ASSERT_EQ(Be_Cnf_get_clauses_num(f), 1);
  // Falsity is a single empty clause: its first entry is already the end mark.
  EXPECT_EQ(static_cast<int*>(Slist_top(Be_Cnf_get_clauses_list(f)))[0], 0);
  Be_Cnf_destroy(f);

  Be_Cnf* d = Be_Cnf_create(Be_Truth(m));
  Slist_push(Be_Cnf_get_clauses_list(d), clause({3, 5, 3, 7}));
  Slist_push(Be_Cnf_get_clauses_list(d), clause({4, 4}));
  Be_Cnf_remove_duplicate_literals(d);
  // Pushing adds at the front, so the clause pushed last is on top.
  const int* c44 = static_cast<int*>(Slist_top(Be_Cnf_get_clauses_list(d)));
  EXPECT_EQ(c44[0], 4);
  EXPECT_EQ(c44[1], 0);
  const int* c3 = static_cast<int*>(SlistIter_element(SlistIter_next(Slist_first_iter(Be_Cnf_get_clauses_list(d)))));
  EXPECT_EQ(std::vector<int>(c3, c3 + 4), (std::vector<int>{3, 5, 7, 0}));
  Be_Cnf_set_max_var_index(d, 7);
  FILE* out = std::tmpfile();
  Be_Cnf_print_stats(d, out, "c");
  // A stream needs repositioning between writing and reading.
  std::rewind(out);
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  // After the removal the clauses have 3 and 1 literals, hence the average 2.00 and the maximum 3.
  // The 7 is the value set by hand above.
  EXPECT_EQ(std::string(buf, n),
            "c Clause number: 2\nc Var number: 0\nc Max var index: 7\nc Average clause size: 2.00\nc Max clause "
            "size: 3\n");
  Be_Cnf_destroy(d);
}

TEST_F(BeTest, InliningThroughTheLayerKeepsConstantsAndEquivalence) {
  EXPECT_EQ(Be_apply_inlining(m, Be_Falsity(m), true), Be_Falsity(m));
  be_ptr x = V(1);
  be_ptr y = V(2);
  be_ptr z = V(3);
  be_ptr f = Be_And(m, x, Be_Iff(m, y, Be_And(m, x, z)));
  // x is fixed to true, which turns x & z into z, and y is then replaced by z. Nothing remains but
  // TRUE; with true as the last argument the inlined facts are conjoined again.
  EXPECT_EQ(Be_apply_inlining(m, f, false), Be_Truth(m));
  be_ptr g = Be_apply_inlining(m, f, true);
  EXPECT_EQ(g, Be_And(m, Be_And(m, x, Be_Iff(m, y, z)), Be_Truth(m)));
}

}  // namespace
