// AIGER reader (ASCII, binary and gzip-compressed) and the IC3 library's
// model built from what it accepts. The record gets a memory budget, so that
// a header asking for more fails as an allocation failure would.
#include <cstdlib>
#include <string>

#include "aiger/aiger.h"
#include "tests/aiger/budget_memory.h"
#include "ostrel/model.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

struct Source {
  const uint8_t *data;
  size_t size, pos;
};
int source_get(void *st) {
  Source *s = static_cast<Source *>(st);
  return s->pos < s->size ? s->data[s->pos++] : -1;
}

using aiger_test::Budget;
using aiger_test::budget_free;
using aiger_test::budget_malloc;

int string_put(char c, void *st) {
  static_cast<std::string *>(st)->push_back(c);
  return static_cast<unsigned char>(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Budget budget{64u << 20};
  aiger_record *r = aiger_record_create_with_memory(&budget, budget_malloc, budget_free);
  const char *err;
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
    err = aiger_record_open_and_read(r, fuzz::scratch_file(".aag.gz", data, size).c_str());
  } else {
    Source src{data, size, 0};
    err = aiger_record_read(r, &src, source_get);
  }
  if (!err && r->num_ands + r->num_latches + r->num_inputs < 100000) {
    // What was accepted must print and read back to the same ASCII text.
    std::string text;
    aiger_record_write(r, aiger_ascii_mode, &text, string_put);
    aiger_record *back = aiger_record_create();
    Source src{reinterpret_cast<const uint8_t *>(text.data()), text.size(), 0};
    if (aiger_record_read(back, &src, source_get)) std::abort();
    std::string again;
    aiger_record_write(back, aiger_ascii_mode, &again, string_put);
    if (again != text) std::abort();
    aiger_record_destroy(back);
    // And load into a transition system whose formulas can be built.
    ostrel::Model m;
    try {
      m.load_aiger(r);
      for (ostrel::AigEdge l : m.latches())
        if (m.get_init(l) == 0 || m.get_next(l) == 0) std::abort();
      (void)m.init_formula();
      (void)m.trans_formula();
    } catch (const std::exception &) {
    }
  }
  aiger_record_destroy(r);
  return 0;
}
