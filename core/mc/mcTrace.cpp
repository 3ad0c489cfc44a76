// Traces from witness paths: one step per state, each step holding the
// input that led into it; values are read out of the state and input BDDs
// through the encoding of every traced symbol.
#include <unordered_map>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/operators/AddArray.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcTrace.h"
#include "core/node/WordNumber.h"
#include "core/node/node_types.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"

namespace {

/* The value of every encoding variable in one assignment (a state or an
   input as a BDD), by variable index. */
std::unordered_map<int, bool> assignment_of(BddFsm_ptr fsm, bdd_handle b, const std::vector<bdd_handle>& vars) {
  std::unordered_map<int, bool> values;
  // A variable is true when the whole of b lies inside it. As b is a single assignment, failing
  // that test means false: for x & !y, x reads true and y false.
  for (bdd_handle v : vars) values[bdd_top_index(fsm->dd, v)] = bdd_is_included(fsm->dd, b, v);
  return values;
}

/* The leaf an ADD takes on the assignment; null when it depends on a
   variable the assignment does not fix. */
node_ptr leaf_on(BddFsm_ptr fsm, add_handle a, const std::unordered_map<int, bool>& values) {
  DdManager* dd = fsm->dd;
  while (!add_is_constant_node(dd, a)) {
    // Keys are variable indices, the same numbering the nodes carry, so one descent from root to
    // leaf follows the assignment without building any new diagram.
    auto it = values.find(add_top_index(dd, a));
    if (it == values.end()) return nullptr;
    a = it->second ? add_then_child(dd, a) : add_else_child(dd, a);
  }
  return add_get_leaf(dd, a);
}

node_ptr symbol_value(BddFsm_ptr fsm, SymbTable_ptr st, node_ptr sym, const std::unordered_map<int, bool>& values) {
  SymbType_ptr type = SymbTable_get_var_type(st, sym);
  // For a word the array holds one ADD per bit; other types are read from element 0 alone.
  AddArray_ptr arr = BddEnc_eval(fsm->enc, sym, nullptr);
  node_ptr res = nullptr;
  if (type != nullptr && SymbType_is_word(type)) {
    const int n = AddArray_get_size(arr);
    uint64_t w = 0;
    bool ok = true;
    // Bits are taken from the highest index down, so element 0 ends as the lowest bit. For bits 2,
    // 1, 0 equal to TRUE, FALSE, TRUE, w goes 1, 2, 5. A bit without a fixed value stops the loop
    // and the symbol gets no value at all, rather than a partial one.
    for (int i = n - 1; i >= 0 && ok; --i) {
      node_ptr bit = leaf_on(fsm, AddArray_get_n(arr, i), values);
      ok = bit != nullptr;
      if (n > 1) w <<= 1;
      if (ok && node_get_type(bit) == TRUE) w |= 1;
    }
    if (ok) {
      WordNumberMgr_ptr wm = static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(mc_env(fsm), ENV_WORD_NUMBER_MGR));
      const bool is_signed = SymbType_is_signed_word(type);
      // w is the plain bit pattern in both cases; signedness is carried by the node type alone.
      res = NodeMgr_find_node(mc_nodes(fsm), is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                              reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(wm, w, n)), nullptr);
    }
  } else {
    res = leaf_on(fsm, AddArray_get_n(arr, 0), values);
  }
  // All outcomes meet here, so the array is freed even when some bit had no value.
  AddArray_destroy(fsm->dd, arr);
  return res;
}

void put_values(BddFsm_ptr fsm, Trace_ptr trace, TraceIter step, bdd_handle b, NodeList_ptr symbols,
                const std::vector<bdd_handle>& vars) {
  SymbTable_ptr st = Trace_get_symb_table(trace);
  const bool keep_single = opt_keep_single_value_vars(mc_opts(fsm));
  // The assignment is read once and shared by all symbols of the step.
  auto values = assignment_of(fsm, b, vars);
  ListIter_ptr it;
  NODE_LIST_FOREACH(symbols, it) {
    node_ptr sym = NodeList_elem_at(symbols, it);
    // Symbols that are not variables are passed over, so the step receives variable values only.
    if (!SymbTable_is_symbol_var(st, sym)) continue;
    node_ptr v = symbol_value(fsm, st, sym, values);
    // A symbol whose value depends on a variable outside vars is left out of the step instead of
    // being guessed.
    if (v == nullptr) continue;
    /* A variable with one value has no encoding variable. */
    if (!keep_single) {
      // symbol_value has already freed its own array, so the encoding is evaluated again. One
      // non-constant element is enough to keep the symbol: a word with a single varying bit stays,
      // one with all bits constant is dropped.
      AddArray_ptr arr = BddEnc_eval(fsm->enc, sym, nullptr);
      bool encoded = false;
      for (int i = 0; i < AddArray_get_size(arr) && !encoded; ++i)
        encoded = !add_is_constant_node(fsm->dd, AddArray_get_n(arr, i));
      AddArray_destroy(fsm->dd, arr);
      if (!encoded) continue;
    }
    Trace_step_put_value(trace, step, sym, v);
  }
}

}  // namespace

void Mc_fill_trace_step_states(BddFsm_ptr fsm, Trace_ptr trace, TraceIter step, bdd_handle states) {
  // The symbols come from the trace but the variables from the encoder, so a trace over fewer
  // symbols still reads from the full assignment.
  put_values(fsm, trace, step, states, Trace_get_sf_vars(trace), fsm->enc->stateFrozenVars);
}

void Mc_fill_trace_step_inputs(BddFsm_ptr fsm, Trace_ptr trace, TraceIter step, bdd_handle inputs) {
  put_values(fsm, trace, step, inputs, Trace_get_i_vars(trace), fsm->enc->inputVars);
}

void Mc_fill_trace_from_state_input_list(BddFsm_ptr fsm, Trace_ptr trace, node_ptr path) {
  if (path == nullptr) return;
  // A new trace already has its first step; it takes the initial state and no inputs.
  TraceIter step = Trace_first_iter(trace);
  Mc_fill_trace_step_states(fsm, trace, step, reinterpret_cast<bdd_handle>(car(path)));
  // The rest is consumed in input/state pairs. For s0 i1 s1 i2 s2 the trace gets three steps, with
  // i1 and s1 together in the second. An input with no state after it is ignored.
  for (node_ptr p = cdr(path); p != nullptr && cdr(p) != nullptr; p = cdr(cdr(p))) {
    step = Trace_append_step(trace);
    Mc_fill_trace_step_inputs(fsm, trace, step, reinterpret_cast<bdd_handle>(car(p)));
    Mc_fill_trace_step_states(fsm, trace, step, reinterpret_cast<bdd_handle>(car(cdr(p))));
  }
}

Trace_ptr Mc_trace_from_state_input_list(BddFsm_ptr fsm, NodeList_ptr symbols, const char* desc, TraceType type,
                                         node_ptr path) {
  if (path == nullptr) return nullptr;
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(fsm->enc), desc, type, symbols, false);
  Mc_fill_trace_from_state_input_list(fsm, trace, path);
  return trace;
}

int Mc_register_and_print_trace(VamorEnv* env, Trace_ptr trace) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  std::fprintf(StreamMgr_get_output_stream(streams), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  // The plugin call below is not handed the trace, so it must be registered first. The index
  // counts from 0, hence the 1 added on return.
  const int index = TraceMgr_register_trace(mgr, trace);
  TraceOpt_ptr opts = TraceOpt_create(env);
  TraceMgr_execute_plugin(mgr, opts, -1, -1);
  TraceOpt_destroy(opts);
  return index + 1;
}
