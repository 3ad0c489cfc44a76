// The PSL node layer: numberings of operators, accessors, predicates,
// constructors, identifiers and replicator value sets.
#include "core/parser/psl/pslNode.h"

#include <cstdio>

#include "core/node/node_env.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Fixes the tree layout of PSL constructs and the mapping between operator numberings. The two
// constant tables serve psl_conv_op through lookups by kind and by scanner code. Constructors,
// accessors and type tests must agree on which child holds what, so a layout change has to be made
// in all three. Most nodes come from NodeMgr_find_node, while list cells meant for in-place
// reversal come from NodeMgr_new_node. The last functions compare identifiers, root a context path
// at the main context and expand a replicator's value set into a plain list.
constexpr const char* kSource = "core/parser/psl/pslNode";

ErrorMgr* errmgr_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
StreamMgr* streams_of(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}

/* One operator in its three numberings; -1 where it has no code. */
struct OpCodes {
  // Key of find_by_kind, which takes the first matching row.
  int psl;    // PSL or core node kind
  // Key of find_by_token; a row with -1 makes PSL_CONV_PSL2TOK fail.
  int token;  // scanner code
  // For a row with -1, PSL_CONV_TOK2CORE stops with an error but PSL_CONV_PSL2CORE returns the -1
  // to its caller.
  int core;   // core kind, -1 for none
};

// Operators of the PSL layer with their scanner codes and core kinds.
constexpr OpCodes kPslOps[] = {
    {PSL_SERE_BRACED, 273, -1},     {PSL_SERE_CONCAT, 274, -1},      {PSL_SERE_FUSION, 275, -1},
    {PSL_SERE_COMPOUND, 276, -1},   {PSL_SERE_REPEATED, 277, -1},    {PSL_BRACE_CONCATENATION, 279, -1},
    {PSL_REPLICATED, 280, -1},      {PSL_INFINITY, 339, -1},         {PSL_FORALL, 351, -1},
    {PSL_FORANY, 352, -1},          {PSL_SUFFIX_IMPL, 370, -1},      {PSL_SUFFIX_IMPL_DIAMOND, -1, -1},
    {PSL_SUFFIX_IMPL_NEXT, 371, -1}, {PSL_ALWAYS, 385, G},           {PSL_NEVER, 386, -1},
    {PSL_EVENTUALLY_S, 387, F},     {PSL_WITHIN_S, 388, -1},         {PSL_WITHIN, 389, -1},
    {PSL_WITHIN_S_INCL, 390, -1},   {PSL_WITHIN_INCL, 391, -1},      {PSL_WHILENOT_S, 392, -1},
    {PSL_WHILENOT, 393, -1},        {PSL_WHILENOT_S_INCL, 394, -1},  {PSL_WHILENOT_INCL, 395, -1},
    {PSL_NEXT_EVENT_A_S, 396, -1},  {PSL_NEXT_EVENT_A, 397, -1},     {PSL_NEXT_EVENT_E_S, 398, -1},
    {PSL_NEXT_EVENT_E, 399, -1},    {PSL_NEXT_EVENT_S, 400, -1},     {PSL_NEXT_EVENT, 401, -1},
    {PSL_NEXT_A_S, 402, -1},        {PSL_NEXT_E_S, 403, -1},         {PSL_NEXT_A, 404, -1},
    {PSL_NEXT_E, 405, -1},          {PSL_NEXT_S, 406, X},            {PSL_NEXT, 407, X},
    {PSL_BEFORE_S, 409, -1},        {PSL_BEFORE, 410, -1},           {PSL_BEFORE_S_INCL, 411, -1},
    {PSL_BEFORE_INCL, 412, -1},     {PSL_UNTIL_S, 413, U},           {PSL_UNTIL, 414, U},
    {PSL_UNTIL_S_INCL, 415, -1},    {PSL_UNTIL_INCL, 416, -1},       {PSL_ABORT, 417, -1},
    {PSL_X_S, 422, X},              {PSL_X, 423, X},                 {PSL_W, 426, -1},
    {PSL_LOGICAL_OR, 440, -1},      {PSL_LOGICAL_AND, 441, -1},      {PSL_OR_WORD, 446, OR},
    {PSL_XOR_CARET, 449, XOR},      {PSL_REPEAT_STAR, 478, -1},      {PSL_REPEAT_EQUAL, 479, -1},
    {PSL_REPEAT_GOTO, 480, -1},     {PSL_REPEAT_PLUS, 481, -1},      {PSL_NOT_TILDE, 477, NOT},
    {PSL_EQUAL_EQUAL, -1, -1},      {PSL_RANGE, 369, TWODOTS},       {PSL_CONDITIONAL, 285, -1},
    {PSL_SELECT, 467, PSL_SELECT},
};

