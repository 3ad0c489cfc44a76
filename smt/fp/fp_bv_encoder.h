// Floating point as bit-vectors: the encoder turns every floating-point and
// rounding-mode term into a bit-vector term of the same manager, and every
// atom over them into a Boolean term over bit-vectors, so that the
// bit-vector solver decides the problem bit-exactly.
//
// Layout of an encoding. A value of FP(e, m) is its IEEE interchange
// pattern, e + m + 1 bits: the stored significand in bits 0..m-1, the
// exponent field in bits m..m+e-1, the sign in bit e+m. There is one NaN
// pattern (sign 1, exponent all ones, significand 1), so bitwise equality of
// two encodings is equality of the values they stand for. A rounding mode is
// a code of kRoundingBits bits (the codes below, those of the term
// manager's rounding-mode constants); the sort has five values, so a
// rounding-mode variable ranges over the five codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "smt/bv/fp_to_bv_circuit.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/exception.h"

namespace drev::fp {

enum RoundingCode : unsigned { RM_RNE = 0, RM_RTZ = 1, RM_RTP = 2, RM_RTN = 3, RM_RNA = 4 };
// the bit-vector side's width of a rounding-mode code, which the two sides
// share through the floating-point/bit-vector combination
constexpr uint64_t kRoundingBits = bv::kRoundingModeBits;

// How the encoder handles a term, decided from the term's head alone.
enum class FpTermKind {
    NONE,        // no floating point in the head: rebuilt over encoded arguments
    VARIABLE,    // a declared floating-point or rounding-mode constant
    NUMERAL,     // a floating-point numeral or a rounding-mode constant
    OPERATION,   // an operator with a circuit
    ITE,         // an if-then-else of floating-point or rounding-mode type
    UNSUPPORTED, // floating point the encoder has no circuit for
};
FpTermKind classify_fp_term(const TermManager &tm, const Term *t);
// A bit-vector term that the encoder, while sharing with the bit-vector
// solver, leaves to that solver: any but a numeral or a conversion of
// floating point into bit-vectors.
bool is_shared_bv_leaf(const TermManager &tm, const Term *t);
// True when the term's type, or the type of one of its arguments, is a
// floating-point or rounding-mode type (or contains one).
bool has_fp_sort(const TermManager &tm, const Term *t);

class FpBvEncoder {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    explicit FpBvEncoder(TermManager &tm);

    // The encoding of t (see the file comment); a term without floating
    // point comes back as it is. Throws `error` on an unsupported term.
    const Term *encode(const Term *t);
    // The encoding already made for t, or null: a lookup that, unlike
    // encode, makes no stand-ins and no side constraints.
    const Term *find_encoding(const Term *t) const
    {
        auto it = cache_.find(t);
        return it == cache_.end() ? nullptr : it->second;
    }
    // Backtrack points: a pop forgets the encodings made since the matching
    // push, so that terms met again get their stand-ins and side
    // constraints anew at the level they are met at.
    void push();
    void pop();

    // The constraints the encodings made since the last call rest on
    // (ranges of rounding-mode variables, consistency of conversions whose
    // value the standard leaves open); the caller asserts them with the
    // encodings. False when there are none.
    bool take_side_constraints(std::vector<const Term *> &out);
    // The variables given a bit-vector stand-in since the last call, each
    // with its stand-in.
    bool take_new_variables(std::vector<std::pair<const Term *, const Term *>> &out);

