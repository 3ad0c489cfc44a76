%{
// Grammar of the SMV model language: models, commands (text typed by the
// user behind a marker keyword) and bare expressions.  Lists are cons lists
// in reverse source order unless noted; the compiler relies on the shapes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/parser/parserInt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/nesting.h"
#include "core/utils/StreamMgr.h"

/* The parser's stack holds a state per open level of nesting: bounded by
   what the walkers behind the reader can recurse through (the reader's
   error routine names the limit). */
#define YYMAXDEPTH (static_cast<long>(Utils_expression_nesting_limit()))
#define YYINITDEPTH 200
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {vamor_yy}
%define api.pure full
%define lr.type ielr
%define lr.default-reduction consistent
%define parse.error simple
%expect 14

%union {
  node_ptr node;
  int lineno;
}

%code {
int vamor_yylex(VAMOR_YYSTYPE* lvalp);
void vamor_yyerror(const char* msg);

namespace {
inline NodeMgr_ptr nm() { return parser_node_mgr(); }
/* A fresh node with the given line. */
inline node_ptr lined(int type, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nm(), type, l, r, line);
}
/* A fresh node stamped with the current line. */
inline node_ptr fresh(int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(nm(), type, l, r); }
inline node_ptr shared(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm(), type, l, r); }
inline node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(nm(), a, b); }
/* The shared copy of a fresh node, which is freed. */
inline node_ptr share_and_free(node_ptr n) {
  node_ptr s = NodeMgr_share_node(nm(), n);
  NodeMgr_free_node(nm(), n);
  return s;
}
bool is_lax() { return parser_opt_bool("parser_is_lax"); }
}  // namespace

#define CHECK_KIND(result, expr, kind) \
  do { if (!parser_check_temporal_operators((expr), (kind))) YYABORT; (result) = (expr); } while (0)
}

/* Keyword, operator and punctuation codes; value tokens carry nodes. */
%token <lineno> TOK_ITYPE 258 TOK_CONSTRAINT 259
%token TOK_UNUSED_260 260 TOK_UNUSED_261 261 TOK_UNUSED_262 262 TOK_UNUSED_263 263
%token TOK_UNUSED_264 264 TOK_UNUSED_265 265 TOK_UNUSED_266 266
%token <lineno> TOK_PROCESS 267 TOK_MODULE 268 TOK_NAME 269 TOK_COMPUTE 270 TOK_LTLSPEC 271
%token <lineno> TOK_CTLSPEC 272 TOK_SPEC 273 TOK_INVAR 274 TOK_TRANS 275 TOK_INIT 276
%token <lineno> TOK_MDEFINE 277 TOK_DEFINE 278 TOK_FUN 279 TOK_IVAR 280 TOK_FROZENVAR 281
%token <lineno> TOK_VAR 282 TOK_PSLSPEC 283 TOK_CONSTANTS 284 TOK_JUSTICE 285
%token <lineno> TOK_COMPASSION 286 TOK_FAIRNESS 287 TOK_INVARSPEC 288 TOK_ASSIGN 289
%token <lineno> TOK_ISA 290 TOK_SEMI 291
%token TOK_UNUSED_292 292
%token <lineno> TOK_OF 293 TOK_RCB 294 TOK_LCB 295 TOK_RB 296 TOK_RP 297 TOK_LP 298
%token <lineno> TOK_TWODOTS 299 TOK_EQDEF 300 TOK_SELF 301 TOK_COLON 302 TOK_ESAC 303
%token <lineno> TOK_CASE 304 TOK_COMPID 305 TOK_COMPWFF 306 TOK_CTLWFF 307
%token TOK_UNUSED_308 308
%token <lineno> TOK_LTLWFF 309 TOK_NEXTWFF 310 TOK_SIMPWFF 311 TOK_INCONTEXT 312
%token <lineno> TOK_WORD 313 TOK_REAL 314 TOK_INTEGER 315 TOK_BOOLEAN 316 TOK_ARRAY 317
%token <lineno> TOK_WORD1 318 TOK_BOOL 319 TOK_WAWRITE 320 TOK_WAREAD 321 TOK_CONSTARRAY 322
%token <lineno> TOK_FLOOR 323 TOK_COUNT 324 TOK_TOINT 325 TOK_SIZEOF 326 TOK_RESIZE 327
%token <lineno> TOK_SWCONST 328 TOK_UWCONST 329 TOK_EXTEND 330 TOK_UNSIGNED 331
%token <lineno> TOK_SIGNED 332 TOK_TYPEOF 333
%token <node> TOK_TRUEEXP 334 TOK_FALSEEXP 335 TOK_ATOM 336 TOK_NUMBER_EXP 337
%token <node> TOK_NUMBER_REAL 338 TOK_NUMBER_FRAC 339 TOK_NUMBER 340 TOK_NUMBER_WORD 341
%token <lineno> TOK_QUESTIONMARK 342 TOK_NOT 343 TOK_AND 344 TOK_XNOR 345 TOK_XOR 346
%token <lineno> TOK_OR 347 TOK_IFF 348 TOK_IMPLIES 349 TOK_COMMA 350 TOK_AA 351 TOK_EE 352
%token <lineno> TOK_AG 353 TOK_EG 354 TOK_AF 355 TOK_EF 356 TOK_AX 357 TOK_EX 358
%token <lineno> TOK_RELEASES 359 TOK_TRIGGERED 360 TOK_UNTIL 361 TOK_SINCE 362
%token <lineno> TOK_MMAX 363 TOK_MMIN 364 TOK_BUNTIL 365 TOK_ABG 366 TOK_ABF 367
%token <lineno> TOK_EBG 368 TOK_EBF 369 TOK_OP_FUTURE 370 TOK_OP_GLOBAL 371 TOK_OP_NEXT 372
%token <lineno> TOK_OP_ONCE 373 TOK_OP_HISTORICAL 374 TOK_OP_NOTPRECNOT 375 TOK_OP_PREC 376
%token <lineno> TOK_GE 377 TOK_LE 378 TOK_GT 379 TOK_LT 380 TOK_NOTEQUAL 381 TOK_EQUAL 382
%token <lineno> TOK_RROTATE 383 TOK_LROTATE 384 TOK_RSHIFT 385 TOK_LSHIFT 386 TOK_SETIN 387
%token <lineno> TOK_UNION 388 TOK_DIVIDE 389 TOK_TIMES 390 TOK_MINUS 391 TOK_PLUS 392
%token <lineno> TOK_MOD 393 TOK_CONCATENATION 394 TOK_SMALLINIT 395 TOK_NEXT 396
%token TOK_UNUSED_397 397
%token <lineno> TOK_DOT 398 TOK_LB 399 TOK_MIRROR 400 TOK_PREDSLIST 401 TOK_PRED 402

