// Symbol categories (what a symbol is for traces, writers and encoders),
// symbol lists of layers by category, and the queries derived from kinds
// and types: variable-array elements, array-access ranges, variable types.
#include <unordered_set>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symbTableInt.h"
#include "core/utils/utils.h"

namespace {

const char* const SOURCE = "core/compile/symb_table/SymbTableCategories";

// Indexed by the numeric value of SymbolCategory, so the order here must follow the enum exactly:
// entry 5 is "state define" because SYMBOL_STATE_DEFINE is 5. A new category needs its string at
// the same position, and the bound in symb_table_category_name must move with the last enumerator.
const char* const CATEGORY_NAMES[] = {
    "invalid",           "constant",          "frozen variable",
    "state variable",    "input variable",    "state define",
    "input define",      "state input define", "next define",
    "state next define", "input next define", "state input next define",
    "define",            "function",          "parameter",
    "array define",      "variable array",
};

// ARRAY counts as an identifier, so an element such as a[2] is looked up as one symbol and its
// index adds nothing to the category.
bool is_identifier(node_ptr e) {
  const int t = node_get_type(e);
  return t == ATOM || t == DOT || t == ARRAY;
}

// Answers with the category that a DEFINE made of this identifier alone would have, not with the
// identifier's own: a state variable gives SYMBOL_STATE_DEFINE (5), not SYMBOL_STATE_VAR (3).
// expr_category depends on this, since it can turn only the values 5 to 11 into bits. Frozen
// variables count as state.
unsigned identifier_category(SymbTable_ptr self, node_ptr e) {
  if (SymbTable_is_symbol_constant(self, e)) return SYMBOL_CONSTANT;
  if (SymbTable_is_symbol_state_frozen_var(self, e)) return SYMBOL_STATE_DEFINE;
  if (SymbTable_is_symbol_input_var(self, e)) return SYMBOL_INPUT_DEFINE;
  // A whole array used in an expression takes its side from its first scalar element; whatever is
  // not state or frozen there counts as input.
  if (SymbTable_is_symbol_variable_array(self, e))
    return SymbTable_is_symbol_state_frozen_var(self, SymbTable_get_variable_array_first_element(self, e))
               ? SYMBOL_STATE_DEFINE
               : SYMBOL_INPUT_DEFINE;
  return SYMBOL_INVALID;
}

/* The category of an expression: 4 plus one bit each for state (1), input
   (2) and next (4); 1 for constants; 0 when nothing is known. */
unsigned expr_category(SymbTable_ptr self, node_ptr e) {
  if (e == nullptr) return SYMBOL_INVALID;
  // The operand of NEXT is not examined, so next(s) and next(i) both contribute just the next bit.
  if (node_get_type(e) == NEXT) return SYMBOL_NEXT_DEFINE;
  // This test precedes the identifier test: a node that node_is_leaf accepts is a constant without
  // any symbol lookup.
  if (node_is_leaf(e)) return SYMBOL_CONSTANT;
  if (is_identifier(e)) return identifier_category(self, e);
  // The memo is shared with SymbTable_get_symbol_category and keyed by node, so a subexpression
  // occurring several times is walked once. A stored SYMBOL_INVALID does not count as a hit and is
  // worked out again.
  auto found = self->categories.find(e);
  if (found != self->categories.end() && found->second != SYMBOL_INVALID) return found->second;
  // Operators with one operand have a null cdr, which yields SYMBOL_INVALID and therefore adds no
  // bits.
  const unsigned b = expr_category(self, car(e));
  const unsigned c = expr_category(self, cdr(e));
  unsigned result;
  if (b == SYMBOL_STATE_INPUT_NEXT_DEFINE || c == SYMBOL_STATE_INPUT_NEXT_DEFINE) {
    result = SYMBOL_STATE_INPUT_NEXT_DEFINE;
  } else {
    unsigned bits = 0;
    // The range test keeps out SYMBOL_INVALID (0) and SYMBOL_CONSTANT (1), for which the unsigned
    // x - 4 would wrap around. Example: a state operand (5, bit 1) with an input-next operand (10,
    // bits 6) gives bits 7, hence 4 + 7 = 11, SYMBOL_STATE_INPUT_NEXT_DEFINE.
    for (unsigned x : {b, c})
      if (x >= SYMBOL_STATE_DEFINE && x <= SYMBOL_STATE_INPUT_NEXT_DEFINE) bits |= x - 4;
    if (bits != 0) result = 4 + bits;
    else result = (b == SYMBOL_CONSTANT || c == SYMBOL_CONSTANT) ? SYMBOL_CONSTANT : SYMBOL_INVALID;
  }
  self->categories[e] = static_cast<SymbolCategory>(result);
  return result;
}

// Constant DEFINEs are listed with the state symbols; the input and state-input filters leave them
// out.
bool filter_state_symbols(SymbTable_ptr st, node_ptr sym, void*) {
  if (SymbTable_is_symbol_state_frozen_var(st, sym)) return true;
  if (!SymbTable_is_symbol_define(st, sym)) return false;
  const SymbolCategory c = SymbTable_get_symbol_category(st, sym);
  return c == SYMBOL_CONSTANT || c == SYMBOL_STATE_DEFINE || c == SYMBOL_STATE_NEXT_DEFINE;
}

bool filter_input_symbols(SymbTable_ptr st, node_ptr sym, void*) {
  if (SymbTable_is_symbol_input_var(st, sym)) return true;
  if (!SymbTable_is_symbol_define(st, sym)) return false;
  const SymbolCategory c = SymbTable_get_symbol_category(st, sym);
  return c == SYMBOL_INPUT_DEFINE || c == SYMBOL_INPUT_NEXT_DEFINE;
}

// Accepts variables of either side, but only those DEFINEs whose body mixes state and input;
// DEFINEs over one side alone are left to the two filters above.
bool filter_state_input_symbols(SymbTable_ptr st, node_ptr sym, void*) {
  if (SymbTable_is_symbol_var(st, sym)) return true;
  if (!SymbTable_is_symbol_define(st, sym)) return false;
  const SymbolCategory c = SymbTable_get_symbol_category(st, sym);
  return c == SYMBOL_STATE_INPUT_DEFINE || c == SYMBOL_STATE_INPUT_NEXT_DEFINE;
}

// Builds a new list in the table's iteration order, not in the order of layer_names. The filter
// runs on the symbols of the whole table before layer membership is tested, so a category filter
// may flatten DEFINEs that lie outside the requested layers.
NodeList_ptr collect_layers_symbols(SymbTable_ptr self, array_t* layer_names, uint32_t mask,
                                    SymbTableIterFilterFun filter) {
  std::vector<SymbLayer_ptr> layers;
  for (int i = 0; i < array_n(layer_names); ++i) {
    const char* name = array_fetch(const char*, layer_names, i);
    // Null entries and names that yield no layer are skipped, so the result can be empty but is
    // never null.
    SymbLayer_ptr layer = name != nullptr ? SymbTable_get_layer(self, name) : nullptr;
    if (layer != nullptr) layers.push_back(layer);
  }
  NodeList_ptr result = NodeList_create();
  std::unordered_set<node_ptr> seen;
  SymbTableIter iter;
  SymbTable_gen_iter(self, &iter, mask);
  if (filter != nullptr) SymbTable_iter_set_filter(self, &iter, filter, nullptr);
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    node_ptr sym = SymbTable_iter_get_symbol(self, &iter);
    for (SymbLayer_ptr layer : layers) {
      if (!SymbLayer_is_symbol_in_layer(layer, sym)) continue;
      if (seen.insert(sym).second) NodeList_append(result, sym);
      break;
    }
  }
  return result;
}

