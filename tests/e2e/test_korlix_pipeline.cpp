// The discrete pipeline of korlix end to end: a network of two processes
// compiled, composed synchronously and made monolithic, written as a flat
// model that the framework reads back and writes again unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

/* The model text without its first comment line (which names the file it
   was read from). */
/* The text with every run of empty lines made one. */
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!(c == '\n' && out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')) out += c;
  return out;
}

std::string without_first_line(const std::string& text) {
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

TEST(KorlixPipeline, TwoProcessesToAStableMonolithicModel) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/two.smv", e2e::read_file(test_util::source_dir() + "/tests/e2e/korlix/two_proc.smv"));
  e2e::RunResult r = e2e::run_script("korlix",
                                     "set daggifier_enabled 0\n"
                                     "korlix_read_model -i " + dir + "/two.smv\n"
                                     "korlix_compile_model -d\n"
                                     "korlix_async2sync_network\n"
                                     "korlix_net2mono\n"
                                     "korlix_write_global_fsm -o " + dir + "/mono.smv\n"
                                     "korlix_net2mono\n"
                                     "quit\n");
  // The repeated step fails, and with it the script.
  EXPECT_EQ(r.status, 1) << r.err;
  // The SMT model of the monolithic machine is built without a word.
  EXPECT_EQ(r.err.find("SMT model"), std::string::npos) << r.err;
  // The repeated step complains.
  EXPECT_NE(r.err.find("The discrete state machine has already been built!\n\n"), std::string::npos) << r.err;
  const std::string mono = e2e::read_file(dir + "/mono.smv");
  // The header names the file the user's model was read from (the machine is
  // written from a child environment, which must know it).
  ASSERT_EQ(mono.rfind("-- Flattened FSM model generated from " + dir + "/two.smv\n", 0), 0u) << mono;
  EXPECT_NE(mono.find("\n-- Dumped layers are: model korlix_reserved_symbols_layer \n\nMODULE main\n"),
            std::string::npos)
      << mono;
  for (const char* part : {"p1.EVENT : {stutter, ", "p2.s : boolean;", "INVARSPEC\n", "p1.s = p2.s"})
    EXPECT_NE(mono.find(part), std::string::npos) << part << "\n" << mono;

  // The framework reads the model back; writing, reading and writing again
  // gives the same text (without the dumper's shared-expression names, which
  // a second dump would name again).
  auto rewrite = [&](const std::string& in, const std::string& out) {
    return e2e::run_script("vamor", "set daggifier_enabled 0\nread_model -i " + in +
                                        "\nflatten_hierarchy\nwrite_flat_model -o " + out + "\nquit\n");
  };
  r = rewrite(dir + "/mono.smv", dir + "/again.smv");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.err.empty()) << r.err;
  // The framework's BDD engine reaches the two states where the bits agree
  // and finds the invariant true.
  e2e::RunResult reach = e2e::run_script(
      "vamor", "read_model -i " + dir + "/mono.smv\ngo\nprint_reachable_states\ncheck_invar\nquit\n");
  EXPECT_NE(reach.out.find("reachable states: 2 (2^1) out of 4 (2^2)"), std::string::npos) << reach.out << reach.err;
  EXPECT_NE(reach.out.find("-- invariant p1.s = p2.s  is true"), std::string::npos) << reach.out << reach.err;
  r = rewrite(dir + "/again.smv", dir + "/again2.smv");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string again = e2e::read_file(dir + "/again.smv");
  EXPECT_FALSE(again.empty());
  EXPECT_EQ(without_first_line(again), without_first_line(e2e::read_file(dir + "/again2.smv")));
  // The constraints and the property come through the framework unchanged.
  const size_t from = mono.find("INIT\n");
  const size_t to = mono.find("p1.s = p2.s;");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << mono;
  EXPECT_NE(squeezed(again).find(squeezed(mono.substr(from, to - from))), std::string::npos)
      << mono << "\n---\n" << again;
}

