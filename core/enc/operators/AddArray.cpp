// Arrays of ADDs and the word arithmetic on them.
#include "core/enc/operators/AddArray.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/enc/operators/operators.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

VamorEnv* env_of(DdManager* dd) { return dd->environment(); }

// The result is borrowed from the environment, so callers here use it and do not free it.
WordNumberMgr_ptr words_of(DdManager* dd) {
  return static_cast<WordNumberMgr_ptr>(VamorEnv_get_value(env_of(dd), ENV_WORD_NUMBER_MGR));
}

ErrorMgr* errors_of(DdManager* dd) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env_of(dd), ENV_ERROR_MANAGER));
}

/* The leaf of a failure node stamped with the line of the expression being
   evaluated. */
add_handle failure_leaf(DdManager* dd, const char* message, FailureKind kind) {
  ErrorMgr* errors = errors_of(dd);
  node_ptr current = ErrorMgr_get_current_node(errors);
  const int line = current != nullptr ? node_get_lineno(current) : 0;
  return add_leaf(dd, ErrorMgr_failure_make(errors, message, kind, line));
}

add_handle number_leaf(DdManager* dd, int n) {
  // The integer is wrapped in a NUMBER node, so the leaf compares as a node with the leaves of
  // integer ADDs, and leaf_number can read it back through car.
  return add_leaf(dd, NodeMgr_find_node(NodeMgr_get(env_of(dd)), NUMBER, NODE_FROM_INT(n), nullptr));
}

/* Takes ownership of the referenced handles in v. */
AddArray_ptr array_of(const std::vector<add_handle>& v) {
  AddArray_ptr r = AddArray_create(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) AddArray_set_n(r, static_cast<int>(i), v[i]);
  return r;
}

// The handles are copied without taking references, so the array still owns them. A caller that
// puts them into a new array must first replace them with referenced ones, as AddArray_duplicate
// does, or two arrays would free the same reference.
std::vector<add_handle> handles_of(AddArray_ptr a) {
  std::vector<add_handle> v(static_cast<size_t>(AddArray_get_size(a)));
  for (size_t i = 0; i < v.size(); ++i) v[i] = AddArray_get_n(a, static_cast<int>(i));
  return v;
}

void free_all(DdManager* dd, const std::vector<add_handle>& v) {
  for (add_handle h : v) add_free(dd, h);
}

/* Moves element 0 out of a one-element result array. */
add_handle take_single(DdManager* dd, AddArray_ptr a) {
  // The element gets its own reference before the array is destroyed, because destroying the array
  // releases the one it held.
  add_handle r = add_dup(dd, AddArray_get_add(a));
  AddArray_destroy(dd, a);
  return r;
}

AddArray_ptr zero_word(DdManager* dd, int w) {
  std::vector<add_handle> v(static_cast<size_t>(w));
  // Each position gets a reference of its own, since AddArray_destroy frees once per element even
  // when the elements are the same constant.
  for (add_handle& h : v) h = add_false(dd);
  return array_of(v);
}

/* The amount of a shift or rotation: a word of `bits` bits, or an integer
   ADD (bits 0, no largest amount). */
struct Amount {
  // Borrowed from the caller; it has to outlive this struct.
  AddArray_ptr array;
  int bits = 0;
  int largest = INT_MAX;
};

// The leaf walker's callback has no parameter for a result, so note_leaf reports through this
// variable. Being thread_local, it keeps walks on different threads apart.
thread_local bool g_all_leaves_boolean = true;
void note_leaf(DdManager*, node_ptr leaf) {
  const int t = node_get_type(leaf);
  if (t != TRUE && t != FALSE) g_all_leaves_boolean = false;
}

/* Whether every leaf of f is TRUE or FALSE. */
bool is_boolean_add(DdManager* dd, add_handle f) {
  // Reset before each walk, because note_leaf only ever clears the flag; a non-Boolean leaf seen
  // in an earlier walk would otherwise spoil this answer.
  g_all_leaves_boolean = true;
  add_walk_leaves(dd, &note_leaf, f);
  return g_all_leaves_boolean;
}

/* A one-element amount whose leaves are all TRUE or FALSE is a one-bit
   word (also when it is not constant); any other one-element amount is an
   integer ADD. */
Amount amount_of(DdManager* dd, AddArray_ptr s) {
  Amount a{s};
  const int n = AddArray_get_size(s);
  // More than one element can only be a word, so the leaves are inspected just for the one-element
  // case. An amount of 4 elements gives bits 4 and largest 15; a one-bit word gives largest 1.
  if (n > 1) a.bits = n;
  else if (is_boolean_add(dd, AddArray_get_add(s))) a.bits = 1;
  /* 2 to the c, minus 1, kept inside an int for wide amounts */
  if (a.bits > 0) a.largest = a.bits >= 31 ? INT_MAX : static_cast<int>((1u << a.bits) - 1u);
  return a;
}

