// The future tableau: the BE of a pure-future formula in negation normal
// form at position t of a path of bound k, without a loop or with the loop
// from k back to l. Without a loop the semantics is pessimistic (G never
// holds, X at the last state is false), so a satisfying path is a real
// witness for every extension.
#include <algorithm>

#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcTableauMemo.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

class FutureTableau : BmcTableauBase {
 public:
  FutureTableau(BeEnc* enc, int k, int l) : BmcTableauBase(enc, k, l) {}

  be_ptr at(node_ptr f, int t) {
    node_ptr key = memo_.key(f, t, k_, l_);
    if (be_ptr hit = memo_.find(key)) return hit;
    return memo_.store(key, compute(f, t));
  }

 private:
  be_ptr variable(node_ptr name, int t, bool negated) { return Bmc_Tableau_literal(enc_, name, t, k_, negated); }

  be_ptr compute(node_ptr f, int t) {
    switch (node_get_type(f)) {
      case ARRAY:
      case DOT:
      case BIT:
        return variable(f, t, false);
      case NOT:
        return variable(car(f), t, true);
      case TRUE:
        return Be_Truth(m_);
      case FALSE:
        return Be_Falsity(m_);
      case IFF:
        return Be_Iff(m_, at(car(f), t), at(cdr(f), t));
      case OR:
        return Be_Or(m_, at(car(f), t), at(cdr(f), t));
      case AND:
        return Be_And(m_, at(car(f), t), at(cdr(f), t));
      case X: {
        const int s = Bmc_Utils_GetSuccTime(t, k_, l_);
        return Bmc_Utils_IsNoLoopback(s) ? Be_Falsity(m_) : at(car(f), s);
      }
      case G: {
        if (!loop_) return Be_Falsity(m_);
        be_ptr r = Be_Truth(m_);
        for (int i = k_ - 1; i >= std::min(t, l_); --i) {
          be_ptr c = at(car(f), i);
          if (Be_IsFalse(m_, c)) return c;
          r = Be_And(m_, c, r);
        }
        return r;
      }
      case F: {
        be_ptr r = Be_Falsity(m_);
        const int from = loop_ ? k_ - 1 : k_;
        const int to = loop_ ? std::min(t, l_) : t;
        for (int i = from; i >= to; --i) {
          be_ptr c = at(car(f), i);
          if (Be_IsTrue(m_, c)) return c;
          r = Be_Or(m_, c, r);
        }
        return r;
      }
      case U:
        return until(car(f), cdr(f), t, span(t));
      case V:
        return releases(car(f), cdr(f), t, span(t));
      case IMPLIES:
        ErrorMgr_internal_error(err_, "'Implies' should had been nnf-ed away!\n");
      case ATOM:
      case EX:
      case AX:
      case EF:
      case AF:
      case EG:
      case AG:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
        ErrorMgr_internal_error(err_, "Unexpected CTL operator, node type %d\n", node_get_type(f));
      default:
        UTILS_UNREACHABLE_IN("core/bmc/bmcTableauLTLformula", "BmcInt_Tableau_GetAtTime");
    }
  }

  /* The number of positions an until or a release ranges over from t. */
  int span(int t) const { return loop_ ? k_ - std::min(t, l_) : k_ - t + 1; }

  /* u(i, 1) = g[i]; u(i, n) = g[i] | (f[i] & u(succ(i), n-1)), built from
     the last position back to keep the recursion flat. */
  be_ptr until(node_ptr f, node_ptr g, int t, int n) {
    std::vector<int> times{t};
    for (int j = 1; j < n; ++j) times.push_back(Bmc_Utils_GetSuccTime(times.back(), k_, l_));
    be_ptr r = at(g, times.back());
    for (int j = n - 2; j >= 0; --j) r = Be_Or(m_, at(g, times[j]), Be_And(m_, at(f, times[j]), r));
    return r;
  }

  /* r(i, 1) = f[i] & g[i] without a loop, g[i] with one;
     r(i, n) = g[i] & (f[i] | r(succ(i), n-1)). */
  be_ptr releases(node_ptr f, node_ptr g, int t, int n) {
    std::vector<int> times{t};
    for (int j = 1; j < n; ++j) times.push_back(Bmc_Utils_GetSuccTime(times.back(), k_, l_));
    const int last = times.back();
    be_ptr r = loop_ ? at(g, last) : Be_And(m_, at(f, last), at(g, last));
    for (int j = n - 2; j >= 0; --j) r = Be_And(m_, at(g, times[j]), Be_Or(m_, at(f, times[j]), r));
    return r;
  }

};

}  // namespace

/* A Boolean variable at time t; an input has no value at the last step. */
be_ptr Bmc_Tableau_literal(BeEnc* enc, node_ptr name, int t, int k, bool negated) {
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  ErrorMgr* err = static_cast<ErrorMgr*>(VamorEnv_get_value(enc->environment(), ENV_ERROR_MANAGER));
  if (!SymbTable_is_symbol_declared(st, name)) ErrorMgr_internal_error(err, "Unexpected scalar or undefined node\n");
  if (!SymbTable_is_symbol_bool_var(st, name) && !BoolEnc_is_var_bit(name)) {
    StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(enc->environment(), ENV_STREAM_MANAGER));
    MasterPrinter* p = static_cast<MasterPrinter*>(VamorEnv_get_value(enc->environment(), ENV_WFF_PRINTER));
    char* text = MasterPrinter_sprint_node(p, name);
    StreamMgr_print_error(streams, "Detected scalar array variable '%s'", text != nullptr ? text : "");
    std::free(text);
    ErrorMgr_internal_error(err,
                            "Scalar array variable has been found where a boolean variable had to be used "
                            "instead.\nThis might be due to a bug on your model.");
  }
  if (t == k && SymbTable_is_symbol_input_var(st, name)) return Be_Falsity(BeEnc_get_be_manager(enc));
  be_ptr v = BeEnc_name_to_timed(enc, name, t);
  return negated ? Be_Not(BeEnc_get_be_manager(enc), v) : v;
}

be_ptr BmcInt_Tableau_GetAtTime(BeEnc* enc, node_ptr wff, int time, int k, int l) {
  return FutureTableau(enc, k, l).at(wff, time);
}
