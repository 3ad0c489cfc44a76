// The BMC package: its options and accessors, start-up and shut-down, the
// master BE state machine and the set-up behind "bmc_setup".
#ifndef CORE_BMC_BMC_H
#define CORE_BMC_BMC_H

#include "core/node/node.h"

class BeFsm;

class VamorEnv;
class OptsHandler;

void Bmc_init_opt(VamorEnv* env);
void Bmc_init(VamorEnv* env);
/* Releases the master BE machine, the current simulation trace and the
   SBMC name counter; called when the model packages go (reset, quit). */
void Bmc_quit(VamorEnv* env);
/* The SBMC name counter back to its start. */
void Sbmc_init(VamorEnv* env);
void Sbmc_reset(VamorEnv* env);
void Bmc_build_master_be_fsm(VamorEnv* env);
int Bmc_setup(VamorEnv* env, bool force);
void Bmc_Test_reset_property_counter();
/* Writes a test property for the tableau at (k, l) of the formula (a random
   one of the kind when null; kinds 0 random, 1 G, 2 F, 3 U, 4 V, 5 H, 6 O,
   7 S, 8 T) into the test files of the working directory. */
int Bmc_Test_test_tableau(VamorEnv* env, BeFsm* fsm, node_ptr wff, int kind, int max_depth, int max_conns, bool past,
                          bool two_files, int k, int l);

bool Bmc_get_bmc_mode(OptsHandler* opts);
void Bmc_set_bmc_mode(OptsHandler* opts);
void Bmc_unset_bmc_mode(OptsHandler* opts);
bool Bmc_get_optimized_tableau(OptsHandler* opts);
void Bmc_set_optimized_tableau(OptsHandler* opts);
void Bmc_unset_optimized_tableau(OptsHandler* opts);
bool Bmc_get_force_pltl_tableau(OptsHandler* opts);
void Bmc_set_force_pltl_tableau(OptsHandler* opts);
void Bmc_unset_force_pltl_tableau(OptsHandler* opts);
bool Bmc_get_sbmc_il_opt(OptsHandler* opts);
void Bmc_set_sbmc_il_opt(OptsHandler* opts);
void Bmc_unset_sbmc_il_opt(OptsHandler* opts);
bool Bmc_get_sbmc_gf_fg_opt(OptsHandler* opts);
void Bmc_set_sbmc_gf_fg_opt(OptsHandler* opts);
void Bmc_unset_sbmc_gf_fg_opt(OptsHandler* opts);
bool Bmc_get_sbmc_cache_opt(OptsHandler* opts);
void Bmc_set_sbmc_cache_opt(OptsHandler* opts);
void Bmc_unset_sbmc_cache_opt(OptsHandler* opts);
int Bmc_get_bmc_length(OptsHandler* opts);
void Bmc_set_bmc_length(OptsHandler* opts, int k);
const char* Bmc_get_loopback(OptsHandler* opts);
void Bmc_set_loopback(OptsHandler* opts, const char* loop);
const char* Bmc_get_invar_alg(OptsHandler* opts);
void Bmc_set_invar_alg(OptsHandler* opts, const char* alg);
const char* Bmc_get_inc_invar_alg(OptsHandler* opts);
void Bmc_set_inc_invar_alg(OptsHandler* opts, const char* alg);
const char* Bmc_get_dimacs_filename(OptsHandler* opts);
void Bmc_set_dimacs_filename(OptsHandler* opts, const char* name);
const char* Bmc_get_invar_dimacs_filename(OptsHandler* opts);
void Bmc_set_invar_dimacs_filename(OptsHandler* opts, const char* name);

#endif
