// Internal interface of the hybrid model reader: the state of the parse in
// progress, what the grammar actions and the scanner call, and the scanner's
// buffer operations.
#pragma once

#include <cstddef>
#include <cstdio>

#include "addons/korlix/parser/korlix_parser.h"

class ErrorMgr;
class NodeMgr;

/* The parse in progress. */
extern int korlix_parse_mode;
extern VamorEnv* korlix_reader_env;

NodeMgr* korlix_parser_node_mgr();
ErrorMgr* korlix_parser_errmgr();

/* Syntax errors at the current token, and grammar errors; both return in
   interactive use and end the parse through the error manager in batch
   mode. */
void korlix_yyerror(const char* msg);
void korlix_yyerror_lined(const char* msg);
/* Keeps the framework's current input line (node stamps, error headers) on
   the scanner's line. */
void korlix_sync_line();

/* Grammar actions. */
node_ptr korlix_wrap_in_context(node_ptr body);
node_ptr korlix_make_pred(node_ptr expr, node_ptr name, node_ptr number, int line);
node_ptr korlix_make_dual(int op, node_ptr a, node_ptr b, int line);
node_ptr korlix_atom(const char* text);
/* Records a player part of a game; a second part of the same player (in
   the whole run) is reported. */
void korlix_game_take_player(int player);

/* The scanner. */
typedef struct yy_buffer_state* YY_BUFFER_STATE;
extern FILE* korlix_yyin;
extern char* korlix_yytext;
int korlix_yyparse();
void korlix_yyrestart(FILE* file);
YY_BUFFER_STATE korlix_yy_create_buffer(FILE* file, int size);
void korlix_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void korlix_yy_delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE korlix_yy_scan_string(const char* text);
int korlix_yylex_destroy();
