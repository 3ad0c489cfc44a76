/* The C interface of the SMT solver: configurations, environments, types,
 * terms, assertions with backtrack points, solving (also under assumptions),
 * models, all-SAT, unsat cores, SMT-LIB reading and writing, numerals and
 * service functions.
 *
 * Conventions: every handle is a small structure holding one pointer `impl`,
 * passed by value; a null `impl` is the error value. A function that fails on
 * an environment stores the message, readable with drev_last_error_message
 * until the next failure on that environment; success never clears it.
 * Arrays and strings returned to the caller are single malloc blocks released
 * with drev_free. No C++ exception ever crosses this interface. */
#ifndef DREV_H_INCLUDED
#define DREV_H_INCLUDED

#include <gmp.h>
#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Separate structure types let the compiler reject a term passed where a type is expected, which
// plain void pointers would not. Copying a handle copies just the pointer, so both copies name the
// same object.
typedef struct drev_config { void *impl; } drev_config;
typedef struct drev_env { void *impl; } drev_env;
typedef struct drev_term { void *impl; } drev_term;
typedef struct drev_decl { void *impl; } drev_decl;
typedef struct drev_type { void *impl; } drev_type;
typedef struct drev_model_iterator { void *impl; } drev_model_iterator;
typedef struct drev_bool_solver { void *impl; } drev_bool_solver;
typedef struct drev_proof_manager { void *impl; } drev_proof_manager;
typedef struct drev_proof { void *impl; } drev_proof;

// C cannot compare structures with ==, so these tests look at the pointer inside. The argument is
// evaluated once, which allows a call to be tested directly, as in
// DREV_ERROR_TERM(drev_make_true(e)).
#define DREV_ERROR_CONFIG(c) ((c).impl == NULL)
#define DREV_ERROR_ENV(e) ((e).impl == NULL)
#define DREV_ERROR_TERM(t) ((t).impl == NULL)
#define DREV_ERROR_DECL(d) ((d).impl == NULL)
#define DREV_ERROR_TYPE(t) ((t).impl == NULL)
#define DREV_ERROR_MODEL_ITERATOR(i) ((i).impl == NULL)
#define DREV_ERROR_BOOL_SOLVER(s) ((s).impl == NULL)
#define DREV_ERROR_PROOF_MANAGER(m) ((m).impl == NULL)
#define DREV_ERROR_PROOF(p) ((p).impl == NULL)

// Compare answers with the named values. DREV_UNKNOWN is not zero, so a plain "if (drev_solve(e))"
// would take an unknown answer for sat, while DREV_UNSAT is 0, the value other functions return
// for success.
typedef int drev_result;
#define DREV_SAT 1
#define DREV_UNSAT 0
#define DREV_UNKNOWN -1

/* ---- configurations and environments ---- */
drev_config drev_create_config(void);
drev_config drev_create_default_config(const char *logic);
drev_config drev_parse_config_file(FILE *f);
drev_config drev_parse_config_string(const char *text);
// Values are passed as text, numbers and flags included. Options belong on the configuration
// before drev_create_env is called with it.
int drev_set_option(drev_config cfg, const char *key, const char *value);
// The traced programs call this directly after drev_create_env and go on using the environment, so
// the configuration is not needed past that point.
void drev_destroy_config(drev_config cfg);
drev_env drev_create_env(drev_config cfg);
// The new environment shares its term manager with the sibling. While both exist, drev_gc_env
// refuses to run on them.
drev_env drev_create_shared_env(drev_config cfg, drev_env sibling);
void drev_destroy_env(drev_env e);
int drev_reset_env(drev_env e);
// The next failure on the same environment replaces the message, so copy the text if it is needed
// longer.
const char *drev_last_error_message(drev_env e);
// Returned arrays are one block each, so a single call releases an array of strings together with
// its strings; do not free the entries one by one.
void drev_free(void *p);

