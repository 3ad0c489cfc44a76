// Models: module and section trees, declarations and types, properties,
// syntax errors with their recovery (lax mode, lost sections), the
// preprocessors, the `read_model` command, a printed-and-reparsed corpus and
// a large generated model.
#include <sys/stat.h>

#include <chrono>
#include <dirent.h>
#include <vector>

#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "parser_fixture.h"

namespace {

// One row of a table test. The expected text is written from the head of each list on, so a list
// built by adding at the front shows its last element first.
struct Case {
  const char* text;
  const char* tree;
};

/* The one module's sections, in reverse source order as parsed. */
TEST_F(ParserTest, ModuleAndSectionTrees) {
  // Not every list comes out reversed. `m(a, b)` gives MODTYPE(m, [b, a]), but the rows of
  // `[[1,2],[3,4]]` keep their source order, and the items of ASSIGN hang in an AND chain that
  // starts from nil and has the last item outermost. The printer in test_round_trip.cpp takes the
  // same shapes apart, so a change of shape concerns both.
  const Case cases[] = {
      {"MODULE main", "[MODULE(MODTYPE(main))]"},
      {"MODULE main MODULE m(a, b)", "[MODULE(MODTYPE(m, [b, a])), MODULE(MODTYPE(main))]"},
      {"MODULE main VAR x : boolean; y : 0..3;",
       "[MODULE(MODTYPE(main), [VAR([COLON(y, TWODOTS(0, 3)), COLON(x, BOOLEAN(nil))])])]"},
      {"MODULE main VAR IVAR i : integer;",
       "[MODULE(MODTYPE(main), [IVAR([COLON(i, INT(nil))]), VAR(nil)])]"},
      {"MODULE main VAR w : {a, b.c, 1, -2, TRUE};",
       "[MODULE(MODTYPE(main), [VAR([COLON(w, SCALAR([TRUE, -2, 1, DOT(b, c), a]))])])]"},
      {"MODULE main ASSIGN init(x) := 1; next(x) := x; y := 2;",
       "[MODULE(MODTYPE(main), [ASSIGN(AND(AND(AND(nil, EQDEF(SMALLINIT(x), 1)), EQDEF(NEXT(x), x)), "
       "EQDEF(y, 2)))])]"},
      {"MODULE main FUN f : boolean * integer -> word[3];",
       "[MODULE(MODTYPE(main), [FUN([COLON(f, NFUNCTION_TYPE([INT(nil), BOOLEAN(nil)], UNSIGNED_WORD(3)))])])]"},
      {"MODULE main MDEFINE m := [[1,2],[3,4]];",
       "[MODULE(MODTYPE(main), [DEFINE([EQDEF(m, ARRAY_DEF([ARRAY_DEF([1, 2]), ARRAY_DEF([3, 4])]))])])]"},
      {"MODULE main INVARSPEC NAME p := x IN a;",
       "[MODULE(MODTYPE(main), [INVARSPEC(CONTEXT(a, x), p)])]"},
      {"MODULE main SPEC AG p CTLSPEC NAME q := EF p; LTLSPEC G p COMPUTE MIN [a, b]",
       "[MODULE(MODTYPE(main), [COMPUTE(MINU(a, b)), LTLSPEC(G(p)), SPEC(EF(p), q), SPEC(AG(p))])]"},
      {"MODULE main FAIRNESS p JUSTICE q; COMPASSION (a, b)",
       "[MODULE(MODTYPE(main), [COMPASSION([a, b]), JUSTICE(q), JUSTICE(p)])]"},
      {"MODULE main VAR a[1].b[-2] : boolean;",
       "[MODULE(MODTYPE(main), [VAR([COLON(ARRAY(DOT(ARRAY(a, 1), b), -2), BOOLEAN(nil))])])]"},
      {"MODULE main PRED [3] <p> := y; MIRROR m.x",
       "[MODULE(MODTYPE(main), [MIRROR(DOT(m, x)), PRED(EQDEF(p, y), 3)])]"},
      {"MODULE main PRED x > 0", "[MODULE(MODTYPE(main), [PRED(EQDEF(DOT(nil, x > 0), GT(x, 0)), 0)])]"},
      {"MODULE main CONSTANTS ; CONSTANTS a, b.c;",
       "[MODULE(MODTYPE(main), [CONSTANTS([DOT(b, c), a]), CONSTANTS(nil)])]"},
      {"MODULE main ISA m VAR p : process m(a, 1); q : n; r : n();",
       "[MODULE(MODTYPE(main), [VAR([COLON(r, MODTYPE(n)), COLON(q, MODTYPE(n)), "
       "COLON(p, PROCESS(MODTYPE(m, [1, a])))]), ISA(m)])]"},
      {"MODULE main VAR a : array 0..N+1 of array word[2] of signed word[4]; b : array integer of real; "
       "c : array -1..3 of unsigned word[8];",
       "[MODULE(MODTYPE(main), [VAR([COLON(c, ARRAY_TYPE(TWODOTS(UMINUS(1), 3), UNSIGNED_WORD(8))), "
       "COLON(b, INTARRAY_TYPE(REAL(nil))), COLON(a, ARRAY_TYPE(TWODOTS(0, PLUS(N, 1)), "
       "WORDARRAY_TYPE(2, SIGNED_WORD(4))))])])]"},
      {"MODULE main INIT x TRANS next(x) INVAR y;",
       "[MODULE(MODTYPE(main), [INVAR(y), TRANS(NEXT(x)), INIT(x)])]"},
      {"MODULE main FROZENVAR f : 1..2; DEFINE d := f; e[2] := [1, 2];",
       "[MODULE(MODTYPE(main), [DEFINE([EQDEF(ARRAY(e, 2), ARRAY_DEF([1, 2])), EQDEF(d, f)]), "
       "FROZENVAR([COLON(f, TWODOTS(1, 2))])])]"},
  };
  for (const Case& c : cases) {
    node_ptr tree = nullptr;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_model(c.text, &tree), 0) << c.text << "\n" << err.take();
    EXPECT_EQ(T(tree), c.tree) << c.text;
  }
}

