/*
 * Prints errors and warnings, then hands control to the innermost armed recovery point or ends the
 * process. Arming is recorded twice, as a depth in each manager and as an entry in a process-wide
 * list, and the two must change together. A normal error runs from ErrorMgr_start_error through
 * the message to ErrorMgr_finish_error, which empties the stack of enclosing definitions and calls
 * ErrorMgr_exit. With a point armed this throws ErrorMgrRecovery; otherwise it flushes and exits.
 * The code also builds and reads failure nodes and handles running out of memory.
 */
#include "core/utils/ErrorMgr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/utils/OptsAccess.h"
#include "core/utils/alloc.h"
#include "core/utils/Stack.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/error_mgr_private.h"
#include "core/utils/utils.h"

/* The model scanner defines the real counter; this default keeps programs
   without the scanner linkable. */
__attribute__((weak)) int vamor_yylineno = 0;

namespace {

/* Every armed recovery point of the process, innermost last. */
std::vector<ErrorMgr*>& armed_points() {
  // Being local to the function, the list is built on first use and does not depend on the order
  // in which files initialise their globals.
  static std::vector<ErrorMgr*> points;
  return points;
}

// Removes only the newest entry of this manager, leaving its outer points and those of other
// managers: dropping A from A,B,A leaves A,B.
void drop_armed_point(ErrorMgr* mgr) {
  std::vector<ErrorMgr*>& points = armed_points();
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    if (*it == mgr) {
      // base() of a reverse iterator refers to the element after it, hence the step by one to
      // erase the element found.
      points.erase(std::next(it).base());
      return;
    }
  }
}

// While this is null, an internal error prints an empty line in place of the report text.
ErrorMgrBugReportFun g_bug_report_fun = nullptr;

}  // namespace

ErrorMgrPropPrintFun error_mgr_prop_print_fun = nullptr;
ErrorMgrPropPrintFun error_mgr_spec_print_fun = nullptr;

// The services are looked up once and cached, so they must be in the environment before the
// manager is created, and a later replacement there is not noticed.
ErrorMgr::ErrorMgr(VamorEnv* env) : EnvObject(env) {
  io_atoms = Stack_create();
  options = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
}

ErrorMgr::~ErrorMgr() {
  std::vector<ErrorMgr*>& points = armed_points();
  // Removes every entry of this manager, not just the newest, so ErrorMgr_recover_innermost cannot
  // resume through a pointer to a destroyed one.
  points.erase(std::remove(points.begin(), points.end(), this), points.end());
  Stack_destroy(io_atoms);
}

// index_ takes the depth before arming. Armed at depth 2, the point stores 2 and the depth becomes
// 3.
ErrorMgrRecoveryPoint::ErrorMgrRecoveryPoint(ErrorMgr* mgr)
    : mgr_(mgr), index_(mgr->depth) {
  ErrorMgr_new_long_jmp(mgr);
}

// Goes back to the depth before this point, also cancelling inner points left armed. After a
// recovery thrown for this point the depth already equals index_, so nothing is cancelled twice.
ErrorMgrRecoveryPoint::~ErrorMgrRecoveryPoint() {
  while (mgr_->depth > index_) ErrorMgr_cancel_long_jmp(mgr_);
}

ErrorMgr* ErrorMgr_create(VamorEnv* env) { return new ErrorMgr(env); }

void ErrorMgr_destroy(ErrorMgr* self) { Object_destroy(self, nullptr); }

void ErrorMgr_Pkg_init(VamorEnv* env) {
  VamorEnv_set_value(env, ENV_ERROR_MANAGER, ErrorMgr_create(env));
}

void ErrorMgr_Pkg_quit(VamorEnv* env) {
  // The manager leaves the environment before it is destroyed, so it cannot be looked up half
  // destroyed. Null means there was none, and nothing is done.
  ErrorMgr* self = static_cast<ErrorMgr*>(VamorEnv_remove_value(env, ENV_ERROR_MANAGER));
  if (self != nullptr) ErrorMgr_destroy(self);
}

