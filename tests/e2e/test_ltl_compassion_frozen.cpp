// The BDD LTL checker under COMPASSION on models with frozen variables. The
// compassion search works on its own image and preimage of the monolithic
// relation; a frozen variable has no next copy there, and an image that
// quantified it gave every successor every value of it: states no run
// reaches came out feasible, and the witness search then stopped with an
// internal error, also for properties that hold. The verdicts below were
// worked out by hand; every counterexample is executed again and shows the
// frozen variable once, at its first state (a trace prints changed values
// only).
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"

namespace {

/* A counter 0, 1, 2, 0, ... and a frozen Boolean f with no initial value. */
const char* kFrozenCounter =
    "MODULE main\n"
    "VAR x : 0..2;\n"
    "FROZENVAR f : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 3;\n";

struct FrozenCase {
  const char* name;
  const char* constraints;  // fairness declarations added to the model
  const char* formula;
  int holds;
};

const FrozenCase kFrozenCases[] = {
    // a fair loop for both values of f; a run starting with !f keeps it
    {"not_f_stays", "JUSTICE x = 0\nCOMPASSION (x = 1, x = 2)\n", "!f -> G !f", 1},
    {"f_stays", "JUSTICE x = 0\nCOMPASSION (x = 1, x = 2)\n", "G (f -> X f)", 1},
    {"f_true_run", "JUSTICE x = 0\nCOMPASSION (x = 1, x = 2)\n", "G !f", 0},
    {"f_false_run", "JUSTICE x = 0\nCOMPASSION (x = 1, x = 2)\n", "F (x = 2 & f)", 0},
    // f infinitely often asks for FALSE infinitely often: the fair runs have !f
    {"compassion_on_frozen", "COMPASSION (f, FALSE)\n", "G !f", 1},
    {"compassion_on_frozen_false", "COMPASSION (f, FALSE)\n", "F G f", 0},
    // no fair run at all once f is TRUE from the start: everything holds
    {"no_fair_run", "JUSTICE !f\nCOMPASSION (x = 1, x = 1)\nINIT f\n", "G !f", 1},
};

TEST(LtlCompassionFrozen, VerdictsAndCounterexamplesKeepTheFrozenValue) {
  const std::string dir = e2e::make_temp_dir();
  for (const FrozenCase& c : kFrozenCases) {
    SCOPED_TRACE(c.name);
    const std::string model = dir + "/" + c.name + ".smv";
    e2e::write_file(model, std::string(kFrozenCounter) + c.constraints);
    const std::string script = "read_model -i " + model + "\ngo\necho @@ltl\ncheck_ltlspec -p \"" + c.formula +
                               "\"\nexecute_traces -a -e bdd\necho @@end\nquit\n";
    const e2e::RunResult r = e2e::run_script("vamor", script);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string out = e2e::section(r.out, "@@ltl");
    EXPECT_EQ(e2e::verdict(out), c.holds) << out << r.err;
    EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("ltl_compassion_witness"), std::string::npos) << r.out;
    if (c.holds == 0) {
      EXPECT_EQ(e2e::occurrences(out, "execution completed successfully"), 1) << out;
      EXPECT_EQ(e2e::occurrences(out, "    f = "), 1) << out;
    }
  }
}

}  // namespace
