// Untiming end to end: hybrid models read, compiled, untimed with each
// option, composed and made monolithic; the written machine shows the
// clocks, deltas, the timed event and the discretised flows, and models
// that cannot be untimed fail the step with their message while the shell
// goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string model_path(const std::string& name) {
  return test_util::source_dir() + "/tests/e2e/korlix/untime/" + name;
}

struct Untimed {
  e2e::RunResult run;
  std::string mono;  // the written monolithic machine, empty when none
};

/* Runs the whole pipeline in the interactive shell (which goes on after a
   failing command) and reads back the written machine. */
Untimed untime(const std::string& model, const std::string& options, const std::string& extra = "",
               const std::string& before = "") {
  const std::string dir = e2e::make_temp_dir();
  const std::string mono = dir + "/mono.smv";
  Untimed u;
  u.run = e2e::run("korlix", {"-int", "-quiet"},
                   "set daggifier_enabled 0\n" + before +
                   "korlix_read_model -i " + model_path(model) + "\n"
                   "korlix_compile_model\n"
                   "korlix_untime_network " + options + "\n" + extra +
                   "korlix_async2sync_network\n"
                   "korlix_net2mono\n"
                   "korlix_write_global_fsm -o " + mono + "\n"
                   "quit\n");
  u.mono = e2e::read_file(mono);
  return u;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/* What the shell says beyond prompts, the quit messages and the warning
   that the SMT model is missing. */
std::string complaints(const std::string& err) {
  std::string out, line;
  for (size_t i = 0; i <= err.size(); ++i) {
    if (i < err.size() && err[i] != '\n') {
      line += err[i];
      continue;
    }
    const bool noise = line.empty() || line.rfind("Quitting", 0) == 0 || line == "Done " ||
                       line == "Successful termination" || has(line, "SMT model of the monolithic machine");
    if (!noise) out += line + "\n";
    line.clear();
  }
  return out;
}

TEST(KorlixUntime, HeaterBecomesAMonolithicMachineOverClockAndDelta) {
  const Untimed u = untime("heater.smv", "-m timed");
  ASSERT_EQ(u.run.status, 0) << u.run.err;
  EXPECT_EQ(complaints(u.run.err), "") << u.run.err;
  for (const char* part : {"h.EVENT : {stutter, timed, turn_on, turn_off};", "h.x : real;", "h.on : boolean;",
                           "h.time : real;", "h.delta := next(h.time) - h.time;", "0 = h.time",
                           // on: the temperature rises by delta, off: falls by delta
                           "(!h.on | ((next(h.x) - h.x) * f'1/1 = next(h.time) - h.time",
                           "(next(h.x) - h.x) * f'1/1 = (next(h.time) - h.time) * -1",
                           // time never runs backwards; discrete steps take none
                           "next(h.time) - h.time >= 0", "0 = next(h.time) - h.time & ((h.EVENT = turn_on",
                           // timed steps keep the discrete state
                           "(h.on <-> next(h.on))) | !(h.EVENT = timed)", "INVARSPEC\n h.x >= 18;"})
    EXPECT_TRUE(has(u.mono, part)) << part << "\n" << u.mono;
}

TEST(KorlixUntime, VerboseUntimingTellsItsSteps) {
  const Untimed u = untime("two_heaters.smv", "-m timed -d -a", "", "set verbose_level 2\n");
  ASSERT_EQ(u.run.status, 0) << u.run.err;
  size_t at = 0;
  for (const char* line :
       {"KorlixHyb2Disc: starting translation\n", "KorlixHyb2Disc: Populate symbol table\n",
        "KorlixHyb2Disc: declaring global time var  time\n", "KorlixHyb2Disc: declaring local time define  h1.time\n",
        "KorlixHyb2Disc: declaring global delta define delta\n",
        "KorlixHyb2Disc: declaring local delta define  h2.delta\n",
        "KorlixHyb2Disc: declaring global evt_is_timed var event_is_timed\n", "KorlixHyb2Disc: Translate processes\n",
        "KorlixHyb2Disc: translate process h1\n", "KorlixHyb2Disc: added process h1\n"}) {
    at = u.run.err.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << u.run.err;
  }
}

/* Each option with the declarations and constraints it must produce (and
   some it must not). */
struct OptionCase {
  const char* options;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

class KorlixUntimeOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(KorlixUntimeOptions, DeclareTheirSymbols) {
  const OptionCase& c = GetParam();
  const Untimed u = untime("two_heaters.smv", c.options);
  ASSERT_EQ(u.run.status, 0) << u.run.err;
  EXPECT_EQ(complaints(u.run.err), "") << u.run.err;
  for (const char* part : c.present) EXPECT_TRUE(has(u.mono, part)) << c.options << ": " << part << "\n" << u.mono;
  for (const char* part : c.absent) EXPECT_FALSE(has(u.mono, part)) << c.options << ": " << part << "\n" << u.mono;
}

const char* const kLocalClocks[] = {"h1.time : real;", "h2.time : real;"};

INSTANTIATE_TEST_SUITE_P(
    EveryOption, KorlixUntimeOptions,
    ::testing::Values(
        // Global time, a clock per process; neighbours take timed steps
        // together over equal deltas.
        OptionCase{"",
                   {kLocalClocks[0], kLocalClocks[1], "h1.delta := next(h1.time) - h1.time;",
                    "(h2.EVENT = timed <-> h1.EVENT = timed)",
                    "(next(h1.time) - h1.time = next(h2.time) - h2.time | !(h2.EVENT = timed))"},
                   {"_sync_state_", "event_is_timed", "\ntime : real;"}},
        OptionCase{"-m timed -d",
                   {"\ntime : real;", "h1.time := time;", "h2.time := time;", "delta := next(time) - time;",
                    "(!(h2.EVENT = timed) | next(time) - time >= 0)", "(h2.EVENT = timed | time = next(time))",
                    "(h2.EVENT = timed <-> h1.EVENT = timed)"},
                   {kLocalClocks[0], "next(h1.time) - h1.time = next(h2.time)"}},
        OptionCase{"-n",
                   {"h1.delta : real;", "h2.delta : real;", "(h1.delta = h2.delta | !(h2.EVENT = timed))"},
                   {"time : real", ".time"}},
        OptionCase{"-n -d",
                   {"\ndelta : real;", "h1.delta := delta;", "h2.delta := delta;"},
                   {"time : real", ".time", "h1.delta : real"}},
        OptionCase{"-a",
                   {"event_is_timed : boolean;", "(event_is_timed <-> h1.EVENT = timed)",
                    "(!event_is_timed <-> next(event_is_timed))"},
                   {"h1.event_is_timed"}},
        OptionCase{"-m timestamps",
                   {kLocalClocks[0], kLocalClocks[1], "_sync_state_ := h2.time = h1.time;",
                    "INVARSPEC\n (h1.x >= 18 | !_sync_state_);"},
                   {"(h2.EVENT = timed <-> h1.EVENT = timed)", "event_is_timed"}},
        OptionCase{"-m timestamps -a",
                   {"h1.event_is_timed : boolean;", "h2.event_is_timed : boolean;",
                    "(h1.event_is_timed <-> h1.EVENT = timed)",
                    "(!h2.event_is_timed <-> next(h2.event_is_timed))"},
                   {"\nevent_is_timed"}},
        OptionCase{"-b", {kLocalClocks[0], "h1.delta := next(h1.time) - h1.time;"}, {}},
        // Constant rates keep the constant-rate discretiser under the
        // relational abstraction: no abstraction symbols appear.
        OptionCase{"-z 1,2,3", {"(next(h1.x) - h1.x) * f'1/1 = next(h1.time) - h1.time"}, {"__RA_"}}));

TEST(KorlixUntime, RatesUrgencyArraysAndDefines) {
  const Untimed u = untime("features.smv", "");
  ASSERT_EQ(u.run.status, 0) << u.run.err;
  EXPECT_EQ(complaints(u.run.err), "") << u.run.err;
  for (const char* part :
       {"p.x : real;", "p.c : array 0..1 of real;", "p.k : {0, 1, 2, 3};",
        // bounded rates: delta <= next(x) - x <= 2 delta
        "next(p.x) - p.x >= next(p.time) - p.time", "next(p.x) - p.x <= (next(p.time) - p.time) * 2",
        // the array elements move at their own rates
        "(next(p.c[1]) - p.c[1]) * f'1/1 = (next(p.time) - p.time) * 3",
        // urgency lets no time pass
        "(0 = next(p.time) - p.time | !p.m)",
        // the other state variables keep their values on timed steps
        "((p.m <-> next(p.m)) & p.k = next(p.k))) | !(p.EVENT = timed)",
        // a DEFINE over a continuous variable stays
        "p.high := p.x > 5;"})
    EXPECT_TRUE(has(u.mono, part)) << part << "\n" << u.mono;
  // A DEFINE over der() means nothing once untimed.
  EXPECT_FALSE(has(u.mono, "p.rate")) << u.mono;
}

TEST(KorlixUntime, ANonLinearFlowFailsTheCompilationAndTheShellGoesOn) {
  // Refused when compiled, at the rate's line, with what the untiming would
  // say of the flow; read and compiled twice (a failed compilation resets
  // the system): the second attempt meets the same flow, then the untiming
  // has no network and the shell still answers.
  const Untimed u = untime("nonlinear.smv", "-m timed",
                           "korlix_read_model -i " + model_path("nonlinear.smv") + "\nkorlix_compile_model\n");
  EXPECT_EQ(u.run.status, 0);
  const std::string message =
      "file " + model_path("nonlinear.smv") +
      ": line 6: The system dynamic is non-linear or the explicit solution contains transcendental functions.\n"
      "We cannot handle this kind of dynamics.\n";
  const size_t first = u.run.err.find(message);
  ASSERT_NE(first, std::string::npos) << u.run.err;
  EXPECT_NE(u.run.err.find(message, first + 1), std::string::npos) << u.run.err;
  EXPECT_TRUE(has(u.run.err, "The network of hybrid processes must be built before!")) << u.run.err;
  EXPECT_TRUE(has(u.run.err, "The network of (async) discrete processes must be built before!")) << u.run.err;
  EXPECT_TRUE(u.mono.empty());
}

TEST(KorlixUntime, PolynomialAndExplicitSolutions) {
  const Untimed u = untime("polynomial.smv", "-m timed");
  ASSERT_EQ(u.run.status, 0) << u.run.err;
  EXPECT_EQ(complaints(u.run.err), "") << u.run.err;
  for (const char* part :
       {// the explicit solution, over the step's delta
        "next(p.z) = ((next(p.time) - p.time) * 2) / f'1/1 + p.z / f'1/1",
        // the polynomial solution: x grows with delta squared, y with delta
        "next(p.x) = p.x + ", "((next(p.time) - p.time) * (next(p.time) - p.time))",
        "next(p.y) = p.y + ", "(next(p.time) - p.time) * ((p.y * (1 / f'1/1)) / 1)"})
    EXPECT_TRUE(has(u.mono, part)) << part << "\n" << u.mono;
}

TEST(KorlixUntime, ALinearFlowNeedsTheRelationalAbstraction) {
  const Untimed abstracted = untime("linear.smv", "-m timed -z 1,2,3");
  ASSERT_EQ(abstracted.run.status, 0) << abstracted.run.err;
  EXPECT_EQ(complaints(abstracted.run.err), "") << abstracted.run.err;
  for (const char* part : {"__RA_px_0 := p.x;", "__RA_log_ln_lb_0 := case", "p.delta"})
    EXPECT_TRUE(has(abstracted.mono, part)) << part << "\n" << abstracted.mono;
  const Untimed refused = untime("linear.smv", "-m timed");
  EXPECT_TRUE(has(refused.run.err, "KorLIX cannot handle precisely the system dynamic.\n")) << refused.run.err;
  EXPECT_TRUE(refused.mono.empty());
}

TEST(KorlixUntime, ModelsThatCannotBeUntimed) {
  const std::string dir = e2e::make_temp_dir();
  struct Case {
    const char* model;
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"MODULE P VAR x : continuous; EVENT go; FLOW der(x) = 1\nMODULE main VAR p : P; CTLSPEC AG p.x >= 0\n",
       "-m timed", "The following property is not currently supported by the discretization process: "},
      {"MODULE P VAR x : continuous; b : boolean; EVENT go; FLOW der(x) = 1; COMPASSION (b, !b)\n"
       "MODULE main VAR p : P;\n",
       "-m timed", "kor_lix_hyb2_disc_symbha2flathierarchy: Compassion constraints are not handled in the discretization!"},
      {"MODULE P VAR x : continuous; EVENT go; FLOW der(x) = 1\nMODULE main VAR p : P; b : boolean; JUSTICE b\n",
       "-m timed", "Justice constraints are not handled in the discretization!"},
  };
  for (const Case& c : cases) {
    e2e::write_file(dir + "/m.smv", c.model);
    const e2e::RunResult r = e2e::run("korlix", {"-int", "-quiet"},
                                      "korlix_read_model -i " + dir + "/m.smv\nkorlix_compile_model\n"
                                      "korlix_untime_network " + c.options + "\nkorlix_async2sync_network\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.err, c.message)) << c.model << r.err;
    EXPECT_TRUE(has(r.err, "The network of (async) discrete processes must be built before!")) << c.model << r.err;
  }
  // An LTL property under local time is left behind, not a reason to refuse
  // the model: its invariants are untimed and checked, and a check of the
  // LTL property itself is refused by its precondition.
  e2e::write_file(dir + "/m.smv", "MODULE P VAR x : continuous; EVENT go; INIT x = 0; FLOW der(x) = 1\n"
                                  "TRANS EVENT = go -> next(x) = x\n"
                                  "MODULE main VAR p : P; LTLSPEC G p.x >= 0\nINVARSPEC p.x >= 0\n");
  const e2e::RunResult r = e2e::run("korlix", {"-int", "-quiet"},
                                    "korlix_read_model -i " + dir + "/m.smv\nkorlix_compile_model\n"
                                    "korlix_untime_network -m timestamps\nkorlix_async2sync_network\nkorlix_net2mono\n"
                                    "korlix_check_invar_bmc -i -k 1\nkorlix_check_ltl_bmc\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(has(r.err, "LTL properties are not supported")) << r.err;
  EXPECT_FALSE(has(r.err, "must be built before")) << r.err;
  EXPECT_TRUE(has(r.out, "-- invariant p.x >= 0  is true")) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "This algorithm only works with global-time semantic!")) << r.err;
}

TEST(KorlixUntime, ADiscreteNetworkStillGetsClocksAndTheTimedEvent) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", e2e::read_file(test_util::source_dir() + "/tests/e2e/korlix/two_proc.smv"));
  const e2e::RunResult r = e2e::run("korlix", {"-int", "-quiet"},
                                    "set daggifier_enabled 0\nkorlix_read_model -i " + dir + "/m.smv\n"
                                    "korlix_compile_model\nkorlix_untime_network\nkorlix_async2sync_network\n"
                                    "korlix_net2mono\nkorlix_write_global_fsm -o " + dir + "/mono.smv\nquit\n");
  EXPECT_EQ(complaints(r.err), "") << r.err;
  const std::string mono = e2e::read_file(dir + "/mono.smv");
  for (const char* part : {"p1.EVENT : {stutter, timed, go, idle};", "p1.time : real;", "p2.delta :=",
                           "INIT\n 0 = p1.time", "(p1.s <-> next(p1.s))"})
    EXPECT_TRUE(has(mono, part)) << part << "\n" << mono;
}

}  // namespace

