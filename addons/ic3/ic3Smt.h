// IC3 over SMT terms: a property's machine becomes a symbolic transition
// system (state variables with their next copies, an initial formula, a
// transition formula, one property) handed to the IC3 engines' C interface;
// the answer becomes the property's status and, for a violation, a
// counterexample trace. LTL properties are checked by k-liveness on a
// tableau. Every operation works on a private SMT encoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "ic3engines/drev_ic3.h"

class Ic3SmtClocks;
class SymbLayer;
class VamorEnv;

struct Ic3SmtOptions {
  bool build_trace = false;
  int verbosity = 0;       // 1 and more go to the engines
  int max_frames = 0;      // "ic3core.max_frames"
  int klive_max_k = 0;     // "klive.max_k" (k-liveness runs)
  uint8_t engine_mode = 1; // 0 concrete IC3, 1 implicit predicate abstraction, 2 and 3 parametric
  bool klive_bmc = false;  // "klive.bmc" (k-liveness runs)
  bool use_portfolio = false;
};

void Ic3_options_init(Ic3SmtOptions* opts, VamorEnv* env);
void Ic3_options_init_klive(Ic3SmtOptions* opts, VamorEnv* env);

/* Called after the model and the options are in the handle, before the
   engine is initialised; in the invariant check 255 means the hook
   initialised the engine itself. */
typedef int (*Ic3PreInitHook)(drev_ic3_handle** handle, DrevEnc_ptr enc, int prop_index, void* datum);
/* Called after the prove in place of the status and trace handling; its
   value is the check's result. */
typedef int (*Ic3ResultHook)(drev_ic3_handle** handle, DrevEnc_ptr enc, int result, void* datum);

/* INIT, TRANS and PROPERTY of the property's machine, over times 0 and 1. */
void ic3_smt_get_transition_system(DrevEnc_ptr enc, Prop_ptr prop, node_ptr* init, node_ptr* trans,
                                   node_ptr* property);
/* A new handle with the model; `kind` 1 invariant, 2 liveness. */
drev_ic3_handle* ic3_smt_build_model(VamorEnv* env, DrevEnc_ptr enc, Prop_ptr prop, int kind, int* prop_index);
/* The same, with the clocks that only count elapsed time taken out of the
   state when `clocks` is given (see ic3SmtClocks.h); `*clocks` then holds
   what restores them in a witness. */
drev_ic3_handle* ic3_smt_build_model(VamorEnv* env, DrevEnc_ptr enc, Prop_ptr prop, int kind, int* prop_index,
                                     std::unique_ptr<Ic3SmtClocks>* clocks);

int ic3_smt_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts, Ic3PreInitHook hook, void* datum,
                       Ic3ResultHook on_result, void* result_datum);
int Ic3_smt_check_invar(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts, Ic3PreInitHook hook, void* datum);
int Ic3_smt_check_invar_list(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3SmtOptions* opts);
int Ic3_smt_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3SmtOptions* opts);
int Ic3_smt_check_ltl_klive(VamorEnv* env, Prop_ptr prop, const Ic3SmtOptions* opts, Ic3PreInitHook hook,
                            void* datum);
int Ic3_smt_check_ltl_klive_list(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3SmtOptions* opts);
/* Writes the property's transition system in the engines' annotated
   SMT-LIB v2 form. */
int Ic3_smt_dump_model(VamorEnv* env, Prop_ptr prop, FILE* out, Ic3PreInitHook hook, void* datum);
/* Writes INIT, TRANS, PROPERTY and the frozen variables as a named SMT-LIB v2
   script. */
int Ic3_smt_dump_smtlib2(VamorEnv* env, Prop_ptr prop, FILE* out);

/* A new invariant-type property over the live signal of the LTL property's
   tableau (in a fresh layer returned through `layer`). */
Prop_ptr ic3_smt_ltl_to_liveness(DrevEnc_ptr enc, Prop_ptr prop, SymbLayer** layer);
void ic3_smt_remove_ltl_layer(DrevEnc_ptr enc, Prop_ptr prop, SymbLayer* layer);

/* A private encoder over the BDD encoder of the environment's SMT encoder,
   with every model layer committed. */
DrevEnc_ptr ic3_smt_private_encoder(VamorEnv* env);

class DrevPropRewriter;

/* A property's model in the engines, on a private encoder: an invariant
   through the SMT property rewriter (kind 1), an LTL property as the live
   property of its tableau (kind 2). The handle, the rewriter or tableau
   layer and the encoder go, in this order, on every way out; the rewriter
   first copies its verdict back to the source property. */
class Ic3SmtModel {
 public:
  // With `drop_clocks`, the clocks that only count elapsed time are taken
  // out of the model (for checks whose witness is read back through
  // `witness_trace`).
  Ic3SmtModel(VamorEnv* env, Prop_ptr prop, bool liveness, bool drop_clocks = false);
  ~Ic3SmtModel();
  Ic3SmtModel(const Ic3SmtModel&) = delete;
  Ic3SmtModel& operator=(const Ic3SmtModel&) = delete;

  DrevEnc_ptr enc = nullptr;
  Prop_ptr source = nullptr;
  Prop_ptr checked = nullptr;  // the rewritten invariant or the live property
  drev_ic3_handle* handle = nullptr;
  int index = -1;
  std::unique_ptr<Ic3SmtClocks> clocks;  // with `drop_clocks` only

  // The trace of the engine's witness, as a run of the model before any
  // clock was taken out.
  Trace_ptr witness_trace(const drev_term* witness) const;

 private:
  void release();

  DrevPropRewriter* rewriter_ = nullptr;
  SymbLayer* layer_ = nullptr;
};

/* The trace of an SMT witness (terms, each step closed by a null entry and
   the whole by a second null); unregistered, described "IC3 smt
   counterexample". */
Trace_ptr ic3_smt_create_trace(const drev_term* witness, DrevEnc_ptr enc);
