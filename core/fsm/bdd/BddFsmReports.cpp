// Reports on the BDD state machine: totality and deadlocks, reachable and
// fair states, statistics, and the options forward Emerson-Lei needs.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/operators/AddArray.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Prints what is known about a BDD machine and manages the option settings that forward
// Emerson-Lei depends on. The set reports share one pattern: fetch a derived set from the machine,
// intersect it with the encoding's mask, count it against the mask's own count, and list the
// members on request. The machine check goes from cheap emptiness tests to totality and then, if
// permitted, to deadlocks. Option handling is a set and restore pair linked by a small saved
// array. The dump gathers the selected sets and an optional expression into one array of ADDs and
// writes it as a graph.
const double kLn2 = 0.6931471805599453;
const char* const kHashes70 = "######################################################################\n";
const char* const kHashes58 = "##########################################################\n";

VamorEnv* env_of(const BddFsm* self) { return self->dd->environment(); }
OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr* streams_of(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// Gives the exponent shown beside a count: 8 yields 3. An empty set yields minus infinity, which
// is printed as such.
double log2_of(double n) { return std::log(n) / kLn2; }

/* One state of a set over every variable of the default class's layers. */
void bdd_fsm_print_one_state(BddFsm_ptr self, bdd_handle states, OStream* out) {
  array_t* layers = SymbTable_get_class_layer_names(self->symb_table, nullptr);
  NodeList_ptr vars = SymbTable_get_layers_vars(self->symb_table, layers);
  BddRef s(self->dd, BddEnc_pick_one_state(self->enc, states));
  // The variable list is given to the begin call and must outlive the matching end call, so it is
  // destroyed last.
  BddEnc_print_bdd_begin(self->enc, vars, false);
  BddEnc_print_bdd(self->enc, s.get(), nullptr, out, nullptr);
  BddEnc_print_bdd_end(self->enc);
  NodeList_destroy(vars);
}

/* The state and frozen variables of the committed layers, bits left out. */
NodeList_ptr committed_state_vars(BddFsm_ptr self) {
  const auto& names = BaseEnc_get_committed_layer_names(self->enc);
  array_t* layers = array_alloc(const char*, 0);
  for (const char* n : names) array_insert_last(const char*, layers, n);
  NodeList_ptr all = SymbTable_get_layers_state_frozen_vars(self->symb_table, layers);
  array_free(layers);
  NodeList_ptr vars = NodeList_create();
  ListIter_ptr it;
  NODE_LIST_FOREACH(all, it) {
    node_ptr v = NodeList_elem_at(all, it);
    // Only whole variables are kept, so a formula printed over this list is phrased in the model's
    // variables and not in their encoding bits.
    if (!BoolEnc_is_var_bit(v)) NodeList_append(vars, v);
  }
  NodeList_destroy(all);
  return vars;
}

}  // namespace

