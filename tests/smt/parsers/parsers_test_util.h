// Helpers shared by the SMT-LIB reader and printer tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "smt/parsers/smtlib1_parser.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/terms/term_manager.h"

namespace drev::test {

// Builds terms by hand and reads them from SMT-LIB text in a single term manager, so a test can
// compare a term it built with one it read by pointer. Tests inherit from it or hold one, and the
// error helpers run the same readers but keep only the message.
struct ParsersFixture {
    TermManager tm;
    // The sorts are initialized from tm, so tm has to stay declared above them.
    const Type *Int = tm.get_int_type();
    const Type *Real = tm.get_real_type();
    const Type *Bool = tm.get_bool_type();

    const Term *var(const std::string &name, const Type *sort) { return tm.make_constant(tm.make_symbol(name, sort)); }
    const Symbol *fun(const std::string &name, const std::vector<const Type *> &args, const Type *result)
    {
        return tm.make_symbol(name, tm.make_function_type(args, result));
    }
    const Term *app(const Symbol *f, std::vector<const Term *> args) { return tm.make_uninterpreted_function(f, args); }
    const Term *num(long n) { return tm.make_number(Number(n)); }

    // The conjunction of a v2 script read into this manager.
    const Term *read2(const std::string &text)
    {
        // The reader lasts for this call only; the term belongs to tm and outlives it.
        SmtLib2Parser reader(&tm, true);
        std::istringstream in(text);
        return reader.parse_conjunction(in);
    }
    const Term *read1(const std::string &text)
    {
        SmtLib1Parser reader(&tm);
        std::istringstream in(text);
        return reader.parse(in);
    }
    // The message of the error a v2 script raises ("" when none).
    std::string error2(const std::string &text)
    {
        try {
            // The term is dropped; exceptions not derived from std::exception pass through to the
            // test.
            read2(text);
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    }
    std::string error1(const std::string &text)
    {
        try {
            read1(text);
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    }
};

} // namespace drev::test
