// The Boolean and cone-of-influence writers of vamor, end to end: every
// written model is read back in a fresh process and checked with the BDD
// engine; its verdicts must be those of the original model, and every
// counterexample of the written model must execute on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include "e2e/e2e_util.h"
#include "e2e/term_graph.h"

namespace {

// Models with scalars, words, ranges, arrays, inputs, frozen variables,
// constraints, fairness and independent parts (so that cones differ).
const char* const kModels[] = {
    // enumerations, words, ranges, a non-deterministic choice, justice
    "MODULE main\n"
    "VAR s : {idle, busy, done}; w : unsigned word[3]; b : boolean; r : 0..5; y : 0..3;\n"
    "IVAR go : boolean;\n"
    "ASSIGN init(s) := idle;\n"
    "  next(s) := case s = idle & go : busy; s = busy : done; TRUE : {idle, s}; esac;\n"
    "  init(w) := 0ud3_0; next(w) := w + 0ud3_1;\n"
    "  init(r) := 0; next(r) := (r + 1) mod 6; next(b) := !b;\n"
    "  init(y) := 0; next(y) := {y, (y + 1) mod 4};\n"
    "DEFINE d := w > 0ud3_4;\n"
    "FAIRNESS s = done\n"
    "FAIRNESS y = 3\n"
    "CTLSPEC AF y = 3\n"
    "LTLSPEC F y = 3\n"
    "CTLSPEC AG (s = done -> AF s = idle)\n"
    "CTLSPEC NAME p1 := EF (w = 0ud3_7 & r = 5)\n"
    "CTLSPEC AG (d -> EX !d)\n"
    "INVARSPEC r < 6\n"
    "INVARSPEC NAME inv2 := s != done | w != 0ud3_2\n"
    "LTLSPEC G F b\n"
    "LTLSPEC G (go -> X s = busy)\n",
    // signed words, a frozen variable, constraints, justice and compassion
    "MODULE main\n"
    "VAR x : signed word[4]; k : 1..3; t : boolean; a : array 0..2 of boolean; g : boolean;\n"
    "FROZENVAR f : boolean;\n"
    "INIT x = 0sd4_0 & !t\n"
    "INVAR a[0] | a[1] | a[2] | k != 2\n"
    "TRANS next(x) = (f ? x + 0sd4_1 : x - 0sd4_1)\n"
    "TRANS next(t) = !t\n"
    "ASSIGN init(a[0]) := TRUE; next(a[0]) := a[2]; next(a[1]) := a[0]; next(a[2]) := a[1];\n"
    "  next(k) := case k = 3 : 1; TRUE : k + 1; esac;\n"
    "JUSTICE t\n"
    "COMPASSION (k = 1, k = 3)\n"
    "COMPASSION (k = 2, g)\n"
    "LTLSPEC G F g\n"
    "CTLSPEC AG (x < 0sd4_7 | x = 0sd4_7)\n"
    "CTLSPEC EG (k != 2)\n"
    "CTLSPEC AF (a[1] & a[2])\n"
    "INVARSPEC x >= 0sd4_0 | !f\n"
    "INVARSPEC a[0] | a[1] | a[2]\n"
    "LTLSPEC F G (k = 1)\n"
    "LTLSPEC G F t\n",
    // independent counters: cones of different sizes and shared cones
    "MODULE counter(limit)\n"
    "VAR v : 0..7;\n"
    "ASSIGN init(v) := 0; next(v) := case v >= limit : 0; TRUE : v + 1; esac;\n"
    "MODULE main\n"
    "VAR c1 : counter(3); c2 : counter(5); m : boolean; q : {p, r, z};\n"
    "ASSIGN init(m) := FALSE; next(m) := c1.v = 3 ? !m : m;\n"
    "  init(q) := p; next(q) := case c2.v = 5 : r; q = r : z; TRUE : q; esac;\n"
    "INVARSPEC c1.v <= 3\n"
    "INVARSPEC c2.v != 5\n"
    "INVARSPEC m -> c1.v != 7\n"
    "CTLSPEC AG EF c2.v = 0\n"
    "CTLSPEC AG (q = z -> AG q = z)\n"
    "LTLSPEC G (m -> F !m)\n"
    "LTLSPEC F q = z\n"
    "LTLSPEC G (c1.v = 2 -> X c1.v = 3)\n",
};

struct Verdict {
  std::string text;  // the property as the checker prints it
  bool holds;
};

// The "-- specification ... is true/false" and "-- invariant ..." lines.
std::vector<Verdict> verdicts(const std::string& out) {
  static const std::regex line(R"(^-- (specification|invariant) (.*) +is (true|false)$)");
  std::vector<Verdict> res;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) res.push_back({m[2].str(), m[3].str() == "true"});
  }
  return res;
}

