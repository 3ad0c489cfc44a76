// Variable-ordering files: a list of variable names in the order their
// decision-diagram variables are to be created, read into a NodeList of
// shared name nodes in file order without duplicates.
#pragma once

#include <cstdio>

#include "core/node/NodeList.h"
#include "core/node/node.h"
#include "core/utils/object.h"

class ParserOrd : public EnvObject {
 public:
  explicit ParserOrd(VamorEnv* env);
  ~ParserOrd() override;
  NodeList_ptr vars;
};
typedef ParserOrd* ParserOrd_ptr;

ParserOrd_ptr ParserOrd_create(VamorEnv* env);
void ParserOrd_destroy(ParserOrd_ptr self);
void ParserOrd_parse_from_file(ParserOrd_ptr self, FILE* file);
void ParserOrd_parse_from_string(ParserOrd_ptr self, const char* text);
NodeList_ptr ParserOrd_get_vars_list(ParserOrd_ptr self);
void ParserOrd_reset(ParserOrd_ptr self);
void ParserOrd_add_var(ParserOrd_ptr self, node_ptr name);
node_ptr ParserOrd_mk_atom(ParserOrd_ptr self, const char* name);
node_ptr ParserOrd_mk_num(ParserOrd_ptr self, int value);
node_ptr ParserOrd_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right);
node_ptr ParserOrd_mk_bit(ParserOrd_ptr self, node_ptr left, int index);
node_ptr ParserOrd_mk_array(ParserOrd_ptr self, node_ptr left, node_ptr index);

void parser_ord_set_current(ParserOrd_ptr self);
void parser_ord_clear_current();
ParserOrd_ptr parser_ord_get_current();
