// The flattened model: members, per-variable constraints, merging, checks
// and the ordering of assigned variables.
#include "core/compile/FlatHierarchy.h"

#include <functional>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/utils/utils.h"

namespace {

// These helpers fetch each service from the environment on every call, and they all reach it
// through self->nodes, so that field must be set before any of them is used.
VamorEnv* env_of(FlatHierarchy_ptr self) { return self->nodes->environment(); }
ExprMgr_ptr exprs_of(FlatHierarchy_ptr self) {
  return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env_of(self), ENV_EXPR_MANAGER));
}
OptsHandler_ptr opts_of(FlatHierarchy_ptr self) {
  return static_cast<OptsHandler_ptr>(VamorEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}
Logger* logger_of(FlatHierarchy_ptr self) {
  return static_cast<Logger*>(VamorEnv_get_value(env_of(self), ENV_LOGGER));
}

// Visitor for the assignment table: gives the pair cell back to the node manager passed as `arg`.
// Returning ASSOC_DELETE drops the entry too, so the table is not left pointing at a freed cell.
// The two expressions inside the pair are shared and are not freed.
assoc_retval free_pair(void* /*key*/, void* value, void* arg) {
  if (value != nullptr) NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), NODE_PTR(value));
  return ASSOC_DELETE;
}

// Finds the pair cell of a variable form, creating an empty one on first use. The left half holds
// the assignment and the right half the conjunction of constraints. The cell comes from
// NodeMgr_cons, not NodeMgr_find_node, because callers change it in place and it must belong to
// this table alone.
node_ptr pair_of(FlatHierarchy_ptr self, node_ptr form) {
  node_ptr pair = static_cast<node_ptr>(find_assoc(self->assign_hash, form));
  if (pair == nullptr) {
    pair = NodeMgr_cons(self->nodes, nullptr, nullptr);
    insert_assoc(self->assign_hash, form, pair);
  }
  return pair;
}

// Runs `fun` with the current input line set to `line`, restoring it on
// every way out.
struct LineGuard {
  // The line number that was current at construction; guards nest, each putting back what it
  // found.
  int saved;
  explicit LineGuard(int line) : saved(vamor_yylineno) { vamor_yylineno = line; }
  ~LineGuard() { vamor_yylineno = saved; }
};

const char* kind_name(int kind) {
  return kind == INIT ? "INIT" : kind == INVAR ? "INVAR" : "TRANS";
}

