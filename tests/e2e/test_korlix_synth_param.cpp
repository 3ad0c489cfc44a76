// korlix_synth_param end to end on the parametric heater
// (tests/e2e/korlix/param/heater_param_h.smv, whose comments argue its
// regions). Each printed region is judged by z3 on the heater's dense-time
// semantics written out by hand (time elapses by any d >= 0 under the mode's
// rate, the mode invariant holding at both ends, which suffices for these
// constant rates; switches keep x): the region leaves an initial state, no
// path of a few steps from inside it violates the property, and every
// sampled parameter value outside it has such a path. The command's errors
// are checked for their messages and status.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

const std::string kPipeline =
    "korlix_untime_network -m timed\nkorlix_async2sync_network\nkorlix_net2mono\n";

std::string fixture() { return test_util::source_dir() + "/tests/e2e/korlix/param/heater_param_h.smv"; }

// The commands run as a script: a command that returns non-zero aborts it.
e2e::RunResult korlix(const std::string& commands, bool pipeline = true) {
  return e2e::run_script("korlix", "korlix_read_model -i " + fixture() + "\nkorlix_compile_model\n" +
                                       (pipeline ? kPipeline : "") + commands + "\nquit\n");
}

// What the last command returned: 1 when it aborted the script.
int status(const e2e::RunResult& r) { return r.err.find("aborting 'source ") != std::string::npos ? 1 : 0; }

// The region printed after "Synthetized region".
std::string region_of(const std::string& out) {
  const std::string head = "Synthetized region\n";
  size_t p = out.find(head);
  if (p == std::string::npos) return "";
  p += head.size();
  return out.substr(p, out.find('\n', p) - p);
}

// The printed (infix) region as an SMT-LIB term: identifiers become quoted
// symbols, rationals a/b become (/ a b).
class Infix {
 public:
  explicit Infix(const std::string& text) : s_(text) {}
  std::string parse() {
    std::string t = implication();
    skip();
    if (pos_ != s_.size()) ok_ = false;
    return t;
  }
  bool ok() const { return ok_; }

 private:
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(const std::string& op) {
    skip();
    if (s_.compare(pos_, op.size(), op) != 0) return false;
    // "<" must not take the start of "<=" or "<->", "-" not of "->".
    if ((op == "<" || op == "-") && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '=' || s_[pos_ + 1] == '>' ||
                                                           (op == "<" && s_[pos_ + 1] == '-')))
      return false;
    if (op == ">" && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') return false;
    pos_ += op.size();
    return true;
  }
  std::string implication() {
    std::string a = disjunction();
    if (eat("<->")) return "(= " + a + " " + implication() + ")";
    if (eat("->")) return "(=> " + a + " " + implication() + ")";
    return a;
  }
  std::string disjunction() {
    std::string a = conjunction();
    while (eat("|")) a = "(or " + a + " " + conjunction() + ")";
    return a;
  }
  std::string conjunction() {
    std::string a = comparison();
    while (eat("&")) a = "(and " + a + " " + comparison() + ")";
    return a;
  }
  std::string comparison() {
    std::string a = sum();
    for (const char* op : {"<=", ">=", "!=", "=", "<", ">"}) {
      if (!eat(op)) continue;
      std::string b = sum();
      if (std::string(op) == "!=") return "(not (= " + a + " " + b + "))";
      return "(" + std::string(op) + " " + a + " " + b + ")";
    }
    return a;
  }
  std::string sum() {
    std::string a = product();
    for (;;) {
      if (eat("+")) {
        a = "(+ " + a + " " + product() + ")";
      } else if (eat("-")) {
        a = "(- " + a + " " + product() + ")";
      } else {
        return a;
      }
    }
  }
  std::string product() {
    std::string a = unary();
    while (eat("*")) a = "(* " + a + " " + unary() + ")";
    return a;
  }
  std::string unary() {
    if (eat("!")) return "(not " + unary() + ")";
    if (eat("-")) return "(- " + unary() + ")";
    if (eat("(")) {
      std::string a = implication();
      if (!eat(")")) ok_ = false;
      return a;
    }
    skip();
    size_t start = pos_;
    if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
      std::string n = s_.substr(start, pos_ - start);
      if (n.find('.') == std::string::npos) n += ".0";
      if (eat("/")) return "(/ " + n + " " + unary() + ")";
      return n;
    }
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                s_[pos_] == '.'))
      ++pos_;
    std::string id = s_.substr(start, pos_ - start);
    if (id.empty()) {
      ok_ = false;
      return "?";
    }
    if (id == "TRUE") return "true";
    if (id == "FALSE") return "false";
    return "|" + id + "|";
  }

  std::string s_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The heater's paths of kSteps steps over x_k, on_k, with the parameters
// |h.th| and |h.cutoff|; `bad` is x > 25 at some step.
constexpr int kSteps = 4;

