#include "ostrel/unroller.h"

#include <iterator>
#include <vector>

namespace ostrel {

Unroller::Unroller(Model &model, bool use_own)
    : model(&model), use_own(use_own), next_id(uint32_t(model.next_var_id)) {}

void Unroller::seed(AigEdge node, int32_t frame, AigEdge image) { memo_[Key{aig_node(node), frame}] = image; }

void Unroller::forget_frame(int32_t k) {
  for (auto it = memo_.begin(); it != memo_.end();) it = it->first.f == k ? memo_.erase(it) : std::next(it);
  // An emptied memo gives its buckets back too.
  if (memo_.empty()) std::unordered_map<Key, AigEdge, KeyHash>().swap(memo_);
}

void Unroller::forget_nodes_since(uint64_t mark) {
  for (auto it = memo_.begin(); it != memo_.end();)
    it = it->first.n->id() >= mark || (!use_own && aig_id(it->second) >= mark) ? memo_.erase(it) : std::next(it);
}

AigEdge Unroller::unroll(AigEdge e, int32_t k) {
  AigManager &tgt = target();
  const AigEdge model_true = model->aig().aig_true();
  std::vector<Key> stack{Key{aig_node(e), k}};
  while (!stack.empty()) {
    Key top = stack.back();
    if (memo_.count(top)) {
      stack.pop_back();
      continue;
    }
    AigNode *n = top.n;
    AigEdge ne = AigEdge(n);
    if (model->is_latch(ne)) {
      if (top.f == 0) {
        stack.pop_back();
        memo_[top] = tgt.make_var(int32_t(int64_t(n->left)));
      } else {
        AigEdge x = model->get_next(ne);
        auto it = memo_.find(Key{aig_node(x), top.f - 1});
        if (it != memo_.end()) {
          stack.pop_back();
          memo_[top] = it->second ^ (x & 1);
        } else {
          stack.push_back(Key{aig_node(x), top.f - 1});
        }
      }
    } else if (model->is_input(ne)) {
      stack.pop_back();
      if (top.f == 0) {
        memo_[top] = tgt.make_var(int32_t(int64_t(n->left)));
      } else {
        int32_t id = use_own ? int32_t(next_id++) : model->next_var_id++;
        memo_[top] = tgt.make_var(id);
      }
    } else if (ne == model_true) {
      stack.pop_back();
      memo_[top] = tgt.aig_true();
    } else if (n->right) {
      Key ka{aig_node(n->left), top.f}, kb{aig_node(n->right), top.f};
      auto ia = memo_.find(ka), ib = memo_.find(kb);
      if (ia != memo_.end() && ib != memo_.end()) {
        AigEdge x = ia->second ^ (n->left & 1), y = ib->second ^ (n->right & 1);
        stack.pop_back();
        memo_[top] = tgt.make_and(x, y);
      } else {
        if (ib == memo_.end()) stack.push_back(kb);
        if (ia == memo_.end()) stack.push_back(ka);
      }
    } else {
      // A variable outside the model's inputs and latches stands for itself.
      stack.pop_back();
      memo_[top] = tgt.make_var(int32_t(int64_t(n->left)));
    }
  }
  return memo_[Key{aig_node(e), k}] ^ (e & 1);
}

}  // namespace ostrel
