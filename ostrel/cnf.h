// CNF encoding of and-inverter-graph cones into a SAT solver: the simple
// conversion (multi-input AND gates) and the conversion by 4-input cuts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ostrel/aig.h"
#include "ostrel/sat.h"

namespace ostrel {

// A cut of at most four leaves, held by the leaves' node ids (the leaves of
// a cut are regular nodes, and an id below 2^32 finds its node through the
// manager): 24 bytes a cut where edges took 40. A conversion keeps the cut
// lists of every node of its cone until the cover is chosen, a few cuts a
// node over cones of millions of gates.
struct Cut {
  uint16_t truth;
  int8_t size;
  uint32_t signature;
  uint32_t leaves[4];

  static bool merge(const Cut &a, const Cut &b, Cut &out);
  static uint16_t and_truth(const Cut &out, const Cut &a, bool neg_a, const Cut &b, bool neg_b);
  static bool minimize(Cut &c, bool allow_empty);
  void compute_signature();
};
static_assert(sizeof(Cut) == 24, "a cut is four leaf ids, its truth table, size and signature");

// Answers whether m is dominated by a cut of the list (n entries); removes the
// cuts that m dominates.
bool cut_filter(const Cut &m, Cut *list, uint8_t &n);

// A table by node id in pages of 2^Bits ids, each page (a Page: the rows of
// its ids) made zero-filled on the first write into it. Conversions and
// encoders meet ids spread over the whole AIG, of which they touch few: a
// flat table up to the largest id took its size in every one of them. A
// page stays where it was made until the table is given back, so a
// reference to it outlives the making of others.
template <class Page, unsigned Bits>
class PagedTable {
 public:
  static constexpr unsigned kBits = Bits;
  static constexpr size_t kPage = size_t(1) << kBits, kMask = kPage - 1;
  static size_t slot(uint64_t id) { return size_t(id & kMask); }

  // The page of the id, made (zero-filled) on the first touch.
  Page &at(uint64_t id) {
    const size_t p = size_t(id >> kBits);
    if (p >= pages_.size()) pages_.resize(std::max(p + 1, pages_.size() + pages_.size() / 2));
    if (!pages_[p]) {
      pages_[p] = std::make_unique<Page>();
      held_++;
    }
    return *pages_[p];
  }
  // The page of the id, or null when it was never touched.
  const Page *find(uint64_t id) const {
    const size_t p = size_t(id >> kBits);
    return p < pages_.size() ? pages_[p].get() : nullptr;
  }
  // Gives every page back when there are more than `kept`; true when it did.
  bool release_if_more_than(size_t kept) {
    if (held_ <= kept) return false;
    std::vector<std::unique_ptr<Page>>().swap(pages_);
    held_ = 0;
    return true;
  }

 private:
  std::vector<std::unique_ptr<Page>> pages_;
  size_t held_ = 0;
};

// The variables of the encoded nodes by node id (0: none), in pages of 4,096
// ids. The interpolation provers keep an encoder per partition of an
// unrolling, each encoding nodes spread over the ids of the whole AIG: a flat
// table up to the largest id took four bytes a node of the AIG in every one
// of them (150 MB of a dar run's peak).
class NodeVars {
 public:
  int32_t get(uint64_t id) const {
    const Page *p = table_.find(id);
    return p ? p->var[Table::slot(id)] : 0;
  }
  void set(uint64_t id, int32_t v) { table_.at(id).var[Table::slot(id)] = v; }

