// The scenario checker's incremental search and its witness traces.
#include "addons/korlix/scenario/KorlixScenarioBMC.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixLocalBounds.h"
#include "addons/korlix/scenario/KorlixLocalInvariants.h"
#include "addons/korlix/scenario/KorlixPoGroups.h"
#include "addons/korlix/scenario/KorlixScenarioAbsBmc.h"
#include "addons/korlix/scenario/KorlixScenarioExplain.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixResultUtils.h"
#include "addons/korlix/utils/korlixSmtTraceUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"

namespace {

using namespace korlix_scenario;

// The reinterpret_cast makes no address adjustment, so it relies on a KorlixDiscreteNetwork being
// usable as a KorlixNetwork at the same address. Every stream, manager and symbol table used here
// is reached through the network, so the network has to stay alive as long as the checker, its
// destruction included.
VamorEnv* env_of(const KorlixScenarioBMC* self) {
  return reinterpret_cast<KorlixNetwork*>(self->network)->environment();
}
TraceMgr* traces(VamorEnv* env) { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }

// The steady clock never jumps with the wall clock, so the durations cannot come out negative.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/* The named processes of the network with their MSs, in network order. */
struct Member {
  KorlixNetworkProcess* process;
  node_ptr key;
  // Null when the MSC has no MS for this process. Only check_coverage tests for that; the other
  // users of members() pass it straight on, so check_coverage has to run before them.
  MS* ms;
};
// Builds a fresh vector on each call. The entries are plain pointers taken from the network and
// the MSC, and nothing here releases them.
std::vector<Member> members(KorlixScenarioBMC* self, MSC* msc) {
  std::vector<Member> out;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, self->network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    node_ptr key = KorlixNetworkProcess_get_name(p);
    out.push_back({p, key, MSC_get_ms(msc, key)});
  }
  return out;
}

/* A process without an MS in the checked MSC would leave its local line
   unconstrained and the verdict meaningless: refuse the scenario, at the
   MSC's line (after the MSs' own names: an MS of an unknown process is why
   its process seems to lack one). */
void check_coverage(KorlixScenarioBMC* self, MSC* msc) {
  MSC_check_names(msc, self->network);
  for (const Member& m : members(self, msc))
    if (m.ms == nullptr)
      refuse(env_of(self), msc->line, "The MSC %N has no MS for the process %N", MSC_get_name(msc), m.key);
}