// Splits `e` at its AND nodes and files each conjunct under every variable it depends on. For the
// INIT expression (x = 1) & (y = x), SMALLINIT(x) ends up with both conjuncts joined by AND, and
// SMALLINIT(y) with y = x only. Conjuncts without variables go to the by-kind table instead.
void calc_var_const_recur(FlatHierarchy_ptr self, node_ptr e, int kind) {
  if (e == nullptr) return;
  if (node_get_type(e) == AND) {
    {
      // The inner block ends this guard before the right operand is handled, so a null right
      // operand falls back to the line of the enclosing expression and not to that of the left
      // operand.
      LineGuard g(car(e) != nullptr ? node_get_lineno(car(e)) : vamor_yylineno);
      calc_var_const_recur(self, car(e), kind);
    }
    LineGuard g(cdr(e) != nullptr ? node_get_lineno(cdr(e)) : vamor_yylineno);
    calc_var_const_recur(self, cdr(e), kind);
    return;
  }
  VamorEnv* env = env_of(self);
  Set_t deps = Compile_get_expression_dependencies(self->st, e, nullptr);
  // A conjunct with no dependencies has no variable form to be stored under. It is handled here,
  // and the loop further down then runs zero times.
  if (Set_is_empty(deps)) {
    const bool verbose = opt_verbose_level_gt(opts_of(self), 1);
    if (verbose) {
      Logger_log(logger_of(self), "Constant expression found in a %s statement in", kind_name(kind));
      auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
      StreamMgr_nprint_error(streams, MasterPrinter_get_wff(env), " The expression is \"%N\"", e);
    }
    // A constant true adds nothing to a conjunction and is dropped. Any other constant, such as
    // false, must be kept, or an unsatisfiable model would lose the constraint that makes it so.
    if (ExprMgr_is_true(exprs_of(self), e)) {
      if (verbose) Logger_log(logger_of(self), " (Skipped)\n");
    } else {
      if (verbose) Logger_log(logger_of(self), "\n");
      node_ptr prev = static_cast<node_ptr>(find_assoc(self->constr_by_kind, NODE_FROM_INT(kind)));
      insert_assoc(self->constr_by_kind, NODE_FROM_INT(kind), ExprMgr_and(exprs_of(self), prev, e));
    }
  }
  for (Set_Iterator_t it = Set_get_first(deps); !Set_iter_is_end(it); it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    node_ptr form = nullptr;
    // The form encodes when the constraint applies: SMALLINIT(v) for INIT, the bare variable for
    // INVAR, NEXT(v) for TRANS. Look-ups must build the same form, and NodeMgr_find_node makes
    // that work by returning the same node for the same parts.
    switch (kind) {
      case INIT: form = NodeMgr_find_node(self->nodes, SMALLINIT, v, nullptr); break;
      case INVAR: form = v; break;
      case TRANS: form = NodeMgr_find_node(self->nodes, NEXT, v, nullptr); break;
      default: {
        auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
        StreamMgr_print_error(streams, "flat_hierarchy_calc_var_const_recur: Unknown expr type\n");
        // Released before the exit call, since control is not expected to come back to the release
        // at the end.
        Set_release(deps);
        ErrorMgr_exit(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
      }
    }
    FlatHierarchy_add_var_constraint(self, form, e);
  }
  Set_release(deps);
}

// Makes the per-variable constraints available on demand. Look-ups that read constraints call this
// first, so the cost of walking init, invar and trans is paid only when somebody asks.
void ensure_constraints(FlatHierarchy_ptr self) {
  if (self->vars_constr_built) return;
  if (opt_verbose_level_gt(opts_of(self), 1))
    Logger_log(logger_of(self), "Triggering postponed calculation of vars constrains\n");
  FlatHierarchy_calculate_vars_constrains(self);
}

}  // namespace

// Builds an empty hierarchy: the expression members stay null and the constraints count as not yet
// calculated. The node manager is taken from the symbol table's environment, so `st` must already
// be attached to one.
FlatHierarchy_ptr FlatHierarchy_create(SymbTable* st) {
  auto* self = new FlatHierarchy();
  self->st = st;
  self->nodes = NodeMgr_get(SymbTable_get_environment(st));
  self->vars = Set_make_empty();
  self->assign_hash = new_assoc();
  self->constr_by_kind = new_assoc();
  self->property_names = new_assoc();
  return self;
}

// The expressions are stored as given, without copying. The variable set stays empty, so callers
// must add the variables themselves, and the constraint table is filled by the first look-up that
// needs it.
FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable* st, node_ptr init, node_ptr invar,
                                                    node_ptr trans, node_ptr input,
                                                    node_ptr justice, node_ptr compassion) {
  FlatHierarchy_ptr self = FlatHierarchy_create(st);
  self->init = init;
  self->invar = invar;
  self->trans = trans;
  self->input = input;
  self->justice = justice;
  self->compassion = compassion;
  return self;
}

// Frees what the hierarchy owns. The pair cells must go before the table that is the only way to
// reach them; the expressions in the other tables are shared and are left alone, as are the symbol
// table and the node manager.
void FlatHierarchy_destroy(FlatHierarchy_ptr self) {
  Set_release(self->vars);
  assoc_foreach(self->assign_hash, free_pair, self->nodes);
  free_assoc(self->assign_hash);
  free_assoc(self->constr_by_kind);
  free_assoc(self->property_names);
  delete self;
}

