// The abstraction engines judged against the concrete model.
//
// On a finite model the existential abstraction is computed in the test by
// enumerating every concrete state and transition and evaluating the
// predicates on it; every engine must give exactly these abstract INIT and
// TRANS (so over-approximation and precision both hold). Verdicts taken on
// the abstract machine are re-checked on the concrete one: an abstract
// proof of an invariant by the BDD invariant checker of the concrete model,
// an abstract counterexample by replaying its abstract states as concrete
// constraints, step by step. On an integer model z3 judges each abstract
// transition: present exactly when some concrete transition has it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "abstraction_fixture.h"
#include "addons/abstraction/abstractionOpts.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "smt/simplify/z3_util.h"

namespace {

const char* const kCounters =
    "MODULE main\n"
    "VAR x : 0..3; y : 0..3; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
    "  init(y) := 0; next(y) := case x = 3 : (y + 1) mod 4; TRUE : y; esac;\n"
    "  init(b) := FALSE; next(b) := !b;\n";

/* The same variables, with a disjunctive INIT and TRANS (the structural
   engine eliminates them disjunct by disjunct). */
const char* const kDisjunctive =
    "MODULE main\n"
    "VAR x : 0..3; y : 0..3; b : boolean;\n"
    "INIT (x = 0 & y = 1) | (x = 2 & y = 0 & b) | (x = 1 & y = 3)\n"
    "TRANS (next(x) = y & next(y) = x & next(b) = b) | (x < y & next(x) = x + 1 & next(y) = y & next(b) = !b)\n"
    "  | (next(x) = 0 & next(y) = 0)\n";

/* An engine as the configuration request and the SMT elimination mode. */
struct Engine {
  const char* name;
  int type;       // the request's abstraction type
  int drev_mode;  // fm, lw or allsmt for the SMT engine
  int dagostino = -1;
  int threshold = -1;
  int backjumping = -1;
};
const Engine kEngines[] = {{"bdd", 1, QE_DREV_FM},
                           {"drev fm", 0, QE_DREV_FM},
                           {"drev lw", 0, QE_DREV_LW},
                           {"drev allsmt", 0, QE_DREV_ALLSMT},
                           {"hybrid", 2, QE_DREV_FM},
                           {"hybrid backjumping", 2, QE_DREV_FM, -1, -1, 1},
                           {"hybrid partitioned", 3, QE_DREV_FM, 0, 0, 0},
                           {"hybrid partitioned clustered D'Agostino", 3, QE_DREV_FM, 1, 2, 0},
                           {"hybrid partitioned backjumping", 3, QE_DREV_FM, 1, 0, 1},
                           {"structural", 4, QE_DREV_FM}};
/* The engines of expression machines (all but the BDD engine). */
const std::vector<Engine> kSexpEngines(std::begin(kEngines) + 1, std::end(kEngines));

class AbstractionEnginesTest : public AbstractionTest {
 protected:
  bdd_handle cbdd(node_ptr e) { return BddEnc_expr_to_bdd(bdd_enc(env), e, nullptr); }
  bool holds_at(bdd_handle state, node_ptr p) {
    bdd_handle pb = cbdd(p);
    const bool r = bdd_is_included(dd(env), state, pb);
    bdd_free(dd(env), pb);
    return r;
  }
  bool same(VamorEnv* e, bdd_handle a, bdd_handle b) {
    bdd_handle iff = bdd_iff(dd(e), a, b);
    const bool r = bdd_is_true(dd(e), iff);
    bdd_free(dd(e), iff);
    return r;
  }
  BddFsm* abstract_fsm() { return static_cast<BddFsm*>(VamorEnv_get_value(abs_env(), ENV_BDD_FSM)); }
  BddFsm* concrete_fsm() { return static_cast<BddFsm*>(VamorEnv_get_value(env, ENV_BDD_FSM)); }

