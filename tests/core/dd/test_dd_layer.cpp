// The bdd_/add_ operations of the decision-diagram layer: messages of the
// user errors, reference discipline, exactness against truth tables, ADD
// leaves as expressions, cubes and implicants, and the package staying
// consistent after an error raised inside it.
#include <cstdlib>
#include <functional>
#include <random>

#include "dd_fixture.h"

namespace {

/* Truth table of a BDD over n variables (indices 0 .. n-1). */
std::vector<bool> table_of(DdManager* dd, bdd_handle f, int n) {
  std::vector<bool> t;
  std::vector<int> values(static_cast<size_t>(n));
  // Entry m of the table is the value under the assignment whose bit i gives variable i: m = 5
  // sets variables 0 and 2. The quantifier checks rely on this when they clear and set bits of a
  // position to move between assignments.
  for (int m = 0; m < (1 << n); ++m) {
    for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = (m >> i) & 1;
    t.push_back(bdd_evaluate(dd, f, values.data()));
  }
  return t;
}

}  // namespace

TEST_F(DdTest, NullResultsAndBadArgumentsBecomeUserErrorsNamingTheOperation) {
  // x is the only variable at this point, so level 0 exists and level 1 does not; one of the level
  // cases below depends on that.
  bdd_handle x = var(0);
  add_handle five = leaf(num(5));
  struct Case {
    const char* expected;
    std::function<void()> work;
  };
  // The expected texts are parts of a report, not the whole of it. Where the same call appears
  // twice, such as add_to_bdd on the leaf 5, one row looks for the message of the lower layer and
  // the other for the line that names the wrapper.
  const std::vector<Case> cases = {
      {"bdd_then: called on a constant bdd.", [&] { bdd_then(dd, dd->dd->one()); }},
      {"bdd_else: called on a constant bdd.", [&] { bdd_else(dd, dd->dd->zero()); }},
      {"add_get_leaf: not a leaf!", [&] { add_get_leaf(dd, dd->dd->addIthVar(0)); }},
      {"bdd_free: dd_node = NULL", [&] { bdd_free(dd, nullptr); }},
      {"add_free: dd_node = NULL", [&] { add_free(dd, nullptr); }},
      {"Could not make node regular, while getting ref-count.",
       [&] { dd_get_ref_count(dd, ddpkg::complement(nullptr)); }},
      {"Could not make node regular, while getting ref-count.", [&] { dd_get_ref_count(dd, nullptr); }},
      {"dd_get_index_at_level: level -1 out of bound.", [&] { dd_get_index_at_level(dd, -1); }},
      {"dd_get_index_at_level: level 1 out of bound.", [&] { dd_get_index_at_level(dd, 1); }},
      {"Unable to allocate a new BDD variable, max. number exceeded (2147483646)",
       [&] { add_new_var_with_index(dd, 2147483646); }},
      {"bdd_new_var_with_index: result = NULL", [&] { bdd_new_var_with_index(dd, 0x7FFFFFFE); }},
      {"Error: Can only convert Add with FALSE or TRUE leaves to Bdd.", [&] { add_to_bdd(dd, five); }},
      {"add_to_bdd: result = NULL", [&] { add_to_bdd(dd, five); }},
      {"Error: Can only abstract positive cubes\n", [&] { bdd_forsome(dd, x, ddpkg::complement(x)); }},
      {"bdd_forsome: result = NULL", [&] { bdd_forsome(dd, x, ddpkg::complement(x)); }},
      {"bdd_forall: result = NULL", [&] { bdd_forall(dd, x, ddpkg::complement(x)); }},
      {"bdd_and_abstract: result = NULL", [&] { bdd_and_abstract(dd, x, x, ddpkg::complement(x)); }},
      {"bdd_make_prime: result = NULL", [&] { bdd_make_prime(dd, ddpkg::complement(x), x); }},
      {"bdd_not: result == NULL", [&] { bdd_not(dd, ddpkg::complement(nullptr)); }},
      {"dd_reorder: reordering of ADD/BDD fails.", [&] {
         /* a reordering cannot run inside an operation: provoke it from a leaf operator */
         static DdManager* inner;
         // The operator captures nothing, so the manager reaches it through a static, which is set
         // again on each run.
         inner = dd;
         add_handle a = add_apply(dd, [](node_ptr l, node_ptr, VamorEnv*) -> node_ptr {
           // add_apply is still on the stack here, so the reordering is refused and the error
           // leaves through it. The return, and the add_free after the call, run only if no error
           // was raised.
           dd_reorder(inner, 4, 0);
           return l;
         }, dd->dd->addIthVar(0), dd->dd->addOne());
         add_free(dd, a);
       }},
  };
  for (const Case& c : cases) {
    const std::string text = error_of(c.work);
    EXPECT_TRUE(contains(text, c.expected)) << "expected \"" << c.expected << "\" in:\n" << text;
    EXPECT_TRUE(consistent()) << c.expected;
  }
}

