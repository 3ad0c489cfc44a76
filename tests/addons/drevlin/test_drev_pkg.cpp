// The SMT add-on package: its options, the SMT-model flag, the dump formats
// and the file names of formula dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/drevlin/drevPkg.h"
#include "core/bmc/bmcUtils.h"

namespace {

class DrevPkgTest : public AddonsEnvTest {
 protected:
  std::string expand(const char* templ, int k, int l, int n, const char* suffix = nullptr, const char* ext = nullptr) {
    char buffer[256];
    drev_dump_expand_filename(env, k, l, n, templ, suffix, ext, buffer, sizeof buffer);
    return buffer;
  }
  /* Runs the work under a recovery point: false when an error report (an
     internal error among them) came back to it. */
  template <class F>
  bool survives(F&& work) {
    return ErrorMgr_protect(errmgr, work);
  }
};

TEST_F(DrevPkgTest, OptionsAndTheirDefaults) {
  struct Row {
    const char* name;
    const char* value;
    bool is_public;
  };
  const std::vector<Row> rows = {{"drev_native_word_support", "1", true},
                                 {"drev_dump_format", "drevlin", true},
                                 {"__drev_options_initialized__", "1", false},
                                 {"drev_dump_frac_as_float", "0", true},
                                 {"ic3.sat_portfolio_exe", "", true},
                                 {"ic3.smt_portfolio_exe", "", true},
                                 {"bmc_length", "10", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(OptsHandler_is_option_registered(opts, r.name));
    char* value = OptsHandler_get_option_value_copy(opts, r.name);
    EXPECT_STREQ(value, r.value);
    std::free(value);
    EXPECT_EQ(OptsHandler_is_option_public(opts, r.name), r.is_public);
  }
  EXPECT_TRUE(DrevPkg_get_native_word_support(opts));
  EXPECT_FALSE(DrevPkg_get_dump_frac_as_float(opts));
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_DREVLIN);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "drev_dump_format", "smtlib"));
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_SMTLIB);
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "drev_dump_format", "z3"));
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_SMTLIB);
  // Registering again keeps what the user set.
  DrevPkg_init_options(env);
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_SMTLIB);
}

TEST_F(DrevPkgTest, SmtModelFlag) {
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 1);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, out.file()), 1);
  EXPECT_EQ(out.take(), "SMT model not built. Use the 'go_drev' command.\n");
  VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, true);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, out.file()), 0);
  EXPECT_EQ(out.take(), "");
  DrevPkg_reset_smt_model_built(env);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 1);
  // Quitting the package says the model is gone.
  VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, true);
  DrevPkg_quit(env);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, out.file()), 1);
  EXPECT_EQ(out.take(), "SMT model not built. Use the 'go_drev' command.\n");
  DrevPkg_init(env);
}

TEST_F(DrevPkgTest, DumpFormatNames) {
  EXPECT_STREQ(drev_dump_format_name(env, 0), "(no format)");
  EXPECT_STREQ(drev_dump_format_name(env, 1), "drevlin");
  EXPECT_STREQ(drev_dump_format_name(env, 2), "smtlib");
  EXPECT_EQ(drev_dump_format_from_name(env, nullptr), 0);
  EXPECT_EQ(drev_dump_format_from_name(env, "drevlin"), 1);
  EXPECT_EQ(drev_dump_format_from_name(env, "SMTLIB"), 2);
  EXPECT_EQ(drev_dump_format_from_name(env, "DrevLin"), 1);
  // Unknown formats are the program's own errors, reported through the
  // error manager (the command stops, the shell goes on).
  EXPECT_FALSE(survives([&] { drev_dump_format_from_name(env, "smtlib2"); }));
  EXPECT_NE(err.take().find("Wrong dump format specified."), std::string::npos);
  EXPECT_FALSE(survives([&] { drev_dump_format_name(env, 3); }));
  EXPECT_NE(err.take().find("Wrong dump format specified."), std::string::npos);
}

TEST_F(DrevPkgTest, DumpFileNameTemplates) {
  OptsHandler_set_option_value(opts, "input_file", "dir/m.x.smv");
  struct Row {
    const char* templ;
    int k, l, n;
    const char* suffix;
    const char* ext;
    const char* expected;
  };
  const int all = Bmc_Utils_GetAllLoopbacks(), none = Bmc_Utils_GetNoLoopback();
  const std::vector<Row> rows = {
      {"dump_@f_k@k_@n@@.txt", 3, all, -1, nullptr, nullptr, "dump_m_k3_undef@.txt"},
      {"dump_@f_k@k_@n@@.txt", 3, all, -1, "_s", "smt", "dump_m_k3_undef@.txt_s.smt"},
      {"@F", 0, all, 0, nullptr, nullptr, "dir/m.x.smv"},
      {"@f", 0, all, 0, nullptr, nullptr, "m"},
      {"k@k", 12, all, 0, nullptr, nullptr, "k12"},
      {"@l", 0, all, 0, nullptr, nullptr, "*"},
      {"@l", 0, none, 0, nullptr, nullptr, "X"},
      {"@l", 0, 2, 0, nullptr, nullptr, "2"},
      {"@l", 0, -1, 0, nullptr, nullptr, "-1"},
      {"@n", 0, all, 4, nullptr, nullptr, "4"},
      {"@n", 0, all, -1, nullptr, nullptr, "undef"},
      // "@@" is a literal "@" that no later macro reads.
      {"@@k@k", 5, all, 0, nullptr, nullptr, "@k5"},
      {"@@@@", 5, all, 0, nullptr, nullptr, "@@"},
      {"plain", 5, all, 0, nullptr, "cnf", "plain.cnf"},
  };
  for (const Row& r : rows) EXPECT_EQ(expand(r.templ, r.k, r.l, r.n, r.suffix, r.ext), r.expected) << r.templ;
}

TEST_F(DrevPkgTest, DumpFileNameThatDoesNotFitIsFatal) {
  char buffer[8];
  EXPECT_EXIT(drev_dump_expand_filename(env, 3, 0, -1, "dump_@k_long", nullptr, nullptr, buffer, sizeof buffer),
              ::testing::ExitedWithCode(5), "String buffer overflow");
}

}  // namespace
