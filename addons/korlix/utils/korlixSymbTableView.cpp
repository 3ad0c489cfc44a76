// The symbol queries of the model-building utilities over a symbol table.
#include "addons/korlix/utils/korlixSymbTableView.h"

#include "core/compile/symb_table/SymbTable.h"

// Answers the model-building utilities' symbol questions by handing them to the symbol table
// behind `st_`. Creating a layer can also put it in a class, and variables are sorted into the few
// kinds those utilities tell apart.
bool KorlixSymbTableView::has_layer(const std::string& name) const { return SymbTable_has_layer(st_, name.c_str()); }

void KorlixSymbTableView::create_layer(const std::string& name, int insert_policy, const char* class_name) {
  SymbTable_create_layer(st_, name.c_str(), static_cast<uint32_t>(insert_policy));
  // With a null class name the layer is created but added to no class here.
  if (class_name != nullptr) SymbTable_add_layer_to_class(st_, name.c_str(), class_name);
}

bool KorlixSymbTableView::is_declared(node_ptr symbol) const { return SymbTable_is_symbol_declared(st_, symbol); }

bool KorlixSymbTableView::layer_declares(const std::string& layer, node_ptr symbol) const {
  // An absent layer declares nothing, so the answer is false and the layer is not looked up.
  if (!SymbTable_has_layer(st_, layer.c_str())) return false;
  return SymbLayer_is_symbol_in_layer(SymbTable_get_layer(st_, layer.c_str()), symbol);
}

KorlixSymbols::VarKind KorlixSymbTableView::var_kind(node_ptr var) const {
  // Arrays are sorted out first, and the type is asked for only once the symbol is known to be a
  // variable.
  if (SymbTable_is_symbol_variable_array(st_, var)) return ARRAY_VAR;
  if (!SymbTable_is_symbol_var(st_, var)) return OTHER_VAR;
  SymbType_ptr t = SymbTable_get_var_type(st_, var);
  if (SymbType_is_boolean(t)) return BOOLEAN_VAR;
  if (SymbType_is_enum(t) || SymbType_is_word(t) || SymbType_is_integer(t) || SymbType_is_real(t) ||
      SymbType_is_continuous(t))
    return VALUE_VAR;
  return OTHER_VAR;
}

void KorlixSymbTableView::array_bounds(node_ptr var, int* lower, int* upper) const {
  // Call this only for a symbol that is a variable array.
  SymbType_ptr t = SymbTable_get_variable_array_type(st_, var);
  *lower = SymbType_get_array_lower_bound(t);
  *upper = SymbType_get_array_upper_bound(t);
}

bool KorlixSymbTableView::is_state_var(node_ptr name) const { return SymbTable_is_symbol_state_var(st_, name); }

bool KorlixSymbTableView::is_variable_array(node_ptr name) const {
  return SymbTable_is_symbol_variable_array(st_, name);
}
