// The translation pipeline: the child environments of the steps, the step
// commands (korlix_untime_network, korlix_async2sync_network,
// korlix_net2mono), the getters of the networks, machines and translators,
// the composite map and the translation of properties along the chain.
#pragma once

#include "core/node/node.h"

class VamorEnv;
class KorlixHybridNetwork;
class KorlixDiscreteNetwork;
class KorlixSyncNetwork;
class KorlixTranslateBase;
class KorlixTranslateCompositeMap;
class SexpFsm;
class Prop;
struct CompileStatus;

VamorEnv* kor_lix_translate_new_child_env(VamorEnv* parent, CompileStatus** record);
void kor_lix_translate_reset_child_env(VamorEnv* env, const char* env_key, const char* cmp_key);
void kor_lix_translate_destroy_child_env(VamorEnv* child, CompileStatus* record);
void KorlixTranslate_create_hybrid_envs(VamorEnv* env);
void KorlixTranslate_create_discrete_envs(VamorEnv* env);
/* Gives every child environment of the pipeline the options of `env` as
   they are now: a `set` after the compile reaches the engines that work in
   a child (the scenario check's machine builder, its verbose level). */
void KorlixTranslate_pass_options(VamorEnv* env);

bool KorlixTranslate_has_disc_env(VamorEnv* env);
bool KorlixTranslate_has_async2sync_env(VamorEnv* env);
bool KorlixTranslate_has_net2mono_env(VamorEnv* env);
VamorEnv* KorlixTranslate_get_disc_env(VamorEnv* env);
VamorEnv* KorlixTranslate_get_async2sync_env(VamorEnv* env);
VamorEnv* KorlixTranslate_get_net2mono_env(VamorEnv* env);
KorlixHybridNetwork* KorlixTranslate_get_hybrid_network(VamorEnv* env);
KorlixDiscreteNetwork* KorlixTranslate_get_discrete_network(VamorEnv* env);
KorlixDiscreteNetwork* KorlixTranslate_get_stuttering_network(VamorEnv* env);
KorlixSyncNetwork* KorlixTranslate_get_sync_network(VamorEnv* env);
SexpFsm* KorlixTranslate_get_monolithic_fsm(VamorEnv* env);
KorlixTranslateBase* KorlixTranslate_get_hyb2disc(VamorEnv* env);
KorlixTranslateBase* KorlixTranslate_get_async2sync(VamorEnv* env);
KorlixTranslateBase* KorlixTranslate_get_async2stutter(VamorEnv* env);
KorlixTranslateBase* KorlixTranslate_get_net2mono(VamorEnv* env);

/* Each returns 0 on success and 1 on failure, printing its own message. */
int KorlixTranslate_untime_network(VamorEnv* env, int time_mode, bool avoid_consecutive_timed, bool has_time_var,
                                   bool shared_delta, bool nonlinear_lemmas, bool use_rel_abs, int l, int m, int n);
int KorlixTranslate_async2sync_network(VamorEnv* env, bool step_semantics, bool avoid_global_stutter);
int KorlixTranslate_net2mono(VamorEnv* env, bool disjunctive_partitioning);
int KorlixTranslate_build_stuttering_network(VamorEnv* env);
int KorlixTranslate_build_smt_model(VamorEnv* net2mono_env, CompileStatus* record, SexpFsm* fsm);

/* A new composite map from the main model to the monolithic one (the
   caller destroys it). */
KorlixTranslateCompositeMap* KorlixTranslate_get_dst_map(VamorEnv* env);
Prop* KorlixTranslate_translate_prop(VamorEnv* env, node_ptr context, KorlixTranslateCompositeMap* map, Prop* prop);

void KorlixTranslate_add_commands(VamorEnv* env);
void KorlixTranslate_remove_commands(VamorEnv* env);
void KorlixTranslate_quit(VamorEnv* env);

int CommandKorlixUntimeNetwork(VamorEnv* env, int argc, char** argv);
int CommandKorlixAsync2SyncNetwork(VamorEnv* env, int argc, char** argv);
int CommandKorlixNet2Mono(VamorEnv* env, int argc, char** argv);

/* The untiming translator of a hybrid network. */
KorlixTranslateBase* KorlixHyb2Disc_create(VamorEnv* src_env, VamorEnv* dst_env, KorlixHybridNetwork* network,
                                           const void* options);
