// The candidates offered in an interactive simulation step.
#include <cstdlib>

#include "core/fsm/bdd/BddFsm.h"
#include "core/simulate/simulate.h"
#include "core/simulate/simulateInt.h"
#include "core/utils/OStream.h"

using namespace simulate_int;

namespace {

/* Whether the layers of the symbol table's default class have input
   variables. */
bool model_has_inputs(BddEnc* enc) {
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers == nullptr) return BddEnc_get_input_vars_num(enc) > 0;
  NodeList_ptr inputs = SymbTable_get_layers_input_vars(st, layers);
  const bool any = !NodeList_is_empty(inputs);
  NodeList_destroy(inputs);
  return any;
}

bool has_state_vars(BddEnc* enc) { return BddEnc_get_state_vars_num(enc) + BddEnc_get_frozen_vars_num(enc) > 0; }

}  // namespace

SimulateStates_ptr SimulateStates_create(BddFsm* fsm, BddEnc* enc, bdd_handle from, bdd_handle states, int count) {
  DdManager* dd = BddEnc_get_dd_manager(enc);
  SimulateStates_ptr self = new SimulateStates();
  self->enc = enc;
  self->dd = dd;
  self->from = from != nullptr ? bdd_dup(dd, from) : nullptr;
  if (count < 0) count = 0;
  if (!has_state_vars(enc)) {
    self->states.push_back(bdd_true(dd));
  } else if (count > 0) {
    self->states.assign(static_cast<size_t>(count), nullptr);
    if (BddEnc_pick_all_terms_states(enc, states, self->states.data(), count) != 0) self->states.clear();
  }
  if (from != nullptr) {
    self->hasInputs = model_has_inputs(enc);
    self->inputs.resize(self->states.size());
    if (self->hasInputs) {
      for (size_t i = 0; i < self->states.size(); ++i) {
        bdd_handle in = BddFsm_states_to_states_get_inputs(fsm, from, self->states[i]);
        bdd_handle masked = BddEnc_apply_input_vars_mask_bdd(enc, in);
        const int n = static_cast<int>(BddEnc_count_inputs_of_bdd(enc, masked));
        std::vector<bdd_handle>& list = self->inputs[i];
        list.assign(static_cast<size_t>(n > 0 ? n : 0), nullptr);
        if (n > 0 && BddEnc_pick_all_terms_inputs(enc, masked, list.data(), n) != 0) list.clear();
        bdd_free(dd, masked);
        bdd_free(dd, in);
      }
    }
  }
  return self;
}

void SimulateStates_destroy(SimulateStates_ptr self) {
  if (self == nullptr) return;
  for (bdd_handle b : self->states)
    if (b != nullptr) bdd_free(self->dd, b);
  for (auto& l : self->inputs)
    for (bdd_handle b : l)
      if (b != nullptr) bdd_free(self->dd, b);
  if (self->from != nullptr) bdd_free(self->dd, self->from);
  delete self;
}

int SimulateStates_get_number(const SimulateStates* self) { return static_cast<int>(self->states.size()); }
int SimulateStates_get_inputs_number_at(const SimulateStates* self, int i) {
  return self->inputs.empty() ? 0 : static_cast<int>(self->inputs[i].size());
}
bdd_handle SimulateStates_get_input_at(const SimulateStates* self, int i, int j) {
  return bdd_dup(self->dd, self->inputs[i][j]);
}
bdd_handle SimulateStates_get_state_at(const SimulateStates* self, int i) {
  return bdd_dup(self->dd, self->states[i]);
}
bdd_handle SimulateStates_get_from_state(const SimulateStates* self) {
  return self->from != nullptr ? bdd_dup(self->dd, self->from) : nullptr;
}

int SimulateStates_print(SimulateStates_ptr self, bool changes_only, OStream* out) {
  BddEnc* enc = self->enc;
  VamorEnv* env = enc->environment();
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  OStream_printf(out, self->states.empty() ? "\n*******  THERE ARE NO AVAILABLE STATES  *******\n"
                                           : "\n***************  AVAILABLE STATES  *************\n");
  OStream_inc_indent_size(out);
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  NodeList_ptr all_states = SymbTable_get_layers_state_symbols(st, layers);
  NodeList_ptr all_inputs = SymbTable_get_layers_input_symbols(st, layers);
  NodeList_ptr state_symbols = mgr != nullptr ? TraceMgr_get_visible_symbols(mgr, all_states) : NodeList_copy(all_states);
  NodeList_ptr input_symbols = mgr != nullptr ? TraceMgr_get_visible_symbols(mgr, all_inputs) : NodeList_copy(all_inputs);
  NodeList_destroy(all_states);
  NodeList_destroy(all_inputs);
  int number = -1;
  BddEnc_print_bdd_begin(enc, state_symbols, changes_only);
  for (size_t i = 0; i < self->states.size(); ++i) {
    OStream_printf(out, "\n================= State =================\n");
    const bool with_inputs = self->hasInputs && !self->inputs.empty() && !self->inputs[i].empty();
    if (with_inputs) {
      BddEnc_print_bdd(enc, self->states[i], nullptr, out, nullptr);
      OStream_inc_indent_size(out);
      OStream_printf(out, "\nThis state is reachable through:");
      BddEnc_print_bdd_begin(enc, input_symbols, changes_only);
      for (bdd_handle in : self->inputs[i]) {
        OStream_printf(out, "\n%d) -------------------------\n", ++number);
        BddEnc_print_bdd(enc, in, nullptr, out, nullptr);
      }
      BddEnc_print_bdd_end(enc);
      OStream_dec_indent_size(out);
    } else {
      OStream_printf(out, "%d) -------------------------\n", ++number);
      BddEnc_print_bdd(enc, self->states[i], nullptr, out, nullptr);
    }
    OStream_printf(out, "\n");
  }
  BddEnc_print_bdd_end(enc);
  OStream_dec_indent_size(out);
  NodeList_destroy(state_symbols);
  NodeList_destroy(input_symbols);
  return number;
}

void SimulateStates_get_by_number(SimulateStates_ptr self, int number, bdd_handle* state, bdd_handle* input) {
  *state = *input = nullptr;
  if (number < 0) return;
  int base = 0;
  for (size_t i = 0; i < self->states.size(); ++i) {
    const bool with_inputs = self->hasInputs && !self->inputs.empty() && !self->inputs[i].empty();
    const int n = with_inputs ? static_cast<int>(self->inputs[i].size()) : 1;
    if (number < base + n) {
      *state = bdd_dup(self->dd, self->states[i]);
      if (with_inputs) *input = bdd_dup(self->dd, self->inputs[i][number - base]);
      return;
    }
    base += n;
  }
}

void SimulateStates_get_first(SimulateStates_ptr self, bdd_handle* state, bdd_handle* input) {
  *state = *input = nullptr;
  if (self->states.empty()) return;
  *state = bdd_dup(self->dd, self->states[0]);
  if (!self->inputs.empty() && !self->inputs[0].empty()) *input = bdd_dup(self->dd, self->inputs[0][0]);
}

void SimulateStates_get_random(SimulateStates_ptr self, bdd_handle* state, bdd_handle* input) {
  *state = *input = nullptr;
  if (self->states.empty()) return;
  const size_t i = static_cast<size_t>(std::rand()) % self->states.size();
  *state = bdd_dup(self->dd, self->states[i]);
  if (!self->inputs.empty() && !self->inputs[i].empty())
    *input = bdd_dup(self->dd, self->inputs[i][static_cast<size_t>(std::rand()) % self->inputs[i].size()]);
}
