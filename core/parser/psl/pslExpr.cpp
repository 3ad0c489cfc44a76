// Checked constructors of PSL grammar values.
#include "core/parser/psl/pslExpr.h"

#include <cstdio>

#include "core/node/WordNumber.h"
#include "core/node/node_env.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// The environment stores its services as untyped values under string keys, so the cast must match
// what was registered under ENV_ERROR_MANAGER.
ErrorMgr* errmgr_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
StreamMgr* streams_of(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
NodeMgr_ptr nm_of(VamorEnv* env) { return node_env_get_node_mgr(env); }

// Pairs a node with the grammar kind that later checks look at. The kind is chosen by the
// constructor and is not read back from the node, so one node can carry different kinds in
// different values.
PslExpr make(int kind, PslNode_ptr node) { return PslExpr{kind, node}; }

// The operator arrives as a parser token and must go through psl_conv_op before it can serve as a
// node type. Constructors that already have a node type, such as UMINUS or PSL_ABORT, call
// psl_node_new_node directly instead.
PslNode_ptr op_node(VamorEnv* env, int token, PslNode_ptr l, PslNode_ptr r) {
  return psl_node_new_node(nm_of(env), psl_conv_op(env, PSL_CONV_TOK2PSL, token), l, r);
}

// Decides whether a value of one kind may stand where another is expected. An exact match wins at
// once; otherwise the switch lists the permitted substitutions. The relation is not transitive: a
// sequence passes as an FL property and an FL property passes as a property, yet a sequence is
// refused where a property is expected. Kinds without a case, such as list and replicator, accept
// nothing but themselves.
bool accepts(int expected, int kind, PslNode_ptr node) {
  if (kind == expected) return true;
  const bool boolean_like = psl_expr_is_boolean_like(kind, node);
  switch (expected) {
    case PSL_KIND_NUMERIC:
      return kind == PSL_KIND_IDENTIFIER;
    case PSL_KIND_BOOLEAN:
      return boolean_like;
    // A plain number is refused here but accepted for PSL_KIND_NUM_WORD. That is why 5 can be the
    // second operand of a word concatenation and not the first.
    case PSL_KIND_WORD:
      return kind == PSL_KIND_IDENTIFIER || kind == PSL_KIND_NUM_WORD;
    case PSL_KIND_NUM_BOOL_WORD:
      return boolean_like || kind == PSL_KIND_NUMERIC || kind == PSL_KIND_WORD || kind == PSL_KIND_NUM_BOOL ||
             kind == PSL_KIND_NUM_WORD;
    case PSL_KIND_NUM_BOOL:
      return boolean_like || kind == PSL_KIND_NUMERIC || kind == PSL_KIND_BOOL_WORD;
    case PSL_KIND_BOOL_WORD:
      return boolean_like || kind == PSL_KIND_WORD || kind == PSL_KIND_NUM_WORD;
    case PSL_KIND_NUM_WORD:
      return kind == PSL_KIND_NUMERIC || kind == PSL_KIND_WORD || kind == PSL_KIND_IDENTIFIER ||
             kind == PSL_KIND_BOOL_WORD;
    // This case tests for PSL_KIND_BOOLEAN itself rather than boolean_like, so the number 1, whose
    // kind is numeric, is not taken as a property although it is taken as a boolean.
    case PSL_KIND_PROPERTY:
      return kind == PSL_KIND_IDENTIFIER || kind == PSL_KIND_BOOLEAN || kind == PSL_KIND_FL_PROPERTY ||
             kind == PSL_KIND_OBE_PROPERTY || kind == PSL_KIND_BOOL_WORD;
    case PSL_KIND_FL_PROPERTY:
      return kind == PSL_KIND_IDENTIFIER || kind == PSL_KIND_BOOLEAN || kind == PSL_KIND_BOOL_WORD ||
             kind == PSL_KIND_SEQUENCE;
    case PSL_KIND_OBE_PROPERTY:
      return kind == PSL_KIND_IDENTIFIER || kind == PSL_KIND_BOOLEAN || kind == PSL_KIND_BOOL_WORD;
    // A boolean becomes a one-step sequence when its node is propositional. The node test is
    // needed because boolean_like also holds for property kinds, whose formulas may contain
    // temporal operators.
    case PSL_KIND_SEQUENCE:
      return boolean_like && psl_node_is_propositional(node);
    case PSL_KIND_NONE:
      return false;
    case PSL_KIND_NUM_RANGE:
      return kind == PSL_KIND_IDENTIFIER || kind == PSL_KIND_NUMERIC || kind == PSL_KIND_RANGE;
    default:
      return false;
  }
}

void check(VamorEnv* env, PslExpr e, int expected) { psl_expr_check_type(env, e.kind, e.node, expected); }

}  // namespace

