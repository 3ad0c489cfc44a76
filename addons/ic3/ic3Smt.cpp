// IC3 over SMT terms.
#include "addons/ic3/ic3Smt.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "addons/aig/aigInt.h"
#include "addons/core/addonsCore.h"
#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/ic3/ic3SmtClocks.h"
#include "addons/ic3/ic3Trace.h"
#include "addons/ic3/ic3Aiger.h"
#include "addons/ic3/ic3Ext.h"
#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/wffRewrite.h"

namespace {

using aig_bridge::env_get;
using aig_bridge::printed;

// The one name under which the tableau's layer is created, put in its class and committed to the
// three encoders. As the name is fixed, Ic3SmtModel::release() takes the layer away again before a
// later liveness check creates it anew.
const char* const kLtlLayer = "___LTLSPEC_LAYER___";

ExprMgr_ptr exprs(VamorEnv* env) { return env_get<ExprMgr>(env, ENV_EXPR_MANAGER); }
ErrorMgr* errors(VamorEnv* env) { return env_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
StreamMgr* streams(VamorEnv* env) { return env_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
FILE* output(VamorEnv* env) { return StreamMgr_get_output_stream(streams(env)); }
bool verbose(VamorEnv* env) { return opt_verbose_level_gt(env_get<OptsHandler>(env, ENV_OPTS_HANDLER), 0); }

bool counter_examples(VamorEnv* env) {
  return OptsHandler_get_bool_option_value(env_get<OptsHandler>(env, ENV_OPTS_HANDLER), "counter_examples");
}

// Mode 0 takes Boolean and real arithmetic only; the other modes also take
// integers and words.
int accepted_logics(const Ic3SmtOptions* opts) {
  return opts->engine_mode == 0 ? (ADDONS_CORE_LOGIC_BOOL | ADDONS_CORE_LOGIC_LRA)
                                : (ADDONS_CORE_LOGIC_BOOL | ADDONS_CORE_LOGIC_LIA | ADDONS_CORE_LOGIC_LRA |
                                   ADDONS_CORE_LOGIC_BV);
}

// A property that carries its own scalar machine is checked on that one. This matters for
// liveness: ic3_smt_ltl_to_liveness stores the product of tableau and model there, so the
// transition system built later includes the tableau. Other properties fall back on the machine
// computed for the check.
SexpFsm* fsm_of(VamorEnv* env, Prop_ptr prop) {
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  return fsm != nullptr ? fsm : Prop_get_sexp_fsm_for_check(env, prop);
}

void set_int_option(drev_ic3_handle* h, const char* name, int value) {
  drev_ic3_set_option(h, name, std::to_string(value).c_str());
}

// The handle and the private encoder go on every way out.
struct Run {
  DrevEnc_ptr enc = nullptr;
  drev_ic3_handle* handle = nullptr;
  // The handle goes before the encoder, since an engine handle is created on the encoder's solver
  // environment.
  ~Run() {
    if (handle != nullptr) drev_ic3_destroy(handle);
    if (enc != nullptr) DrevEnc_destroy(enc);
  }
};

// The prove under a recovery point: an error raised inside gives -1000.
int prove(VamorEnv* env, drev_ic3_handle* h, int index) {
  int r = -1000;
  // The engine's result is written from inside the protected call, so after an error r may not
  // have been set. -1000 lies outside the codes 1 to -5 that apply_result knows from the engine,
  // and there it means failure without a further message.
  if (!ErrorMgr_protect(errors(env), [&] { r = drev_ic3_prove(h, index); })) return -1000;
  return r;
}

// The status (and trace) of a prove result on `prop`; the check's result.
int apply_result(VamorEnv* env, Prop_ptr prop, int result, const Ic3SmtModel& m, const Ic3SmtOptions* opts,
                 bool invariant) {
  // The return value tells whether the check went through, not whether the property holds: a
  // violated property and a reached bound both give 0, an engine error gives 1. The list functions
  // stop at the first non-zero value, so a violated property does not keep the next ones from
  // being checked.
  FILE* out = output(env);
  switch (result) {
    // The status is set before the witness is asked for, so the verdict stands even when no trace
    // is wanted or none can be built.
    case 1: {
      Prop_set_status(prop, Prop_False);
      if (!opts->build_trace) return 0;
      drev_term* witness = drev_ic3_witness(m.handle);
      if (witness == nullptr)
        ErrorMgr_internal_error(errors(env),
                                "ic3_smt: Property is unsafe.\nic3_smt: There was a failure in computing counterexample");
      Trace_ptr trace = m.witness_trace(witness);
      std::free(witness);
      // Without a trace the verdict is kept, but an invariant check reports failure while a
      // liveness check still counts as done.
      if (trace == nullptr) return invariant ? 1 : 0;
      // The property stores the registered trace's index plus one: index 0 becomes trace number 1.
      Prop_set_trace(prop, TraceMgr_register_trace(TraceMgr_from_env(env), trace) + 1);
      return 0;
    }
    case 0:
      Prop_set_status(prop, Prop_True);
      return 0;
    case -1: {
      std::fprintf(out, "The algorithm terminated with an unknown error\n");
      // what the engine caught (a solver that cannot decide a query, say
      // over non-linear terms) tells the user what to change
      const char* why = drev_ic3_last_error_message(m.handle);
      if (why != nullptr && *why != '\0') std::fprintf(out, "Reason: %s\n", why);
      return 1;
    }
    case -2:
      std::fprintf(out, "Invalid property index\n");
      return 1;
    case -3:
      std::fprintf(out, "Invalid ic3 state (solver not initialized)\n");
      return 1;
    // Here and for a failed refinement the engine gave no verdict, so the property goes back to
    // unchecked and the run still returns 0.
    case -4:
      std::fprintf(out, "Maximum bound reached\n");
      Prop_set_status(prop, Prop_Unchecked);
      return 0;
    case -5:
      std::fprintf(out, "Failure in abstraction refinement\n");
      Prop_set_status(prop, Prop_Unchecked);
      return 0;
    case -1000:
      return 1;
    default:
      return 0;
  }
}

// Why the engine refused the model (the prove then says it is not
// initialised).
void report_init_failure(VamorEnv* env, drev_ic3_handle* h) {
  std::fprintf(StreamMgr_get_error_stream(streams(env)), "The IC3 engine cannot take this model: %s\n",
               drev_ic3_last_error_message(h));
}


}  // namespace

// Everything but two fields takes the defaults of the struct. Whether a trace is built follows the
// user's "counter_examples" option, and mode 1 is one of the modes for which accepted_logics also
// lets integers and words through.
void Ic3_options_init(Ic3SmtOptions* o, VamorEnv* env) {
  *o = Ic3SmtOptions{};
  o->build_trace = counter_examples(env);
  o->engine_mode = 1;
}

void Ic3_options_init_klive(Ic3SmtOptions* o, VamorEnv* env) {
  Ic3_options_init(o, env);
  o->klive_bmc = true;
}

// The new encoder is the caller's to destroy, but it is built on the existing BDD encoder: the one
// behind the global encoding if there is one, else the environment's. With neither, the model was
// not encoded yet and an error is reported.
DrevEnc_ptr ic3_smt_private_encoder(VamorEnv* env) {
  DrevEnc_ptr global = DrevEnc_get_global_encoding(env);
  BddEnc* bdd = global != nullptr ? DrevEnc_get_bdd_encoding(global) : env_get<BddEnc>(env, ENV_BDD_ENCODER);
  if (bdd == nullptr)
    ErrorMgr_report_error(errors(env), "The model must be encoded before (use command \"encode_variables\")\n");
  // Frozen variables are state variables with a next copy of their own
  // (TRANS keeps them equal): the encoder declares them at every time.
  return DrevEnc_create_with_layers(bdd, false, false, nullptr);
}

// The three results are expressions over timed variables: init and property speak of time 0, trans
// of times 0 and 1. They are not yet solver terms; ic3_smt_build_model converts them and pairs
// each variable's two copies.
void ic3_smt_get_transition_system(DrevEnc_ptr enc, Prop_ptr prop, node_ptr* init, node_ptr* trans,
                                   node_ptr* property) {
  VamorEnv* env = DrevEnc_as_base_enc(enc)->environment();
  ExprMgr_ptr em = exprs(env);
  SexpFsm* fsm = fsm_of(env, prop);
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc));
  *init = drev_bmc_get_init0(enc, fsm);
  // The invariant is asked at both ends of the step. With time 0 alone, a step could lead into a
  // state outside the invariant, and the engine would count that state as reachable.
  node_ptr t = ExprMgr_and(em, drev_bmc_get_invar_at_time(enc, fsm, 0), drev_bmc_get_invar_at_time(enc, fsm, 1));
  // Frozen variables keep their value: they are state variables whose next
  // copy equals them.
  node_ptr step = drev_bmc_get_var_masks(enc, KIND_MASK_VARS, false);
  // For a frozen variable p this adds next(p) = p, which becomes "p at 1 equals p at 0" once the
  // step is placed at time 0. Without it, p could take a new value at each step, since the engine
  // sees it as an ordinary state variable.
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_FROZEN_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    step = ExprMgr_and(em, step, ExprMgr_equal(em, ExprMgr_next(em, v, st), v, st));
  }
  // The masks and the frozen equalities are still untimed, so they are shifted here; the invariant
  // and transition parts were already made for given times.
  t = ExprMgr_and(em, t, drev_bmc_expr_at_time(em, step, 0));
  *trans = ExprMgr_and(em, t, drev_bmc_get_trans_at_time(enc, fsm, 0));
  *property = drev_bmc_expr_at_time(em, Prop_get_expr_core(prop), 0);
}

