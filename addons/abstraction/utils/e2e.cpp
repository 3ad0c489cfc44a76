// Copying expressions, types and declarations between environments.
#include "addons/abstraction/utils/e2e.h"

#include <string>
#include <vector>
#include <unordered_map>

#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/NodeList.h"
#include "core/node/WordNumber.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Rebuilds nodes, types, BDDs and declarations of one environment inside another, so that the
// result shares no node with the source. Nodes are copied by a Porter, which walks an expression
// recursively and remembers what it has copied; the type, BDD and declaration functions send their
// nodes through it. Copies of declarations run from tables and layers down to
// e2e_declare_from_symbol, which handles one symbol and leaves names already declared in the
// destination alone. Each call sets up its own Porter, so sharing of copied work lasts for that
// call.
const char* const SOURCE = "e2e";

// One copying job from src to dst. The node and string managers are those of dst, so whatever the
// job builds belongs there. The memo maps source nodes to their copies and thus holds for this
// pair of environments only.
struct Porter {
  VamorEnv* src;
  VamorEnv* dst;
  NodeMgr_ptr nodes;
  UStringMgr* strings;
  std::unordered_map<node_ptr, node_ptr> memo;

  // For leaves whose left field is a UString rather than a node: the text is interned again in dst
  // and the right field of the copy is null.
  node_ptr text_node(int type, node_ptr n) {
    const char* text = UString_get_text(reinterpret_cast<UString*>(car(n)));
    return NodeMgr_find_node(nodes, type, NODE_PTR(ustring_mgr_string_alloc(strings, text)), nullptr);
  }

  // Copies children before their parent. A subexpression reached twice is copied once, so a
  // heavily shared graph does not blow up into a tree; the recursion is as deep as the expression.
  node_ptr port(node_ptr n) {
    if (n == nullptr) return nullptr;
    auto hit = memo.find(n);
    if (hit != memo.end()) return hit->second;
    node_ptr r;
    const int type = node_get_type(n);
    switch (type) {
      // The fields are copied as raw values. A NUMBER keeps its integer in the left field, and the
      // default case would follow that integer as if it were a node pointer.
      case FAILURE: case BOOLEAN: case FALSE: case TRUE: case NUMBER:
        r = NodeMgr_find_node(nodes, type, car(n), cdr(n));
        break;
      case ATOM: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
        // The text lives in the source's string manager: intern it here.
        r = text_node(type, n);
        break;
      case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: {
        // The left field points to a WordNumber of the source. An equal one, with the same value,
        // width and parsed string, is found or made in dst. The value is read as unsigned for both
        // kinds; signedness survives in the node type.
        auto* w = reinterpret_cast<WordNumber_ptr>(car(n));
        auto* wmgr = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(dst, ENV_WORD_NUMBER_MGR));
        WordNumber_ptr copy = word_number_mgr_find_or_create(wmgr, WordNumber_get_unsigned_value(w),
                                                             WordNumber_get_width(w), WordNumber_get_parsed_string(w));
        r = NodeMgr_find_node(nodes, type, NODE_PTR(copy), nullptr);
        break;
      }
      // Only the left field is followed as a node; the right one is taken over as a raw value.
      case BIT:
        r = NodeMgr_find_node(nodes, type, port(car(n)), cdr(n));
        break;
      default:
        r = NodeMgr_find_node(nodes, type, port(car(n)), port(cdr(n)));
    }
    memo.emplace(n, r);
    return r;
  }
};

Porter make_porter(VamorEnv* src, VamorEnv* dst) {
  return Porter{src, dst, NodeMgr_get(dst), static_cast<UStringMgr*>(VamorEnv_get_value(dst, ENV_STRING_MGR)), {}};
}

}  // namespace

// Within one environment the very same node comes back, so callers may compare pointers but must
// not count on a fresh copy.
node_ptr e2e_port_expr(VamorEnv* src_env, VamorEnv* dst_env, node_ptr expr) {
  if (expr == nullptr) return nullptr;
  if (src_env == dst_env) return expr;
  Porter p = make_porter(src_env, dst_env);
  return p.port(expr);
}

Set_t e2e_port_symbols(VamorEnv* src_env, VamorEnv* dst_env, Set_t set) {
  // One Porter serves the whole set, so subexpressions common to several members are copied once.
  Porter p = make_porter(src_env, dst_env);
  Set_t result = Set_make_empty();
  for (Set_Iterator_t i = Set_get_first(set); !Set_iter_is_end(i); i = Set_iter_next(i))
    result = Set_add_member(result, src_env == dst_env ? Set_iter_get_member(i) : p.port(Set_iter_get_member(i)));
  return result;
}

