// Stage guards: whether a model-building stage is available, with the one
// line that names the command to run first.
#include "core/compile/compileStages.h"

#include <cstring>

#include "core/compile/compile.h"
#include "core/compile/compileInt.h"
#include "core/utils/VamorEnv.h"

using namespace compile_int;

namespace {

// The key is shared by Compile_set_read_command, which stores the command name, and say_read,
// which looks it up, so both must go through this constant.
const char* const READ_COMMAND = "compile_read_command";
const char* const kFlat = "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n";
const char* const kVars = "The variables must be built before. Use the \"encode_variables\" command.\n";

// A null file silences the message but not the verdict: the guards return the same 0 or 1 either
// way, so a caller can use them as plain tests.
void say(FILE* file, const char* text) {
  if (file != nullptr) std::fwrite(text, 1, std::strlen(text), file);
}

// A model not read names the command of this program that reads one.
void say_read(VamorEnv* env, FILE* file) {
  if (file == nullptr) return;
  // The presence test comes first so that a program that never set the key still gets a usable
  // command name in the message.
  const char* name = VamorEnv_has_value(env, READ_COMMAND)
                         ? static_cast<const char*>(VamorEnv_get_value(env, READ_COMMAND))
                         : "read_model";
  std::fprintf(file, "A model must be read before. Use the \"%s\" command.\n", name);
}

// The message of the earliest missing stage among read, flattened, encoded.
int earliest_missing(VamorEnv* env, FILE* file) {
  // Callers come here once encode_variables is known to be unset, so a model that is read and
  // flattened can lack nothing but the encoding. The tests follow the order in which the stages
  // are built: with nothing done yet, the read message alone is printed, not all three.
  CompileStatus_ptr s = Compile_get_status(env);
  if (!CompileStatus_get_read_model(s))
    say_read(env, file);
  else if (!CompileStatus_get_flatten_hierarchy(s))
    say(file, kFlat);
  else
    say(file, kVars);
  // The result is fixed so that a guard can return this call directly as its own failure.
  return 1;
}

bool coi(VamorEnv* env) { return opt_cone_of_influence(opts(env)); }

}  // namespace

int Compile_check_if_flattening_was_built(VamorEnv* env, FILE* file) {
  CompileStatus_ptr s = Compile_get_status(env);
  if (CompileStatus_get_flatten_hierarchy(s)) return 0;
  if (CompileStatus_get_read_model(s))
    say(file, kFlat);
  else
    say_read(env, file);
  return 1;
}

int Compile_check_if_encoding_was_built(VamorEnv* env, FILE* file) {
  if (CompileStatus_get_encode_variables(Compile_get_status(env))) return 0;
  return earliest_missing(env, file);
}

// With the cone of influence on and `forced` false, a missing flat model is accepted and the guard
// returns 0 at once. Otherwise the flag itself must be set.
int Compile_check_if_flat_model_was_built(VamorEnv* env, FILE* file, bool forced) {
  CompileStatus_ptr s = Compile_get_status(env);
  if (CompileStatus_get_build_flat_model(s) || (coi(env) && !forced)) return 0;
  if (CompileStatus_get_flatten_hierarchy(s)) {
    say(file, "The flat model must be built before (Use the command \"build_flat_model\")\n");
    return 1;
  }
  // The flattening flag was just seen unset, so this call ends in its failing branch and picks
  // between the read and the flatten message.
  return Compile_check_if_flattening_was_built(env, file);
}

int Compile_check_if_bdd_vars_were_built(VamorEnv* env, FILE* file) {
  CompileStatus_ptr s = Compile_get_status(env);
  if (CompileStatus_get_encode_variables(s)) {
    // The status flag alone does not prove that BDD variables exist: encoding with "-n" leaves
    // them out. Hence the second question, put to the encoder's committed layers.
    if (Compile_bdd_vars_committed(env)) return 0;
    say(file, "The \"encode_variable\" must be called without the \"-n\" option to construct the BDD variables.\n");
    return 1;
  }
  return earliest_missing(env, file);
}

int Compile_check_if_model_was_built(VamorEnv* env, FILE* file, bool forced) {
  CompileStatus_ptr s = Compile_get_status(env);
  if (CompileStatus_get_build_model(s)) return 0;
  if (CompileStatus_get_encode_variables(s)) {
    // The cone of influence builds a BDD machine for each property, over the
    // model's BDD variables: without them (go_bmc encodes with -n) there is
    // nothing to build it on.
    if (coi(env) && !forced) return Compile_check_if_bdd_vars_were_built(env, file);
    // With the cone of influence on, this line is reached only when `forced` is true, which is why
    // that text speaks of forcing the construction.
    say(file, coi(env) ? "Model construction was delayed due to the use of Cone Of Influence.\n"
                         "Use the command \"build_model -f\" to force the model construction.\n"
                       : "A model must be built before. Use the \"build_model\" command.\n");
    return 1;
  }
  return earliest_missing(env, file);
}

int Compile_check_if_bool_model_was_built(VamorEnv* env, FILE* file, bool forced) {
  CompileStatus_ptr s = Compile_get_status(env);
  if (CompileStatus_get_build_bool_model(s)) return 0;
  if (CompileStatus_get_encode_variables(s)) {
    // Unlike the guard for the scalar model, this one does not ask for BDD variables when the cone
    // of influence excuses the missing model.
    if (coi(env) && !forced) return 0;
    say(file, "The boolean model must be built before.\n");
    say(file, coi(env) ? "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n"
                       : "(Use the command \"build_boolean_model\")\n");
    return 1;
  }
  return earliest_missing(env, file);
}

// The cast drops const only to fit the environment's untyped values; say_read casts the pointer
// back to const char* and does not write through it.
void Compile_set_read_command(VamorEnv* env, const char* name) {
  VamorEnv_set_or_replace_value(env, READ_COMMAND, const_cast<char*>(name));
}
