// ADD operations over opaque leaf values: apply with user leaf operators,
// Boolean connectives over the TRUE/FALSE leaves, if-then-else, if-then,
// abstraction, restriction, permutation and BDD/ADD conversions.
#include "ddpkg/detail.h"

#include <algorithm>

namespace ddpkg {

namespace {
// An operand whose top variable lies below the level being split does not depend on that variable,
// so it goes unchanged into both branches.
inline Node* addThen(const Manager& m, Node* f, std::uint32_t lev, std::uint32_t top) { return lev == top ? m.thenChild(f) : f; }
inline Node* addElse(const Manager& m, Node* f, std::uint32_t lev, std::uint32_t top) { return lev == top ? m.elseChild(f) : f; }
}  // namespace

// As op is opaque, no operand can settle the result early: op runs on pairs of leaves and the
// diagram is rebuilt above them. The operands are not reordered for the cache, because op may give
// another result when they are swapped.
Node* Manager::applyRec(LeafBinaryOp op, Node* f, Node* g) {
  if (f->index == kConstIndex && g->index == kConstIndex)
    return uniqueConst(op(leafValue(f), leafValue(g), cfg_.hooks.user));
  const std::uint32_t key = leafOpKey(op);
  if (Node* r = cacheLookup(key, f, g)) return r;
  std::uint32_t lf = levelOf(f), lg = levelOf(g);
  std::uint32_t top = std::min(lf, lg);
  Node* t = applyRec(op, addThen(*this, f, lf, top), addThen(*this, g, lg, top));
  Node* e = applyRec(op, addElse(*this, f, lf, top), addElse(*this, g, lg, top));
  Node* r = addMake(invperm_[top], t, e);
  cacheInsert(key, f, g, r);
  return r;
}

// kind: 0 and, 1 or, 2 xor
Node* Manager::addBoolRec(int kind, Node* f, Node* g) {
  // The shortcuts in the switch come before the failure and type checks, so a dominating operand
  // decides at once: FALSE and a failure leaf gives FALSE, TRUE or a failure leaf gives TRUE.
  const bool fl = f->index == kConstIndex, gl = g->index == kConstIndex;
  Node* T = one_;
  Node* F = addFalse_;
  switch (kind) {
    case 0:
      if (g == F || f == F) return F;
      if (g == T) return f;
      if (f == g) return f;
      if (f == T) return g;
      break;
    case 1:
      if (g == T || f == T) return T;
      if (g == F) return f;
      if (f == g) return f;
      if (f == F) return g;
      break;
    default:
      if (f == T && g == T) return F;
      if (g == F) return f;
      if (f == F) return g;
      if (f == g) return F;
      break;
  }
  if (fl && isFailureLeaf(f)) return f;
  if (gl && isFailureLeaf(g)) return g;
  // For and and or, a constant still undecided here is neither TRUE nor FALSE and is reported at
  // once. Xor lets a lone constant through, since TRUE xor a diagram must go down to the leaves;
  // once both are leaves, at least one of them is non-Boolean here.
  if (kind != 2) {
    if (fl && f != T && f != F) typeError(leafValue(f));
    if (gl && g != T && g != F) typeError(leafValue(g));
  } else if (fl && gl) {
    typeError((f != T && f != F) ? leafValue(f) : leafValue(g));
  }
  if (f > g) std::swap(f, g);
  const std::uint32_t key = kind == 0 ? kTagAddAnd : kind == 1 ? kTagAddOr : kTagAddXor;
  if (Node* r = cacheLookup(key, f, g)) return r;
  std::uint32_t lf = levelOf(f), lg = levelOf(g);
  std::uint32_t top = std::min(lf, lg);
  Node* t = addBoolRec(kind, addThen(*this, f, lf, top), addThen(*this, g, lg, top));
  Node* e = addBoolRec(kind, addElse(*this, f, lf, top), addElse(*this, g, lg, top));
  Node* r = addMake(invperm_[top], t, e);
  cacheInsert(key, f, g, r);
  return r;
}

Node* Manager::addIteRec(Node* c, Node* t, Node* e) {
  if (c == one_) return t;
  if (c == addFalse_) return e;
  // A failure leaf as the condition becomes the result. This stands before the t == e shortcut, so
  // equal branches do not hide a failing constant condition.
  if (c->index == kConstIndex) {
    if (isFailureLeaf(c)) return c;
    typeError(leafValue(c));
  }
  if (t == e) return t;
  if (Node* r = cacheLookup3(kTagAddIte, c, t, e)) return r;
  std::uint32_t lc = levelOf(c), lt = levelOf(t), le = levelOf(e);
  std::uint32_t top = std::min({lc, lt, le});
  Node* rt = addIteRec(addThen(*this, c, lc, top), addThen(*this, t, lt, top), addThen(*this, e, le, top));
  Node* re = addIteRec(addElse(*this, c, lc, top), addElse(*this, t, lt, top), addElse(*this, e, le, top));
  Node* r = addMake(invperm_[top], rt, re);
  cacheInsert3(kTagAddIte, c, t, e, r);
  return r;
}

Node* Manager::addIfThenRec(Node* c, Node* f) {
  // Failure leaves are looked at before the condition is, so a FALSE condition over a failure leaf
  // gives that leaf and not the undefined value. If both are failure leaves, the one of c is
  // returned.
  if (c->index == kConstIndex && isFailureLeaf(c)) return c;
  if (f->index == kConstIndex && isFailureLeaf(f)) return f;
  if (c == one_) return f;
  if (c == addFalse_) return uniqueConst(cfg_.undefinedValue);
  if (c->index == kConstIndex) typeError(leafValue(c));
  if (Node* r = cacheLookup(kTagAddIfThen, c, f)) return r;
  std::uint32_t lc = levelOf(c), lf = levelOf(f);
  std::uint32_t top = std::min(lc, lf);
  Node* t = addIfThenRec(addThen(*this, c, lc, top), addThen(*this, f, lf, top));
  Node* e = addIfThenRec(addElse(*this, c, lc, top), addElse(*this, f, lf, top));
  Node* r = addMake(invperm_[top], t, e);
  cacheInsert(kTagAddIfThen, c, f, r);
  return r;
}

Node* Manager::addExistRec(LeafBinaryOp op, Node* f, Node* cube) {
  if (cube == one_) return f;
  std::uint32_t lf = levelOf(f);
  if (f->index == kConstIndex || perm_[cube->index] < lf) {
    // f does not depend on the cube's top variable: combine f with itself
    Node* r = addExistRec(op, f, thenChild(cube));
    // Op need not be idempotent, so a variable missing from f still counts: if op adds, leaf 3
    // abstracted over two such variables becomes 3 + 3 = 6 and then 6 + 6 = 12.
    return applyRec(op, r, r);
  }
  // applyRec caches pairs of nodes under the same operator key; the extra bit keeps the entries of
  // abstraction apart from them.
  const std::uint32_t key = leafOpKey(op) | kKeyAbstraction;
  if (Node* r = cacheLookup(key, f, cube)) return r;
  Node* r;
  if (perm_[cube->index] == lf) {
    Node* t = addExistRec(op, thenChild(f), thenChild(cube));
    Node* e = addExistRec(op, elseChild(f), thenChild(cube));
    r = applyRec(op, t, e);
  } else {
    Node* t = addExistRec(op, thenChild(f), cube);
    Node* e = addExistRec(op, elseChild(f), cube);
    r = addMake(f->index, t, e);
  }
  cacheInsert(key, f, cube, r);
  return r;
}

Node* Manager::addRestrictRec(Node* f, Node* c) {
  if (c == one_ || c == zero() || f->index == kConstIndex) return f;
  std::uint32_t lf = levelOf(f), lc = levelOf(c);
  // The care set tests a variable above f's top one, so its two branches are merged with or,
  // written by De Morgan as the complement of an and.
  if (lc < lf) return addRestrictRec(f, complement(andRec(complement(thenOf(c)), complement(elseOf(c)))));
  if (Node* r = cacheLookup(kTagAddRestrict, f, c)) return r;
  Node* r;
  if (lf < lc) {
    r = addMake(f->index, addRestrictRec(thenChild(f), c), addRestrictRec(elseChild(f), c));
  } else {
    Node* c1 = thenOf(c);
    Node* c0 = elseOf(c);
    // A zero care branch means that side of f does not matter, so the node is dropped: with f = x
    // ? a : b and care set x, c0 is zero and the result is a.
    if (c1 == zero()) r = addRestrictRec(elseChild(f), c0);
    else if (c0 == zero()) r = addRestrictRec(thenChild(f), c1);
    else r = addMake(f->index, addRestrictRec(thenChild(f), c1), addRestrictRec(elseChild(f), c0));
  }
  cacheInsert(kTagAddRestrict, f, c, r);
  return r;
}

Node* Manager::bddToAddRec(Node* f, Node* hi, Node* lo) {
  if (f == one_) return hi;
  if (f == zero()) return lo;
  // A complemented edge is resolved by exchanging the two leaves: the complement of x with TRUE
  // and FALSE becomes x with FALSE and TRUE, that is x ? FALSE : TRUE. Both leaves are therefore
  // part of the cache key.
  if (isComplement(f)) return bddToAddRec(complement(f), lo, hi);
  if (Node* r = cacheLookup3(kTagBddToAdd, f, hi, lo)) return r;
  Node* t = bddToAddRec(thenChild(f), hi, lo);
  Node* e = bddToAddRec(elseChild(f), hi, lo);
  Node* r = addMake(f->index, t, e);
  cacheInsert3(kTagBddToAdd, f, hi, lo, r);
  return r;
}

Node* Manager::addToBddRec(Node* f) {
  if (f == one_) return one_;
  if (f == addFalse_) return zero();
  if (f->index == kConstIndex) {
    std::fprintf(err_, "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
    throw NullResult{Error::InvalidArg};
  }
  if (Node* r = cacheLookup(kTagAddToBdd, f, nullptr)) return r;
  Node* t = addToBddRec(thenChild(f));
  Node* e = addToBddRec(elseChild(f));
  Node* r = bddMake(f->index, t, e);
  cacheInsert(kTagAddToBdd, f, nullptr, r);
  return r;
}

// ---------------------------------------------------------------- public ADD API

Node* Manager::addConst(LeafValue v) {
  return runOp(nullptr, nullptr, nullptr, [&] { return uniqueConst(v); });
}

Node* Manager::addApply(LeafBinaryOp op, Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return applyRec(op, f, g); });
}

