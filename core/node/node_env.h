// What the node package needs of the environment it lives in: reporting
// internal errors, logging under "verbose_level", and reading the options
// that change how nodes print.
#pragma once

#include "core/node/node.h"

[[noreturn]] void node_env_internal_error(VamorEnv_TAG* env, const char* msg);
[[noreturn]] void node_env_internal_error_fmt(VamorEnv_TAG* env, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
void node_env_print_error(VamorEnv_TAG* env, const char* msg);
bool node_env_verbose_gt(VamorEnv_TAG* env, int level);
void node_env_log(VamorEnv_TAG* env, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/* The base of word constants in printed expressions: 2, 8, 10 or 16. */
int node_env_output_word_format(VamorEnv_TAG* env);
