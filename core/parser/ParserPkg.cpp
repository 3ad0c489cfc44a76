// The parser package: input set-up (files, standard input, preprocessor
// chains, strings), entry modes, recorded syntax errors and `read_model`.

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/NodePkg.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ParserPreprocess.h"
#include "core/parser/compile_services.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

// Points the one flex scanner at a file, standard input, a preprocessor's pipe or a string, and
// runs the parser over it. Each parse goes through start_parse, which drops the previous tree and
// recorded errors and sets the mode; vamor_yyparse then leaves its result in parser_result_tree.
// The environment, mode, tree and scanner stream are globals, so parses cannot overlap. Syntax
// errors are kept as a node list in the environment until the next parse or the package's end.
// Parser_read_model ties this together for the `read_model` command: it fixes the input name,
// parses, prints the errors and marks the model as read.
VamorEnv* parser_env = nullptr;
int parser_mode = PARSER_MODE_MODEL;
node_ptr parser_result_tree = nullptr;
FILE* parser_psl_input = nullptr;

namespace {

// The list under this key is built by putting each error in front, so it starts out newest first;
// the flag below tells whether it has been turned round since.
const char* const ERRORS_KEY = "parsUtilParsErr";
const char* const ERRORS_REVERSED_FLAG = "parsUtilErrRev";
const int BUFFER_SIZE = 16384;

// Buffer of the open file or pipe, null when there is none; string parses hold their own buffer in
// parse_text_in_command_mode.
YY_BUFFER_STATE parser_input_buffer = nullptr;

OptsHandler* env_opts(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
ErrorMgr* env_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
StreamMgr* env_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
int verbose_level(VamorEnv* env) { return parser_verbose_level(env); }
void log_line(VamorEnv* env, const char* fmt, const char* arg) { parser_log(env, fmt, arg); }

/* The text of a string option, empty-safe copy (none when unset). */
bool get_text_option(VamorEnv* env, const char* name, std::string& value) {
  OptsHandler* opts = env_opts(env);
  // On false, `value` keeps what it held. An empty text still counts as set and gives true.
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, name)) return false;
  char* text = OptsHandler_get_string_option_value(opts, name);
  if (text == nullptr) return false;
  value = text;
  return true;
}

// Only the pointer to the old tree is dropped, while the old syntax errors are really freed, so an
// error list obtained earlier must not be used after this.
void start_parse(VamorEnv* env, int mode) {
  parser_env = env;
  parser_result_tree = nullptr;
  parser_free_syntax_errors(env);
  parser_mode = mode;
}

/* ------------------------------------------------------ preprocessors */

/* The scanner's side of a preprocessed parse: the buffer over the last
   preprocessor's pipe; the chain releases the rest on every way out (the
   user's file is never removed). */
struct PreprocessorChain {
  ParserPreprocessorChain programs;

  explicit PreprocessorChain(VamorEnv* e) : programs(e) {}
  ~PreprocessorChain() { close_all(); }

  // Runs twice on the normal path, once by an explicit call and once from the destructor, so each
  // step leaves a state in which repeating it does nothing.
  void close_all() {
    if (parser_input_buffer != nullptr) {
      vamor_yy_delete_buffer(parser_input_buffer);
      parser_input_buffer = nullptr;
    }
    // The stream is forgotten here, not closed: it is the pipe that programs.close() closes, and a
    // second fclose on it would be undefined.
    if (vamor_yyin != nullptr && vamor_yyin != stdin) vamor_yyin = nullptr;
    parser_psl_input = nullptr;
    programs.close();
  }
};

void open_preprocessed_input(const char* filename, const std::string& pp_list,
                             PreprocessorChain& chain) {
  // When the chain cannot be opened, the error leaves from here with no buffer created, and the
  // destructor of `chain` removes what was already started.
  vamor_yyin = chain.programs.open(filename, pp_list);
  parser_psl_input = vamor_yyin;
  parser_input_buffer = vamor_yy_create_buffer(vamor_yyin, BUFFER_SIZE);
  vamor_yy_switch_to_buffer(parser_input_buffer);
  vamor_yyrestart(vamor_yyin);
  vamor_yylineno = 1;
}

/* The text of a string parse: prefix, each word and a blank, the suffix. */
/* `file` and `line` name where the text stands, for the nodes read and the
   errors about them. */