Node* Manager::addMonadicApply(LeafBinaryOp op, Node* f) {
  return runOp(f, nullptr, nullptr, [&] { return applyRec(op, f, one_); });
}

Node* Manager::addIte(Node* c, Node* t, Node* e) {
  return runOp(c, t, e, [&] { return addIteRec(c, t, e); });
}

Node* Manager::addIfThen(Node* c, Node* f) {
  return runOp(c, f, nullptr, [&] { return addIfThenRec(c, f); });
}

Node* Manager::addAnd(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return addBoolRec(0, f, g); });
}

Node* Manager::addOr(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return addBoolRec(1, f, g); });
}

Node* Manager::addXor(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&] { return addBoolRec(2, f, g); });
}

// Xor with TRUE exchanges TRUE and FALSE, passes a failure leaf through and reports any other
// leaf.
Node* Manager::addNot(Node* f) {
  return runOp(f, nullptr, nullptr, [&] { return addBoolRec(2, f, one_); });
}

Node* Manager::addExistAbstract(LeafBinaryOp op, Node* f, Node* cube) {
  return runOp(f, cube, nullptr, [&]() -> Node* {
    // addExistRec walks then children until it meets one_, so each cube node must be regular,
    // non-constant and have the FALSE leaf as else child. The empty cube, one_, passes and leaves
    // f as it is.
    for (Node* c = cube; c != one_; c = thenChild(c))
      if (isComplement(c) || c->index == kConstIndex || elseChild(c) != addFalse_) throw NullResult{Error::InvalidArg};
    return addExistRec(op, f, cube);
  });
}

