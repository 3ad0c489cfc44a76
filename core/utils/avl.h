/* avl_tree: a height-balanced binary search tree of key and value
   references with a caller-supplied comparison; equal keys may be stored
   several times (they go to the right).  Walks go in either direction;
   generators walk a snapshot taken when they are made. */
#ifndef CORE_UTILS_AVL_H
#define CORE_UTILS_AVL_H

typedef int (*avl_compare_fun)(const void* a, const void* b);
typedef void (*avl_free_fun)(void* p);
typedef void (*avl_foreach_fun)(void* key, void* value);

struct avl_node {
  avl_node* left;
  avl_node* right;
  void* key;
  void* value;
  int height;
};

struct avl_tree {
  avl_node* root;
  avl_compare_fun compar;
  int num_entries;
};

struct avl_generator {
  avl_tree* tree;
  int count;
  avl_node** nodelist;
};

enum { AVL_FORWARD = 0, AVL_BACKWARD = 1, AVL_MAX_PATH = 50 };

avl_tree* avl_init_table(avl_compare_fun compare);
void avl_free_table(avl_tree* tree, avl_free_fun key_free, avl_free_fun value_free);
void avl_free_subtree(avl_node* node, avl_free_fun key_free, avl_free_fun value_free);
int avl_insert(avl_tree* tree, void* key, void* value);
int avl_find_or_add(avl_tree* tree, void* key, void*** slot);
int avl_lookup(const avl_tree* tree, const void* key, void** value);
int avl_delete(avl_tree* tree, void** key, void** value);
int avl_first(const avl_tree* tree, void** key, void** value);
int avl_last(const avl_tree* tree, void** key, void** value);
int avl_count(const avl_tree* tree);
void avl_foreach(const avl_tree* tree, avl_foreach_fun fun, int direction);
void avl_walk_forward(avl_node* node, avl_foreach_fun fun);
void avl_walk_backward(avl_node* node, avl_foreach_fun fun);
avl_generator* avl_init_gen(avl_tree* tree, int direction);
void avl_gen_fill_forward(avl_node* node, avl_generator* gen);
void avl_gen_fill_backward(avl_node* node, avl_generator* gen);
int avl_gen(avl_generator* gen, void** key, void** value);
void avl_free_gen(avl_generator* gen);
int avl_numcmp(const void* a, const void* b);
void avl_rebalance(avl_node*** path, int length);

#endif
