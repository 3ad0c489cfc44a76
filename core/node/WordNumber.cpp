/*
 * Stores word constants and computes on them. A manager keeps one object per key, made from the
 * source text or from width and value, and owns it until the manager is destroyed, so callers
 * share the pointers and do not free them. Arithmetic runs on unsigned 64-bit values, and make
 * cuts the result to its width. A value is held as plain bits: signedness comes from the operation
 * chosen, which sign-extends where needed. Based strings and error messages sit in module-wide
 * strings that later calls overwrite.
 */
#include "core/node/WordNumber.h"

#include <climits>
#include <cstring>
#include <new>

#include "core/node/node_env.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Shifting a 64-bit value by 64 is undefined, so full width gets its own case. Width 4 gives
// binary 1111.
uint64_t mask_of(int width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

/* The bits of v, cut to the width and sign-extended from bit width-1. */
int64_t sign_extend(uint64_t v, int width) {
  v &= mask_of(width);
  // At width 4, 1010 has its top bit set, so the bits above are filled with ones and the result is
  // -6; 0101 stays 5.
  if (width < 64 && ((v >> (width - 1)) & 1) != 0) v |= ~mask_of(width);
  return static_cast<int64_t>(v);
}


// These strings keep the text alive after a function returns a bare pointer into them. The next
// call of the same kind replaces it, so a caller must copy what has to last.
std::string g_based_string;
std::string g_error_message;

}  // namespace

/* ------------------------------------------------------------------ reading */

uint64_t WordNumber_get_unsigned_value(WordNumber_ptr w) { return w->value; }
int64_t WordNumber_get_signed_value(WordNumber_ptr w) { return sign_extend(w->value, w->width); }
int64_t WordNumber_signed_value_of(WordNumber_ptr w) { return WordNumber_get_signed_value(w); }
int WordNumber_get_sign(WordNumber_ptr w) { return static_cast<int>((w->value >> (w->width - 1)) & 1); }
int WordNumber_get_width(WordNumber_ptr w) { return w->width; }
int WordNumber_get_bit(WordNumber_ptr w, int pos) { return static_cast<int>((w->value >> pos) & 1); }
bool WordNumber_is_zero(WordNumber_ptr w) { return w->value == 0; }
// Only the values are compared, here and in the unsigned orderings: a 4-bit 5 equals an 8-bit 5.
bool WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b) { return a->value == b->value; }
bool WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b) { return a->value != b->value; }
bool WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b) { return a->value < b->value; }
bool WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b) {
  return a->value <= b->value;
}
bool WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b) { return a->value > b->value; }
bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b) {
  return a->value >= b->value;
}

namespace {
/* Signed order: the sign bits are read at the first operand's width; when
   they differ the negative operand is the smaller, else the unsigned order
   decides. Returns -1, 0 or 1. */
int signed_compare(WordNumber_ptr a, WordNumber_ptr b) {
  const int w = a->width;
  const int sa = static_cast<int>((a->value >> (w - 1)) & 1);
  const int sb = static_cast<int>((b->value >> (w - 1)) & 1);
  // At 4 bits, 1000 (-8) is below 0111 (7) although its plain value is larger. With equal signs
  // two's complement keeps the unsigned order: 1110 (-2) is above 1101 (-3).
  if (sa != sb) return sa ? -1 : 1;
  return a->value < b->value ? -1 : (a->value > b->value ? 1 : 0);
}
}  // namespace

bool WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b) { return signed_compare(a, b) < 0; }
bool WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b) {
  return signed_compare(a, b) <= 0;
}
bool WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b) {
  return signed_compare(a, b) > 0;
}
bool WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b) {
  return signed_compare(a, b) >= 0;
}

WordNumber_ptr WordNumber_max(WordNumber_ptr a, WordNumber_ptr b, bool is_signed) {
  const bool ge = is_signed ? WordNumber_signed_greater_or_equal(a, b)
                            : WordNumber_unsigned_greater_or_equal(a, b);
  // On a tie the maximum is the first operand, while the minimum is the second; the two may differ
  // in width or text.
  return ge ? a : b;
}

WordNumber_ptr WordNumber_min(WordNumber_ptr a, WordNumber_ptr b, bool is_signed) {
  const bool lt = is_signed ? WordNumber_signed_less(a, b) : WordNumber_unsigned_less(a, b);
  return lt ? a : b;
}

