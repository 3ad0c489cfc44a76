/*
 * Keeps one process-wide pointer to the installed node services and hands it out, either as it is
 * or, through NodeServices_require, after checking that it is not null.
 */
#include "core/utils/NodeServices.h"

#include "core/utils/utils.h"

namespace {
NodeServices* g_services = nullptr;
}

NodeServices::~NodeServices() = default;

void NodeServices::print_node(MasterPrinter* printer, FILE* file, node_ptr n) {
  std::string text = sprint_node(printer, n);
  std::fputs(text.c_str(), file);
}

void NodeServices_install(NodeServices* services) { g_services = services; }

NodeServices* NodeServices_get() { return g_services; }

NodeServices* NodeServices_require() {
  if (g_services == nullptr) {
    UTILS_UNREACHABLE("core/utils/NodeServices");
  }
  return g_services;
}
