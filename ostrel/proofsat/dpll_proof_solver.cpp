#include "ostrel/proofsat/dpll_proof_solver.h"

#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "ostrel/prover.h"
#include "ostrel/utils.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/utils/memory.h"
#include "smt/dpll/proof.h"

namespace ostrel {

namespace {

using drev::dpll::Lit;

Lit to_dpll(int32_t l) { return drev::dpll::from_dimacs(l); }
int32_t from_dpll(Lit p) { return drev::dpll::to_dimacs(p); }

// The DPLL core polls this every hundred steps of its search and throws
// when the IC3 library's interruption has been requested.
class InterruptTest : public drev::TerminationTest {
 public:
  bool stop_requested() override { return interrupted(); }
};

// An array of plain records in chunks of 1 MiB, each a mapping of its own
// (huge_page_allocate): the records never move as it grows, no chunk holds
// more than a page of room that is resident and unused (the kernel gives
// the pages of a mapping as they are written), and a store let go of gives
// its chunks back to the system at once. Vectors grown by doubling held
// their old and new blocks together at every growth, and blocks of a size
// that malloc serves from its heap stayed resident when freed; chunks of a
// size it serves from its heap would too.
template <class T>
class MappedStore {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  static constexpr size_t kChunkBytes = size_t(1) << 20, kPerChunk = kChunkBytes / sizeof(T);
  MappedStore() = default;
  MappedStore(MappedStore &&o) noexcept : chunks_(std::move(o.chunks_)), size_(std::exchange(o.size_, 0)) {}
  MappedStore &operator=(MappedStore &&o) noexcept {
    std::swap(chunks_, o.chunks_);
    std::swap(size_, o.size_);
    return *this;
  }
  ~MappedStore() {
    for (T *c : chunks_) drev::huge_page_deallocate(c, kChunkBytes);
  }
  void push_back(const T &x) {
    if (size_ == chunks_.size() * kPerChunk) chunks_.push_back(static_cast<T *>(drev::huge_page_allocate(kChunkBytes)));
    (*this)[size_++] = x;
  }
  T &operator[](size_t i) { return chunks_[i / kPerChunk][i % kPerChunk]; }
  const T &operator[](size_t i) const { return chunks_[i / kPerChunk][i % kPerChunk]; }
  size_t size() const { return size_; }
  // What the store holds resident: its records, up to the end of the page
  // that the last one lies in.
  uint64_t resident_bytes() const {
    const uint64_t page = 4096, used = size_ * sizeof(T);
    return (used + page - 1) / page * page;
  }

 private:
  std::vector<T *> chunks_;
  size_t size_ = 0;
};

// Numbers coded in a byte store: 7-bit groups, low first, the high bit set
// on all but the last; differences zigzag-coded, so that small ones of either
// sign are small numbers.
void put_number(MappedStore<uint8_t> &code, uint64_t u) {
  for (; u >= 0x80; u >>= 7) code.push_back(uint8_t(u | 0x80));
  code.push_back(uint8_t(u));
}
uint64_t read_number(const MappedStore<uint8_t> &code, uint64_t &at) {
  uint64_t u = 0;
  for (unsigned shift = 0;; shift += 7) {
    const uint8_t b = code[at++];
    u |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return u;
  }
}
void put_difference(MappedStore<uint8_t> &code, int64_t d) { put_number(code, (uint64_t(d) << 1) ^ uint64_t(d >> 63)); }
int64_t read_difference(const MappedStore<uint8_t> &code, uint64_t &at) {
  const uint64_t z = read_number(code, at);
  return int64_t(z >> 1) ^ -int64_t(z & 1);
}

// The engine's labeller over the labels of ostrel::ProofLabels, in the
// literals and variables of the solver's interface.
class EngineLabeller : public drev::dpll::proof::ProofLabeller {
 public:
  uint64_t input_label(const Lit *lits, uint32_t n) override {
    buf_.clear();
    for (uint32_t i = 0; i < n; i++) buf_.push_back(from_dpll(lits[i]));
    return labels->leaf_label(buf_.data(), buf_.size());
  }
  uint64_t resolve_labels(uint64_t acc, int pivot_var, uint64_t other) override {
    return labels->resolve_labels(acc, int32_t(pivot_var) + 1, other);
  }
  void at_restart() override { labels->at_restart(); }
  uint64_t open_label(uint64_t first) override { return labels->open_label(first); }
  uint64_t close_label(uint64_t acc) override { return labels->close_label(acc); }
  void after_reduction(const MapLabels &map_all) override { labels->after_reduction(map_all); }
  ProofLabels *labels = nullptr;

