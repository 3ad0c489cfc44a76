// Time analysis of expressions and the logic-level check.
#include "core/wff/ExprTime.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Finds the time steps at which an expression is read, strips those times again, and checks which
// temporal operators it uses. The time analyses are recursive walks with a memo, and is_time_leaf
// sets where they stop. The markers EXPR_TIME_FREE, EXPR_TIME_PLAIN and EXPR_TIME_NEXT stand
// beside ordinary step numbers. ExprMgr_untime takes the time found by the first walk as its base:
// parts at that step lose their ATTIME, and parts one step later get a next. The logic check is
// separate and needs no symbol table.
const char* const SOURCE = "core/wff/ExprMgr";

bool is_time_leaf(node_ptr e) {
  switch (node_get_type(e)) {
    case FAILURE: case ARRAY: case FALSE: case TRUE: case NUMBER: case BIT: case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case WORDARRAY:
    case UWCONST: case SWCONST: case ATOM: case DOT:
      return true;
    default:
      return false;
  }
}

// Frozen variables fit any time, so they are free; constants and other names count as plain.
// Without a symbol table no name is known to be frozen.
int leaf_time(SymbTable_ptr st, node_ptr e) {
  const int t = node_get_type(e);
  if ((t == ATOM || t == DOT) && st != nullptr && ExprMgr_st_is_frozen_var(st, e)) return EXPR_TIME_FREE;
  return EXPR_TIME_PLAIN;
}

/* One top-level analysis with its memo (node -> result). */
struct TimeWalk {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  std::unordered_map<node_ptr, int> times;
  std::unordered_map<node_ptr, std::pair<int, int>> intervals;

  [[noreturn]] void fail(const char* what, int line, const char* fun) {
    ErrorMgr_internal_error(self->error_mgr, "%s:%d:%s: %s", SOURCE, line, fun, what);
  }

  // ATTIME stores its operand in car and the step in the car of its cdr. Null is free, which makes
  // it neutral when children are merged. A NEXT node has no case here and takes the time of its
  // operand, while the interval walk gives it EXPR_TIME_NEXT.
  int time(node_ptr e) {
    if (e == nullptr) return EXPR_TIME_FREE;
    if (is_time_leaf(e)) return leaf_time(st, e);
    auto hit = times.find(e);
    if (hit != times.end()) return hit->second;
    int result;
    if (node_get_type(e) == ATTIME) {
      const int t = time(car(e));
      if (t == EXPR_TIME_FREE) {
        result = EXPR_TIME_FREE;
      } else if (t == EXPR_TIME_PLAIN) {
        result = NODE_TO_INT(car(cdr(e)));
      } else if (t == EXPR_TIME_NEXT) {
        fail("Unexpected NEXT", __LINE__, "expr_get_curr_time");
      } else {
        fail("Invalid nested ATTIME", __LINE__, "expr_get_curr_time");
      }
    } else {
      const int l = time(car(e)), r = time(cdr(e));
      // Free yields to anything and plain yields to a step; of two steps the earlier wins. So x at
      // 5 with y at 2 gives 2, and x at 5 with a plain y gives 5.
      if (l == EXPR_TIME_FREE) result = r;
      else if (r == EXPR_TIME_FREE) result = l;
      else if (r == EXPR_TIME_PLAIN) result = l;
      else if (l == EXPR_TIME_PLAIN) result = r;
      else result = std::min(l, r);
    }
    times[e] = result;
    return result;
  }

