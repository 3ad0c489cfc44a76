// The invariant search by BDDs: forward from the initial states, backward from the
// violating states, or both with a rule choosing each step's direction.
// The forward layers are those of the machine's reachability cache, which
// the search reuses and extends.
#include <vector>

#include "core/cinit/opt.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcInvar.h"

namespace {

// Index i counts steps: forward[i] holds the states reachable in at most i steps, backward[i]
// those that can reach a bad state in at most i steps. Neighbouring layers differ by one frontier,
// which is what lets ag_alpha_path walk back one layer per step.
struct Search {
  BddFsm_ptr fsm;
  std::vector<BddRef> forward;   // cumulative, oldest first
  std::vector<BddRef> backward;  // cumulative, oldest first
};

// The number is passed even when the format has no conversion for it; printf-style formatting
// ignores the surplus argument.
void log(BddFsm_ptr fsm, const char* fmt, int n = 0) {
  if (mc_verbose_gt(fsm, 1)) Logger_log(mc_logger(fsm), fmt, n);
}

/* The chronological path initial state ... s ... e ... bad state: backward
   from s through the older forward layers, then `middle` (s to e, when the
   search handed over to bounded model checking; else e is s), forward from
   e through the older backward layers. */
node_ptr ag_alpha_path(Search& se, const BddRef& meet, const std::vector<BddRef>& middle = {}) {
  BddFsm_ptr fsm = se.fsm;
  ErrorMgr* em = mc_errmgr(fsm);
  BddRef s = middle.empty() ? mc_pick_one_state(fsm, meet) : middle.front();
  std::vector<BddRef> prefix{s};  // newest first, alternating state/input
  // The walk starts one layer below the newest, so s must lie in the newest forward layer and in
  // no older one; callers trim the layers to ensure this. A state new in layer i+1 has a
  // predecessor in layer i, and that predecessor is itself new there, so the intersection stays
  // non-empty down to layer 0.
  for (int i = static_cast<int>(se.forward.size()) - 2; i >= 0; --i) {
    const BddRef& cur = prefix.back();
    BddRef prev = McRef(fsm, BddFsm_get_preimage(fsm, cur.get())) & se.forward[i];
    if (prev.is_false()) ErrorMgr_internal_error(em, "Intersection == emptyset");
    BddRef p = mc_pick_one_state(fsm, prev);
    // cur refers into prefix, so the input must be computed before the push_back calls, which may
    // move the elements.
    BddRef in = mc_pick_one_input(fsm, McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, p.get(), cur.get())));
    prefix.push_back(in);
    prefix.push_back(p);
  }
  std::vector<BddRef> chrono(prefix.rbegin(), prefix.rend());
  // The first element of middle is s, which already ends chrono, so it is skipped.
  if (!middle.empty()) chrono.insert(chrono.end(), middle.begin() + 1, middle.end());
  // Mirror image of the first loop: each step must land one backward layer closer to the bad
  // states. With 3 forward and 2 backward layers and no middle, the path has 2 + 1 steps, that is
  // 4 states and 3 inputs.
  for (int i = static_cast<int>(se.backward.size()) - 2; i >= 0; --i) {
    const BddRef cur = chrono.back();
    BddRef next = McRef(fsm, BddFsm_get_image(fsm, cur.get())) & se.backward[i];
    if (next.is_false()) ErrorMgr_internal_error(em, "Intersection == emptyset");
    BddRef n = mc_pick_one_state(fsm, next);
    chrono.push_back(mc_pick_one_input(fsm, McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, cur.get(), n.get()))));
    chrono.push_back(n);
  }
  node_ptr path = nullptr;
  // Pushing from the newest element back leaves the initial state at the head of the list.
  // Releasing a copy keeps its reference alive for the list after chrono is gone.
  for (auto it = chrono.rbegin(); it != chrono.rend(); ++it) path = Mc_path_push(fsm->dd, path, BddRef(*it).release());
  return path;
}

/* Stores the forward layers in the machine's cache when they say more. */
void store_layers(Search& se, bool complete) {
  BddFsmCache_ptr cache = se.fsm->cache;
  if (cache->layer_count >= static_cast<int>(se.forward.size()) - 1 && cache->layer_count > 0) return;
  // The setter takes the layers newest first, the reverse of se.forward. The handles are only
  // borrowed from se.forward here.
  std::vector<bdd_handle> last_first;
  for (auto it = se.forward.rbegin(); it != se.forward.rend(); ++it) last_first.push_back(it->get());
  BddFsmCache_set_reachables(cache, last_first, static_cast<int>(se.forward.size()), complete);
}

/* The gap between the searches goes to bounded model checking; the
   forward layers are cached, never as complete. */
