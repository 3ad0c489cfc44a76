// The expression state machine: creation from the per-variable
// decomposition of a flat hierarchy, copies sharing the variable triples,
// synchronous product, and the accessors.
#include "core/fsm/sexp/SexpFsm.h"

#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/fsmInt.h"
#include "core/node/NodePkg.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/ErrorMgr.h"
#include "core/wff/ExprMgr.h"

using namespace fsm_int;

namespace {

// A triple is two cells: (init . (invar . trans)).
node_ptr make_triple(NodeMgr_ptr nodes, node_ptr init, node_ptr invar, node_ptr trans) {
  // trans is itself the cdr of the inner cell, with no closing cell after it, which is why
  // triple_trans ends in cdr and not in car.
  return NodeMgr_cons(nodes, init, NodeMgr_cons(nodes, invar, trans));
}
node_ptr triple_init(node_ptr t) { return car(t); }
node_ptr triple_invar(node_ptr t) { return car(cdr(t)); }
node_ptr triple_trans(node_ptr t) { return cdr(cdr(t)); }
void free_triple(NodeMgr_ptr nodes, node_ptr t) {
  if (t == nullptr) return;
  // The inner cell goes first, because it can be reached only through the outer one. The three
  // expressions are not freed, as other triples and the sections may refer to them.
  NodeMgr_free_node(nodes, cdr(t));
  NodeMgr_free_node(nodes, t);
}

// Simplification of the constraints of one section: a conjunct met once
// in a section is dropped from every later place of that section, so the
// per-variable constraints conjoined into INIT/INVAR/TRANS never repeat
// what the hierarchy's own sections already hold.
class Simplifier {
 public:
  explicit Simplifier(ExprMgr_ptr exprs) : exprs_(exprs), memo_(new_assoc()) {}
  ~Simplifier() { free_assoc(memo_); }
  Simplifier(const Simplifier&) = delete;
  Simplifier& operator=(const Simplifier&) = delete;

  node_ptr simplify(node_ptr e, int section) {
    if (e == nullptr) return ExprMgr_true(exprs_);
    // An expression already met in this section adds nothing, so TRUE stands in for it: for a & a
    // the second a becomes TRUE. Met in another section only, it is kept. An unknown expression
    // reads as 0, so section must not be 0.
    if (PTR_TO_INT_(find_assoc(memo_, e)) == section) return ExprMgr_true(exprs_);
    node_ptr result = e;
    if (node_get_type(e) == AND) {
      node_ptr l = simplify(car(e), section);
      node_ptr r = simplify(cdr(e), section);
      result = ExprMgr_and(exprs_, l, r);
    }
    // A conjunction is entered as a whole too, so meeting the same node again ends at the test
    // above without a second descent.
    insert_assoc(memo_, e, reinterpret_cast<void*>(static_cast<intptr_t>(section)));
    return result;
  }

