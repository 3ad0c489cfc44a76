/* Start-up of the dd package of an environment, the hooks through which the
   decision-diagram package prints leaves and reports errors in the
   framework's terms, and the framework's additions to the package (cube
   differences, the leaf walk, the enumeration of all minterms). */
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/dd/dd_private.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/alloc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"


namespace {

// Connects one environment to its ddpkg manager in both directions. Going in, init_dd_package
// looks up the constant leaf expressions, fills a Config with them and with the adapters, and
// builds the manager. Coming back, the package calls an adapter with a raw leaf value or a message
// and the VamorEnv as a void pointer; the adapter casts these and passes them to a hook that
// prints or raises the error. Dd_package_init registers the manager and the variables handler
// built on it, and Dd_package_quit takes both out again, the handler being destroyed before the
// manager it depends on.
ErrorMgr* env_error_manager(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

// The undefined leaf is the plain number -100 stored as a leaf value, not a node address. The
// adapters test for it before they cast a value to node_ptr and look at the node, which would
// otherwise read memory at a meaningless address.
bool is_undefined_leaf(ddpkg::LeafValue v) {
  return v == static_cast<ddpkg::LeafValue>(DD_UNDEFINED_LEAF_VALUE);
}

/* Adapters between the package's hook signatures and the framework's. */
void print_adapter(FILE* file, ddpkg::LeafValue v, void* user) {
  if (is_undefined_leaf(v)) return;
  dd_print_leaf_hook(file, reinterpret_cast<node_ptr>(v), static_cast<VamorEnv*>(user));
}

std::string string_adapter(ddpkg::LeafValue v, void* user) {
  if (is_undefined_leaf(v)) return std::string();
  // The hook hands over a heap buffer that this function owns: it is copied into the string and
  // released with std::free. A null text becomes an empty string, and free accepts null.
  char* text = dd_sprint_leaf_hook(reinterpret_cast<node_ptr>(v), static_cast<VamorEnv*>(user));
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}

/* Error reports go to the environment's error stream as it is now: the
   package's own file may lag behind a redirection of the streams. */
FILE* report_file(FILE* file, VamorEnv* env) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE* err = streams != nullptr ? StreamMgr_get_error_stream(streams) : nullptr;
  // Without a stream manager, or when it has no error stream, the report falls back to the file
  // the package passed in.
  return err != nullptr ? err : file;
}

void type_error_adapter(FILE* file, ddpkg::LeafValue v, void* user) {
  VamorEnv* env = static_cast<VamorEnv*>(user);
  dd_type_error_hook(report_file(file, env), reinterpret_cast<node_ptr>(v), env);
}

void fatal_adapter(FILE* file, const char* message, void* user) {
  VamorEnv* env = static_cast<VamorEnv*>(user);
  dd_fatal_hook(report_file(file, env), message, env);
}

bool failure_adapter(ddpkg::LeafValue v, void*) {
  // The order of the tests matters: the undefined value and 0 are ruled out first because
  // node_get_type needs a real node.
  return !is_undefined_leaf(v) && v != 0 && node_get_type(reinterpret_cast<node_ptr>(v)) == FAILURE;
}

/* The verbosity deciding the layer's messages: INT_MIN when the
   environment has no logger, no options or no "verbose_level". */
int log_verbosity(VamorEnv* env) {
  Logger* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  // INT_MIN lies below the levels used for messages, so "no logger" needs no separate test in
  // dd_logs_at: a message of level 6 fails INT_MIN >= 6 like any other that is too detailed.
  if (logger == nullptr || opts == nullptr) return INT_MIN;
  if (!OptsHandler_is_option_registered(opts, "verbose_level")) return INT_MIN;
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}

}  // namespace

bool dd_logs_at(DdManager* dd, int level) {
  return (dd->logFixed ? dd->logVerbosity : log_verbosity(dd->environment())) >= level;
}

void dd_log_if_verbose(DdManager* dd, int level, const char* fmt, ...) {
  if (!dd_logs_at(dd, level)) return;
  va_list args;
  va_start(args, fmt);
  Logger_vlog(static_cast<Logger*>(VamorEnv_get_value(dd->environment(), ENV_LOGGER)), fmt, args);
  va_end(args);
}