/* The variables of a process, variable arrays replaced by their elements. */
NodeList_ptr process_symbols(VamorEnv* env, KorlixNetworkProcess* p) {
  // The set is first flattened into an Olist, because array expansion appends its elements to one,
  // and then copied into the NodeList that Trace_create takes. The temporary Olist is destroyed
  // here, while the returned list belongs to the caller.
  KorlixSymbTableView view(symbols(env));
  Olist* expanded = Olist_create();
  Set_t vars = KorlixNetworkProcess_get_vars(p);
  for (Set_Iterator_t i = Set_get_first(vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
    node_ptr v = Set_iter_get_member(i);
    if (view.is_variable_array(v)) kor_lix_utils_expand_array_symbol(env, view, v, expanded);
    else Olist_append(expanded, v);
  }
  NodeList_ptr result = NodeList_create();
  for (OLIST_FOREACH(expanded, e)) NodeList_append(result, static_cast<node_ptr>(OlistIter_element(e)));
  Olist_destroy(expanded);
  return result;
}

/* The local path of p up to segment `upto` (segment after segment) taken
   from the trace g of the whole unrolling: a new, unregistered trace. */
Trace* process_trace(VamorEnv* env, Trace* g, KorlixNetworkProcess* p, MS* ms, KorlixSegmentTimes* times, int upto,
                     const std::string& description) {
  SymbTable* st = symbols(env);
  node_ptr key = KorlixNetworkProcess_get_name(p);
  // With n events there are n + 1 segments, numbered 0 to n: one before each event and one after
  // the last. Loops over segments therefore run to n inclusive, and only those with i < n are
  // followed by an event step.
  const int n = MS_get_num_events(ms);
  NodeList_ptr syms = process_symbols(env, p);  // the trace keeps a copy
  struct Release {
    NodeList_ptr list;
    ~Release() { NodeList_destroy(list); }
  } release{syms};
  std::string name;
  {
    // The printed name is a heap string that has to be released with free. A null result is turned
    // into an empty name, since building a std::string from a null pointer is undefined.
    char* printed = MasterPrinter_sprint_node(printer(env), key);
    name = printed != nullptr ? printed : "";
    std::free(printed);
  }
  const std::string text = description + " for process " + name;
  Trace* t = Trace_create(st, text.c_str(), TRACE_TYPE_CNTEXAMPLE, syms, false);
  // The source iterator only moves forward through g and is never repositioned to a segment's init
  // time. The copied and skipped states together must therefore bring it exactly to the start of
  // the next segment; a wrong count in one segment shifts all later ones.
  TraceIter src = Trace_first_iter(g);
  TraceIter dst = Trace_first_iter(t);
  // The iterator dst already stands on the new trace's first step, so a step is appended only from
  // the second copied state on. Appending before the first one as well would leave an empty
  // leading step.
  bool first = true;
  for (int i = 0; i <= upto && i <= n; ++i) {
    const int init = KorlixSegmentTimes_get_init(times, key, i);
    const int last = KorlixSegmentTimes_get_last(times, key, i);
    int c;
    // With times that are not explicit, init to last is copied inclusively and the skip loop below
    // passes the rest. For init 0, last 2 and event 5, states 0, 1 and 2 are copied, three more
    // are skipped, and src stands at state 6. With explicit times, an inner segment runs up to the
    // next segment's init: for inits 4 and 9 it copies the five states 4 to 8, and nothing is
    // skipped.
    if (!KorlixSegmentTimes_is_explicit(times)) c = last - init + 1;
    else c = i < upto ? KorlixSegmentTimes_get_init(times, key, i + 1) - init : last - init;
    // The test on src ends the copy when g runs out of states, so a trace shorter than the times
    // suggest gives a shorter local path instead of a step through a null iterator.
    for (int s = 0; s < c && src != nullptr; ++s) {
      if (!first) dst = Trace_append_step(t);
      first = false;
      kor_lix_utils_translate_trace_step(env, env, g, nullptr, t, &src, &dst, syms, false);
      src = Trace_iter_get_next(src);
    }
    // the frozen states between the last local state and the event step
    if (i < n && !KorlixSegmentTimes_is_explicit(times))
      for (int s = KorlixSegmentTimes_get_event(times, key, i) - last; s > 0 && src != nullptr; --s)
        src = Trace_iter_get_next(src);
  }
  return t;
}

}  // namespace

