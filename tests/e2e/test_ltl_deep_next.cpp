// Chains of X through the BDD LTL checker: its verdicts against BMC on small
// random cases, the known verdict of deep chains, and no tableau variable in
// the counterexamples (they are projected out with the cube of the tableau's
// variables, which deep chains make large).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

const char* kModel =
    "MODULE main\n"
    "VAR a : boolean; c : 0..3;\n"
    "ASSIGN init(c) := 0; next(c) := (c + 1) mod 4;\n";

/* A free variable and a counter that moves only on fair steps. */
const char* kFairModel =
    "MODULE main\n"
    "VAR a : boolean; run : boolean; c : 0..3;\n"
    "ASSIGN init(c) := 0; next(c) := run ? (c + 1) mod 4 : c;\n"
    "JUSTICE run\n";

std::string chain(int k, const std::string& atom) {
  std::string f;
  for (int i = 0; i < k; ++i) f += "X ";
  return f + "(" + atom + ")";
}

/* The BDD verdict of a formula on the fair model in dir, checked against
   BMC's up to a bound that covers every fair lasso the formula can need,
   its counterexample re-executed and free of tableau variables; 0 or 1. */
int bdd_verdict_as_bmc(const std::string& dir, const std::string& formula, int depth) {
  const std::string bound = std::to_string(depth);
  const std::string script = "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\nbmc_setup\necho @@bdd\n"
                             "check_ltlspec -p \"" + formula + "\"\nexecute_traces -a -e bdd\necho @@bmc\n"
                             "check_ltlspec_bmc -k " + bound + " -p \"" + formula + "\"\nquit\n";
  const e2e::RunResult r = e2e::run_script("vamor", script);
  EXPECT_EQ(r.status, 0) << formula << "\n" << r.out << r.err;
  const std::string bdd = e2e::section(r.out, "@@bdd"), bmc = e2e::section(r.out, "@@bmc");
  const int v = e2e::verdict(bdd);
  EXPECT_NE(v, -1) << formula << "\n" << bdd;
  if (v == 1) {
    EXPECT_NE(bmc.find("no counterexample found with bound " + bound), std::string::npos) << formula << "\n" << bmc;
  } else {
    EXPECT_EQ(e2e::verdict(bmc), 0) << formula << "\n" << bmc;
    EXPECT_NE(bdd.find("Trace 1 execution completed successfully."), std::string::npos) << formula << "\n" << bdd;
  }
  EXPECT_EQ(bdd.find("LTL_"), std::string::npos) << formula << "\n" << bdd;
  return v == 1 ? 1 : 0;
}

TEST(LtlDeepNext, BddVerdictsAgreeWithBmc) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModel);
  std::mt19937 rng(59);
  for (int round = 0; round < 16; ++round) {
    const int k = int(rng() % 12), m = int(rng() % 12);
    const std::string left = chain(k, "c = " + std::to_string(rng() % 4));
    const std::string right = rng() % 2 ? chain(m, "a") : chain(m, "c != " + std::to_string(rng() % 4));
    const std::string formula = rng() % 2 ? left : left + (rng() % 2 ? " | " : " -> ") + right;
    const std::string script = "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\nbmc_setup\necho @@bdd\ncheck_ltlspec -p \"" + formula +
                               "\"\necho @@bmc\ncheck_ltlspec_bmc -k 13 -p \"" + formula + "\"\nquit\n";
    const e2e::RunResult r = e2e::run_script("vamor", script);
    ASSERT_EQ(r.status, 0) << formula << "\n" << r.out << r.err;
    const std::string bdd = e2e::section(r.out, "@@bdd"), bmc = e2e::section(r.out, "@@bmc");
    const int v = e2e::verdict(bdd);
    ASSERT_NE(v, -1) << formula << "\n" << bdd;
    // the model is total: a violation shows within the formula's depth
    if (v == 1)
      EXPECT_NE(bmc.find("no counterexample found with bound 13"), std::string::npos) << formula << "\n" << bmc;
    else
      EXPECT_EQ(e2e::verdict(bmc), 0) << formula << "\n" << bmc;
    EXPECT_EQ(bdd.find("LTL_"), std::string::npos) << formula << "\n" << bdd;
  }
}