drev_ic3_handle* ic3_smt_build_model(VamorEnv* env, DrevEnc_ptr enc, Prop_ptr prop, int kind, int* prop_index) {
  return ic3_smt_build_model(env, enc, prop, kind, prop_index, nullptr);
}

// With a null clocks pointer the model goes to the engine whole. Otherwise clocks may be taken out
// of it, and on return the pointer is set only if some were; it is then needed to turn a witness
// back into one of the full model.
drev_ic3_handle* ic3_smt_build_model(VamorEnv*, DrevEnc_ptr enc, Prop_ptr prop, int kind, int* prop_index,
                                     std::unique_ptr<Ic3SmtClocks>* clocks) {
  drev_env solver = DrevEnc_get_solver_env(enc);
  node_ptr init, trans, property;
  ic3_smt_get_transition_system(enc, prop, &init, &trans, &property);
  // Both copies of each variable must be declared before their terms are asked for below: time 0
  // is the current state, time 1 the next.
  DrevEnc_declare_vars_up_to_time(enc, 1);
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc));
  SymbTableIter iter;
  // Only state and frozen variables become pairs of current and next terms. Inputs are not
  // registered as state; they just occur in the formulas.
  SymbTable_gen_iter(st, &iter, KIND_STATE_VAR | KIND_FROZEN_VAR);
  NodeList_ptr vars = DrevEnc_filter_encodable_vars_iter(enc, &iter);
  std::vector<std::pair<drev_term, drev_term>> state;
  // Runs parallel to state: entry i describes pair i, so both vectors must be filled in the same
  // loop.
  std::vector<bool> real;  // a state (not frozen) variable of real type
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(vars, it);
    state.emplace_back(DrevEnc_get_var_term_at_time(enc, v, 0), DrevEnc_get_var_term_at_time(enc, v, 1));
    real.push_back(SymbTable_is_symbol_state_var(st, v) &&
                   drev_type_equals(drev_term_get_type(state.back().first), drev_get_rational_type(solver)) != 0);
  }
  NodeList_destroy(vars);
  drev_term init_t = DrevEnc_expr_to_term(enc, init), trans_t = DrevEnc_expr_to_term(enc, trans);
  drev_term prop_t = DrevEnc_expr_to_term(enc, property);
  // This has to come before the engine's handle is filled, because the pairs, init and trans are
  // passed by pointer and may be changed here. The property is passed by value and stays as it is.
  if (clocks != nullptr) {
    *clocks = std::make_unique<Ic3SmtClocks>(solver, &state, real, &init_t, &trans_t, prop_t);
    // With nothing taken out, the pointer is cleared so that Ic3SmtModel::witness_trace uses the
    // engine's witness directly.
    if ((*clocks)->empty()) clocks->reset();
  }
  drev_ic3_handle* h = drev_ic3_create(solver);
  for (const auto& [cur, next] : state) drev_ic3_add_state_var(h, cur, next);
  drev_ic3_set_init(h, init_t);
  drev_ic3_set_trans(h, trans_t);
  *prop_index = drev_ic3_add_property(h, prop_t, kind);
  return h;
}

