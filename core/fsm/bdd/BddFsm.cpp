// The BDD state machine: creation and copies, images, projections,
// reachable states by layers, fair state-input pairs, deadlocks and the
// synchronous product.
#include "core/fsm/bdd/BddFsm.h"


#include "core/cinit/opt.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

// The machine keeps no environment pointer of its own: options, logger and error manager are all
// reached through its DD manager.
VamorEnv* env_of(const BddFsm* self) { return self->dd->environment(); }
OptsHandler* opts_of(const BddFsm* self) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}
Logger* logger_of(const BddFsm* self) { return static_cast<Logger*>(VamorEnv_get_value(env_of(self), ENV_LOGGER)); }
bool verbose_gt(const BddFsm* self, int n) { return opt_verbose_level_gt(opts_of(self), n); }

// ref takes over the reference that comes with a handle and gives it back when the BddRef dies, so
// it fits results of functions that return a fresh handle. borrow takes an extra reference first
// and fits handles that belong to someone else, such as the machine's fields or the cache. Using
// ref on those would free them under their owner.
BddRef ref(const BddFsm* self, bdd_handle b) { return BddRef(self->dd, b); }
BddRef borrow(const BddFsm* self, bdd_handle b) { return BddRef::dup(self->dd, b); }

BddRef to_next(BddFsm_ptr self, const BddRef& b) {
  return ref(self, BddEnc_state_var_to_next_state_var(self->enc, b.get()));
}
BddRef to_current(BddFsm_ptr self, const BddRef& b) {
  return ref(self, BddEnc_next_state_var_to_state_var(self->enc, b.get()));
}

/* Processor time of the process in milliseconds. */
long cpu_time_ms() { return util_cpu_time(); }

}  // namespace

// The three BDDs are duplicated, so the caller still frees its own handles. The transition
// relation and the two fairness lists are stored as they come and are destroyed with the machine,
// so the caller gives them up here.
BddFsm_ptr BddFsm_create(BddEnc_ptr enc, bdd_handle init, bdd_handle invar_states, bdd_handle invar_inputs,
                         BddTrans_ptr trans, JusticeList_ptr justice, CompassionList_ptr compassion) {
  DdManager* dd = BddEnc_get_dd_manager(enc);
  BddFsm_ptr self = new BddFsm();
  self->dd = dd;
  self->symb_table = BaseEnc_get_symb_table(enc);
  self->enc = enc;
  self->init = bdd_dup(dd, init);
  self->invar = bdd_dup(dd, invar_states);
  self->input_constraints = bdd_dup(dd, invar_inputs);
  self->trans = trans;
  self->justice = justice;
  self->compassion = compassion;
  self->cache = BddFsmCache_create(dd);
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(dd->environment(), ENV_ERROR_MANAGER));
  // An empty initial set or an empty invariant only gives a warning. The machine is still built,
  // and its reachable set is then empty.
  if (bdd_is_false(dd, init)) ErrorMgr_warning_fsm_init_empty(errmgr);
  if (bdd_is_false(dd, invar_states)) ErrorMgr_warning_fsm_states_empty(errmgr);
  return self;
}

// The member-wise copy first shares every pointer; each part the machine owns is then replaced by
// a copy. A new owned field needs a line here as well as in BddFsm_destroy, or two machines would
// free the same object. Manager, encoder and symbol table are not owned and stay shared.
BddFsm_ptr BddFsm_copy(const BddFsm* self) {
  BddFsm_ptr res = new BddFsm(*self);
  res->init = bdd_dup(self->dd, self->init);
  res->invar = bdd_dup(self->dd, self->invar);
  res->input_constraints = bdd_dup(self->dd, self->input_constraints);
  res->trans = BddTrans_copy(self->trans);
  res->justice = FairnessList_copy(self->justice);
  res->compassion = FairnessList_copy(self->compassion);
  res->cache = BddFsmCache_soft_copy(self->cache);
  return res;
}

void BddFsm_destroy(BddFsm_ptr self) {
  if (self == nullptr) return;
  bdd_free(self->dd, self->init);
  bdd_free(self->dd, self->invar);
  bdd_free(self->dd, self->input_constraints);
  BddTrans_destroy(self->trans);
  FairnessList_destroy(self->justice);
  FairnessList_destroy(self->compassion);
  BddFsmCache_destroy(self->cache);
  delete self;
}

