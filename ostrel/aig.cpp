#include "ostrel/aig.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace ostrel {

bool edge_id_less(AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); }

AigManager::AigManager() {
  true_ = lookup(0, 0);
  false_ = aig_not(true_);
}

AigManager::~AigManager() = default;

void AigManager::FreeBlock::operator()(AigNode *p) const { std::free(p); }

void AigManager::new_page() {
  AigNode *page;
  uint32_t block;
  if (!free_pages_.empty()) {
    page = free_pages_.back().first;
    block = free_pages_.back().second;
    free_pages_.pop_back();
  } else {
    if (!block_pages_left_) {
      const size_t pages = std::min(kMaxBlockPages, std::max<size_t>(1, pages_.size()));
      void *p = std::aligned_alloc(kAigPageBytes, pages * kAigPageBytes);
      if (!p) throw std::bad_alloc();
      std::unique_ptr<AigNode, FreeBlock> base(static_cast<AigNode *>(p));
      blocks_.push_back(Block{std::move(base), uint32_t(pages), 0});
      block_pages_left_ = pages;
      pages_held_ += pages;
    }
    block = uint32_t(blocks_.size() - 1);
    page = blocks_.back().base.get() + kPageSize * (blocks_.back().pages - block_pages_left_);
    block_pages_left_--;
  }
  page[0] = AigNode{uint64_t(pages_.size()), 0};
  pages_.push_back(page);
  page_block_.push_back(block);
  blocks_[block].in_use++;
  // The first slot is the page's own (on page 0, id 0 is no node anyway).
  if (!is_node_id(next_id_)) next_id_++;
}

size_t AigManager::hash_of(uint64_t l, uint64_t r) {
  uint64_t h = (l * 0x9e3779b97f4a7c15ull) ^ (r + 0x632be59bd9b4e019ull + (l << 6) + (l >> 2));
  h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ull;
  return size_t(h ^ (h >> 29));
}

// The nodes themselves say where they go, so the old table is let go of
// before the new one is made: the two are never alive together.
void AigManager::grow_table() {
  size_t size = std::max<size_t>(1024, 2 * slots_.size());
  while (4 * (live_ + 1) > 3 * size) size *= 2;  // a table let go of (release_table)
  fill_table(size);
}

// The table's size is any number of slots, not a power of two: a hash
// takes its slot by multiplication (its high bits), and probing wraps at
// the end. Rounded up to a power of two, the table made after a collection
// of the labels' AIG took up to twice its room (8 MB for 560,000 labels
// kept on lamport_nonatomic.5).
size_t AigManager::first_slot(size_t hash, size_t size) {
  return size_t((static_cast<unsigned __int128>(hash) * size) >> 64);
}

void AigManager::fill_table(size_t size) {
  std::vector<uint32_t>().swap(slots_);
  slots_.assign(size, 0);
  for_each_id([&](uint64_t id) {
    const AigNode *n = node(id);
    size_t i = first_slot(hash_of(n->left, n->right), size);
    while (slots_[i])
      if (++i == size) i = 0;
    slots_[i] = uint32_t(id);
  });
}

bool AigManager::any_live(uint64_t first, uint64_t end) const {
  auto meets = [&](uint64_t a, uint64_t b) {
    a = std::max(a, first);
    b = std::min(b, end);
    return a < b && node_ids(a, b) > 0;
  };
  if (meets(open_, next_id_)) return true;
  auto it = std::upper_bound(spans_.begin(), spans_.end(), first,
                             [](uint64_t x, const Span &s) { return x < s.second; });
  for (; it != spans_.end() && it->first < end; ++it)
    if (meets(it->first, it->second)) return true;
  return false;
}

void AigManager::drop_since(uint64_t mark) {
  // The constant is never dropped.
  mark = std::max<uint64_t>(mark, aig_id(true_) + 1);
  if (mark >= next_id_) return;
  // Spans cut at the mark; the open span closes there.
  if (open_ < mark) spans_.emplace_back(open_, mark);
  while (!spans_.empty() && spans_.back().first >= mark) spans_.pop_back();
  if (!spans_.empty() && spans_.back().second > mark) spans_.back().second = mark;
  const uint64_t end = next_id_;
  open_ = next_id_;
  live_ = 0;
  for (const Span &s : spans_) live_ += node_ids(s.first, s.second);
  // A page goes once it is full (no id of it is still to be handed out) and
  // none of its ids is live; only pages that held a dropped id can be such.
  // Its memory is kept for the next new pages, its block given back once
  // every page of it went.
  bool block_emptied = false;
  for (uint64_t p = mark >> kPageBits; p < pages_.size() && ((p + 1) << kPageBits) <= end; p++) {
    if (!pages_[p] || any_live(p << kPageBits, (p + 1) << kPageBits)) continue;
    const uint32_t b = page_block_[p];
    free_pages_.emplace_back(pages_[p], b);
    pages_[p] = nullptr;
    block_emptied |= --blocks_[b].in_use == 0;
  }
  if (block_emptied) give_back_empty_blocks();
  refill_table(3);
}

