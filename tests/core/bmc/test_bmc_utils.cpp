// Loopback values and texts, successor times, the BMC options' checks and
// conversions, the tableau edge cases (constant results), conversions of
// expressions to BEs and back, and the BE machine's product.
#include "bmc_fixture.h"

namespace {

TEST(BmcLoopbacks, ValuesTextsAndChecks) {
  const int none = Bmc_Utils_GetNoLoopback(), all = Bmc_Utils_GetAllLoopbacks();
  // A negative loopback counts back from the bound, 10 - 1 = 9, while a non-negative one is
  // already absolute. The two special values must pass through unchanged instead of being taken
  // for offsets.
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(-1, 10), 9);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(3, 10), 3);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(none, 10), none);
  EXPECT_EQ(Bmc_Utils_RelLoop2AbsLoop(all, 10), all);
  // The check answers 5 for a usable pair and 0 for a refused one. A loop has to start before the
  // bound, so 4 fits bound 5 and 5 does not; a negative bound is refused even without a loop.
  EXPECT_EQ(Bmc_Utils_Check_k_l(5, 5), 0);
  EXPECT_EQ(Bmc_Utils_Check_k_l(5, 4), 5);
  EXPECT_EQ(Bmc_Utils_Check_k_l(5, none), 5);
  EXPECT_EQ(Bmc_Utils_Check_k_l(-1, none), 0);
  // Without a loop the last time has no successor. With a loop back to 2, time 5 stands for the
  // same state as time 2, so the step after 4 is 2 and not 5.
  EXPECT_EQ(Bmc_Utils_GetSuccTime(4, 5, none), 5);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(5, 5, none), none);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(3, 5, 2), 4);
  EXPECT_EQ(Bmc_Utils_GetSuccTime(4, 5, 2), 2);
  struct Case {
    const char* text;
    int code;
    int value;
  };
  // Only the upper-case X and a lone star are special texts. A trailing blank is tolerated, a
  // trailing letter is not, and a number too large for an int is refused rather than cut down.
  const Case cases[] = {{"X", 5, none}, {"*", 5, all},  {"x", 0, 0},   {"**", 0, 0},
                        {"3a", 0, 0},   {"7", 5, 7},    {"-2", 5, -2}, {"-2147483646", 0, 0},
                        {"4 ", 5, 4},   {"99999999999", 0, 0}};
  for (const Case& c : cases) {
    // Starting from neither 0 nor 5 shows that the conversion writes the code itself, for refused
    // texts too.
    int code = -1;
    const int v = Bmc_Utils_ConvertLoopFromString(c.text, &code);
    EXPECT_EQ(code, c.code) << c.text;
    if (c.code == 5) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  char buf[16];
  Bmc_Utils_ConvertLoopFromInteger(all, buf, sizeof buf);
  EXPECT_STREQ(buf, "*");
  Bmc_Utils_ConvertLoopFromInteger(-123, buf, sizeof buf);
  EXPECT_STREQ(buf, "-123");
}

class BmcOptsTest : public BmcTest {};

TEST_F(BmcOptsTest, LengthAndLoopbackAreCheckedTogether) {
  EXPECT_EQ(Bmc_get_bmc_length(opts), 10);
  EXPECT_STREQ(Bmc_get_loopback(opts), "*");
  Bmc_init_opt(env); /* a second registration changes nothing */
  Bmc_set_loopback(opts, "5");
  EXPECT_STREQ(Bmc_get_loopback(opts), "5");
  err.take();
  // Length 5 with loopback 5 breaks the rule that the loop starts before the bound, so the old
  // length 10 stays in force.
  Bmc_set_bmc_length(opts, 5);
  EXPECT_EQ(err.take(), "Given value is not compatible with current loopback value set to 5.\n");
  EXPECT_EQ(Bmc_get_bmc_length(opts), 10);
  // A relative loopback moves with the length: -1 means 4 at length 5, so the same length is now
  // accepted.
  Bmc_set_loopback(opts, "-1");
  Bmc_set_bmc_length(opts, 5);
  EXPECT_EQ(Bmc_get_bmc_length(opts), 5);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "bmc_length", "7a"));
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "bmc_loopback", "Y"));
  EXPECT_NE(err.take().find("Invalid value for the bmc_loopback variable.\n"), std::string::npos);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "bmc_loopback", "X"));
  Bmc_set_invar_alg(opts, "zigzag");
  EXPECT_EQ(err.take(), "The available INVAR solving (non-incremental) algorithms are:\nclassic een-sorensson\n");
  EXPECT_STREQ(Bmc_get_invar_alg(opts), "classic");
  // The two algorithm options have separate lists: classic is valid only for the non-incremental
  // one, zigzag only for the incremental one. A refused name leaves the earlier value in place.
  Bmc_set_inc_invar_alg(opts, "classic");
  EXPECT_EQ(err.take(), "The available INVAR solving (incremental) algorithms are:\ndual zigzag falsification\n");
  Bmc_set_inc_invar_alg(opts, "zigzag");
  EXPECT_STREQ(Bmc_get_inc_invar_alg(opts), "zigzag");
}

class BmcTableauTest : public BmcTest {};

