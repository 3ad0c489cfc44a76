// The hybrid node kinds: constructors and accessors, the normaliser, the
// concrete-syntax printer and the s-expression printer.
#include <cstdlib>

#include "core/cinit/opt.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "korlix_fixture.h"

namespace {

// Builds small hybrid trees by constructor, by parser or by hand and compares what the accessors,
// the normaliser and the two printers make of them. Atoms come from a lookup that shares nodes,
// while fresh makes new ones, so a test can set pointer identity against trees that are merely
// equal. Printed forms all go through print, which takes the printer registered for the current
// environment. The package test takes the walkers out of that environment and puts them back, and
// the last test expects internal errors to end the process with code 4.
class KorlixWalkers : public KorlixTest {
 protected:
  node_ptr atom(const char* text) { return node_env_find_atom(env, text); }
  node_ptr fresh(int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(NodeMgr_get(env), type, l, r); }
  // The printer hands over a C string that must be freed here. A null result becomes "<failed>",
  // since a std::string can't be built from null, and the comparison then shows the failure.
  std::string print(node_ptr n, MasterPrinter_ptr printer) {
    char* text = MasterPrinter_sprint_node(printer, n);
    std::string s = text != nullptr ? text : "<failed>";
    std::free(text);
    return s;
  }
  std::string wff(node_ptr n) { return print(n, MasterPrinter_get_wff(env)); }
  std::string sexp(node_ptr n) { return print(n, MasterPrinter_get_sexp(env)); }
};

TEST_F(KorlixWalkers, ConstructorsBuildTheShapesAndAccessorsReadThem) {
  node_ptr sync = korlix_expr_make_sync(env, atom("p"), atom("q"), atom("a"), atom("b"), atom("c"));
  // Processes sit in the left child, and EVENTS in the right child carries the event pair and the
  // condition, so the accessors reach the events and the condition through the right child.
  EXPECT_EQ(T(sync), "SYNC([p, q], EVENTS([a, b], CONDITION(c)))");
  EXPECT_EQ(korlix_expr_sync_get_process1(sync), atom("p"));
  EXPECT_EQ(korlix_expr_sync_get_process2(sync), atom("q"));
  EXPECT_EQ(korlix_expr_sync_get_event1(sync), atom("a"));
  EXPECT_EQ(korlix_expr_sync_get_event2(sync), atom("b"));
  EXPECT_EQ(korlix_expr_sync_get_condition(env, sync), atom("c"));
  // the constructors share their result
  EXPECT_EQ(korlix_expr_make_sync(env, atom("p"), atom("q"), atom("a"), atom("b"), atom("c")), sync);

  node_ptr tuple = korlix_expr_make_can_do_tuple(env, atom("a"), atom("b"), atom("x"), atom("y"));
  // The SYNC accessors serve the tuple too, by position: (a, b) lies where SYNC has its processes,
  // and the left half of the right child, the event pair in a SYNC, is x here.
  EXPECT_EQ(korlix_expr_sync_get_process1(tuple), atom("a"));
  EXPECT_EQ(korlix_expr_sync_get_process2(tuple), atom("b"));
  EXPECT_EQ(korlix_expr_sync_get_events(tuple), atom("x"));
  EXPECT_EQ(korlix_expr_can_do_get_expr2(tuple), atom("y"));
  node_ptr weak = korlix_expr_make_weak(env, atom("p"), atom("q"), tuple, nullptr);
  // without a condition the CAN_DO node has no right child, as the parser builds it
  EXPECT_EQ(cdr(cdr(weak)), nullptr);
  // A missing condition reads as null and is no error, unlike a node of the wrong kind.
  EXPECT_EQ(korlix_expr_sync_get_condition(env, weak), nullptr);
  ASSERT_EQ(parse("MODULE m WEAK p, q CAN_DO (a, b, x, y);", KORLIX_PARSE_MODEL), 0);
  // First module, then its declaration list, then the first declaration. With one declaration in
  // the text, the order of the list doesn't matter.
  node_ptr parsed = car(cdr(car(korlix_parsed_tree)));
  EXPECT_EQ(MasterNormalizer_normalize_node(MasterNormalizer_get(env), parsed), weak);
}

TEST_F(KorlixWalkers, NormalisingEqualTreesGivesOneSharedNode) {
  ASSERT_EQ(parse("MODULE m SYNC p, q EVENTS a, b CONDITION (x > 0);", KORLIX_PARSE_MODEL), 0);
  node_ptr first = car(cdr(car(korlix_parsed_tree)));
  ASSERT_EQ(parse("MODULE m SYNC p, q EVENTS a, b CONDITION (x > 0);", KORLIX_PARSE_MODEL), 0);
  node_ptr second = car(cdr(car(korlix_parsed_tree)));
  // Without this the next comparison would prove nothing: two parses must give separate nodes
  // before normalising can be seen to merge them.
  ASSERT_NE(first, second);
  MasterNormalizer_ptr normalizer = MasterNormalizer_get(env);
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer, first), MasterNormalizer_normalize_node(normalizer, second));
  ASSERT_EQ(parse("MODULE m FLOW der(x) = 1", KORLIX_PARSE_MODEL), 0);
  node_ptr flow1 = car(cdr(car(korlix_parsed_tree)));
  ASSERT_EQ(parse("MODULE m FLOW der(x) = 1", KORLIX_PARSE_MODEL), 0);
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer, flow1),
            MasterNormalizer_normalize_node(normalizer, car(cdr(car(korlix_parsed_tree)))));
}

