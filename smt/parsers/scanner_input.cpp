#include "smt/parsers/scanner_input.h"

#include <algorithm>
#include <cstdio>
#include <ios>
#include <ostream>
#include <streambuf>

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
    if (!in || !in->good()) {
        return 0;
    }
    // The characters come from the stream's buffer directly: the stream's
    // get() built a sentry for each (a fifth of reading a script). What the
    // sentry does besides, flushing the tied output stream before a read
    // that may wait, is done once here: nothing is written while a refill
    // reads, as commands run between refills.
    if (std::ostream *tied = in->tie()) {
        tied->flush();
    }
    std::streambuf *sb = in->rdbuf();
    size_t n = 0;
    while (n < max_size) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // as get() leaves the stream at the end
            in->setstate(std::ios::eofbit | std::ios::failbit);
            break;
        }
        buf[n++] = static_cast<char>(c);
        // A comment is one token: after a refill that ends inside it the
        // scanner matches it again from its start, so stopping at each of
        // its ")" made a comment of n such characters cost n^2 steps (a
        // comment line of 100,000 "next(...)" took minutes). Strings and
        // quoted symbols are scanned a character at a time; they are
        // followed only to tell a ";" in them from a comment's. A wrong
        // guess (an escaped quote) changes where a refill stops, never
        // what is read.
        using Refill = ScannerInput::Refill;
        switch (input->refill) {
        case Refill::CODE:
            if (c == ';') input->refill = Refill::COMMENT;
            else if (c == '"') input->refill = Refill::STRING;
            else if (c == '|') input->refill = Refill::QUOTED;
            break;
        case Refill::COMMENT:
            if (c == '\n') input->refill = Refill::CODE;
            break;
        case Refill::STRING:
            if (c == '"') input->refill = Refill::CODE;
            break;
        case Refill::QUOTED:
            if (c == '|') input->refill = Refill::CODE;
            break;
        }
        if (c == ')' && input->refill != Refill::COMMENT) {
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
    in->read(buf, static_cast<std::streamsize>(max_size));
    if (in->fail() && !in->eof()) {
        return 0;
    }
    return static_cast<size_t>(in->gcount());
}

} // namespace drev
