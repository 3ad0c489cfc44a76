// The compile package of the hybrid add-on: the pipeline status word, the
// compile-time walkers of the hybrid node kinds and the command
// korlix_compile_model, which builds the network of processes.
#pragma once

#include <cstdint>

class VamorEnv;

/* Model types under "env_korlix_model_type". */
enum { KORLIX_MODEL_HYBRID = 1, KORLIX_MODEL_DISCRETE = 2 };

void KorlixCompile_init(VamorEnv* env);
void KorlixCompile_quit(VamorEnv* env);
void KorlixCompile_add_commands(VamorEnv* env);
bool KorlixCompile_remove_commands(VamorEnv* env);
/* The model type (the key must be present). */
int KorlixCompile_get_model_type(VamorEnv* env);
/* 0 on success, 1 on failure; a compilation error resets the whole
   system, so nothing taken from the environment before survives it. */
int kor_lix_compile_model(VamorEnv* env, uint32_t* status, bool discrete);
int CommandKorlixCompileModel(VamorEnv* env, int argc, char** argv);