namespace {

/* The heater checked by SMT BMC on its untimed machine, in every time
   semantics: the verdicts and the shortest counterexamples follow from the
   flows (x moves by +delta while on, -delta while off, within [18, 22]). */
class KorlixUntimeVerdicts : public ::testing::TestWithParam<const char*> {};

TEST_P(KorlixUntimeVerdicts, HeaterVerdictsFollowTheFlows) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/h.smv", e2e::read_file(model_path("heater.smv")) +
                                      "INVARSPEC h.x >= 19\nINVARSPEC h.on | h.x <= 20\n");
  const e2e::RunResult r = e2e::run(
      "korlix", {"-int", "-quiet"},
      "korlix_read_model -i " + dir + "/h.smv\nkorlix_compile_model\nkorlix_untime_network " + GetParam() +
          "\nkorlix_async2sync_network\nkorlix_net2mono\n"
          "korlix_check_invar_bmc -k 4 -i -n 0\nkorlix_check_invar_bmc -k 4 -n 1\nkorlix_check_invar_bmc -k 6 -n 2\n"
          "quit\n");
  const std::string& out = r.out;
  EXPECT_TRUE(has(out, "-- invariant h.x >= 18  is true\n")) << out << r.err;
  // Off for 2 time units: 20 - 2 = 18 in one timed step.
  const size_t fall = out.find("-- invariant h.x >= 19  is false, a counter-example of size 1 exists\n");
  ASSERT_NE(fall, std::string::npos) << out << r.err;
  const size_t end_fall = out.find("-- invariant", fall + 1);
  const std::string fall_trace = out.substr(fall, end_fall - fall);
  EXPECT_TRUE(has(fall_trace, "h.EVENT = timed")) << fall_trace;
  EXPECT_TRUE(has(fall_trace, "h.x = 20")) << fall_trace;
  EXPECT_TRUE(has(fall_trace, "h.x = 18")) << fall_trace;
  // On, up by 2 to 22, off: the shortest way out of "on or at most 20".
  const size_t rise = out.find("-- invariant (h.on | h.x <= 20)  is false, a counter-example of size 3 exists\n");
  ASSERT_NE(rise, std::string::npos) << out << r.err;
  const std::string rise_trace = out.substr(rise);
  size_t at = 0;
  for (const char* part : {"h.EVENT = turn_on", "h.EVENT = timed", "h.x = 22", "h.EVENT = turn_off",
                           "h.on = FALSE"}) {
    at = rise_trace.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\n" << rise_trace;
  }
}

