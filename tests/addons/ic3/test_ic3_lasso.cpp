// LTL properties of finite Boolean machines through the IC3 engines: the
// property's tableau gives a liveness property of a purely Boolean system,
// which bounded model checking refutes by lassos and the Boolean IC3 engine
// decides by k-liveness with its lasso search. Judges: the framework's own
// LTL checkers, BDD-based (complete) and SAT-based BMC (bounded), on a
// table of small machines and on seeded random ones; every lasso is
// replayed by z3 on the transition system handed to the engines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/ic3/ic3Smt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "ic3engines/ic3_test_util.h"
#include "smt/api/c_api_internal.h"

namespace {

struct Machine {
  std::string name;
  std::string smv;
  std::vector<std::string> ltl;
};

std::vector<Machine> table() {
  return {
      {"toggle",
       "IVAR en : boolean;\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := en ? !x : x;\n",
       {"G F x", "F G !x", "F G x", "G (x -> X x) -> F G x", "F G (x | !x)"}},
      {"counter",
       "VAR a : boolean; b : boolean;\n"
       "ASSIGN init(a) := FALSE; init(b) := FALSE; next(a) := !a; next(b) := a xor b;\n",
       {"G F (a & b)", "F G a", "G (a & b -> X (!a & !b))", "F G !(a & b)"}},
      {"ring",
       "VAR r0 : boolean; r1 : boolean; r2 : boolean;\n"
       "ASSIGN init(r0) := TRUE; init(r1) := FALSE; init(r2) := FALSE;\n"
       "       next(r0) := r2; next(r1) := r0; next(r2) := r1;\n",
       {"G F r2", "F G r0", "G (r0 -> X r1)", "G (r0 -> X X r1)"}},
      {"sticky",
       "IVAR i : boolean;\nVAR s : boolean;\nASSIGN init(s) := FALSE; next(s) := s | i;\n",
       {"F G s", "(F G s) | (G !s)", "G F s -> F G s", "G F !s"}},
      {"turns",
       "IVAR r0 : boolean; r1 : boolean;\nVAR c0 : boolean; c1 : boolean; t : boolean;\n"
       "ASSIGN init(c0) := FALSE; init(c1) := FALSE; init(t) := FALSE;\n"
       "       next(c0) := c0 ? FALSE : r0 & !t;\n       next(c1) := c1 ? FALSE : r1 & t;\n"
       "       next(t) := c0 ? TRUE : (c1 ? FALSE : t);\n",
       {"G F c0", "G (c0 -> X !c0)", "F G !c1", "G F !c0", "G (c0 -> F c1)"}},
  };
}

// Three state bits and an input with random next-state functions.
std::vector<Machine> random_machines(unsigned count) {
  std::mt19937 rng(20261219);
  const char* const atoms[] = {"x", "y", "z", "i", "!x", "!y", "!z", "!i"};
  const char* const ops[] = {" & ", " | ", " xor "};
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  auto expr = [&] {
    return std::string("(") + atoms[pick(8)] + ops[pick(3)] + atoms[pick(8)] + ")" + ops[pick(3)] + atoms[pick(8)];
  };
  std::vector<Machine> out;
  for (unsigned n = 0; n < count; ++n) {
    std::string m = "IVAR i : boolean;\nVAR x : boolean; y : boolean; z : boolean;\nASSIGN\n";
    for (const char* v : {"x", "y", "z"}) {
      m += std::string("  init(") + v + ") := " + (pick(2) ? "TRUE" : "FALSE") + ";\n";
      m += std::string("  next(") + v + ") := " + expr() + ";\n";
    }
    out.push_back({"random" + std::to_string(n), m,
                   {"G F x", "F G (x | y)", "G (x -> F y)", "F G !z", "(G F (x & !y)) | (F G z)"}});
  }
  return out;
}

class Ic3LassoTest : public AddonsEnvTest {
 protected:
  void build(const Machine& m) {
    std::string text = "MODULE main\n" + m.smv;
    for (const std::string& f : m.ltl) text += "LTLSPEC " + f + "\n";
    ASSERT_EQ(read_model(text), 0) << err.take();
    for (const char* c : {"encode_variables", "build_boolean_model", "build_model", "bmc_setup"})
      ASSERT_EQ(Cmd_execute_command_line(env, c), 0) << c << "\n" << err.take();
  }
  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  Prop_ptr prop(int i) { return PropDb_get_prop_at_index(db(), i); }
  Prop_Status run(const std::string& command, int i) {
    EXPECT_EQ(Cmd_execute_command_line(env, (command + " -n " + std::to_string(i)).c_str()), 0) << err.take();
    const Prop_Status s = Prop_get_status(prop(i));
    Prop_set_status(prop(i), Prop_Unchecked);
    Prop_set_trace(prop(i), 0);
    return s;
  }
  // Bounded model checking of the tableau's liveness property (mode 4):
  // 1 a lasso, replayed; -4 none up to the bound.
  int lasso_bmc(int i, int bound) {
    Ic3SmtModel m(env, prop(i), true);
    EXPECT_NE(m.handle, nullptr);
    EXPECT_EQ(drev_ic3_set_option(m.handle, "bmc.max_k", std::to_string(bound).c_str()), 0);
    EXPECT_EQ(drev_ic3_init(m.handle, 4), 0) << drev_ic3_last_error_message(m.handle);
    const int r = drev_ic3_prove(m.handle, m.index);
    if (r == 1) {
      ic3_test::check_lasso(m.handle, drev::capi::tmgr(DrevEnc_get_solver_env(m.enc)), m.index);
    }
    return r;
  }
  // The Boolean IC3 engine with k-liveness and its lasso search.
  Prop_Status ic3_klive(int i) {
    Ic3SmtOptions o;
    Ic3_options_init_klive(&o, env);
    o.engine_mode = 0;
    o.klive_bmc = true;
    EXPECT_EQ(Ic3_smt_check_ltl_klive(env, prop(i), &o, nullptr, nullptr), 0) << out.take() << err.take();
    const Prop_Status s = Prop_get_status(prop(i));
    Prop_set_status(prop(i), Prop_Unchecked);
    Prop_set_trace(prop(i), 0);
    return s;
  }
  void judge_all(const Machine& m) {
    build(m);
    for (int i = 0; i < static_cast<int>(m.ltl.size()); ++i) {
      SCOPED_TRACE(m.name + ": " + m.ltl[static_cast<size_t>(i)]);
      const Prop_Status bdd = run("check_ltlspec", i);
      ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False);
      const Prop_Status sat = run("check_ltlspec_bmc -k 10", i);
      if (sat == Prop_False) {
        EXPECT_EQ(bdd, Prop_False) << "SAT BMC";
      }
      // The machines and their tableaux have a few dozen states at most:
      // a shortest lasso of the product is shorter than the bound.
      const int bmc = lasso_bmc(i, 48);
      EXPECT_EQ(bmc, bdd == Prop_False ? 1 : -4) << "lasso BMC";
      EXPECT_EQ(ic3_klive(i), bdd) << "IC3 with k-liveness";
    }
  }
};

TEST_F(Ic3LassoTest, SmallMachinesAgreeWithTheBddAndSatLtlCheckers) {
  for (const Machine& m : table()) {
    TearDown();
    SetUp();
    judge_all(m);
  }
}

TEST_F(Ic3LassoTest, RandomMachinesAgreeWithTheBddAndSatLtlCheckers) {
  for (const Machine& m : random_machines(10)) {
    TearDown();
    SetUp();
    judge_all(m);
  }
}

}  // namespace
