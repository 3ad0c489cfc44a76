// A conjunction of BDDs kept as separate BDDs (`BddArray`), with the top
// variable of the conjunction tracked as BDDs are added, and a stack of such
// arrays (`BddArrayStack`) made up front for a depth-first search. The
// partitioned searches of the hybrid engine cofactor a whole conjunction at
// its top variable without ever building the conjunction itself.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/dd/dd.h"
#include "core/node/node.h"
#include "core/utils/array.h"

class BddEnc;

/* The level and index of a constant BDD, and of an empty array's top. */
#define BDD_ARRAY_NO_LEVEL 2147483647

struct BddArray {
  DdManager* dd;     // not owned
  array_t* bdds;     // of bdd_handle; every non-null slot owns one reference
  int32_t top_level;
  int32_t top_index;
  uint32_t count;    // the BDDs of the conjunction are the slots below count
};
typedef BddArray* BddArray_ptr;

struct BddArrayStack {
  array_t* arrays;  // of BddArray_ptr, owned
  uint32_t top;
};
typedef BddArrayStack* BddArrayStack_ptr;

BddArray_ptr BddArray_create(DdManager* dd);
BddArray_ptr BddArray_create_with_slots(DdManager* dd, int n);
void BddArray_destroy(BddArray_ptr a);
void BddArray_clear(BddArray_ptr a);
/* Stores a new reference to `bdd`. */
void BddArray_add(BddArray_ptr a, bdd_handle bdd);
/* Every conjunct of `expr` (left operand first) that is not TRUE, encoded. */
void BddArray_add_conjuncts(BddArray_ptr a, BddEnc* bdd_enc, node_ptr expr);
/* A new array of the conjuncts of `expr`; TRUE alone when there are none. */
BddArray_ptr BddArray_from_expr(BddEnc* bdd_enc, node_ptr expr);
/* A new array: the BDDs above `threshold` nodes alone, the others
   conjoined into consecutive clusters just above `threshold`. */
BddArray_ptr BddArray_cluster(BddArray_ptr a, int threshold);
/* New references. */
bdd_handle BddArray_get_support(BddArray_ptr a);
bdd_handle BddArray_get_conjunction(BddArray_ptr a);
/* Appends to `target` the positive (negative) cofactor of the conjunction
   with respect to the variable at `level`, meant to be the array's top. */
void BddArray_cofactor_then(BddArray_ptr a, BddArray_ptr target, int level);
void BddArray_cofactor_else(BddArray_ptr a, BddArray_ptr target, int level);
bool BddArray_is_true(BddArray_ptr a);
/* FALSE among the BDDs, or the BDDs at the top level forcing the top
   variable both ways. */
bool BddArray_is_trivially_false(BddArray_ptr a);
/* Which values the top variable of `var` may still take: bit 0 true,
   bit 1 false. */
int BddArray_get_var_values(BddArray_ptr a, bdd_handle var);
/* Slots ordered by decreasing level of their top variables. */
void BddArray_sort_by_level(BddArray_ptr a);

int BddArray_get_top_level(BddArray_ptr a);
int BddArray_get_top_index(BddArray_ptr a);
unsigned BddArray_get_count(BddArray_ptr a);
DdManager* BddArray_get_dd_manager(BddArray_ptr a);
bdd_handle BddArray_get_bdd(BddArray_ptr a, int i);

/* Cursors over the BDDs of the conjunction. */
inline unsigned BddArray_cursor_begin(BddArray_ptr) { return 0; }
inline bool BddArray_cursor_is_end(BddArray_ptr a, unsigned c) { return c >= a->count; }
inline unsigned BddArray_cursor_next(BddArray_ptr, unsigned c) { return c + 1; }
inline bool BddArray_cursor_is_last(BddArray_ptr a, unsigned c) { return c + 1 == a->count; }
inline bool BddArray_cursor_is_first(BddArray_ptr a, unsigned c) { return a->count != 0 && c == 0; }
bdd_handle BddArray_cursor_get(BddArray_ptr a, unsigned c);

void BddArray_print(BddArray_ptr a, BddEnc* bdd_enc, FILE* file);
void BddArray_print_bdd(BddArray_ptr a, BddEnc* bdd_enc, int i, FILE* file);
void BddArray_print_minterms(BddArray_ptr a, FILE* file);
void BddArray_print_bdd_minterms(BddArray_ptr a, int i, FILE* file);
void BddArray_print_sizes(BddArray_ptr a, FILE* file);

BddArrayStack_ptr BddArrayStack_create(DdManager* dd, int n, int slots);
void BddArrayStack_push(BddArrayStack_ptr s);
BddArray_ptr BddArrayStack_top(BddArrayStack_ptr s);
BddArray_ptr BddArrayStack_pop(BddArrayStack_ptr s);
void BddArrayStack_destroy(BddArrayStack_ptr s);
