// What the SMT-LIB v2 reader asks of a solver environment for the commands
// that need one (check-sat, get-model, ...). The environment implements it
// and attaches it to the reader; without one, the reader accepts these
// commands and ignores them.
#pragma once

#include <string>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

class SmtLib2Solver {
public:
    using TermList = std::vector<const Term *>;
    using Texts = std::vector<char *>;

    virtual ~SmtLib2Solver() {}
    // The assertions read so far, in order, are those of the current read.
    virtual void check_sat(const TermList &assertions) = 0;
    virtual void check_sat_assumptions(const TermList &assertions, const TermList &assumptions) = 0;
    virtual void check_allsat(const TermList &assertions, const TermList &terms) = 0;
    virtual void get_assertions() = 0;
    virtual void get_unsat_core() = 0;
    virtual void get_unsat_assumptions() = 0;
    virtual void get_proof() = 0;
    virtual void get_assignment() = 0;
    virtual void get_model() = 0;
    virtual void get_value(const Texts &texts) = 0;
    virtual void get_interpolant(const Texts &texts) = 0;
    virtual void get_info(const std::string &keyword) = 0;
    virtual void set_info(const std::string &keyword, const std::string &value) = 0;
    virtual void set_option(const std::string &keyword, const std::string &value) = 0;
    virtual void set_option(const std::string &keyword, int value) = 0;
    virtual void set_option(const std::string &keyword, double value) = 0;
    virtual void reset_assertions() = 0;
};

} // namespace drev
