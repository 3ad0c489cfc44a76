// K-zeno LTL checking and its wrapper.
#include "addons/korlix/ltl/KorlixKzeno.h"

#include <string>

#include "addons/abstraction/utils/e2e.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/ltl/KorlixLtlBounds.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parserInt.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kLayer = "kzeno_layer";

ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

struct HookData {
  KorlixKzeno* kzeno;
  node_ptr constraint;
  int max_k;  // below 0: leave "klive.max_k" alone
  bool raise_bound;  // raise the time bound as k grows (a check with implicit abstraction)
};

// Called by the engine at every new frame. A false property whose
// violations all let some clock grow for ever has no lasso: k-liveness then
// counts on and the lasso search finds nothing, without end unless "-k"
// bounds k. An interrupt abandons the check there (the prove's recovery
// point catches it; the property stays unchecked).
void kzeno_poll_interrupt(int, void*) { Cmd_check_interrupt(nullptr); }

// Adds the K-zeno part to the engine before it is initialised: the time
// variable, the bound of the property, and the factor's constraint in the
// initial and transition formulas.
int kzeno_configure(drev_ic3_handle** handle, DrevEnc_ptr enc, int index, void* datum) {
  auto* d = static_cast<HookData*>(datum);
  drev_ic3_set_search_bound_callback(*handle, kzeno_poll_interrupt, nullptr);
  VamorEnv* env = DrevEnc_as_base_enc(enc)->environment();
  ExprMgr_ptr em = exprs(env);
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc));
  drev_env solver = DrevEnc_get_solver_env(enc);
  DrevEnc_declare_vars_up_to_time(enc, 1);
  int r = drev_ic3_set_kzeno_time_var(*handle, DrevEnc_get_var_term_at_time(enc, d->kzeno->time_var, 0));
  if (r == 0) {
    r = drev_ic3_add_kzeno_bound(*handle, index, DrevEnc_get_var_term_at_time(enc, d->kzeno->factor, 0));
    if (r != 0) return r;
    drev_term c = DrevEnc_expr_to_term(enc, d->constraint);
    r = drev_ic3_set_init(*handle, drev_make_and(solver, drev_ic3_get_init(*handle), c));
    if (r != 0) return r;
    drev_term c1 = DrevEnc_expr_to_term(enc, ExprMgr_next(em, d->constraint, st));
    r = drev_ic3_set_trans(*handle, drev_make_and(solver, drev_make_and(solver, drev_ic3_get_trans(*handle), c), c1));
    if (r != 0) return r;
  }
  // The time a model may flow before it must act can be far longer than the
  // factor (an initial value far from the constants of its guards): the
  // bound is raised at every k-liveness step, to a multiple that covers the
  // run that passed the last k (at most twice the one before), so that k
  // counts raises, not factors.
  if (d->raise_bound) drev_ic3_set_option(*handle, "klive.kzeno_increment_frequency", "0");
  if (d->max_k >= 0) drev_ic3_set_option(*handle, "klive.max_k", std::to_string(d->max_k).c_str());
  return r;
}

}  // namespace

KorlixKzeno::KorlixKzeno(DrevEnc_ptr e, node_ptr t, const std::vector<node_ptr>& c)
    : EnvObject(DrevEnc_as_base_enc(e)->environment()), enc(e), time_var(t), candidates(c) {
  VamorEnv* env = environment();
  SymbTable* st = SymbTable_from_env(env);
  factor = SymbTable_get_fresh_symbol(st, "factor");
  layer = SymbTable_get_layer(st, kLayer);
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, kLayer, INSERT_LOW);
    SymbTable_add_layer_to_class(st, kLayer, "Artifacts Class");
  }
  SymbLayer_declare_state_var(layer, factor, SymbTablePkg_get_real_type(env));
  BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), kLayer);
  BaseEnc_commit_layer(bdd, kLayer);
  BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), kLayer);
}

KorlixKzeno::~KorlixKzeno() {
  SymbTable* st = SymbTable_from_env(environment());
  if (SymbTable_get_layer(st, kLayer) == nullptr) return;
  BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
  BaseEnc* encoders[] = {DrevEnc_as_base_enc(enc), bdd, BoolEncClient_get_bool_enc(bdd)};
  for (BaseEnc* e : encoders)
    if (BaseEnc_layer_occurs(e, kLayer)) BaseEnc_remove_layer(e, kLayer);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, kLayer));
}

KorlixKzeno* KorlixKzeno_create(DrevEnc_ptr enc, node_ptr time_var, const std::vector<node_ptr>& candidates) {
  return new KorlixKzeno(enc, time_var, candidates);
}
void KorlixKzeno_destroy(KorlixKzeno* self) { delete self; }

