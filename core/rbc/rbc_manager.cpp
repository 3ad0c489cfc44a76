// The circuit manager, variables, constants and the simplifying connectives.
#include <algorithm>

#include "core/rbc/rbc_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Keeps circuits as a shared graph in which negation is a mark on the edge and costs no vertex.
// The connectives try local simplifications first and then look the vertex up by symbol and sons,
// so equal structures come back as the same pointer and the rules can compare operands with ==. Or
// ends in Rbc_And and Xor in Rbc_Iff, and Ite falls back on simpler connectives where its
// arguments are constant or related. The trailing int of a connective asks for the complement of
// the result when it is 1.
inline Rbc* NOT(Rbc* e) { return Dag_edge_not(e); }
inline Rbc* out(Rbc* r, int s) { return Dag_edge_if(r, s); }
inline bool is_and(Rbc* e) { return Dag_vertex_of(e)->symbol == RBCAND; }
inline Rbc* son(Rbc* e, int i) { return Dag_vertex_of(e)->sons[i]; }

// AND and IFF are commutative: a fixed order of the sons makes (a, b) and (b, a) find the same
// vertex.
DagEdge* sons2(Rbc* a, Rbc* b) {
  DagEdge* s = new DagEdge[2];
  if (Dag_edge_less(a, b)) {
    s[0] = a;
    s[1] = b;
  } else {
    s[0] = b;
    s[1] = a;
  }
  return s;
}

/* The equivalence vertex of a and b: regular sons in ascending order, the
   complement carried by the edge, so x <-> !y is the complement of x <-> y. */
Rbc* iff_vertex(RbcManager* m, Rbc* a, Rbc* b, int s) {
  Rbc* r = Dag_lookup(m->dag, RBCIFF, 0, sons2(Dag_edge_regular(a), Dag_edge_regular(b)), 2);
  // Marks on both sides cancel: !x <-> !y gives 1 ^ 1 = 0 and is the plain x <-> y.
  return out(r, Dag_edge_mark(a) ^ Dag_edge_mark(b) ^ s);
}

}  // namespace

ErrorMgr* rbc_error_mgr(const RbcManager* m) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(m->env, ENV_ERROR_MANAGER));
}

// A negative capacity yields null. The capacity sets table slots, not variables; those come with
// Rbc_Var.
RbcManager* Rbc_Manager_create(VamorEnv* env, int capacity) {
  if (capacity < 0) return nullptr;
  RbcManager* m = new RbcManager();
  m->env = env;
  m->dag = Dag_manager_create();
  m->varTable.assign(static_cast<size_t>(capacity), nullptr);
  m->one = Dag_insert(m->dag, RBCTOP, 0, nullptr, 0);
  Dag_vertex_protect(m->one);
  // FALSE is the complemented edge to the TRUE vertex, so NOT turns one constant into the other.
  m->zero = NOT(m->one);
  m->maxUnchanged = 0;
  m->maxCnfVariable = 0;
  m->varsMade = 0;
  return m;
}

void Rbc_Manager_destroy(RbcManager* m) {
  if (m == nullptr) return;
  Dag_manager_destroy(m->dag, nullptr, nullptr);
  delete m;
}

// Grows the table or leaves it alone; existing variables keep their slots.
void Rbc_Manager_reserve(RbcManager* m, int size) {
  if (size > static_cast<int>(m->varTable.size())) m->varTable.resize(static_cast<size_t>(size), nullptr);
}

VamorEnv* Rbc_Manager_get_env(const RbcManager* m) { return m->env; }
// Counts slots, filled or not; Rbc_Var may raise it.
int Rbc_Manager_get_capacity(const RbcManager* m) { return static_cast<int>(m->varTable.size()); }
int Rbc_Manager_get_vars_made(const RbcManager* m) { return m->varsMade; }
DagManager* Rbc_Manager_get_dag(const RbcManager* m) { return m->dag; }

Rbc* Rbc_One(RbcManager* m) { return m->one; }
Rbc* Rbc_Zero(RbcManager* m) { return m->zero; }
bool Rbc_IsConstant(RbcManager* m, Rbc* f) { return f == m->one || f == m->zero; }
Rbc* Rbc_Not(RbcManager*, Rbc* f) { return NOT(f); }

Rbc* Rbc_Var(RbcManager* m, int index) {
  // The table grows before slot is taken, since a resize would leave that reference dangling. With
  // capacity 4, index 9 makes it 10. The index must not be negative.
  if (index >= static_cast<int>(m->varTable.size())) m->varTable.resize(static_cast<size_t>(index) + 1, nullptr);
  Rbc*& slot = m->varTable[static_cast<size_t>(index)];
  if (slot == nullptr) {
    slot = Dag_insert(m->dag, RBCVAR, index, nullptr, 0);
    Dag_vertex_protect(slot);
    ++m->varsMade;
  }
  return slot;
}

