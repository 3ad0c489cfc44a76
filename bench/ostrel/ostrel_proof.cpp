// Benchmark driver: runs one prover of the IC3 library on an AIGER file with
// the proof-keeping back end over drev's DPLL core registered (the ostrel
// program offers only the MiniSat back ends, which keep no proofs).
//
// usage: ostrel-proof [-check] [OPTION VALUE ...] FILE
// Exit status as ostrel's: 0 holds, 1 violated, 2 undecided, 3 error.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "ostrel/capi.h"
#include "ostrel/proofsat/dpll_proof_solver.h"
#include "ostrel/prover.h"

namespace {
// A time limit's termination signal stops the proof: "undecided", status 2.
// A second interrupt or termination signal ends the program at once.
// SIGXCPU keeps its handler: past a soft limit on CPU time the kernel sends
// it again every second of CPU time, and a stop that takes longer must still
// write its verdict.
void on_signal(int sig) {
  ostrel::request_interrupt();
  if (sig != SIGXCPU) std::signal(sig, SIG_DFL);
}
}  // namespace

int main(int argc, char **argv) {
  bool check = false;
  std::vector<std::pair<std::string, std::string>> opts;
  std::string file;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-check") {
      check = true;
    } else if (a[0] == '-' && i + 1 < argc) {
      opts.emplace_back(a, argv[++i]);
    } else {
      file = a;
    }
  }
  if (file.empty()) {
    std::cerr << "usage: ostrel-proof [-check] [OPTION VALUE ...] FILE\n";
    return 3;
  }
  ostrel::register_dpll_proof_backend(check);
  aiger_record *r = aiger_record_create();
  // Refusals name the file, as ostrel's do.
  if (const char *err = aiger_record_open_and_read(r, file.c_str())) {
    std::cerr << "ostrel-proof: " << file << ": " << err << "\n";
    return 3;
  }
  ostrel_handle *h = ostrel_create();
  ostrel_set_option(h, "-s", ostrel::dpll_proof_backend_name());
  for (auto &o : opts)
    if (ostrel_set_option(h, o.first.c_str(), o.second.c_str()) != 0) {
      std::cerr << "ostrel-proof: bad option " << o.first << "\n";
      return 3;
    }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // a soft limit on CPU time (ulimit -S -t); a hard one (`ulimit -t` sets
  // both) kills outright
  std::signal(SIGXCPU, on_signal);
  if (ostrel_load_aiger(h, r) != 0) {
    const char *why = ostrel_last_error(h);
    std::cerr << "ostrel-proof: " << file << ": cannot load the model" << (why && *why ? ": " : "") << (why ? why : "")
              << "\n";
    std::cout << "error" << std::endl;
    return 3;
  }
  int rc = ostrel_prove(h, 0);
  const char *text[] = {"holds", "violated", "undecided"};
  const bool bad = rc < 0 || rc > 2;
  std::cout << (bad ? "error" : text[rc]) << std::endl;
  if (bad) {
    // why, with the file, as for a model that cannot be loaded
    const char *why = ostrel_last_error(h);
    std::cerr << "ostrel-proof: " << file << ": " << (why && *why ? why : "the proof failed") << "\n";
  }
  if (bad) rc = 3;
  // A stopped run ends at once: freeing a large proof (the interpolation
  // provers' clause tables) took seconds after the signal.
  if (ostrel::interrupted()) std::_Exit(rc);
  ostrel_destroy(h);
  aiger_record_destroy(r);
  return rc;
}
