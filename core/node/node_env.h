// What the node package needs of the environment it lives in: reporting
// internal errors, logging under "verbose_level", and reading the options
// that change how nodes print.
#pragma once

#include <cstdio>

#include "core/node/node.h"

[[noreturn]] void node_env_internal_error(VamorEnv* env, const char* msg);
[[noreturn]] void node_env_internal_error_fmt(VamorEnv* env, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void node_env_print_error(VamorEnv* env, const char* msg);
bool node_env_verbose_gt(VamorEnv* env, int level);
void node_env_log(VamorEnv* env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void node_env_fatal_error(VamorEnv* env, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void* node_env_get_value(VamorEnv* env, const char* key);
bool node_env_has_value(VamorEnv* env, const char* key);
void node_env_set_value(VamorEnv* env, const char* key, void* value);
void* node_env_remove_value(VamorEnv* env, const char* key);
NodeMgr_ptr node_env_get_node_mgr(VamorEnv* env);
class WordNumberMgr;
WordNumberMgr* node_env_get_word_number_mgr(VamorEnv* env);
FILE* node_env_output_file(VamorEnv* env);
FILE* node_env_error_file(VamorEnv* env);
/* The text of an ATOM, or of a NUMBER_FRAC, NUMBER_REAL or NUMBER_EXP literal. */
const char* node_env_atom_text(node_ptr n);
const char* node_env_failure_message(VamorEnv* env, node_ptr failure);
int node_env_failure_line(VamorEnv* env, node_ptr failure);
int node_env_failure_kind(VamorEnv* env, node_ptr failure);
/* File, line, offending token and message of a recorded syntax error. */
void node_env_syntax_error_parts(node_ptr n, const char** file, int* line, const char** token,
                                 const char** message);
/* Runs body under a recovery point; when an error returns there, runs
   on_error and ends the program with status 1. */
void node_env_run_guarded(VamorEnv* env, void (*body)(VamorEnv*),
                          void (*on_error)(VamorEnv*));
/* The shared ATOM of a name, its text interned in the environment. */
node_ptr node_env_find_atom(VamorEnv* env, const char* text);
/* The base of word constants in printed expressions: 2, 8, 10 or 16. */
int node_env_output_word_format(VamorEnv* env);