int hand_over(Search& se, const InvarHandOver& bmc, const BddRef& F, const BddRef& O, node_ptr* cex_path) {
  BddFsm_ptr fsm = se.fsm;
  const size_t nf = se.forward.size(), nb = se.backward.size();
  // With a single layer nothing was seen before the newest one, so FALSE excludes no state from
  // the bounded check.
  BddRef prev_f = nf >= 2 ? se.forward[nf - 2] : McFalse(fsm);
  BddRef prev_b = nb >= 2 ? se.backward[nb - 2] : McFalse(fsm);
  std::vector<BddRef> middle;
  const int result = bmc(InvarGap{prev_f.get(), prev_b.get(), F.get(), O.get()}, middle);
  store_layers(se, false);
  // The codes change meaning here: the hand-over's 0 (no bad state reachable) becomes 1, property
  // true, and its 1 becomes 0, property false; 2 stays undecided.
  if (result != 1) return result == 0 ? 1 : 2;
  if (cex_path != nullptr && !middle.empty()) *cex_path = ag_alpha_path(se, middle.front(), middle);
  return 0;
}

}  // namespace

bool heuristic_always_forward(BddFsm_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int) { return false; }
bool heuristic_always_backward(BddFsm_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int) { return true; }
bool heuristic_never_stop(BddFsm_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int) { return true; }

bool forward_backward_heuristic(BddFsm_ptr fsm, bdd_handle, bdd_handle, bdd_handle R, bdd_handle B, int turn) {
  switch (get_check_invar_forward_backward_heuristic(mc_opts(fsm))) {
    case 0: return turn % 2 == 1;
    // The comparison is on diagram nodes, not on numbers of states. At 40 nodes each the step goes
    // backward; with R at 41 it goes forward.
    case 1: return bdd_size(fsm->dd, R) <= bdd_size(fsm->dd, B);
    default: UTILS_UNREACHABLE("core/mc/mcInvar");
  }
}

bool stopping_heuristic(BddFsm_ptr fsm, bdd_handle, bdd_handle, bdd_handle R, bdd_handle B, int turn) {
  OptsHandler* opts = mc_opts(fsm);
  const int threshold = get_check_invar_bddbmc_threshold(opts);
  switch (get_check_invar_bddbmc_heuristic(opts)) {
    // With a threshold of 3, turns 0, 1 and 2 are BDD steps and the hand-over comes at the start
    // of turn 3. A threshold of zero or less hands over before the first step.
    case 0: return turn < threshold;
    // Widening before the addition keeps the sum of two int sizes from overflowing.
    case 1: return static_cast<long long>(bdd_size(fsm->dd, R)) + bdd_size(fsm->dd, B) < threshold;
    default: UTILS_UNREACHABLE("core/mc/mcInvar");
  }
}

void invar_strategy_rules(int strategy, InvarRule* direction, InvarRule* go_on) {
  switch (strategy) {
    case 0: *direction = heuristic_always_forward; *go_on = heuristic_never_stop; break;
    case 1: *direction = heuristic_always_backward; *go_on = heuristic_never_stop; break;
    case 2: *direction = forward_backward_heuristic; *go_on = heuristic_never_stop; break;
    // Differs from strategy 2 only in the stopping rule, which the search consults only when it is
    // also given a hand-over.
    case 3: *direction = forward_backward_heuristic; *go_on = stopping_heuristic; break;
    default: UTILS_UNREACHABLE("core/mc/mcInvar");
  }
}

