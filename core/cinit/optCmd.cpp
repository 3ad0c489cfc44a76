// The shell commands `set` and `unset`.
#include "core/cinit/opt.h"

#include <cstring>

#include "core/cinit/base.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"

bool opt_input_file_trigger_for_set(OptsHandler_ptr h, const char* n, const char* v,
                                    Trigger_Action a, void* arg);

namespace {

const char* const HELP_LINE = "   -h \t\tPrints the command usage.\n";

// Redirects the output or error stream of the environment to a file opened
// along the path ("-" and the empty name: the standard output).
void redirect_stream(VamorEnv* env, StreamMgr* s, const std::string& value, bool error) {
  std::string name = value.empty() ? "-" : value;
  FILE* f = Cmd_open_file_along_path(env, name.c_str(), "w", nullptr, false);
  if (f == nullptr) f = error ? stderr : stdout;
  setvbuf(f, nullptr, _IOLBF, 0);
  if (error) StreamMgr_set_error_stream(s, f);
  else StreamMgr_set_output_stream(s, f);
}

int set_usage(StreamMgr* s) {
  StreamMgr_print_error(s, "usage: set [-h] [name [value]]\n");
  StreamMgr_print_error(s, "%s", HELP_LINE);
  return 1;
}

int CommandSet(VamorEnv* env, int argc, char** argv) {
  OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  cmd_getopt_reset();
  if (cmd_getopt(argc, argv, "h") != EOF || argc == 0 || argc > 3) return set_usage(s);
  if (argc == 1) {
    OptsHandler_print_all_options(opts, StreamMgr_get_output_stream(s), false);
    return 0;
  }
  const std::string name = argv[1];
  const std::string value = argc == 3 ? argv[2] : "";

  if (name == "vamor_stdout") {
    redirect_stream(env, s, value, false);
  } else if (name == "vamor_stderr") {
    redirect_stream(env, s, value, true);
  } else if (name == "history") {
    if (FILE* hf = Cmd_get_history_file()) {
      std::fclose(hf);
      Cmd_set_history_file(nullptr);
    }
    if (!value.empty())
      Cmd_set_history_file(Cmd_open_file_along_path(env, value.c_str(), "w", nullptr, false));
  }

  OptsHandler_add_option_trigger(opts, "input_file", opt_input_file_trigger_for_set, env);
  struct RemoveTrigger {
    OptsHandler_ptr opts;
    ~RemoveTrigger() {
      OptsHandler_remove_option_trigger(opts, "input_file", opt_input_file_trigger_for_set);
    }
  } remove_trigger{opts};

  if (OptsHandler_is_option_registered(opts, name.c_str())) {
    if (!OptsHandler_is_option_public(opts, name.c_str())) {
      StreamMgr_print_error(s, "Option \"%s\" is private. Cannot set value for \"%s\"\n",
                            name.c_str(), name.c_str());
      return 1;
    }
    if (argc == 2) {
      if (OptsHandler_is_bool_option(opts, name.c_str()))
        OptsHandler_set_bool_option_value(opts, name.c_str(), true);
      else
        StreamMgr_print_error(s, "Please provide a value for option \"%s\"\n", name.c_str());
      return 0;
    }
    if (OptsHandler_set_option_value(opts, name.c_str(), value.c_str())) return 0;
    if (OptsHandler_is_enum_option(opts, name.c_str()) ||
        OptsHandler_is_bool_option(opts, name.c_str())) {
      std::vector<std::string> values = opts_enum_values(opts, name.c_str());
      StreamMgr_print_error(s, "Possible values are: \"");
      for (size_t i = 0; i < values.size(); ++i)
        StreamMgr_print_error(s, i + 1 < values.size() ? "%s " : "%s", values[i].c_str());
      StreamMgr_print_error(s, "\"\n");
    } else if (OptsHandler_is_int_option(opts, name.c_str())) {
      StreamMgr_print_error(s, "The option requires an integer argument\n");
    }
    StreamMgr_print_error(s, "Cannot assign value \"%s\" to option \"%s\"\n", value.c_str(),
                          name.c_str());
    return 1;
  }

  StreamMgr_print_output(s, "Defining new environment variable \"%s\"\n", name.c_str());
  const char* v = argc == 2 ? "1" : value.c_str();
  if (!OptsHandler_register_user_option(opts, name.c_str(), v)) {
    StreamMgr_print_error(s, "Some error occurred while registering option \"%s\"\n", name.c_str());
    return 1;
  }
  return 0;
}

int CommandUnset(VamorEnv* env, int argc, char** argv) {
  OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  cmd_getopt_reset();
  if (cmd_getopt(argc, argv, "h") != EOF || argc < 2) {
    StreamMgr_print_error(s, "usage: unset [-h] variables \n");
    StreamMgr_print_error(s, "%s", HELP_LINE);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (!OptsHandler_is_option_registered(opts, name)) {
      StreamMgr_print_error(s, "Warning: Option \"%s\" is not registered\n", name);
      continue;
    }
    if (OptsHandler_is_user_option(opts, name))
      OptsHandler_unregister_option(opts, name);
    else if (OptsHandler_is_bool_option(opts, name))
      OptsHandler_set_bool_option_value(opts, name, false);
    else
      OptsHandler_reset_option_value(opts, name);
  }
  return 0;
}

}  // namespace

void opt_cmd_init_commands(VamorEnv* env) {
  Cmd_add_command(env, "set", CommandSet, 0, true);
  Cmd_add_command(env, "unset", CommandUnset, 0, true);
}
