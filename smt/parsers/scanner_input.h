// What the SMT-LIB scanners keep besides the generated state: the stream
// they read, the text of a string or quoted symbol being collected, and a
// token handed back to be read again.
#pragma once

#include <cstddef>
#include <exception>
#include <istream>
#include <string>

#include "smt/utils/exception.h"

namespace drev {

// A failure inside a scanner (an invalid character, an internal condition):
// the reader reports it with its line.
class ScannerError : public Exception {
public:
    using Exception::Exception;
};

struct ScannerInput {
    std::istream *in = nullptr;
    std::string collected;
    bool pushed_back_open = false; // a "(" to deliver before reading on
    // Strings as SMT-LIB 2.6 writes them: a backslash is a character like
    // any other (the reader sets it once a script declares a standard logic).
    bool standard_strings = false;
    // The failure that stopped the grammar; it is raised once the grammar
    // has released what it held.
    std::exception_ptr pending;
    // The tokens of the command being read, one space apart (none inside
    // parentheses' ends), strings and quoted symbols written out again; a
    // token's location holds its span in it (first_column, last_column).
    std::string transcript;
    // Where the last refill stopped: in a comment, a string or a quoted
    // symbol (see scanner_refill_by_command).
    enum class Refill { CODE, COMMENT, STRING, QUOTED } refill = Refill::CODE;
};

// Raises the pending failure of `input`, if any, and clears it.
void raise_pending(ScannerInput *input);

[[noreturn]] void scanner_fatal(const char *message);
[[noreturn]] void scanner_invalid_character(unsigned char c);

// Reads characters one at a time and stops right after a ")" outside a
// comment, so that a command is executed as soon as it is complete.
size_t scanner_refill_by_command(ScannerInput *input, char *buf, size_t max_size);
// Reads a block.
size_t scanner_refill_by_block(ScannerInput *input, char *buf, size_t max_size);

} // namespace drev
