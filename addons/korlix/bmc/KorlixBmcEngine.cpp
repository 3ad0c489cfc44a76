// The network BMC engine: bounded search, k-induction and the forward check
// by the longest simple path.
#include "addons/korlix/bmc/KorlixBmcEngine.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/korlix/utils/korlixResultUtils.h"
#include "addons/korlix/utils/korlixSmtTraceUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/node/NodeList.h"
#include "core/opt/OptsHandler.h"
#include "core/cinit/opt.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/wffRewrite.h"
#include "core/compile/dependency/FormulaDependency.h"

namespace {

ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler* options(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
int verbosity(VamorEnv* env) { return get_verbose_level(options(env)); }

}  // namespace

int KorlixBmcEngine_verbosity(VamorEnv* env) { return verbosity(env); }

/* ------------------------------------------------------------- retiming */

namespace {

struct Retimer {
  NodeMgr* nodes;
  ExprMgr* em;
  const std::map<int, int>& times;
  std::unordered_map<node_ptr, node_ptr> memo;

  node_ptr walk(node_ptr n) {
    if (n == nullptr || node_is_leaf(n) || node_is_symbol(n)) return n;
    auto hit = memo.find(n);
    if (hit != memo.end()) return hit->second;
    node_ptr result;
    if (node_get_type(n) == ATTIME) {
      const int t = NODE_TO_INT(car(cdr(n)));
      auto m = times.find(t);
      result = m == times.end() ? n : NodeMgr_find_node(nodes, ATTIME, car(n), ExprMgr_number(em, m->second));
    } else {
      node_ptr l = walk(car(n));
      node_ptr r = walk(cdr(n));
      result = l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nodes, node_get_type(n), l, r);
    }
    memo.emplace(n, result);
    return result;
  }
};

}  // namespace

node_ptr kor_lix_utils_retime_expr(VamorEnv* env, node_ptr expr, const std::map<int, int>& times) {
  Retimer r{static_cast<NodeMgr*>(VamorEnv_get_value(env, ENV_NODE_MGR)), exprs(env), times, {}};
  return r.walk(expr);
}

/* --------------------------------------------------------------- engine */

KorlixBmcEngine::KorlixBmcEngine(BddEnc* bdd_enc, KorlixBmcEngineOpts* o, Prop* p)
    : env(EnvObject_get_environment(bdd_enc)),
      enc(kor_lix_utils_create_smt_encoder(bdd_enc, false, false, false, nullptr)),
      fsm(Prop_get_sexp_fsm_for_check(env, p)),
      opts(o),
      prop(p),
      shift(Compile_expression_depends_on(SexpFsm_get_symb_table(fsm), Prop_get_expr_core(p), nullptr, DEP_FILTER_NEXT)
                ? 1
                : 0) {}

KorlixBmcEngine::~KorlixBmcEngine() { DrevEnc_destroy(enc); }

bool KorlixBmcEngine::unchecked() const { return Prop_get_status(prop) == Prop_Unchecked; }

node_ptr KorlixBmcEngine::get_init() { return drev_bmc_get_init0(enc, fsm); }

node_ptr KorlixBmcEngine::get_unroll_step(int k) {
  // P at k - 1 rides along with the step (the search has already found it
  // to hold there); over pairs it would speak of the state at k, which is
  // still to be checked, so the step goes alone.
  if (shift != 0) return k == 0 ? get_init() : drev_bmc_get_step_constraint(enc, fsm, k);
  return drev_bmc_get_unrolling_step(enc, fsm, Prop_get_expr_core(prop), k);
}

node_ptr KorlixBmcEngine::get_invar_at(int k) { return drev_bmc_get_invar_at_time(enc, fsm, k); }

node_ptr KorlixBmcEngine::get_prop_at(int k) {
  return ExprMgr_attime(exprs(env), Prop_get_expr_core(prop), k, SexpFsm_get_symb_table(fsm));
}

void KorlixBmcEngine::print_no_result(int k) {
  if (verbosity(env) < 0) return;
  kor_lix_utils_print_no_result(env, prop, k);
}

void KorlixBmcEngine::build_trace(int k) {
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  Trace* trace = Drev_create_trace_from_drev_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE,
                                                   "KORLIX BMC DREV BMC Counterexample", k);
  const int index = TraceMgr_register_trace(static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)), trace);
  Prop_set_trace(prop, index + 1);
}

