// Model-building utilities of the hybrid add-on: fresh layer and symbol
// names, frame conditions (a variable keeps its value), the conjunct
// iterator, real constants, and a CPU-time stopwatch.
//
// The symbol queries go through KorlixSymbols, a narrow view of a symbol
// table: the symbol table answers them once it is linked (an adapter over
// SymbTable_has_layer / SymbTable_create_layer / SymbTable_is_symbol_declared
// / SymbLayer_is_symbol_in_layer and the variable types).
#pragma once

#include <string>
#include <vector>

#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;
class DrevEnc;
struct Slist;
struct Olist;

class KorlixSymbols {
 public:
  virtual ~KorlixSymbols() = default;
  virtual bool has_layer(const std::string& name) const = 0;
  virtual void create_layer(const std::string& name, int insert_policy, const char* class_name) = 0;
  /* Declared as anything in any layer. */
  virtual bool is_declared(node_ptr symbol) const = 0;
  virtual bool layer_declares(const std::string& layer, node_ptr symbol) const = 0;

  /* How a variable keeps its value. */
  enum VarKind { BOOLEAN_VAR, VALUE_VAR /* enumerative, word, integer, real, continuous */, ARRAY_VAR, OTHER_VAR };
  virtual VarKind var_kind(node_ptr var) const = 0;
  /* The bounds of an array variable. */
  virtual void array_bounds(node_ptr var, int* lower, int* upper) const = 0;
  virtual bool is_state_var(node_ptr name) const = 0;
  /* A name declared as a variable array (its elements are variables). */
  virtual bool is_variable_array(node_ptr name) const = 0;
};

/* The layer base_k for the smallest k = 0, 1, ... not present (created). */
std::string kor_lix_utils_create_fresh_layer(KorlixSymbols& st, const std::string& base, int insert_policy);
/* The layer of that name, created with the policy (and added to the class
   when one is given) when absent. */
std::string kor_lix_utils_get_or_create_layer(KorlixSymbols& st, const std::string& name, int insert_policy,
                                              const char* class_name);
/* context.base, context.base1, context.base2, ...: the first declared nowhere
   and in none of the layers. */
node_ptr kor_lix_utils_fresh_name(VamorEnv* env, const KorlixSymbols& st, const std::vector<std::string>* layers,
                                  node_ptr context, const char* base);
node_ptr kor_lix_utils_fresh_symbol(VamorEnv* env, const KorlixSymbols& st, node_ptr context, const char* base);

/* The frame condition of `name` with the type of `var`: next(x) <-> x,
   next(x) = x, or the conjunction over an array's elements. */
node_ptr kor_lix_utils_create_fc(VamorEnv* env, const KorlixSymbols& st, node_ptr var, node_ptr name);
/* With `in_context`, the frame condition of `var` with the type of
   context.var; without, the plain frame condition. */
node_ptr kor_lix_utils_create_fc_in_context(VamorEnv* env, node_ptr var, node_ptr context, bool in_context,
                                            const KorlixSymbols& st);
/* Conjunction over the variables of (x at a) op (x at b), op the relation of
   each conjunct of x's frame condition. */
node_ptr kor_lix_utils_timed_frame_condition(VamorEnv* env, const KorlixSymbols& st, Set_t vars, int a, int b);
/* Conjunction of the frame conditions of the set (each variable in the
   context when `in_context`); with a guard and a result other than TRUE,
   guard -> conjunction. */
node_ptr kor_lix_utils_frame_condition_of_set(VamorEnv* env, const KorlixSymbols& st, node_ptr context, Set_t vars,
                                              bool in_context, node_ptr guard);

/* Whether the name is a state variable, or a variable array whose element at
   the lower bound is (recursively) one. */
bool kor_lix_utils_is_state_var_or_array(VamorEnv* env, const KorlixSymbols& st, node_ptr name);
/* Appends ARRAY(name, NUMBER i) for every index of a variable array from
   the lower to the upper bound; elements that are arrays again are expanded
   in place. */
void kor_lix_utils_expand_array_symbol(VamorEnv* env, const KorlixSymbols& st, node_ptr name, Olist* out);

/* Conjuncts of a tree of AND nodes, left to right. */
struct KorlixConjIter {
  node_ptr current;
  Slist* stack;
};
KorlixConjIter* KorlixConjIter_create(node_ptr expr);
bool KorlixConjIter_is_end(const KorlixConjIter* self);
node_ptr KorlixConjIter_get(const KorlixConjIter* self);
void KorlixConjIter_next(KorlixConjIter* self);
void KorlixConjIter_destroy(KorlixConjIter* self);

/* The zero of the add-on, f'0/1. */
node_ptr kor_lix_utils_real_zero(VamorEnv* env);
/* The zero for |x| < 1e-15, else the NUMBER_REAL of the "%g" text of |x|,
   negated when x < 0. */
node_ptr kor_lix_utils_real_to_expr(VamorEnv* env, double x);
/* 0 when the solver proves e = 0, -1 when it proves e < 0, else 1. */
int kor_lix_utils_sign(DrevEnc* enc, VamorEnv* env, node_ptr e);
node_ptr kor_lix_utils_make_der(VamorEnv* env, node_ptr e);

/* User CPU time of the process, in seconds. */
void kor_lix_utils_time_start(double* time);
/* Replaces a start time by the user CPU time spent since. */
void kor_lix_utils_time_elapsed(double* time);
