// DIMACS reader of dimacs-solve and, for the small problems it accepts, the
// DPLL engine's answer: a model must satisfy every clause, and an
// unsatisfiable answer is checked by enumeration when there are few variables.
#include <cstdlib>
#include <string>

#include "bench/dpll/dimacs_load.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  korlix_bench::Cnf cnf;
  try {
    std::string warnings;
    cnf = korlix_bench::read_dimacs_text(std::string(reinterpret_cast<const char *>(data), size), "input",
                                         &warnings);
  } catch (const std::runtime_error &) {
    return 0;
  }
  if (cnf.num_vars > 40 || cnf.clauses.size() > 400) return 0;
  drev::Configuration conf;
  drev::DpllSolver s(conf.dpll);
  korlix_bench::load_cnf(s, cnf);
  auto satisfied = [&](auto value) {
    for (auto &c : cnf.clauses) {
      bool sat = false;
      for (int l : c) sat = sat || value(l < 0 ? -l : l) == (l > 0);
      if (!sat) return false;
    }
    return true;
  };
  if (s.solve_no_assumptions()) {
    if (!satisfied([&](int v) { return s.var_value(v - 1) == drev::dpll::l_True; })) std::abort();
  } else if (cnf.num_vars <= 12) {
    for (unsigned m = 0; m < (1u << cnf.num_vars); m++)
      if (satisfied([&](int v) { return ((m >> (v - 1)) & 1) != 0; })) std::abort();
  }
  return 0;
}
