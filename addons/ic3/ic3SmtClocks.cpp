// Clocks that only count elapsed time, taken out of the IC3 transition system.
#include "addons/ic3/ic3SmtClocks.h"

#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// A linear sum over solver constants plus a constant, ordered by term id
// so that rebuilt atoms do not depend on addresses.
struct Linear {
  std::map<size_t, std::pair<drev_term, mpq_class>> coef;
  mpq_class constant;
};

bool number_of(drev_env e, drev_term t, mpq_class* out) {
  mpq_t v;
  mpq_init(v);
  const bool ok = drev_term_to_number(e, t, v) == 0;
  if (ok) *out = mpq_class(v);
  mpq_clear(v);
  return ok;
}

// Adds `factor` times the term to `out`; false when the term is not a
// linear combination of constants and numbers.
bool linearize(drev_env e, drev_term t, const mpq_class& factor, Linear* out) {
  mpq_class v;
  if (drev_term_is_number(e, t)) {
    if (!number_of(e, t, &v)) return false;
    out->constant += factor * v;
    return true;
  }
  if (drev_term_is_constant(e, t)) {
    auto& slot = out->coef[drev_term_id(t)];
    slot.first = t;
    slot.second += factor;
    return true;
  }
  if (drev_term_is_plus(e, t)) {
    for (size_t i = 0; i < drev_term_arity(t); ++i)
      if (!linearize(e, drev_term_get_arg(t, i), factor, out)) return false;
    return true;
  }
  if (drev_term_is_times(e, t) && drev_term_arity(t) == 2) {
    drev_term a = drev_term_get_arg(t, 0), b = drev_term_get_arg(t, 1);
    if (drev_term_is_number(e, a) && number_of(e, a, &v)) return linearize(e, b, factor * v, out);
    if (drev_term_is_number(e, b) && number_of(e, b, &v)) return linearize(e, a, factor * v, out);
  }
  return false;
}

bool is_real(drev_env e, drev_term t) { return drev_type_equals(drev_term_get_type(t), drev_get_rational_type(e)) != 0; }

// An atom over reals: a <= b or a = b.
bool is_arith_atom(drev_env e, drev_term t) {
  if (!drev_term_is_leq(e, t) && !drev_term_is_equal(e, t)) return false;
  return drev_term_arity(t) == 2 && is_real(e, drev_term_get_arg(t, 0));
}

// The Boolean structure the analysis and the rewriting look through.
bool is_connective(drev_env e, drev_term t) {
  return drev_term_is_and(e, t) || drev_term_is_or(e, t) || drev_term_is_not(e, t) || drev_term_is_iff(e, t) ||
         (drev_term_is_equal(e, t) && drev_term_arity(t) == 2 && !is_real(e, drev_term_get_arg(t, 0)));
}

// The linear form a - b of an atom a op b.
bool atom_form(drev_env e, drev_term atom, Linear* out) {
  return linearize(e, drev_term_get_arg(atom, 0), 1, out) && linearize(e, drev_term_get_arg(atom, 1), -1, out);
}

void conjuncts(drev_env e, drev_term t, std::vector<drev_term>* out) {
  if (drev_term_is_and(e, t)) {
    for (size_t i = 0; i < drev_term_arity(t); ++i) conjuncts(e, drev_term_get_arg(t, i), out);
  } else if (!drev_term_is_true(e, t)) {
    out->push_back(t);
  }
}

drev_term number_term(drev_env e, const mpq_class& q) { return drev_make_number(e, q.get_str().c_str()); }

// The candidates' bookkeeping: which term is the current or next copy of
// which candidate, and which candidates a term mentions.
class Candidates {
 public:
  Candidates(drev_env e, const std::vector<std::pair<drev_term, drev_term>>& state, const std::vector<bool>& real)
      : e_(e) {
    for (size_t i = 0; i < state.size(); ++i) {
      if (!real[i]) continue;
      const int k = static_cast<int>(index_.size());
      index_.push_back(i);
      cur_[drev_term_id(state[i].first)] = k;
      next_[drev_term_id(state[i].second)] = k;
    }
    bad_.assign(index_.size(), false);
  }

  size_t count() const { return index_.size(); }
  size_t state_index(int k) const { return index_[k]; }
  int cur(drev_term t) const { return find(cur_, t); }
  int next(drev_term t) const { return find(next_, t); }
  bool bad(int k) const { return bad_[k]; }
  void set_bad(int k) { bad_[k] = true; }

  // Marks every candidate the term mentions.
  void spoil(drev_term t) {
    if (!spoiled_.insert(drev_term_id(t)).second) return;
    int k = cur(t);
    if (k < 0) k = next(t);
    if (k >= 0) bad_[k] = true;
    for (size_t i = 0; i < drev_term_arity(t); ++i) spoil(drev_term_get_arg(t, i));
  }

