// The polarity-aware conversion. A vertex gets a CNF variable of its own
// only when it is met more than once in a polarity; otherwise its clause
// sets are multiplied into its fathers' through clause graphs, with an
// auxiliary variable as soon as a product would grow past a small bound.
//
// Pass 1 counts, per vertex, how often it is needed positively and
// negatively (a son of an IFF, and the condition of an ITE, are needed in
// both polarities). Pass 2 builds, bottom up, the positive graph (clauses
// that make a literal imply the vertex) and the negative graph (the
// complement) of every vertex, collecting definitions of shared vertices and
// auxiliary variables on a root graph. Pass 3 frees the per-vertex records.
#include <cstdlib>

#include "core/rbc/rbc_cnf_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/alloc.h"

namespace {

struct Record {
  int neg = 0;
  int pos = 0;
  bool pending = true;
  Clg* posG = nullptr;
  Clg* negG = nullptr;
  Clg* saved = nullptr;  // the condition's positive graph, ITE only
};

inline Record* rec(DagVertex* v) { return static_cast<Record*>(v->gRef); }

/* ---- pass 1: polarity counting ---- */
struct CountData {
  int pd;
  int both;
};

int count_set(DagVertex* v, void* data, int sign) {
  CountData* d = static_cast<CountData*>(data);
  const int p = sign ? -d->pd : d->pd;
  Record* r = rec(v);
  int answer;
  if (r == nullptr) {
    r = new Record();
    v->gRef = r;
    v->iRef = v->symbol == RBCIFF ? 0 : p;
    answer = -1;
  } else if (v->symbol == RBCIFF) {
    const bool enter = (p > 0 && r->pos == 0) || (p < 0 && r->neg == 0) || (p == 0 && (r->pos == 0 || r->neg == 0));
    answer = enter ? -1 : 1;
  } else if (p == 0) {
    if (r->pos > 0 && r->neg > 0) answer = 1;
    else {
      v->iRef = r->pos > 0 ? -1 : 1;
      answer = -1;
    }
  } else if (p > 0) {
    if (r->pos > 0) answer = 1;
    else {
      v->iRef = 1;
      answer = -1;
    }
  } else {
    if (r->neg > 0) answer = 1;
    else {
      v->iRef = -1;
      answer = -1;
    }
  }
  if (d->both) {
    r->pos += 2;
    r->neg += 2;
  } else if (p > 0) {
    ++r->pos;
  } else if (p < 0) {
    ++r->neg;
  } else {
    ++r->pos;
    ++r->neg;
  }
  /* The marker below the range of polarities tells first_visit that the
     sons are needed in both polarities (IFF) or that the condition is (ITE). */
  if (answer == -1 && ((v->symbol == RBCIFF && d->pd == 0) || v->symbol == RBCITE)) v->iRef -= 10;
  return answer;
}

void count_next_son(DagVertex* v, void* data, int) {
  CountData* d = static_cast<CountData*>(data);
  int r = v->iRef;
  if (r >= -1) {
    d->pd = r;
    d->both = 0;
  } else if (v->symbol == RBCIFF) {
    d->pd = 0;
    d->both = 1;
  } else if (v->symbol == RBCITE) {
    r += 10;
    v->iRef = r;
    d->pd = 0;
    if (r == 0) d->both = 1;
  }
}
void count_last(DagVertex*, void*, int) {}

/* ---- pass 2: clause graphs ---- */
struct GraphData {
  RbcManager* m;
  ClgManager* cm;
  int maxvar;
  Clg* root;
  Slist* vars;
  Clg* P;
  Clg* N;
};

int new_aux(GraphData* d) { return Rbc_GetCnfVar(d->m, Rbc_AuxMarker(), &d->maxvar); }

bool worth_sharing(const Clg* x, const Clg* y) {
  const int a = Clg_Size(x), b = Clg_Size(y);
  const int lo = a < b ? a : b, hi = a < b ? b : a;
  return lo >= 2 && hi >= 3;
}

/* Replaces g by a fresh literal c with the definition c -> g (or, in the
   complemented form, !c -> g) added to the root graph. */
void replace(GraphData* d, Clg*& g, bool complemented) {
  const int c = new_aux(d);
  d->root = Clg_Conj(d->cm, d->root, Clg_Disj(d->cm, Clg_Lit(d->cm, complemented ? c : -c), g));
  g = Clg_Lit(d->cm, complemented ? -c : c);
}

/* share(X, Y): the larger operand (the first on a tie) is replaced. */
void share(GraphData* d, Clg*& x, Clg*& y) {
  if (!worth_sharing(x, y)) return;
  if (Clg_Size(x) >= Clg_Size(y)) replace(d, x, false);
  else replace(d, y, false);
}

/* The IFF variant: the member of the chosen son is replaced. */
void share_son(GraphData* d, Clg*& first, Clg*& last, bool firstChosen, bool complemented) {
  if (!worth_sharing(first, last)) return;
  replace(d, firstChosen ? first : last, complemented);
}

int graph_set(DagVertex* v, void* data, int sign) {
  Record* r = rec(v);
  if (r->pending) return -1;
  GraphData* d = static_cast<GraphData*>(data);
  d->P = sign ? r->negG : r->posG;
  d->N = sign ? r->posG : r->negG;
  return 1;
}

void graph_first(DagVertex*, void*, int) {}

void graph_back(DagVertex* v, void* data, int) {
  GraphData* d = static_cast<GraphData*>(data);
  Record* r = rec(v);
  if (r->posG == nullptr && r->negG == nullptr) {
    r->posG = d->P;
    r->negG = d->N;
  } else if (v->symbol == RBCITE && r->saved == nullptr) {
    /* after the then son: keep c, make (!c | t) and (!c | !t) */
    r->saved = r->posG;
    Clg* notC = r->negG;
    if (r->pos > 0) {
      share(d, notC, d->P);
      r->posG = Clg_Disj(d->cm, notC, d->P);
    } else {
      r->posG = nullptr;
    }
    if (r->neg > 0) {
      share(d, notC, d->N);
      r->negG = Clg_Disj(d->cm, notC, d->N);
    } else {
      r->negG = nullptr;
    }
  }
}

void rbcCnf(DagVertex* v, void* data, int sign) {
  GraphData* d = static_cast<GraphData*>(data);
  ClgManager* cm = d->cm;
  Record* r = rec(v);
  Clg* P1 = r->posG;
  Clg* N1 = r->negG;
  Clg* P2 = d->P;
  Clg* N2 = d->N;
  Clg* h = nullptr;
  Clg* l = nullptr;
  int dv = 0;
  if (r->pos > 1 || r->neg > 1 || v->symbol == RBCVAR) dv = Rbc_GetCnfVar(d->m, v, &d->maxvar);
  switch (v->symbol) {
    case RBCVAR:
      Slist_push(d->vars, reinterpret_cast<void*>(static_cast<intptr_t>(dv)));
      if (r->pos >= 1) h = Clg_Lit(cm, dv);
      if (r->neg >= 1) l = Clg_Lit(cm, -dv);
      break;
    case RBCAND:
      if (r->pos >= 1) h = Clg_Conj(cm, P1, P2);
      if (r->neg >= 1) {
        share(d, N1, N2);
        l = Clg_Disj(cm, N1, N2);
      }
      break;
    case RBCIFF: {
      const bool firstChosen = Clg_Size(P1) + Clg_Size(N1) >= Clg_Size(P2) + Clg_Size(N2);
      if (r->pos >= 1) {
        share_son(d, N1, P2, firstChosen, false);
        share_son(d, P1, N2, firstChosen, true);
        h = Clg_Conj(cm, Clg_Disj(cm, N1, P2), Clg_Disj(cm, P1, N2));
      }
      if (r->neg >= 1) {
        share_son(d, P1, P2, firstChosen, false);
        share_son(d, N1, N2, firstChosen, true);
        l = Clg_Conj(cm, Clg_Disj(cm, P1, P2), Clg_Disj(cm, N1, N2));
      }
      break;
    }
    case RBCITE: {
      Clg* s = r->saved;
      if (r->pos >= 1) {
        share(d, s, P2);
        h = Clg_Conj(cm, r->posG, Clg_Disj(cm, s, P2));
      }
      s = r->saved;
      if (r->neg >= 1) {
        share(d, s, N2);
        l = Clg_Conj(cm, r->negG, Clg_Disj(cm, s, N2));
      }
      break;
    }
    default:
      ErrorMgr_internal_error(rbc_error_mgr(d->m), "rbcCnf: unexpected node %d\n", v->symbol);
  }
  if (r->pos > 1) {
    d->root = Clg_Conj(cm, d->root, Clg_Disj(cm, Clg_Lit(cm, -dv), h));
    h = Clg_Lit(cm, dv);
  }
  if (r->neg > 1) {
    d->root = Clg_Conj(cm, d->root, Clg_Disj(cm, Clg_Lit(cm, dv), l));
    l = Clg_Lit(cm, -dv);
  }
  r->posG = h;
  r->negG = l;
  d->P = sign ? l : h;
  d->N = sign ? h : l;
  r->pending = false;
}

/* ---- pass 3: cleaning ---- */
int free_set(DagVertex*, void*, int) { return 0; }
void free_first(DagVertex* v, void*, int) {
  delete rec(v);
  v->gRef = nullptr;
  v->iRef = 0;
}
void nop(DagVertex*, void*, int) {}

void push_reversed(void* data, int* lits, int n) {
  if (n <= 0) return;
  int* c = static_cast<int*>(utils_malloc(sizeof(int) * static_cast<size_t>(n + 1)));
  for (int i = 0; i < n; ++i) c[i] = lits[n - 1 - i];
  c[n] = 0;
  Slist_push(static_cast<Slist*>(data), c);
}

const Dag_DfsFunctions kCount = {count_set, count_next_son, count_next_son, count_last};
const Dag_DfsFunctions kGraph = {graph_set, graph_first, graph_back, rbcCnf};
const Dag_DfsFunctions kFree = {free_set, free_first, nop, nop};

}  // namespace

int rbc_cnf_sheridan(RbcManager* m, Rbc* f, int polarity, Slist* clauses, Slist* vars, int* literal) {
  CountData cd{polarity, 0};
  Dag_dfs(f, &kCount, &cd);
  GraphData gd{m, ClgManager_create(), m->maxCnfVariable, nullptr, vars, nullptr, nullptr};
  Dag_dfs(f, &kGraph, &gd);
  const int c = new_aux(&gd);
  if (polarity >= 0) gd.root = Clg_Conj(gd.cm, gd.root, Clg_Disj(gd.cm, Clg_Lit(gd.cm, -c), gd.P));
  if (polarity <= 0) gd.root = Clg_Conj(gd.cm, gd.root, Clg_Disj(gd.cm, Clg_Lit(gd.cm, c), gd.N));
  *literal = c;
  Clg_Extract(m->env, gd.root, CLG_NUSMV, push_reversed, clauses);
  ClgManager_destroy(gd.cm);
  Dag_dfs(f, &kFree, nullptr);
  m->maxCnfVariable = gd.maxvar;
  return gd.maxvar;
}
