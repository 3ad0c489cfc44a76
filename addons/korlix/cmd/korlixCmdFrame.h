// The frame every check command of the hybrid add-on follows: the property
// options -n, -p, -P, the list of properties to check, and the run of a
// wrapper over it; with the small accessors the commands share.
#pragma once

#include <cstdint>
#include <initializer_list>

class VamorEnv;
class Prop;
class KorlixMcWrapper;
class StreamMgr;
class ErrorMgr;
class OptsHandler;
struct Olist;

StreamMgr* korlix_cmd_streams(VamorEnv* env);
ErrorMgr* korlix_cmd_errors(VamorEnv* env);
OptsHandler* korlix_cmd_options(VamorEnv* env);
/* Whether the SMT model of the environment has been built (its global
   encoder exists). */
bool korlix_cmd_smt_model_built(VamorEnv* env);

/* Prints the lines of a usage on the error stream; returns 1, what a
   command returns after its usage. */
int korlix_cmd_print_usage(VamorEnv* env, std::initializer_list<const char*> lines);

/* The framework option "bmc_length", the default bound of the commands. */
int korlix_cmd_default_bound(VamorEnv* env);

/* The properties a command checks: the one selected, or every property of
   `type` in the database. A new list (not the properties). */
Olist* korlix_cmd_props_to_check(VamorEnv* env, Prop* selected, int type);

/* Runs the wrapper over the list when it is ready, destroys both and
   returns what the check returned (1 when not ready). */
int korlix_cmd_run_wrapper(KorlixMcWrapper* wrapper, Olist* props);
