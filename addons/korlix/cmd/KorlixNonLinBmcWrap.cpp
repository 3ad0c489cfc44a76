// The non-linear BMC wrapper: the outside solver's options, and the run.
#include "addons/korlix/cmd/KorlixNonLinBmcWrap.h"

#include <memory>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/bmc/KorlixNonLinearBMC.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/solvers_util/KorlixSolverWrapper.h"
#include "addons/korlix/solvers_util/korlixSolverUtils.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

// Ties an outside solver to the check of one translated property at a time. The constructor
// accepts a solver only when both of its options are registered, and raises ready last, as the
// base class left it raised for its own checks alone. Each call_mc then copies the solver options
// into the engine's environment, builds a fresh engine and runs either the bounded search or the
// single induction step.
KorlixNonLinBmcWrap::KorlixNonLinBmcWrap(VamorEnv* env, int k, int s, bool ind, bool d) : KorlixSmtMcWrapper(env) {
  if (!ready) return;
  ready = false;
  StreamMgr* streams = korlix_cmd_streams(env);
  const char* path_option;
  const char* file_option;
  switch (s) {
    case KORLIX_SOLVER_RAHD: StreamMgr_print_error(streams, "RAHD is currently not supported!\n"); return;
    case KORLIX_SOLVER_Z3:
      path_option = "Z3_PATH";
      file_option = "Z3_FILE_NAME_PATH";
      break;
    case KORLIX_SOLVER_HYSAT:
      path_option = "HY_SAT_PATH";
      file_option = "HY_SAT_FILE_NAME_PATH";
      break;
    default:
      // Neither option name has a value on this path, so control must not go on past the error
      // call.
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, "kor_lix_non_lin_bmc_wrap_init");
  }
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  // Z3, for example, needs both Z3_PATH and Z3_FILE_NAME_PATH; the first name not registered ends
  // the construction with ready still false.
  for (const char* name : {path_option, file_option}) {
    if (!OptsHandler_is_option_registered(opts, name)) {
      StreamMgr_print_error(streams, "Option %s not set!\n", name);
      return;
    }
  }
  bound = k;
  solver = s;
  induction = ind;
  dump = d;
  ready = true;
}

int KorlixNonLinBmcWrap::call_mc(Prop* translated, int* out_bound) {
  BddEnc* bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mc_env));
  // Must come before the engine is created: its constructor already sets up the solver wrapper,
  // over the encoder that belongs to mc_env.
  kor_lix_solver_copy_options(environment(), mc_env);
  std::unique_ptr<KorlixNonLinearBMCOpts, void (*)(KorlixNonLinearBMCOpts*)> opts(KorlixNonLinearBMCOpts_create(),
                                                                                  KorlixNonLinearBMCOpts_destroy);
  KorlixNonLinearBMCOpts_set_solver(opts.get(), solver);
  KorlixNonLinearBMCOpts_set_dump(opts.get(), dump);
  std::unique_ptr<KorlixBmcEngine, void (*)(KorlixBmcEngine*)> engine(
      KorlixNonLinearBMC_create(bdd, opts.get(), translated), KorlixBmcEngine_destroy);
  // The cast holds because the engine was created as a KorlixNonLinearBMC just above. Induction
  // takes no bound, yet the requested bound is still handed back. Both runs return 0 even when the
  // solver answers UNKNOWN, so the list goes on with the next property.
  const int result = induction ? KorlixNonLinearBMC_induction(static_cast<KorlixNonLinearBMC*>(engine.get()))
                               : KorlixBmcEngine_bmc(engine.get(), bound);
  *out_bound = bound;
  return result;
}

KorlixNonLinBmcWrap* KorlixNonLinBmcWrap_create(VamorEnv* env, int bound, int solver, bool induction, bool dump) {
  return new KorlixNonLinBmcWrap(env, bound, solver, induction, dump);
}
void KorlixNonLinBmcWrap_destroy(KorlixNonLinBmcWrap* self) { Object_destroy(self); }
