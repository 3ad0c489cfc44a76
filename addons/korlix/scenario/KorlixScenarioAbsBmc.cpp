// The inductive scenario search: per-segment abstractions, the explicit
// time layout the search grows extension by extension, the induction check
// of one segment, and the walk over the partial-order groups.
#include "addons/korlix/scenario/KorlixScenarioAbsBmc.h"

#include <memory>
#include <string>

#include "addons/absbmc/absbmcAbstraction.h"
#include "addons/absbmc/absbmcGen.h"
#include "addons/drevlin/bmc/drevBmcLtl.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixLocalBounds.h"
#include "addons/korlix/scenario/KorlixPoGroups.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/KorlixScenarioBMC.h"
#include "addons/korlix/scenario/KorlixScenarioExplain.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"

namespace {

using namespace korlix_scenario;

// Searches for a run of an MSC by lengthening the local path of one segment at a time until an
// induction check finds no longer path that meets its distinctness conditions. The inductive
// search drives this along the group cursor: check_extend tries a path under a backtrack point,
// extend_commit asserts it for good, then encode_event and encode_sync join the events of the set.
// These calls share one solver, the table of segment times and the step counts, which must move
// together. Events are encoded before their synchronisation, and the end times come last, ahead of
// the final solve.
VamorEnv* env_of(KorlixDiscreteNetwork* network) { return reinterpret_cast<KorlixNetwork*>(network)->environment(); }

KorlixDiscreteProcess* discrete(KorlixNetworkProcess* p) { return static_cast<KorlixDiscreteProcess*>(p); }
SexpFsm* machine(KorlixNetworkProcess* p) { return KorlixDiscreteProcess_get_sexp_fsm(discrete(p)); }
node_ptr key_of(KorlixNetworkProcess* p) { return KorlixNetworkProcess_get_name(p); }

VamorEnv* env_of(KorlixScenarioAbsBmc* s) { return env_of(s->network); }

/* An abstraction of predicates (of step 0) and mirrors. */
AbsBmcAbstraction* make_abstraction(VamorEnv* env, const std::vector<node_ptr>& preds,
                                    const std::vector<node_ptr>& mirrors) {
  AbsBmcAbstraction* a = AbsBmc_Abstraction_create(env);
  for (node_ptr p : preds) AbsBmc_Abstraction_add_pred(a, AbsBmc_make_pred(env, p, 0));
  for (node_ptr m : mirrors) AbsBmc_Abstraction_add_mirror(a, AbsBmc_make_mirror(env, m));
  return a;
}

/* The mirrors of a process's finite-domain state: its non-input variables
   of finite type, the elements of its arrays of finite elements. */
std::vector<node_ptr> finite_state_mirrors(VamorEnv* env, KorlixNetworkProcess* p) {
  SymbTable* st = symbols(env);
  KorlixSymbTableView view(st);
  std::vector<node_ptr> out;
  // Accepts state variables with finitely many values. An array as a whole is rejected, which is
  // why its elements are expanded and tested one by one below.
  auto finite = [&](node_ptr v) {
    if (!SymbTable_is_symbol_var(st, v) || SymbTable_is_symbol_input_var(st, v)) return false;
    SymbType_ptr t = SymbTable_get_var_type(st, v);
    return !SymbType_is_infinite_precision(t) && !SymbType_is_continuous(t) && !SymbType_is_array(t);
  };
  Set_t vars = KorlixNetworkProcess_get_vars(p);
  for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    if (view.is_variable_array(v)) {
      Olist* elements = Olist_create();
      kor_lix_utils_expand_array_symbol(env, view, v, elements);
      for (OLIST_FOREACH(elements, e)) {
        node_ptr x = static_cast<node_ptr>(OlistIter_element(e));
        if (finite(x)) out.push_back(x);
      }
      Olist_destroy(elements);
    } else if (finite(v)) {
      out.push_back(v);
    }
  }
  return out;
}

