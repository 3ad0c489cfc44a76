// CTL evaluation: the formula walker (an explicit stack, so that deeply
// nested formulas cannot exhaust the native stack) and the fixpoints.
#include <vector>

#include "core/cinit/opt.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/mc/mc.h"
#include "core/mc/mcInt.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/wff/exprWff.h"

/* ---- fixpoints */

BddRef mc_restrict(BddFsm_ptr fsm, const BddRef& f) {
  // Fair states are intersected whatever the options say, reachable ones only when that option is
  // on. ex, eu and the bounded operators all start from this set, so a state outside it does not
  // count as a goal or successor.
  BddRef r = f & McRef(fsm, BddFsm_get_fair_states(fsm));
  if (mc_use_reachable(fsm)) r &= McRef(fsm, BddFsm_get_reachable_states(fsm));
  return r;
}

// The set is restricted before the preimage, so only fair successors count. The preimage can bring
// in unreachable states again, hence the second intersection. The handle returned belongs to the
// caller, who must wrap or free it.
bdd_handle ex(BddFsm_ptr fsm, bdd_handle f) {
  BddRef r = mc_restrict(fsm, McDup(fsm, f));
  BddRef pre = McRef(fsm, BddFsm_get_preimage(fsm, r.get()));
  if (mc_use_reachable(fsm)) pre &= McRef(fsm, BddFsm_get_reachable_states(fsm));
  return pre.release();
}

static void log_size(BddFsm_ptr fsm, int i, const BddRef& y) {
  Logger_log(mc_logger(fsm), "size of Y%d = %g states, %d BDD nodes\n", i, BddFsm_count_states(fsm, y.get()),
             bdd_size(fsm->dd, y.get()));
}

static void log_header(BddFsm_ptr fsm, const char* fmt) {
  ErrorMgr* em = mc_errmgr(fsm);
  Logger_nlog(mc_logger(fsm), mc_wff_printer(fsm), fmt, ErrorMgr_get_current_node(em));
}

/* Least fixpoint Y = Y OR (f AND pre(frontier)), iterating on the states
   newly added; convergence by BDD identity. */
template <typename Pre, typename Log>
static BddRef frontier_fixpoint(BddRef y, const BddRef& f, Pre pre, Log log) {
  // The preimage of a union is the union of the preimages, so stepping back from the new states
  // alone loses nothing. With a chain 1->2->3, f true everywhere and y = {3}, the frontiers are
  // {3}, {2}, {1} and then empty, leaving y = {1,2,3}. If y starts empty, the loop is skipped and
  // false is returned.
  BddRef frontier = y;
  while (!frontier.is_false()) {
    log(y);
    BddRef old = y;
    y = y | (f & pre(frontier));
    frontier = y.minus(old);
  }
  return y;
}

// Only g is restricted here. f needs no restriction of its own because each step intersects it
// with the result of ex, which restricts the successors.
bdd_handle eu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  const bool verbose = mc_verbose_gt(fsm, 1);
  if (verbose) log_header(fsm, "eu: computing fixed point approximations for %N ...\n");
  int i = 1;
  return frontier_fixpoint(
             mc_restrict(fsm, McDup(fsm, g)), McDup(fsm, f),
             [&](const BddRef& fr) { return McRef(fsm, ex(fsm, fr.get())); },
             [&](const BddRef& y) {
               if (verbose) log_size(fsm, i++, y);
             })
      .release();
}

bdd_handle ef(BddFsm_ptr fsm, bdd_handle f) {
  BddRef one = McTrue(fsm);
  return eu(fsm, one.get(), f);
}

// Computed by duality: A[f U g] fails where g can stay false until a state with neither f nor g,
// or where g can stay false forever on a fair path. Both sets are found with the existential
// operators, and their union is negated.
bdd_handle au(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  BddRef nf = !McDup(fsm, f), ng = !McDup(fsm, g);
  BddRef nfng = nf & ng;
  BddRef a = McRef(fsm, eu(fsm, ng.get(), nfng.get()));
  BddRef b = McRef(fsm, eg(fsm, ng.get()));
  return (!(a | b)).release();
}