// Core operators reachable from PSL text with their scanner codes; EQUAL
// comes first with the code of "=", which the core-to-token direction gives.
constexpr OpCodes kCoreOps[] = {
    {NUMBER, 262, NUMBER},         {NUMBER_REAL, 263, NUMBER_REAL}, {TRUE, 266, TRUE},
    {FALSE, 267, FALSE},           {NUMBER_UNSIGNED_WORD, 268, NUMBER_UNSIGNED_WORD},
    {NUMBER_SIGNED_WORD, 269, NUMBER_SIGNED_WORD},                  {CONS, 278, CONS},
    {CONCATENATION, 279, CONCATENATION},                            {ARRAY, 281, ARRAY},
    {CONTEXT, 282, CONTEXT},       {ATOM, 283, ATOM},               {FAILURE, 284, FAILURE},
    {BOOLEAN, 357, BOOLEAN},       {CASE, 358, CASE},               {DOT, 372, DOT},
    {COMMA, 380, COMMA},           {G, 421, G},                     {F, 424, F},
    {U, 425, U},                   {EG, 427, EG},                   {EX, 428, EX},
    {EF, 429, EF},                 {AG, 430, AG},                   {AX, 431, AX},
    {AF, 432, AF},                 {AU, 433, AU},                   {EU, 434, EU},
    {SETIN, 435, SETIN},           {UNION, 436, UNION},             {COLON, 438, COLON},
    {IMPLIES, 442, IMPLIES},       {IFF, 443, IFF},                 {OR, 444, OR},
    {XOR, 450, XOR},               {XNOR, 451, XNOR},               {AND, 454, AND},
    {EQUAL, 460, EQUAL},           {EQUAL, 456, EQUAL},             {NOTEQUAL, 457, NOTEQUAL},
    {GE, 462, GE},                 {GT, 461, GT},                   {LE, 464, LE},
    {LT, 463, LT},                 {LSHIFT, 465, LSHIFT},           {RSHIFT, 466, RSHIFT},
    {PLUS, 470, PLUS},             {MINUS, 471, MINUS},             {TIMES, 472, TIMES},
    {DIVIDE, 473, DIVIDE},         {MOD, 474, MOD},                 {NOT, 476, NOT},
    {CAST_BOOL, 483, CAST_BOOL},   {WRESIZE, 484, WRESIZE},         {WSIZEOF, 485, WSIZEOF},
    {CAST_TOINT, 486, CAST_TOINT}, {UWCONST, 487, UWCONST},         {BIT_SELECTION, 488, BIT_SELECTION},
    {UMINUS, 489, UMINUS},         {SWCONST, 490, SWCONST},         {CAST_WORD1, 491, CAST_WORD1},
    {CAST_SIGNED, 492, CAST_SIGNED}, {CAST_UNSIGNED, 493, CAST_UNSIGNED}, {EXTEND, 494, EXTEND},
};

// Gives null for a kind that heads no row in either table; the callers turn that into an error.
const OpCodes* find_by_kind(int kind) {
  for (const OpCodes& c : kPslOps)
    if (c.psl == kind) return &c;
  for (const OpCodes& c : kCoreOps)
    if (c.psl == kind) return &c;
  return nullptr;
}

/* The operator of a scanner code: core operators first, so that 279 gives
   CONCATENATION. */
