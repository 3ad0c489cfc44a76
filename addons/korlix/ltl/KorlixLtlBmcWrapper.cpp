// The LTL BMC wrapper: preconditions on the untiming, the machine with the
// time semantics of LTL, and the engine run.
#include "addons/korlix/ltl/KorlixLtlBmcWrapper.h"

#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/bmc/drevBmcLtlCheck.h"
#include "addons/drevlin/bmc/sbmc/drevSbmc.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/compile/korlixCompile.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

// Checks LTL properties of a hybrid model by bounded model checking on a machine that also carries
// time rules for LTL. The constructor refuses unsuitable untimings, then builds that machine as
// the product of a copy of the monolithic machine and a small timing machine. call_mc runs the
// chosen engine on it through a temporary property and copies the outcome back. The machine is
// built once, owned by the wrapper and reused by later call_mc calls.
const KorlixUntimeOpts* untime_options(VamorEnv* env) {
  KorlixTranslateBase* t = KorlixTranslate_get_hyb2disc(env);
  // Null means either no translator or options of another type, for which the cast yields null;
  // the constructor reports both as a model that is not continuous.
  return t == nullptr ? nullptr : dynamic_cast<const KorlixUntimeOpts*>(KorlixTranslateBase_get_options(t));
}

/* The first named process of the network, or null. */
KorlixNetworkProcess* first_named_process(KorlixNetwork* network) {
  KorlixNetworkIter it;
  KorlixNetworkIter_init(&it, network, 1);
  return KorlixNetworkIter_is_end(&it) ? nullptr : KorlixNetworkIter_get_process(&it);
}

}  // namespace

KorlixLtlBmcWrapper::KorlixLtlBmcWrapper(VamorEnv* env, int k, int alg) : KorlixSmtMcWrapper(env) {
  if (!ready) return;
  // Cleared until the last line, so that each early return below leaves a wrapper that is not
  // ready and whose fsm is still null.
  ready = false;
  StreamMgr* s = korlix_cmd_streams(env);
  const KorlixUntimeOpts* u = untime_options(env);
  if (KorlixCompile_get_model_type(env) != KORLIX_MODEL_HYBRID || u == nullptr) {
    StreamMgr_print_error(s, "This algorithm only works if the input model is continuous.\n");
    return;
  }
  if (KorlixUntimeOpts_get_time_mode(u) != 1) {
    StreamMgr_print_error(s, "This algorithm only works with global-time semantic!\n");
    return;
  }
  // A bounded check represents an infinite path as a loop back to an earlier state; a clock that
  // keeps growing would never let a whole state repeat.
  if (KorlixUntimeOpts_has_time_var(u)) {
    StreamMgr_print_error(s, "This algorithm only works without the additional time variable!\n");
    return;
  }
  if (KorlixUntimeOpts_use_relational_abstraction(u)) {
    StreamMgr_print_error(s, "This algorithm does not work with relational abstraction!\n");
    return;
  }

  // Under global time every process takes the same time elapses, so the
  // first process's delta is the time of a step: a path is non-Zeno only
  // when time elapses infinitely often (justice delta > 0), and a step that
  // is not the time elapse takes no time.
  KorlixDiscreteNetwork* network = KorlixTranslate_get_discrete_network(env);
  KorlixNetworkProcess* process = network == nullptr ? nullptr : first_named_process(network);
  if (process == nullptr) {
    StreamMgr_print_error(s, "This algorithm needs a network with at least one named process.\n");
    return;
  }
  VamorEnv* net_env = network->environment();
  node_ptr name = KorlixNetworkProcess_get_name(process);
  // The names are built in the network's environment and then ported, because the machine and its
  // formulas live in mc_env.
  node_ptr delta = e2e_port_expr(net_env, mc_env, kor_lix_utils_get_delta_name(net_env, name));
  node_ptr timed = e2e_port_expr(
      net_env, mc_env,
      kor_lix_utils_make_equal(net_env, name, KorlixNetworkAsync_get_event_var_name(network),
                               node_env_find_atom(net_env, "timed")));

  SexpFsm* mono = KorlixTranslate_get_monolithic_fsm(env);
  NodeMgr_ptr nodes = NodeMgr_get(mc_env);
  auto* em = static_cast<ExprMgr*>(VamorEnv_get_value(mc_env, ENV_EXPR_MANAGER));
  FlatHierarchy* h = FlatHierarchy_create(SexpFsm_get_symb_table(mono));
  node_ptr positive = NodeMgr_find_node(nodes, GT, delta, ExprMgr_number(em, 0));
  FlatHierarchy_set_justice(h, NodeMgr_find_node(nodes, CONS, positive, nullptr));
  // On a step whose event is not timed, the implication forces delta = 0; on a timed step it holds
  // trivially and delta is left to the monolithic machine's own constraints.
  FlatHierarchy_set_trans(h, ExprMgr_implies(em, ExprMgr_not(em, timed),
                                             NodeMgr_find_node(nodes, EQUAL, delta, ExprMgr_number(em, 0))));
  SexpFsm* timing = SexpFsm_create(h, SexpFsm_get_vars(mono));
  FlatHierarchy_destroy(h);
  // The product is applied in place to its first argument, so it works on a copy and the
  // monolithic machine of the translation keeps its own behaviour.
  fsm = SexpFsm_copy(mono);
  SexpFsm_apply_synchronous_product(fsm, timing);
  SexpFsm_destroy(timing);

  bound = k;
  algorithm = alg;
  ready = true;
}

KorlixLtlBmcWrapper::~KorlixLtlBmcWrapper() {
  if (fsm != nullptr) SexpFsm_destroy(fsm);
}

int KorlixLtlBmcWrapper::call_mc(Prop* translated, int* out_bound) {
  // The engine gets a property of its own because the machine is attached to it; translated
  // receives only the trace and the status.
  Prop* p = Prop_create_from_expr(mc_env, Prop_get_expr_core(translated), Prop_get_type(translated));
  Prop_set_scalar_sexp_fsm(p, fsm);
  // The verdict and the trace are the source model's, printed by the list
  // loop after the translation back: the engine only records them.
  struct CallerReports {
    VamorEnv* env;
    explicit CallerReports(VamorEnv* e) : env(e) { VamorEnv_set_flag(env, DREV_BMC_VERDICT_BY_CALLER, true); }
    ~CallerReports() { VamorEnv_remove_flag(env, DREV_BMC_VERDICT_BY_CALLER); }
  } caller_reports{mc_env};
  int result;
  // Any algorithm value other than KORLIX_LTL_BMC_SBMC takes the tableau engine; both engines get
  // the same bound.
  if (algorithm == KORLIX_LTL_BMC_SBMC) {
    result = drev_sbmc_check_ltl_incr(mc_env, p, bound, true, false);
  } else {
    result = drev_bmc_check_ltl(mc_env, p, bound, Bmc_Utils_GetAllLoopbacks(), -1, false, 0, nullptr);
  }
  // The trace and the status must be read from p before it is destroyed below.
  Prop_set_trace(translated, Prop_get_trace(p));
  Prop_set_status(translated, Prop_get_status(p));
  Prop_destroy(p);
  *out_bound = bound;
  return result;
}

KorlixLtlBmcWrapper* KorlixLtlBmcWrapper_create(VamorEnv* env, int bound, int algorithm) {
  return new KorlixLtlBmcWrapper(env, bound, algorithm);
}

void KorlixLtlBmcWrapper_destroy(KorlixLtlBmcWrapper* self) { KorlixMcWrapper_destroy(self); }
