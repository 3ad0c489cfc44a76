#include "core/utils/avl.h"

#include <cstdint>
#include <cstdlib>
#include "core/utils/alloc.h"

static inline int avl_height(const avl_node* n) { return n != nullptr ? n->height : -1; }

static inline int avl_compare(const avl_tree* tree, const void* a, const void* b) {
  if (tree->compar == avl_numcmp) {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)) -
                                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
  }
  return tree->compar(a, b);
}

static inline void avl_fix_height(avl_node* n) {
  const int hl = avl_height(n->left);
  const int hr = avl_height(n->right);
  n->height = 1 + (hl > hr ? hl : hr);
}

avl_tree* avl_init_table(avl_compare_fun compare) {
  avl_tree* tree = static_cast<avl_tree*>(utils_malloc(sizeof(avl_tree)));
  tree->root = nullptr;
  tree->compar = compare;
  tree->num_entries = 0;
  return tree;
}

void avl_free_subtree(avl_node* node, avl_free_fun key_free, avl_free_fun value_free) {
  if (node == nullptr) return;
  avl_free_subtree(node->left, key_free, value_free);
  avl_free_subtree(node->right, key_free, value_free);
  if (key_free != nullptr) key_free(node->key);
  if (value_free != nullptr) value_free(node->value);
  std::free(node);
}

void avl_free_table(avl_tree* tree, avl_free_fun key_free, avl_free_fun value_free) {
  avl_free_subtree(tree->root, key_free, value_free);
  std::free(tree);
}

static avl_node* avl_new_node(void* key, void* value) {
  avl_node* n = static_cast<avl_node*>(utils_malloc(sizeof(avl_node)));
  n->left = nullptr;
  n->right = nullptr;
  n->key = key;
  n->value = value;
  n->height = 0;
  return n;
}

static void rotate_right(avl_node** place) {
  avl_node* n = *place;
  avl_node* l = n->left;
  n->left = l->right;
  l->right = n;
  avl_fix_height(n);
  avl_fix_height(l);
  *place = l;
}

static void rotate_left(avl_node** place) {
  avl_node* n = *place;
  avl_node* r = n->right;
  n->right = r->left;
  r->left = n;
  avl_fix_height(n);
  avl_fix_height(r);
  *place = r;
}

void avl_rebalance(avl_node*** path, int length) {
  for (int i = length - 1; i >= 0; --i) {
    avl_node** place = path[i];
    avl_node* n = *place;
    const int hl = avl_height(n->left);
    const int hr = avl_height(n->right);
    const int diff = hr - hl;
    if (diff >= -1 && diff <= 1) {
      const int height = 1 + (hl > hr ? hl : hr);
      if (height == n->height) return;
      n->height = height;
    } else if (diff <= -2) {
      if (avl_height(n->left->right) > avl_height(n->left->left)) rotate_left(&n->left);
      rotate_right(place);
    } else {
      if (avl_height(n->right->left) > avl_height(n->right->right)) rotate_right(&n->right);
      rotate_left(place);
    }
  }
}

int avl_insert(avl_tree* tree, void* key, void* value) {
  avl_node** path[AVL_MAX_PATH];
  int length = 0;
  int found = 0;
  avl_node** place = &tree->root;
  while (*place != nullptr) {
    path[length++] = place;
    const int c = avl_compare(tree, key, (*place)->key);
    if (c == 0) found = 1;
    place = c < 0 ? &(*place)->left : &(*place)->right;
  }
  *place = avl_new_node(key, value);
  tree->num_entries += 1;
  avl_rebalance(path, length);
  return found;
}

int avl_find_or_add(avl_tree* tree, void* key, void*** slot) {
  avl_node** path[AVL_MAX_PATH];
  int length = 0;
  avl_node** place = &tree->root;
  while (*place != nullptr) {
    const int c = avl_compare(tree, key, (*place)->key);
    if (c == 0) {
      if (slot != nullptr) *slot = &(*place)->value;
      return 1;
    }
    path[length++] = place;
    place = c < 0 ? &(*place)->left : &(*place)->right;
  }
  avl_node* n = avl_new_node(key, nullptr);
  *place = n;
  tree->num_entries += 1;
  avl_rebalance(path, length);
  if (slot != nullptr) *slot = &n->value;
  return 0;
}

