// The framework's default batch routine: "vamor m.smv" reads, flattens,
// encodes, builds and checks every property of the model, printing the
// verdicts and counterexamples.  Counterexamples are replayed against the
// model's own transition function written here.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace {

const char* const kGolden =
    "MODULE main\n"
    "VAR x : 0..7; b : boolean;\n"
    "ASSIGN init(x):=0; next(x):=(x+1) mod 8; init(b):=FALSE; next(b):=!b;\n"
    "SPEC AG x<8\n"
    "SPEC AG x!=5\n"
    "LTLSPEC G F x=0\n"
    "LTLSPEC G x!=5\n"
    "INVARSPEC x!=5\n"
    "COMPUTE MIN[x=0, x=5]\n";

struct State {
  int x = -1;
  int b = -1;
};

// The states of the counterexample that follows `from` in the output, each
// completed from the previous one (traces print only what changed).
std::vector<State> trace_after(const std::string& out, size_t from) {
  std::vector<State> states;
  from = out.find("execution sequence", from);
  if (from == std::string::npos) return states;
  const size_t end = out.find("\n-- ", from);
  const std::string text = out.substr(from, end == std::string::npos ? std::string::npos : end - from);
  std::regex line(R"((-> State: \d+\.\d+ <-)|(    x = (\d+))|(    b = (TRUE|FALSE)))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) states.push_back(states.empty() ? State{} : states.back());
    else if ((*it)[2].matched && !states.empty()) states.back().x = std::stoi((*it)[3]);
    else if ((*it)[4].matched && !states.empty()) states.back().b = (*it)[5] == "TRUE";
  }
  return states;
}

// A path of the model: initial state, then each step by the assignments.
void expect_path_of_model(const std::vector<State>& states) {
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0].x, 0);
  EXPECT_EQ(states[0].b, 0);
  for (size_t i = 1; i < states.size(); ++i) {
    EXPECT_EQ(states[i].x, (states[i - 1].x + 1) % 8) << "step " << i;
    EXPECT_EQ(states[i].b, 1 - states[i - 1].b) << "step " << i;
  }
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", kGolden);
  }
  e2e::RunResult vamor(std::vector<std::string> args) {
    args.push_back("m.smv");
    return e2e::run("vamor", args, "", {}, dir);
  }
  std::string dir;
};

TEST_F(BatchTest, ChecksEveryPropertyWithCounterexamples) {
  auto r = vamor({});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& out = r.out;
  const std::vector<std::string> verdicts = {
      "-- specification AG x < 8  is true",  "-- specification AG x != 5  is false",
      "-- the result of MIN [ x = 0 , x = 5 ]  is 5",  "-- specification  G ( F x = 0)  is true",
      "-- specification  G x != 5  is false", "-- invariant x != 5  is false"};
  size_t at = 0;
  for (const std::string& v : verdicts) {
    const size_t found = out.find(v, at);
    ASSERT_NE(found, std::string::npos) << v << "\n" << out;
    at = found;
  }
  // Each false property has its counterexample, a path of the model that
  // reaches x = 5.
  for (const char* v : {"-- specification AG x != 5  is false", "-- specification  G x != 5  is false",
                        "-- invariant x != 5  is false"}) {
    const size_t found = out.find(v);
    SCOPED_TRACE(v);
    EXPECT_EQ(out.find("-- as demonstrated by the following execution sequence", found), out.find('\n', found) + 1);
    std::vector<State> states = trace_after(out, found);
    expect_path_of_model(states);
    bool reaches = false;
    for (const State& s : states) reaches = reaches || s.x == 5;
    EXPECT_TRUE(reaches);
  }
  // The CTL counterexample is the shortest: six states, x = 5 last.
  std::vector<State> ctl = trace_after(out, out.find("-- specification AG x != 5  is false"));
  ASSERT_EQ(ctl.size(), 6u);
  EXPECT_EQ(ctl.back().x, 5);
  EXPECT_NE(out.find("-> State: 1.1 <-"), std::string::npos);
}