StreamMgr* ErrorMgr_get_stream_manager(const ErrorMgr* self) { return self->streams; }
UStringMgr* ErrorMgr_get_string_manager(const ErrorMgr* self) { return self->strings; }
OptsHandler* ErrorMgr_get_options(const ErrorMgr* self) { return self->options; }
node_ptr ErrorMgr_get_current_node(const ErrorMgr* self) { return self->current_node; }
void ErrorMgr_set_current_node(ErrorMgr* self, node_ptr node) { self->current_node = node; }

int ErrorMgr_get_depth(const ErrorMgr* self) { return self->depth; }

void ErrorMgr_new_long_jmp(ErrorMgr* self) {
  self->depth += 1;
  armed_points().push_back(self);
}

void ErrorMgr_cancel_long_jmp(ErrorMgr* self) {
  // Surplus cancels are ignored, which keeps the depth from going negative and the shared list
  // unchanged.
  if (self->depth <= 0) return;
  self->depth -= 1;
  drop_armed_point(self);
}

void ErrorMgr_reset_long_jmp(ErrorMgr* self) {
  while (self->depth > 0) ErrorMgr_cancel_long_jmp(self);
}

/* Drops the innermost point of the manager and resumes there. */
[[noreturn]] static void error_mgr_resume(ErrorMgr* self, int status) {
  // The point is dropped before the throw, so an error raised while handling this one goes to the
  // next outer point.
  self->depth -= 1;
  drop_armed_point(self);
  // The depth sent along is the reduced one, which equals the index_ of the point being resumed
  // and so tells nested points apart.
  throw ErrorMgrRecovery{self, self->depth, 2, status};
}

// Returns normally if no point is armed, unlike ErrorMgr_exit, so callers must be ready to
// continue.
void ErrorMgr_long_jmp(ErrorMgr* self) {
  if (self->depth > 0) error_mgr_resume(self, 1);
}

// Never returns: it either throws to the innermost point of this manager or ends the process. Code
// after a call to it, or to the error functions that end in it, does not run.
void ErrorMgr_exit(ErrorMgr* self, int status) {
  if (self->depth > 0) error_mgr_resume(self, status);
  if (OptsAccess_get_int(self->options, "verbose_level") > 0) {
    const char* name = OptsAccess_get_string(self->options, "program_name");
    StreamMgr_print_error(self->streams, "%s: exit(%d)\n", name != nullptr ? name : "",
                          status);
  }
  // Flushes the managed streams while the manager is still intact, before exit starts the process
  // shutdown.
  StreamMgr_flush_streams(self->streams);
  std::exit(status);
}

// For callers that have no manager at hand. It picks the newest point across all managers, and
// without one it can flush only the standard streams.
void ErrorMgr_recover_innermost(int status) {
  std::vector<ErrorMgr*>& points = armed_points();
  if (!points.empty()) error_mgr_resume(points.back(), status);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

FILE* error_mgr_file(const ErrorMgr* self) {
  return StreamMgr_get_error_stream(self->streams);
}

MasterPrinter* error_mgr_wff_printer(const ErrorMgr* self) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(self->environment(), ENV_WFF_PRINTER));
}

// The attempt is counted even when there is no error stream to write to. Without node services a
// placeholder is printed, so reporting does not depend on them.
void error_mgr_print_node(ErrorMgr* self, node_ptr n) {
  if (self->streams != nullptr) StreamMgr_count_error_print(self->streams);
  FILE* file = error_mgr_file(self);
  if (file == nullptr) return;
  NodeServices* services = NodeServices_get();
  if (services == nullptr) {
    std::fputs("<node>", file);
    return;
  }
  services->print_node(error_mgr_wff_printer(self), file, n);
}

// Consumes args, so a caller must not use the list again after this call except to end it.
void error_mgr_vprint(ErrorMgr* self, const char* fmt, va_list args) {
  if (self->streams != nullptr) StreamMgr_count_error_print(self->streams);
  FILE* file = error_mgr_file(self);
  if (file != nullptr) std::vfprintf(file, fmt, args);
}

void error_mgr_print(ErrorMgr* self, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  error_mgr_vprint(self, fmt, args);
  va_end(args);
}

