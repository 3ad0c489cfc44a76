// The pipeline status word of an environment (which steps of the hybrid
// pipeline have run) and the small utilities the add-on's commands share:
// the fixed messages of a missing or repeated step, the bound option -k, the
// choice of the property to check (-n, -p, -P), the encoders of the layer
// "model", and pair lists carried into another environment.
#pragma once

#include <cstdint>

class VamorEnv;
class Prop;
struct Olist;

/* Bits of the status word. */
enum KorlixCompileStatusBit : uint32_t {
  KORLIX_STATUS_MODEL_READ = 1,
  KORLIX_STATUS_HYBRID_NETWORK = 2,
  KORLIX_STATUS_ASYNC_DISCRETE_NETWORK = 4,
  KORLIX_STATUS_SYNC_DISCRETE_NETWORK = 16,
  KORLIX_STATUS_DISCRETE_FSM = 32,
};

/* The environment key of the status word. */
#define KORLIX_COMPILE_STATUS_KEY "env_korlix_compile_struct"

typedef uint32_t KorlixCompileStatus;

KorlixCompileStatus* KorlixCompileStatus_create();
void KorlixCompileStatus_destroy(KorlixCompileStatus* self);
uint32_t KorlixCompileStatus_get(const KorlixCompileStatus* self);
void KorlixCompileStatus_set(KorlixCompileStatus* self, uint32_t value);
/* The status word of an environment, or null when the compile package has
   not started there. */
KorlixCompileStatus* korlix_get_compile_status(VamorEnv* env);
/* The same for the commands, where the word must exist (internal error
   otherwise). */
KorlixCompileStatus* korlix_compile_status(VamorEnv* env);

/* Print the message of the step of `bit` (one of 1, 2, 4, 16, 32; any other
   is an internal error) on the error stream; the caller decides whether to
   fail. */
void korlix_cmd_utils_missing_step_error(VamorEnv* env, uint32_t bit);
void korlix_cmd_utils_already_performed_step_error(VamorEnv* env, uint32_t bit);
/* True when the network of discrete processes is built (the untimed one,
   for a hybrid model); otherwise false after the message of the first step
   missing. */
bool korlix_cmd_utils_discrete_network_built(VamorEnv* env);

/* The monitors of a scenario, once compiled, are processes of the discrete
   network: it is no longer the model's, and nothing translates it again.
   `mark` records that they were added; `monitored` is true after a
   message saying so. */
void korlix_cmd_utils_mark_network_monitored(VamorEnv* env);
bool korlix_cmd_utils_network_monitored(VamorEnv* env);

/* Prints "Positive Number expected as argument of -<option>". */
void korlix_cmd_utils_negative_number_error(VamorEnv* env, char option);
/* The message for a word option (a kind, a type) given a value it has not:
   names the option and the value, before the command's usage. */
void korlix_cmd_utils_invalid_value_error(VamorEnv* env, char option, const char* value);

/* Parses the current option argument of -k into `out`: true for a decimal
   number from 0 to the int maximum, else false after a message. */
bool korlix_cmd_utils_parse_bound(VamorEnv* env, int* out);

/* The property to check, chosen by its index, by a formula of `type` (added
   to the database without a name) or by its name; null when there is none
   (the database says why for a bad index). */
Prop* korlix_cmd_utils_prop_by_index(VamorEnv* env, const char* text);
Prop* korlix_cmd_utils_prop_by_formula(VamorEnv* env, const char* text, int type);
Prop* korlix_cmd_utils_prop_by_name(VamorEnv* env, const char* text);

/* The value korlix_cmd_utils_parse_prop_opt returns when it selected a
   property. */
#define KORLIX_PROP_SELECTED 5
/* Handles one of the options -n, -p, -P of a verification command: when the
   status word has `required_bits` and no property was selected before,
   stores the property in `prop_out`, sets `selected` and returns
   KORLIX_PROP_SELECTED when the property has the command's `type` (101 takes
   any type); otherwise prints why and returns 0. Any other option letter is
   an internal error. */
int korlix_cmd_utils_parse_prop_opt(VamorEnv* env, int type, char option, const char* text, Prop** prop_out,
                                    unsigned char* selected, uint32_t required_bits);

/* Makes the Boolean, BDD and SMT encoders of the environment where missing,
   commits the layer "model" to each, and lets traces evaluate defines
   through the SMT encoder. */
void korlix_cmd_utils_setup_encodings(VamorEnv* env);
/* Removes the layer "model" from the SMT, BDD and Boolean encoders, in this
   order, where it is committed. */
void korlix_cmd_utils_remove_encodings(VamorEnv* env);

/* A new Olist of new Olists of new Pairs: the expressions of `lists` (an
   Olist of Olists of Pairs) copied into dst_env, in the same order. The
   input is unchanged; the caller owns the result. */
Olist* korlix_cmd_utils_port_pair_lists(VamorEnv* src_env, VamorEnv* dst_env, Olist* lists);
