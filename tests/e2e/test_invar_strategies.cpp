// Invariant verdicts of check_invar on the random models of the BDD
// cross-check (which judges the pure BDD strategies in-process), judged by
// the explicit-state checker: forward and bdd-bmc (the BDD searches
// handing the rest to bounded model checking after a number of turns or
// nodes, with the classic and the Een-Sorensson algorithms), each run
// after a reset of the previous one. Every counterexample is
// executed against the model and must end in a state violating the
// invariant.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/e2e_util.h"
#include "tests/core/ltl/random_models.h"

using namespace random_models;

namespace {

struct Config {
  const char* name;
  std::string commands;  // settings and the check_invar command
};

const std::vector<Config>& configs() {
  static const std::vector<Config> c = {
      {"forward", "check_invar -s forward"},
      {"es t0", "set bmc_invar_alg een-sorensson\ncheck_invar -s bdd-bmc -t 0 -k 10"},
      {"es t1", "set bmc_invar_alg een-sorensson\ncheck_invar -s bdd-bmc -t 1 -k 10"},
      {"es t2 smallest", "set bmc_invar_alg een-sorensson\ncheck_invar -s bdd-bmc -e smallest -t 2 -k 10"},
      {"es size", "set bmc_invar_alg een-sorensson\ncheck_invar -s bdd-bmc -j size -t 6 -k 10"},
      {"classic t0", "set bmc_invar_alg classic\ncheck_invar -s bdd-bmc -t 0"},
      {"classic t2", "set bmc_invar_alg classic\ncheck_invar -s bdd-bmc -t 2"},
  };
  return c;
}

bool is_classic(const Config& c) { return std::string(c.name).rfind("classic", 0) == 0; }

enum Verdict { TRUE_, FALSE_, UNDECIDED, NONE };

struct Section {
  Verdict verdict = NONE;
  std::vector<int> states;  // of the counterexample, model state numbers
  bool executed = false;    // the counterexample replayed on the model
};

/* One section of the output: the verdict, the printed counterexample
   (values carried over between steps, as the default printer leaves out
   what did not change) and whether its execution succeeded. */
Section parse(const std::string& text) {
  Section s;
  const size_t v = text.find("-- invariant ");
  if (v == std::string::npos) return s;
  const size_t eol = text.find('\n', v);
  const std::string line = text.substr(v, eol - v);
  if (line.find("-- cannot prove the invariant") != std::string::npos) s.verdict = UNDECIDED;
  else if (line.size() >= 9 && line.compare(line.size() - 9, 9, " is false") == 0) s.verdict = FALSE_;
  else if (line.size() >= 8 && line.compare(line.size() - 8, 8, " is true") == 0) s.verdict = TRUE_;
  if (s.verdict != FALSE_) return s;
  const size_t end = text.find("Trace 1 execution", eol);
  s.executed = text.find("Trace 1 execution completed successfully.", eol) != std::string::npos;
  const std::string trace = text.substr(eol, end == std::string::npos ? std::string::npos : end - eol);
  std::regex item(R"((-> State: \d+\.\d+ <-)|(    x = (\d))|(    b = (TRUE|FALSE)))");
  int x = -1, b = -1;
  bool open = false;
  auto close = [&] {
    if (open) s.states.push_back(x < 0 || b < 0 ? -1 : 2 * x + b);
  };
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), item); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      close();
      open = true;
    } else if ((*it)[3].matched) {
      x = std::stoi((*it)[3].str());
    } else {
      b = (*it)[5].str() == "TRUE" ? 1 : 0;
    }
  }
  close();
  return s;
}