  void add(const std::vector<std::string>& preds, const std::vector<std::string>& mirrors) {
    for (const auto& p : preds) AbstractionMgr_add_predicate(mgr(), expr(p));
    for (const auto& m : mirrors) AbstractionMgr_add_mirror(mgr(), expr(m));
  }
  /* Builds the abstract machine with the engine; false on a failure. */
  bool build(const Engine& engine) {
    AbstractionConfigRequest r;
    Abstraction_config_request_init(&r);
    r.type = engine.type;
    r.dagostino = engine.dagostino;
    r.threshold = engine.threshold;
    r.backjumping = engine.backjumping;
    Abstraction_set_config(env, &r);
    // a type without them leaves the hybrid settings as they were
    if (engine.type != 3) {
      OptsHandler_set_bool_option_value(opts, "qe.hybrid.backjumping_enabled", engine.backjumping == 1);
      OptsHandler_set_bool_option_value(opts, "qe.hybrid.dagostino_enabled", false);
    }
    AbstractionOpts o = Abstraction_get_opts(opts);
    o.drev_opts.engine = engine.drev_mode;
    if (AbstractionMgr_is_built(mgr())) AbstractionMgr_new_layer(mgr());
    return ErrorMgr_protect(errmgr, [&] { AbstractionMgr_make(mgr(), o); });
  }

  /* The abstract cube (over predicate variables and mirrors) of a concrete
     state given as a BDD, as an abstract expression. */
  node_ptr abstract_cube(bdd_handle state) {
    ExprMgr_ptr a = em(abs_env());
    node_ptr cube = ExprMgr_true(a);
    for (NodeList_ptr list : {AbstractionMgr_get_predicates(mgr()), AbstractionMgr_get_mirrors(mgr())}) {
      for (ListIter_ptr i = NodeList_first_iter(list); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
        node_ptr c = NodeList_elem_at(list, i);
        node_ptr v = AbstractionMgr_get_abstract_var(mgr(), c);
        cube = ExprMgr_and(a, cube, holds_at(state, c) ? v : ExprMgr_not(a, v));
      }
    }
    return cube;
  }
  /* The concrete constraint of an abstract state: each predicate and
     mirror with the value the abstract state gives its variable. */
  node_ptr concretise(bdd_handle abstract_state) {
    ExprMgr_ptr c = em(env);
    node_ptr result = ExprMgr_true(c);
    for (NodeList_ptr list : {AbstractionMgr_get_predicates(mgr()), AbstractionMgr_get_mirrors(mgr())}) {
      for (ListIter_ptr i = NodeList_first_iter(list); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
        node_ptr p = NodeList_elem_at(list, i);
        bdd_handle v = BddEnc_expr_to_bdd(bdd_enc(abs_env()), AbstractionMgr_get_abstract_var(mgr(), p), nullptr);
        const bool on = bdd_is_included(dd(abs_env()), abstract_state, v);
        bdd_free(dd(abs_env()), v);
        result = ExprMgr_and(c, result, on ? p : ExprMgr_not(c, p));
      }
    }
    return result;
  }

