// The SMT encoder's life cycle, its layers and its variable declarations:
// which variables of a layer become solver constants, under which names and
// types, and at which time steps.
#include "addons/drevlin/enc/DrevEnc.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "addons/drevlin/enc/drevEncInt.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/utils/array.h"

// ------------------------------------------------------------- shared helpers

node_ptr drev_enc_number(const DrevEnc* self, int value) {
  // Goes through the node manager's find, so that ATTIME keys built on the same step number can be
  // looked up again in var_index.
  return NodeMgr_find_node(drev_enc_nodes(self), NUMBER, NODE_FROM_INT(value), nullptr);
}

// The printer hands over a malloc'ed string; it is copied and freed here, so callers have nothing
// to release. A null result becomes an empty string.
std::string drev_enc_sprint(const DrevEnc* self, node_ptr n) {
  char* text = MasterPrinter_sprint_node(drev_enc_printer(self), n);
  std::string result = text != nullptr ? text : "";
  free(text);
  return result;
}

// For messages and logs: a null term gives "<null>" instead of being passed to the solver. The
// text belongs to the solver's allocator and goes back through drev_free, not free.
std::string drev_enc_term_text(drev_term t) {
  if (DREV_ERROR_TERM(t)) return "<null>";
  char* text = drev_term_repr(t);
  std::string result = text != nullptr ? text : "";
  drev_free(text);
  return result;
}

namespace {

// Formats in two passes: the first only measures, the second writes. The measuring pass uses up
// its va_list, hence the copy. The +1 leaves room for the terminator, which lands on the string's
// own. A failed or empty measurement gives an empty string.
std::string vformat(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  return text;
}

}  // namespace

// Does not return: the error leaves as an exception, and callers with a result type rely on that
// by having no return after the call. The finished text is passed through "%s" so that a percent
// sign in a variable name or solver message is not read as a format.
void drev_enc_error(const DrevEnc* self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  ErrorMgr_report_error(drev_enc_errors(self), "%s", text.c_str());
}

void drev_enc_error_with_node(const DrevEnc* self, const char* text, node_ptr expr) {
  ErrorMgr_report_error_with_node(drev_enc_errors(self), expr, "%s", text);
}

// Same path as drev_enc_error, but reported as an internal error, for states that the input model
// should not be able to cause.
void drev_enc_internal_error(const DrevEnc* self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  ErrorMgr_internal_error(drev_enc_errors(self), "%s", text.c_str());
}

// -------------------------------------------------------------------- types

drev_type drev_enc_symb_type_to_drev_type(const DrevEnc* self, SymbType_ptr type) {
  // Maps a symbol table type to a solver type through the numeric codes of drev_compat: 0 Boolean,
  // 2 integer, 3 real or continuous, and width + 5 for words, so a word of width 8 is asked for as
  // code 13. Arrays recurse into their element type, and anything unsupported ends in an error.
  // Callers also use it just to test whether a type can be taken.
  drev_env env = self->solver_env;
  if (SymbType_is_boolean(type)) return drev_compat_type_from_code(env, 0);
  if (SymbType_is_integer(type)) return drev_compat_type_from_code(env, 2);
  if (SymbType_is_real(type) || SymbType_is_continuous(type)) return drev_compat_type_from_code(env, 3);
  if (SymbType_is_word(type)) return drev_compat_type_from_code(env, SymbType_get_word_width(type) + 5);
  if (SymbType_is_wordarray(type)) {
    // The index of a word array is itself a word, as wide as the address: an address width of 4
    // gives index code 9. Integer arrays below use the integer type as index instead.
    drev_type index = drev_compat_type_from_code(env, SymbType_get_wordarray_awidth(type) + 5);
    drev_type element = drev_enc_symb_type_to_drev_type(self, SymbType_get_wordarray_subtype(type));
    return drev_get_array_type(env, index, element);
  }
  if (SymbType_is_intarray(type)) {
    drev_type element = drev_enc_symb_type_to_drev_type(self, SymbType_get_intarray_subtype(type));
    return drev_get_array_type(env, drev_compat_type_from_code(env, 2), element);
  }
  // The text is copied and freed before the error is raised, since nothing after that call runs.
  char* text = SymbType_sprint(type, drev_enc_printer(self));
  const std::string shown = text != nullptr ? text : "?";
  free(text);
  drev_enc_error(self, "Wrong type, or not supported type: %s", shown.c_str());
}