// Leading X operators over every kind of body, on a model with a free
// variable and a justice constraint: the BDD check takes the leading steps
// on the model and hands the body to the tableau (not when the body looks
// into the past, which must see the steps before it). Its verdicts against
// BMC, whose bound covers the steps and every fair lasso of the model, and
// its counterexamples re-executed on the model.
TEST(LtlDeepNext, LeadingNextsOverTemporalBodiesAgreeWithBmc) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kFairModel);
  const char* bodies[] = {"c = 1",      "G (c = 0 -> F c = 1)", "F c = 3",     "a U c = 2",
                          "G a",        "F G a",                "G F c = 2",   "!(c = 2) U a",
                          "X G c != 3", "Y a",                  "O c = 3",     "H c != 2",
                          "c = 2 S a",  "F (a & Y c = 1)",      "G (c = 3 -> X c != 3)", "Y TRUE",
                          "O c = 0",    "G O c = 0"};
  int both = 0;
  for (int k : {0, 1, 2, 5, 7}) {
    for (const char* body : bodies) {
      const std::string formula = chain(k, body);
      const int bound = k + 18;
      both |= 1 << bdd_verdict_as_bmc(dir, formula, bound);
    }
  }
  EXPECT_EQ(both, 3) << "both verdicts occur";
}

// X's under operators whose operands all begin with them move to the top
// (G X^k g is X^k G g) and are taken as steps of the model; where an operand
// has none (a -> X c = 1) the formula goes to the tableau as it is. Verdicts
// against BMC on the model with a free variable and a justice constraint,
// counterexamples re-executed.
TEST(LtlDeepNext, NextsUnderOperatorsAgreeWithBmc) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kFairModel);
  int both = 0;
  for (int k : {1, 2, 5}) {
    const std::string shapes[] = {
        "G " + chain(k, "c != 3"),
        "F " + chain(k, "c = 2"),
        "G F " + chain(k, "c = 2"),
        "F G " + chain(k, "a"),
        "!" + chain(k, "c = 0"),
        "(" + chain(k, "a") + ") U (" + chain(k, "c = 1") + ")",
        "(" + chain(k, "!(c = 2)") + ") U (" + chain(k + 2, "a") + ")",
        "G ((" + chain(k, "a") + ") | (" + chain(k + 1, "c = 0") + "))",
        "(" + chain(k, "G a") + ") -> (" + chain(k + 1, "F c = 3") + ")",
        "G (" + chain(k, "c = 1") + " -> " + chain(k + 1, "c = 2") + ")",
        "G (a -> " + chain(k, "c = 1") + ")",
        "X (" + chain(k, "c = 1") + ") & G (" + chain(k, "c != 0") + ")",
    };
    for (const std::string& formula : shapes) {
      const int bound = k + 20;
      both |= 1 << bdd_verdict_as_bmc(dir, formula, bound);
    }
  }
  EXPECT_EQ(both, 3) << "both verdicts occur";
}

// p alternates from false: X^n p holds exactly for odd n. The false case
// prints a counterexample over p alone.
TEST(LtlDeepNext, DeepChainsKeepTheirVerdicts) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n");
  for (int n : {799, 800}) {
    const e2e::RunResult r = e2e::run_script(
        "vamor", "read_model -i " + dir + "/m.smv\ngo\ncheck_ltlspec -p \"" + chain(n, "p") + "\"\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::verdict(r.out), n % 2) << n;
    EXPECT_EQ(r.out.find("LTL_"), std::string::npos) << n;
    if (n % 2 == 0) {
      EXPECT_NE(r.out.find("-> State: 1.1 <-\n    p = FALSE\n"), std::string::npos) << n;
    }
  }
}

/* A counter, a free variable and a flag that, once set, stays: a path on
   which it is set is unfair. */
const char* kResponseModel =
    "MODULE main\n"
    "VAR c : 0..7; d : boolean; s : boolean;\n"
    "ASSIGN init(c) := 0; next(c) := (c + 1) mod 8;\n"
    "  init(d) := FALSE; next(d) := d | s;\n"
    "JUSTICE !d\n";