void ErrorMgr_start_error(ErrorMgr* self) {
  StreamMgr_flush_streams(self->streams);
  error_mgr_print(self, "\n");
  const char* input_file = OptsAccess_get_string(self->options, "input_file");
  if (input_file != nullptr) {
    error_mgr_print(self, "file %s: ", input_file);
  } else {
    error_mgr_print(self, "file stdin: ");
  }
  // Zero stands for no known line, and that part of the prefix is then left out.
  if (vamor_yylineno != 0) error_mgr_print(self, "line %d: ", vamor_yylineno);
}

// Prints the stack before leaving, because ErrorMgr_exit does not return.
void ErrorMgr_finish_error(ErrorMgr* self) {
  error_mgr_print(self, "\n");
  ErrorMgr_print_io_atom_stack(self);
  ErrorMgr_exit(self, 1);
}

void ErrorMgr_report_error(ErrorMgr* self, const char* fmt, ...) {
  // An empty format skips both prefix and message, so a caller that has already printed its own
  // text can go straight to the closing steps.
  if (fmt[0] != '\0') {
    ErrorMgr_start_error(self);
    va_list args;
    va_start(args, fmt);
    error_mgr_vprint(self, fmt, args);
    va_end(args);
  }
  ErrorMgr_finish_error(self);
}

void ErrorMgr_report_error_with_node(ErrorMgr* self, node_ptr node, const char* fmt, ...) {
  // The node is printed directly after the message, so the format should end with any separator
  // wanted. With an empty format the node is not printed either.
  if (fmt[0] != '\0') {
    ErrorMgr_start_error(self);
    va_list args;
    va_start(args, fmt);
    error_mgr_vprint(self, fmt, args);
    va_end(args);
    error_mgr_print_node(self, node);
  }
  ErrorMgr_finish_error(self);
}

void ErrorMgr_set_bug_report_message_fun(ErrorMgrBugReportFun fun) { g_bug_report_fun = fun; }

void ErrorMgr_set_prop_printers(ErrorMgrPropPrintFun prop_print,
                                ErrorMgrPropPrintFun spec_print) {
  error_mgr_prop_print_fun = prop_print;
  error_mgr_spec_print_fun = spec_print;
}

// Unlike a reported error, this prints neither file and line nor the stack of definitions. It does
// not return.
void ErrorMgr_internal_error(ErrorMgr* self, const char* fmt, ...) {
  StreamMgr_flush_streams(self->streams);
  error_mgr_print(self, "\n\n*** internal error *** \n");
  va_list args;
  va_start(args, fmt);
  error_mgr_vprint(self, fmt, args);
  va_end(args);
  // The hook is optional and may itself return null; both cases print as empty text.
  const char* bug_report = g_bug_report_fun != nullptr ? g_bug_report_fun() : "";
  error_mgr_print(self, "\n%s\n", bug_report != nullptr ? bug_report : "");
  error_mgr_print(self, "Send a copy of this output and your input.\n");
  ErrorMgr_exit(self, 1);
}

// Only prints: control returns to the caller and recovery points are untouched.
void ErrorMgr_warning_msg(ErrorMgr* self, const char* fmt, ...) {
  error_mgr_print(self, "\n\n*** Warning *** \n");
  va_list args;
  va_start(args, fmt);
  error_mgr_vprint(self, fmt, args);
  va_end(args);
  error_mgr_print(self, "\n*** Warning *** \n\n");
}

void ErrorMgr_print_message(ErrorMgr* self, const char* fmt, ...) {
  if (fmt[0] == '\0') return;
  va_list args;
  va_start(args, fmt);
  error_mgr_vprint(self, fmt, args);
  va_end(args);
}

void ErrorMgr_io_atom_push(ErrorMgr* self, node_ptr node) { Stack_push(self->io_atoms, node); }

node_ptr ErrorMgr_io_atom_pop(ErrorMgr* self) {
  // The internal error does not return, so the pop below runs only on a stack with something in
  // it.
  if (Stack_is_empty(self->io_atoms)) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  return static_cast<node_ptr>(Stack_pop(self->io_atoms));
}

