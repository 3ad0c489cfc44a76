// Independent checks of verdicts on AIGER records: counterexample replay and
// inductive-invariant checks, with their own Tseitin encoding into MiniSat.
#pragma once

#include <minisat/core/Solver.h>

#include <vector>

#include "aiger/aiger.h"

namespace witness_check {

// One time frame of the record's AND gates over its own solver variables.
class Frames {
 public:
  Frames(aiger_record *r, Minisat::Solver &s) : r_(r), s_(s) {}

  // Literal of an AIGER literal at frame k; frames are created on demand,
  // latches of frame k+1 take the next-state values of frame k.
  Minisat::Lit lit(unsigned alit, unsigned k) {
    while (frames_.size() <= k) add_frame();
    Minisat::Lit l = frames_[k][alit / 2];
    return (alit & 1) ? ~l : l;
  }
  Minisat::Lit true_lit() {
    if (t_ == Minisat::lit_Undef) {
      t_ = Minisat::mkLit(s_.newVar());
      s_.addClause(t_);
    }
    return t_;
  }

 private:
  void add_frame() {
    unsigned k = unsigned(frames_.size());
    std::vector<Minisat::Lit> f(r_->maxvar + 1, Minisat::lit_Undef);
    f[0] = ~true_lit();
    for (unsigned i = 0; i < r_->num_inputs; i++) f[r_->inputs[i].lit / 2] = Minisat::mkLit(s_.newVar());
    for (unsigned i = 0; i < r_->num_latches; i++) {
      unsigned v = r_->latches[i].lit / 2;
      if (k == 0)
        f[v] = Minisat::mkLit(s_.newVar());
      else
        f[v] = lit(r_->latches[i].next, k - 1);
    }
    frames_.push_back(f);
    // Gates in dependency order: resolve recursively with an explicit stack.
    for (unsigned i = 0; i < r_->num_ands; i++) define(r_->ands[i].lhs / 2, k);
  }
  void define(unsigned var, unsigned k) {
    std::vector<unsigned> stack{var};
    while (!stack.empty()) {
      unsigned v = stack.back();
      if (frames_[k][v] != Minisat::lit_Undef) {
        stack.pop_back();
        continue;
      }
      aiger_and *a = aiger_record_is_and(r_, 2 * v);
      if (!a) {
        frames_[k][v] = Minisat::mkLit(s_.newVar());
        stack.pop_back();
        continue;
      }
      unsigned v0 = a->rhs0 / 2, v1 = a->rhs1 / 2;
      bool ready = true;
      if (frames_[k][v0] == Minisat::lit_Undef) {
        stack.push_back(v0);
        ready = false;
      }
      if (frames_[k][v1] == Minisat::lit_Undef) {
        stack.push_back(v1);
        ready = false;
      }
      if (!ready) continue;
      stack.pop_back();
      Minisat::Lit x = frames_[k][v0] ^ bool(a->rhs0 & 1), y = frames_[k][v1] ^ bool(a->rhs1 & 1);
      Minisat::Lit g = Minisat::mkLit(s_.newVar());
      s_.addClause(~g, x);
      s_.addClause(~g, y);
      s_.addClause(g, ~x, ~y);
      frames_[k][v] = g;
    }
  }
  aiger_record *r_;
  Minisat::Solver &s_;
  std::vector<std::vector<Minisat::Lit>> frames_;
  Minisat::Lit t_ = Minisat::lit_Undef;
};

inline unsigned bad_literal(aiger_record *r, unsigned prop) {
  if (r->num_bad) return r->bad[prop].lit;
  return r->outputs[prop].lit;
}

inline void add_init(aiger_record *r, Minisat::Solver &s, Frames &f) {
  for (unsigned i = 0; i < r->num_latches; i++) {
    const aiger_symbol &l = r->latches[i];
    if (l.reset == 0) s.addClause(~f.lit(l.lit, 0));
    if (l.reset == 1) s.addClause(f.lit(l.lit, 0));
  }
}

inline void add_constraints(aiger_record *r, Minisat::Solver &s, Frames &f, unsigned k) {
  for (unsigned i = 0; i < r->num_constraints; i++) s.addClause(f.lit(r->constraints[i].lit, k));
}

// Parses an ostrel witness array into a loop index and lists of literals.
inline int split_witness(const int32_t *w, bool lasso, std::vector<std::vector<unsigned>> &lists) {
  size_t i = 0;
  int loop = -1;
  if (lasso) loop = w[i++];
  while (w[i] != 0) {
    lists.emplace_back();
    for (; w[i] != 0; i++)
      if (w[i] != 1) lists.back().push_back(unsigned(w[i]));
    i++;
  }
  return loop;
}

// A safety counterexample replays when every execution that agrees with its
// steps (some does) meets the constraints at every step and ends in a bad
// state: a value the trace leaves out must not matter, since whoever replays
// it (a simulator with unknown values, say) cannot choose it.
inline bool replay_safety(aiger_record *r, unsigned prop, const std::vector<std::vector<unsigned>> &steps) {
  if (steps.empty()) return false;
  const unsigned last = unsigned(steps.size() - 1);
  auto agreeing = [&](Minisat::Solver &s, Frames &f) {
    add_init(r, s, f);
    for (unsigned k = 0; k < steps.size(); k++)
      for (unsigned l : steps[k]) s.addClause(f.lit(l, k));
  };
  {
    Minisat::Solver s;
    Frames f(r, s);
    agreeing(s, f);
    for (unsigned k = 0; k <= last; k++) add_constraints(r, s, f, k);
    s.addClause(f.lit(bad_literal(r, prop), last));
    if (!s.solve()) return false;
  }
  Minisat::Solver s;
  Frames f(r, s);
  agreeing(s, f);
  Minisat::vec<Minisat::Lit> escape;
  escape.push(~f.lit(bad_literal(r, prop), last));
  for (unsigned k = 0; k <= last; k++)
    for (unsigned i = 0; i < r->num_constraints; i++) escape.push(~f.lit(r->constraints[i].lit, k));
  s.addClause(escape);
  return !s.solve();
}

// A lasso of n steps looping back to step j replays when an execution agrees
// with the steps, the state after step n-1 equals the state of step j, and
// every justice literal of the property and every fairness literal holds at
// some step of the loop.
inline bool replay_lasso(aiger_record *r, unsigned justice, int loop,
                         const std::vector<std::vector<unsigned>> &steps) {
  unsigned n = unsigned(steps.size());
  if (loop < 0 || unsigned(loop) >= n) return false;
  Minisat::Solver s;
  Frames f(r, s);
  add_init(r, s, f);
  for (unsigned k = 0; k < n; k++) {
    add_constraints(r, s, f, k);
    for (unsigned l : steps[k]) s.addClause(f.lit(l, k));
  }
  for (unsigned i = 0; i < r->num_latches; i++) {
    Minisat::Lit a = f.lit(r->latches[i].lit, n), b = f.lit(r->latches[i].lit, unsigned(loop));
    s.addClause(~a, b);
    s.addClause(a, ~b);
  }
  std::vector<unsigned> conds(r->justice[justice].lits, r->justice[justice].lits + r->justice[justice].size);
  for (unsigned i = 0; i < r->num_fairness; i++) conds.push_back(r->fairness[i].lit);
  for (unsigned c : conds) {
    Minisat::vec<Minisat::Lit> any;
    for (unsigned k = unsigned(loop); k < n; k++) any.push(f.lit(c, k));
    s.addClause(any);
  }
  return s.solve();
}

// Checks that the clauses (AIGER literals over latches) hold initially, are
// inductive under the transition relation and constraints, and exclude every
// bad state of the property.
inline bool check_invariant(aiger_record *r, unsigned prop, const std::vector<std::vector<unsigned>> &clauses,
                            const char **why = nullptr) {
  auto add_inv = [&](Minisat::Solver &s, Frames &f, unsigned k) {
    for (const auto &c : clauses) {
      Minisat::vec<Minisat::Lit> cl;
      for (unsigned l : c) cl.push(f.lit(l, k));
      s.addClause(cl);
    }
  };
  auto some_false = [&](Minisat::Solver &s, Frames &f, unsigned k) {
    Minisat::vec<Minisat::Lit> sel;
    for (const auto &c : clauses) {
      Minisat::Lit a = Minisat::mkLit(s.newVar());
      sel.push(a);
      for (unsigned l : c) s.addClause(~a, ~f.lit(l, k));
    }
    s.addClause(sel);
  };
  {
    Minisat::Solver s;
    Frames f(r, s);
    add_init(r, s, f);
    add_constraints(r, s, f, 0);
    some_false(s, f, 0);
    if (!clauses.empty() && s.solve()) {
      if (why) *why = "not initial";
      return false;
    }
  }
  {
    Minisat::Solver s;
    Frames f(r, s);
    add_inv(s, f, 0);
    add_constraints(r, s, f, 0);
    add_constraints(r, s, f, 1);
    some_false(s, f, 1);
    if (!clauses.empty() && s.solve()) {
      if (why) *why = "not inductive";
      return false;
    }
  }
  {
    Minisat::Solver s;
    Frames f(r, s);
    add_inv(s, f, 0);
    add_constraints(r, s, f, 0);
    s.addClause(f.lit(bad_literal(r, prop), 0));
    if (s.solve()) {
      if (why) *why = "not strong enough";
      return false;
    }
  }
  return true;
}

}  // namespace witness_check
