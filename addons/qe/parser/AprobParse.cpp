// The problem-file reader's driver: one parse at a time over a scanner
// buffer made for the input and deleted on every way out, under a recovery
// point that turns an error raised while scanning into "Parser error".
#include <cstdlib>
#include <optional>
#include <string>

#include "addons/qe/parser/aprobParserInt.h"
#include "addons/qe/qeProblem.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ParserPreprocess.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

VamorEnv* parser_aprob_env = nullptr;
node_ptr* parser_aprob_result = nullptr;

namespace {

constexpr int kBufferSize = 16384;

OptsHandler* env_opts(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr* env_streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

bool batch_mode() {
  OptsHandler* opts = env_opts(parser_aprob_env);
  return opts != nullptr && OptsHandler_is_option_registered(opts, "batch") &&
         OptsHandler_get_bool_option_value(opts, "batch");
}

/* Errors name the problem file: "input_file" holds its name during the
   parse and gets its old value back afterwards. */
class InputName {
 public:
  InputName(VamorEnv* env, const char* name) : opts_(env_opts(env)) {
    active_ = name != nullptr && opts_ != nullptr && OptsHandler_is_option_registered(opts_, "input_file");
    if (!active_) return;
    if (const char* old = OptsHandler_get_string_option_value(opts_, "input_file")) saved_ = old;
    OptsHandler_set_option_value(opts_, "input_file", name);
  }
  ~InputName() {
    if (!active_) return;
    if (saved_) OptsHandler_set_option_value(opts_, "input_file", saved_->c_str());
    else OptsHandler_reset_option_value(opts_, "input_file");
  }
  InputName(const InputName&) = delete;
  InputName& operator=(const InputName&) = delete;

 private:
  OptsHandler* opts_;
  bool active_ = false;
  std::optional<std::string> saved_;
};

struct ScanBuffer {
  YY_BUFFER_STATE buffer;
  ~ScanBuffer() { parser_aprob__delete_buffer(buffer); }
};

/* Runs the parse of the buffer made by `make`; the tree goes to *tree. A
   file's read that failed (`from_file`) is an error after the parse, named
   by `name`: the tree of the part read before it is not the problem. */
template <typename Make>
int run_parse(VamorEnv* env, node_ptr* tree, Make make, bool from_file = false, const char* name = nullptr) {
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  parser_aprob_env = env;
  *tree = nullptr;
  parser_aprob_result = tree;
  parser_aprob_lineno = 1;
  parser_aprob_sync_line();
  int result = 1;
  bool failed = false;
  {
    ErrorMgrRecoveryPoint point(errmgr);
    try {
      ScanBuffer scan{make()};
      result = parser_aprob_parse() == 0 ? 0 : 1;
    } catch (const ErrorMgrRecovery& r) {
      if (!point.is_target(r)) {
        parser_aprob_result = nullptr;
        throw;
      }
      failed = true;
    }
  }
  parser_aprob_result = nullptr;
  parser_aprob_lineno = 0;
  parser_aprob_sync_line();
  if (from_file) {
    node_ptr read = *tree;
    *tree = nullptr;
    parser_check_read_error(env, name);
    *tree = read;
  }
  if (failed) {
    *tree = nullptr;
    ErrorMgr_report_error(errmgr, "Parser error");
  }
  if (result != 0) *tree = nullptr;
  return result;
}

/* "\n", "file F: ", "line N: " and the text; in batch mode the end of the
   operation. */
void report(int line, const std::string& text) {
  const int saved = parser_aprob_lineno;
  parser_aprob_lineno = line;
  parser_aprob_sync_line();
  parser_aprob_lineno = saved;
  ErrorMgr* errmgr = parser_aprob_errmgr();
  ErrorMgr_start_error(errmgr);
  StreamMgr_print_error(env_streams(parser_aprob_env), "%s", text.c_str());
  if (batch_mode()) ErrorMgr_finish_error(errmgr);
}

}  // namespace

NodeMgr* parser_aprob_node_mgr() { return NodeMgr_get(parser_aprob_env); }
ErrorMgr* parser_aprob_errmgr() {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(parser_aprob_env, ENV_ERROR_MANAGER));
}
void parser_aprob_sync_line() { vamor_yylineno = parser_aprob_lineno; }

void parser_aprob_error(const char* msg) {
  const std::string token = parser_aprob_text != nullptr ? parser_aprob_text : "";
  report(parser_aprob_lineno, "at token \"" + token + "\": " + msg + "\n");
}

void parser_aprob_error_at(int line, const char* msg) { report(line, std::string(": ") + msg + "\n"); }

node_ptr parser_aprob_printed_name(node_ptr expr) {
  auto* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(parser_aprob_env, ENV_WFF_PRINTER));
  char* text = MasterPrinter_sprint_node(printer, expr);
  node_ptr atom = node_env_find_atom(parser_aprob_env, text != nullptr ? text : "");
  std::free(text);
  return NodeMgr_new_lined_node(parser_aprob_node_mgr(), DOT, nullptr, atom, parser_aprob_lineno);
}

int Qe_parse_problem_file(VamorEnv* env, FILE* file, const char* name, node_ptr* tree) {
  FILE* in = file != nullptr ? file : StreamMgr_get_input_stream(env_streams(env));
  InputName input_name(env, name);
  return run_parse(
      env, tree,
      [&] {
        YY_BUFFER_STATE b = parser_aprob__create_buffer(in, kBufferSize);
        parser_aprob__switch_to_buffer(b);
        return b;
      },
      true, file != nullptr ? name : nullptr);
}

int Qe_parse_problem_string(VamorEnv* env, const char* text, node_ptr* tree) {
  return run_parse(env, tree, [&] { return parser_aprob__scan_string(text); });
}

node_ptr Qe_problem_get_var_sections(node_ptr tree) { return car(tree); }
node_ptr Qe_problem_get_preds(node_ptr tree) { return car(cdr(tree)); }
node_ptr Qe_problem_get_mirrors(node_ptr tree) { return car(cdr(cdr(tree))); }
node_ptr Qe_problem_get_formula(node_ptr tree) { return cdr(cdr(cdr(tree))); }
