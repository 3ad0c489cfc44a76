// korlix_check_scenario on the hybrid test models (tests/e2e/korlix/bmc):
// verdicts against the scenarios' own arguments (tests/e2e/korlix/scenario,
// each file says why it can or cannot happen), and every witness judged on
// its own: the per-process traces are replayed step by step against the
// train-gate model's semantics written out here (guards, updates, the
// gate's invariant, clocks that advance with their local time), the events
// come in the scenario's order, synchronised events happen at equal local
// times and both local lines end at the same time.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string dir() { return test_util::source_dir() + "/tests/e2e/korlix/"; }

std::string pipeline(const std::string& model) {
  return "set daggifier_enabled 0\nkorlix_read_model -i " + dir() + "bmc/" + model +
         "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n";
}

std::string check(const std::string& scenario, const std::string& options) {
  return "korlix_check_scenario -s " + dir() + "scenario/" + scenario + " " + options + "\n";
}

/* One state of a printed trace (values carried over from the previous
   state, as the printer only shows changes) and the input that led to it. */
struct Step {
  std::map<std::string, std::string> state;
  std::string event;  // empty for the first state
};

/* The traces printed by "show_traces -a", by description. */
std::map<std::string, std::vector<Step>> parse_traces(const std::string& out) {
  std::map<std::string, std::vector<Step>> result;
  std::vector<Step>* current = nullptr;
  std::istringstream in(out);
  std::string line;
  bool in_input = false;
  std::map<std::string, std::string> values;
  std::string event;
  static const std::regex assignment("    ([A-Za-z_.]+) = (.*)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.rfind("Trace Description: ", 0) == 0) {
      current = &result[line.substr(19, line.size() - 20)];
      values.clear();
    } else if (current == nullptr) {
      continue;
    } else if (line.find("-> State: ") != std::string::npos) {
      in_input = false;
      current->push_back({values, event});
      event.clear();
    } else if (line.find("-> Input: ") != std::string::npos) {
      in_input = true;
    } else if (std::regex_match(line, m, assignment)) {
      const std::string name = m[1].str();
      if (in_input) {
        if (name.size() > 6 && name.substr(name.size() - 6) == ".EVENT") event = m[2].str();
      } else {
        values[name] = m[2].str();
        current->back().state[name] = m[2].str();
      }
    }
  }
  return result;
}

