%{
// Grammar of quantifier-elimination problem files: variable sections,
// predicates and mirrors, then ABSTRACT and one formula that may hold
// existential quantifiers. Lists built by left recursion hold their
// elements last first.
#include "addons/qe/parser/aprobParserInt.h"
#include "addons/qe/qe_nodes.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"

#define YYMAXDEPTH 10000
#define YYINITDEPTH 200
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {parser_aprob_}
%define api.pure full
%define parse.error simple
/* "-" and "!" before a primary followed by "." or "[": the selection binds
   tighter (shift), as in -a.b = -(a.b). */
%expect 4

%union {
  node_ptr node;
  int lineno;
}

%code {
int parser_aprob_lex(PARSER_APROB_STYPE* lvalp);

namespace {
inline NodeMgr_ptr nm() { return parser_aprob_node_mgr(); }
inline node_ptr lined(int type, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nm(), type, l, r, line);
}
inline node_ptr fresh(int type, node_ptr l, node_ptr r) { return lined(type, l, r, parser_aprob_lineno); }
inline node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(nm(), a, b); }
inline int kind_of(node_ptr n) { return n == nullptr ? 0 : node_get_type(n); }
bool is_selectable(node_ptr n) {
  const int t = kind_of(n);
  return t == DOT || t == ATOM || t == ARRAY || t == SELF;
}
}  // namespace

/* The operand of "." and "[" must name something. */
#define SELECT(result, type, operand, right, line, message)        \
  do {                                                             \
    if (!is_selectable(operand)) {                                 \
      parser_aprob_error_at((line), (message));                    \
      YYABORT;                                                     \
    }                                                              \
    (result) = lined((type), (operand), (right), (line));          \
  } while (0)
}

%token <lineno> TOK_ABSTRACT TOK_VAR TOK_PRED TOK_MIRROR TOK_ARRAY TOK_BOOL TOK_OF TOK_BOOLEAN TOK_INTEGER
%token <lineno> TOK_REAL TOK_WORD1 TOK_WORD TOK_SIGNED TOK_UNSIGNED TOK_EXTEND TOK_EXISTS TOK_LP TOK_RP
%token <lineno> TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_CASE TOK_ESAC TOK_EQDEF TOK_PLUS TOK_MINUS TOK_TIMES
%token <lineno> TOK_DIVIDE TOK_MOD TOK_LSHIFT TOK_RSHIFT TOK_LROTATE TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL
%token <lineno> TOK_LE TOK_GE TOK_LT TOK_GT TOK_NEXT TOK_SELF TOK_UNION TOK_SETIN TOK_TWODOTS TOK_DOT
%token <lineno> TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_XOR TOK_XNOR TOK_NOT TOK_COMMA TOK_COLON TOK_SEMI
%token <lineno> TOK_CONCATENATION TOK_READ TOK_WRITE TOK_FLOOR
%token <node> TOK_FALSEEXP TOK_TRUEEXP TOK_NUMBER_WORD TOK_NUMBER_FRAC TOK_NUMBER_EXP TOK_NUMBER_REAL
%token <node> TOK_NUMBER TOK_ATOM

%type <node> var_sections var_section var_decls var_decl pred_decls pred_decl mirror_decls mirror_decl
%type <node> type enum_values enum_value dotted_name decl_name pred_name natural signed_number range
%type <node> constant primary case_branches case_branch concat_expr product_expr sum_expr shift_expr
%type <node> set_expr set_elements union_expr in_expr compare_expr literal_expr quantified_expr and_expr
%type <node> or_expr iff_expr expr formula qvar_list qvar

%start problem

%%

problem
  : var_sections pred_decls mirror_decls TOK_ABSTRACT formula TOK_SEMI
      { *parser_aprob_result = cons($1, cons($2, cons($3, $5))); }
  ;

var_sections
  : %empty                      { $$ = nullptr; }
  | var_sections var_section    { $$ = cons($2, $1); }
  ;

var_section
  : TOK_VAR                     { $$ = lined(VAR, nullptr, nullptr, $1); }
  | TOK_VAR var_decls           { $$ = lined(VAR, $2, nullptr, $1); }
  ;

var_decls
  : var_decl                    { $$ = cons($1, nullptr); }
  | var_decls var_decl          { $$ = cons($2, $1); }
  ;

var_decl
  : decl_name TOK_COLON type TOK_SEMI   { $$ = lined(COLON, $1, $3, $2); }
  ;

pred_decls
  : %empty                      { $$ = nullptr; }
  | pred_decls pred_decl        { $$ = cons($2, $1); }
  ;

