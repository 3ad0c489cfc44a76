/*
 * Keeps doubly linked lists of nodes whose links are recycled through one pool that all lists
 * share. Every creating function goes through new_list, which registers the list with the pool
 * before any link is taken, and NodeList_destroy unregisters it. An edit first changes the chain
 * and then adjusts size and counts through count_in or count_out; the order matters because
 * add_count may build the table of occurrences from the chain itself. Membership questions go to
 * that table when it exists and to a walk of the links otherwise.
 */
#include "core/node/NodeList.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/Stack.h"
#include "core/utils/alloc.h"
#include "core/utils/st.h"
#include "core/utils/utils.h"

namespace {

// With three 8-byte fields a link takes 24 bytes, so a chunk is then 24576 bytes.
const size_t kLinksPerChunk = 1024;

/* The process-wide link pool: free links chained through next, the chunks
   they were carved from, and the number of NodeLists alive. */
struct LinkPool {
  NodeListIter* free_links = nullptr;
  // Null while no list is alive; the first list creates the stack and the last one destroys it.
  Stack* chunks = nullptr;
  int64_t live_lists = 0;
};
LinkPool g_pool;

// Must run before the list's first take_link, which pushes new chunks on the stack made here. Only
// the step from 0 to 1 live lists sets the pool up; later lists find it ready.
void pool_list_created() {
  if (g_pool.live_lists++ == 0) {
    g_pool.chunks = Stack_create();
    g_pool.free_links = nullptr;
  }
}

// Hands out the head of the free chain, carving a new chunk when the chain is empty. A recycled
// link still holds its old next and element, so the fields are cleared before it is returned.
NodeListIter* take_link() {
  if (g_pool.free_links == nullptr) {
    NodeListIter* chunk =
        static_cast<NodeListIter*>(std::malloc(kLinksPerChunk * sizeof(NodeListIter)));
    if (chunk == nullptr) {
      utils_allocation_failed(kLinksPerChunk * sizeof(NodeListIter));
      node_env_internal_error(nullptr, "NodeList: out of memory\n");
    }
    Stack_push(g_pool.chunks, chunk);
    for (size_t i = 0; i < kLinksPerChunk; ++i) {
      // Chains the slots in address order; slot 1023 ends the chain with null, which makes the
      // next exhausted call allocate again.
      chunk[i].next = i + 1 < kLinksPerChunk ? &chunk[i + 1] : nullptr;
    }
    g_pool.free_links = chunk;
  }
  NodeListIter* link = g_pool.free_links;
  g_pool.free_links = link->next;
  link->prev = link->next = nullptr;
  link->element = nullptr;
  return link;
}

// Overwrites next, so a caller must have read the link's successor and relinked its neighbours
// beforehand.
void give_link(NodeListIter* link) {
  link->next = g_pool.free_links;
  g_pool.free_links = link;
}

/* A short list is searched link by link: most lists (the variables of one
   process, the members of a small set) hold a few elements, and a table of
   occurrences took three blocks for each of them. The table is made once
   the list grows past this length and is kept from then on. */
const int64_t kCountedFrom = 8;

// Expects the chain to be already updated. Without a table only size changes, until the ninth
// element: size becomes 9, the table is made, and the walk counts all nine links. The new element
// is among them, so delta must not be applied again.
void add_count(NodeList_ptr self, node_ptr n, int delta) {
  if (self->occurrences == nullptr) {
    // The links already hold the change.
    self->size += delta;
    if (self->size <= kCountedFrom) return;
    self->occurrences = node_new_pointer_assoc();
    for (NodeListIter* i = self->first; i != nullptr; i = i->next) {
      void** count = st_record_of(self->occurrences, i->element);
      *count = PTR_FROM_INT(PTR_TO_INT(*count) + 1);
    }
    return;
  }
  // A node's first count starts from an empty record that reads as 0. An element removed for the
  // last time keeps its record with count 0.
  void** count = st_record_of(self->occurrences, n);
  *count = PTR_FROM_INT(PTR_TO_INT(*count) + delta);
  self->size += delta;
}

void count_in(NodeList_ptr self, node_ptr n) { add_count(self, n, 1); }
void count_out(NodeList_ptr self, node_ptr n) { add_count(self, n, -1); }

/* Links n at the end of the list, not counted. */
void link_last(NodeList_ptr self, node_ptr n) {
  NodeListIter* link = take_link();
  link->element = n;
  link->prev = self->last;
  if (self->last != nullptr) self->last->next = link; else self->first = link;
  self->last = link;
}

// The list starts without a table, so null occurrences means that the links are to be searched.
NodeList_ptr new_list() {
  pool_list_created();
  NodeList_ptr self = new NodeList();
  self->first = self->last = nullptr;
  self->size = 0;
  self->occurrences = nullptr;
  return self;
}

}  // namespace

