// Types of symbols and expressions, the shared instances every environment
// keeps (so that comparing shared types is comparing pointers), the
// conversions between types the type rules use, and the signatures of
// uninterpreted functions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/node/NodeList.h"
#include "core/node/node.h"

class VamorEnv;
class MasterPrinter;
class SymbType;
class NFunction;
typedef SymbType* SymbType_ptr;
typedef NFunction* NFunction_ptr;

enum SymbTypeTag {
  SYMB_TYPE_NONE = 0,
  SYMB_TYPE_STATEMENT = 1,
  SYMB_TYPE_BOOLEAN = 2,
  SYMB_TYPE_ENUM = 3,
  SYMB_TYPE_INTEGER = 4,
  SYMB_TYPE_REAL = 5,
  SYMB_TYPE_NFUNCTION = 6,
  SYMB_TYPE_CONTINUOUS = 7,
  SYMB_TYPE_SIGNED_WORD = 8,
  SYMB_TYPE_UNSIGNED_WORD = 9,
  SYMB_TYPE_WORDARRAY = 10,
  SYMB_TYPE_ARRAY = 11,
  SYMB_TYPE_STRING = 12,
  SYMB_TYPE_SET_BOOL = 13,
  SYMB_TYPE_SET_INT = 14,
  SYMB_TYPE_SET_SYMB = 15,
  SYMB_TYPE_SET_INT_SYMB = 16,
  SYMB_TYPE_INTARRAY = 17,
  SYMB_TYPE_ERROR = 18,
};

/* What the values of an enumeration are. */
enum EnumTypeKind {
  ENUM_TYPE_PURE_INT = 0,
  ENUM_TYPE_PURE_SYMBOLIC = 1,
  ENUM_TYPE_INT_SYMBOLIC = 2,
};

/* One type.  The fields by tag:
   - enumeration: `values` is the value list (a CONS list owned by the
     caller) and `enum_kind` its subkind;
   - words: `width`;
   - word array: `width` is the address width, `subtype` the element type;
   - array: `subtype`, `lower`, `upper`;
   - integer array: `subtype`;
   - function type: `body` is an NFUNCTION_TYPE node (arguments, return);
   - every tag: `body_line`, the line of the declaration the type came from.
   A memory-shared type belongs to its environment; other types have one
   owner each. */
class SymbType {
 public:
  VamorEnv* env;
  SymbTypeTag tag;
  bool memory_shared;
  EnumTypeKind enum_kind;
  node_ptr values;
  int width;
  SymbType_ptr subtype;
  int lower;
  int upper;
  node_ptr body;
  int body_line;
};

// --------------------------------------------------------- package
/* Creates the environment's symbol table ("+-_symb_table") and the shared
   types; SymbTable_Pkg_quit destroys them. */
void SymbTable_Pkg_init(VamorEnv* env);
void SymbTable_Pkg_quit(VamorEnv* env);

SymbType_ptr SymbTablePkg_get_no_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_statement_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_boolean_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_pure_symbolic_enum_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_int_symbolic_enum_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_pure_int_enum_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_integer_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_real_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_continuous_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_string_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_boolean_set_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_integer_set_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_symbolic_set_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_integer_symbolic_set_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_error_type(VamorEnv* env);
SymbType_ptr SymbTablePkg_get_unsigned_word_type(VamorEnv* env, int width);
SymbType_ptr SymbTablePkg_get_signed_word_type(VamorEnv* env, int width);
SymbType_ptr SymbTablePkg_get_wordarray_type(VamorEnv* env, int awidth, SymbType_ptr subtype);
SymbType_ptr SymbTablePkg_get_array_type(SymbType_ptr subtype, int lower, int upper);
SymbType_ptr SymbTablePkg_get_intarray_type(VamorEnv* env, SymbType_ptr subtype);

// --------------------------------------------------------- construction
/* Tag 3: `body` is the value list.  Words: `body` is the NUMBER width.
   Word array: CONS(NUMBER address width, element SymbType).  Integer array:
   CONS(element SymbType, nil).  Other tags: `body` is kept as it is. */
SymbType_ptr SymbType_create(VamorEnv* env, SymbTypeTag tag, node_ptr body);
SymbType_ptr SymbType_create_memory_shared(VamorEnv* env, SymbTypeTag tag, node_ptr body);
SymbType_ptr SymbType_create_array(SymbType_ptr subtype, int lower, int upper);
SymbType_ptr SymbType_create_function_type(VamorEnv* env, node_ptr declaration);
SymbType_ptr SymbType_copy(SymbType_ptr self);
void SymbType_destroy(SymbType_ptr self);
SymbType_ptr SymbType_make_memory_shared(SymbType_ptr self);

