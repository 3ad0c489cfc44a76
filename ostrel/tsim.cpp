#include "ostrel/tsim.h"

#include <algorithm>

namespace ostrel {

TernarySimulator::TernarySimulator(const Model &m) : model(m) {
  const auto &nodes = m.aig().nodes();
  for (size_t id = 1; id < nodes.size(); id++)
    if (nodes[id]->right) ands.push_back(nodes[id]);
  std::sort(ands.begin(), ands.end(), [](AigNode *a, AigNode *b) { return a->id < b->id; });
  values.assign(m.aig().next_id(), 2);
}

int TernarySimulator::value(AigEdge e) {
  int v = slot(aig_id(e));
  if (v != 0 && v != 1) return 2;
  return aig_is_neg(e) ? 1 - v : v;
}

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
    slot(n->id) = (a == 0 || b == 0) ? 0 : (a == 1 && b == 1) ? 1 : 2;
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
  for (size_t i = 0; i < latches.size(); i++) state[i] = value(model.get_init(latches[i]));
  for (size_t i = 0; i < latches.size(); i++) slot(aig_id(latches[i])) = state[i];
}

std::string TernarySimulator::to_string(const std::vector<int> &v) {
  std::string s;
  for (int x : v) s += x == 0 ? '0' : x == 1 ? '1' : 'x';
  return s;
}

}  // namespace ostrel
