// The model writers of vamor, end to end: the flattened model and the
// module hierarchy are written, read back in a fresh process and written
// again.  The models of tests/e2e/compile are the corpus.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e/e2e_util.h"

namespace {

// Runs `commands` after reading and flattening <dir>/m.smv, in <dir>, with
// the daggifier on or off.
e2e::RunResult run_on(const std::string& dir, const std::string& commands, bool dag = false) {
  std::string script = dag ? "" : "set daggifier_enabled 0\n";
  script += "read_model -i m.smv\nflatten_hierarchy\n" + commands + "quit\n";
  e2e::write_file(dir + "/s.cmd", script);
  return e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
}

// The same, interactively: a failing command does not stop the next ones.
e2e::RunResult run_all(const std::string& dir, const std::string& commands) {
  return e2e::run("vamor", {"-quiet", "-int"},
                  "read_model -i m.smv\nflatten_hierarchy\n" + commands + "quit\n", {}, dir);
}

// xmllint's verdict on a file: 0 when it is well-formed.
int xmllint(const std::string& path) {
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str());
}

std::string fresh_dir_with(const std::string& model_text) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", model_text);
  return dir;
}

std::vector<std::string> sorted_lines(const std::string& text, const std::string& drop_prefix = "") {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (drop_prefix.empty() || l.rfind(drop_prefix, 0) != 0) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Without the comment lines (PSL properties are written only as comments).
std::string without_comments(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("--", 0) != 0 && !l.empty()) out += l + "\n";
  return out;
}

class WriterCorpus : public ::testing::TestWithParam<std::string> {};

// write_flat_model, read the result back, write again: the same text.  Both
// files are named m.smv so that the first comment line matches too.
TEST_P(WriterCorpus, FlatModelReadsBackToTheSameText) {
  const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + GetParam() + ".smv");
  const std::string a = fresh_dir_with(text), b = e2e::make_temp_dir(), c = e2e::make_temp_dir();
  auto r1 = run_on(a, "write_flat_model -o " + b + "/m.smv\n");
  ASSERT_EQ(r1.status, 0) << r1.err;
  auto r2 = run_on(b, "write_flat_model -o " + c + "/m.smv\n");
  ASSERT_EQ(r2.status, 0) << r2.err << e2e::read_file(b + "/m.smv");
  const std::string first = e2e::read_file(b + "/m.smv"), second = e2e::read_file(c + "/m.smv");
  ASSERT_FALSE(first.empty());
  if (text.find("PSLSPEC") != std::string::npos) {
    EXPECT_NE(first.find("-- PSLSPEC"), std::string::npos);
    EXPECT_NE(r1.err.find("does not support the flattening of PSL"), std::string::npos);
    EXPECT_EQ(without_comments(first), without_comments(second));
  } else {
    EXPECT_EQ(first, second);
  }
}

// With the daggifier on, the model reads back; the declarations are those
// written without it, and every introduced name is defined once.
TEST_P(WriterCorpus, DaggifiedModelReadsBack) {
  const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + GetParam() + ".smv");
  const std::string a = fresh_dir_with(text), b = e2e::make_temp_dir(), c = e2e::make_temp_dir(),
                    plain = e2e::make_temp_dir();
  ASSERT_EQ(run_on(a, "write_flat_model -o " + plain + "/m.smv\n").status, 0);
  ASSERT_EQ(run_on(a, "write_flat_model -o " + b + "/m.smv\n", true).status, 0);
  auto r = run_on(b, "write_flat_model -o " + c + "/m.smv\n");
  ASSERT_EQ(r.status, 0) << r.err << e2e::read_file(b + "/m.smv");
  const std::string dag = e2e::read_file(b + "/m.smv"), reread = e2e::read_file(c + "/m.smv"),
                    ref = e2e::read_file(plain + "/m.smv");
  auto declarations = [](const std::string& t) { return t.substr(0, t.find("-- Defines")); };
  EXPECT_EQ(declarations(reread), declarations(ref));
  for (size_t p = 0; (p = dag.find("__expr", p)) != std::string::npos; p += 6) {
    const std::string name = dag.substr(p, dag.find_first_not_of("_expr0123456789", p) - p);
    const std::string def = "DEFINE " + name + " := ";
    EXPECT_NE(dag.find(def), std::string::npos) << name;
    EXPECT_EQ(dag.find(def), dag.rfind(def)) << name;
  }
}

