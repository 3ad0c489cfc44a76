// The searches of the hybrid engine: a depth-first walk of one BDD or of a
// conjunction of BDDs, top variable first. A concrete variable is kept as a
// BDD node or quantified by disjoining its two branches; an abstraction
// variable is assumed true and then false as its theory atom in the SMT
// solver, and a branch whose assumptions the theory refutes is FALSE.
//
// The backjumping searches assume every variable, concrete ones included,
// in a solver that holds the whole (concretised) formula. Each call returns
// a BDD and a level: -1 when the answer is complete, -2 when the branch was
// not explored, else the BDD level of the assumption a conflict was blamed
// on. A call that receives a conflict level other than its own leaves its
// assumption pushed; the caller at that level pops it together with every
// assumption pushed after it, so the search resumes there at once. No check
// runs between such a return and the pop that cleans up: nothing is pruned
// on a stale assumption.
#include <unordered_map>
#include <utility>

#include "addons/drevlin/enc/DrevBoolSolverEnc.h"
#include "addons/qe/hybrid/hybrid.h"
#include "addons/qe/structural/bddArray.h"
#include "core/enc/bdd/BddEnc.h"

namespace {

struct HybridSearch {
  BddEnc* bdd_enc{};
  DdManager* dd{};
  DrevBoolSolverEnc* encoder{};
  drev_bool_solver solver{};
  QeHybridVarTest is_kept{};
  QeHybridVarTest is_concrete{};
  QeHybridToLiteral to_literal{};
  void* data{};
  bool dagostino{};
  BddArrayStack_ptr stack = nullptr;
  int last_kept_level = 0;
  std::unordered_map<size_t, int> level_map;  // solver term id -> BDD level
};

/* A result and its level (backjumping only). */
struct Answer {
  bdd_handle bdd;
  int level;
};
constexpr int kComplete = -1;
constexpr int kUnexplored = -2;

/* Dynamic reordering would move the levels under the search's feet. */
struct ReorderingPause {
  DdManager* dd;
  int method = 0;
  bool on;
  explicit ReorderingPause(DdManager* d) : dd(d), on(dd_get_reordering_status(d, &method) != 0) {
    if (on) dd_autodyn_disable(dd);
  }
  ~ReorderingPause() {
    if (on) dd_autodyn_enable(dd, method);
  }
};

HybridSearch make_search(BddEnc* bdd_enc, DrevBoolSolverEnc* encoder, QeHybridVarTest kept, QeHybridVarTest concrete,
                         QeHybridToLiteral literal, bool dagostino, void* data) {
  HybridSearch s;
  s.bdd_enc = bdd_enc;
  s.dd = BddEnc_get_dd_manager(bdd_enc);
  s.encoder = encoder;
  s.solver = DrevBoolSolverEnc_get_bool_solver(encoder);
  s.is_kept = kept;
  s.is_concrete = concrete;
  s.to_literal = literal;
  s.data = data;
  s.dagostino = dagostino;
  return s;
}

node_ptr var_at_index(HybridSearch& s, int index) { return BddEnc_get_var_name_from_index(s.bdd_enc, index); }

/* The then- or else-cofactor of f, referenced. */
bdd_handle child(DdManager* dd, bdd_handle f, bool then) {
  bdd_handle raw = then ? bdd_then(dd, f) : bdd_else(dd, f);
  return bdd_is_complemented(dd, f) ? bdd_not(dd, raw) : bdd_dup(dd, raw);
}

/* ITE(v, r1, r0) for a kept variable, r1 OR r0 otherwise; consumes both. */
bdd_handle combine(HybridSearch& s, int index, node_ptr v, bdd_handle r1, bdd_handle r0) {
  bdd_handle result;
  if (s.is_kept(v, s.data)) {
    bdd_handle var = bdd_new_var_with_index(s.dd, index);
    result = bdd_ite(s.dd, var, r1, r0);
    bdd_free(s.dd, var);
  } else {
    result = bdd_or(s.dd, r1, r0);
  }
  bdd_free(s.dd, r1);
  bdd_free(s.dd, r0);
  return result;
}

drev_term literal_of(HybridSearch& s, node_ptr v) {
  return DrevBoolSolverEnc_expr_to_term(s.encoder, s.to_literal(v, s.data));
}

int conflict_level(HybridSearch& s, drev_term conflict) {
  if (conflict.impl == nullptr) return 0;
  auto it = s.level_map.find(drev_term_id(conflict));
  return it == s.level_map.end() ? 0 : it->second;
}

/* The check under the current assumptions (propagation and theory, no
   decisions): 1 consistent, 0 refuted, -1 solver error (never prunes). */
int check(HybridSearch& s, int* level = nullptr) {
  drev_term conflict{};
  const int r = drev_bool_solver_next_conflict(s.solver, nullptr, &conflict);
  if (level != nullptr) *level = r == 0 ? conflict_level(s, conflict) : kComplete;
  return r;
}

/* ------------------------------------------------- one BDD, no backjumping */

bdd_handle search_bdd(HybridSearch& s, bdd_handle f);

bdd_handle assumed_bdd(HybridSearch& s, bdd_handle branch, drev_term l, int polarity) {
  drev_bool_solver_push_assumption(s.solver, l, polarity);
  bdd_handle r = bdd_is_false(s.dd, branch) || check(s) == 0 ? bdd_false(s.dd) : search_bdd(s, branch);
  drev_bool_solver_pop_assumption(s.solver, l);
  return r;
}

bdd_handle search_bdd(HybridSearch& s, bdd_handle f) {
  if (bdd_is_constant_node(s.dd, f)) return bdd_dup(s.dd, f);
  const int index = bdd_top_index(s.dd, f);
  bdd_handle t = child(s.dd, f, true);
  bdd_handle e = child(s.dd, f, false);
  node_ptr v = var_at_index(s, index);
  bdd_handle result;
  if (s.is_concrete(v, s.data)) {
    bdd_handle r1 = search_bdd(s, t);
    result = combine(s, index, v, r1, search_bdd(s, e));
  } else {
    drev_term l = literal_of(s, v);
    bdd_handle r1 = assumed_bdd(s, t, l, 1);
    bdd_handle r0 = assumed_bdd(s, e, l, 0);
    result = bdd_or(s.dd, r1, r0);
    bdd_free(s.dd, r1);
    bdd_free(s.dd, r0);
  }
  bdd_free(s.dd, t);
  bdd_free(s.dd, e);
  return result;
}

/* ------------------------------------------- a conjunction, no backjumping */

/* NOT r added to the conjunction: the second branch of a quantified
   variable need only find what the first did not. */
void add_negation(HybridSearch& s, BddArray_ptr a, bdd_handle r) {
  bdd_handle n = bdd_not(s.dd, r);
  BddArray_add(a, n);
  bdd_free(s.dd, n);
}

/* The two cofactors of A at its top level, on two arrays pushed on the
   stack; `release` clears and pops them. */
struct Cofactors {
  HybridSearch& s;
  BddArray_ptr t;
  BddArray_ptr e;
  Cofactors(HybridSearch& search, BddArray_ptr a, int level) : s(search) {
    BddArrayStack_push(s.stack);
    t = BddArrayStack_top(s.stack);
    BddArray_cofactor_then(a, t, level);
    BddArrayStack_push(s.stack);
    e = BddArrayStack_top(s.stack);
    BddArray_cofactor_else(a, e, level);
  }
  ~Cofactors() {
    BddArray_clear(e);
    BddArray_clear(t);
    BddArrayStack_pop(s.stack);
    BddArrayStack_pop(s.stack);
  }
};

bdd_handle search_array(HybridSearch& s, BddArray_ptr a);

bdd_handle assumed_array(HybridSearch& s, BddArray_ptr branch, drev_term l, int polarity, bdd_handle refuted) {
  drev_bool_solver_push_assumption(s.solver, l, polarity);
  bdd_handle r;
  if (BddArray_is_trivially_false(branch) || check(s) == 0) {
    r = bdd_false(s.dd);
  } else {
    if (refuted != nullptr) add_negation(s, branch, refuted);
    r = search_array(s, branch);
  }
  drev_bool_solver_pop_assumption(s.solver, l);
  return r;
}

bdd_handle search_array(HybridSearch& s, BddArray_ptr a) {
  if (BddArray_is_trivially_false(a)) return bdd_false(s.dd);
  if (BddArray_is_true(a)) return bdd_true(s.dd);
  const int level = BddArray_get_top_level(a);
  const int index = dd_get_index_at_level(s.dd, level);
  node_ptr v = var_at_index(s, index);
  Cofactors c(s, a, level);
  if (s.is_concrete(v, s.data)) {
    bdd_handle r1 = search_array(s, c.t);
    if (!s.is_kept(v, s.data) && s.dagostino) add_negation(s, c.e, r1);
    return combine(s, index, v, r1, search_array(s, c.e));
  }
  drev_term l = literal_of(s, v);
  bdd_handle r1 = assumed_array(s, c.t, l, 1, nullptr);
  bdd_handle r0 = assumed_array(s, c.e, l, 0, s.dagostino ? r1 : nullptr);
  bdd_handle result = bdd_or(s.dd, r1, r0);
  bdd_free(s.dd, r1);
  bdd_free(s.dd, r0);
  return result;
}

/* ------------------------------------------------------------ backjumping */

/* The branch structure both backjumping forms share: `p` the values the
   variable may take, `value` its current value in the solver, and the two
   branch searches. */
template <class Then, class Else>
Answer branch_bj(HybridSearch& s, int level, int index, node_ptr v, int p, drev_term l, Then search_then,
                 Else search_else) {
  const int value = drev_bool_solver_value(s.solver, l);
  Answer r1{nullptr, kUnexplored}, r0{nullptr, kUnexplored};
  auto pops = [level](int got) { return got == kComplete || got == level; };
  if (p == 0) {
    // no value possible: nothing below
  } else if (value == 1 && (p & 1) != 0) {
    r1 = search_then();
  } else if (value == 0 && (p & 2) != 0) {
    r0 = search_else(nullptr);
  } else if (value == -1 && p == 1) {
    drev_bool_solver_push_assumption(s.solver, l, 1);
    r1 = search_then();
    if (pops(r1.level)) drev_bool_solver_pop_assumption(s.solver, l);
  } else if (value == -1 && p == 2) {
    drev_bool_solver_push_assumption(s.solver, l, 0);
    r0 = search_else(nullptr);
    if (pops(r0.level)) drev_bool_solver_pop_assumption(s.solver, l);
  } else if (value == -1) {
    drev_bool_solver_push_assumption(s.solver, l, 1);
    r1 = search_then();
    drev_bool_solver_pop_assumption(s.solver, l);
    drev_bool_solver_push_assumption(s.solver, l, 0);
    r0 = search_else(s.dagostino && !s.is_kept(v, s.data) ? r1.bdd : nullptr);
    if (pops(r0.level)) drev_bool_solver_pop_assumption(s.solver, l);
  } else {
    // the solver forces the value the conjunction excludes
    r1.level = r0.level = kComplete;
  }
  if (r1.bdd == nullptr) r1.bdd = bdd_false(s.dd);
  if (r0.bdd == nullptr) r0.bdd = bdd_false(s.dd);
  const int got = r1.level == kComplete || r0.level == kComplete ? kComplete : std::max(r1.level, r0.level);
  return Answer{combine(s, index, v, r1.bdd, r0.bdd), got};
}

/* The steps before the branches: the checks, and the full solve when no
   kept variable lies below. Sets `done` when they answer. */
Answer prologue_bj(HybridSearch& s, bool is_true, int level, bool* done) {
  *done = true;
  int conflict = 0;
  if (is_true) {
    if (check(s, &conflict) == 0) return Answer{bdd_false(s.dd), conflict};
    return Answer{bdd_true(s.dd), kComplete};
  }
  if (check(s, &conflict) == 0) return Answer{bdd_false(s.dd), conflict};
  if (s.last_kept_level < level) {
    drev_term c{};
    if (drev_bool_solver_solve(s.solver, &c) == 0) return Answer{bdd_false(s.dd), conflict_level(s, c)};
    return Answer{bdd_true(s.dd), kComplete};
  }
  *done = false;
  return Answer{nullptr, 0};
}

Answer search_bdd_bj(HybridSearch& s, bdd_handle f) {
  if (bdd_is_false(s.dd, f)) return Answer{bdd_false(s.dd), kComplete};
  bool done = false;
  const int level = bdd_is_true(s.dd, f) ? 0 : bdd_top_level(s.dd, f);
  Answer early = prologue_bj(s, bdd_is_true(s.dd, f), level, &done);
  if (done) return early;
  const int index = bdd_top_index(s.dd, f);
  node_ptr v = var_at_index(s, index);
  bdd_handle t = child(s.dd, f, true);
  bdd_handle e = child(s.dd, f, false);
  const int p = (bdd_is_false(s.dd, t) ? 0 : 1) | (bdd_is_false(s.dd, e) ? 0 : 2);
  Answer r = branch_bj(
      s, level, index, v, p, literal_of(s, v), [&] { return search_bdd_bj(s, t); },
      [&](bdd_handle refuted) {
        if (refuted == nullptr) return search_bdd_bj(s, e);
        bdd_handle n = bdd_not(s.dd, refuted);
        bdd_handle narrowed = bdd_and(s.dd, e, n);
        bdd_free(s.dd, n);
        Answer a = search_bdd_bj(s, narrowed);
        bdd_free(s.dd, narrowed);
        return a;
      });
  bdd_free(s.dd, t);
  bdd_free(s.dd, e);
  return r;
}

Answer search_array_bj(HybridSearch& s, BddArray_ptr a) {
  if (BddArray_is_trivially_false(a)) return Answer{bdd_false(s.dd), kComplete};
  bool done = false;
  const int level = BddArray_get_top_level(a);
  Answer early = prologue_bj(s, BddArray_is_true(a), level, &done);
  if (done) return early;
  const int index = dd_get_index_at_level(s.dd, level);
  node_ptr v = var_at_index(s, index);
  bdd_handle var = bdd_new_var_with_index(s.dd, index);
  const int p = BddArray_get_var_values(a, var);
  bdd_free(s.dd, var);
  Cofactors c(s, a, level);
  return branch_bj(
      s, level, index, v, p, literal_of(s, v), [&] { return search_array_bj(s, c.t); },
      [&](bdd_handle refuted) {
        if (refuted != nullptr) add_negation(s, c.e, refuted);
        return search_array_bj(s, c.e);
      });
}

/* ---------------------------------------------------------------- drivers */

void fill_levels(HybridSearch& s) {
  const int vars = dd_get_var_count(s.dd);
  s.last_kept_level = -1;
  for (int level = 0; level < vars; ++level) {
    const int index = dd_get_index_at_level(s.dd, level);
    if (!BddEnc_has_var_at_index(s.bdd_enc, index)) continue;
    node_ptr v = var_at_index(s, index);
    if (v == nullptr) continue;
    if (s.is_kept(v, s.data)) s.last_kept_level = level;
    if (!s.is_concrete(v, s.data) && node_get_type(v) == NEXT) continue;
    node_ptr lit = s.to_literal(v, s.data);
    if (lit == nullptr) continue;
    s.level_map[drev_term_id(DrevBoolSolverEnc_expr_to_term(s.encoder, lit))] = level;
  }
}

/* 2c arrays of 2c + n slots, c the node count of the support cube: two
   arrays per level of the deepest path. */
BddArrayStack_ptr make_stack(BddArray_ptr a) {
  DdManager* dd = BddArray_get_dd_manager(a);
  bdd_handle support = BddArray_get_support(a);
  const int c = bdd_size(dd, support);
  bdd_free(dd, support);
  return BddArrayStack_create(dd, 2 * c, 2 * c + static_cast<int>(BddArray_get_count(a)));
}

struct StackOwner {
  BddArrayStack_ptr stack;
  ~StackOwner() { BddArrayStack_destroy(stack); }
};

bool refuted_at_once(HybridSearch& s) {
  drev_term c{};
  return drev_bool_solver_solve(s.solver, &c) == 0;
}

}  // namespace

