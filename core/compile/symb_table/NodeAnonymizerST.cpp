// Symbol-table anonymizer: identifiers are resolved to their flat names and
// named after their category and type.
#include "core/compile/symb_table/NodeAnonymizerST.h"

#include <cstdio>

#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/BiMap.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Gives identifiers short names that show their category and type. translate resolves the
// identifier to its flat name, reuses the entry in the map if there is one, and otherwise asks for
// a fresh name; build_anonymous then picks the pattern by querying the symbol table. The number at
// the end of a name comes from counters in the object, so names depend on the order in which
// identifiers are met.
const char* const SOURCE = "core/compile/symb_table/NodeAnonymizerST";

/* Formats into the 31-character names of this scheme. */
template <class... A>
std::string bounded(const char* fmt, A... args) {
  // 31 characters and the final NUL fit. snprintf returns the length it wanted to write, so a
  // result of 32 or more means the text was cut, and a cut name could equal another one.
  char buffer[32];
  const int n = snprintf(buffer, sizeof(buffer), fmt, args...);
  if (n < 0) Utils_buffer_write_error(SOURCE, __LINE__, "node_anonymizer_st_build_anonymous");
  if (n >= static_cast<int>(sizeof(buffer)))
    Utils_buffer_overflow(SOURCE, __LINE__, "node_anonymizer_st_build_anonymous");
  return buffer;
}

}  // namespace

// The table pointer is kept and queried on later calls, so the table has to outlive the
// anonymizer.
NodeAnonymizerST::NodeAnonymizerST(VamorEnv* env, const char* default_prefix, size_t memoization_size,
                                   SymbTable_ptr table)
    : NodeAnonymizerDot(env, default_prefix, memoization_size), table_(table) {}

// An identifier that denotes nothing in the table comes back unchanged. The others are looked up
// by resolved name, so two spellings of one symbol share an entry.
node_ptr NodeAnonymizerST::translate(node_ptr id, const char* prefix) {
  ResolvedSymbol rs;
  ResolvedSymbol_resolve(&rs, table_, id, nullptr);
  if (ResolvedSymbol_is_undefined(&rs)) return id;
  node_ptr q = normalize(ResolvedSymbol_get_resolved_name(&rs));
  node_ptr known = BiMap_get(map(), q);
  if (known != nullptr) return known;
  return fresh_anonymous(q, prefix);
}

// A non-empty prefix selects the naming of the base class; null or empty selects the scheme below.
// The id must then be a declared symbol of one of the categories tested here.
std::string NodeAnonymizerST::build_anonymous(node_ptr id, const char* prefix) {
  if (prefix != nullptr && *prefix != '\0') return NodeAnonymizerDot::build_anonymous(id, prefix);
  SymbTable_ptr st = table_;
  if (SymbTable_is_symbol_var(st, id)) {
    // A variable that is neither input nor frozen counts as a state variable.
    const char kind = SymbTable_is_symbol_input_var(st, id) ? 'i' : SymbTable_is_symbol_frozen_var(st, id) ? 'f' : 's';
    SymbType_ptr t = SymbTable_get_var_type(st, id);
    // The counter is shared by the three kinds of variable and by all widths: a state word[8]
    // followed by an input word[4] gives sw8_0 and iw4_1.
    if (SymbType_is_word(t)) return bounded("%cw%d_%d", kind, SymbType_get_word_width(t), words_++);
    if (SymbType_is_boolean(t)) return bounded("%cb_%d", kind, booleans_++);
    if (SymbType_is_enum(t)) return bounded("%cs_%d", kind, enums_++);
    if (SymbType_is_integer(t) || SymbType_is_real(t)) return bounded("%ci_%d", kind, integers_++);
    if (SymbType_is_wordarray(t)) return bounded("%cwa_%d", kind, word_arrays_++);
    ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env(), ENV_ERROR_MANAGER)),
                          "Unknown type for obfuscation.");
  }
  if (SymbTable_is_symbol_constant(st, id)) return bounded("c_%d", constants_++);
  if (SymbTable_is_symbol_variable_array(st, id)) return bounded("a%d", variable_arrays_++);
  if (SymbTable_is_symbol_define(st, id)) {
    // A define has no declared type, so its body is type checked in the context it was written in.
    SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), SymbTable_get_define_body(st, id),
                                                     SymbTable_get_define_context(st, id));
    // Word defines carry their width and draw on the same counter as the other defines: a boolean
    // define followed by a word[16] one gives db_0 and dw16_1.
    if (SymbType_is_word(t)) return bounded("d%s%d_%d", "w", SymbType_get_word_width(t), defines_++);
    const char* code = SymbType_is_boolean(t)                          ? "b"
                       : SymbType_is_enum(t)                           ? "s"
                       : SymbType_is_integer(t) || SymbType_is_real(t) ? "i"
                       : SymbType_is_wordarray(t)                      ? "wa"
                       : SymbType_is_array(t)                          ? "a"
                                                                       : "u";
    return bounded("d%s_%d", code, defines_++);
  }
  if (SymbTable_is_symbol_array_define(st, id)) return bounded("m%d", array_defines_++);
  if (SymbTable_is_symbol_function(st, id)) return bounded("f_%d", functions_++);
  printf("Unsupported symbol category");
  UTILS_UNREACHABLE_IN(SOURCE, "node_anonymizer_st_build_anonymous");
}

NodeAnonymizerST_ptr NodeAnonymizerST_create(VamorEnv* env, const char* default_prefix, size_t memoization_size,
                                             SymbTable_ptr table) {
  return new NodeAnonymizerST(env, default_prefix, memoization_size, table);
}

void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self) { delete self; }