/* Every depth k asks whether a path whose earlier states satisfy P (the
   unrolling carries P at k-1) violates P at k, so the first counterexample
   found is a shortest one. A property over pairs is violated by a path of
   k steps at its last pair (k-1, k); depth 0 has no pair to look at. */
int KorlixBmcEngine::bmc(int bound) {
  Prop_set_status(prop, Prop_Unchecked);
  ExprMgr* em = exprs(env);
  for (int k = 0; unchecked() && k <= bound; ++k) {
    Cmd_check_interrupt(nullptr);
    DrevEnc_assert_expr(enc, k == 0 ? get_init() : get_unroll_step(k));
    if (k < shift) {
      print_no_result(k);
      continue;
    }
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, ExprMgr_not(em, get_prop_at(k - shift)));
    if (DrevEnc_solve(enc) == 1) {
      Prop_set_status(prop, Prop_False);
      build_trace(k);
    } else {
      print_no_result(k);
      DrevEnc_pop_backtrack_point(enc);
    }
  }
  return 0;
}

/* The unrolling is asserted without the initial states, so the same solver
   serves the base case (INIT pushed on top) and the induction steps. The
   steps need a simple path, and their states are kept apart lazily: a step
   is solved without the pairs it has not needed yet, and when its model
   repeats a state, the pairs of equal states are kept apart and the step is
   solved again. An answer unsatisfiable under some of the pairs is so under
   all of them, and a model that repeats no state is a simple path. Kept
   apart for good, the pairs also bind the base cases, which may ask for a
   simple path: a shortest counterexample repeats no state (a repeated state
   cuts out a loop) and the base cases of the shorter depths found none.
   Every pair asserted up front made the simplex of a hybrid model carry
   the disequalities of all pairs of clock values, which grew with the
   square of the depth while the steps' models mostly repeated a state or
   two. Over pairs the base case at depth k looks at the pair (k-1, k), and
   the simple states end at k-1: the shortest path to a violated pair is
   simple but for its last state, which the violating step may take back to
   an earlier one (a stutter repeats the state before it); the forward step
   also keeps the last state apart, for its own query only. */
int KorlixBmcEngine::kind(int bound, int step_kind) {
  Prop_set_status(prop, Prop_Unchecked);
  ExprMgr* em = exprs(env);
  StreamMgr* s = streams(env);
  for (int k = 0; unchecked() && k <= bound; ++k) {
    Cmd_check_interrupt(nullptr);
    DrevEnc_assert_expr(enc, k == 0 ? get_invar_at(0) : get_unroll_step(k));
    if (k >= shift) {
      DrevEnc_push_backtrack_point(enc);
      DrevEnc_assert_expr(enc, get_init());
      DrevEnc_assert_expr(enc, ExprMgr_not(em, get_prop_at(k - shift)));
      if (DrevEnc_solve(enc) == 1) {
        Prop_set_status(prop, Prop_False);
        build_trace(k);
        break;
      }
      DrevEnc_pop_backtrack_point(enc);
    }
    if (k > 0) {
      if (step_kind == KORLIX_KIND_BOTH || step_kind == KORLIX_KIND_FORWARD) {
        forward_step(k);
        if (unchecked()) StreamMgr_print_output(s, "-- Failed forward step at %d\n", k);
      }
      if ((step_kind == KORLIX_KIND_BACKWARD || step_kind == KORLIX_KIND_BOTH) && unchecked()) {
        backward_step(k);
        if (unchecked()) StreamMgr_print_output(s, "-- Failed backward step at %d\n", k);
      }
    }
    if (unchecked()) print_no_result(k);
  }
  return 0;
}

/* No simple path of length k from an initial state: every reachable state
   is reached by a shorter path, and the base cases checked those. */
void KorlixBmcEngine::forward_step(int k) {
  const int r = solve_on_simple_path(k, k - shift, [&] { DrevEnc_assert_expr(enc, get_init()); });
  if (r == 0) {
    Prop_set_status(prop, Prop_True);
  } else if (verbosity(env) >= 2) {
    kor_lix_utils_print_drev_counterexample(enc, k);
  }
  DrevEnc_pop_backtrack_point(enc);
}

