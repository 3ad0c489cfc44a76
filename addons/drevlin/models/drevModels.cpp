// Models of the solver as values, assignments and traces.
//
// A variable that the Boolean encoder encodes by bits (enumerations, and
// words unless the encoder has native word support) has no solver constant
// of its own: its value is rebuilt from the model values of its bits. Every
// other variable is read from the model value of its constant at the time.
#include "addons/drevlin/models/drevModels.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "addons/drevlin/enc/drev_compat.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/WordNumber.h"
#include "core/node/node_types.h"
#include "core/node/normalizers/normalizers.h"
#include "core/parser/parser.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "addons/drevlin/models/drevModels";

// The cast is unchecked, so T has to be the type stored under key.
template <typename T>
T* env_value(DrevEnc_ptr enc, const char* key) {
  return static_cast<T*>(VamorEnv_get_value(enc->environment(), key));
}
ExprMgr* expr_mgr(DrevEnc_ptr enc) { return env_value<ExprMgr>(enc, ENV_EXPR_MANAGER); }
ErrorMgr* error_mgr(DrevEnc_ptr enc) { return env_value<ErrorMgr>(enc, ENV_ERROR_MANAGER); }
StreamMgr* streams(DrevEnc_ptr enc) { return env_value<StreamMgr>(enc, ENV_STREAM_MANAGER); }
SymbTable* symb_table(DrevEnc_ptr enc) { return BaseEnc_get_symb_table(enc); }
BoolEnc* bool_enc(DrevEnc_ptr enc) { return BoolEncClient_get_bool_enc(enc); }

/* Whether the value of `var` comes from its bits: a finite scalar of the
   Boolean encoder, unless it is a word the solver knows natively. */
bool decoded_from_bits(DrevEnc_ptr enc, node_ptr var, bool words_too) {
  SymbTable* st = symb_table(enc);
  // Variables with an infinite domain and those that are not scalars of the Boolean encoder are
  // read from their own constant.
  if (!SymbTable_is_var_finite(st, var) || !BoolEnc_is_var_scalar(bool_enc(enc), var)) return false;
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  // With native support a word is read from its own constant. Passing words_too as false would do
  // the same without that support; the callers here pass true.
  if (SymbType_is_word(type) && (DrevEnc_get_native_word_support(enc) || !words_too)) return false;
  return true;
}

/* The model value of var at t; a null term, after the solver's message on
   the error stream, when the variable has no term or no value. */
drev_term model_value(DrevEnc_ptr enc, node_ptr var, int t) {
  drev_term term = DrevEnc_get_var_term_at_time(enc, var, t);
  drev_term value{};
  // The model is asked only about a term that exists; otherwise value stays the null term and the
  // shared failure path below handles both cases.
  if (!DREV_ERROR_TERM(term)) value = drev_get_model_value(DrevEnc_get_solver_env(enc), term);
  if (DREV_ERROR_TERM(term) || DREV_ERROR_TERM(value)) {
    drev_compat_print_last_error(DrevEnc_get_solver_env(enc), StreamMgr_get_error_stream(streams(enc)));
    // Not fatal for the callers: drev_model_extract_var_assign turns a null term into a default of
    // the variable's type.
    return drev_term{};
  }
  return value;
}

/* The value of a bit-encoded variable at t from its bits' values. */
node_ptr value_from_bits(DrevEnc_ptr enc, BitValues* values, int t) {
  // Clears what an earlier time left behind, since drev_fill_trace_strided passes the same object
  // for every step.
  BitValues_reset(values);
  NodeList_ptr bits = BitValues_get_bits(values);
  for (ListIter_ptr it = NodeList_first_iter(bits); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr bit = NodeList_elem_at(bits, it);
    // Bits are Boolean, so a bit without a model value comes back as FALSE and the decoding still
    // gets a value for each bit.
    node_ptr v = drev_model_extract_var_assign(enc, bit, model_value(enc, bit, t));
    BitValues_set_from_expr(values, BoolEnc_get_index_from_bit(bit), v);
  }
  return BoolEnc_get_value_from_var_bits(bool_enc(enc), values);
}