const OpCodes* find_by_token(int token) {
  // Codes 456 and 460 both lead to EQUAL, although EQUAL converts back to 460 only.
  for (const OpCodes& c : kCoreOps)
    if (c.token == token) return &c;
  for (const OpCodes& c : kPslOps)
    if (c.token == token) return &c;
  return nullptr;
}

// Never returns, which lets psl_conv_op use the looked-up row without an else branch.
[[noreturn]] void unsupported_op(VamorEnv* env, PslOp op) {
  StreamMgr_print_error(streams_of(env), "psl_conv_op: operator type not supported \"%d\"\n", op);
  ErrorMgr_internal_error(errmgr_of(env), "Invalid operator.");
}

bool has_type(PslNode_ptr n, int type) { return n != nullptr && n->type == type; }

// Removes a single level: {{a}} becomes {a}. Null and unbraced nodes pass through unchanged.
PslNode_ptr strip_one_brace(PslNode_ptr n) {
  return has_type(n, PSL_SERE_BRACED) ? n->left : n;
}

// The left child of a repetition names its operator and holds the repeated sequence, while the
// count sits on the right of the outer node.
bool is_repeated_over(PslNode_ptr n, int rep) {
  return has_type(n, PSL_SERE_REPEATED) && has_type(n->left, rep);
}

}  // namespace

/* ------------------------------------------------- operator numberings */

PslOp psl_conv_op(VamorEnv* env, int mode, PslOp op) {
  // For example, scanner code 387 gives PSL_EVENTUALLY_S under PSL_CONV_TOK2PSL and F under
  // PSL_CONV_TOK2CORE, and PSL_EVENTUALLY_S gives 387 again under PSL_CONV_PSL2TOK.
  switch (mode) {
    case PSL_CONV_TOK2PSL: {
      const OpCodes* c = find_by_token(op);
      if (c == nullptr) unsupported_op(env, op);
      return c->psl;
    }
    case PSL_CONV_TOK2CORE: {
      const OpCodes* c = find_by_token(op);
      if (c == nullptr) unsupported_op(env, op);
      // The token is known but has no core counterpart, as with 386 for PSL_NEVER.
      if (c->core == -1) ErrorMgr_internal_error(errmgr_of(env), "PSL_OP_CONV: unknown token.\n");
      return c->core;
    }
    case PSL_CONV_PSL2CORE: {
      const OpCodes* c = find_by_kind(op);
      if (c == nullptr) unsupported_op(env, op);
      // May be -1, as for PSL_NEVER, so the caller has to test the result before building a node
      // with it.
      return c->core;
    }
    case PSL_CONV_PSL2PSL:
      // Only validates: a kind found in either table comes back unchanged.
      if (find_by_kind(op) == nullptr) unsupported_op(env, op);
      return op;
    case PSL_CONV_PSL2TOK: {
      const OpCodes* c = find_by_kind(op);
      // Fails for an unknown kind and also for one that has no scanner code, such as
      // PSL_EQUAL_EQUAL.
      if (c == nullptr || c->token == -1) unsupported_op(env, op);
      return c->token;
    }
    default:
      ErrorMgr_internal_error(errmgr_of(env), "PSL_OP_CONV: invalid conversion type.\n");
  }
}

/* ----------------------------------------------------------- children */

PslNode_ptr psl_node_get_left(PslNode_ptr n) { return n->left; }
PslNode_ptr psl_node_get_right(PslNode_ptr n) { return n->right; }
// The setters change the node in place, so everyone holding the same node sees the new child.
void psl_node_set_left(PslNode_ptr n, PslNode_ptr l) { node_set_left(n, l); }
void psl_node_set_right(PslNode_ptr n, PslNode_ptr r) { node_set_right(n, r); }
PslNode_ptr psl_node_get_replicator(PslNode_ptr n) { return n->left; }
PslNode_ptr psl_node_get_replicated_property(PslNode_ptr n) { return n->right; }
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr r) { return r->left; }
// The right child of a replicator is a SETIN node with the range on its left and the value set on
// its right. It is followed without a null test, so the argument should satisfy
// psl_node_is_replicator.
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr r) { return r->right->left; }
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr r) { return r->right->right; }

