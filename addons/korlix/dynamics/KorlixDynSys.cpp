// Dynamical systems of one mode.
#include "addons/korlix/dynamics/KorlixDynSys.h"

#include <algorithm>
#include <numeric>

#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/dynamics/korlixDynEnv.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/dynamics/korlix_poly.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/OStream.h"
#include "core/utils/Pair.h"

using namespace korlix_dyn;

namespace {

// Sorts the flow conditions of one mode into equations, explicit solutions and leftover relations,
// and answers questions about them. KorlixDynSys_add_constraint fills the three stores, the shape
// tests read them, and KorlixDynSys_build_matrix derives from the equations a matrix that the
// solver, the normaliser and the printer share. The matrix is a snapshot, so equations added later
// do not appear in it until it is built again. Solving with commit moves the equations over to the
// solutions and drops the matrix. Expressions are shared nodes, which is why several tests compare
// them by pointer.
const char* const SOURCE = "addons/korlix/dynamics/KorlixDynSys.cpp";

// Looks the table up in the environment at each call, so the system itself holds no pointer to it.
SymbTable* symbols(const KorlixDynSys* self) {
  return static_cast<SymbTable*>(VamorEnv_get_value(self->environment(), ENV_SYMB_TABLE));
}

// Compares node identity with the integer 0 and the real 0, the two spellings a coefficient may
// have. An expression that merely evaluates to zero is not recognised, so sums of coefficients
// should be normalised before this test is relied on for them.
bool is_zero(VamorEnv* env, node_ptr c) {
  return c == ExprMgr_number(em_of(env), 0) || c == kor_lix_utils_real_zero(env);
}

// Copies the members into a vector, so a caller can index them, or change the set afterwards,
// without disturbing its walk.
std::vector<node_ptr> members(Set_t set) {
  std::vector<node_ptr> out;
  for (Set_Iterator_t it = Set_get_first(set); !Set_iter_is_end(it); it = Set_iter_next(it))
    out.push_back(Set_iter_get_member(it));
  return out;
}

// The caller owns the returned set and must release it.
Set_t all_vars(SymbTable* st, node_ptr e) {
  return Compile_get_expression_dependencies_by_kind(st, e, nullptr, DEP_FILTER_ALL_VARS, false);
}

/* Linear, and mentions only derivatives and constants. */
bool is_rate_constraint(SymbTable* st, node_ptr c) {
  // Linearity comes first because the split into derivatives and variables below is made for
  // linear constraints.
  if (!kor_lix_compile_utils_is_linear(st, c)) return false;
  // The constants mention no variable at all, so they qualify without being split.
  if (node_get_type(c) == TRUE || node_get_type(c) == FALSE) return true;
  Pair* comb = kor_lix_compile_utils_get_flow_var_comb(st, c);
  auto ders = static_cast<Set_t>(Pair_get_first(comb));
  auto vars = static_cast<Set_t>(Pair_get_second(comb));
  // Frees the pair alone; the two sets taken out of it are released separately below.
  Pair_destroy(comb);
  // The answer has to be read before the sets are released.
  const bool result = Set_is_empty(vars);
  Set_release(ders);
  Set_release(vars);
  return result;
}

// True for an empty list, so a mode without relational constraints passes.
bool constraints_are_rates(KorlixDynSys* self) {
  for (OlistIter it = Olist_first_iter(self->constraints); !OlistIter_is_end(it); it = OlistIter_next(it))
    if (!is_rate_constraint(symbols(self), static_cast<node_ptr>(OlistIter_element(it)))) return false;
  return true;
}

// Checks the right-hand sides of the explicit solutions and, like the constraint test, holds when
// there are none.
bool solutions_are_linear(KorlixDynSys* self) {
  for (node_ptr v : members(self->solution_vars))
    if (!kor_lix_compile_utils_is_linear_comb(symbols(self), static_cast<node_ptr>(find_assoc(self->solutions, v))))
      return false;
  return true;
}

// Writes a set on one line: {x, y} under the title T gives "T: x, y", and an empty set gives just
// "T:".
void print_set(KorlixDynSys* self, OStream* out, MasterPrinter* printer, const char* title, Set_t set) {
  OStream_printf(out, "%s:", title);
  bool first = true;
  for (node_ptr v : members(set)) {
    OStream_nprintf(out, printer, "%s%N", first ? " " : ", ", v);
    first = false;
  }
  OStream_printf(out, "\n");
  (void)self;
}

}  // namespace

