// Translator base, translation maps and option records.
#include "addons/korlix/translate/KorlixTranslateBase.h"

#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

/* A copy of an Olist of Olists of Pairs: new lists and pairs, shared
   members. */
Olist* copy_partitions(Olist* lists) {
  // Null stands for no partitions and stays null, distinct from an empty list.
  if (lists == nullptr) return nullptr;
  Olist* result = Olist_create();
  for (OlistIter i = Olist_first_iter(lists); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    Olist* inner = Olist_create();
    auto* src = static_cast<Olist*>(OlistIter_element(i));
    for (OlistIter p = Olist_first_iter(src); !OlistIter_is_end(p); p = OlistIter_next(p)) {
      auto* pair = static_cast<Pair*>(OlistIter_element(p));
      // Each copy needs pairs of its own because free_partitions releases lists and pairs
      // together. Sharing them would make two option records free the same pair.
      Olist_append(inner, Pair_create(Pair_get_first(pair), Pair_get_second(pair)));
    }
    Olist_append(result, inner);
  }
  return result;
}

void free_partitions(Olist* lists) {
  // The helper frees the inner lists with their pairs, and the outer list is destroyed separately
  // afterwards.
  if (lists == nullptr) return;
  kor_lix_utils_free_pair_lists(lists);
  Olist_destroy(lists);
}

// The three tables of one direction are indexed by kind, 0 to 2. Any other value is a programming
// error, reported under the given function name.
hash_ptr table_of(hash_ptr* tables, int kind, const char* function) {
  if (kind < 0 || kind > 2) UTILS_UNREACHABLE_IN("KorlixTranslateMap", function);
  return tables[kind];
}

}  // namespace

/* ------------------------------------------------------------ option records */

KorlixNet2MonoOpts::KorlixNet2MonoOpts(const KorlixNet2MonoOpts& other)
    : KorlixTranslateOpts(other), disjunctive(other.disjunctive), partitions(copy_partitions(other.partitions)) {}
// The record owns its partitions, including a list handed over at creation or through the setter.
KorlixNet2MonoOpts::~KorlixNet2MonoOpts() { free_partitions(partitions); }

KorlixUntimeOpts* KorlixUntimeOpts_create(int time_mode, bool avoid_consecutive_timed, bool has_time_var,
                                          bool shared_delta, bool nonlinear_lemmas, bool use_rel_abs, int l, int m,
                                          int n) {
  auto* o = new KorlixUntimeOpts();
  o->time_mode = time_mode;
  o->avoid_consecutive_timed = avoid_consecutive_timed;
  o->has_time_var = has_time_var;
  o->shared_delta = shared_delta;
  o->nonlinear_lemmas = nonlinear_lemmas;
  o->use_rel_abs = use_rel_abs;
  o->rel_abs_l = l;
  o->rel_abs_m = m;
  o->rel_abs_n = n;
  return o;
}
int KorlixUntimeOpts_get_time_mode(const KorlixUntimeOpts* o) { return o->time_mode; }
bool KorlixUntimeOpts_get_avoid_consecutive_timed(const KorlixUntimeOpts* o) { return o->avoid_consecutive_timed; }
bool KorlixUntimeOpts_has_time_var(const KorlixUntimeOpts* o) { return o->has_time_var; }
bool KorlixUntimeOpts_get_shared_delta(const KorlixUntimeOpts* o) { return o->shared_delta; }
bool KorlixUntimeOpts_use_relational_abstraction(const KorlixUntimeOpts* o) { return o->use_rel_abs; }
int KorlixUntimeOpts_get_rel_abs_l(const KorlixUntimeOpts* o) { return o->rel_abs_l; }
int KorlixUntimeOpts_get_rel_abs_m(const KorlixUntimeOpts* o) { return o->rel_abs_m; }
int KorlixUntimeOpts_get_rel_abs_n(const KorlixUntimeOpts* o) { return o->rel_abs_n; }

KorlixAsync2SyncOpts* KorlixAsync2SyncOpts_create(bool step_semantics, bool avoid_global_stutter) {
  auto* o = new KorlixAsync2SyncOpts();
  o->step_semantics = step_semantics;
  o->avoid_global_stutter = avoid_global_stutter;
  return o;
}
bool KorlixAsync2SyncOpts_get_step_semantics(const KorlixAsync2SyncOpts* o) { return o->step_semantics; }
bool KorlixAsync2SyncOpts_get_avoid_global_stutter(const KorlixAsync2SyncOpts* o) { return o->avoid_global_stutter; }

