// Start-up, shut-down and set-up of the BMC package: the BE encoder with
// the model's layers, and the master BE state machine "+8_be_fsm".
#include "core/bmc/bmc.h"
#include "core/bmc/bmcTraceExec.h"
#include "core/bmc/bmcSimulate.h"
#include "core/bmc/sbmcBmc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/trace/TraceMgr.h"
#include "core/bmc/bmcCheck.h"
#include "core/bmc/bmcConv.h"
#include "core/node/NodePkg.h"
#include "core/bmc/bmcRunInt.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/enc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"


/* Kept here, beside the master machine it builds, so that every program
   that sets BMC up links it. */
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc* enc, BoolSexpFsm* bfsm) {
  VamorEnv* env = enc->environment();
  // This gives a list of its own, which is why it is freed below while the lists of the sexp
  // machine are left alone.
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(bfsm));
  node_ptr fairness = Bmc_Conv_BexpList2BeList(enc, justice);
  be_ptr trans = Bmc_Conv_Bexp2Be(enc, SexpFsm_get_trans(bfsm));
  be_ptr invar = Bmc_Conv_Bexp2Be(enc, SexpFsm_get_invar(bfsm));
  be_ptr init = Bmc_Conv_Bexp2Be(enc, SexpFsm_get_init(bfsm));
  BeFsm_ptr self = BeFsm_create(enc, init, invar, trans, fairness);
  NodeMgr_free_list(NodeMgr_get(env), justice);
  return self;
}

// Does its work once until Bmc_quit clears the status. The encoder must be created before it is
// fetched from the environment and given its layers.
void Bmc_init(VamorEnv* env) {
  CompileStatus_ptr status = Compile_get_status(env);
  if (CompileStatus_get_bmc_init(status)) return;
  bmc_log(env, 0, "Initializing the BMC package... \n");
  // Starts with no simulation trace, marked by null and -1.
  Bmc_Simulate_set_current_trace(env, nullptr, -1);
  Sbmc_init(env);
  Enc_init_be_encoding(env);
  auto* enc = static_cast<BeEnc*>(VamorEnv_get_value(env, ENV_BE_ENCODER));
  SymbTable_ptr st = SymbTable_from_env(env);
  // The layers of the default class are committed in the order of the list; without a list the
  // encoder gets none here.
  if (array_t* names = SymbTable_get_class_layer_names(st, nullptr)) {
    for (int i = 0; i < array_n(names); ++i) BaseEnc_commit_layer(enc, array_fetch(const char*, names, i));
  }
  // Set last, so the status speaks for an encoder that already has its layers.
  CompileStatus_set_bmc_init(status);
}

void Bmc_quit(VamorEnv* env) {
  bmc_log(env, 0, "Quitting the BMC package... \n");
  // The master machine may not exist, for instance when its construction was delayed. It is taken
  // out of the environment as it is destroyed, so no stale pointer stays behind.
  if (VamorEnv_has_value(env, ENV_BE_FSM)) BeFsm_destroy(static_cast<BeFsm*>(VamorEnv_remove_value(env, ENV_BE_FSM)));
  /* the simulation trace belongs to the trace manager, which goes too */
  Bmc_Simulate_set_current_trace(env, nullptr, -1);
  Sbmc_reset(env);
  Bmc_Test_reset_property_counter();
  bmc_log(env, 0, "Done \n");
  // Lets the next Bmc_init run in full again.
  CompileStatus_clear_bmc_init(Compile_get_status(env));
}

void Sbmc_init(VamorEnv* env) {
  bmc_log(env, 1, "Initializing the SBMC package... \n");
  sbmc_reset_unique_id(env);
  bmc_log(env, 1, "Done \n");
}

void Sbmc_reset(VamorEnv* env) { sbmc_reset_unique_id(env); }

// Needs the encoder and the boolean machine in the environment, so Bmc_init comes first. It can be
// called again, and the new machine then takes the place of the old one.
void Bmc_build_master_be_fsm(VamorEnv* env) {
  bmc_log(env, 0, "Building the BMC FSM... \n");
  auto* enc = static_cast<BeEnc*>(VamorEnv_get_value(env, ENV_BE_ENCODER));
  SymbTable_ptr st = SymbTable_from_env(env);
  if (SymbTable_get_layer(st, "inlining") != nullptr) {
    // The layers must be in the encoder before the conversion below meets their variables. Each is
    // tested first, so a rebuild does not commit it twice.
    if (!BaseEnc_layer_occurs(enc, "determ")) BaseEnc_commit_layer(enc, "determ");
    if (!BaseEnc_layer_occurs(enc, "inlining")) BaseEnc_commit_layer(enc, "inlining");
  }
  auto* bool_fsm = static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM));
  BeFsm* fsm = BeFsm_create_from_sexp_fsm(enc, bool_fsm);
  // The old machine is destroyed only after the new one has been built, and before the new one is
  // stored under the same name.
  if (VamorEnv_has_value(env, ENV_BE_FSM)) BeFsm_destroy(static_cast<BeFsm*>(VamorEnv_remove_value(env, ENV_BE_FSM)));
  VamorEnv_set_value(env, ENV_BE_FSM, fsm);
  bmc_log(env, 0, "Done \n");
}

// Builds the master machine unless cone of influence is on, in which case it waits until `force`
// asks for it. It returns 0 either way, so only the setup status tells whether the machine is
// there.
int Bmc_setup(VamorEnv* env, bool force) {
  Bmc_init(env);
  if (!OptsHandler_get_bool_option_value(bmc_opts(env), "cone_of_influence") || force) {
    Bmc_build_master_be_fsm(env);
    // The executors are created with the machine just built, so this has to follow the build.
    // Without a trace manager they are left out and the setup still counts as done.
    if (TraceMgr_ptr mgr = TraceMgr_from_env(env)) {
      BeFsm* fsm = bmc_be_fsm(env);
      BddEnc* bdd = bmc_bdd_encoder(env);
      TraceMgr_register_complete_trace_executor(mgr, "sat", "SAT complete trace execution",
                                                SATCompleteTraceExecutor_create(fsm, fsm->encoder, bdd));
      TraceMgr_register_partial_trace_executor(mgr, "sat", "SAT partial trace execution (no restart)",
                                               SATPartialTraceExecutor_create(fsm, fsm->encoder, bdd, false));
      // The partial executor is registered twice under different names; the last argument of its
      // constructor is what selects the restart.
      TraceMgr_register_partial_trace_executor(mgr, "sat_r", "SAT partial trace execution (restart)",
                                               SATPartialTraceExecutor_create(fsm, fsm->encoder, bdd, true));
    }
    CompileStatus_set_bmc_setup(Compile_get_status(env));
  } else {
    // The setup status stays unset here, although Bmc_init has already prepared the encoder.
    bmc_log(env, 0, "Construction of BE model is delayed due to use of COI\n");
  }
  return 0;
}