namespace {
// Gives the copy a new cell for each entry. With shared cells, an assignment or constraint added
// on one side would show up on the other; the expressions inside the cells stay shared.
assoc_retval copy_pair_into(void* key, void* value, void* arg) {
  auto* target = static_cast<FlatHierarchy*>(arg);
  node_ptr p = NODE_PTR(value);
  insert_assoc(target->assign_hash, key, NodeMgr_cons(target->nodes, car(p), cdr(p)));
  return ASSOC_CONTINUE;
}
}  // namespace

FlatHierarchy_ptr FlatHierarchy_copy(FlatHierarchy_ptr self) {
  // The member-wise copy shares all expressions and lists and carries over vars_constr_built. That
  // flag stays right because the tables it describes are duplicated below with their contents.
  auto* copy = new FlatHierarchy(*self);
  /* the variables are shared until either side adds or removes one: the
     FSM builders copy a hierarchy of a million variables for each machine */
  copy->vars = Set_copy(Set_freeze(self->vars));
  copy->assign_hash = new_assoc();
  assoc_foreach(self->assign_hash, copy_pair_into, copy);
  copy->constr_by_kind = copy_assoc(self->constr_by_kind);
  copy->property_names = copy_assoc(self->property_names);
  return copy;
}

SymbTable* FlatHierarchy_get_symb_table(FlatHierarchy_ptr self) { return self->st; }
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable* st) { self->st = st; }
VamorEnv* FlatHierarchy_get_env(FlatHierarchy_ptr self) { return env_of(self); }

node_ptr FlatHierarchy_get_init(FlatHierarchy_ptr self) { return self->init; }
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n) {
  // Constraints derived from the old expression become stale when it changes. Nodes are compared
  // by pointer, so setting the same node again keeps the calculated table, while a flag that was
  // already false stays false.
  self->vars_constr_built = self->vars_constr_built && n == self->init;
  self->init = n;
}
node_ptr FlatHierarchy_get_invar(FlatHierarchy_ptr self) { return self->invar; }
// Same rule as for init, but the result tells the caller whether the calculated constraints are
// still valid after the change.
bool FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n) {
  self->vars_constr_built = self->vars_constr_built && n == self->invar;
  self->invar = n;
  return self->vars_constr_built;
}
node_ptr FlatHierarchy_get_trans(FlatHierarchy_ptr self) { return self->trans; }
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n) {
  self->vars_constr_built = self->vars_constr_built && n == self->trans;
  self->trans = n;
}

// Generates getter and setter pairs for members that play no part in the per-variable constraints,
// which is why these setters leave vars_constr_built alone. A member that
// calculate_vars_constrains reads must not be added here.
#define FLAT_HIERARCHY_PLAIN_MEMBER(name)                                         \
  node_ptr FlatHierarchy_get_##name(FlatHierarchy_ptr self) { return self->name; } \
  void FlatHierarchy_set_##name(FlatHierarchy_ptr self, node_ptr n) { self->name = n; }
FLAT_HIERARCHY_PLAIN_MEMBER(input)
FLAT_HIERARCHY_PLAIN_MEMBER(assign)
FLAT_HIERARCHY_PLAIN_MEMBER(justice)
FLAT_HIERARCHY_PLAIN_MEMBER(compassion)
FLAT_HIERARCHY_PLAIN_MEMBER(spec)
FLAT_HIERARCHY_PLAIN_MEMBER(ltlspec)
FLAT_HIERARCHY_PLAIN_MEMBER(invarspec)
FLAT_HIERARCHY_PLAIN_MEMBER(pslspec)
FLAT_HIERARCHY_PLAIN_MEMBER(compute)
FLAT_HIERARCHY_PLAIN_MEMBER(preds)
FLAT_HIERARCHY_PLAIN_MEMBER(mirrors)
#undef FLAT_HIERARCHY_PLAIN_MEMBER