// Fixes one dimension per turn until the name is no longer a variable array. For a declared as
// array 0..3 of array 1..2, the first element is a[0][1] and the last a[3][2]. The name must be a
// variable array on entry, because its type is read before the loop's test.
node_ptr array_element(SymbTable_ptr self, node_ptr name, bool first) {
  do {
    SymbType_ptr type = SymbTable_get_variable_array_type(self, name);
    const int bound = first ? SymbType_get_array_lower_bound(type) : SymbType_get_array_upper_bound(type);
    name = NodeMgr_find_node(self->nodemgr, ARRAY, name,
                             NodeMgr_find_node(self->nodemgr, NUMBER, NODE_FROM_INT(bound), nullptr));
  } while (SymbTable_is_symbol_variable_array(self, name));
  return name;
}

/* Whether some variable's type answers the test. */
bool some_var_type(SymbTable_ptr self, bool (*test)(SymbType_ptr)) {
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self, iter, KIND_MASK_VARS) {
    if (test(SymbTable_get_var_type(self, SymbTable_iter_get_symbol(self, &iter)))) return true;
  }
  return false;
}

bool is_any_array(SymbType_ptr t) {
  return SymbType_is_array(t) || SymbType_is_wordarray(t) || SymbType_is_intarray(t);
}
// Booleans are excluded explicitly, so a table with only boolean variables reports no enumeration
// variables.
bool is_proper_enum(SymbType_ptr t) { return SymbType_is_enum(t) && !SymbType_is_boolean(t); }

}  // namespace