// The table is indexed by the kind's value, so its order must follow the PSL_KIND constants and a
// new kind needs its string at the matching position. PSL_KIND_NUM_RANGE serves as the upper
// bound; values outside the range give "Unknown" instead of reading past the array.
const char* psl_expr_kind_name(int kind) {
  static const char* const kNames[] = {"Numeric",
                                       "Boolean",
                                       "Word",
                                       "Identifier",
                                       "Numeric or Boolean or Word",
                                       "Numeric or Boolean",
                                       "Boolean or Word",
                                       "Numeric or Word",
                                       "Property",
                                       "FL Property",
                                       "OBE Property",
                                       "Sequence",
                                       "Replicator",
                                       "None",
                                       "Range",
                                       "List",
                                       "Numeric or Range"};
  return kind >= 0 && kind <= PSL_KIND_NUM_RANGE ? kNames[kind] : "Unknown";
}

PslExpr psl_expr_make_empty() { return make(PSL_KIND_NONE, nullptr); }

// Tells whether a value may be read as a boolean. The listed kinds qualify whatever their node is;
// for the rest the node decides, so a numeric 0 or 1 qualifies and 2 does not. Property kinds
// count as boolean-like too, which is why equality needs its own operand check.
bool psl_expr_is_boolean_like(int kind, PslNode_ptr node) {
  switch (kind) {
    case PSL_KIND_BOOLEAN: case PSL_KIND_IDENTIFIER: case PSL_KIND_NUM_BOOL_WORD: case PSL_KIND_NUM_BOOL:
    case PSL_KIND_BOOL_WORD: case PSL_KIND_PROPERTY: case PSL_KIND_FL_PROPERTY: case PSL_KIND_OBE_PROPERTY:
      return true;
    default:
      return psl_node_is_number(node) && (psl_node_number_get_value(node) == 0 || psl_node_number_get_value(node) == 1);
  }
}

// Returns silently when the kind is accepted, and otherwise reports and ends in ErrorMgr_exit. For
// the number 2 where a boolean is expected, the message reads: expected 'Boolean', got 'Numeric'
// instead.
void psl_expr_check_type(VamorEnv* env, int kind, PslNode_ptr node, int expected) {
  if (accepts(expected, kind, node)) return;
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "\nType error: expected '");
  // The kind name goes straight to stderr while the surrounding text goes through the stream
  // manager. Flushing first keeps the pieces in order; without it the name could appear ahead of
  // the text that introduces it.
  StreamMgr_flush_streams(streams);
  std::fputs(psl_expr_kind_name(expected), stderr);
  StreamMgr_print_error(streams, "', got '");
  StreamMgr_flush_streams(streams);
  std::fputs(psl_expr_kind_name(kind), stderr);
  StreamMgr_print_error(streams, "' instead.\n");
  psl_error("wrong type.");
  ErrorMgr_exit(errmgr_of(env), 1);
}

// Refuses an FL property as an operand of equality or inequality. The ordinary kind check would
// let it through, because an FL property is boolean-like and so is accepted as
// PSL_KIND_NUM_BOOL_WORD.
void psl_expr_check_equality_operands(VamorEnv* env, int op, PslExpr a, PslExpr b) {
  // Comparing after the token translation lets different spellings that map to the same node type
  // share one test. Other operators return at once.
  const int kind = psl_conv_op(env, PSL_CONV_TOK2PSL, op);
  if (kind != EQUAL && kind != NOTEQUAL) return;
  if (a.kind != PSL_KIND_FL_PROPERTY && b.kind != PSL_KIND_FL_PROPERTY) return;
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "\nType error: unexpected expression type '");
  StreamMgr_flush_streams(streams);
  std::fputs(psl_expr_kind_name(PSL_KIND_FL_PROPERTY), stderr);
  StreamMgr_print_error(streams, "', used with operator '=' or '!=' or '=='.");
  ErrorMgr_exit(errmgr_of(env), 1);
}

