// The SAT engines against the BDD engine on random small models (three
// Boolean state variables, one input, random initial and next values,
// sometimes a justice constraint) with random LTL
// properties (future and past) and invariants, all through vamor: the BDD
// verdict is the reference. LTL: BMC per bound, incremental BMC and SBMC
// per bound find their first counterexample at the same bound; SBMC with
// the completeness check proves or refutes exactly what the BDD engine
// does; a BDD-true property has no SAT counterexample. Invariants: the BDD
// strategies agree with each other and with k-induction, zig-zag and dual;
// classic induction and falsification never contradict them. Every trace
// of the session replays under the SAT and the BDD executors.
// The models have no INVAR: with states without successor the bounded
// engines answer on finite prefixes, which the BDD engine does not count as
// paths. 40 models by default, 300 with KORLIX_SLOW=1.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

const char* const kVars[] = {"a", "b", "c"};

std::string atom(std::mt19937& rng, bool input) {
  const int n = input ? 4 : 3;
  const unsigned v = rng() % static_cast<unsigned>(n);
  const std::string name = v == 3 ? "i" : kVars[v];
  return rng() % 2 ? name : "!" + name;
}

std::string bool_expr(std::mt19937& rng, bool input, int depth) {
  if (depth == 0 || rng() % 3 == 0) return atom(rng, input);
  static const char* const ops[] = {" & ", " | ", " xor ", " -> "};
  return "(" + bool_expr(rng, input, depth - 1) + ops[rng() % 4] + bool_expr(rng, input, depth - 1) + ")";
}

std::string ltl(std::mt19937& rng, int depth) {
  if (depth == 0 || rng() % 4 == 0) return atom(rng, false);
  auto sub = [&]() { return ltl(rng, depth - 1); };
  switch (rng() % 16) {
    case 0: return "(" + sub() + " & " + sub() + ")";
    case 1: return "(" + sub() + " | " + sub() + ")";
    case 2: return "(" + sub() + " -> " + sub() + ")";
    case 3: return "X " + sub();
    case 4: case 5: return "F " + sub();
    case 6: case 7: return "G " + sub();
    case 8: return "(" + sub() + " U " + sub() + ")";
    case 9: return "(" + sub() + " V " + sub() + ")";
    case 10: return "Y " + sub();
    case 11: return "Z " + sub();
    case 12: return "O " + sub();
    case 13: return "H " + sub();
    case 14: return "(" + sub() + " S " + sub() + ")";
    default: return "(" + sub() + " T " + sub() + ")";
  }
}

std::string model(std::mt19937& rng) {
  std::string m = "MODULE main\nVAR a : boolean; b : boolean; c : boolean;\nIVAR i : boolean;\nASSIGN\n";
  for (const char* v : kVars) {
    if (rng() % 4 != 0) m += std::string("init(") + v + ") := " + (rng() % 2 ? "TRUE" : "FALSE") + ";\n";
    if (rng() % 5 != 0) m += std::string("next(") + v + ") := " + bool_expr(rng, true, 2) + ";\n";
  }
  if (rng() % 4 == 0) m += "JUSTICE " + bool_expr(rng, false, 1) + "\n";
  return m;
}

using e2e::false_bound;
using e2e::occurrences;
using e2e::section;
using e2e::verdict;