double num(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::stod(text);
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

/* The semantics of one process of a test model, written out: its location
   variable and initial location, its clock (empty when it has none, else it
   starts at 0 and advances with the local time), its discrete steps (event,
   location before and after, clock reset, lower bound on the clock) and the
   location invariants on the clock (an upper bound in a location). */
struct ProcessRules {
  std::string loc, init, clock;
  struct Rule {
    const char *event, *from, *to;
    bool reset;
    double at_least;
  };
  std::vector<Rule> rules;
  std::vector<std::pair<std::string, double>> clock_at_most;  // location, bound
};

/* Replays a process trace against its rules; returns the discrete events
   with the local time at which each happened and the final local time. */
struct Replay {
  std::vector<std::pair<std::string, double>> events;
  double end = 0;
};
Replay replay(const std::vector<Step>& steps, const std::string& who, const ProcessRules& m) {
  Replay r;
  const std::string loc = who + "." + m.loc, time = who + ".time";
  const std::string clock = m.clock.empty() ? "" : who + "." + m.clock;
  EXPECT_FALSE(steps.empty()) << who;
  if (steps.empty()) return r;
  EXPECT_EQ(steps[0].state.at(loc), m.init);
  if (!clock.empty()) {
    EXPECT_EQ(num(steps[0].state.at(clock)), 0.0);
  }
  for (size_t i = 1; i < steps.size(); ++i) {
    const auto& a = steps[i - 1].state;
    const auto& b = steps[i].state;
    const std::string& e = steps[i].event;
    SCOPED_TRACE(who + " step " + std::to_string(i) + " on " + e);
    const double ta = num(a.at(time)), tb = num(b.at(time));
    const double ca = clock.empty() ? 0 : num(a.at(clock)), cb = clock.empty() ? 0 : num(b.at(clock));
    for (const auto& [where, bound] : m.clock_at_most)
      for (const auto* st : {&a, &b})
        if (st->at(loc) == where) {
          EXPECT_LE(num(st->at(clock)), bound + 1e-9);
        }
    if (e == "timed" || e == "stutter" || e.empty()) {
      EXPECT_EQ(a.at(loc), b.at(loc));
      EXPECT_NEAR(cb - ca, clock.empty() ? 0 : tb - ta, 1e-9);
      EXPECT_GE(tb - ta, -1e-9);
      if (e != "timed") {
        EXPECT_NEAR(tb, ta, 1e-9);
      }
      continue;
    }
    EXPECT_NEAR(tb, ta, 1e-9);  // discrete steps take no time
    r.events.push_back({e, ta});
    bool known = false;
    for (const ProcessRules::Rule& rule : m.rules) {
      if (e != rule.event) continue;
      known = true;
      EXPECT_EQ(a.at(loc), rule.from);
      EXPECT_EQ(b.at(loc), rule.to);
      EXPECT_GE(ca, rule.at_least - 1e-9);
      EXPECT_NEAR(cb, rule.reset ? 0.0 : ca, 1e-9);
    }
    if (!known) {
      ADD_FAILURE() << "unexpected event " << e;
    }
  }
  r.end = num(steps.back().state.at(time));
  return r;
}

const ProcessRules TRAIN{"pos", "far", "t", {{"approach", "far", "near", true, 0}, {"enter", "near", "inside", false, 5}}, {}};
const ProcessRules GATE{"g", "up", "c", {{"lower", "up", "lowering", true, 0}, {"closed", "lowering", "down", false, 0}},
                        {{"lowering", 2.0}}};
const ProcessRules SENDER{"s", "idle", "", {{"prep", "idle", "ready", false, 0}, {"go", "ready", "sent", false, 0}}, {}};
const ProcessRules RECEIVER{"r", "wait", "", {{"go", "wait", "got", false, 0}, {"ack", "got", "done", false, 0}}, {}};

TEST(KorlixScenario, TrainGateWitnessReplaysInTheScenariosOrder) {
  for (const char* options : {"-k 4 -t local", "-k 4 -t local -a", "-t global"}) {
    SCOPED_TRACE(options);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline("train_gate_h.smv") + check("tg_ok.scn", options) + "show_traces -a\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("-- The scenario is reachable with k local steps [0-9]+\n")))
        << r.err;
    auto traces = parse_traces(r.out);
    const std::string prefix = "SCENARIO FEASIBILITY Counterexample for process ";
    ASSERT_EQ(traces.count(prefix + "train"), 1u) << r.out;
    ASSERT_EQ(traces.count(prefix + "gate"), 1u) << r.out;
    EXPECT_EQ(traces.size(), std::string(options).find("global") != std::string::npos ? 3u : 2u);
    const Replay train = replay(traces[prefix + "train"], "train", TRAIN);
    const Replay gate = replay(traces[prefix + "gate"], "gate", GATE);
    ASSERT_EQ(train.events.size(), 2u);
    ASSERT_EQ(gate.events.size(), 2u);
    EXPECT_EQ(train.events[0].first, "approach");
    EXPECT_EQ(train.events[1].first, "enter");
    EXPECT_EQ(gate.events[0].first, "lower");
    EXPECT_EQ(gate.events[1].first, "closed");
    // approach and lower synchronise: the same local time
    EXPECT_NEAR(train.events[0].second, gate.events[0].second, 1e-9);
    EXPECT_NEAR(train.end, gate.end, 1e-9);
    // the scenario's own conditions: the gate is down at the end
    EXPECT_EQ(traces[prefix + "gate"].back().state.at("gate.g"), "down");
  }
}

/* The search's own lines (where it starts, how long it took, what the
   abstract search encoded where) are debug output: at the default verbose
   level a check prints its verdict and nothing of them; at level 1 they are
   all there. */
TEST(KorlixScenario, TheSearchsOwnLinesNeedTheVerboseLevel) {
  const char* debug[] = {"START SEARCH\n", "SEARCH TIME: ", "AbsBMC ", "START INVARIANT COMPUTATION\n",
                         "INVAR COMPUTATION TIME: "};
  for (const char* level : {"", "set verbose_level 1\n"}) {
    SCOPED_TRACE(level);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                level + pipeline("train_gate_h.smv") + check("tg_ok.scn", "-l -i -z discrete") +
                                    check("tg_ok.scn", "-k 4") + "quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("-- The scenario is feasible in the abstraction!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-- The scenario is reachable with k local steps"), std::string::npos) << r.err;
    for (const char* line : debug) {
      SCOPED_TRACE(line);
      EXPECT_EQ(r.err.find(line) != std::string::npos, *level != '\0') << r.err;
    }
  }
}

TEST(KorlixScenario, VerdictsOfTheTestScenarios) {
  struct Case {
    const char* model;
    const char* scenario;
    const char* options;
    bool reachable;
  };
  const Case cases[] = {
      {"train_gate_h.smv", "tg_ok.scn", "-k 3", true},
      {"train_gate_h.smv", "tg_bad.scn", "-k 3", false},
      {"fischer2_h.smv", "fischer_ok.scn", "-k 3", true},
      {"fischer2_h.smv", "fischer_ok.scn", "-k 3 -a -t none", true},
      {"fischer2_h.smv", "fischer_bad.scn", "-k 3", false},
      {"train_gate_h.smv", "tg_manual.scn", "-k 0 -m", true},
      {"train_gate_h.smv", "tg_manual.scn", "-k 0", false},
      {"../scenario/paint_h.smv", "go_only.scn", "-k 0", false},
      {"../scenario/paint_h.smv", "go_only.scn", "-k 1 -t local", true},
      // the final invariant holds in the last state too (it used to be
      // checked only in the states that a local step leaves)
      {"../scenario/relay_h.smv", "relay_start.scn", "-k 3", false},
      {"../scenario/relay_h.smv", "relay_start.scn", "-k 0", false},
  };
  // Without incrementality (-n) every iteration solves the whole encoding
  // afresh: the same verdict at the same number of local steps.
  static const std::regex reached("-- The scenario is reachable with k local steps [0-9]+\n");
  for (const Case& c : cases)
    for (const std::string incrementality : {"", " -n"}) {
    const std::string options = c.options + incrementality;
    SCOPED_TRACE(std::string(c.scenario) + " " + options);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline(c.model) + check(c.scenario, options) + "show_traces\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("The scenario is reachable") != std::string::npos, c.reachable) << r.err;
    if (c.reachable && !incrementality.empty()) {
      e2e::RunResult inc = e2e::run("korlix", {"-quiet", "-int"}, pipeline(c.model) + check(c.scenario, c.options) + "quit\n");
      std::smatch a, b;
      ASSERT_TRUE(std::regex_search(r.err, a, reached)) << r.err;
      ASSERT_TRUE(std::regex_search(inc.err, b, reached)) << inc.err;
      EXPECT_EQ(a.str(), b.str());
    }
    if (!c.reachable) {
      // the bounded search gives no verdict: one line per bound, 0 to k
      const int bound = std::string(c.options).find("-k 0") != std::string::npos ? 0 : 3;
      EXPECT_EQ(e2e::occurrences(r.err, "No counterexample found for the scenario up to "), bound + 1);
      for (int k = 0; k <= bound; ++k)
        EXPECT_NE(r.err.find("No counterexample found for the scenario up to " + std::to_string(k) + "\n"),
                  std::string::npos);
      EXPECT_EQ(r.err.find("unreachable"), std::string::npos);
    }
    // without -t no trace is registered
    EXPECT_EQ(r.err.find("There are no traces currently available.") != std::string::npos,
              std::string(c.options).find("-t local") == std::string::npos)
        << r.err;
  }
}

/* At verbose level 6 the local invariants' Boolean abstraction of every
   process is written as a flat model, followed by its map from predicates
   to flags: every flag of the map is declared in the model before it. */
TEST(KorlixScenario, VerboseSixDumpsEachAbstractionAsAFlatModel) {
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              "set verbose_level 6\n" + pipeline("train_gate_h.smv") + check("tg_ok.scn", "-k 3 -i") +
                                  "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> dumped;
  size_t from = 0;
  for (;;) {
    const size_t map = r.err.find("Map for boolean abstraction\n", from);
    if (map == std::string::npos) break;
    const size_t model = r.err.rfind("\nMODULE main\n", map);
    ASSERT_NE(model, std::string::npos);
    ASSERT_GE(model, from);
    // the process's name on the line before the model's header comments
    const size_t header = r.err.rfind("-- Flattened FSM model", model);
    ASSERT_NE(header, std::string::npos);
    const size_t name = r.err.rfind('\n', header - 2);
    dumped.push_back(r.err.substr(name + 1, header - name - 2));
    const std::string flat = r.err.substr(model, map - model);
    std::istringstream entries(r.err.substr(map));
    std::string line;
    std::getline(entries, line);
    int count = 0;
    while (std::getline(entries, line) && line.rfind("New elements: ", 0) != 0) {
      const std::string flag = line.substr(line.rfind(" : ") + 3);
      EXPECT_NE(flat.find("\n" + flag + " : boolean;\n"), std::string::npos) << flag;
      ++count;
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(line, "New elements: " + std::to_string(count));
    from = map + 1;
  }
  EXPECT_EQ(dumped, (std::vector<std::string>{"train", "gate"})) << r.err;
}

/* Without -k the search goes up to "bmc_length", the bound of the other
   bounded checks (it used to read an unset bound). */
/* The inductive search (-l): its verdicts against the scenarios' own
   arguments. An unreachable verdict is judged by the bounded search, which
   finds no run up to a bound beyond the inductive search's local paths; a
   reachable one by replaying its witness on the model. Abstractions other
   than "concrete" never claim a run, and a search that meets its bound
   gives no verdict. */
TEST(KorlixScenario, InductiveVerdictsAreJudged) {
  struct Case {
    const char* model;
    const char* scenario;
    const char* options;
    const char* verdict;
  };
  const char* const unreachable = "-- The scenario is unreachable!\n";
  const char* const abstract = "-- The scenario is feasible in the abstraction!\n";
  const char* const failed = "-- The inductive step failed up to the max bound!\n";
  const Case cases[] = {
      {"../scenario/relay_h.smv", "relay_bad.scn", "-l -z discrete", unreachable},
      {"../scenario/relay_h.smv", "relay_bad.scn", "-l -z manual", unreachable},
      {"../scenario/relay_h.smv", "relay_bad.scn", "-l -a -z msc_pred", unreachable},
      {"../scenario/relay_h.smv", "relay_bad.scn", "-l -a -z manual -i", unreachable},
      {"../scenario/relay_h.smv", "relay_swap.scn", "-l -z discrete", unreachable},
      {"../scenario/relay_h.smv", "relay_swap.scn", "-l -a -z discrete", unreachable},
      {"../scenario/relay_h.smv", "relay_start.scn", "-l", unreachable},
      {"../scenario/relay_h.smv", "relay_late.scn", "-l -z msc_pred", unreachable},
      {"train_gate_h.smv", "tg_bad.scn", "-l -z discrete", unreachable},
      {"train_gate_h.smv", "tg_bad.scn", "-l -a -z discrete -i", unreachable},
      {"train_gate_h.smv", "tg_bad.scn", "-l -f -z msc_pred", unreachable},
      {"fischer2_h.smv", "fischer_bad.scn", "-l -z discrete", unreachable},
      {"fischer2_h.smv", "fischer_bad.scn", "-l -a -z msc_pred", unreachable},
      // predicates over fractions of the model (the walk that left out the
      // predicates over next states read a fraction's value as a node)
      {"../scenario/ramp_h.smv", "ramp_late.scn", "-l -z msc_pred", unreachable},
      {"../scenario/ramp_h.smv", "ramp_late.scn", "-l -a -z msc_pred", unreachable},
      {"../scenario/ramp_h.smv", "ramp_low.scn", "-l -z msc_pred", abstract},
      {"train_gate_h.smv", "tg_ok.scn", "-l -z discrete", abstract},
      {"train_gate_h.smv", "tg_ok.scn", "-l -a -z msc_pred", abstract},
      {"fischer2_h.smv", "fischer_ok.scn", "-l -z discrete", abstract},
      {"../scenario/relay_h.smv", "relay_ok.scn", "-l -z discrete", abstract},
      // the concrete local clocks grow without bound: no verdict
      {"train_gate_h.smv", "tg_ok.scn", "-l -k 3", failed},
      {"train_gate_h.smv", "tg_bad.scn", "-l -k 2", failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + c.options);
    // at verbose level 1 the search says where it starts
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                "set verbose_level 1\n" + pipeline(c.model) + check(c.scenario, c.options) + "quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::occurrences(r.err, "-- The "), 1) << r.err;
    EXPECT_NE(r.err.find(c.verdict), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("START SEARCH\n"), std::string::npos);
    // the static maxima of -f come from the local invariants as well
    EXPECT_EQ(r.err.find("START INVARIANT COMPUTATION\n") != std::string::npos,
              std::string(c.options).find("-i") != std::string::npos ||
                  std::string(c.options).find("-f") != std::string::npos);
    if (c.verdict == unreachable) {
      e2e::RunResult b = e2e::run("korlix", {"-quiet", "-int"}, pipeline(c.model) + check(c.scenario, "-k 8") + "quit\n");
      ASSERT_EQ(b.status, 0) << b.err;
      EXPECT_EQ(b.err.find("reachable"), std::string::npos) << b.err;
      EXPECT_NE(b.err.find("No counterexample found for the scenario up to 8\n"), std::string::npos) << b.err;
    }
  }
}

TEST(KorlixScenario, AbstractionItemsOutsideTheMsAreRefused) {
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              pipeline("../scenario/relay_h.smv") + check("bad_abstraction.scn", "-l -z manual") +
                                  "echo alive\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("The ABSTRACTION of the MS snd names the segment 5, which the MS does not have (it has 0 to 1)\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("-- The"), std::string::npos) << r.err;
}

/* The inductive search against the bounded search on generated scenarios
   over relay_h.smv (random event orders, invariants and conditions over the
   two processes' states; a fixed seed). The inductive search decides every
   one of them here: "unreachable" exactly when the bounded search finds no
   run up to a bound beyond the inductive local paths, "reachable" (with the
   local clocks held at 0, concretely) or "feasible in the abstraction"
   exactly when it finds one. */
TEST(KorlixScenario, InductiveAndBoundedSearchesAgreeOnGeneratedScenarios) {
  const std::string tmp = e2e::make_temp_dir();
  std::mt19937 rng(20261219);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  struct Process {
    const char *name, *ms, *var;
    std::vector<const char*> values;
  };
  const Process sender{"sender", "snd", "s", {"idle", "ready", "sent"}};
  const Process receiver{"receiver", "rcv", "r", {"wait", "got", "done"}};
  auto condition = [&](const Process& p) -> std::string {
    const int c = pick(10);
    if (c < 5) return "TRUE";
    return std::string(p.var) + (c < 8 ? " = " : " != ") + p.values[pick(3)];
  };
  int unreachable = 0, found = 0;
  for (int n = 0; n < 14; ++n) {
    std::vector<const char*> sends, receives;
    if (pick(2) == 0) sends.push_back("prep");
    for (int g = pick(3); g > 0; --g) {
      sends.push_back("go");
      if (pick(3) == 0) sends.push_back("prep");
      receives.push_back("go");
      if (pick(2) == 0) receives.push_back("ack");
    }
    for (const bool frozen_time : {false, true}) {
      const std::string time = frozen_time ? " & time = 0" : "";
      auto ms = [&](const Process& p, const std::vector<const char*>& events) {
        std::string text = std::string("MS NAME ") + p.ms + " { INVAR " + condition(p) + time;
        for (const char* e : events) {
          text += std::string("; { EVENT := ") + e + "; EVENT_CONDITION := " + condition(p) +
                  " }; NEXT_EVENT_CONDITION " + (pick(3) == 0 ? std::string("next(") + p.var + ") = " + p.values[pick(3)] : "TRUE") +
                  "; INVAR " + condition(p) + time;
        }
        return text + " } IN " + p.name + "\n";
      };
      const std::string text = ms(sender, sends) + ms(receiver, receives) + "MSC NAME c { snd && rcv };\nESMC NAME e { TRUE; c; TRUE }\n";
      const std::string path = tmp + "/generated.scn";
      std::ofstream(path) << text;
      SCOPED_TRACE(text);
      auto verdict = [&](const std::string& options) {
        e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                    pipeline("../scenario/relay_h.smv") + "korlix_check_scenario -s " + path + " " +
                                        options + "\nquit\n");
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.err.find("-- The scenario is unreachable!") != std::string::npos) return 'U';
        if (r.err.find("-- The scenario is reachable") != std::string::npos) return 'R';
        if (r.err.find("-- The scenario is feasible in the abstraction!") != std::string::npos) return 'A';
        if (r.err.find("No counterexample found for the scenario up to 6\n") != std::string::npos) return 'N';
        ADD_FAILURE() << options << ": no verdict\n" << r.err;
        return '?';
      };
      const char bounded = verdict("-k 6");
      const std::vector<std::string> inductive =
          frozen_time ? std::vector<std::string>{"-l", "-l -a -i"}
                      : std::vector<std::string>{"-l -z discrete", "-l -a -z msc_pred", "-l -e -i -z discrete"};
      for (const std::string& options : inductive) {
        SCOPED_TRACE(options);
        const char v = verdict(options);
        EXPECT_EQ(v == 'U', bounded == 'N') << v << " against " << bounded;
        if (bounded == 'R') {
          EXPECT_EQ(v, frozen_time ? 'R' : 'A');
        }
        unreachable += v == 'U';
        found += v == 'R';
      }
    }
  }
  // both verdicts occur: the agreement is not that of a constant answer
  EXPECT_GT(unreachable, 5);
  EXPECT_GT(found, 2);
}

