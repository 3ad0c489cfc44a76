// Small helpers over expression trees shared by the compiler and the
// translators: the leaves of a tree of AND nodes, and a scope that keeps the
// current input line on a node while it is handled.
#pragma once

#include <vector>

#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"

/* The leaves of a tree of AND nodes (and of CONS cells when `lists` is
   set), left to right, null leaves dropped. Walked with an explicit stack:
   constraint lists are as long as the model. */
inline std::vector<node_ptr> korlix_tree_leaves(node_ptr e, bool lists = false) {
  std::vector<node_ptr> out;
  std::vector<node_ptr> stack = {e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (node_get_type(n) == AND || (lists && node_get_type(n) == CONS)) {
      stack.push_back(cdr(n));
      stack.push_back(car(n));
    } else {
      out.push_back(n);
    }
  }
  return out;
}

/* Sets the current input line (the line error reports name) for its
   lifetime. */
class KorlixLineScope {
 public:
  explicit KorlixLineScope(int line) : saved_(vamor_yylineno) { vamor_yylineno = line; }
  ~KorlixLineScope() { vamor_yylineno = saved_; }
  KorlixLineScope(const KorlixLineScope&) = delete;
  KorlixLineScope& operator=(const KorlixLineScope&) = delete;

 private:
  int saved_;
};