 private:
  static int PTR_TO_INT_(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
  ExprMgr_ptr exprs_;
  hash_ptr memo_;
};

// Merges two triples into a new one (parts conjoined; a missing triple
// counts as TRUE everywhere).
node_ptr merge_triples(NodeMgr_ptr nodes, ExprMgr_ptr exprs, node_ptr a, node_ptr b) {
  if (a != nullptr && b != nullptr)
    return make_triple(nodes, ExprMgr_and_nil(exprs, triple_init(a), triple_init(b)),
                       ExprMgr_and_nil(exprs, triple_invar(a), triple_invar(b)),
                       ExprMgr_and_nil(exprs, triple_trans(a), triple_trans(b)));
  node_ptr one = a != nullptr ? a : b;
  // The parts go into new cells even when only one side exists, so the result shares no cell with
  // a or b and the caller may free either of them.
  if (one != nullptr) return make_triple(nodes, triple_init(one), triple_invar(one), triple_trans(one));
  node_ptr t = ExprMgr_true(exprs);
  return make_triple(nodes, t, t, t);
}

// Leaves the entries of the table pointing at freed cells, so the table must be freed right after
// the walk.
assoc_retval free_triple_entry(void*, void* value, void* arg) {
  free_triple(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
  return ST_CONTINUE;
}

}  // namespace

// ------------------------------------------------------------------ creation

SexpFsm::SexpFsm(FlatHierarchy* fh, Set_t variables) { build(fh, variables); }

// Common to the scalar and the boolean constructor. It first makes a triple for each variable,
// then one for the constraints kept by section, conjoins both into INIT, INVAR and TRANS, inlines
// these if asked, and writes them to its own copy of the hierarchy. Input and fairness stay as
// copied.
void SexpFsm::build(FlatHierarchy* fh, Set_t variables) {
  VamorEnv* env = FlatHierarchy_get_env(fh);
  NodeMgr_ptr nm = NodeMgr_get(env);
  ExprMgr_ptr ex = exprs(env);
  st = FlatHierarchy_get_symb_table(fh);
  hierarchy = FlatHierarchy_copy(fh);
  vars = Set_copy(Set_freeze(variables));  // shared until either side changes it
  inlining = opt_sexp_inlining(opts(env));
  var_constraints = new_assoc();
  // Counts the machines whose tables point at the same triples. A copy raises it, a destructor
  // lowers it, and whoever brings it to 0 frees the triples.
  family = new int(1);

  Simplifier simp(ex);
  /* Without any assignment or constraint on a variable form every triple
     would be TRUE everywhere: none is made, and a variable without one
     reads as TRUE (var_part). */
  const bool per_var = !Set_is_empty(vars) && FlatHierarchy_has_var_entries(hierarchy);
  for (Set_Iterator_t it = Set_get_first(vars); per_var && !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    node_ptr init_v = NodeMgr_find_node(nm, SMALLINIT, v, nullptr);
    node_ptr next_v = ExprMgr_next(ex, v, st);
    node_ptr parts[3];
    // The three forms under which the hierarchy files assignments and constraints, in the order of
    // the triple. With init(x) := 0 and next(x) := y alone, x gets the triple (init(x) = 0, TRUE,
    // next(x) = y).
    const node_ptr forms[3] = {init_v, v, next_v};
    for (int k = 0; k < 3; ++k) {
      node_ptr part = ExprMgr_and(ex, ExprMgr_true(ex), FlatHierarchy_lookup_constrains(hierarchy, forms[k]));
      node_ptr assign = FlatHierarchy_lookup_assign(hierarchy, forms[k]);
      if (assign != nullptr) {
        // The equality carries the line of its assignment for the error
        // messages that name it.
        LineScope line(node_get_lineno(assign));
        node_ptr eq = k == 0 ? NodeMgr_find_node(nm, EQDEF, forms[k], assign)
                             : NodeMgr_new_node(nm, EQDEF, forms[k], assign);
        part = ExprMgr_and(ex, part, eq);
      }
      parts[k] = part;
    }
    // The variables are simplified before the sections. A conjunct found in both is therefore kept
    // in the triple and turned to TRUE in the section, and returns to it when the triples are
    // conjoined below.
    node_ptr init = simp.simplify(parts[0], INIT);
    node_ptr invar = simp.simplify(parts[1], INVAR);
    node_ptr trans = simp.simplify(parts[2], TRANS);
    insert_assoc(var_constraints, v, make_triple(nm, init, invar, trans));
  }

  node_ptr c_invar = simp.simplify(FlatHierarchy_lookup_constrains_by_kind(hierarchy, INVAR), INVAR);
  node_ptr c_init = simp.simplify(FlatHierarchy_lookup_constrains_by_kind(hierarchy, INIT), INIT);
  node_ptr c_trans = simp.simplify(FlatHierarchy_lookup_constrains_by_kind(hierarchy, TRANS), TRANS);
  // Constraints looked up by section instead of by variable. They have a triple of their own so
  // that a product can merge them apart from the others.
  const_constraints = make_triple(nm, c_init, c_invar, c_trans);

  node_ptr init = simp.simplify(FlatHierarchy_get_init(hierarchy), INIT);
  node_ptr invar = simp.simplify(FlatHierarchy_get_invar(hierarchy), INVAR);
  node_ptr trans = simp.simplify(FlatHierarchy_get_trans(hierarchy), TRANS);
  init = ExprMgr_and_nil(ex, init, triple_init(const_constraints));
  invar = ExprMgr_and_nil(ex, invar, triple_invar(const_constraints));
  trans = ExprMgr_and_nil(ex, trans, triple_trans(const_constraints));
  // The full constraint of each section is put together here, so the sections of the hierarchy say
  // everything the triples say.
  for (Set_Iterator_t it = Set_get_first(vars); per_var && !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr t = static_cast<node_ptr>(find_assoc(var_constraints, Set_iter_get_member(it)));
    if (t == nullptr) continue;
    init = ExprMgr_and_nil(ex, init, triple_init(t));
    invar = ExprMgr_and_nil(ex, invar, triple_invar(t));
    trans = ExprMgr_and_nil(ex, trans, triple_trans(t));
  }

  if (inlining) {
    SexpInliner_ptr inliner = SexpInliner_create(st, 0);
    // INVAR goes first because what is learnt from it holds in every state and may thus be used on
    // INIT as well.
    SexpInlineResult_ptr r_invar = SexpInliner_inline(inliner, invar, nullptr);
    SexpInlineResult_ptr r_init = SexpInliner_inline(inliner, init, nullptr);
    // What was learnt from INIT holds in initial states only. Kept, a fact such as x = 0 could
    // wrongly replace x by 0 in TRANS. So the inliner is emptied and given back just what INVAR
    // yielded.
    SexpInliner_clear_invariants(inliner);
    SexpInliner_clear_equivalences(inliner);
    SexpInliner_force_equivalences(inliner, SexpInlineResult_get_equivalences(r_invar));
    SexpInliner_force_invariants(inliner, SexpInlineResult_get_invariants(r_invar));
    SexpInlineResult_ptr r_trans = SexpInliner_inline(inliner, trans, nullptr);
    // The expressions are taken out before the result objects that hold them are destroyed.
    invar = SexpInlineResult_get_result(r_invar);
    init = SexpInlineResult_get_result(r_init);
    trans = SexpInlineResult_get_result(r_trans);
    SexpInlineResult_destroy(r_trans);
    SexpInlineResult_destroy(r_init);
    SexpInlineResult_destroy(r_invar);
    SexpInliner_destroy(inliner);
  }
  FlatHierarchy_set_init(hierarchy, init);
  FlatHierarchy_set_invar(hierarchy, invar);
  FlatHierarchy_set_trans(hierarchy, trans);
}

// The hierarchy, the variable set and the table are the copy's own, but the table's entries still
// point at the triples of other. other must have been built, as its family counter is used. The
// cached symbols list is not carried over and is made anew on demand.
SexpFsm::SexpFsm(const SexpFsm& other)
    : Object(other),
      st(other.st),
      hierarchy(FlatHierarchy_copy(other.hierarchy)),
      vars(Set_copy(other.vars)),
      var_constraints(copy_assoc(other.var_constraints)),
      family(other.family),
      inlining(other.inlining),
      is_boolean(other.is_boolean) {
  NodeMgr_ptr nm = NodeMgr_get(FlatHierarchy_get_env(hierarchy));
  node_ptr c = other.const_constraints;
  // This triple is not covered by the family counter, so each machine needs its own cells to free.
  const_constraints = make_triple(nm, triple_init(c), triple_invar(c), triple_trans(c));
  ++*family;
}

SexpFsm::~SexpFsm() {
  if (family == nullptr) return; /* never built */
  // Fetched first, since the way to the node manager leads through the hierarchy destroyed below.
  NodeMgr_ptr nm = NodeMgr_get(FlatHierarchy_get_env(hierarchy));
  --*family;
  free_triple(nm, const_constraints);
  // Only the last machine of the family frees the triples, and it must do so while its table still
  // exists to find them.
  if (*family == 0) assoc_foreach(var_constraints, free_triple_entry, nm);
  free_assoc(var_constraints);
  FlatHierarchy_destroy(hierarchy);
  Set_release(vars);
  if (*family == 0) delete family;
  if (symbols != nullptr) NodeList_destroy(symbols);
}

Object* SexpFsm::copy() const { return new SexpFsm(*this); }

SexpFsm_ptr SexpFsm_create(FlatHierarchy* hierarchy, Set_t vars) { return new SexpFsm(hierarchy, vars); }
SexpFsm_ptr SexpFsm_copy(const SexpFsm* self) { return static_cast<SexpFsm_ptr>(self->copy()); }
void SexpFsm_destroy(SexpFsm_ptr self) { delete self; }

// ----------------------------------------------------------------- accessors

SymbTable* SexpFsm_get_symb_table(const SexpFsm* self) { return self->st; }
FlatHierarchy* SexpFsm_get_hierarchy(const SexpFsm* self) { return self->hierarchy; }
Set_t SexpFsm_get_vars(const SexpFsm* self) { return self->vars; }
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm* self) { return Set_get_node_list(self->vars); }

// The variables come first, then the defines of the symbol table. The list is made once and stays
// with the machine: callers must not destroy it, nor keep it across a synchronous product, which
// drops it.
NodeList_ptr SexpFsm_get_symbols_list(SexpFsm_ptr self) {
  if (self->symbols != nullptr) return self->symbols;
  NodeList_ptr list = NodeList_create();
  for (Set_Iterator_t it = Set_get_first(self->vars); !Set_iter_is_end(it); it = Set_iter_next(it))
    NodeList_append(list, Set_iter_get_member(it));
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self->st, iter, KIND_DEFINE) { NodeList_append(list, SymbTable_iter_get_symbol(self->st, &iter)); }
  self->symbols = list;
  return list;
}