void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines,
                                        bool print_formula, OStream* file) {
  BddRef mask(self->dd, BddEnc_get_state_frozen_vars_mask_bdd(self->enc));
  // The set is fetched before the computed flag is tested, so layers that the fetch leaves in the
  // cache are taken into account by that test.
  BddRef reached = BddRef(self->dd, BddFsm_get_reachable_states(self)) & mask;
  if (BddFsm_reachable_states_computed(self))
    OStream_printf(file, "system diameter: %d\n", self->cache->layer_count);
  else
    OStream_printf(file, "system diameter: N/A\n");
  // Both counts are over state and frozen variables. With 8 states reached out of 16 the line
  // reads "8 (2^3) out of 16 (2^4)".
  const double n = BddFsm_count_states(self, reached.get()), total = BddFsm_count_states(self, mask.get());
  OStream_printf(file, "reachable states: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), total, log2_of(total));
  // Listing the states wins over the formula when both are requested, and print_defines matters
  // only for the listing.
  if (print_states) {
    BddEnc_print_set_of_states(self->enc, reached.get(), false, print_defines, nullptr, file, nullptr);
  } else if (print_formula) {
    NodeList_ptr vars = committed_state_vars(self);
    OStream_printf(file, "\nFORMULA = \n");
    BddEnc_print_bdd_wff(self->enc, reached.get(), vars, false, false, 0, file);
    NodeList_destroy(vars);
  }
}

int BddFsm_print_reachable_states(BddFsm_ptr self, VamorEnv* env, OStream* file, bool print_states,
                                  bool print_defines, bool print_formula) {
  OptsHandler* opts = opts_of(env);
  // Both options remain set after the call returns.
  set_forward_search(opts);
  set_print_reachable(opts);
  OStream_printf(file, "%s", kHashes70);
  BddFsm_ptr fsm = static_cast<BddFsm_ptr>(VamorEnv_get_value(env, ENV_BDD_FSM));
  // The machine registered in the environment takes precedence; self is used only when none is
  // registered.
  BddFsm_print_reachable_states_info(fsm != nullptr ? fsm : self, print_states, print_defines, print_formula, file);
  OStream_printf(file, "%s", kHashes70);
  return 0;
}

void BddFsm_print_fair_states_info(BddFsm_ptr self, bool verbose, OStream* file) {
  BddRef mask(self->dd, BddEnc_get_state_frozen_vars_mask_bdd(self->enc));
  BddRef fair = BddRef(self->dd, BddFsm_get_fair_states(self)) & mask;
  const double n = BddFsm_count_states(self, fair.get()), total = BddFsm_count_states(self, mask.get());
  OStream_printf(file, "fair states: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), total, log2_of(total));
  if (verbose) BddEnc_print_set_of_states(self->enc, fair.get(), false, true, nullptr, file, nullptr);
}

void BddFsm_print_fair_state_input_pairs_info(BddFsm_ptr self, bool verbose, OStream* file) {
  // Inputs are part of these sets, so the mask and the counting function must both be the
  // state-input versions. Mixing in the state-only ones would give counts over different
  // variables.
  BddRef mask(self->dd, BddEnc_get_state_frozen_input_vars_mask_bdd(self->enc));
  BddRef fair = BddRef(self->dd, BddFsm_get_fair_state_input_pairs(self)) & mask;
  const double n = BddFsm_count_states_inputs(self, fair.get());
  const double total = BddFsm_count_states_inputs(self, mask.get());
  OStream_printf(file, "Fair state-input pairs: %g (2^%g) out of %g (2^%g)\n", n, log2_of(n), total,
                 log2_of(total));
  if (verbose) BddEnc_print_set_of_trans(self->enc, fair.get(), false, nullptr, file, nullptr);
}

// Prints a report between two rules of hashes. The report is passed as a function so that the
// state and the transition commands share the frame; the result is always 0.
static int print_framed(BddFsm_ptr self, VamorEnv* env, bool verbose,
                        void (*info)(BddFsm_ptr, bool, OStream*)) {
  StreamMgr* streams = streams_of(env);
  std::fprintf(StreamMgr_get_output_stream(streams), "%s", kHashes70);
  info(self, verbose, StreamMgr_get_output_ostream(streams));
  std::fprintf(StreamMgr_get_output_stream(streams), "%s", kHashes70);
  return 0;
}

int BddFsm_print_fair_states(BddFsm_ptr self, VamorEnv* env, bool verbose) {
  return print_framed(self, env, verbose, BddFsm_print_fair_states_info);
}

int BddFsm_print_fair_transitions(BddFsm_ptr self, VamorEnv* env, bool verbose) {
  return print_framed(self, env, verbose, BddFsm_print_fair_state_input_pairs_info);
}

// The figures are BDD node counts, which measure the size of the representation and not the number
// of states. Null members are skipped.
void BddFsm_print_info(BddFsm_ptr self, OStream* file) {
  OStream_printf(file, "Statistics on BDD FSM machine.\n");
  if (self->init != nullptr)
    OStream_printf(file, "BDD nodes representing init set of states: %d\n", bdd_size(self->dd, self->init));
  if (self->invar != nullptr)
    OStream_printf(file, "BDD nodes representing state constraints: %d\n", bdd_size(self->dd, self->invar));
  if (self->input_constraints != nullptr)
    OStream_printf(file, "BDD nodes representing input constraints: %d\n",
                   bdd_size(self->dd, self->input_constraints));
  // The transition summary goes straight to the underlying FILE, so text still buffered in the
  // wrapper has to be flushed first to keep the output in order.
  OStream_flush(file);
  BddTrans_print_short_info(self->trans, OStream_get_stream(file));
}

// Warns about empty constraint sets, then reports on states without successors. It only prints: no
// result is returned, and an empty set does not stop the later checks.
void BddFsm_check_machine(BddFsm_ptr self) {
  VamorEnv* env = env_of(self);
  OptsHandler* opts = opts_of(env);
  ErrorMgr* errmgr = errmgr_of(env);
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Checking totality and deadlock states.\n");
  if (bdd_is_false(self->dd, self->init)) ErrorMgr_warning_fsm_init_empty(errmgr);
  if (bdd_is_false(self->dd, self->invar)) ErrorMgr_warning_fsm_states_empty(errmgr);
  BddRef fair(self->dd, BddFsm_get_fair_state_input_pairs(self));
  // At most one fairness warning is given. If there are no fair pairs at all, the second one would
  // add nothing, and if init is empty its intersection with the fair pairs is trivially empty and
  // has already been reported by the init warning.
  if (fair.is_false()) {
    ErrorMgr_warning_fsm_fairness_empty(errmgr);
  } else if (!bdd_is_false(self->dd, self->init) && (fair & self->init).is_false()) {
    ErrorMgr_warning_fsm_init_and_fairness_empty(errmgr);
  }
  FILE* out = StreamMgr_get_output_stream(streams_of(env));
  BddRef ns(self->dd, BddFsm_get_not_successor_states(self));
  // When no state lacks a successor there can be no deadlock, so the function ends here without
  // needing the reachable states.
  if (ns.is_false()) {
    std::fprintf(out, "\n%s", kHashes58);
    std::fprintf(out, "The transition relation is total: No deadlock state exists\n");
    std::fprintf(out, "%s", kHashes58);
    return;
  }
  std::fprintf(out, "\n%s", kHashes58);
  std::fprintf(out, "The transition relation is not total. A state without\n");
  std::fprintf(out, "successors is:\n");
  bdd_fsm_print_one_state(self, ns.get(), StreamMgr_get_output_ostream(streams_of(env)));
  // A state without successors is a deadlock only if it can be reached. That question is pursued
  // only when the reachable states are already there or the options allow their use; otherwise
  // just a note is printed. If s3 alone lacks a successor and only s0 and s1 are reachable, the
  // deadlock set is empty and the machine is reported deadlock-free.
  if (BddFsm_reachable_states_computed(self) || opt_use_reachable_states(opts)) {
    BddRef dl(self->dd, BddFsm_get_deadlock_states(self));
    if (dl.is_false()) {
      std::fprintf(out, "However, all the states without successors are\n");
      std::fprintf(out, "non-reachable, so the machine is deadlock-free.\n");
    } else {
      std::fprintf(out, "The transition relation is not deadlock-free.\n");
      std::fprintf(out, "A deadlock state is:\n");
      bdd_fsm_print_one_state(self, dl.get(), StreamMgr_get_output_ostream(streams_of(env)));
    }
  } else {
    std::fprintf(out, "NOTE: No-successor states could be non-reachable, so\n");
    std::fprintf(out, "      the machine could still be deadlock-free.\n");
    std::fprintf(out, "      Reachable states have to be computed to check this.\n");
  }
  std::fprintf(out, "%s", kHashes58);
}

/* ---- forward Emerson-Lei */

const char* BddFsm_EL_algorithm_to_string(int code) {
  switch (code) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD: return "EL_bwd";
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD: return "EL_fwd";
    default: return "Unknown";
  }
}

// The match is exact and case-sensitive. Null and unknown names give -1, including the "Unknown"
// that the opposite conversion returns for a bad code.
int BddFsm_EL_algorithm_from_string(const char* text) {
  if (text == nullptr) return -1;
  if (std::strcmp(text, "EL_bwd") == 0) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD;
  if (std::strcmp(text, "EL_fwd") == 0) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  return -1;
}

void BddFsm_print_EL_algorithms(FILE* file) {
  std::fprintf(file, "The available algorithms are: ");
  std::fprintf(file, "%s ", "EL_bwd");
  std::fprintf(file, "%s ", "EL_fwd");
  std::fprintf(file, "\n");
}

// Tests only the options selected in flags: 5 (1 + 4) checks forward_search and
// use_reachable_states. Nothing is changed, and with verbose false the answer is given silently.
bool BddFsm_check_el_fwd_options(VamorEnv* env, int flags, bool verbose) {
  OptsHandler* opts = opts_of(env);
  FILE* err = StreamMgr_get_error_stream(streams_of(env));
  bool ok = true;
  // Records the failure without returning, so one call reports every unmet requirement.
  auto fail = [&](const char* msg) {
    ok = false;
    if (verbose) std::fprintf(err, "%s", msg);
  };
  if ((flags & BDD_EL_FWD_FORWARD_SEARCH) && !opt_forward_search(opts))
    fail("Forward Emerson-Lei must be used with option forward_search enabled.\n");
  if ((flags & BDD_EL_FWD_LTL_TABLEAU_FORWARD_SEARCH) && !opt_ltl_tableau_forward_search(opts))
    fail("Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n");
  if ((flags & BDD_EL_FWD_USE_REACHABLE_STATES) && !opt_use_reachable_states(opts))
    fail("Forward Emerson-Lei must be used with option use_reachable_states enabled.\n");
  // The polarity is reversed for this bit: the requirement fails when counterexamples are on.
  if ((flags & BDD_EL_FWD_COUNTER_EXAMPLES) && opt_counter_examples(opts))
    fail("Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented yet).\n");
  return ok;
}

// Switches the selected options to what the algorithm requires and returns their former values.
// The caller owns the array and must pass it to the restore function with the same flags.
unsigned char* BddFsm_set_el_fwd_options(VamorEnv* env, int flags) {
  OptsHandler* opts = opts_of(env);
  // The check runs only at a verbose level above 0, since here it serves to print messages; the
  // options are set either way.
  if (opt_verbose_level_gt(opts, 0) && !BddFsm_check_el_fwd_options(env, flags, true))
    std::fprintf(StreamMgr_get_error_stream(streams_of(env)),
                 "Temporarily (un)setting options as required for forward Emerson-Lei.\n");
  // One slot per flag bit, in bit order, starting at zero. Slots of unselected options stay 0,
  // which does not mean that those options were off.
  unsigned char* saved = new unsigned char[4]();
  if (flags & BDD_EL_FWD_FORWARD_SEARCH) {
    // The old value has to be read before the option is set, or the restore would bring back the
    // forced value.
    saved[0] = opt_forward_search(opts);
    set_forward_search(opts);
  }
  if (flags & BDD_EL_FWD_LTL_TABLEAU_FORWARD_SEARCH) {
    saved[1] = opt_ltl_tableau_forward_search(opts);
    set_ltl_tableau_forward_search(opts);
  }
  if (flags & BDD_EL_FWD_USE_REACHABLE_STATES) {
    saved[2] = opt_use_reachable_states(opts);
    set_use_reachable_states(opts);
  }
  if (flags & BDD_EL_FWD_COUNTER_EXAMPLES) {
    saved[3] = opt_counter_examples(opts);
    unset_counter_examples(opts);
  }
  return saved;
}

// Undoes the set function. With flags 9 and saved values 0 and 1 in slots 0 and 3, it unsets
// forward_search, sets counter_examples and touches nothing else. Extra bits in flags would read a
// zero slot and switch those options off.
void BddFsm_restore_el_fwd_options(VamorEnv* env, int flags, unsigned char* saved) {
  OptsHandler* opts = opts_of(env);
  auto put = [&](int bit, int i, bool (*set)(OptsHandler_ptr), bool (*unset)(OptsHandler_ptr)) {
    if (flags & bit) (saved[i] ? set : unset)(opts);
  };
  put(BDD_EL_FWD_FORWARD_SEARCH, 0, set_forward_search, unset_forward_search);
  put(BDD_EL_FWD_LTL_TABLEAU_FORWARD_SEARCH, 1, set_ltl_tableau_forward_search, unset_ltl_tableau_forward_search);
  put(BDD_EL_FWD_USE_REACHABLE_STATES, 2, set_use_reachable_states, unset_use_reachable_states);
  put(BDD_EL_FWD_COUNTER_EXAMPLES, 3, set_counter_examples, unset_counter_examples);
  // The array is consumed, so each saved array can be restored once only.
  delete[] saved;
}

// Writes the chosen sets and the expression as one dot graph. Returns 0 on success and 1
// otherwise. The label must be a valid string whenever the expression yields ADDs.
int BddFsm_dump_fsm(BddFsm_ptr self, VamorEnv* env, node_ptr expr, const char* label, bool init, bool invar,
                    bool trans, bool fair, bool reachables, FILE* out) {
  BddFsm_ptr fsm = static_cast<BddFsm_ptr>(VamorEnv_get_value(env, ENV_BDD_FSM));
  if (fsm == nullptr) fsm = self;
  DdManager* dd = fsm->dd;
  // Evaluating the expression can give several ADDs; each becomes a separate root in the graph.
  AddArray_ptr expr_adds = expr != nullptr ? BddEnc_eval(fsm->enc, expr, nullptr) : nullptr;
  std::vector<std::pair<const char*, BddRef>> sets;
  if (init) sets.emplace_back("Init", BddRef(dd, BddFsm_get_init(fsm)));
  if (invar) sets.emplace_back("Invar", BddRef(dd, BddFsm_get_state_constraints(fsm)));
  if (trans) sets.emplace_back("Trans", BddRef(dd, BddFsm_get_monolithic_trans(fsm)));
  if (fair) sets.emplace_back("Fair", BddRef(dd, BddFsm_get_fair_states(fsm)));
  if (reachables) sets.emplace_back("Reachables", BddRef(dd, BddFsm_get_reachable_states(fsm)));
  const int nexpr = expr_adds != nullptr ? AddArray_get_size(expr_adds) : 0;
  // Sets come first and expression parts after them. With 2 sets and 3 parts the array has 5
  // slots, and part j goes to slot 2 + j. Labels are appended in the same order, so equal indices
  // belong together.
  const int n = static_cast<int>(sets.size()) + nexpr;
  AddArray_ptr all = AddArray_create(n);
  std::vector<std::string> labels;
  for (size_t i = 0; i < sets.size(); ++i) {
    AddArray_set_n(all, static_cast<int>(i), bdd_to_01_add(dd, sets[i].second.get()));
    labels.emplace_back(sets[i].first);
  }
  const int width = nexpr > 0 ? static_cast<int>(std::log10(static_cast<double>(nexpr))) : 0;
  for (int j = 0; j < nexpr; ++j) {
    // The extra 9 characters cover the brackets, the terminator and the last digit. For label "e"
    // and 12 parts the width is 1 and the buffer 11, while "e[11]" needs 6.
    std::vector<char> buf(std::strlen(label) + width + 9);
    const int w = std::snprintf(buf.data(), buf.size(), "%s[%0*d]", label, width, j);
    if (w < 0) Utils_buffer_write_error("core/fsm/bdd/BddFsm", __LINE__, "BddFsm_dump_fsm");
    if (static_cast<size_t>(w) >= buf.size()) Utils_buffer_overflow("core/fsm/bdd/BddFsm", __LINE__, "BddFsm_dump_fsm");
    // A new reference is stored because both arrays are destroyed below and each releases its own
    // elements.
    AddArray_set_n(all, static_cast<int>(sets.size()) + j, add_dup(dd, AddArray_get_n(expr_adds, j)));
    labels.emplace_back(buf.data());
  }
  std::vector<const char*> names;
  // The pointers are collected only once labels has stopped growing; a later append could move the
  // strings and leave them dangling.
  for (const std::string& l : labels) names.push_back(l.c_str());
  const int res = BddEnc_dump_addarray_dot(fsm->enc, all, names.data(), out) == 0 ? 0 : 1;
  AddArray_destroy(dd, all);
  if (expr_adds != nullptr) AddArray_destroy(dd, expr_adds);
  return res;
}
