// CNF numbering of circuit vertices, the conversion entry point and the
// structural ("tseitin") conversion.
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/opt/OptsHandler.h"
#include "core/rbc/rbc_cnf_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/utils/alloc.h"

namespace {

/* Auxiliary CNF variables map to this marker, which is no vertex. */
DagVertex gAuxMarker;

// State of one Dag_dfs run. After a son is finished, cur holds its signed CNF literal, which the
// father's BackVisit reads straight away.
struct TseitinData {
  RbcManager* m;
  Slist* clauses;
  Slist* vars;
  int cur;
};

int* make_clause(std::initializer_list<int> lits) {
  int* c = static_cast<int*>(utils_malloc(sizeof(int) * (lits.size() + 1)));
  size_t k = 0;
  for (int l : lits) c[k++] = l;
  c[k] = 0;
  return c;
}

// Returning 0 lets Dag_dfs enter a vertex once per visit. For a shared vertex reached again no
// other callback of its own runs, so cur must be set here from the number CnfLast left in iRef: 5
// through a complemented edge gives -5.
int cnf_set(DagVertex* v, void* data, int sign) {
  TseitinData* d = static_cast<TseitinData*>(data);
  d->cur = sign ? -v->iRef : v->iRef;
  return 0;
}
// Variables have no sons, so they get no BackVisit and need no list.
void cnf_first(DagVertex* v, void*, int) {
  if (v->symbol != RBCVAR) v->gRef = new std::vector<int>();
}
void cnf_back(DagVertex* v, void* data, int) {
  static_cast<std::vector<int>*>(v->gRef)->push_back(-static_cast<TseitinData*>(data)->cur);
}
// Runs after all sons, so their literals are known. The clauses make a equivalent to the
// uncomplemented vertex: an AND numbered 3 over literals 1 and -2 gives {-3, 1}, {-3, -2} and {-1,
// 2, 3}.
void CnfLast(DagVertex* v, void* data, int sign) {
  TseitinData* d = static_cast<TseitinData*>(data);
  const int a = Rbc_GetCnfVar(d->m, v, &d->m->maxCnfVariable);
  v->iRef = a;
  auto push = [d](int* c) { Slist_push(d->clauses, c); };
  if (v->symbol == RBCVAR) {
    Slist_push(d->vars, reinterpret_cast<void*>(static_cast<intptr_t>(a)));
  } else {
    std::vector<int>* ns = static_cast<std::vector<int>*>(v->gRef);
    /* the list holds the negated son literals */
    const int s1 = -(*ns)[0];
    const int s2 = -(*ns)[1];
    switch (v->symbol) {
      case RBCAND:
        push(make_clause({-a, s1}));
        push(make_clause({-a, s2}));
        push(make_clause({-s1, -s2, a}));
        break;
      case RBCIFF:
        push(make_clause({-a, s1, -s2}));
        push(make_clause({-a, -s1, s2}));
        push(make_clause({s1, s2, a}));
        push(make_clause({-s1, -s2, a}));
        break;
      case RBCITE: {
        const int i = s1, t = s2, e = -(*ns)[2];
        push(make_clause({-a, -i, t}));
        push(make_clause({-a, i, e}));
        push(make_clause({a, -i, -t}));
        push(make_clause({a, i, -e}));
        break;
      }
      default:
        delete ns;
        ErrorMgr_internal_error(rbc_error_mgr(d->m), "CnfLast: unkown RBC symbol");
    }
    delete ns;
    v->gRef = nullptr;
  }
  // The complement mark lives only in the literal's sign, so both polarities of a vertex share one
  // set of clauses.
  d->cur = sign ? -a : a;
}

const Dag_DfsFunctions kTseitinFun = {cnf_set, cnf_first, cnf_back, CnfLast};

// No unit clause is pushed for f itself: the clauses only define the literal, and asserting it is
// left to the caller.
int rbcCnfSimple(RbcManager* m, Rbc* f, Slist* clauses, Slist* vars, int* literal) {
  TseitinData d{m, clauses, vars, 0};
  Dag_dfs(f, &kTseitinFun, &d);
  *literal = d.cur;
  return m->maxCnfVariable;
}

}  // namespace

Rbc* Rbc_AuxMarker() { return &gAuxMarker; }

const char* Rbc_algorithm_name(int code) {
  switch (code) {
    case RBC_TSEITIN_CONVERSION: return "tseitin";
    case RBC_SHERIDAN_CONVERSION: return "sheridan";
    default: return "invalid";
  }
}