// Builds in three steps: a private encoder, the property to check, then the engine's handle. An
// invariant goes through the property rewriter and is added as kind 1; an LTL formula is turned
// into a signal with its own tableau layer and is added as kind 2. So either rewriter_ or layer_
// is set, and release() uses that to choose what to undo.
Ic3SmtModel::Ic3SmtModel(VamorEnv* env, Prop_ptr prop, bool liveness, bool drop_clocks) : source(prop) {
  enc = ic3_smt_private_encoder(env);
  // The constructor may end in an error report: what is made so far goes.
  try {
    if (liveness) {
      checked = ic3_smt_ltl_to_liveness(enc, prop, &layer_);
    } else {
      // Called for its effect, as the result is dropped: the property's machine has to be there
      // before the rewriter is created.
      Prop_get_sexp_fsm_for_check(env, prop);
      rewriter_ = DrevPropRewriter_create(prop, 1, 0, enc, nullptr);
      checked = Prop_Rewriter_rewrite(rewriter_);
    }
    handle = ic3_smt_build_model(env, enc, checked, liveness ? 2 : 1, &index, drop_clocks ? &clocks : nullptr);
  } catch (...) {
    // A destructor does not run for an object whose constructor throws, so the partial state is
    // undone by hand. Members not reached yet are still null and release() skips them.
    release();
    throw;
  }
}

