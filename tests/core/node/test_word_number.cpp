// Word constants: reading texts, printing, uniqueness and every operation,
// the latter checked against 128-bit integer arithmetic at widths 1..64.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/node/WordNumber.h"

namespace {

// Exercises word constants of 1 to 64 bits through one manager per test. Texts enter through parse
// and integers through num, and the fixed cases mostly compare pointers, since a manager returns
// the same object again for the same value, width and text. The random test instead reads the
// value out of each result and compares it with a reference computed on plain integers, which the
// helpers m128, sx and cut bring to the word's width.
class WordNumberTest : public ::testing::Test {
 protected:
  WordNumberMgr mgr{nullptr};
  WordNumber_ptr parse(const char* text) {
    const char* err = nullptr;
    return WordNumberMgr_parsed_string_to_word_number(&mgr, text, &err);
  }
  std::string parse_error(const char* text) {
    const char* err = nullptr;
    WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(&mgr, text, &err);
    EXPECT_EQ(w, nullptr) << text;
    return err == nullptr ? std::string("<none>") : std::string(err);
  }
  WordNumber_ptr num(uint64_t v, int w) { return WordNumberMgr_integer_to_word_number(&mgr, v, w); }
};

TEST_F(WordNumberTest, ReadsTextsOfEveryBase) {
  struct Case { const char* text; uint64_t value; int width; };
  // Without a width in the text, the width is the digit count times the bits per digit: 0uh_0FF
  // has three digits and so 12 bits, leading zero included, while the inner underscore of 0uh_F_F
  // adds nothing. An empty digit part reads as 0. Signed decimal reaches 2^(width-1), so 0sd8_128
  // is accepted and holds the bits of -128.
  const Case cases[] = {
      {"0ud8_255", 255, 8},   {"0b_1010", 10, 4},     {"0h_FF", 255, 8},
      {"0uh_F_F", 255, 8},    {"0uh_0FF", 255, 12},   {"0so9_777", 511, 9},
      {"0sd8_128", 128, 8},   {"0sh8_FF", 255, 8},    {"0ud8_", 0, 8},
      {"0ub64_1111111111111111111111111111111111111111111111111111111111111111", ~0ull, 64},
      {"0uh64_FFFFFFFFFFFFFFFF", ~0ull, 64},        {"0sd64_9223372036854775808", 1ull << 63, 64},
  };
  for (const Case& c : cases) {
    WordNumber_ptr w = parse(c.text);
    ASSERT_NE(w, nullptr) << c.text;
    EXPECT_EQ(WordNumber_get_unsigned_value(w), c.value) << c.text;
    EXPECT_EQ(WordNumber_get_width(w), c.width) << c.text;
    EXPECT_STREQ(WordNumber_get_parsed_string(w), c.text);
  }
}

TEST_F(WordNumberTest, RefusesBadTextsWithTheirMessages) {
  struct Case { const char* text; const char* message; };
  // The cases separate errors that lie close together. 0sd8_129 is one past the signed decimal
  // limit of 128. Too many hex digits are a width error when the width is derived from them, but a
  // value overflow when the width 64 is given. Width 65 is out of range, while a width too long to
  // be read as a number has its own message.
  const Case cases[] = {
      {"0ud8_256", "value of a Word constant 0ud8_256 is outside of its width"},
      {"0sd8_129", "value of a decimal Signed Word constant 0sd8_129 is outside of its width"},
      {"0d_12", "decimal Word constant without width specifier"},
      {"0ub3_1001", "value of a Word constant 0ub3_1001 is outside of its width"},
      {"0uh_FFFFFFFFFFFFFFFFF", "width of a Word constant is out of range 1..64"},
      {"0uh64_1FFFFFFFFFFFFFFFF", "overflow or underflow in the value of a Word constant"},
      {"0ud0_5", "width of a Word constant is out of range 1..64"},
      {"0ud65_5", "width of a Word constant is out of range 1..64"},
      {"0ud99999999999999999999_5", "overflow or underflow in the width specifier of a Word constant"},
      {"0ub8_1012", "erroneous character '2' in a Word constant value"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
  // Without an error output the result is null all the same.
  EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(&mgr, "0ud8_256", nullptr), nullptr);
}

TEST_F(WordNumberTest, ConstantsAreUniquePerKey) {
  EXPECT_EQ(parse("0ud8_255"), parse("0ud8_255"));
  WordNumber_ptr h = parse("0uh8_FF");
  WordNumber_ptr d = parse("0ud8_255");
  // The text is part of the key: both words are 255 in 8 bits, yet they are two objects, and
  // WordNumber_equal is what finds them equal. A word made from an integer has no such text and
  // differs from both.
  EXPECT_NE(h, d);
  EXPECT_TRUE(WordNumber_equal(h, d));
  EXPECT_NE(num(255, 8), d);
  EXPECT_EQ(num(255, 8), num(255, 8));
  EXPECT_NE(num(255, 8), num(255, 9));
  // Values that share their low or high halves are still distinct keys.
  EXPECT_NE(num(1ull << 32, 64), num(1, 64));
  // A word that already belongs to the manager comes back as it is. Another manager makes its own
  // copy, text included, and returns that same copy when asked again.
  EXPECT_EQ(WordNumberMgr_normalize_word_number(&mgr, d), d);
  WordNumberMgr other(nullptr);
  WordNumber_ptr copy = WordNumberMgr_normalize_word_number(&other, d);
  EXPECT_NE(copy, d);
  EXPECT_STREQ(WordNumber_get_parsed_string(copy), "0ud8_255");
  EXPECT_EQ(WordNumberMgr_normalize_word_number(&other, d), copy);
}

TEST_F(WordNumberTest, PrintsInEveryBase) {
  WordNumber_ptr w = num(255, 8);
  EXPECT_STREQ(WordNumber_to_based_string(w, 2, false), "0ub8_11111111");
  // Eight bits need three octal digits, the top one covering just two bits: 11 111 111 prints as
  // 377.
  EXPECT_STREQ(WordNumber_to_based_string(w, 8, false), "0uo8_377");
  EXPECT_STREQ(WordNumber_to_based_string(w, 10, false), "0ud8_255");
  EXPECT_STREQ(WordNumber_to_based_string(w, 16, false), "0uh8_FF");
  // Read as signed, 255 in 8 bits is -1. The minus sign goes before the whole constant, and the
  // digits give the magnitude.
  EXPECT_STREQ(WordNumber_to_based_string(w, 10, true), "-0sd8_1");
  EXPECT_STREQ(WordNumber_to_based_string(num(5, 4), 2, true), "0sb4_0101");
  // The magnitude 2^63 does not fit a signed 64-bit integer, so this breaks if the printer simply
  // negates the signed value.
  EXPECT_STREQ(WordNumber_to_based_string(num(1ull << 63, 64), 10, true),
               "-0sd64_9223372036854775808");
  EXPECT_STREQ(WordNumber_to_based_string(num(~0ull, 64), 10, false),
               "0ud64_18446744073709551615");
  EXPECT_STREQ(WordNumber_to_based_string(num(0, 3), 16, false), "0uh3_0");
  EXPECT_EQ(WordNumber_max_width(), 64);
}

TEST_F(WordNumberTest, ComparisonsAndExtremes) {
  // In 4 bits, 8 is the pattern 1000, which is -8 as signed and 8 as unsigned, so the two orders
  // disagree.
  EXPECT_TRUE(WordNumber_signed_less(num(8, 4), num(7, 4)));
  EXPECT_FALSE(WordNumber_unsigned_less(num(8, 4), num(7, 4)));
  // Equal in value and width but distinct objects, because a carries a text. That makes visible
  // which argument max and min return on a tie.
  WordNumber_ptr a = parse("0ud8_5");
  WordNumber_ptr b = num(5, 8);
  EXPECT_EQ(WordNumber_max(a, b, false), a);  // equal: max gives the first
  EXPECT_EQ(WordNumber_min(a, b, true), b);   // equal: min gives the second
  EXPECT_EQ(WordNumber_max(num(8, 4), num(7, 4), true), num(7, 4));
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_signed_min_value(&mgr, 64)), 1ull << 63);
  // One signed bit holds -1 and 0, so the largest value is 0.
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_signed_max_value(&mgr, 1)), 0u);
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_unsigned_max_value(&mgr, 64)), ~0ull);
  EXPECT_EQ(WordNumber_get_signed_value(num(0x80, 8)), -128);
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_signed_integer_to_word_number(&mgr, -1, 5)),
            31u);
}

