// The structural engine's negation normal form (memoised in the
// environment, errors on nodes that are no formulas) and its small
// services: constant and type tests, the solver's constants turned into
// the framework's and back, one-pair substitution, the BDD clusters of a
// conjunction and the solver reset.
#include <gmp.h>

#include <regex>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/qe/structural/structural.h"
#include "addons/qe/structural/structuralInt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "core/node/node_env.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/utils/UStringMgr.h"
#include "core/wff/ExprMgr.h"
#include "qe_test_util.h"

namespace {

// Builds an engine over three booleans, two reals and an integer, so that the tests can mix the
// types in one formula. GoogleTest makes a new fixture object for each test, so an assertion put
// into one engine does not reach the next test.
class StructuralServicesTest : public QeTest {
 protected:
  void SetUp() override {
    QeTest::SetUp();
    declare("VAR a : boolean; b : boolean; c : boolean; x : real; y : real; i : integer;");
    BddEnc* bdd_enc = encode_problem_layer();
    // The engine takes the encoding made from the declared variables, so declaring, encoding and
    // creating cannot change places.
    engine = StructuralAbstraction_create(bdd_enc, {QE_LAYER_NAME}, nullptr, nullptr, true,
                                          Structural_default_options());
  }
  void TearDown() override {
    // Taken down in reverse order: the engine was built on the encodings and goes before them, and
    // the base class goes last because env is still used here.
    StructuralAbstraction_destroy(engine);
    Enc_quit_encodings(env);
    QeTest::TearDown();
  }
  drev_env solver() { return DrevEnc_get_solver_env(engine->enc); }
  // Makes the node directly instead of parsing it. The left child is an interned string and not a
  // node, so the text must already carry its prefix, as in f'1/2.
  node_ptr frac(const char* text) {
    auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_find_node(NodeMgr_get(env), NUMBER_FRAC,
                             reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, text)), nullptr);
  }
  node_ptr real(const char* text) {
    auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_find_node(NodeMgr_get(env), NUMBER_REAL,
                             reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, text)), nullptr);
  }
  /* The numeral's value as a text "p/q" or "p". */
  std::string value(drev_term t) {
    mpq_t q;
    mpq_init(q);
    EXPECT_EQ(drev_term_to_number(solver(), t, q), 0);
    // With a null buffer GMP allocates the text with its current allocator, which may have been
    // replaced, so the matching free function is asked for. It wants the allocated size: for 5/2
    // that is 3 characters and the ending zero, 4 bytes.
    char* s = mpq_get_str(nullptr, 10, q);
    std::string r = s;
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, r.size() + 1);
    mpq_clear(q);
    return r;
  }
  StructuralAbstraction* engine = nullptr;
};

TEST_F(StructuralServicesTest, NegationNormalFormIsMemoisedInTheEnvironment) {
  const char* texts[] = {"!(a -> b)", "!(a <-> (b xor c))", "!(a xnor !(b | c & a))", "case a : b; c : !b; TRUE : a; esac",
                         "!(exists x : (x > y & a))", "!(next(a) | b)"};
  for (const char* text : texts) {
    node_ptr f = formula(text);
    node_ptr n = Structural_nnf(env, f);
    expect_equivalent(n, f, text);
    // one conversion per environment: the same node again, also through
    // an engine of its own
    EXPECT_EQ(Structural_nnf(env, f), n) << text;
    EXPECT_EQ(engine->nnf(f), n) << text;
    // Checks the shape of the result, which equivalence alone would not show, since f is
    // equivalent to itself. It is a std::function because the lambda has to call itself by name.
    std::function<void(node_ptr)> only_atoms = [&](node_ptr e) {
      if (e == nullptr || qe_is_leaf_node(e) || node_get_type(e) == NEXT) return;
      if (node_get_type(e) == NOT) {
        // A negation may stand only over a leaf, a quantifier or a next. The walk ends here, so a
        // quantified body below a negation is not examined.
        const int t = node_get_type(car(e));
        EXPECT_TRUE(qe_is_leaf_node(car(e)) || t == QE_EXISTS || t == NEXT) << text << " => " << print(n);
        return;
      }
      // The left child holds the quantified variables, so only the body is walked.
      if (node_get_type(e) == QE_EXISTS) return only_atoms(cdr(e));
      // Implication, equivalence, xor and case must be gone by now: any operator other than
      // conjunction and disjunction fails here.
      EXPECT_TRUE(node_get_type(e) == AND || node_get_type(e) == OR) << text << " => " << print(n);
      only_atoms(car(e));
      only_atoms(cdr(e));
    };
    only_atoms(n);
  }
  EXPECT_EQ(print(Structural_nnf(env, formula("!(a -> b)"))), "(a & !b)");
  // A negated quantifier keeps its negation in front; it is not pushed into the body.
  node_ptr ne = Structural_nnf(env, formula("!(exists x : (x > y))"));
  ASSERT_EQ(node_get_type(ne), NOT);
  EXPECT_EQ(node_get_type(car(ne)), QE_EXISTS);
}