drev_type drev_enc_type_node_to_drev_type(const DrevEnc* self, node_ptr type) {
  // The counterpart of the function above for types given as parse nodes, with the same codes. A
  // null node, or a word or word array whose width is not a NUMBER node, falls through to the
  // error at the end.
  drev_env env = self->solver_env;
  switch (type != nullptr ? node_get_type(type) : 0) {
    case BOOLEAN: return drev_compat_type_from_code(env, 0);
    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      node_ptr width = car(type);
      if (width != nullptr && node_get_type(width) == NUMBER)
        return drev_compat_type_from_code(env, NODE_TO_INT(car(width)) + 5);
      break;
    }
    case INT: return drev_compat_type_from_code(env, 2);
    case REAL:
    case CONTINUOUS: return drev_compat_type_from_code(env, 3);
    case WORDARRAY_TYPE: {
      node_ptr width = car(type);
      if (width != nullptr && node_get_type(width) == NUMBER) {
        drev_type index = drev_compat_type_from_code(env, NODE_TO_INT(car(width)) + 5);
        return drev_get_array_type(env, index, drev_enc_type_node_to_drev_type(self, cdr(type)));
      }
      break;
    }
    case INTARRAY_TYPE:
      return drev_get_array_type(env, drev_compat_type_from_code(env, 2),
                                 drev_enc_type_node_to_drev_type(self, car(type)));
    default: break;
  }
  drev_enc_error_with_node(self, "Wrong type, or not supported type: ", type);
}

node_ptr drev_enc_drev_type_to_type_node(const DrevEnc* self, drev_type type) {
  // Goes back from solver types to type nodes, but not exactly: the solver type keeps no sign, so
  // a signed word returns as UNSIGNED_WORD, and a continuous type returns as REAL.
  NodeMgr* nm = drev_enc_nodes(self);
  drev_env env = self->solver_env;
  size_t width = 0;
  drev_type index{}, element{};
  if (drev_is_bool_type(env, type)) return NodeMgr_find_node(nm, BOOLEAN, nullptr, nullptr);
  if (drev_is_integer_type(env, type)) return NodeMgr_find_node(nm, INT, nullptr, nullptr);
  if (drev_is_rational_type(env, type)) return NodeMgr_find_node(nm, REAL, nullptr, nullptr);
  if (drev_is_bv_type(env, type, &width))
    return NodeMgr_find_node(nm, UNSIGNED_WORD, drev_enc_number(self, static_cast<int>(width)), nullptr);
  if (drev_is_array_type(env, type, &index, &element)) {
    node_ptr el = drev_enc_drev_type_to_type_node(self, element);
    // width is filled in again here, this time with that of the index. An array whose index is not
    // a bit vector is taken for an integer array.
    if (drev_is_bv_type(env, index, &width))
      return NodeMgr_find_node(nm, WORDARRAY_TYPE, drev_enc_number(self, static_cast<int>(width)), el);
    return NodeMgr_find_node(nm, INTARRAY_TYPE, el, nullptr);
  }
  drev_enc_internal_error(self, "%s:%d:%s: unsupported solver type", __FILE__, __LINE__,
                          "drev_enc_drev_type_to_type_node");
}

// -------------------------------------------------------------- life cycle

void drev_enc_reset_det_layer_counter(VamorEnv* env) {
  // The counter is an integer kept directly in the environment's pointer slot, not the address of
  // one. It starts at 1.
  VamorEnv_set_or_replace_value(env, ENV_DREV_ENC_DET_LAYER_NUM, reinterpret_cast<void*>(intptr_t{1}));
}

