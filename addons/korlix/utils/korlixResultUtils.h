// Reporting the verdicts of the verification commands, and the utilities of
// the drivers of outside solvers: regular-expression matching of answers,
// reading a whole stream, SMT-LIB dumps of single formulas and the form of
// formulas the RAHD printer accepts.
#pragma once

#include <cstdio>

#include "core/node/node.h"

class VamorEnv;
class StreamMgr;
class Prop;
class Trace;
class NodeWalker;
class DrevEnc;

/* "-- ", the property, and its verdict (with its counterexample when it has
   one and the option "counter_examples" is set); `bound` is the bound of an
   unknown verdict. */
void kor_lix_utils_print_mc_result(VamorEnv* env, Prop* prop, int bound);
/* With "counter_examples" set: the heading, then the trace with the
   default plugin, every layer of the symbol table registered first. */
void kor_lix_utils_print_trace(VamorEnv* env, StreamMgr* streams, Trace* trace, const char* heading);
/* While a check runs an engine on the translation of a user's property,
   the engine's environment knows that property (set, then cleared, by the
   check): its progress lines name it, not its translation over the
   pipeline's own symbols. */
void kor_lix_utils_set_user_prop(VamorEnv* engine_env, VamorEnv* user_env, Prop* user_prop);
void kor_lix_utils_clear_user_prop(VamorEnv* engine_env);
/* "-- no proof or counter-example found with bound k  for " and the
   invariant: the user's when the check set one, else `prop` itself. */
void kor_lix_utils_print_no_result(VamorEnv* env, Prop* prop, int k);
void kor_lix_utils_print_stat(StreamMgr* streams, const char* name, double value);
void kor_lix_utils_print_process(VamorEnv* env, const char* name, int id, node_ptr node);
/* User CPU time of the process, in seconds. */
double kor_lix_utils_get_user_time();
/* Whether the whole text matches the POSIX extended regular expression; a
   pattern that does not compile is an internal error. */
bool kor_lix_match_pattern(VamorEnv* env, const char* regex, const char* text);
/* Everything up to the end of the stream, NUL-terminated (release with
   free). */
char* kor_lix_utils_read_stream(FILE* stream);
/* Writes heading, the expression as an SMT-LIB benchmark (version 1 with
   the flag, else 2) and closing into the file; a copy of the name (release
   with free). A file that cannot be written is reported through the error
   manager. */
char* kor_lix_utils_dump_smtlib2(DrevEnc* enc, node_ptr expr, const char* file_name, bool smtlib1, const char* heading,
                                 const char* closing);
/* The expression in the form the RAHD printer accepts: Boolean variables as
   0/1 values, negations pushed into relations. */
node_ptr korlix_utils_expr_to_rahd(VamorEnv* env, node_ptr expr);
/* Prints the expression's variables (each followed by a blank) on `vars`
   and its RAHD form on `formula`; returns the RAHD printer walker, no
   longer registered anywhere. */
NodeWalker* kor_lix_utils_print_rahd(VamorEnv* env, node_ptr expr, FILE* vars, FILE* formula);

/* The printer walker of the RAHD syntax (the verification side provides
   it). */
NodeWalker* KorlixPrinterRAHD_create(VamorEnv* env, const char* name);
