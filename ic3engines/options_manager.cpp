#include "ic3engines/options_manager.h"

#include <sstream>

#include "smt/utils/configuration_setter.h"
#include "smt/utils/exception.h"

namespace drev::ic3 {

namespace {

struct OptionRow {
    const char *section;
    const char *key;
    OptionParser::OptionKind kind;
    const char *value;
    const char *help;
};

const std::pair<const char *, const char *> section_rows[] = {
#define IC3_SECTION(name, title) {name, title},
#define IC3_OPTION(section, key, kind, value, help)
#include "ic3engines/options.tbl"
#undef IC3_SECTION
#undef IC3_OPTION
};

const OptionRow option_rows[] = {
#define IC3_SECTION(name, title)
#define IC3_OPTION(section, key, kind, value, help) {section, key, OptionParser::kind, value, help},
#include "ic3engines/options.tbl"
#undef IC3_SECTION
#undef IC3_OPTION
};

// Built-in defaults are set with the weakest priority, so that every user
// setting replaces them.
constexpr int32_t default_priority = 3;

const char *const solver_section_names[] = {"drevlin",      "drevlin-solver", "drevlin-qelim",
                                            "drevlin-itp",  "drevlin-itpgen", "drevlin-dualrail"};

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The solver configuration keys by their groups, with reset_frequency
// among the theory options (the last group).
void register_solver_keys(ConfigurationSetter &setter)
{
    setter.register_options();
    setter.get_parser().add_option("reset_frequency", OptionParser::OPT_UINT, "Solver reset frequency in IC3.");
}

} // namespace

OptionsManager::OptionsManager()
{
    for (const auto &row : section_rows) {
        Section s;
        s.title = row.second;
        s.parser = std::make_unique<OptionParser>(OptionParser::STYLE_EXPLICIT_VALUE);
        s.parser->add_section(row.second);
        order_.push_back(row.first);
        sections_.emplace(row.first, std::move(s));
    }
    // A known section without keys: every key set in it is refused.
    Section minisat;
    minisat.parser = std::make_unique<OptionParser>(OptionParser::STYLE_EXPLICIT_VALUE);
    sections_.emplace("minisat", std::move(minisat));
    for (const auto &row : option_rows) {
        OptionParser &p = *sections_.at(row.section).parser;
        p.add_option(row.key, row.kind, row.help);
        p.set_option(row.key, row.value, default_priority);
    }
    for (const char *name : solver_section_names) solver_sections_[name];
}

void OptionsManager::set_option(const std::string &section, const std::string &key, const std::string &value,
                                int32_t priority)
{
    if (section.compare(0, 7, "drevlin") == 0) {
        auto it = solver_sections_.find(section);
        if (it == solver_sections_.end()) throw Exception("unknown options section " + section);
        it->second.push_back({key, value, priority});
        return;
    }
    auto it = sections_.find(section);
    if (it == sections_.end()) throw Exception("unknown options section " + section);
    it->second.parser->set_option(key, value, priority);
}

bool OptionsManager::read_config(std::istream &in)
{
    config_error_.clear();
    std::vector<std::string> current; // the sections of the last header
    std::string line;
    int lineno = 0;
    try {
        while (std::getline(in, line)) {
            ++lineno;
            std::string t = trim(line);
            if (t.empty() || t[0] == '#' || t[0] == ';') continue;
            if (t[0] == '[') {
                if (t.back() != ']') throw Exception("bad section header: " + t);
                current.clear();
                std::istringstream names(t.substr(1, t.size() - 2));
                std::string name;
                while (std::getline(names, name, ',')) {
                    name = trim(name);
                    if (name == "default") name.clear();
                    if (!name.empty() && !sections_.count(name) && !solver_sections_.count(name)) {
                        throw Exception("unknown options section " + name);
                    }
                    current.push_back(name);
                }
                continue;
            }
            size_t eq = t.find('=');
            if (eq == std::string::npos) throw Exception("expected key = value: " + t);
            std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
            if (current.empty()) current.push_back("");
            for (const std::string &s : current) {
                if (s.empty()) {
                    // Unnamed entries are solver settings for every kind.
                    solver_sections_["drevlin"].push_back({key, value, 2});
                } else {
                    set_option(s, key, value, 2);
                }
            }
        }
    } catch (const Exception &e) {
        config_error_ = "line " + std::to_string(lineno) + ": " + e.message();
        return false;
    }
    return true;
}

void OptionsManager::print_help(std::ostream &out, bool ic3, bool drevlin) const
{
    if (ic3) {
        out << "\n* IC3 OPTIONS:\n";
        for (const std::string &name : order_) {
            const Section &s = sections_.at(name);
            out << s.title << "\n";
            s.parser->print_usage(out, "", OptionParser::SORT_BY_NAME, OptionParser::LAYOUT_INDENTED);
        }
    }
    if (drevlin) {
        std::string header = "\n* Drevlin OPTIONS (sections [drevlin]";
        for (size_t i = 1; i < std::size(solver_section_names); ++i)
            header += std::string(", [") + solver_section_names[i] + "]";
        header += "):";
        ConfigurationSetter setter;
        register_solver_keys(setter);
        setter.get_parser().print_usage(out, header, OptionParser::SORT_BY_SECTION, OptionParser::LAYOUT_INDENTED);
    }
    out << "\n";
}

const OptionParser &OptionsManager::parser(const char *section) const
{
    auto it = sections_.find(section);
    if (it == sections_.end()) throw Exception(std::string("unknown options section ") + section);
    return *it->second.parser;
}

bool OptionsManager::get_bool(const char *section, const char *key) const
{
    bool b = false;
    if (!parser(section).get_bool(key, b)) throw Exception(std::string("unknown option ") + section + "." + key);
    return b;
}

uint32_t OptionsManager::get_uint(const char *section, const char *key) const
{
    return static_cast<uint32_t>(get_int(section, key));
}

int32_t OptionsManager::get_int(const char *section, const char *key) const
{
    int32_t v = 0;
    if (!parser(section).get_int(key, v)) throw Exception(std::string("unknown option ") + section + "." + key);
    return v;
}

std::string OptionsManager::get_string(const char *section, const char *key) const
{
    std::string v;
    if (!parser(section).get_string(key, v)) throw Exception(std::string("unknown option ") + section + "." + key);
    return v;
}

const IC3DrevSolverOptions &OptionsManager::get_solver_options(SolverKind kind, unsigned features)
{
    int k = static_cast<int>(kind);
    ConfigurationSetter setter;
    register_solver_keys(setter);
    for (const char *section : {solver_section_names[0], solver_section_names[k + 1]}) {
        for (const SolverEntry &e : solver_sections_.at(section)) setter.set_option(e.key, e.value, e.priority);
    }
    Configuration &c = solver_options_.config;
    c = Configuration();
    // Defaults of the kind, which the user's settings override.
    bool uf = features == 0 || (features & 4);
    switch (kind) {
    case SolverKind::solver:
        c.theory.bv.eager = true;
        c.theory.la.split_rat_eq = false;
        if (!uf) c.theory.euf.enabled = false;
        break;
    case SolverKind::itpgen:
        c.theory.la.extra_value = 2;
        [[fallthrough]];
    case SolverKind::itp:
        c.theory.la.split_rat_eq = false;
        if (!uf) c.theory.euf.enabled = false;
        break;
    case SolverKind::dualrail:
        c.dpll.branching_random_frequency = 0;
        break;
    case SolverKind::qelim:
        break;
    }
    setter.apply(c);
    // What the kind cannot do without.
    switch (kind) {
    case SolverKind::qelim:
        c.theory.eq_propagation = false;
        c.theory.euf.enabled = c.theory.arr.enabled = c.theory.bv.enabled = c.theory.fp.enabled = false;
        c.dpll.allsat_minimize_model = true;
        c.model_generation = true;
        c.preprocessor.toplevel_propagation = false;
        c.theory.la.split_rat_eq = true;
        break;
    case SolverKind::itp:
    case SolverKind::itpgen:
        c.proof_generation = true;
        c.interpolation = true;
        c.preprocessor.toplevel_propagation = false;
        c.theory.bv.eager = false;
        break;
    case SolverKind::dualrail:
        c.dpll.ghost_filtering = false;
        c.dpll.branching_cache_phase = 0;
        c.dpll.branching_initial_phase = 0;
        break;
    case SolverKind::solver:
        break;
    }
    int32_t rf = 0;
    if (setter.get_parser().is_set("reset_frequency") && setter.get_parser().get_int("reset_frequency", rf)) {
        solver_options_.reset_frequency = static_cast<uint32_t>(rf);
    }
    return solver_options_;
}

} // namespace drev::ic3
