// Reading, printing and reading again gives the same hash-consed term.
#include <gtest/gtest.h>

#include "parsers_test_util.h"
#include "round_trip_corpus.h"

using namespace drev;

namespace {

struct RoundTripTest : ::testing::Test, drev::test::ParsersFixture {
};

TEST_F(RoundTripTest, V2PrintersAndReaderAgree)
{
    for (const auto &script : drev::test::round_trip_corpus) {
        TermManager m;
        SmtLib2Parser first(&m, false);
        std::istringstream in(script.text);
        const Term *t = first.parse_conjunction(in);
        for (int bv_format : {0, 1, 2}) {
            PrinterConfig options;
            options.bv_number_format = bv_format;
            options.fp_number_format = 1;
            for (bool defines : {true, false}) {
                SmtLib2TermPrinter printer(&m, &options, "ALL", "", defines);
                std::ostringstream text;
                printer.print_formula(text, t);
                SmtLib2Parser again(&m, false);
                std::istringstream back(text.str());
                const Term *t2 = nullptr;
                try {
                    t2 = again.parse_conjunction(back);
                } catch (const std::exception &e) {
                    ADD_FAILURE() << script.name << ": " << e.what() << "\n" << text.str();
                }
                EXPECT_EQ(t2, t) << script.name << " format " << bv_format << "\n" << text.str();
            }
            SmtLib2TermPrinter printer(&m, &options, "", "", true);
            for (bool body : {true, false}) {
                std::ostringstream text;
                if (body) {
                    printer.print_body(text, t, true);
                } else {
                    printer.print_term(text, t);
                }
                SmtLib2Parser again(&m, false);
                std::istringstream back("(.internal-parse-terms (" + text.str() + "))");
                const Term *t2 = nullptr;
                try {
                    const auto &terms = again.read_script(back);
                    t2 = terms.size() == 1 ? terms[0] : nullptr;
                } catch (const std::exception &e) {
                    ADD_FAILURE() << script.name << ": " << e.what() << "\n" << text.str();
                }
                EXPECT_EQ(t2, t) << script.name << (body ? " body" : " term") << "\n" << text.str();
            }
        }
    }
}

TEST_F(RoundTripTest, V1PrinterAndReaderAgree)
{
    for (const auto &script : drev::test::round_trip_corpus) {
        if (!script.v1) {
            continue;
        }
        TermManager m;
        SmtLib2Parser first(&m, false);
        std::istringstream in(script.text);
        const Term *t = first.parse_conjunction(in);
        SmtLib1TermPrinter printer(&m, nullptr, "QF_AUFBVLIA", "unknown");
        std::ostringstream text;
        printer.print_formula(text, t);
        SmtLib1Parser again(&m);
        std::istringstream back(text.str());
        const Term *t2 = nullptr;
        try {
            t2 = again.parse(back);
        } catch (const std::exception &e) {
            ADD_FAILURE() << script.name << ": " << e.what() << "\n" << text.str();
        }
        EXPECT_EQ(t2, t) << script.name << "\n" << text.str();
    }
}

} // namespace
