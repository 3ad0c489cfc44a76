// Flags and the Boolean abstraction over predicates: predicates over
// integer and real variables become flags (the same predicate the same flag,
// also later), finite relations stay, input flags are quantified out of
// INIT and INVAR, and the map reads the flags back as predicates.
#include <string>

#include "addons/korlix/utils/KorlixBA.h"
#include "addons/korlix/utils/korlixFlagsUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/utils/Logger.h"
#include "core/node/printers/printers.h"
#include "core/wff/ExprMgr.h"
#include "korlix_symbols_fixture.h"

namespace {

// Runs the Boolean abstraction over four flat variables: b and c are Boolean, x is real and i is
// integer. A test builds a concrete machine with make_fsm, hands it to KorlixBA_create and reads
// the abstract constraints back through abstract_h. Results are compared as printed text, so the
// numbering of the flags is part of what is checked. Encoders are made just for the test that
// quantifies flags out. Objects a test builds go into fields, so that TearDown releases them even
// when an assertion ends the test early.
class KorlixBATest : public KorlixSymbolsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it fills st, em and nm, which the lines below use.
    KorlixSymbolsTest::SetUp();
    // Finite variables and infinite-precision ones in separate layers: the
    // BDD encoder only ever sees the finite ones and the flags.
    finite = SymbTable_create_layer(st, "finite", 3);
    infinite = SymbTable_create_layer(st, "infinite", 3);
    // Tests find symbols again by calling atom with the same text, flags declared by the
    // abstraction included; this works because one name gives one node.
    b = atom("b");
    c = atom("c");
    x = atom("x");
    i = atom("i");
    SymbLayer_declare_state_var(finite, b, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_state_var(finite, c, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    SymbLayer_declare_state_var(infinite, x, SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    SymbLayer_declare_state_var(infinite, i, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  }
  // Releases users before what they use: the abstraction before its machine, the BDD encoder
  // before the Boolean encoder it was created with, and the environment last. The null checks are
  // needed because several tests build no machine and just one builds encoders.
  void TearDown() override {
    if (ba != nullptr) KorlixBA_destroy(ba);
    if (fsm != nullptr) SexpFsm_destroy(fsm);
    if (bdd != nullptr) BddEnc_destroy(bdd);
    if (boolenc != nullptr) BoolEnc_destroy(boolenc);
    KorlixSymbolsTest::TearDown();
  }

  node_ptr atom(const char* s) { return flat(s); }
  node_ptr num(int k) { return ExprMgr_number(em, k); }
  // The relation helpers go straight to the node manager, not through the expression manager, so
  // the abstraction gets the very relation the test wrote.
  node_ptr gt(node_ptr a, node_ptr b2) { return NodeMgr_find_node(nm, GT, a, b2); }
  node_ptr le(node_ptr a, node_ptr b2) { return NodeMgr_find_node(nm, LE, a, b2); }
  node_ptr ge(node_ptr a, node_ptr b2) { return NodeMgr_find_node(nm, GE, a, b2); }
  node_ptr conj(node_ptr a, node_ptr b2) { return NodeMgr_find_node(nm, AND, a, b2); }

  // Builds fsm from three constraints, any of which may be null for "no constraint". The four
  // variables are added whatever the formulas mention, so a variable missing from the abstract
  // machine was dropped by the abstraction and not forgotten here.
  void make_fsm(node_ptr init, node_ptr invar, node_ptr trans) {
    FlatHierarchy* h = FlatHierarchy_create(st);
    FlatHierarchy_set_init(h, init);
    FlatHierarchy_set_invar(h, invar);
    FlatHierarchy_set_trans(h, trans);
    for (node_ptr v : {b, c, x, i}) FlatHierarchy_add_var(h, v);
    // An error raised while the machine is built comes back from ErrorMgr_protect as false, and
    // the assertion then shows the captured error text.
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { fsm = SexpFsm_create(h, FlatHierarchy_get_vars(h)); })) << err.take();
    // The hierarchy just carries the parts to SexpFsm_create; the tests go on using fsm after it
    // is gone.
    FlatHierarchy_destroy(h);
  }
  // The Boolean encoder must exist first because BddEnc_create takes it as an argument. The layer
  // "infinite" is committed to neither encoder.
  void make_encoders() {
    boolenc = BoolEnc_create(st);
    bdd = BddEnc_create(st, boolenc, static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER)),
                        nullptr);
    BaseEnc_commit_layer(boolenc, "finite");
    BaseEnc_commit_layer(bdd, "finite");
  }
  // Usable once ba is set. The hierarchy belongs to the abstract machine, so the tests read it and
  // do not destroy it.
  FlatHierarchy* abstract_h() { return SexpFsm_get_hierarchy(KorlixBA_get_fsm(ba)); }

  SymbLayer* finite = nullptr;
  SymbLayer* infinite = nullptr;
  node_ptr b, c, x, i;
  SexpFsm* fsm = nullptr;
  KorlixBA* ba = nullptr;
  BoolEnc_ptr boolenc = nullptr;
  BddEnc_ptr bdd = nullptr;
};

