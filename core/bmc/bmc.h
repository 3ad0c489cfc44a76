// The BMC package: its options and accessors, start-up and shut-down, the
// master BE state machine and the set-up behind "bmc_setup".
#ifndef CORE_BMC_BMC_H
#define CORE_BMC_BMC_H

class VamorEnv;
class OptsHandler;

void Bmc_init_opt(VamorEnv* env);
void Bmc_init(VamorEnv* env);
void Bmc_quit(VamorEnv* env);
void Bmc_build_master_be_fsm(VamorEnv* env);
int Bmc_setup(VamorEnv* env, bool force);
void Bmc_Test_reset_property_counter();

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
