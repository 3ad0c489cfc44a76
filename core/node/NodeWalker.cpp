#include "core/node/NodeWalker.h"

#include <algorithm>

#include "core/node/WordNumber.h"
#include "core/node/node_env.h"

/* ------------------------------------------------------------------- walker */

NodeWalker::NodeWalker(VamorEnv* env, const char* name, int first, uint64_t count,
                       bool handles_null)
    : env_(env), name_(name), first_(first), count_(count), handles_null_(handles_null) {
  if (node_env_verbose_gt(env, 8)) {
    node_env_log(env, "Created walker '%s' to handle nodes from %d to %lu%s", name, first,
                 static_cast<unsigned long>(static_cast<uint64_t>(first) + count - 1),
                 handles_null ? " (and NULL nodes)\n" : "\n");
  }
}

NodeWalker::~NodeWalker() {
  if (master_ != nullptr) master_->unregister_walker(name_.c_str());
}

bool NodeWalker::can_handle(node_ptr n) const {
  if (n == nullptr) return handles_null_;
  const int64_t t = n->type;
  return first_ <= t && t < static_cast<int64_t>(first_) + static_cast<int64_t>(count_);
}

bool NodeWalker::collides(const NodeWalker& other) const {
  const int64_t a0 = first_, a1 = first_ + static_cast<int64_t>(count_) - 1;
  const int64_t b0 = other.first_, b1 = other.first_ + static_cast<int64_t>(other.count_) - 1;
  return a0 <= b1 && b0 <= a1;
}

void NodeWalker::set_master(MasterNodeWalker_ptr master) {
  if (master_ != nullptr && master_ != master && master != nullptr) {
    master_->unregister_walker(name_.c_str());
  }
  master_ = master;
}

int NodeWalker::add_transformer(NodeTransformer fun, void* arg) {
  transformers_.emplace_back(fun, arg);
  return static_cast<int>(transformers_.size()) - 1;
}

void NodeWalker::remove_transformer(int index) {
  if (index < 0 || static_cast<size_t>(index) >= transformers_.size()) return;
  transformers_.erase(transformers_.begin() + index);
  if (transformers_.empty()) transformers_.shrink_to_fit();
}

node_ptr NodeWalker::apply_transformers(node_ptr n) {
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
  const bool verbose = node_env_verbose_gt(env_, 3);
  if (verbose) {
    node_env_log(env_, "MasterNodeWalker: registering walker '%s'...", walker->name().c_str());
  }
  for (NodeWalker_ptr w : walkers_) {
    if (w == walker) return false;
    if (w->collides(*walker)) {
      node_env_fatal_error(env_, "The walker '%s' partition collides with the registered walker '%s'\n",
                           walker->name().c_str(), w->name().c_str());
    }
  }
  walkers_.push_back(walker);
  walker->set_master(this);
  if (verbose) node_env_log(env_, " ok\n");
  return true;
}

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

/* -------------------------------------------------------------- normalizers */

node_ptr MasterNormalizer::lookup_cache(node_ptr n) const {
  auto it = memo_.find(n);
  return it == memo_.end() ? nullptr : it->second;
}

node_ptr NormalizerBase::normalize_node(node_ptr) {
  node_env_internal_error(env(), "NormalizerBase: Pure virtual method normalize_node not implemented\n");
}

MasterNormalizer_ptr NormalizerBase::master_normalizer() const {
  return static_cast<MasterNormalizer_ptr>(master());
}

NodeMgr_ptr NormalizerBase::node_mgr() const { return node_env_get_node_mgr(env()); }

