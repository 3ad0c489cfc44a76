%{
// Grammar of the hybrid model language: model files (modules with hybrid
// sections), commands (one constraint, property or identifier behind a
// marker keyword) and bare expressions. Lists built by left recursion hold
// their elements last first unless noted; the compiler relies on the shapes.
#include <cstdio>
#include <cstdlib>

#include "addons/korlix/parser/korlixParserInt.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/nesting.h"

/* The parser's stack holds a state per open level of nesting: bounded by
   what the walkers behind the reader can recurse through (the reader's
   error routine names the limit). */
#define YYMAXDEPTH (static_cast<long>(Utils_expression_nesting_limit()))
#define YYINITDEPTH 200
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {korlix_yy}
%define api.pure full
%define lr.type ielr
%define parse.error simple
/* "-" and "!" before a primary followed by "." or "[": the selection binds
   tighter (shift), as in -a.b = -(a.b). */
%expect 4

%union {
  node_ptr node;
  int lineno;
}

%code {
int korlix_yylex(KORLIX_YYSTYPE* lvalp);

namespace {
inline NodeMgr_ptr nm() { return korlix_parser_node_mgr(); }
/* A fresh node with the given line. */
inline node_ptr lined(int type, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nm(), type, l, r, line);
}
/* A fresh node stamped with the scanner's current line. */
inline node_ptr fresh(int type, node_ptr l, node_ptr r) { return lined(type, l, r, korlix_yylineno); }
inline node_ptr shared(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm(), type, l, r); }
inline node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(nm(), a, b); }
inline node_ptr share(node_ptr n) { return NodeMgr_share_node(nm(), n); }
inline int kind_of(node_ptr n) { return n == nullptr ? 0 : node_get_type(n); }
/* The left part of a "." selection. */
bool is_dot_operand(node_ptr n) {
  const int t = kind_of(n);
  return t == ARRAY || t == SELF || t == ATOM || t == DOT || t == EVENT;
}
/* The left part of an index: the same, or next() of a name. */
bool is_index_operand(node_ptr n) {
  if (is_dot_operand(n)) return true;
  if (kind_of(n) != NEXT) return false;
  const int t = kind_of(car(n));
  return t == ARRAY || t == SELF || t == ATOM || t == DOT;
}
}  // namespace

#define CHECK_KIND(result, expr, kind) \
  do { if (!korlix_check_expression_kind((expr), (kind))) YYABORT; (result) = (expr); } while (0)
}

%token <lineno> TOK_MODULE TOK_PROCESS TOK_ISA TOK_VAR TOK_FROZENVAR TOK_IVAR TOK_DEFINE TOK_MDEFINE
%token <lineno> TOK_ASSIGN TOK_CONSTANTS TOK_SMALLINIT TOK_NEXT TOK_SELF
%token <lineno> TOK_INIT TOK_TRANS TOK_INVAR TOK_FAIRNESS TOK_JUSTICE TOK_COMPASSION TOK_CONSTRAINT
%token <lineno> TOK_FLOW TOK_URGENT TOK_EXPLICIT_FLOW TOK_DER TOK_EVENT TOK_EVENTS TOK_SYNC TOK_WEAK
%token <lineno> TOK_CONDITION TOK_CAN_DO TOK_GLOBAL_TIME_EVENT TOK_DELTA
%token <lineno> TOK_SPEC TOK_CTLSPEC TOK_LTLSPEC TOK_COMPUTE TOK_INVARSPEC TOK_NAME TOK_INCONTEXT
%token <lineno> TOK_SIMPWFF TOK_CTLWFF TOK_LTLWFF TOK_COMPWFF TOK_COMPID TOK_PREDSLIST
%token <lineno> TOK_PRED TOK_MIRROR
%token <lineno> TOK_GAME TOK_PLAYER_1 TOK_PLAYER_2 TOK_REACHTARGET TOK_AVOIDTARGET TOK_REACHDEADLOCK
%token <lineno> TOK_AVOIDDEADLOCK TOK_BUCHIGAME TOK_GENREACTIVITY
%token <lineno> TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_CONTINUOUS TOK_WORD TOK_SIGNED TOK_UNSIGNED
%token <lineno> TOK_ARRAY TOK_OF
%token <lineno> TOK_SIN TOK_COS TOK_EXP TOK_BOOL TOK_WORD1 TOK_EXTEND TOK_RESIZE TOK_UWCONST
%token <lineno> TOK_SWCONST TOK_SIZEOF TOK_TOINT TOK_FLOOR TOK_WAREAD TOK_WAWRITE TOK_CASE TOK_ESAC
%token <lineno> TOK_EX TOK_AX TOK_EF TOK_AF TOK_EG TOK_AG TOK_EE TOK_AA TOK_BUNTIL TOK_EBF TOK_ABF
%token <lineno> TOK_EBG TOK_ABG TOK_MMIN TOK_MMAX
%token <lineno> TOK_OP_NEXT TOK_OP_PREC TOK_OP_NOTPRECNOT TOK_OP_GLOBAL TOK_OP_HISTORICAL
%token <lineno> TOK_OP_FUTURE TOK_OP_ONCE TOK_UNTIL TOK_SINCE TOK_RELEASES TOK_TRIGGERED
%token <lineno> TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_MOD TOK_LSHIFT TOK_RSHIFT TOK_LROTATE
%token <lineno> TOK_RROTATE TOK_CONCATENATION TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE
%token <lineno> TOK_SETIN TOK_UNION TOK_TWODOTS TOK_NOT TOK_AND TOK_OR TOK_XOR TOK_XNOR TOK_IMPLIES
%token <lineno> TOK_IFF TOK_QUESTIONMARK TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF
%token <lineno> TOK_COLON TOK_SEMI TOK_COMMA TOK_DOT
%token <node> TOK_FALSEEXP TOK_TRUEEXP TOK_NUMBER_WORD TOK_NUMBER_FRAC TOK_NUMBER_EXP
%token <node> TOK_NUMBER_REAL TOK_NUMBER TOK_ATOM

