// Expression state machines: the machine's constraints judged against the
// flat hierarchy by their BDDs, the per-variable decomposition, copies that
// share it, the synchronous product, and the boolean machine.
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/wff/ExprMgr.h"
#include "core/fsm/model_fixture.h"

namespace {

const char* const kGolden = kGoldenModel;

class SexpFsmTest : public ModelTest {
 protected:
  SexpFsm_ptr env_fsm() { return static_cast<SexpFsm_ptr>(VamorEnv_get_value(env, ENV_SEXP_FSM)); }
  FsmBuilder_ptr builder() { return static_cast<FsmBuilder_ptr>(VamorEnv_get_value(env, ENV_FSM_BUILDER)); }
  ExprMgr_ptr exprs() { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
  NodeMgr_ptr nodes() { return NodeMgr_get(env); }

  /* The conjunction of every conjunct of `e` (AND nodes) as a count of
     occurrences of `c`. */
  int count_conjunct(node_ptr e, node_ptr c) {
    if (e == nullptr) return 0;
    if (e == c) return 1;
    if (node_get_type(e) == AND) return count_conjunct(car(e), c) + count_conjunct(cdr(e), c);
    return 0;
  }
  node_ptr var(const char* name) { return NodeMgr_find_node(nodes(), DOT, nullptr, node_env_find_atom(env, name)); }
  /* The hierarchy's own constraints of a section conjoined with the
     assignments of every variable: what the machine must mean. */
  node_ptr expected(int kind) {
    FlatHierarchy* fh = hierarchy();
    node_ptr e = kind == INIT ? FlatHierarchy_get_init(fh) : kind == INVAR ? FlatHierarchy_get_invar(fh)
                                                                          : FlatHierarchy_get_trans(fh);
    Set_t vars = FlatHierarchy_get_vars(fh);
    for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr v = Set_iter_get_member(it);
      node_ptr form = kind == INIT ? NodeMgr_find_node(nodes(), SMALLINIT, v, nullptr)
                      : kind == INVAR ? v
                                      : ExprMgr_next(exprs(), v, st());
      node_ptr a = FlatHierarchy_lookup_assign(fh, form);
      if (a != nullptr) e = ExprMgr_and_nil(exprs(), e, NodeMgr_new_node(nodes(), EQDEF, form, a));
    }
    return e;
  }
};

// INIT and INVAR of the machine denote the sets the hierarchy describes;
// TRANS is compared over current and next variables, so it needs its
// next-state variables: both sides go through the same encoder.
TEST_F(SexpFsmTest, ConstraintsMatchTheFlatHierarchy) {
  const char* models[] = {
      kGolden,
      "MODULE main VAR x : 0..3; y : boolean;\n"
      "INIT x < 2\nINVAR x != 3\nTRANS next(y) = !y\nASSIGN next(x) := case y : x; TRUE : 0; esac;\n",
      "MODULE m(a) VAR c : boolean; ASSIGN init(c) := a; next(c) := !c;\n"
      "MODULE main VAR i1 : m(TRUE); i2 : m(FALSE); z : {p, q, r};\n"
      "INIT z = p\nTRANS next(z) != z | i1.c\n",
  };
  for (const char* model : models) {
    SCOPED_TRACE(model);
    TearDown();
    SetUp();
    load(model);
    SexpFsm_ptr fsm = env_fsm();
    ASSERT_NE(fsm, nullptr);
    EXPECT_TRUE(equivalent(SexpFsm_get_init(fsm), expected(INIT)));
    EXPECT_TRUE(equivalent(SexpFsm_get_invar(fsm), expected(INVAR)));
    EXPECT_TRUE(equivalent(SexpFsm_get_trans(fsm), expected(TRANS)));
    EXPECT_FALSE(SexpFsm_is_boolean(fsm));
  }
}

// A constraint met in the hierarchy and in a variable's triple stands once.
TEST_F(SexpFsmTest, SharedConstraintsStandOnce) {
  load("MODULE main VAR x : 0..3;\nINIT x = 0\nTRANS next(x) = x\n");
  SexpFsm_ptr fsm = env_fsm();
  node_ptr x = var("x");
  node_ptr init = SexpFsm_get_init(fsm);
  node_ptr trans = SexpFsm_get_trans(fsm);
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(print(init), "x = 0");
  EXPECT_EQ(print(trans), "next(x) = x");
  EXPECT_EQ(print(SexpFsm_get_var_init(fsm, x)), "x = 0");
  EXPECT_EQ(print(SexpFsm_get_var_trans(fsm, x)), "next(x) = x");
  EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_input(fsm, x)));
}