// The complement is ignored: x7 and !x7 both give 7. Other kinds give -1.
int Rbc_VarIndex(Rbc* f) {
  const DagVertex* v = Dag_vertex_of(f);
  return v->symbol == RBCVAR ? static_cast<int>(v->data) : -1;
}
bool Rbc_IsConstKind(Rbc* f) { return Dag_vertex_of(f)->symbol == RBCTOP; }
bool Rbc_IsVarKind(Rbc* f) { return Dag_vertex_of(f)->symbol == RBCVAR; }
bool Rbc_IsAndKind(Rbc* f) { return Dag_vertex_of(f)->symbol == RBCAND; }
bool Rbc_IsIffKind(Rbc* f) { return Dag_vertex_of(f)->symbol == RBCIFF; }
bool Rbc_IsIteKind(Rbc* f) { return Dag_vertex_of(f)->symbol == RBCITE; }
// The son comes with its own mark, not combined with that of f: for f = !(a & b) the sons are a
// and b, not their complements.
Rbc* Rbc_GetSon(Rbc* f, int i) { return son(f, i); }
bool Rbc_IsComplemented(Rbc* f) { return Dag_edge_mark(f) != 0; }

/* The rules look two levels deep: at the operands and, when they are ANDs,
   at their sons. A rule that replaces an operand by a smaller equivalent one
   starts the rules again, so the result is as simple as these local facts
   allow without any global pass. */
Rbc* Rbc_And(RbcManager* m, Rbc* a, Rbc* b, int s) {
  // A rewrite puts a son of an AND, possibly complemented, in the place of that AND, so the
  // operands get smaller and the loop ends.
  for (;;) {
    if (a == b) return out(a, s);
    if (a == NOT(b)) return out(m->zero, s);
    if (a == m->zero || b == m->zero) return out(m->zero, s);
    if (a == m->one) return out(b, s);
    // A null b counts as TRUE; a is known to be no constant here.
    if (b == m->one || b == nullptr) return out(a, s);

    bool rewritten = false;
    /* 6 */
    if (is_and(a) && Dag_edge_mark(a)) {
      // a is !(x & y). If b is x, then x & !(x & y) becomes x & !y. If b is !x, a holds anyway and
      // b alone remains.
      Rbc* x = son(a, 0);
      Rbc* y = son(a, 1);
      if (b == x) {
        a = NOT(y);
        rewritten = true;
      } else if (b == y) {
        a = NOT(x);
        rewritten = true;
      } else if (NOT(b) == x || NOT(b) == y) {
        return out(b, s);
      }
    }
    /* 7 */
    if (is_and(a) && !Dag_edge_mark(a)) {
      // a is x & y: a b that contradicts a son gives FALSE, and one that repeats a son adds
      // nothing.
      Rbc* x = son(a, 0);
      Rbc* y = son(a, 1);
      if (b == NOT(x) || b == NOT(y)) return out(m->zero, s);
      if (b == y || b == x) return out(a, s);
    }
    /* 8 */
    if (is_and(b) && Dag_edge_mark(b)) {
      // Rules 8 and 9 are 6 and 7 with the operands exchanged. They already see the a that rule 6
      // may have replaced.
      Rbc* u = son(b, 0);
      Rbc* v = son(b, 1);
      if (a == u) {
        b = NOT(v);
        rewritten = true;
      } else if (a == v) {
        b = NOT(u);
        rewritten = true;
      } else if (NOT(a) == u || NOT(a) == v) {
        return out(a, s);
      }
    }
    /* 9 */
    if (is_and(b) && !Dag_edge_mark(b)) {
      Rbc* u = son(b, 0);
      Rbc* v = son(b, 1);
      if (a == NOT(u) || a == NOT(v)) return out(m->zero, s);
      if (a == v || a == u) return out(b, s);
    }
    if (is_and(a) && is_and(b)) {
      Rbc* x = son(a, 0);
      Rbc* y = son(a, 1);
      Rbc* u = son(b, 0);
      Rbc* v = son(b, 1);
      const bool ca = Dag_edge_mark(a) != 0;
      const bool cb = Dag_edge_mark(b) != 0;
      const bool clash = x == NOT(u) || x == NOT(v) || y == NOT(u) || y == NOT(v);
      if (ca && cb) { /* 10 */
        // !(x & y) & !(x & !y): whatever y is, x must be false, so the result is !x.
        if ((x == v && u == NOT(y)) || (x == u && v == NOT(y))) return out(NOT(x), s);
        if ((y == v && u == NOT(x)) || (y == u && v == NOT(x))) return out(NOT(y), s);
      } else if (ca && !cb) { /* 11 */
        // On a clash b makes one son of a false, hence a true, and b alone remains. If b contains
        // a son of a instead, that son is true and a shrinks: !(x & y) & (u & y) becomes !x & (u &
        // y).
        if (clash) return out(b, s);
        if (y == v || y == u) {
          a = NOT(x);
          continue;
        }
        if (x == v || x == u) {
          a = NOT(y);
          continue;
        }
      } else if (!ca && cb) { /* 12 */
        if (clash) return out(a, s);
        if (v == y || v == x) {
          b = NOT(u);
          continue;
        }
        if (u == y || u == x) {
          b = NOT(v);
          continue;
        }
      } else { /* 13 */
        if (clash) return out(m->zero, s);
        // A shared son is taken out of one side: (x & y) & (x & v) becomes (x & y) & v.
        if (u == y || u == x) {
          b = v;
          continue;
        }
        if (v == y) {
          a = x;
          continue;
        }
        if (v == x) {
          b = u;
          continue;
        }
      }
    }
    // The operands left by rules 6 and 8 may match an earlier rule, so a vertex is made only after
    // a round without changes.
    if (rewritten) continue;
    return out(Dag_lookup(m->dag, RBCAND, 0, sons2(a, b), 2), s);
  }
}

