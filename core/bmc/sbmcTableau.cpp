// The non-incremental SBMC tableau. [[f]]_i^d is the truth of f at step i
// of copy d of the path: copy 0 is the path 0..k, copy d >= 1 the loop
// unrolled d times for the past operators, which read the step before the
// loop start in copy d as step k of copy d-1. A subformula's value no
// longer changes after as many copies as its past depth, so depths are
// clamped to it. At step k the future operators continue at the loop
// successor of k; in the last copy an eventuality must be settled within
// the loop (the auxiliary chain <<f>>, or with "bmc_sbmc_il_opt" a
// conjunction or disjunction over the steps in the loop).
#include "core/bmc/sbmcTableau.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/node_types.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

const char kSource[] = "core/bmc/sbmc/sbmcTableauLTLformula";

[[noreturn]] void invalid(int line, const char* function) { Utils_reached_invalid_code(kSource, line, function); }

bool is_leaf(int t) { return t == DOT || t == BIT || t == ARRAY || t == TRUE || t == FALSE; }

unsigned past_depth(node_ptr f, std::unordered_map<node_ptr, unsigned>& memo) {
  const int t = node_get_type(f);
  if (is_leaf(t) || t == NOT) return 0;
  auto it = memo.find(f);
  if (it != memo.end()) return it->second;
  unsigned d = 0;
  switch (t) {
    case AND: case OR: case IFF: case U: case V:
      d = std::max(past_depth(car(f), memo), past_depth(cdr(f), memo));
      break;
    case S: case T:
      d = std::max(past_depth(car(f), memo), past_depth(cdr(f), memo)) + 1;
      break;
    case X: case G: case F:
      d = past_depth(car(f), memo);
      break;
    case Y: case Z: case H: case O:
      d = past_depth(car(f), memo) + 1;
      break;
    default:
      invalid(__LINE__, "bmc_past_depth");
  }
  memo[f] = d;
  return d;
}

class SbmcTableau {
 public:
  SbmcTableau(BeEnc* enc, node_ptr loop_var, int k, int l)
      : enc_(enc), m_(BeEnc_get_be_manager(enc)), loop_var_(loop_var), k_(k), l_(l),
        all_(Bmc_Utils_IsAllLoopbacks(l)), none_(Bmc_Utils_IsNoLoopback(l)) {
    OptsHandler* opts = bmc_opts(enc->environment());
    il_opt_ = Bmc_get_sbmc_il_opt(opts);
    gf_fg_opt_ = Bmc_get_sbmc_gf_fg_opt(opts);
  }

  be_ptr translate(node_ptr w) {
    check(w);
    be_ptr r = zy(w, 0, 0);
    if (!all_) return r;
    /* at most one selector is true, and the selected state equals state k */
    be_ptr a = Be_Truth(m_);
    for (int i = 0; i + 1 < k_; ++i) a = Be_And(m_, a, Be_Implies(m_, inloop(i + 1), Be_Not(m_, sel(i + 1))));
    be_ptr b = Be_Truth(m_);
    for (int j = k_ - 1; j >= 0; --j) b = Be_And(m_, b, Be_Implies(m_, sel(j), sbmc_loop_condition(enc_, k_, j)));
    return Be_And(m_, r, Be_And(m_, b, a));
  }

