// The model-checking wrappers and their default list loop.
#include "addons/korlix/cmd/KorlixMcWrapper.h"

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/compile/korlixCompile.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "addons/korlix/utils/korlixResultUtils.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/wffRewrite.h"
#include "core/compile/dependency/FormulaDependency.h"

namespace {

uint32_t status_word(VamorEnv* env) { return KorlixCompileStatus_get(korlix_compile_status(env)); }

/* The untiming options of a hybrid model, or null for a model compiled as
   discrete (it has no untiming translator). */
const KorlixUntimeOpts* untime_options(VamorEnv* env) {
  KorlixTranslateBase* t = KorlixTranslate_get_hyb2disc(env);
  if (t == nullptr) return nullptr;
  return dynamic_cast<const KorlixUntimeOpts*>(KorlixTranslateBase_get_options(t));
}

}  // namespace

/* ------------------------------------------------------------------ base */

KorlixMcWrapper::KorlixMcWrapper(VamorEnv* env) : EnvObject(env) {}

KorlixMcWrapper::~KorlixMcWrapper() {
  mc_env = nullptr;
  if (map != nullptr) KorlixTranslateMap_destroy(map);
}

int KorlixMcWrapper::call_mc(Prop*, int*) {
  ErrorMgr_internal_error(korlix_cmd_errors(environment()),
                          "KorlixMcWrapper_call_mc: Pure virtual method not implemented\n");
}

bool KorlixMcWrapper::uses_relational_abstraction() {
  const KorlixUntimeOpts* o = untime_options(environment());
  return o != nullptr && KorlixUntimeOpts_use_relational_abstraction(o);
}

int KorlixMcWrapper::check_properties(Olist* props) {
  VamorEnv* env = environment();
  for (OLIST_FOREACH(props, it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    // A verdict already found is not looked for again, but it is the
    // answer to this check too: said again, with its counterexample.
    if (Prop_get_status(prop) != Prop_Unchecked) {
      kor_lix_utils_print_mc_result(env, prop, 0);
      continue;
    }
    int bound = 0;
    Prop* translated = nullptr;
    {
      KorlixCmdPropContext context(env, prop);
      translated = KorlixTranslate_translate_prop(env, nullptr, static_cast<KorlixTranslateCompositeMap*>(map), prop);
      struct UserProp {
        VamorEnv* engine_env;
        UserProp(VamorEnv* e, VamorEnv* user_env, Prop* p) : engine_env(e) {
          kor_lix_utils_set_user_prop(engine_env, user_env, p);
        }
        ~UserProp() { kor_lix_utils_clear_user_prop(engine_env); }
      } shown{mc_env, env, prop};
      if (call_mc(translated, &bound) != 0) return 1;
    }
    const bool over_approximation = uses_relational_abstraction();
    kor_lix_utils_copy_mc_result(env, mc_env, map, prop, translated, over_approximation);
    kor_lix_utils_print_mc_result(env, prop, bound);
  }
  return 0;
}

/* ------------------------------------------------------- monolithic SMT */

KorlixSmtMcWrapper::KorlixSmtMcWrapper(VamorEnv* env) : KorlixMcWrapper(env) {
  if ((status_word(env) & KORLIX_STATUS_DISCRETE_FSM) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_DISCRETE_FSM);
    return;
  }
  mc_env = KorlixTranslate_get_net2mono_env(env);
  if (!korlix_cmd_smt_model_built(mc_env)) {
    StreamMgr_print_error(korlix_cmd_streams(env), "Internal drevlin encoder was not built!\n");
    return;
  }
  map = KorlixTranslate_get_dst_map(env);
  ready = true;
}

/* ----------------------------------------------------------- stuttering */

