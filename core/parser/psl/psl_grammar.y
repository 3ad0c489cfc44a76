%{
// Grammar of PSL properties.  Every production builds its node through a
// checked constructor, so operand kinds are checked while parsing.
#include <cstdlib>

#include "core/parser/parserInt.h"
#include "core/parser/psl/pslExpr.h"
%}
%code requires {
#include "core/parser/psl/pslExpr.h"
}
%code provides {
int psl_yylex(PSL_YYSTYPE* lvalp);
void psl_yy_error_hook(const char* msg);
extern bool psl_parser_embedded;
}
%{
#define ENV psl_parser_env
static void psl_yyerror_impl(const char* msg) { psl_yy_error_hook(msg); }
#define psl_yyerror(msg) psl_yyerror_impl(msg)
%}

%define api.prefix {psl_yy}
%define api.pure full
%define parse.error simple
%expect 0

%union {
  int ival;
  char* text;
  PslExpr e;
}

/* Token texts belong to the parse (psl_keep_text): they are released when it
   ends, however it ends, also when an error leaves through the error
   manager with values still on the parser's stack. */
%token TKEOF 258
%token <ival> TKNUMBER 262
%token <text> TKREAL 263
%token TKTRUE 266 TKFALSE 267
%token <text> TKWORDNUMBER 268
%token <ival> TKCONCAT 279
%token <text> TKATOM 283
%token TKQUESTION 285
%token TKUNUSED 300 TKIN 301 TKEQDEF 302 TKNAME 303 TKLB 304 TKRB 305 TKLP 306 TKRP 307
%token TKLBRACE 308 TKRBRACE 309 TKSEMI 310 TKSEQUENCE 311 TKGRSEQUENCE 312 TKPSLSPEC 313
%token TKESAC 314 TKORWORD 446
%token <ival> TKFORALL 351 TKFORANY 352
%token TKBOOLEAN 357 TKCASE 358
%token <ival> TKSUFFIXIMPL 370 TKSUFFIXIMPLNEXT 371
%token TKDOT 372 TKCOMMA 380
%token <ival> TKALWAYS 385 TKNEVER 386 TKEVENTUALLY 387
%token <ival> TKWITHIN_S 388 TKWITHIN 389 TKWITHIN_S_INCL 390 TKWITHIN_INCL 391
%token <ival> TKWHILENOT_S 392 TKWHILENOT 393 TKWHILENOT_S_INCL 394 TKWHILENOT_INCL 395
%token <ival> TKNEXT_EVENT_A_S 396 TKNEXT_EVENT_A 397 TKNEXT_EVENT_E_S 398 TKNEXT_EVENT_E 399
%token <ival> TKNEXT_EVENT_S 400 TKNEXT_EVENT 401
%token <ival> TKNEXT_A_S 402 TKNEXT_E_S 403 TKNEXT_A 404 TKNEXT_E 405 TKNEXT_S 406 TKNEXT 407
%token <ival> TKBEFORE_S 409 TKBEFORE 410 TKBEFORE_S_INCL 411 TKBEFORE_INCL 412
%token <ival> TKUNTIL_S 413 TKUNTIL 414 TKUNTIL_S_INCL 415 TKUNTIL_INCL 416 TKABORT 417
%token <ival> TKG 421 TKXS 422 TKX 423 TKF 424 TKU 425 TKW 426
%token <ival> TKEG 427 TKEX 428 TKEF 429 TKAG 430 TKAX 431 TKAF 432 TKA 433 TKE 434
%token <ival> TKSETIN 435 TKUNION 436 TKCOLON 438 TKLOGOR 440 TKLOGAND 441
%token <ival> TKIMPLIES 442 TKIFF 443 TKOR 444 TKCARET 449 TKXOR 450 TKXNOR 451 TKAND 454
%token <ival> TKEQEQ 456 TKNOTEQUAL 457 TKEQUAL 460 TKGT 461 TKGE 462 TKLT 463 TKLE 464
%token <ival> TKLSHIFT 465 TKRSHIFT 466 TKSELECT 467
%token <ival> TKPLUS 470 TKMINUS 471 TKTIMES 472 TKDIVIDE 473 TKMOD 474 TKNOT 476 TKTILDE 477
%token <ival> TKSTAR 478 TKREPEQUAL 479 TKGOTO 480 TKPLUSREP 481
%token <ival> TKBOOL 483 TKRESIZE 484 TKSIZEOF 485 TKTOINT 486 TKUWCONST 487 TKUMINUS 489
%token <ival> TKSWCONST 490 TKWORD1 491 TKSIGNED 492 TKUNSIGNED 493 TKEXTEND 494
%token TKNEVERSCANNED 495 TKINF 496

