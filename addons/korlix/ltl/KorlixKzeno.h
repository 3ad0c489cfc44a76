// K-zeno LTL checking: LTL properties of the monolithic machine checked by
// k-liveness over the IC3 engines, on the runs where time diverges. The
// engines are told the global time variable and a bound, the time factor,
// that every K-zeno step must pass; the factor is a fresh real state
// variable constrained to the largest of the candidate values.
#pragma once

#include <cstdio>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/cmd/KorlixMcWrapper.h"
#include "core/node/node.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/utils/object.h"

class SymbLayer;

class KorlixKzeno : public EnvObject {
 public:
  KorlixKzeno(DrevEnc_ptr enc, node_ptr time_var, const std::vector<node_ptr>& candidates);
  ~KorlixKzeno() override;
  DrevEnc_ptr enc;        // not owned
  node_ptr time_var;
  SymbLayer* layer = nullptr;
  node_ptr factor = nullptr;
  std::vector<node_ptr> candidates;
};

KorlixKzeno* KorlixKzeno_create(DrevEnc_ptr enc, node_ptr time_var, const std::vector<node_ptr>& candidates);
void KorlixKzeno_destroy(KorlixKzeno* self);
/* The check's result when the property ends True or False, else 1. */
int KorlixKzeno_check(KorlixKzeno* self, Prop_ptr prop, bool build_trace, bool lockstep, int max_k, int verbosity,
                      bool implicit_abstraction);
int KorlixKzeno_write_vmt(KorlixKzeno* self, Prop_ptr prop, FILE* out);
/* The first step of the trace whose state the last one repeats on every
   variable but time, with time advanced in between: the start of a loop
   along which time diverges; -1 when there is none. */
int kor_lix_kzeno_loop_start(KorlixKzeno* self, Trace_ptr trace);
/* factor = the largest candidate. */
node_ptr kor_lix_kzeno_factor_constraint(KorlixKzeno* self);

/* The wrapper of "korlix_check_ltl" and of the LTL models of
   "korlix_write_vmt_model". */
class KorlixKzenoWrapper : public KorlixSmtMcWrapper {
 public:
  KorlixKzenoWrapper(VamorEnv* env, int factor_mode, bool build_trace, bool lockstep, int max_k, int verbosity,
                     bool implicit_abstraction);
  ~KorlixKzenoWrapper() override;
  int call_mc(Prop* translated, int* bound) override;

  KorlixKzeno* kzeno = nullptr;  // owned
  bool flattener_initialized = false;
  bool build_trace = true;
  bool lockstep = true;
  int max_k = 0;
  int verbosity = 0;
  bool implicit_abstraction = true;
};

KorlixKzenoWrapper* KorlixKzenoWrapper_create(VamorEnv* env, int factor_mode, bool build_trace, bool lockstep,
                                              int max_k, int verbosity, bool implicit_abstraction);
void KorlixKzenoWrapper_destroy(KorlixKzenoWrapper* self);
int KorlixKzenoWrapper_write_vmt(KorlixKzenoWrapper* self, Prop* prop, FILE* out);
