// The node package in an environment: what it stores, failure nodes,
// output word formats, verbose logging, and the services the runtime base
// prints nodes through.
#include <gtest/gtest.h>

#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/utils.h"
#include "node_fixture.h"

namespace {

// Checks what the node package puts into an environment and how other code reaches it. The tests
// work on the fixture's env, mgr, opts and errmgr: trees are built in mgr, wff and sexp turn them
// into text, and report_of and err.take() capture error and log output. A test that quits the
// package must initialise it again before it returns.
class NodePkgTest : public NodeEnvTest {};

TEST_F(NodePkgTest, StoresManagersAndPrinters) {
  EXPECT_NE(NodeMgr_get(env), nullptr);
  MasterPrinter_ptr wff = MasterPrinter_get_wff(env);
  ASSERT_NE(wff, nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(wff, "Core Wff Printer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(wff, "PSL Printer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(MasterPrinter_get_iwff(env), "Core IWff Printer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(MasterPrinter_get_sexp(env), "Core Sexp Printer"), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(MasterNormalizer_get(env), "Psl Normalizer"), nullptr);
  Node_Pkg_quit(env);
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_WFF_PRINTER));
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_NODE_MGR));
  Node_Pkg_init(env);  // the fixture quits it again
  // The fixture's mgr still points to the manager of the package that was quit, so it has to be
  // fetched again after the new init.
  mgr = NodeMgr_get(env);
}

TEST_F(NodePkgTest, FailureAndSyntaxErrorNodes) {
  node_ptr failure = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                           FAILURE_CASE_NOT_EXHAUSTIVE, 17);
  EXPECT_EQ(wff(failure), "FAILURE(\"case conditions are not exhaustive\", line 17)");
  EXPECT_EQ(sexp(failure),
            "(FAILURE line = 17, message = \"case conditions are not exhaustive\", kind = 1)\n");
  // The shape the parser records: COLON(file, line), COLON(token, message).
  char token[] = "tok";
  char message[] = "syntax error";
  // COLON carries raw values here, not child nodes: the left field of the atom (its name) and an
  // integer packed into a pointer. The next node holds plain char pointers, so token and message
  // must outlive the sexp call.
  node_ptr where = NodeMgr_new_node(mgr, COLON, node_env_find_atom(env, "m.smv")->left, NODE_FROM_INT(3));
  node_ptr what = NodeMgr_new_node(mgr, COLON, NODE_PTR(token), NODE_PTR(message));
  node_ptr syntax = NodeMgr_new_node(mgr, SYNTAX_ERROR, where, what);
  EXPECT_EQ(sexp(syntax), "\n (SYNTAX_ERROR (COLON m.smv 3) (COLON toksyntax error))\n\n");
}

TEST_F(NodePkgTest, OutputWordFormatSelectsTheBase) {
  node_ptr w = word(10, 4);
  // One node is printed four times and only the option changes, so the base is read at print time.
  // The value 10 gives 1010, 12, 10 and A, while the width 4 stays decimal in each prefix.
  for (auto [base, text] : {std::pair{2, "0ub4_1010"}, {8, "0uo4_12"}, {10, "0ud4_10"}, {16, "0uh4_A"}}) {
    OptsHandler_set_int_option_value(opts, "output_word_format", base);
    EXPECT_EQ(wff(w), text);
  }
}

TEST_F(NodePkgTest, VerboseLevelLogsGrowthAndRegistration) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 9);
  err.take();
  // Growth needs more than 0.85 * 49157 = 41783 shared nodes, which 42000 distinct numbers exceed;
  // the next threshold, about 83569, stays out of reach.
  for (int i = 0; i < 42000; ++i) num(i);
  const std::string log = err.take();
  EXPECT_TRUE(contains(log, "Node: Reallocating buckets... Done. Size is now 98317\n")) << log;
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  // The range is a first kind and a count: 3500 with 4 covers 3500 to 3500 + 4 - 1 = 3503.
  MasterNodeWalker_register_walker(master, NodeWalker_create(env, "w", 3500, 4, true));
  EXPECT_TRUE(contains(err.take(),
                       "Created walker 'w' to handle nodes from 3500 to 3503 (and NULL nodes)\n"
                       "MasterNodeWalker: registering walker 'w'... ok\n"));
  MasterNodeWalker_destroy(master);
}

TEST_F(NodePkgTest, RuntimeBasePrintsNodesThroughTheServices) {
  NodeServices* services = NodeServices_require();
  node_ptr e = mk(AND, atom("a"), mk(NOT, atom("b")));
  EXPECT_EQ(services->sprint_node(MasterPrinter_get_wff(env), e), "(a & !b)");
  // Looking up the same kind and operands must return e itself, because the service and mk share
  // one node table.
  EXPECT_EQ(services->find_node(env, AND, atom("a"), mk(NOT, atom("b"))), e);
  EXPECT_EQ(services->node_type(e), AND);
  // A report that prints the offending node.
  const std::string report =
      report_of([&] { ErrorMgr_report_error_with_node(errmgr, e, "bad expression %s", "here"); });
  EXPECT_TRUE(contains(report, "(a & !b)")) << report;
}

}  // namespace
