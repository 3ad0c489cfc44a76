// Internal interface of the model-language parser: the globals of the one
// parse in progress, the helpers the grammar actions and the scanner call,
// and the scanner's buffer operations.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/node/node.h"
#include "core/parser/parser.h"

class ErrorMgr;

enum ParserMode { PARSER_MODE_MODEL = 0, PARSER_MODE_COMMAND = 1, PARSER_MODE_EXPRESSION = 2 };

/* The parse in progress (one at a time in the process). */
extern VamorEnv* parser_env;
extern int parser_mode;
extern node_ptr parser_result_tree;
extern FILE* parser_psl_input;

NodeMgr_ptr parser_node_mgr();
ErrorMgr* parser_errmgr();
bool parser_opt_bool(const char* name);
/* The option "verbose_level" of an environment (0 when unregistered), and a
   log line with one text argument. */
int parser_verbose_level(VamorEnv* env);
void parser_log(VamorEnv* env, const char* fmt, const char* arg);

/* Syntax errors found by the parser and by grammar actions. */
void vamor_yyerror(const char* msg);
void vamor_yyerror_lined(const char* msg, int line);

/* Grammar actions. */
bool parser_check_temporal_operators(node_ptr expr, int kind);
node_ptr parser_make_context_expr(node_ptr expr);
node_ptr parser_make_pred(node_ptr expr, node_ptr name, node_ptr number, int line);
node_ptr parser_make_case_item(node_ptr cond, node_ptr value, int line);
/* NOT(op(NOT(a), NOT(b))): the dual operators V and T. */
node_ptr parser_make_dual(int op, node_ptr a, node_ptr b, int line);
void parser_negate_number(node_ptr number);
int parser_negated_value(node_ptr number);
bool parser_is_dot_operand(node_ptr n);
bool parser_is_call_operand(node_ptr n);
/* Runs the PSL parser on the shared input after "PSLSPEC"; 0 on success. */
int parser_run_embedded_psl(node_ptr* property, node_ptr* name);

/* Scanner support. */
size_t parser_read_until_blank(FILE* file, char* buf, size_t max_size);
[[noreturn]] void parser_scanner_fatal_error(const char* msg);
bool parser_text_to_int32(const char* text, int* value);
/* The line a "# N ..." directive sets: the line counter is a signed 32-bit
   number that later lines keep raising, so N may be 0 up to 2^30; false
   beyond. */
bool parser_directive_line(const char* directive, int* line);
int vamor_yyinput_char();
void parser_psl_take_model_input();
void parser_model_scanner_restart();

/* The scanner's buffers. */
typedef struct yy_buffer_state* YY_BUFFER_STATE;
extern FILE* vamor_yyin;
extern char* vamor_yytext;
int vamor_yyparse();
void vamor_yyrestart(FILE* file);
YY_BUFFER_STATE vamor_yy_create_buffer(FILE* file, int size);
void vamor_yy_switch_to_buffer(YY_BUFFER_STATE buffer);
void vamor_yy_delete_buffer(YY_BUFFER_STATE buffer);
void vamor_yy_flush_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE vamor_yy_scan_buffer(char* base, size_t size);
YY_BUFFER_STATE vamor_yy_scan_string(const char* text);
YY_BUFFER_STATE vamor_yy_scan_bytes(const char* bytes, int length);
int vamor_yylex_destroy();

/* The PSL parser that reads an embedded property: installed by the PSL
   package; without it a PSLSPEC is reported as unsupported. */
typedef int (*ParserPslEmbeddedParser)(VamorEnv* env, FILE* input, node_ptr* property,
                                        node_ptr* name);
void parser_set_psl_embedded_parser(ParserPslEmbeddedParser parser);
