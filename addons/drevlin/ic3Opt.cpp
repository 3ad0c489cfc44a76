// The options of the IC3 portfolio programs: the executables that the SAT
// and SMT portfolio runs start.
#include "addons/drevlin/ic3Opt.h"

#include "core/opt/OptsHandler.h"
#include "core/utils/VamorEnv.h"

namespace {
const char* const PORTFOLIO_OPTIONS[] = {"ic3.sat_portfolio_exe", "ic3.smt_portfolio_exe"};
OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
}  // namespace

void Ic3Opt_init(VamorEnv* env) {
  OptsHandler* opts = opts_of(env);
  for (const char* name : PORTFOLIO_OPTIONS)
    if (!OptsHandler_is_option_registered(opts, name)) OptsHandler_register_generic_option(opts, name, "", true);
}

void Ic3Opt_quit(VamorEnv* env) {
  OptsHandler* opts = opts_of(env);
  for (const char* name : PORTFOLIO_OPTIONS)
    if (OptsHandler_is_option_registered(opts, name)) OptsHandler_unregister_option(opts, name);
}