  /* The exact abstraction of the counters model by enumeration. */
  void enumerated_abstraction(bdd_handle* init, bdd_handle* trans) {
    std::vector<std::string> states;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        for (const char* b : {"FALSE", "TRUE"})
          states.push_back("x = " + std::to_string(x) + " & y = " + std::to_string(y) + " & b = " + b);
    DdManager* a = dd(abs_env());
    BddEnc* aenc = bdd_enc(abs_env());
    ExprMgr_ptr aem = em(abs_env());
    bdd_handle ci = BddFsm_get_init(concrete_fsm());
    bdd_handle ct = BddFsm_get_monolithic_trans(concrete_fsm());
    *init = bdd_false(a);
    *trans = bdd_false(a);
    for (const auto& s : states) {
      bdd_handle sb = cbdd(expr(s));
      node_ptr as = abstract_cube(sb);
      if (bdd_is_included(dd(env), sb, ci)) {
        bdd_handle c = BddEnc_expr_to_bdd(aenc, as, nullptr);
        bdd_handle o = bdd_or(a, *init, c);
        bdd_free(a, *init);
        bdd_free(a, c);
        *init = o;
      }
      for (const auto& t : states) {
        bdd_handle tb = cbdd(expr("next(" + t + ")"));
        bdd_handle step = bdd_and(dd(env), sb, tb);
        if (bdd_overlaps(dd(env), step, ct)) {
          bdd_handle tcur = cbdd(expr(t));
          node_ptr pair = ExprMgr_and(aem, as, ExprMgr_next(aem, abstract_cube(tcur), st(abs_env())));
          bdd_free(dd(env), tcur);
          bdd_handle c = BddEnc_expr_to_bdd(aenc, pair, nullptr);
          bdd_handle o = bdd_or(a, *trans, c);
          bdd_free(a, *trans);
          bdd_free(a, c);
          *trans = o;
        }
        bdd_free(dd(env), step);
        bdd_free(dd(env), tb);
      }
      bdd_free(dd(env), sb);
    }
    bdd_free(dd(env), ci);
    bdd_free(dd(env), ct);
  }