 private:
  std::vector<int32_t> buf_;
};

class DpllProofSolver : public SatSolver {
 public:
  DpllProofSolver(bool check, bool proofs, uint64_t held_steps)
      : check_(check), proofs_(proofs), held_steps_bound_(held_steps), conf_(std::make_unique<drev::Configuration>()) {
    conf_->proof_generation = proofs;
    conf_->dpll.preprocessor.mode = 0;
    make_engine();
  }
  ~DpllProofSolver() override = default;

  int32_t new_var() override {
    refill();
    ++vars_;
    return engine_->new_var() + 1;
  }

  bool add_clause(const std::vector<int32_t> &lits) override {
    refill();
    buf_.clear();
    for (int32_t l : lits) buf_.push_back(to_dpll(l));
    if (temp_open_) buf_.push_back(to_dpll(-act_));
    if (proofs_) keep_input(buf_);
    engine_->add_clause(buf_);
    return engine_->top_level_conflict() < 0;
  }

  bool solve(const std::vector<int32_t> &assumptions) override {
    buf_.clear();
    if (temp_open_) buf_.push_back(to_dpll(act_));
    for (int32_t l : assumptions) buf_.push_back(to_dpll(l));
    // the last refutation goes back to the system before the next search
    release_proof();
    refill();
    conflict_.clear();
    drev::DpllSolver::Stats before = engine_->get_statistics();
    bool sat;
    try {
      sat = search();
    } catch (const drev::TerminationTest::terminated &) {
      throw Interrupted{};
    }
    drev::DpllSolver::Stats after = engine_->get_statistics();
    propagations_ = after.propagations - before.propagations;
    conflicts_ = after.conflicts - before.conflicts;
    decisions_ = after.decisions - before.decisions;
    if (sat) return true;
    for (Lit p : engine_->conflict()) {
      int32_t l = from_dpll(p);
      if (temp_open_ && (l == act_ || l == -act_)) continue;
      conflict_.push_back(l);
    }
    if (labeller_.labels)
      label_refutation();
    else if (proofs_)
      translate_proof();
    return false;
  }

  // The engine is made anew for the labels, and filled on its next use:
  // the clauses derived with the labels let go of go at once (avy lets go
  // of its labels after every refutation, and works on its frames for a
  // while before the next query).
  bool set_proof_labels(ProofLabels *labels) override {
    if (!proofs_) return false;
    offered_ = nullptr;
    labeller_.labels = labels;
    start_afresh();
    return true;
  }
  bool offer_proof_labels(ProofLabels *labels) override {
    if (!proofs_ || labeller_.labels) return false;
    offered_ = labels;
    return true;
  }
  void forget_labels() override {
    if (labeller_.labels) start_afresh();
  }
  // The refutation copied and the engine with its derived clauses go (its
  // input clauses come back on its next use), their memory given back.
  void start_afresh() {
    release_proof();
    empty_engine();
    return_free_memory();
  }
  uint64_t refutation_label() override { return refutation_label_; }
  void map_proof_labels(const std::function<uint64_t(uint64_t)> &f) override {
    if (!labeller_.labels) return;
    engine_->map_proof_labels(f);
    if (refutation_label_) refutation_label_ = f(refutation_label_);
  }

  bool map_clause_labels(const ClauseLabelMap &f) override {
    if (!labeller_.labels) return false;
    std::vector<int32_t> lits;
    const bool ok = engine_->map_clause_labels([&](uint64_t l, const Lit *c, uint32_t n, bool learnt) {
      lits.clear();
      for (uint32_t i = 0; i < n; i++) lits.push_back(from_dpll(c[i]));
      return f(l, lits.data(), lits.size(), learnt);
    });
    if (ok) refutation_label_ = 0;
    return ok;
  }

  int model_value(int32_t lit) override {
    int32_t v = lit < 0 ? -lit : lit;
    if (empty_) return 0;
    drev::dpll::lbool b = engine_->var_value(v - 1);
    if (drev::dpll::is_undef(b)) return 0;
    bool t = b == drev::dpll::l_True;
    if (lit < 0) t = !t;
    return t ? 2 : 1;
  }

  void get_conflict(IntSet &out) override {
    for (int32_t l : conflict_) out.insert(l);
  }

  void begin_temporary() override {
    temp_open_ = true;
    act_ = new_var();
  }
  void end_temporary() override {
    temp_open_ = false;
    std::vector<int32_t> unit{-act_};
    add_clause(unit);
    act_ = 0;
  }
  void set_frozen(int32_t, bool) override {}
  void set_all_frozen(bool) override {}
  void simplify() override {}
  uint64_t num_propagations() override { return propagations_; }
  uint64_t num_conflicts() override { return conflicts_; }
  uint64_t num_decisions() override { return decisions_; }

