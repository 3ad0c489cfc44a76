// SAT models to traces.
#include "core/bmc/bmcTrace.h"

#include <map>
#include <utility>
#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

node_ptr truth(VamorEnv* env, bool v) { return NodeMgr_find_node(NodeMgr_get(env), v ? TRUE : FALSE, nullptr, nullptr); }

/* Bit records of scalar variables per step, freed on every way out; keyed
   by (variable, step) and walked in creation order so that values are
   stored in the same order on every run. */
class BitRecords {
 public:
  explicit BitRecords(BoolEnc* enc) : enc_(enc) {}
  ~BitRecords() {
    for (auto& e : order_) BitValues_destroy(e.second);
  }
  // Creates the record on first use. It stays owned by this object, so callers must not destroy it
  // or keep it beyond the object's lifetime.
  BitValues* get(node_ptr var, int step) {
    auto key = std::make_pair(var, step);
    auto it = index_.find(key);
    if (it != index_.end()) return order_[it->second].second;
    BitValues* b = BitValues_create(enc_, var);
    // The size before push_back is the position the new entry is about to take, so this line must
    // come first.
    index_[key] = order_.size();
    order_.push_back({key, b});
    return b;
  }
  std::vector<std::pair<std::pair<node_ptr, int>, BitValues*>> order_;

 private:
  BoolEnc* enc_;
  std::map<std::pair<node_ptr, int>, size_t> index_;
};

/* The model variable and the step of a CNF literal, or false when the
   literal has no BE variable or lies outside steps 0..k; model step 0 is
   the encoder's time frame `offset`. */
bool locate(BeEnc* enc, int cnf_lit, int k, node_ptr* var, int* step, bool* positive, int offset = 0) {
  const int bl = Be_CnfLiteral2BeLiteral(BeEnc_get_be_manager(enc), cnf_lit);
  if (bl == 0) return false;
  const int idx = Be_literal_to_index(bl);
  if (!BeEnc_is_index_valid(enc, idx)) return false;
  const int t = BeEnc_index_to_time(enc, idx);
  const int u = BeEnc_index_to_untimed_index(enc, idx);
  *var = BeEnc_index_to_name(enc, u);
  // The variable is already stored at this point although the literal may still be rejected, so
  // callers may read the outputs only after a true result.
  if (BeEnc_is_index_untimed_next(enc, u)) return false;
  if (t >= 0 && t < offset) return false;
  // With offset 2, frame 2 becomes step 0 and frame 5 becomes step 3. Negative times do not denote
  // a frame and are passed on unshifted.
  const int shifted = t < 0 ? t : t - offset;
  *step = BeEnc_is_index_untimed_input(enc, u) ? shifted + 1 : shifted;
  // Tested after the shift for inputs: an input at the frame of step k would belong to step k + 1,
  // which the trace does not have, and is dropped here.
  if (*step > k) return false;
  *positive = bl > 0;
  return true;
}

}  // namespace

// Gives a value to what the model left open: false for a Boolean, and for a scalar the value
// decoded from a record in which no bit was set. Values already assigned are kept, so this has to
// run after the model has been stored.
void bmc_utils_complete_trace(Trace_ptr trace, const BoolEnc* bool_enc) {
  VamorEnv* env = trace->environment();
  SymbTable_ptr st = Trace_get_symb_table(trace);
  BoolEnc* benc = const_cast<BoolEnc*>(bool_enc);
  std::map<node_ptr, BitValues*> unset;
  int step_no = 0;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = Trace_iter_get_next(step), ++step_no) {
    node_ptr var;
    TRACE_SYMBOLS_FOREACH(trace, TRACE_ITER_ALL_VARS, it, var) {
      if (Trace_step_is_assigned(trace, step, var)) continue;
      // An input is stored at the step its transition leads to, and no transition leads to the
      // first step.
      if (step_no == 0 && SymbTable_is_symbol_input_var(st, var)) continue;
      if (SymbTable_is_symbol_bool_var(st, var)) {
        Trace_step_put_value(trace, step, var, truth(env, false));
      } else {
        // One untouched record per variable serves all steps, since its decoded default does not
        // depend on the step.
        BitValues*& b = unset[var];
        if (b == nullptr) b = BitValues_create(benc, var);
        Trace_step_put_value(trace, step, var, BoolEnc_get_value_from_var_bits(benc, b));
      }
    }
  }
  for (auto& e : unset) BitValues_destroy(e.second);
}

