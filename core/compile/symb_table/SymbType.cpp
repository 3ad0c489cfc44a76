// Symbol types: construction, copies, queries, the conversions between
// types, equality, declaration syntax and printing.
#include "core/compile/symb_table/SymbType.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/node/NodeList.h"
#include "core/node/WordNumber.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Location text handed to UTILS_UNREACHABLE_IN in the branches that treat a tag or node kind as
// impossible.
const char* const SOURCE = "core/compile/symb_table/SymbType";

NodeMgr_ptr nodemgr_of(VamorEnv* env) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
}

// Gives every field a neutral value, so a getter that reads a field foreign to the tag finds zero
// or null instead of garbage. The enumeration kind also gets a value for non-enumerations, which
// is why the kind queries test the tag first.
SymbType_ptr new_type(VamorEnv* env, SymbTypeTag tag, bool shared) {
  SymbType_ptr t = new SymbType();
  t->env = env;
  t->tag = tag;
  // This flag decides ownership. SymbType_destroy returns at once for a type that has it, so
  // holders of a shared type can call destroy on it without effect, while a type without it
  // belongs to whoever created it.
  t->memory_shared = shared;
  t->enum_kind = ENUM_TYPE_PURE_SYMBOLIC;
  t->values = nullptr;
  t->width = 0;
  t->subtype = nullptr;
  t->lower = 0;
  t->upper = 0;
  t->body = nullptr;
  t->body_line = 0;
  return t;
}

// Walks the whole value list and records which sorts of value occur. The list {a, 3} sets both
// flags and is INT_SYMBOLIC, {1, 2} is PURE_INT, and an empty list sets neither flag and falls
// through to PURE_SYMBOLIC.
EnumTypeKind enum_kind_of(VamorEnv* env, node_ptr values) {
  bool has_int = false, has_sym = false;
  for (node_ptr l = values; l != nullptr; l = cdr(l)) {
    node_ptr v = car(l);
    switch (node_get_type(v)) {
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT:
        has_sym = true;
        break;
      case NUMBER:
        has_int = true;
        break;
      // Boolean constants may not be enumeration values, so a list holding TRUE or FALSE must be
      // turned into another type before it gets here.
      case TRUE:
      case FALSE:
        UTILS_UNREACHABLE_IN(SOURCE, "SymbType_create");
      default: {
        StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
        MasterPrinter* printer =
            static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
        // The complete list is printed, not just the offending value, so that the declaration can
        // be recognised before the run stops.
        StreamMgr_nprint_error(streams, printer, "%N\n\n", values);
        UTILS_UNREACHABLE_IN(SOURCE, "SymbType_create");
      }
    }
  }
  if (has_int && has_sym) return ENUM_TYPE_INT_SYMBOLIC;
  if (has_int) return ENUM_TYPE_PURE_INT;
  return ENUM_TYPE_PURE_SYMBOLIC;
}

// Decodes the body according to the tag. Word and parameterised tags read their width or element
// type out of it and so need a body of the right shape, while simple tags accept null.
// SYMB_TYPE_ARRAY has no case here: its element type would stay null and its bounds zero, so array
// types are built through SymbType_create_array or SymbTablePkg_get_array_type.
SymbType_ptr create(VamorEnv* env, SymbTypeTag tag, node_ptr body, bool shared) {
  SymbType_ptr t = new_type(env, tag, shared);
  t->body = body;
  if (body != nullptr) t->body_line = node_get_lineno(body);
  switch (tag) {
    case SYMB_TYPE_ENUM:
      // An enumeration keeps its list in values and leaves body null. The line number was taken
      // from the list just before, so it survives the move.
      t->values = body;
      t->body = nullptr;
      t->enum_kind = enum_kind_of(env, body);
      break;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      // The body is a NUMBER node whose left child is the integer itself, so one car reaches the
      // width.
      t->width = NODE_TO_INT(car(body));
      break;
    case SYMB_TYPE_WORDARRAY:
      // The body is a pair of a NUMBER node and the element type, so the width lies two cars deep.
      // For a pair (NUMBER 4, T) the width becomes 4 and the subtype T. The element type is a
      // SymbType pointer carried in a node field, not a node, hence the cast.
      t->width = NODE_TO_INT(car(car(body)));
      t->subtype = reinterpret_cast<SymbType_ptr>(cdr(body));
      break;
    case SYMB_TYPE_INTARRAY:
      t->subtype = reinterpret_cast<SymbType_ptr>(car(body));
      break;
    default:
      break;
  }
  return t;
}

// --------------------------------------------------------- shared instances

struct SharedKey {
  // Name under which the instance is stored in the environment. It also tells the three
  // enumeration entries apart, since they have the same tag.
  const char* key;
  SymbTypeTag tag;
};

// One instance per key lives in each environment. Initialisation and shutdown both walk this
// table, so a type added here is created and freed without further code, but it still needs a
// getter that uses the same key text.
const SharedKey SIMPLE_TYPES[] = {
    {"symb_table_no_type", SYMB_TYPE_NONE},
    {"symb_table_statement_type", SYMB_TYPE_STATEMENT},
    {"symb_table_boolean_type", SYMB_TYPE_BOOLEAN},
    {"symb_table_pure_symbol_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_int_sym_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_pure_int_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_integer_type", SYMB_TYPE_INTEGER},
    {"symb_table_real_type", SYMB_TYPE_REAL},
    {"symb_table_continuous_type", SYMB_TYPE_CONTINUOUS},
    {"symb_table_string_type", SYMB_TYPE_STRING},
    {"symb_table_boolean_set_type", SYMB_TYPE_SET_BOOL},
    {"symb_table_integer_set_type", SYMB_TYPE_SET_INT},
    {"symb_table_symbolic_set_type", SYMB_TYPE_SET_SYMB},
    {"symb_table_integer_symbolic_set_type", SYMB_TYPE_SET_INT_SYMB},
    {"symb_table_error_type", SYMB_TYPE_ERROR},
};