[[noreturn]] void invalid_code(VamorEnv* env, const char* function) {
  ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, function);
  // Keeps the noreturn promise should the error call come back.
  std::abort();
}

}  // namespace

// Null covers an unknown process, an index out of range and a segment without abstraction alike;
// the search then adds no jumps and compares states through the process's machine.
AbsBmcAbstraction* KorlixSegmentAbstractions_get(const KorlixSegmentAbstractions* self, node_ptr key, int i) {
  auto it = self->table.find(key);
  if (it == self->table.end() || i < 0 || i >= static_cast<int>(it->second.size())) return nullptr;
  return it->second[i];
}

// Takes ownership of a and destroys the entry it replaces, so a must not be the abstraction
// already stored there. Storing at 2 in a list of one entry fills index 1 with null.
void KorlixSegmentAbstractions_set(KorlixSegmentAbstractions* self, node_ptr key, int i,
                                   AbsBmcAbstraction* a) {
  auto& v = self->table[key];
  if (static_cast<int>(v.size()) <= i) v.resize(i + 1, nullptr);
  if (v[i] != nullptr) AbsBmc_Abstraction_destroy(v[i]);
  v[i] = a;
}

void KorlixSegmentAbstractions_destroy(KorlixSegmentAbstractions* self) {
  for (auto& [key, v] : self->table)
    for (AbsBmcAbstraction* a : v)
      if (a != nullptr) AbsBmc_Abstraction_destroy(a);
  delete self;
}