/* The test that the amount equals n (n never above its largest value). */
add_handle amount_equals(DdManager* dd, const Amount& s, int n) {
  if (s.bits > 0) {
    // The constant is built with exactly s.bits bits so that both words have the same width. A
    // larger n would not fit that width, which is why the callers cap n at s.largest.
    AddArray_ptr k = AddArray_from_word_number(
        dd, WordNumberMgr_integer_to_word_number(words_of(dd), static_cast<uint64_t>(n), s.bits));
    add_handle r = take_single(dd, AddArray_word_equal(dd, s.array, k));
    AddArray_destroy(dd, k);
    return r;
  }
  // An integer amount is compared leaf by leaf, giving a TRUE or FALSE leaf for each assignment.
  add_handle leaf = number_leaf(dd, n);
  add_handle r = add_apply(dd, &node_equal, AddArray_get_add(s.array), leaf);
  add_free(dd, leaf);
  return r;
}

/* ite (c, t, *acc) replacing *acc. */
void wrap(DdManager* dd, add_handle c, add_handle t, add_handle* acc) {
  // The new diagram is built before the old *acc is released, since *acc is still its else branch.
  // c and t stay with the caller.
  add_handle r = add_ifthenelse(dd, c, t, *acc);
  add_free(dd, *acc);
  *acc = r;
}

/* The number held by the leaf of a one-element array. */
int leaf_number(DdManager* dd, AddArray_ptr a) {
  return NODE_TO_INT(car(add_get_leaf(dd, AddArray_get_add(a))));
}

}  // namespace

/* ---------------------------------------------------------- array handling */

AddArray_ptr AddArray_create(int n) { return array_alloc(add_handle, n); }

// The array takes over the caller's reference to add, which AddArray_destroy later frees.
AddArray_ptr AddArray_create_from_add(add_handle add) {
  AddArray_ptr r = AddArray_create(1);
  AddArray_set_n(r, 0, add);
  return r;
}

int AddArray_get_size(AddArray_ptr self) { return array_n(self); }
// The handle returned is borrowed: it stays valid only while the array keeps its reference, and a
// caller that wants to hold it longer must add_dup it.
add_handle AddArray_get_n(AddArray_ptr self, int i) { return array_fetch(add_handle, self, i); }
add_handle AddArray_get_add(AddArray_ptr self) { return AddArray_get_n(self, 0); }
// The element is overwritten without freeing the old one or referencing the new one. Callers that
// replace an element fetch the old handle first and free it themselves; those that merely move
// handles around, such as shift_in, rely on the counts staying untouched.
void AddArray_set_n(AddArray_ptr self, int i, add_handle add) { array_insert(add_handle, self, i, add); }

AddArray_ptr AddArray_duplicate(DdManager* dd, AddArray_ptr self) {
  std::vector<add_handle> v = handles_of(self);
  for (add_handle& h : v) h = add_dup(dd, h);
  return array_of(v);
}

// Releases one reference per element and then the array itself, so every slot must hold a
// reference that belongs to this array.
void AddArray_destroy(DdManager* dd, AddArray_ptr self) {
  free_all(dd, handles_of(self));
  array_free(self);
}

// Gives out the array itself, not a copy; it remains owned by self.
array_t* AddArray_get_array(AddArray_ptr self) { return self; }

int AddArray_count_nodes(DdManager* dd, AddArray_ptr self) {
  int n = 0;
  // The sizes are summed element by element, so a node shared between two elements is counted in
  // both.
  for (add_handle h : handles_of(self)) n += add_size(dd, h);
  return n;
}

// f has to return a referenced handle, since the new array will free it. The operand keeps its own
// elements, because v is only a copy of the handles.
AddArray_ptr AddArray_apply_unary(DdManager* dd, AddArrayUnaryFun f, AddArray_ptr a) {
  std::vector<add_handle> v = handles_of(a);
  for (add_handle& h : v) h = f(dd, h);
  return array_of(v);
}

// The width comes from a, so b needs at least as many elements. As in the unary case, f must
// return a referenced handle.
AddArray_ptr AddArray_apply_binary(DdManager* dd, AddArrayBinaryFun f, AddArray_ptr a,
                                   AddArray_ptr b) {
  std::vector<add_handle> v = handles_of(a);
  for (size_t i = 0; i < v.size(); ++i) v[i] = f(dd, v[i], AddArray_get_n(b, static_cast<int>(i)));
  return array_of(v);
}

add_handle AddArray_make_conjunction(DdManager* dd, AddArray_ptr self) {
  // Starting from true makes an empty array yield true. The accumulator replaces r in place, and
  // the walk goes from the last element down to element 0.
  add_handle r = add_true(dd);
  for (int i = AddArray_get_size(self); i-- > 0;) add_and_accumulate(dd, &r, AddArray_get_n(self, i));
  return r;
}

