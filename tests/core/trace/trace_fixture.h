// A model with every kind of symbol a trace holds (frozen, state and input
// variables, state, state-input and next defines, a hidden variable), its
// BDD state machine, the expression machine and the trace package of the
// environment; helpers that build traces through the storage interface.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/OStream.h"
#include "core/trace/exec/TraceExecutor.h"
#include "tests/core/fsm/bdd/bdd_fsm_fixture.h"

inline const char* kTraceModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "FROZENVAR f : 0..1;\n"
    "VAR x : 0..3; b : boolean; __h : boolean;\n"
    "DEFINE d := x + 1; din := i & b; dn := next(x) = 0;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
    "       init(b) := FALSE; next(b) := i; next(__h) := __h;\n";

class TraceTest : public BddFsmTest {
 protected:
  void SetUp() override {
    BddFsmTest::SetUp();
    Trace_Pkg_init(env);
    mgr = TraceMgr_from_env(env);
  }
  void TearDown() override {
    Trace_Pkg_quit(env);
    for (const char* key : {ENV_SEXP_FSM, ENV_BDD_FSM, ENV_BDD_ENCODER}) VamorEnv_remove_value(env, key);
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    BddFsmTest::TearDown();
  }
  /* Builds the model with its machines and publishes them in the
     environment. */
  bool model(const std::string& text = kTraceModel) {
    if (!build(text)) return false;
    sexp = SexpFsm_create(fh(), FlatHierarchy_get_vars(fh()));
    VamorEnv_set_value(env, ENV_SEXP_FSM, sexp);
    VamorEnv_set_value(env, ENV_BDD_FSM, fsm);
    VamorEnv_set_value(env, ENV_BDD_ENCODER, enc);
    return true;
  }
  NodeList_ptr language() { return SexpFsm_get_symbols_list(sexp); }
  node_ptr v(const std::string& name) { return var(name); }
  node_ptr num(int n) { return number(n); }
  node_ptr t() { return NodeMgr_find_node(nodes(), TRUE, nullptr, nullptr); }
  node_ptr f() { return NodeMgr_find_node(nodes(), FALSE, nullptr, nullptr); }
  node_ptr val(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }

  /* A trace from a table of steps: each step maps names to value texts;
     "i" is the input entering the step. */
  Trace_ptr make(const std::vector<std::map<std::string, std::string>>& steps, const char* desc = "T",
                 TraceType type = TRACE_TYPE_CNTEXAMPLE) {
    Trace_ptr tr = Trace_create(st(), desc, type, language(), false);
    TraceIter s = Trace_first_iter(tr);
    for (size_t k = 0; k < steps.size(); ++k) {
      if (k > 0) s = Trace_append_step(tr);
      for (const auto& [name, value] : steps[k]) EXPECT_TRUE(Trace_step_put_value(tr, s, v(name), val(value))) << name;
    }
    return tr;
  }
  /* What the plugin prints for the trace with fresh options. */
  std::string show(Trace_ptr tr, int plugin, int from = 0, int to = 0) {
    TraceOpt_ptr o = TraceOpt_create(env);
    TraceOpt_set_from_here(o, from);
    TraceOpt_set_to_here(o, to);
    out.take();
    const int rc = TracePlugin_action(TraceMgr_get_plugin(mgr, plugin), tr, o);
    TraceOpt_destroy(o);
    EXPECT_EQ(rc, 0) << err.take();
    return out.take();
  }

  /* The content of a file. */
  static std::string file_text(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  TraceMgr_ptr mgr = nullptr;
  SexpFsm_ptr sexp = nullptr;
};
