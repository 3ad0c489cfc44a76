// Leaf operators: one operation on two constant leaves (numbers, TRUE,
// FALSE, failure nodes, value sets), in the shape the dd layer applies to
// the leaves of ADDs.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/dd/dd.h"
#include "core/enc/operators/operators.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ErrorMgr* errors_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
ExprMgr_ptr exprs_of(VamorEnv* env) {
  return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
}

/* A failure operand travels on unchanged, the first operand's first. */
node_ptr failure_of(node_ptr a, node_ptr b) {
  if (a != nullptr && node_get_type(a) == FAILURE) return a;
  if (b != nullptr && node_get_type(b) == FAILURE) return b;
  return nullptr;
}

bool is_number(node_ptr n) { return n != nullptr && node_get_type(n) == NUMBER; }
bool is_bool(node_ptr n) {
  return n != nullptr && (node_get_type(n) == TRUE || node_get_type(n) == FALSE);
}
int32_t value_of(node_ptr n) { return static_cast<int32_t>(NODE_TO_INT(car(n))); }

node_ptr number(VamorEnv* env, int32_t v) { return ExprMgr_number(exprs_of(env), v); }

/* The exact result of an integer operation on two leaves, or, when it lies
   outside the 32-bit integers that numbers hold, a failure leaf: a wrapped
   value would make a property that holds false (3 * 1000000000 >= 0), so the
   overflow is reported, with the current input line, by whoever checks the
   result. */
/* The line of an overflow: the expression the encoder is evaluating when it
   has one (a DEFINE's body, an INIT), else the current input line. */
int overflow_line(VamorEnv* env) {
  node_ptr at = ErrorMgr_get_current_node(errors_of(env));
  const int line = at != nullptr ? node_get_lineno(at) : 0;
  return line > 0 ? line : vamor_yylineno;
}

node_ptr overflow_failure(VamorEnv* env, const std::string& text) {
  return ErrorMgr_failure_make(errors_of(env), text.c_str(), FAILURE_UNSPECIFIED, overflow_line(env));
}

node_ptr exact_number(VamorEnv* env, int64_t v, int32_t a, const char* op, int32_t b) {
  if (v >= INT32_MIN && v <= INT32_MAX) return number(env, static_cast<int32_t>(v));
  return overflow_failure(env, ExprMgr_integer_overflow_text(a, op, b));
}
node_ptr boolean(VamorEnv* env, bool v) {
  return v ? ExprMgr_true(exprs_of(env)) : ExprMgr_false(exprs_of(env));
}

void require_numbers(node_ptr a, node_ptr b, const char* op, VamorEnv* env) {
  if (!is_number(a) || !is_number(b)) ErrorMgr_error_not_suitable_constants(errors_of(env), op, a, b);
}
void require_booleans(node_ptr a, node_ptr b, const char* op, VamorEnv* env) {
  if (!is_bool(a) || !is_bool(b)) ErrorMgr_error_not_suitable_constants(errors_of(env), op, a, b);
}

/* The values of a leaf or value set, in increasing creation order. */
std::vector<node_ptr> values_of(node_ptr set) {
  std::vector<node_ptr> v;
  if (set == nullptr) return v;
  if (node_get_type(set) != CONS) {
    v.push_back(set);
    return v;
  }
  for (node_ptr l = set; l != nullptr; l = cdr(l)) v.push_back(car(l));
  return v;
}

/* Quotient and remainder with the dividend's sign (the C operators),
   computed in 64 bits: the most negative number divided by -1 has a
   quotient outside the 32-bit integers. */
void truncating_division(int32_t a, int32_t b, int64_t* q, int64_t* r) {
  *q = static_cast<int64_t>(a) / b;
  *r = static_cast<int64_t>(a) % b;
}

