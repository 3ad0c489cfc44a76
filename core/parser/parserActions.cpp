// What the model grammar's actions and the scanner call: syntax-error
// reports, the temporal-operator check, contexts, predicates, case items,
// number conversion and the input policy of the scanner.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/ParserPreprocess.h"
#include "core/parser/compile_services.h"
#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/nesting.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Can be null when the environment holds no options handler, so the callers test the result before
// they ask it for an option.
OptsHandler* parser_opts() {
  return static_cast<OptsHandler*>(VamorEnv_get_value(parser_env, ENV_OPTS_HANDLER));
}
StreamMgr* parser_streams() {
  return static_cast<StreamMgr*>(VamorEnv_get_value(parser_env, ENV_STREAM_MANAGER));
}

/* The input file to record with an error: none for standard input. */
std::string recorded_input_file(bool* has) {
  *has = false;
  OptsHandler* opts = parser_opts();
  // There is no name to record in three cases: no handler, an unregistered option, or an option
  // without a value. In each of them has stays false, and callers must look at it rather than at
  // the returned text.
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, "input_file")) return {};
  char* text = OptsHandler_get_string_option_value(opts, "input_file");
  if (text == nullptr) return {};
  std::string value(text);
  *has = true;
  return value;
}

// Records the error first and prints it second. The line comes from the global vamor_yylineno, so
// a caller that wants another line has to set that before calling.
void report_syntax_error(const char* msg, bool with_token) {
  bool has_file = false;
  const std::string file = recorded_input_file(&has_file);
  // The token text is null until the scanner has matched something, and a std::string cannot be
  // built from a null pointer.
  const std::string token = vamor_yytext != nullptr ? vamor_yytext : "";
  parser_add_syntax_error(parser_env, has_file ? file.c_str() : nullptr, vamor_yylineno,
                          token.c_str(), msg);
  // In lax mode the error stays in the recorded list only, and nothing reaches the error stream.
  if (parser_opt_bool("parser_is_lax")) return;
  ErrorMgr* errmgr = parser_errmgr();
  ErrorMgr_start_error(errmgr);
  if (with_token) {
    StreamMgr_print_error(parser_streams(), "at token \"%s\": %s\n", token.c_str(), msg);
  } else {
    StreamMgr_print_error(parser_streams(), ": %s\n", msg);
  }
  if (parser_opt_bool("batch")) ErrorMgr_finish_error(errmgr);
}

// Set by parser_set_psl_embedded_parser. A null initial value is constant initialization, which
// comes before the run-time initializers of other source files, so a parser installed while the
// program loads is not overwritten here.
ParserPslEmbeddedParser g_psl_parser = nullptr;
// Kept for the whole process and not per parse: the general deprecation notice appears once, while
// the warning with file and line appears for each case item concerned.
bool g_backward_warning_printed = false;

}  // namespace

NodeMgr_ptr parser_node_mgr() { return NodeMgr_get(parser_env); }

ErrorMgr* parser_errmgr() {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(parser_env, ENV_ERROR_MANAGER));
}

// A missing handler and an unregistered option both read as false. The order of the tests matters,
// since the value is asked for only once the option is known to exist.
bool parser_opt_bool(const char* name) {
  OptsHandler* opts = parser_opts();
  return opts != nullptr && OptsHandler_is_option_registered(opts, name) &&
         OptsHandler_get_bool_option_value(opts, name);
}

void vamor_yyerror(const char* msg) {
  // The parser's stack reached its bound: an expression nested too deeply.
  report_syntax_error(std::strcmp(msg, "memory exhausted") == 0 ? Utils_nesting_message() : msg, true);
}

// Used for errors found in a finished subtree. The scanner has usually moved on by then, so the
// given line replaces the counter and the current token is left out of the message. The counter
// keeps this line afterwards.
void vamor_yyerror_lined(const char* msg, int line) {
  vamor_yylineno = line;
  report_syntax_error(msg, false);
}

/* ------------------------------------------------------ temporal check */