int parse_text_in_command_mode(VamorEnv* env, std::string text, node_ptr* res, const char* file = "<command-line>",
                               int line = 1) {
  if (verbose_level(env) > 3) StreamMgr_print_error(env_streams(env), "%s\n", text.c_str());
  InputFileScope input_file(env, file);
  start_parse(env, PARSER_MODE_COMMAND);
  // yy_scan_buffer works in place and wants two NUL bytes at the end, counted in the size.
  // "NEXTWFF a ;\n" has 12 characters, so 14 are passed. This is why `text` is taken by value: the
  // scanner writes into it.
  text.push_back('\0');
  text.push_back('\0');
  // Deletes the buffer even when an error unwinds through the parse. `text` is a parameter and
  // outlives this guard, so the buffer goes before the memory it points into.
  struct ScanBuffer {
    YY_BUFFER_STATE buffer;
    ~ScanBuffer() { vamor_yy_delete_buffer(buffer); }
  } scan{vamor_yy_scan_buffer(text.data(), text.size())};
  // Lines of an error count from the text's start, not from wherever the
  // last file or compilation left the scanner.
  vamor_yylineno = line;
  const int result = vamor_yyparse();
  // The tree is handed over whatever the result, so a caller has to look at the return value
  // first.
  if (res != nullptr) *res = parser_result_tree;
  return result != 0 ? 1 : 0;
}

/* A parse of a named file or of standard input in the given mode. */
int parse_file_in_mode(VamorEnv* env, const char* filename, int mode, node_ptr* res) {
  // While the parse runs, the option "input_file" names this input; the scope's destructor puts
  // the former value back.
  InputFileScope input_file(env, filename != nullptr ? filename : "<stdin>");
  start_parse(env, mode);
  parser_open_input(env, filename);
  // Declared after the input is open, so it runs only when there is something to close, and then
  // on every way out, exceptions included.
  struct Closer {
    ~Closer() { parser_close_input(); }
  } closer;
  const int result = vamor_yyparse();
  if (res != nullptr) *res = parser_result_tree;
  return result;
}

}  // namespace

/* ------------------------------------------------------- package life */

void Parser_Pkg_init(VamorEnv* env) {
  OptsHandler* opts = env_opts(env);
  // The test allows init to run again in an environment that already has the option.
  if (opts != nullptr && !OptsHandler_is_option_registered(opts, "parser_is_lax"))
    OptsHandler_register_bool_option(opts, "parser_is_lax", false, false);
  parser_free_syntax_errors(env);
}

void Parser_Pkg_quit(VamorEnv* env) {
  // Freeing the errors needs the environment's node manager, so this must run while that manager
  // still exists.
  parser_free_syntax_errors(env);
  OptsHandler* opts = env_opts(env);
  if (opts != nullptr && OptsHandler_is_option_registered(opts, "parser_is_lax"))
    OptsHandler_unregister_option(opts, "parser_is_lax");
  // The last parse's tree is made of this environment's nodes, which go
  // with it: a later reader (the AIGER reader after `reset`) must not find it.
  if (parser_env == env) {
    parser_env = nullptr;
    parser_result_tree = nullptr;
  }
}

void Parser_add_commands(VamorEnv* env) { Cmd_add_command(env, "read_model", CommandReadModel, 0, true); }

/* ------------------------------------------------------------ inputs */

void parser_open_input(VamorEnv* env, const char* filename) {
  if (filename != nullptr) {
    vamor_yyin = parser_open_input_file(env, filename);
    // Line counting starts at 1 for a named file, but at 0 for standard input.
    vamor_yylineno = 1;
  } else {
    vamor_yyin = stdin;
    vamor_yylineno = 0;
  }
  parser_psl_input = vamor_yyin;
  // The new buffer has to be current before the restart, because yyrestart acts on the current
  // buffer and would otherwise reset one left by another parse.
  parser_input_buffer = vamor_yy_create_buffer(vamor_yyin, BUFFER_SIZE);
  vamor_yy_switch_to_buffer(parser_input_buffer);
  vamor_yyrestart(vamor_yyin);
}

// Counterpart of parser_open_input only. A preprocessor's pipe belongs to its chain and must be
// closed through it, otherwise the stream would be closed twice. A second call finds both pointers
// null and does nothing.
void parser_close_input() {
  if (parser_input_buffer != nullptr) {
    vamor_yy_delete_buffer(parser_input_buffer);
    parser_input_buffer = nullptr;
  }
  if (vamor_yyin != nullptr && vamor_yyin != stdin) std::fclose(vamor_yyin);
  vamor_yyin = nullptr;
  parser_psl_input = nullptr;
}

