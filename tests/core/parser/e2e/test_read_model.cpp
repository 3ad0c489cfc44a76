// read_model in the shell: a model file read through the command, syntax
// errors printed with file, line and token while the shell goes on, and the
// preprocessors with line markers and no temporary file left.
#include <gtest/gtest.h>

#include <dirent.h>

#include "e2e/e2e_util.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Names starting with a dot are skipped, which drops "." and ".." but hidden files too. A
// directory that cannot be opened counts as 0.
int count_files(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

TEST(ReadModelShell, SyntaxErrorIsReportedAndTheShellContinues) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR\n  x : boolean;\n  y : ;\n");
  e2e::write_file(dir + "/ok.smv", "MODULE main\nVAR x : boolean;\nASSIGN init(x) := TRUE;\n");
  // The commands use bare file names, resolved against the directory passed last.
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                              "read_model -i m.smv\necho after\nread_model -i ok.smv\n"
                              "read_model -i ok.smv\nquit\n",
                              {}, dir);
  EXPECT_TRUE(contains(r.err, "file m.smv: line 4: at token \";\": syntax error")) << r.err;
  EXPECT_TRUE(contains(r.out, "after")) << r.out;
  // The second read of ok.smv is refused as a repeat, which proves that the first one succeeded
  // after the syntax error.
  EXPECT_TRUE(contains(r.err, "A model appears to be already read from file: ok.smv.")) << r.err;
}

TEST(ReadModelShell, PreprocessorsKeepOriginalLinesAndLeaveNoTemporaryFile) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/defs.h", "#define WIDTH 3\n");
  e2e::write_file(dir + "/m.smv",
                  "#include \"defs.h\"\nMODULE main\nVAR x : 0 .. WIDTH;\n"
                  "define(`LIMIT', `2')\nDEFINE d := LIMIT;\nVAR y : ;\n");
  // Counted after the inputs are written, so a difference later can only be a file left by the
  // run.
  const int before = count_files(dir);
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-pre", "cpp m4", "-int"},
                              "read_model -i m.smv\nquit\n", {}, dir);
  // The faulty declaration is the sixth line of m.smv as written; the included header and the m4
  // definition must not shift that number.
  EXPECT_TRUE(contains(r.err, "m.smv: line 6: at token \";\": syntax error")) << r.err;
  EXPECT_EQ(count_files(dir), before);
}

}  // namespace
