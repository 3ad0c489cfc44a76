// The add-ons core: the logic classes a machine's variables fall into, the
// check engines make against the classes they support, and the order in
// which the add-on packages start and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/core/addonsCore.h"
#include "addons/drevlin/drevPkg.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"

namespace {

// Pins the class-name table, the class check and the packages' log texts to literal expected
// values. The machine tests first ask for the offending class as a number, then run the check that
// returns 0 or 1 and writes a message. That message is compared with wording taken from the name
// table, so only the table test fixes most of the names themselves. Captured error text is taken
// between steps, so that each comparison sees the output of one call alone.
TEST(AddonsCoreNames, TableOfClassNames) {
  // Named classes are single bits. Zero and sums such as 3 = 1 + 2 or 63 yield an empty string,
  // not null.
  const std::vector<std::pair<int, std::string>> names = {
      {0, ""},
      {1, "Pure Boolean"},
      {2, "Linear Integer Arithmetic (LIA)"},
      {4, "Linear Real Arithmetic (LRA)"},
      {8, "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)"},
      {16, "Bit Vector (BV)"},
      {32, "Uninterpreted Function (UF)"},
      {64, "Arrays (AR)"},
      {3, ""},
      {63, ""},
  };
  for (const auto& [value, name] : names) {
    // A null must end the test here, because the next line compares the result as a C string.
    ASSERT_NE(AddonsCore_logic_class_name(value), nullptr) << value;
    EXPECT_EQ(AddonsCore_logic_class_name(value), name) << value;
  }
  // Values above 64, the highest named bit, yield null even when they contain valid bits: 65 = 64
  // + 1.
  EXPECT_EQ(AddonsCore_logic_class_name(65), nullptr);
  EXPECT_EQ(AddonsCore_logic_class_name(128), nullptr);
}

class AddonsCoreTest : public AddonsEnvTest {
 protected:
  SexpFsm* machine() { return static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM)); }
};

struct ClassCase {
  const char* vars;  // the VAR section of the model
  // Sum of the accepted class bits: 5 = 4 + 1 takes reals and Booleans, so a word variable is
  // reported as 16.
  int accepted;
  // 0 when the machine is accepted, otherwise one class only: with 1 accepted, a word and a real
  // give 16, although 4 is missing too.
  int expected;
};

TEST_F(AddonsCoreTest, MachinesAgainstAcceptedClasses) {
  const std::vector<ClassCase> cases = {
      {"b : boolean; i : integer;", 25, 0},
      {"i : integer; r : real;", 25, 8},
      {"r : real; i : integer;", 25, 8},
      {"i : integer; r : real;", 23, 0},
      {"i : integer; r : real;", 2, 4},
      {"i : integer;", 25, 0},
      {"r : real;", 25, 0},
      {"w : unsigned word[4];", 5, 16},
      {"w : signed word[4]; b : boolean;", 23, 0},
      {"e : {x, y};", 2, 1},
      {"i : integer;", 5, 2},
      {"r : real;", 3, 4},
      {"b : boolean; w : unsigned word[3]; r : real;", 1, 16},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.vars);
    // Every case declares its own main module in the same environment, so the previous model has
    // to go first.
    VamorCore_reset(env);
    ASSERT_EQ(read_model(std::string("MODULE main\nVAR ") + c.vars + "\n"), 0) << err.take();
    ASSERT_NE(machine(), nullptr);
    EXPECT_EQ(AddonsCore_fsm_unexpected_logic_class(env, machine(), c.accepted), c.expected);
    // Drops earlier output, so that the text compared below comes from the check alone.
    err.take();
    EXPECT_EQ(AddonsCore_check_fsm_logic_classes(env, machine(), c.accepted), c.expected == 0 ? 0 : 1);
    const std::string said = err.take();
    if (c.expected == 0)
      EXPECT_EQ(said, "");
    else
      EXPECT_EQ(said, std::string("FSM language is not compatible with expected types: found unexpected ") +
                          AddonsCore_logic_class_name(c.expected) + "\n");
  }
}

TEST_F(AddonsCoreTest, ArraysOfRangesAreAlwaysRefused) {
  // A variable whose type is an array a..b of T (declared as such; a model
  // reader declares its elements instead).
  SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer* layer = SymbTable_create_layer(st, "arrays", 0);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr name = NodeMgr_find_node(nodes, DOT, nullptr, node_env_find_atom(env, "a"));
  SymbLayer_declare_state_var(layer, name,
                              SymbType_create_array(SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr), 0, 2));
  FlatHierarchy* hierarchy = FlatHierarchy_create(st);
  // Neither the hierarchy nor the empty set is handed the variable; the check reaches it through
  // the symbol table.
  SexpFsm* fsm = SexpFsm_create(hierarchy, Set_make_empty());
  // 127 has all seven bits set, 64 included, and the array is still reported.
  EXPECT_EQ(AddonsCore_fsm_unexpected_logic_class(env, fsm, 127), 64);
  EXPECT_EQ(AddonsCore_check_fsm_logic_classes(env, fsm, 127), 1);
  EXPECT_EQ(err.take(), "FSM language is not compatible with expected types: found unexpected Arrays (AR)\n");
  // The machine was built on the hierarchy, so it is destroyed first.
  SexpFsm_destroy(fsm);
  FlatHierarchy_destroy(hierarchy);
}

/* Each text appears exactly once in the log, in the order given. */
void expect_once_in_order(const std::string& log, const std::vector<std::string>& texts) {
  size_t previous = 0;
  for (const std::string& t : texts) {
    const size_t p = log.find(t);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(p, std::string::npos) << t << "\n" << log;
    // Searching again from p + 1 finds a repeated text.
    EXPECT_EQ(log.find(t, p + 1), std::string::npos) << t << "\n" << log;
    EXPECT_GE(p, previous) << t << "\n" << log;
    previous = p;
  }
}

TEST_F(AddonsCoreTest, PackagesStopAndStartInTheirOrderOnce) {
  // The level stays at 1 until the end, so the silence expected of the second start-up is not due
  // to a lowered level.
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  err.take();
  AddonsCore_quit(env);
  const std::string quit_log = err.take();
  expect_once_in_order(quit_log, {"Quitting the Drevlin package...\n", "Quitting the Korlix package",
                                  "Quitting the Abstraction package...\n", "Quitting the AbsBmc package...\n",
                                  "Quitting the QE package...\n"});
  EXPECT_FALSE(VamorEnv_get_flag(env, DREV_PKG_INITIALIZED));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "ic3.smt_portfolio_exe"));
  // The SMT add-on's options stay registered after its quit.
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "drev_dump_format"));

  AddonsCore_init(env);
  const std::string init_log = err.take();
  // Starting is not the reverse of stopping: Drevlin and Korlix come first both times, while QE
  // starts before Abstraction and AbsBmc but stops after them.
  expect_once_in_order(init_log, {"Initializing the Drevlin package...\n", "Initializing the Korlix package",
                                  "Initializing the QE package...\n", "Initializing the Abstraction package...\n",
                                  "Initializing the AbsBmc package...\n"});
  EXPECT_TRUE(VamorEnv_get_flag(env, DREV_PKG_INITIALIZED));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "ic3.smt_portfolio_exe"));
  // A second start-up of the SMT add-on in the same life does nothing.
  DrevPkg_init(env);
  EXPECT_EQ(err.take(), "");
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
}

}  // namespace
