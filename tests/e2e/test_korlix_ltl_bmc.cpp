// korlix_check_ltl_bmc end to end on hybrid models: the tableau BMC and
// SBMC give the same verdicts and the same counterexample sizes, the
// verdicts are those argued in the models' comments, and the command's
// preconditions and bad inputs are refused with their messages while the
// shell goes on.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace {

/* A heater in dense time, as an LTL subject. It starts off at 20; the
   temperature falls by 1 per time unit while off and rises while on, and
   stays in 18..22. Under global time without a time variable, an LTL path
   is a run in which time elapses infinitely often (delta > 0).
   [0] G x >= 18 holds (the invariant): BMC finds no counterexample.
   [1] G F on holds: staying off forever while time keeps elapsing would
       take x below 18, so every run turns on again.
   [2] F G !on fails: turn on, heat 2, turn off, cool 2 returns to the
       start: a lasso of 4 steps.
   [3] G x <= 21 fails: turn on, then 2 time units pass (x = 22): the
       witness must still be a non-Zeno lasso, which closes with the
       cooling back to 20: 4 steps.
   [4] G (on -> F !on) holds: staying on forever leaves the invariant. */
const char* kHeater =
    "MODULE Heater\n"
    "VAR x : continuous;\n"
    "    on : boolean;\n"
    "EVENT turn_on, turn_off;\n"
    "INIT x = 20 & !on\n"
    "INVAR x >= 18 & x <= 22\n"
    "FLOW (on -> der(x) = 1) & (!on -> der(x) = -1)\n"
    "TRANS EVENT = turn_on -> (!on & next(on) & next(x) = x)\n"
    "TRANS EVENT = turn_off -> (on & !next(on) & next(x) = x)\n"
    "\n"
    "MODULE main\n"
    "VAR h : Heater;\n"
    "LTLSPEC G (h.x >= 18)\n"
    "LTLSPEC G F h.on\n"
    "LTLSPEC F G !h.on\n"
    "LTLSPEC G (h.x <= 21)\n"
    "LTLSPEC G (h.on -> F !h.on)\n";

std::string pipeline(const std::string& untime = "korlix_untime_network -m timed -n") {
  return "korlix_read_model -i heater.smv\nkorlix_compile_model\n" + untime +
         "\nkorlix_async2sync_network\nkorlix_net2mono\n";
}

e2e::RunResult korlix(const std::string& dir, const std::string& script) {
  return e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
}

/* The wrapper's verdict lines in order: "true", "false N" or "unknown". */
std::vector<std::string> verdicts(const std::string& out) {
  static const std::regex line(
      "-- LTL specification (.*)  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n");
  std::vector<std::string> result;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
    const std::smatch& m = *it;
    result.push_back(m[3].matched ? "false " + m[3].str() : m[2].str());
  }
  return result;
}

TEST(KorlixLtlBmc, TableauAndSbmcAgreeOnTheHeater) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", kHeater);
  std::vector<std::string> seen[2];
  const char* algorithms[] = {"bmc", "sbmc"};
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(algorithms[a]);
    e2e::RunResult r =
        korlix(dir, "set counter_examples 1\n" + pipeline() + "korlix_check_ltl_bmc -k 6 -t " + algorithms[a] + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    seen[a] = verdicts(r.out);
    const std::vector<std::string> expected = {"unknown", "unknown", "false 4", "false 4", "unknown"};
    EXPECT_EQ(seen[a], expected) << r.out << r.err;
    // the counterexamples are lassos over the user's variables
    EXPECT_NE(r.out.find("-- Loop starts here"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("h.x = 22"), std::string::npos) << r.out;
    // each counterexample once, with the verdict on the user's model: the
    // engine's own verdict and trace on the translated model are not shown
    EXPECT_EQ(e2e::occurrences(r.out, "-- as demonstrated by the following execution sequence\n"), 2) << r.out;
    EXPECT_EQ(e2e::occurrences(r.out, "Trace Description: "), 2) << r.out;
    EXPECT_EQ(e2e::occurrences(r.out, "-- specification "), 0) << r.out;
  }
  EXPECT_EQ(seen[0], seen[1]);
}

/* A printed lasso: the states (values carried over, as the printer shows
   only changes), the input of each step (the state's index), and the
   states marked as loop starts. */
struct Lasso {
  std::vector<std::map<std::string, std::string>> states, inputs;
  std::vector<size_t> starts;
};

Lasso parse_lasso(const std::string& out) {
  Lasso l;
  std::istringstream in(out);
  std::string line;
  std::map<std::string, std::string> values, input;
  bool in_input = false, marked = false;
  static const std::regex assignment("    ([A-Za-z_.]+) = (.*)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (line == "  -- Loop starts here") {
      marked = true;
    } else if (line.find("-> State: ") != std::string::npos) {
      if (marked) l.starts.push_back(l.states.size());
      marked = in_input = false;
      l.states.push_back(values);
      l.inputs.push_back(input);
      input.clear();
    } else if (line.find("-> Input: ") != std::string::npos) {
      in_input = true;
    } else if (std::regex_match(line, m, assignment)) {
      (in_input ? input : values)[m[1].str()] = m[2].str();
      if (!in_input) l.states.back()[m[1].str()] = m[2].str();
    }
  }
  return l;
}

/* A value of the heater's traces: an integer, n/d or f'n/d. */
double value(const std::string& text) {
  std::string t = text.rfind("f'", 0) == 0 ? text.substr(2) : text;
  const size_t slash = t.find('/');
  return slash == std::string::npos ? std::stod(t) : std::stod(t.substr(0, slash)) / std::stod(t.substr(slash + 1));
}