  // The transition formula reads a candidate only through next - cur.
  void check_trans(drev_term t) {
    if (!seen_.insert(drev_term_id(t)).second) return;
    if (is_arith_atom(e_, t)) {
      Linear form;
      if (!atom_form(e_, t, &form)) return spoil(t);
      std::vector<mpq_class> c0(count()), c1(count());
      for (const auto& [id, entry] : form.coef) {
        if (int k = cur(entry.first); k >= 0) c0[k] += entry.second;
        if (int k = next(entry.first); k >= 0) c1[k] += entry.second;
      }
      for (size_t k = 0; k < count(); ++k)
        if (c0[k] + c1[k] != 0) bad_[k] = true;
      return;
    }
    if (!is_connective(e_, t)) return spoil(t);
    for (size_t i = 0; i < drev_term_arity(t); ++i) check_trans(drev_term_get_arg(t, i));
  }

 private:
  static int find(const std::unordered_map<size_t, int>& m, drev_term t) {
    auto it = m.find(drev_term_id(t));
    return it == m.end() ? -1 : it->second;
  }

  drev_env e_;
  std::vector<size_t> index_;  // candidate -> state variable
  std::unordered_map<size_t, int> cur_, next_;
  std::vector<bool> bad_;
  std::unordered_set<size_t> spoiled_, seen_;
};

// The transition formula with each kept clock's next - cur replaced by its
// step input (the current copy cancels out of every atom).
class StepRewriter {
 public:
  StepRewriter(drev_env e, const Candidates& cands, const std::vector<int>& kept_step)
      : e_(e), cands_(cands), steps_(kept_step) {}
  void set_step(int k, drev_term step) { step_[k] = step; }

  drev_term rewrite(drev_term t) {
    auto it = memo_.find(drev_term_id(t));
    if (it != memo_.end()) return it->second;
    drev_term r = t;
    if (is_arith_atom(e_, t)) {
      r = rewrite_atom(t);
    } else if (is_connective(e_, t)) {
      std::vector<drev_term> args;
      bool changed = false;
      for (size_t i = 0; i < drev_term_arity(t); ++i) {
        args.push_back(rewrite(drev_term_get_arg(t, i)));
        changed |= args.back().impl != drev_term_get_arg(t, i).impl;
      }
      if (changed) r = rebuild(t, args);
    }
    memo_.emplace(drev_term_id(t), r);
    return r;
  }

 private:
  bool kept(int k) const { return k >= 0 && steps_[k] >= 0; }

  drev_term rewrite_atom(drev_term t) {
    Linear form;
    if (!atom_form(e_, t, &form)) return t;
    bool touched = false;
    for (const auto& [id, entry] : form.coef)
      touched |= kept(cands_.cur(entry.first)) || kept(cands_.next(entry.first));
    if (!touched) return t;
    // Sum of the other variables and of the steps, against the constant.
    drev_term sum{nullptr};
    auto add = [&](drev_term v, const mpq_class& c) {
      if (c == 0) return;
      drev_term m = c == 1 ? v : drev_make_times(e_, number_term(e_, c), v);
      sum = sum.impl == nullptr ? m : drev_make_plus(e_, sum, m);
    };
    std::map<int, mpq_class> step_coef;
    for (const auto& [id, entry] : form.coef) {
      const int kc = cands_.cur(entry.first), kn = cands_.next(entry.first);
      if (kept(kc)) continue;  // cancels against the next copy
      if (kept(kn)) step_coef[kn] += entry.second;
      else add(entry.first, entry.second);
    }
    for (const auto& [k, c] : step_coef) add(step_.at(k), c);
    if (sum.impl == nullptr) sum = number_term(e_, 0);
    drev_term bound = number_term(e_, -form.constant);
    return drev_term_is_leq(e_, t) ? drev_make_leq(e_, sum, bound) : drev_make_equal(e_, sum, bound);
  }

  drev_term rebuild(drev_term t, const std::vector<drev_term>& a) {
    if (drev_term_is_not(e_, t)) return drev_make_not(e_, a[0]);
    drev_term r = a[0];
    for (size_t i = 1; i < a.size(); ++i) {
      if (drev_term_is_and(e_, t)) r = drev_make_and(e_, r, a[i]);
      else if (drev_term_is_or(e_, t)) r = drev_make_or(e_, r, a[i]);
      else if (drev_term_is_iff(e_, t)) r = drev_make_iff(e_, r, a[i]);
      else r = drev_make_equal(e_, r, a[i]);
    }
    return r;
  }

  drev_env e_;
  const Candidates& cands_;
  const std::vector<int>& steps_;  // candidate -> clock index, -1 when kept in the state
  std::map<int, drev_term> step_;
  std::unordered_map<size_t, drev_term> memo_;
};

