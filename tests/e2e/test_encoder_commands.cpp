// The encoder and decision-diagram commands of vamor, end to end: dynamic
// reordering, the package's parameters and statistics, the variable order
// written and read back, dumps accepted by graphviz, and the statuses of
// refused commands (a failing command aborts a sourced script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_util.h"

namespace {

const char* kModel =
    "MODULE main\nVAR\n  x : boolean;\n  y : boolean;\n  w : unsigned word[3];\n  s : {a, b, c};\n"
    "ASSIGN\n  next(x) := y;\n";

std::string dir_with_model() {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModel);
  return dir;
}

// Every command runs, failing ones included.
e2e::RunResult run_all(const std::string& dir, const std::string& commands) {
  return e2e::run("vamor", {"-quiet", "-int"}, commands + "quit\n", {}, dir);
}

// A sourced script: the first failing command stops it.
e2e::RunResult run_source(const std::string& dir, const std::string& commands) {
  e2e::write_file(dir + "/s.cmd", commands + "echo REACHED\nquit\n");
  return e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
}

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

TEST(EncoderCommands, DynamicReorderingIsSwitchedAndReported) {
  const std::string dir = dir_with_model();
  e2e::RunResult r = run_all(dir,
                             "dynamic_var_ordering\ndynamic_var_ordering -e sift\ndynamic_var_ordering\n"
                             "dynamic_var_ordering -f sift\ndynamic_var_ordering -d\ndynamic_var_ordering -d\n"
                             "dynamic_var_ordering -e foo\ndynamic_var_ordering -d -e sift\n"
                             "set dynamic_reorder 1\ndynamic_var_ordering\nset reorder_method window2\n"
                             "dynamic_var_ordering\nunset dynamic_reorder\ndynamic_var_ordering\n");
  for (const char* line : {"Dynamic variable ordering is disabled.\n",
                           "Dynamic variable ordering is enabled with method \"sift\".\n",
                           "Dynamic variable ordering is enabled with method: \"sift\".\n",
                           "Dynamic variable ordering forced with method sift....\n",
                           "Dynamic variable ordering is already disabled.\n",
                           "Dynamic variable ordering is enabled with method: \"window2\".\n"})
    EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
  EXPECT_TRUE(has(r.err, "unknown method: foo\nusage: dynamic_var_ordering")) << r.err;
  EXPECT_TRUE(has(r.err, "Only one of -d, -f, -e is allowed.\n")) << r.err;
  /* the option triggers: set enables, unset disables */
  const size_t set_at = r.out.find("enabled with method: \"sift\"", r.out.find("already disabled"));
  EXPECT_NE(set_at, std::string::npos) << r.out;
  EXPECT_GT(r.out.rfind("Dynamic variable ordering is disabled.\n"), r.out.find("window2")) << r.out;
}

TEST(EncoderCommands, PackageParametersAndStatistics) {
  const std::string dir = dir_with_model();
  e2e::RunResult r = run_all(dir,
                             "print_bdd_stats\nset \"BDD.Garbage collection enabled\" Yes\nset_bdd_parameters -s\n"
                             "print_bdd_stats -x\n");
  EXPECT_TRUE(has(r.out, "More detailed information about the semantics and values of these parameters\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Number of BDD variables:")) << r.out;
  EXPECT_TRUE(has(r.err, "usage: print_bdd_stats [-h]\n")) << r.err;
}

