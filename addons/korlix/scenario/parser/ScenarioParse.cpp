// The scenario reader's driver (input from a file, standard input, the last
// preprocessor's pipe or a string, under a recovery point that releases the
// input on every way out) and what the grammar actions call.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/scenario/parser/scenarioParserInt.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ParserFileInput.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

// Runs one scenario parse at a time over file-level state: the environment, the parse mode, the
// scanner's line, the flag for an EXTENDED MSC and the resulting tree. Both the file and the
// string entry points call start_parse to reset that state before they run the generated parser.
// The check functions return false to refuse a construct, and syntax and check errors meet in
// report. After a parse that returned 0 the caller takes the tree from
// korlix_scenario_parsed_tree, which the next start_parse clears.
node_ptr korlix_scenario_parsed_tree = nullptr;
int korlix_scenario_parse_mode = KORLIX_SCENARIO_DEFINITIONS;
VamorEnv* korlix_scenario_env = nullptr;

namespace {

ErrorMgr* env_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

OptsHandler* env_opts(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}

// Reads the environment of the current parse, so korlix_scenario_env must be set first. A missing
// options handler or an unregistered option counts as interactive.
bool batch_mode() {
  OptsHandler* opts = env_opts(korlix_scenario_env);
  return opts != nullptr && OptsHandler_is_option_registered(opts, "batch") &&
         OptsHandler_get_bool_option_value(opts, "batch");
}

/* The header "file F: line N: " at the given line, the message, and in batch
   mode the return to the driver's recovery point. */
void report(int line, const std::string& tail) {
  // The scanner's line is borrowed only for the sync and then put back, so later tokens keep their
  // positions. With the scanner at 40 and a definition at 12, the header gets 12 while
  // korlix_scenario_yylineno returns to 40.
  const int saved = korlix_scenario_yylineno;
  korlix_scenario_yylineno = line;
  korlix_scenario_sync_line();
  korlix_scenario_yylineno = saved;
  ErrorMgr* errmgr = korlix_scenario_errmgr();
  ErrorMgr_start_error(errmgr);
  StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(korlix_scenario_env, ENV_STREAM_MANAGER)),
                        "%s", tail.c_str());
  // Outside batch mode this function returns, so callers must still signal the failure themselves.
  if (batch_mode()) ErrorMgr_finish_error(errmgr);
}

bool esmc_seen = false;

void start_parse(VamorEnv* env, int mode) {
  korlix_scenario_env = env;
  esmc_seen = false;
  korlix_scenario_parsed_tree = nullptr;
  korlix_scenario_parse_mode = mode;
  korlix_scenario_yylineno = 1;
  korlix_scenario_sync_line();
}

/* The generated scanner's buffer functions, for the shared file input. */
struct ScenarioScanner {
  static void set_input(FILE* f) { korlix_scenario_yyin = f; }
  static void* create_buffer(FILE* f, int size) { return korlix_scenario_yy_create_buffer(f, size); }
  static void switch_to(void* b) { korlix_scenario_yy_switch_to_buffer(static_cast<YY_BUFFER_STATE>(b)); }
  static void restart(FILE* f) { korlix_scenario_yyrestart(f); }
  static void delete_buffer(void* b) { korlix_scenario_yy_delete_buffer(static_cast<YY_BUFFER_STATE>(b)); }
};

void set_input_file(VamorEnv* env, const char* value) {
  OptsHandler* opts = env_opts(env);
  if (opts != nullptr && OptsHandler_is_option_registered(opts, "input_file"))
    OptsHandler_set_option_value(opts, "input_file", value);
}

}  // namespace

NodeMgr* korlix_scenario_node_mgr() { return NodeMgr_get(korlix_scenario_env); }
ErrorMgr* korlix_scenario_errmgr() { return env_errmgr(korlix_scenario_env); }
node_ptr korlix_scenario_atom(const char* text) { return node_env_find_atom(korlix_scenario_env, text); }

// Error headers take their line from vamor_yylineno, so each change of the scanner's line made
// here is followed by this copy.
void korlix_scenario_sync_line() { vamor_yylineno = korlix_scenario_yylineno; }

void korlix_scenario_yyerror(const char* msg) {
  // The token text may still be null when an error comes before the first token.
  const std::string token = korlix_scenario_yytext != nullptr ? korlix_scenario_yytext : "";
  report(korlix_scenario_yylineno, "at token \"" + token + "\": " + msg + "\n");
}

void korlix_scenario_yyerror_at(int line, const char* msg) { report(line, std::string(": ") + msg + "\n"); }

bool korlix_scenario_check_definition(node_ptr definition) {
  if (definition == nullptr || node_get_type(definition) != SCENARIO_ESMC) return true;
  if (esmc_seen) {
    report(node_get_lineno(definition), "The scenario contains more than one EXTENDED MSC\n");
    return false;
  }
  esmc_seen = true;
  return true;
}

