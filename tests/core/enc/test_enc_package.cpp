// The encoder package: global encoders created once and destroyed in
// order, and the names of the variable-order option codes.
#include "core/compile/compile_fixture.h"
#include "core/dd/dd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"

namespace {

// Checks the life cycle of the encoders that are stored as values of the environment, and the
// mapping between option names and codes. The boolean encoder is made first, because the BE and
// BDD encoders refer to it, and a layer is committed to it before it is committed to them.
// Enc_quit_encodings then has to remove the values again.
class EncPackageTest : public CompileTest {};

TEST_F(EncPackageTest, GlobalEncodersAreMadeOnceAndQuitInOrder) {
  Enc_init_bool_encoding(env);
  void* first = VamorEnv_get_value(env, ENV_BOOL_ENCODER);
  // A second call keeps the existing encoder and only prints a warning, on the output stream.
  Enc_init_bool_encoding(env);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_BOOL_ENCODER), first);
  EXPECT_EQ(out.take(), "Warning: Boolean encoding already initialized for this environment\n");
  Enc_quit_encodings(env);
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_BOOL_ENCODER));
  // No BE encoder was made in this round, so quitting also has to cope with encoders that do not
  // exist.
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_BE_ENCODER));

  SymbLayer_ptr l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("x"), boolean());
  Enc_init_bool_encoding(env);
  Enc_init_be_encoding(env);
  BoolEnc_ptr b = static_cast<BoolEnc_ptr>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  BeEnc_ptr e = static_cast<BeEnc_ptr>(VamorEnv_get_value(env, ENV_BE_ENCODER));
  EXPECT_EQ(BoolEncClient_get_bool_enc(e), b);
  BaseEnc_commit_layer(b, "model");
  BaseEnc_commit_layer(e, "model");
  EXPECT_EQ(BeEnc_get_state_vars_num(e), 1);
  Enc_quit_encodings(env);
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_BE_ENCODER));
  // No layer of this name may remain in the symbol table once the encoders are gone.
  EXPECT_EQ(SymbTable_get_layer(st, "model_bool"), nullptr);
}

TEST_F(EncPackageTest, TheBddEncoderIsMadeOverTheBooleanEncoderAndQuitFirst) {
  // A manager of the test's own in place of the core's (freed first).
  Dd_package_quit(env);
  Dd_package_init(env);
  SymbLayer_ptr l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
  SymbLayer_declare_state_var(l, name("x"), uword(2));
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  BoolEnc_ptr b = static_cast<BoolEnc_ptr>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  BddEnc_ptr e = static_cast<BddEnc_ptr>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  EXPECT_EQ(BoolEncClient_get_bool_enc(e), b);
  EXPECT_EQ(BddEnc_get_dd_manager(e), DdManager_get(env));
  BaseEnc_commit_layer(b, "model");
  BaseEnc_commit_layer(e, "model");
  // The word has two bits, and the count is twice that.
  EXPECT_EQ(BddEnc_get_state_vars_num(e), 4);
  Enc_quit_encodings(env);
  EXPECT_FALSE(VamorEnv_has_value(env, ENV_BDD_ENCODER));
  // checkZeroRef counts the nodes that are still referenced. It has to run after the encoders are
  // gone and before the manager itself is freed.
  EXPECT_EQ(DdManager_get(env)->dd->checkZeroRef(), 0u) << "the encoder gave back every handle";
  Dd_package_quit(env);
}

TEST_F(EncPackageTest, OrderOptionNames) {
  // The six valid codes, 0 to 5, must survive the trip to a name and back.
  for (int code = 0; code < 6; ++code)
    EXPECT_EQ(Enc_vars_ord_from_string(Enc_vars_ord_to_string(code), nullptr), code);
  // The old name still maps to the code of "topological". Without streams the warning is left out,
  // which the empty error text confirms.
  EXPECT_EQ(Enc_vars_ord_from_string("lexicographic", nullptr), 2);
  EXPECT_EQ(err.take(), "");
  EXPECT_EQ(Enc_vars_ord_from_string("lexicographic", streams), 2);
  EXPECT_EQ(err.take(), "Warning: value \"lexicographic\" is a deprecated feature. Use \"topological\" instead.\n");
  // Names are case sensitive, and an unknown one gives 6, one past the last valid code.
  EXPECT_EQ(Enc_vars_ord_from_string("Topological", nullptr), 6);
  EXPECT_STREQ(Enc_vars_ord_value_list(),
               "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, topological_bi");
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_to_string(1), "basic");
  EXPECT_EQ(Enc_bdd_static_order_heuristics_from_string("none"), 0);
  // Here too an unknown name gives the number of valid names, 2.
  EXPECT_EQ(Enc_bdd_static_order_heuristics_from_string("Basic"), 2);
  EXPECT_STREQ(Enc_bdd_static_order_heuristics_value_list(), "none, basic");
}

}  // namespace
