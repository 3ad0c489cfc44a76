// Random small models for the cross-checks: the SMV text and the same
// model as an explicit graph (explicit_checker.h). States: x in 0..2 and
// b boolean; an input i chooses among the successors; now and then a
// state has none (a deadlock).
#pragma once

#include <random>
#include <sstream>
#include <string>

#include "tests/core/ltl/explicit_checker.h"

namespace random_models {

/* States: x in 0..2 (two bits, one pattern unused) and b boolean; an input
   i chooses among the successors. */
inline const int kStates = 6;
inline int sx(int s) { return s / 2; }
inline bool sb(int s) { return s % 2 == 1; }
inline std::string state_text(int s, const char* nx = "x", const char* nb = "b") {
  return std::string("(") + nx + " = " + std::to_string(sx(s)) + " & " + (sb(s) ? "" : "!") + nb + ")";
}

/* The atoms of the random formulas. */
inline const char* const kAtoms[] = {"x = 0", "x = 1", "x = 2", "b", "x < 2"};
inline bool atom_holds(int a, int s) {
  switch (a) {
    case 0: return sx(s) == 0;
    case 1: return sx(s) == 1;
    case 2: return sx(s) == 2;
    case 3: return sb(s);
    default: return sx(s) < 2;
  }
}

struct RandomModel {
  ExplicitModel m;
  std::string text;
};

inline RandomModel random_model(std::mt19937& rng, bool with_compassion) {
  RandomModel r;
  ExplicitModel& m = r.m;
  m.n = kStates;
  m.succ.assign(kStates, {});
  m.init.assign(kStates, false);
  std::uniform_int_distribution<int> st(0, kStates - 1), coin(0, 99);
  std::ostringstream trans;
  bool first = true;
  for (int s = 0; s < kStates; ++s) {
    for (int i = 0; i < 2; ++i) {
      /* Mostly one or two successors; now and then none (a deadlock). */
      const int k = coin(rng) < 6 ? 0 : (coin(rng) < 60 ? 1 : 2);
      for (int j = 0; j < k; ++j) {
        const int t = st(rng);
        m.succ[s].insert(t);
        trans << (first ? "" : " | ") << "(" << state_text(s) << " & " << (i ? "i" : "!i") << " & "
              << state_text(t, "next(x)", "next(b)") << ")";
        first = false;
      }
    }
  }
  std::ostringstream init;
  first = true;
  for (int s = 0; s < kStates; ++s) {
    if (coin(rng) < 30 || (s == kStates - 1 && first)) {
      m.init[s] = true;
      init << (first ? "" : " | ") << state_text(s);
      first = false;
    }
  }
  std::ostringstream fairness;
  const int njust = coin(rng) % 3;
  for (int j = 0; j < njust; ++j) {
    const int a = coin(rng) % 5;
    const bool neg = coin(rng) < 50;
    std::vector<bool> set(kStates);
    for (int s = 0; s < kStates; ++s) set[s] = atom_holds(a, s) != neg;
    m.justice.push_back(set);
    fairness << "JUSTICE " << (neg ? "!(" : "(") << kAtoms[a] << ")\n";
  }
  if (with_compassion && coin(rng) < 60) {
    const int a = coin(rng) % 5, c = coin(rng) % 5;
    std::vector<bool> p(kStates), q(kStates);
    for (int s = 0; s < kStates; ++s) {
      p[s] = atom_holds(a, s);
      q[s] = !atom_holds(c, s);
    }
    m.compassion.push_back({p, q});
    fairness << "COMPASSION (" << kAtoms[a] << ", !(" << kAtoms[c] << "))\n";
  }
  r.text = "MODULE main\nVAR x : 0..2; b : boolean;\nIVAR i : boolean;\nINIT " + init.str() + "\nTRANS " +
           (trans.str().empty() ? std::string("FALSE") : trans.str()) + "\n" + fairness.str();
  return r;
}

/* Whether the atom holds in every reachable state. */
inline bool invariant_holds(const ExplicitModel& m, int atom) {
  auto reach = m.reachable();
  for (int s = 0; s < m.n; ++s)
    if (reach[s] && !atom_holds(atom, s)) return false;
  return true;
}

}  // namespace random_models