TEST_F(WordNumberTest, EdgeOperationsOfTheWordSemantics) {
  WordNumber_ptr v128 = num(128, 8);
  // 128 has just the sign bit set in 8 bits. A signed shift by the full width fills the word with
  // copies of it, giving 255, while the other shifts leave 0 and a full rotation gives the word
  // back.
  EXPECT_EQ(WordNumberMgr_signed_right_shift(&mgr, v128, 8), num(255, 8));
  EXPECT_EQ(WordNumberMgr_unsigned_right_shift(&mgr, v128, 8), num(0, 8));
  EXPECT_EQ(WordNumberMgr_left_shift(&mgr, v128, 8), num(0, 8));
  EXPECT_EQ(WordNumberMgr_left_rotate(&mgr, v128, 8), v128);
  EXPECT_EQ(WordNumberMgr_right_rotate(&mgr, v128, 8), v128);
  WordNumber_ptr m7 = WordNumberMgr_signed_integer_to_word_number(&mgr, -7, 8);
  // Signed division truncates toward zero and the remainder takes the dividend's sign: -7 = -3 * 2
  // - 1.
  EXPECT_EQ(WordNumber_get_signed_value(WordNumberMgr_signed_divide(&mgr, m7, num(2, 8))), -3);
  EXPECT_EQ(WordNumber_get_signed_value(WordNumberMgr_signed_mod(&mgr, m7, num(2, 8))), -1);
  WordNumber_ptr minus1 = num(255, 8);
  // -128 / -1 would be 128, which 8 signed bits cannot hold, so the quotient wraps back to -128
  // with remainder 0.
  EXPECT_EQ(WordNumberMgr_signed_divide(&mgr, v128, minus1), v128);
  EXPECT_EQ(WordNumberMgr_signed_mod(&mgr, v128, minus1), num(0, 8));
  // The same at width 64, where the machine quotient would overflow.
  WordNumber_ptr min64 = num(1ull << 63, 64);
  WordNumber_ptr m1_64 = num(~0ull, 64);
  EXPECT_EQ(WordNumberMgr_signed_divide(&mgr, min64, m1_64), min64);
  EXPECT_EQ(WordNumberMgr_signed_mod(&mgr, min64, m1_64), num(0, 64));
  // Shifts by the full width 64 are defined as well.
  EXPECT_EQ(WordNumberMgr_left_shift(&mgr, m1_64, 64), num(0, 64));
  EXPECT_EQ(WordNumberMgr_unsigned_right_shift(&mgr, m1_64, 64), num(0, 64));
  EXPECT_EQ(WordNumberMgr_signed_right_shift(&mgr, min64, 64), m1_64);
  EXPECT_EQ(WordNumberMgr_left_rotate(&mgr, min64, 64), min64);
  // Extensions by 0.
  WordNumber_ptr parsed = parse("0ud8_7");
  // The signed extension by 0 returns the very word it was given, text included. The unsigned one
  // returns the word without a text, hence the different pointers.
  EXPECT_EQ(WordNumberMgr_signed_extend(&mgr, parsed, 0), parsed);
  EXPECT_EQ(WordNumberMgr_unsigned_extend(&mgr, parsed, 0), num(7, 8));
  EXPECT_NE(WordNumberMgr_unsigned_extend(&mgr, parsed, 0), parsed);
  EXPECT_EQ(WordNumberMgr_signed_extend(&mgr, num(8, 4), 4), num(0xF8, 8));
  // The first operand supplies the high bits: a 1 followed by 63 zeros is 2^63.
  EXPECT_EQ(WordNumberMgr_concatenate(&mgr, num(1, 1), num(0, 63)), min64);
  EXPECT_EQ(WordNumberMgr_bit_select(&mgr, num(0xA5, 8), 7, 4), num(0xA, 4));
}