// --------------------------------------------------------- queries
SymbTypeTag SymbType_get_tag(SymbType_ptr self);
bool SymbType_is_boolean(SymbType_ptr self);
bool SymbType_is_enum(SymbType_ptr self);
bool SymbType_is_integer(SymbType_ptr self);
bool SymbType_is_real(SymbType_ptr self);
bool SymbType_is_continuous(SymbType_ptr self);
bool SymbType_is_signed_word(SymbType_ptr self);
bool SymbType_is_unsigned_word(SymbType_ptr self);
bool SymbType_is_word(SymbType_ptr self);
bool SymbType_is_word_1(SymbType_ptr self);
bool SymbType_is_string(SymbType_ptr self);
bool SymbType_is_statement(SymbType_ptr self);
bool SymbType_is_error(SymbType_ptr self);
bool SymbType_is_array(SymbType_ptr self);
bool SymbType_is_wordarray(SymbType_ptr self);
bool SymbType_is_intarray(SymbType_ptr self);
bool SymbType_is_set(SymbType_ptr self);
bool SymbType_is_function(SymbType_ptr self);
bool SymbType_is_infinite_precision(SymbType_ptr self);
bool SymbType_is_boolean_enum_or_integer(SymbType_ptr self);
bool SymbType_is_pure_int_enum(SymbType_ptr self);
bool SymbType_is_pure_symbolic_enum(SymbType_ptr self);
bool SymbType_is_int_symbolic_enum(SymbType_ptr self);
bool SymbType_is_single_value_enum(SymbType_ptr self);
bool SymbType_is_memory_shared(SymbType_ptr self);
int SymbType_get_word_width(SymbType_ptr self);
node_ptr SymbType_get_enum_type_values(SymbType_ptr self);
SymbType_ptr SymbType_get_array_subtype(SymbType_ptr self);
int SymbType_get_array_lower_bound(SymbType_ptr self);
int SymbType_get_array_upper_bound(SymbType_ptr self);
SymbType_ptr SymbType_get_intarray_subtype(SymbType_ptr self);
int SymbType_get_wordarray_awidth(SymbType_ptr self);
SymbType_ptr SymbType_get_wordarray_subtype(SymbType_ptr self);
node_ptr SymbType_get_nfunction_type_node(SymbType_ptr self);
int SymbType_get_body_line(SymbType_ptr self);
/* Sets the line declaration errors about this type are placed at. */
void SymbType_set_body_line(SymbType_ptr self, int line);

// --------------------------------------------------------- conversions
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right);
SymbType_ptr SymbType_get_greater(SymbType_ptr a, SymbType_ptr b);
SymbType_ptr SymbType_get_merged_type(SymbType_ptr a, SymbType_ptr b);
SymbType_ptr SymbType_get_minimal_set_type(SymbType_ptr self);
SymbType_ptr SymbType_get_set_element_type(SymbType_ptr self);
bool SymbType_equals(SymbType_ptr a, SymbType_ptr b);
node_ptr SymbType_to_node(SymbType_ptr self, NodeMgr_ptr nodemgr);
int SymbType_calculate_type_size(SymbType_ptr self);
/* All NUMBER_UNSIGNED_WORD constants of the width, ascending (a CONS list). */
node_ptr SymbType_generate_all_word_values(SymbType_ptr self);

// --------------------------------------------------------- printing
void SymbType_print(SymbType_ptr self, MasterPrinter* printer, FILE* out);
/* A newly allocated text (free with free()). */
char* SymbType_sprint(SymbType_ptr self, MasterPrinter* printer);

// --------------------------------------------------------- function signatures
/* The signature of an uninterpreted function: owned copies of the argument
   and return types. */
class NFunction {
 public:
  NodeList_ptr args;
  SymbType_ptr return_type;
  bool uninterpreted;
  void* data;
  SymbType_ptr primary_arg_type;
};

NFunction_ptr NFunction_create(int count, SymbType_ptr* args, SymbType_ptr return_type);
NFunction_ptr NFunction_create_with_data(int count, SymbType_ptr* args, SymbType_ptr return_type,
                                         void* data);
NFunction_ptr NFunction_copy(NFunction_ptr self);
void NFunction_destroy(NFunction_ptr self);
NodeList_ptr NFunction_get_args(NFunction_ptr self);
int NFunction_get_args_number(NFunction_ptr self);
SymbType_ptr NFunction_get_return_type(NFunction_ptr self);
bool NFunction_is_uninterpreted(NFunction_ptr self);
void* NFunction_get_data(NFunction_ptr self);
SymbType_ptr NFunction_get_primary_arg_type(NFunction_ptr self);