// The position in this array is the index passed to shared_hash: 0 for words, 1 for word arrays, 2
// for bounded arrays, 3 for integer-indexed arrays. Reordering the entries means changing those
// indices, and adding one means enlarging the array in SymbTable_Pkg_quit_types.
const char* const HASH_KEYS[] = {
    "symb_table_width_to_word_type_hash",
    "symb_table_widths_to_wordarray_type_hash",
    "symb_table_subtypes",
    "symb_table_intarray_subtypes",
};

SymbType_ptr shared(VamorEnv* env, const char* key) {
  return static_cast<SymbType_ptr>(VamorEnv_get_value(env, key));
}

hash_ptr shared_hash(VamorEnv* env, int i) {
  return static_cast<hash_ptr>(VamorEnv_get_value(env, HASH_KEYS[i]));
}

/* Frees a shared type at package end.  Element types of parameterised
   types are shared themselves and freed on their own. */
void destroy_shared(SymbType_ptr t) { delete t; }

// Entries are deleted directly because SymbType_destroy ignores types marked as shared. Returning
// ASSOC_DELETE makes the table drop the entry whose value has just been freed.
assoc_retval destroy_shared_entry(void*, void* value, void*) {
  destroy_shared(static_cast<SymbType_ptr>(value));
  return ASSOC_DELETE;
}

}  // namespace

// Creates the shared instances and the empty tables for parameterised types. It needs the node
// manager to be in the environment already, and has to run before the SymbTablePkg getters, which
// only look values up.
void SymbTable_Pkg_init_types(VamorEnv* env) {
  NodeMgr_ptr nm = nodemgr_of(env);
  // The placeholder symbol of the shared enumerations: an ATOM with no name.
  node_ptr atom = NodeMgr_new_node(nm, ATOM, nullptr, nullptr);
  node_ptr zero = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(0), nullptr);
  for (const SharedKey& s : SIMPLE_TYPES) {
    SymbType_ptr t;
    // The enumeration kind is computed from the values, so each shared enumeration gets a small
    // sample list that yields the wanted kind: the atom alone is symbolic, zero alone is integer,
    // and both together are mixed. The samples stand for a kind of enumeration, not for a real set
    // of values.
    if (strcmp(s.key, "symb_table_pure_symbol_enum_type") == 0)
      t = create(env, SYMB_TYPE_ENUM, NodeMgr_cons(nm, atom, nullptr), true);
    else if (strcmp(s.key, "symb_table_int_sym_enum_type") == 0)
      t = create(env, SYMB_TYPE_ENUM, NodeMgr_cons(nm, atom, NodeMgr_cons(nm, zero, nullptr)), true);
    else if (strcmp(s.key, "symb_table_pure_int_enum_type") == 0)
      t = create(env, SYMB_TYPE_ENUM, NodeMgr_cons(nm, zero, nullptr), true);
    else
      t = create(env, s.tag, nullptr, true);
    VamorEnv_set_value(env, s.key, t);
  }
  // The tables start empty and are filled on demand by the getters, as widths and element types
  // turn up.
  for (const char* key : HASH_KEYS) VamorEnv_set_value(env, key, node_new_pointer_assoc());
}

// Takes the values out of the environment before freeing them, so no later lookup can return a
// dangling pointer. The order in which simple types and table entries are freed does not matter,
// because deleting a shared type does not touch its element type.
void SymbTable_Pkg_quit_types(VamorEnv* env) {
  hash_ptr hashes[4];
  for (int i = 0; i < 4; ++i) hashes[i] = static_cast<hash_ptr>(VamorEnv_remove_value(env, HASH_KEYS[i]));
  for (const SharedKey& s : SIMPLE_TYPES) {
    SymbType_ptr t = static_cast<SymbType_ptr>(VamorEnv_remove_value(env, s.key));
    // A key that was not set yields null and is skipped.
    if (t != nullptr) destroy_shared(t);
  }
  for (hash_ptr h : hashes) {
    if (h == nullptr) continue;
    clear_assoc_and_free_entries(h, destroy_shared_entry);
    free_assoc(h);
  }
}

// This getter and the ones below return the environment's own instance. Callers may compare the
// results by address, which the conversion functions rely on, and must not modify them.
SymbType_ptr SymbTablePkg_get_no_type(VamorEnv* env) { return shared(env, "symb_table_no_type"); }
SymbType_ptr SymbTablePkg_get_statement_type(VamorEnv* env) {
  return shared(env, "symb_table_statement_type");
}
SymbType_ptr SymbTablePkg_get_boolean_type(VamorEnv* env) {
  return shared(env, "symb_table_boolean_type");
}
SymbType_ptr SymbTablePkg_get_pure_symbolic_enum_type(VamorEnv* env) {
  return shared(env, "symb_table_pure_symbol_enum_type");
}
SymbType_ptr SymbTablePkg_get_int_symbolic_enum_type(VamorEnv* env) {
  return shared(env, "symb_table_int_sym_enum_type");
}
SymbType_ptr SymbTablePkg_get_pure_int_enum_type(VamorEnv* env) {
  return shared(env, "symb_table_pure_int_enum_type");
}
SymbType_ptr SymbTablePkg_get_integer_type(VamorEnv* env) {
  return shared(env, "symb_table_integer_type");
}
SymbType_ptr SymbTablePkg_get_real_type(VamorEnv* env) { return shared(env, "symb_table_real_type"); }
SymbType_ptr SymbTablePkg_get_continuous_type(VamorEnv* env) {
  return shared(env, "symb_table_continuous_type");
}
SymbType_ptr SymbTablePkg_get_string_type(VamorEnv* env) {
  return shared(env, "symb_table_string_type");
}
SymbType_ptr SymbTablePkg_get_boolean_set_type(VamorEnv* env) {
  return shared(env, "symb_table_boolean_set_type");
}
SymbType_ptr SymbTablePkg_get_integer_set_type(VamorEnv* env) {
  return shared(env, "symb_table_integer_set_type");
}
SymbType_ptr SymbTablePkg_get_symbolic_set_type(VamorEnv* env) {
  return shared(env, "symb_table_symbolic_set_type");
}
SymbType_ptr SymbTablePkg_get_integer_symbolic_set_type(VamorEnv* env) {
  return shared(env, "symb_table_integer_symbolic_set_type");
}
SymbType_ptr SymbTablePkg_get_error_type(VamorEnv* env) {
  return shared(env, "symb_table_error_type");
}

