/*
 * Looks every name node up in the environment's node manager, so equal type and operands lead to
 * one shared node.
 */
#include "core/parser/nameNodes.h"

#include "core/node/NodePkg.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"

node_ptr parser_name_atom(VamorEnv* env, const char* text) {
  UStringMgr* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  // Interned first: the lookup is keyed on the string's pointer, so equal texts must share one.
  return NodeMgr_find_node(NodeMgr_get(env), ATOM, NODE_PTR(ustring_mgr_string_alloc(strings, text)),
                           nullptr);
}

node_ptr parser_name_number(VamorEnv* env, int value) {
  return NodeMgr_find_node(NodeMgr_get(env), NUMBER, NODE_FROM_INT(value), nullptr);
}

node_ptr parser_name_node(VamorEnv* env, int type, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(NodeMgr_get(env), type, left, right);
}