Set_t FlatHierarchy_get_vars(FlatHierarchy_ptr self) { return self->vars; }
hash_ptr FlatHierarchy_get_var_assign_hash(FlatHierarchy_ptr self) { return self->assign_hash; }
// Only the pointer is replaced; the previous table is not freed. FlatHierarchy_destroy later frees
// the new one along with its values, so these must be pair cells from this hierarchy's node
// manager that nothing else frees.
void FlatHierarchy_set_var_assign_hash(FlatHierarchy_ptr self, hash_ptr h) { self->assign_hash = h; }
hash_ptr FlatHierarchy_get_constrains_by_kind_hash(FlatHierarchy_ptr self) {
  return self->constr_by_kind;
}
void FlatHierarchy_set_constrains_by_kind_hash(FlatHierarchy_ptr self, hash_ptr h) {
  self->constr_by_kind = h;
}

// Goes through the setter, as do the invar and trans versions, so that a changed conjunction also
// invalidates the calculated constraints. The member may still be null, hence the nil-tolerant
// conjunction.
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr e) {
  FlatHierarchy_set_init(self, ExprMgr_and_nil(exprs_of(self), self->init, e));
}
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr e) {
  FlatHierarchy_set_invar(self, ExprMgr_and_nil(exprs_of(self), self->invar, e));
}
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr e) {
  FlatHierarchy_set_trans(self, ExprMgr_and_nil(exprs_of(self), self->trans, e));
}
// Prepends, so the list runs from the latest declaration to the earliest; mirrors are kept the
// same way.
void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr decl) {
  self->preds = NodeMgr_cons(self->nodes, decl, self->preds);
}
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr decl) {
  self->mirrors = NodeMgr_cons(self->nodes, decl, self->mirrors);
}
// The set operations return the set to use from now on, which need not be the one passed in, so
// the result has to be stored back.
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr name) {
  self->vars = Set_add_member(self->vars, name);
}
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr name) {
  self->vars = Set_remove_member(self->vars, name);
}
// Registers a name and returns false if it was already taken. The stored value is 1 because
// find_assoc signals absence with null, so any non-null marker will do.
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name) {
  if (find_assoc(self->property_names, name) != nullptr) return false;
  insert_assoc(self->property_names, name, NODE_FROM_INT(1));
  return true;
}
// The table is computed again by the next look-up (or by
// FlatHierarchy_calculate_vars_constrains): left marked as built, the
// look-ups would find it empty.
void FlatHierarchy_clear_var_constraints(FlatHierarchy_ptr self) {
  clear_assoc(self->assign_hash);
  self->vars_constr_built = false;
}
void FlatHierarchy_clear_constrains_by_kind(FlatHierarchy_ptr self) {
  clear_assoc(self->constr_by_kind);
}

// Replaces an earlier assignment of the same form but leaves the constraint half of the pair
// untouched.
void FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr form, node_ptr assignment) {
  node_set_left(pair_of(self, form), assignment);
}

// Looks up exactly the form given: x, SMALLINIT(x) and NEXT(x) are separate entries. Null means
// either that the form has no entry or that its entry holds constraints only. No postponed
// calculation is needed, because that calculation never writes the assignment half.
node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr form) {
  node_ptr inner = form;
  if (inner != nullptr && (node_get_type(inner) == NEXT || node_get_type(inner) == SMALLINIT))
    inner = car(inner);
  // The wrapper was stripped only for this test. An assignment to selected bits is reported with
  // the full form, so the message can show whether it was an init or next assignment.
  if (inner != nullptr && node_get_type(inner) == BIT_SELECTION)
    compile_error_bit_selection_assignment(env_of(self), form);
  node_ptr pair = static_cast<node_ptr>(find_assoc(self->assign_hash, form));
  return pair == nullptr ? nullptr : car(pair);
}

// The first constraint is stored as it is and later ones are joined with AND: adding a, b and c
// gives (a AND b) AND c. Repeated constraints are not filtered out here.
void FlatHierarchy_add_var_constraint(FlatHierarchy_ptr self, node_ptr form, node_ptr c) {
  node_ptr pair = pair_of(self, form);
  node_set_right(pair, cdr(pair) == nullptr ? c
                                            : NodeMgr_find_node(self->nodes, AND, cdr(pair), c));
}

