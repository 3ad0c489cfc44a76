// The translators of the pipeline, their translation maps and option
// records. A translator reads a network of a source environment, writes its
// result into a destination environment and records which destination
// symbol or property stands for which source one; composite maps chain the
// maps of the pipeline.
#pragma once

#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class VamorEnv;
class KorlixNetwork;
class Prop;

/* ------------------------------------------------------------ option records */

class KorlixTranslateOpts : public Object {};

class KorlixUntimeOpts : public KorlixTranslateOpts {
 public:
  Object* copy() const override { return new KorlixUntimeOpts(*this); }
  int time_mode = 1;
  bool avoid_consecutive_timed = false;
  bool has_time_var = true;
  bool shared_delta = false;
  bool nonlinear_lemmas = false;
  bool use_rel_abs = false;
  int rel_abs_l = 0, rel_abs_m = 0, rel_abs_n = 0;
};

class KorlixAsync2SyncOpts : public KorlixTranslateOpts {
 public:
  Object* copy() const override { return new KorlixAsync2SyncOpts(*this); }
  bool step_semantics = false;
  bool avoid_global_stutter = false;
};

class KorlixNet2MonoOpts : public KorlixTranslateOpts {
 public:
  KorlixNet2MonoOpts() = default;
  KorlixNet2MonoOpts(const KorlixNet2MonoOpts& other);
  ~KorlixNet2MonoOpts() override;
  Object* copy() const override { return new KorlixNet2MonoOpts(*this); }
  bool disjunctive = false;
  Olist* partitions = nullptr;  // Olist of Olists of Pairs (process name, condition); owned
};

KorlixUntimeOpts* KorlixUntimeOpts_create(int time_mode, bool avoid_consecutive_timed, bool has_time_var,
                                          bool shared_delta, bool nonlinear_lemmas, bool use_rel_abs, int l, int m,
                                          int n);
int KorlixUntimeOpts_get_time_mode(const KorlixUntimeOpts* o);
bool KorlixUntimeOpts_get_avoid_consecutive_timed(const KorlixUntimeOpts* o);
bool KorlixUntimeOpts_has_time_var(const KorlixUntimeOpts* o);
bool KorlixUntimeOpts_get_shared_delta(const KorlixUntimeOpts* o);
bool KorlixUntimeOpts_use_relational_abstraction(const KorlixUntimeOpts* o);
int KorlixUntimeOpts_get_rel_abs_l(const KorlixUntimeOpts* o);
int KorlixUntimeOpts_get_rel_abs_m(const KorlixUntimeOpts* o);
int KorlixUntimeOpts_get_rel_abs_n(const KorlixUntimeOpts* o);
KorlixAsync2SyncOpts* KorlixAsync2SyncOpts_create(bool step_semantics, bool avoid_global_stutter);
bool KorlixAsync2SyncOpts_get_step_semantics(const KorlixAsync2SyncOpts* o);
bool KorlixAsync2SyncOpts_get_avoid_global_stutter(const KorlixAsync2SyncOpts* o);
/* Takes over the partition list. */
KorlixNet2MonoOpts* KorlixNet2MonoOpts_create(bool disjunctive, Olist* partitions);
bool KorlixNet2MonoOpts_get_disjunctive(const KorlixNet2MonoOpts* o);
Olist* KorlixNet2MonoOpts_get_partitions(const KorlixNet2MonoOpts* o);
/* Frees the old partition lists, then keeps the new ones. */
void KorlixNet2MonoOpts_set_partitions(KorlixNet2MonoOpts* o, Olist* partitions);

/* ------------------------------------------------------------------- maps */

enum { KORLIX_MAP_EXPR = 0, KORLIX_MAP_PROP = 1, KORLIX_MAP_OTHER = 2 };

class KorlixTranslateMap : public Object {
 public:
  KorlixTranslateMap();
  ~KorlixTranslateMap() override;
  virtual void* get_src2dst(void* key, int kind);
  virtual void* get_dst2src(void* key, int kind);
  hash_ptr src2dst[3];
  hash_ptr dst2src[3];
};

class KorlixTranslateCompositeMap : public KorlixTranslateMap {
 public:
  explicit KorlixTranslateCompositeMap(Olist* maps);
  ~KorlixTranslateCompositeMap() override;
  void* get_src2dst(void* key, int kind) override;
  void* get_dst2src(void* key, int kind) override;
  KorlixTranslateMap** components;
  int count;
};

KorlixTranslateMap* KorlixTranslateMap_create();
void KorlixTranslateMap_destroy(KorlixTranslateMap* m);
void KorlixTranslateMap_insert(KorlixTranslateMap* m, void* src, void* dst, int kind);
void KorlixTranslateMap_insert_expr(KorlixTranslateMap* m, node_ptr src, node_ptr dst);
void KorlixTranslateMap_insert_prop(KorlixTranslateMap* m, Prop* src, Prop* dst);
node_ptr KorlixTranslateMap_get_src2dst_expr(KorlixTranslateMap* m, node_ptr key);
node_ptr KorlixTranslateMap_get_dst2src_expr(KorlixTranslateMap* m, node_ptr key);
Prop* KorlixTranslateMap_get_src2dst_prop(KorlixTranslateMap* m, Prop* key);
Prop* KorlixTranslateMap_get_dst2src_prop(KorlixTranslateMap* m, Prop* key);
/* From an Olist of maps in pipeline order (the list is not kept). */
KorlixTranslateCompositeMap* KorlixTranslateCompositeMap_create(Olist* maps);

/* ------------------------------------------------------------- translators */

class KorlixTranslateBase : public Object {
 public:
  KorlixTranslateBase(VamorEnv* src, VamorEnv* dst, KorlixNetwork* network, const KorlixTranslateOpts* options);
  ~KorlixTranslateBase() override;
  /* The translated network or machine; the default is an internal error. */
  virtual void* translate();
  virtual void translate_props();
  virtual Prop* translate_prop(Prop* prop);
  virtual void unused_slot();
  /* Whether translate_props carries the property over; a property left
     behind is refused only when a check asks for it. The default: all. */
  virtual bool carries_prop(Prop* prop);

  VamorEnv* src_env;
  VamorEnv* dst_env;
  KorlixNetwork* network;
  KorlixTranslateOpts* options;
  KorlixTranslateMap* map;
};

void* KorlixTranslateBase_translate(KorlixTranslateBase* t);
void KorlixTranslateBase_translate_props(KorlixTranslateBase* t);
Prop* KorlixTranslateBase_translate_prop(KorlixTranslateBase* t, Prop* prop);
VamorEnv* KorlixTranslateBase_get_src_env(KorlixTranslateBase* t);
VamorEnv* KorlixTranslateBase_get_dst_env(KorlixTranslateBase* t);
KorlixNetwork* KorlixTranslateBase_get_network(KorlixTranslateBase* t);
KorlixTranslateOpts* KorlixTranslateBase_get_options(KorlixTranslateBase* t);
KorlixTranslateMap* KorlixTranslateBase_get_map(KorlixTranslateBase* t);
