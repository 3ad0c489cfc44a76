/*
 * Checks OptionParser from registration through setting and parsing to the printed help. Each
 * parser test but the registration one starts from make_parser, which registers the same six
 * one-letter options under the style the test asks for. Refusals are mostly compared as full
 * message texts, which error_of extracts from the thrown OptionParser::error. Direct set_option
 * calls come first, then parse, whose messages add the command-line argument at fault. The
 * wrapping test needs no parser, since wrap_text is called on the class.
 */
#include "smt/utils/option_parser.h"

#include <gtest/gtest.h>

#include <sstream>

using drev::OptionParser;

namespace {

// Catches only OptionParser::error, so an exception of another type leaves the helper and fails
// the running test. A normal return gives a marker text, which keeps "nothing thrown" apart from
// an error with an empty message.
std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OptionParser::error &e) {
        return e.what();
    }
    return "<no error>";
}

OptionParser make_parser(OptionParser::FlagStyle style)
{
    OptionParser p(style);
    p.add_option("b", OptionParser::OPT_BOOL, "a flag");
    p.add_option("u", OptionParser::OPT_UINT, "unsigned");
    p.add_option("i", OptionParser::OPT_INT, "signed");
    p.add_option("f", OptionParser::OPT_FLOAT, "float");
    p.add_option("s", OptionParser::OPT_STRING, "string");
    p.add_option("n", OptionParser::OPT_NONE, "none");
    return p;
}

} // namespace

TEST(OptionParser, ValueTextsByKind)
{
    // The large numbers probe the 32-bit limits from both sides. 4294967297 is 2^32 + 1 and would
    // wrap to 1, so a check made after narrowing would accept it; the 23-digit text does not fit
    // 64 bits either.
    struct Case {
        const char *option;
        const char *text;
        bool ok;
    } cases[] = {
        {"b", "true", true},   {"b", "false", true},  {"b", "TRUE", false}, {"b", "", false},
        {"u", "0", true},      {"u", "123", true},    {"u", "-1", false},   {"u", "+1", false},
        {"u", "", false},      {"u", "1.5", false},   {"u", "4294967295", true},
        {"u", "4294967296", false}, {"u", "4294967297", false}, {"u", "99999999999999999999999", false},
        {"i", "-1", true},     {"i", "1-", false},    {"i", "-", false},    {"i", "", false},
        {"i", "1.5", false},   {"i", "2147483647", true}, {"i", "-2147483648", true},
        {"i", "2147483648", false}, {"i", "-2147483649", false},
        {"f", "0.5", true},    {"f", ".5", true},     {"f", "5.", true},    {"f", "1e3", false},
        {"f", "-0.5", false},  {"f", "1.2.3", false}, {"f", "", false},
        {"s", "", true},       {"s", "any text", true},
        {"n", "", true},       {"n", "x", false},
    };
    for (const Case &c : cases) {
        // A new parser for each row, so that is_set tells about this row's text alone and not
        // about an earlier accepted one.
        OptionParser p = make_parser(OptionParser::STYLE_EXPLICIT_VALUE);
        std::string msg = error_of([&] { p.set_option(c.option, c.text, 0); });
        if (c.ok) {
            EXPECT_EQ(msg, "<no error>") << c.option << " " << c.text;
            EXPECT_TRUE(p.is_set(c.option));
        } else {
            EXPECT_EQ(msg, std::string("bad value for option: ") + c.option + ", value: " + c.text);
            EXPECT_FALSE(p.is_set(c.option)) << c.option << " " << c.text;
        }
    }
    OptionParser p = make_parser(OptionParser::STYLE_EXPLICIT_VALUE);
    p.set_option("u", "4294967295", 0);
    int32_t v = 0;
    // An unsigned option is read through get_int, which has a signed result: 4294967295 arrives as
    // -1, and the cast to uint32_t gives the full value back.
    EXPECT_TRUE(p.get_int("u", v));
    EXPECT_EQ(static_cast<uint32_t>(v), 4294967295u);
    p.set_option("f", "0.02", 0);
    float f = 0;
    EXPECT_TRUE(p.get_float("f", f));
    EXPECT_EQ(f, 0.02f);
    // An unregistered name has its own message. There is no command-line part here because
    // set_option was called directly, not through parse.
    EXPECT_EQ(error_of([&] { p.set_option("zz", "1", 0); }), "unknown option: zz, value: 1");
}