TEST_F(BmcTableauTest, ConstantCasesOfTheTableaux) {
  declare(2, 1);
  BeFsm* f = machine(tt(), tt(), tt());
  const int none = Bmc_Utils_GetNoLoopback();
  node_ptr p = x(0);
  auto at = [&](node_ptr w, int t, int k, int l) { return BmcInt_Tableau_GetAtTime(enc, w, t, k, l); };
  auto var = [&](node_ptr n, int t) { return BeEnc_name_to_timed(enc, n, t); };
  // Time 3 is the last step and there is no loop, so X p has no next state to look at and is
  // false.
  EXPECT_TRUE(Be_IsFalse(be, at(mk(X, p), 3, 3, none)));
  // Here time 2 is followed by the bound 3, which the loop identifies with time 1, so p is read at
  // 1.
  EXPECT_EQ(at(mk(X, p), 2, 3, 1), var(p, 1));
  // A finite prefix without a loop says nothing about later states, so it can never witness G p.
  EXPECT_TRUE(Be_IsFalse(be, at(mk(G, p), 0, 3, none)));
  EXPECT_EQ(at(mk(F, p), 0, 0, none), var(p, 0));
  EXPECT_EQ(at(mk(U, p, x(1)), 0, 0, none), var(x(1), 0));
  // With one state and no loop, V needs both operands at once, since x1 alone would have to hold
  // forever. The comparison is between pointers, so it also relies on equal formulae sharing one
  // node.
  EXPECT_EQ(at(mk(V, p, x(1)), 0, 0, none), Be_And(be, var(p, 0), var(x(1), 0)));
  // No transition leaves the last step, so an input has no value there; the literal and its
  // negation are both false rather than complements.
  EXPECT_TRUE(Be_IsFalse(be, at(in(0), 2, 2, none)));
  EXPECT_TRUE(Be_IsFalse(be, at(mk(NOT, in(0)), 2, 2, none)));
  EXPECT_TRUE(Be_IsFalse(be, Bmc_TableauPLTL_GetTableau(enc, mk(Y, p), 0, none)));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_TableauPLTL_GetTableau(enc, mk(Z, p), 0, none)));
  EXPECT_FALSE(Bmc_Tableau_is_pure_future(mk(G, mk(O, p))));
  EXPECT_TRUE(Bmc_Tableau_is_pure_future(mk(U, p, mk(X, p))));
  /* all loopbacks at k = 0 and a propositional formula: only the loop-free part */
  EXPECT_EQ(Bmc_Tableau_GetLtlTableau(f, p, 0, Bmc_Utils_GetAllLoopbacks()), var(p, 0));
  EXPECT_EQ(Bmc_Tableau_GetLtlTableau(f, p, 4, Bmc_Utils_GetAllLoopbacks()), var(p, 0));
  /* fairness makes every loop-free tableau false */
  BeFsm* fair = machine(tt(), tt(), tt(), {x(1)});
  EXPECT_TRUE(Be_IsFalse(be, Bmc_Tableau_GetNoLoop(fair, mk(F, p), 3)));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetFairness(f, 3, none)));
  // With bound 3 and loop start 2, state 3 repeats state 2, so time 2 is the whole loop and the
  // only place the constraint is required.
  EXPECT_EQ(Bmc_Model_GetFairness(fair, 3, 2), var(x(1), 2));
  // An unrolling from 3 to 3 contains no transition, which leaves the empty conjunction.
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetUnrolling(f, 3, 3)));
  EXPECT_EQ(Bmc_Model_GetPathWithInit(fair, 0), Bmc_Model_GetInit0(fair));
}

TEST_F(BmcTableauTest, ConversionsAndProduct) {
  declare(2, 0);
  /* a case whose first condition is TRUE is its first branch alone */
  node_ptr c = mk(CASE, mk(COLON, tt(), x(0)), x(1));
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, c), BeEnc_name_to_var(enc, x(0)));
  // A number node with a null left side reads as 0, which converts to false.
  EXPECT_EQ(Bmc_Conv_Bexp2Be(enc, mk(NUMBER, nullptr)), Be_Falsity(be));
  /* back to an expression over next operators, and forth again */
  be_ptr f = Be_And(be, BeEnc_name_to_timed(enc, x(0), 2), Be_Not(be, BeEnc_name_to_timed(enc, x(1), 0)));
  node_ptr e = Bmc_Conv_Be2Bexp(enc, f);
  EXPECT_EQ(node_get_type(e), AND);
  // Compared as a set because the order of the two conjuncts is not fixed. Time 2 turns into two
  // nested X operators, time 0 into none.
  const std::set<node_ptr> operands{car(e), cdr(e)};
  EXPECT_EQ(operands, (std::set<node_ptr>{mk(X, mk(X, x(0))), mk(NOT, x(1))})) << print(e);
  BeFsm* a = machine(x(0), tt(), tt(), {x(0)});
  BeFsm* b = machine(x(1), tt(), tt(), {x(1), mk(NOT, x(0))});
  // Copied before the product changes a in place, so the last check can show that the copy keeps
  // its own initial states.
  BeFsm* copy = BeFsm_copy(a);
  BeFsm_apply_synchronous_product(a, b);
  std::vector<be_ptr> fl;
  for (node_ptr l = BeFsm_get_fairness_list(a); l != nullptr; l = cdr(l)) fl.push_back(static_cast<be_ptr>(car(l)));
  // The constraints of b are put in front of those of a one at a time, so x1 and !x0 end up
  // reversed ahead of x0.
  const std::vector<be_ptr> expected{Be_Not(be, BeEnc_name_to_var(enc, x(0))), BeEnc_name_to_var(enc, x(1)),
                                     BeEnc_name_to_var(enc, x(0))};
  EXPECT_EQ(fl, expected);
  EXPECT_EQ(BeFsm_get_init(a), Be_And(be, BeEnc_name_to_var(enc, x(0)), BeEnc_name_to_var(enc, x(1))));
  EXPECT_EQ(BeFsm_get_init(copy), BeEnc_name_to_var(enc, x(0)));
  BeFsm_destroy(copy);
}

}  // namespace