  uint64_t proof_root() override { return root_; }
  // Fresh stores are moved in: their chunks go back to the system, where
  // clear() would keep them.
  void release_proof() override {
    nodes_ = {};
    lits_ = {};
    steps_ = {};
    cursor_ = {};
    root_ = 0;
    refutation_label_ = 0;
  }
  void set_proofs_spent_at_refutation(bool on) override { spent_at_refutation_ = on; }
  void set_held_steps_bound(uint64_t bound) override { held_steps_bound_ = bound; }
  // From the next conflict on, and in the engines a rebuild makes.
  void set_minimization_walk_bound(uint32_t n) override {
    walk_bound_ = n;
    engine_->set_minimize_walk_bound(n);
  }
  uint64_t refutation_bytes() const {
    return nodes_.resident_bytes() + lits_.resident_bytes() + steps_.resident_bytes();
  }
  uint64_t engine_proof_steps() const { return engine_->live_proof_size().steps; }
  uint64_t input_bytes() const { return inputs_.resident_bytes(); }
  uint64_t rebuilds() const { return rebuilds_; }
  uint64_t most_held_steps() const { return most_held_steps_; }
  bool proof_is_derived(uint64_t id) override { return node(id).derived; }
  unsigned proof_size(uint64_t id) override { return node(id).size; }
  int32_t proof_literal(uint64_t id, unsigned i) override {
    const Node &n = node(id);
    return !n.derived && i < n.size ? lits_[n.begin + i] : 0;
  }
  void proof_step(uint64_t id, unsigned i, int32_t *pivot, uint64_t *child) override {
    const Node &n = node(id);
    if (!n.derived || i >= n.size) return;
    // The readers go through a chain's steps in order: the cursor goes on
    // from the step read last, and starts again only when asked for one
    // behind it or of another chain.
    StepCursor &c = cursor_;
    if (c.id != id || c.next > i) c = cursor(id);
    Step st = c.read();
    while (c.next <= i) st = c.read();
    if (pivot) *pivot = st.pivot;
    if (child) *child = st.child;
  }

 private:
  // The engine keeps the resolution chain of every learnt clause it still
  // holds, and a chain holds those of its antecedents, deleted or not: the
  // proof of one solver reused over many queries grows with every conflict
  // it ever met (gigabytes within minutes on hard unrollings). The learnt
  // clauses, and the chains only they hold, are dropped once the conflicts
  // met since the last drop reach a budget: before a query, and within a
  // query that has not been decided by then, which starts again with twice
  // the budget (so that every query is decided in the end). The chains of
  // the units at the base level stay: a refutation may need them.
  static constexpr uint64_t kHeldConflicts = 20000;
  // Within a query the learnt clauses are reduced on a schedule of their
  // own: the engine's first reduction would come after as many conflicts as
  // the unrolling has clauses (none inside a query of a 100,000-clause
  // unrolling), and every clause learnt until then stayed with its chain.
  static constexpr uint64_t kFirstReduction = 6000, kReductionIncrement = 1000;

  void make_engine() {
    engine_ = std::make_unique<drev::DpllSolver>(conf_->dpll);
    engine_->set_termination_test(&stop_);
    engine_->set_minimize_walk_bound(walk_bound_);
    engine_->set_reduction_schedule(kFirstReduction, kReductionIncrement);
    if (labeller_.labels) engine_->set_proof_labeller(&labeller_);
  }

  // The units at the base level keep the chains of their derivations, and
  // those the chains of the clauses they were resolved from, dropped or not:
  // a query refuted under a single assumption leaves the unit of its
  // negation, which holds the whole refutation (dar's global unrolling asks
  // so at every frame). Over many queries the proofs held grow without
  // bound, though a refutation uses a small part of them. Once they hold
  // held_steps_bound_ resolution steps before a query or between the rounds
  // of one, the engine is built again from the input clauses: every derived
  // clause and its proof go, and the search derives what it needs anew.
  void bound_proofs() {
    if (chains() && proofs_too_large()) outgrown();
  }
  // The rebuild for proofs past their bound, which takes up labels offered.
  void outgrown() {
    if (offered_) {
      labeller_.labels = std::exchange(offered_, nullptr);
      labeller_.labels->labels_started();
    }
    rebuild();
  }

