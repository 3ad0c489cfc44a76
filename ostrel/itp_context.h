// Interpolation context: clauses of several numbered partitions in one
// proof-producing SAT solver, and Craig interpolants read off its
// resolution refutations as AIG formulas.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ostrel/cnf.h"
#include "ostrel/sat.h"
#include "ostrel/unroller.h"

namespace ostrel {

// An unroller in a private AIG in which every time frame has its own copy of
// the latches and inputs, so that formulas over frames k and k+1 share only
// the copies of frame k+1 with the frames beyond; rollback maps copies back
// to the model's variables.
class StateUnroller : public Unroller {
 public:
  explicit StateUnroller(Model &model) : Unroller(model, true) {}

  // The copy of a model edge at frame k; a primed latch at frame k is the
  // latch at frame k+1.
  AigEdge unroll_states(AigEdge e, int32_t k);
  AigEdge at_time(AigEdge e, int32_t k) { return unroll_states(e, k); }
  // The model edge of an edge built over copies (every copy replaced by the
  // model variable it copies).
  AigEdge rollback(AigEdge x);
  AigEdge untime(AigEdge x) { return rollback(x); }
  // Forgets the images rollback made that are nodes of the model's AIG made
  // at or after `mark`, and the frame copies of such nodes, before those
  // nodes are dropped (AigManager::drop_since).
  void forget_rollbacks_since(uint64_t mark);
  // Forgets the frame copies that are nodes of the own AIG made at or after
  // `mark`, and rollback's images of such nodes, before those nodes are
  // dropped (own_aig.drop_since).
  void forget_copies_since(uint64_t mark);
  // Forgets the copies at frame k of the model's gates; those of the
  // leaves (the frame's own variables) stay. A gate unrolled at k again is
  // the same node of the own AIG, made again from its operands' copies: a
  // prover that encodes a frame's formula once (avy's transition relation
  // at each new frame) need not keep a copy of every gate of it for every
  // frame.
  void forget_gate_copies(int32_t k);
  // The number of copies held, of every frame.
  size_t copies_held() const { return memo_.size(); }
  // The copy at frame k of the model variable a frame copy copies.
  AigEdge copy_at(AigEdge copy, int32_t k);
  // The copy at frame k of an edge built over the copies of a single frame
  // (retime(F(j), k) is F(k)), built in the own manager alone: going through
  // rollback and unroll_states put a copy of every such formula into the
  // model's AIG.
  AigEdge retime(AigEdge x, int32_t k);
  // An edge of another unroller's AIG rebuilt in this one: every frame copy
  // there becomes this unroller's copy of the same variable at the same
  // frame. The memo (by node id of the other AIG) may be shared between calls.
  AigEdge adopt(StateUnroller &from, AigEdge x, std::vector<AigEdge> &memo);
  // The same from an unroller that is destroyed afterwards and used for
  // nothing else meanwhile (AigManager::rebuild_cone_consuming); no memo.
  AigEdge adopt_consuming(StateUnroller &from, AigEdge x);

  // By variable number of the own manager: the model edge a copy copies,
  // and its frame. Variables are numbered densely, and a table by node id
  // took twelve bytes a node of the whole manager (the copies are made
  // among the gates: a rebuild of dar's sequences holds millions of them).
  std::vector<AigEdge> origin;
  std::vector<int32_t> frame;

