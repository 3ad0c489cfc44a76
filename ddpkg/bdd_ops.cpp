// BDD operations: connectives, quantification, substitution, cofactors,
// restriction, implication test and cube utilities.
#include "ddpkg/detail.h"

#include <algorithm>
#include <unordered_map>

namespace ddpkg {

// ---------------------------------------------------------------- recursions

Node* Manager::andRec(Node* f, Node* g) {
  // Equal, opposite and constant operands are settled first, so from the swap on both are
  // non-constant and can be split. Or has no recursion of its own: callers complement both
  // operands and the result.
  if (f == g) return f;
  if (f == complement(g)) return zero();
  if (f == one_) return g;
  if (g == one_) return f;
  if (f == zero() || g == zero()) return zero();
  if (f > g) std::swap(f, g);
  if (Node* r = cacheLookup(kTagAnd, f, g)) return r;
  Node* F = regular(f);
  Node* G = regular(g);
  std::uint32_t lf = perm_[F->index], lg = perm_[G->index];
  std::uint32_t index;
  Node *f1, *f0, *g1, *g0;
  if (lf <= lg) {
    index = F->index;
    // The complement of a node is the node with both children complemented, so a complement on f
    // is moved to the children before descending.
    f1 = notCond(thenChild(F), isComplement(f));
    f0 = notCond(elseChild(F), isComplement(f));
  } else {
    index = G->index;
    f1 = f0 = f;
  }
  if (lg <= lf) {
    g1 = notCond(thenChild(G), isComplement(g));
    g0 = notCond(elseChild(G), isComplement(g));
  } else {
    g1 = g0 = g;
  }
  Node* t = andRec(f1, g1);
  Node* e = andRec(f0, g0);
  Node* r = bddMake(index, t, e);
  cacheInsert(kTagAnd, f, g, r);
  return r;
}

Node* Manager::xorRec(Node* f, Node* g) {
  if (f == g) return zero();
  if (f == complement(g)) return one_;
  if (f == zero()) return g;
  if (g == zero()) return f;
  if (f == one_) return complement(g);
  if (g == one_) return complement(f);
  // Complementing one operand complements an exclusive or, and complementing both cancels out. The
  // signs are taken off here and put back on return, so all four sign combinations share one cache
  // entry.
  bool flip = isComplement(f) != isComplement(g);
  f = regular(f);
  g = regular(g);
  if (f > g) std::swap(f, g);
  Node* r = cacheLookup(kTagXor, f, g);
  if (!r) {
    std::uint32_t lf = perm_[f->index], lg = perm_[g->index];
    std::uint32_t index = lf <= lg ? f->index : g->index;
    Node *f1 = f, *f0 = f, *g1 = g, *g0 = g;
    if (lf <= lg) { f1 = thenChild(f); f0 = elseChild(f); }
    if (lg <= lf) { g1 = thenChild(g); g0 = elseChild(g); }
    Node* t = xorRec(f1, g1);
    Node* e = xorRec(f0, g0);
    r = bddMake(index, t, e);
    cacheInsert(kTagXor, f, g, r);
  }
  return notCond(r, flip);
}

Node* Manager::iteRec(Node* f, Node* g, Node* h) {
  if (f == one_) return g;
  if (f == zero()) return h;
  // g matters only where f is true and h only where f is false, so an operand equal or opposite to
  // f can be replaced by a constant. This opens the way to the shortcuts below.
  if (g == f) g = one_;
  else if (g == complement(f)) g = zero();
  if (h == f) h = zero();
  else if (h == complement(f)) h = one_;
  if (g == h) return g;
  if (g == one_ && h == zero()) return f;
  if (g == zero() && h == one_) return complement(f);
  // With a constant branch the choice is a two-operand function and goes to andRec: f ? one : h is
  // f or h, and f ? g : one is not f or g. With opposite branches it is a negated exclusive or.
  if (h == zero()) return andRec(f, g);
  if (g == zero()) return andRec(complement(f), h);
  if (g == one_) return complement(andRec(complement(f), complement(h)));
  if (h == one_) return complement(andRec(f, complement(g)));
  if (g == complement(h)) return complement(xorRec(f, g));
  // What is left is brought to one form so that equivalent calls share a cache entry: f is made
  // regular by exchanging the branches, g by complementing both branches and the result.
  if (isComplement(f)) {
    f = complement(f);
    std::swap(g, h);
  }
  bool flip = false;
  if (isComplement(g)) {
    g = complement(g);
    h = complement(h);
    flip = true;
  }
  Node* r = cacheLookup3(kTagIte, f, g, h);
  if (!r) {
    std::uint32_t lf = perm_[f->index], lg = perm_[g->index];
    // f and g are regular and non-constant by now, but h may still be complemented, so its level
    // and children are read through levelOf, thenOf and elseOf.
    std::uint32_t lh = levelOf(h);
    std::uint32_t top = std::min({lf, lg, lh});
    std::uint32_t index = invperm_[top];
    Node *f1 = f, *f0 = f, *g1 = g, *g0 = g, *h1 = h, *h0 = h;
    if (lf == top) { f1 = thenChild(f); f0 = elseChild(f); }
    if (lg == top) { g1 = thenChild(g); g0 = elseChild(g); }
    if (lh == top) { h1 = thenOf(h); h0 = elseOf(h); }
    Node* t = iteRec(f1, g1, h1);
    Node* e = iteRec(f0, g0, h0);
    r = bddMake(index, t, e);
    cacheInsert3(kTagIte, f, g, h, r);
  }
  return notCond(r, flip);
}

Node* Manager::existRec(Node* f, Node* cube) {
  if (cube == one_ || isConstant(f)) return f;
  Node* F = regular(f);
  std::uint32_t lf = perm_[F->index];
  while (cube != one_ && perm_[cube->index] < lf) cube = thenChild(cube);
  // Cube variables above f's top one do not occur in f and have been skipped. Doing so before the
  // lookup lets calls that differ only in such variables share an entry.
  if (cube == one_) return f;
  if (Node* r = cacheLookup(kTagExist, f, cube)) return r;
  Node* f1 = notCond(thenChild(F), isComplement(f));
  Node* f0 = notCond(elseChild(F), isComplement(f));
  Node* r;
  if (perm_[cube->index] == lf) {
    Node* t = existRec(f1, thenChild(cube));
    if (t == one_) {
      r = one_;
    } else {
      Node* e = existRec(f0, thenChild(cube));
      r = complement(andRec(complement(t), complement(e)));
    }
  } else {
    Node* t = existRec(f1, cube);
    Node* e = existRec(f0, cube);
    r = bddMake(F->index, t, e);
  }
  cacheInsert(kTagExist, f, cube, r);
  return r;
}

// Gives the same function as existRec(andRec(f, g), cube) but quantifies while it conjoins, so the
// full conjunction is not built first. A then branch of one also spares the else branch, since one
// or anything is one.
Node* Manager::andExistRec(Node* f, Node* g, Node* cube) {
  if (f == zero() || g == zero() || f == complement(g)) return zero();
  if (f == one_ && g == one_) return one_;
  if (cube == one_) return andRec(f, g);
  if (f == one_ || f == g) return existRec(g, cube);
  if (g == one_) return existRec(f, cube);
  if (f > g) std::swap(f, g);
  Node* F = regular(f);
  Node* G = regular(g);
  std::uint32_t lf = perm_[F->index], lg = perm_[G->index];
  std::uint32_t top = std::min(lf, lg);
  while (cube != one_ && perm_[cube->index] < top) cube = thenChild(cube);
  if (cube == one_) return andRec(f, g);
  if (Node* r = cacheLookup3(kTagAndExist, f, g, cube)) return r;
  Node *f1 = f, *f0 = f, *g1 = g, *g0 = g;
  if (lf == top) { f1 = notCond(thenChild(F), isComplement(f)); f0 = notCond(elseChild(F), isComplement(f)); }
  if (lg == top) { g1 = notCond(thenChild(G), isComplement(g)); g0 = notCond(elseChild(G), isComplement(g)); }
  Node* r;
  if (perm_[cube->index] == top) {
    Node* t = andExistRec(f1, g1, thenChild(cube));
    if (t == one_) {
      r = one_;
    } else {
      Node* e = andExistRec(f0, g0, thenChild(cube));
      r = complement(andRec(complement(t), complement(e)));
    }
  } else {
    Node* t = andExistRec(f1, g1, cube);
    Node* e = andExistRec(f0, g0, cube);
    r = bddMake(invperm_[top], t, e);
  }
  cacheInsert3(kTagAndExist, f, g, cube, r);
  return r;
}

// Replaces proj's variable by g in f. The work is done on the regular node and the sign of f is
// put back at the end, since substitution commutes with complement.
Node* Manager::composeRec(Node* f, Node* g, Node* proj) {
  Node* F = regular(f);
  std::uint32_t lv = perm_[proj->index];
  std::uint32_t lf = levelOf(F);
  if (lf > lv) return f;
  Node* r = cacheLookup3(kTagCompose, F, g, proj);
  if (!r) {
    if (lf == lv) {
      // F is x ? then : else, so putting g for x gives g ? then : else. It takes iteRec and not
      // bddMake, because g may hold variables of any level.
      r = iteRec(g, thenChild(F), elseChild(F));
    } else {
      std::uint32_t lg = levelOf(g);
      std::uint32_t top = std::min(lf, lg);
      Node *f1 = F, *f0 = F, *g1 = g, *g0 = g;
      if (lf == top) { f1 = thenChild(F); f0 = elseChild(F); }
      if (lg == top) { g1 = thenOf(g); g0 = elseOf(g); }
      Node* t = composeRec(f1, g1, proj);
      Node* e = composeRec(f0, g0, proj);
      r = bddMake(invperm_[top], t, e);
    }
    cacheInsert3(kTagCompose, F, g, proj, r);
  }
  return notCond(r, isComplement(f));
}

// Gives the slot of F or, if absent, the first free one on its probe path. The shift leaves the
// top 64 - shift bits, so the slot count must be the matching power of two: 256 slots go with
// shift 56. The search ends because permuteRec keeps free slots in the table.
std::size_t Manager::permuteSlot(const PermuteMemo& memo, const Node* F) const {
  const std::size_t mask = memo.slots.size() - 1;
  std::size_t pos = std::size_t((std::uint64_t(numOf(F)) * 0x9E3779B97F4A7C15ull) >> memo.shift);
  while (memo.slots[pos].first && memo.slots[pos].first != F) pos = (pos + 1) & mask;
  return pos;
}

Node* Manager::permuteRec(Node* f, const int* permutation, PermuteMemo& memo, bool add) {
  Node* F = regular(f);
  if (F->index == kConstIndex) return f;
  std::size_t pos = permuteSlot(memo, F);
  if (memo.slots[pos].first == F) return notCond(memo.slots[pos].second, isComplement(f));
  const std::uint32_t tag = add ? kTagAddPermute : kTagPermute;
  // Memo entries live for one public call, whereas cache entries can serve later ones; hence the
  // permutation's number is in the key, and permutationKey must have run before.
  Node* r = cacheLookupKey(tag, F, lastPermutationKey_);
  if (!r) {
    Node* t = permuteRec(thenChild(F), permutation, memo, add);
    Node* e = permuteRec(elseChild(F), permutation, memo, add);
    std::uint32_t j = std::uint32_t(permutation[F->index]);
    // Where the new variable still lies above both results (a renaming that
    // keeps the order of the variables it meets, such as next- to
    // current-state variables of an image), the node is made directly.
    const bool above = perm_[j] < levelOf(t) && perm_[j] < levelOf(e);
    // The other case arises when swapping x (level 0) and y (level 1) in x and y: the child y
    // becomes x, the root becomes y, which is not above x, and iteRec(y, x, zero) puts x back on
    // top. Making the node directly would break the variable order.
    if (add)
      r = above ? addMake(j, t, e) : addIteRec(uniqueInter(j, one_, addFalse_), t, e);
    else
      r = above ? bddMake(j, t, e) : iteRec(vars_[j], t, e);
    cacheInsertKey(tag, F, lastPermutationKey_, r);
  }
  // the table may have grown meanwhile: find the slot again
  memo.slots[permuteSlot(memo, F)] = {F, r};
  // The table doubles once more than half its slots are used: of 256 slots, the 129th entry
  // triggers it. Shift drops by one to match the new size, and as positions depend on it, all
  // entries are placed anew.
  if (2 * ++memo.used > memo.slots.size()) {
    PermuteMemo bigger;
    bigger.slots.assign(2 * memo.slots.size(), {nullptr, nullptr});
    bigger.shift = memo.shift - 1;
    for (const auto& entry : memo.slots)
      if (entry.first) bigger.slots[permuteSlot(bigger, entry.first)] = entry;
    memo.slots.swap(bigger.slots);
    memo.shift = bigger.shift;
  }
  return notCond(r, isComplement(f));
}

Node* Manager::cofactorRec(Node* f, Node* cube) {
  if (isConstant(f) || cube == one_) return f;
  Node* F = regular(f);
  std::uint32_t lf = perm_[F->index];
  std::uint32_t lc = levelOf(cube);
  Node* c1 = thenOf(cube);
  Node* c0 = elseOf(cube);
  if (lc < lf) return cofactorRec(f, c1 == zero() ? c0 : c1);
  if (Node* r = cacheLookup(kTagCofactor, f, cube)) return r;
  Node* f1 = notCond(thenChild(F), isComplement(f));
  Node* f0 = notCond(elseChild(F), isComplement(f));
  Node* r;
  if (lc == lf) {
    // The fixed variable vanishes from the result: a negative literal, whose then branch is zero,
    // follows the else branch of f, a positive one the then branch.
    r = c1 == zero() ? cofactorRec(f0, c0) : cofactorRec(f1, c1);
  } else {
    Node* t = cofactorRec(f1, cube);
    Node* e = cofactorRec(f0, cube);
    r = bddMake(F->index, t, e);
  }
  cacheInsert(kTagCofactor, f, cube, r);
  return r;
}

Node* Manager::restrictRec(Node* f, Node* c) {
  // Where c is false the result may take any value, which is used to shrink f. If f equals c, it
  // is true on the whole care set and becomes one; if it is the opposite of c, it becomes zero.
  if (c == one_ || isConstant(f)) return f;
  if (c == zero()) return zero();
  if (f == c) return one_;
  if (f == complement(c)) return zero();
  std::uint32_t lf = levelOf(f), lc = levelOf(c);
  if (lc < lf) {
    Node* c1 = thenOf(c);
    Node* c0 = elseOf(c);
    return restrictRec(f, complement(andRec(complement(c1), complement(c0))));
  }
  if (Node* r = cacheLookup(kTagRestrict, f, c)) return r;
  Node* F = regular(f);
  Node* f1 = notCond(thenChild(F), isComplement(f));
  Node* f0 = notCond(elseChild(F), isComplement(f));
  Node* r;
  if (lf < lc) {
    r = bddMake(F->index, restrictRec(f1, c), restrictRec(f0, c));
  } else {
    Node* c1 = thenOf(c);
    Node* c0 = elseOf(c);
    if (c1 == zero()) r = restrictRec(f0, c0);
    else if (c0 == zero()) r = restrictRec(f1, c1);
    else r = bddMake(F->index, restrictRec(f1, c1), restrictRec(f0, c0));
  }
  cacheInsert(kTagRestrict, f, c, r);
  return r;
}

bool Manager::leqRec(Node* f, Node* g) {
  if (f == g || f == zero() || g == one_) return true;
  if (g == zero() || f == one_ || f == complement(g)) return false;
  if (Node* r = cacheLookup(kTagLeq, f, g)) return r == one_;
  std::uint32_t lf = levelOf(f), lg = levelOf(g);
  std::uint32_t top = std::min(lf, lg);
  Node *f1 = f, *f0 = f, *g1 = g, *g0 = g;
  if (lf == top) { f1 = thenOf(f); f0 = elseOf(f); }
  if (lg == top) { g1 = thenOf(g); g0 = elseOf(g); }
  bool res = leqRec(f1, g1) && leqRec(f0, g0);
  // A failed test is stored as zero() and not as null, because a null lookup means that there is
  // no entry.
  cacheInsert(kTagLeq, f, g, res ? one_ : zero());
  return res;
}

// Literals of a cube: the next literal and its phase.
namespace {
// A literal is negative when its then branch is zero, and the rest of the cube then hangs on the
// else branch.
inline Node* cubeRest(Manager& m, Node* c) {
  Node* t = m.thenOf(c);
  return t == m.zero() ? m.elseOf(c) : t;
}
inline bool cubePositive(Manager& m, Node* c) { return m.thenOf(c) != m.zero(); }
}  // namespace

Node* Manager::cubeIntersect(Node* a, Node* b) {
  if (a == one_ || b == one_) return one_;
  std::uint32_t la = levelOf(a), lb = levelOf(b);
  if (la < lb) return cubeIntersect(cubeRest(*this, a), b);
  if (lb < la) return cubeIntersect(a, cubeRest(*this, b));
  bool pa = cubePositive(*this, a), pb = cubePositive(*this, b);
  Node* rest = cubeIntersect(cubeRest(*this, a), cubeRest(*this, b));
  // Opposite phases drop the literal: x and y with x and not y leaves x.
  if (pa != pb) return rest;
  std::uint32_t index = regular(a)->index;
  return pa ? bddMake(index, rest, zero()) : bddMake(index, zero(), rest);
}

// Collects the literals that f implies. f must not be zero: bddEssentials filters it out, and the
// tests on f0 and f1 keep it out of the recursion.
Node* Manager::essentialsRec(Node* f) {
  if (f == one_) return one_;
  if (Node* r = cacheLookup(kTagEssentials, f, nullptr)) return r;
  Node* F = regular(f);
  Node* f1 = notCond(thenChild(F), isComplement(f));
  Node* f0 = notCond(elseChild(F), isComplement(f));
  Node* r;
  // If one cofactor is zero, f forces the variable; otherwise a literal must be implied by both
  // sides. For f = x and (y or z), f0 is zero, so x is taken; y or z yields the empty cube, and
  // the result is x.
  if (f0 == zero()) r = bddMake(F->index, essentialsRec(f1), zero());
  else if (f1 == zero()) r = bddMake(F->index, zero(), essentialsRec(f0));
  else r = cubeIntersect(essentialsRec(f1), essentialsRec(f0));
  cacheInsert(kTagEssentials, f, nullptr, r);
  return r;
}

// Keeps the variables of f that are absent from g. With the order x, y, z, w, f = x y z and g = y
// w, x is kept, y is dropped from both and z is kept, giving x z.
Node* Manager::cubeDiffRec(Node* f, Node* g, bool add) {
  Node* top = one_;
  Node* bottom = add ? addFalse_ : zero();
  if (f == top) return f;
  std::uint32_t lf = levelOf(f), lg = levelOf(g);
  if (lf < lg) {
    Node* d = cubeDiffRec(thenChild(f), g, add);
    if (d == bottom) return d;
    return add ? addMake(f->index, d, bottom) : bddMake(f->index, d, bottom);
  }
  if (lf == lg) return cubeDiffRec(thenChild(f), thenChild(g), add);
  return cubeDiffRec(f, thenChild(g), add);
}

// ---------------------------------------------------------------- public BDD API

Node* Manager::makeNode(std::uint32_t index, Node* T, Node* E) {
  return runOp(T, E, nullptr, [&]() -> Node* {
    if (index >= numVars() || levelOf(T) <= perm_[index] || levelOf(E) <= perm_[index])
      throw NullResult{Error::InvalidArg};
    return bddMake(index, T, E);
  });
}

Node* Manager::bddAnd(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return andRec(f, g); });
}