// A fresh real input named after the clock.
drev_term fresh_step(drev_env e, drev_term cur) {
  char* repr = drev_term_repr(cur);
  std::string base = std::string("__ic3_clock_step.") + (repr != nullptr ? repr : "clock");
  std::free(repr);
  std::string name = base;
  for (int n = 1; !DREV_ERROR_DECL(drev_find_decl(e, name.c_str())); ++n) name = base + "." + std::to_string(n);
  return drev_make_constant(e, drev_declare_function(e, name.c_str(), drev_get_rational_type(e)));
}

}  // namespace

Ic3SmtClocks::Ic3SmtClocks(drev_env env, std::vector<std::pair<drev_term, drev_term>>* state,
                           const std::vector<bool>& real, drev_term* init, drev_term* trans, drev_term property)
    : env_(env) {
  Candidates cands(env, *state, real);
  if (cands.count() == 0) return;
  cands.spoil(property);
  cands.check_trans(*trans);
  // INIT may fix a clock's start by one equality over it alone, or leave
  // it free; anything else ties it to the rest of the state.
  std::vector<drev_term> parts;
  conjuncts(env, *init, &parts);
  std::vector<int> owner(parts.size(), -1);
  std::vector<mpq_class> start(cands.count());
  std::vector<int> start_part(cands.count(), -1);
  for (size_t i = 0; i < parts.size(); ++i) {
    drev_term p = parts[i];
    Linear form;
    if (is_arith_atom(env, p) && drev_term_is_equal(env, p) && atom_form(env, p, &form) && form.coef.size() == 1) {
      const auto& [t, c] = form.coef.begin()->second;
      const int k = cands.cur(t);
      if (k >= 0 && c != 0 && start_part[k] < 0) {
        start[k] = -form.constant / c;
        start_part[k] = static_cast<int>(i);
        owner[i] = k;
        continue;
      }
    }
    cands.spoil(p);
  }
  std::vector<int> clock_of(cands.count(), -1);
  for (size_t k = 0; k < cands.count(); ++k) {
    if (cands.bad(static_cast<int>(k))) continue;
    clock_of[k] = static_cast<int>(clocks_.size());
    const auto& var = (*state)[cands.state_index(static_cast<int>(k))];
    clocks_.push_back(Clock{var.first, var.second, fresh_step(env, var.first), start[k]});
  }
  if (clocks_.empty()) return;
  StepRewriter rw(env, cands, clock_of);
  for (size_t k = 0; k < cands.count(); ++k)
    if (clock_of[k] >= 0) rw.set_step(static_cast<int>(k), clocks_[clock_of[k]].step);
  *trans = rw.rewrite(*trans);
  drev_term new_init = drev_make_true(env);
  for (size_t i = 0; i < parts.size(); ++i)
    if (owner[i] < 0 || clock_of[owner[i]] < 0) new_init = drev_make_and(env, new_init, parts[i]);
  *init = new_init;
  std::vector<std::pair<drev_term, drev_term>> kept;
  std::vector<bool> dropped(state->size(), false);
  for (size_t k = 0; k < cands.count(); ++k)
    if (clock_of[k] >= 0) dropped[cands.state_index(static_cast<int>(k))] = true;
  for (size_t i = 0; i < state->size(); ++i)
    if (!dropped[i]) kept.push_back((*state)[i]);
  *state = std::move(kept);
}

std::vector<drev_term> Ic3SmtClocks::restore_witness(const drev_term* witness) const {
  std::vector<drev_term> out;
  std::vector<mpq_class> value;
  for (const Clock& c : clocks_) value.push_back(c.start);
  size_t i = 0;
  while (witness[i].impl != nullptr) {
    std::vector<mpq_class> step(clocks_.size(), 0);
    for (; witness[i].impl != nullptr; ++i) {
      drev_term t = witness[i];
      bool is_step = false;
      if (drev_term_is_equal(env_, t) && drev_term_arity(t) == 2) {
        for (size_t k = 0; k < clocks_.size() && !is_step; ++k) {
          for (int side = 0; side < 2 && !is_step; ++side) {
            if (drev_term_get_arg(t, side).impl != clocks_[k].step.impl) continue;
            // An input the model left without a number reads as no time.
            mpq_class v;
            if (number_of(env_, drev_term_get_arg(t, 1 - side), &v)) step[k] = v;
            is_step = true;
          }
        }
      }
      if (!is_step) out.push_back(t);
    }
    for (size_t k = 0; k < clocks_.size(); ++k) {
      out.push_back(drev_make_equal(env_, clocks_[k].cur, number_term(env_, value[k])));
      value[k] += step[k];
    }
    out.push_back(drev_term{nullptr});
    ++i;
  }
  out.push_back(drev_term{nullptr});
  return out;
}