NodeList_ptr NodeList_create() { return new_list(); }

NodeList_ptr NodeList_create_with_elem(node_ptr n) {
  NodeList_ptr self = new_list();
  NodeList_append(self, n);
  return self;
}

// Follows right and takes each left, keeping order and duplicates; a null cons_list gives an empty
// list. The cons cells themselves are not kept.
NodeList_ptr NodeList_create_from_list(node_ptr cons_list) {
  NodeList_ptr self = new_list();
  for (; cons_list != nullptr; cons_list = cons_list->right) NodeList_append(self, cons_list->left);
  return self;
}

/* The copy takes the counts of the original's table at once (sized as it
   is, without growing step by step) and links the elements in order; the
   copy of a short list, which has no table, has none either. */
NodeList_ptr NodeList_copy(NodeList_ptr self) {
  NodeList_ptr copy = new_list();
  if (self->occurrences != nullptr) copy->occurrences = copy_assoc(self->occurrences);
  // Set directly because link_last leaves size alone; appending instead would count each element a
  // second time in the copied table.
  copy->size = self->size;
  for (NodeListIter* i = self->first; i != nullptr; i = i->next) link_last(copy, i->element);
  return copy;
}

NodeList_ptr NodeList_filter(NodeList_ptr self, NodeListFilter pred) {
  NodeList_ptr out = new_list();
  for (NodeListIter* i = self->first; i != nullptr; i = i->next) {
    if (pred(i->element)) NodeList_append(out, i->element);
  }
  return out;
}

// Counts are made for the mapped results, so two elements mapped to the same node give a count of
// 2.
NodeList_ptr NodeList_map(NodeList_ptr self, NodeListMapper fun) {
  NodeList_ptr out = new_list();
  for (NodeListIter* i = self->first; i != nullptr; i = i->next) NodeList_append(out, fun(i->element));
  return out;
}

void NodeList_destroy(NodeList_ptr self) {
  // While other lists live, this one's links go back to the free chain one by one. For the last
  // list the chunks are freed whole, which releases its links too, so no walk is needed; the free
  // chain must then be reset since it points into those chunks.
  if (--g_pool.live_lists > 0) {
    NodeListIter* i = self->first;
    while (i != nullptr) {
      NodeListIter* next = i->next;
      give_link(i);
      i = next;
    }
  } else {
    while (!Stack_is_empty(g_pool.chunks)) std::free(Stack_pop(g_pool.chunks));
    Stack_destroy(g_pool.chunks);
    g_pool.chunks = nullptr;
    g_pool.free_links = nullptr;
  }
  if (self->occurrences != nullptr) free_assoc(self->occurrences);
  delete self;
}

void NodeList_append(NodeList_ptr self, node_ptr n) {
  link_last(self, n);
  count_in(self, n);
}

bool NodeList_append_if_absent(NodeList_ptr self, node_ptr n) {
  if (self->occurrences == nullptr) {
    // A short list: one walk of its links, then the counted append.
    if (NodeList_count_elem(self, n) != 0) return false;
    NodeList_append(self, n);
    return true;
  }
  // The one record serves both the test and the update, so count_in, which would look it up again,
  // is bypassed and size is raised by hand. A record left at 0 by a removal counts as absent.
  void** count = st_record_of(self->occurrences, n);
  if (PTR_TO_INT(*count) != 0) return false;
  *count = PTR_FROM_INT(1);
  self->size += 1;
  link_last(self, n);
  return true;
}

void NodeList_prepend(NodeList_ptr self, node_ptr n) {
  NodeListIter* link = take_link();
  link->element = n;
  link->next = self->first;
  if (self->first != nullptr) self->first->prev = link; else self->last = link;
  self->first = link;
  count_in(self, n);
}

// iter must be a link of this list and not null, since its next is read at once.
void NodeList_insert_after(NodeList_ptr self, ListIter_ptr iter, node_ptr n) {
  NodeListIter* link = take_link();
  link->element = n;
  link->prev = iter;
  link->next = iter->next;
  if (iter->next != nullptr) iter->next->prev = link; else self->last = link;
  iter->next = link;
  count_in(self, n);
}