// A machine over {x} keeps x's constraints and none of y's.
TEST_F(SexpFsmTest, MachineOfAVariableSetDropsOtherVariables) {
  load("MODULE main VAR x : boolean; y : boolean;\n"
       "ASSIGN init(x) := TRUE; next(x) := !x; init(y) := FALSE; next(y) := x;\n");
  Set_t only_x = Set_make_singleton(var("x"));
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(builder(), hierarchy(), only_x);
  Set_release(only_x);
  const std::string text = print(SexpFsm_get_init(fsm)) + " / " + print(SexpFsm_get_trans(fsm));
  EXPECT_NE(text.find("x"), std::string::npos) << text;
  EXPECT_EQ(text.find("y"), std::string::npos) << text;
  EXPECT_EQ(Set_get_size(SexpFsm_get_vars(fsm)), 1);
  SexpFsm_destroy(fsm);
}

// Copies share the triples: destroying the first leaves the copy's valid;
// a product of a machine with a copy of itself leaves the copy unchanged.
TEST_F(SexpFsmTest, CopiesShareTriplesAndSurviveProducts) {
  load(kGolden);
  node_ptr x = var("x");
  SexpFsm_ptr first = SexpFsm_copy(env_fsm());
  SexpFsm_ptr second = SexpFsm_copy(first);
  const std::string trans_x = print(SexpFsm_get_var_trans(first, x));
  SexpFsm_destroy(first);
  EXPECT_EQ(print(SexpFsm_get_var_trans(second, x)), trans_x);

  SexpFsm_ptr third = SexpFsm_copy(second);
  SexpFsm_apply_synchronous_product(second, third);
  EXPECT_EQ(print(SexpFsm_get_var_trans(third, x)), trans_x);
  EXPECT_TRUE(equivalent(SexpFsm_get_trans(second), SexpFsm_get_trans(third)));
  EXPECT_TRUE(equivalent(SexpFsm_get_init(second), SexpFsm_get_init(third)));
  SexpFsm_destroy(third);
  EXPECT_TRUE(equivalent(SexpFsm_get_var_trans(second, x), SexpFsm_get_var_trans(env_fsm(), x)));
  SexpFsm_destroy(second);
}

// A machine of a hierarchy without any assignment or variable constraint
// keeps no triples: every part of each of its variables reads TRUE. Its
// products with a machine that has triples, either way round, give each
// variable the other's triple, and TRUE where neither has one.
TEST_F(SexpFsmTest, MachinesWithoutVariableConstraintsInProducts) {
  load("MODULE main VAR x : boolean; y : boolean; z : boolean;\nASSIGN next(x) := !x;\nINIT y\n");
  node_ptr x = var("x"), y = var("y"), z = var("z");
  FlatHierarchy* bare = FlatHierarchy_create(st());
  Set_t only_z = Set_make_singleton(z);
  SexpFsm_ptr plain = FsmBuilder_create_scalar_sexp_fsm(builder(), bare, only_z);
  Set_release(only_z);
  FlatHierarchy_destroy(bare);
  EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_init(plain, z)));
  EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_invar(plain, z)));
  EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_trans(plain, z)));

  SexpFsm_ptr with = SexpFsm_copy(env_fsm());
  SexpFsm_ptr plain_first = SexpFsm_copy(plain);
  SexpFsm_apply_synchronous_product(with, plain);
  SexpFsm_apply_synchronous_product(plain_first, env_fsm());
  for (SexpFsm_ptr m : {with, plain_first}) {
    EXPECT_EQ(print(SexpFsm_get_var_trans(m, x)), "next(x) := !x");
    EXPECT_EQ(print(SexpFsm_get_var_init(m, y)), "y");
    EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_trans(m, y)));
    for (node_ptr v : {x, y, z}) EXPECT_TRUE(Set_is_member(SexpFsm_get_vars(m), v));
    EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_init(m, z)));
    EXPECT_TRUE(ExprMgr_is_true(exprs(), SexpFsm_get_var_trans(m, z)));
    EXPECT_TRUE(equivalent(SexpFsm_get_init(m), SexpFsm_get_init(env_fsm())));
    EXPECT_TRUE(equivalent(SexpFsm_get_trans(m), SexpFsm_get_trans(env_fsm())));
  }
  SexpFsm_destroy(plain_first);
  SexpFsm_destroy(with);
  SexpFsm_destroy(plain);
}