// Starts with empty stores and no matrix. The set of continuous variables is copied, so the caller
// keeps its own and the destructor releases this one; the encoder, the invariant and the delta are
// kept as given and not freed here.
KorlixDynSys::KorlixDynSys(VamorEnv* env, DrevEnc* encoder_, node_ptr invariant_, Set_t continuous_vars_,
                           node_ptr delta_)
    : EnvObject(env),
      encoder(encoder_),
      delta(delta_),
      continuous_vars(Set_copy(continuous_vars_)),
      invariant(invariant_),
      ode_vars(Set_make_empty()),
      odes(new_assoc()),
      solution_vars(Set_make_empty()),
      solutions(new_assoc()),
      constraints(Olist_create()) {}

// Returns the system to the state "no matrix" and may be called at any time, even twice, since the
// pointers are nulled and deleting null does nothing. The coefficient nodes are not freed, just
// the arrays that point to them.
void KorlixDynSys::discard_matrix() {
  if (matrix != nullptr) {
    // The rows are separate arrays, so they must go before the array that holds them; dimension
    // still has the value they were allocated with.
    for (int i = 0; i < dimension; ++i) delete[] matrix[i];
  }
  delete[] matrix;
  delete[] matrix_vars;
  delete[] offsets;
  matrix = nullptr;
  matrix_vars = nullptr;
  offsets = nullptr;
  has_matrix = false;
  dimension = -1;
}

KorlixDynSys::~KorlixDynSys() {
  discard_matrix();
  Set_release(continuous_vars);
  Set_release(ode_vars);
  Set_release(solution_vars);
  free_assoc(odes);
  free_assoc(solutions);
  Olist_destroy(constraints);
}

// The caller owns the result and gives it back through KorlixDynSys_destroy.
KorlixDynSys* KorlixDynSys_create(VamorEnv* env, DrevEnc* encoder, node_ptr invariant, Set_t continuous_vars,
                                  node_ptr delta) {
  return new KorlixDynSys(env, encoder, invariant, continuous_vars, delta);
}

void KorlixDynSys_destroy(KorlixDynSys* self) { delete self; }

node_ptr KorlixDynSys_get_invariant(const KorlixDynSys* self) { return self->invariant; }
// Hands out the set the system owns, so the caller must not release it.
Set_t KorlixDynSys_get_continuous_vars(const KorlixDynSys* self) { return self->continuous_vars; }
node_ptr KorlixDynSys_get_delta(const KorlixDynSys* self) { return self->delta; }
bool KorlixDynSys_has_matrix(const KorlixDynSys* self) { return self->has_matrix; }
// Is -1 while there is no matrix, and 0 for a matrix built from no equations.
int KorlixDynSys_get_dimension(const KorlixDynSys* self) { return self->dimension; }
node_ptr* KorlixDynSys_get_matrix_vars(const KorlixDynSys* self) { return self->matrix_vars; }
// The arrays belong to the system and become invalid when the matrix is rebuilt or when a solution
// is committed.
node_ptr** KorlixDynSys_get_matrix(const KorlixDynSys* self) { return self->matrix; }
node_ptr* KorlixDynSys_get_offsets(const KorlixDynSys* self) { return self->offsets; }
bool KorlixDynSys_is_continuous_var(const KorlixDynSys* self, node_ptr var) {
  return Set_is_member(self->continuous_vars, var);
}