TEST(EncoderCommands, AWrittenOrderReadBackReproducesTheOrder) {
  const std::string dir = dir_with_model();
  /* an order unlike the default one */
  e2e::write_file(dir + "/want.ord", "s.0\nw.0\ny\nw.2\ns.1\nx\nw.1\n");
  e2e::RunResult r = run_source(dir,
                                "set input_order_file want.ord\nread_model -i m.smv\nflatten_hierarchy\n"
                                "encode_variables\nwrite_order -b -o got.ord\n");
  ASSERT_TRUE(has(r.out, "REACHED")) << r.out << r.err;
  EXPECT_EQ(e2e::read_file(dir + "/got.ord"), e2e::read_file(dir + "/want.ord"));
  /* written, then read in a fresh run: the same order again */
  r = run_source(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables -i got.ord\nwrite_order -b -o again.ord\n");
  ASSERT_TRUE(has(r.out, "REACHED")) << r.out << r.err;
  EXPECT_EQ(e2e::read_file(dir + "/again.ord"), e2e::read_file(dir + "/want.ord"));
  /* the scalar variables once each, to the file of "output_order_file" */
  r = run_all(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables -i got.ord\nset write_order_dumps_bits 0\n"
                   "write_order\n");
  EXPECT_EQ(e2e::read_file(dir + "/temp.ord"), "s\nw\ny\nx\n") << r.err;
}

TEST(EncoderCommands, OrderingFileErrorsNameTheFileAndLine) {
  const std::string dir = dir_with_model();
  e2e::write_file(dir + "/bad.ord", "x\ny\n3 +\n");
  e2e::RunResult r = run_all(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables -i bad.ord\n");
  EXPECT_TRUE(has(r.err, "file bad.ord: line 3:")) << r.err;
  r = run_all(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables -i missing.ord\nencode_variables\n"
                   "write_order -o nodir/o.ord\n");
  EXPECT_TRUE(has(r.err, "Error: file 'missing.ord' not found.\n")) << r.err;
  /* the step can be run again after the missing file */
  EXPECT_FALSE(has(r.err, "already")) << r.err;
  EXPECT_TRUE(has(r.err, "output_order: unable to open file nodir/o.ord")) << r.err;
  /* The failed write is no error of the model (it was reported at the
     model's file and line), and leaves no file name behind: the name went
     to "output_order_file", and every later build failed on it, also
     after reset. */
  r = run_all(dir, "read_model -i m.smv\ngo\nwrite_order -o nodir/o.ord\nreset\nread_model -i m.smv\ngo\n"
                   "echo @@built\nprint_reachable_states\nwrite_order -o o.ord\nreset\nread_model -i m.smv\ngo\n");
  EXPECT_EQ(e2e::occurrences(r.err, "output_order: unable to open file nodir/o.ord\n"), 1) << r.err;
  EXPECT_FALSE(has(r.err, "m.smv: line")) << r.err;
  EXPECT_FALSE(has(r.err, "must be built")) << r.err;
  EXPECT_TRUE(has(r.out.substr(r.out.find("@@built")), "reachable states")) << r.out;
  /* a file written is the option's: the next build writes it again */
  EXPECT_FALSE(e2e::read_file(dir + "/o.ord").empty());
}

TEST(EncoderCommands, DumpsAreAcceptedByGraphvizAndRefusalsKeepFiles) {
  const std::string dir = dir_with_model();
  e2e::RunResult r = run_source(dir,
                                "read_model -i m.smv\nflatten_hierarchy\nencode_variables\n"
                                "dump_expr -e \"w + 0ud3_1\" -f DOT -o f.dot\ndump_expr -e \"x & s = b\" -f dot -o g.dot\n"
                                "dump_expr -e \"x\" -f davinci -o h.dv\n");
  ASSERT_TRUE(has(r.out, "REACHED")) << r.out << r.err;
  for (const char* f : {"f.dot", "g.dot"})
    EXPECT_EQ(std::system(("dot -Tsvg '" + dir + "/" + f + "' > /dev/null 2>&1").c_str()), 0) << f;
  EXPECT_TRUE(has(e2e::read_file(dir + "/f.dot"), "w + 0ud3_1[2]")) << e2e::read_file(dir + "/f.dot");
  EXPECT_FALSE(e2e::read_file(dir + "/h.dv").empty());
  /* refused dumps leave an existing file as it was */
  e2e::write_file(dir + "/keep.dot", "old text\n");
  r = run_all(dir,
              "read_model -i m.smv\nflatten_hierarchy\nencode_variables\ndump_expr -e \"x\" -o keep.dot\n"
              "dump_expr -e \"x\" -f svg -o keep.dot\ndump_expr -e \"w + 1\" -f dot -o keep.dot\n");
  EXPECT_TRUE(has(r.err, "No format was specified.\n")) << r.err;
  EXPECT_TRUE(has(r.err, "Invalid format. Valid formats are: 'dot' 'davinci' \n")) << r.err;
  EXPECT_EQ(e2e::read_file(dir + "/keep.dot"), "old text\n");
}

TEST(EncoderCommands, RefusedCommandsFail) {
  const std::string dir = dir_with_model();
  struct Case {
    const char* commands;
    const char* message;
  } cases[] = {
      {"print_formula\n", "No expression given.\n"},
      {"print_formula -x\n", "usage: print_formula"},
      {"print_formula -v -f \"x\"\n", "usage: print_formula"},
      {"read_model -i m.smv\nflatten_hierarchy\nencode_variables\nprint_formula \"x & y\"\n",
       "A model must be built before. Use the \"build_model\" command.\n"},
      {"clean_sexp2bdd_cache\n", "ERROR: BDD encoding has to be created before."},
      {"clean_sexp2bdd_cache extra\n", "usage: clean_sexp2bdd_cache [-h]"},
      {"dump_expr -e x -f dot\n", "A model must be read before."},
      {"write_order\n", "A model must be read before."},
  };
  for (const Case& c : cases) {
    e2e::RunResult r = run_source(dir, c.commands);
    EXPECT_FALSE(has(r.out, "REACHED")) << c.commands << " did not fail\n" << r.out;
    EXPECT_TRUE(has(r.err, c.message)) << c.commands << "\n" << r.err;
  }
  e2e::RunResult r =
      run_source(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables\nclean_sexp2bdd_cache\n");
  EXPECT_TRUE(has(r.out, "REACHED")) << r.err;
}

}  // namespace

namespace {

TEST(EncoderCommands, FsmStatisticsAndPredicates) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR s : {a, b, c}; n : 0..3; x : boolean;\n"
                  "ASSIGN init(s) := a; next(s) := case s = a & x : b; TRUE : c; esac;\n"
                  "  next(n) := (n + 1) mod 4;\nINVAR n < 3 | x\n");
  // before the model exists: refused
  e2e::RunResult r0 = run_source(dir, "print_fsm_stats\n");
  EXPECT_FALSE(has(r0.out, "REACHED"));
  e2e::RunResult r = run_all(dir, "read_model -i m.smv\ngo\nprint_fsm_stats -p\n"
                                  "print_fsm_stats -o stats.txt\nprint_fsm_stats -o f -m\n");
  EXPECT_TRUE(has(r.out, "Statistics on BDD FSM machine.")) << r.out;
  EXPECT_TRUE(has(r.out, "\nFSM consists of the following Predicates:\n")) << r.out;
  // the predicates: the non-Boolean comparisons of the constraints and the
  // assignments, each once
  for (const char* p : {"a = s\n\n", "init(s) := a\n\n", "next(n) := (1 + n) mod 4\n\n"})
    EXPECT_TRUE(has(r.out, p)) << p << "\n" << r.out;
  EXPECT_TRUE(has(e2e::read_file(dir + "/stats.txt"), "Statistics on BDD FSM machine."));
  EXPECT_TRUE(has(r.err, "usage: print_fsm_stats [-h] [-m] [-o file] [-p]")) << "-m after -o";
  e2e::RunResult d = run_all(dir, "read_model -i m.smv\ngo\nprint_clusterinfo -o c.txt\n");
  EXPECT_TRUE(has(d.err, "Deprecated in 2.4: use 'print_fsm_stats'"));
  EXPECT_TRUE(has(e2e::read_file(dir + "/c.txt"), "Statistics on BDD FSM machine."));
  // the clustering options, as set, with or without a model
  e2e::RunResult o = run_source(dir, "set image_cluster_size 250\nset affinity 0\nprint_iwls95options\n"
                                     "print_iwls95options -x\n");
  EXPECT_TRUE(has(o.out, "Printing cluster options:\n   Threshold Value of Bdd Size For Creating Clusters = 250\n"
                         "   Affinity = disabled\n   Preorder = disabled\n   W1 =  6\n   W2 = 1\n"))
      << o.out;
  EXPECT_TRUE(has(o.out, "Use \"set image_W? value\" to set these to the desired values.\n")) << o.out;
  EXPECT_TRUE(has(o.err, "usage: print_iwls95options [-h]\n   -h \t\tPrints the command usage.\n")) << o.err;
}

}  // namespace

