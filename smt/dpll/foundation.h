// What the DPLL(T) core needs of the solver foundation beyond its exceptions
// logger and configuration records: the cooperative termination test.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <ostream>
#include <stdexcept>
#include <string>

#include "smt/utils/configuration.h"
#include "smt/utils/exception.h"
#include "smt/utils/logger.h"

namespace drev {

class Term;
class TermManager;

// Installed by a caller to stop long work; check() throws terminated.
class TerminationTest {
public:
    class terminated : public Exception {
    public:
        terminated() : Exception("user-requested termination") {}
    };
    virtual ~TerminationTest() = default;
    virtual bool stop_requested() = 0;
    void check()
    {
        if (stop_requested()) throw terminated();
    }
};

} // namespace drev
