// Word constants: values of 1 to 64 bits, unique per manager, and every word
// operation computed at the operands' width.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "core/node/node.h"

// A constant is a plain bit pattern with a width, and its sign lies in how a call reads it: the
// eight bits 0xFF are 255 to an unsigned reading and -1 to a signed one. The uint64_t value sets
// the upper limit of 64 bits. Functions that may have to make a new word take the manager as their
// first argument, while those that only read, compare or pick between words take the words alone.
// The manager is set up by the package init, so that must run before words are requested through
// the environment.
struct WordNumber {
  uint64_t value;
  int width;
  const char* parsed_string;  // interned in the manager; null when computed
};
typedef WordNumber* WordNumber_ptr;

struct UStringMgr;
class WordNumberMgr;
typedef WordNumberMgr* WordNumberMgr_ptr;

#define WORD_NUMBER_MGR_KEY "+$_word_number_mgr"

/* Creates the environment's manager and stores it under its key; the quit
   removes and destroys it. */
void WordNumberMgr_Pkg_init(VamorEnv* env);
// Call this only after the last use of the manager and of any parsed_string, since those texts are
// interned in the manager it destroys.
void WordNumberMgr_Pkg_quit(VamorEnv* env);

/* ---------------------------------------------------------------- reading */
uint64_t WordNumber_get_unsigned_value(WordNumber_ptr w);
int64_t WordNumber_get_signed_value(WordNumber_ptr w);
int64_t WordNumber_signed_value_of(WordNumber_ptr w);
int WordNumber_get_sign(WordNumber_ptr w);
int WordNumber_get_width(WordNumber_ptr w);
int WordNumber_get_bit(WordNumber_ptr w, int pos);
bool WordNumber_is_zero(WordNumber_ptr w);
bool WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b);
// Order depends on the reading, hence two families: of the 8-bit words 0x80 and 0x01, the first is
// greater when unsigned (128 against 1) and less when signed (-128 against 1). Equality needs no
// such split.
bool WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b);
bool WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b);
// The flag decides the order used, so the maximum of 8-bit 0x80 and 0x01 is 0x80 when unsigned but
// 0x01 when signed.
WordNumber_ptr WordNumber_max(WordNumber_ptr a, WordNumber_ptr b, bool is_signed);
WordNumber_ptr WordNumber_min(WordNumber_ptr a, WordNumber_ptr b, bool is_signed);
/* The text of a constant in base 2, 8, 10 or 16; valid until the next call. */
const char* WordNumber_to_based_string(WordNumber_ptr w, int base, bool is_signed);
// Printing to a stream avoids holding the short-lived text of WordNumber_to_based_string, two
// results of which cannot be used in one printf call.
int WordNumber_based_print(FILE* out, WordNumber_ptr w, int base, bool is_signed);
// A computed constant has no parsed text, so callers must be ready for null.
const char* WordNumber_get_parsed_string(WordNumber_ptr w);
int WordNumber_max_width();
int WordNumber_get_max_width();

/* ---------------------------------------------------------------- manager */
class WordNumberMgr : public EnvObject {
 public:
  explicit WordNumberMgr(VamorEnv* env);
  ~WordNumberMgr() override;
  // A copy would leave two managers holding the same raw WordNumber and UStringMgr pointers.
  WordNumberMgr(const WordNumberMgr&) = delete;
  WordNumberMgr& operator=(const WordNumberMgr&) = delete;

  // Words are shared by all who ask for the same one, so nobody may change a word through the
  // returned pointer.
  WordNumber_ptr find_or_create(uint64_t value, int width, const char* text);
  VamorEnv* env() const { return environment(); }

 private:
  // Keys are hashed and compared by address, so a lookup succeeds only when equal requests lead to
  // the same key pointer. The values are raw pointers, and destroying the map frees none of them.
  std::unordered_map<const void*, WordNumber_ptr> number_hash_;
  // Held by value, so these nodes live exactly as long as the manager.
  NodeMgr key_nodes_;
  UStringMgr* key_strings_;
};

WordNumberMgr_ptr WordNumberMgr_create(VamorEnv* env);
void WordNumberMgr_destroy(WordNumberMgr_ptr self);

WordNumber_ptr word_number_mgr_find_or_create(WordNumberMgr_ptr self, uint64_t value, int width,
                                              const char* text);
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr self, uint64_t value,
                                                    int width);
WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr self, int64_t value,
                                                           int width);
// The limits follow from the width: at 8 bits the signed ones are 0x80 (-128) and 0x7F (127), and
// the unsigned maximum is 0xFF (255).
WordNumber_ptr WordNumberMgr_signed_min_value(WordNumberMgr_ptr self, int width);
WordNumber_ptr WordNumberMgr_signed_max_value(WordNumberMgr_ptr self, int width);
WordNumber_ptr WordNumberMgr_unsigned_max_value(WordNumberMgr_ptr self, int width);
WordNumber_ptr WordNumberMgr_normalize_word_number(WordNumberMgr_ptr self, WordNumber_ptr w);
/* Reads a word-constant text such as 0ud8_255; on a refused text returns
   null and, when err is given, points it at the message. */
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr self, const char* text,
                                                          const char** err);
// The digits come without a prefix such as 0ud8_, so base and width are passed separately.
WordNumber_ptr WordNumberMgr_string_width_to_word_number(WordNumberMgr_ptr self, const char* digits,
                                                         int base, int width);
WordNumber_ptr WordNumberMgr_string_to_word_number(WordNumberMgr_ptr self, const char* digits,
                                                   int base);

WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr self, WordNumber_ptr a);
// The result keeps the operands' width, so at 8 bits 200 plus 100 gives 44, the low eight bits of
// 300.
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr self, WordNumber_ptr a,
                                             WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr self, WordNumber_ptr a,
                                          WordNumber_ptr b);
// Division must know the reading: 8-bit 0xF8 by 2 is 124 when unsigned (248 / 2) but -4, or 0xFC,
// when signed (-8 / 2).
WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr self, WordNumber_ptr a,
                                           WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr self, WordNumber_ptr a);
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr self, WordNumber_ptr a, WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
// The sign bit is what separates the two right shifts: 8-bit 0x80 shifted by 1 gives 0xC0 here and
// 0x40 in the unsigned form.
WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr self, WordNumber_ptr a, int high,
                                        int low);
// The widths add up, so the sum must stay within 64: words of 40 and 30 bits would need 70.
WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr self, WordNumber_ptr a,
                                         WordNumber_ptr b);
WordNumber_ptr WordNumberMgr_unsigned_extend(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
WordNumber_ptr WordNumberMgr_signed_extend(WordNumberMgr_ptr self, WordNumber_ptr a, int n);
