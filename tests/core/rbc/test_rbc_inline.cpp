// Inlining: the assignments a conjunction yields, the replacement rule of
// the conjunct set, and inlined circuits with c staying equivalent to the
// input on random conjunctions.
#include <random>

#include "rbc_fixture.h"

namespace {

class RbcInlineTest : public RbcTest {
 public:
  // Compares both circuits under all 2^nvars assignments, bit i giving variable i. nvars must
  // therefore exceed the highest index used: the fixed cases go up to X4 and pass 5.
  bool equivalent(Rbc* a, Rbc* b, int nvars) {
    for (unsigned bits = 0; bits < (1u << nvars); ++bits)
      if (eval_bits(a, bits) != eval_bits(b, bits)) return false;
    return true;
  }
  std::string conj_set_text(InlineResult* r) {
    return printed([&](FILE* o) { ConjSet_print(InlineResult_get_conj_set(r), o); });
  }
};

TEST_F(RbcInlineTest, Cases) {
  Rbc* x = X(1);
  Rbc* y = X(2);
  Rbc* z = X(3);
  Rbc* w = X(4);
  Rbc* one = Rbc_One(m);
  // inlined is what remains once the assignments are taken out; a null set skips the comparison of
  // its text. In !x & (y | (z & x)), x becomes false, z & x vanishes and y remains. !(x & y)
  // yields no assignment and comes back unchanged.
  struct Case {
    const char* what;
    Rbc* f;
    Rbc* inlined;
    const char* set;
  } cases[] = {
      {"x & (y <-> zw)", And(x, Iff(y, And(z, w))), one,
       "ConjSet:\nX1 := TRUE\n(flat) := TRUE\nX2 := (AND X3 X4)\n(flat) := (AND X3 X4)\n"},
      {"!x & (y | z)", And(N(x), Or(y, Rbc_And(m, z, x, 0))), Or(y, Rbc_Zero(m)), nullptr},
      {"!(x & y)", N(And(x, y)), N(And(x, y)), "ConjSet:\n"},
      {"x <-> y", Iff(x, y), one, "ConjSet:\nX1 := X2\n(flat) := X2\n"},
      {"x", x, one, "ConjSet:\nX1 := TRUE\n(flat) := TRUE\n"},
  };
  for (const Case& c : cases) {
    InlineResult* r = Rbc_Inline(m, c.f);
    EXPECT_EQ(InlineResult_get_f(r), c.f);
    EXPECT_EQ(InlineResult_get_inlined_f(r), c.inlined) << c.what << ": " << sexpr(InlineResult_get_inlined_f(r));
    if (c.set != nullptr) {
      EXPECT_EQ(conj_set_text(r), c.set) << c.what;
    }
    // The inlined circuit alone has lost the assignments; joined with c it must mean the same as
    // the input again.
    EXPECT_TRUE(equivalent(InlineResult_get_inlined_f_and_c(r), c.f, 5)) << c.what;
    InlineResult* copy = InlineResult_copy(r);
    EXPECT_EQ(InlineResult_get_inlined_f_and_c(copy), InlineResult_get_inlined_f_and_c(r));
    InlineResult_destroy(copy);
    InlineResult_destroy(r);
  }
  InlineResult* single = Rbc_Inline(m, x);
  EXPECT_EQ(InlineResult_get_inlined_f_and_c(single), x);
  EXPECT_EQ(InlineResult_get_c(single), x);
  InlineResult_destroy(single);
}

TEST_F(RbcInlineTest, FewerDependenciesReplaceADefinitionAndTiesGoToTheLater) {
  Rbc* x = X(1);
  Rbc* a = X(2);
  Rbc* b = X(3);
  Rbc* c = X(4);
  // And(a, b) depends on two variables and c on one, so c is kept whichever comes first. a and c
  // depend on one each, and the later one wins.
  struct Case {
    Rbc* first;
    Rbc* second;
    Rbc* kept;
  } cases[] = {{And(a, b), c, c}, {c, And(a, b), c}, {a, c, c}};
  for (const Case& k : cases) {
    ConjSet* s = ConjSet_create(m);
    ConjSet_add_var_assign(s, x, k.first);
    ConjSet_add_var_assign(s, x, k.second);
    ConjSet_flatten(s);
    EXPECT_EQ(ConjSet_substitute(s, x), k.kept);
    // Conjoining with true leaves just the stored definitions, so this also shows that the
    // displaced one is gone.
    EXPECT_EQ(ConjSet_conjoin(s, Rbc_One(m)), Iff(x, k.kept));
    ConjSet_destroy(s);
  }
}

TEST_F(RbcInlineTest, RandomConjunctionsStayEquivalentWithC) {
  std::mt19937 rng(3);
  const int nvars = 7;
  for (int round = 0; round < 200; ++round) {
    std::vector<Rbc*> pool;
    for (int i = 0; i < nvars; ++i) pool.push_back(X(i));
    auto pick = [&] {
      Rbc* e = pool[rng() % pool.size()];
      return rng() % 2 ? N(e) : e;
    };
    for (int i = 0; i < 12; ++i) {
      switch (rng() % 3) {
        case 0: pool.push_back(And(pick(), pick())); break;
        case 1: pool.push_back(Or(pick(), pick())); break;
        default: pool.push_back(Ite(pick(), pick(), pick())); break;
      }
    }
    /* a conjunction of definitions, facts and other conjuncts, cycles included */
    Rbc* f = Rbc_One(m);
    // Up to four conjuncts are joined: a definition of a variable, a variable fixed to true or
    // false, or an arbitrary circuit. Conflicting ones can reduce f to a constant, and such rounds
    // are skipped.
    for (int k = 0; k < 4; ++k) {
      switch (rng() % 3) {
        case 0: f = And(f, Iff(X(static_cast<int>(rng() % nvars)), pick())); break;
        case 1: f = And(f, rng() % 2 ? X(static_cast<int>(rng() % nvars)) : N(X(static_cast<int>(rng() % nvars)))); break;
        default: f = And(f, pick()); break;
      }
    }
    if (Rbc_IsConstant(m, f)) continue;
    InlineResult* r = Rbc_Inline(m, f);
    ASSERT_TRUE(equivalent(InlineResult_get_inlined_f_and_c(r), f, nvars))
        << "round " << round << ": " << sexpr(f) << "\n inlined: " << sexpr(InlineResult_get_inlined_f(r));
    /* the inlined circuit alone is implied by f */
    for (unsigned bits = 0; bits < (1u << nvars); ++bits)
      if (eval_bits(f, bits)) {
        // Only this direction holds. For f = x the inlined circuit is true, which also accepts
        // assignments where x is false.
        ASSERT_TRUE(eval_bits(InlineResult_get_inlined_f(r), bits)) << "round " << round;
      }
    InlineResult_destroy(r);
  }
}

}  // namespace