  std::pair<int, int> interval(node_ptr e) {
    if (e == nullptr) return {EXPR_TIME_FREE, EXPR_TIME_FREE};
    if (is_time_leaf(e)) {
      const int t = leaf_time(st, e);
      return {t, t};
    }
    auto hit = intervals.find(e);
    if (hit != intervals.end()) return hit->second;
    std::pair<int, int> result;
    const int type = node_get_type(e);
    if (type == ATTIME || type == NEXT) {
      // Only one level of timing is accepted, so an operand that already has a step or a next is
      // an error.
      const int lo = interval(car(e)).first;
      if (lo == EXPR_TIME_FREE) {
        result = {EXPR_TIME_FREE, EXPR_TIME_FREE};
      } else if (lo == EXPR_TIME_PLAIN) {
        const int k = type == ATTIME ? NODE_TO_INT(car(cdr(e))) : EXPR_TIME_NEXT;
        result = {k, k};
      } else if (lo == EXPR_TIME_NEXT) {
        fail("Unexpected NEXT", __LINE__, "expr_get_curr_time_interval");
      } else {
        fail(type == ATTIME ? "Invalid nested ATTIME" : "Invalid nexted ATTIME", __LINE__,
             "expr_get_curr_time_interval");
      }
    } else {
      const auto [l1, h1] = interval(car(e));
      const auto [l2, h2] = interval(cdr(e));
      // Two step ranges are joined: 1..3 and 2..5 give 1..5. A range with a negative upper end
      // gives way to one without.
      if (l1 == EXPR_TIME_FREE) result = {l2, h2};
      else if (l2 == EXPR_TIME_FREE) result = {l1, h1};
      else if (h1 >= 0 && h2 >= 0) result = {std::min(l1, l2), std::max(h1, h2)};
      else if (h1 >= 0) result = {l1, h1};
      else if (h2 >= 0) result = {l2, h2};
      else result = {std::min(l1, l2), std::max(h1, h2)};
    }
    intervals[e] = result;
    return result;
  }
};

// Rewrites for base step k: with k = 3, x at 3 becomes x, x at 4 becomes next(x), and another step
// number is an error, unless x is a frozen variable, which just loses its ATTIME.
struct UntimeWalk {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  int k;
  std::unordered_map<node_ptr, node_ptr> memo;

  [[noreturn]] void fail_with_node(const char* what, node_ptr n, int line) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(self->environment()), n);
    std::string printed = text != nullptr ? text : "";
    std::free(text);
    ErrorMgr_internal_error(self->error_mgr, "%s:%d:%s: %s (%s)", SOURCE, line, "expr_timed_to_untimed", what,
                            printed.c_str());
  }

  node_ptr next_of(node_ptr e, node_ptr x, bool inside_next) {
    if (inside_next) fail_with_node("Invalid nested NEXT", e, __LINE__);
    return NodeMgr_find_node(self->node_mgr, NEXT, untimed(x, true), nullptr);
  }

  node_ptr untimed(node_ptr e, bool inside_next) {
    if (e == nullptr) return nullptr;
    if (is_time_leaf(e)) return e;
    node_ptr key = inside_next ? NodeMgr_find_node(self->node_mgr, NEXT, e, nullptr) : e;
    auto hit = memo.find(key);
    if (hit != memo.end()) return hit->second;
    node_ptr result;
    switch (node_get_type(e)) {
      case ATTIME: {
        node_ptr x = car(e);
        const int t = NODE_TO_INT(car(cdr(e)));
        const bool frozen = (node_get_type(x) == ATOM || node_get_type(x) == DOT) && st != nullptr &&
                            ExprMgr_st_is_frozen_var(st, x);
        if (frozen || t == k || t == EXPR_TIME_PLAIN) {
          result = untimed(x, inside_next);
        } else if (t == EXPR_TIME_NEXT || t == expr_mgr_wrap_add(k, 1)) {
          result = next_of(e, x, inside_next);
        } else {
          fail_with_node("Invalid ATTIME node", e, __LINE__);
        }
        break;
      }
      case NEXT:
        result = next_of(e, car(e), inside_next);
        break;
      default:
        result = NodeMgr_find_node(self->node_mgr, node_get_type(e), untimed(car(e), inside_next),
                                   untimed(cdr(e), inside_next));
    }
    memo[key] = result;
    return result;
  }
};

// The walk stops at NEXT, so an ATTIME below a next does not make the expression timed.
bool is_timed_aux(node_ptr e, hash_ptr memo) {
  if (e == nullptr || is_time_leaf(e) || node_get_type(e) == NEXT) return false;
  if (node_get_type(e) == ATTIME) return true;
  if (void* hit = find_assoc(memo, e)) return reinterpret_cast<intptr_t>(hit) == 2;
  const bool timed = is_timed_aux(car(e), memo) || is_timed_aux(cdr(e), memo);
  // Results are stored as 1 and 2, never 0, because a null from find_assoc means no entry.
  insert_assoc(memo, e, PTR_FROM_INT(timed ? 2 : 1));
  return timed;
}

}  // namespace