int check_invariant_forward_backward(BddFsm_ptr fsm, bdd_handle p, InvarRule direction, InvarRule go_on,
                                     const InvarHandOver* bmc, node_ptr* cex_path) {
  Search se{fsm, {}, {}};
  BddFsmCache_ptr cache = fsm->cache;
  BddRef R, F;
  const int n = cache->layer_count;
  if (n >= 1) {
    for (bdd_handle b : cache->layers) se.forward.push_back(McDup(fsm, b));
    R = se.forward.back();
    // Layers are cumulative, so the frontier is what the newest one adds to the one before; a
    // single layer is all frontier.
    F = n >= 2 ? R.minus(se.forward[n - 2]) : R;
    log(fsm, "Cached information found\n");
    log(fsm, "Size of current forward frontier states: %d bdd nodes\n", bdd_size(fsm->dd, F.get()));
    log(fsm, "Cached diameter: %d\n", n);
  } else {
    R = McRef(fsm, BddFsm_get_init(fsm)) & fsm->invar;
    F = R;
    se.forward.push_back(R);
    log(fsm, "No cached information found.\n");
    log(fsm, "Size of initial forward frontier states: %d bdd nodes\n", bdd_size(fsm->dd, F.get()));
  }
  // Violating states outside the invariant constraint are dropped, since the machine can never be
  // in them.
  BddRef B = (!McDup(fsm, p)) & fsm->invar;
  BddRef O = B;
  se.backward.push_back(B);
  log(fsm, "Size of bad states: %d bdd nodes\n", bdd_size(fsm->dd, B.get()));
  const bool cex = opt_counter_examples(mc_opts(fsm)) && cex_path != nullptr;
  // R includes all older layers, so this one test covers everything cached. Past it, R and B are
  // disjoint, which the main loop relies on.
  if (!(R & B).is_false()) {
    log(fsm, "Bug found in initial state or in cached states\n");
    BddRef init_bad = McRef(fsm, BddFsm_get_init(fsm)) & fsm->invar & B;
    if (!init_bad.is_false()) {
      log(fsm, "Bug found in initial state, terminating analysis.\n");
      if (n < 1) {
        std::vector<bdd_handle> one{se.forward[0].get()};
        BddFsmCache_set_reachables(cache, one, 1, false);
      }
      // Both searches are cut to one layer so that neither loop of ag_alpha_path runs and the path
      // is the single bad initial state.
      se.forward.resize(1);
      se.forward[0] = McRef(fsm, BddFsm_get_init(fsm)) & fsm->invar;
      se.backward.resize(1);
      if (cex) *cex_path = ag_alpha_path(se, init_bad);
      return 0;
    }
    log(fsm, "The bug is not in the initial state.\n");
    if (cex) {
      log(fsm, "Starting the binary search to fin the shortest counterexample.\n");
      // Layer lo is known to miss B and layer hi to meet it; both hold at the start because the
      // initial states are clean and R is not. With 6 layers and the first bad one at index 3, mid
      // is 2 (clean, so lo = 2), then 3, whose predecessor is clean, and the search ends.
      int lo = 0, hi = n - 1, mid = hi;
      for (;;) {
        // With adjacent bounds the average would round down to lo and repeat forever, so hi is
        // taken. This also keeps mid at 1 or more, so mid - 1 is a valid index.
        mid = hi - lo > 1 ? (lo + hi) / 2 : hi;
        if ((se.forward[mid] & B).is_false()) lo = mid;
        else if ((se.forward[mid - 1] & B).is_false()) break;
        else hi = mid;
      }
      if (mc_verbose_gt(fsm, 1))
        Logger_log(mc_logger(fsm), "Found that state %d is safe and state %d is buggy.\n", mid - 1, mid);
      BddRef meet = se.forward[mid] & B;
      // Makes layer mid the newest, as the path builder needs: the states in meet are absent from
      // layer mid - 1.
      se.forward.resize(mid + 1);
      *cex_path = ag_alpha_path(se, meet);
    }
    return 0;
  }
  // A complete cache means R is the whole reachable set, and it was just found disjoint from B.
  if (cache->reachable_computed && n >= 1) {
    log(fsm, "Cached analysis is complete, and there is no intersection with buggy states.\n");
    return 1;
  }
  log(fsm, "Starting forward-backward reachability analysis.\n");
  BddRef T = B & R;
  // Either frontier running empty while T is empty proves the property: no new state can be
  // reached, or no new state can lead to a violation. Without initial states F is empty at once
  // and the result is true.
  for (int turn = 0; !O.is_false() && !F.is_false() && T.is_false(); ++turn) {
    log(fsm, "Begin of turn %d.\n", turn);
    if (bmc != nullptr && !go_on(fsm, O.get(), F.get(), R.get(), B.get(), turn))
      return hand_over(se, *bmc, F, O, cex ? cex_path : nullptr);
    if (direction(fsm, O.get(), F.get(), R.get(), B.get(), turn)) {
      // Only the frontier is expanded, because predecessors of older backward states are already
      // in B.
      BddRef B2 = B | McRef(fsm, BddFsm_get_preimage(fsm, O.get()));
      O = B2.minus(B);
      B = B2;
      se.backward.push_back(B);
      T = B & R;
      log(fsm, "Performed backward step.\n");
      log(fsm, "New bug diameter: %d.\n", static_cast<int>(se.backward.size()) - 1);
      log(fsm, "New bug frontier size: %d.\n", bdd_size(fsm->dd, O.get()));
    } else {
      BddRef R2 = R | McRef(fsm, BddFsm_get_image(fsm, F.get()));
      F = R2.minus(R);
      R = R2;
      se.forward.push_back(R);
      // Older forward states were already disjoint from B, so testing the new ones is enough. The
      // backward step tests against the whole of R, since its new states may touch any forward
      // layer.
      T = B & F;
      log(fsm, "Performed forward step.\n");
      log(fsm, "New diameter: %d.\n", static_cast<int>(se.forward.size()) - 1);
      log(fsm, "New frontier size: %d.\n", bdd_size(fsm->dd, F.get()));
    }
  }
  // An empty O says nothing about the forward search, so only an empty F marks the layers as the
  // full reachable set.
  const bool complete = F.is_false();
  /* At a fixpoint the last forward layer repeats the one before it. */
  if (complete && se.forward.size() > 1 && se.forward.back() == se.forward[se.forward.size() - 2])
    se.forward.pop_back();
  // Storing has to come before the trimming below, which would otherwise drop layers from the
  // cache.
  store_layers(se, complete);
  if (T.is_false()) return 1;
  if (cex) {
    /* The meeting point lies in the newest layers of both searches. */
    while (se.forward.size() > 1 && !(se.forward[se.forward.size() - 2] & T).is_false()) se.forward.pop_back();
    while (se.backward.size() > 1 && !(se.backward[se.backward.size() - 2] & T).is_false()) se.backward.pop_back();
    *cex_path = ag_alpha_path(se, T);
  }
  return 0;
}
