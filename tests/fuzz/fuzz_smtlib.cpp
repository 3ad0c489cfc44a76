// SMT-LIB readers: a v2 script (fuzz_smtlib2) or a v1 benchmark
// (fuzz_smtlib1, built with FUZZ_SMTLIB1) read into a fresh term manager;
// what is read is printed again as a v2 formula.
#include <sstream>
#include <string>

#include "smt/parsers/smtlib1_parser.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/parsers/term_printer.h"
#include "smt/terms/term_manager.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  drev::TermManager tm;
  std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
  const drev::Term *formula = nullptr;
  try {
#ifdef FUZZ_SMTLIB1
    drev::SmtLib1Parser reader(&tm);
    formula = reader.parse(in);
#else
    drev::SmtLib2Parser reader(&tm, true);
    formula = reader.parse_conjunction(in);
#endif
  } catch (const std::exception &) {
    return 0;
  }
  if (formula) {
    std::ostringstream out;
    try {
      drev::SmtLib2TermPrinter printer(&tm, nullptr, "", "", false, nullptr);
      printer.print_formula(out, formula);
    } catch (const std::exception &) {
    }
  }
  return 0;
}