// Works on state-input pairs: the inputs of f are dropped first, since a successor counts if some
// input makes it a pair of f. The backward image then gives pairs again. Unlike ex, it does not
// intersect with the fair states.
bdd_handle ex_state_input(BddFsm_ptr fsm, bdd_handle f) {
  BddRef states = McRef(fsm, BddFsm_states_inputs_to_states(fsm, f));
  BddRef r = McRef(fsm, BddFsm_get_backward_image_state_input(fsm, states.get()));
  if (mc_use_reachable(fsm)) r &= McRef(fsm, BddFsm_get_reachable_states(fsm));
  return r.release();
}

bdd_handle eu_state_input(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  const bool verbose = mc_verbose_gt(fsm, 5);
  BddRef y = McDup(fsm, g);
  // The goal is cut down to reachable states but not to fair ones. eg_state_input calls this to
  // build the fair region itself and puts its constraints in the arguments.
  if (mc_use_reachable(fsm)) y &= McRef(fsm, BddFsm_get_reachable_states(fsm));
  int i = 0;
  return frontier_fixpoint(
             y, McDup(fsm, f), [&](const BddRef& fr) { return McRef(fsm, ex_state_input(fsm, fr.get())); },
             [&](const BddRef& cur) {
               if (verbose)
                 Logger_log(mc_logger(fsm), "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", i++,
                            BddFsm_count_states_inputs(fsm, cur.get()), bdd_size(fsm->dd, cur.get()));
             })
      .release();
}

bdd_handle eg_state_input(BddFsm_ptr fsm, bdd_handle f) {
  const bool reach = mc_use_reachable(fsm);
  BddRef r = McRef(fsm, BddFsm_get_legal_state_input_pairs(fsm, false)) & f;
  if (reach) r &= McRef(fsm, BddFsm_get_reachable_states(fsm));
  // Greatest fixpoint: z starts as everything and shrinks to the pairs of r that can continue
  // inside z and reach each justice constraint again and again.
  BddRef z = McTrue(fsm), old;
  int i = 0;
  do {
    if (mc_verbose_gt(fsm, 1))
      Logger_log(mc_logger(fsm), "  size of res%d = %g <states>x<input>, %d BDD nodes\n", i++,
                 BddFsm_count_states_inputs(fsm, z.get()), bdd_size(fsm->dd, z.get()));
    old = z;
    BddRef w = z;
    for (FairnessListIterator_ptr it = FairnessList_begin(fsm->justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      // The target lies inside the current z, so a constraint that can be met only outside the
      // surviving region does not count. With an empty justice list w stays z, and the loop
      // computes a plain EG over r.
      BddRef target = z & it->p;
      w &= McRef(fsm, eu_state_input(fsm, r.get(), target.get()));
    }
    // Intersecting with the old z makes the iterates decrease, so over a finite set of pairs the
    // loop must end.
    z = z & McRef(fsm, ex_state_input(fsm, w.get())) & r;
  } while (z != old);
  return z.release();
}

bdd_handle eg(BddFsm_ptr fsm, bdd_handle f) {
  // EG true needs no fixpoint here: the fair states are returned directly.
  if (bdd_is_true(fsm->dd, f)) return BddFsm_get_fair_states(fsm);
  BddRef p = McRef(fsm, BddFsm_get_fair_state_input_pairs(fsm)) & f;
  BddRef pairs = McRef(fsm, eg_state_input(fsm, p.get()));
  return BddFsm_states_inputs_to_states(fsm, pairs.get());
}

/* The bounded operators: n - m steps of `widen` then m steps of `shift`,
   each phase stopping early once an iterate repeats. */
template <typename Widen, typename Shift>
static BddRef bounded_iterate(BddFsm_ptr fsm, BddRef y, int inf, int sup, const char* header, Widen widen,
                              Shift shift) {
  const bool verbose = mc_verbose_gt(fsm, 1);
  if (verbose) log_header(fsm, header);
  int i = 0;
  // The iteration runs backwards from the goal, so the optional part of the range comes first and
  // the compulsory part last. For the range 2..5 this is three widen steps, then two shift steps.
  for (int phase = 0; phase < 2; ++phase) {
    for (int n = phase == 0 ? sup - inf : inf; n > 0; --n) {
      if (verbose) log_size(fsm, i++, y);
      BddRef old = y;
      y = phase == 0 ? widen(y) : shift(y);
      // Each step depends on y alone, so two equal iterates in a row mean that the rest of the
      // phase would change nothing. The break leaves the inner loop only, and phase 1 still runs
      // after phase 0 stops early. An iterate that alternates between two sets is not caught and
      // uses up its full count.
      if (y == old) break;
    }
  }
  return y;
}

bdd_handle ebu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup) {
  // An empty or negative range has no step at which g could hold, so the answer is false. ebg
  // answers true in the same case, which keeps the negations used for ABF and ABG consistent.
  if (sup < inf || inf < 0) return bdd_false(fsm->dd);
  BddRef ff = McDup(fsm, f);
  auto exf = [&](const BddRef& y) { return ff & McRef(fsm, ex(fsm, y.get())); };
  return bounded_iterate(
             fsm, mc_restrict(fsm, McDup(fsm, g)), inf, sup,
             "ebu: computing fixed point approximations for  %N ...\n",
             [&](const BddRef& y) { return y | exf(y); }, exf)
      .release();
}

