// Reordering control: method and action names, the enable/force/disable
// command messages and options, package parameters from the "BDD." options,
// statistics, variable blocks, and functions kept across reordering.
#include "dd_fixture.h"

namespace {

class DdReorderTest : public DdTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because the option handler used below belongs to it.
    DdTest::SetUp();
    OptsHandler_register_generic_option(opts, "reorder_method", "sift", true);
    OptsHandler_register_bool_option(opts, "dynamic_reorder", false, true);
  }
  /* Registers (or resets) the option "BDD.<name>" with a text. */
  void bdd_param(const std::string& name, const char* value) {
    const std::string option = "BDD." + name;
    if (!OptsHandler_is_option_registered(opts, option.c_str()))
      OptsHandler_register_generic_option(opts, option.c_str(), value, true);
    else
      OptsHandler_set_option_value(opts, option.c_str(), value);
  }
  /* Sets one parameter alone and answers what the walk printed. */
  std::string apply_only(const std::string& name, const char* value) {
    // Dropping the options of earlier calls means that a warning can only come from the parameter
    // named in this call. Options set directly through bdd_param are not in the list and stay
    // registered.
    for (const std::string& o : registered) OptsHandler_unregister_option(opts, o.c_str());
    registered.clear();
    bdd_param(name, value);
    registered.push_back("BDD." + name);
    // Pending output is discarded so that the returned text holds only what the walk prints.
    out.take();
    // The result is 0 for rejected values and unknown names too; these show up only as a warning
    // in the text.
    EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
    return out.take();
  }
  /* disjunction of a_i & b_i with all a's above all b's: 2^(n+1) nodes */
  bdd_handle worst_order_sum(int n) {
    // False is the neutral start of the disjunction. The accumulate call updates f in place, so
    // only the product p is released in each round, and the final handle is the caller's to keep
    // or free.
    bdd_handle f = bdd_false(dd);
    for (int i = 0; i < n; ++i) {
      bdd_handle p = bdd_and(dd, var(i), var(i + n));
      bdd_or_accumulate(dd, &f, p);
      bdd_free(dd, p);
    }
    return f;
  }

  std::vector<std::string> registered;
};

}  // namespace

TEST_F(DdReorderTest, MethodAndActionNamesConvertExactly) {
  // The position in the table is the method code, so inserting or moving a name shifts all the
  // codes after it.
  const char* names[] = {"same", "", "random", "random_pivot", "sift", "sift_converge", "symmetry_sift",
                         "symmetry_sift_converge", "window2", "window3", "window4", "window2_converge",
                         "window3_converge", "window4_converge", "group_sift", "group_sift_converge",
                         "annealing", "genetic", "linear", "linear_converge"};
  for (int code = 0; code < 20; ++code) {
    EXPECT_STREQ(Dd_dynamic_var_ordering_method_to_string(code), names[code]);
    EXPECT_EQ(Dd_dynamic_var_ordering_string_to_method(names[code]), code == 1 ? 1 : code);
  }
  // Code 20 has no name, so "exact" with 21 lies outside the loop.
  EXPECT_STREQ(Dd_dynamic_var_ordering_method_to_string(21), "exact");
  EXPECT_EQ(Dd_dynamic_var_ordering_string_to_method("exact"), 21);
  // Matching is case-sensitive and covers the whole name. A name that is not recognized yields 1
  // instead of ending the program.
  for (const char* other : {"Sift", "none", "", "lazy_sift", "SAME"})
    EXPECT_EQ(Dd_dynamic_var_ordering_string_to_method(other), 1) << other;
  EXPECT_STREQ(Dd_dynamic_var_ordering_type_to_string(1), "disable_dyn_var_order");
  EXPECT_STREQ(Dd_dynamic_var_ordering_type_to_string(2), "enable_dyn_var_order");
  EXPECT_STREQ(Dd_dynamic_var_ordering_type_to_string(3), "force_dyn_var_order");
  // An unknown action code gives a null pointer, unlike an unknown method code, which is fatal.
  EXPECT_EQ(Dd_dynamic_var_ordering_type_to_string(4), nullptr);
  EXPECT_EQ(Dd_dynamic_var_ordering_type_from_string("force_dyn_var_order"), 3);
  EXPECT_EQ(Dd_dynamic_var_ordering_type_from_string("force"), -1);
}

