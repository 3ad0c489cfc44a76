// The BE encoder: the layout of a committed layer, timed instances and
// shifting, relayout when a layer comes after timed blocks exist, and
// removal with reuse of freed indices; every variable is checked to map
// back to its name, time and untimed index.
#include <set>

#include "core/compile/compile_fixture.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/be/BeEnc.h"
#include "core/rbc/rbc.h"

namespace {

// Each test gets an empty BE encoder built on its own Boolean encoder. Layers are committed to the
// Boolean encoder first and removed from it last, so the BE encoder never holds a layer that the
// Boolean one lacks.
class BeEncTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    bool_enc = BoolEnc_create(st);
    enc = BeEnc_create(st, bool_enc);
    be = BeEnc_get_be_manager(enc);
  }
  void TearDown() override {
    // The BE encoder was created from the Boolean encoder, so it is destroyed first.
    BeEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    CompileTest::TearDown();
  }
  void commit(const char* layer) {
    // This order matters for words: the Boolean encoder makes the layer of bits through which a
    // word reaches the BE encoder.
    BaseEnc_commit_layer(bool_enc, layer);
    BaseEnc_commit_layer(enc, layer);
  }
  void remove(const char* layer) {
    BaseEnc_remove_layer(enc, layer);
    BaseEnc_remove_layer(bool_enc, layer);
  }
  int idx(const char* n) { return BeEnc_name_to_index(enc, name(n)); }
  node_ptr next(const char* n) { return find(NEXT, name(n), nullptr); }
  std::string sx(be_ptr f) {
    FILE* o = std::tmpfile();
    Be_DumpSexpr(be, f, o);
    std::rewind(o);
    char buf[512] = {};
    const size_t k = std::fread(buf, 1, sizeof buf - 1, o);
    std::fclose(o);
    return std::string(buf, k);
  }
  /* Every timed instance maps back to its untimed variable and its step,
     and distinct (variable, step) pairs have distinct BE variables except
     for frozen variables, which are one variable at all steps. */
  void check_instances(const std::vector<std::string>& names, int steps) {
    std::set<be_ptr> seen;
    for (const std::string& n : names) {
      const int u = BeEnc_name_to_index(enc, name(n));
      // The indices handed out start at 1, so zero or less means that the name has no variable.
      ASSERT_GT(u, 0) << n;
      EXPECT_EQ(BeEnc_index_to_name(enc, u), name(n));
      for (int t = 0; t < steps; ++t) {
        be_ptr v = BeEnc_name_to_timed(enc, name(n), t);
        const int p = BeEnc_var_to_index(enc, v);
        EXPECT_EQ(BeEnc_index_to_untimed_index(enc, p), u) << n << "@" << t;
        // A frozen variable keeps its untimed index at every step. It has no time to map back to,
        // and it would be a false duplicate in the set.
        if (BeEnc_is_index_untimed_frozen(enc, u)) {
          EXPECT_EQ(p, u);
        } else {
          EXPECT_EQ(BeEnc_index_to_time(enc, p), t) << n << "@" << t;
          // The set spans all names, so a clash between two variables is caught as well as one
          // between two steps.
          EXPECT_TRUE(seen.insert(v).second) << n << "@" << t;
        }
      }
    }
  }
  BoolEnc_ptr bool_enc = nullptr;
  BeEnc_ptr enc = nullptr;
  Be_Manager* be = nullptr;
};

