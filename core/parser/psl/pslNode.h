// PSL trees: ordinary framework nodes whose operators are the PSL node
// kinds below mixed with core kinds.  The node layer: operator numberings
// and their conversion, accessors, predicates, constructors, identifier
// comparison, context conversion and replicator value sets.
#pragma once

#include "core/node/node.h"
#include "core/node/node_types.h"

class VamorEnv;

// A PSL node is the framework node itself under another name, so trees pass between PSL code and
// core code without a cast or a copy.
typedef node_ptr PslNode_ptr;
// A plain int rather than PslNodeType, because an operator value may be a PSL kind such as PSL_X_S
// or a core kind such as AND or OR.
typedef int PslOp;

// Each mode names the source and the target numbering of a conversion; psl_conv_op takes one of
// these as its int mode.
enum PslOpConvType {
  PSL_CONV_TOK2PSL = 0,
  PSL_CONV_TOK2CORE = 1,
  PSL_CONV_PSL2CORE = 2,
  PSL_CONV_PSL2PSL = 3,
  PSL_CONV_PSL2TOK = 4
};

// These values share the node's type field with the core kinds, so a new one must collide with
// neither group. Switches and comparisons on the type would otherwise take one operator for
// another.
enum PslNodeType {
  // The operand sits in the left child and the right child stays null. pslSere relies on braces
  // around a propositional formula to mark one step of a sequence.
  PSL_SERE_BRACED = 1001,
  PSL_SERE_CONCAT = 1002,
  PSL_SERE_FUSION = 1003,
  // Two levels deep: the left child is an operator node, such as OR or AND, that holds both
  // operands, and the right child is null. "{a} | {b}" is COMPOUND(OR({a}, {b}), null).
  PSL_SERE_COMPOUND = 1004,
  PSL_SERE_REPEATED = 1005,
  PSL_BRACE_CONCATENATION = 1006,
  PSL_REPLICATED = 1007,
  PSL_INFINITY = 1008,
  PSL_FORALL = 1009,
  PSL_FORANY = 1010,
  PSL_SUFFIX_IMPL = 1011,
  PSL_SUFFIX_IMPL_DIAMOND = 1012,
  PSL_SUFFIX_IMPL_NEXT = 1013,
  PSL_ALWAYS = 1014,
  PSL_NEVER = 1015,
  // With a null operand this kind serves pslSere as the marker for any non-empty stretch, so code
  // that walks a tree between its passes must accept a null left child.
  PSL_EVENTUALLY_S = 1016,
  PSL_WITHIN_S = 1017,
  PSL_WITHIN = 1018,
  PSL_WITHIN_S_INCL = 1019,
  PSL_WITHIN_INCL = 1020,
  PSL_WHILENOT_S = 1021,
  PSL_WHILENOT = 1022,
  PSL_WHILENOT_S_INCL = 1023,
  PSL_WHILENOT_INCL = 1024,
  PSL_NEXT_EVENT_A_S = 1025,
  PSL_NEXT_EVENT_A = 1026,
  PSL_NEXT_EVENT_E_S = 1027,
  PSL_NEXT_EVENT_E = 1028,
  PSL_NEXT_EVENT_S = 1029,
  PSL_NEXT_EVENT = 1030,
  PSL_NEXT_A_S = 1031,
  PSL_NEXT_E_S = 1032,
  PSL_NEXT_A = 1033,
  PSL_NEXT_E = 1034,
  PSL_NEXT_S = 1035,
  PSL_NEXT = 1036,
  PSL_BEFORE_S = 1037,
  PSL_BEFORE = 1038,
  PSL_BEFORE_S_INCL = 1039,
  PSL_BEFORE_INCL = 1040,
  PSL_UNTIL_S = 1041,
  PSL_UNTIL = 1042,
  PSL_UNTIL_S_INCL = 1043,
  PSL_UNTIL_INCL = 1044,
  PSL_ABORT = 1045,
  PSL_X_S = 1046,
  PSL_X = 1047,
  PSL_W = 1048,
  PSL_LOGICAL_OR = 1049,
  // As the operator of a compound sequence this is the length-matching "&&"; the core kind AND
  // stands for "&", which lets the longer side run on alone.
  PSL_LOGICAL_AND = 1050,
  PSL_OR_WORD = 1051,
  PSL_XOR_CARET = 1052,
  PSL_REPEAT_STAR = 1053,
  PSL_REPEAT_EQUAL = 1054,
  PSL_REPEAT_GOTO = 1055,
  PSL_REPEAT_PLUS = 1056,
  PSL_NOT_TILDE = 1057,
  PSL_EQUAL_EQUAL = 1058,
  PSL_RANGE = 1059,
  PSL_CONDITIONAL = 1060,
  PSL_SELECT = 1061
};

