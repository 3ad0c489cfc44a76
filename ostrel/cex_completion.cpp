// Completion of counterexamples found on the simplified model: the prefix
// hidden by temporal decomposition is rebuilt from the fresh variables of the
// first step, every step is translated to the source model's variables, the
// latches are simulated again (removed latches have no values in the trace),
// and a liveness lasso is extended until the simulated state closes the loop.
#include <iostream>

#include "ostrel/simplifier.h"
#include "ostrel/tsim.h"

namespace ostrel {

namespace {

// Value of `e` in the step just simulated: the AND nodes hold that step's
// values, but latch nodes already hold the next state, so latches are read
// from the state before the step.
int value_at_step(TernarySimulator &sim, const Model &m, const std::vector<int> &before, AigEdge e) {
  const AigEdge r = aig_regular(e);
  if (m.is_latch(r)) {
    const auto &latches = m.latches();
    for (size_t k = 0; k < latches.size(); k++)
      if (latches[k] == r) {
        int v = before[k];
        return v == 2 ? 2 : (aig_is_neg(e) ? 1 - v : v);
      }
  }
  return sim.value(e);
}

// The start values of the latches: constant initial values, then the values
// that step 0 of the trace gives.
std::vector<int> start_state(const Model &m, const Cube &step0, int d) {
  const AigEdge T = m.aig().aig_true(), F = m.aig().aig_false();
  std::vector<int> lv;
  for (AigEdge l : m.latches()) {
    AigEdge i = m.get_init(l);
    lv.push_back(i == T ? 1 : i == F ? 0 : d);
  }
  const auto &latches = m.latches();
  for (AigEdge e : step0)
    for (size_t k = 0; k < latches.size(); k++)
      if (latches[k] == aig_regular(e)) lv[k] = aig_is_neg(e) ? 0 : 1;
  return lv;
}

void set_inputs(const Model &m, const Cube &step, int d, std::vector<int> &iv) {
  const auto &inputs = m.inputs();
  iv.assign(inputs.size(), d);
  for (AigEdge e : step)
    for (size_t k = 0; k < inputs.size(); k++)
      if (inputs[k] == aig_regular(e)) iv[k] = aig_is_neg(e) ? 0 : 1;
}

void append_values(const std::vector<AigEdge> &vars, const std::vector<int> &values, Cube &step) {
  for (size_t k = 0; k < vars.size(); k++) {
    if (values[k] == 1) step.push_back(vars[k]);
    if (values[k] == 0) step.push_back(aig_not(vars[k]));
  }
}

}  // namespace

void Simplifier::complete_counterexample(uint32_t p, const std::vector<Cube> &trace, int loop,
                                         std::vector<Cube> &out, int &out_loop) {
  Model &src = *source;
  AigManager &aig = src.aig();
  out.clear();
  int32_t prefix = 0;
  if (decomposed) {
    if (verbosity) std::cout << "tdecomp: completing cex trace with " << depth << " initial steps" << std::endl;
    out.resize(size_t(depth));
    if (!trace.empty())
      for (AigEdge e : trace[0]) {
        auto it = variable_origin.find(aig_var(e));
        if (it != variable_origin.end() && it->second.second < depth)
          out[size_t(it->second.second)].push_back(aig.make_var(it->second.first) ^ (e & 1));
      }
    prefix = depth;
  }
  for (const Cube &s : trace) {
    out.emplace_back();
    for (AigEdge e : s) {
      AigEdge v = aig.make_var(aig_var(e));
      if (src.is_input(v) || src.is_latch(v)) out.back().push_back(v ^ (e & 1));
    }
  }
  if (decomposed || latches_substituted) {
    if (verbosity) std::cout << "seqsimpl: completing cex trace with simulation" << std::endl;
    const bool live = src.properties()[p].kind == 1;
    const int d = live ? 0 : 2;
    const auto &inputs = src.inputs();
    const auto &latches = src.latches();
    std::vector<int> iv;
    TernarySimulator sim(src);
    sim.set_state(start_state(src, out.empty() ? Cube() : out[0], d));
    // Rewrites step s from its input values and the simulated latch values,
    // then moves the simulator on.
    auto emit = [&](Cube &s, const std::vector<int> &in) {
      Cube keep;
      if (live) {
        append_values(inputs, in, keep);
      } else {
        for (AigEdge e : s)
          if (src.is_input(aig_regular(e))) keep.push_back(e);
      }
      append_values(latches, sim.state, keep);
      s.swap(keep);
      sim.step(in);
    };
    for (Cube &s : out) {
      set_inputs(src, s, d, iv);
      if (live)
        for (int &v : iv) v = v == 2 ? 0 : v;
      emit(s, iv);
    }
    if (live && loop >= 0) {
      const size_t L = size_t(loop + prefix), T = out.size(), ni = inputs.size();
      size_t r = T;
      int extensions = 0;
      for (;;) {
        bool closed = false;
        for (size_t j = L; j < out.size() && !closed; j++) {
          bool same = out[j].size() == ni + latches.size();
          for (size_t k = 0; same && k < latches.size(); k++)
            same = (aig_is_neg(out[j][ni + k]) ? 0 : 1) == sim.state[k];
          if (same) {
            loop = int(j) - prefix;
            if (extensions > 0 && verbosity)
              std::cout << "extended looping trace from size " << out.size() - size_t(extensions) << " to size "
                        << out.size() << std::endl;
            closed = true;
          }
        }
        if (closed) break;
        if (extensions > 0 && verbosity && extensions % 10 == 0)
          std::cout << "extending trace to size " << out.size() << std::endl;
        r = r + 1 < T ? r + 1 : L;
        Cube s = out[r];
        set_inputs(src, s, d, iv);
        out.emplace_back();
        emit(out.back(), iv);
        extensions++;
      }
    }
    check_violation(p, out, loop);
  } else if (src.properties()[p].kind != 1) {
    settle_safety_trace(src, p, out);
  }
  out_loop = loop >= 0 ? loop + prefix : loop;
}

// The completion rebuilds values that the prover never saw; a trace that then
// misses the violation must not be handed out as a counterexample.
void Simplifier::check_violation(uint32_t p, std::vector<Cube> &out, int &loop) {
  Model &src = *source;
  const Property &prop = src.properties()[p];
  if (prop.kind != 1) {
    settle_safety_trace(src, p, out);
    return;
  }
  if (loop < 0) return;
  const AigEdge constraint = src.get_constraint();
  std::vector<int> iv;
  TernarySimulator sim(src);
  sim.set_state(start_state(src, out.empty() ? Cube() : out[0], 0));
  std::vector<int> loop_state;
  bool violated = false, allowed = true;
  for (size_t s = 0; s < out.size(); s++) {
    if (s == size_t(loop + (decomposed ? depth : 0))) loop_state = sim.state;
    set_inputs(src, out[s], 0, iv);
    std::vector<int> before = sim.state;
    sim.step(iv);
    allowed = allowed && value_at_step(sim, src, before, constraint) != 0;
    if (!loop_state.empty() && value_at_step(sim, src, before, prop.edge) == 0) violated = true;
  }
  if (!allowed || !violated || loop_state != sim.state)
    throw error("the completed counterexample does not violate property " + std::to_string(p));
}

// A prover's trace leaves open the values it did not need: inputs outside
// the cones it looked at, latches with a free initial value, variables that
// the simplified model lost. None of them decides the violation, but ternary
// simulation of the circuit as written may still leave it undetermined with
// them unknown (x AND NOT x is, and the circuit's gates are not this model's
// rewritten ones). So they are fixed to 0, the trace is simulated from its
// start state and inputs, cut after its first violating step with every
// constraint true on the way, and written with every input and latch value.
void settle_safety_trace(const Model &src, uint32_t p, std::vector<Cube> &out) {
  const Property &prop = src.properties()[p];
  const AigEdge constraint = src.get_constraint();
  const auto &inputs = src.inputs();
  const auto &latches = src.latches();
  std::vector<int> iv;
  TernarySimulator sim(src);
  sim.set_state(start_state(src, out.empty() ? Cube() : out[0], 0));
  for (size_t s = 0; s < out.size(); s++) {
    set_inputs(src, out[s], 0, iv);
    std::vector<int> before = sim.state;
    sim.step(iv);
    if (value_at_step(sim, src, before, constraint) != 1) break;
    if (value_at_step(sim, src, before, prop.edge) != 0) continue;
    out.resize(s + 1);
    sim.set_state(start_state(src, out[0], 0));
    for (Cube &step : out) {
      set_inputs(src, step, 0, iv);
      step.clear();
      append_values(inputs, iv, step);
      append_values(latches, sim.state, step);
      sim.step(iv);
    }
    return;
  }
  throw Simplifier::error("the counterexample does not violate property " + std::to_string(p));
}

}  // namespace ostrel