 private:
  static constexpr unsigned kBits = 12;
  struct Page {
    int32_t var[size_t(1) << kBits];
  };
  using Table = PagedTable<Page, kBits>;
  Table table_;
};

// The per-node rows of a conversion (mark, fanout, cut list, area, the
// readers of the cut list still to come and the chosen cut), in pages of
// 1,024 ids. Flat tables up to the largest id any conversion had met took
// 14 bytes an id, grown by doubling and never given back: over the
// unroller's AIG of a late dar round on exit.5, millions of nodes, they
// stayed through every solve that followed. The pages are given back at the
// end of a conversion that left more than kKeptPages of them, so that the
// next large cone makes only the pages its own ids fall in; small
// conversions keep theirs.
constexpr unsigned kScratchBits = 10;
struct ScratchPage {
  static constexpr size_t kPage = size_t(1) << kScratchBits;
  uint8_t mark[kPage];
  uint8_t cut_cnt[kPage];
  int32_t fanout[kPage];
  uint32_t cut_off[kPage];
  int32_t area[kPage];
  int32_t uses[kPage];
  uint8_t best[kPage];
};
using ScratchTables = PagedTable<ScratchPage, kScratchBits>;

// The row of one node in the scratch tables: its page looked up once for
// every field a pass reads or writes.
struct ScratchRow {
  ScratchPage &page;
  size_t k;
  uint8_t &mark() const { return page.mark[k]; }
  uint8_t &cut_cnt() const { return page.cut_cnt[k]; }
  int32_t &fanout() const { return page.fanout[k]; }
  uint32_t &cut_off() const { return page.cut_off[k]; }
  int32_t &area() const { return page.area[k]; }
  int32_t &uses() const { return page.uses[k]; }
  uint8_t &best() const { return page.best[k]; }
};

struct CnfScratch {
  std::vector<AigEdge> stack;
  std::vector<AigEdge> gate_stack;
  std::vector<AigEdge> leaves;
  std::vector<uint64_t> visited;  // ids of the nodes whose mark left 0
  ScratchTables tables;
  // Cut lists of the current run in a pool of chunks (kept from run to
  // run), found through cut_off by node id; nothing straddles two chunks. A
  // pool in one block grown by doubling held its old and new blocks
  // together while its cuts were copied, and up to twice its cuts in room:
  // 315 MB of a dar run's heap on exit.5 at its peak, while the fixpoint
  // checks encoded the sequences after frame 21's global strengthening.
  //
  // A node's list is read by the lists of its fanouts alone: once the last
  // of them is made, the node keeps only its chosen cut (a slot of its own)
  // and its list's block of kMaxCuts slots goes back to the free blocks,
  // which later lists take before the pool grows. A list of one cut takes a
  // single slot from the start. Kept whole to the end of the run, the lists
  // held some five cuts a gate of the cone, 120 bytes; now the blocks alive
  // together are those of the frontier of the enumeration, beside a cut a
  // gate below it.
  static constexpr int kMaxCuts = 10;
  static constexpr unsigned kChunkBits = 15;
  static constexpr size_t kChunkCuts = size_t(1) << kChunkBits;  // 768 KB of cuts
  // Storage without initialisation: every slot is written before it is read.
  std::vector<std::unique_ptr<Cut[]>> chunks;
  size_t pool_used = 0;  // the slots below have been handed out in this run
  // The offset + 1 of the first free block (0: none); a free block holds
  // the next one's in its first slot.
  uint32_t free_blocks = 0;
  Cut building[kMaxCuts];  // the list of the node being enumerated

  // 32 pages, 624 KB: the cones of avy's IC3 targets, over ids spread
  // through the model's AIG, left their pages idle through the solves that
  // followed (up to 256 were kept, 5 MB), a part of the resident set at 50 s
  // on exit.5.
  static constexpr size_t kKeptPages = 32;
  ScratchRow row(uint64_t id) { return ScratchRow{tables.at(id), ScratchTables::slot(id)}; }
  uint8_t &mark(uint64_t id) { return row(id).mark(); }
  int32_t &fanout(uint64_t id) { return row(id).fanout(); }
  // The fanout and the area of the id from one look-up that makes no page
  // (0 where none was made).
  void fanout_area_of(uint64_t id, int32_t &fanout, int32_t &area) const {
    const ScratchPage *p = tables.find(id);
    const size_t k = ScratchTables::slot(id);
    fanout = p ? p->fanout[k] : 0;
    area = p ? p->area[k] : 0;
  }

  Cut *slot_at(uint32_t off) { return chunks[off >> kChunkBits].get() + (off & (kChunkCuts - 1)); }
  Cut *cuts(const ScratchRow &r) { return slot_at(r.cut_off()); }
  Cut *cuts(uint64_t id) { return cuts(row(id)); }
  // The cut chosen for the node's cover.
  const Cut &chosen(const ScratchRow &r) { return cuts(r)[r.best()]; }
  // Stores the n cuts of `list` as the node's list.
  void store_list(const ScratchRow &r, const Cut *list, uint8_t n);
  // Shrinks the node's list to its chosen cut.
  void keep_chosen(const ScratchRow &r);
  // The offset of n slots handed out at the end of the pool.
  uint32_t take_slots(size_t n);

  // A pool that a large cone grew past kKeptCuts is given back once its run
  // is over: most runs convert small cones, and the pool of one interpolant
  // of a million gates, 200 MB, stayed idle through the long solves that
  // followed (part of the peak of an itp run on eijkbs4863). A cone takes
  // about a cut a gate: 6 MB are kept, for cones of up to some 250,000 gates.
  static constexpr size_t kKeptCuts = size_t(1) << 18;
  void release_large_pool() {
    if (pool_room() <= kKeptCuts) return;
    std::vector<std::unique_ptr<Cut[]>>().swap(chunks);
    clear_pool();
  }
  void clear_pool();
  // Gives back the pool and the pages of the tables, whatever their size:
  // for a caller that knows a long stretch without conversions follows.
  void release();
  // Gives back the stacks and the list of visited nodes.
  void release_stacks();
  // The room the pool holds, in cuts.
  size_t pool_room() const { return chunks.size() * kChunkCuts; }
  // The end of a conversion: the marks are cleared, and the pages of the
  // tables given back when a large cone made many of them.
  void finish();

