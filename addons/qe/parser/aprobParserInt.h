// Internal interface of the problem-file reader: the state of the parse in
// progress and what the scanner and the grammar actions call.
#pragma once

#include <cstdio>

#include "core/node/node.h"

class ErrorMgr;
class NodeMgr;
class VamorEnv;

extern VamorEnv* parser_aprob_env;
/* Where the grammar stores the parse tree; null outside a parse. */
extern node_ptr* parser_aprob_result;
extern int parser_aprob_lineno;

NodeMgr* parser_aprob_node_mgr();
ErrorMgr* parser_aprob_errmgr();
void parser_aprob_sync_line();
/* A syntax error at the current token ("syntax error", "memory
   exhausted"), and a check error at the line of the offending token. In
   batch mode both end the operation through the error manager. */
void parser_aprob_error(const char* msg);
void parser_aprob_error_at(int line, const char* msg);
/* The text of an expression as the expression printer writes it. */
node_ptr parser_aprob_printed_name(node_ptr expr);

typedef struct yy_buffer_state* YY_BUFFER_STATE;
extern FILE* parser_aprob_in;
extern char* parser_aprob_text;
int parser_aprob_parse();
YY_BUFFER_STATE parser_aprob__create_buffer(FILE* file, int size);
void parser_aprob__switch_to_buffer(YY_BUFFER_STATE buffer);
void parser_aprob__delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE parser_aprob__scan_string(const char* text);
