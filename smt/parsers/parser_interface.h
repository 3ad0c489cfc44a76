// The common interface of the SMT-LIB readers.
#pragma once

#include <istream>
#include <string>

#include "smt/terms/term.h"
#include "smt/utils/exception.h"

namespace drev {

class ParserInterface {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
    };

    virtual ~ParserInterface() {}
    // Reads the whole input and returns its formula.
    virtual const Term *parse(std::istream &in) = 0;
    virtual std::string get_logic() { return ""; }
    // 0 unknown, 1 unsat, 2 sat.
    virtual int get_status() { return 0; }
};

} // namespace drev
