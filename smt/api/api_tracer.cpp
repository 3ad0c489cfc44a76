// Shared helpers of the API tracers.
#include "smt/api/api_tracer.h"

#include <sstream>

namespace drev {

// One pass over the text, so inserted replacements are not scanned again: doubling the quote in
// a"b gives a""b even though the replacement contains the quote.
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

void TraceConfigReplay::print_bool(std::ostream &os, const std::string &key, bool value)
{
    entry(os, key, value ? "true" : "false");
}

void TraceConfigReplay::print_int(std::ostream &os, const std::string &key, int32_t value)
{
    entry(os, key, std::to_string(value));
}

void TraceConfigReplay::print_unsigned(std::ostream &os, const std::string &key, uint32_t value)
{
    entry(os, key, std::to_string(value));
}

// the stream's default formatting of a double (as "%g" prints it)
void TraceConfigReplay::print_double(std::ostream &os, const std::string &key, double value)
{
    // Default precision keeps six significant digits, so 0.1234567 is written as 0.123457.
    std::ostringstream v;
    v << value;
    entry(os, key, v.str());
}

void TraceConfigReplay::print_string(std::ostream &os, const std::string &key, const std::string &value)
{
    entry(os, key, value);
}

// Every print method ends here, which makes this the single place where keys are filtered. The
// test matches a prefix, so longer keys that start with it are dropped as well.
void TraceConfigReplay::entry(std::ostream &os, const std::string &key, const std::string &value)
{
    if (key.rfind("debug.api_call_trace", 0) == 0) return;
    statement(os, key, value);
}

} // namespace drev