node_ptr value_at(DrevEnc_ptr enc, node_ptr var, int t, bool words_from_bits) {
  // next(x) at time t is x at time t + 1, so next(x) asked at 0 is read from the constant of x at
  // time 1.
  if (node_get_type(var) == NEXT) {
    var = car(var);
    ++t;
  }
  if (decoded_from_bits(enc, var, words_from_bits)) {
    // Made for this single read; the trace filling, which reads a variable at many times, keeps
    // its own set instead.
    BitValues* values = BitValues_create(bool_enc(enc), var);
    node_ptr v = value_from_bits(enc, values, t);
    BitValues_destroy(values);
    return v;
  }
  return drev_model_extract_var_assign(enc, var, model_value(enc, var, t));
}

// The WordNumber pointer itself is stored as the node's left child, which is why the word case
// below can read it back with car.
node_ptr word_node(DrevEnc_ptr enc, bool is_signed, WordNumber_ptr w) {
  return NodeMgr_find_node(ExprMgr_get_node_manager(expr_mgr(enc)), is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(w), nullptr);
}

/* The term's text, freed by the caller with drev_free. */
struct TermText {
  // The text can be null, so users test it before reading it.
  explicit TermText(drev_term t) : text(drev_term_repr(t)) {}
  ~TermText() { drev_free(text); }
  // A copy would free the same text a second time.
  TermText(const TermText&) = delete;
  TermText& operator=(const TermText&) = delete;
  char* text;
};

/* An integer text of the solver ("-3" or "(- 3)") as the framework's
   number: the parser reads the negative forms as a unary minus. */
node_ptr integer_value(DrevEnc_ptr enc, const char* text) {
  VamorEnv* env = enc->environment();
  int n = 0;
  // A return of 0 means the whole text was converted. Other texts, such as "(- 3)", go through the
  // parser.
  if (Utils_str_to_int(text, &n) == 0) return ExprMgr_number(expr_mgr(enc), n);
  node_ptr parsed = nullptr;
  if (Parser_read_simple_expr_from_string(env, text, &parsed) != 0 || parsed == nullptr)
    ErrorMgr_internal_error(error_mgr(enc), "Unexpected error in model conversion");
  MasterNormalizer_ptr norm = env_value<MasterNormalizer>(enc, ENV_NODE_NORMALIZER);
  node_ptr e = MasterNormalizer_normalize_node(norm, parsed);
  // The parsed expression can sit inside wrappers: SIMPWFF keeps it on the left, CONTEXT keeps it
  // on the right. They are peeled from the outside in, so this order matters.
  if (node_get_type(e) == SIMPWFF) e = car(e);
  if (node_get_type(e) == CONTEXT) e = cdr(e);
  // Folds a unary minus over 3 into the single number -3, the same form the direct conversion
  // gives. Any other shape is returned as normalised.
  if (node_get_type(e) == UMINUS && car(e) != nullptr && node_get_type(car(e)) == NUMBER)
    e = ExprMgr_number(expr_mgr(enc), -NODE_TO_INT(car(car(e))));
  return e;
}

}  // namespace

/* ------------------------------------------------------------------ values */