add_handle AddArray_make_disjunction(DdManager* dd, AddArray_ptr self) {
  // For a word this is the test that it is non-zero, which is how guard_division uses it; an empty
  // array yields false.
  add_handle r = add_false(dd);
  for (int i = AddArray_get_size(self); i-- > 0;) add_or_accumulate(dd, &r, AddArray_get_n(self, i));
  return r;
}

// Bit i of the number goes to element i. The arithmetic below relies on this order: element 0 is
// the least significant bit and the last element is the sign bit of a signed word.
AddArray_ptr AddArray_from_word_number(DdManager* dd, WordNumber_ptr n) {
  std::vector<add_handle> v(static_cast<size_t>(WordNumber_get_width(n)));
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = WordNumber_get_bit(n, static_cast<int>(i)) ? add_true(dd) : add_false(dd);
  return array_of(v);
}

AddArray_ptr AddArray_ite(DdManager* dd, AddArray_ptr c, AddArray_ptr t, AddArray_ptr e) {
  std::vector<add_handle> v(static_cast<size_t>(AddArray_get_size(t)));
  // A one-element else part serves all positions of t, so one ADD, such as a failure leaf, can
  // stand for a whole word. Otherwise e must be as wide as t; the condition is the single element
  // of c.
  const bool single_else = AddArray_get_size(e) == 1;
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = add_ifthenelse(dd, AddArray_get_add(c), AddArray_get_n(t, static_cast<int>(i)),
                          AddArray_get_n(e, single_else ? 0 : static_cast<int>(i)));
  return array_of(v);
}

/* ---------------------------------------------------------------- addition */

add_handle AddArray_full_adder(DdManager* dd, add_handle x, add_handle y, add_handle c,
                               add_handle* carry) {
  // x xor y serves both outputs: the sum is q xor c, and a carry arises when both inputs are set
  // or when exactly one is set and c is too. Both the sum and *carry come back referenced and
  // belong to the caller.
  add_handle q = add_xor(dd, x, y);
  add_handle sum = add_xor(dd, q, c);
  add_handle xy = add_and(dd, x, y);
  add_handle qc = add_and(dd, q, c);
  *carry = add_or(dd, xy, qc);
  add_free(dd, q);
  add_free(dd, xy);
  add_free(dd, qc);
  return sum;
}

AddArray_ptr AddArray_word_adder(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                 add_handle carry_in, add_handle* carry_out) {
  std::vector<add_handle> x = handles_of(a), y = handles_of(b), s(x.size());
  // The loop frees the carry of the previous position at each step, so it works on its own
  // reference and leaves carry_in to the caller.
  add_handle c = add_dup(dd, carry_in);
  for (size_t i = 0; i < x.size(); ++i) {
    add_handle next = nullptr;
    s[i] = AddArray_full_adder(dd, x[i], y[i], c, &next);
    add_free(dd, c);
    c = next;
  }
  // The last carry goes to the caller, who must then free it, or is released here when nobody
  // asked for it.
  if (carry_out != nullptr) *carry_out = c;
  else add_free(dd, c);
  return array_of(s);
}

AddArray_ptr AddArray_word_minus_with_carry(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                            add_handle* carry) {
  // Computes a + not b + 1. The carry out is 1 exactly when a >= b as unsigned words, and division
  // and the comparisons use that. With 3 bits, 5 - 3 is 101 + 100 + 1 = 1010: result 010, carry 1;
  // 3 - 5 is 011 + 010 + 1 = 110: carry 0.
  AddArray_ptr not_b = AddArray_apply_unary(dd, &add_not, b);
  add_handle one = add_true(dd);
  AddArray_ptr r = AddArray_word_adder(dd, a, not_b, one, carry);
  add_free(dd, one);
  AddArray_destroy(dd, not_b);
  return r;
}

AddArray_ptr AddArray_word_plus(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  add_handle zero = add_false(dd);
  AddArray_ptr r = AddArray_word_adder(dd, a, b, zero, nullptr);
  add_free(dd, zero);
  return r;
}

AddArray_ptr AddArray_word_minus(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_minus_with_carry(dd, a, b, nullptr);
}

AddArray_ptr AddArray_word_unary_minus(DdManager* dd, AddArray_ptr a) {
  // Negation is 0 - a modulo 2 to the width, so the most negative word maps to itself: with 4
  // bits, 1000 gives 1000.
  AddArray_ptr zero = zero_word(dd, AddArray_get_size(a));
  AddArray_ptr r = AddArray_word_minus(dd, zero, a);
  AddArray_destroy(dd, zero);
  return r;
}