// Universal replication joins its instances with AND, existential replication with OR. Any other
// kind, null included, ends in the unreachable branch.
PslOp psl_node_get_replicator_join_op(VamorEnv*, PslNode_ptr r) {
  if (has_type(r, PSL_FORALL)) return AND;
  if (has_type(r, PSL_FORANY)) return OR;
  UTILS_UNREACHABLE(kSource);
}

// Condition and first branch share the pair on the left, and the alternative is on the right. The
// case accessors read the same layout, so both need a non-null left child.
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr n) { return n->left->left; }
PslNode_ptr psl_node_get_ite_then(PslNode_ptr n) { return n->left->right; }
PslNode_ptr psl_node_get_ite_else(PslNode_ptr n) { return n->right; }
PslNode_ptr psl_node_case_get_cond(PslNode_ptr n) { return n->left->left; }
PslNode_ptr psl_node_case_get_value(PslNode_ptr n) { return n->left->right; }
PslNode_ptr psl_node_case_get_next(PslNode_ptr n) { return n->right; }
// Both operands hang under the left child, because the right child of the implication marks its
// strength.
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr n) { return n->left->left; }
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr n) { return n->left->right; }
PslNode_ptr psl_node_extended_next_get_property(PslNode_ptr n) { return n->left; }
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr n) {
  // A next operator without count and condition may have no right child; both accessors then
  // answer null.
  return n->right != nullptr ? n->right->left : nullptr;
}
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr n) {
  return n->right != nullptr ? n->right->right : nullptr;
}
// The operator is the kind of the left child, whose own children are the two operands, as
// psl_node_make_sere_compound builds them.
PslOp psl_node_sere_compound_get_op(PslNode_ptr n) { return n->left->type; }
PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr n) { return n->left->left; }
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr n) { return n->left->right; }
// Null for a repetition of nothing, such as a bare [*].
PslNode_ptr psl_node_sere_repeated_get_sere(PslNode_ptr n) { return n->left->left; }
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr n) {
  // A null result means that the repetition has no count.
  return n != nullptr ? n->right : nullptr;
}
PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr n) {
  // Strips every level of braces, so {{a}}[*] yields a; a missing operand stays null.
  PslNode_ptr r = psl_node_sere_repeated_get_sere(n);
  while (has_type(r, PSL_SERE_BRACED)) r = r->left;
  return r;
}
PslNode_ptr psl_node_sere_strip_braces(PslNode_ptr n) {
  // Starts below n without looking at its kind, so n must be non-null and is taken to be a brace
  // itself.
  PslNode_ptr r = n->left;
  while (has_type(r, PSL_SERE_BRACED)) r = r->left;
  return r;
}
PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr n) {
  // Accepts both {a;b} and a;b and gives a for either. The kind is not verified, so test with
  // psl_node_is_sere_concat first.
  return n == nullptr ? nullptr : strip_one_brace(n)->left;
}
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr n) {
  return n == nullptr ? nullptr : strip_one_brace(n)->right;
}
// Fusion has the same two-child layout as concatenation, so the accessors are shared.
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr n) { return psl_node_sere_concat_get_left(n); }
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr n) { return psl_node_sere_concat_get_right(n); }
PslNode_ptr psl_node_cons_get_next(PslNode_ptr n) { return n->right; }
PslNode_ptr psl_node_value_list_get_value(PslNode_ptr n) { return n->left; }
PslNode_ptr psl_node_value_list_get_next(PslNode_ptr n) { return n->right; }
// The integer is stored in the pointer field itself. Only a NUMBER node may be read this way, so
// callers test psl_node_is_number first.
int psl_node_number_get_value(PslNode_ptr n) { return NODE_TO_INT(n->left); }
bool psl_node_number_equal(PslNode_ptr a, PslNode_ptr b) {
  return psl_node_number_get_value(a) == psl_node_number_get_value(b);
}

/* ------------------------------------------------------- constructors */

