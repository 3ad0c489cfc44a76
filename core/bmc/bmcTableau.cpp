// The tableau dispatcher: the choice between the future and the past
// translation, the loop and fairness conditions, and the combination of
// the loop cases.
#include "core/bmc/bmcTableau.h"

#include <cstring>
#include <unordered_map>

#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/exprWff.h"

namespace {

// Translates an LTL formula and a bound k into a BE formula describing the paths that satisfy it.
// The entry point splits on the loopback into no loop, one given loop, or no loop combined with
// the possible loops. Each case picks the past or the future translation by looking at the formula
// and an option, then joins it with the loop and fairness conditions. For shallow formulas without
// fairness, an option replaces the loop-by-loop disjunction by a cheaper form.
OptsHandler* opts_of(BeEnc* enc) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(enc->environment(), ENV_OPTS_HANDLER));
}

bool use_past_tableau(BeEnc* enc, node_ptr wff) {
  return !Bmc_Tableau_is_pure_future(wff) || OptsHandler_get_bool_option_value(opts_of(enc), "bmc_force_pltl_tableau");
}

// The memo stores the answer per node, so a subformula shared by several parents is examined once.
// For G (p AND O q) the walk goes from G to AND to O, which answers false, and that travels back
// up to the root.
bool pure_future(node_ptr f, std::unordered_map<node_ptr, bool>& memo) {
  if (f == nullptr) return true;
  auto it = memo.find(f);
  if (it != memo.end()) return it->second;
  bool r;
  switch (node_get_type(f)) {
    case TRUE:
    case FALSE:
    case DOT:
    case BIT:
      r = true;
      break;
    case IFF:
    case OR:
    case AND:
    case U:
    case V:
      r = pure_future(car(f), memo) && pure_future(cdr(f), memo);
      break;
    case S:
    case T:
    case Y:
    case Z:
    case H:
    case O:
      r = false;
      break;
    default:
      r = pure_future(car(f), memo);
  }
  memo[f] = r;
  return r;
}

/* The single-loop part at (k, l): loop AND fairness AND the formula. */
be_ptr single_loop_part(const BeFsm* fsm, node_ptr wff, int k, int l, bool past) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr loop = Bmc_Tableau_GetLoopCondition(enc, k, l);
  be_ptr fair = Bmc_Model_GetFairness(fsm, k, l);
  if (past) return Be_And(m, loop, Be_And(m, fair, Bmc_TableauPLTL_GetTableau(enc, wff, k, l)));
  return Be_And(m, Be_And(m, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, l), fair), loop);
}

}  // namespace

bool Bmc_Tableau_is_pure_future(node_ptr wff) {
  std::unordered_map<node_ptr, bool> memo;
  return pure_future(wff, memo);
}

hash_ptr Bmc_Tableau_get_handled_hash(BeEnc* enc, const char* name) {
  // Any name other than "btlh" gets null, so the caller has to be ready for it.
  if (std::strcmp(name, "btlh") != 0) return nullptr;
  return Bmc_memo_hash(enc, name);
}

// State l equals state k when each current-state variable has the same value at both times. For k
// = 3, l = 1 and variables x and y this is (x1 iff x3) and (y1 iff y3).
be_ptr Bmc_Tableau_GetLoopCondition(BeEnc* enc, int k, int l) {
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Truth(m);
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR))
    r = Be_And(m, r, Be_Iff(m, BeEnc_index_to_timed(enc, i, l), BeEnc_index_to_timed(enc, i, k)));
  return r;
}

be_ptr Bmc_Tableau_GetNoLoop(const BeFsm* fsm, node_ptr wff, int k) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr fair = Bmc_Model_GetFairness(fsm, k, Bmc_Utils_GetNoLoopback());
  // A false fairness condition makes the result false, so no tableau is built. The past branch
  // below relies on this test, as it returns its tableau without joining the fairness condition.
  if (Be_IsFalse(m, fair)) return fair;
  if (use_past_tableau(enc, wff)) return Bmc_TableauPLTL_GetTableau(enc, wff, k, Bmc_Utils_GetNoLoopback());
  return Be_And(m, fair, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, Bmc_Utils_GetNoLoopback()));
}

be_ptr Bmc_Tableau_GetSingleLoop(const BeFsm* fsm, node_ptr wff, int k, int l) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr loop = Bmc_Tableau_GetLoopCondition(enc, k, l);
  be_ptr fair = Bmc_Model_GetFairness(fsm, k, l);
  if (use_past_tableau(enc, wff)) return Be_And(m, loop, Be_And(m, fair, Bmc_TableauPLTL_GetTableau(enc, wff, k, l)));
  return Be_And(m, loop, Be_And(m, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, l), fair));
}