 private:
  // The model edge of a copy (a variable of the own manager) or rollback's
  // image of a gate.
  AigEdge &origin_of(AigEdge x);
  AigEdge adopted_leaf(StateUnroller &from, AigNode *n);
  std::vector<AigEdge> rolled_;  // rollback's images of gates, by node id
  std::vector<AigNode *> stack_;
  FrameMemo memo_;
};
using ItpUnroller = StateUnroller;

class ItpSatSolver;

// The variables of a partition as a bit set by variable number: a hash set
// took some 40 bytes a variable in every partition that uses it (156 MB of a
// dar run's heap on exit.5 at its peak), this a bit for every variable up to
// the largest the partition uses.
class VarSet {
 public:
  void insert(int32_t v) {
    const size_t w = size_t(v) >> 6;
    if (w >= bits_.size()) bits_.resize(std::max(w + 1, bits_.size() + bits_.size() / 2), 0);
    const uint64_t bit = uint64_t(1) << (unsigned(v) & 63);
    if (!(bits_[w] & bit)) size_++;
    bits_[w] |= bit;
  }
  // The number of variables in the set.
  uint64_t size() const { return size_; }
  bool contains(int32_t v) const {
    const size_t w = size_t(v) >> 6;
    return v >= 0 && w < bits_.size() && (bits_[w] >> (unsigned(v) & 63) & 1);
  }
  template <class F>
  void for_each(F f) const {
    for (size_t w = 0; w < bits_.size(); w++)
      for (uint64_t b = bits_[w]; b; b &= b - 1) f(int32_t(w * 64 + unsigned(__builtin_ctzll(b))));
  }

 private:
  std::vector<uint64_t> bits_;
  uint64_t size_ = 0;
};

// The partitions each input clause of an interpolation context came from,
// by the clause's set of literals. An unrolling holds millions of clauses:
// the literal sets lie in one flat pool, found through an open-addressing
// table of entry numbers, and an entry holds its first partition inline (a
// clause rarely comes from two). A map from literal vectors to partition
// vectors took some 140 bytes a clause, this about 30.
class ClauseOrigins {
 public:
  // Notes that the clause (literals sorted, no repeats) came from p.
  void add(const std::vector<int32_t> &key, int32_t p);
  // The partitions of the clause (count of them in `count`), or null when it
  // was never noted.
  const int32_t *find(const std::vector<int32_t> &key, size_t &count) const;
  size_t size() const { return first_.size(); }
  // The literal slots the pool holds and those its entries take.
  size_t pool_room() const { return pool_room_; }
  size_t pool_used() const { return pool_used_; }
  static constexpr size_t kChunk = size_t(1) << 16;

 private:
  static size_t hash(const int32_t *lits, size_t n);
  // The table slot holding the entry of the key, or the empty slot where it
  // would go.
  size_t slot_of(const std::vector<int32_t> &key) const;
  bool same(uint32_t entry, const std::vector<int32_t> &key) const;
  void grow();

  // Per entry: the literal count, then the literals, in chunks of kChunk
  // slots that never move (an entry longer than that has a chunk of its
  // own); an entry never straddles two chunks. One pool grown by doubling
  // held up to twice its entries in room, and its old and new blocks
  // together while it grew.
  std::vector<std::unique_ptr<int32_t[]>> chunks_;
  size_t chunk_used_ = kChunk;  // slots taken in the last chunk
  size_t pool_room_ = 0, pool_used_ = 0;
  std::vector<const int32_t *> start_;  // by entry: where it begins in the pool
  std::vector<int32_t> first_;    // by entry: the first partition noted
  std::unordered_map<uint32_t, std::vector<int32_t>> more_;  // entries of several partitions: all of them
  std::vector<uint32_t> slots_;   // entry + 1, 0 when empty
};

class ItpContext : public ProofLabels {
 public:
  ItpContext(AigManager *manager, SatSolver *shared_solver, bool simple_cnf);
  ~ItpContext() override;
  ItpContext(const ItpContext &) = delete;
  ItpContext &operator=(const ItpContext &) = delete;