// The last argument selects the kind: 137 a state, 138 a frozen and 139 an input variable. The
// suffix counts uses of the name, not of the kind: three flags of three kinds still become FLAG,
// FLAG1 and FLAG2.
TEST_F(KorlixBATest, FlagNamesAreFreshInTableAndLayer) {
  SymbLayer* layer = SymbTable_create_layer(st, "flags", 3);
  EXPECT_EQ(print(kor_lix_flags_utils_declare_flag_with_name(st, layer, "FLAG", 137)), "FLAG");
  EXPECT_EQ(print(kor_lix_flags_utils_declare_flag_with_name(st, layer, "FLAG", 139)), "FLAG1");
  EXPECT_EQ(print(kor_lix_flags_utils_declare_flag_with_name(st, layer, "FLAG", 138)), "FLAG2");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, atom("FLAG")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, atom("FLAG1")));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, atom("FLAG2")));
  EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, atom("FLAG1"))));
  // A name the model already uses is skipped.
  EXPECT_EQ(print(kor_lix_flags_utils_declare_flag_with_name(st, layer, "b", 137)), "b1");
}

// The kind is checked before anything is declared: 140 raises an error, which ErrorMgr_protect
// turns into false, and the name F stays free.
TEST_F(KorlixBATest, FlagOfAWrongKindIsRefusedAndNothingDeclared) {
  SymbLayer* layer = SymbTable_create_layer(st, "flags", 3);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { kor_lix_flags_utils_declare_flag_with_name(st, layer, "F", 140); }));
  EXPECT_TRUE(contains(err.take(), "140 is not a correct variable type"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, atom("F")));
}

TEST_F(KorlixBATest, DeclaredFlagIsLoggedAtVerboseLevelTwo) {
  CapturedText log;
  // The environment's own logger is taken out but kept alive, so that it can be put back below
  // before the fixture is torn down.
  void* own_logger = VamorEnv_remove_value(env, ENV_LOGGER);
  // The logger closes its stream when destroyed: give it a stream of its
  // own on the captured file.
  Logger* logger = Logger_create(fdopen(dup(fileno(log.file())), "w"));
  VamorEnv_set_value(env, ENV_LOGGER, logger);
  OptsHandler_set_int_option_value(opts, "verbose_level", 2);
  SymbLayer* layer = SymbTable_create_layer(st, "flags", 3);
  kor_lix_flags_utils_declare_flag_with_name(st, layer, "FLAG", 137);
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  VamorEnv_remove_value(env, ENV_LOGGER);
  // Destroying the logger closes its stream, which also flushes buffered text to the captured
  // file; the log must be read after this.
  Logger_destroy(logger);
  VamorEnv_set_value(env, ENV_LOGGER, own_logger);
  EXPECT_TRUE(contains(log.take(), "kor_lix_flags_utils: Declared new flag: FLAG as state variable\n"));
}