DrevEnc::DrevEnc(BddEnc* bdd, bool interpolation, bool frozen_ti, const DrevEncConfigEntry* config)
    : BoolEncClient(BaseEnc_get_symb_table(bdd), BoolEncClient_get_bool_enc(bdd)) {
  bool_enc = boolEnc;
  // Every option has to be in the config before drev_create_env, because the solver environment is
  // built from it.
  solver_config = drev_create_config();
  drev_set_option(solver_config, "theory.bv.enabled", "true");
  drev_set_option(solver_config, "model_generation", "true");
  if (const char* trace = drev_enc_get_api_trace_file_name()) {
    drev_set_option(solver_config, "debug.api_call_trace", "1");
    drev_set_option(solver_config, "debug.api_call_trace_filename", trace);
    // the registration serves one encoder
    drev_enc_set_api_trace_file_name(nullptr);
  }
  drev_set_option(solver_config, "theory.la.pure_equality_filtering", "true");
  drev_set_option(solver_config, "preprocessor.simplification", "1");
  if (interpolation) drev_set_option(solver_config, "interpolation", "true");
  // The caller's entries come after the built-in ones. The table may be null and ends at the first
  // entry with a null key.
  for (const DrevEncConfigEntry* e = config; e != nullptr && e->key != nullptr; ++e)
    drev_set_option(solver_config, e->key, e->value);
  solver_env = drev_create_env(solver_config);
  // No solver (its memory ran out, as under a tight limit on the address
  // space): the command fails here, where the encoder would go on without
  // one and crash at its first term.
  if (DREV_ERROR_ENV(solver_env)) {
    // A constructor left by an exception does not run its own destructor, so the config must be
    // released by hand.
    drev_destroy_config(solver_config);
    ErrorMgr_error_out_of_memory(drev_enc_errors(this), 0);
  }
  bdd_enc = bdd;
  // -1 means that no step is declared yet, so that extending to time 0 starts at step 0. The first
  // committed layer raises it to at least 1.
  max_time = -1;
  backtrack_depth = 0;
  encodable_vars = NodeList_create();
  drev_compat_add_theory(solver_env, 0);
  drev_compat_add_theory(solver_env, 5);
  drev_compat_add_theory(solver_env, 3);
  // Four structures describe the declared variables. var_terms and var_keys are parallel arrays;
  // var_index leads from an ATTIME node, and term_index from a term id, to the position in them
  // plus one. The plus one keeps position 0 apart from a failed lookup, which reads as 0.
  var_index = node_new_pointer_assoc();
  term_index = new_assoc();
  var_terms = array_alloc(drev_term, 1);
  var_keys = array_alloc(node_ptr, 1);
  OptsHandler* opts = drev_enc_opts(this);
  // The option's default is on; an environment without the SMT add-on's
  // options keeps that default.
  native_word_support = !OptsHandler_is_option_registered(opts, "drev_native_word_support") ||
                        OptsHandler_get_bool_option_value(opts, "drev_native_word_support");
  if (drev_enc_verbose_ge(this, 5))
    Logger_log(drev_enc_logger(this), "Native word support is %s\n", native_word_support ? "enabled" : "disabled");
  det_layer = nullptr;
  det_layers = Slist_create();
  drev_enc_init_memos(this);
  frozen_time_independent = frozen_ti;
}

DrevEnc::~DrevEnc() {
  SymbTable_ptr st = symbTable;
  // Each determinisation layer leaves this encoder first, then the Boolean encoder, and the symbol
  // table last, as both encoders refer to it by name and the table owns the symbols.
  // encodable_vars must still exist here, because remove_layer edits it.
  while (!Slist_is_empty(det_layers)) {
    SymbLayer_ptr layer = static_cast<SymbLayer_ptr>(Slist_pop(det_layers));
    const char* name = SymbLayer_get_name(layer);
    if (BaseEnc_layer_occurs(this, name)) BaseEnc_remove_layer(this, name);
    if (BaseEnc_layer_occurs(bool_enc, name)) BaseEnc_remove_layer(bool_enc, name);
    SymbTable_remove_layer(st, layer);
  }
  Slist_destroy(det_layers);
  if (det_layer != nullptr) SymbTable_remove_layer(st, det_layer);
  drev_enc_free_memos(this);
  array_free(var_terms);
  array_free(var_keys);
  free_assoc(var_index);
  free_assoc(term_index);
  NodeList_destroy(encodable_vars);
  // The solver environment goes after the tables that hold its terms and before the config it was
  // created from.
  drev_destroy_env(solver_env);
  drev_destroy_config(solver_config);
}

DrevEnc_ptr DrevEnc_create(BddEnc* bdd_enc, bool interpolation, bool frozen_time_independent,
                           const DrevEncConfigEntry* config) {
  return new DrevEnc(bdd_enc, interpolation, frozen_time_independent, config);
}

DrevEnc_ptr DrevEnc_create_default(BddEnc* bdd_enc, bool frozen_time_independent) {
  return DrevEnc_create(bdd_enc, false, frozen_time_independent, nullptr);
}

void DrevEnc_destroy(DrevEnc_ptr self) { delete self; }

