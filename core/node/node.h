// Expression nodes: the one record every expression, declaration, list and
// type of the framework is a tree of, the node manager that makes them (and
// hash-conses the shared ones), accessors, kind tests and cons-list helpers.
#pragma once

#include <cstdint>

#include "core/node/node_types.h"

#include "core/utils/NodeServices.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

typedef struct node Node;

class VamorEnv;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

/* One node. `id` is the creation number: it grows with every node handed
   out by the manager, so any order that must not depend on addresses can use
   it. `normal` is the tag of the manager in which the node is known to be its
   own normal form (a shared node over normal children, set by the
   normalizers), 0 when that is not known; it takes no room (it fills the gap
   after the kind), and changing the kind or a child through the setters
   forgets it. */
struct node {
  node_ptr link;
  int16_t type;
  uint16_t normal;
  int32_t line;
  node_ptr left;
  node_ptr right;
  uint64_t id;
};

/* Plain values kept in the pointer-sized children of leaf kinds. */
#define NODE_FROM_INT(i) (reinterpret_cast<node_ptr>(static_cast<intptr_t>(i)))
#define NODE_TO_INT(n) (static_cast<int>(reinterpret_cast<intptr_t>(n)))
#define NODE_PTR(p) (reinterpret_cast<node_ptr>(p))
#define PTR_FROM_NODE(n) (reinterpret_cast<void*>(n))

/* The "no value" marker accepted by the printers in place of a node. */
#define NODE_NO_VALUE (reinterpret_cast<node_ptr>(static_cast<intptr_t>(-1)))

/* The input line new nodes are stamped with (the scanner advances it). */
extern int vamor_yylineno;

/* ---------------------------------------------------------------- accessors */
inline node_ptr node_get_left(node_ptr n) { return n->left; }
inline node_ptr node_get_right(node_ptr n) { return n->right; }
inline int node_get_type(node_ptr n) { return n->type; }
inline int node_get_lineno(node_ptr n) { return n->line; }
inline uint64_t node_get_id(node_ptr n) { return n->id; }
inline void node_set_left(node_ptr n, node_ptr v) {
  n->left = v;
  n->normal = 0;
}
inline void node_set_right(node_ptr n, node_ptr v) {
  n->right = v;
  n->normal = 0;
}
inline void node_set_type(node_ptr n, int t) {
  n->type = static_cast<int16_t>(t);
  n->normal = 0;
}
inline void node_set_lineno(node_ptr n, int l) { n->line = l; }
inline node_ptr car(node_ptr n) { return n->left; }
inline node_ptr cdr(node_ptr n) { return n->right; }

bool node_is_failure(node_ptr n);
bool node_is_leaf(node_ptr n);
bool node_is_symbol(node_ptr n);
bool node_is_relational_op(node_ptr n);
bool node_is_temporal_op(node_ptr n);
void node_swap_pointers(node_ptr* a, node_ptr* b);
inline node_ptr node_get_nil() { return nullptr; }
inline node_ptr node_list_new() { return nullptr; }

/* A pointer-key table whose hash mixes all the bits of the key, so that
   aligned addresses (nodes, interned texts) spread over every bin. Only
   the speed of look-ups depends on it, never an order. */
hash_ptr node_new_pointer_assoc();

/* Orders two nodes by creation number (null first); never by address. */
int node_compare_by_id(node_ptr a, node_ptr b);

/* -------------------------------------------------------------- node manager */
class NodeMgr : public EnvObject {
 public:
  explicit NodeMgr(VamorEnv* env);
  ~NodeMgr() override;
  NodeMgr(const NodeMgr&) = delete;
  NodeMgr& operator=(const NodeMgr&) = delete;

  node_ptr find_node(int type, node_ptr left, node_ptr right, int line);
  node_ptr new_node(int type, node_ptr left, node_ptr right, int line);
  void free_node(node_ptr n);

