// Deciding properties with the BDD engines: the verify entries of the
// property kinds, the verdict printers and the quantitative analyses.
#ifndef CORE_MC_MC_CHECK_H
#define CORE_MC_MC_CHECK_H

#include <vector>

#include "core/fsm/bdd/BddFsm.h"

class Prop;
typedef Prop* Prop_ptr;

void Mc_check_ctl_property(VamorEnv* env, Prop_ptr prop);
void Mc_check_compute_property(VamorEnv* env, Prop_ptr prop);
void Mc_check_invariant_property(VamorEnv* env, Prop_ptr prop);
void Mc_check_ag_only_property(VamorEnv* env, Prop_ptr prop);
void Mc_CheckLanguageEmptiness(VamorEnv* env, BddFsm_ptr fsm, bool allinit, bool verbose);

int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);
int minu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
int maxu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);

/* "specification ", "invariant ", "LTL specification ", "the result of "
   followed by the property in the "prop_print_method" format (the first
   with a blank after it). */
void print_spec(VamorEnv* env, OStream* out, Prop_ptr prop);
void print_invariant(VamorEnv* env, OStream* out, Prop_ptr prop);
void print_ltlspec(VamorEnv* env, OStream* out, Prop_ptr prop);
void print_compute(VamorEnv* env, OStream* out, Prop_ptr prop);

/* Shared by the engines. */
void mc_log_evaluating(VamorEnv* env, Prop_ptr prop, void (*printer)(VamorEnv*, OStream*, Prop_ptr));
NodeList_ptr mc_trace_symbols(VamorEnv* env, Prop_ptr prop);

/* The shell commands; mc_check_command is the body of check_ctlspec,
   check_ltlspec, check_compute and compute (option string "hmo:n:p:P:"). */
int mc_check_command(VamorEnv* env, int argc, char** argv, int prop_type, const std::vector<const char*>& usage);
void Mc_add_commands(VamorEnv* env);
void Mc_remove_commands(VamorEnv* env);

#endif
