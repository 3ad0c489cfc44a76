// Integer arithmetic of the model language near and past the 32-bit limits,
// through vamor's BDD invariant check and its SAT-based one (een-sorensson
// BMC), judged by z3 over exact integers. A verdict "true" must hold for
// every value of the variable, a "false" must come with a value for which
// the property is false; an overflow error is right only when some
// subterm's exact value lies outside the 32-bit integers for some value of
// the variable.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

struct Property {
  std::string smv;                    // in the model language
  std::string smt;                    // the same over z3's exact integers
  std::vector<std::string> subterms;  // the arithmetic subterms, as SMT
};

std::string smt_number(long long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }

struct Generator {
  std::mt19937 rng;
  explicit Generator(unsigned seed) : rng(seed) {}

  std::pair<std::string, std::string> leaf() {
    static const long long constants[] = {1, 2, 3, 7, 1000, 46340, 46341, 50000, 65536, 1000000000, 2147483647};
    if (rng() % 3 == 0) return {"n", "n"};
    const long long c = constants[rng() % 11];
    return {std::to_string(c), std::to_string(c)};
  }

  std::pair<std::string, std::string> term(Property& p, int depth) {
    if (depth == 0 || rng() % 4 == 0) return leaf();
    auto [la, sa] = term(p, depth - 1);
    if (rng() % 6 == 0) {
      const std::string s = "(- " + sa + ")";
      p.subterms.push_back(s);
      return {"(- " + la + ")", s};
    }
    auto [lb, sb] = term(p, depth - 1);
    static const char* const ops[] = {"+", "-", "*"};
    const char* op = ops[rng() % 3];
    const std::string s = std::string("(") + op + " " + sa + " " + sb + ")";
    p.subterms.push_back(s);
    return {"(" + la + " " + op + " " + lb + ")", s};
  }

  Property property() {
    Property p;
    auto [l, s] = term(p, 3);
    static const char* const rels[] = {">=", ">", "<=", "<"};
    const char* rel = rels[rng() % 4];
    const long long k = rng() % 2 ? 0 : static_cast<long long>(rng() % 2000000000) - 1000000000;
    p.smv = l + " " + rel + " " + std::to_string(k);
    if (k < 0) p.smv = l + " " + rel + " -" + std::to_string(-k);
    p.smt = std::string("(") + rel + " " + s + " " + smt_number(k) + ")";
    return p;
  }
};

std::string z3(const std::string& dir, const std::string& script) {
  static int files = 0;
  const std::string path = dir + "/q" + std::to_string(++files) + ".smt2";
  e2e::write_file(path, script);
  std::string out;
  if (FILE* pipe = popen(("timeout 60 z3 " + path + " 2>&1").c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
  }
  return out.substr(0, out.find('\n'));
}

// What vamor says about the invariant with one engine: "true", "false" (with
// the counterexample's value of n), "overflow", or the whole output.
std::string verdict(const std::string& out, long long* cex) {
  if (out.find("Integer overflow: ") != std::string::npos) return "overflow";
  if (std::regex_search(out, std::regex("invariant .* is true"))) return "true";
  std::smatch m;
  if (std::regex_search(out, std::regex("invariant .* is false")) &&
      std::regex_search(out, m, std::regex("n = (-?[0-9]+)"))) {
    *cex = std::stoll(m[1]);
    return "false";
  }
  return out;
}

}  // namespace