TEST_F(StructuralServicesTest, NegationNormalFormOfCasesAndBadNodes) {
  // a case without its last alternative: warned about, the missing case
  // taken as TRUE
  node_ptr f = formula("case a : b; c : !b; esac");
  ASSERT_EQ(node_get_type(cdr(cdr(f))), FAILURE) << print(f);
  // Drops whatever parsing the case printed, so that the next take holds the conversion's own
  // warning.
  err.take();
  node_ptr n = Structural_nnf(env, f);
  EXPECT_NE(err.take().find("might contain not exhaustive"), std::string::npos);
  // The third disjunct is the missing alternative: with a and c both false the case counts as
  // TRUE.
  expect_equivalent(n, formula("(a & b) | (!a & c & !b) | (!a & !c)"), "non-exhaustive case");
  // nodes that are no formulas are internal errors of the error manager
  NodeMgr_ptr nodes = NodeMgr_get(env);
  const struct {
    node_ptr node;
    const char* message;
  } bad[] = {
      {node_env_find_atom(env, "zz"), "structural_mk_nnf: unexpected leaf"},
      {ExprMgr_number(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)), 3),
       "structural_mk_nnf: unexpected leaf"},
      {NodeMgr_find_node(nodes, MOD, formula("i"), formula("i")), "structural_mk_nnf: unexpected mod operator"},
      {NodeMgr_find_node(nodes, PLUS, formula("i"), formula("i")), "structural_mk_nnf: unexpected TOKEN"},
  };
  for (const auto& c : bad) {
    // Each bad node is wrapped in a negation, so the conversion meets it as an operand and not as
    // the root.
    EXPECT_FALSE(runs([&] { Structural_nnf(env, NodeMgr_find_node(nodes, NOT, c.node, nullptr)); })) << c.message;
    EXPECT_NE(err.take().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(StructuralServicesTest, ConstantAndTypeTests) {
  EXPECT_TRUE(structural_is_real_constant(frac("f'1/2")));
  EXPECT_TRUE(structural_is_real_constant(real("2.5")));
  EXPECT_FALSE(structural_is_real_constant(formula("3")));
  EXPECT_FALSE(structural_is_real_constant(formula("x")));
  EXPECT_TRUE(structural_is_real_typed(engine, formula("x + y")));
  EXPECT_FALSE(structural_is_real_typed(engine, formula("i + 1")));
  EXPECT_TRUE(structural_is_boolean_typed(engine, formula("x > y & a")));
  EXPECT_FALSE(structural_is_boolean_typed(engine, formula("x")));
  node_ptr k = NodeMgr_find_node(NodeMgr_get(env), DOT, nullptr, node_env_find_atom(env, "k_const"));
  SymbLayer_ptr layer = SymbTable_get_layer(st(), QE_LAYER_NAME);
  ASSERT_TRUE(SymbLayer_can_declare_constant(layer, k));
  // The name becomes a constant symbol by this declaration, so the test below has to come after
  // it.
  SymbLayer_declare_constant(layer, k);
  EXPECT_TRUE(structural_is_constant_symbol(engine, k));
  EXPECT_FALSE(structural_is_constant_symbol(engine, formula("a")));
}

TEST_F(StructuralServicesTest, SolverConstantsAndFrameworkConstants) {
  EXPECT_EQ(node_get_type(boolean_constant_term_to_node(env, drev_make_true(solver()))), TRUE);
  EXPECT_EQ(node_get_type(boolean_constant_term_to_node(env, drev_make_false(solver()))), FALSE);
  EXPECT_FALSE(runs([&] { boolean_constant_term_to_node(env, drev_make_number(solver(), "1")); }));
  EXPECT_NE(err.take().find("called with a not boolean-constant term"), std::string::npos);

  EXPECT_EQ(value(structural_real_constant_to_numeral(engine, frac("f'3/4"))), "3/4");
  EXPECT_EQ(value(structural_real_constant_to_numeral(engine, real("2.5"))), "5/2");
  EXPECT_FALSE(runs([&] { structural_real_constant_to_numeral(engine, formula("3")); }));
  EXPECT_NE(err.take().find("Unknown real constant found, this is a bug!"), std::string::npos);

  const struct {
    const char* numeral;
    const char* printed;
  } back[] = {{"3/4", "f'3/4"}, {"4", "f'4/1"}, {"-7/2", "-f'7/2"}, {"0", "f'0/1"}};
  for (const auto& c : back) {
    node_ptr n = structural_numeral_to_constant(engine, drev_make_number(solver(), c.numeral));
    // A negative value is a unary minus over a positive fraction, so -7/2 has its sign taken off
    // before the fraction's text is read.
    node_ptr f = node_get_type(n) == UMINUS ? car(n) : n;
    ASSERT_EQ(node_get_type(f), NUMBER_FRAC) << c.numeral;
    EXPECT_EQ((node_get_type(n) == UMINUS ? "-" : "") + std::string(node_env_atom_text(f)), c.printed);
    // and round: the constant reads back as the same numeral
    if (node_get_type(n) != UMINUS) {
      // The fraction f'4/1 reads back as 4, because GMP prints no denominator of 1. The negative
      // row ends at its printed form.
      const std::string v = value(structural_real_constant_to_numeral(engine, n));
      EXPECT_EQ(v, c.numeral);
    }
  }
}

TEST_F(StructuralServicesTest, SubstitutionOfOnePairFoldsConstantComparisons) {
  // i = 3 & (a | i > 5) with i := 3: 3 = 3 and 3 > 5 are decided
  node_ptr r = structural_substitute_one(engine, formula("i = 3 & (a | i > 5)"), formula("i"), formula("3"));
  // TRUE & (a | FALSE) must shrink to a alone; the exact text shows that no constant is left
  // behind.
  EXPECT_EQ(print(r), "a");
  node_ptr s = structural_substitute_one(engine, formula("x > y & b"), formula("b"), formula("a"));
  expect_equivalent(s, formula("x > y & a"), "b := a");
  // Searching for the letter works because no other name in this formula contains a b.
  EXPECT_EQ(print(s).find('b'), std::string::npos) << print(s);
}

TEST_F(StructuralServicesTest, ConjunctClustersAndEncoderReset) {
  ClusterList* list = structural_conjunct_clusters(engine, formula("a & TRUE & (b | c) & (a -> c)"));
  // Of the four conjuncts TRUE gets no cluster, which leaves 3.
  EXPECT_EQ(ClusterList_length(list), 3);
  ClusterList_destroy(list);
  list = structural_conjunct_clusters(engine, formula("TRUE"));
  // With nothing but TRUE the list is not empty: it holds one cluster whose relation is the true
  // BDD.
  ASSERT_EQ(ClusterList_length(list), 1);
  ClusterListIterator_ptr it = ClusterList_begin(list);
  bdd_handle rel = Cluster_get_relation(ClusterList_get_cluster(it));
  EXPECT_TRUE(bdd_is_true(BddEnc_get_dd_manager(engine->bdd_enc), rel));
  bdd_free(BddEnc_get_dd_manager(engine->bdd_enc), rel);
  ClusterList_destroy(list);
  // Empties the captured output, since the pattern below is anchored at both ends.
  out.take();
  structural_print_conjunct_clusters(engine, formula("a & (b | c)"));
  const std::string shown = out.take();
  EXPECT_TRUE(std::regex_search(shown, std::regex("^cluster 1\t:\tsize [0-9]+\ncluster 2\t:\tsize [0-9]+\n$"))) << shown;

  DrevEnc_assert_expr(engine->enc, formula("a & !a"));
  EXPECT_EQ(DrevEnc_solve(engine->enc), 0);
  structural_reset_encoder(engine);
  // The contradiction made the solver answer 0. An answer of 1 with nothing asserted since shows
  // that the reset dropped it.
  EXPECT_EQ(DrevEnc_solve(engine->enc), 1);
}

}  // namespace