PslNode_ptr psl_node_new_node(NodeMgr_ptr nm, PslOp type, PslNode_ptr l, PslNode_ptr r) {
  // Goes through NodeMgr_find_node in spite of its name; psl_node_cons_new is the constructor that
  // asks for a new node.
  return NodeMgr_find_node(nm, type, l, r);
}
PslNode_ptr psl_node_cons_new(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b) {
  // For lists that are relinked later, as psl_node_cons_reverse does; psl_node_make_cons is the
  // counterpart that goes through NodeMgr_find_node.
  return NodeMgr_new_node(nm, CONS, a, b);
}
PslNode_ptr psl_node_make_cons(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b) {
  return NodeMgr_find_node(nm, CONS, a, b);
}
PslNode_ptr psl_node_make_number(NodeMgr_ptr nm, int value) {
  // Stores the value in the left field, where psl_node_number_get_value reads it back.
  return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(value), nullptr);
}
PslNode_ptr psl_node_make_true(NodeMgr_ptr nm) { return NodeMgr_find_node(nm, TRUE, nullptr, nullptr); }
PslNode_ptr psl_node_make_false(NodeMgr_ptr nm) { return NodeMgr_find_node(nm, FALSE, nullptr, nullptr); }
PslNode_ptr psl_node_make_context(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b) {
  return NodeMgr_find_node(nm, CONTEXT, a, b);
}
PslNode_ptr psl_node_make_case(NodeMgr_ptr nm, PslNode_ptr c, PslNode_ptr v, PslNode_ptr rest) {
  // The COLON pair on the left is what psl_node_is_case tests for and what the case accessors walk
  // through; rest is the next case in the chain.
  return NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, c, v), rest);
}
PslNode_ptr psl_node_make_colon_pair(NodeMgr_ptr nm, PslOp type, PslNode_ptr a, PslNode_ptr b,
                                     PslNode_ptr c) {
  // The last two values sit at right->left and right->right, the places where the extended-next
  // accessors look for count and condition.
  return NodeMgr_find_node(nm, type, a, NodeMgr_find_node(nm, COLON, b, c));
}
PslNode_ptr psl_node_make_failure(VamorEnv* env, const char* message, int kind) {
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  // The node keeps the string manager's entry and not the pointer passed in.
  node_ptr msg = NODE_PTR(ustring_mgr_string_alloc(strings, message));
  return NodeMgr_find_node(nm, FAILURE, NodeMgr_find_node(nm, COLON, msg, NODE_FROM_INT(kind)), nullptr);
}
PslNode_ptr psl_node_make_sere(NodeMgr_ptr nm, PslNode_ptr r) {
  return NodeMgr_find_node(nm, PSL_SERE_BRACED, r, nullptr);
}
PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b) {
  return NodeMgr_find_node(nm, PSL_SERE_CONCAT, a, b);
}
PslNode_ptr psl_node_make_sere_and(NodeMgr_ptr nm, PslNode_ptr a, PslNode_ptr b) {
  // Uses PSL_LOGICAL_AND, the operator psl_node_is_sere_and looks for; a compound over plain AND
  // would not be recognised by that test.
  return psl_node_make_sere_compound(nm, a, PSL_LOGICAL_AND, b);
}
PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nm, PslNode_ptr a, PslOp op, PslNode_ptr b) {
  // The operator gets a node of its own on the left, and the right child of the compound stays
  // null.
  return NodeMgr_find_node(nm, PSL_SERE_COMPOUND, NodeMgr_find_node(nm, op, a, b), nullptr);
}
PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nm, PslNode_ptr r) {
  // The null right child of the outer node means no count, that is, an unbounded star. Passing a
  // null r gives the form that psl_node_is_sere_star_of_nothing recognises.
  return NodeMgr_find_node(nm, PSL_SERE_REPEATED, NodeMgr_find_node(nm, PSL_REPEAT_STAR, r, nullptr),
                           nullptr);
}
// Relinks the given cells, so use it only on lists whose cells nobody else holds, and continue
// with the returned head.
PslNode_ptr psl_node_cons_reverse(PslNode_ptr list) { return node_list_reverse_in_place(list); }

