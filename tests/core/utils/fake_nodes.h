/* A stand-in for the node package in the runtime-base tests: plain records
   with a type, a line and two children, a printer that renders atoms by
   their text, and the NodeServices implementation over them. */
#ifndef TESTS_CORE_UTILS_FAKE_NODES_H
#define TESTS_CORE_UTILS_FAKE_NODES_H

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/utils/NodeServices.h"
#include "core/utils/UStringMgr.h"

/* Implements NodeServices over plain records, so that runtime code can handle nodes without the
   real node package. A node_ptr is simply the address of a FakeNode, cast back and forth. The
   service object owns the records and the atom names, and keeps them until it is destroyed, so
   nodes must not outlive it. find_node shares equal nodes, while make, atom and cons create a new
   one at each call. */
struct FakeNode {
  int type;
  int line;
  void* left;
  void* right;
};

inline node_ptr as_node(FakeNode* n) { return reinterpret_cast<node_ptr>(n); }
inline FakeNode* as_fake(node_ptr n) { return reinterpret_cast<FakeNode*>(n); }

/* A list of nodes standing for a NodeList. */
struct FakeNodeList {
  /* A NodeList pointer handed to the list methods is cast to this type, so it has to point to one. */
  std::vector<node_ptr> items;
};

class FakeNodeServices : public NodeServices {
 public:
  static constexpr int kAtom = 159;

  /* A named leaf node printed as its name. */
  node_ptr atom(const std::string& name, int line = 0) {
    /* The name is copied first because the node keeps a pointer to the characters of the stored
       copy. */
    names_.push_back(name);
    nodes_.push_back({kAtom, line, const_cast<char*>(names_.back().c_str()), nullptr});
    return as_node(&nodes_.back());
  }

  node_ptr make(int type, node_ptr left, node_ptr right, int line = 0) {
    nodes_.push_back({type, line, left, right});
    return as_node(&nodes_.back());
  }

  std::string sprint_node(MasterPrinter*, node_ptr n) override {
    FakeNode* f = as_fake(n);
    if (f == nullptr) return "nil";
    /* An atom's left child is either a name stored by atom() or a UString; the stored address
       tells which. */
    if (f->type == kAtom && f->right == nullptr && is_name(f->left)) {
      return static_cast<const char*>(f->left);
    }
    if (f->type == kAtom) {
      return UString_get_text(static_cast<UString*>(f->left));
    }
    return "node" + std::to_string(f->type);
  }

  /* These accessors read the record directly, so unlike sprint_node they need a non-null node. */
  int node_type(node_ptr n) override { return as_fake(n)->type; }
  node_ptr node_left(node_ptr n) override { return static_cast<node_ptr>(as_fake(n)->left); }
  node_ptr node_right(node_ptr n) override { return static_cast<node_ptr>(as_fake(n)->right); }
  int node_lineno(node_ptr n) override { return as_fake(n)->line; }

  node_ptr find_node(VamorEnv*, int type, node_ptr left, node_ptr right) override {
    /* Children count by address, so two separately made but identical children give different
       keys. */
    auto key = std::make_tuple(type, static_cast<void*>(left), static_cast<void*>(right));
    auto it = shared_.find(key);
    if (it != shared_.end()) return it->second;
    node_ptr n = make(type, left, right);
    shared_.emplace(key, n);
    return n;
  }

  node_ptr cons(NodeMgr*, node_ptr car, node_ptr cdr) override { return make(143, car, cdr); }

  long nodelist_length(NodeList* list) override {
    return static_cast<long>(reinterpret_cast<FakeNodeList*>(list)->items.size());
  }

  void nodelist_print_nodes(NodeList* list, MasterPrinter* printer, FILE* file) override {
    for (node_ptr n : reinterpret_cast<FakeNodeList*>(list)->items) {
      std::fprintf(file, "%s ", sprint_node(printer, n).c_str());
    }
  }

 private:
  bool is_name(void* p) const {
    for (const std::string& s : names_) {
      /* Compares addresses, not text: an equal string stored elsewhere is no match. */
      if (s.c_str() == p) return true;
    }
    return false;
  }

  /* Deques, because push_back leaves existing elements in place and the pointers handed out stay
     valid. */
  std::deque<std::string> names_;
  std::deque<FakeNode> nodes_;
  std::map<std::tuple<int, void*, void*>, node_ptr> shared_;
};

#endif