// The 4-bit value 10 is written as 0ub4_1010, 0uo4_12, 0ud4_10 or 0uh4_A. Only base 10 shows a
// sign: read as signed, the same bits give -0sd4_6, while the other bases show the raw bits after
// the letter s.
const char* WordNumber_to_based_string(WordNumber_ptr w, int base, bool is_signed) {
  const char* letter = is_signed ? "s" : "u";
  char head[128];
  std::string& out = g_based_string;
  switch (base) {
    case 2:
      std::snprintf(head, sizeof head, "0%sb%i_", letter, w->width);
      out = head;
      for (int i = w->width - 1; i >= 0; --i) out += ((w->value >> i) & 1) ? '1' : '0';
      break;
    case 8:
      std::snprintf(head, sizeof head, "0%so%d_%lo", letter, w->width,
                    static_cast<unsigned long>(w->value));
      out = head;
      break;
    case 10: {
      const char* minus = "";
      uint64_t magnitude = w->value;
      if (is_signed && WordNumber_get_sign(w)) {
        minus = "-";
        // Two's-complement negation of the sign-extended bits, in unsigned
        // arithmetic so that the smallest 64-bit value has its magnitude.
        magnitude = uint64_t{0} - static_cast<uint64_t>(sign_extend(w->value, w->width));
      }
      std::snprintf(head, sizeof head, "%s0%sd%d_%lu", minus, letter, w->width,
                    static_cast<unsigned long>(magnitude));
      out = head;
      break;
    }
    case 16:
      std::snprintf(head, sizeof head, "0%sh%d_%lX", letter, w->width,
                    static_cast<unsigned long>(w->value));
      out = head;
      break;
    default:
      UTILS_UNREACHABLE("core/node/WordNumberMgr");
  }
  return out.c_str();
}

int WordNumber_based_print(FILE* out, WordNumber_ptr w, int base, bool is_signed) {
  const char* text = WordNumber_to_based_string(w, base, is_signed);
  if (text == nullptr) return -1;
  return std::fprintf(out, "%s", text);
}

// Null for a number that was created by value, without a source text.
const char* WordNumber_get_parsed_string(WordNumber_ptr w) { return w->parsed_string; }

namespace {
int compute_max_width() {
  int bits = 0;
  for (uint64_t v = ~uint64_t{0}; v != 0; v >>= 1) ++bits;
  return bits;
}
const int g_max_width = compute_max_width();
}  // namespace

int WordNumber_max_width() { return g_max_width; }
int WordNumber_get_max_width() { return g_max_width; }

/* ------------------------------------------------------------------ manager */

WordNumberMgr::WordNumberMgr(VamorEnv* env)
    : EnvObject(env), key_nodes_(env), key_strings_(ustring_mgr_init()) {}

WordNumberMgr::~WordNumberMgr() {
  // The numbers go before the string table, since their parsed texts point into it.
  for (auto& entry : number_hash_) delete entry.second;
  UStringMgr_destroy(key_strings_);
}

// Equal keys give the same object. With a text, the interned string alone is the key, so value and
// width must follow from the text. A parsed 0ud4_5 and a computed 4-bit 5 are therefore two
// objects with equal values: compare with WordNumber_equal, not by pointer.
WordNumber_ptr WordNumberMgr::find_or_create(uint64_t value, int width, const char* text) {
  const void* key;
  const char* interned = nullptr;
  if (text != nullptr) {
    const UString* str = ustring_mgr_string_alloc(key_strings_, text);
    interned = UString_get_text(str);
    key = str;
  } else {
    // A node serves as the key for width and value: the width takes the place of the node type,
    // and the value is split into two 32-bit halves placed in the child pointers. These are plain
    // numbers and must not be followed as pointers.
    key = key_nodes_.find_node(width, NODE_PTR(static_cast<uintptr_t>(value & 0xFFFFFFFFu)),
                               NODE_PTR(static_cast<uintptr_t>(value >> 32)), 0);
  }
  auto it = number_hash_.find(key);
  if (it != number_hash_.end()) return it->second;
  WordNumber_ptr w = new (std::nothrow) WordNumber{value, width, interned};
  if (w == nullptr) return nullptr;
  number_hash_.emplace(key, w);
  return w;
}

WordNumberMgr_ptr WordNumberMgr_create(VamorEnv* env) { return new WordNumberMgr(env); }

void WordNumberMgr_Pkg_init(VamorEnv* env) {
  VamorEnv_set_value(env, ENV_WORD_NUMBER_MGR, WordNumberMgr_create(env));
}

