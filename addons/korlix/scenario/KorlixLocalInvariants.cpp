// Local invariants of scenario processes: a forward pass along the MS
// (reach within each segment, then the image of its event step) and a
// backward pass that keeps the states from which the rest of the MS can
// still be completed.
#include "addons/korlix/scenario/KorlixLocalInvariants.h"

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/utils/KorlixBA.h"
#include "addons/korlix/utils/korlixSymbUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Computes, for one process of a scenario, which abstract states are possible in each segment of
// its MS and just before and after each event. The compute step builds a predicate abstraction and
// its BDD machine, sweeps forward from the initial states, then backward to drop states that
// cannot finish the scenario. The getters translate these sets back to formulas on demand, and a
// separate query looks for a static limit on a segment's local steps. Everything that turns
// formulas into BDDs needs the abstraction, so compute must come first. The object owns its BDD
// references, the machine and the abstraction.
VamorEnv* env_of(const KorlixLocalInvariants* self) { return SymbTable_get_environment(self->symb_table); }
ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
MasterPrinter* printer(VamorEnv* env) { return static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)); }
OptsHandler* opts(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
int verbose_level(VamorEnv* env) { return OptsHandler_get_int_option_value(opts(env), "verbose_level"); }
DdManager* dd_of(const KorlixLocalInvariants* self) { return BddEnc_get_dd_manager(self->bdd_enc); }

// A newline is added only after a node, so plain messages must bring their own.
void log5(VamorEnv* env, const char* text, node_ptr n = nullptr) {
  if (verbose_level(env) < 5) return;
  FILE* err = StreamMgr_get_error_stream(streams(env));
  std::fputs(text, err);
  if (n != nullptr) {
    MasterPrinter_print_node(printer(env), err, n);
    std::fputs("\n", err);
  }
}

/* X grown by images under the constraint until it gains no state: forward
   (direction 0) or backward (direction 1). Returns a new reference. */
bdd_handle fixpoint(KorlixLocalInvariants* self, bdd_handle X, bdd_handle c, int direction) {
  DdManager* dd = dd_of(self);
  // Takes its own reference, so the caller still owns X and must free it. The states of X stay in
  // the result even if they violate c, which restricts only the steps.
  bdd_handle acc = bdd_dup(dd, X);
  for (;;) {
    bdd_handle img;
    if (direction == 0) img = BddFsm_get_forward_image(self->machine, acc, c);
    else if (direction == 1) img = BddFsm_get_backward_image(self->machine, acc, c);
    else ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                                 "Unsupported type of strategy.\n");
    bdd_handle next = bdd_or(dd, acc, img);
    bdd_free(dd, img);
    // BDDs are canonical within a manager, so equal sets are the same pointer and no further test
    // is needed. The comparison is made before acc is released; next carries its own reference.
    // The loop ends because the set only grows within a finite state space.
    const bool same = next == acc;
    bdd_free(dd, acc);
    acc = next;
    if (same) return acc;
  }
}

bdd_handle and2(DdManager* dd, bdd_handle a, bdd_handle b) { return bdd_and(dd, a, b); }

// Takes over the reference in value and releases the old one. The value is computed before the
// call, so it may be built from the slot's present content, as when a set is narrowed in place.
void replace(DdManager* dd, bdd_handle* slot, bdd_handle value) {
  if (*slot != nullptr) bdd_free(dd, *slot);
  *slot = value;
}

node_ptr concrete(KorlixLocalInvariants* self, std::vector<bdd_handle>& bdds, std::vector<node_ptr>& cache, int i) {
  // Null covers both an index outside the range and a set not computed yet, so getters called too
  // early return null instead of failing.
  if (i < 0 || i >= static_cast<int>(bdds.size()) || bdds[i] == nullptr) return nullptr;
  // over the scalar variables of the abstract machine (not their bits),
  // the abstraction's symbols replaced by their predicates
  if (cache[i] == nullptr)
    cache[i] = KorlixBA_abstract_expr(
        self->ba, BddEnc_bdd_to_wff(self->bdd_enc, bdds[i], SexpFsm_get_vars_list(KorlixBA_get_fsm(self->ba))));
  return cache[i];
}

}  // namespace