// A null iter is the end position, as NodeListIter_end returns it, so inserting before it means
// appending.
void NodeList_insert_before(NodeList_ptr self, ListIter_ptr iter, node_ptr n) {
  if (iter == nullptr) {
    NodeList_append(self, n);
    return;
  }
  NodeListIter* link = take_link();
  link->element = n;
  link->next = iter;
  link->prev = iter->prev;
  if (iter->prev != nullptr) iter->prev->next = link; else self->first = link;
  iter->prev = link;
  count_in(self, n);
}

// The neighbours, or first and last at the ends, are joined around iter before give_link
// overwrites its next. Afterwards iter belongs to the pool and may be handed out again by any
// list, so callers must not use it.
node_ptr NodeList_remove_elem_at(NodeList_ptr self, ListIter_ptr iter) {
  node_ptr n = iter->element;
  if (iter->prev != nullptr) iter->prev->next = iter->next; else self->first = iter->next;
  if (iter->next != nullptr) iter->next->prev = iter->prev; else self->last = iter->prev;
  give_link(iter);
  count_out(self, n);
  return n;
}

int NodeList_remove_elems(NodeList_ptr self, NodeList_ptr other, NodeListDisposer disposer,
                          void* arg) {
  if (other->size == 0) return 0;
  int removed = 0;
  NodeListIter* i = self->first;
  while (i != nullptr) {
    // Read before the removal, after which i->next leads into the free chain.
    NodeListIter* next = i->next;
    if (NodeList_belongs_to(other, i->element)) {
      node_ptr e = NodeList_remove_elem_at(self, i);
      ++removed;
      // A disposer returning false stops the pass, but its element is already removed and included
      // in the result.
      if (disposer != nullptr && !disposer(e, arg)) return removed;
    }
    i = next;
  }
  return removed;
}

void NodeList_concat(NodeList_ptr self, NodeList_ptr other) {
  // Walk by count, so that concatenating a list to itself ends.
  NodeListIter* i = other->first;
  for (int64_t k = other->size; k > 0; --k, i = i->next) NodeList_append(self, i->element);
}

// Each append is visible to the next test, so duplicates within other are added once; duplicates
// already in self stay.
void NodeList_concat_unique(NodeList_ptr self, NodeList_ptr other) {
  NodeListIter* i = other->first;
  for (int64_t k = other->size; k > 0; --k, i = i->next) {
    if (!NodeList_belongs_to(self, i->element)) NodeList_append(self, i->element);
  }
}

void NodeList_reverse(NodeList_ptr self) {
  // After the swap prev holds the old next, so stepping through prev still moves toward the old
  // end. Counts and size do not depend on order and stay as they are.
  for (NodeListIter* i = self->first; i != nullptr; i = i->prev) {
    NodeListIter* t = i->next;
    i->next = i->prev;
    i->prev = t;
  }
  NodeListIter* t = self->first;
  self->first = self->last;
  self->last = t;
}

// Empties the list into an array, sorts that, and refills the list. compare receives the addresses
// of two node_ptr slots, not the nodes. Iterators taken before the sort are invalid afterwards,
// and equal elements may change their relative order, as qsort is not stable.
void NodeList_sort(NodeList_ptr self, int (*compare)(const void*, const void*)) {
  if (self->size < 2) return;
  std::vector<node_ptr> items;
  items.reserve(static_cast<size_t>(self->size));
  while (self->first != nullptr) items.push_back(NodeList_remove_elem_at(self, self->first));
  std::qsort(items.data(), items.size(), sizeof(node_ptr), compare);
  // Prepending from the last item to the first leaves the smallest at the head: for 0 1 2, it puts
  // in 2, then 1, then 0.
  for (size_t k = items.size(); k > 0; --k) NodeList_prepend(self, items[k - 1]);
}

int64_t NodeList_get_length(NodeList_ptr self) { return self->size; }
bool NodeList_is_empty(NodeList_ptr self) { return self->size == 0; }

bool NodeList_belongs_to(NodeList_ptr self, node_ptr n) { return NodeList_count_elem(self, n) > 0; }

int NodeList_count_elem(NodeList_ptr self, node_ptr n) {
  if (self->occurrences == nullptr) {
    int count = 0;
    for (NodeListIter* i = self->first; i != nullptr; i = i->next) count += i->element == n;
    return count;
  }
  // A node without a record yields null, which converts to 0.
  return static_cast<int>(PTR_TO_INT(find_assoc(self->occurrences, n)));
}