bool parser_check_temporal_operators(node_ptr expr, int kind) {
  // An explicit stack: long chains (thousands of conjuncts, big sets) are
  // walked without deep recursion.  Left children are visited first.
  struct Item {
    node_ptr node;
    // What may appear at this point: 0 allows no temporal operator, 1 allows 'next', 2 allows
    // 'next' and the LTL operators, 3 allows the CTL operators but not 'next'.
    int kind;
  };
  std::vector<Item> stack;
  stack.push_back({expr, kind});
  while (!stack.empty()) {
    // Copied before the pop, because the pushes below may move the vector's storage.
    Item it = stack.back();
    stack.pop_back();
    node_ptr n = it.node;
    // Absent children, such as the right side of a unary operator, are pushed like the others and
    // dropped here.
    if (n == nullptr) continue;
    const int k = it.kind;
    // The right child goes in first so that the left one comes out first; the error reported is
    // then the leftmost one in the expression.
    auto both = [&](int child_kind) {
      stack.push_back({cdr(n), child_kind});
      stack.push_back({car(n), child_kind});
    };
    auto fail = [&](const char* msg) {
      vamor_yyerror_lined(msg, node_get_lineno(n));
      return false;
    };
    switch (node_get_type(n)) {
      // These are accepted under each kind, and their children are not pushed, so nothing below
      // them is examined.
      case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF: case ATOM:
      case NUMBER: case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
      case NUMBER_REAL: case NUMBER_EXP: case BIT_SELECTION: case UWCONST: case SWCONST:
      case NFUNCTION: case COUNT:
        break;
      case NOT: case UMINUS: case FLOOR:
        // Logical connectives and the other operators of this group pass their own kind down, so
        // "!(G p)" is still checked as LTL.
        stack.push_back({car(n), k});
        break;
      case AND: case OR: case XOR: case XNOR: case IFF: case IMPLIES:
        both(k);
        break;
      case CASE: case COLON: case IFTHENELSE: case EQUAL: case NOTEQUAL: case LT: case GT: case LE:
      case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
      case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION: case EXTEND:
      case WAREAD: case WAWRITE: case WRESIZE: case CONSTARRAY:
        // Operands here are values, not formulas, so LTL and CTL operators are no longer allowed:
        // kind 3 drops to 0 and kind 2 to 1. With kind 2, "next(x) = y" passes, but in "(G p) = q"
        // the G is met with kind 1 and refused.
        both(k == 0 || k == 3 ? 0 : 1);
        break;
      case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case WSIZEOF:
      case CAST_TOINT: case TYPEOF:
        stack.push_back({car(n), k == 0 || k == 3 ? 0 : 1});
        break;
      case NEXT:
        if (k == 0 || k == 3) return fail("unexpected 'next' operator");
        // The operand gets kind 0, which rules out nesting: in "next(next(x))" the outer operator
        // passes with kind 1 and the inner one fails.
        stack.push_back({car(n), 0});
        break;
      case X: case Y: case Z: case G: case H: case F: case O:
        if (k != 2) return fail("unexpected LTL operator");
        stack.push_back({car(n), 2});
        break;
      case U: case S:
        if (k != 2) return fail("unexpected LTL operator");
        both(2);
        break;
      case EU: case AU:
        if (k != 3) return fail("unexpected CTL operator");
        both(3);
        break;
      case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case ABF: case EBG: case ABG:
      case EBU: case ABU:
        if (k != 3) return fail("unexpected CTL operator");
        // Only the left child is checked for this group, while EU and AU above have both of theirs
        // checked.
        stack.push_back({car(n), 3});
        break;
      default:
        // A node type outside the lists is refused without a message, unlike the failures above,
        // which have been reported by the time false is returned.
        return false;
    }
  }
  return true;
}

/* ------------------------------------------------------------ actions */

node_ptr parser_make_context_expr(node_ptr expr) {
  NodeMgr_ptr nodes = parser_node_mgr();
  // An expression that already has a context is not wrapped a second time. CONTEXT(c, e) gives one
  // node with c concatenated to the null context and the same e, while a plain e gives
  // CONTEXT(null, e).
  if (expr != nullptr && node_get_type(expr) == CONTEXT) {
    return NodeMgr_find_node(nodes, CONTEXT, Compile_ConcatContexts(parser_env, nullptr, car(expr)),
                             cdr(expr));
  }
  return NodeMgr_find_node(nodes, CONTEXT, nullptr, expr);
}

// Builds PRED(EQDEF(name, expr), number), with each new node of that shape carrying the given
// line.
node_ptr parser_make_pred(node_ptr expr, node_ptr name, node_ptr number, int line) {
  NodeMgr_ptr nodes = parser_node_mgr();
  // An unnamed predicate is named after its own printed expression, as DOT(null, ATOM(text)). The
  // atom holds the pointer returned by the string manager, and the printed buffer is released
  // here.
  if (name == nullptr) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(parser_env), expr);
    UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(parser_env, ENV_STRING_MGR));
    node_ptr atom = NodeMgr_find_node(nodes, ATOM, NODE_PTR(ustring_mgr_string_alloc(strings, text)),
                                      nullptr);
    std::free(text);
    name = NodeMgr_find_node(nodes, DOT, nullptr, atom);
  }
  // The right side of a PRED built here is thus never null: a predicate without a number gets 0.
  if (number == nullptr) number = NodeMgr_new_lined_node(nodes, NUMBER, NODE_FROM_INT(0), nullptr, line);
  return NodeMgr_new_lined_node(nodes, PRED, NodeMgr_new_lined_node(nodes, EQDEF, name, expr, line),
                                number, line);
}

