%{
// Grammar of the scenario language: MS, MSC, ESMC and ABSTRACTION
// definitions (definition mode) or the same behind SCENARIOWFF (command
// mode). Lists built by left recursion hold their elements newest first;
// the resolver reverses them.
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/scenario/parser/scenarioParserInt.h"
#include "core/utils/ErrorMgr.h"

#define YYMAXDEPTH 2147483647
#define YYINITDEPTH 200
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {korlix_scenario_yy}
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
int korlix_scenario_yylex(KORLIX_SCENARIO_YYSTYPE* lvalp);

namespace {
inline NodeMgr_ptr nm() { return korlix_scenario_node_mgr(); }
inline node_ptr lined(int type, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nm(), type, l, r, line);
}
inline node_ptr fresh(int type, node_ptr l, node_ptr r) { return lined(type, l, r, korlix_scenario_yylineno); }
inline node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(nm(), a, b); }
inline node_ptr share(node_ptr n) { return NodeMgr_share_node(nm(), n); }
inline int kind_of(node_ptr n) { return n == nullptr ? 0 : node_get_type(n); }
bool is_dot_operand(node_ptr n) {
  const int t = kind_of(n);
  return t == ARRAY || t == SELF || t == ATOM || t == DOT || t == EVENT;
}
bool is_index_operand(node_ptr n) {
  if (is_dot_operand(n)) return true;
  if (kind_of(n) != NEXT) return false;
  const int t = kind_of(car(n));
  return t == ARRAY || t == SELF || t == ATOM || t == DOT;
}
}  // namespace

#define CHECK_NEXT(result, expr, allow) \
  do { if (!korlix_scenario_check_next((expr), (allow))) YYABORT; (result) = (expr); } while (0)
}

%token <lineno> TOK_INVAR TOK_NAME TOK_IN TOK_EVENT TOK_MS TOK_MSC TOK_ESMC TOK_EVENT_CONDITION
%token <lineno> TOK_NEXT_EVENT_CONDITION TOK_SCENARIOWFF TOK_ABSTRACTION TOK_PREDICATE TOK_MIRROR
%token <lineno> TOK_BOUND TOK_CASE TOK_ESAC TOK_MOD TOK_NEXT TOK_SMALLINIT TOK_SELF TOK_UNION TOK_SETIN
%token <lineno> TOK_XOR TOK_XNOR TOK_FLOOR TOK_ANDAND TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB
%token <lineno> TOK_EQDEF TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT TOK_LROTATE
%token <lineno> TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT TOK_GT TOK_TWODOTS TOK_DOT
%token <lineno> TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_NOT TOK_QUESTIONMARK TOK_COMMA TOK_COLON
%token <lineno> TOK_SEMI TOK_CONCATENATION
%token <node> TOK_FALSEEXP TOK_TRUEEXP TOK_NUMBER_WORD TOK_NUMBER_FRAC TOK_NUMBER_EXP
%token <node> TOK_NUMBER_REAL TOK_NUMBER TOK_ATOM

%type <node> definitions definition ms_definition step_list event_block next_event_condition
%type <node> msc_definition ms_names esmc_definition esmc_body abstraction_definition
%type <node> abstraction_items abstraction_item index name process_name
%type <node> simple_expression next_expression expression
%type <node> integer_literal signed_integer constant primary case_items case_item concatenation
%type <node> product sum shift set_operand set_list union_expr in_expr relation and_expr or_expr
%type <node> conditional iff_expr

%start start

%%

start
  : definitions_mode_check definitions { korlix_scenario_parsed_tree = $2; }
  | command_mode_check definitions { korlix_scenario_parsed_tree = $2; }
  ;

definitions_mode_check
  : %empty {
      if (korlix_scenario_parse_mode != KORLIX_SCENARIO_DEFINITIONS) {
        korlix_scenario_yyerror("unexpected SCENARIO definition encountered during parsing");
        YYABORT;
      }
    }
  ;