void Bmc_Utils_fill_cntexample(BeEnc* enc, Slist* model, int k, Trace_ptr trace) {
  Bmc_Utils_fill_cntexample_frames(enc, model, k, trace, 0, nullptr);
}

// Returns the step at which loop_var is true in the model, or -1 if there is none. The trace must
// come with its first step only, as k more are appended to reach steps 0 to k.
int Bmc_Utils_fill_cntexample_frames(BeEnc* enc, Slist* model, int k, Trace_ptr trace, int offset, node_ptr loop_var) {
  VamorEnv* env = enc->environment();
  int loop = -1;
  BoolEnc* benc = BoolEncClient_get_bool_enc(enc);
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= k; ++t) steps.push_back(Trace_append_step(trace));
  // The bits of one scalar are spread over the model in no useful order, so they are collected
  // first and decoded only when all literals have been read.
  BitRecords bits(benc);
  for (SLIST_FOREACH(model, it)) {
    node_ptr var;
    int step;
    bool positive;
    if (!locate(enc, static_cast<int>(PTR_TO_INT(SlistIter_element(it))), k, &var, &step, &positive, offset))
      continue;
    // Variables without a time frame are shown at the first step.
    if (step < 0) step = 0;
    // The loop variable belongs to the encoding, so it yields the return value and is not written
    // to the trace.
    if (var == loop_var) {
      if (positive) loop = step;
    } else if (BoolEnc_is_var_bit(var)) {
      BitValues_set(bits.get(BoolEnc_get_scalar_var_from_bit(var), step), BoolEnc_get_index_from_bit(var),
                    positive ? 1 : 0);
    } else if (Trace_symbol_in_language(trace, var)) {
      Trace_step_put_value(trace, steps[static_cast<size_t>(step)], var, truth(env, positive));
    }
  }
  for (auto& e : bits.order_) {
    node_ptr var = e.first.first;
    // Bits were collected without asking whether their scalar belongs to the trace, so that is
    // checked here.
    if (Trace_symbol_in_language(trace, var))
      Trace_step_put_value(trace, steps[static_cast<size_t>(e.first.second)], var,
                           BoolEnc_get_value_from_var_bits(benc, e.second));
  }
  bmc_utils_complete_trace(trace, benc);
  return loop;
}

Trace_ptr Bmc_Utils_generate_cntexample(BeEnc* enc, NodeList_ptr symbols, const char* desc, TraceType type,
                                        Slist* model, int k) {
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(enc), desc, type, symbols, false);
  Bmc_Utils_fill_cntexample(enc, model, k, trace);
  return trace;
}

Trace_ptr Bmc_Utils_generate_cntexample_from_solver(BeEnc* enc, SatSolver_ptr solver, be_ptr, int k, const char* desc,
                                                    NodeList_ptr symbols) {
  // The solver must hold a model, that is, its last answer must have been satisfiable.
  return Bmc_Utils_generate_cntexample(enc, symbols, desc, TRACE_TYPE_CNTEXAMPLE, SatSolver_get_model(solver), k);
}

void Bmc_Utils_fill_cntexample_from_solver(BeEnc* enc, SatSolver_ptr solver, int k, Trace_ptr trace) {
  Bmc_Utils_fill_cntexample(enc, SatSolver_get_model(solver), k, trace);
}

namespace {
Trace_ptr register_and_print(BeEnc* enc, TraceMgr_ptr mgr, Trace_ptr trace) {
  VamorEnv* env = enc->environment();
  StreamMgr_print_output(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                         "-- as demonstrated by the following execution sequence\n");
  // Registration comes first because the plugin call below is not given the trace, only the
  // manager.
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  return trace;
}
}  // namespace

Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc* enc, TraceMgr_ptr mgr, SatSolver_ptr solver,
                                                  be_ptr problem, int k, const char* desc, NodeList_ptr symbols) {
  return register_and_print(enc, mgr, Bmc_Utils_generate_cntexample_from_solver(enc, solver, problem, k, desc, symbols));
}

