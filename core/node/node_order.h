// The elements of a CONS list that the parser built newest first, in the
// order of the source text; the leaves of a chain of one binary operator.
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

/* The operands of a tree of `type` nodes (AND, UNION, ...), left to right,
   walked with an explicit stack: a conjunction or a set literal is a chain
   as long as the text, too deep to walk by recursion. */
inline std::vector<node_ptr> node_chain_leaves(node_ptr e, int type) {
  std::vector<node_ptr> out, stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n != nullptr && node_get_type(n) == type) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}
