#include "smt/utils/logger.h"

#include <cstring>

#include "smt/utils/file_stream.h"

namespace drev {

Logger::Logger() = default;

Logger::~Logger()
{
    for (const char *name : sections_) {
        delete[] name;
    }
}

void Logger::enable_section(const char *name)
{
    if (sections_.contains(name)) {
        return;
    }
    std::size_t n = std::strlen(name);
    char *copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    try {
        sections_.insert(copy);
    } catch (...) {
        delete[] copy;
        throw;
    }
}

void Logger::disable_section(const char *name)
{
    auto it = sections_.find(name);
    if (it == sections_.end()) {
        return;
    }
    const char *stored = *it;
    sections_.erase(it);
    delete[] stored;
}

bool Logger::is_section_enabled(const char *name) const
{
    if (all_sections_ || name[0] == '\0') {
        return true;
    }
    return sections_.contains(name);
}

Logger &Logger::section(const char *name)
{
    suppressed_ = !is_section_enabled(name);
    return *this;
}

Logger &Logger::operator<<(LogOnlyOnTerminal)
{
    if (!is_terminal(*out)) {
        level_ = -1;
    }
    return *this;
}

void Logger::end_message()
{
    level_ = 0;
    suppressed_ = false;
}

Logger &Logger::operator<<(LogEndl)
{
    if (is_visible()) {
        *out << '\n';
        out->flush();
        if (spinner_enabled_) {
            return_pending_ = true;
        }
    }
    end_message();
    return *this;
}

Logger &Logger::operator<<(LogFlush)
{
    if (is_visible()) {
        out->flush();
    }
    end_message();
    return *this;
}

void Logger::spin()
{
    if (!spinner_enabled_ || !is_terminal(*out)) {
        return;
    }
    char frame = spinner_chars_[spinner_index_++];
    *out << '\r' << frame;
    out->flush();
    if (spinner_index_ > 3) {
        spinner_index_ = 0;
    }
}

void Logger::clear_spinner()
{
    if (return_pending_) {
        if (is_terminal(*out)) {
            *out << '\r';
        }
        return_pending_ = false;
    }
}

void configure_logger(Logger &log, std::int32_t verbosity, const std::vector<std::string> &log_sections,
                      std::ostream &out)
{
    log.verbosity = verbosity;
    log.out = &out;
    if (log_sections.empty()) {
        log.set_all_sections(true);
    }
    for (const std::string &name : log_sections) {
        log.enable_section(name.c_str());
    }
}

} // namespace drev
