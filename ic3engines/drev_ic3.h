/* The C interface of the IC3 engines: a transition system over the terms of
 * one solver environment, engine options, engine selection, proofs with
 * their invariants or counterexamples, statistics, and model files in the
 * annotated SMT-LIB v2 format. No exception crosses this boundary: failures
 * are negative results or null pointers, with the text readable through
 * drev_ic3_last_error_message. */
#ifndef DREV_IC3_H
#define DREV_IC3_H

#include <stdio.h>

#include "smt/api/drev.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct drev_ic3_handle drev_ic3_handle;

drev_ic3_handle *drev_ic3_create(drev_env env);
void drev_ic3_destroy(drev_ic3_handle *h);
const char *drev_ic3_last_error_message(drev_ic3_handle *h);
int drev_ic3_set_verbosity(drev_ic3_handle *h, int level);

int drev_ic3_add_state_var(drev_ic3_handle *h, drev_term state, drev_term next);
int drev_ic3_set_init(drev_ic3_handle *h, drev_term formula);
int drev_ic3_set_trans(drev_ic3_handle *h, drev_term formula);
int drev_ic3_add_property(drev_ic3_handle *h, drev_term formula, int kind);
int drev_ic3_add_invar_property(drev_ic3_handle *h, drev_term formula);
int drev_ic3_add_predicate(drev_ic3_handle *h, drev_term formula);
int drev_ic3_add_param(drev_ic3_handle *h, drev_term param);
int drev_ic3_set_kzeno_time_var(drev_ic3_handle *h, drev_term var);
int drev_ic3_add_kzeno_bound(drev_ic3_handle *h, int prop_index, drev_term bound);

int drev_ic3_set_option(drev_ic3_handle *h, const char *name, const char *value);
int drev_ic3_read_config(drev_ic3_handle *h, const char *text);
char *drev_ic3_options_help(drev_ic3_handle *h);
int drev_ic3_set_search_bound_callback(drev_ic3_handle *h, void (*fn)(int, void *), void *user_data);

/* Operating modes: 0 concrete IC3, 1 implicit predicate abstraction,
 * 2 parameter synthesis, 3 parameter synthesis with abstraction, 4 bounded
 * model checking, 5 abstraction refined on counterexamples to induction. */
int drev_ic3_init(drev_ic3_handle *h, int mode);
/* 0 holds, 1 violated, -1 error, -2 bad index, -3 not initialised,
 * -4 unknown, -5 abstraction refinement failed. */
int drev_ic3_prove(drev_ic3_handle *h, int prop_index);
drev_term *drev_ic3_witness(drev_ic3_handle *h);
char **drev_ic3_get_stats(drev_ic3_handle *h);

int drev_ic3_num_properties(drev_ic3_handle *h);
drev_term drev_ic3_get_property(drev_ic3_handle *h, int index);
int drev_ic3_get_property_kind(drev_ic3_handle *h, int index);
int drev_ic3_num_params(drev_ic3_handle *h);
drev_term drev_ic3_get_param(drev_ic3_handle *h, int index);
int drev_ic3_num_predicates(drev_ic3_handle *h);
drev_term drev_ic3_get_predicate(drev_ic3_handle *h, int index);
drev_term drev_ic3_get_init(drev_ic3_handle *h);
drev_term drev_ic3_get_trans(drev_ic3_handle *h);
int drev_ic3_num_state_vars(drev_ic3_handle *h);
int drev_ic3_get_state_var(drev_ic3_handle *h, int index, drev_term *state, drev_term *next);

int drev_ic3_read_model_file(drev_ic3_handle *h, FILE *in);
int drev_ic3_read_model_string(drev_ic3_handle *h, const char *text);
int drev_ic3_write_model_file(drev_ic3_handle *h, FILE *out);
char *drev_ic3_write_model_string(drev_ic3_handle *h);

#ifdef __cplusplus
}
#endif

#endif
