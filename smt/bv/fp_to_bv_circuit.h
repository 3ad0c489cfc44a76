// The conversion of a floating-point value to an integer bit-vector under a
// rounding mode, built from the IEEE interchange bits of the value by the
// gates of a word clausifier. Both clausifiers build it through a small gate
// adapter G (literal type G::Lit, constants, single-bit gates, and the word
// circuits of equality, unsigned less-than, addition, negation and the two
// barrel shifters), so the circuit is written once.
//
// Where the standard leaves the conversion open (NaN, the infinities, and
// values whose rounded integer does not fit in the result) the circuit gives
// fresh bits: it only fixes what the standard fixes. The floating-point
// solver defines the same term through the floating-point/bit-vector
// combination, its own open value there included; the two agree wherever
// this circuit is defined.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace drev::bv {

// A rounding-mode term is a code of this many bits: the term manager's five
// codes (0 to nearest with ties to even, 1 toward zero, 2 toward +infinity,
// 3 toward -infinity, 4 to nearest with ties away from zero), least
// significant bit first. The floating-point encoder uses the same codes and
// keeps a rounding-mode variable's code at most 4.
constexpr std::uint64_t kRoundingModeBits = 3;
constexpr unsigned kRoundingModeCodes = 5;

namespace fp_circuit {

inline std::uint64_t bit_length(std::uint64_t v)
{
    std::uint64_t n = 0;
    for (; v != 0; v >>= 1) {
        ++n;
    }
    return n;
}

// The width-bit two's-complement constant v.
template <class G>
std::vector<typename G::Lit> constant(G &g, std::uint64_t width, std::int64_t v)
{
    std::vector<typename G::Lit> c(width);
    for (std::uint64_t i = 0; i < width; ++i) {
        c[i] = (v >> std::min<std::uint64_t>(i, 63)) & 1 ? g.true_lit() : g.false_lit();
    }
    return c;
}

template <class G>
std::vector<typename G::Lit> power_of_two(G &g, std::uint64_t width, std::uint64_t p)
{
    std::vector<typename G::Lit> c(width, g.false_lit());
    c[p] = g.true_lit();
    return c;
}

// A shift amount cut to the width of the shifted word: a set bit above it
// sets every bit kept, which still shifts everything out (the barrel
// shifters need not read an amount wider than the word).
template <class G>
std::vector<typename G::Lit> amount(G &g, const std::vector<typename G::Lit> &s, std::size_t width)
{
    if (s.size() <= width) {
        return s;
    }
    typename G::Lit high = g.false_lit();
    for (std::size_t i = width; i < s.size(); ++i) {
        high = g.or_(high, s[i]);
    }
    std::vector<typename G::Lit> r(s.begin(), s.begin() + std::ptrdiff_t(width));
    for (auto &b : r) {
        b = g.or_(b, high);
    }
    return r;
}

} // namespace fp_circuit

// The code vector of a rounding-mode code; a code without a rounding mode
// leaves the entries at `none`.
template <class Lit>
std::vector<Lit> rounding_mode_code_bits(unsigned code, Lit t, Lit f, Lit none)
{
    std::vector<Lit> r(kRoundingModeBits, none);
    if (code < kRoundingModeCodes) {
        for (std::uint64_t i = 0; i < kRoundingModeBits; ++i) {
            r[i] = (code >> i) & 1 ? t : f;
        }
    }
    return r;
}

