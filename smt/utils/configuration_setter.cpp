/*
 * Carries option text into a configuration record and back. Text read from a stream is only
 * stored, grouped by section; apply later replays the stored settings into the option parser with
 * their priorities, then writes every key the parser has a value for into the record, through the
 * field function in the key table. Options must be registered, and a section selected, before
 * apply runs. Printing walks the same table in its own order and produces lines that the reader
 * can take in again.
 */
#include "smt/utils/configuration_setter.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "smt/utils/config_keys.h"
#include "smt/utils/tokenizer.h"

namespace drev {

using config_keys::FieldType;
using config_keys::KeySpec;

const char *const ConfigurationSetter::all_log_sections = "ALL";

namespace {

// Scans the table linearly and returns a reference into it. The throw is reached when an order
// array names a key that the table lacks, so a renamed key has to change in both places.
const KeySpec &spec_of(const char *key)
{
    for (const KeySpec &k : config_keys::keys) {
        if (std::strcmp(k.key, key) == 0) {
            return k;
        }
    }
    throw Exception(std::string("no configuration key ") + key);
}

[[noreturn]] void invalid_value(const std::string &key, const std::string &value_text)
{
    throw OptionParser::error("invalid value for option " + key, key, value_text, "");
}

// The largest value accepted by a bounded integer key, or -1 for none.
int32_t max_of(const std::string &key)
{
    // These names are matched as plain text. A new key with a limited range needs an entry here;
    // without one it falls through to -1 and has no upper limit.
    static const char *const max3[] = {"debug.api_call_trace", "dpll.restart_strategy", "theory.interface_eq_policy",
                                       "theory.bv.lazydpll.restart_strategy", "theory.fp.dpll.restart_strategy",
                                       "theory.fp.acdcl_conflict_generalization"};
    static const char *const max2[] = {
        "printer.bv_number_format",
        "printer.fp_number_format",
        "unsat_core_generation",
        "dpll.branching_initial_phase",
        "dpll.branching_cache_phase",
        "dpll.interpolation_mode",
        "theory.la.laz_cuts_from_proofs_mode",
        "theory.euf.dyn_ack",
        "theory.bv.bit_blast_mode",
        "theory.bv.lazydpll.branching_initial_phase",
        "theory.bv.lazydpll.branching_cache_phase",
        "theory.fp.dpll.branching_initial_phase",
        "theory.fp.dpll.branching_cache_phase",
        "theory.fp.mode",
        "theory.fp.bit_blast_mode",
        "dpll.preprocessor.mode",
    };
    for (const char *k : max3) {
        if (key == k) {
            return 3;
        }
    }
    for (const char *k : max2) {
        if (key == k) {
            return 2;
        }
    }
    if (key == "theory.arr.mode") {
        return 1;
    }
    if (key == "theory.bv.interpolation_mode") {
        return 4;
    }
    if (key == "theory.fp.interpolation_mode") {
        return 5;
    }
    if (key == "preprocessor.simplification") {
        // The value is a bit set, so 7 = 1 + 2 + 4 allows any combination of the three
        // simplifications.
        return 7;
    }
    return -1;
}

void check_int(const std::string &key, int32_t v)
{
    // Every integer key is read as a run of digits; a value beyond the
    // signed 32-bit range is refused rather than stored as a negative number.
    if (v < 0) {
        // The cast back to unsigned restores the number as it was typed: 4294967295 arrives as -1
        // and is reported as 4294967295.
        invalid_value(key, std::to_string(static_cast<uint32_t>(v)));
    }
    int32_t max = max_of(key);
    // Two keys also have a lower limit: the elimination phase starts at 1, and a random seed of 0
    // is refused. For a bounded key the maximum itself is accepted, so unsat_core_generation takes
    // 2 but not 3.
    if ((max >= 0 && v > max) || (key == "dpll.preprocessor.elimination_phase" && v < 1) ||
        (key == "random_seed" && v == 0)) {
        invalid_value(key, std::to_string(v));
    }
}

std::string double_text(double d)
{
    std::ostringstream os;
    os << d;
    return os.str();
}

std::vector<std::string> split_log_sections(const std::string &text)
{
    str::Tokenizer tok(text, ",");
    std::vector<std::string> names(tok.begin(), tok.end());
    // The word stands for every section only when it is the sole name; in "ALL,x" it is kept as an
    // ordinary name beside x.
    if (names.size() == 1 && names[0] == ConfigurationSetter::all_log_sections) {
        names.clear();
    }
    return names;
}

// Writes one "key = value" line per entry, the form that read_config_file splits at the equals
// sign.
class ConfigFileEntryPrinter : public ConfigurationSetter::ConfigEntryPrinter {
public:
    void print_bool(std::ostream &os, const std::string &key, bool value) override
    {
        os << key << " = " << (value ? "true" : "false") << '\n';
    }
    void print_int(std::ostream &os, const std::string &key, int32_t value) override
    {
        os << key << " = " << value << '\n';
    }
    void print_unsigned(std::ostream &os, const std::string &key, uint32_t value) override
    {
        os << key << " = " << value << '\n';
    }
    void print_double(std::ostream &os, const std::string &key, double value) override
    {
        // Digits follow the precision of the stream. With the standard six, the default activity
        // factor 1 / 0.95 is written as 1.05263, so reading the text back gives a rounded value.
        os << key << " = " << value << '\n';
    }
    void print_string(std::ostream &os, const std::string &key, const std::string &value) override
    {
        os << key << " = " << value << '\n';
    }
};

std::string trim(const std::string &s)
{
    // The set includes the carriage return, so lines ending in CR LF lose the CR that getline
    // leaves behind.
    const char *ws = " \t\n\v\f\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) {
        return std::string();
    }
    size_t e = s.find_last_not_of(ws);
    // Both positions are inclusive, hence the + 1: for "  ab " b is 2 and e is 3, which gives a
    // length of 2.
    return s.substr(b, e - b + 1);
}

} // namespace

