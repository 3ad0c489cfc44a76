// The connectives: the simplification rules as a table, and every rule kept
// sound by comparing random circuits with a direct evaluation of the
// expressions they were built from.
#include <random>

#include "rbc_fixture.h"

namespace {

// Results are compared as pointers: a vertex exists once in the manager and negation is a mark on
// the edge, so a rule that fires must yield the very edge expected. For example !(xy) & x leaves x
// & !y, since x rules out the !x half.
TEST_F(RbcTest, ConnectiveRulesGiveTheSimplifiedEdge) {
  Rbc* x = X(1);
  Rbc* y = X(2);
  Rbc* z = X(3);
  Rbc* one = Rbc_One(m);
  Rbc* zero = Rbc_Zero(m);
  Rbc* xy = And(x, y);
  struct Case {
    const char* what;
    Rbc* got;
    Rbc* expected;
  } cases[] = {
      {"x & !x", And(x, N(x)), zero},
      {"x & 1", And(x, one), x},
      {"x & absent", Rbc_And(m, x, nullptr, 0), x},
      {"x | !x", Or(x, N(x)), one},
      {"xy & !x", And(xy, N(x)), zero},
      {"xy & x", And(xy, x), xy},
      {"!(xy) & x", And(N(xy), x), And(x, N(y))},
      {"!(xy) & !(x!y)", And(N(xy), N(And(x, N(y)))), N(x)},
      {"!(xy) & !x", And(N(xy), N(x)), N(x)},
      {"xy & yz", And(xy, And(y, z)), And(xy, z)},
      {"xy & !y z", And(xy, And(N(y), z)), zero},
      {"x & y = y & x", And(y, x), xy},
      {"output mark", Rbc_And(m, x, y, 1), N(xy)},
      {"iff x x", Iff(x, x), one},
      {"iff x !x", Iff(x, N(x)), zero},
      {"iff 0 y", Iff(zero, y), N(y)},
      {"iff !x y", Iff(N(x), y), N(Iff(x, y))},
      {"iff y x", Iff(y, x), Iff(x, y)},
      {"xor", Rbc_Xor(m, x, y, 0), N(Iff(x, y))},
      {"ite c t !t", Ite(z, x, N(x)), Iff(z, x)},
      {"ite c x x", Ite(z, x, x), x},
      {"ite c 1 e", Ite(z, one, x), Or(z, x)},
      {"ite c 0 e", Ite(z, zero, x), And(N(z), x)},
      {"ite c t 0", Ite(z, x, zero), And(z, x)},
      {"ite 1 t e", Ite(one, x, y), x},
      {"ite i i e", Ite(z, z, x), Or(z, x)},
      {"ite !t t e", Ite(N(x), x, y), And(x, y)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what << ": " << sexpr(c.got);

  // Complements on the operands of an IFF move to the edge above it: Iff(!x, y) is stored as
  // !Iff(x, y), so the result is marked while both sons are plain.
  Rbc* iff = Iff(N(x), y);
  EXPECT_TRUE(Rbc_IsComplemented(iff));
  EXPECT_FALSE(Rbc_IsComplemented(Rbc_GetSon(iff, 0)));
  EXPECT_FALSE(Rbc_IsComplemented(Rbc_GetSon(iff, 1)));
  // Both sides are the same function yet different edges, so unequal pointers do not prove two
  // circuits inequivalent.
  EXPECT_NE(Ite(N(z), x, y), Ite(z, y, x)) << "ITE vertices are not normalised";
}

TEST_F(RbcTest, VariablesGrowTheTableAndExistOnce) {
  EXPECT_EQ(Rbc_Manager_get_capacity(m), 0);
  Rbc* x10 = X(10);
  // The table is indexed by variable, so index 10 needs 11 slots.
  EXPECT_EQ(Rbc_Manager_get_capacity(m), 11);
  EXPECT_EQ(X(10), x10);
  EXPECT_EQ(Rbc_VarIndex(N(x10)), 10);
  EXPECT_EQ(Rbc_VarIndex(And(x10, X(3))), -1);
  // Counts the variables made, here 10 and 3, not the 11 slots; asking for 10 again adds nothing.
  EXPECT_EQ(Rbc_Manager_get_vars_made(m), 2);
  EXPECT_EQ(Rbc_Manager_create(env, -1), nullptr);
  EXPECT_TRUE(Rbc_IsConstKind(Rbc_Zero(m)));
  EXPECT_TRUE(Rbc_IsIteKind(Ite(X(1), X(2), X(3))));
  Slist* vars = Rbc_GetVars(m, And(x10, Iff(X(3), x10)), true);
  EXPECT_EQ(Slist_get_size(vars), 2);
  Slist_destroy(vars);
}

/* Random expressions over 5 variables, evaluated directly and through the
   circuit the connectives build. */
struct Expr {
  int op;  // 0 var, 1 not, 2 and, 3 or, 4 iff, 5 xor, 6 ite, 7 const
  // For a constant the parity decides the value: odd is true, even is false.
  int var;
  // Positions of the operands in the expression list, -1 when there are none.
  int a = -1, b = -1, c = -1;
};

TEST_F(RbcTest, RandomCircuitsKeepTheMeaningOfTheirExpressions) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<Expr> ex;
    std::vector<Rbc*> built;
    for (int i = 0; i < 40; ++i) {
      Expr e{};
      // Entries 0 to 4 are variables and entry 5 is a constant; later ones draw an operator from 1
      // to 6. An operator therefore has at least six earlier entries to choose its operands from.
      const int pick = i < 6 ? (i == 5 ? 7 : 0) : static_cast<int>(rng() % 6) + 1;
      e.op = pick;
      e.var = static_cast<int>(rng() % 5);
      const int n = static_cast<int>(ex.size());
      if (n > 0) {
        e.a = static_cast<int>(rng() % n);
        e.b = static_cast<int>(rng() % n);
        e.c = static_cast<int>(rng() % n);
      }
      Rbc* r = nullptr;
      switch (e.op) {
        case 0: r = X(e.var); break;
        case 1: r = N(built[e.a]); break;
        case 2: r = And(built[e.a], built[e.b]); break;
        case 3: r = Or(built[e.a], built[e.b]); break;
        case 4: r = Iff(built[e.a], built[e.b]); break;
        case 5: r = Rbc_Xor(m, built[e.a], built[e.b], 0); break;
        case 6: r = Ite(built[e.a], built[e.b], built[e.c]); break;
        default: r = e.var % 2 ? Rbc_One(m) : Rbc_Zero(m); break;
      }
      ex.push_back(e);
      built.push_back(r);
    }
    for (unsigned bits = 0; bits < 32; ++bits) {
      std::vector<bool> val;
      // Operands were drawn from entries already in the list, so one forward pass finds their
      // values ready in val. The switch must mirror the one that built the circuits.
      for (const Expr& e : ex) {
        bool v = false;
        switch (e.op) {
          case 0: v = (bits >> e.var) & 1u; break;
          case 1: v = !val[e.a]; break;
          case 2: v = val[e.a] && val[e.b]; break;
          case 3: v = val[e.a] || val[e.b]; break;
          case 4: v = val[e.a] == val[e.b]; break;
          case 5: v = val[e.a] != val[e.b]; break;
          case 6: v = val[e.a] ? val[e.b] : val[e.c]; break;
          default: v = e.var % 2; break;
        }
        val.push_back(v);
      }
      for (size_t i = 0; i < ex.size(); ++i)
        ASSERT_EQ(eval_bits(built[i], bits), val[i]) << "round " << round << " node " << i << ": " << sexpr(built[i]);
    }
    /* no constant is ever a son, and sons are pairwise different */
    for (Rbc* r : built) {
      DagVertex* v = Dag_vertex_of(r);
      for (unsigned s = 0; s < v->numSons; ++s) {
        ASSERT_FALSE(Rbc_IsConstKind(v->sons[s]));
        for (unsigned t = s + 1; t < v->numSons; ++t) {
          // Sons over the same vertex, whatever their marks, are ruled out except under ITE,
          // because x & x, x & !x and the IFF counterparts collapse. For ITE the next check still
          // forbids two identical edges.
          ASSERT_NE(Dag_vertex_of(v->sons[s]) == Dag_vertex_of(v->sons[t]) && v->symbol != RBCITE, true);
          ASSERT_NE(v->sons[s], v->sons[t]);
        }
      }
    }
  }
}

}  // namespace