OlistIter KorlixDynSys_constraints_first(KorlixDynSys* self) { return Olist_first_iter(self->constraints); }
bool KorlixDynSys_constraints_is_end(OlistIter iter) { return OlistIter_is_end(iter); }
OlistIter KorlixDynSys_constraints_next(OlistIter iter) { return OlistIter_next(iter); }
node_ptr KorlixDynSys_constraints_element(OlistIter iter) { return static_cast<node_ptr>(OlistIter_element(iter)); }

// The list of variables is a copy taken now, but the table is the system's own and is read at each
// lookup. A walk must therefore end before KorlixDynSys_solve_poly commits, which empties the
// equations. The caller frees the iterator with KorlixDynSysIter_destroy.
KorlixDynSysIter* KorlixDynSys_odes_iter_create(KorlixDynSys* self) {
  return new KorlixDynSysIter{members(self->ode_vars), self->odes, 0};
}
KorlixDynSysIter* KorlixDynSys_solutions_iter_create(KorlixDynSys* self) {
  return new KorlixDynSysIter{members(self->solution_vars), self->solutions, 0};
}
bool KorlixDynSysIter_is_end(const KorlixDynSysIter* iter) { return iter->index >= iter->vars.size(); }
void KorlixDynSysIter_next(KorlixDynSysIter* iter) { ++iter->index; }
// Indexes without a bounds check, so KorlixDynSysIter_is_end must have returned false first.
node_ptr KorlixDynSysIter_get_var(const KorlixDynSysIter* iter) { return iter->vars[iter->index]; }
node_ptr KorlixDynSysIter_get_expr(const KorlixDynSysIter* iter) {
  return static_cast<node_ptr>(find_assoc(iter->table, iter->vars[iter->index]));
}
void KorlixDynSysIter_destroy(KorlixDynSysIter* iter) { delete iter; }

// Tries to solve an equality for the derivative or the next value. For instance, an equality
// solved to the pair (der(x), 2) records x with the rate 2, while an inequality such as der(x) <=
// 2 goes straight to the list of relations.
void KorlixDynSys_add_constraint(KorlixDynSys* self, node_ptr constraint, bool is_solution) {
  VamorEnv* env = self->environment();
  if (node_get_type(constraint) == EQUAL) {
    Pair* solved = is_solution ? kor_lix_dyn_utils_solve_for_next(env, symbols(self), constraint)
                               : kor_lix_dyn_utils_solve_for_der(env, symbols(self), constraint);
    if (solved != nullptr) {
      auto term = static_cast<node_ptr>(Pair_get_first(solved));
      auto rhs = static_cast<node_ptr>(Pair_get_second(solved));
      Pair_destroy(solved);
      // The kind of term wanted depends on the flag; a solved pair whose term is of another kind
      // falls through and is kept as a relation.
      const int want = is_solution ? static_cast<int>(NEXT) : static_cast<int>(DER);
      if (node_get_type(term) == want) {
        node_ptr x = car(term);
        // A reference, because adding a member yields a new set handle that has to be stored back
        // in the system.
        Set_t& vars = is_solution ? self->solution_vars : self->ode_vars;
        // Two rates (or two solutions) of one variable in one location are
        // the user's error, at the line of the second.
        if (Set_is_member(vars, x)) KorlixDynSys_refuse_duplicate_rate(env, node_get_lineno(constraint));
        vars = Set_add_member(vars, x);
        (is_solution ? self->solution_lines : self->ode_lines)[x] = node_get_lineno(constraint);
        insert_assoc(is_solution ? self->solutions : self->odes, x, rhs);
        return;
      }
    }
  }
  // Reached by everything that did not become an equation or a solution, so no constraint is
  // dropped.
  Olist_append(self->constraints, constraint);
}