int Rbc_algorithm_from_name(const char* name) {
  if (name == nullptr) return RBC_INVALID_CONVERSION;
  if (std::string_view(name) == "tseitin") return RBC_TSEITIN_CONVERSION;
  if (std::string_view(name) == "sheridan") return RBC_SHERIDAN_CONVERSION;
  return RBC_INVALID_CONVERSION;
}

const char* Rbc_algorithm_names() { return "tseitin, sheridan"; }

// Numbers are remembered in the manager, so a vertex keeps its number across conversions. The
// marker is the exception: each call with it takes a fresh number.
int Rbc_GetCnfVar(RbcManager* m, Rbc* vertex, int* maxvar) {
  if (vertex == &gAuxMarker) {
    const int n = ++*maxvar;
    m->cnf2fun[n] = vertex;
    return n;
  }
  auto vi = m->var2cnf.find(vertex);
  if (vi != m->var2cnf.end()) return vi->second;
  auto fi = m->fun2cnf.find(vertex);
  if (fi != m->fun2cnf.end()) return fi->second;
  const int idx = Rbc_VarIndex(vertex);
  // Index 0 cannot keep its own number, because 0 ends a clause. With maxUnchanged at 7, variable
  // 3 stays 3, while variable 9 takes the next free number.
  if (idx > 0 && idx <= m->maxUnchanged) {
    m->var2cnf[vertex] = idx;
    m->cnf2var[idx] = vertex;
    return idx;
  }
  const int n = ++*maxvar;
  m->fun2cnf[vertex] = n;
  m->cnf2fun[n] = vertex;
  return n;
}

// Only looks up: 0 means that the variable has no CNF number yet.
int Rbc_RbcIndex2CnfVar(RbcManager* m, int index) {
  Rbc* v = Rbc_Var(m, index);
  auto vi = m->var2cnf.find(v);
  if (vi != m->var2cnf.end()) return vi->second;
  auto fi = m->fun2cnf.find(v);
  return fi != m->fun2cnf.end() ? fi->second : 0;
}

// Gives -1 for an unknown number and for an auxiliary variable.
int Rbc_CnfVar2RbcIndex(RbcManager* m, int cnfVar) {
  auto vi = m->cnf2var.find(cnfVar);
  if (vi != m->cnf2var.end()) return Rbc_VarIndex(vi->second);
  auto fi = m->cnf2fun.find(cnfVar);
  if (fi == m->cnf2fun.end() || fi->second == &gAuxMarker) return -1;
  return Rbc_VarIndex(fi->second);
}

int Rbc_get_highest_cnf_var(const RbcManager* m) { return m->maxCnfVariable; }

int Rbc_Convert2Cnf(RbcManager* m, Rbc* f, int polarity, Slist* clauses, Slist* vars, int* literal) {
  *literal = INT_MAX;
  if (f == m->one) return 0;
  if (f == m->zero) {
    // Zero yields an empty clause, which nothing satisfies; one yields no clause at all. In both
    // cases literal stays INT_MAX.
    Slist_push(clauses, make_clause({}));
    return 0;
  }
  /* Until a conversion hands out a number above the variables, circuit
     variable i is CNF variable i, which keeps DIMACS output readable. */
  int h = 0;
  for (int i = static_cast<int>(m->varTable.size()) - 1; i >= 0; --i) {
    if (m->varTable[static_cast<size_t>(i)] != nullptr) {
      h = i;
      break;
    }
  }
  // The two limits are equal only while no number above the variables is in use. If both are 0 and
  // the highest variable is 7, both become 7 and the first gate gets 8. From then on maxUnchanged
  // is frozen, since a later variable 8 would collide with that gate.
  if (m->maxUnchanged == m->maxCnfVariable && m->maxUnchanged < h) m->maxUnchanged = m->maxCnfVariable = h;
  // The conversion keeps its numbers and lists in iRef and gRef, so leftovers of an earlier walk
  // must be cleared first.
  Rbc_DfsClean(f, m);
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(m->env, ENV_OPTS_HANDLER));
  switch (OptsHandler_get_enum_option_value(opts, "rbc_rbc2cnf_algorithm")) {
    case RBC_TSEITIN_CONVERSION: return rbcCnfSimple(m, f, clauses, vars, literal);
    case RBC_SHERIDAN_CONVERSION: return rbc_cnf_sheridan(m, f, polarity, clauses, vars, literal);
    default: {
      StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(m->env, ENV_STREAM_MANAGER));
      std::fprintf(StreamMgr_get_error_stream(streams), "%s: No RBC2CNF conversion algorithm has been enabled.\n",
                   "Rbc_Convert2Cnf");
      UTILS_UNREACHABLE_IN("core/rbc/rbc_cnf.cpp", "Rbc_Convert2Cnf");
    }
  }
}