Node* Manager::bddOr(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return complement(andRec(complement(f), complement(g))); });
}

Node* Manager::bddXor(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return xorRec(f, g); });
}

Node* Manager::bddXnor(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return complement(xorRec(f, g)); });
}

Node* Manager::bddIte(Node* f, Node* g, Node* h) {
  return runOp(f, g, h, [&] { return iteRec(f, g, h); });
}

bool Manager::isPositiveCube(Node* f) const {
  while (f != one_) {
    if (isComplement(f) || isConstant(f)) return false;
    if (elseChild(f) != complement(one_)) return false;
    f = thenChild(f);
  }
  return true;
}

bool Manager::isCube(Node* f) const {
  if (f == complement(one_)) return false;
  while (f != one_) {
    if (isConstant(f)) return false;
    Node* t = thenOf(f);
    Node* e = elseOf(f);
    if (t == complement(one_)) f = e;
    else if (e == complement(one_)) f = t;
    else return false;
  }
  return true;
}

Node* Manager::bddExists(Node* f, Node* cube) {
  return runOp(f, cube, nullptr, [&]() -> Node* {
    // existRec follows then children down to one_, so a negative literal would lead it astray;
    // such cubes are refused up front.
    if (!isPositiveCube(cube)) {
      std::fprintf(err_, "Error: Can only abstract positive cubes\n");
      throw NullResult{Error::InvalidArg};
    }
    return existRec(f, cube);
  });
}

