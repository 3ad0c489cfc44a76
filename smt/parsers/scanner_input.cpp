#include "smt/parsers/scanner_input.h"

#include <algorithm>
#include <cstdio>

namespace drev {

void raise_pending(ScannerInput *input)
{
    if (input->pending) {
        std::exception_ptr e = input->pending;
        input->pending = nullptr;
        std::rethrow_exception(e);
    }
}

void scanner_fatal(const char *message) { throw ScannerError(message); }

void scanner_invalid_character(unsigned char c)
{
    char text[8];
    if (c >= 32 && c < 127) {
        std::snprintf(text, sizeof text, "%c", c);
    } else {
        std::snprintf(text, sizeof text, "\\x%02x", c);
    }
    throw ScannerError(std::string("invalid character `") + text + "'");
}

size_t scanner_refill_by_command(ScannerInput *input, char *buf, size_t max_size)
{
    std::istream *in = input->in;
    size_t limit = std::min<size_t>(max_size, 8192);
    size_t n = 0;
    while (n < limit && in && in->good()) {
        int c = in->get();
        if (c == std::char_traits<char>::eof()) {
            break;
        }
        buf[n++] = static_cast<char>(c);
        if (c == ')') {
            break;
        }
    }
    return n;
}

size_t scanner_refill_by_block(ScannerInput *input, char *buf, size_t max_size)
{
    std::istream *in = input->in;
    if (!in || !in->good()) {
        return 0;
    }
    in->read(buf, static_cast<std::streamsize>(std::min<size_t>(max_size, 8192)));
    if (in->fail() && !in->eof()) {
        return 0;
    }
    return static_cast<size_t>(in->gcount());
}

} // namespace drev