/* A concrete inductive search that finds the scenario gives the witness of
   the bounded search: per-process traces (and their interleaving) that
   replay on the model, events in the scenario's order, the synchronised
   "go" at equal local times, equal end times. */
TEST(KorlixScenario, InductiveWitnessReplays) {
  for (const char* options : {"-l -t local", "-l -a -t global", "-l -i -t local"}) {
    SCOPED_TRACE(options);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline("../scenario/relay_h.smv") + check("relay_ok.scn", options) +
                                    "show_traces -a\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("-- The scenario is reachable!\n"), std::string::npos) << r.err;
    auto traces = parse_traces(r.out);
    const std::string prefix = "SCENARIO FEASIBILITY Counterexample for process ";
    ASSERT_EQ(traces.count(prefix + "sender"), 1u) << r.out;
    ASSERT_EQ(traces.count(prefix + "receiver"), 1u) << r.out;
    EXPECT_EQ(traces.size(), std::string(options).find("global") != std::string::npos ? 3u : 2u);
    const Replay s = replay(traces[prefix + "sender"], "sender", SENDER);
    const Replay v = replay(traces[prefix + "receiver"], "receiver", RECEIVER);
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].first, "prep");
    EXPECT_EQ(s.events[1].first, "go");
    ASSERT_EQ(v.events.size(), 2u);
    EXPECT_EQ(v.events[0].first, "go");
    EXPECT_EQ(v.events[1].first, "ack");
    EXPECT_NEAR(s.events[1].second, v.events[0].second, 1e-9);
    EXPECT_NEAR(s.end, v.end, 1e-9);
  }
}

