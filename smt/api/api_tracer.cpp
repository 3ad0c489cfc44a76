// Shared helpers of the API tracers, and the tracer factories used by the
// environment when a trace is requested.
#include "smt/api/api_tracer.h"

#include <memory>
#include <ostream>

namespace drev {

class Environment;
class TermManager;

std::string escape_char(const std::string &text, char c, const std::string &replacement)
{
    std::string out;
    for (char x : text) {
        if (x == c)
            out += replacement;
        else
            out += x;
    }
    return out;
}

} // namespace drev

namespace drev {

// No tracer kind is built yet: a requested trace leaves the environment
// untraced.
std::unique_ptr<ApiTracer> make_c_api_tracer(Environment *, TermManager *, std::ostream &, bool)
{
    return nullptr;
}

std::unique_ptr<ApiTracer> make_smtlib2_api_tracer(Environment *, TermManager *, std::ostream &, bool, bool)
{
    return nullptr;
}

} // namespace drev
