// Inlining: the facts a conjunction states about single variables (x, !x,
// x <-> phi) become assignments in a conjunct set, which are made
// independent of each other and substituted into the circuit.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/opt/OptsHandler.h"
#include "core/rbc/rbc_private.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

// Walks the top-level conjunction of a circuit, turns the facts found there into variable
// definitions, expands the definitions through one another and substitutes them back.
// InlineResult_create runs the steps in the order they need: the visit fills the ConjSet and
// rebuilds the conjunction, ConjSet_flatten fills subst, ConjSet_substitute applies it. The
// inlined circuit can lose a replaced variable, so the definitions are kept as a second circuit c,
// to be conjoined with it.
struct ConjSetEntry {
  Rbc* value;
  // Null until ConjSet_flatten has run, then value with the other definitions expanded into it.
  Rbc* flat;
  std::vector<Rbc*> deps;  // the variables of value
};

struct ConjSet {
  RbcManager* m;
  std::unordered_map<Rbc*, ConjSetEntry> assignments;
  std::vector<Rbc*> vars;  // in order of first assignment
  // Indexed by variable index; empty until ConjSet_flatten fills it.
  std::vector<Rbc*> subst;
  bool flattened = false;
};

// c and inlinedAndC stay null until their getters first build them. The result owns set.
struct InlineResult {
  RbcManager* m;
  ConjSet* set;
  Rbc* f;
  Rbc* rebuilt;
  Rbc* inlined;
  Rbc* inlinedAndC;
  Rbc* c;
};

ConjSet* ConjSet_create(RbcManager* m) {
  ConjSet* s = new ConjSet();
  s->m = m;
  return s;
}

// The copy has its own tables, but its entries point at the same circuit vertices.
ConjSet* ConjSet_copy(const ConjSet* s) { return new ConjSet(*s); }
void ConjSet_destroy(ConjSet* s) { delete s; }

/* A definition with fewer dependencies replaces an earlier one (ties: the
   later wins), so the flattened values stay as small as the facts allow. */
void ConjSet_add_var_assign(ConjSet* s, Rbc* var, Rbc* value) {
  ConjSetEntry e{value, nullptr, {}};
  Slist* deps = Rbc_GetVars(s->m, value, false);
  for (SlistIter it = Slist_first_iter(deps); !SlistIter_is_end(it); it = SlistIter_next(it))
    e.deps.push_back(static_cast<Rbc*>(SlistIter_element(it)));
  Slist_destroy(deps);
  auto found = s->assignments.find(var);
  // vars gets a variable once, and a later replacement keeps that place. Example: x <-> (a & b)
  // has two dependencies and gives way to the plain fact x, which has none; a following x <-> d,
  // with one, is dropped.
  if (found == s->assignments.end()) {
    s->vars.push_back(var);
    s->assignments.emplace(var, std::move(e));
  } else if (found->second.deps.size() >= e.deps.size()) {
    found->second = std::move(e);
  }
}

/* Depth-first over the dependencies with an explicit stack; a variable met
   again while its own definition is being flattened (a cycle) is still its
   own vertex in the array at that moment, and c keeps the result exact. */
void ConjSet_flatten(ConjSet* s) {
  // The array starts as the identity, so a variable without a definition maps to itself. Rbc_Var
  // creates the variables still absent below the capacity. The size is fixed here, so a circuit
  // substituted later must not use a higher index.
  const int n = Rbc_Manager_get_capacity(s->m);
  s->subst.assign(static_cast<size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) s->subst[static_cast<size_t>(i)] = Rbc_Var(s->m, i);
  std::unordered_set<Rbc*> visited;
  struct Frame {
    Rbc* x;
    size_t next;
  };
  for (Rbc* root : s->vars) {
    if (!visited.insert(root).second) continue;
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
      Frame& fr = stack.back();
      auto it = s->assignments.find(fr.x);
      if (it == s->assignments.end()) {
        stack.pop_back();
        continue;
      }
      ConjSetEntry& e = it->second;
      // Dependencies go first, so that subst already holds their expanded forms when this value is
      // substituted. With x := y & z and y := w, y is finished first and x becomes w & z.
      // push_back may move the frames, so fr is not used after it.
      if (fr.next < e.deps.size()) {
        Rbc* dep = e.deps[fr.next++];
        if (visited.insert(dep).second) stack.push_back({dep, 0});
        continue;
      }
      e.flat = e.deps.empty() ? e.value : Rbc_SubstRbc(s->m, e.value, s->subst.data());
      s->subst[static_cast<size_t>(Rbc_VarIndex(fr.x))] = e.flat;
      stack.pop_back();
    }
  }
  s->flattened = true;
}

Rbc* ConjSet_substitute(ConjSet* s, Rbc* f) { return Rbc_SubstRbc(s->m, f, s->subst.data()); }

// Before flattening, the raw values are conjoined instead of the expanded ones.
Rbc* ConjSet_conjoin(ConjSet* s, Rbc* f) {
  for (Rbc* x : s->vars) {
    const ConjSetEntry& e = s->assignments.at(x);
    f = Rbc_And(s->m, f, Rbc_Iff(s->m, x, e.flat != nullptr ? e.flat : e.value, 0), 0);
  }
  return f;
}

void ConjSet_print(const ConjSet* s, FILE* out) {
  std::fputs("ConjSet:\n", out);
  for (Rbc* x : s->vars) {
    const ConjSetEntry& e = s->assignments.at(x);
    Rbc_PrintSexpr(s->m, x, out);
    std::fputs(" := ", out);
    Rbc_PrintSexpr(s->m, e.value, out);
    std::fputc('\n', out);
    if (e.flat != nullptr) {
      std::fputs("(flat) := ", out);
      Rbc_PrintSexpr(s->m, e.flat, out);
      std::fputc('\n', out);
    }
  }
}