// The members save the state found on entry, and an inner scope keeps the verbosity already fixed.
// For example, an outer scope saves (false, 0) and reads 4; an inner one saves (true, 4) and
// leaves 4 in place without reading the option. Closing them in reverse order restores (true, 4),
// then (false, 0), so scopes must end in the opposite order to their creation.
DdLogScope::DdLogScope(DdManager* dd) : dd_(dd), fixed_(dd->logFixed), verbosity_(dd->logVerbosity) {
  dd->logVerbosity = dd->logFixed ? dd->logVerbosity : log_verbosity(dd->environment());
  dd->logFixed = true;
}

DdLogScope::~DdLogScope() {
  dd_->logFixed = fixed_;
  dd_->logVerbosity = verbosity_;
}

/* ------------------------------------------------------------------ hooks */

void dd_print_leaf_hook(FILE* file, node_ptr expr, VamorEnv* env) {
  MasterPrinter_print_node(MasterPrinter_get_wff(env), file, expr);
}

char* dd_sprint_leaf_hook(node_ptr expr, VamorEnv* env) {
  return MasterPrinter_sprint_node(MasterPrinter_get_wff(env), expr);
}

void dd_type_error_hook(FILE* file, node_ptr expr, VamorEnv* env) {
  // The text has to be written between start_error and finish_error: the hook is declared
  // noreturn, so control leaves through finish_error and nothing placed after it would run.
  ErrorMgr* errmgr = env_error_manager(env);
  ErrorMgr_start_error(errmgr);
  std::fprintf(file, "\ntype error: value = ");
  dd_print_leaf_hook(file, expr, env);
  std::fprintf(file, "\nExpected a boolean expression\n");
  ErrorMgr_finish_error(errmgr);
}

void dd_fatal_hook(FILE* file, const char* message, VamorEnv* env) {
  ErrorMgr* errmgr = env_error_manager(env);
  ErrorMgr_start_error(errmgr);
  std::fprintf(file, "\nFatal error: %s\n", message);
  ErrorMgr_finish_error(errmgr);
}

/* --------------------------------------------------------------- start-up */

DdManager::DdManager(VamorEnv* env) : EnvObject(env) {}

// Deleting a null dd does nothing, so this also works on an object whose package manager was never
// built.
DdManager::~DdManager() { delete dd; }

DdManager* DdManager_create(VamorEnv* env) {
  DdManager* self = new DdManager(env);
  try {
    // If initialization throws, the half-built object is freed here and the exception goes on to
    // the caller. At that point dd is either null or a complete manager, and the destructor
    // handles both.
    init_dd_package(self, env);
  } catch (...) {
    delete self;
    throw;
  }
  return self;
}

void init_dd_package(DdManager* self, VamorEnv* env) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  ddpkg::Config cfg;
  cfg.uniqueSlots = 8;
  cfg.cacheSlots = 262144;
  cfg.maxMemory = 0;
  // The numbers 0 and 1 and the truth values are four different nodes, so an ADD over 0/1 does not
  // share its leaves with one over FALSE/TRUE.
  cfg.zeroValue = reinterpret_cast<ddpkg::LeafValue>(NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), nullptr));
  cfg.oneValue = reinterpret_cast<ddpkg::LeafValue>(NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(1), nullptr));
  cfg.falseValue = reinterpret_cast<ddpkg::LeafValue>(NodeMgr_find_node(nodes, FALSE, nullptr, nullptr));
  cfg.trueValue = reinterpret_cast<ddpkg::LeafValue>(NodeMgr_find_node(nodes, TRUE, nullptr, nullptr));
  cfg.undefinedValue = static_cast<ddpkg::LeafValue>(DD_UNDEFINED_LEAF_VALUE);
  cfg.hooks.user = env;
  cfg.hooks.print = &print_adapter;
  cfg.hooks.toString = &string_adapter;
  cfg.hooks.typeError = &type_error_adapter;
  cfg.hooks.fatal = &fatal_adapter;
  cfg.hooks.isFailure = &failure_adapter;
  // Set before the package manager is built, because the failure report below goes through it.
  self->errmgr = env_error_manager(env);
  try {
    self->dd = new ddpkg::Manager(cfg);
  } catch (const std::bad_alloc&) {
    // Running out of memory is turned into a null here and reported as a user error after the
    // handler; other exceptions pass through to DdManager_create.
    self->dd = nullptr;
  }
  if (self->dd == nullptr) {
    ErrorMgr_report_error(self->errmgr, "%s", "init_dd_package: Unable to initialize the manager.");
  }
  dd_sync_streams(self);
}