// Walks b's variables and stops at the first that a holds too. The two line outputs are written
// just when a variable is found, so the caller must test the result before reading them.
node_ptr KorlixDynSys_shared_rate(const KorlixDynSys* a, const KorlixDynSys* b, bool a_solution, bool b_solution,
                                  int* line_a, int* line_b) {
  const Set_t in_a = a_solution ? a->solution_vars : a->ode_vars;
  for (node_ptr x : members(b_solution ? b->solution_vars : b->ode_vars)) {
    if (!Set_is_member(in_a, x)) continue;
    *line_a = (a_solution ? a->solution_lines : a->ode_lines).at(x);
    *line_b = (b_solution ? b->solution_lines : b->ode_lines).at(x);
    return x;
  }
  return nullptr;
}

int KorlixDynSys_get_line(const KorlixDynSys* self) {
  int first = 0, first_varying = 0;
  // Lowers the minimum to a smaller line. Zero stands for "none yet", so lines that are not
  // positive are ignored.
  auto take = [](int& at, int line) {
    if (line > 0 && (at == 0 || line < at)) at = line;
  };
  for (const auto& entry : self->ode_lines) {
    take(first, entry.second);
    Set_t deps = all_vars(symbols(self), static_cast<node_ptr>(find_assoc(self->odes, entry.first)));
    if (!Set_is_empty(deps)) take(first_varying, entry.second);
    Set_release(deps);
  }
  for (const auto& entry : self->solution_lines) take(first, entry.second);
  for (OlistIter it = Olist_first_iter(self->constraints); !OlistIter_is_end(it); it = OlistIter_next(it))
    take(first, node_get_lineno(static_cast<node_ptr>(OlistIter_element(it))));
  return first_varying != 0 ? first_varying : first;
}

// The scope object sets the line for the report and must stay alive until the error is raised.
void KorlixDynSys_refuse_duplicate_rate(VamorEnv* env, int line) {
  KorlixLineScope at(line);
  ErrorMgr_report_error(err_of(env), "Duplicate assignment to derivative in the same location.");
}

// Starts from the equation of var, if there is one, and then looks through the relations for
// non-strict bounds on its derivative. The result stays null when neither gives a rate.
node_ptr KorlixDynSys_get_rate(KorlixDynSys* self, node_ptr var, bool upper) {
  VamorEnv* env = self->environment();
  ExprMgr* em = em_of(env);
  SymbTable* st = symbols(self);
  auto r = static_cast<node_ptr>(find_assoc(self->odes, var));
  // Nodes are shared, so this one can be compared by pointer with the derivative part of each
  // relation.
  node_ptr der = kor_lix_utils_make_der(env, var);
  for (OlistIter it = Olist_first_iter(self->constraints); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto c = static_cast<node_ptr>(OlistIter_element(it));
    Set_t deps = Compile_get_expression_dependencies_by_kind(st, c, nullptr, DEP_FILTER_CURRENT | DEP_FILTER_NEXT,
                                                             false);
    // Skips relations that do not involve var before the costlier split.
    const bool mentions = Set_is_member(deps, var);
    Set_release(deps);
    if (!mentions) continue;
    // Separates the relation into a derivative part d and a remainder g, so that it reads as d,
    // the operator, g.
    Pair* split = kor_lix_dyn_utils_split_relation(env, st, c, kor_lix_dyn_utils_term_is_der);
    auto d = static_cast<node_ptr>(Pair_get_first(split));
    auto g = static_cast<node_ptr>(Pair_get_second(split));
    Pair_destroy(split);
    node_ptr bound;
    // True when the relation bounds der(var) itself, false when it bounds its negation, which
    // turns the direction round. For instance, -der(x) <= -3 gives the bound 3 with s false, and
    // is therefore a lower bound.
    bool s;
    if (d == der) {
      bound = g;
      s = true;
    } else if (node_get_type(d) == UMINUS && car(d) == der) {
      bound = ExprMgr_unary_minus(em, g);
      s = false;
    } else {
      // The derivative part is something else, for example a sum with another variable's
      // derivative, and gives no bound on var alone.
      continue;
    }
    switch (node_get_type(c)) {
      case LT:
      case GT:
        break;
      case LE:
        if (s == upper) r = r == nullptr ? bound : ExprMgr_ite(em, ExprMgr_ge(em, r, bound, st), r, bound, st);
        break;
      case GE:
        if (s != upper) r = r == nullptr ? bound : ExprMgr_ite(em, ExprMgr_le(em, r, bound, st), r, bound, st);
        break;
      default:
        UTILS_UNREACHABLE_IN(SOURCE, "KorlixDynSys_get_rate");
    }
  }
  return r;
}