ConfigurationSetter::ConfigurationSetter() : parser_(OptionParser::STYLE_EXPLICIT_VALUE) {}

ConfigurationSetter::~ConfigurationSetter() = default;

void ConfigurationSetter::register_options()
{
    // No section has index -1, so the first key opens one. A title is added whenever the index
    // changes, which means the keys of one section must stand together in the table, or its title
    // is added again.
    int section = -1;
    for (const KeySpec &k : config_keys::keys) {
        if (k.section != section) {
            section = k.section;
            parser_.add_section(config_keys::section_titles[section]);
        }
        parser_.add_option(k.key, k.kind, k.help);
    }
}

// The result is true whenever the call returns; a rejected key or value shows up only as an
// exception.
bool ConfigurationSetter::set_option(const std::string &key, const std::string &value, int32_t priority)
{
    parser_.set_option(key, value, priority);
    return true;
}

const std::vector<ConfigurationSetter::StoredSetting> *ConfigurationSetter::get_section(const std::string &name) const
{
    // Uses find rather than the indexing operator, so asking for an unknown section creates no
    // entry.
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

void ConfigurationSetter::apply(Configuration &config)
{
    // Stored keys and values first meet the parser here, not while the text is read. A misspelled
    // key is therefore reported by apply, and one in a section that is neither unnamed nor
    // selected goes unnoticed.
    for (const StoredSetting &s : sections_[std::string()]) {
        set_option(s.key, s.value, s.priority);
    }
    if (!selected_section_.empty()) {
        auto it = sections_.find(selected_section_);
        // A selected name that no text has defined is passed over without an error.
        if (it != sections_.end()) {
            for (const StoredSetting &s : it->second) {
                set_option(s.key, s.value, s.priority);
            }
        }
    }

    // The order matters because some keys also write the fields of others. When such a key
    // precedes the one it affects, an explicit setting of the later key wins; otherwise the
    // coupling overwrites it. An exception ends the loop with the earlier keys already written to
    // the record.
    for (const char *key_text : config_keys::apply_order) {
        const KeySpec &k = spec_of(key_text);
        const std::string key = k.key;
        void *field = k.field(config);
        switch (k.field_type) {
        case FieldType::BOOL: {
            bool v;
            // A key without a value leaves its field alone, so the record keeps what the caller
            // put there.
            if (!parser_.get_bool(key, v)) {
                break;
            }
            *static_cast<bool *>(field) = v;
            // Couplings act only on true: setting a key to false does not undo what an earlier
            // apply switched on in the same record. They write the record directly, so the parser
            // knows nothing of them.
            if (v && key == "interpolation") {
                config.proof_generation = true;
                config.preprocessor.toplevel_propagation = false;
            } else if (v && key == "proof_generation") {
                // a substitution that top-level propagation makes has no
                // proof step: the formulas go to the search as asserted
                config.preprocessor.toplevel_propagation = false;
            } else if (v && key == "theory.arr.enable_nonlinear_strat") {
                // The strategy switch implies the feature itself.
                config.theory.arr.enable_nonlinear = true;
            }
            break;
        }
        case FieldType::INT: {
            int32_t v;
            if (!parser_.get_int(key, v)) {
                break;
            }
            *static_cast<int32_t *>(field) = v;
            if (key == "unsat_core_generation" && v != 0) {
                config.preprocessor.toplevel_propagation = false;
                // Both modes turn top-level propagation off; 1 relies on proofs, while 2 sets
                // store_tlemmas in the main search record only, not in the nested bit-vector ones.
                if (v == 1) {
                    config.proof_generation = true;
                } else {
                    config.dpll.store_tlemmas = true;
                }
            }
            check_int(key, v);
            break;
        }
        case FieldType::UINT: {
            int32_t v;
            if (parser_.get_int(key, v)) {
                *static_cast<uint32_t *>(field) = static_cast<uint32_t>(v);
            }
            break;
        }
        case FieldType::DOUBLE: {
            float v;
            if (!parser_.get_float(key, v)) {
                break;
            }
            // Matching part of the name puts the nested search records' frequency keys under the
            // same limit as the main one. 1.0 is still accepted, 1.5 is refused; other
            // floating-point keys have no range check here.
            if (key.find("branching_random_frequency") != std::string::npos && v > 1.0f) {
                invalid_value(key, double_text(v));
            }
            *static_cast<double *>(field) = v;
            break;
        }
        case FieldType::STRING: {
            std::string v;
            if (parser_.get_string(key, v)) {
                *static_cast<std::string *>(field) = v;
            }
            break;
        }
        case FieldType::LIST: {
            std::string v;
            if (parser_.get_string(key, v)) {
                *static_cast<std::vector<std::string> *>(field) = split_log_sections(v);
            }
            break;
        }
        }
    }
}

void ConfigurationSetter::print_all(const Configuration &config, std::ostream &os, ConfigEntryPrinter &printer)
{
    Configuration &record = const_cast<Configuration &>(config); // fields are only read
    for (const char *key_text : config_keys::print_order) {
        const KeySpec &k = spec_of(key_text);
        const std::string key = k.key;
        void *field = k.field(record);
        switch (k.field_type) {
        case FieldType::BOOL:
            printer.print_bool(os, key, *static_cast<bool *>(field));
            break;
        case FieldType::INT:
            printer.print_int(os, key, *static_cast<int32_t *>(field));
            break;
        case FieldType::UINT:
            printer.print_unsigned(os, key, *static_cast<uint32_t *>(field));
            break;
        case FieldType::DOUBLE:
            printer.print_double(os, key, *static_cast<double *>(field));
            break;
        case FieldType::STRING:
            printer.print_string(os, key, *static_cast<std::string *>(field));
            break;
        case FieldType::LIST: {
            // The empty list enables every section; it is written as the
            // text that reads back as the empty list.
            const auto &names = *static_cast<std::vector<std::string> *>(field);
            // Starts from the special word for an empty list, and the loop then adds nothing;
            // otherwise names are joined with commas, so {"a", "b"} becomes "a,b".
            std::string joined = names.empty() ? all_log_sections : std::string();
            for (size_t i = 0; i < names.size(); ++i) {
                if (i > 0) {
                    joined += ',';
                }
                joined += names[i];
            }
            printer.print_string(os, key, joined);
            break;
        }
        }
    }
    os.flush();
}

void ConfigurationSetter::write_config_text(const Configuration &config, std::ostream &os, const std::string &section)
{
    if (!section.empty()) {
        // A header is written only for a named section; without one, the lines belong to the
        // unnamed section when read from the start of a text.
        os << "[" << section << "]\n";
    }
    os << std::boolalpha;
    ConfigFileEntryPrinter printer;
    print_all(config, os, printer);
}

void ConfigurationSetter::read_config_file(std::istream &in, int32_t priority)
{
    // Lines before the first header go to the unnamed section. Sections outlive the call, so a
    // second text appends to what earlier ones stored, each setting with the priority of its own
    // call.
    std::vector<StoredSetting> *current = &sections_[std::string()];
    // The other sections of a header that names several: for "[a, b]" current is b and this holds
    // a, and each setting that follows is stored in both.
    std::vector<std::vector<StoredSetting> *> further;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            auto bad = [&]() { throw OptionParser::error("bad format of configuration file", line, "", ""); };
            if (line.size() < 2 || line.back() != ']') {
                bad();
            }
            // Drops the brackets, then the blanks inside them: "[ fast ]" gives "fast".
            std::string name = trim(line.substr(1, line.size() - 2));
            if (name.empty()) {
                bad();
            }
            if (name == "default") {
                // The name "default" is an alias of the unnamed section, which apply replays
                // whatever section is selected.
                name.clear();
            }
            // Without this, settings under the new header would also reach the sections of the
            // previous group.
            further.clear();
            if (name.find(',') == std::string::npos) {
                current = &sections_[name];
                continue;
            }
            str::Tokenizer tok(name, ",");
            for (const std::string &piece : tok) {
                std::string p = trim(piece);
                // A blank name between commas, as in "[a, ,b]", makes the whole header malformed.
                if (p.empty()) {
                    bad();
                }
                further.push_back(&sections_[p]);
            }
            current = further.back();
            further.pop_back();
            continue;
        }
        str::Tokenizer tok(line, "=", 1);
        std::vector<std::string> parts(tok.begin(), tok.end());
        // A line without an equals sign is stored as a key with an empty value; whether that is
        // acceptable is left to the parser at apply.
        StoredSetting setting{trim(parts[0]), parts.size() > 1 ? trim(parts[1]) : std::string(), priority};
        current->push_back(setting);
        for (std::vector<StoredSetting> *s : further) {
            s->push_back(setting);
        }
    }
}

void ConfigurationSetter::load_default_config()
{
    std::stringstream text;
    // The text is a single comment line, so no setting is stored. Lines added here would get
    // priority 3.
    text << "# default configuration settings (empty)\n";
    text.seekg(0);
    read_config_file(text, 3);
}

} // namespace drev
