// Minimal definitions of the compiler services the parser calls, used until
// the compiler package is linked (its own definitions take precedence: these
// are weak).
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/parser/compile_services.h"

struct CompileStatus {
  int read_model = 0;
};

namespace {
CompileStatus g_status;
}

__attribute__((weak)) CompileStatus_ptr Compile_get_global_status() { return &g_status; }

__attribute__((weak)) int CompileStatus_get_read_model(CompileStatus_ptr status) {
  return status->read_model;
}

__attribute__((weak)) void CompileStatus_set_read_model(CompileStatus_ptr status) {
  status->read_model = 1;
}

__attribute__((weak)) node_ptr Compile_ConcatContexts(VamorEnv* env, node_ptr context,
                                                      node_ptr name) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  if (name == nullptr) {
    return context == nullptr ? nullptr
                              : MasterNormalizer_normalize_node(MasterNormalizer_get(env), context);
  }
  switch (node_get_type(name)) {
    case ATOM:
    case NUMBER:
      return NodeMgr_find_node(nodes, DOT, context, NodeMgr_find_node(nodes, node_get_type(name),
                                                                      car(name), cdr(name)));
    case DOT: {
      node_ptr inner = car(name) == nullptr ? Compile_ConcatContexts(env, context, nullptr)
                                            : Compile_ConcatContexts(env, context, car(name));
      return NodeMgr_find_node(nodes, DOT, inner,
                               MasterNormalizer_normalize_node(MasterNormalizer_get(env), cdr(name)));
    }
    default:
      return NodeMgr_find_node(
          nodes, node_get_type(name), Compile_ConcatContexts(env, context, car(name)),
          MasterNormalizer_normalize_node(MasterNormalizer_get(env), cdr(name)));
  }
}

/* Clears the stand-in's model-read mark (the reset of the compiler does it
   once the compiler package exists). */
__attribute__((weak)) void compile_standin_clear_read_model() { g_status.read_model = 0; }