%type <node> module_list module module_header parameter_list module_body module_element
%type <node> command command_body
%type <node> integer_literal signed_integer integer_range range constant primary variable_reference
%type <node> case_body case_branch concatenation product sum shift set_operand set_list union_expr
%type <node> in_expr relation ctl_basic ctl_unary ctl_and ctl_or ctl_iff ctl_implies
%type <node> ltl_basic ltl_unary ltl_until ltl_and ltl_or conditional ltl_iff ltl_implies expression
%type <node> simple_expression next_expression ctl_expression ltl_expression flow_expression
%type <node> define_expression compute_expression simple_expression_list next_expression_list
%type <node> type scalar_list scalar_value dotted_name var_type module_type
%type <node> declared_name var_decls frozen_decls ivar_decls define_decls mdefine_decls
%type <node> array_define array_define_list expression_list assignments assignment constants_list
%type <node> predicate predicate_list sync_section events_clause weak_section can_do_clause
%type <node> can_do_tuple condition_clause event_names
%type <node> invarspec_body ctlspec_body ltlspec_body compute_body context_name

%start begin

%%

begin
  : model_mode_check module_list { korlix_parsed_tree = $2; }
  | command_mode_check command { korlix_parsed_tree = $2; }
  | expression_mode_check ltl_expression { korlix_parsed_tree = $2; }
  ;

model_mode_check
  : %empty {
      if (korlix_parse_mode != KORLIX_PARSE_MODEL) {
        korlix_yyerror("unexpected MODULE definition encountered during parsing");
        YYABORT;
      }
    }
  ;