  // The proofs held are counted by a walk over them, only once the engine
  // has made as many steps since the last count as that count found (and at
  // least a sixteenth of the bound): the walks cost no more than making the
  // steps did.
  bool proofs_too_large() { return proofs_too_large(held_steps_bound_); }
  bool proofs_too_large(uint64_t bound) {
    // a count of this query found them past the bound (the query itself went
    // on under a larger one)
    if (held_steps_ >= bound) return true;
    if (steps_before_count(bound) > 0) return false;
    count_proofs();
    return held_steps_ >= bound;
  }
  void count_proofs() {
    made_at_count_ = engine_->proof_steps_made();
    held_steps_ = engine_->live_proof_size().steps;
    most_held_steps_ = std::max(most_held_steps_, held_steps_);
  }
  // The steps the engine may make before the proofs held are counted again.
  uint64_t steps_before_count(uint64_t bound) const {
    const uint64_t made = engine_->proof_steps_made() - made_at_count_;
    const uint64_t every = std::max(held_steps_, bound / 16);
    return made < every ? every - made : 0;
  }

  void rebuild() {
    empty_engine();
    refill();
    return_free_memory();
  }
  // An engine without the variables and input clauses, which come back on
  // its next use.
  void empty_engine() {
    engine_.reset();
    make_engine();
    empty_ = true;
    made_at_count_ = held_steps_ = 0;
  }
  // A refutation whose proofs are spent leaves an empty engine, filled with
  // the variables and input clauses on the next use.
  void refill() {
    if (empty_) {
      empty_ = false;
      fill();
    }
  }
  void fill() {
    for (int32_t v = 0; v < vars_; v++) engine_->new_var();
    std::vector<Lit> c;
    int64_t prev = 0;
    for (uint64_t at = 0; at < inputs_.size();) {
      const uint64_t n = read_number(inputs_, at);
      c.clear();
      for (uint64_t k = 0; k < n; k++) {
        prev += read_difference(inputs_, at);
        c.push_back(Lit(prev));
      }
      engine_->add_clause(c);
    }
    made_at_count_ = held_steps_ = 0;
    rebuilds_++;
  }

  // The bound on held proofs also acts within a round: the search stops for
  // a count once it has made the steps that allow, and proofs past the bound
  // have the engine built anew on the spot, the round going on from scratch
  // (a round of a long query made chains of half a GB before its end:
  // 1.15M of them in an itp run on eijkbs4863). So that every query is still
  // decided, each such rebuild doubles the bound for the rest of the query.
  bool search() {
    if (held_ >= kHeldConflicts)
      drop_learnts(held_steps_bound_);
    else
      bound_proofs();
    uint64_t bound = held_steps_bound_;
    for (uint64_t budget = kHeldConflicts;; budget *= 2) {
      for (;;) {
        const uint64_t c0 = engine_->get_statistics().conflicts;
        engine_->set_proof_step_budget(chains() ? std::max<uint64_t>(steps_before_count(bound), 1) : 0);
        const int r = engine_->solve_with_budget(buf_, budget > held_ ? budget - held_ : 1, 0, 0);
        held_ += engine_->get_statistics().conflicts - c0;
        if (r != 2) return r == 0;
        if (held_ >= budget) break;
        // stopped for a count
        if (proofs_too_large(bound)) {
          outgrown();
          held_ = 0;
          bound *= 2;
        }
      }
      drop_learnts(bound);
    }
  }

  // A clause goes into the copy as its literal count, then each literal as
  // its difference from the literal written before it (zigzag-coded, so
  // that small differences of either sign are small numbers), every number
  // in 7-bit groups, low first, the high bit set on all but the last. The
  // encoders write a gate's clauses together, over the gate's variable and
  // those of its inputs, nearly always made shortly before it: most
  // differences take a byte, and a clause of three literals five or six
  // bytes, where the literals as words and their count took sixteen.
  void keep_input(const std::vector<Lit> &lits) {
    put_number(inputs_, lits.size());
    for (Lit l : lits) {
      put_difference(inputs_, int64_t(l) - last_input_);
      last_input_ = int64_t(l);
    }
  }

  // The chains freed by a drop of the learnt clauses or a rebuild lie
  // among the blocks of those kept, the input clauses and their watches, in
  // malloc's heap, which gives back only free memory at its top: the pages
  // stayed resident (an itp run on exit.5 held an arena of 160 MB with 29 MB
  // of it in use after the drop of 20,000 conflicts' clauses), and the next
  // round of learnt clauses rose beside them. Free whole pages go back to
  // the system at once; the next allocations take fresh ones as they need.
  //
  // The proofs are counted afresh after the drop: the count before it
  // took in the chains of the learnt clauses just dropped, and past the
  // bound it had the engine built anew for proofs that were no longer
  // held. Within a query that rebuild lost the units the rounds had
  // found, and the next round, as deterministic as the first, went over
  // the same conflicts again (30 s of a 150 s avy query on
  // lamport_nonatomic.5).
  void drop_learnts(uint64_t bound) {
    engine_->remove_learnt_clauses();
    held_ = 0;
    if (chains()) {
      count_proofs();
      if (held_steps_ >= bound) outgrown();
    }
    return_free_memory();
  }

