/*
 * Runs a model forward over 0, 1 and X, coded 0, 1 and 2, and sums up per latch what the visited
 * states show. The simulator holds one value per node id: a step writes latches and inputs, sweeps
 * the gates once in id order, then moves the latches to their next values. run has to come before
 * constant_value and signatures, which read the latch summary and the history it leaves behind.
 */
#include "ostrel/tsim.h"

#include <algorithm>
#include <iostream>

namespace ostrel {

TernarySimulator::TernarySimulator(const Model &m) : model(m) {
  const AigManager &aig = m.aig();
  aig.for_each_node([&](AigNode *n) {
    if (n->right) ands.push_back(n);
  });
  // evaluate makes a single pass over this list, so operands must come before the gates that read
  // them; ascending ids give that order.
  std::sort(ands.begin(), ands.end(), [](AigNode *a, AigNode *b) { return a->id() < b->id(); });
  values.assign(m.aig().next_id(), 2);
}

int TernarySimulator::value(AigEdge e) {
  int v = slot(aig_id(e));
  // X has no opposite, so it returns before the sign is applied; 1 - 2 would give -1.
  if (v != 0 && v != 1) return 2;
  return aig_is_neg(e) ? 1 - v : v;
}

// Loads latch values but leaves the gates as they were until the next evaluate. With a short lv
// the remaining latches keep their old slots and state is equally short.
void TernarySimulator::set_state(const std::vector<int> &lv) {
  state.clear();
  slot(aig_id(model.aig().aig_true())) = 1;
  const auto &latches = model.latches();
  for (size_t i = 0; i < latches.size() && i < lv.size(); i++) {
    slot(aig_id(latches[i])) = lv[i];
    state.push_back(lv[i]);
  }
}

void TernarySimulator::evaluate() {
  for (AigNode *n : ands) {
    int a = value(n->left), b = value(n->right);
    // One 0 decides the gate even against X: 0 and X give 0, while 1 and X give X.
    slot(n->id()) = (a == 0 || b == 0) ? 0 : (a == 1 && b == 1) ? 1 : 2;
  }
}

void TernarySimulator::step(const std::vector<int> &iv) {
  slot(aig_id(model.aig().aig_true())) = 1;
  const auto &latches = model.latches();
  for (size_t i = 0; i < latches.size() && i < state.size(); i++) slot(aig_id(latches[i])) = state[i];
  const auto &inputs = model.inputs();
  for (size_t i = 0; i < inputs.size() && i < iv.size(); i++) slot(aig_id(inputs[i])) = iv[i];
  evaluate();
  state.resize(latches.size(), 2);
  // All next values are read before any latch slot is overwritten, since latches move together.
  // Two latches holding 0 and 1 that swap become 1 and 0; a single merged loop would give 1 and 1.
  for (size_t i = 0; i < latches.size(); i++) state[i] = value(model.get_next(latches[i]));
  for (size_t i = 0; i < latches.size(); i++) slot(aig_id(latches[i])) = state[i];
}

void TernarySimulator::init(const std::vector<int> &lv, const std::vector<int> &iv) {
  set_state(lv);
  const auto &inputs = model.inputs();
  for (size_t i = 0; i < inputs.size() && i < iv.size(); i++) slot(aig_id(inputs[i])) = iv[i];
  evaluate();
  const auto &latches = model.latches();
  state.resize(latches.size(), 2);
  // lv and iv only serve to evaluate the initial-value edges; the results then replace lv as the
  // state.
  for (size_t i = 0; i < latches.size(); i++) state[i] = value(model.get_init(latches[i]));
  for (size_t i = 0; i < latches.size(); i++) slot(aig_id(latches[i])) = state[i];
}

std::string TernarySimulator::to_string(const std::vector<int> &v) {
  std::string s;
  for (int x : v) s += x == 0 ? '0' : x == 1 ? '1' : 'x';
  return s;
}

namespace {

struct StateHash {
  size_t operator()(const std::vector<int> &s) const {
    uint64_t h = 0;
    // Reads the state as base-5 digits, so {1, 0, 2} gives 1, 5, 27. Long states wrap modulo 2^64,
    // which costs at most a collision, as the map still compares whole vectors.
    for (int v : s) h = 5 * h + uint64_t(v);
    return size_t(h);
  }
};

constexpr uint8_t kUndetermined = 0x80;

}  // namespace

void Tsim::run(int32_t limit) {
  history.clear();
  latch_values.clear();
  const auto &latches = model->latches();
  const AigEdge T = model->aig().aig_true(), F = model->aig().aig_false();
  std::vector<int> inputs(model->inputs().size(), 2);
  std::vector<int> s0;
  for (AigEdge l : latches) {
    AigEdge i = model->get_init(l);
    // Only a constant initial edge gives a known value; any other function starts as X.
    s0.push_back(i == T ? 1 : i == F ? 0 : 2);
  }
  for (size_t k = 0; k < latches.size(); k++) latch_values[latches[k]] = s0[k] == 2 ? kUndetermined : uint8_t(s0[k]);
  history.push_back(s0);
  std::unordered_map<std::vector<int>, int32_t, StateHash> seen;
  seen.emplace(s0, 0);
  TernarySimulator sim(*model);
  sim.set_state(s0);
  if (verbosity > 1) std::cout << "tsim: reached state 0: " << ternary_text(s0) << std::endl;
  cycle_start = -1;
  bool widened = false;
  for (int32_t i = 1;; i++) {
    sim.step(inputs);
    std::vector<int> s(latches.size());
    bool all_x = true;
    for (size_t k = 0; k < latches.size(); k++) {
      s[k] = sim.value(aig_regular(latches[k]));
      if (aig_is_neg(latches[k]) && s[k] != 2) s[k] = 1 - s[k];
      all_x = all_x && s[k] == 2;
      uint8_t &c = latch_values[latches[k]];
      // Undetermined is final. Values 0, 0, 1 take the summary through 0, 0, 2, and a later X
      // turns it into the undetermined mark for good.
      if (c & kUndetermined) continue;
      if (s[k] == 2)
        c = kUndetermined;
      else if (c != 2 && int(c) != s[k])
        c = 2;
    }
    history.push_back(s);
    if (all_x) {
      if (verbosity) std::cout << "tsim: reached all X state" << std::endl;
      break;
    }
    if (verbosity > 1) std::cout << "tsim: reached state " << i << ": " << ternary_text(s) << std::endl;
    auto it = seen.find(s);
    if (it != seen.end()) {
      // With all inputs X a step depends on the state alone, so a repeat means the rest repeats
      // too. After widening the states are no longer plain successors, so no cycle start is
      // recorded.
      if (!widened) cycle_start = it->second;
      break;
    }
    // Widening: past the limit, every tenth step turns the latches that still
    // move into X, so that long or huge cycles end soon.
    if (limit > 0 && i > limit && i % 10 == 0) {
      std::vector<int> &w = history.back();
      const std::vector<int> &prev = history[history.size() - 2];
      bool changed = false;
      // Previous {0, 1, 0} and current {0, 0, 1} become {0, X, X}. A latch changed here has
      // already lost its constant mark, because it differed from the step before.
      for (size_t k = 0; k < w.size(); k++)
        if (w[k] != prev[k] && w[k] != 2) {
          w[k] = 2;
          changed = true;
        }
      if (changed) {
        // The simulator still holds the state before widening, so the next step would otherwise
        // start from there.
        sim.set_state(w);
        widened = true;
      }
      it = seen.find(w);
      if (it != seen.end()) {
        if (!widened) cycle_start = it->second;
        break;
      }
    }
    seen.emplace(history.back(), i);
  }
  if (verbosity) {
    std::cout << "tsim: performed " << history.size() << " steps" << std::endl;
    if (cycle_start >= 0) std::cout << "tsim: found cycle from " << cycle_start << std::endl;
  }
}

AigEdge Tsim::constant_value(AigEdge latch) const {
  auto it = latch_values.find(latch);
  if (it == latch_values.end()) return 0;
  if (it->second == 0) return model->aig().aig_false();
  if (it->second == 1) return model->aig().aig_true();
  return 0;
}

void Tsim::signatures(std::vector<std::vector<bool>> &out) const {
  const auto &latches = model->latches();
  for (size_t k = 0; k < latches.size(); k++) {
    // The list is added before the test so that skipped latches keep an empty entry and positions
    // follow the latch order.
    out.emplace_back();
    auto it = latch_values.find(latches[k]);
    if (it == latch_values.end() || it->second != 2) continue;
    for (const std::vector<int> &s : history) out.back().push_back(s[k] != 0);
  }
}

}  // namespace ostrel
