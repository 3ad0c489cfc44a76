/* array_t: a growable array of fixed-size elements of any type, read and
   written by position.  Fetch and insert are inline (one bounds check);
   every misuse ends in array_abort (status 4).  The array never owns what
   its elements refer to. */
#ifndef CORE_UTILS_ARRAY_H
#define CORE_UTILS_ARRAY_H

#include <cstring>

struct array_t {
  char* space;
  int num;
  int n_size;
  int obj_size;
  int index;    /* the negated element size, or the position of an insert under way */
  int e_index;  /* position of the latest fetch */
  int growth;   /* 0, 1 or ARRAY_OUT_OF_MEM */
};

enum { ARRAY_OUT_OF_MEM = -10000 };

array_t* array_do_alloc(int obj_size, int number);
#define array_alloc(type, number) array_do_alloc(static_cast<int>(sizeof(type)), (number))
void array_free(array_t* array);
array_t* array_dup(const array_t* array);
array_t* array_join(const array_t* a1, const array_t* a2);
int array_append(array_t* a1, const array_t* a2);
char* array_do_data(const array_t* array);
#define array_data(type, array) reinterpret_cast<type*>(array_do_data(array))
void array_sort(array_t* array, int (*compare)(const void*, const void*));
void array_uniq(array_t* array, int (*compare)(char**, char**), void (*free_fun)(char*));
int array_resize(array_t* array, int new_size);
[[noreturn]] void array_abort(const array_t* array, int error);

#define array_n(array) ((array)->num)

template <typename T>
inline T* array_fetch_place(array_t* a, int i) {
  a->e_index = i;
  if (static_cast<unsigned>(i) >= static_cast<unsigned>(a->num)) array_abort(a, 1);
  return reinterpret_cast<T*>(a->space) + i;
}

template <typename T>
inline void array_insert_value(array_t* a, int i, const T& datum) {
  if (a->index != -static_cast<int>(sizeof(T))) array_abort(a, 4);
  a->index = i;
  if (i < 0) array_abort(a, 0);
  if (i >= a->n_size) a->growth = array_resize(a, i + 1);
  if (a->growth != ARRAY_OUT_OF_MEM) {
    std::memcpy(a->space + static_cast<size_t>(i) * sizeof(T), &datum, sizeof(T));
    if (i >= a->num) a->num = i + 1;
    a->index = -static_cast<int>(sizeof(T));
  }
}

#define array_fetch(type, a, i) (*array_fetch_place<type>((a), (i)))
#define array_fetch_p(type, a, i) (array_fetch_place<type>((a), (i)))
#define array_fetch_last(type, a) array_fetch(type, (a), (a)->num - 1)
#define array_insert(type, a, i, datum) array_insert_value<type>((a), (i), (datum))
#define array_insert_last(type, a, datum) array_insert_value<type>((a), (a)->num, (datum))

#endif