// x: the e + m + 1 bits of a value of FP(e, m) (significand field, exponent
// field, sign last); w: the result width; rm_code: the code of a constant
// rounding mode, or -1 when the mode is the code vector rm_bits.
template <class G>
std::vector<typename G::Lit> fp_to_bv_circuit(G &g, const std::vector<typename G::Lit> &x, std::uint64_t e,
                                              std::uint64_t m, std::uint64_t w, bool is_signed, int rm_code,
                                              const std::vector<typename G::Lit> *rm_bits)
{
    using Lit = typename G::Lit;
    using W = std::vector<Lit>;
    using fp_circuit::constant;
    const Lit T = g.true_lit(), F = g.false_lit();
    W result(w);
    // Formats beyond 62 exponent bits would overflow the bias; the
    // floating-point side's definition alone holds for them.
    if (e < 2 || e > 62 || m < 1 || w < 1 || x.size() != e + m + 1) {
        for (Lit &b : result) {
            b = g.fresh();
        }
        return result;
    }
    const W f(x.begin(), x.begin() + std::ptrdiff_t(m));
    const W ex(x.begin() + std::ptrdiff_t(m), x.begin() + std::ptrdiff_t(m + e));
    const Lit s = x[e + m];
    const Lit z = g.equal(ex, constant(g, e, 0));
    // NaN and the infinities have the exponent field all ones
    const Lit special = g.equal(ex, constant(g, e, -1));

    // The unbiased exponent E and the shift distance m - E in k bits, signed:
    // wide enough for every exponent, for m - E and for the width w, so that
    // no value wraps (a narrower distance sends tiny values through the
    // left shift). A zero exponent field stands for the exponent of the
    // smallest normal, so the field is read with its lowest bit set.
    const std::uint64_t k = std::max({e, fp_circuit::bit_length(m), fp_circuit::bit_length(w)}) + 2;
    const std::int64_t bias = (std::int64_t(1) << (e - 1)) - 1;
    W field = ex;
    field[0] = g.or_(ex[0], z);
    field.resize(k, F);
    const W E = g.add(field, constant(g, k, -bias));
    const Lit below_one = E[k - 1];
    const W d = g.add(constant(g, k, std::int64_t(m)), g.neg(E));
    const Lit left = d[k - 1]; // E > m: the significand moves up

    // The significand with its hidden bit (clear for zeros and subnormals) in
    // n bits: one more than the result, so that a rounded magnitude of
    // 2^w, and the most negative value's 2^(w-1), are still seen.
    const std::uint64_t n = std::max(m + 1, w + 1);
    W sig = f;
    sig.push_back(g.not_(z));
    sig.resize(n, F);
    using fp_circuit::amount;
    const W d_n = amount(g, d, n), d_up = amount(g, g.neg(d), n);
    const W down = g.shr(sig, d_n);
    const W up = g.shl(sig, d_up);
    const W back = g.shl(down, d_n);
    const Lit exact = g.equal(sig, back);
    const Lit inexact = g.and_(g.not_(left), g.not_(exact));

    // Half of the lowest kept weight against the dropped bits, in n + 1 bits.
    W dropped(n + 1, F);
    for (std::uint64_t i = 0; i < n; ++i) {
        dropped[i] = g.xor_(sig[i], back[i]);
    }
    const W weight = g.shl(constant(g, n + 1, 1), amount(g, d, n + 1));
    const W rest = g.add(weight, g.neg(dropped));
    const Lit above = g.ult(rest, dropped);
    const Lit tie = g.equal(rest, dropped);
    const Lit nearest_even = g.and_(inexact, g.ite(tie, down[0], above));
    const Lit nearest_away = g.and_(inexact, g.or_(tie, above));
    const Lit toward_plus = g.and_(inexact, g.not_(s));
    const Lit toward_minus = g.and_(inexact, s);
    const Lit by_code[kRoundingModeCodes] = {nearest_even, F, toward_plus, toward_minus, nearest_away};
    Lit round_up = F;
    if (rm_code >= 0) {
        round_up = rm_code < int(kRoundingModeCodes) ? by_code[rm_code] : F;
    } else {
        // the innermost choice first; codes without a mode never round up
        for (unsigned c = kRoundingModeCodes; c-- > 0;) {
            const Lit is_c = g.equal(*rm_bits, rounding_mode_code_bits(c, T, F, F));
            round_up = g.ite(is_c, by_code[c], round_up);
        }
    }

    W mag(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        mag[i] = g.ite(left, up[i], down[i]);
    }
    const W inc = g.add(mag, constant(g, n, 1));
    for (std::uint64_t i = 0; i < n; ++i) {
        mag[i] = g.ite(round_up, inc[i], mag[i]);
    }
    const Lit zero = g.and_(g.not_(round_up), g.or_(z, below_one));
    for (Lit &b : mag) {
        b = g.and_(b, g.not_(zero));
    }

    // Defined: a finite value below 2^w (so the shifts lost nothing) whose
    // rounded integer fits the result.
    auto high_clear = [&](std::uint64_t from) {
        Lit c = T;
        for (std::uint64_t i = from; i < n; ++i) {
            c = g.and_(c, g.not_(mag[i]));
        }
        return c;
    };
    W e_flipped = E, w_flipped = constant(g, k, std::int64_t(w));
    e_flipped[k - 1] = g.not_(E[k - 1]);
    w_flipped[k - 1] = g.not_(w_flipped[k - 1]);
    const Lit small_exponent = g.ult(e_flipped, w_flipped);
    const Lit fits = is_signed ? g.or_(high_clear(w - 1), g.and_(s, g.equal(mag, fp_circuit::power_of_two(g, n, w - 1))))
                               : g.ite(s, high_clear(0), high_clear(w));
    const Lit defined = g.and_(g.not_(special), g.and_(small_exponent, fits));

    W low(mag.begin(), mag.begin() + std::ptrdiff_t(w));
    const W negated = g.neg(low);
    for (std::uint64_t i = 0; i < w; ++i) {
        const Lit v = is_signed ? g.ite(s, negated[i], low[i]) : low[i];
        result[i] = g.ite(defined, v, g.fresh());
    }
    return result;
}

// The circuit of an fp.to_ubv / fp.to_sbv term t of the term manager tm:
// its format, width and signedness from t's symbol, its rounding mode a
// constant's code or the mode's bits; bits_of gives the bits of an argument.
template <class G, class TM, class T, class BitsOf>
std::vector<typename G::Lit> fp_to_bv_term_circuit(G &g, TM &tm, const T *t, BitsOf bits_of)
{
    const T *rm = t->get_arg(0), *x = t->get_arg(1);
    std::uint64_t e = 0, m = 0, w = 0;
    const bool is_signed = !tm.is_fp_to_ubv(t->get_symbol(), &e, &m, &w);
    if (is_signed) {
        tm.is_fp_to_bv(t->get_symbol(), &e, &m, &w);
    }
    const int code = tm.fprounding_code(rm->get_symbol());
    return fp_to_bv_circuit(g, bits_of(x), e, m, w, is_signed, code, code >= 0 ? nullptr : &bits_of(rm));
}

} // namespace drev::bv
