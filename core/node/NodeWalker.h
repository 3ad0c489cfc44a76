// Node walkers: an operation over node trees is split into walkers, each
// handling one contiguous range of node kinds; walkers of one kind are
// registered in a master, which hands every node to the walker of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/node/node.h"
#include "core/utils/object.h"

class MasterNodeWalker;
class NodeWalker;
typedef NodeWalker* NodeWalker_ptr;
typedef MasterNodeWalker* MasterNodeWalker_ptr;

/* A transformer rewrites a node before a printer prints it. */
typedef node_ptr (*NodeTransformer)(NodeWalker_ptr walker, node_ptr n, void* arg);

class NodeWalker : public EnvObject {
 public:
  NodeWalker(VamorEnv* env, const char* name, int first, uint64_t count, bool handles_null);
  /* Unregisters the walker from its master, if any. */
  ~NodeWalker() override;
  NodeWalker(const NodeWalker&) = delete;
  NodeWalker& operator=(const NodeWalker&) = delete;

  VamorEnv* env() const { return environment(); }
  const std::string& name() const { return name_; }
  int first() const { return first_; }
  uint64_t count() const { return count_; }
  bool handles_null() const { return handles_null_; }
  MasterNodeWalker_ptr master() const { return master_; }
  bool can_handle(node_ptr n) const;
  bool collides(const NodeWalker& other) const;
  void set_master(MasterNodeWalker_ptr master);
  int add_transformer(NodeTransformer fun, void* arg);
  void remove_transformer(int index);
  node_ptr apply_transformers(node_ptr n);
  bool has_transformers() const { return !transformers_.empty(); }

 private:
  friend class MasterNodeWalker;
  std::string name_;
  int first_;
  uint64_t count_;
  bool handles_null_;
  MasterNodeWalker_ptr master_ = nullptr;
  std::vector<std::pair<NodeTransformer, void*>> transformers_;
};

class MasterNodeWalker : public EnvObject {
 public:
  explicit MasterNodeWalker(VamorEnv* env) : EnvObject(env) {}
  /* Destroys every registered walker. */
  ~MasterNodeWalker() override;
  MasterNodeWalker(const MasterNodeWalker&) = delete;
  MasterNodeWalker& operator=(const MasterNodeWalker&) = delete;

  VamorEnv* env() const { return environment(); }
  bool register_walker(NodeWalker_ptr walker);
  NodeWalker_ptr unregister_walker(const char* name);
  NodeWalker_ptr get_walker(const char* name) const;
  /* The first registered walker that handles the node, or null. */
  NodeWalker_ptr walker_for(node_ptr n) const;
  const std::vector<NodeWalker_ptr>& walkers() const { return walkers_; }

 private:
  std::vector<NodeWalker_ptr> walkers_;  // in registration order
};

NodeWalker_ptr NodeWalker_create(VamorEnv* env, const char* name, int first, uint64_t count,
                                 bool handles_null);
void NodeWalker_destroy(NodeWalker_ptr self);
bool NodeWalker_can_handle(NodeWalker_ptr self, node_ptr n);
bool NodeWalker_collides(NodeWalker_ptr self, NodeWalker_ptr other);
const char* NodeWalker_get_name(NodeWalker_ptr self);
bool NodeWalker_handles_null(NodeWalker_ptr self);
void NodeWalker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master);
int NodeWalker_add_transformer(NodeWalker_ptr self, NodeTransformer fun, void* arg);
void NodeWalker_remove_transformer(NodeWalker_ptr self, int index);
node_ptr node_walker_apply_transformers(NodeWalker_ptr self, node_ptr n);

MasterNodeWalker_ptr MasterNodeWalker_create(VamorEnv* env);
void MasterNodeWalker_destroy(MasterNodeWalker_ptr self);
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self, NodeWalker_ptr walker);
NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self, const char* name);
NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self, const char* name);