// Fills the table according to abstraction_type: 0 leaves the segments without abstraction, 1
// mirrors the finite state, 2 adds predicates taken from the segment's conditions, and 3 uses what
// the scenario itself lists. In the last case BOUND items also write to R, so this must run before
// R is copied into a KorlixScenarioAbsBmc.
KorlixSegmentAbstractions* kor_lix_scenario_bmc_create_abstraction(KorlixScenarioBMC* checker, MSC* msc,
                                                                   KorlixLocalBounds* R, KorlixScenarioFlags* flags) {
  KorlixDiscreteNetwork* network = checker->network;
  VamorEnv* env = env_of(network);
  ExprMgr* em = exprs(env);
  // A refused ABSTRACTION item unwinds past here: the table goes with it.
  std::unique_ptr<KorlixSegmentAbstractions, void (*)(KorlixSegmentAbstractions*)> owned(
      new KorlixSegmentAbstractions, KorlixSegmentAbstractions_destroy);
  KorlixSegmentAbstractions* table = owned.get();
  // An MS with n events has n + 1 segments; entry n belongs to the path after the last event.
  for (const auto& [key, ms] : msc->ms_by_process)
    table->table[key].assign(MS_get_num_events(ms) + 1, nullptr);

  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    node_ptr key = key_of(p);
    MS* m = MSC_get_ms(msc, key);
    if (m == nullptr) continue;
    const int n = MS_get_num_events(m);
    if (checker->abstraction_type == 3) {
      std::vector<std::vector<node_ptr>> preds(n + 1), mirrors(n + 1);
      // -1 stands for no BOUND item, since 0 is a bound that can be given. If a segment is named
      // twice, the later item counts.
      std::vector<int> bound(n + 1, -1);
      for (node_ptr l = MSC_get_abstraction(msc, m); l != nullptr; l = cdr(l)) {
        node_ptr item = car(l);
        const int i = NODE_TO_INT(car(car(item)));
        if (i < 0 || i > n) {
          Log{env, true} << "The ABSTRACTION of the MS " << MS_get_name(m) << " names the segment " << i
                         << ", which the MS does not have (it has 0 to " << n << ")\n";
          ErrorMgr_exit(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
        }
        switch (node_get_type(item)) {
          case SCENARIO_MIRROR: mirrors[i].push_back(cdr(item)); break;
          case SCENARIO_BOUND: bound[i] = NODE_TO_INT(car(cdr(item))); break;
          case SCENARIO_PREDICATE: preds[i].push_back(cdr(item)); break;
          default: invalid_code(env, "kor_lix_scenario_bmc_create_abstraction");
        }
      }
      for (int i = 0; i <= n; ++i) {
        if (!preds[i].empty() || !mirrors[i].empty())
          KorlixSegmentAbstractions_set(table, key, i, make_abstraction(env, preds[i], mirrors[i]));
        // Fixing the maximum makes the search lay out the path up to it at once, without induction
        // checks.
        if (bound[i] >= 0) {
          KorlixLocalBounds_set_max(R, key, i, bound[i]);
          KorlixLocalBounds_set_fixed(R, key, i, true);
        }
      }
      continue;
    }
    const std::vector<node_ptr> V = finite_state_mirrors(env, p);
    for (int i = 0; i <= n; ++i) {
      // A fixed segment is extended to its bound without an induction check, so it gets no
      // abstraction here.
      if (KorlixLocalBounds_is_fixed(R, key, i)) continue;
      std::vector<node_ptr> M = V;
      if (checker->explain && flags != nullptr) {
        // The final segment has no event, hence its single category. Mirroring the flags makes the
        // abstract jumps preserve their values.
        for (int category = 0; category < (i < n ? 3 : 1); ++category)
          if (node_ptr f = KorlixScenarioFlags_get(flags, key, i, category)) M.push_back(f);
      }
      switch (checker->abstraction_type) {
        case 0: break;
        case 1: KorlixSegmentAbstractions_set(table, key, i, make_abstraction(env, {}, M)); break;
        case 2: {
          node_ptr source = MS_get_invariant(m, i);
          // The event condition joins for segments that end in an event; the final segment has no
          // entry in that array.
          if (i < n) source = ExprMgr_and(em, source, MS_get_event_condition(m, i));
          PredicateNormaliser* normaliser = PredicateNormaliser_create(symbols(env));
          node_ptr normal = PredicateNormaliser_normalise_expr(normaliser, source);
          PredicateNormaliser_destroy(normaliser);
          NodeList_ptr atoms = AbsBmc_Abstraction_collect_atoms(nullptr, normal);
          std::vector<node_ptr> preds;
          // a predicate over the next state is no property of one state
          ListIter_ptr at;
          NODE_LIST_FOREACH(atoms, at)
          if (node_ptr a = NodeList_elem_at(atoms, at); a != nullptr && node_get_type(a) != TRUE &&
                                                          node_get_type(a) != FALSE && !kor_lix_utils_mentions_next(a))
            preds.push_back(a);
          NodeList_destroy(atoms);
          KorlixSegmentAbstractions_set(table, key, i, make_abstraction(env, preds, M));
          break;
        }
        default:
          ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                                  "Unkwown abstraction type!\n");
      }
    }
  }
  return owned.release();
}

KorlixScenarioAbsBmc* KorlixScenarioAbsBmc_create(KorlixScenarioBMC* checker, MSC* msc,
                                                  KorlixDiscreteNetwork* network, KorlixLocalBounds* R,
                                                  KorlixSegmentAbstractions* abstractions) {
  VamorEnv* env = env_of(network);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  auto* self = new KorlixScenarioAbsBmc;
  self->checker = checker;
  self->msc = msc;
  self->network = network;
  self->abstractions = abstractions;
  self->alternate = checker->alternate;
  // A copy, because committed extensions raise the current counts and R has to keep the caller's
  // values.
  self->bounds = KorlixLocalBounds_copy(R);
  self->times = KorlixSegmentTimes_create_explicit(msc);
  self->enc = kor_lix_utils_create_smt_encoder(DrevEnc_get_bdd_encoding(checker->enc), checker->explain, false,
                                               false, nullptr);
  // Covers the network at time 0, including processes without an MS. It is asserted outside a
  // backtrack point, so it survives the pops of check_extend.
  node_ptr init = ExprMgr_true(em);
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    SexpFsm* fsm = machine(KorlixNetworkIter_get_process(&it));
    if (fsm == nullptr) continue;
    init = ExprMgr_and(em, init, ExprMgr_attime(em, ExprMgr_and(em, SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm)), 0, st));
  }
  DrevEnc_assert_expr(self->enc, init);
  return self;
}