bdd_handle ebf(BddFsm_ptr fsm, bdd_handle f, int inf, int sup) {
  BddRef one = McTrue(fsm);
  return ebu(fsm, one.get(), f, inf, sup);
}

bdd_handle ebg(BddFsm_ptr fsm, bdd_handle f, int inf, int sup) {
  if (sup < inf || inf < 0) return bdd_true(fsm->dd);
  // Widening intersects, so f must hold at every step of the window from inf to sup. Shifting
  // applies ex without f, since the first inf steps carry no condition.
  auto exy = [&](const BddRef& y) { return McRef(fsm, ex(fsm, y.get())); };
  return bounded_iterate(
             fsm, mc_restrict(fsm, McDup(fsm, f)), inf, sup, "ebg: computing fixed point approximations for %N ...\n",
             [&](const BddRef& y) { return y & exy(y); }, exy)
      .release();
}

bdd_handle abu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup) {
  if (sup < inf || inf < 0) return bdd_false(fsm->dd);
  BddRef ff = McDup(fsm, f);
  // Computes f AND AX y as f AND NOT EX NOT y. Because ex restricts its argument, successors that
  // are not fair cannot make the AX part fail.
  auto axf = [&](const BddRef& y) {
    BddRef ny = !y;
    return ff & !McRef(fsm, ex(fsm, ny.get()));
  };
  return bounded_iterate(
             fsm, mc_restrict(fsm, McDup(fsm, g)), inf, sup,
             "abu: computing fixed point approximations for %N ...\n",
             [&](const BddRef& y) { return y | axf(y); }, axf)
      .release();
}

/* ---- the walker */

namespace {

/* Children a node needs evaluated before its operator applies (its
   propositional leaves are encoded directly). */
int operand_count(node_ptr n) {
  // The bounded unary operators count one operand because their range is evaluated as numbers in
  // apply_operator and not as a formula. A count of 0 sends the node to eval_leaf.
  switch (node_get_type(n)) {
    case NOT: case EX: case AX: case EF: case AG: case EG: case AF:
    case EBF: case EBG: case ABF: case ABG:
      return 1;
    case AND: case OR: case XOR: case XNOR: case IMPLIES: case IFF: case EU: case AU:
    case EBU: case ABU:
      return 2;
    default:
      return 0;
  }
}

// EBU and ABU keep both formulas as a pair in car(n) and the range in cdr(n), so their operands
// lie one level deeper than those of EU and AU.
node_ptr operand(node_ptr n, int i) {
  switch (node_get_type(n)) {
    case EBU: case ABU: return i == 0 ? car(car(n)) : cdr(car(n));
    default: return i == 0 ? car(n) : cdr(n);
  }
}

struct Frame {
  node_ptr n;
  node_ptr context;
  int next_operand;  // -1: not yet classified
};

}  // namespace