TEST_F(DdTest, ConstantsLevelsAndReferenceDiscipline) {
  bdd_handle t = keep(bdd_true(dd));
  bdd_handle f = keep(bdd_false(dd));
  EXPECT_TRUE(bdd_is_true(dd, t) && bdd_is_false(dd, f) && bdd_isnot_true(dd, f) && bdd_isnot_false(dd, t));
  // A BDD has one constant node, and false is its complemented form. ADDs instead have separate
  // leaves, with TRUE and FALSE distinct from the numbers 1 and 0.
  EXPECT_EQ(f, ddpkg::complement(t));
  EXPECT_EQ(add_get_leaf(dd, dd->dd->addTrue()), T());
  EXPECT_EQ(add_get_leaf(dd, dd->dd->addFalse()), F());
  EXPECT_EQ(add_get_leaf(dd, dd->dd->addOne()), num(1));
  EXPECT_EQ(add_get_leaf(dd, dd->dd->addZero()), num(0));
  add_handle at = keep(add_true(dd)), af = keep(add_false(dd)), a1 = keep(add_one(dd)), a0 = keep(add_zero(dd));
  EXPECT_TRUE(add_is_true(dd, at) && add_is_false(dd, af) && add_is_one(dd, a1) && add_is_zero(dd, a0));
  // add_leaf finds the existing TRUE leaf but hands out another counted reference to it. The next
  // line gives that one back, while the reference from add_true stays with TearDown.
  EXPECT_EQ(add_leaf(dd, T()), at);
  add_free(dd, at);

  bdd_handle x = var(0);
  bdd_handle y = var(1);
  bdd_handle nx = keep(bdd_not(dd, x));
  bdd_handle nnx = keep(bdd_not(dd, nx));
  EXPECT_EQ(nnx, x);
  EXPECT_TRUE(bdd_is_complemented(dd, nx));
  EXPECT_EQ(bdd_top_index(dd, nx), 0);
  EXPECT_EQ(bdd_then(dd, x), dd->dd->one());

  // Only indices 0 and 1 exist, so 2 and the negative index answer -1, whereas
  // dd_get_index_at_level raises an error for a bad level. 2147483647 maps to itself in both
  // directions.
  EXPECT_EQ(dd_level_of_index(dd, 2147483647), 2147483647);
  EXPECT_EQ(dd_level_of_index(dd, 2), -1);
  EXPECT_EQ(dd_level_of_index(dd, -3), -1);
  EXPECT_EQ(dd_get_index_at_level(dd, 2147483647), 2147483647);
  EXPECT_EQ(dd_get_index_at_level(dd, 1), 1);

  // The count goes up with bdd_dup, down with bdd_deref, up with bdd_ref and down with bdd_free,
  // so it must end where it started. It is read once through the complemented handle because both
  // forms share one node and one count.
  const int before = dd_get_ref_count(dd, y);
  bdd_handle y2 = bdd_dup(dd, y);
  EXPECT_EQ(y2, y);
  EXPECT_EQ(dd_get_ref_count(dd, ddpkg::complement(y)), before + 1);
  bdd_deref(dd, y2);
  bdd_ref(dd, y);
  bdd_free(dd, y);
  EXPECT_EQ(dd_get_ref_count(dd, y), before);

  bdd_handle xy = keep(bdd_and(dd, x, y));
  // The three nodes are x, y and the constant. Over 3 variables x & y holds in 2 of the 8
  // assignments, since the third variable is free.
  EXPECT_EQ(bdd_size(dd, xy), 3);
  EXPECT_EQ(bdd_count_minterm(dd, xy, 3), 2.0);
  EXPECT_EQ(bdd_get_bottom_var_index(dd, xy), 1);
  EXPECT_EQ(bdd_get_bottom_var_index(dd, t), 0);
  EXPECT_TRUE(bdd_is_included(dd, xy, x));
  EXPECT_TRUE(bdd_overlaps(dd, xy, x));
  EXPECT_FALSE(bdd_overlaps(dd, xy, nx));
  EXPECT_FALSE(bdd_overlaps(dd, f, t));
  // A node on variable 0 with then-child true and else-child y is x | y, and must be the very node
  // bdd_or finds. With two equal children no node is made and the child is the result.
  bdd_handle made = keep(dd_make_node(dd, 0, dd->dd->one(), y));
  bdd_handle expected = keep(bdd_or(dd, x, y));
  EXPECT_EQ(made, expected);
  bdd_handle same = keep(dd_make_node(dd, 0, y, y));
  EXPECT_EQ(same, y);
}