void WordNumberMgr_Pkg_quit(VamorEnv* env) {
  // Destroys the manager and with it the constants it handed out, so pointers to them must no
  // longer be used.
  WordNumberMgr_destroy(static_cast<WordNumberMgr_ptr>(VamorEnv_remove_value(env, ENV_WORD_NUMBER_MGR)));
}
void WordNumberMgr_destroy(WordNumberMgr_ptr self) { delete self; }

WordNumber_ptr word_number_mgr_find_or_create(WordNumberMgr_ptr self, uint64_t value, int width,
                                              const char* text) {
  return self->find_or_create(value, width, text);
}

WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self, uint64_t value,
                                                    int width) {
  // The value is stored uncut, so it has to fit the width already; the signed variant below does
  // the cut itself, turning -3 at 4 bits into 1101.
  return self->find_or_create(value, width, nullptr);
}

WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr self, int64_t value,
                                                           int width) {
  return self->find_or_create(static_cast<uint64_t>(value) & mask_of(width), width, nullptr);
}

WordNumber_ptr WordNumberMgr_signed_min_value(WordNumberMgr_ptr self, int width) {
  // Only the top bit is set: 1000 at width 4, which reads as -8. The width must lie in 1..64 for
  // the shift to be valid.
  return self->find_or_create(uint64_t{1} << (width - 1), width, nullptr);
}

WordNumber_ptr WordNumberMgr_signed_max_value(WordNumberMgr_ptr self, int width) {
  return self->find_or_create((uint64_t{1} << (width - 1)) - 1, width, nullptr);
}

WordNumber_ptr WordNumberMgr_unsigned_max_value(WordNumberMgr_ptr self, int width) {
  return self->find_or_create(mask_of(width), width, nullptr);
}

WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr self, WordNumber_ptr w) {
  // Looks the number up in this manager by its own text, or by value and width when it has none,
  // so a number from another manager gets its counterpart here.
  return self->find_or_create(w->value, w->width, w->parsed_string);
}

/* ------------------------------------------------------------ reading texts */

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

/* Converts digits of a base into *value. Returns the number of characters
   converted (stopping at the first that is no digit of the base); *overflow
   tells whether the converted prefix exceeds 64 bits. */
size_t convert_digits(const char* s, int base, uint64_t* value, bool* overflow) {
  uint64_t v = 0;
  bool over = false;
  size_t i = 0;
  for (; s[i] != '\0'; ++i) {
    const int d = digit_value(s[i]);
    if (d >= base) break;
    // Tests v * base + d against the 64-bit limit without computing it. In base 10, v =
    // 1844674407370955161 may still take a 5 but not a 6. After an overflow the loop goes on, so
    // the count still covers the remaining valid digits.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) over = true;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *value = over ? UINT64_MAX : v;
  *overflow = over;
  return i;
}

WordNumber_ptr refuse(const char** err, const std::string& msg) {
  // The caller may pass null when it wants no message.
  if (err != nullptr) {
    g_error_message = msg;
    *err = g_error_message.c_str();
  }
  return nullptr;
}

}  // namespace

