// The elements of a CONS list that the parser built newest first, in the
// order of the source text.
#pragma once

#include <algorithm>
#include <vector>

#include "core/node/node.h"

/* Collected and then reversed: an insertion at the front for each element
   would be quadratic in lists as long as a model's VAR section. */
inline std::vector<node_ptr> node_list_in_source_order(node_ptr list) {
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) out.push_back(car(l));
  std::reverse(out.begin(), out.end());
  return out;
}