// A hierarchy's copy and a machine share the variable set they were given
// until one side changes it: a variable added or removed on either side is
// not seen by the other, and a set released by its caller lives on in the
// machine.
TEST_F(SexpFsmTest, SharedVariableSetsStayApartOnChange) {
  load("MODULE main VAR x : boolean; y : boolean; z : boolean;\nASSIGN next(x) := !x;\n");
  node_ptr x = var("x"), y = var("y"), z = var("z");
  node_ptr w = var("w_extra"), u = var("u_extra");
  FlatHierarchy* fh = hierarchy();
  const int size = Set_get_size(FlatHierarchy_get_vars(fh));
  FlatHierarchy* copy = FlatHierarchy_copy(fh);
  FlatHierarchy_add_var(copy, w);
  EXPECT_TRUE(Set_is_member(FlatHierarchy_get_vars(copy), w));
  EXPECT_FALSE(Set_is_member(FlatHierarchy_get_vars(fh), w));
  FlatHierarchy_add_var(fh, u);
  EXPECT_FALSE(Set_is_member(FlatHierarchy_get_vars(copy), u));
  EXPECT_EQ(Set_get_size(FlatHierarchy_get_vars(copy)), size + 1);
  FlatHierarchy_destroy(copy);
  EXPECT_EQ(Set_get_size(FlatHierarchy_get_vars(fh)), size + 1);
  for (node_ptr v : {x, y, z, u}) EXPECT_TRUE(Set_is_member(FlatHierarchy_get_vars(fh), v));

  Set_t vars = Set_make_singleton(x);
  vars = Set_add_member(vars, y);
  SexpFsm_ptr m = SexpFsm_create(fh, vars);
  vars = Set_add_member(vars, z);
  vars = Set_remove_member(vars, x);
  EXPECT_TRUE(Set_is_member(vars, z));
  Set_release(vars);
  Set_t mine = SexpFsm_get_vars(m);
  EXPECT_EQ(Set_get_size(mine), 2);
  EXPECT_TRUE(Set_is_member(mine, x));
  EXPECT_TRUE(Set_is_member(mine, y));
  EXPECT_FALSE(Set_is_member(mine, z));
  EXPECT_EQ(print(SexpFsm_get_var_trans(m, x)), "next(x) := !x");
  SexpFsm_destroy(m);
}

TEST_F(SexpFsmTest, UniversalMachine) {
  load("MODULE main VAR x : boolean;\n");
  EXPECT_TRUE(SexpFsm_is_universal(env_fsm()));
  TearDown();
  SetUp();
  load("MODULE main VAR x : boolean;\nJUSTICE x\n");
  EXPECT_FALSE(SexpFsm_is_universal(env_fsm()));
}

// The boolean machine means what the scalar one means: over the same BDD
// variables the booleanised constraints give the same BDDs.
TEST_F(SexpFsmTest, BooleanMachineMeansTheScalarOne) {
  load("MODULE main VAR x : 0..5; w : unsigned word[3]; e : {a, b, c};\n"
       "ASSIGN init(x) := 1; next(x) := case x < 5 : x + 1; TRUE : 0; esac;\n"
       "init(w) := 0ud3_2; next(w) := w + 0ud3_1;\nINIT e != c\nTRANS next(e) = e\n");
  ASSERT_EQ(run("build_boolean_model"), 0) << err.take();
  auto* bfsm = static_cast<BoolSexpFsm_ptr>(VamorEnv_get_value(env, ENV_BOOL_FSM));
  ASSERT_NE(bfsm, nullptr);
  EXPECT_TRUE(SexpFsm_is_boolean(bfsm));
  SexpFsm_ptr fsm = env_fsm();
  EXPECT_TRUE(equivalent(SexpFsm_get_init(bfsm), SexpFsm_get_init(fsm)));
  EXPECT_TRUE(equivalent(SexpFsm_get_trans(bfsm), SexpFsm_get_trans(fsm)));
  // INVAR gains the masks of the legal encodings: it implies the scalar one.
  bdd_handle bi = bdd_of(SexpFsm_get_invar(bfsm));
  bdd_handle si = bdd_of(SexpFsm_get_invar(fsm));
  bdd_handle both = bdd_and(dd(), bi, si);
  EXPECT_EQ(both, bi);
  bdd_free(dd(), both);
  bdd_free(dd(), bi);
  bdd_free(dd(), si);
  // Already boolean: a copy, not booleanised again.
  BoolSexpFsm_ptr again = BoolSexpFsm_create_from_scalar_fsm(bfsm, bdd_enc(), nullptr);
  EXPECT_TRUE(SexpFsm_is_boolean(again));
  EXPECT_EQ(SexpFsm_get_init(again), SexpFsm_get_init(bfsm));
  BoolSexpFsm_destroy(again);
  // A copy of a boolean machine is boolean.
  SexpFsm_ptr copy = SexpFsm_copy(bfsm);
  EXPECT_TRUE(SexpFsm_is_boolean(copy));
  SexpFsm_destroy(copy);
}