std::string heater_paths() {
  std::string s = "(declare-const |h.th| Real)\n(declare-const |h.cutoff| Bool)\n";
  for (int k = 0; k <= kSteps; ++k) {
    const std::string n = std::to_string(k);
    s += "(declare-const x" + n + " Real)\n(declare-const on" + n + " Bool)\n(declare-const d" + n + " Real)\n";
  }
  s += "(define-fun paths () Bool (and (= x0 20.0) on0 (<= 20.0 |h.th|) (<= |h.th| 30.0)";
  for (int k = 0; k <= kSteps; ++k) {
    const std::string x = "x" + std::to_string(k), on = "on" + std::to_string(k);
    s += " (=> " + on + " (<= " + x + " |h.th|)) (=> (and " + on + " |h.cutoff|) (<= " + x + " 22.0)) (=> (not " +
         on + ") (>= " + x + " 18.0))";
    if (k == kSteps) continue;
    const std::string x1 = "x" + std::to_string(k + 1), on1 = "on" + std::to_string(k + 1),
                      d = "d" + std::to_string(k);
    s += " (or (and (>= " + d + " 0.0) (= " + on1 + " " + on + ") (= " + x1 + " (ite " + on + " (+ " + x + " " + d +
         ") (- " + x + " " + d + "))))";
    s += " (and (not " + on + ") " + on1 + " (= " + x1 + " " + x + "))";
    s += " (and " + on + " (not " + on1 + ") (= " + x1 + " " + x + ")))";
  }
  s += "))\n(define-fun bad () Bool (or";
  for (int k = 0; k <= kSteps; ++k) s += " (> x" + std::to_string(k) + " 25.0)";
  return s + "))\n";
}

std::string z3(const std::string& dir, const std::string& script) {
  static int n = 0;
  const std::string path = dir + "/judge" + std::to_string(++n) + ".smt2";
  e2e::write_file(path, script);
  e2e::RunResult r = e2e::run("/usr/bin/z3", {path});
  std::string out = r.out;
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// A sample fixes the run's parameters only (the others are left to init);
// it is an SMT-LIB assertion.
void judge(const std::string& dir, const std::string& printed, const std::vector<std::string>& samples) {
  Infix in(printed);
  const std::string region = in.parse();
  ASSERT_TRUE(in.ok()) << printed;
  const std::string base = heater_paths() + "(define-fun region () Bool " + region + ")\n";
  EXPECT_EQ(z3(dir, base + "(assert (and paths region))\n(check-sat)\n"), "sat") << printed;
  EXPECT_EQ(z3(dir, base + "(assert (and paths region bad))\n(check-sat)\n"), "unsat") << printed;
  for (const std::string& v : samples) {
    const std::string fixed = base + "(assert " + v + ")\n";
    if (z3(dir, fixed + "(assert region)\n(check-sat)\n") == "sat") continue;
    EXPECT_EQ(z3(dir, fixed + "(assert (and paths bad))\n(check-sat)\n"), "sat")
        << printed << ": " << v << " lies outside the region but is safe";
  }
}

const std::vector<std::string> kThSamples = {"(= |h.th| 20.0)", "(= |h.th| 25.0)", "(= |h.th| 25.5)",
                                             "(= |h.th| 30.0)"};
const std::vector<std::string> kCutoffSamples = {"|h.cutoff|", "(not |h.cutoff|)"};

std::vector<std::string> both_samples() {
  std::vector<std::string> out;
  for (const std::string& a : kThSamples)
    for (const std::string& b : kCutoffSamples) out.push_back("(and " + a + " " + b + ")");
  return out;
}

TEST(KorlixSynthParam, RegionsAreSafeAndTheirComplementsFail) {
  const std::string dir = e2e::make_temp_dir();
  struct Run {
    const char* args;
    int prop;
    std::vector<std::string> samples;
  } runs[] = {{"-a h.th", 0, kThSamples},
              {"-a h.cutoff", 0, kCutoffSamples},
              {"-a h.th -a h.cutoff", 0, both_samples()},
              {"-a h.cutoff -a h.th", 1, {}}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.args);
    e2e::RunResult r = korlix("korlix_synth_param -n " + std::to_string(run.prop) + " " + run.args);
    ASSERT_EQ(status(r), 0) << r.out << r.err;
    const std::string printed = region_of(r.out);
    ASSERT_FALSE(printed.empty()) << r.out << r.err;
    // Property 1 holds for every value: the region is the whole space.
    if (run.prop == 1) {
      EXPECT_EQ(printed, "TRUE");
      continue;
    }
    judge(dir, printed, run.samples);
  }
}

TEST(KorlixSynthParam, RegionGoesToTheFileOfO) {
  const std::string dir = e2e::make_temp_dir();
  e2e::RunResult r = korlix("korlix_synth_param -n 0 -a h.th -o " + dir + "/region.txt");
  ASSERT_EQ(status(r), 0) << r.out << r.err;
  EXPECT_EQ(region_of(r.out), "") << "the region belongs in the file";
  const std::string text = e2e::read_file(dir + "/region.txt");
  ASSERT_EQ(text.rfind("Synthetized region\n", 0), 0u) << text;
  judge(dir, region_of(text), kThSamples);
}

TEST(KorlixSynthParam, ErrorsAreReportedAndReturnOne) {
  struct Case {
    const char* command;
    const char* message;
    bool pipeline;
  } cases[] = {
      {"korlix_synth_param -a h.th", "Error, no invariant property was set for parameter synthesis!", true},
      {"korlix_synth_param -n 0", "Error, no parameter was given for parameter synthesis!", true},
      {"korlix_synth_param -n 7 -a h.th", "No properties at the given index 7!", true},
      {"korlix_synth_param -n 0 -a h.x", "The parameter h.x is not a frozen variable of the model.\n"
                                         "An error occurred synthetizing the region.", true},
      {"korlix_synth_param -n 0 -a \"h.th +\"", "Error parsing the expression h.th +", true},
      {"korlix_synth_param -n 0 -a h.th -o /nonexistent/r.txt",
       "An error occurred opening the file /nonexistent/r.txt for writing.", true},
      {"korlix_synth_param -n 0 -a h.th", "The discrete state machine must be built before!", false},
      {"korlix_synth_param -h", "usage: korlix_synth_param", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    e2e::RunResult r = korlix(c.command, c.pipeline);
    EXPECT_EQ(status(r), 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Synthetized region"), std::string::npos) << r.out;
  }
}

}  // namespace
