// The operations the model-checking add-ons use over the solver's C
// interface: integer type codes instead of type handles, constructors the
// interface lacks (greater-than, minus, implication, exclusive or, Boolean
// if-then-else, division by a constant), tests for kinds the solver never
// produces (always false: it normalises them away), declarations, conversion
// of bit-vector numerals into framework word constants, reading a formula
// from the infix term language, and shims that have no effect.
//
// Constructors pass on what the C interface returns: a null term when the
// solver rejects the construction; callers test for it.
#pragma once

#include <cstdio>

#include "core/node/node.h"
#include "smt/api/drev.h"

class VamorEnv;

/* ------------------------------------------------------------------- types */
/* Codes: 0 Boolean, 1 any other type (arrays, functions), 2 integer,
   3 rational, 5 + w bit-vector of width w >= 1. Codes 1, 4 and 5 give no
   type (a null handle). */
int drev_compat_type_code(drev_env env, drev_type type);
drev_type drev_compat_type_from_code(drev_env env, int code);

/* ------------------------------------------------------------ constructors */
drev_term drev_compat_make_geq(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_gt(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_lt(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_minus(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_negate(drev_env env, drev_term a);
drev_term drev_compat_make_implies(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_xor(drev_env env, drev_term a, drev_term b);
/* A Boolean if-then-else becomes the conjunction of its two implications;
   any other stays a term-level if-then-else. */
drev_term drev_compat_make_ite(drev_env env, drev_term c, drev_term t, drev_term e);
/* a times the reciprocal of the numeral b; null when b is not a numeral. */
drev_term drev_compat_make_divide(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_ugeq(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_sgeq(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_ugt(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_sgt(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_lshl(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_lshr(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_bv_ashr(drev_env env, drev_term a, drev_term b);
drev_term drev_compat_make_uf(drev_env env, drev_decl decl, drev_term* args);
drev_term drev_compat_make_variable(drev_env env, drev_decl decl);
/* A NUMBER_EXP constant m e k as m times the numeral 10^k. */
drev_term drev_compat_exp_number_to_term(drev_env env, node_ptr node);

/* ------------------------------------------------------------------- tests */
int drev_compat_term_is_variable(drev_env env, drev_term t);
int drev_compat_term_is_bv_lshl(drev_env env, drev_term t);
int drev_compat_term_is_bv_lshr(drev_env env, drev_term t);
int drev_compat_term_is_bv_ashr(drev_env env, drev_term t);
int drev_compat_term_is_implies(drev_env env, drev_term t);
int drev_compat_term_is_xor(drev_env env, drev_term t);
int drev_compat_term_is_bool_ite(drev_env env, drev_term t);
int drev_compat_term_is_lt(drev_env env, drev_term t);
int drev_compat_term_is_gt(drev_env env, drev_term t);
int drev_compat_term_is_geq(drev_env env, drev_term t);
int drev_compat_term_is_minus(drev_env env, drev_term t);
int drev_compat_term_is_negate(drev_env env, drev_term t);
int drev_compat_term_is_bv_ugt(drev_env env, drev_term t);
int drev_compat_term_is_bv_sgt(drev_env env, drev_term t);
int drev_compat_term_is_bv_ugeq(drev_env env, drev_term t);
int drev_compat_term_is_bv_sgeq(drev_env env, drev_term t);

/* ---------------------------------------------------------- declarations */
drev_decl drev_compat_declare_function(drev_env env, const char* name, drev_type type);
/* A function of n arguments; a null declaration when the function type
   cannot be built. */
drev_decl drev_compat_declare_typed_function(drev_env env, const char* name, drev_type result, int n,
                                             const drev_type* args);

/* ---------------------------------------------------------------- others */
/* The unsigned framework word constant of a bit-vector numeral text
   "value_width". */
node_ptr drev_term_repr_bv(VamorEnv* venv, const char* text);
/* Prints "Drevlin error: <last error>\n" on the stream. */
void drev_compat_print_last_error(drev_env env, FILE* out);
/* The solver's DPLL clauses (*out, released with drev_free) and their count,
   or -1 when there are none. */
int drev_compat_get_dpll_clauses(drev_env env, drev_term** out);
/* The term of a formula written in the term language, over constants
   declared in the environment. A syntax error is reported through the
   error manager of `venv`. */
drev_term drev_compat_term_from_string(drev_env env, VamorEnv* venv, const char* text);
int drev_compat_add_theory(drev_env env, int code);
int drev_compat_set_mode(drev_env env, int code);
int drev_compat_bool_solver_setting(drev_bool_solver solver, int code);
/* Always null: no text in the solver's own format. */
char* drev_compat_term_to_native_string(drev_env env, drev_term t);

/* The API-trace file of the next encoder created (copied; null clears). */
void drev_enc_set_api_trace_file_name(const char* name);
const char* drev_enc_get_api_trace_file_name(void);

/* A newly allocated infix text of a term (freed with free()). */
char* drev_term_pretty_repr(drev_env env, drev_term t);
