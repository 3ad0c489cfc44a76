/*
 * Creates, copies, joins, grows, sorts and dedupes arrays whose elements are raw bytes of obj_size
 * each. Elements are moved bytewise, so a copy shares whatever its elements point to. The inline
 * insert in the header calls array_resize when a position lies beyond n_size, and array_append
 * grows through the same function. Failed allocations are reported to the caller by null or
 * ARRAY_OUT_OF_MEM, while misuse goes to array_abort and does not return.
 */
#include "core/utils/array.h"

#include <cstdio>
#include <cstdlib>

#include "core/utils/utils.h"

array_t* array_do_alloc(int obj_size, int number) {
  array_t* a = static_cast<array_t*>(std::malloc(sizeof(array_t)));
  if (a == nullptr) return nullptr;
  a->num = 0;
  a->n_size = number < 3 ? 3 : number;
  a->obj_size = obj_size;
  // A negative index means no insert is under way and also records the element size: for 4-byte
  // elements it is -4, which an insert compares with its own type before storing its position
  // here.
  a->index = -obj_size;
  a->e_index = 0;
  a->growth = 0;
  a->space = static_cast<char*>(std::calloc(static_cast<size_t>(a->n_size), obj_size));
  if (a->space == nullptr) {
    std::free(a);
    return nullptr;
  }
  return a;
}

void array_free(array_t* array) {
  if (array == nullptr) return;
  if (array->index >= 0) array_abort(array, 4);
  std::free(array->space);
  std::free(array);
}

/* A new array of `count` places holding a copy of the given elements. */
static array_t* array_make_copy(int obj_size, int count) {
  array_t* a = static_cast<array_t*>(std::malloc(sizeof(array_t)));
  if (a == nullptr) return nullptr;
  a->num = count;
  a->n_size = count;
  a->obj_size = obj_size;
  a->index = -obj_size;
  a->e_index = 0;
  a->growth = 0;
  // An empty copy still asks for one element, because calloc of zero bytes may return null and
  // would pass for a failure. n_size stays 0, so the first insert grows the array.
  a->space = static_cast<char*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, obj_size));
  if (a->space == nullptr) {
    std::free(a);
    return nullptr;
  }
  return a;
}

array_t* array_dup(const array_t* old) {
  array_t* a = array_make_copy(old->obj_size, old->num);
  if (a != nullptr) std::memcpy(a->space, old->space, static_cast<size_t>(old->num) * old->obj_size);
  return a;
}

array_t* array_join(const array_t* a1, const array_t* a2) {
  if (a1->obj_size != a2->obj_size) array_abort(a1, 3);
  array_t* a = array_make_copy(a1->obj_size, a1->num + a2->num);
  if (a == nullptr) return nullptr;
  const size_t bytes1 = static_cast<size_t>(a1->num) * a1->obj_size;
  std::memcpy(a->space, a1->space, bytes1);
  std::memcpy(a->space + bytes1, a2->space, static_cast<size_t>(a2->num) * a2->obj_size);
  return a;
}

int array_append(array_t* a1, const array_t* a2) {
  if (a1->index >= 0) array_abort(a1, 4);
  if (a1->obj_size != a2->obj_size) array_abort(a1, 2);
  // With a2 equal to a1, a2->space is read after the resize and so is the new block; source and
  // destination then meet but do not overlap.
  const int count2 = a2->num; /* a2 may be a1 itself */
  if (a1->n_size < a1->num + count2) {
    if (array_resize(a1, a1->num + count2) == ARRAY_OUT_OF_MEM) return ARRAY_OUT_OF_MEM;
  }
  std::memcpy(a1->space + static_cast<size_t>(a1->num) * a1->obj_size, a2->space,
              static_cast<size_t>(count2) * a2->obj_size);
  a1->num += count2;
  return 1;
}

char* array_do_data(const array_t* array) {
  const size_t bytes = static_cast<size_t>(array->num) * array->obj_size;
  char* data = static_cast<char*>(std::malloc(bytes > 0 ? bytes : 1));
  if (data != nullptr) std::memcpy(data, array->space, bytes);
  return data;
}

int array_resize(array_t* array, int new_size) {
  const int old_size = array->n_size;
  // At least doubles, which keeps repeated inserts at the end cheap: from 3 places, a request for
  // 4 gives 6 and a request for 10 gives 10.
  const int size = new_size > 2 * old_size ? new_size : 2 * old_size;
  char* space = static_cast<char*>(
      std::realloc(array->space, static_cast<size_t>(size) * array->obj_size));
  // A failed realloc leaves the old block valid, and the array still describes it.
  if (space == nullptr) return ARRAY_OUT_OF_MEM;
  // Zeroes the added places, since an insert past the end raises num over positions nobody wrote.
  std::memset(space + static_cast<size_t>(old_size) * array->obj_size, 0,
              static_cast<size_t>(size - old_size) * array->obj_size);
  array->space = space;
  array->n_size = size;
  return 1;
}

void array_sort(array_t* array, int (*compare)(const void*, const void*)) {
  // qsort is not stable, so elements that compare equal may end in any order.
  std::qsort(array->space, static_cast<size_t>(array->num), array->obj_size, compare);
}

// Compares neighbours only, so equal elements must be adjacent, as after array_sort. The last of
// each equal run survives: 1 1 2 drops the first 1, moves the second to place 0 and 2 to place 1,
// leaving num 2. free_fun receives the address of the dropped element's place, not its value.
void array_uniq(array_t* array, int (*compare)(char**, char**), void (*free_fun)(char*)) {
  if (array->num < 2) return;
  const int size = array->obj_size;
  char* dest = array->space;
  char* obj1 = array->space;
  int kept = 0;
  for (int i = 0; i < array->num - 1; ++i) {
    char* obj2 = obj1 + size;
    if (compare(reinterpret_cast<char**>(obj1), reinterpret_cast<char**>(obj2)) == 0) {
      if (free_fun != nullptr) free_fun(obj1);
    } else {
      if (dest != obj1) std::memmove(dest, obj1, size);
      dest += size;
      ++kept;
    }
    obj1 = obj2;
  }
  // The last element has no successor to be compared with, so it is always kept.
  if (dest != obj1) std::memmove(dest, obj1, size);
  array->num = kept + 1;
}

void array_abort(const array_t* a, int error) {
  switch (error) {
    case 0:
      std::printf("array_t: insert of %d\n", a->index);
      break;
    case 1:
      std::printf("array_t: fetch index %d not in [0,%d]\n", a->e_index, a->num - 1);
      break;
    case 2:
      std::printf("array_t: append undefined for arrays of different sizes\n");
      break;
    case 3:
      std::printf("array_t: join not defined for arrays of different sizes\n");
      break;
    case 4:
      // Inserts raise this code for both misuses; the sign of index tells them apart.
      if (a->index >= 0) {
        std::printf("array_t: nested insert, append, or free operations\n");
      } else {
        std::printf("array_t: object size mismatch\n");
      }
      break;
    default:
      std::printf("array_t: unknown error");
      break;
  }
  std::fflush(stdout);
  UTILS_UNREACHABLE_IN("core/utils/array", "array_abort");
}
