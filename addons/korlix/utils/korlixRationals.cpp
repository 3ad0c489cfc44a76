// Rational constants and denominator normalisation.
#include "addons/korlix/utils/korlixRationals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Turns numeric nodes into numerator and denominator texts and back, and clears denominators out
// of comparisons. The walk in korlix_utils_normalize_denominator goes down the Boolean structure
// and hands each comparison to korlix_utils_normalize_pred_den. That function brings left minus
// right to one fraction with korlix_utils_normalize_pred_den_rec, then drops the denominator and
// keeps just its sign. This preserves the relation only for a constant denominator, so others end
// in an internal error.
const char* const SOURCE = "addons/korlix/utils/korlixRationals.cpp";

ExprMgr* env_expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* env_errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}

// The value is kept as a string, so digits stay exact at lengths no machine integer could hold.
// With shared set, equal type and text give the same node; without it each call makes a new one.
node_ptr text_node(VamorEnv* env, int type, const std::string& text, bool shared) {
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  node_ptr value = NODE_PTR(ustring_mgr_string_alloc(strings, text.c_str()));
  NodeMgr_ptr nodes = NodeMgr_get(env);
  return shared ? NodeMgr_find_node(nodes, type, value, nullptr) : NodeMgr_new_node(nodes, type, value, nullptr);
}

std::string printed(VamorEnv* env, node_ptr n) {
  char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

/* The numerator and denominator texts of a fraction text f'n/d. */
void split_fraction(const std::string& text, std::string& num, std::string& den) {
  // In f'3/4 the slash is at index 3, so the numerator is the one character from index 2 and the
  // denominator is the rest, 4. A slash below index 2 would leave no room for the f' prefix.
  const size_t slash = text.rfind('/');
  if (text.size() < 2 || slash == std::string::npos || slash < 2)
    UTILS_UNREACHABLE_IN(SOURCE, "split_fraction");
  num.assign(text, 2, slash - 2);
  den.assign(text, slash + 1, std::string::npos);
}

// Recurses through UMINUS and puts the sign on the numerator text: minus f'3/4 gives -3 and 4. A
// null node takes type 0 and ends in the default case with the nodes that are not numeric.
void num_den_texts(VamorEnv* env, node_ptr n, std::string& num, std::string& den) {
  switch (n == nullptr ? 0 : node_get_type(n)) {
    case NUMBER:
    case NUMBER_REAL:
      num = printed(env, n);
      den = "1";
      return;
    case UMINUS:
      num_den_texts(env, car(n), num, den);
      num = "-" + num;
      return;
    case NUMBER_FRAC:
      split_fraction(node_env_atom_text(n), num, den);
      return;
    default:
      UTILS_UNREACHABLE_IN(SOURCE, "kor_lix_utils_get_num_den_from_node");
  }
}

// The noreturn promise rests on ErrorMgr_internal_error not coming back. The switches that end in
// this call depend on it, because they have no return value after it.
[[noreturn]] void internal(VamorEnv* env, const char* function, const char* what, int type) {
  ErrorMgr_internal_error(env_errmgr(env), "%s:%d:%s: %s %d\n", SOURCE, __LINE__, function, what, type);
}

}  // namespace

// Zero counts as positive, so a result of 0 means that the expression is not a product of
// constants, not that its value is zero. For -2 * 3 the result is -1 * 1 = -1, and for -2 * x the
// unknown factor makes it 0. Sums and quotients give 0 too, even over constants.
int kor_lix_utils_constant_sign(node_ptr n) {
  switch (n == nullptr ? 0 : node_get_type(n)) {
    case NUMBER: return NODE_TO_INT(car(n)) < 0 ? -1 : 1;
    case NUMBER_REAL:
    case NUMBER_FRAC: return 1;
    case UMINUS: return -kor_lix_utils_constant_sign(car(n));
    case TIMES: return kor_lix_utils_constant_sign(car(n)) * kor_lix_utils_constant_sign(cdr(n));
    default: return 0;
  }
}

node_ptr kor_lix_utils_make_fraction(ExprMgr* em, const char* num, const char* den) {
  VamorEnv* env = EnvObject_get_environment(em);
  // Tested before the denominator is looked at, so 0/5 and 0/7 both become the one node f'0/1.
  if (num[0] == '0') return text_node(env, NUMBER_FRAC, "f'0/1", true);
  // The signs cancel when both texts have one: -3 and -4 give f'3/4, while -3 and 4 give UMINUS
  // over f'3/4. The fraction text itself never gets the leading minus.
  const bool negative = (num[0] == '-') != (den[0] == '-');
  const char* n = num[0] == '-' ? num + 1 : num;
  const char* d = den[0] == '-' ? den + 1 : den;
  node_ptr frac = text_node(env, NUMBER_FRAC, std::string("f'") + n + "/" + d, true);
  return negative ? ExprMgr_unary_minus(em, frac) : frac;
}

