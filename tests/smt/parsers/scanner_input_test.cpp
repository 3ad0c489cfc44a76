// The command-wise refill of the SMT-LIB scanners: each refill ends right
// after a ")" (so that a command runs as soon as it is complete), the last
// one at the end of the stream leaves the stream at its end as the stream's
// own get() would, and output held for a tied stream is written before a
// refill reads (a script answered over a pipe must see each answer before
// it sends the next command).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "smt/parsers/scanner_input.h"

namespace {

std::vector<std::string> refills(drev::ScannerInput &input, size_t max_size)
{
    std::vector<std::string> out;
    std::vector<char> buf(max_size);
    for (int guard = 0; guard < 100; ++guard) {
        const size_t n = drev::scanner_refill_by_command(&input, buf.data(), max_size);
        if (n == 0) break;
        out.emplace_back(buf.data(), n);
    }
    return out;
}

} // namespace

TEST(ScannerRefillByCommand, StopsAfterEachCloseAndAtTheEnd)
{
    struct Case {
        std::string text;
        size_t max_size;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"(check-sat)\n(exit)\n", 8192, {"(check-sat)", "\n(exit)", "\n"}},
        {"(a (b c)) d", 8192, {"(a (b c)", ")", " d"}},
        {"", 8192, {}},
        {"no close at all", 8192, {"no close at all"}},
        // the buffer's size bounds a refill as well
        {"(abcdef)", 3, {"(ab", "cde", "f)"}},
    };
    for (const Case &c : cases) {
        std::istringstream in(c.text);
        drev::ScannerInput input;
        input.in = &in;
        EXPECT_EQ(refills(input, c.max_size), c.pieces) << "text: " << c.text;
        // at the end the stream is where get() leaves it, and stays there
        EXPECT_TRUE(in.eof()) << c.text;
        EXPECT_FALSE(in.good()) << c.text;
        std::vector<char> buf(8);
        EXPECT_EQ(drev::scanner_refill_by_command(&input, buf.data(), buf.size()), 0u) << c.text;
    }
}

TEST(ScannerRefillByCommand, WritesTheTiedStreamBeforeReading)
{
    std::istringstream in("(check-sat)");
    // counts the flushes of the output tied to the input
    struct FlushCounter : std::stringbuf {
        int syncs = 0;
        int sync() override
        {
            ++syncs;
            return std::stringbuf::sync();
        }
    } counter;
    std::ostream counted(&counter);
    counted << "sat\n";
    in.tie(&counted);
    drev::ScannerInput input;
    input.in = &in;
    char buf[64];
    EXPECT_EQ(drev::scanner_refill_by_command(&input, buf, sizeof buf), 11u);
    EXPECT_GE(counter.syncs, 1) << "the tied stream was not flushed before the read";
    // no stream: nothing is read
    drev::ScannerInput none;
    EXPECT_EQ(drev::scanner_refill_by_command(&none, buf, sizeof buf), 0u);
}
