%{
// Grammar of identifier-list files.  The list is read iteratively (left
// recursion), so files of any length parse in constant stack.
#include "core/parser/idlist/ParserIdList.h"
#include "core/parser/idlist/idlistInt.h"
%}

%code requires {
#include "core/node/node.h"
}

%define api.prefix {parser_idlist_}
%define api.pure full

%union {
  node_ptr node;
}

%code {
int parser_idlist_lex(PARSER_IDLIST_STYPE* lvalp);
}

%token IDL_RB 258 IDL_LB 259
%token <node> IDL_NUMBER 260 IDL_ATOM 261
%token IDL_DOT 262

%type <node> id_body

%%

id_file : id_list ;

id_list
  : %empty
  | id_list id_body { parser_idlist_id_read($2); }
  ;

id_body
  : IDL_ATOM { $$ = $1; }
  | id_body IDL_DOT IDL_ATOM { $$ = ParserIdList_mk_dot(parser_idlist_get_current(), $1, $3); }
  | id_body IDL_LB IDL_NUMBER IDL_RB { $$ = ParserIdList_mk_array(parser_idlist_get_current(), $1, $3); }
  | id_body IDL_DOT IDL_NUMBER { $$ = ParserIdList_mk_dot(parser_idlist_get_current(), $1, $3); }
  ;

%%