// Requires constant rates: der(x) = 2 passes, but der(x) = y does not, even though it is linear.
bool KorlixDynSys_is_lha(KorlixDynSys* self) {
  SymbTable* st = symbols(self);
  for (node_ptr v : members(self->ode_vars)) {
    auto e = static_cast<node_ptr>(find_assoc(self->odes, v));
    if (!kor_lix_compile_utils_is_linear_comb(st, e)) return false;
    Set_t deps = all_vars(st, e);
    const bool constant = Set_is_empty(deps);
    Set_release(deps);
    if (!constant) return false;
  }
  return solutions_are_linear(self) && constraints_are_rates(self);
}

// Weaker than the constant-rate test on the equations: a rate may depend on variables as long as
// they have equations themselves. So der(x) = y passes if y has an equation and fails if y is an
// input or has just an explicit solution.
bool KorlixDynSys_is_linear(KorlixDynSys* self) {
  SymbTable* st = symbols(self);
  // A variable with both an equation and a solution would have its evolution given twice.
  if (Set_intersects(self->ode_vars, self->solution_vars)) return false;
  for (node_ptr v : members(self->ode_vars)) {
    auto e = static_cast<node_ptr>(find_assoc(self->odes, v));
    if (!kor_lix_compile_utils_is_linear_comb(st, e)) return false;
    Set_t deps = all_vars(st, e);
    const bool inside = Set_contains(self->ode_vars, deps);
    Set_release(deps);
    if (!inside) return false;
  }
  return solutions_are_linear(self) && constraints_are_rates(self);
}

