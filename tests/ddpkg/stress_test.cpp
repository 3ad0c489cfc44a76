// Randomised programs over 24-40 variables that mix every kind of operation
// on a pool of referenced functions and check each result by canonicity:
// two different ways of building one function must give the same handle.
// Computed-table entries of different operations on the same operands,
// entries left over from before a collection or a reordering, and nodes
// moved by a unique-table resize all show up as a handle that differs from
// the one built another way.  Minterm counts are compared with BuDDy for the
// functions built only from operations BuDDy has.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "buddy_c.h"
#include "dd_test_util.h"

extern "C" {
// Declared by hand with C linkage for the twins built in opExists and opCompose; the int
// parameters are BuDDy node handles and variable numbers or sets.
int bdd_forall(int r, int var);
int bdd_compose(int f, int g, int var);
}

using namespace ddtest;
using buddy::B;
using ddpkg::complement;
using ddpkg::LeafValue;
using ddpkg::Reorder;

namespace {

// Truth leaves that bddToAdd produces. They lie far from 0 and 1, the leaves of bddTo01Add, so the
// two encodings never share a leaf, and a sum of two 0-1 diagrams (0, 1 or 2) cannot be taken for
// a truth value.
constexpr LeafValue kAddFalse = 1000, kAddTrue = 1001;

LeafValue plusOp(LeafValue a, LeafValue b, void*) { return a + b; }
LeafValue timesOp(LeafValue a, LeafValue b, void*) { return a * b; }
LeafValue maxOp(LeafValue a, LeafValue b, void*) { return std::max(a, b); }
// Applied to the sum of two 0-1 diagrams, this marks the points where both are 1 (the
// conjunction), and isOneOp marks those where exactly one is (the exclusive or). The result has
// truth leaves, so addToBdd can read it.
LeafValue isTwoOp(LeafValue a, LeafValue, void*) { return a == 2 ? kAddTrue : kAddFalse; }
LeafValue isOneOp(LeafValue a, LeafValue, void*) { return a == 1 ? kAddTrue : kAddFalse; }

// Installed by SetUp in place of BuDDy's default handler, so that its collections print nothing
// among the test results.
void quietGc(int, void*) {}

struct Options {
  unsigned nv = 24;
  unsigned seed = 1;
  int steps = 400;
  unsigned cacheSlots = 262144;
  unsigned maxCache = 1u << 24;  // hard limit on the computed table
  unsigned uniqueSlots = 256;    // initial slots per level
  bool blocks = false;           // pairs of variables kept together by reordering
  bool tight = false;            // a phase under a memory limit that makes operations fail
  std::size_t cap = 3000;        // largest function kept in the pool
};

// A BDD with its BuDDy twin (when it was built only from operations BuDDy has).
struct Fn {
  H f;
  B b;
  // While this is false, b must not be used as an operand or compared. A result gets a twin only
  // if all its operands had one.
  bool hasB = false;
  int bsize = 0;  // nodes of the twin
};

// The reference values that audit compares against. Counts are compared with == on doubles, which
// is exact here: with at most 40 variables a count is at most 2^40, well below the 2^53 up to
// which a double holds each integer.
struct Entry {
  Fn fn;
  double count = 0;       // minterms over all variables when it was made
  std::uint64_t sig = 0;  // values at the probe assignments
};

const Reorder kMethods[] = {Reorder::Sift,    Reorder::SiftConverge, Reorder::Window2, Reorder::Window3,
                            Reorder::Window4, Reorder::Random,       Reorder::RandomPivot, Reorder::GroupSift};

// Runs one random program, fully determined by the seed and options. Each operation draws operands
// from pool_, builds the result in several ways, compares the handles and offers the result back
// to the pool through add. A null result sets nullSeen_, which makes the rest of the step fall
// through quietly until onNull clears it. A real mismatch sets failed_, which is never cleared and
// ends the loop. The manager is held by reference and must outlive the program, whose pool holds
// handles into it.
class Program {
 public:
  Program(Manager& m, const Options& o) : m_(m), o_(o), rng_(o.seed) {
    // Creates all variables before any operation, because later code takes indices below nv for
    // granted, for instance in invPerm and randomVars.
    for (unsigned i = 0; i < o_.nv; ++i) m_.bddIthVar(i);
    // There are 64 probes because signature packs one answer per probe into a 64-bit word.
    for (int k = 0; k < 64; ++k) {
      std::vector<int> a(o_.nv);
      for (int& v : a) v = int(rng_() & 1u);
      probes_.push_back(a);
    }
  }

  void run() {
    if (o_.blocks) {
      // Pairs (0,1), (4,5), (8,9) and so on become blocks, while 2, 3, 6, 7 and so on stay free,
      // so reordering has to move blocks past single variables. audit relies on the same stride of
      // 4.
      for (unsigned i = 0; i + 1 < o_.nv; i += 4) {
        ASSERT_NE(m_.makeBlock(i, 2), nullptr);
      }
    }
    refill();
    int autodynLeft = 0;
    // With 300 steps the limited phase starts at step 100. Without the option, -1 never equals a
    // step number.
    const int tightAt = o_.tight ? o_.steps / 3 : -1;
    for (step_ = 0; step_ < o_.steps && !failed_; ++step_) {
      if (step_ == tightAt) tightPhase();
      // Counts down the steps of automatic reordering. A value of 20 set at step s reaches zero at
      // step s + 20, where reordering is switched off.
      if (autodynLeft > 0 && --autodynLeft == 0) m_.autodynDisable();
      // Out of 1000 throws, about 25 reorder, 20 collect, 20 drop functions and 10 switch on
      // automatic reordering. The rest are operations, including throws 65 to 74 while automatic
      // reordering is already counting down.
      const unsigned dice = rng_() % 1000;
      if (dice < 25) {
        if (!o_.blocks && rng_() % 8 == 0) {
          // a forced order (it does not keep blocks): the present one with
          // a few nearby levels exchanged
          what_ = "shuffleHeap";
          std::vector<int> order(o_.nv);
          for (unsigned l = 0; l < o_.nv; ++l) order[l] = m_.invPerm(int(l));
          for (int k = 0; k < 4; ++k) {
            // Leaves room for the largest exchange: with 24 variables a is at most 19, so its
            // partner a + 1 + 3 is at most 23, the last level.
            const unsigned a = unsigned(rng_() % (o_.nv - 4));
            std::swap(order[a], order[a + 1 + rng_() % 4]);
          }
          bool ok = m_.shuffleHeap(order.data());
          // Reads the order back level by level, so a call that reports success without setting
          // the order is caught as well.
          for (unsigned l = 0; l < o_.nv; ++l) ok = ok && m_.invPerm(int(l)) == order[l];
          truth(ok, "shuffleHeap sets the order asked for", __LINE__);
        } else {
          const Reorder method = kMethods[rng_() % std::size(kMethods)];
          what_ = "reduceHeap " + std::to_string(int(method));
          m_.reduceHeap(method, 0);
        }
        audit();
      } else if (dice < 45) {
        what_ = "garbageCollect";
        m_.garbageCollect();
        audit();
      } else if (dice < 65) {
        what_ = "drop";
        std::size_t k = 1 + rng_() % 12;
        while (k-- > 0 && !pool_.empty()) pool_.erase(pool_.begin() + std::ptrdiff_t(rng_() % pool_.size()));
        // Collects in only half the cases, so refill runs both on freshly collected tables and on
        // tables that still have what the drop left behind.
        if (rng_() & 1u) m_.garbageCollect();
        refill();
        audit();
      } else if (dice < 75 && autodynLeft == 0) {
        m_.autodynEnable(kMethods[rng_() % std::size(kMethods)]);
        autodynLeft = 20 + int(rng_() % 40);
      } else {
        opStep(int(rng_() % kOpKinds));
      }
      // Must come before the periodic audit: while the flag is set, HOLDS and SAME return at once
      // and the audit would check nothing.
      if (nullSeen_) onNull();
      if (step_ % 50 == 49) {
        what_ = "periodic audit";
        audit();
      }
    }
    m_.autodynDisable();
    what_ = "final audit";
    audit();
    // The pool's handles have to go first, since checkZeroRef counts nodes that are still
    // referenced and must find none.
    pool_.clear();
    EXPECT_EQ(m_.checkZeroRef(), 0u) << "seed " << o_.seed;
    std::string why;
    EXPECT_TRUE(m_.debugCheck(&why)) << why;
  }