  VamorEnv* env() const { return environment(); }
  uint64_t shared_count() const { return shared_count_; }
  int64_t memory_in_use() const { return memory_in_use_; }
  uint32_t bucket_count() const { return bucket_count_; }
  uint64_t created_count() const { return next_id_; }
  /* The tag the normalizers leave on this manager's nodes that are in
     normal form: distinct for each of the first 65,535 managers of the
     process, 0 (nothing is ever marked) for later ones. */
  uint16_t normal_tag() const { return normal_tag_; }
  bool is_marked_normal(node_ptr n) const { return normal_tag_ != 0 && n->normal == normal_tag_; }
  void mark_normal(node_ptr n) const { n->normal = normal_tag_; }

 private:
  node_ptr alloc();
  char* new_chunk();
  void grow();
  uint32_t bucket_of(int type, node_ptr left, node_ptr right) const;

  uint64_t shared_count_ = 0;
  int64_t memory_in_use_ = 0;
  node_ptr* buckets_ = nullptr;
  void* chunks_ = nullptr;
  node_ptr free_list_ = nullptr;
  uint32_t bucket_count_ = 0;
  uint8_t growth_step_ = 1;
  uint64_t next_id_ = 0;
  uint16_t normal_tag_ = 0;
  // Past the first chunks, chunks are cut from 16 MiB groups on huge pages
  // (see new_chunk); the groups are linked through their last word.
  void* groups_ = nullptr;
  char* group_next_ = nullptr;
  uint32_t group_left_ = 0;
  uint32_t single_chunks_ = 0;
};

/* Byte size of one chunk of node slots and the number of slots in it. */
enum { NODE_CHUNK_BYTES = 40920, NODE_CHUNK_SLOTS = 1022 };

NodeMgr_ptr node_init(VamorEnv* env);
void NodeMgr_destroy(NodeMgr_ptr self);
void NodeMgr_init_in_env(VamorEnv* env);
void NodeMgr_quit_in_env(VamorEnv* env);

node_ptr NodeMgr_find_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right);
node_ptr NodeMgr_new_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right);
node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right,
                                int line);
node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr element, node_ptr rest);
node_ptr NodeMgr_share_node(NodeMgr_ptr self, node_ptr n);
void NodeMgr_free_node(NodeMgr_ptr self, node_ptr n);
void NodeMgr_free_list(NodeMgr_ptr self, node_ptr list);
node_ptr NodeMgr_make_boolean_type(NodeMgr_ptr self);
node_ptr NodeMgr_make_int_type(NodeMgr_ptr self);
node_ptr NodeMgr_make_real_type(NodeMgr_ptr self);

/* ---------------------------------------------------------------- cons lists */
bool node_list_is_empty(node_ptr list);
bool node_in_list(node_ptr element, node_ptr list);
int node_list_length(node_ptr list);
bool node_is_cons_list(node_ptr list);
node_ptr node_list_last(node_ptr list);
void node_list_walk(void (*fun)(node_ptr), node_ptr list);
node_ptr node_list_reverse_in_place(node_ptr list);
node_ptr node_list_append(node_ptr first, node_ptr second);

node_ptr NodeMgr_list_prepend(NodeMgr_ptr self, node_ptr list, node_ptr element);
node_ptr NodeMgr_list_copy(NodeMgr_ptr self, node_ptr list);
node_ptr NodeMgr_list_reverse_copy(NodeMgr_ptr self, node_ptr list);
node_ptr NodeMgr_list_append_copy(NodeMgr_ptr self, node_ptr first, node_ptr second);
node_ptr NodeMgr_list_map(NodeMgr_ptr self, node_ptr (*fun)(node_ptr), node_ptr list);
node_ptr NodeMgr_list_map_with_arg(NodeMgr_ptr self, node_ptr (*fun)(node_ptr, void*),
                                   node_ptr list, void* arg);
node_ptr NodeMgr_list_map2(NodeMgr_ptr self, node_ptr (*fun)(node_ptr, node_ptr), node_ptr first,
                           node_ptr second);
node_ptr NodeMgr_list_even_positions(NodeMgr_ptr self, node_ptr list);
node_ptr NodeMgr_list_odd_positions(NodeMgr_ptr self, node_ptr list);
node_ptr NodeMgr_list_subtract(NodeMgr_ptr self, node_ptr excluded, node_ptr list);
node_ptr NodeMgr_list_remove(NodeMgr_ptr self, node_ptr list, node_ptr element);