void AigManager::give_back_empty_blocks() {
  for (size_t b = 0; b < blocks_.size(); b++) {
    Block &blk = blocks_[b];
    if (!blk.base || blk.in_use) continue;
    blk.base.reset();
    pages_held_ -= blk.pages;
    if (b + 1 == blocks_.size()) block_pages_left_ = 0;
  }
  auto gone = [this](const std::pair<AigNode *, uint32_t> &f) { return !blocks_[f.second].base; };
  free_pages_.erase(std::remove_if(free_pages_.begin(), free_pages_.end(), gone), free_pages_.end());
}

void AigManager::refill_table(unsigned eighths) {
  // in steps of 1024 slots
  const size_t size = std::max<size_t>(1, (8 * live_ + eighths * 1024 - 1) / (eighths * 1024)) * 1024;
  fill_table(size);
}

void AigManager::compact(const std::function<void(const EdgeVisitor &)> &each_root,
                         const std::function<void(const EdgeMap &)> &remap) {
  if (!spans_.empty() || open_ != 1) throw std::logic_error("compaction of an AIG that dropped nodes");
  const uint64_t end = next_id_;
  // The nodes kept, a bit by id, and by word of bits the kept ids below it.
  std::vector<uint64_t> kept((end + 63) / 64, 0);
  auto is_kept = [&kept](uint64_t id) { return (kept[id >> 6] >> (id & 63)) & 1; };
  std::vector<AigNode *> stack;
  auto keep = [&](AigEdge e) {
    if (!e) return;
    stack.push_back(aig_node(e));
    while (!stack.empty()) {
      AigNode *n = stack.back();
      stack.pop_back();
      const uint64_t id = n->id();
      if (is_kept(id)) continue;
      kept[id >> 6] |= uint64_t(1) << (id & 63);
      if (n->right) {
        stack.push_back(aig_node(AigEdge(n->left)));
        stack.push_back(aig_node(AigEdge(n->right)));
      }
    }
  };
  keep(true_);
  each_root(keep);
  std::vector<AigNode *>().swap(stack);
  std::vector<uint32_t> below(kept.size());
  uint64_t count = 0;
  for (size_t w = 0; w < kept.size(); w++) {
    below[w] = uint32_t(count);
    count += uint64_t(__builtin_popcountll(kept[w]));
  }
  // The k-th node id (from 0): the first slot of every page is no node's.
  auto kth_id = [](uint64_t k) { return k + 1 + k / (kPageSize - 1); };
  // An edge's node by its old id: the id is read off the address and the
  // page's first slot, which no node moves into.
  const EdgeMap moved = [&](AigEdge e) -> AigEdge {
    if (!e) return 0;
    const uint64_t id = aig_id(e);
    const uint64_t k = below[id >> 6] + uint64_t(__builtin_popcountll(kept[id >> 6] & ((uint64_t(1) << (id & 63)) - 1)));
    return AigEdge(node(kth_id(k))) | (e & 1);
  };
  // In increasing order a node moves to an id at most its own: those it
  // overwrites have moved already, and its operands are read before.
  uint64_t k = 0;
  for (uint64_t id = 1; id < end; id++) {
    if (!is_node_id(id) || !is_kept(id)) continue;
    const AigNode n = *node(id);
    *node(kth_id(k++)) = n.right ? AigNode{uint64_t(moved(AigEdge(n.left))), uint64_t(moved(AigEdge(n.right)))} : n;
  }
  true_ = moved(true_);
  false_ = aig_not(true_);
  remap(moved);
  next_id_ = kth_id(count - 1) + 1;
  live_ = count;
  const size_t pages = size_t(((next_id_ - 1) >> kPageBits) + 1);
  bool block_emptied = false;
  for (size_t p = pages; p < pages_.size(); p++) {
    const uint32_t b = page_block_[p];
    free_pages_.emplace_back(pages_[p], b);
    block_emptied |= --blocks_[b].in_use == 0;
  }
  pages_.resize(pages);
  page_block_.resize(pages);
  if (block_emptied) give_back_empty_blocks();
  // At most half full: a table at three eighths, the rule after a drop,
  // took twice the room of the one it replaced whenever that was more than
  // three eighths full (32 MB for 1.7M labels kept).
  refill_table(4);
}

