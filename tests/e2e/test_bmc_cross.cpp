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

/* the text after the marker line up to the next marker */
std::string section(const std::string& out, const std::string& marker) {
  const size_t at = out.find(marker + " \n");
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size() + 2; /* echo ends its line with a blank */
  const size_t to = out.find("\n@@", from);
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from + 1);
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/* 1 true, 0 false, -1 no verdict */
int verdict(const std::string& s) {
  if (s.find(" is false\n") != std::string::npos) return 0;
  if (s.find(" is true\n") != std::string::npos) return 1;
  return -1;
}

/* the bound of the counterexample of a per-bound run (bounds from 0) */
int false_bound(const std::string& s) {
  if (verdict(s) != 0) return -1;
  return occurrences(s.substr(0, s.find(" is false\n")), "-- no counterexample found with bound ");
}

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
      const std::string f = "-p \"" + ltls.back() + "\"";
      const std::string tag = "@@L" + std::to_string(p);
      script += "echo " + tag + "bdd\ncheck_ltlspec " + f + "\n";
      script += "echo " + tag + "bmc\ncheck_ltlspec_bmc -k 10 " + f + "\n";
      script += "echo " + tag + "inc\ncheck_ltlspec_bmc_inc -k 10 " + f + "\n";
      script += "echo " + tag + "sbmc\ncheck_ltlspec_sbmc -k 10 " + f + "\n";
      script += "echo " + tag + "sbmcc\ncheck_ltlspec_sbmc_inc -c -k 40 " + f + "\n";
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
