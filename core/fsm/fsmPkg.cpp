// The state-machine package: the environment's builder, and the
// model-building steps that make the environment's scalar, boolean and BDD
// machines (the encoding step with them, as every machine stands on it).
#include <string>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileStages.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/simulate/simulate.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/util.h"
#include "core/fsm/sexp/fsmInt.h"

using namespace fsm_int;

namespace {

// Drives model building on an environment, which holds the encoders, the builder and the finished
// machines under fixed keys. Encoding comes first, then the scalar machine, from which the boolean
// and the BDD machines are each derived. A build step stores its machine in the environment,
// destroys the one it replaces and records the step in the compile status. The builder must be
// installed by the package's init before the scalar or BDD step runs, and quit takes all of it out
// again.
void log_above(VamorEnv* env, int level, const char* text) {
  if (verbose_gt(env, level)) Logger_log(logger(env), "%s", text);
}

// Dynamic reordering is off while the boolean machine is built and comes
// back with its method on every way out.
class ReorderingOff {
 public:
  // The status call fills method_ while telling whether reordering is on. If it was off already,
  // on_ stays false and the destructor leaves it off.
  explicit ReorderingOff(DdManager* dd) : dd_(dd) { on_ = dd_get_reordering_status(dd, &method_) == 1; if (on_) dd_autodyn_disable(dd); }
  ~ReorderingOff() {
    if (on_) dd_autodyn_enable(dd_, method_);
  }
  ReorderingOff(const ReorderingOff&) = delete;
  ReorderingOff& operator=(const ReorderingOff&) = delete;

 private:
  DdManager* dd_;
  int method_ = 0;
  bool on_ = false;
};

}  // namespace

void Fsm_Pkg_init(VamorEnv* env) {
  // A builder that is already there is kept, so a second call changes nothing.
  if (VamorEnv_get_value(env, ENV_FSM_BUILDER) == nullptr)
    VamorEnv_set_value(env, ENV_FSM_BUILDER, FsmBuilder_create(env));
}

void Fsm_Pkg_quit(VamorEnv* env) {
  // Each value leaves the environment before it is destroyed, so no later lookup can find a dead
  // pointer. A machine that was not built comes back null and is skipped.
  if (auto* f = static_cast<BddFsm_ptr>(VamorEnv_remove_value(env, ENV_BDD_FSM))) BddFsm_destroy(f);
  if (auto* f = static_cast<BoolSexpFsm_ptr>(VamorEnv_remove_value(env, ENV_BOOL_FSM))) BoolSexpFsm_destroy(f);
  if (auto* f = static_cast<SexpFsm_ptr>(VamorEnv_remove_value(env, ENV_SEXP_FSM))) SexpFsm_destroy(f);
  if (auto* b = static_cast<FsmBuilder_ptr>(VamorEnv_remove_value(env, ENV_FSM_BUILDER))) FsmBuilder_destroy(b);
}

int Compile_encode_variables(VamorEnv* env, const char* order_file, bool enum_only) {
  SymbTable* st = SymbTable_from_env(env);
  Enc_init_bool_encoding(env);
  // The boolean encoder gets the layer before the BDD encoding is set up;
  // Compile_create_boolean_model commits its "determ" layer in the same order, boolean encoder
  // first.
  BaseEnc_commit_layer(static_cast<BoolEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
  Enc_init_bdd_encoding(env, order_file);
  SymbLayer* model = SymbTable_get_layer(st, "model");
  // With enum_only the BDD commit is skipped unless the table has enum variables or the "model"
  // layer has constants. Compile_bdd_vars_committed tells afterwards whether it took place, since
  // the status below is set in both cases.
  if (!enum_only || SymbTable_contains_enum_vars(st) || (model != nullptr && SymbLayer_get_constants_num(model) > 0))
    BaseEnc_commit_layer(static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)), "model");
  CompileStatus_set_encode_variables(Compile_get_status(env));
  return 0;
}

// False both when there is no BDD encoder yet and when the encoder exists but the commit of
// "model" was left out.
bool Compile_bdd_vars_committed(VamorEnv* env) {
  auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  return enc != nullptr && BaseEnc_layer_occurs(enc, "model");
}

int Compile_create_flat_model(VamorEnv* env) {
  log_above(env, 1, "\nCreating the scalar FSM...\n");
  SymbTable* st = SymbTable_from_env(env);
  SymbLayer* model = SymbTable_get_layer(st, "model");
  SymbLayerIter iter;
  SymbLayer_gen_iter(model, &iter, KIND_MASK_VARS);
  Set_t vars = SymbLayer_iter_to_set(model, iter);
  auto* builder = static_cast<FsmBuilder_ptr>(VamorEnv_get_value(env, ENV_FSM_BUILDER));
  auto* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(env, ENV_FLAT_HIERARCHY));
  OwnedSet release(vars);
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(builder, fh, vars);
  // The new machine is already stored when the old one dies, so the environment never holds a
  // destroyed machine. On a first build there is no old one.
  if (auto* old = static_cast<SexpFsm_ptr>(VamorEnv_set_or_replace_value(env, ENV_SEXP_FSM, fsm)))
    SexpFsm_destroy(old);
  log_above(env, 1, "Successfully created the scalar FSM\n");
  CompileStatus_set_build_flat_model(Compile_get_status(env));
  return 0;
}