AigEdge AigManager::lookup(uint64_t l, uint64_t r) {
  if (4 * (live_ + 1) > 3 * slots_.size()) grow_table();
  const size_t size = slots_.size();
  size_t i = first_slot(hash_of(l, r), size);
  for (; slots_[i]; i = i + 1 == size ? 0 : i + 1) {
    AigNode *n = node(slots_[i]);
    if (n->left == l && n->right == r) return AigEdge(n);
  }
  if (next_id_ >= UINT32_MAX) throw std::length_error("too many nodes in an AIG");
  if ((next_id_ >> kPageBits) >= pages_.size()) new_page();
  const uint64_t id = next_id_++;
  live_++;
  AigNode *n = node(id);
  *n = AigNode{l, r};
  slots_[i] = uint32_t(id);
  return AigEdge(n);
}

AigEdge AigManager::make_var(int32_t id) {
  if (id == 0) return true_;
  return lookup(uint64_t(int64_t(id)), 0);
}

AigEdge AigManager::make_and(AigEdge a, AigEdge b) {
  const AigEdge T = true_, F = false_;
  for (;;) {
    // Step 1: one-level rules.
    if (a == b) return a;
    if (a == F || b == F) return F;
    if (a == T) return b;
    if (b == T) return a;
    const bool sa = aig_is_neg(a), sb = aig_is_neg(b);
    const bool ana = aig_is_and(a), bna = aig_is_and(b);
    const AigEdge a0 = ana ? aig_left(a) : a, a1 = ana ? aig_right(a) : 0;
    const AigEdge b0 = bna ? aig_left(b) : b, b1 = bna ? aig_right(b) : 0;
    const AigEdge na = aig_not(a), nb = aig_not(b);
    // Step 2: two-level rules.
    if (!sa && (a0 == nb || (a1 && a1 == nb))) return F;
    if (!sb && (b0 == na || (b1 && b1 == na))) return F;
    if (!sa && !sb) {
      if (ana && bna &&
          (a0 == aig_not(b0) || a0 == aig_not(b1) || a1 == aig_not(b0) || a1 == aig_not(b1)))
        return F;
      if (a0 == b || (a1 && a1 == b)) return a;
      if (b0 == a || (b1 && b1 == a)) return b;
    } else if (!sa && sb) {
      if (!ana && (b0 == na || (b1 && b1 == na))) return a;
      if (ana && bna &&
          (b0 == aig_not(a0) || b0 == aig_not(a1) || b1 == aig_not(a0) || b1 == aig_not(a1)))
        return a;
      if (a0 == b || (a1 && a1 == b)) return a;
    } else if (sa && !sb) {
      if (!bna && (a0 == nb || (a1 && a1 == nb))) return b;
      if (ana && bna &&
          (a0 == aig_not(b0) || a0 == aig_not(b1) || a1 == aig_not(b0) || a1 == aig_not(b1)))
        return b;
      if (b0 == a || (b1 && b1 == a)) return b;
    } else if (ana && bna) {
      if (a0 == b0 && a1 == aig_not(b1)) return aig_not(a0);
      if (a0 == b1 && a1 == aig_not(b0)) return aig_not(a0);
      if (a1 == b0 && a0 == aig_not(b1)) return aig_not(a1);
      if (a1 == b1 && a0 == aig_not(b0)) return aig_not(a1);
    }
    // Step 3: substitution rules.
    if (sa && ana && a1 == b) { a = aig_not(a0); continue; }
    if (sa && ana && a0 == b) { a = aig_not(a1); continue; }
    if (sb && bna && b1 == a) { b = aig_not(b0); continue; }
    if (sb && bna && b0 == a) { b = aig_not(b1); continue; }
    if (!sa && sb && ana && bna) {
      if (b1 == a0 || b1 == a1) { b = aig_not(b0); continue; }
      if (b0 == a0 || b0 == a1) { b = aig_not(b1); continue; }
    }
    if (sa && !sb && ana && bna) {
      if (a1 == b0 || a1 == b1) { a = aig_not(a0); continue; }
      if (a0 == b0 || a0 == b1) { a = aig_not(a1); continue; }
    }
    // Step 4: the node itself.
    if (aig_id(b) < aig_id(a)) std::swap(a, b);
    return lookup(a, b);
  }
}