  /* The invariant `prop` (a concrete expression over predicates and
     mirrors) on the abstract machine: true when proved, else false with the
     shortest abstract counterexample in `path`. */
  bool abstract_invariant(const std::string& prop, std::vector<bdd_handle>* path) {
    BddFsm* fsm = abstract_fsm();
    DdManager* a = dd(abs_env());
    // the abstract states that may violate the property, by the BDD
    // engine's expression abstraction (the hybrid engine has none)
    AbstractionOpts bdd_engine = Abstraction_get_opts(opts);
    bdd_engine.engine = ABSTRACTION_ENGINE_BDD;
    node_ptr violation = AbstractionMgr_overapprox_expr(mgr(), expr("!(" + prop + ")"), bdd_engine);
    bdd_handle bad = BddEnc_expr_to_bdd(bdd_enc(abs_env()), violation, nullptr);
    std::vector<bdd_handle> rings{BddFsm_get_init(fsm)};
    bdd_handle reached = bdd_dup(a, rings[0]);
    bool proved = true;
    while (true) {
      if (bdd_overlaps(a, rings.back(), bad)) {
        proved = false;
        break;
      }
      bdd_handle img = BddFsm_get_image(fsm, rings.back());
      bdd_handle fresh = bdd_and(a, img, bdd_not(a, reached));
      bdd_free(a, img);
      if (bdd_is_false(a, fresh)) {
        bdd_free(a, fresh);
        break;
      }
      bdd_handle r = bdd_or(a, reached, fresh);
      bdd_free(a, reached);
      reached = r;
      rings.push_back(fresh);
    }
    if (!proved) {
      bdd_handle last = bdd_and(a, rings.back(), bad);
      path->assign(rings.size(), nullptr);
      (*path)[rings.size() - 1] = BddEnc_pick_one_state(bdd_enc(abs_env()), last);
      bdd_free(a, last);
      for (size_t i = rings.size() - 1; i > 0; --i) {
        bdd_handle pre = BddFsm_get_preimage(fsm, (*path)[i]);
        bdd_handle cand = bdd_and(a, pre, rings[i - 1]);
        (*path)[i - 1] = BddEnc_pick_one_state(bdd_enc(abs_env()), cand);
        bdd_free(a, cand);
        bdd_free(a, pre);
      }
    }
    for (bdd_handle r : rings) bdd_free(a, r);
    bdd_free(a, reached);
    bdd_free(a, bad);
    return proved;
  }
  /* Whether a concrete run follows the abstract path, step by step. */
  bool replays(const std::vector<bdd_handle>& path) {
    DdManager* c = dd(env);
    bdd_handle s = BddFsm_get_init(concrete_fsm());
    for (size_t i = 0; i < path.size(); ++i) {
      if (i > 0) {
        bdd_handle img = BddFsm_get_image(concrete_fsm(), s);
        bdd_free(c, s);
        s = img;
      }
      bdd_handle g = cbdd(concretise(path[i]));
      bdd_handle r = bdd_and(c, s, g);
      bdd_free(c, g);
      bdd_free(c, s);
      s = r;
    }
    const bool real = !bdd_is_false(c, s);
    bdd_free(c, s);
    return real;
  }
  /* The verdict of the concrete model's own BDD invariant checker. */
  bool concrete_invariant(const std::string& prop) {
    out.take();
    EXPECT_EQ(Cmd_execute_command_line(env, ("check_invar -p \"" + prop + "\"").c_str()), 0) << err.take();
    const std::string text = out.take();
    EXPECT_NE(text.find("is "), std::string::npos) << text;
    return text.find("is true") != std::string::npos;
  }
};

class EnumeratedAbstractionTest : public AbstractionEnginesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnumeratedAbstractionTest, EveryEngineGivesIt) {
  load(GetParam());
  // a current-state predicate over two variables, a mirror and a bit mirror
  add({"x = 3", "x < y", "b <-> (x = 1 | x = 3)"}, {"b"});
  BoolEnc* bool_enc = static_cast<BoolEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, expr("y"));
  AbstractionMgr_add_mirror(mgr(), NodeList_elem_at(bits, NodeList_first_iter(bits)));
  NodeList_destroy(bits);
  ASSERT_TRUE(build(kEngines[0])) << err.take();
  bdd_handle init = nullptr;
  bdd_handle trans = nullptr;
  enumerated_abstraction(&init, &trans);
  // neither empty nor everything: the comparisons below can fail
  EXPECT_FALSE(bdd_is_false(dd(abs_env()), init));
  EXPECT_FALSE(bdd_is_true(dd(abs_env()), init));
  EXPECT_FALSE(bdd_is_true(dd(abs_env()), trans));
  for (const Engine& e : kEngines) {
    ASSERT_TRUE(build(e)) << e.name << "\n" << err.take();
    bdd_handle ai = BddFsm_get_init(abstract_fsm());
    bdd_handle at = BddFsm_get_monolithic_trans(abstract_fsm());
    EXPECT_TRUE(same(abs_env(), ai, init)) << e.name << ": " << print(abs_env(), BddEnc_bdd_to_expr(bdd_enc(abs_env()), ai));
    // an engine that loses a concrete transition does not over-approximate
    EXPECT_TRUE(bdd_is_included(dd(abs_env()), trans, at)) << e.name << ": a concrete transition has no image";
    EXPECT_TRUE(same(abs_env(), at, trans)) << e.name;
    bdd_free(dd(abs_env()), ai);
    bdd_free(dd(abs_env()), at);
  }
  bdd_free(dd(abs_env()), init);
  bdd_free(dd(abs_env()), trans);
}

INSTANTIATE_TEST_SUITE_P(Models, EnumeratedAbstractionTest, ::testing::Values(kCounters, kDisjunctive));

