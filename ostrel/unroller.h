// Unrolling of model edges into time frames.
#pragma once

#include <unordered_map>

#include "ostrel/model.h"

namespace ostrel {

class Unroller {
 public:
  Unroller(Model &model, bool use_own);
  ~Unroller() = default;

  AigEdge unroll(AigEdge e, int32_t k);
  AigEdge at_time(AigEdge e, int32_t k) { return unroll(e, k); }
  void seed(AigEdge node, int32_t frame, AigEdge image);
  // Drops the copies of frame k from the memo. Those of frame 0 are rebuilt
  // alike by the next call (its leaves stand for themselves); a later
  // frame's inputs would get fresh copies.
  void forget_frame(int32_t k);
  // Drops the copies of nodes of the model's AIG made at or after `mark`
  // (and, unrolling into the model's AIG, the copies that are such nodes),
  // before those nodes are dropped (AigManager::drop_since).
  void forget_nodes_since(uint64_t mark);
  size_t memo_size() const { return memo_.size(); }
  AigManager &target() { return use_own ? own_aig : model->aig(); }

  Model *model;
  AigManager own_aig;
  bool use_own;
  uint32_t next_id;

 protected:
  struct Key {
    AigNode *n;
    int32_t f;
    bool operator==(const Key &o) const { return n == o.n && f == o.f; }
  };
  struct KeyHash {
    size_t operator()(const Key &k) const { return std::hash<uint64_t>()(k.n->id() * 1000003u + uint64_t(k.f)); }
  };

 private:
  std::unordered_map<Key, AigEdge, KeyHash> memo_;
};

}  // namespace ostrel
