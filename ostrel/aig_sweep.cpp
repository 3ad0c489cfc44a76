#include "ostrel/aig_sweep.h"

#include <algorithm>
#include <memory>
#include <unordered_map>


namespace ostrel {

namespace {

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Every node of the sweep's own AIG has kWords words of values: word 0
// under random patterns, the others under the last counterexamples of the
// checks, 64 a word (the leaves' values of the counterexamples are taken up
// by all the nodes at once, when enough of them have come: a pass over the
// AIG for each). Most gates of an interpolant are false under nearly all
// random patterns, and only counterexamples tell them apart.
constexpr size_t kWords = 3;
constexpr size_t kCexBits = 64 * (kWords - 1);

class Sweeper {
 public:
  Sweeper(SatSolverFactory &factory, const SweepLimits &limits, SweepStats &stats)
      : factory_(factory), limits_(limits), stats_(stats) {
    image.push_back(0);
    const AigEdge t = f.aig_true();
    made(aig_id(t));
    for (size_t w = 0; w < kWords; w++) word(aig_id(t), w) = ~uint64_t(0);
    insert_class(aig_id(t));
  }

  // The own leaf standing for the source leaf n.
  AigEdge leaf_for(AigManager &src, AigNode *n, const std::function<AigEdge(AigNode *)> &leaf) {
    if (AigEdge(n) == src.aig_true()) return f.aig_true();
    image.push_back(leaf(n));
    const AigEdge v = f.make_var(int32_t(image.size() - 1));
    leaves_.push_back(v);
    const uint64_t id = aig_id(v);
    made(id);
    word(id, 0) = mix(image.size());
    next_cex_.resize(next_cex_.size() + kWords - 1, 0);
    insert_class(id);
    return v;
  }

  // The AND of two own edges, or the node it was proved equal to.
  AigEdge make(AigEdge a, AigEdge b) {
    stats_.gates_in++;
    gates_in_++;
    const AigEdge e = f.make_and(a, b);
    AigNode *n = aig_node(e);
    if (!n->right) return e;
    const uint64_t id = n->id();
    if (id < done_.size() && done_[id]) return repl_[id] ? repl_[id] ^ (e & 1) : e;
    made(id);
    for (size_t w = 0; w < kWords; w++) word(id, w) = value(n->left, w) & value(n->right, w);
    const uint64_t c = find_class(id);
    if (!c) {
      insert_class(id);
      return e;
    }
    // Equal values up to complement: node(e) ^ phase(e) == node(c) ^ phase(c).
    const AigEdge node_e = aig_regular(e);
    const AigEdge target = AigEdge(f.node(c)) ^ AigEdge(phase(id) ^ phase(c));
    const bool may_check =
        checks_ < limits_.checks && checks_ < limits_.checks_base + gates_in_ / limits_.gates_a_check;
    if (equal_over_cut(node_e, target) || (may_check && check(node_e, target))) {
      stats_.merged++;
      repl_[id] = target;
      return target ^ (e & 1);
    }
    return e;
  }

  void release_solver() { solver_.reset(); }

  AigManager f;
  std::vector<AigEdge> image;  // by own variable number: the leaf it stands for (0 unused)

 private:
  uint64_t &word(uint64_t id, size_t w) { return sim_[id * kWords + w]; }
  uint64_t value(uint64_t edge, size_t w) { return word(aig_id(edge), w) ^ (aig_is_neg(edge) ? ~uint64_t(0) : 0); }
  uint64_t phase(uint64_t id) { return word(id, 0) & 1; }
  // The words of a node with its phase taken out (the constant's are 0).
  uint64_t norm(uint64_t id, size_t w) { return word(id, w) ^ (phase(id) ? ~uint64_t(0) : 0); }

  void made(uint64_t id) {
    if (id >= done_.size()) {
      const size_t n = std::max<size_t>(id + 1, done_.size() + done_.size() / 2 + 1024);
      done_.resize(n, 0);
      repl_.resize(n, 0);
      sim_.resize(n * kWords, 0);
    }
    done_[id] = 1;
  }

