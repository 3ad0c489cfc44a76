/*
 * Drives the AIGER reader, record and writer through in-memory texts and temporary files.
 * read_text feeds a string to the reader byte by byte through str_get, and write_text collects the
 * writer's output through str_put, so results can be compared as whole texts or exact error
 * messages. A record is created, filled by reading or by the add calls, possibly reencoded, then
 * written, and whoever holds it must destroy it. Round trips are judged by the ASCII text of the
 * records on both sides.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "aiger/aiger.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

// Keeps a pointer to the text and not a copy, so the string has to outlive the read.
struct StrSrc {
  const std::string *s;
  size_t pos = 0;
};
int str_get(void *st) {
  StrSrc *s = static_cast<StrSrc *>(st);
  if (s->pos >= s->s->size()) return EOF;
  // The cast keeps bytes from 0x80 up positive; without it a 0xff byte could look like EOF in the
  // middle of a binary model.
  return static_cast<unsigned char>((*s->s)[s->pos++]);
}

// Reads text into a fresh record; answers the error text (empty when none).
std::string read_text(const std::string &text, aiger_record **keep = nullptr) {
  aiger_record *r = aiger_record_create();
  StrSrc src{&text};
  const char *err = aiger_record_read(r, &src, str_get);
  // The message is copied before the record can be destroyed, so the answer does not depend on the
  // record's lifetime.
  std::string e = err ? err : "";
  // With keep set the caller owns the record, even when the read failed.
  if (keep)
    *keep = r;
  else
    aiger_record_destroy(r);
  return e;
}

int str_put(char c, void *st) {
  static_cast<std::string *>(st)->push_back(c);
  // Answers the byte as a non-negative number, so that a written 0xff is not taken for EOF.
  return static_cast<unsigned char>(c);
}

std::string write_text(aiger_record *r, int mode) {
  std::string out;
  EXPECT_EQ(aiger_record_write(r, mode, &out, str_put), 1);
  return out;
}

// Builds the string byte by byte because a literal would end at the first zero, and binary gates
// often contain zeros.
std::string bin(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

TEST(AigerReader, ErrorMessages) {
  struct Case {
    std::string text, error;
  };
  // The binary rows follow from the bytes. In "aig 60 59 0 0 1" the gate's left side is 120 and
  // the characters 1 and 2 are read as deltas 49 and 50, giving 71 and 21; the space after them is
  // then no symbol table entry. In the row with bytes 2, 0, 0, 1 the header takes 14 characters
  // and the first gate 15 and 16, so the second gate, whose delta 0 makes literal 4 its own
  // operand, is reported at 17. A fifth code byte of 16 would need bit 32, hence the invalid code.
  const Case cases[] = {
      {"", "line 1: expected 'a' as first character"},
      {"b", "line 1: expected 'a' as first character"},
      {"ax", "line 1: expected 'i' or 'a' after 'a'"},
      {"aax", "line 1: expected 'g' after 'a[ai]'"},
      {"aagx", "line 1: expected ' ' after 'a[ai]g'"},
      {"aag x", "line 1: expected literal"},
      {"aag 1\n", "line 1: expected space after literal 1"},
      {"aag 0 0 0 0 0 0 0 0 1 \n", "line 1: expected new line after literal 1"},
      {"aag 1 1 0 0 0x", "line 1: expected space or new line after literal 0"},
      {"aig 3 1 1 1 0\n", "line 1: invalid maximal variable index"},
      {"aag 3 1 1 1 1\n3\n4 6\n6\n6 2 4\n", "line 2: literal 3 is not a valid input"},
      {"aag 1 1 0 0 0\n4\n", "line 2: literal 4 is not a valid input"},
      {"aag 1 2 0 0 0\n2\n2\n", "line 3: literal 2 already defined as input"},
      {"aag 2 1 1 0 0\n2\n2 4\n", "line 3: literal 2 already defined as input"},
      {"aag 2 0 1 0 1\n2 2\n2 2 2\n", "line 3: literal 2 already defined as latch"},
      {"aag 2 0 0 0 2\n2 1 1\n2 1 1\n", "line 3: literal 2 already defined as AND"},
      {"aag 1 0 1 0 0\n3 2\n", "line 2: literal 3 is not a valid latch"},
      {"aag 1 0 1 0 0\n2 5\n", "line 2: literal 5 is not a valid literal"},
      {"aag 1 0 0 1 0\n4\n", "line 2: literal 4 is not a valid output"},
      {"aag 1 0 0 0 0 1\n4\n", "line 2: literal 4 is not valid bad"},
      {"aag 1 0 0 0 0 0 1\n4\n", "line 2: literal 4 is not a valid constraint"},
      {"aag 1 0 0 0 0 0 0 0 1\n4\n", "line 2: literal 4 is not valid fairness"},
      {"aag 1 0 0 0 1\n3 1 1\n", "line 2: literal 3 is not a valid LHS of AND"},
      {"aag 1 0 0 0 1\n2 4 1\n", "line 2: literal 4 is not a valid literal"},
      {"aag 1 1 0 0 0\n2\ni5 x\n", "line 3: input symbol table entry position 5 too large"},
      {"aag 2 2 0 0 0\n2\n4\ni0 a\ni0 b\n", "line 5: input 0 has multiple symbols"},
      {"aag 1 1 0 0 0\n2\ni0 abc", "line 3: new line missing"},
      {"aag 0 0 0 0 0\nc\nabc", "line 3: new line after comment missing"},
      {"aag 0 0 0 0 0\nx\n", "line 2: expected '[cilobcjf]' or EOF"},
      {"aag 2 1 0 0 1\n2\n4 2 2\n4 2 2\n", "line 4: corrupted symbol table ('aig' instead of 'aag' header?)"},
      {"aig 60 59 0 0 1\n12 5\n", "line 2: corrupted symbol table ('aig' instead of 'aag' header?)"},
      {"aag 1 0 1 0 0\n2 4\n", "line 2: literal 4 is not a valid literal"},
      {"aag 2 0 1 0 0\n2 4\n", "line 2: next state function 4 of latch 2 undefined"},
      {"aag 3 0 0 1 0\n7\n", "line 2: output 6 undefined"},
      {"aag 3 1 0 0 2\n2\n4 6 2\n6 4 2\n", "line 3: cyclic definition for and gate 2"},
      // the line of the gate that closes the cycle, past gates and other sections
      {"aag 5 1 1 1 3\n2\n4 3\n5\n6 2 2\n8 10 2\n10 8 2\n", "line 6: cyclic definition for and gate 4"},
      {"aag 2 0 0 0 1\n2 4 1\n", "line 2: literal 4 in AND 2 undefined"},
      {"aag 2 0 0 0 0 1\n5\n", "line 2: bad 4 undefined"},
      {"aag 2 0 0 0 0 0 1\n4\n", "line 2: constraint 4 undefined"},
      {"aag 2 0 0 0 0 0 0 1\n1\n4\n", "line 3: justice 4 undefined"},
      {"aag 2 1 0 0 0 0 0 2\n2\n1\n2\n2\n2\n4\n", "line 7: justice 4 undefined"},
      {"aag 2 0 0 0 0 0 0 0 1\n4\n", "line 2: fairness 4 undefined"},
      {"aig 1 0 0 0 1\n", "character 14: unexpected end of file"},
      {"aig 1 0 0 0 1\n" + bin({3, 0}), "character 15: invalid delta"},
      // a binary gate can only take its own output: the character its definition starts at
      {"aig 1 0 0 0 1\n" + bin({0, 0}), "character 15: cyclic definition for and gate 1"},
      {"aig 2 0 0 0 2\n" + bin({2, 0, 0, 1}), "character 17: cyclic definition for and gate 2"},
      {"aig 1 0 0 0 1\n" + bin({0x80, 0x80, 0x80, 0x80, 16}), "character 15: invalid code"},
      {"aig 1 0 0 0 1\n" + bin({0x80, 0x80, 0x80, 0x80, 0x80, 0}), "character 15: invalid code"},
  };
  for (const Case &c : cases) EXPECT_EQ(read_text(c.text), c.error) << "input: " << c.text;
}

TEST(AigerReader, ValidInputs) {
  EXPECT_EQ(read_text("aag 0 0 0 0 0\n"), "");
  aiger_record *r;
  EXPECT_EQ(read_text("aag 0 0 0 0 0\nc\na\nb\n", &r), "");
  // Two comment lines give a count of 3, because the null that ends the list is counted too.
  ASSERT_EQ(r->num_comments, 3u);
  EXPECT_STREQ(r->comments[0], "a");
  EXPECT_STREQ(r->comments[1], "b");
  EXPECT_EQ(r->comments[2], nullptr);
  aiger_record_destroy(r);
  // Five-byte delta with last byte 15 is the largest code (rhs0 = lhs - delta wraps
  // into an invalid delta, so test the decoder on a value that fits).
  EXPECT_EQ(read_text("aig 1 0 0 0 1\n" + bin({0x80, 0x80, 0x80, 0x80, 15})), "character 15: invalid delta");
  EXPECT_EQ(read_text("aag 3 2 0 1 1\n2\n4\n6\n6 2 4\ni0 x\ni1 y y\no0 out\nc\nhello\n", &r), "");
  EXPECT_STREQ(aiger_record_symbol(r, 2), "x");
  // A symbol name runs to the end of the line, so it may contain spaces.
  EXPECT_STREQ(aiger_record_symbol(r, 4), "y y");
  EXPECT_STREQ(r->outputs[0].name, "out");
  EXPECT_EQ(aiger_record_lit_kind(r, 1), 0);
  // The kind ignores the sign: 3 is the negation of input 2 and answers 1 as an input, while
  // constants answer 0 and gates 3.
  EXPECT_EQ(aiger_record_lit_kind(r, 3), 1);
  EXPECT_EQ(aiger_record_lit_kind(r, 6), 3);
  // The answer equals the three names x, y y and out. The comment goes as well, leaving just the
  // ending null in the count.
  EXPECT_EQ(aiger_record_strip(r), 3u);
  EXPECT_EQ(r->num_comments, 1u);
  aiger_record_destroy(r);
}

TEST(AigerRecord, CheckAndReencode) {
  aiger_record *r = aiger_record_create();
  aiger_record_add_latch(r, 2, 9, nullptr);
  // Literal 9 is the negation of 8, and nothing defines variable 4. Adding the latch is accepted;
  // the check is what finds it.
  EXPECT_STREQ(aiger_record_check(r), "next state function 9 of latch 2 undefined");
  aiger_record_destroy(r);

  // Inputs 4, 2 (out of order), an unused gate, a gate chain.
  r = aiger_record_create();
  aiger_record_add_input(r, 4, "a");
  aiger_record_add_input(r, 2, "b");
  aiger_record_add_and(r, 10, 4, 2);
  aiger_record_add_and(r, 6, 2, 5);
  aiger_record_add_and(r, 8, 6, 4);
  aiger_record_add_output(r, 9, nullptr);
  EXPECT_EQ(aiger_record_check(r), nullptr);
  EXPECT_EQ(aiger_record_is_reencoded(r), 0);
  // Inputs are renumbered by position, so 4 becomes 2 and 2 becomes 4, and gates follow from 6 on.
  // Gate 6 = 2 & 5 turns into 6 4 3, and gate 8 = 6 & 4 into 8 6 2. Output 9 keeps its number
  // because gate 8 does.
  aiger_record_reencode(r);
  EXPECT_EQ(aiger_record_is_reencoded(r), 1);
  EXPECT_EQ(r->num_ands, 2u);  // the unused gate is dropped
  EXPECT_EQ(r->inputs[0].lit, 2u);
  EXPECT_EQ(r->inputs[1].lit, 4u);
  // Two inputs and the two remaining gates leave no gaps, so the largest variable is 4.
  EXPECT_EQ(r->maxvar, 4u);
  EXPECT_EQ(write_text(r, aiger_ascii_mode), "aag 4 2 0 1 2\n2\n4\n9\n6 4 3\n8 6 2\ni0 a\ni1 b\n");
  aiger_record_destroy(r);
}

TEST(AigerWriter, HeaderAndDeltas) {
  aiger_record *r = aiger_record_create();
  aiger_record_add_fairness(r, 1, nullptr);
  // Fairness is the ninth count, so the zeros before it have to be written; a model without the
  // later sections has only five counts.
  EXPECT_EQ(write_text(r, aiger_ascii_mode), "aag 0 0 0 0 0 0 0 0 1\n1\n");
  aiger_record_destroy(r);

  r = aiger_record_create();
  for (unsigned i = 1; i <= 4; i++) aiger_record_add_input(r, 2 * i, nullptr);
  aiger_record_add_and(r, 10, 6, 4);
  aiger_record_add_output(r, 10, nullptr);
  std::string b = write_text(r, aiger_binary_mode);
  // Binary inputs are implied by the header. The gate 10 = 6 & 4 is stored as the deltas 10 - 6 =
  // 4 and 6 - 4 = 2.
  EXPECT_EQ(b, "aig 5 4 0 1 1\n10\n" + bin({4, 2}));
  char small[8];
  EXPECT_EQ(aiger_record_write_to_string(r, aiger_binary_mode, small, sizeof small), 0);
  // The model takes 19 bytes, but a buffer of exactly that size is refused: one more is needed, as
  // for an ending zero.
  std::vector<char> exact(b.size()), room(b.size() + 1);
  EXPECT_EQ(aiger_record_write_to_string(r, aiger_binary_mode, exact.data(), exact.size()), 0);
  EXPECT_EQ(aiger_record_write_to_string(r, aiger_binary_mode, room.data(), room.size()), 1);
  aiger_record_destroy(r);

  // A delta of 200 takes two bytes, 72 | 128 then 1.
  r = aiger_record_create();
  for (unsigned i = 1; i <= 100; i++) aiger_record_add_input(r, 2 * i, nullptr);
  aiger_record_add_and(r, 202, 2, 2);
  aiger_record_add_output(r, 202, nullptr);
  b = write_text(r, aiger_binary_mode);
  // The gate is 202 = 2 & 2, so the deltas are 200 and 0. The byte 200 here is 72 | 128 and equals
  // the delta by coincidence. With no symbols or comments the gate ends the output.
  EXPECT_EQ(b.substr(b.size() - 3), bin({200, 1, 0}));
  aiger_record_destroy(r);

  // Latch resets: 0 is not written, the latch's own literal is.
  r = aiger_record_create();
  aiger_record_add_latch(r, 2, 3, nullptr);
  aiger_record_add_latch(r, 4, 2, nullptr);
  aiger_record_set_latch_reset(r, 4, 4);
  EXPECT_EQ(write_text(r, aiger_ascii_mode), "aag 2 0 2 0 0\n2 3\n4 2 4\n");
  aiger_record_destroy(r);
}

TEST(AigerWriter, RoundTripsThroughBinaryAndGzip) {
  const std::string text =
      "aag 7 2 2 1 3 1 1 1 1\n2\n4\n6 13 1\n8 6 8\n14\n9\n3\n2\n4\n7\n1\n10 6 2\n12 11 5\n14 12 8\n"
      "i0 req\nl1 busy\nb0 bad\nj0 live\nc\ncomment one\n";
  aiger_record *r;
  ASSERT_EQ(read_text(text, &r), "");
  // Done before the reference text is taken: the binary format needs inputs, latches and gates in
  // consecutive order, so the text must already have that numbering to match what is read back.
  aiger_record_reencode(r);
  const std::string ascii = write_text(r, aiger_ascii_mode);
  const test_util::TempDir tmp("aiger_");
  const std::string &dir = tmp.path();
  ASSERT_FALSE(dir.empty());
  // The file name picks the format: .aig is binary, .aag is ASCII, and a further .gz compresses
  // either.
  for (const char *name : {"/m.aig", "/m.aig.gz", "/m.aag.gz"}) {
    std::string path = dir + name;
    ASSERT_EQ(aiger_record_open_and_write(r, path.c_str()), 1);
    aiger_record *back = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(back, path.c_str()), nullptr) << path;
    EXPECT_EQ(write_text(back, aiger_ascii_mode), ascii) << path;
    aiger_record_destroy(back);
  }
  // A compressed file really is compressed.
  std::string gz = dir + "/n.aag.gz";
  ASSERT_EQ(aiger_record_open_and_write(r, gz.c_str()), 1);
  FILE *f = std::fopen(gz.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A gzip file starts with the bytes 0x1f 0x8b. They are read with plain stdio, since reading
  // through the library would not show whether the file was compressed.
  EXPECT_EQ(std::fgetc(f), 0x1f);
  EXPECT_EQ(std::fgetc(f), 0x8b);
  std::fclose(f);
  aiger_record *missing = aiger_record_create();
  std::string nofile = dir + "/none.aig";
  EXPECT_EQ(std::string(aiger_record_open_and_read(missing, nofile.c_str())), "can not read '" + nofile + "'");
  aiger_record_destroy(missing);
  // A directory cannot be read either (it opens, and its first read fails).
  aiger_record *directory = aiger_record_create();
  EXPECT_EQ(std::string(aiger_record_open_and_read(directory, dir.c_str())), "can not read '" + dir + "'");
  aiger_record_destroy(directory);
  // The parent directory does not exist, so the file cannot be opened and the writer answers 0.
  EXPECT_EQ(aiger_record_open_and_write(r, (dir + "/no/such/dir.aig").c_str()), 0);
  aiger_record_destroy(r);
}

TEST(AigerReader, BenchmarkModelsRoundTrip) {
  const char *over = std::getenv("KORLIX_AIGER_BENCH");
  const std::string dir = over ? std::string(over) + "/" : test_util::source_dir() + "/../shared/bench/aiger/";
  aiger_record *probe = aiger_record_create();
  // Reading one model decides whether the set is there. The probe is destroyed in this branch as
  // well, because GTEST_SKIP leaves the test.
  if (aiger_record_open_and_read(probe, (dir + "eijkS208.aig").c_str())) {
    aiger_record_destroy(probe);
    GTEST_SKIP() << "benchmark models not present";
  }
  aiger_record_destroy(probe);
  for (const char *m : {"eijkS208.aig", "pdtvisvending01.aig", "139442p0neg.aig", "prodconsp1negnv.aig"}) {
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + m).c_str()), nullptr) << m;
    std::string a1 = write_text(r, aiger_ascii_mode);
    std::string b = write_text(r, aiger_binary_mode);
    aiger_record *r2;
    ASSERT_EQ(read_text(b, &r2), "") << m;
    EXPECT_EQ(write_text(r2, aiger_ascii_mode), a1) << m;
    aiger_record *r3;
    ASSERT_EQ(read_text(a1, &r3), "") << m;
    // Reencoding must not change these models: r was written as it was read, and a1 is expected
    // again after the renumbering.
    aiger_record_reencode(r3);
    EXPECT_EQ(write_text(r3, aiger_ascii_mode), a1) << m;
    aiger_record_destroy(r);
    aiger_record_destroy(r2);
    aiger_record_destroy(r3);
  }
}

}  // namespace
