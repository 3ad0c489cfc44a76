#include "core/utils/Heap.h"

#include <cstdlib>
#include <utility>
#include "core/utils/alloc.h"

Heap* Heap_create() {
  Heap* self = static_cast<Heap*>(utils_malloc(sizeof(Heap)));
  self->length = 31;
  self->count = 0;
  self->array = static_cast<HeapEntry*>(utils_malloc(sizeof(HeapEntry) * self->length));
  return self;
}

void Heap_destroy(Heap* self) {
  std::free(self->array);
  std::free(self);
}

void Heap_add(Heap* self, void* element, float priority) {
  if (self->count == self->length) {
    self->length = 2 * self->count + 1;
    self->array = static_cast<HeapEntry*>(
        utils_realloc(self->array, sizeof(HeapEntry) * self->length));
  }
  int i = self->count++;
  self->array[i] = {priority, element};
  while (i > 0) {
    const int parent = (i - 1) / 2;
    if (!(self->array[parent].priority < self->array[i].priority)) break;
    std::swap(self->array[parent], self->array[i]);
    i = parent;
  }
}

void* Heap_pop_max(Heap* self) {
  void* result = self->array[0].element;
  self->count -= 1;
  if (self->count == 0) return result;
  self->array[0] = self->array[self->count];
  int i = 0;
  for (;;) {
    const int l = 2 * i + 1;
    const int r = l + 1;
    if (l >= self->count) break;
    const float p = self->array[i].priority;
    const float lp = self->array[l].priority;
    const bool has_r = r < self->count;
    const float rp = has_r ? self->array[r].priority : 0.0f;
    int next;
    if (lp > p) {
      next = (has_r && rp > lp) ? r : l;
    } else if (has_r && rp > p) {
      next = r;
    } else {
      break;
    }
    std::swap(self->array[i], self->array[next]);
    i = next;
  }
  return result;
}

bool Heap_is_empty(const Heap* self) { return self->count == 0; }