%type <e> psl_declaration psl_body expr primary unary_expr binary_expr conditional_expr case_expr
%type <e> property replicated fl_property fl_binary obe_property braced_sere sere within_start
%type <e> opt_index_range index_range value_set value_list set_value opt_count count range
%type <e> range_low range_high hier_id number_constant boolean_constant word_constant_expr
%type <e> word_function concatenation repeated_concatenation expr_list case_list
%type <ival> replicator_kind compound_op next_range_op next_event_op next_event_range_op within_op whilenot_op

%precedence TKALWAYS TKNEVER TKG
%left TKIMPLIES TKIFF
%precedence TKNEXT TKNEXT_S TKEVENTUALLY
%left TKBEFORE_S TKBEFORE TKBEFORE_S_INCL TKBEFORE_INCL
%left TKUNTIL_S TKUNTIL TKUNTIL_S_INCL TKUNTIL_INCL
%left TKABORT
%precedence TKX TKF TKAX TKAG TKAF TKEX TKEG TKEF
%left TKSETIN TKUNION
%right TKQUESTION TKCOLON
%left TKLOGOR
%left TKLOGAND
%left TKOR
%left TKCARET TKXOR TKXNOR
%left TKAND
%left TKEQUAL TKEQEQ TKNOTEQUAL
%left TKLT TKLE TKGT TKGE
%left TKLSHIFT TKRSHIFT
%left TKPLUS TKMINUS
%left TKTIMES TKDIVIDE TKMOD TKCONCAT
%right TKSEMI
%precedence TKSTAR TKPLUSREP

%start psl_input

%%

psl_input
  : TKPSLSPEC psl_declaration TKSEMI TKEOF { psl_parser_result = $2.node; YYACCEPT; }
  | TKGRSEQUENCE braced_sere TKSEMI TKEOF { psl_parser_result = $2.node; YYACCEPT; }
  | psl_declaration TKSEMI {
      psl_parser_result = $1.node;
      if (psl_parser_embedded) parser_model_scanner_restart();
      YYACCEPT;
    }
  | psl_declaration TKEOF {
      psl_error("Unexpected end of file (did you forget a semicolon ';' ?)\n");
      if (psl_parser_embedded) parser_model_scanner_restart();
      YYABORT;
    }
  ;

psl_declaration
  : psl_body
  | TKNAME hier_id TKEQDEF psl_body { psl_property_name = $2.node; $$ = $4; }
  ;

psl_body
  : expr
  | expr TKIN hier_id { $$ = psl_expr_make_context(ENV, $3, $1); }
  | TKSEQUENCE braced_sere { $$ = $2; }
  ;

/* ----------------------------------------------------------- replicators */

replicated
  : replicator_kind TKATOM opt_index_range TKSETIN value_set TKCOLON expr %prec TKALWAYS {
      PslExpr id = psl_expr_make_atom(ENV, $2);
      PslExpr rep = psl_expr_make_replicator(ENV, $1, id, $3, $5);
      $$ = psl_expr_make_replicated_property(ENV, rep, $7);
    }
  ;
replicator_kind : TKFORALL | TKFORANY ;
opt_index_range : %empty { $$ = psl_expr_make_empty(); } | index_range ;
index_range
  : TKLB range TKRB { $$ = $2; }
  | TKLB error TKRB { psl_yyerror_impl(nullptr); $$ = psl_expr_make_empty(); }
  ;
value_set
  : TKLBRACE value_list set_value TKRBRACE { $$ = psl_expr_make_cons(ENV, $3, $2); }
  | TKLBRACE value_list error TKRBRACE { psl_yyerror_impl(nullptr); $$ = $2; }
  | TKBOOLEAN { $$ = psl_expr_make_boolean_type(ENV); }
  ;
value_list
  : %empty { $$ = psl_expr_make_empty(); }
  | value_list set_value TKCOMMA { $$ = psl_expr_make_cons(ENV, $2, $1); }
  | value_list error TKCOMMA { psl_yyerror_impl(nullptr); $$ = $1; }
  ;
set_value : expr | range ;

property : replicated | fl_binary | fl_property | obe_property ;

/* ---------------------------------------------------------- FL operators */