node_ptr parser_make_case_item(node_ptr cond, node_ptr value, int line) {
  NodeMgr_ptr nodes = parser_node_mgr();
  // The node type is tested before the value, since only a NUMBER is known to keep an integer on
  // its left. With the option on, "1 : x" becomes "TRUE : x", while "2 : x" stays as written.
  if (parser_opt_bool("backward_compatibility") && node_get_type(cond) == NUMBER &&
      NODE_TO_INT(car(cond)) == 1) {
    StreamMgr* streams = parser_streams();
    if (!g_backward_warning_printed) {
      g_backward_warning_printed = true;
      StreamMgr_print_error(streams, "\nWARNING *** Option backward_compatibility (-old) is deprecate ***\n");
      StreamMgr_print_error(streams, "WARNING *** and will no longer be supported in future Vamor versions. ***\n\n");
    }
    bool has_file = false;
    const std::string file = recorded_input_file(&has_file);
    StreamMgr_print_error(streams, "WARNING (");
    if (has_file) {
      StreamMgr_print_error(streams, "file %s", file.c_str());
    } else {
      StreamMgr_print_error(streams, "file stdin");
    }
    StreamMgr_print_error(streams, ", line %d) : Deprecated use of \"1\" for case condition\n", line);
    cond = NodeMgr_new_node(nodes, TRUE, nullptr, nullptr);
  }
  return NodeMgr_new_lined_node(nodes, COLON, cond, value, line);
}

// Supplies the node manager of the parse in progress; the function below takes the manager as an
// argument and so needs no running parse.
node_ptr parser_make_dual(int op, node_ptr a, node_ptr b, int line) {
  return Parser_make_dual(parser_node_mgr(), op, a, b, line);
}

node_ptr Parser_make_dual(NodeMgr_ptr nodes, int op, node_ptr a, node_ptr b, int line) {
  // Each inner negation carries the line of its own operand, while the operator and the outer
  // negation take the given line. With op U, the operands p and q give !(!p U !q).
  node_ptr not_a = NodeMgr_new_lined_node(nodes, NOT, a, nullptr, node_get_lineno(a));
  node_ptr not_b = NodeMgr_new_lined_node(nodes, NOT, b, nullptr, node_get_lineno(b));
  return NodeMgr_new_lined_node(nodes, NOT, NodeMgr_new_lined_node(nodes, op, not_a, not_b, line),
                                nullptr, line);
}

int parser_negated_value(node_ptr number) {
  // the scanner accepts 0 .. INT_MAX only, so the negation is defined
  return -NODE_TO_INT(car(number));
}

void parser_negate_number(node_ptr number) {
  // Changes the node in place, so whoever else holds the same node sees the negated value too. A
  // second call restores the first value.
  node_set_left(number, NODE_FROM_INT(parser_negated_value(number)));
}

bool parser_is_dot_operand(node_ptr n) {
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == SELF || t == ARRAY;
}

// Differs from parser_is_dot_operand in leaving out ARRAY: an indexed name can stand before a dot,
// but cannot be called.
bool parser_is_call_operand(node_ptr n) {
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == SELF;
}

/* ---------------------------------------------------------------- PSL */

void parser_set_psl_embedded_parser(ParserPslEmbeddedParser parser) { g_psl_parser = parser; }

int parser_run_embedded_psl(node_ptr* property, node_ptr* name) {
  // Without an installed parser the error is reported here and both output arguments are left
  // untouched, so the caller must check for the nonzero result before reading them.
  if (g_psl_parser == nullptr) {
    vamor_yyerror("PSL properties are not supported by this program");
    return 1;
  }
  return g_psl_parser(parser_env, parser_psl_input, property, name);
}

/* ------------------------------------------------------------ scanner */

size_t parser_read_until_blank(FILE* file, char* buf, size_t max_size) {
  // Hands over at most one blank-terminated word, read character by character. The position of the
  // shared file then lies just behind that word, which is where an embedded PSL parser has to
  // start reading.
  size_t n = 0;
  while (n < max_size) {
    const int c = std::getc(file);
    if (c == EOF) {
      // getc returns EOF both at the end of the input and on a failure; only ferror tells them
      // apart, and errno has to be passed on before another call changes it.
      if (std::ferror(file)) parser_note_read_error(errno);
      break;
    }
    buf[n++] = static_cast<char>(c);
    // The blank is stored and counted before the loop ends: from "VAR x" the first call returns 4
    // characters.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') break;
  }
  return n;
}

void parser_scanner_fatal_error(const char* msg) {
  std::fprintf(stderr, "%s\n", msg);
  std::exit(2);
}

