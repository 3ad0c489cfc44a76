// Chains of X through the BDD LTL checker: its verdicts against BMC on small
// random cases, the known verdict of deep chains, and no tableau variable in
// the counterexamples (they are projected out with the cube of the tableau's
// variables, which deep chains make large).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "e2e_util.h"

namespace {

const char* kModel =
    "MODULE main\n"
    "VAR a : boolean; c : 0..3;\n"
    "ASSIGN init(c) := 0; next(c) := (c + 1) mod 4;\n";

std::string chain(int k, const std::string& atom) {
  std::string f;
  for (int i = 0; i < k; ++i) f += "X ";
  return f + "(" + atom + ")";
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

}  // namespace
