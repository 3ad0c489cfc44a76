/* Stack of references whose storage doubles when full and halves when a
   large stack (above 128 places) drops below a quarter of use.  The stack
   never owns its elements.  Popping or reading the top of an empty stack is
   a misuse that is not checked. */
#ifndef CORE_UTILS_STACK_H
#define CORE_UTILS_STACK_H

#include <cstdint>

struct Stack {
  uint64_t allocated;
  uint64_t index;
  void** array;
};
typedef Stack* Stack_ptr;

enum { STACK_DEFAULT_SIZE = 128 };

Stack* Stack_create();
Stack* Stack_create_with_param(int size);
Stack* Stack_copy(const Stack* self);
void Stack_destroy(Stack* self);
void Stack_push(Stack* self, void* element);
void* Stack_pop(Stack* self);
void* Stack_top(const Stack* self);
bool Stack_is_empty(const Stack* self);
uint64_t Stack_get_size(const Stack* self);

#endif
