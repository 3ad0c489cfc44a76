// Expression algebra of flow constraints: derivative terms, sums multiplied
// out into fractions of sums of products, relations split into the part
// that mentions a chosen kind of term and the rest, linear relations solved
// for one term, and the dynamics class of a flow or explicit-solution
// constraint. Pure functions over shared expressions.
#pragma once

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"

class VamorEnv;
class SymbTable;
struct Pair;

/* A test of one term (the selection of splitting and solving). */
typedef bool (*KorlixTermPred)(VamorEnv* env, SymbTable* st, node_ptr term);

/* Dynamics classes of flow constraints. */
enum KorlixDynClass {
  KORLIX_DYN_CONSTANT_RATE = 1,  // constant or rectangular rates (derivatives only)
  KORLIX_DYN_LINEAR_SOLUTION = 2,
  KORLIX_DYN_LINEAR = 3,           // linear ODE over continuous variables
  KORLIX_DYN_LINEAR_PARAMETRIC = 4,
  KORLIX_DYN_POLY_SOLUTION = 7,
  KORLIX_DYN_TRANSCENDENTAL = 8,
  KORLIX_DYN_NON_LINEAR = 9,
};

/* What is said of dynamics of the classes 8 and 9, which the untiming
   cannot discretise: by the untiming, and at the rate's line by the
   compiler's checks. */
inline constexpr const char* KORLIX_NONLINEAR_DYNAMICS_MSG =
    "The system dynamic is non-linear or the explicit solution contains transcendental functions.\n"
    "We cannot handle this kind of dynamics.\n";

/* 0 constant, 1 derivative of a continuous variable, 2 anything else, or
   their union over a product term. */
int kor_lix_dyn_utils_term_is_der_aux(VamorEnv* env, SymbTable* st, node_ptr term, bool in_denominator);
bool kor_lix_dyn_utils_term_is_der(VamorEnv* env, SymbTable* st, node_ptr term);
bool kor_lix_dyn_utils_is_next_continuous_term(VamorEnv* env, SymbTable* st, node_ptr term);
bool kor_lix_dyn_utils_is_continuous_term(VamorEnv* env, SymbTable* st, node_ptr term);

/* Each summand s of the sum becomes op(s, second) (UMINUS: the negation of
   s); the results summed. */
node_ptr kor_lix_dyn_utils_apply_to_summands(VamorEnv* env, SymbTable* st, int op, node_ptr sum, node_ptr second);
node_ptr kor_lix_dyn_utils_multiply_sums(VamorEnv* env, SymbTable* st, node_ptr a, node_ptr b);
/* (numerator, denominator), both sums of products; a new Pair. */
Pair* kor_lix_dyn_utils_distribute_sum(VamorEnv* env, SymbTable* st, node_ptr expr);
node_ptr kor_lix_dyn_utils_move_to_lhs(VamorEnv* env, SymbTable* st, node_ptr relation);
/* (selected summands, the others negated): selected R rest. A new Pair. */
Pair* kor_lix_dyn_utils_split_relation(VamorEnv* env, SymbTable* st, node_ptr relation, KorlixTermPred pred);
/* The coefficient of the selected term of a product (null when a selected
   sum occurs as a factor); counts every selected term met in `counts`
   (term -> count, +1 in a numerator, -1 in a denominator). */
node_ptr kor_lix_dyn_utils_split_constants_in_atom(VamorEnv* env, SymbTable* st, node_ptr term, KorlixTermPred pred,
                                                   hash_ptr counts, bool negated);
/* (the one selected term, the sum of its coefficients), or null. */
Pair* kor_lix_dyn_utils_factorize_sum(VamorEnv* env, SymbTable* st, node_ptr sum, KorlixTermPred pred);
/* (term, right-hand side), or null. */
Pair* kor_lix_dyn_utils_solve_relation(VamorEnv* env, SymbTable* st, node_ptr relation, KorlixTermPred pred);
Pair* kor_lix_dyn_utils_solve_for_next(VamorEnv* env, SymbTable* st, node_ptr relation);
Pair* kor_lix_dyn_utils_solve_for_der(VamorEnv* env, SymbTable* st, node_ptr relation);

/* The guessing operations only ever clear *constant_rate. */
int kor_lix_dyn_utils_guess_pred_flow_dynamics(VamorEnv* env, SymbTable* st, node_ptr atom, bool* constant_rate);
int kor_lix_dyn_utils_guess_pred_sol_dynamics(VamorEnv* env, SymbTable* st, node_ptr atom, bool* constant_rate);
/* A new set of classes (NODE_FROM_INT of each); {1} when empty. */
Set_t kor_lix_dyn_utils_guess_expr_dynamics(VamorEnv* env, SymbTable* st, node_ptr constraint, bool is_solution,
                                            bool* constant_rate);