TEST_F(DdTest, BddOperationsAgreeWithTruthTables) {
  const int n = 5;
  std::mt19937 rng(7);
  std::vector<bdd_handle> vars;
  for (int i = 0; i < n; ++i) vars.push_back(var(i));
  /* random functions, each with its table */
  auto random_function = [&] {
    // The function is an OR of four random cubes, starting from false. A cube starts from true; a
    // draw of 0 adds the negated variable, 1 the plain one and 2 leaves it out.
    bdd_handle f = bdd_false(dd);
    for (int k = 0; k < 4; ++k) {
      bdd_handle cube = bdd_true(dd);
      for (int i = 0; i < n; ++i) {
        const unsigned r = rng() % 3;
        if (r == 2) continue;
        bdd_handle lit = r == 1 ? bdd_dup(dd, vars[static_cast<size_t>(i)]) : bdd_not(dd, vars[static_cast<size_t>(i)]);
        // The accumulating calls replace the handle behind the pointer and take care of its old
        // reference; the second operand stays the caller's and is freed right after.
        bdd_and_accumulate(dd, &cube, lit);
        bdd_free(dd, lit);
      }
      bdd_or_accumulate(dd, &f, cube);
      bdd_free(dd, cube);
    }
    return keep(f);
  };
  // Variables 1 and 3 are bits 0x2 and 0x8 of a table position, together the mask 0xA used in the
  // quantifier checks.
  bdd_handle cube = keep(bdd_and(dd, vars[1], vars[3]));
  for (int round = 0; round < 20; ++round) {
    bdd_handle a = random_function(), b = random_function(), c = random_function();
    const auto ta = table_of(dd, a, n), tb = table_of(dd, b, n), tc = table_of(dd, c, n);
    const auto t_and = table_of(dd, keep(bdd_and(dd, a, b)), n);
    const auto t_or = table_of(dd, keep(bdd_or(dd, a, b)), n);
    const auto t_xor = table_of(dd, keep(bdd_xor(dd, a, b)), n);
    const auto t_imp = table_of(dd, keep(bdd_imply(dd, a, b)), n);
    const auto t_iff = table_of(dd, keep(bdd_iff(dd, a, b)), n);
    const auto t_ite = table_of(dd, keep(bdd_ite(dd, a, b, c)), n);
    const auto t_ex = table_of(dd, keep(bdd_forsome(dd, a, cube)), n);
    const auto t_all = table_of(dd, keep(bdd_forall(dd, a, cube)), n);
    const auto t_ae = table_of(dd, keep(bdd_and_abstract(dd, a, b, cube)), n);
    for (int m = 0; m < (1 << n); ++m) {
      const size_t i = static_cast<size_t>(m);
      EXPECT_EQ(t_and[i], ta[i] && tb[i]);
      EXPECT_EQ(t_or[i], ta[i] || tb[i]);
      EXPECT_EQ(t_xor[i], ta[i] != tb[i]);
      EXPECT_EQ(t_imp[i], !ta[i] || tb[i]);
      EXPECT_EQ(t_iff[i], ta[i] == tb[i]);
      EXPECT_EQ(t_ite[i], ta[i] ? tb[i] : tc[i]);
      bool ex = false, all = true, ae = false;
      // The four values of v run through the settings of the two quantified variables while the
      // other bits stay. For i = 11, clearing 0xA leaves 1, and v = 0..3 gives j = 1, 3, 9 and 11.
      for (int v = 0; v < 4; ++v) {
        const size_t j = (i & ~size_t(0xA)) | (v & 1 ? 0x2 : 0) | (v & 2 ? 0x8 : 0);
        ex = ex || ta[j];
        all = all && ta[j];
        // Both operands must hold at the same j; abstracting a and b separately and then joining
        // the results could accept more.
        ae = ae || (ta[j] && tb[j]);
      }
      EXPECT_EQ(t_ex[i], ex);
      EXPECT_EQ(t_all[i], all);
      EXPECT_EQ(t_ae[i], ae);
    }
  }
}