// Discards what the scanner has buffered; reading goes on from the stream's present position.
void parser_model_scanner_restart() { vamor_yyrestart(vamor_yyin); }

/* -------------------------------------------------------- model files */

int parser_run_preprocessors_and_parse(VamorEnv* env, const char* filename) {
  std::string pp_list;
  const bool has_pp = parser_get_pp_list(env, pp_list);
  ErrorMgr* errmgr = env_errmgr(env);
  // Declared outside the try block, so its destructor releases pipe, child and temporary files
  // also when an error passes through this function.
  PreprocessorChain chain(env);
  int result = 1;
  bool failed = false;
  {
    ErrorMgrRecoveryPoint point(errmgr);
    try {
      if (has_pp) {
        open_preprocessed_input(filename, pp_list, chain);
      } else {
        parser_open_input(env, filename);
      }
      start_parse(env, PARSER_MODE_MODEL);
      result = vamor_yyparse() == 0 ? 0 : 1;
      // After a success the line counter returns to 0; after a failure it stays where the parse
      // stopped.
      if (result == 0) vamor_yylineno = 0;
    } catch (const ErrorMgrRecovery& r) {
      // A recovery meant for an outer point travels on. The plain input has no guard object here
      // and must be closed by hand first, while `chain` cleans up in its destructor.
      if (!point.is_target(r)) {
        if (!has_pp) parser_close_input();
        throw;
      }
      // Only noted here. The report is made below, once `point` is gone and the input is closed,
      // so that it goes to the caller's recovery point and not back to this one.
      failed = true;
    }
  }
  if (has_pp) {
    chain.close_all();
  } else {
    parser_close_input();
  }
  // Comes before the general "Parser error", so that a failed read is reported with its own cause.
  // It also has to follow the closing, since reporting may leave the function.
  parser_check_read_error(env, filename);
  if (failed) ErrorMgr_report_error(errmgr, "Parser error");
  return result;
}

int Parser_read_model(VamorEnv* env, const char* filename) {
  OptsHandler* opts = env_opts(env);
  // The name travels through the option: with a null `filename` the present "input_file" is read,
  // and if that has no text either, standard input is.
  if (filename != nullptr) OptsHandler_set_option_value(opts, "input_file", filename);
  std::string input;
  // Works on a copy, because the handler's own text is valid only until the option changes.
  const bool has_input = get_text_option(env, "input_file", input);
  if (verbose_level(env) > 0) log_line(env, "Parsing file \"%s\" ..... ", has_input ? input.c_str() : "(null)");
  if (parser_run_preprocessors_and_parse(env, has_input ? input.c_str() : nullptr) != 0)
    ErrorMgr_exit(env_errmgr(env), 1);
  // Errors recorded during the parse are printed oldest first; they do not keep the model from
  // being marked as read below.
  if (node_ptr errors = Parser_get_syntax_errors_list(env)) {
    StreamMgr* streams = env_streams(env);
    StreamMgr_print_error(streams, "\n");
    StreamMgr_flush_streams(streams);
    for (node_ptr e = errors; e != nullptr; e = cdr(e))
      Parser_print_syntax_error(car(e), StreamMgr_get_error_stream(streams));
  }
  if (verbose_level(env) > 0) {
    log_line(env, "%s", "done.\n");
    StreamMgr_flush_streams(env_streams(env));
  }
  // From now on CommandReadModel refuses another model for this environment while the status
  // stands.
  CompileStatus_set_read_model(Compile_get_status(env));
  return 0;
}

int Parser_read_command_from_file(VamorEnv* env, const char* filename, node_ptr* res) {
  return parse_file_in_mode(env, filename, PARSER_MODE_COMMAND, res);
}

int Parser_read_command_file(VamorEnv* env, const char* filename, node_ptr* res) {
  return Parser_read_command_from_file(env, filename, res);
}

// Gives no tree back through a parameter; the result is found in parser_result_tree.
int Parser_read_expression_from_file(VamorEnv* env, const char* filename) {
  return parse_file_in_mode(env, filename, PARSER_MODE_EXPRESSION, nullptr);
}

/* ------------------------------------------------------- string parses */

int parser_parse_prefixed_string(VamorEnv* env, const char* const* words, const char* prefix,
                                 node_ptr* res) {
  // A count of 2 means that only words[1] is used, as words[0] is skipped like a command's own
  // name.
  return parser_parse_argv_with_prefix(env, 2, words, prefix, ";\n", res);
}

