// The past tableau (PLTL). On a lasso the value of a formula with past
// operators at a position inside the loop depends on how often the loop
// has been run through: after as many unrollings as the formula's past
// depth, it no longer changes. Temporal operators are evaluated as
// iterations over intervals of time points that walk along the lasso
// extended by that many copies of the loop, wrapping from its last point
// back to the start of the last copy.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcTableauMemo.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/be/BeEnc.h"
#include "core/utils/ErrorMgr.h"

namespace {

constexpr int kInf = INT_MAX - 1;

int past_depth(node_ptr f, std::unordered_map<node_ptr, int>& memo) {
  if (f == nullptr) return 0;
  switch (node_get_type(f)) {
    case TRUE:
    case FALSE:
    case DOT:
    case BIT:
    case ARRAY:
    case NUMBER:
    case ATOM:
      return 0;
    default:
      break;
  }
  auto it = memo.find(f);
  if (it != memo.end()) return it->second;
  int d = std::max(past_depth(car(f), memo), past_depth(cdr(f), memo));
  switch (node_get_type(f)) {
    case S:
    case T:
    case Y:
    case Z:
    case H:
    case O:
      ++d;
      break;
    default:
      break;
  }
  memo[f] = d;
  return d;
}

struct Interval {
  std::vector<int> points;
};

class PastTableau : BmcTableauBase {
 public:
  PastTableau(BeEnc* enc, int k, int l) : BmcTableauBase(enc, k, l) {}

  be_ptr at(node_ptr f, int t) {
    if (t < 0) return Be_Falsity(m_);
    if (!loop_ && (t > k_ || node_get_type(f) == G)) return Be_Falsity(m_);
    node_ptr key = memo_.key(f, t, k_, l_);
    if (be_ptr hit = memo_.find(key)) return hit;
    return memo_.store(key, compute(f, t));
  }

 private:
  be_ptr variable(node_ptr name, int t, bool negated) {
    if (loop_ && t >= k_) t = l_ + (t - l_) % (k_ - l_);
    if (t == k_ && SymbTable_is_symbol_input_var(st_, name)) return Be_Falsity(m_);
    be_ptr v = BeEnc_name_to_timed(enc_, name, t);
    return negated ? Be_Not(m_, v) : v;
  }

  be_ptr compute(node_ptr f, int t) {
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    switch (node_get_type(f)) {
      case TRUE:
        return Be_Truth(m_);
      case FALSE:
        return Be_Falsity(m_);
      case IFF:
        return Be_Iff(m_, at(a, t), at(b, t));
      case OR:
        return Be_Or(m_, at(a, t), at(b, t));
      case AND:
        return Be_And(m_, at(a, t), at(b, t));
      case DOT:
      case BIT:
      case ARRAY:
        return variable(f, t, false);
      case NOT:
        return variable(a, t, true);
      case U:
        return op(a, b, t, kInf, false, +1);
      case F:
        return op(a, nullptr, t, kInf, false, +1);
      case V:
        if (!loop_) return release_without_loop(a, b, t);
        return op(a, b, t, kInf, true, +1);
      case G:
        return op(a, nullptr, t, kInf, true, +1);
      case S:
        return op(a, b, t, 0, false, -1);
      case O:
        return op(a, nullptr, t, 0, false, -1);
      case T:
        return op(a, b, t, 0, true, -1);
      case H:
        return op(a, nullptr, t, 0, true, -1);
      case X:
        return op(a, nullptr, t + 1, t + 1, true, +1);
      case Y:
        return op(a, nullptr, t - 1, t - 1, true, +1);
      case Z:
        return t == 0 ? Be_Truth(m_) : op(a, nullptr, t - 1, t - 1, true, +1);
      default:
        ErrorMgr_internal_error(err_, "Unexpected operator, node type %d", node_get_type(f));
    }
  }

  /* On a path without a loop a release holds only when it is released
     within the path: g until f & g at some point up to k. Iterating the
     universal operator over [t, k] would also accept a path on which g
     merely holds up to k, which says nothing about the states after k (as
     G without a loop, that is no witness). */
  be_ptr release_without_loop(node_ptr f, node_ptr g, int t) {
    be_ptr r = Be_And(m_, at(f, k_), at(g, k_));
    for (int i = k_ - 1; i >= t; --i) r = Be_And(m_, at(g, i), Be_Or(m_, at(f, i), r));
    return r;
  }

  /* The time points from `from` to `to` (inclusive or not) in the direction. */
  std::vector<int> interval(node_ptr f, int from, int to, bool inclusive, int dir) {
    const int inc = inclusive ? 1 : 0;
    int start = from, count, wrap_from = Bmc_Utils_GetNoLoopback(), wrap_to = Bmc_Utils_GetNoLoopback();
    if (!loop_) {
      count = inc + (to == kInf ? k_ - from : std::abs(to - from));
    } else if (dir < 0) {
      count = inc + from - to;
    } else {
      std::unordered_map<node_ptr, int> memo;
      const int p = past_depth(f, memo);
      const int len = k_ - l_;
      if (to != kInf)
        while (to < from) to += len;
      const int k2 = k_ + len * p;
      const int l2 = l_ + len * p;
      start = from < k2 ? from : l2 + (from - l2) % len;
      wrap_from = k2 - 1;
      wrap_to = l2;
      const long diff = static_cast<long>(to) - from;
      if (inclusive)
        count = from < l2 ? 1 + std::min(to, k2 - 1) - from : static_cast<int>(std::min<long>(diff + 1, len));
      else
        count = from < l2 ? std::min(to, k2) - from : static_cast<int>(std::min<long>(diff, len));
    }
    std::vector<int> pts;
    int cur = start;
    for (int i = 0; i < count; ++i) {
      pts.push_back(cur);
      cur = cur == wrap_from ? wrap_to : cur + dir;
    }
    return pts;
  }

  /* Universal: AND over the points j of (f2[j] | some f1 before j);
     existential: OR over j of (f2[j] & f1 at every point before j). With
     no f2, the operand itself is iterated. */
  be_ptr op(node_ptr f1, node_ptr f2, int s, int e, bool universal, int dir) {
    node_ptr it = f2 != nullptr ? f2 : f1;
    be_ptr r = universal ? Be_Truth(m_) : Be_Falsity(m_);
    for (int j : interval(it, s, e, true, dir)) {
      be_ptr p = at(it, j);
      if (f2 != nullptr) {
        for (int o : interval(f1, s, j, false, dir)) p = universal ? Be_Or(m_, p, at(f1, o)) : Be_And(m_, p, at(f1, o));
      }
      r = universal ? Be_And(m_, r, p) : Be_Or(m_, r, p);
    }
    return r;
  }

};

}  // namespace

int Bmc_Tableau_past_depth(node_ptr wff) {
  std::unordered_map<node_ptr, int> memo;
  return past_depth(wff, memo);
}

be_ptr Bmc_TableauPLTL_GetTableau(BeEnc* enc, node_ptr wff, int k, int l) { return PastTableau(enc, k, l).at(wff, 0); }