// Splits each right-hand side into signed terms and adds each one to a coefficient or to the
// offset. For der(x) = 2*y - (x - 3), with equations for x and y, the row of x gets -1 for x and 2
// for y, and the offset 3. The entries are sums as collected; KorlixDynSys_normalize_matrix
// simplifies them.
void KorlixDynSys_build_matrix(KorlixDynSys* self) {
  VamorEnv* env = self->environment();
  ExprMgr* em = em_of(env);
  SymbTable* st = symbols(self);
  // Frees an earlier matrix first, since the arrays are allocated anew and the dimension may have
  // changed.
  self->discard_matrix();
  const std::vector<node_ptr> vars = members(self->ode_vars);
  const int n = static_cast<int>(vars.size());
  node_ptr zero = kor_lix_utils_real_zero(env);
  self->dimension = n;
  self->matrix_vars = new node_ptr[n];
  self->offsets = new node_ptr[n];
  self->matrix = new node_ptr*[n];
  for (int i = 0; i < n; ++i) {
    self->matrix_vars[i] = vars[i];
    self->offsets[i] = zero;
    self->matrix[i] = new node_ptr[n];
    for (int j = 0; j < n; ++j) self->matrix[i][j] = zero;
  }
  for (int i = 0; i < n; ++i) {
    // An explicit stack of terms, each with its sign, takes the place of recursion over nested
    // sums and differences.
    std::vector<std::pair<node_ptr, bool>> stack = {{static_cast<node_ptr>(find_assoc(self->odes, vars[i])), true}};
    while (!stack.empty()) {
      // Copied out, because the entry is gone after the pop.
      auto [e, positive] = stack.back();
      stack.pop_back();
      if (node_get_type(e) == PLUS) {
        stack.push_back({car(e), positive});
        stack.push_back({cdr(e), positive});
        continue;
      }
      if (node_get_type(e) == MINUS) {
        stack.push_back({car(e), positive});
        // The right operand of a difference changes sign, so in 2*y - (x - 3) the 3 is negated
        // twice and ends up positive.
        stack.push_back({cdr(e), !positive});
        continue;
      }
      // Puts the sign into the term. Negating a term that already starts with a minus strips that
      // minus instead of stacking a second one.
      node_ptr s = positive ? e : (node_get_type(e) == UMINUS ? car(e) : ExprMgr_unary_minus(em, e));
      Pair* f = kor_lix_dyn_utils_factorize_sum(env, st, s, kor_lix_dyn_utils_is_continuous_term);
      // No continuous variable could be factored out, so the whole term belongs to the offset.
      if (f == nullptr) {
        self->offsets[i] = ExprMgr_plus(em, self->offsets[i], s);
        continue;
      }
      auto v = static_cast<node_ptr>(Pair_get_first(f));
      auto c = static_cast<node_ptr>(Pair_get_second(f));
      Pair_destroy(f);
      const auto at = std::find(vars.begin(), vars.end(), v);
      if (at != vars.end()) {
        const int j = static_cast<int>(at - vars.begin());
        self->matrix[i][j] = ExprMgr_plus(em, self->matrix[i][j], c);
      } else {
        // The variable is continuous but has no equation, hence no column. Its product stays in
        // the offset, where the polynomial solver can later replace it with its explicit solution.
        self->offsets[i] = ExprMgr_plus(em, self->offsets[i], ExprMgr_times(em, c, v));
      }
    }
  }
  // Set before the printing below, because the printer refuses a system without a matrix.
  self->has_matrix = true;
  if (verbose_level(env) > 2) {
    KorlixDynSys_print_matrix(self, StreamMgr_get_output_ostream(streams_of(env)), wff_of(env));
  }
}

// Keeps an existing matrix as it is, including any reordering done by the normaliser.
void KorlixDynSys_ensure_matrix(KorlixDynSys* self) {
  if (!self->has_matrix) KorlixDynSys_build_matrix(self);
}

namespace {

/* Solving rows by substitution: a row is the integral of its rate, whose
   terms are the solutions of the rows it depends on; a dependency cycle
   (der(x) = x) has no polynomial solution. */
struct PolySolver {
  KorlixDynSys* sys;
  std::vector<node_ptr> solved;
  std::vector<bool> in_progress;

  // Computes row i after the rows it needs, and remembers the result in solved. For der(x) = y and
  // der(y) = 2, the row of x first asks for y, which gives y + 2*delta; integrating that gives x +
  // y*delta + delta^2.
  bool solve(int i) {
    VamorEnv* env = sys->environment();
    ExprMgr* em = em_of(env);
    if (solved[i] != nullptr) return true;
    // The row was reached again while still being solved, so it depends on itself, directly
    // through its diagonal or through other rows.
    if (in_progress[i]) {
      if (verbose_level(env) >= 2)
        StreamMgr_nprint_error(streams_of(env), wff_of(env), "Cannot compute a solution for the variable %N.\n",
                               sys->matrix_vars[i]);
      return false;
    }
    // Must be set before the recursion, or a cycle would recurse without end. A failure leaves it
    // set, which is harmless because the caller then gives up the whole attempt.
    in_progress[i] = true;
    node_ptr s = kor_lix_utils_real_zero(env);
    for (int j = 0; j < sys->dimension; ++j) {
      // Zero coefficients are skipped not just for speed: following one could report a cycle that
      // does not exist.
      if (is_zero(env, sys->matrix[i][j])) continue;
      if (!solve(j)) return false;
      s = ExprMgr_plus(em, ExprMgr_times(em, sys->matrix[i][j], solved[j]), s);
    }
    // The offset may mention variables that have explicit solutions; these are put in so that the
    // rate becomes an expression over delta and starting values.
    node_ptr r = KorlixDynSys_substitute_solutions(sys, ExprMgr_plus(em, s, sys->offsets[i]));
    node_ptr p = korlix_poly_from_expr(env, r, sys->delta);
    // The variable's own name stands for its value at the start of the step and serves as the
    // constant of integration.
    node_ptr x = korlix_poly_from_expr(env, sys->matrix_vars[i], sys->delta);
    solved[i] = korlix_poly_to_expr(env, korlix_poly_integrate_from(env, p, x));
    in_progress[i] = false;
    return true;
  }
};

// Counts the rows that row i depends on, including itself.
int nonzero_count(KorlixDynSys* self, int i) {
  int count = 0;
  for (int j = 0; j < self->dimension; ++j) count += is_zero(self->environment(), self->matrix[i][j]) ? 0 : 1;
  return count;
}

}  // namespace