/* Operator numberings. */
PslOp psl_conv_op(VamorEnv* env, int mode, PslOp op);

/* Identity views. */
inline PslNode_ptr psl_node_from_node(node_ptr n) { return n; }
inline node_ptr psl_node_to_node(PslNode_ptr n) { return n; }
// Reads the node directly, so n must not be null.
inline PslOp psl_node_get_op(PslNode_ptr n) { return n->type; }

/* Children. */
PslNode_ptr psl_node_get_left(PslNode_ptr n);
PslNode_ptr psl_node_get_right(PslNode_ptr n);
// A node from the sharing constructors below may sit in several trees, and a store here shows in
// all of them. Rewriting code such as pslSere builds new nodes instead.
void psl_node_set_left(PslNode_ptr n, PslNode_ptr l);
void psl_node_set_right(PslNode_ptr n, PslNode_ptr r);
PslNode_ptr psl_node_get_replicator(PslNode_ptr n);
PslNode_ptr psl_node_get_replicated_property(PslNode_ptr n);
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr r);
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr r);
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr r);
PslOp psl_node_get_replicator_join_op(VamorEnv* env, PslNode_ptr r);
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr n);
PslNode_ptr psl_node_get_ite_then(PslNode_ptr n);
PslNode_ptr psl_node_get_ite_else(PslNode_ptr n);
PslNode_ptr psl_node_case_get_cond(PslNode_ptr n);
PslNode_ptr psl_node_case_get_value(PslNode_ptr n);
PslNode_ptr psl_node_case_get_next(PslNode_ptr n);
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr n);
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr n);
PslNode_ptr psl_node_extended_next_get_property(PslNode_ptr n);
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr n);
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr n);
// The operator is the type of the inner node under the compound, and the two operands come from
// that same inner node.
PslOp psl_node_sere_compound_get_op(PslNode_ptr n);
PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr n);
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr n);
// Null for a bare repetition such as "[*3]", which names no operand; pslSere tests for that before
// it uses the result.
PslNode_ptr psl_node_sere_repeated_get_sere(PslNode_ptr n);
// The count need not be a number, so test it with psl_node_is_number before reading its value.
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr n);
PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr n);
PslNode_ptr psl_node_sere_strip_braces(PslNode_ptr n);
PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr n);
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr n);
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr n);
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr n);
PslNode_ptr psl_node_cons_get_next(PslNode_ptr n);
PslNode_ptr psl_node_value_list_get_value(PslNode_ptr n);
PslNode_ptr psl_node_value_list_get_next(PslNode_ptr n);
int psl_node_number_get_value(PslNode_ptr n);
bool psl_node_number_equal(PslNode_ptr a, PslNode_ptr b);

