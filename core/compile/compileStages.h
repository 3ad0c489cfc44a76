/* Stage guards of the model-building commands and the construction steps
   that advance the compile status. */
#ifndef CORE_COMPILE_COMPILE_STAGES_H
#define CORE_COMPILE_COMPILE_STAGES_H

#include <cstdio>

class VamorEnv;
struct OStream;

/* 0 when the stage is available, 1 (after printing its message on `file`
   when one is given) when it is not.  Guards never change anything. */
int Compile_check_if_flattening_was_built(VamorEnv* env, FILE* file);
int Compile_check_if_encoding_was_built(VamorEnv* env, FILE* file);
int Compile_check_if_flat_model_was_built(VamorEnv* env, FILE* file, bool forced);
int Compile_check_if_bdd_vars_were_built(VamorEnv* env, FILE* file);
int Compile_check_if_model_was_built(VamorEnv* env, FILE* file, bool forced);
int Compile_check_if_bool_model_was_built(VamorEnv* env, FILE* file, bool forced);

/* The command that the guards name when no model has been read ("read_model"
   unless set; a program whose own command reads models sets it). `name` is
   not copied: a string that lives as long as the environment. */
void Compile_set_read_command(VamorEnv* env, const char* name);

/* Construction steps (0 on success), defined by the state-machine package
   (core/fsm), which builds them from the encoders and the FSM builder. */
int Compile_encode_variables(VamorEnv* env, const char* order_file, bool enum_only);
int Compile_create_flat_model(VamorEnv* env);
int Compile_create_bdd_model(VamorEnv* env, int partition_method);
int Compile_create_boolean_model(VamorEnv* env);
/* The resource and BDD statistics printed by "print_usage"; 0. */
int Compile_print_model_statistics(VamorEnv* env, OStream* out);
/* Whether layer "model" is committed to the BDD encoder. */
bool Compile_bdd_vars_committed(VamorEnv* env);

#endif
