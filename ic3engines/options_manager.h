// The settings of the IC3 engines by section and key. Engine sections are
// typed and validated when set; the solver sections ("drevlin" and its five
// kinds) are recorded as text for the solver configurations.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "smt/utils/option_parser.h"

namespace drev::ic3 {

class OptionsManager {
public:
    OptionsManager();
    OptionsManager(const OptionsManager &) = delete;
    OptionsManager &operator=(const OptionsManager &) = delete;

    // Priorities: set_option 0, configuration text 2; a smaller number wins.
    void set_option(const std::string &section, const std::string &key, const std::string &value,
                    int32_t priority = 0);
    // Reads "[section]" headers and "key = value" lines; false (with the
    // reason in last_config_error()) on a bad header, a bad line, an unknown
    // key or a bad value. Entries before the error stay set.
    bool read_config(std::istream &in);
    const std::string &last_config_error() const { return config_error_; }
    void print_help(std::ostream &out, bool ic3, bool drevlin) const;

    bool get_bool(const char *section, const char *key) const;
    uint32_t get_uint(const char *section, const char *key) const;
    int32_t get_int(const char *section, const char *key) const;
    std::string get_string(const char *section, const char *key) const;

    // The recorded entries of a solver section, in order.
    const std::vector<std::pair<std::string, std::string>> &solver_entries(const std::string &section) const;

private:
    struct Section {
        std::string title;
        std::unique_ptr<OptionParser> parser;
    };
    const OptionParser &parser(const char *section) const;

    std::vector<std::string> order_;
    std::map<std::string, Section> sections_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> solver_sections_;
    std::string config_error_;
};

} // namespace drev::ic3