// Reads the encoder's current model, so it has to be called after a satisfiable answer and before
// that answer's assertions are popped or the encoder is reset. Types 1 and 2 give one registered
// trace per process, in network order; type 2 adds the index of a merged trace at the end. With
// any other type the list is empty. The caller owns the returned list.
Olist* kor_lix_scenario_bmc_build_traces(KorlixScenarioBMC* self, DrevEnc* enc, MSC* msc, KorlixSegmentTimes* times) {
  Olist* ids = Olist_create();
  if (self->trace_type != 1 && self->trace_type != 2) return ids;
  VamorEnv* env = env_of(self);
  Trace* g = kor_lix_utils_trace_from_drev_model(nullptr, enc, symbols(env), "SCENARIO FEASIBILITY Counterexample");
  hash_ptr by_process = new_assoc();
  for (const Member& m : members(self, msc)) {
    Trace* t = process_trace(env, g, m.process, m.ms, times, MS_get_num_events(m.ms),
                             "SCENARIO FEASIBILITY Counterexample");
    // After registration the trace is known by its index and is not destroyed here, unlike the
    // global trace g, which serves only as the source of the copies.
    const int index = TraceMgr_register_trace(traces(env), t);
    Olist_append(ids, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    // The index is stored plus one, so that trace 0 becomes 1 and differs from the null pointer a
    // lookup gives for an absent key. The ids list holds the plain index.
    insert_assoc(by_process, m.key, reinterpret_cast<void*>(static_cast<intptr_t>(index + 1)));
  }
  Trace_destroy(g);
  if (self->trace_type == 2) {
    const int merged = kor_lix_utils_scenario_trace(enc, self->network, by_process);
    Olist_append(ids, reinterpret_cast<void*>(static_cast<intptr_t>(merged)));
  }
  free_assoc(by_process);
  return ids;
}

// Prints the path through segments 0 to i without registering anything, so both traces are
// destroyed here. The global trace can go before printing because the local path has been copied
// out of it. As in the trace building, the encoder must still hold a model.
void kor_lix_scenario_bmc_print_process_path(KorlixScenarioBMC* self, DrevEnc* enc, KorlixSegmentTimes* times,
                                             KorlixNetworkProcess* p, MS* m, int i, const char* description) {
  VamorEnv* env = env_of(self);
  Trace* g = kor_lix_utils_trace_from_drev_model(nullptr, enc, symbols(env), description);
  Trace* t = process_trace(env, g, p, m, times, i, description);
  Trace_destroy(g);
  kor_lix_utils_print_trace_with_plugin(env, t, nullptr, -1);
  Trace_destroy(t);
}

namespace {

/* The inductive search over the MSC with the local bounds R (steps 5, 7, 9
   and 10 of the check); the checker's encoder holds the initial states. */
int check_msc_inductive(KorlixScenarioBMC* self, MSC* msc, KorlixLocalBounds* R) {
  VamorEnv* env = env_of(self);
  FILE* err = StreamMgr_get_error_stream(streams(env));
  // everything the search makes goes on every way out, in reverse order
  struct Owned {
    KorlixScenarioBMC* self;
    KorlixScenarioFlags* flags = nullptr;
    KorlixPoGroups* groups = nullptr;
    KorlixPoGroupIter* cursor = nullptr;
    KorlixSegmentAbstractions* abstractions = nullptr;
    KorlixScenarioAbsBmc* state = nullptr;
    KorlixScenarioExplanation* explanation = nullptr;
    // The explanation is built from the groups, the flags and the state's times and encoder, so it
    // goes first; the cursor goes before the groups it walks. The layer is removed only after the
    // state and the abstractions are gone, and before the flags, because its name is stored in
    // them.
    ~Owned() {
      if (explanation != nullptr) KorlixScenarioExplanation_destroy(explanation);
      if (state != nullptr) KorlixScenarioAbsBmc_destroy(state);
      if (abstractions != nullptr) KorlixSegmentAbstractions_destroy(abstractions);
      if (cursor != nullptr) KorlixPoGroupIter_destroy(cursor);
      if (groups != nullptr) KorlixPoGroups_destroy(groups);
      if (flags != nullptr) {
        kor_lix_scenario_bmc_remove_layer(self, flags->layer.c_str());
        KorlixScenarioFlags_destroy(flags);
      }
    }
  } owned{self};
  // The flags have to exist before the abstractions, which receive them. Without explanation they
  // stay null, and so does the pointer passed on.
  if (self->explain) owned.flags = kor_lix_scenario_bmc_guard_constraints(self, msc);
  owned.groups = KorlixPoGroups_create(reinterpret_cast<KorlixNetwork*>(self->network), msc);
  owned.cursor = KorlixPoGroupIter_create(owned.groups);
  owned.abstractions = kor_lix_scenario_bmc_create_abstraction(self, msc, R, owned.flags);
  owned.state = KorlixScenarioAbsBmc_create(self, msc, self->network, R, owned.abstractions);
  int result = kor_lix_scenario_bmc_inductive_search(self, owned.state, msc, R, owned.cursor);
  switch (result) {
    case KORLIX_SCENARIO_UNREACHABLE:
      std::fputs("-- The scenario is unreachable!\n", err);
      break;
    case KORLIX_SCENARIO_REACHABLE:
      // With an abstraction, a satisfiable answer need not match a concrete run. No witness is
      // built, trace_ids keeps its earlier list, and the result is lowered to UNDECIDED so that
      // the caller does not take it for reachability.
      if (self->abstraction_type == 0) {
        std::fputs("-- The scenario is reachable!\n", err);
        // The checker owns exactly one id list at a time, so the old one is destroyed before the
        // new one takes its place. A pointer obtained earlier from KorlixScenarioBMC_get_trace_ids
        // is dangling after this.
        Olist_destroy(self->trace_ids);
        self->trace_ids = kor_lix_scenario_bmc_build_traces(self, KorlixScenarioAbsBmc_get_enc(owned.state), msc,
                                                            KorlixScenarioAbsBmc_get_times(owned.state));
      } else {
        std::fputs("-- The scenario is feasible in the abstraction!\n", err);
        result = KORLIX_SCENARIO_UNDECIDED;
      }
      break;
    case KORLIX_SCENARIO_UNDECIDED:
      std::fputs("-- The inductive step failed up to the max bound!\n", err);
      break;
    default:
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, "kor_lix_scenario_bmc_check_msc_inc");
  }
  // Only a proof of unreachability can be explained. This has to happen before the function
  // returns, because the explanation uses the times and the encoder of the search state, which
  // Owned destroys on the way out.
  if (self->explain && result == KORLIX_SCENARIO_UNREACHABLE) {
    owned.explanation = KorlixScenarioExplanation_create(self->network, msc, owned.groups,
                                                         KorlixScenarioAbsBmc_get_times(owned.state), owned.flags,
                                                         KorlixScenarioAbsBmc_get_enc(owned.state), 2);
    kor_lix_scenario_explanation_get_formulas(owned.explanation);
    KorlixScenarioExplanation_print_interpolants(owned.explanation, DrevEnc_get_bdd_encoding(self->enc),
                                                 StreamMgr_get_output_stream(streams(env)));
    // The observer sees the explanation after its formulas were obtained and printed. It must not
    // keep the pointer, since the explanation is destroyed when this function returns.
    if (self->explanation_observer) self->explanation_observer(owned.explanation);
  }
  return result;
}

// Prepares the bounds and the initial states, then either hands over to the inductive search or
// unrolls here. The unrolling lengthens the segments round by round and solves after each one. It
// can find a witness but proves nothing: it returns REACHABLE or UNDECIDED, and UNREACHABLE comes
// only from the inductive search.
int check_msc_inc(KorlixScenarioBMC* self, MSC* msc) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  FILE* err = StreamMgr_get_error_stream(streams(env));
  kor_lix_utils_reset_drev_enc(self->enc);
  struct Owned {
    KorlixScenarioBMC* self;
    KorlixLocalBounds* bounds = nullptr;
    // The times are created from the bounds and so are destroyed before them. Resetting
    // self->times to null keeps KorlixScenarioBMC_destroy from freeing them again; it also means
    // that the times are available only while a check runs.
    ~Owned() {
      if (self->times != nullptr) KorlixSegmentTimes_destroy(self->times);
      self->times = nullptr;
      if (bounds != nullptr) KorlixLocalBounds_destroy(bounds);
    }
  } owned{self};
  owned.bounds = KorlixLocalBounds_create(msc, self->bound);
  KorlixLocalBounds* R = owned.bounds;
  const std::vector<Member> all = members(self, msc);

  if (self->static_bounds) {
    for (const Member& m : all) {
      auto li = self->invariants.find(m.key);
      // Entries exist only after compute_local_invariants has run, which KorlixScenarioBMC_check
      // ensures when static bounds are on.
      if (li == self->invariants.end()) continue;
      for (int i = 0; i <= MS_get_num_events(m.ms); ++i) {
        const int b = KorlixLocalInvariants_static_bound(li->second, i);
        // A negative value means that no static bound is known for the segment, which then stays
        // unfixed and grows with the search. Any other value becomes its maximum and marks it as
        // fixed.
        if (b < 0) continue;
        KorlixLocalBounds_set_max(R, m.key, i, b);
        KorlixLocalBounds_set_fixed(R, m.key, i, true);
      }
    }
  }

  if (self->manual_bounds) {
    for (const Member& m : all) {
      for (node_ptr l = MSC_get_abstraction(msc, m.ms); l != nullptr; l = cdr(l)) {
        node_ptr item = car(l);
        if (node_get_type(item) != SCENARIO_BOUND) continue;
        const int i = NODE_TO_INT(car(car(item)));
        node_ptr value = cdr(item);
        // The segment index may run from 0 to the number of events inclusive: an MS with 2 events
        // accepts 0, 1 and 2 and rejects 3. A missing or non-numeric value is rejected too, and a
        // bad entry ends the program with status 1 instead of being ignored.
        if (i < 0 || i > MS_get_num_events(m.ms) || value == nullptr || node_get_type(value) != NUMBER) {
          std::fputs("A BOUND needs a segment index of its MS and a number\n", err);
          ErrorMgr_exit(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
        }
        const int v = NODE_TO_INT(car(value));
        if (!KorlixLocalBounds_is_fixed(R, m.key, i)) {
          KorlixLocalBounds_set_max(R, m.key, i, v);
          KorlixLocalBounds_set_fixed(R, m.key, i, true);
        } else if (v < KorlixLocalBounds_get_current(R, m.key, i)) {
          KorlixLocalBounds_set_max(R, m.key, i, v);
        }
      }
    }
    if (verbose_level(env) >= 1) {
      std::fputs("Fixed local bounds\n", err);
      KorlixLocalBounds_print(R, err);
    }
  }
  self->times = KorlixSegmentTimes_create_from_bounds(R);

  node_ptr init = ExprMgr_true(em);
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, self->network, 3); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    auto* p = static_cast<KorlixDiscreteProcess*>(KorlixNetworkIter_get_process(&it));
    SexpFsm* fsm = KorlixDiscreteProcess_get_sexp_fsm(p);
    // A process without an FSM adds nothing to the initial condition. For the others the invariant
    // is conjoined with the initial states, so that it holds at time 0 as well.
    if (fsm == nullptr) continue;
    init = ExprMgr_and(em, init, ExprMgr_attime(em, ExprMgr_and(em, SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm)), 0, st));
  }
  // Asserted before the two searches part and outside any backtrack point, so it holds for both
  // and survives each pop below.
  DrevEnc_assert_expr(self->enc, init);
  if (self->inductive) return check_msc_inductive(self, msc, R);

  kor_lix_scenario_bmc_encode_shared(self, msc);
  // Without incrementality (-n) every iteration starts from an empty solver
  // and asserts the whole encoding again: the local steps are kept here.
  std::vector<node_ptr> local_steps;
  // Local steps go through this helper so that the non-incremental mode can replay them. With
  // three processes and no fixed segments, round 2 first asserts again the six formulas of rounds
  // 0 and 1 and then adds three new ones. A local step asserted directly on the encoder would be
  // lost at the next reset.
  auto assert_step = [&](node_ptr f) {
    if (!self->incremental) local_steps.push_back(f);
    DrevEnc_assert_expr(self->enc, f);
  };
  // Segments with a fixed length are unrolled completely before the first solver call. Here the
  // bound is raised first and the step is encoded for the raised value, whereas the search below
  // encodes at the current bounds and raises them at the end of the round.
  for (const Member& m : all)
    for (int i = 0; i <= MS_get_num_events(m.ms); ++i)
      if (KorlixLocalBounds_is_fixed(R, m.key, i))
        while (!KorlixLocalBounds_is_done(R, m.key, i)) {
          KorlixLocalBounds_increase(R, m.key, i);
          assert_step(kor_lix_scenario_bmc_encode_local_step(self, m.process, m.ms, R, i));
        }

  int result = KORLIX_SCENARIO_UNDECIDED;
  for (int k = 0; !KorlixLocalBounds_all_done(R); ++k) {
    // Round 0 needs no rebuild, since the encoder already holds the initial states, the shared
    // part and the fixed segments. In later rounds these are asserted again together with all
    // earlier local steps, because the reset drops everything.
    if (!self->incremental && k > 0) {
      kor_lix_utils_reset_drev_enc(self->enc);
      DrevEnc_assert_expr(self->enc, init);
      kor_lix_scenario_bmc_encode_shared(self, msc);
      for (node_ptr f : local_steps) DrevEnc_assert_expr(self->enc, f);
    }
    for (const Member& m : all) {
      node_ptr steps = ExprMgr_true(em);
      for (int i = 0; i <= MS_get_num_events(m.ms); ++i)
        steps = ExprMgr_and(em, steps, kor_lix_scenario_bmc_encode_local_step(self, m.process, m.ms, R, i));
      assert_step(steps);
    }
    // The links are asserted above the backtrack point, so they are retracted after each round and
    // encoded anew for the longer segments. The local steps lie below it and stay. Links left over
    // from an earlier round would keep constraining the segments at their old lengths.
    DrevEnc_push_backtrack_point(self->enc);
    kor_lix_scenario_bmc_encode_links(self, msc);
    if (DrevEnc_solve(self->enc) == 1) {
      std::fprintf(err, "-- The scenario is reachable with k local steps %d\n", k);
      Olist_destroy(self->trace_ids);
      // The witness is taken from the model of the solver call just made, so it has to be built
      // before the pop that follows. It also needs self->times, which are gone once this function
      // returns.
      self->trace_ids = kor_lix_scenario_bmc_build_traces(self, self->enc, msc, self->times);
      result = KORLIX_SCENARIO_REACHABLE;
      DrevEnc_pop_backtrack_point(self->enc);
      break;
    }
    std::fprintf(err, "No counterexample found for the scenario up to %d\n", k);
    KorlixLocalBounds_increase_all(R);
    DrevEnc_pop_backtrack_point(self->enc);
  }
  return result;
}