// With a null pred, arg is itself the node to find, compared by pointer; otherwise arg is passed
// on to pred. The first match from the head is returned, or null, which is also the end iterator.
ListIter_ptr NodeList_search(NodeList_ptr self, NodeListPred pred, void* arg) {
  if (pred == nullptr) {
    node_ptr wanted = static_cast<node_ptr>(arg);
    // For a list with a table this settles an absent node without walking the links.
    if (!NodeList_belongs_to(self, wanted)) return nullptr;
    for (NodeListIter* i = self->first; i != nullptr; i = i->next) {
      if (i->element == wanted) return i;
    }
    return nullptr;
  }
  for (NodeListIter* i = self->first; i != nullptr; i = i->next) {
    if (pred(i->element, arg)) return i;
  }
  return nullptr;
}

// Returns the number of calls made, including the one that returned false and ended the walk. The
// next link is read after fun returns, so fun must not remove the link it is given.
int NodeList_foreach(NodeList_ptr self, NodeListForeachFun fun, void* arg) {
  int calls = 0;
  for (NodeListIter* i = self->first; i != nullptr; i = i->next) {
    ++calls;
    if (!fun(self, i, arg)) break;
  }
  return calls;
}

ListIter_ptr NodeList_first_iter(NodeList_ptr self) { return self->first; }
ListIter_ptr NodeListIter_next(ListIter_ptr iter) { return iter->next; }
bool NodeListIter_is_end(ListIter_ptr iter) { return iter == nullptr; }
ListIter_ptr NodeListIter_end() { return nullptr; }
node_ptr NodeList_elem_at(NodeList_ptr, ListIter_ptr iter) { return iter->element; }

void NodeList_print_nodes(NodeList_ptr self, MasterPrinter* printer, FILE* out) {
  for (NodeListIter* i = self->first; i != nullptr; i = i->next) {
    MasterPrinter_print_node(printer, out, i->element);
    std::fprintf(out, " ");
  }
}

// The variable arguments are decimal strings, not ints, and there must be at least n of them. Each
// parsed number is stored in the node pointer itself, so these elements must not be dereferenced.
void node_list_test_append_ints(NodeList_ptr self, int n, ...) {
  va_list ap;
  va_start(ap, n);
  for (int k = 0; k < n; ++k) {
    const char* text = va_arg(ap, const char*);
    NodeList_append(self, NODE_FROM_INT(std::strtol(text, nullptr, 10)));
  }
  va_end(ap);
}

namespace {
// Compares rather than subtracts, since a difference of two ints can overflow.
int int_compare(const void* a, const void* b) {
  const int x = NODE_TO_INT(*static_cast<const node_ptr*>(a));
  const int y = NODE_TO_INT(*static_cast<const node_ptr*>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Takes over the list and destroys it, so the caller must not use it again.
void run_sort_test(NodeList_ptr list) {
  std::printf("BEGIN TEST 001\n");
  NodeList_sort(list, int_compare);
  for (NodeListIter* i = list->first; i != nullptr; i = i->next) {
    std::printf("%d ", NODE_TO_INT(i->element));
  }
  std::fflush(stdout);
  NodeList_destroy(list);
  std::printf("\nEND TEST 001\n");
}
}  // namespace

// Covers duplicates, an empty list, one element, sorted input and reversed input. The first case
// prints 0 1 1 2.
int NodeList_test() {
  NodeList_ptr l = NodeList_create();
  node_list_test_append_ints(l, 4, "1", "0", "2", "1");
  run_sort_test(l);
  run_sort_test(NodeList_create());
  l = NodeList_create();
  node_list_test_append_ints(l, 1, "1");
  run_sort_test(l);
  l = NodeList_create();
  node_list_test_append_ints(l, 4, "1", "2", "3", "4");
  run_sort_test(l);
  l = NodeList_create();
  node_list_test_append_ints(l, 4, "4", "3", "2", "1");
  run_sort_test(l);
  return 0;
}

// The stack exists only while a list is alive, hence 0 for a null one. The count does not fall
// when links are given back, only when the last list goes.
int64_t node_list_pool_chunk_count() {
  return g_pool.chunks == nullptr ? 0 : static_cast<int64_t>(Stack_get_size(g_pool.chunks));
}
int64_t node_list_pool_live_lists() { return g_pool.live_lists; }