node_ptr SexpFsm_get_init(const SexpFsm* self) { return FlatHierarchy_get_init(self->hierarchy); }
node_ptr SexpFsm_get_invar(const SexpFsm* self) { return FlatHierarchy_get_invar(self->hierarchy); }
node_ptr SexpFsm_get_trans(const SexpFsm* self) { return FlatHierarchy_get_trans(self->hierarchy); }
node_ptr SexpFsm_get_input(const SexpFsm* self) { return FlatHierarchy_get_input(self->hierarchy); }
node_ptr SexpFsm_get_justice(const SexpFsm* self) { return FlatHierarchy_get_justice(self->hierarchy); }
node_ptr SexpFsm_get_compassion(const SexpFsm* self) { return FlatHierarchy_get_compassion(self->hierarchy); }

namespace {
/* Part k (0 init, 1 invar, 2 trans) of the triple of var; a variable of the
   machine without a triple has none but TRUE. */
node_ptr var_part(const SexpFsm* self, node_ptr var, int k, const char* function) {
  auto t = static_cast<node_ptr>(find_assoc(self->var_constraints, var));
  if (t == nullptr) {
    // A variable of the machine may lack a triple, for instance when the hierarchy had no entries
    // for variables. Asking for a variable outside the machine is a caller's error, reported under
    // the name of the getter.
    if (!Set_is_member(self->vars, var)) Utils_reached_invalid_code(kFsmSource, __LINE__, function);
    return ExprMgr_true(exprs(FlatHierarchy_get_env(self->hierarchy)));
  }
  return k == 0 ? triple_init(t) : k == 1 ? triple_invar(t) : triple_trans(t);
}
}  // namespace

