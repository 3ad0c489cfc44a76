// Identifier-list files: a list of identifiers read into a NodeList of
// shared identifier nodes in file order without duplicates.
#pragma once

#include <cstdio>

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/object.h"

class ParserIdList : public EnvObject {
 public:
  explicit ParserIdList(VamorEnv* env);
  ~ParserIdList() override;
  NodeList_ptr ids;
};
typedef ParserIdList* ParserIdList_ptr;

ParserIdList_ptr ParserIdList_create(VamorEnv* env);
void ParserIdList_destroy(ParserIdList_ptr self);
/* `file` null: the input stream. A read of it that fails is an error
   "cannot read input file NAME: E" (`name` null: "standard input"). */
void ParserIdList_parse_from_file(ParserIdList_ptr self, FILE* file, const char* name = nullptr);
void ParserIdList_parse_from_string(ParserIdList_ptr self, const char* text);
NodeList_ptr ParserIdList_get_id_list(ParserIdList_ptr self);
void ParserIdList_reset(ParserIdList_ptr self);
void ParserIdList_add_id(ParserIdList_ptr self, node_ptr id);
node_ptr ParserIdList_mk_atom(ParserIdList_ptr self, const char* name);
node_ptr ParserIdList_mk_num(ParserIdList_ptr self, int value);
node_ptr ParserIdList_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right);
node_ptr ParserIdList_mk_array(ParserIdList_ptr self, node_ptr left, node_ptr index);
node_ptr ParserIdList_mk_bit(ParserIdList_ptr self, node_ptr left, int index);

void parser_idlist_set_current(ParserIdList_ptr self);
void parser_idlist_clear_current();
ParserIdList_ptr parser_idlist_get_current();
