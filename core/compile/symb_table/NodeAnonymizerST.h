// The anonymizer that asks the symbol table what each identifier is and
// builds names that tell its kind and type (sw8_0 for a state word[8]
// variable, ib_0 for a boolean input, db_0 for a boolean DEFINE, ...).
#pragma once

#include "core/compile/symb_table/SymbTable.h"
#include "core/node/anonymizers/anonymizers.h"

class NodeAnonymizerST : public NodeAnonymizerDot {
 public:
  NodeAnonymizerST(VamorEnv* env, const char* default_prefix, size_t memoization_size,
                   SymbTable_ptr table);
  node_ptr translate(node_ptr id, const char* prefix) override;
  std::string build_anonymous(node_ptr id, const char* prefix) override;

 private:
  SymbTable_ptr table_;  // not owned
  int words_ = 0, integers_ = 0, enums_ = 0, booleans_ = 0, constants_ = 0, defines_ = 0,
      variable_arrays_ = 0, array_defines_ = 0, word_arrays_ = 0, functions_ = 0;
};
typedef NodeAnonymizerST* NodeAnonymizerST_ptr;

NodeAnonymizerST_ptr NodeAnonymizerST_create(VamorEnv* env, const char* default_prefix,
                                             size_t memoization_size, SymbTable_ptr table);
void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self);
