/* Chained hash tables with caller-supplied compare and hash functions, the
   table behind assoc_t.

   A table has a number of bins, grows by a factor when the average chain
   length exceeds a maximum density, and never owns keys or records.
   Unlike a plain bin-order table, every walk (st_foreach, generators,
   st_copy) visits the entries in the order they were first inserted, so
   that nothing printed in table order depends on the addresses of keys. */
#ifndef CORE_UTILS_ST_H
#define CORE_UTILS_ST_H

#include <cstdint>

/* compare: 0 when the keys are equal; hash: a bin index below `modulus`. */
typedef int (*st_compare_func)(const void* key1, const void* key2);
typedef int (*st_hash_func)(const void* key, int modulus);

/* Answers of a foreach callback. */
enum st_retval { ST_CONTINUE = 0, ST_STOP = 1, ST_DELETE = 2 };
typedef enum st_retval (*st_foreach_func)(void* key, void* record, void* arg);

enum {
  ST_DEFAULT_INIT_TABLE_SIZE = 7,
  ST_DEFAULT_MAX_DENSITY = 1
};
#define ST_DEFAULT_GROW_FACTOR 2.0

struct st_table_entry;
struct st_table;
struct st_generator;

st_table* st_init_table(st_compare_func compare, st_hash_func hash);
st_table* st_init_table_with_params(st_compare_func compare, st_hash_func hash,
                                    int size, int density, double grow_factor,
                                    int reorder_flag);
void st_free_table(st_table* table);
st_table* st_copy(const st_table* table);

/* Table parameters and size. */
int st_count(const st_table* table);
int st_num_bins(const st_table* table);
int st_max_density(const st_table* table);
double st_grow_factor(const st_table* table);
int st_reorder_flag(const st_table* table);
st_compare_func st_get_compare(const st_table* table);
st_hash_func st_get_hash(const st_table* table);

/* 1 and the record when found, 0 otherwise. */
int st_lookup(const st_table* table, const void* key, void** value);
int st_is_member(const st_table* table, const void* key);
/* 1 when the key was present (its record replaced), 0 when added. */
int st_insert(st_table* table, void* key, void* value);
/* The place of the key's record, the key added with a null record when
   absent: one search where a look-up followed by an insertion takes two. */
void** st_record_of(st_table* table, void* key);
/* Removes the entry of *key: 1 with the stored key and record, else 0. */
int st_delete(st_table* table, void** key, void** value);

/* Visits the entries in insertion order; 1 when all were visited, 0 when
   the callback stopped.  The callback may answer ST_DELETE to remove the
   entry just visited; it must not otherwise change the table. */
int st_foreach(st_table* table, st_foreach_func func, void* arg);

/* Generators: insertion-order walks that tolerate no change of the table
   except through the generator's own table being left alone. */
st_generator* st_init_gen(st_table* table);
int st_gen(st_generator* gen, void** key, void** value);
void st_free_gen(st_generator* gen);

/* Key functions for pointer keys (identity) and text keys. */
int st_ptrcmp(const void* a, const void* b);
int st_ptrhash(const void* key, int modulus);

#endif