const char* const kChecks =
    "check_ctlspec\ncheck_invar\ncheck_ltlspec\nexecute_traces -a -e bdd\nshow_property\nquit\n";

// The type and status of every property by index, from show_property: the
// checkers take properties in an order of their own (by cone size), the
// database keeps the order of the model's text.
std::vector<std::string> statuses(const std::string& out) {
  static const std::regex line(R"(^  \[(\w+) +(True|False|Unchecked) .*\]$)");
  std::vector<std::string> res;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    // PSL properties are written as comments only
    if (std::regex_match(l, m, line) && m[1].str() != "PSL") res.push_back(m[1].str() + " " + m[2].str());
  }
  return res;
}

e2e::RunResult run(const std::string& dir, const std::string& script) {
  e2e::write_file(dir + "/s.cmd", script);
  return e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
}

// Every counterexample of the run executed on its model.
void expect_traces_execute(const e2e::RunResult& r, const std::string& what) {
  size_t shown = 0, executed = 0;
  for (size_t p = 0; (p = r.out.find("as demonstrated by", p)) != std::string::npos; ++p) ++shown;
  for (size_t p = 0; (p = r.out.find("execution completed successfully", p)) != std::string::npos; ++p)
    ++executed;
  EXPECT_EQ(shown, executed) << what << "\n" << r.out;
}

class BoolWriter : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// The Boolean model reads back and gives the verdicts of the scalar model,
// with the daggifier on and off.
TEST_P(BoolWriter, ReadsBackWithTheSameVerdicts) {
  const auto [index, dag] = GetParam();
  const std::string a = e2e::make_temp_dir(), b = e2e::make_temp_dir();
  e2e::write_file(a + "/m.smv", kModels[index]);
  const std::string opt = dag ? "" : "set daggifier_enabled 0\n";
  auto r1 = run(a, opt + "read_model -i m.smv\ngo\nbuild_boolean_model\nwrite_boolean_model -o " + b +
                       "/m.smv\n" + kChecks);
  ASSERT_EQ(r1.status, 0) << r1.err;
  const std::string written = e2e::read_file(b + "/m.smv");
  ASSERT_NE(written.find("-- Flattened Boolean FSM model  generated from m.smv"), std::string::npos) << written;
  // only Boolean variables are declared: no range, enumeration or word type
  EXPECT_EQ(written.find(" : {"), std::string::npos) << written;
  EXPECT_EQ(written.find(" word["), std::string::npos) << written;
  EXPECT_EQ(written.find(" : 0.."), std::string::npos) << written;
  auto r2 = run(b, std::string("read_model -i m.smv\ngo\n") + kChecks);
  ASSERT_EQ(r2.status, 0) << r2.err << written;
  const auto v1 = statuses(r1.out), v2 = statuses(r2.out);
  ASSERT_GE(v1.size(), 5u) << r1.out;
  EXPECT_TRUE(std::none_of(v1.begin(), v1.end(),
                           [](const std::string& v) { return v.find("Unchecked") != std::string::npos; }))
      << r1.out;
  EXPECT_EQ(v1, v2) << r1.out << "\n----\n" << r2.out << "\n----\n" << written;
  expect_traces_execute(r1, "scalar model");
  expect_traces_execute(r2, "Boolean model");
}

INSTANTIATE_TEST_SUITE_P(Models, BoolWriter,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Bool()));

