// Counting, picking and enumerating minterms and cubes; sizes; evaluation;
// the largest cube.
#include "ddpkg/detail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace ddpkg {

namespace {
// Fraction of the assignments that satisfy a node and its complement.  Both
// phases are computed by sums only, so tiny fractions are not lost to 1 - p.
struct Density {
  double pos, neg;
};

Density densityOf(const Manager& m, Node* n, Node* one, std::unordered_map<Node*, Density>& memo) {
  if (n == one) return {1.0, 0.0};
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  Density t = densityOf(m, m.thenChild(n), one, memo);
  Density e = densityOf(m, regular(m.elseChild(n)), one, memo);
  if (isComplement(m.elseChild(n))) std::swap(e.pos, e.neg);
  Density d{(t.pos + e.pos) / 2, (t.neg + e.neg) / 2};
  memo.emplace(n, d);
  return d;
}

double density(const Manager& m, Node* f, Node* one, std::unordered_map<Node*, Density>& memo) {
  if (regular(f)->index == kConstIndex) return f == one ? 1.0 : 0.0;
  Density d = densityOf(m, regular(f), one, memo);
  return isComplement(f) ? d.neg : d.pos;
}
}  // namespace

// The nodes below f are visited depth first and finished children first.
// Each visited node gets a record: a node taken from the free nodes, which
// keeps the visited node's chain link and, once the node is finished, its
// densities; the chain link of the visited node holds the record's number
// and the mark bit.  So the walk needs no memory besides free nodes (which
// are there after a collection anyway) and its stack.  Every chain link is
// restored and every record given back at the end; when the memory limit
// leaves no free node, the count is made with records on the heap.
double Manager::countMinterm(Node* f, int nvars) {
  if (regular(f)->index == kConstIndex) return std::ldexp(f == one_ ? 1.0 : 0.0, nvars);
  auto record = [&](Node* n) { return nodeAt(n->next & ~kChainMark); };
  auto densityAt = [&](Node* n) -> Density {
    if (n == one_) return {1.0, 0.0};
    Density d;
    std::memcpy(&d.pos, &record(n)->index, sizeof d.pos);
    std::memcpy(&d.neg, &record(n)->hi, sizeof d.neg);
    return d;
  };
  std::vector<std::pair<Node*, bool>> stack;
  // Unmarks every visited node (all are reachable from f through visited
  // nodes) and frees the records; the walk reuses the stack's memory.
  auto restore = [&] {
    std::vector<std::pair<Node*, bool>>& todo = stack;
    todo.clear();
    todo.push_back({regular(f), false});
    while (!todo.empty()) {
      Node* n = todo.back().first;
      todo.pop_back();
      if (!(n->next & kChainMark)) continue;
      Node* r = record(n);
      n->next = r->next;
      r->index = kFreeIndex;
      r->next = freeList_;
      freeList_ = numOf(r);
      ++freeCount_;
      if (n->index != kConstIndex) {
        todo.push_back({regular(elseChild(n)), false});
        todo.push_back({thenChild(n), false});
      }
    }
  };
  try {
    stack.push_back({regular(f), false});
    while (!stack.empty()) {
      auto [n, finish] = stack.back();
      if (!finish) {
        stack.pop_back();
        if (n == one_ || (n->next & kChainMark)) continue;
        if (n->index == kConstIndex) throw std::invalid_argument("ddpkg: minterm count of an ADD");
        stack.reserve(stack.size() + 3);
        Node* r = allocNode();
        r->index = 0;
        r->next = n->next;
        n->next = numOf(r) | kChainMark;
        stack.push_back({n, true});
        stack.push_back({regular(elseChild(n)), false});
        stack.push_back({thenChild(n), false});
        continue;
      }
      Density t = densityAt(thenChild(n));
      Density e = densityAt(regular(elseChild(n)));
      if (isComplement(elseChild(n))) std::swap(e.pos, e.neg);
      const Density d{(t.pos + e.pos) / 2, (t.neg + e.neg) / 2};
      std::memcpy(&record(n)->index, &d.pos, sizeof d.pos);
      std::memcpy(&record(n)->hi, &d.neg, sizeof d.neg);
      stack.pop_back();
    }
  } catch (const MemoryOut&) {
    // no free node is left under the memory limit: count with records on
    // the heap instead, as a count must not fail where the diagram exists
    restore();
    std::unordered_map<Node*, Density> memo;
    return std::ldexp(density(*this, f, one_, memo), nvars);
  } catch (...) {
    restore();
    throw;
  }
  Density d = densityAt(regular(f));
  restore();
  return std::ldexp(isComplement(f) ? d.neg : d.pos, nvars);
}

