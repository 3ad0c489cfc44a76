// The SERE ranges, the SERE encoding over an interval, and the bounded SERE
// problem.
#include "addons/drevlin/bmc/drevBmcSere.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"

namespace {

/* The memo lives in the environment whose node manager made its keys, and
   goes with the SMT package (drev_bmc_quit_memos frees it under this name). */
const char* const kRangeMemo = "drev_bmc_sere_range_memo";
const int kUnbounded = -1;

hash_ptr range_memo(VamorEnv* env) {
  auto* memo = static_cast<hash_ptr>(VamorEnv_get_value(env, kRangeMemo));
  if (memo == nullptr) {
    memo = new_assoc();
    VamorEnv_set_value(env, kRangeMemo, memo);
  }
  return memo;
}

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

/* Whether e is a plain state (or next-state) expression: no SERE and no
   temporal operator anywhere in it. Only the operators that combine
   expressions are descended into; any other node is a leaf here. */
bool is_step_expression(node_ptr e) {
  if (e == nullptr) return true;
  const int t = node_get_type(e);
  if (psl_node_is_sere(e)) return false;
  if ((t >= EU && t <= MAXU) || (t >= EX && t <= O)) return false;
  if (t >= PSL_BRACE_CONCATENATION && t <= PSL_W) return false;
  if (t == PSL_LOGICAL_OR || t == PSL_LOGICAL_AND || (t >= PSL_REPEAT_STAR && t <= PSL_REPEAT_PLUS)) return false;
  switch (t) {
    case CONTEXT:
      return is_step_expression(cdr(e));
    case CASE: case COLON: case IFTHENELSE:
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case NOT: case NEXT: case UMINUS:
    case PSL_OR_WORD: case PSL_XOR_CARET: case PSL_NOT_TILDE: case PSL_EQUAL_EQUAL: case PSL_CONDITIONAL:
      return is_step_expression(car(e)) && is_step_expression(cdr(e));
    default:
      if (t >= EQUAL && t <= DIVIDE) return is_step_expression(car(e)) && is_step_expression(cdr(e));
      return true;
  }
}

/* A propositional SERE: a step expression, possibly in braces. */
bool is_propositional(node_ptr sere) {
  while (psl_node_is_sere_braced(sere)) sere = psl_node_get_left(sere);
  return sere != nullptr && is_step_expression(sere);
}

struct Range {
  int min, max;  // max kUnbounded: no upper bound
};

int add_max(int a, int b) { return a == kUnbounded || b == kUnbounded ? kUnbounded : a + b; }

class RangeComputer {
 public:
  explicit RangeComputer(VamorEnv* env) : env_(env), nodes_(NodeMgr_get(env)), memo_(range_memo(env)) {}

  /* The range node, or null after the message. */
  node_ptr node(node_ptr sere) {
    if (auto hit = static_cast<node_ptr>(find_assoc(memo_, sere))) return hit;
    Range r;
    if (!compute(sere, &r)) return nullptr;
    node_ptr n = NodeMgr_find_node(nodes_, TWODOTS, NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(r.min), nullptr),
                                   NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(r.max), nullptr));
    insert_assoc(memo_, sere, n);
    return n;
  }

  bool range(node_ptr sere, Range* r) {
    node_ptr n = node(sere);
    if (n == nullptr) return false;
    *r = {NODE_TO_INT(car(car(n))), NODE_TO_INT(car(cdr(n)))};
    return true;
  }

 private:
  /* The rules are tried in this order and a later one that applies replaces
     an earlier result: so a count-0 repetition, which is also a
     repetition, ends with (0, unbounded). */
  bool compute(node_ptr sere, Range* out) {
    bool found = false;
    Range r{0, 0};
    if (psl_node_is_sere_star_zero(sere)) {
      r = {0, 0};
      found = true;
    }
    if (is_propositional(sere)) {
      r = {1, 1};
      found = true;
    }
    if (psl_node_is_sere_concat(sere) || psl_node_is_sere_fusion(sere)) {
      Range a, b;
      if (!range(psl_node_sere_concat_get_left(sere), &a) || !range(psl_node_sere_concat_get_right(sere), &b))
        return false;
      if (psl_node_is_sere_concat(sere)) {
        r = {a.min + b.min, add_max(a.max, b.max)};
      } else {
        // the operands share one state
        const int mins = a.min + b.min;
        const int maxs = add_max(a.max, b.max);
        r = {mins < 2 ? 1 : mins - 1, maxs == kUnbounded ? kUnbounded : maxs < 2 ? 0 : maxs - 1};
      }
      found = true;
    }
    if (psl_node_is_sere_star(sere)) {
      r = {0, kUnbounded};
      found = true;
    }
    if (psl_node_is_sere_compound(sere)) {
      const int op = psl_node_sere_compound_get_op(sere);
      if (op == NOT) {
        r = {0, kUnbounded};
        found = true;
      } else if (psl_node_is_sere_or(sere) || psl_node_is_sere_and(sere)) {
        Range a, b;
        if (!range(psl_node_sere_compound_get_left(sere), &a) || !range(psl_node_sere_compound_get_right(sere), &b))
          return false;
        if (psl_node_is_sere_or(sere)) {
          r = {std::min(a.min, b.min),
               a.max == kUnbounded || b.max == kUnbounded ? kUnbounded : std::max(a.max, b.max)};
        } else {
          r = {std::max(a.min, b.min), a.max == kUnbounded ? b.max : b.max == kUnbounded ? a.max : std::min(a.max, b.max)};
        }
        found = true;
      }
    }
    if (!found && psl_node_is_sere_braced(sere)) return range(psl_node_get_left(sere), out);
    if (!found) {
      auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env_, ENV_STREAM_MANAGER));
      auto* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env_, ENV_WFF_PRINTER));
      StreamMgr_print_error(streams, "drev_bmc_gen_seresat_range_compute: not handled expression:\n");
      StreamMgr_nprint_error(streams, printer, "%N", sere);
      StreamMgr_print_error(streams, "\n");
      return false;
    }
    *out = r;
    return true;
  }

  VamorEnv* env_;
  NodeMgr_ptr nodes_;
  hash_ptr memo_;
};