void AigManager::print_aag(AigEdge e, std::ostream &out) const {
  std::vector<uint64_t> index(next_id_, 0);
  std::vector<AigNode *> inputs, ands, stack{aig_node(e)};
  uint64_t counter = 1;
  while (!stack.empty()) {
    AigNode *n = stack.back();
    if (index[n->id()]) {
      stack.pop_back();
      continue;
    }
    if (!n->right) {
      inputs.push_back(n);
      stack.pop_back();
      index[n->id()] = counter++;
      continue;
    }
    AigNode *l = aig_node(n->left), *r = aig_node(n->right);
    bool done = true;
    if (!index[l->id()]) { stack.push_back(l); done = false; }
    if (!index[r->id()]) { stack.push_back(r); done = false; }
    if (done) {
      stack.pop_back();
      ands.push_back(n);
      index[n->id()] = counter++;
    }
  }
  auto lit = [&](AigEdge x) { return 2 * index[aig_id(x)] + (aig_is_neg(x) ? 1 : 0); };
  out << "aag " << counter - 1 << " " << inputs.size() << " 0 1 " << ands.size() << "\n";
  for (AigNode *n : inputs) out << 2 * index[n->id()] << "\n";
  out << lit(e) << "\n";
  for (AigNode *n : ands) out << 2 * index[n->id()] << " " << lit(n->left) << " " << lit(n->right) << "\n";
}

void AigManager::print_aag(AigEdge e) const { print_aag(e, std::cout); }

std::string AigManager::to_string(AigEdge e) const {
  if (aig_is_neg(e)) return "(not " + to_string(aig_regular(e)) + ")";
  const AigNode *n = aig_node(e);
  if (n->right) return "(and " + to_string(n->left) + " " + to_string(n->right) + ")";
  return "v" + std::to_string(int32_t(int64_t(n->left)));
}

// The walk of rebuild_cone over a memo with find (0 when the node is not
// rebuilt yet; no edge is 0) and put, every AND node made by make.
template <class Find, class Put, class Make>
static AigEdge rebuild_walk(AigEdge e, std::vector<AigNode *> &stack, const Find &find, const Put &put,
                            const std::function<AigEdge(AigNode *)> &leaf, const Make &make) {
  stack.push_back(aig_node(e));
  while (!stack.empty()) {
    AigNode *n = stack.back();
    if (find(n)) {
      stack.pop_back();
      continue;
    }
    if (n->right) {
      AigNode *l = aig_node(n->left), *r = aig_node(n->right);
      const AigEdge ml = find(l), mr = find(r);
      if (!mr) stack.push_back(r);
      if (!ml) stack.push_back(l);
      if (ml && mr) {
        stack.pop_back();
        put(n, make(ml ^ (n->left & 1), mr ^ (n->right & 1)));
      }
    } else {
      stack.pop_back();
      put(n, leaf(n));
    }
  }
  return find(aig_node(e)) ^ (e & 1);
}

uint64_t AigManager::cone_gates(const std::vector<AigEdge> &roots, uint64_t limit) const {
  std::vector<bool> seen(next_id_, false);
  std::vector<AigNode *> stack;
  for (AigEdge r : roots) stack.push_back(aig_node(r));
  uint64_t gates = 0;
  while (!stack.empty() && gates <= limit) {
    AigNode *n = stack.back();
    stack.pop_back();
    if (n->id() >= seen.size() || seen[n->id()]) continue;
    seen[n->id()] = true;
    if (!n->right) continue;
    gates++;
    stack.push_back(aig_node(n->left));
    stack.push_back(aig_node(n->right));
  }
  return gates;
}

AigEdge AigManager::rebuild_cone(AigEdge e, std::unordered_map<AigNode *, AigEdge> &memo,
                                 std::vector<AigNode *> &stack,
                                 const std::function<AigEdge(AigNode *)> &leaf) {
  return rebuild_walk(
      e, stack,
      [&memo](AigNode *n) {
        auto it = memo.find(n);
        return it == memo.end() ? AigEdge(0) : it->second;
      },
      [&memo](AigNode *n, AigEdge x) { memo[n] = x; }, leaf, and_of());
}