// hrc_write_model, read back: the same flattened model as from the
// original (declarations may come in another order: instances first).
TEST_P(WriterCorpus, HierarchyReadsBackToTheSameFlatModel) {
  const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + GetParam() + ".smv");
  const std::string a = fresh_dir_with(text), h = e2e::make_temp_dir();
  auto r = run_on(a, "hrc_write_model -o " + h + "/m.smv\nwrite_flat_model -o flat.smv\n");
  if (text.find("process ") != std::string::npos || text.find("ISA ") != std::string::npos) {
    // Flattening such a model drops the hierarchy: the command fails, and
    // with it the script.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("The HRC structure is not available, cannot dump the model\n"),
              std::string::npos);
    EXPECT_FALSE(std::ifstream(h + "/m.smv").good());
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  auto r2 = run_on(h, "write_flat_model -o flat.smv\n");
  ASSERT_EQ(r2.status, 0) << r2.err << e2e::read_file(h + "/m.smv");
  EXPECT_EQ(sorted_lines(e2e::read_file(h + "/flat.smv")), sorted_lines(e2e::read_file(a + "/flat.smv")))
      << e2e::read_file(h + "/m.smv");
}

// The XML dump of every hierarchy is well-formed (xmllint judges), and the
// debug dump opens and closes every snippet it begins.
TEST_P(WriterCorpus, HierarchyDumps) {
  const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + GetParam() + ".smv");
  const std::string a = fresh_dir_with(text);
  auto r = run_on(a, "hrc_dump_model -f xml -o h.xml\nhrc_dump_model -f debug -i -o d.txt\n"
                     "hrc_dump_model -f smv -d -o s.smv\n");
  if (text.find("process ") != std::string::npos || text.find("ISA ") != std::string::npos) {
    EXPECT_NE(r.out.find("The HRC structure is not available"), std::string::npos) << r.out;
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(xmllint(a + "/h.xml"), 0) << e2e::read_file(a + "/h.xml");
  std::istringstream debug(e2e::read_file(a + "/d.txt"));
  int depth = 0, lines = 0;
  for (std::string l; std::getline(debug, l); ++lines) {
    ASSERT_NE(l[0], ' ') << "indented without indentation: " << l;
    if (l.rfind("Begin End ", 0) == 0) continue;
    depth += l.rfind("Begin ", 0) == 0 ? 1 : -1;
    ASSERT_GE(depth, 0) << l;
  }
  EXPECT_EQ(depth, 0);
  EXPECT_GT(lines, 10);
  const std::string smv = e2e::read_file(a + "/s.smv");
  EXPECT_NE(smv.find("MODULE main\n"), std::string::npos) << smv;
  EXPECT_NE(smv.find("--                               End of module\n"), std::string::npos) << smv;
}