/* The local invariants of every named process with its MS (the static
   maxima of -f need them too). */
void compute_local_invariants(KorlixScenarioBMC* self, MSC* msc) {
  VamorEnv* env = env_of(self);
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  const auto start = std::chrono::steady_clock::now();
  const bool talk = verbose_level(env) >= 1;
  if (talk) StreamMgr_print_error(streams(env), "START INVARIANT COMPUTATION\n");
  BddEnc* bdd = DrevEnc_get_bdd_encoding(self->enc);
  for (const Member& m : members(self, msc)) {
    node_ptr ev = KorlixNetworkAsync_get_process_event_var(self->network, m.key);
    Set_t local = KorlixNetworkAsync_get_local_events(self->network, m.process);
    // The condition says that the process takes one of its local events: with local events a and b
    // it becomes ev = a or ev = b. Starting from false makes it unsatisfiable for a process that
    // has none, where starting from true would make it hold everywhere.
    node_ptr cond = ExprMgr_false(em);
    for (Set_Iterator_t i = Set_get_first(local); !Set_iter_is_end(i); i = Set_iter_next(i))
      cond = ExprMgr_or(em, cond, ExprMgr_equal(em, ev, Set_iter_get_member(i), st));
    Set_release(local);
    KorlixLocalInvariants* li =
        KorlixLocalInvariants_create(m.process, ev, m.ms, cond, BoolEncClient_get_bool_enc(bdd), bdd);
    // The checker keeps the object under the process key until KorlixScenarioBMC_destroy. The
    // static bounds are looked up there by the same key.
    self->invariants[m.key] = li;
    KorlixLocalInvariants_compute(li);
  }
  if (talk) kor_lix_utils_print_stat(streams(env), "INVAR COMPUTATION TIME", seconds_since(start));
}

}  // namespace