/* ---------------------------------------------------------- multiplication */

AddArray_ptr AddArray_word_times(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  std::vector<add_handle> A = handles_of(a), B = handles_of(b), S(A.size());
  const size_t w = A.size();
  // Shift-and-add: S starts as b masked by bit 0 of a, and row k then adds b masked by A[k], moved
  // up by k positions. With 4 bits, 3 * 6 starts at 6 and adds 12; 18 is cut to 2.
  for (size_t i = 0; i < w; ++i) S[i] = add_and(dd, A[0], B[i]);
  for (size_t k = 1; k < w; ++k) {
    add_handle carry = add_false(dd);
    // Positions from w upwards are not computed and the last carry of the row is dropped, so the
    // product is taken modulo 2 to the w.
    for (size_t j = 0; j + k < w; ++j) {
      add_handle p = add_and(dd, A[k], B[j]);
      add_handle next = nullptr;
      add_handle s = AddArray_full_adder(dd, S[k + j], p, carry, &next);
      add_free(dd, p);
      add_free(dd, carry);
      // The old partial sum is an operand of the adder above, so it can be released only after
      // that call.
      add_free(dd, S[k + j]);
      S[k + j] = s;
      carry = next;
    }
    add_free(dd, carry);
  }
  return array_of(S);
}

/* ---------------------------------------------------------------- division */

namespace {

/* Every element of q and r becomes "if b is non-zero then the element else
   the division-by-zero failure". */
void guard_division(DdManager* dd, AddArray_ptr b, AddArray_ptr q, AddArray_ptr r) {
  // The test is built once and shared by both words. Where b is zero the divider has computed
  // meaningless bits, and this replaces them by the failure; the other assignments keep their
  // results.
  add_handle nz = AddArray_make_disjunction(dd, b);
  add_handle fail = failure_leaf(dd, "Division by zero", FAILURE_DIV_BY_ZERO);
  for (AddArray_ptr arr : {q, r}) {
    for (int i = 0; i < AddArray_get_size(arr); ++i) {
      add_handle old = AddArray_get_n(arr, i);
      AddArray_set_n(arr, i, add_ifthenelse(dd, nz, old, fail));
      add_free(dd, old);
    }
  }
  add_free(dd, nz);
  add_free(dd, fail);
}

/* R shifted up by one position with `low` (referenced here) at R[0]. */
void shift_in(DdManager* dd, AddArray_ptr R, add_handle low) {
  const int w = AddArray_get_size(R);
  // The top element falls out of the word and its reference must go first, because the moves below
  // overwrite the slot. They carry handles along without changing counts and must run downwards,
  // or R[0] would be copied into every position.
  add_free(dd, AddArray_get_n(R, w - 1));
  for (int j = w - 1; j >= 1; --j) AddArray_set_n(R, j, AddArray_get_n(R, j - 1));
  AddArray_set_n(R, 0, add_dup(dd, low));
}

}  // namespace

void AddArray_word_unsigned_divide_remainder(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                             AddArray_ptr* quotient, AddArray_ptr* remainder) {
  const int w = AddArray_get_size(a);
  // Long division from the top bit of a: bring down a bit, subtract b if it fits, and record
  // whether it did. With 3 bits, 7 / 2 makes R equal to 1, 3, 3 after the shifts, gives quotient
  // bits 0, 1, 1 and leaves R = 1, so the result is 3 remainder 1.
  AddArray_ptr R = zero_word(dd, w);
  std::vector<add_handle> Q(static_cast<size_t>(w));
  for (int k = w - 1; k >= 0; --k) {
    // The bit shifted out is 0: before this step R is at most the value of the bits of a brought
    // down so far, which are fewer than w.
    shift_in(dd, R, AddArray_get_n(a, k));
    add_handle q = nullptr;
    // Only the carry is wanted here: q is 1 where R >= b. The difference itself is thrown away.
    AddArray_destroy(dd, AddArray_word_minus_with_carry(dd, R, b, &q));
    Q[k] = q;
    std::vector<add_handle> M(static_cast<size_t>(w));
    // Masking b with q makes the subtraction below take away either b or 0, so no if-then-else per
    // bit is needed.
    for (int i = 0; i < w; ++i) M[i] = add_and(dd, AddArray_get_n(b, i), q);
    AddArray_ptr masked = array_of(M);
    AddArray_ptr next = AddArray_word_minus(dd, R, masked);
    AddArray_destroy(dd, masked);
    AddArray_destroy(dd, R);
    R = next;
  }
  AddArray_ptr QA = array_of(Q);
  guard_division(dd, b, QA, R);
  *quotient = QA;
  *remainder = R;
}

