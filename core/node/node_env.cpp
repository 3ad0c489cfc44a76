#include "core/node/node_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

int vamor_yylineno = 0;

void node_env_internal_error(VamorEnv_TAG*, const char* msg) {
  std::fputs(msg, stderr);
  std::exit(4);
}

void node_env_internal_error_fmt(VamorEnv_TAG*, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::exit(4);
}

void node_env_print_error(VamorEnv_TAG*, const char* msg) { std::fputs(msg, stderr); }

bool node_env_verbose_gt(VamorEnv_TAG*, int) { return false; }

void node_env_log(VamorEnv_TAG*, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

int node_env_output_word_format(VamorEnv_TAG*) { return 10; }
