// The formulas of a scenario search over per-process local time lines: the
// local steps of a segment, the event step that ends it, the
// synchronisation of two event steps of different processes, and the links
// that freeze a process from its last local state to its event step and
// make all processes end at the same local time.
#include <vector>

#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixLocalBounds.h"
#include "addons/korlix/scenario/KorlixLocalInvariants.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/KorlixScenarioBMC.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprTime.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"

namespace {

using namespace korlix_scenario;

VamorEnv* env_of(KorlixScenarioBMC* self) { return reinterpret_cast<KorlixNetwork*>(self->network)->environment(); }

// The cast is unchecked, so a process that is not a discrete one must not reach the methods below.
KorlixDiscreteProcess* discrete(KorlixNetworkProcess* p) { return static_cast<KorlixDiscreteProcess*>(p); }

/* The next-state form of an expression: timed at 1 with the time pushed
   down to its variables, then untimed again relative to 0, so that each
   variable is one step ahead (its own next() ones two). */
node_ptr next_form(VamorEnv* env, node_ptr e) {
  SymbTable* st = symbols(env);
  node_ptr timed = abstraction_push_time_down(st, ExprMgr_attime(exprs(env), e, 1, st));
  return ExprMgr_timed_to_untimed(exprs(env), st, timed, 0);
}

/* An expression of the process's local invariants, or null when the
   process has none (no -i) or the entry is empty. */
node_ptr local_invariants_expr(KorlixScenarioBMC* self, KorlixNetworkProcess* p, int i,
                               node_ptr (*get)(KorlixLocalInvariants*, int)) {
  // The getter runs just for a process that has an entry. Null therefore covers both "no entry for
  // the process" and "nothing for this index", and callers test the result before they conjoin it.
  auto it = self->invariants.find(KorlixNetworkProcess_get_name(p));
  return it == self->invariants.end() ? nullptr : get(it->second, i);
}

}  // namespace

// The encoding methods below look up segment times and MSs with the process name directly, so a
// different key here would have to be matched in each of them.
node_ptr kor_lix_scenario_bmc_process_key(KorlixScenarioBMC*, MSC* msc, KorlixNetworkProcess* p) {
  // network process names are the flattened instance names, DOT(nil, name):
  // the very keys the MSC files its MSs under
  (void)msc;
  return KorlixNetworkProcess_get_name(p);
}

// Builds the untimed formula of one local step of segment i, which the caller then places at a
// time. Kind 0 takes the whole local transition of the process, kind 1 its local events without
// "timed", and kind 2 the "timed" event alone.
node_ptr kor_lix_scenario_bmc_local_step_formula(KorlixScenarioBMC* self, KorlixNetworkProcess* p, MS* m, int i,
                                                 int kind, bool at_start) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  node_ptr f = nullptr;
  node_ptr timed = node_env_find_atom(env, "timed");
  switch (kind) {
    case 0:
      f = KorlixDiscreteNetwork_local_transition(self->network, discrete(p));
      break;
    case 1: {
      Set_t local = KorlixNetworkAsync_get_local_events(self->network, p);
      Set_t discrete_events = Set_make_empty();
      // The local events may contain "timed", which has a kind of its own. It is left out here so
      // that a purely discrete step cannot let time pass when steps alternate.
      for (Set_Iterator_t it = Set_get_first(local); !Set_iter_is_end(it); it = Set_iter_next(it))
        if (Set_iter_get_member(it) != timed) discrete_events = Set_add_member(discrete_events, Set_iter_get_member(it));
      f = KorlixDiscreteNetwork_events_transition(self->network, discrete(p), discrete_events);
      Set_release(discrete_events);
      Set_release(local);
      break;
    }
    case 2:
      f = KorlixNetworkAsync_get_event_transition(self->network, discrete(p), timed);
      break;
    default:
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "Invalid value of transition type %d", kind);
  }
  // The initial condition speaks about the state the step leaves, so it belongs just to a step at
  // time 0. At a later step it would force the process back into an initial state.
  if (at_start) f = ExprMgr_and(em, f, SexpFsm_get_init(KorlixDiscreteProcess_get_sexp_fsm(discrete(p))));
  // The invariant constrains the state before the step. The state after it is covered by the next
  // local step, by the event step, or, on the final path, by the links.
  f = ExprMgr_and(em, f, MS_get_invariant(m, i));
  if (self->use_invariants) {
    if (node_ptr l = local_invariants_expr(self, p, i, &KorlixLocalInvariants_get_local_invar)) f = ExprMgr_and(em, f, l);
  }
  return f;
}