DrevEnc_ptr DrevEnc_get_global_encoding(VamorEnv* env) {
  return static_cast<DrevEnc_ptr>(VamorEnv_get_value(env, ENV_DREV_ENC));
}

void DrevEnc_quit_global_encoding(VamorEnv* env) {
  // Takes the encoder out of the environment before deleting it, so the environment does not keep
  // a dangling pointer. Without a global encoder nothing happens.
  if (VamorEnv_has_value(env, ENV_DREV_ENC))
    DrevEnc_destroy(static_cast<DrevEnc_ptr>(VamorEnv_remove_value(env, ENV_DREV_ENC)));
}

drev_env DrevEnc_get_solver_env(const DrevEnc* self) { return self->solver_env; }
BddEnc* DrevEnc_get_bdd_encoding(const DrevEnc* self) { return self->bdd_enc; }
int DrevEnc_get_max_time(const DrevEnc* self) { return self->max_time; }
int DrevEnc_get_backtrack_depth(const DrevEnc* self) { return self->backtrack_depth; }
bool DrevEnc_get_native_word_support(const DrevEnc* self) { return self->native_word_support; }
bool DrevEnc_get_frozen_time_independence(const DrevEnc* self) { return self->frozen_time_independent; }
// Set this before committing layers. Variables already declared keep the form they have, while
// filter_one reads the current value on each call, so remove_layer would compute a different list
// from the one commit_layer added.
void DrevEnc_set_native_word_support(DrevEnc_ptr self, bool enabled) { self->native_word_support = enabled; }
BaseEnc* DrevEnc_as_base_enc(DrevEnc_ptr self) { return self; }

// ------------------------------------------------------------------ layers

NodeList_ptr drev_enc_layer_vars(const DrevEnc*, SymbLayer* layer) {
  // Returns a new list that the caller destroys.
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, KIND_MASK_VARS);
  return SymbLayer_iter_to_list(layer, iter);
}

void drev_enc_add_encodable_vars(DrevEnc_ptr self, NodeList_ptr vars) {
  // Adding without duplicates keeps a variable from being visited twice at each step when the
  // unrolling is extended.
  NodeList_concat_unique(self->encodable_vars, vars);
}

namespace {

/* The solver type of an argument or result of an uninterpreted function: a
   Boolean argument is passed as a word of width 2 to word-valued functions
   and as an integer to the others. */
drev_type function_arg_type(DrevEnc_ptr self, SymbType_ptr type, bool word_result) {
  // 7 is the word code for width 2 (2 + 5), and 2 is the integer code. The other argument types do
  // not depend on the result.
  if (SymbType_is_boolean(type)) return drev_compat_type_from_code(self->solver_env, word_result ? 7 : 2);
  return drev_enc_symb_type_to_drev_type(self, type);
}

void declare_functions(DrevEnc_ptr self, SymbLayer_ptr layer) {
  SymbTable_ptr st = drev_enc_st(self);
  SymbLayerIter iter;
  SYMB_LAYER_FOREACH(layer, iter, KIND_FUNCTION) {
    node_ptr fun = SymbLayer_iter_get_symbol(layer, &iter);
    // a layer committed again keeps the declarations it had: the solver
    // refuses a second declaration of a name
    if (find_assoc(self->function_decls, fun) != nullptr) continue;
    NFunction_ptr type = SymbTable_get_function_type(st, fun);
    if (!NFunction_is_uninterpreted(type))
      StreamMgr_print_error(drev_enc_streams(self), "Interpreted functions not supported yet\n");
    SymbType_ptr result = NFunction_get_return_type(type);
    const bool word_result = SymbType_is_word(result);
    drev_type result_type = drev_enc_symb_type_to_drev_type(self, result);
    std::vector<drev_type> args;
    ListIter_ptr it;
    NodeList_ptr arg_types = NFunction_get_args(type);
    NODE_LIST_FOREACH(arg_types, it) {
      SymbType_ptr a = reinterpret_cast<SymbType_ptr>(NodeList_elem_at(arg_types, it));
      args.push_back(function_arg_type(self, a, word_result));
    }
    const std::string name = drev_enc_sprint(self, fun);
    if (drev_enc_verbose_ge(self, 5))
      Logger_log(drev_enc_logger(self), "DrevEnc: declaring NFunction '%s'\n", name.c_str());
    // The solver is given the plain printed name, without a step suffix: a function has one
    // declaration for all times, unlike a variable.
    drev_decl decl = drev_compat_declare_typed_function(self->solver_env, name.c_str(), result_type,
                                                        static_cast<int>(args.size()), args.data());
    if (DREV_ERROR_DECL(decl))
      drev_enc_error(self, "Cannot declare the function '%s' to the SMT solver: %s", name.c_str(),
                     drev_last_error_message(self->solver_env));
    // The table stores pointers, so the declaration is copied into a heap cell. A null lookup then
    // clearly means "not declared", which the test at the top of the loop depends on.
    drev_decl* cell = static_cast<drev_decl*>(malloc(sizeof(drev_decl)));
    *cell = decl;
    insert_assoc(self->function_decls, fun, cell);
  }
}

}  // namespace

