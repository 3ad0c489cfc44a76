// Start-up and shutdown of the symbol-table package in an environment: the
// main symbol table and the shared types.
#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

// Brings up the shared types and then the main symbol table of an environment, and takes both down
// in the reverse order, so that the types exist for as long as the table does; progress is logged
// when the verbosity is high enough.
void SymbTable_Pkg_init_types(VamorEnv* env);
void SymbTable_Pkg_quit_types(VamorEnv* env);

static Logger* logger_of(VamorEnv* env) {
  return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
}
static bool verbose(VamorEnv* env, int above) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  return opts != nullptr && opt_verbose_level_gt(opts, above);
}

void SymbTable_Pkg_init(VamorEnv* env) {
  if (verbose(env, 4))
    Logger_log(logger_of(env), "Instantiating the SymbTable instance within the given environment...\n");
  SymbTable_Pkg_init_types(env);
  VamorEnv_set_value(env, ENV_SYMB_TABLE, SymbTable_create(env));
}

void SymbTable_Pkg_quit(VamorEnv* env) {
  if (verbose(env, 3)) Logger_log(logger_of(env), "Clearing the symbol table package...\n");
  // The table leaves the environment before it is destroyed, so nobody can fetch it from there
  // half torn down. A null result, when no table was set, just skips the destruction.
  SymbTable_ptr table = static_cast<SymbTable_ptr>(VamorEnv_remove_value(env, ENV_SYMB_TABLE));
  if (verbose(env, 4))
    Logger_log(logger_of(env), "Clearing the SymbTable instance in the given environment...\n");
  if (table != nullptr) SymbTable_destroy(table);
  SymbTable_Pkg_quit_types(env);
}