TEST_F(DdTest, BooleanAddConnectivesAndTypeErrorsOnOtherLeaves) {
  add_handle x = keep(add_new_var_with_index(dd, 0));  /* 1 / 0 leaves */
  bdd_handle bx = var(0), by = var(1);
  add_handle ax = keep(bdd_to_add(dd, bx)), ay = keep(bdd_to_add(dd, by));
  EXPECT_EQ(add_get_leaf(dd, add_then_child(dd, x)), num(1));
  EXPECT_EQ(add_get_leaf(dd, add_else_child(dd, x)), num(0));
  EXPECT_EQ(add_get_leaf(dd, add_then_child(dd, ax)), T());
  EXPECT_EQ(add_get_leaf(dd, add_else_child(dd, ax)), F());
  // Pairs an ADD connective with the BDD operation it must agree with. The ADD result is converted
  // back to a BDD, where equal functions are equal pointers, so one comparison settles it.
  struct Row {
    add_handle (*op)(DdManager*, add_handle, add_handle);
    bdd_handle (*reference)(DdManager*, bdd_handle, bdd_handle);
  };
  const Row rows[] = {{add_and, bdd_and}, {add_or, bdd_or}, {add_xor, bdd_xor},
                      {add_iff, bdd_iff}, {add_implies, bdd_imply}};
  for (const Row& r : rows) {
    add_handle a = keep(r.op(dd, ax, ay));
    bdd_handle back = keep(add_to_bdd(dd, a));
    bdd_handle expected = keep(r.reference(dd, bx, by));
    EXPECT_EQ(back, expected);
  }
  add_handle xnor = keep(add_xnor(dd, ax, ay));
  bdd_handle iff = keep(bdd_iff(dd, bx, by));
  EXPECT_EQ(keep(add_to_bdd(dd, xnor)), iff);
  // Starts at TRUE, becomes ax and then ax | ay. keep comes after the last accumulation because
  // the earlier handles have been replaced by then.
  add_handle acc = add_true(dd);
  add_and_accumulate(dd, &acc, ax);
  add_or_accumulate(dd, &acc, ay);
  keep(acc);
  bdd_handle bor = keep(bdd_or(dd, bx, by));
  EXPECT_EQ(keep(add_to_bdd(dd, acc)), bor);
  EXPECT_EQ(keep(bdd_to_01_add(dd, bx)), x);

  /* a NUMBER leaf in a Boolean connective: the type error reports it and
     resumes at the recovery point; the package stays usable */
  add_handle five = leaf(num(5));
  add_handle mixed = keep(add_ifthenelse(dd, ax, five, ay));
  // mixed has the leaf 5 only where x is TRUE, so the error is raised partway down the diagram,
  // with the operation in progress.
  const std::string text = error_of([&] { add_and(dd, mixed, ay); });
  EXPECT_TRUE(contains(text, "\ntype error: value = 5\nExpected a boolean expression\n")) << text;
  EXPECT_TRUE(consistent());
  EXPECT_TRUE(contains(error_of([&] { add_ifthenelse(dd, mixed, ax, ay); }), "type error: value = 5"));
  EXPECT_TRUE(contains(error_of([&] { add_not(dd, five); }), "type error: value = 5"));
  add_handle a = keep(add_and(dd, ax, ay));
  bdd_handle b = keep(bdd_and(dd, bx, by));
  EXPECT_EQ(keep(add_to_bdd(dd, a)), b);
}

TEST_F(DdTest, FailureLeavesPropagateThroughConnectivesAndConditionals) {
  node_ptr failure = ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_DIV_BY_ZERO, 3);
  add_handle fail = leaf(failure);
  bdd_handle bx = var(0);
  add_handle ax = keep(bdd_to_add(dd, bx));
  add_handle t = keep(add_true(dd));
  // TRUE is the neutral operand of and, as FALSE is of or, so the failure alone decides both
  // results.
  EXPECT_EQ(keep(add_and(dd, fail, t)), fail);
  EXPECT_EQ(keep(add_or(dd, dd->dd->addFalse(), fail)), fail);
  add_handle ite = keep(add_ifthenelse(dd, fail, ax, t));
  EXPECT_EQ(ite, fail);
  // Here the failure replaces the whole result, whereas with an ordinary value add_if_then leaves
  // the FALSE branch undefined. In the next case the failure lies only beneath x, so it is looked
  // for at the then-child.
  add_handle guarded = keep(add_if_then(dd, ax, fail));
  EXPECT_EQ(guarded, fail);
  add_handle under = keep(add_if_then(dd, ax, keep(add_ifthenelse(dd, ax, fail, t))));
  EXPECT_EQ(add_get_leaf(dd, add_then_child(dd, under)), failure);
}

namespace {
// The visitor is a plain function and collects into a global, so a test must clear it before
// walking.
std::vector<node_ptr> g_visited;
void visit(DdManager*, node_ptr leaf) { g_visited.push_back(leaf); }
// The second operand is ignored: the one-argument apply takes an operator of the same signature.
// Nodes from NodeMgr_find_node are shared, so leaves can be compared with num by pointer.
node_ptr times_ten(node_ptr a, node_ptr, VamorEnv* env) {
  return NodeMgr_find_node(NodeMgr_get(env), NUMBER, NODE_FROM_INT(NODE_TO_INT(a->left) * 10), nullptr);
}
node_ptr minus(node_ptr a, node_ptr b, VamorEnv* env) {
  return NodeMgr_find_node(NodeMgr_get(env), NUMBER,
                           NODE_FROM_INT(NODE_TO_INT(a->left) - NODE_TO_INT(b->left)), nullptr);
}
}  // namespace

