// C interface of the IC3 library.
#pragma once

#include <cstdint>

struct aiger_record;

extern "C" {

typedef struct ostrel_handle ostrel_handle;
typedef void (*ostrel_search_bound_fn)(int bound, void *user_data);

ostrel_handle *ostrel_create(void);
void ostrel_destroy(ostrel_handle *h);
int ostrel_set_option(ostrel_handle *h, const char *name, const char *value);
const char *ostrel_get_option(ostrel_handle *h, const char *name);
char *ostrel_usage(ostrel_handle *h);
int ostrel_load_aiger(ostrel_handle *h, aiger_record *record);
int ostrel_prove(ostrel_handle *h, int32_t property);
int32_t *ostrel_get_witness(ostrel_handle *h);
char **ostrel_get_stats(ostrel_handle *h);
int ostrel_set_initial_lemmas(ostrel_handle *h, const int32_t *lits);
int ostrel_set_search_bound_callback(ostrel_handle *h, ostrel_search_bound_fn fn, void *user_data);
void ostrel_free(void *p);
// Text of the last failure of a call on the handle ("" when none failed yet);
// the handle keeps it.
const char *ostrel_last_error(ostrel_handle *h);

}
