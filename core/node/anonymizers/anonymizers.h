// Anonymizers: rewrite expressions so that every identifier is replaced by a
// generated name, keeping a one-to-one map between source and generated
// names that can be written to a file and read back.
#pragma once

#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/node/printers/printers.h"

/* A least-recently-used memo from node to node. */
class NodeLruMemo {
 public:
  explicit NodeLruMemo(size_t capacity) : capacity_(capacity) {}
  node_ptr lookup(node_ptr key);
  void insert(node_ptr key, node_ptr value);

 private:
  size_t capacity_;
  std::list<std::pair<node_ptr, node_ptr>> order_;  // most recent first
  std::unordered_map<node_ptr, std::list<std::pair<node_ptr, node_ptr>>::iterator> index_;
};

/* A one-to-one map between source and anonymous identifiers, keeping the
   order in which pairs were entered. */
class NodeBiMap {
 public:
  bool has_source(node_ptr src) const { return forward_.count(src) != 0; }
  bool has_anonymous(node_ptr anon) const { return backward_.count(anon) != 0; }
  node_ptr image(node_ptr src) const;
  node_ptr source(node_ptr anon) const;
  void put(node_ptr src, node_ptr anon);
  size_t size() const { return pairs_.size(); }
  const std::vector<std::pair<node_ptr, node_ptr>>& pairs() const { return pairs_; }

 private:
  std::unordered_map<node_ptr, node_ptr> forward_, backward_;
  std::vector<std::pair<node_ptr, node_ptr>> pairs_;
};

class NodeAnonymizerBase : public EnvObject {
 public:
  NodeAnonymizerBase(VamorEnv* env, const char* default_prefix, size_t memoization_size);
  ~NodeAnonymizerBase() override = default;

  VamorEnv* env() const { return environment(); }
  node_ptr map_expr(node_ptr expr);
  node_ptr map_back(node_ptr expr);
  void insert_mapping(node_ptr src, node_ptr anon);
  bool is_anonymous(node_ptr expr);
  bool is_source(node_ptr expr);
  NodeBiMap& map() { return map_; }
  bool print_map(FILE* out);
  int read_map(FILE* in);
  int import_map(const NodeBiMap& other);

  virtual node_ptr translate(node_ptr id, const char* prefix);
  virtual std::string build_anonymous(node_ptr id, const char* prefix);
  virtual bool is_leaf(node_ptr n);
  virtual bool is_id(node_ptr n);

 protected:
  node_ptr normalize(node_ptr n);
  /* Names from build_anonymous until one is not yet an anonymous identifier;
     enters it for the normalised identifier. */
  node_ptr fresh_anonymous(node_ptr normalized_id, const char* prefix);

 private:
  node_ptr rewrite(node_ptr expr, bool back);

  NodeBiMap map_;
  NodeLruMemo expr_memo_;
  NodeLruMemo back_memo_;
  size_t memoization_size_;
  uint64_t counter_ = 1;
  std::string default_prefix_;
};
typedef NodeAnonymizerBase* NodeAnonymizerBase_ptr;

/* Takes every ATOM and DOT tree as an identifier. */
class NodeAnonymizerDot : public NodeAnonymizerBase {
 public:
  using NodeAnonymizerBase::NodeAnonymizerBase;
  bool is_id(node_ptr n) override;
};
typedef NodeAnonymizerDot* NodeAnonymizerDot_ptr;

/* Prints names in map files in a form that reads back unambiguously. */
class PrinterNonAmbiguousDot : public PlanPrinter {
 public:
  explicit PrinterNonAmbiguousDot(VamorEnv* env);

 protected:
  void expand(node_ptr n, int priority, PrintPlan& plan) override;
};

NodeAnonymizerDot_ptr NodeAnonymizerDot_create(VamorEnv* env, const char* default_prefix,
                                               size_t memoization_size);
void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self);
void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self);
node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr);
node_ptr node_anonymizer_base_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr);
node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr);
node_ptr NodeAnonymizerBase_map_back_expr(NodeAnonymizerBase_ptr self, node_ptr expr);
void NodeAnonymizerBase_translate_id(NodeAnonymizerBase_ptr self, node_ptr id);
void NodeAnonymizerBase_insert_mapping(NodeAnonymizerBase_ptr self, node_ptr src, node_ptr anon);
bool NodeAnonymizerBase_is_anonymous(NodeAnonymizerBase_ptr self, node_ptr expr);
bool node_anonymizer_base_is_anonymous(NodeAnonymizerBase_ptr self, node_ptr expr);
bool NodeAnonymizerBase_is_source(NodeAnonymizerBase_ptr self, node_ptr expr);
bool node_anonymizer_base_is_source(NodeAnonymizerBase_ptr self, node_ptr expr);
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self);
size_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self);
bool NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, FILE* out);
int NodeAnonymizerBase_read_map(NodeAnonymizerBase_ptr self, FILE* in);
int NodeAnonymizerBase_import_map(NodeAnonymizerBase_ptr self, const NodeBiMap& map);
PrinterBase_ptr PrinterNonAmbiguousDot_create(VamorEnv* env);