fl_property
  : TKX expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKXS expr %prec TKX { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKF expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKG expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKALWAYS expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKNEVER expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKNEXT expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKNEXT_S expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKEVENTUALLY expr { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKLB expr TKU expr TKRB { $$ = psl_expr_make_binary_op(ENV, $2, $3, $4, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKLB expr TKW expr TKRB { $$ = psl_expr_make_binary_op(ENV, $2, $3, $4, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKUNTIL_S expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKUNTIL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKUNTIL_S_INCL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKUNTIL_INCL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKBEFORE_S expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKBEFORE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKBEFORE_S_INCL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | expr TKBEFORE_INCL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKX TKLB expr TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $6, $3, psl_expr_make_empty());
    }
  | TKXS TKLB expr TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $6, $3, psl_expr_make_empty());
    }
  | TKNEXT TKLB expr TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $6, $3, psl_expr_make_empty());
    }
  | TKNEXT_S TKLB expr TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $6, $3, psl_expr_make_empty());
    }
  | next_range_op TKLB range TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $6, $3, psl_expr_make_empty());
    }
  | next_event_op TKLP expr TKRP TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $6, psl_expr_make_empty(), $3);
    }
  | next_event_op TKLP expr TKRP TKLB expr TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $9, $6, $3);
    }
  | next_event_range_op TKLP expr TKRP TKLB range TKRB TKLP expr TKRP {
      $$ = psl_expr_make_extended_next(ENV, $1, $9, $6, $3);
    }
  | braced_sere TKLP expr TKRP { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, 370, $3); }
  | braced_sere TKSUFFIXIMPL braced_sere TKNOT { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, $2, $3); }
  | braced_sere TKSUFFIXIMPLNEXT braced_sere TKNOT { $$ = psl_expr_make_suffix_implication_strong(ENV, $1, $2, $3); }
  | braced_sere TKSUFFIXIMPL braced_sere { $$ = psl_expr_make_suffix_implication_weak(ENV, $1, $2, $3); }
  | braced_sere TKSUFFIXIMPLNEXT braced_sere { $$ = psl_expr_make_suffix_implication_weak(ENV, $1, $2, $3); }
  | TKALWAYS braced_sere { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKNEVER braced_sere { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | TKEVENTUALLY braced_sere { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_FL_PROPERTY, PSL_KIND_FL_PROPERTY); }
  | within_op TKLP within_start TKCOMMA expr TKRP braced_sere { $$ = psl_expr_make_within(ENV, $1, $3, $5, $7); }
  | whilenot_op TKLP expr TKRP braced_sere { $$ = psl_expr_make_whilenot(ENV, $1, $3, $5); }
  ;

next_range_op : TKNEXT_A | TKNEXT_A_S | TKNEXT_E | TKNEXT_E_S ;
next_event_op : TKNEXT_EVENT_S | TKNEXT_EVENT ;
next_event_range_op : TKNEXT_EVENT_A_S | TKNEXT_EVENT_A | TKNEXT_EVENT_E_S | TKNEXT_EVENT_E ;
within_op : TKWITHIN_S | TKWITHIN | TKWITHIN_S_INCL | TKWITHIN_INCL ;
whilenot_op : TKWHILENOT_S | TKWHILENOT | TKWHILENOT_S_INCL | TKWHILENOT_INCL ;
within_start : braced_sere | expr ;

fl_binary
  : expr TKABORT expr { $$ = psl_expr_make_abort(ENV, $1, $3); }
  | expr TKIFF expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  | expr TKIMPLIES expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  ;

/* ------------------------------------------------------------------ SEREs */

braced_sere : TKLBRACE sere TKRBRACE { $$ = $2; } ;

sere
  : expr { $$ = psl_expr_make_sere(ENV, $1); }
  | braced_sere { $$ = psl_expr_make_sere(ENV, $1); }
  | sere TKSEMI sere { $$ = psl_expr_make_sere_concat(ENV, $1, $3); }
  | braced_sere TKCOLON braced_sere { $$ = psl_expr_make_sere_fusion(ENV, $1, $3); }
  | braced_sere compound_op braced_sere { $$ = psl_expr_make_sere_compound(ENV, $1, $2, $3); }
  | sere TKSTAR opt_count TKRB { $$ = psl_expr_make_sere_repeated(ENV, $2, $1, $3); }
  | TKSTAR opt_count TKRB { $$ = psl_expr_make_sere_repeated(ENV, $1, psl_expr_make_empty(), $2); }
  | sere TKPLUSREP { $$ = psl_expr_make_sere_repeated(ENV, $2, $1, psl_expr_make_empty()); }
  | TKPLUSREP { $$ = psl_expr_make_sere_repeated(ENV, $1, psl_expr_make_empty(), psl_expr_make_empty()); }
  | expr TKREPEQUAL count TKRB { $$ = psl_expr_make_sere_repeated(ENV, $2, $1, $3); }
  | expr TKGOTO opt_count TKRB { $$ = psl_expr_make_sere_repeated(ENV, $2, $1, $3); }
  ;
compound_op : TKLOGAND { $$ = 441; } | TKAND { $$ = 454; } | TKOR { $$ = 444; } ;

opt_count : %empty { $$ = psl_expr_make_empty(); } | count ;
count : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); } | range | hier_id
      | TKNEVERSCANNED { psl_expr_base_num_to_val(ENV); } ;