Ic3SmtModel::~Ic3SmtModel() { release(); }

Trace_ptr Ic3SmtModel::witness_trace(const drev_term* witness) const {
  if (clocks == nullptr) return ic3_smt_create_trace(witness, enc);
  const std::vector<drev_term> restored = clocks->restore_witness(witness);
  return ic3_smt_create_trace(restored.data(), enc);
}

// May run on a half-built object and more than once, as each pointer is tested and then cleared.
// The order counts: the handle goes first, then the rewriter or the layer, and the encoder last,
// because removing the layer still needs it.
void Ic3SmtModel::release() {
  clocks.reset();
  // The handle's terms name the monitors' and the tableau's variables.
  if (handle != nullptr) drev_ic3_destroy(handle);
  handle = nullptr;
  if (rewriter_ != nullptr) {
    // The verdict of an invariant check is set on the rewritten property; this hands it on to the
    // caller's property, and so must come before the rewriter is destroyed.
    Prop_Rewriter_update_original_property(rewriter_);
    DrevPropRewriter_destroy(rewriter_);
    rewriter_ = nullptr;
  } else if (layer_ != nullptr) {
    ic3_smt_remove_ltl_layer(enc, source, layer_);
    layer_ = nullptr;
    // Only the property made by ic3_smt_ltl_to_liveness is destroyed here. On the rewriter's path
    // the checked property is left to the rewriter.
    if (checked != nullptr) Prop_destroy(checked);
  }
  checked = nullptr;
  if (enc != nullptr) DrevEnc_destroy(enc);
  enc = nullptr;
}

int ic3_smt_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts, Ic3PreInitHook hook, void* datum,
                       Ic3ResultHook on_result, void* result_datum) {
  if (AddonsCore_check_fsm_logic_classes(env, Prop_get_sexp_fsm_for_check(env, prop), accepted_logics(opts)) != 0)
    return 1;
  // The engines' answer is read here (no result hook): the clocks that only
  // count time can go, the trace gets them back.
  Ic3SmtModel m(env, prop, false, on_result == nullptr);
  // The options are set before drev_ic3_init, and the hook too runs before it, so that it can
  // still add to the problem.
  if (opts->verbosity >= 1) drev_ic3_set_verbosity(m.handle, opts->verbosity);
  set_int_option(m.handle, "ic3core.max_frames", opts->max_frames);
  // A hook that returns 255 keeps the engine from being initialised here. The prove below is
  // called all the same, and its code then tells the outcome.
  if ((hook == nullptr || hook(&m.handle, m.enc, m.index, datum) != 255) &&
      drev_ic3_init(m.handle, opts->engine_mode) != 0)
    report_init_failure(env, m.handle);
  const int result = prove(env, m.handle, m.index);
  // The result hook takes over completely: no status or trace is set here, and its return value is
  // the check's. It runs while the model is alive, so the handle and encoder it gets are valid
  // only during the call.
  if (on_result != nullptr) return on_result(&m.handle, m.enc, result, result_datum);
  // The result is put on the rewritten property, which is what the engine saw. It reaches the
  // caller's property when m goes out of scope.
  return apply_result(env, m.checked, result, m, opts, true);
}

int Ic3_smt_check_invar(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts, Ic3PreInitHook hook, void* datum) {
  return ic3_smt_check_prop(env, prop, opts, hook, datum, nullptr, nullptr);
}

int Ic3_smt_check_invar_list(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3SmtOptions* opts) {
  for (Prop_ptr p : props) {
    const int r = opts->use_portfolio ? ic3_smt_portfolio_check(env, p, opts)
                                      : ic3_smt_check_prop(env, p, opts, nullptr, nullptr, nullptr, nullptr);
    if (r != 0) return r;
  }
  return 0;
}