  // The refutation in flat arrays: a node is an input clause (its literals
  // in lits_) or a chain (its steps in steps_), 16 bytes each with no heap
  // block of its own. The refutation of a long solve has millions of chains,
  // and a copy with two vectors per node took more memory than the
  // engine's own proof.
  struct Node {
    uint64_t begin = 0;  // first literal or step
    uint32_t size = 0;
    bool derived = false;
  };
  struct Step {
    int32_t pivot;   // 0 for the first antecedent
    uint32_t child;  // node number of the antecedent
  };
  // A chain's steps lie in steps_ coded, from its node's begin (a byte
  // offset) on: each step as the difference of its pivot from the pivot
  // before it (0 before the first) and of its antecedent's node number from
  // the one before it (the chain's own number before the first), coded as
  // put_difference writes. Neighbouring pivots and antecedents copied
  // together lie close: a step takes three or four bytes where the pair
  // took eight, and the steps were most of the copy (121 MB of an itp
  // refutation on exit.5, as large as the engine's chains beside it).
  class StepCursor {
   public:
    StepCursor() = default;
    StepCursor(const Node &n, uint64_t id) : id(id), at(n.begin), child(int64_t(id)) {}
    Step read() {
      pivot += read_difference(*code, at);
      child += read_difference(*code, at);
      next++;
      return {int32_t(pivot), uint32_t(child)};
    }
    uint64_t id = 0;
    uint32_t next = 0;  // the number of the step read next
    const MappedStore<uint8_t> *code = nullptr;

   private:
    uint64_t at = 0;
    int64_t pivot = 0, child = 0;
  };
  StepCursor cursor(uint64_t id) const {
    StepCursor c(nodes_[id - 1], id);
    c.code = &steps_;
    return c;
  }

  const Node &node(uint64_t id) const {
    if (id == 0 || id > nodes_.size()) throw std::out_of_range("no proof node " + std::to_string(id));
    return nodes_[id - 1];
  }

  // node numbers are 32-bit in the steps
  void check_room() const {
    if (nodes_.size() >= UINT32_MAX - 1) throw std::length_error("refutation too large");
  }

  uint64_t add_input(const std::vector<int32_t> &lits) {
    check_room();
    nodes_.push_back({lits_.size(), uint32_t(lits.size()), false});
    for (int32_t l : lits) lits_.push_back(l);
    return nodes_.size();
  }

  uint64_t add_chain(const std::vector<Step> &steps) {
    check_room();
    nodes_.push_back({steps_.size(), uint32_t(steps.size()), true});
    int64_t pivot = 0, child = int64_t(nodes_.size());
    for (const Step &st : steps) {
      put_difference(steps_, int64_t(st.pivot) - pivot);
      put_difference(steps_, int64_t(st.child) - child);
      pivot = st.pivot;
      child = st.child;
    }
    return nodes_.size();
  }

  // Resolves the chain of node id, whose antecedents' resolvents are in
  // `resolvent` (an input clause's are its literals), into out; with
  // checking on, a pivot missing from one side or a literal of both signs
  // throws.
  using Resolvents = std::unordered_map<uint32_t, std::vector<int32_t>>;
  void resolve(uint64_t id, const Resolvents &resolvent, std::vector<int32_t> &out) {
    std::unordered_map<int32_t, int32_t> cur;  // variable -> literal
    const Node &n = nodes_[id - 1];
    std::vector<int32_t> input;  // an input clause's literals, which lie in chunks
    auto clause_of = [&](uint32_t a, const int32_t *&b, size_t &len) {
      const Node &an = nodes_[a - 1];
      if (an.derived) {
        const std::vector<int32_t> &r = resolvent.at(a);
        b = r.data();
        len = r.size();
      } else {
        input.clear();
        for (uint32_t k = 0; k < an.size; k++) input.push_back(lits_[an.begin + k]);
        b = input.data();
        len = input.size();
      }
    };
    StepCursor steps = cursor(id);
    for (uint32_t i = 0; i < n.size; i++) {
      const Step st = steps.read();
      const int32_t *a = nullptr;
      size_t len = 0;
      clause_of(st.child, a, len);
      if (i > 0) {
        int32_t v = st.pivot < 0 ? -st.pivot : st.pivot;
        auto it = cur.find(v);
        bool in_child = false;
        for (size_t k = 0; k < len; k++) in_child |= a[k] == v || a[k] == -v;
        if (check_ && (it == cur.end() || !in_child))
          throw std::logic_error("resolution step on a pivot missing from one side");
        if (it != cur.end()) cur.erase(it);
        for (size_t k = 0; k < len; k++) {
          int32_t l = a[k];
          int32_t w = l < 0 ? -l : l;
          if (w == v) continue;
          auto jt = cur.find(w);
          if (check_ && jt != cur.end() && jt->second != l)
            throw std::logic_error("resolvent with a variable of both signs");
          cur[w] = l;
        }
      } else {
        for (size_t k = 0; k < len; k++) cur[a[k] < 0 ? -a[k] : a[k]] = a[k];
      }
    }
    out.clear();
    for (auto &kv : cur) out.push_back(kv.second);
  }