// The old cache goes before the other one is read, so other must be a different machine.
void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm* other, bool keep_family) {
  BddFsmCache_destroy(self->cache);
  self->cache = keep_family ? BddFsmCache_soft_copy(other->cache) : BddFsmCache_hard_copy(other->cache);
}

// The three BDD getters return a new reference that the caller frees. The getters after them hand
// out the machine's own objects, which the caller must not destroy.
bdd_handle BddFsm_get_init(const BddFsm* self) { return bdd_dup(self->dd, self->init); }
bdd_handle BddFsm_get_state_constraints(const BddFsm* self) { return bdd_dup(self->dd, self->invar); }
bdd_handle BddFsm_get_input_constraints(const BddFsm* self) { return bdd_dup(self->dd, self->input_constraints); }
BddTrans_ptr BddFsm_get_trans(const BddFsm* self) { return self->trans; }
JusticeList_ptr BddFsm_get_justice(const BddFsm* self) { return self->justice; }
CompassionList_ptr BddFsm_get_compassion(const BddFsm* self) { return self->compassion; }
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm* self) { return self->enc; }

/* ---- images */

bdd_handle BddFsm_get_forward_image(BddFsm_ptr self, bdd_handle states, bdd_handle constraint) {
  // The invariant is applied at both ends of the step. With steps 0->1 and 1->2 and the invariant
  // x < 2, the image of {0, 1} is first {1, 2} and then {1}. The image arrives in next-state
  // variables, so it is renamed before the invariant, which is over current ones, can cut it.
  BddRef src = borrow(self, states) & self->invar & self->input_constraints & constraint;
  BddRef img = ref(self, BddTrans_get_forward_image_state(self->trans, src.get()));
  return (to_current(self, img) & self->invar).release();
}

bdd_handle BddFsm_get_constrained_forward_image(BddFsm_ptr self, bdd_handle states, bdd_handle constraint) {
  return BddFsm_get_forward_image(self, states, constraint);
}

bdd_handle BddFsm_get_image(BddFsm_ptr self, bdd_handle states) {
  BddRef one(self->dd, bdd_true(self->dd));
  return BddFsm_get_forward_image(self, states, one.get());
}

bdd_handle BddFsm_get_forward_image_state_input(BddFsm_ptr self, bdd_handle states, bdd_handle constraint) {
  BddRef img = ref(self, BddFsm_get_forward_image(self, states, constraint));
  // Each successor is paired with the inputs that the input constraints allow. Whether such a pair
  // has a successor itself is not checked.
  return (img & self->input_constraints).release();
}

bdd_handle BddFsm_get_image_state_input(BddFsm_ptr self, bdd_handle states) {
  BddRef one(self->dd, bdd_true(self->dd));
  return BddFsm_get_forward_image_state_input(self, states, one.get());
}

bdd_handle BddFsm_get_backward_image(BddFsm_ptr self, bdd_handle states, bdd_handle constraint) {
  // The target states are cut to the invariant before they are renamed to next-state variables.
  // Input constraints and constraint come in after the renaming, because they speak of the step
  // being taken and of its source state; joined earlier, their state variables would be moved to
  // the target.
  BddRef nxt = to_next(self, borrow(self, states) & self->invar) & self->input_constraints & constraint;
  BddRef img = ref(self, BddTrans_get_backward_image_state(self->trans, nxt.get()));
  return (img & self->invar).release();
}

bdd_handle BddFsm_get_preimage(BddFsm_ptr self, bdd_handle states) {
  BddRef one(self->dd, bdd_true(self->dd));
  return BddFsm_get_backward_image(self, states, one.get());
}

bdd_handle BddFsm_get_backward_image_state_input(BddFsm_ptr self, bdd_handle states) {
  // Works as BddFsm_get_backward_image with no extra constraint, but the inputs are kept, so the
  // result says which input leads into the set from which state.
  BddRef nxt = to_next(self, borrow(self, states) & self->invar) & self->input_constraints;
  BddRef img = ref(self, BddTrans_get_backward_image_state_input(self->trans, nxt.get()));
  return (img & self->invar).release();
}