int Ic3_smt_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3SmtOptions* opts) {
  for (Prop_ptr p : props) {
    int r = 0;
    if (Prop_get_type(p) == Prop_Invar) {
      r = ic3_smt_check_prop(env, p, opts, nullptr, nullptr, nullptr, nullptr);
    } else if (Prop_get_type(p) == Prop_Ltl) {
      // As in Ic3SmtModel, the machine must exist before the rewriter is created.
      Prop_get_sexp_fsm_for_check(env, p);
      DrevPropRewriter_ptr rw = DrevPropRewriter_create(p, 1, WFF_REWRITER_LTL_2_INVAR, DrevEnc_get_global_encoding(env),
                                                        nullptr);
      // The guard runs at the end of this branch, also when an error is thrown. The verdict thus
      // travels in two stages: the inner check's model passes it to inv as it is destroyed, then
      // the guard passes it from inv to p.
      struct Guard {
        DrevPropRewriter_ptr rw;
        ~Guard() {
          Prop_Rewriter_update_original_property(rw);
          DrevPropRewriter_destroy(rw);
        }
      } rewritten{rw};
      Prop_ptr inv = Prop_Rewriter_rewrite(rw);
      // A formula that did not become an invariant is reported and skipped; r stays 0, so the loop
      // goes on to the next property.
      if (inv != nullptr && Prop_get_type(inv) == Prop_Invar)
        r = ic3_smt_check_prop(env, inv, opts, nullptr, nullptr, nullptr, nullptr);
      else
        ic3_print_skipped(env, p, " cannot be converted into INVARSPEC. Skipping it.\n");
    } else {
      ic3_print_skipped(env, p, " is neither LTL nor INVARSPEC. Skipping it.\n");
    }
    if (r != 0) return r;
  }
  return 0;
}