// Null means that no constraint was recorded for this form, even if the form has an assignment.
node_ptr FlatHierarchy_lookup_constrains(FlatHierarchy_ptr self, node_ptr form) {
  ensure_constraints(self);
  node_ptr pair = static_cast<node_ptr>(find_assoc(self->assign_hash, form));
  return pair == nullptr ? nullptr : cdr(pair);
}

bool FlatHierarchy_has_var_entries(FlatHierarchy_ptr self) {
  ensure_constraints(self);
  return st_count(self->assign_hash) > 0;
}

// Returns the conjunction of the variable-free constraints of that kind, or null if there were
// none. Constraints that mention variables are found only through the per-form look-up.
node_ptr FlatHierarchy_lookup_constrains_by_kind(FlatHierarchy_ptr self, int kind) {
  ensure_constraints(self);
  return static_cast<node_ptr>(find_assoc(self->constr_by_kind, NODE_FROM_INT(kind)));
}

// Adds to whatever the tables already hold and does not consult vars_constr_built, so a second
// direct call conjoins the same constraints again. Look-ups avoid that by going through
// ensure_constraints.
void FlatHierarchy_calculate_vars_constrains(FlatHierarchy_ptr self) {
  const bool verbose = opt_verbose_level_gt(opts_of(self), 1);
  if (verbose) Logger_log(logger_of(self), "FlatHierarchy: calculating vars constrains...\n");
  const std::pair<node_ptr, int> members[] = {{self->init, INIT}, {self->invar, INVAR},
                                              {self->trans, TRANS}};
  for (const auto& [e, kind] : members) {
    LineGuard g(e != nullptr ? node_get_lineno(e) : vamor_yylineno);
    calc_var_const_recur(self, e, kind);
  }
  // Set only after all three members have been walked, so a look-up never takes a partly filled
  // table for a finished one.
  self->vars_constr_built = true;
  if (verbose) Logger_log(logger_of(self), "FlatHierarchy: vars constrains calculated\n");
}

namespace {
struct GroupArg {
  hash_ptr groups;
  std::vector<node_ptr>* order;
  ExprMgr_ptr exprs;
};
}  // namespace

