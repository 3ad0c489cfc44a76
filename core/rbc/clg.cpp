// Clause graphs: a CNF kept as a tree of conjunctions and disjunctions over
// literals, so that products of clause sets are expanded only when written.
#include <cstdlib>
#include <vector>

#include "core/rbc/rbc_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

struct Clg {
  int label;  // CLG_CONJ, CLG_DISJ, or the literal of a leaf
  int size;
  Clg* left;
  Clg* right;
};

struct ClgManager {
  std::vector<Clg*> made;
};

namespace {

Clg* make(ClgManager* cm, int label, int size, Clg* l, Clg* r) {
  if (cm->made.capacity() == 0) cm->made.reserve(4096);
  Clg* g = new Clg{label, size, l, r};
  cm->made.push_back(g);
  return g;
}

/* Sizes count clauses; a product that would leave int32 saturates, which
   only changes when an auxiliary variable is introduced. */
int mul_sat(int a, int b) {
  const long long p = static_cast<long long>(a) * b;
  return p > 0x7fffffff ? 0x7fffffff : static_cast<int>(p);
}
int add_sat(int a, int b) {
  const long long p = static_cast<long long>(a) + b;
  return p > 0x7fffffff ? 0x7fffffff : static_cast<int>(p);
}

}  // namespace

ClgManager* ClgManager_create() { return new ClgManager(); }

void ClgManager_destroy(ClgManager* cm) {
  for (Clg* g : cm->made) delete g;
  delete cm;
}

Clg* Clg_Lit(ClgManager* cm, int literal) { return make(cm, literal, 1, nullptr, nullptr); }

Clg* Clg_Conj(ClgManager* cm, Clg* a, Clg* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return make(cm, CLG_CONJ, add_sat(a->size, b->size), a, b);
}

Clg* Clg_Disj(ClgManager* cm, Clg* a, Clg* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return make(cm, CLG_DISJ, mul_sat(a->size, b->size), a, b);
}

int Clg_Size(const Clg* g) { return g == nullptr ? 0 : g->size; }

/* Expansion with an explicit stack. Each entry carries the graphs still to
   be OR-ed into the clause as a shared (persistent) list, so sibling
   entries share their tails instead of copying them. */
void Clg_Extract(VamorEnv* env, Clg* g, int mode, Clg_Sink sink, void* data) {
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  struct Pending {
    Clg* g;
    int next;  // index of the rest of the list, -1 for empty
  };
  struct Entry {
    Clg* g;
    int pending;
    int len;
  };
  std::vector<Pending> lists;
  std::vector<Entry> stack;
  stack.reserve(10);
  std::vector<int> clause(256);
  stack.push_back({g, -1, 0});
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    Clg* x = e.g;
    if (x == nullptr) continue;
    if (x->left != nullptr || x->right != nullptr) {
      if (x->label == CLG_CONJ) {
        stack.push_back({x->right, e.pending, e.len});
        stack.push_back({x->left, e.pending, e.len});
      } else if (x->label == CLG_DISJ) {
        const bool leftSmaller = Clg_Size(x->left) < Clg_Size(x->right);
        Clg* smaller = leftSmaller ? x->left : x->right;
        Clg* larger = leftSmaller ? x->right : x->left;
        lists.push_back({larger, e.pending});
        stack.push_back({smaller, static_cast<int>(lists.size()) - 1, e.len});
      } else {
        ErrorMgr_internal_error(errmgr, "Clg_Extract: Nonsense clause graph vertex\n");
      }
      continue;
    }
    int v, t;
    const int lit = x->label;
    if (mode == CLG_DIMACS || mode == CLG_NUSMV) {
      v = lit;
      t = -lit;
    } else if (mode == CLG_ZCHAFF) {
      v = lit >= 0 ? 2 * lit : 2 * -lit + 1;
      t = lit >= 0 ? 2 * lit + 1 : 2 * -lit;
    } else {
      ErrorMgr_internal_error(errmgr, "Clg_Extract: Bad extract type\n");
    }
    int len = e.len;
    bool tautology = false, present = false;
    for (int i = 0; i < len; ++i) {
      if (clause[static_cast<size_t>(i)] == t) tautology = true;
      if (clause[static_cast<size_t>(i)] == v) present = true;
    }
    if (tautology) continue;
    if (!present) {
      if (static_cast<size_t>(len + 1) >= clause.size()) clause.resize(clause.size() * 2);
      clause[static_cast<size_t>(len)] = v;
      ++len;
    }
    if (e.pending >= 0) {
      const Pending& p = lists[static_cast<size_t>(e.pending)];
      stack.push_back({p.g, p.next, len});
    } else {
      sink(data, clause.data(), len);
    }
  }
}