// Finds or creates the shared word type of a width. Repeated calls with the same width and
// signedness return the same pointer.
static SymbType_ptr word_type(VamorEnv* env, int width, bool is_signed) {
  hash_ptr h = shared_hash(env, 0);
  // Both signednesses live in one table, told apart by the sign of the key: unsigned word[8] is
  // stored under 8 and signed word[8] under -8. The width inside the type itself stays positive.
  const void* key = PTR_FROM_INT(is_signed ? -width : width);
  SymbType_ptr t = static_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    node_ptr body = NodeMgr_find_node(nodemgr_of(env), NUMBER, NODE_FROM_INT(width), nullptr);
    t = create(env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, body, true);
    insert_assoc(h, key, t);
  }
  return t;
}

SymbType_ptr SymbTablePkg_get_unsigned_word_type(VamorEnv* env, int width) {
  return word_type(env, width, false);
}
SymbType_ptr SymbTablePkg_get_signed_word_type(VamorEnv* env, int width) {
  return word_type(env, width, true);
}

SymbType_ptr SymbTablePkg_get_wordarray_type(VamorEnv* env, int awidth, SymbType_ptr subtype) {
  NodeMgr_ptr nm = nodemgr_of(env);
  // NodeMgr_find_node returns the same node for the same children, so the address of this pair can
  // serve as the key of a pointer table. That holds per element type address, so the subtype
  // should itself be a shared instance; an equal private copy would produce a second entry.
  node_ptr key = NodeMgr_find_node(nm, CONS, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(awidth), nullptr),
                                   NODE_PTR(subtype));
  hash_ptr h = shared_hash(env, 1);
  SymbType_ptr t = static_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    // The key node doubles as the body, since create expects just this pair of width and element
    // type.
    t = create(env, SYMB_TYPE_WORDARRAY, key, true);
    insert_assoc(h, key, t);
  }
  return t;
}

SymbType_ptr SymbTablePkg_get_array_type(SymbType_ptr subtype, int lower, int upper) {
  VamorEnv* env = subtype->env;
  NodeMgr_ptr nm = nodemgr_of(env);
  // The key nests the element type with both bounds. The bounds are stored as raw integers in the
  // node fields rather than as NUMBER nodes, so this key must not be walked or printed as an
  // expression.
  node_ptr key = NodeMgr_find_node(
      nm, CONS, NODE_PTR(subtype), NodeMgr_find_node(nm, CONS, NODE_FROM_INT(lower), NODE_FROM_INT(upper)));
  hash_ptr h = shared_hash(env, 2);
  SymbType_ptr t = static_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    // Built field by field instead of through create, which has no case for bounded arrays. The
    // body therefore stays null.
    t = new_type(env, SYMB_TYPE_ARRAY, true);
    t->subtype = subtype;
    t->lower = lower;
    t->upper = upper;
    insert_assoc(h, key, t);
  }
  return t;
}

SymbType_ptr SymbTablePkg_get_intarray_type(VamorEnv* env, SymbType_ptr subtype) {
  // A pair with an empty right side is used so that the element type pointer becomes an interned
  // node, which then serves as table key and as body.
  node_ptr key = NodeMgr_find_node(nodemgr_of(env), CONS, NODE_PTR(subtype), nullptr);
  hash_ptr h = shared_hash(env, 3);
  SymbType_ptr t = static_cast<SymbType_ptr>(find_assoc(h, key));
  if (t == nullptr) {
    t = create(env, SYMB_TYPE_INTARRAY, key, true);
    insert_assoc(h, key, t);
  }
  return t;
}

// --------------------------------------------------------- construction

SymbType_ptr SymbType_create(VamorEnv* env, SymbTypeTag tag, node_ptr body) {
  // The result is private to the caller and is released with SymbType_destroy. With the NFUNCTION
  // tag the body node is released together with the type, so it must not be an interned or
  // otherwise used node.
  return create(env, tag, body, false);
}

SymbType_ptr SymbType_create_memory_shared(VamorEnv* env, SymbTypeTag tag, node_ptr body) {
  // Only sets the flag: the type is not entered in the environment's tables. SymbType_destroy will
  // leave it alone, and it is a different object from the one a SymbTablePkg getter returns for
  // the same tag.
  return create(env, tag, body, true);
}

SymbType_ptr SymbType_create_array(SymbType_ptr subtype, int lower, int upper) {
  SymbType_ptr t = new_type(subtype->env, SYMB_TYPE_ARRAY, false);
  // The new type takes over a private subtype and destroys it along with itself. The caller must
  // not free it separately or give it to a second array type; a shared subtype has no such limit.
  t->subtype = subtype;
  t->lower = lower;
  t->upper = upper;
  return t;
}