// Chooses by type tag, and array types recurse on their element type while keeping their bounds.
// Function types are not handled here but in e2e_port_function_type; a tag without a case is an
// internal error.
SymbType* e2e_port_type(VamorEnv* src_env, VamorEnv* dst_env, SymbType* type) {
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ARRAY:
      return SymbType_create_array(e2e_port_type(src_env, dst_env, SymbType_get_array_subtype(type)),
                                   SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type));
    case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_INTEGER: case SYMB_TYPE_REAL:
      return SymbType_create(dst_env, SymbType_get_tag(type), nullptr);
    // The width travels as a NUMBER node made in dst: a word of 8 bits gets NUMBER 8 as its body.
    case SYMB_TYPE_UNSIGNED_WORD: case SYMB_TYPE_SIGNED_WORD:
      return SymbType_create(dst_env, SymbType_get_tag(type),
                             NodeMgr_find_node(NodeMgr_get(dst_env), NUMBER,
                                               NODE_FROM_INT(SymbType_get_word_width(type)), nullptr));
    case SYMB_TYPE_ENUM: {
      if (SymbType_is_memory_shared(type))
        return SymbType_create(dst_env, SYMB_TYPE_ENUM,
                               NodeMgr_cons(NodeMgr_get(dst_env), node_env_find_atom(dst_env, ""), nullptr));
      // Values are normalised in the source environment before they are copied, so the normaliser
      // must be that of src_env.
      MasterNormalizer_ptr normalizer = MasterNormalizer_get(src_env);
      Porter p = make_porter(src_env, dst_env);
      // Consing turns the values a, b, c into c, b, a. The reversed copy restores the declared
      // order, after which the temporary list is freed.
      node_ptr copied = nullptr;
      for (node_ptr l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l))
        copied = NodeMgr_cons(p.nodes, p.port(MasterNormalizer_normalize_node(normalizer, car(l))), copied);
      node_ptr values = NodeMgr_list_reverse_copy(p.nodes, copied);
      NodeMgr_free_list(p.nodes, copied);
      return SymbType_create(dst_env, SYMB_TYPE_ENUM, values);
    }
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "e2e_port_type");
  }
}

bdd_handle e2e_port_bdd(VamorEnv* src_env, VamorEnv* dst_env, bdd_handle bdd) {
  // Both encoders are fetched without a check, so each environment must already have its BDD
  // encoder registered.
  auto* src = static_cast<BddEnc*>(VamorEnv_get_value(src_env, ENV_BDD_ENCODER));
  auto* dst = static_cast<BddEnc*>(VamorEnv_get_value(dst_env, ENV_BDD_ENCODER));
  // Through the expression: the two encoders may order (and number) their
  // variables differently.
  node_ptr expr = BddEnc_bdd_to_expr(src, bdd);
  return BddEnc_expr_to_bdd(dst, e2e_port_expr(src_env, dst_env, expr), nullptr);
}

SymbType* e2e_port_function_type(VamorEnv* src_env, VamorEnv* dst_env, SymbType* type) {
  // A function type is its declaration node (argument types . result type).
  node_ptr body = SymbType_get_nfunction_type_node(type);
  return SymbType_create_function_type(dst_env, e2e_port_expr(src_env, dst_env, body));
}