// The result kind comes from the caller and replaces the operand's kind, even for unary plus,
// where the node itself is passed on unchanged.
PslExpr psl_expr_make_unary_op(VamorEnv* env, PslExpr a, int op, int expected, int result) {
  check(env, a, expected);
  if (op == 470) return make(result, a.node);  // unary plus builds nothing
  // Built directly as UMINUS, so this token does not go through the token table that the remaining
  // operators use.
  if (op == 471) return make(result, psl_node_new_node(nm_of(env), UMINUS, a.node, nullptr));
  return make(result, op_node(env, op, a.node, nullptr));
}

PslExpr psl_expr_make_binary_op(VamorEnv* env, PslExpr a, int op, PslExpr b, int expected, int result) {
  return psl_expr_make_binary_op_mixed(env, a, op, b, expected, expected, result);
}

// Both operands are checked before the equality rule, so an operand of a wrong kind is reported as
// a plain type error first. The node is built last, from operands that passed.
PslExpr psl_expr_make_binary_op_mixed(VamorEnv* env, PslExpr a, int op, PslExpr b, int expected_a,
                                      int expected_b, int result) {
  check(env, a, expected_a);
  check(env, b, expected_b);
  psl_expr_check_equality_operands(env, op, a, b);
  return make(result, op_node(env, op, a.node, b.node));
}

// A nonzero flag means true, so 2 gives the same result as 1.
PslExpr psl_expr_make_boolean_value(VamorEnv* env, int flag) {
  return flag != 0 ? psl_expr_make_true(env) : psl_expr_make_false(env);
}
PslExpr psl_expr_make_true(VamorEnv* env) { return make(PSL_KIND_BOOLEAN, psl_node_make_true(nm_of(env))); }
PslExpr psl_expr_make_false(VamorEnv* env) { return make(PSL_KIND_BOOLEAN, psl_node_make_false(nm_of(env))); }
// The node denotes a type, not a value. PSL_KIND_NONE keeps it from passing as an operand where a
// boolean or numeric value is expected.
PslExpr psl_expr_make_boolean_type(VamorEnv* env) {
  return make(PSL_KIND_NONE, psl_node_new_node(nm_of(env), BOOLEAN, nullptr, nullptr));
}
// Infinity has the numeric kind so that it passes the bound checks of psl_expr_make_range and the
// count check of psl_expr_make_sere_repeated.
PslExpr psl_expr_make_inf(VamorEnv* env) {
  return make(PSL_KIND_NUMERIC, psl_node_new_node(nm_of(env), PSL_INFINITY, nullptr, nullptr));
}
PslExpr psl_expr_make_number(VamorEnv* env, int value) {
  return make(PSL_KIND_NUMERIC, psl_node_make_number(nm_of(env), value));
}

namespace {
// Returns the string manager's entry for the text, cast to a node pointer. The result is a string
// stored in a child slot, so it must not be walked as a node.
node_ptr interned(VamorEnv* env, const char* text) {
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  return NODE_PTR(ustring_mgr_string_alloc(strings, text));
}
}  // namespace

// The constant is kept as its source text in the left child; no conversion to floating point
// happens here, so no precision is lost at this stage.
PslExpr psl_expr_make_real(VamorEnv* env, const char* text) {
  return make(PSL_KIND_NUMERIC, psl_node_new_node(nm_of(env), NUMBER_REAL, interned(env, text), nullptr));
}

PslExpr psl_expr_make_word_number(VamorEnv* env, const char* text) {
  const char* err = nullptr;
  WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(node_env_get_word_number_mgr(env), text, &err);
  // The parser's own message is preferred, with a fixed text when it gave none. Passing it through
  // "%s" keeps a percent sign in the message from being read as a format directive.
  if (w == nullptr) ErrorMgr_report_error(errmgr_of(env), "%s", err != nullptr ? err : "invalid word constant");
  // The second character selects signedness: text starting with 0s gives a signed word, other text
  // an unsigned one. Testing the first character beforehand avoids reading past the terminator of
  // an empty string.
  const int type = text[0] != '\0' && text[1] == 's' ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
  // The left child holds the WordNumber itself behind a cast, not a node.
  return make(PSL_KIND_WORD, psl_node_new_node(nm_of(env), type, reinterpret_cast<node_ptr>(w), nullptr));
}

