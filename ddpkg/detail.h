// Internal helpers shared by the algorithm files of ddpkg.
#ifndef KORLIX_DDPKG_DETAIL_H
#define KORLIX_DDPKG_DETAIL_H

#include "ddpkg/ddpkg.h"

#include <stdexcept>

namespace ddpkg {

// Computed-table operations.  Three-operand keys have tags below 8; the
// two-operand operations are numbered from kTagAnd on, followed by the user
// leaf operators (Manager::leafOpKey).  The abstraction with a leaf
// operator adds kKeyAbstraction, so that its entries differ from those of
// an apply with the same operator.
enum Tag : std::uint32_t {
  kTagIte = 0, kTagAndExist, kTagCompose, kTagBddToAdd, kTagAddIte,
  kTagAnd = 16, kTagXor, kTagExist, kTagCofactor, kTagRestrict, kTagEssentials, kTagLeq,
  kTagAddIfThen, kTagAddAnd, kTagAddOr, kTagAddXor, kTagAddRestrict, kTagAddToBdd, kTagPermute, kTagAddPermute,
  kTagFirstLeafOp = 64
};
constexpr std::uint32_t kKeyAbstraction = 1u << 30;

constexpr std::uint32_t kFreeIndex = 0xFFFFFFFFu;  // index of a node on the free list

// Thrown inside a recursion to make the operation return null.
struct NullResult {
  Error code;
};

// Depth-first walk from root (then child before else child) that marks
// each node in the top bit of its chain link and lists it once; the caller
// unmarks the list with unmarkNodes before anything else runs.
constexpr std::uint32_t kChainMark = 0x80000000u;  // node numbers stay below 2^30

inline void collectNodes(const Manager& m, Node* root, std::vector<Node*>& visited) {
  std::vector<Node*> stack{regular(root)};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->next & kChainMark) continue;
    n->next |= kChainMark;
    visited.push_back(n);
    if (n->index != kConstIndex) {
      stack.push_back(regular(m.elseChild(n)));
      stack.push_back(m.thenChild(n));
    }
  }
}

inline void unmarkNodes(const std::vector<Node*>& visited) {
  for (Node* n : visited) n->next &= ~kChainMark;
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
