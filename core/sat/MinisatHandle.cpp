// The handle over MiniSat 2.2.1. The library decides polarity per variable
// (a user polarity, else random when asked, else the saved phase) and picks
// variables by activity. Our subclass maps the solver-wide polarity mode
// onto those per-variable settings, and keeps the preferred variables at
// the top of the decision order by giving them the highest activities.
#include "core/sat/MinisatHandle.h"

#include <minisat/simp/SimpSolver.h>

#include <vector>

namespace {

using Minisat::lbool;
using Minisat::Lit;
using Minisat::Var;

class KorlixMinisat : public Minisat::SimpSolver {
 public:
  int polarity_mode = 1;
  std::vector<Var> preferred;

  /* MiniSat branches on mkLit(v, user_pol[v] == l_True) when a user
     polarity is set: l_True asks for the negative literal (false first),
     l_False for the positive one (true first). */
  void apply_polarity(Var v) {
    switch (polarity_mode) {
      case 0:
        user_pol[v] = l_False;
        break;
      case 1:
        user_pol[v] = l_True;
        break;
      default:
        user_pol[v] = l_Undef;
        break;
    }
  }
  void set_mode(int mode) {
    polarity_mode = (mode == 0 || mode == 1 || mode == 3) ? mode : 2;
    rnd_pol = polarity_mode == 3;
    for (Var v = 0; v < nVars(); ++v) apply_polarity(v);
  }
  /* The preferred variables get activities above every other one, the
     first of the list the highest, so the decision heap yields them first
     while they are unassigned. Conflict analysis keeps bumping other
     variables, so after very many conflicts the order is the library's
     own again; re-applied before each solve. */
  void apply_preferred() {
    if (preferred.empty()) return;
    double top = var_inc;
    for (Var v = 0; v < nVars(); ++v)
      if (activity[v] > top) top = activity[v];
    const double n = static_cast<double>(preferred.size());
    if (top * (n + 2) > 1e100) {
      for (Var v = 0; v < nVars(); ++v) activity[v] *= 1e-100;
      var_inc *= 1e-100;
      top *= 1e-100;
    }
    for (size_t i = 0; i < preferred.size(); ++i) {
      const Var v = preferred[i];
      if (v < 0 || v >= nVars()) continue;
      activity[v] = top * (n + 1 - static_cast<double>(i));
      if (order_heap.inHeap(v))
        order_heap.decrease(v);
      else if (decision[v])
        order_heap.insert(v);
    }
  }
};

Lit to_lit(int x) { return x > 0 ? Minisat::mkLit(x - 1) : ~Minisat::mkLit(-x - 1); }

}  // namespace

struct Sat_MinisatHandleRec {
  KorlixMinisat solver;
};

Sat_MinisatHandle Sat_MinisatHandle_create() {
  auto* h = new Sat_MinisatHandleRec;
  h->solver.set_mode(1);
  return h;
}

void Sat_MinisatHandle_delete(Sat_MinisatHandle h) { delete h; }

int Sat_MinisatHandle_new_var(Sat_MinisatHandle h) {
  const Var v = h->solver.newVar(l_Undef, true);
  h->solver.setFrozen(v, true);
  h->solver.apply_polarity(v);
  return v + 1;
}

int Sat_MinisatHandle_num_vars(Sat_MinisatHandle h) { return h->solver.nVars(); }

bool Sat_MinisatHandle_add_clause(Sat_MinisatHandle h, const int* literals, int count) {
  Minisat::vec<Lit> c;
  for (int i = 0; i < count; ++i) c.push(to_lit(literals[i]));
  return h->solver.addClause_(c);
}

int Sat_MinisatHandle_solve_assuming(Sat_MinisatHandle h, int count, const int* literals) {
  if (!h->solver.simplify()) return 0;
  Minisat::vec<Lit> a;
  for (int i = 0; i < count; ++i) a.push(to_lit(literals[i]));
  h->solver.apply_preferred();
  return h->solver.solve(a, true, false) ? 1 : 0;
}

int Sat_MinisatHandle_solve(Sat_MinisatHandle h) {
  h->solver.apply_preferred();
  return h->solver.solve(true, false) ? 1 : 0;
}

bool Sat_MinisatHandle_simplify(Sat_MinisatHandle h) { return h->solver.simplify(); }

int Sat_MinisatHandle_value(Sat_MinisatHandle h, int v) {
  if (v < 1 || v > h->solver.model.size()) return -1;
  return h->solver.model[v - 1] == l_True ? 1 : 0;
}

int Sat_MinisatHandle_num_conflict_lits(Sat_MinisatHandle h) { return h->solver.conflict.size(); }

void Sat_MinisatHandle_conflict_lits(Sat_MinisatHandle h, int* out) {
  const auto& c = h->solver.conflict;
  for (int i = 0; i < c.size(); ++i) {
    const int v = Minisat::var(c[i]) + 1;
    /* the conflict clause holds negated assumptions: give them back as assumed */
    out[i] = Minisat::sign(c[i]) ? v : -v;
  }
}

void Sat_MinisatHandle_set_polarity_mode(Sat_MinisatHandle h, int mode) { h->solver.set_mode(mode); }
int Sat_MinisatHandle_get_polarity_mode(Sat_MinisatHandle h) { return h->solver.polarity_mode; }
void Sat_MinisatHandle_set_random_seed(Sat_MinisatHandle h, double seed) { h->solver.random_seed = seed; }
void Sat_MinisatHandle_add_preferred_var(Sat_MinisatHandle h, int v) { h->solver.preferred.push_back(v); }
void Sat_MinisatHandle_clear_preferred_vars(Sat_MinisatHandle h) { h->solver.preferred.clear(); }
