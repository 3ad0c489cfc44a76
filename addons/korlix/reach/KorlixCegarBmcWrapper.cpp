// The CEGAR abstract BMC wrapper: the option record and the run.
#include "addons/korlix/reach/KorlixCegarBmcWrapper.h"

KorlixCegarBmcWrapper::KorlixCegarBmcWrapper(VamorEnv* env, int bound, const char* refinement, const char* kind,
                                             bool incremental_simulation, bool reduce_predicates,
                                             bool discover_invariants, bool restart)
    : KorlixSmtMcWrapper(env) {
  AbsBmc_init_options(&options);
  options.bound = bound;
  options.refinement_method = AbsBmc_parse_refinement_method(refinement);
  options.kind_method = AbsBmc_parse_kind_method(kind);
  options.incremental_simulation = incremental_simulation;
  options.reduce_predicates = reduce_predicates;
  options.discover_invariants = discover_invariants;
  options.restart = restart;
}

int KorlixCegarBmcWrapper::call_mc(Prop* translated, int* bound) {
  const int result = AbsBmc_cegar_check_invar(mc_env, translated, nullptr, &options);
  *bound = options.bound;
  return result;
}

KorlixCegarBmcWrapper* KorlixCegarBmcWrapper_create(VamorEnv* env, int bound, const char* refinement, const char* kind,
                                                    bool incremental_simulation, bool reduce_predicates,
                                                    bool discover_invariants, bool restart) {
  return new KorlixCegarBmcWrapper(env, bound, refinement, kind, incremental_simulation, reduce_predicates,
                                   discover_invariants, restart);
}
void KorlixCegarBmcWrapper_destroy(KorlixCegarBmcWrapper* self) { Object_destroy(self); }
