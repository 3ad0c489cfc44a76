// The continuous behaviour of one mode of a hybrid automaton: its flow
// constraints sorted into differential equations der(x) = e, explicit
// solutions next(x) = e (the value after a time elapse of `delta`) and the
// remaining relational constraints; the tests that choose a discretiser,
// the matrix form der(x) = A x + b of a linear system, and the explicit
// polynomial solutions of nilpotent linear systems.
#pragma once

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class DrevEnc;
class MasterPrinter;
class OStream;

class KorlixDynSys : public EnvObject {
 public:
  KorlixDynSys(VamorEnv* env, DrevEnc* encoder, node_ptr invariant, Set_t continuous_vars, node_ptr delta);
  ~KorlixDynSys() override;

  DrevEnc* encoder;          // borrowed
  node_ptr delta;            // borrowed
  Set_t continuous_vars;     // owned copy
  node_ptr invariant;        // borrowed
  Set_t ode_vars;            // owned
  hash_ptr odes;             // variable -> right-hand side
  Set_t solution_vars;       // owned
  hash_ptr solutions;        // variable -> explicit solution
  std::unordered_map<node_ptr, int> ode_lines, solution_lines;  // variable -> line of its equation
  Olist* constraints;        // every other flow constraint
  bool has_matrix = false;
  int dimension = -1;
  node_ptr* matrix_vars = nullptr;  // n variables (rows and columns)
  node_ptr** matrix = nullptr;      // A, row by row
  node_ptr* offsets = nullptr;      // b

  void discard_matrix();
};

KorlixDynSys* KorlixDynSys_create(VamorEnv* env, DrevEnc* encoder, node_ptr invariant, Set_t continuous_vars,
                                  node_ptr delta);
void KorlixDynSys_destroy(KorlixDynSys* self);

node_ptr KorlixDynSys_get_invariant(const KorlixDynSys* self);
Set_t KorlixDynSys_get_continuous_vars(const KorlixDynSys* self);
node_ptr KorlixDynSys_get_delta(const KorlixDynSys* self);
bool KorlixDynSys_has_matrix(const KorlixDynSys* self);
int KorlixDynSys_get_dimension(const KorlixDynSys* self);
node_ptr* KorlixDynSys_get_matrix_vars(const KorlixDynSys* self);
node_ptr** KorlixDynSys_get_matrix(const KorlixDynSys* self);
node_ptr* KorlixDynSys_get_offsets(const KorlixDynSys* self);
bool KorlixDynSys_is_continuous_var(const KorlixDynSys* self, node_ptr var);

/* The relational constraints, in insertion order. */
OlistIter KorlixDynSys_constraints_first(KorlixDynSys* self);
bool KorlixDynSys_constraints_is_end(OlistIter iter);
OlistIter KorlixDynSys_constraints_next(OlistIter iter);
node_ptr KorlixDynSys_constraints_element(OlistIter iter);

/* The equations or the explicit solutions, each walked once in the order
   their variables were added. */
struct KorlixDynSysIter {
  std::vector<node_ptr> vars;
  hash_ptr table;
  size_t index = 0;
};
KorlixDynSysIter* KorlixDynSys_odes_iter_create(KorlixDynSys* self);
KorlixDynSysIter* KorlixDynSys_solutions_iter_create(KorlixDynSys* self);
bool KorlixDynSysIter_is_end(const KorlixDynSysIter* iter);
void KorlixDynSysIter_next(KorlixDynSysIter* iter);
node_ptr KorlixDynSysIter_get_var(const KorlixDynSysIter* iter);
node_ptr KorlixDynSysIter_get_expr(const KorlixDynSysIter* iter);
void KorlixDynSysIter_destroy(KorlixDynSysIter* iter);

/* An equality solved for der(x) (next(x) with is_solution) becomes an
   equation (a solution); anything else a relational constraint. A second
   one for the same variable is an error (the system stays unchanged). */
void KorlixDynSys_add_constraint(KorlixDynSys* self, node_ptr constraint, bool is_solution);
/* A variable given an equation in a (an explicit solution with a_solution)
   and one in b (likewise with b_solution), the first of b's, or null; the
   lines of its two equations in line_a and line_b. */
node_ptr KorlixDynSys_shared_rate(const KorlixDynSys* a, const KorlixDynSys* b, bool a_solution, bool b_solution,
                                  int* line_a, int* line_b);
/* The line where the system's dynamics are told: its first equation whose
   rate depends on a variable, else its first constraint; 0 when none has
   a line. */
int KorlixDynSys_get_line(const KorlixDynSys* self);
/* Two equations or explicit solutions of one variable in one location:
   the user's error, reported at the line. */
[[noreturn]] void KorlixDynSys_refuse_duplicate_rate(VamorEnv* env, int line);
/* The upper (or lower) rate of var, or null. */
node_ptr KorlixDynSys_get_rate(KorlixDynSys* self, node_ptr var, bool upper);
bool KorlixDynSys_is_lha(KorlixDynSys* self);
bool KorlixDynSys_is_linear(KorlixDynSys* self);
bool KorlixDynSys_has_poly_solution(KorlixDynSys* self);
bool KorlixDynSys_solve_poly(KorlixDynSys* self, bool commit);
void KorlixDynSys_build_matrix(KorlixDynSys* self);
void KorlixDynSys_ensure_matrix(KorlixDynSys* self);
void KorlixDynSys_normalize_matrix(KorlixDynSys* self);
node_ptr KorlixDynSys_substitute_solutions(KorlixDynSys* self, node_ptr expr);
void KorlixDynSys_print(KorlixDynSys* self, MasterPrinter* printer, FILE* file);
void KorlixDynSys_print_matrix(KorlixDynSys* self, OStream* stream, MasterPrinter* printer);
