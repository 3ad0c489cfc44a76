// The compile package of the hybrid add-on and korlix_compile_model.
#include "addons/korlix/compile/korlixCompile.h"

#include "addons/korlix/compile/KorlixCompiler.h"
#include "addons/korlix/compile/korlixCompileWalkers.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_parser.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodePkg.h"
#include "core/node/NodeWalker.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/alloc.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

// The value is a heap-allocated int that a successful compilation stores and KorlixCompile_quit
// deletes.
const char* const MODEL_TYPE_KEY = "env_korlix_model_type";
// One successful compilation fills exactly one of the two network keys, chosen by the discrete
// flag.
const char* const HYBRID_NETWORK_KEY = "env_korlix_hybrid_network";
const char* const DISCRETE_NETWORK_KEY = "env_korlix_discrete_network";
// Set when this package started the framework's compile package (symbol
// table, flattener, dependencies) because the environment had none.
const char* const STARTED_COMPILE_FLAG = "env_korlix_started_compile_pkg";

ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Reached through the symbol table, so a symbol table must exist first. The flattener and
// dependency masters below are read straight from the environment.
MasterNodeWalker* type_checker(VamorEnv* env) { return SymbTable_get_type_checker(SymbTable_from_env(env)); }
MasterNodeWalker* flattener(VamorEnv* env) {
  return static_cast<MasterNodeWalker*>(VamorEnv_get_value(env, ENV_FLATTENER));
}
MasterNodeWalker* dependency(VamorEnv* env) {
  return static_cast<MasterNodeWalker*>(VamorEnv_get_value(env, ENV_DEPENDENCY));
}

}  // namespace

void KorlixCompile_init(VamorEnv* env) {
  // The walkers registered below need the framework's masters, so the compile package must be
  // running before them. The flag remembers who started it, so that KorlixCompile_quit stops only
  // what was started here.
  if (SymbTable_from_env(env) == nullptr) {
    Compile_Pkg_init(env);
    VamorEnv_set_flag(env, STARTED_COMPILE_FLAG, true);
  }
  VamorEnv_set_value(env, KORLIX_COMPILE_STATUS_KEY, KorlixCompileStatus_create());
  // An error raised while a walker is created or registered ends up as a false result. The add-on
  // cannot work with only some of its walkers, so the program then ends with code 1.
  const bool ok = ErrorMgr_protect(errmgr(env), [&] {
    MasterNodeWalker_register_walker(type_checker(env), CheckerKorlix_create(env));
    MasterNodeWalker_register_walker(flattener(env), FlattenerKorlix_create(env));
    MasterNodeWalker_register_walker(dependency(env), DependencyKorlix_create(env));
  });
  if (!ok) {
    Node_Pkg_quit(env);
    ErrorMgr_exit(errmgr(env), 1);
  }
}

// Each value is looked up before it is removed, so quitting also works when no model was compiled
// and the model type and network were never set.
void KorlixCompile_quit(VamorEnv* env) {
  if (VamorEnv_has_value(env, MODEL_TYPE_KEY)) delete static_cast<int*>(VamorEnv_remove_value(env, MODEL_TYPE_KEY));
  if (VamorEnv_has_value(env, HYBRID_NETWORK_KEY)) {
    auto* network = static_cast<KorlixHybridNetwork*>(VamorEnv_remove_value(env, HYBRID_NETWORK_KEY));
    // A network holds an automaton per process: left to the system when
    // the program is ending.
    if (!utils_left_to_exit(network)) KorlixHybridNetwork_destroy(network);
  }
  if (VamorEnv_has_value(env, KORLIX_COMPILE_STATUS_KEY))
    KorlixCompileStatus_destroy(static_cast<KorlixCompileStatus*>(VamorEnv_remove_value(env, KORLIX_COMPILE_STATUS_KEY)));
  // The type checker is found through the symbol table, so the walkers are looked for only when
  // there is one. They must be unregistered before Compile_Pkg_quit below stops the package their
  // masters belong to.
  if (SymbTable_from_env(env) != nullptr) {
    struct {
      MasterNodeWalker* master;
      const char* name;
    } walkers[] = {{type_checker(env), KORLIX_CHECKER_NAME},
                   {flattener(env), KORLIX_FLATTENER_NAME},
                   {dependency(env), KORLIX_DEPENDENCY_NAME}};
    // A walker that was not registered gives null and is skipped, so there is nothing to destroy
    // for it.
    for (auto& w : walkers)
      if (w.master != nullptr)
        if (NodeWalker* walker = MasterNodeWalker_unregister_walker(w.master, w.name)) NodeWalker_destroy(walker);
  }
  if (VamorEnv_get_flag(env, STARTED_COMPILE_FLAG)) {
    Compile_Pkg_quit(env);
    VamorEnv_set_flag(env, STARTED_COMPILE_FLAG, false);
  }
}

void KorlixCompile_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "korlix_compile_model", CommandKorlixCompileModel, 0, true);
}