/* ---- types and declarations ---- */
drev_type drev_get_bool_type(drev_env e);
drev_type drev_get_rational_type(drev_env e);
drev_type drev_get_integer_type(drev_env e);
int drev_is_bool_type(drev_env e, drev_type t);
int drev_is_rational_type(drev_env e, drev_type t);
int drev_is_integer_type(drev_env e, drev_type t);
// Handles have no == in C, so this is the way to compare two types.
int drev_type_equals(drev_type t1, drev_type t2);
drev_type drev_get_bv_type(drev_env e, size_t width);
// The width comes back through the pointer, which spares a second query. The array and
// floating-point tests below return their components in the same manner.
int drev_is_bv_type(drev_env e, drev_type t, size_t *width);
// The component types must exist first: an array of arrays is built from the inside out.
drev_type drev_get_array_type(drev_env e, drev_type index, drev_type element);
int drev_is_array_type(drev_env e, drev_type t, drev_type *index, drev_type *element);
drev_type drev_get_fp_type(drev_env e, size_t exp_width, size_t mant_width);
int drev_is_fp_type(drev_env e, drev_type t, size_t *exp_width, size_t *mant_width);
drev_type drev_get_fp_roundingmode_type(drev_env e);
int drev_is_fp_roundingmode_type(drev_env e, drev_type t);
drev_type drev_get_simple_type(drev_env e, const char *name);
// The array holds the n argument types; the result type is separate and not counted. The array
// stays the caller's, and the traced programs free it before they build the next function type.
drev_type drev_get_function_type(drev_env e, drev_type *args, size_t n, drev_type result);
// Serves for constants too: declared with a plain type, the symbol is used with
// drev_make_constant, and with a function type it is applied to arguments.
drev_decl drev_declare_function(drev_env e, const char *name, drev_type t);
drev_decl drev_find_decl(drev_env e, const char *name);
size_t drev_decl_id(drev_decl d);
size_t drev_decl_get_arity(drev_decl d);
drev_type drev_decl_get_arg_type(drev_decl d, size_t i);
drev_type drev_decl_get_return_type(drev_decl d);
int drev_decl_get_tag(drev_env e, drev_decl d);

