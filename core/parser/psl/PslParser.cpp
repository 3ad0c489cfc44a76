// Entry points of the PSL parser: a property embedded in a model file
// (installed into the model grammar when the library is loaded) and a
// property given as a string.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/parser/parser.h"
#include "core/parser/parserInt.h"
#include "core/parser/psl/pslExpr.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

typedef struct yy_buffer_state* YY_BUFFER_STATE;
void psl_yyrestart(FILE* file);
YY_BUFFER_STATE psl_yy_scan_buffer(char* base, size_t size);
void psl_yy_delete_buffer(YY_BUFFER_STATE buffer);
int psl_yylex_destroy();
int psl_yyparse();

VamorEnv* psl_parser_env = nullptr;
node_ptr psl_parser_result = nullptr;
node_ptr psl_property_name = nullptr;
bool psl_parser_embedded = false;
extern bool psl_scanner_at_eof;

namespace {

int psl_error_count = 0;

/* The token texts of the parse in progress, released when it ends. */
std::vector<std::unique_ptr<char[]>> psl_token_texts;

/* Sets up the globals of one parse and restores the mode afterwards. */
struct PslParse {
  bool saved_embedded;
  PslParse(VamorEnv* env, bool embedded) : saved_embedded(psl_parser_embedded) {
    psl_parser_env = env;
    psl_parser_result = nullptr;
    psl_property_name = nullptr;
    psl_parser_embedded = embedded;
    psl_error_count = 0;
    psl_scanner_at_eof = false;
  }
  ~PslParse() {
    psl_parser_embedded = saved_embedded;
    psl_token_texts.clear();
  }
};

/* Whether the character just before the file's position is a newline: the
   model scanner has consumed the blank that ended "PSLSPEC", and a newline
   there must still count.  Unknown (pipes) counts as no newline. */
bool newline_just_read(FILE* input) {
  const long pos = std::ftell(input);
  if (pos <= 0 || std::fseek(input, pos - 1, SEEK_SET) != 0) return false;
  const int c = std::getc(input);
  return c == '\n';
}

int embedded_parse(VamorEnv* env, FILE* input, node_ptr* property, node_ptr* name) {
  PslParse parse(env, true);
  const int extra_line = newline_just_read(input) ? 1 : 0;
  psl_yyrestart(input);
  psl_yylineno = 1 + extra_line;
  int result = 1;
  try {
    result = psl_yyparse();
  } catch (...) {
    vamor_yylineno += psl_yylineno - 1;
    psl_property_name = nullptr;
    throw;
  }
  vamor_yylineno += psl_yylineno - 1;
  *property = result == 0 ? psl_parser_result : nullptr;
  *name = result == 0 ? psl_property_name : nullptr;
  psl_property_name = nullptr;
  return result;
}

}  // namespace

char* psl_keep_text(const char* text) {
  const size_t n = std::strlen(text) + 1;
  psl_token_texts.emplace_back(new char[n]);
  std::memcpy(psl_token_texts.back().get(), text, n);
  return psl_token_texts.back().get();
}

namespace {

/* A property inside a model file is an error of that file: its name goes
   first, as in the model parser's own messages. */
void print_psl_error_file(StreamMgr* streams) {
  if (!psl_parser_embedded) return;
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(psl_parser_env, ENV_OPTS_HANDLER));
  const char* file = opts != nullptr && OptsHandler_is_option_registered(opts, "input_file")
                         ? OptsHandler_get_string_option_value(opts, "input_file")
                         : nullptr;
  StreamMgr_print_error(streams, "file %s: ", file != nullptr ? file : "stdin");
}

}  // namespace

void psl_error(const char* fmt, ...) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(psl_parser_env, ENV_STREAM_MANAGER));
  print_psl_error_file(streams);
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  StreamMgr_print_error(streams, "PSL parse error line %d: %s\n", vamor_yylineno + psl_yylineno - 1, text);
}