%type <node> module_list command command_body simpwff_body context_name
%type <node> integer_constant signed_integer integer_range constant primary_expr
%type <node> count_arguments callable_expr function_call case_body case_item
%type <node> concat_expr mult_expr add_expr shift_expr set_expr set_list union_expr in_expr
%type <node> relational_expr ctl_expr pure_ctl_expr ctl_operand ctl_implies_expr ctl_iff_expr
%type <node> ctl_or_expr ctl_and_expr ltl_unary_expr pure_ltl_unary_expr until_expr and_expr
%type <node> or_expr ite_expr iff_expr implies_expr basic_expr simple_expr next_expr
%type <node> ltl_property_expr ctl_property_expr compute_expr
%type <node> type_specifier range_type enum_list enum_value dotted_name var_type module_type
%type <node> actual_parameters type_concat_expr type_mult_expr type_add_expr type_shift_expr
%type <node> module module_signature formal_parameters module_body module_element isa_decl
%type <node> var_section frozenvar_section ivar_section fun_section
%type <node> var_decl_list frozenvar_decl_list ivar_decl_list fun_decl_list
%type <node> var_decl frozenvar_decl ivar_decl fun_decl fun_type fun_argument_types
%type <node> define_section define_list define_decl mdefine_section mdefine_list array_literal
%type <node> array_literal_list array_element_list assign_section assign_list assignment
%type <node> constants_section constants_list init_section invar_section trans_section
%type <node> fairness_section justice_section compassion_section invarspec_body ctlspec_body
%type <node> ltlspec_body compute_body invarspec ctlspec ltlspec compute_spec pslspec
%type <node> predicate_list predicate_element predicate mirror decl_identifier var_identifier

%start begin

%%

begin
  : model_mode_check module_list { parser_result_tree = $2; }
  | command_mode_check command { parser_result_tree = $2; }
  | expression_mode_check ltl_property_expr { parser_result_tree = $2; }
  ;

model_mode_check
  : %empty {
      if (parser_mode != PARSER_MODE_MODEL) {
        vamor_yyerror("unexpected MODULE definition encountered during parsing");
        YYABORT;
      }
    }
  ;