// Adds the contents of `other` to `self`. Single expressions are conjoined, assignments are joined
// per process, property lists are appended, and the per-variable tables are combined for the
// variables of `other`. The expression members are written directly, not through the setters, so
// vars_constr_built keeps its value.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other) {
  ExprMgr_ptr exprs = exprs_of(self);
  self->init = ExprMgr_and_nil(exprs, self->init, other->init);
  self->invar = ExprMgr_and_nil(exprs, self->invar, other->invar);
  self->trans = ExprMgr_and_nil(exprs, self->trans, other->trans);
  self->input = ExprMgr_and_nil(exprs, self->input, other->input);

  // Assignments grouped by process name, in order of first appearance.
  hash_ptr groups = new_assoc();
  // Remembers the process names as first met, so that the result does not depend on the iteration
  // order of the hash table. Example: with (p, a1), (q, b), (p, a2) in `other`, the order is p, q
  // and the groups are p: a1 & a2 and q: b.
  std::vector<node_ptr> order;
  for (node_ptr l = other->assign; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    node_ptr a = cdr(pair);
    // Empty and trivially true assignments are skipped, so they create no group and no list entry
    // for their process.
    if (a == nullptr || ExprMgr_is_true(exprs, a)) continue;
    // A process name may be null (main): key it by a stand-in.
    const void* key = car(pair) != nullptr ? static_cast<void*>(car(pair)) : PTR_FROM_INT(1);
    node_ptr prev = static_cast<node_ptr>(find_assoc(groups, key));
    if (prev == nullptr) order.push_back(car(pair));
    insert_assoc(groups, key, ExprMgr_and_nil(exprs, prev, a));
  }
  for (node_ptr l = self->assign; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    const void* key = car(pair) != nullptr ? static_cast<void*>(car(pair)) : PTR_FROM_INT(1);
    node_ptr group = static_cast<node_ptr>(find_assoc(groups, key));
    if (group == nullptr) continue;
    node_set_right(pair, ExprMgr_and_nil(exprs, cdr(pair), group));
    // Marks the group as used up. The loop below then skips it, and a later entry of the same name
    // does not receive it twice.
    insert_assoc(groups, key, nullptr);
  }
  // Groups whose process is new to `self` are prepended one at a time, so they end up in reverse
  // of `order`: new processes q and r give r, q, followed by the existing entries.
  for (node_ptr name : order) {
    const void* key = name != nullptr ? static_cast<void*>(name) : PTR_FROM_INT(1);
    node_ptr group = static_cast<node_ptr>(find_assoc(groups, key));
    if (group != nullptr)
      self->assign = NodeMgr_cons(self->nodes, NodeMgr_cons(self->nodes, name, group), self->assign);
  }
  free_assoc(groups);

  for (int kind : {INIT, INVAR, TRANS}) {
    // This look-up may trigger the postponed calculation on `other`, so merging can fill the
    // tables of the source hierarchy.
    node_ptr theirs = FlatHierarchy_lookup_constrains_by_kind(other, kind);
    node_ptr mine = static_cast<node_ptr>(find_assoc(self->constr_by_kind, NODE_FROM_INT(kind)));
    node_ptr merged = mine != nullptr ? ExprMgr_and(exprs, mine, theirs) : theirs;
    if (merged != nullptr) insert_assoc(self->constr_by_kind, NODE_FROM_INT(kind), merged);
  }

  // These members are lists, not expressions, so they are appended rather than conjoined.
  // Duplicates are kept.
  for (node_ptr FlatHierarchy::*member :
       {&FlatHierarchy::justice, &FlatHierarchy::compassion, &FlatHierarchy::spec,
        &FlatHierarchy::ltlspec, &FlatHierarchy::invarspec, &FlatHierarchy::pslspec,
        &FlatHierarchy::compute, &FlatHierarchy::preds, &FlatHierarchy::mirrors})
    self->*member = NodeMgr_list_append_copy(self->nodes, self->*member, other->*member);

  self->vars = Set_union(self->vars, other->vars);
  for (Set_Iterator_t it = Set_get_first(other->vars); !Set_iter_is_end(it);
       it = Set_iter_next(it)) {
    node_ptr v = Set_iter_get_member(it);
    // Each variable can have up to three entries, one per form, and all have to be carried over.
    for (node_ptr form : {v, NodeMgr_find_node(self->nodes, SMALLINIT, v, nullptr),
                          NodeMgr_find_node(self->nodes, NEXT, v, nullptr)}) {
      node_ptr a = FlatHierarchy_lookup_assign(other, form);
      // If both sides assign the same form, the assignment from `other` replaces the one in
      // `self`, whereas constraints from both sides are kept and conjoined.
      if (a != nullptr) FlatHierarchy_insert_assign(self, form, a);
      node_ptr c = FlatHierarchy_lookup_constrains(other, form);
      if (c != nullptr) FlatHierarchy_add_var_constraint(self, form, c);
    }
  }
  assoc_foreach(
      other->property_names,
      [](void* key, void*, void* arg) {
        insert_assoc(static_cast<hash_ptr>(arg), key, NODE_FROM_INT(1));
        return ASSOC_CONTINUE;
      },
      self->property_names);
}