TEST_F(DdTest, AddLeavesHoldExpressionsUnderUserOperators) {
  bdd_handle bx = var(0), by = var(1);
  add_handle ax = keep(bdd_to_add(dd, bx));
  add_handle two = leaf(num(2)), three = leaf(num(3));
  // f is 2 where x holds and 3 elsewhere, and the numbers below follow from that: abstracting x
  // gives 2 + 3 = 5, subtracting 2 gives 0 and 1, and times_ten gives 20 and 30.
  add_handle f = keep(add_ifthenelse(dd, ax, two, three));
  /* exist-abstract combines the two leaves with the integer sum */
  add_handle sum = keep(add_exist_abstract(dd, f, bx));
  EXPECT_EQ(add_get_leaf(dd, sum), num(5));
  /* user operators: distinct operators are not confused by the computed table */
  add_handle g = keep(add_apply(dd, minus, f, two));
  add_handle h = keep(add_monadic_apply(dd, times_ten, f));
  EXPECT_EQ(add_get_leaf(dd, add_then_child(dd, g)), num(0));
  EXPECT_EQ(add_get_leaf(dd, add_else_child(dd, g)), num(1));
  EXPECT_EQ(add_get_leaf(dd, add_then_child(dd, h)), num(20));
  EXPECT_EQ(add_get_leaf(dd, add_else_child(dd, h)), num(30));
  /* greater than: where the leaf of f exceeds 2 */
  bdd_handle gt = keep(add_greater_than_to_bdd(dd, f, 2));
  // 2 does not exceed the bound 2 but 3 does, so the result holds exactly where x is false.
  bdd_handle nx = keep(bdd_not(dd, bx));
  EXPECT_EQ(gt, nx);
  /* if-then: undefined where the condition is FALSE; the first leaf skips it */
  add_handle partial = keep(add_if_then(dd, ax, three));
  EXPECT_EQ(add_first_leaf_value(dd, partial), num(3));
  // The undefined leaf holds a plain number in place of a node pointer, so it is compared as an
  // integer and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<intptr_t>(add_get_leaf(dd, add_else_child(dd, partial))), DD_UNDEFINED_LEAF_VALUE);
  EXPECT_EQ(add_first_leaf_value(dd, f), num(3));  /* else before then */
  EXPECT_EQ(add_first_leaf_value(dd, two), num(2));
  /* leaf walk: distinct leaves only */
  add_handle ay = keep(bdd_to_add(dd, by));
  add_handle tft = keep(add_ifthenelse(dd, ax, dd->dd->addTrue(), ay));
  g_visited.clear();
  add_walk_leaves(dd, visit, tft);
  EXPECT_EQ(g_visited.size(), 2u);
  /* support, permutation, simplification */
  add_handle supp = keep(add_support(dd, f));
  EXPECT_EQ(supp, ax);
  int perm[] = {1, 0};
  add_handle moved = keep(add_permute(dd, f, perm));
  EXPECT_EQ(add_top_index(dd, moved), 1);
  // f does not depend on y, so assuming y changes nothing; assuming x leaves only the branch with
  // 2.
  EXPECT_EQ(keep(add_simplify_assuming(dd, f, by)), f);
  EXPECT_EQ(add_get_leaf(dd, keep(add_simplify_assuming(dd, f, bx))), num(2));
}

