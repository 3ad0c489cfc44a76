/* Heap: a binary max-heap of references ordered by a float priority; the
   greatest priority comes out first.  Popping an empty heap is a misuse
   that is not checked. */
#ifndef CORE_UTILS_HEAP_H
#define CORE_UTILS_HEAP_H

struct HeapEntry {
  float priority;
  void* element;
};

struct Heap {
  int length;
  int count;
  HeapEntry* array;
};
typedef Heap* heap;

Heap* Heap_create();
void Heap_destroy(Heap* self);
void Heap_add(Heap* self, void* element, float priority);
void* Heap_pop_max(Heap* self);
bool Heap_is_empty(const Heap* self);

#endif