// One signal for the tableau's justice constraints (TRUE for none), which
// holds infinitely often on a path exactly when each of them does: a path
// on which only some of them hold infinitely often is no run of the
// tableau. With several constraints j1 .. jn, latch bi remembers that ji
// held since the signal last did; the signal holds when every ji holds or
// has held, and then the latches start afresh.
static node_ptr ic3_smt_single_justice(SymbTable* st, SymbLayer* layer, FlatHierarchy* fh) {
  // Example with two constraints, where j1 holds at step 0 and j2 at step 1. At step 0 only j1 is
  // held, the signal is false and b1 becomes true. At step 1 b1 and j2 make both held, the signal
  // is true, and both latches are false again at step 2.
  VamorEnv* env = SymbTable_get_environment(st);
  ExprMgr_ptr em = exprs(env);
  node_ptr justice = FlatHierarchy_get_justice(fh);
  if (justice == nullptr) return ExprMgr_true(em);
  // A single constraint is already the wanted signal, so no latch is declared.
  if (cdr(justice) == nullptr) return car(justice);
  std::vector<std::pair<node_ptr, node_ptr>> seen;  // (bi, bi | ji)
  node_ptr all = ExprMgr_true(em);
  // The transitions have to wait for a second loop: each latch's next value depends on the
  // finished conjunction over all constraints, which is complete only when this loop ends.
  for (node_ptr j = justice; j != nullptr; j = cdr(j)) {
    node_ptr b = SymbTable_get_fresh_symbol(st, "__ltl_justice_seen_");
    SymbLayer_declare_state_var(layer, b, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    FlatHierarchy_add_var(fh, b);
    node_ptr held = ExprMgr_or(em, b, car(j));
    all = ExprMgr_and(em, all, held);
    seen.emplace_back(b, held);
  }
  node_ptr init = FlatHierarchy_get_init(fh), trans = FlatHierarchy_get_trans(fh);
  for (const auto& [b, held] : seen) {
    // A hierarchy without an init or trans part gives null, which stands for no constraint, so
    // TRUE is used to start the conjunction.
    init = ExprMgr_and(em, init != nullptr ? init : ExprMgr_true(em), ExprMgr_not(em, b));
    trans = ExprMgr_and(em, trans != nullptr ? trans : ExprMgr_true(em),
                        ExprMgr_iff(em, ExprMgr_next(em, b, st), ExprMgr_and(em, held, ExprMgr_not(em, all))));
  }
  FlatHierarchy_set_init(fh, init);
  FlatHierarchy_set_trans(fh, trans);
  return all;
}

// The result asks that a signal stop holding for good. The formula is negated and turned into a
// tableau, whose fair runs are the runs that violate it; on those the joint justice signal holds
// infinitely often. The checked expression is the negation of that signal, over the product of
// tableau and model.
Prop_ptr ic3_smt_ltl_to_liveness(DrevEnc_ptr enc, Prop_ptr prop, SymbLayer** layer_out) {
  VamorEnv* env = prop->environment();
  ExprMgr_ptr em = exprs(env);
  NodeMgr_ptr nm = NodeMgr_get(env);
  SexpFsm* fsm = Prop_get_sexp_fsm_for_check(env, prop);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  // The layer is handed out as soon as it exists, so that if a later step raises an error, the
  // caller's release() can still remove it.
  SymbLayer* layer = SymbTable_create_layer(st, kLtlLayer, INSERT_LOW);
  SymbTable_add_layer_to_class(st, kLtlLayer, "Artifacts Class");
  *layer_out = layer;
  node_ptr phi = Compile_FlattenExprExpandDefines(st, Prop_get_expr_core(prop), nullptr);
  node_ptr context = nullptr;
  // The context is taken off so that the implications and the negation are built inside it; it is
  // put back around the negated formula below.
  if (phi != nullptr && node_get_type(phi) == CONTEXT) {
    context = car(phi);
    phi = cdr(phi);
  }
  // Fair paths only: (G F j) -> φ for every justice constraint j.
  for (node_ptr j = SexpFsm_get_justice(fsm); j != nullptr; j = cdr(j))
    phi = NodeMgr_find_node(nm, IMPLIES,
                            NodeMgr_find_node(nm, G, NodeMgr_find_node(nm, F, car(j), nullptr), nullptr), phi);
  if (verbose(env)) std::fprintf(output(env), "The new LTL formula is:\n%s\n", printed(env, phi).c_str());
  node_ptr negated = ExprMgr_not(em, phi);
  if (context != nullptr) negated = NodeMgr_find_node(nm, CONTEXT, context, negated);
  FlatHierarchy* fh = FlatHierarchy_create(st);
  // The rewriting may declare variables in the layer and add to the hierarchy, which is why both
  // are created first and are then shared with the tableau.
  Pair* pair = Wff_Rewrite_rewrite_formula(env, 1, WFF_REWRITER_REWRITE_INPUT_NEXT, layer, fh, negated, LTLSPEC);
  node_ptr rewritten = static_cast<node_ptr>(Pair_get_first(pair));
  Pair_destroy(pair);
  node_ptr rcontext = nullptr;
  if (rewritten != nullptr && node_get_type(rewritten) == CONTEXT) {
    rcontext = car(rewritten);
    rewritten = cdr(rewritten);
  }
  Ltl_spec_to_hierarchy(env, rewritten, rcontext, ltl2smv_with_justices, layer, fh);
  // Must come before the commits below, since it may declare the latches in the same layer and the
  // encoders have to get these too.
  node_ptr justice = ic3_smt_single_justice(st, layer, fh);
  BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
  // The layer is committed from the Boolean encoder up to the SMT one; ic3_smt_remove_ltl_layer
  // takes it out in the opposite order.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(bdd), kLtlLayer);
  BaseEnc_commit_layer(bdd, kLtlLayer);
  BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), kLtlLayer);
  SexpFsm* combined = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  // The model's own machine is joined to the tableau's, so each run of the product is a run of the
  // model that the tableau watches.
  SexpFsm_apply_synchronous_product(combined, fsm);
  node_ptr live = ExprMgr_not(em, justice);
  if (verbose(env)) std::fprintf(output(env), "The live signal is:\n%s\n", printed(env, live).c_str());
  Prop_ptr result = Prop_create_from_expr(env, live, Prop_Invar);
  Prop_set_scalar_sexp_fsm(result, combined);
  SexpFsm_destroy(combined);
  FlatHierarchy_destroy(fh);
  return result;
}

