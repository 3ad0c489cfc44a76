// The current state of the simulation of an environment.
#include "core/simulate/simulate.h"
#include "core/utils/VamorEnv.h"

SimulateState::SimulateState(DdManager* dd, bdd_handle state, TraceLabel label)
    : dd(dd), state(state != nullptr ? bdd_dup(dd, state) : nullptr), label(label) {}

SimulateState::~SimulateState() {
  if (state != nullptr) bdd_free(dd, state);
}

SimulateState_ptr SimulateState_create(DdManager* dd, bdd_handle state, TraceLabel label) {
  return new SimulateState(dd, state, label);
}

void SimulateState_destroy(SimulateState_ptr self) { delete self; }

bdd_handle SimulateState_get_bdd(const SimulateState* self) {
  if (self->state == nullptr || self->label == TRACE_LABEL_INVALID) return nullptr;
  return bdd_dup(self->dd, self->state);
}

TraceLabel SimulateState_get_trace_label(const SimulateState* self) { return self->label; }

void SimulateState_set(SimulateState_ptr self, bdd_handle state, TraceLabel label) {
  bdd_handle old = self->state;
  self->state = state != nullptr ? bdd_dup(self->dd, state) : nullptr;
  if (old != nullptr) bdd_free(self->dd, old);
  self->label = label;
}

SimulateState_ptr Simulate_get_current_state(VamorEnv* env) {
  return static_cast<SimulateState_ptr>(VamorEnv_get_value(env, ENV_SIMULATE_STATE));
}

void Simulate_set_current_state(VamorEnv* env, bdd_handle state, TraceLabel label) {
  SimulateState_ptr s = Simulate_get_current_state(env);
  if (s != nullptr) {
    SimulateState_set(s, state, label);
    return;
  }
  VamorEnv_set_value(env, ENV_SIMULATE_STATE, SimulateState_create(DdManager_get(env), state, label));
}

void Simulate_Pkg_init(VamorEnv*) {}

void Simulate_Pkg_quit(VamorEnv* env) {
  if (VamorEnv_has_value(env, ENV_SIMULATE_STATE))
    SimulateState_destroy(static_cast<SimulateState_ptr>(VamorEnv_remove_value(env, ENV_SIMULATE_STATE)));
}
