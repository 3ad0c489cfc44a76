// Copying a symbol table, plainly or with every declared name replaced by an
// anonymous one.  The copy is built only through the public declaration
// operations, so its cache, counters, triggers and memos behave as for a
// table built by hand; bodies, contexts and actuals are the same shared
// nodes, while types are copied because each table's cache owns its own.
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symbTableInt.h"
#include "core/node/NodePkg.h"
#include "core/node/anonymizers/anonymizers.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

class TableCopier {
 public:
  TableCopier(SymbTable_ptr src, Set_t blacklist, NodeAnonymizerBase* anon)
      : src_(src), blacklist_(blacklist), anon_(anon), env_(SymbTable_get_environment(src)) {}

  SymbTable_ptr run() {
    SymbTable_ptr dst = SymbTable_create(env_);
    SymbTable_set_default_layers_class_name(dst, SymbTable_get_default_layers_class_name(src_));
    NodeList_ptr layers = SymbTable_get_layers(src_);
    for (ListIter_ptr it = NodeList_first_iter(layers); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      auto* layer = reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, it));
      copy_layer(dst, layer);
    }
    return dst;
  }

 private:
  SymbTable_ptr src_;
  Set_t blacklist_;
  NodeAnonymizerBase* anon_;
  VamorEnv* env_;

  node_ptr map(node_ptr n) const { return anon_ != nullptr ? NodeAnonymizerBase_map_expr(anon_, n) : n; }
  NodeMgr_ptr nodes() const { return NodeMgr_get(env_); }

  void declare_constant(SymbLayer_ptr layer, node_ptr c) const {
    if (SymbLayer_can_declare_constant(layer, c)) SymbLayer_declare_constant(layer, c);
  }

  /* The type of a variable in the copy; enumeration values are declared as
     constants of the new layer first (the source may have declared them in
     another layer). */
  SymbType_ptr var_type(SymbLayer_ptr layer, SymbType_ptr type) const {
    if (!SymbType_is_enum(type)) return SymbType_copy(type);
    node_ptr values = SymbType_get_enum_type_values(type);
    if (anon_ == nullptr) {
      for (node_ptr l = values; l != nullptr; l = cdr(l)) {
        node_ptr v = car(l);
        if (node_get_type(v) == DOT) {
          ResolvedSymbol rs;
          v = ResolvedSymbol_resolve(&rs, src_, v, nullptr);
        } else {
          v = NodeMgr_share_node(nodes(), v);
        }
        declare_constant(layer, v);
      }
      return SymbType_copy(type);
    }
    /* the anonymised values, in the order of the source's list */
    std::vector<node_ptr> mapped;
    for (node_ptr l = values; l != nullptr; l = cdr(l)) mapped.push_back(map(car(l)));
    node_ptr list = nullptr;
    for (auto r = mapped.rbegin(); r != mapped.rend(); ++r) list = NodeMgr_cons(nodes(), *r, list);
    for (node_ptr v : mapped) declare_constant(layer, v);
    return SymbType_create(env_, SYMB_TYPE_ENUM, list);
  }

  void copy_layer(SymbTable_ptr dst, SymbLayer_ptr layer) {
    const char* name = SymbLayer_get_name(layer);
    SymbLayer_ptr copy = SymbTable_create_layer(dst, name, SymbLayer_get_insert_policy(layer));
    if (const char* cls = SymbTable_get_class_of_layer(src_, name)) SymbTable_add_layer_to_class(dst, name, cls);
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, KIND_MASK_ALL); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr s = SymbLayer_iter_get_symbol(layer, &it);
      /* every name enters the anonymiser's map, blacklisted or not */
      node_ptr n = map(s);
      if (blacklist_ != nullptr && Set_is_member(blacklist_, s)) continue;
      copy_symbol(copy, s, n);
    }
  }

  void copy_symbol(SymbLayer_ptr copy, node_ptr s, node_ptr n) {
    if (SymbTable_is_symbol_var(src_, s)) {
      SymbType_ptr type = var_type(copy, SymbTable_get_var_type(src_, s));
      if (SymbTable_is_symbol_state_var(src_, s)) SymbLayer_declare_state_var(copy, n, type);
      else if (SymbTable_is_symbol_frozen_var(src_, s)) SymbLayer_declare_frozen_var(copy, n, type);
      else SymbLayer_declare_input_var(copy, n, type);
    } else if (SymbTable_is_symbol_constant(src_, s)) {
      declare_constant(copy, n);
    } else if (SymbTable_is_symbol_variable_array(src_, s)) {
      SymbLayer_declare_variable_array(copy, n, SymbType_copy(SymbTable_get_variable_array_type(src_, s)));
    } else if (SymbTable_is_symbol_array_define(src_, s)) {
      node_ptr body = SymbTable_get_array_define_flatten_body(src_, s);
      Compile_forget_definition(env_, s);
      SymbLayer_declare_array_define(copy, n, nullptr, body);
    } else if (SymbTable_is_symbol_define(src_, s)) {
      Compile_forget_definition(env_, s);
      SymbLayer_declare_define(copy, n, SymbTable_get_define_context(src_, s), SymbTable_get_define_body(src_, s));
    } else if (SymbTable_is_symbol_parameter(src_, s)) {
      SymbLayer_declare_parameter(copy, n, SymbTable_get_actual_parameter_context(src_, s),
                                  SymbTable_get_actual_parameter(src_, s));
    } else if (SymbTable_is_symbol_function(src_, s)) {
      SymbLayer_declare_function(copy, n, SymbTable_get_function_context(src_, s),
                                 NFunction_copy(SymbTable_get_function_type(src_, s)));
    } else {
      char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env_), s);
      std::string msg = std::string(anon_ != nullptr ? "SymbTable_anonymize" : "SymbTable_copy") +
                        ": Symbol " + text + " not handled.\n";
      std::free(text);
      ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env_, ENV_ERROR_MANAGER)), "%s",
                            msg.c_str());
    }
  }
};

}  // namespace

SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t blacklist) {
  return TableCopier(self, blacklist, nullptr).run();
}

SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t blacklist, NodeAnonymizerBase* anonymizer) {
  return TableCopier(self, blacklist, anonymizer).run();
}