/* -e: the explanation of relay_bad names the sender's invariant before go
   (the one constraint without which the scenario happens) and prints the
   interpolants (judged by z3 in the unit tests); relay_swap's core holds no
   constraint of the MSC. */
TEST(KorlixScenario, ExplanationsNameTheConstraints) {
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              pipeline("../scenario/relay_h.smv") + check("relay_bad.scn", "-l -e -z discrete") + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("-- The scenario is unreachable!\n"), std::string::npos) << r.err;
  const std::string dashes(80, '-');
  EXPECT_NE(r.out.find("\n" + dashes + "\n" + std::string(24, ' ') + "Explanation of unsatisfiability" +
                       std::string(25, ' ') + "\n" + dashes + "\n\nSynchronizations\n"),
            std::string::npos)
      << r.out;
  // the constraint as the scenario writes it, without the flag that
  // tracked it through the search
  EXPECT_NE(r.out.find("\nMSC Constraints\nProcess sender - event go (index 0) , invariant of local path: "
                       "sender.s = idle\n" + dashes + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("scen_bmc_flag"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::occurrences(r.out, "Process "), 1) << r.out;
  EXPECT_NE(r.out.find("The interpolant found is: \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nInterpolants for the processes:\n:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nInterpolants for the constraints of the MSC:\n"), std::string::npos) << r.out;
  // over the sender's state, not over the bits of its encoding
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(sender\.s \(step [0-9]+\) = )"))) << r.out;
  EXPECT_EQ(r.out.find("sender.s."), std::string::npos) << r.out;
  r = e2e::run("korlix", {"-quiet", "-int"},
               pipeline("../scenario/relay_h.smv") + check("relay_swap.scn", "-l -e -z discrete") + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nMSC Constraints\n" + dashes + "\n"), std::string::npos) << r.out;
  // relay_late: the receiver's condition, the sender's invariant and the
  // synchronisation of their go's at equal local times
  r = e2e::run("korlix", {"-quiet", "-int"},
               pipeline("../scenario/relay_h.smv") + check("relay_late.scn", "-l -e -z msc_pred") + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex(R"(\nSynchronizations\nSYNC: \(receiver, go, 0\) - \(sender, go, 0\) - )"
                        R"(receiver\.time \(step [0-9]+\) = sender\.time \(step [0-9]+\)\n\nMSC Constraints\n)")))
      << r.out;
  EXPECT_NE(r.out.find("Process receiver - event go (index 0) , event condition: receiver.time >= 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Process sender - event go (index 0) , invariant of local path: sender.time = 0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("scen_bmc_flag"), std::string::npos) << r.out;
  // without -e no explanation
  r = e2e::run("korlix", {"-quiet", "-int"},
               pipeline("../scenario/relay_h.smv") + check("relay_bad.scn", "-l -z discrete") + "quit\n");
  EXPECT_EQ(r.out.find("Explanation"), std::string::npos) << r.out;
}

/* The explanation names a variable at a step of the search as "v (step t)",
   with v the name the model gives it: never the solver's timed names
   (@t{v}, v__ATt) nor the flags and synchronisation variables that the
   checker adds. Each case says which timed variable its explanation shows. */
TEST(KorlixScenario, ExplanationsUseTheModelsNames) {
  struct Case {
    const char* scenario;
    const char* options;
    const char* shown;  // a regular expression over the output
  };
  const Case cases[] = {
      // in the interpolants
      {"relay_bad.scn", "-l -e -z discrete", R"(\n sender\.s \(step [0-9]+\) = ready\n)"},
      {"relay_bad.scn", "-l -e -z msc_pred", R"(\(sender\.s \(step [0-9]+\) = sent \| sender\.s \(step [0-9]+\) = ready\))"},
      {"relay_start.scn", "-l -e -i -z concrete", R"(\n!\(sender\.s \(step 0\) = ready\)\n)"},
      // on the SYNC line and in the interpolants
      {"relay_late.scn", "-l -e -z discrete",
       R"(\nSYNC: \(receiver, go, 0\) - \(sender, go, 0\) - receiver\.time \(step [0-9]+\) = sender\.time \(step [0-9]+\)\n)"},
      {"relay_late.scn", "-l -e -z msc_pred",
       R"(\nsender\.time \(step [0-9]+\) \+ -1 \* receiver\.time \(step [0-9]+\) <= -1\n)"},
  };
  const char* internal[] = {"@", "__AT", "scen_bmc_flag", "_sync_state_"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + c.options);
    for (const std::string verbosity : {"", "set verbose_level 1\n"}) {
      e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                  verbosity + pipeline("../scenario/relay_h.smv") + check(c.scenario, c.options) +
                                      "quit\n");
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("-- The scenario is unreachable!\n"), std::string::npos) << r.err;
      EXPECT_TRUE(std::regex_search(r.out, std::regex(c.shown))) << r.out;
      if (verbosity.empty()) {
        for (const char* name : internal) {
          EXPECT_EQ(r.out.find(name), std::string::npos) << name << "\n" << r.out;
          EXPECT_EQ(r.err.find(name), std::string::npos) << name << "\n" << r.err;
        }
      } else {
        // the timed version of each constraint of the core, named the same way
        static const std::regex timed("Timed version: ([^\n]*)\n");
        int lines = 0;
        for (std::sregex_iterator it(r.err.begin(), r.err.end(), timed), end; it != end; ++it, ++lines) {
          EXPECT_EQ((*it)[1].str().find('@'), std::string::npos) << (*it)[0];
          EXPECT_EQ((*it)[1].str().find("scen_bmc_flag"), std::string::npos) << (*it)[0];
          EXPECT_NE((*it)[1].str().find(" (step "), std::string::npos) << (*it)[0];
        }
        EXPECT_EQ(lines, e2e::occurrences(r.out, "\nProcess ")) << r.err;
      }
    }
  }
}