SymbType_ptr SymbType_create_function_type(VamorEnv* env, node_ptr declaration) {
  SymbType_ptr t = new_type(env, SYMB_TYPE_NFUNCTION, false);
  // A fresh node is made instead of an interned one because SymbType_destroy frees it. Its
  // children remain those of the declaration. The line number comes from the declaration, not from
  // the new node.
  t->body = NodeMgr_new_node(nodemgr_of(env), NFUNCTION_TYPE, car(declaration), cdr(declaration));
  t->body_line = node_get_lineno(declaration);
  return t;
}

// Returns a private type even when the source is shared. Whatever SymbType_destroy would release
// is duplicated, and the rest, such as the value list of an enumeration, is referenced by both.
SymbType_ptr SymbType_copy(SymbType_ptr self) {
  SymbType_ptr t = new_type(self->env, self->tag, false);
  *t = *self;
  // The assignment above also copied the source's flag. Without this reset, the copy of a shared
  // type would be skipped by SymbType_destroy and never freed.
  t->memory_shared = false;
  // An element type belongs to its array type (a shared one is kept as is).
  if (self->tag == SYMB_TYPE_ARRAY || self->tag == SYMB_TYPE_WORDARRAY || self->tag == SYMB_TYPE_INTARRAY) {
    // A private element type is copied in depth, because both array types will destroy their own.
    // Keeping the same pointer would free it twice.
    if (!self->subtype->memory_shared) t->subtype = SymbType_copy(self->subtype);
  } else if (self->tag == SYMB_TYPE_NFUNCTION) {
    // The finalize frees the body node: the copy needs its own.
    t->body = NodeMgr_new_node(nodemgr_of(self->env), NFUNCTION_TYPE, car(self->body),
                               cdr(self->body));
  } else if (self->tag == SYMB_TYPE_ENUM) {
    t->enum_kind = enum_kind_of(self->env, self->values);
  }
  return t;
}

// Null and shared types are accepted and ignored, so callers need not test for them. Enumeration
// values and the bodies of other non-function types are left alone, as the type does not own them.
void SymbType_destroy(SymbType_ptr self) {
  if (self == nullptr || self->memory_shared) return;
  if (self->tag == SYMB_TYPE_NFUNCTION && self->body != nullptr) {
    // The children also belong to the original declaration and to copies of this type, so they are
    // detached before the node is handed back.
    node_set_left(self->body, nullptr);
    node_set_right(self->body, nullptr);
    NodeMgr_free_node(nodemgr_of(self->env), self->body);
  } else if (self->tag == SYMB_TYPE_ARRAY || self->tag == SYMB_TYPE_WORDARRAY || self->tag == SYMB_TYPE_INTARRAY) {
    // The recursion ends by itself at a shared element type, so array 0..3 of a shared boolean
    // frees just the outer object.
    SymbType_destroy(self->subtype);
  }
  delete self;
}

// Maps a type to the environment's instance of the same shape, which makes address comparison
// meaningful. The argument is neither changed nor freed. Set, statement, function, none and error
// types have no case and end in the unreachable branch.
SymbType_ptr SymbType_make_memory_shared(SymbType_ptr self) {
  VamorEnv* env = self->env;
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return SymbTablePkg_get_boolean_type(env);
    case SYMB_TYPE_INTEGER: return SymbTablePkg_get_integer_type(env);
    case SYMB_TYPE_REAL: return SymbTablePkg_get_real_type(env);
    case SYMB_TYPE_CONTINUOUS: return SymbTablePkg_get_continuous_type(env);
    case SYMB_TYPE_STRING: return SymbTablePkg_get_string_type(env);
    case SYMB_TYPE_ENUM:
      switch (self->enum_kind) {
        // An enumeration of integers only is treated as plain integer, so {1, 2, 3} and integer
        // map to the same object. The actual values of an enumeration are lost in every case.
        case ENUM_TYPE_PURE_INT: return SymbTablePkg_get_integer_type(env);
        case ENUM_TYPE_PURE_SYMBOLIC: return SymbTablePkg_get_pure_symbolic_enum_type(env);
        default: return SymbTablePkg_get_int_symbolic_enum_type(env);
      }
    case SYMB_TYPE_SIGNED_WORD: return SymbTablePkg_get_signed_word_type(env, self->width);
    case SYMB_TYPE_UNSIGNED_WORD: return SymbTablePkg_get_unsigned_word_type(env, self->width);
    case SYMB_TYPE_WORDARRAY:
      // The element type is made shared first, because its address is part of the lookup key. The
      // two array forms below depend on the same order.
      return SymbTablePkg_get_wordarray_type(env, self->width,
                                             SymbType_make_memory_shared(self->subtype));
    case SYMB_TYPE_ARRAY:
      return SymbTablePkg_get_array_type(SymbType_make_memory_shared(self->subtype), self->lower,
                                         self->upper);
    case SYMB_TYPE_INTARRAY:
      return SymbTablePkg_get_intarray_type(env, SymbType_make_memory_shared(self->subtype));
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "SymbType_make_memory_shared");
  }
}

// --------------------------------------------------------- queries

