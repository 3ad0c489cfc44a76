// Every engine setting on every problem of the corpus: the hybrid engine's
// partitioned, clustered, D'Agostino and backjumping searches, and the
// structural engine's pipelines over each core engine. z3 proves each
// result equivalent to the problem's projection, so the settings agree
// with each other; a setting may refuse a problem only when it keeps a
// variable its core cannot keep, and never a problem that keeps only
// Boolean variables.
#include <cstdio>
#include <regex>

#include "qe_test_util.h"

namespace {

struct Setting {
  std::string name;
  QeOptions opts;
};

std::vector<Setting> settings() {
  std::vector<Setting> list;
  auto hybrid = [&](const std::string& name, auto&& edit) {
    QeOptions o = Qe_default_options();
    o.hybrid_opts.partitioning = true;
    edit(o.hybrid_opts);
    list.push_back({"hybrid " + name, o});
  };
  hybrid("partitioned", [](QeHybridOptions&) {});
  hybrid("threshold 0", [](QeHybridOptions& h) { h.threshold_enabled = true, h.threshold_value = 0; });
  hybrid("threshold 4", [](QeHybridOptions& h) { h.threshold_enabled = true, h.threshold_value = 4; });
  hybrid("threshold 300", [](QeHybridOptions& h) { h.threshold_enabled = true; });
  hybrid("dagostino", [](QeHybridOptions& h) { h.dagostino = true; });
  hybrid("backjumping", [](QeHybridOptions& h) { h.backjumping = true; });
  hybrid("backjumping dagostino threshold",
         [](QeHybridOptions& h) { h.backjumping = h.dagostino = h.threshold_enabled = true, h.threshold_value = 4; });
  auto structural = [&](const std::string& letters, bool low_level, int drev_engine = QE_DREV_ALLSMT) {
    QeOptions o = Qe_default_options();
    o.engine = QE_ENGINE_STRUCTURAL;
    Structural_options_from_letters(&o.structural_opts, letters.c_str());
    o.structural_opts.low_level = low_level;
    if (drev_engine != QE_DREV_ALLSMT) o.structural_opts.drev_opts.engine = drev_engine;
    list.push_back({"structural \"" + letters + "\"" + (low_level ? " low-level" : " high-level") + " drev " +
                        std::to_string(drev_engine),
                    o});
  };
  for (bool low : {true, false}) {
    structural("H", low);
    structural("HA", low);
    structural("HAB", low);
    structural("HALG", low);
    structural("HDCG", low);
    structural("HTJ", low);
    structural("", low);
    structural("AP", low);
    structural("AI", low);
    structural("AGC", low);
    structural("BD", low);
    structural("E", low);
    structural("AL", low, QE_DREV_FM);
    structural("EAI", low);
  }
  return list;
}

class QeSettingsTest : public QeTest {};

TEST_F(QeSettingsTest, EverySettingEliminatesTheCorpusToItsProjection) {
  const std::vector<std::string> files = qe_corpus();
  ASSERT_GE(files.size(), 15u) << "the corpus is missing";
  for (const Setting& s : settings()) {
    int checked = 0;
    for (const std::string& path : files) {
      const std::string what = path + " with " + s.name;
      node_ptr result = nullptr;
      const bool ran = runs([&] { result = Qe_eliminate_from_file(env, path.c_str(), s.opts); });
      const std::string messages = err.take();
      node_ptr problem = problem_of(path);
      if (!ran) {
        EXPECT_FALSE(keeps_only_booleans(problem)) << what << "\n" << messages;
        EXPECT_NE(messages.find(" keeps only "), std::string::npos) << what << "\n" << messages;
        continue;
      }
      expect_projection(result, problem, what);
      if (std::getenv("QE_SHOW") != nullptr) std::fprintf(stderr, "%s\n  %s\n", what.c_str(), print(result).c_str());
      ++checked;
    }
    EXPECT_GE(checked, 8) << s.name;
  }
}

TEST_F(QeSettingsTest, BadProblemsAreRefusedWithFileAndLineByEveryEngine) {
  const std::string path = write_file("bad.aprob", "VAR x : real;\n\nABSTRACT\n  exists x : (x > 1 &);\n");
  for (const Setting& s : settings()) {
    EXPECT_EQ(Qe_eliminate_from_file(env, path.c_str(), s.opts), nullptr) << s.name;
    const std::string messages = err.take();
    EXPECT_NE(messages.find("file " + path + ": line 4: at token \")\": syntax error"), std::string::npos)
        << s.name << messages;
  }
}

/* The elimination cache and the cluster report of the structural engine. */
TEST_F(QeSettingsTest, StructuralEngineReportsClustersAndCacheHits) {
  const std::string path = write_file(
      "twice.aprob",
      "VAR a : boolean; b : boolean; x : boolean; y : boolean;\n"
      "ABSTRACT (exists x, y : ((x | a) & (y -> b) & y)) | (exists x, y : ((x | a) & (y -> b) & y)) & a;");
  QeOptions o = Qe_default_options();
  o.engine = QE_ENGINE_STRUCTURAL;
  Structural_options_from_letters(&o.structural_opts, "HA");
  o.structural_opts.low_level = false;
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  node_ptr result = Qe_eliminate_from_file(env, path.c_str(), o);
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  const std::string messages = err.take();
  expect_projection(result, problem_of(path), "twice");
  EXPECT_NE(messages.find("partial problem, 2 clusters"), std::string::npos) << messages;
  EXPECT_NE(messages.find("StructuralAbstraction: memoize hits = 1"), std::string::npos) << messages;
  // at level 2 the cluster table: the free part, then a line per cluster
  // (x for a quantified variable it holds, the number of clusters holding
  // each free one)
  out.take();
  OptsHandler_set_int_option_value(opts, "verbose_level", 2);
  result = Qe_eliminate_from_file(env, path.c_str(), o);
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  err.take();
  const std::string table = out.take();
  expect_projection(result, problem_of(path), "twice");
  EXPECT_TRUE(std::regex_search(table, std::regex("[x.]{2} [.0-9]{2}  TRUE\n"))) << table;
  EXPECT_TRUE(std::regex_search(table, std::regex("\n[.]*x[.]* [.]*1[.]*  \\("))) << table;
  EXPECT_NE(table.find("Reduced problem: "), std::string::npos) << table;
}

TEST_F(QeSettingsTest, OptionLetters) {
  StructuralOptions r = Structural_default_options();
  Structural_options_from_letters(&r, "");
  EXPECT_EQ(r.core_engine, QE_ENGINE_DREV);
  EXPECT_EQ(r.drev_opts.engine, QE_DREV_ALLSMT);
  EXPECT_FALSE(r.drev_opts.toplevel_propagation || r.drev_opts.boolean_simplifications);
  EXPECT_FALSE(r.analyze_conjuncts || r.preassert_conjuncts || r.incrementality || r.inlining || r.genbdds ||
               r.dnf || r.dagostino || r.assert_conjuncts || r.varsampling);
  EXPECT_TRUE(r.low_level);  // kept
  r.hybrid_opts.partitioning = true;
  r.hybrid_opts.threshold_value = 7;
  Structural_options_from_letters(&r, "APILBDGCHETJ");
  EXPECT_TRUE(r.analyze_conjuncts && r.preassert_conjuncts && r.incrementality && r.inlining && r.genbdds && r.dnf &&
              r.dagostino && r.assert_conjuncts);
  EXPECT_EQ(r.core_engine, QE_ENGINE_HYBRID);
  EXPECT_EQ(r.drev_opts.engine, QE_DREV_LW);
  EXPECT_TRUE(r.drev_opts.toplevel_propagation && r.drev_opts.boolean_simplifications);
  EXPECT_FALSE(r.drev_opts.remove_redundant_constraints);
  EXPECT_TRUE(r.hybrid_opts.threshold_enabled && r.hybrid_opts.backjumping && r.hybrid_opts.partitioning);
  EXPECT_EQ(r.hybrid_opts.threshold_value, 7);
}

}  // namespace