/* --------------------------------------------------------- type tests */

bool psl_node_is_sere(PslNode_ptr n) {
  // Relies on the kinds from PSL_SERE_BRACED to PSL_SERE_REPEATED staying contiguous; a new
  // sequence kind must be numbered inside that range.
  return n != nullptr && n->type >= PSL_SERE_BRACED && n->type <= PSL_SERE_REPEATED;
}
bool psl_node_is_sere_braced(PslNode_ptr n) { return has_type(n, PSL_SERE_BRACED); }
bool psl_node_is_sere_compound(PslNode_ptr n) { return has_type(n, PSL_SERE_COMPOUND); }
bool psl_node_is_sere_repeated(PslNode_ptr n) { return has_type(n, PSL_SERE_REPEATED); }
// Looks through one brace, so {a;b} passes and {{a;b}} does not. A caller reading the children
// directly has to remove that brace first.
bool psl_node_is_sere_concat(PslNode_ptr n) { return has_type(strip_one_brace(n), PSL_SERE_CONCAT); }
bool psl_node_is_sere_fusion(PslNode_ptr n) { return has_type(strip_one_brace(n), PSL_SERE_FUSION); }
bool psl_node_is_sere_and(PslNode_ptr n) {
  // Does not look through braces, whereas psl_node_is_sere_or strips all of them.
  return has_type(n, PSL_SERE_COMPOUND) && has_type(n->left, PSL_LOGICAL_AND);
}
bool psl_node_is_sere_or(PslNode_ptr n) {
  while (has_type(n, PSL_SERE_BRACED)) n = n->left;
  // Only OR matches here; a compound over PSL_LOGICAL_OR does not.
  return has_type(n, PSL_SERE_COMPOUND) && has_type(n->left, OR);
}
// True for a[*] and for a[*3] alike; psl_node_is_sere_star_count tells them apart.
bool psl_node_is_sere_star(PslNode_ptr n) { return is_repeated_over(n, PSL_REPEAT_STAR); }
bool psl_node_is_sere_repeat_equal(PslNode_ptr n) { return is_repeated_over(n, PSL_REPEAT_EQUAL); }
bool psl_node_is_sere_repeat_goto(PslNode_ptr n) { return is_repeated_over(n, PSL_REPEAT_GOTO); }
bool psl_node_is_sere_repeat_plus(PslNode_ptr n) { return is_repeated_over(n, PSL_REPEAT_PLUS); }
bool psl_node_is_sere_star_count(PslNode_ptr n) { return psl_node_is_sere_star(n) && n->right != nullptr; }
bool psl_node_is_sere_star_zero(PslNode_ptr n) {
  // The kind is tested before the value is read, so a count that is not a literal number is never
  // taken for zero.
  return psl_node_is_sere_star_count(n) && has_type(n->right, NUMBER) && psl_node_number_get_value(n->right) == 0;
}
bool psl_node_is_sere_star_of_nothing(PslNode_ptr n) {
  // The star test has already shown that the left child exists, so its own left child can be read.
  return psl_node_is_sere_star(n) && n->left->left == nullptr;
}
bool psl_node_is_sere_plus_of_nothing(PslNode_ptr n) {
  return psl_node_is_sere_repeat_plus(n) && n->left->left == nullptr;
}
bool psl_node_is_suffix_implication(PslNode_ptr n) {
  return has_type(n, PSL_SUFFIX_IMPL) || has_type(n, PSL_SUFFIX_IMPL_NEXT);
}
bool psl_node_is_strong_suffix_implication(PslNode_ptr n) {
  // The right child carries the strength: a NOT node marks the strong form and null the weak one.
  // Any other right child satisfies neither test.
  return psl_node_is_suffix_implication(n) && has_type(n->right, NOT);
}
bool psl_node_is_weak_suffix_implication(PslNode_ptr n) {
  return psl_node_is_suffix_implication(n) && n->right == nullptr;
}
bool psl_node_is_extended_next(PslNode_ptr n) {
  // Relies on the next kinds being contiguous from PSL_NEXT_EVENT_A_S to PSL_NEXT; PSL_X_S and
  // PSL_X lie outside that range and are named singly.
  return n != nullptr && ((n->type >= PSL_NEXT_EVENT_A_S && n->type <= PSL_NEXT) || n->type == PSL_X_S ||
                          n->type == PSL_X);
}
bool psl_node_is_replicated(PslNode_ptr n) { return has_type(n, PSL_REPLICATED); }
bool psl_node_is_replicator(PslNode_ptr n) {
  // The SETIN test ensures the right child that the range and value set accessors follow.
  return (has_type(n, PSL_FORALL) || has_type(n, PSL_FORANY)) && has_type(n->right, SETIN);
}
bool psl_node_is_range(PslNode_ptr n) { return has_type(n, PSL_RANGE); }
bool psl_node_is_conditional(PslNode_ptr n) { return has_type(n, PSL_CONDITIONAL); }
bool psl_node_is_case(PslNode_ptr n) { return has_type(n, CASE) && has_type(n->left, COLON); }
bool psl_node_is_number(PslNode_ptr n) { return has_type(n, NUMBER); }
bool psl_node_is_true(PslNode_ptr n) { return has_type(n, TRUE); }
bool psl_node_is_false(PslNode_ptr n) { return has_type(n, FALSE); }
bool psl_node_is_cons(PslNode_ptr n) { return has_type(n, CONS); }
bool psl_node_is_boolean_type(PslNode_ptr n) { return has_type(n, BOOLEAN); }
bool psl_node_is_infinite(PslNode_ptr n) { return has_type(n, PSL_INFINITY); }
bool psl_node_is_word_number(PslNode_ptr n) {
  return has_type(n, NUMBER_UNSIGNED_WORD) || has_type(n, NUMBER_SIGNED_WORD);
}
// Judges the top node only; what stands inside a DOT or ARRAY is not checked.
bool psl_node_is_id(PslNode_ptr n) { return has_type(n, ATOM) || has_type(n, DOT) || has_type(n, ARRAY); }
bool psl_node_is_leaf(PslNode_ptr n) {
  // Null counts as a leaf, which ends the recursive walks over sequences at a missing child.
  if (n == nullptr) return true;
  switch (n->type) {
    // DOT and ARRAY are not leaves although psl_node_is_id accepts them, and BOOLEAN is not one
    // either.
    case FAILURE: case FALSE: case TRUE: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

/* ---------------------------------------- identifiers and value sets */

bool psl_node_is_id_equal(VamorEnv* env, PslNode_ptr a, PslNode_ptr b) {
  // Two missing parts are equal, a missing and a present one are not. This also covers a DOT with
  // a null left side, the form used for the main context.
  if (a == nullptr || b == nullptr) return a == b;
  if (a->type != b->type) return false;
  switch (a->type) {
    case ATOM:
      // Compares the addresses of the names and not their characters, so equal names match only
      // when they share one stored string.
      return a->left == b->left;
    case NUMBER:
      return psl_node_number_equal(a, b);
    case ARRAY:
      // The index is compared by the same rules: a[1] and a[2] agree on a, then differ on the
      // NUMBER. Two indexes of the same unsupported kind, such as two sums, reach the default
      // branch and stop.
      return psl_node_is_id_equal(env, a->left, b->left) && psl_node_is_id_equal(env, a->right, b->right);
    case DOT:
      if (!psl_node_is_id_equal(env, a->left, b->left)) return false;
      if (a->right == nullptr || b->right == nullptr) return a->right == b->right;
      return psl_node_is_id_equal(env, a->right, b->right);
    default:
      StreamMgr_print_error(streams_of(env), "psl_node_is_id_equal: operator type not supported \"%d\"\n",
                            a->type);
      UTILS_UNREACHABLE(kSource);
  }
}

PslNode_ptr psl_node_context_to_main_context(VamorEnv* env, PslNode_ptr context) {
  // Ends the walk at a path that is already rooted, so DOT(null, a) keeps its shape.
  if (context == nullptr) return nullptr;
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  switch (context->type) {
    case ATOM:
      // The leftmost name is put under a DOT with an empty left side, which stands for the main
      // context.
      return NodeMgr_find_node(nm, DOT, nullptr, context);
    case DOT:
    case ARRAY:
      // Only the left spine is rebuilt, while members and indexes on the right are kept: DOT(a, b)
      // becomes DOT(DOT(null, a), b).
      return NodeMgr_find_node(nm, context->type, psl_node_context_to_main_context(env, context->left),
                               context->right);
    default:
      StreamMgr_print_error(streams_of(env), "psl_node_context_to_mainc_ontext: undefined token \"%d\"\n",
                            context->type);
      UTILS_UNREACHABLE(kSource);
  }
}

PslNode_ptr psl_node_get_replicator_normalized_value_set(VamorEnv* env, PslNode_ptr rep) {
  NodeMgr_ptr nm = node_env_get_node_mgr(env);
  ErrorMgr* errmgr = errmgr_of(env);
  // Only value sets are expanded; a replicator whose identifier has a range is reported as
  // unsupported.
  if (psl_node_get_replicator_range(rep) != nullptr) {
    StreamMgr_print_error(streams_of(env),
                          "psl_node_get_replicator_normalized_value_set: Replicator range not yet handled.\n");
    ErrorMgr_error_psl_not_supported(errmgr);
  }
  PslNode_ptr set = psl_node_get_replicator_value_set(rep);
  // The type may stand alone in place of a list, so it is caught before the loop, which expects
  // CONS cells. The result is FALSE, then TRUE.
  if (psl_node_is_boolean_type(set))
    return psl_node_cons_new(nm, psl_node_make_false(nm), psl_node_cons_new(nm, psl_node_make_true(nm), nullptr));
  PslNode_ptr result = nullptr;
  // Each value is put in front of the result, so the list grows backwards until the final
  // reversal. Duplicates are kept: 1 followed by 1:2 yields 1, 1, 2.
  for (PslNode_ptr l = set; l != nullptr; l = l->right) {
    PslNode_ptr v = l->left;
    switch (v->type) {
      case ATOM:
      case NUMBER:
      case DOT:
        result = psl_node_cons_new(nm, v, result);
        break;
      case BOOLEAN:
        // TRUE goes in first and therefore comes out first after the reversal: a list of 3 and
        // boolean gives 3, TRUE, FALSE, the opposite order to a bare boolean type.
        result = psl_node_cons_new(nm, psl_node_make_true(nm), result);
        result = psl_node_cons_new(nm, psl_node_make_false(nm), result);
        break;
      case PSL_RANGE: {
        // Both bounds must be literals, because the value accessor would read any other node's
        // left pointer as an integer.
        if (!psl_node_is_number(v->left) || !psl_node_is_number(v->right)) ErrorMgr_error_psl_next_index(errmgr);
        const int low = psl_node_number_get_value(v->left);
        const int high = psl_node_number_get_value(v->right);
        // Equal bounds are valid and give one value: 2:2 expands to 2.
        if (high < low) {
          StreamMgr_print_error(streams_of(env), "Error in: ");
          // the range in the PSL printer's form
          StreamMgr_print_error(streams_of(env), "%d:%d\n", low, high);
          ErrorMgr_error_invalid_numeric_value(errmgr, high, "Range with high bound greater than low bound.");
        }
        // The counter is wider than int so that the loop still ends when high is the largest int,
        // where an int counter would overflow. The range 1:3 adds 1, 2 and 3, one cell each.
        for (long long i = low; i <= high; ++i)
          result = psl_node_cons_new(nm, psl_node_make_number(nm, static_cast<int>(i)), result);
        break;
      }
      default:
        StreamMgr_print_error(streams_of(env),
                              "psl_node_get_replicator_normalized_value_set: expression not supported \"%d\"\n",
                              v->type);
        UTILS_UNREACHABLE(kSource);
    }
  }
  // Restores the order of the source. Reversing in place disturbs no other list, since the loop
  // made every one of these cells with psl_node_cons_new.
  return psl_node_cons_reverse(result);
}
