// The inductive scenario search, its explanations and the local invariants,
// judged from outside: the unsat core of an unreachable scenario is
// unsatisfiable for z3; every interpolant I between a part A of the core
// and the rest B passes A => I and I & B unsat by z3 and speaks only of
// symbols (timed variables) that A and B share; the local invariants hold
// in every state of the witnesses that the bounded search (run without
// them) finds, segment by segment, and keep every verdict.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixLocalBounds.h"
#include "addons/korlix/scenario/KorlixLocalInvariants.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/KorlixScenarioBMC.h"
#include "addons/korlix/scenario/KorlixScenarioExplain.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "addons/korlix/utils/KorlixBA.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/printers.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

namespace {

std::string scenario_dir() { return test_util::source_dir() + "/tests/e2e/korlix/scenario/"; }
std::string bmc_dir() { return test_util::source_dir() + "/tests/e2e/korlix/bmc/"; }

class ScenarioSearchTest : public KorlixTest {
 protected:
  VamorEnv* mc = nullptr;
  ESMC* esmc = nullptr;
  KorlixScenarioBMC* checker = nullptr;

  void TearDown() override {
    if (checker != nullptr) KorlixScenarioBMC_destroy(checker);
    if (esmc != nullptr) ESMC_destroy(esmc);
    if (mc != nullptr) korlix_cmd_utils_remove_encodings(mc);
    KorlixTest::TearDown();
  }

  void untime(const std::string& model) {
    OptsHandler_set_bool_option_value(opts, "daggifier_enabled", false);
    run_or_stop({"korlix_read_model -i " + model, "korlix_compile_model", "korlix_untime_network -m timestamps"});
    if (KorlixTranslate_build_stuttering_network(env) != 0) stop("no stuttering network: " + err.take());
    mc = reinterpret_cast<KorlixNetwork*>(KorlixTranslate_get_stuttering_network(env))->environment();
    korlix_cmd_utils_setup_encodings(mc);
  }

  /* Checks the scenario with a new checker (the previous one goes). */
  int check(const std::string& scenario, int bound, bool invariants, bool inductive, int abstraction, bool explain,
            int trace_type) {
    if (checker != nullptr) KorlixScenarioBMC_destroy(checker);
    checker = nullptr;
    if (esmc != nullptr) ESMC_destroy(esmc);
    node_ptr defs = KorlixScenario_load(mc, scenario.c_str());
    EXPECT_NE(defs, nullptr) << err.take();
    KorlixDiscreteNetwork* net = KorlixTranslate_get_stuttering_network(env);
    esmc = KorlixScenario_resolve(defs, reinterpret_cast<KorlixNetwork*>(net), true);
    checker = KorlixScenarioBMC_create(static_cast<BddEnc*>(VamorEnv_get_value(mc, ENV_BDD_ENCODER)), net, esmc,
                                       bound, invariants, false, false, false, inductive, abstraction, explain, true,
                                       trace_type);
    checker->explanation_observer = observer;
    int result = 99;
    EXPECT_TRUE(ErrorMgr_protect(static_cast<ErrorMgr*>(VamorEnv_get_value(mc, ENV_ERROR_MANAGER)),
                                 [&] { result = KorlixScenarioBMC_check(checker); }))
        << err.take();
    return result;
  }

  std::function<void(const KorlixScenarioExplanation*)> observer;

  /* z3's answer to the conjunction of the formulas (timed expressions),
     written by the encoder as an SMT-LIB script. */
  std::string z3(DrevEnc* enc, std::vector<node_ptr> formulas) {
    const std::string path = dir + "/judge.smt2";
    FILE* f = std::fopen(path.c_str(), "w");
    std::vector<std::string> names;
    std::vector<char*> name_ptrs;
    for (size_t i = 0; i < formulas.size(); ++i) names.push_back("f" + std::to_string(i));
    for (std::string& n : names) name_ptrs.push_back(n.data());
    DrevEnc_write_smtlib2_script(enc, static_cast<int>(formulas.size()), formulas.data(), name_ptrs.data(), f);
    std::fclose(f);
    std::string script;
    {
      std::ifstream in(path);
      std::stringstream s;
      s << in.rdbuf();
      script = s.str();
    }
    if (script.find("(check-sat)") == std::string::npos) std::ofstream(path, std::ios::app) << "(check-sat)\n";
    std::string answer;
    if (FILE* p = popen(("z3 " + path + " 2>&1").c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p) != nullptr) answer += buf;
      pclose(p);
    }
    std::remove(path.c_str());
    return answer.substr(0, answer.find('\n'));
  }