  // The resolvent of the root. Chains are resolved in node order (the
  // antecedents of a chain come before it); the resolvent of a chain is
  // dropped once the last chain that uses it is resolved, so that only the
  // clauses still needed are held at any time.
  std::vector<int32_t> root_resolvent() {
    const size_t n = nodes_.size();
    std::vector<uint32_t> uses(n, 0);
    for (uint64_t id = 1; id <= n; id++) {
      if (!nodes_[id - 1].derived) continue;
      StepCursor steps = cursor(id);
      for (uint32_t i = 0; i < nodes_[id - 1].size; i++) uses[steps.read().child - 1]++;
    }
    Resolvents resolvent;
    std::vector<int32_t> out;
    uint64_t visits = 0;
    for (uint64_t id = 1; id <= n; id++) {
      const Node &nd = nodes_[id - 1];
      if (!nd.derived) continue;
      if ((++visits & 4095) == 0 && interrupted()) throw Interrupted{};
      resolve(id, resolvent, out);
      StepCursor steps = cursor(id);
      for (uint32_t i = 0; i < nd.size; i++) {
        uint32_t a = steps.read().child;
        if (--uses[a - 1] == 0) resolvent.erase(a);
      }
      if (id == root_) return out;
      resolvent[uint32_t(id)] = out;
    }
    throw std::logic_error("proof root is not a chain");
  }

  // Copies the engine's refutation into the node table (antecedents before
  // the chains that use them) and closes it with the assumption units. The
  // engine's nodes carry their number in the table while the copy is made
  // (a map from node to number took more room than the table), and are
  // given 0 back at the end, an interrupted copy's too; then the engine
  // lets go of its refutation.
  //
  // When the engine's proofs have outgrown their bound by the end of the
  // solve, the engine would be built anew before the next query anyway: it
  // is built anew before the copy instead, the refutation held by a
  // reference of its own. Then the copy holds the only references to the
  // refutation's nodes and frees each chain's antecedents once the chain is
  // copied, so that a node goes as soon as the last chain that uses it is
  // copied: the copy no longer sits beside every chain the long solve left
  // (an itp run on eijkbs4863 held 354 MB of chains beside a 227 MB copy).
  // Labelled proofs hold no steps: the refutation is its label, closed as
  // translate_proof closes a copy, its clause's literals resolved with the
  // assumptions as unit input clauses. An engine whose clauses contradict
  // each other at the base level keeps its refutation, as there.
  void label_refutation() {
    auto *top = dynamic_cast<drev::dpll::proof::LabelledProof *>(engine_->get_proof());
    if (!top) throw std::logic_error("unsatisfiable solve without a labelled proof");
    ProofLabels &labels = *labeller_.labels;
    uint64_t label = labels.open_label(top->label());
    for (Lit p : engine_->refutation_clause()) {
      const int32_t l = from_dpll(p), unit = -l;
      label = labels.resolve_labels(label, l < 0 ? -l : l, labels.leaf_label(&unit, 1));
    }
    refutation_label_ = labels.close_label(label);
    if (engine_->top_level_conflict() < 0) engine_->forget_proof();
  }