namespace {

/* Destroys a list on every way out (errors return through exceptions). */
struct ListGuard {
  NodeList_ptr list;
  ~ListGuard() { NodeList_destroy(list); }
};

}  // namespace

// Checks the layer, commits it in the base class, declares its variables for every step reached so
// far, and only then lists them as encodable. This keeps the rule that each variable in
// encodable_vars has a term at every step from 0 to max_time.
void DrevEnc::commit_layer(const char* layer_name) {
  if (drev_enc_verbose_ge(this, 5)) Logger_log(drev_enc_logger(this), "DrevEnc committing layer '%s'\n", layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layer_name);
  if (layer == nullptr) drev_enc_error(this, "DrevEnc: no layer named '%s'", layer_name);
  // The guards free both lists even when a type check or a declaration below raises an error.
  ListGuard vars{drev_enc_layer_vars(this, layer)};
  ListGuard encodable{DrevEnc_filter_encodable_vars(this, vars.list)};
  ListIter_ptr it;
  // Every type is converted before anything is recorded, so that a layer
  // with a type the solver cannot take is refused as a whole.
  NODE_LIST_FOREACH(encodable.list, it) {
    // The result is dropped on purpose; the call is made for the error it raises on an unsupported
    // type.
    drev_enc_symb_type_to_drev_type(this, SymbTable_get_var_type(symbTable, NodeList_elem_at(encodable.list, it)));
  }
  BoolEncClient::commit_layer(layer_name);
  if (drev_enc_verbose_ge(this, 5)) {
    Logger* lg = drev_enc_logger(this);
    Logger_log(lg, "DrevEnc Encodable vars: ");
    NODE_LIST_FOREACH(encodable.list, it) {
      Logger_log(lg, "%s ", drev_enc_sprint(this, NodeList_elem_at(encodable.list, it)).c_str());
    }
    Logger_log(lg, "\n");
  }
  // Steps 0 and 1 are the minimum, enough for a current and a next state. For a first layer
  // max_time goes from -1 to 1; a layer added after unrolling to 5 gets steps 0 to 5 at once,
  // since DrevEnc_declare_vars_up_to_time will not go back for it.
  if (max_time < 1) max_time = 1;
  for (int t = 0; t <= max_time; ++t) {
    NODE_LIST_FOREACH(encodable.list, it) { drev_enc_declare_var_at_time(this, NodeList_elem_at(encodable.list, it), t); }
  }
  drev_enc_add_encodable_vars(this, encodable.list);
  declare_functions(this, layer);
}

// Only encodable_vars shrinks: terms already declared stay in the solver and in the index, so
// committing the layer again reuses them. Steps added in the meantime do not include its
// variables.
void DrevEnc::remove_layer(const char* layer_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(symbTable, layer_name);
  if (layer != nullptr) {
    NodeList_ptr vars = drev_enc_layer_vars(this, layer);
    // Filtering has to come before the base class removes the layer, because it asks the Boolean
    // encoder for the bits of the variables.
    NodeList_ptr encodable = DrevEnc_filter_encodable_vars(this, vars);
    NodeList_remove_elems(encodable_vars, encodable, nullptr, nullptr);
    NodeList_destroy(encodable);
    NodeList_destroy(vars);
  }
  BoolEncClient::remove_layer(layer_name);
}

// ---------------------------------------------------------- variables, time