namespace {

// An array read at a variable index: the index's bits come before the
// elements', so that the relation stays small (with the index last it has
// to remember, element by element, which index values still match, and
// grows exponentially with the number of elements).
TEST(EncoderCommands, IndicesComeBeforeTheArraysTheySelectFrom) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR mem : array 0..15 of unsigned word[8]; ptr : 0..15;\n"
                  "TRANS next(mem[ptr]) = mem[ptr]\n");
  e2e::RunResult r = run_source(dir, "read_model -i m.smv\ngo\nprint_fsm_stats\nwrite_order -o o.ord\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string order = e2e::read_file(dir + "/o.ord");
  ASSERT_NE(order.find("mem[15].0\n"), std::string::npos) << order;
  EXPECT_EQ(order.rfind("ptr.3\nptr.2\nptr.1\nptr.0\nmem[", 0), 0u) << order;
  const size_t at = r.out.find("cluster 1\t:\tsize ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_LT(std::atoi(r.out.c_str() + at + 17), 20000) << r.out;
}

// The bits of one scalar variable stay together through forced dynamic
// reorderings (they form one block), and the order written afterwards is
// the order a fresh run reading it back ends with.
TEST(EncoderCommands, BlocksSurviveReorderingAndTheOrderRoundTrips) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : unsigned word[3]; y : unsigned word[3]; s : {a, b, c, d, e};\n"
                  "  p : boolean; q : boolean;\nIVAR i : unsigned word[2];\n"
                  "ASSIGN next(x) := y; next(y) := x + 0ud3_1;\n"
                  "TRANS (x = y -> p) & (s = c -> next(q)) & (i = 0ud2_1 | x != 0ud3_2)\n");
  // without bit interleaving (which places bits of different words
  // between each other, so that each bit is a block of its own)
  const std::string setup = "set vars_order_type inputs_before\n";
  for (const char* method : {"random", "sift", "window3", "random"}) {
    e2e::RunResult r = run_all(dir, setup + "read_model -i m.smv\ngo\ndynamic_var_ordering -f " + method +
                                        "\nwrite_order -b -o o1.ord\n");
    ASSERT_TRUE(has(r.out, "Dynamic variable ordering forced with method")) << r.out << r.err;
    const std::string o1 = e2e::read_file(dir + "/o1.ord");
    // the lines of each variable's bits are consecutive
    std::vector<std::string> lines;
    for (size_t p = 0, n; p < o1.size(); p = n + 1) {
      n = o1.find('\n', p);
      lines.push_back(o1.substr(p, n - p));
    }
    for (const char* var : {"x.", "y.", "s.", "i."}) {
      int first = -1, last = -1, count = 0;
      for (int k = 0; k < static_cast<int>(lines.size()); ++k)
        if (lines[k].rfind(var, 0) == 0) {
          if (first < 0) first = k;
          last = k;
          ++count;
        }
      ASSERT_GT(count, 0) << var << "\n" << o1;
      EXPECT_EQ(last - first + 1, count) << var << " after " << method << "\n" << o1;
    }
    // read back in a fresh run: the same order
    e2e::RunResult r2 =
        run_all(dir, setup + "set input_order_file o1.ord\nread_model -i m.smv\ngo\nwrite_order -b -o o2.ord\n");
    EXPECT_EQ(e2e::read_file(dir + "/o2.ord"), o1) << method << "\n" << r2.err;
  }
  // with the default (interleaved) order the round trip holds as well
  run_all(dir, "read_model -i m.smv\ngo\ndynamic_var_ordering -f random\nwrite_order -b -o d1.ord\n");
  run_all(dir, "set input_order_file d1.ord\nread_model -i m.smv\ngo\nwrite_order -b -o d2.ord\n");
  EXPECT_FALSE(e2e::read_file(dir + "/d1.ord").empty());
  EXPECT_EQ(e2e::read_file(dir + "/d1.ord"), e2e::read_file(dir + "/d2.ord"));
}