  Set_t timed_vars(node_ptr e) {
    return Compile_get_expression_dependencies_by_kind(static_cast<SymbTable*>(VamorEnv_get_value(mc, ENV_SYMB_TABLE)),
                                                       e, nullptr, DEP_FILTER_ALL_VARS, true);
  }
  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(static_cast<MasterPrinter*>(VamorEnv_get_value(mc, ENV_WFF_PRINTER)), n);
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  void witnesses_lie_in_the_invariants(const std::string& model, const std::string& scenario);
  ExprMgr* em() { return static_cast<ExprMgr*>(VamorEnv_get_value(mc, ENV_EXPR_MANAGER)); }

  /* An interpolant of A against B, judged by z3 and by its symbols. */
  void judge_interpolant(DrevEnc* enc, node_ptr A, node_ptr B, node_ptr I,
                         const std::string& what) {
    SCOPED_TRACE(what + ": I = " + print(I));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(z3(enc, {A, ExprMgr_not(em(), I)}), "unsat");
    EXPECT_EQ(z3(enc, {I, B}), "unsat");
    Set_t a = timed_vars(A), b = timed_vars(B), i = timed_vars(I);
    for (Set_Iterator_t it = Set_get_first(i); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr v = Set_iter_get_member(it);
      EXPECT_TRUE(Set_is_member(a, v) && Set_is_member(b, v)) << print(v) << " is not shared";
    }
    Set_release(a);
    Set_release(b);
    Set_release(i);
  }
};

}  // namespace

TEST_F(ScenarioSearchTest, ExplanationsAreJudgedByZ3) {
  untime(scenario_dir() + "relay_h.smv");
  struct Case {
    const char* scenario;
    int abstraction;
    bool names_constraint;  // the core holds a constraint of the MSC
  };
  const Case cases[] = {
      {"relay_bad.scn", 1, true},
      {"relay_bad.scn", 3, true},
      {"relay_swap.scn", 1, false},
      {"relay_late.scn", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " -z " + std::to_string(c.abstraction));
    int observed = 0;
    observer = [&](const KorlixScenarioExplanation* x) {
      ++observed;
      DrevEnc* enc = x->enc;
      // the core is unsatisfiable on its own
      node_ptr core = kor_lix_utils_get_unsat_core(enc);
      EXPECT_EQ(z3(enc, {core}), "unsat") << print(core);
      EXPECT_EQ(!x->constraints.empty(), c.names_constraint);
      const bool late = std::string(c.scenario) == "relay_late.scn";
      // relay_bad's one constraint: the sender's invariant before go;
      // relay_late's: that and the receiver's condition of go, with the
      // synchronisation of the two go's
      EXPECT_EQ(x->constraints.size(), !c.names_constraint ? 0u : late ? 2u : 1u);
      for (const KorlixScenarioConstraintRecord& r : x->constraints) {
        EXPECT_EQ(r.index, 0);
        EXPECT_EQ(print(r.key), r.category == 0 ? "sender" : "receiver");
        EXPECT_EQ(r.category, print(r.key) == "sender" ? 0 : 1);
      }
      EXPECT_EQ(x->syncs.size(), late ? 1u : 0u);
      ASSERT_GE(x->group_formulas.size(), 2u);
      // every process with the synchronisations against the MSC constraints
      node_ptr A = ExprMgr_true(em()), B = x->group_formulas.back().second;
      for (size_t k = 0; k + 1 < x->group_formulas.size(); ++k) A = ExprMgr_and(em(), A, x->group_formulas[k].second);
      // neither side is contradictory alone: the interpolant has work to do
      // (relay_swap's receiver contradicts itself: its side alone is)
      if (c.names_constraint) {
        EXPECT_EQ(z3(enc, {B}), "sat") << print(B);
        EXPECT_EQ(z3(enc, {A}), "sat") << print(A);
      }
      judge_interpolant(enc, A, B, x->global_interpolant, "processes and synchronisations");
      for (size_t k = 0; k < x->process_interpolants.size(); ++k) {
        node_ptr rest = ExprMgr_true(em());
        for (size_t g = 0; g < x->group_formulas.size(); ++g)
          if (g != k) rest = ExprMgr_and(em(), rest, x->group_formulas[g].second);
        judge_interpolant(enc, x->group_formulas[k].second, rest, x->process_interpolants[k].second,
                          x->process_interpolants[k].first);
      }
      node_ptr not_msc = ExprMgr_true(em());
      for (size_t g = 0; g + 1 < x->group_formulas.size(); ++g)
        not_msc = ExprMgr_and(em(), not_msc, x->group_formulas[g].second);
      judge_interpolant(enc, B, not_msc, x->msc_interpolant, "msc");
    };
    EXPECT_EQ(check(scenario_dir() + c.scenario, 10, false, true, c.abstraction, true, 3), KORLIX_SCENARIO_UNREACHABLE);
    EXPECT_EQ(observed, 1);
    // an independent judge of the verdict: the bounded search finds no run
    // up to a bound beyond the inductive search's local paths
    observer = nullptr;
    EXPECT_EQ(check(scenario_dir() + c.scenario, 6, false, false, 0, false, 3), KORLIX_SCENARIO_UNDECIDED);
    err.take();
  }
}

