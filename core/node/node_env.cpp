#include "core/node/node_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>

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

namespace {
std::map<std::pair<VamorEnv_TAG*, std::string>, void*>& values() {
  static std::map<std::pair<VamorEnv_TAG*, std::string>, void*> v;
  return v;
}
}  // namespace

void node_env_fatal_error(VamorEnv_TAG*, const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  throw std::runtime_error(buf);
}

void* node_env_get_value(VamorEnv_TAG* env, const char* key) {
  auto it = values().find({env, key});
  return it == values().end() ? nullptr : it->second;
}
bool node_env_has_value(VamorEnv_TAG* env, const char* key) {
  return values().count({env, key}) != 0;
}
void node_env_set_value(VamorEnv_TAG* env, const char* key, void* value) {
  values()[{env, key}] = value;
}
void* node_env_remove_value(VamorEnv_TAG* env, const char* key) {
  auto it = values().find({env, key});
  if (it == values().end()) return nullptr;
  void* v = it->second;
  values().erase(it);
  return v;
}
NodeMgr_ptr node_env_get_node_mgr(VamorEnv_TAG* env) {
  return static_cast<NodeMgr_ptr>(node_env_get_value(env, "+%_node_manager"));
}
WordNumberMgr* node_env_get_word_number_mgr(VamorEnv_TAG* env) {
  return static_cast<WordNumberMgr*>(node_env_get_value(env, "+$_word_number_mgr"));
}

FILE* node_env_output_file(VamorEnv_TAG*) { return stdout; }
FILE* node_env_error_file(VamorEnv_TAG*) { return stderr; }
const char* node_env_atom_text(node_ptr n) { return reinterpret_cast<const char*>(n->left); }
const char* node_env_failure_message(VamorEnv_TAG*, node_ptr) { return ""; }
int node_env_failure_line(VamorEnv_TAG*, node_ptr n) { return n->line; }
int node_env_failure_kind(VamorEnv_TAG*, node_ptr) { return 0; }
void node_env_syntax_error_parts(node_ptr, const char** file, int* line, const char** token,
                                 const char** message) {
  *file = "";
  *line = 0;
  *token = "";
  *message = "";
}

void node_env_run_guarded(VamorEnv_TAG* env, void (*body)(VamorEnv_TAG*),
                          void (*on_error)(VamorEnv_TAG*)) {
  try {
    body(env);
  } catch (...) {
    on_error(env);
    std::exit(1);
  }
}

node_ptr node_env_find_atom(VamorEnv_TAG* env, const char* text) {
  static std::unordered_set<std::string> strings;
  const char* interned = strings.insert(text).first->c_str();
  return NodeMgr_find_node(node_env_get_node_mgr(env), ATOM, NODE_PTR(const_cast<char*>(interned)),
                           nullptr);
}
