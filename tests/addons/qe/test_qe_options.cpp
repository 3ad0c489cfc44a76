// The quantifier-elimination options in an environment started like the
// product's: registered with their defaults, shown by `set`, read into the
// engines' records, and refused outside their values.
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "addons/qe/qeOptions.h"
#include "addons/qe/qePkg.h"
#include "tests/addons/addons_env.h"

namespace {

class QeOptionsTest : public AddonsEnvTest {};

TEST_F(QeOptionsTest, DefaultsSetAndRecords) {
  // `set` lists every option with its default
  ASSERT_EQ(Cmd_execute_command_line(env, "set"), 0);
  const std::string listed = out.take();
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"qe.engine", "hybrid"}, {"qe.drev.engine", "allsmt"}, {"qe.drev.toplevel_propagation_enabled", "0"},
           {"qe.hybrid.threshold_value", "300"}, {"qe.hybrid.partitioning_enabled", "0"},
           {"qe.structural.core_engine", "hybrid"}, {"qe.structural.low_level_enabled", "1"},
           {"qe.structural.inlining_value", "0"}})
    EXPECT_TRUE(std::regex_search(listed, std::regex("\n" + std::regex_replace(name, std::regex("\\."), "\\.") +
                                                     " +\"" + value + "\"\n")))
        << name << "\n" << listed;

  // the defaults as records
  const QeOptions d = Qe_get_options(opts);
  const QeOptions want = Qe_default_options();
  EXPECT_EQ(d.engine, QE_ENGINE_HYBRID);
  EXPECT_EQ(d.engine, want.engine);
  EXPECT_EQ(d.drev_opts.engine, QE_DREV_ALLSMT);
  EXPECT_EQ(d.hybrid_opts.threshold_value, 300);
  EXPECT_EQ(d.hybrid_opts.threshold_value, want.hybrid_opts.threshold_value);
  EXPECT_TRUE(d.structural_opts.low_level);
  EXPECT_EQ(d.structural_opts.low_level, want.structural_opts.low_level);
  EXPECT_FALSE(d.structural_opts.dnf);
  EXPECT_EQ(Structural_get_options(opts).core_engine, Structural_default_options().core_engine);

  // settings reach the records; the structural record embeds the others
  for (const char* cmd : {"set qe.engine drev", "set qe.drev.engine fm", "set qe.hybrid.threshold_value 42",
                          "set qe.hybrid.backjumping_enabled 1", "set qe.structural.core_engine drev",
                          "set qe.structural.dnf_enabled 1", "set qe.structural.inlining_value 2"})
    ASSERT_EQ(Cmd_execute_command_line(env, cmd), 0) << cmd << "\n" << err.take();
  const QeOptions s = Qe_get_options(opts);
  EXPECT_EQ(s.engine, QE_ENGINE_DREV);
  EXPECT_EQ(s.drev_opts.engine, QE_DREV_FM);
  EXPECT_EQ(s.hybrid_opts.threshold_value, 42);
  EXPECT_TRUE(s.hybrid_opts.backjumping);
  EXPECT_EQ(s.structural_opts.core_engine, QE_ENGINE_DREV);
  EXPECT_TRUE(s.structural_opts.dnf);
  EXPECT_EQ(s.structural_opts.inlining_value, 2);
  EXPECT_EQ(s.structural_opts.drev_opts.engine, QE_DREV_FM);
  EXPECT_EQ(s.structural_opts.hybrid_opts.threshold_value, 42);

  // values outside the lists are refused and change nothing
  EXPECT_NE(Cmd_execute_command_line(env, "set qe.engine nosuch"), 0);
  EXPECT_NE(Cmd_execute_command_line(env, "set qe.structural.core_engine structural"), 0);
  EXPECT_EQ(Qe_get_options(opts).engine, QE_ENGINE_DREV);
  EXPECT_EQ(Qe_get_options(opts).structural_opts.core_engine, QE_ENGINE_DREV);
  err.take();

  // the dump counter starts at 1
  EXPECT_EQ(QePkg_next_output_index(env), 1);
  QePkg_advance_output_index(env);
  EXPECT_EQ(QePkg_next_output_index(env), 2);
}

TEST_F(QeOptionsTest, RegistrationStopsAtTheFirstRefusedOption) {
  // a name taken before: the options after it stay unregistered
  Qe_Hybrid_unregister_options(opts);
  Structural_unregister_options(opts);
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, "qe.hybrid.threshold_enabled", true, true));
  ASSERT_TRUE(OptsHandler_register_bool_option(opts, "qe.structural.incrementality_enabled", true, true));
  Qe_Hybrid_register_options(opts);
  Structural_register_options(opts);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "qe.hybrid.dagostino_enabled"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "qe.hybrid.threshold_value"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "qe.hybrid.backjumping_enabled"));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "qe.structural.preassert_conjuncts_enabled"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "qe.structural.inlining_enabled"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "qe.structural.assert_conjuncts_enabled"));
  // the package's own quit must not trip over the missing ones
  Qe_Hybrid_unregister_options(opts);
  Structural_unregister_options(opts);
  Qe_Hybrid_register_options(opts);
  Structural_register_options(opts);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "qe.structural.assert_conjuncts_enabled"));
}

}  // namespace