// Dumps name the variables of the diagram by their index: under an order
// that differs from the order of creation the labels still fit.
TEST(EncoderCommands, DumpLabelsFollowTheOrder) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : boolean; y : boolean;\n");
  e2e::write_file(dir + "/o.ord", "y\nx\n");
  run_all(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables -i o.ord\n"
               "dump_expr -e \"x & !y\" -f DOT -o f.dot\n");
  const std::string dot = e2e::read_file(dir + "/f.dot");
  EXPECT_TRUE(has(dot, "\" y \" -> \" x \" -> \"CONST NODES\"")) << dot;
  EXPECT_EQ(std::system(("dot -Tsvg '" + dir + "/f.dot' -o /dev/null 2>/dev/null").c_str()), 0);
}

// A Boolean model that cannot be built leaves dynamic reordering as it was.
TEST(EncoderCommands, FailedBooleanModelKeepsReordering) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : unsigned word[3]; n : integer;\nASSIGN next(x) := x;\n");
  e2e::RunResult r = run_all(dir, "read_model -i m.smv\nflatten_hierarchy\nencode_variables\nbuild_flat_model\n"
                                  "dynamic_var_ordering -e sift\nbuild_boolean_model\ndynamic_var_ordering\n");
  EXPECT_TRUE(has(r.err, "Impossible to build a boolean FSM")) << r.err;
  EXPECT_TRUE(has(r.out, "Dynamic variable ordering is enabled with method: \"sift\".")) << r.out;
}

