// The SMT add-on as korlix users meet it: its options in `set`, values the
// options refuse, and the SMT model that the discrete pipeline builds in the
// monolithic environment, over and over across `reset`.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

/* The line of `set`'s listing for the option, or "". */
std::string option_line(const std::string& listing, const std::string& name) {
  const size_t at = listing.find("\n" + name + " ");
  if (at == std::string::npos) return "";
  const size_t end = listing.find('\n', at + 1);
  return listing.substr(at + 1, end - at - 1);
}

std::string value_of(const std::string& line) {
  const size_t q = line.find('"');
  return q == std::string::npos ? "<none>" : line.substr(q);
}

TEST(SmtAddon, OptionsListedWithTheirDefaults) {
  e2e::RunResult r = e2e::run_script("korlix", "set\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string listing = "\n" + r.out;
  const std::pair<const char*, const char*> defaults[] = {
      {"drev_native_word_support", "\"1\""}, {"drev_dump_format", "\"drevlin\""}, {"drev_dump_frac_as_float", "\"0\""},
      {"ic3.sat_portfolio_exe", "\"\""},     {"ic3.smt_portfolio_exe", "\"\""},   {"bmc_length", "\"10\""},
  };
  for (const auto& [name, value] : defaults) EXPECT_EQ(value_of(option_line(listing, name)), value) << name << r.out;
  // The package's private mark is not listed.
  EXPECT_EQ(r.out.find("__drev_options_initialized__"), std::string::npos);
}

TEST(SmtAddon, RefusedOptionValueStopsTheCommandOnly) {
  // In a script the failing command ends the script, showing its status.
  e2e::RunResult script = e2e::run_script("korlix", "set drev_dump_format z3\necho not reached\nquit\n");
  EXPECT_NE(script.err.find("Cannot assign value \"z3\" to option \"drev_dump_format\"\naborting 'source "),
            std::string::npos)
      << script.err;
  EXPECT_EQ(script.out.find("not reached"), std::string::npos);
  // At the prompt the shell goes on, with the value unchanged.
  e2e::RunResult shell = e2e::run("korlix", {"-int", "-quiet"},
                                  "set drev_dump_format z3\nset drev_dump_format smtlib\necho still here\n"
                                  "set\nquit\n");
  EXPECT_EQ(shell.status, 0) << shell.err;
  EXPECT_NE(shell.err.find("Cannot assign value \"z3\" to option \"drev_dump_format\"\n"), std::string::npos)
      << shell.err;
  EXPECT_NE(shell.out.find("still here"), std::string::npos) << shell.out;
  EXPECT_EQ(value_of(option_line("\n" + shell.out, "drev_dump_format")), "\"smtlib\"") << shell.out;
}

TEST(SmtAddon, DiscretePipelineBuildsTheSmtModelAcrossResets) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/two.smv", e2e::read_file(test_util::source_dir() + "/tests/e2e/korlix/two_proc.smv"));
  std::string script = "set verbose_level 2\n";
  for (int round = 0; round < 3; ++round)
    script += "korlix_read_model -i " + dir +
              "/two.smv\nkorlix_compile_model -d\nkorlix_async2sync_network\n"
              "korlix_net2mono\nreset\n";
  e2e::RunResult r = e2e::run_script("korlix", script + "echo done\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("done"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.err.find("could not be built"), std::string::npos) << r.err;
  // Every round builds one global encoder, in the monolithic environment.
  size_t built = 0;
  for (size_t at = r.err.find("Global drevlin encoding initialized.\n"); at != std::string::npos;
       at = r.err.find("Global drevlin encoding initialized.\n", at + 1))
    ++built;
  EXPECT_EQ(built, 3u) << r.err;
}

}  // namespace
