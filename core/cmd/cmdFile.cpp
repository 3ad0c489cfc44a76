// Command table, command-line execution and dispatch.
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"

#include <csignal>
#include <cctype>
#include <cstring>
#include <map>

namespace {

struct CmdTable {
  std::map<std::string, CommandDescriptor*> cmds;  // byte order of names
};
struct AliasTable {
  std::map<std::string, AliasDescriptor*> aliases;
};
struct History {
  std::vector<std::string> lines;
};

const char* const CMD_TABLE_KEY = "__cmd_cmd_table__";
const char* const ALIAS_TABLE_KEY = "__cmd_alias_table__";
const char* const HISTORY_KEY = "__cmd_cmd_history__";

const int ALIAS_SUBST_LIMIT = 20;

// Process-wide state of the interpreter.
char g_shell_char = '!';
VamorEnv* g_running_env = nullptr;
volatile sig_atomic_t g_interrupted = 0;

CmdTable* cmd_table(VamorEnv* env) {
  return static_cast<CmdTable*>(VamorEnv_get_value(env, CMD_TABLE_KEY));
}
AliasTable* alias_table(VamorEnv* env) {
  return static_cast<AliasTable*>(VamorEnv_get_value(env, ALIAS_TABLE_KEY));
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
  VamorEnv_set_value(env, CMD_TABLE_KEY, new CmdTable);
  VamorEnv_set_value(env, ALIAS_TABLE_KEY, new AliasTable);
  VamorEnv_set_value(env, HISTORY_KEY, new History);
}

void cmd_tables_destroy(VamorEnv* env) {
  auto* ct = static_cast<CmdTable*>(VamorEnv_remove_value(env, CMD_TABLE_KEY));
  if (ct) {
    if (cmd_completion_table() == ct) cmd_set_completion_table(nullptr);
    for (auto& kv : ct->cmds) cmd_command_free(kv.second);
    delete ct;
  }
  auto* at = static_cast<AliasTable*>(VamorEnv_remove_value(env, ALIAS_TABLE_KEY));
  if (at) {
    for (auto& kv : at->aliases) delete kv.second;
    delete at;
  }
  delete static_cast<History*>(VamorEnv_remove_value(env, HISTORY_KEY));
}

std::vector<std::string> cmd_table_names(const void* table) {
  std::vector<std::string> names;
  if (table)
    for (auto& kv : static_cast<const CmdTable*>(table)->cmds) names.push_back(kv.first);
  return names;
}

const void* cmd_table_of(VamorEnv* env) { return cmd_table(env); }

void Cmd_add_command(VamorEnv* env, const char* name, CommandFunction fp,
                     int changes_hmgr, bool reentrant) {
  CmdTable* t = cmd_table(env);
  auto it = t->cmds.find(name);
  if (it != t->cmds.end()) {
    if (opt_verbose_level_gt(cmd_opts(env), 1))
      Logger_log(cmd_logger(env), "warning: redefining '%s'\n", name);
    cmd_command_free(it->second);
    t->cmds.erase(it);
  }
  t->cmds[name] = new CommandDescriptor{name, fp, changes_hmgr, reentrant};
}

bool Cmd_remove_command(VamorEnv* env, const char* name) {
  CmdTable* t = cmd_table(env);
  auto it = t->cmds.find(name);
  if (it == t->cmds.end()) return false;
  cmd_command_free(it->second);
  t->cmds.erase(it);
  return true;
}

CommandDescriptor_ptr Cmd_get_command(VamorEnv* env, const char* name) {
  CmdTable* t = cmd_table(env);
  auto it = t->cmds.find(name);
  return it == t->cmds.end() ? nullptr : it->second;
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
  AliasTable* t = alias_table(env);
  auto it = t->aliases.find(name);
  return it == t->aliases.end() ? nullptr : it->second;
}

std::vector<const AliasDescriptor*> Cmd_get_aliases(VamorEnv* env) {
  std::vector<const AliasDescriptor*> res;
  for (auto& kv : alias_table(env)->aliases) res.push_back(kv.second);
  return res;
}

void Cmd_set_alias(VamorEnv* env, const char* name,
                   const std::vector<std::string>& words) {
  Cmd_remove_alias(env, name);
  alias_table(env)->aliases[name] = new AliasDescriptor{name, words};
}

void Cmd_remove_alias(VamorEnv* env, const char* name) {
  AliasTable* t = alias_table(env);
  auto it = t->aliases.find(name);
  if (it == t->aliases.end()) return;
  delete it->second;
  t->aliases.erase(it);
}

std::vector<std::string>& Cmd_get_history(VamorEnv* env) {
  return static_cast<History*>(VamorEnv_get_value(env, HISTORY_KEY))->lines;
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

bool Cmd_interrupt_pending() { return g_interrupted != 0; }

void Cmd_check_interrupt(VamorEnv* env) {
  if (!g_interrupted) return;
  g_interrupted = 0;
  if (env == nullptr) env = g_running_env;
  if (env == nullptr) return;
  OptsHandler_ptr opts = cmd_opts(env);
  StreamMgr_print_output(cmd_streams(env), "Interrupt\n");
  if (!opt_batch(opts) && !VamorEnv_get_flag(env, "cmdreentrant"))
    StreamMgr_print_error(cmd_streams(env),
                          "Warning: %s status may be not consistent. Use 'reset' command if needed.\n",
                          get_program_name(opts));
  ErrorMgr_long_jmp(cmd_errmgr(env));
}

// ---------------------------------------------------------------- dispatch

int cmd_dispatch(VamorEnv* env, const std::vector<std::string>& argv) {
  if (argv.empty()) return 0;
  cmd_poll_user_signal();
  CommandDescriptor_ptr descr = Cmd_get_command(env, argv[0].c_str());
  if (descr == nullptr) {
    StreamMgr_print_error(cmd_streams(env), "unknown command '%s'\n", argv[0].c_str());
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
  bool recovered = cinit_run_protected(env, [&]() {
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
  });
  if (recovered) {
    VamorEnv_set_flag(env, "cmdreentrant", true);
    VamorEnv_set_flag(env, "cmdautoexec", false);
    status = 1;
  }
  if (interactive) {
    set_sigint_ignored();
    g_running_env = saved_env;
  }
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

int Cmd_execute_command_line_protected(VamorEnv* env, const char* line) {
  int status = 0;
  if (cinit_run_protected(env, [&]() { status = Cmd_execute_command_line(env, line); }))
    return 1;
  return status;
}
