// The solver's log writer. A message is written to the output stream only
// when its section is enabled and its level does not exceed the verbosity:
//
//   log.section("LA") << set_level(3) << "bound " << n << endl;
//
// Values are rendered only when the message is visible.
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "smt/utils/hash_table.h"

namespace drev {

struct loglevel {
    std::int32_t level;
};
inline loglevel set_level(std::int32_t level)
{
    return loglevel{level};
}
struct LogEndl {};
struct LogFlush {};
struct LogOnlyOnTerminal {};
inline constexpr LogEndl endl{};
inline constexpr LogFlush flush{};
inline constexpr LogOnlyOnTerminal only_on_terminal{};

class Logger {
public:
    Logger();
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // Highest level of a message that is written; set by the owner.
    std::int32_t verbosity = 0;
    // Where visible text goes (not owned); set by the owner.
    std::ostream *out = &std::cout;

    void set_all_sections(bool all) { all_sections_ = all; }
    void enable_section(const char *name);
    void disable_section(const char *name);
    bool is_section_enabled(const char *name) const;

    // Starts a message in a section.
    Logger &section(const char *name);

    bool is_visible() const { return !suppressed_ && level_ >= 0 && level_ <= verbosity; }

    Logger &operator<<(loglevel l)
    {
        if (level_ >= 0) level_ = l.level;
        return *this;
    }
    Logger &operator<<(LogOnlyOnTerminal);
    Logger &operator<<(LogEndl);
    Logger &operator<<(LogFlush);

    template <class T>
    Logger &operator<<(const T &value)
    {
        if (is_visible()) {
            clear_spinner();
            *out << value;
        }
        return *this;
    }

    void spin();
    void clear_spinner();
    void set_spinner(bool on) { spinner_enabled_ = on; }
    bool is_spinner_enabled() const { return spinner_enabled_; }

    std::int32_t get_level() const { return level_; }

private:
    void end_message();

    std::int32_t level_ = 0;
    HashSet<const char *> sections_;
    bool suppressed_ = false;
    bool all_sections_ = false;
    bool spinner_enabled_ = false;
    bool return_pending_ = false;
    char spinner_chars_[4] = {'-', '\\', '|', '/'};
    std::int32_t spinner_index_ = 0;
};

// Sets a logger up from the configuration: the verbosity, the output stream,
// and the sections of the list (every section when the list is empty).
void configure_logger(Logger &log, std::int32_t verbosity, const std::vector<std::string> &log_sections,
                      std::ostream &out);

} // namespace drev
