/* Array values: arrays given element by element (node type ARRAY_ELEMENTS,
   248), made by WRITE and by constant arrays.

   The node's left child is the shared NUMBER n of elements; its right child
   designates an ArrayValue record, owned by the environment's flattener and
   shared by every copy of the node.  The record keeps the index range it was
   made for, so that an entry is always found at position index - lower,
   whatever the array's lower bound; positions outside 0 .. n-1 are never
   read. */
#ifndef CORE_COMPILE_FLATTENING_ARRAY_VALUE_H
#define CORE_COMPILE_FLATTENING_ARRAY_VALUE_H

#include <vector>

#include "core/node/node.h"

class VamorEnv;

struct ArrayValue {
  int lower = 0;
  std::vector<node_ptr> entries;  // entry of index lower + i at position i

  int size() const { return static_cast<int>(entries.size()); }
  int upper() const { return lower + size() - 1; }
  bool has_index(int index) const { return index >= lower && index <= upper(); }
  node_ptr at_index(int index) const { return entries.at(static_cast<size_t>(index - lower)); }
  node_ptr at_position(int pos) const { return entries.at(static_cast<size_t>(pos)); }
};

/* A new ARRAY_ELEMENTS node over a record owned by the environment. */
node_ptr ArrayValue_make_node(VamorEnv* env, int lower, std::vector<node_ptr> entries);
/* The record of an ARRAY_ELEMENTS node. */
const ArrayValue* ArrayValue_of(node_ptr node);
bool ArrayValue_is(node_ptr node);
/* Frees every record made in the environment (package quit). */
void ArrayValue_release_all(VamorEnv* env);

#endif
