// Integer functions on the values of bit-vector numerals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "smt/terms/term.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/number.h"

namespace drev {

// v when v >= 0, else v + 2^w: the unsigned encoding of v at width w.
Number bv_unsigned(const Number &v, uint64_t w);
// True when k < n.
bool number_greater(const Number &n, long k);

inline uint64_t word_and(uint64_t a, uint64_t b) { return a & b; }
inline uint64_t word_or(uint64_t a, uint64_t b) { return a | b; }
inline uint64_t word_xor(uint64_t a, uint64_t b) { return a ^ b; }

using WordOp = uint64_t (*)(uint64_t, uint64_t);
using GmpOp = void (*)(mpz_ptr, mpz_srcptr, mpz_srcptr);

// The bitwise combination of two integers: the word operation when both fit
// machine words, the GMP operation otherwise.
void apply_bitwise(const Number &a, const Number &b, WordOp word, GmpOp gmp, Number &out);
Number bv_and(const Number &a, const Number &b);
Number bv_or(const Number &a, const Number &b);
Number bv_xor(const Number &a, const Number &b);

// v * 2^k, exactly.
Number operator<<(const Number &v, std::size_t k);
// floor(v / 2^k).
Number operator>>(const Number &v, std::size_t k);

// v mod 2^w for v >= 0.
Number bv_truncate(const Number &v, uint64_t w);
// 2^w - 1.
Number bv_all_ones(uint64_t w);
// Bit i of a non-negative integer.
bool bv_bit(const Number &v, uint64_t i);

// Map from term (by identity) to a Number; absent terms read as 0.
using TermNumberMap = HashMap<const Term *, Number>;

} // namespace drev