  int32_t new_partition();
  int32_t num_partitions() const { return int32_t(encoders.size()); }
  int32_t encode(AigEdge e, int32_t partition);
  // Encodes in the partition the copy of e in which every leaf l of its
  // cone is replaced by rename(l), a variable of the manager bound as any
  // leaf of the partition is; the copy itself is never built. dar's global
  // unrolling moves each element of its backward sequence (a cone of up to
  // millions of gates over the copies of frame 1) to a later frame: built in
  // the AIG, which frees no node, the copies stayed there until the next
  // rebuild, 70 MB of its peak on exit.5. The nodes of e's cone stand for
  // their copies in the partition's encoder from then on: the partition
  // must have encoded none of them before (it throws std::logic_error) and
  // must not encode any of them later in its own meaning.
  int32_t encode_renamed(AigEdge e, int32_t partition, const std::function<AigEdge(AigEdge)> &rename);
  int32_t lookup(AigEdge e, int32_t partition);
  int32_t literal(AigEdge e, int32_t partition) { return lookup(e, partition); }
  void add_var(int32_t var, int32_t partition);
  // Adds the unit clause [lit] straight to the shared solver (the
  // partition's variable set is left as it is) and notes that it belongs to
  // the partition's side of every split.
  void assert_unit(int32_t lit, int32_t partition);
  // Adds a clause straight to the shared solver, noted as the partition's.
  void add_clause(const std::vector<int32_t> &lits, int32_t partition);
  bool solve(const std::vector<int32_t> &assumptions);
  // As solve; partitions[i] names the side the assumption assumptions[i]
  // belongs to when interpolants are drawn from the refutation.
  bool solve(const std::vector<int32_t> &assumptions, const std::vector<int32_t> &partitions);
  AigEdge edge_of(int32_t lit, StateUnroller *u);
  // Interpolant of the refutation below root for the split B = the listed
  // partitions, A = every other clause.
  AigEdge interpolant(uint64_t root, const std::vector<int32_t> &b_partitions, StateUnroller *u);
  // The interpolant built in `target`, every variable edge v of this
  // context's manager that it uses replaced by leaf(v).
  AigEdge interpolant(uint64_t root, const std::vector<int32_t> &b_partitions, AigManager &target,
                      const std::function<AigEdge(AigEdge)> &leaf);
  // The interpolants of several splits of the refutation below root (split j:
  // B = the partitions of b_sets[j]), in the order of the splits, drawn in
  // one walk over it for every kSplitsAWalk splits. The walk's own AIG holds
  // the gates of all the splits it serves, most of them outside the final
  // cones: all the splits of a sequence of 21 in one walk of exit.5's
  // refutation made 1.3M gates, 50 MB, where one split made 60,000.
  static constexpr size_t kSplitsAWalk = 8;
  //
  // With labels and `last_use` set, the labels go as the interpolants are
  // drawn: the solver goes back to proofs and lets go of the clauses it
  // derived with the labels (its input clauses come back on its next use)
  // before the copy, which then takes the labels' AIG apart. avy labels
  // other cuts for its next query, and works on its frames before it: the
  // labels and the solver's clauses sat beside the copy and the frames'
  // update (the AIG of the labels held a million gates after a long query
  // of lamport_nonatomic.5).
  std::vector<AigEdge> interpolants(uint64_t root, const std::vector<std::vector<int32_t>> &b_sets,
                                    StateUnroller *u, bool last_use = false);
  std::vector<AigEdge> interpolants(uint64_t root, const std::vector<std::vector<int32_t>> &b_sets,
                                    AigManager &target, const std::function<AigEdge(AigEdge)> &leaf,
                                    bool last_use = false);
  void reset_scratch_all();
  // Has the solver compute, as it derives clauses, the interpolant of every
  // refutation for the split B = b_partitions (the only split interpolant()
  // answers for afterwards): each clause carries its partial interpolant,
  // and no proof is kept. False when the solver cannot; the context then
  // goes on as before. A solve after B's variables changed starts the
  // solver afresh from its input clauses.
  bool label_with(const std::vector<int32_t> &b_partitions) { return label_with_cuts({b_partitions}); }
  // The same for several splits at once (split j: B = the partitions of
  // cuts[j]), each clause carrying a partial interpolant for every split;
  // interpolants() then answers for any of them. A sequence of interpolants
  // drawn from the refutation's walk held the refutation, and the chains of
  // the long search that found it before.
  bool label_with_cuts(const std::vector<std::vector<int32_t>> &cuts);
  // The same, taken up only when the solver's proofs outgrow their bound
  // (SatSolver::offer_proof_labels): short queries keep their chains, and
  // the derived clauses they share, and a long one, whose chains took
  // hundreds of MB, goes on labelled from the rebuild that drops them.
  // Until then the refutations are walked. False when the solver cannot.
  bool offer_labels(const std::vector<std::vector<int32_t>> &cuts);
  // Labels held carried over to other cuts (avy's, as its unrolling grows
  // by a frame), the solver's derived clauses kept: every new cut extends
  // one labelled before by partitions made since, or is made of new
  // partitions only, and the variables its B came to use since the last
  // solve are all new. False, the labels as they were, when they are not
  // held or cannot be carried (then offer_labels or label_with_cuts start
  // afresh). The labels are collected after.
  bool carry_labels(const std::vector<std::vector<int32_t>> &cuts);
  // Collects the labels held (see collect_labels): those of a refutation
  // let go of go.
  void collect_held_labels();
  void labels_started() override { labelled_ = true; }
  bool labelled() const { return labelled_; }
  // The labels: partial interpolants of McMillan's system (see
  // interpolant()), made in an AIG of the context's own whose variables
  // stand for those of its manager. With one split a label is an edge of
  // that AIG; with several, a block of an edge for each split in a pool
  // (its number + 1), the same blocks held once, and a chain's own block
  // (open_label) updated in place as its steps are resolved.
  uint64_t leaf_label(const int32_t *lits, size_t n) override;
  uint64_t resolve_labels(uint64_t acc, int32_t pivot_var, uint64_t other) override;
  uint64_t open_label(uint64_t first) override;
  uint64_t close_label(uint64_t acc) override;
  // Collect the labels once they have grown so (see label_collect_min): at
  // the restarts of a search, and after the solver let go of learnt clauses.
  void at_restart() override;
  void after_reduction(const MapLabels &map_all) override;
  // The nodes of that AIG (0 without labels), and the blocks in the pool.
  uint64_t label_nodes() const { return labels_ ? labels_->num_nodes() : 0; }
  uint64_t label_blocks() const { return label_width_ > 1 ? pool_.size() / label_width_ : 0; }
  // The AIG of the labels is collected (the labels the solver still holds
  // kept in place, AigManager::compact) before a solve, at the restarts of
  // its search and after the solver let go of learnt clauses, once it has
  // half again the nodes (or the pool half again the blocks) it kept at the
  // last collection, and at least this many. Kept in place, a collection
  // costs no room above the labels; at twice, the labels of avy's first
  // long query of lamport_nonatomic.5 swung by some 20 MB between two.
  uint64_t label_collect_min = uint64_t(1) << 16;
  // The collections made so far.
  uint64_t label_collections() const { return label_collections_; }
  // The clauses whose partitions are noted by their literals.
  size_t noted_clauses() const { return origin_.size(); }
  // The clauses added to the shared solver through this context.
  uint64_t num_clauses() const { return clauses_; }

