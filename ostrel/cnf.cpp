#include "ostrel/cnf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "ostrel/prover.h"

namespace ostrel {

// ---------------------------------------------------------------------------
// Scratch workspace

void CnfScratch::reset() {
  stack.clear();
  gate_stack.clear();
  leaves.clear();
  for (uint64_t id : visited) {
    const ScratchRow r = row(id);
    r.mark() = 0;
    r.uses() = 0;
  }
  visited.clear();
  clear_pool();
}

void CnfScratch::clear_pool() {
  pool_used = 0;
  free_blocks = 0;
}

uint32_t CnfScratch::take_slots(size_t n) {
  if ((pool_used & (kChunkCuts - 1)) + n > kChunkCuts) pool_used = (pool_used | (kChunkCuts - 1)) + 1;
  if (pool_used > UINT32_MAX - kChunkCuts) throw std::length_error("cut pool too large");
  if (pool_used + n > pool_room()) chunks.emplace_back(new Cut[kChunkCuts]);
  const uint32_t off = uint32_t(pool_used);
  pool_used += n;
  return off;
}

void CnfScratch::store_list(const ScratchRow &r, const Cut *list, uint8_t n) {
  uint32_t off;
  if (n < 2) {
    off = take_slots(1);
  } else if (free_blocks) {
    off = free_blocks - 1;
    free_blocks = slot_at(off)->leaves[0];
  } else {
    off = take_slots(kMaxCuts);
  }
  std::copy(list, list + n, slot_at(off));
  r.cut_off() = off;
  r.cut_cnt() = n;
}

void CnfScratch::keep_chosen(const ScratchRow &r) {
  const uint8_t n = r.cut_cnt();
  if (n < 2) return;
  const uint32_t block = r.cut_off();
  const uint32_t off = take_slots(1);
  *slot_at(off) = slot_at(block)[r.best()];
  r.cut_off() = off;
  r.best() = 0;
  r.cut_cnt() = 1;
  slot_at(block)->leaves[0] = free_blocks;
  free_blocks = block + 1;
}

// The marks of the pages given back need no clearing: the next touch makes
// their pages anew. The stacks and the list of visited nodes of a large cone
// (eight bytes a node each) go with them.
void CnfScratch::finish() {
  if (tables.release_if_more_than(kKeptPages)) release_stacks();
}

void CnfScratch::release_stacks() {
  std::vector<uint64_t>().swap(visited);
  std::vector<AigEdge>().swap(stack);
  std::vector<AigEdge>().swap(gate_stack);
  std::vector<AigEdge>().swap(leaves);
}

void CnfScratch::release() {
  tables.release_if_more_than(0);
  std::vector<std::unique_ptr<Cut[]>>().swap(chunks);
  clear_pool();
  release_stacks();
}

// ---------------------------------------------------------------------------
// Sink

void CnfSink::bind_new_var(AigEdge e) {
  int32_t v = enc->solver->new_var();
  if (enc->freeze) enc->solver->set_frozen(v, true);
  enc->var_of.set(aig_id(e), v);
}

void CnfSink::set_result(AigEdge e, bool negate) {
  int32_t v = enc->var_of_id(aig_id(e));
  result = negate ? -v : v;
}

void CnfSink::clear() { enc->clause.clear(); }

void CnfSink::push(AigEdge e, bool negate) {
  int32_t v = enc->var_of_id(aig_id(e));
  enc->clause.push_back(negate ? -v : v);
}

void CnfSink::push_lit(int32_t l) { enc->clause.push_back(l); }

void CnfSink::flush() { enc->solver->add_clause(enc->clause); }

// ---------------------------------------------------------------------------
// Encoder

// Conversions never nest, so all encoders of a thread share one workspace and
// its tables keep their capacity from one conversion to the next.
static CnfScratch *thread_scratch() {
  static thread_local CnfScratch scratch;
  return &scratch;
}

CnfEncoder::CnfEncoder(AigManager *aig, SatSolver *solver, bool simple, bool freeze)
    : aig(aig), solver(solver), scratch(thread_scratch()), simple(simple), freeze(freeze) {
  int32_t v = solver->new_var();
  var_of.set(aig_id(aig->aig_true()), v);
  solver->lits.assign(1, v);
  solver->add_clause(solver->lits);
}

CnfEncoder::~CnfEncoder() = default;

int32_t CnfEncoder::lookup(AigEdge e) {
  int32_t v = var_of_id(aig_id(e));
  if (!v) return 0;
  return aig_is_neg(e) ? -v : v;
}

void CnfEncoder::set_var(AigEdge e, int32_t var) {
  var_of.set(aig_id(e), var);
}

void CnfEncoder::reset_scratch() { scratch->reset(); }

void CnfEncoder::release_scratch() {
  scratch->reset();
  scratch->release();
}

static void poll_stop(uint32_t &count);

int32_t CnfEncoder::encode(AigEdge e) {
  int32_t l = lookup(e);
  if (l) return l;
  CnfSink sink{this};
  if (simple)
    simple_convert(sink, e);
  else if (memo)
    memo_convert(sink, e);
  else
    cnf_advanced(*aig, sink, *scratch, e);
  return sink.result;
}

// A cone whose every gate has its cut in the memo is emitted as the
// conversion by cuts emits its cover: gate by gate in increasing id order,
// leaves bound on first use, so that a solver rebuilt in the order of its
// first build gets the same variables and clauses. A cone with a gate the
// memo does not know is converted by cuts as a whole (which records the
// cuts it chooses).
void CnfEncoder::memo_convert(CnfSink &sink, AigEdge r) {
  CnfScratch &s = *scratch;
  s.reset();
  std::vector<AigNode *> &cover = memo_cover;
  cover.clear();
  s.stack.assign(1, r);
  uint32_t polls = 0;
  bool known = true;
  while (!s.stack.empty() && known) {
    poll_stop(polls);
    AigNode *n = aig_node(s.stack.back());
    s.stack.pop_back();
    if (!n->right || var_of_id(n->id())) continue;
    uint8_t &m = s.mark(n->id());
    if (m) continue;
    m = 1;
    s.visited.push_back(n->id());
    const Cut *c = memo->find(n->id());
    if (!c) {
      known = false;
      break;
    }
    cover.push_back(n);
    for (int i = 0; i < c->size; i++) s.stack.push_back(AigEdge(aig->node(c->leaves[i])));
  }
  if (!known) {
    cnf_advanced(*aig, sink, s, r);
    return;
  }
  s.reset();
  std::sort(cover.begin(), cover.end(), [](AigNode *a, AigNode *b) { return a->id() < b->id(); });
  for (AigNode *n : cover) {
    sink.bind_new_var(AigEdge(n));
    cnf_emit_cut(sink, n, *memo->find(n->id()));
  }
  if (!var_of_id(aig_id(r))) sink.bind_new_var(aig_regular(r));
  sink.set_result(aig_regular(r), aig_is_neg(r));
  s.finish();
}

// The first passes over a cone change nothing but the scratch tables (reset
// by the next conversion), so a stop request may end them at any node. On
// the cones of large interpolants they run for seconds.
static void poll_stop(uint32_t &count) {
  if ((++count & 4095) == 0 && interrupted()) throw Interrupted{};
}

// The readers of each node of the cone among its gates (fanout, uses). A
// node's count starts at its first reader, or at the root: cleared when the
// node is expanded it would lose the readers expanded before it (at least
// one), and a gate read twice would pass for one read once, folded into
// both readers by the simple conversion and costed as unshared by the cuts.
void CnfEncoder::fanout_pass(AigEdge r) {
  CnfScratch &s = *scratch;
  // mark 2: counted, not yet expanded
  auto first_touch = [&s](const ScratchRow &row, uint64_t id) {
    if (row.mark() != 0) return;
    row.mark() = 2;
    row.fanout() = 0;
    s.visited.push_back(id);
  };
  s.stack.push_back(r);
  uint32_t polls = 0;
  while (!s.stack.empty()) {
    poll_stop(polls);
    AigEdge e = s.stack.back();
    s.stack.pop_back();
    AigNode *n = aig_node(e);
    const ScratchRow row = s.row(n->id());
    if (row.mark() == 1) continue;
    first_touch(row, n->id());
    row.mark() = 1;
    if (n->right && var_of_id(n->id()) == 0) {
      s.stack.push_back(n->left);
      s.stack.push_back(n->right);
      for (AigEdge c : {n->left, n->right}) {
        const ScratchRow child = s.row(aig_id(c));
        first_touch(child, aig_id(c));
        child.fanout()++;
        child.uses()++;
      }
    }
  }
}

void CnfEncoder::simple_convert(CnfSink &sink, AigEdge r) {
  CnfScratch &s = *scratch;
  s.reset();
  fanout_pass(r);
  s.stack.push_back(r);
  while (!s.stack.empty()) {
    AigEdge top = s.stack.back();
    AigNode *n = aig_node(top);
    if (var_of_id(n->id())) {
      s.stack.pop_back();
      continue;
    }
    if (!n->right) {
      sink.bind_new_var(AigEdge(n));
      continue;
    }
    s.gate_stack.assign({AigEdge(n->left), AigEdge(n->right)});
    bool ok = true;
    while (!s.gate_stack.empty()) {
      AigEdge x = s.gate_stack.back();
      s.gate_stack.pop_back();
      AigNode *m = aig_node(x);
      if (var_of_id(m->id())) continue;
      if (m->right && !aig_is_neg(x) && s.fanout(m->id()) <= 1) {
        s.gate_stack.push_back(m->left);
        s.gate_stack.push_back(m->right);
      } else {
        s.stack.push_back(x);
        ok = false;
      }
    }
    if (!ok) continue;
    s.gate_stack.assign({AigEdge(n)});
    s.leaves.clear();
    while (!s.gate_stack.empty()) {
      AigEdge x = s.gate_stack.back();
      s.gate_stack.pop_back();
      AigNode *m = aig_node(x);
      if (var_of_id(m->id()) == 0 && !aig_is_neg(x) && m->right && (m == n || s.fanout(m->id()) < 2)) {
        s.gate_stack.push_back(m->left);
        s.gate_stack.push_back(m->right);
      } else {
        s.leaves.push_back(x);
      }
    }
    sink.bind_new_var(AigEdge(n));
    for (AigEdge x : s.leaves) {
      sink.clear();
      sink.push(AigEdge(n), true);
      sink.push(aig_regular(x), aig_is_neg(x));
      sink.flush();
    }
    sink.clear();
    sink.push(AigEdge(n), false);
    for (AigEdge x : s.leaves) sink.push(aig_regular(x), !aig_is_neg(x));
    sink.flush();
  }
  sink.set_result(aig_regular(r), aig_is_neg(r));
  s.finish();
}

// ---------------------------------------------------------------------------
// Cover table (irredundant sums of products, Minato-Morreale)

namespace {

const uint16_t LO[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};
const uint16_t HI[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

uint16_t cof0(uint16_t t, int i) {
  uint16_t l = t & LO[i];
  return uint16_t(l | (l << (1 << i)));
}
uint16_t cof1(uint16_t t, int i) {
  uint16_t h = t & HI[i];
  return uint16_t(h | (h >> (1 << i)));
}

// Cubes as four digits (1 positive, 0 negated, 2 absent).
using Cube4 = std::array<uint8_t, 4>;

uint16_t isop(uint16_t L, uint16_t U, int var, std::vector<Cube4> &out) {
  if (L == 0) return 0;
  if (U == 0xFFFF) {
    out.push_back(Cube4{2, 2, 2, 2});
    return 0xFFFF;
  }
  while (var >= 0 && cof0(L, var) == cof1(L, var) && cof0(U, var) == cof1(U, var)) var--;
  // var >= 0 here: a function independent of every input is 0 or 0xFFFF.
  uint16_t L0 = cof0(L, var), L1 = cof1(L, var), U0 = cof0(U, var), U1 = cof1(U, var);
  size_t s0 = out.size();
  uint16_t R0 = isop(uint16_t(L0 & ~U1), U0, var - 1, out);
  size_t s1 = out.size();
  uint16_t R1 = isop(uint16_t(L1 & ~U0), U1, var - 1, out);
  size_t s2 = out.size();
  uint16_t Lnew = uint16_t((L0 & ~R0) | (L1 & ~R1));
  uint16_t R2 = isop(Lnew, uint16_t(U0 & U1), var - 1, out);
  for (size_t i = s0; i < s1; i++) out[i][var] = 0;
  for (size_t i = s1; i < s2; i++) out[i][var] = 1;
  return uint16_t((R0 & LO[var]) | (R1 & HI[var]) | R2);
}

}  // namespace

CnfCover cnf_cover(uint16_t t) {
  static constexpr uint8_t kNotMade = 0xff;
  struct Row {
    uint8_t n = kNotMade;
    uint8_t codes[CnfCover::kMaxCubes];
  };
  static thread_local std::unique_ptr<Row[]> table(new Row[65536]);
  Row &row = table[t];
  if (row.n == kNotMade) {
    std::vector<Cube4> cubes;
    isop(t, t, 3, cubes);
    if (cubes.size() > CnfCover::kMaxCubes) throw std::logic_error("a cover of more cubes than a function of four inputs has");
    for (size_t i = 0; i < cubes.size(); i++) {
      const Cube4 &c = cubes[i];
      row.codes[i] = uint8_t(27 * c[0] + 9 * c[1] + 3 * c[2] + c[3]);
    }
    row.n = uint8_t(cubes.size());
  }
  return CnfCover{row.codes, row.n};
}

// ---------------------------------------------------------------------------
// Cuts

void Cut::compute_signature() {
  signature = 0;
  for (int i = 0; i < size; i++) signature |= 1u << (leaves[i] % 32);
}

bool Cut::merge(const Cut &a, const Cut &b, Cut &out) {
  // Distinct leaves set distinct signature bits or share one, so more than
  // four bits mean more than four leaves.
  uint32_t bits = a.signature | b.signature;
  for (int k = 0; k < 5 && bits; k++) bits &= bits - 1;
  if (bits) return false;
  if (a.size == 4 && b.size == 4) {
    for (int i = 0; i < 4; i++)
      if (a.leaves[i] != b.leaves[i]) return false;
    out = a;
    return true;
  }
  int i = 0, j = 0, k = 0;
  uint32_t tmp[4];
  while (i < a.size || j < b.size) {
    uint32_t x;
    if (j >= b.size || (i < a.size && a.leaves[i] < b.leaves[j]))
      x = a.leaves[i++];
    else if (i >= a.size || b.leaves[j] < a.leaves[i])
      x = b.leaves[j++];
    else {
      x = a.leaves[i++];
      j++;
    }
    if (k == 4) return false;
    tmp[k++] = x;
  }
  out = Cut{};
  out.size = int8_t(k);
  for (int m = 0; m < k; m++) out.leaves[m] = tmp[m];
  out.signature = a.signature | b.signature;
  return true;
}

// Exchanges inputs i < j of a 4-input truth table.
static uint16_t swap_inputs(uint16_t t, int i, int j) {
  const int shift = (1 << j) - (1 << i);
  const uint16_t m = uint16_t(HI[i] & LO[j]);
  return uint16_t((t & ~(m | (m << shift))) | ((t & m) << shift) | ((t >> shift) & m));
}

// The table of a over the leaves of out (a's leaves are among them, both in
// increasing order): input k moves to the position of a's k-th leaf in out,
// highest first, so that every move lands on an input the table ignores.
static uint16_t stretch(const Cut &out, const Cut &a) {
  int pos[4] = {0, 0, 0, 0};
  for (int k = 0, m = 0; k < a.size; k++) {
    while (out.leaves[m] != a.leaves[k]) m++;
    pos[k] = m;
  }
  uint16_t t = a.truth;
  for (int k = a.size - 1; k >= 0; k--)
    if (pos[k] != k) t = swap_inputs(t, k, pos[k]);
  return t;
}

uint16_t Cut::and_truth(const Cut &out, const Cut &a, bool neg_a, const Cut &b, bool neg_b) {
  uint16_t ta = stretch(out, a), tb = stretch(out, b);
  if (neg_a) ta = uint16_t(~ta);
  if (neg_b) tb = uint16_t(~tb);
  return uint16_t(ta & tb);
}

bool Cut::minimize(Cut &c, bool allow_empty) {
  bool vac[4] = {false, false, false, false};
  int nvac = 0;
  for (int i = 0; i < c.size; i++) {
    if ((c.truth & LO[i]) == ((c.truth & HI[i]) >> (1 << i))) {
      vac[i] = true;
      nvac++;
    }
  }
  if (nvac == 0 || (!allow_empty && nvac == c.size)) return false;
  int keep[4], nk = 0;
  for (int i = 0; i < c.size; i++)
    if (!vac[i]) keep[nk++] = i;
  uint16_t t = 0;
  for (int b = 0; b < 16; b++) {
    int orig = 0;
    for (int k = 0; k < nk; k++)
      if (b & (1 << k)) orig |= 1 << keep[k];
    if (c.truth & (1 << orig)) t |= uint16_t(1 << b);
  }
  uint32_t nl[4] = {0, 0, 0, 0};
  for (int k = 0; k < nk; k++) nl[k] = c.leaves[keep[k]];
  for (int k = 0; k < 4; k++) c.leaves[k] = nl[k];
  c.size = int8_t(nk);
  if (nk == 0) t = (t & 1) ? 0xFFFF : 0;
  c.truth = t;
  c.compute_signature();
  return true;
}

static bool subset(const Cut &a, const Cut &b) {
  // every leaf of a is a leaf of b
  if ((a.signature & ~b.signature) != 0) return false;
  for (int i = 0; i < a.size; i++) {
    bool found = false;
    for (int j = 0; j < b.size && !found; j++) found = a.leaves[i] == b.leaves[j];
    if (!found) return false;
  }
  return true;
}

bool cut_filter(const Cut &m, Cut *list, uint8_t &n) {
  for (size_t i = 0; i < n;) {
    const Cut &e = list[i];
    if (m.size < e.size && subset(m, e)) {
      list[i] = list[n - 1];
      n--;
      continue;
    }
    if (m.size >= e.size && subset(e, m)) return true;
    i++;
  }
  return false;
}

// The area flow of long reconvergent chains grows past any int: costs
// saturate here (a cut that costly is never preferred to a cheaper one, and
// the node's own area, cost + 1, stays representable).
constexpr int64_t kMaxCutCost = INT32_MAX / 2;

int cut_cost(const Cut &c, const CnfScratch &s, int32_t &fanout_sum) {
  int64_t cost = 10 * int64_t(cnf_cover(c.truth).size() + cnf_cover(uint16_t(~c.truth)).size());
  fanout_sum = 0;
  for (int i = 0; i < c.size; i++) {
    const uint64_t id = c.leaves[i];
    int32_t f, a;
    s.fanout_area_of(id, f, a);
    cost = std::min(kMaxCutCost, cost + a / std::max(f, 1));
    fanout_sum += f;
  }
  return int(cost);
}

static Cut trivial_cut(AigEdge n, AigEdge true_edge) {
  Cut c{};
  if (aig_regular(n) == aig_regular(true_edge)) {
    c.size = 0;
    c.truth = 0xFFFF;
    c.signature = 0;
    return c;
  }
  c.size = 1;
  c.leaves[0] = uint32_t(aig_id(n));
  c.truth = 0xAAAA;
  c.compute_signature();
  return c;
}

// The choice of a node's cut, by the area flow of its cuts (the trivial cut
// aside): the areas of the leaves are those of nodes enumerated before it.
static void choose_cut(CnfEncoder &enc, AigNode *n, const ScratchRow &row, CnfScratch &s) {
  row.best() = 0;
  if (!n->right || enc.var_of_id(n->id()) != 0 || row.cut_cnt() < 2) {
    row.area() = 1;
    return;
  }
  row.area() = 0;
  const Cut *list = s.cuts(row);
  int best = -1, best_cost = 0;
  int32_t best_fan = 0;
  const uint8_t n_cuts = row.cut_cnt();
  for (size_t i = 1; i < n_cuts; i++) {
    int32_t fan;
    int cost = cut_cost(list[i], s, fan);
    if (best < 0 || cost < best_cost || (cost == best_cost && fan > best_fan)) {
      best = int(i);
      best_cost = cost;
      best_fan = fan;
    }
  }
  row.best() = uint8_t(best);
  row.area() = best_cost + 1;
}

void cnf_enumerate_cuts(CnfEncoder &enc, AigEdge r, CnfScratch &s, int limit, bool filter) {
  std::vector<AigNode *> stack{aig_node(r)};
  const AigEdge T = enc.aig->aig_true();
  uint32_t polls = 0;
  Cut *const list = s.building;
  // The fanout pass counted the readers of every list in `uses`.
  auto read = [&](const ScratchRow &child) {
    if (--child.uses() == 0) s.keep_chosen(child);
  };
  while (!stack.empty()) {
    poll_stop(polls);
    AigNode *n = stack.back();
    const ScratchRow row = s.row(n->id());
    if (row.mark() == 3) {
      stack.pop_back();
      continue;
    }
    if (n->right && enc.var_of_id(n->id()) == 0) {
      AigNode *l = aig_node(n->left), *rr = aig_node(n->right);
      const ScratchRow lrow = s.row(l->id()), rrow = s.row(rr->id());
      bool lm = lrow.mark() == 3, rm = rrow.mark() == 3;
      if (!lm || !rm) {
        if (!lm) stack.push_back(l);
        if (!rm) stack.push_back(rr);
        continue;
      }
      stack.pop_back();
      if (row.mark() == 0) s.visited.push_back(n->id());
      row.mark() = 3;
      const int cap = std::min(limit, int(CnfScratch::kMaxCuts));
      uint8_t cnt = 0;
      list[cnt++] = trivial_cut(AigEdge(n), T);
      const Cut *la = s.cuts(lrow), *lb = s.cuts(rrow);
      const uint8_t na = lrow.cut_cnt(), nb = rrow.cut_cnt();
      bool full = false;
      for (size_t i = 0; i < na && !full; i++)
        for (size_t j = 0; j < nb && !full; j++) {
          Cut m;
          if (!Cut::merge(la[i], lb[j], m)) continue;
          if (filter && cut_filter(m, list, cnt)) continue;
          m.truth = Cut::and_truth(m, la[i], aig_is_neg(n->left), lb[j], aig_is_neg(n->right));
          if (Cut::minimize(m, true) && filter) cut_filter(m, list, cnt);
          list[cnt++] = m;
          if (int(cnt) >= cap) full = true;
        }
      s.store_list(row, list, cnt);
      choose_cut(enc, n, row, s);
      read(lrow);
      read(rrow);
    } else {
      stack.pop_back();
      if (row.mark() == 0) s.visited.push_back(n->id());
      row.mark() = 3;
      list[0] = trivial_cut(AigEdge(n), T);
      s.store_list(row, list, 1);
      choose_cut(enc, n, row, s);
    }
  }
}

std::vector<AigNode *> cnf_collect_cover(CnfEncoder &enc, AigEdge r, CnfScratch &s) {
  std::vector<AigNode *> stack{aig_node(r)}, list;
  while (!stack.empty()) {
    AigNode *n = stack.back();
    stack.pop_back();
    const ScratchRow row = s.row(n->id());
    if (row.mark() == 2) continue;
    if (row.mark() == 0) s.visited.push_back(n->id());
    row.mark() = 2;
    if (n->right && enc.var_of_id(n->id()) == 0) {
      list.push_back(n);
      const Cut &c = s.chosen(row);
      for (int i = 0; i < c.size; i++) stack.push_back(enc.aig->node(c.leaves[i]));
    }
  }
  std::sort(list.begin(), list.end(), [](AigNode *a, AigNode *b) { return a->id() > b->id(); });
  return list;
}

void cnf_emit_cut(CnfSink &sink, AigNode *n, const Cut &c) {
  CnfEncoder &enc = *sink.enc;
  int32_t v = enc.var_of.get(n->id());
  if (c.size == 0) {
    sink.clear();
    sink.push_lit(c.truth == 0 ? -v : v);
    sink.flush();
    return;
  }
  for (int phase = 0; phase < 2; phase++) {
    uint16_t t = phase == 0 ? uint16_t(~c.truth) : c.truth;
    int32_t head = phase == 0 ? -v : v;
    for (uint8_t code : cnf_cover(t)) {
      sink.clear();
      sink.push_lit(head);
      unsigned q = code;
      for (int slot = 3; slot >= 0; slot--, q /= 3) {
        unsigned d = q % 3;
        if (d == 2) continue;
        const uint32_t leaf = c.leaves[slot];
        if (!enc.var_of_id(leaf)) sink.bind_new_var(AigEdge(enc.aig->node(leaf)));
        int32_t lv = enc.var_of.get(leaf);
        sink.push_lit(d == 0 ? lv : -lv);
      }
      sink.flush();
    }
  }
}

void cnf_advanced(AigManager &, CnfSink &sink, CnfScratch &s, AigEdge r) {
  CnfEncoder &enc = *sink.enc;
  s.reset();
  enc.fanout_pass(r);
  cnf_enumerate_cuts(enc, r, s, 10, true);
  std::vector<AigNode *> cover = cnf_collect_cover(enc, r, s);
  for (size_t k = cover.size(); k-- > 0;) {
    AigNode *n = cover[k];
    if (enc.var_of_id(n->id())) continue;
    sink.bind_new_var(AigEdge(n));
    const Cut c = s.chosen(s.row(n->id()));
    cnf_emit_cut(sink, n, c);
    if (enc.memo) enc.memo->put(n->id(), c);
  }
  if (!enc.var_of_id(aig_id(r))) sink.bind_new_var(aig_regular(r));
  sink.set_result(aig_regular(r), aig_is_neg(r));
  s.release_large_pool();
  s.finish();
}

}  // namespace ostrel