// Each stack entry pairs a node with whether a next is still allowed above it. With allow_next
// set, next(a) & next(b) passes because each operand carries its own flag, while next(a & next(b))
// is refused at the inner next.
bool korlix_scenario_check_next(node_ptr expr, bool allow_next) {
  // An explicit stack: long conjunctions are walked without deep recursion.
  std::vector<std::pair<node_ptr, bool>> stack{{expr, allow_next}};
  while (!stack.empty()) {
    auto [n, next_ok] = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    switch (node_get_type(n)) {
      // Leaves for this check: their children are not walked.
      case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER:
      case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP: case BIT_SELECTION:
        break;
      case NEXT:
        if (!next_ok) {
          korlix_scenario_yyerror_at(node_get_lineno(n), "unexpected 'next' operator");
          return false;
        }
        stack.push_back({car(n), false});
        break;
      case NOT: case UMINUS: case FLOOR:
        stack.push_back({car(n), next_ok});
        break;
      case CASE: case COLON: case IFTHENELSE: case AND: case OR: case XOR: case XNOR: case IMPLIES:
      case IFF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case UNION:
      case LSHIFT: case RSHIFT: case PLUS: case MINUS: case TIMES: case DIVIDE: case MOD:
      case CONCATENATION:
        // The right child is pushed first so that the left one is popped first, which makes the
        // leftmost offending next the one reported.
        stack.push_back({cdr(n), next_ok});
        stack.push_back({car(n), next_ok});
        break;
      // A node type not listed above is refused without a message from here, so an operator added
      // to the grammar needs a case too.
      default:
        return false;
    }
  }
  return true;
}

int kor_lix_scenario_parse_file_in_mode(VamorEnv* env, const char* path, int mode) {
  ErrorMgr* errmgr = env_errmgr(env);
  korlix_scenario_env = env;
  ParserFileInput<ScenarioScanner> input(env);
  // intermediate files of the preprocessors go to the temporary directory,
  // not beside the user's scenario (whose directory may not be writable)
  const char* tmp = std::getenv("TMPDIR");
  input.set_temp_dir(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  korlix_scenario_yylineno = 0;  // no line of an earlier parse in the opening errors
  korlix_scenario_sync_line();
  input.open(path);
  start_parse(env, mode);
  // Stays 1 if an error leaves the parser before it returns a value.
  int result = 1;
  // The recovery point holds an error raised in the parser until the input is closed; it is then
  // raised again as "Parser error". A plain refusal by the parser leaves ok true and simply
  // returns 1.
  const bool ok = ErrorMgr_protect(errmgr, [&] { result = korlix_scenario_yyparse() == 0 ? 0 : 1; });
  input.close();
  parser_check_read_error(env, path);
  if (!ok) ErrorMgr_report_error(errmgr, "Parser error");
  // After success no scenario line is current, so later errors must not carry the last one
  // scanned.
  if (result == 0) {
    korlix_scenario_yylineno = 0;
    korlix_scenario_sync_line();
  }
  return result;
}

int kor_lix_scenario_parse_file(VamorEnv* env, const char* path) {
  return kor_lix_scenario_parse_file_in_mode(env, path, KORLIX_SCENARIO_DEFINITIONS);
}

int kor_lix_scenario_parse_string(VamorEnv* env, const char* text) {
  OptsHandler* opts = env_opts(env);
  std::optional<std::string> saved;
  const bool has_option = opts != nullptr && OptsHandler_is_option_registered(opts, "input_file");
  if (has_option) {
    // An option without a value leaves saved empty, and the destructor then resets the option
    // instead of writing a string back.
    if (const char* old = OptsHandler_get_string_option_value(opts, "input_file")) saved = old;
    OptsHandler_set_option_value(opts, "input_file", "<command-line>");
  }
  // Restoring in a destructor covers an error that unwinds out of the parser, since this function
  // sets no recovery point. It is declared after saved, which it refers to, so it runs while that
  // is still alive.
  struct Restore {
    OptsHandler* opts;
    bool active;
    std::optional<std::string>& saved;
    ~Restore() {
      if (!active) return;
      if (saved) OptsHandler_set_option_value(opts, "input_file", saved->c_str());
      else OptsHandler_reset_option_value(opts, "input_file");
    }
  } restore{opts, has_option, saved};
  start_parse(env, KORLIX_SCENARIO_DEFINITIONS);
  struct ScanBuffer {
    YY_BUFFER_STATE buffer;
    ~ScanBuffer() { korlix_scenario_yy_delete_buffer(buffer); }
  } scan{korlix_scenario_yy_scan_string(text)};
  return korlix_scenario_yyparse() != 0 ? 1 : 0;
}

node_ptr KorlixScenario_load(VamorEnv* env, const char* path) {
  set_input_file(env, path);
  if (kor_lix_scenario_parse_file(env, path) != 0) return nullptr;
  return korlix_scenario_parsed_tree;
}
