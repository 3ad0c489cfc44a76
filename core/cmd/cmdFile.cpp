// Command table, command-line execution and dispatch.
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"

#include <csignal>
#include <cctype>
#include <cstring>
#include <cstdlib>

#include "core/utils/array.h"
#include "core/utils/avl.h"
#include "core/utils/alloc.h"

namespace {

const char* const CMD_TABLE_KEY = "__cmd_cmd_table__";
const char* const ALIAS_TABLE_KEY = "__cmd_alias_table__";
const char* const HISTORY_KEY = "__cmd_cmd_history__";

const int ALIAS_SUBST_LIMIT = 20;

// Process-wide state of the interpreter.
char g_shell_char = '!';
VamorEnv* g_running_env = nullptr;
volatile sig_atomic_t g_interrupted = 0;
bool g_interrupt_abandoned = false;  // an interrupt abandoned a command

// The command and alias tables: avl trees ordered by the byte order of the
// names (the key is the name held by the descriptor).
avl_tree* cmd_table(VamorEnv* env) {
  return static_cast<avl_tree*>(VamorEnv_get_value(env, CMD_TABLE_KEY));
}
avl_tree* alias_table(VamorEnv* env) {
  return static_cast<avl_tree*>(VamorEnv_get_value(env, ALIAS_TABLE_KEY));
}
array_t* history(VamorEnv* env) {
  return static_cast<array_t*>(VamorEnv_get_value(env, HISTORY_KEY));
}

int compare_names(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

void free_command(void* d) { cmd_command_free(static_cast<CommandDescriptor*>(d)); }
void free_alias(void* d) { delete static_cast<AliasDescriptor*>(d); }

// Removes the entry of that name; its value, or none.
void* table_remove(avl_tree* table, const char* name) {
  void* key = const_cast<char*>(name);
  void* value = nullptr;
  return avl_delete(table, &key, &value) ? value : nullptr;
}

void* table_find(avl_tree* table, const char* name) {
  void* value = nullptr;
  return avl_lookup(table, name, &value) ? value : nullptr;
}

// The values of a table in the order of their names.
template <class T>
std::vector<T*> table_values(const avl_tree* table) {
  std::vector<T*> values;
  if (table == nullptr) return values;
  avl_generator* gen = avl_init_gen(const_cast<avl_tree*>(table), AVL_FORWARD);
  void* key;
  void* value;
  while (avl_gen(gen, &key, &value)) values.push_back(static_cast<T*>(value));
  avl_free_gen(gen);
  return values;
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void set_sigint_ignored() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

void install_interrupt_handler() {
  struct sigaction sa {};
  sa.sa_handler = cmd_interrupt_handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a blocked read or wait returns early
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- tables

void cmd_tables_create(VamorEnv* env) {
  VamorEnv_set_value(env, CMD_TABLE_KEY, avl_init_table(compare_names));
  VamorEnv_set_value(env, ALIAS_TABLE_KEY, avl_init_table(compare_names));
  VamorEnv_set_value(env, HISTORY_KEY, array_alloc(char*, 0));
}

void cmd_tables_destroy(VamorEnv* env) {
  auto* ct = static_cast<avl_tree*>(VamorEnv_remove_value(env, CMD_TABLE_KEY));
  if (ct) {
    if (cmd_completion_table() == ct) cmd_set_completion_table(nullptr);
    avl_free_table(ct, nullptr, free_command);
  }
  auto* at = static_cast<avl_tree*>(VamorEnv_remove_value(env, ALIAS_TABLE_KEY));
  if (at) avl_free_table(at, nullptr, free_alias);
  auto* h = static_cast<array_t*>(VamorEnv_remove_value(env, HISTORY_KEY));
  if (h) {
    for (int i = 0; i < array_n(h); ++i) std::free(array_fetch(char*, h, i));
    array_free(h);
  }
}

std::vector<std::string> cmd_table_names(const void* table) {
  std::vector<std::string> names;
  for (CommandDescriptor* d : table_values<CommandDescriptor>(static_cast<const avl_tree*>(table)))
    names.push_back(d->name);
  return names;
}

const void* cmd_table_of(VamorEnv* env) { return cmd_table(env); }

void Cmd_add_command(VamorEnv* env, const char* name, CommandFunction fp,
                     int changes_hmgr, bool reentrant) {
  avl_tree* t = cmd_table(env);
  if (void* old = table_remove(t, name)) {
    if (opt_verbose_level_gt(cmd_opts(env), 1))
      Logger_log(cmd_logger(env), "warning: redefining '%s'\n", name);
    free_command(old);
  }
  auto* d = new CommandDescriptor{name, fp, changes_hmgr, reentrant};
  avl_insert(t, const_cast<char*>(d->name.c_str()), d);
}

bool Cmd_remove_command(VamorEnv* env, const char* name) {
  void* old = table_remove(cmd_table(env), name);
  if (old == nullptr) return false;
  free_command(old);
  return true;
}

CommandDescriptor_ptr Cmd_get_command(VamorEnv* env, const char* name) {
  return static_cast<CommandDescriptor*>(table_find(cmd_table(env), name));
}

bool Cmd_is_command_defined(VamorEnv* env, const char* name) {
  return Cmd_get_command(env, name) != nullptr;
}

CommandDescriptor_ptr cmd_command_copy(CommandDescriptor_ptr d) {
  return new CommandDescriptor(*d);
}

void cmd_command_free(CommandDescriptor_ptr d) { delete d; }

std::vector<std::string> Cmd_get_command_names(VamorEnv* env) {
  return cmd_table_names(cmd_table(env));
}

const AliasDescriptor* Cmd_get_alias(VamorEnv* env, const char* name) {
  return static_cast<AliasDescriptor*>(table_find(alias_table(env), name));
}

std::vector<const AliasDescriptor*> Cmd_get_aliases(VamorEnv* env) {
  std::vector<const AliasDescriptor*> res;
  for (AliasDescriptor* a : table_values<AliasDescriptor>(alias_table(env))) res.push_back(a);
  return res;
}

void Cmd_set_alias(VamorEnv* env, const char* name, const std::vector<std::string>& words) {
  Cmd_remove_alias(env, name);
  auto* a = new AliasDescriptor{name, words};
  avl_insert(alias_table(env), const_cast<char*>(a->name.c_str()), a);
}

void Cmd_remove_alias(VamorEnv* env, const char* name) {
  if (void* old = table_remove(alias_table(env), name)) free_alias(old);
}

int Cmd_history_size(VamorEnv* env) { return array_n(history(env)); }

const char* Cmd_history_event(VamorEnv* env, int i) { return array_fetch(char*, history(env), i); }

void Cmd_history_add(VamorEnv* env, const char* line) {
  array_t* h = history(env);
  array_insert(char*, h, array_n(h), strdup(line));
}

// ---------------------------------------------------------------- splitting

const char* cmd_split_line(VamorEnv* env, const char* line,
                           std::vector<std::string>& argv) {
  const char* p = line;
  argv.clear();
  for (;;) {
    while (*p && is_blank(*p)) ++p;
    if (*p == '\0') break;

    // Scan the word, following the quote states.
    bool dq = false, sq = false;
    const char* start = p;
    for (; *p; ++p) {
      if (!dq && !sq && (is_blank(*p) || *p == ';' || *p == '#')) break;
      // A quote of one kind inside the other kind is an ordinary character.
      if (*p == '"') {
        if (!sq) dq = !dq;
      } else if (*p == '\'' && !dq) {
        if (!sq && p != start && p[-1] == 'f') continue;
        sq = !sq;
      }
    }
    if (dq || sq)
      StreamMgr_print_error(cmd_streams(env), "ignoring unbalanced quote ...\n");
    if (p == start) break;  // the word starts with ";" or "#"

    // Copy it, dropping the quotes that delimit and folding runs of blanks.
    std::string word;
    bool cdq = false, csq = false, prev_blank = true;
    for (const char* q = start; q < p; ++q) {
      char c = *q;
      if (c == '"' && !csq) {
        cdq = !cdq;
        continue;
      }
      if (c == '\'' && !cdq && (csq || q == start || q[-1] != 'f')) {
        csq = !csq;
        continue;
      }
      if (is_blank(c)) {
        if (!prev_blank) word += ' ';
        prev_blank = true;
      } else {
        word += c;
        prev_blank = false;
      }
    }
    argv.push_back(word);
  }
  if (*p == ';') return p + 1;
  if (*p == '#') return p + std::strlen(p);
  return p;
}

// ---------------------------------------------------------------- aliases

int cmd_expand_alias(VamorEnv* env, std::vector<std::string>& argv,
                     int* subst_count) {
  if (*subst_count >= ALIAS_SUBST_LIMIT) {
    StreamMgr_print_error(cmd_streams(env), "error -- alias loop\n");
    return 1;
  }
  if (argv.empty()) return 0;

  const AliasDescriptor* alias;
  while (!argv.empty() && (alias = Cmd_get_alias(env, argv[0].c_str())) != nullptr) {
    // Copy what the alias holds: dispatching its first commands may change it.
    const std::string alias_name = alias->name;
    const std::vector<std::string> words = alias->argv;
    const bool self_ref = !words.empty() && words[0] == alias_name;

    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    std::vector<std::string> inserted;
    bool history_used = false;
    for (const std::string& w : words) {
      std::string subst;
      bool changed = false;
      if (!Cmd_history_substitute(env, w, subst, &changed)) {
        argv = inserted;
        argv.insert(argv.end(), rest.begin(), rest.end());
        return 1;
      }
      history_used = history_used || changed;
      const char* line = subst.c_str();
      std::vector<std::string> part;
      const char* after = cmd_split_line(env, line, part);
      while (*after != '\0') {
        int status = cmd_expand_alias(env, part, subst_count);
        if (status != 0) return 1;
        status = cmd_dispatch(env, part);
        if (status != 0) return 1;
        after = cmd_split_line(env, after, part);
      }
      inserted.insert(inserted.end(), part.begin(), part.end());
    }
    argv = inserted;
    if (!history_used) argv.insert(argv.end(), rest.begin(), rest.end());

    if (++*subst_count >= ALIAS_SUBST_LIMIT) {
      StreamMgr_print_error(cmd_streams(env), "error -- alias loop\n");
      return 1;
    }
    if (argv.empty() || self_ref) break;
  }
  return 0;
}

// ---------------------------------------------------------------- variables

std::string cmd_expand_variables(VamorEnv* env, const std::string& word) {
  OptsHandler_ptr opts = cmd_opts(env);
  std::string out;
  bool quoted = false;
  bool in_ref = false;
  std::string name;

  auto end_ref = [&]() {
    in_ref = false;
    if (name.empty()) return;  // a lone "$" disappears
    if (OptsHandler_is_option_registered(opts, name.c_str())) {
      std::string value = opts_value_copy(opts, name.c_str());
      if (value.find('$') != std::string::npos) value = cmd_expand_variables(env, value);
      out += value;
    } else {
      out += '$';
      out += name;
    }
  };

  for (size_t i = 0; i <= word.size(); ++i) {
    char c = i < word.size() ? word[i] : '\0';
    if (in_ref) {
      if (c == '$') {
        StreamMgr_print_error(cmd_streams(env),
                              "Cannot have nested $ signs, not found termination\n");
        out += '$';
        out += name;
        out += word.substr(i);
        return out;
      }
      if (c == '\'' || c == '"' || c == '/' || c == ':' || c == '\0') {
        end_ref();
      } else {
        name += c;
        continue;
      }
    }
    if (c == '\0') break;
    if (c == '\'' || c == '"') {
      quoted = !quoted;
      out += c;
    } else if (c == '$' && !quoted) {
      in_ref = true;
      name.clear();
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------- interrupts

void cmd_interrupt_handler(int) { g_interrupted = 1; }

namespace {
// After a command abandoned half-way (interrupted, out of memory), unless it
// may be run again on what it left.
void warn_if_status_inconsistent(VamorEnv* env) {
  OptsHandler_ptr opts = cmd_opts(env);
  if (!opt_batch(opts) && !VamorEnv_get_flag(env, "cmdreentrant"))
    StreamMgr_print_error(cmd_streams(env),
                          "Warning: %s status may be not consistent. Use 'reset' command if needed.\n",
                          get_program_name(opts));
}
}  // namespace

bool Cmd_interrupt_pending() { return g_interrupted != 0; }

bool Cmd_take_interrupt() {
  if (!g_interrupted) return false;
  g_interrupted = 0;
  return true;
}

bool Cmd_take_interrupt_abandon() {
  const bool r = g_interrupt_abandoned;
  g_interrupt_abandoned = false;
  return r;
}

void Cmd_check_interrupt(VamorEnv* env) {
  if (!g_interrupted) return;
  g_interrupted = 0;
  if (env == nullptr) env = g_running_env;
  if (env == nullptr) return;
  StreamMgr_print_output(cmd_streams(env), "Interrupt\n");
  warn_if_status_inconsistent(env);
  g_interrupt_abandoned = true;
  ErrorMgr_long_jmp(cmd_errmgr(env));
}

// ---------------------------------------------------------------- dispatch

namespace {
// The command that last ran out of memory, until a reset. It was abandoned
// wherever the allocation failed, and what it was building may be left
// half-made: until "reset" builds the model's structures afresh, commands
// that would work on them are refused, so that no verdict rests on them
// ("source" runs, and its commands are refused one by one).
std::string g_out_of_memory_in;

bool runs_after_out_of_memory(const std::string& name) {
  static const char* const kept[] = {"reset", "quit", "echo", "help", "history", "time", "usage", "source"};
  for (const char* k : kept)
    if (name == k) return true;
  return false;
}
}  // namespace

int cmd_dispatch(VamorEnv* env, const std::vector<std::string>& argv) {
  if (argv.empty()) return 0;
  cmd_poll_user_signal();
  CommandDescriptor_ptr descr = Cmd_get_command(env, argv[0].c_str());
  if (descr == nullptr) {
    StreamMgr_print_error(cmd_streams(env), "unknown command '%s'\n", argv[0].c_str());
    return 1;
  }
  if (!g_out_of_memory_in.empty() && !runs_after_out_of_memory(argv[0])) {
    StreamMgr_print_error(cmd_streams(env), "'%s' refused: '%s' ran out of memory; use 'reset' first\n",
                          argv[0].c_str(), g_out_of_memory_in.c_str());
    return 1;
  }
  OptsHandler_ptr opts = cmd_opts(env);
  const bool interactive = !opt_batch(opts);
  VamorEnv* saved_env = g_running_env;
  if (interactive) {
    g_running_env = env;
    install_interrupt_handler();
  }

  // The handler may change the table (reset, redefinitions): keep what we need.
  const CommandFunction fp = descr->command_fp;
  const bool reentrant = descr->reentrant;

  // The words are handed over as a C argument vector the handler may permute.
  std::vector<std::string> words(argv);
  std::vector<char*> cargv;
  for (auto& w : words) cargv.push_back(w.data());
  cargv.push_back(nullptr);

  int status = 0;
  bool out_of_memory = false;
  bool recovered = cinit_run_protected(env, [&]() {
    try {
      // An allocation that fails in the command throws (instead of ending
      // the program) and unwinds it; what its frames held is released.
      UtilsRecoverableAllocations recoverable;
      Cmd_check_interrupt(env);
      VamorEnv_set_flag(env, "cmdreentrant", reentrant);
      status = fp(env, static_cast<int>(words.size()), cargv.data());
      VamorEnv_set_flag(env, "cmdreentrant", true);
      Cmd_check_interrupt(env);

      if (status == 0 && !VamorEnv_get_flag(env, "cmdautoexec") &&
          OptsHandler_is_option_registered(opts, "autoexec")) {
        VamorEnv_set_flag(env, "cmdautoexec", true);
        std::string line = opts_value_copy(opts, "autoexec");
        status = Cmd_execute_command_line(env, line.c_str());
        VamorEnv_set_flag(env, "cmdautoexec", false);
      }
    } catch (const std::bad_alloc& e) {
      // The out of memory report, which resumes at this command's recovery
      // point: the command fails, the session goes on.
      out_of_memory = true;
      g_out_of_memory_in = argv[0];
      const auto* failure = dynamic_cast<const UtilsOutOfMemory*>(&e);
      ErrorMgr_error_out_of_memory(cmd_errmgr(env), failure != nullptr ? failure->size() : 0);
    }
  });
  if (out_of_memory) warn_if_status_inconsistent(env);
  if (status == 0 && !recovered && argv[0] == "reset") g_out_of_memory_in.clear();
  if (recovered) {
    VamorEnv_set_flag(env, "cmdreentrant", true);
    VamorEnv_set_flag(env, "cmdautoexec", false);
    status = 1;
  }
  if (interactive) {
    set_sigint_ignored();
    g_running_env = saved_env;
  }
  // What a command printed goes out before the next command's messages: with
  // the output stream a pipe or a file (block-buffered) and the error stream
  // unbuffered, a script's log read with both streams together would show a
  // later command's error above an earlier command's verdicts and trace.
  StreamMgr_flush_streams(cmd_streams(env));
  return status;
}

// ---------------------------------------------------------------- lines

int Cmd_execute_command_line(VamorEnv* env, const char* line) {
  OptsHandler_ptr opts = cmd_opts(env);
  if (!opt_batch(opts)) set_sigint_ignored();

  const char* p = line;
  while (*p && is_blank(*p)) ++p;

  if (OptsHandler_is_option_registered(opts, "shell_char")) {
    std::string sc = opts_value_copy(opts, "shell_char");
    if (!sc.empty()) g_shell_char = sc[0];
  }
  if (*p != '\0' && *p == g_shell_char) {
    // The shell escape: the user's own command line, run by the system's
    // command interpreter.
    StreamMgr_flush_streams(cmd_streams(env));
    return Cmd_run_program({"/bin/sh", "-c", p + 1});
  }

  int status = 0;
  std::vector<std::string> argv;
  do {
    p = cmd_split_line(env, p, argv);
    int subst = 0;
    status = cmd_expand_alias(env, argv, &subst);
    if (status != 0) return status;
    for (auto& w : argv)
      if (w.find('$') != std::string::npos) w = cmd_expand_variables(env, w);
    status = cmd_dispatch(env, argv);
  } while (status == 0 && *p != '\0');
  return status;
}

int Cmd_execute_words(VamorEnv* env, const std::vector<std::string>& words) {
  if (!opt_batch(cmd_opts(env))) set_sigint_ignored();
  return cmd_dispatch(env, words);
}

int Cmd_execute_command_line_protected(VamorEnv* env, const char* line) {
  int status = 0;
  if (cinit_run_protected(env, [&]() { status = Cmd_execute_command_line(env, line); }))
    return 1;
  return status;
}