// Frees what creation made; the checker, the MSC, the network and the abstraction table are
// borrowed and stay with their owners.
void KorlixScenarioAbsBmc_destroy(KorlixScenarioAbsBmc* self) {
  DrevEnc_destroy(self->enc);
  KorlixLocalBounds_destroy(self->bounds);
  KorlixSegmentTimes_destroy(self->times);
  delete self;
}

DrevEnc* KorlixScenarioAbsBmc_get_enc(KorlixScenarioAbsBmc* self) { return self->enc; }
KorlixSegmentTimes* KorlixScenarioAbsBmc_get_times(KorlixScenarioAbsBmc* self) { return self->times; }
int KorlixScenarioAbsBmc_solve(KorlixScenarioAbsBmc* self) { return DrevEnc_solve(self->enc); }

bool KorlixScenarioAbsBmc_is_done(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, int i) {
  return KorlixLocalBounds_is_done(self->bounds, key_of(p), i);
}

namespace {

/* One local step of the kind at *t and, with an abstraction, the jump
   after it; *t moves past both. */
node_ptr abs_step(KorlixScenarioAbsBmc* s, KorlixNetworkProcess* p, MS* m, int i, AbsBmcAbstraction* A, int* t,
                  int kind) {
  VamorEnv* env = env_of(s);
  ExprMgr* em = exprs(env);
  node_ptr key = key_of(p);
  node_ptr f = ExprMgr_attime(em, kor_lix_scenario_bmc_local_step_formula(s->checker, p, m, i, kind, false), *t,
                              symbols(env));
  *t += 1;
  // The table grows together with *t, which keeps its last time equal to *t. Starting at 4 with an
  // abstraction, the step leads to 5, the jump ties 5 to 6, and the table has grown by 2.
  KorlixSegmentTimes_grow(s->times, key, i);
  // A jump links two states that agree under the abstraction but may differ otherwise. Equal
  // states agree as well, so jumps add runs and remove none.
  if (A != nullptr) {
    f = ExprMgr_and(em, f, Drev_AbsBmc_Gen_EqAbs(s->enc, A, *t, *t + 1));
    *t += 1;
    KorlixSegmentTimes_grow(s->times, key, i);
  }
  return f;
}

node_ptr loop_eq(KorlixScenarioAbsBmc* s, KorlixNetworkProcess* p, AbsBmcAbstraction* A, int a, int b) {
  if (A != nullptr) return Drev_AbsBmc_Gen_EqAbs(s->enc, A, a, b);
  return drev_bmc_get_loop_condition(s->enc, machine(p), b, a);
}

}  // namespace

// Adds one unit to segment i: a timed step (kind 2) and then a discrete one (kind 1) when
// alternating, otherwise a single step of kind 0. check_extend relies on this order when it picks
// its offsets, and passes count as false so that a tentative unit leaves the current count
// untouched.
void KorlixScenarioAbsBmc_extend(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i, bool count) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  node_ptr key = key_of(p);
  AbsBmcAbstraction* A = KorlixSegmentAbstractions_get(self->abstractions, key, i);
  int t = KorlixSegmentTimes_get_last(self->times, key, i);
  node_ptr f = ExprMgr_true(em);
  if (t == 0) {
    SexpFsm* fsm = machine(p);
    f = ExprMgr_and(em, f, ExprMgr_attime(em, ExprMgr_and(em, SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm)), 0, st));
  }
  // A segment with nothing encoded yet opens with a jump. When alternating from time 0, a jump
  // leads to 1, the timed step to 2, a jump to 3, the discrete step to 4 and a jump to 5; the next
  // unit goes on from 5.
  if (KorlixSegmentTimes_get_init(self->times, key, i) == t && A != nullptr) {
    f = ExprMgr_and(em, f, Drev_AbsBmc_Gen_EqAbs(self->enc, A, t, t + 1));
    t += 1;
    KorlixSegmentTimes_grow(self->times, key, i);
  }
  if (self->alternate) {
    f = ExprMgr_and(em, f, abs_step(self, p, m, i, A, &t, 2));
    f = ExprMgr_and(em, f, abs_step(self, p, m, i, A, &t, 1));
  } else {
    f = ExprMgr_and(em, f, abs_step(self, p, m, i, A, &t, 0));
  }
  if (count) KorlixLocalBounds_increase(self->bounds, key, i);
  DrevEnc_assert_expr(self->enc, f);
  Log{env, verbose_level(env) >= 1} << "AbsBMC " << key << " local path " << i << " encoded in ["
                 << KorlixSegmentTimes_get_init(self->times, key, i) << ", "
                 << KorlixSegmentTimes_get_last(self->times, key, i) << "]\n";
}