TEST(KorlixScenario, TheDefaultBoundIsBmcLength) {
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              pipeline("train_gate_h.smv") + "set bmc_length 2\n" + check("tg_bad.scn", "") + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::occurrences(r.err, "No counterexample found for the scenario up to "), 3) << r.err;
  EXPECT_NE(r.err.find("up to 2\n"), std::string::npos) << r.err;
}

TEST(KorlixScenario, UserErrorsLeaveTheShellRunning) {
  struct Case {
    std::string command;
    const char* message;
  };
  const std::string s = dir() + "scenario/";
  // Literals no encoder takes, in tg_ok's event condition (line 11): refused
  // as the scenario is read, at their line (they reached the encoder, which
  // refused them without a line, the exponent with an empty message).
  const std::string tmp = e2e::make_temp_dir();
  const std::string ok = e2e::read_file(s + "tg_ok.scn");
  const size_t at = ok.find("t >= 5");
  ASSERT_NE(at, std::string::npos);
  for (const char* literal : {"f'1/0", "5e1000000"})
    e2e::write_file(tmp + "/" + (literal[0] == 'f' ? "fraction" : "exponent") + ".scn",
                    ok.substr(0, at) + "t >= " + literal + ok.substr(at + 6));
  // A badly typed condition (gate_ms's first invariant, line 16): the type
  // checker's report on the flattened condition has no line, the one after
  // it names the condition's.
  const size_t up = ok.find("INVAR g = up");
  ASSERT_NE(up, std::string::npos);
  e2e::write_file(tmp + "/typed.scn", ok.substr(0, up) + "INVAR g + 1" + ok.substr(up + 12));
  const Case cases[] = {
      {"korlix_check_scenario -s " + tmp + "/typed.scn",
       "typed.scn: line 16: The scenario condition gate.g + 1 is not well typed\n"},
      {"korlix_check_scenario -s " + tmp + "/fraction.scn",
       "fraction.scn: line 11: illegal fraction (its denominator is zero): \"f'1/0\"\n"},
      {"korlix_check_scenario -s " + tmp + "/exponent.scn",
       "exponent.scn: line 11: illegal real: \"5e1000000\" (its exponent is beyond 100000)\n"},
      {"korlix_check_scenario -k 3", "usage: korlix_check_scenario [-h] -s <scenario_file"},
      {"korlix_check_scenario -s x.scn -e", "In order to use the explanation it is neccessary to enable the "
                                            "inductive check (-l option)!\n"},
      {"korlix_check_scenario -s x.scn -z foo", "Invalid value \"foo\" for the option -z\nusage: korlix_check_scenario"},
      // an option of one check given to the other was dropped
      {"korlix_check_scenario -s x.scn -z discrete",
       "The abstraction type (-z option) is used only by the inductive check (-l option)!\n"},
      {"korlix_check_scenario -s x.scn -l -n",
       "Incrementality (-n option) cannot be disabled in the inductive check (-l option)!\n"},
      {"korlix_check_scenario -s x.scn -t all", "Invalid value \"all\" for the option -t\nusage: korlix_check_scenario"},
      {"korlix_check_scenario -s x.scn -o", "usage: korlix_check_scenario"},
      {"korlix_check_scenario -s /nonexistent/x.scn", "cannot open input file /nonexistent/x.scn"},
      // fischer_ok names p1, p2, lock: train_gate has none of them
      {"korlix_check_scenario -s " + s + "fischer_ok.scn", "undefined"},
      {"korlix_check_scenario -s " + s + "bad_names.scn",
       "bad_names.scn: line 3: The event fly of the MS train_ms is not an event of the process train\n"},
      {"korlix_check_scenario -s " + s + "missing_ms.scn", "missing_ms.scn: line 4: The MSC c has no MS for the process gate\n"},
      {"korlix_check_scenario -s " + s + "bad_process.scn",
       "bad_process.scn: line 4: The MS plane_ms belongs to the unknown process plane\n"},
      {"korlix_check_scenario -s " + s + "not_boolean.scn",
       "not_boolean.scn: line 7: The scenario condition gate.c is not a boolean expression\n"},
      {"korlix_check_scenario -s " + s + "not_boolean_invar.scn",
       "not_boolean_invar.scn: line 4: The scenario condition train.t is not a boolean expression\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline("train_gate_h.smv") + c.command + "\necho alive\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
    // a refused scenario gets no verdict
    EXPECT_EQ(r.err.find("-- The scenario is reachable"), std::string::npos) << r.err;
  }
  // before the untiming with local time the check has no network to work on
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              "korlix_check_scenario -s " + s + "tg_ok.scn\necho alive\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("reachable"), std::string::npos) << r.err;
}

/* The trans ordering file of the framework (option trans_order_file) is
   read by the machine builder of the local invariants (-i), which works in
   the discretisation environment: the option reaches it whether it is set
   before the model is read or after the untiming, and `unset` takes it
   away again. A file that is missing or does not parse fails that one
   check with the file's name (and the line of the fault): the check after
   it, without the option, finds the scenario as a fresh session does. */
TEST(KorlixScenario, TheTransOrderingFileReachesTheLocalInvariants) {
  const std::string tmp = e2e::make_temp_dir();
  const std::string good = tmp + "/good.ord", bad = tmp + "/bad.ord", missing = tmp + "/missing.ord";
  e2e::write_file(good, "gate.g\ntrain.pos\n");
  e2e::write_file(bad, "train.pos\ngate.g\n3 gate\n");
  const std::string reading = "Reading the trans variable ordering from file '";
  const std::string found = "-- The scenario is reachable with k local steps 1\n";
  const std::string invariants = check("tg_ok.scn", "-k 3 -i");
  struct Case {
    std::string name;
    std::string file;
    bool before_read;
    std::string message;  // of a failed check, or empty
  };
  const Case cases[] = {
      {"good, set first", good, true, ""},
      {"good, set after the untiming", good, false, ""},
      {"missing, set first", missing, true, "Error: file '" + missing + "' not found."},
      {"missing, set after the untiming", missing, false, "Error: file '" + missing + "' not found."},
      {"bad, set after the untiming", bad, false,
       "\nIn id list file " + bad + ": line 3: at token \"3\": syntax error\n"},
      // (named as the file that failed, not as the scenario being checked)
      {"a directory, set first", tmp, true, "\nfile " + tmp + ": cannot read input file " + tmp + ": Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string set = "set trans_order_file " + c.file + "\nset verbose_level 2\n";
    // checked twice with the option (a file read twice reports the same
    // line), then once without it
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                (c.before_read ? set : "") + pipeline("train_gate_h.smv") + (c.before_read ? "" : set) +
                                    invariants + invariants + "unset trans_order_file\n" + invariants + "quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // (the machine of each process reads the file: a check that fails
    // stops at the first)
    const std::string encoder = "Reading the trans variable ordering from the BDD encoder\n";
    const size_t unset = r.err.find(encoder);
    ASSERT_NE(unset, std::string::npos) << r.err;
    const std::string with = r.err.substr(0, unset), without = r.err.substr(unset);
    EXPECT_EQ(e2e::occurrences(with, reading + c.file + "'"), c.message.empty() ? 4 : 2) << with;
    if (c.message.empty()) {
      EXPECT_EQ(e2e::occurrences(with, found), 2) << with;
    } else {
      EXPECT_EQ(e2e::occurrences(with, c.message), 2) << with;
      EXPECT_EQ(with.find("-- The scenario is"), std::string::npos) << with;
    }
    EXPECT_EQ(without.find(reading), std::string::npos) << without;
    EXPECT_EQ(e2e::occurrences(without, encoder), 2) << without;
    EXPECT_EQ(e2e::occurrences(without, found), 1) << without;
  }
}

/* The monitor of a scenario agrees with the checker: a run of tg_ok drives
   both monitors to their last states (the invariant fails, and the
   counterexample shows the monitors counting exactly the events of their
   processes), tg_bad's monitors never get there; the written flat model is
   read by vamor. */
TEST(KorlixScenario, MonitorsAgreeWithTheChecker) {
  const std::string tmp = e2e::make_temp_dir();
  for (const char* scenario : {"tg_ok.scn", "tg_bad.scn"}) {
    SCOPED_TRACE(scenario);
    const bool reachable = std::string(scenario) == "tg_ok.scn";
    // the global monitor steps through the synchronisation sets: approach
    // with lower, closed, enter (its events name event and process)
    e2e::RunResult g = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline("train_gate_h.smv") + "korlix_compile_monitor_scenario -g -s " + dir() +
                                    "scenario/" + scenario + "\nquit\n");
    ASSERT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.out.find(" is false, a counter-example of size") != std::string::npos, reachable) << g.out;
    if (reachable) {
      EXPECT_TRUE(std::regex_search(g.out, std::regex("gate.EVENT = lower\n(    .*\n)*?    korlix_scenario_monitor.EVENT = lowergate\n")))
          << g.out;
      EXPECT_NE(g.out.find("korlix_scenario_monitor.monitor_state = 3\n"), std::string::npos) << g.out;
    }
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline("train_gate_h.smv") + "korlix_compile_monitor_scenario -s " + dir() +
                                    "scenario/" + scenario + "\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(" is false, a counter-example of size") != std::string::npos, reachable) << r.out;
    if (reachable) {
      // in every step a monitor moves exactly when its process does the same event
      static const std::regex pair("    (train|gate)\\.EVENT = ([a-z]+)\n(?:    [^\n]*\n)*?    \\1korlix_scenario_monitor\\.EVENT = ([a-z]+)\n");
      int checked = 0;
      for (std::sregex_iterator it(r.out.begin(), r.out.end(), pair), end; it != end; ++it, ++checked) {
        const std::string process_event = (*it)[2].str(), monitor_event = (*it)[3].str();
        if (monitor_event != "stutter" || process_event == "approach" || process_event == "lower") {
          EXPECT_EQ(process_event, monitor_event);
        }
      }
      EXPECT_GT(checked, 0) << r.out;
    }
    const std::string out = tmp + "/monitor.smv";
    r = e2e::run("korlix", {"-quiet", "-int"},
                 pipeline("train_gate_h.smv") + "korlix_compile_monitor_scenario -s " + dir() + "scenario/" + scenario +
                     " -d " + out + "\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string model = e2e::read_file(out);
    EXPECT_NE(model.find(reachable ? "trainkorlix_scenario_monitor.monitor_state : {0, 1, 2};" : "trainkorlix_scenario_monitor.monitor_state : {0, 1};"), std::string::npos) << model;
    EXPECT_NE(model.find("INVARSPEC\n NAME e := "), std::string::npos) << model;
    e2e::RunResult v = e2e::run("vamor", {"-quiet", "-int"}, "read_model -i " + out + "\nflatten_hierarchy\necho readok\nquit\n");
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_NE(v.out.find("readok"), std::string::npos) << v.err;
    EXPECT_EQ(v.err.find("rror"), std::string::npos) << v.err;
  }
}

/* A scenario file that does not fit the network (an MS of an unknown
   process, an event its process lacks, two MSs of a process in an MSC, a
   name never declared, a process without an MS, a synchronised event
   without its partner) is refused by the check and by the monitor
   construction with the file and the line of the faulty definition, and
   gets no verdict (they had no file and no line, the unknown process was
   told as another process lacking its MS, and the global monitor gave a
   verdict on a scenario of an unknown process). */
TEST(KorlixScenario, FaultyScenariosAreRefusedAtTheirLine) {
  const std::string tmp = e2e::make_temp_dir();
  const std::string rcv_go =
      "MS NAME rcv { INVAR TRUE; { EVENT := go; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE;\n"
      "              INVAR TRUE } IN receiver\n";
  const std::string tail = "MSC NAME c { snd && rcv };\nESMC NAME e { TRUE; c; TRUE }\n";
  const std::string check_k = "korlix_check_scenario -k 2", check_l = "korlix_check_scenario -l -z discrete";
  const std::string global = "korlix_compile_monitor_scenario -g", local = "korlix_compile_monitor_scenario -d m.smv";
  struct Case {
    std::string scenario, message;
    std::vector<std::string> commands;
  };
  const std::vector<std::string> all = {check_k, check_l, global, local};
  const Case cases[] = {
      {"MS NAME snd { INVAR TRUE } IN nosuch\nMS NAME rcv { INVAR TRUE } IN receiver\n" + tail,
       "x.scn: line 1: The MS snd belongs to the unknown process nosuch\n", all},
      {"MS NAME snd { INVAR TRUE } IN sender\n"
       "MS NAME rcv { INVAR TRUE; { EVENT := prep; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE;\n"
       "  INVAR TRUE } IN receiver\n" + tail,
       "x.scn: line 2: The event prep of the MS rcv is not an event of the process receiver\n", all},
      {"MS NAME snd { INVAR TRUE } IN sender\nMS NAME two { INVAR TRUE } IN sender\nMS NAME rcv { INVAR TRUE } IN "
       "receiver\nMSC NAME c { snd && rcv && two };\nESMC NAME e { TRUE; c; TRUE }\n",
       "x.scn: line 4: The MSC c has two MSs for the process sender: snd and two\n", all},
      {"MS NAME snd { INVAR TRUE } IN sender\nMSC NAME c { snd && rcv };\nESMC NAME e { TRUE; c; TRUE }\n",
       "x.scn: line 2: The MS rcv needed by the MSC c was not declared!\n", all},
      {"MS NAME snd { INVAR TRUE } IN sender\nMS NAME rcv { INVAR TRUE } IN receiver\nMSC NAME c { snd && rcv };\n\n"
       "ESMC NAME e { TRUE; d; TRUE }\n",
       "x.scn: line 5: The MSC d needed by the EMSC e was not declared!\n", all},
      {"MS NAME snd { INVAR TRUE } IN sender\nMSC NAME c { snd };\n", "x.scn: No EMSC defined in the scenario!\n", all},
      {rcv_go + "MSC NAME c { rcv };\nESMC NAME e { TRUE; c; TRUE }\n",
       "x.scn: line 3: The MSC c has no MS for the process sender", {check_k, check_l, local}},
      {"MS NAME snd { INVAR TRUE } IN sender\n" + rcv_go + tail,
       "x.scn: line 2: Missing synchronization. Event go from process receiver does not have a correspondence with "
       "event go from process sender\n",
       {check_k}},
      {"MS NAME snd { INVAR TRUE } IN sender\n" + rcv_go + tail,
       "x.scn: line 2: Inconsistent MS structure: the MS of the process receiver moves on the event go, which "
       "synchronises with the process sender on the event go, but there is no MS or the MS is incomplete for "
       "sender\n",
       {check_l, global}},
  };
  for (const Case& c : cases) {
    e2e::write_file(tmp + "/x.scn", c.scenario);
    for (const std::string& command : c.commands) {
      SCOPED_TRACE(c.scenario + command);
      e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                  "set daggifier_enabled 0\nkorlix_read_model -i " + dir() +
                                      "scenario/relay_h.smv\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n" +
                                      command + " -s x.scn\necho alive\nquit\n",
                                  {}, tmp);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("file " + c.message), std::string::npos) << r.err;
      EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
      // no verdict on it
      for (const char* verdict : {"reachable", "feasible", "counter-example", "counterexample", "is true"})
        EXPECT_EQ((r.out + r.err).find(verdict), std::string::npos) << verdict << "\n" << r.out << r.err;
    }
  }
}