TEST(IntArithDifferential, VerdictsAgreeWithExactIntegers) {
  if (std::system("command -v z3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "z3 not installed";
  const std::string dir = e2e::make_temp_dir();
  Generator gen(59);
  const int lo = -3, hi = 3;
  const std::string range = "(assert (<= " + smt_number(lo) + " n " + std::to_string(hi) + "))\n";
  int overflows = 0, trues = 0, falses = 0;
  for (int round = 0; round < 30; ++round) {
    const Property p = gen.property();
    const std::string model = dir + "/m" + std::to_string(round) + ".smv";
    e2e::write_file(model, "MODULE main\nVAR n : " + std::to_string(lo) + ".." + std::to_string(hi) +
                               ";\nASSIGN next(n) := n;\n\nINVARSPEC " + p.smv + "\n");
    std::string can_overflow = "(assert (or false";
    for (const std::string& s : p.subterms) can_overflow += " (> " + s + " 2147483647) (< " + s + " (- 2147483648))";
    can_overflow += "))\n";
    const bool overflow_possible =
        z3(dir, "(declare-fun n () Int)\n" + range + can_overflow + "(check-sat)\n") == "sat";
    const std::pair<const char*, const char*> engines[] = {{"go", "check_invar"},
                                                           {"go_bmc", "check_invar_bmc -a een-sorensson"}};
    for (const auto& [setup, check] : engines) {
      const std::string script = "read_model -i " + model + "\n" + setup + "\n" + check + "\nquit\n";
      const e2e::RunResult r = e2e::run_script("vamor", script);
      long long cex = 0;
      const std::string v = verdict(r.out + r.err, &cex);
      const std::string what = std::string(check) + " on INVARSPEC " + p.smv;
      if (v == "overflow") {
        ++overflows;
        EXPECT_TRUE(overflow_possible) << what << ": an overflow reported where none can happen";
        continue;
      }
      // Without an overflow report, the verdict must be exact.
      if (v == "true") {
        ++trues;
        EXPECT_EQ(z3(dir, "(declare-fun n () Int)\n" + range + "(assert (not " + p.smt + "))\n(check-sat)\n"),
                  "unsat")
            << what << ": true, but some n in range violates it";
      } else if (v == "false") {
        ++falses;
        EXPECT_TRUE(lo <= cex && cex <= hi) << what;
        EXPECT_EQ(z3(dir, "(declare-fun n () Int)\n(assert (= n " + smt_number(cex) + "))\n(assert " + p.smt +
                              ")\n(check-sat)\n"),
                  "unsat")
            << what << ": false with n = " << cex << ", where it holds";
      } else {
        ADD_FAILURE() << what << ": no verdict\n" << v;
      }
    }
  }
  // The generator reaches all three outcomes.
  EXPECT_GT(overflows, 0);
  EXPECT_GT(trues, 0);
  EXPECT_GT(falses, 0);
}

// The reported cases: each is an error naming the file and the property's
// line, from both engines, never a verdict.
TEST(IntArithDifferential, OverflowIsAnErrorWithFileAndLine) {
  const std::string dir = e2e::make_temp_dir();
  const std::pair<const char*, const char*> cases[] = {
      {"n * 1000000000 >= 0", "Integer overflow: 3 * 1000000000 does not fit in 32 bits"},
      {"50000 * 50000 > 0", "Integer overflow: 50000 * 50000 does not fit in 32 bits"},
      {"2147483647 + 1 > 0", "Integer overflow: 2147483647 + 1 does not fit in 32 bits"},
      {"-(-2147483647 - 1) > 0", "Integer overflow: -(-2147483648) does not fit in 32 bits"},
  };
  for (const auto& [property, message] : cases) {
    const std::string model = dir + "/m.smv";
    e2e::write_file(model, std::string("MODULE main\nVAR n : 0..3;\n\nINVARSPEC ") + property + "\n");
    for (const char* engine : {"", "-bmc"}) {
      std::vector<std::string> args;
      if (*engine) args.push_back(engine);
      args.push_back(model);
      const e2e::RunResult r = e2e::run("vamor", args);
      EXPECT_NE(r.err.find("file " + model + ": line 4: " + message), std::string::npos)
          << property << " " << engine << "\n" << r.err;
      EXPECT_EQ(r.out.find("-- invariant"), std::string::npos) << property << " " << engine << "\n" << r.out;
      EXPECT_EQ(r.status, 1) << property << " " << engine;
    }
  }
  // the line is the one of the expression that overflows
  const std::pair<const char*, const char*> placed[] = {
      {"DEFINE d := 2147483647 + n;\nINVARSPEC d > 0\n", "line 3: Integer overflow: 2147483647 + 3"},
      {"INIT n * 2147483647 >= 0\nINVARSPEC n >= 0\n", "line 3: Integer overflow: 3 * 2147483647"},
      {"ASSIGN next(n) := (n * 1000000000) mod 4;\nINVARSPEC n >= 0\n", "line 3: Integer overflow: 3 * 1000000000"},
  };
  for (const auto& [text, message] : placed) {
    const std::string model = dir + "/p.smv";
    e2e::write_file(model, std::string("MODULE main\nVAR n : 0..3;\n") + text);
    const e2e::RunResult r = e2e::run("vamor", {model});
    EXPECT_NE(r.err.find("file " + model + ": " + message), std::string::npos) << text << "\n" << r.err;
    EXPECT_EQ(r.status, 1) << text;
  }
}