bdd_handle Qe_Hybrid_project_bdd(bdd_handle bdd, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder, QeHybridVarTest kept,
                                 QeHybridVarTest concrete, QeHybridToLiteral literal, void* data) {
  HybridSearch s = make_search(bdd_enc, encoder, kept, concrete, literal, false, data);
  ReorderingPause pause(s.dd);
  return search_bdd(s, bdd);
}

bdd_handle Qe_Hybrid_project_bdd_backjumping(bdd_handle bdd, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder,
                                             QeHybridVarTest kept, QeHybridVarTest concrete,
                                             QeHybridToLiteral literal, bool dagostino, void* data) {
  HybridSearch s = make_search(bdd_enc, encoder, kept, concrete, literal, dagostino, data);
  ReorderingPause pause(s.dd);
  if (refuted_at_once(s)) return bdd_false(s.dd);
  fill_levels(s);
  Answer a = search_bdd_bj(s, bdd);
  drev_bool_solver_clear_assumptions(s.solver);
  return a.bdd;
}

bdd_handle Qe_Hybrid_project_bdd_array(BddArray_ptr array, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder,
                                       QeHybridVarTest kept, QeHybridVarTest concrete, QeHybridToLiteral literal,
                                       bool dagostino, void* data) {
  HybridSearch s = make_search(bdd_enc, encoder, kept, concrete, literal, dagostino, data);
  ReorderingPause pause(s.dd);
  StackOwner owner{make_stack(array)};
  s.stack = owner.stack;
  return search_array(s, array);
}

bdd_handle Qe_Hybrid_project_bdd_array_backjumping(BddArray_ptr array, BddEnc* bdd_enc, DrevBoolSolverEnc* encoder,
                                                   QeHybridVarTest kept, QeHybridVarTest concrete,
                                                   QeHybridToLiteral literal, bool dagostino, void* data) {
  HybridSearch s = make_search(bdd_enc, encoder, kept, concrete, literal, dagostino, data);
  ReorderingPause pause(s.dd);
  if (refuted_at_once(s)) return bdd_false(s.dd);
  StackOwner owner{make_stack(array)};
  s.stack = owner.stack;
  fill_levels(s);
  Answer a = search_array_bj(s, array);
  drev_bool_solver_clear_assumptions(s.solver);
  return a.bdd;
}