TEST_F(BeEncTest, LayoutOfTwoStateOneFrozenOneInputVariable) {
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  SymbLayer_declare_state_var(l, name("y"), boolean());
  SymbLayer_declare_frozen_var(l, name("f"), boolean());
  SymbLayer_declare_input_var(l, name("i"), boolean());
  commit("model");
  EXPECT_EQ(BeEnc_get_state_vars_num(enc), 2);
  // Next-state variables are not counted here, although they take indices: 4 variables use 6 of
  // them.
  EXPECT_EQ(BeEnc_get_untimed_vars_num(enc), 4);
  // The layout goes by kind, not by declaration: inputs first, then each state variable followed
  // by its next, then frozen variables. So i, declared last, gets 1 and f gets 6.
  EXPECT_EQ(idx("i"), 1);
  EXPECT_EQ(idx("x"), 2);
  EXPECT_EQ(BeEnc_name_to_index(enc, next("x")), 3);
  EXPECT_EQ(idx("y"), 4);
  EXPECT_EQ(BeEnc_name_to_index(enc, next("y")), 5);
  EXPECT_EQ(idx("f"), 6);
  EXPECT_TRUE(BeEnc_is_index_untimed_curr(enc, 2));
  EXPECT_TRUE(BeEnc_is_index_untimed_frozen(enc, 6));
  EXPECT_TRUE(BeEnc_is_index_untimed_input(enc, 1));
  EXPECT_TRUE(BeEnc_is_index_untimed_next(enc, 5));
  /* walking the untimed variables of every kind: x, y, f, i, x', y' */
  std::vector<int> walk;
  for (int p = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_ALL); BeEnc_is_index_valid(enc, p);
       p = BeEnc_get_next_var_index(enc, p, BE_VAR_TYPE_ALL))
    walk.push_back(p);
  // The walk runs kind by kind, which is why index 6 comes before 1. It ends at the first index
  // that is not valid.
  EXPECT_EQ(walk, (std::vector<int>{2, 4, 6, 1, 3, 5}));
  std::vector<int> inputs_next;
  // The kinds are a bit mask, and the same mask has to be given to the first call and to each
  // following one.
  for (int p = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT);
       BeEnc_is_index_valid(enc, p); p = BeEnc_get_next_var_index(enc, p, BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT))
    inputs_next.push_back(p);
  EXPECT_EQ(inputs_next, (std::vector<int>{1, 3, 5}));

  be_ptr xn = BeEnc_name_to_var(enc, next("x"));
  // The next of x at step 0 is x at step 1, so timing it makes the steps up to 1.
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, xn, 0), BeEnc_name_to_timed(enc, name("x"), 1));
  EXPECT_EQ(BeEnc_get_max_time(enc), 1);
  EXPECT_EQ(BeEnc_name_to_timed(enc, name("f"), 0), BeEnc_name_to_timed(enc, name("f"), 5));
  check_instances({"x", "y", "f", "i"}, 6);

  be_ptr x = BeEnc_name_to_var(enc, name("x"));
  be_ptr f = BeEnc_name_to_var(enc, name("f"));
  be_ptr i = BeEnc_name_to_var(enc, name("i"));
  // Expressions are compared by pointer, which works because the manager shares equal nodes. The
  // frozen f is its own next and stays in place.
  EXPECT_EQ(BeEnc_shift_curr_to_next(enc, Be_And(be, x, f)), Be_And(be, xn, f));
  EXPECT_EQ(BeEnc_var_curr_to_next(enc, x), xn);
  EXPECT_EQ(BeEnc_var_next_to_curr(enc, xn), x);
  // An input has no next-state counterpart, so shifting an expression that contains one is an
  // error.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { BeEnc_shift_curr_to_next(enc, Be_And(be, x, i)); }));
  EXPECT_NE(err.take().find("Tried to substitute an invalid index"), std::string::npos);

  // From 3 to 2 is an empty interval, and the result is the neutral element: true for a
  // conjunction, false for a disjunction.
  EXPECT_TRUE(Be_IsTrue(be, BeEnc_untimed_to_timed_and_interval(enc, x, 3, 2)));
  EXPECT_TRUE(Be_IsFalse(be, BeEnc_untimed_to_timed_or_interval(enc, x, 3, 2)));
  // Both ends are included, so this is x at steps 1 and 2.
  be_ptr both = BeEnc_untimed_to_timed_and_interval(enc, x, 1, 2);
  EXPECT_EQ(both, Be_And(be, BeEnc_name_to_timed(enc, name("x"), 1), BeEnc_name_to_timed(enc, name("x"), 2)));
  /* x & next(y) & f shifted to (current 2, next 4) */
  be_ptr g = Be_And(be, Be_And(be, x, BeEnc_name_to_var(enc, next("y"))), f);
  // The next of y lands at step 4 itself, not at 5, and f ignores the time given for it.
  EXPECT_EQ(BeEnc_shift_exp_at_times(enc, g, 2, 2, 2, 4),
            Be_And(be, Be_And(be, BeEnc_name_to_timed(enc, name("x"), 2), BeEnc_name_to_timed(enc, name("y"), 4)), f));
}

TEST_F(BeEncTest, ASecondLayerMovesTimedBlocksAndRemovalReusesIndices) {
  SymbLayer_ptr a = SymbTable_create_layer(st, "a", INSERT_DEFAULT);
  SymbLayer_declare_state_var(a, name("x"), boolean());
  SymbLayer_declare_input_var(a, name("i"), boolean());
  SymbLayer_declare_frozen_var(a, name("f"), boolean());
  commit("a");
  be_ptr x = BeEnc_name_to_var(enc, name("x"));
  // Timing at step 2 makes one step more, up to 3, so that a next-state variable would have a
  // place.
  be_ptr x2 = BeEnc_untimed_expr_to_timed(enc, x, 2);
  EXPECT_EQ(BeEnc_get_max_time(enc), 3);

  SymbLayer_ptr b = SymbTable_create_layer(st, "b", INSERT_DEFAULT);
  SymbLayer_declare_state_var(b, name("y"), boolean());
  SymbLayer_declare_input_var(b, name("j"), boolean());
  SymbLayer_declare_frozen_var(b, name("g"), boolean());
  SymbLayer_declare_state_var(b, name("w"), uword(2));  // through its Boolean layer
  commit("b");
  // x, y and the two bits of w are counted, which makes 4.
  EXPECT_EQ(BeEnc_get_state_vars_num(enc), 4);
  EXPECT_EQ(BeEnc_get_max_time(enc), 3) << "the new variables are instantiated at the existing steps";
  // x2 was taken before the layout changed. Expressions built earlier stay usable because the
  // variables keep their identity and only their indices are remapped.
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(enc, x, 2), x2) << "instances keep their variables";
  check_instances({"x", "i", "f", "y", "j", "g"}, 4);

  // The index is read before the removal, since the name has no variable afterwards.
  const int freed_y = idx("y");
  remove("b");
  EXPECT_EQ(BeEnc_get_state_vars_num(enc), 1);
  EXPECT_EQ(BeEnc_name_to_var(enc, name("y")), nullptr);
  commit("b");
  // Inputs are placed before state variables, so j is the first to ask for an index and takes the
  // one y gave up.
  EXPECT_EQ(idx("j"), freed_y) << "the oldest freed index is taken first";
  remove("b");
  // Step 4 lies beyond the steps 0 to 3 checked so far, and it is asked for while the indices of
  // layer b are free.
  check_instances({"x", "i", "f"}, 5);
  commit("b");
  // With b back on reused indices, none of its instances may collide with those of a.
  check_instances({"x", "i", "f", "y", "j", "g"}, 5);
}

}  // namespace