node_ptr drev_model_extract_var_assign(DrevEnc_ptr enc, node_ptr var, drev_term value) {
  ExprMgr* m = expr_mgr(enc);
  drev_env solver = DrevEnc_get_solver_env(enc);
  SymbType_ptr type = SymbTable_get_var_type(symb_table(enc), var);
  // A null term stands for a variable the model says nothing about. It yields FALSE, 0, 0.0 or a
  // zero word by type, and null for arrays.
  const bool absent = DREV_ERROR_TERM(value);
  // A variable without a type is mapped to SYMB_TYPE_NONE and ends in the default branch together
  // with the types not handled here.
  switch (type == nullptr ? SYMB_TYPE_NONE : SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: {
      if (absent) return ExprMgr_false(m);
      // The solver may give a Boolean as a number: text "0" becomes FALSE and any other integer
      // TRUE. Text that is no integer is an internal error.
      if (drev_term_is_number(solver, value)) {
        TermText text(value);
        int n = 0;
        if (text.text == nullptr || Utils_str_to_int(text.text, &n) != 0)
          ErrorMgr_internal_error(error_mgr(enc), "Unexpected error in model conversion");
        return n != 0 ? ExprMgr_true(m) : ExprMgr_false(m);
      }
      if (drev_term_is_true(solver, value)) return ExprMgr_true(m);
      if (drev_term_is_false(solver, value)) return ExprMgr_false(m);
      UTILS_UNREACHABLE_IN(kSource, "drev_model_extract_var_assign");
    }
    case SYMB_TYPE_INTEGER: {
      if (absent) return ExprMgr_number(m, 0);
      TermText text(value);
      if (text.text == nullptr) ErrorMgr_internal_error(error_mgr(enc), "Unexpected error in model conversion");
      return integer_value(enc, text.text);
    }
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS: {
      if (!absent) return DrevEnc_term_to_expr(enc, value);
      UStringMgr* strings = env_value<UStringMgr>(enc, ENV_STRING_MGR);
      // A real constant is a node whose left child is its text, taken from the string manager.
      return NodeMgr_find_node(ExprMgr_get_node_manager(m), NUMBER_REAL,
                               reinterpret_cast<node_ptr>(ustring_mgr_string_alloc(strings, "0.0")), nullptr);
    }
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      const bool is_signed = SymbType_get_tag(type) == SYMB_TYPE_SIGNED_WORD;
      if (absent) {
        WordNumberMgr_ptr words = env_value<WordNumberMgr>(enc, ENV_WORD_NUMBER_MGR);
        // The zero is built with the declared width, so the default has the same word type as the
        // variable.
        return word_node(enc, is_signed,
                         WordNumberMgr_integer_to_word_number(words, 0, SymbType_get_word_width(type)));
      }
      TermText text(value);
      node_ptr w = text.text != nullptr ? drev_term_repr_bv(enc->environment(), text.text) : nullptr;
      if (w == nullptr)
        ErrorMgr_internal_error(error_mgr(enc), "failed conversion from term: %s", text.text != nullptr ? text.text : "");
      // Only the WordNumber is taken from the converted node; the sign comes from the variable's
      // declared type.
      return word_node(enc, is_signed, reinterpret_cast<WordNumber_ptr>(car(w)));
    }
    case SYMB_TYPE_WORDARRAY:
    // Arrays have no default value here, so callers must expect null; the trace filling leaves
    // such a variable unassigned in that step.
    case SYMB_TYPE_INTARRAY: return absent ? nullptr : DrevEnc_term_to_expr(enc, value);
    default: UTILS_UNREACHABLE_IN(kSource, "drev_model_extract_var_assign");
  }
}

node_ptr drev_bmc_model_value_at(DrevEnc_ptr enc, node_ptr var, int t) {
  /* words without native support have no constant of their own, so they
     too are read from their bits */
  return value_at(enc, var, t, true);
}

// Builds the conjunction of variable = value at time 0. With x being 0 and then 1, the list x,
// next(x) gives x = 0 & next(x) = 1. An empty list gives TRUE.
node_ptr drev_model_get_assignment(DrevEnc_ptr enc, NodeList_ptr vars) {
  ExprMgr* m = expr_mgr(enc);
  SymbTable* st = symb_table(enc);
  node_ptr result = ExprMgr_true(m);
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr x = NodeList_elem_at(vars, it);
    // Read while x may still be a next() node, because value_at uses that to choose time 1.
    node_ptr v = value_at(enc, x, 0, true);
    if (node_get_type(x) == NEXT) x = ExprMgr_next(m, car(x), st);
    result = ExprMgr_and(m, result, ExprMgr_equal(m, x, v, st));
  }
  return result;
}

/* ------------------------------------------------------------------ traces */

Trace_ptr Drev_fill_trace_from_drev_model(DrevEnc_ptr enc, int k, Trace_ptr trace) {
  // With stride 1 and offset 0, the states and inputs of a step are read at the same solver time.
  return drev_fill_trace_strided(enc, k, trace, 1, 0, "Drev_fill_trace_from_drev_model");
}

