// Simple bounded model checking with a fresh solver per bound: the path
// from an initial state conjoined with the SBMC tableau of the negated
// property, for one loopback or all of them (chosen by a loop-selector
// state variable that exists only while the check runs). Problems can be
// dumped in DIMACS; this engine finds counterexamples and never proves.
#include "core/bmc/sbmcBmc.h"

#include <memory>
#include <string>

#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmcTableau.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Builds one complete problem per bound, while a single Boolean loop selector, declared in a layer
// of its own, serves the whole run. Sbmc_ltl_run creates the selector, fits the loopback to the
// bound, has Sbmc_gen_problem join path and tableau, and stops at the first bound that is not
// unsatisfiable. Sbmc_loop_of_model reads the selector back from a model to find where the path
// loops. The name counter, the selector and its two flags live in the environment, so they are
// shared by all runs in it.
const char kLoopLayer[] = "SBMC LOOP var";


/* The loop selector of one run: declared and committed on creation,
   removed from the encoders and the symbol table on every way out. */
class LoopVariable {
 public:
  explicit LoopVariable(BeEnc* enc) : enc_(enc), st_(BaseEnc_get_symb_table(enc)) {
    VamorEnv* env = enc->environment();
    // The layer name is fixed, so a selector still in place has to go before a layer of that name
    // is created again.
    if (VamorEnv_get_flag(env, "esbmclovaad")) Sbmc_remove_loop_variable(enc);
    layer_ = SymbTable_create_layer(st_, kLoopLayer, INSERT_DEFAULT);
    const long uid = sbmc_increment_unique_id(env);
    // After a reset the counter is 1, the run takes 2, and the name starts with "0_"; the next run
    // gets "1_".
    const std::string text = std::to_string(uid - 2) + "_#SBMC_LTL_l";
    var_ = NodeMgr_find_node(NodeMgr_get(env), DOT, nullptr, node_env_find_atom(env, text.c_str()));
    SymbLayer_declare_state_var(layer_, var_, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    VamorEnv_set_flag(env, "esbmchlv", true);
    VamorEnv_set_value(env, "esbmclv", var_);
    // The layer is committed after the variable is declared in it, and to the Boolean encoder
    // before the BE encoder built on it. Sbmc_remove_loop_variable goes the opposite way.
    BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc), kLoopLayer);
    BaseEnc_commit_layer(enc, kLoopLayer);
    // This flag is what lets Sbmc_remove_loop_variable act; without it that function returns at
    // once.
    VamorEnv_set_flag(env, "esbmclovaad", true);
  }
  ~LoopVariable() { Sbmc_remove_loop_variable(enc_); }
  // A copy's destructor would remove the layer while the first object still relied on it.
  LoopVariable(const LoopVariable&) = delete;
  LoopVariable& operator=(const LoopVariable&) = delete;
  node_ptr var() const { return var_; }

 private:
  BeEnc* enc_;
  SymbTable_ptr st_;
  SymbLayer_ptr layer_ = nullptr;
  node_ptr var_ = nullptr;
};

}  // namespace

long sbmc_increment_unique_id(VamorEnv* env) {
  const long uid = VamorEnv_has_value(env, "esbmcuid") ? PTR_TO_INT(VamorEnv_get_value(env, "esbmcuid")) + 1 : 2;
  VamorEnv_set_value(env, "esbmcuid", PTR_FROM_INT(uid));
  return uid;
}

// Stores 1 and not 0, so that the next run takes 2, just as when no counter exists yet.
void sbmc_reset_unique_id(VamorEnv* env) { VamorEnv_set_value(env, "esbmcuid", PTR_FROM_INT(1)); }

node_ptr sbmc_get_loop_var(VamorEnv* env) {
  // The flag decides, because removal clears the flags but leaves the old node stored under
  // "esbmclv".
  return VamorEnv_get_flag(env, "esbmchlv") ? static_cast<node_ptr>(VamorEnv_get_value(env, "esbmclv")) : nullptr;
}

void Sbmc_remove_loop_variable(BeEnc* enc) {
  VamorEnv* env = enc->environment();
  if (!VamorEnv_get_flag(env, "esbmclovaad")) return;
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  // The encoders give up the layer before the symbol table drops it, since they still refer to its
  // variables. The occurrence tests allow for a layer that reached just one of them.
  if (BaseEnc_layer_occurs(enc, kLoopLayer)) BaseEnc_remove_layer(enc, kLoopLayer);
  BoolEnc* benc = BoolEncClient_get_bool_enc(enc);
  if (BaseEnc_layer_occurs(benc, kLoopLayer)) BaseEnc_remove_layer(benc, kLoopLayer);
  if (SymbLayer_ptr layer = SymbTable_get_layer(st, kLoopLayer)) SymbTable_remove_layer(st, layer);
  VamorEnv_remove_flag(env, "esbmchlv");
  VamorEnv_remove_flag(env, "esbmclovaad");
}

be_ptr Sbmc_gen_problem(const BeFsm* fsm, node_ptr loop_var, node_ptr formula, int k, int l) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr tableau = formulaMap(enc, loop_var, formula, k, l);
  // A single loopback is fixed in advance, so the equality of states l and k is added here. For
  // the other two kinds the tableau is used as it comes.
  if (Bmc_Utils_IsSingleLoopback(l)) tableau = Be_And(m, sbmc_loop_condition(enc, k, l), tableau);
  return Be_And(m, Bmc_Model_GetPathWithInit(fsm, k), tableau);
}

int Sbmc_ltl_run(BmcReport& r, const BeFsm* fsm, node_ptr wff, int k, int l, bool all_bounds, bool must_solve,
                 int dump_type, const char* dump_template) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  LoopVariable loop(enc);
  r.frame_offset = 0;
  r.loop_var = loop.var();
  for (int b = all_bounds ? 0 : k; b <= k; ++b) {
    int abs_l;
    // The loopback is worked out anew for each bound: a relative -1 means step 4 at bound 5 and
    // step 5 at bound 6. A bound refused here is skipped without ending the run.
    if (!bmc_bound_loopback(r.env, l, b, &abs_l)) continue;
    be_ptr problem = Bmc_Utils_apply_problem_inlining(m, Sbmc_gen_problem(fsm, loop.var(), wff, b, abs_l));
    const int res = bmc_dump_and_solve(r, enc, problem, b, l, 0, must_solve, dump_type, dump_template);
    // A counterexample ends the run with 0; any other outcome but unsatisfiable ends it with 1.
    if (res != BMC_BOUND_UNSAT) return res == BMC_BOUND_FALSE ? 0 : 1;
  }
  return 0;
}

// With one given loopback the answer is known without the model, and l must already be absolute.
// Otherwise the selector is looked up at steps 0 to k - 1 and the first step where it is true
// wins.
int Sbmc_loop_of_model(BeEnc* enc, SatSolver_ptr solver, node_ptr loop_var, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) return -1;
  if (Bmc_Utils_IsSingleLoopback(l)) return l;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  for (int j = 0; j < k; ++j) {
    const int lit = Be_BeIndex2CnfLiteral(m, Be_Var2Index(m, BeEnc_name_to_timed(enc, loop_var, j)));
    // A selector without a CNF literal can't appear in the model, so it can't mark this step.
    if (lit == 0) continue;
    // The model lists signed literals, so a plain match means true. If the selector at step 1 has
    // literal 17, a model with 17 answers 1, while one with -17 moves on to step 2.
    for (SLIST_FOREACH(SatSolver_get_model(solver), it))
      if (static_cast<int>(PTR_TO_INT(SlistIter_element(it))) == lit) return j;
  }
  return -1;
}
