#include "ostrel/itp_context.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "ostrel/prover.h"
#include "ostrel/utils.h"

namespace ostrel {

// The solver a partition's encoder writes through: clauses go on to the
// shared solver, and their variables into the partition's set.
class ItpSatSolver : public SatSolver {
 public:
  ItpSatSolver(ItpContext *ctx, int32_t partition, SatSolver *target, VarSet *vars)
      : ctx(ctx), partition(partition), target(target), vars(vars) {}

  int32_t new_var() override {
    const int32_t v = target->new_var();
    ctx->encoder_vars_.insert(v);
    return v;
  }
  bool add_clause(const std::vector<int32_t> &clause) override {
    // placed and noted before the solver has it: a solver that labels its
    // clauses may label it on the spot
    ctx->clauses_++;
    bool placed = false;
    for (int32_t l : clause) {
      int32_t v = l < 0 ? -l : l;
      max_var = std::max(max_var, v);
      vars->insert(v);
      placed |= ctx->encoder_vars_.contains(v);
    }
    // A variable that this partition's encoder made is used by no other
    // partition: the clause is placed by it (see encoder_vars_).
    if (!placed) ctx->note_clause(clause, partition);
    bool ok = target->add_clause(clause);
    if (echo) {
      for (int32_t l : clause) std::cout << l << " ";
      std::cout << "0\n";
    }
    return ok;
  }
  bool solve(const std::vector<int32_t> &) override { return false; }
  int model_value(int32_t) override { return 0; }
  void get_conflict(IntSet &) override {}
  void begin_temporary() override {}
  void end_temporary() override {}
  void set_frozen(int32_t, bool) override {}
  void set_all_frozen(bool) override {}
  void simplify() override {}

  ItpContext *ctx;
  int32_t partition;
  SatSolver *target;
  VarSet *vars;
  int32_t max_var = 0;
  bool echo = false;
};

// ---------------------------------------------------------------------------
// ClauseOrigins

size_t ClauseOrigins::hash(const int32_t *lits, size_t n) {
  uint64_t h = n * 0x9e3779b97f4a7c15ull;
  for (size_t i = 0; i < n; i++) h = (h ^ uint32_t(lits[i])) * 0xff51afd7ed558ccdull;
  return size_t(h ^ (h >> 29));
}

bool ClauseOrigins::same(uint32_t entry, const std::vector<int32_t> &key) const {
  const int32_t *e = start_[entry];
  return size_t(e[0]) == key.size() && std::equal(key.begin(), key.end(), e + 1);
}

size_t ClauseOrigins::slot_of(const std::vector<int32_t> &key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash(key.data(), key.size()) & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == 0 || same(s - 1, key)) return i;
  }
}