node_ptr SexpFsm_get_var_init(const SexpFsm* self, node_ptr var) {
  return var_part(self, var, 0, "SexpFsm_get_var_init");
}
node_ptr SexpFsm_get_var_invar(const SexpFsm* self, node_ptr var) {
  return var_part(self, var, 1, "SexpFsm_get_var_invar");
}
node_ptr SexpFsm_get_var_trans(const SexpFsm* self, node_ptr var) {
  return var_part(self, var, 2, "SexpFsm_get_var_trans");
}
// False when build made no triples; each variable then reads as TRUE in all three parts.
bool SexpFsm_has_var_triples(const SexpFsm* self) { return st_count(self->var_constraints) > 0; }
node_ptr SexpFsm_get_var_input(const SexpFsm* self, node_ptr) {
  return ExprMgr_true(exprs(FlatHierarchy_get_env(self->hierarchy)));
}

bool SexpFsm_is_boolean(const SexpFsm* self) { return self->is_boolean; }

// Holds when nothing restricts the machine. The fairness lists must be absent altogether: a
// justice list with the single element TRUE already makes the answer false.
bool SexpFsm_is_universal(const SexpFsm* self) {
  ExprMgr_ptr ex = exprs(FlatHierarchy_get_env(self->hierarchy));
  auto trivial = [&](node_ptr e) { return e == nullptr || ExprMgr_is_true(ex, e); };
  return trivial(SexpFsm_get_init(self)) && trivial(SexpFsm_get_invar(self)) &&
         trivial(SexpFsm_get_trans(self)) && trivial(SexpFsm_get_input(self)) &&
         SexpFsm_get_justice(self) == nullptr && SexpFsm_get_compassion(self) == nullptr;
}