Node* Manager::bddForall(Node* f, Node* cube) {
  return runOp(f, cube, nullptr, [&]() -> Node* {
    if (!isPositiveCube(cube)) {
      std::fprintf(err_, "Error: Can only abstract positive cubes\n");
      throw NullResult{Error::InvalidArg};
    }
    // For all is not exists not: for x or y over x, exists x of (not x and not y) is not y, whose
    // complement is y.
    return complement(existRec(complement(f), cube));
  });
}

Node* Manager::bddAndExists(Node* f, Node* g, Node* cube) {
  return runOp(f, g, cube, [&]() -> Node* {
    if (!isPositiveCube(cube)) {
      std::fprintf(err_, "Error: Can only abstract positive cubes\n");
      throw NullResult{Error::InvalidArg};
    }
    return andExistRec(f, g, cube);
  });
}

std::uint32_t Manager::permutationKey(const int* perm) {
  const unsigned n = numVars();
  // Only the latest permutation is compared, so repeated calls with it reuse cached results, while
  // going back to an older one gets a new number. Number 0 means that no permutation has been
  // recorded, which is why the wrap-around below skips it.
  if (lastPermutationKey_ != 0 && lastPermutation_.size() == n && std::equal(perm, perm + n, lastPermutation_.begin()))
    return lastPermutationKey_;
  lastPermutation_.assign(perm, perm + n);
  if (++lastPermutationKey_ == 0) {
    // numbers run out: forget every entry of the numbers given so far
    cacheClear();
    lastPermutationKey_ = 1;
  }
  return lastPermutationKey_;
}