namespace {

// The signature shared by the signed and unsigned dividers, so that division_part can serve both.
typedef void (*DivideRemainder)(DdManager*, AddArray_ptr, AddArray_ptr, AddArray_ptr*, AddArray_ptr*);

/* One part of a division: the quotient or the remainder; the other is freed. */
AddArray_ptr division_part(DdManager* dd, DivideRemainder divide, AddArray_ptr a, AddArray_ptr b,
                           bool quotient) {
  AddArray_ptr q = nullptr, r = nullptr;
  // Both parts come out of the same loop, so a caller that needs quotient and remainder should
  // call the divider directly rather than run it twice.
  divide(dd, a, b, &q, &r);
  AddArray_destroy(dd, quotient ? r : q);
  return quotient ? q : r;
}

}  // namespace

AddArray_ptr AddArray_word_unsigned_divide(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return division_part(dd, AddArray_word_unsigned_divide_remainder, a, b, true);
}

AddArray_ptr AddArray_word_unsigned_mod(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return division_part(dd, AddArray_word_unsigned_divide_remainder, a, b, false);
}

// Divides without first taking absolute values: R keeps the sign of a, and b is added or
// subtracted to bring R towards zero. The quotient is collected as a magnitude and negated at the
// end if the signs differ, so it is rounded towards zero. With 4 bits, -7 / 2 gives -3 with
// remainder -1.
void AddArray_word_signed_divide_remainder(DdManager* dd, AddArray_ptr a, AddArray_ptr b,
                                           AddArray_ptr* quotient, AddArray_ptr* remainder) {
  const int w = AddArray_get_size(a);
  add_handle sa = AddArray_get_n(a, w - 1), sb = AddArray_get_n(b, w - 1);
  std::vector<add_handle> init(static_cast<size_t>(w));
  // R starts as copies of the sign bit of a, so that the bits shifted in extend a negative
  // dividend correctly; starting from zero would make it look positive.
  for (add_handle& h : init) h = add_dup(dd, sa);
  AddArray_ptr R = array_of(init);
  std::vector<add_handle> Q(static_cast<size_t>(w));
  for (int k = w - 1; k >= 0; --k) {
    shift_in(dd, R, AddArray_get_n(a, k));
    AddArray_ptr P = AddArray_word_plus(dd, R, b);
    AddArray_ptr D = AddArray_word_minus(dd, R, b);
    add_handle rs = AddArray_get_n(R, w - 1);
    // When R and b have equal signs, subtracting b moves R towards zero; otherwise adding b does.
    // V holds the choice between D and P.
    add_handle same = add_iff(dd, rs, sb);
    std::vector<add_handle> V(static_cast<size_t>(w));
    for (int j = 0; j < w; ++j) V[j] = add_ifthenelse(dd, same, AddArray_get_n(D, j), AddArray_get_n(P, j));
    add_free(dd, same);
    /* z: the new remainder or a dividend bit still to come is non-zero */
    add_handle z = add_false(dd);
    for (int j = w - 1; j >= 0; --j) add_or_accumulate(dd, &z, V[j]);
    for (int j = k - 1; j >= 0; --j) add_or_accumulate(dd, &z, AddArray_get_n(a, j));
    // The step is accepted if the sign of R survives, or if nothing at all is left. For -7 / 2, at
    // k = 2 R is -2 and V is 0, but bit 0 of a is still to come, so q is 0; at k = 1 R is -4, V is
    // -2, the sign is kept and q is 1.
    add_handle kept = add_iff(dd, rs, V[w - 1]);
    add_handle zero = add_not(dd, z);
    add_handle q = add_or(dd, kept, zero);
    add_free(dd, kept);
    add_free(dd, zero);
    add_free(dd, z);
    Q[k] = q;
    // Where q is 0 the trial value is rejected and R stays as it was after the shift.
    for (int j = 0; j < w; ++j) {
      add_handle old = AddArray_get_n(R, j);
      AddArray_set_n(R, j, add_ifthenelse(dd, q, V[j], old));
      add_free(dd, old);
    }
    free_all(dd, V);
    AddArray_destroy(dd, P);
    AddArray_destroy(dd, D);
  }
  AddArray_ptr QA = array_of(Q);
  // Q is a magnitude up to here. Both it and its negation are built, and e picks Q where the
  // operands have equal signs. The remainder needs no such correction.
  AddArray_ptr N = AddArray_word_unary_minus(dd, QA);
  add_handle e = add_iff(dd, sa, sb);
  for (int i = 0; i < w; ++i) {
    add_handle old = AddArray_get_n(QA, i);
    AddArray_set_n(QA, i, add_ifthenelse(dd, e, old, AddArray_get_n(N, i)));
    add_free(dd, old);
  }
  add_free(dd, e);
  AddArray_destroy(dd, N);
  guard_division(dd, b, QA, R);
  *quotient = QA;
  *remainder = R;
}

