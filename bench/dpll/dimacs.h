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

// Throws std::runtime_error with file and line on malformed input.
inline Cnf read_dimacs(const std::string &path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error(path + ": cannot open file");
    Cnf cnf;
    std::string data;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.append(buf, size_t(n));
    int err = 0;
    const char *msg = gzerror(f, &err);
    std::string errtext = err < 0 ? msg : "";
    gzclose(f);
    if (!errtext.empty()) throw std::runtime_error(path + ": read error: " + errtext);
    size_t i = 0, line = 1;
    bool header = false;
    long declared_clauses = -1;
    std::vector<int> cur;
    auto fail = [&](const std::string &what) {
        throw std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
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
        if (ch == 'c' || ch == '%') {
            while (i < data.size() && data[i] != '\n') ++i;
            continue;
        }
        if (ch == 'p') {
            size_t e = data.find('\n', i);
            std::string l = data.substr(i, e == std::string::npos ? std::string::npos : e - i);
            long v = 0, c = 0;
            char fmt[16] = {0};
            if (header || std::sscanf(l.c_str(), "p %15s %ld %ld", fmt, &v, &c) != 3 ||
                std::string(fmt) != "cnf" || v < 0 || c < 0)
                fail("bad problem line");
            header = true;
            cnf.num_vars = int(v);
            declared_clauses = c;
            i = e == std::string::npos ? data.size() : e;
            continue;
        }
        if (ch == '-' || std::isdigit(static_cast<unsigned char>(ch))) {
            bool negv = ch == '-';
            if (negv) ++i;
            if (i >= data.size() || !std::isdigit(static_cast<unsigned char>(data[i])))
                fail("bad literal");
            long v = 0;
            while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i]))) {
                v = v * 10 + (data[i] - '0');
                if (v > 2000000000L) fail("variable out of range");
                ++i;
            }
            if (v == 0) {
                cnf.clauses.push_back(cur);
                cur.clear();
            } else {
                if (v > cnf.num_vars) cnf.num_vars = int(v);
                cur.push_back(negv ? -int(v) : int(v));
            }
            continue;
        }
        fail(std::string("unexpected character '") + ch + "'");
    }
    if (!cur.empty()) cnf.clauses.push_back(cur);
    (void)declared_clauses;
    return cnf;
}

} // namespace korlix_bench
