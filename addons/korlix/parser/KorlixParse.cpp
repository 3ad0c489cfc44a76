// The hybrid model reader's driver: sets up the scanner's input (a file,
// standard input, the last preprocessor's pipe or a string), runs the parser
// under a recovery point and releases the input on every way out.
#include <cstdio>
#include <optional>
#include <string>

#include "addons/korlix/parser/korlixParserInt.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ParserFileInput.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

node_ptr korlix_parsed_tree = nullptr;
int korlix_parse_mode = KORLIX_PARSE_MODEL;
VamorEnv* korlix_reader_env = nullptr;

namespace {

ErrorMgr* env_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

void start_parse(VamorEnv* env, int mode) {
  korlix_reader_env = env;
  korlix_parsed_tree = nullptr;
  korlix_parse_mode = mode;
  korlix_yylineno = 1;
  korlix_sync_line();
}

/* The generated scanner's buffer functions, for the shared file input. */
struct KorlixScanner {
  static void set_input(FILE* f) { korlix_yyin = f; }
  static void* create_buffer(FILE* f, int size) { return korlix_yy_create_buffer(f, size); }
  static void switch_to(void* b) { korlix_yy_switch_to_buffer(static_cast<YY_BUFFER_STATE>(b)); }
  static void restart(FILE* f) { korlix_yyrestart(f); }
  static void delete_buffer(void* b) { korlix_yy_delete_buffer(static_cast<YY_BUFFER_STATE>(b)); }
};
using FileInput = ParserFileInput<KorlixScanner>;

/* Sets option "input_file" for the time of a string parse and restores it. */
class InputFileOverride {
 public:
  InputFileOverride(VamorEnv* env, const char* value)
      : opts_(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))) {
    if (opts_ == nullptr || !OptsHandler_is_option_registered(opts_, "input_file")) {
      opts_ = nullptr;
      return;
    }
    if (const char* old = OptsHandler_get_string_option_value(opts_, "input_file")) saved_ = old;
    OptsHandler_set_option_value(opts_, "input_file", value);
  }
  ~InputFileOverride() {
    if (opts_ == nullptr) return;
    if (saved_) {
      OptsHandler_set_option_value(opts_, "input_file", saved_->c_str());
    } else {
      OptsHandler_reset_option_value(opts_, "input_file");
    }
  }
  InputFileOverride(const InputFileOverride&) = delete;
  InputFileOverride& operator=(const InputFileOverride&) = delete;

 private:
  OptsHandler* opts_;
  std::optional<std::string> saved_;
};

}  // namespace

int kor_lix_parse_file(VamorEnv* env, const char* filename, int mode) {
  ErrorMgr* errmgr = env_errmgr(env);
  FileInput input(env);
  // no line of a former parse in the reports of opening and preprocessing
  korlix_yylineno = 0;
  korlix_sync_line();
  input.open(filename);
  start_parse(env, mode);
  int result = 1;
  const bool ok = ErrorMgr_protect(errmgr, [&] { result = korlix_yyparse() == 0 ? 0 : 1; });
  input.close();
  parser_check_read_error(env, filename);
  if (!ok) ErrorMgr_report_error(errmgr, "Parser error");
  if (result == 0) {
    korlix_yylineno = 0;
    korlix_sync_line();
  }
  return result;
}

int kor_lix_parse_string(VamorEnv* env, const char* text, int mode) {
  InputFileOverride input_file(env, "<command-line>");
  start_parse(env, mode);
  struct ScanBuffer {
    YY_BUFFER_STATE buffer;
    ~ScanBuffer() { korlix_yy_delete_buffer(buffer); }
  } scan{korlix_yy_scan_string(text)};
  return korlix_yyparse() != 0 ? 1 : 0;
}

int kor_lix_parse_model_file(VamorEnv* env, const char* filename) {
  return kor_lix_parse_file(env, filename, KORLIX_PARSE_MODEL);
}
int kor_lix_parse_command_file(VamorEnv* env, const char* filename) {
  return kor_lix_parse_file(env, filename, KORLIX_PARSE_COMMAND);
}
int kor_lix_parse_model_string(VamorEnv* env, const char* text) {
  return kor_lix_parse_string(env, text, KORLIX_PARSE_MODEL);
}
int kor_lix_parse_command_string(VamorEnv* env, const char* text) {
  return kor_lix_parse_string(env, text, KORLIX_PARSE_COMMAND);
}

void kor_lix_parser_init(VamorEnv*) {}