// Expected numbering: x > 0 in INIT takes the bare name, the set membership in INVAR takes suffix
// 1, and the two bounds in TRANS take 2 and 3. The second x > 0, in TRANS, takes no new number.
TEST_F(KorlixBATest, PredicatesBecomeSharedFlagsAndFiniteRelationsStay) {
  node_ptr x_pos = gt(x, num(0));
  node_ptr setin = NodeMgr_find_node(nm, SETIN, i, NodeMgr_find_node(nm, UNION, num(1), num(2)));
  node_ptr bc = NodeMgr_find_node(nm, EQUAL, b, c);
  // x > 0 twice, x <= 3 and 3 >= x (two predicates), i in {1, 2}, b = c.
  make_fsm(conj(b, x_pos), conj(setin, bc),
           conj(conj(x_pos, le(x, num(3))), ge(num(3), NodeMgr_find_node(nm, NEXT, x, nullptr))));
  // With false as the fifth argument the flags are state variables, and no encoder is passed since
  // nothing is quantified out.
  ba = KorlixBA_create(env, fsm, nullptr, nullptr, false, nullptr, nullptr);
  FlatHierarchy* h = abstract_h();
  EXPECT_EQ(print(FlatHierarchy_get_init(h)), "(b & kor_lix_disc_abs_new_symb)");
  const std::string invar = print(FlatHierarchy_get_invar(h));
  EXPECT_TRUE(contains(invar, "kor_lix_disc_abs_new_symb1")) << invar;
  EXPECT_TRUE(contains(invar, "b = c")) << invar;
  const std::string trans = print(FlatHierarchy_get_trans(h));
  // The trailing space matters: without it the text would also match the names ending in 2 or 3,
  // and a missing bare flag would go unnoticed.
  EXPECT_TRUE(contains(trans, "kor_lix_disc_abs_new_symb ")) << trans;
  EXPECT_TRUE(contains(trans, "kor_lix_disc_abs_new_symb2")) << trans;
  EXPECT_TRUE(contains(trans, "kor_lix_disc_abs_new_symb3")) << trans;
  for (node_ptr v : {x, i}) EXPECT_FALSE(Set_is_member(SexpFsm_get_vars(KorlixBA_get_fsm(ba)), v));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, atom("kor_lix_disc_abs_new_symb3")));
  // A later formula reuses the flag of a known predicate and makes a new
  // one (in a new layer) for a new predicate.
  EXPECT_EQ(print(KorlixBA_abstract_formula(ba, x_pos, false)), "kor_lix_disc_abs_new_symb");
  // Four predicates are known by now, the bare name and suffixes 1 to 3, so i > 7 is the fifth and
  // gets suffix 4.
  EXPECT_EQ(print(KorlixBA_abstract_formula(ba, gt(i, num(7)), false)), "kor_lix_disc_abs_new_symb4");
  EXPECT_TRUE(SymbTable_has_layer(st, "kor_lix_disc_abs_ba_1"));
  // Flags read back as their predicates.
  EXPECT_EQ(print(KorlixBA_abstract_expr(ba, conj(b, atom("kor_lix_disc_abs_new_symb")))), "(b & x > 0)");
  CapturedText map;
  KorlixBA_print_map(ba, map.file());
  const std::string m = map.take();
  // rfind from position 0 is a "starts with" test: the title and the first predicate must open the
  // map.
  EXPECT_EQ(m.rfind("Map for boolean abstraction\nx > 0 : kor_lix_disc_abs_new_symb\n", 0), 0u) << m;
  EXPECT_TRUE(contains(m, "i > 7 : kor_lix_disc_abs_new_symb4\nNew elements: 5\n")) << m;
}

// With true as the fifth argument x > 0 becomes an input flag f. INIT is b & f, and "some f exists
// with b & f" is just b; INVAR is f alone, which leaves TRUE. TRANS may speak of inputs and keeps
// f.
TEST_F(KorlixBATest, InputFlagsLeaveInitAndInvarButStayInTrans) {
  // The encoders have to be there before KorlixBA_create, which receives them for the
  // quantification.
  make_encoders();
  node_ptr x_pos = gt(x, num(0));
  make_fsm(conj(b, x_pos), x_pos, conj(x_pos, c));
  Olist* encoders = Olist_create();
  Olist_append(encoders, boolenc);
  Olist_append(encoders, bdd);
  ba = KorlixBA_create(env, fsm, bdd, encoders, true, nullptr, nullptr);
  // The list is a mere carrier; the encoders in it live on in the fixture until TearDown.
  Olist_destroy(encoders);
  FlatHierarchy* h = abstract_h();
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, atom("kor_lix_disc_abs_new_symb")));
  EXPECT_EQ(print(FlatHierarchy_get_init(h)), "b");
  EXPECT_EQ(print(FlatHierarchy_get_invar(h)), "TRUE");
  EXPECT_TRUE(contains(print(FlatHierarchy_get_trans(h)), "kor_lix_disc_abs_new_symb"));
  // Quantified formulas lose their flags too.
  EXPECT_EQ(print(KorlixBA_abstract_formula(ba, conj(c, x_pos), true)), "c");
}