void SexpFsm_self_check(const SexpFsm* self) {
  FlatHierarchy_self_check(self->hierarchy);
  // The machine may have more variables than its hierarchy names, but not fewer.
  if (!Set_contains(self->vars, FlatHierarchy_get_vars(self->hierarchy)))
    ErrorMgr_internal_error(errmgr(FlatHierarchy_get_env(self->hierarchy)), "SexpFsm failed self-check.");
}

void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm* other) {
  VamorEnv* env = FlatHierarchy_get_env(self->hierarchy);
  NodeMgr_ptr nm = NodeMgr_get(env);
  ExprMgr_ptr ex = exprs(env);
  self->vars = Set_union(self->vars, other->vars);
  // The cached list lacks the variables just joined in, so it is dropped and rebuilt at the next
  // request.
  if (self->symbols != nullptr) {
    NodeList_destroy(self->symbols);
    self->symbols = nullptr;
  }
  node_ptr c = merge_triples(nm, ex, self->const_constraints, other->const_constraints);
  free_triple(nm, self->const_constraints);
  self->const_constraints = c;
  // Read once before the loop, as it decides for all old triples whether they may be freed.
  const bool shared = *self->family > 1;
  for (Set_Iterator_t it = Set_get_first(self->vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    auto mine = static_cast<node_ptr>(find_assoc(self->var_constraints, v));
    auto theirs = static_cast<node_ptr>(find_assoc(other->var_constraints, v));
    if (mine == nullptr && theirs == nullptr) continue; /* TRUE on both sides stays without a triple */
    // Done even if other has nothing for v: a machine in a family needs a new triple for each
    // entry, or it would leave the family still pointing at shared cells.
    node_ptr t = merge_triples(nm, ex, mine, theirs);
    // With copies around, the old triple is still in their tables and is left to them.
    if (!shared) free_triple(nm, mine);
    insert_assoc(self->var_constraints, v, t);
  }
  FlatHierarchy_mergeinto(self->hierarchy, other->hierarchy);
  if (shared) {
    // Every triple this machine holds is new: it leaves the sharing group.
    --*self->family;
    // With two copies around, the old counter drops from 3 to 2 and goes on serving them, while
    // this machine starts again at 1.
    self->family = new int(1);
  }
}

// Works on a copy, so self keeps its expressions. Only the sections, the input and the fairness
// lists are normalised; the triples are shared with self and stay as they are, so the
// SexpFsm_get_var_ getters return the same on both machines.
SexpFsm_ptr SexpFsm_create_predicate_normalised_copy(const SexpFsm* self, PredicateNormaliser* pn) {
  SexpFsm_ptr copy = SexpFsm_copy(self);
  FlatHierarchy* fh = copy->hierarchy;
  auto norm = [&](node_ptr e) { return e == nullptr ? e : PredicateNormaliser_normalise_expr(pn, e); };
  FlatHierarchy_set_init(fh, norm(FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(fh, norm(FlatHierarchy_get_invar(fh)));
  FlatHierarchy_set_trans(fh, norm(FlatHierarchy_get_trans(fh)));
  FlatHierarchy_set_input(fh, norm(FlatHierarchy_get_input(fh)));
  FlatHierarchy_set_justice(fh, norm(FlatHierarchy_get_justice(fh)));
  FlatHierarchy_set_compassion(fh, norm(FlatHierarchy_get_compassion(fh)));
  return copy;
}
