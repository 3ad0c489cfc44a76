// The fair-path engines against an explicit-state search of tiny models:
// a fair path of length k is an initial path of k transitions whose last
// state repeats an earlier state l, with every justice constraint met
// somewhere in the loop l..k-1. Every path the solver finds is read back
// from its trace and checked to be such a lasso.
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "addons/drevlin/bmc/drevBmcFairPath.h"
#include "core/cinit/cinit.h"
#include "tests/addons/drevlin/bmc/explicit_model.h"
#include "tests/addons/drevlin/drev_model_fixture.h"
#include "run_limits.h"

namespace {

using namespace explicit_model;

/* Whether the path (k + 1 states) is a fair lasso. */
bool fair_lasso(const ExplicitModel& m, const Path& p) {
  const int k = int(p.size()) - 1;
  for (int l = 0; l < k; ++l) {
    if (!m.same_state(p[k], p[l])) continue;
    bool fair = true;
    for (const auto& j : m.justice) {
      bool met = false;
      for (int t = l; t < k; ++t) met = met || j(p[t]);
      fair = fair && met;
    }
    if (fair) return true;
  }
  return false;
}

bool has_fair_path(const ExplicitModel& m, int k) {
  for (const Path& p : m.paths(k + 1))
    if (fair_lasso(m, p)) return true;
  return false;
}

struct Variant {
  const char* what;
  ExplicitModel model;
};

std::vector<Variant> variants() {
  std::vector<Variant> v;
  v.push_back({"counter", counter_model()});
  v.push_back({"counter, justice x = 3", counter_model()});
  v.back().model.add_justice("x = 3", [](const Valuation& s) { return s.at("x") == 3; });
  v.push_back({"counter, unsatisfiable justice", counter_model()});
  v.back().model.add_justice("x = 2 & x = 3", [](const Valuation&) { return false; });
  v.push_back({"input model", input_model()});
  v.push_back({"input model, justice e = s", input_model()});
  v.back().model.add_justice("e = s", [](const Valuation& s) { return s.at("e") == 2; });
  // b and !b in one loop: the enumeration must come round, so length 4
  v.push_back({"input model, justice b and !b", input_model()});
  v.back().model.add_justice("b", [](const Valuation& s) { return s.at("b") == 1; });
  v.back().model.add_justice("!b", [](const Valuation& s) { return s.at("b") == 0; });
  return v;
}

class DrevFairPathTest : public DrevModelTest {
 protected:
  /* The path of k + 1 states of the trace (inputs one step after the state
     they leave; the last state's input is not part of the lasso). */
  Path trace_path(const ExplicitModel& m, Trace_ptr t, int k) {
    Path path(k + 1);
    for (int s = 0; s <= k; ++s) {
      for (size_t v = 0; v < m.state_vars.size(); ++v) {
        const std::string text = value(t, s, m.state_vars[v]);
        int d = -1;
        for (int x = 0; x < int(m.domains[v].size()); ++x)
          if (m.domains[v][x] == text) d = x;
        EXPECT_GE(d, 0) << m.state_vars[v] << " = " << text;
        path[s][m.state_vars[v]] = d;
      }
      for (size_t v = 0; v < m.input_vars.size(); ++v) {
        const auto& dom = m.domains[m.state_vars.size() + v];
        const std::string text = s < k ? value(t, s + 1, m.input_vars[v]) : dom[0];
        path[s][m.input_vars[v]] = text == dom[1] ? 1 : 0;
      }
    }
    return path;
  }
  bool is_path(const ExplicitModel& m, const Path& p) {
    if (!m.init(p[0])) return false;
    for (size_t s = 1; s < p.size(); ++s)
      if (!m.trans(p[s - 1], p[s])) return false;
    return true;
  }
};

class DrevFairPathVariants : public DrevFairPathTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrevFairPathVariants, OneLengthAgreesWithTheExplicitSearch) {
  {
    const Variant v = variants()[GetParam()];
    SCOPED_TRACE(v.what);
    build(v.model.text);
    OptsHandler_set_bool_option_value(opts, "counter_examples", true);
    int found = 0;
    for (int k = 0; k <= 4; ++k) {
      const bool expected = has_fair_path(v.model, k);
      ASSERT_EQ(DrevBmc_GenSolveFPOnePb(env, enc, k, true, nullptr, 0), 0) << err.take();
      const std::string text = out.take();
      EXPECT_NE(text.find("Considering path of length = " + std::to_string(k) + "\n"), std::string::npos) << text;
      EXPECT_NE(text.find(expected ? "-- the model has a fair path\n" : "-- the model has no fair path\n"),
                std::string::npos)
          << "length " << k << "\n" << text;
      if (!expected) continue;
      ++found;
      Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
      ASSERT_EQ(steps(t), k + 1);
      const Path p = trace_path(v.model, t, k);
      EXPECT_TRUE(is_path(v.model, p)) << "length " << k;
      EXPECT_TRUE(fair_lasso(v.model, p)) << "length " << k;
    }
    /* the variants are chosen so that some have fair paths and some not */
    if (std::string(v.what).find("unsatisfiable") != std::string::npos) EXPECT_EQ(found, 0);
    else EXPECT_GT(found, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, DrevFairPathVariants, ::testing::Range(0, int(variants().size())));

TEST_F(DrevFairPathTest, SearchStopsAtTheShortestFairPath) {
  ExplicitModel m = input_model();
  m.add_justice("e = s", [](const Valuation& s) { return s.at("e") == 2; });
  build(m.text);
  OptsHandler_set_bool_option_value(opts, "counter_examples", true);
  int shortest = -1;
  for (int k = 0; k <= 6 && shortest < 0; ++k)
    if (has_fair_path(m, k)) shortest = k;
  ASSERT_GT(shortest, 1);
  ASSERT_EQ(DrevBmc_GenSolveFP(env, enc, 6, true, nullptr, 0), 0) << err.take();
  const std::string text = out.take();
  for (int k = 0; k <= 6; ++k)
    EXPECT_EQ(text.find("Considering path of length = " + std::to_string(k) + "\n") != std::string::npos,
              k <= shortest)
        << k << "\n" << text;
  size_t count = 0;
  for (size_t at = text.find("-- the model has no fair path\n"); at != std::string::npos;
       at = text.find("-- the model has no fair path\n", at + 1))
    ++count;
  EXPECT_EQ(int(count), shortest);
  EXPECT_NE(text.find("-- the model has a fair path\n"), std::string::npos);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
  ASSERT_EQ(steps(t), shortest + 1);
  EXPECT_TRUE(fair_lasso(m, trace_path(m, t, shortest)));
}

struct LongDump {
  VamorEnv* env;
  DrevEnc* enc;
  std::string tmpl;
};
LongDump* g_long_dump = nullptr;

/* The length goes into the dump's file name: six digits and more fit. The
   problem of that length is deep, so it is built, as in the shell, on a
   thread with a large stack. */
TEST_F(DrevFairPathTest, DumpNamesHoldLargeLengths) {
  build(counter_model().text);
  const std::string tmpl = dir + "/fp";
  const auto start = std::chrono::steady_clock::now();
  LongDump job{env, enc, tmpl};
  g_long_dump = &job;
  ASSERT_EQ(CInit_run_with_large_stack(
                [](int, char**) {
                  return DrevBmc_GenSolveFPOnePb(g_long_dump->env, g_long_dump->enc, 100000, false,
                                                 g_long_dump->tmpl.c_str(), 2);
                },
                0, nullptr),
            0)
      << err.take();
  struct stat sb;
  EXPECT_EQ(stat((tmpl + "_bmc_100000").c_str(), &sb), 0);
  EXPECT_GT(sb.st_size, 0);
  EXPECT_TRUE(out.take().empty()) << "no verdict when only dumping";
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), test_time_limit(60.0));
  ASSERT_EQ(DrevBmc_GenSolveFP(env, enc, 2, false, tmpl.c_str(), 2), 0);
  for (const char* name : {"_bmc_0", "_bmc_1", "_bmc_2"}) EXPECT_EQ(stat((tmpl + name).c_str(), &sb), 0) << name;
}

}  // namespace

namespace {

/* Without state variables every lasso is the same state: the problem of
   length 1 is TRUE, a trivial fair path that ends the search. */
TEST_F(DrevFairPathTest, TrivialFairPathEndsTheSearch) {
  build("MODULE main\nIVAR i : boolean;\n");
  ASSERT_EQ(DrevBmc_GenSolveFP(env, enc, 3, true, nullptr, 0), 0) << err.take();
  EXPECT_EQ(out.take(),
            "Considering path of length = 0\n-- the model has no fair path\n\n"
            "-- the model has a trivial fair path\n");
}

}  // namespace