  void translate_proof() {
    drev::proof::Proof *top = engine_->get_proof();
    if (!top) throw std::logic_error("unsatisfiable solve without a proof");
    const bool consume = spent_at_refutation_ || proofs_too_large();
    struct Hold {
      drev::proof::Proof *p = nullptr;
      ~Hold() { drev::proof::Proof::release(p); }
    } hold;
    if (consume) {
      top->retain();
      hold.p = top;
      engine_->forget_proof();
      if (spent_at_refutation_) {
        // its clauses and learnt clauses go too, and come back when needed
        empty_engine();
      } else {
        rebuild();
      }
    }
    std::vector<const drev::proof::Proof *> numbered;
    struct Unnumber {
      std::vector<const drev::proof::Proof *> &nodes;
      ~Unnumber() {
        for (const drev::proof::Proof *p : nodes) p->set_walk_number(0);
      }
    } unnumber{numbered};
    // the numbers of a consumed proof are never read again
    auto number = [&](const drev::proof::Proof *p, uint64_t id) {
      p->set_walk_number(uint32_t(id));
      if (!consume) numbered.push_back(p);
    };
    std::vector<const drev::proof::Proof *> stack{top};
    std::vector<int32_t> lits;
    std::vector<Step> steps;
    uint64_t visits = 0;
    constexpr uint64_t kTrimBytes = uint64_t(16) << 20;
    uint64_t trim_at = kTrimBytes;
    while (!stack.empty()) {
      // A refutation of millions of steps takes a while to copy: a stop
      // request must not wait for it.
      if ((++visits & 4095) == 0 && interrupted()) throw Interrupted{};
      const drev::proof::Proof *p = stack.back();
      if (p->walk_number()) {
        stack.pop_back();
        continue;
      }
      if (auto *h = dynamic_cast<const drev::dpll::proof::ClauseHyp *>(p)) {
        lits.clear();
        const drev::Clause *c = h->clause();
        for (uint32_t i = 0; i < c->size(); i++) lits.push_back(from_dpll((*c)[i]));
        number(p, add_input(lits));
        stack.pop_back();
        continue;
      }
      auto *ch = dynamic_cast<const drev::dpll::proof::BooleanResolutionChain *>(p);
      if (!ch || !ch->first()) throw std::logic_error("proof node of an unexpected kind");
      // One pass over the coded steps both finds the antecedents not yet
      // copied and gathers the steps of the copy, used when there are none.
      bool ready = true;
      if (!ch->first()->walk_number()) {
        stack.push_back(ch->first());
        ready = false;
      }
      steps.clear();
      steps.push_back({0, ch->first()->walk_number()});
      for (const auto &st : ch->steps()) {
        if (!st.proof()) throw std::logic_error("resolution step without a proof");
        const uint32_t n = st.proof()->walk_number();
        if (!n) {
          stack.push_back(st.proof());
          ready = false;
        }
        steps.push_back({from_dpll(st.pivot()), n});
      }
      if (!ready) continue;
      stack.pop_back();
      number(p, add_chain(steps));
      // Every entry pushed since this chain was first pushed has been
      // popped by now: a node still on the stack is an antecedent of a chain
      // below it, not yet copied, which keeps it alive.
      if (consume) {
        const_cast<drev::dpll::proof::BooleanResolutionChain *>(ch)->release_antecedents();
        // The chains freed lie in malloc's heap, resident until given
        // back: given back only at the end, the whole refutation in the
        // engine's form stayed beside the whole copy (a 60M-step
        // refutation of avy on lamport_nonatomic.5 took 245 MB of chains
        // and 167 MB of copy, and the resident size reached their sum).
        // Every kTrimBytes of copy the free pages go back.
        if (steps_.size() >= trim_at) {
          return_free_memory();
          trim_at = steps_.size() + kTrimBytes;
        }
      }
    }
    root_ = top->walk_number();
    for (const drev::proof::Proof *p : numbered) p->set_walk_number(0);
    numbered.clear();
    // An engine whose clauses contradict each other at the base level answers
    // every later query at once, from the refutation it found then, without
    // searching: it keeps that refutation (itps asks again after each bound,
    // on an unrolling whose first frame already fails a constraint).
    if (consume) {
      drev::proof::Proof::release(std::exchange(hold.p, nullptr));
      return_free_memory();
    }
    else if (engine_->top_level_conflict() < 0)
      engine_->forget_proof();
    // What is left of the root's clause are complements of assumptions:
    // resolve them away with the assumptions as unit input clauses.
    std::vector<int32_t> rest;
    if (nodes_[root_ - 1].derived) {
      rest = root_resolvent();
    } else {
      const Node &r = nodes_[root_ - 1];
      for (uint32_t k = 0; k < r.size; k++) rest.push_back(lits_[r.begin + k]);
    }
    if (!rest.empty()) {
      steps.assign(1, {0, uint32_t(root_)});
      for (int32_t l : rest) steps.push_back({l, uint32_t(add_input({-l}))});
      root_ = add_chain(steps);
      if (check_) {
        // the closing chain resolves the root's clause against the units
        Resolvents resolvent;
        resolvent[steps[0].child] = rest;
        std::vector<int32_t> out;
        resolve(root_, resolvent, out);
        rest = out;
      } else {
        rest.clear();
      }
    }
    if (!rest.empty()) throw std::logic_error("refutation does not end in the empty clause");
  }