int avl_lookup(const avl_tree* tree, const void* key, void** value) {
  const avl_node* n = tree->root;
  while (n != nullptr) {
    const int c = avl_compare(tree, key, n->key);
    if (c == 0) {
      if (value != nullptr) *value = n->value;
      return 1;
    }
    n = c < 0 ? n->left : n->right;
  }
  return 0;
}

int avl_delete(avl_tree* tree, void** key, void** value) {
  avl_node** path[AVL_MAX_PATH];
  int length = 0;
  avl_node** place = &tree->root;
  while (*place != nullptr) {
    const int c = avl_compare(tree, *key, (*place)->key);
    if (c == 0) break;
    path[length++] = place;
    place = c < 0 ? &(*place)->left : &(*place)->right;
  }
  avl_node* n = *place;
  if (n == nullptr) return 0;
  *key = n->key;
  if (value != nullptr) *value = n->value;

  if (n->left == nullptr) {
    *place = n->right;
  } else {
    /* The node with the greatest key of the left subtree takes the deleted
       node's place; the path goes on through it and down the right spine of
       the left subtree to where it was taken. */
    path[length++] = place;
    const int spine_start = length;
    avl_node** p = &n->left;
    while ((*p)->right != nullptr) {
      path[length++] = p;
      p = &(*p)->right;
    }
    avl_node* r = *p;
    *p = r->left;
    r->left = n->left;
    r->right = n->right;
    r->height = n->height;
    *place = r;
    if (length > spine_start) path[spine_start] = &r->left; /* was &n->left */
  }
  std::free(n);
  tree->num_entries -= 1;
  avl_rebalance(path, length);
  return 1;
}

int avl_first(const avl_tree* tree, void** key, void** value) {
  const avl_node* n = tree->root;
  if (n == nullptr) return 0;
  while (n->left != nullptr) n = n->left;
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

int avl_last(const avl_tree* tree, void** key, void** value) {
  const avl_node* n = tree->root;
  if (n == nullptr) return 0;
  while (n->right != nullptr) n = n->right;
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

int avl_count(const avl_tree* tree) { return tree->num_entries; }

void avl_walk_forward(avl_node* node, avl_foreach_fun fun) {
  if (node == nullptr) return;
  avl_walk_forward(node->left, fun);
  fun(node->key, node->value);
  avl_walk_forward(node->right, fun);
}

void avl_walk_backward(avl_node* node, avl_foreach_fun fun) {
  if (node == nullptr) return;
  avl_walk_backward(node->right, fun);
  fun(node->key, node->value);
  avl_walk_backward(node->left, fun);
}

void avl_foreach(const avl_tree* tree, avl_foreach_fun fun, int direction) {
  if (direction == AVL_FORWARD) {
    avl_walk_forward(tree->root, fun);
  } else {
    avl_walk_backward(tree->root, fun);
  }
}

void avl_gen_fill_forward(avl_node* node, avl_generator* gen) {
  if (node == nullptr) return;
  avl_gen_fill_forward(node->left, gen);
  gen->nodelist[gen->count++] = node;
  avl_gen_fill_forward(node->right, gen);
}

void avl_gen_fill_backward(avl_node* node, avl_generator* gen) {
  if (node == nullptr) return;
  avl_gen_fill_backward(node->right, gen);
  gen->nodelist[gen->count++] = node;
  avl_gen_fill_backward(node->left, gen);
}

avl_generator* avl_init_gen(avl_tree* tree, int direction) {
  avl_generator* gen = static_cast<avl_generator*>(utils_malloc(sizeof(avl_generator)));
  gen->tree = tree;
  gen->count = 0;
  gen->nodelist = static_cast<avl_node**>(
      utils_malloc(sizeof(avl_node*) * (tree->num_entries > 0 ? tree->num_entries : 1)));
  if (direction == AVL_FORWARD) {
    avl_gen_fill_forward(tree->root, gen);
  } else {
    avl_gen_fill_backward(tree->root, gen);
  }
  gen->count = 0;
  return gen;
}

int avl_gen(avl_generator* gen, void** key, void** value) {
  if (gen->count == gen->tree->num_entries) return 0;
  avl_node* n = gen->nodelist[gen->count++];
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

void avl_free_gen(avl_generator* gen) {
  std::free(gen->nodelist);
  std::free(gen);
}

int avl_numcmp(const void* a, const void* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)) -
                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
}
