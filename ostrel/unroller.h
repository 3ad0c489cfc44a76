// Unrolling of model edges into time frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ostrel/model.h"

namespace ostrel {

// The copies of the nodes of one AIG by frame: a table for each frame,
// open addressing with linear probing by node id (four bytes, never 0,
// below 2^32: AigManager hands out no more) and the copy beside it, twelve
// bytes a slot kept at most three quarters full. A node-based hash map by
// (node, frame) took some 56 bytes an entry, node and bucket: the copies
// avy's IC3 made of its targets held 3 MB of a 65 MB heap peak on exit.5. A
// frame's table goes as soon as the frame is forgotten.
class FrameMemo {
 public:
  // The copy of node `id` at frame f, null if none.
  const AigEdge *find(uint32_t id, int32_t f) const {
    const size_t t = table_of(f);
    return t < tables_.size() ? tables_[t].find(id) : nullptr;
  }
  // Sets the copy of node `id` at frame f.
  void set(uint32_t id, int32_t f, AigEdge copy);
  // The same by node (its id is the key).
  const AigEdge *find(const AigNode *n, int32_t f) const { return find(uint32_t(n->id()), f); }
  void set(const AigNode *n, int32_t f, AigEdge copy) { set(uint32_t(n->id()), f, copy); }
  void forget_frame(int32_t f);
  // Drops every entry for which drop(id, copy) holds.
  template <class Drop>
  void forget_if(Drop drop) {
    for (Table &t : tables_) forget_in(t, drop);
  }
  // The same among the entries of frame f alone.
  template <class Drop>
  void forget_in_frame(int32_t f, Drop drop) {
    const size_t t = table_of(f);
    if (t < tables_.size()) forget_in(tables_[t], drop);
  }
  size_t size() const { return size_; }

 private:
  struct Table {
    std::vector<uint32_t> ids;  // 0: a free slot
    std::vector<AigEdge> copies;
    size_t used = 0;
    unsigned shift = 64;  // 64 less the log of the number of slots
    size_t home(uint32_t id) const { return size_t((uint64_t(id) * 0x9e3779b97f4a7c15ull) >> shift); }
    const AigEdge *find(uint32_t id) const { return const_cast<Table *>(this)->find(id); }
    AigEdge *find(uint32_t id) {
      if (ids.empty()) return nullptr;
      const size_t mask = ids.size() - 1;
      for (size_t i = home(id);; i = (i + 1) & mask) {
        if (ids[i] == id) return &copies[i];
        if (!ids[i]) return nullptr;
      }
    }
    // Puts an id not in the table, with room for it.
    void put(uint32_t id, AigEdge copy) {
      const size_t mask = ids.size() - 1;
      size_t i = home(id);
      while (ids[i]) i = (i + 1) & mask;
      ids[i] = id;
      copies[i] = copy;
      used++;
    }
    // The table again with the `n` entries for which keep(id, copy) holds,
    // at most three eighths full (none: no slots at all).
    template <class Keep>
    void rebuild(size_t n, Keep keep) {
      std::vector<uint32_t> old_ids;
      std::vector<AigEdge> old_copies;
      old_ids.swap(ids);
      old_copies.swap(copies);
      used = 0;
      shift = 64;
      if (n == 0) return;
      size_t size = 16;
      while (8 * n > 3 * size) size *= 2;
      ids.assign(size, 0);
      copies.assign(size, 0);
      for (size_t s = size; s > 1; s >>= 1) shift--;
      for (size_t i = 0; i < old_ids.size(); i++)
        if (old_ids[i] && keep(old_ids[i], old_copies[i])) put(old_ids[i], old_copies[i]);
    }
  };
  template <class Drop>
  void forget_in(Table &t, Drop drop) {
    size_t kept = 0;
    for (size_t i = 0; i < t.ids.size(); i++)
      if (t.ids[i] && !drop(t.ids[i], t.copies[i])) kept++;
    if (kept == t.used) return;
    size_ -= t.used - kept;
    t.rebuild(kept, [&](uint32_t id, AigEdge copy) { return !drop(id, copy); });
  }
  // The tables by frame, 0, -1, 1, -2, ... (no unroller goes below frame 0,
  // a seed may).
  static size_t table_of(int32_t f) { return f >= 0 ? 2 * size_t(f) : 2 * size_t(-int64_t(f)) - 1; }
  std::vector<Table> tables_;
  size_t size_ = 0;
};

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
  };
  // The step of an unrolling walk at the AND node on top of `stack`: its
  // copy made in `tgt` and the node popped once the copies of both operands
  // at its frame are in `memo`, else the operands without one pushed.
  static void gate_step(FrameMemo &memo, std::vector<Key> &stack, AigManager &tgt);

 private:
  FrameMemo memo_;
};

}  // namespace ostrel
