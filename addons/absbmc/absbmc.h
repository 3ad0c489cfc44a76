// Abstraction-based BMC: an invariant of a discrete transition system checked
// by counterexample-guided abstraction refinement over SMT, without computing
// the abstract transition relation. An abstract path of length k is a
// concrete path in which, before every concrete transition, the state may
// jump to any state that agrees with it on every predicate and mirror of the
// abstraction. An abstract path to a violation is simulated on the concrete
// system: a concrete one is a counterexample; a spurious one gives
// interpolants whose atoms become new predicates. Abstract k-induction over
// the same jumping encoding proves the property.
#pragma once

#include <cstdint>

#include "core/node/node.h"

class VamorEnv;
class Prop;
class DrevEnc;
class SexpFsm;
class AbsBmcAbstraction;
class AbsBmcGroupCtx;
struct AbsBmcSelectors;
struct Olist;

struct AbsBmcOptions {
  int32_t bound;
  int32_t refinement_method;  // 1 automatic, 2 manual, 3 hybrid
  int32_t kind_method;        // 1 backward then forward, 2 backward only, 3 none
  uint8_t restart;
  uint8_t discover_invariants;
  uint8_t reduce_predicates;
  uint8_t incremental_simulation;
};

enum {
  ABSBMC_REFINE_AUTOMATIC = 1,
  ABSBMC_REFINE_MANUAL = 2,
  ABSBMC_REFINE_HYBRID = 3,
  ABSBMC_KIND_FULL = 1,
  ABSBMC_KIND_BACKWARD = 2,
  ABSBMC_KIND_NONE = 3,
};

void AbsBmc_init_options(AbsBmcOptions* opts);
/* "a" 1, "m" 2, "h" 3; anything else (a longer word too) 0. */
int AbsBmc_parse_refinement_method(const char* text);
/* 1 "a", 2 "m", 3 "h"; other codes null. */
const char* AbsBmc_refinement_method_name(int method);
/* "f" 1, "b" 2, "n" 3; anything else 0. */
int AbsBmc_parse_kind_method(const char* text);
const char* AbsBmc_kind_method_name(int method);

/* Each unchecked invariant of the list, with its verdict line; 1 when the
   list is empty or a check could not run. */
int AbsBmc_check_invar_bmc_cegarwa(VamorEnv* env, Olist* props, void* data, const AbsBmcOptions* opts);
/* 1 when the model's logic is refused, else 0 with the verdict left in the
   property (true; false with a registered trace; unchanged when the bound
   is exhausted). */
int AbsBmc_cegar_check_invar(VamorEnv* env, Prop* prop, void* data, const AbsBmcOptions* opts);
/* 0 when abstract k-induction at depth k proves the property, else -1. */
int AbsBmc_check_induction(DrevEnc* enc, const AbsBmcAbstraction* abs, SexpFsm* fsm, node_ptr phi, int k,
                           int kind_method);
/* Extends the path held by the group context's encoder by step s. */
void AbsBmc_add_path_step(const AbsBmcAbstraction* abs, SexpFsm* fsm, AbsBmcGroupCtx* gc, int s, node_ptr phi,
                          bool with_prop);

/* The solver context of one check: an interpolating encoder over the
   environment's BDD encoder, an empty selector record and a group context. */
void AbsBmc_create_solver_context(VamorEnv* env, bool word_mode, DrevEnc** enc, AbsBmcSelectors** selectors,
                                  AbsBmcGroupCtx** gc);
