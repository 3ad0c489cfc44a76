// The BMC wrapper: preconditions on the translation and the engine run.
#include "addons/korlix/cmd/KorlixBmcWrapper.h"

#include <memory>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/bmc/KorlixBmcEngine.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/compile/korlixCompile.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/utils/StreamMgr.h"

namespace {

// Refuses unsuitable settings while the wrapper is being built, then runs one engine for each
// property it is handed. The constructor takes over the ready flag of the base class and raises it
// again only after its own checks, so call_mc finds its settings filled in only on a wrapper that
// is ready. The list loop inherited from KorlixMcWrapper calls call_mc with each translated
// property still unchecked, and each call builds and destroys its own options and engine.
template <class T>
const T* options_of(KorlixTranslateBase* t) {
  return t == nullptr ? nullptr : dynamic_cast<const T*>(KorlixTranslateBase_get_options(t));
}

}  // namespace

KorlixBmcWrapper::KorlixBmcWrapper(VamorEnv* env, int k, bool alt_engine, bool alt, bool ind, int kind)
    : KorlixSmtMcWrapper(env) {
  if (!ready) return;
  // Lowered until the last line, so that every early return below leaves a wrapper that reports
  // itself as not ready.
  ready = false;
  StreamMgr* s = korlix_cmd_streams(env);
  // Alternation is between time elapses and discrete steps: a model
  // compiled as discrete has neither. Plain BMC and k-induction work on any
  // monolithic machine.
  const bool hybrid = KorlixCompile_get_model_type(env) == KORLIX_MODEL_HYBRID;
  if (alt_engine && !hybrid) {
    StreamMgr_print_error(s, "This algorithm only works if the input model is continuous.\n");
    return;
  }
  // A translator that is absent, or whose options are of another type, gives null from options_of,
  // and the test that needs it is then skipped.
  if (alt && hybrid) {
    const KorlixUntimeOpts* u = options_of<KorlixUntimeOpts>(KorlixTranslate_get_hyb2disc(env));
    if (u != nullptr && KorlixUntimeOpts_get_time_mode(u) == 2) {
      StreamMgr_print_error(s,
                            "Fixed alternation used with the local time semantic may introduce deadlocks (it is "
                            "unsound).\nEither use global time semantic or avoid the -a option in the bmc check\n");
      return;
    }
    const KorlixAsync2SyncOpts* a = options_of<KorlixAsync2SyncOpts>(KorlixTranslate_get_async2sync(env));
    if (a != nullptr && KorlixAsync2SyncOpts_get_avoid_global_stutter(a)) {
      StreamMgr_print_error(s,
                            "Fixed alternation requires global stuttering events!\nRemove the -r option in the "
                            "async2sync step.\n");
      return;
    }
  }
  bound = k;
  use_alt_engine = alt_engine;
  alternate = alt;
  induction = ind;
  step_kind = kind;
  bound_nonzero = k != 0;
  ready = true;
}

int KorlixBmcWrapper::call_mc(Prop* translated, int* out_bound) {
  BddEnc* bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mc_env));
  // Options and engine go on every way out, also when the solver reports an
  // error through the error manager.
  std::unique_ptr<KorlixBmcEngineOpts, void (*)(KorlixBmcEngineOpts*)> opts(nullptr, KorlixBmcEngineOpts_destroy);
  // Declared after the options, hence destroyed before them: the engine never outlives the options
  // it was built with.
  std::unique_ptr<KorlixBmcEngine, void (*)(KorlixBmcEngine*)> engine(nullptr, KorlixBmcEngine_destroy);
  if (use_alt_engine) {
    KorlixAltBmcEngineOpts* alt = KorlixAltBmcEngineOpts_create();
    opts.reset(alt);
    KorlixAltBmcEngineOpts_set_alternate(alt, alternate);
    // The encoding comes from mc_env, but the discrete network is looked up through the user's
    // environment, which holds the translation pipeline.
    engine.reset(KorlixAltBmcEngine_create(bdd, alt, KorlixTranslate_get_discrete_network(environment()), translated));
  } else {
    opts.reset(KorlixBmcEngineOpts_create());
    engine.reset(KorlixBmcEngine_create(bdd, opts.get(), translated));
  }
  int result;
  // With induction and bound 10, a forward step goes to check_forward, while backward and both go
  // to kind. With bound 0 a forward step goes to kind as well. The bound handed back is the one
  // requested, not the depth at which a counterexample was found.
  if (!induction)
    result = KorlixBmcEngine_bmc(engine.get(), bound);
  else if (bound_nonzero && step_kind == KORLIX_KIND_FORWARD)
    result = KorlixAltBmcEngine_check_forward(engine.get(), bound);
  else
    result = KorlixBmcEngine_kind(engine.get(), bound, step_kind);
  *out_bound = bound;
  return result;
}

KorlixBmcWrapper* KorlixBmcWrapper_create(VamorEnv* env, int bound, bool use_alt_engine, bool alternate,
                                          bool induction, int step_kind) {
  return new KorlixBmcWrapper(env, bound, use_alt_engine, alternate, induction, step_kind);
}
void KorlixBmcWrapper_destroy(KorlixBmcWrapper* self) { Object_destroy(self); }
