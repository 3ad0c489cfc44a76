// Small helpers the AIGER bridge's converter and reader share.
#pragma once

#include <cstdlib>
#include <string>

#include "core/node/NodePkg.h"
#include "core/node/node.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/VamorEnv.h"

namespace aig_bridge {

template <class T>
T* env_get(VamorEnv* env, const char* key) {
  return static_cast<T*>(VamorEnv_get_value(env, key));
}

/* The identifier node of a top-level name. */
inline node_ptr identifier(VamorEnv* env, const std::string& name) {
  return NodeMgr_find_node(NodeMgr_get(env), DOT, nullptr, node_env_find_atom(env, name.c_str()));
}

/* An expression as the model printer prints it. */
inline std::string printed(VamorEnv* env, node_ptr n) {
  char* s = MasterPrinter_sprint_node(env_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

}  // namespace aig_bridge