  // The class table: open addressing by the normalized words, node ids
  // (0 empty), at most half full; one node of a class is held.
  size_t hash_of(uint64_t id) {
    uint64_t h = 0;
    for (size_t w = 0; w < kWords; w++) h = mix(h ^ norm(id, w));
    return size_t(h);
  }
  bool same_values(uint64_t a, uint64_t b) {
    for (size_t w = 0; w < kWords; w++)
      if (norm(a, w) != norm(b, w)) return false;
    return true;
  }
  uint64_t find_class(uint64_t id) {
    if (classes_.empty()) return 0;
    const size_t mask = classes_.size() - 1;
    for (size_t i = hash_of(id) & mask; classes_[i]; i = (i + 1) & mask)
      if (same_values(classes_[i], id)) return classes_[i];
    return 0;
  }
  void insert_class(uint64_t id) {
    if (2 * (class_count_ + 1) > classes_.size()) {
      std::vector<uint32_t> old(std::max<size_t>(1024, 2 * classes_.size()), 0);
      old.swap(classes_);
      class_count_ = 0;
      for (uint32_t x : old)
        if (x) place(x);
    }
    place(id);
  }
  void place(uint64_t id) {
    const size_t mask = classes_.size() - 1;
    size_t i = hash_of(id) & mask;
    for (; classes_[i]; i = (i + 1) & mask)
      if (same_values(classes_[i], id)) return;
    classes_[i] = uint32_t(id);
    class_count_++;
  }

  // The counterexamples taken up: the leaves' word 1 becomes their values
  // under the last 64, the nodes' words are made again from them (children
  // have smaller ids than their parents), and the classes anew.
  void take_up_counterexamples() {
    pending_ = 0;
    for (size_t i = 0; i < leaves_.size(); i++)
      for (size_t w = 1; w < kWords; w++) word(aig_id(leaves_[i]), w) = next_cex_[i * (kWords - 1) + w - 1];
    f.for_each_node([&](AigNode *n) {
      const uint64_t id = n->id();
      if (n->right && id < done_.size() && done_[id])
        for (size_t w = 1; w < kWords; w++) word(id, w) = value(n->left, w) & value(n->right, w);
    });
    std::fill(classes_.begin(), classes_.end(), 0);
    class_count_ = 0;
    f.for_each_id([&](uint64_t id) {
      if (id < done_.size() && done_[id] && !repl_[id]) place(id);
    });
  }

  // The checks' solver holds the definitions of the gates the checks
  // have met, each at most once: a check defines at most kWindow gates of
  // the two cones, the highest ids first, and leaves the nodes below them
  // free. Refuted so, a pair is equal (its cones defined in part have all
  // the models of the whole and more); a model that is no counterexample
  // is still a pattern for the simulation. Cones defined whole took time in
  // the size of the cone for every check near the top of a large AIG.
  static constexpr uint64_t kWindow = 512;
  void renew_solver() {
    release_solver();
    solver_.reset(factory_.make_solver(false));
    std::unordered_map<uint64_t, int32_t>().swap(var_);
    free_.clear();
    clauses_ = 0;
  }
  int32_t var_of(uint64_t id) {
    int32_t &v = var_[id];
    if (v) return v > 0 ? v : -v;
    AigNode *n = f.node(id);
    // negative: not defined (yet)
    const int32_t x = solver_->new_var();
    v = -x;
    if (AigEdge(n) == f.aig_true()) {
      solver_->add_clause({x});
      v = x;
    } else {
      free_.push_back(x);
    }
    return x;
  }
  int32_t lit_of(AigEdge e) {
    const int32_t v = var_of(aig_id(e));
    return aig_is_neg(e) ? -v : v;
  }
  void define_window(AigEdge a, AigEdge b) {
    if (!solver_ || clauses_ > limits_.clauses) renew_solver();
    window_.clear();
    auto offer = [&](AigEdge e) {
      if (aig_is_and(e)) window_.push_back(aig_id(e));
      var_of(aig_id(e));
    };
    offer(a);
    offer(b);
    std::make_heap(window_.begin(), window_.end());
    for (uint64_t budget = kWindow; budget && !window_.empty();) {
      std::pop_heap(window_.begin(), window_.end());
      const uint64_t id = window_.back();
      window_.pop_back();
      const int32_t v = var_of(id);
      if (var_[id] > 0) continue;  // defined by an earlier check
      AigNode *n = f.node(id);
      const int32_t l = lit_of(n->left), r = lit_of(n->right);
      solver_->add_clause({-v, l});
      solver_->add_clause({-v, r});
      solver_->add_clause({v, -l, -r});
      clauses_ += 3;
      var_[id] = v;
      budget--;
      for (AigEdge c : {AigEdge(n->left), AigEdge(n->right)})
        if (aig_is_and(c) && var_[aig_id(c)] < 0) {
          window_.push_back(aig_id(c));
          std::push_heap(window_.begin(), window_.end());
        }
    }
  }