AddArray_ptr AddArray_word_signed_divide(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return division_part(dd, AddArray_word_signed_divide_remainder, a, b, true);
}

AddArray_ptr AddArray_word_signed_mod(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return division_part(dd, AddArray_word_signed_divide_remainder, a, b, false);
}

/* ---------------------------------------------------------------- relations */

AddArray_ptr AddArray_word_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  add_handle r = add_true(dd);
  // Stops as soon as the result is constantly false, since further bits cannot change it; this is
  // cheap for constants that differ in a low bit. The width is taken from a.
  for (int i = 0; i < AddArray_get_size(a) && !add_is_false(dd, r); ++i) {
    add_handle bit = add_iff(dd, AddArray_get_n(a, i), AddArray_get_n(b, i));
    add_handle next = add_and(dd, bit, r);
    add_free(dd, bit);
    add_free(dd, r);
    r = next;
  }
  return AddArray_create_from_add(r);
}

AddArray_ptr AddArray_word_not_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  add_handle r = add_false(dd);
  for (int i = 0; i < AddArray_get_size(a); ++i) {
    add_handle bit = add_xor(dd, AddArray_get_n(a, i), AddArray_get_n(b, i));
    add_handle next = add_or(dd, bit, r);
    add_free(dd, bit);
    add_free(dd, r);
    r = next;
  }
  return AddArray_create_from_add(r);
}

AddArray_ptr AddArray_word_unsigned_less(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  // not a + b equals 2 to the w, minus 1, minus a, plus b, so it carries out exactly when b > a.
  // With 3 bits, 2 < 5 is 5 + 5 = 10, a carry; for equal words the sum is 7 and there is none.
  AddArray_ptr not_a = AddArray_apply_unary(dd, &add_not, a);
  add_handle zero = add_false(dd), carry = nullptr;
  AddArray_destroy(dd, AddArray_word_adder(dd, not_a, b, zero, &carry));
  add_free(dd, zero);
  AddArray_destroy(dd, not_a);
  return AddArray_create_from_add(carry);
}

AddArray_ptr AddArray_word_unsigned_greater(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_unsigned_less(dd, b, a);
}

AddArray_ptr AddArray_word_unsigned_greater_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  add_handle carry = nullptr;
  AddArray_destroy(dd, AddArray_word_minus_with_carry(dd, a, b, &carry));
  // The carry of a - b is itself the answer, being 1 exactly when no borrow occurs; equal operands
  // give 1.
  return AddArray_create_from_add(carry);
}

AddArray_ptr AddArray_word_unsigned_less_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_unsigned_greater_equal(dd, b, a);
}

// Exchanging the two sign bits turns a signed order into an unsigned one: equal signs change
// nothing, and with unequal signs the negative word becomes the smaller. With 3 bits, -1 < 1 turns
// 111 and 001 into 011 and 101, and 3 < 5 holds.
AddArray_ptr AddArray_word_signed_compare(DdManager* dd, AddArrayWordCompare op, AddArray_ptr a,
                                          AddArray_ptr b) {
  const int w = AddArray_get_size(a);
  // The operands themselves are modified, by moving handles and not counts. The second call
  // restores them, so op must return normally and must not keep the arrays.
  auto swap_signs = [&]() {
    add_handle sa = AddArray_get_n(a, w - 1);
    AddArray_set_n(a, w - 1, AddArray_get_n(b, w - 1));
    AddArray_set_n(b, w - 1, sa);
  };
  swap_signs();
  AddArray_ptr r = op(dd, a, b);
  swap_signs();
  return r;
}

AddArray_ptr AddArray_word_signed_less(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_signed_compare(dd, &AddArray_word_unsigned_less, a, b);
}
AddArray_ptr AddArray_word_signed_less_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_signed_compare(dd, &AddArray_word_unsigned_less_equal, a, b);
}
// a > b is computed as b < a, so just two unsigned comparisons serve the four signed ones.
AddArray_ptr AddArray_word_signed_greater(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_signed_compare(dd, &AddArray_word_unsigned_less, b, a);
}
AddArray_ptr AddArray_word_signed_greater_equal(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_signed_compare(dd, &AddArray_word_unsigned_less_equal, b, a);
}

/* ------------------------------------------------------ shifts and rotations */

