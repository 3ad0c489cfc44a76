// The solver compatibility layer: type codes, derived constructors, tests,
// declarations, bit-vector numerals as word constants, the term language
// entry point and the API-trace registration.
#include "addons/drevlin/enc/drev_compat.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/drevlin/enc/drevTermParseInt.h"
#include "core/node/WordNumber.h"
#include "core/parser/parser.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"

// ------------------------------------------------------------------- types

int drev_compat_type_code(drev_env env, drev_type type) {
  // Stays 0 unless the bit-vector test below fills it in.
  size_t width = 0;
  if (drev_type_equals(type, drev_get_bool_type(env))) return 0;
  if (drev_type_equals(type, drev_get_integer_type(env))) return 2;
  if (drev_type_equals(type, drev_get_rational_type(env))) return 3;
  // Only the kind matters here, so the index and element types are not asked for. Arrays get the
  // same code as the final fallback for unrecognised types.
  if (drev_is_array_type(env, type, nullptr, nullptr)) return 1;
  // The offset keeps bit-vector codes clear of the fixed ones: width 1 gives 6 and width 8 gives
  // 13.
  if (drev_is_bv_type(env, type, &width)) return static_cast<int>(width) + 5;
  return 1;
}

// Undoes drev_compat_type_code for Booleans, integers, rationals and bit-vectors. Arrays and
// functions do not survive the round trip, because code 1 does not say which type it came from.
drev_type drev_compat_type_from_code(drev_env env, int code) {
  switch (code) {
    case 0: return drev_get_bool_type(env);
    case 2: return drev_get_integer_type(env);
    case 3: return drev_get_rational_type(env);
    case 1:
    case 4:
    case 5: return drev_type{nullptr};
    default: break;
  }
  // Code 13 gives width 8. The comparison must come before the cast: a negative code turned into
  // size_t would become a huge width, whereas here it drops through to the null type.
  if (code > 5) return drev_get_bv_type(env, static_cast<size_t>(code - 5));
  return drev_type{nullptr};
}

// ------------------------------------------------------------ constructors

drev_term drev_compat_make_geq(drev_env env, drev_term a, drev_term b) { return drev_make_leq(env, b, a); }
// Built from the one comparison drev_make_leq: on a total order, a > b holds exactly when a <= b
// does not. The term asked for is therefore a negation, not a comparison node.
drev_term drev_compat_make_gt(drev_env env, drev_term a, drev_term b) {
  return drev_make_not(env, drev_make_leq(env, a, b));
}
drev_term drev_compat_make_lt(drev_env env, drev_term a, drev_term b) {
  return drev_make_not(env, drev_make_leq(env, b, a));
}
// Subtraction is requested as a + (-1 * b), so code that inspects the result should look for a sum
// and a product.
drev_term drev_compat_make_minus(drev_env env, drev_term a, drev_term b) {
  return drev_make_plus(env, a, drev_make_times(env, drev_make_number(env, "-1"), b));
}
drev_term drev_compat_make_negate(drev_env env, drev_term a) {
  return drev_make_times(env, drev_make_number(env, "-1"), a);
}
drev_term drev_compat_make_implies(drev_env env, drev_term a, drev_term b) {
  return drev_make_or(env, drev_make_not(env, a), b);
}
// Exclusive or on Booleans is the negation of equivalence: with a true and b false the iff is
// false, and the result is true.
drev_term drev_compat_make_xor(drev_env env, drev_term a, drev_term b) {
  return drev_make_not(env, drev_make_iff(env, a, b));
}

// The type of the "then" branch alone picks the form, so both branches must have the same type.
// The null test comes first so that the type of an error term is never asked for; such a term goes
// on to drev_make_term_ite. In the Boolean form a true c satisfies the second clause and leaves t,
// and a false c satisfies the first and leaves e.
drev_term drev_compat_make_ite(drev_env env, drev_term c, drev_term t, drev_term e) {
  if (!DREV_ERROR_TERM(t) && drev_type_equals(drev_term_get_type(t), drev_get_bool_type(env)))
    return drev_make_and(env, drev_make_or(env, drev_make_not(env, c), t), drev_make_or(env, c, e));
  return drev_make_term_ite(env, c, t, e);
}

