// A small explicit-state model checker, the independent judge of the BDD
// engines in the random cross-check: states are numbered, transitions are
// listed, and fairness (justice sets, compassion pairs) is decided on the
// strongly connected components of the graph.
#pragma once

#include <functional>
#include <set>
#include <vector>

struct ExplicitModel {
  int n = 0;                              // states 0..n-1
  std::vector<std::set<int>> succ;        // successors over all inputs
  std::vector<bool> init;
  std::vector<std::vector<bool>> justice;
  std::vector<std::pair<std::vector<bool>, std::vector<bool>>> compassion;

  typedef std::vector<bool> Set;

  Set none() const { return Set(n, false); }
  Set all() const { return Set(n, true); }

  /* Strongly connected components of the graph restricted to `allowed`
     (Tarjan), each as a list of states. */
  std::vector<std::vector<int>> sccs(const Set& allowed) const {
    std::vector<int> index(n, -1), low(n, 0);
    std::vector<bool> on(n, false);
    std::vector<int> stack;
    std::vector<std::vector<int>> out;
    int counter = 0;
    std::function<void(int)> visit = [&](int v) {
      index[v] = low[v] = counter++;
      stack.push_back(v);
      on[v] = true;
      for (int w : succ[v]) {
        if (!allowed[w]) continue;
        if (index[w] < 0) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on[w]) {
          low[v] = std::min(low[v], index[w]);
        }
      }
      if (low[v] == index[v]) {
        std::vector<int> c;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          on[w] = false;
          c.push_back(w);
        } while (w != v);
        out.push_back(c);
      }
    };
    for (int v = 0; v < n; ++v)
      if (allowed[v] && index[v] < 0) visit(v);
    return out;
  }

  /* Whether the component (inside `allowed`) holds a cycle visiting every
     justice set and, when asked, fair for every compassion pair. */
  bool fair_component(const std::vector<int>& c, const Set& allowed, bool use_compassion) const {
    Set in = none();
    for (int v : c) in[v] = true;
    bool cyclic = c.size() > 1;
    for (int v : c)
      if (succ[v].count(v) != 0) cyclic = true;
    if (!cyclic) return false;
    for (const Set& j : justice) {
      bool meets = false;
      for (int v : c) meets = meets || j[v];
      if (!meets) return false;
    }
    if (!use_compassion) return true;
    for (const auto& [p, q] : compassion) {
      bool meets_q = false;
      for (int v : c) meets_q = meets_q || q[v];
      if (meets_q) continue;
      /* Without q the cycle must avoid p: retry inside the component
         without its p-states. */
      Set sub = none();
      bool dropped = false;
      for (int v : c) {
        sub[v] = allowed[v] && !p[v];
        dropped = dropped || p[v];
      }
      if (!dropped) continue;
      for (const auto& d : sccs(sub))
        if (fair_component(d, sub, true)) return true;
      return false;
    }
    return true;
  }

  /* States inside `allowed` with a fair path staying inside `allowed`. */
  Set fair_within(const Set& allowed, bool use_compassion) const {
    Set target = none();
    for (const auto& c : sccs(allowed))
      if (fair_component(c, allowed, use_compassion))
        for (int v : c) target[v] = true;
    /* Backward closure inside `allowed`. */
    bool changed = true;
    while (changed) {
      changed = false;
      for (int v = 0; v < n; ++v) {
        if (!allowed[v] || target[v]) continue;
        for (int w : succ[v])
          if (target[w]) {
            target[v] = true;
            changed = true;
            break;
          }
      }
    }
    return target;
  }

  Set fair() const { return fair_within(all(), false); }

  Set ex(const Set& f) const {
    Set fairs = fair(), r = none();
    for (int v = 0; v < n; ++v)
      for (int w : succ[v]) r[v] = r[v] || (f[w] && fairs[w]);
    return r;
  }
  Set eu(const Set& f, const Set& g) const {
    Set fairs = fair(), z = none();
    for (int v = 0; v < n; ++v) z[v] = g[v] && fairs[v];
    for (bool changed = true; changed;) {
      changed = false;
      Set e = ex(z);
      for (int v = 0; v < n; ++v)
        if (!z[v] && f[v] && e[v]) z[v] = changed = true;
    }
    return z;
  }
  Set eg(const Set& f) const { return fair_within(f, false); }

  std::vector<bool> reachable() const {
    Set r = init;
    for (bool changed = true; changed;) {
      changed = false;
      for (int v = 0; v < n; ++v)
        if (r[v])
          for (int w : succ[v])
            if (!r[w]) r[w] = changed = true;
    }
    return r;
  }
};

/* LTL formulas over state predicates, evaluated on lassos. */
struct Ltl {
  enum Op { ATOM, NOT, AND, OR, X, F, G, U } op;
  int atom = 0;  // index into the predicate table
  int a = -1, b = -1;  // operands (indices into the formula pool)
};

/* Truth of formula `root` at position 0 of the lasso states[0..k-1] whose
   last state steps back to position `loop`. */
inline bool ltl_holds(const std::vector<Ltl>& pool, int root, const std::vector<int>& states, int loop,
                      const std::function<bool(int atom, int state)>& pred) {
  const int k = static_cast<int>(states.size());
  auto next = [&](int i) { return i + 1 < k ? i + 1 : loop; };
  std::function<std::vector<bool>(int)> eval = [&](int f) -> std::vector<bool> {
    const Ltl& n = pool[f];
    std::vector<bool> r(k);
    switch (n.op) {
      case Ltl::ATOM:
        for (int i = 0; i < k; ++i) r[i] = pred(n.atom, states[i]);
        return r;
      case Ltl::NOT: {
        auto a = eval(n.a);
        for (int i = 0; i < k; ++i) r[i] = !a[i];
        return r;
      }
      case Ltl::AND:
      case Ltl::OR: {
        auto a = eval(n.a), b = eval(n.b);
        for (int i = 0; i < k; ++i) r[i] = n.op == Ltl::AND ? (a[i] && b[i]) : (a[i] || b[i]);
        return r;
      }
      case Ltl::X: {
        auto a = eval(n.a);
        for (int i = 0; i < k; ++i) r[i] = a[next(i)];
        return r;
      }
      default: {
        /* F a = TRUE U a, G a = NOT F NOT a, a U b: least fixpoints. */
        std::vector<bool> a(k, true), b;
        if (n.op == Ltl::U) {
          a = eval(n.a);
          b = eval(n.b);
        } else {
          b = eval(n.a);
          if (n.op == Ltl::G)
            for (int i = 0; i < k; ++i) b[i] = !b[i];
        }
        std::vector<bool> z(k, false);
        for (int round = 0; round <= k; ++round)
          for (int i = k - 1; i >= 0; --i) z[i] = b[i] || (a[i] && z[next(i)]);
        if (n.op == Ltl::G)
          for (int i = 0; i < k; ++i) z[i] = !z[i];
        return z;
      }
    }
  };
  return eval(root)[0];
}
