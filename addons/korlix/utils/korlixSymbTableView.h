// The symbol queries of the model-building utilities answered by a symbol
// table.
#pragma once

#include "addons/korlix/utils/korlixModelUtils.h"

// Adapts a symbol table to the query interface of the model-building utilities, so that they can
// work without knowing the table.
class SymbTable;

class KorlixSymbTableView : public KorlixSymbols {
 public:
  explicit KorlixSymbTableView(SymbTable* st) : st_(st) {}
  bool has_layer(const std::string& name) const override;
  void create_layer(const std::string& name, int insert_policy, const char* class_name) override;
  bool is_declared(node_ptr symbol) const override;
  bool layer_declares(const std::string& layer, node_ptr symbol) const override;
  VarKind var_kind(node_ptr var) const override;
  void array_bounds(node_ptr var, int* lower, int* upper) const override;
  bool is_state_var(node_ptr name) const override;
  bool is_variable_array(node_ptr name) const override;

 private:
  // Borrowed: the view has no destructor that frees it, so the table must outlive the view.
  SymbTable* st_;
};
