// What the hybrid grammar's actions call: error reports, the expression
// kind check, contexts, predicates and the dual temporal operators.
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/korlix/parser/korlixParserInt.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/compile_services.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/nesting.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

bool batch_mode() {
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(korlix_reader_env, ENV_OPTS_HANDLER));
  // Registration is tested before the value is read, so an environment without options or without
  // "batch" counts as not being in batch mode.
  return opts != nullptr && OptsHandler_is_option_registered(opts, "batch") &&
         OptsHandler_get_bool_option_value(opts, "batch");
}

StreamMgr* reader_streams() {
  return static_cast<StreamMgr*>(VamorEnv_get_value(korlix_reader_env, ENV_STREAM_MANAGER));
}

/* The header "file F: line N: " with the scanner's line, the message, and in
   batch mode the return to the reader's recovery point. */
void report(const std::string& tail) {
  // The line has to be copied first, because starting the error writes the header that shows it.
  korlix_sync_line();
  ErrorMgr* errmgr = korlix_parser_errmgr();
  ErrorMgr_start_error(errmgr);
  // The text goes through "%s" since it may hold input tokens, and a percent sign in one must not
  // be read as a format.
  StreamMgr_print_error(reader_streams(), "%s", tail.c_str());
  if (batch_mode()) ErrorMgr_finish_error(errmgr);
}

// Indexed directly by the player number, 1 or 2, which is why there are three slots.
bool g_player_held[3] = {false, false, false};

}  // namespace

NodeMgr* korlix_parser_node_mgr() { return NodeMgr_get(korlix_reader_env); }

ErrorMgr* korlix_parser_errmgr() {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(korlix_reader_env, ENV_ERROR_MANAGER));
}

// The hybrid scanner counts lines in its own variable, while error headers use vamor_yylineno;
// this copies the former to the latter.
void korlix_sync_line() { vamor_yylineno = korlix_yylineno; }

void korlix_yyerror(const char* msg) {
  // There may be no token text yet when an error is raised, and a std::string can't be built from
  // null.
  const std::string token = korlix_yytext != nullptr ? korlix_yytext : "";
  // The parser's stack reached its bound: an expression nested too deeply.
  const std::string text = std::string(msg) == "memory exhausted" ? Utils_nesting_message() : msg;
  report("at token \"" + token + "\": " + text + "\n");
}

void korlix_yyerror_lined(const char* msg) { report(std::string(": ") + msg + "\n"); }

/* --------------------------------------------------------- kind check */

