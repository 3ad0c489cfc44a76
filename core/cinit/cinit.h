// Core data of the running tool, start-up and shutdown of the framework's
// packages, the command line, the main routine, banners and the default
// batch routine.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class VamorEnv;

class OptsHandler;

// ---------------------------------------------------------------- core data

typedef void (*VamorCoreBannerFunction)(FILE* file);
typedef void (*VamorCoreBatchFunction)(VamorEnv* env);

struct VamorCoreInitPair {
  void (*init)(VamorEnv* env);
  void (*quit)(VamorEnv* env);
};

void VamorCore_init_data();
void VamorCore_free_data();

void VamorCore_set_tool_name(const char* name);
const char* VamorCore_set_tool_version(const char* text);
const char* VamorCore_set_build_date(const char* text);
const char* VamorCore_set_prompt(const char* text);
const char* VamorCore_set_email(const char* text);
const char* VamorCore_set_website(const char* text);
const char* VamorCore_set_bug_report_message(const char* text);
const char* VamorCore_set_linked_addons(const char* text);
const char* VamorCore_set_library_name(const char* text);
const char* VamorCore_set_library_build_date(const char* text);
const char* VamorCore_set_library_email(const char* text);
const char* VamorCore_set_library_website(const char* text);
void VamorCore_set_banner_function(VamorCoreBannerFunction f);
void VamorCore_set_batch_function(VamorCoreBatchFunction f);

const char* VamorCore_get_tool_name();
const char* VamorCore_get_tool_rc_file_name();
const char* VamorCore_get_tool_version();
const char* VamorCore_get_build_date();
const char* VamorCore_get_prompt();
const char* VamorCore_get_email();
const char* VamorCore_get_website();
const char* VamorCore_get_bug_report_message();
const char* VamorCore_get_linked_addons();
const char* VamorCore_get_library_name();
const char* VamorCore_get_library_version();
const char* VamorCore_get_library_build_date();
const char* VamorCore_get_library_email();
const char* VamorCore_get_library_website();
const char* VamorCore_get_library_bug_report_message();
VamorCoreBannerFunction VamorCore_get_banner_function();
VamorCoreBatchFunction VamorCore_get_batch_function();

// ---------------------------------------------------------------- start-up

void VamorCore_init(VamorEnv* env, const VamorCoreInitPair* pairs, int count);
void CInit_init_core_packages(VamorEnv* env);
void VamorCore_quit(VamorEnv* env);
void VamorCore_quit_keep_data(VamorEnv* env, bool keep);
void CInit_end_core_packages(VamorEnv* env);
void VamorCore_reset(VamorEnv* env);
void CInit_reset_shutdown(VamorEnv* env);
void CInit_reset_restart(VamorEnv* env);

// Preprocessors used by the model reader.
int CInit_get_preprocessors_number(VamorEnv* env);
std::string CInit_get_preprocessor_names(VamorEnv* env);
const char* CInit_get_preprocessor_path_option(VamorEnv* env, const char* name);
// Empty when there is none.
std::string CInit_get_preprocessor_executable(VamorEnv* env, const char* name);
std::string CInit_get_preprocessor_command(VamorEnv* env, const char* name);

// The framework's core add-ons (the second start-up pair of a tool).
void core_addons_init(VamorEnv* env);
void core_addons_quit(VamorEnv* env);

// The shell commands "reset" and "print_usage".
void cinit_cmd_init_commands(VamorEnv* env);

// ---------------------------------------------------------------- command line

typedef bool (*CmdLineOptionHandler)(OptsHandler* opts, const char* value, VamorEnv* env);

void VamorCore_add_env_cmd_line_option(const char* name, const char* help,
                                       const char* arg_name, const char* bound_option,
                                       bool is_public, bool deprecated,
                                       const char* required, const char* conflicts);
void VamorCore_add_cmd_line_option(const char* name, const char* help, const char* arg_name,
                                   CmdLineOptionHandler handler, bool is_public,
                                   bool deprecated, const char* conflicts);
void VamorCore_add_full_cmd_line_option(const char* name, const char* help,
                                        const char* arg_name, CmdLineOptionHandler handler,
                                        bool is_public, bool deprecated, const char* required,
                                        const char* conflicts);
void CInit_register_cmd_line_options(VamorEnv* env);

// Parses the command line and runs the interactive shell or the batch
// routine.  Returns true when the caller must shut down with VamorCore_quit.
bool VamorCore_main(VamorEnv* env, int argc, char** argv, int* status);
void CInit_read_init_files(VamorEnv* env);
// The library directory: $<TOOL>_LIBRARY_PATH, else the built-in one.
std::string CInit_get_library_path();

void cinit_print_help_text(FILE* file, const char* text, int indent);


// ---------------------------------------------------------------- banners

void CInit_print_banner(FILE* file, bool with_library);
void CInit_print_full_banner(FILE* file);
void CInit_print_default_banner(FILE* file);
void CInit_print_library_banner(FILE* file);
void CInit_print_cudd_banner(FILE* file);
void CInit_print_minisat_banner(FILE* file);
std::string CInit_VamorReadVersion();

// ---------------------------------------------------------------- batch

void VamorCore_default_batch(VamorEnv* env);

// Runs `body` on a thread with a large stack (the command interpreter walks
// deep expressions recursively) and returns its result.  Signals are taken
// by that thread.
int CInit_run_with_large_stack(int (*body)(int, char**), int argc, char** argv);

// Whether an interrupt is pending or abandoned a command since the previous
// call: a batch routine tells a signal from an ordinary failure by it.
bool CInit_signal_received();

// Start-up and shutdown of the node packages (nodes, sets, word numbers) that
// are linked into the program.
void cinit_node_packages_init(VamorEnv* env);
void cinit_node_packages_quit(VamorEnv* env);
