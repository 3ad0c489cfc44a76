// Counterexample traces from IC3 witnesses.
#include "addons/ic3/ic3Trace.h"

#include <unordered_set>

#include "addons/aig/Smv2Aig.h"
#include "addons/ic3/ic3Aiger.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/NodeList.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

// Turns an engine witness into a counterexample trace, one step at a time.
// ic3_aiger_create_trace_no_bits walks the literals, passes each usable one to put or put_bit, and
// calls end_step at the zero that closes a step. Until then the values wait in values_ and bits_,
// while order_ keeps the order in which variables were first seen. end_step writes them out,
// empties all three and moves state_ to the trace step that will hold the next state.
Ic3TraceSteps::Ic3TraceSteps(Trace_ptr trace, BoolEnc* enc, SymbTable* st)
    : trace_(trace), enc_(enc), st_(st), state_(Trace_first_iter(trace)) {}

Ic3TraceSteps::~Ic3TraceSteps() {
  // Only a step that was begun but never ended leaves buffers here, since end_step destroys its
  // own.
  for (auto& [var, bits] : bits_) BitValues_destroy(bits);
}

void Ic3TraceSteps::put(node_ptr var, node_ptr value) {
  if (values_.count(var) == 0 && bits_.count(var) == 0) order_.push_back(var);
  values_[var] = value;
}

void Ic3TraceSteps::put_bit(node_ptr bit, bool value) {
  node_ptr var = BoolEnc_get_scalar_var_from_bit(bit);
  auto it = bits_.find(var);
  if (it == bits_.end()) {
    if (values_.count(var) == 0) order_.push_back(var);
    BitValues* b = BitValues_create(enc_, var);
    // Bits the witness never mentions keep their reset state, which end_step recognises by the
    // value 2.
    BitValues_reset(b);
    it = bits_.emplace(var, b).first;
  }
  BitValues_set(it->second, BoolEnc_get_index_from_bit(bit), value ? 1 : 0);
}

void Ic3TraceSteps::end_step(bool last, bool keep_last_inputs) {
  TraceIter input = nullptr;
  for (node_ptr var : order_) {
    node_ptr value;
    auto b = bits_.find(var);
    if (b != bits_.end()) {
      // A witness state may leave bits open (a lifted cube): the decoder
      // would read an open bit as 1 and give a value the step never had.
      // Such a variable stays unassigned in this step.
      bool complete = true;
      for (int i = 0; i < BitValues_get_size(b->second); ++i) complete = complete && BitValues_get(b->second, i) != 2;
      if (!complete) continue;
      value = BoolEnc_get_value_from_var_bits(enc_, b->second);
    } else {
      value = values_.at(var);
    }
    if (SymbTable_is_symbol_input_var(st_, var)) {
      if (last && !keep_last_inputs) continue;
      // The next trace step is appended at the first input, so all inputs of this witness step
      // share it. With state x and input i in the first witness step, x goes to trace step 1 and i
      // to step 2.
      if (input == nullptr) input = Trace_append_step(trace_);
      Trace_step_put_value(trace_, input, var, value);
    } else if (!SymbTable_is_symbol_frozen_var(st_, var) || state_ == Trace_first_iter(trace_)) {
      // Frozen values are shared by every step: the first one sets them.
      Trace_step_put_value(trace_, state_, var, value);
    }
  }
  for (auto& [var, bits] : bits_) BitValues_destroy(bits);
  bits_.clear();
  values_.clear();
  order_.clear();
  // The step that took the inputs also receives the next state. Without inputs none was appended
  // yet, so it is added here and the trace still advances by one.
  if (!last) state_ = input != nullptr ? input : Trace_append_step(trace_);
}

Trace_ptr ic3_aiger_create_trace_no_bits(const int32_t* witness, const Ic3AigerOptions* opts, bool reencoded,
                                         BoolEnc* enc, Smv2Aig* conv) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  VamorEnv* env = SymbTable_get_environment(st);
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  const size_t first = opts != nullptr && opts->liveness ? 1 : 0;
  auto symbol_of = [&](int32_t lit) -> node_ptr {
    node_ptr s = Smv2Aig_lit_to_symbol(conv, static_cast<unsigned>(lit), reencoded);
    if (s == nullptr || Smv2Aig_is_own_var(conv, s)) return nullptr;
    return s;
  };
  auto declared_var = [&](node_ptr s) {
    return s != nullptr && (BoolEnc_is_var_bit(s) || SymbTable_is_symbol_var(st, s));
  };

  NodeList_ptr symbols = NodeList_create();
  std::unordered_set<node_ptr> listed;
  // The inner loop stops on a step's closing 0 and the outer increment skips it, so a second 0
  // ends the walk: 4 7 0 5 0 0 gives two steps. A step with no literals would also read as the
  // end.
  for (size_t i = first; witness[i] != 0; ++i) {
    for (; witness[i] != 0; ++i) {
      node_ptr s = symbol_of(witness[i]);
      if (!declared_var(s)) continue;
      if (BoolEnc_is_var_bit(s)) s = BoolEnc_get_scalar_var_from_bit(s);
      if (SymbTable_is_symbol_var(st, s) && listed.insert(s).second) NodeList_append(symbols, s);
    }
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE) { NodeList_append(symbols, SymbTable_iter_get_symbol(st, &iter)); }
  Trace_ptr trace = Trace_create(st, "IC3 counterexample", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);

  size_t i = first;
  // The converter's own encoding starts with a reset step.
  if (!Smv2Aig_has_input_aiger(conv) && witness[i] != 0) {
    while (witness[i] != 0) ++i;
    ++i;
  }
  Ic3TraceSteps steps(trace, enc, st);
  while (witness[i] != 0) {
    for (; witness[i] != 0; ++i) {
      node_ptr s = symbol_of(witness[i]);
      if (!declared_var(s)) continue;
      // The low bit of a literal is its negation: 6 sets its variable true, 7 sets the same one
      // false.
      const bool value = (witness[i] & 1) == 0;
      if (BoolEnc_is_var_bit(s))
        steps.put_bit(s, value);
      else
        steps.put(s, value ? ExprMgr_true(em) : ExprMgr_false(em));
    }
    ++i;
    // The index is already past the closing 0, so another 0 here means this step was the last and
    // its inputs are dropped.
    steps.end_step(witness[i] == 0, false);
  }
  return trace;
}