bool korlix_check_expression_kind(node_ptr expr, int kind) {
  // An explicit stack: long chains (thousands of conjuncts) are walked
  // without deep recursion. Left children are visited first.
  struct Item {
    node_ptr node;
    int kind;
  };
  // Each entry pairs a node with the kind allowed at that place, so the permitted operators can
  // change on the way down. The walk stops at the first node that doesn't fit.
  std::vector<Item> stack;
  stack.push_back({expr, kind});
  while (!stack.empty()) {
    const Item it = stack.back();
    stack.pop_back();
    node_ptr n = it.node;
    if (n == nullptr) continue;
    const int k = it.kind;
    // Operands of arithmetic, relations and casts: the temporal kinds give
    // way to the expression kind their operands may use.
    const int operand_kind = k == KORLIX_EXPR_CTL   ? KORLIX_EXPR_SIMPLE
                             : k == KORLIX_EXPR_LTL ? KORLIX_EXPR_NEXT
                                                    : k;
    auto push = [&](node_ptr child, int child_kind) { stack.push_back({child, child_kind}); };
    auto both = [&](int child_kind) {
      // The right child is pushed first so that the left one is popped first.
      push(cdr(n), child_kind);
      push(car(n), child_kind);
    };
    auto fail = [&](const char* msg) {
      // The section is checked once it is read whole, when the scanner may
      // be on a later line already: the report names the operator's line.
      struct ScannerLine {
        int saved = korlix_yylineno;
        ~ScannerLine() { korlix_yylineno = saved; }
      } scanner;
      // A node without a line number leaves the scanner's line in the report. The destructor of
      // ScannerLine puts the saved line back afterwards, so that scanning goes on with the right
      // count.
      if (node_get_lineno(n) > 0) korlix_yylineno = node_get_lineno(n);
      korlix_yyerror_lined(msg);
      return false;
    };
    switch (node_get_type(n)) {
      case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF: case ATOM:
      case NUMBER: case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
      case NUMBER_REAL: case NUMBER_EXP: case BIT_SELECTION: case UWCONST: case SWCONST:
        break;
      case NEXT:
        if (k != KORLIX_EXPR_NEXT && k != KORLIX_EXPR_DEFINE) return fail("unexpected 'next' operator");
        // The operand drops to the simple kind, so next(next(x)) fails at the inner operator, and
        // so does der inside next.
        push(car(n), KORLIX_EXPR_SIMPLE);
        break;
      case DER:
        if (k != KORLIX_EXPR_FLOW && k != KORLIX_EXPR_DEFINE) return fail("unexpected 'der' operator");
        push(car(n), KORLIX_EXPR_SIMPLE);
        break;
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        // Boolean connectives pass the kind on unchanged, which lets temporal operators stand
        // below them.
        both(k);
        break;
      case NOT: case UMINUS: case FLOOR:
        push(car(n), k);
        break;
      case CASE: case COLON: case IFTHENELSE: case EQUAL: case NOTEQUAL: case LT: case GT: case LE:
      case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE:
      case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION: case EXTEND:
      case WAREAD: case WAWRITE: case WRESIZE:
        both(operand_kind);
        break;
      case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case WSIZEOF:
      case CAST_TOINT:
        push(car(n), operand_kind);
        break;
      case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF: case ABG:
      case EBU: case ABU:
        if (k != KORLIX_EXPR_CTL) return fail("unexpected CTL operator");
        // Only the left child is checked, also for the bounded operators that share this case.
        push(car(n), KORLIX_EXPR_CTL);
        break;
      case EU: case AU:
        if (k != KORLIX_EXPR_CTL) return fail("unexpected CTL operator");
        both(KORLIX_EXPR_CTL);
        break;
      case X: case G: case F: case Y: case Z: case H: case O:
        if (k != KORLIX_EXPR_LTL) return fail("unexpected LTL operator");
        push(car(n), KORLIX_EXPR_LTL);
        break;
      case S: case U:
        if (k != KORLIX_EXPR_LTL) return fail("unexpected LTL operator");
        both(KORLIX_EXPR_LTL);
        break;
      case NFUNCTION:
        // The cdr holds the argument list, and each argument keeps the kind of the call. The
        // function name in the car is not checked.
        for (node_ptr l = cdr(n); l != nullptr; l = cdr(l)) push(car(l), k);
        break;
      default:
        // A node type not listed above is refused without a message, unlike the failures reported
        // through fail.
        return false;
    }
  }
  return true;
}

/* ------------------------------------------------------------ actions */

node_ptr korlix_atom(const char* text) { return node_env_find_atom(korlix_reader_env, text); }

node_ptr korlix_wrap_in_context(node_ptr body) {
  NodeMgr_ptr nodes = korlix_parser_node_mgr();
  // A body that is already a CONTEXT is not wrapped a second time: its own context is joined with
  // the null one and its inner expression is reused. Anything else, null included, becomes
  // CONTEXT(null, body).
  if (body != nullptr && node_get_type(body) == CONTEXT) {
    return NodeMgr_find_node(nodes, CONTEXT,
                             Compile_ConcatContexts(korlix_reader_env, nullptr, car(body)), cdr(body));
  }
  return NodeMgr_find_node(nodes, CONTEXT, nullptr, body);
}

node_ptr korlix_make_pred(node_ptr expr, node_ptr name, node_ptr number, int line) {
  NodeMgr_ptr nodes = korlix_parser_node_mgr();
  // An unnamed predicate takes the printed text of its expression as its name, as an atom under a
  // DOT with no left side. The printed string is owned here and has to be freed.
  if (name == nullptr) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(korlix_reader_env), expr);
    name = NodeMgr_find_node(nodes, DOT, nullptr, korlix_atom(text != nullptr ? text : ""));
    std::free(text);
  }
  // Without a number the predicate gets 0, so the result has the shape PRED(EQDEF(name, expr), 0).
  if (number == nullptr) number = NodeMgr_new_lined_node(nodes, NUMBER, NODE_FROM_INT(0), nullptr, line);
  return NodeMgr_new_lined_node(nodes, PRED, NodeMgr_new_lined_node(nodes, EQDEF, name, expr, line),
                                number, line);
}

node_ptr korlix_make_dual(int op, node_ptr a, node_ptr b, int line) {
  return Parser_make_dual(korlix_parser_node_mgr(), op, a, b, line);
}

void korlix_game_take_player(int player) {
  // The first PLAYER block of a player sets its flag, and a second one for the same number finds
  // it set and is reported. Outside batch mode the report returns and parsing continues with the
  // flag still set.
  if (g_player_held[player]) {
    korlix_yyerror_lined(player == 1 ? "redefinition of a PLAYER_1" : "redefinition of a PLAYER_2");
  }
  g_player_held[player] = true;
}
