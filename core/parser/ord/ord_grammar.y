%{
// Grammar of variable-ordering files.  The list is read iteratively (left
// recursion), so files of any length parse in constant stack.
#include "core/parser/ord/ParserOrd.h"
#include "core/parser/ord/ordInt.h"
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {parser_ord_}
%define api.pure full

%union {
  node_ptr node;
}

%code {
int parser_ord_lex(PARSER_ORD_STYPE* lvalp);
}

%token ORD_RB 258 ORD_LB 259
%token <node> ORD_NUMBER 260 ORD_ATOM 261
%token ORD_MINUS 262 ORD_DOT 263

%type <node> name_body

%%

order_file : name_list ;

name_list
  : %empty
  | name_list name_body { parser_ord_name_read($2); }
  ;

name_body
  : ORD_ATOM {
      $$ = ParserOrd_mk_dot(parser_ord_get_current(), nullptr, $1);
      parser_ord_name_progress($$, true);
    }
  | name_body ORD_DOT ORD_ATOM {
      $$ = ParserOrd_mk_dot(parser_ord_get_current(), $1, $3);
      parser_ord_name_progress($$, true);
    }
  | name_body ORD_DOT ORD_NUMBER {
      $$ = ParserOrd_mk_bit(parser_ord_get_current(), $1, NODE_TO_INT(car($3)));
      parser_ord_name_progress($$, true);
    }
  | name_body ORD_LB ORD_NUMBER ORD_RB {
      $$ = ParserOrd_mk_array(parser_ord_get_current(), $1, $3);
      parser_ord_name_progress($$, true);
    }
  | name_body ORD_LB ORD_MINUS ORD_NUMBER ORD_RB {
      $$ = ParserOrd_mk_array(parser_ord_get_current(), $1,
                              ParserOrd_mk_num(parser_ord_get_current(), -NODE_TO_INT(car($4))));
      parser_ord_name_progress($$, true);
    }
  ;

%%