add_handle AddArray_word_guard_amount(DdManager* dd, AddArray_ptr amount, int width,
                                      add_handle value, const char* message) {
  // Gives value where the amount lies between 0 and width, and the failure elsewhere. The amount
  // equal to width is allowed: it shifts out the whole word.
  Amount s = amount_of(dd, amount);
  add_handle in_range = nullptr;
  if (s.bits == 0) {
    add_handle zero = number_leaf(dd, 0), w = number_leaf(dd, width);
    add_handle ge = add_apply(dd, &node_ge, AddArray_get_add(amount), zero);
    add_handle le = add_apply(dd, &node_le, AddArray_get_add(amount), w);
    in_range = add_and(dd, ge, le);
    free_all(dd, {zero, w, ge, le});
  } else {
    // No value of so short a word can exceed width, so no test or failure leaf is needed: a 3-bit
    // amount reaches 7 at most, which suits a word of 8 bits. This also ensures that width fits
    // into s.bits bits below.
    if (s.largest <= width) return add_dup(dd, value);
    AddArray_ptr k = AddArray_from_word_number(
        dd, WordNumberMgr_integer_to_word_number(words_of(dd), static_cast<uint64_t>(width), s.bits));
    // The carry of width - amount is 1 where amount <= width. With width 8 and 4 bits, amount 9
    // gives 8 + 6 + 1 = 15 and no carry.
    AddArray_destroy(dd, AddArray_word_minus_with_carry(dd, k, amount, &in_range));
    AddArray_destroy(dd, k);
  }
  add_handle fail = failure_leaf(dd, message, FAILURE_UNSPECIFIED);
  add_handle r = add_ifthenelse(dd, in_range, value, fail);
  add_free(dd, fail);
  add_free(dd, in_range);
  return r;
}

namespace {

/* Position i of a shift: the default d wrapped by "amount = n" choices of
   x[source (i, n)] for n = top down to 0. */
template <class Source>
AddArray_ptr shift_like(DdManager* dd, AddArray_ptr x, const Amount& s, add_handle d,
                        int (*top)(int i, int w, const Amount& s), Source source) {
  const int w = AddArray_get_size(x);
  // The tests are the same for every position, so they are shared; the entries stay owned by this
  // list and are freed once after the loop.
  std::vector<add_handle> eq;  /* eq[n] computed on first use */
  auto equals = [&](int n) {
    while (static_cast<int>(eq.size()) <= n) eq.push_back(amount_equals(dd, s, static_cast<int>(eq.size())));
    return eq[static_cast<size_t>(n)];
  };
  std::vector<add_handle> r(static_cast<size_t>(w));
  for (int i = 0; i < w; ++i) {
    add_handle acc = add_dup(dd, d);
    for (int n = top(i, w, s); n >= 0; --n) wrap(dd, equals(n), AddArray_get_n(x, source(i, n, w)), &acc);
    r[static_cast<size_t>(i)] = acc;
  }
  free_all(dd, eq);
  return array_of(r);
}

// Rotating by the full width is allowed, so the choices go up to w and not just w - 1. Capping at
// s.largest keeps amount_equals within the amount's bits.
int rotate_top(int, int w, const Amount& s) { return std::min(w, s.largest); }
int left_shift_top(int i, int, const Amount& s) { return std::min(i, s.largest); }
int right_shift_top(int i, int w, const Amount& s) { return std::min(w - 1 - i, s.largest); }

}  // namespace

AddArray_ptr AddArray_word_left_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  const Amount s = amount_of(dd, amount);
  add_handle zero = add_false(dd);
  add_handle d = AddArray_word_guard_amount(dd, amount, AddArray_get_size(x), zero,
                                            "Right operand of left-shift is out of range");
  // In a 4-bit word, position 2 becomes x[2], x[1] or x[0] for amounts 0, 1 and 2. For 3 and 4 it
  // becomes 0, taken from d.
  AddArray_ptr r = shift_like(dd, x, s, d, &left_shift_top, [](int i, int n, int) { return i - n; });
  add_free(dd, zero);
  add_free(dd, d);
  return r;
}

AddArray_ptr AddArray_word_right_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount,
                                       bool is_signed) {
  const Amount s = amount_of(dd, amount);
  const int w = AddArray_get_size(x);
  // The sign bit is duplicated so that fill is an owned reference in both cases and can be freed
  // in the same way below.
  add_handle fill = is_signed ? add_dup(dd, AddArray_get_n(x, w - 1)) : add_false(dd);
  add_handle d = AddArray_word_guard_amount(dd, amount, w, fill,
                                            "Right operand of right-shift is out of range");
  // Position i reads x[i + n], which exists only up to n = w - 1 - i; larger amounts take the
  // fill. With 4 bits, 1000 shifted right by 2 gives 1110 signed and 0010 unsigned.
  AddArray_ptr r = shift_like(dd, x, s, d, &right_shift_top, [](int i, int n, int) { return i + n; });
  add_free(dd, fill);
  add_free(dd, d);
  return r;
}

AddArray_ptr AddArray_word_unsigned_right_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  return AddArray_word_right_shift(dd, x, amount, false);
}
AddArray_ptr AddArray_word_signed_right_shift(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  return AddArray_word_right_shift(dd, x, amount, true);
}

