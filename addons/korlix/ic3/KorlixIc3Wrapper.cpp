// The IC3 wrapper: the IC3 engine run on one translated invariant.
#include "addons/korlix/ic3/KorlixIc3Wrapper.h"

#include <cstdlib>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/utils/VamorEnv.h"

namespace {

// The engine options that the option handler of the encoder's environment
// holds are passed on; the others keep the engine's defaults, but for two
// of implicit abstraction (a non-null datum). An obligation is first
// queried without relative induction, and again with it only when the
// predecessor found lies inside the cube. Its abstract steps make the plain
// query the cheaper one by far (Fischer with 5 and 6 processes in 0.6 of
// the time); concrete IC3 is slower so and keeps the default. And the
// network's clocks (the real state variables left once the clocks that
// only count time are gone) start with their signs and pairwise order as
// predicates, which the refinements would otherwise name one pair after
// the other (Fischer with 5 and 6 processes in a quarter and a fifth of
// the time).
int set_abstraction_options(drev_ic3_handle** handle, DrevEnc_ptr enc, int, void* datum) {
  if (datum != nullptr) {
    drev_ic3_set_option(*handle, "ic3core.try_norelind", "true");
    drev_ic3_set_option(*handle, "tarmel.order_preds", "true");
  }
  VamorEnv* env = DrevEnc_as_base_enc(enc)->environment();
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  for (const char* key : {"tarmel.max_init_preds", "tarmel.refine_minimize_preds", "tarmel.add_initial_reset",
                          "tarmel.make_simple_property"}) {
    if (!OptsHandler_is_option_registered(opts, key)) continue;
    char* value = OptsHandler_get_option_value_copy(opts, key);
    if (value != nullptr) drev_ic3_set_option(*handle, key, value);
    std::free(value);
  }
  return 0;
}

}  // namespace

KorlixIc3Wrapper::KorlixIc3Wrapper(VamorEnv* env, bool suppress, int verb, bool implicit)
    : KorlixSmtMcWrapper(env) {
  if (!ready) return;
  suppress_trace = suppress;
  verbosity = verb;
  implicit_abstraction = implicit;
}

int KorlixIc3Wrapper::call_mc(Prop* translated, int* bound) {
  Ic3SmtOptions o;
  Ic3_options_init(&o, mc_env);
  o.build_trace = !suppress_trace;
  o.verbosity = verbosity;
  o.engine_mode = implicit_abstraction ? 1 : 0;
  const int result =
      Ic3_smt_check_invar(mc_env, translated, &o, set_abstraction_options, implicit_abstraction ? this : nullptr);
  *bound = 0;
  return result;
}

KorlixIc3Wrapper* KorlixIc3Wrapper_create(VamorEnv* env, bool suppress_trace, int verbosity,
                                          bool implicit_abstraction) {
  return new KorlixIc3Wrapper(env, suppress_trace, verbosity, implicit_abstraction);
}

void KorlixIc3Wrapper_destroy(KorlixIc3Wrapper* self) { KorlixMcWrapper_destroy(self); }

int KorlixIc3Wrapper_write_vmt(KorlixIc3Wrapper* self, Prop* prop, FILE* out) {
  Prop* translated = KorlixTranslate_translate_prop(self->environment(), nullptr,
                                                    static_cast<KorlixTranslateCompositeMap*>(self->map), prop);
  const int r = Ic3_smt_dump_model(self->mc_env, translated, out, nullptr, nullptr);
  return r;
}