// Only stores its arguments; the abstraction and the machine are built by compute.
KorlixLocalInvariants* KorlixLocalInvariants_create(KorlixNetworkProcess* process, node_ptr ev, MS* ms,
                                                    node_ptr local_cond, BoolEnc* bool_enc, BddEnc* bdd_enc) {
  auto* self = new KorlixLocalInvariants;
  self->process = process;
  self->ev = ev;
  self->ms = ms;
  self->local_cond = local_cond;
  self->bool_enc = bool_enc;
  self->bdd_enc = bdd_enc;
  // Must be set before the next line, because env_of reaches the environment through the symbol
  // table.
  self->symb_table = BaseEnc_get_symb_table(reinterpret_cast<BaseEnc*>(bdd_enc));
  self->fsm_builder = static_cast<FsmBuilder*>(VamorEnv_get_value(env_of(self), ENV_FSM_BUILDER));
  return self;
}

// The cache keeps the reference, so callers use the result without freeing it and must not hold it
// past destruction. Needs the abstraction, hence valid only once compute has created it.
bdd_handle KorlixLocalInvariants_bdd_of(KorlixLocalInvariants* self, node_ptr expr) {
  auto it = self->bdd_cache.find(expr);
  if (it != self->bdd_cache.end()) return it->second;
  node_ptr abstract = KorlixBA_abstract_formula(self->ba, expr, false);
  bdd_handle b = BddEnc_expr_to_bdd(self->bdd_enc, abstract, nullptr);
  self->bdd_cache.emplace(expr, b);
  return b;
}

namespace {

/* The BDD of a state formula with its abstracted predicates quantified
   away: an over-approximation over the finite state (memoised). */
bdd_handle state_bdd_of(KorlixLocalInvariants* self, node_ptr expr) {
  // Has its own cache because the same formula gives a different BDD when its predicates are
  // quantified; sharing one map would return whichever was built first.
  auto it = self->state_bdd_cache.find(expr);
  if (it != self->state_bdd_cache.end()) return it->second;
  bdd_handle b = BddEnc_expr_to_bdd(self->bdd_enc, KorlixBA_abstract_formula(self->ba, expr, true), nullptr);
  self->state_bdd_cache.emplace(expr, b);
  return b;
}

}  // namespace

// The machine stays owned by this object and is destroyed with it.
BddFsm* KorlixLocalInvariants_get_machine(KorlixLocalInvariants* self) { return self->machine; }