command_mode_check
  : %empty {
      if (korlix_parse_mode != KORLIX_PARSE_COMMAND) {
        korlix_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;
expression_mode_check
  : %empty {
      if (korlix_parse_mode != KORLIX_PARSE_EXPRESSION) {
        korlix_yyerror("unexpected expression encountered during parsing");
        YYABORT;
      }
    }
  ;

/* ------------------------------------------------------------ constants */

integer_literal
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  ;
signed_integer
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = $2; node_set_left($$, NODE_FROM_INT(-NODE_TO_INT(car($$)))); }
  ;
integer_range
  : signed_integer TOK_TWODOTS signed_integer { $$ = lined(TWODOTS, $1, $3, $2); }
  ;
range
  : shift TOK_TWODOTS shift { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

constant
  : TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  | TOK_UWCONST TOK_LP simple_expression TOK_COMMA shift TOK_RP { $$ = lined(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP simple_expression TOK_COMMA shift TOK_RP { $$ = lined(SWCONST, $3, $5, $1); }
  | TOK_SIZEOF TOK_LP next_expression TOK_RP { $$ = lined(WSIZEOF, $3, nullptr, $1); }
  | TOK_TOINT TOK_LP next_expression TOK_RP { $$ = lined(CAST_TOINT, $3, nullptr, $1); }
  | integer_literal { $$ = $1; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  ;

/* ---------------------------------------------------------- primaries */

primary
  : constant { $$ = $1; }
  | TOK_MINUS primary { $$ = lined(UMINUS, $2, nullptr, $1); }
  | TOK_SIN TOK_LP next_expression_list TOK_RP { $$ = lined(NFUNCTION, korlix_atom("sin"), $3, $1); }
  | TOK_COS TOK_LP next_expression_list TOK_RP { $$ = lined(NFUNCTION, korlix_atom("cos"), $3, $1); }
  | TOK_EXP TOK_LP next_expression_list TOK_RP { $$ = lined(NFUNCTION, korlix_atom("exp"), $3, $1); }
  | TOK_EVENT { $$ = korlix_atom("EVENT"); }
  | TOK_GLOBAL_TIME_EVENT { $$ = korlix_atom("global_time_event"); }
  | TOK_DELTA { $$ = korlix_atom("delta"); }
  | TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = fresh(SELF, nullptr, nullptr); }
  | primary TOK_DOT TOK_ATOM {
      if (!is_dot_operand($1)) { korlix_yyerror_lined("incorrect DOT expression"); YYABORT; }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary TOK_DOT TOK_EVENT {
      if (!is_dot_operand($1)) { korlix_yyerror_lined("incorrect DOT expression"); YYABORT; }
      $$ = lined(DOT, $1, korlix_atom("EVENT"), $2);
    }
  | primary TOK_DOT TOK_NUMBER {
      if (!is_dot_operand($1)) { korlix_yyerror_lined("incorrect DOT expression"); YYABORT; }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary TOK_LB next_expression TOK_RB {
      if (!is_index_operand($1)) { korlix_yyerror_lined("incorrect ARRAY expression"); YYABORT; }
      $$ = lined(ARRAY, $1, $3, $2);
    }
  | primary TOK_LB simple_expression TOK_COLON simple_expression TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | TOK_LP expression TOK_RP { $$ = $2; }
  | TOK_NOT primary { $$ = lined(NOT, $2, nullptr, $1); }
  | TOK_BOOL TOK_LP expression TOK_RP { $$ = lined(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP expression TOK_RP { $$ = lined(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP expression TOK_RP { $$ = lined(NEXT, $3, nullptr, $1); }
  | TOK_DER TOK_LP variable_reference TOK_RP { $$ = lined(DER, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP expression TOK_RP { $$ = lined(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP expression TOK_RP { $$ = lined(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP expression TOK_COMMA expression TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_RESIZE TOK_LP expression TOK_COMMA expression TOK_RP { $$ = lined(WRESIZE, $3, $5, $1); }
  | TOK_CASE case_body TOK_ESAC { $$ = $2; }
  | TOK_WAREAD TOK_LP simple_expression TOK_COMMA simple_expression TOK_RP {
      $$ = lined(WAREAD, $3, $5, $1);
    }
  | TOK_WAWRITE TOK_LP simple_expression TOK_COMMA simple_expression TOK_COMMA simple_expression TOK_RP {
      $$ = lined(WAWRITE, $3, fresh(WAWRITE, $5, $7), $2);
    }
  | TOK_FLOOR TOK_LP expression TOK_RP { $$ = lined(FLOOR, $3, nullptr, $1); }
  ;

variable_reference
  : TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = fresh(SELF, nullptr, nullptr); }
  | variable_reference TOK_DOT TOK_ATOM { $$ = fresh(DOT, $1, $3); }
  | variable_reference TOK_DOT TOK_NUMBER { $$ = fresh(DOT, $1, $3); }
  | variable_reference TOK_LB simple_expression TOK_RB { $$ = fresh(ARRAY, $1, $3); }
  ;

case_body
  : case_branch {
      $$ = fresh(CASE, $1, ErrorMgr_failure_make(korlix_parser_errmgr(), "case conditions are not exhaustive",
                                                 FAILURE_CASE_NOT_EXHAUSTIVE, korlix_yylineno));
    }
  | case_branch case_body { $$ = fresh(CASE, $1, $2); }
  ;
case_branch
  : expression TOK_COLON expression TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

/* ------------------------------------------- arithmetic, sets, relations */

concatenation
  : primary { $$ = $1; }
  | concatenation TOK_CONCATENATION primary { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
product
  : concatenation { $$ = $1; }
  | product TOK_TIMES concatenation { $$ = lined(TIMES, $1, $3, $2); }
  | product TOK_DIVIDE concatenation { $$ = lined(DIVIDE, $1, $3, $2); }
  | product TOK_MOD concatenation { $$ = lined(MOD, $1, $3, $2); }
  ;
sum
  : product { $$ = $1; }
  | sum TOK_PLUS product { $$ = lined(PLUS, $1, $3, $2); }
  | sum TOK_MINUS product { $$ = lined(MINUS, $1, $3, $2); }
  ;
shift
  : sum { $$ = $1; }
  | shift TOK_LSHIFT sum { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift TOK_RSHIFT sum { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
set_operand
  : shift { $$ = $1; }
  | integer_range { $$ = $1; }
  | TOK_LCB set_list TOK_RCB { $$ = $2; }
  ;
set_list
  : expression { $$ = $1; }
  | set_list TOK_COMMA expression { $$ = lined(UNION, $1, $3, $2); }
  ;
union_expr
  : set_operand { $$ = $1; }
  | union_expr TOK_UNION set_operand { $$ = lined(UNION, $1, $3, $2); }
  ;
in_expr
  : union_expr { $$ = $1; }
  | in_expr TOK_SETIN union_expr { $$ = lined(SETIN, $1, $3, $2); }
  ;
relation
  : in_expr { $$ = $1; }
  | relation TOK_EQUAL in_expr { $$ = lined(EQUAL, $1, $3, $2); }
  | relation TOK_NOTEQUAL in_expr { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relation TOK_LT in_expr { $$ = lined(LT, $1, $3, $2); }
  | relation TOK_GT in_expr { $$ = lined(GT, $1, $3, $2); }
  | relation TOK_LE in_expr { $$ = lined(LE, $1, $3, $2); }
  | relation TOK_GE in_expr { $$ = lined(GE, $1, $3, $2); }
  ;

/* ---------------------------------------------- branching-time operators */

ctl_basic
  : relation { $$ = $1; }
  | ctl_unary { $$ = $1; }
  ;
ctl_unary
  : TOK_EX ctl_basic { $$ = lined(EX, $2, nullptr, $1); }
  | TOK_AX ctl_basic { $$ = lined(AX, $2, nullptr, $1); }
  | TOK_EF ctl_basic { $$ = lined(EF, $2, nullptr, $1); }
  | TOK_AF ctl_basic { $$ = lined(AF, $2, nullptr, $1); }
  | TOK_EG ctl_basic { $$ = lined(EG, $2, nullptr, $1); }
  | TOK_AG ctl_basic { $$ = lined(AG, $2, nullptr, $1); }
  | TOK_AA TOK_LB ctl_implies TOK_UNTIL ctl_implies TOK_RB { $$ = lined(AU, $3, $5, $1); }
  | TOK_EE TOK_LB ctl_implies TOK_UNTIL ctl_implies TOK_RB { $$ = lined(EU, $3, $5, $1); }
  | TOK_AA TOK_LB ctl_implies TOK_BUNTIL integer_range ctl_implies TOK_RB {
      $$ = lined(ABU, lined(AU, $3, $6, $1), $5, $1);
    }
  | TOK_EE TOK_LB ctl_implies TOK_BUNTIL integer_range ctl_implies TOK_RB {
      $$ = lined(EBU, lined(EU, $3, $6, $1), $5, $1);
    }
  | TOK_EBF integer_range ctl_basic { $$ = lined(EBF, $3, $2, $1); }
  | TOK_ABF integer_range ctl_basic { $$ = lined(ABF, $3, $2, $1); }
  | TOK_EBG integer_range ctl_basic { $$ = lined(EBG, $3, $2, $1); }
  | TOK_ABG integer_range ctl_basic { $$ = lined(ABG, $3, $2, $1); }
  | TOK_NOT ctl_unary { $$ = lined(NOT, $2, nullptr, $1); }
  ;
ctl_and
  : ctl_basic { $$ = $1; }
  | ctl_and TOK_AND ctl_basic { $$ = lined(AND, $1, $3, $2); }
  ;
ctl_or
  : ctl_and { $$ = $1; }
  | ctl_or TOK_OR ctl_and { $$ = lined(OR, $1, $3, $2); }
  | ctl_or TOK_XOR ctl_and { $$ = lined(XOR, $1, $3, $2); }
  | ctl_or TOK_XNOR ctl_and { $$ = lined(XNOR, $1, $3, $2); }
  ;
ctl_iff
  : ctl_or { $$ = $1; }
  | ctl_iff TOK_IFF ctl_or { $$ = lined(IFF, $1, $3, $2); }
  ;
ctl_implies
  : ctl_iff { $$ = $1; }
  | ctl_iff TOK_IMPLIES ctl_implies { $$ = lined(IMPLIES, $1, $3, $2); }
  ;

/* ------------------------------------------------- linear-time operators */

ltl_basic
  : ctl_basic { $$ = $1; }
  | ltl_unary { $$ = $1; }
  ;
ltl_unary
  : TOK_OP_NEXT ltl_basic { $$ = lined(X, $2, nullptr, $1); }
  | TOK_OP_PREC ltl_basic { $$ = lined(Y, $2, nullptr, $1); }
  | TOK_OP_NOTPRECNOT ltl_basic { $$ = lined(Z, $2, nullptr, $1); }
  | TOK_OP_GLOBAL ltl_basic { $$ = lined(G, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL ltl_basic { $$ = lined(H, $2, nullptr, $1); }
  | TOK_OP_FUTURE ltl_basic { $$ = lined(F, $2, nullptr, $1); }
  | TOK_OP_ONCE ltl_basic { $$ = lined(O, $2, nullptr, $1); }
  | TOK_NOT ltl_unary { $$ = lined(NOT, $2, nullptr, $1); }
  ;
ltl_until
  : ltl_basic { $$ = $1; }
  | ltl_until TOK_UNTIL ltl_basic { $$ = lined(U, $1, $3, $2); }
  | ltl_until TOK_SINCE ltl_basic { $$ = lined(S, $1, $3, $2); }
  | ltl_until TOK_RELEASES ltl_basic { $$ = korlix_make_dual(U, $1, $3, $2); }
  | ltl_until TOK_TRIGGERED ltl_basic { $$ = korlix_make_dual(S, $1, $3, $2); }
  ;
ltl_and
  : ltl_until { $$ = $1; }
  | ltl_and TOK_AND ltl_until { $$ = lined(AND, $1, $3, $2); }
  ;
ltl_or
  : ltl_and { $$ = $1; }
  | ltl_or TOK_OR ltl_and { $$ = lined(OR, $1, $3, $2); }
  | ltl_or TOK_XOR ltl_and { $$ = lined(XOR, $1, $3, $2); }
  | ltl_or TOK_XNOR ltl_and { $$ = lined(XNOR, $1, $3, $2); }
  ;
conditional
  : ltl_or { $$ = $1; }
  | ltl_or TOK_QUESTIONMARK expression TOK_COLON conditional {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;
ltl_iff
  : conditional { $$ = $1; }
  | ltl_iff TOK_IFF conditional { $$ = lined(IFF, $1, $3, $2); }
  ;
ltl_implies
  : ltl_iff { $$ = $1; }
  | ltl_iff TOK_IMPLIES ltl_implies { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
expression
  : ltl_implies { $$ = $1; }
  ;

simple_expression : expression { CHECK_KIND($$, $1, KORLIX_EXPR_SIMPLE); } ;
next_expression : expression { CHECK_KIND($$, $1, KORLIX_EXPR_NEXT); } ;
ltl_expression : expression { CHECK_KIND($$, $1, KORLIX_EXPR_LTL); } ;
ctl_expression : expression { CHECK_KIND($$, $1, KORLIX_EXPR_CTL); } ;
flow_expression : expression { CHECK_KIND($$, $1, KORLIX_EXPR_FLOW); } ;
define_expression : expression { CHECK_KIND($$, $1, KORLIX_EXPR_DEFINE); } ;

compute_expression
  : TOK_MMIN TOK_LB ctl_expression TOK_COMMA ctl_expression TOK_RB { $$ = lined(MINU, $3, $5, $1); }
  | TOK_MMAX TOK_LB ctl_expression TOK_COMMA ctl_expression TOK_RB { $$ = lined(MAXU, $3, $5, $1); }
  ;

simple_expression_list
  : simple_expression { $$ = cons($1, nullptr); }
  | simple_expression_list TOK_COMMA simple_expression { $$ = cons($3, $1); }
  ;
next_expression_list
  : next_expression { $$ = cons($1, nullptr); }
  | next_expression_list TOK_COMMA next_expression { $$ = cons($3, $1); }
  ;

/* ----------------------------------------------------------------- types */

type
  : TOK_BOOLEAN { $$ = fresh(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = fresh(INT, nullptr, nullptr); }
  | TOK_REAL { $$ = fresh(REAL, nullptr, nullptr); }
  | TOK_CONTINUOUS { $$ = fresh(CONTINUOUS, nullptr, nullptr); }
  | TOK_WORD TOK_LB simple_expression TOK_RB { $$ = lined(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expression TOK_RB { $$ = lined(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expression TOK_RB { $$ = lined(SIGNED_WORD, $4, nullptr, $1); }
  | range { $$ = $1; }
  | TOK_LCB scalar_list TOK_RCB { $$ = lined(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB simple_expression TOK_RB TOK_OF TOK_WORD TOK_LB simple_expression TOK_RB {
      $$ = lined(WORDARRAY, $4, $9, $1);
    }
  | TOK_ARRAY range TOK_OF type { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  ;
scalar_list
  : scalar_value { $$ = cons(share($1), nullptr); }
  | scalar_list TOK_COMMA scalar_value { $$ = cons(share($3), $1); }
  ;
scalar_value
  : dotted_name { $$ = $1; }
  | signed_integer { $$ = $1; }
  | TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  ;
dotted_name
  : TOK_ATOM { $$ = $1; }
  | dotted_name TOK_DOT TOK_ATOM { $$ = lined(DOT, $1, $3, $2); }
  ;
var_type
  : type { $$ = $1; }
  | module_type { $$ = $1; }
  | TOK_PROCESS module_type { $$ = lined(PROCESS, $2, nullptr, $1); }
  ;
module_type
  : TOK_ATOM { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP next_expression_list TOK_RP { $$ = lined(MODTYPE, $1, $3, node_get_lineno($1)); }
  | TOK_ARRAY range TOK_OF module_type { $$ = lined(ARRAY, $2, $4, $1); }
  ;

/* --------------------------------------------------------------- modules */

module_list
  : module { $$ = cons($1, nullptr); }
  | game_definition { $$ = nullptr; }
  | module_list module { $$ = cons($2, $1); }
  | module_list game_definition { $$ = $1; }
  ;
module
  : TOK_MODULE module_header module_body { $$ = lined(MODULE, $2, $3, $1); }
  ;
module_header
  : TOK_ATOM { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP parameter_list TOK_RP { $$ = fresh(MODTYPE, $1, $3); }
  ;
parameter_list
  : TOK_ATOM { $$ = cons(share($1), nullptr); }
  | TOK_EVENT { $$ = cons(korlix_atom("EVENT"), nullptr); }
  | parameter_list TOK_COMMA TOK_ATOM { $$ = cons(share($3), $1); }
  | parameter_list TOK_COMMA TOK_EVENT { $$ = cons(korlix_atom("EVENT"), $1); }
  ;
module_body
  : %empty { $$ = nullptr; }
  | module_body module_element { $$ = cons($2, $1); }
  ;
module_element
  : TOK_ISA TOK_ATOM { $$ = fresh(ISA, $2, nullptr); }
  | TOK_VAR { $$ = lined(VAR, nullptr, nullptr, $1); }
  | TOK_VAR var_decls { $$ = lined(VAR, $2, nullptr, $1); }
  | TOK_FROZENVAR frozen_decls { $$ = lined(FROZENVAR, $2, nullptr, $1); }
  | TOK_IVAR { $$ = lined(IVAR, nullptr, nullptr, $1); }
  | TOK_IVAR ivar_decls { $$ = lined(IVAR, $2, nullptr, $1); }
  | TOK_DEFINE define_decls { $$ = lined(DEFINE, $2, nullptr, $1); }
  | TOK_MDEFINE mdefine_decls { $$ = lined(DEFINE, $2, nullptr, $1); }
  | TOK_ASSIGN assignments { $$ = lined(ASSIGN, $2, nullptr, $1); }
  | TOK_CONSTANTS constants_list TOK_SEMI { $$ = lined(CONSTANTS, $2, nullptr, $1); }
  | TOK_INIT simple_expression optional_semicolon { $$ = lined(INIT, $2, nullptr, $1); }
  | TOK_INVAR simple_expression optional_semicolon { $$ = lined(INVAR, $2, nullptr, $1); }
  | TOK_TRANS next_expression optional_semicolon { $$ = lined(TRANS, $2, nullptr, $1); }
  | TOK_FLOW flow_expression optional_semicolon { $$ = lined(FLOW, $2, nullptr, $1); }
  | TOK_EXPLICIT_FLOW next_expression optional_semicolon { $$ = lined(EXPLICIT_FLOW, $2, nullptr, $1); }
  | TOK_URGENT next_expression optional_semicolon { $$ = lined(URGENT, $2, nullptr, $1); }
  | TOK_FAIRNESS simple_expression optional_semicolon { $$ = lined(JUSTICE, $2, nullptr, $1); }
  | TOK_JUSTICE simple_expression optional_semicolon { $$ = lined(JUSTICE, $2, nullptr, $1); }
  | TOK_COMPASSION TOK_LP simple_expression TOK_COMMA simple_expression TOK_RP optional_semicolon {
      $$ = lined(COMPASSION, cons($3, $5), nullptr, $1);
    }
  | TOK_MIRROR declared_name optional_semicolon { $$ = lined(MIRROR, $2, nullptr, $1); }
  | predicate { $$ = $1; }
  | sync_section { $$ = $1; }
  | weak_section { $$ = $1; }
  | TOK_EVENT event_names TOK_SEMI { $$ = lined(EVENT, $2, nullptr, $1); }
  | TOK_INVARSPEC invarspec_body { $$ = lined(INVARSPEC, $2, nullptr, $1); }
  | TOK_INVARSPEC TOK_NAME variable_reference TOK_EQDEF invarspec_body { $$ = lined(INVARSPEC, $5, $3, $1); }
  | TOK_SPEC ctlspec_body { $$ = lined(SPEC, $2, nullptr, $1); }
  | TOK_SPEC TOK_NAME variable_reference TOK_EQDEF ctlspec_body { $$ = lined(SPEC, $5, $3, $1); }
  | TOK_CTLSPEC ctlspec_body { $$ = lined(SPEC, $2, nullptr, $1); }
  | TOK_CTLSPEC TOK_NAME variable_reference TOK_EQDEF ctlspec_body { $$ = lined(SPEC, $5, $3, $1); }
  | TOK_LTLSPEC ltlspec_body { $$ = lined(LTLSPEC, $2, nullptr, $1); }
  | TOK_LTLSPEC TOK_NAME variable_reference TOK_EQDEF ltlspec_body { $$ = lined(LTLSPEC, $5, $3, $1); }
  | TOK_COMPUTE compute_body { $$ = lined(COMPUTE, $2, nullptr, $1); }
  | TOK_COMPUTE TOK_NAME variable_reference TOK_EQDEF compute_body { $$ = lined(COMPUTE, $5, $3, $1); }
  ;
optional_semicolon
  : %empty
  | TOK_SEMI
  ;

/* ---------------------------------------------------------- declarations */

declared_name
  : TOK_ATOM { $$ = $1; }
  | declared_name TOK_DOT TOK_ATOM { $$ = fresh(DOT, $1, $3); }
  | declared_name TOK_DOT TOK_NUMBER { $$ = fresh(DOT, $1, $3); }
  | declared_name TOK_LB signed_integer TOK_RB { $$ = fresh(ARRAY, $1, $3); }
  ;
var_decls
  : declared_name TOK_COLON var_type TOK_SEMI { $$ = cons(lined(COLON, $1, $3, $2), nullptr); }
  | var_decls declared_name TOK_COLON var_type TOK_SEMI { $$ = cons(lined(COLON, $2, $4, $3), $1); }
  ;
frozen_decls
  : declared_name TOK_COLON type TOK_SEMI { $$ = cons(lined(COLON, $1, $3, $2), nullptr); }
  | frozen_decls declared_name TOK_COLON type TOK_SEMI { $$ = cons(lined(COLON, $2, $4, $3), $1); }
  ;
ivar_decls
  : declared_name TOK_COLON type TOK_SEMI { $$ = cons(lined(COLON, $1, $3, $2), nullptr); }
  | ivar_decls declared_name TOK_COLON type TOK_SEMI { $$ = cons(lined(COLON, $2, $4, $3), $1); }
  ;
define_decls
  : %empty { $$ = nullptr; }
  | define_decls declared_name TOK_EQDEF define_expression TOK_SEMI { $$ = cons(lined(EQDEF, $2, $4, $3), $1); }
  ;
mdefine_decls
  : %empty { $$ = nullptr; }
  | mdefine_decls declared_name TOK_EQDEF array_define TOK_SEMI { $$ = cons(lined(EQDEF, $2, $4, $3), $1); }
  ;
array_define
  : TOK_LB expression_list TOK_RB { $$ = lined(ARRAY_DEF, $2, nullptr, $1); }
  | TOK_LB array_define_list TOK_RB { $$ = lined(ARRAY_DEF, $2, nullptr, $1); }
  ;
array_define_list
  : array_define { $$ = cons($1, nullptr); }
  | array_define TOK_COMMA array_define_list { $$ = cons($1, $3); }
  ;
expression_list
  : next_expression { $$ = cons($1, nullptr); }
  | next_expression TOK_COMMA expression_list { $$ = cons($1, $3); }
  ;
assignments
  : %empty { $$ = nullptr; }
  | assignments assignment { $$ = fresh(AND, $1, $2); }
  ;
assignment
  : variable_reference TOK_EQDEF simple_expression TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | TOK_SMALLINIT TOK_LP variable_reference TOK_RP TOK_EQDEF simple_expression TOK_SEMI {
      $$ = lined(EQDEF, lined(SMALLINIT, $3, nullptr, $1), $6, $5);
    }
  | TOK_NEXT TOK_LP variable_reference TOK_RP TOK_EQDEF next_expression TOK_SEMI {
      $$ = lined(EQDEF, lined(NEXT, $3, nullptr, $1), $6, $5);
    }
  ;
constants_list
  : %empty { $$ = nullptr; }
  | dotted_name { $$ = cons($1, nullptr); }
  | constants_list TOK_COMMA dotted_name { $$ = cons($3, $1); }
  ;

/* ------------------------------------------------------------ predicates */

predicate
  : TOK_PRED simple_expression optional_semicolon { $$ = korlix_make_pred($2, nullptr, nullptr, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB simple_expression optional_semicolon {
      $$ = korlix_make_pred($5, nullptr, $3, $1);
    }
  | TOK_PRED TOK_LT variable_reference TOK_GT TOK_EQDEF simple_expression optional_semicolon {
      $$ = korlix_make_pred($6, $3, nullptr, $1);
    }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB TOK_LT variable_reference TOK_GT TOK_EQDEF simple_expression optional_semicolon {
      $$ = korlix_make_pred($9, $6, $3, $1);
    }
  ;
predicate_list
  : predicate { $$ = cons($1, nullptr); }
  | predicate_list predicate { $$ = cons($2, $1); }
  ;

/* ------------------------------------------- synchronisation and events */

sync_section
  : TOK_SYNC dotted_name TOK_COMMA dotted_name events_clause { $$ = lined(SYNC, cons($2, $4), $5, $1); }
  ;
events_clause
  : TOK_EVENTS dotted_name TOK_COMMA dotted_name condition_clause TOK_SEMI { $$ = lined(EVENTS, cons($2, $4), $5, $1); }
  | TOK_EVENTS dotted_name TOK_COMMA dotted_name TOK_SEMI { $$ = lined(EVENTS, cons($2, $4), nullptr, $1); }
  ;
weak_section
  : TOK_WEAK dotted_name TOK_COMMA dotted_name can_do_clause { $$ = lined(WEAK, cons($2, $4), $5, $1); }
  ;
can_do_clause
  : TOK_CAN_DO can_do_tuple condition_clause TOK_SEMI { $$ = lined(CAN_DO, $2, $3, $1); }
  | TOK_CAN_DO can_do_tuple TOK_SEMI { $$ = lined(CAN_DO, $2, nullptr, $1); }
  ;
can_do_tuple
  : TOK_LP dotted_name TOK_COMMA dotted_name TOK_COMMA expression TOK_COMMA expression TOK_RP {
      $$ = cons(cons($2, $4), cons($6, $8));
    }
  ;
condition_clause
  : TOK_CONDITION primary { $$ = lined(CONDITION, $2, nullptr, $1); }
  | TOK_CONDITION primary TOK_COMMA primary { $$ = lined(CONDITION, cons($2, $4), nullptr, $1); }
  ;
event_names
  : dotted_name { $$ = cons($1, nullptr); }
  | event_names TOK_COMMA dotted_name { $$ = cons($3, $1); }
  ;

/* ---------------------------------------------------------------- games */

game_definition
  : TOK_GAME game_body {
      korlix_yyerror_lined("GAME declaration cannot be processes because GAME package is not set up\n"
                           "Check --enable-addons=game option of the configure script\n");
      YYABORT;
    }
  ;
game_body
  : %empty
  | game_body game_part
  ;
game_part
  : TOK_PLAYER_1 player_body { korlix_game_take_player(1); }
  | TOK_PLAYER_2 player_body { korlix_game_take_player(2); }
  | TOK_REACHTARGET player simple_expression optional_semicolon
  | TOK_AVOIDTARGET player simple_expression optional_semicolon
  | TOK_REACHDEADLOCK player optional_semicolon
  | TOK_AVOIDDEADLOCK player optional_semicolon
  | TOK_BUCHIGAME player TOK_LP simple_expression_list TOK_RP optional_semicolon
  | TOK_GENREACTIVITY player TOK_LP simple_expression_list TOK_RP TOK_IMPLIES TOK_LP simple_expression_list TOK_RP optional_semicolon
  ;
player
  : TOK_PLAYER_1
  | TOK_PLAYER_2
  ;
player_body
  : %empty
  | player_body player_section
  ;
player_section
  : TOK_VAR
  | TOK_VAR var_decls
  | TOK_FROZENVAR frozen_decls
  | TOK_ASSIGN assignments
  | TOK_INIT simple_expression optional_semicolon
  | TOK_INVAR simple_expression optional_semicolon
  | TOK_TRANS next_expression optional_semicolon
  | TOK_DEFINE define_decls
  ;

/* ------------------------------------------------------------ properties */

invarspec_body
  : next_expression optional_semicolon { $$ = $1; }
  | next_expression TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
ctlspec_body
  : ctl_expression optional_semicolon { $$ = $1; }
  | ctl_expression TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
ltlspec_body
  : ltl_expression optional_semicolon { $$ = $1; }
  | ltl_expression TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
compute_body
  : compute_expression optional_semicolon { $$ = $1; }
  | compute_expression TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
context_name
  : TOK_ATOM { $$ = share($1); }
  | context_name TOK_DOT TOK_ATOM { $$ = shared(DOT, $1, share($3)); }
  | context_name TOK_LB simple_expression TOK_RB { $$ = shared(ARRAY, $1, $3); }
  ;

/* -------------------------------------------------------------- commands */

command
  : command_body { $$ = $1; }
  | error TOK_SEMI { YYABORT; }
  | error { YYABORT; }
  ;
command_body
  : TOK_INIT simple_expression TOK_SEMI { $$ = lined(INIT, $2, nullptr, $1); }
  | TOK_FAIRNESS simple_expression TOK_SEMI { $$ = lined(JUSTICE, $2, nullptr, $1); }
  | TOK_TRANS next_expression TOK_SEMI { $$ = lined(TRANS, $2, nullptr, $1); }
  | TOK_CONSTRAINT simple_expression TOK_SEMI { $$ = lined(CONSTRAINT, $2, nullptr, $1); }
  | TOK_SIMPWFF invarspec_body { $$ = lined(SIMPWFF, korlix_wrap_in_context($2), nullptr, $1); }
  | TOK_CTLWFF ctlspec_body { $$ = lined(CTLWFF, korlix_wrap_in_context($2), nullptr, $1); }
  | TOK_LTLWFF ltlspec_body { $$ = lined(LTLWFF, korlix_wrap_in_context($2), nullptr, $1); }
  | TOK_COMPWFF compute_body { $$ = lined(LTLWFF, korlix_wrap_in_context($2), nullptr, $1); }
  | TOK_COMPID variable_reference TOK_SEMI { $$ = lined(COMPID, $2, nullptr, $1); }
  | TOK_PREDSLIST predicate_list { $$ = lined(PREDS_LIST, $2, nullptr, $1); }
  ;

%%