namespace {
/* Marks the loop (the 1-based state the last state repeats; below 1: none),
   says where it starts, registers and prints the trace. */
Trace_ptr print_with_loop(BeEnc* enc, TraceMgr_ptr mgr, Trace_ptr trace, int loop, int k) {
  // Both callers have filled in and completed the trace before it is frozen here.
  Trace_freeze(trace);
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(enc->environment(), ENV_STREAM_MANAGER));
  if (loop < 0) {
    StreamMgr_print_output(streams, "   the execution has no loop\n");
  } else {
    // States are numbered from 1, so step k is state k + 1. With k = 4 and loop = 2, the message
    // names state 2 and its repetition, state 5.
    StreamMgr_print_output(streams, "   the loop starts at state %d (that is redundantly printed also as state %d)\n",
                           loop, k + 1);
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(loop)));
  }
  return register_and_print(enc, mgr, trace);
}
}  // namespace

Trace_ptr sbmc_create_counterexample(BeEnc* enc, TraceMgr_ptr mgr, SatSolver_ptr solver, node_ptr l_var, int k,
                                     const char* desc, NodeList_ptr symbols) {
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(enc), desc, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  // Model step 0 is the encoder's frame 2 here. The step at which l_var holds is used directly as
  // the 1-based number of the loop state: true at step 3 means that state 3, which is step 2, is
  // repeated at the end.
  const int loop = Bmc_Utils_fill_cntexample_frames(enc, SatSolver_get_model(solver), k, trace, 2, l_var);
  return print_with_loop(enc, mgr, trace, loop, k);
}

Trace_ptr Sbmc_create_counterexample_at(BeEnc* enc, TraceMgr_ptr mgr, SatSolver_ptr solver, int loop_step, int k,
                                        const char* desc, NodeList_ptr symbols) {
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(enc), desc, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  Bmc_Utils_fill_cntexample(enc, SatSolver_get_model(solver), k, trace);
  // Here loop_step counts from 0, unlike the value taken from a loop variable, so step 1 becomes
  // state 2; a negative value means no loop.
  return print_with_loop(enc, mgr, trace, loop_step < 0 ? -1 : loop_step + 1, k);
}

// Extends the trace by one step from a model of a single transition. Every state and input
// variable gets a default first, which the model then overrides, so no separate completion pass is
// needed.
void Bmc_Utils_fill_next_step(Trace_ptr trace, BeEnc* enc, Slist* model) {
  VamorEnv* env = enc->environment();
  BoolEnc* benc = BoolEncClient_get_bool_enc(enc);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  TraceIter step = Trace_append_step(trace);
  std::map<node_ptr, bool> booleans;
  BitRecords bits(benc);
  node_ptr var;
  TRACE_SYMBOLS_FOREACH(trace, TRACE_ITER_S_VARS | TRACE_ITER_I_VARS, it, var) {
    if (SymbTable_is_symbol_bool_var(st, var))
      booleans[var] = false;
    else
      bits.get(var, 1);
  }
  for (SLIST_FOREACH(model, it)) {
    int t;
    bool positive;
    // Step 0 repeats the state the trace already ends in, so just step 1 is taken. Inputs of frame
    // 0 are moved to step 1 by locate and arrive together with the state they lead to.
    if (!locate(enc, static_cast<int>(PTR_TO_INT(SlistIter_element(it))), 1, &var, &t, &positive) || t != 1) continue;
    if (BoolEnc_is_var_bit(var)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(var);
      // Without this test, get would create a record for a scalar outside the trace, and the last
      // loop would store it.
      if (Trace_symbol_in_language(trace, scalar))
        BitValues_set(bits.get(scalar, 1), BoolEnc_get_index_from_bit(var), positive ? 1 : 0);
    } else if (booleans.count(var) > 0) {
      booleans[var] = positive;
    }
  }
  // Walks the symbols again instead of the map, whose order follows node addresses and could
  // differ between runs.
  TRACE_SYMBOLS_FOREACH(trace, TRACE_ITER_S_VARS | TRACE_ITER_I_VARS, it2, var) {
    if (SymbTable_is_symbol_bool_var(st, var)) Trace_step_put_value(trace, step, var, truth(env, booleans[var]));
  }
  for (auto& e : bits.order_)
    Trace_step_put_value(trace, step, e.first.first, BoolEnc_get_value_from_var_bits(benc, e.second));
}
