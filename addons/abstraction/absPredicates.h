// The predicates and mirrors of the abstraction manager of an environment:
// those the model declares (PRED and MIRROR), those of a predicate file,
// the file written back, and their listing. Each returns 0 on success and
// a positive code on failure, as shell-command handlers do.
//
// A predicate file holds one PREDICATES section in the model language:
//   PREDICATES
//   PRED <expression>;     one line per predicate
//   MIRROR <variable>;     one line per mirror
#pragma once

class VamorEnv;

/* 1 when the file cannot be opened. */
int Abstraction_write_predicates(VamorEnv* env, const char* file_name);
/* 1 when the file does not parse, 2 when it holds no PREDICATES section. */
int Abstraction_read_predicates(VamorEnv* env, const char* file_name);
/* "Predicates:" and "Mirrors:" lists on the output stream. */
int Abstraction_print_predicates(VamorEnv* env);
/* The declared predicates and mirrors: all of them, or the one at a
   zero-based position among the declarations (a negative index selects
   none); 1 on a bad declaration or an index past the last. */
int Abstraction_add_model_predicates(VamorEnv* env, bool all, int pred_index, int mirror_index);