command_mode_check
  : %empty {
      if (parser_mode != PARSER_MODE_COMMAND) {
        vamor_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;
expression_mode_check
  : %empty {
      if (parser_mode != PARSER_MODE_EXPRESSION) {
        vamor_yyerror("unexpected expression encountered during parsing");
        YYABORT;
      }
    }
  ;

/* ------------------------------------------------------------- commands */

command
  : command_body { $$ = $1; }
  | error TOK_SEMI { YYABORT; }
  | error { YYABORT; }
  ;

command_body
  : TOK_INIT simple_expr TOK_SEMI { $$ = lined(INIT, $2, nullptr, $1); }
  | TOK_FAIRNESS simple_expr TOK_SEMI { $$ = lined(JUSTICE, $2, nullptr, $1); }
  | TOK_TRANS next_expr TOK_SEMI { $$ = lined(TRANS, $2, nullptr, $1); }
  | TOK_CONSTRAINT simple_expr TOK_SEMI { $$ = lined(CONSTRAINT, $2, nullptr, $1); }
  | TOK_ITYPE type_specifier TOK_SEMI { $$ = lined(ITYPE, $2, nullptr, $1); }
  | TOK_SIMPWFF simpwff_body { $$ = lined(SIMPWFF, parser_make_context_expr($2), nullptr, $1); }
  | TOK_NEXTWFF invarspec_body { $$ = lined(NEXTWFF, parser_make_context_expr($2), nullptr, $1); }
  | TOK_CTLWFF ctlspec_body { $$ = lined(CTLWFF, parser_make_context_expr($2), nullptr, $1); }
  | TOK_LTLWFF ltlspec_body { $$ = lined(LTLWFF, parser_make_context_expr($2), nullptr, $1); }
  | TOK_COMPWFF compute_body { $$ = lined(LTLWFF, parser_make_context_expr($2), nullptr, $1); }
  | TOK_COMPID var_identifier TOK_SEMI { $$ = lined(COMPID, $2, nullptr, $1); }
  | TOK_PREDSLIST predicate_list { $$ = lined(PREDS_LIST, $2, nullptr, $1); }
  ;

simpwff_body
  : simple_expr optional_semicolon { $$ = $1; }
  | simple_expr TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;

context_name
  : TOK_ATOM { $$ = share_and_free($1); }
  | context_name TOK_DOT TOK_ATOM { $$ = shared(DOT, $1, $3); }
  | context_name TOK_LB simple_expr TOK_RB { $$ = shared(ARRAY, $1, $3); }
  ;

/* ------------------------------------------------------------ constants */

integer_constant
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  ;

signed_integer
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = $2; parser_negate_number($$); }
  ;

integer_range
  : signed_integer TOK_TWODOTS signed_integer { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

constant
  : TOK_FALSEEXP { $$ = $1; }
  | TOK_TRUEEXP { $$ = $1; }
  | TOK_UWCONST TOK_LP simple_expr TOK_COMMA shift_expr TOK_RP { $$ = lined(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP simple_expr TOK_COMMA shift_expr TOK_RP { $$ = lined(SWCONST, $3, $5, $1); }
  | TOK_SIZEOF TOK_LP next_expr TOK_RP { $$ = lined(WSIZEOF, $3, nullptr, $1); }
  | TOK_TOINT TOK_LP next_expr TOK_RP { $$ = lined(CAST_TOINT, $3, nullptr, $1); }
  | integer_constant { $$ = $1; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  ;

/* -------------------------------------------------- primary expressions */

primary_expr
  : constant { $$ = $1; }
  | TOK_MINUS primary_expr { $$ = lined(UMINUS, $2, nullptr, $1); }
  | TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = fresh(SELF, nullptr, nullptr); }
  | primary_expr TOK_DOT TOK_ATOM {
      if (!parser_is_dot_operand($1)) { vamor_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary_expr TOK_DOT TOK_NUMBER {
      if (!parser_is_dot_operand($1)) { vamor_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary_expr TOK_LB next_expr TOK_RB { $$ = lined(ARRAY, $1, $3, $2); }
  | primary_expr TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | TOK_LP basic_expr TOK_RP { $$ = $2; }
  | TOK_NOT primary_expr { $$ = lined(NOT, $2, nullptr, $1); }
  | TOK_FLOOR TOK_LP basic_expr TOK_RP { $$ = lined(FLOOR, $3, nullptr, $1); }
  | TOK_BOOL TOK_LP basic_expr TOK_RP { $$ = lined(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP basic_expr TOK_RP { $$ = lined(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP basic_expr TOK_RP { $$ = lined(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP basic_expr TOK_RP { $$ = lined(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP basic_expr TOK_RP { $$ = lined(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP basic_expr TOK_COMMA basic_expr TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_RESIZE TOK_LP basic_expr TOK_COMMA basic_expr TOK_RP { $$ = lined(WRESIZE, $3, $5, $1); }
  | TOK_CASE case_body TOK_ESAC { $$ = $2; }
  | TOK_WAREAD TOK_LP basic_expr TOK_COMMA basic_expr TOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP basic_expr TOK_COMMA basic_expr TOK_COMMA basic_expr TOK_RP {
      $$ = lined(WAWRITE, $3, fresh(WAWRITE, $5, $7), $2);
    }
  | TOK_CONSTARRAY TOK_LP TOK_TYPEOF TOK_LP var_identifier TOK_RP TOK_COMMA basic_expr TOK_RP {
      $$ = lined(CONSTARRAY, fresh(TYPEOF, $5, nullptr), $8, $1);
    }
  | TOK_COUNT TOK_LP count_arguments TOK_RP { $$ = lined(COUNT, $3, nullptr, $1); }
  ;

count_arguments
  : basic_expr { $$ = cons($1, nullptr); }
  | basic_expr TOK_COMMA count_arguments { $$ = cons($1, $3); }
  ;

callable_expr
  : primary_expr { $$ = $1; }
  | function_call { $$ = $1; }
  ;

function_call
  : callable_expr TOK_LP actual_parameters TOK_RP {
      if (!parser_is_call_operand($1)) { vamor_yyerror_lined("incorrect DOT expression", $2); YYABORT; }
      $$ = lined(NFUNCTION, $1, $3, $2);
    }
  ;

case_body
  : case_item {
      $$ = fresh(CASE, $1, ErrorMgr_failure_make(parser_errmgr(), "case conditions are not exhaustive",
                                                 FAILURE_CASE_NOT_EXHAUSTIVE, vamor_yylineno));
    }
  | case_item case_body { $$ = fresh(CASE, $1, $2); }
  ;

case_item
  : basic_expr TOK_COLON basic_expr TOK_SEMI { $$ = parser_make_case_item($1, $3, $2); }
  ;

/* ---------------------------------------- arithmetic, sets and relations */

concat_expr
  : callable_expr { $$ = $1; }
  | concat_expr TOK_CONCATENATION callable_expr { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
mult_expr
  : concat_expr { $$ = $1; }
  | mult_expr TOK_TIMES concat_expr { $$ = lined(TIMES, $1, $3, $2); }
  | mult_expr TOK_DIVIDE concat_expr { $$ = lined(DIVIDE, $1, $3, $2); }
  | mult_expr TOK_MOD concat_expr { $$ = lined(MOD, $1, $3, $2); }
  ;
add_expr
  : mult_expr { $$ = $1; }
  | add_expr TOK_PLUS mult_expr { $$ = lined(PLUS, $1, $3, $2); }
  | add_expr TOK_MINUS mult_expr { $$ = lined(MINUS, $1, $3, $2); }
  ;
shift_expr
  : add_expr { $$ = $1; }
  | shift_expr TOK_LSHIFT add_expr { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift_expr TOK_RSHIFT add_expr { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
set_expr
  : shift_expr { $$ = $1; }
  | integer_range { $$ = $1; }
  | TOK_LCB set_list TOK_RCB { $$ = $2; }
  ;
set_list
  : basic_expr { $$ = $1; }
  | set_list TOK_COMMA basic_expr { $$ = lined(UNION, $1, $3, $2); }
  ;
union_expr
  : set_expr { $$ = $1; }
  | union_expr TOK_UNION set_expr { $$ = lined(UNION, $1, $3, $2); }
  ;
in_expr
  : union_expr { $$ = $1; }
  | in_expr TOK_SETIN union_expr { $$ = lined(SETIN, $1, $3, $2); }
  ;
relational_expr
  : in_expr { $$ = $1; }
  | relational_expr TOK_EQUAL in_expr { $$ = lined(EQUAL, $1, $3, $2); }
  | relational_expr TOK_NOTEQUAL in_expr { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relational_expr TOK_LT in_expr { $$ = lined(LT, $1, $3, $2); }
  | relational_expr TOK_GT in_expr { $$ = lined(GT, $1, $3, $2); }
  | relational_expr TOK_LE in_expr { $$ = lined(LE, $1, $3, $2); }
  | relational_expr TOK_GE in_expr { $$ = lined(GE, $1, $3, $2); }
  ;

/* ---------------------------------------------- branching-time operators */

ctl_expr
  : relational_expr { $$ = $1; }
  | pure_ctl_expr { $$ = $1; }
  ;
pure_ctl_expr
  : TOK_EX ctl_expr { $$ = lined(EX, $2, nullptr, $1); }
  | TOK_AX ctl_expr { $$ = lined(AX, $2, nullptr, $1); }
  | TOK_EF ctl_expr { $$ = lined(EF, $2, nullptr, $1); }
  | TOK_AF ctl_expr { $$ = lined(AF, $2, nullptr, $1); }
  | TOK_EG ctl_expr { $$ = lined(EG, $2, nullptr, $1); }
  | TOK_AG ctl_expr { $$ = lined(AG, $2, nullptr, $1); }
  | TOK_AA TOK_LB ctl_operand TOK_UNTIL ctl_operand TOK_RB { $$ = lined(AU, $3, $5, $1); }
  | TOK_EE TOK_LB ctl_operand TOK_UNTIL ctl_operand TOK_RB { $$ = lined(EU, $3, $5, $1); }
  | TOK_AA TOK_LB ctl_operand TOK_BUNTIL integer_range ctl_operand TOK_RB {
      $$ = lined(ABU, lined(AU, $3, $6, $1), $5, $1);
    }
  | TOK_EE TOK_LB ctl_operand TOK_BUNTIL integer_range ctl_operand TOK_RB {
      $$ = lined(EBU, lined(EU, $3, $6, $1), $5, $1);
    }
  | TOK_EBF integer_range ctl_expr { $$ = lined(EBF, $3, $2, $1); }
  | TOK_ABF integer_range ctl_expr { $$ = lined(ABF, $3, $2, $1); }
  | TOK_EBG integer_range ctl_expr { $$ = lined(EBG, $3, $2, $1); }
  | TOK_ABG integer_range ctl_expr { $$ = lined(ABG, $3, $2, $1); }
  | TOK_NOT pure_ctl_expr { $$ = lined(NOT, $2, nullptr, $1); }
  ;
ctl_operand
  : ctl_implies_expr { $$ = $1; }
  ;
ctl_implies_expr
  : ctl_iff_expr { $$ = $1; }
  | ctl_iff_expr TOK_IMPLIES ctl_implies_expr { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
ctl_iff_expr
  : ctl_or_expr { $$ = $1; }
  | ctl_iff_expr TOK_IFF ctl_or_expr { $$ = lined(IFF, $1, $3, $2); }
  ;
ctl_or_expr
  : ctl_and_expr { $$ = $1; }
  | ctl_or_expr TOK_OR ctl_and_expr { $$ = lined(OR, $1, $3, $2); }
  | ctl_or_expr TOK_XOR ctl_and_expr { $$ = lined(XOR, $1, $3, $2); }
  | ctl_or_expr TOK_XNOR ctl_and_expr { $$ = lined(XNOR, $1, $3, $2); }
  ;
ctl_and_expr
  : ctl_expr { $$ = $1; }
  | ctl_and_expr TOK_AND ctl_expr { $$ = lined(AND, $1, $3, $2); }
  ;

/* ------------------------------------------------- linear-time operators */

ltl_unary_expr
  : ctl_expr { $$ = $1; }
  | pure_ltl_unary_expr { $$ = $1; }
  ;
pure_ltl_unary_expr
  : TOK_OP_NEXT ltl_unary_expr { $$ = lined(X, $2, nullptr, $1); }
  | TOK_OP_PREC ltl_unary_expr { $$ = lined(Y, $2, nullptr, $1); }
  | TOK_OP_NOTPRECNOT ltl_unary_expr { $$ = lined(Z, $2, nullptr, $1); }
  | TOK_OP_GLOBAL ltl_unary_expr { $$ = lined(G, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL ltl_unary_expr { $$ = lined(H, $2, nullptr, $1); }
  | TOK_OP_FUTURE ltl_unary_expr { $$ = lined(F, $2, nullptr, $1); }
  | TOK_OP_ONCE ltl_unary_expr { $$ = lined(O, $2, nullptr, $1); }
  | TOK_NOT pure_ltl_unary_expr { $$ = lined(NOT, $2, nullptr, $1); }
  ;
until_expr
  : ltl_unary_expr { $$ = $1; }
  | until_expr TOK_UNTIL ltl_unary_expr { $$ = lined(U, $1, $3, $2); }
  | until_expr TOK_SINCE ltl_unary_expr { $$ = lined(S, $1, $3, $2); }
  | until_expr TOK_RELEASES ltl_unary_expr { $$ = parser_make_dual(U, $1, $3, $2); }
  | until_expr TOK_TRIGGERED ltl_unary_expr { $$ = parser_make_dual(S, $1, $3, $2); }
  ;

/* ------------------------------------------------ top of the expressions */

and_expr
  : until_expr { $$ = $1; }
  | and_expr TOK_AND until_expr { $$ = lined(AND, $1, $3, $2); }
  ;
or_expr
  : and_expr { $$ = $1; }
  | or_expr TOK_OR and_expr { $$ = lined(OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr { $$ = lined(XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr { $$ = lined(XNOR, $1, $3, $2); }
  ;
ite_expr
  : or_expr { $$ = $1; }
  | or_expr TOK_QUESTIONMARK basic_expr TOK_COLON ite_expr {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;
iff_expr
  : ite_expr { $$ = $1; }
  | iff_expr TOK_IFF ite_expr { $$ = lined(IFF, $1, $3, $2); }
  ;
implies_expr
  : iff_expr { $$ = $1; }
  | iff_expr TOK_IMPLIES implies_expr { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
basic_expr
  : implies_expr { $$ = $1; }
  ;

simple_expr : basic_expr { CHECK_KIND($$, $1, 0); } ;
next_expr : basic_expr { CHECK_KIND($$, $1, 1); } ;
ltl_property_expr : basic_expr { CHECK_KIND($$, $1, 2); } ;
ctl_property_expr : basic_expr { CHECK_KIND($$, $1, 3); } ;

compute_expr
  : TOK_MMIN TOK_LB ctl_property_expr TOK_COMMA ctl_property_expr TOK_RB { $$ = lined(MINU, $3, $5, $1); }
  | TOK_MMAX TOK_LB ctl_property_expr TOK_COMMA ctl_property_expr TOK_RB { $$ = lined(MAXU, $3, $5, $1); }
  ;

/* ----------------------------------------------------------------- types */

type_specifier
  : TOK_BOOLEAN { $$ = fresh(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = fresh(INT, nullptr, nullptr); }
  | TOK_REAL { $$ = fresh(REAL, nullptr, nullptr); }
  | TOK_WORD TOK_LB simple_expr TOK_RB { $$ = lined(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expr TOK_RB { $$ = lined(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expr TOK_RB { $$ = lined(SIGNED_WORD, $4, nullptr, $1); }
  | range_type { $$ = $1; }
  | TOK_LCB enum_list TOK_RCB { $$ = lined(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB simple_expr TOK_RB TOK_OF type_specifier {
      $$ = lined(WORDARRAY_TYPE, $4, $7, $1);
    }
  | TOK_ARRAY range_type TOK_OF type_specifier { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  | TOK_ARRAY TOK_INTEGER TOK_OF type_specifier { $$ = lined(INTARRAY_TYPE, $4, nullptr, $1); }
  ;

range_type
  : type_shift_expr TOK_TWODOTS type_shift_expr { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

type_concat_expr
  : primary_expr { $$ = $1; }
  | type_concat_expr TOK_CONCATENATION primary_expr { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
type_mult_expr
  : type_concat_expr { $$ = $1; }
  | type_mult_expr TOK_TIMES type_concat_expr { $$ = lined(TIMES, $1, $3, $2); }
  | type_mult_expr TOK_DIVIDE type_concat_expr { $$ = lined(DIVIDE, $1, $3, $2); }
  | type_mult_expr TOK_MOD type_concat_expr { $$ = lined(MOD, $1, $3, $2); }
  ;
type_add_expr
  : type_mult_expr { $$ = $1; }
  | type_add_expr TOK_PLUS type_mult_expr { $$ = lined(PLUS, $1, $3, $2); }
  | type_add_expr TOK_MINUS type_mult_expr { $$ = lined(MINUS, $1, $3, $2); }
  ;
type_shift_expr
  : type_add_expr { $$ = $1; }
  | type_shift_expr TOK_LSHIFT type_add_expr { $$ = lined(LSHIFT, $1, $3, $2); }
  | type_shift_expr TOK_RSHIFT type_add_expr { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

enum_list
  : enum_value { $$ = cons(share_and_free($1), nullptr); }
  | enum_list TOK_COMMA enum_value { $$ = cons(share_and_free($3), $1); }
  ;
enum_value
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
  : type_specifier { $$ = $1; }
  | module_type { $$ = $1; }
  | TOK_PROCESS module_type { $$ = lined(PROCESS, $2, nullptr, $1); }
  ;
module_type
  : TOK_ATOM { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP actual_parameters TOK_RP { $$ = lined(MODTYPE, $1, $3, node_get_lineno($1)); }
  | TOK_ARRAY range_type TOK_OF module_type {
      vamor_yyerror_lined("array of modules is no supported", $1);
      YYABORT;
    }
  ;
actual_parameters
  : next_expr { $$ = cons($1, nullptr); }
  | actual_parameters TOK_COMMA next_expr { $$ = cons($3, $1); }
  ;

/* --------------------------------------------------------------- modules */

module_list
  : module { $$ = cons($1, nullptr); }
  | module_list module { $$ = cons($2, $1); }
  ;
module
  : TOK_MODULE module_signature module_body { $$ = lined(MODULE, $2, $3, $1); }
  ;
module_signature
  : TOK_ATOM { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = fresh(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP formal_parameters TOK_RP { $$ = fresh(MODTYPE, $1, $3); }
  ;
formal_parameters
  : TOK_ATOM { $$ = cons(share_and_free($1), nullptr); }
  | formal_parameters TOK_COMMA TOK_ATOM { $$ = cons(share_and_free($3), $1); }
  ;
module_body
  : %empty { $$ = nullptr; }
  | module_body module_element { $$ = cons($2, $1); }
  | module_body error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
module_element
  : isa_decl | var_section | frozenvar_section | ivar_section | fun_section
  | assign_section | init_section | invar_section | trans_section | define_section
  | mdefine_section | fairness_section | justice_section | compassion_section
  | invarspec | ctlspec | ltlspec | pslspec | compute_spec | constants_section
  | predicate | mirror
  ;
isa_decl
  : TOK_ISA TOK_ATOM { $$ = fresh(ISA, $2, nullptr); }
  ;

/* ---------------------------------------------------------- declarations */

var_section
  : TOK_VAR { $$ = lined(VAR, nullptr, nullptr, $1); }
  | TOK_VAR var_decl_list { $$ = lined(VAR, $2, nullptr, $1); }
  ;
frozenvar_section
  : TOK_FROZENVAR { $$ = lined(FROZENVAR, nullptr, nullptr, $1); }
  | TOK_FROZENVAR frozenvar_decl_list { $$ = lined(FROZENVAR, $2, nullptr, $1); }
  ;
ivar_section
  : TOK_IVAR { $$ = lined(IVAR, nullptr, nullptr, $1); }
  | TOK_IVAR ivar_decl_list { $$ = lined(IVAR, $2, nullptr, $1); }
  ;
fun_section
  : TOK_FUN { $$ = lined(FUN, nullptr, nullptr, $1); }
  | TOK_FUN fun_decl_list { $$ = lined(FUN, $2, nullptr, $1); }
  ;
var_decl_list
  : var_decl { $$ = cons($1, nullptr); }
  | var_decl_list var_decl { $$ = cons($2, $1); }
  | var_decl_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
frozenvar_decl_list
  : frozenvar_decl { $$ = cons($1, nullptr); }
  | frozenvar_decl_list frozenvar_decl { $$ = cons($2, $1); }
  | frozenvar_decl_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
ivar_decl_list
  : ivar_decl { $$ = cons($1, nullptr); }
  | ivar_decl_list ivar_decl { $$ = cons($2, $1); }
  | ivar_decl_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
fun_decl_list
  : fun_decl { $$ = cons($1, nullptr); }
  | fun_decl_list fun_decl { $$ = cons($2, $1); }
  | fun_decl_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
var_decl
  : decl_identifier TOK_COLON var_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
frozenvar_decl
  : decl_identifier TOK_COLON type_specifier TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
ivar_decl
  : decl_identifier TOK_COLON type_specifier TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
fun_decl
  : decl_identifier TOK_COLON fun_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
fun_type
  : fun_argument_types TOK_IMPLIES type_specifier { $$ = lined(NFUNCTION_TYPE, $1, $3, $2); }
  ;
fun_argument_types
  : type_specifier { $$ = cons($1, nullptr); }
  | fun_argument_types TOK_TIMES type_specifier { $$ = cons($3, $1); }
  ;

define_section
  : TOK_DEFINE define_list { $$ = lined(DEFINE, $2, nullptr, $1); }
  ;
define_list
  : %empty { $$ = nullptr; }
  | define_list define_decl { $$ = cons($2, $1); }
  | define_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
define_decl
  : decl_identifier TOK_EQDEF next_expr TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | decl_identifier TOK_EQDEF array_literal TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  ;
mdefine_section
  : TOK_MDEFINE mdefine_list { $$ = lined(DEFINE, $2, nullptr, $1); }
  ;
mdefine_list
  : %empty { $$ = nullptr; }
  | mdefine_list decl_identifier TOK_EQDEF array_literal TOK_SEMI { $$ = cons(lined(EQDEF, $2, $4, $3), $1); }
  | mdefine_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
array_literal
  : TOK_LB array_element_list TOK_RB { $$ = lined(ARRAY_DEF, $2, nullptr, $1); }
  | TOK_LB array_literal_list TOK_RB { $$ = lined(ARRAY_DEF, $2, nullptr, $1); }
  ;
array_literal_list
  : array_literal { $$ = cons($1, nullptr); }
  | array_literal TOK_COMMA array_literal_list { $$ = cons($1, $3); }
  ;
array_element_list
  : next_expr { $$ = cons($1, nullptr); }
  | next_expr TOK_COMMA array_element_list { $$ = cons($1, $3); }
  ;

assign_section
  : TOK_ASSIGN assign_list { $$ = lined(ASSIGN, $2, nullptr, $1); }
  ;
assign_list
  : %empty { $$ = nullptr; }
  | assign_list assignment { $$ = fresh(AND, $1, $2); }
  | assign_list error { if (!is_lax()) YYABORT; $$ = $1; }
  ;
assignment
  : var_identifier TOK_EQDEF simple_expr TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | TOK_SMALLINIT TOK_LP var_identifier TOK_RP TOK_EQDEF simple_expr TOK_SEMI {
      $$ = lined(EQDEF, lined(SMALLINIT, $3, nullptr, $1), $6, $5);
    }
  | TOK_NEXT TOK_LP var_identifier TOK_RP TOK_EQDEF next_expr TOK_SEMI {
      $$ = lined(EQDEF, lined(NEXT, $3, nullptr, $1), $6, $5);
    }
  ;

constants_section
  : TOK_CONSTANTS constants_list TOK_SEMI { $$ = lined(CONSTANTS, $2, nullptr, $1); }
  ;
constants_list
  : %empty { $$ = nullptr; }
  | dotted_name { $$ = cons($1, nullptr); }
  | constants_list TOK_COMMA dotted_name { $$ = cons($3, $1); }
  ;

/* ---------------------------------------------- constraints and fairness */

optional_semicolon
  : %empty
  | TOK_SEMI
  ;

init_section
  : TOK_INIT simple_expr optional_semicolon { $$ = lined(INIT, $2, nullptr, $1); }
  ;
invar_section
  : TOK_INVAR simple_expr optional_semicolon { $$ = lined(INVAR, $2, nullptr, $1); }
  ;
trans_section
  : TOK_TRANS next_expr optional_semicolon { $$ = lined(TRANS, $2, nullptr, $1); }
  ;
fairness_section
  : TOK_FAIRNESS simple_expr optional_semicolon { $$ = lined(JUSTICE, $2, nullptr, $1); }
  ;
justice_section
  : TOK_JUSTICE simple_expr optional_semicolon { $$ = lined(JUSTICE, $2, nullptr, $1); }
  ;
compassion_section
  : TOK_COMPASSION TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP optional_semicolon {
      $$ = lined(COMPASSION, cons($3, $5), nullptr, $1);
    }
  ;

/* ------------------------------------------------------------ properties */

invarspec_body
  : next_expr optional_semicolon { $$ = $1; }
  | next_expr TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
ctlspec_body
  : ctl_property_expr optional_semicolon { $$ = $1; }
  | ctl_property_expr TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
ltlspec_body
  : ltl_property_expr optional_semicolon { $$ = $1; }
  | ltl_property_expr TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
compute_body
  : compute_expr optional_semicolon { $$ = $1; }
  | compute_expr TOK_INCONTEXT context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;

invarspec
  : TOK_INVARSPEC invarspec_body { $$ = lined(INVARSPEC, $2, nullptr, $1); }
  | TOK_INVARSPEC TOK_NAME var_identifier TOK_EQDEF invarspec_body { $$ = lined(INVARSPEC, $5, $3, $1); }
  ;
ctlspec
  : TOK_SPEC ctlspec_body { $$ = lined(SPEC, $2, nullptr, $1); }
  | TOK_SPEC TOK_NAME var_identifier TOK_EQDEF ctlspec_body { $$ = lined(SPEC, $5, $3, $1); }
  | TOK_CTLSPEC ctlspec_body { $$ = lined(SPEC, $2, nullptr, $1); }
  | TOK_CTLSPEC TOK_NAME var_identifier TOK_EQDEF ctlspec_body { $$ = lined(SPEC, $5, $3, $1); }
  ;
ltlspec
  : TOK_LTLSPEC ltlspec_body { $$ = lined(LTLSPEC, $2, nullptr, $1); }
  | TOK_LTLSPEC TOK_NAME var_identifier TOK_EQDEF ltlspec_body { $$ = lined(LTLSPEC, $5, $3, $1); }
  ;
compute_spec
  : TOK_COMPUTE compute_body { $$ = lined(COMPUTE, $2, nullptr, $1); }
  | TOK_COMPUTE TOK_NAME var_identifier TOK_EQDEF compute_body { $$ = lined(COMPUTE, $5, $3, $1); }
  ;
pslspec
  : TOK_PSLSPEC {
      node_ptr property = nullptr;
      node_ptr name = nullptr;
      if (parser_run_embedded_psl(&property, &name) != 0) YYABORT;
      $$ = lined(PSLSPEC, property, name, $1);
    }
  ;

/* --------------------------------------------------- predicates, mirrors */

predicate_list
  : predicate_element { $$ = cons($1, nullptr); }
  | predicate_list predicate_element { $$ = cons($2, $1); }
  ;
predicate_element
  : predicate { $$ = $1; }
  | mirror { $$ = $1; }
  ;
predicate
  : TOK_PRED simple_expr optional_semicolon { $$ = parser_make_pred($2, nullptr, nullptr, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB simple_expr optional_semicolon {
      $$ = parser_make_pred($5, nullptr, $3, $1);
    }
  | TOK_PRED TOK_LT var_identifier TOK_GT TOK_EQDEF simple_expr optional_semicolon {
      $$ = parser_make_pred($6, $3, nullptr, $1);
    }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB TOK_LT var_identifier TOK_GT TOK_EQDEF simple_expr optional_semicolon {
      $$ = parser_make_pred($9, $6, $3, $1);
    }
  ;
mirror
  : TOK_MIRROR decl_identifier optional_semicolon { $$ = lined(MIRROR, $2, nullptr, $1); }
  ;

/* ----------------------------------------------------------------- names */

decl_identifier
  : TOK_ATOM { $$ = $1; }
  | decl_identifier TOK_DOT TOK_ATOM { $$ = fresh(DOT, $1, $3); }
  | decl_identifier TOK_DOT TOK_NUMBER { $$ = fresh(DOT, $1, $3); }
  | decl_identifier TOK_LB TOK_NUMBER TOK_RB { $$ = fresh(ARRAY, $1, $3); }
  | decl_identifier TOK_LB TOK_MINUS TOK_NUMBER TOK_RB {
      $$ = fresh(ARRAY, $1, lined(NUMBER, NODE_FROM_INT(parser_negated_value($4)), nullptr, $3));
    }
  ;
var_identifier
  : TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = fresh(SELF, nullptr, nullptr); }
  | var_identifier TOK_DOT TOK_ATOM { $$ = fresh(DOT, $1, $3); }
  | var_identifier TOK_DOT TOK_NUMBER { $$ = fresh(DOT, $1, $3); }
  | var_identifier TOK_LB simple_expr TOK_RB { $$ = fresh(ARRAY, $1, $3); }
  ;

%%
