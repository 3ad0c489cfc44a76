// The wrapper of "korlix_check_ltl_bmc": LTL properties of a hybrid model
// checked by SMT bounded model checking (the LTL tableau, or SBMC) on the
// monolithic machine of the untimed network.
#pragma once

#include "addons/korlix/cmd/KorlixMcWrapper.h"

class SexpFsm;

enum { KORLIX_LTL_BMC_TABLEAU = 1, KORLIX_LTL_BMC_SBMC = 2 };

class KorlixLtlBmcWrapper : public KorlixSmtMcWrapper {
 public:
  KorlixLtlBmcWrapper(VamorEnv* env, int bound, int algorithm);
  ~KorlixLtlBmcWrapper() override;
  int call_mc(Prop* translated, int* bound) override;

  int bound = 0;
  int algorithm = KORLIX_LTL_BMC_TABLEAU;
  /* The monolithic machine with the time constraints of the LTL semantics
     (owned). */
  SexpFsm* fsm = nullptr;
};

KorlixLtlBmcWrapper* KorlixLtlBmcWrapper_create(VamorEnv* env, int bound, int algorithm);
void KorlixLtlBmcWrapper_destroy(KorlixLtlBmcWrapper* self);