std::string drev_enc_get_var_name_at_time(const DrevEnc* self, node_ptr var, int t) {
  // Builds the solver's name for a variable at a step: x at step 3 becomes x__AT3, while a[1]
  // contains characters outside letters, digits, '_' and '.' and becomes "a[1]__AT3", quotes
  // included.
  std::string name = drev_enc_sprint(self, var);
  bool quote = false;
  for (char& c : name) {
    // A double quote inside the name would end the quoted form early, so it is replaced. The scan
    // goes on after quote is set because later ones must be replaced too.
    if (c == '"') {
      c = ':';
      continue;
    }
    if (!quote) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '.';
      if (!plain) quote = true;
    }
  }
  name += "__AT" + std::to_string(t);
  return quote ? "\"" + name + "\"" : name;
}

node_ptr DrevEnc_make_var_at_time(const DrevEnc* self, node_ptr var, int t) {
  // The pair of variable and step as one node. var_index compares keys by pointer, so this relies
  // on the node manager returning the same node for the same pair.
  return NodeMgr_find_node(drev_enc_nodes(self), ATTIME, var, drev_enc_number(self, t));
}

// Declares the solver constant for a variable at one step and records it in both directions.
// Calling it again for the same pair is harmless and leaves the existing term in place.
void drev_enc_declare_var_at_time(DrevEnc_ptr self, node_ptr var, int t) {
  SymbTable_ptr st = drev_enc_st(self);
  // With time independence on, a frozen variable has a single constant, at step 0. The calls for
  // steps 1, 2 and so on end in the reuse branch below. DrevEnc_get_var_term_at_time must redirect
  // in the same way.
  if (self->frozen_time_independent && SymbTable_is_symbol_frozen_var(st, var)) t = 0;
  node_ptr key = DrevEnc_make_var_at_time(self, var, t);
  if (intptr_t pos = reinterpret_cast<intptr_t>(find_assoc(self->var_index, key))) {
    if (drev_enc_verbose_ge(self, 5)) {
      drev_term term = array_fetch(drev_term, self->var_terms, static_cast<int>(pos - 1));
      Logger_log(drev_enc_logger(self), "DrevEnc: reusing variable '%s' drevlin id=%zu\n",
                 drev_enc_sprint(self, var).c_str(), drev_term_id(term));
    }
    return;
  }
  const std::string name = drev_enc_get_var_name_at_time(self, var, t);
  drev_type type = drev_enc_symb_type_to_drev_type(self, SymbTable_get_var_type(st, var));
  drev_decl decl = drev_compat_declare_function(self->solver_env, name.c_str(), type);
  // A failed declaration is turned into a null term, so the one check below covers both solver
  // calls.
  drev_term term = DREV_ERROR_DECL(decl) ? drev_term{nullptr} : drev_compat_make_variable(self->solver_env, decl);
  if (DREV_ERROR_TERM(term))
    drev_enc_error(self, "Cannot declare the variable '%s' to the SMT solver: %s", name.c_str(),
                   drev_last_error_message(self->solver_env));
  if (drev_enc_verbose_ge(self, 5))
    Logger_log(drev_enc_logger(self), "DrevEnc: declaring variable '%s' (id = %zu)\n", name.c_str(),
               drev_term_id(term));
  // The term and its key must be appended together to share a position. The first variable sits at
  // position 0 and is indexed as 1.
  const int pos = array_n(self->var_terms);
  array_insert_last(drev_term, self->var_terms, term);
  array_insert_last(node_ptr, self->var_keys, key);
  insert_assoc(self->var_index, key, reinterpret_cast<void*>(intptr_t{pos + 1}));
  insert_assoc(self->term_index, reinterpret_cast<void*>(drev_term_id(term)), reinterpret_cast<void*>(intptr_t{pos + 1}));
  if (drev_enc_verbose_ge(self, 5))
    Logger_log(drev_enc_logger(self), "DrevEnc: added variable '%s' drevlin id=%zu\n",
               drev_enc_sprint(self, var).c_str(), drev_term_id(term));
}

void DrevEnc_declare_vars_up_to_time(DrevEnc_ptr self, int k) {
  // Only the missing steps are declared: with max_time 1 and k 4 these are 2, 3 and 4, and a k not
  // above max_time changes nothing. max_time is raised after the loop, so an error halfway leaves
  // it as it was, and a retry reuses what was declared.
  for (int t = self->max_time + 1; t <= k; ++t) {
    ListIter_ptr it;
    NODE_LIST_FOREACH(self->encodable_vars, it) {
      drev_enc_declare_var_at_time(self, NodeList_elem_at(self->encodable_vars, it), t);
    }
  }
  if (k > self->max_time) self->max_time = k;
}