range : range_low TKCOLON range_high { $$ = psl_expr_make_range(ENV, $1, $3); } ;
range_low
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKMINUS TKNUMBER { $$ = psl_expr_make_number(ENV, -$2); }
  | hier_id
  | TKNEVERSCANNED { psl_expr_base_num_to_val(ENV); }
  ;
range_high
  : range_low
  | TKINF { $$ = psl_expr_make_inf(ENV); }
  ;

/* ------------------------------------------------------------ OBE (CTL) */

obe_property
  : TKAX expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKAG expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKAF expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKEX expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKEG expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKEF expr { $$ = psl_expr_make_obe_unary(ENV, $1, $2); }
  | TKA TKLB expr TKU expr TKRB { $$ = psl_expr_make_obe_binary(ENV, $3, $1, $5); }
  | TKE TKLB expr TKU expr TKRB { $$ = psl_expr_make_obe_binary(ENV, $3, $1, $5); }
  ;

/* ------------------------------------------------------------ expressions */

expr : primary | unary_expr | binary_expr | conditional_expr | case_expr | property ;

unary_expr
  : TKPLUS primary { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | TKMINUS primary { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | TKNOT primary { $$ = psl_expr_make_unary_op(ENV, $2, $1, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  | TKBOOL TKLP expr TKRP { $$ = psl_expr_make_unary_op(ENV, $3, $1, PSL_KIND_WORD, PSL_KIND_BOOLEAN); }
  | TKWORD1 TKLP expr TKRP { $$ = psl_expr_make_unary_op(ENV, $3, $1, PSL_KIND_BOOLEAN, PSL_KIND_WORD); }
  | TKSIGNED TKLP expr TKRP { $$ = psl_expr_make_unary_op(ENV, $3, $1, PSL_KIND_WORD, PSL_KIND_WORD); }
  | TKUNSIGNED TKLP expr TKRP { $$ = psl_expr_make_unary_op(ENV, $3, $1, PSL_KIND_WORD, PSL_KIND_WORD); }
  | TKEXTEND TKLP expr TKCOMMA primary TKRP {
      $$ = psl_expr_make_binary_op_mixed(ENV, $3, $1, $5, PSL_KIND_WORD, PSL_KIND_NUMERIC, PSL_KIND_WORD);
    }
  | TKRESIZE TKLP expr TKCOMMA primary TKRP {
      $$ = psl_expr_make_binary_op_mixed(ENV, $3, $1, $5, PSL_KIND_WORD, PSL_KIND_NUMERIC, PSL_KIND_WORD);
    }
  ;

binary_expr
  : expr TKPLUS expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | expr TKMINUS expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | expr TKTIMES expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | expr TKDIVIDE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | expr TKMOD expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_NUM_WORD); }
  | expr TKUNION expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, $1.kind, $1.kind); }
  | expr TKSETIN expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_BOOL, PSL_KIND_BOOLEAN); }
  | expr TKEQUAL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_BOOL_WORD, PSL_KIND_BOOLEAN); }
  | expr TKEQEQ expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_BOOL_WORD, PSL_KIND_BOOLEAN); }
  | expr TKNOTEQUAL expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_BOOL_WORD, PSL_KIND_BOOLEAN); }
  | expr TKLT expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_BOOLEAN); }
  | expr TKLE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_BOOLEAN); }
  | expr TKGT expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_BOOLEAN); }
  | expr TKGE expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_NUM_WORD, PSL_KIND_BOOLEAN); }
  | expr TKAND expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  | expr TKOR expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  | expr TKXOR expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  | expr TKXNOR expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOL_WORD, PSL_KIND_BOOL_WORD); }
  | expr TKLOGAND expr { $$ = psl_expr_make_binary_op(ENV, $1, 454, $3, PSL_KIND_BOOLEAN, PSL_KIND_BOOLEAN); }
  | expr TKLOGOR expr { $$ = psl_expr_make_binary_op(ENV, $1, 444, $3, PSL_KIND_BOOLEAN, PSL_KIND_BOOLEAN); }
  | expr TKCARET expr { $$ = psl_expr_make_binary_op(ENV, $1, $2, $3, PSL_KIND_BOOLEAN, PSL_KIND_BOOLEAN); }
  | expr TKLSHIFT expr {
      $$ = psl_expr_make_binary_op_mixed(ENV, $1, $2, $3, PSL_KIND_WORD, PSL_KIND_NUM_WORD, PSL_KIND_WORD);
    }
  | expr TKRSHIFT expr {
      $$ = psl_expr_make_binary_op_mixed(ENV, $1, $2, $3, PSL_KIND_WORD, PSL_KIND_NUM_WORD, PSL_KIND_WORD);
    }
  | TKSELECT TKLP expr TKCOMMA expr TKCOMMA expr TKRP { $$ = psl_expr_make_select(ENV, $3, $5, $7); }
  | expr TKCONCAT expr { $$ = psl_expr_make_word_concatenation(ENV, $1, $3); }
  ;

