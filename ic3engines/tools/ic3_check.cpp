// ic3-check [-m MODE] [-v LEVEL] [-s] [-o section.key=value]... [-w] FILE
// Reads an annotated SMT-LIB v2 transition system and proves each of its
// properties with the engine that the mode (default 0) and the model
// select, through the IC3 engines' C interface. One line per property:
// "N safe", "N unsafe" or "N unknown"; with -w the invariant (one clause a
// line) or the counterexample (one state a line) follows, with -s the
// statistics. A Horn-clause script (logic HORN) is answered "sat" (safe),
// "unsat" or "unknown" instead. Exit status: 0 every property holds, 1 one is violated,
// 2 one is undecided (and none violated), 3 an error.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "ic3engines/drev_ic3.h"
#include "smt/api/c_api_internal.h"
#include "smt/parsers/term_printer.h"

namespace {

int usage()
{
    std::cerr << "usage: ic3-check [-m MODE] [-v LEVEL] [-s] [-o section.key=value]... [-w] FILE\n";
    return 3;
}

std::string text(drev::TermManager *tm, drev_term t)
{
    drev::SmtLib2TermPrinterNoDefines p(tm, nullptr, "");
    std::ostringstream out;
    p.print_term(out, static_cast<const drev::Term *>(t.impl));
    return out.str();
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::pair<std::string, std::string>> options;
    bool witness = false, stats = false;
    int mode = 0, verbosity = 0;
    const char *file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-w") {
            witness = true;
        } else if (a == "-s") {
            stats = true;
        } else if ((a == "-o" || a == "-m" || a == "-v") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-m" || a == "-v") {
                char *end = nullptr;
                long n = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end) return usage();
                (a == "-m" ? mode : verbosity) = static_cast<int>(n);
                continue;
            }
            size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::cerr << "ic3-check: option without a value: " << v << "\n";
                return 3;
            }
            options.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (!file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file) return usage();

    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    drev_destroy_config(cfg);
    drev_ic3_handle *h = drev_ic3_create(env);
    int status = 0;
    auto error = [&](const std::string &what) {
        std::cerr << "ic3-check: " << what << "\n";
        status = 3;
    };
    // A Horn-clause problem gets the answers of CHC solvers: sat when the
    // clauses have a model (the system is safe), unsat when they have none.
    bool horn = false;
    {
        std::ifstream f(file);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (size_t p = text.find("set-logic"); p != std::string::npos && !horn; p = text.find("set-logic", p + 1)) {
            size_t q = text.find_first_not_of(" \t\r\n", p + 9);
            horn = q != std::string::npos && text.compare(q, 4, "HORN") == 0 &&
                   (q + 4 == text.size() || text[q + 4] == ')' || std::isspace(static_cast<unsigned char>(text[q + 4])));
        }
    }
    FILE *in = std::fopen(file, "r");
    if (!h) {
        error("cannot create the IC3 interface");
    } else if (!in) {
        error(std::string("cannot open ") + file + ": " + std::strerror(errno));
    } else if (drev_ic3_read_model_file(h, in) != 0) {
        error(std::string(file) + ": " + drev_ic3_last_error_message(h));
    }
    if (in) std::fclose(in);
    if (status == 0) drev_ic3_set_verbosity(h, verbosity);
    for (const auto &o : options) {
        if (status == 0 && drev_ic3_set_option(h, o.first.c_str(), o.second.c_str()) != 0) {
            error(drev_ic3_last_error_message(h));
        }
    }
    if (status == 0 && drev_ic3_init(h, mode) != 0) error(drev_ic3_last_error_message(h));
    drev::TermManager *tm = env.impl ? drev::capi::tmgr(env) : nullptr;
    bool violated = false, undecided = false;
    int n = status == 0 ? drev_ic3_num_properties(h) : 0;
    for (int i = 0; i < n && status == 0; ++i) {
        int r = drev_ic3_prove(h, i);
        if (r == 0 || r == 1) {
            if (horn) {
                std::cout << (r == 0 ? "sat" : "unsat") << "\n";
            } else {
                std::cout << i << (r == 0 ? " safe" : " unsafe") << "\n";
            }
            violated |= r == 1;
            if (witness) {
                drev_term *w = drev_ic3_witness(h);
                if (!w) {
                    error(drev_ic3_last_error_message(h));
                    break;
                }
                // Runs of terms, each closed by a null; a null right after a
                // null ends the array.
                size_t k = 0;
                for (int step = 0; w[k].impl; ++step) {
                    std::cout << (r == 0 ? "clause" : "step") << " " << step << ":";
                    for (; w[k].impl; ++k) std::cout << " " << text(tm, w[k]);
                    std::cout << "\n";
                    ++k;
                }
                std::free(w);
            }
        } else if (r == -4) {
            std::cout << (horn ? "unknown" : std::to_string(i) + " unknown") << "\n";
            undecided = true;
        } else {
            error(drev_ic3_last_error_message(h));
            break;
        }
        if (stats) {
            char **s = drev_ic3_get_stats(h);
            if (s) {
                for (size_t k = 0; s[k]; k += 2) {
                    std::cout << "  " << s[k] << " " << s[k + 1] << "\n";
                    std::free(s[k]);
                    std::free(s[k + 1]);
                }
                std::free(s);
            }
        }
    }
    std::cout.flush();
    drev_ic3_destroy(h);
    if (env.impl) drev_destroy_env(env);
    if (status) return status;
    return violated ? 1 : undecided ? 2 : 0;
}