TEST_F(KorlixWalkers, ConcreteSyntax) {
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr pq = NodeMgr_cons(nm, atom("p"), atom("q"));
  node_ptr ab = NodeMgr_cons(nm, atom("a"), atom("b"));
  // two blanks before EVENTS: one after the processes, one that EVENTS writes
  EXPECT_EQ(wff(fresh(SYNC, pq, fresh(EVENTS, ab, nullptr))), "SYNC p, q  EVENTS a, b; ");
  // A CONS below CONDITION stands for one condition per process, and each is printed in its own
  // parentheses.
  node_ptr pair_condition = fresh(CONDITION, NodeMgr_cons(nm, atom("c1"), atom("c2")), nullptr);
  EXPECT_EQ(wff(fresh(SYNC, pq, fresh(EVENTS, ab, pair_condition))),
            "SYNC p, q  EVENTS a, b  CONDITION (c1), (c2); ");
  node_ptr tuple = NodeMgr_cons(nm, ab, NodeMgr_cons(nm, atom("x"), atom("y")));
  EXPECT_EQ(wff(fresh(WEAK, pq, fresh(CAN_DO, tuple, fresh(CONDITION, atom("c"), nullptr)))),
            "WEAK p, q CAN_DO (a, b, x, y) CONDITION (c); ");
  EXPECT_EQ(wff(fresh(EVENT, NodeMgr_cons(nm, atom("x"), nullptr), nullptr)), "EVENT x;");
  node_ptr three = NodeMgr_cons(nm, atom("x"), NodeMgr_cons(nm, atom("y"), NodeMgr_cons(nm, atom("z"), nullptr)));
  // the reader keeps declared names last first: printed from the end
  EXPECT_EQ(wff(fresh(EVENT, three, nullptr)), "EVENT z, y, x;");
  // With no names the printer stops after the keyword and its blank, without a semicolon.
  EXPECT_EQ(wff(fresh(EVENT, nullptr, nullptr)), "EVENT ");
  node_ptr der = fresh(DER, atom("x"), nullptr);
  EXPECT_EQ(wff(fresh(FLOW, fresh(EQUAL, der, atom("k")), nullptr)), "\nFLOW der (x)  = k");
  EXPECT_EQ(wff(fresh(URGENT, atom("u"), nullptr)), "\nURGENT u");
  EXPECT_EQ(wff(fresh(EXPLICIT_FLOW, atom("s"), nullptr)), "\nEXPLICIT_FLOW s");
  // A NUMBER keeps its integer in the left child pointer itself, not in a node.
  node_ptr power = fresh(POWER, atom("x"), fresh(NUMBER, NODE_FROM_INT(2), nullptr));
  EXPECT_EQ(wff(fresh(COEF_TIMES, atom("k"), power)), "k*x^2");
}

TEST_F(KorlixWalkers, SexpForm) {
  NodeMgr_ptr nm = NodeMgr_get(env);
  EXPECT_EQ(sexp(fresh(DER, atom("x"), nullptr)), "\n(DER ((ATOM x)\n)) ");
  EXPECT_EQ(sexp(fresh(FLOW, atom("x"), nullptr)), "\n(FLOW (ATOM x)\n)");
  // The first Nil ends the CONS list and the second is the empty right child of EVENT. DER and
  // FLOW above leave their empty right child out.
  EXPECT_EQ(sexp(fresh(EVENT, NodeMgr_cons(nm, atom("e"), nullptr), nullptr)),
            "\n(EVENT \n(CONS (ATOM e)\n Nil )\n Nil )");
  // the s-expression printer refuses explicit flows
  std::string printed = "not reached";
  // The error leaves sexp before printed is assigned, and protect reports it as false. The number
  // in the message is the node type, so renumbering the kinds changes the expected text.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { printed = sexp(fresh(EXPLICIT_FLOW, atom("x"), nullptr)); }));
  EXPECT_TRUE(contains(err.take(), "korlix_sexp_printer_print_node: unsupported type = 8010"));
}

TEST_F(KorlixWalkers, ThePackageRegistersItsWalkersOnceAndRemovesThemAtQuit) {
  // The master printer belongs to the environment, not the package, so this pointer is still good
  // after Korlix_quit and shows both the removal and the new registration.
  auto* printer = MasterPrinter_get_wff(env);
  ASSERT_NE(MasterNodeWalker_get_walker(printer, KORLIX_PRINTER_NAME), nullptr);
  Korlix_quit(env);
  EXPECT_EQ(MasterNodeWalker_get_walker(printer, KORLIX_PRINTER_NAME), nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(MasterNormalizer_get(env), KORLIX_NORMALIZER_NAME), nullptr);
  EXPECT_EQ(korlix_get_compile_status(env), nullptr);
  Korlix_init(env);
  EXPECT_NE(MasterNodeWalker_get_walker(printer, KORLIX_PRINTER_NAME), nullptr);
  ASSERT_NE(korlix_get_compile_status(env), nullptr);
  // Initialising again gives a compile status with no step recorded.
  EXPECT_EQ(KorlixCompileStatus_get(korlix_get_compile_status(env)), 0u);
  EXPECT_TRUE(VamorEnv_get_flag(env, "env_korlix_is_bmc_init"));
  // the hybrid package switches the static order heuristics off
  EXPECT_EQ(get_bdd_static_order_heuristics(opts), 0);
}

}  // namespace

namespace {

TEST_F(KorlixWalkers, InternalErrorsEndTheProgram) {
  // a condition asked of a node that is no synchronisation
  EXPECT_EXIT(korlix_expr_sync_get_condition(env, fresh(FLOW, atom("x"), nullptr)), testing::ExitedWithCode(4),
              "korlix_expr_sync_get_condition: reached invalid code");
  // a status bit that no step has
  EXPECT_EXIT(korlix_cmd_utils_missing_step_error(env, 8), testing::ExitedWithCode(4),
              "korlix_cmd_utils_missing_step_error: reached invalid code");
}

}  // namespace