int parser_parse_argv_with_prefix(VamorEnv* env, int count, const char* const* words,
                                  const char* prefix, const char* suffix, node_ptr* res) {
  // For the words {"cmd", "a", "b"}, prefix "P " and suffix ";\n" the text becomes "P a b ;\n".
  // Null words are left out together with their blank.
  std::string text = prefix;
  for (int i = 1; i < count; ++i) {
    if (words[i] == nullptr) continue;
    text += words[i];
    text += ' ';
  }
  text += suffix;
  return parse_text_in_command_mode(env, std::move(text), res);
}

int Parser_read_simple_expr_at(VamorEnv* env, const char* text, const char* file, int line, node_ptr* res) {
  // Builds the same shape of text as parser_parse_argv_with_prefix, but lets the caller say where
  // the text stands. A null text is read as an empty one.
  return parse_text_in_command_mode(env, std::string("SIMPWFF ") + (text ? text : "") + " ;\n", res, file, line);
}

int Parser_read_simple_expr_from_string(VamorEnv* env, const char* text, node_ptr* res) {
  return Parser_read_simple_expr_at(env, text, "<command-line>", 1, res);
}

int Parser_read_next_expr_from_string(VamorEnv* env, const char* text, node_ptr* res) {
  // Slot 0 is only a placeholder, since the join starts at index 1. String parses all run in
  // PARSER_MODE_COMMAND, so the leading word is what tells the grammar which kind of text follows.
  const char* words[] = {nullptr, text};
  return parser_parse_prefixed_string(env, words, "NEXTWFF ", res);
}

int Parser_read_type_from_string(VamorEnv* env, const char* text, node_ptr* res) {
  const char* words[] = {nullptr, text};
  return parser_parse_prefixed_string(env, words, "ITYPE ", res);
}

int Parser_read_identifier_expr_from_string(VamorEnv* env, const char* text, node_ptr* res) {
  const char* words[] = {nullptr, text};
  return parser_parse_prefixed_string(env, words, "COMPID ", res);
}

/* ----------------------------------------------------- syntax errors */

void parser_add_syntax_error(VamorEnv* env, const char* filename, int line, const char* token,
                             const char* message) {
  // An error is SYNTAX_ERROR((file : line), (token : message)). The file name is a string of the
  // string manager or null; token and message are strdup copies owned by the error.
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr file = nullptr;
  if (filename != nullptr) {
    UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
    file = NODE_PTR(ustring_mgr_string_alloc(strings, filename));
  }
  // parser_free_syntax_errors frees these nodes one by one, so they must be new and not shared
  // with other expressions.
  node_ptr where = NodeMgr_new_node(nodes, COLON, file, NODE_FROM_INT(line));
  node_ptr what = NodeMgr_new_node(nodes, COLON, NODE_PTR(strdup(token != nullptr ? token : "")),
                                   NODE_PTR(strdup(message != nullptr ? message : "")));
  node_ptr error = NodeMgr_new_node(nodes, SYNTAX_ERROR, where, what);
  node_ptr list = static_cast<node_ptr>(VamorEnv_get_value(env, ERRORS_KEY));
  VamorEnv_set_value(env, ERRORS_KEY, NodeMgr_cons(nodes, error, list));
}

node_ptr Parser_get_syntax_errors_list(VamorEnv* env) {
  if (!VamorEnv_has_value(env, ERRORS_KEY)) return nullptr;
  node_ptr list = static_cast<node_ptr>(VamorEnv_get_value(env, ERRORS_KEY));
  // Turns the list once. Errors recorded as 1, 2, 3 are stored 3, 2, 1; the first call makes them
  // 1, 2, 3, and the flag keeps a second call from undoing that. The list still belongs to the
  // environment.
  if (!VamorEnv_get_flag(env, ERRORS_REVERSED_FLAG)) {
    list = node_list_reverse_in_place(list);
    // The reversal changes which cell comes first, so the new head has to be stored; the old one
    // is now the last cell.
    VamorEnv_set_value(env, ERRORS_KEY, list);
    VamorEnv_set_flag(env, ERRORS_REVERSED_FLAG, true);
  }
  return list;
}

void Parser_get_syntax_error(node_ptr error, const char** filename, int* line, const char** token,
                             const char** message) {
  // Any output pointer may be null when its part is not wanted. The texts stay owned by the error
  // and end with it.
  node_ptr where = car(error);
  node_ptr what = cdr(error);
  if (filename != nullptr)
    *filename = car(where) != nullptr ? UString_get_text(reinterpret_cast<UString*>(car(where))) : nullptr;
  if (line != nullptr) *line = NODE_TO_INT(cdr(where));
  if (token != nullptr) *token = reinterpret_cast<const char*>(car(what));
  if (message != nullptr) *message = reinterpret_cast<const char*>(cdr(what));
}