SymbTypeTag SymbType_get_tag(SymbType_ptr self) { return self->tag; }
bool SymbType_is_boolean(SymbType_ptr self) { return self->tag == SYMB_TYPE_BOOLEAN; }
bool SymbType_is_enum(SymbType_ptr self) { return self->tag == SYMB_TYPE_ENUM; }
bool SymbType_is_integer(SymbType_ptr self) { return self->tag == SYMB_TYPE_INTEGER; }
bool SymbType_is_real(SymbType_ptr self) { return self->tag == SYMB_TYPE_REAL; }
bool SymbType_is_continuous(SymbType_ptr self) { return self->tag == SYMB_TYPE_CONTINUOUS; }
bool SymbType_is_signed_word(SymbType_ptr self) { return self->tag == SYMB_TYPE_SIGNED_WORD; }
bool SymbType_is_unsigned_word(SymbType_ptr self) { return self->tag == SYMB_TYPE_UNSIGNED_WORD; }
bool SymbType_is_word(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_SIGNED_WORD || self->tag == SYMB_TYPE_UNSIGNED_WORD;
}
// Only the unsigned form counts: signed word[1] gives false.
bool SymbType_is_word_1(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_UNSIGNED_WORD && self->width == 1;
}
bool SymbType_is_string(SymbType_ptr self) { return self->tag == SYMB_TYPE_STRING; }
bool SymbType_is_statement(SymbType_ptr self) { return self->tag == SYMB_TYPE_STATEMENT; }
bool SymbType_is_error(SymbType_ptr self) { return self->tag == SYMB_TYPE_ERROR; }
bool SymbType_is_array(SymbType_ptr self) { return self->tag == SYMB_TYPE_ARRAY; }
bool SymbType_is_wordarray(SymbType_ptr self) { return self->tag == SYMB_TYPE_WORDARRAY; }
bool SymbType_is_intarray(SymbType_ptr self) { return self->tag == SYMB_TYPE_INTARRAY; }
bool SymbType_is_function(SymbType_ptr self) { return self->tag == SYMB_TYPE_NFUNCTION; }
bool SymbType_is_set(SymbType_ptr self) {
  // Relies on the four set tags being consecutive in the enumeration, with SET_BOOL first and
  // SET_INT_SYMB last.
  return self->tag >= SYMB_TYPE_SET_BOOL && self->tag <= SYMB_TYPE_SET_INT_SYMB;
}
bool SymbType_is_infinite_precision(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_INTEGER || self->tag == SYMB_TYPE_REAL ||
         self->tag == SYMB_TYPE_CONTINUOUS;
}
bool SymbType_is_boolean_enum_or_integer(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_BOOLEAN || self->tag == SYMB_TYPE_ENUM ||
         self->tag == SYMB_TYPE_INTEGER;
}
bool SymbType_is_pure_int_enum(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_ENUM && self->enum_kind == ENUM_TYPE_PURE_INT;
}
bool SymbType_is_pure_symbolic_enum(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_ENUM && self->enum_kind == ENUM_TYPE_PURE_SYMBOLIC;
}
bool SymbType_is_int_symbolic_enum(SymbType_ptr self) {
  return self->tag == SYMB_TYPE_ENUM && self->enum_kind == ENUM_TYPE_INT_SYMBOLIC;
}
bool SymbType_is_single_value_enum(SymbType_ptr self) {
  // True for exactly one value; an empty list gives false.
  return self->tag == SYMB_TYPE_ENUM && self->values != nullptr && cdr(self->values) == nullptr;
}
bool SymbType_is_memory_shared(SymbType_ptr self) { return self->memory_shared; }
// The getters from here on return the stored field without checking the tag. The width field
// serves both words and the address width of word arrays, so the caller has to know which sort of
// type it holds.
int SymbType_get_word_width(SymbType_ptr self) { return self->width; }
node_ptr SymbType_get_enum_type_values(SymbType_ptr self) { return self->values; }
SymbType_ptr SymbType_get_array_subtype(SymbType_ptr self) { return self->subtype; }
int SymbType_get_array_lower_bound(SymbType_ptr self) { return self->lower; }
int SymbType_get_array_upper_bound(SymbType_ptr self) { return self->upper; }
SymbType_ptr SymbType_get_intarray_subtype(SymbType_ptr self) { return self->subtype; }
int SymbType_get_wordarray_awidth(SymbType_ptr self) { return self->width; }
SymbType_ptr SymbType_get_wordarray_subtype(SymbType_ptr self) { return self->subtype; }
node_ptr SymbType_get_nfunction_type_node(SymbType_ptr self) { return self->body; }
int SymbType_get_body_line(SymbType_ptr self) { return self->body_line; }
// On a shared type the change is seen by all its holders.
void SymbType_set_body_line(SymbType_ptr self, int line) { self->body_line = line; }

// --------------------------------------------------------- conversions

SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right) {
  // Decides whether right can be used where left is expected and returns the resulting type, or
  // null if not. Types are compared by address, so the arguments should be shared instances: two
  // private boolean types do not match here, though SymbType_equals accepts them.
  if (left == right) return left;
  if (SymbType_is_real(left) && SymbType_is_integer(right)) return left;
  // Pure integer enumerations need no test of their own once types have gone through
  // SymbType_make_memory_shared, which turns them into integer.
  if (SymbType_is_int_symbolic_enum(left) &&
      (SymbType_is_integer(right) || SymbType_is_pure_symbolic_enum(right)))
    return left;
  if (SymbType_is_continuous(left) && (SymbType_is_integer(right) || SymbType_is_real(right)))
    return left;
  if (SymbType_is_array(left)) {
    // Arrays convert only with identical bounds, and then element by element. With left array 0..3
    // of real and right array 0..3 of integer, the elements convert to real and the shared array
    // 0..3 of real is returned; bounds 0..3 against 1..4 give null.
    if (!SymbType_is_array(right) || left->lower != right->lower || left->upper != right->upper)
      return nullptr;
    SymbType_ptr sub = SymbType_convert_right_to_left(left->subtype, right->subtype);
    return sub == nullptr ? nullptr : SymbTablePkg_get_array_type(sub, left->lower, left->upper);
  }
  if (SymbType_is_array(right)) return nullptr;
  if (left->tag == SYMB_TYPE_SET_INT_SYMB && SymbType_is_set(right)) return left;
  return nullptr;
}