node_ptr divide_or_mod(node_ptr a, node_ptr b, bool want_quotient, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  const char* op = want_quotient ? "/" : "mod";
  if (is_number(b) && value_of(b) == 0)
    return ErrorMgr_failure_make(errors_of(env), "Division by zero", FAILURE_DIV_BY_ZERO,
                                 vamor_yylineno);
  require_numbers(a, b, op, env);
  int64_t q = 0, r = 0;
  truncating_division(value_of(a), value_of(b), &q, &r);
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  const bool ansi = opts != nullptr && OptsHandler_is_option_registered(opts, "use_ansi_c_div_op") &&
                    OptsHandler_get_bool_option_value(opts, "use_ansi_c_div_op");
  if (!ansi && r < 0) {
    q -= 1;
    r += value_of(b);
  }
  return exact_number(env, want_quotient ? q : r, value_of(a), op, value_of(b));
}

}  // namespace

void enc_operators_init() { dd_set_leaf_operators(&node_plus, &node_gt); }
void enc_operators_quit() { dd_set_leaf_operators(nullptr, nullptr); }

node_ptr node_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  return boolean(env, a == b);
}

node_ptr node_not_equal(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  return boolean(env, a != b);
}

namespace {

using SetinIndex = std::unordered_map<node_ptr, std::unordered_set<node_ptr>>;
thread_local SetinIndex* setin_index = nullptr;

/* Sets below this size are walked: an index would cost more than it saves. */
constexpr std::size_t kIndexedSetSize = 32;

/* The index of set b, made at its first use in the scope; null outside a
   scope and for a set too small to index.  The sets are leaves of the
   operands of the applies made in the scope, alive until it ends, so that
   no other set takes the address of one indexed. */
const std::unordered_set<node_ptr>* indexed(node_ptr b) {
  if (setin_index == nullptr || b == nullptr || node_get_type(b) != CONS) return nullptr;
  auto it = setin_index->find(b);
  if (it == setin_index->end()) {
    std::size_t n = 0;
    for (node_ptr l = b; l != nullptr && n < kIndexedSetSize; l = cdr(l)) ++n;
    std::unordered_set<node_ptr> values;
    if (n >= kIndexedSetSize)
      for (node_ptr l = b; l != nullptr; l = cdr(l)) values.insert(car(l));
    it = setin_index->emplace(b, std::move(values)).first;
  }
  return it->second.empty() ? nullptr : &it->second;
}

}  // namespace

SetinIndexScope::SetinIndexScope() : saved_(setin_index), own_(new SetinIndex()) {
  setin_index = static_cast<SetinIndex*>(own_);
}

SetinIndexScope::~SetinIndexScope() {
  setin_index = static_cast<SetinIndex*>(saved_);
  delete static_cast<SetinIndex*>(own_);
}

node_ptr node_setin(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  if (const std::unordered_set<node_ptr>* index = indexed(b)) {
    for (node_ptr x : values_of(a))
      if (index->count(x) == 0) return boolean(env, false);
    return boolean(env, true);
  }
  std::vector<node_ptr> in = values_of(b);
  for (node_ptr x : values_of(a)) {
    bool found = false;
    for (node_ptr y : in) found = found || x == y;
    if (!found) return boolean(env, false);
  }
  return boolean(env, true);
}

node_ptr node_union(node_ptr a, node_ptr b, VamorEnv* env) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (node_ptr f = failure_of(a, b)) return f;
  NodeMgr_ptr nodes = NodeMgr_get(env);
  /* both as lists; an operand that is a single leaf becomes a temporary
     one-element list */
  node_ptr la = node_get_type(a) == CONS ? a : NodeMgr_new_node(nodes, CONS, a, nullptr);
  node_ptr lb = node_get_type(b) == CONS ? b : NodeMgr_new_node(nodes, CONS, b, nullptr);
  std::vector<node_ptr> merged;
  node_ptr x = la, y = lb;
  while (x != nullptr && y != nullptr) {
    const int cmp = node_compare_by_id(car(x), car(y));
    if (cmp < 0) {
      merged.push_back(car(x));
      x = cdr(x);
    } else if (cmp > 0) {
      merged.push_back(car(y));
      y = cdr(y);
    } else {
      merged.push_back(car(x));
      x = cdr(x);
      y = cdr(y);
    }
  }
  /* the rest of whichever list is left over is shared as it is, unless it
     lies in a temporary cell */
  node_ptr rest = x != nullptr ? x : y;
  if (rest != nullptr && (rest == la ? la != a : rest == lb && lb != b)) {
    merged.push_back(car(rest));
    rest = nullptr;
  }
  node_ptr r = rest;
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) r = NodeMgr_find_node(nodes, CONS, *it, r);
  if (la != a) NodeMgr_free_node(nodes, la);
  if (lb != b) NodeMgr_free_node(nodes, lb);
  return r;
}