// After a dynamic reordering, writing the Boolean model also writes the
// order to "output_order_file"; an imposed order alone does not.
TEST(EncoderCommands, BooleanModelDumpsTheOrderAfterReordering) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : unsigned word[3]; p : boolean;\nASSIGN next(x) := x + 0ud3_1;\n");
  e2e::write_file(dir + "/o.ord", "p\nx\n");
  e2e::RunResult r0 = run_all(dir, "set input_order_file o.ord\nread_model -i m.smv\ngo\nbuild_boolean_model\n"
                                   "set output_order_file after.ord\nwrite_boolean_model -o b0.smv\n");
  EXPECT_FALSE(has(r0.err, "reordering(s) occurred")) << r0.err;
  EXPECT_EQ(e2e::read_file(dir + "/after.ord"), "");
  e2e::RunResult r = run_all(dir, "read_model -i m.smv\ngo\nbuild_boolean_model\ndynamic_var_ordering -f sift\n"
                                  "set output_order_file after.ord\nwrite_boolean_model -o b.smv\n"
                                  "write_boolean_model -o c.smv\n");
  EXPECT_TRUE(has(r.err, "1 reordering(s) occurred. Dumped variable ordering to 'after.ord'")) << r.err;
  EXPECT_TRUE(has(e2e::read_file(dir + "/after.ord"), "x"));
  // the count was reset: the second write says nothing
  EXPECT_EQ(r.err.find("reordering(s) occurred"), r.err.rfind("reordering(s) occurred"));
}

}  // namespace

namespace {

// Once dynamic reordering has found an order, a later commit (here the
// determinisation layer of the Boolean model) does not impose the initial
// order again.
TEST(EncoderCommands, ACommitAfterReorderingKeepsTheOrder) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : unsigned word[4]; y : unsigned word[4]; s : {a, b, c}; p : boolean;\n"
                  "ASSIGN next(x) := y; next(y) := x + 0ud4_1; next(s) := {a, b};\nINVAR x = y | p\n");
  // a poor initial order: the bits of x far from those of y
  e2e::write_file(dir + "/bad.ord", "x.3\nx.2\nx.1\nx.0\ns.1\ns.0\np\ny.3\ny.2\ny.1\ny.0\n");
  run_all(dir, "set input_order_file bad.ord\nread_model -i m.smv\ngo\nwrite_order -b -o o0.ord\n"
               "dynamic_var_ordering -f sift\nwrite_order -b -o o1.ord\nbuild_boolean_model\nwrite_order -b -o o2.ord\n");
  const std::string o0 = e2e::read_file(dir + "/o0.ord"), o1 = e2e::read_file(dir + "/o1.ord");
  ASSERT_FALSE(o1.empty());
  ASSERT_NE(o0, o1) << "sifting changed the order";
  EXPECT_EQ(e2e::read_file(dir + "/o2.ord"), o1);
}

}  // namespace
