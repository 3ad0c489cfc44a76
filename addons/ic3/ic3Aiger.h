// Checking properties of the finite Boolean machine over its AIGER encoding:
// with the linked IC3 library, with a stand-alone IC3 program on AIGER
// files, or with an outside portfolio program. One option record
// configures all three.
#pragma once

#include <string>
#include <vector>

#include "core/prop/Prop.h"
#include "core/trace/Trace.h"

class BoolEncClient;
class Smv2Aig;
class VamorEnv;
typedef struct ostrel_handle ostrel_handle;

struct Ic3AigerOptions {
  bool binary_aiger = false;   // files for the outside programs in binary form
  bool build_trace = false;    // a counterexample trace for a violated property
  int preprocessing = 0;       // 0 none, 1 sequential simplification, 2 also temporal decomposition
  bool use_ctg = false;        // counterexamples to generalisation
  int max_solvers = 1;
  int verbosity = 0;
  bool liveness = false;       // a justice property: witnesses start with the loop-back step
  bool abstraction = false;    // the abstracting IC3
  bool klive_bmc = false;      // k-liveness complemented by BMC
  bool live_extract = false;   // liveness-constraint extraction
  int live_extract_max = -1;
  int klive_max = 0;
  const char* algorithm = nullptr;  // explicit "-a"; null lets the fields above choose
  int max_depth = 0;
  bool use_portfolio = false;  // the list operations use the SAT portfolio
};

void Ic3_aiger_options_init_ltl(Ic3AigerOptions* opts, VamorEnv* env);
void Ic3_aiger_options_init_invar(Ic3AigerOptions* opts, VamorEnv* env);

/* The library options a run sets, in order (name, value). */
std::vector<std::pair<std::string, std::string>> ic3_aiger_library_options(const Ic3AigerOptions* opts);

/* Hooks of a run: the pre-load hook may set further options on the handle
   before the model is loaded (result argument 0); the result hook replaces
   the status and trace handling. */
typedef void (*Ic3AigerHook)(Smv2Aig* conv, ostrel_handle** handle, int result, void* datum);

/* One run of the IC3 library; the registered counterexample trace, or null. */
Trace_ptr ic3_aiger_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client,
                               Ic3AigerHook pre_load, void* pre_datum, Ic3AigerHook on_result, void* result_datum);
Trace_ptr Ic3_aiger_check_prop(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client);
Trace_ptr Ic3_aiger_check_prop_hooked(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts,
                                      BoolEncClient* client, Ic3AigerHook pre_load, void* pre_datum,
                                      Ic3AigerHook on_result, void* result_datum);
/* Every property of the list, whatever its type. */
int Ic3_aiger_check_prop_list(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                              BoolEncClient* client);
/* Invariants, and LTL properties that the property rewriter turns into
   invariants; other properties are skipped with a message. */
int Ic3_aiger_check_props(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                          BoolEncClient* client);

/* The Boolean machine a property is checked on: its own, else the
   environment's; a user error when neither was built. */
BoolSexpFsm* ic3_aiger_bool_fsm(VamorEnv* env, Prop_ptr prop);
/* Sets the verdict of a run and, for a violation with `build_trace`, the
   trace of the witness; the registered trace or null. */
Trace_ptr ic3_aiger_set_verdict(VamorEnv* env, Prop_ptr prop, int verdict, const int32_t* witness,
                                const Ic3AigerOptions* opts, BoolEncClient* client, Smv2Aig* conv);
/* "The property "<property>"" followed by `why`, on the error stream. */
void ic3_print_skipped(VamorEnv* env, Prop_ptr prop, const char* why);
/* Runs `check` on every invariant, and on LTL properties through the
   property rewriter; `what` names no check (internal use). */
typedef Trace_ptr (*Ic3AigerCheck)(VamorEnv* env, Prop_ptr prop, const Ic3AigerOptions* opts, BoolEncClient* client);
int ic3_aiger_check_invariants(VamorEnv* env, const std::vector<Prop_ptr>& props, const Ic3AigerOptions* opts,
                               BoolEncClient* client, Ic3AigerCheck check, bool fsm_for_check);
