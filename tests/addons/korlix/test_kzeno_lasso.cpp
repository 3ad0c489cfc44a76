// K-zeno LTL checking refutes: a violated LTL property of an untimed hybrid
// model (tests/e2e/korlix/bmc/*_h.smv with properties of their own) gets a
// lasso along which time diverges, and a property that holds on the runs
// where time diverges is proved, however many Zeno lassos violate it (BMC
// without K-zeno finds one for each such property). Every
// counterexample is judged here: the SMT trace executor replays it on the
// monolithic machine, its last state repeats an earlier one on every
// variable but time, time differs between the two (it never decreases
// along a replayed run), and the loop violates the property (each case
// says how, over the values of the loop's states).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/korlix/ltl/KorlixKzeno.h"
#include "addons/korlix/ltl/KorlixLtlBounds.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/node/printers/printers.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "ic3engines/ic3_test_util.h"
#include "korlix_mono_fixture.h"

namespace {

// The printed values of one state, by printed variable name.
using State = std::map<std::string, std::string>;

double number(const std::string& v) {
  std::string t = v.rfind("f'", 0) == 0 ? v.substr(2) : v;
  const size_t slash = t.find('/');
  if (slash == std::string::npos) return std::stod(t);
  return std::stod(t.substr(0, slash)) / std::stod(t.substr(slash + 1));
}

struct LtlCase {
  const char* file;
  const char* formula;
  bool holds;
  // For a violated property: whether the loop's states (and the whole
  // path's) violate it.
  std::function<bool(const std::vector<State>& loop, const std::vector<State>& path)> violated;
  int factor_mode = KORLIX_FACTOR_DEFAULT;
};

bool some(const std::vector<State>& s, const std::function<bool(const State&)>& f) {
  for (const State& x : s)
    if (f(x)) return true;
  return false;
}

const LtlCase kCases[] = {
    // Off, x falls to 18 at most; on, it rises to 22 at most: on and off
    // each come back for ever. Zeno runs that stay off do violate G F on.
    {"heater_h.smv", "G F h.on", true, nullptr},
    {"heater_h.smv", "F h.on", true, nullptr},
    {"heater_h.smv", "F G !h.on", false,
     [](const std::vector<State>& loop, const std::vector<State>&) {
       return some(loop, [](const State& s) { return s.at("h.on") == "TRUE"; });
     }},
    // Switching between 20 and 21 for ever keeps x above 19.
    {"heater_h.smv", "G F h.x <= 19", false,
     [](const std::vector<State>& loop, const std::vector<State>&) {
       return !some(loop, [](const State& s) { return number(s.at("h.x")) <= 19; });
     }},
    {"heater_h.smv", "G h.x >= 19", false,
     [](const std::vector<State>&, const std::vector<State>& path) {
       return some(path, [](const State& s) { return number(s.at("h.x")) < 19; });
     }},
    // The mode invariants force the tank round its cycle. (The factor: the
    // static guess of the time bounds.)
    {"tank_h.smv", "G F tank.mode = drain", true, nullptr, KORLIX_FACTOR_GUESS},
    {"tank_h.smv", "F G tank.mode = fill", false,
     [](const std::vector<State>& loop, const std::vector<State>&) {
       return some(loop, [](const State& s) { return s.at("tank.mode") != "fill"; });
     }},
    // The gate must close within 2 time units. (That a near train need
    // never enter violates G F train.pos = far, but on no lasso: its clock
    // grows for ever.) A train may come round again and again.
    {"train_gate_h.smv", "G (gate.g = lowering -> F gate.g = down)", true, nullptr},
    {"train_gate_h.smv", "F G train.pos = far", false,
     [](const std::vector<State>& loop, const std::vector<State>&) {
       return some(loop, [](const State& s) { return s.at("train.pos") != "far"; });
     }},
    // A train that must enter and leave in time is far again and again.
    {"train_gate_bounded_h.smv", "G F train.pos = far", true, nullptr, KORLIX_FACTOR_CONSTANTS},
    // A requesting process must set the lock within a = 1. Each process may
    // go round again and again (and then each clock is reset in the loop).
    {"fischer2_h.smv", "G (p1.loc = req -> F p1.loc = wait)", true, nullptr},
    {"fischer2_h.smv", "F G p1.loc = idle", false,
     [](const std::vector<State>& loop, const std::vector<State>&) {
       return some(loop, [](const State& s) { return s.at("p1.loc") != "idle"; });
     }},
    // With a = b both processes may be critical at once, again and again.
    {"fischer2_unsafe_h.smv", "F G !(p1.loc = crit & p2.loc = crit)", false,
     [](const std::vector<State>& loop, const std::vector<State>&) {
       return some(loop, [](const State& s) { return s.at("p1.loc") == "crit" && s.at("p2.loc") == "crit"; });
     }},
    // Every run of the ball ends bouncing at h = 0 with top = 0 and time
    // standing still, after at most 35 time units: there is no run on which
    // time diverges, so whatever the Zeno runs do holds. (The factor is the
    // largest constant, 10: a k-liveness step then covers 10 time units.)
    {"ball_h.smv", "G F b.up", true, nullptr, KORLIX_FACTOR_CONSTANTS},
};

class KzenoLassoTest : public KorlixMonoTest, public ::testing::WithParamInterface<LtlCase> {
 protected:
  void load_with(const LtlCase& c) {
    const std::string text = read_source("tests/e2e/korlix/bmc/" + std::string(c.file));
    const std::string path = write_file(c.file, text + "\nLTLSPEC " + c.formula + "\n");
    run_or_stop({"korlix_read_model -i " + path, "korlix_compile_model", "korlix_untime_network -m timed -d",
                 "korlix_async2sync_network", "korlix_net2mono"});
    mono = KorlixTranslate_get_net2mono_env(env);
  }
  std::vector<State> states(Trace_ptr t) {
    MasterPrinter* p = static_cast<MasterPrinter*>(VamorEnv_get_value(mono, ENV_WFF_PRINTER));
    auto text = [&](node_ptr n) {
      char* s = MasterPrinter_sprint_node(p, n);
      std::string r = s;
      std::free(s);
      return r;
    };
    std::vector<State> out;
    NodeList_ptr vars = Trace_get_s_vars(t);
    for (TraceIter i = Trace_first_iter(t); i != TRACE_END_ITER; i = Trace_iter_get_next(i)) {
      State s;
      for (ListIter_ptr v = NodeList_first_iter(vars); !NodeListIter_is_end(v); v = NodeListIter_next(v)) {
        node_ptr value = Trace_step_get_value(t, i, NodeList_elem_at(vars, v));
        if (value != nullptr) s[text(NodeList_elem_at(vars, v))] = text(value);
      }
      out.push_back(std::move(s));
    }
    return out;
  }
};

TEST_P(KzenoLassoTest, VerdictAndTimeDivergentLasso) {
  const LtlCase& c = GetParam();
  load_with(c);
  for (bool implicit : {true, false}) {
    SCOPED_TRACE(implicit);
    KorlixKzenoWrapper* w = KorlixKzenoWrapper_create(env, c.factor_mode, true, true, 0, 0, implicit);
    ASSERT_TRUE(KorlixMcWrapper_is_ready(w)) << err.take();
    Prop* p = prop(PropDb_get_size(static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB))) - 1);
    ASSERT_EQ(KorlixKzeno_check(w->kzeno, p, true, true, 0, 0, implicit), 0) << out.take() << err.take();
    {
      // The K-zeno model as written, read back: BMC finds a lasso exactly
      // when the property is violated (Zeno lassos do not count), and IC3
      // with the lasso search gives the same verdict.
      char* text = nullptr;
      size_t size = 0;
      FILE* f = open_memstream(&text, &size);
      ASSERT_EQ(KorlixKzeno_write_vmt(w->kzeno, p, f), 0);
      std::fclose(f);
      const std::string vmt(text, size);
      std::free(text);
      for (int mode : {4, 1}) {
        SCOPED_TRACE(mode);
        ic3_test::Session s(vmt);
        // Deep enough for the lassos of the violated properties (both
        // processes of Fischer's protocol round their loop: 11 states).
        drev_ic3_set_option(s.h, "bmc.max_k", c.holds ? "10" : "16");
        drev_ic3_set_option(s.h, "klive.bmc", "true");
        ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
        const int r = drev_ic3_prove(s.h, 0);
        if (mode == 4)
          EXPECT_EQ(r, c.holds ? -4 : 1) << s.error();
        else
          EXPECT_EQ(r, c.holds ? 0 : 1) << s.error();
      }
      if (c.holds) {
        // Runs on which time stands still do violate it: without K-zeno,
        // BMC finds such a lasso.
        ic3_test::Session s(vmt);
        drev_ic3_set_option(s.h, "bmc.max_k", "10");
        drev_ic3_set_option(s.h, "klive.use_kzeno", "false");
        ASSERT_EQ(drev_ic3_init(s.h, 4), 0) << s.error();
        EXPECT_EQ(drev_ic3_prove(s.h, 0), 1) << s.error();
      }
    }
    if (c.holds) {
      EXPECT_EQ(Prop_get_status(p), Prop_True) << out.take() << err.take();
      KorlixKzenoWrapper_destroy(w);
      continue;
    }
    ASSERT_EQ(Prop_get_status(p), Prop_False) << out.take() << err.take();
    ASSERT_GT(Prop_get_trace(p), 0);
    Trace_ptr cex = TraceMgr_get_trace_at_index(TraceMgr_from_env(mono), Prop_get_trace(p) - 1);
    SMTCompleteTraceExecutor* exec =
        SMTCompleteTraceExecutor_create(KorlixTranslate_get_monolithic_fsm(env), DrevEnc_get_global_encoding(mono));
    int steps = -1;
    EXPECT_TRUE(CompleteTraceExecutor_execute(exec, cex, &steps)) << err.take();
    SMTCompleteTraceExecutor_destroy(exec);
    // The loop: the last state repeats state j but for the time, which
    // has advanced (the factor and every other variable are equal).
    std::vector<State> path = states(cex);
    ASSERT_GE(path.size(), 2u);
    const State& last = path.back();
    ASSERT_TRUE(last.count("time"));
    int loop = -1;
    for (size_t j = 0; j + 1 < path.size() && loop < 0; ++j) {
      State a = path[j], b = last;
      a.erase("time");
      b.erase("time");
      if (a == b && number(path[j].at("time")) < number(last.at("time"))) loop = static_cast<int>(j);
    }
    ASSERT_GE(loop, 0) << "no loop along which time advances";
    EXPECT_EQ(kor_lix_kzeno_loop_start(w->kzeno, cex), loop);
    {
      // The same lasso with time standing still along the loop is a Zeno
      // run, which the check refuses.
      Trace_ptr zeno = Trace_copy(cex, TRACE_END_ITER, false);
      TraceIter j = Trace_first_iter(zeno);
      for (int n = 0; n < loop; ++n) j = Trace_iter_get_next(j);
      node_ptr time = w->kzeno->time_var;
      for (TraceIter i = Trace_iter_get_next(j); i != TRACE_END_ITER; i = Trace_iter_get_next(i))
        ASSERT_TRUE(Trace_step_put_value(zeno, i, time, Trace_step_get_value(zeno, j, time)));
      EXPECT_EQ(kor_lix_kzeno_loop_start(w->kzeno, zeno), -1);
      Trace_destroy(zeno);
    }
    std::vector<State> in_loop(path.begin() + loop, path.end());
    EXPECT_TRUE(c.violated(in_loop, path));
    KorlixKzenoWrapper_destroy(w);
  }
}

INSTANTIATE_TEST_SUITE_P(HybridLtl, KzenoLassoTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LtlCase>& info) {
                           std::string name = std::string(info.param.file) + "_" + std::to_string(info.index);
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = 'X';
                           return name;
                         });

}  // namespace