void KorlixScenarioAbsBmc_extend_commit(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i) {
  KorlixScenarioAbsBmc_extend(self, p, m, i, true);
}

// Ends because a commit raises the count that is_done looks at, so the segment must have a
// maximum.
void KorlixScenarioAbsBmc_extend_to_bound(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i) {
  while (!KorlixScenarioAbsBmc_is_done(self, p, i)) KorlixScenarioAbsBmc_extend_commit(self, p, m, i);
}

// Asks whether segment i has a path one unit longer that meets the distinctness conditions below;
// 1 means that it has and the segment needs more steps. Solver and times are restored before
// returning, so the caller must commit the extension itself.
int KorlixScenarioAbsBmc_check_extend(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  node_ptr key = key_of(p);
  DrevEnc_push_backtrack_point(self->enc);
  AbsBmcAbstraction* A = KorlixSegmentAbstractions_get(self->abstractions, key, i);
  // Read before the extension to know how far to shrink afterwards: when alternating with an
  // abstraction, a first unit adds 5 times and a later one 4; without an abstraction a unit adds
  // 2.
  const int before = KorlixSegmentTimes_get_last(self->times, key, i);
  KorlixScenarioAbsBmc_extend(self, p, m, i, false);
  const int f0 = KorlixSegmentTimes_get_init(self->times, key, i);
  const int l = KorlixSegmentTimes_get_last(self->times, key, i);
  const int units = l - before;
  node_ptr F = ExprMgr_true(em);
  if (self->alternate) {
    // the discrete steps of the tentative path may not stutter
    node_ptr ev = KorlixNetworkAsync_get_process_event_var(self->network, key);
    node_ptr stutter = node_env_find_atom(env, "stutter");
    // Discrete steps start at f0 + 3, f0 + 7 and so on with jumps, and at f0 + 1, f0 + 3 and so on
    // without.
    for (int t = f0 + (A != nullptr ? 3 : 1); t <= l; t += (A != nullptr ? 4 : 2))
      DrevEnc_assert_expr(self->enc, ExprMgr_not(em, ExprMgr_attime(em, ExprMgr_equal(em, ev, stutter, st), t, st)));
    const int step = A != nullptr ? 2 : 1;
    for (int f = f0; f < l; f += step) {
      if (A != nullptr) {
        // States at offsets 0, 4, 8, ... follow a discrete step (or start
        // the segment), those at 2, 6, ... a timed step; a complete state
        // must differ from one of the next two, and from all later ones.
        int h;
        // With f0 = 0 and l = 9, state 0 must differ from 2 or from 4, and also from both 6 and 8;
        // state 2 from both 6 and 8; state 4 from 6 or from 8. The odd offsets are jump targets
        // and are left out.
        if ((f - f0) % 4 == 0) {
          if (f + 4 <= l)
            F = ExprMgr_and(em, F, ExprMgr_or(em, ExprMgr_not(em, loop_eq(self, p, A, f, f + 2)),
                                              ExprMgr_not(em, loop_eq(self, p, A, f, f + 4))));
          h = f + 6;
        } else {
          h = f + 4;
        }
        for (; h <= l; h += 2) F = ExprMgr_and(em, F, ExprMgr_not(em, loop_eq(self, p, A, f, h)));
      } else {
        // With f0 = 0 and l = 4, states 0 and 1 must each differ from 2, 3 and 4, and states 2 and
        // 3 from 4. The timed step out of time 0 or 2 may thus leave the state as it was.
        for (int h = f + ((f % 2) != 0 ? 1 : 2); h <= l; ++h)
          F = ExprMgr_and(em, F, ExprMgr_not(em, loop_eq(self, p, A, f, h)));
      }
    }
  } else {
    // The tentative unit is not in the current count, so the path has c + 1 steps. With an
    // abstraction the jump targets are skipped: for c = 1 and f0 = 0, state 0 is compared with
    // states 2 and 4.
    const int c = KorlixLocalBounds_get_current(self->bounds, key, i);
    const int s = A != nullptr ? 2 : 1;
    for (int x = 0; x <= c - 1; ++x)
      for (int y = x + 1; y <= c + 1; ++y)
        F = ExprMgr_and(em, F, ExprMgr_not(em, loop_eq(self, p, A, f0 + x * s, f0 + y * s)));
  }
  DrevEnc_assert_expr(self->enc, F);
  const int r = DrevEnc_solve(self->enc);
  // Printing must come before the pop, which discards the model it reads.
  if (r == 1 && verbose_level(env) >= 2) {
    std::fputs("-- Counterexample to induction\n", StreamMgr_get_output_stream(streams(env)));
    kor_lix_scenario_bmc_print_process_path(self->checker, self->enc, self->times, p, m, i,
                                            "Counterexample to induction");
  }
  DrevEnc_pop_backtrack_point(self->enc);
  // Brings the times back to what they were, so a commit lays the same unit at the same times
  // again.
  for (int u = 0; u < units; ++u) KorlixSegmentTimes_shrink(self->times, key, i);
  return r;
}

