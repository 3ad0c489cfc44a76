// Normalizers: rebuild trees out of shared nodes, so that equal structures
// become one node. The master normalizer memoises within one call.
#pragma once

#include <unordered_map>

#include "core/node/NodeWalker.h"

/* ---------------------------------------------------------------- normalizers */

class NormalizerBase;
typedef NormalizerBase* NormalizerBase_ptr;

class MasterNormalizer : public MasterNodeWalker {
 public:
  explicit MasterNormalizer(VamorEnv* env) : MasterNodeWalker(env) {}
  node_ptr lookup_cache(node_ptr n) const;
  void insert_cache(node_ptr n, node_ptr result) { memo_[n] = result; }
  void clear_cache() { memo_.clear(); }

 private:
  std::unordered_map<node_ptr, node_ptr> memo_;
};
typedef MasterNormalizer* MasterNormalizer_ptr;

class NormalizerBase : public NodeWalker {
 public:
  NormalizerBase(VamorEnv* env, const char* name, int first, uint64_t count,
                 bool handles_null = true)
      : NodeWalker(env, name, first, count, handles_null) {}
  /* The normalised form of a node this walker handles. */
  virtual node_ptr normalize_node(node_ptr n);
  MasterNormalizer_ptr master_normalizer() const;
  NodeMgr_ptr node_mgr() const;
};

/* Rebuilds core trees out of shared nodes (kinds 100..253, and null). */
class NormalizerCore : public NormalizerBase {
 public:
  NormalizerCore(VamorEnv* env, const char* name);
  node_ptr normalize_node(node_ptr n) override;
};

/* The same for PSL trees (kinds 1000..1061). */
class NormalizerPsl : public NormalizerBase {
 public:
  NormalizerPsl(VamorEnv* env, const char* name);
  node_ptr normalize_node(node_ptr n) override;
};

MasterNormalizer_ptr MasterNormalizer_create(VamorEnv* env);
node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n);
node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n);
node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n);
void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n, node_ptr result);
NormalizerBase_ptr NormalizerBase_create(VamorEnv* env, const char* name, int first,
                                         uint64_t count);
node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n);
node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr n);
NormalizerBase_ptr NormalizerCore_create(VamorEnv* env, const char* name);
NormalizerBase_ptr NormalizerPsl_create(VamorEnv* env, const char* name);