/* Whether every part of the SERE has a range and a form the encoding
   knows. Checked before encoding, so that a part that cannot be encoded
   fails the whole encoding wherever it sits, even where the interval
   pruning or an early FALSE would never reach it. */
bool encodable(RangeComputer& ranges, node_ptr sere) {
  Range r;
  if (!ranges.range(sere, &r)) return false;
  while (psl_node_is_sere_braced(sere)) sere = psl_node_get_left(sere);
  if (psl_node_is_sere_star_zero(sere) || is_propositional(sere)) return true;
  if (psl_node_is_sere_concat(sere) || psl_node_is_sere_fusion(sere))
    return encodable(ranges, psl_node_sere_concat_get_left(sere)) &&
           encodable(ranges, psl_node_sere_concat_get_right(sere));
  if (psl_node_is_sere_star(sere))
    return psl_node_sere_repeated_get_count(sere) == nullptr && encodable(ranges, psl_node_sere_repeated_get_sere(sere));
  if (psl_node_is_sere_or(sere) || psl_node_is_sere_and(sere))
    return encodable(ranges, psl_node_sere_compound_get_left(sere)) &&
           encodable(ranges, psl_node_sere_compound_get_right(sere));
  if (psl_node_is_sere_compound(sere) && psl_node_sere_compound_get_op(sere) == NOT)
    return encodable(ranges, psl_node_sere_compound_get_left(sere));
  return false;
}

/* The encoding of one SERE over the intervals of one problem. Results are
   kept per (sub-SERE, start, end) for the duration of the encoding, so
   nested repetitions do not rebuild the same intervals over and over. */
class SereEncoder {
 public:
  SereEncoder(VamorEnv* env, RangeComputer& ranges, int bound)
      : em_(expr_mgr(env)), ranges_(ranges), bound_(bound) {}

  /* Null when a part cannot be encoded (not expected after `encodable`). */
  node_ptr at(node_ptr sere, int start, int end) {
    const auto key = std::make_tuple(sere, start, end);
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    node_ptr r = compute(sere, start, end);
    if (r != nullptr) memo_.emplace(key, r);
    return r;
  }