const char* symb_table_category_name(SymbolCategory category) {
  if (category > SYMBOL_VARIABLE_ARRAY) UTILS_UNREACHABLE_IN(SOURCE, "SymbTable_sprint_category");
  return CATEGORY_NAMES[category];
}

// For a DEFINE the answer comes from its flattened body, so it can be SYMBOL_CONSTANT as well as
// one of the define categories. An ARRAY node that matches none of the tested kinds takes the
// category of its base, one index peeled off per call.
SymbolCategory SymbTable_get_symbol_category(SymbTable_ptr self, node_ptr symbol) {
  auto found = self->categories.find(symbol);
  if (found != self->categories.end() && found->second != SYMBOL_INVALID) return found->second;
  unsigned result = SYMBOL_INVALID;
  if (SymbTable_is_symbol_constant(self, symbol)) result = SYMBOL_CONSTANT;
  else if (SymbTable_is_symbol_frozen_var(self, symbol)) result = SYMBOL_FROZEN_VAR;
  else if (SymbTable_is_symbol_state_var(self, symbol)) result = SYMBOL_STATE_VAR;
  else if (SymbTable_is_symbol_input_var(self, symbol)) result = SYMBOL_INPUT_VAR;
  else if (SymbTable_is_symbol_define(self, symbol))
    result = expr_category(self, SymbTable_get_define_flatten_body(self, symbol));
  else if (SymbTable_is_symbol_variable_array(self, symbol)) result = SYMBOL_VARIABLE_ARRAY;
  else if (node_get_type(symbol) == ARRAY) result = SymbTable_get_symbol_category(self, car(symbol));
  // Stored through a fresh lookup, because the calls above may have added entries to the same map
  // since `found` was obtained.
  self->categories[symbol] = static_cast<SymbolCategory>(result);
  return static_cast<SymbolCategory>(result);
}

const char* SymbTable_sprint_category(SymbTable_ptr self, node_ptr symbol) {
  return symb_table_category_name(SymbTable_get_symbol_category(self, symbol));
}

void symb_table_category_invalidator(SymbTable_ptr table, node_ptr, SymbTableTriggerAction, void*) {
  // A category may depend on any declaration (a DEFINE's on the variables
  // of its body), so the whole memo goes.  Testing emptiness first keeps a
  // mass removal linear: clearing walks every bucket.
  if (!table->categories.empty()) table->categories.clear();
}

NodeList_ptr SymbTable_get_layers_vars(SymbTable_ptr self, array_t* layer_names) {
  return collect_layers_symbols(self, layer_names, KIND_MASK_VARS, nullptr);
}
NodeList_ptr SymbTable_get_layers_input_vars(SymbTable_ptr self, array_t* layer_names) {
  return collect_layers_symbols(self, layer_names, KIND_INPUT_VAR, nullptr);
}
NodeList_ptr SymbTable_get_layers_state_frozen_vars(SymbTable_ptr self, array_t* layer_names) {
  return collect_layers_symbols(self, layer_names, KIND_MASK_STATE_FROZEN, nullptr);
}
NodeList_ptr SymbTable_get_layers_state_symbols(SymbTable_ptr self, array_t* layer_names) {
  return collect_layers_symbols(self, layer_names, KIND_MASK_ALL, filter_state_symbols);
}
NodeList_ptr SymbTable_get_layers_input_symbols(SymbTable_ptr self, array_t* layer_names) {
  return collect_layers_symbols(self, layer_names, KIND_MASK_ALL, filter_input_symbols);
}
NodeList_ptr SymbTable_get_layers_state_input_symbols(SymbTable_ptr self, array_t* layer_names) {
  return collect_layers_symbols(self, layer_names, KIND_MASK_ALL, filter_state_input_symbols);
}

node_ptr SymbTable_get_variable_array_first_element(SymbTable_ptr self, node_ptr name) {
  return array_element(self, name, true);
}
node_ptr SymbTable_get_variable_array_last_element(SymbTable_ptr self, node_ptr name) {
  return array_element(self, name, false);
}
// The array test must come first: the element lookup reads the array type of the name. The frozen
// and input variants below rely on the same order.
bool SymbTable_is_state_variable_array(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_state_var(self, SymbTable_get_variable_array_first_element(self, name));
}
bool SymbTable_is_frozen_variable_array(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_frozen_var(self, SymbTable_get_variable_array_first_element(self, name));
}
bool SymbTable_is_input_variable_array(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_input_var(self, SymbTable_get_variable_array_first_element(self, name));
}