// Verifies that every variable the listed members depend on is in the variable set. On a violation
// it prints the expression, its dependencies and the known variables, then raises an internal
// error.
void FlatHierarchy_self_check(FlatHierarchy_ptr self) {
  VamorEnv* env = env_of(self);
  const node_ptr members[] = {self->init, self->invar, self->trans, self->input, self->assign,
                              self->justice, self->compassion, self->spec, self->ltlspec,
                              self->invarspec, self->compute};
  /* The property lists hold specification nodes (formula, name): their
     formulas are what depends on variables. */
  auto dependencies = [&](node_ptr m) {
    // Property lists are recognised by comparing pointers with the members. A null member is not
    // treated as a list and goes to the plain dependency call.
    const bool properties = m != nullptr && (m == self->spec || m == self->ltlspec || m == self->invarspec ||
                                             m == self->compute);
    if (!properties) return Compile_get_expression_dependencies(self->st, m, nullptr);
    Set_t deps = Set_make_empty();
    for (node_ptr l = m; l != nullptr; l = cdr(l)) {
      // Takes the formula out of each (formula, name) entry, so property names are not mistaken
      // for variables.
      Set_t d = Compile_get_expression_dependencies(self->st, car(car(l)), nullptr);
      deps = Set_union(deps, d);
      // The union has been stored in `deps`, so the set of this single formula is released on
      // every round.
      Set_release(d);
    }
    return deps;
  };
  for (node_ptr m : members) {
    Set_t deps = dependencies(m);
    const bool ok = Set_contains(self->vars, deps);
    if (!ok) {
      auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
      FILE* err = StreamMgr_get_error_stream(streams);
      StreamMgr_nprint_error(streams, MasterPrinter_get_wff(env), "The dependency set of expr\n%N\n",
                             m);
      Set_print(deps, MasterPrinter_get_wff(env), err, nullptr, nullptr);
      StreamMgr_print_error(streams, "\nis not cointained in the set of vars of the flat hierarchy\n");
      Set_print(self->vars, MasterPrinter_get_wff(env), err, nullptr, nullptr);
      StreamMgr_print_error(streams, "\n");
      // Released before raising the error, which is not expected to return to the release at the
      // end of the loop.
      Set_release(deps);
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "FlatHierachy failed self-check.");
    }
    Set_release(deps);
  }
}

// Layers come first, and the first failing layer ends the check; constraints are looked at only
// when all declarations are well typed.
void FlatHierarchy_type_check(FlatHierarchy_ptr self) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(self->st);
  bool ok = true;
  NodeList_ptr layers = SymbTable_get_layers(self->st);
  for (ListIter_ptr it = NodeList_first_iter(layers); ok && !NodeListIter_is_end(it); it = NodeListIter_next(it))
    ok = TypeChecker_check_layer(tc, reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, it)));
  if (ok) {
    // Drops the process names and keeps the assignment expressions. The temporary list is freed
    // right after the check, but not the expressions in it.
    node_ptr assigns = NodeMgr_list_map(self->nodes, node_get_right, self->assign);
    // The argument order is init, trans, invar, unlike the init, invar, trans order used elsewhere
    // here.
    ok = TypeChecker_check_constrains(tc, self->init, self->trans, self->invar, assigns, self->justice,
                                      self->compassion);
    NodeMgr_free_list(self->nodes, assigns);
  }
  if (!ok)
    ErrorMgr_error_type_system_violation(static_cast<ErrorMgr*>(VamorEnv_get_value(env_of(self), ENV_ERROR_MANAGER)));
}