conditional_expr : expr TKQUESTION expr TKCOLON expr { $$ = psl_expr_make_ite(ENV, $1, $3, $5); } ;

case_expr : TKCASE case_list TKESAC { $$ = $2; } ;
case_list
  : expr TKCOLON expr TKSEMI case_list { $$ = psl_expr_make_case(ENV, $1, $3, $5); }
  | %empty { $$ = psl_expr_make_failure(ENV, "case conditions are not exhaustive", 1); }
  ;

primary
  : number_constant | boolean_constant | word_constant_expr | word_function | hier_id
  | concatenation | repeated_concatenation
  | TKLP expr TKRP { $$ = $2; }
  ;
boolean_constant : TKTRUE { $$ = psl_expr_make_boolean_value(ENV, 1); } | TKFALSE { $$ = psl_expr_make_boolean_value(ENV, 0); } ;
number_constant
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKREAL { $$ = psl_expr_make_real(ENV, $1); }
  | TKNEVERSCANNED { psl_expr_base_num_to_val(ENV); }
  ;
word_constant_expr
  : TKUWCONST TKLP expr TKCOMMA expr TKRP { $$ = psl_expr_make_binary_op(ENV, $3, $1, $5, PSL_KIND_NUMERIC, PSL_KIND_WORD); }
  | TKSWCONST TKLP expr TKCOMMA expr TKRP { $$ = psl_expr_make_binary_op(ENV, $3, $1, $5, PSL_KIND_NUMERIC, PSL_KIND_WORD); }
  | TKWORDNUMBER { $$ = psl_expr_make_word_number(ENV, $1); }
  ;
word_function
  : TKSIZEOF TKLP expr TKRP { $$ = psl_expr_make_unary_op(ENV, $3, $1, PSL_KIND_WORD, PSL_KIND_BOOLEAN); }
  | TKTOINT TKLP expr TKRP { $$ = psl_expr_make_unary_op(ENV, $3, $1, PSL_KIND_WORD, PSL_KIND_BOOLEAN); }
  ;
hier_id
  : TKATOM { $$ = psl_expr_make_atom(ENV, $1); }
  | hier_id TKDOT TKATOM { PslExpr a = psl_expr_make_atom(ENV, $3); $$ = psl_expr_make_dotted_id(ENV, $1, a); }
  | hier_id TKDOT TKNUMBER { $$ = psl_expr_make_dotted_id(ENV, $1, psl_expr_make_number(ENV, $3)); }
  | hier_id TKLB expr TKRB { $$ = psl_expr_make_array(ENV, $1, $3); }
  ;
concatenation : TKLBRACE expr_list TKRBRACE { $$ = psl_expr_make_concatenation(ENV, $2); } ;
repeated_concatenation
  : TKLBRACE expr TKLBRACE expr_list TKRBRACE TKRBRACE { $$ = psl_expr_make_repeated_concatenation(ENV, $2, $4); }
  ;
/* A single braced expression is a SERE, so a concatenation lists at least
   two words. */
expr_list
  : expr TKCOMMA expr {
      $$ = psl_expr_make_cons(ENV, $3, psl_expr_make_cons(ENV, $1, psl_expr_make_empty()));
    }
  | expr_list TKCOMMA expr { $$ = psl_expr_make_cons(ENV, $3, $1); }
  ;
%%