    // Sharing with the bit-vector solver. While on, a bit-vector term below
    // a floating-point operator (the operand of a conversion from
    // bit-vectors), other than a numeral or a conversion of floating point
    // into bit-vectors, is not encoded: it gets a fresh bit-vector variable
    // of its width, and the term with that variable waits in a list for the
    // solver, which ties the variable's bits to the bit-vector solver's bits
    // of the term. The bit-vector solver alone decides the term.
    void set_share_bit_vectors(bool on) { share_bv_ = on; }
    // The value a model gives a conversion into bit-vectors over numerals
    // (the form a definition of an eliminated variable takes once its
    // arguments have values) whose result the standard leaves open: the
    // open value of an encoded conversion of the same kind whose arguments
    // have these values (`bv_value` answers the numeral of an encoding).
    // Null when no encoded conversion matches.
    const Term *open_conversion_value(const Term *t, const std::function<const Term *(const Term *)> &bv_value);
    // Hands each interface term the encoding made, with its encoding, to
    // `share` once; sharing may encode further terms, which are handed out
    // in later rounds.
    void share_interface_terms(const std::function<void(const Term *, const Term *)> &share);
    // The value a stand-in's bits give its variable, as a term over the
    // stand-in that folds to a numeral or a rounding-mode constant once the
    // stand-in has a value.
    const Term *decode(const Term *var, const Term *standin);

    // ---- circuits (public for the tests of the circuits) ----

    // The encoding of the rounding-mode constant with `code`.
    const Term *rounding_code(unsigned code);
    // The rounded value (-1)^sign * mant * 2^(exp - (width(mant) - 1)) in
    // FP(e, m), or NaN/infinity when the flags say so. exp is signed, mant
    // unsigned of any width; a zero mant gives the zero of `sign`.
    // `limit`, when not 0, bounds the leading zeros of a non-zero mant: the
    // normalisation then takes that many one-bit steps instead of a
    // logarithmic shifter.
    const Term *round_and_pack(const Term *rm, uint64_t e, uint64_t m, const Term *nan, const Term *inf,
                               const Term *sign, const Term *exp, const Term *mant, uint64_t limit = 0);

private:
    struct Unpacked {
        const Term *sign;     // Boolean
        const Term *exp;      // unbiased, signed, e+2 bits (emin for zeros and subnormals)
        const Term *mant;     // m+1 bits, hidden bit on top
        const Term *nan, *inf, *zero; // Boolean
    };

    const Term *encode_one(const Term *t, const std::vector<const Term *> &args);
    const Term *encode_variable(const Term *t);
    const Term *encode_numeral(const Term *t);
    const Term *encode_operation(const Term *t, const std::vector<const Term *> &a);

    // operations (fp_bv_arith.cpp)
    const Term *compare(int mode, uint64_t e, uint64_t m, const Term *a, const Term *b);
    const Term *classify(SymbolTag tag, uint64_t e, uint64_t m, const Term *x);
    const Term *negate(uint64_t e, uint64_t m, const Term *x);
    const Term *add_sub(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y, bool subtract);
    // the rounded sum (difference when `unlike`) of significands mb and ms
    // of one width whose top bits weigh 2^eb and 2^es, eb >= es, of the
    // sign sb of the larger (which has its leading one wherever eb > es);
    // `inf` is an infinite result of inf_sign
    const Term *add_aligned(uint64_t e, uint64_t m, const Term *rm, const Term *nan, const Term *inf,
                            const Term *inf_sign, const Term *unlike, const Term *eb, const Term *es, const Term *mb,
                            const Term *ms, const Term *sb);
    const Term *multiply(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y);
    const Term *divide(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y);
    const Term *square_root(uint64_t e, uint64_t m, const Term *rm, const Term *x);
    const Term *fused_multiply_add(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y,
                                   const Term *z);
    const Term *remainder(uint64_t e, uint64_t m, const Term *x, const Term *y);
    const Term *cast(uint64_t e1, uint64_t m1, uint64_t e2, uint64_t m2, const Term *rm, const Term *x);
    const Term *from_bv(uint64_t w, uint64_t e, uint64_t m, const Term *rm, const Term *x, bool is_signed);
    const Term *from_ieee_bits(uint64_t e, uint64_t m, const Term *x);
    // a conversion to a signed or unsigned integer of w bits; open (a fresh
    // value, the same for equal arguments) where the result is unspecified
    const Term *to_bv(const Term *t, uint64_t e, uint64_t m, uint64_t w, const Term *rm, const Term *x, bool is_signed);
    // the real value, a sum over the exponent fields of the integer
    // significand times a constant; open (as to_bv) for NaN and the
    // infinities
    const Term *to_real(const Term *t, uint64_t e, uint64_t m, const Term *x);
    // the real r rounded under rm, from comparisons of |r| with the
    // format's values
    const Term *from_real(uint64_t e, uint64_t m, const Term *rm, const Term *r);
    // f(2^(E - bias - m)) for x's exponent field E, as a term
    const Term *per_field(uint64_t e, uint64_t m, const Term *x, const std::function<const Term *(const Number &)> &f);
    // a fresh value of the sort for the conversion t of (rm, x) where the
    // standard leaves it open, equal to that of every conversion with the
    // same symbol and arguments (rm null for a conversion without a mode)
    const Term *open_value(const Term *t, const Type *sort, const Term *rm, const Term *x, const Term *in_range);