TEST_F(ParserTest, SyntaxErrorsPrintFileLineAndToken) {
  node_ptr tree = nullptr;
  EXPECT_EQ(parse_model("MODULE main\nVAR x : boolean;\n  y : ;\n", &tree), 1);
  const std::string printed = err.take();
  EXPECT_TRUE(contains(printed, "file " + dir + "/m.smv: line 3: at token \";\": syntax error\n")) << printed;
  node_ptr errors = Parser_get_syntax_errors_list(env);
  ASSERT_NE(errors, nullptr);
  const char* file = nullptr;
  const char* token = nullptr;
  const char* message = nullptr;
  int line = 0;
  Parser_get_syntax_error(car(errors), &file, &line, &token, &message);
  EXPECT_EQ(line, 3);
  EXPECT_STREQ(token, ";");
  EXPECT_STREQ(message, "syntax error");
  // "array of modules" is refused by an action at the line of "array"
  EXPECT_EQ(parse_model("MODULE main\nVAR\n m : array 1..2 of foo(a);", &tree), 1);
  EXPECT_TRUE(contains(err.take(), "line 3: : array of modules is no supported\n"));
  // scanner errors end the parse through the error manager
  EXPECT_EQ(parse_model("MODULE main\n#pragma x\n", &tree), -2);
  EXPECT_TRUE(contains(err.take(), "Unexpected preprocessor directive:\n #pragma x\n"));
  EXPECT_EQ(parse_model("MODULE main\n# 12 \"x.smv\"\nVAR x : ;\n", &tree), 1);
  EXPECT_TRUE(contains(err.take(), "line 12: at token \";\""));
  EXPECT_EQ(parse_model("", &tree), 1);
  const std::string empty = err.take();
  EXPECT_TRUE(contains(empty, "syntax error")) << empty;
}