// Works on the printed text of the numeral: 5 becomes "1/5", 3/4 becomes "4/3" and -3/4 becomes
// "-4/3". The result is a product, so no division term is ever requested.
drev_term drev_compat_make_divide(drev_env env, drev_term a, drev_term b) {
  if (DREV_ERROR_TERM(b) || !drev_term_is_number(env, b)) return drev_term{nullptr};
  char* text = drev_term_repr(b);
  std::string value = text != nullptr ? text : "";
  // The text belongs to the caller and goes back through the solver's own release function, once
  // it has been copied.
  drev_free(text);
  std::string sign;
  // The sign is taken off before the fraction is turned round; otherwise the minus of "-3/4" would
  // end up in the denominator, as "4/-3".
  if (!value.empty() && value[0] == '-') {
    sign = "-";
    value.erase(0, 1);
  }
  const size_t slash = value.find('/');
  const std::string reciprocal =
      slash == std::string::npos ? "1/" + value : value.substr(slash + 1) + "/" + value.substr(0, slash);
  return drev_make_times(env, a, drev_make_number(env, (sign + reciprocal).c_str()));
}

drev_term drev_compat_make_bv_ugeq(drev_env env, drev_term a, drev_term b) { return drev_make_bv_uleq(env, b, a); }
drev_term drev_compat_make_bv_sgeq(drev_env env, drev_term a, drev_term b) { return drev_make_bv_sleq(env, b, a); }
// Strict bit-vector comparisons have their own constructor, so swapping the operands is enough and
// no negation is needed, unlike drev_compat_make_gt.
drev_term drev_compat_make_bv_ugt(drev_env env, drev_term a, drev_term b) { return drev_make_bv_ult(env, b, a); }
drev_term drev_compat_make_bv_sgt(drev_env env, drev_term a, drev_term b) { return drev_make_bv_slt(env, b, a); }
drev_term drev_compat_make_bv_lshl(drev_env env, drev_term a, drev_term b) { return drev_make_bv_lshl(env, a, b); }
drev_term drev_compat_make_bv_lshr(drev_env env, drev_term a, drev_term b) { return drev_make_bv_lshr(env, a, b); }
drev_term drev_compat_make_bv_ashr(drev_env env, drev_term a, drev_term b) { return drev_make_bv_ashr(env, a, b); }
drev_term drev_compat_make_uf(drev_env env, drev_decl decl, drev_term* args) {
  return drev_make_function(env, decl, args);
}
drev_term drev_compat_make_variable(drev_env env, drev_decl decl) { return drev_make_constant(env, decl); }

// Splits the text at the exponent mark and scales the mantissa with an exact fraction, so no
// floating-point rounding enters. For 25e-3 the mantissa is "25", the exponent 3 with the negative
// flag set, and the result 25 times 1/1000.
drev_term drev_compat_exp_number_to_term(drev_env env, node_ptr node) {
  const char* printed = UString_get_text(reinterpret_cast<const UString*>(car(node)));
  const std::string text = printed != nullptr ? printed : "";
  size_t at = text.find('e');
  if (at == std::string::npos) at = text.find('E');
  // Without an exponent mark the whole text is handed over as the numeral.
  if (at == std::string::npos) return drev_make_number(env, text.c_str());
  const std::string mantissa = text.substr(0, at);
  std::string exponent = text.substr(at + 1);
  bool negative = false;
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
    negative = exponent[0] == '-';
    exponent.erase(0, 1);
  }
  // strtol saturates on overflow, so an enormous exponent still arrives as a large value and is
  // caught by the range check that follows.
  const long k = std::strtol(exponent.c_str(), nullptr, 10);
  // the readers refuse larger exponents; one made otherwise is refused here
  if (k < 0 || k > PARSER_MAX_DECIMAL_EXPONENT) return drev_term{nullptr};
  // The power is written out digit by digit, k + 1 characters long, which is why k has to be
  // bounded before this point.
  const std::string power = "1" + std::string(static_cast<size_t>(k), '0');
  const std::string scale = negative ? "1/" + power : power;
  return drev_make_times(env, drev_make_number(env, mantissa.c_str()), drev_make_number(env, scale.c_str()));
}

// ------------------------------------------------------------------- tests

