/* Word-level operators on bit vectors and leaf operators on constant leaves.

   A bit-level word is the shared node UNSIGNED_WORD (bits, NUMBER width)
   whose bit list (CONS cells) holds one Boolean expression per bit, most
   significant first.  The word operators build one expression per bit
   through the simplifying builders of the expression manager, so constant
   bits fold away while a word is built; the arithmetic is modulo 2 to the
   width and signedness is chosen by the caller.  A word array (array_t of
   node_ptr) holds the bit of weight 2 to the i at position i.

   Operands of the word operators must be words or word constants; a word
   constant is turned into its bit-level word here.  Anything else is an
   internal error.  A zero divisor never stops a division: the bits become
   "if divisor non-zero then value else failure".

   The leaf operators compute one operation on two constant leaves
   (NUMBER, TRUE, FALSE, failure nodes, value sets); they have the shape of
   the dd layer's leaf operators and are applied to ADD leaves. */
#ifndef CORE_ENC_OPERATORS_OPERATORS_H
#define CORE_ENC_OPERATORS_OPERATORS_H

#include "core/node/WordNumber.h"
#include "core/node/node.h"
#include "core/utils/array.h"

class VamorEnv;

/* Installs node_plus and node_gt as the dd layer's leaf operators (integer
   sums of add_exist_abstract, comparisons of add_greater_than_to_bdd). */
void enc_operators_init();
void enc_operators_quit();

/* ---------------------------------------------------- construction, access */
node_ptr node_word_make(node_ptr bits, int width, VamorEnv* env);
node_ptr node_word_make_repeated(node_ptr bit, int n, VamorEnv* env);
node_ptr node_word_from_word_number(WordNumber_ptr n, VamorEnv* env);
node_ptr node_word_from_integer(uint64_t value, int width, VamorEnv* env);
/* A new array of the word's bits, least significant first (caller frees). */
array_t* node_word_to_array(node_ptr word, VamorEnv* env);
node_ptr node_word_from_array(array_t* bits, VamorEnv* env);
int node_word_get_width(node_ptr word);
node_ptr node_word_get_msb(node_ptr word);
node_ptr node_word_full_adder(node_ptr x, node_ptr y, node_ptr carry, node_ptr* carry_out,
                              VamorEnv* env);
node_ptr node_word_conjoin_bits(node_ptr word, VamorEnv* env);
node_ptr node_word_disjoin_bits(node_ptr word, VamorEnv* env);
typedef node_ptr (*NodeWordBitFun)(node_ptr a, node_ptr b, void* arg, VamorEnv* env);
node_ptr node_word_map2(NodeWordBitFun fun, node_ptr list1, node_ptr list2, void* arg,
                        VamorEnv* env);
node_ptr node_word_apply_attime(node_ptr word, int time, VamorEnv* env);

/* ---------------------------------------------------------- word operators */
node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int op, VamorEnv* env);
node_ptr node_word_iff(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_implies(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_xnor(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_xor(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_or(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_and(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_apply_unary(node_ptr a, int op, VamorEnv* env);
node_ptr node_word_not(node_ptr a, VamorEnv* env);

node_ptr node_word_equal(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_not_equal(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, VamorEnv* env);
typedef node_ptr (*NodeWordCompare)(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_signed_op(node_ptr a, node_ptr b, NodeWordCompare op, VamorEnv* env);
node_ptr node_word_signed_less(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, VamorEnv* env);

node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr* carry_out,
                         VamorEnv* env);
node_ptr node_word_plus(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_minus(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unary_minus(node_ptr a, VamorEnv* env);
node_ptr node_word_times(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unsigned_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder,
                                            VamorEnv* env);
node_ptr node_word_signed_divide_reminder_simple(node_ptr a, node_ptr b, node_ptr* reminder,
                                                 VamorEnv* env);
node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_signed_divide(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, VamorEnv* env);

node_ptr node_word_concatenate(node_ptr a, node_ptr b, VamorEnv* env);
/* n is the NUMBER node of the number of bits added in front. */
node_ptr node_word_extend(node_ptr a, node_ptr n, bool is_signed, VamorEnv* env);
/* range is COLON (NUMBER hi, NUMBER lo). */
node_ptr node_word_bit_select(node_ptr word, node_ptr range, VamorEnv* env);

/* ---------------------------------------------------------- leaf operators */
node_ptr node_equal(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_not_equal(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_setin(node_ptr a, node_ptr b, VamorEnv* env);
/* While one lives, node_setin looks values up in each large set through an
   index made at the set's first use, instead of a walk of the whole set per
   call: an ADD apply calls it once per leaf of the left operand, so that
   x in {0, ..., n} over x : 0..n was quadratic. Open it around applies of
   node_setin whose operands live until it ends. */
class SetinIndexScope {
 public:
  SetinIndexScope();
  ~SetinIndexScope();
  SetinIndexScope(const SetinIndexScope&) = delete;
  SetinIndexScope& operator=(const SetinIndexScope&) = delete;

 private:
  void* saved_;
  void* own_;
};
node_ptr node_union(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_bit_range(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_plus(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_minus(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_times(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_divide(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_mod(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_lt(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_le(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_gt(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_ge(node_ptr a, node_ptr b, VamorEnv* env);
/* The monadic leaf operators ignore their second operand. */
node_ptr node_unary_minus(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_not(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_and(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_or(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_xor(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_iff(node_ptr a, node_ptr b, VamorEnv* env);
node_ptr node_implies(node_ptr a, node_ptr b, VamorEnv* env);

#endif