// Builds a graph with an edge from each variable form to the forms that depend on it, then sorts
// it depth-first. For y := a, the nodes are met as y, NEXT(y), a and each is prepended once
// finished, giving a, NEXT(y), y. Nodes that are only mentioned, like a, are in the result too.
NodeList_ptr FlatHierarchy_get_ordered_vars(FlatHierarchy_ptr self, hash_ptr* outdeps) {
  hash_ptr dependents = new_assoc();
  std::vector<node_ptr> nodes_in_order;
  hash_ptr seen = new_assoc();
  auto add_node = [&](node_ptr n) {
    if (find_assoc(seen, n) == nullptr) {
      insert_assoc(seen, n, NODE_FROM_INT(1));
      nodes_in_order.push_back(n);
    }
  };
  auto add_dependent = [&](node_ptr of, node_ptr dep) {
    Set_t s = static_cast<Set_t>(find_assoc(dependents, of));
    insert_assoc(dependents, of, Set_add_member(s == nullptr ? Set_make_empty() : s, dep));
  };
  std::vector<std::pair<node_ptr, node_ptr>> entries;
  assoc_foreach(
      self->assign_hash,
      [](void* key, void* value, void* arg) {
        static_cast<std::vector<std::pair<node_ptr, node_ptr>>*>(arg)->push_back(
            {NODE_PTR(key), NODE_PTR(value)});
        return ASSOC_CONTINUE;
      },
      &entries);
  for (auto& [form, pair] : entries) {
    // Joins both halves of the pair into one node, so a single call collects the dependencies of
    // the assignment and of the constraints.
    node_ptr normal = NodeMgr_find_node(self->nodes, CONS, car(pair), cdr(pair));
    Set_t deps = Compile_get_expression_dependencies_by_kind(self->st, normal, nullptr,
                                                             DEP_FILTER_ALL_VARS, true);
    std::vector<node_ptr> targets;
    // An initial assignment determines the current variable, so SMALLINIT(x) counts as x. A plain
    // form holds in every state and therefore determines both x and NEXT(x).
    if (node_get_type(form) == SMALLINIT) {
      targets.push_back(car(form));
    } else if (node_get_type(form) == NEXT) {
      targets.push_back(form);
    } else {
      targets.push_back(form);
      targets.push_back(NodeMgr_find_node(self->nodes, NEXT, form, nullptr));
    }
    for (node_ptr t : targets) add_node(t);
    const node_ptr x = node_get_type(form) == SMALLINIT || node_get_type(form) == NEXT ? car(form)
                                                                                        : form;
    for (Set_Iterator_t it = Set_get_first(deps); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr g = Set_iter_get_member(it);
      // A variable's dependence on itself says nothing about order. For next(x) := x + y only y is
      // recorded as something NEXT(x) depends on.
      if (g == x) continue;
      for (node_ptr t : targets) add_dependent(g, t);
      add_node(g);
    }
    Set_release(deps);
  }
  free_assoc(seen);
  NodeList_ptr result = NodeList_create();
  hash_ptr visited = new_assoc();
  // Depth-first, iterative: a node is prepended after all its dependents.
  for (node_ptr start : nodes_in_order) {
    if (find_assoc(visited, start) != nullptr) continue;
    std::vector<std::pair<node_ptr, Set_Iterator_t>> stack;
    // Nodes are marked when pushed, not when finished. In a dependency cycle the edge back to a
    // node still on the stack is then ignored, so the walk ends, though a cycle cannot be fully
    // ordered.
    insert_assoc(visited, start, NODE_FROM_INT(1));
    Set_t s = static_cast<Set_t>(find_assoc(dependents, start));
    stack.push_back({start, Set_get_first(s)});
    while (!stack.empty()) {
      auto& [n, it] = stack.back();
      if (Set_iter_is_end(it)) {
        NodeList_prepend(result, n);
        stack.pop_back();
        continue;
      }
      node_ptr d = Set_iter_get_member(it);
      // The iterator must advance before the push below: push_back may reallocate the stack, after
      // which the references `n` and `it` are no longer valid.
      it = Set_iter_next(it);
      if (find_assoc(visited, d) == nullptr) {
        insert_assoc(visited, d, NODE_FROM_INT(1));
        stack.push_back({d, Set_get_first(static_cast<Set_t>(find_assoc(dependents, d)))});
      }
    }
  }
  free_assoc(visited);
  // With `outdeps` the caller takes over the table and the sets in it. Otherwise each set is
  // released first, since freeing the table alone would not release them.
  if (outdeps != nullptr) {
    *outdeps = dependents;
  } else {
    assoc_foreach(
        dependents,
        [](void*, void* value, void*) {
          Set_release(static_cast<Set_t>(value));
          return ASSOC_DELETE;
        },
        nullptr);
    free_assoc(dependents);
  }
  return result;
}