static BddRef apply_operator(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr ctx, std::vector<BddRef>& args) {
  DdManager* dd = fsm->dd;
  // log_header prints the current node, so it has to be set before a fixpoint starts. Evaluating
  // the operands will have left it at some subformula.
  ErrorMgr_set_current_node(mc_errmgr(fsm), n);
  auto range = [&](int* m, int* k) {
    node_ptr r = cdr(n);
    *m = BddEnc_eval_num(enc, car(r), ctx);
    *k = BddEnc_eval_num(enc, cdr(r), ctx);
  };
  auto r = [&](bdd_handle b) { return BddRef(dd, b); };
  // Binds the first operand without a check, so args must not be empty. eval_walk ensures this by
  // sending nodes without operands to eval_leaf.
  BddRef& a = args[0];
  int m = 0, k = 0;
  switch (node_get_type(n)) {
    case NOT: return !a;
    case AND: return a & args[1];
    case OR: return a | args[1];
    case XOR: return r(bdd_xor(dd, a.get(), args[1].get()));
    case IMPLIES: return (!a) | args[1];
    case IFF: return !r(bdd_xor(dd, a.get(), args[1].get()));
    // Negating one side of an XOR gives equality: for 1 and 1 it computes 1 xor 0 = 1.
    case XNOR: return r(bdd_xor(dd, a.get(), (!args[1]).get()));
    case EX: return r(ex(fsm, a.get()));
    // The temporary !a lives until the end of the full expression, so its raw handle stays valid
    // throughout the call. The other dual cases rely on this too.
    case AX: return !r(ex(fsm, (!a).get()));
    case EF: return r(ef(fsm, a.get()));
    case AG: return !r(ef(fsm, (!a).get()));
    case EG: return r(eg(fsm, a.get()));
    case AF: return !r(eg(fsm, (!a).get()));
    case EU: return r(eu(fsm, a.get(), args[1].get()));
    case AU: return r(au(fsm, a.get(), args[1].get()));
    case EBF: range(&m, &k); return r(ebf(fsm, a.get(), m, k));
    case EBG: range(&m, &k); return r(ebg(fsm, a.get(), m, k));
    case ABF: range(&m, &k); return !r(ebg(fsm, (!a).get(), m, k));
    case ABG: range(&m, &k); return !r(ebf(fsm, (!a).get(), m, k));
    case EBU: range(&m, &k); return r(ebu(fsm, a.get(), args[1].get(), m, k));
    case ABU: range(&m, &k); return r(abu(fsm, a.get(), args[1].get(), m, k));
    default: UTILS_UNREACHABLE("core/mc/mcEval");
  }
}

static BddRef eval_leaf(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr ctx) {
  bdd_handle b = BddEnc_expr_to_bdd(enc, n, ctx);
  if (b == nullptr) ErrorMgr_report_error(mc_errmgr(fsm), "eval_ctl_spec: res = NULL after a call to \"eval\".");
  return BddRef(fsm->dd, b);
}

static BddRef eval_walk(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context, McEvalMemo* memo);

bdd_handle eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  if (n == nullptr) return bdd_true(fsm->dd);
  return eval_walk(fsm, enc, n, context, nullptr).release();
}

// The memo is keyed by node and context only, so one memo must not be shared between different
// machines or encodings.
BddRef mc_eval_spec_memo(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context, McEvalMemo& memo) {
  if (n == nullptr) return McTrue(fsm);
  McLineScope line(n);
  return eval_walk(fsm, enc, n, context, &memo);
}

