// Bridge between option text and the configuration record: registers the
// configuration keys in an option parser, takes settings with priorities,
// keeps the settings read from configuration text in named sections, and
// copies every set key into a record. Also reads and writes configuration text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "smt/utils/configuration.h"
#include "smt/utils/hash_table.h"
#include "smt/utils/option_parser.h"

namespace drev {

class ConfigurationSetter {
public:
    // Visitor over configuration keys, one operation per value kind.
    class ConfigEntryPrinter {
    public:
        virtual ~ConfigEntryPrinter() = default;
        virtual void print_bool(std::ostream &os, const std::string &key, bool value) = 0;
        virtual void print_int(std::ostream &os, const std::string &key, int32_t value) = 0;
        virtual void print_unsigned(std::ostream &os, const std::string &key, uint32_t value) = 0;
        virtual void print_double(std::ostream &os, const std::string &key, double value) = 0;
        virtual void print_string(std::ostream &os, const std::string &key, const std::string &value) = 0;
    };

    struct StoredSetting {
        std::string key;
        std::string value;
        int32_t priority;
    };

    // The text that stands for the empty list of log sections (every
    // section enabled); it is what the printer writes for that list.
    static const char *const all_log_sections;

    ConfigurationSetter();
    virtual ~ConfigurationSetter();

    void register_options();
    // Throws OptionParser::error ("unknown option", "bad value for option").
    bool set_option(const std::string &key, const std::string &value, int32_t priority);
    void select_section(const std::string &name) { selected_section_ = name; }
    // Replays the stored settings (the unnamed section, then the selected
    // one), then copies every set key into `config`, checking values and
    // applying the couplings between keys. Throws OptionParser::error.
    void apply(Configuration &config);

    // Stores every setting of a configuration text; throws OptionParser::error
    // ("bad format of configuration file") on a malformed section header.
    void read_config_file(std::istream &in, int32_t priority);
    // Reads the built-in default text with priority 3.
    void load_default_config();
    // Calls the printer once per key, in print order, then flushes.
    static void print_all(const Configuration &config, std::ostream &os, ConfigEntryPrinter &printer);
    // Writes the record as configuration text (under a section header when
    // `section` is not empty).
    void write_config_text(const Configuration &config, std::ostream &os, const std::string &section);

    OptionParser &get_parser() { return parser_; }
    const OptionParser &get_parser() const { return parser_; }
    const std::string &get_selected_section() const { return selected_section_; }
    // The stored settings of a section, or null.
    const std::vector<StoredSetting> *get_section(const std::string &name) const;

protected:
    OptionParser parser_;
    HashMap<std::string, std::vector<StoredSetting>> sections_;
    std::string selected_section_;
};

// The setter of the solver's C interface.
class CConfigurationSetter : public ConfigurationSetter {};

} // namespace drev