/* Pairs with a successor, cached: the right side of the strong image. */
static BddRef pairs_with_successor(BddFsm_ptr self) {
  // The cache owns the handle and callers get a reference of their own. Despite the field's name,
  // this is not the set that BddFsm_get_legal_state_input_pairs returns: that one is computed anew
  // at each call and can depend on the reachable states.
  if (self->cache->legal_state_input == nullptr) {
    BddRef one(self->dd, bdd_true(self->dd));
    self->cache->legal_state_input = BddFsm_get_backward_image_state_input(self, one.get());
  }
  return borrow(self, self->cache->legal_state_input);
}

bdd_handle BddFsm_get_strong_backward_image(BddFsm_ptr self, bdd_handle states) {
  // A pair belongs to the strong image when it has a successor and none of its successors lies
  // outside states. Say pair a leads to {1, 2}, b to {1} and c nowhere, and states is {1}. The
  // weak image of the complement is {a}; its negation still holds b and c, and the last
  // conjunction drops c, which would otherwise pass for want of successors.
  BddRef notstates = !borrow(self, states);
  BddRef weak = ref(self, BddFsm_get_backward_image_state_input(self, notstates.get()));
  return ((!weak) & pairs_with_successor(self)).release();
}

bdd_handle BddFsm_get_k_backward_image(BddFsm_ptr self, bdd_handle states, int k) {
  // Only the two ends of the k steps are constrained here: the targets by the mask and the
  // invariant before the renaming, the sources by the input constraints and the invariant
  // afterwards.
  BddRef mask(self->dd, BddEnc_get_state_frozen_vars_mask_bdd(self->enc));
  BddRef nxt = to_next(self, mask & states & self->invar);
  BddRef img = ref(self, BddTrans_get_k_backward_image_state_input(self->trans, nxt.get(), k));
  return (img & self->input_constraints & self->invar).release();
}

/* ---- projections */

bdd_handle BddFsm_states_inputs_to_states(BddFsm_ptr self, bdd_handle si) {
  // A state stays if at least one input is paired with it: (s1, i0), (s1, i1) and (s2, i0) give s1
  // and s2.
  BddRef cube(self->dd, BddEnc_get_input_vars_cube(self->enc));
  return bdd_forsome(self->dd, si, cube.get());
}

bdd_handle BddFsm_states_inputs_to_inputs(BddFsm_ptr self, bdd_handle si) {
  // Frozen variables have to be quantified away with the state variables, or the result would
  // still depend on them.
  BddRef cube(self->dd, BddEnc_get_state_frozen_vars_cube(self->enc));
  return bdd_forsome(self->dd, si, cube.get());
}

bdd_handle BddFsm_states_to_states_get_inputs(BddFsm_ptr self, bdd_handle from, bdd_handle to) {
  // Gives the inputs that label at least one step from some state of from to some state of to; an
  // input need not work for every pair of states.
  BddRef pairs = ref(self, BddFsm_get_backward_image_state_input(self, to)) & from;
  BddRef cube(self->dd, BddEnc_get_state_frozen_vars_cube(self->enc));
  return pairs.exists(cube.get()).release();
}

bdd_handle BddFsm_get_monolithic_trans(BddFsm_ptr self) {
  if (self->cache->monolithic_trans == nullptr)
    self->cache->monolithic_trans = BddTrans_get_monolithic_bdd(self->trans);
  return bdd_dup(self->dd, self->cache->monolithic_trans);
}

/* ---- reachable states */