void ClauseOrigins::grow() {
  std::vector<uint32_t> old(std::max<size_t>(1024, 2 * slots_.size()), 0);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (uint32_t s : old) {
    if (!s) continue;
    const int32_t *e = start_[s - 1];
    size_t i = hash(e + 1, size_t(e[0])) & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void ClauseOrigins::add(const std::vector<int32_t> &key, int32_t p) {
  // at most half full: probes stay short
  if (2 * (first_.size() + 1) > slots_.size()) grow();
  const size_t i = slot_of(key);
  if (slots_[i]) {
    const uint32_t entry = slots_[i] - 1;
    auto it = more_.find(entry);
    if (it == more_.end()) {
      if (first_[entry] != p) more_[entry] = {first_[entry], p};
    } else if (std::find(it->second.begin(), it->second.end(), p) == it->second.end()) {
      it->second.push_back(p);
    }
    return;
  }
  if (first_.size() >= UINT32_MAX - 1) throw std::length_error("too many clauses in an interpolation context");
  slots_[i] = uint32_t(first_.size() + 1);
  const size_t need = key.size() + 1;
  int32_t *e;
  if (need > kChunk) {
    chunks_.emplace_back(new int32_t[need]);
    pool_room_ += need;
    e = chunks_.back().get();
    // The last chunk of the common size stays the one entries go into.
    if (chunks_.size() >= 2 && chunk_used_ < kChunk) std::swap(chunks_[chunks_.size() - 2], chunks_.back());
  } else {
    if (chunk_used_ + need > kChunk) {
      chunks_.emplace_back(new int32_t[kChunk]);
      pool_room_ += kChunk;
      chunk_used_ = 0;
    }
    e = chunks_.back().get() + chunk_used_;
    chunk_used_ += need;
  }
  pool_used_ += need;
  e[0] = int32_t(key.size());
  std::copy(key.begin(), key.end(), e + 1);
  start_.push_back(e);
  first_.push_back(p);
}

const int32_t *ClauseOrigins::find(const std::vector<int32_t> &key, size_t &count) const {
  count = 0;
  if (slots_.empty()) return nullptr;
  const uint32_t s = slots_[slot_of(key)];
  if (!s) return nullptr;
  auto it = more_.find(s - 1);
  if (it != more_.end()) {
    count = it->second.size();
    return it->second.data();
  }
  count = 1;
  return &first_[s - 1];
}

// ---------------------------------------------------------------------------
// StateUnroller

namespace {

// The index of a variable in the tables of the copies, which are kept by
// variable number: the unroller hands the numbers out densely, the node ids
// of the copies lie among the gates.
size_t var_index(AigEdge v) { return size_t(uint32_t(aig_var(v))); }

// The label of a clause that A implies: the disjunction of its literals
// over B's variables.
template <class SplitMarks, class Leaf>
AigEdge a_clause_leaf(AigManager &m, const std::vector<int32_t> &lits, const SplitMarks &b, Leaf leaf) {
  AigEdge r = m.aig_false();
  for (int32_t l : lits) {
    if (!b.var_in_b(l)) continue;
    if (const AigEdge e = leaf(l)) r = aig_not(m.make_and(aig_not(r), aig_not(e)));
  }
  return r;
}

// McMillan's system, for the walk over a refutation and for the labels
// alike. A leaf is a clause of A when none of the partitions it came from
// is B's (`b.parts`), or, placed by no partition, when a literal lies
// outside B's variables (`b.var_in_b`). A clause of A gives the disjunction
// of its literals over variables that B also uses (`leaf` maps such a
// literal to its edge in `m`, or 0 for none), a clause of B gives true.
template <class SplitMarks, class Leaf>
AigEdge mcmillan_leaf(AigManager &m, const std::vector<int32_t> &lits, const int32_t *parts, size_t np,
                      const SplitMarks &b, Leaf leaf) {
  bool a_clause;
  if (parts) {
    a_clause = true;
    // a partition made after the marks is no B's
    for (size_t q = 0; q < np && a_clause; q++)
      a_clause = !(size_t(parts[q]) < b.parts.size() && b.parts[size_t(parts[q])]);
  } else {
    a_clause = false;
    for (int32_t l : lits) a_clause |= !b.var_in_b(l);
  }
  return a_clause ? a_clause_leaf(m, lits, b, leaf) : m.aig_true();
}

// A resolvent on a variable of B combines its antecedents with AND, on a
// variable local to A with OR.
AigEdge mcmillan_resolve(AigManager &m, bool pivot_in_b, AigEdge a, AigEdge b) {
  return pivot_in_b ? m.make_and(a, b) : aig_not(m.make_and(aig_not(a), aig_not(b)));
}

}  // namespace

AigEdge &StateUnroller::origin_of(AigEdge x) {
  std::vector<AigEdge> &table = aig_is_and(x) ? rolled_ : origin;
  const size_t i = aig_is_and(x) ? size_t(aig_id(x)) : var_index(x);
  if (i >= table.size()) table.resize(i + 1, 0);
  return table[i];
}

AigEdge StateUnroller::unroll_states(AigEdge e, int32_t k) {
  AigManager &tgt = own_aig;
  const AigEdge model_true = model->aig().aig_true();
  std::vector<Key> stack{Key{aig_node(e), k}};
  while (!stack.empty()) {
    Key top = stack.back();
    if (memo_.find(top.n, top.f)) {
      stack.pop_back();
      continue;
    }
    AigNode *n = top.n;
    AigEdge ne = AigEdge(n);
    if (model->is_latch(ne) || model->is_input(ne)) {
      stack.pop_back();
      AigEdge v = tgt.make_var(top.f == 0 ? int32_t(int64_t(n->left)) : int32_t(next_id++));
      origin_of(v) = ne;
      const size_t var = var_index(v);
      if (var >= frame.size()) frame.resize(var + 1, 0);
      frame[var] = top.f;
      memo_.set(top.n, top.f, v);
    } else if (model->is_primed(ne)) {
      AigEdge l = model->get_unprimed(ne);
      if (const AigEdge *c = memo_.find(aig_node(l), top.f + 1)) {
        stack.pop_back();
        memo_.set(top.n, top.f, *c ^ (l & 1));
      } else {
        stack.push_back(Key{aig_node(l), top.f + 1});
      }
    } else if (ne == model_true) {
      stack.pop_back();
      memo_.set(top.n, top.f, tgt.aig_true());
    } else if (n->right) {
      gate_step(memo_, stack, tgt);
    } else {
      // A variable that is no latch, input or primed latch stands for itself.
      stack.pop_back();
      AigEdge v = tgt.make_var(int32_t(int64_t(n->left)));
      origin_of(v) = model->aig().make_var(int32_t(int64_t(n->left)));
      memo_.set(top.n, top.f, v);
    }
  }
  return *memo_.find(aig_node(e), k) ^ (e & 1);
}

AigEdge StateUnroller::rollback(AigEdge x) {
  AigManager &m = model->aig();
  std::vector<AigEdge> stack{aig_regular(x)};
  while (!stack.empty()) {
    AigEdge n = stack.back();
    if (origin_of(n)) {
      stack.pop_back();
      continue;
    }
    if (n == own_aig.aig_true()) {
      stack.pop_back();
      origin_of(n) = m.aig_true();
      continue;
    }
    if (!aig_is_and(n)) throw std::logic_error("rollback of a variable that is no time-frame copy");
    AigEdge a = aig_left(n), b = aig_right(n);
    AigEdge ia = origin_of(a), ib = origin_of(b);
    if (ia && ib) {
      stack.pop_back();
      origin_of(n) = m.make_and(ia ^ (a & 1), ib ^ (b & 1));
    } else {
      if (!ib) stack.push_back(aig_regular(b));
      if (!ia) stack.push_back(aig_regular(a));
    }
  }
  return origin_of(x) ^ (x & 1);
}

void StateUnroller::forget_rollbacks_since(uint64_t mark) {
  for (AigEdge &e : rolled_)
    if (e && aig_id(e) >= mark) e = 0;
  memo_.forget_if([mark](uint32_t id, AigEdge) { return id >= mark; });
}

void StateUnroller::forget_copies_since(uint64_t mark) {
  if (rolled_.size() > mark) rolled_.resize(size_t(mark));
  memo_.forget_if([mark](uint32_t, AigEdge copy) { return aig_id(copy) >= mark; });
}

void StateUnroller::forget_gate_copies(int32_t k) {
  const AigManager &m = model->aig();
  memo_.forget_in_frame(k, [&m](uint32_t id, AigEdge) { return m.node(id)->right != 0; });
}

AigEdge StateUnroller::copy_at(AigEdge copy, int32_t k) {
  const size_t var = aig_is_and(copy) ? SIZE_MAX : var_index(copy);
  const AigEdge o = var < origin.size() ? origin[var] : 0;
  if (!o) throw std::logic_error("a variable that is no time-frame copy");
  return unroll_states(o, k) ^ (copy & 1);
}

AigEdge StateUnroller::retime(AigEdge x, int32_t k) {
  std::unordered_map<AigNode *, AigEdge> memo;
  return own_aig.rebuild_cone(x, memo, stack_, [&](AigNode *n) {
    return AigEdge(n) == own_aig.aig_true() ? own_aig.aig_true() : copy_at(AigEdge(n), k);
  });
}

// The copy here of a leaf of the other unroller's AIG.
AigEdge StateUnroller::adopted_leaf(StateUnroller &from, AigNode *n) {
  if (AigEdge(n) == from.own_aig.aig_true()) return own_aig.aig_true();
  const size_t var = var_index(AigEdge(n));
  const AigEdge o = var < from.origin.size() ? from.origin[var] : 0;
  if (!o) throw std::logic_error("a variable that is no time-frame copy");
  return unroll_states(o, var < from.frame.size() ? from.frame[var] : 0);
}

AigEdge StateUnroller::adopt(StateUnroller &from, AigEdge x, std::vector<AigEdge> &memo) {
  return own_aig.rebuild_cone(x, memo, stack_, [&](AigNode *n) { return adopted_leaf(from, n); });
}

AigEdge StateUnroller::adopt_consuming(StateUnroller &from, AigEdge x) {
  return own_aig.rebuild_cone_consuming(x, stack_, [&](AigNode *n) { return adopted_leaf(from, n); });
}

// ---------------------------------------------------------------------------
// ItpContext

ItpContext::ItpContext(AigManager *manager, SatSolver *shared_solver, bool simple_cnf)
    : manager(manager), shared_solver(shared_solver), simple_cnf(simple_cnf) {}

ItpContext::~ItpContext() {
  // Encoders first: they write through the proxies.
  encoders.clear();
  proxies.clear();
  part_vars.clear();
}

int32_t ItpContext::new_partition() {
  int32_t p = int32_t(encoders.size());
  part_vars.push_back(std::make_unique<VarSet>());
  proxies.push_back(std::make_unique<ItpSatSolver>(this, p, shared_solver, part_vars.back().get()));
  encoders.push_back(std::make_unique<CnfEncoder>(manager, proxies.back().get(), simple_cnf, false));
  max_var = std::max(max_var, proxies.back()->max_var);
  return p;
}

int32_t ItpContext::lookup(AigEdge e, int32_t p) { return encoders[size_t(p)]->lookup(e); }

void ItpContext::bind_leaves(AigEdge e, int32_t p, const std::function<AigEdge(AigEdge)> *rename) {
  visited.clear();
  work.assign(1, aig_node(e));
  CnfEncoder &enc = *encoders[size_t(p)];
  const AigEdge constant = manager->aig_true();
  while (!work.empty()) {
    AigNode *n = work.back();
    work.pop_back();
    if (!visited.insert(n).second) continue;
    AigEdge ne = AigEdge(n);
    if (rename && ne == constant) continue;
    // the encoder's constant, a leaf bound before, or a gate the partition
    // has encoded (whose cone's leaves were bound before it was); in a
    // renamed cone it would stand for itself
    if (enc.lookup(ne)) {
      if (rename) throw std::logic_error("a renamed cone meets a node its partition encoded before");
      continue;
    }
    if (n->right) {
      work.push_back(aig_node(aig_right(ne)));
      work.push_back(aig_node(aig_left(ne)));
      continue;
    }
    const AigEdge leaf = rename ? (*rename)(ne) : ne;
    if (rename && (aig_is_neg(leaf) || aig_is_and(leaf) || leaf == constant))
      throw std::logic_error("a leaf renamed to something other than a variable");
    int32_t &v = sat_var_of[aig_id(leaf)];
    if (!v) {
      v = shared_solver->new_var();
      edge_of_var[v] = leaf;
    }
    enc.set_var(ne, v);
  }
  // The set of a cone of millions of gates keeps its buckets, eight bytes a
  // node, through the solves that follow unless given back.
  if (visited.bucket_count() > (size_t(1) << 16)) std::unordered_set<AigNode *>().swap(visited);
}

int32_t ItpContext::encode(AigEdge e, int32_t p) {
  int32_t l = lookup(e, p);
  // A leaf bound while an earlier formula of the partition was encoded has
  // its variable there without any clause of the partition holding it (the
  // encoder may have simplified its occurrences away): as an assumption of
  // the partition it must count among the partition's variables, or the
  // interpolant takes a resolution on it for one on a variable local to
  // the other side.
  if (l) {
    add_var(l < 0 ? -l : l, p);
    return l;
  }
  bind_leaves(e, p);
  return encode_bound(e, p);
}

int32_t ItpContext::encode_renamed(AigEdge e, int32_t p, const std::function<AigEdge(AigEdge)> &rename) {
  bind_leaves(e, p, &rename);
  return encode_bound(e, p);
}

int32_t ItpContext::encode_bound(AigEdge e, int32_t p) {
  const int32_t l = encoders[size_t(p)]->encode(e);
  add_var(l < 0 ? -l : l, p);
  max_var = std::max(max_var, proxies[size_t(p)]->max_var);
  return l;
}

void ItpContext::add_var(int32_t var, int32_t p) {
  part_vars[size_t(p)]->insert(var);
  max_var = std::max(max_var, var);
}

// A clause's key in the table of origins: its literals sorted, each once.
static void clause_key(const std::vector<int32_t> &lits, std::vector<int32_t> &key) {
  key.assign(lits.begin(), lits.end());
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
}

void ItpContext::note_clause(const std::vector<int32_t> &lits, int32_t p) {
  clause_key(lits, key_);
  origin_.add(key_, p);
}

void ItpContext::assert_unit(int32_t lit, int32_t p) { add_clause({lit}, p); }

void ItpContext::add_clause(const std::vector<int32_t> &lits, int32_t p) {
  clauses_++;
  for (int32_t l : lits) max_var = std::max(max_var, l < 0 ? -l : l);
  note_clause(lits, p);
  shared_solver->add_clause(lits);
}

bool ItpContext::solve(const std::vector<int32_t> &assumptions) {
  assumption_origin_.clear();
  if (labelled_ || offered_) prepare_labels();
  return shared_solver->solve(assumptions);
}

bool ItpContext::solve(const std::vector<int32_t> &assumptions, const std::vector<int32_t> &partitions) {
  assumption_origin_.clear();
  if (labelled_ || offered_) prepare_labels();
  for (size_t i = 0; i < assumptions.size() && i < partitions.size(); i++) {
    std::vector<int32_t> &parts = assumption_origin_[assumptions[i]];
    if (std::find(parts.begin(), parts.end(), partitions[i]) == parts.end()) parts.push_back(partitions[i]);
  }
  return shared_solver->solve(assumptions);
}

ItpContext::SplitMarks ItpContext::mark_split(const std::vector<int32_t> &b_partitions) const {
  SplitMarks m;
  m.vars.assign(size_t(max_var) + 1, false);
  m.parts.assign(encoders.size(), false);
  for (int32_t p : b_partitions) {
    m.parts[size_t(p)] = true;
    part_vars[size_t(p)]->for_each([&](int32_t v) {
      if (v > 0 && size_t(v) < m.vars.size()) m.vars[size_t(v)] = true;
    });
  }
  return m;
}

uint64_t ItpContext::split_var_count(const std::vector<int32_t> &b_partitions) const {
  uint64_t n = 0;
  for (int32_t p : b_partitions) n += part_vars[size_t(p)]->size();
  return n;
}

const int32_t *ItpContext::origin_of(const std::vector<int32_t> &lits, size_t &n) const {
  std::vector<int32_t> key;
  clause_key(lits, key);
  n = 0;
  const int32_t *parts = origin_.find(key, n);
  if (!parts && key.size() == 1) {
    auto jt = assumption_origin_.find(key[0]);
    if (jt != assumption_origin_.end()) {
      parts = jt->second.data();
      n = jt->second.size();
    }
  }
  return parts;
}

AigEdge ItpContext::edge_of(int32_t lit, StateUnroller *u) {
  auto it = edge_of_var.find(lit < 0 ? -lit : lit);
  if (it == edge_of_var.end()) return 0;
  AigEdge e = it->second;
  if (u) e = u->rollback(e);
  return lit < 0 ? aig_not(e) : e;
}

AigEdge ItpContext::interpolant(uint64_t root, const std::vector<int32_t> &b_partitions, StateUnroller *u) {
  if (!u) return interpolant(root, b_partitions, *manager, [](AigEdge v) { return v; });
  return interpolant(root, b_partitions, u->model->aig(), [u](AigEdge v) { return u->rollback(v); });
}

AigEdge ItpContext::interpolant(uint64_t root, const std::vector<int32_t> &b_partitions, AigManager &target,
                                const std::function<AigEdge(AigEdge)> &leaf) {
  return interpolants(root, {b_partitions}, target, leaf)[0];
}

std::vector<AigEdge> ItpContext::interpolants(uint64_t root, const std::vector<std::vector<int32_t>> &b_sets,
                                              StateUnroller *u, bool last_use) {
  if (!u) return interpolants(root, b_sets, *manager, [](AigEdge v) { return v; }, last_use);
  return interpolants(root, b_sets, u->model->aig(), [u](AigEdge v) { return u->rollback(v); }, last_use);
}

std::vector<AigEdge> ItpContext::interpolants(uint64_t root, const std::vector<std::vector<int32_t>> &b_sets,
                                              AigManager &target, const std::function<AigEdge(AigEdge)> &leaf,
                                              bool last_use) {
  std::vector<AigEdge> out;
  if (labelled_) {
    // The refutation's label: its edge for each split asked for (0: true).
    const uint64_t r = shared_solver->refutation_label();
    for (const std::vector<int32_t> &b : b_sets) {
      const auto it = std::find(label_cuts_.begin(), label_cuts_.end(), b);
      if (it == label_cuts_.end()) throw std::logic_error("interpolant of a split the labels were not made for");
      out.push_back(!r ? 0 : label_width_ == 1 ? AigEdge(r) : block(r)[it - label_cuts_.begin()]);
    }
    if (last_use) {
      shared_solver->set_proof_labels(nullptr);
      labelled_ = offered_ = false;
    }
    // Copied into the target together: the memo in the nodes of the labels'
    // AIG when it goes, else by node id (a hash map took some 40 bytes a
    // node copied, and the cones of a long query's sequence have hundreds
    // of thousands).
    std::vector<AigEdge> copied;
    std::vector<AigNode *> copy_stack;
    const AigEdge constant = labels_->aig_true();
    auto leaf_of = [&](AigNode *n) {
      return AigEdge(n) == constant ? target.aig_true() : leaf(label_leaf_of_[size_t(n->left)]);
    };
    if (last_use) labels_->release_table();
    for (AigEdge &e : out)
      e = !e ? target.aig_true()
             : last_use ? target.rebuild_cone_consuming(e, copy_stack, leaf_of)
                        : target.rebuild_cone(e, copied, copy_stack, leaf_of);
    if (last_use) new_label_aig();
    return out;
  }
  for (size_t g = 0; g < b_sets.size(); g += kSplitsAWalk) {
    const std::vector<std::vector<int32_t>> group(
        b_sets.begin() + std::ptrdiff_t(g), b_sets.begin() + std::ptrdiff_t(std::min(g + kSplitsAWalk, b_sets.size())));
    for (AigEdge e : walk_splits(root, group, target, leaf)) out.push_back(e);
  }
  return out;
}

std::vector<AigEdge> ItpContext::walk_splits(uint64_t root, const std::vector<std::vector<int32_t>> &b_sets,
                                             AigManager &target, const std::function<AigEdge(AigEdge)> &leaf) {
  if (labelled_) throw std::logic_error("a walk over a refutation of labelled proofs");
  const size_t k = b_sets.size();
  if (k == 0) return {};
  // The walk makes a gate per resolution step, and many of them end up
  // outside the cone of the interpolant (absorbed by the constants of
  // B-clauses and by simplification): it works in an AIG of its own, whose
  // variables stand for the variables of this context's manager, and only
  // the final cones are copied into the target. Built there directly, every
  // gate of every walk stayed in the target manager, which frees no node.
  AigManager m;
  std::vector<AigEdge> leaf_of(1, 0);                 // own variable -> variable of the context's manager
  std::unordered_map<AigEdge, AigEdge> own_leaf;      // variable of the context's manager -> own variable
  auto own = [&](AigEdge e) {
    auto [it, fresh] = own_leaf.try_emplace(aig_regular(e), 0);
    if (fresh) {
      leaf_of.push_back(aig_regular(e));
      it->second = m.make_var(int32_t(leaf_of.size() - 1));
    }
    return it->second ^ (e & 1);
  };
  // The variables and partitions each split marks as B.
  std::vector<SplitMarks> marks;
  for (size_t j = 0; j < k; j++) marks.push_back(mark_split(b_sets[j]));
  // McMillan's system (mcmillan_leaf, mcmillan_resolve).
  //
  // One walk serves several splits: a sequence of interpolants (avy's)
  // took a walk over the refutation for each element, every one
  // decoding all its steps again, and the copy of the refutation (hundreds
  // of MB after a long query) stayed through them all.
  //
  // The partial interpolants of every node by node number, k to a node (0:
  // not yet made; no edge is 0): the node numbers of a refutation are dense,
  // and a hash map of the millions of nodes a long refutation has took five
  // times the room of this table. The root is the refutation's last node
  // (antecedents come before the chains that use them): the table is made
  // at its size once.
  std::vector<AigEdge> memo((root + 1) * k, 0);
  auto made = [&memo, k](uint64_t c) { return (c + 1) * k <= memo.size() && memo[c * k] != 0; };
  auto at = [&memo, k](uint64_t c) {
    if ((c + 1) * k > memo.size()) memo.resize((c + 1 + c / 2) * k, 0);
    return memo.begin() + std::ptrdiff_t(c * k);
  };
  std::vector<uint64_t> stack{root};
  std::vector<int32_t> lits;
  std::vector<AigEdge> r(k);
  // The walk of a large refutation takes seconds; it changes nothing but the
  // memo (and leaves unused gates in the manager), so a stop request may end
  // it at any step. It is looked at for every node: a node costs work for
  // every split, and a long sequence's walk went for seconds between looks
  // taken every few thousand nodes.
  while (!stack.empty()) {
    if (interrupted()) throw Interrupted{};
    uint64_t c = stack.back();
    if (made(c)) {
      stack.pop_back();
      continue;
    }
    unsigned n = shared_solver->proof_size(c);
    if (shared_solver->proof_is_derived(c)) {
      bool missing = false;
      for (unsigned i = 0; i < n; i++) {
        int32_t piv = 0;
        uint64_t a = 0;
        shared_solver->proof_step(c, i, &piv, &a);
        if (!made(a)) {
          stack.push_back(a);
          missing = true;
        }
      }
      if (missing) continue;
      stack.pop_back();
      for (unsigned i = 0; i < n; i++) {
        int32_t piv = 0;
        uint64_t a = 0;
        shared_solver->proof_step(c, i, &piv, &a);
        const auto x = at(a);
        for (size_t j = 0; j < k; j++)
          r[j] = i == 0 ? x[std::ptrdiff_t(j)] : mcmillan_resolve(m, marks[j].var_in_b(piv), r[j], x[std::ptrdiff_t(j)]);
      }
      std::copy(r.begin(), r.end(), at(c));
      continue;
    }
    stack.pop_back();
    lits.clear();
    for (unsigned i = 0; i < n; i++) lits.push_back(shared_solver->proof_literal(c, i));
    size_t np = 0;
    const int32_t *parts = origin_of(lits, np);
    for (size_t j = 0; j < k; j++)
      r[j] = mcmillan_leaf(m, lits, parts, np, marks[j], [&](int32_t l) {
        const AigEdge e = edge_of(l, nullptr);
        return e ? own(e) : AigEdge(0);
      });
    std::copy(r.begin(), r.end(), at(c));
  }
  if (!made(root)) return std::vector<AigEdge>(k, target.aig_true());
  // The copy into the target keeps its memo in the nodes of the walk's own
  // AIG, which goes with this call (the cones of the splits share it, and
  // what they share is copied once); the table of partial interpolants by
  // proof node (eight bytes a node and split) goes before it. A hash map of
  // the copied nodes took some 40 bytes a node of the interpolant.
  std::vector<AigEdge> result(at(root), at(root) + std::ptrdiff_t(k));
  std::vector<AigEdge>().swap(memo);
  std::unordered_map<AigEdge, AigEdge>().swap(own_leaf);
  m.release_table();
  std::vector<AigNode *> copy_stack;
  for (AigEdge &x : result)
    x = target.rebuild_cone_consuming(x, copy_stack, [&](AigNode *n) {
      return AigEdge(n) == m.aig_true() ? target.aig_true() : leaf(leaf_of[size_t(n->left)]);
    });
  return result;
}

// ---------------------------------------------------------------------------
// Labels
//
// The interpolant walk of a refutation needs the solver to keep the chain of
// resolution steps of every clause it holds, and the chains keep their
// antecedents, deleted clauses among them: the proof of the live clauses
// took several times the memory of the clauses. When B is known before the
// search, each clause instead carries its partial interpolant, made as it
// is derived, and a clause deleted lets go of all its proof held.

void ItpContext::set_cuts(const std::vector<std::vector<int32_t>> &cuts) {
  if (cuts.empty()) throw std::logic_error("labels for no split");
  label_cuts_ = cuts;
  label_width_ = cuts.size();
  new_label_aig();
  cut_marks_.clear();
  label_b_vars_.clear();
  for (const std::vector<int32_t> &b : label_cuts_) {
    cut_marks_.push_back(mark_split(b));
    label_b_vars_.push_back(split_var_count(b));
  }
  marked_parts_ = num_partitions();
  marked_vars_ = max_var;
}

bool ItpContext::label_with_cuts(const std::vector<std::vector<int32_t>> &cuts) {
  set_cuts(cuts);
  offered_ = false;
  labelled_ = true;
  if (shared_solver->set_proof_labels(this)) return true;
  labelled_ = false;
  labels_.reset();
  return false;
}

bool ItpContext::offer_labels(const std::vector<std::vector<int32_t>> &cuts) {
  if (labelled_) shared_solver->set_proof_labels(nullptr);
  labelled_ = false;
  set_cuts(cuts);
  offered_ = shared_solver->offer_proof_labels(this);
  if (!offered_) labels_.reset();
  return offered_;
}

// A clause held was derived from the clauses there were at a solve. For a
// cut that extends an old one (B' = B and partitions made since), A' holds
// all of A's clauses, and B' all of B's: the old label, a formula over the
// variables B and A share, still satisfies McMillan's invariants (A' implies
// it or the clause's literals local to A', B' with it implies the literals
// over B's variables) as long as no variable a clause held has comes to B'
// from A: the new variables of B' must be ones made since the marks, which
// no clause held has. For a cut whose B is made of new partitions only,
// every clause held is implied by A', and takes the leaf label of an A
// clause. Input clauses take their leaf labels anew (a label made between
// two solves, from the marks of the last one, is made again so).
bool ItpContext::carry_labels(const std::vector<std::vector<int32_t>> &cuts) {
  if (!labelled_ || cuts.empty()) return false;
  auto sorted = [](std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // by new cut: the old cut it extends, or -1 (B made of new partitions)
  std::vector<std::ptrdiff_t> source;
  for (const std::vector<int32_t> &b : cuts) {
    std::vector<int32_t> old;
    for (int32_t p : b)
      if (p < marked_parts_) old.push_back(p);
    old = sorted(old);
    std::ptrdiff_t from = -1;
    for (size_t j = 0; j < label_cuts_.size() && !old.empty() && from < 0; j++)
      if (sorted(label_cuts_[j]) == old) from = std::ptrdiff_t(j);
    if (!old.empty() && from < 0) return false;
    source.push_back(from);
  }
  std::vector<SplitMarks> marks;
  std::vector<uint64_t> counts;
  for (size_t j = 0; j < cuts.size(); j++) {
    marks.push_back(mark_split(cuts[j]));
    counts.push_back(split_var_count(cuts[j]));
    if (source[j] < 0) continue;
    const SplitMarks &was = cut_marks_[size_t(source[j])];
    const size_t end = std::min(marks.back().vars.size(), size_t(marked_vars_) + 1);
    for (size_t v = 1; v < end; v++)
      if (marks.back().vars[v] && !(v < was.vars.size() && was.vars[v])) return false;
  }
  // The new splits in place, the old pool kept until every label is mapped.
  std::vector<AigEdge> old_pool;
  old_pool.swap(pool_);
  std::unordered_set<uint32_t, BlockHash, BlockEq>(0, BlockHash{this}, BlockEq{this}).swap(blocks_);
  const size_t old_width = label_width_;
  // after the swaps these hold the old splits
  std::vector<std::vector<int32_t>> old_cuts = cuts;
  std::vector<SplitMarks> &old_marks = marks;
  std::vector<uint64_t> &old_counts = counts;
  label_cuts_.swap(old_cuts);
  cut_marks_.swap(old_marks);
  label_b_vars_.swap(old_counts);
  label_width_ = cuts.size();
  std::vector<AigEdge> entries(label_width_);
  auto leaf = [&](int32_t l) {
    const AigEdge e = edge_of(l, nullptr);
    return e ? label_leaf(e) : AigEdge(0);
  };
  const bool mapped = shared_solver->map_clause_labels([&](uint64_t l, const int32_t *lits, size_t n, bool derived) {
    if (!derived) return leaf_label(lits, n);
    label_lits_.assign(lits, lits + n);
    for (size_t j = 0; j < label_width_; j++) {
      if (source[j] < 0) {
        entries[j] = a_clause_leaf(*labels_, label_lits_, cut_marks_[j], leaf);
      } else {
        const size_t from = size_t(source[j]);
        entries[j] = old_width == 1 ? AigEdge(l) : old_pool[(l - 1) * old_width + from];
      }
    }
    if (label_width_ == 1) return uint64_t(entries[0]);
    pool_.insert(pool_.end(), entries.begin(), entries.end());
    return intern_block(pool_.size() / label_width_);
  });
  if (!mapped) {
    // nothing changed: the old splits back
    label_cuts_.swap(old_cuts);
    cut_marks_.swap(old_marks);
    label_b_vars_.swap(old_counts);
    label_width_ = old_width;
    pool_.swap(old_pool);
    blocks_.clear();
    for (uint32_t b = 0; b < pool_.size() / std::max<size_t>(label_width_, 1); b++) blocks_.insert(b);
    return false;
  }
  std::vector<AigEdge>().swap(old_pool);
  marked_parts_ = num_partitions();
  marked_vars_ = max_var;
  collect_held_labels();
  return true;
}

void ItpContext::collect_held_labels() {
  if (labelled_) collect_labels([this](const auto &f) { shared_solver->map_proof_labels(f); });
}

void ItpContext::new_label_aig() {
  labels_ = std::make_unique<AigManager>();
  label_leaf_of_.assign(1, 0);
  std::unordered_map<AigEdge, AigEdge>().swap(own_label_leaf_);
  labels_kept_ = blocks_kept_ = 0;
  std::vector<AigEdge>().swap(pool_);
  std::unordered_set<uint32_t, BlockHash, BlockEq>(0, BlockHash{this}, BlockEq{this}).swap(blocks_);
}

// Before a solve: the labels held were made with B's variables as they
// are now, or the solver starts afresh (every clause's label would change:
// a variable that B came to use is no longer local to A); the AIG of the
// labels is collected once it has doubled since the last collection.
void ItpContext::prepare_labels() {
  bool changed = false;
  for (size_t j = 0; j < label_cuts_.size(); j++) {
    const uint64_t n = split_var_count(label_cuts_[j]);
    if (n == label_b_vars_[j]) continue;
    label_b_vars_[j] = n;
    cut_marks_[j] = mark_split(label_cuts_[j]);
    changed = true;
  }
  // The marks are those of every clause there is now: the labels made in
  // the solve that follows are over these variables at most.
  marked_parts_ = num_partitions();
  marked_vars_ = max_var;
  // labels offered, not yet taken up: none held
  if (!labelled_) return;
  if (changed) {
    new_label_aig();
    shared_solver->forget_labels();
    return;
  }
  at_restart();
}

void ItpContext::at_restart() {
  if (labelled_ && collection_due()) collect_held_labels();
}

bool ItpContext::collection_due() const {
  return labels_->num_nodes() > std::max(label_collect_min, labels_kept_ + labels_kept_ / 2) ||
         label_blocks() > std::max(label_collect_min, blocks_kept_ + blocks_kept_ / 2);
}

void ItpContext::after_reduction(const MapLabels &map_all) {
  if (collection_due()) collect_labels(map_all);
}

// Keeps the labels the solver holds (and the pool's blocks of them): the
// labels of the clauses deleted since, and the gates only they used, go.
// The AIG is compacted in place (AigManager::compact): a copy into a fresh
// one had both alive together, up to three times the labels held.
void ItpContext::collect_labels(const MapLabels &map_all) {
  AigManager &g = *labels_;
  if (label_width_ == 1) {
    g.compact([&](const AigManager::EdgeVisitor &keep) {
      map_all([&](uint64_t l) {
        keep(AigEdge(l));
        return l;
      });
    },
              [&](const AigManager::EdgeMap &moved) {
                map_all([&](uint64_t l) { return uint64_t(moved(AigEdge(l))); });
              });
  } else {
    // The blocks held, each moved once, into a fresh pool.
    std::vector<uint32_t> held(pool_.size() / label_width_, 0);
    g.compact([&](const AigManager::EdgeVisitor &keep) {
      map_all([&](uint64_t l) {
        if (!held[l - 1]) {
          held[l - 1] = 1;
          const AigEdge *b = block(l);
          for (size_t j = 0; j < label_width_; j++) keep(b[j]);
        }
        return l;
      });
    },
              [&](const AigManager::EdgeMap &moved) {
                std::vector<AigEdge> old_pool;
                old_pool.swap(pool_);
                blocks_.clear();
                std::fill(held.begin(), held.end(), 0);
                map_all([&](uint64_t l) {
                  uint32_t &m = held[l - 1];
                  if (!m) {
                    const AigEdge *b = old_pool.data() + (l - 1) * label_width_;
                    for (size_t j = 0; j < label_width_; j++) pool_.push_back(moved(b[j]));
                    m = uint32_t(intern_block(pool_.size() / label_width_));
                  }
                  return uint64_t(m);
                });
              });
    pool_.shrink_to_fit();
    blocks_kept_ = label_blocks();
  }
  for (size_t i = 1; i < label_leaf_of_.size(); i++) own_label_leaf_[label_leaf_of_[i]] = g.make_var(int32_t(i));
  labels_kept_ = g.num_nodes();
  // The pages and table let go of lie among the solver's clauses and the
  // labels: given back, or they stay resident.
  return_free_memory();
  label_collections_++;
}

size_t ItpContext::BlockHash::operator()(uint32_t b) const {
  const AigEdge *e = ctx->pool_.data() + size_t(b) * ctx->label_width_;
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (size_t j = 0; j < ctx->label_width_; j++) h = (h ^ uint64_t(e[j])) * 0xff51afd7ed558ccdull;
  return size_t(h ^ (h >> 29));
}

bool ItpContext::BlockEq::operator()(uint32_t a, uint32_t b) const {
  const size_t w = ctx->label_width_;
  return std::equal(ctx->pool_.begin() + std::ptrdiff_t(a * w), ctx->pool_.begin() + std::ptrdiff_t((a + 1) * w),
                    ctx->pool_.begin() + std::ptrdiff_t(b * w));
}

uint64_t ItpContext::intern_block(uint64_t label) {
  const uint32_t b = uint32_t(label - 1);
  const auto [it, fresh] = blocks_.insert(b);
  if (fresh) return label;
  if ((size_t(b) + 1) * label_width_ == pool_.size()) pool_.resize(pool_.size() - label_width_);
  return uint64_t(*it) + 1;
}

AigEdge ItpContext::label_leaf(AigEdge e) {
  auto [it, fresh] = own_label_leaf_.try_emplace(aig_regular(e), 0);
  if (fresh) {
    label_leaf_of_.push_back(aig_regular(e));
    it->second = labels_->make_var(int32_t(label_leaf_of_.size() - 1));
  }
  return it->second ^ (e & 1);
}

// As the walk of interpolant() labels a leaf of the refutation, for each
// split.
uint64_t ItpContext::leaf_label(const int32_t *lits, size_t n) {
  label_lits_.assign(lits, lits + n);
  size_t np = 0;
  const int32_t *parts = origin_of(label_lits_, np);
  auto leaf = [&](size_t j) {
    return mcmillan_leaf(*labels_, label_lits_, parts, np, cut_marks_[j], [&](int32_t l) {
      const AigEdge e = edge_of(l, nullptr);
      return e ? label_leaf(e) : AigEdge(0);
    });
  };
  if (label_width_ == 1) return leaf(0);
  for (size_t j = 0; j < label_width_; j++) pool_.push_back(leaf(j));
  return intern_block(pool_.size() / label_width_);
}

uint64_t ItpContext::resolve_labels(uint64_t acc, int32_t pivot_var, uint64_t other) {
  if (label_width_ == 1)
    return mcmillan_resolve(*labels_, cut_marks_[0].var_in_b(pivot_var), AigEdge(acc), AigEdge(other));
  AigEdge *a = block(acc);
  const AigEdge *o = block(other);
  for (size_t j = 0; j < label_width_; j++) a[j] = mcmillan_resolve(*labels_, cut_marks_[j].var_in_b(pivot_var), a[j], o[j]);
  return acc;
}

uint64_t ItpContext::open_label(uint64_t first) {
  if (label_width_ == 1) return first;
  const size_t at = (first - 1) * label_width_;
  for (size_t j = 0; j < label_width_; j++) {
    const AigEdge e = pool_[at + j];
    pool_.push_back(e);
  }
  return pool_.size() / label_width_;
}

uint64_t ItpContext::close_label(uint64_t acc) { return label_width_ == 1 ? acc : intern_block(acc); }

void ItpContext::reset_scratch_all() {
  for (auto &e : encoders) e->reset_scratch();
}

}  // namespace ostrel
