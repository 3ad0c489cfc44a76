/*
 * Copies model edges into time frames, remembering each node's copy per frame so that shared logic
 * is built once. unroll walks with an explicit stack: a node stays on it until its operands have
 * copies, and a latch at frame f takes the copy of its next-state function at f - 1. Copies belong
 * to plain nodes, so signs are put back wherever an edge is followed.
 */
#include "ostrel/unroller.h"

#include <vector>

namespace ostrel {

void FrameMemo::set(uint32_t id, int32_t f, AigEdge copy) {
  const size_t t = table_of(f);
  if (t >= tables_.size()) tables_.resize(t + 1);
  Table &table = tables_[t];
  if (AigEdge *held = table.find(id)) {
    *held = copy;
    return;
  }
  // Probing ends only at a free slot, so the table must never fill up. With 16 slots the twelfth
  // entry still fits; the thirteenth rebuilds to 64.
  if (4 * (table.used + 1) > 3 * table.ids.size())
    table.rebuild(table.used + 1, [](uint32_t, AigEdge) { return true; });
  table.put(id, copy);
  size_++;
}

void FrameMemo::forget_frame(int32_t f) {
  const size_t t = table_of(f);
  if (t >= tables_.size()) return;
  size_ -= tables_[t].used;
  tables_[t] = Table();
}

void Unroller::gate_step(FrameMemo &memo, std::vector<Key> &stack, AigManager &tgt) {
  const Key top = stack.back();
  const AigNode *n = top.n;
  const AigEdge *ca = memo.find(aig_node(n->left), top.f), *cb = memo.find(aig_node(n->right), top.f);
  if (ca && cb) {
    // Both copies are taken by value before set, which may rebuild the table and leave ca and cb
    // dangling.
    const AigEdge x = *ca ^ (n->left & 1), y = *cb ^ (n->right & 1);
    stack.pop_back();
    memo.set(n, top.f, tgt.make_and(x, y));
  } else {
    if (!cb) stack.push_back(Key{aig_node(n->right), top.f});
    if (!ca) stack.push_back(Key{aig_node(n->left), top.f});
  }
}

Unroller::Unroller(Model &model, bool use_own)
    : model(&model), use_own(use_own), next_id(uint32_t(model.next_var_id)) {}

// A sign on `node` is dropped, so `image` is stored for the plain node. unroll looks here first
// and goes no deeper.
void Unroller::seed(AigEdge node, int32_t frame, AigEdge image) { memo_.set(aig_node(node), frame, image); }

void Unroller::forget_frame(int32_t k) { memo_.forget_frame(k); }

void Unroller::forget_nodes_since(uint64_t mark) {
  // Ids in the own AIG are numbered separately, so a copy's id is compared with the mark only when
  // both share one manager.
  memo_.forget_if([&](uint32_t id, AigEdge copy) { return id >= mark || (!use_own && aig_id(copy) >= mark); });
}

AigEdge Unroller::unroll(AigEdge e, int32_t k) {
  AigManager &tgt = target();
  const AigEdge model_true = model->aig().aig_true();
  std::vector<Key> stack{Key{aig_node(e), k}};
  while (!stack.empty()) {
    Key top = stack.back();
    if (memo_.find(top.n, top.f)) {
      stack.pop_back();
      continue;
    }
    AigNode *n = top.n;
    AigEdge ne = AigEdge(n);
    if (model->is_latch(ne)) {
      if (top.f == 0) {
        stack.pop_back();
        memo_.set(top.n, top.f, tgt.make_var(int32_t(int64_t(n->left))));
      } else {
        AigEdge x = model->get_next(ne);
        if (const AigEdge *c = memo_.find(aig_node(x), top.f - 1)) {
          stack.pop_back();
          memo_.set(top.n, top.f, *c ^ (x & 1));
        } else {
          stack.push_back(Key{aig_node(x), top.f - 1});
        }
      }
    } else if (model->is_input(ne)) {
      stack.pop_back();
      if (top.f == 0) {
        memo_.set(top.n, top.f, tgt.make_var(int32_t(int64_t(n->left))));
      } else {
        // Each later frame needs a new variable per input; the own counter leaves the model's
        // untouched.
        int32_t id = use_own ? int32_t(next_id++) : model->next_var_id++;
        memo_.set(top.n, top.f, tgt.make_var(id));
      }
    } else if (ne == model_true) {
      stack.pop_back();
      memo_.set(top.n, top.f, tgt.aig_true());
    } else if (n->right) {
      gate_step(memo_, stack, tgt);
    } else {
      // A variable outside the model's inputs and latches stands for itself.
      stack.pop_back();
      memo_.set(top.n, top.f, tgt.make_var(int32_t(int64_t(n->left))));
    }
  }
  return *memo_.find(aig_node(e), k) ^ (e & 1);
}

}  // namespace ostrel