INSTANTIATE_TEST_SUITE_P(Models, WriterCorpus, ::testing::ValuesIn(e2e::compile_corpus_models("p")),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

const char* kDagModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; c : boolean; d : boolean; e : boolean;\n"
    "INVAR (a & b) | c\n"
    "INVAR !((a & b) | c) | d\n"
    "INVAR a & e\n"
    "INVAR !(a & e) | d\n"
    "INVAR b & d\n"
    "INVAR !(b & d) | a\n"
    "INVAR (b & d) | e\n";

// How often and how deep an expression must be to be named.
TEST(ModelWriters, DaggifierNamesSharedExpressions) {
  const std::string dir = fresh_dir_with(kDagModel);
  auto r = run_on(dir, "set daggifier_statistics 1\nwrite_flat_model -o f.smv\n", true);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = e2e::read_file(dir + "/f.smv");
  // (a & b) | c twice, depth 2: named.
  EXPECT_NE(f.find(":= ((a & b) | c) ;"), std::string::npos) << f;
  EXPECT_NE(f.find("INVAR\n (!__expr0 | d)\n"), std::string::npos) << f;
  // a & e twice, depth 1: not named.  A conjunction at the top of a
  // constraint is written as one section per conjunct.
  EXPECT_EQ(f.find(":= (a & e) ;"), std::string::npos) << f;
  EXPECT_NE(f.find("INVAR\n a\n\nINVAR\n e\n\nINVAR\n (!(a & e) | d)\n"), std::string::npos) << f;
  // b & d three times: named.
  EXPECT_NE(f.find(":= (b & d) ;"), std::string::npos) << f;
  // The definitions come after the model, each once.
  const size_t intro = f.find("-- Symbols introduced by the dumper:\nDEFINE __expr");
  ASSERT_NE(intro, std::string::npos) << f;
  EXPECT_GT(intro, f.find("INVAR"));
  EXPECT_NE(r.err.find("Number of introduced defines: 2\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Number of hits: 2\n"), std::string::npos) << r.err;
}

// Inside a repeated expression only the outermost one gains counts, and a
// definition's occurrences are logged.
TEST(ModelWriters, DaggifierNamesTheOutermostRepetition) {
  const std::string dir = fresh_dir_with(
      "MODULE main\nVAR a : boolean; b : boolean; c : boolean; d : boolean;\n"
      "INVAR ((a & b) | c) -> d\nINVAR !((a & b) | c)\nINVAR ((a & b) | c) | !d\n");
  auto r = run_on(dir, "set verbose_level 1\nwrite_flat_model -o f.smv\n", true);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = e2e::read_file(dir + "/f.smv");
  EXPECT_NE(f.find("DEFINE __expr0 := ((a & b) | c) ;\n"), std::string::npos) << f;
  EXPECT_EQ(f.find("__expr1"), std::string::npos) << f;
  EXPECT_NE(r.err.find("-- occurrences: 4\n"), std::string::npos) << r.err;
}

// The ranges of the bounded CTL operators are written in place, also when
// the same range comes back often enough for the daggifier to name it (a
// name standing for 1..2 does not parse after EBF), by write_flat_model and
// by write_boolean_model; the model read back gives the verdicts worked out
// here on a counter 0, 1, 2, 3, 0, ...
TEST(ModelWriters, BoundedCtlRangesReadBackWithTheDaggifier) {
  struct Case {
    const char* spec;
    bool holds;
  };
  const Case cases[] = {
      {"EBF 1..2 x = 2", true},                 // x = 2 at step 2
      {"ABG 1..2 x > 0", true},                 // x = 1, 2 at steps 1, 2
      {"EBG 1..2 x < 2", false},                // x = 2 at step 2
      {"E [ x < 2 BU 1..2 x = 2 ]", true},      // 0, 1 then 2
      {"A [ x < 3 BU 1..2 x = 3 ]", false},     // x = 3 only at step 3
      {"AG (x = 0 -> ABF 1..2 x = 2)", true},   // from 0, x = 2 at step 2
  };
  std::string model = "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n";
  std::string expected;
  for (const Case& c : cases) {
    model += std::string("CTLSPEC ") + c.spec + "\n";
    expected += c.holds ? "T" : "F";
  }
  auto verdicts = [](const std::string& out) {
    std::string v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
      if (l.rfind("-- specification", 0) == 0) v += l.find("is true") != std::string::npos ? "T" : "F";
    return v;
  };
  const std::string dir = fresh_dir_with(model);
  for (const char* writer : {"write_flat_model", "write_boolean_model"}) {
    SCOPED_TRACE(writer);
    const std::string build = std::string(writer) == "write_boolean_model" ? "build_boolean_model\n" : "";
    auto w = run_on(dir, "encode_variables\n" + build + writer + " -o w.smv\n", true);
    ASSERT_EQ(w.status, 0) << w.err;
    const std::string written = e2e::read_file(dir + "/w.smv");
    EXPECT_GE(e2e::occurrences(written, "1..2"), 5) << written;
    e2e::write_file(dir + "/s.cmd", "unset use_coi_size_sorting\ngo\ncheck_ctlspec\nquit\n");
    auto r = e2e::run("vamor", {"-quiet", "-source", "s.cmd", "w.smv"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err << written;
    EXPECT_EQ(verdicts(r.out), expected) << r.out << written;
  }
}

// Fairness, named specifications and the sections of the hierarchy writer.
TEST(ModelWriters, SectionsOfBothWriters) {
  const std::string dir = fresh_dir_with(
      "MODULE m(p)\nVAR x : boolean;\nASSIGN init(x) := p; next(x) := !x;\n"
      "MODULE main\nVAR q : boolean; i1 : m(q); i2 : m(!q);\n"
      "JUSTICE q & i1.x\nCOMPASSION (q, i2.x)\nINIT q\nINIT !i1.x\n"
      "LTLSPEC NAME live := G F q\n");
  auto r = run_on(dir, "write_flat_model -o f.smv\nhrc_write_model -d -o h.smv\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = e2e::read_file(dir + "/f.smv");
  // A justice condition stays whole; with compassion it is written JUSTICE.
  EXPECT_NE(f.find("JUSTICE\n (q & i1.x)\n\n\n"), std::string::npos) << f;
  EXPECT_NE(f.find("COMPASSION\n (q, i2.x)\n\n"), std::string::npos) << f;
  EXPECT_NE(f.find("INIT\n q\n\nINIT\n !i1.x\n\n"), std::string::npos) << f;
  EXPECT_NE(f.find("LTLSPEC\n NAME live :=  G ( F q);\n"), std::string::npos) << f;
  const std::string h = e2e::read_file(dir + "/h.smv");
  EXPECT_EQ(h.rfind("MODULE main\n\nVAR\ni1 : m_hrc(q);\ni2 : m_hrc(!q);\n\n", 0), 0u) << h;
  EXPECT_NE(h.find("MODULE m_hrc(p)\n"), std::string::npos) << h;
  // Module m is written once although instantiated twice.
  EXPECT_EQ(h.find("MODULE m_hrc", h.find("MODULE m_hrc") + 1), std::string::npos) << h;
  EXPECT_NE(h.find("INIT\n q\nINIT\n !i1.x\n\nJUSTICE\n (q & i1.x)\n\nCOMPASSION\n(q, i2.x)\n\n"),
            std::string::npos) << h;
  EXPECT_NE(h.find("ASSIGN\ninit(x) := p;\n\n\nASSIGN\nnext(x) := !x;\n\n\n"), std::string::npos) << h;
}

// -A: generated names in the file, the map on standard output only; -m
// drops the map.  Property names stay readable.
TEST(ModelWriters, AnonymisedModel) {
  const std::string dir = fresh_dir_with(
      "MODULE main\nVAR s : {on, off}; w : unsigned word[8]; b : boolean;\nIVAR i : boolean;\n"
      "DEFINE d := b & i;\nASSIGN next(b) := d | s = on;\nLTLSPEC NAME p1 := G F b\n");
  auto r = run_on(dir, "write_flat_model -A -o a.smv\nwrite_flat_model -A -m -o m.smv\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string a = e2e::read_file(dir + "/a.smv");
  EXPECT_EQ(a.rfind("-- Obfuscated and flattened FSM model generated from m.smv\n", 0), 0u) << a;
  for (const char* decl : {"ib_0 : boolean;", "sw8_0 : unsigned word[8];", "ss_0 : {c_0, c_1};",
                           "db_0 := (sb_1 & ib_0);", "NAME p1 :=  G ( F sb_1)\n"})
    EXPECT_NE(a.find(decl), std::string::npos) << decl << "\n" << a;
  for (const char* name : {"on,", "= on", "off", "\nw :", "\nb :", "\ni :", "\nd :", "(b "})
    EXPECT_EQ(a.find(name), std::string::npos) << name << "\n" << a;
  EXPECT_EQ(a.find("ANONYMOUS"), std::string::npos);
  // One map, for the first command only.
  const size_t map = r.out.find("ORIGINAL ID : ANONYMOUS ID\n");
  ASSERT_NE(map, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ORIGINAL ID", map + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sw8_0"), std::string::npos) << r.out;
  // The same names the second time, with the same anonymiser kind.
  EXPECT_EQ(e2e::read_file(dir + "/m.smv"), a);
}

// Texts with XML specials are escaped; a bad format or a missing -f is
// refused before the output is touched.
TEST(ModelWriters, HierarchyDumpRefusalsAndEscaping) {
  const std::string dir = fresh_dir_with(
      "MODULE main\nVAR x : 0..3;\nDEFINE small := x < 2 & x > 0;\n"
      "INVARSPEC NAME \"a<b\" := small -> x != 3\n");
  e2e::write_file(dir + "/keep.txt", "precious\n");
  auto r = run_all(dir, "hrc_dump_model -f SMV -o keep.txt\nhrc_dump_model -o keep.txt\n"
                       "hrc_dump_model -f xml -o h.xml\n");
  EXPECT_EQ(e2e::read_file(dir + "/keep.txt"), "precious\n");
  EXPECT_NE(r.err.find("Invalid format 'SMV'\nValid formats are: debug, smv, xml\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Dump format not specified!\n"), std::string::npos) << r.out;
  const std::string xml = e2e::read_file(dir + "/h.xml");
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"", 0), 0u) << xml;
  EXPECT_NE(xml.find("&lt;"), std::string::npos) << xml;
  EXPECT_EQ(xmllint(dir + "/h.xml"), 0) << xml;
}

// A refused command leaves an existing output file as it was.
TEST(ModelWriters, RefusedWriteKeepsTheFile) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/f.smv", "precious\n");
  e2e::write_file(dir + "/s.cmd",
                  "write_flat_model -o f.smv\nhrc_write_model -o f.smv\n"
                  "write_flat_model -o no/such/dir/f.smv\nquit\n");
  auto r = e2e::run("vamor", {"-quiet", "-int"}, e2e::read_file(dir + "/s.cmd"), {}, dir);
  EXPECT_EQ(e2e::read_file(dir + "/f.smv"), "precious\n");
  EXPECT_NE(r.err.find("read_model"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("The HRC structure was not built, use command flatten_hierarchy\n"),
            std::string::npos) << r.out;
  // Nothing half-written is left behind.
  int files = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) files += e->d_name[0] != '.';
    closedir(d);
  }
  EXPECT_EQ(files, 2);

  const std::string m = fresh_dir_with("MODULE main\nVAR x : boolean;\n");
  auto r2 = run_all(m, "write_flat_model -o no/such/dir/f.smv\nwrite_flat_model -o /dev/stdout\n"
                       "hrc_write_model -o /dev/stdout\nhrc_dump_model -f debug -o /dev/stdout\n");
  EXPECT_NE(r2.err.find("Unable to open file \"no/such/dir/f.smv\".\n"), std::string::npos) << r2.err;
  // A device is written in place.
  EXPECT_NE(r2.out.find("VAR\nx : boolean;\n"), std::string::npos) << r2.out;
  EXPECT_NE(r2.out.find("MODULE main\n\nVAR\nx : boolean;\n"), std::string::npos) << r2.out;
  EXPECT_NE(r2.out.find("Begin HDS_HRC_TOP\n"), std::string::npos) << r2.out;
}