// The cone of influence changes how the machines are built, never the
// verdicts.
TEST_F(BatchTest, SameVerdictsWithConeOfInfluence) {
  auto plain = vamor({"-dcx"});
  auto coi = vamor({"-dcx", "-coi"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(coi.status, 0) << coi.err;
  std::regex verdict(R"(-- .* is (true|false|\d+))");
  auto verdicts = [&](const std::string& text) {
    std::vector<std::string> v;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), verdict); it != std::sregex_iterator(); ++it)
      v.push_back(it->str());
    return v;
  };
  EXPECT_EQ(verdicts(plain.out).size(), 6u) << plain.out;
  EXPECT_EQ(verdicts(coi.out), verdicts(plain.out));
  EXPECT_EQ(plain.out.find("execution sequence"), std::string::npos);
}

TEST_F(BatchTest, OnePropertyListingAndIgnoredKinds) {
  auto one = vamor({"-n", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("-- specification AG x != 5  is false"), std::string::npos);
  EXPECT_EQ(one.out.find("AG x < 8"), std::string::npos);
  auto bad = vamor({"-n", "6"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("Error: property index \"6\" is not valid (must be in the range [0,5])."),
            std::string::npos)
      << bad.err;
  auto list = vamor({"-lp"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("005 :x != 5"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("is false"), std::string::npos);
  auto ltl_only = vamor({"-is", "-ic", "-ii"});
  ASSERT_EQ(ltl_only.status, 0) << ltl_only.err;
  EXPECT_EQ(ltl_only.out.find("-- specification AG"), std::string::npos);
  EXPECT_EQ(ltl_only.out.find("-- invariant"), std::string::npos);
  EXPECT_NE(ltl_only.out.find("-- specification  G x != 5  is false"), std::string::npos);
}

TEST_F(BatchTest, UnreadableModelFails) {
  auto r = e2e::run("vamor", {"missing.smv"}, "", {}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.smv"), std::string::npos) << r.err;
}

// A property that does not type-check stops the flow before any check.
TEST_F(BatchTest, IllTypedPropertyStopsTheFlow) {
  e2e::write_file(dir + "/m.smv", std::string(kGolden) + "INVARSPEC x + 1\n");
  auto r = vamor({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not correct or not well typed"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("-- specification"), std::string::npos);
}

}  // namespace

namespace {

// With -bmc the LTL and invariant properties go to bounded model checking;
// a CTL property asked for by index is refused.
TEST_F(BatchTest, BoundedModelCheckingMode) {
  auto r = vamor({"-bmc", "-bmc_length", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("-- specification  G x != 5    is false"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("-- specification AG"), std::string::npos);
  EXPECT_EQ(r.out.find("MIN"), std::string::npos);
  std::vector<State> states = trace_after(r.out, r.out.find("G x != 5    is false"));
  expect_path_of_model(states);
  auto ctl = vamor({"-bmc", "-n", "0"});
  EXPECT_EQ(ctl.status, 1);
  EXPECT_NE(ctl.err.find("Error: only LTL, PSL and INVAR properties can be checked in BMC mode\n"),
            std::string::npos)
      << ctl.err;
  auto bad = vamor({"-bmc", "-n", "9"});
  EXPECT_EQ(bad.status, 1);
}

}  // namespace

namespace {

// The batch routine writes the Boolean model (-obm) and, after the final
// reordering (-reorder), the variable order (-o), and still succeeds.
TEST(Batch, WritesTheBooleanModelAndTheOrder) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kGolden);
  e2e::RunResult r = e2e::run("vamor", {"-obm", "b.smv", "-reorder", "-o", "o.ord", "m.smv"}, "", {}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(e2e::read_file(dir + "/b.smv").find("-- Flattened Boolean FSM model  generated from m.smv"),
            std::string::npos);
  EXPECT_NE(e2e::read_file(dir + "/o.ord").find("x."), std::string::npos);
  // the Boolean model gives the same verdicts in batch mode
  e2e::RunResult rb = e2e::run("vamor", {"b.smv"}, "", {}, dir);
  EXPECT_EQ(rb.status, 0) << rb.err;
  auto verdicts = [](const std::string& out) {
    std::string v;
    for (size_t p = 0; (p = out.find(" is ", p)) != std::string::npos; ++p)
      if (out.compare(p, 8, " is true") == 0 || out.compare(p, 9, " is false") == 0) v += out[p + 4];
    return v;
  };
  EXPECT_EQ(verdicts(r.out), verdicts(rb.out)) << r.out << rb.out;
  EXPECT_EQ(verdicts(r.out).size(), 5u) << r.out;
}

}  // namespace