Node* Manager::bddPermute(Node* f, const int* permutation) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    for (unsigned i = 0; i < numVars(); ++i)
      if (permutation[i] < 0 || unsigned(permutation[i]) >= numVars()) throw NullResult{Error::InvalidArg};
    permutationKey(permutation);
    PermuteMemo memo;
    return permuteRec(f, permutation, memo, false);
  });
}

Node* Manager::bddSwapVariables(Node* f, Node* const* x, Node* const* y, int n) {
  std::vector<int> permutation(numVars());
  for (unsigned i = 0; i < numVars(); ++i) permutation[i] = int(i);
  for (int k = 0; k < n; ++k) {
    std::uint32_t a = regular(x[k])->index, b = regular(y[k])->index;
    if (a >= numVars() || b >= numVars()) {
      error_ = Error::InvalidArg;
      return nullptr;
    }
    // Pairs should not share a variable: with (a, b) and (a, c), b and c would both map to a, and
    // the mapping would no longer be a permutation.
    permutation[a] = int(b);
    permutation[b] = int(a);
  }
  return bddPermute(f, permutation.data());
}

Node* Manager::bddCompose(Node* f, Node* g, std::uint32_t index) {
  if (index >= numVars()) {
    error_ = Error::InvalidArg;
    return nullptr;
  }
  return runOp(f, g, nullptr, [&] { return composeRec(f, g, vars_[index]); });
}