  // Whether a equals b (b may be a constant) as functions of a cut of the
  // two cones of at most kCutLeaves nodes, each taken for a free variable:
  // then they are equal as functions of the leaves too. The truth tables of
  // the nodes above the cut take no solver: most of the gates an
  // interpolant repeats are the same function of a few nodes close below.
  static constexpr size_t kCutLeaves = 10, kCutWords = (size_t(1) << kCutLeaves) / 64, kCutInner = 64;
  bool equal_over_cut(AigEdge a, AigEdge b) {
    stats_.cut_checks++;
    cut_.clear();
    inner_.clear();
    cut_.push_back(aig_id(a));
    if (aig_regular(b) != f.aig_true() && aig_id(b) != aig_id(a)) cut_.push_back(aig_id(b));
    // Nodes of the cut are expanded into their operands, the highest id
    // first, while the cut stays within its bound.
    for (bool grown = true; grown && inner_.size() < kCutInner;) {
      grown = false;
      std::sort(cut_.begin(), cut_.end());
      for (size_t k = cut_.size(); k-- > 0;) {
        AigNode *n = f.node(cut_[k]);
        if (!n->right) continue;
        const uint64_t l = aig_id(n->left), r = aig_id(n->right);
        const size_t extra = size_t(!in_cut(l)) + size_t(!in_cut(r) && r != l);
        if (cut_.size() - 1 + extra > kCutLeaves) continue;
        inner_.push_back(cut_[k]);
        cut_.erase(cut_.begin() + std::ptrdiff_t(k));
        if (!in_cut(l)) cut_.push_back(l);
        if (!in_cut(r)) cut_.push_back(r);
        grown = true;
        break;
      }
    }
    if (inner_.empty()) return false;
    // Truth tables: the cut's nodes are the variables (the constant is
    // true), the inner nodes in increasing id order after them.
    tables_.assign((cut_.size() + inner_.size()) * kCutWords, 0);
    for (size_t v = 0; v < cut_.size(); v++) {
      uint64_t *t = &tables_[v * kCutWords];
      for (size_t w = 0; w < kCutWords; w++) {
        if (AigEdge(f.node(cut_[v])) == f.aig_true()) {
          t[w] = ~uint64_t(0);
        } else if (v < 6) {
          static constexpr uint64_t kVar[6] = {0xaaaaaaaaaaaaaaaaull, 0xccccccccccccccccull, 0xf0f0f0f0f0f0f0f0ull,
                                               0xff00ff00ff00ff00ull, 0xffff0000ffff0000ull, 0xffffffff00000000ull};
          t[w] = kVar[v];
        } else {
          t[w] = (w >> (v - 6)) & 1 ? ~uint64_t(0) : 0;
        }
      }
    }
    std::sort(inner_.begin(), inner_.end());
    order_.assign(cut_.begin(), cut_.end());
    order_.insert(order_.end(), inner_.begin(), inner_.end());
    for (size_t i = cut_.size(); i < order_.size(); i++) {
      AigNode *n = f.node(order_[i]);
      const uint64_t *l = table_of(aig_id(n->left)), *r = table_of(aig_id(n->right));
      const uint64_t ml = aig_is_neg(n->left) ? ~uint64_t(0) : 0, mr = aig_is_neg(n->right) ? ~uint64_t(0) : 0;
      uint64_t *t = &tables_[i * kCutWords];
      for (size_t w = 0; w < kCutWords; w++) t[w] = (l[w] ^ ml) & (r[w] ^ mr);
    }
    const uint64_t *ta = table_of(aig_id(a));
    const uint64_t ma = aig_is_neg(a) ? ~uint64_t(0) : 0;
    const bool constant = aig_regular(b) == f.aig_true();
    const uint64_t *tb = constant ? nullptr : table_of(aig_id(b));
    const uint64_t mb = (constant ? b == f.aig_false() : aig_is_neg(b)) ? ~uint64_t(0) : 0;
    for (size_t w = 0; w < kCutWords; w++)
      if ((ta[w] ^ ma) != ((tb ? tb[w] : ~uint64_t(0)) ^ mb)) return false;
    stats_.cut_merged++;
    return true;
  }
  bool in_cut(uint64_t id) const { return std::find(cut_.begin(), cut_.end(), id) != cut_.end(); }
  const uint64_t *table_of(uint64_t id) const {
    const size_t i = size_t(std::find(order_.begin(), order_.end(), id) - order_.begin());
    return &tables_[i * kCutWords];
  }

