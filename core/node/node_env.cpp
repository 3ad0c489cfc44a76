// The node package's access to the environment: error manager, streams,
// logger, options and interned strings of the runtime base.
#include "core/node/node_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/OptsAccess.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Answers null for a null environment, which lets the reporting functions below run before an
// environment exists and fall back to stderr.
ErrorMgr* error_mgr(VamorEnv* env) {
  if (env == nullptr) return nullptr;
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

StreamMgr* streams(VamorEnv* env) {
  if (env == nullptr) return nullptr;
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

OptsHandler* options(VamorEnv* env) {
  if (env == nullptr) return nullptr;
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}

// Formats in two passes: the first vsnprintf writes nothing and only measures, the second fills
// the string. The measuring pass runs on a copy because a va_list that has been walked cannot be
// walked again. For "%d" with 42 the length is 2, and the second pass is given 3 bytes, the last
// being the string's own terminator. An empty result or a formatting error (negative length) gives
// an empty string.
std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  const int len = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(len > 0 ? static_cast<size_t>(len) : 0, '\0');
  if (len > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  return out;
}

}  // namespace

// The final exit(4) is what keeps the [[noreturn]] promise of the header: even if the error
// manager's call comes back, the text goes to stderr and the process ends. The message travels as
// an argument of "%s", so a percent sign in it is printed and not read as a directive.
void node_env_internal_error(VamorEnv* env, const char* msg) {
  ErrorMgr* em = error_mgr(env);
  if (em != nullptr) ErrorMgr_internal_error(em, "%s", msg);
  std::fputs(msg, stderr);
  std::fflush(stderr);
  std::exit(4);
}

void node_env_internal_error_fmt(VamorEnv* env, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string msg = vformat(fmt, ap);
  va_end(ap);
  node_env_internal_error(env, msg.c_str());
}

// Unlike the internal errors above, this does not call exit itself: its last step hands control to
// ErrorMgr_recover_innermost, and the [[noreturn]] declaration depends on that call not coming
// back.
void node_env_fatal_error(VamorEnv* env, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string msg = vformat(fmt, ap);
  va_end(ap);
  ErrorMgr* em = error_mgr(env);
  if (em != nullptr) ErrorMgr_report_error(em, "%s", msg.c_str());
  std::fputs(msg.c_str(), stderr);
  ErrorMgr_recover_innermost(1);
}

void node_env_print_error(VamorEnv* env, const char* msg) {
  std::fputs(msg, node_env_error_file(env));
}

// A stored value of -9999 answers false whatever level is asked for. The comparison is strict:
// with a verbose_level of 2, level 1 passes and level 2 does not.
bool node_env_verbose_gt(VamorEnv* env, int level) {
  OptsHandler* opts = options(env);
  if (opts == nullptr) return false;
  const int v = OptsAccess_get_int(opts, "verbose_level");
  return v != -9999 && v > level;
}

// The verbosity level is not looked at here; a caller that wants its message to depend on it tests
// node_env_verbose_gt first. Without a logger the text goes to the error stream, and from there to
// stderr when there is no stream manager either.
void node_env_log(VamorEnv* env, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string msg = vformat(fmt, ap);
  va_end(ap);
  Logger* logger = env == nullptr ? nullptr : static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  if (logger != nullptr) Logger_log(logger, "%s", msg.c_str());
  else std::fputs(msg.c_str(), node_env_error_file(env));
}

// Whatever is not 2, 8 or 16 becomes 10, including the -9999 used when there is no options
// handler, so printers can rely on one of four bases.
int node_env_output_word_format(VamorEnv* env) {
  OptsHandler* opts = options(env);
  const int v = opts == nullptr ? -9999 : OptsAccess_get_int(opts, "output_word_format");
  return (v == 2 || v == 8 || v == 16) ? v : 10;
}

void* node_env_get_value(VamorEnv* env, const char* key) { return VamorEnv_get_value(env, key); }
bool node_env_has_value(VamorEnv* env, const char* key) { return VamorEnv_has_value(env, key); }
void node_env_set_value(VamorEnv* env, const char* key, void* value) {
  VamorEnv_set_value(env, key, value);
}
void* node_env_remove_value(VamorEnv* env, const char* key) { return VamorEnv_remove_value(env, key); }

NodeMgr_ptr node_env_get_node_mgr(VamorEnv* env) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
}