Node* Manager::bddCofactor(Node* f, Node* cube) {
  return runOp(f, cube, nullptr, [&]() -> Node* {
    if (!isCube(cube)) throw NullResult{Error::InvalidArg};
    return cofactorRec(f, cube);
  });
}

Node* Manager::bddRestrict(Node* f, Node* care) {
  return runOp(f, care, nullptr, [&]() -> Node* {
    // Tested before restrictRec, which returns a constant f even for an empty care set. Here an
    // empty care set gives zero, while addRestrict returns f.
    if (care == zero()) return zero();
    // Abstract the care-set variables that f does not depend on.
    std::vector<std::uint32_t> sf = supportIndices(f), sc = supportIndices(care);
    std::vector<bool> inF(numVars(), false);
    for (std::uint32_t i : sf) inF[i] = true;
    Node* cube = one_;
    // supportIndices lists variables from top to bottom; going backwards builds the cube from the
    // bottom, so each new node lies above the last.
    for (auto it = sc.rbegin(); it != sc.rend(); ++it)
      if (!inF[*it]) cube = bddMake(*it, cube, zero());
    Node* c = existRec(care, cube);
    Node* r = restrictRec(f, c);
    return dagSize(r) <= dagSize(f) ? r : f;
  });
}

Node* Manager::support(Node* f) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    std::vector<std::uint32_t> s = supportIndices(f);
    Node* cube = one_;
    for (auto it = s.rbegin(); it != s.rend(); ++it) cube = bddMake(*it, cube, zero());
    return cube;
  });
}