TEST(KorlixPipeline, MissingStepsPrintTheirMessages) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/two.smv", e2e::read_file(test_util::source_dir() + "/tests/e2e/korlix/two_proc.smv"));
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"korlix_async2sync_network\n", "The network of (async) discrete processes must be built before!\n\n"},
      {"korlix_net2mono\n", "The network of (sync) discrete processes must be built before!\n\n"},
      {"korlix_untime_network\n", "The network of hybrid processes must be built before!\n\n"},
      {"korlix_write_global_fsm\n", "The monolithic network has not been built before!\n"},
      {"korlix_read_model -i " + dir + "/two.smv\nkorlix_compile_model -d\nkorlix_untime_network\n",
       "The network of hybrid processes must be built before!\n\n"},
      {"korlix_read_model -i " + dir + "/two.smv\nkorlix_compile_model -d\nkorlix_async2sync_network\n"
       "korlix_async2sync_network\n",
       "The (synchronous) network of discrete processes has already been built!\n\n"},
      {"korlix_net2mono -d\n", "The network of (sync) discrete processes must be built before!\n\n"},
      {"_korlix_get_net_stat\n", "No network statistics are available.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    e2e::RunResult r = e2e::run_script("korlix", c.script + "quit\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}


// A plain quit leaves the memory of the model to the system where "quit -s"
// frees it piece by piece: what the session printed and wrote must be the
// same either way, to the last byte, on pipes and in files, for a hybrid
// network and for the discrete pipeline.
TEST(KorlixPipeline, PlainQuitKeepsEveryOutput) {
  std::string model = "MODULE P\nVAR s : boolean;\nEVENT a;\nTRANS EVENT = a -> next(s) = !s\n\nMODULE main\nVAR\n";
  for (int i = 0; i < 200; ++i) model += "  p" + std::to_string(i) + " : P;\n";
  model += "INVARSPEC p0.s | !p0.s\n";
  struct Session {
    const char* name;
    std::string steps;  // "@" for the session's directory
    std::vector<std::string> files;
  };
  const Session sessions[] = {
      {"hybrid", "korlix_compile_model\nkorlix_show_property -o @/props.txt\n", {"props.txt"}},
      {"discrete",
       "korlix_compile_model -d\nkorlix_async2sync_network\nkorlix_net2mono\nkorlix_write_global_fsm -o @/mono.smv\n"
       "korlix_show_property -o @/props.txt\n",
       {"props.txt", "mono.smv"}},
  };
  for (const Session& s : sessions) {
    struct Outcome {
      e2e::RunResult run;
      std::vector<std::string> files;
    };
    std::vector<Outcome> outcomes;
    // Both sessions in one directory, so that the paths they print agree;
    // the files of the first are gone before the second runs.
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", model);
    for (const char* quit : {"quit\n", "quit -s\n"}) {
      for (const std::string& f : s.files) std::remove((dir + "/" + f).c_str());
      std::remove((dir + "/echo.txt").c_str());
      std::string steps = s.steps;  // "@" stands for the directory
      for (size_t at = steps.find('@'); at != std::string::npos; at = steps.find('@', at + dir.size()))
        steps.replace(at, 1, dir);
      Outcome o{e2e::run_script("korlix", "set verbose_level 1\nkorlix_read_model -i " + dir + "/m.smv\n" + steps +
                                              "echo -o " + dir + "/echo.txt done\nkorlix_show_property\n" + quit),
                {}};
      for (const std::string& f : s.files) o.files.push_back(e2e::read_file(dir + "/" + f));
      o.files.push_back(e2e::read_file(dir + "/echo.txt"));
      outcomes.push_back(o);
    }
    const Outcome& plain = outcomes[0];
    const Outcome& freeing = outcomes[1];
    EXPECT_EQ(plain.run.status, 0) << s.name << plain.run.err;
    EXPECT_EQ(freeing.run.status, 0) << s.name << freeing.run.err;
    EXPECT_NE(plain.run.out.find("000 :(p0.s | !p0.s) \n  [Invar          Unchecked"), std::string::npos)
        << s.name << plain.run.out;
    // The shutdown's own messages come last, after every package has quit.
    const std::string last = "\nSuccessful termination\n";
    ASSERT_GE(plain.run.err.size(), last.size()) << s.name;
    EXPECT_EQ(plain.run.err.substr(plain.run.err.size() - last.size()), last) << s.name << plain.run.err;
    EXPECT_EQ(plain.run.out, freeing.run.out) << s.name;
    EXPECT_EQ(plain.run.err, freeing.run.err) << s.name;
    ASSERT_EQ(plain.files.size(), freeing.files.size());
    for (size_t i = 0; i < plain.files.size(); ++i) {
      EXPECT_FALSE(plain.files[i].empty()) << s.name << " file " << i;
      EXPECT_EQ(plain.files[i], freeing.files[i]) << s.name << " file " << i;
    }
    EXPECT_EQ(plain.files.back(), "done \n") << s.name;
  }
}

