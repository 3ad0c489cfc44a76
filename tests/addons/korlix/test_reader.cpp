// The reading driver (files, strings, preprocessors, temporary files) and
// the package's commands with the pipeline status word.
#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/utils/util.h"
#include "korlix_fixture.h"

namespace {

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class KorlixReader : public KorlixTest {
 protected:
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  uint32_t status() { return KorlixCompileStatus_get(korlix_get_compile_status(env)); }
};

TEST_F(KorlixReader, StringParsesReportTheCommandLineAndRestoreTheInputFile) {
  OptsHandler_set_option_value(opts, "input_file", "outer.smv");
  EXPECT_EQ(kor_lix_parse_command_string(env, "INIT x = = 1;"), 1);
  EXPECT_TRUE(contains(err.take(), "file <command-line>: line 1: at token \"=\": syntax error\n"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "input_file"), "outer.smv");
  EXPECT_EQ(kor_lix_parse_model_string(env, "MODULE main VAR x : boolean; -- a comment"), 0);
  EXPECT_EQ(T(korlix_parsed_tree), "[MODULE(MODTYPE(main), [VAR([COLON(x, BOOLEAN)])])]");
}

TEST_F(KorlixReader, FileParsesLeaveTheLineOfTheErrorOrZero) {
  EXPECT_EQ(parse_file(write_file("ok.smv", "MODULE main\nVAR x : boolean;\n")), 0);
  EXPECT_EQ(korlix_yylineno, 0);
  EXPECT_EQ(vamor_yylineno, 0);
  EXPECT_EQ(parse_file(write_file("bad.smv", "MODULE main\nVAR x : boolean;\nINIT x = = 1\n")), 1);
  EXPECT_EQ(korlix_yylineno, 3);
  EXPECT_TRUE(contains(err.take(), "file " + dir + "/bad.smv: line 3: at token \"=\": syntax error\n"));
  // an error of the scanner returns to the reader, which reports a parser error
  EXPECT_EQ(parse_file(write_file("char.smv", "MODULE main\nINIT x @ y\n")), -2);
  const std::string printed = err.take();
  EXPECT_TRUE(contains(printed, "line 2: illegal character : \"@\"")) << printed;
  EXPECT_TRUE(contains(printed, "Parser error")) << printed;
  EXPECT_EQ(parse_file(dir + "/missing.smv"), -2);
  EXPECT_TRUE(contains(err.take(), "cannot open input file " + dir + "/missing.smv"));
  EXPECT_EQ(parse_file(write_file("cmd.smv", "INIT x;\n")), 1);
  EXPECT_EQ(kor_lix_parse_command_file(env, (dir + "/cmd.smv").c_str()), 0);
  EXPECT_EQ(T(korlix_parsed_tree), "INIT(x)");
}

TEST_F(KorlixReader, PreprocessorsKeepTheOriginalLinesAndLeaveNoTemporaryFile) {
  std::string sub = dir + "/dir with 'quote\" blank";
  mkdir(sub.c_str(), 0700);
  std::ofstream(sub + "/defs.h") << "#define N 7\n";
  const std::string path = sub + "/m.smv";
  std::ofstream(path) << "#include \"defs.h\"\nMODULE main\nVAR x : 0 .. N;\n"
                         "define(`M', `3')\nDEFINE d := M;\n"
                         "VAR y : continuous;\nFLOW der(y) = = 1\n";
  for (const char* pp : {"cpp", "m4", "cpp m4"}) {
    ASSERT_TRUE(set_pp_list(opts, pp, env)) << pp;
    err.take();
    EXPECT_NE(parse_file(path), 0) << pp;
    const std::string printed = err.take();
    // cpp rejects m4's define at line 4; m4 keeps cpp's lines so the FLOW of line 7 is reported
    const std::string expected = std::string(pp) == "cpp" ? "line 4: at token \"(\": syntax error"
                                 : std::string(pp) == "m4" ? "line 2: Unexpected preprocessor directive"
                                                           : "line 7: at token \"=\": syntax error";
    EXPECT_TRUE(contains(printed, expected)) << pp << ": " << printed;
    EXPECT_EQ(files_in(sub).size(), 2u) << pp;
  }
  std::ofstream(path) << "#include \"defs.h\"\nMODULE main\nVAR x : 0 .. N;\n"
                         "define(`M', `3')\nDEFINE d := M;\n";
  ASSERT_TRUE(set_pp_list(opts, "cpp m4", env));
  EXPECT_EQ(parse_file(path), 0) << err.take();
  EXPECT_EQ(T(korlix_parsed_tree), "[MODULE(MODTYPE(main), [DEFINE([EQDEF(d, 3)]), VAR([COLON(x, TWODOTS(0, 7))])])]");
  EXPECT_EQ(files_in(sub).size(), 2u);
  OptsHandler_set_option_value(opts, "pp_list", "");
}

TEST_F(KorlixReader, AFailingPreprocessorStageLeavesNoTemporaryFile) {
  const std::string fake = dir + "/fakecpp";
  write_file("fakecpp", "#!/bin/sh\nexit 127\n");
  chmod(fake.c_str(), 0700);
  const std::string sub = dir + "/models";
  mkdir(sub.c_str(), 0700);
  const std::string path = sub + "/m.smv";
  std::ofstream(path) << "MODULE main\n";
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "pp_cpp_path", fake.c_str()));
  // the preprocessor list keeps only programs found on the search path
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (dir + ":" + old_path).c_str(), 1);
  ASSERT_TRUE(set_pp_list(opts, "cpp m4", env));
  EXPECT_EQ(parse_file(path), -2);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(contains(err.take(), "error executing command \"" + fake + " " + path + "\""));
  EXPECT_EQ(files_in(sub).size(), 1u);
  OptsHandler_set_option_value(opts, "pp_list", "");
}