node_ptr kor_lix_kzeno_factor_constraint(KorlixKzeno* self) {
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  SymbTable* st = SymbTable_from_env(env);
  const auto& c = self->candidates;
  if (c.empty()) return ExprMgr_equal(em, ExprMgr_number(em, 1), self->factor, st);
  if (c.size() == 1) return ExprMgr_equal(em, c[0], self->factor, st);
  node_ptr all = ExprMgr_true(em);
  for (size_t i = 0; i < c.size(); ++i) {
    node_ptr largest = ExprMgr_true(em);
    for (size_t j = 0; j < c.size(); ++j)
      if (j != i) largest = ExprMgr_and(em, largest, ExprMgr_ge(em, c[i], c[j], st));
    all = ExprMgr_and(em, all, ExprMgr_implies(em, largest, ExprMgr_equal(em, c[i], self->factor, st)));
  }
  return DrevEnc_term_to_expr_simplified(self->enc, DrevEnc_expr_to_term(self->enc, all));
}

int KorlixKzeno_check(KorlixKzeno* self, Prop_ptr prop, bool build_trace, bool lockstep, int max_k, int verbosity,
                      bool implicit_abstraction) {
  VamorEnv* env = self->environment();
  Ic3SmtOptions o;
  Ic3_options_init_klive(&o, env);
  o.build_trace = build_trace;
  o.klive_bmc = lockstep;
  o.verbosity = verbosity;
  o.engine_mode = implicit_abstraction ? 1 : 0;
  o.max_frames = 0;
  // Concrete IC3 keeps the fixed factor: over the real-valued bound variable
  // that the raised bound brings it did not end on the heater's G F on,
  // which it proves in a fraction of a second with the factor fixed.
  HookData data{self, kor_lix_kzeno_factor_constraint(self), max_k, implicit_abstraction};
  const int r = Ic3_smt_check_ltl_klive(env, prop, &o, kzeno_configure, &data);
  const Prop_Status s = Prop_get_status(prop);
  if (s == Prop_False && Prop_get_trace(prop) > 0) {
    // A counterexample must be a run on which time diverges: a lasso whose
    // loop lets time advance. One that is not would be a Zeno artefact.
    Trace_ptr t = TraceMgr_get_trace_at_index(TraceMgr_from_env(env), Prop_get_trace(prop) - 1);
    if (kor_lix_kzeno_loop_start(self, t) < 0) {
      StreamMgr_print_error(korlix_cmd_streams(env),
                            "The counterexample found is no lasso along which time diverges: no verdict.\n");
      Prop_set_status(prop, Prop_Unchecked);
      return 1;
    }
  }
  return s == Prop_True || s == Prop_False ? r : 1;
}

int kor_lix_kzeno_loop_start(KorlixKzeno* self, Trace_ptr trace) {
  DrevEnc_ptr enc = self->enc;
  VamorEnv* env = self->environment();
  ExprMgr_ptr em = exprs(env);
  TraceIter last = Trace_last_iter(trace);
  NodeList_ptr vars = Trace_get_s_vars(trace);
  node_ptr end_time = Trace_step_get_value(trace, last, self->time_var);
  if (end_time == nullptr) return -1;
  int n = 0;
  for (TraceIter j = Trace_first_iter(trace); j != last; j = Trace_iter_get_next(j), ++n) {
    bool same = true;
    for (ListIter_ptr i = NodeList_first_iter(vars); same && !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      node_ptr v = NodeList_elem_at(vars, i);
      same = v == self->time_var || Trace_step_get_value(trace, j, v) == Trace_step_get_value(trace, last, v);
    }
    if (!same) continue;
    node_ptr start_time = Trace_step_get_value(trace, j, self->time_var);
    if (start_time == nullptr) continue;
    drev_term later = DrevEnc_expr_to_term(enc, ExprMgr_lt(em, start_time, end_time));
    if (drev_term_is_true(DrevEnc_get_solver_env(enc), later) != 0) return n;
  }
  return -1;
}

int KorlixKzeno_write_vmt(KorlixKzeno* self, Prop_ptr prop, FILE* out) {
  HookData data{self, kor_lix_kzeno_factor_constraint(self), -1, false};
  return Ic3_smt_dump_model(self->environment(), prop, out, kzeno_configure, &data);
}

// ------------------------------------------------------------- the wrapper

namespace {

template <class T>
const T* options_of(KorlixTranslateBase* t) {
  return t == nullptr ? nullptr : dynamic_cast<const T*>(KorlixTranslateBase_get_options(t));
}

}  // namespace

