// The SAT solver factory: the one place that knows which solvers exist.
// Engines ask for a solver by the name in the option "sat_solver".
#ifndef CORE_SAT_SAT_H
#define CORE_SAT_SAT_H

#include <cstdio>

#include "core/sat/SatSolver.h"

class VamorEnv;

/* "MiniSat" when the name is MiniSat in any capitalisation, else null. */
const char* Sat_normalize_solver_name(const char* name);
/* Every available name followed by one blank ("MiniSat "); malloc'd. */
char* Sat_available_solvers_string();
void Sat_print_available_solvers(FILE* out);
SatIncSolver_ptr Sat_create_inc_solver(VamorEnv* env, const char* name);
SatSolver_ptr Sat_create_solver(VamorEnv* env, const char* name);

#endif
