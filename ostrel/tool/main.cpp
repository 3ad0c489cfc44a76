// ostrel [options] FILE: proves every property of an AIGER model.
// Exit status: 0 all properties hold, 1 a property is violated, 2 some
// property stays undecided, 3 bad usage or unreadable model.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "ostrel/capi.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"

namespace {

// The first termination signal stops the proof under way (the statistics are
// still printed); a second interrupt or termination signal ends the program
// at once. SIGXCPU keeps its handler: past a soft limit on CPU time the
// kernel sends it again every second of CPU time, and a stop that takes
// longer must still write its verdict.
void on_signal(int sig) {
  ostrel::request_interrupt();
  if (sig != SIGXCPU) std::signal(sig, SIG_DFL);
}

void usage(std::ostream &out) {
  ostrel::Options o;
  o.usage(out, "usage: ostrel [options] FILE\n  -w : write the counterexample (with -o FILE)\n  -o FILE : "
               "counterexample file\n  -h : print this help\nexit status: 0 every property holds, 1 a property is "
               "violated,\n  2 some property stays undecided, 3 error (bad usage, unreadable model, failed proof)");
}

// Steps separated by ':' lines; literals as variable indices, '~' for false;
// 'p' and the loop-back step first for a lasso. A file that could not be
// written whole is removed: its reader would take the steps written for the
// counterexample.
bool write_witness(const std::string &path, const int32_t *w, bool lasso) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  struct Written {
    FILE *f;
    const std::string &path;
    bool finish() {
      const bool ok = std::fflush(f) == 0 && !std::ferror(f);
      if (std::fclose(f) == 0 && ok) return true;
      std::remove(path.c_str());
      return false;
    }
  } out{f, path};
  size_t i = 0;
  if (lasso) std::fprintf(f, "p %d\n", w[i++]);
  while (w[i] != 0) {
    std::fputs(":", f);
    for (; w[i] != 0; i++) {
      int32_t l = w[i];
      if (l == 1) continue;
      std::fprintf(f, " %s%d", (l & 1) ? "~" : "", l / 2);
    }
    std::fputs("\n", f);
    i++;
  }
  return out.finish();
}

int run(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ostrel_handle *h = ostrel_create();
  bool witness = false;
  std::string out_path, file;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string &a = args[i];
    if (a == "-h" || a == "--help") {
      usage(std::cout);
      ostrel_destroy(h);
      return 0;
    }
    if (a == "-w") {
      witness = true;
      continue;
    }
    if (a == "-o") {
      if (i + 1 >= args.size()) {
        std::cerr << "ostrel: missing argument for option -o\n";
        ostrel_destroy(h);
        return 3;
      }
      out_path = args[++i];
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::string value = i + 1 < args.size() ? args[++i] : "";
      if (ostrel_set_option(h, a.c_str(), value.c_str()) != 0) {
        std::cerr << "ostrel: " << ostrel_last_error(h) << "\n";
        ostrel_destroy(h);
        return 3;
      }
      continue;
    }
    if (!file.empty()) {
      std::cerr << "ostrel: more than one model file given\n";
      ostrel_destroy(h);
      return 3;
    }
    file = a;
  }
  if (file.empty()) {
    usage(std::cerr);
    ostrel_destroy(h);
    return 3;
  }
  if (witness && out_path.empty()) {
    std::cerr << "ostrel: -w needs -o FILE\n";
    ostrel_destroy(h);
    return 3;
  }
  aiger_record *rec = aiger_record_create();
  if (const char *err = aiger_record_open_and_read(rec, file.c_str())) {
    std::cerr << "ostrel: " << file << ": " << err << "\n";
    aiger_record_destroy(rec);
    ostrel_destroy(h);
    return 3;
  }
  int rc = ostrel_load_aiger(h, rec);
  // Safety properties come first (one output alone, else the bad states),
  // then one liveness property per justice property.
  const int32_t num_safety =
      (rec->num_outputs == 1 && rec->num_bad == 0 && rec->num_justice == 0) ? 1 : int32_t(rec->num_bad);
  const int32_t num_properties = num_safety + int32_t(rec->num_justice);
  aiger_record_destroy(rec);
  if (rc != 0) {
    const char *why = ostrel_last_error(h);
    std::cerr << "ostrel: " << file << ": cannot load the model" << (why && *why ? ": " : "") << (why ? why : "")
              << "\n";
    ostrel_destroy(h);
    return 3;
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // A soft limit on CPU time (ulimit -S -t) signals first: its default
  // action ended the program with no verdict (status 152). A hard limit
  // kills outright, and `ulimit -t` sets both.
  std::signal(SIGXCPU, on_signal);
  int exit_code = 0;
  bool written = false;
  if (num_properties == 0) std::cout << "no property to prove" << std::endl;
  for (int32_t p = 0; p < num_properties; p++) {
    int r = ostrel_prove(h, p);
    if (r == -1) {
      std::cerr << "ostrel: the proof of property " << p << " failed: " << ostrel_last_error(h) << "\n";
      exit_code = 3;
      break;
    }
    const char *verdict = r == 0 ? "holds" : r == 1 ? "violated" : "unknown";
    std::cout << "property " << p << ": " << verdict << std::endl;
    if (char **stats = ostrel_get_stats(h)) {
      for (size_t i = 0; stats[i]; i += 2) {
        std::cout << "  " << stats[i] << " " << stats[i + 1] << "\n";
        ostrel_free(stats[i]);
        ostrel_free(stats[i + 1]);
      }
      ostrel_free(stats);
    }
    if (r == 1) {
      if (exit_code != 3) exit_code = 1;
      if (witness && !written) {
        int32_t *w = ostrel_get_witness(h);
        if (!w) {
          std::cerr << "ostrel: no counterexample for property " << p << ": " << ostrel_last_error(h) << "\n";
          exit_code = 3;
          break;
        } else {
          // A lasso starts with its loop step; the first entry is then not a literal list.
          // The verdict stands, but the counterexample asked for is missing.
          if (!write_witness(out_path, w, p >= num_safety)) {
            std::cerr << "ostrel: cannot write " << out_path << "\n";
            exit_code = 3;
          }
          ostrel_free(w);
          written = true;
        }
      }
    } else if (r == 2 && exit_code == 0) {
      exit_code = 2;
    }
    if (ostrel::interrupted()) {
      if (exit_code == 0) exit_code = 2;
      break;
    }
  }
  std::cout.flush();
  // A stopped run ends at once, its output written: tearing down a large
  // prover can take longer than the stop itself.
  if (ostrel::interrupted()) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
  }
  ostrel_destroy(h);
  return exit_code;
}

}  // namespace

// Whatever goes wrong outside a prover (memory exhausted while reading or
// loading the model) ends with the error status, never with a verdict's.
int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::cerr << "ostrel: out of memory" << std::endl;
  } catch (const std::exception &e) {
    std::cerr << "ostrel: " << e.what() << std::endl;
  }
  return 3;
}