void kor_lix_utils_get_num_den_from_node(VamorEnv* env, DrevEnc* enc, node_ptr n, char** num, char** den) {
  // With an encoder, constant arithmetic can be reduced to a single number first. Without one, the
  // node must already be numeric.
  if (enc != nullptr) n = DrevEnc_normalize_expr(enc, n);
  std::string a, b;
  num_den_texts(env, n, a, b);
  *num = strdup(a.c_str());
  *den = strdup(b.c_str());
}

double kor_lix_utils_node_to_double(VamorEnv* env, DrevEnc* enc, node_ptr n) {
  char* num = nullptr;
  char* den = nullptr;
  kor_lix_utils_get_num_den_from_node(env, enc, n, &num, &den);
  // The texts are converted separately and then divided, so minus f'3/4 becomes -3.0 / 4.0 =
  // -0.75. The result is rounded, unlike the texts.
  const double value = std::strtod(num, nullptr) / std::strtod(den, nullptr);
  std::free(num);
  std::free(den);
  return value;
}

char* kor_lix_utils_int_to_string(int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return strdup(buffer);
}

// Works bottom up: a leaf e becomes (e, 1), and each operator combines the pairs of its operands
// without cancelling common factors. The expression must not be null. Node types not listed here
// end in the internal error.
Pair* korlix_utils_normalize_pred_den_rec(VamorEnv* env, node_ptr e, bool allow_var_den) {
  ExprMgr* em = env_expr_mgr(env);
  const int type = node_get_type(e);
  switch (type) {
    case CONSTANTS: case ATTIME: case ARRAY: case FALSE: case TRUE: case ATOM: case NUMBER: case DOT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_REAL: case NUMBER_EXP: case NFUNCTION:
      return Pair_create(e, ExprMgr_number(em, 1));
    case NUMBER_FRAC: {
      std::string num, den;
      split_fraction(node_env_atom_text(e), num, den);
      return Pair_create(text_node(env, NUMBER_REAL, num, false), text_node(env, NUMBER_REAL, den, false));
    }
    case UMINUS: {
      // The operand's pair is changed in place and passed on to the caller, so nothing has to be
      // destroyed here: for -x the pair (x, 1) becomes (x, -1).
      Pair* a = korlix_utils_normalize_pred_den_rec(env, car(e), allow_var_den);
      // the sign goes to the denominator
      Pair_set_second(a, ExprMgr_unary_minus(em, static_cast<node_ptr>(Pair_get_second(a))));
      return a;
    }
    case PLUS: case MINUS: case TIMES: case DIVIDE: {
      // the left pair goes also when the right operand is refused
      std::unique_ptr<Pair, decltype(&Pair_destroy)> a(korlix_utils_normalize_pred_den_rec(env, car(e), allow_var_den),
                                                       &Pair_destroy);
      std::unique_ptr<Pair, decltype(&Pair_destroy)> b(korlix_utils_normalize_pred_den_rec(env, cdr(e), allow_var_den),
                                                       &Pair_destroy);
      // The left operand is p/q and the right one r/s. The new pair holds the nodes, not the two
      // operand pairs, so those can be destroyed on return.
      auto* p = static_cast<node_ptr>(Pair_get_first(a.get()));
      auto* q = static_cast<node_ptr>(Pair_get_second(a.get()));
      auto* r = static_cast<node_ptr>(Pair_get_first(b.get()));
      auto* s = static_cast<node_ptr>(Pair_get_second(b.get()));
      switch (type) {
        // Cross-multiplication: x/2 + y/3 has the pairs (x, 2) and (y, 3), leaving out factors of
        // 1, and gives x*3 + 2*y over 2*3.
        case PLUS: return Pair_create(ExprMgr_plus(em, ExprMgr_times(em, p, s), ExprMgr_times(em, q, r)), ExprMgr_times(em, q, s));
        case MINUS: return Pair_create(ExprMgr_minus(em, ExprMgr_times(em, p, s), ExprMgr_times(em, q, r)), ExprMgr_times(em, q, s));
        case TIMES: return Pair_create(ExprMgr_times(em, p, r), ExprMgr_times(em, q, s));
        default: return Pair_create(ExprMgr_times(em, p, s), ExprMgr_times(em, q, r));
      }
    }
    default:
      internal(env, "korlix_utils_normalize_pred_den_rec", "Unknown node type", type);
  }
}

