// The command interpreter: the table of named shell commands, the execution
// of command lines (shell escape, splitting, aliases, option variables,
// dispatch under a recovery point), history substitution, input lines with
// line editing, and files opened along the search path.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class VamorEnv;

// A shell command: receives the environment and its words (the command name
// first) and returns 0 on success, a positive value on failure; negative
// values ask the shell to end (see the CMD_STATUS_* constants).
typedef int (*CommandFunction)(VamorEnv* env, int argc, char** argv);

enum {
  CMD_STATUS_QUIT = -1,
  CMD_STATUS_QUIT_FREE = -2,
  CMD_STATUS_SCRIPT_FAILED = -3,
  CMD_STATUS_EXIT_NOW = -4,
};

struct CommandDescriptor {
  std::string name;
  CommandFunction command_fp;
  int changes_hmgr;
  bool reentrant;
};
typedef CommandDescriptor* CommandDescriptor_ptr;

struct AliasDescriptor {
  std::string name;
  std::vector<std::string> argv;
};

// Package life.
void Cmd_Pkg_init(VamorEnv* env);
void Cmd_Pkg_quit(VamorEnv* env);

// Command table.
void Cmd_add_command(VamorEnv* env, const char* name, CommandFunction fp,
                     int changes_hmgr, bool reentrant);
bool Cmd_remove_command(VamorEnv* env, const char* name);
CommandDescriptor_ptr Cmd_get_command(VamorEnv* env, const char* name);
bool Cmd_is_command_defined(VamorEnv* env, const char* name);
CommandDescriptor_ptr cmd_command_copy(CommandDescriptor_ptr descr);
void cmd_command_free(CommandDescriptor_ptr descr);
// Names of the registered commands in ascending byte order.
std::vector<std::string> Cmd_get_command_names(VamorEnv* env);

// Aliases (the `alias` and `unalias` commands).
const AliasDescriptor* Cmd_get_alias(VamorEnv* env, const char* name);
std::vector<const AliasDescriptor*> Cmd_get_aliases(VamorEnv* env);
void Cmd_set_alias(VamorEnv* env, const char* name,
                   const std::vector<std::string>& words);
void Cmd_remove_alias(VamorEnv* env, const char* name);

// History of the lines read interactively: event n (from 1) is element
// n - 1.
int Cmd_history_size(VamorEnv* env);
const char* Cmd_history_event(VamorEnv* env, int index);
void Cmd_history_add(VamorEnv* env, const char* line);

// Execution.
int Cmd_execute_command_line(VamorEnv* env, const char* line);
int Cmd_execute_command_line_protected(VamorEnv* env, const char* line);
// Runs one command given as its words: no splitting, no alias and no
// variable expansion (a file name stays one word, a user alias cannot
// replace the command).
int Cmd_execute_words(VamorEnv* env, const std::vector<std::string>& words);
// Splits the first command of the line into words; returns the rest.
const char* cmd_split_line(VamorEnv* env, const char* line,
                           std::vector<std::string>& argv);
int cmd_expand_alias(VamorEnv* env, std::vector<std::string>& argv,
                     int* subst_count);
std::string cmd_expand_variables(VamorEnv* env, const std::string& word);
int cmd_dispatch(VamorEnv* env, const std::vector<std::string>& argv);

// History substitution: the line after substitution, or false after an
// error (already reported).  `changed` tells whether anything was replaced.
bool Cmd_history_substitute(VamorEnv* env, const std::string& line,
                            std::string& result, bool* changed);

// Reads one line (with its newline when read from a file) into `line`;
// false at end of input.  At a terminal the line is read with line editing.
// Lines are never cut: `size` is the length the caller expects at most.
bool Cmd_read_input_line(VamorEnv* env, std::string& line, size_t size,
                         FILE* file, const char* prompt);

// Interrupts: the handler only records the signal; commands that run long
// call Cmd_check_interrupt, which abandons the running command (through the
// error manager) when an interrupt is pending.
void cmd_interrupt_handler(int sig);
bool Cmd_interrupt_pending();
// Takes a pending interrupt without abandoning the command: for a command
// that can stop a step early and still give what it has. True when one was
// pending (it is then no longer).
bool Cmd_take_interrupt();
// Whether an interrupt abandoned a command since the previous call.
bool Cmd_take_interrupt_abandon();
void Cmd_check_interrupt(VamorEnv* env);

// Files.
FILE* Cmd_open_file_along_path(VamorEnv* env, const char* name,
                               const char* mode, std::string* real_name,
                               bool silent);
FILE* CmdOpenFile(VamorEnv* env, const char* name);
void Cmd_close_file(FILE* file);

// The pager: a child process reading from a pipe (PAGER, else "more"),
// started with an argument vector.  Cmd_close_pipe closes the pipe and waits
// for the pager.
FILE* Cmd_open_pipe(VamorEnv* env, int useMore);
int Cmd_close_pipe(FILE* pipe);
// Runs the pager (PAGER, else "more") on a file and waits for it.
int Cmd_run_pager_on_file(VamorEnv* env, const std::string& path);

// Output redirection of the environment's output stream into a file (or,
// without a name, the pager).  Cmd_redirect_output hands out the new file and
// returns 5 (0 on failure); the caller restores its saved stream.
// Cmd_redirect_output_saving hands out the previous file and returns 0 (1 on
// failure); Cmd_restore_output closes the redirected file and puts it back.
int Cmd_redirect_output(VamorEnv* env, const char* name, FILE** out);
int Cmd_redirect_output_saving(VamorEnv* env, const char* name, bool unused, FILE** previous);
void Cmd_restore_output(VamorEnv* env, bool is_file, bool unused, FILE* saved);

// Runs `argv` as a child process and waits for it; -1 when it cannot start.
int Cmd_run_program(const std::vector<std::string>& argv);
// Splits a program text into words at blanks (no shell).
std::vector<std::string> Cmd_split_program(const char* text);

// Built-in commands.
void cmd_init_commands(VamorEnv* env);
void cmd_quit_commands(VamorEnv* env);
int command_disabled(VamorEnv* env, int argc, char** argv);

// The history file of the `set history` command (process-wide).
FILE* Cmd_get_history_file();
void Cmd_set_history_file(FILE* file);