// A symbolic link is written through, never replaced by a plain file: the
// link stays and its target gets the text. A link to the standard output
// (as /dev/stdout is) while that output goes to a file is the case that
// matters: replacing the link would lose the model and the link both.
TEST(ModelWriters, SymbolicLinkIsWrittenThrough) {
  const std::string m = fresh_dir_with("MODULE main\nVAR x : boolean;\n");
  e2e::write_file(m + "/target.smv", "old\n");
  ASSERT_EQ(symlink("target.smv", (m + "/link.smv").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/fd/1", (m + "/out").c_str()), 0);
  e2e::write_file(m + "/s.cmd", "read_model -i m.smv\nflatten_hierarchy\nwrite_flat_model -o link.smv\n"
                                 "write_flat_model -o out\nquit\n");
  const std::string cmd = "cd '" + m + "' && '" + e2e::bin_dir() +
                          "/vamor' -quiet -source s.cmd > stdout.txt 2> stderr.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << e2e::read_file(m + "/stderr.txt");
  struct stat st;
  for (const char* link : {"/link.smv", "/out"}) {
    ASSERT_EQ(lstat((m + link).c_str(), &st), 0) << link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " was replaced by a plain file";
  }
  EXPECT_NE(e2e::read_file(m + "/target.smv").find("VAR\nx : boolean;\n"), std::string::npos)
      << e2e::read_file(m + "/target.smv");
  EXPECT_NE(e2e::read_file(m + "/stdout.txt").find("VAR\nx : boolean;\n"), std::string::npos)
      << e2e::read_file(m + "/stdout.txt");
}

// A model with a property of each kind that the commands below check.
const char kEveryKind[] =
    "MODULE main\nVAR a : boolean;\n    b : 0..3;\n"
    "ASSIGN init(a) := FALSE; next(a) := !a;\n       init(b) := 0; next(b) := (b + 1) mod 4;\n"
    "INVARSPEC b < 4\nINVARSPEC a | b != 3\nCTLSPEC AG b < 4\nPSLSPEC always (b < 4);\n";

// The commands that write their report to their -o file, out.txt.
const char* const kReportWriters[] = {
    "show_vars -o out.txt",          "show_property -o out.txt",
    "check_invar -o out.txt",        "print_reachable_states -v -o out.txt",
    "dump_fsm -r -o out.txt",        "print_fsm_stats -o out.txt",
    "check_fsm -o out.txt",          "check_ctlspec -o out.txt",
    "check_pslspec -o out.txt",      "go_bmc\ncheck_pslspec_bmc -o out.txt",
};

// The report writers and the writers that add an extension or a number to
// the name they are given (on kEveryKind with an LTL property G b < 3).
std::vector<std::string> report_and_file_writers() {
  std::vector<std::string> commands(std::begin(kReportWriters), std::end(kReportWriters));
  for (const char* more : {"go_bmc\ngen_invar_bmc -p \"b < 3\" -o out.txt",
                           "go_bmc\ngen_ltlspec_bmc -k 2 -p \"G b < 3\" -o out.txt",
                           "go_bmc\ngen_ltlspec_bmc_onepb -k 2 -p \"G b < 3\" -o out.txt",
                           "go_bmc\ncheck_ltlspec_bmc -k 2 -p \"G b < 3\" -o out.txt",
                           "go_bmc\ncheck_invar_bmc -p \"b < 3\" -o out.txt",
                           "go_bmc\ncheck_ltlspec_sbmc -k 2 -p \"G b < 3\" -o out.txt",
                           "write_coi_model -o out.txt", "write_coi_model -i -g -o out.txt"})
    commands.push_back(more);
  return commands;
}

// Under a limit of 0 on the size of files (the signal of going past it
// ignored, so that writes fail as on a full disk) each command that writes
// its -o file fails with a message and leaves no file: each left an empty
// file, or one cut short under a larger limit, and answered success.
TEST(ModelWriters, AnOutputFileThatCannotBeWrittenWholeFailsTheCommand) {
  const std::string dir = fresh_dir_with(kEveryKind);
  for (const char* command : kReportWriters) {
    SCOPED_TRACE(command);
    std::remove((dir + "/out.txt").c_str());
    e2e::write_file(dir + "/s.cmd", std::string("read_model -i m.smv\ngo\n") + command + "\nquit\n");
    e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(e2e::read_file(dir + "/out.txt").empty());
    std::remove((dir + "/out.txt").c_str());
    r = e2e::run("/bin/sh", {"-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" -quiet -source s.cmd",
                             e2e::bin_dir() + "/vamor"},
                 "", {}, dir);
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Unable to write file \"out.txt\""), std::string::npos) << r.err;
    // neither the file nor the text written aside
    std::vector<std::string> files = e2e::files_in(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"m.smv", "s.cmd"}));
  }
}