void dd_manager_finalize(DdManager* self) { delete self; }

void DdManager_destroy(DdManager* self) { dd_manager_finalize(self); }

DdManager* DdManager_get(VamorEnv* env) {
  return static_cast<DdManager*>(VamorEnv_get_value(env, ENV_DD_MGR));
}

void Dd_package_init(VamorEnv* env) {
  DdManager* dd = DdManager_create(env);
  // The handler receives the manager directly, since the environment does not hold it yet; both
  // are registered once both exist.
  VarsHandler* handler = VarsHandler_create(dd);
  VamorEnv_set_value(env, ENV_DD_MGR, dd);
  VamorEnv_set_value(env, ENV_DD_VARS_HANDLER, handler);
}

void Dd_package_quit(VamorEnv* env) {
  VarsHandler* handler = static_cast<VarsHandler*>(VamorEnv_remove_value(env, ENV_DD_VARS_HANDLER));
  DdManager* dd = static_cast<DdManager*>(VamorEnv_remove_value(env, ENV_DD_MGR));
  /* At the end of the program the groups, blocks and nodes go with the
     process, unless the package logs each block it frees (verbosity 6). */
  if (handler != nullptr && dd != nullptr && !dd_logs_at(dd, 6) && utils_left_to_exit(handler)) {
    utils_left_to_exit(dd);
    return;
  }
  // The second argument tells the handler whether there is still a manager to work with.
  if (handler != nullptr) VarsHandler_destroy_before_manager(handler, dd != nullptr);
  if (dd != nullptr) DdManager_destroy(dd);
}

void Dd_init(VamorEnv*) {}
void Dd_quit(VamorEnv*) {}

/* ------------------------------------------------------- package additions */

namespace {

/* Writes the "positive cube" complaint of argument `which` and answers
   whether the argument is a positive cube. */
bool positive_cube_or_complain(DdManager* dd, DdNode* f, int which) {
  // The complaint goes to the package's error file, so callers run dd_sync_streams first to have
  // it point at the current stream.
  if (dd->dd->isPositiveCube(f)) return true;
  std::fprintf(dd->dd->errFile(), "Error: (arg_%d) Can only abstract positive cubes\n", which);
  return false;
}

}  // namespace

add_handle Cudd_addCubeDiff(DdManager* dd, add_handle f, add_handle g) {
  // FALSE is refused before the package sees it. The hook is called directly here, without the
  // adapter that picks the current error stream, hence the dd_sync_streams call just before it.
  if (f == dd->dd->addFalse() || g == dd->dd->addFalse()) {
    dd_sync_streams(dd);
    dd_fatal_hook(dd->dd->errFile(), "cudd_addCubeDiff: f == FALSE || g == FALSE", dd->environment());
  }
  return dd->dd->addCubeDiff(f, g);
}

bdd_handle Cudd_bddCubeDiff(DdManager* dd, bdd_handle f, bdd_handle g) {
  dd_sync_streams(dd);
  // A bad argument gives a null result after the message, with no error raised. The first one is
  // tested first, so if both are bad, just "arg_1" is reported.
  if (!positive_cube_or_complain(dd, f, 1)) return nullptr;
  if (!positive_cube_or_complain(dd, g, 2)) return nullptr;
  return dd->dd->bddCubeDiff(f, g);
}

void Cudd_addWalkLeaves(DdManager* dd, DdLeafVisitor op, add_handle f) {
  dd->dd->addWalkLeaves(f, [&](ddpkg::LeafValue v) { op(dd, reinterpret_cast<node_ptr>(v)); });
}

int Cudd_PickAllTerms(DdManager* dd, bdd_handle f, bdd_handle* vars, int n, bdd_handle* result) {
  dd_sync_streams(dd);
  // A missing result array is answered with a message and 1, before the package could write into
  // it; otherwise the package's own code is returned.
  if (result == nullptr) {
    std::fprintf(dd->dd->errFile(), "Cudd_PickAllTerms: result == NULL\n");
    return 1;
  }
  return dd->dd->pickAllTerms(f, vars, n, result);
}
