/*
 * Keeps the references in one array: index is both the number of elements and the next free place,
 * and allocated is the capacity. Push may enlarge the array and pop may shrink it, so a pointer
 * into the array does not survive either call.
 */
#include "core/utils/Stack.h"

#include <cstdlib>
#include <cstring>
#include "core/utils/alloc.h"

Stack* Stack_create() { return Stack_create_with_param(STACK_DEFAULT_SIZE); }

// size is the starting capacity, not a limit.
Stack* Stack_create_with_param(int size) {
  Stack* self = static_cast<Stack*>(utils_malloc(sizeof(Stack)));
  self->allocated = static_cast<uint64_t>(size);
  self->index = 0;
  self->array = static_cast<void**>(utils_calloc(self->allocated, sizeof(void*)));
  return self;
}

Stack* Stack_copy(const Stack* self) {
  Stack* copy = static_cast<Stack*>(utils_malloc(sizeof(Stack)));
  copy->allocated = self->allocated;
  copy->index = self->index;
  copy->array = static_cast<void**>(utils_malloc(self->allocated * sizeof(void*)));
  std::memcpy(copy->array, self->array, self->allocated * sizeof(void*));
  return copy;
}

void Stack_destroy(Stack* self) {
  std::free(self->array);
  std::free(self);
}

void Stack_push(Stack* self, void* element) {
  // A full stack of 128 places grows to 256 before the element is stored.
  if (self->index == self->allocated) {
    self->allocated = 2 * self->index;
    self->array = static_cast<void**>(utils_realloc(self->array, self->allocated * sizeof(void*)));
  }
  self->array[self->index++] = element;
}

void* Stack_pop(Stack* self) {
  // Tested before the element is taken off. With 256 places, 64 elements are exactly a quarter and
  // nothing happens; 63 shrink the array to 128, which still holds them all.
  if (self->allocated > STACK_DEFAULT_SIZE &&
      static_cast<double>(self->index) / static_cast<double>(self->allocated) < 0.25) {
    self->allocated /= 2;
    self->array = static_cast<void**>(utils_realloc(self->array, self->allocated * sizeof(void*)));
  }
  self->index -= 1;
  return self->array[self->index];
}

void* Stack_top(const Stack* self) { return self->array[self->index - 1]; }

bool Stack_is_empty(const Stack* self) { return self->index == 0; }

uint64_t Stack_get_size(const Stack* self) { return self->index; }