namespace {

/* Rebuilds a tree bottom-up out of shared nodes, without recursion over the
   nodes this normalizer handles (long chains such as a left-nested
   conjunction of many thousands of terms stay within a small stack). Children
   of kinds this normalizer does not handle go to the master. `leaf` rebuilds
   a node whose children are values, returning false for a composite node. */
node_ptr rebuild_shared(NormalizerBase_ptr self, node_ptr root,
                        bool (*leaf)(NormalizerBase_ptr, node_ptr, node_ptr*)) {
  MasterNormalizer_ptr master = self->master_normalizer();
  NodeMgr_ptr mgr = self->node_mgr();
  node_ptr direct;
  if (root == nullptr) return nullptr;
  if (leaf(self, root, &direct)) return direct;

  struct Frame {
    node_ptr n;
    int done;  // 0: right child pending, 1: left child pending
    node_ptr right;
  };
  std::vector<Frame> stack;
  stack.push_back({root, 0, nullptr});
  node_ptr value = nullptr;
  bool have_value = false;
  while (true) {
    Frame& f = stack.back();
    if (have_value) {
      have_value = false;
      if (f.done == 0) {
        f.right = value;
        f.done = 1;
      } else {
        node_ptr built = mgr->find_node(f.n->type, value, f.right, vamor_yylineno);
        const bool is_root = stack.size() == 1;
        if (!is_root && master != nullptr) master->insert_cache(f.n, built);
        stack.pop_back();
        if (is_root) return built;
        value = built;
        have_value = true;
        continue;
      }
    }
    node_ptr child = (stack.back().done == 0) ? stack.back().n->right : stack.back().n->left;
    // Resolve the child without descending when possible.
    if (child == nullptr) {
      value = nullptr;
    } else if (!self->can_handle(child)) {
      value = master != nullptr ? master_normalizer_normalize_node(master, child) : nullptr;
    } else if (master != nullptr && master->lookup_cache(child) != nullptr) {
      value = master->lookup_cache(child);
    } else if (leaf(self, child, &direct)) {
      if (master != nullptr) master->insert_cache(child, direct);
      value = direct;
    } else {
      stack.push_back({child, 0, nullptr});
      continue;
    }
    have_value = true;
  }
}

bool core_leaf(NormalizerBase_ptr self, node_ptr n, node_ptr* out) {
  switch (n->type) {
    case FAILURE: case BOOLEAN: case FALSE: case TRUE: case ATOM: case NUMBER: case BIT:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      *out = NodeMgr_share_node(self->node_mgr(), n);
      return true;
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: {
      WordNumberMgr_ptr words = node_env_get_word_number_mgr(self->env());
      WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(n->left);
      if (words != nullptr) w = WordNumberMgr_normalize_word_number(words, w);
      *out = NodeMgr_find_node(self->node_mgr(), n->type, NODE_PTR(w), nullptr);
      return true;
    }
    default:
      return false;
  }
}

bool psl_leaf(NormalizerBase_ptr, node_ptr, node_ptr*) { return false; }

}  // namespace

NormalizerCore::NormalizerCore(VamorEnv* env, const char* name)
    : NormalizerBase(env, name, NODE_STATEMENTS_FIRST, NODE_EXPR_END - NODE_STATEMENTS_FIRST + 1) {}

node_ptr NormalizerCore::normalize_node(node_ptr n) { return rebuild_shared(this, n, core_leaf); }

NormalizerPsl::NormalizerPsl(VamorEnv* env, const char* name)
    : NormalizerBase(env, name, 1000, 62) {}

node_ptr NormalizerPsl::normalize_node(node_ptr n) { return rebuild_shared(this, n, psl_leaf); }

MasterNormalizer_ptr MasterNormalizer_create(VamorEnv* env) { return new MasterNormalizer(env); }

node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n) {
  NodeWalker_ptr w = self->walker_for(n);
  if (w == nullptr) return nullptr;
  return NormalizerBase_normalize_node(static_cast<NormalizerBase_ptr>(w), n);
}

node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n) {
  struct ClearOnExit {
    MasterNormalizer_ptr m;
    ~ClearOnExit() { m->clear_cache(); }
  } guard{self};
  return master_normalizer_normalize_node(self, n);
}

node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n) {
  return self->lookup_cache(n);
}
void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n, node_ptr result) {
  self->insert_cache(n, result);
}

NormalizerBase_ptr NormalizerBase_create(VamorEnv* env, const char* name, int first,
                                         uint64_t count) {
  return new NormalizerBase(env, name, first, count);
}

node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  MasterNormalizer_ptr master = self->master_normalizer();
  if (master != nullptr) {
    node_ptr hit = master->lookup_cache(n);
    if (hit != nullptr) return hit;
  }
  node_ptr result = self->normalize_node(n);
  if (master != nullptr) master->insert_cache(n, result);
  return result;
}

node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  if (self->can_handle(n)) return NormalizerBase_normalize_node(self, n);
  return master_normalizer_normalize_node(self->master_normalizer(), n);
}

NormalizerBase_ptr NormalizerCore_create(VamorEnv* env, const char* name) {
  return new NormalizerCore(env, name);
}
NormalizerBase_ptr NormalizerPsl_create(VamorEnv* env, const char* name) {
  return new NormalizerPsl(env, name);
}