    // unpacking and rounding (fp_bv_rounding.cpp)
    Unpacked unpack(uint64_t e, uint64_t m, const Term *x);
    const Term *nan_bit(uint64_t e, uint64_t m, const Term *x);
    const Term *is_rounding(const Term *rm, unsigned code);
    // the increment of a truncated magnitude: last kept bit, round bit, sticky
    const Term *round_increment(const Term *rm, const Term *sign, const Term *last, const Term *round,
                                const Term *sticky);
    // shifts left until the top bit is set, lowering exp alike
    void normalize(const Term *&exp, const Term *&mant, uint64_t limit = 0);
    void normalized(uint64_t m, const Unpacked &u, const Term *&exp, const Term *&mant);
    // shifts right by amount (unsigned), the bits shifted out ORed into bit 0
    const Term *sticky_shift_right(const Term *x, const Term *amount);

    // bit-vector helpers
    uint64_t width(const Term *t) const;
    const Term *num(uint64_t w, int64_t v);
    const Term *num(uint64_t w, const Number &v);
    const Term *bit(const Term *b) { return tm_.make_term_ite(b, num(1, 1), num(1, 0)); }
    const Term *test(const Term *x, uint64_t i);
    const Term *ext(const Term *x, uint64_t i, uint64_t j) { return tm_.make_bv_extract(i, j, x); }
    const Term *zext(const Term *x, uint64_t k) { return k ? tm_.make_bv_zero_extend(k, x) : x; }
    const Term *sext(const Term *x, uint64_t k) { return k ? tm_.make_bv_sign_extend(k, x) : x; }
    // x resized to w bits: extended (by sign when is_signed) or cut
    const Term *resize(const Term *x, uint64_t w, bool is_signed);
    // min(x, w) in w' = width bits, for a shift amount x (unsigned)
    const Term *clamp_shift(const Term *x, uint64_t w);
    const Term *ite(const Term *c, const Term *a, const Term *b) { return tm_.make_term_ite(c, a, b); }
    const Term *band(const Term *a, const Term *b) { return tm_.make_and(a, b); }
    const Term *bor(const Term *a, const Term *b) { return tm_.make_or(a, b); }
    const Term *bnot(const Term *a) { return tm_.make_not(a); }
    const Term *eq(const Term *a, const Term *b) { return tm_.make_equal(a, b); }
    const Term *is_zero_bv(const Term *x) { return eq(x, num(width(x), 0)); }

    TermManager &tm_;
    std::unordered_map<const Term *, const Term *> cache_;
    // the cached terms in the order they were encoded, the conversions
    // recorded, and both positions at each push
    std::vector<const Term *> trail_;
    std::vector<const Symbol *> conversion_trail_;
    std::vector<std::pair<size_t, size_t>> marks_;
    std::vector<const Term *> side_;
    std::vector<std::pair<const Term *, const Term *>> new_vars_;
    // conversions to signed bit-vectors met so far, by symbol, each with the
    // encodings of its arguments and the fresh value taken where the
    // standard leaves the result open
    struct OpenConversion {
        const Term *rm, *x, *in_range, *open;
    };
    std::unordered_map<const Symbol *, std::vector<OpenConversion>> open_conversions_;
    uint64_t fresh_ = 0;
    bool share_bv_ = false;
    std::vector<std::pair<const Term *, const Term *>> interface_terms_;
};

} // namespace drev::fp