TEST_F(DdReorderTest, UnnamedMethodCodesAbort) {
  EXPECT_DEATH(Dd_dynamic_var_ordering_method_to_string(20),
               "Fatal error: file core/dd/dd, line 423\nunrecognized method");
  // Method 4 is valid, so the failure comes from action 7. EXPECT_EXIT also pins the exit status
  // to 4, where EXPECT_DEATH accepts any abnormal end.
  EXPECT_EXIT(Dd_dynamic_var_ordering(env, dd, 4, 7), testing::ExitedWithCode(4),
              "core/dd/dd:2104:Dd_dynamic_var_ordering: reached invalid code");
}

TEST_F(DdReorderTest, EnableForceAndDisablePrintAndSetTheOptions) {
  out.take();
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 1, 1), 0);
  EXPECT_EQ(out.take(), "Dynamic variable ordering is already disabled.\n");
  EXPECT_EQ(dd_get_reordering_status(dd, nullptr), 0);

  // Method 5 with action 2 has to reach both the package status and the two options, which are
  // read back separately below.
  Dd_dynamic_var_ordering(env, dd, 5, 2);
  EXPECT_EQ(out.take(), "Dynamic variable ordering is enabled with method \"sift_converge\".\n");
  int method = 0;
  EXPECT_EQ(dd_get_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 5);
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "reorder_method"), "sift_converge");
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "dynamic_reorder"));

  // Six products over twelve variables give the forced run a function to work on.
  bdd_handle f = keep(worst_order_sum(6));
  const int before = bdd_size(dd, f);
  const int count = dd_get_reordering_count(dd);
  Dd_dynamic_var_ordering(env, dd, 8, 3);
  EXPECT_EQ(out.take(), "Dynamic variable ordering forced with method window2....\n");
  EXPECT_EQ(dd_get_reordering_count(dd), count + 1);
  // The window method need not find a better order, so an equal size passes as well.
  EXPECT_LE(bdd_size(dd, f), before);

  // The text lacks "already" because the enabling above is still in force after the forced run.
  Dd_dynamic_var_ordering(env, dd, 4, 1);
  EXPECT_EQ(out.take(), "Dynamic variable ordering is disabled.\n");
  EXPECT_EQ(dd_get_reordering_status(dd, nullptr), 0);
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "dynamic_reorder"));
}

TEST_F(DdReorderTest, EveryMethodKeepsTheFunctionsOfHeldHandles) {
  const int n = 6;
  for (int code = 2; code <= 21; ++code) {
    if (code == 20) continue;
    // The function is rebuilt for each method, but the variable order is not reset, so each method
    // starts from the order its predecessor left.
    bdd_handle f = worst_order_sum(n);
    /* its truth table before */
    std::vector<bool> before;
    std::vector<int> values(2 * n);
    for (int m = 0; m < (1 << (2 * n)); ++m) {
      // Bit i of m is the value of variable i. For example, m = 65 sets variables 0 and 6, which
      // makes the first product and so the sum true. Values go by index, not level, so the same
      // array stays valid after reordering.
      for (int i = 0; i < 2 * n; ++i) values[static_cast<size_t>(i)] = (m >> i) & 1;
      before.push_back(bdd_evaluate(dd, f, values.data()));
    }
    dd_reorder(dd, code, 0);
    for (int m = 0; m < (1 << (2 * n)); ++m) {
      for (int i = 0; i < 2 * n; ++i) values[static_cast<size_t>(i)] = (m >> i) & 1;
      ASSERT_EQ(bdd_evaluate(dd, f, values.data()), before[static_cast<size_t>(m)])
          << Dd_dynamic_var_ordering_method_to_string(code);
    }
    EXPECT_TRUE(consistent()) << code;
    bdd_free(dd, f);
  }
  /* sifting brings the sum down to the interleaved size */
  bdd_handle g = keep(worst_order_sum(12));
  int perm[24];
  for (int i = 0; i < 24; ++i) perm[i] = i;  /* level -> index: all a's, then all b's */
  // The earlier methods may have left a good order. This shuffle restores the bad one, where 12
  // pairs need about 2^13 = 8192 nodes, far above the 1000 checked next.
  ASSERT_EQ(dd_shuffle_order(dd, perm), 1);
  EXPECT_GT(bdd_size(dd, g), 1000);
  dd_reorder(dd, 4, 0);
  // With each pair adjacent, two nodes per pair and the two constants are enough: 2 * 12 + 2 = 26.
  EXPECT_LE(bdd_size(dd, g), 2 * 12 + 2);
  EXPECT_GE(dd_get_node_count(dd), 2 * 12);
  EXPECT_EQ(dd_get_var_count(dd), 24);
}