PslExpr psl_expr_make_atom(VamorEnv* env, const char* text) {
  return make(PSL_KIND_IDENTIFIER, psl_node_new_node(nm_of(env), ATOM, interned(env, text), nullptr));
}
PslExpr psl_expr_make_dotted_id(VamorEnv* env, PslExpr a, PslExpr b) {
  return make(PSL_KIND_IDENTIFIER, psl_node_new_node(nm_of(env), DOT, a.node, b.node));
}
// The result is again an identifier, so subscripts can be chained: x[1][2] becomes ARRAY(ARRAY(x,
// 1), 2). The index may be a number, a word or an identifier.
PslExpr psl_expr_make_array(VamorEnv* env, PslExpr id, PslExpr index) {
  check(env, id, PSL_KIND_IDENTIFIER);
  check(env, index, PSL_KIND_NUM_WORD);
  return make(PSL_KIND_IDENTIFIER, psl_node_new_node(nm_of(env), ARRAY, id.node, index.node));
}
// The context node is converted by psl_node_context_to_main_context before it is attached. The
// result has the identifier kind whatever kind expr had.
PslExpr psl_expr_make_context(VamorEnv* env, PslExpr context, PslExpr expr) {
  check(env, context, PSL_KIND_IDENTIFIER);
  return make(PSL_KIND_IDENTIFIER,
              psl_node_make_context(nm_of(env), psl_node_context_to_main_context(env, context.node), expr.node));
}
// The kind parameter is the failure kind handed to psl_node_make_failure, not an expression kind.
// The result is typed as boolean so that it can stand where a condition or formula is expected.
PslExpr psl_expr_make_failure(VamorEnv* env, const char* message, int kind) {
  return make(PSL_KIND_BOOLEAN, psl_node_make_failure(env, message, kind));
}
PslExpr psl_expr_make_cons(VamorEnv* env, PslExpr a, PslExpr b) {
  return make(PSL_KIND_LIST, psl_node_make_cons(nm_of(env), a.node, b.node));
}
PslExpr psl_expr_make_cons_fresh(VamorEnv* env, PslExpr a, PslExpr b) {
  return make(PSL_KIND_LIST, psl_node_cons_new(nm_of(env), a.node, b.node));
}
PslExpr psl_expr_make_range(VamorEnv* env, PslExpr low, PslExpr high) {
  check(env, low, PSL_KIND_NUMERIC);
  check(env, high, PSL_KIND_NUMERIC);
  return make(PSL_KIND_RANGE, psl_node_new_node(nm_of(env), PSL_RANGE, low.node, high.node));
}
// The tree is PSL_CONDITIONAL(COLON(c, a), b): condition and first branch share the left child,
// and the second branch is the right one. The result takes its kind from the first branch alone.
PslExpr psl_expr_make_ite(VamorEnv* env, PslExpr c, PslExpr a, PslExpr b) {
  check(env, c, PSL_KIND_BOOLEAN);
  check(env, a, PSL_KIND_NUM_BOOL_WORD);
  check(env, b, PSL_KIND_NUM_BOOL_WORD);
  NodeMgr_ptr nm = nm_of(env);
  return make(a.kind, psl_node_new_node(nm, PSL_CONDITIONAL, psl_node_new_node(nm, COLON, c.node, a.node), b.node));
}
// Builds one branch in front of the remaining ones, so rest must be constructed before this call.
// The kind comes from v, which means a chain of branches reports the kind of its first value.
PslExpr psl_expr_make_case(VamorEnv* env, PslExpr c, PslExpr v, PslExpr rest) {
  check(env, c, PSL_KIND_BOOLEAN);
  check(env, v, PSL_KIND_NUM_BOOL_WORD);
  return make(v.kind, psl_node_make_case(nm_of(env), c.node, v.node, rest.node));
}
PslExpr psl_expr_make_select(VamorEnv* env, PslExpr w, PslExpr h, PslExpr l) {
  check(env, w, PSL_KIND_WORD);
  check(env, h, PSL_KIND_NUM_WORD);
  check(env, l, PSL_KIND_NUM_WORD);
  return make(PSL_KIND_WORD, psl_node_make_colon_pair(nm_of(env), PSL_SELECT, w.node, h.node, l.node));
}
// CONCATENATION has two uses. Here both children are operands and the result is a word; in the
// list forms below, the left child is a list, the right child is null or a repeat count, and the
// result has the list kind.
PslExpr psl_expr_make_word_concatenation(VamorEnv* env, PslExpr a, PslExpr b) {
  check(env, a, PSL_KIND_WORD);
  check(env, b, PSL_KIND_NUM_WORD);
  return make(PSL_KIND_WORD, psl_node_new_node(nm_of(env), CONCATENATION, a.node, b.node));
}
PslExpr psl_expr_make_concatenation(VamorEnv* env, PslExpr list) {
  check(env, list, PSL_KIND_LIST);
  return make(PSL_KIND_LIST, psl_node_new_node(nm_of(env), CONCATENATION, list.node, nullptr));
}
PslExpr psl_expr_make_repeated_concatenation(VamorEnv* env, PslExpr count, PslExpr list) {
  check(env, list, PSL_KIND_LIST);
  return make(PSL_KIND_LIST, psl_node_new_node(nm_of(env), CONCATENATION, list.node, count.node));
}
// The shape is op(id, SETIN(range, values)). Code that reads a replicator must go through the
// SETIN node to reach the range and the values.
PslExpr psl_expr_make_replicator(VamorEnv* env, int op, PslExpr id, PslExpr range, PslExpr values) {
  NodeMgr_ptr nm = nm_of(env);
  return make(PSL_KIND_REPLICATOR, op_node(env, op, id.node, psl_node_new_node(nm, SETIN, range.node, values.node)));
}
// The result keeps the body's kind, so a replicated OBE property remains usable under OBE
// operators and a replicated FL property under FL ones.
PslExpr psl_expr_make_replicated_property(VamorEnv* env, PslExpr replicator, PslExpr property) {
  check(env, replicator, PSL_KIND_REPLICATOR);
  check(env, property, PSL_KIND_PROPERTY);
  return make(property.kind, psl_node_new_node(nm_of(env), PSL_REPLICATED, replicator.node, property.node));
}
PslExpr psl_expr_make_sere(VamorEnv* env, PslExpr a) {
  check(env, a, PSL_KIND_SEQUENCE);
  return make(PSL_KIND_SEQUENCE, psl_node_make_sere(nm_of(env), a.node));
}
PslExpr psl_expr_make_sere_concat(VamorEnv* env, PslExpr a, PslExpr b) {
  check(env, a, PSL_KIND_SEQUENCE);
  check(env, b, PSL_KIND_SEQUENCE);
  return make(PSL_KIND_SEQUENCE, psl_node_make_sere_concat(nm_of(env), a.node, b.node));
}
PslExpr psl_expr_make_sere_fusion(VamorEnv* env, PslExpr a, PslExpr b) {
  check(env, a, PSL_KIND_SEQUENCE);
  check(env, b, PSL_KIND_SEQUENCE);
  return make(PSL_KIND_SEQUENCE, psl_node_new_node(nm_of(env), PSL_SERE_FUSION, a.node, b.node));
}
// The operator sits one level down, as PSL_SERE_COMPOUND(op(a, b), null). A reader tests the outer
// type to recognise a compound and the left child's type to learn which one.
PslExpr psl_expr_make_sere_compound(VamorEnv* env, PslExpr a, int op, PslExpr b) {
  check(env, a, PSL_KIND_SEQUENCE);
  check(env, b, PSL_KIND_SEQUENCE);
  return make(PSL_KIND_SEQUENCE, psl_node_new_node(nm_of(env), PSL_SERE_COMPOUND, op_node(env, op, a.node, b.node),
                                                   nullptr));
}
// Both the repeated sequence and the count may be left out, given as psl_expr_make_empty.
// PSL_KIND_NONE would fail the checks, so they are skipped and the null node is stored. An empty
// sequence with count 3 gives PSL_SERE_REPEATED(op(null, null), 3).
PslExpr psl_expr_make_sere_repeated(VamorEnv* env, int op, PslExpr sere, PslExpr count) {
  if (sere.kind != PSL_KIND_NONE) check(env, sere, PSL_KIND_SEQUENCE);
  if (count.kind != PSL_KIND_NONE) check(env, count, PSL_KIND_NUM_RANGE);
  return make(PSL_KIND_SEQUENCE,
              psl_node_new_node(nm_of(env), PSL_SERE_REPEATED, op_node(env, op, sere.node, nullptr), count.node));
}
// Strong and weak forms share the left child COLON(premise, consequence) and differ in the right
// one: a childless NOT node marks the strong form, null the weak one. The NOT is a marker and
// negates nothing. A sequence is accepted as consequence because it passes as an FL property.
PslExpr psl_expr_make_suffix_implication_strong(VamorEnv* env, PslExpr premise, int op, PslExpr consequence) {
  check(env, premise, PSL_KIND_SEQUENCE);
  check(env, consequence, PSL_KIND_FL_PROPERTY);
  NodeMgr_ptr nm = nm_of(env);
  return make(PSL_KIND_FL_PROPERTY, op_node(env, op, psl_node_new_node(nm, COLON, premise.node, consequence.node),
                                            psl_node_new_node(nm, NOT, nullptr, nullptr)));
}
PslExpr psl_expr_make_suffix_implication_weak(VamorEnv* env, PslExpr premise, int op, PslExpr consequence) {
  check(env, premise, PSL_KIND_SEQUENCE);
  check(env, consequence, PSL_KIND_FL_PROPERTY);
  return make(PSL_KIND_FL_PROPERTY,
              op_node(env, op, psl_node_new_node(nm_of(env), COLON, premise.node, consequence.node), nullptr));
}
// A node has two children, so the starting sequence and the boolean are packed in a COMMA node on
// the left, leaving the right child for r. The whilenot form has two operands and needs no such
// pair.
PslExpr psl_expr_make_within(VamorEnv* env, int op, PslExpr a, PslExpr b, PslExpr r) {
  check(env, a, PSL_KIND_SEQUENCE);
  check(env, b, PSL_KIND_BOOLEAN);
  check(env, r, PSL_KIND_SEQUENCE);
  return make(PSL_KIND_FL_PROPERTY, op_node(env, op, psl_node_new_node(nm_of(env), COMMA, a.node, b.node), r.node));
}
PslExpr psl_expr_make_whilenot(VamorEnv* env, int op, PslExpr b, PslExpr r) {
  check(env, b, PSL_KIND_BOOLEAN);
  check(env, r, PSL_KIND_SEQUENCE);
  return make(PSL_KIND_FL_PROPERTY, op_node(env, op, b.node, r.node));
}
// The condition may be an expression of a boolean-like kind, while the aborted part must be
// acceptable as an FL property, which excludes OBE properties.
PslExpr psl_expr_make_abort(VamorEnv* env, PslExpr a, PslExpr b) {
  check(env, a, PSL_KIND_FL_PROPERTY);
  check(env, b, PSL_KIND_BOOLEAN);
  return make(PSL_KIND_FL_PROPERTY, psl_node_new_node(nm_of(env), PSL_ABORT, a.node, b.node));
}
// The result keeps the property's kind, so the operator does not turn one class of formula into
// the other. The condition is optional, and its absence is recognised by a null node rather than
// by its kind.
PslExpr psl_expr_make_extended_next(VamorEnv* env, int op, PslExpr property, PslExpr count, PslExpr condition) {
  if (condition.node != nullptr) check(env, condition, PSL_KIND_BOOLEAN);
  return make(property.kind, psl_node_make_colon_pair(nm_of(env), psl_conv_op(env, PSL_CONV_TOK2PSL, op),
                                                      property.node, count.node, condition.node));
}
// Identifiers and booleans can be operands, but FL properties are refused, which keeps linear
// formulas from being nested under branching operators.
PslExpr psl_expr_make_obe_unary(VamorEnv* env, int op, PslExpr a) {
  check(env, a, PSL_KIND_OBE_PROPERTY);
  return make(PSL_KIND_OBE_PROPERTY, op_node(env, op, a.node, nullptr));
}
PslExpr psl_expr_make_obe_binary(VamorEnv* env, PslExpr a, int op, PslExpr b) {
  check(env, a, PSL_KIND_OBE_PROPERTY);
  check(env, b, PSL_KIND_OBE_PROPERTY);
  return make(PSL_KIND_OBE_PROPERTY, op_node(env, op, a.node, b.node));
}
void psl_expr_base_num_to_val(VamorEnv*) { UTILS_UNREACHABLE("core/parser/psl/pslExpr"); }
