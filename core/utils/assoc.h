/* assoc_t: the framework's general hash map from keys to values, by key
   identity (pointer keys) or by text (string keys), over the st tables.

   Tables start with 127 bins (or the size asked for), grow by 2.0 above 5
   entries per bin and never own keys or values.  A stored null value reads
   like an absent key in find_assoc.  Every walk visits the entries in the
   order they were first inserted (see core/utils/st.h). */
#ifndef CORE_UTILS_ASSOC_H
#define CORE_UTILS_ASSOC_H

#include "core/utils/NodeServices.h"
#include "core/utils/st.h"

typedef st_table assoc_t;
typedef assoc_t* hash_ptr;

/* Callback answers: go on, stop, delete the entry just visited. */
typedef st_retval assoc_retval;
constexpr assoc_retval ASSOC_CONTINUE = ST_CONTINUE;
constexpr assoc_retval ASSOC_STOP = ST_STOP;
constexpr assoc_retval ASSOC_DELETE = ST_DELETE;
typedef assoc_retval (*ASSOC_ITER_FUN)(void* key, void* value, void* arg);

hash_ptr new_assoc();
hash_ptr new_assoc_with_size(int bins);
hash_ptr new_assoc_string_key();
hash_ptr new_assoc_with_params(st_compare_func compare, st_hash_func hash);

void* find_assoc(hash_ptr table, const void* key);
void insert_assoc(hash_ptr table, const void* key, const void* value);
/* The value that was stored, or null when absent. */
void* remove_assoc(hash_ptr table, const void* key);

/* 1 when every entry was visited, 0 when the callback stopped. */
int assoc_foreach(hash_ptr table, ASSOC_ITER_FUN fun, void* arg);
int assoc_foreach_entry(hash_ptr table, ASSOC_ITER_FUN fun, void* arg);

void clear_assoc(hash_ptr table);
void clear_assoc_and_free_entries(hash_ptr table, ASSOC_ITER_FUN fun);
void free_assoc(hash_ptr table);
hash_ptr copy_assoc(hash_ptr table);
/* An empty table like the source (key functions, current bins, density,
   growth); `fun` is called on every source entry with the new table as its
   argument and decides what to insert. */
hash_ptr copy_assoc_with(hash_ptr table, ASSOC_ITER_FUN fun);

/* A cons list of the keys, in the reverse of the walk order (made with
   NodeMgr_cons); keys with a null value are left out when `skip_null` is
   set.  Null when there is none. */
node_ptr assoc_get_keys(hash_ptr table, NodeMgr* nodemgr, bool skip_null);

int assoc_ptr_hash(const void* key, int bins);
int assoc_ptr_cmp(const void* a, const void* b);
int assoc_str_hash(const void* key, int bins);
int assoc_str_cmp(const void* a, const void* b);
assoc_retval assoc_delete_entry(void* key, void* value, void* arg);
assoc_retval assoc_get_keys_callback(void* key, void* value, void* arg);

#endif