TEST_F(DdReorderTest, VariableBlocksMoveTogetherAndLogWhenVerbose) {
  for (int i = 0; i < 6; ++i) var(i);
  // The low position is the largest int, so adding the size would overflow; the request is refused
  // with null.
  EXPECT_EQ(dd_new_var_block(dd, 2147483647, 3), nullptr);
  set_verbose(6);
  logged();
  dd_block* block = dd_new_var_block(dd, 1, 3);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(logged(), "dd_new_var_block: low=1, idx=1, size=3\n");
  /* a block crossing another one cannot be made */
  EXPECT_TRUE(contains(error_of([&] { dd_new_var_block(dd, 2, 3); }), "dd_new_var_block: group = NULL"));
  // Variables 0 and 4 trade places around the block, which stays whole on levels 1 to 3.
  int perm[] = {4, 1, 2, 3, 0, 5};
  dd_shuffle_order(dd, perm);
  for (int code : {2, 3, 4, 8, 9, 10, 14}) {
    dd_reorder(dd, code, 0);
    // The block may land on any level; only its adjacency and inner order are fixed.
    const int low = dd_level_of_index(dd, 1);
    EXPECT_EQ(dd_level_of_index(dd, 2), low + 1) << code;
    EXPECT_EQ(dd_level_of_index(dd, 3), low + 2) << code;
  }
  logged();
  EXPECT_EQ(dd_free_var_block(dd, block), 0);
  const std::string text = logged();
  // The level is left open because reordering may have moved the block, while its first index is
  // still 1.
  EXPECT_TRUE(contains(text, "dd_free_var_block: low=")) << text;
  EXPECT_TRUE(contains(text, "idx=1, size=3\n")) << text;
  // Level 5 is just below the threshold: block messages appear from 6 on.
  set_verbose(5);
  dd_block* quiet = dd_new_var_block(dd, 0, 2);
  EXPECT_EQ(logged(), "");
  dd_free_var_block(dd, quiet);
}