bool parser_text_to_int32(const char* text, int* value) {
  // strtoll sets errno on a range error but does not clear it on success, so an old ERANGE would
  // make a good number fail.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // Text without digits, trailing characters and values outside 0 to INT_MAX are refused with
  // value left unchanged: 2147483647 passes, 2147483648 does not.
  if (errno == ERANGE || end == text || *end != '\0' || v < 0 || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool parser_directive_line(const char* directive, int* line) {
  const char* digits = directive + 2;
  const size_t n = std::strspn(digits, "0123456789");
  long value = 0;
  // The bound is tested before each digit, so a long run of digits stops early and value stays at
  // or below 10 * 2^30 + 9, which fits a 64-bit long.
  for (size_t i = 0; i < n && value <= (1L << 30); ++i) value = value * 10 + (digits[i] - '0');
  if (value > (1L << 30)) return false;
  *line = static_cast<int>(value);
  return true;
}

bool parser_exp_number_in_range(const char* text) {
  const char* e = std::strpbrk(text, "eE");
  if (e == nullptr) return true;
  ++e;
  // The sign is ignored, so very small numbers are limited in the same way as very large ones.
  if (*e == '+' || *e == '-') ++e;
  while (*e == '0') ++e;  // leading zeros do not make it larger
  // more digits than the limit's own cannot be within it
  if (std::strlen(e) > 6) return false;
  // At most six digits remain, so strtol cannot overflow. "1E-0007" is compared as 7, and an
  // exponent of zeros only as 0.
  return std::strtol(e, nullptr, 10) <= PARSER_MAX_DECIMAL_EXPONENT;
}

bool parser_fraction_denominator_is_zero(const char* text) {
  const char* slash = std::strchr(text, '/');
  if (slash == nullptr) return false;
  const char* denominator = slash + 1;
  // Skips the zeros and looks at what follows: "f'3/000" ends there and counts as zero, "f'3/010"
  // stops at the 1 and does not.
  return denominator[std::strspn(denominator, "0")] == '\0';
}

std::string parser_number_literal_refusal(const char* text) {
  if ((text[0] == 'f' || text[0] == 'F') && text[1] == '\'') {
    if (parser_fraction_denominator_is_zero(text))
      return "illegal fraction (its denominator is zero): " + parser_quoted_lexeme(text);
    return "";
  }
  if (std::strpbrk(text, "eE") != nullptr && !parser_exp_number_in_range(text))
    return "illegal real: " + parser_quoted_lexeme(text) + " (its exponent is beyond " +
           std::to_string(PARSER_MAX_DECIMAL_EXPONENT) + ")";
  return "";
}

namespace {
// Lexemes up to 64 bytes appear whole in messages. A longer one is cut to its first 24 bytes and
// its length, so a literal of 5000 digits does not fill the screen.
constexpr size_t kWholeLexeme = 64, kLexemeStart = 24;
std::string lexeme_length(size_t length) { return " (" + std::to_string(length) + " characters)"; }
}  // namespace

std::string parser_quoted_lexeme(const char* text) {
  const size_t length = std::strlen(text);
  if (length <= kWholeLexeme) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text, kLexemeStart) + "...\"" + lexeme_length(length);
}

std::string parser_shown_lexeme(const char* text) {
  const size_t length = std::strlen(text);
  if (length <= kWholeLexeme) return text;
  return std::string(text, kLexemeStart) + "..." + lexeme_length(length);
}

std::string parser_shown_character(unsigned char c) {
  // Printable ASCII is shown as it is and other bytes as a hexadecimal code, a newline as \x0a for
  // instance. The unsigned parameter keeps bytes from 0x80 up from turning negative.
  if (c >= 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
  char code[8];
  std::snprintf(code, sizeof code, "\\x%02x", c);
  return code;
}

int Parser_skip_one_line_comment(int (*input)()) {
  int c;
  do {
    c = input();
  } while (c != '\n' && c != -1 && c != 0);
  return 0;
}

int Parser_skip_multiline_comment(int (*input)()) {
  // the comment ends with the three characters "--/"
  int last2 = 0;
  int last1 = 0;
  for (;;) {
    const int c = input();
    if (c == -1 || c == 0) {
      std::printf("\n Warning: There is no terminator for multiline comment!\n");
      return 0;
    }
    // Comparing the last three characters as a sliding window also finds the end in "---/", where
    // the first dash is simply shifted out.
    if (last2 == '-' && last1 == '-' && c == '/') return 0;
    // last2 has to take the old last1 before that is overwritten, or the window would hold the
    // same character twice.
    last2 = last1;
    last1 = c;
  }
}

void parser_psl_take_model_input() {}
