// The SMT encoder: translates framework expressions over the variables of a
// symbol table into terms of the linked SMT solver and solver terms back into
// expressions, and drives one solver environment (assert, push/pop, solve,
// models) for the engine that owns it.
//
// It is a client of the Boolean encoder, like the BDD encoder: committing a
// layer declares the layer's variables as solver constants, one per variable
// and time step. Variable v at step t is the constant named by v's printed
// name followed by "__AT" and t (quoted as a whole when the name holds
// anything but letters, digits, '_' and '.'). An expression is encoded at a
// time: current-state variables at that time, next() one step later and
// ATTIME(e, k) at step k; untimed encoding takes the current state at 0 and
// the next state at 1. All encodable variables always exist at the same
// steps 0..max_time.
//
// Finite-domain predicates (enumerations, and words when not encoded
// natively) are booleanised through the Boolean encoder; integer, real and
// (with native word support) word arithmetic is encoded natively. Both
// directions are memoised for the life of the encoder.
#pragma once

#include <cstdint>

#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/Slist.h"
#include "core/utils/array.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "smt/api/drev.h"

class BddEnc;
class BoolEnc;
class SymbLayer;
class VamorEnv;

/* One solver option of an encoder's configuration table. A table is an
   array of entries ended by one whose key is null; a null table is empty. */
struct DrevEncConfigEntry {
  const char* key;
  const char* value;
};

/* The environment value holding the next determinisation-layer number. */
#define ENV_DREV_ENC_DET_LAYER_NUM "env_drev_enc_det_layer_num"

/* The memo of expression encodings, keyed by (expression, time, flag). */
struct DrevEncExprMemo;