// Encodes one local step, the one numbered by the current bound c of segment i, and not the steps
// before it. The formula is returned and not asserted, so the caller has to assert it, and has to
// call again after each increase of the bound to cover the whole segment.
node_ptr kor_lix_scenario_bmc_encode_local_step(KorlixScenarioBMC* self, KorlixNetworkProcess* p, MS* m,
                                                KorlixLocalBounds* bounds, int i) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  node_ptr key = KorlixNetworkProcess_get_name(p);
  const int c = KorlixLocalBounds_get_current(bounds, key, i);
  // A segment with no local step yet, or one already marked as done, adds nothing. TRUE lets the
  // caller conjoin the result without a test.
  if (c < 1 || KorlixLocalBounds_is_done(bounds, key, i)) return ExprMgr_true(em);
  // Steps count from 1 and times from the start of the segment: with a segment that starts at time
  // 4, step 1 is placed at 4 and step 3 at 6.
  const int t = KorlixSegmentTimes_get_init(self->times, key, i) + c - 1;
  // with alternation the first, third, ... local steps of a segment are timed
  const int kind = !self->alternate ? 0 : (c % 2 == 1 ? 2 : 1);
  // Indexed by kind, so the order of the texts must follow the cases of the local step formula.
  // With alternation, c = 1, 2, 3 gives kinds 2, 1, 2.
  static const char* const kind_text[] = {"LOCAL DISCRETE AND TIMED\n", "LOCAL DISCRETE\n", "TIMED\n"};
  Log{env, verbose_level(env) >= 3} << "Encoding local transition for process " << key << ", segment index " << i
                                    << ", time " << t << ", transition type: " << kind_text[kind];
  // Time 0 is the start of the whole time line and not of a segment, so the first step of a later
  // segment does not get the initial condition.
  node_ptr step = kor_lix_scenario_bmc_local_step_formula(self, p, m, i, kind, t == 0);
  return ExprMgr_and(em, ExprMgr_true(em), ExprMgr_attime(em, step, t, symbols(env)));
}

// The event step joins two segments: it leaves a state of segment i and reaches the first state of
// segment i + 1. The index must be below the number of events, while invariants exist up to that
// number, so reading i + 1 stays in range.
node_ptr kor_lix_scenario_bmc_event_step_formula(KorlixScenarioBMC* self, KorlixNetworkProcess* p, MS* m, int i) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  node_ptr step = KorlixNetworkAsync_get_event_transition(self->network, discrete(p), MS_get_event(m, i));
  // Both invariants are needed on this one transition. The second is shifted by one step because
  // it speaks about the state the event reaches, and it would otherwise constrain the state before
  // the event.
  node_ptr invariants = ExprMgr_and(em, MS_get_invariant(m, i), next_form(env, MS_get_invariant(m, i + 1)));
  node_ptr f = ExprMgr_and(em, ExprMgr_true(em), step);
  f = ExprMgr_and(em, f, MS_get_event_condition(m, i));
  f = ExprMgr_and(em, f, invariants);
  // This condition is conjoined without a shift, unlike the invariant of the next segment. To
  // speak about the state after the event it must contain next() itself.
  f = ExprMgr_and(em, f, MS_get_next_event_condition(m, i));
  if (self->use_invariants) {
    if (node_ptr pre = local_invariants_expr(self, p, i, &KorlixLocalInvariants_get_pre)) f = ExprMgr_and(em, f, pre);
    // The post part is written over current variables but holds after the event, hence the shift.
    // The pre part above holds before the event and is used as it stands.
    if (node_ptr post = local_invariants_expr(self, p, i, &KorlixLocalInvariants_get_post))
      f = ExprMgr_and(em, f, next_form(env, post));
  }
  return f;
}

