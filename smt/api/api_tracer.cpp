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

// The C-program tracer is not built yet: a requested C trace leaves the
// environment untraced.
std::unique_ptr<ApiTracer> make_c_api_tracer(Environment *, TermManager *, std::ostream &, bool)
{
    return nullptr;
}

} // namespace drev