Node* Manager::addRestrict(Node* f, Node* careBdd) {
  return runOp(f, careBdd, nullptr, [&]() -> Node* {
    std::vector<std::uint32_t> sf = supportIndices(f), sc = supportIndices(careBdd);
    std::vector<char> inF(numVars(), 0);
    for (std::uint32_t i : sf) inF[i] = 1;
    bool shared = false;
    for (std::uint32_t i : sc) shared |= inF[i] != 0;
    if (!shared) return f;
    Node* cube = one_;
    for (auto it = sc.rbegin(); it != sc.rend(); ++it)
      if (!inF[*it]) cube = bddMake(*it, cube, zero());
    Node* r = addRestrictRec(f, existRec(careBdd, cube));
    // Restriction can enlarge a diagram, so the result is taken only if it has fewer nodes; on a
    // tie f itself is returned, whereas bddRestrict prefers the restricted one.
    return dagSize(r) < dagSize(f) ? r : f;
  });
}

Node* Manager::addPermute(Node* f, const int* permutation) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    for (unsigned i = 0; i < numVars(); ++i)
      if (permutation[i] < 0 || unsigned(permutation[i]) >= numVars()) throw NullResult{Error::InvalidArg};
    // Called for its effect: it sets lastPermutationKey_, which permuteRec puts in its cache keys.
    // Without it, results of an earlier permutation could be returned for this one.
    permutationKey(permutation);
    PermuteMemo memo;
    return permuteRec(f, permutation, memo, true);
  });
}

Node* Manager::addCubeDiff(Node* f, Node* g) {
  return runOp(f, g, nullptr, [&]() -> Node* {
    // cubeDiffRec follows then children until f is one_, so the FALSE leaf is refused and the
    // operands have to be positive cubes.
    if (f == addFalse_ || g == addFalse_) throw NullResult{Error::InvalidArg};
    return cubeDiffRec(f, g, true);
  });
}

Node* Manager::bddToAdd(Node* f) { return bddToAddLeaves(f, one_, addFalse_); }
Node* Manager::bddTo01Add(Node* f) { return bddToAddLeaves(f, addOne_, addZero_); }

Node* Manager::bddToAddLeaves(Node* f, Node* hi, Node* lo) {
  return runOp(f, hi, lo, [&] { return bddToAddRec(f, hi, lo); });
}

Node* Manager::addToBdd(Node* f) {
  return runOp(f, nullptr, nullptr, [&] { return addToBddRec(f); });
}

}  // namespace ddpkg