/* No simple path whose first k states satisfy P ends in a violation. */
void KorlixBmcEngine::backward_step(int k) {
  ExprMgr* em = exprs(env);
  const int r = solve_on_simple_path(k - shift, k - shift, [&] {
    DrevEnc_assert_expr(enc, ExprMgr_not(em, get_prop_at(k - shift)));
    for (int j = 0; j < k - shift; ++j) DrevEnc_assert_expr(enc, get_prop_at(j));
  });
  if (r == 0) {
    Prop_set_status(prop, Prop_True);
  } else if (verbosity(env) >= 2) {
    kor_lix_utils_print_drev_counterexample(enc, k);
  }
  DrevEnc_pop_backtrack_point(enc);
}

int KorlixBmcEngine::solve_on_simple_path(int last, int settled, const std::function<void()>& query) {
  std::vector<node_ptr> local;
  std::set<std::pair<int, int>> local_pairs;
  for (;;) {
    DrevEnc_push_backtrack_point(enc);
    query();
    for (node_ptr d : local) DrevEnc_assert_expr(enc, d);
    const int r = DrevEnc_solve(enc);
    if (r != 1) return r;
    const std::vector<std::pair<int, int>> fresh = repeated_states(last, local_pairs);
    if (fresh.empty()) return r;
    DrevEnc_pop_backtrack_point(enc);
    for (const auto& [i, j] : fresh) {
      node_ptr d = get_states_differ(i, j);
      if (j <= settled) {
        apart.insert({i, j});
        DrevEnc_assert_expr(enc, d);
      } else {
        local_pairs.insert({i, j});
        local.push_back(d);
      }
    }
  }
}

std::vector<std::pair<int, int>> KorlixBmcEngine::repeated_states(int last, const std::set<std::pair<int, int>>& known) {
  // The template of the difference is valued at each pair: a variable the
  // encoder keeps as bits (an enumerative one) has no term of its own.
  if (state_diff == nullptr) state_diff = build_state_diff();
  drev_env solver = DrevEnc_get_solver_env(enc);
  std::vector<std::pair<int, int>> pairs;
  for (int j = 1; j <= last; ++j)
    for (int i = 0; i < j; ++i) {
      if ((j == i + 1 && skips_pair(i)) || apart.contains({i, j}) || known.contains({i, j})) continue;
      const drev_term value = drev_get_model_value(solver, DrevEnc_expr_to_term(enc, retime(state_diff, i, j)));
      if (!drev_term_is_true(solver, value)) pairs.emplace_back(i, j);
    }
  return pairs;
}

bool KorlixBmcEngine::skips_pair(int) { return false; }

node_ptr KorlixBmcEngine::get_simple_path(int a, int b) {
  ExprMgr* em = exprs(env);
  node_ptr result = ExprMgr_true(em);
  for (int i = a; i < b; ++i)
    for (int j = i + 1; j <= b; ++j) result = ExprMgr_and(em, result, get_states_differ(i, j));
  return result;
}

node_ptr KorlixBmcEngine::get_states_differ(int i, int j) {
  if (state_diff == nullptr) state_diff = build_state_diff();
  return retime(state_diff, i, j);
}

node_ptr KorlixBmcEngine::retime(node_ptr expr, int t0, int t1) {
  return kor_lix_utils_retime_expr(env, expr, {{0, t0}, {1, t1}});
}

node_ptr KorlixBmcEngine::build_state_diff() {
  ExprMgr* em = exprs(env);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(DrevEnc_as_base_enc(enc));
  array_t* layers = array_alloc(const char*, 0);
  for (const char* n : names) array_insert_last(const char*, layers, n);
  NodeList_ptr symbols = SymbTable_get_layers_state_symbols(st, layers);
  array_free(layers);
  node_ptr same = ExprMgr_true(em);
  for (ListIter_ptr it = NodeList_first_iter(symbols); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(symbols, it);
    if (!SymbTable_is_symbol_state_var(st, v)) continue;
    same = ExprMgr_and(em, same, ExprMgr_equal(em, ExprMgr_attime(em, v, 0, st), ExprMgr_attime(em, v, 1, st), st));
  }
  NodeList_destroy(symbols);
  return ExprMgr_not(em, same);
}