// Step s reads its states at time stride * s and its inputs input_offset later. With k = 2, stride
// 2 and offset 1, states come from times 0, 2, 4 and inputs from 1, 3, 5. The caller's name is
// used only in the error message.
Trace_ptr drev_fill_trace_strided(DrevEnc_ptr enc, int k, Trace_ptr trace, int stride, int input_offset,
                                  const char* caller) {
  SymbTable* st = symb_table(enc);
  if (k < 0)
    ErrorMgr_internal_error(error_mgr(enc), "%s:%d:%s: Negative counter-example length not allowed (%d)", kSource,
                            __LINE__, caller, k);
  std::vector<node_ptr> vars;
  NodeList_ptr symbols = Trace_get_symbols(trace);
  for (ListIter_ptr it = NodeList_first_iter(symbols); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr s = NodeList_elem_at(symbols, it);
    // Defines among the symbols are left out, since only variables are read from the model.
    if (SymbTable_is_symbol_var(st, s)) vars.push_back(s);
  }
  // The latest time the loop can ask for, 5 in the example above. Declaring up to it first means
  // the lookups do not meet an undeclared time.
  const int last_time = stride * k + input_offset;
  if (last_time > DrevEnc_get_max_time(enc)) DrevEnc_declare_vars_up_to_time(enc, last_time);

  // The trace must already have its first step. With the k steps appended below, steps has indices
  // 0 to k, one per state.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= k; ++t) steps.push_back(Trace_append_step(trace));

  /* one set of bit values per bit-decoded variable, reused at every time */
  std::vector<BitValues*> bits(vars.size(), nullptr);
  for (size_t i = 0; i < vars.size(); ++i)
    if (decoded_from_bits(enc, vars[i], true)) bits[i] = BitValues_create(bool_enc(enc), vars[i]);

  for (int step = 0; step <= k; ++step) {
    for (size_t i = 0; i < vars.size(); ++i) {
      node_ptr x = vars[i];
      const bool input = SymbTable_is_symbol_input_var(st, x);
      const int t = stride * step + (input ? input_offset : 0);
      node_ptr value;
      if (bits[i] == nullptr) {
        /* bits of bit-encoded variables show through their variable */
        if (BoolEnc_is_var_bit(x)) continue;
        value = drev_model_extract_var_assign(enc, x, model_value(enc, x, t));
      } else {
        value = value_from_bits(enc, bits[i], t);
      }
      // A trace keeps an input in the step it leads into, so the input read at step 0 is stored in
      // step 1. The input read at step k would belong to step k + 1 and is dropped by the check
      // below.
      const int s = input ? step + 1 : step;
      if (s <= k && value != nullptr) Trace_step_put_value(trace, steps[static_cast<size_t>(s)], x, value);
    }
  }
  // Entries of variables read from their own constant were left null.
  for (BitValues* b : bits)
    if (b != nullptr) BitValues_destroy(b);
  return trace;
}

// The new trace is handed to the caller. The two functions below pass it on to the trace manager,
// while the partial executor keeps it or destroys it itself.
Trace_ptr Drev_create_trace_from_drev_model(DrevEnc_ptr enc, NodeList_ptr symbols, TraceType type,
                                            const char* description, int k) {
  Trace_ptr trace = Trace_create(symb_table(enc), description, type, symbols, false);
  return Drev_fill_trace_from_drev_model(enc, k, trace);
}

// Uses the machine's full symbol list, and returns the trace manager's result for the
// registration.
int drev_bmc_register_trace(SexpFsm* fsm, DrevEnc_ptr enc, TraceType type, const char* description, int k) {
  Trace_ptr trace = Drev_create_trace_from_drev_model(enc, SexpFsm_get_symbols_list(fsm), type, description, k);
  return TraceMgr_register_trace(TraceMgr_from_env(enc->environment()), trace);
}

Trace_ptr drev_bmc_print_counterexample(DrevEnc_ptr enc, int k) {
  TraceMgr_ptr mgr = TraceMgr_from_env(enc->environment());
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(enc);
  array_t* layers = array_alloc(const char*, static_cast<int>(names.size()));
  for (const char* name : names) {
    // The manager has to know the layers before it is given a trace over their variables; the test
    // avoids registering a layer twice.
    if (!TraceMgr_is_layer_registered(mgr, name)) TraceMgr_register_layer(mgr, name);
    array_insert_last(const char*, layers, name);
  }
  // The list holds only state and frozen variables, so inputs do not appear in this
  // counterexample.
  NodeList_ptr vars = SymbTable_get_layers_state_frozen_vars(symb_table(enc), layers);
  array_free(layers);
  Trace_ptr trace = Drev_create_trace_from_drev_model(enc, vars, TRACE_TYPE_CNTEXAMPLE, "DREV BMC Counterexample", k);
  // The list is needed only while the trace is created and filled.
  NodeList_destroy(vars);
  StreamMgr_print_output(streams(enc), "-- as demonstrated by the following execution sequence\n");
  // Registration comes before the plugin call, so the manager already holds the trace when the
  // plugin runs. The pointer returned afterwards refers to that registered trace.
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  return trace;
}

