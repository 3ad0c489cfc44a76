// Declared types become symbol types; variables, functions and constants
// are declared in a layer.
#include <string>
#include <vector>

#include "core/compile/compileFlatten.h"
#include "core/compile/compileInt.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/utils.h"

using namespace compile_int;

namespace {

const char* const kSource = "core/compile/compileFlatten";

// A copy of a value list (fresh cells keeping each cell's line), in the
// order the values were written.
node_ptr copy_enum_values(VamorEnv* env, node_ptr list) {
  // Prepending while walking reverses the list: cells holding c, b, a come out as a, b, c. An
  // empty list gives null.
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr copy = nullptr;
  for (node_ptr l = list; l != nullptr; l = cdr(l))
    copy = NodeMgr_new_lined_node(nodes, CONS, car(l), copy, node_get_lineno(l));
  return copy;  // the parser keeps value lists newest first: this is source order
}

// The most values of a range and elements of an array: each is a node
// (an element a variable) of its own, and the encoding of a range of 2^20
// values already takes seconds and half a gigabyte.
constexpr long long kMaxRangeValues = 1LL << 20;
// 2^20 is 1048576; an array 0..1048575 just fits and 0..1048576 is refused.
constexpr long long kMaxArrayElements = 1LL << 20;

// Both bounds are included in the count, which is taken in long long because the difference of two
// ints may not fit an int. For x : 0..1048576 the text reads "the range 0..1048576 of 'x' has
// 1048577 values, more than the 1048576 supported".
[[noreturn]] void too_large(VamorEnv* env, const char* what, node_ptr name, int low, int high, const char* items,
                            long long limit) {
  ErrorMgr* em = errmgr(env);
  const std::string text = std::to_string(low) + ".." + std::to_string(high) + " of '%N' has " +
                           std::to_string(static_cast<long long>(high) - low + 1) + " " + items +
                           ", more than the " + std::to_string(limit) + " supported\n";
  ErrorMgr_start_error(em);
  // The assembled text is itself the format string, with %N left in for the name, so what and
  // items must not contain a percent sign.
  StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env), ("the " + std::string(what) + " " + text).c_str(),
                         name);
  ErrorMgr_finish_error(em);
}

// Gives the flattened name without asking whether the symbol exists, since a name about to be
// declared is not in the table yet.
node_ptr resolved_name(SymbTable_ptr st, node_ptr name, node_ptr context) {
  ResolvedSymbol rs = SymbTable_resolve_symbol(st, name, context);
  return ResolvedSymbol_get_resolved_name(&rs);
}

[[noreturn]] void multiple_declaration(SymbTable_ptr st, node_ptr flat) {
  ErrorMgr* em = errmgr(SymbTable_get_environment(st));
  // Tested first so that a clash with a module parameter gets its own message.
  if (SymbTable_is_symbol_parameter(st, flat)) ErrorMgr_error_multiple_declaration_param(em, flat);
  ErrorMgr_error_multiple_declaration(em, flat);
}

// The top-level names that are constants of this layer already, and names
// declared anywhere, cannot be declared again.
void check_declarable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr flat) {
  // A top-level name is a DOT node with a null car, while a constant is stored under the bare name
  // in cdr. The two are different nodes, so a variable idle beside an enumeration value idle has
  // to be looked for explicitly and is reported as ambiguous.
  ErrorMgr* em = errmgr(SymbTable_get_environment(st));
  if (flat != nullptr && node_get_type(flat) == DOT && car(flat) == nullptr &&
      !SymbLayer_can_declare_constant(layer, cdr(flat)))
    ErrorMgr_error_ambiguous(em, flat);
  if (!SymbLayer_can_declare_var(layer, flat)) multiple_declaration(st, flat);
}

}  // namespace

// Builds the list from the top value down so that it reads upwards: 1..3 prepends 3, 2, 1 and
// gives 1, 2, 3. With lower above upper the result is null, which the caller reports as an empty
// range. The long long counter lets the loop end even when lower is the smallest int.
node_ptr compile_make_range_values(VamorEnv* env, int lower, int upper) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr list = nullptr;
  for (long long i = upper; i >= lower; --i)
    list = NodeMgr_find_node(nodes, CONS,
                             NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(i)), nullptr),
                             list);
  return list;
}