void Parser_print_syntax_error(node_ptr error, FILE* out) {
  const char* file = nullptr;
  const char* token = nullptr;
  const char* message = nullptr;
  int line = 0;
  Parser_get_syntax_error(error, &file, &line, &token, &message);
  if (file != nullptr) {
    std::fprintf(out, "file %s: ", file);
  } else {
    std::fprintf(out, "file stdin: ");
  }
  std::fprintf(out, "line %d: ", line);
  if (token != nullptr) std::fprintf(out, "at token \"%s\"", token);
  std::fprintf(out, ": %s\n", message);
}

void parser_free_syntax_errors(VamorEnv* env) {
  if (VamorEnv_has_value(env, ERRORS_KEY)) {
    // The list leaves the environment before its cells are freed, so no one can fetch it half
    // destroyed.
    node_ptr list = static_cast<node_ptr>(VamorEnv_remove_value(env, ERRORS_KEY));
    NodeMgr_ptr nodes = NodeMgr_get(env);
    for (node_ptr l = list; l != nullptr;) {
      // Read before the cell is released at the end of the round.
      node_ptr next = cdr(l);
      node_ptr e = car(l);
      // Token and message came from strdup and go back with free; the file name belongs to the
      // string manager and is left alone.
      std::free(PTR_FROM_NODE(car(cdr(e))));
      std::free(PTR_FROM_NODE(cdr(cdr(e))));
      NodeMgr_free_node(nodes, car(e));
      NodeMgr_free_node(nodes, cdr(e));
      NodeMgr_free_node(nodes, e);
      NodeMgr_free_node(nodes, l);
      l = next;
    }
  }
  // Cleared even when there was no list, because the next errors will again be stored newest
  // first.
  VamorEnv_set_flag(env, ERRORS_REVERSED_FLAG, false);
}

/* ------------------------------------------------------ read_model */

int CommandReadModel(VamorEnv* env, int argc, char** argv) {
  StreamMgr* streams = env_streams(env);
  OptsHandler* opts = env_opts(env);
  const char* filename = nullptr;
  auto usage = [&]() {
    StreamMgr_print_error(streams, "usage: read_model [-h] [-i <file>]\n");
    StreamMgr_print_error(streams, "   -h \t\tPrints the command usage.\n");
    StreamMgr_print_error(streams, "   -i <file> \tReads the model from the specified <file>.\n");
    return 1;
  };
  // The option scanner keeps its position in globals, so it must be reset before each command
  // line.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:")) != EOF) {
    switch (c) {
      case 'i':
        // A second -i is refused. -h has no case of its own and reaches the default, so it too
        // prints the usage and returns 1.
        if (filename != nullptr) return usage();
        filename = util_optarg;
        break;
      default:
        return usage();
    }
  }
  if (argc != util_optind) return usage();
  if (CompileStatus_get_read_model(Compile_get_status(env)) != 0) {
    std::string input;
    get_text_option(env, "input_file", input);
    StreamMgr_print_error(streams, "A model appears to be already read from file: %s.\n", input.c_str());
    return 1;
  }
  std::string input;
  // Without -i and without an "input_file" text the command stops, unless "batch" is set: then the
  // null name goes on and the model is read from standard input.
  if (filename == nullptr && !get_text_option(env, "input_file", input) &&
      !OptsHandler_get_bool_option_value(opts, "batch")) {
    StreamMgr_print_error(streams, "Input file is (null). You must set the input file before.\n");
    return 1;
  }
  return Parser_read_model(env, filename);
}

InputFileScope::InputFileScope(VamorEnv* env, const char* value) : env_(env) {
  // Keeps a copy of the old text, and in had_ whether there was one, for the destructor.
  had_ = get_text_option(env, "input_file", saved_);
  set(value);
}

// If the option had no text before, null is passed and set() resets it to its default.
InputFileScope::~InputFileScope() { set(had_ ? saved_.c_str() : nullptr); }

void InputFileScope::set(const char* value) {
  OptsHandler* opts = env_opts(env_);
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, "input_file")) return;
  if (value != nullptr) {
    OptsHandler_set_option_value(opts, "input_file", value);
  } else {
    OptsHandler_reset_option_value(opts, "input_file");
  }
}