INSTANTIATE_TEST_SUITE_P(EverySemantics, KorlixUntimeVerdicts,
                         ::testing::Values("-m timed", "-m timed -d", "-m timed -n", "-m timed -n -d", "-m timed -a",
                                           "-m timestamps"));

}  // namespace

namespace {

/* Fischer's protocol with two processes and a clock each (made by
   bench/fischer/gen_fischer.py 2 --hybrid [--unsafe]): with a < b mutual
   exclusion holds, with a = b two processes reach the critical section
   together, in global as in local time. */
TEST(KorlixUntimeFischer, MutualExclusionHoldsExactlyWhenTheWaitIsLonger) {
  for (const char* options : {"-m timed", "-m timestamps"}) {
    for (const char* model : {"fischer2.smv", "fischer2_unsafe.smv"}) {
      const e2e::RunResult r = e2e::run(
          "korlix", {"-int", "-quiet"},
          "korlix_read_model -i " + model_path(model) + "\nkorlix_compile_model\nkorlix_untime_network " + options +
              "\nkorlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 12\nquit\n");
      const bool unsafe = std::string(model) == "fischer2_unsafe.smv";
      if (!unsafe) {
        EXPECT_TRUE(has(r.out, "-- invariant !(p1.loc = crit & p2.loc = crit)  is unknown\n"
                               "--  no proof or counter-example found with bound 12"))
            << options << r.out << r.err;
        continue;
      }
      const size_t at = r.out.find("-- invariant !(p1.loc = crit & p2.loc = crit)  is false");
      ASSERT_NE(at, std::string::npos) << options << r.out << r.err;
      // Both get in, each after a timed step of its own wait.
      const std::string trace = r.out.substr(at);
      for (const char* part : {"p1.EVENT = enter", "p2.EVENT = enter", "lock.EVENT = timed", "p1.loc = crit",
                               "p2.loc = crit"})
        EXPECT_TRUE(has(trace, part)) << options << ": " << part << "\n" << trace;
    }
  }
}

}  // namespace