  // Whether a proved equal to b (b may be a constant); a counterexample is
  // kept for the simulation.
  bool check(AigEdge a, AigEdge b) {
    stats_.checks++;
    checks_++;
    const bool constant = aig_regular(b) == f.aig_true();
    define_window(a, constant ? a : b);
    const int32_t la = lit_of(a);
    std::vector<std::vector<int32_t>> queries;
    if (constant)
      queries.push_back({b == f.aig_true() ? -la : la});
    else
      queries = {{la, -lit_of(b)}, {-la, lit_of(b)}};
    for (const std::vector<int32_t> &q : queries) {
      const int r = solver_->solve_in_scope(q, free_, 0, limits_.conflicts_a_check);
      if (r == 1) continue;
      if (r == 0) {
        stats_.undecided++;
        return false;
      }
      stats_.differed++;
      const size_t at = cex_at_++ % kCexBits;
      const uint64_t bit = uint64_t(1) << (at & 63);
      for (size_t i = 0; i < leaves_.size(); i++) {
        const uint64_t id = aig_id(leaves_[i]);
        const auto it = var_.find(id);
        const int32_t l = it == var_.end() ? 0 : it->second;
        uint64_t &x = next_cex_[i * (kWords - 1) + at / 64];
        if (l && solver_->model_value(l < 0 ? -l : l) == 2)
          x |= bit;
        else
          x &= ~bit;
      }
      // A small AIG takes every counterexample up at once, a large one
      // every 16 or more (a pass over it for each, and the classes anew).
      const uint64_t n = f.num_nodes();
      if (++pending_ >= std::min<uint64_t>(kCexBits, std::max<uint64_t>(std::min<uint64_t>(16, std::max<uint64_t>(1, n >> 12)), n >> 14)))
        take_up_counterexamples();
      return false;
    }
    return true;
  }

  SatSolverFactory &factory_;
  const SweepLimits &limits_;
  SweepStats &stats_;
  std::vector<uint8_t> done_;   // by node id: the node's words are made
  std::vector<AigEdge> repl_;   // by node id: the earlier edge it was proved equal to (0: none)
  std::vector<uint64_t> sim_;   // by node id, kWords a node
  std::vector<uint32_t> classes_;
  size_t class_count_ = 0;
  std::vector<AigEdge> leaves_;        // the own variables, by number - 1
  std::vector<uint64_t> next_cex_;     // by leaf, kWords - 1 a leaf: its values under the counterexamples
  uint64_t cex_at_ = 0;
  unsigned pending_ = 0;
  uint64_t checks_ = 0, gates_in_ = 0;  // this sweep's
  std::vector<uint64_t> cut_, inner_, order_, tables_;
  std::unique_ptr<SatSolver> solver_;
  // by node id: its variable in the solver, negative while not defined
  // (the solver holds a few windows: a table by id took four bytes a node)
  std::unordered_map<uint64_t, int32_t> var_;
  std::vector<int32_t> free_;       // the variables of nodes not defined when they were made
  std::vector<uint64_t> window_;
  uint64_t clauses_ = 0;
};

// balance_cones: the super-gates found from the top down, their leaves
// kept by node, then the images of the nodes needed from the bottom up.
class Balancer {
 public:
  Balancer(AigManager &src, AigManager &dst, const std::function<AigEdge(AigNode *)> &leaf)
      : src_(src), dst_(dst), leaf_(leaf) {}

