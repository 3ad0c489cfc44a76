/* The node services that core/utils needs from the node package.

   The runtime base (streams, error manager, containers) prints expression
   nodes and builds a few of them, but the nodes, their manager and the
   printers live in the node package (core/node), which is built on top of
   core/utils.  To keep the dependency one-way, core/utils only knows nodes
   as opaque pointers and reaches every node operation through the abstract
   class `NodeServices` below.  The node package derives one implementation
   and installs it once with `NodeServices_install` (at the start of its
   package initialisation; installing again replaces the previous one, which
   stays owned by its installer).  Nothing in core/utils deletes it.

   Until an implementation is installed, the operations that print nodes
   write "<node>" and the ones that make or read nodes are internal errors
   (status 4): only the node package creates the nodes that reach them.

   Conventions of the node package that the callers here rely on:
   - a node is the record `struct node`; `node_ptr` is a pointer to it;
   - the node types used here are FAILURE (129), COLON (152), NEXT (204),
     SMALLINIT (205), CONS (143) and ATOM (159);
   - an integer kept in a child is stored as the pointer-sized value
     itself (see PTR_FROM_INT / PTR_TO_INT in core/utils/utils.h). */
#ifndef CORE_UTILS_NODE_SERVICES_H
#define CORE_UTILS_NODE_SERVICES_H

#include <cstdio>
#include <string>

struct node;
typedef struct node* node_ptr;

class MasterPrinter; /* a printer of core/node ("+(_wff_printer", ...) */
class NodeMgr;       /* the node manager of an environment */
class NodeList;      /* the node list of core/node */
class VamorEnv;

/* Node types that core/utils builds or inspects. */
enum {
  UTILS_NODE_CONS = 143,
  UTILS_NODE_ATOM = 159,
  UTILS_NODE_FAILURE = 129,
  UTILS_NODE_COLON = 152,
  UTILS_NODE_NEXT = 204,
  UTILS_NODE_SMALLINIT = 205
};

class NodeServices {
 public:
  virtual ~NodeServices();

  /* The text of `n` as `printer` renders it (MasterPrinter_sprint_node). */
  virtual std::string sprint_node(MasterPrinter* printer, node_ptr n) = 0;

  /* Prints `n` on `file` through `printer` (MasterPrinter_print_node).
     The default writes the text of sprint_node. */
  virtual void print_node(MasterPrinter* printer, FILE* file, node_ptr n);

  /* Accessors of a node record. */
  virtual int node_type(node_ptr n) = 0;
  virtual node_ptr node_left(node_ptr n) = 0;
  virtual node_ptr node_right(node_ptr n) = 0;
  virtual int node_lineno(node_ptr n) = 0;

  /* The shared node (type, left, right) of the environment's node manager
     ("+%_node_manager"), made when absent (find_node). */
  virtual node_ptr find_node(VamorEnv* env, int type, node_ptr left,
                             node_ptr right) = 0;

  /* A fresh unshared CONS cell (NodeMgr_cons). */
  virtual node_ptr cons(NodeMgr* mgr, node_ptr car, node_ptr cdr) = 0;

  /* Number of elements of a NodeList (NodeList_get_length). */
  virtual long nodelist_length(NodeList* list) = 0;

  /* Prints every element of the list with the printer, each followed by
     one blank (NodeList_print_nodes). */
  virtual void nodelist_print_nodes(NodeList* list, MasterPrinter* printer,
                                    FILE* file) = 0;
};

/* Installs the process-wide node services; null uninstalls. */
void NodeServices_install(NodeServices* services);

/* The installed node services, or null. */
NodeServices* NodeServices_get();

/* The installed services; an internal error when none is installed. */
NodeServices* NodeServices_require();

#endif