// For x <= y the difference x + -y has the pairs (x, 1) and (y, -1), which combine to x*-1 + 1*y
// over 1*-1 before any simplification. The denominator is negative, so the numerator is negated,
// and -(y - x) <= 0 says the same as x <= y.
node_ptr korlix_utils_normalize_pred_den(VamorEnv* env, DrevEnc* enc, node_ptr comparison, bool allow_var_den) {
  ExprMgr* em = env_expr_mgr(env);
  node_ptr diff = ExprMgr_plus(em, car(comparison), ExprMgr_unary_minus(em, cdr(comparison)));
  Pair* pair = korlix_utils_normalize_pred_den_rec(env, diff, allow_var_den);
  node_ptr p = static_cast<node_ptr>(Pair_get_first(pair));
  node_ptr q = static_cast<node_ptr>(Pair_get_second(pair));
  Pair_destroy(pair);
  if (allow_var_den) {
    ErrorMgr_internal_error(env_errmgr(env), "%s:%d:%s: Variable in the denominator are not currently handled!\n",
                            SOURCE, __LINE__, "korlix_utils_normalize_pred_den");
  }
  bool negative = false;
  bool constant = false;
  if (enc != nullptr) {
    node_ptr d = DrevEnc_normalize_expr(enc, q);
    // The encoder may give a negative constant as UMINUS over a number or as a NUMBER below zero.
    // Both forms are read here, and a UMINUS over a negative NUMBER cancels to a positive sign.
    // The UMINUS is stripped so that the type test below sees the constant itself.
    if (node_get_type(d) == UMINUS) {
      node_ptr c = car(d);
      negative = !(node_get_type(c) == NUMBER && NODE_TO_INT(car(c)) < 0);
      d = c;
    } else if (node_get_type(d) == NUMBER) {
      negative = NODE_TO_INT(car(d)) < 0;
    }
    const int dt = node_get_type(d);
    constant = dt == NUMBER || dt == NUMBER_FRAC || dt == NUMBER_REAL;
  } else {
    // Without an encoder nothing is folded, so the denominator has to be a literal product of
    // constants; a sum such as 1 + 2 is refused below.
    const int sign = kor_lix_utils_constant_sign(q);
    negative = sign < 0;
    constant = sign != 0;
  }
  // Multiplying by a denominator of unknown sign could turn an inequality round, so the rewriting
  // stops here.
  if (!constant) {
    ErrorMgr_internal_error(env_errmgr(env), "%s:%d:%s: Variable in the denominator!\n", SOURCE, __LINE__,
                            "korlix_utils_normalize_pred_den");
  }
  // The operator is kept and the numerator changes sign instead, which spares a table of mirrored
  // relations.
  return NodeMgr_find_node(NodeMgr_get(env), node_get_type(comparison), negative ? ExprMgr_unary_minus(em, p) : p,
                           ExprMgr_number(em, 0));
}

// Rebuilds the expression from its rewritten operands. A null operand gives null, so operators
// with an absent child pass through the same recursion.
node_ptr korlix_utils_normalize_denominator(VamorEnv* env, DrevEnc* enc, node_ptr e, bool allow_var_den) {
  if (e == nullptr) return nullptr;
  ExprMgr* em = env_expr_mgr(env);
  const int type = node_get_type(e);
  switch (type) {
    case CONSTANTS: case BOOLEAN: case ARRAY: case SCALAR: case TWODOTS: case FALSE: case TRUE: case SELF:
    case ATOM: case NUMBER: case DOT: case BIT: case UNSIGNED_WORD: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_REAL: case NUMBER_EXP: case BIT_SELECTION: case CAST_SIGNED:
    case CAST_UNSIGNED: case EXTEND: case WAREAD: case WAWRITE: case UWCONST: case SWCONST: case WRESIZE:
    case WSIZEOF: case ARRAY_DEF:
      return e;
    // Just the first operand is rewritten; the second goes into the new node as it was.
    case ATTIME: case NOT: case NEXT: case CAST_BOOL: case CAST_WORD1: case CAST_TOINT: case COUNT: case FLOOR:
      return ExprMgr_resolve(em, nullptr, type, korlix_utils_normalize_denominator(env, enc, car(e), allow_var_den),
                             cdr(e));
    case MINU: case MAXU: case CONS: case CASE: case IFTHENELSE: case IMPLIES: case IFF: case OR: case XOR:
    case XNOR: case AND: case NFUNCTION:
      return ExprMgr_resolve(em, nullptr, type, korlix_utils_normalize_denominator(env, enc, car(e), allow_var_den),
                             korlix_utils_normalize_denominator(env, enc, cdr(e), allow_var_den));
    // The whole comparison is handed over, so the arithmetic below it is not visited by this
    // function.
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
      return korlix_utils_normalize_pred_den(env, enc, e, allow_var_den);
    // Arithmetic belongs inside a comparison, where the case above takes it. Meeting it here means
    // that a number stands where a formula was expected.
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case UMINUS: case NUMBER_FRAC:
      internal(env, "korlix_utils_normalize_denominator", "Unexpected node type", type);
    default:
      internal(env, "korlix_utils_normalize_denominator", "Unknown node type", type);
  }
}