KorlixStutterMcWrapper::KorlixStutterMcWrapper(VamorEnv* env) : KorlixMcWrapper(env) {
  if ((status_word(env) & KORLIX_STATUS_ASYNC_DISCRETE_NETWORK) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_ASYNC_DISCRETE_NETWORK);
    return;
  }
  // Local time is what makes the stuttering network faithful; a model
  // compiled as discrete has no time at all.
  const KorlixUntimeOpts* o = untime_options(env);
  if (o == nullptr || KorlixUntimeOpts_get_time_mode(o) != 2) {
    StreamMgr_print_error(korlix_cmd_streams(env), "This algorithms requires the use of local time semantic!\n");
    return;
  }
  if (korlix_cmd_utils_network_monitored(env)) return;
  mc_env = KorlixTranslate_get_disc_env(env);
  if (KorlixTranslate_get_stuttering_network(env) == nullptr && KorlixTranslate_build_stuttering_network(env) != 0)
    return;
  Olist* maps = Olist_create();
  Olist_append(maps, KorlixTranslateBase_get_map(KorlixTranslate_get_hyb2disc(env)));
  Olist_append(maps, KorlixTranslateBase_get_map(KorlixTranslate_get_async2stutter(env)));
  map = KorlixTranslateCompositeMap_create(maps);
  Olist_destroy(maps);
  ready = true;
}

bool KorlixMcWrapper::refuses(Olist*) { return false; }

bool KorlixStutterMcWrapper::refuses(Olist* props) {
  // A step of the stuttering network moves some processes and lets the
  // others stutter, so its pairs of states are not those of the model: an
  // invariant over pairs is refused before anything is checked.
  SymbTable* st = SymbTable_from_env(environment());
  for (OLIST_FOREACH(props, it)) {
    Prop* p = static_cast<Prop*>(OlistIter_element(it));
    if (Prop_get_type(p) == Prop_Invar && Compile_expression_depends_on(st, Prop_get_expr_core(p), nullptr, DEP_FILTER_NEXT)) {
      StreamMgr* s = korlix_cmd_streams(environment());
      StreamMgr_print_error(s, "The invariant ");
      Prop_print(p, StreamMgr_get_error_ostream(s), get_prop_print_method(korlix_cmd_options(environment())));
      StreamMgr_print_error(s, " speaks of next states: this engine checks invariants of states only "
                               "(korlix_check_invar_bmc and korlix_check_invar_ic3 check invariants over pairs of "
                               "states).\n");
      return true;
    }
  }
  return false;
}

int KorlixStutterMcWrapper::check_properties(Olist* props) {
  // The stuttering network keeps the discretised properties: each property
  // is its own image through the stutter step, so the composite map finds
  // the discretised one for it.
  KorlixTranslateBase* hyb2disc = KorlixTranslate_get_hyb2disc(environment());
  KorlixTranslateMap* h2d = KorlixTranslateBase_get_map(hyb2disc);
  KorlixTranslateMap* a2s = KorlixTranslateBase_get_map(KorlixTranslate_get_async2stutter(environment()));
  for (OLIST_FOREACH(props, it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    Prop* disc = KorlixTranslateMap_get_src2dst_prop(h2d, prop);
    // A property added after the untiming (a formula given to the command)
    // has no discretised image yet. It is discretised here, only: the
    // general translation would go on through the later steps of the
    // pipeline, which the stuttering network does not need and which may
    // not have run.
    if (disc == nullptr && Prop_get_status(prop) == Prop_Unchecked) {
      KorlixCmdPropContext context(environment(), prop);
      disc = KorlixTranslateBase_translate_prop(hyb2disc, prop);
      korlix_prop_db_add(mc_env, disc);
    }
    if (disc != nullptr && KorlixTranslateMap_get_src2dst_prop(a2s, disc) == nullptr)
      KorlixTranslateMap_insert_prop(a2s, disc, disc);
  }
  return KorlixMcWrapper::check_properties(props);
}

/* ------------------------------------------------------------ interface */

int KorlixMcWrapper_check_properties(KorlixMcWrapper* self, Olist* props) { return self->check_properties(props); }
bool KorlixMcWrapper_refuses(KorlixMcWrapper* self, Olist* props) { return self->refuses(props); }
bool KorlixMcWrapper_is_ready(const KorlixMcWrapper* self) { return self->ready; }
int KorlixMcWrapper_call_mc(KorlixMcWrapper* self, Prop* translated, int* bound) {
  return self->KorlixMcWrapper::call_mc(translated, bound);
}
void KorlixMcWrapper_destroy(KorlixMcWrapper* self) { Object_destroy(self); }
void KorlixSmtMcWrapper_destroy(KorlixSmtMcWrapper* self) { Object_destroy(self); }
void KorlixStutterMcWrapper_destroy(KorlixStutterMcWrapper* self) { Object_destroy(self); }