/* Constructors: shared nodes, except psl_node_cons_new (a fresh cell). */
PslNode_ptr psl_node_new_node(NodeMgr_ptr nm, PslOp type, PslNode_ptr l, PslNode_ptr r);
// Equal arguments still give distinct cells, so pointer equality, by which pslSere detects an
// unchanged tree, says nothing about cells made here.
PslNode_ptr psl_node_cons_new(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_cons(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_number(NodeMgr_ptr nm, int value);
PslNode_ptr psl_node_make_true(NodeMgr_ptr nm);
PslNode_ptr psl_node_make_false(NodeMgr_ptr nm);
// prop_parse_formula passes the context as a, null when there is none, and the formula as b.
PslNode_ptr psl_node_make_context(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_case(NodeMgr_ptr nm, PslNode_ptr c, PslNode_ptr v, PslNode_ptr rest);
PslNode_ptr psl_node_make_colon_pair(NodeMgr_ptr nm, PslOp type, PslNode_ptr a, PslNode_ptr b,
                                     PslNode_ptr c);
PslNode_ptr psl_node_make_failure(VamorEnv* env, const char* message, int kind);
PslNode_ptr psl_node_make_sere(NodeMgr_ptr nm, PslNode_ptr r);
PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_sere_and(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nm, PslNode_ptr a, PslOp op, PslNode_ptr b);
PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nm, PslNode_ptr r);
PslNode_ptr psl_node_cons_reverse(PslNode_ptr list);

/* Type tests (null gives false unless stated). */
bool psl_node_is_sere(PslNode_ptr n);
bool psl_node_is_sere_braced(PslNode_ptr n);
bool psl_node_is_sere_compound(PslNode_ptr n);
bool psl_node_is_sere_repeated(PslNode_ptr n);
bool psl_node_is_sere_concat(PslNode_ptr n);
bool psl_node_is_sere_fusion(PslNode_ptr n);
bool psl_node_is_sere_and(PslNode_ptr n);
bool psl_node_is_sere_or(PslNode_ptr n);
// Counted stars pass too, so a test for a plain "[*]" must also rule out
// psl_node_is_sere_star_count.
bool psl_node_is_sere_star(PslNode_ptr n);
bool psl_node_is_sere_repeat_equal(PslNode_ptr n);
bool psl_node_is_sere_repeat_goto(PslNode_ptr n);
bool psl_node_is_sere_repeat_plus(PslNode_ptr n);
bool psl_node_is_sere_star_count(PslNode_ptr n);
bool psl_node_is_sere_star_zero(PslNode_ptr n);
bool psl_node_is_sere_star_of_nothing(PslNode_ptr n);
bool psl_node_is_sere_plus_of_nothing(PslNode_ptr n);
bool psl_node_is_suffix_implication(PslNode_ptr n);
bool psl_node_is_strong_suffix_implication(PslNode_ptr n);
bool psl_node_is_weak_suffix_implication(PslNode_ptr n);
bool psl_node_is_extended_next(PslNode_ptr n);
bool psl_node_is_replicated(PslNode_ptr n);
bool psl_node_is_replicator(PslNode_ptr n);
bool psl_node_is_range(PslNode_ptr n);
bool psl_node_is_conditional(PslNode_ptr n);
bool psl_node_is_case(PslNode_ptr n);
bool psl_node_is_number(PslNode_ptr n);
bool psl_node_is_true(PslNode_ptr n);
bool psl_node_is_false(PslNode_ptr n);
bool psl_node_is_cons(PslNode_ptr n);
bool psl_node_is_boolean_type(PslNode_ptr n);
bool psl_node_is_infinite(PslNode_ptr n);
bool psl_node_is_word_number(PslNode_ptr n);
bool psl_node_is_id(PslNode_ptr n);
// Recursive walks test this before they follow left and right, because a leaf has no child nodes
// to visit.
bool psl_node_is_leaf(PslNode_ptr n);

/* Identifiers, contexts and value sets. */
bool psl_node_is_id_equal(VamorEnv* env, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_context_to_main_context(VamorEnv* env, PslNode_ptr context);
PslNode_ptr psl_node_get_replicator_normalized_value_set(VamorEnv* env, PslNode_ptr rep);

/* Formula classification. */
bool psl_node_is_propositional(PslNode_ptr e);
bool psl_node_is_propositional_aux(PslNode_ptr e, bool next_allowed);
bool psl_node_is_propositional_next_ok(PslNode_ptr e);
bool psl_node_is_sere_propositional(PslNode_ptr e);
/* Whether a NEXT occurs in e below Boolean operators, comparisons,
   arithmetic (the left operand of PLUS and MINUS only), cases and
   contexts; any other operator hides its operands from the search. */
bool psl_node_has_next(PslNode_ptr e);
// Prop::verify sends a PSL property that passes this test to the CTL check, unless it was already
// accepted as LTL.
bool psl_node_is_obe(PslNode_ptr e);
bool psl_node_is_ltl_without_sere(PslNode_ptr e);