// The models of the compile corpus that hold properties, with processes,
// parameters, arrays, words and PSL.
TEST(BoolWriterCorpus, CorpusReadsBackWithTheSameVerdicts) {
  for (const std::string& name : e2e::compile_corpus_models("p")) {
    const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + name + ".smv");
    const std::string a = e2e::make_temp_dir(), b = e2e::make_temp_dir();
    e2e::write_file(a + "/m.smv", text);
    auto r1 = run(a, "read_model -i m.smv\ngo\nbuild_boolean_model\nwrite_boolean_model -o " + b +
                         "/m.smv\n" + kChecks);
    if (r1.status != 0) {
      // a model the BDD engine cannot encode (e.g. unbounded integers) has
      // no Boolean model: the command must say so, not write one
      EXPECT_TRUE(e2e::read_file(b + "/m.smv").empty()) << name;
      continue;
    }
    auto r2 = run(b, std::string("read_model -i m.smv\ngo\n") + kChecks);
    ASSERT_EQ(r2.status, 0) << name << "\n" << r2.err << e2e::read_file(b + "/m.smv");
    EXPECT_EQ(statuses(r1.out), statuses(r2.out)) << name << "\n" << r1.out << r2.out;
    expect_traces_execute(r2, name);
  }
}

TEST(BoolWriterCommand, RefusalsLeaveTheFileAndUsage) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModels[0]);
  e2e::write_file(dir + "/keep.smv", "keep\n");
  // before the Boolean model exists: refused, the file is untouched
  auto r = e2e::run("vamor", {"-quiet", "-int"},
                    "read_model -i m.smv\ngo\nwrite_boolean_model -o keep.smv\necho -o st.txt $?\n"
                    "write_boolean_model -h\nquit\n",
                    {}, dir);
  EXPECT_NE(r.err.find("The boolean model must be built before."), std::string::npos) << r.err;
  EXPECT_EQ(e2e::read_file(dir + "/keep.smv"), "keep\n");
  EXPECT_NE(r.err.find("usage: write_boolean_model [-h] [-o filename]"), std::string::npos) << r.err;
  // the option names the file when -o is absent
  auto r2 = run(dir, "read_model -i m.smv\ngo\nbuild_boolean_model\n"
                     "set output_boolean_model_file opt.smv\nwrite_boolean_model\nquit\n");
  EXPECT_EQ(r2.status, 0) << r2.err;
  EXPECT_NE(e2e::read_file(dir + "/opt.smv").find("MODULE main"), std::string::npos);
}

// Named properties keep their names; the Boolean specification sections
// are an empty line, the keyword line and the expression with no ";".
TEST(BoolWriterCommand, SpecificationLayout) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModels[0]);
  auto r = run(dir, "set daggifier_enabled 0\nread_model -i m.smv\ngo\nbuild_boolean_model\n"
                    "write_boolean_model -o b.smv\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string b = e2e::read_file(dir + "/b.smv");
  EXPECT_NE(b.find("\nCTLSPEC\nNAME p1 := EF "), std::string::npos) << b;
  EXPECT_NE(b.find("\nINVARSPEC\nNAME inv2 := "), std::string::npos) << b;
  EXPECT_NE(b.find("FAIRNESS\n"), std::string::npos) << b;
  EXPECT_NE(b.find("CONSTANTS\n idle, busy, done ;"), std::string::npos) << b;
  // the scalar variables are named through their bits
  EXPECT_NE(b.find("DEFINE\ns := "), std::string::npos) << b;
  EXPECT_EQ(b.find("__expr"), std::string::npos) << b;
  // with backward_compatibility: no CONSTANTS section and no DEFINE lines
  // for the variables that are not Boolean; the model still reads back
  auto rb = run(dir, "set daggifier_enabled 0\nset backward_compatibility 1\nread_model -i m.smv\ngo\n"
                     "build_boolean_model\nwrite_boolean_model -o c.smv\nquit\n");
  ASSERT_EQ(rb.status, 0) << rb.err;
  const std::string c = e2e::read_file(dir + "/c.smv");
  EXPECT_EQ(c.find("CONSTANTS"), std::string::npos) << c;
  EXPECT_EQ(c.find("DEFINE\ns := "), std::string::npos) << c;
  EXPECT_NE(c.find("s.0 : boolean;"), std::string::npos) << c;
}