int psl_yyerror(const char*) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(psl_parser_env, ENV_STREAM_MANAGER));
  print_psl_error_file(streams);
  StreamMgr_print_error(streams, "PSL parse error line %d: \n", vamor_yylineno + psl_yylineno - 1);
  return 1;
}

/* Syntax errors found by the generated parser; the error productions pass
   no message and print the bare line. */
void psl_yy_error_hook(const char* msg) {
  if (msg == nullptr) {
    psl_yyerror();
    return;
  }
  ++psl_error_count;
  psl_error("%s", msg);
}

int Parser_read_psl_from_string(VamorEnv* env, int argc, const char* const* argv, node_ptr* res) {
  PslParse parse(env, false);
  /* the words, each followed by a blank, and the ";" that ends a property */
  std::string buffer;
  for (int i = 0; i < argc; ++i)
    if (argv[i] != nullptr) buffer.append(argv[i]).push_back(' ');
  buffer.push_back(';');
  buffer.push_back('\0');
  buffer.push_back('\0');
  const int saved_model_line = vamor_yylineno;
  // A string buffer takes the place of the scanner's current one without
  // freeing it: the scanner's buffers go first.
  psl_yylex_destroy();
  vamor_yylineno = 1;
  psl_yylineno = 1;
  struct ScanBuffer {
    YY_BUFFER_STATE buffer;
    int saved_line;
    ~ScanBuffer() {
      psl_yy_delete_buffer(buffer);
      vamor_yylineno = saved_line;
    }
  } scan{psl_yy_scan_buffer(buffer.data(), buffer.size()), saved_model_line};
  const int result = psl_yyparse();
  if (res != nullptr) *res = result == 0 ? psl_parser_result : nullptr;
  psl_property_name = nullptr;
  return result;
}

int Parser_read_psl_from_file(VamorEnv* env, const char* filename, node_ptr* res) {
  PslParse parse(env, false);
  auto* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  FILE* input = std::fopen(filename, "r");
  if (input == nullptr) ErrorMgr_report_error(errmgr, "cannot open input file %s", filename);
  // The file is closed, the scanner let go of it and "input_file" restored
  // on every way out.
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  const bool has_option = opts != nullptr && OptsHandler_is_option_registered(opts, "input_file");
  char* old = has_option ? OptsHandler_get_string_option_value(opts, "input_file") : nullptr;
  struct Restore {
    FILE* input;
    OptsHandler* opts;
    bool has_option;
    std::string saved;
    bool had;
    ~Restore() {
      psl_yyrestart(nullptr);
      std::fclose(input);
      if (!has_option) return;
      if (had) OptsHandler_set_option_value(opts, "input_file", saved.c_str());
      else OptsHandler_reset_option_value(opts, "input_file");
    }
  } restore{input, opts, has_option, old != nullptr ? old : "", old != nullptr};
  if (has_option) OptsHandler_set_option_value(opts, "input_file", filename);
  vamor_yylineno = 1;
  psl_yylineno = 1;
  psl_yyrestart(input);
  int result = 1;
  if (!ErrorMgr_protect(errmgr, [&] {
        result = psl_yyparse();
        if (result == 0 && !std::feof(input)) {
          char rest[50] = {0};
          const size_t n = std::fread(rest, 1, 49, input);
          if (n > 0) {
            vamor_yylineno = psl_yylineno;
            ErrorMgr_report_error(errmgr, "unexpected text left after parsing done : \"%s\".", rest);
          }
        }
      }))
    result = 1;
  if (res != nullptr && result == 0) *res = psl_parser_result;
  psl_property_name = nullptr;
  return result;
}

/* Installs the PSL parser into the model grammar when this object is linked
   in; the anchor symbol makes the linker keep it in every program that links
   the parser library. */
extern "C" {
int korlix_psl_parser_anchor = 0;
}
namespace {
const bool installed = (parser_set_psl_embedded_parser(embedded_parse), true);
}