  AigManager *manager;
  SatSolver *shared_solver;
  bool simple_cnf;
  // The solver variable of each leaf bound, by node id. A leaf is a frame
  // copy, made whenever a formula first reaches its frame, so that the leaves
  // of a late dar round lie spread over millions of ids: a table up to the
  // largest id took four bytes an id of the whole AIG in every context (and
  // twice that in capacity), for some ten thousand leaves.
  std::unordered_map<uint64_t, int32_t> sat_var_of;
  // The variable bound to the leaf of that id, or 0.
  int32_t leaf_var(uint64_t id) const {
    auto it = sat_var_of.find(id);
    return it == sat_var_of.end() ? 0 : it->second;
  }
  std::unordered_map<int32_t, AigEdge> edge_of_var;
  std::vector<AigNode *> work;
  std::vector<std::unique_ptr<CnfEncoder>> encoders;
  std::vector<std::unique_ptr<VarSet>> part_vars;
  std::vector<std::unique_ptr<ItpSatSolver>> proxies;
  std::unordered_set<AigNode *> visited;
  int32_t max_var = 0;

 private:
  friend class ItpSatSolver;
  // Binds the leaves of e's cone to variables of the solver, each to its
  // own (or, with rename, to that of the variable it is renamed to).
  void bind_leaves(AigEdge e, int32_t p, const std::function<AigEdge(AigEdge)> *rename = nullptr);
  // Encodes e once its leaves are bound.
  int32_t encode_bound(AigEdge e, int32_t p);
  void note_clause(const std::vector<int32_t> &lits, int32_t partition);
  // The interpolants of the splits in one walk.
  std::vector<AigEdge> walk_splits(uint64_t root, const std::vector<std::vector<int32_t>> &b_sets,
                                   AigManager &target, const std::function<AigEdge(AigEdge)> &leaf);
  // The partitions the input clause came from (their count in n), or null
  // when its origin is unknown.
  const int32_t *origin_of(const std::vector<int32_t> &lits, size_t &n) const;