TEST_F(ParserTest, LaxModeKeepsWhatParsedAndListsErrorsInOrder) {
  // The option holds for the parses that follow until it is set back to false. The last step then
  // repeats the first text and expects 1 where lax mode gave 0.
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  node_ptr tree = nullptr;
  EXPECT_EQ(parse_model("MODULE main VAR x : boolean; z : ; y : boolean;", &tree), 0);
  // Recovery drops only `z : ;` and goes on after its semicolon, so x before it and y after it
  // both stay.
  EXPECT_EQ(T(tree), "[MODULE(MODTYPE(main), [VAR([COLON(y, BOOLEAN(nil)), COLON(x, BOOLEAN(nil))])])]");
  EXPECT_EQ(err.take(), "");  // nothing printed at the time of the error
  EXPECT_EQ(node_list_length(Parser_get_syntax_errors_list(env)), 1);
  // an error before the first declaration loses the whole section
  EXPECT_EQ(parse_model("MODULE main VAR x : ; y : boolean; DEFINE d := 1;", &tree), 0);
  // The error in x comes before VAR holds any declaration, so the well-formed y is lost with it
  // and not even an empty VAR node appears. Parsing picks up again at DEFINE.
  EXPECT_EQ(T(tree), "[MODULE(MODTYPE(main), [DEFINE([EQDEF(d, 1)])])]");
  // read_model lists the recorded errors after an accepted parse, in order
  const std::string path = write_file("lax.smv", "MODULE main\nVAR x : ;\nDEFINE d := ;\ne := 1;\n");
  EXPECT_EQ(Parser_read_model(env, path.c_str()), 0);
  EXPECT_EQ(err.take(), "\nfile " + path + ": line 2: at token \";\": syntax error\nfile " + path +
                            ": line 3: at token \";\": syntax error\n");
  // without lax mode, the same model is refused
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", false);
  EXPECT_EQ(parse_model("MODULE main VAR x : boolean; z : ; y : boolean;", &tree), 1);
}

TEST_F(ParserTest, BatchModeEndsTheParseAtThePrintedError) {
  OptsHandler_set_bool_option_value(opts, "batch", true);
  node_ptr tree = nullptr;
  // In batch mode a syntax error gives -2 instead of 1, because the parse leaves through the error
  // manager. The message with line and token must still be printed.
  EXPECT_EQ(parse_model("MODULE main\nVAR x : ;\n", &tree), -2);
  const std::string printed = err.take();
  EXPECT_TRUE(contains(printed, "line 2: at token \";\": syntax error\n")) << printed;
  EXPECT_TRUE(contains(printed, "Parser error")) << printed;
}

// Gives the names in whatever order readdir returns them, so only the count is dependable without
// sorting. Entries that start with a dot are left out, which covers `.` and `..` but also hidden
// files. A directory that cannot be opened gives an empty vector.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(ParserTest, PreprocessorsRunWithoutAShellAndLeaveNoTemporaryFile) {
  const std::string model =
      "#include \"defs.h\"\nMODULE main\nVAR x : 0 .. N;\n"
      "define(`M', `3')\nDEFINE d := M;\n"
      "VAR y : ;\n";
  // Blanks, a single quote and a double quote in one directory name: a command put together as
  // plain text for a shell would be split or left with an open quote.
  std::string path = dir + "/dir with 'quote\" blank";
  mkdir(path.c_str(), 0700);
  std::ofstream(path + "/defs.h") << "#define N 7\n";
  path += "/m.smv";
  std::ofstream(path) << model;
  OptsHandler_set_option_value(opts, "input_file", path.c_str());
  for (const char* pp : {"cpp", "cpp m4"}) {
    set_pp_list(opts, pp, env);
    err.take();
    // Stays -1 if the protected call is cut short by the error manager, so that case fails the
    // check for 1 below.
    int result = -1;
    ErrorMgr_protect(errmgr, [&] { result = parser_run_preprocessors_and_parse(env, path.c_str()); });
    EXPECT_EQ(result, 1) << pp;
    const std::string printed = err.take();
    // errors are reported at the model's own lines (line markers): without
    // m4 its define is the error, with it the empty type of line 6
    const std::string expected = std::string(pp) == "cpp" ? "line 4: at token \"(\": syntax error"
                                                           : "line 6: at token \";\": syntax error";
    EXPECT_TRUE(contains(printed, expected)) << pp << ": " << printed;
    // The two files are defs.h and m.smv; a temporary file left beside them would make three.
    EXPECT_EQ(files_in(dir + "/dir with 'quote\" blank").size(), 2u) << pp;
  }
  // with both preprocessors, cpp's #define and m4's define both apply
  std::ofstream(path) << "#include \"defs.h\"\nMODULE main\nVAR x : 0 .. N;\ndefine(`M', `3')\nDEFINE d := M;\n";
  node_ptr tree = nullptr;
  EXPECT_EQ(parser_run_preprocessors_and_parse(env, path.c_str()), 0);
  // The call hands out no tree, so the result is read from the global parser_result_tree. The 7
  // shows that cpp replaced N from defs.h, and the 3 that m4 replaced M.
  EXPECT_EQ(T(parser_result_tree), "[MODULE(MODTYPE(main), [DEFINE([EQDEF(d, 3)]), VAR([COLON(x, TWODOTS(0, 7))])])]");
  (void)tree;
  EXPECT_EQ(files_in(dir + "/dir with 'quote\" blank").size(), 2u);
  OptsHandler_set_option_value(opts, "pp_list", "");
}