TEST(InvariantStrategies, AgreeWithTheExplicitCheckerAndCounterexamplesReplay) {
  std::mt19937 rng(4242);  // the models of the BDD cross-check's invariant test
  const std::string dir = e2e::make_temp_dir();
  int handed_over_cex = 0, classic_undecided = 0, classic_decided = 0;
  for (int round = 0; round < 50; ++round) {
    RandomModel rm = random_model(rng, false);
    const int a = static_cast<int>(rng() % 5);
    const bool expected = invariant_holds(rm.m, a);
    e2e::write_file(dir + "/m.smv", rm.text + "INVARSPEC " + kAtoms[a] + "\n");
    std::string script;
    /* Classic induction's undecided check registers its failing step, not
       an execution: its sections are judged by the explicit replay alone. */
    for (const Config& c : configs())
      script += "reset\nread_model -i m.smv\ngo\nbuild_boolean_model\nbmc_setup\n" + c.commands +
                (is_classic(c) ? "" : "\nexecute_traces -e bdd 1") + "\necho @@@\n";
    e2e::write_file(dir + "/s.cmd", script + "quit\n");
    e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> parts;
    for (size_t from = 0, at; (at = r.out.find("@@@", from)) != std::string::npos; from = at + 3)
      parts.push_back(r.out.substr(from, at - from));
    ASSERT_EQ(parts.size(), configs().size()) << r.out << r.err;
    const std::string what = std::string("INVARSPEC ") + kAtoms[a] + "\n" + rm.text;
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string name = configs()[i].name;
      const Section s = parse(parts[i]);
      ASSERT_NE(s.verdict, NONE) << name << "\n" << parts[i] << r.err;
      if (is_classic(configs()[i])) {
        /* One-step induction proves or gives up; the BDD part can still
           find a violation before it hands over. */
        EXPECT_NE(s.verdict, expected ? FALSE_ : TRUE_) << name << "\n" << what << parts[i];
        (s.verdict == UNDECIDED ? classic_undecided : classic_decided)++;
      } else {
        ASSERT_EQ(s.verdict, expected ? TRUE_ : FALSE_) << name << "\n" << what << parts[i];
      }
      if (s.verdict != FALSE_) continue;
      if (!is_classic(configs()[i])) {
        EXPECT_TRUE(s.executed) << name << "\n" << what << parts[i];
      }
      ASSERT_FALSE(s.states.empty()) << name << parts[i];
      EXPECT_TRUE(rm.m.init[s.states.front()]) << name << parts[i];
      for (size_t k = 1; k < s.states.size(); ++k)
        EXPECT_EQ(rm.m.succ[s.states[k - 1]].count(s.states[k]), 1u) << name << "\n" << what << parts[i];
      EXPECT_FALSE(atom_holds(a, s.states.back())) << name << "\n" << what << parts[i];
      /* With no BDD turn, a violation beyond the initial states comes from
         the SAT engine's path joined to the BDD parts. */
      if (name == "es t0" && s.states.size() > 1) ++handed_over_cex;
    }
  }
  EXPECT_GT(handed_over_cex, 0);
  EXPECT_GT(classic_undecided, 0);
  EXPECT_GT(classic_decided, 0);
}

/* The undecided verdict of bdd-bmc with classic induction, and the
   precondition of the strategy. */