/* A fresh frozen variable of the type, in a layer of the checker committed
   to its encoders: "benc_frozen", "benc_frozen1", ... */
node_ptr fresh_frozen(KorlixScenarioBMC* self, DrevEnc* enc, SymbType_ptr type) {
  VamorEnv* env = env_of(self);
  SymbTable* st = symbols(env);
  KorlixSymbTableView view(st);
  SymbLayer* layer = SymbTable_create_layer(st, nullptr, 0);
  // The layer was created without a name, so the name the symbol table gave it is read back: the
  // encoders and the list of frozen layers refer to the layer by name.
  const std::string name = SymbLayer_get_name(layer);
  node_ptr var = kor_lix_utils_fresh_name(env, view, nullptr, nullptr, "benc_frozen");
  SymbLayer_declare_frozen_var(layer, var, SymbType_copy(type));
  BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
  // The commits go from the inner encoder to the outer one: the Boolean encoder sits under the BDD
  // encoder, which in turn sits under the solver's encoder. The variable must be declared in the
  // layer before this point.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), name.c_str());
  BaseEnc_commit_layer(bdd, name.c_str());
  BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), name.c_str());
  // Each frozen variable has a layer of its own, and the checker keeps the names so that the
  // layers can be found again.
  self->frozen_layers.push_back(name);
  return var;
}

// Relates the event step of p at t_p to that of q at t_q. The two times belong to different local
// time lines and may differ. The link condition comes back already timed, and its conjuncts are
// rewritten one by one; a conjunct of a shape not handled below is kept as it is.
node_ptr kor_lix_scenario_bmc_sync_constraint(KorlixScenarioBMC* self, DrevEnc* enc, KorlixNetworkProcess* p,
                                              node_ptr e_p, int t_p, KorlixNetworkProcess* q, node_ptr, int t_q) {
  KorlixDiscreteNetwork* network = self->network;
  VamorEnv* env = reinterpret_cast<KorlixNetwork*>(network)->environment();
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  node_ptr c = KorlixNetworkAsync_get_link_condition(network, KorlixNetworkProcess_get_name(p), e_p,
                                                     KorlixNetworkProcess_get_name(q), t_p, t_q);
  node_ptr result = ExprMgr_true(em);
  KorlixConjIter* it = KorlixConjIter_create(c);
  for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) {
    node_ptr x = KorlixConjIter_get(it);
    if (x == nullptr || node_get_type(x) == TRUE) continue;
    const int kind = node_get_type(x);
    if ((kind == EQUAL || kind == IFF) && car(x) != nullptr && cdr(x) != nullptr) {
      node_ptr l = car(x), r = cdr(x);
      const bool l_const = SymbTable_is_symbol_constant(st, l);
      node_ptr k = l_const ? l : (SymbTable_is_symbol_constant(st, r) ? r : nullptr);
      if (k != nullptr) {
        // an equality with a declared constant is kept single-timed
        node_ptr y = l_const ? r : l;
        // With a constant c, x@3 = c becomes (x = c)@3, so the comparison is made inside one step.
        // If the other side carries no time, the conjunct stays unchanged.
        if (node_get_type(y) == ATTIME)
          x = ExprMgr_attime(em, ExprMgr_equal(em, car(y), k, st), NODE_TO_INT(car(cdr(y))), st);
      } else if (node_get_type(l) == ATTIME && node_get_type(r) == ATTIME && SymbTable_is_symbol_var(st, car(l))) {
        // Finite-domain values cannot be compared across two times
        // directly: both sides meet in a frozen variable, which takes the
        // one value the two processes exchange.
        SymbType_ptr type = SymbTable_get_var_type(st, car(l));
        // For an enumeration or a Boolean, x@3 = y@5 becomes (x = g)@3 & (y = g)@5. As g is frozen
        // it has the same value at both steps, which makes x at 3 equal to y at 5. Equalities over
        // other types are left as direct comparisons of the two timed terms.
        if (SymbType_is_enum(type) || SymbType_is_boolean(type)) {
          node_ptr g = fresh_frozen(self, enc, type);
          x = ExprMgr_and(em, ExprMgr_attime(em, ExprMgr_equal(em, car(l), g, st), NODE_TO_INT(car(cdr(l))), st),
                          ExprMgr_attime(em, ExprMgr_equal(em, car(r), g, st), NODE_TO_INT(car(cdr(r))), st));
        }
      }
    }
    result = ExprMgr_and(em, x, result);
  }
  KorlixConjIter_destroy(it);
  return result;
}