int drev_compat_term_is_variable(drev_env env, drev_term t) { return drev_term_is_constant(env, t); }
int drev_compat_term_is_bv_lshl(drev_env env, drev_term t) { return drev_term_is_bv_lshl(env, t); }
int drev_compat_term_is_bv_lshr(drev_env env, drev_term t) { return drev_term_is_bv_lshr(env, t); }
int drev_compat_term_is_bv_ashr(drev_env env, drev_term t) { return drev_term_is_bv_ashr(env, t); }
// The solver normalises these forms away, so a term never has them.
int drev_compat_term_is_implies(drev_env, drev_term) { return 0; }
int drev_compat_term_is_xor(drev_env, drev_term) { return 0; }
int drev_compat_term_is_bool_ite(drev_env, drev_term) { return 0; }
// A strict comparison made by drev_compat_make_lt is requested as a negated drev_make_leq, so look
// for that shape instead.
int drev_compat_term_is_lt(drev_env, drev_term) { return 0; }
int drev_compat_term_is_gt(drev_env, drev_term) { return 0; }
int drev_compat_term_is_geq(drev_env, drev_term) { return 0; }
int drev_compat_term_is_minus(drev_env, drev_term) { return 0; }
int drev_compat_term_is_negate(drev_env, drev_term) { return 0; }
int drev_compat_term_is_bv_ugt(drev_env, drev_term) { return 0; }
int drev_compat_term_is_bv_sgt(drev_env, drev_term) { return 0; }
int drev_compat_term_is_bv_ugeq(drev_env, drev_term) { return 0; }
int drev_compat_term_is_bv_sgeq(drev_env, drev_term) { return 0; }

// ------------------------------------------------------------ declarations

drev_decl drev_compat_declare_function(drev_env env, const char* name, drev_type type) {
  return drev_declare_function(env, name, type);
}

drev_decl drev_compat_declare_typed_function(drev_env env, const char* name, drev_type result, int n,
                                             const drev_type* args) {
  // The cast only fits the parameter type of the C interface. The count n must not be negative,
  // since it is converted to size_t.
  drev_type fun = drev_get_function_type(env, const_cast<drev_type*>(args), static_cast<size_t>(n), result);
  // Stops here so that a name is never declared with an error type.
  if (DREV_ERROR_TYPE(fun)) return drev_decl{nullptr};
  return drev_declare_function(env, name, fun);
}

// ------------------------------------------------------------------ others