/* Every state of every witness of the bounded search (run without local
   invariants, at several bounds and with and without alternation) lies in
   the local invariant of its segment; the state before an event step lies
   in Pre and the one after it in Post. With the invariants the verdicts
   stay the same. */
void ScenarioSearchTest::witnesses_lie_in_the_invariants(const std::string& model, const std::string& scenario) {
  {
    untime(model);
    // the invariants, computed once (bound 0: the search itself is short)
    check(scenario_dir() + scenario, 0, true, false, 0, false, 3);
    KorlixScenarioBMC* with_invariants = checker;
    ESMC* with_esmc = esmc;
    checker = nullptr;
    esmc = nullptr;
    ASSERT_FALSE(with_invariants->invariants.empty());
    BddEnc* bdd = static_cast<BddEnc*>(VamorEnv_get_value(mc, ENV_BDD_ENCODER));
    DdManager* dd = BddEnc_get_dd_manager(bdd);
    SymbTable* st = static_cast<SymbTable*>(VamorEnv_get_value(mc, ENV_SYMB_TABLE));
    TraceMgr* tm = static_cast<TraceMgr*>(VamorEnv_get_value(mc, ENV_TRACE_MGR));
    int witnesses = 0;
    for (int bound : {2, 3, 4}) {
      for (bool alternate : {false, true}) {
        if (checker != nullptr) KorlixScenarioBMC_destroy(checker);
        checker = nullptr;
        if (esmc != nullptr) ESMC_destroy(esmc);
        esmc = nullptr;
        node_ptr defs = KorlixScenario_load(mc, (scenario_dir() + scenario).c_str());
        KorlixDiscreteNetwork* net = KorlixTranslate_get_stuttering_network(env);
        esmc = KorlixScenario_resolve(defs, reinterpret_cast<KorlixNetwork*>(net), true);
        checker = KorlixScenarioBMC_create(bdd, net, esmc, bound, false, alternate, false, false, false, 0, false,
                                           true, 1);
        ASSERT_EQ(KorlixScenarioBMC_check(checker), KORLIX_SCENARIO_REACHABLE) << err.take();
        // the invariants with the verdict: the same one
        MSC* msc = ESMC_get_msc(esmc, 0);
        for (OLIST_FOREACH(KorlixScenarioBMC_get_trace_ids(checker), it)) {
          Trace* t = TraceMgr_get_trace_at_index(tm, static_cast<int>(reinterpret_cast<intptr_t>(OlistIter_element(it))));
          const std::string description = Trace_get_desc(t);
          // "... for process NAME": the process and its MS
          const std::string name = description.substr(description.rfind(' ') + 1);
          KorlixLocalInvariants* li = nullptr;
          MS* ms = nullptr;
          for (auto& [key, value] : with_invariants->invariants)
            if (print(key) == name) {
              li = value;
              ms = MSC_get_ms(msc, key);
            }
          ASSERT_NE(li, nullptr) << description;
          ++witnesses;
          const int n = MS_get_num_events(ms);
          node_ptr ev = li->ev;
          int segment = 0;
          bdd_handle previous = nullptr;
          for (TraceIter s = Trace_first_iter(t); s != nullptr; s = Trace_iter_get_next(s)) {
            // the event that led here ends the segment when it is the MS's next one
            if (s != Trace_first_iter(t) && segment < n) {
              node_ptr e = Trace_step_get_value(t, s, ev);
              if (e != nullptr && e == MS_get_event(ms, segment)) {
                EXPECT_FALSE(bdd_is_false(dd, bdd_and(dd, previous, li->pre[segment]))) << "Pre " << segment;
                ++segment;
                previous = nullptr;
              }
            }
            // the state's finite part
            node_ptr state = ExprMgr_true(em());
            Set_t vars = SexpFsm_get_vars(KorlixBA_get_fsm(li->ba));
            for (Set_Iterator_t v = Set_get_first(vars); !Set_iter_is_end(v); v = Set_iter_next(v)) {
              node_ptr var = Set_iter_get_member(v);
              if (!SymbTable_is_symbol_state_var(st, var)) continue;
              node_ptr value = Trace_step_get_value(t, s, var);
              if (value != nullptr) state = ExprMgr_and(em(), state, ExprMgr_equal(em(), var, value, st));
            }
            bdd_handle b = BddEnc_expr_to_bdd(bdd, state, nullptr);
            EXPECT_FALSE(bdd_is_false(dd, bdd_and(dd, b, li->local_invar[segment])))
                << "segment " << segment << " state " << print(state) << " Local_invar "
                << print(KorlixLocalInvariants_get_local_invar(li, segment));
            if (segment > 0 && previous == nullptr) {
              EXPECT_FALSE(bdd_is_false(dd, bdd_and(dd, b, li->post[segment - 1]))) << "Post " << segment - 1;
            }
            previous = b;
          }
          EXPECT_EQ(segment, n) << description;
        }
      }
    }
    EXPECT_GE(witnesses, 6);
    KorlixScenarioBMC_destroy(with_invariants);
    ESMC_destroy(with_esmc);
    err.take();
  }
}