/* An atom of the table: "v = n", "v != n", "v" or "!v". */
bool holds_in(const std::map<std::string, std::string>& state, const std::string& atom) {
  if (atom[0] == '!') return state.at(atom.substr(1)) == "FALSE";
  const size_t ne = atom.find(" != "), eq = atom.find(" = ");
  if (ne != std::string::npos) return state.at(atom.substr(0, ne)) != atom.substr(ne + 4);
  if (eq != std::string::npos) return state.at(atom.substr(0, eq)) == atom.substr(eq + 3);
  return state.at(atom) == "TRUE";
}

// G (a -> X^k b) over propositions is decided on the model's own images;
// the same formula written G (!(a) | X^k b) still goes through the tableau.
// A table of them (true and false, violations that only unfair paths show
// among them) at k = 1, 2, 5 and 50: the verdict as written down, the same
// as the tableau's and incremental BMC's (bound k + 16: a state of a comes
// within the counter's 8 steps if at all, and a fair lasso closes within 8
// more), the counterexample re-executed on the model and read back: a
// state of a whose k-th successor along the lasso is outside b.
TEST(LtlDeepNext, DelayedResponsesAgreeWithTheTableauAndBmc) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kResponseModel);
  struct Case {
    std::string a, b;
    bool holds;
  };
  for (int k : {1, 2, 5, 50}) {
    const std::vector<Case> cases = {
        {"c = 3", "c = " + std::to_string((3 + k) % 8), true},
        {"c = 3", "c = " + std::to_string((4 + k) % 8), false},
        {"c = 3", "!d", true},  // d set: the path is unfair
        {"c = 3", "s", false},
        {"!s", "c != " + std::to_string((5 + k) % 8), false},
        {"s", "c != " + std::to_string((5 + k) % 8), true},  // s sets d
        {"!d", "!d", true},
        {"d", "d", true},
        {"d", "!d", true},  // no fair path has d
    };
    for (const Case& c : cases) {
      const std::string formula = "G (" + c.a + " -> " + chain(k, c.b) + ")";
      const std::string tableau = "G (!(" + c.a + ") | " + chain(k, c.b) + ")";
      const std::string bound = std::to_string(k + 16);
      const e2e::RunResult r = e2e::run_script(
          "vamor", "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\nbmc_setup\necho @@fast\n"
                   "check_ltlspec -p \"" + formula + "\"\nexecute_traces -a -e bdd\necho @@tableau\n"
                   "check_ltlspec -p \"" + tableau + "\"\necho @@bmc\ncheck_ltlspec_bmc_inc -k " + bound + " -p \"" +
                   formula + "\"\nquit\n");
      ASSERT_EQ(r.status, 0) << formula << "\n" << r.out << r.err;
      const std::string fast = e2e::section(r.out, "@@fast"), bmc = e2e::section(r.out, "@@bmc");
      EXPECT_EQ(e2e::verdict(fast), c.holds ? 1 : 0) << formula << "\n" << fast;
      EXPECT_EQ(e2e::verdict(e2e::section(r.out, "@@tableau")), c.holds ? 1 : 0) << tableau;
      if (c.holds) {
        EXPECT_NE(bmc.find("no counterexample found with bound " + bound), std::string::npos) << formula << bmc;
        continue;
      }
      EXPECT_EQ(e2e::verdict(bmc), 0) << formula << "\n" << bmc;
      EXPECT_NE(fast.find("Trace 1 execution completed successfully."), std::string::npos) << formula << fast;
      int loop = -1;
      const auto states = e2e::trace_states(fast, &loop);
      ASSERT_GE(loop, 0) << formula << "\n" << fast;
      ASSERT_LT(loop, static_cast<int>(states.size()) - 1) << formula << "\n" << fast;
      // the last state repeats the one the loop starts at
      EXPECT_EQ(states.back(), states[loop]) << formula << "\n" << fast;
      const int n = static_cast<int>(states.size()) - 1, period = n - loop;
      auto at = [&](int i) -> const std::map<std::string, std::string>& {
        return states[i < n ? i : loop + (i - loop) % period];
      };
      bool broken = false;
      for (int i = 0; i < n && !broken; ++i) broken = holds_in(at(i), c.a) && !holds_in(at(i + k), c.b);
      EXPECT_TRUE(broken) << formula << "\n" << fast;
      // no fair path can set d: the flag stays down on the lasso
      for (const auto& st : states) EXPECT_EQ(st.at("d"), "FALSE") << formula << "\n" << fast;
    }
  }
}

}  // namespace