TEST_F(KorlixReader, ReadModelCommand) {
  const std::string ok = write_file("heater.smv", "MODULE main VAR x : continuous; FLOW der(x) = 1\n");
  EXPECT_EQ(run("korlix_read_model -i " + ok + " extra"), 1);
  EXPECT_EQ(err.take(), "usage: korlix_read_model [-h] [-i <file>]\n   -h \t\tPrints the command usage.\n"
                        "   -i <file> \tReads the model from the specified <file>.\n");
  EXPECT_EQ(run("korlix_read_model -x"), 1);
  EXPECT_TRUE(contains(err.take(), "usage: korlix_read_model"));
  OptsHandler_reset_option_value(opts, "input_file");
  EXPECT_EQ(run("korlix_read_model"), 1);
  EXPECT_EQ(err.take(), "Input file is (null). You must set the input file before.\n");
  // in batch mode a missing file is asked for, standard input is not read
  OptsHandler_set_bool_option_value(opts, "batch", true);
  EXPECT_EQ(run("korlix_read_model"), 1);
  EXPECT_TRUE(contains(err.take(), "usage: korlix_read_model"));
  OptsHandler_set_bool_option_value(opts, "batch", false);

  const std::string bad = write_file("bad.smv", "MODULE main\nVAR x : ;\n");
  EXPECT_EQ(run("korlix_read_model -i " + bad), 1);
  EXPECT_TRUE(contains(err.take(), "file " + bad + ": line 2: at token \";\": syntax error\n"));
  EXPECT_EQ(status(), 0u);  // a failed read can be repeated
  EXPECT_EQ(run("korlix_read_model -i " + ok), 0);
  EXPECT_EQ(status(), 1u);
  EXPECT_EQ(run("korlix_read_model -i " + ok), 1);
  EXPECT_EQ(err.take(), "A model has already been read!\n\n");
  // reset restarts the package with a fresh status word
  VamorCore_reset(env);
  EXPECT_EQ(status(), 0u);
  EXPECT_EQ(run("korlix_read_model -i " + ok), 0);
}

TEST_F(KorlixReader, GlobalFsmAndNetStatBeforeThePipeline) {
  EXPECT_EQ(run("korlix_write_global_fsm"), 1);
  EXPECT_EQ(err.take(),
            "The discrete state machine must be built before!\n\n"
            "The monolithic network has not been built before!\n"
            "usage: korlix_write_global_fsm [-h] [-o <file>]\n   -h \t\tPrints the command usage.\n"
            "   -o <file> \tWrites Output to file.\n");
  // No statistics are computed: the command says so and fails instead of
  // leaving an empty file and answering success.
  const std::string stat = dir + "/out.txt";
  EXPECT_EQ(run("_korlix_get_net_stat -o " + stat), 1);
  EXPECT_EQ(err.take(), "No network statistics are available.\n");
  EXPECT_TRUE(files_in(dir).empty());
  EXPECT_EQ(run("_korlix_get_net_stat"), 1);
  EXPECT_EQ(err.take(), "No network statistics are available.\n");
  EXPECT_EQ(run("_korlix_get_net_stat -h"), 1);
  EXPECT_EQ(err.take(), "usage: _korlix_get_net_stat [-h] [-o <file>]\n   -h \t\tPrints the command usage.\n"
                        "   -o <file> \tWrites Output to file.\n");
  // removal reports whether the commands were there
  EXPECT_TRUE(Korlix_remove_commands(env));
  EXPECT_FALSE(Korlix_remove_commands(env));
  Korlix_add_commands(env);
}

TEST_F(KorlixReader, StepMessagesAndBounds) {
  const uint32_t bits[] = {1, 2, 4, 16, 32};
  for (uint32_t bit : bits) {
    korlix_cmd_utils_missing_step_error(env, bit);
    korlix_cmd_utils_already_performed_step_error(env, bit);
    const std::string printed = err.take();
    EXPECT_TRUE(contains(printed, "before!\n\n")) << bit;
    EXPECT_TRUE(contains(printed, "already been ")) << bit;
  }
  struct Bound {
    const char* text;
    bool ok;
    int value;
    const char* message;
  };
  const Bound bounds[] = {
      {"0", true, 0, ""},
      {"12", true, 12, ""},
      {"", true, 0, ""},
      {"12 and more", true, 12, ""},
      {"-1", false, 0, "Positive Number expected as argument of -k\n "},
      {"12x", false, 0, "Number expected as argument of -k\n "},
      {"3000000000", false, 0, "Number expected as argument of -k\n "},
  };
  for (const Bound& b : bounds) {
    std::string text = b.text;
    util_optarg = text.data();
    int value = -7;
    EXPECT_EQ(korlix_cmd_utils_parse_bound(env, &value), b.ok) << b.text;
    if (b.ok) {
      EXPECT_EQ(value, b.value) << b.text;
    }
    EXPECT_EQ(err.take(), b.message) << b.text;
  }
}

}  // namespace