node_ptr KorlixBmcEngine::get_path_step(int k) {
  ExprMgr* em = exprs(env);
  return ExprMgr_and(em, drev_bmc_get_trans_at_time(enc, fsm, k - 1),
                     ExprMgr_and(em, get_invar_at(k - 1), get_invar_at(k)));
}

/* ------------------------------------------------------- forward check */

/* The longest simple path bounds the depth at which a reachable state can
   first appear: when no simple path of length n leaves an initial state,
   every reachable state is reached in fewer than n steps. Each depth is
   therefore checked for a violation as soon as the unrolling reaches it
   (before the next step is added, so that a state without successors is
   looked at too); the simple-path query then decides whether deeper states
   can exist. */
int KorlixAltBmcEngine_check_forward(KorlixBmcEngine* self, int bound) {
  VamorEnv* env = self->env;
  DrevEnc* enc = self->enc;
  ExprMgr* em = exprs(env);
  Prop_set_status(self->prop, Prop_Unchecked);
  // Over pairs, the pair that ends at the depth.
  auto violated_at = [&](int depth) {
    if (depth < self->shift) return false;
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, ExprMgr_not(em, self->get_prop_at(depth - self->shift)));
    if (DrevEnc_solve(enc) == 1) {
      Prop_set_status(self->prop, Prop_False);
      self->build_trace(depth);
      return true;
    }
    DrevEnc_pop_backtrack_point(enc);
    return false;
  };
  for (int i = 0; Prop_get_status(self->prop) == Prop_Unchecked && i <= bound; ++i) {
    Cmd_check_interrupt(nullptr);
    const int n = 2 * i;
    if (i == 0) {
      DrevEnc_assert_expr(enc, self->get_init());
      if (violated_at(0)) break;
    } else {
      DrevEnc_assert_expr(enc, self->get_path_step(n - 1));
      if (violated_at(n - 1)) break;
      DrevEnc_assert_expr(enc, self->get_path_step(n));
      if (violated_at(n)) break;
    }
    DrevEnc_push_backtrack_point(enc);
    for (int j = 0; j < n; ++j)
      for (int m = j + 1; m <= n; ++m)
        if (!(m == j + 1 && self->skips_pair(j))) DrevEnc_assert_expr(enc, self->get_states_differ(j, m));
    const bool longer = DrevEnc_solve(enc) == 1;
    DrevEnc_pop_backtrack_point(enc);
    if (longer) {
      StreamMgr_print_error(streams(env), "-- no proof found up to bound %d\n", i);
      continue;
    }
    Prop_set_status(self->prop, Prop_True);
  }
  return 0;
}

/* ------------------------------------------------------------ interface */

KorlixBmcEngineOpts* KorlixBmcEngineOpts_create() { return new KorlixBmcEngineOpts(); }
void KorlixBmcEngineOpts_destroy(KorlixBmcEngineOpts* self) { Object_destroy(self); }
KorlixAltBmcEngineOpts* KorlixAltBmcEngineOpts_create() { return new KorlixAltBmcEngineOpts(); }
void KorlixAltBmcEngineOpts_destroy(KorlixAltBmcEngineOpts* self) { Object_destroy(self); }
bool KorlixAltBmcEngineOpts_get_alternate(const KorlixAltBmcEngineOpts* self) { return self->alternate; }
void KorlixAltBmcEngineOpts_set_alternate(KorlixAltBmcEngineOpts* self, bool alternate) { self->alternate = alternate; }

KorlixBmcEngine* KorlixBmcEngine_create(BddEnc* bdd_enc, KorlixBmcEngineOpts* opts, Prop* prop) {
  return new KorlixBmcEngine(bdd_enc, opts, prop);
}
int KorlixBmcEngine_bmc(KorlixBmcEngine* self, int bound) { return self->bmc(bound); }
int KorlixBmcEngine_kind(KorlixBmcEngine* self, int bound, int step_kind) { return self->kind(bound, step_kind); }
DrevEnc* KorlixBmcEngine_get_enc(KorlixBmcEngine* self) { return self->enc; }
void KorlixBmcEngine_destroy(KorlixBmcEngine* self) { Object_destroy(self); }