TEST_F(AbstractionEnginesTest, AbstractVerdictsAreCheckedOnTheConcreteModel) {
  load(kCounters);
  struct Case {
    std::vector<std::string> preds;
    std::vector<std::string> mirrors;
    std::string prop;
    bool abstract_proof;
    bool replayable;  // the abstract counterexample is a concrete run
  };
  const Case cases[] = {
      // an inductive predicate proves it
      {{"x = 3", "b <-> (x = 1 | x = 3)"}, {"b"}, "x = 3 -> b", true, false},
      // predicates that follow x exactly: a real counterexample
      {{"x = 0", "x = 1", "x = 2"}, {}, "x != 2", false, true},
      // too coarse: the abstract counterexample is spurious
      {{"x = 3"}, {"b"}, "x = 3 -> b", false, false},
  };
  for (const Engine& e : kEngines) {
    for (const Case& c : cases) {
      const std::string what = std::string(e.name) + ": " + c.prop;
      AbstractionMgr* fresh = AbstractionMgr_create(env);
      AbstractionMgr_destroy(static_cast<AbstractionMgr*>(VamorEnv_remove_value(env, ABSTRACTION_MGR_KEY)));
      VamorEnv_set_value(env, ABSTRACTION_MGR_KEY, fresh);
      add(c.preds, c.mirrors);
      ASSERT_TRUE(build(e)) << what << "\n" << err.take();
      std::vector<bdd_handle> path;
      const bool proved = abstract_invariant(c.prop, &path);
      EXPECT_EQ(proved, c.abstract_proof) << what;
      if (proved) {
        EXPECT_TRUE(concrete_invariant(c.prop)) << what;
        continue;
      }
      const bool real = replays(path);
      EXPECT_EQ(real, c.replayable) << what;
      // a replayed counterexample refutes the property concretely
      if (real) {
        EXPECT_FALSE(concrete_invariant(c.prop)) << what;
      }
      for (bdd_handle s : path) bdd_free(dd(abs_env()), s);
    }
  }
}

/* An integer model: each abstract transition is present exactly when z3
   finds a concrete transition between states with those predicate values. */
TEST_F(AbstractionEnginesTest, IntegerAbstractionMatchesZ3) {
  if (!drev::test::have_z3()) GTEST_SKIP() << "z3 is not installed";
  load(false,
       "MODULE main\nVAR x : integer; y : integer; b : boolean;\n"
       "INIT x = 0 & y = 5 & !b\n"
       "TRANS next(x) = x + 1 & next(y) = y - x & next(b) = (x > y)\n");
  // predicates, and the same in SMT-LIB over x, y (current) and x1, y1 (next)
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> preds = {
      {"x <= y", {"(<= x y)", "(<= x1 y1)"}}, {"x >= 0", {"(>= x 0)", "(>= x1 0)"}}};
  const std::string trans = "(and (= x1 (+ x 1)) (= y1 (- y x)) (= b1 (> x y)))";
  const std::string init = "(and (= x 0) (= y 5) (not b))";
  const std::vector<Engine>& engines = kSexpEngines;
  // z3's answers, asked once for all engines
  std::map<std::string, bool> answers;
  auto sat = [&](const std::string& body) {
    auto it = answers.find(body);
    if (it != answers.end()) return it->second;
    const std::string script =
        "(declare-const x Int)(declare-const y Int)(declare-const b Bool)(declare-const x1 Int)"
        "(declare-const y1 Int)(declare-const b1 Bool)(assert " + body + ")(check-sat)\n";
    const std::vector<std::string> lines = drev::test::run_z3(script);
    EXPECT_FALSE(lines.empty()) << script;
    const bool r = !lines.empty() && lines[0] == "sat";
    answers[body] = r;
    return r;
  };
  int present = 0;
  for (const Engine& e : engines) {
    AbstractionMgr* fresh = AbstractionMgr_create(env);
    AbstractionMgr_destroy(static_cast<AbstractionMgr*>(VamorEnv_remove_value(env, ABSTRACTION_MGR_KEY)));
    VamorEnv_set_value(env, ABSTRACTION_MGR_KEY, fresh);
    std::vector<std::string> names;
    for (const auto& p : preds) names.push_back(p.first);
    add(names, {"b"});
    ASSERT_TRUE(build(e)) << e.name << "\n" << err.take();
    DdManager* a = dd(abs_env());
    BddEnc* aenc = bdd_enc(abs_env());
    ExprMgr_ptr aem = em(abs_env());
    std::vector<node_ptr> vars;
    for (const auto& p : preds) vars.push_back(AbstractionMgr_get_abstract_var(mgr(), expr(p.first)));
    vars.push_back(AbstractionMgr_get_abstract_var(mgr(), expr("b")));
    const std::vector<std::string> cur = {preds[0].second.first, preds[1].second.first, "b"};
    const std::vector<std::string> nxt = {preds[0].second.second, preds[1].second.second, "b1"};
    bdd_handle ai = BddFsm_get_init(abstract_fsm());
    bdd_handle at = BddFsm_get_monolithic_trans(abstract_fsm());
    const int n = static_cast<int>(vars.size());
    for (int from = 0; from < (1 << n); ++from) {
      node_ptr cube = ExprMgr_true(aem);
      std::string smt_from;
      for (int i = 0; i < n; ++i) {
        const bool on = ((from >> i) & 1) != 0;
        cube = ExprMgr_and(aem, cube, on ? vars[i] : ExprMgr_not(aem, vars[i]));
        smt_from += on ? " " + cur[i] : " (not " + cur[i] + ")";
      }
      bdd_handle cb = BddEnc_expr_to_bdd(aenc, cube, nullptr);
      EXPECT_EQ(bdd_overlaps(a, cb, ai), sat("(and " + init + smt_from + ")")) << e.name << " init " << from;
      for (int to = 0; to < (1 << n); ++to) {
        node_ptr pair = cube;
        std::string smt_to;
        for (int i = 0; i < n; ++i) {
          const bool on = ((to >> i) & 1) != 0;
          node_ptr nv = ExprMgr_next(aem, vars[i], st(abs_env()));
          pair = ExprMgr_and(aem, pair, on ? nv : ExprMgr_not(aem, nv));
          smt_to += on ? " " + nxt[i] : " (not " + nxt[i] + ")";
        }
        bdd_handle pb = BddEnc_expr_to_bdd(aenc, pair, nullptr);
        present += bdd_overlaps(a, pb, at) ? 1 : 0;
        EXPECT_EQ(bdd_overlaps(a, pb, at), sat("(and " + trans + smt_from + smt_to + ")"))
            << e.name << " " << from << " -> " << to;
        bdd_free(a, pb);
      }
      bdd_free(a, cb);
    }
    bdd_free(a, ai);
    bdd_free(a, at);
  }
  // some abstract transitions exist and some do not
  EXPECT_GT(present, 0);
  EXPECT_LT(present, static_cast<int>(engines.size()) * 64);
}

