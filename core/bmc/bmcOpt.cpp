// The BMC options: registration with their checks and value conversions,
// and the accessors every BMC operation reads them through.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Registers the options with a default, a check and a conversion where needed, and reads and
// writes them by name. Length and loopback are checked against each other, each new value against
// the stored value of the other. The conversions turn text into what is stored: a number packed in
// a pointer, the text itself, or an algorithm name from a fixed table. This constant marks text
// that could not be converted.
constexpr int kUnknown = -9999;

int length_of(const char* text) {
  if (text == nullptr) return kUnknown;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be a number that fits an int: "12" gives 12, while "12x", a text without
  // digits and 3000000000 are unknown. A negative number passes here and is judged by the caller.
  if (end == text || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return kUnknown;
  return static_cast<int>(v);
}

void print_error(void* arg, const char* fmt, const char* text = nullptr) {
  auto* env = static_cast<VamorEnv*>(arg);
  StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)), fmt, text);
}

// The loopback text is parsed first and then resolved against k, since a relative loopback has no
// meaning without a length. The pair is accepted only if the final check on both agrees.
bool length_and_loop_ok(int k, const char* loop) {
  int code = 0;
  int l = Bmc_Utils_ConvertLoopFromString(loop, &code);
  if (code != BMC_UTILS_OK) return false;
  l = Bmc_Utils_RelLoop2AbsLoop(l, k);
  return Bmc_Utils_Check_k_l(k, l) == BMC_UTILS_OK;
}

bool check_length(OptsHandler* opts, const char* value, void* arg) {
  const char* loop = OptsHandler_get_string_option_value(opts, "bmc_loopback");
  const int k = length_of(value);
  if (k != kUnknown && length_and_loop_ok(k, loop)) return true;
  // A text that is no int's number is refused as such after this check
  // ("The option requires an integer argument"), and a negative length
  // with the range: neither was the loopback's fault, as the message said.
  if (k == kUnknown) return false;
  if (k < 0) {
    print_error(arg, "The bmc_length must be 0 or more.\n");
    return false;
  }
  print_error(arg, "Given value is not compatible with current ");
  print_error(arg, "loopback value set to %s.\n", loop != nullptr ? loop : "");
  return false;
}

// Bad text comes out as the marker value, packed in the pointer like any other number.
void* get_length(OptsHandler*, const char* value, void*) { return PTR_FROM_INT(length_of(value)); }

// The counterpart of check_length. When both options change, the order of the two calls can
// matter, because the first new value is still judged against the old partner.
bool check_loopback(OptsHandler* opts, const char* value, void* arg) {
  const int k = OptsHandler_get_int_option_value(opts, "bmc_length");
  if (length_and_loop_ok(k, value)) return true;
  print_error(arg, "Invalid value for the bmc_loopback variable.\n");
  return false;
}

// Gives back the same pointer without a copy; the cast only fits the signature of the conversion.
void* get_text(OptsHandler*, const char* value, void*) { return const_cast<char*>(value); }

const char* const kInvarAlgs[] = {"classic", "een-sorensson"};
const char* const kIncInvarAlgs[] = {"zigzag", "falsification", "dual"};

template <size_t N>
const char* canonical(const char* const (&algs)[N], const char* value) {
  // The match is exact, case included, and a null value matches nothing. The pointer returned is
  // the one in the table, so it stays valid however long the caller's text lives.
  for (const char* a : algs)
    if (value != nullptr && std::strcmp(a, value) == 0) return a;
  return nullptr;
}

// The names in the messages are written out by hand, so a new entry in the table needs a change
// here too.
bool check_invar_alg(OptsHandler*, const char* value, void* arg) {
  if (canonical(kInvarAlgs, value) != nullptr) return true;
  print_error(arg, "The available INVAR solving (non-incremental) algorithms are:\n");
  print_error(arg, "%s ", "classic");
  print_error(arg, "%s\n", "een-sorensson");
  return false;
}

void* get_invar_alg(OptsHandler*, const char* value, void*) {
  const char* c = canonical(kInvarAlgs, value);
  // An unknown name gives a number packed in the pointer, not null, so the result must not be read
  // as text unless the check has passed.
  return c != nullptr ? const_cast<char*>(c) : PTR_FROM_INT(kUnknown);
}

bool check_inc_invar_alg(OptsHandler*, const char* value, void* arg) {
  if (canonical(kIncInvarAlgs, value) != nullptr) return true;
  print_error(arg, "The available INVAR solving (incremental) algorithms are:\n");
  // This list is fixed text as well and has to be kept in step with kIncInvarAlgs.
  print_error(arg, "%s\n", "dual zigzag falsification");
  return false;
}

void* get_inc_invar_alg(OptsHandler*, const char* value, void*) {
  const char* c = canonical(kIncInvarAlgs, value);
  return c != nullptr ? const_cast<char*>(c) : PTR_FROM_INT(kUnknown);
}

void set_text(OptsHandler* opts, const char* name, const char* value) { OptsHandler_set_option_value(opts, name, value); }

}  // namespace