// The list is stored, not copied, so it now belongs to the record and the caller must not free it.
KorlixNet2MonoOpts* KorlixNet2MonoOpts_create(bool disjunctive, Olist* partitions) {
  auto* o = new KorlixNet2MonoOpts();
  o->disjunctive = disjunctive;
  o->partitions = partitions;
  return o;
}
bool KorlixNet2MonoOpts_get_disjunctive(const KorlixNet2MonoOpts* o) { return o->disjunctive; }
// The returned list stays with the record and becomes invalid when the partitions are replaced or
// the record is destroyed.
Olist* KorlixNet2MonoOpts_get_partitions(const KorlixNet2MonoOpts* o) { return o->partitions; }
void KorlixNet2MonoOpts_set_partitions(KorlixNet2MonoOpts* o, Olist* partitions) {
  // The old list is freed before the new one is stored, so the argument has to be a list other
  // than the one already held.
  free_partitions(o->partitions);
  o->partitions = partitions;
}

/* ------------------------------------------------------------------- maps */

KorlixTranslateMap::KorlixTranslateMap() {
  // One pair of tables per kind keeps expressions and properties apart, and each pair covers both
  // directions.
  for (int k = 0; k < 3; ++k) {
    src2dst[k] = new_assoc();
    dst2src[k] = new_assoc();
  }
}

KorlixTranslateMap::~KorlixTranslateMap() {
  for (int k = 0; k < 3; ++k) {
    free_assoc(src2dst[k]);
    free_assoc(dst2src[k]);
  }
}

// Gives null when the key has no entry in the table of that kind.
void* KorlixTranslateMap::get_src2dst(void* key, int kind) {
  return find_assoc(table_of(src2dst, kind, "kor_lix_translate_map_get_src2dst_hash"), key);
}

void* KorlixTranslateMap::get_dst2src(void* key, int kind) {
  return find_assoc(table_of(dst2src, kind, "kor_lix_translate_map_get_dst2src_hash"), key);
}

// The components are kept in list order, the first being the one nearest the source. The array has
// one slot more than needed, so an empty list still allocates.
KorlixTranslateCompositeMap::KorlixTranslateCompositeMap(Olist* maps)
    : components(new KorlixTranslateMap*[Olist_get_size(maps) + 1]), count(Olist_get_size(maps)) {
  int i = 0;
  for (OlistIter it = Olist_first_iter(maps); !OlistIter_is_end(it); it = OlistIter_next(it))
    components[i++] = static_cast<KorlixTranslateMap*>(OlistIter_element(it));
}

// Only the array is freed. The component maps belong to others and have to outlive the composite.
KorlixTranslateCompositeMap::~KorlixTranslateCompositeMap() { delete[] components; }

void* KorlixTranslateCompositeMap::get_src2dst(void* key, int kind) {
  // The tables inherited from the simple map act as the memo here. Once a key is found, later
  // changes in the components no longer affect its answer.
  hash_ptr memo = table_of(src2dst, kind, "kor_lix_translate_map_get_src2dst_hash");
  if (void* hit = find_assoc(memo, key)) return hit;
  // Without this test an empty composite would run no loop iteration and return the key itself as
  // its own translation.
  if (count == 0) return nullptr;
  void* value = key;
  // Each result is the key for the next map. If the first map takes a to b and the second takes b
  // to c, then a gives c; if any map lacks an entry, the loop stops and the answer is null.
  for (int i = 0; i < count && value != nullptr; ++i) value = components[i]->get_src2dst(value, kind);
  // Misses are not memoised: a later lookup asks the components again.
  if (value != nullptr) insert_assoc(memo, key, value);
  return value;
}

void* KorlixTranslateCompositeMap::get_dst2src(void* key, int kind) {
  hash_ptr memo = table_of(dst2src, kind, "kor_lix_translate_map_get_dst2src_hash");
  if (void* hit = find_assoc(memo, key)) return hit;
  if (count == 0) return nullptr;
  void* value = key;
  // The way back starts at the last component: with a to b and b to c as above, c is first taken
  // to b by the second map and then to a by the first.
  for (int i = count - 1; i >= 0 && value != nullptr; --i) value = components[i]->get_dst2src(value, kind);
  if (value != nullptr) insert_assoc(memo, key, value);
  return value;
}

KorlixTranslateMap* KorlixTranslateMap_create() { return new KorlixTranslateMap(); }
void KorlixTranslateMap_destroy(KorlixTranslateMap* m) { delete m; }

