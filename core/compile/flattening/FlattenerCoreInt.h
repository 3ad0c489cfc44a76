// The core flattener walker and its array rules (one class, two files).
#ifndef CORE_COMPILE_FLATTENING_FLATTENER_CORE_INT_H
#define CORE_COMPILE_FLATTENING_FLATTENER_CORE_INT_H

#include <memory>
#include <vector>

#include "core/compile/flattening/ArrayValue.h"
#include "core/compile/flattening/Flattener.h"

// Flattens expressions whose node types run from NODE_STATEMENTS_FIRST to NODE_EXPR_END, with
// separate methods for the array rules. Those rules take a Call, which holds the table, memo and
// mode of the running call, and go down into operands through rec, so all three stay the same for
// the whole descent. The class adds no fields: what belongs to one call travels in Call, not in
// the walker.
class FlattenerCore : public FlattenerBase {
 public:
  // The + 1 is there because NODE_EXPR_END itself belongs to the range.
  FlattenerCore(VamorEnv* env, const char* name)
      : FlattenerBase(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1,
                      true) {}
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;

  // Array rules (FlattenerArrays.cpp); `rec` flattens in the current call.
  struct Call {
    SymbTable_ptr st;
    hash_ptr memo;
    int mode;
  };
  node_ptr flatten_subscript(const Call& c, node_ptr expr, node_ptr context);
  node_ptr flatten_array_comparison(const Call& c, int type, node_ptr left, node_ptr right);
  node_ptr flatten_whole_array_assign(const Call& c, node_ptr list, node_ptr flat_left,
                                      node_ptr eqdef, node_ptr context);
  node_ptr flatten_read(const Call& c, node_ptr expr, node_ptr context);
  node_ptr flatten_write(const Call& c, node_ptr expr, node_ptr context);
  node_ptr flatten_constarray(const Call& c, node_ptr expr, node_ptr context);
  node_ptr push_array_index(const Call& c, node_ptr array, node_ptr index, bool next);

  node_ptr rec(const Call& c, node_ptr expr, node_ptr context) {
    return FlattenerBase_flatten(this, c.st, c.memo, expr, context, c.mode);
  }
  bool is_variable_array(const Call& c, node_ptr n) const;
};

#endif