// For n events there are n + 1 segment sets and n sets each for before and after an event. With n
// = 2 the forward sweep fills segment 0, post 0, segment 1, post 1, segment 2; the backward sweep
// then narrows segment 2, post 1, pre 1, segment 1, post 0, pre 0, segment 0.
void KorlixLocalInvariants_compute(KorlixLocalInvariants* self) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  DdManager* dd = dd_of(self);
  MS* m = self->ms;
  const int n = MS_get_num_events(m);
  SexpFsm* fsm = KorlixDiscreteProcess_get_sexp_fsm(static_cast<KorlixDiscreteProcess*>(self->process));
  Olist* invariants = Olist_create();
  Olist* conditions = Olist_create();
  // The abstraction is given all segment invariants and event conditions up front, as the formulas
  // abstracted later are built from them.
  for (int i = 0; i <= n; ++i) Olist_append(invariants, MS_get_invariant(m, i));
  for (int i = 0; i < n; ++i) {
    Olist_append(conditions, MS_get_event_condition(m, i));
    Olist_append(conditions, MS_get_next_event_condition(m, i));
  }
  Olist* encoders = Olist_create();
  Olist_append(encoders, self->bool_enc);
  Olist_append(encoders, self->bdd_enc);
  self->ba = KorlixBA_create(env, fsm, self->bdd_enc, encoders, true, invariants, conditions);
  Olist_destroy(encoders);
  Olist_destroy(invariants);
  Olist_destroy(conditions);
  if (verbose_level(env) >= 6) {
    // The abstract machine as a flat model over every layer, then the map
    // from its flags back to the predicates they stand for.
    FILE* log = Logger_get_stream(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)));
    MasterPrinter_print_node(printer(env), log, KorlixNetworkProcess_get_name(self->process));
    std::fputs("\n", log);
    kor_lix_utils_write_fsm_flat_model(KorlixBA_get_fsm(self->ba), log);
    KorlixBA_print_map(self->ba, log);
    std::fflush(log);
  }
  self->machine = FsmBuilder_create_bdd_fsm(self->fsm_builder, self->bdd_enc, KorlixBA_get_fsm(self->ba),
                                           OptsHandler_get_enum_option_value(opts(env), "partition_method"));
  // Null entries mean not computed: replace then has nothing to free, and the getters return null.
  self->pre.assign(n, nullptr);
  self->post.assign(n, nullptr);
  self->local_invar.assign(n + 1, nullptr);
  self->pre_expr.assign(n, nullptr);
  self->post_expr.assign(n, nullptr);
  self->local_invar_expr.assign(n + 1, nullptr);
  // A cached reference, so it is not freed at the end.
  bdd_handle local = KorlixLocalInvariants_bdd_of(self, self->local_cond);
  // The step of event i: the process's event variable equals that event and the event's condition
  // holds. The BDD belongs to the cache, so it can go straight into an image call.
  auto event_cond = [&](int i) {
    node_ptr e = ExprMgr_and(em, ExprMgr_equal(em, self->ev, MS_get_event(m, i), self->symb_table),
                             MS_get_event_condition(m, i));
    return KorlixLocalInvariants_bdd_of(self, e);
  };
  char line[64];
  log5(env, "Starting forward invariant computation for ", KorlixNetworkProcess_get_name(self->process));
  bdd_handle start = BddFsm_get_init(self->machine);
  for (int i = 0; i <= n; ++i) {
    std::snprintf(line, sizeof line, "Invariant computation step %d/%d\n", i, n);
    log5(env, line);
    // Local steps of segment i must satisfy both its invariant and the local condition; unlike the
    // two operands, the conjunction is a new reference and is freed below.
    bdd_handle c = and2(dd, KorlixLocalInvariants_bdd_of(self, MS_get_invariant(m, i)), local);
    // All states reachable inside the segment from where the previous event left the process, or
    // from the initial states for segment 0.
    replace(dd, &self->local_invar[i], fixpoint(self, start, c, 0));
    bdd_free(dd, c);
    bdd_free(dd, start);
    start = nullptr;
    if (i < n) {
      // One event step from anywhere in the segment, since the event may follow any number of
      // local steps, including none.
      bdd_handle img = BddFsm_get_forward_image(self->machine, self->local_invar[i], event_cond(i));
      // The invariant after the event restricts a set of states: its
      // predicates over infinite-precision variables are quantified away
      // (kept as inputs they would be read as constraints of whatever step
      // the set is later an image of).
      replace(dd, &self->post[i], and2(dd, img, state_bdd_of(self, MS_get_invariant(m, i + 1))));
      bdd_free(dd, img);
      // A second reference, because start is freed in the next round while the post set is kept
      // for the backward sweep.
      start = bdd_dup(dd, self->post[i]);
    }
  }
  log5(env, "Starting backward invariant computation for ", KorlixNetworkProcess_get_name(self->process));
  // Nothing has to follow the last segment, so the sweep starts from all states. The fixpoint is
  // then true at once and the last segment keeps its forward set; with no events the whole result
  // is plain forward reachability.
  bdd_handle X = bdd_true(dd);
  for (int i = n; i >= 0; --i) {
    std::snprintf(line, sizeof line, "Invariant computation step %d/%d\n", i, n);
    log5(env, line);
    bdd_handle c = and2(dd, KorlixLocalInvariants_bdd_of(self, MS_get_invariant(m, i)), local);
    bdd_handle back = fixpoint(self, X, c, 1);
    bdd_free(dd, c);
    bdd_free(dd, X);
    X = nullptr;
    // What remains is reachable from the start and can also still get to the next event, or for
    // the last segment, is simply reachable.
    replace(dd, &self->local_invar[i], and2(dd, self->local_invar[i], back));
    bdd_free(dd, back);
    if (i > 0) {
      // Narrowed before the backward image is taken; otherwise states before the event could be
      // kept for leading to a segment state that has already been ruled out.
      replace(dd, &self->post[i - 1], and2(dd, self->post[i - 1], self->local_invar[i]));
      bdd_handle pre = BddFsm_get_backward_image(self->machine, self->post[i - 1], event_cond(i - 1));
      // The segment set used here is still the forward one. It is narrowed in the next round by a
      // fixpoint that contains this pre set, so pre stays inside its segment's final set.
      replace(dd, &self->pre[i - 1], and2(dd, pre, self->local_invar[i - 1]));
      bdd_free(dd, pre);
      // Becomes the target of the previous segment's backward fixpoint, with its own reference
      // because X is freed there.
      X = bdd_dup(dd, self->pre[i - 1]);
    }
  }
  log5(env, "Finished invariant computation\n");
  if (verbose_level(env) >= 5) {
    FILE* err = StreamMgr_get_error_stream(streams(env));
    std::fputs("\nINVARIANTS COMPUTATION\n", err);
    for (int i = 0; i <= n; ++i) {
      std::fprintf(err, "----------------------------------------\nInvariants for step: %d\nLocal_invar[%d]: ", i, i);
      MasterPrinter_print_node(printer(env), err, KorlixLocalInvariants_get_local_invar(self, i));
      std::fputs("\n", err);
      // No event follows the last segment, so it has no pre or post set.
      if (i == n) continue;
      std::fprintf(err, "Pre[%d]: ", i);
      MasterPrinter_print_node(printer(env), err, KorlixLocalInvariants_get_pre(self, i));
      std::fprintf(err, "\nPost[%d]: ", i);
      MasterPrinter_print_node(printer(env), err, KorlixLocalInvariants_get_post(self, i));
      std::fputs("\n", err);
    }
  }
}