 private:
  /* The map walk: every node is of a type the tableau knows; past depths. */
  void check(node_ptr f) {
    std::vector<node_ptr> stack{f};
    std::unordered_map<node_ptr, bool> seen;
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (seen[n]) continue;
      seen[n] = true;
      switch (node_get_type(n)) {
        case TRUE: case FALSE: case ARRAY: case DOT: case BIT:
          break;
        case NOT: case X: case Y: case Z: case H: case O: case G: case F:
          stack.push_back(car(n));
          break;
        case AND: case OR: case IFF: case S: case U: case T: case V:
          stack.push_back(cdr(n));
          stack.push_back(car(n));
          break;
        default:
          invalid(__LINE__, "formulaMap");
      }
    }
    past_depth(f, pd_);
  }
  int pd(node_ptr f) {
    const int t = node_get_type(f);
    if (is_leaf(t) || t == NOT) return 0;
    return static_cast<int>(pd_.at(f));
  }

  /* l_j: state j equals state k (the loop continues at step j+1). With a
     single loopback l the selectors are the constants l_j = (j == l), so
     that the past operators see the same loop as the loop condition. */
  be_ptr sel(int j) {
    if (all_) return BeEnc_name_to_timed(enc_, loop_var_, j);
    return j == l_ && !none_ ? Be_Truth(m_) : Be_Falsity(m_);
  }
  /* InLoop_i = l_0 | ... | l_(i-1): step i lies in the loop. */
  be_ptr inloop(int i) {
    if (i <= 0) return Be_Falsity(m_);
    if (static_cast<int>(inloop_.size()) <= i) inloop_.resize(static_cast<size_t>(i) + 1, nullptr);
    be_ptr& slot = inloop_[static_cast<size_t>(i)];
    if (slot == nullptr) slot = i == 1 ? sel(0) : Be_Or(m_, inloop(i - 1), sel(i - 1));
    return slot;
  }

  size_t slot(int i, int d) const { return static_cast<size_t>(i) + static_cast<size_t>(k_ + 1) * static_cast<size_t>(d); }
  be_ptr* memo(std::unordered_map<node_ptr, std::vector<be_ptr>>& table, node_ptr f, int i, int d) {
    std::vector<be_ptr>& v = table[f];
    if (v.empty()) v.assign(slot(0, pd(f) + 1), nullptr);
    return &v[slot(i, d)];
  }

  /* [[f]]_i^d */
  be_ptr zy(node_ptr f, int i, int d) {
    const int t = node_get_type(f);
    if (t == TRUE) return Be_Truth(m_);
    if (t == FALSE) return Be_Falsity(m_);
    if (t == DOT || t == BIT || t == ARRAY) return Bmc_Tableau_literal(enc_, f, i, k_, false);
    if (t == NOT) return Bmc_Tableau_literal(enc_, car(f), i, k_, true);
    d = std::min(d, pd(f));
    if (i == 0) d = 0; /* copies above 0 start at step 1 */
    be_ptr* m = memo(zy_, f, i, d);
    if (*m == nullptr) *m = compute(f, i, d);
    return *m;
  }

  /* value at the loop successor of step k in copy e */
  be_ptr succ(node_ptr f, int e, bool aux) {
    auto v = [&](int c) { return aux ? g(f, c, e) : zy(f, c, e); };
    if (none_ || k_ == 0) return Be_Falsity(m_);
    if (!all_) return v(l_ + 1);
    be_ptr r = Be_Falsity(m_);
    for (int c = k_; c >= 1; --c) r = Be_Or(m_, r, Be_And(m_, sel(c - 1), v(c)));
    return r;
  }
  /* the predecessor of step i in copy d */
  be_ptr prev(node_ptr f, int i, int d) {
    if (d == 0) return zy(f, i - 1, 0);
    if (i == 1) return zy(f, k_, d - 1);
    return Be_Ite(m_, sel(i - 1), zy(f, k_, d - 1), zy(f, i - 1, d));
  }
  bool gf_fg(node_ptr f) const {
    if (!gf_fg_opt_) return false;
    const int t = node_get_type(f), c = node_get_type(car(f));
    return (t == G && c == F) || (t == F && c == G);
  }

  be_ptr compute(node_ptr f, int i, int d) {
    node_ptr a = car(f), b = cdr(f);
    const int t = node_get_type(f);
    const bool last = i == k_;
    const int p = pd(f);
    switch (t) {
      case AND: return Be_And(m_, zy(a, i, d), zy(b, i, d));
      case OR: return Be_Or(m_, zy(a, i, d), zy(b, i, d));
      case IFF: return Be_Iff(m_, zy(a, i, d), zy(b, i, d));
      case X:
        if (!last) return zy(a, i + 1, d);
        return succ(a, d < p ? d + 1 : p, false);
      case G:
      case F: {
        if (gf_fg(f)) return last ? last_unrolling(f) : zy(f, k_, d);
        be_ptr rest = !last ? zy(f, i + 1, d) : d < p ? succ(f, d + 1, false) : last_unrolling(f);
        return t == G ? Be_And(m_, zy(a, i, d), rest) : Be_Or(m_, zy(a, i, d), rest);
      }
      case U:
      case V: {
        int e = d;
        be_ptr rest;
        if (!last) rest = zy(f, i + 1, d);
        else if (d < p) rest = succ(f, d + 1, false);
        else rest = succ(f, e = p, true);
        return t == U ? Be_Or(m_, zy(b, i, e), Be_And(m_, zy(a, i, e), rest))
                      : Be_And(m_, zy(b, i, e), Be_Or(m_, zy(a, i, e), rest));
      }
      case Y: return i == 0 ? Be_Falsity(m_) : prev(a, i, d);
      case Z: return i == 0 ? Be_Truth(m_) : prev(a, i, d);
      case S: return i == 0 ? zy(b, 0, 0) : Be_Or(m_, zy(b, i, d), Be_And(m_, zy(a, i, d), prev(f, i, d)));
      case T: return i == 0 ? zy(b, 0, 0) : Be_And(m_, zy(b, i, d), Be_Or(m_, zy(a, i, d), prev(f, i, d)));
      case O: return i == 0 ? zy(a, 0, 0) : Be_Or(m_, zy(a, i, d), prev(f, i, d));
      case H: return i == 0 ? zy(a, 0, 0) : Be_And(m_, zy(a, i, d), prev(f, i, d));
      default:
        invalid(__LINE__, "get_ZY_at_time");
    }
  }

  /* <<f>>_i^e: f (U, V, G or F) evaluated without wrapping past step k */
  be_ptr g(node_ptr f, int i, int e) {
    be_ptr* m = memo(g_, f, i, std::min(e, pd(f)));
    if (*m != nullptr) return *m;
    node_ptr a = car(f), b = cdr(f);
    const int t = node_get_type(f);
    be_ptr r;
    if (i == k_) {
      r = zy(t == U || t == V ? b : a, k_, e);
    } else {
      be_ptr rest = g(f, i + 1, e);
      switch (t) {
        case U: r = Be_Or(m_, zy(b, i, e), Be_And(m_, zy(a, i, e), rest)); break;
        case V: r = Be_And(m_, zy(b, i, e), Be_Or(m_, zy(a, i, e), rest)); break;
        case G: r = Be_And(m_, zy(a, i, e), rest); break;
        case F: r = Be_Or(m_, zy(a, i, e), rest); break;
        default: invalid(__LINE__, "get_g_at_time");
      }
    }
    *m = r;
    return r;
  }

  /* G or F at step k of its last copy: the loop must settle it */
  be_ptr last_unrolling(node_ptr f) {
    const int e = pd(f);
    const int t = node_get_type(f);
    if (t != G && t != F) invalid(__LINE__, "bmcSBMC_tableau_GF_FG_last");
    if (!il_opt_ || k_ == 0) return succ(f, e, true);
    const bool all_in_loop = gf_fg(f) ? t == F : t == G;
    node_ptr beta = gf_fg(f) ? car(car(f)) : car(f);
    if (none_) return Be_Falsity(m_);
    if (!all_) {
      be_ptr r = all_in_loop ? Be_Truth(m_) : Be_Falsity(m_);
      for (int i = l_ + 1; i <= k_; ++i)
        r = all_in_loop ? Be_And(m_, r, zy(beta, i, e)) : Be_Or(m_, r, zy(beta, i, e));
      return r;
    }
    if (all_in_loop) {
      be_ptr r = inloop(k_);
      for (int i = 1; i <= k_; ++i) r = Be_And(m_, r, Be_Or(m_, Be_Not(m_, inloop(i)), zy(beta, i, e)));
      return r;
    }
    be_ptr r = Be_Falsity(m_);
    for (int i = 1; i <= k_; ++i) r = Be_Or(m_, r, Be_And(m_, inloop(i), zy(beta, i, e)));
    return r;
  }
  BeEnc* enc_;
  Be_Manager* m_;
  node_ptr loop_var_;
  int k_, l_;
  bool all_, none_;
  bool il_opt_ = false, gf_fg_opt_ = false;
  std::unordered_map<node_ptr, unsigned> pd_;
  std::unordered_map<node_ptr, std::vector<be_ptr>> zy_, g_;
  std::vector<be_ptr> inloop_;
};

}  // namespace

be_ptr formulaMap(BeEnc* enc, node_ptr loop_var, node_ptr formula, int k, int l) {
  return SbmcTableau(enc, loop_var, k, l).translate(formula);
}

unsigned bmc_past_depth(VamorEnv*, node_ptr formula) {
  std::unordered_map<node_ptr, unsigned> memo;
  return past_depth(formula, memo);
}

be_ptr sbmc_loop_condition(BeEnc* enc, int k, int l) { return Bmc_Tableau_GetLoopCondition(enc, k, l); }
