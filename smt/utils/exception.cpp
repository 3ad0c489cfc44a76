#include "smt/utils/exception.h"

namespace drev {

// Kept out of line and visible so that a breakpoint on it always works.
__attribute__((noinline)) void exception_raised_hook()
{
    asm volatile("");
}

Exception::Exception(const std::string &msg)
{
    stream_ << msg;
    exception_raised_hook();
}

Exception::Exception(const Exception &other)
    : std::exception(other)
{
    stream_ << other.message();
    exception_raised_hook();
}

Exception::~Exception() = default;

const std::string &Exception::message() const
{
    message_ = stream_.str();
    return message_;
}

const char *Exception::what() const noexcept
{
    try {
        return message().c_str();
    } catch (...) {
        return "";
    }
}

} // namespace drev
