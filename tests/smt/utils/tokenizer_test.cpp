/*
 * Checks how Tokenizer cuts a text at delimiter characters or, when none are given, at white
 * space. The split helpers collect the tokens through the iterators, and the last test also steps
 * the tokenizer by hand with advance() and current().
 */
#include "smt/utils/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using drev::str::Tokenizer;

namespace {

// max limits the number of cuts, not of tokens: "a=b=c" with 1 gives "a" and "b=c". Zero means no
// limit.
std::vector<std::string> split(const std::string &text, const std::string &delims, uint64_t max = 0)
{
    Tokenizer tok(text, delims, max);
    return std::vector<std::string>(tok.begin(), tok.end());
}

std::vector<std::string> split_space(const std::string &text, uint64_t max = 0)
{
    Tokenizer tok(text, max);
    return std::vector<std::string>(tok.begin(), tok.end());
}

using V = std::vector<std::string>;

} // namespace

TEST(Tokenizer, DelimiterSplitsKeepEmptyTokens)
{
    struct Case {
        std::string text, delims;
        uint64_t max;
        V expected;
    } cases[] = {
        {"a,b", ",", 0, {"a", "b"}},
        {"a,", ",", 0, {"a", ""}},
        {",a", ",", 0, {"", "a"}},
        {"", ",", 0, {""}},
        {"a,,b", ",", 0, {"a", "", "b"}},
        {"key = value", "=", 1, {"key ", " value"}},
        {"a=b=c", "=", 1, {"a", "b=c"}},
        {"a=b=c", "=", 2, {"a", "b", "c"}},
        {"a=b=c", "=", 5, {"a", "b", "c"}},
        {"a;b,c", ",;", 0, {"a", "b", "c"}},
        {"a=", "=", 1, {"a", ""}},
        {"abc", ",", 0, {"abc"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(split(c.text, c.delims, c.max), c.expected) << c.text;
    }
}

TEST(Tokenizer, WhiteSpaceSplits)
{
    // Neighbouring blanks are not merged: the two spaces enclose an empty token.
    EXPECT_EQ(split_space("a  b"), (V{"a", "", "b"}));
    EXPECT_EQ(split_space("a\tb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(split_space("a b c", 1), (V{"a", "b c"}));
    EXPECT_EQ(split_space(""), (V{""}));
    EXPECT_EQ(split_space(" x "), (V{"", "x", ""}));
}

TEST(Tokenizer, OffsetsAndAdvancePastEnd)
{
    std::string text = "a,bb,c";
    Tokenizer tok(text, ",");
    std::vector<uint64_t> offsets;
    for (auto it = tok.begin(); it != tok.end(); ++it) {
        offsets.push_back(it.offset());
    }
    // Offsets are positions in the text: "bb" starts at 2, its comma is at 4, and "c" follows at
    // 5.
    EXPECT_EQ(offsets, (std::vector<uint64_t>{0, 2, 5}));
    EXPECT_EQ(tok.advance(), drev::str::TokenizerBase::npos);
    // Advancing again at the end is allowed and leaves the last token current.
    EXPECT_EQ(tok.advance(), drev::str::TokenizerBase::npos);
    EXPECT_EQ(tok.current(), "c");
}