bool BddFsm_expand_cached_reachable_states(BddFsm_ptr self, int k, int max_seconds) {
  // A k of -1 means no limit on the steps and a max_seconds of -1 none on the time. Returns true
  // once the fixpoint is reached; after a false return, a later call goes on from the layers
  // stored in the cache.
  BddFsmCache_ptr cache = self->cache;
  const long start = cpu_time_ms();
  const long limit = static_cast<long>(max_seconds) * 1000;
  // Layers are cumulative: layer i holds the states reachable in at most i steps, so the last one
  // is the whole set found so far.
  std::vector<BddRef> layers;  // first layer first
  BddRef reached, frontier;
  if (cache->layer_count < 1) {
    // An empty start set leaves no layer and an empty frontier. The loop is then skipped and the
    // search counts as completed with zero layers.
    reached = borrow(self, self->init) & self->invar;
    frontier = reached;
    if (!reached.is_false()) layers.push_back(reached);
  } else {
    if (cache->reachable_computed) return true;
    // Resuming takes references of its own to the cached layers, so they outlive the replacement
    // of the cache contents at the end. The frontier is rebuilt as what the last layer adds to the
    // one before it.
    for (bdd_handle b : cache->layers) layers.push_back(borrow(self, b));
    reached = layers.back();
    frontier = layers.size() > 1 ? reached.minus(layers[layers.size() - 2]) : reached;
  }
  Logger* logger = logger_of(self);
  if (verbose_gt(self, 1)) Logger_log(logger, "\ncomputing reachable state space\n");
  BddRef one(self->dd, bdd_true(self->dd));
  // The time is looked at only between steps, so a single long image computation can run past the
  // limit.
  while (!frontier.is_false() && k != 0 && (max_seconds == -1 || cpu_time_ms() - start < limit)) {
    // A negative k is not counted down and so never reaches the 0 that stops the loop.
    if (k > 0) --k;
    if (verbose_gt(self, 2))
      Logger_log(logger, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n",
                 static_cast<int>(layers.size()), bdd_size(self->dd, reached.get()),
                 bdd_size(self->dd, frontier.get()), BddFsm_count_states(self, reached.get()));
    // The image of the frontier is enough: successors of older states were added in earlier
    // iterations.
    BddRef img = ref(self, BddFsm_get_forward_image(self, frontier.get(), one.get()));
    BddRef prev = reached;
    reached = reached | img;
    if (verbose_gt(self, 2)) Logger_log(logger, "  forward step done, size = %d\n", bdd_size(self->dd, reached.get()));
    frontier = reached.minus(prev);
    if (verbose_gt(self, 2))
      Logger_log(logger, "  new frontier computed, size = %d\n", bdd_size(self->dd, frontier.get()));
    layers.push_back(reached);
  }
  // With init {0} and steps 0->1, 1->2, 2->2, the layers pushed are {0}, {0,1}, {0,1,2} and again
  // {0,1,2}, because the last step finds nothing new. Dropping the repeat leaves three layers,
  // which is the diameter reported.
  const bool completed = frontier.is_false();
  /* At the fixpoint the last layer repeats the one before it. */
  if (completed && !layers.empty() && layers.size() > 1 && layers.back() == layers[layers.size() - 2])
    layers.pop_back();
  std::vector<bdd_handle> last_first;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) last_first.push_back(it->get());
  // Stored also when a limit stopped the search, which is what lets the next call resume. The
  // handles passed are borrowed from layers, whose references end with this function.
  BddFsmCache_set_reachables(cache, last_first, static_cast<int>(layers.size()), completed);
  if (verbose_gt(self, 1)) Logger_log(logger, "done\n");
  return completed;
}

bool BddFsm_compute_reachable(BddFsm_ptr self, int k, int max_seconds, int* diameter) {
  BddFsm_expand_cached_reachable_states(self, k, max_seconds);
  // This is the true diameter only if the function returns true; otherwise it is the number of
  // layers found so far.
  if (diameter != nullptr) *diameter = self->cache->layer_count;
  return self->cache->reachable_computed;
}

bdd_handle BddFsm_get_reachable_states(BddFsm_ptr self) {
  // A set given from outside takes precedence, and no search is started for it.
  if (self->cache->given_reachable != nullptr) return bdd_dup(self->dd, self->cache->given_reachable);
  if (!self->cache->reachable_computed) BddFsm_expand_cached_reachable_states(self, -1, -1);
  // A completed search without layers means that no initial state satisfies the invariant.
  if (self->cache->layers.empty()) return bdd_false(self->dd);
  return bdd_dup(self->dd, self->cache->layers.back());
}

int BddFsm_get_diameter(BddFsm_ptr self) {
  if (!self->cache->reachable_computed) BddFsm_expand_cached_reachable_states(self, -1, -1);
  return self->cache->layer_count;
}