int Compile_create_boolean_model(VamorEnv* env) {
  log_above(env, 1, "\nCreating the boolean FSM...\n");
  auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  SymbTable* st = BaseEnc_get_symb_table(enc);
  // Lives to the end of the function, so the two "determ" commits below also run without
  // reordering.
  ReorderingOff no_reordering(BddEnc_get_dd_manager(enc));
  SymbLayer* layer = SymbTable_create_layer(st, "determ", INSERT_LOW);
  SymbTable_add_layer_to_class(st, "determ", nullptr);
  SymbTable_add_layer_to_class(st, "determ", "Artifacts Class");
  BoolSexpFsm_ptr fsm = nullptr;
  auto* scalar = static_cast<SexpFsm_ptr>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  // The error is held back only long enough to take the half-filled "determ" layer out of the
  // table, then raised again. Control must not go on past this block after a failure, because fsm
  // is still null.
  if (!ErrorMgr_protect(errmgr(env), [&] { fsm = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, layer); })) {
    SymbTable_remove_layer(st, layer);
    ErrorMgr_report_error(errmgr(env), "");
  }
  if (auto* old = static_cast<BoolSexpFsm_ptr>(VamorEnv_set_or_replace_value(env, ENV_BOOL_FSM, fsm)))
    BoolSexpFsm_destroy(old);
  // Committed only now that the conversion, which was given this layer to work in, is over.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), "determ");
  BaseEnc_commit_layer(enc, "determ");
  CompileStatus_set_build_bool_model(Compile_get_status(env));
  log_above(env, 1, "Successfully created the boolean FSM\n");
  return 0;
}

int Compile_create_bdd_model(VamorEnv* env, int method) {
  OptsHandler_ptr o = opts(env);
  // -1 means that the caller chose no method: the option keeps its value, which is read back for
  // the build below. Any other value is stored in the option and so outlasts this call.
  if (method != -1) set_partition_method(o, method);
  // A missing scalar machine is built on demand; the encoders and the builder are not, and must be
  // in place.
  if (VamorEnv_get_value(env, ENV_SEXP_FSM) == nullptr && Compile_create_flat_model(env) != 0) return 1;
  log_above(env, 1, "\nCreating the BDD FSM...\n");
  auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* builder = static_cast<FsmBuilder_ptr>(VamorEnv_get_value(env, ENV_FSM_BUILDER));
  BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, enc, static_cast<SexpFsm_ptr>(VamorEnv_get_value(env, ENV_SEXP_FSM)),
                                             get_partition_method(o));
  if (auto* old = static_cast<BddFsm_ptr>(VamorEnv_set_or_replace_value(env, ENV_BDD_FSM, fsm))) BddFsm_destroy(old);
  log_above(env, 1, "Successfully created the BDD FSM\n");
  // The executors are created on the new machine, so they have to be registered again after each
  // rebuild. Without a trace manager the machine is still built and the step succeeds.
  if (auto* traces = static_cast<TraceMgr_ptr>(VamorEnv_get_value(env, ENV_TRACE_MGR))) {
    TraceMgr_register_complete_trace_executor(traces, "bdd", "BDD complete trace execution",
                                              BDDCompleteTraceExecutor_create(fsm, enc));
    TraceMgr_register_partial_trace_executor(traces, "bdd", "BDD partial trace execution",
                                             BDDPartialTraceExecutor_create(fsm, enc));
  }
  CompileStatus_set_build_model(Compile_get_status(env));
  return 0;
}

int Compile_print_model_statistics(VamorEnv* env, OStream* out) {
  const std::string rule(70, '#');
  OStream_printf(out, "%s\n", rule.c_str());
  std::fflush(OStream_get_stream(out));
  util_print_cpu_stats(OStream_get_stream(out));
  OStream_printf(out, "%s\n", rule.c_str());
  OStream_printf(out, "BDD statistics\n");
  OStream_printf(out, "--------------------\n");
  OStream_printf(out, "BDD nodes allocated: %ld\n", dd_get_node_count(DdManager_get(env)));
  OStream_printf(out, "--------------------\n");
  // With cone of influence on, only the figures above are printed. The warning is not a failure,
  // so the result is still 0.
  if (opt_cone_of_influence(opts(env))) {
    StreamMgr_print_error(streams(env), "WARNING: Model Statistics is not currently available\n");
    StreamMgr_print_error(streams(env), "if cone of influence reduction has been enabled.\n");
    return 0;
  }
  // The status decides, not the stored pointer: Compile_create_bdd_model sets it last, when the
  // machine is in the environment.
  if (CompileStatus_get_build_model(Compile_get_status(env)))
    BddFsm_print_info(static_cast<BddFsm_ptr>(VamorEnv_get_value(env, ENV_BDD_FSM)), out);
  else
    StreamMgr_print_error(streams(env), "The BddFsm has not been built. Use the command \"go\" to build it.\n");
  return 0;
}