TEST(InvariantStrategies, BddBmcUndecidedTextAndSetupPrecondition) {
  const std::string dir = e2e::make_temp_dir();
  /* x counts 0..3 and stays; x = 3 never reaches 5 but "x != 5" is not
     one-step inductive over the unreachable 4 -> 5. */
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0;\n"
                  "next(x) := case x < 3 : x + 1; x = 3 : 3; TRUE : (x + 1) mod 8; esac;\n"
                  "INVARSPEC x != 5\n");
  e2e::RunResult r = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\n"
                                     "check_invar -s bdd-bmc\nquit\n");
  EXPECT_NE(r.err.find("Bmc must be setup before. Use the command \"bmc_setup\".\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("-- invariant"), std::string::npos) << r.out;
  r = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\ngo\nbuild_boolean_model\nbmc_setup\n"
                      "set bmc_invar_alg classic\ncheck_invar -s bdd-bmc -t 1\nset counter_examples 0\n"
                      "check_invar -s bdd-bmc -t 1\nset bmc_invar_alg een-sorensson\n"
                      "check_invar -s bdd-bmc -t 1 -k 10\nquit\n");
  const std::string undecided =
      "-- invariant x != 5 -- cannot prove the invariant x != 5  is true or false : the induction fails\n";
  const size_t first = r.out.find(undecided);
  ASSERT_NE(first, std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.compare(first + undecided.size(), 55, "-- as demonstrated by the following execution sequence\n"),
            0)
      << r.out;
  EXPECT_NE(r.out.find("Trace Description: BMC Failed Induction"), std::string::npos) << r.out;
  /* without counterexamples: the same line and no trace */
  const size_t second = r.out.find(undecided, first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_EQ(r.out.compare(second + undecided.size(), 28, "-- invariant x != 5  is true"), 0) << r.out;
}

/* Under the cone of influence each property has its own BDD and BE
   machines; the verdicts stay those of the whole model. */
TEST(InvariantStrategies, BddBmcUnderTheConeOfInfluence) {
  const std::string dir = e2e::make_temp_dir();
  /* the model file under the cone of influence with BMC set up, then the
     settings and the check */
  auto check = [&](const std::string& model, const std::string& commands) {
    e2e::RunResult r = e2e::run_script("vamor", "set cone_of_influence\nread_model -i " + dir + "/" + model +
                                                    "\ngo\nbmc_setup\n" + commands + "\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  };
  /* m.smv: y is outside the cone of the properties over x; n.smv:
     properties over inputs and next values, whose monitors' machines are
     built over the cone */
  const std::pair<const char*, const char*> models[] = {
      {"m.smv",
       "MODULE main\nVAR x : 0..7; y : 0..3; b : boolean;\n"
       "ASSIGN init(x) := 0; next(x) := (x + 1) mod 8; init(b) := FALSE; next(b) := !b;\n"
       "init(y) := 0; next(y) := case y < 3 & x = 2 : y + 1; TRUE : y; esac;\n"
       "INVARSPEC x != 5\nINVARSPEC y != 3\nINVARSPEC x < 8\nINVARSPEC y < 2 | x != 0 | b\n"},
      {"n.smv",
       "MODULE main\nVAR x : 0..3; y : boolean;\nIVAR i : boolean;\n"
       "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x; next(y) := !y;\n"
       "INVARSPEC next(x) >= x | x = 3\nINVARSPEC (i & x = 2) -> x != 2\n"
       "INVARSPEC next(x) != 0 | x = 3 | x = 0\n"}};
  for (const auto& [file, text] : models) e2e::write_file(dir + "/" + file, text);
  for (const char* alg : {"een-sorensson", "classic"}) {
    e2e::RunResult r = check("m.smv", std::string("set bmc_invar_alg ") + alg + "\ncheck_invar -s bdd-bmc -t 1 -k 30");
    /* x < 8 holds outright; the others fail after 5, 11 and 16 steps,
       which one BDD turn and SAT find, and classic induction cannot show */
    const bool es = std::string(alg) == "een-sorensson";
    EXPECT_NE(r.out.find("-- invariant x < 8  is true"), std::string::npos) << alg << r.out;
    for (const std::string p : {"x != 5", "y != 3", "((y < 2 | x != 0) | b)"})
      EXPECT_NE(r.out.find("-- invariant " + p + (es ? "  is false" : " -- cannot prove")), std::string::npos)
          << alg << r.out;
  }
  for (const char* t : {"0", "1"}) {
    e2e::RunResult r = check("n.smv", std::string("set bmc_invar_alg een-sorensson\ncheck_invar -s bdd-bmc -k 10 -t ") + t);
    for (const char* v : {"-- invariant (next(x) >= x | x = 3)  is true\n",
                          "-- invariant ((i & x = 2) -> x != 2)  is false\n",
                          "-- invariant ((next(x) != 0 | x = 3) | x = 0)  is true\n"})
      EXPECT_NE(r.out.find(v), std::string::npos) << t << "\n" << r.out;
  }
}

}  // namespace
