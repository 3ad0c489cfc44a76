// Models whose encoding once grew quadratically with their size, at sizes
// that took minutes or ran out of memory then: each is built in seconds,
// and its result is checked where a count shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e_util.h"

namespace {

struct Timed {
  e2e::RunResult result;
  double seconds;
};

Timed build(const std::string& model, const std::string& commands) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", model);
  const auto start = std::chrono::steady_clock::now();
  e2e::RunResult r = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\nflatten_hierarchy\nencode_variables\n"
                                              "build_model\n" + commands + "quit\n");
  return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// One variable group and one block per variable: looking each up among all
// the others made the encoding quadratic (40,000 variables took 14 s).
TEST(Growth, HundredThousandBooleans) {
  std::string model = "MODULE main\nVAR\n";
  for (int i = 0; i < 100000; ++i) model += "  b" + std::to_string(i) + " : boolean;\n";
  const Timed t = build(model, "");
  EXPECT_EQ(t.result.status, 0) << t.result.err;
  EXPECT_EQ(t.result.err, "");
  EXPECT_LT(t.seconds, 60.0);
}

TEST(Growth, HundredThousandModuleInstances) {
  std::string model = "MODULE M\nVAR s : boolean;\nMODULE main\nVAR\n";
  for (int i = 0; i < 100000; ++i) model += "  m" + std::to_string(i) + " : M;\n";
  const Timed t = build(model, "");
  EXPECT_EQ(t.result.status, 0) << t.result.err;
  EXPECT_EQ(t.result.err, "");
  EXPECT_LT(t.seconds, 60.0);
}

// A set literal of 100,000 elements (8,000 took 16 s and 1.8 GB): the
// invariant keeps exactly the values listed.
TEST(Growth, SetLiteralOfHundredThousandElements) {
  const int n = 100000;
  std::string model = "MODULE main\nVAR x : 0.." + std::to_string(n) + ";\nINVAR x in {";
  for (int i = 0; i < n; i += 2) model += (i ? ", " : "") + std::to_string(i);
  model += "}\n";
  const Timed t = build(model, "print_reachable_states\n");
  EXPECT_EQ(t.result.status, 0) << t.result.err;
  EXPECT_NE(t.result.out.find("reachable states: 50000 ("), std::string::npos) << t.result.out;
  EXPECT_LT(t.seconds, 60.0);
}

// X nested 100,000 deep over p, which alternates from false: the BDD
// check took 18 s at 2,000 (the tableau's shift register of one variable
// per X made every fixpoint iterate as deep, each step over the whole
// register) and did not end at 100,000. X^n p holds exactly for odd n; the
// counterexample reaches p false at step n (state n + 1).
TEST(Growth, NextNestedHundredThousandDeep) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n");
  for (int n : {100000, 99999}) {
    std::string formula;
    for (int i = 0; i < n; ++i) formula += "X ";
    formula += "p";
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult r =
        e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\ngo\ncheck_ltlspec -p \"" + formula + "\"\nquit\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::verdict(r.out), n % 2) << n;
    if (n % 2 == 0) {
      EXPECT_NE(r.out.find("-> State: 1." + std::to_string(n + 1) + " <-\n    p = FALSE\n"), std::string::npos);
    }
    EXPECT_LT(seconds, 60.0) << n;
  }
}

}  // namespace