// Values may be shared between types: after {a, b}, declaring {b, c} adds c and passes over b,
// which is a constant already. A name that is taken by something else, such as a variable, is an
// error.
void compile_declare_constants(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr list) {
  NodeMgr_ptr nodes = NodeMgr_get(SymbTable_get_environment(st));
  for (node_ptr l = list; l != nullptr; l = cdr(l)) {
    node_ptr c = car(l);
    // Plain values are replaced by their shared node, because the symbol table is asked by node
    // and an unshared copy of the same name would be a different key.
    node_ptr name = node_get_type(c) == DOT ? resolved_name(st, c, nullptr) : NodeMgr_share_node(nodes, c);
    if (SymbLayer_can_declare_constant(layer, name) && !SymbTable_is_symbol_declared(st, name))
      SymbLayer_declare_constant(layer, name);
    else if (!SymbTable_is_symbol_constant(st, name))
      ErrorMgr_error_multiple_declaration(errmgr(SymbTable_get_environment(st)), name);
  }
}

// Turns a parsed type into a symbol type, calling itself for element types. Beyond returning the
// type it declares the enumeration and range values as constants in layer, so it is not free of
// side effects. The name serves messages and the names of elements; nothing is declared under it
// here.
SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                     node_ptr type, node_ptr context, bool expand) {
  VamorEnv* env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ErrorMgr* em = errmgr(env);
  LineScope line(node_get_lineno(type));
  switch (node_get_type(type)) {
    case BOOLEAN:
      // Every boolean is the same type: the environment's own instance,
      // where a million boolean variables took a type object each.
      return SymbTablePkg_get_boolean_type(env);
    case SCALAR: {
      // The parsed list is left untouched; the type keeps this reordered copy.
      node_ptr values = copy_enum_values(env, car(type));
      node_ptr selector = Compile_find_process_selector_name(env);
      for (node_ptr l = values; l != nullptr; l = cdr(l)) {
        node_ptr v = car(l);
        // Dotted values are accepted for the process selector variable alone. The line is set to
        // that of the value before the report, so that the message points at it and not at the
        // start of the type.
        if (node_get_type(v) == DOT && name != selector) {
          vamor_yylineno = node_get_lineno(v);
          ErrorMgr_report_error(em, "unexpected \".\" in a costant name \n");
        }
        // TRUE and FALSE belong to the boolean type and cannot be enumeration values.
        if (node_get_type(v) == TRUE || node_get_type(v) == FALSE)
          ErrorMgr_error_invalid_enum_value(em, v);
      }
      compile_declare_constants(st, layer, values);
      return SymbType_create(env, SYMB_TYPE_ENUM, values);
    }
    case TWODOTS: {
      Flattener_ptr fl = Flattener_get(env);
      // Bounds may be constant expressions, read in the context of the declaration; each has to
      // reduce to a plain NUMBER before it is read as an int below.
      node_ptr lo = Flattener_reduce_constant(fl, st, car(type), context);
      node_ptr hi = Flattener_reduce_constant(fl, st, cdr(type), context);
      if (lo == nullptr || hi == nullptr || node_get_type(lo) != NUMBER || node_get_type(hi) != NUMBER)
        ErrorMgr_error_invalid_subrange(em, type);
      const int l = NODE_TO_INT(car(lo));
      const int h = NODE_TO_INT(car(hi));
      // Every value of a range is a constant of its own: a range no finite
      // encoding could hold is refused before they are made.
      if (static_cast<long long>(h) - l + 1 > kMaxRangeValues)
        too_large(env, "range", name, l, h, "values", kMaxRangeValues);
      node_ptr values = compile_make_range_values(env, l, h);
      // Reached for a range such as 5..3, whose count of -1 passes the size test above.
      if (values == nullptr) ErrorMgr_error_empty_range(em, name, l, h);
      compile_declare_constants(st, layer, values);
      // A range becomes an enumeration of its numbers, so later tests for SYMB_TYPE_ENUM hold for
      // 0..3 as well as for {a, b}.
      return SymbType_create(env, SYMB_TYPE_ENUM, values);
    }
    case UNSIGNED_WORD: case SIGNED_WORD: {
      node_ptr w = compile_flatten_to_number(st, car(type), context);
      if (w == nullptr || node_get_type(w) != NUMBER) ErrorMgr_error_word_width_not_constant(em, name);
      SymbType_ptr t = SymbType_create(env, node_get_type(type) == UNSIGNED_WORD ? SYMB_TYPE_UNSIGNED_WORD
                                                                                : SYMB_TYPE_SIGNED_WORD, w);
      // The width is a shared number node whose line is that of its first
      // use: a bad width is reported at the declaration's own line.
      SymbType_set_body_line(t, node_get_lineno(type));
      return t;
    }
    case INT: return SymbType_create(env, SYMB_TYPE_INTEGER, nullptr);
    case REAL: return SymbType_create(env, SYMB_TYPE_REAL, nullptr);
    case CONTINUOUS: return SymbType_create(env, SYMB_TYPE_CONTINUOUS, nullptr);
    case ARRAY_TYPE: {
      // car(type) holds the two bounds and cdr(type) the element type, which may be an array
      // again.
      node_ptr range = car(type);
      int bounds[2] = {0, 0};
      node_ptr ends[2] = {car(range), cdr(range)};
      for (int i = 0; i < 2; ++i) {
        node_ptr n = compile_flatten_to_number(st, ends[i], context);
        if (n == nullptr) {
          StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env),
                                 "Unexpected value at token '%N'\n", ends[i]);
          vamor_yylineno = node_get_lineno(ends[i]);
          ErrorMgr_error_number_expected(em);
        }
        bounds[i] = compile_flatten_get_int(n);
      }
      // Each element is a variable of its own.
      if (static_cast<long long>(bounds[1]) - bounds[0] + 1 > kMaxArrayElements)
        too_large(env, "array", name, bounds[0], bounds[1], "elements", kMaxArrayElements);
      // The element type is built once, under the name of the lowest element, and serves the whole
      // array: for a : array 2..4 of boolean that name is a[2].
      node_ptr element_name = NodeMgr_find_node(
          nodes, ARRAY, name, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(bounds[0]), nullptr));
      SymbType_ptr sub = Compile_InstantiateType(st, layer, element_name, cdr(type), context, false);
      return SymbType_create_array(sub, bounds[0], bounds[1]);
    }
    case NFUNCTION_TYPE:
      // Keeps the declaration node as it is; the argument and result types are made later, in
      // Compile_DeclareFunction.
      return SymbType_create_function_type(env, type);
    case WORDARRAY_TYPE: {
      node_ptr w = compile_flatten_to_number(st, car(type), context);
      if (w == nullptr || node_get_type(w) != NUMBER)
        ErrorMgr_error_word_array_width_not_constant(em, name);
      // The width and the element type are both needed, so they travel together in one CONS node
      // as the body of the type.
      SymbType_ptr sub = Compile_InstantiateType(st, layer, NodeMgr_find_node(nodes, WORDARRAY, name, w),
                                                 cdr(type), context, expand);
      // Word arrays must be requested with expand false; they stay one symbol and are not split
      // into elements.
      if (expand) ErrorMgr_internal_error(em, "Array expansion in progress");
      return SymbType_create(env, SYMB_TYPE_WORDARRAY, NodeMgr_new_node(nodes, CONS, w, NODE_PTR(sub)));
    }
    case INTARRAY_TYPE: {
      SymbType_ptr sub = Compile_InstantiateType(st, layer, NodeMgr_find_node(nodes, INTARRAY, name, car(type)),
                                                 car(type), context, false);
      // Ranges are enumerations too by this point, so an element type of 0..3 is refused just like
      // {a, b}.
      if (SymbType_is_enum(sub)) {
        StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env),
                               "Enum/Range as element type for unbounded arrays not supported '%N'\n",
                               type);
        ErrorMgr_error_unsupported_feature(em, "");
      }
      return SymbType_create(env, SYMB_TYPE_INTARRAY, NodeMgr_new_node(nodes, CONS, NODE_PTR(sub), nullptr));
    }
    default:
      ErrorMgr_internal_error(em, "Compile_InstantiateType: type = %d", node_get_type(type));
  }
}