node_ptr node_bit_range(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  require_numbers(a, b, "bit-selection-range", env);
  return NodeMgr_find_node(NodeMgr_get(env), RANGE, a, b);
}

node_ptr node_plus(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  require_numbers(a, b, "+", env);
  return exact_number(env, int64_t{value_of(a)} + value_of(b), value_of(a), "+", value_of(b));
}

node_ptr node_minus(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  require_numbers(a, b, "-", env);
  return exact_number(env, int64_t{value_of(a)} - value_of(b), value_of(a), "-", value_of(b));
}

node_ptr node_times(node_ptr a, node_ptr b, VamorEnv* env) {
  if (node_ptr f = failure_of(a, b)) return f;
  require_numbers(a, b, "*", env);
  return exact_number(env, int64_t{value_of(a)} * value_of(b), value_of(a), "*", value_of(b));
}

node_ptr node_divide(node_ptr a, node_ptr b, VamorEnv* env) { return divide_or_mod(a, b, true, env); }
node_ptr node_mod(node_ptr a, node_ptr b, VamorEnv* env) { return divide_or_mod(a, b, false, env); }

#define KORLIX_LEAF_RELATION(name, text, rel)                          \
  node_ptr name(node_ptr a, node_ptr b, VamorEnv* env) {               \
    if (node_ptr f = failure_of(a, b)) return f;                       \
    require_numbers(a, b, text, env);                                  \
    return boolean(env, value_of(a) rel value_of(b));                  \
  }
KORLIX_LEAF_RELATION(node_lt, "<", <)
KORLIX_LEAF_RELATION(node_le, "<=", <=)
KORLIX_LEAF_RELATION(node_gt, ">", >)
KORLIX_LEAF_RELATION(node_ge, ">=", >=)
#undef KORLIX_LEAF_RELATION

node_ptr node_unary_minus(node_ptr a, node_ptr, VamorEnv* env) {
  if (node_ptr f = failure_of(a, nullptr)) return f;
  if (!is_number(a)) ErrorMgr_error_not_suitable_constant(errors_of(env), "- (unary)", a);
  if (value_of(a) == INT32_MIN) {
    return overflow_failure(env, ExprMgr_integer_overflow_text("-", value_of(a)));
  }
  return number(env, -value_of(a));
}

node_ptr node_not(node_ptr a, node_ptr, VamorEnv* env) {
  if (node_ptr f = failure_of(a, nullptr)) return f;
  if (!is_bool(a)) ErrorMgr_error_not_suitable_constant(errors_of(env), "!", a);
  return ExprMgr_not(exprs_of(env), a);
}

#define KORLIX_LEAF_CONNECTIVE(name, text, builder)                    \
  node_ptr name(node_ptr a, node_ptr b, VamorEnv* env) {               \
    if (node_ptr f = failure_of(a, b)) return f;                       \
    require_booleans(a, b, text, env);                                 \
    return builder(exprs_of(env), a, b);                               \
  }
KORLIX_LEAF_CONNECTIVE(node_and, "&", ExprMgr_and)
KORLIX_LEAF_CONNECTIVE(node_or, "|", ExprMgr_or)
KORLIX_LEAF_CONNECTIVE(node_xor, "xor", ExprMgr_xor)
KORLIX_LEAF_CONNECTIVE(node_iff, "<->", ExprMgr_iff)
KORLIX_LEAF_CONNECTIVE(node_implies, "implies", ExprMgr_implies)
#undef KORLIX_LEAF_CONNECTIVE