int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr) {
  TimeWalk walk{self, st, {}, {}};
  return walk.time(expr);
}

// The pair is allocated with new and belongs to the caller.
std::pair<int, int>* ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr) {
  TimeWalk walk{self, st, {}, {}};
  return new std::pair<int, int>(walk.interval(expr));
}

node_ptr ExprMgr_timed_to_untimed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr, int time) {
  UntimeWalk walk{self, st, time, {}};
  return walk.untimed(expr, false);
}

// The base is the earliest step, so x at 2 & y at 3 becomes x & next(y).
node_ptr ExprMgr_untime(ExprMgr_ptr self, SymbTable_ptr st, node_ptr expr) {
  return ExprMgr_timed_to_untimed(self, st, expr, ExprMgr_get_time(self, st, expr));
}

// A memo passed in is kept and can serve several calls, as its entries depend only on the node;
// without one, a table is made and freed here.
bool ExprMgr_is_timed(ExprMgr_ptr, node_ptr expr, hash_ptr memo) {
  if (memo != nullptr) return is_timed_aux(expr, memo);
  hash_ptr fresh = new_assoc();
  const bool timed = is_timed_aux(expr, fresh);
  free_assoc(fresh);
  return timed;
}

int ExprMgr_attime_get_time(ExprMgr_ptr, node_ptr attime) { return NODE_TO_INT(car(cdr(attime))); }
node_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr, node_ptr attime) { return car(attime); }
bool ExprMgr_time_is_free(ExprMgr_ptr, int time) { return time == EXPR_TIME_FREE; }
bool ExprMgr_time_is_plain(ExprMgr_ptr, int time) { return time == EXPR_TIME_PLAIN; }
bool ExprMgr_time_is_next(ExprMgr_ptr, int time) { return time == EXPR_TIME_NEXT; }

// The level says what is allowed: 3 takes EX, AG, EU and their like, 2 takes X, G, U and their
// like, 1 and 2 take NEXT, and 0 takes none of these.
bool expr_check_logic(node_ptr e, int level) {
  if (e == nullptr) return true;
  const int t = node_get_type(e);
  // Below comparisons, arithmetic and casts, 3 falls to 0 and 2 to 1. So next(x) = 1 passes at
  // level 2, where NEXT is met at 1, and fails at level 3, where it is met at 0.
  auto lowered = [&]() { return level == 3 ? 0 : level == 2 ? 1 : level; };
  switch (t) {
    case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF: case ATOM: case NUMBER:
    case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case UWCONST: case SWCONST: case COUNT:
      return true;
    case EU: case AU:
      return level == 3 && expr_check_logic(car(e), 3) && expr_check_logic(cdr(e), 3);
    case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF:
    case ABG:
      return level == 3 && expr_check_logic(car(e), 3);
    case S: case U: case T: case V:
      return level == 2 && expr_check_logic(car(e), 2) && expr_check_logic(cdr(e), 2);
    case X: case G: case F: case Y: case Z: case H: case O:
      return level == 2 && expr_check_logic(car(e), 2);
    case NEXT:
      // The operand is checked at 0, so a next inside a next is refused.
      return (level == 1 || level == 2) && expr_check_logic(car(e), 0);
    case NOT: case UMINUS:
      return expr_check_logic(car(e), level);
    default:
      break;
  }
  if (t >= IMPLIES && t <= AND) return expr_check_logic(car(e), level) && expr_check_logic(cdr(e), level);
  if (t == CASE || t == COLON || t == IFTHENELSE || (t >= EQUAL && t <= DIVIDE) ||
      (t >= LSHIFT && t <= CONCATENATION) || t == EXTEND || t == WAREAD || t == WAWRITE || t == WRESIZE ||
      t == CONSTARRAY)
    return expr_check_logic(car(e), lowered()) && expr_check_logic(cdr(e), lowered());
  if ((t >= CAST_BOOL && t <= CAST_UNSIGNED) || t == WSIZEOF || t == CAST_TOINT || t == TYPEOF)
    return expr_check_logic(car(e), lowered());
  // Types not named above are refused, so a new node type fails the check until it is given a
  // place here.
  return false;
}