TEST_F(ParserTest, ReadModelCommand) {
  const std::string path = write_file("ok.smv", "MODULE main VAR x : boolean;\n");
  // Giving -i twice is a usage error even for the same existing file. Nothing is read, since a
  // plain read of this path still succeeds further down.
  EXPECT_EQ(Cmd_execute_command_line(env, ("read_model -i " + path + " -i " + path).c_str()), 1);
  EXPECT_TRUE(contains(err.take(), "usage: read_model [-h] [-i <file>]\n"));
  // Without -i the command falls back on the input_file option, so the option has to be unset to
  // reach the message, which shows it as (null).
  OptsHandler_reset_option_value(opts, "input_file");
  EXPECT_EQ(Cmd_execute_command_line(env, "read_model"), 1);
  EXPECT_TRUE(contains(err.take(), "Input file is (null). You must set the input file before.\n"));
  const std::string bad = write_file("bad.smv", "MODULE main\nVAR x : ;\n");
  EXPECT_NE(Cmd_execute_command_line(env, ("read_model -i " + bad).c_str()), 0);
  EXPECT_TRUE(contains(err.take(), "file " + bad + ": line 2: at token \";\": syntax error\n"));
  // The failed read of bad.smv does not count as a model already read, so this one is accepted.
  // The next call follows a success and is refused, although it names the same file.
  EXPECT_EQ(Cmd_execute_command_line(env, ("read_model -i " + path).c_str()), 0);
  EXPECT_EQ(Cmd_execute_command_line(env, ("read_model -i " + path).c_str()), 1);
  EXPECT_TRUE(contains(err.take(), "A model appears to be already read from file: " + path + ".\n"));
}

TEST_F(ParserTest, CommandAndExpressionFiles) {
  OptsHandler_set_option_value(opts, "input_file", "outer.smv");
  const std::string preds = write_file("p.cmd", "PREDICATES\nPRED x > 0;\nPRED [1] <q> := y;\n");
  node_ptr tree = nullptr;
  EXPECT_EQ(Parser_read_command_file(env, preds.c_str(), &tree), 0) << err.take();
  // The last predicate comes first. `PRED [1] <q> := y` brings its own number and name; `PRED x >
  // 0` has neither, so it gets the number 0 and a name made from its text, DOT(nil, x > 0).
  EXPECT_EQ(T(tree), "PREDS_LIST([PRED(EQDEF(q, y), 1), PRED(EQDEF(DOT(nil, x > 0), GT(x, 0)), 0)])");
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "input_file"), "outer.smv");
  const std::string expr_file = write_file("e.txt", "G (a -> F b)\n");
  EXPECT_EQ(Parser_read_expression_from_file(env, expr_file.c_str()), 0);
  EXPECT_EQ(T(parser_result_tree), "G(IMPLIES(a, F(b)))");
  // an expression file holding a command is refused with the mode message
  const std::string wrong = write_file("w.txt", "INIT x;\n");
  EXPECT_EQ(Parser_read_expression_from_file(env, wrong.c_str()), 1);
  EXPECT_TRUE(contains(err.take(), "line 1: at token \"INIT\": unexpected command encountered during parsing"));
  // A file that cannot be opened is not reported by a return value: the call leaves through the
  // error manager, and ErrorMgr_protect gives false.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Parser_read_expression_from_file(env, (dir + "/none").c_str()); }));
  EXPECT_TRUE(contains(err.take(), "cannot open input file " + dir + "/none"));
}

}  // namespace

// The parse tree is made of the environment's nodes: when the parser package
// of that environment stops, no reader may find the tree any longer (the
// AIGER reader registers the parsed modules after `reset`).
TEST_F(ParserTest, TheLastTreeGoesWithItsEnvironment) {
  node_ptr tree = nullptr;
  ASSERT_EQ(parse_model("MODULE main\nVAR x : boolean;\n", &tree), 0);
  // Without a tree at this point, the null check after the package stops would hold for the wrong
  // reason.
  ASSERT_NE(tree, nullptr);
  Parser_Pkg_quit(env);
  EXPECT_EQ(parser_result_tree, nullptr);
  Parser_Pkg_init(env);
}