// Turns the cumulative layers into rings, the states first reached at step i. From {0}, {0,1},
// {0,1,2}, index 2 gives {2}. An index out of range gives the empty set, not an error.
bdd_handle BddFsm_get_reachable_layer(BddFsm_ptr self, int i) {
  if (!self->cache->reachable_computed) BddFsm_expand_cached_reachable_states(self, -1, -1);
  const auto& layers = self->cache->layers;
  if (i < 0 || i >= static_cast<int>(layers.size())) return bdd_false(self->dd);
  if (i == 0) return bdd_dup(self->dd, layers[0]);
  return borrow(self, layers[i]).minus(borrow(self, layers[i - 1])).release();
}

// Looks for the first ring that meets the states, or with containing the first that holds all of
// them. For rings {0}, {1}, {2} and states {1, 2} the first question gives 1 and the second -1, as
// no single ring holds both. States outside the invariant are dropped beforehand.
static int first_layer_such_that(BddFsm_ptr self, bdd_handle states, bool containing) {
  BddRef s = borrow(self, states) & self->invar;
  const int n = BddFsm_get_diameter(self);
  for (int i = 0; i < n; ++i) {
    BddRef layer = ref(self, BddFsm_get_reachable_layer(self, i));
    if (containing ? s.leq(layer) : !(layer & s).is_false()) return i;
  }
  return -1;
}

int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_handle states) {
  return first_layer_such_that(self, states, false);
}
int BddFsm_get_ring_index_of_states(BddFsm_ptr self, bdd_handle states) {
  return first_layer_such_that(self, states, true);
}

// The array handed out is the cache's own storage: the caller frees neither it nor its BDDs, and
// it must not be used after the layers change. If there are none, the pointer is null.
bool BddFsm_get_cached_reachable_states(BddFsm_ptr self, bdd_handle** layers, int* count) {
  *layers = self->cache->layers.empty() ? nullptr : self->cache->layers.data();
  *count = self->cache->layer_count;
  return self->cache->reachable_computed;
}

void BddFsm_set_cached_reachable_states(BddFsm_ptr self, const std::vector<bdd_handle>& last_first, int count,
                                        bool completed) {
  BddFsmCache_set_reachables(self->cache, last_first, count, completed);
}

bool BddFsm_reachable_states_computed(const BddFsm* self) { return self->cache->reachable_computed; }
bool BddFsm_has_given_reachable_states(const BddFsm* self) { return self->cache->given_reachable != nullptr; }
// BddFsm_get_reachable_states prefers this set to the computed one. Diameter and rings read the
// computed layers instead.
void BddFsm_set_reachable_states(BddFsm_ptr self, bdd_handle states) {
  BddFsmCache_set_reachable_states(self->cache, states);
}

void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool share, bool force) {
  if (!other->cache->reachable_computed && force) BddFsm_expand_cached_reachable_states(other, -1, -1);
  // A cache shared with other machines is replaced by a private hard copy first, so that the
  // states copied in below do not show up in those machines. With share set, that is accepted.
  if (!share && *self->cache->rc > 1) {
    BddFsmCache_ptr copy = BddFsmCache_hard_copy(self->cache);
    BddFsmCache_destroy(self->cache);
    self->cache = copy;
  }
  BddFsmCache_copy_reachable_states(self->cache, other->cache);
}

/* ---- fairness */

static BddRef reachable_ref(BddFsm_ptr self) { return ref(self, BddFsm_get_reachable_states(self)); }

bdd_handle BddFsm_get_legal_state_input_pairs(BddFsm_ptr self, bool reverse) {
  // Without the option the start set is TRUE, which avoids a reachability computation.
  BddRef p = opt_use_reachable_states(opts_of(self)) ? reachable_ref(self) : BddRef(self->dd, bdd_true(self->dd));
  if (reverse) return BddFsm_get_image_state_input(self, p.get());
  return BddTrans_get_backward_image_state_input(self->trans, p.get());
}

static BddRef fair_step(BddFsm_ptr self, const BddRef& b, bool reverse) {
  BddRef r;
  if (reverse) {
    r = ref(self, BddFsm_get_image_state_input(self, b.get()));
  } else {
    // The inputs are projected away because those of b belong to the later step, while the
    // backward image yields the inputs of the earlier one. The reverse direction passes the pairs
    // unchanged, since there the input belongs to the step being taken.
    BddRef states = ref(self, BddFsm_states_inputs_to_states(self, b.get()));
    r = ref(self, BddFsm_get_backward_image_state_input(self, states.get()));
  }
  if (opt_use_reachable_states(opts_of(self))) r &= reachable_ref(self);
  return r;
}