void KorlixScenarioAbsBmc_encode_event(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  node_ptr key = key_of(p);
  AbsBmcAbstraction* A = KorlixSegmentAbstractions_get(self->abstractions, key, i);
  // Counts the times used up by the closing steps. The event alone takes 1; alternation puts a
  // timed step before it, and an abstraction then adds the jump between them. In the longest case
  // the timed step goes from t to t + 1, the jump to t + 2 and the event to t + 3.
  const int gap = !self->alternate ? 1 : (A == nullptr ? 2 : 3);
  KorlixSegmentTimes_close_segment(self->times, key, i, gap);
  int t = KorlixSegmentTimes_get_event(self->times, key, i);
  node_ptr f = ExprMgr_true(em);
  if (self->alternate) {
    f = ExprMgr_and(em, f, ExprMgr_attime(em, kor_lix_scenario_bmc_local_step_formula(self->checker, p, m, i, 2, false), t, st));
    t += 1;
    if (A != nullptr) {
      f = ExprMgr_and(em, f, Drev_AbsBmc_Gen_EqAbs(self->enc, A, t, t + 1));
      t += 1;
    }
  }
  f = ExprMgr_and(em, f, ExprMgr_attime(em, kor_lix_scenario_bmc_event_step_formula(self->checker, p, m, i), t, st));
  // Kept for encode_sync, which needs to know where in the path the event step landed.
  self->event_step_time[{key, i}] = t;
  Log{env, verbose_level(env) >= 1} << "AbsBMC " << key << " - event at time " << i << " encoded at time " << t << ".\n";
  DrevEnc_assert_expr(self->enc, f);
}

int KorlixScenarioAbsBmc_event_step_time(const KorlixScenarioAbsBmc* self, node_ptr key, int i) {
  auto it = self->event_step_time.find({key, i});
  return it == self->event_step_time.end() ? -1 : it->second;
}