SymbType_ptr SymbType_get_greater(SymbType_ptr a, SymbType_ptr b) {
  // Tries both directions and returns whichever operand type can take in the other. For integer
  // and real, the first attempt fails and the second returns real. Null means that neither
  // contains the other, as with integer and a symbolic enumeration.
  SymbType_ptr r = SymbType_convert_right_to_left(a, b);
  return r != nullptr ? r : SymbType_convert_right_to_left(b, a);
}

static bool is_int_or_symbolic_enum(SymbType_ptr t) {
  return SymbType_is_integer(t) || SymbType_is_pure_symbolic_enum(t) ||
         SymbType_is_int_symbolic_enum(t);
}

// Unlike SymbType_get_greater, this may return a type that is neither operand: integer and a
// symbolic enumeration merge into the mixed enumeration type. Null means there is no common type.
// As in the conversion, equal types are recognised by address.
SymbType_ptr SymbType_get_merged_type(SymbType_ptr a, SymbType_ptr b) {
  VamorEnv* env = a->env;
  if (a == b) return a;
  if ((SymbType_is_integer(a) || SymbType_is_real(a)) &&
      (SymbType_is_integer(b) || SymbType_is_real(b)))
    return SymbTablePkg_get_real_type(env);
  // Continuous absorbs integer and real. The test for integer and real comes first, but it cannot
  // catch a continuous operand.
  if (SymbType_is_continuous(a) && SymbType_is_infinite_precision(b)) return a;
  if (SymbType_is_continuous(b) && SymbType_is_infinite_precision(a)) return b;
  if (is_int_or_symbolic_enum(a) && is_int_or_symbolic_enum(b))
    return SymbTablePkg_get_int_symbolic_enum_type(env);
  if (SymbType_is_array(a)) {
    // Bounds must agree exactly; the element types are then merged by the same rules, and a
    // failure there makes the whole merge fail.
    if (!SymbType_is_array(b) || a->lower != b->lower || a->upper != b->upper) return nullptr;
    SymbType_ptr sub = SymbType_get_merged_type(a->subtype, b->subtype);
    return sub == nullptr ? nullptr : SymbTablePkg_get_array_type(sub, a->lower, a->upper);
  }
  if (SymbType_is_array(b)) return nullptr;
  if (SymbType_is_set(a) || SymbType_is_set(b))
    return SymbTablePkg_get_integer_symbolic_set_type(env);
  return nullptr;
}

// Gives the smallest set type able to hold values of this type, and returns a set type unchanged.
// Types with no set form, such as reals and words, give null. A private pure integer enumeration
// also gives null unless it is first mapped to integer.
SymbType_ptr SymbType_get_minimal_set_type(SymbType_ptr self) {
  VamorEnv* env = self->env;
  if (SymbType_is_boolean(self)) return SymbTablePkg_get_boolean_set_type(env);
  if (SymbType_is_integer(self)) return SymbTablePkg_get_integer_set_type(env);
  if (SymbType_is_pure_symbolic_enum(self)) return SymbTablePkg_get_symbolic_set_type(env);
  if (SymbType_is_int_symbolic_enum(self)) return SymbTablePkg_get_integer_symbolic_set_type(env);
  if (SymbType_is_set(self)) return self;
  return nullptr;
}

// The counterpart of SymbType_get_minimal_set_type. A type that is not a set is returned as is, so
// it can be applied without testing first.
SymbType_ptr SymbType_get_set_element_type(SymbType_ptr self) {
  VamorEnv* env = self->env;
  switch (self->tag) {
    case SYMB_TYPE_SET_BOOL: return SymbTablePkg_get_boolean_type(env);
    case SYMB_TYPE_SET_INT: return SymbTablePkg_get_integer_type(env);
    case SYMB_TYPE_SET_SYMB: return SymbTablePkg_get_pure_symbolic_enum_type(env);
    case SYMB_TYPE_SET_INT_SYMB: return SymbTablePkg_get_int_symbolic_enum_type(env);
    default: return self;
  }
}

// Structural comparison of two value lists. Order counts, so {a, b} and {b, a} differ, and lists
// of different length fail when one side reaches null first.
static bool same_values(node_ptr a, node_ptr b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM:
      // Names are compared by text, so atoms that are distinct nodes still match. ATOM and NUMBER
      // need their own cases because their left field holds a string or an integer, which the
      // recursion below would wrongly follow as a node.
      return strcmp(UString_get_text(reinterpret_cast<UString*>(car(a))),
                    UString_get_text(reinterpret_cast<UString*>(car(b)))) == 0;
    case NUMBER:
      return NODE_TO_INT(car(a)) == NODE_TO_INT(car(b));
    default:
      return same_values(car(a), car(b)) && same_values(cdr(a), cdr(b));
  }
}

// Compares structure, so private and shared types can be mixed. Identity is tested first and a tag
// mismatch gives false; two distinct objects with the same tag but no case here, such as two set
// types, end in the internal error.
bool SymbType_equals(SymbType_ptr a, SymbType_ptr b) {
  if (a == b) return true;
  if (a->tag != b->tag) return false;
  switch (a->tag) {
    case SYMB_TYPE_BOOLEAN:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_STRING:
      return true;
    case SYMB_TYPE_ENUM:
      return same_values(a->values, b->values);
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      return a->width == b->width;
    case SYMB_TYPE_WORDARRAY:
      return a->width == b->width && SymbType_equals(a->subtype, b->subtype);
    case SYMB_TYPE_ARRAY:
      return a->lower == b->lower && a->upper == b->upper && SymbType_equals(a->subtype, b->subtype);
    case SYMB_TYPE_INTARRAY:
      return SymbType_equals(a->subtype, b->subtype);
    default:
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(a->env, ENV_ERROR_MANAGER)),
                              "SymbType_equals: Unknown type combination.");
  }
}

