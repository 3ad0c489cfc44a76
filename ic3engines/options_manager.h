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

#include "smt/utils/configuration.h"
#include "smt/utils/option_parser.h"

namespace drev::ic3 {

// The kinds of solver instances the engines create; each has a section
// ("drevlin-solver", ...), and "drevlin" applies to all of them.
enum class SolverKind { solver = 0, qelim = 1, itp = 2, itpgen = 3, dualrail = 4 };

// What a solver is created from. One record serves every request: a caller
// copies what it keeps before asking again.
struct IC3DrevSolverOptions {
    uint32_t reset_frequency = 1000;
    Configuration config;
};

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

    // The configuration of a solver kind: the defaults of the kind, then the
    // entries of "drevlin" and of the kind's own section (a smaller priority
    // number wins, among equals the later), then the settings the kind
    // cannot do without. Throws OptionParser::error for an unknown key or a
    // bad value. `features` is the model's feature mask (0: none known).
    const IC3DrevSolverOptions &get_solver_options(SolverKind kind, unsigned features = 0);

private:
    struct Section {
        std::string title;
        std::unique_ptr<OptionParser> parser;
    };
    const OptionParser &parser(const char *section) const;

    std::vector<std::string> order_;
    std::map<std::string, Section> sections_;
    struct SolverEntry {
        std::string key, value;
        int32_t priority;
    };
    std::map<std::string, std::vector<SolverEntry>> solver_sections_;
    IC3DrevSolverOptions solver_options_;
    std::string config_error_;
};

} // namespace drev::ic3