TEST_F(SexpFsmTest, InfinitePrecisionVariablesRefuseBooleanMachines) {
  load("MODULE main VAR x : integer; y : boolean;\nASSIGN next(x) := x + 1;\n");
  const int saved = get_verbose_level(opts);
  set_verbose_level(opts, 2);
  EXPECT_NE(run("build_boolean_model"), 0);
  EXPECT_NE(err.take().find("Impossible to build a boolean FSM with infinite precision variables"),
            std::string::npos);
  // The failed build leaves the verbosity as it was and no boolean machine.
  EXPECT_EQ(get_verbose_level(opts), 2);
  set_verbose_level(opts, saved);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_BOOL_FSM), nullptr);
}

}  // namespace

namespace {

/* The self-checks walk every member of the hierarchy (the assignment list
   of (process name, assignments) pairs and the specification lists of
   (formula, name) nodes among them), and of the scalar and Boolean
   machines built from it; a hierarchy whose expressions use variables it
   does not hold is refused. */
TEST_F(SexpFsmTest, SelfChecksAcceptAssignmentsAndRefuseForeignVariables) {
  const char* const models[] = {
      "MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
      "  b := x = 2;\nSPEC AG x < 4\nINVARSPEC b -> x = 2\nLTLSPEC G F x = 0\nCOMPUTE MIN[x = 0, x = 3]\n",
      "MODULE p(v)\nVAR c : boolean;\nASSIGN init(c) := FALSE; next(c) := !c & v;\n"
      "MODULE main\nVAR y : boolean; q : p(y);\nASSIGN next(y) := !y;\nJUSTICE y\nLTLSPEC NAME l := G F y\n",
      "MODULE main\nVAR a : array 0..1 of boolean; w : unsigned word[3];\nIVAR i : boolean;\n"
      "ASSIGN init(a[0]) := TRUE; next(a[1]) := a[0] xor i; next(w) := w + 0ud3_1;\n"
      "INIT !a[1]\nTRANS next(a[0]) = a[1]\nINVAR a[0] | a[1]\n",
      /* processes: the `running` defines read the process selector */
      "MODULE cell(l)\nVAR v : boolean;\nASSIGN next(v) := l.v;\n"
      "MODULE main\nVAR c1 : process cell(c2); c2 : process cell(c1);\nSPEC AG (c1.v -> EF c2.v)\n",
  };
  bool first = true;
  for (const char* model : models) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    load(model);
    ASSERT_EQ(run("build_model"), 0) << err.take();
    ASSERT_EQ(run("build_boolean_model"), 0) << err.take();
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { FlatHierarchy_self_check(hierarchy()); })) << model << err.take();
    for (const char* key : {ENV_SEXP_FSM, ENV_BOOL_FSM}) {
      auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(env, key));
      ASSERT_NE(fsm, nullptr) << key;
      EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { SexpFsm_self_check(fsm); })) << key << "\n" << model << err.take();
    }
    /* a hierarchy without variables cannot hold the model's assignments */
    FlatHierarchy* h = FlatHierarchy_create(st());
    FlatHierarchy_set_assign(h, FlatHierarchy_get_assign(hierarchy()));
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { FlatHierarchy_self_check(h); })) << model;
    EXPECT_NE(err.take().find("is not cointained in the set of vars of the flat hierarchy"), std::string::npos);
    FlatHierarchy_destroy(h);
  }
}

}  // namespace