TEST_F(ScenarioSearchTest, LocalInvariantsHoldOnTrainGateWitnesses) {
  witnesses_lie_in_the_invariants(bmc_dir() + "train_gate_h.smv", "tg_ok.scn");
}
TEST_F(ScenarioSearchTest, LocalInvariantsHoldOnFischerWitnesses) {
  witnesses_lie_in_the_invariants(bmc_dir() + "fischer2_h.smv", "fischer_ok.scn");
}
TEST_F(ScenarioSearchTest, LocalInvariantsHoldOnRelayWitnesses) {
  witnesses_lie_in_the_invariants(scenario_dir() + "relay_h.smv", "relay_ok.scn");
}

/* Static maxima: no local step fits a segment whose invariant is FALSE (0),
   any fits a segment whose invariant the process can keep (no maximum:
   stuttering and timed steps are always possible there). */
TEST_F(ScenarioSearchTest, StaticMaximaFromTheLocalInvariants) {
  untime(scenario_dir() + "relay_h.smv");
  const std::string path = write_file(
      "static.scn",
      "MS NAME snd { INVAR FALSE; { EVENT := go; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE }"
      " IN sender\n"
      "MS NAME rcv { INVAR r = wait; { EVENT := go; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE;"
      " INVAR TRUE } IN receiver\n"
      "MSC NAME c { snd && rcv };\nESMC NAME e { TRUE; c; TRUE }\n");
  check(path, 2, false, false, 0, false, 3);
  std::map<std::string, KorlixLocalInvariants*> by_name;
  for (auto& [key, li] : checker->invariants) by_name[print(key)] = li;
  // the invariants exist only with -i or -f
  EXPECT_TRUE(by_name.empty());
  if (checker != nullptr) KorlixScenarioBMC_destroy(checker);
  checker = nullptr;
  ESMC_destroy(esmc);
  esmc = nullptr;
  node_ptr defs = KorlixScenario_load(mc, path.c_str());
  KorlixDiscreteNetwork* net = KorlixTranslate_get_stuttering_network(env);
  esmc = KorlixScenario_resolve(defs, reinterpret_cast<KorlixNetwork*>(net), true);
  checker = KorlixScenarioBMC_create(static_cast<BddEnc*>(VamorEnv_get_value(mc, ENV_BDD_ENCODER)), net, esmc, 2,
                                     false, false, true, false, false, 0, false, true, 3);
  EXPECT_EQ(KorlixScenarioBMC_check(checker), KORLIX_SCENARIO_UNDECIDED) << err.take();
  for (auto& [key, li] : checker->invariants) by_name[print(key)] = li;
  ASSERT_EQ(by_name.size(), 2u);
  EXPECT_EQ(KorlixLocalInvariants_static_bound(by_name["sender"], 0), 0);
  EXPECT_EQ(KorlixLocalInvariants_static_bound(by_name["sender"], 1), -1);
  EXPECT_EQ(KorlixLocalInvariants_static_bound(by_name["receiver"], 0), -1);
  EXPECT_EQ(KorlixLocalInvariants_static_bound(by_name["receiver"], 1), -1);
  // an MS without events: one local invariant, the reach within invariant 0
  EXPECT_EQ(by_name["sender"]->local_invar.size(), 2u);
  EXPECT_EQ(by_name["sender"]->pre.size(), 1u);
  // the sender's segment 0 admits no state at all
  EXPECT_TRUE(bdd_is_false(BddEnc_get_dd_manager(static_cast<BddEnc*>(VamorEnv_get_value(mc, ENV_BDD_ENCODER))),
                           by_name["sender"]->local_invar[0]));
}