// Asks whether the key is present before fetching it, so null means "no word manager here";
// core_leaf in the normalizers tests for that and then keeps the word as it is.
WordNumberMgr* node_env_get_word_number_mgr(VamorEnv* env) {
  if (env == nullptr || !VamorEnv_has_value(env, ENV_WORD_NUMBER_MGR)) return nullptr;
  return static_cast<WordNumberMgr*>(VamorEnv_get_value(env, ENV_WORD_NUMBER_MGR));
}

FILE* node_env_output_file(VamorEnv* env) {
  StreamMgr* s = streams(env);
  return s != nullptr ? StreamMgr_get_output_stream(s) : stdout;
}

FILE* node_env_error_file(VamorEnv* env) {
  StreamMgr* s = streams(env);
  return s != nullptr ? StreamMgr_get_error_stream(s) : stderr;
}

// The left child of these kinds is an interned string stored in a node pointer, not a node. The
// kind is not checked, so calling this on a composite node would read a node as a string.
const char* node_env_atom_text(node_ptr n) {
  return UString_get_text(reinterpret_cast<const UString*>(n->left));
}

const char* node_env_failure_message(VamorEnv* env, node_ptr failure) {
  return ErrorMgr_failure_get_message(error_mgr(env), failure);
}

int node_env_failure_line(VamorEnv* env, node_ptr failure) {
  return ErrorMgr_failure_get_line(error_mgr(env), failure);
}

int node_env_failure_kind(VamorEnv* env, node_ptr failure) {
  return static_cast<int>(ErrorMgr_failure_get_kind(error_mgr(env), failure));
}

// Each output is set on every path, to "" or 0 where a part is missing, so callers can print them
// without null tests. Only n itself must be non-null. The strings are not copied: they remain
// those of the recorded error.
void node_env_syntax_error_parts(node_ptr n, const char** file, int* line, const char** token,
                                 const char** message) {
  /* The parser records COLON(file, line) on the left, with the interned
     file name (or nil for standard input) and the line as an integer, and
     COLON(token, message) on the right, with plain character strings. */
  const node_ptr where = n->left;
  const node_ptr what = n->right;
  const UString* name = where != nullptr ? reinterpret_cast<const UString*>(where->left) : nullptr;
  *file = name != nullptr ? UString_get_text(name) : "";
  *line = where != nullptr ? static_cast<int>(reinterpret_cast<intptr_t>(where->right)) : 0;
  *token = what != nullptr && what->left != nullptr ? reinterpret_cast<const char*>(what->left) : "";
  *message = what != nullptr && what->right != nullptr ? reinterpret_cast<const char*>(what->right) : "";
}

// With no error manager there is no recovery point: body runs directly and on_error is never
// called.
void node_env_run_guarded(VamorEnv* env, void (*body)(VamorEnv*), void (*on_error)(VamorEnv*)) {
  ErrorMgr* em = error_mgr(env);
  if (em == nullptr) {
    body(env);
    return;
  }
  // A false result means body was left through an error. on_error must come before ErrorMgr_exit,
  // which ends the program.
  if (!ErrorMgr_protect(em, [&] { body(env); })) {
    on_error(env);
    ErrorMgr_exit(em, 1);
  }
}

// The text is interned first because find_node compares children as pointers: only when equal
// texts give one UString does the same name lead to the same ATOM.
node_ptr node_env_find_atom(VamorEnv* env, const char* text) {
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  UString* s = ustring_mgr_string_alloc(strings, text);
  return NodeMgr_find_node(node_env_get_node_mgr(env), ATOM, reinterpret_cast<node_ptr>(s), nullptr);
}