node_ptr drev_term_repr_bv(VamorEnv* venv, const char* text) {
  const std::string repr = text != nullptr ? text : "";
  const size_t bar = repr.find('_');
  WordNumberMgr* words = static_cast<WordNumberMgr*>(VamorEnv_get_value(venv, ENV_WORD_NUMBER_MGR));
  ErrorMgr* errors = static_cast<ErrorMgr*>(VamorEnv_get_value(venv, ENV_ERROR_MANAGER));
  // Refuses a text with no underscore, with nothing before it or with nothing after it. The code
  // below relies on this call not returning, as both halves must be non-empty.
  if (bar == std::string::npos || bar == 0 || bar + 1 >= repr.size())
    ErrorMgr_internal_error(errors, "%s:%d:%s: malformed bit-vector numeral '%s'", __FILE__, __LINE__,
                            "drev_term_repr_bv", repr.c_str());
  // The halves change places, because the word syntax puts the width first: "5_8" becomes "0d8_5",
  // the value 5 in 8 bits.
  const std::string word = "0d" + repr.substr(bar + 1) + "_" + repr.substr(0, bar);
  const char* why = nullptr;
  WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(words, word.c_str(), &why);
  // A numeral of the right shape can still be refused by the word parser, whose reason is passed
  // on in the message. The report must not return, or a null word would be stored in the node.
  if (w == nullptr)
    ErrorMgr_report_error(errors, "The solver's bit-vector value %s is not a word constant: %s", repr.c_str(),
                          why != nullptr ? why : "?");
  NodeMgr* nodes = static_cast<NodeMgr*>(VamorEnv_get_value(venv, ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD, NODE_PTR(w), nullptr);
}

void drev_compat_print_last_error(drev_env env, FILE* out) {
  // The message may be null, and printing a null string with %s is undefined, so an empty text is
  // used instead.
  const char* msg = drev_last_error_message(env);
  std::fprintf(out, "Drevlin error: %s\n", msg != nullptr ? msg : "");
}

int drev_compat_get_dpll_clauses(drev_env env, drev_term** out) {
  size_t n = 0;
  drev_term* clauses = drev_get_dpll_clauses(env, &n);
  *out = clauses;
  // The output pointer has already been set, so on -1 the caller holds null. A non-null array with
  // no elements returns 0, which keeps the two cases apart.
  if (clauses == nullptr) return -1;
  return static_cast<int>(n);
}

drev_term drev_compat_term_from_string(drev_env env, VamorEnv* venv, const char* text) {
  DrevTermParse parse;
  // Must be set before parsing, since names are looked up and terms built in this environment.
  parse.env = env;
  if (drev_term_parse_string(&parse, text != nullptr ? text : "")) return parse.result;
  ErrorMgr* errors = static_cast<ErrorMgr*>(VamorEnv_get_value(venv, ENV_ERROR_MANAGER));
  // There is no return after this call: control leaves through the error manager. The fallback
  // text covers a parse that failed without recording a message.
  ErrorMgr_report_error(errors, "Cannot read the formula \"%s\": %d: %s", text != nullptr ? text : "",
                        parse.error_line, parse.error.empty() ? "syntax error" : parse.error.c_str());
}

// These shims ignore their arguments and return the same value whatever is requested, so the
// result says nothing about a setting having taken effect.
int drev_compat_add_theory(drev_env, int) { return 0; }
int drev_compat_set_mode(drev_env, int) { return 0; }
int drev_compat_bool_solver_setting(drev_bool_solver, int) { return 0; }
char* drev_compat_term_to_native_string(drev_env, drev_term) { return nullptr; }

// ---------------------------------------------------- API-trace registration

namespace {
// The name is copied: callers often pass a buffer they reuse or free.
std::string* api_trace_file_name = nullptr;
}  // namespace

void drev_enc_set_api_trace_file_name(const char* name) {
  // Deleting null is harmless, so the first call needs no special case.
  delete api_trace_file_name;
  api_trace_file_name = name != nullptr ? new std::string(name) : nullptr;
}

// The pointer refers to the stored copy and is valid only until the next call of the setter, which
// destroys that string.
const char* drev_enc_get_api_trace_file_name(void) {
  return api_trace_file_name != nullptr ? api_trace_file_name->c_str() : nullptr;
}

// -------------------------------------------------------------- pretty text

namespace {

std::string pretty(drev_env env, drev_term t) {
  // Arguments are fetched only when this is called, after a test has matched, so no operand is
  // requested that the operator lacks. Each call recurses, so a subterm shared by several parents
  // is printed again at each place.
  auto arg = [&](size_t i) { return pretty(env, drev_term_get_arg(t, i)); };
  if (drev_term_is_and(env, t)) return "(" + arg(0) + ") & (" + arg(1) + ")";
  if (drev_term_is_or(env, t)) return "(" + arg(0) + ") | (" + arg(1) + ")";
  if (drev_term_is_not(env, t)) return "!(" + arg(0) + ")";
  if (drev_term_is_iff(env, t)) return "(" + arg(0) + ") <-> (" + arg(1) + ")";
  if (drev_term_is_true(env, t)) return "TRUE";
  if (drev_term_is_false(env, t)) return "FALSE";
  if (drev_term_is_equal(env, t)) return arg(0) + " = " + arg(1);
  if (drev_term_is_leq(env, t)) return arg(0) + " <= " + arg(1);
  if (drev_term_is_plus(env, t)) return arg(0) + " + " + arg(1);
  if (drev_term_is_times(env, t)) return arg(0) + " * " + arg(1);
  // Numerals and declared constants are the leaves where the recursion ends; the solver's own text
  // is used for them.
  if (drev_term_is_number(env, t) || drev_term_is_constant(env, t)) {
    char* text = drev_term_repr(t);
    std::string r = text != nullptr ? text : "";
    drev_free(text);
    return r;
  }
  if (drev_term_is_uf(env, t)) {
    char* name = drev_decl_get_name(drev_term_get_decl(t));
    std::string r = std::string(name != nullptr ? name : "") + "(";
    drev_free(name);
    // The separator goes before every argument but the first, giving f(x, y) for two arguments.
    for (size_t i = 0; i < drev_term_arity(t); ++i) r += (i > 0 ? ", " : "") + arg(i);
    return r + ")";
  }
  // Boolean choices built by drev_compat_make_ite are requested as a conjunction of clauses, so
  // they do not take this form.
  if (drev_term_is_term_ite(env, t)) return "ITE(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")";
  return "NOT IMPLEMENTED";
}

}  // namespace

/* Operators beyond the ones above print "NOT IMPLEMENTED" in place (a text
   for people to read is no reason to end the program). */
char* drev_term_pretty_repr(drev_env env, drev_term t) { return strdup(pretty(env, t).c_str()); }