/* --------------------------------------------------------- model enumeration */

namespace {

// Travels through the solver's untyped user argument. It lives on the stack of enumerate, so it is
// valid only while drev_all_sat runs.
struct EnumerationContext {
  DrevEnc_ptr enc;
  bool timed;
  DrevModelCallback callback;
  void* data;
};

// Turns one model into a list of expressions for the caller's function. The list is destroyed
// right after the call, so a callback that wants to keep it must copy it.
int enumeration_callback(drev_term* model, int size, void* user) {
  auto* ctx = static_cast<EnumerationContext*>(user);
  NodeList_ptr list = NodeList_create();
  // Runs backwards, so the list holds the literals in the reverse of the solver's order: 2, 1, 0
  // for a model of three.
  for (int i = size - 1; i >= 0; --i)
    NodeList_append(list, ctx->timed ? DrevEnc_term_to_expr(ctx->enc, model[i])
                                     : DrevEnc_term_to_expr_untimed(ctx->enc, model[i]));
  // The callback's answer goes back to the solver unchanged.
  const int result = ctx->callback(list, ctx->data);
  NodeList_destroy(list);
  return result;
}

// Converts the members of the set to terms and lets the solver enumerate over them. An empty set
// is passed as a null pointer with size 0, and the solver's answer is returned as it is.
int enumerate(DrevEnc_ptr enc, Set_t important, DrevModelCallback callback, void* data, bool timed) {
  std::vector<drev_term> terms;
  for (Set_Iterator_t it = Set_get_first(important); !Set_iter_is_end(it); it = Set_iter_next(it))
    terms.push_back(DrevEnc_expr_to_term(enc, Set_iter_get_member(it)));
  EnumerationContext ctx{enc, timed, callback, data};
  return drev_all_sat(DrevEnc_get_solver_env(enc), terms.empty() ? nullptr : terms.data(), terms.size(),
                      enumeration_callback, &ctx);
}

/* The variables whose terms take part in an enumeration: encodable,
   Boolean (bits included) and no words, since the enumeration projects on
   Boolean literals. */
std::vector<node_ptr> enumerable_vars(DrevEnc_ptr enc, NodeList_ptr vars) {
  std::vector<node_ptr> result;
  // A null list is accepted and treated like an empty one.
  if (vars == nullptr || NodeList_is_empty(vars)) return result;
  SymbTable* st = symb_table(enc);
  NodeList_ptr encodable = DrevEnc_filter_encodable_vars(enc, vars);
  for (ListIter_ptr it = NodeList_first_iter(encodable); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(encodable, it);
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    // Words are dropped here even when the solver knows them natively.
    if (type != nullptr && SymbType_is_word(type)) continue;
    result.push_back(v);
  }
  NodeList_destroy(encodable);
  return result;
}

/* The variable and time of a model literal (a constant or its negation);
   null for a term that is no declared constant. */
node_ptr literal_var(DrevEnc_ptr enc, drev_term lit, bool* negated, int* time) {
  *negated = drev_term_is_not(DrevEnc_get_solver_env(enc), lit) != 0;
  // For the negation of x at time 1, the lookup is done on the argument: the result is x with time
  // 1 and negated set.
  if (*negated) lit = drev_term_get_arg(lit, 0);
  // Stays null if the lookup finds no variable, which the callers take as a literal to skip.
  node_ptr var = nullptr;
  DrevEnc_term_to_var_at_time(enc, lit, &var, time);
  return var;
}

// result is an owned handle that starts as FALSE and grows by one cube per model.
struct BddContext {
  DrevEnc_ptr enc;
  bdd_handle result;
};

/* Adds the conjunction of the model's literals; a literal at time 1 stands
   for next(variable). */
int bdd_callback(drev_term* model, int size, void* user) {
  auto* ctx = static_cast<BddContext*>(user);
  DrevEnc_ptr enc = ctx->enc;
  BddEnc* bdd_enc = DrevEnc_get_bdd_encoding(enc);
  DdManager* dd = BddEnc_get_dd_manager(bdd_enc);
  ExprMgr* m = expr_mgr(enc);
  // Starts as TRUE, the neutral value of a conjunction. A model made of x at time 0 and the
  // negation of y at time 1 ends as x & !next(y).
  bdd_handle cube = bdd_true(dd);
  for (int i = size - 1; i >= 0; --i) {
    bool negated = false;
    int time = -1;
    node_ptr var = literal_var(enc, model[i], &negated, &time);
    if (var == nullptr) continue;
    node_ptr e = time == 1 ? ExprMgr_next(m, var, symb_table(enc)) : var;
    bdd_handle b = BddEnc_expr_to_bdd(bdd_enc, e, nullptr);
    if (negated) {
      // The negation is a new handle, so the old one is released before b is replaced; b then
      // holds exactly one handle to free.
      bdd_handle nb = bdd_not(dd, b);
      bdd_free(dd, b);
      b = nb;
    }
    bdd_and_accumulate(dd, &cube, b);
    bdd_free(dd, b);
  }
  // The cube is merged into the union first and released afterwards.
  bdd_or_accumulate(dd, &ctx->result, cube);
  bdd_free(dd, cube);
  // Returning 1 lets the enumeration go on, so the union also covers the later models.
  return 1;
}

// The caller owns the returned handle. If no model is reported, it is the initial FALSE.
bdd_handle bdd_of_models(DrevEnc_ptr enc, std::vector<drev_term>& terms) {
  DdManager* dd = BddEnc_get_dd_manager(DrevEnc_get_bdd_encoding(enc));
  BddContext ctx{enc, bdd_false(dd)};
  const int answer = drev_all_sat(DrevEnc_get_solver_env(enc), terms.empty() ? nullptr : terms.data(), terms.size(),
                                  bdd_callback, &ctx);
  // -2 is taken to mean that every assignment to the terms is a model, so the collected union is
  // released and TRUE is returned in its place.
  if (answer == -2) {
    bdd_free(dd, ctx.result);
    return bdd_true(dd);
  }
  return ctx.result;
}

}  // namespace