// Valid for 0 to n; the formula is over the original predicates, not the abstraction's symbols.
node_ptr KorlixLocalInvariants_get_local_invar(KorlixLocalInvariants* self, int i) {
  return concrete(self, self->local_invar, self->local_invar_expr, i);
}
// Valid for 0 to n - 1: states of segment i from which event i can be taken and the rest
// completed.
node_ptr KorlixLocalInvariants_get_pre(KorlixLocalInvariants* self, int i) {
  return concrete(self, self->pre, self->pre_expr, i);
}
// Valid for 0 to n - 1: states right after event i that belong to the narrowed segment i + 1.
node_ptr KorlixLocalInvariants_get_post(KorlixLocalInvariants* self, int i) {
  return concrete(self, self->post, self->post_expr, i);
}

// Returns 0 if the abstraction allows no local step under the invariant of segment i, 1 if the
// steps it allows all carry the event "timed", and -1 if neither test settles a limit. It looks at
// the transition relation alone and does not use the sets from the sweeps.
int KorlixLocalInvariants_static_bound(KorlixLocalInvariants* self, int i) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  DdManager* dd = dd_of(self);
  node_ptr trans = SexpFsm_get_trans(KorlixBA_get_fsm(self->ba));
  node_ptr inv = MS_get_invariant(self->ms, i);
  // Owned by the cache and used again below; of the BDDs here only a, b, c and d are freed.
  bdd_handle t = KorlixLocalInvariants_bdd_of(self, trans);
  bdd_handle a = bdd_and(dd, t, KorlixLocalInvariants_bdd_of(self, inv));
  bdd_handle b = bdd_and(dd, a, KorlixLocalInvariants_bdd_of(self, self->local_cond));
  bdd_free(dd, a);
  int result = -1;
  if (bdd_is_false(dd, b)) {
    result = 0;
  } else {
    node_ptr timed = node_env_find_atom(env, "timed");
    // The same steps without the timed ones; if none is left, every allowed step is a timed one.
    node_ptr untimed = ExprMgr_and(em, inv, ExprMgr_not(em, ExprMgr_equal(em, self->ev, timed, self->symb_table)));
    bdd_handle c = bdd_and(dd, t, KorlixLocalInvariants_bdd_of(self, untimed));
    bdd_handle d = bdd_and(dd, c, KorlixLocalInvariants_bdd_of(self, self->local_cond));
    bdd_free(dd, c);
    if (bdd_is_false(dd, d)) result = 1;
    bdd_free(dd, d);
  }
  bdd_free(dd, b);
  return result;
}

// The encoder must still be alive, since its manager is needed to release the references. Works
// also if compute was never run: the sets are empty and null members are skipped. The process, the
// MS and both encoders are left to their owners.
void KorlixLocalInvariants_destroy(KorlixLocalInvariants* self) {
  DdManager* dd = dd_of(self);
  if (self->machine != nullptr) BddFsm_destroy(self->machine);
  for (auto* v : {&self->pre, &self->post, &self->local_invar})
    for (bdd_handle b : *v)
      if (b != nullptr) bdd_free(dd, b);
  // These are the references handed out uncounted during the computation, released here once.
  for (auto* cache : {&self->bdd_cache, &self->state_bdd_cache})
    for (auto& [e, b] : *cache)
      if (b != nullptr) bdd_free(dd, b);
  if (self->ba != nullptr) KorlixBA_destroy(self->ba);
  delete self;
}