// For each process with an MS, s collects its event steps and y its synchronisations with the
// partners. Two processes that list each other as partners are met twice, once from each side. The
// segment times must be settled before the call, as the formulas are fixed to them.
void kor_lix_scenario_bmc_encode_shared(KorlixScenarioBMC* self, MSC* msc) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  Log log{env, verbose_level(env) >= 3};
  node_ptr timed = node_env_find_atom(env, "timed");
  node_ptr total = ExprMgr_true(em);
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, self->network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    node_ptr pk = KorlixNetworkProcess_get_name(p);
    MS* m = MSC_get_ms(msc, pk);
    if (m == nullptr) continue;
    const int n = MS_get_num_events(m);
    node_ptr s = ExprMgr_true(em);
    for (int i = 0; i < n; ++i) {
      const int t = KorlixSegmentTimes_get_event(self->times, pk, i);
      s = ExprMgr_and(em, s, ExprMgr_attime(em, kor_lix_scenario_bmc_event_step_formula(self, p, m, i), t, st));
      log << "Encoding shared transition " << pk << ", segment index " << i << ", time " << t << "\n";
    }
    node_ptr y = ExprMgr_true(em);
    // One mark per event of p. An event becomes covered when it needs no partner or when a partner
    // event is found for it; one left unmarked at the end makes the scenario unacceptable.
    std::vector<bool> covered(n, false);
    // mark the events nobody synchronises on: they need no partner
    Set_t local = KorlixNetworkAsync_get_local_events(self->network, p);
    for (int a = 0; a < n; ++a)
      if (Set_is_member(local, MS_get_event(m, a)) || MS_get_event(m, a) == timed) covered[a] = true;
    Set_release(local);
    Set_t partners = KorlixNetworkAsync_get_untimed_partner_processes(self->network, pk);
    KorlixNetworkIter qi;
    for (KorlixNetworkIter_init(&qi, self->network, 1); !KorlixNetworkIter_is_end(&qi); KorlixNetworkIter_next(&qi)) {
      KorlixNetworkProcess* q = KorlixNetworkIter_get_process(&qi);
      // The partner set holds process pointers stored as nodes and not process names, so the test
      // must use the pointer q and not its key.
      if (q == p || !Set_is_member(partners, reinterpret_cast<node_ptr>(q))) continue;
      node_ptr qk = KorlixNetworkProcess_get_name(q);
      MS* w = MSC_get_ms(msc, qk);
      // A partner without an MS cannot cover anything. If an event of p synchronises with that
      // process alone, it stays unmarked and is refused below.
      if (w == nullptr) continue;
      int j = 0;
      for (int a = 0; a < n; ++a) {
        node_ptr e = MS_get_event(m, a);
        node_ptr e_q = KorlixNetworkAsync_get_partner_event(self->network, pk, e, qk);
        if (e_q == nullptr) continue;
        // The search starts after the last match with this q, so matches keep their order and no
        // event of q is used twice. If p has e, e and q has f, x, f, with f the partner of e, the
        // first e takes index 0 and the second starts at 1 and takes 2. The skipped x is checked
        // when q takes its own turn as p.
        int b = j;
        while (b < MS_get_num_events(w) && MS_get_event(w, b) != e_q) ++b;
        if (b >= MS_get_num_events(w)) {
          // The call must not return: b is past the last event of q here, and the lines below
          // would ask for the time of an event that does not exist.
          refuse(env, m->line,
                 "Missing synchronization. Event %N from process %N does not have a correspondence with event %N "
                 "from process %N",
                 e, pk, e_q, qk);
        }
        const int t_p = KorlixSegmentTimes_get_event(self->times, pk, a);
        const int t_q = KorlixSegmentTimes_get_event(self->times, qk, b);
        y = ExprMgr_and(em, y, kor_lix_scenario_bmc_sync_constraint(self, self->enc, p, e, t_p, q, e_q, t_q));
        log << "Encoding synch process " << pk << " to process " << qk << " on events " << e << " - " << e_q
            << " at times (" << t_p << ", " << t_q << ")\n";
        covered[a] = true;
        j = b + 1;
      }
    }
    Set_release(partners);
    for (int a = 0; a < n; ++a) {
      if (!covered[a]) {
        refuse(env, m->line, "The process %N has uncovered synchronizations!", pk);
      }
    }
    total = ExprMgr_and(em, ExprMgr_and(em, total, s), y);
  }
  // The formula is asserted in one piece after the loop, so the solver gets no shared steps before
  // every process has gone through the checks.
  DrevEnc_assert_expr(self->enc, total);
}