  std::vector<AigEdge> run(const std::vector<AigEdge> &roots, uint64_t *src_gates) {
    // Uses in the cones (a root counts as one), and the nodes by id.
    std::vector<uint32_t> uses(src_.next_id(), 0);
    std::vector<uint64_t> nodes;
    std::vector<AigNode *> stack;
    for (AigEdge r : roots) {
      if (uses[aig_id(r)]++) continue;
      stack.push_back(aig_node(r));
      while (!stack.empty()) {
        AigNode *n = stack.back();
        stack.pop_back();
        nodes.push_back(n->id());
        if (!n->right) continue;
        for (AigEdge c : {AigEdge(n->left), AigEdge(n->right)})
          if (!uses[aig_id(c)]++) stack.push_back(aig_node(c));
      }
    }
    std::sort(nodes.begin(), nodes.end());
    if (src_gates)
      *src_gates = uint64_t(std::count_if(nodes.begin(), nodes.end(), [this](uint64_t id) { return src_.node(id)->right != 0; }));
    // From the top down: the super-gate of every node needed (a root or a
    // leaf of a needed super-gate), its leaves kept by node.
    std::vector<uint8_t> needed(src_.next_id(), 0);
    for (AigEdge r : roots) needed[aig_id(r)] = 1;
    std::vector<std::pair<uint32_t, uint32_t>> span(src_.next_id(), {0, 0});
    std::vector<AigEdge> leaves, walk;
    for (size_t k = nodes.size(); k-- > 0;) {
      const uint64_t id = nodes[k];
      AigNode *n = src_.node(id);
      if (!needed[id] || !n->right) continue;
      span[id].first = uint32_t(leaves.size());
      walk.assign({AigEdge(n->left), AigEdge(n->right)});
      while (!walk.empty()) {
        const AigEdge c = walk.back();
        walk.pop_back();
        if (!aig_is_neg(c) && aig_is_and(c) && uses[aig_id(c)] == 1) {
          walk.push_back(aig_left(c));
          walk.push_back(aig_right(c));
        } else {
          leaves.push_back(c);
          needed[aig_id(c)] = 1;
        }
      }
      span[id].second = uint32_t(leaves.size());
    }
    std::vector<uint32_t>().swap(uses);
    // From the bottom up: the images of the needed nodes.
    std::vector<AigEdge> image(src_.next_id(), 0);
    std::vector<AigEdge> ins;
    for (uint64_t id : nodes) {
      if (!needed[id]) continue;
      AigNode *n = src_.node(id);
      if (!n->right) {
        image[id] = AigEdge(n) == src_.aig_true() ? dst_.aig_true() : leaf_(n);
        continue;
      }
      ins.clear();
      for (uint32_t j = span[id].first; j < span[id].second; j++)
        ins.push_back(image[aig_id(leaves[j])] ^ (leaves[j] & 1));
      image[id] = conjunction(ins);
    }
    std::vector<AigEdge> out;
    for (AigEdge r : roots) out.push_back(image[aig_id(r)] ^ (r & 1));
    return out;
  }

