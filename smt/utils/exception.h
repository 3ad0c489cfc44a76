// Solver exceptions: every error inside the solver is a drev::Exception (or a
// component's nested `error` class derived from it) carrying a text that is
// built in an output string stream.
#pragma once

#include <exception>
#include <sstream>
#include <string>

namespace drev {

// Called once by every construction of a solver exception (copies included),
// right after the leading message is written. It does nothing; it exists so
// that a debugger can stop on any solver error in one place.
void exception_raised_hook();

class Exception : public std::exception {
public:
    explicit Exception(const std::string &msg);
    Exception(const Exception &other);
    ~Exception() override;

    Exception &operator=(const Exception &) = delete;

    // Copies the whole text of the stream into the message cache and returns it.
    const std::string &message() const;

    // The same text as message(); never throws (answers "" on failure).
    const char *what() const noexcept override;

    // Appends the text of any streamable value; calls chain. The result is a
    // plain drev::Exception reference, so `throw e << ...` throws a copy of
    // the base class that carries the full text.
    template <class T>
    Exception &operator<<(const T &value)
    {
        stream_ << value;
        return *this;
    }

protected:
    std::ostringstream stream_;
    mutable std::string message_;
};

} // namespace drev