// ------------------------------------------------------------- COI models

std::map<std::string, bool> verdict_map(const std::string& out) {
  std::map<std::string, bool> m;
  for (const Verdict& v : verdicts(out)) m[v.text] = v.holds;
  return m;
}

// Every group of properties sharing a cone becomes a model that reads back;
// each property has the verdict it has on the whole model, and together the
// groups hold every property.
TEST(CoiWriter, EveryGroupModelReadsBackWithTheSameVerdicts) {
  for (int index = 0; index < 3; ++index) {
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", kModels[index]);
    auto r = run(dir, "set daggifier_enabled 0\nread_model -i m.smv\ngo\nwrite_coi_model -o coi\n"
                      "write_coi_model -C\n" + std::string(kChecks));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto whole = verdict_map(r.out);
    std::map<std::string, bool> seen;
    int files = 0;
    for (;; ++files) {
      const std::string f = dir + "/coi." + std::to_string(files);
      const std::string text = e2e::read_file(f);
      if (text.empty()) break;
      const std::string sub = e2e::make_temp_dir();
      e2e::write_file(sub + "/m.smv", text);
      auto rc = run(sub, std::string("read_model -i m.smv\ngo\n") + kChecks);
      ASSERT_EQ(rc.status, 0) << rc.err << text;
      expect_traces_execute(rc, f);
      for (const Verdict& v : verdicts(rc.out)) {
        ASSERT_TRUE(whole.count(v.text)) << v.text << "\n" << r.out;
        EXPECT_EQ(whole.at(v.text), v.holds) << v.text << " in " << f;
        seen[v.text] = v.holds;
      }
    }
    // (the constraints of the second model, INIT, INVAR and TRANS over
    // four of its variables, are in every cone: one group)
    EXPECT_GE(files, index == 1 ? 1 : 2) << r.out;
    EXPECT_EQ(seen.size(), whole.size()) << "every property is in one group";
    // -C lists one cone per group, in the same order
    size_t cones = 0;
    for (size_t p = 0; (p = r.out.find(" COI:\n   {\n   ", p)) != std::string::npos; ++p) ++cones;
    EXPECT_EQ(cones, static_cast<size_t>(files)) << r.out;
  }
}