TEST_F(DdTest, CubeDifferencesPickAllTermsAndMinterms) {
  bdd_handle x = var(0), y = var(1), z = var(2);
  bdd_handle xy = keep(bdd_and(dd, x, y));
  bdd_handle t = keep(bdd_true(dd));
  // The difference drops the second cube's variables from the first. Variables found only in the
  // second are ignored, so x minus x & y is the empty cube, true.
  EXPECT_EQ(keep(bdd_cube_diff(dd, xy, y)), x);
  EXPECT_EQ(keep(bdd_cube_diff(dd, x, xy)), t);
  EXPECT_EQ(keep(bdd_cube_diff(dd, xy, t)), xy);
  bdd_handle xz = keep(bdd_and(dd, x, z));
  EXPECT_EQ(keep(bdd_cube_common(dd, xy, xz)), x);
  bdd_handle nxy = keep(bdd_and(dd, ddpkg::complement(x), y));
  // Cudd_bddCubeDiff reports bad input by a null result and a line on the error stream, and the
  // bdd_ wrapper turns the null into a user error. The stream is emptied first so that the exact
  // comparison sees just that line.
  err.take();
  EXPECT_EQ(Cudd_bddCubeDiff(dd, nxy, y), nullptr);
  EXPECT_EQ(err.take(), "Error: (arg_1) Can only abstract positive cubes\n");
  EXPECT_EQ(Cudd_bddCubeDiff(dd, y, nxy), nullptr);
  EXPECT_EQ(err.take(), "Error: (arg_2) Can only abstract positive cubes\n");
  EXPECT_TRUE(contains(error_of([&] { bdd_cube_diff(dd, nxy, y); }), "bdd_cube_diff: result = NULL"));
  add_handle axy = keep(bdd_to_add(dd, xy)), ay = keep(bdd_to_add(dd, y)), ax = keep(bdd_to_add(dd, x));
  EXPECT_EQ(keep(add_cube_diff(dd, axy, ay)), ax);
  EXPECT_TRUE(contains(error_of([&] { add_cube_diff(dd, axy, dd->dd->addFalse()); }),
                       "\nFatal error: cudd_addCubeDiff: f == FALSE || g == FALSE\n"));

  /* all minterms of x over (x, y), then over (y, x) */
  bdd_handle out[4] = {};
  bdd_handle xs[] = {x, y};
  // 0 means success, and out then holds references the test must release. The true value of a
  // variable comes first, so x & y precedes x & !y; listing y before x gives the same order
  // because only y varies.
  ASSERT_EQ(Cudd_PickAllTerms(dd, x, xs, 2, out), 0);
  EXPECT_EQ(keep(out[0]), xy);
  bdd_handle x_ny = keep(bdd_and(dd, x, ddpkg::complement(y)));
  EXPECT_EQ(keep(out[1]), x_ny);
  bdd_handle ys[] = {y, x};
  ASSERT_EQ(Cudd_PickAllTerms(dd, x, ys, 2, out), 0);
  EXPECT_EQ(keep(out[0]), xy);
  EXPECT_EQ(keep(out[1]), x_ny);
  err.take();
  EXPECT_EQ(Cudd_PickAllTerms(dd, x, xs, 2, nullptr), 1);
  EXPECT_EQ(err.take(), "Cudd_PickAllTerms: result == NULL\n");

  /* enumeration of true over (x, y) into 4 slots */
  dd_autodyn_enable(dd, 5);
  // Two variables have 2 * 2 = 4 minterms, which fill the slots exactly. Automatic reordering was
  // switched on just before, and the status check further down requires the enumeration to leave
  // it on with the same method.
  ASSERT_EQ(bdd_enumerate_minterms(dd, t, xs, 2, 4, out), 0);
  for (bdd_handle h : out) keep(h);
  bdd_handle nx_y = keep(bdd_and(dd, ddpkg::complement(x), y));
  bdd_handle nx_ny = keep(bdd_and(dd, ddpkg::complement(x), ddpkg::complement(y)));
  EXPECT_EQ(out[0], xy);
  EXPECT_EQ(out[1], x_ny);
  EXPECT_EQ(out[2], nx_y);
  EXPECT_EQ(out[3], nx_ny);
  int method = -1;
  EXPECT_EQ(dd_get_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 5);
  dd_autodyn_disable(dd);

  /* deterministic picks; false is returned as it is */
  bdd_handle f = keep(bdd_or(dd, xy, z));
  bdd_handle all[] = {x, y, z};
  // Equal pointers from two calls show that the choice is repeatable, and a count of 1 over three
  // variables that it is a complete assignment. The random version is tested only for lying inside
  // f.
  bdd_handle p1 = keep(bdd_pick_one_minterm(dd, f, all, 3));
  bdd_handle p2 = keep(bdd_pick_one_minterm(dd, f, all, 3));
  EXPECT_EQ(p1, p2);
  EXPECT_TRUE(bdd_is_included(dd, p1, f));
  EXPECT_EQ(bdd_count_minterm(dd, p1, 3), 1.0);
  bdd_handle r = keep(bdd_pick_one_minterm_rand(dd, f, all, 3));
  EXPECT_TRUE(bdd_is_included(dd, r, f));
  /* variables the function does not constrain take 0 */
  EXPECT_EQ(keep(bdd_pick_one_minterm(dd, x, xs, 2)), x_ny);
  bdd_handle fls = keep(bdd_false(dd));
  EXPECT_EQ(keep(bdd_pick_one_minterm(dd, fls, all, 3)), fls);
  EXPECT_EQ(keep(bdd_pick_one_minterm_rand(dd, fls, all, 3)), fls);
}

