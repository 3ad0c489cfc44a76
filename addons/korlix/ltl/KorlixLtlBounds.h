// Candidate values of the K-zeno time factor: how long the continuous
// variables of the hybrid network may flow before a predicate of the model
// can change its truth value. Read from the automata before untiming.
#pragma once

#include <cstdio>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"

class KorlixTranslateBase;
class KorlixDynSys;
class VamorEnv;

/* 0 the constant 1 only, 1 the model's constants, 2 those and the time
   bounds of the linear predicates over continuous variables. */
enum { KORLIX_FACTOR_DEFAULT = 0, KORLIX_FACTOR_CONSTANTS = 1, KORLIX_FACTOR_GUESS = 2 };

class KorlixLtlBounds : public EnvObject {
 public:
  explicit KorlixLtlBounds(KorlixTranslateBase* translator);
  KorlixTranslateBase* translator;  // not owned
};

KorlixLtlBounds* KorlixLtlBounds_create(KorlixTranslateBase* translator);
void KorlixLtlBounds_destroy(KorlixLtlBounds* self);
/* The candidates for the mode, expressions of the source environment. */
std::vector<node_ptr> KorlixLtlBounds_get_factors(KorlixLtlBounds* self, int mode);
/* The time bound of one predicate under the dynamics, or null. */
node_ptr kor_lix_ltl_bounds_get_bound_for_vars(KorlixLtlBounds* self, KorlixDynSys* dyn, node_ptr predicate);
/* "List of bounds found for the models:" and one line per candidate of the
   static guess. */
int kor_lix_print_kzeno_bounds(VamorEnv* env, FILE* out);