TEST(KorlixScenario, MonitorCommandRefusals) {
  struct Case {
    std::string before, command, message;
  };
  const std::string s = dir() + "scenario/tg_ok.scn";
  const std::string timed = "set daggifier_enabled 0\nkorlix_read_model -i " + dir() +
                            "bmc/train_gate_h.smv\nkorlix_compile_model\nkorlix_untime_network -m timed\n";
  const Case cases[] = {
      {pipeline("train_gate_h.smv"), "korlix_compile_monitor_scenario -s " + s + " -p",
       "usage: korlix_compile_monitor_scenario [-h] -s <scenario_file> [-g] [-r] [-d <outfile> [-p]]\n"},
      {pipeline("train_gate_h.smv"), "korlix_compile_monitor_scenario -d x.smv", "usage:"},
      {pipeline("train_gate_h.smv"), "korlix_compile_monitor_scenario -s " + s + " -k 3", "usage:"},
      {timed, "korlix_compile_monitor_scenario -s " + s,
       "The monitor construction works only when using local time semantic!\n"},
      {pipeline("train_gate_h.smv"), "korlix_compile_monitor_scenario -s " + s + " -d /nonexistent/dir/x.smv",
       "Unable to open file \"/nonexistent/dir/x.smv\".\n"},
      {pipeline("train_gate_h.smv"), "korlix_compile_monitor_scenario -s " + dir() + "scenario/not_boolean.scn",
       "not_boolean.scn: line 7: The scenario condition gate.c is not a boolean expression\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"}, c.before + c.command + "\necho alive\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
  }
}