TEST_F(WordNumberTest, ReadsBareDigits) {
  EXPECT_EQ(WordNumberMgr_string_to_word_number(&mgr, "0FF", 16), num(255, 12));
  EXPECT_EQ(WordNumberMgr_string_to_word_number(&mgr, "101", 2), num(5, 3));
  EXPECT_EQ(WordNumberMgr_string_to_word_number(&mgr, "12", 2), nullptr);
  // Seventeen hex digits mean 68 bits, so the text is refused although its value is 1.
  EXPECT_EQ(WordNumberMgr_string_to_word_number(&mgr, "00000000000000001", 16), nullptr);
  EXPECT_EQ(WordNumberMgr_string_width_to_word_number(&mgr, "255", 10, 8), num(255, 8));
  EXPECT_EQ(WordNumberMgr_string_width_to_word_number(&mgr, "256", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_string_width_to_word_number(&mgr, "25x", 10, 8), nullptr);
  EXPECT_EQ(WordNumberMgr_string_width_to_word_number(&mgr, "99999999999999999999", 10, 64),
            nullptr);
}

/* ---- randomised differential test against __int128 ---- */

typedef __int128 i128;
typedef unsigned __int128 u128;

// Mask of the w lowest bits, 255 for w = 8. The shift is done in 128 bits because shifting a
// 64-bit value by 64 would be undefined.
u128 m128(int w) { return (u128(1) << w) - 1; }
// Reads the w lowest bits as two's complement: for 0xF8 and w = 8 the top bit is set, so 248 - 256
// gives -8.
i128 sx(uint64_t v, int w) {
  i128 x = static_cast<i128>(v & static_cast<uint64_t>(m128(w)));
  if ((x >> (w - 1)) & 1) x -= i128(1) << w;
  return x;
}
// Reduces a result modulo 2^w. The cast to unsigned wraps negative values first, so cut(-1, 5) is
// 31.
uint64_t cut(i128 x, int w) { return static_cast<uint64_t>(static_cast<u128>(x) & m128(w)); }

TEST_F(WordNumberTest, RandomOperationsMatchWideArithmetic) {
  // The fixed seed makes each run draw the same operands, so a failure can be repeated.
  std::mt19937_64 rng(20261216);
  for (int width = 1; width <= 64; ++width) {
    const uint64_t mask = static_cast<uint64_t>(m128(width));
    // Four of the six outcomes are boundary values, which purely random bits would rarely hit at
    // large widths.
    auto pick = [&]() -> uint64_t {
      switch (rng() % 6) {
        case 0: return 0;
        case 1: return mask;
        case 2: return (uint64_t{1} << (width - 1));  // smallest signed value
        case 3: return mask ^ (uint64_t{1} << (width - 1));
        default: return rng() & mask;
      }
    };
    for (int iter = 0; iter < 300; ++iter) {
      const uint64_t x = pick(), y = pick();
      WordNumber_ptr a = num(x, width), b = num(y, width);
      const u128 ux = x, uy = y;
      const i128 sxv = sx(x, width), syv = sx(y, width);
      auto val = [](WordNumber_ptr w) { return WordNumber_get_unsigned_value(w); };
      SCOPED_TRACE(testing::Message() << "width " << width << " x " << x << " y " << y);
      EXPECT_EQ(val(WordNumberMgr_plus(&mgr, a, b)), cut(i128(ux + uy), width));
      EXPECT_EQ(val(WordNumberMgr_minus(&mgr, a, b)), cut(i128(ux) - i128(uy), width));
      // The product of two 64-bit values still fits u128. The cast to i128 may turn it negative,
      // but cut casts back and keeps the low bits.
      EXPECT_EQ(val(WordNumberMgr_times(&mgr, a, b)), cut(i128(ux * uy), width));
      EXPECT_EQ(val(WordNumberMgr_unary_minus(&mgr, a)), cut(-i128(ux), width));
      EXPECT_EQ(val(WordNumberMgr_and(&mgr, a, b)), x & y);
      EXPECT_EQ(val(WordNumberMgr_or(&mgr, a, b)), x | y);
      EXPECT_EQ(val(WordNumberMgr_xor(&mgr, a, b)), x ^ y);
      // The complement also sets the bits above the width, so the mask has to remove them.
      EXPECT_EQ(val(WordNumberMgr_xnor(&mgr, a, b)), ~(x ^ y) & mask);
      EXPECT_EQ(val(WordNumberMgr_implies(&mgr, a, b)), (~x | y) & mask);
      EXPECT_EQ(val(WordNumberMgr_not(&mgr, a)), ~x & mask);
      // A zero divisor is left out because the reference division itself would be undefined.
      if (y != 0) {
        EXPECT_EQ(val(WordNumberMgr_unsigned_divide(&mgr, a, b)), cut(i128(ux / uy), width));
        EXPECT_EQ(val(WordNumberMgr_unsigned_mod(&mgr, a, b)), cut(i128(ux % uy), width));
        EXPECT_EQ(val(WordNumberMgr_signed_divide(&mgr, a, b)), cut(sxv / syv, width));
        EXPECT_EQ(val(WordNumberMgr_signed_mod(&mgr, a, b)), cut(sxv % syv, width));
      }
      EXPECT_EQ(WordNumber_signed_less(a, b), sxv < syv);
      EXPECT_EQ(WordNumber_signed_greater_or_equal(a, b), sxv >= syv);
      EXPECT_EQ(WordNumber_unsigned_less_or_equal(a, b), x <= y);
      EXPECT_EQ(WordNumber_get_signed_value(a), static_cast<int64_t>(sxv));
      // The range includes 0 and the full width, the two ends where a shift or rotation is easiest
      // to get wrong.
      const int n = static_cast<int>(rng() % (width + 1));
      EXPECT_EQ(val(WordNumberMgr_left_shift(&mgr, a, n)), cut(i128(ux << n), width));
      EXPECT_EQ(val(WordNumberMgr_unsigned_right_shift(&mgr, a, n)), cut(i128(ux >> n), width));
      // Shifting by width - 1 already leaves nothing but copies of the sign, so it stands in for
      // the full width: -128 >> 7 is -1, cut to 255.
      EXPECT_EQ(val(WordNumberMgr_signed_right_shift(&mgr, a, n)),
                cut(sxv >> (n == width ? width - 1 : n), width));
      // At n = 0 the right part shifts by the whole width and yields 0, which is well defined in
      // 128 bits even for width 64. For 0x81 in 8 bits and n = 1, 0x102 | 0x01 is cut to 0x03.
      const u128 rotl = ((ux << n) | (ux >> (width - n))) & m128(width);
      EXPECT_EQ(val(WordNumberMgr_left_rotate(&mgr, a, n)), cut(i128(rotl), width));
      const u128 rotr = ((ux >> n) | (ux << (width - n))) & m128(width);
      EXPECT_EQ(val(WordNumberMgr_right_rotate(&mgr, a, n)), cut(i128(rotr), width));
      const int low = static_cast<int>(rng() % width);
      // Keeps low <= high < width, so the selected slice has at least one bit.
      const int high = low + static_cast<int>(rng() % (width - low));
      EXPECT_EQ(val(WordNumberMgr_bit_select(&mgr, a, high, low)),
                cut(i128(ux >> low), high - low + 1));
      // Width 64 leaves no room to extend, and the modulo by 64 - width would divide by zero.
      if (width < 64) {
        const int ext = 1 + static_cast<int>(rng() % (64 - width));
        EXPECT_EQ(val(WordNumberMgr_signed_extend(&mgr, a, ext)), cut(sxv, width + ext));
        EXPECT_EQ(val(WordNumberMgr_unsigned_extend(&mgr, a, ext)), x);
        const int bw = 1 + static_cast<int>(rng() % (64 - width));
        const uint64_t z = rng() & static_cast<uint64_t>(m128(bw));
        EXPECT_EQ(val(WordNumberMgr_concatenate(&mgr, a, num(z, bw))),
                  cut(i128((ux << bw) | z), width + bw));
      }
      // Printing and reading back in every base gives the same value.
      for (int base : {2, 8, 16}) {
        // The word read back carries a text and is another object than a, so value and width are
        // compared instead of pointers.
        WordNumber_ptr back = parse(WordNumber_to_based_string(a, base, false));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(val(back), x);
        EXPECT_EQ(WordNumber_get_width(back), width);
      }
      // The sign stands before the prefix, so it is taken from the first character and the
      // magnitude from the digits after the underscore: "-0sd8_1" gives -1. stoull is needed
      // because the magnitude can be 2^63.
      const std::string dec = WordNumber_to_based_string(a, 10, true);
      const i128 printed = dec[0] == '-' ? -i128(std::stoull(dec.substr(dec.find('_') + 1)))
                                         : i128(std::stoull(dec.substr(dec.find('_') + 1)));
      EXPECT_EQ(printed, sxv);
    }
  }
}

}  // namespace