TEST_F(DdTest, ImplicantsPathCubesAndRestrictions) {
  bdd_handle x = var(0), y = var(1), z = var(2);
  bdd_handle t = keep(bdd_true(dd)), f = keep(bdd_false(dd));
  // The array and the handles in it are released separately: array_free takes only the array, so
  // the handles go through keep. False has no implicants; true has one, the empty product, which
  // is true itself.
  array_t* none = bdd_prime_implicants(dd, f);
  EXPECT_EQ(array_n(none), 0);
  array_free(none);
  array_t* one = bdd_prime_implicants(dd, t);
  ASSERT_EQ(array_n(one), 1);
  EXPECT_EQ(keep(array_fetch(bdd_handle, one, 0)), t);
  array_free(one);
  bdd_handle xy = keep(bdd_and(dd, x, y));
  bdd_handle g = keep(bdd_or(dd, xy, z));
  array_t* primes = bdd_prime_implicants(dd, g);
  ASSERT_EQ(array_n(primes), 2);
  bdd_handle cover = bdd_false(dd);
  for (int i = 0; i < array_n(primes); ++i) {
    bdd_handle p = keep(array_fetch(bdd_handle, primes, i));
    EXPECT_TRUE(p == xy || p == z);
    bdd_or_accumulate(dd, &cover, p);
  }
  array_free(primes);
  EXPECT_EQ(keep(cover), g);

  EXPECT_EQ(keep(bdd_get_one_path_cube(dd, x)), x);
  bdd_handle nx = keep(bdd_not(dd, x));
  EXPECT_EQ(keep(bdd_get_one_path_cube(dd, nx)), nx);
  // z alone would imply g, but in the diagram x is tested first, so a path has to carry a literal
  // of x as well.
  EXPECT_EQ(keep(bdd_get_one_path_cube(dd, g)), xy);
  /* the shortest path of (x & y) | z has two literals; its prime is x & y or z */
  bdd_handle prime = keep(bdd_largest_prime(dd, g, g));
  EXPECT_TRUE(prime == xy || prime == z);
  int length = 0;
  bdd_handle largest = keep(bdd_largest_cube(dd, g, &length));
  EXPECT_EQ(length, 2);
  EXPECT_TRUE(bdd_is_included(dd, largest, g));
  bdd_handle small = keep(bdd_smaller_restriction(dd, xy, x));
  EXPECT_TRUE(small == x || bdd_size(dd, small) < bdd_size(dd, x));
  EXPECT_EQ(keep(bdd_support(dd, g)), keep(bdd_and(dd, xy, z)));
  EXPECT_EQ(keep(bdd_compute_essentials(dd, xy)), xy);
  EXPECT_EQ(keep(bdd_cofactor(dd, g, nx)), z);
  EXPECT_EQ(keep(bdd_minimize(dd, g, nx)), z);
  // The 1 is the index of the replaced variable, so y becomes z and x & y becomes x & z.
  EXPECT_EQ(keep(bdd_compose(dd, xy, z, 1)), keep(bdd_and(dd, x, z)));
  bdd_handle xs[] = {x}, zs[] = {z};
  EXPECT_EQ(keep(bdd_swap_variables(dd, xy, xs, zs, 1)), keep(bdd_and(dd, z, y)));

  /* an assoc table of BDD keys emptied through bdd_free_assoc_key */
  hash_ptr table = new_assoc();
  // The key holds its own reference from bdd_dup, which the callback must give back. The null key
  // matters because bdd_free raises an error on null, so the callback has to pass over it.
  insert_assoc(table, reinterpret_cast<node_ptr>(bdd_dup(dd, g)), NODE_FROM_INT(1));
  insert_assoc(table, nullptr, NODE_FROM_INT(1));
  assoc_foreach(table, bdd_free_assoc_key, dd);
  free_assoc(table);
}

TEST_F(DdTest, OutOfMemoryInsideTheRecursionIsAUserErrorAndThePackageRecovers) {
  // Once all 18 x's are read, the diagram must still know which of them were true: 2^18 = 262144
  // cases, more than the small extra memory can hold.
  const int n = 18;
  std::vector<bdd_handle> v;
  for (int i = 0; i < 2 * n; ++i) v.push_back(var(i));
  /* sum of x_i * y_i with the x's first: exponential in this order */
  dd->dd->setMaxMemory(dd->dd->memoryInUse() + (1u << 20));
  // Declared outside the work because the handle must outlive the error; after a failed
  // accumulation it still has to be a counted BDD that keep can register.
  bdd_handle acc = bdd_false(dd);
  const std::string text = error_of([&] {
    for (int i = 0; i < n; ++i) {
      // p is registered before the accumulation, so its reference is not lost if that call raises
      // the error.
      bdd_handle p = keep(bdd_and(dd, v[static_cast<size_t>(i)], v[static_cast<size_t>(i + n)]));
      bdd_or_accumulate(dd, &acc, p);
    }
  });
  keep(acc);
  EXPECT_TRUE(contains(text, "bdd_and: result = NULL") || contains(text, "bdd_or_accumulate: result = NULL"))
      << text;
  EXPECT_TRUE(consistent());
  dd->dd->setMaxMemory(std::size_t(1) << 34);
  bdd_handle ok = keep(bdd_and(dd, v[0], v[1]));
  EXPECT_EQ(bdd_count_minterm(dd, ok, 2), 1.0);
}

TEST_F(DdTest, DumpsAndMintermPrinting) {
  bdd_handle x = var(0), y = var(1);
  bdd_handle f = keep(bdd_and(dd, x, y));
  const char* inames[] = {"x", "y"};
  const char* onames[] = {"f"};
  CapturedText dot;
  EXPECT_EQ(dd_write_dot(dd, dot.file(), 1, &f, inames, onames), 1);
  EXPECT_TRUE(contains(dot.take(), "digraph"));
  CapturedText blif;
  EXPECT_EQ(dd_write_blif(dd, blif.file(), 1, &f, inames, onames, "m"), 1);
  EXPECT_TRUE(contains(blif.take(), ".model m"));
  // Drops earlier output so that the comparison sees just the minterm: one digit each for x and y,
  // then the function's value.
  out.take();
  dd_print_minterms(dd, f);
  EXPECT_EQ(out.take(), "11 1\n");
}