TEST(OptionParser, Priorities)
{
    OptionParser p = make_parser(OptionParser::STYLE_EXPLICIT_VALUE);
    int32_t v = 0;
    // Being registered is not enough: without a value the getter answers false.
    EXPECT_FALSE(p.get_int("u", v));
    // A smaller number is the stronger priority. The value set at 1 survives a set at 2, gives way
    // to another at 1, and then to one at 0.
    p.set_option("u", "1", 1);
    p.set_option("u", "2", 2); // weaker: accepted, changes nothing
    EXPECT_TRUE(p.get_int("u", v));
    EXPECT_EQ(v, 1);
    p.set_option("u", "3", 1); // equal: the later wins
    p.get_int("u", v);
    EXPECT_EQ(v, 3);
    p.set_option("u", "4", 0);
    p.get_int("u", v);
    EXPECT_EQ(v, 4);
    EXPECT_ANY_THROW(p.set_option("u", "x", 0)); // a refused text never changes the option
    p.get_int("u", v);
    EXPECT_EQ(v, 4);
    // The priority stored with the option is that of the last accepted value.
    EXPECT_EQ(p.find_option("u")->priority, 0);
}

TEST(OptionParser, ParseStyles)
{
    std::vector<std::string> others;
    {
        OptionParser p = make_parser(OptionParser::STYLE_EXPLICIT_VALUE);
        // parse starts after argv[0], so "prog" is not among the others. In this style "+x" is a
        // plain argument, and an option is cut at its first '=', so s receives "a=b". "TRUE"
        // passes here although set_option refuses it in the table above.
        const char *argv[] = {"prog", "-b=TRUE", "file", "+x", "-u=7", "-s=a=b"};
        p.parse(6, argv, others, 0);
        bool b = false;
        EXPECT_TRUE(p.get_bool("b", b) && b);
        std::string s;
        EXPECT_TRUE(p.get_string("s", s));
        EXPECT_EQ(s, "a=b");
        EXPECT_EQ(others, (std::vector<std::string>{"file", "+x"}));
        // With explicit values a bare boolean is an error, reported with an empty value.
        const char *bad[] = {"prog", "-b"};
        EXPECT_EQ(error_of([&] { p.parse(2, bad, others, 0); }),
                  "bad option format: b, value: , command-line: -b");
        // A text that set_option would call a bad value is reported by parse as a bad option
        // format, while an unknown name keeps its wording and only gains the command-line part.
        const char *bad2[] = {"prog", "-u=x"};
        EXPECT_EQ(error_of([&] { p.parse(2, bad2, others, 0); }),
                  "bad option format: u, value: x, command-line: -u=x");
        const char *unknown[] = {"prog", "-zz=1"};
        EXPECT_EQ(error_of([&] { p.parse(2, unknown, others, 0); }),
                  "unknown option: zz, value: 1, command-line: -zz=1");
    }
    {
        OptionParser p = make_parser(OptionParser::STYLE_NEGATION_PREFIX);
        // Both arguments have the same priority, so the later one wins and b ends false. The local
        // b starts as true, which shows that get_bool really wrote to it.
        const char *argv[] = {"prog", "-b", "-no_b"};
        p.parse(3, argv, others, 0);
        bool b = true;
        EXPECT_TRUE(p.get_bool("b", b));
        EXPECT_FALSE(b);
        // The negated form takes no value, not even a valid one, and the message names the option
        // without its no_ prefix.
        const char *bad[] = {"prog", "-no_b=true"};
        EXPECT_EQ(error_of([&] { p.parse(2, bad, others, 0); }),
                  "bad option format: b, value: true, command-line: -no_b=true");
        // Only a boolean can be negated: u is refused although 3 is a valid unsigned text.
        const char *bad2[] = {"prog", "-no_u=3"};
        EXPECT_EQ(error_of([&] { p.parse(2, bad2, others, 0); }),
                  "bad option format: u, value: 3, command-line: -no_u=3");
    }
    {
        OptionParser p = make_parser(OptionParser::STYLE_PLUS_MINUS);
        // Here '+' switches a boolean on or assigns a value, and '-' switches a boolean off.
        const char *argv[] = {"prog", "+b", "+u=5", "-b"};
        p.parse(4, argv, others, 0);
        bool b = true;
        int32_t u = 0;
        EXPECT_TRUE(p.get_bool("b", b));
        EXPECT_FALSE(b);
        EXPECT_TRUE(p.get_int("u", u));
        EXPECT_EQ(u, 5);
        // A minus cannot carry a value in this style, even for an option that takes one.
        const char *bad[] = {"prog", "-u=5"};
        EXPECT_ANY_THROW(p.parse(2, bad, others, 0));
    }
}