TEST(BmcCrossE2E, SatEnginesAgreeWithTheBddEngine) {
  const int models = std::getenv("KORLIX_SLOW") != nullptr ? 300 : 40;
  std::mt19937 rng(1812);
  const std::string dir = e2e::make_temp_dir();
  int ltl_false = 0, ltl_true = 0, inv_false = 0, inv_true = 0;
  for (int round = 0; round < models; ++round) {
    const std::string m = model(rng);
    e2e::write_file(dir + "/r.smv", m);
    std::string script = "read_model -i " + dir + "/r.smv\nflatten_hierarchy\nencode_variables\nbuild_boolean_model\n"
                         "bmc_setup\nbuild_model\n";
    std::vector<std::string> ltls, invs;
    for (int p = 0; p < 3; ++p) {
      ltls.push_back(ltl(rng, 3));
      script += e2e::ltl_engines_script("@@L" + std::to_string(p), ltls.back(), 10, 40);
    }
    for (int p = 0; p < 2; ++p) {
      invs.push_back(bool_expr(rng, false, 2));
      const std::string f = "-p \"" + invs.back() + "\"";
      const std::string tag = "@@I" + std::to_string(p);
      for (int s = 0; s < 3; ++s)
        script += "echo " + tag + "bdd" + std::to_string(s) + "\ncheck_invar -s " +
                  (s == 0 ? "forward" : s == 1 ? "backward" : "forward-backward") + " " + f + "\n";
      script += "echo " + tag + "es\ncheck_invar_bmc -a een-sorensson -k 12 " + f + "\n";
      script += "echo " + tag + "zz\ncheck_invar_bmc_inc -a zigzag -k 12 " + f + "\n";
      script += "echo " + tag + "dual\ncheck_invar_bmc_inc -a dual -s forward -k 12 " + f + "\n";
      script += "echo " + tag + "fals\ncheck_invar_bmc_inc -a falsification -k 12 " + f + "\n";
    }
    script += "echo @@X\nexecute_traces -a -e sat\nexecute_traces -a -e bdd\n";
    /* classic induction last: the trace of a failed induction step does not
       start in an initial state */
    for (size_t p = 0; p < invs.size(); ++p)
      script += "echo @@I" + std::to_string(p) + "classic\ncheck_invar_bmc -p \"" + invs[p] + "\"\n";
    script += "quit\n";
    const e2e::RunResult r = e2e::run_script("vamor", script);
    ASSERT_EQ(r.status, 0) << m << r.out << r.err;
    const std::string where = "round " + std::to_string(round) + "\n" + m;
    for (size_t p = 0; p < ltls.size(); ++p) {
      const std::string tag = "@@L" + std::to_string(p);
      const std::string what = where + "LTLSPEC " + ltls[p] + "\n";
      const int bdd = verdict(section(r.out, tag + "bdd"));
      ASSERT_NE(bdd, -1) << what << r.out;
      const int bound = false_bound(section(r.out, tag + "bmc"));
      EXPECT_EQ(false_bound(section(r.out, tag + "inc")), bound) << what;
      EXPECT_EQ(false_bound(section(r.out, tag + "sbmc")), bound) << what;
      EXPECT_EQ(verdict(section(r.out, tag + "sbmcc")), bdd) << what << section(r.out, tag + "sbmcc");
      if (bdd == 1) {
        EXPECT_EQ(bound, -1) << what;
      }
      (bdd == 1 ? ltl_true : ltl_false)++;
    }
    for (size_t p = 0; p < invs.size(); ++p) {
      const std::string tag = "@@I" + std::to_string(p);
      const std::string what = where + "INVARSPEC " + invs[p] + "\n";
      const int bdd = verdict(section(r.out, tag + "bdd0"));
      ASSERT_NE(bdd, -1) << what << r.out;
      for (const char* s : {"bdd1", "bdd2", "es", "zz", "dual"})
        EXPECT_EQ(verdict(section(r.out, tag + s)), bdd) << what << s << "\n" << section(r.out, tag + s);
      for (const char* s : {"classic", "fals"}) {
        const int v = verdict(section(r.out, tag + s));
        if (v != -1) {
          EXPECT_EQ(v, bdd) << what << s;
        }
      }
      (bdd == 1 ? inv_true : inv_false)++;
    }
    const std::string traces = section(r.out, "@@X");
    const int made = occurrences(r.out.substr(0, r.out.find("@@X")), "-- as demonstrated by the following execution sequence");
    EXPECT_EQ(occurrences(traces, "execution completed successfully."), 2 * made) << where << traces;
  }
  EXPECT_GT(ltl_false, models / 2);
  EXPECT_GT(ltl_true, models / 4);
  EXPECT_GT(inv_false, models / 4);
  EXPECT_GT(inv_true, models / 4);
}

}  // namespace