 private:
  uint32_t depth(AigEdge e) {
    const uint64_t id = aig_id(e);
    return id < depth_.size() ? depth_[id] : 0;
  }
  // The conjunction of edges of dst, consumed.
  AigEdge conjunction(std::vector<AigEdge> &ins) {
    const AigEdge t = dst_.aig_true(), f = dst_.aig_false();
    std::sort(ins.begin(), ins.end());
    ins.erase(std::unique(ins.begin(), ins.end()), ins.end());
    ins.erase(std::remove(ins.begin(), ins.end(), t), ins.end());
    for (size_t i = 0; i + 1 < ins.size(); i++)
      if (aig_regular(ins[i]) == aig_regular(ins[i + 1])) return f;
    if (std::find(ins.begin(), ins.end(), f) != ins.end()) return f;
    if (ins.empty()) return t;
    // a heap of (depth, id, edge), the least depth on top
    auto later = [this](AigEdge a, AigEdge b) {
      const uint32_t da = depth(a), db = depth(b);
      return da != db ? da > db : aig_id(a) > aig_id(b) || (aig_id(a) == aig_id(b) && a > b);
    };
    std::make_heap(ins.begin(), ins.end(), later);
    while (ins.size() > 1) {
      std::pop_heap(ins.begin(), ins.end(), later);
      const AigEdge a = ins.back();
      ins.pop_back();
      std::pop_heap(ins.begin(), ins.end(), later);
      const AigEdge b = ins.back();
      ins.pop_back();
      const AigEdge x = dst_.make_and(a, b);
      const uint64_t id = aig_id(x);
      if (aig_is_and(x) && (id >= depth_.size() || !depth_[id])) {
        if (id >= depth_.size()) depth_.resize(std::max<size_t>(id + 1, depth_.size() * 3 / 2 + 1024), 0);
        depth_[id] = std::max(depth(a), depth(b)) + 1;
      }
      ins.push_back(x);
      std::push_heap(ins.begin(), ins.end(), later);
    }
    return ins[0];
  }

  AigManager &src_, &dst_;
  const std::function<AigEdge(AigNode *)> &leaf_;
  std::vector<uint32_t> depth_;  // by node id of dst, for the nodes made here (0: not known)
};

}  // namespace

std::vector<AigEdge> balance_cones(AigManager &src, const std::vector<AigEdge> &roots, AigManager &dst,
                                   const std::function<AigEdge(AigNode *)> &leaf, uint64_t *src_gates) {
  return Balancer(src, dst, leaf).run(roots, src_gates);
}

std::vector<AigEdge> sweep_cones(AigManager &src, const std::vector<AigEdge> &roots, AigManager &dst,
                                 const std::function<AigEdge(AigNode *)> &leaf, SatSolverFactory &factory,
                                 const SweepLimits &limits, SweepStats *stats) {
  SweepStats own;
  SweepStats &st = stats ? *stats : own;
  std::vector<AigNode *> stack;
  if (src.num_nodes() > limits.gates) {
    std::vector<AigEdge> out;
    const AigEdge src_true = src.aig_true();
    for (AigEdge r : roots)
      out.push_back(dst.rebuild_cone_consuming(
          r, stack, [&](AigNode *n) { return AigEdge(n) == src_true ? dst.aig_true() : leaf(n); }));
    return out;
  }
  auto s = std::make_unique<Sweeper>(factory, limits, st);
  std::vector<AigEdge> mid;
  mid.reserve(roots.size());
  for (AigEdge r : roots)
    mid.push_back(s->f.rebuild_cone_consuming(
        r, stack, [&](AigNode *n) { return s->leaf_for(src, n, leaf); },
        [&](AigEdge a, AigEdge b) { return s->make(a, b); }));
  s->release_solver();
  st.gates_out += s->f.cone_gates(mid, UINT64_MAX);
  std::vector<AigEdge> out;
  out.reserve(mid.size());
  const AigEdge own_true = s->f.aig_true();
  for (AigEdge e : mid)
    out.push_back(dst.rebuild_cone_consuming(e, stack, [&](AigNode *n) {
      return AigEdge(n) == own_true ? dst.aig_true() : s->image[size_t(n->left)];
    }));
  return out;
}

}  // namespace ostrel
