// Loopbacks, successor times, inlining and solver helpers.
#include "core/bmc/bmcUtils.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/be/cnf.h"
#include "core/enc/be/BeEnc.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Represents loopbacks as plain ints and feeds BEs to a solver. Two values next to INT_MIN stand
// for no loop and all loops, which leaves ordinary numbers free for absolute and bound-relative
// steps; code elsewhere should ask the predicates instead of comparing numbers. The solver helpers
// inline a BE as the options say, convert it to CNF and assert it in a group. Options are found
// through the environment of the BE manager, and a missing environment or handler reads as every
// option being off.
constexpr int kNoLoopback = INT_MIN + 2;
constexpr int kAllLoopbacks = INT_MIN + 3;

OptsHandler* opts_of(Be_Manager* m) {
  VamorEnv* env = Be_Manager_get_env(m);
  return env != nullptr ? static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)) : nullptr;
}

bool bool_opt(OptsHandler* opts, const char* name) {
  return opts != nullptr && OptsHandler_get_bool_option_value(opts, name);
}

}  // namespace

int Bmc_Utils_GetNoLoopback() { return kNoLoopback; }
int Bmc_Utils_GetAllLoopbacks() { return kAllLoopbacks; }
const char* Bmc_Utils_GetAllLoopbacksString() { return "*"; }
bool Bmc_Utils_IsNoLoopback(int l) { return l == kNoLoopback; }
bool Bmc_Utils_IsAllLoopbacks(int l) { return l == kAllLoopbacks; }
bool Bmc_Utils_IsSingleLoopback(int l) { return l != kNoLoopback && l != kAllLoopbacks; }
bool Bmc_Utils_IsNoLoopbackString(const char* t) { return t != nullptr && std::strcmp(t, "X") == 0; }
bool Bmc_Utils_IsAllLoopbacksString(const char* t) { return t != nullptr && std::strcmp(t, "*") == 0; }

// With k = 5, l = -1 becomes 4, while 2 and the two special values pass unchanged. A step too far
// back stays negative: -7 becomes -2, which Bmc_Utils_Check_k_l then refuses.
int Bmc_Utils_RelLoop2AbsLoop(int l, int k) { return Bmc_Utils_IsSingleLoopback(l) && l < 0 ? l + k : l; }

// A single loopback must lie in 0..k-1, so bound 0 has none. Relative values fail here and have to
// be made absolute first.
int Bmc_Utils_Check_k_l(int k, int l) {
  if (k < 0) return BMC_UTILS_FAIL;
  if (!Bmc_Utils_IsSingleLoopback(l)) return BMC_UTILS_OK;
  return (l >= 0 && l < k) ? BMC_UTILS_OK : BMC_UTILS_FAIL;
}

// On a looping path step k is the same state as step l, so the distinct steps end at k - 1. With k
// = 4 and l = 1, step 2 leads to 3 and step 3 to 1. Without a loop step 3 leads to 4, and 4 has no
// successor.
int Bmc_Utils_GetSuccTime(int t, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) return t < k ? t + 1 : kNoLoopback;
  return t < k - 1 ? t + 1 : l;
}

// The loopback is the return value; result receives the status code and may be null. A failure
// returns 0, which is also a valid loopback, so the caller has to look at the status.
int Bmc_Utils_ConvertLoopFromString(const char* text, int* result) {
  int code = BMC_UTILS_FAIL;
  int value = 0;
  if (text != nullptr) {
    if (std::strcmp(text, "*") == 0) {
      value = kAllLoopbacks;
      code = BMC_UTILS_OK;
    } else if (std::strcmp(text, "X") == 0) {
      value = kNoLoopback;
      code = BMC_UTILS_OK;
    } else {
      char* end = nullptr;
      errno = 0;
      const long v = std::strtol(text, &end, 10);
      // One blank or tab may follow the number: "3 " is accepted, while "3x" and a 3 with two
      // blanks are not.
      const bool tail_ok = end != text && (*end == '\0' || ((*end == ' ' || *end == '\t') && end[1] == '\0'));
      // The digits of the two special values are refused, so those can be written as "*" and "X"
      // alone.
      if (tail_ok && errno == 0 && v >= INT_MIN && v <= INT_MAX && v != kNoLoopback && v != kAllLoopbacks) {
        value = static_cast<int>(v);
        code = BMC_UTILS_OK;
      }
    }
  }
  if (result != nullptr) *result = code;
  return value;
}