KorlixKzenoWrapper::KorlixKzenoWrapper(VamorEnv* env, int factor_mode, bool trace, bool step, int k, int verb,
                                       bool implicit)
    : KorlixSmtMcWrapper(env) {
  if (!ready) return;
  ready = false;
  build_trace = trace;
  lockstep = step;
  max_k = k;
  verbosity = verb;
  implicit_abstraction = implicit;
  StreamMgr* s = korlix_cmd_streams(env);
  KorlixTranslateBase* h2d = KorlixTranslate_get_hyb2disc(env);
  const KorlixUntimeOpts* u = options_of<KorlixUntimeOpts>(h2d);
  const KorlixAsync2SyncOpts* a = options_of<KorlixAsync2SyncOpts>(KorlixTranslate_get_async2sync(env));
  // A model compiled as discrete has no time to diverge: nothing to check
  // on it with K-zeno.
  if (u == nullptr) {
    StreamMgr_print_error(s, "This algorithm only works if the input model is continuous.\n");
    return;
  }
  if (KorlixUntimeOpts_get_time_mode(u) == 2) {
    StreamMgr_print_error(s, "KZeno check cannot be applied when using local-time semantic.\n");
    return;
  }
  if (a != nullptr && KorlixAsync2SyncOpts_get_step_semantics(a)) {
    StreamMgr_print_error(s, "KZeno check cannot be applied when using step semantic.\n(use the option \"-m "
                             "timed\" in korlix_untime_network).\n");
    return;
  }
  if (!KorlixUntimeOpts_has_time_var(u)) {
    StreamMgr_print_error(s, "KZeno check cannot be applied without a time variable!\n(do NOT use the option "
                             "\"-n\" in korlix_untime_network).\n");
    return;
  }
  if (!KorlixUntimeOpts_get_shared_delta(u)) {
    StreamMgr_print_error(s, "KZeno check cannot be applied without merging the time variables.\n(use the option "
                             "\"-d\" in korlix_untime_network).\n");
    return;
  }
  if (!VamorEnv_get_flag(mc_env, "flattener_initialized")) {
    // The tableau modules of the LTL checks go through the flattener of the
    // monolithic environment, which has no parse tree of its own.
    NodeMgr_ptr nm = NodeMgr_get(mc_env);
    node_ptr saved = parser_result_tree;
    node_ptr main_module =
        NodeMgr_new_node(nm, MODULE, NodeMgr_find_node(nm, MODTYPE, node_env_find_atom(mc_env, "main"), nullptr),
                         nullptr);
    parser_result_tree = NodeMgr_cons(nm, main_module, nullptr);
    Compile_init_flattener(mc_env);
    parser_result_tree = saved;
    flattener_initialized = true;
  }
  KorlixLtlBounds* bounds = KorlixLtlBounds_create(h2d);
  std::vector<node_ptr> candidates;
  const bool talk = opt_verbose_level_ge(korlix_cmd_options(env), 1);
  MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(mc_env, ENV_WFF_PRINTER));
  for (node_ptr f : KorlixLtlBounds_get_factors(bounds, factor_mode)) {
    node_ptr c = e2e_port_expr(env, mc_env, f);
    candidates.push_back(c);
    if (talk) {
      char* text = MasterPrinter_sprint_node(printer, c);
      StreamMgr_print_output(s, "Possible value for factor = %s\n", text);
      std::free(text);
    }
  }
  KorlixLtlBounds_destroy(bounds);
  kzeno = KorlixKzeno_create(DrevEnc_get_global_encoding(mc_env), kor_lix_utils_get_time_name(mc_env, nullptr),
                             candidates);
  ready = true;
}

KorlixKzenoWrapper::~KorlixKzenoWrapper() {
  if (kzeno != nullptr) KorlixKzeno_destroy(kzeno);
  if (flattener_initialized) Compile_quit_flattener(mc_env);
}

int KorlixKzenoWrapper::call_mc(Prop* translated, int* bound) {
  *bound = 0;
  return KorlixKzeno_check(kzeno, translated, build_trace, lockstep, max_k, verbosity, implicit_abstraction);
}

KorlixKzenoWrapper* KorlixKzenoWrapper_create(VamorEnv* env, int factor_mode, bool build_trace, bool lockstep,
                                              int max_k, int verbosity, bool implicit_abstraction) {
  return new KorlixKzenoWrapper(env, factor_mode, build_trace, lockstep, max_k, verbosity, implicit_abstraction);
}

void KorlixKzenoWrapper_destroy(KorlixKzenoWrapper* self) { KorlixMcWrapper_destroy(self); }

int KorlixKzenoWrapper_write_vmt(KorlixKzenoWrapper* self, Prop* prop, FILE* out) {
  Prop* translated = KorlixTranslate_translate_prop(self->environment(), nullptr,
                                                    static_cast<KorlixTranslateCompositeMap*>(self->map), prop);
  return KorlixKzeno_write_vmt(self->kzeno, translated, out);
}