// A constraint other than an assignment over variables of no property (an
// INVAR with no state, an INVAR that a variable's next value breaks, a
// TRANS without a successor) still cuts the runs of the whole model: with
// the cone of influence on, each check gives the verdict it gives without
// it. The reduced machine left those constraints out, and the invariants
// and LTL properties over x of the first two models came out false with
// traces of the reduced machine.
TEST(ConeOfInfluence, ConstraintsOutsideTheConeStillCutTheRuns) {
  // The verdicts by hand: no state makes everything hold; only the initial
  // state is reachable when z's next value breaks its INVAR, and no infinite
  // run exists; with z counting to 3 and stopping, x reaches 3 and no more.
  const struct {
    const char* name;
    const char* model;
    std::map<std::string, bool> verdicts;
  } cases[] = {
      {"no state",
       "MODULE main\nVAR x : boolean; b : boolean;\nINVAR b & !b\n"
       "INVARSPEC !x\nLTLSPEC G !x\nCTLSPEC AG !x\n",
       {{"!x ", true}, {" G !x ", true}, {"AG !x ", true}}},
      {"no step",
       "MODULE main\nVAR x : 0..3; z : boolean;\n"
       "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4; init(z) := FALSE; next(z) := TRUE;\n"
       "INVAR !z\nINVARSPEC x < 1\nLTLSPEC G x < 1\n",
       {{"x < 1 ", true}, {" G x < 1 ", true}}},
      {"a dead end at step 3",
       "MODULE main\nVAR x : 0..7; z : 0..3;\n"
       "ASSIGN init(x) := 0; next(x) := (x + 1) mod 8;\n"
       "INIT z = 0\nTRANS next(z) = z + 1\n"
       "INVARSPEC x < 4\nINVARSPEC x < 3\n",
       {{"x < 4 ", true}, {"x < 3 ", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", c.model);
    const std::string checks = "read_model -i m.smv\ngo\ncheck_invar\ncheck_ltlspec\ncheck_ctlspec\nquit\n";
    const e2e::RunResult whole = run(dir, checks);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const e2e::RunResult reduced = run(dir, "set cone_of_influence\n" + checks);
    ASSERT_EQ(reduced.status, 0) << reduced.err;
    const auto expected = verdict_map(whole.out);
    EXPECT_EQ(expected, c.verdicts) << whole.out;
    EXPECT_EQ(verdict_map(reduced.out), expected) << reduced.out;
  }
}

TEST(CoiWriter, OptionsAndMessages) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModels[2]);
  auto r = e2e::run("vamor", {"-quiet", "-int"},
                    "read_model -i m.smv\ngo\n"
                    "write_coi_model -n 5 -C\n"
                    "write_coi_model -l -o ltl\n"
                    "write_coi_model -p \"AG m\"\n"
                    "write_coi_model -n 0 -l\n"
                    "write_coi_model -P nosuch\n"
                    "write_coi_model -c -p \"AG c2.v != 6\" -o one.smv\n"
                    "write_coi_model -g -i -o grouped.smv\n"
                    "quit\n",
                    {}, dir);
  // one property: its cone, "has"
  EXPECT_NE(r.out.find("Property c1.v <= 3 has COI:\n   {\n   c1.v\n   }\n"), std::string::npos) << r.out;
  // LTL groups only, numbered over those groups
  int ltl = 0;
  while (!e2e::read_file(dir + "/ltl." + std::to_string(ltl)).empty()) ++ltl;
  EXPECT_EQ(ltl, 3) << e2e::files_in(dir).size();
  for (int k = 0; k < ltl; ++k) {
    const std::string t = e2e::read_file(dir + "/ltl." + std::to_string(k));
    EXPECT_NE(t.find("LTLSPEC"), std::string::npos);
    EXPECT_EQ(t.find("INVARSPEC"), std::string::npos);
    EXPECT_EQ(t.find("CTLSPEC"), std::string::npos);
  }
  EXPECT_NE(r.err.find("No property type specified. Use one of the -l, -i, -s, -c or -q options\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("No property named \"nosuch\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage: write_coi_model"), std::string::npos);
  const std::string one = e2e::read_file(dir + "/one.smv");
  EXPECT_NE(one.find("CTLSPEC\n AG c2.v != 6;"), std::string::npos) << one;
  EXPECT_EQ(one.find("c1.v :"), std::string::npos) << "c1 is outside the cone\n" << one;
  const std::string grouped = e2e::read_file(dir + "/grouped.smv");
  size_t invars = 0;
  for (size_t p = 0; (p = grouped.find("INVARSPEC\n", p)) != std::string::npos; ++p) ++invars;
  EXPECT_EQ(invars, 3u) << grouped;
  EXPECT_EQ(grouped.find("LTLSPEC"), std::string::npos) << grouped;
}

// ------------------------------------------------------------- term graphs

using test_util::TermGraph;

TEST(TermGraph, CorpusModelsGiveWellFormedStableGraphs) {
  for (const std::string& name : e2e::compile_corpus_models("p")) {
    const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + name + ".smv");
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", text);
    auto r = run(dir, "read_model -i m.smv\nflatten_hierarchy\nwrite_flat_model_udg -o a.udg\n"
                      "write_flat_model_udg -o b.udg\nquit\n");
    ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
    const std::string a = e2e::read_file(dir + "/a.udg");
    // a second write in the same run is a term graph too (the daggifier
    // invents new names for what it introduces)
    EXPECT_EQ(TermGraph(e2e::read_file(dir + "/b.udg")).error, "") << name;
    TermGraph g(a);
    EXPECT_EQ(g.error, "") << name << "\n" << a;
    EXPECT_GT(g.top_terms, 0) << name;
    // a second process gives the same file (no address in identifiers)
    auto r2 = run(dir, "read_model -i m.smv\nflatten_hierarchy\nwrite_flat_model_udg -o c.udg\nquit\n");
    EXPECT_EQ(e2e::read_file(dir + "/c.udg"), a) << name;
  }
}

