// Internal interface of the ordering-file reader.
#pragma once

#include <cstdio>

#include "core/node/node.h"

typedef struct yy_buffer_state* YY_BUFFER_STATE;
int parser_ord_parse();
void parser_ord_error(const char* msg);
[[noreturn]] void parser_ord_fatal_error(const char* msg);
int parser_ord_input_char();
void parser_ord_illegal_character();
void parser_ord_restart(FILE* file);
YY_BUFFER_STATE parser_ord__create_buffer(FILE* file, int size);
void parser_ord__switch_to_buffer(YY_BUFFER_STATE buffer);
void parser_ord__delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE parser_ord__scan_string(const char* text);
int parser_ord_get_lineno();
void parser_ord_set_lineno(int line);
char* parser_ord_get_text();

/* Grammar actions: names are collected as they are read and added to the
   reader when the list ends. */
void parser_ord_name_read(node_ptr name);
void parser_ord_name_progress(node_ptr partial, bool complete);
