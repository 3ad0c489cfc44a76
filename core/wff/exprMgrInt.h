// Node tests shared by the expression manager's sources.
#pragma once

#include "core/node/WordNumber.h"
#include "core/wff/ExprMgr.h"

namespace expr_mgr_int {

// Inline node tests and accessors: the tests accept null, whereas n_of and wn read the first
// operand unchecked, so test the type before calling them.
inline bool is_type(node_ptr n, int type) { return n != nullptr && node_get_type(n) == type; }
inline bool is_word(node_ptr n) { return is_type(n, NUMBER_UNSIGNED_WORD) || is_type(n, NUMBER_SIGNED_WORD); }
inline bool is_int(node_ptr n) { return is_type(n, NUMBER); }
inline int n_of(node_ptr n) { return NODE_TO_INT(car(n)); }
// The operand slot holds a WordNumber pointer here, not a node.
inline WordNumber_ptr wn(node_ptr n) { return reinterpret_cast<WordNumber_ptr>(car(n)); }
inline node_ptr build(ExprMgr_ptr self, int type, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(self->node_mgr, type, a, b);
}

}  // namespace expr_mgr_int