/* ---- term construction ---- */
drev_term drev_make_true(drev_env e);
drev_term drev_make_false(drev_env e);
drev_term drev_make_not(drev_env e, drev_term t);
// Takes exactly two operands. A longer conjunction is built by starting from drev_make_true and
// adding one operand at a time.
drev_term drev_make_and(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_or(drev_env e, drev_term t1, drev_term t2);
// Equality between Booleans; the traced programs use this for Boolean operands and drev_make_equal
// for others.
drev_term drev_make_iff(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_equal(drev_env e, drev_term t1, drev_term t2);
// The one arithmetic comparison constructor here. The others are written with it: x >= y is y <=
// x, and x < y is the negation of y <= x.
drev_term drev_make_leq(drev_env e, drev_term t1, drev_term t2);
// There is no constructor for subtraction; x - y is x plus the product of y and minus one.
drev_term drev_make_plus(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_times(drev_env e, drev_term t1, drev_term t2);
// Rounds towards minus infinity, so -1.5 gives -2, not -1.
drev_term drev_make_floor(drev_env e, drev_term t);
drev_term drev_make_term_ite(drev_env e, drev_term c, drev_term t, drev_term el);
// For declarations without arguments. Those with arguments go through drev_make_function.
drev_term drev_make_constant(drev_env e, drev_decl d);
drev_term drev_make_array_read(drev_env e, drev_term a, drev_term i);
// The result is a new array term that differs from a at index i; the term a itself does not
// change.
drev_term drev_make_array_write(drev_env e, drev_term a, drev_term i, drev_term v);
// Here t is the type of the whole array, not of its elements, since v alone does not tell the
// index type.
drev_term drev_make_array_const(drev_env e, drev_type t, drev_term v);
drev_term drev_make_bv_concat(drev_env e, drev_term t1, drev_term t2);
// Both bounds are included and the higher comes first, so msb 7 and lsb 4 give a result of 4 bits.
drev_term drev_make_bv_extract(drev_env e, size_t msb, size_t lsb, drev_term t);
drev_term drev_make_bv_or(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_xor(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_and(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_not(drev_env e, drev_term t);
drev_term drev_make_bv_lshl(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_lshr(drev_env e, drev_term t1, drev_term t2);
// Fills with copies of the sign bit, where the logical shift fills with zeros: 1000 shifted by one
// gives 1100 here and 0100 with drev_make_bv_lshr.
drev_term drev_make_bv_ashr(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_add(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_sub(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_neg(drev_env e, drev_term t);
drev_term drev_make_bv_mul(drev_env e, drev_term t1, drev_term t2);
// Bit-vectors have no sign of their own; the operator decides how the bits are read. For 1110
// divided by 2, the unsigned division takes 14 and gives 0111, the signed one takes -2 and gives
// 1111.
drev_term drev_make_bv_udiv(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_urem(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_sdiv(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_srem(drev_env e, drev_term t1, drev_term t2);
// Signed and unsigned comparisons can disagree on the same bits: 1111 is greater than 0001 as
// unsigned, but less when read as signed.
drev_term drev_make_bv_ult(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_uleq(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_slt(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_bv_sleq(drev_env e, drev_term t1, drev_term t2);
// The result is a bit-vector of width 1, not a Boolean, so it can be used in other bit-vector
// terms but not asserted directly.
drev_term drev_make_bv_comp(drev_env e, drev_term t1, drev_term t2);
// The amount is a fixed number, not a term. To shift by a computed amount, use the shift
// constructors, which take a term.
drev_term drev_make_bv_rol(drev_env e, size_t amount, drev_term t);
drev_term drev_make_bv_ror(drev_env e, size_t amount, drev_term t);
// The amount is the number of bits added, not the final width: an 8-bit term extended by 4 has 12
// bits.
drev_term drev_make_bv_zext(drev_env e, size_t amount, drev_term t);
drev_term drev_make_bv_sext(drev_env e, size_t amount, drev_term t);
// Unsigned reading: 1111 becomes 15, while drev_make_int_from_sbv gives -1 for the same bits.
drev_term drev_make_int_from_ubv(drev_env e, drev_term t);
drev_term drev_make_int_from_sbv(drev_env e, drev_term t);
drev_term drev_make_int_to_bv(drev_env e, size_t width, drev_term t);
// Floating-point comparison, which differs from drev_make_equal: NaN is not equal to itself, and
// plus zero equals minus zero.
drev_term drev_make_fp_equal(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_fp_lt(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_fp_leq(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_fp_neg(drev_env e, drev_term t);
// The rounding mode is itself a term and comes before the operands. Operations that give a rounded
// result take one; negation and remainder do not.
drev_term drev_make_fp_add(drev_env e, drev_term rm, drev_term t1, drev_term t2);
drev_term drev_make_fp_sub(drev_env e, drev_term rm, drev_term t1, drev_term t2);
drev_term drev_make_fp_mul(drev_env e, drev_term rm, drev_term t1, drev_term t2);
drev_term drev_make_fp_div(drev_env e, drev_term rm, drev_term t1, drev_term t2);
drev_term drev_make_fp_sqrt(drev_env e, drev_term rm, drev_term t);
drev_term drev_make_fp_rem(drev_env e, drev_term t1, drev_term t2);
drev_term drev_make_fp_to_real(drev_env e, drev_term t);
// The product of t1 and t2 plus t3, rounded once at the end. A separate multiplication and
// addition round twice and can give another value.
drev_term drev_make_fp_fma(drev_env e, drev_term rm, drev_term t1, drev_term t2, drev_term t3);
// The widths describe the target format; the source format is known from the term t.
drev_term drev_make_fp_cast(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t);
// The rounding mode settles fractions: 2.5 becomes 2 when rounding to even and 3 when rounding
// towards plus infinity.
drev_term drev_make_fp_to_bv(drev_env e, size_t width, drev_term rm, drev_term t);
// the unsigned conversion (fp.to_ubv), which the SMT-LIB reader makes too
drev_term drev_make_fp_to_ubv(drev_env e, size_t width, drev_term rm, drev_term t);
drev_term drev_make_fp_from_ubv(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t);
drev_term drev_make_fp_from_sbv(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t);
// a real term rounded to the format in the rounding mode rm (to_fp of a Real)
drev_term drev_make_fp_from_real(drev_env e, size_t exp_w, size_t mant_w, drev_term rm, drev_term t);
// Takes the bits as they stand as a floating-point value, so no rounding mode is needed. The
// conversions above keep the numeric value instead and may have to round.
drev_term drev_make_fp_from_ieeebv(drev_env e, size_t exp_w, size_t mant_w, drev_term t);
drev_term drev_make_fp_as_ieeebv(drev_env e, drev_term t);
drev_term drev_make_fp_isnan(drev_env e, drev_term t);
drev_term drev_make_fp_isinf(drev_env e, drev_term t);
drev_term drev_make_fp_iszero(drev_env e, drev_term t);
drev_term drev_make_fp_issubnormal(drev_env e, drev_term t);
// The format must be given because each floating-point format is a type of its own, with its own
// NaN and infinities.
drev_term drev_make_fp_nan(drev_env e, size_t exp_w, size_t mant_w);
drev_term drev_make_fp_minus_inf(drev_env e, size_t exp_w, size_t mant_w);
drev_term drev_make_fp_plus_inf(drev_env e, size_t exp_w, size_t mant_w);
drev_term drev_make_fp_roundingmode_even(drev_env e);
drev_term drev_make_fp_roundingmode_zero(drev_env e);
drev_term drev_make_fp_roundingmode_plus_inf(drev_env e);
drev_term drev_make_fp_roundingmode_minus_inf(drev_env e);
// The destination comes first and the source environment last. Both are drev_env, so the compiler
// does not notice when they are swapped.
drev_term drev_copy_term(drev_env dest, drev_term t, drev_env src);

/* ---- numerals, applications, modular congruences ---- */
drev_term drev_make_number(drev_env e, const char *text);
// The base says how the digits are read: the text "10" is two in base 2, ten in base 10 and
// sixteen in base 16. The width is given separately, as the text does not determine it.
drev_term drev_make_bv_number(drev_env e, const char *text, size_t width, int base);
// The text is a number that may have no exact binary form, such as one tenth, so a rounding mode
// is needed. The next function takes the bits of the value instead and needs none.
drev_term drev_make_fp_rat_number(drev_env e, const char *text, size_t exp_w, size_t mant_w, drev_term rm);
drev_term drev_make_fp_bits_number(drev_env e, const char *text, size_t exp_w, size_t mant_w);
// States that t1 and t2 leave the same remainder, as 17 and 5 do for modulus 12. The modulus is
// any GMP integer, and the traced programs reuse one variable for all of these calls.
drev_term drev_make_int_modular_congruence(drev_env e, mpz_t modulus, drev_term t1, drev_term t2);
drev_term drev_make_term(drev_env e, drev_decl d, drev_term *args);
// No count is passed: the array must hold as many terms as the declaration has arguments. The
// traced programs free it before the next application, so it stays the caller's.
drev_term drev_make_function(drev_env e, drev_decl d, drev_term *args);
// The value is an exact fraction, so one third comes back without loss. As usual with GMP, out
// must have been set up with mpq_init.
int drev_term_to_number(drev_env e, drev_term t, mpq_t out);
int drev_term_is_number(drev_env e, drev_term t);
int drev_term_is_int_modular_congruence(drev_env e, drev_term t, mpz_t modulus);

/* ---- term inspection ---- */
size_t drev_term_id(drev_term t);
size_t drev_term_arity(drev_term t);
drev_term drev_term_get_arg(drev_term t, size_t i);
drev_decl drev_term_get_decl(drev_term t);
drev_type drev_term_get_type(drev_term t);
int drev_term_is_true(drev_env e, drev_term t);
int drev_term_is_false(drev_env e, drev_term t);
int drev_term_is_and(drev_env e, drev_term t);
int drev_term_is_or(drev_env e, drev_term t);
int drev_term_is_not(drev_env e, drev_term t);
int drev_term_is_iff(drev_env e, drev_term t);
int drev_term_is_leq(drev_env e, drev_term t);
int drev_term_is_plus(drev_env e, drev_term t);
int drev_term_is_times(drev_env e, drev_term t);
int drev_term_is_floor(drev_env e, drev_term t);
int drev_term_is_equal(drev_env e, drev_term t);
int drev_term_is_atom(drev_env e, drev_term t);
int drev_term_is_constant(drev_env e, drev_term t);
int drev_term_is_boolean_constant(drev_env e, drev_term t);
int drev_term_is_uf(drev_env e, drev_term t);
int drev_term_is_term_ite(drev_env e, drev_term t);
int drev_term_is_array_read(drev_env e, drev_term t);
int drev_term_is_array_write(drev_env e, drev_term t);
int drev_term_is_array_const(drev_env e, drev_term t);
int drev_term_is_bv_concat(drev_env e, drev_term t);
// The bounds are parameters of the operator, not arguments of the term, so they come back through
// the pointers. The same holds for the amounts of rotations and extensions.
int drev_term_is_bv_extract(drev_env e, drev_term t, size_t *msb, size_t *lsb);
int drev_term_is_bv_or(drev_env e, drev_term t);
int drev_term_is_bv_xor(drev_env e, drev_term t);
int drev_term_is_bv_and(drev_env e, drev_term t);
int drev_term_is_bv_not(drev_env e, drev_term t);
int drev_term_is_bv_add(drev_env e, drev_term t);
int drev_term_is_bv_sub(drev_env e, drev_term t);
int drev_term_is_bv_mul(drev_env e, drev_term t);
int drev_term_is_bv_neg(drev_env e, drev_term t);
int drev_term_is_bv_udiv(drev_env e, drev_term t);
int drev_term_is_bv_urem(drev_env e, drev_term t);
int drev_term_is_bv_sdiv(drev_env e, drev_term t);
int drev_term_is_bv_srem(drev_env e, drev_term t);
int drev_term_is_bv_ult(drev_env e, drev_term t);
int drev_term_is_bv_uleq(drev_env e, drev_term t);
int drev_term_is_bv_slt(drev_env e, drev_term t);
int drev_term_is_bv_sleq(drev_env e, drev_term t);
int drev_term_is_bv_lshl(drev_env e, drev_term t);
int drev_term_is_bv_lshr(drev_env e, drev_term t);
int drev_term_is_bv_ashr(drev_env e, drev_term t);
int drev_term_is_bv_comp(drev_env e, drev_term t);
int drev_term_is_bv_rol(drev_env e, drev_term t, size_t *amount);
int drev_term_is_bv_ror(drev_env e, drev_term t, size_t *amount);
int drev_term_is_bv_zext(drev_env e, drev_term t, size_t *amount);
int drev_term_is_bv_sext(drev_env e, drev_term t, size_t *amount);
int drev_term_is_int_from_ubv(drev_env e, drev_term t);
int drev_term_is_int_from_sbv(drev_env e, drev_term t);
// Reports no width. Read it from the result instead, with drev_term_get_type and drev_is_bv_type.
int drev_term_is_int_to_bv(drev_env e, drev_term t);
int drev_term_is_fp_equal(drev_env e, drev_term t);
int drev_term_is_fp_lt(drev_env e, drev_term t);
int drev_term_is_fp_leq(drev_env e, drev_term t);
int drev_term_is_fp_neg(drev_env e, drev_term t);
int drev_term_is_fp_add(drev_env e, drev_term t);
int drev_term_is_fp_sub(drev_env e, drev_term t);
int drev_term_is_fp_mul(drev_env e, drev_term t);
int drev_term_is_fp_div(drev_env e, drev_term t);
// The target format can be read from the type of the term with drev_is_fp_type.
int drev_term_is_fp_cast(drev_env e, drev_term t);
int drev_term_is_fp_to_bv(drev_env e, drev_term t);
int drev_term_is_fp_to_ubv(drev_env e, drev_term t);
int drev_term_is_fp_from_ubv(drev_env e, drev_term t);
int drev_term_is_fp_from_sbv(drev_env e, drev_term t);
int drev_term_is_fp_from_ieeebv(drev_env e, drev_term t);
int drev_term_is_fp_as_ieeebv(drev_env e, drev_term t);
int drev_term_is_fp_isnan(drev_env e, drev_term t);
int drev_term_is_fp_isinf(drev_env e, drev_term t);
int drev_term_is_fp_iszero(drev_env e, drev_term t);
int drev_term_is_fp_issubnormal(drev_env e, drev_term t);
int drev_term_is_fp_roundingmode_even(drev_env e, drev_term t);
int drev_term_is_fp_roundingmode_zero(drev_env e, drev_term t);
int drev_term_is_fp_roundingmode_plus_inf(drev_env e, drev_term t);
int drev_term_is_fp_roundingmode_minus_inf(drev_env e, drev_term t);

/* ---- assertions, backtrack points, solving, models ---- */
int drev_assert_formula(drev_env e, drev_term f);
int drev_push_backtrack_point(drev_env e);
// Takes back the assertions made since the last backtrack point. A model iterator whose model is
// dropped by this reports the end.
int drev_pop_backtrack_point(drev_env e);
int drev_num_backtrack_points(drev_env e);
drev_result drev_solve(drev_env e);
// The assumptions hold for this check alone and are not asserted. When the answer is unsat,
// drev_get_unsat_assumptions tells which of them took part.
drev_result drev_solve_with_assumptions(drev_env e, drev_term *assumptions, size_t n);
int drev_add_preferred_for_branching(drev_env e, drev_term t);
int drev_clear_preferred_for_branching(drev_env e);
// Needs a model, so call it after a check that answered sat, and test the result with
// DREV_ERROR_TERM.
drev_term drev_get_model_value(drev_env e, drev_term t);
/* An iterator walks the model of the check after which it was created; once
 * a later check, pop or reset drops that model, the iterator reports the end
 * (has_next 0, next -1) instead of reading a destroyed model. */
drev_model_iterator drev_create_model_iterator(drev_env e);
int drev_model_iterator_has_next(drev_model_iterator it);
// Returns 0 when it has stored a pair, a term in t and its value in v. Check the result before
// using either, because the model can have been dropped meanwhile.
int drev_model_iterator_next(drev_model_iterator it, drev_term *t, drev_term *v);
// An iterator that has reached its end still has to be released.
void drev_destroy_model_iterator(drev_model_iterator it);
// Returns the number of the new group, which is zero or more, so 0 is a valid group here.
// Drev_set_itp_group returns 0 for success instead.
int drev_create_itp_group(drev_env e);
int drev_set_itp_group(drev_env e, int group);

/* ---- Boolean solver handle ---- */
drev_bool_solver drev_bool_solver_create(drev_env e);
void drev_bool_solver_destroy(drev_bool_solver s);
int drev_bool_solver_assert(drev_bool_solver s, drev_term f);
int drev_bool_solver_add_term(drev_bool_solver s, drev_term t);
int drev_bool_solver_push_assumption(drev_bool_solver s, drev_term t, int polarity);
int drev_bool_solver_pop_assumption(drev_bool_solver s, drev_term t);
int drev_bool_solver_clear_assumptions(drev_bool_solver s);
int drev_bool_solver_solve(drev_bool_solver s, drev_term *conflict);
int drev_bool_solver_next_conflict(drev_bool_solver s, void *unused, drev_term *conflict);
int drev_bool_solver_value(drev_bool_solver s, drev_term t);

/* ---- callbacks ---- */
typedef int (*drev_termination_callback)(void *user_data);
// The callback gets user_data back as its argument, so what it points to must live as long as the
// test is installed.
int drev_set_termination_test(drev_env e, drev_termination_callback cb, void *user_data);

// A plain void pointer, unlike the other handles, so the compiler accepts any object pointer in
// its place.
typedef void *drev_ext_dpll_worker;
typedef struct drev_ext_dpll_interface drev_ext_dpll_interface;
// A table of functions filled in by the engine. Each gets the table itself as self; an engine that
// makes this structure the first member of its own can cast the pointer back to reach its state.
struct drev_ext_dpll_interface {
    int (*new_var)(drev_ext_dpll_interface *self, int a, int b);
    int (*set_decision_var)(drev_ext_dpll_interface *self, int var, int flag);
    int (*set_frozen)(drev_ext_dpll_interface *self, int var, int flag);
    // No length is passed with the clause, so the array has to mark its own end. This holds for
    // the other literal arrays of the engine interface too.
    int (*add_clause)(drev_ext_dpll_interface *self, const int *clause, int ghost, int during_search);
    int (*solve)(drev_ext_dpll_interface *self, const int *assumptions, const int **conflict);
    int (*model_value)(drev_ext_dpll_interface *self, int var);
    int (*enqueue_assignment)(drev_ext_dpll_interface *self, int lit);
    int (*remove_clauses_containing)(drev_ext_dpll_interface *self, int var);
    int (*reset)(drev_ext_dpll_interface *self);
    // Hands the engine the worker that the drev_external_dpll functions below take as their first
    // argument.
    int (*set_callback)(drev_ext_dpll_interface *self, drev_ext_dpll_worker worker);
};
// The table's functions are called with this pointer, so the table must stay alive while the
// environment can still use the engine.
int drev_set_external_dpll_engine(drev_env e, drev_ext_dpll_interface *ext);
// From here on the calls run the other way: the engine calls these functions to report its steps
// to the solver.
int drev_external_dpll_new_level(drev_ext_dpll_worker w);
int drev_external_dpll_backtrack(drev_ext_dpll_worker w, int level);
int drev_external_dpll_assign(drev_ext_dpll_worker w, int lit);
int drev_external_dpll_propagate(drev_ext_dpll_worker w, int *status, int **lits);
int drev_external_dpll_explain(drev_ext_dpll_worker w, int lit, int **lits);
int drev_external_dpll_model_check(drev_ext_dpll_worker w, int *status, int **lits);

// The values a visit callback returns to steer the walk. Going on is 0, so a callback that has
// nothing to decide can simply return 0.
#define DREV_VISIT_PROCESS 0
#define DREV_VISIT_SKIP 1
#define DREV_VISIT_ABORT 2
// The preorder flag tells the visit before a term's arguments from the one after them.
typedef int (*drev_visit_term_callback)(drev_env e, drev_term t, int preorder, void *user_data);
int drev_visit_term(drev_env e, drev_term t, drev_visit_term_callback cb, void *user_data);

/* ---- existential elimination, AIG simplification, subprocesses ---- */
typedef struct drev_exist_elim_options {
    // The options are passed by value and have no defaults in C, so set all three fields before
    // the call.
    int toplevel_propagation;
    int boolean_simplifications;
    int remove_redundant_constraints;
} drev_exist_elim_options;
#define DREV_EXIST_ELIM_ALLSMT 0
#define DREV_EXIST_ELIM_ENUM 1
drev_term drev_exist_elim(drev_env e, drev_term f, drev_term *vars, size_t n, int algorithm,
                          drev_exist_elim_options options);
drev_term drev_aig_simplify_ext(drev_env e, drev_term f);
drev_term drev_aig_simplify(drev_env e, drev_term f);

// The flags are bits to be combined with |, not descriptor numbers: the bit is 1 shifted left by
// the descriptor, so stdin (0) is 1, stdout (1) is 2 and stderr (2) is 4. Input and output
// together are 3.
#define DREV_SUBPROCESS_STDIN 1
#define DREV_SUBPROCESS_STDOUT 2
#define DREV_SUBPROCESS_STDERR 4
typedef int (*drev_subprocess_callback)(int stdin_fd, int stdout_fd, int stderr_fd, void *user_data);
/* Runs the program with the argument vector (the environment vector, or the
 * caller's environment when it is null), its standard streams connected to
 * pipes as the flags say, and calls the callback with the parent's ends (-1
 * for a stream not requested). Returns the callback's result when it is not
 * zero, otherwise the program's exit code (128 + the signal number when a
 * signal ended it), or -1 when a pipe or the process cannot be made. */
int drev_subprocess_communicate(const char *path, char **argv, drev_subprocess_callback cb, void *user_data,
                                int flags, char **envp);
// The mode must fit the direction of the pipe: write to the child's standard input, read from its
// output and error streams.
FILE *drev_subprocess_open(int fd, const char *mode);
int drev_subprocess_fileno(FILE *f);
// A child that reads its input to the end goes on waiting until the parent's end is closed. If a
// FILE was opened on the descriptor, close that instead, or text still in its buffer is lost.
int drev_subprocess_close(int fd);

/* ---- proofs ---- */
drev_proof_manager drev_get_proof_manager(drev_env e);
void drev_destroy_proof_manager(drev_proof_manager m);
drev_proof drev_get_proof(drev_proof_manager m);
size_t drev_proof_id(drev_proof p);
// A child of a proof step can be a term instead of another step. Test this before calling
// drev_proof_get_term.
int drev_proof_is_term(drev_proof p);
drev_term drev_proof_get_term(drev_proof p);
const char *drev_proof_get_name(drev_proof p);
size_t drev_proof_get_arity(drev_proof p);
drev_proof drev_proof_get_child(drev_proof p, size_t i);

/* ---- all-SAT, diversification, interpolants, cores, formulas, clauses ---- */
typedef int (*drev_all_sat_model_callback)(drev_term *model, int size, void *user_data);
// Gets the model as an iterator, where the all-SAT callback gets an array of terms with its size.
typedef int (*drev_diversification_callback)(drev_model_iterator model, void *user_data);
typedef int (*drev_core_extractor_callback)(int *clauses, int *selection, size_t *size, void *user_data);
// Returns -1 on failure and 0 when there is no model, so a test for "not zero" would count a
// failure as sat. The traced callback returns 1 after each model.
int drev_all_sat(drev_env e, drev_term *important, size_t n, drev_all_sat_model_callback cb, void *user_data);
int drev_diversify(drev_env e, drev_term *diversifiers, size_t n, drev_diversification_callback cb,
                   void *user_data);
// The listed groups form the A side, the remaining ones the B side. The result follows from A and
// contradicts B: for x <= 2 against x >= 5, the formula x <= 3 would do. It calls for a preceding
// unsat answer.
drev_term drev_get_interpolant(drev_env e, int *groups, size_t n);
// Stores the number of terms in n and returns the array, to be released with drev_free. The terms
// in it are handles and need no release of their own.
drev_term *drev_get_unsat_assumptions(drev_env e, size_t *n);
// The core consists of asserted formulas, while the function above returns assumptions given to
// the check.
drev_term *drev_get_unsat_core(drev_env e, size_t *n);
drev_term *drev_get_unsat_core_with_extractor(drev_env e, size_t *n, drev_core_extractor_callback cb,
                                              void *user_data);
drev_term *drev_get_asserted_formulas(drev_env e, size_t *n);
drev_term *drev_get_dpll_clauses(drev_env e, size_t *n);

/* ---- reading SMT-LIB ---- */
drev_term drev_read_smtlib2_file(drev_env e, FILE *f);
drev_term drev_read_smtlib2_string(drev_env e, const char *text);
drev_term drev_read_smtlib1_file(drev_env e, FILE *f);
drev_term drev_read_smtlib1_string(drev_env e, const char *text);
drev_term drev_parse_term_string(drev_env e, const char *text);
// The terms and the annotations are two separate blocks, each to be released with drev_free. The
// return value carries just the status.
int drev_read_named_smtlib2_file(drev_env e, FILE *f, size_t *n, drev_term **terms, char ***annotations);
int drev_read_named_smtlib2_string(drev_env e, const char *text, size_t *n, drev_term **terms,
                                   char ***annotations);
// The names come before the terms here, the reverse of the order of terms and annotations above.
int drev_read_smtlib2_assertions_file(drev_env e, FILE *f, size_t *n, char ***names, drev_term **terms);
int drev_read_smtlib2_assertions_string(drev_env e, const char *text, size_t *n, char ***names,
                                        drev_term **terms);

/* ---- writing SMT-LIB ---- */
int drev_write_smtlib2_term_file(drev_env e, drev_term t, FILE *f);
int drev_write_smtlib2_term_file_ext(drev_env e, drev_term t, const char *logic, int use_defines, FILE *f);
int drev_write_smtlib1_term_file(drev_env e, drev_term t, FILE *f);
// The text is a new block for the caller to release with drev_free; the file variants leave
// nothing to release.
char *drev_smtlib2_term_string(drev_env e, drev_term t);
char *drev_smtlib2_term_string_ext(drev_env e, drev_term t, const char *logic, int use_defines);
char *drev_smtlib1_term_string_unnamed(drev_env e, drev_term t);
char *drev_smtlib2_term_text(drev_env e, drev_term t);
int drev_write_smtlib2_script_file(drev_env e, size_t n, drev_term *terms, char **annotations, FILE *f);
char *drev_smtlib2_script_string(drev_env e, size_t n, drev_term *terms, char **annotations);
// Names and terms are parallel arrays of n entries: names[i] belongs to terms[i].
int drev_write_named_smtlib2_script_file(drev_env e, size_t n, char **names, drev_term *terms, FILE *f);
char *drev_named_smtlib2_script_string(drev_env e, size_t n, char **names, drev_term *terms);

/* ---- text, version, statistics, garbage collection ---- */
char *drev_term_repr(drev_term t);
// The name is a copy for the caller to release, also when it is just compared or printed.
char *drev_decl_get_name(drev_decl d);
char *drev_decl_repr(drev_decl d);
char *drev_type_repr(drev_type t);
// Needs no environment, yet the text still has to be released with drev_free.
char *drev_get_version(void);
char *drev_get_search_stats(drev_env e);
/* Garbage collection: every term of the environment's term manager that is
 * neither listed in `keep` nor needed by the environment's own assertions is
 * discarded, so every term handle the caller holds but did not list becomes
 * invalid. Refused (-1) while another environment shares the term manager:
 * its terms would be discarded under it. */
int drev_gc_env(drev_env e, drev_term *keep, size_t n);

#ifdef __cplusplus
}
#endif

#endif /* DREV_H_INCLUDED */