be_ptr Bmc_Tableau_GetAllLoops(const BeFsm* fsm, node_ptr wff, int k) { return Bmc_Tableau_GetAllLoopsFrom(fsm, wff, k, 0); }

be_ptr Bmc_Tableau_GetAllLoopsFrom(const BeFsm* fsm, node_ptr wff, int k, int l0) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  const bool past = use_past_tableau(enc, wff);
  be_ptr r = Be_Falsity(m);
  // The loopbacks run from l0 to k - 1: k = 3 and l0 = 1 try 1 and 2. When l0 is not below k there
  // is no loop and the result is falsity.
  for (int l = l0; l < k; ++l) {
    be_ptr part = single_loop_part(fsm, wff, k, l, past);
    if (past && Be_IsFalse(m, part)) continue;
    r = Be_Or(m, r, part);
    if (!past && Be_IsTrue(m, r)) break;
  }
  return r;
}

be_ptr Bmc_Tableau_GetAllLoopsDepth1(const BeFsm* fsm, node_ptr wff, int k) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr some_loop = Be_Falsity(m);
  // For depth one without fairness it is enough to know that some loop exists. The formula part is
  // then built once, with loopback 0, instead of once per loopback.
  for (int i = 0; i < k; ++i) some_loop = Be_Or(m, some_loop, Bmc_Tableau_GetLoopCondition(enc, k, i));
  const int type = node_get_type(wff);
  if (use_past_tableau(enc, wff)) {
    switch (type) {
      case U:
      case F:
        return Be_Falsity(m);
      case X:
        return k <= 1 ? single_loop_part(fsm, wff, k, 0, true) : Be_Falsity(m);
      default:
        return Be_And(m, some_loop, Bmc_TableauPLTL_GetTableau(enc, wff, k, 0));
    }
  }
  switch (type) {
    case TRUE:
    case FALSE:
    case NOT:
    case DOT:
    case BIT:
    case ARRAY:
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(enc->environment(), ENV_ERROR_MANAGER)),
                              "Unexpected formula with depth zero had been found.\n");
    // With a depth-one U or F, a loop only revisits states 0 to k, so any witness already shows up
    // in the no-loop part that the caller adds. The loop part can be falsity.
    case U:
    case F:
      return Be_Falsity(m);
    case V: {
      NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(VamorEnv_get_value(enc->environment(), ENV_NODE_MGR));
      // A release can hold in two ways. The one where the left side ends the obligation within the
      // bound is found by the no-loop part, so here the right side must hold globally.
      return Be_And(m, some_loop, BmcInt_Tableau_GetAtTime(enc, Wff_make_globally(nodes, cdr(wff)), 0, k, 0));
    }
    case X:
      // For k > 0 the next state lies inside the bound and the no-loop part covers it. At k = 0
      // the state loops to itself, so the operand is evaluated at time 0.
      if (k > 0) return Be_Falsity(m);
      return Be_And(m, Bmc_Tableau_GetLoopCondition(enc, 0, 0),
                    Be_And(m, BmcInt_Tableau_GetAtTime(enc, car(wff), 0, 0, 0), Bmc_Model_GetFairness(fsm, 0, 0)));
    default:
      return Be_And(m, some_loop, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, 0));
  }
}

be_ptr Bmc_Tableau_GetLtlTableau(const BeFsm* fsm, node_ptr wff, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) return Bmc_Tableau_GetNoLoop(fsm, wff, k);
  if (Bmc_Utils_IsSingleLoopback(l)) return Bmc_Tableau_GetSingleLoop(fsm, wff, k, l);
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr none = Bmc_Tableau_GetNoLoop(fsm, wff, k);
  // A loopback must be smaller than k, so bound 0 has none to add.
  if (k == 0) return none;
  if (OptsHandler_get_bool_option_value(opts_of(enc), "bmc_optimized_tableau")) {
    const int depth = Wff_get_depth(enc->environment(), wff);
    const bool fair = fsm->fairness != nullptr;
    // A depth-zero formula looks at state 0 alone, so loops add nothing. Both shortcuts require
    // that there is no fairness, because neither takes fairness on the loops into account. By
    // depth, p stops here, G p takes the next line and G F p goes through all the loops.
    if (depth == 0 && !fair) return none;
    if (depth == 1 && !fair) return Be_Or(m, none, Bmc_Tableau_GetAllLoopsDepth1(fsm, wff, k));
  }
  return Be_Or(m, none, Bmc_Tableau_GetAllLoops(fsm, wff, k));
}