// Needs a matrix to be present. Returns false, with the system unchanged, as soon as one row
// cannot be solved; with commit false it is a pure test and the solutions are thrown away. A
// system without equations succeeds trivially.
bool KorlixDynSys_solve_poly(KorlixDynSys* self, bool commit) {
  if (!self->has_matrix) UTILS_UNREACHABLE_IN(SOURCE, "KorlixDynSys_solve_poly");
  const int n = self->dimension;
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Takes the rows with the fewest dependencies first, which keeps the recursion short. Ties keep
  // their matrix order, so the order of work is reproducible.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return nonzero_count(self, a) < nonzero_count(self, b); });
  PolySolver solver{self, std::vector<node_ptr>(n, nullptr), std::vector<bool>(n, false)};
  for (int i : order)
    if (!solver.solve(i)) return false;
  // Runs once all rows are solved, so the system is never left half converted.
  if (commit) {
    for (int i = 0; i < n; ++i) {
      insert_assoc(self->solutions, self->matrix_vars[i], solver.solved[i]);
      self->solution_vars = Set_add_member(self->solution_vars, self->matrix_vars[i]);
    }
    Set_release(self->ode_vars);
    self->ode_vars = Set_make_empty();
    clear_assoc(self->odes);
    // Comes last, since the loop above still reads the variables from the matrix arrays. The
    // matrix described equations that no longer exist.
    self->discard_matrix();
  }
  return true;
}

// Always rebuilds the matrix and leaves it in place, so a following call of
// KorlixDynSys_solve_poly with commit can use it directly.
bool KorlixDynSys_has_poly_solution(KorlixDynSys* self) {
  KorlixDynSys_build_matrix(self);
  if (Set_intersects(self->ode_vars, self->solution_vars)) return false;
  // Each continuous variable needs an equation or a solution; one governed by relations alone has
  // no unique evolution to compute.
  for (node_ptr v : members(self->continuous_vars))
    if (!Set_is_member(self->ode_vars, v) && !Set_is_member(self->solution_vars, v)) return false;
  return KorlixDynSys_solve_poly(self, false);
}