// The kind tests run in sequence and the first that matches decides which declaration is made; a
// symbol of no listed kind is an internal error. Expressions are copied but the symbols they
// mention are not declared here, so callers must bring those over as well.
void e2e_declare_from_symbol(SymbTable* src, node_ptr symbol, SymbTable* dst, SymbLayer* dst_layer) {
  VamorEnv* se = SymbTable_get_environment(src);
  VamorEnv* de = SymbTable_get_environment(dst);
  auto port = [&](node_ptr n) { return e2e_port_expr(se, de, n); };
  node_ptr name = port(symbol);
  // The test is by name alone: an existing declaration stays even if its kind or type differs from
  // the source symbol's.
  if (SymbTable_is_symbol_declared(dst, name)) return;
  if (SymbTable_is_symbol_define(src, symbol)) {
    SymbLayer_declare_define(dst_layer, name, port(SymbTable_get_define_context(src, symbol)),
                             port(SymbTable_get_define_body(src, symbol)));
  } else if (SymbTable_is_symbol_constant(src, symbol)) {
    SymbLayer_declare_constant(dst_layer, name);
  } else if (SymbTable_is_symbol_frozen_var(src, symbol)) {
    SymbLayer_declare_frozen_var(dst_layer, name, e2e_port_type(se, de, SymbTable_get_var_type(src, symbol)));
  } else if (SymbTable_is_symbol_state_var(src, symbol)) {
    SymbLayer_declare_state_var(dst_layer, name, e2e_port_type(se, de, SymbTable_get_var_type(src, symbol)));
  } else if (SymbTable_is_symbol_input_var(src, symbol)) {
    SymbLayer_declare_input_var(dst_layer, name, e2e_port_type(se, de, SymbTable_get_var_type(src, symbol)));
  } else if (SymbTable_is_symbol_function(src, symbol)) {
    // The argument list stores type pointers cast to nodes, hence the cast back. Each argument
    // type and the result type is first copied into dst, in order.
    NFunction_ptr f = SymbTable_get_function_type(src, symbol);
    NodeList_ptr args = NFunction_get_args(f);
    std::vector<SymbType_ptr> types;
    ListIter_ptr i;
    NODE_LIST_FOREACH(args, i)
      types.push_back(e2e_port_type(se, de, reinterpret_cast<SymbType_ptr>(NodeList_elem_at(args, i))));
    SymbType_ptr result = e2e_port_type(se, de, NFunction_get_return_type(f));
    // The function keeps copies of the types it is given.
    NFunction_ptr copy = NFunction_create(static_cast<int>(types.size()), types.data(), result);
    for (SymbType_ptr t : types) SymbType_destroy(t);
    SymbType_destroy(result);
    SymbLayer_declare_function(dst_layer, name, port(SymbTable_get_function_context(src, symbol)), copy);
  } else if (SymbTable_is_symbol_parameter(src, symbol)) {
    SymbLayer_declare_parameter(dst_layer, name, port(SymbTable_get_actual_parameter_context(src, symbol)),
                                port(SymbTable_get_actual_parameter(src, symbol)));
  } else if (SymbTable_is_symbol_array_define(src, symbol)) {
    SymbLayer_declare_array_define(dst_layer, name, port(SymbTable_get_array_define_context(src, symbol)),
                                   port(SymbTable_get_array_define_body(src, symbol)));
  } else if (SymbTable_is_symbol_variable_array(src, symbol)) {
    SymbLayer_declare_variable_array(dst_layer, name,
                                     e2e_port_type(se, de, SymbTable_get_variable_array_type(src, symbol)));
  } else {
    UTILS_UNREACHABLE_IN(SOURCE, "e2e_declare_from_symbol");
  }
}

void e2e_declare_layer_symbols(SymbTable* src, SymbLayer* layer, SymbTable* dst, SymbLayer* dst_layer, Set_t skip) {
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, KIND_MASK_ALL) {
    node_ptr symbol = SymbLayer_iter_get_symbol(layer, &iter);
    // The source symbol is looked up before any copying, so skip must hold nodes of the source
    // environment.
    if (skip != nullptr && Set_is_member(skip, symbol)) continue;
    e2e_declare_from_symbol(src, symbol, dst, dst_layer);
  }
}

// Symbols from all layers of the source table end up in the one destination layer, so the division
// into layers is lost; e2e_copy_layers keeps it.
void e2e_declare_all_symbols(SymbTable* src, SymbTable* dst, SymbLayer* dst_layer) {
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(src, iter, KIND_MASK_ALL) e2e_declare_from_symbol(src, SymbTable_iter_get_symbol(src, &iter), dst, dst_layer);
}

void e2e_copy_layers(SymbTable* src, SymbTable* dst, Set_t skip_layers, Set_t skip_symbols, bool always_create) {
  VamorEnv* se = SymbTable_get_environment(src);
  NodeList_ptr layers = SymbTable_get_layers(src);
  ListIter_ptr i;
  NODE_LIST_FOREACH(layers, i) {
    auto* layer = reinterpret_cast<SymbLayer*>(NodeList_elem_at(layers, i));
    const char* name = SymbLayer_get_name(layer);
    // Layer names are compared as atoms of the source environment, so a set built from destination
    // atoms would never match.
    if (skip_layers != nullptr && Set_is_member(skip_layers, node_env_find_atom(se, name))) continue;
    SymbLayer* dst_layer;
    // A layer that exists already is used even with always_create: a table
    // cannot hold two layers of one name.
    (void)always_create;
    if (SymbTable_has_layer(dst, name)) {
      dst_layer = SymbTable_get_layer(dst, name);
    } else {
      // A layer made here takes over the insert policy and the class of its source. A layer that
      // was already there keeps its own.
      dst_layer = SymbTable_create_layer(dst, name, SymbLayer_get_insert_policy(layer));
      if (const char* cls = SymbTable_get_class_of_layer(src, name)) SymbTable_add_layer_to_class(dst, name, cls);
    }
    e2e_declare_layer_symbols(src, layer, dst, dst_layer, skip_symbols);
  }
}

void e2e_declare_layers(SymbTable* src, const char* class_name, SymbTable* dst, SymbLayer* dst_layer) {
  array_t* names = SymbTable_get_class_layer_names(src, class_name);
  // Without a list of names for the class nothing is declared, and this is not treated as an
  // error.
  if (names == nullptr) return;
  for (int i = 0; i < array_n(names); ++i) {
    const char* name = array_fetch(const char*, names, i);
    e2e_declare_layer_symbols(src, SymbTable_get_layer(src, name), dst, dst_layer, nullptr);
  }
}
