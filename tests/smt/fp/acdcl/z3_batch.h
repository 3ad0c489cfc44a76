// Formulas that must be unsatisfiable for z3, gathered into one script (one
// z3 run for a whole test) with a label before each.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "smt/parsers/term_printer.h"
#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"

namespace drev::fp {

struct Z3Batch {
    TermManager &tm;
    std::string path = test_util::test_scratch_dir() + "/batch.smt2";
    std::ofstream out{path};
    size_t count = 0;

    void add(const Term *f, const std::string &label)
    {
        SmtLib2TermPrinter printer(&tm, nullptr, "", "", false, nullptr);
        out << "(echo \"" << label << "\")\n";
        printer.print_formula(out, f);
        out << "(check-sat)\n(reset)\n";
        ++count;
    }
    // a script of its own (declarations, assertions, a check)
    void add_file(const std::string &file, const std::string &label)
    {
        std::ifstream in(file);
        ASSERT_TRUE(in.good()) << file;
        std::stringstream text;
        text << in.rdbuf();
        out << "(echo \"" << label << "\")\n" << text.str() << "(reset)\n";
        ++count;
    }
    // every formula unsat for z3
    void expect_all_unsat()
    {
        out.close();
        std::string text;
        theory_test::run_program({"/usr/bin/z3", "-T:120", path}, &text);
        std::istringstream in(text);
        std::string line, label;
        size_t unsat = 0;
        while (std::getline(in, line)) {
            if (line.rfind("@", 0) == 0) {
                label = line;
                continue;
            }
            EXPECT_EQ(line, "unsat") << label;
            unsat += line == "unsat";
        }
        EXPECT_EQ(unsat, count);
    }
};

} // namespace drev::fp
