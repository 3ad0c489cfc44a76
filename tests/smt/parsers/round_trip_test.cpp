// Reading, printing and reading again gives the same hash-consed term.
#include <gtest/gtest.h>

#include "parsers_test_util.h"
#include "round_trip_corpus.h"

using namespace drev;

namespace {

// Gives the tests the shared fixture, though they read each script into a term manager of their
// own.
struct RoundTripTest : ::testing::Test, drev::test::ParsersFixture {
};

// The term read back from the printer's text: t itself, but for the
// reader's own constants (the choices of fp.min and fp.max between zeros),
// which a printer that declares them declares under names of their own, so
// that they read back as the script's symbols of those names.
const Term *read_back_form(TermManager &m, SmtLib2TermPrinter &printer, const Term *t)
{
    // Maps each constant the reader made for itself to the constant it is expected to read back
    // as.
    TermMap own;
    std::vector<const Term *> work{t};
    while (!work.empty()) {
        const Term *u = work.back();
        work.pop_back();
        if (u->get_arity() == 0 && is_reader_own_name(u->symbol->name) && !own.contains(u)) {
            // The lookup works only after the printed text has been read into m, since that
            // reading declares the printed name. When no such symbol exists, the constant maps to
            // itself.
            const Symbol *s = m.get_signature()->find(printer.print_symbol_name(u->symbol).c_str());
            own.insert({u, s ? m.make_constant(s) : u});
        }
        for (const Term *const *a = u->args_begin(); a != u->args_end(); ++a) work.push_back(*a);
    }
    // Without such constants t is returned untouched, so the caller's pointer comparison is
    // against the original term.
    return own.size() == 0 ? t : m.substitute_map(t, own, false, false);
}

TEST_F(RoundTripTest, V2PrintersAndReaderAgree)
{
    for (const auto &script : drev::test::round_trip_corpus) {
        // One manager serves the original reading and all later ones of this script. Equal terms
        // are then the same pointer, which makes EXPECT_EQ on pointers a full structural
        // comparison.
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
                // Stays null if reading throws. The failure is then recorded twice, with the
                // message and by the comparison, and the loop goes on to the next variant.
                const Term *t2 = nullptr;
                try {
                    t2 = again.parse_conjunction(back);
                } catch (const std::exception &e) {
                    ADD_FAILURE() << script.name << ": " << e.what() << "\n" << text.str();
                }
                // read_back_form has to come after the parse, because it searches for symbols
                // which that parse declares.
                EXPECT_EQ(t2, read_back_form(m, printer, t)) << script.name << " format " << bv_format << "\n"
                                                             << text.str();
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
                // print_body and print_term write a term rather than a script, so the text is
                // wrapped in a command that reads a list of terms. The symbols are already known
                // from the first reading.
                std::istringstream back("(.internal-parse-terms (" + text.str() + "))");
                const Term *t2 = nullptr;
                try {
                    const auto &terms = again.read_script(back);
                    // Anything but exactly one term counts as a failed round trip.
                    t2 = terms.size() == 1 ? terms[0] : nullptr;
                } catch (const std::exception &e) {
                    ADD_FAILURE() << script.name << ": " << e.what() << "\n" << text.str();
                }
                EXPECT_EQ(t2, read_back_form(m, printer, t)) << script.name << (body ? " body" : " term") << "\n"
                                                             << text.str();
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
        // The version 1 parser shares m with the version 2 reader, so both must arrive at the same
        // pointer.
        SmtLib1Parser again(&m);
        std::istringstream back(text.str());
        const Term *t2 = nullptr;
        try {
            t2 = again.parse(back);
        } catch (const std::exception &e) {
            ADD_FAILURE() << script.name << ": " << e.what() << "\n" << text.str();
        }
        // Compared with t directly: no script marked for version 1 uses fp.min or fp.max, so there
        // are no reader-made choices to rename.
        EXPECT_EQ(t2, t) << script.name << "\n" << text.str();
    }
}

} // namespace