TEST_F(DdReorderTest, ParametersAreCheckedAndApplied) {
  // This refers to the live parameters, so values accepted in the loop add up and can be checked
  // together afterwards.
  ddpkg::Params& p = dd->dd->params();
  struct Case {
    const char* name;
    const char* value;
    const char* warning_type;  /* null: accepted */
  };
  // Trailing characters make a number invalid, as in "12x", and yes/no is case-sensitive. The
  // value -1 is refused for the BDD method with the same type warning, yet accepted for the ZDD
  // method.
  const Case cases[] = {
      {"Garbage collection enabled", "Yes", "(yes,no)"},
      {"Garbage collection enabled", "no", nullptr},
      {"Default BDD reordering method", "-1", "integer"},
      {"Default ZDD reordering method", "-1", nullptr},
      {"Maximum growth while sifting a variable", "1.2x", "real"},
      {"Maximum growth while sifting a variable", "1.5", nullptr},
      {"Hard limit for cache size", "-3", "unsigned integer"},
      {"Hard limit for cache size", "4096", nullptr},
      {"Cache hit threshold for resizing", "25", nullptr},
      {"Limit for fast unique table growth", "12x", "unsigned integer"},
      {"Maximum number of variables sifted per reordering", "7", nullptr},
      {"Maximum number of variable swaps per reordering", "99", nullptr},
      {"Dead nodes counted in triggering reordering", "yes", nullptr},
      {"Group checking criterion", "abc", "integer"},
      {"Recombination threshold", "-4", nullptr},
      {"Symmetry violation threshold", "3", nullptr},
      {"Arc violation threshold", "2", nullptr},
      {"GA population size", "10", nullptr},
      {"Number of crossovers for GA", "11", nullptr},
      {"Realignment of ZDDs to BDDs enabled", "yes", nullptr},
      {"Realignment of BDDs to ZDDs enabled", "maybe", "(yes,no)"},
      {"Dynamic reordering of ZDDs enabled", "yes", nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = apply_only(c.name, c.value);
    if (c.warning_type == nullptr) {
      EXPECT_EQ(text, "") << c.name << " = " << c.value;
    } else {
      EXPECT_EQ(text, std::string("Warning: In parameter \"") + c.name + "\"\nIllegal type detected. " +
                          c.warning_type + " expected\n")
          << c.name << " = " << c.value;
    }
  }
  EXPECT_FALSE(p.gcEnabled);
  EXPECT_DOUBLE_EQ(p.maxGrowth, 1.5);
  EXPECT_EQ(p.maxCacheHard, 4096u);
  EXPECT_EQ(p.minHit, 25u);
  EXPECT_EQ(p.siftMaxVar, 7);
  EXPECT_EQ(p.siftMaxSwap, 99);
  EXPECT_TRUE(p.countDead);
  EXPECT_EQ(p.recomb, -4);
  EXPECT_EQ(p.symmviolation, 3);
  EXPECT_EQ(p.arcviolation, 2);
  EXPECT_EQ(p.populationSize, 10);
  EXPECT_EQ(p.numberXovers, 11);
  EXPECT_TRUE(p.realignZdd);
  // The rejected "maybe" has not switched this on.
  EXPECT_FALSE(p.realignBdd);
  EXPECT_TRUE(p.autodynZdd);
  EXPECT_EQ(apply_only("No such thing", "1"), "Warning: Parameter No such thing not recognized. Ignored.\n");
}

TEST_F(DdReorderTest, MethodNotedBeforeTheEnabledRowIsTheOneUsed) {
  bdd_param("Default BDD reordering method", "9");
  bdd_param("Dynamic reordering of BDDs enabled", "yes");
  out.take();
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, false), 0);
  int method = 0;
  // The enabling row names no method, so the 9 must come from the other parameter.
  EXPECT_EQ(dd_get_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 9);
  OptsHandler_set_option_value(opts, "BDD.Dynamic reordering of BDDs enabled", "no");
  // The method option is still registered during this second walk, and it does not turn reordering
  // back on.
  Dd_set_bdd_parameters(env, dd, false);
  EXPECT_EQ(dd_get_reordering_status(dd, nullptr), 0);
}

TEST_F(DdReorderTest, StatisticsEndWithTheDocumentationNote) {
  out.take();
  EXPECT_EQ(Dd_set_bdd_parameters(env, dd, true), 0);
  const std::string text = out.take();
  EXPECT_TRUE(contains(text, "Garbage collection enabled: yes\n")) << text;
  const std::string note =
      "\nMore detailed information about the semantics and values of these parameters\n"
      "can be found in the documentation of ddpkg, the Korlix decision-diagram package:\n"
      "the comments of its parameters in ddpkg/ddpkg.h (Params and Config).\n";
  // A shorter text would make the unsigned subtraction below wrap around, and substr would throw.
  ASSERT_GE(text.size(), note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
}