// Both events must already have their step times: a process numbers its steps on its own, so the
// constraint relates p's event at a with q's event at a different time b.
void KorlixScenarioAbsBmc_encode_sync(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, int i,
                                      KorlixNetworkProcess* q, int j) {
  VamorEnv* env = env_of(self);
  node_ptr pk = key_of(p), qk = key_of(q);
  const int a = KorlixScenarioAbsBmc_event_step_time(self, pk, i);
  const int b = KorlixScenarioAbsBmc_event_step_time(self, qk, j);
  node_ptr e_p = MS_get_event(MSC_get_ms(self->msc, pk), i);
  node_ptr e_q = MS_get_event(MSC_get_ms(self->msc, qk), j);
  // The network keeps the conditions of a synchronisation per direction:
  // both are asserted, as the bounded search does.
  node_ptr f = ExprMgr_and(exprs(env), kor_lix_scenario_bmc_sync_constraint(self->checker, self->enc, p, e_p, a, q, e_q, b),
                           kor_lix_scenario_bmc_sync_constraint(self->checker, self->enc, q, e_q, b, p, e_p, a));
  DrevEnc_assert_expr(self->enc, f);
  Log{env, verbose_level(env) >= 1} << "AbsBMC sync " << pk << " " << i << " at " << a << " - " << qk << " " << j << " at " << b << "\n";
}

// Run this once the local paths are complete, because it reads the last time of the final paths
// and a later extension would move that end.
void KorlixScenarioAbsBmc_encode_end_times(KorlixScenarioAbsBmc* self) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  node_ptr time_atom = node_env_find_atom(env, "time");
  node_ptr f = ExprMgr_true(em);
  node_ptr prev = nullptr;
  int prev_last = 0;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, self->network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    node_ptr qk = key_of(KorlixNetworkIter_get_process(&it));
    MS* m = MSC_get_ms(self->msc, qk);
    if (m == nullptr) continue;
    // Step numbers of two processes do not correspond, so the ends are matched by clock value: if
    // P stops at step 7 and Q, next in network order, at step 12, then Q's time at 12 equals P's
    // time at 7.
    const int last = KorlixSegmentTimes_get_last(self->times, qk, MS_get_num_events(m));
    node_ptr q_time = Compile_ConcatContexts(env, qk, time_atom);
    if (prev != nullptr && SymbTable_is_symbol_var(st, q_time)) {
      node_ptr p_time = Compile_ConcatContexts(env, prev, time_atom);
      if (SymbTable_is_symbol_var(st, p_time))
        f = ExprMgr_and(em, f, ExprMgr_equal(em, ExprMgr_attime(em, q_time, last, st),
                                             ExprMgr_attime(em, p_time, prev_last, st), st));
    }
    prev = qk;
    prev_last = last;
  }
  DrevEnc_assert_expr(self->enc, f);
}