bool KorlixCompile_remove_commands(VamorEnv* env) { return Cmd_remove_command(env, "korlix_compile_model"); }

// Call this only after korlix_compile_model has succeeded: the key is set at the end of a
// successful compilation and the result is dereferenced without a test.
int KorlixCompile_get_model_type(VamorEnv* env) { return *static_cast<int*>(VamorEnv_get_value(env, MODEL_TYPE_KEY)); }

// Works on the caller's copy of the status bits and sets a network bit only on success. Returns 0
// on success and 1 otherwise; the two early returns leave the environment as it was, while a
// failure during compilation resets it.
int kor_lix_compile_model(VamorEnv* env, uint32_t* status, bool discrete) {
  if ((*status & KORLIX_STATUS_MODEL_READ) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_MODEL_READ);
    return 1;
  }
  // Both bits are tested whatever the mode. After a successful run with -d, a second run without
  // -d is still refused.
  if ((*status & (KORLIX_STATUS_HYBRID_NETWORK | KORLIX_STATUS_ASYNC_DISCRETE_NETWORK)) != 0) {
    ErrorMgr_print_message(errmgr(env), "The network of processes has already been built.\n");
    return 1;
  }
  KorlixCompiler* compiler = KorlixCompiler_create(env, discrete, korlix_parsed_tree);
  ErrorMgr* em = errmgr(env);
  // The steps build on each other: the hierarchy feeds the symbol table, typing needs the declared
  // symbols, and the network is built only from a model that passed the check. A failed type check
  // is raised as an error so that it leaves by the same path as errors raised inside the other
  // steps.
  const bool ok = ErrorMgr_protect(em, [&] {
    KorlixCompiler_construct_hierarchy(compiler);
    KorlixCompiler_populate_symb_table(compiler);
    if (!KorlixCompiler_type_check(compiler)) ErrorMgr_error_type_system_violation(em);
    KorlixCompiler_build_network(compiler);
    kor_lix_compiler_fill_prop_db(compiler);
  });
  if (!ok) {
    // The failure may have come before the network was built, so it is destroyed only if present.
    // This happens before the compiler goes, because the pointer is read from it.
    if (compiler->flattener != nullptr && KorlixCompiler_get_network(compiler) != nullptr)
      Object_destroy(KorlixCompiler_get_network(compiler));
    KorlixCompiler_destroy(compiler);
    // Every package is quit and started again: the status word, the symbol
    // table and the command table are new. Nothing the caller took from the
    // environment may be used after this point.
    VamorCore_reset(env);
    return 1;
  }
  // The pointer is taken out here because the compiler is destroyed below, while the network stays
  // in the environment.
  KorlixNetworkAsync* network = KorlixCompiler_get_network(compiler);
  int type;
  if (!discrete) {
    VamorEnv_set_value(env, HYBRID_NETWORK_KEY, network);
    *status |= KORLIX_STATUS_HYBRID_NETWORK;
    KorlixTranslate_create_hybrid_envs(env);
    type = KORLIX_MODEL_HYBRID;
  } else {
    VamorEnv_set_value(env, DISCRETE_NETWORK_KEY, network);
    *status |= KORLIX_STATUS_ASYNC_DISCRETE_NETWORK;
    KorlixTranslate_create_discrete_envs(env);
    type = KORLIX_MODEL_DISCRETE;
  }
  VamorEnv_set_value(env, MODEL_TYPE_KEY, new int(type));
  KorlixCompiler_destroy(compiler);
  return 0;
}

int CommandKorlixCompileModel(VamorEnv* env, int argc, char** argv) {
  bool discrete = false;
  // The option scanner keeps its position in globals such as util_optind, so a scan left over from
  // an earlier command has to be cleared first.
  util_getopt_reset();
  int c;
  bool usage = false;
  while ((c = util_getopt(argc, argv, "hd")) != EOF) {
    if (c == 'd') discrete = true;
    else usage = true;
  }
  // Arguments left after the options are refused too: "korlix_compile_model -d foo" has argc 3 but
  // stops at index 2. -h and unknown options take this same path and return 1.
  if (usage || argc != util_optind) {
    StreamMgr_print_error(streams(env), "usage: korlix_compile_model [-h] [-d]\n");
    StreamMgr_print_error(streams(env), "   -h \t\tPrints the command usage.\n");
    StreamMgr_print_error(streams(env), "   -d \t\tAssume that the model is discrete\n");
    return 1;
  }
  KorlixCompileStatus* word = korlix_compile_status(env);
  // Compilation gets the address of this local copy, not of the stored word, so its writes stay
  // valid even if the environment is reset meanwhile.
  uint32_t value = KorlixCompileStatus_get(word);
  const int result = kor_lix_compile_model(env, &value, discrete);
  // After a failed compilation the system was reset and `word` is gone.
  if (result == 0) KorlixCompileStatus_set(word, value);
  return result;
}
