// Shared name nodes of the list-file readers (ordering files, identifier
// lists): atoms with interned texts, numbers and selections, all hash-consed
// in the environment's node manager.
#pragma once

#include "core/node/node.h"

class VamorEnv;

node_ptr parser_name_atom(VamorEnv* env, const char* text);
node_ptr parser_name_number(VamorEnv* env, int value);
/* A node of `type` over `left`, and `right` (a node, or a plain number). */
node_ptr parser_name_node(VamorEnv* env, int type, node_ptr left, node_ptr right);
