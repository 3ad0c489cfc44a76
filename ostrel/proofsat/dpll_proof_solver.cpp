#include "ostrel/proofsat/dpll_proof_solver.h"

#include <stdexcept>
#include <unordered_map>

#include "ostrel/prover.h"
#include "smt/dpll/dpll_solver.h"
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

class DpllProofSolver : public SatSolver {
 public:
  explicit DpllProofSolver(bool check) : check_(check), conf_(std::make_unique<drev::Configuration>()) {
    conf_->proof_generation = true;
    conf_->dpll.preprocessor.mode = 0;
    engine_ = std::make_unique<drev::DpllSolver>(conf_->dpll);
    engine_->set_termination_test(&stop_);
  }
  ~DpllProofSolver() override = default;

  int32_t new_var() override { return engine_->new_var() + 1; }

  bool add_clause(const std::vector<int32_t> &lits) override {
    buf_.clear();
    for (int32_t l : lits) buf_.push_back(to_dpll(l));
    if (temp_open_) buf_.push_back(to_dpll(-act_));
    engine_->add_clause(buf_);
    return engine_->top_level_conflict() < 0;
  }

  bool solve(const std::vector<int32_t> &assumptions) override {
    buf_.clear();
    if (temp_open_) buf_.push_back(to_dpll(act_));
    for (int32_t l : assumptions) buf_.push_back(to_dpll(l));
    nodes_.clear();
    root_ = 0;
    conflict_.clear();
    drev::DpllSolver::Stats before = engine_->get_statistics();
    bool sat;
    try {
      sat = engine_->solve(buf_);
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
    translate_proof();
    return false;
  }

  int model_value(int32_t lit) override {
    int32_t v = lit < 0 ? -lit : lit;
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
  bool proof_is_derived(uint64_t id) override { return node(id).derived; }
  unsigned proof_size(uint64_t id) override {
    const Node &n = node(id);
    return unsigned(n.derived ? n.steps.size() : n.lits.size());
  }
  int32_t proof_literal(uint64_t id, unsigned i) override {
    const Node &n = node(id);
    return !n.derived && i < n.lits.size() ? n.lits[i] : 0;
  }
  void proof_step(uint64_t id, unsigned i, int32_t *pivot, uint64_t *child) override {
    const Node &n = node(id);
    if (!n.derived || i >= n.steps.size()) return;
    if (pivot) *pivot = n.steps[i].first;
    if (child) *child = n.steps[i].second;
  }

 private:
  struct Node {
    bool derived = false;
    std::vector<int32_t> lits;                            // input clause; for a chain, its resolvent
    std::vector<std::pair<int32_t, uint64_t>> steps;      // chain: (pivot, antecedent); step 0's pivot is 0
  };

  const Node &node(uint64_t id) const {
    if (id == 0 || id > nodes_.size()) throw std::out_of_range("no proof node " + std::to_string(id));
    return nodes_[id - 1];
  }

  uint64_t add_input(std::vector<int32_t> lits) {
    nodes_.emplace_back();
    nodes_.back().lits = std::move(lits);
    return nodes_.size();
  }

  // Resolves the chain of node id (its antecedents already resolved) and
  // stores the resolvent in its `lits`.
  void resolve(uint64_t id) {
    std::unordered_map<int32_t, int32_t> cur;  // variable -> literal
    Node &n = nodes_[id - 1];
    for (size_t i = 0; i < n.steps.size(); i++) {
      const Node &a = nodes_[n.steps[i].second - 1];
      if (i > 0) {
        int32_t v = n.steps[i].first < 0 ? -n.steps[i].first : n.steps[i].first;
        auto it = cur.find(v);
        bool in_child = false;
        for (int32_t l : a.lits) in_child |= l == v || l == -v;
        if (check_ && (it == cur.end() || !in_child))
          throw std::logic_error("resolution step on a pivot missing from one side");
        if (it != cur.end()) cur.erase(it);
        for (int32_t l : a.lits) {
          int32_t w = l < 0 ? -l : l;
          if (w == v) continue;
          auto jt = cur.find(w);
          if (check_ && jt != cur.end() && jt->second != l)
            throw std::logic_error("resolvent with a variable of both signs");
          cur[w] = l;
        }
      } else {
        for (int32_t l : a.lits) cur[l < 0 ? -l : l] = l;
      }
    }
    n.lits.clear();
    for (auto &kv : cur) n.lits.push_back(kv.second);
  }

  // Copies the engine's refutation into the node table (antecedents before
  // the chains that use them) and closes it with the assumption units.
  void translate_proof() {
    drev::proof::Proof *top = engine_->get_proof();
    if (!top) throw std::logic_error("unsatisfiable solve without a proof");
    std::unordered_map<const drev::proof::Proof *, uint64_t> memo;
    std::vector<const drev::proof::Proof *> stack{top};
    uint64_t visits = 0;
    while (!stack.empty()) {
      // A refutation of millions of steps takes a while to copy: a stop
      // request must not wait for it.
      if ((++visits & 4095) == 0 && interrupted()) throw Interrupted{};
      const drev::proof::Proof *p = stack.back();
      if (memo.count(p)) {
        stack.pop_back();
        continue;
      }
      if (auto *h = dynamic_cast<const drev::dpll::proof::ClauseHyp *>(p)) {
        std::vector<int32_t> lits;
        const drev::Clause *c = h->clause();
        for (uint32_t i = 0; i < c->size(); i++) lits.push_back(from_dpll((*c)[i]));
        memo[p] = add_input(std::move(lits));
        stack.pop_back();
        continue;
      }
      auto *ch = dynamic_cast<const drev::dpll::proof::BooleanResolutionChain *>(p);
      if (!ch || !ch->first()) throw std::logic_error("proof node of an unexpected kind");
      bool ready = true;
      if (!memo.count(ch->first())) {
        stack.push_back(ch->first());
        ready = false;
      }
      for (const auto &st : ch->steps()) {
        if (!st.proof()) throw std::logic_error("resolution step without a proof");
        if (!memo.count(st.proof())) {
          stack.push_back(st.proof());
          ready = false;
        }
      }
      if (!ready) continue;
      stack.pop_back();
      nodes_.emplace_back();
      size_t at = nodes_.size();
      nodes_[at - 1].derived = true;
      nodes_[at - 1].steps.emplace_back(0, memo[ch->first()]);
      for (const auto &st : ch->steps()) nodes_[at - 1].steps.emplace_back(from_dpll(st.pivot()), memo[st.proof()]);
      resolve(at);
      memo[p] = at;
    }
    root_ = memo[top];
    // What is left of the root's clause are complements of assumptions:
    // resolve them away with the assumptions as unit input clauses.
    std::vector<int32_t> rest = nodes_[root_ - 1].lits;
    if (!rest.empty()) {
      std::vector<std::pair<int32_t, uint64_t>> steps{{0, root_}};
      for (int32_t l : rest) steps.emplace_back(l, add_input({-l}));
      nodes_.emplace_back();
      nodes_.back().derived = true;
      nodes_.back().steps = std::move(steps);
      root_ = nodes_.size();
      resolve(root_);
    }
    if (!nodes_[root_ - 1].lits.empty()) throw std::logic_error("refutation does not end in the empty clause");
  }

  bool check_;
  InterruptTest stop_;  // outlives the engine that polls it
  std::unique_ptr<drev::Configuration> conf_;
  std::unique_ptr<drev::DpllSolver> engine_;
  std::vector<Lit> buf_;
  bool temp_open_ = false;
  int32_t act_ = 0;
  std::vector<Node> nodes_;
  uint64_t root_ = 0;
  std::vector<int32_t> conflict_;
  uint64_t propagations_ = 0, conflicts_ = 0, decisions_ = 0;
};

}  // namespace

SatSolver *DpllProofSolverFactory::make_solver(bool) { return new DpllProofSolver(check); }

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
