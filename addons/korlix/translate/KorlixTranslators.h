// The translators of the discrete pipeline: asynchronous to synchronous
// composition (with the stuttering variant) and network to one monolithic
// expression state machine.
#pragma once

#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/utils/korlixCmdUtils.h"

class KorlixNetworkAsync;
class KorlixSyncNetwork;
class KorlixDiscreteNetwork;
class SexpFsm;

class KorlixAsync2Sync : public KorlixTranslateBase {
 public:
  using KorlixTranslateBase::KorlixTranslateBase;
  void* translate() override;
  Prop* translate_prop(Prop* prop) override;
};

class KorlixAsync2Stutter : public KorlixAsync2Sync {
 public:
  using KorlixAsync2Sync::KorlixAsync2Sync;
  void* translate() override;
};

class KorlixNet2Mono : public KorlixTranslateBase {
 public:
  using KorlixTranslateBase::KorlixTranslateBase;
  void* translate() override;
  Prop* translate_prop(Prop* prop) override;
};

KorlixAsync2Sync* KorlixAsync2Sync_create(VamorEnv* src_env, VamorEnv* dst_env, KorlixNetworkAsync* network,
                                          const KorlixAsync2SyncOpts* options);
KorlixAsync2Stutter* KorlixAsync2Stutter_create(VamorEnv* env, KorlixNetworkAsync* network,
                                                const KorlixAsync2SyncOpts* options);
/* The synchronisation constraint of the network over the copied event
   variable name (a destination node). */
node_ptr KorlixAsync2Sync_encode_sync(KorlixAsync2Sync* t, node_ptr event_name);
/* The partitions copied into the destination and completed with the
   stuttering of every process they do not mention. */
Olist* KorlixAsync2Sync_translate_partitions(KorlixAsync2Sync* t, Olist* partitions);

KorlixNet2Mono* KorlixNet2Mono_create(VamorEnv* src_env, VamorEnv* dst_env, KorlixSyncNetwork* network,
                                      const KorlixNet2MonoOpts* options);
SexpFsm* kor_lix_net2mono_translate(KorlixNet2Mono* self);

/* A new property of dst_env with the expression and name of prop copied
   and its type. */
Prop* kor_lix_translate_port_prop(VamorEnv* src_env, VamorEnv* dst_env, Prop* prop);
