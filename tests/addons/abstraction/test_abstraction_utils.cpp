// The abstraction engines' small operations on a model compiled in the
// test's environment: names resolved into variables, next-state shifts,
// the variables of an expression and of the encoder, the rewrites of timed
// expressions (each rewrite judged by its printed form), and a BDD machine
// rebuilt from INIT and the monolithic TRANS of the model's own machine,
// whose reachable states the model's machine must have too.
#include <algorithm>
#include <string>
#include <vector>

#include "addons/abstraction/utils/AbstractionUtils.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/model_fixture.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kModel =
    "MODULE main\n"
    "VAR x : 0..3; y : 0..3; a_0 : boolean; s : {idle, busy};\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
    "  init(y) := 0; next(y) := case x = 3 : (y + 1) mod 4; TRUE : y; esac;\n"
    "  init(s) := idle; next(s) := case a_0 : busy; TRUE : idle; esac;\n";

class AbstractionUtilsTest : public ModelTest {
 protected:
  NodeMgr* nm() { return static_cast<NodeMgr*>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
  node_ptr expr(const std::string& text) {
    node_ptr e = Compile_parse_next_expression(env, st(), text.c_str());
    EXPECT_NE(e, nullptr) << text << "\n" << err.take();
    return e == nullptr ? nullptr : Compile_FlattenExpr(st(), e, nullptr);
  }
  node_ptr at(node_ptr e, int k) {
    return NodeMgr_find_node(nm(), ATTIME, e, NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(k), nullptr));
  }
  node_ptr mk(int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm(), t, l, r); }
};

TEST_F(AbstractionUtilsTest, NamesNextStatesAndVariables) {
  load(kModel);
  node_ptr a0 = Abstraction_indexed_name_to_var(st(), "a_", 0);
  EXPECT_EQ(a0, Abstraction_name_to_var(st(), "a_0"));
  EXPECT_TRUE(SymbTable_is_symbol_var(st(), a0)) << print(a0);
  EXPECT_EQ(a0, expr("a_0"));

  EXPECT_EQ(print(Abstraction_expr_next(env, expr("x + 1 < y"))), "next(x) + 1 < next(y)");
  EXPECT_EQ(print(Abstraction_expr_next(env, expr("TRUE"))), "TRUE");
  // the enumeration value is a constant, not a variable
  EXPECT_EQ(print(Abstraction_expr_next(env, expr("s = busy"))), "next(s) = busy");
  EXPECT_EQ(print(Abstraction_expr_next(env, expr("next(x) = 1"))), "next(next(x)) = 1");
  EXPECT_EQ(print(Abstraction_expr_strip_smallinit(env, mk(EQUAL, mk(SMALLINIT, expr("x"), nullptr), expr("1")))),
            "x = 1");

  // next(y) counts whole; the constants and the case's closing failure add
  // nothing
  node_ptr failure = mk(FAILURE, nullptr, nullptr);
  node_ptr ite = mk(CASE, mk(COLON, expr("x = 1"), expr("next(y) = 2")),
                    mk(CASE, mk(COLON, expr("TRUE"), expr("s = busy")), failure));
  Set_t vars = Abstraction_expr_get_vars(env, ite);
  std::vector<std::string> names;
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it))
    names.push_back(print(Set_iter_get_member(it)));
  Set_release(vars);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"next(y)", "s", "x"}));
}

TEST_F(AbstractionUtilsTest, EncodedVariablesStartWithTheStateVariablesWithoutInputs) {
  load(kModel);
  ASSERT_EQ(run("build_model"), 0) << err.take();
  NodeList_ptr vars = Abstraction_get_encoded_vars(bdd_enc());
  std::vector<std::string> names;
  for (ListIter_ptr i = NodeList_first_iter(vars); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    names.push_back(print(NodeList_elem_at(vars, i)));
  NodeList_destroy(vars);
  ASSERT_FALSE(names.empty());
  // the bits of the state variables, no input: x's bits, y's bits, a_0, s
  std::string all;
  for (const std::string& n : names) all += n + " ";
  for (const char* v : {"a_0", "s.0"}) EXPECT_NE(std::find(names.begin(), names.end(), v), names.end()) << v << ": " << all;
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("x.", 0) == 0; }),
            2);
}