TEST(OptionParser, RegistrationSectionsAndUsage)
{
    OptionParser p(OptionParser::STYLE_EXPLICIT_VALUE);
    p.add_section("General options:");
    EXPECT_TRUE(p.add_option("verbosity", OptionParser::OPT_UINT, "Set the vebosity level."));
    EXPECT_TRUE(p.add_option("proof_generation", OptionParser::OPT_BOOL, "Enable proof generation."));
    // A taken name is refused even with another kind, and the first registration keeps its help
    // text.
    EXPECT_FALSE(p.add_option("verbosity", OptionParser::OPT_BOOL, "other"));
    EXPECT_EQ(p.get_help("verbosity"), "Set the vebosity level.");
    EXPECT_EQ(p.get_help("nothing"), "");
    std::ostringstream os;
    p.print_usage(os, "", OptionParser::SORT_BY_SECTION, OptionParser::LAYOUT_INDENTED);
    // Inside a section the options come by name, so proof_generation precedes verbosity although
    // it was added later. An unsigned option is shown as INT.
    EXPECT_EQ(os.str(), "General options:\n"
                        " -proof_generation=BOOL \n"
                        "          Enable proof generation.\n"
                        " -verbosity=INT \n"
                        "          Set the vebosity level.\n");

    p.add_section("Other:");
    p.add_option("z", OptionParser::OPT_FLOAT, "zed");
    // Naming a known section goes back to it instead of opening a new one, so "a" lands in section
    // 1 and not in a third.
    p.add_section("General options:");
    p.add_option("a", OptionParser::OPT_STRING, "first\nsecond");
    EXPECT_EQ(p.find_option("a")->section, 1);
    EXPECT_TRUE(p.remove_option("z"));
    p.add_option("z2", OptionParser::OPT_NONE, "");
    // Orders count from 1: verbosity 1, proof_generation 2, z 3, a 4, z2 5.
    EXPECT_EQ(p.find_option("z2")->order, 5); // removal keeps the count; a refused name takes none

    std::ostringstream cols;
    p.print_usage(cols, "Usage:", OptionParser::SORT_BY_ORDER, OptionParser::LAYOUT_COLUMNS);
    // Widest form: "proof_generation" (16) + 5; indentation 24.
    EXPECT_EQ(cols.str(), "Usage:\n"
                          " -verbosity=INT         Set the vebosity level.\n"
                          " -proof_generation=BOOL Enable proof generation.\n"
                          " -a=STR                 first\n"
                          "                        second\n"
                          " -z2                    \n");
    std::ostringstream tab;
    // Sorting by name brings "a" to the front. The first 15 characters are exactly its first line,
    // newline included.
    p.print_usage(tab, "", OptionParser::SORT_BY_NAME, OptionParser::LAYOUT_TAB);
    EXPECT_EQ(tab.str().substr(0, 15), " -a=STR \tfirst\n");

    std::set<std::string> set;
    p.set_option("a", "x", 0);
    // Four options are registered at this point, but only the one given a value is collected.
    p.collect_set_options(set);
    EXPECT_EQ(set, (std::set<std::string>{"a"}));
}

TEST(OptionParser, WrapText)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(OptionParser::wrap_text("short", 10), (V{"short"}));
    // A newline breaks the line even when the whole text fits the width, and a final newline
    // leaves an empty last line.
    EXPECT_EQ(OptionParser::wrap_text("a\n\nb\n", 10), (V{"a", "", "b", ""}));
    // A word is counted with the blank after it: "aaa bbb " is exactly 8 wide and still fits. The
    // last word gets a blank too, though the input has none there.
    EXPECT_EQ(OptionParser::wrap_text("aaa bbb ccc ddd", 8), (V{"aaa bbb ", "ccc ddd "}));
    // A word wider than the limit is never cut. It does not fit the empty first line either, so
    // that line is emitted empty before it.
    EXPECT_EQ(OptionParser::wrap_text("verylongword x", 5), (V{"", "verylongword ", "x "}));
    // Repeated blanks are kept: "a  b " fills all 5 columns. "c d " takes 4, and "e " would make
    // it 6, so a new line starts.
    EXPECT_EQ(OptionParser::wrap_text("a  b c d e f", 5), (V{"a  b ", "c d ", "e f "}));
}