static BddRef eval_walk(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context, McEvalMemo* memo) {
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  std::vector<Frame> stack{{n, context, -1}};
  std::vector<BddRef> results;
  // Post-order walk in which each finished frame leaves exactly one entry on results. For AND of
  // EX p and EX q, the AND frame comes to the top three times: to push the left child, to push the
  // right child, and to combine both results.
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (fr.n == nullptr) {
      results.push_back(McTrue(fsm));
      stack.pop_back();
      continue;
    }
    if (fr.next_operand < 0 && memo != nullptr) {
      auto hit = memo->find({fr.n, fr.context});
      if (hit != memo->end()) {
        results.push_back(hit->second);
        stack.pop_back();
        continue;
      }
    }
    if (fr.next_operand < 0) {
      if (node_get_type(fr.n) == CONTEXT) {
        // The body is copied out before the pop because fr refers to the stack's top element. The
        // new frame replaces the old one, so a CONTEXT node still yields one result, memoized
        // under its body and the new context.
        Frame body{cdr(fr.n), car(fr.n), -1};
        stack.pop_back();
        stack.push_back(body);
        continue;
      }
      // A subformula without temporal operators is encoded whole, even if its top is AND or NOT;
      // only the others are split into operands.
      if (operand_count(fr.n) == 0 || Wff_is_propositional(st, fr.n, fr.context, false)) {
        BddRef leaf = eval_leaf(fsm, enc, fr.n, fr.context);
        if (memo != nullptr) memo->emplace(std::make_pair(fr.n, fr.context), leaf);
        results.push_back(std::move(leaf));
        stack.pop_back();
        continue;
      }
      fr.next_operand = 0;
    }
    const int count = operand_count(fr.n);
    if (fr.next_operand < count) {
      Frame child{operand(fr.n, fr.next_operand), fr.context, -1};
      ++fr.next_operand;
      stack.push_back(child);  // invalidates fr
      continue;
    }
    // Operands were finished left to right, so the last count results are in operand order and
    // args[0] is the left one.
    std::vector<BddRef> args(results.end() - count, results.end());
    results.resize(results.size() - count);
    BddRef value = apply_operator(fsm, enc, fr.n, fr.context, args);
    // Must come before the pop, which ends the life of the frame that fr refers to.
    if (memo != nullptr) memo->emplace(std::make_pair(fr.n, fr.context), value);
    stack.pop_back();
    results.push_back(std::move(value));
  }
  return std::move(results.back());
}

bdd_handle Mc_eval_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  if (n == nullptr) return bdd_true(fsm->dd);
  McLineScope line(n);
  return eval_ctl_spec(fsm, enc, n, context);
}

// Returns a list of the same shape with each formula replaced by a BDD node. That node holds an
// owned handle in its car, to be given back through free_formula_list.
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr nodes, node_ptr context) {
  if (nodes == nullptr) return nullptr;
  NodeMgr_ptr nm = mc_nodes(fsm);
  if (node_get_type(nodes) == CONS) {
    node_ptr l = eval_formula_list(fsm, enc, car(nodes), context);
    node_ptr r = eval_formula_list(fsm, enc, cdr(nodes), context);
    return NodeMgr_new_node(nm, CONS, l, r);
  }
  bdd_handle b = Mc_eval_spec(fsm, enc, nodes, context);
  return NodeMgr_new_node(nm, BDD, reinterpret_cast<node_ptr>(b), nullptr);
}

// Releases the handles only; the list cells remain and still hold the old pointers, so the list
// must not be read or freed again.
void free_formula_list(DdManager* dd, node_ptr l) {
  if (l == nullptr) return;
  if (node_get_type(l) == CONS) {
    free_formula_list(dd, car(l));
    free_formula_list(dd, cdr(l));
  } else if (node_get_type(l) == BDD) {
    bdd_free(dd, reinterpret_cast<bdd_handle>(car(l)));
  }
}