pred_decl
  : TOK_PRED formula TOK_SEMI
      { $$ = lined(PRED, lined(EQDEF, parser_aprob_printed_name($2), $2, $1), fresh(NUMBER, NODE_FROM_INT(0), nullptr), $1); }
  | TOK_PRED TOK_LT pred_name TOK_GT TOK_EQDEF formula TOK_SEMI
      { $$ = lined(PRED, lined(EQDEF, $3, $6, $5), fresh(NUMBER, NODE_FROM_INT(0), nullptr), $1); }
  ;

mirror_decls
  : %empty                      { $$ = nullptr; }
  | mirror_decls mirror_decl    { $$ = cons($2, $1); }
  ;

mirror_decl
  : TOK_MIRROR decl_name TOK_SEMI   { $$ = lined(MIRROR, $2, nullptr, $1); }
  ;

type
  : TOK_BOOLEAN                 { $$ = fresh(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER                 { $$ = fresh(INT, nullptr, nullptr); }
  | TOK_REAL                    { $$ = fresh(REAL, nullptr, nullptr); }
  | TOK_WORD TOK_LB formula TOK_RB                  { $$ = lined(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB formula TOK_RB     { $$ = lined(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB formula TOK_RB       { $$ = lined(SIGNED_WORD, $4, nullptr, $1); }
  | range
  | TOK_LCB enum_values TOK_RCB                     { $$ = lined(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB formula TOK_RB TOK_OF TOK_WORD TOK_LB formula TOK_RB
      { $$ = lined(WORDARRAY, $4, $9, $1); }
  | TOK_ARRAY range TOK_OF type { $$ = lined(ARRAY, $2, $4, $1); }
  ;

enum_values
  : enum_value                          { $$ = cons(NodeMgr_share_node(nm(), $1), nullptr); }
  | enum_values TOK_COMMA enum_value    { $$ = cons(NodeMgr_share_node(nm(), $3), $1); }
  ;

enum_value
  : dotted_name
  | signed_number
  | TOK_FALSEEXP
  | TOK_TRUEEXP
  ;

dotted_name
  : TOK_ATOM
  | dotted_name TOK_DOT TOK_ATOM        { $$ = lined(DOT, $1, $3, $2); }
  ;

decl_name
  : TOK_ATOM
  | decl_name TOK_DOT TOK_ATOM                  { $$ = fresh(DOT, $1, $3); }
  | decl_name TOK_DOT TOK_NUMBER                { $$ = fresh(DOT, $1, $3); }
  | decl_name TOK_LB signed_number TOK_RB       { $$ = fresh(ARRAY, $1, $3); }
  ;

pred_name
  : TOK_ATOM
  | TOK_SELF                                    { $$ = fresh(SELF, nullptr, nullptr); }
  | pred_name TOK_DOT TOK_ATOM                  { $$ = fresh(DOT, $1, $3); }
  | pred_name TOK_DOT TOK_NUMBER                { $$ = fresh(DOT, $1, $3); }
  | pred_name TOK_LB formula TOK_RB             { $$ = fresh(ARRAY, $1, $3); }
  ;

natural
  : TOK_NUMBER
  | TOK_PLUS TOK_NUMBER                         { $$ = $2; }
  ;

signed_number
  : natural
  | TOK_MINUS TOK_NUMBER
      { node_set_left($2, NODE_FROM_INT(-NODE_TO_INT(car($2)))); $$ = $2; }
  ;

range
  : signed_number TOK_TWODOTS signed_number     { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

constant
  : TOK_FALSEEXP
  | TOK_TRUEEXP
  | natural
  | TOK_NUMBER_WORD
  | TOK_NUMBER_FRAC
  | TOK_NUMBER_REAL
  | TOK_NUMBER_EXP
  ;

primary
  : constant
  | TOK_MINUS primary                           { $$ = lined(UMINUS, $2, nullptr, $1); }
  | TOK_ATOM
  | TOK_SELF                                    { $$ = fresh(SELF, nullptr, nullptr); }
  | primary TOK_DOT TOK_ATOM                    { SELECT($$, DOT, $1, $3, $2, "incorrect DOT expression"); }
  | primary TOK_DOT TOK_NUMBER                  { SELECT($$, DOT, $1, $3, $2, "incorrect DOT expression"); }
  | primary TOK_LB formula TOK_RB               { SELECT($$, ARRAY, $1, $3, $2, "incorrect ARRAY expression"); }
  | primary TOK_LB formula TOK_COLON formula TOK_RB
      { $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2); }
  | TOK_LP expr TOK_RP                          { $$ = $2; }
  | TOK_NOT primary                             { $$ = lined(NOT, $2, nullptr, $1); }
  | TOK_BOOL TOK_LP expr TOK_RP                 { $$ = lined(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP                { $$ = lined(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP expr TOK_RP                 { $$ = lined(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP               { $$ = lined(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP             { $$ = lined(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_CASE case_branches TOK_ESAC             { $$ = $2; }
  | TOK_READ TOK_LP formula TOK_COMMA formula TOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | TOK_WRITE TOK_LP formula TOK_COMMA formula TOK_COMMA formula TOK_RP
      { $$ = lined(WAWRITE, $3, lined(WAWRITE, $5, $7, $1), $1); }
  | TOK_FLOOR TOK_LP expr TOK_RP                { $$ = lined(FLOOR, $3, nullptr, $1); }
  ;

case_branches
  : case_branch
      { $$ = fresh(CASE, $1, ErrorMgr_failure_make(parser_aprob_errmgr(), "case conditions are not exhaustive",
                                                     FAILURE_CASE_NOT_EXHAUSTIVE, parser_aprob_lineno)); }
  | case_branch case_branches                   { $$ = fresh(CASE, $1, $2); }
  ;

case_branch
  : expr TOK_COLON expr TOK_SEMI                { $$ = lined(COLON, $1, $3, $2); }
  ;

concat_expr
  : primary
  | concat_expr TOK_CONCATENATION primary       { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;

product_expr
  : concat_expr
  | product_expr TOK_TIMES concat_expr          { $$ = lined(TIMES, $1, $3, $2); }
  | product_expr TOK_DIVIDE concat_expr         { $$ = lined(DIVIDE, $1, $3, $2); }
  | product_expr TOK_MOD concat_expr            { $$ = lined(MOD, $1, $3, $2); }
  ;

sum_expr
  : product_expr
  | sum_expr TOK_PLUS product_expr              { $$ = lined(PLUS, $1, $3, $2); }
  | sum_expr TOK_MINUS product_expr             { $$ = lined(MINUS, $1, $3, $2); }
  ;

shift_expr
  : sum_expr
  | shift_expr TOK_LSHIFT sum_expr              { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift_expr TOK_RSHIFT sum_expr              { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

set_expr
  : shift_expr
  | range
  | TOK_LCB set_elements TOK_RCB                { $$ = $2; }
  ;

set_elements
  : expr
  | set_elements TOK_COMMA expr                 { $$ = lined(UNION, $1, $3, $2); }
  ;

union_expr
  : set_expr
  | union_expr TOK_UNION set_expr               { $$ = lined(UNION, $1, $3, $2); }
  ;

in_expr
  : union_expr
  | in_expr TOK_SETIN union_expr                { $$ = lined(SETIN, $1, $3, $2); }
  ;

compare_expr
  : in_expr
  | compare_expr TOK_EQUAL in_expr              { $$ = lined(EQUAL, $1, $3, $2); }
  | compare_expr TOK_NOTEQUAL in_expr           { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | compare_expr TOK_LT in_expr                 { $$ = lined(LT, $1, $3, $2); }
  | compare_expr TOK_GT in_expr                 { $$ = lined(GT, $1, $3, $2); }
  | compare_expr TOK_LE in_expr                 { $$ = lined(LE, $1, $3, $2); }
  | compare_expr TOK_GE in_expr                 { $$ = lined(GE, $1, $3, $2); }
  ;

literal_expr
  : compare_expr
  | quantified_expr
  ;

quantified_expr
  : TOK_EXISTS qvar_list TOK_COLON literal_expr { $$ = lined(QE_EXISTS, $2, $4, $1); }
  | TOK_NOT quantified_expr                     { $$ = lined(NOT, $2, nullptr, $1); }
  ;

and_expr
  : literal_expr
  | and_expr TOK_AND literal_expr               { $$ = lined(AND, $1, $3, $2); }
  ;

or_expr
  : and_expr
  | or_expr TOK_OR and_expr                     { $$ = lined(OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr                    { $$ = lined(XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr                   { $$ = lined(XNOR, $1, $3, $2); }
  ;

iff_expr
  : or_expr
  | iff_expr TOK_IFF or_expr                    { $$ = lined(IFF, $1, $3, $2); }
  ;

expr
  : iff_expr
  | iff_expr TOK_IMPLIES expr                   { $$ = lined(IMPLIES, $1, $3, $2); }
  ;

formula
  : expr
  ;

qvar_list
  : qvar                                        { $$ = cons($1, nullptr); }
  | qvar TOK_COMMA qvar_list                    { $$ = cons($1, $3); }
  ;

qvar
  : decl_name
  | TOK_NEXT TOK_LP decl_name TOK_RP            { $$ = lined(NEXT, $3, nullptr, $1); }
  ;

%%
