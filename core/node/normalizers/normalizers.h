// Normalizers: rebuild trees out of shared nodes, so that equal structures
// become one node. The master normalizer memoises within one call.
#pragma once

#include <cstdint>
#include <vector>

#include "core/node/NodeWalker.h"

/* ---------------------------------------------------------------- normalizers */

class NormalizerBase;
typedef NormalizerBase* NormalizerBase_ptr;

class MasterNormalizer : public MasterNodeWalker {
 public:
  explicit MasterNormalizer(VamorEnv* env) : MasterNodeWalker(env) {}
  node_ptr lookup_cache(node_ptr n) const;
  void insert_cache(node_ptr n, node_ptr result);
  void clear_cache();

 private:
  /* The memo is an open-addressing table (linear probing, a power-of-two
     number of slots) kept from call to call: most calls normalise a name or
     a small expression, so emptying only the slots a call filled costs far
     less than a node-based map's allocation per entry and its emptying of
     every bucket. The null node, a valid key, has a slot of its own. */
  struct Slot {
    node_ptr key;
    node_ptr value;
  };
  size_t slot_of(node_ptr n) const;
  void resize(size_t count);
  std::vector<Slot> slots_;
  std::vector<uint32_t> filled_;
  int shift_ = 64;
  bool has_null_ = false;
  node_ptr null_value_ = nullptr;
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
