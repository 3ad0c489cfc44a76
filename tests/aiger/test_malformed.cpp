// Malformed and hostile AIGER input: every case ends in one reader error that
// says what is wrong, without a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "aiger/aiger.h"
#include "temp_dir.h"
#include "tests/aiger/budget_memory.h"

namespace {

struct Source {
  std::string text;
  size_t pos = 0;
};
int source_get(void *st) {
  Source *s = static_cast<Source *>(st);
  return s->pos < s->text.size() ? static_cast<unsigned char>(s->text[s->pos++]) : EOF;
}

using aiger_test::Budget;
using aiger_test::budget_free;
using aiger_test::budget_malloc;

std::string read_with_budget(const std::string &text, size_t budget) {
  Budget b{budget};
  aiger_record *r = aiger_record_create_with_memory(&b, budget_malloc, budget_free);
  Source src{text};
  const char *err = aiger_record_read(r, &src, source_get);
  std::string e = err ? err : "";
  aiger_record_destroy(r);
  return e;
}

TEST(AigerMalformed, HeaderCountsAndLiteralsAreChecked) {
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      // maxvar + 1 wraps to 0; literals of 2^31 or more do not fit.
      {"aag 4294967295 1 0 0 0\n2\n", "line 1: maximal variable index 4294967295 too large (at most 2147483647)"},
      {"aag 2147483648 1 0 0 0\n2\n", "line 1: maximal variable index 2147483648 too large (at most 2147483647)"},
      {"aig 4294967295 4294967295 0 0 0\n", "line 1: maximal variable index 4294967295 too large (at most 2147483647)"},
      // Digits that overflow 32 bits are an error, not a wrapped literal.
      {"aag 1 1 0 1 0\n4294967298\n2\n", "line 2: number too large (above 4294967295)"},
      {"aag 99999999999 0 0 0 0\n", "line 1: number too large (above 4294967295)"},
      // Counts the file cannot hold end at the end of the file.
      {"aag 1 0 0 0 0 0 0 1000000000\n", "line 2: expected literal"},
      {"aag 1 0 0 0 0 0 0 1\n4000000000\n", "line 3: expected literal"},
      {"aag 1 0 0 0 0 0 0 1\n1\n4\n", "line 3: literal 4 is not valid justice"},
      // Resets other than 0, 1 and the latch itself.
      {"aag 3 0 1 1 0\n2 3 5\n2\n", "line 2: reset 5 of latch 2 is neither 0, 1 nor the latch"},
      {"aag 2 0 2 0 0\n2 2 4\n4 4\n", "line 2: reset 4 of latch 2 is neither 0, 1 nor the latch"},
      // Blank lines and stray spaces are named as such.
      {"aag 1 1 0 1 0\n2\n2\n\n", "line 4: unexpected empty line"},
      {"aag 0 0 0 0 0\n\n", "line 2: unexpected empty line"},
      {"aag 1 1 0 1 0\n2\n2\n i0 x\n", "line 4: unexpected space"},
      // Names and comments are C strings.
      {std::string("aag 1 1 0 0 0\n2\ni0 a\0b\n", 23), "line 3: zero byte in symbol name"},
  };
  for (const Case &c : cases) {
    aiger_record *r = aiger_record_create();
    Source src{c.text};
    const char *err = aiger_record_read(r, &src, source_get);
    EXPECT_EQ(std::string(err ? err : ""), c.error) << "input: " << c.text;
    aiger_record_destroy(r);
  }
}

// abc writes a zero byte into its comment section: such files are read,
// the comment without its zero bytes.
TEST(AigerMalformed, ZeroBytesInCommentsAreDropped) {
  aiger_record *r = aiger_record_create();
  Source src{std::string("aag 0 0 0 0 0\nc\nx\0y\n\0\n", 22)};
  ASSERT_EQ(aiger_record_read(r, &src, source_get), nullptr);
  ASSERT_NE(r->comments[0], nullptr);
  EXPECT_STREQ(r->comments[0], "xy");
  ASSERT_NE(r->comments[1], nullptr);
  EXPECT_STREQ(r->comments[1], "");
  EXPECT_EQ(r->comments[2], nullptr);
  aiger_record_destroy(r);
}

TEST(AigerMalformed, ValidResetsStillRead) {
  aiger_record *r = aiger_record_create();
  Source src{"aag 3 0 3 0 0\n2 2 0\n4 4 1\n6 6 6\n"};
  ASSERT_EQ(aiger_record_read(r, &src, source_get), nullptr);
  EXPECT_EQ(r->latches[0].reset, 0u);
  EXPECT_EQ(r->latches[1].reset, 1u);
  EXPECT_EQ(r->latches[2].reset, 6u);
  aiger_record_destroy(r);
  // A record built through the interface with a bad reset fails its check.
  r = aiger_record_create();
  aiger_record_add_latch(r, 2, 2, nullptr);
  aiger_record_set_latch_reset(r, 2, 7);
  EXPECT_STREQ(aiger_record_check(r), "invalid reset value 7 of latch 2");
  aiger_record_destroy(r);
}

TEST(AigerMalformed, HugeIndicesCostNoMemoryUpFront) {
  // A large maxvar with small literals reads within a tiny budget: tables
  // follow the literals used, not the header.
  EXPECT_EQ(read_with_budget("aag 2000000000 1 0 1 0\n2\n2\n", 4096), "");
  EXPECT_EQ(read_with_budget("aag 2000000000 0 0 0 0 0 0 3000000\n", 4096), "line 2: expected literal");
  // A literal that needs a table beyond the budget is an allocation failure
  // reported as a reader error.
  EXPECT_EQ(read_with_budget("aag 2000000000 1 0 1 0\n4000000000\n4000000000\n", 1 << 20),
            "line 2: out of memory while reading the model");
  // Binary inputs take no bytes: their count alone must not allocate the table.
  EXPECT_EQ(read_with_budget("aig 2147483647 2147483647 0 0 0\n", 1 << 20).substr(0, 7), "line 1:");
}

TEST(AigerMalformed, DamagedCompressedFilesAreNamedSo) {
  const test_util::TempDir tmp("aiger_malformed_");
  ASSERT_FALSE(tmp.path().empty());
  const std::string path = tmp.path() + "/m.aag.gz";
  gzFile gz = gzopen(path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  const std::string model = "aag 1 1 0 1 0\n2\n2\n";
  gzwrite(gz, model.data(), unsigned(model.size()));
  gzclose(gz);
  aiger_record *r = aiger_record_create();
  EXPECT_EQ(aiger_record_open_and_read(r, path.c_str()), nullptr);
  aiger_record_destroy(r);
  // Truncate the compressed stream inside its data.
  FILE *f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(char(c));
  std::fclose(f);
  for (size_t keep : {size_t(12), bytes.size() - 6}) {
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, keep, f);
    std::fclose(f);
    r = aiger_record_create();
    const char *err = aiger_record_open_and_read(r, path.c_str());
    EXPECT_STREQ(err, "corrupt or truncated compressed data") << keep;
    aiger_record_destroy(r);
  }
}

}  // namespace
