// Named, typed options with help texts, grouped in titled sections. Values
// come from text with a priority: a smaller number takes precedence, and of
// two settings with equal priority the later wins.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "smt/utils/exception.h"
#include "smt/utils/hash_table.h"

namespace drev {

class OptionParser {
public:
    enum OptionKind : int32_t { OPT_BOOL = 0, OPT_UINT = 1, OPT_INT = 2, OPT_FLOAT = 3, OPT_STRING = 4, OPT_NONE = 5 };
    enum FlagStyle : int32_t { STYLE_NEGATION_PREFIX = 0, STYLE_PLUS_MINUS = 1, STYLE_EXPLICIT_VALUE = 2 };
    enum SortMode : int32_t {
        SORT_BY_ORDER = 0,
        SORT_BY_NAME = 1,
        SORT_BY_KIND = 2,
        SORT_BY_KIND_NAME = 3,
        SORT_BY_SECTION = 4
    };
    enum Layout : int32_t { LAYOUT_TAB = 0, LAYOUT_COLUMNS = 1, LAYOUT_INDENTED = 2 };

    class error : public Exception {
    public:
        // The text is the message, ": ", the option name, ", value: ", the
        // value text and, for a command-line word, ", command-line: " and the word.
        error(const std::string &message, const std::string &option, const std::string &value,
              const std::string &argument);
        error(const error &other) = default;

        const std::string &get_option() const { return option_; }
        const std::string &get_value() const { return value_; }
        const std::string &get_argument() const { return argument_; }

    private:
        std::string option_;
        std::string value_;
        std::string argument_;
    };

    struct Option {
        std::string name;
        OptionKind kind = OPT_NONE;
        std::string help;
        int32_t section = 0;
        bool is_set = false;
        int32_t order = 0;
        int32_t priority = 0;
        union {
            bool b;
            int32_t i;
            float f;
        } value{};
        std::string string_value;

        // Validates `text` against the kind; false (nothing changed) when it
        // does not fit. A valid text is stored unless a setting of a smaller
        // priority number is already stored.
        bool set(const std::string &text, int32_t priority);
    };

    explicit OptionParser(FlagStyle style);

    void add_section(const std::string &title);
    bool add_option(const std::string &name, OptionKind kind, const std::string &help);
    bool add_option(const std::string &key, const std::string &name, OptionKind kind, const std::string &help);
    // Throws error "unknown option" or "bad value for option".
    void set_option(const std::string &name, const std::string &value, int32_t priority);
    // Reads a command line (argv[0] is skipped); words that are not options
    // are appended to `others`. Throws error "unknown option" or "bad option format".
    void parse(int argc, const char *const *argv, std::vector<std::string> &others, int32_t priority);

    bool is_set(const std::string &name) const;
    bool get_bool(const std::string &name, bool &out) const;
    bool get_int(const std::string &name, int32_t &out) const;
    bool get_float(const std::string &name, float &out) const;
    bool get_string(const std::string &name, std::string &out) const;
    bool get_kind(const std::string &name, OptionKind *out) const;
    Option *find_option(const std::string &name);
    const Option *find_option(const std::string &name) const;
    const std::string &get_help(const std::string &name) const;
    bool set_help(const std::string &name, const std::string &text);
    bool remove_option(const std::string &name);
    void collect_set_options(std::set<std::string> &out) const;
    void print_usage(std::ostream &os, const std::string &heading, SortMode sort, Layout layout) const;

    // Splits `text` into lines of at most `width` characters where it can.
    static std::vector<std::string> wrap_text(const std::string &text, uint64_t width);

private:
    const Option *find_set_option(const std::string &name) const;

    HashMap<std::string, Option> options_;
    FlagStyle style_;
    int32_t option_count_ = 0;
    HashMap<std::string, int32_t> section_numbers_;
    HashMap<int32_t, std::string> section_titles_;
    int32_t section_count_ = 0;
    int32_t current_section_ = 0;
};

} // namespace drev
