// The hybrid add-on package: its start-up and shutdown (walkers of the
// hybrid node kinds, sub-packages), its command registration, and the model
// commands korlix_read_model, korlix_write_global_fsm, _korlix_get_net_stat.
#pragma once

#include <cstdio>

#include "addons/korlix/compile/korlixCompile.h"
#include "addons/korlix/translate/korlixTranslate.h"

class VamorEnv;
class SymbTable;
class SexpFsm;
class PropDb;

void Korlix_init(VamorEnv* env);
void Korlix_quit(VamorEnv* env);
void Korlix_reinit(VamorEnv* env);
void Korlix_add_commands(VamorEnv* env);
/* Whether the last command removal attempted found its command. */
bool Korlix_remove_commands(VamorEnv* env);

int CommandKorlixReadModel(VamorEnv* env, int argc, char** argv);
int CommandKorlixWriteGlobalFsm(VamorEnv* env, int argc, char** argv);
int CommandKorlixGetNetStat(VamorEnv* env, int argc, char** argv);

/* Reads a model file unless one was read (status bit 1): 0 on success. */
int kor_lix_read_model_file(VamorEnv* env, unsigned* status, const char* path);
int korlix_write_global_fsm_usage(VamorEnv* env);

/* The sub-packages and command groups the package starts, and the add-on
   core that starts the package: provided by their own packages. */
void KorlixBmc_init(VamorEnv* env);
void KorlixBmc_quit(VamorEnv* env);
void KorlixBmc_add_commands(VamorEnv* env);
void KorlixBmc_remove_commands(VamorEnv* env);
void KorlixLtl_init(VamorEnv* env);
void KorlixLtl_quit(VamorEnv* env);
void KorlixLtl_add_commands(VamorEnv* env);
void KorlixLtl_remove_commands(VamorEnv* env);
void KorlixScenario_init(VamorEnv* env);
void KorlixScenario_quit(VamorEnv* env);
void KorlixScenario_add_commands(VamorEnv* env);
void KorlixScenario_remove_commands(VamorEnv* env);
void KorlixCmd_init(VamorEnv* env);
void KorlixCmd_quit(VamorEnv* env);
void KorlixCmd_add_commands(VamorEnv* env);
void KorlixCmd_remove_commands(VamorEnv* env);
void AddonsCore_init(VamorEnv* env);
void AddonsCore_quit(VamorEnv* env);
/* The framework's trace commands (show_traces, read_trace, execute_traces,
   ...). */
void Trace_add_commands(VamorEnv* env);

/* Writes the flat model of an expression state machine over the named
   layers of its symbol table, with the CTL, LTL and invariant properties of
   the environment's database when one is given, under the header
   "MODULE main". */
void kor_lix_utils_write_flat_model(VamorEnv* env, SymbTable* st, const char* const* layers,
                                    int layer_count, SexpFsm* fsm, FILE* out, PropDb* prop_db);