// Returns false when the name ended up as a define and not as a variable, so a caller that keeps a
// list of variables must look at the result. The type is handed over: either the layer receives it
// or it is destroyed here.
bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                             node_ptr context, int mode, bool keep_single_value) {
  VamorEnv* env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr flat = resolved_name(st, name, context);
  // Comes before any change to the layer, so a rejected name leaves nothing half declared.
  check_declarable(st, layer, flat);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_INTEGER: case SYMB_TYPE_REAL: case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_SIGNED_WORD: case SYMB_TYPE_UNSIGNED_WORD: case SYMB_TYPE_WORDARRAY:
    case SYMB_TYPE_INTARRAY:
      break;
    case SYMB_TYPE_ENUM: {
      node_ptr values = SymbType_get_enum_type_values(type);
      // True for a list of exactly one value, unless the argument or the option asks to keep such
      // variables. Both x : {5} and x : 5..5 lead to the define x := 5.
      if (!keep_single_value && values != nullptr && cdr(values) == nullptr &&
          !opt_keep_single_value_vars(opts(env))) {
        SymbLayer_declare_define(layer, flat, context, car(values));
        SymbType_destroy(type);
        StreamMgr_nprint_error(streams(env), MasterPrinter_get_wff(env),
                               "WARNING: single-value variable '%N' has been stored as a constant\n", flat);
        return false;
      }
      break;
    }
    case SYMB_TYPE_ARRAY: {
      // The array name is declared in addition to its elements. For a : array 0..1 of boolean the
      // layer receives a, the constants 0 and 1 where still possible, and the variables a[0] and
      // a[1].
      SymbLayer_declare_variable_array(layer, flat, type);
      for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
        node_ptr k = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), nullptr);
        // The indices are often constants already, from another array or a range, hence the test.
        if (SymbLayer_can_declare_constant(layer, k)) SymbLayer_declare_constant(layer, k);
        // Each element gets its own copy of the subtype, as the call takes over the type it is
        // given. An element that is itself an array is expanded by the same path. The result is
        // ignored, so an array with single-value elements still returns true.
        Compile_DeclareVariable(st, layer, NodeMgr_find_node(nodes, ARRAY, flat, k),
                                SymbType_copy(SymbType_get_array_subtype(type)), context, mode,
                                keep_single_value);
      }
      return true;
    }
    default:
      UTILS_UNREACHABLE_IN(kSource, "Compile_DeclareVariable");
  }
  // Reached by scalar types, words and unbounded or word arrays; the mode decides which kind of
  // variable the one symbol becomes.
  switch (mode) {
    case COMPILE_STATE_VAR: SymbLayer_declare_state_var(layer, flat, type); break;
    case COMPILE_FROZEN_VAR: SymbLayer_declare_frozen_var(layer, flat, type); break;
    case COMPILE_INPUT_VAR: SymbLayer_declare_input_var(layer, flat, type); break;
    default: UTILS_UNREACHABLE_IN(kSource, "Compile_DeclareVariable");
  }
  return true;
}