  // The partitions each input clause came from (sorted literals as key).
  // A clause over variables that the marked partitions also use may still
  // come from an unmarked one (a next-state function folded to a constant
  // ties a shared copy to the constant): the variables alone cannot place it.
  //
  // Only clauses without a variable made by their partition's encoder are
  // noted: such a variable (a gate's) is used by that partition alone,
  // every variable of an encoder's clause is in its partition's set, and so
  // the variables place the clause: on the marked side exactly when its
  // partition is marked. The encoders' gate clauses were nearly all the
  // entries (300 MB of a dar run's heap on exit.5 at its peak).
  ClauseOrigins origin_;
  uint64_t clauses_ = 0;
  VarSet encoder_vars_;  // the variables the partitions' encoders made
  std::vector<int32_t> key_;  // scratch of note_clause
  std::unordered_map<int32_t, std::vector<int32_t>> assumption_origin_;

  // The variables and the partitions of a split's B, by number.
  struct SplitMarks {
    std::vector<bool> vars, parts;
    bool var_in_b(int32_t lit) const {
      const size_t v = size_t(lit < 0 ? -lit : lit);
      return v < vars.size() && vars[v];
    }
  };
  SplitMarks mark_split(const std::vector<int32_t> &b_partitions) const;
  // The variables B's partitions use, counted with repeats.
  uint64_t split_var_count(const std::vector<int32_t> &b_partitions) const;

  // Labels: the splits, their marks, the counts of their variables when
  // the labels held were made, the AIG of the labels, its variables'
  // variables of the manager (by own variable id) and back, and its nodes
  // at the last collection; with several splits the pool of blocks, a
  // table of its blocks by content, and the blocks at the last collection.
  void prepare_labels();
  void set_cuts(const std::vector<std::vector<int32_t>> &cuts);
  void new_label_aig();
  void collect_labels(const MapLabels &map_all);
  bool collection_due() const;
  AigEdge label_leaf(AigEdge e);
  AigEdge *block(uint64_t label) { return pool_.data() + (label - 1) * label_width_; }
  // The label of the block at `label`, an equal block held before if there
  // is one (the block then dropped when it is the pool's last).
  uint64_t intern_block(uint64_t label);
  struct BlockHash {
    const ItpContext *ctx;
    size_t operator()(uint32_t b) const;
  };
  struct BlockEq {
    const ItpContext *ctx;
    bool operator()(uint32_t a, uint32_t b) const;
  };
  bool labelled_ = false, offered_ = false;
  // The partitions and the largest variable when the marks were last made:
  // every clause labelled since is over those.
  int32_t marked_parts_ = 0, marked_vars_ = 0;
  std::vector<std::vector<int32_t>> label_cuts_;
  std::vector<SplitMarks> cut_marks_;
  std::vector<uint64_t> label_b_vars_;
  size_t label_width_ = 0;
  std::unique_ptr<AigManager> labels_;
  std::vector<AigEdge> label_leaf_of_;
  std::unordered_map<AigEdge, AigEdge> own_label_leaf_;
  uint64_t labels_kept_ = 0, blocks_kept_ = 0, label_collections_ = 0;
  std::vector<AigEdge> pool_;
  std::unordered_set<uint32_t, BlockHash, BlockEq> blocks_{0, BlockHash{this}, BlockEq{this}};
  std::vector<int32_t> label_lits_;  // scratch of leaf_label
};
using ItpManager = ItpContext;

}  // namespace ostrel