// The size must be above 2, and texts of size - 2 characters or more are reported as overflow. A
// buffer of 8 thus takes up to 5 characters.
void Bmc_Utils_ConvertLoopFromInteger(int l, char* buffer, int size) {
  buffer[size - 1] = '\0';
  int n;
  if (Bmc_Utils_IsAllLoopbacks(l))
    n = std::snprintf(buffer, static_cast<size_t>(size - 2), "*");
  else if (Bmc_Utils_IsNoLoopback(l))
    n = std::snprintf(buffer, static_cast<size_t>(size - 2), "X");
  else
    n = std::snprintf(buffer, static_cast<size_t>(size - 2), "%d", l);
  if (n < 0) Utils_buffer_write_error("core/bmc/bmcUtils", __LINE__, "Bmc_Utils_ConvertLoopFromInteger");
  if (n >= size - 2) Utils_buffer_overflow("core/bmc/bmcUtils", __LINE__, "Bmc_Utils_ConvertLoopFromInteger");
}

std::string Bmc_Utils_loop_text(int l) {
  if (Bmc_Utils_IsAllLoopbacks(l)) return "*";
  if (Bmc_Utils_IsNoLoopback(l)) return "X";
  return std::to_string(l);
}

be_ptr Bmc_Utils_apply_inlining(Be_Manager* m, be_ptr f) {
  return bool_opt(opts_of(m), "rbc_inlining") ? Be_apply_inlining(m, f, true) : f;
}

// Differs from Bmc_Utils_apply_inlining in the last argument, which is fixed to true there. Here
// it is true only when counterexamples are wanted and lazy inlining is off.
be_ptr Bmc_Utils_apply_problem_inlining(Be_Manager* m, be_ptr f) {
  OptsHandler* opts = opts_of(m);
  if (!bool_opt(opts, "rbc_inlining")) return f;
  return Be_apply_inlining(m, f, !bool_opt(opts, "rbc_inlining_lazy") && bool_opt(opts, "counter_examples"));
}

void Bmc_Utils_add_be_with_polarity(SatSolver_ptr solver, be_ptr f, BeEnc* enc, int cnf_polarity,
                                    SatGroup add_group, int polarity, SatGroup assert_group) {
  Be_Cnf* cnf = Be_ConvertToCnf(BeEnc_get_be_manager(enc), f, cnf_polarity);
  // Adding the clauses does not yet claim that the formula is true or false; the polarity call
  // does that, and both need the CNF alive.
  SatSolver_add(solver, cnf, add_group);
  SatSolver_set_polarity(solver, cnf, polarity, assert_group);
  Be_Cnf_destroy(cnf);
}

void Bmc_Utils_add_be_into_group(SatSolver_ptr solver, SatGroup group, be_ptr f, BeEnc* enc) {
  be_ptr g = Bmc_Utils_apply_inlining(BeEnc_get_be_manager(enc), f);
  // Clauses and assertion share one group, so destroying it withdraws the formula completely.
  Bmc_Utils_add_be_with_polarity(solver, g, enc, 1, group, 1, group);
}

void Bmc_Utils_add_be_into_permanent_group(SatSolver_ptr solver, be_ptr f, BeEnc* enc) {
  be_ptr g = Bmc_Utils_apply_problem_inlining(BeEnc_get_be_manager(enc), f);
  const SatGroup perm = SatSolver_get_permanent_group(solver);
  Bmc_Utils_add_be_with_polarity(solver, g, enc, 1, perm, 1, perm);
}
