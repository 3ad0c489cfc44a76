// The pipeline status word of an environment (which steps of the hybrid
// pipeline have run) and the small utilities the add-on's commands share:
// the fixed messages of a missing or repeated step and the bound option -k.
#pragma once

#include <cstdint>

class VamorEnv;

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

/* Parses the current option argument of -k into `out`: true for a decimal
   number from 0 to the int maximum, else false after a message. */
bool korlix_cmd_utils_parse_bound(VamorEnv* env, int* out);
