#include "smt/utils/option_parser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <ostream>

#include "smt/utils/tokenizer.h"

namespace drev {

OptionParser::error::error(const std::string &message, const std::string &option, const std::string &value,
                           const std::string &argument)
    : Exception(message), option_(option), value_(value), argument_(argument)
{
    stream_ << ": " << option << ", value: " << value;
    if (!argument.empty()) {
        stream_ << ", command-line: " << argument;
    }
}

namespace {

bool all_digits(const std::string &s, size_t from)
{
    if (from >= s.size()) {
        return false;
    }
    for (size_t i = from; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    return true;
}

// Base-10 value of an optionally signed run of digits, refused when it does
// not fit [lo, hi].
bool parse_integer(const std::string &text, long long lo, long long hi, long long &out)
{
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

} // namespace

bool OptionParser::Option::set(const std::string &text, int32_t prio)
{
    bool b = false;
    long long iv = 0;
    float fv = 0;
    switch (kind) {
    case OPT_BOOL:
        if (text != "true" && text != "false") {
            return false;
        }
        b = text == "true";
        break;
    case OPT_UINT:
        // Stored in 32 bits: a larger value is refused, not wrapped.
        if (!all_digits(text, 0) || !parse_integer(text, 0, std::numeric_limits<uint32_t>::max(), iv)) {
            return false;
        }
        break;
    case OPT_INT:
        if (!all_digits(text, !text.empty() && text[0] == '-' ? 1 : 0) ||
            !parse_integer(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), iv)) {
            return false;
        }
        break;
    case OPT_FLOAT: {
        if (text.empty()) {
            return false;
        }
        int points = 0;
        for (char c : text) {
            if (c == '.') {
                ++points;
            } else if (!std::isdigit(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        if (points > 1) {
            return false;
        }
        fv = static_cast<float>(std::strtod(text.c_str(), nullptr));
        break;
    }
    case OPT_STRING:
        break;
    case OPT_NONE:
        if (!text.empty()) {
            return false;
        }
        break;
    }
    if (is_set && priority < prio) {
        return true;
    }
    switch (kind) {
    case OPT_BOOL:
        value.b = b;
        break;
    case OPT_UINT:
    case OPT_INT:
        value.i = static_cast<int32_t>(static_cast<uint32_t>(iv));
        break;
    case OPT_FLOAT:
        value.f = fv;
        break;
    case OPT_STRING:
        string_value = text;
        break;
    case OPT_NONE:
        break;
    }
    is_set = true;
    priority = prio;
    return true;
}

OptionParser::OptionParser(FlagStyle style) : style_(style) {}

void OptionParser::add_section(const std::string &title)
{
    auto it = section_numbers_.find(title);
    if (it != section_numbers_.end()) {
        current_section_ = it->second;
        return;
    }
    ++section_count_;
    section_numbers_[title] = section_count_;
    section_titles_[section_count_] = title;
    current_section_ = section_count_;
}

bool OptionParser::add_option(const std::string &name, OptionKind kind, const std::string &help)
{
    return add_option(name, name, kind, help);
}

bool OptionParser::add_option(const std::string &key, const std::string &name, OptionKind kind,
                              const std::string &help)
{
    if (options_.contains(key)) {
        return false;
    }
    ++option_count_;
    Option &o = options_[key];
    o.name = name;
    o.kind = kind;
    o.help = help;
    o.section = current_section_;
    o.order = option_count_;
    return true;
}

void OptionParser::set_option(const std::string &name, const std::string &value, int32_t priority)
{
    Option *o = find_option(name);
    if (!o) {
        throw error("unknown option", name, value, "");
    }
    if (!o->set(value, priority)) {
        throw error("bad value for option", name, value, "");
    }
}

void OptionParser::parse(int argc, const char *const *argv, std::vector<std::string> &others, int32_t priority)
{
    for (int k = 1; k < argc; ++k) {
        std::string word = argv[k];
        bool dash = !word.empty() && word[0] == '-';
        bool plus = !word.empty() && word[0] == '+' && style_ == STYLE_PLUS_MINUS;
        if (!dash && !plus) {
            others.push_back(word);
            continue;
        }
        bool negation_prefix = style_ == STYLE_NEGATION_PREFIX && word.compare(1, 3, "no_") == 0;
        std::string name = word.substr(negation_prefix ? 4 : 1);
        std::string value;
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        Option *opt = nullptr;
        for (auto &entry : options_) {
            if (entry.second.name == name) {
                opt = &entry.second;
                break;
            }
        }
        if (!opt) {
            throw error("unknown option", name, value, word);
        }
        bool negative = (style_ == STYLE_NEGATION_PREFIX && negation_prefix) || (style_ == STYLE_PLUS_MINUS && dash);
        if (opt->kind == OPT_BOOL) {
            if (style_ == STYLE_EXPLICIT_VALUE) {
                if (value.empty()) {
                    throw error("bad option format", name, value, word);
                }
                std::transform(value.begin(), value.end(), value.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            } else {
                if (!value.empty()) {
                    throw error("bad option format", name, value, word);
                }
                value = negative ? "false" : "true";
            }
        } else if (negative) {
            throw error("bad option format", name, value, word);
        }
        if (!opt->set(value, priority)) {
            throw error("bad option format", name, value, word);
        }
    }
}

OptionParser::Option *OptionParser::find_option(const std::string &name)
{
    auto it = options_.find(name);
    return it == options_.end() ? nullptr : &it->second;
}

const OptionParser::Option *OptionParser::find_option(const std::string &name) const
{
    auto it = options_.find(name);
    return it == options_.end() ? nullptr : &it->second;
}

const OptionParser::Option *OptionParser::find_set_option(const std::string &name) const
{
    const Option *o = find_option(name);
    return o && o->is_set ? o : nullptr;
}

bool OptionParser::is_set(const std::string &name) const
{
    return find_set_option(name) != nullptr;
}

bool OptionParser::get_bool(const std::string &name, bool &out) const
{
    const Option *o = find_set_option(name);
    if (o) {
        out = o->value.b;
    }
    return o != nullptr;
}

bool OptionParser::get_int(const std::string &name, int32_t &out) const
{
    const Option *o = find_set_option(name);
    if (o) {
        out = o->value.i;
    }
    return o != nullptr;
}

bool OptionParser::get_float(const std::string &name, float &out) const
{
    const Option *o = find_set_option(name);
    if (o) {
        out = o->value.f;
    }
    return o != nullptr;
}

bool OptionParser::get_string(const std::string &name, std::string &out) const
{
    const Option *o = find_set_option(name);
    if (o) {
        out = o->string_value;
    }
    return o != nullptr;
}

bool OptionParser::get_kind(const std::string &name, OptionKind *out) const
{
    const Option *o = find_option(name);
    if (!o) {
        return false;
    }
    if (out) {
        *out = o->kind;
    }
    return true;
}

const std::string &OptionParser::get_help(const std::string &name) const
{
    static const std::string empty;
    const Option *o = find_option(name);
    return o ? o->help : empty;
}

bool OptionParser::set_help(const std::string &name, const std::string &text)
{
    Option *o = find_option(name);
    if (!o) {
        return false;
    }
    o->help = text;
    return true;
}

bool OptionParser::remove_option(const std::string &name)
{
    return options_.erase(name);
}

void OptionParser::collect_set_options(std::set<std::string> &out) const
{
    for (const auto &entry : options_) {
        if (entry.second.is_set) {
            out.insert(entry.second.name);
        }
    }
}

std::vector<std::string> OptionParser::wrap_text(const std::string &text, uint64_t width)
{
    std::vector<std::string> lines;
    if (text.size() <= width && text.find('\n') == std::string::npos) {
        lines.push_back(text);
        return lines;
    }
    str::Tokenizer paragraphs(text, "\n");
    for (const std::string &para : paragraphs) {
        if (para.size() <= width) {
            lines.push_back(para);
            continue;
        }
        std::string buffer;
        str::Tokenizer words(para);
        for (const std::string &word : words) {
            if (buffer.size() + word.size() + 1 > width) {
                lines.push_back(buffer);
                buffer.clear();
            }
            buffer += word;
            buffer += ' ';
        }
        lines.push_back(buffer);
    }
    return lines;
}

namespace {

// Width of the form of an option beyond its name, as the column layout counts it.
uint64_t form_extra(const OptionParser::Option &o, OptionParser::FlagStyle style)
{
    switch (o.kind) {
    case OptionParser::OPT_BOOL:
        return style == OptionParser::STYLE_PLUS_MINUS ? 4 : 5;
    case OptionParser::OPT_FLOAT:
        return 6;
    case OptionParser::OPT_UINT:
    case OptionParser::OPT_INT:
    case OptionParser::OPT_STRING:
        return 4;
    case OptionParser::OPT_NONE:
        return 0;
    }
    return 0;
}

} // namespace

void OptionParser::print_usage(std::ostream &os, const std::string &heading, SortMode sort, Layout layout) const
{
    if (!heading.empty()) {
        os << heading << "\n";
    }
    std::vector<const Option *> all;
    for (const auto &entry : options_) {
        all.push_back(&entry.second);
    }
    auto less = [sort](const Option *a, const Option *b) {
        switch (sort) {
        case SORT_BY_NAME:
            return a->name < b->name;
        case SORT_BY_KIND:
            return a->kind != b->kind ? a->kind < b->kind : a->order < b->order;
        case SORT_BY_KIND_NAME:
            return a->kind != b->kind ? a->kind < b->kind : a->name < b->name;
        case SORT_BY_SECTION:
            return a->section != b->section ? a->section < b->section : a->name < b->name;
        case SORT_BY_ORDER:
        default:
            return a->order < b->order;
        }
    };
    std::stable_sort(all.begin(), all.end(), less);

    uint64_t indent = 3, width = 77;
    if (layout == LAYOUT_COLUMNS && !all.empty()) {
        uint64_t w = 0;
        for (const Option *o : all) {
            w = std::max<uint64_t>(w, o->name.size() + form_extra(*o, style_));
        }
        indent = w + 3;
        width = w < 77 ? 77 - w : 1;
    } else if (layout == LAYOUT_INDENTED) {
        indent = 10;
        width = 70;
    }

    bool first_section = true;
    int32_t last_section = 0;
    for (const Option *o : all) {
        if (sort == SORT_BY_SECTION && (first_section || o->section != last_section)) {
            if (!first_section) {
                os << "\n";
            }
            auto it = section_titles_.find(o->section);
            os << (it == section_titles_.end() ? std::string() : it->second) << "\n";
            first_section = false;
            last_section = o->section;
        }
        std::string form;
        if (o->kind == OPT_BOOL && style_ == STYLE_NEGATION_PREFIX) {
            form = " -[no_]" + o->name;
        } else if (o->kind == OPT_BOOL && style_ == STYLE_PLUS_MINUS) {
            form = " (+|-)" + o->name;
        } else {
            form = " -" + o->name;
        }
        switch (o->kind) {
        case OPT_BOOL:
            if (style_ == STYLE_EXPLICIT_VALUE) {
                form += "=BOOL";
            }
            break;
        case OPT_UINT:
        case OPT_INT:
            form += "=INT";
            break;
        case OPT_FLOAT:
            form += "=FLOAT";
            break;
        case OPT_STRING:
            form += "=STR";
            break;
        case OPT_NONE:
            break;
        }
        form += ' ';
        os << form;
        if (layout != LAYOUT_COLUMNS && layout != LAYOUT_INDENTED) {
            os << "\t" << o->help << "\n";
            continue;
        }
        std::vector<std::string> lines = wrap_text(o->help, width);
        if (layout == LAYOUT_INDENTED) {
            os << "\n" << std::string(indent, ' ');
        } else if (indent > form.size()) {
            os << std::string(indent - form.size(), ' ');
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                os << std::string(indent, ' ');
            }
            os << lines[i] << "\n";
        }
    }
    os.flush();
}

} // namespace drev