 private:
  node_ptr compute(node_ptr sere, int start, int end) {
    for (;;) {
      Range r;
      if (!ranges_.range(sere, &r)) return nullptr;
      const int length = end - start;
      if (length < r.min || (r.max != kUnbounded && length > r.max)) return ExprMgr_false(em_);
      if (!psl_node_is_sere_braced(sere)) break;
      sere = psl_node_get_left(sere);
    }
    if (psl_node_is_sere_star_zero(sere)) return start == end ? ExprMgr_true(em_) : ExprMgr_false(em_);
    if (is_propositional(sere)) {
      if (end != start + 1) return ExprMgr_false(em_);
      // a step reading next() has no successor on the last state
      if (end == bound_ && psl_node_has_next(sere)) return ExprMgr_false(em_);
      return drev_bmc_expr_at_time(em_, sere, start);
    }
    if (psl_node_is_sere_concat(sere)) {
      node_ptr a = psl_node_sere_concat_get_left(sere), b = psl_node_sere_concat_get_right(sere);
      return splits([&](int i) { return std::make_tuple(a, start, i, b, i, end); }, start, end);
    }
    if (psl_node_is_sere_fusion(sere)) {
      // the operands overlap on the state j
      node_ptr a = psl_node_sere_fusion_get_left(sere), b = psl_node_sere_fusion_get_right(sere);
      return splits([&](int j) { return std::make_tuple(a, start, j + 1, b, j, end); }, start, end - 1);
    }
    if (psl_node_is_sere_star(sere)) {
      if (psl_node_sere_repeated_get_count(sere) != nullptr) return nullptr;
      if (start == end) return ExprMgr_true(em_);
      // a first, non-empty iteration, then the rest of the repetition
      node_ptr x = psl_node_sere_repeated_get_sere(sere);
      return splits([&](int i) { return std::make_tuple(x, start, i, sere, i, end); }, start + 1, end);
    }
    if (psl_node_is_sere_or(sere)) {
      node_ptr a = at(psl_node_sere_compound_get_left(sere), start, end);
      if (a == nullptr) return nullptr;
      if (ExprMgr_is_true(em_, a)) return a;
      node_ptr b = at(psl_node_sere_compound_get_right(sere), start, end);
      return b == nullptr ? nullptr : ExprMgr_or(em_, a, b);
    }
    if (psl_node_is_sere_and(sere)) {
      node_ptr a = at(psl_node_sere_compound_get_left(sere), start, end);
      if (a == nullptr) return nullptr;
      if (ExprMgr_is_false(em_, a)) return a;
      node_ptr b = at(psl_node_sere_compound_get_right(sere), start, end);
      return b == nullptr ? nullptr : ExprMgr_and(em_, a, b);
    }
    if (psl_node_is_sere_compound(sere) && psl_node_sere_compound_get_op(sere) == NOT) {
      node_ptr s = at(psl_node_sere_compound_get_left(sere), start, end);
      return s == nullptr ? nullptr : ExprMgr_not(em_, s);
    }
    return nullptr;
  }

  /* The disjunction over the split points from..to of (first part and
     second part); the second part is not built where the first is FALSE,
     and the disjunction stops as soon as it is TRUE. */
  template <typename Split>
  node_ptr splits(Split split, int from, int to) {
    node_ptr r = ExprMgr_false(em_);
    for (int i = from; i <= to && !ExprMgr_is_true(em_, r); ++i) {
      auto [a, a_start, a_end, b, b_start, b_end] = split(i);
      node_ptr first = at(a, a_start, a_end);
      if (first == nullptr) return nullptr;
      if (ExprMgr_is_false(em_, first)) continue;
      node_ptr second = at(b, b_start, b_end);
      if (second == nullptr) return nullptr;
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, first, second));
    }
    return r;
  }

  ExprMgr* em_;
  RangeComputer& ranges_;
  const int bound_;
  std::map<std::tuple<node_ptr, int, int>, node_ptr> memo_;
};

}  // namespace

node_ptr drev_bmc_gen_seresat_range_compute(VamorEnv* env, node_ptr sere) { return RangeComputer(env).node(sere); }

node_ptr drev_bmc_sere_at(VamorEnv* env, node_ptr sere, int bound, int start, int end) {
  RangeComputer ranges(env);
  if (!encodable(ranges, sere)) return nullptr;
  return SereEncoder(env, ranges, bound).at(sere, start, end);
}

node_ptr drev_bmc_gen_sere_problem(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr sere, node_ptr extra, int k) {
  VamorEnv* env = enc->environment();
  ExprMgr* em = expr_mgr(env);
  if (k <= 0) return ExprMgr_false(em);
  if (k == 1) {
    node_ptr match = drev_bmc_sere_at(env, sere, 1, 0, 1);
    if (match == nullptr) return nullptr;
    return ExprMgr_and(em, ExprMgr_and(em, drev_bmc_get_init0(enc, fsm), match),
                       drev_bmc_expr_at_time(em, extra, 0));
  }
  // The model as a SERE: an initial state with its first transition, any
  // number of further transitions, and the last state, which meets `extra`.
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr next_invar = drev_bmc_expr_next(em, invar);
  node_ptr step = ExprMgr_and(em, SexpFsm_get_trans(fsm), next_invar);
  node_ptr first = ExprMgr_and(em, ExprMgr_and(em, SexpFsm_get_init(fsm), invar), step);
  node_ptr model = psl_node_make_sere_concat(
      nm, psl_node_make_sere_concat(nm, psl_node_make_sere(nm, first),
                                    psl_node_make_sere_star(nm, psl_node_make_sere(nm, step))),
      psl_node_make_sere(nm, extra));
  return drev_bmc_sere_at(env, psl_node_make_sere_and(nm, model, sere), k, 0, k);
}
