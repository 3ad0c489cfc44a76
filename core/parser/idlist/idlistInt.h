// Internal interface of the identifier-list reader.
#pragma once

#include <cstdio>

#include "core/node/node.h"

typedef struct yy_buffer_state* YY_BUFFER_STATE;
int parser_idlist_parse();
[[noreturn]] void parser_idlist_error(const char* msg);
[[noreturn]] void parser_idlist_fatal_error(const char* msg);
int parser_idlist_input_char();
void parser_idlist_restart(FILE* file);
YY_BUFFER_STATE parser_idlist__create_buffer(FILE* file, int size);
void parser_idlist__switch_to_buffer(YY_BUFFER_STATE buffer);
void parser_idlist__delete_buffer(YY_BUFFER_STATE buffer);
YY_BUFFER_STATE parser_idlist__scan_string(const char* text);
int parser_idlist_get_lineno();
void parser_idlist_set_lineno(int line);
char* parser_idlist_get_text();

/* Grammar action: an identifier was read (they are added when the list ends). */
void parser_idlist_id_read(node_ptr id);