// De Morgan: a | b is !(!a & !b), hence the flipped s.
Rbc* Rbc_Or(RbcManager* m, Rbc* a, Rbc* b, int s) { return Rbc_And(m, NOT(a), NOT(b), s ^ 1); }

Rbc* Rbc_Iff(RbcManager* m, Rbc* a, Rbc* b, int s) {
  // With these cases gone, an IFF vertex has neither a constant son nor the same vertex twice.
  if (a == b) return out(m->one, s);
  if (a == NOT(b)) return out(m->zero, s);
  if (a == m->zero) return out(NOT(b), s);
  if (b == m->zero) return out(NOT(a), s);
  if (a == m->one) return out(b, s);
  if (b == m->one) return out(a, s);
  return iff_vertex(m, a, b, s);
}

Rbc* Rbc_Xor(RbcManager* m, Rbc* a, Rbc* b, int s) { return Rbc_Iff(m, a, b, s ^ 1); }

Rbc* Rbc_Ite(RbcManager* m, Rbc* i, Rbc* t, Rbc* e, int s) {
  if (i == m->one) return out(t, s);
  if (i == m->zero) return out(e, s);
  if (t == m->one) return Rbc_Or(m, i, e, s);
  if (t == m->zero) return Rbc_And(m, NOT(i), e, s);
  if (e == m->one) return Rbc_Or(m, NOT(i), t, s);
  if (e == m->zero) return Rbc_And(m, i, t, s);
  if (i == t) return Rbc_Or(m, i, e, s);
  if (i == e) return Rbc_And(m, i, t, s);
  if (t == e) return out(t, s);
  // With t = !i, i ? !i : e is !i & e, which is t & e. With e = !i, i ? t : !i is !i | t, which is
  // e | t.
  if (i == NOT(t)) return Rbc_And(m, t, e, s);
  if (i == NOT(e)) return Rbc_Or(m, e, t, s);
  // i ? t : !t is i <-> t. The cases Rbc_Iff would test are already dealt with above, so the
  // vertex is requested directly.
  if (t == NOT(e)) return iff_vertex(m, i, t, s);
  // The three sons have different roles and keep their order, unlike those of AND and IFF.
  DagEdge* sons = new DagEdge[3]{i, t, e};
  return out(Dag_lookup(m->dag, RBCITE, 0, sons, 3), s);
}

namespace {
// 0 lets Dag_dfs enter a vertex at its first meeting only, so a variable is listed once.
int vars_set(DagVertex*, void*, int) { return 0; }
void vars_nop(DagVertex*, void*, int) {}
void vars_last(DagVertex* v, void* data, int) {
  if (v->symbol == RBCVAR) Slist_push(static_cast<Slist*>(data), v);
}
const Dag_DfsFunctions kVarsFun = {vars_set, vars_nop, vars_nop, vars_last};
}  // namespace

// The list holds regular vertices, whichever sign they were reached with. The caller destroys it.
Slist* Rbc_GetVars(RbcManager* m, Rbc* f, bool clean) {
  Slist* vars = Slist_create();
  if (clean) Rbc_DfsClean(f, m);
  Dag_dfs(f, &kVarsFun, vars);
  return vars;
}

void Rbc_Dfs(Rbc* f, const Dag_DfsFunctions* fun, void* data, RbcManager*) { Dag_dfs(f, fun, data); }

void Rbc_DfsClean(Rbc* f, RbcManager* m) { Dag_dfs(f, Dag_manager_get_clean_functions(m->dag), nullptr); }