AddArray_ptr AddArray_word_right_rotate(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  const Amount s = amount_of(dd, amount);
  // No separate range guard is needed: the amounts 0 to w are tested one by one, so whatever falls
  // through to the default is out of range.
  add_handle fail = failure_leaf(dd, "Right operand of rotate operation is out of range", FAILURE_UNSPECIFIED);
  AddArray_ptr r = shift_like(dd, x, s, fail, &rotate_top, [](int i, int n, int w) { return (i + n) % w; });
  add_free(dd, fail);
  return r;
}

AddArray_ptr AddArray_word_left_rotate(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  const Amount s = amount_of(dd, amount);
  add_handle fail = failure_leaf(dd, "Right operand of rotate operation is out of range", FAILURE_UNSPECIFIED);
  // The remainder operator keeps the sign of its left side, so w is added before the second one:
  // for i = 0, n = 1, w = 4 the first gives -1 and the result is position 3.
  AddArray_ptr r = shift_like(dd, x, s, fail, &rotate_top,
                              [](int i, int n, int w) { return ((i - n) % w + w) % w; });
  add_free(dd, fail);
  return r;
}

/* ------------------------------------------------------------ reshaping */

AddArray_ptr AddArray_word_extend(DdManager* dd, AddArray_ptr x, AddArray_ptr amount,
                                  add_handle fill) {
  std::vector<add_handle> v = handles_of(x);
  // The fill goes in above the old top bit, so the value of the low bits is unchanged. The amount
  // is read from a single leaf and must therefore be a constant, non-negative number.
  v.insert(v.end(), static_cast<size_t>(leaf_number(dd, amount)), fill);
  // The copies are borrowed up to here; referencing them in one pass gives each repeated fill bit
  // its own reference.
  for (add_handle& h : v) h = add_dup(dd, h);
  return array_of(v);
}

AddArray_ptr AddArray_word_unsigned_extend(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  add_handle zero = add_false(dd);
  AddArray_ptr r = AddArray_word_extend(dd, x, amount, zero);
  add_free(dd, zero);
  return r;
}

AddArray_ptr AddArray_word_signed_extend(DdManager* dd, AddArray_ptr x, AddArray_ptr amount) {
  // Repeating the top bit keeps the signed value: 101 extended by 2 is 11101, still -3.
  return AddArray_word_extend(dd, x, amount, AddArray_get_n(x, AddArray_get_size(x) - 1));
}

namespace {

AddArray_ptr resize(DdManager* dd, AddArray_ptr x, AddArray_ptr size, bool is_signed) {
  const int w = AddArray_get_size(x), n = leaf_number(dd, size);
  std::vector<add_handle> v = handles_of(x);
  add_handle zero = add_false(dd);
  if (n > w) v.insert(v.end(), static_cast<size_t>(n - w), is_signed ? v.back() : zero);
  else if (n < w) {
    v.resize(static_cast<size_t>(n));
    // Narrowing a signed word keeps its sign bit and the n - 1 low bits, not simply the n low
    // bits: 10100001 resized to 4 gives 1001. The sign is read from x because v has already been
    // cut.
    if (is_signed && n > 0) v.back() = AddArray_get_n(x, w - 1);
  }
  for (add_handle& h : v) h = add_dup(dd, h);
  add_free(dd, zero);
  return array_of(v);
}

}  // namespace

AddArray_ptr AddArray_word_unsigned_resize(DdManager* dd, AddArray_ptr x, AddArray_ptr size) {
  return resize(dd, x, size, false);
}
AddArray_ptr AddArray_word_signed_resize(DdManager* dd, AddArray_ptr x, AddArray_ptr size) {
  return resize(dd, x, size, true);
}

AddArray_ptr AddArray_word_bit_selection(DdManager* dd, AddArray_ptr x, AddArray_ptr range) {
  node_ptr r = add_get_leaf(dd, AddArray_get_add(range));
  // The range leaf holds the high position in its car and the low one in its cdr. Both ends are
  // included, so 5 and 2 select four bits, with x[2] as the new bit 0; hi must be below the width
  // of x.
  const int hi = NODE_TO_INT(car(car(r))), lo = NODE_TO_INT(car(cdr(r)));
  std::vector<add_handle> v;
  for (int i = lo; i <= hi; ++i) v.push_back(add_dup(dd, AddArray_get_n(x, i)));
  return array_of(v);
}

AddArray_ptr AddArray_word_concatenate(DdManager* dd, AddArray_ptr a, AddArray_ptr b) {
  // b supplies the low bits and a the high ones, so the array starts with b: a = 10 and b = 011
  // make 10011.
  std::vector<add_handle> v = handles_of(b), high = handles_of(a);
  v.insert(v.end(), high.begin(), high.end());
  for (add_handle& h : v) h = add_dup(dd, h);
  return array_of(v);
}
