// The SAT solver factory.
#include "core/sat/sat.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/opt/OptsHandler.h"
#include "core/sat/SatMinisat.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

namespace {

// Turns a solver name into a MiniSat instance. Both creation functions go through make, which
// ignores case and gives null for a null or unknown name, and both report the attempt and its
// outcome through vlog. kSolvers drives name normalisation and the two listings while make tests
// names by itself, so a new solver has to be added in both places.
const char* const kSolvers[] = {"MiniSat"};

void vlog(VamorEnv* env, const char* fmt, const char* name) {
  // Logging is optional: with a null environment, or one lacking options or a logger, the message
  // is dropped and creation goes on.
  if (env == nullptr || !VamorEnv_has_value(env, ENV_OPTS_HANDLER) || !VamorEnv_has_value(env, ENV_LOGGER)) return;
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (OptsHandler_get_int_option_value(opts, "verbose_level") > 0)
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), fmt, name != nullptr ? name : "");
}

SatMinisat* make(VamorEnv* env, const char* name) {
  if (name == nullptr || strcasecmp(name, "ZChaff") == 0) return nullptr;
  if (strcasecmp(name, "MiniSat") == 0) return SatMinisat_create(env, "MiniSat");
  return nullptr;
}

}  // namespace

const char* Sat_normalize_solver_name(const char* name) {
  if (name == nullptr) return nullptr;
  // The result is the table's own spelling, so "minisat" gives "MiniSat"; it points to static
  // storage and must not be freed.
  for (const char* s : kSolvers)
    if (strcasecmp(name, s) == 0) return s;
  return nullptr;
}

char* Sat_available_solvers_string() {
  std::string all;
  for (const char* s : kSolvers) (all += s) += ' ';
  return strdup(all.c_str());
}

void Sat_print_available_solvers(FILE* out) {
  std::fputs("The available SAT solvers are: ", out);
  for (const char* s : kSolvers) std::fprintf(out, "%s ", s);
  std::fputc('\n', out);
}

SatIncSolver_ptr Sat_create_inc_solver(VamorEnv* env, const char* name) {
  vlog(env, "Creating an incremental SAT solver instance '%s'...\n", name);
  SatMinisat* s = make(env, name);
  vlog(env, s != nullptr ? "Created an incremental SAT solver instance '%s'\n" : "Failed: '%s' is not available\n",
       name);
  return s;
}

SatSolver_ptr Sat_create_solver(VamorEnv* env, const char* name) {
  vlog(env, "Creating a SAT solver instance '%s' ...\n", name);
  SatMinisat* s = make(env, name);
  vlog(env, s != nullptr ? "Created an SAT solver instance '%s'\n" : "Failed: '%s' is not available\n", name);
  return s;
}