// Literals reach the callback through the untimed conversion; a callback that has to tell times
// apart needs the timed variant below.
int drev_models_enumerate(DrevEnc_ptr enc, Set_t important, DrevModelCallback callback, void* data) {
  return enumerate(enc, important, callback, data, false);
}

int drev_models_enumerate_timed(DrevEnc_ptr enc, Set_t important, DrevModelCallback callback, void* data) {
  return enumerate(enc, important, callback, data, true);
}

// Collects the terms of the usable variables at times 0 to k. The array belongs to the caller, who
// frees it with delete[]; it is null when no variable qualifies.
void drev_models_collect_terms(DrevEnc_ptr enc, NodeList_ptr vars, int k, drev_term** terms, int* count) {
  const std::vector<node_ptr> kept = enumerable_vars(enc, vars);
  *terms = nullptr;
  *count = 0;
  if (kept.empty()) return;
  *terms = new drev_term[static_cast<size_t>(k + 1) * kept.size()];
  // Terms are stored variable by variable. Two variables with k = 2 get room for six terms, and
  // count can end lower because missing terms are skipped.
  for (node_ptr v : kept)
    for (int t = 0; t <= k; ++t) {
      drev_term term = DrevEnc_get_var_term_at_time(enc, v, t);
      if (!DREV_ERROR_TERM(term)) (*terms)[(*count)++] = term;
    }
}

