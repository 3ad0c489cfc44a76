// Rebuilders: substitution of variables by variables or circuits, and time
// shift, each one visit that rebuilds every vertex once through the
// connectives, so unchanged parts come back as the same vertices.
#include <climits>
#include <vector>

#include "core/rbc/rbc_private.h"
#include "core/utils/ErrorMgr.h"

namespace {

// Rebuilds a circuit bottom-up with its variables replaced, the replacement rule being the leaf
// function that the entry point puts into SubstData. The public functions fill in the tables their
// leaf reads and hand over to rebuild, which cleans the vertices and starts the visit. During it,
// gRef of an inner vertex first holds the array of rebuilt sons and then the rebuilt circuit,
// while result carries the last finished circuit up to the father.
struct SubstData {
  RbcManager* m;
  Rbc* result;
  /* what a variable of index i becomes */
  Rbc* (*leaf)(SubstData* d, int i);
  const char* where;
  /* the argument arrays of the vertices being rebuilt, innermost last: an
     error report unwinds through the visit and they are freed */
  std::vector<Rbc**> pending;
  const int* subst;
  const int* log2phy;
  const int* phy2log;
  Rbc** rbcSubst;
  int shift;
};

int subst_set(DagVertex* v, void* data, int sign) {
  SubstData* d = static_cast<SubstData*>(data);
  // This serves a vertex met again: it is not entered a second time, and gRef holds its rebuilt
  // form. At the first meeting subst_last sets result afterwards.
  d->result = Dag_edge_if(static_cast<Rbc*>(v->gRef), sign);
  return 0;
}
void subst_first(DagVertex* v, void* data, int) {
  if (v->symbol != RBCVAR) {
    // Three slots fit the largest case, ITE; AND and IFF use two.
    Rbc** args = new Rbc*[3]{nullptr, nullptr, nullptr};
    static_cast<SubstData*>(data)->pending.push_back(args);
    v->gRef = args;
    v->iRef = 0;
  }
}
void subst_back(DagVertex* v, void* data, int) {
  static_cast<Rbc**>(v->gRef)[v->iRef++] = static_cast<SubstData*>(data)->result;
}
void subst_last(DagVertex* v, void* data, int sign) {
  SubstData* d = static_cast<SubstData*>(data);
  Rbc* r = nullptr;
  if (v->symbol == RBCVAR) {
    r = d->leaf(d, static_cast<int>(v->data));
  } else {
    Rbc** s = static_cast<Rbc**>(v->gRef);
    switch (v->symbol) {
      case RBCAND: r = Rbc_And(d->m, s[0], s[1], 0); break;
      case RBCIFF: r = Rbc_Iff(d->m, s[0], s[1], 0); break;
      case RBCITE: r = Rbc_Ite(d->m, s[0], s[1], s[2], 0); break;
      default:
        // The array stays in pending for rebuild to free, so gRef must not keep pointing at it.
        v->gRef = nullptr;
        ErrorMgr_internal_error(rbc_error_mgr(d->m), "%s: unknown RBC symbol", d->where);
    }
    // Visits nest, so the last entry is this vertex's array. It has to leave pending, or rebuild
    // would free it a second time.
    d->pending.pop_back();
    delete[] s;
  }
  // Stored without the sign of this edge, because the vertex may be met later with the other sign.
  v->gRef = r;
  d->result = Dag_edge_if(r, sign);
}

const Dag_DfsFunctions kSubst = {subst_set, subst_first, subst_back, subst_last};

Rbc* checked_var(SubstData* d, int i) {
  // INT_MAX in a table marks an index without a replacement.
  if (i == INT_MAX) ErrorMgr_internal_error(rbc_error_mgr(d->m), "%s: Tried to substitute an invalid index", d->where);
  return Rbc_Var(d->m, i);
}
Rbc* leaf_subst(SubstData* d, int i) { return checked_var(d, d->subst[i]); }
Rbc* leaf_logical_subst(SubstData* d, int i) {
  // Physical to logical, substitution there, then back: with phy2log[7] = 2, subst[2] = 5 and
  // log2phy[5] = 9, variable 7 becomes 9. INT_MAX is tested before it could index log2phy.
  const int l = d->subst[d->phy2log[i]];
  if (l == INT_MAX) return checked_var(d, l);
  return Rbc_Var(d->m, d->log2phy[l]);
}
Rbc* leaf_shift(SubstData* d, int i) { return Rbc_Var(d->m, i + d->shift); }
// The shift applies to the logical index, and the sum must stay within log2phy.
Rbc* leaf_logical_shift(SubstData* d, int i) { return Rbc_Var(d->m, d->log2phy[d->phy2log[i] + d->shift]); }
// The replacement goes in as it is and is not substituted again, so all replacements act at once:
// with x -> y and y -> x, x & !y becomes y & !x.
Rbc* leaf_subst_rbc(SubstData* d, int i) { return d->rbcSubst[i]; }
Rbc* leaf_logical_subst_rbc(SubstData* d, int i) { return d->rbcSubst[d->phy2log[i]]; }

Rbc* rebuild(RbcManager* m, Rbc* f, SubstData& d) {
  d.m = m;
  d.result = nullptr;
  // Frees the arrays still pending when an error leaves the visit; after a complete visit none are
  // left.
  struct Release {
    std::vector<Rbc**>& pending;
    ~Release() {
      for (Rbc** s : pending) delete[] s;
    }
  } release{d.pending};
  // A gRef left by an earlier visit would otherwise pass for a rebuilt circuit.
  Rbc_DfsClean(f, m);
  Dag_dfs(f, &kSubst, &d);
  return d.result;
}

}  // namespace

Rbc* Rbc_Subst(RbcManager* m, Rbc* f, const int* subst) {
  SubstData d{};
  d.leaf = leaf_subst;
  d.where = "SubstLast";
  d.subst = subst;
  return rebuild(m, f, d);
}

Rbc* Rbc_LogicalSubst(RbcManager* m, Rbc* f, const int* subst, const int* log2phy, const int* phy2log) {
  SubstData d{};
  d.leaf = leaf_logical_subst;
  d.where = "LogicalSubstLast";
  d.subst = subst;
  d.log2phy = log2phy;
  d.phy2log = phy2log;
  return rebuild(m, f, d);
}

Rbc* Rbc_Shift(RbcManager* m, Rbc* f, int shift) {
  SubstData d{};
  d.leaf = leaf_shift;
  d.where = "ShiftLast";
  d.shift = shift;
  return rebuild(m, f, d);
}

Rbc* Rbc_LogicalShift(RbcManager* m, Rbc* f, int shift, const int* log2phy, const int* phy2log) {
  SubstData d{};
  d.leaf = leaf_logical_shift;
  d.where = "LogicalShiftLast";
  d.shift = shift;
  d.log2phy = log2phy;
  d.phy2log = phy2log;
  return rebuild(m, f, d);
}

// subst needs an entry for the index of every variable in f.
Rbc* Rbc_SubstRbc(RbcManager* m, Rbc* f, Rbc** subst) {
  if (Rbc_IsConstant(m, f)) return f;
  SubstData d{};
  d.leaf = leaf_subst_rbc;
  d.where = "SubstRbcLast";
  d.rbcSubst = subst;
  return rebuild(m, f, d);
}

Rbc* Rbc_LogicalSubstRbc(RbcManager* m, Rbc* f, Rbc** subst, const int* phy2log) {
  SubstData d{};
  d.leaf = leaf_logical_subst_rbc;
  d.where = "LogicalSubstRbcLast";
  d.rbcSubst = subst;
  d.phy2log = phy2log;
  return rebuild(m, f, d);
}
