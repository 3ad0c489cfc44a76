// The CNF record of one converted BE: its clauses (0-terminated int arrays,
// owned), the CNF variables of its variables, the highest CNF variable and
// the literal that stands for the formula (INT_MAX for a constant).
#ifndef CORE_BE_CNF_H
#define CORE_BE_CNF_H

#include <cstdio>

#include "core/be/be.h"
#include "core/utils/Slist.h"

Be_Cnf* Be_Cnf_create(be_ptr f);
void Be_Cnf_destroy(Be_Cnf* cnf);
be_ptr Be_Cnf_get_source_problem(const Be_Cnf* cnf);
Slist* Be_Cnf_get_vars_list(const Be_Cnf* cnf);
Slist* Be_Cnf_get_clauses_list(const Be_Cnf* cnf);
int Be_Cnf_get_max_var_index(const Be_Cnf* cnf);
int Be_Cnf_get_formula_literal(const Be_Cnf* cnf);
void Be_Cnf_set_max_var_index(Be_Cnf* cnf, int index);
void Be_Cnf_set_formula_literal(Be_Cnf* cnf, int literal);
int Be_Cnf_get_clauses_num(const Be_Cnf* cnf);
int Be_Cnf_get_vars_num(const Be_Cnf* cnf);
void Be_Cnf_remove_duplicate_literals(Be_Cnf* cnf);
void Be_Cnf_print_stats(const Be_Cnf* cnf, FILE* out, const char* prefix);

#endif