AigEdge AigManager::rebuild_cone(AigEdge e, std::vector<AigEdge> &memo, std::vector<AigNode *> &stack,
                                 const std::function<AigEdge(AigNode *)> &leaf) {
  return rebuild_walk(
      e, stack, [&memo](AigNode *n) { return n->id() < memo.size() ? memo[n->id()] : AigEdge(0); },
      [&memo](AigNode *n, AigEdge x) {
        if (n->id() >= memo.size()) memo.resize(std::max<size_t>(n->id() + 1, memo.size() + memo.size() / 2), 0);
        memo[n->id()] = x;
      },
      leaf, and_of());
}

// A rebuilt source node holds its image in its first operand and
// kRebuilt in its second, which no edge is (0 is a variable's).
constexpr uint64_t kRebuilt = 2;

template <class Make>
static AigEdge consuming_walk(AigEdge e, std::vector<AigNode *> &stack, const std::function<AigEdge(AigNode *)> &leaf,
                              const Make &make) {
  return rebuild_walk(
      e, stack, [](AigNode *n) { return n->right == kRebuilt ? AigEdge(n->left) : AigEdge(0); },
      [](AigNode *n, AigEdge x) {
        n->left = uint64_t(x);
        n->right = kRebuilt;
      },
      leaf, make);
}

AigEdge AigManager::rebuild_cone_consuming(AigEdge e, std::vector<AigNode *> &stack,
                                           const std::function<AigEdge(AigNode *)> &leaf) {
  return consuming_walk(e, stack, leaf, and_of());
}

AigEdge AigManager::rebuild_cone_consuming(AigEdge e, std::vector<AigNode *> &stack,
                                           const std::function<AigEdge(AigNode *)> &leaf,
                                           const std::function<AigEdge(AigEdge, AigEdge)> &make) {
  return consuming_walk(e, stack, leaf, make);
}

AigEdge AigManager::copy_cone(AigEdge e, std::unordered_map<AigNode *, AigEdge> &memo,
                              std::vector<AigNode *> &stack) {
  return rebuild_cone(e, memo, stack, [this](AigNode *n) { return make_var(int32_t(int64_t(n->left))); });
}

AigEdge AigManager::copy_cone(AigEdge e, std::unordered_map<AigNode *, AigEdge> &memo) {
  std::vector<AigNode *> stack;
  return copy_cone(e, memo, stack);
}

AigEdge AigManager::xor_(AigEdge a, AigEdge b) {
  AigEdge n = make_and(aig_not(a), aig_not(b));
  AigEdge p = make_and(a, b);
  return make_and(aig_not(p), aig_not(n));
}

void AigManager::add(const std::vector<AigEdge> &x, const std::vector<AigEdge> &y, std::vector<AigEdge> &out) {
  AigEdge c = false_;
  out.resize(x.size());
  for (size_t i = 0; i < x.size(); i++) {
    AigEdge xi = x[i], yi = y[i];
    AigEdge s = xor_(xi, yi);
    AigEdge carry = aig_not(make_and(aig_not(make_and(xi, yi)), aig_not(make_and(s, c))));
    out[i] = xor_(s, c);
    c = carry;
  }
}

AigEdge AigManager::at_most(const std::vector<AigEdge> &bits, unsigned k) {
  const size_t n = bits.size();
  if (k >= n) return true_;
  if (k == 0) {
    AigEdge r = true_;
    for (AigEdge b : bits) r = make_and(r, aig_not(b));
    return r;
  }
  unsigned w = 0;
  for (size_t v = n; v; v >>= 1) w++;
  std::vector<AigEdge> S(w, false_), T(w, false_);
  S[0] = bits[0];
  T[0] = bits[1];
  add(S, T, S);
  for (size_t i = 2; i < n; i++) {
    T.assign(w, false_);
    T[0] = bits[i];
    add(S, T, S);
  }
  for (unsigned j = 0; j < w; j++) T[j] = (k >> j) & 1 ? true_ : false_;
  AigEdge r = true_;
  for (unsigned j = 0; j < w; j++) {
    AigEdge e = aig_not(xor_(S[j], T[j]));
    AigEdge lt = make_and(aig_not(e), T[j]);
    AigEdge eq = make_and(e, r);
    r = aig_not(make_and(aig_not(eq), aig_not(lt)));
  }
  return r;
}

}  // namespace ostrel