// Reads 0, an optional s or u, a base letter, an optional width, an underscore and the digits, as
// in 0sd8_100. A text of another shape counts as unreachable, while bad numbers are refused with a
// message and null. *err is filled on success too, so test the result and not *err.
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr self, const char* text,
                                                          const char** err) {
  const char* p = text + 1;  // the leading 0 was matched by the scanner
  bool is_signed = false;
  if (*p == 's') { is_signed = true; ++p; }
  else if (*p == 'u') { ++p; }
  int base;
  switch (*p) {
    case 'b': case 'B': base = 2; break;
    case 'o': case 'O': base = 8; break;
    case 'd': case 'D': base = 10; break;
    case 'h': case 'H': base = 16; break;
    default: UTILS_UNREACHABLE("core/node/WordNumberMgr");
  }
  ++p;
  int64_t width = -1;
  if (*p != '_') {
    int64_t w = 0;
    bool over = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      const int d = *p - '0';
      // Once the width is too large, the remaining digits are only skipped, so that the underscore
      // test below still holds.
      if (w > (INT64_MAX - d) / 10) over = true; else w = w * 10 + d;
    }
    if (*p != '_') UTILS_UNREACHABLE("core/node/WordNumberMgr");
    if (over) return refuse(err, "overflow or underflow in the width specifier of a Word constant");
    width = w;
  }
  std::string digits;
  for (; *p != '\0'; ++p) {
    if (*p != '_') digits += *p;
  }
  // Without a width the digit count decides, leading zeros included: 0uh_0F is 8 bits wide. A
  // decimal digit has no fixed number of bits, so base 10 needs a width.
  if (width < 0) {
    switch (base) {
      case 2: width = static_cast<int64_t>(digits.size()); break;
      case 8: width = 3 * static_cast<int64_t>(digits.size()); break;
      case 16: width = 4 * static_cast<int64_t>(digits.size()); break;
      default: return refuse(err, "decimal Word constant without width specifier");
    }
  }
  // Also catches a constant with neither width nor digits, whose derived width is 0, and gives the
  // shifts below a valid amount.
  if (width < 1 || width > WordNumber_max_width()) {
    return refuse(err, "width of a Word constant is out of range 1.." +
                           std::to_string(WordNumber_max_width()));
  }
  uint64_t value;
  bool overflow;
  const size_t used = convert_digits(digits.c_str(), base, &value, &overflow);
  if (overflow) return refuse(err, "overflow or underflow in the value of a Word constant");
  if (used != digits.size()) {
    return refuse(err, std::string("erroneous character '") + digits[used] +
                           "' in a Word constant value");
  }
  // Width 64 is left out because any 64-bit value fits it and a shift by 64 is undefined. At width
  // 4, 15 passes and 16 is refused.
  if (width < 64 && value >= (uint64_t{1} << width)) {
    return refuse(err, std::string("value of a Word constant ") + text + " is outside of its width");
  }
  // At width 4 a signed decimal may go up to 8, one above the largest signed value 7, because
  // negating 1000 gives 1000 again, which reads as -8. A 9 is refused.
  if (is_signed && base == 10 && value > (uint64_t{1} << (width - 1))) {
    return refuse(err, std::string("value of a decimal Signed Word constant ") + text +
                           " is outside of its width");
  }
  // Set beforehand in case the lookup below returns null, which it does without a message of its
  // own.
  refuse(err, "undefined error with a Word constant");
  return self->find_or_create(value, static_cast<int>(width), text);
}

WordNumber_ptr WordNumberMgr_string_width_to_word_number(WordNumberMgr_ptr self, const char* digits,
                                                         int base, int width) {
  uint64_t value;
  bool overflow;
  const size_t used = convert_digits(digits, base, &value, &overflow);
  if (overflow || digits[used] != '\0') return nullptr;
  // A value wider than the requested width would break the invariant of
  // every constant (its value fits its width): refuse it.
  if (width < 1 || width > 64 || (value & ~mask_of(width)) != 0) return nullptr;
  return self->find_or_create(value, width, nullptr);
}

WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self, const char* digits,
                                                   int base) {
  int bits;
  switch (base) {
    case 2: bits = 1; break;
    case 8: bits = 3; break;
    case 16: bits = 4; break;
    default: UTILS_UNREACHABLE("core/node/WordNumberMgr");
  }
  uint64_t value;
  bool overflow;
  const size_t used = convert_digits(digits, base, &value, &overflow);
  if (overflow || digits[used] != '\0') return nullptr;
  // Each digit counts with its full bits, leading zeros included: 1F in base 16 gives 8 bits and
  // the value 31. An empty text gives width 0 and is refused.
  const size_t width = used * static_cast<size_t>(bits);
  if (width < 1 || width > 64) return nullptr;
  return self->find_or_create(value, static_cast<int>(width), nullptr);
}

/* --------------------------------------------------------------- operations */

namespace {
// Drops the bits above the width, which makes the arithmetic modulo 2^width and keeps the rule
// that a stored value fits its width.
WordNumber_ptr make(WordNumberMgr_ptr self, uint64_t value, int width) {
  return self->find_or_create(value & mask_of(width), width, nullptr);
}
}  // namespace

WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr self, WordNumber_ptr a) {
  return make(self, uint64_t{0} - a->value, a->width);
}
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  // The result takes the width of a, and the widths are not compared, so operands are expected to
  // be equally wide. At 4 bits 12 + 7 = 19 is cut to 3.
  return make(self, a->value + b->value, a->width);
}
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, a->value - b->value, a->width);
}
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, a->value * b->value, a->width);
}
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr self, WordNumber_ptr a,
                                             WordNumber_ptr b) {
  // The divisor must not be zero, here and in the other divisions and remainders.
  return make(self, a->value / b->value, a->width);
}
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr self, WordNumber_ptr a,
                                          WordNumber_ptr b) {
  return make(self, a->value % b->value, a->width);
}

WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr self, WordNumber_ptr a,
                                           WordNumber_ptr b) {
  // Both operands are extended at the width of a. The quotient is cut toward zero: at 4 bits, 1001
  // (-7) by 0010 (2) gives -3, stored as 1101.
  const int64_t x = sign_extend(a->value, a->width);
  const int64_t y = sign_extend(b->value, a->width);
  // The smallest 64-bit value divided by -1 overflows the machine quotient;
  // in word arithmetic it wraps to the smallest value, as at every narrower
  // width.
  if (y == -1) return make(self, uint64_t{0} - static_cast<uint64_t>(x), a->width);
  return make(self, static_cast<uint64_t>(x / y), a->width);
}

WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  const int64_t x = sign_extend(a->value, a->width);
  const int64_t y = sign_extend(b->value, a->width);
  if (y == -1) return make(self, 0, a->width);  // x % -1 is 0, also for the smallest x
  // The remainder takes the sign of the dividend: -7 by 2 leaves -1, stored as 1111 at 4 bits.
  return make(self, static_cast<uint64_t>(x % y), a->width);
}

WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr self, WordNumber_ptr a) {
  // The complement also sets the bits above the width; make clears them.
  return make(self, ~a->value, a->width);
}
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, a->value & b->value, a->width);
}
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, a->value | b->value, a->width);
}
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, a->value ^ b->value, a->width);
}
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, ~(a->value ^ b->value), a->width);
}
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return WordNumberMgr_xnor(self, a, b);
}
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b) {
  return make(self, ~a->value | b->value, a->width);
}

/* Shift amounts run from 0 to the width; an amount of 64 or more is never
   handed to the machine shift (whose result would be undefined). */
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  if (n >= a->width || n >= 64) return make(self, 0, a->width);
  return make(self, a->value << n, a->width);
}

WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  if (n >= a->width || n >= 64) return make(self, 0, a->width);
  return make(self, a->value >> n, a->width);
}

WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  // Shifting by width - 1 already fills the word with copies of the sign bit, so larger amounts
  // give the same result. A smaller one fills from the top: 1000 by 1 at 4 bits gives 1100.
  if (n >= a->width) n = a->width - 1;
  return make(self, static_cast<uint64_t>(sign_extend(a->value, a->width) >> n), a->width);
}

WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  const int w = a->width;
  n %= w;
  // Without this exit w - n would be the full width, an undefined shift at 64 bits. Otherwise the
  // bits pushed out at the top return at the bottom: 1001 by 1 at 4 bits gives 0011.
  if (n == 0) return make(self, a->value, w);
  return make(self, (a->value << n) | (a->value >> (w - n)), w);
}

WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  const int w = a->width;
  n %= w;
  // The same exit as in the left rotation; here 1001 by 1 at 4 bits gives 1100.
  if (n == 0) return make(self, a->value, w);
  return make(self, (a->value >> n) | (a->value << (w - n)), w);
}

WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self, WordNumber_ptr a, int high,
                                        int low) {
  // Both ends are included: bits 3 down to 1 of 10110 are 011, which is high - low + 1 = 3 bits.
  return make(self, a->value >> low, high - low + 1);
}

WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr self, WordNumber_ptr a,
                                         WordNumber_ptr b) {
  // Moves a above the bits of b: 101 and 01 give 10101, 5 bits wide. With a b of 64 bits the shift
  // would be undefined, so it is skipped.
  const uint64_t high = b->width >= 64 ? 0 : a->value << b->width;
  return make(self, high | b->value, a->width + b->width);
}

WordNumber_ptr WordNumberMgr_unsigned_extend(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  // The amount n is the number of bits added, not the new width; the added upper bits are zero.
  return make(self, a->value, a->width + n);
}

WordNumber_ptr WordNumberMgr_signed_extend(WordNumberMgr_ptr self, WordNumber_ptr a, int n) {
  // Extending by nothing returns the same object, with its text. Otherwise the sign bit is copied
  // upward: 1010 at 4 bits extended by 4 gives 11111010.
  if (n == 0) return a;
  return make(self, static_cast<uint64_t>(sign_extend(a->value, a->width)), a->width + n);
}
