// The node services the runtime base reaches nodes through: printing,
// accessors, shared nodes and NodeLists.
#include <cstdlib>

#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/utils/VamorEnv.h"

namespace {

// Bridges the NodeServices interface to the node package. It holds no data, so one object can
// serve several environments; the environment, manager or printer comes in as an argument.
class CoreNodeServices : public NodeServices {
 public:
  std::string sprint_node(MasterPrinter* printer, node_ptr n) override {
    char* text = MasterPrinter_sprint_node(printer, n);
    std::string out = text != nullptr ? text : "";
    // The text is a C allocation owned by this method, so it is copied into the string first and
    // then freed. A null text becomes an empty string, and free accepts null.
    std::free(text);
    return out;
  }
  void print_node(MasterPrinter* printer, FILE* file, node_ptr n) override {
    MasterPrinter_print_node(printer, file, n);
  }
  int node_type(node_ptr n) override { return n->type; }
  node_ptr node_left(node_ptr n) override { return n->left; }
  node_ptr node_right(node_ptr n) override { return n->right; }
  int node_lineno(node_ptr n) override { return n->line; }
  node_ptr find_node(VamorEnv* env, int type, node_ptr left, node_ptr right) override {
    // Needs the node manager that Node_Pkg_init stores in the environment; cons is handed a
    // manager directly.
    return NodeMgr_find_node(NodeMgr_get(env), type, left, right);
  }
  node_ptr cons(NodeMgr* mgr, node_ptr car, node_ptr cdr) override {
    return NodeMgr_cons(mgr, car, cdr);
  }
  long nodelist_length(NodeList* list) override { return static_cast<long>(NodeList_get_length(list)); }
  void nodelist_print_nodes(NodeList* list, MasterPrinter* printer, FILE* file) override {
    NodeList_print_nodes(list, printer, file);
  }
};

// Static storage keeps the object alive after node_services_install has handed out its address.
CoreNodeServices g_services;

}  // namespace

void node_services_install() { NodeServices_install(&g_services); }