// Simplifies the entries and then moves the zero rows to the end. The variables may be in a
// different order afterwards, so callers must take them from matrix_vars and not from the set of
// equations. Without a matrix the dimension is -1 and nothing happens.
void KorlixDynSys_normalize_matrix(KorlixDynSys* self) {
  VamorEnv* env = self->environment();
  const int n = self->dimension;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) self->matrix[i][j] = DrevEnc_normalize_expr(self->encoder, self->matrix[i][j]);
    self->offsets[i] = DrevEnc_normalize_expr(self->encoder, self->offsets[i]);
  }
  // Relies on the normalisation above, since the zero test recognises literal zeros alone.
  auto zero_row = [&](int i) {
    for (int j = 0; j < n; ++j)
      if (!is_zero(env, self->matrix[i][j])) return false;
    return true;
  };
  // Exchanging rows i and k together with columns i and k renames the two
  // variables: the matrix stays that of the same system.
  auto exchange = [&](int i, int k) {
    // Swaps row pointers, then the columns inside each row. With der(x) = 0 and der(y) = x, the
    // rows (0 0), (1 0) over x, y become (0 1), (0 0) over y, x, which still says der(y) = x.
    std::swap(self->matrix[i], self->matrix[k]);
    for (int r = 0; r < n; ++r) std::swap(self->matrix[r][i], self->matrix[r][k]);
    std::swap(self->matrix_vars[i], self->matrix_vars[k]);
    std::swap(self->offsets[i], self->offsets[k]);
  };
  int last = n - 1;  // rows after `last` are placed zero rows
  for (int i = 0; i <= last; ++i) {
    if (!zero_row(i)) continue;
    // Searches backwards for the last row that is not zero, to trade places with the zero row i.
    int k = last;
    while (k > i && zero_row(k)) --k;
    // Every row from i to last is zero, so the zero rows are already together at the end.
    if (k == i) break;
    exchange(i, k);
    // Row k now holds the zero row and the rows after it were found to be zero, so all of them are
    // settled.
    last = k - 1;
  }
}

// Replaces variables by the explicit solutions stored so far; solutions still being computed by
// the solver are not among them until they are committed.
node_ptr KorlixDynSys_substitute_solutions(KorlixDynSys* self, node_ptr expr) {
  return kor_lix_utils_substitute(self->environment(), expr, self->solutions);
}

void KorlixDynSys_print_matrix(KorlixDynSys* self, OStream* out, MasterPrinter* printer) {
  if (!self->has_matrix) {
    OStream_printf(out, "The system does NOT have a matrix representation!\n");
    return;
  }
  for (int i = 0; i < self->dimension; ++i) {
    OStream_nprintf(out, printer, "next(%N) = ", self->matrix_vars[i]);
    for (int j = 0; j < self->dimension; ++j) {
      if (j > 0) OStream_printf(out, " + ");
      OStream_nprintf(out, printer, "(%N) * %N", self->matrix[i][j], self->matrix_vars[j]);
    }
    OStream_nprintf(out, printer, " + %N\n", self->offsets[i]);
  }
}

// Prints the stores as they stand and builds nothing: a matrix that has not been built yet is
// reported as missing.
void KorlixDynSys_print(KorlixDynSys* self, MasterPrinter* printer, FILE* file) {
  OStream* out = OStream_create(file);
  OStream_nprintf(out, printer, "Independent variable: %N\n", self->delta);
  print_set(self, out, printer, "Continuous variables", self->continuous_vars);
  OStream_nprintf(out, printer, "INVARIANT: %N\n", self->invariant);
  print_set(self, out, printer, "ODEs variables", self->ode_vars);
  OStream_printf(out, "ODEs\n");
  for (node_ptr v : members(self->ode_vars))
    OStream_nprintf(out, printer, "%N: %N\n", v, static_cast<node_ptr>(find_assoc(self->odes, v)));
  print_set(self, out, printer, "Vars with solution", self->solution_vars);
  OStream_printf(out, "Solutions:\n");
  for (node_ptr v : members(self->solution_vars))
    OStream_nprintf(out, printer, "%N: %N\n", v, static_cast<node_ptr>(find_assoc(self->solutions, v)));
  OStream_printf(out, "Relational constraints:\n");
  for (OlistIter it = Olist_first_iter(self->constraints); !OlistIter_is_end(it); it = OlistIter_next(it))
    OStream_nprintf(out, printer, "%N\n", static_cast<node_ptr>(OlistIter_element(it)));
  if (self->has_matrix) {
    OStream_printf(out, "Matrix representation:\n");
    KorlixDynSys_print_matrix(self, out, printer);
  } else {
    OStream_printf(out, "No matrix representation.\n");
  }
  OStream_flush(out);
  OStream_release_stream(out);
  OStream_destroy(out);
}