TEST_F(AbstractionEnginesTest, EnginesLeaveNoWorkingLayers) {
  load(kCounters);
  add({"x = 3"}, {"b"});
  // the hybrid engine has no expression abstraction
  AbstractionOpts hybrid = Abstraction_get_opts(opts);
  hybrid.engine = ABSTRACTION_ENGINE_HYBRID;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AbstractionMgr_overapprox_expr(mgr(), expr("x = 1"), hybrid); }));
  err.take();
  // after builds by every engine, no working layer is left
  for (const Engine& e : kEngines) EXPECT_TRUE(build(e)) << e.name << err.take();
  for (const char* layer : {"abstraction_drev_alayer", "absbdd_alayer", "abstraction_hybrid_abstract_layers"})
    EXPECT_FALSE(SymbTable_has_layer(st(env), layer)) << layer;
  for (const char* layer : {"abstraction_hybrid_ba_layer", "__absstructural_cnclay__"})
    EXPECT_FALSE(SymbTable_has_layer(st(abs_env()), layer)) << layer;
}

TEST_F(AbstractionEnginesTest, UnsupportedInputKindsEndTheProgram) {
  load(kCounters);
  add({"x = 3"}, {});
  AbstractionOpts o = Abstraction_get_opts(opts);
  o.engine = ABSTRACTION_ENGINE_BDD;
  EXPECT_EXIT(AbstractionMgr_make(mgr(), o), ::testing::ExitedWithCode(4),
              "Abstraction_overapprox_bddfsm_from_sexpfsm: reached invalid code");
  AbstractionMgr_set_input_kind(mgr(), ABSTRACTION_INPUT_BDD);
  o.engine = ABSTRACTION_ENGINE_DREV;
  EXPECT_EXIT(AbstractionMgr_make(mgr(), o), ::testing::ExitedWithCode(4),
              "Abstraction_overapprox_bddfsm_from_bddfsm: reached invalid code");
}

}  // namespace