  void reset();
};

// Cover of a function of four inputs given by its truth table: a list of
// cube codes 27*d0 + 9*d1 + 3*d2 + d3 (1 positive, 0 negated, 2 absent input)
// whose cubes form an irredundant sum of products, at most kMaxCubes of them
// (the largest is parity's). Entries are computed on first use and kept for
// the thread's lifetime, in a table of fixed rows of 9 bytes (576 KB): a
// vector per truth table took 1.5 MB for the headers alone, beside a block
// of its own for every cover computed.
struct CnfCover {
  static constexpr size_t kMaxCubes = 8;
  const uint8_t *codes;
  size_t n;
  size_t size() const { return n; }
  const uint8_t *begin() const { return codes; }
  const uint8_t *end() const { return codes + n; }
};
CnfCover cnf_cover(uint16_t truth);

// The cuts that conversions by cuts chose, by node id. A node's cut and its
// clauses depend on the graph alone, so encoders of one graph that share a
// memo emit a known node's clauses from its cut at once instead of
// enumerating the cuts of its cone again; the provers encode the same cones
// into many solvers (every rebuilt frame and frontier solver).
class CnfMemo {
 public:
  const Cut *find(uint64_t id) const {
    return id < cuts_.size() && cuts_[id].size >= 0 ? &cuts_[id] : nullptr;
  }
  void put(uint64_t id, const Cut &c) {
    if (id >= cuts_.size()) {
      Cut absent{};
      absent.size = -1;
      cuts_.resize(std::max<size_t>(id + 1, 2 * cuts_.size()), absent);
    }
    cuts_[id] = c;
  }

 private:
  std::vector<Cut> cuts_;
};

class CnfEncoder;

struct CnfSink {
  CnfEncoder *enc;
  int32_t result = 0;
  void bind_new_var(AigEdge e);
  void set_result(AigEdge e, bool negate);
  void clear();
  void push(AigEdge e, bool negate);
  void push_lit(int32_t l);
  void flush();
};

class CnfEncoder {
 public:
  CnfEncoder(AigManager *aig, SatSolver *solver, bool simple, bool freeze);
  ~CnfEncoder();
  CnfEncoder(const CnfEncoder &) = delete;
  CnfEncoder &operator=(const CnfEncoder &) = delete;

  int32_t encode(AigEdge e);
  int32_t lookup(AigEdge e);
  int32_t literal(AigEdge e) { return lookup(e); }
  void set_var(AigEdge e, int32_t var);
  void set_literal(AigEdge e, int32_t var) { set_var(e, var); }
  // Gives the encoder a clean workspace; the node-to-variable table is kept.
  void reset_scratch();
  void clear_cache() { reset_scratch(); }
  // Gives the thread's workspace back (CnfScratch::release).
  void release_scratch();

  int32_t var_of_id(uint64_t id) const { return var_of.get(id); }

  AigManager *aig;
  SatSolver *solver;
  CnfScratch *scratch;  // shared workspace of the thread, not owned
  bool simple;
  bool freeze;
  // Shared cuts of earlier conversions of the same graph (not owned; none
  // by default).
  CnfMemo *memo = nullptr;
  NodeVars var_of;
  std::vector<int32_t> clause;
  std::vector<AigNode *> memo_cover;

 private:
  void fanout_pass(AigEdge r);
  void simple_convert(CnfSink &sink, AigEdge r);
  void memo_convert(CnfSink &sink, AigEdge r);
  friend void cnf_advanced(AigManager &, CnfSink &, CnfScratch &, AigEdge);
  friend struct CnfSink;
};

void cnf_advanced(AigManager &aig, CnfSink &sink, CnfScratch &s, AigEdge r);
// The clauses of node n defined by its cut c over encoded leaves.
void cnf_emit_cut(CnfSink &sink, AigNode *n, const Cut &c);
// Enumerates the cuts of the cone of r and chooses the cut of each node as
// soon as its list is made (the costs read the areas of its leaves, which
// are chosen before it).
void cnf_enumerate_cuts(CnfEncoder &enc, AigEdge r, CnfScratch &s, int limit, bool filter);
std::vector<AigNode *> cnf_collect_cover(CnfEncoder &enc, AigEdge r, CnfScratch &s);
int cut_cost(const Cut &c, const CnfScratch &s, int32_t &fanout_sum);

}  // namespace ostrel