TEST(KorlixScenario, TheNetworkWithMonitorsIsNotTranslatedAgain) {
  // The monitors stay in the discrete network: a second monitor, a
  // scenario check, the synchronous translation or the reachability check
  // then met processes the model does not have, with internal errors
  // ("Symbol already declared") and misleading MS structure errors. Each
  // is refused with one message, the session goes on, and after a reset the
  // monitor is compiled as in a fresh session.
  const std::string s = dir() + "scenario/tg_ok.scn";
  const std::string out = e2e::make_temp_dir() + "/m.smv";
  const std::string message =
      "The monitors of a scenario were compiled into the discrete network, which is no longer the model's: reset and "
      "build the pipeline again.\n";
  const std::string monitors[] = {"-g", "", "-d " + out, "-d /nonexistent/dir/x.smv"};
  const std::string later[] = {"korlix_compile_monitor_scenario -g -s " + s, "korlix_compile_monitor_scenario -s " + s,
                               "korlix_check_scenario -s " + s, "korlix_async2sync_network",
                               "korlix_check_reachability_incr -k 3 -n 0"};
  const std::string fresh = pipeline("train_gate_h.smv") + "echo @@first\nkorlix_compile_monitor_scenario -g -s " + s;
  const e2e::RunResult expected = e2e::run("korlix", {"-quiet", "-int"}, fresh + "\necho @@end\nquit\n");
  const std::string first = expected.out.substr(expected.out.find("@@first"));
  ASSERT_NE(first.find("is false, a counter-example of size 3 exists"), std::string::npos) << expected.out;
  for (const std::string& monitor : monitors) {
    for (const std::string& command : later) {
      SCOPED_TRACE(monitor + " then " + command);
      const e2e::RunResult r = e2e::run(
          "korlix", {"-quiet", "-int"},
          pipeline("train_gate_h.smv") + "korlix_compile_monitor_scenario " + monitor + " -s " + s + "\necho @@later\n" +
              command + "\necho @@reset\nreset\n" + fresh + "\necho @@end\nquit\n");
      EXPECT_EQ(r.status, 0) << r.err;
      const std::string err_later = r.err;
      EXPECT_NE(err_later.find(message), std::string::npos) << r.err;
      EXPECT_EQ(err_later.find("internal error"), std::string::npos) << r.err;
      EXPECT_EQ(err_later.find("Inconsistent MS structure"), std::string::npos) << r.err;
      const size_t at = r.out.find("@@first");
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(r.out.substr(at), first) << r.out;
    }
  }
}

}  // namespace