// The machine has just INIT and one invariant specification. The specification's predicate x <= 9
// gets the bare flag name, and i > 1 from the extra formula gets suffix 1.
TEST_F(KorlixBATest, ExtraFormulasAndTheFirstInvariantSpecificationAreAbstracted) {
  FlatHierarchy* h = FlatHierarchy_create(st);
  FlatHierarchy_set_init(h, b);
  for (node_ptr v : {b, c, x, i}) FlatHierarchy_add_var(h, v);
  FlatHierarchy_set_invarspec(h, NodeMgr_cons(nm, le(x, num(9)), nullptr));
  fsm = SexpFsm_create(h, FlatHierarchy_get_vars(h));
  FlatHierarchy_destroy(h);
  Olist* extra = Olist_create();
  Olist_append(extra, conj(c, gt(i, num(1))));
  ba = KorlixBA_create(env, fsm, nullptr, nullptr, false, extra, nullptr);
  Olist_destroy(extra);
  node_ptr spec = FlatHierarchy_get_invarspec(abstract_h());
  ASSERT_NE(spec, nullptr);
  // The specification went in as a bare formula in a list but comes back as an INVARSPEC node, so
  // the abstract formula is its car.
  EXPECT_EQ(node_get_type(spec), INVARSPEC);
  EXPECT_EQ(print(car(spec)), "kor_lix_disc_abs_new_symb");
  // The machine declares the flags and variables of the extra formulas.
  Set_t vars = SexpFsm_get_vars(KorlixBA_get_fsm(ba));
  EXPECT_TRUE(Set_is_member(vars, atom("kor_lix_disc_abs_new_symb")));
  EXPECT_TRUE(Set_is_member(vars, atom("kor_lix_disc_abs_new_symb1")));
  EXPECT_TRUE(Set_is_member(vars, c));
  EXPECT_EQ(print(KorlixBA_abstract_expr(ba, atom("kor_lix_disc_abs_new_symb1"))), "i > 1");
}

// The define both opens to pos & b and pos to x > 0, so no define name is left in INIT. The
// printed result has b first although the body has pos first.
TEST_F(KorlixBATest, DefinesAreAbstractedThroughTheirBodies) {
  // pos := x > 0 (a predicate), both := pos & b.
  SymbLayer_declare_define(finite, atom("pos"), nullptr, gt(x, num(0)));
  SymbLayer_declare_define(finite, atom("both"), nullptr, conj(atom("pos"), b));
  make_fsm(atom("both"), nullptr, nullptr);
  ba = KorlixBA_create(env, fsm, nullptr, nullptr, false, nullptr, nullptr);
  EXPECT_EQ(print(FlatHierarchy_get_init(abstract_h())), "(b & kor_lix_disc_abs_new_symb)");
  // Flags belong to predicates and not to define names: asking for pos gives the flag already made
  // for x > 0.
  EXPECT_EQ(print(KorlixBA_abstract_formula(ba, atom("pos"), false)), "kor_lix_disc_abs_new_symb");
}

// An integer variable counts as continuous here just like a real one, alone or inside a sum; a
// formula over Booleans does not.
TEST_F(KorlixBATest, DependsOnContinuousLooksThroughTheVariables) {
  EXPECT_EQ(kor_lix_ba_depends_on_continuous(NodeMgr_find_node(nm, PLUS, x, num(1)), nullptr, st), 1);
  EXPECT_EQ(kor_lix_ba_depends_on_continuous(i, nullptr, st), 1);
  EXPECT_EQ(kor_lix_ba_depends_on_continuous(NodeMgr_find_node(nm, AND, b, c), nullptr, st), 0);
}

using KorlixBADeathTest = KorlixBATest;
TEST_F(KorlixBADeathTest, ArithmeticOutsideARelationIsAnInternalError) {
  make_fsm(nullptr, NodeMgr_find_node(nm, EQUAL, b, NodeMgr_find_node(nm, PLUS, x, num(1))), nullptr);
  // b = x + 1 is a relation over x: a flag, no error.
  ba = KorlixBA_create(env, fsm, nullptr, nullptr, false, nullptr, nullptr);
  // Stands for "case b : x + 1; else 0". The sum is a branch value with no relation around it, so
  // there is no truth value a flag could take over.
  node_ptr bad = NodeMgr_find_node(
      nm, CASE, NodeMgr_find_node(nm, COLON, b, NodeMgr_find_node(nm, PLUS, x, num(1))), num(0));
  // The statement runs in a child process, so the exit with code 4 leaves ba intact here for
  // TearDown.
  EXPECT_EXIT(KorlixBA_abstract_formula(ba, bad, false), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