namespace {

/* The hybrid engine's variable-order files, which it reads and writes when
   their options are registered: written, read back to the same machine,
   and their errors named with file and line. */
TEST_F(AbstractionEnginesTest, HybridOrderFilesRoundTrip) {
  load(false,
       "MODULE main\nVAR x : integer; y : integer; b : boolean; s : 0..3;\n"
       "INIT x = 0 & y = 5 & !b & s = 0\n"
       "TRANS next(x) = x + 1 & next(y) = y - x & next(b) = (x > y) & next(s) = (s + 1) mod 4\n");
  add({"x <= y", "x >= 0"}, {"b"});
  BoolEnc* bool_enc = static_cast<BoolEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, expr("s"));
  AbstractionMgr_add_mirror(mgr(), NodeList_elem_at(bits, NodeList_first_iter(bits)));
  NodeList_destroy(bits);
  const std::string written = dir + "/order.out";
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "abstraction.hybrid.outputorderfile", written.c_str(), false));
  ASSERT_TRUE(build(kEngines[4])) << err.take();
  const std::string text = file_text(written);
  // both predicates, the mirrors and the atoms of the machine; the first
  // level too
  for (const char* line : {"AA x <= y\n", "AA x >= 0\n", "MM b\n", "MM s.1\n", "BA "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  bdd_handle trans = BddFsm_get_monolithic_trans(abstract_fsm());

  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "abstraction.hybrid.inputorderfile", written.c_str(), false));
  OptsHandler_unregister_option(opts, "abstraction.hybrid.outputorderfile");
  ASSERT_TRUE(build(kEngines[4])) << err.take();
  bdd_handle again = BddFsm_get_monolithic_trans(abstract_fsm());
  EXPECT_TRUE(same(abs_env(), trans, again));
  // an order of our own is followed: its first variable goes on top (the
  // levels of released variables have no name)
  OptsHandler_set_option_value(opts, "abstraction.hybrid.inputorderfile",
                               write_file("own.ord", "MM s.1\nAA x >= 0\nMM b\nAA x <= y\n").c_str());
  ASSERT_TRUE(build(kEngines[4])) << err.take();
  DdManager* a = dd(abs_env());
  std::vector<std::string> named;
  for (int level = 0; named.size() < 4 && level < dd_get_var_count(a); ++level)
    if (node_ptr v = BddEnc_get_var_name_from_index(bdd_enc(abs_env()), dd_get_index_at_level(a, level)))
      if (node_get_type(v) != NEXT) named.push_back(print(abs_env(), v));
  const std::string x_ge_0 = print(abs_env(), AbstractionMgr_get_abstract_var(mgr(), expr("x >= 0")));
  const std::string x_le_y = print(abs_env(), AbstractionMgr_get_abstract_var(mgr(), expr("x <= y")));
  EXPECT_EQ(named, (std::vector<std::string>{"s.1", x_ge_0, "b", x_le_y}));
  bdd_free(dd(abs_env()), trans);
  bdd_free(dd(abs_env()), again);

  struct Bad {
    const char* text;
    const char* message;
  };
  for (const Bad& bad : {Bad{"AA x <= y\nZZ b\n", "line 2: the kind"}, Bad{"AA x <= \n", "line 1: the expression"},
                         Bad{"AA x > 7\n", "line 1: no such"}, Bad{"MM x\n", "line 1: no such"},
                         Bad{"AA x <= y", "line 1: line too long"}}) {
    OptsHandler_set_option_value(opts, "abstraction.hybrid.inputorderfile", write_file("bad.ord", bad.text).c_str());
    EXPECT_FALSE(build(kEngines[4])) << bad.text;
    const std::string message = err.take();
    EXPECT_NE(message.find("bad.ord: " + std::string(bad.message)), std::string::npos) << message;
  }
  OptsHandler_set_option_value(opts, "abstraction.hybrid.inputorderfile", (dir + "/none.ord").c_str());
  EXPECT_FALSE(build(kEngines[4]));
  EXPECT_NE(err.take().find("cannot be opened"), std::string::npos);
  // nothing of the failed builds is left behind
  EXPECT_FALSE(SymbTable_has_layer(st(abs_env()), "abstraction_hybrid_ba_layer"));
  OptsHandler_unregister_option(opts, "abstraction.hybrid.inputorderfile");
  EXPECT_TRUE(build(kEngines[4])) << err.take();
}

}  // namespace

