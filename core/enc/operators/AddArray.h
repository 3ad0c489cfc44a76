/* Arrays of ADDs and the word arithmetic on them.

   An AddArray holds one ADD for a non-word value, or one ADD per bit for a
   word (position i is the bit of weight 2 to the i, position w-1 the sign
   bit of a signed word).  Every element carries one reference owned by the
   array; AddArray_destroy gives them all back.  No operation consumes its
   operand arrays: every result is a new array whose elements carry their
   own references.

   Value errors (division by zero, amounts out of range) never stop the
   construction: they become failure leaves inside the result, stamped with
   the line of the error manager's current node. */
#ifndef CORE_ENC_OPERATORS_ADD_ARRAY_H
#define CORE_ENC_OPERATORS_ADD_ARRAY_H

#include "core/dd/dd.h"
#include "core/node/WordNumber.h"
#include "core/utils/array.h"

typedef array_t AddArray;
typedef AddArray* AddArray_ptr;
typedef add_handle (*AddArrayUnaryFun)(DdManager* dd, add_handle a);
typedef add_handle (*AddArrayBinaryFun)(DdManager* dd, add_handle a, add_handle b);

AddArray_ptr AddArray_create(int n);
AddArray_ptr AddArray_create_from_add(add_handle add);
int AddArray_get_size(AddArray_ptr self);
add_handle AddArray_get_n(AddArray_ptr self, int i);
add_handle AddArray_get_add(AddArray_ptr self);
void AddArray_set_n(AddArray_ptr self, int i, add_handle add);
AddArray_ptr AddArray_duplicate(DdManager* dd, AddArray_ptr self);
void AddArray_destroy(DdManager* dd, AddArray_ptr self);
array_t* AddArray_get_array(AddArray_ptr self);
int AddArray_count_nodes(DdManager* dd, AddArray_ptr self);
AddArray_ptr AddArray_apply_unary(DdManager* dd, AddArrayUnaryFun f, AddArray_ptr a);
AddArray_ptr AddArray_apply_binary(DdManager* dd, AddArrayBinaryFun f, AddArray_ptr a,
                                   AddArray_ptr b);
add_handle AddArray_make_conjunction(DdManager* dd, AddArray_ptr self);
add_handle AddArray_make_disjunction(DdManager* dd, AddArray_ptr self);
AddArray_ptr AddArray_from_word_number(DdManager* dd, WordNumber_ptr n);
AddArray_ptr AddArray_ite(DdManager* dd, AddArray_ptr c, AddArray_ptr t, AddArray_ptr e);
/* The sum; the carry through the out argument (referenced). */
add_handle AddArray_full_adder(DdManager* dd, add_handle x, add_handle y, add_handle c,
                               add_handle* carry);
AddArray_ptr AddArray_word_adder(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                 add_handle carry_in, add_handle* carry_out);
/* a - b; the carry (a >= b, referenced) through the out argument. */
AddArray_ptr AddArray_word_minus_with_carry(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                            add_handle* carry);

AddArray_ptr AddArray_word_plus(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_minus(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unary_minus(DdManager* dd, AddArray_ptr a);
AddArray_ptr AddArray_word_times(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
void AddArray_word_unsigned_divide_remainder(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                             AddArray_ptr* quotient, AddArray_ptr* remainder);
AddArray_ptr AddArray_word_unsigned_divide(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_mod(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
void AddArray_word_signed_divide_remainder(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                           AddArray_ptr* quotient, AddArray_ptr* remainder);
AddArray_ptr AddArray_word_signed_divide(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_mod(DdManager* dd, AddArray_ptr a, AddArray_ptr b);

AddArray_ptr AddArray_word_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_not_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_less(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_less_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_greater(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_greater_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
typedef AddArray_ptr (*AddArrayWordCompare)(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_compare(DdManager* dd, AddArrayWordCompare op, AddArray_ptr a,
                                          AddArray_ptr b);
AddArray_ptr AddArray_word_signed_less(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_less_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_greater(DdManager* dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_greater_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b);

add_handle AddArray_word_guard_amount(DdManager* dd, AddArray_ptr amount, int width,
                                      add_handle value, const char* message);
AddArray_ptr AddArray_word_left_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);
AddArray_ptr AddArray_word_right_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount,
                                       bool is_signed);
AddArray_ptr AddArray_word_unsigned_right_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);
AddArray_ptr AddArray_word_signed_right_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);
AddArray_ptr AddArray_word_left_rotate(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);
AddArray_ptr AddArray_word_right_rotate(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);

AddArray_ptr AddArray_word_extend(DdManager* dd, AddArray_ptr x, AddArray_ptr amount,
                                  add_handle fill);
AddArray_ptr AddArray_word_unsigned_extend(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);
AddArray_ptr AddArray_word_signed_extend(DdManager* dd, AddArray_ptr x, AddArray_ptr amount);
AddArray_ptr AddArray_word_unsigned_resize(DdManager* dd, AddArray_ptr x, AddArray_ptr size);
AddArray_ptr AddArray_word_signed_resize(DdManager* dd, AddArray_ptr x, AddArray_ptr size);
AddArray_ptr AddArray_word_bit_selection(DdManager* dd, AddArray_ptr x, AddArray_ptr range);
AddArray_ptr AddArray_word_concatenate(DdManager* dd, AddArray_ptr a, AddArray_ptr b);

#endif