TEST_F(AbstractionUtilsTest, TimedExpressionsPushedDownAndFactored) {
  load(kModel);
  node_ptr x = expr("x"), y = expr("y"), busy = expr("busy");
  struct Case {
    node_ptr in;
    node_ptr want;
  };
  // time pushed down to the variables
  const Case leaves[] = {
      {expr("next(x = 1 & y = 2)"), mk(AND, mk(EQUAL, at(x, 1), expr("1")), mk(EQUAL, at(y, 1), expr("2")))},
      {at(expr("next(x) = 2"), 3), mk(EQUAL, at(x, 4), expr("2"))},
      {at(expr("s = busy"), 2), mk(EQUAL, at(expr("s"), 2), busy)},  // the value stays untimed
      {at(x, 5), at(x, 5)},
      {expr("x = 1"), expr("x = 1")},  // no time: unchanged
  };
  SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  for (const Case& c : leaves) {
    EXPECT_EQ(print(Abstraction_expr_time_to_leaves(env, c.in)), print(c.want)) << print(c.in);
    EXPECT_EQ(print(abstraction_push_time_down(st, c.in)), print(c.want)) << print(c.in);
  }

  // two consecutive steps factored into one ATTIME with next
  node_ptr x1 = mk(EQUAL, at(x, 3), expr("1")), y2 = mk(EQUAL, at(y, 4), expr("2"));
  EXPECT_EQ(print(Abstraction_expr_factor_time(env, mk(AND, x1, y2))), print(at(expr("x = 1 & next(y) = 2"), 3)));
  EXPECT_EQ(print(Abstraction_expr_factor_time(env, expr("x = 1"))), "x = 1");
  // an untimed mark (-2) around a timed body leaves the body its step
  EXPECT_EQ(print(Abstraction_expr_factor_time(env, mk(AND, x1, at(at(expr("y = 0"), 4), -2)))),
            print(at(expr("x = 1 & next(y = 0)"), 3)));
  // each conjunct of each disjunct on its own
  node_ptr dnf = mk(OR, mk(AND, x1, y2), mk(EQUAL, at(y, 7), expr("3")));
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  EXPECT_EQ(print(Abstraction_expr_factor_time_dnf(env, dnf)),
            print(ExprMgr_or(em, ExprMgr_and(em, at(expr("x = 1"), 3), at(expr("y = 2"), 4)), at(expr("y = 3"), 7))));
  // steps two apart cannot be factored
  node_ptr far = mk(AND, x1, mk(EQUAL, at(y, 5), expr("2")));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Abstraction_expr_factor_time(env, far); }));
  EXPECT_NE(err.take().find("Invalid ATTIME node"), std::string::npos);
}

TEST_F(AbstractionUtilsTest, MachineFromInitAndMonolithicTransReachesTheSameStates) {
  load(kModel);
  ASSERT_EQ(run("build_model"), 0) << err.take();
  auto* model = static_cast<BddFsm*>(VamorEnv_get_value(env, ENV_BDD_FSM));
  ASSERT_NE(model, nullptr);
  bdd_handle init = BddFsm_get_init(model);
  bdd_handle trans = BddFsm_get_monolithic_trans(model);
  BddFsm* fsm = Abstraction_bddfsm_from_init_trans(env, init, trans, JusticeList_create(dd()),
                                                   CompassionList_create(dd()));
  bdd_handle r1 = BddFsm_get_reachable_states(fsm);
  bdd_handle r2 = BddFsm_get_reachable_states(model);
  EXPECT_EQ(r1, r2);
  // 4 x 4 counter values times both values of the free a_0, and s follows it
  EXPECT_GT(BddFsm_count_states(fsm, r1), 16.0);
  bdd_free(dd(), r1);
  bdd_free(dd(), r2);
  BddFsm_destroy(fsm);
  bdd_free(dd(), trans);
  bdd_free(dd(), init);
}

}  // namespace
