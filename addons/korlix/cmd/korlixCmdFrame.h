// The frame every check command of the hybrid add-on follows: the property
// options -n, -p, -P, the list of properties to check, and the run of a
// wrapper over it; with the small accessors the commands share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VamorEnv;
class Prop;
class KorlixMcWrapper;
class StreamMgr;
class ErrorMgr;
class OptsHandler;
struct Olist;

StreamMgr* korlix_cmd_streams(VamorEnv* env);
ErrorMgr* korlix_cmd_errors(VamorEnv* env);
OptsHandler* korlix_cmd_options(VamorEnv* env);
/* Whether the SMT model of the environment has been built (its global
   encoder exists). */
bool korlix_cmd_smt_model_built(VamorEnv* env);

/* Prints the lines of a usage on the error stream; returns 1, what a
   command returns after its usage. */
int korlix_cmd_print_usage(VamorEnv* env, std::initializer_list<const char*> lines);

/* The framework option "bmc_length", the default bound of the commands. */
int korlix_cmd_default_bound(VamorEnv* env);

/* The properties a command checks: the one selected, or every property of
   `type` in the database. A new list (not the properties). */
Olist* korlix_cmd_props_to_check(VamorEnv* env, Prop* selected, int type);

/* Runs the wrapper over the list when it is ready, destroys both and
   returns what the check returned (1 when not ready, or when the check
   ended with a reported error: see korlix_cmd_run_guarded). */
int korlix_cmd_run_wrapper(KorlixMcWrapper* wrapper, Olist* props);

/* Runs `check` with a recovery point armed in the error manager of `env`
   and of every child environment of its pipeline. The engines, the
   property translation and the encoders report user errors (a division by
   zero in a property, a term the solver cannot take, an answer it cannot
   give) through the manager of the environment they work in; the dispatcher
   guards only the main one, so without these points such a report would
   end the program. Returns what `check` returned, or 1 when a report came
   back to one of the points: the command fails and the shell goes on. */
int korlix_cmd_run_guarded(VamorEnv* env, const std::function<int()>& check);

/* Runs a command that may add the formula of its -p option to the property
   database (the check commands): when it fails before any check began (a
   usage error, a model or a semantics it does not take), the properties it
   added are taken out again. A refused command leaves the database as it
   was; otherwise a later check of every property took its formula too. A
   check begins with korlix_cmd_run_guarded. */
int korlix_cmd_run_refusable(VamorEnv* env, int argc, char** argv, int (*command)(VamorEnv*, int, char**));
template <int (*Command)(VamorEnv*, int, char**)>
int korlix_cmd_refusable(VamorEnv* env, int argc, char** argv) {
  return korlix_cmd_run_refusable(env, argc, argv, Command);
}

/* Records that `prop` (of the main environment) was given on the command
   line (-p, or -i/-l of korlix_write_vmt_model), for KorlixCmdPropContext. */
void korlix_cmd_note_command_line_prop(VamorEnv* env, Prop* prop);
/* Forgets the properties recorded (the property database is going). */
void korlix_cmd_forget_command_line_props(VamorEnv* env);

/* For its lifetime, error reports in `env` name "<command-line>" as their
   file, for what a command reads from its own arguments (a formula, a
   parameter): otherwise they would name the model file, with the line of
   the argument's text. Does nothing in an environment without the option
   "input_file". */
class KorlixCmdCommandLineInput {
 public:
  explicit KorlixCmdCommandLineInput(VamorEnv* env);
  ~KorlixCmdCommandLineInput();
  KorlixCmdCommandLineInput(const KorlixCmdCommandLineInput&) = delete;
  KorlixCmdCommandLineInput& operator=(const KorlixCmdCommandLineInput&) = delete;

 private:
  OptsHandler* opts_ = nullptr;  // null when the option is not registered
  std::optional<std::string> saved_;
};

/* For the time of the check of one property of the main environment, error
   reports in any environment of the pipeline carry where the property was
   written: the model file (without a line), or "<command-line>" and line 1
   for a formula given to a command. Otherwise they would carry the line of
   whatever was parsed last (often a formula given earlier) in the model. */
class KorlixCmdPropContext {
 public:
  KorlixCmdPropContext(VamorEnv* env, Prop* prop);
  ~KorlixCmdPropContext();
  KorlixCmdPropContext(const KorlixCmdPropContext&) = delete;
  KorlixCmdPropContext& operator=(const KorlixCmdPropContext&) = delete;

 private:
  std::vector<std::unique_ptr<KorlixCmdCommandLineInput>> inputs_;
  int line_;
};