command_mode_check
  : TOK_SCENARIOWFF {
      if (korlix_scenario_parse_mode != KORLIX_SCENARIO_COMMAND) {
        korlix_scenario_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;

definitions
  : definition { if (!korlix_scenario_check_definition($1)) YYABORT; $$ = cons($1, nullptr); }
  | definitions definition { if (!korlix_scenario_check_definition($2)) YYABORT; $$ = cons($2, $1); }
  ;
opt_semicolon
  : %empty
  | TOK_SEMI
  ;
definition
  : ms_definition opt_semicolon { $$ = $1; }
  | msc_definition opt_semicolon { $$ = $1; }
  | esmc_definition opt_semicolon { $$ = $1; }
  | abstraction_definition opt_semicolon { $$ = $1; }
  ;

ms_definition
  : TOK_MS TOK_NAME name TOK_LCB step_list TOK_RCB TOK_IN process_name {
      $$ = lined(SCENARIO_MS, cons($3, $8), $5, $1);
    }
  ;
step_list
  : TOK_INVAR simple_expression { $$ = cons(lined(INVAR, $2, nullptr, $1), nullptr); }
  | step_list TOK_SEMI event_block TOK_SEMI next_event_condition TOK_SEMI TOK_INVAR simple_expression {
      $$ = cons(lined(INVAR, $8, nullptr, $7), cons($5, cons($3, $1)));
    }
  ;
event_block
  : TOK_LCB TOK_EVENT TOK_EQDEF name TOK_SEMI TOK_EVENT_CONDITION TOK_EQDEF next_expression TOK_RCB {
      $$ = lined(SCENARIO_EVENT_ITEM, lined(EVENT, $4, nullptr, $2),
                 lined(SCENARIO_EVENT_CONDITION, $8, nullptr, $6), $1);
    }
  ;
next_event_condition
  : TOK_NEXT_EVENT_CONDITION next_expression { $$ = lined(SCENARIO_NEXT_EVENT_CONDITION, $2, nullptr, $1); }
  ;

msc_definition
  : TOK_MSC TOK_NAME name TOK_LCB ms_names TOK_RCB { $$ = lined(SCENARIO_MSC, $3, $5, $1); }
  ;
ms_names
  : name { $$ = cons($1, nullptr); }
  | ms_names TOK_ANDAND name { $$ = cons($3, $1); }
  ;

esmc_definition
  : TOK_ESMC TOK_NAME name TOK_LCB esmc_body TOK_RCB { $$ = lined(SCENARIO_ESMC, $3, $5, $1); }
  ;
esmc_body
  : simple_expression TOK_SEMI name TOK_SEMI simple_expression { $$ = cons($5, cons($3, cons($1, nullptr))); }
  | esmc_body TOK_SEMI name TOK_SEMI simple_expression { $$ = cons($5, cons($3, $1)); }
  ;

abstraction_definition
  : TOK_ABSTRACTION TOK_LP name TOK_RP TOK_LCB abstraction_items TOK_RCB {
      $$ = lined(SCENARIO_ABSTRACTION, $3, $6, $1);
    }
  ;
abstraction_items
  : abstraction_item { $$ = cons($1, nullptr); }
  | abstraction_items abstraction_item { $$ = cons($2, $1); }
  ;
abstraction_item
  : TOK_PREDICATE TOK_LB index TOK_RB simple_expression opt_semicolon { $$ = lined(SCENARIO_PREDICATE, $3, $5, $1); }
  | TOK_MIRROR TOK_LB index TOK_RB simple_expression opt_semicolon { $$ = lined(SCENARIO_MIRROR, $3, $5, $1); }
  | TOK_BOUND TOK_LB index TOK_RB simple_expression opt_semicolon { $$ = lined(SCENARIO_BOUND, $3, $5, $1); }
  ;
index
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  ;

name
  : TOK_ATOM { $$ = $1; }
  | name TOK_DOT TOK_ATOM { $$ = lined(DOT, $1, $3, $2); }
  ;
process_name
  : TOK_ATOM { $$ = share($1); }
  | process_name TOK_DOT TOK_ATOM { $$ = NodeMgr_find_node(nm(), DOT, $1, share($3)); }
  | process_name TOK_LB simple_expression TOK_RB { $$ = NodeMgr_find_node(nm(), ARRAY, $1, share($3)); }
  ;

simple_expression
  : expression { CHECK_NEXT($$, $1, false); }
  ;
next_expression
  : expression { CHECK_NEXT($$, $1, true); }
  ;

/* ---------------------------------------------------------- expressions */

integer_literal
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  ;
signed_integer
  : integer_literal { $$ = $1; }
  | TOK_MINUS TOK_NUMBER { $$ = $2; node_set_left($$, NODE_FROM_INT(-NODE_TO_INT(car($$)))); }
  ;
constant
  : TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  | integer_literal { $$ = $1; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  ;
primary
  : constant { $$ = $1; }
  | TOK_MINUS primary { $$ = lined(UMINUS, $2, nullptr, $1); }
  | TOK_NOT primary { $$ = lined(NOT, $2, nullptr, $1); }
  | TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = fresh(SELF, nullptr, nullptr); }
  | TOK_EVENT { $$ = korlix_scenario_atom("EVENT"); }
  | primary TOK_DOT TOK_ATOM {
      if (!is_dot_operand($1)) { korlix_scenario_yyerror_at($2, "incorrect DOT expression"); YYABORT; }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary TOK_DOT TOK_EVENT {
      if (!is_dot_operand($1)) { korlix_scenario_yyerror_at($2, "incorrect DOT expression"); YYABORT; }
      $$ = lined(DOT, $1, korlix_scenario_atom("EVENT"), $2);
    }
  | primary TOK_DOT TOK_NUMBER {
      if (!is_dot_operand($1)) { korlix_scenario_yyerror_at($2, "incorrect DOT expression"); YYABORT; }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary TOK_LB next_expression TOK_RB {
      if (!is_index_operand($1)) { korlix_scenario_yyerror_at($2, "incorrect ARRAY expression"); YYABORT; }
      $$ = lined(ARRAY, $1, $3, $2);
    }
  | primary TOK_LB simple_expression TOK_COLON simple_expression TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | TOK_LP expression TOK_RP { $$ = $2; }
  | TOK_NEXT TOK_LP expression TOK_RP { $$ = lined(NEXT, $3, nullptr, $1); }
  | TOK_FLOOR TOK_LP expression TOK_RP { $$ = lined(FLOOR, $3, nullptr, $1); }
  | TOK_CASE case_items TOK_ESAC { $$ = $2; }
  ;
case_items
  : case_item {
      $$ = fresh(CASE, $1, ErrorMgr_failure_make(korlix_scenario_errmgr(), "case conditions are not exhaustive",
                                                 FAILURE_CASE_NOT_EXHAUSTIVE, korlix_scenario_yylineno));
    }
  | case_item case_items { $$ = fresh(CASE, $1, $2); }
  ;
case_item
  : expression TOK_COLON expression TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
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
  | signed_integer TOK_TWODOTS signed_integer { $$ = lined(TWODOTS, $1, $3, $2); }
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
and_expr
  : relation { $$ = $1; }
  | and_expr TOK_AND relation { $$ = lined(AND, $1, $3, $2); }
  ;
or_expr
  : and_expr { $$ = $1; }
  | or_expr TOK_OR and_expr { $$ = lined(OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr { $$ = lined(XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr { $$ = lined(XNOR, $1, $3, $2); }
  ;
conditional
  : or_expr { $$ = $1; }
  | or_expr TOK_QUESTIONMARK or_expr TOK_COLON conditional {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;
iff_expr
  : conditional { $$ = $1; }
  | iff_expr TOK_IFF conditional { $$ = lined(IFF, $1, $3, $2); }
  ;
expression
  : iff_expr { $$ = $1; }
  | iff_expr TOK_IMPLIES expression { $$ = lined(IMPLIES, $1, $3, $2); }
  ;

%%