class DrevEnc : public BoolEncClient {
 public:
  DrevEnc(BddEnc* bdd_enc, bool interpolation, bool frozen_time_independent, const DrevEncConfigEntry* config);
  ~DrevEnc() override;
  DrevEnc(const DrevEnc&) = delete;
  DrevEnc& operator=(const DrevEnc&) = delete;
  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  drev_env solver_env{};        // owned
  drev_config solver_config{};  // owned
  BddEnc* bdd_enc = nullptr;    // not owned
  BoolEnc* bool_enc = nullptr;  // the Boolean encoder of bdd_enc, not owned
  hash_ptr var_index = nullptr;   // ATTIME(var, NUMBER t) -> position in var_terms + 1
  hash_ptr term_index = nullptr;  // drev_term_id -> position in var_terms + 1
  array_t* var_terms = nullptr;   // of drev_term, in declaration order
  array_t* var_keys = nullptr;    // of node_ptr, the ATTIME key of each var_terms entry
  int32_t max_time = -1;
  int32_t backtrack_depth = 0;
  NodeList_ptr encodable_vars = nullptr;
  bool native_word_support = false;
  SymbLayer* det_layer = nullptr;
  Slist_ptr det_layers = nullptr;       // committed determinisation layers
  DrevEncExprMemo* expr_memo = nullptr; // (e, t, flag) -> drev_term impl
  // term impl -> expression, by [signed flag][defines flag]: the same term
  // decodes differently when its words are read signed or its variables
  // untimed.
  hash_ptr term_memo[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
  hash_ptr function_decls = nullptr;    // function symbol -> owned drev_decl cell
  hash_ptr normalisation_memo = nullptr;
  bool frozen_time_independent = false;
};
typedef DrevEnc* DrevEnc_ptr;

/* ---------------------------------------------------------- creation, access */

/* A new encoder over the BDD encoder (whose Boolean encoder it works over).
   `config` is a table of extra solver options, applied last. */
DrevEnc_ptr DrevEnc_create(BddEnc* bdd_enc, bool interpolation, bool frozen_time_independent,
                           const DrevEncConfigEntry* config);
/* DrevEnc_create with interpolation off and no extra options. */
DrevEnc_ptr DrevEnc_create_default(BddEnc* bdd_enc, bool frozen_time_independent);
void DrevEnc_destroy(DrevEnc_ptr self);

/* The environment's global encoder ("+<_drev_enc"), or null. */
DrevEnc_ptr DrevEnc_get_global_encoding(VamorEnv* env);
/* Builds the global encoder over "+:_bdd_enc" with every non-Boolean layer
   of its Boolean encoder committed, and stores it under "+<_drev_enc". */
void DrevEnc_init_global_encoding(VamorEnv* env);
/* Removes and destroys the global encoder, when there is one. */
void DrevEnc_quit_global_encoding(VamorEnv* env);

drev_env DrevEnc_get_solver_env(const DrevEnc* self);
BddEnc* DrevEnc_get_bdd_encoding(const DrevEnc* self);
int DrevEnc_get_max_time(const DrevEnc* self);
int DrevEnc_get_backtrack_depth(const DrevEnc* self);
bool DrevEnc_get_native_word_support(const DrevEnc* self);
bool DrevEnc_get_frozen_time_independence(const DrevEnc* self);
void DrevEnc_set_native_word_support(DrevEnc_ptr self, bool enabled);
/* The encoder's layer interface (commit, remove, occurs). */
BaseEnc* DrevEnc_as_base_enc(DrevEnc_ptr self);

/* ----------------------------------------------------------- variables, time */

/* Declares every encodable variable at each time max_time+1..k (all variables
   at one time, then the next); max_time becomes max(max_time, k). */
void DrevEnc_declare_vars_up_to_time(DrevEnc_ptr self, int k);
/* The declared constant of (var, t), or a null term. A frozen variable is
   taken at time 0 when the encoder is frozen-time-independent. */
drev_term DrevEnc_get_var_term_at_time(const DrevEnc* self, node_ptr var, int t);
/* ATTIME(var, NUMBER t). */
node_ptr DrevEnc_make_var_at_time(const DrevEnc* self, node_ptr var, int t);
/* For a declared constant: its variable and time; else null and -1. */
void DrevEnc_term_to_var_at_time(const DrevEnc* self, drev_term term, node_ptr* var, int* time);
/* A new list of what the encoder declares for the given variables: words as
   bit-vectors (native word support) or as their bits, enumerations as their
   bits, infinite-precision, array and Boolean variables as they are. */
NodeList_ptr DrevEnc_filter_encodable_vars(DrevEnc_ptr self, NodeList_ptr vars);
NodeList_ptr DrevEnc_filter_encodable_vars_iter(DrevEnc_ptr self, SymbTableIter* iter);

/* ------------------------------------------------------- encoding, decoding */

/* The solver term of the expression, untimed unless it carries ATTIME. */
drev_term DrevEnc_expr_to_term(DrevEnc_ptr self, node_ptr expr);
/* Encodes and asserts the expression; 0, or -1 on a solver error. */
int DrevEnc_assert_expr(DrevEnc_ptr self, node_ptr expr);
/* The expression of a term, ATTIME(var, NUMBER t) for declared constants. */
node_ptr DrevEnc_term_to_expr(DrevEnc_ptr self, drev_term term);
/* The same with time 0 as var and time 1 as next(var); other times are an
   error. */
node_ptr DrevEnc_term_to_expr_untimed(DrevEnc_ptr self, drev_term term);
/* The same decoding under the name the abstraction add-ons use (the
   variables read as defines of the current and next state). */
node_ptr DrevEnc_term_to_expr_defines(DrevEnc_ptr self, drev_term term);
/* DrevEnc_term_to_expr, then untimed by the expression manager. */
node_ptr DrevEnc_term_to_expr_simplified(DrevEnc_ptr self, drev_term term);
/* The expression encoded and converted back: the solver's canonical form. */
node_ptr DrevEnc_normalize_expr(DrevEnc_ptr self, node_ptr expr);
/* The expression manager's untime operation in the encoder's symbol table. */
node_ptr DrevEnc_simplify_expr(DrevEnc_ptr self, node_ptr expr);
/* The timed expression rewritten untimed relative to the time. */
node_ptr DrevEnc_timed_to_untimed(DrevEnc_ptr self, node_ptr expr, int time);
/* The expression conjoined with the variable mask of every variable it
   depends on (timed at ATTIME, under next for next(v)). */
node_ptr DrevEnc_conjoin_var_masks(DrevEnc_ptr self, node_ptr expr);
/* The same operation under the name the hybrid add-on's utilities use. */
node_ptr DrevEnc_add_var_masks(DrevEnc_ptr self, node_ptr expr);
/* The conjunction (from TRUE) of the formulas on the solver's assertion
   stack, in stack order, converted with DrevEnc_term_to_expr. */
node_ptr DrevEnc_get_asserted_formulas(DrevEnc_ptr self);
/* The solver's current DPLL clauses as a CONS list (last clause first), or
   null when there are none. */
node_ptr DrevEnc_get_dpll_clauses_expr(DrevEnc_ptr self);
/* Encodes the n expressions and writes them as a named SMT-LIB v2 script. */
void DrevEnc_write_smtlib2_script(DrevEnc_ptr self, int n, node_ptr* exprs, char** names, FILE* out);

/* ---------------------------------------------------------- solving, models */

/* 1 satisfiable, 0 unsatisfiable; unknown is an internal error. */
int DrevEnc_solve(DrevEnc_ptr self);
int DrevEnc_push_backtrack_point(DrevEnc_ptr self);
/* Popping with no backtrack point pushed is an internal error. */
int DrevEnc_pop_backtrack_point(DrevEnc_ptr self);
/* Drops every assertion, backtrack point and search state; declarations and
   memos are kept, so every term stays valid. */
void DrevEnc_reset(DrevEnc_ptr self);
/* The model value of ATTIME(expr, t); a null term (with the solver's error
   printed) when there is no model. */
drev_term DrevEnc_get_model_value_at_time(DrevEnc_ptr self, node_ptr expr, int t);
/* The Boolean model value of ATTIME(expr, t) as TRUE or FALSE (a numeral
   reads as non-zero), or null. */
node_ptr DrevEnc_get_bool_model_value_at_time(DrevEnc_ptr self, node_ptr expr, int t);

/* -------------------------------------------------- BMC-utility constructors */
/* Implemented by the SMT BMC utilities (addons/drevlin/bmc): an encoder
   (interpolation off, frozen-time-independent, no extra options) with every
   layer committed to the BDD encoder's Boolean encoder except the Boolean
   layers ("_bool") committed; and its variant with an interpolation flag and
   an option table. */
DrevEnc_ptr DrevEnc_create_default_with_layers(BddEnc* bdd_enc);
DrevEnc_ptr DrevEnc_copy_with_config(BddEnc* bdd_enc, bool interpolation, const DrevEncConfigEntry* config);
/* The same with the frozen-time independence chosen. */
DrevEnc_ptr DrevEnc_create_with_layers(BddEnc* bdd_enc, bool interpolation, bool frozen_time_independent,
                                       const DrevEncConfigEntry* config);

/* --------------------------------------------------- package-level services */

/* Sets "env_drev_enc_det_layer_num" to 1 (package init and quit). */
void drev_enc_reset_det_layer_counter(VamorEnv* env);