// "-" as the -o file is the standard output, for the reports and for the
// writers that add an extension or a number to the name they are given:
// the BMC problems made a file "-.dimacs" and the cones of influence files
// "-.0", "-.1". Each file a name gives is on the standard output of "-",
// and no file is made.
TEST(ModelWriters, ADashWritesOnTheStandardOutputAndMakesNoFile) {
  const std::string dir = fresh_dir_with(kEveryKind + std::string("LTLSPEC G b < 3\n"));
  const std::vector<std::string> commands = report_and_file_writers();
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    e2e::write_file(dir + "/s.cmd", "read_model -i m.smv\ngo\n" + command + "\nquit\n");
    e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> written;
    for (const std::string& name : e2e::files_in(dir)) {
      if (name == "m.smv" || name == "s.cmd") continue;
      written.push_back(e2e::read_file(dir + "/" + name));
      ASSERT_FALSE(written.back().empty()) << name;
      std::remove((dir + "/" + name).c_str());
    }
    ASSERT_FALSE(written.empty());
    std::string dash = command;
    dash.replace(dash.rfind("out.txt"), 7, "-");
    e2e::write_file(dir + "/s.cmd", "read_model -i m.smv\ngo\n" + dash + "\nquit\n");
    r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& text : written) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    // nor is a file of that name announced ("Output to file: -")
    EXPECT_EQ((r.out + r.err).find("file: -"), std::string::npos) << r.out << r.err;
    std::vector<std::string> files = e2e::files_in(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"m.smv", "s.cmd"}));
  }
}