namespace {

// result starts as FALSE and receives one disjunct per model.
struct TimedContext {
  DrevEnc_ptr enc;
  node_ptr result;
};

// Joins neighbouring literals of the same time under one ATTIME. Visited as x at 0, !y at 0, x at
// 1, they give ATTIME(x & !y, 0) & ATTIME(x, 1).
int timed_callback(drev_term* model, int size, void* user) {
  auto* ctx = static_cast<TimedContext*>(user);
  DrevEnc_ptr enc = ctx->enc;
  ExprMgr* m = expr_mgr(enc);
  node_ptr conj = ExprMgr_true(m);
  node_ptr group = nullptr;
  int group_time = -1;
  auto close_group = [&]() {
    // A null group means nothing is open, so closing twice or before the first literal adds
    // nothing.
    if (group != nullptr) conj = ExprMgr_and(m, conj, ExprMgr_attime(m, group, group_time, nullptr));
    group = nullptr;
  };
  for (int i = size - 1; i >= 0; --i) {
    bool negated = false;
    int time = -1;
    node_ptr var = literal_var(enc, model[i], &negated, &time);
    if (var == nullptr) continue;
    // Must happen before group_time is overwritten, because close_group labels the finished group
    // with the old time.
    if (time != group_time) close_group();
    group_time = time;
    group = ExprMgr_and_nil(m, group, negated ? ExprMgr_not(m, var) : var);
  }
  // No later literal closes the last group, so without this call its literals would be lost.
  close_group();
  ctx->result = ExprMgr_or(m, ctx->result, conj);
  return 1;
}

}  // namespace

// Describes the models as a disjunction over times 0 to k, where k = -1 stands for the highest
// time declared so far. Without a reported model the result is FALSE.
node_ptr drev_models_to_timed_expr(DrevEnc_ptr enc, NodeList_ptr vars, int k) {
  if (k == -1) k = DrevEnc_get_max_time(enc);
  drev_term* terms = nullptr;
  int count = 0;
  drev_models_collect_terms(enc, vars, k, &terms, &count);
  TimedContext ctx{enc, ExprMgr_false(expr_mgr(enc))};
  drev_all_sat(DrevEnc_get_solver_env(enc), terms, static_cast<size_t>(count), timed_callback, &ctx);
  // The terms are needed only during the enumeration; delete[] accepts the null pointer left when
  // nothing was collected.
  delete[] terms;
  return ctx.result;
}

// Each list entry carries its own time: a plain variable means 0, next(x) means 1, and ATTIME(x,
// 3) means x at 3. The caller owns the returned BDD.
bdd_handle drev_models_to_bdd(DrevEnc_ptr enc, NodeList_ptr vars) {
  std::vector<drev_term> terms;
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr e = NodeList_elem_at(vars, it);
    int time = 0;
    switch (node_get_type(e)) {
      case NEXT: e = car(e); time = 1; break;
      case ATTIME: time = NODE_TO_INT(car(cdr(e))); e = car(e); break;
      case ATOM: case DOT: case ARRAY: case BIT: break;
      default: ErrorMgr_report_error(error_mgr(enc), "Unknown variable type found in passed list");
    }
    // The time must be declared before the variable's term at that time is requested below.
    if (time > DrevEnc_get_max_time(enc)) DrevEnc_declare_vars_up_to_time(enc, time);
    // A list of one entry lets the shared filter decide; an entry it rejects, such as a word, adds
    // no term.
    NodeList_ptr one = NodeList_create();
    NodeList_append(one, e);
    for (node_ptr v : enumerable_vars(enc, one)) {
      drev_term term = DrevEnc_get_var_term_at_time(enc, v, time);
      if (!DREV_ERROR_TERM(term)) terms.push_back(term);
    }
    NodeList_destroy(one);
  }
  return bdd_of_models(enc, terms);
}

// Takes plain variables and uses each of them at every time from 0 to k, unlike
// drev_models_to_bdd, where an entry names its time.
bdd_handle drev_models_print_bdd(DrevEnc_ptr enc, NodeList_ptr vars, int k) {
  if (k > DrevEnc_get_max_time(enc)) DrevEnc_declare_vars_up_to_time(enc, k);
  drev_term* raw = nullptr;
  int count = 0;
  drev_models_collect_terms(enc, vars, k, &raw, &count);
  // The vector takes a copy, so the raw array can be freed at once. With nothing collected, raw is
  // null and count 0, which gives an empty vector.
  std::vector<drev_term> terms(raw, raw + count);
  delete[] raw;
  bdd_handle result = bdd_of_models(enc, terms);
  StreamMgr* s = streams(enc);
  StreamMgr_print_output(s, "\n***********************************************************\n");
  dd_print_minterms(BddEnc_get_dd_manager(DrevEnc_get_bdd_encoding(enc)), result);
  StreamMgr_print_output(s, "***********************************************************\n");
  // Printing does not release the handle; it passes to the caller, who has to free it.
  return result;
}