std::vector<std::uint32_t> Manager::supportIndices(Node* f) {
  std::vector<Node*> visited;
  collectNodes(*this, f, visited);
  unmarkNodes(visited);
  std::vector<char> seen(numVars(), 0);
  for (Node* n : visited)
    if (n->index != kConstIndex) seen[n->index] = 1;
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < numVars(); ++i)
    if (seen[i]) out.push_back(i);
  // The cube builders rely on this order, which goes by level and not by index: with variable 2 at
  // level 0 and variable 0 at level 1, the list is 2, 0.
  std::sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) { return perm_[a] < perm_[b]; });
  return out;
}

Node* Manager::bddEssentials(Node* f) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    if (f == zero()) return one_;
    return essentialsRec(f);
  });
}

bool Manager::bddLeq(Node* f, Node* g) {
  OpScope scope(*this);
  return leqRec(f, g);
}

Node* Manager::bddMakePrime(Node* cube, Node* f) {
  return runOp(cube, f, nullptr, [&]() -> Node* {
    if (!isCube(cube) || !leqRec(cube, f)) throw NullResult{Error::InvalidArg};
    // Try to drop each literal, top to bottom.
    std::vector<std::pair<std::uint32_t, bool>> lits;
    for (Node* c = cube; c != one_; c = cubeRest(*this, c)) lits.push_back({regular(c)->index, cubePositive(*this, c)});
    std::vector<bool> keep(lits.size(), true);
    auto build = [&](std::size_t skip) {
      Node* r = one_;
      for (std::size_t k = lits.size(); k-- > 0;) {
        if (!keep[k] || k == skip) continue;
        r = lits[k].second ? bddMake(lits[k].first, r, zero()) : bddMake(lits[k].first, zero(), r);
      }
      return r;
    };
    // One pass is enough: a literal that cannot be dropped from a longer cube cannot be dropped
    // from a shorter one. For the cube x y z and f = x or y, x goes since y z implies f, y stays
    // since z does not, and z goes, giving y. Another order could give x.
    for (std::size_t k = 0; k < lits.size(); ++k)
      if (leqRec(build(k), f)) keep[k] = false;
    return build(lits.size());
  });
}

Node* Manager::bddCubeDiff(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&]() -> Node* {
    if (f == zero() || g == zero() || !isPositiveCube(f) || !isPositiveCube(g)) throw NullResult{Error::InvalidArg};
    return cubeDiffRec(f, g, false);
  });
}

Node* Manager::bddCubeFromIndices(const std::uint32_t* idx, int n) {
  return runOp(nullptr, nullptr, nullptr, [&]() -> Node* {
    Node* r = one_;
    // andRec puts each variable in its place, so the indices may come in any order and repeats
    // change nothing; n = 0 gives one_.
    for (int k = n; k-- > 0;) {
      if (idx[k] >= numVars()) throw NullResult{Error::InvalidArg};
      r = andRec(r, vars_[idx[k]]);
    }
    return r;
  });
}

Node* Manager::bddCubeFromValues(Node* const* vars, const int* phase, int n) {
  return runOp(nullptr, nullptr, nullptr, [&]() -> Node* {
    Node* r = one_;
    // Phase 0 negates the variable. The same variable given with both phases makes the product
    // zero.
    for (int k = n; k-- > 0;) r = andRec(r, notCond(vars[k], phase[k] == 0));
    return r;
  });
}

}  // namespace ddpkg