// Both directions are entered together, so a pair can be found from either end. The kind must
// match the one used for lookup, because the tables are separate.
void KorlixTranslateMap_insert(KorlixTranslateMap* m, void* src, void* dst, int kind) {
  insert_assoc(table_of(m->src2dst, kind, "kor_lix_translate_map_get_src2dst_hash"), src, dst);
  insert_assoc(table_of(m->dst2src, kind, "kor_lix_translate_map_get_src2dst_hash"), dst, src);
}
void KorlixTranslateMap_insert_expr(KorlixTranslateMap* m, node_ptr src, node_ptr dst) {
  KorlixTranslateMap_insert(m, src, dst, KORLIX_MAP_EXPR);
}
void KorlixTranslateMap_insert_prop(KorlixTranslateMap* m, Prop* src, Prop* dst) {
  KorlixTranslateMap_insert(m, src, dst, KORLIX_MAP_PROP);
}
// The typed lookups fix the kind, so the cast back matches what the typed insertions stored. Null
// means that no translation is known.
node_ptr KorlixTranslateMap_get_src2dst_expr(KorlixTranslateMap* m, node_ptr key) {
  return static_cast<node_ptr>(m->get_src2dst(key, KORLIX_MAP_EXPR));
}
node_ptr KorlixTranslateMap_get_dst2src_expr(KorlixTranslateMap* m, node_ptr key) {
  return static_cast<node_ptr>(m->get_dst2src(key, KORLIX_MAP_EXPR));
}
Prop* KorlixTranslateMap_get_src2dst_prop(KorlixTranslateMap* m, Prop* key) {
  return static_cast<Prop*>(m->get_src2dst(key, KORLIX_MAP_PROP));
}
Prop* KorlixTranslateMap_get_dst2src_prop(KorlixTranslateMap* m, Prop* key) {
  return static_cast<Prop*>(m->get_dst2src(key, KORLIX_MAP_PROP));
}
KorlixTranslateCompositeMap* KorlixTranslateCompositeMap_create(Olist* maps) {
  return new KorlixTranslateCompositeMap(maps);
}

/* ------------------------------------------------------------- translators */

KorlixTranslateBase::KorlixTranslateBase(VamorEnv* src, VamorEnv* dst, KorlixNetwork* n,
                                         const KorlixTranslateOpts* opts)
    : src_env(src),
      dst_env(dst),
      network(n),
      options(static_cast<KorlixTranslateOpts*>(opts->copy())),
      map(KorlixTranslateMap_create()) {}

// The translator owns its map and the copy of the options made at construction. The environments
// and the network are borrowed and left alone.
KorlixTranslateBase::~KorlixTranslateBase() {
  KorlixTranslateMap_destroy(map);
  delete options;
}

namespace {
// Marked as not returning, which is why the methods below can end with it without giving a value.
[[noreturn]] void pure(VamorEnv* env) {
  ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "KorlixTranslateBase: Pure virtual method not implemented\n");
}
}  // namespace

void* KorlixTranslateBase::translate() { pure(src_env); }
Prop* KorlixTranslateBase::translate_prop(Prop*) { pure(src_env); }
void KorlixTranslateBase::unused_slot() { pure(src_env); }

// By default every property is translated. A translator that answers false for one makes
// translate_props skip it.
bool KorlixTranslateBase::carries_prop(Prop*) { return true; }

void KorlixTranslateBase::translate_props() {
  // The size is read again after each property: translating may add some.
  for (int i = 0; i < korlix_prop_db_size(src_env); ++i) {
    Prop* prop = korlix_prop_db_get(src_env, i);
    // The filter is asked first, so translate_prop is never called here for a property the
    // translator does not carry.
    if (carries_prop(prop)) korlix_prop_db_add(dst_env, translate_prop(prop));
  }
}

void* KorlixTranslateBase_translate(KorlixTranslateBase* t) { return t->translate(); }
void KorlixTranslateBase_translate_props(KorlixTranslateBase* t) { t->translate_props(); }
Prop* KorlixTranslateBase_translate_prop(KorlixTranslateBase* t, Prop* prop) { return t->translate_prop(prop); }
// These accessors hand out borrowed pointers; the options and the map are valid only as long as
// the translator itself.
VamorEnv* KorlixTranslateBase_get_src_env(KorlixTranslateBase* t) { return t->src_env; }
VamorEnv* KorlixTranslateBase_get_dst_env(KorlixTranslateBase* t) { return t->dst_env; }
KorlixNetwork* KorlixTranslateBase_get_network(KorlixTranslateBase* t) { return t->network; }
KorlixTranslateOpts* KorlixTranslateBase_get_options(KorlixTranslateBase* t) { return t->options; }
KorlixTranslateMap* KorlixTranslateBase_get_map(KorlixTranslateBase* t) { return t->map; }
