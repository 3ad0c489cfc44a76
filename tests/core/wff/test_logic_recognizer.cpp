// The logic recognizer: kinds of expressions, their combination by maximum,
// contexts, and the warning for expressions no recognizer handles.
#include "wff_fixture.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/LogicRecognizer.h"

namespace {

class LogicTest : public ExprEnvTest {
 protected:
  void SetUp() override {
    ExprEnvTest::SetUp();
    master = static_cast<MasterLogicRecognizer_ptr>(VamorEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  }
  int kind(node_ptr e, node_ptr ctx = nullptr) { return MasterLogicRecognizer_recognize(master, e, ctx); }
  MasterLogicRecognizer_ptr master = nullptr;
};

TEST_F(LogicTest, KindsCombineByMaximum) {
  node_ptr a = atom("a"), b = atom("b");
  EXPECT_EQ(kind(mk(AND, a, mk(NEXT, b))), LOGIC_NEXT);
  EXPECT_EQ(kind(mk(AND, mk(G, a), mk(AG, b))), LOGIC_CTL);
  EXPECT_EQ(kind(mk(NEXT, mk(G, a))), LOGIC_NEXT);
  EXPECT_EQ(kind(mk(V, a, b)), LOGIC_LTL);
  EXPECT_EQ(kind(mk(PLUS, a, num(1))), LOGIC_PROPOSITIONAL);
  EXPECT_EQ(kind(mk(NOT, mk(EQUAL, mk(UMINUS, a), mk(X, b)))), LOGIC_LTL);
  EXPECT_EQ(kind(mk(CONTEXT, atom("m"), mk(NEXT, a))), LOGIC_NEXT);
  // answers are memoised per expression and context
  node_ptr e = mk(OR, a, mk(NEXT, b));
  EXPECT_EQ(kind(e, atom("ctx")), LOGIC_NEXT);
  EXPECT_EQ(MasterLogicRecognizer_lookup_memo(master, e, atom("ctx")), LOGIC_NEXT);
  EXPECT_EQ(MasterLogicRecognizer_lookup_memo(master, e, atom("other")), 0);
}

TEST_F(LogicTest, UnhandledExpressionsWarnAndAnswerFive) {
  MasterLogicRecognizer_ptr bare = MasterLogicRecognizer_create_bare(env);
  err.take();
  EXPECT_EQ(MasterLogicRecognizer_recognize(bare, atom("a"), nullptr), LOGIC_UNKNOWN);
  EXPECT_TRUE(contains(err.take(), "Warning: no compatible logic recognizer found for expression:\na\n"));
  EXPECT_EQ(MasterLogicRecognizer_lookup_memo(bare, atom("a"), nullptr), 0);  // not memoised
  MasterLogicRecognizer_destroy(bare);
  // an operator the core recognizer does not know ends the operation
  const std::string report = report_of([&] { kind(mk(AND, atom("a"), mk(SCALAR, nullptr))); });
  EXPECT_TRUE(contains(report, "Internal Error: unhandled operator in expr \n")) << report;
}

}  // namespace