double Manager::countMintermOver(Node* f, Node* cube) {
  int n = 0;
  for (Node* c = cube; !isConstant(c); c = thenOf(c)) ++n;
  return countMinterm(f, n);
}

Node* Manager::bddPickOneMinterm(Node* f, Node* const* vars, int n) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    if (f == zero()) return f;
    std::vector<int> value(numVars(), 0);
    for (Node* e = f; e != one_;) {
      Node* e0 = elseOf(e);
      if (e0 != zero()) {
        value[regular(e)->index] = 0;
        e = e0;
      } else {
        value[regular(e)->index] = 1;
        e = thenOf(e);
      }
    }
    Node* r = one_;
    for (int k = n; k-- > 0;) {
      Node* v = regular(vars[k]);
      if (v->index >= numVars()) throw NullResult{Error::InvalidArg};
      r = andRec(r, notCond(vars_[v->index], value[v->index] == 0));
    }
    return r;
  });
}

Node* Manager::bddPickOneMintermRandom(Node* f, Node* const* vars, int n) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    if (f == zero()) return f;
    std::unordered_map<Node*, Density> memo;
    std::vector<int> value(numVars(), -1);
    for (Node* e = f; e != one_;) {
      Node* e1 = thenOf(e);
      Node* e0 = elseOf(e);
      double p1 = density(*this, e1, one_, memo), p0 = density(*this, e0, one_, memo);
      double u = double(random() >> 11) * (1.0 / 9007199254740992.0) * (p1 + p0);
      bool takeThen = p0 == 0 || (p1 > 0 && u < p1);
      value[regular(e)->index] = takeThen ? 1 : 0;
      e = takeThen ? e1 : e0;
    }
    Node* r = one_;
    for (int k = n; k-- > 0;) {
      Node* v = regular(vars[k]);
      if (v->index >= numVars()) throw NullResult{Error::InvalidArg};
      int val = value[v->index];
      if (val < 0) val = int(random() & 1u);
      r = andRec(r, notCond(vars_[v->index], val == 0));
    }
    return r;
  });
}

int Manager::pickAllTerms(Node* f, Node* const* vars, int n, Node** out) {
  if (!out) return 1;
  ++suspendReorder_;
  std::size_t stored = 0;
  int status = 0;
  try {
    for (CubeIterator it(*this, f); !it.done(); it.next()) {
      std::vector<int> cube(static_cast<std::size_t>(n), 2);
      std::vector<int> dc;
      for (int i = 0; i < n; ++i) {
        Node* v = regular(vars[i]);
        cube[std::size_t(i)] = v->index < numVars() ? it.cube()[v->index] : 2;
        if (cube[std::size_t(i)] == 2) dc.push_back(i);
      }
      std::size_t rows = std::size_t(1) << dc.size();
      for (std::size_t row = 0; row < rows; ++row) {
        std::vector<int> val = cube;
        // k-th don't care (from 1): runs of 2^(k-1) rows, starting with 1
        for (std::size_t k = 0; k < dc.size(); ++k) val[std::size_t(dc[k])] = ((row >> k) & 1u) ? 0 : 1;
        Node* r = one_;
        ref(r);
        for (int i = n; i-- > 0;) {
          Node* lit = notCond(vars_[regular(vars[i])->index], val[std::size_t(i)] == 0);
          Node* nr = bddAnd(r, lit);
          if (!nr) throw MemoryOut();
          ref(nr);
          deref(r);
          r = nr;
        }
        out[stored++] = r;
      }
    }
  } catch (const std::bad_alloc&) {
    for (std::size_t k = 0; k < stored; ++k) deref(out[k]);
    status = 1;
  }
  --suspendReorder_;
  return status;
}

bool Manager::evaluate(Node* f, const int* values) const {
  bool c = isComplement(f);
  Node* n = regular(f);
  while (n->index != kConstIndex) {
    Node* next = values[n->index] ? thenChild(n) : elseChild(n);
    c ^= isComplement(next);
    n = regular(next);
  }
  return !c;
}

LeafValue Manager::addEvaluate(Node* f, const int* values) const {
  Node* n = f;
  while (n->index != kConstIndex) n = values[n->index] ? thenChild(n) : elseChild(n);
  return leafValue(n);
}