// Walks from the outermost index inwards and decides at the first node whose base is a declared
// variable array; both bounds are inclusive. With a as 0..3 and its elements as 0..2, a[1][5]
// fails on 5 at once, while a[7][1] moves on to a, since a[7] is undeclared, and fails on 7. A
// null expression, or one with no such base, gives false.
bool SymbTable_is_array_access_in_range(SymbTable_ptr self, node_ptr expr) {
  for (node_ptr e = expr; e != nullptr && node_get_type(e) == ARRAY; e = car(e)) {
    if (!SymbTable_is_symbol_variable_array(self, car(e))) continue;
    SymbType_ptr type = SymbTable_get_variable_array_type(self, car(e));
    // The index must be a literal number node; its value is read without a check of the node type.
    const int value = NODE_TO_INT(car(cdr(e)));
    return SymbType_get_array_lower_bound(type) <= value && value <= SymbType_get_array_upper_bound(type);
  }
  return false;
}

// Plain negation, so an expression that is not an array access at all also answers true.
bool SymbTable_is_array_access_out_of_range(SymbTable_ptr self, node_ptr expr) {
  return !SymbTable_is_array_access_in_range(self, expr);
}

// Strips indices as long as the inner node is itself an access in range, then returns what is
// below. For a[1][2] this gives a; if a[9] is out of range, a[9][2] gives a[9]. The outermost
// index is not tested, and expr must not be null.
node_ptr SymbTable_get_array_access_base(SymbTable_ptr self, node_ptr expr) {
  node_ptr x = expr;
  while (car(x) != nullptr && SymbTable_is_array_access_in_range(self, car(x))) x = car(x);
  return car(x);
}

// CONS and ARRAY_DEF nodes are rebuilt so that the nesting of the array survives; everything below
// them is flattened as an ordinary expression in the one context of the array define. Null ends a
// list.
static node_ptr flatten_array_define(SymbTable_ptr self, node_ptr body, node_ptr context) {
  if (body == nullptr) return nullptr;
  const int t = node_get_type(body);
  if (t == CONS || t == ARRAY_DEF)
    return NodeMgr_find_node(self->nodemgr, t, flatten_array_define(self, car(body), context),
                             flatten_array_define(self, cdr(body), context));
  return symb_table_flatten_expr(self, body, context);
}

node_ptr SymbTable_get_array_define_flatten_body(SymbTable_ptr self, node_ptr name) {
  return flatten_array_define(self, SymbTable_get_array_define_body(self, name),
                              SymbTable_get_array_define_context(self, name));
}

bool SymbTable_is_symbol_bool_var(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_var(self, name) && SymbType_is_boolean(SymbTable_get_var_type(self, name));
}

// The name must be a variable, since its type is read without a test. Integer and word arrays
// count as not finite here.
bool SymbTable_is_var_finite(SymbTable_ptr self, node_ptr name) {
  SymbType_ptr t = SymbTable_get_var_type(self, name);
  return !SymbType_is_infinite_precision(t) && !SymbType_is_intarray(t) && !SymbType_is_wordarray(t);
}

Set_t SymbTable_get_var_type_tags(SymbTable_ptr self) {
  Set_t tags = Set_make_empty();
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self, iter, KIND_MASK_VARS) {
    SymbType_ptr t = SymbTable_get_var_type(self, SymbTable_iter_get_symbol(self, &iter));
    // Tags are kept as integers cast to node pointers, so variables of equal tag collapse into one
    // member. Set_add_member returns the set to go on with, hence the assignment.
    tags = Set_add_member(tags, NODE_FROM_INT(SymbType_get_tag(t)));
  }
  return tags;
}

bool SymbTable_contains_array_vars(SymbTable_ptr self) { return some_var_type(self, is_any_array); }
bool SymbTable_contains_word_vars(SymbTable_ptr self) { return some_var_type(self, SymbType_is_word); }
bool SymbTable_contains_enum_vars(SymbTable_ptr self) { return some_var_type(self, is_proper_enum); }
bool SymbTable_contains_infinite_precision_vars(SymbTable_ptr self) {
  return some_var_type(self, SymbType_is_infinite_precision);
}