/* The lassos of the failing properties (F G !on, G x <= 21) are runs of
   the heater, replayed here in its own semantics: the initial state, the
   invariant in every state, each step the elapse of its delta (x moving by
   +-delta as on says) or the switch its event names (x kept); the last
   state equal to a marked loop start, the loop letting a positive delta
   pass (an LTL path lets time diverge), and the property violated on the
   run that repeats the loop (on in the loop; x above 21 somewhere). */
TEST(KorlixLtlBmc, HeaterLassosAreRunsThatViolateTheirProperty) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", kHeater);
  for (const char* algorithm : {"bmc", "sbmc"})
    for (int property : {2, 3}) {
      SCOPED_TRACE(std::string(algorithm) + " " + std::to_string(property));
      e2e::RunResult r = korlix(dir, "set counter_examples 1\n" + pipeline() + "korlix_check_ltl_bmc -k 6 -t " +
                                         algorithm + " -n " + std::to_string(property) + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(verdicts(r.out), std::vector<std::string>{"false 4"}) << r.out;
      const Lasso l = parse_lasso(r.out);
      ASSERT_EQ(l.states.size(), 5u) << r.out;
      auto x = [&](size_t i) { return value(l.states[i].at("h.x")); };
      auto on = [&](size_t i) { return l.states[i].at("h.on") == "TRUE"; };
      EXPECT_TRUE(x(0) == 20 && !on(0)) << r.out;
      for (size_t i = 0; i < l.states.size(); ++i) EXPECT_TRUE(x(i) >= 18 && x(i) <= 22) << "state " << i;
      for (size_t i = 1; i < l.states.size(); ++i) {
        const std::string event = l.inputs[i].at("h.EVENT");
        if (event == "timed") {
          const double d = value(l.inputs[i].at("h.delta"));
          EXPECT_GE(d, 0) << "step " << i;
          EXPECT_EQ(on(i), on(i - 1)) << "step " << i;
          EXPECT_NEAR(x(i), x(i - 1) + (on(i - 1) ? d : -d), 1e-9) << "step " << i;
        } else {
          EXPECT_EQ(event, on(i - 1) ? "turn_off" : "turn_on") << "step " << i;
          EXPECT_NE(on(i), on(i - 1)) << "step " << i;
          EXPECT_EQ(x(i), x(i - 1)) << "step " << i;
        }
      }
      const size_t n = l.states.size() - 1;
      bool closed = false;
      for (size_t j : l.starts) {
        if (j >= n || l.states[j] != l.states[n]) continue;
        bool elapses = false, violated = false;
        for (size_t i = j + 1; i <= n; ++i)
          elapses = elapses || (l.inputs[i].at("h.EVENT") == "timed" && value(l.inputs[i].at("h.delta")) > 0);
        for (size_t i = property == 2 ? j : 0; i < n; ++i) violated = violated || (property == 2 ? on(i) : x(i) > 21);
        closed = closed || (elapses && violated);
      }
      EXPECT_TRUE(closed) << r.out;
    }
}

TEST(KorlixLtlBmc, PreconditionsAndBadInputAreRefused) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", kHeater);
  // under local time the untiming leaves the LTL properties behind, and
  // the command's precondition refuses to check them
  e2e::write_file(dir + "/counter.smv",
                  "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\nLTLSPEC G F x = 0\n");
  struct Case {
    const char* name;
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"unknown algorithm", pipeline() + "korlix_check_ltl_bmc -t zigzag\n",
       "Error, unknown type of algorithm zigzag."},
      {"local time",
       "korlix_read_model -i heater.smv\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
       "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_ltl_bmc -k 2\n",
       "This algorithm only works with global-time semantic!"},
      {"time variable", pipeline("korlix_untime_network -m timed") + "korlix_check_ltl_bmc -k 2\n",
       "This algorithm only works without the additional time variable!"},
      {"discrete model",
       "korlix_read_model -i counter.smv\nkorlix_compile_model -d\nkorlix_async2sync_network\nkorlix_net2mono\n"
       "korlix_check_ltl_bmc -k 2\n",
       "This algorithm only works if the input model is continuous."},
      {"no pipeline", "korlix_read_model -i heater.smv\nkorlix_compile_model\nkorlix_check_ltl_bmc -k 2\n",
       "must be built before"},
      {"bad bound", pipeline() + "korlix_check_ltl_bmc -k -3\n", "usage: korlix_check_ltl_bmc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // the shell goes on after the refusal and answers the next command
    e2e::RunResult r = korlix(dir, c.script + "echo still here\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("still here"), std::string::npos) << r.out;
    EXPECT_TRUE(verdicts(r.out).empty()) << r.out;
  }
}

TEST(KorlixLtlBmc, PastOperatorsAreCheckedBySbmcAndRefusedByTheTableau) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", std::string(kHeater) +
                                           // fails: at the first turn_on, on
                                           // was false before
                                           "LTLSPEC G (h.on -> Y h.on)\n");
  e2e::RunResult sbmc = korlix(dir, pipeline() + "korlix_check_ltl_bmc -k 6 -t sbmc -n 5\n");
  const std::vector<std::string> v = verdicts(sbmc.out);
  ASSERT_EQ(v.size(), 1u) << sbmc.out << sbmc.err;
  EXPECT_EQ(v[0].rfind("false", 0), 0u) << v[0];
  e2e::RunResult bmc = korlix(dir, pipeline() + "korlix_check_ltl_bmc -k 6 -t bmc -n 5\necho still here\n");
  EXPECT_NE(bmc.err.find("past-time"), std::string::npos) << bmc.err;
  EXPECT_NE(bmc.out.find("still here"), std::string::npos);
  EXPECT_TRUE(verdicts(bmc.out).empty()) << bmc.out;
}

}  // namespace