TEST(TermGraph, VariablesDefinesAndSharing) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : 0..3; y : boolean; w : unsigned word[2];\nIVAR i : boolean;\n"
                  "DEFINE d := (x = 1 & y) | i; a := [x, 2];\n"
                  "ASSIGN init(x) := 0; next(x) := case d : (x + 1) mod 4; TRUE : x; esac;\n"
                  "  next(w) := w + 0ud2_1;\n"
                  "INVAR !(x = 1 & y) | !(w = 0ud2_3)\nTRANS next(y) = ((x = 1 & y) | i)\nFAIRNESS y\n");
  auto r = run(dir, "read_model -i m.smv\nflatten_hierarchy\nwrite_flat_model_udg -o g.udg\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = e2e::read_file(dir + "/g.udg");
  TermGraph g(text);
  ASSERT_EQ(g.error, "") << text;
  std::map<std::string, std::string> by_label;  // label -> id of the first node
  for (const auto& [id, label] : g.labels) by_label.emplace(label, id);
  // every variable is a yellow node with its type
  for (const auto& [var, type] : std::map<std::string, std::string>{
           {"x", "{0, 1, 2, 3}"}, {"y", "boolean"}, {"w", "unsigned word[2]"}, {"i", "boolean"}}) {
    ASSERT_TRUE(by_label.count(var)) << var << "\n" << text;
    EXPECT_EQ(g.attrs[by_label[var]]["INFO"], type);
    EXPECT_EQ(g.attrs[by_label[var]]["COLOR"], "#ffff00");
  }
  // the DEFINE, the array define, the assignments and the operators
  for (const char* label : {"d", "a", "next(x)", "init(x)", "next(w)", "case", "&", "|", "[ ]"})
    EXPECT_TRUE(by_label.count(label)) << label << "\n" << text;
  // variables met in expressions are references to their nodes
  EXPECT_GE(g.refs.size(), 5u) << text;
  // the INVAR's edges are orange
  EXPECT_NE(text.find("a(\"EDGECOLOR\",\"#ff8000\")"), std::string::npos);
}

// PSL properties have no operator nodes: each is one text node of the
// list, so that the file stays a single term list the reader takes, beside
// the initial condition and the fairness conditions.
TEST(TermGraph, PslPropertiesStayInsideTheTermList) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : 0..3; y : boolean;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
                  "INIT !y\nFAIRNESS y\nPSLSPEC always (x < 4);\nPSLSPEC NAME p2 := never (x = 3 & y);\n");
  auto r = run(dir, "read_model -i m.smv\nflatten_hierarchy\nwrite_flat_model_udg -o g.udg\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = e2e::read_file(dir + "/g.udg");
  TermGraph g(text);
  ASSERT_EQ(g.error, "") << text;
  std::set<std::string> labels;
  for (const auto& [id, label] : g.labels) labels.insert(label);
  for (const char* label : {"PSLSPEC always (x < 4)", "PSLSPEC NAME p2 := never ((x = 3 & y))", "init(x)", "not"})
    EXPECT_TRUE(labels.count(label)) << label << "\n" << text;
  EXPECT_NE(r.err.find("This version does not support the flattening of PSL properties.\n"), std::string::npos)
      << r.err;
}

TEST(TermGraph, CommandUsageAndRefusals) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModels[0]);
  e2e::write_file(dir + "/keep.udg", "keep\n");
  auto r = e2e::run("vamor", {"-quiet", "-int"},
                    "write_flat_model_udg -o keep.udg\nread_model -i m.smv\nwrite_flat_model_udg -o keep.udg\n"
                    "write_flat_model_udg -h\nflatten_hierarchy\nwrite_flat_model_udg\nquit\n",
                    {}, dir);
  EXPECT_EQ(e2e::read_file(dir + "/keep.udg"), "keep\n") << "refused before the hierarchy is flattened";
  EXPECT_NE(r.err.find("usage: write_flat_model_udg [-h] [-o filename]"), std::string::npos) << r.err;
  // without -o the graph goes to the output
  const size_t open = r.out.find("[l(\"n1\"");
  ASSERT_NE(open, std::string::npos) << r.out;
}

}  // namespace
