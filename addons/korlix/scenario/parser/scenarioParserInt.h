// Internal interface of the scenario reader: the state of the parse in
// progress and what the grammar actions and the scanner call.
#pragma once

#include <cstdio>

#include "addons/korlix/scenario/parser/scenario_parser.h"

class ErrorMgr;
class NodeMgr;

extern int korlix_scenario_parse_mode;
extern VamorEnv* korlix_scenario_env;
extern int korlix_scenario_yylineno;

NodeMgr* korlix_scenario_node_mgr();
ErrorMgr* korlix_scenario_errmgr();
node_ptr korlix_scenario_atom(const char* text);

/* Syntax errors at the current token; grammar check errors with the line of
   the offending token or node. In batch mode both end the parse through the
   error manager. */
void korlix_scenario_yyerror(const char* msg);
void korlix_scenario_yyerror_at(int line, const char* msg);
void korlix_scenario_sync_line();

/* The `next` check of a finished expression: `allow_next` admits one level
   of next. A refused next is reported at its own line. */
bool korlix_scenario_check_next(node_ptr expr, bool allow_next);

/* A scenario holds one EXTENDED MSC: false (the second reported at its own
   line) for a definition that would be the second of the parse. */
bool korlix_scenario_check_definition(node_ptr definition);

typedef struct yy_buffer_state* YY_BUFFER_STATE;
extern FILE* korlix_scenario_yyin;
extern char* korlix_scenario_yytext;
int korlix_scenario_yyparse();
void korlix_scenario_yyrestart(FILE* file);
YY_BUFFER_STATE korlix_scenario_yy_create_buffer(FILE* file, int size);
void korlix_scenario_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void korlix_scenario_yy_delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE korlix_scenario_yy_scan_string(const char* text);