  std::size_t nulls() const { return nulls_; }

 private:
  // Has to match the switch in opStep, where kinds 0 to 18 have a case and 19 falls to the
  // default.
  static constexpr int kOpKinds = 20;

  // ---------------------------------------------------------------- helpers
  H take(Node* r) {
    // Records the failure but still returns a handle, an empty one, so that expressions need no
    // test of their own. The result is wrapped at once because a later operation may collect or
    // reorder, and only referenced nodes are sure to survive that.
    if (!r) nullSeen_ = true;
    return H(m_, r);
  }
  Node* var(unsigned i) { return m_.bddIthVar(i); }
  // Once an operation of a step has given null, the rest of the step is
  // skipped: T(expr) does not evaluate expr then.
#define T(expr) (nullSeen_ ? H() : take(expr))
  // These wrappers let checks nest, as in And(H(Or(a, b)), c). The argument is evaluated first, so
  // if it fails the flag is already set when T tests it here, and the package is not called with
  // the empty handle.
  H And(Node* a, Node* b) { return T(m_.bddAnd(a, b)); }
  H Or(Node* a, Node* b) { return T(m_.bddOr(a, b)); }
  H Xor(Node* a, Node* b) { return T(m_.bddXor(a, b)); }
  H Ite(Node* a, Node* b, Node* c) { return T(m_.bddIte(a, b, c)); }
  H Exists(Node* a, Node* c) { return T(m_.bddExists(a, c)); }
  H Forall(Node* a, Node* c) { return T(m_.bddForall(a, c)); }
  H Cofactor(Node* a, Node* c) { return T(m_.bddCofactor(a, c)); }
  H Compose(Node* a, Node* g, unsigned x) { return T(m_.bddCompose(a, g, x)); }
  static Node* Not(Node* a) { return complement(a); }