node_ptr ErrorMgr_io_atom_head(ErrorMgr* self) {
  if (Stack_is_empty(self->io_atoms)) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  return static_cast<node_ptr>(Stack_top(self->io_atoms));
}

bool ErrorMgr_io_atom_is_empty(const ErrorMgr* self) { return Stack_is_empty(self->io_atoms); }

// Prints from the innermost definition outward and pops as it goes. The stack ends up empty, so
// after a recovery the next error does not repeat old entries.
void ErrorMgr_print_io_atom_stack(ErrorMgr* self) {
  while (!Stack_is_empty(self->io_atoms)) {
    node_ptr n = static_cast<node_ptr>(Stack_pop(self->io_atoms));
    error_mgr_print(self, "in definition of ");
    error_mgr_print_node(self, n);
    NodeServices* services = NodeServices_get();
    const int line = services != nullptr ? services->node_lineno(n) : 0;
    if (line != 0) error_mgr_print(self, " at line %d", line);
    error_mgr_print(self, "\n");
  }
}

// Builds FAILURE(COLON(text, kind), line). Only the two outer levels are nodes: text is a string
// from the string manager cast to node_ptr, and kind and line are integers packed into pointers,
// so generic code must not follow those children.
node_ptr ErrorMgr_failure_make(ErrorMgr* self, const char* msg, FailureKind kind, int line) {
  NodeServices* services = NodeServices_require();
  VamorEnv* env = self->environment();
  UString* text = ustring_mgr_string_alloc(self->strings, msg);
  node_ptr colon = services->find_node(env, UTILS_NODE_COLON, reinterpret_cast<node_ptr>(text),
                                       static_cast<node_ptr>(PTR_FROM_INT(kind)));
  return services->find_node(env, UTILS_NODE_FAILURE, colon,
                             static_cast<node_ptr>(PTR_FROM_INT(line)));
}

/* The COLON child of a well-formed failure node, or null. */
static node_ptr failure_colon(node_ptr failure) {
  NodeServices* services = NodeServices_get();
  if (services == nullptr || failure == nullptr) return nullptr;
  if (services->node_type(failure) != UTILS_NODE_FAILURE) return nullptr;
  node_ptr colon = services->node_left(failure);
  if (colon == nullptr || services->node_type(colon) != UTILS_NODE_COLON) return nullptr;
  return colon;
}

FailureKind ErrorMgr_failure_get_kind(ErrorMgr*, node_ptr failure) {
  node_ptr colon = failure_colon(failure);
  if (colon == nullptr) return FAILURE_UNSPECIFIED;
  // NodeServices_get needs no null check here, because a non-null colon shows that the services
  // were present.
  return static_cast<FailureKind>(PTR_TO_INT(NodeServices_get()->node_right(colon)));
}

const char* ErrorMgr_failure_get_message(ErrorMgr*, node_ptr failure) {
  node_ptr colon = failure_colon(failure);
  if (colon == nullptr) return "Unknown";
  return UString_get_text(reinterpret_cast<UString*>(NodeServices_get()->node_left(colon)));
}

// Does not check the shape: the caller must pass a real failure node, as the right child of any
// other node would be read as a number.
int ErrorMgr_failure_get_line(ErrorMgr*, node_ptr failure) {
  return static_cast<int>(PTR_TO_INT(NodeServices_require()->node_right(failure)));
}

// The C++ runtime passes no size to a new-handler, so such failures are reported as 0 bytes.
static void utils_new_handler() { utils_out_of_memory_handler(0); }

// operator new keeps retrying as long as its handler returns, so this handler has to end the
// process rather than return.
void Utils_set_out_of_memory_handler() { std::set_new_handler(utils_new_handler); }

void utils_out_of_memory_handler(size_t size) {
  // Called before anything is printed; the message and the exit are reached only if it returns.
  utils_allocation_failed(size);
  std::fprintf(stderr, "\n##################################################\n");
  std::fprintf(stderr, "### Out of memory allocating %lu bytes\n",
               static_cast<unsigned long>(size));
  std::fprintf(stderr, "##################################################\n");
  std::fflush(stderr);
  std::exit(1);
}