namespace {

struct InlineData {
  RbcManager* m;
  InlineResult* r;
  Rbc* cur;
};

// The return value steers Dag_dfs: -1 enters the vertex, 1 stays outside it, and then cur must
// already hold the circuit for this edge.
int inline_set(DagVertex* v, void* data, int sign) {
  InlineData* d = static_cast<InlineData*>(data);
  Rbc* b = Dag_edge_if(v, sign);
  switch (v->symbol) {
    case RBCTOP:
    case RBCVAR: return -1;
    case RBCAND:
      // The complement of a conjunction states neither son as a fact, so it is kept whole.
      if (!sign) return -1;
      d->cur = b;
      return 1;
    case RBCITE: d->cur = b; return 1;
    case RBCIFF: {
      // The sons of an IFF are regular, so a variable son can serve as map key directly, and the
      // complement of the edge goes to the other side: !(x <-> p) defines x as !p. If both sons
      // are variables, the first gets the definition.
      Rbc* s0 = v->sons[0];
      Rbc* s1 = v->sons[1];
      if (Rbc_IsVarKind(s0)) ConjSet_add_var_assign(d->r->set, s0, Dag_edge_if(s1, sign));
      else if (Rbc_IsVarKind(s1)) ConjSet_add_var_assign(d->r->set, s1, Dag_edge_if(s0, sign));
      // The fact itself stays in the rebuilt conjunction. After substitution it can turn into
      // TRUE, while conflicts surface there: with x and later !x, the definition is x := FALSE and
      // the remaining literal x makes the result FALSE.
      d->cur = b;
      return 1;
    }
    default: UTILS_UNREACHABLE_IN("core/rbc/rbc_inline.cpp", "inline_set");
  }
}
void inline_first(DagVertex* v, void*, int) {
  if (v->symbol == RBCAND) {
    // Two slots for the rebuilt sons; iRef counts those inline_back has filled. A shared AND is
    // entered again at its next occurrence and gets a new array, the former having been released
    // by inline_last.
    v->gRef = new Rbc*[2]{nullptr, nullptr};
    v->iRef = 0;
  }
}
void inline_back(DagVertex* v, void* data, int) {
  if (v->symbol == RBCAND) static_cast<Rbc**>(v->gRef)[v->iRef++] = static_cast<InlineData*>(data)->cur;
}
void inline_last(DagVertex* v, void* data, int sign) {
  InlineData* d = static_cast<InlineData*>(data);
  if (v->symbol == RBCVAR) {
    ConjSet_add_var_assign(d->r->set, v, sign ? Rbc_Zero(d->m) : Rbc_One(d->m));
    d->cur = Dag_edge_if(v, sign);
  } else if (v->symbol == RBCAND) {
    Rbc** s = static_cast<Rbc**>(v->gRef);
    // sign is 0 here, since inline_set does not enter a complemented AND.
    d->cur = Rbc_And(d->m, s[0], s[1], sign);
    delete[] s;
    v->gRef = nullptr;
  } else {
    UTILS_UNREACHABLE_IN("core/rbc/rbc_inline.cpp", "inline_last");
  }
}

const Dag_DfsFunctions kInline = {inline_set, inline_first, inline_back, inline_last};

}  // namespace

InlineResult* InlineResult_create(RbcManager* m, Rbc* f) {
  InlineResult* r = new InlineResult{m, ConjSet_create(m), f, nullptr, nullptr, nullptr, nullptr};
  Rbc_DfsClean(f, m);
  InlineData d{m, r, f};
  Dag_dfs(f, &kInline, &d);
  ConjSet_flatten(r->set);
  r->rebuilt = d.cur;
  r->inlined = ConjSet_substitute(r->set, r->rebuilt);
  return r;
}

InlineResult* Rbc_Inline(RbcManager* m, Rbc* f) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(m->env, ENV_OPTS_HANDLER));
  Logger* logger = static_cast<Logger*>(VamorEnv_get_value(m->env, ENV_LOGGER));
  const bool verbose = OptsHandler_get_int_option_value(opts, "verbose_level") > 2 && logger != nullptr;
  if (verbose) Logger_log(logger, "Rbc: starting inlining ... \n");
  InlineResult* r = InlineResult_create(m, f);
  if (verbose) Logger_log(logger, "RBC: end of inlining\n");
  return r;
}

InlineResult* InlineResult_copy(const InlineResult* r) {
  InlineResult* c = new InlineResult(*r);
  // The plain copy still shares set with r; without this line both results would delete the same
  // one.
  c->set = ConjSet_copy(r->set);
  return c;
}

void InlineResult_destroy(InlineResult* r) {
  ConjSet_destroy(r->set);
  delete r;
}

Rbc* InlineResult_get_f(InlineResult* r) { return r->f; }
Rbc* InlineResult_get_inlined_f(InlineResult* r) { return r->inlined; }
Rbc* InlineResult_get_c(InlineResult* r) {
  // For f = x & (y <-> z) with y as the first son, the definitions are x := TRUE and y := z, the
  // inlined circuit is TRUE and c is x & (y <-> z).
  if (r->c == nullptr) r->c = ConjSet_conjoin(r->set, Rbc_One(r->m));
  return r->c;
}
Rbc* InlineResult_get_inlined_f_and_c(InlineResult* r) {
  if (r->inlinedAndC == nullptr) r->inlinedAndC = Rbc_And(r->m, InlineResult_get_c(r), r->inlined, 0);
  return r->inlinedAndC;
}
ConjSet* InlineResult_get_conj_set(InlineResult* r) { return r->set; }