// Rebuilds the declaration syntax from interned nodes, so equal types give the same node. The none
// and error types have no syntax and give null.
node_ptr SymbType_to_node(SymbType_ptr self, NodeMgr_ptr nm) {
  auto number = [nm](int v) { return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v), nullptr); };
  switch (self->tag) {
    case SYMB_TYPE_NONE:
    case SYMB_TYPE_ERROR:
      return nullptr;
    case SYMB_TYPE_BOOLEAN: return NodeMgr_find_node(nm, BOOLEAN, nullptr, nullptr);
    case SYMB_TYPE_ENUM: return NodeMgr_find_node(nm, SCALAR, self->values, nullptr);
    case SYMB_TYPE_INTEGER: return NodeMgr_find_node(nm, INT, nullptr, nullptr);
    case SYMB_TYPE_REAL: return NodeMgr_find_node(nm, REAL, nullptr, nullptr);
    case SYMB_TYPE_CONTINUOUS: return NodeMgr_find_node(nm, CONTINUOUS, nullptr, nullptr);
    case SYMB_TYPE_NFUNCTION:
      return NodeMgr_find_node(nm, NFUNCTION_TYPE, car(self->body), cdr(self->body));
    case SYMB_TYPE_SIGNED_WORD: return NodeMgr_find_node(nm, SIGNED_WORD, number(self->width), nullptr);
    case SYMB_TYPE_UNSIGNED_WORD:
      return NodeMgr_find_node(nm, UNSIGNED_WORD, number(self->width), nullptr);
    case SYMB_TYPE_WORDARRAY:
      // The element type is converted recursively, so nested arrays yield nested declaration
      // nodes.
      return NodeMgr_find_node(nm, WORDARRAY_TYPE, number(self->width),
                               SymbType_to_node(self->subtype, nm));
    case SYMB_TYPE_ARRAY:
      return NodeMgr_find_node(nm, ARRAY_TYPE,
                               NodeMgr_find_node(nm, TWODOTS, number(self->lower), number(self->upper)),
                               SymbType_to_node(self->subtype, nm));
    case SYMB_TYPE_INTARRAY:
      return NodeMgr_find_node(nm, INTARRAY_TYPE, SymbType_to_node(self->subtype, nm), nullptr);
    default:
      printf("Not implemented yet");
      UTILS_UNREACHABLE_IN(SOURCE, "SymbType_to_node");
  }
}

// Number of bits needed to encode a value of the type. Only booleans, words and enumerations have
// such a size here.
int SymbType_calculate_type_size(SymbType_ptr self) {
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return 1;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: return self->width;
    case SYMB_TYPE_ENUM: {
      const unsigned n = static_cast<unsigned>(node_list_length(self->values));
      // Counts the bits of the highest index, n - 1. Five values give index 4, binary 100, so 3
      // bits; four values give index 3, so 2 bits. The loop body runs at least once, so a single
      // value still takes one bit.
      unsigned v = n > 0 ? n - 1 : 0;
      int bits = 0;
      do {
        ++bits;
        v >>= 1;
      } while (v != 0);
      return bits;
    }
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "SymbType_calculate_type_size");
  }
}

node_ptr SymbType_generate_all_word_values(SymbType_ptr self) {
  NodeMgr_ptr nm = nodemgr_of(self->env);
  WordNumberMgr_ptr wmgr =
      static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(self->env, ENV_WORD_NUMBER_MGR));
  node_ptr list = nullptr;
  const uint64_t count = self->width >= 64 ? 0 : (uint64_t{1} << self->width);
  // Counts down because each value is put at the front of the list, which leaves the result in
  // ascending order. For width 2 the count is 4, the loop visits 3, 2, 1, 0, and the list reads 0,
  // 1, 2, 3. The test decrements after comparing, so the unsigned counter stops cleanly at zero.
  for (uint64_t v = count; v-- > 0;) {
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(wmgr, v, self->width);
    list = NodeMgr_cons(nm, NodeMgr_find_node(nm, NUMBER_UNSIGNED_WORD, NODE_PTR(w), nullptr), list);
  }
  return list;
}

// --------------------------------------------------------- printing

static void sprint_into(SymbType_ptr self, MasterPrinter* printer, std::string& out) {
  // Appends to the buffer rather than returning a string, so the array cases can write their
  // prefix and recurse: a nested type comes out as "array 0..3 of array 0..1 of boolean".
  switch (self->tag) {
    case SYMB_TYPE_NONE: out += "no-type"; return;
    case SYMB_TYPE_STATEMENT: out += "statement"; return;
    case SYMB_TYPE_BOOLEAN: out += "boolean"; return;
    case SYMB_TYPE_ENUM:
      // A shared enumeration is shown by its kind, since the values of the environment's instances
      // are just placeholders. A private one prints its real values, as in {a, b, 3}.
      if (self->memory_shared) {
        out += self->enum_kind == ENUM_TYPE_PURE_INT        ? "integer-enum"
               : self->enum_kind == ENUM_TYPE_PURE_SYMBOLIC ? "symbolic-enum"
                                                            : "integer-and-symbolic-enum";
        return;
      }
      out += "{";
      for (node_ptr l = self->values; l != nullptr; l = cdr(l)) {
        char* text = MasterPrinter_sprint_node(printer, car(l));
        out += text != nullptr ? text : "";
        // The printer's text is a C allocation and has to be released here; free accepts the null
        // case handled above.
        free(text);
        if (cdr(l) != nullptr) out += ", ";
      }
      out += "}";
      return;
    case SYMB_TYPE_INTEGER: out += "integer"; return;
    case SYMB_TYPE_REAL: out += "real"; return;
    case SYMB_TYPE_CONTINUOUS: out += "continuous"; return;
    case SYMB_TYPE_SIGNED_WORD: out += "signed word[" + std::to_string(self->width) + "]"; return;
    case SYMB_TYPE_UNSIGNED_WORD: out += "unsigned word[" + std::to_string(self->width) + "]"; return;
    case SYMB_TYPE_WORDARRAY:
      out += "array word[" + std::to_string(self->width) + "] of ";
      sprint_into(self->subtype, printer, out);
      return;
    case SYMB_TYPE_ARRAY:
      out += "array " + std::to_string(self->lower) + ".." + std::to_string(self->upper) + " of ";
      sprint_into(self->subtype, printer, out);
      return;
    case SYMB_TYPE_STRING: out += "string"; return;
    case SYMB_TYPE_SET_BOOL: out += "boolean-set"; return;
    case SYMB_TYPE_SET_INT: out += "integer-set"; return;
    case SYMB_TYPE_SET_SYMB: out += "symbolic-set"; return;
    case SYMB_TYPE_SET_INT_SYMB: out += "integer-symbolic-set"; return;
    case SYMB_TYPE_INTARRAY:
      out += "array integer of ";
      sprint_into(self->subtype, printer, out);
      return;
    case SYMB_TYPE_ERROR: out += "error-type"; return;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "SymbType_print");
  }
}