namespace {

/* The SMT engine's abstraction of single expressions, by each mode,
   judged by the abstract BDDs. */
TEST_F(AbstractionEnginesTest, SmtExpressionAbstractions) {
  load(kCounters);
  struct Case {
    std::vector<std::string> preds;
    std::vector<std::string> mirrors;
    std::string expr;
    std::string expected;  // over the abstract variables, p<i> for predicate i
    std::string by_elimination = "";  // when fm and lw give less precise
  };
  const Case cases[] = {
      // nothing kept: satisfiability
      {{}, {}, "x = 1 & y = 2", "TRUE"},
      {{}, {}, "x = 1 & x = 2", "FALSE"},
      // mirrors only: the expression itself
      {{}, {"b"}, "b & x = 1", "b"},
      // a predicate implied, one left open, and the next state
      {{"x = 3", "y < 2"}, {"b"}, "x = 3 & !b", "p0 & !b"},
      // the model enumeration keeps the next state; the eliminations keep
      // the current state only (an over-approximation of the first)
      {{"x < 2"}, {"b"}, "x = 1 & next(x) = 2 & next(b) = b", "p0 & next(!p0) & (next(b) <-> b)", "p0"},
  };
  for (int mode : {QE_DREV_FM, QE_DREV_LW, QE_DREV_ALLSMT}) {
    for (const Case& c : cases) {
      AbstractionMgr* fresh = AbstractionMgr_create(env);
      AbstractionMgr_destroy(static_cast<AbstractionMgr*>(VamorEnv_remove_value(env, ABSTRACTION_MGR_KEY)));
      VamorEnv_set_value(env, ABSTRACTION_MGR_KEY, fresh);
      add(c.preds, c.mirrors);
      ASSERT_TRUE(build(kEngines[1])) << err.take();
      AbstractionOpts o = Abstraction_get_opts(opts);
      o.drev_opts.engine = mode;
      node_ptr r = nullptr;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = AbstractionMgr_overapprox_expr(mgr(), expr(c.expr), o); }))
          << err.take();
      // the expected text with p<i> named as the manager named predicate i
      std::string text = mode != QE_DREV_ALLSMT && !c.by_elimination.empty() ? c.by_elimination : c.expected;
      for (size_t i = 0; i < c.preds.size(); ++i) {
        const std::string name = print(abs_env(), AbstractionMgr_get_abstract_var(mgr(), expr(c.preds[i])));
        for (size_t at; (at = text.find("p" + std::to_string(i))) != std::string::npos;)
          text.replace(at, 2, name);
      }
      node_ptr expected = Compile_parse_next_expression(abs_env(), st(abs_env()), text.c_str());
      ASSERT_NE(expected, nullptr) << text << err.take();
      bdd_handle rb = BddEnc_expr_to_bdd(bdd_enc(abs_env()), r, nullptr);
      bdd_handle eb = BddEnc_expr_to_bdd(bdd_enc(abs_env()), expected, nullptr);
      EXPECT_TRUE(same(abs_env(), rb, eb)) << "mode " << mode << ": " << c.expr << " gave " << print(abs_env(), r);
      bdd_free(dd(abs_env()), rb);
      bdd_free(dd(abs_env()), eb);
    }
  }
}

}  // namespace
