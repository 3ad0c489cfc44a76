// Functions the translators of the pipeline share: carrying synchronisation
// constraints and event variables to a new environment, copying the other
// symbols and the assignments, refusing unsupported constraints, and the
// stutter-extended hierarchy of a process.
#pragma once

#include <vector>

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/assoc.h"

class VamorEnv;
class FlatHierarchy;
class KorlixNetwork;
class KorlixNetworkAsync;
class KorlixTranslateMap;

void kor_lix_translate_utils_copy_sync(VamorEnv* src_env, VamorEnv* dst_env, KorlixNetworkAsync* src_network,
                                       KorlixNetworkAsync* dst_network, bool local_time);
node_ptr kor_lix_translate_utils_time_condition(VamorEnv* env, node_ptr condition, node_ptr p1, node_ptr p2);
/* Re-declares the event variables (source names) in the destination as
   input variables whose values are extra_value followed by their own. */
void kor_lix_translate_utils_declare_events(VamorEnv* src_env, VamorEnv* dst_env, KorlixTranslateMap* map,
                                            Set_t event_vars, node_ptr extra_value);
void kor_lix_translate_utils_map_event_vars(VamorEnv* src_env, VamorEnv* dst_env, KorlixNetworkAsync* network,
                                            KorlixTranslateMap* map, node_ptr name);
void kor_lix_translate_utils_copy_symbols(VamorEnv* src_env, VamorEnv* dst_env, KorlixTranslateMap* map, Set_t skip);
void kor_lix_translate_utils_check_constraints(VamorEnv* env, FlatHierarchy* hierarchy, const char* step);
typedef node_ptr (*KorlixAssignBuilder)(VamorEnv* dst_env, node_ptr lhs, node_ptr rhs, void* data);
/* EQDEF(lhs, rhs). */
node_ptr kor_lix_translate_utils_plain_assign(VamorEnv* dst_env, node_ptr lhs, node_ptr rhs, void* data);
node_ptr kor_lix_translate_utils_copy_assigns(VamorEnv* src_env, VamorEnv* dst_env, node_ptr assigns,
                                              KorlixAssignBuilder builder, void* data);
/* The stutter-extended hierarchy, in the destination, of a process (null
   name: the main process); vars are source names; substitution may be
   null. */
FlatHierarchy* kor_lix_translate_utils_stutter_hierarchy(VamorEnv* src_env, VamorEnv* dst_env, FlatHierarchy* hierarchy,
                                                         node_ptr process, Set_t vars, node_ptr event_name,
                                                         node_ptr sync_constraint, hash_ptr substitution);
/* Registers in the hierarchy the variables its INIT, INVAR and TRANS depend
   on, those assigned in its first assignment entry, and the given ones. */
void kor_lix_utils_collect_hierarchy_vars(VamorEnv* env, FlatHierarchy* hierarchy, Set_t extra);
/* A constraint of a hierarchy (a tree of AND nodes possibly holding nil
   leaves) as one simplified conjunction, TRUE for none. */
node_ptr kor_lix_translate_utils_conjunction(VamorEnv* env, node_ptr constraint);
/* Stores a constraint as AND(nil, c), nothing when it is TRUE. */
node_ptr kor_lix_translate_utils_stored(VamorEnv* env, node_ptr c);
/* The names of the named processes of a network, in network order. */
std::vector<node_ptr> kor_lix_translate_utils_named_processes(KorlixNetwork* network);