void Bmc_init_opt(VamorEnv* env) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  // Makes a second call do nothing. The flag is looked up as registered first, so that its value
  // is read only once it exists.
  if (OptsHandler_is_option_registered(opts, "__bmc_opt_initialized__") &&
      OptsHandler_get_bool_option_value(opts, "__bmc_opt_initialized__"))
    return;
  OptsHandler_register_bool_option(opts, "bmc_mode", false, false);
  OptsHandler_register_generic_option(opts, "bmc_dimacs_filename", "@f_k@k_l@l_n@n", true);
  // With the base name "counter" and property index 3 this template gives "counter_invar_n3". It
  // has no bound or loopback in it, unlike the one above.
  OptsHandler_register_generic_option(opts, "bmc_invar_dimacs_filename", "@f_invar_n@n", true);
  char length[20];
  const int n = std::snprintf(length, sizeof length, "%d", 10);
  if (n < 0) Utils_buffer_write_error("core/bmc/bmcOpt", __LINE__, "Bmc_init_opt");
  // snprintf returns the length the full text needs, so a result equal to the buffer size already
  // means it was cut. For 10 it returns 2.
  if (n >= static_cast<int>(sizeof length)) Utils_buffer_overflow("core/bmc/bmcOpt", __LINE__, "Bmc_init_opt");
  // The environment goes along as the argument of the checks, where print_error takes the error
  // stream from it.
  OptsHandler_register_option(opts, "bmc_length", length, check_length, get_length, true, INTEGER_OPTION, env);
  OptsHandler_register_option(opts, "bmc_loopback", Bmc_Utils_GetAllLoopbacksString(), check_loopback, get_text, true,
                              GENERIC_OPTION, env);
  OptsHandler_register_option(opts, "bmc_invar_alg", "classic", check_invar_alg, get_invar_alg, true, GENERIC_OPTION,
                              env);
  OptsHandler_register_option(opts, "bmc_inc_invar_alg", "dual", check_inc_invar_alg, get_inc_invar_alg, true,
                              GENERIC_OPTION, env);
  OptsHandler_register_bool_option(opts, "bmc_optimized_tableau", true, true);
  OptsHandler_register_bool_option(opts, "bmc_force_pltl_tableau", false, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_il_opt", true, false);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_gf_fg_opt", true, true);
  OptsHandler_register_bool_option(opts, "bmc_sbmc_cache_opt", true, false);
  // Registered last, so the flag stands for the whole set of options above.
  OptsHandler_register_bool_option(opts, "__bmc_opt_initialized__", true, false);
}

// Each use defines three functions, a getter, one that sets true and one that sets false. The
// first argument becomes part of the function names and the second is the option's name:
// `sbmc_il_opt` gives Bmc_get_sbmc_il_opt, which reads "bmc_sbmc_il_opt".
#define BMC_BOOL_ACCESSORS(fun, name)                                                             \
  bool Bmc_get_##fun(OptsHandler* opts) { return OptsHandler_get_bool_option_value(opts, name); } \
  void Bmc_set_##fun(OptsHandler* opts) { OptsHandler_set_bool_option_value(opts, name, true); }  \
  void Bmc_unset_##fun(OptsHandler* opts) { OptsHandler_set_bool_option_value(opts, name, false); }
BMC_BOOL_ACCESSORS(bmc_mode, "bmc_mode")
BMC_BOOL_ACCESSORS(optimized_tableau, "bmc_optimized_tableau")
BMC_BOOL_ACCESSORS(force_pltl_tableau, "bmc_force_pltl_tableau")
BMC_BOOL_ACCESSORS(sbmc_il_opt, "bmc_sbmc_il_opt")
BMC_BOOL_ACCESSORS(sbmc_gf_fg_opt, "bmc_sbmc_gf_fg_opt")
BMC_BOOL_ACCESSORS(sbmc_cache_opt, "bmc_sbmc_cache_opt")
#undef BMC_BOOL_ACCESSORS

int Bmc_get_bmc_length(OptsHandler* opts) { return OptsHandler_get_int_option_value(opts, "bmc_length"); }
// The number is passed as text, the form that check_length and get_length work on. Nothing is
// returned, so a caller who must know whether the value was taken has to read it back.
void Bmc_set_bmc_length(OptsHandler* opts, int k) { set_text(opts, "bmc_length", std::to_string(k).c_str()); }
const char* Bmc_get_loopback(OptsHandler* opts) { return OptsHandler_get_string_option_value(opts, "bmc_loopback"); }
void Bmc_set_loopback(OptsHandler* opts, const char* loop) { set_text(opts, "bmc_loopback", loop); }
const char* Bmc_get_invar_alg(OptsHandler* opts) { return OptsHandler_get_string_option_value(opts, "bmc_invar_alg"); }
void Bmc_set_invar_alg(OptsHandler* opts, const char* alg) { set_text(opts, "bmc_invar_alg", alg); }
const char* Bmc_get_inc_invar_alg(OptsHandler* opts) {
  return OptsHandler_get_string_option_value(opts, "bmc_inc_invar_alg");
}
void Bmc_set_inc_invar_alg(OptsHandler* opts, const char* alg) { set_text(opts, "bmc_inc_invar_alg", alg); }
const char* Bmc_get_dimacs_filename(OptsHandler* opts) {
  return OptsHandler_get_string_option_value(opts, "bmc_dimacs_filename");
}
void Bmc_set_dimacs_filename(OptsHandler* opts, const char* name) { set_text(opts, "bmc_dimacs_filename", name); }
const char* Bmc_get_invar_dimacs_filename(OptsHandler* opts) {
  return OptsHandler_get_string_option_value(opts, "bmc_invar_dimacs_filename");
}
void Bmc_set_invar_dimacs_filename(OptsHandler* opts, const char* name) {
  set_text(opts, "bmc_invar_dimacs_filename", name);
}
