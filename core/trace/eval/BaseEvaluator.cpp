// The evaluator of expressions over the values of one trace step.
#include "core/trace/eval/BaseEvaluator.h"

#include <set>
#include <string>

#include "core/trace/traceInt.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

using namespace trace_int;

namespace {

// Evaluates an expression bottom up over a table of variable values. BaseEvaluator_set_context
// must supply the symbol table and the values before BaseEvaluator_evaluate is called. The
// recursion looks variables up, reduces operands to values and hands most operator nodes to the
// virtual eval, which asks ExprMgr_resolve. Results are cached until the context is set again, and
// a failure node from an operand ends the evaluation and becomes its result.
ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

// The kinds whose car and cdr are both evaluated as operands. Unary ones such as NOT fit as well,
// because eval_recur returns null for an absent operand.
bool is_binary(int k) {
  switch (k) {
    case CONS: case EQDEF: case TWODOTS: case COLON: case IMPLIES: case IFF: case OR: case XOR:
    case XNOR: case AND: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case UNION:
    case SETIN: case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT:
    case LROTATE: case RROTATE: case CONCATENATION: case EXTEND: case WAREAD:
    case NOT: case UMINUS: case FLOOR: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED:
    case CAST_UNSIGNED: case BIT_SELECTION: case WRESIZE: case WAWRITE:
      return true;
    default:
      return false;
  }
}

/* The elements of a set value (a UNION chain) or the value itself. */
void set_elements(node_ptr v, std::set<node_ptr>* out) {
  // Recursion takes the left side and the loop the right, so a long right-nested chain does not
  // deepen the stack. UNION(1, UNION(2, 1)) gives the two elements 1 and 2.
  while (v != nullptr && node_get_type(v) == UNION) {
    set_elements(car(v), out);
    v = cdr(v);
  }
  if (v != nullptr) out->insert(v);
}

}  // namespace

node_ptr BaseEvaluator::eval(node_ptr expr) {
  VamorEnv* env = SymbTable_get_environment(st);
  return ExprMgr_resolve(exprs(env), st, node_get_type(expr), car(expr), cdr(expr));
}

BaseEvaluator_ptr BaseEvaluator_create() { return new BaseEvaluator(); }
void BaseEvaluator_destroy(BaseEvaluator_ptr self) { delete self; }

void BaseEvaluator_set_context(BaseEvaluator_ptr self, SymbTable_ptr st, hash_ptr values) {
  self->st = st;
  self->values = values;
  // Cached results hold for one set of values only. Clearing is needed even if the same table
  // pointer returns with other contents.
  self->cache.clear();
}

node_ptr BaseEvaluator_eval(BaseEvaluator_ptr self, node_ptr expr) { return self->eval(expr); }

namespace {

// in_next says that expr stands below a NEXT, so its variables are read at the following step.
node_ptr eval_recur(BaseEvaluator_ptr self, node_ptr expr, bool in_next) {
  if (expr == nullptr) return nullptr;
  if (node_is_failure(expr)) return expr;
  VamorEnv* env = SymbTable_get_environment(self->st);
  NodeMgr_ptr nm = nodes(env);
  if (node_is_leaf(expr) || SymbTable_is_symbol_constant(self->st, expr)) return expr;
  // The cache and the value table use the same key, which keeps x and NEXT(x) apart. For NEXT(x +
  // 1) with x = 1 and NEXT(x) = 2, the operand x is looked up as NEXT(x), and eval receives 2 + 1.
  node_ptr key = in_next ? NodeMgr_find_node(nm, NEXT, expr, nullptr) : expr;
  auto hit = self->cache.find(key);
  // A stored result may be null; comparing with end() tells it from a missing entry.
  if (hit != self->cache.end()) return hit->second;
  node_ptr result = nullptr;
  const int kind = node_get_type(expr);
  switch (kind) {
    case ATOM: case DOT: case ARRAY: case WORDARRAY: {
      result = self->values != nullptr ? static_cast<node_ptr>(find_assoc(self->values, key)) : nullptr;
      if (result == nullptr) {
        const std::string text = "Uknown symbol: '" + sprint(env, key) + "'";
        return ErrorMgr_failure_make(errmgr(env), text.c_str(), FAILURE_UNSPECIFIED, -1);
      }
      break;
    }
    case NEXT:
      result = eval_recur(self, car(expr), true);
      if (result != nullptr && node_is_failure(result)) return result;
      break;
    case CASE:
    case IFTHENELSE: {
      // a chain of cases: walked iteratively, long case lists are common
      node_ptr e = expr;
      for (;;) {
        // Conditions are tried in order and only the chosen branch is evaluated, so an unassigned
        // variable in a later branch does no harm. With a false and b true, the chain a : 1; b : 2
        // evaluates a, b and then 2.
        node_ptr cond = eval_recur(self, car(car(e)), in_next);
        if (cond != nullptr && node_is_failure(cond)) return cond;
        if (cond != nullptr && node_get_type(cond) == TRUE) {
          result = eval_recur(self, cdr(car(e)), in_next);
          break;
        }
        e = cdr(e);
        // A tail that is not another case is the default value.
        if (e == nullptr || (node_get_type(e) != CASE && node_get_type(e) != IFTHENELSE)) {
          result = eval_recur(self, e, in_next);
          break;
        }
      }
      if (result != nullptr && node_is_failure(result)) return result;
      break;
    }
    case NFUNCTION: {
      node_ptr args = nullptr;
      for (node_ptr a = cdr(expr); a != nullptr; a = cdr(a)) {
        node_ptr v = eval_recur(self, car(a), in_next);
        if (v != nullptr && node_is_failure(v)) return v;
        args = NodeMgr_find_node(nm, CONS, v, args);
      }
      // An application is not computed: it is rebuilt around its argument values and stays an
      // NFUNCTION node.
      result = NodeMgr_find_node(nm, NFUNCTION, car(expr), args);
      break;
    }
    default: {
      if (!is_binary(kind))
        ErrorMgr_internal_error(errmgr(env), "%s:%d:%s Unsupported node type (%d)", "trace/eval/BaseEvaluator.cpp",
                                __LINE__, __func__, kind);
      node_ptr l = eval_recur(self, car(expr), in_next);
      if (l != nullptr && node_is_failure(l)) return l;
      node_ptr r = eval_recur(self, cdr(expr), in_next);
      if (r != nullptr && node_is_failure(r)) return r;
      node_ptr rebuilt = NodeMgr_find_node(nm, kind, l, r);
      // Membership is decided here as inclusion of the left elements in the right ones: {1, 2} in
      // {1, 2, 3} is true, {1, 4} is false because 4 is missing.
      if (kind == SETIN) {
        std::set<node_ptr> left, right;
        set_elements(l, &left);
        set_elements(r, &right);
        bool all = true;
        for (node_ptr x : left) all = all && right.count(x) != 0;
        result = all ? ExprMgr_true(exprs(env)) : ExprMgr_false(exprs(env));
        break;
      }
      // The rebuilt node, such as 2 + 1 from x + 1 with x = 2, may have been evaluated earlier in
      // this context, which saves a call to eval.
      auto cached = self->cache.find(rebuilt);
      result = cached != self->cache.end() ? cached->second : self->eval(rebuilt);
      break;
    }
  }
  self->cache[key] = result;
  return result;
}

}  // namespace

node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr) { return eval_recur(self, expr, false); }