void ic3_smt_remove_ltl_layer(DrevEnc_ptr enc, Prop_ptr prop, SymbLayer* layer) {
  if (layer == nullptr) return;
  const std::string name = SymbLayer_get_name(layer);
  BddEnc* bdd = DrevEnc_get_bdd_encoding(enc);
  BaseEnc* encoders[] = {DrevEnc_as_base_enc(enc), bdd, BoolEncClient_get_bool_enc(bdd)};
  // An error during the construction may have left the layer in only some of the encoders, so each
  // is asked first. The symbol table drops the layer last, when no encoder uses it any more.
  for (BaseEnc* e : encoders)
    if (BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  SymbTable_remove_layer(SexpFsm_get_symb_table(Prop_get_sexp_fsm_for_check(prop->environment(), prop)), layer);
}

namespace {

// Runs a caller's set-up hook (when one is given with a datum). A set-up the
// hook could not complete (the K-zeno constraint, say) would give another
// problem than the one asked, to check or to write: false, with the reason.
bool run_set_up_hook(VamorEnv* env, Ic3SmtModel& m, Ic3PreInitHook hook, void* datum, const char* what) {
  // A hook without a datum is skipped and counts as success. This differs from ic3_smt_check_prop,
  // which calls its hook even with a null datum and treats only 255 specially.
  if (hook == nullptr || datum == nullptr) return true;
  const int r = hook(&m.handle, m.enc, m.index, datum);
  if (r == 0) return true;
  std::fprintf(StreamMgr_get_error_stream(streams(env)), "The IC3 engine could not be set up for the %s (error %d): %s\n",
               what, r, drev_ic3_last_error_message(m.handle));
  return false;
}

}  // namespace

int Ic3_smt_check_ltl_klive(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts, Ic3PreInitHook hook,
                            void* datum) {
  if (AddonsCore_check_fsm_logic_classes(env, Prop_get_sexp_fsm_for_check(env, prop), accepted_logics(opts)) != 0)
    return 1;
  // No clocks are dropped here, so the witness already speaks of the full model.
  Ic3SmtModel m(env, prop, true);
  if (opts->verbosity >= 1) drev_ic3_set_verbosity(m.handle, opts->verbosity);
  set_int_option(m.handle, "ic3core.max_frames", opts->max_frames);
  set_int_option(m.handle, "klive.max_k", opts->klive_max_k);
  if (opts->klive_bmc) drev_ic3_set_option(m.handle, "klive.bmc", "true");
  if (!run_set_up_hook(env, m, hook, datum, "check")) return 1;
  if (drev_ic3_init(m.handle, opts->engine_mode) != 0) report_init_failure(env, m.handle);
  const int result = prove(env, m.handle, m.index);
  // The verdict goes straight onto the caller's property: the liveness path has no rewriter to
  // pass it on, and m.checked is destroyed with the model.
  return apply_result(env, prop, result, m, opts, false);
}

int Ic3_smt_check_ltl_klive_list(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3SmtOptions* opts) {
  for (Prop_ptr p : props) {
    const int r = opts->use_portfolio ? ic3_smt_portfolio_check(env, p, opts)
                                      : Ic3_smt_check_ltl_klive(env, p, opts, nullptr, nullptr);
    if (r != 0) return r;
  }
  return 0;
}

int Ic3_smt_dump_model(VamorEnv* env, Prop_ptr prop, FILE* out, Ic3PreInitHook hook, void* datum) {
  if (Prop_get_type(prop) != Prop_Ltl && Prop_get_type(prop) != Prop_Invar) UTILS_UNREACHABLE("addons/ic3/ic3Smt");
  // The model is built just as for a check, with kind 2 for LTL and kind 1 for an invariant, but
  // it is written out without the engine being initialised.
  Ic3SmtModel m(env, prop, Prop_get_type(prop) == Prop_Ltl);
  if (!run_set_up_hook(env, m, hook, datum, "model")) return 1;
  drev_ic3_write_model_file(m.handle, out);
  return 0;
}

int Ic3_smt_dump_smtlib2(VamorEnv* env, Prop_ptr prop, FILE* out) {
  Run run;
  run.enc = ic3_smt_private_encoder(env);
  node_ptr init, trans, property;
  ic3_smt_get_transition_system(run.enc, prop, &init, &trans, &property);
  // The two vectors go in step: entry i of one names entry i of the other. With two frozen
  // variables the names are init, trans, property, param1, param2.
  std::vector<node_ptr> exprs{init, trans, property};
  std::vector<std::string> names{"init", "trans", "property"};
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(run.enc));
  SymbTableIter iter;
  unsigned long n = 1;
  SYMB_TABLE_FOREACH(st, iter, KIND_FROZEN_VAR) {
    exprs.push_back(SymbTable_iter_get_symbol(st, &iter));
    names.push_back("param" + std::to_string(n++));
  }
  // The pointers are taken only once names is complete. A later push_back could move the strings
  // and leave the earlier pointers dangling.
  std::vector<char*> cnames;
  for (std::string& s : names) cnames.push_back(s.data());
  DrevEnc_write_smtlib2_script(run.enc, static_cast<int>(exprs.size()), exprs.data(), cnames.data(), out);
  return 0;
}

// ------------------------------------------------------------ SMT traces

