// korlix_write_vmt_model end to end: the transition system written for one
// property (-n i) of each hybrid test model is read back by our IC3 driver
// (ic3-check), which gives the verdict the models' comments argue and
// korlix_check_invar_ic3 and korlix_check_ltl give (test_korlix_ic3.cpp),
// and z3 parses it. An LTL property's file carries the K-zeno part: the
// driver's lasso search refutes only through time-divergent lassos.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

struct Written {
  const char* file;  // under tests/e2e/korlix/bmc, or a path from the source directory
  std::vector<bool> holds;  // per property index
};

const Written kModels[] = {
    {"heater_h.smv", {true, false, false}},
    {"tank_h.smv", {true, false}},
    {"train_gate_h.smv", {true, false}},
    {"train_gate_bounded_h.smv", {true, false}},
    {"train_gate_unsafe_h.smv", {false}},
    {"fischer2_h.smv", {true}},
    {"fischer2_unsafe_h.smv", {false}},
    {"ball_h.smv", {true, false}},
    // Invariants 0-2, then G F on (holds) and F G !on (violated on a lasso
    // along which time advances).
    {"/examples/heater.smv", {true, false, false, true, false}},
};

std::string model_path(const char* file) {
  return file[0] == '/' ? test_util::source_dir() + file : test_util::source_dir() + "/tests/e2e/korlix/bmc/" + file;
}

TEST(KorlixVmt, WrittenModelsReadBackWithTheSameVerdicts) {
  for (const Written& m : kModels) {
    SCOPED_TRACE(m.file);
    const std::string dir = e2e::make_temp_dir();
    std::string script = "korlix_read_model -i " + model_path(m.file) +
                         "\nkorlix_compile_model\nkorlix_untime_network -m timed -d\n"
                         "korlix_async2sync_network\nkorlix_net2mono\n";
    for (size_t i = 0; i < m.holds.size(); ++i)
      script += "korlix_write_vmt_model -n " + std::to_string(i) + " -o p" + std::to_string(i) + ".vmt\n";
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(r.err.find("usage"), std::string::npos) << r.err;
    for (size_t i = 0; i < m.holds.size(); ++i) {
      SCOPED_TRACE(i);
      const std::string vmt = dir + "/p" + std::to_string(i) + ".vmt";
      const std::string text = e2e::read_file(vmt);
      ASSERT_FALSE(text.empty());
      const bool live = text.find(":live-property") != std::string::npos;
      EXPECT_NE(text.find(live ? ":kzeno-bound" : ":invar-property"), std::string::npos) << text;
      // Implicit abstraction; for a live property with the lasso search
      // beside k-liveness. Exit status 0: holds, 1: violated.
      std::vector<std::string> args{"-m", "1"};
      if (live) args.insert(args.end(), {"-o", "klive.bmc=true"});
      args.push_back(vmt);
      e2e::RunResult check = e2e::run("ic3-check", args);
      EXPECT_EQ(check.status, m.holds[i] ? 0 : 1) << check.out << check.err;
      e2e::RunResult z3 = e2e::run("/usr/bin/z3", {"-smt2", vmt});
      EXPECT_EQ(z3.status, 0) << z3.out << z3.err;
      EXPECT_EQ(z3.out.find("error"), std::string::npos) << z3.out;
    }
  }
}

}  // namespace
