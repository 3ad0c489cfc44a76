// Internal helpers of the command interpreter shared by its source files.
#pragma once

#include <string>
#include <vector>

#include "core/cinit/base.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"

inline OptsHandler_ptr cmd_opts(VamorEnv* env) {
  return static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
inline StreamMgr* cmd_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline ErrorMgr* cmd_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
inline Logger* cmd_logger(VamorEnv* env) {
  return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
}

// Tables of the environment (cmdFile.cpp).
void cmd_tables_create(VamorEnv* env);
void cmd_tables_destroy(VamorEnv* env);
std::vector<std::string> cmd_table_names(const void* table);
const void* cmd_table_of(VamorEnv* env);

// Line-completion table (cmdMisc.cpp).
const void* cmd_completion_table();
void cmd_set_completion_table(const void* table);

// Processor time of the process in milliseconds (user time).
long cmd_cpu_time_ms();
long Cmd_get_start_time(VamorEnv* env);
void cmd_poll_user_signal();
// The runtime statistics of the process ("Runtime Statistics" report).
void cmd_print_cpu_stats(FILE* file);

char Cmd_history_char(VamorEnv* env);
bool cmd_history_get_word(const std::string& text, int selector, std::string& word);