void SymbType_print(SymbType_ptr self, MasterPrinter* printer, FILE* out) {
  std::string text;
  sprint_into(self, printer, text);
  fputs(text.c_str(), out);
}

char* SymbType_sprint(SymbType_ptr self, MasterPrinter* printer) {
  std::string text;
  sprint_into(self, printer, text);
  // The result is allocated by strdup, so the caller releases it with free.
  return strdup(text.c_str());
}

// --------------------------------------------------------- function signatures

static NFunction_ptr make_function(int count, SymbType_ptr* args, SymbType_ptr return_type,
                                   void* data, bool uninterpreted) {
  // Builds a signature that owns copies of its argument, return and primary types, so the caller
  // keeps its own types. The data pointer is stored as given, and NFunction_destroy does not free
  // it.
  NFunction_ptr f = new NFunction();
  f->args = NodeList_create();
  // Selects the primary argument by rank: word, then number, then boolean, with the last one of
  // the best rank winning. For (boolean, integer, boolean) the index goes 0, 1 and stays 1; for
  // (word[8], integer, word[16]) it goes 0, stays, then 2. Symbolic enumerations, arrays and the
  // like do not count, so the index may remain -1.
  int index = -1;
  bool word_seen = false, number_seen = false;
  for (int i = 0; i < count; ++i) {
    NodeList_append(f->args, NODE_PTR(SymbType_copy(args[i])));
    SymbType_ptr t = args[i];
    if (SymbType_is_word(t)) {
      index = i;
      word_seen = true;
    } else if (!word_seen && (SymbType_is_infinite_precision(t) || SymbType_is_pure_int_enum(t))) {
      index = i;
      number_seen = true;
    } else if (!word_seen && !number_seen && SymbType_is_boolean(t)) {
      index = i;
    }
  }
  f->return_type = SymbType_copy(return_type);
  f->uninterpreted = uninterpreted;
  f->data = data;
  // Null when no argument qualifies. It is a copy of its own, separate from the one in the
  // argument list, and is therefore destroyed separately.
  f->primary_arg_type = index >= 0 ? SymbType_copy(args[index]) : nullptr;
  return f;
}

NFunction_ptr NFunction_create(int count, SymbType_ptr* args, SymbType_ptr return_type) {
  return make_function(count, args, return_type, nullptr, true);
}

NFunction_ptr NFunction_create_with_data(int count, SymbType_ptr* args, SymbType_ptr return_type,
                                         void* data) {
  return make_function(count, args, return_type, data, false);
}

NFunction_ptr NFunction_copy(NFunction_ptr self) {
  // The vector only borrows the argument pointers, because make_function copies each type. The
  // primary argument is worked out again from the same list and comes out at the same position.
  std::vector<SymbType_ptr> args;
  for (ListIter_ptr it = NodeList_first_iter(self->args); !NodeListIter_is_end(it);
       it = NodeListIter_next(it))
    args.push_back(reinterpret_cast<SymbType_ptr>(NodeList_elem_at(self->args, it)));
  return make_function(static_cast<int>(args.size()), args.data(), self->return_type, nullptr, true);
}

// Frees the types before the list, since the list holds bare pointers and does not own what they
// refer to. A null primary type is accepted by SymbType_destroy.
void NFunction_destroy(NFunction_ptr self) {
  for (ListIter_ptr it = NodeList_first_iter(self->args); !NodeListIter_is_end(it);
       it = NodeListIter_next(it))
    SymbType_destroy(reinterpret_cast<SymbType_ptr>(NodeList_elem_at(self->args, it)));
  NodeList_destroy(self->args);
  SymbType_destroy(self->return_type);
  SymbType_destroy(self->primary_arg_type);
  delete self;
}

// The list and types returned by these getters still belong to the signature, so callers must
// neither free them nor use them after NFunction_destroy.
NodeList_ptr NFunction_get_args(NFunction_ptr self) { return self->args; }
int NFunction_get_args_number(NFunction_ptr self) {
  return static_cast<int>(NodeList_get_length(self->args));
}
SymbType_ptr NFunction_get_return_type(NFunction_ptr self) { return self->return_type; }
bool NFunction_is_uninterpreted(NFunction_ptr self) { return self->uninterpreted; }
void* NFunction_get_data(NFunction_ptr self) { return self->data; }
SymbType_ptr NFunction_get_primary_arg_type(NFunction_ptr self) { return self->primary_arg_type; }
