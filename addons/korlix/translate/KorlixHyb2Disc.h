// Untiming: the hybrid asynchronous network of the main environment becomes
// a discrete asynchronous network of the untiming environment. Continuous
// time is replaced by real-valued clocks and deltas; every process either
// takes a discrete step (no time passes, delta 0) or a timed step (its
// event is `timed`, delta >= 0 and every continuous variable moves by a
// discretisation of its flow over delta).
#pragma once

#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "core/node/Set.h"
#include "core/utils/assoc.h"

class DrevEnc;
class KorlixHybridNetwork;
class KorlixHybridProcess;
class KorlixDiscreteNetwork;
class FlatHierarchy;

class KorlixHyb2Disc : public KorlixTranslateBase {
 public:
  KorlixHyb2Disc(VamorEnv* src, VamorEnv* dst, KorlixHybridNetwork* network, const KorlixUntimeOpts* options);
  ~KorlixHyb2Disc() override;
  void* translate() override;
  Prop* translate_prop(Prop* prop) override;
  bool carries_prop(Prop* prop) override;

  /* Destination process name -> Olist of the per-process variables this
     translation declared (clock, delta, event_is_timed); only during
     translate. */
  hash_ptr process_symbols = nullptr;
  /* The SMT encoder stack over the source symbol table that the flow
     handlers use; made when first asked for. */
  DrevEnc* smt_context = nullptr;
};

KorlixHyb2Disc* KorlixHyb2Disc_create_translator(VamorEnv* src_env, VamorEnv* dst_env, KorlixHybridNetwork* network,
                                                 const KorlixUntimeOpts* options);
/* The SMT encoder stack over the source symbol table (made on first use,
   owned by the translator). */
DrevEnc* KorlixHyb2Disc_get_smt_context(KorlixHyb2Disc* self);
const KorlixUntimeOpts* KorlixHyb2Disc_get_untime_options(const KorlixHyb2Disc* self);

/* Whether the untiming declares clocks: a time variable was asked for, or
   the time is local to each process. */
bool kor_lix_hyb2disc_has_time_var(const KorlixHyb2Disc* self);
/* "%s: %s\n" (and "%s: %s %N\n" with a symbol) on the error stream at
   verbose level 2 or more. */
void kor_lix_hyb2disc_log(KorlixHyb2Disc* self, const char* text, node_ptr symbol = nullptr);

/* Builds the discrete process of one hybrid process and adds it to the
   network. */
void kor_lix_hyb2disc_translate_process(KorlixHyb2Disc* self, KorlixDiscreteNetwork* network,
                                        KorlixHybridProcess* process);
/* The discretised flows of a named process, over its delta in the
   destination (a conjunction of condition -> relation); `vars` are the
   process's continuous variables (source names). */
node_ptr kor_lix_hyb2disc_discretize_flows(KorlixHyb2Disc* self, KorlixHybridProcess* process, Set_t vars,
                                           node_ptr src_delta, node_ptr dst_delta);
/* Frees the SMT encoder stack of the flow handlers, when one was made. */
void kor_lix_hyb2disc_free_smt_context(KorlixHyb2Disc* self);