// Gives undecided when a segment hits its maximum and unreachable when the collected constraints
// have no solution. The cursor is used up by the walk and has to start at the first group.
int kor_lix_scenario_bmc_inductive_search(KorlixScenarioBMC* checker, KorlixScenarioAbsBmc* S, MSC* msc,
                                          KorlixLocalBounds* R, KorlixPoGroupIter* cursor) {
  VamorEnv* env = env_of(checker->network);
  Log log{env, verbose_level(env) >= 1};
  auto process_of = [&](const KorlixEventOcc* occ) {
    return KorlixNetwork_get_process(reinterpret_cast<KorlixNetwork*>(checker->network),
                                     MSC_get_process(msc, KorlixEventOcc_get_ms(occ)));
  };
  // Set when a segment reached its maximum before its local path was
  // complete: no verdict can follow, whatever remains of the walk.
  bool gave_up = false;
  for (; !KorlixPoGroupIter_groups_at_end(cursor) && !gave_up; KorlixPoGroupIter_next_group(cursor)) {
    for (; !KorlixPoGroupIter_sets_at_end(cursor) && !gave_up; KorlixPoGroupIter_next_set(cursor)) {
      // The cursor stays on an occurrence as long as its path can grow, so the same segment is
      // checked again after a commit.
      while (!KorlixPoGroupIter_events_at_end(cursor) && !gave_up) {
        const KorlixEventOcc* occ = KorlixPoGroupIter_get_event(cursor);
        MS* m = KorlixEventOcc_get_ms(occ);
        const int i = KorlixEventOcc_get_index(occ);
        node_ptr k = MSC_get_process(msc, m);
        KorlixNetworkProcess* p = process_of(occ);
        if (KorlixLocalBounds_is_fixed(R, k, i)) {
          log << "Entire local path: " << i << " - " << k << "\n";
          KorlixScenarioAbsBmc_extend_to_bound(S, p, m, i);
          KorlixPoGroupIter_next_event(cursor);
          continue;
        }
        log << "Add local: " << i << " - " << k << "\n";
        if (KorlixScenarioAbsBmc_check_extend(S, p, m, i) == 1) {
          log << "Local: " << i << " - " << k << " can be extended.\n";
          KorlixScenarioAbsBmc_extend_commit(S, p, m, i);
          // With a maximum of 3, the third commit ends the search at once; no further check is
          // made to see whether the path was complete.
          gave_up = KorlixScenarioAbsBmc_is_done(S, p, i);
        } else {
          log << "Local: " << i << " - " << k << " cannot be extended.\n";
          KorlixPoGroupIter_next_event(cursor);
          // The final path gets one more unit after the failed check. It is asserted without the
          // check's demand for distinct states and is not tested against the maximum.
          if (i == MS_get_num_events(m)) KorlixScenarioAbsBmc_extend_commit(S, p, m, i);
        }
      }
      // In the last set the indices equal the event counts, so there is no event to fetch or
      // encode.
      if (gave_up || KorlixPoGroupIter_is_last_set(cursor)) continue;
      log << "Add synchronization:\n";
      // The pass above left the cursor at the end of the set. This second pass encodes the events,
      // all of them before the first synchronisation that needs their times.
      KorlixPoGroupIter_restart_set(cursor);
      std::vector<std::pair<KorlixNetworkProcess*, int>> occurrences;
      for (; !KorlixPoGroupIter_events_at_end(cursor); KorlixPoGroupIter_next_event(cursor)) {
        const KorlixEventOcc* occ = KorlixPoGroupIter_get_event(cursor);
        MS* m = KorlixEventOcc_get_ms(occ);
        const int i = KorlixEventOcc_get_index(occ);
        KorlixNetworkProcess* p = process_of(occ);
        log << "\tevent " << i << " - " << MSC_get_process(msc, m) << "\n";
        KorlixScenarioAbsBmc_encode_event(S, p, m, i);
        occurrences.push_back({p, i});
      }
      // every pair of the set whose events synchronise (the set holds one
      // event and its partners, which need not synchronise among themselves)
      for (size_t x = 0; x < occurrences.size(); ++x)
        for (size_t y = x + 1; y < occurrences.size(); ++y) {
          auto [p, i] = occurrences[x];
          auto [q, j] = occurrences[y];
          node_ptr pk = key_of(p), qk = key_of(q);
          node_ptr e_q = MS_get_event(MSC_get_ms(msc, qk), j);
          // For a set of Q, R and P, where P's event brought in both partners, Q is tied to P and
          // R to P, while Q is tied to R only if their events match as well.
          if (KorlixNetworkAsync_get_partner_event(checker->network, pk, MS_get_event(MSC_get_ms(msc, pk), i), qk) == e_q)
            KorlixScenarioAbsBmc_encode_sync(S, p, i, q, j);
        }
    }
  }
  if (verbose_level(env) >= 1) KorlixSegmentTimes_print(S->times, printer(env), StreamMgr_get_error_stream(streams(env)));
  if (gave_up) return KORLIX_SCENARIO_UNDECIDED;
  KorlixScenarioAbsBmc_encode_end_times(S);
  // Jumps add runs and remove none, so they cannot be the cause of an unsatisfiable result.
  if (KorlixScenarioAbsBmc_solve(S) == 0) {
    log << "Check base is unsat\n";
    return KORLIX_SCENARIO_UNREACHABLE;
  }
  return KORLIX_SCENARIO_REACHABLE;
}