// The checker creates and owns its encoder and its id list. The BDD encoding, the network and the
// ESMC are only borrowed: destroying the checker does not free them, and they have to outlive it.
// The id list starts out empty rather than null, so it can be read or replaced at any time.
KorlixScenarioBMC* KorlixScenarioBMC_create(BddEnc* bdd_enc, KorlixDiscreteNetwork* network, ESMC* esmc, int bound,
                                            bool use_invariants, bool alternate, bool static_bounds,
                                            bool manual_bounds, bool inductive, int abstraction_type, bool explain,
                                            bool incremental, int trace_type) {
  auto* self = new KorlixScenarioBMC;
  self->network = network;
  self->esmc = esmc;
  self->bound = bound;
  self->enc = kor_lix_utils_create_smt_encoder(bdd_enc, false, false, false, nullptr);
  self->use_invariants = use_invariants;
  self->alternate = alternate;
  self->inductive = inductive;
  self->static_bounds = static_bounds;
  self->manual_bounds = manual_bounds;
  self->abstraction_type = abstraction_type;
  self->explain = explain;
  self->incremental = incremental;
  self->trace_type = trace_type;
  self->trace_ids = Olist_create();
  return self;
}

// Checks only the first MSC of the ESMC; an ESMC without one ends the program with status 1.
// Coverage is tested first because everything after it uses the MS of each process without a null
// check. The invariants come next, since the search reads its static bounds from them.
int KorlixScenarioBMC_check(KorlixScenarioBMC* self) {
  VamorEnv* env = env_of(self);
  if (ESMC_get_num_mscs(self->esmc) == 0) {
    std::fputs("The scenario has no MSC to check\n", StreamMgr_get_error_stream(streams(env)));
    ErrorMgr_exit(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
  }
  MSC* msc = ESMC_get_msc(self->esmc, 0);
  check_coverage(self, msc);
  if (self->use_invariants || self->static_bounds) compute_local_invariants(self, msc);
  const auto start = std::chrono::steady_clock::now();
  const bool talk = verbose_level(env) >= 1;
  if (talk) StreamMgr_print_error(streams(env), "START SEARCH\n");
  int result = KORLIX_SCENARIO_UNDECIDED;
  result = check_msc_inc(self, msc);
  if (talk) kor_lix_utils_print_stat(streams(env), "SEARCH TIME", seconds_since(start));
  return result;
}

Olist* KorlixScenarioBMC_get_trace_ids(KorlixScenarioBMC* self) { return self->trace_ids; }
bool KorlixScenarioBMC_is_alternating(const KorlixScenarioBMC* self) { return self->alternate; }
bool KorlixScenarioBMC_is_explaining(const KorlixScenarioBMC* self) { return self->explain; }
DrevEnc* KorlixScenarioBMC_get_enc(KorlixScenarioBMC* self) { return self->enc; }

void KorlixScenarioBMC_destroy(KorlixScenarioBMC* self) {
  for (auto& [key, li] : self->invariants) KorlixLocalInvariants_destroy(li);
  if (self->times != nullptr) KorlixSegmentTimes_destroy(self->times);
  // the frozen variables' layers leave the encoders and the symbol table
  SymbTable* st = symbols(env_of(self));
  // The BDD and Boolean encodings are reached through the checker's own encoder, so that encoder
  // has to stay alive until the layers are gone.
  BddEnc* bdd = DrevEnc_get_bdd_encoding(self->enc);
  for (const std::string& name : self->frozen_layers) {
    BaseEnc* const encoders[] = {DrevEnc_as_base_enc(self->enc), static_cast<BaseEnc*>(bdd),
                                 static_cast<BaseEnc*>(BoolEncClient_get_bool_enc(bdd))};
    // Each layer is taken out of the encoders before it leaves the symbol table, so that no
    // encoder is left referring to a removed layer. A layer need not be present in all three,
    // hence the test before each removal.
    for (BaseEnc* enc : encoders)
      if (BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_remove_layer(enc, name.c_str());
    SymbTable_remove_layer(st, SymbTable_get_layer(st, name.c_str()));
  }
  Olist_destroy(self->trace_ids);
  DrevEnc_destroy(self->enc);
  delete self;
}