// An empty -o name is refused with a message: the writers took it for no
// -o at all and wrote on the standard output, on the file an option names,
// or dumped nothing, and answered success.
TEST(ModelWriters, AnEmptyOutputNameIsRefused) {
  const std::string dir = fresh_dir_with(kEveryKind + std::string("LTLSPEC G b < 3\n"));
  std::vector<std::string> commands = report_and_file_writers();
  for (const char* more : {"write_flat_model -o out.txt",
                           "write_flat_model_udg -o out.txt", "build_boolean_model\nwrite_boolean_model -o out.txt",
                           "hrc_write_model -o out.txt", "hrc_dump_model -f debug -o out.txt",
                           "write_order -o out.txt", "show_traces -o out.txt", "check_ltlspec -o out.txt"})
    commands.push_back(more);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    std::string empty = command;
    empty.replace(empty.rfind("out.txt"), 7, "\"\"");
    e2e::write_file(dir + "/s.cmd",
                    "set on_failure_script_quits\nread_model -i m.smv\ngo\n" + empty + "\necho not reached\nquit\n");
    e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("The option -o has no file name\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
    std::vector<std::string> files = e2e::files_in(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"m.smv", "s.cmd"}));
  }
}

}  // namespace

namespace {

// The BMC problems dumped in DIMACS under a limit of 0 on the size of
// files, or into a directory that does not exist. A dump cut short kept its
// name, and read as a smaller problem (a solver could call it
// unsatisfiable). Beside a check the check goes on and says the dump was
// aborted; a command that only generates the problems fails as the other
// writers do, naming the file: it warned and answered success.
TEST(ModelWriters, ABmcDumpCutShortIsAbortedAndLeavesNoFile) {
  const std::string dir = fresh_dir_with(
      "MODULE main\nVAR b : 0..7;\nASSIGN init(b) := 0; next(b) := (b + 1) mod 8;\n"
      "INVARSPEC b < 7\nLTLSPEC G b < 7\n");
  const struct {
    const char* commands;
    const char* dump;  // the file the commands write
    bool fails;        // the command fails (else a warning, and it goes on)
  } cases[] = {
      {"gen_invar_bmc -p \"b < 7\" -o dump", "dump.dimacs", true},
      {"gen_ltlspec_bmc -k 3 -p \"G b < 7\" -o dump", "dump.dimacs", true},
      {"gen_ltlspec_bmc_onepb -k 3 -p \"G b < 7\" -o dump", "dump.dimacs", true},
      {"gen_ltlspec_sbmc -k 3 -p \"G b < 7\" -o dump", "dump.dimacs", true},
      {"check_ltlspec_bmc -k 3 -p \"G b < 7\" -o dump", "dump.dimacs", false},
      {"check_invar_bmc -p \"b < 7\" -o dump", "dump.dimacs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    std::remove((dir + "/" + c.dump).c_str());
    e2e::write_file(dir + "/s.cmd", std::string("read_model -i m.smv\ngo_bmc\n") + c.commands + "\necho @@after\nquit\n");
    e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(e2e::read_file(dir + "/" + c.dump).empty());
    std::remove((dir + "/" + c.dump).c_str());
    r = e2e::run("/bin/sh", {"-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" -quiet -source s.cmd",
                             e2e::bin_dir() + "/vamor"},
                 "", {}, dir);
    if (c.fails) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(std::string("Unable to write file \"") + c.dump + "\""), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("@@after"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("DIMACS dumping aborted."), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    }
    std::vector<std::string> files = e2e::files_in(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"m.smv", "s.cmd"}));
    // A directory that does not exist: the same, and in an interactive
    // session the next command runs.
    std::string missing = c.commands;
    missing.replace(missing.rfind("dump"), 4, "no/such/dir/dump");
    r = e2e::run("vamor", {"-quiet", "-int"}, "read_model -i m.smv\ngo_bmc\n" + missing + "\necho @@after\nquit\n", {},
                 dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    const std::string named = std::string("no/such/dir/") + c.dump;
    if (c.fails) {
      EXPECT_NE(r.err.find("Unable to open file \"" + named + "\"."), std::string::npos) << r.err;
      // it stops at the first file it cannot write
      EXPECT_EQ(e2e::occurrences(r.err, "Unable to open file"), 1) << r.err;
    } else {
      EXPECT_NE(r.out.find("An error has occurred when writing the file \"" + named + "\""), std::string::npos)
          << r.out;
    }
    e2e::write_file(dir + "/s.cmd", "read_model -i m.smv\ngo_bmc\n" + missing + "\necho @@after\nquit\n");
    r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
    EXPECT_EQ(r.status, c.fails ? 1 : 0) << r.err;
  }
}

}  // namespace
