// The wrapper of "korlix_check_invar_bmc_cegarwa": each invariant checked on
// the monolithic machine by abstraction-based BMC (CEGAR over SMT).
#pragma once

#include "addons/absbmc/absbmc.h"
#include "addons/korlix/cmd/KorlixMcWrapper.h"

class KorlixCegarBmcWrapper : public KorlixSmtMcWrapper {
 public:
  KorlixCegarBmcWrapper(VamorEnv* env, int bound, const char* refinement, const char* kind, bool incremental_simulation,
                        bool reduce_predicates, bool discover_invariants, bool restart);
  int call_mc(Prop* translated, int* bound) override;

  AbsBmcOptions options{};
};

KorlixCegarBmcWrapper* KorlixCegarBmcWrapper_create(VamorEnv* env, int bound, const char* refinement, const char* kind,
                                                    bool incremental_simulation, bool reduce_predicates,
                                                    bool discover_invariants, bool restart);
void KorlixCegarBmcWrapper_destroy(KorlixCegarBmcWrapper* self);