int Manager::dagSize(Node* f) { return sharingSize(&f, 1); }

int Manager::sharingSize(Node* const* roots, int n) {
  std::vector<Node*> visited;
  for (int i = 0; i < n; ++i) collectNodes(*this, roots[i], visited);
  unmarkNodes(visited);
  return int(visited.size());
}

void Manager::collectLeaves(Node* f, std::vector<Node*>& out) {
  std::vector<Node*> visited;
  collectNodes(*this, f, visited);
  unmarkNodes(visited);
  for (Node* n : visited)
    if (n->index == kConstIndex) out.push_back(n);
}

Node* Manager::bddLargestCube(Node* f, int* length) {
  return runOp(f, nullptr, nullptr, [&]() -> Node* {
    if (f == zero()) throw NullResult{Error::InvalidArg};
    // Shortest path (fewest literals) to one, for both phases of each node.
    const int inf = std::numeric_limits<int>::max() / 4;
    std::unordered_map<Node*, std::pair<int, int>> dist;  // (to one from n, to one from ~n)
    auto d = [&](auto&& self, Node* e) -> int {
      Node* n = regular(e);
      if (n->index == kConstIndex) return e == one_ ? 0 : inf;
      auto it = dist.find(n);
      if (it == dist.end()) {
        int t = self(self, thenChild(n)), tn = self(self, complement(thenChild(n)));
        int el = self(self, elseChild(n)), en = self(self, complement(elseChild(n)));
        std::pair<int, int> v{std::min(t, el) + 1, std::min(tn, en) + 1};
        it = dist.emplace(n, v).first;
      }
      return isComplement(e) ? it->second.second : it->second.first;
    };
    int len = d(d, f);
    if (length) *length = len;
    std::vector<std::pair<std::uint32_t, bool>> lits;
    for (Node* e = f; e != one_;) {
      Node* t = thenOf(e);
      Node* el = elseOf(e);
      bool takeThen = d(d, t) <= d(d, el);
      lits.push_back({regular(e)->index, takeThen});
      e = takeThen ? t : el;
    }
    Node* r = one_;
    for (std::size_t k = lits.size(); k-- > 0;)
      r = lits[k].second ? bddMake(lits[k].first, r, zero()) : bddMake(lits[k].first, zero(), r);
    return r;
  });
}

void Manager::printMinterms(Node* f, FILE* out) {
  if (!out) out = out_;
  for (CubeIterator it(*this, f); !it.done(); it.next()) {
    std::string line;
    for (int v : it.cube()) line += v == 2 ? '-' : char('0' + v);
    std::fprintf(out, "%s ", line.c_str());
    if (it.value() == leafValue(one_)) {
      std::fprintf(out, "1\n");
    } else if (cfg_.hooks.print) {
      cfg_.hooks.print(out, it.value(), cfg_.hooks.user);
      std::fprintf(out, "\n");
    } else {
      std::fprintf(out, "%llu\n", (unsigned long long)it.value());
    }
  }
}

// ---------------------------------------------------------------- cube iteration

CubeIterator::CubeIterator(Manager& m, Node* f) : m_(m), cube_(m.numVars(), 2) {
  stack_.push_back({f, -1});
  done_ = !descend();
}

// Goes down from the edge on top of the stack taking else branches first,
// backtracking at rejected leaves, until an accepted leaf is reached.
bool CubeIterator::descend() {
  for (;;) {
    Node* e = stack_.back().first;
    stack_.pop_back();
    while (!isConstant(e)) {
      stack_.push_back({e, 0});
      cube_[regular(e)->index] = 0;
      e = m_.elseOf(e);
    }
    if (!isComplement(e) && e != m_.addFalse()) {
      value_ = Manager::leafValue(regular(e));
      return true;
    }
    if (!backtrack()) return false;
  }
}

// Leaves the deepest node whose then branch is still to be explored, with
// that branch on top of the stack; false when there is none.
bool CubeIterator::backtrack() {
  while (!stack_.empty()) {
    auto& top = stack_.back();
    if (top.second == 0) {
      top.second = 1;
      cube_[regular(top.first)->index] = 1;
      stack_.push_back({m_.thenOf(top.first), -1});
      return true;
    }
    cube_[regular(top.first)->index] = 2;
    stack_.pop_back();
  }
  return false;
}

void CubeIterator::next() {
  if (done_) return;
  done_ = !backtrack() || !descend();
}

}  // namespace ddpkg