  bool check_;
  bool proofs_;
  uint64_t held_steps_bound_;
  InterruptTest stop_;  // outlives the engine that polls it
  std::unique_ptr<drev::Configuration> conf_;
  std::unique_ptr<drev::DpllSolver> engine_;
  std::vector<Lit> buf_;
  bool temp_open_ = false;
  int32_t act_ = 0;
  // The copy of the refutation: in vectors grown by doubling it held up to
  // twice its records, and three times while they moved (frame 21's global
  // refutation of dar on exit.5 took 327 MB so, and the resident size rose
  // by 150 MB as it was made).
  MappedStore<Node> nodes_;
  MappedStore<int32_t> lits_;
  MappedStore<uint8_t> steps_;  // the chains' steps, coded as StepCursor reads them
  StepCursor cursor_;            // proof_step's place
  uint64_t root_ = 0;
  std::vector<int32_t> conflict_;
  uint64_t propagations_ = 0, conflicts_ = 0, decisions_ = 0;
  uint64_t held_ = 0;   // conflicts met since the learnt clauses were last dropped
  // Every input clause as the engine received it (an open temporary's
  // activation literal included), for a rebuild, coded as keep_input tells.
  // In mapped chunks, not a vector: a copy of millions of clauses took up to
  // twice its size in a vector's capacity (and three times while the vector
  // moved); in a dar run on exit.5 the copies were 369 MB of a 1.58 GB heap
  // with each literal a word, and 70 MB of the global unrolling's 970 MB
  // with its literal count and literals as words.
  MappedStore<uint8_t> inputs_;
  int64_t last_input_ = 0;  // the last literal of the copy
  int32_t vars_ = 0;
  uint64_t made_at_count_ = 0, held_steps_ = 0;  // the engine's steps at the last count, and the count
  uint64_t rebuilds_ = 0;
  bool spent_at_refutation_ = false;
  uint32_t walk_bound_ = 0;  // the engine's bound on minimisation walks (0: none)
  EngineLabeller labeller_;         // with labels set, the engine keeps labels, not chains
  ProofLabels *offered_ = nullptr;  // labels to take up once the chains outgrow their bound
  uint64_t refutation_label_ = 0;
  // Whether the engine's proofs are chains of steps, which bound_proofs bounds.
  bool chains() const { return proofs_ && !labeller_.labels; }
  bool empty_ = false;  // the engine holds none of the variables and input clauses yet
  uint64_t most_held_steps_ = 0;  // the largest count
};

}  // namespace

SatSolver *DpllProofSolverFactory::make_solver(bool need_proof) {
  return new DpllProofSolver(check, need_proof, held_steps);
}

DpllProofStore dpll_proof_store(SatSolver &s) {
  auto *d = dynamic_cast<DpllProofSolver *>(&s);
  if (!d) return {};
  return {d->engine_proof_steps(), d->rebuilds(), d->refutation_bytes(), d->most_held_steps(), d->input_bytes()};
}

void register_dpll_proof_backend(bool check) {
  static DpllProofSolverFactory checked(true), unchecked(false);
  register_sat_solver_factory(dpll_proof_backend_name(), check ? &checked : &unchecked);
}

std::string check_refutation(SatSolver &s, uint64_t root) {
  if (root == 0) return "no refutation";
  std::unordered_map<uint64_t, std::vector<int32_t>> clause;
  std::vector<uint64_t> stack{root};
  while (!stack.empty()) {
    uint64_t c = stack.back();
    if (clause.count(c)) {
      stack.pop_back();
      continue;
    }
    unsigned n = s.proof_size(c);
    if (!s.proof_is_derived(c)) {
      std::vector<int32_t> lits;
      for (unsigned i = 0; i < n; i++) lits.push_back(s.proof_literal(c, i));
      clause[c] = lits;
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (unsigned i = 0; i < n; i++) {
      int32_t piv = 0;
      uint64_t a = 0;
      s.proof_step(c, i, &piv, &a);
      if (!clause.count(a)) {
        stack.push_back(a);
        ready = false;
      }
    }
    if (!ready) continue;
    stack.pop_back();
    std::unordered_map<int32_t, int32_t> cur;
    for (unsigned i = 0; i < n; i++) {
      int32_t piv = 0;
      uint64_t a = 0;
      s.proof_step(c, i, &piv, &a);
      int32_t v = piv < 0 ? -piv : piv;
      if (i > 0) {
        bool in_child = false;
        for (int32_t l : clause[a]) in_child |= l == v || l == -v;
        auto it = cur.find(v);
        if (it == cur.end() || !in_child) return "pivot " + std::to_string(v) + " missing";
        cur.erase(it);
      }
      for (int32_t l : clause[a]) {
        int32_t w = l < 0 ? -l : l;
        if (i > 0 && w == v) continue;
        auto jt = cur.find(w);
        if (jt != cur.end() && jt->second != l) return "variable " + std::to_string(w) + " of both signs";
        cur[w] = l;
      }
    }
    std::vector<int32_t> lits;
    for (auto &kv : cur) lits.push_back(kv.second);
    clause[c] = lits;
  }
  if (!clause[root].empty()) return "root clause not empty";
  return "";
}

}  // namespace ostrel
