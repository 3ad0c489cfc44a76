// Reading DIMACS CNF files, plain or gzip-compressed.
#pragma once

#include <zlib.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace korlix_bench {

struct Cnf {
    int num_vars = 0;
    std::vector<std::vector<int>> clauses;
};

// The largest variable count accepted: the driver creates every declared
// variable and prints a value for each, so the count bounds time and memory.
constexpr long kMaxVars = 1L << 26;

// Throws std::runtime_error with "file:line:" on malformed input. Warnings
// (a clause count that differs from the header) go to `warnings`, one a line.
// `data` is the text of the file named `path` (the name is used in messages).
inline Cnf read_dimacs_text(const std::string &data, const std::string &path, std::string *warnings = nullptr)
{
    Cnf cnf;
    size_t i = 0, line = 1;
    bool header = false;
    long declared_clauses = -1;
    std::vector<int> cur;
    size_t clause_line = 0;  // line where the open clause started
    // a byte as the message shows it: itself when printable, else its code
    auto shown = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) return std::string(1, c);
        static const char digits[] = "0123456789abcdef";
        return std::string("\\x") + digits[u >> 4] + digits[u & 15];
    };
    auto fail = [&](const std::string &what) {
        throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
    };
    auto is_digit = [&](size_t k) {
        return k < data.size() && std::isdigit(static_cast<unsigned char>(data[k]));
    };
    // A decimal number at i, with a range check instead of a wrap.
    auto number = [&](long limit, const char *what) {
        long v = 0;
        while (is_digit(i)) {
            v = v * 10 + (data[i] - '0');
            if (v > limit) fail(std::string(what) + " too large (at most " + std::to_string(limit) + ")");
            ++i;
        }
        return v;
    };
    auto skip_blanks = [&]() {
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r')) ++i;
    };
    while (i < data.size()) {
        char ch = data[i];
        if (ch == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
            continue;
        }
        if (ch == 'c') {
            while (i < data.size() && data[i] != '\n') ++i;
            continue;
        }
        // Files of the common benchmark collections end with a "%" line and a
        // stray "0": the clauses end there.
        if (ch == '%') break;
        if (ch == 'p') {
            if (header) fail("second problem line");
            if (!cur.empty()) fail("problem line after the first clause");
            ++i;
            skip_blanks();
            if (data.compare(i, 3, "cnf") != 0) fail("bad problem line (expected 'p cnf VARIABLES CLAUSES')");
            i += 3;
            skip_blanks();
            if (!is_digit(i)) fail("bad problem line (expected 'p cnf VARIABLES CLAUSES')");
            long v = number(kMaxVars, "variable count");
            skip_blanks();
            if (!is_digit(i)) fail("bad problem line (expected 'p cnf VARIABLES CLAUSES')");
            long c = number(2147483647L, "clause count");
            skip_blanks();
            if (i < data.size() && data[i] != '\n') fail("bad problem line (expected 'p cnf VARIABLES CLAUSES')");
            header = true;
            cnf.num_vars = int(v);
            declared_clauses = c;
            continue;
        }
        if (ch == '-' || std::isdigit(static_cast<unsigned char>(ch))) {
            if (!header) fail("clause before the problem line 'p cnf VARIABLES CLAUSES'");
            bool negv = ch == '-';
            if (negv) ++i;
            if (!is_digit(i)) fail("bad literal");
            long v = number(2147483647L, "variable");
            if (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i])))
                fail("unexpected character '" + shown(data[i]) + "' after a literal");
            if (v == 0) {
                if (negv) fail("bad literal '-0'");
                cnf.clauses.push_back(cur);
                cur.clear();
            } else {
                if (v > cnf.num_vars)
                    fail("variable " + std::to_string(v) + " above the declared count " +
                         std::to_string(cnf.num_vars));
                if (cur.empty()) clause_line = line;
                cur.push_back(negv ? -int(v) : int(v));
            }
            continue;
        }
        fail("unexpected character '" + shown(ch) + "'");
    }
    if (!header) fail("missing problem line 'p cnf VARIABLES CLAUSES'");
    if (!cur.empty()) {
        line = clause_line;
        fail("last clause not terminated by 0");
    }
    if (long(cnf.clauses.size()) != declared_clauses && warnings)
        *warnings += path + ": warning: " + std::to_string(declared_clauses) + " clauses declared, " +
                     std::to_string(cnf.clauses.size()) + " found\n";
    return cnf;
}

inline Cnf read_dimacs(const std::string &path, std::string *warnings = nullptr)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error(path + ": cannot open file");
    std::string data;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.append(buf, size_t(n));
    int err = 0;
    const char *msg = gzerror(f, &err);
    std::string errtext = err < 0 ? msg : "";
    gzclose(f);
    if (!errtext.empty()) throw std::runtime_error(path + ": read error: " + errtext);
    return read_dimacs_text(data, path, warnings);
}

} // namespace korlix_bench