/* Emerson-Lei over state-input pairs: the greatest set Z of legal pairs
   such that, for every justice set J, some path of steps inside Z reaches
   a pair of Z in J, and from which a step stays in the set. */
static BddRef fair_pairs(BddFsm_ptr self, bool reverse) {
  const bool use_reach = opt_use_reachable_states(opts_of(self));
  BddRef legal = ref(self, BddFsm_get_legal_state_input_pairs(self, reverse));
  if (use_reach) legal &= reachable_ref(self);
  Logger* logger = logger_of(self);
  if (verbose_gt(self, 1))
    Logger_log(logger, reverse ? "Computing the set of reverse fair <state>x<input> pairs\n"
                               : "Computing the set of fair <state>x<input> pairs\n");
  // z starts as the full set and old as the empty one, so the loop runs at least once. Each round
  // only conjoins to z, so z can only shrink and the loop ends.
  BddRef z(self->dd, bdd_true(self->dd)), old(self->dd, bdd_false(self->dd));
  int n = 0;
  while (z != old) {
    if (verbose_gt(self, 5))
      Logger_log(logger, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", n,
                 BddFsm_count_states_inputs(self, z.get()), bdd_size(self->dd, z.get()));
    ++n;
    old = z;
    // With no justice set, acc stays z, and the loop finds the pairs from which steps can go on
    // forever.
    BddRef acc = z;
    for (FairnessListIterator_ptr it = FairnessList_begin(self->justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      // Take steps 0->1, 1->1 and 0->2, legal {0, 1} and the one justice set {1}. In the first
      // round y starts as {1}, grows by its predecessors to {0, 1} and then stops growing.
      // Stepping back from {0, 1} gives {0, 1} again, so z becomes {0, 1}, and the second round
      // confirms it.
      BddRef y = z & it->p;
      if (use_reach) y &= reachable_ref(self);
      BddRef f = y;
      int j = 0;
      while (!f.is_false()) {
        if (verbose_gt(self, 5))
          Logger_log(logger, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", j,
                     BddFsm_count_states_inputs(self, y.get()), bdd_size(self->dd, y.get()));
        ++j;
        BddRef e = legal & fair_step(self, f, reverse);
        BddRef y2 = y | e;
        // Only the pairs just added are stepped from in the next turn; predecessors of the others
        // are in y already.
        f = y2.minus(y);
        y = y2;
      }
      // After the loop over the justice sets, acc holds the pairs of z that can reach each of
      // them.
      acc &= y;
    }
    z = z & fair_step(self, acc, reverse) & legal;
  }
  if (verbose_gt(self, 1)) Logger_log(logger, "done\n");
  return z;
}

bdd_handle BddFsm_get_fair_state_input_pairs(BddFsm_ptr self) {
  // release passes the reference to the cache, which keeps it; the caller gets a duplicate to
  // free. The other cached sets below follow the same pattern.
  if (self->cache->fair_state_input_pairs == nullptr)
    self->cache->fair_state_input_pairs = fair_pairs(self, false).release();
  return bdd_dup(self->dd, self->cache->fair_state_input_pairs);
}

bdd_handle BddFsm_get_revfair_state_input_pairs(BddFsm_ptr self) {
  if (self->cache->revfair_state_input_pairs == nullptr)
    self->cache->revfair_state_input_pairs = fair_pairs(self, true).release();
  return bdd_dup(self->dd, self->cache->revfair_state_input_pairs);
}

bdd_handle BddFsm_get_fair_states(BddFsm_ptr self) {
  if (self->cache->fair_states == nullptr) {
    BddRef pairs = ref(self, BddFsm_get_fair_state_input_pairs(self));
    self->cache->fair_states = BddFsm_states_inputs_to_states(self, pairs.get());
  }
  return bdd_dup(self->dd, self->cache->fair_states);
}

bdd_handle BddFsm_get_revfair_states(BddFsm_ptr self) {
  if (self->cache->revfair_states == nullptr) {
    BddRef pairs = ref(self, BddFsm_get_revfair_state_input_pairs(self));
    self->cache->revfair_states = BddFsm_states_inputs_to_states(self, pairs.get());
  }
  return bdd_dup(self->dd, self->cache->revfair_states);
}

// Each state of the set has to be fair, so the empty set passes.
bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_handle states) {
  BddRef fair = ref(self, BddFsm_get_fair_states(self));
  return bdd_is_included(self->dd, states, fair.get());
}