Trace_ptr ic3_smt_create_trace(const drev_term* witness, DrevEnc_ptr enc) {
  // The witness is a flat array of literals and equalities in which a term with a null impl closes
  // each step and a second one closes the whole: a, b, 0, c, 0, 0 is two steps. It is read twice,
  // first to collect the symbols that the trace needs at its creation, then to fill in the values
  // step by step.
  BaseEnc* base = DrevEnc_as_base_enc(enc);
  SymbTable* st = BaseEnc_get_symb_table(base);
  VamorEnv* env = base->environment();
  ExprMgr_ptr em = exprs(env);
  drev_env solver = DrevEnc_get_solver_env(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(DrevEnc_get_bdd_encoding(enc));
  auto var_of = [&](drev_term t) -> node_ptr {
    node_ptr v = nullptr;
    int time = -1;
    DrevEnc_term_to_var_at_time(enc, t, &v, &time);
    return v;
  };
  // The variable an equality assigns: its first argument when that is a
  // declared variable, else its second.
  auto assigned = [&](drev_term t, drev_term* value) -> node_ptr {
    drev_term a = drev_term_get_arg(t, 0), b = drev_term_get_arg(t, 1);
    node_ptr v = var_of(a);
    if (v != nullptr && SymbTable_is_symbol_var(st, v)) {
      *value = b;
      return v;
    }
    *value = a;
    return var_of(b);
  };
  auto strip_not = [&](drev_term t, bool* negated) {
    *negated = drev_term_is_not(solver, t) != 0;
    return *negated ? drev_term_get_arg(t, 0) : t;
  };
  auto is_end = [](const drev_term* w, size_t i) { return w[i].impl == nullptr; };

  NodeList_ptr symbols = NodeList_create();
  std::unordered_set<node_ptr> listed;
  // Each variable is listed once, in the order it first appears, however many steps assign it. A
  // bit stands for the scalar variable it encodes, so the bits of one variable give one entry.
  auto list = [&](node_ptr v) {
    if (v == nullptr) return;
    if (BoolEnc_is_var_bit(v)) v = BoolEnc_get_scalar_var_from_bit(v);
    if (SymbTable_is_symbol_var(st, v) && listed.insert(v).second) NodeList_append(symbols, v);
  };
  for (size_t i = 0; !is_end(witness, i); ++i) {
    // The inner loop stops on a step's closing term and the outer increment passes it; if another
    // closing term follows, the outer loop ends. A step without terms would thus look like the end
    // of the witness.
    for (; !is_end(witness, i); ++i) {
      drev_term t = witness[i];
      if (drev_term_is_equal(solver, t)) {
        drev_term value;
        list(assigned(t, &value));
      } else {
        bool neg;
        list(var_of(strip_not(t, &neg)));
      }
    }
  }
  SymbTableIter iter;
  // Defines are never assigned by the witness, but they are listed so that the trace has them
  // among its symbols.
  SYMB_TABLE_FOREACH(st, iter, KIND_DEFINE) { NodeList_append(symbols, SymbTable_iter_get_symbol(st, &iter)); }
  Trace_ptr trace = Trace_create(st, "IC3 smt counterexample", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);

  Ic3TraceSteps steps(trace, bool_enc, st);
  size_t i = 0;
  while (!is_end(witness, i)) {
    for (; !is_end(witness, i); ++i) {
      drev_term t = witness[i];
      if (drev_term_is_equal(solver, t)) {
        drev_term value;
        node_ptr v = assigned(t, &value);
        if (v != nullptr) steps.put(v, drev_model_extract_var_assign(enc, v, value));
        continue;
      }
      bool neg;
      drev_term atom = strip_not(t, &neg);
      node_ptr e = DrevEnc_term_to_expr_simplified(enc, atom);
      // An atom with no expression over the model's variables has nothing to show in the trace and
      // is passed over.
      if (e == nullptr) continue;
      // A bit gives just one part of its variable's value, so it goes in as a bit; a plain Boolean
      // variable gets TRUE or FALSE from the literal's sign.
      if (BoolEnc_is_var_bit(e))
        steps.put_bit(e, !neg);
      else if (SymbTable_is_symbol_var(st, e))
        steps.put(e, neg ? ExprMgr_false(em) : ExprMgr_true(em));
    }
    // Moves past the closing term, so that the test on the next line sees whether a second one
    // follows. In a, 0, b, 0, 0 it is false after the first step and true after the second, which
    // marks the last step.
    ++i;
    steps.end_step(is_end(witness, i), true);
  }
  return trace;
}
