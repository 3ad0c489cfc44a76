// A small C-callable interface around one MiniSat simplifying solver,
// speaking signed integer literals over 1-based variable numbers. Two
// facilities MiniSat's published interface lacks are added by a thin
// subclass: a solver-wide polarity mode and a preferred-variable list.
#ifndef CORE_SAT_MINISAT_HANDLE_H
#define CORE_SAT_MINISAT_HANDLE_H

typedef struct Sat_MinisatHandleRec* Sat_MinisatHandle;

Sat_MinisatHandle Sat_MinisatHandle_create();
void Sat_MinisatHandle_delete(Sat_MinisatHandle h);
int Sat_MinisatHandle_new_var(Sat_MinisatHandle h);
int Sat_MinisatHandle_num_vars(Sat_MinisatHandle h);
bool Sat_MinisatHandle_add_clause(Sat_MinisatHandle h, const int* literals, int count);
int Sat_MinisatHandle_solve_assuming(Sat_MinisatHandle h, int count, const int* literals);
int Sat_MinisatHandle_solve(Sat_MinisatHandle h);
bool Sat_MinisatHandle_simplify(Sat_MinisatHandle h);
int Sat_MinisatHandle_value(Sat_MinisatHandle h, int v);
int Sat_MinisatHandle_num_conflict_lits(Sat_MinisatHandle h);
void Sat_MinisatHandle_conflict_lits(Sat_MinisatHandle h, int* out);
void Sat_MinisatHandle_set_polarity_mode(Sat_MinisatHandle h, int mode);
int Sat_MinisatHandle_get_polarity_mode(Sat_MinisatHandle h);
void Sat_MinisatHandle_set_random_seed(Sat_MinisatHandle h, double seed);
void Sat_MinisatHandle_add_preferred_var(Sat_MinisatHandle h, int v);
void Sat_MinisatHandle_clear_preferred_vars(Sat_MinisatHandle h);

#endif
