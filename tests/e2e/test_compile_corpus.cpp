// The compile commands of vamor on a corpus of models (tests/e2e/compile):
// every model is read, flattened and reported on, and what vamor prints is
// compared with the model's golden file.  Models whose name starts with "n"
// are wrong on purpose: their golden holds the error and its line, and the
// commands after the failure show that the shell goes on.  Run with
// KORLIX_UPDATE_GOLDENS=1 to rewrite the goldens after a deliberate change.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "e2e/e2e_util.h"

namespace {

// The script of a model: its first line may be "-- expr: E" (the expression
// for show_dependencies) or "-- script:" followed by commands on comment
// lines "-- | command" (negative models that need their own steps).
std::string script_of(const std::string& text) {
  std::istringstream in(text);
  std::string line, expr = "next(x)", custom;
  while (std::getline(in, line)) {
    if (line.rfind("-- expr: ", 0) == 0) expr = line.substr(9);
    if (line.rfind("-- | ", 0) == 0) custom += line.substr(5) + "\n";
  }
  if (!custom.empty()) return custom + "quit\n";
  return "read_model -i m.smv\nflatten_hierarchy\nshow_vars\nshow_vars -V -s -i -f\n"
         "show_dependencies -e \"" + expr + "\" -k 1\nshow_dependencies -e \"" + expr +
         "\"\nget_internal_status\nquit\n";
}

class CompileCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(CompileCorpus, MatchesGolden) {
  const std::string name = GetParam();
  const std::string text = e2e::read_file(e2e::compile_corpus_dir() + "/" + name + ".smv");
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", text);
  // Interactive mode reading the commands from standard input: an error in
  // one command does not stop the ones after it.
  auto r = e2e::run("vamor", {"-quiet", "-int"}, script_of(text), {}, dir);
  const std::string got = "--- status " + std::to_string(r.status) + "\n--- stdout\n" + r.out +
                          "--- stderr\n" + r.err;
  const std::string golden_path = e2e::compile_corpus_dir() + "/" + name + ".golden";
  if (std::getenv("KORLIX_UPDATE_GOLDENS") != nullptr) {
    std::ofstream(golden_path) << got;
    return;
  }
  EXPECT_EQ(got, e2e::read_file(golden_path)) << "model " << name;
}

INSTANTIATE_TEST_SUITE_P(Models, CompileCorpus, ::testing::ValuesIn(e2e::compile_corpus_models()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