/* The invariants a check printed, in order, each with its verdict ("true"
   or "false"). */
std::vector<std::pair<std::string, std::string>> invariant_lines(const std::string& out) {
  static const std::regex line("-- invariant (.*)  is (true|false)");
  std::vector<std::pair<std::string, std::string>> result;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    result.emplace_back((*it)[1].str(), (*it)[2].str());
  return result;
}

/* The monolithic machine that korlix_write_global_fsm writes is a flat
   model of the framework, written by its flat-model writer, and it is the
   framework that reads it (korlix's own reader takes hybrid models, where
   EVENT is a keyword and the machine's event variables cannot be named).
   Of every discrete model the framework's BDD engine gives the invariants
   korlix's IC3 engine proved or refuted on the machine it wrote; of the
   hybrid ones (real variables, which the BDD engine cannot encode) the
   framework reads and flattens the file without a word. */
TEST(KorlixPipeline, TheGlobalMachineReadsBackInTheFrameworkWithKorlixVerdicts) {
  const std::string models = test_util::source_dir() + "/tests/e2e/korlix/bmc/";
  struct Case {
    const char* model;
    bool hybrid;
  };
  const Case cases[] = {
      {"heater_d.smv", false},       {"tank_d.smv", false},        {"repeated_steps_d.smv", false},
      {"fischer2_d.smv", false},     {"fischer2_unsafe_d.smv", false}, {"train_gate_unsafe_d.smv", false},
      {"chain_dead_end_d.smv", false}, {"heater_h.smv", true},       {"fischer2_h.smv", true},
      {"train_gate_h.smv", true},    {"ball_h.smv", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", e2e::read_file(models + c.model));
    const std::string pipeline = c.hybrid ? "korlix_compile_model\nkorlix_untime_network\n" : "korlix_compile_model -d\n";
    e2e::RunResult k = e2e::run("korlix", {"-quiet", "-int"},
                                "korlix_read_model -i m.smv\n" + pipeline +
                                    "korlix_async2sync_network\nkorlix_net2mono\nkorlix_write_global_fsm -o mono.smv\n" +
                                    (c.hybrid ? "" : "korlix_check_invar_ic3\n") + "quit\n",
                                {}, dir);
    ASSERT_EQ(k.status, 0) << k.err;
    if (c.hybrid) {
      e2e::RunResult v = e2e::run("vamor", {"-quiet", "-int"},
                                  "read_model -i mono.smv\nflatten_hierarchy\nbuild_flat_model\nquit\n", {}, dir);
      EXPECT_EQ(v.status, 0) << v.err;
      EXPECT_EQ(v.err, "") << e2e::read_file(dir + "/mono.smv");
      continue;
    }
    const auto expected = invariant_lines(k.out);
    ASSERT_FALSE(expected.empty()) << k.out << k.err;
    e2e::RunResult v = e2e::run("vamor", {"-quiet", "-int"}, "read_model -i mono.smv\ngo\ncheck_invar\nquit\n", {}, dir);
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(invariant_lines(v.out), expected) << v.out << v.err;
  }
}

}  // namespace