TEST_F(DdTest, ListHelpersApplyAndMapInOrder) {
  NodeList_ptr list = NodeList_create();
  NodeList_append(list, num(1));
  NodeList_append(list, num(2));
  // The callback captures nothing, so the total lives in a static. It is set to 0 by a separate
  // statement because a static's initialiser would not run again if the test were repeated.
  static int sum;
  sum = 0;
  dd_list_apply(dd, list, [](DdManager*, node_ptr e) { sum += NODE_TO_INT(e->left); });
  EXPECT_EQ(sum, 3);
  static NodeMgr_ptr nodes;
  nodes = mgr;
  NodeList_ptr mapped = dd_list_map(dd, list, [](DdManager*, node_ptr e) {
    return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(NODE_TO_INT(e->left) + 10), nullptr);
  });
  ListIter_ptr it = NodeList_first_iter(mapped);
  EXPECT_EQ(NodeList_elem_at(mapped, it), num(11));
  EXPECT_EQ(NodeList_elem_at(mapped, NodeListIter_next(it)), num(12));
  NodeList_destroy(mapped);
  NodeList_destroy(list);
}

TEST_F(DdTest, PackageKeysComeAndGoTogether) {
  EXPECT_EQ(VamorEnv_get_value(env, ENV_DD_MGR), dd);
  EXPECT_EQ(VarsHandler_get_dd_manager(vh), dd);
  // No handle may be held at this point, as the manager goes away with the package. The restart is
  // needed by TearDown, which checks and quits the package through dd, and both pointers are read
  // again since the old ones are dead.
  Dd_package_quit(env);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_DD_MGR), nullptr);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER), nullptr);
  Dd_package_init(env);
  dd = DdManager_get(env);
  vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
  ASSERT_NE(dd, nullptr);
  ASSERT_NE(vh, nullptr);
}

TEST_F(DdTest, TypeErrorsGoToTheErrorStreamInForceWhenRaised) {
  add_handle five = leaf(num(5));
  CapturedText other;
  // The stream is changed after the package started, so the message reaches the new one only if
  // the stream is looked up when the error is raised.
  StreamMgr_detach_error_stream(streams);
  StreamMgr_set_error_stream(streams, other.file());
  const bool ok = ErrorMgr_protect(errmgr, [&] { add_not(dd, five); });
  // The fixture's stream is put back before other goes out of scope, or the manager would be left
  // with the file of a dead object.
  StreamMgr_detach_error_stream(streams);
  StreamMgr_set_error_stream(streams, err.file());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(contains(other.take(), "\ntype error: value = 5\nExpected a boolean expression\n"));
}

TEST_F(DdTest, PermutationsNewVariablesAtLevelsAndCounts) {
  bdd_handle x = var(0), y = var(1), z = var(2);
  bdd_handle f = keep(bdd_or(dd, x, keep(bdd_and(dd, y, z))));
  int perm[] = {2, 1, 0};
  bdd_handle g = keep(bdd_permute(dd, f, perm));
  bdd_handle expected = keep(bdd_or(dd, z, keep(bdd_and(dd, y, x))));
  EXPECT_EQ(g, expected);
  // x true covers 4 of the 8 assignments and x false adds the one with y and z, which makes 5. A
  // fourth variable that f ignores doubles this to 10.
  EXPECT_EQ(bdd_count_minterm(dd, f, 3), 5.0);
  EXPECT_EQ(bdd_count_minterm_floor(dd, f, 3), 5.0);
  EXPECT_EQ(bdd_count_minterm(dd, f, 4), 10.0);
  /* a new ADD variable at level 0 goes above the others */
  add_handle a = keep(add_new_var_at_level(dd, 0));
  // Index and level are separate: the new variable takes the next free index, 3, while standing at
  // level 0 and pushing x down to level 1.
  EXPECT_EQ(add_top_index(dd, a), 3);
  EXPECT_EQ(dd_level_of_index(dd, 3), 0);
  EXPECT_EQ(dd_get_index_at_level(dd, 0), 3);
  EXPECT_EQ(bdd_top_level(dd, x), 1);
  EXPECT_EQ(add_size(dd, a), 3);
  const char* inames[] = {"x", "y", "z", "w"};
  const char* onames[] = {"f"};
  CapturedText text;
  EXPECT_EQ(dd_write_davinci(dd, text.file(), 1, &f, inames, onames), 1);
  EXPECT_EQ(dd_write_blif_body(dd, text.file(), 1, &f, inames, onames), 1);
  EXPECT_FALSE(text.take().empty());
}
