/* Pair, Triple and Tuple5: records of two, three and five references with
   a frozen flag, a comparison and a hash, so that a combination of
   references can be one key of an assoc_t (new_assoc_with_params).
   The setters do not consult the frozen flag: an owner that uses a tuple
   as a key must not change it afterwards. */
#ifndef CORE_UTILS_PAIR_H
#define CORE_UTILS_PAIR_H

struct Pair {
  void* first;
  void* second;
  bool frozen;
};
Pair* Pair_create(const void* first, const void* second);
void Pair_init(Pair* self, const void* first, const void* second);
void Pair_destroy(Pair* self);
void Pair_freeze(Pair* self);
bool Pair_is_freezed(const Pair* self);
void* Pair_get_first(const Pair* self);
void* Pair_get_second(const Pair* self);
void Pair_set_first(Pair* self, const void* first);
void Pair_set_second(Pair* self, const void* second);
void Pair_set_values(Pair* self, const void* first, const void* second);
/* 0 when equal (the same record, or equal values in every place). */
int Pair_compare(const void* a, const void* b);
int Pair_hash(const void* self, int bins);

struct Triple {
  void* first;
  void* second;
  void* third;
  bool frozen;
};
Triple* Triple_create(const void* first, const void* second, const void* third);
void Triple_init(Triple* self, const void* first, const void* second, const void* third);
void Triple_destroy(Triple* self);
void Triple_freeze(Triple* self);
bool Triple_is_freezed(const Triple* self);
void* Triple_get_first(const Triple* self);
void* Triple_get_second(const Triple* self);
void* Triple_get_third(const Triple* self);
void Triple_set_first(Triple* self, const void* first);
void Triple_set_second(Triple* self, const void* second);
void Triple_set_third(Triple* self, const void* third);
void Triple_set_values(Triple* self, const void* first, const void* second, const void* third);
/* 0 when equal (the same record, or equal values in every place). */
int Triple_compare(const void* a, const void* b);
int Triple_hash(const void* self, int bins);

struct Tuple5 {
  void* first;
  void* second;
  void* third;
  void* fourth;
  void* fifth;
  bool frozen;
};
Tuple5* Tuple5_create(const void* first, const void* second, const void* third, const void* fourth, const void* fifth);
void Tuple5_init(Tuple5* self, const void* first, const void* second, const void* third, const void* fourth, const void* fifth);
void Tuple5_destroy(Tuple5* self);
void Tuple5_freeze(Tuple5* self);
bool Tuple5_is_freezed(const Tuple5* self);
void* Tuple5_get_first(const Tuple5* self);
void* Tuple5_get_second(const Tuple5* self);
void* Tuple5_get_third(const Tuple5* self);
void* Tuple5_get_fourth(const Tuple5* self);
void* Tuple5_get_fifth(const Tuple5* self);
void Tuple5_set_first(Tuple5* self, const void* first);
void Tuple5_set_second(Tuple5* self, const void* second);
void Tuple5_set_third(Tuple5* self, const void* third);
void Tuple5_set_fourth(Tuple5* self, const void* fourth);
void Tuple5_set_fifth(Tuple5* self, const void* fifth);
void Tuple5_set_values(Tuple5* self, const void* first, const void* second, const void* third, const void* fourth, const void* fifth);
/* 0 when equal (the same record, or equal values in every place). */
int Tuple5_compare(const void* a, const void* b);
int Tuple5_hash(const void* self, int bins);

#endif