// Only looks up, never declares: a step or variable not declared yet gives a null term, which the
// caller has to test with DREV_ERROR_TERM.
drev_term DrevEnc_get_var_term_at_time(const DrevEnc* self, node_ptr var, int t) {
  if (self->frozen_time_independent && SymbTable_is_symbol_frozen_var(drev_enc_st(self), var)) t = 0;
  node_ptr key = DrevEnc_make_var_at_time(self, var, t);
  const intptr_t pos = reinterpret_cast<intptr_t>(find_assoc(self->var_index, key));
  if (pos == 0) return drev_term{nullptr};
  return array_fetch(drev_term, self->var_terms, static_cast<int>(pos - 1));
}

// The reverse lookup, by term id. A null term, or one that is not a declared variable, such as a
// compound expression, gives a null variable and time -1. A frozen variable under time
// independence reports time 0.
void DrevEnc_term_to_var_at_time(const DrevEnc* self, drev_term term, node_ptr* var, int* time) {
  *var = nullptr;
  *time = -1;
  if (DREV_ERROR_TERM(term)) return;
  const intptr_t pos = reinterpret_cast<intptr_t>(find_assoc(self->term_index, reinterpret_cast<void*>(drev_term_id(term))));
  if (pos == 0) return;
  // The key is ATTIME(var, NUMBER t): the variable is on its left, and the step is inside the
  // number node on its right.
  node_ptr key = array_fetch(node_ptr, self->var_keys, static_cast<int>(pos - 1));
  *var = car(key);
  *time = NODE_TO_INT(car(cdr(key)));
}

namespace {

void append_bits(DrevEnc_ptr self, NodeList_ptr result, node_ptr var) {
  // The returned list is a temporary that must be destroyed; its bits are added without
  // duplicates.
  NodeList_ptr bits = BoolEnc_get_var_bits(self->bool_enc, var);
  NodeList_concat_unique(result, bits);
  NodeList_destroy(bits);
}

// Decides in which form one variable reaches the solver: as itself, as its Boolean bits, or not at
// all. The order of the tests matters, since bits of native words must be dropped before the
// general cases would accept them.
void filter_one(DrevEnc_ptr self, NodeList_ptr result, node_ptr var) {
  if (NodeList_belongs_to(result, var)) return;
  SymbTable_ptr st = drev_enc_st(self);
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  // arrays a..b are flattened into their element variables elsewhere
  if (SymbType_is_array(type)) return;
  // When words are native, the word itself is declared, and its bits would be a second,
  // unconnected copy of the same value. Bits of other scalar variables pass on.
  if (self->native_word_support && BoolEnc_is_var_bit(var)) {
    node_ptr scalar = BoolEnc_get_scalar_var_from_bit(var);
    if (SymbTable_is_symbol_var(st, scalar) && SymbType_is_word(SymbTable_get_var_type(st, scalar))) return;
  }
  // A word of width 8 adds one variable with native support and its bits without it.
  if (SymbType_is_word(type)) {
    if (self->native_word_support)
      NodeList_append(result, var);
    else
      append_bits(self, result, var);
    return;
  }
  // Numbers without bounds and arrays have no finite bit encoding, and variables the Boolean
  // encoder does not treat as scalar need none, so they go in unchanged. What is left are finite
  // scalars, which are replaced by their bits.
  if (SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type) ||
      !BoolEnc_is_var_scalar(self->bool_enc, var)) {
    NodeList_append(result, var);
    return;
  }
  append_bits(self, result, var);
}

}  // namespace

// The result has no duplicates, keeps the order in which variables are first met, and belongs to
// the caller.
NodeList_ptr DrevEnc_filter_encodable_vars(DrevEnc_ptr self, NodeList_ptr vars) {
  NodeList_ptr result = NodeList_create();
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) { filter_one(self, result, NodeList_elem_at(vars, it)); }
  return result;
}

NodeList_ptr DrevEnc_filter_encodable_vars_iter(DrevEnc_ptr self, SymbTableIter* iter) {
  SymbTable_ptr st = drev_enc_st(self);
  NodeList_ptr result = NodeList_create();
  // Advances the caller's own iterator to its end, so it cannot be used for a second pass without
  // being set up again.
  for (; !SymbTable_iter_is_end(st, iter); SymbTable_iter_next(st, iter))
    filter_one(self, result, SymbTable_iter_get_symbol(st, iter));
  return result;
}
