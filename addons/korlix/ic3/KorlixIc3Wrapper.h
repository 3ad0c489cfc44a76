// The wrapper of "korlix_check_invar_ic3" and of the invariant models that
// "korlix_write_vmt_model" writes: invariants of the monolithic machine of
// the untimed network, proved or refuted by the SMT-based IC3 engines,
// with implicit predicate abstraction unless concrete IC3 is asked for.
#pragma once

#include <cstdio>
#include <string>

#include "addons/korlix/cmd/KorlixMcWrapper.h"

class KorlixIc3Wrapper : public KorlixSmtMcWrapper {
 public:
  KorlixIc3Wrapper(VamorEnv* env, bool suppress_trace, int verbosity, bool implicit_abstraction);
  int call_mc(Prop* translated, int* bound) override;

  bool suppress_trace = false;
  int verbosity = 0;
  bool implicit_abstraction = true;
};

KorlixIc3Wrapper* KorlixIc3Wrapper_create(VamorEnv* env, bool suppress_trace, int verbosity,
                                          bool implicit_abstraction);
void KorlixIc3Wrapper_destroy(KorlixIc3Wrapper* self);
/* Translates the property and writes its transition system in the IC3
   engines' annotated SMT-LIB v2 form; 0 on success. */
int KorlixIc3Wrapper_write_vmt(KorlixIc3Wrapper* self, Prop* prop, FILE* out);
class BoolEnc;
/* The named processes of the network (hybrid, else discrete) in groups of
   alike ones, as the engines' option of symmetry takes them: the names of a
   group joined by ',', the groups of two or more by ';', then, with an
   encoder, the valuations of the bits of the other processes' scalars. */
std::string KorlixIc3Wrapper_process_groups(VamorEnv* env, BoolEnc* bool_enc);
