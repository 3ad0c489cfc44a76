// The dd package and the expression manager started, the word operators'
// leaf operators installed, and a reference model of word arithmetic:
// values of width w in 64-bit integers, results taken modulo 2 to the w.
#pragma once

#include <cstdint>
#include <optional>

#include "core/dd/dd_fixture.h"
#include "core/enc/operators/AddArray.h"
#include "core/enc/operators/operators.h"
#include "core/wff/ExprMgr.h"

class OpsTest : public DdTest {
 protected:
  void SetUp() override {
    DdTest::SetUp();
    ExprMgr_Pkg_init(env);
    em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
    enc_operators_init();
  }
  void TearDown() override {
    enc_operators_quit();
    ExprMgr_Pkg_quit(env);
    DdTest::TearDown();
  }
  ExprMgr_ptr em = nullptr;
};

/* A word result: nothing for a division by zero or an amount out of range. */
using WordResult = std::optional<uint64_t>;

namespace wordref {

inline uint64_t mask(int w) { return (uint64_t{1} << w) - 1; }
inline int64_t sval(uint64_t u, int w) {
  return (u >> (w - 1)) & 1 ? static_cast<int64_t>(u) - (int64_t{1} << w) : static_cast<int64_t>(u);
}
inline uint64_t wrap(int64_t v, int w) { return static_cast<uint64_t>(v) & mask(w); }

inline WordResult udiv(uint64_t a, uint64_t b, int) {
  if (b == 0) return std::nullopt;
  return a / b;
}
inline WordResult umod(uint64_t a, uint64_t b, int) {
  if (b == 0) return std::nullopt;
  return a % b;
}
/* Truncating towards zero; the remainder takes the dividend's sign. */
inline WordResult sdiv(uint64_t a, uint64_t b, int w) {
  if (b == 0) return std::nullopt;
  return wrap(sval(a, w) / sval(b, w), w);
}
inline WordResult smod(uint64_t a, uint64_t b, int w) {
  if (b == 0) return std::nullopt;
  return wrap(sval(a, w) % sval(b, w), w);
}

}  // namespace wordref
