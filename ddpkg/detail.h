// Internal helpers shared by the algorithm files of ddpkg.
#ifndef KORLIX_DDPKG_DETAIL_H
#define KORLIX_DDPKG_DETAIL_H

#include "ddpkg/ddpkg.h"

#include <stdexcept>

namespace ddpkg {

// Computed-table operation tags.  Tags of three-operand keys are below 16
// (they sit in the free low bits of the third operand); user leaf operators
// are keyed by their address, which never collides with these numbers.
enum Tag : std::uintptr_t {
  kTagIte = 1, kTagAndExist, kTagCompose, kTagBddToAdd, kTagAddIte,
  kTagAnd = 16, kTagXor, kTagExist, kTagCofactor, kTagRestrict, kTagEssentials, kTagLeq,
  kTagAddIfThen, kTagAddAnd, kTagAddOr, kTagAddXor, kTagAddRestrict, kTagAddToBdd
};

// The cube operand of an ADD abstraction, marked so that its entries differ
// from those of an apply with the same operator (nodes are 32-byte aligned).
inline Node* abstractionMark(Node* cube) {
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(cube) | 2u);
}

// Thrown inside a recursion to make the operation return null.
struct NullResult {
  Error code;
};

// Depth-first walk from root (then child before else child) that marks
// each node in the low bit of its chain pointer and lists it once; the
// caller unmarks the list with unmarkNodes before anything else runs.
inline void collectNodes(Node* root, std::vector<Node*>& visited) {
  auto marked = [](Node* n) { return (reinterpret_cast<std::uintptr_t>(n->next) & 1u) != 0; };
  std::vector<Node*> stack{regular(root)};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (marked(n)) continue;
    n->next = reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(n->next) | 1u);
    visited.push_back(n);
    if (n->index != kConstIndex) {
      stack.push_back(regular(n->E));
      stack.push_back(n->T);
    }
  }
}

inline void unmarkNodes(const std::vector<Node*>& visited) {
  for (Node* n : visited) n->next = regular(n->next);
}

struct OpScope {
  Manager& m;
  explicit OpScope(Manager& mgr) : m(mgr) { ++m.opDepth_; }
  ~OpScope() { --m.opDepth_; }
};

// Runs one top-level operation: a safe point (garbage collection, automatic
// reordering) with the operands protected, then the body.  Out-of-memory is
// retried once after a garbage collection and otherwise turned into null.
template <class F>
Node* Manager::runOp(Node* a, Node* b, Node* c, F&& body) {
  const bool outer = opDepth_ == 0;
  if (outer) {
    error_ = Error::None;
    safePoint(a, b, c);
  }
  OpScope scope(*this);
  for (int attempt = 0;; ++attempt) {
    try {
      return body();
    } catch (const MemoryOut&) {
      if (!outer) throw;
      if (attempt == 0 && params_.gcEnabled) {
        for (Node* p : {a, b, c}) if (p) ref(p);
        gcInternal();
        for (Node* p : {a, b, c}) if (p) deref(p);
        continue;
      }
      error_ = Error::MemoryOut;
      return nullptr;
    } catch (const NullResult& nr) {
      if (!outer) throw;
      error_ = nr.code;
      return nullptr;
    }
  }
}

}  // namespace ddpkg

#endif
