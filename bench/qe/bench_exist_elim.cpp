// Runs one existential elimination through the C interface:
//   bench_exist_elim FILE ALGORITHM FLAGS VAR...
// FILE is an SMT-LIB v2 script declaring the variables and asserting F;
// FLAGS is a number whose bits 0, 1, 2 switch on top-level propagation,
// Boolean simplification and redundancy removal. Prints the CPU time of the
// elimination and the result as an SMT-LIB term.
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "smt/api/drev.h"

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::cerr << "usage: " << argv[0] << " FILE ALGORITHM FLAGS VAR...\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    drev_term f = drev_read_smtlib2_string(env, text.str().c_str());
    if (!f.impl) {
        std::cerr << argv[1] << ": " << drev_last_error_message(env) << "\n";
        return 1;
    }
    std::vector<drev_term> vars;
    for (int i = 4; i < argc; ++i) {
        drev_decl d = drev_find_decl(env, argv[i]);
        if (!d.impl) {
            std::cerr << argv[i] << ": no such variable\n";
            return 1;
        }
        vars.push_back(drev_make_constant(env, d));
    }
    const int flags = std::stoi(argv[3]);
    drev_exist_elim_options o{flags & 1, (flags >> 1) & 1, (flags >> 2) & 1};
    const std::clock_t start = std::clock();
    drev_term r = drev_exist_elim(env, f, vars.data(), vars.size(), std::stoi(argv[2]), o);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    if (!r.impl) {
        std::cerr << "elimination failed\n";
        return 1;
    }
    char *s = drev_smtlib2_term_text(env, r);
    std::cout << "time " << seconds << "\n" << s << "\n";
    drev_free(s);
    drev_destroy_env(env);
    drev_destroy_config(cfg);
    return 0;
}
