/*
 * Dispatches operations over node trees by node kind. A walker claims a range of kinds, and a
 * master keeps a list of walkers whose ranges do not overlap and looks up the one that can handle
 * a given node. Registering hands the walker over to the master, whose destructor deletes it;
 * unregistering gives it back to the caller. Walker and master refer to each other, so both sides
 * have to change together.
 */
#include "core/node/NodeWalker.h"

#include <algorithm>

#include "core/node/node_env.h"

/* ------------------------------------------------------------------- walker */

NodeWalker::NodeWalker(VamorEnv* env, const char* name, int first, uint64_t count,
                       bool handles_null)
    : EnvObject(env), name_(name), first_(first), count_(count), handles_null_(handles_null) {
  if (node_env_verbose_gt(env, 8)) {
    // The logged end is inclusive: a first of 100 and a count of 50 appear as 100 to 149.
    node_env_log(env, "Created walker '%s' to handle nodes from %d to %lu%s", name, first,
                 static_cast<unsigned long>(static_cast<uint64_t>(first) + count - 1),
                 handles_null ? " (and NULL nodes)\n" : "\n");
  }
}

NodeWalker::~NodeWalker() {
  // A walker deleted on its own leaves its master's list here, so the list keeps no dangling
  // pointer.
  if (master_ != nullptr) master_->unregister_walker(name_.c_str());
}

bool NodeWalker::can_handle(node_ptr n) const {
  if (n == nullptr) return handles_null_;
  const int64_t t = n->type;
  // The sum is taken in 64 bits, so a range ending near the largest int does not overflow. With
  // first 100 and count 50, kind 149 is accepted and 150 is not.
  return first_ <= t && t < static_cast<int64_t>(first_) + static_cast<int64_t>(count_);
}

bool NodeWalker::collides(const NodeWalker& other) const {
  const int64_t a0 = first_, a1 = first_ + static_cast<int64_t>(count_) - 1;
  const int64_t b0 = other.first_, b1 = other.first_ + static_cast<int64_t>(other.count_) - 1;
  // Two inclusive ranges overlap when each starts no later than the other ends: 100..149 and
  // 150..199 do not collide, 100..150 and 150..199 do. Null handling is not compared.
  return a0 <= b1 && b0 <= a1;
}

// Moving to another master first takes the walker off the old list. A null master clears only this
// pointer and leaves the old list as it is.
void NodeWalker::set_master(MasterNodeWalker_ptr master) {
  if (master_ != nullptr && master_ != master && master != nullptr) {
    master_->unregister_walker(name_.c_str());
  }
  master_ = master;
}

int NodeWalker::add_transformer(NodeTransformer fun, void* arg) {
  transformers_.emplace_back(fun, arg);
  // The index is the current position, not a lasting handle: removing transformer 0 turns index 1
  // into 0.
  return static_cast<int>(transformers_.size()) - 1;
}

void NodeWalker::remove_transformer(int index) {
  if (index < 0 || static_cast<size_t>(index) >= transformers_.size()) return;
  transformers_.erase(transformers_.begin() + index);
  if (transformers_.empty()) transformers_.shrink_to_fit();
}

node_ptr NodeWalker::apply_transformers(node_ptr n) {
  // Each transformer receives the node returned by the one before it, in the order they were
  // added.
  for (auto& t : transformers_) n = t.first(this, n, t.second);
  return n;
}

NodeWalker_ptr NodeWalker_create(VamorEnv* env, const char* name, int first, uint64_t count,
                                 bool handles_null) {
  return new NodeWalker(env, name, first, count, handles_null);
}
void NodeWalker_destroy(NodeWalker_ptr self) { delete self; }
bool NodeWalker_can_handle(NodeWalker_ptr self, node_ptr n) { return self->can_handle(n); }
bool NodeWalker_collides(NodeWalker_ptr self, NodeWalker_ptr other) {
  return self->collides(*other);
}
const char* NodeWalker_get_name(NodeWalker_ptr self) { return self->name().c_str(); }
bool NodeWalker_handles_null(NodeWalker_ptr self) { return self->handles_null(); }
void NodeWalker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master) {
  self->set_master(master);
}
int NodeWalker_add_transformer(NodeWalker_ptr self, NodeTransformer fun, void* arg) {
  return self->add_transformer(fun, arg);
}
void NodeWalker_remove_transformer(NodeWalker_ptr self, int index) {
  self->remove_transformer(index);
}
node_ptr node_walker_apply_transformers(NodeWalker_ptr self, node_ptr n) {
  return self->apply_transformers(n);
}

/* ------------------------------------------------------------------- master */

MasterNodeWalker::~MasterNodeWalker() {
  // Take each walker out first so that its own destructor finds no master.
  while (!walkers_.empty()) {
    NodeWalker_ptr w = walkers_.front();
    walkers_.erase(walkers_.begin());
    w->master_ = nullptr;
    delete w;
  }
}

bool MasterNodeWalker::register_walker(NodeWalker_ptr walker) {
  const bool verbose = node_env_verbose_gt(env(), 3);
  if (verbose) {
    node_env_log(env(), "MasterNodeWalker: registering walker '%s'...", walker->name().c_str());
  }
  for (NodeWalker_ptr w : walkers_) {
    // Tested before the ranges, since a walker's range overlaps itself. A repeated registration
    // changes nothing and answers false.
    if (w == walker) return false;
    if (w->collides(*walker)) {
      node_env_fatal_error(env(), "The walker '%s' partition collides with the registered walker '%s'\n",
                           walker->name().c_str(), w->name().c_str());
    }
  }
  walkers_.push_back(walker);
  walker->set_master(this);
  if (verbose) node_env_log(env(), " ok\n");
  return true;
}

// Takes the first walker with this name. It is not deleted: with its master cleared it belongs to
// the caller. Null when no name matches.
NodeWalker_ptr MasterNodeWalker::unregister_walker(const char* name) {
  for (auto it = walkers_.begin(); it != walkers_.end(); ++it) {
    if ((*it)->name() == name) {
      NodeWalker_ptr w = *it;
      walkers_.erase(it);
      w->master_ = nullptr;
      return w;
    }
  }
  return nullptr;
}

NodeWalker_ptr MasterNodeWalker::get_walker(const char* name) const {
  for (NodeWalker_ptr w : walkers_) {
    if (w->name() == name) return w;
  }
  return nullptr;
}

NodeWalker_ptr MasterNodeWalker::walker_for(node_ptr n) const {
  for (NodeWalker_ptr w : walkers_) {
    // Registered ranges do not overlap, so the order matters only for a null node, which goes to
    // the first walker that accepts one.
    if (w->can_handle(n)) return w;
  }
  return nullptr;
}

MasterNodeWalker_ptr MasterNodeWalker_create(VamorEnv* env) { return new MasterNodeWalker(env); }
void MasterNodeWalker_destroy(MasterNodeWalker_ptr self) { delete self; }
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self, NodeWalker_ptr walker) {
  return self->register_walker(walker);
}
NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self, const char* name) {
  return self->unregister_walker(name);
}
NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self, const char* name) {
  return self->get_walker(name);
}