/* ---- totality and deadlocks */

bdd_handle BddFsm_get_not_successor_states(BddFsm_ptr self) {
  if (self->cache->not_successor_states == nullptr) {
    BddRef one(self->dd, bdd_true(self->dd));
    // The preimage of all states holds those with some allowed successor. Its complement also
    // contains states that break the invariant, which the next line removes.
    BddRef pre = ref(self, BddFsm_get_backward_image(self, one.get(), one.get()));
    self->cache->not_successor_states = ((!pre) & self->invar).release();
  }
  return bdd_dup(self->dd, self->cache->not_successor_states);
}

// Totality looks at all states of the invariant, deadlock freedom only at reachable ones. A
// machine whose only state without successor is unreachable is therefore not total, yet deadlock
// free.
bool BddFsm_is_total(BddFsm_ptr self) { return ref(self, BddFsm_get_not_successor_states(self)).is_false(); }

bdd_handle BddFsm_get_deadlock_states(BddFsm_ptr self) {
  if (self->cache->deadlock_states == nullptr) {
    BddRef ns = ref(self, BddFsm_get_not_successor_states(self));
    self->cache->deadlock_states = (reachable_ref(self) & ns).release();
  }
  return bdd_dup(self->dd, self->cache->deadlock_states);
}

bool BddFsm_is_deadlock_free(BddFsm_ptr self) { return ref(self, BddFsm_get_deadlock_states(self)).is_false(); }

/* ---- product */

void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm* other, bdd_handle,
                                                     bdd_handle, bdd_handle) {
  // The conjunctions replace self's handles in place, while other's BDDs are only read. The three
  // cube arguments are ignored.
  bdd_and_accumulate(self->dd, &self->init, other->init);
  bdd_and_accumulate(self->dd, &self->invar, other->invar);
  BddTrans_apply_synchronous_product(self->trans, other->trans);
  JusticeList_apply_synchronous_product(self->justice, other->justice);
  CompassionList_apply_synchronous_product(self->compassion, other->compassion);
  // The cached sets were computed for the machine before the product. The reset works on a private
  // hard copy, so machines sharing the old cache keep their results.
  BddFsmCache_ptr copy = BddFsmCache_hard_copy(self->cache);
  BddFsmCache_reset_not_reachable(copy);
  BddFsmCache_destroy(self->cache);
  self->cache = copy;
}

void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm* other) {
  BddFsm_apply_synchronous_product_custom_varsets(self, other, nullptr, nullptr, nullptr);
}

/* ---- counting */

static int state_frozen_bits(const BddFsm* self) {
  // The encoder's number of state bits takes in the next-state copies, hence the halving; frozen
  // variables have no such copy. With 3 state bits and 1 frozen bit this is 6 / 2 + 1 = 4.
  return BddEnc_get_state_vars_num(self->enc) / 2 + BddEnc_get_frozen_vars_num(self->enc);
}

// The set must depend on current state and frozen variables only. With the 4 bits of that example,
// TRUE counts 16 states; a double keeps very large counts only approximately.
double BddFsm_count_states(const BddFsm* self, bdd_handle states) {
  return bdd_count_minterm(self->dd, states, state_frozen_bits(self));
}

double BddFsm_count_states_inputs(const BddFsm* self, bdd_handle pairs) {
  // Input bits are added to the width: with 2 of them in that example, TRUE counts 64 pairs.
  return bdd_count_minterm(self->dd, pairs, state_frozen_bits(self) + BddEnc_get_input_vars_num(self->enc));
}

/* The symbol table of a machine, for the property package. */
SymbTable_ptr prop_bdd_fsm_symb_table(BddFsm_ptr fsm) { return fsm->symb_table; }