// Closes the gaps that the step formulas leave open: the idle times between the last local state
// of a segment and its event, the last state of the final path, and the relation between the end
// times of the processes.
void kor_lix_scenario_bmc_encode_links(KorlixScenarioBMC* self, MSC* msc) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  KorlixSymbTableView view(st);
  Log log{env, verbose_level(env) >= 3};
  node_ptr time_atom = node_env_find_atom(env, "time");
  node_ptr prev = nullptr;
  int prev_last = 0;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, self->network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* q = KorlixNetworkIter_get_process(&it);
    node_ptr qk = KorlixNetworkProcess_get_name(q);
    MS* s = MSC_get_ms(msc, qk);
    if (s == nullptr) continue;
    const int n = MS_get_num_events(s);
    node_ptr c = ExprMgr_true(em);
    for (int i = 0; i < n; ++i) {
      // If the last local state is at 5 and the event at 8, the variables of the process are kept
      // from 5 to 8. Without this they would be free in between, and the event could start from a
      // state that the local path never reached. Equal times leave no gap to fill.
      const int a = KorlixSegmentTimes_get_last(self->times, qk, i);
      const int b = KorlixSegmentTimes_get_event(self->times, qk, i);
      node_ptr f = a == b ? ExprMgr_true(em)
                          : kor_lix_utils_timed_frame_condition(env, view, KorlixNetworkProcess_get_vars(q), a, b);
      log << "Encoding links local paths for " << qk << ", segment index " << i << ", last local index " << a
          << " - next shared index " << b << "\n";
      c = ExprMgr_and(em, c, f);
    }
    // Index n is the local path after the last event. It has a last time but no event time, so the
    // loop above stops before it.
    const int last = KorlixSegmentTimes_get_last(self->times, qk, n);
    // The invariant of the final local path holds in its last state too:
    // local steps only constrain the states they leave, and no event step
    // follows this one (without it, a process that starts outside the
    // final invariant and takes no step would satisfy the scenario).
    c = ExprMgr_and(em, c, ExprMgr_attime(em, MS_get_invariant(s, n), last, st));
    node_ptr q_time = Compile_ConcatContexts(env, qk, time_atom);
    // the end-time chain needs the local clocks of the untiming with local time
    if (prev != nullptr && SymbTable_is_symbol_var(st, q_time) &&
        SymbTable_is_symbol_var(st, Compile_ConcatContexts(env, prev, time_atom))) {
      node_ptr p_time = Compile_ConcatContexts(env, prev, time_atom);
      // Neighbours in network order are linked pairwise, and equality carries over: p = q and q =
      // r also makes p = r. Each clock is read at the last time of its own process, which may
      // differ between the two. The equality is asserted apart from c.
      DrevEnc_assert_expr(self->enc, ExprMgr_equal(em, ExprMgr_attime(em, p_time, prev_last, st),
                                                   ExprMgr_attime(em, q_time, last, st), st));
    }
    DrevEnc_assert_expr(self->enc, c);
    prev = qk;
    prev_last = last;
  }
}