  // Comparing pointers is enough, because in a canonical diagram equal functions are the same node
  // with the same complement mark. Returns false without a report when an operand could not be
  // built, so running out of memory is not mistaken for a mismatch. The line is passed in so that
  // the report points at the check and not at this helper.
  bool same(Node* a, Node* b, const char* text, int line) {
    if (nullSeen_ || failed_) return false;
    if (a != b) {
      ADD_FAILURE_AT(__FILE__, line) << text << " differs at step " << step_ << " (" << what_ << "), seed " << o_.seed;
      failed_ = true;
      return false;
    }
    return true;
  }
  bool truth(bool c, const char* text, int line) {
    if (nullSeen_ || failed_) return false;
    if (!c) {
      ADD_FAILURE_AT(__FILE__, line) << text << " is false at step " << step_ << " (" << what_ << "), seed " << o_.seed;
      failed_ = true;
      return false;
    }
    return true;
  }
// Returns from the enclosing function when the check does not pass, so it can be used only in
// functions returning void. The operands are evaluated inside the call, so temporary handles in
// them stay referenced until the comparison is done.
#define SAME(a, b) \
  do { \
    if (!same((a), (b), #a " == " #b, __LINE__)) return; \
  } while (0)
// The flag is tested before c is evaluated, since c often uses results of earlier operations that
// would be empty. If c itself runs into a null, truth returns false quietly.
#define HOLDS(c) \
  do { \
    if (nullSeen_) return; \
    if (!truth((c), #c, __LINE__)) return; \
  } while (0)
// Goes before code that looks into a result directly, such as a support query or a loop over it,
// where no T stands in between.
#define NONNULL() \
  do { \
    if (nullSeen_) return; \
  } while (0)

  // Bit k is the value of f at probe k: a function true at probes 0 and 3 only gives 1 + 8 = 9. A
  // changed signature proves that the function changed; an equal one does not prove that it
  // stayed, which is why audit also checks counts and rebuilds.
  std::uint64_t signature(Node* f) {
    std::uint64_t s = 0;
    for (std::size_t k = 0; k < probes_.size(); ++k)
      if (m_.evaluate(f, probes_[k].data())) s |= std::uint64_t(1) << k;
    return s;
  }

  // Builds f again, node by node, through bddIte or makeNode on its
  // cofactors.
  Node* rebuild(Node* f, std::unordered_map<Node*, H>& memo) {
    // The memo is keyed by the regular node, so f and its complement share one entry, and the mark
    // is put back at the end. The returned pointer is referenced only through the memo, which must
    // therefore live until the caller has used it. When a null was seen f is returned merely as a
    // way out, and the caller has to look at the flag.
    Node* n = ddpkg::regular(f);
    if (ddpkg::isConstant(n)) return f;
    auto it = memo.find(n);
    if (it == memo.end()) {
      // Automatic reordering in the operations below rewrites n in place
      // (keeping its function) and may free its present children: take
      // its variable and children, referenced, first.
      const std::uint32_t index = n->index;
      H then(m_, m_.thenChild(n)), other(m_, m_.elseChild(n));
      H t(m_, rebuild(then, memo));
      H e(m_, rebuild(other, memo));
      if (nullSeen_) return f;
      // makeNode needs the variable above both children, which a reordering
      // meanwhile may have changed
      const std::uint32_t level = std::uint32_t(m_.perm(index));
      const bool above = level < m_.levelOf(t) && level < m_.levelOf(e);
      // bddIte is correct whatever the order is, so it is the fallback when the variable is not
      // above both children. When it is, a coin decides between the two routes, which must lead to
      // the same node.
      it = memo.emplace(n, above && (rng_() & 1u) ? T(m_.makeNode(index, t, e)) : T(m_.bddIte(var(index), t, e))).first;
      if (nullSeen_) return f;
    }
    return ddpkg::notCond(it->second.get(), ddpkg::isComplement(f));
  }

  // The only way into the pool. Empty and oversized results are ignored, so refill may need more
  // than 30 formulas. The count and signature are taken now, while the result is fresh, and serve
  // as the reference for every later audit.
  void add(Fn fn) {
    if (!fn.f || m_.dagSize(fn.f) > int(o_.cap)) return;
    Entry e;
    e.count = m_.countMinterm(fn.f, int(o_.nv));
    e.sig = signature(fn.f);
    if (fn.hasB) {
      // BuDDy keeps its order: twins that grew large there are dropped
      fn.bsize = bdd_nodecount(fn.b.get());
      if (fn.bsize > int(o_.cap)) fn.hasB = false;
    }
    e.fn = std::move(fn);
    if (e.fn.hasB && !truth(e.count == bdd_satcount(e.fn.b.get()), "minterm count equals BuDDy's", __LINE__)) return;
    // The pool grows to 30 entries and then stays there, each newcomer replacing a random member.
    if (pool_.size() < 30)
      pool_.push_back(std::move(e));
    else
      pool_[rng_() % pool_.size()] = std::move(e);
  }

  // Whether to build the BuDDy twin of a result that the pool will keep.
  bool keepTwin(Node* r, bool operandsHaveTwins) {
    // Uses the same size limit as add, so no BuDDy work is spent on a result that add would
    // refuse.
    return operandsHaveTwins && !nullSeen_ && r && m_.dagSize(r) <= int(o_.cap);
  }

  // Needs a non-empty pool, which opStep ensures. It returns a copy whose handles keep the operand
  // alive even if add replaces the pool entry later in the step. One pick in six is negated,
  // together with its twin.
  Fn pick(bool allowNegation = true) {
    const Entry& e = pool_[rng_() % pool_.size()];
    Fn fn = e.fn;
    if (allowNegation && rng_() % 6 == 0) {
      fn.f = H(m_, Not(fn.f));
      if (fn.hasB) fn.b = B(bdd_not(fn.b.get()));
    }
    return fn;
  }
  // a regular operand, so that keys of different operations coincide
  Fn pickRegular() {
    Fn fn = pick(false);
    if (ddpkg::isComplement(fn.f)) {
      fn.f = H(m_, Not(fn.f));
      if (fn.hasB) fn.b = B(bdd_not(fn.b.get()));
    }
    return fn;
  }

  Fn literal(unsigned v, bool neg) {
    Node* x = var(v);
    return {H(m_, neg ? Not(x) : x), B(neg ? bdd_nithvar(int(v)) : bdd_ithvar(int(v))), true};
  }
  Fn formula(int depth) {
    if (depth == 0 || rng_() % 7 == 0) return literal(unsigned(rng_() % o_.nv), rng_() & 1u);
    Fn a = formula(depth - 1), b = formula(depth - 1);
    // On a null the left part is returned: it is either empty, which add refuses, or a function
    // that still matches its twin.
    if (nullSeen_) return a;
    switch (rng_() % 4) {
      case 0: return {And(a.f, b.f), B(bdd_and(a.b.get(), b.b.get())), true};
      case 1: return {Or(a.f, b.f), B(bdd_or(a.b.get(), b.b.get())), true};
      case 2: return {Xor(a.f, b.f), B(bdd_xor(a.b.get(), b.b.get())), true};
      default: {
        Fn c = formula(depth - 1);
        if (nullSeen_) return a;
        return {Ite(a.f, b.f, c.f), B(bdd_ite(a.b.get(), b.b.get(), c.b.get())), true};
      }
    }
  }
  // Stops early on a null or a failed check, so the pool can stay short or even empty; opStep
  // checks for that.
  void refill() {
    while (pool_.size() < 30 && !nullSeen_ && !failed_) add(formula(3 + int(rng_() % 2)));
  }

  // Returns k different indices. k must not exceed nv, because resize would then append zeros and
  // repeat variable 0.
  std::vector<unsigned> randomVars(unsigned k) {
    std::vector<unsigned> all(o_.nv);
    std::iota(all.begin(), all.end(), 0u);
    std::shuffle(all.begin(), all.end(), rng_);
    all.resize(k);
    return all;
  }
  // One set of variables in the three forms that the package, BuDDy and shannonExists need, so
  // that all of them quantify the same thing. c is empty if building it failed, so callers test
  // with NONNULL first.
  struct Cube {
    H c;  // positive cube
    B b;  // BuDDy variable set
    std::vector<unsigned> vars;
  };
  Cube positiveCube(unsigned k) {
    Cube cube;
    cube.vars = randomVars(k);
    std::vector<std::uint32_t> idx(cube.vars.begin(), cube.vars.end());
    std::vector<int> bv(cube.vars.begin(), cube.vars.end());
    cube.c = T(m_.bddCubeFromIndices(idx.data(), int(k)));
    cube.b = B(bdd_makeset(bv.data(), int(k)));
    return cube;
  }
  // f with the variables of vars quantified one at a time through cofactors
  H shannonExists(Node* f, const std::vector<unsigned>& vars, bool universal) {
    // The reference for quantification, built from cofactors and one And or Or per variable. For f
    // = x & y and vars {x} the cofactors are y and 0: existential gives y | 0 = y, universal gives
    // y & 0 = 0.
    H acc(m_, f);
    for (unsigned x : vars) {
      H c1 = Cofactor(acc, var(x)), c0 = Cofactor(acc, Not(var(x)));
      if (nullSeen_) return acc;
      acc = universal ? And(c1, c0) : Or(c1, c0);
    }
    return acc;
  }

  // A permutation made of a few transpositions (indexed by variable index).
  std::vector<int> transpositions(std::vector<std::pair<unsigned, unsigned>>* pairs) {
    std::vector<int> p(o_.nv);
    std::iota(p.begin(), p.end(), 0);
    // Draws 2, 4, 6 or 8 different variables, so the exchanges do not overlap. Exchanging 3 and 7
    // gives p[3] = 7 and p[7] = 3, and all other entries stay as they are.
    std::vector<unsigned> vs = randomVars(2 * (1 + unsigned(rng_() % 4)));
    for (std::size_t k = 0; k < vs.size(); k += 2) {
      std::swap(p[vs[k]], p[vs[k + 1]]);
      if (pairs) pairs->push_back({vs[k], vs[k + 1]});
    }
    return p;
  }
  B buddyReplace(const B& f, const std::vector<int>& p) {
    s_bddPair* pair = bdd_newpair();
    // Only the moved variables are entered; the others keep the identity mapping of a new pair.
    // The pair may be freed only after the replacement that reads it.
    for (unsigned i = 0; i < p.size(); ++i)
      if (p[i] != int(i)) bdd_setpair(pair, int(i), p[i]);
    B r(bdd_replace(f.get(), pair));
    bdd_freepair(pair);
    return r;
  }

  // ---------------------------------------------------------------- operations
  void opStep(int kind) {
    // A drop can leave the pool empty and, under the memory limit, refill can fail to fill it; the
    // step is then skipped, since pick would take a remainder by zero.
    if (pool_.empty()) refill();
    if (pool_.empty()) return;
    what_ = "operation " + std::to_string(kind);
    switch (kind) {
      case 0: opAnd(); break;
      case 1: opOr(); break;
      case 2: opXor(); break;
      case 3: opIte(); break;
      case 4: opExists(false); break;
      case 5: opExists(true); break;
      case 6: opAndExists(); break;
      case 7: opCompose(); break;
      case 8: opPermute(); break;
      case 9: opSwap(); break;
      case 10: opCofactor(); break;
      case 11: opRestrict(); break;
      case 12: opLeq(); break;
      case 13: opEssentials(); break;
      case 14: opPrime(); break;
      case 15: opSupport(); break;
      case 16: opAdd(); break;
      case 17: opAddExist(); break;
      case 18: opSameTriple(); break;
      default: opSamePair(); break;
    }
  }

  void opAnd() {
    // The two picks may be the same entry, or one the negation of the other, so the trivial cases
    // turn up among the general ones.
    Fn f = pick(), g = pick();
    H r = And(f.f, g.f);
    // Three further routes to the conjunction: De Morgan through Or, if-then-else with a zero
    // branch, and exchanged operands. Each must end at the node that And gave.
    SAME(r, Not(H(Or(Not(f.f), Not(g.f)))));
    SAME(r, H(Ite(f.f, g.f, m_.zero())));
    SAME(r, H(And(g.f, f.f)));
    HOLDS(m_.bddLeq(r, f.f) && m_.bddLeq(r, g.f));
    const bool b = keepTwin(r, f.hasB && g.hasB);
    add({r, b ? B(bdd_and(f.b.get(), g.b.get())) : B(), b});
  }
  void opOr() {
    Fn f = pick(), g = pick();
    H r = Or(f.f, g.f);
    SAME(r, Not(H(And(Not(f.f), Not(g.f)))));
    SAME(r, H(Ite(f.f, m_.one(), g.f)));
    HOLDS(m_.bddLeq(f.f, r) && m_.bddLeq(g.f, r));
    const bool b = keepTwin(r, f.hasB && g.hasB);
    add({r, b ? B(bdd_or(f.b.get(), g.b.get())) : B(), b});
  }
  void opXor() {
    Fn f = pick(), g = pick();
    H r = Xor(f.f, g.f);
    H xn = T(m_.bddXnor(f.f, g.f));
    SAME(xn, Not(r));
    SAME(r, H(Or(H(And(f.f, Not(g.f))), H(And(Not(f.f), g.f)))));
    SAME(r, H(Ite(f.f, Not(g.f), g.f)));
    // Exclusive or undoes itself: (f ^ g) ^ g is f again.
    SAME(f.f, H(Xor(r, g.f)));
    const bool b = keepTwin(r, f.hasB && g.hasB);
    if (rng_() & 1u)
      add({xn, b ? B(bdd_biimp(f.b.get(), g.b.get())) : B(), b});
    else
      add({r, b ? B(bdd_xor(f.b.get(), g.b.get())) : B(), b});
  }
  void opIte() {
    Fn f = pick(), g = pick(), h = pick();
    H r = Ite(f.f, g.f, h.f);
    SAME(r, H(Or(H(And(f.f, g.f)), H(And(Not(f.f), h.f)))));
    SAME(r, H(Ite(Not(f.f), h.f, g.f)));
    // Negating an if-then-else negates both branches and leaves the condition alone.
    SAME(Not(r), H(Ite(f.f, Not(g.f), Not(h.f))));
    const bool b = keepTwin(r, f.hasB && g.hasB && h.hasB);
    add({r, b ? B(bdd_ite(f.b.get(), g.b.get(), h.b.get())) : B(), b});
  }
  void opExists(bool universal) {
    Fn f = pick();
    Cube c = positiveCube(1 + unsigned(rng_() % 4));
    NONNULL();
    H r = universal ? Forall(f.f, c.c) : Exists(f.f, c.c);
    // The two quantifiers are dual: "for all c, f" is the negation of "exists c, not f", and the
    // other way round.
    H dual = universal ? Exists(Not(f.f), c.c) : Forall(Not(f.f), c.c);
    SAME(r, Not(dual));
    SAME(r, H(shannonExists(f.f, c.vars, universal)));
    // the first variable alone, by substituting constants
    const unsigned x = c.vars[0];
    H one = universal ? Forall(f.f, var(x)) : Exists(f.f, var(x));
    H c1 = Compose(f.f, m_.one(), x), c0 = Compose(f.f, m_.zero(), x);
    SAME(one, H(universal ? And(c1, c0) : Or(c1, c0)));
    // Universal quantification can only shrink the set of satisfying assignments and existential
    // can only enlarge it.
    HOLDS(universal ? m_.bddLeq(r, f.f) : m_.bddLeq(f.f, r));
    const bool b = keepTwin(r, f.hasB);
    add({r, b ? B(universal ? bdd_forall(f.b.get(), c.b.get()) : bdd_exist(f.b.get(), c.b.get())) : B(), b});
  }
  void opAndExists() {
    Fn f = pick(), g = pick();
    Cube c = positiveCube(1 + unsigned(rng_() % 5));
    NONNULL();
    H r = T(m_.bddAndExists(f.f, g.f, c.c));
    // The combined operation must equal the conjunction followed by the quantification, and must
    // not depend on the order of its operands.
    SAME(r, H(Exists(H(And(f.f, g.f)), c.c)));
    SAME(r, H(T(m_.bddAndExists(g.f, f.f, c.c))));
    const bool b = keepTwin(r, f.hasB && g.hasB);
    add({r, b ? B(bdd_appex(f.b.get(), g.b.get(), buddy::kOpAnd, c.b.get())) : B(), b});
  }
  void opCompose() {
    Fn f = pick(), g = pick();
    const unsigned x = unsigned(rng_() % o_.nv);
    H r = Compose(f.f, g.f, x);
    // Substituting g for x means choosing by g between f with x true and f with x false.
    // Substituting x for itself, in the next check, must change nothing.
    SAME(r, H(Ite(g.f, H(Cofactor(f.f, var(x))), H(Cofactor(f.f, Not(var(x)))))));
    SAME(f.f, H(Compose(f.f, var(x), x)));
    const bool b = keepTwin(r, f.hasB && g.hasB);
    add({r, b ? B(bdd_compose(f.b.get(), g.b.get(), int(x))) : B(), b});
  }
  void opPermute() {
    Fn f = pick(), g = pick();
    std::vector<int> p = transpositions(nullptr), inv(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) inv[std::size_t(p[i])] = int(i);
    H r = T(m_.bddPermute(f.f, p.data()));
    SAME(f.f, H(T(m_.bddPermute(r, inv.data()))));
    H pg = T(m_.bddPermute(g.f, p.data()));
    // Renaming variables distributes over conjunction, so permuting f & g must give the
    // conjunction of the two permuted functions.
    SAME(H(T(m_.bddPermute(H(And(f.f, g.f)), p.data()))), H(And(r, pg)));
    // A permutation only renames variables, so the number of satisfying assignments stays the
    // same.
    HOLDS(m_.countMinterm(r, int(o_.nv)) == m_.countMinterm(f.f, int(o_.nv)));
    SAME(H(T(m_.addPermute(H(T(m_.bddToAdd(f.f))), p.data()))), H(T(m_.bddToAdd(r))));
    const bool b = keepTwin(r, f.hasB);
    add({r, b ? buddyReplace(f.b, p) : B(), b});
  }
  void opSwap() {
    Fn f = pick();
    std::vector<std::pair<unsigned, unsigned>> pairs;
    std::vector<int> p = transpositions(&pairs);
    std::vector<Node*> xs, ys;
    for (auto [a, b] : pairs) {
      xs.push_back(var(a));
      ys.push_back(var(b));
    }
    const int n = int(xs.size());
    H r = T(m_.bddSwapVariables(f.f, xs.data(), ys.data(), n));
    // Exchanging the roles of the two lists describes the same exchange, so a second call restores
    // f.
    SAME(f.f, H(T(m_.bddSwapVariables(r, ys.data(), xs.data(), n))));
    SAME(r, H(T(m_.bddPermute(f.f, p.data()))));
    const bool b = keepTwin(r, f.hasB);
    add({r, b ? buddyReplace(f.b, p) : B(), b});
  }
  void opCofactor() {
    Fn f = pick();
    const unsigned k = 1 + unsigned(rng_() % 3);
    std::vector<unsigned> vs = randomVars(k);
    std::vector<Node*> vars;
    std::vector<int> phase;
    for (unsigned v : vs) {
      vars.push_back(var(v));
      phase.push_back(int(rng_() & 1u));
    }
    H lits = T(m_.bddCubeFromValues(vars.data(), phase.data(), int(k)));
    std::vector<std::uint32_t> idx(vs.begin(), vs.end());
    // The same variables as in lits, but all positive, because quantification takes a positive
    // cube while the cofactor takes literals of either phase.
    H pos = T(m_.bddCubeFromIndices(idx.data(), int(k)));
    NONNULL();
    HOLDS(m_.isCube(lits));
    H r = Cofactor(f.f, lits);
    // Fixing variables equals restricting f to that part of the space and then forgetting the
    // variables. The fixed variables must also be gone from the support.
    SAME(r, H(Exists(H(And(f.f, lits)), pos)));
    NONNULL();
    for (std::uint32_t i : m_.supportIndices(r)) HOLDS(std::find(idx.begin(), idx.end(), i) == idx.end());
    add({r, B(), false});
  }
  void opRestrict() {
    Fn f = pick(), c = pick();
    if (c.f.get() == m_.zero()) return;
    H r = T(m_.bddRestrict(f.f, c.f));
    // sizes before the next operation, which may reorder
    HOLDS(m_.dagSize(r) <= m_.dagSize(f.f));
    // Restrict may choose any values outside c, so r itself cannot be predicted; only its
    // agreement with f inside c is checked. For f = x & y and c = x, both y and x & y would be
    // valid results.
    SAME(H(And(r, c.f)), H(And(f.f, c.f)));
    H ar = T(m_.addRestrict(H(T(m_.bddToAdd(f.f))), c.f));
    SAME(H(And(H(T(m_.addToBdd(ar))), c.f)), H(And(f.f, c.f)));
    add({r, B(), false});
  }
  void opLeq() {
    Fn f = pick(), g = pick();
    const bool leq = m_.bddLeq(f.f, g.f);
    H diff = And(f.f, Not(g.f));
    NONNULL();
    // f implies g exactly when no assignment satisfies f and not g. The test is asked again at the
    // end, after other operations have run.
    HOLDS(leq == (diff.get() == m_.zero()));
    HOLDS(m_.bddLeq(H(And(f.f, g.f)), f.f));
    HOLDS(m_.bddLeq(g.f, H(Or(f.f, g.f))));
    HOLDS(m_.bddLeq(f.f, g.f) == leq);
  }
  void opEssentials() {
    Fn f = pick();
    // The zero function implies every literal and its opposite, so no cube could hold them all.
    if (f.f.get() == m_.zero()) return;
    H e = T(m_.bddEssentials(f.f));
    NONNULL();
    // For f = x & !y & (z | w) the essentials are x & !y. A function that implies no literal gives
    // the constant one, which is why that is accepted beside a cube.
    HOLDS(e.get() == m_.one() || m_.isCube(e));
    HOLDS(m_.bddLeq(f.f, e));
    // every literal implied by f is among the essentials
    for (unsigned x : randomVars(std::min(o_.nv, 8u)))
      for (Node* lit : {var(x), Not(var(x))})
        if (m_.bddLeq(f.f, lit)) HOLDS(m_.bddLeq(e, lit));
  }
  void opPrime() {
    Fn f = pick();
    if (f.f.get() == m_.zero()) return;
    int len = -1;
    H c = T(m_.bddLargestCube(f.f, &len));
    NONNULL();
    HOLDS(c.get() == m_.one() || m_.isCube(c));
    HOLDS(m_.bddLeq(c, f.f));
    HOLDS(std::size_t(len) == m_.supportIndices(c).size());
    H p = T(m_.bddMakePrime(c, f.f));
    NONNULL();
    HOLDS(p.get() == m_.one() || m_.isCube(p));
    HOLDS(m_.bddLeq(c, p));
    HOLDS(m_.bddLeq(p, f.f));
    // no literal of the prime can be dropped
    for (std::uint32_t x : m_.supportIndices(p)) {
      // Quantifying x out of a cube removes its literal. If the wider cube still implied f, the
      // literal would have been superfluous and p not prime.
      H wider = Exists(p, var(x));
      NONNULL();
      HOLDS(!m_.bddLeq(wider, f.f));
    }
    add({p, B(), false});
    // one minterm over all variables, picked deterministically and at random
    std::vector<Node*> all;
    for (unsigned i = 0; i < o_.nv; ++i) all.push_back(var(i));
    for (bool random : {false, true}) {
      H mt = T(random ? m_.bddPickOneMintermRandom(f.f, all.data(), int(o_.nv))
                      : m_.bddPickOneMinterm(f.f, all.data(), int(o_.nv)));
      NONNULL();
      HOLDS(m_.isCube(mt));
      HOLDS(m_.bddLeq(mt, f.f));
      // With all nv variables fixed the cube covers a single assignment, and it must lie inside f.
      HOLDS(m_.countMinterm(mt, int(o_.nv)) == 1.0);
    }
  }
  void opSupport() {
    Fn f = pick(), g = pick();
    H s = T(m_.support(f.f));
    NONNULL();
    HOLDS(m_.isPositiveCube(s));
    std::vector<std::uint32_t> idx = m_.supportIndices(f.f);
    HOLDS(m_.supportIndices(s).size() == idx.size());
    H viaIndices = T(m_.bddCubeFromIndices(idx.data(), int(idx.size())));
    SAME(s, viaIndices);
    // Once every variable f depends on is quantified, only a constant can remain.
    H q = Exists(f.f, s);
    NONNULL();
    HOLDS(ddpkg::isConstant(q));
    // the support of f and g covers the support of f and g combined
    H r = Xor(f.f, g.f);
    H sg = T(m_.support(g.f));
    H sr = T(m_.support(r));
    H both = And(s, sg);
    NONNULL();
    // A cube with more literals implies one with a subset of them. With f = x ^ y and g = y the
    // combination is x, and x & y implies x.
    HOLDS(m_.bddLeq(both, sr));
  }
  void opAdd() {
    Fn f = pick(), g = pick(), h = pick();
    H a = T(m_.bddToAdd(f.f));
    SAME(f.f, H(T(m_.addToBdd(a))));
    if (!ddpkg::isConstant(f.f)) {
      // the count stops at the FALSE leaf and gives its borrowed nodes back
      bool threw = false;
      try {
        m_.countMinterm(a, int(o_.nv));
      } catch (const std::invalid_argument&) {
        threw = true;
      }
      HOLDS(threw);
      std::string why;
      const bool consistent = m_.debugCheck(&why);
      HOLDS(consistent);
    }
    H af = T(m_.bddTo01Add(f.f)), ag = T(m_.bddTo01Add(g.f)), ah = T(m_.bddTo01Add(h.f));
    H fg = And(f.f, g.f);
    // two user operators, then a third, on the same operand pair
    H prod = T(m_.addApply(timesOp, af, ag));
    H mx = T(m_.addApply(maxOp, af, ag));
    H sum = T(m_.addApply(plusOp, af, ag));
    SAME(prod, H(T(m_.bddTo01Add(fg))));
    SAME(mx, H(T(m_.bddTo01Add(H(Or(f.f, g.f))))));
    // Where f and g are both 1 the sum is 2, which isTwoOp turns into the true leaf; where only
    // one is 1 the sum is 1, which the next check picks out.
    SAME(fg, H(T(m_.addToBdd(H(T(m_.addMonadicApply(isTwoOp, sum)))))));
    SAME(H(Xor(f.f, g.f)), H(T(m_.addToBdd(H(T(m_.addMonadicApply(isOneOp, sum)))))));
    // The same product again, after other operators have run on this operand pair; an answer
    // remembered for one of them must not be returned here.
    SAME(prod, H(T(m_.addApply(timesOp, af, ag))));
    SAME(H(T(m_.addIte(a, ag, ah))), H(T(m_.bddTo01Add(H(Ite(f.f, g.f, h.f))))));
    H bg = T(m_.bddToAdd(g.f));
    SAME(H(T(m_.addAnd(a, bg))), H(T(m_.bddToAdd(fg))));
    SAME(H(T(m_.addOr(a, bg))), H(T(m_.bddToAdd(H(Or(f.f, g.f))))));
    SAME(H(T(m_.addXor(a, bg))), H(T(m_.bddToAdd(H(Xor(f.f, g.f))))));
    SAME(H(T(m_.addNot(a))), H(T(m_.bddToAdd(Not(f.f)))));
    // the 0-1 conversion of f with leaves swapped is the conversion of not f
    SAME(H(T(m_.bddToAddLeaves(f.f, m_.addZero(), m_.addOne()))), H(T(m_.bddTo01Add(Not(f.f)))));
  }
  void opAddExist() {
    Fn f = pick();
    Cube c = positiveCube(1 + unsigned(rng_() % 5));
    NONNULL();
    H ac = T(m_.bddToAdd(c.c));
    // af has leaves 0 and 1 while ac has 1000 and 1001, so the maximum of the two is ac
    // everywhere, which the checks on maxOp below expect.
    H af = T(m_.bddTo01Add(f.f));
    // apply and abstraction with one operator on one operand pair
    SAME(H(T(m_.addApply(maxOp, af, ac))), ac);
    H ex = T(m_.addExistAbstract(maxOp, af, ac));
    // Over leaves 0 and 1, multiplying the values along the cube gives 1 only if all are 1, which
    // is universal quantification; the maximum gives 1 if any is, which is existential.
    H all = T(m_.addExistAbstract(timesOp, af, ac));
    SAME(ex, H(T(m_.bddTo01Add(H(Exists(f.f, c.c))))));
    SAME(all, H(T(m_.bddTo01Add(H(Forall(f.f, c.c))))));
    SAME(H(T(m_.addApply(maxOp, af, ac))), ac);
    SAME(H(T(m_.addApply(timesOp, af, ac))), H(T(m_.addApply(timesOp, af, ac))));
    // Partial sums can differ from node to node and make the diagram much larger than f, so the
    // check is kept to small functions.
    if (m_.dagSize(f.f) <= 400) {
      // summing over every variable counts the minterms
      std::vector<std::uint32_t> idx(o_.nv);
      std::iota(idx.begin(), idx.end(), 0u);
      H everything = T(m_.bddToAdd(H(T(m_.bddCubeFromIndices(idx.data(), int(o_.nv))))));
      H n = T(m_.addExistAbstract(plusOp, af, everything));
      NONNULL();
      HOLDS(ddpkg::isConstant(n));
      HOLDS(double(Manager::leafValue(n)) == m_.countMinterm(f.f, int(o_.nv)));
    }
  }
  // ite, and-exists and compose on one operand triple, in random order,
  // twice: the second round meets the entries of the first.
  void opSameTriple() {
    Fn f = pickRegular(), g = pickRegular();
    const unsigned x = unsigned(rng_() % o_.nv);
    Node* v = var(x);
    H fg = And(f.f, g.f);
    // The expected results come from And, Or, Ite and Cofactor before the three operations first
    // run on the triple: ite(f, g, v), the and-exists over v, and f with g in place of x.
    H want[3] = {Or(fg, H(And(Not(f.f), v))), Or(H(Cofactor(fg, v)), H(Cofactor(fg, Not(v)))),
                 Ite(g.f, H(Cofactor(f.f, v)), H(Cofactor(f.f, Not(v))))};
    NONNULL();
    for (int round = 0; round < 2; ++round) {
      int order[3] = {0, 1, 2};
      std::shuffle(order, order + 3, rng_);
      for (int k : order) {
        H r = k == 0 ? Ite(f.f, g.f, v) : k == 1 ? T(m_.bddAndExists(f.f, g.f, v)) : Compose(f.f, g.f, x);
        SAME(r, want[k]);
      }
      if (rng_() % 4 == 0) m_.garbageCollect();
    }
  }
  // binary operations on one operand pair (f, positive cube), in random
  // order, twice
  void opSamePair() {
    Fn f = pick();
    Cube c = positiveCube(1 + unsigned(rng_() % 3));
    NONNULL();
    Node* C = c.c;
    // Expected results by operation number: and, xor, exists, cofactor, forall and the implication
    // test, whose answer is stored as constant one or zero. Operation 6, restrict, has no entry of
    // its own because only its conjunction with C is determined, and that is entry 0.
    H want[6] = {H(m_, Not(H(Or(Not(f.f), Not(C))))),
                 Or(H(And(f.f, Not(C))), H(And(Not(f.f), C))),
                 shannonExists(f.f, c.vars, false),
                 Exists(H(And(f.f, C)), C),
                 H(m_, Not(H(shannonExists(Not(f.f), c.vars, false)))),
                 H(m_, m_.bddLeq(f.f, C) ? m_.one() : m_.zero())};
    NONNULL();
    for (int round = 0; round < 2; ++round) {
      int order[7] = {0, 1, 2, 3, 4, 5, 6};
      std::shuffle(order, order + 7, rng_);
      for (int k : order) {
        switch (k) {
          case 0: SAME(H(And(f.f, C)), want[0]); break;
          case 1: SAME(H(Xor(f.f, C)), want[1]); break;
          case 2: SAME(H(Exists(f.f, C)), want[2]); break;
          case 3: SAME(H(Cofactor(f.f, C)), want[3]); break;
          case 4: SAME(H(Forall(f.f, C)), want[4]); break;
          case 5: HOLDS(m_.bddLeq(f.f, C) == (want[5].get() == m_.one())); break;
          default: {
            H r = T(m_.bddRestrict(f.f, C));
            SAME(H(And(r, C)), want[0]);
          }
        }
      }
    }
  }

  // ---------------------------------------------------------------- checks between operations

  // Every pool member still has its function: values at the probes, minterm
  // count (and BuDDy's), a rebuild through ite, the structure, blocks.
  void audit() {
    if (failed_) return;
    std::string why;
    const bool consistent = m_.debugCheck(&why);
    if (!truth(consistent, ("debugCheck: " + why).c_str(), __LINE__)) return;
    for (Entry& e : pool_) {
      HOLDS(signature(e.fn.f) == e.sig);
      HOLDS(m_.countMinterm(e.fn.f, int(o_.nv)) == e.count);
      if (e.fn.hasB) HOLDS(bdd_satcount(e.fn.b.get()) == e.count);
    }
    if (!pool_.empty()) {
      std::vector<std::uint32_t> idx(o_.nv);
      std::iota(idx.begin(), idx.end(), 0u);
      H everything = T(m_.bddCubeFromIndices(idx.data(), int(o_.nv)));
      const Entry& e = pool_[rng_() % pool_.size()];
      // A second counting route: counting over an explicit cube of all variables must agree with
      // counting over a number of variables.
      HOLDS(m_.countMintermOver(e.fn.f, everything) == e.count);
    }
    for (int k = 0; k < 3 && !pool_.empty(); ++k) {
      Node* f = pool_[rng_() % pool_.size()].fn.f;
      std::unordered_map<Node*, H> memo;
      Node* r = rebuild(f, memo);
      SAME(r, f);
    }
    // The second variable of each pair must still sit directly below the first. Forced orders
    // would break this, which is why run does not use them together with blocks.
    if (o_.blocks)
      for (unsigned i = 0; i + 1 < o_.nv; i += 4) HOLDS(m_.perm(i + 1) == m_.perm(i) + 1);
  }

  void onNull() {
    ++nulls_;
    // Cleared first, because the audit below and all later operations do nothing while the flag is
    // set.
    nullSeen_ = false;
    // Only the phase with a memory limit may yield nulls; anywhere else one counts as a test
    // failure.
    if (!tight_) {
      ADD_FAILURE() << "null result without a memory limit at step " << step_ << " (" << what_ << "), seed " << o_.seed;
      failed_ = true;
      return;
    }
    EXPECT_EQ(m_.errorCode(), ddpkg::Error::MemoryOut) << what_;
    m_.clearError();
    EXPECT_EQ(m_.errorCode(), ddpkg::Error::None);
    // A failed operation must leave the pool's functions and the structure intact, so everything
    // is checked again right after the error.
    audit();
    if (pool_.size() < 10) refill();
  }

  // A limit at the memory in use, then functions that need far more nodes
  // than are left: equalities of two words, one at the upper and one at the
  // lower half of the order, each pairing the bits differently, held until
  // one fails.  Then ordinary steps under the limit, then the limit lifted.
  void tightPhase() {
    tight_ = true;
    m_.autodynDisable();
    const std::size_t before = m_.maxMemory();
    m_.setMaxMemory(m_.memoryInUse());
    what_ = "equalities of separated words under the limit";
    const unsigned half = o_.nv / 2;
    std::vector<H> held;
    for (unsigned shift = 0; shift < half && !nullSeen_; ++shift) {
      H eq(m_, m_.one());
      for (unsigned k = 0; k < half && !nullSeen_; ++k) {
        // x is at level k of the upper half, y in the lower half, rotated by shift. With 40
        // variables, k = 18 and shift = 3 the partner is at level 20 + 21 % 20 = 21. Since all of
        // one word comes before the other, the diagram must remember the whole first word, up to
        // 2^20 cases for 20 bits.
        Node* x = var(unsigned(m_.invPerm(int(k))));
        Node* y = var(unsigned(m_.invPerm(int(half + (k + shift) % half))));
        H next = And(eq, H(T(m_.bddXnor(x, y))));
        // On a null the last complete eq is kept, so the partly built equality is still held and
        // takes up memory.
        if (!nullSeen_) eq = next;
      }
      held.push_back(eq);
    }
    ASSERT_TRUE(nullSeen_) << "the limit let " << half << " equalities of " << half << "-bit words through";
    onNull();
    // Reordering with the large functions alive, with few nodes to spare:
    // a swap that finds no memory stops the reordering at a consistent order.
    std::vector<std::uint64_t> heldSigs;
    for (const H& h : held) heldSigs.push_back(signature(h));
    what_ = "reordering under the limit";
    // The return value is ignored because stopping for lack of memory is allowed here; what counts
    // is that the held functions and the pool are unchanged afterwards.
    m_.reduceHeap(Reorder::Window2, 0);
    for (std::size_t k = 0; k < held.size(); ++k) HOLDS(signature(held[k]) == heldSigs[k]);
    audit();
    held.clear();
    for (int k = 0; k < 60 && !failed_; ++k) {
      opStep(int(rng_() % kOpKinds));
      if (nullSeen_) onNull();
    }
    // The old limit comes back before tight_ is cleared, because from then on a null is a failure.
    m_.setMaxMemory(before);
    tight_ = false;
    what_ = "after lifting the limit";
    audit();
  }

  Manager& m_;
  Options o_;
  std::mt19937 rng_;
  std::vector<std::vector<int>> probes_;
  std::vector<Entry> pool_;
  int step_ = 0;
  std::string what_;
  bool nullSeen_ = false, failed_ = false, tight_ = false;
  std::size_t nulls_ = 0;
};

#undef T
#undef SAME
#undef HOLDS
#undef NONNULL

// Gives the manager four distinct leaf values, which opAdd and opAddExist depend on to tell truth
// diagrams from 0-1 diagrams.
ddpkg::Config config(const Options& o) {
  ddpkg::Config c;
  c.trueValue = kAddTrue;
  c.falseValue = kAddFalse;
  c.oneValue = 1;
  c.zeroValue = 0;
  c.cacheSlots = o.cacheSlots;
  c.uniqueSlots = o.uniqueSlots;
  c.seed = o.seed;
  return c;
}

class DdStress : public ::testing::TestWithParam<Options> {
 protected:
  // BuDDy keeps its state in globals, so each test starts and ends it anew. The test body destroys
  // its Program, and with it all twins, before TearDown calls bdd_done.
  void SetUp() override {
    bdd_init(1 << 18, 1 << 15);
    bdd_gbc_hook(quietGc);
    bdd_setvarnum(int(GetParam().nv));
  }
  void TearDown() override { bdd_done(); }
};

}  // namespace

TEST_P(DdStress, RandomProgramKeepsCanonicity) {
  const Options& o = GetParam();
  Manager m(config(o));
  // Set before the program creates its first variable, so the limit on the computed table holds
  // for the whole run.
  m.params().maxCacheHard = o.maxCache;
  {
    Program p(m, o);
    p.run();
    if (o.tight) {
      EXPECT_GT(p.nulls(), 0u);
    }
  }
}

namespace {
Options opts(unsigned nv, unsigned seed, int steps) {
  Options o;
  o.nv = nv;
  o.seed = seed;
  o.steps = steps;
  return o;
}
Options smallCache(Options o) {
  o.cacheSlots = 64;  // the package's smallest table: 1024 entries
  o.maxCache = 1024;
  return o;
}
Options smallUnique(Options o) {
  o.uniqueSlots = 8;  // the unique tables grow many times
  return o;
}
Options withBlocks(Options o) {
  o.blocks = true;
  return o;
}
Options tight(Options o) {
  o.tight = true;
  return o;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Programs, DdStress,
                         ::testing::Values(opts(24, 11, 600), smallUnique(smallCache(opts(30, 12, 400))),
                                           smallCache(withBlocks(opts(40, 13, 200))), withBlocks(opts(32, 14, 500)),
                                           tight(opts(40, 15, 300)), tight(smallUnique(smallCache(opts(36, 16, 300)))),
                                           smallUnique(opts(28, 17, 400)), smallCache(opts(36, 18, 400))),
                         [](const ::testing::TestParamInfo<Options>& i) {
                           // Builds a readable test name from whatever differs from the defaults;
                           // for example tight(opts(40, 15, 300)) becomes Vars40Seed15MemoryLimit.
                           // Names must be unique within the suite, which the different seeds
                           // ensure.
                           const Options& o = i.param;
                           std::string n = "Vars" + std::to_string(o.nv) + "Seed" + std::to_string(o.seed);
                           if (o.maxCache <= 1024) n += "SmallCache";
                           if (o.uniqueSlots < 256) n += "SmallUnique";
                           if (o.blocks) n += "Blocks";
                           if (o.tight) n += "MemoryLimit";
                           return n;
                         });