// The type has to be a function type, whose declaration node holds the argument types in car and
// the result type in cdr.
bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                             node_ptr context, int mode) {
  VamorEnv* env = SymbTable_get_environment(st);
  ErrorMgr* em = errmgr(env);
  node_ptr flat = resolved_name(st, name, context);
  check_declarable(st, layer, flat);
  node_ptr last = flat;
  while (last != nullptr && node_get_type(last) == DOT) last = cdr(last);
  if (!SymbLayer_can_declare_function(layer, flat)) ErrorMgr_error_ambiguous(em, flat);
  if (!SymbType_is_function(type)) UTILS_UNREACHABLE_IN(kSource, "Compile_DeclareFunction");
  node_ptr decl = SymbType_get_nfunction_type_node(type);
  // Enumeration values named in the result or argument types are declared as constants in layer on
  // the way, before the function itself.
  SymbType_ptr ret = Compile_InstantiateType(st, layer, flat, cdr(decl), context, false);
  std::vector<SymbType_ptr> args;
  // Argument types in the order of the declaration node, the order in which
  // call nodes keep their actual arguments too.
  for (node_ptr l = car(decl); l != nullptr; l = cdr(l))
    args.push_back(Compile_InstantiateType(st, layer, flat, car(l), context, false));
  // With no arguments the list is empty and the count 0.
  NFunction_ptr fun = NFunction_create(static_cast<int>(args.size()), args.data(), ret);
  // The function keeps copies of its argument and result types.
  for (SymbType_ptr a : args) SymbType_destroy(a);
  SymbType_destroy(ret);
  // 1 is the one mode accepted for functions.
  if (mode != 1) UTILS_UNREACHABLE_IN(kSource, "Compile_DeclareFunction");
  SymbLayer_declare_function(layer, name, context, fun);
  return true;
}
