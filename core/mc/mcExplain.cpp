// Witness paths of CTL formulas: from the end of a path, a stretch of
// states and inputs that shows why an existential formula holds there.
// Searches run on sets of states (the onion rings of the forward image);
// concrete states and inputs are picked once, walking back from the goal.
#include <vector>

#include "core/compile/compile.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/mc/mcInt.h"
#include "core/node/node_types.h"

/* ---- paths */

node_ptr Mc_path_push(DdManager* dd, node_ptr path, bdd_handle b) {
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(dd->environment(), ENV_NODE_MGR));
  return NodeMgr_new_node(nm, CONS, reinterpret_cast<node_ptr>(b), path);
}

void Mc_path_free_until(DdManager* dd, node_ptr from, node_ptr to) {
  NodeMgr_ptr nm = static_cast<NodeMgr_ptr>(VamorEnv_get_value(dd->environment(), ENV_NODE_MGR));
  while (from != to && from != nullptr) {
    node_ptr next = cdr(from);
    bdd_free(dd, reinterpret_cast<bdd_handle>(car(from)));
    NodeMgr_free_node(nm, from);
    from = next;
  }
}

void Mc_path_free(DdManager* dd, node_ptr path) { Mc_path_free_until(dd, path, nullptr); }

node_ptr Mc_path_reverse(DdManager* dd, node_ptr path) {
  node_ptr res = nullptr;
  for (node_ptr p = path; p != nullptr; p = cdr(p))
    res = Mc_path_push(dd, res, bdd_dup(dd, reinterpret_cast<bdd_handle>(car(p))));
  return res;
}

int Mc_path_length(node_ptr path) {
  int n = 0;
  for (; path != nullptr; path = cdr(path)) ++n;
  return n;
}

static bdd_handle path_bdd(node_ptr cell) { return reinterpret_cast<bdd_handle>(car(cell)); }
static BddRef path_ref(BddFsm_ptr fsm, node_ptr cell) { return McDup(fsm, path_bdd(cell)); }
static void path_replace(BddFsm_ptr fsm, node_ptr cell, BddRef value) {
  bdd_free(fsm->dd, path_bdd(cell));
  cell->left = reinterpret_cast<node_ptr>(value.release());
}
static node_ptr push(BddFsm_ptr fsm, node_ptr path, BddRef value) {
  return Mc_path_push(fsm->dd, path, value.release());
}

/* ---- picking */

static BddRef pick_over(BddFsm_ptr fsm, const BddRef& set, std::vector<bdd_handle>& vars, bdd_handle keep_cube) {
  if (set.is_false()) return McFalse(fsm);
  /* Variables outside the kind asked for are abstracted first. */
  BddRef all(fsm->dd, bdd_support(fsm->dd, set.get()));
  BddRef other(fsm->dd, bdd_cube_diff(fsm->dd, all.get(), keep_cube));
  BddRef proj = set.exists(other.get());
  if (vars.empty()) return McTrue(fsm);
  return McRef(fsm, bdd_pick_one_minterm(fsm->dd, proj.get(), vars.data(), static_cast<int>(vars.size())));
}

BddRef mc_pick_one_state(BddFsm_ptr fsm, const BddRef& set) {
  BddRef cube(fsm->dd, BddEnc_get_state_frozen_vars_cube(fsm->enc));
  return pick_over(fsm, set, fsm->enc->stateFrozenVars, cube.get());
}

BddRef mc_pick_one_input(BddFsm_ptr fsm, const BddRef& set) {
  BddRef cube(fsm->dd, BddEnc_get_input_vars_cube(fsm->enc));
  return pick_over(fsm, set, fsm->enc->inputVars, cube.get());
}

std::vector<BddRef> mc_path_back_through_layers(BddFsm_ptr fsm, BddRef last, int n,
                                                const std::function<BddRef(int)>& layer) {
  std::vector<BddRef> rev;
  BddRef s = std::move(last);
  for (int k = n - 1; k >= 0; --k) {
    BddRef p = mc_pick_one_state(fsm, McRef(fsm, BddFsm_get_preimage(fsm, s.get())) & layer(k));
    rev.push_back(mc_pick_one_input(fsm, McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, p.get(), s.get()))));
    rev.push_back(p);
    s = p;
  }
  return rev;
}

/* ---- explanations */

static bool use_fair(BddFsm_ptr fsm) { return opt_use_fair_states(mc_opts(fsm)); }

static BddRef fair_restrict(BddFsm_ptr fsm, BddRef s) {
  if (use_fair(fsm)) s &= McRef(fsm, BddFsm_get_fair_states(fsm));
  return s;
}

static BddRef image(BddFsm_ptr fsm, const BddRef& s) { return McRef(fsm, BddFsm_get_image(fsm, s.get())); }

static node_ptr extend_witness_path(BddFsm_ptr fsm, node_ptr path, const BddRef& from, const BddRef& to) {
  BddRef inputs = McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, from.get(), to.get()));
  path = push(fsm, path, inputs);
  return push(fsm, path, to);
}

node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr, node_ptr path, bdd_handle f) {
  if (path == nullptr) return nullptr;
  BddRef end = path_ref(fsm, path);
  BddRef targets = fair_restrict(fsm, McDup(fsm, f)) & image(fsm, end);
  if (targets.is_false()) return nullptr;
  BddRef s = mc_pick_one_state(fsm, targets);
  BddRef inputs = McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, end.get(), s.get()));
  BddRef i = mc_pick_one_input(fsm, inputs);
  path = push(fsm, path, i);
  return push(fsm, path, s);
}

static void check_state_reachable(BddFsm_ptr fsm, const BddRef& s, const char* who) {
  if (!mc_use_reachable(fsm)) return;
  BddRef reach = McRef(fsm, BddFsm_get_reachable_states(fsm));
  if (s.leq(reach)) return;
  std::fprintf(StreamMgr_get_error_stream(mc_streams(fsm)), "Error: The following state is not reachable:\n");
  ErrorMgr_internal_error(mc_errmgr(fsm), "%s: state not reachable", who);
}

/* Walks from `head` (a single state) back to the cell `last` (included),
   replacing each older state set and input set by one state and one input
   that lead to the newer state; every picked state also lies in `within`. */
static void make_concrete_backwards(BddFsm_ptr fsm, node_ptr head, node_ptr last, const BddRef& within,
                                    const char* who) {
  node_ptr cur = head;
  while (cur != last) {
    node_ptr in_cell = cdr(cur);
    node_ptr prev_cell = cdr(in_cell);
    BddRef s = path_ref(fsm, cur);
    check_state_reachable(fsm, s, who);
    BddRef inputs = path_ref(fsm, in_cell);
    BddRef cand = McRef(fsm, BddFsm_get_backward_image(fsm, s.get(), inputs.get())) & path_bdd(prev_cell) & within;
    BddRef p = mc_pick_one_state(fsm, cand);
    BddRef ins = McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, p.get(), s.get())) & inputs;
    path_replace(fsm, in_cell, mc_pick_one_input(fsm, ins));
    path_replace(fsm, prev_cell, p);
    cur = prev_cell;
  }
}

static void log_search(BddFsm_ptr fsm) {
  if (mc_verbose_gt(fsm, 1))
    Logger_nlog(mc_logger(fsm), mc_wff_printer(fsm), "searching (counter)example for %N\n",
                ErrorMgr_get_current_node(mc_errmgr(fsm)));
}

node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr, node_ptr path, bdd_handle f, bdd_handle g) {
  if (path == nullptr) return nullptr;
  BddRef goal = fair_restrict(fsm, McDup(fsm, g));
  log_search(fsm);
  BddRef end = path_ref(fsm, path);
  BddRef hit = end & goal;
  if (!hit.is_false()) {
    path_replace(fsm, path, mc_pick_one_state(fsm, hit));
    return path;
  }
  BddRef ff = McDup(fsm, f);
  BddRef visited = end & ff;
  BddRef frontier = visited;
  if (visited.is_false()) return nullptr;
  node_ptr cur = path;
  for (int i = 0;; ++i) {
    if (mc_verbose_gt(fsm, 1))
      Logger_log(mc_logger(fsm), "eu_explain: iteration %d: states = %g, BDD nodes = %d\n", i,
                 BddFsm_count_states(fsm, visited.get()), bdd_size(fsm->dd, visited.get()));
    BddRef next = image(fsm, frontier);
    BddRef reached = next & goal;
    if (!reached.is_false()) {
      BddRef s = mc_pick_one_state(fsm, reached);
      cur = extend_witness_path(fsm, cur, frontier, s);
      make_concrete_backwards(fsm, cur, path, ff, "eu_explain");
      return cur;
    }
    BddRef nf = next & ff;
    frontier = nf.minus(visited);
    visited = visited | nf;
    if (frontier.is_false()) {
      Mc_path_free_until(fsm->dd, cur, path);
      return nullptr;
    }
    BddRef from = path_ref(fsm, cur) & ff;
    cur = extend_witness_path(fsm, cur, from, frontier);
  }
}

/* Pushes `steps` images of the end set (each within `within` when given),
   padding with the same set once it repeats; null when one is empty (what
   was pushed is freed). */
static node_ptr push_images(BddFsm_ptr fsm, node_ptr path, int steps, const BddRef* within, const BddRef* src_in,
                            const char* fmt, bool on_error_stream) {
  node_ptr cur = path;
  for (int k = 0; k < steps; ++k) {
    BddRef end = path_ref(fsm, cur);
    if (mc_verbose_gt(fsm, 1)) {
      if (on_error_stream)
        std::fprintf(StreamMgr_get_error_stream(mc_streams(fsm)), fmt, k, BddFsm_count_states(fsm, end.get()),
                     bdd_size(fsm->dd, end.get()));
      else
        Logger_log(mc_logger(fsm), fmt, k, BddFsm_count_states(fsm, end.get()), bdd_size(fsm->dd, end.get()));
    }
    BddRef src = src_in != nullptr ? end & *src_in : end;
    BddRef next = image(fsm, src);
    if (within != nullptr) next &= *within;
    if (next.is_false()) {
      Mc_path_free_until(fsm->dd, cur, path);
      return nullptr;
    }
    const bool repeated = next == end;
    cur = extend_witness_path(fsm, cur, src, next);
    if (repeated) {
      for (++k; k < steps; ++k) cur = extend_witness_path(fsm, cur, next, next);
      break;
    }
  }
  return cur;
}

/* A witness of a bounded operator is a path of up to its upper bound of
   steps, one concrete state each; bounds past this many steps would
   exhaust memory long before the path could be printed, so such a witness
   is refused with an error (the verdict itself stands). */
constexpr int kMaxWitnessSteps = 100000;

static void check_witness_length(BddFsm_ptr fsm, int steps) {
  if (steps > kMaxWitnessSteps)
    ErrorMgr_report_error(mc_errmgr(fsm),
                          "the witness of this bounded operator would have %d steps, more than %d: "
                          "no counterexample is built\n",
                          steps, kMaxWitnessSteps);
}

node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g, int inf, int sup) {
  if (path == nullptr || sup < inf || inf < 0) return nullptr;
  check_witness_length(fsm, inf);
  log_search(fsm);
  BddRef ff = McDup(fsm, f);
  node_ptr phase1 = push_images(fsm, path, inf, nullptr, &ff, "ebu: iteration %d: states = %g, BDD nodes = %d\n", false);
  if (phase1 == nullptr) return nullptr;
  node_ptr res = eu_explain(fsm, enc, phase1, f, g);
  if (res == nullptr) {
    Mc_path_free_until(fsm->dd, phase1, path);
    return nullptr;
  }
  int steps = 0;
  node_ptr p = res;
  while (p != phase1) {
    if (p == nullptr || cdr(p) == nullptr)
      ErrorMgr_internal_error(mc_errmgr(fsm), "ebu_explain: cannot get back to witness_path");
    p = cdr(cdr(p));
    ++steps;
  }
  if (steps > sup - inf) {
    Mc_path_free_until(fsm->dd, res, path);
    return nullptr;
  }
  make_concrete_backwards(fsm, phase1, path, ff, "ebu_explain");
  return res;
}

node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr, node_ptr path, bdd_handle f, int inf, int sup) {
  if (path == nullptr || sup < inf || inf < 0) return nullptr;
  check_witness_length(fsm, sup);
  log_search(fsm);
  const char* fmt = "ebg: iteration %d: states = %g, BDD nodes = %d\n";
  node_ptr phase1 = push_images(fsm, path, inf, nullptr, nullptr, fmt, false);
  if (phase1 == nullptr) return nullptr;
  BddRef F = fair_restrict(fsm, McDup(fsm, f));
  node_ptr res = push_images(fsm, phase1, sup - inf, &F, &F, fmt, true);
  if (res == nullptr) {
    Mc_path_free_until(fsm->dd, phase1, path);
    return nullptr;
  }
  BddRef head = path_ref(fsm, res) & F;
  path_replace(fsm, res, mc_pick_one_state(fsm, head));
  make_concrete_backwards(fsm, res, phase1, F, "ebg_explain");
  BddRef any = McTrue(fsm);
  make_concrete_backwards(fsm, phase1, path, any, "ebg_explain");
  return res;
}

/* Extends the path inside `region` to a pair of `pairs`, taking the input
   of the pair as the next step when the constraint involves inputs. */
static node_ptr eg_explain_justice_step(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, const BddRef& region,
                                        const BddRef& pairs) {
  BddRef states = McRef(fsm, BddFsm_states_inputs_to_states(fsm, pairs.get()));
  node_ptr res = eu_explain(fsm, enc, path, region.get(), states.get());
  if (res == nullptr) return nullptr;
  BddRef end = path_ref(fsm, res);
  if (end.leq(pairs)) return res;
  BddRef at = end & pairs;
  BddRef ins = McRef(fsm, BddFsm_states_inputs_to_inputs(fsm, at.get()));
  BddRef i = mc_pick_one_input(fsm, ins);
  BddRef succ = McRef(fsm, BddFsm_get_forward_image(fsm, end.get(), i.get())) & region;
  BddRef s = mc_pick_one_state(fsm, succ);
  res = push(fsm, res, i);
  return push(fsm, res, s);
}

node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f) {
  if (path == nullptr) return nullptr;
  BddRef fp = McRef(fsm, BddFsm_get_fair_state_input_pairs(fsm)) & f;
  BddRef P = McRef(fsm, eg_state_input(fsm, fp.get()));
  BddRef E = McRef(fsm, BddFsm_states_inputs_to_states(fsm, P.get()));
  if (!path_ref(fsm, path).leq(E)) return nullptr;
  BddRef fair_pairs = McRef(fsm, BddFsm_get_fair_state_input_pairs(fsm));
  node_ptr cur = path;
  /* Each round keeps what it visited and moves on from its end, so the
     search goes deeper into the fair region until the loop closes; the
     bound only guards against an inconsistency. */
  for (long round = 0;; ++round) {
    if (round > 1000000) ErrorMgr_internal_error(mc_errmgr(fsm), "eg_explain: witness_path == Nil");
    BddRef A = path_ref(fsm, cur);
    node_ptr ext = cur;
    for (FairnessListIterator_ptr it = FairnessList_begin(fsm->justice); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      BddRef target = P & it->p & fair_pairs;
      node_ptr next = eg_explain_justice_step(fsm, enc, ext, E, target);
      if (next == nullptr) break;
      ext = next;
    }
    BddRef back = E & McRef(fsm, ex(fsm, A.get()));
    node_ptr to_back = eu_explain(fsm, enc, ext, E.get(), back.get());
    node_ptr closed = to_back != nullptr ? ex_explain(fsm, enc, to_back, A.get()) : nullptr;
    if (closed != nullptr) return closed;
    if (to_back != nullptr) Mc_path_free_until(fsm->dd, to_back, ext);
    node_ptr adv = ex_explain(fsm, enc, ext, E.get());
    if (adv == nullptr) ErrorMgr_internal_error(mc_errmgr(fsm), "eg_explain: witness_path == Nil");
    cur = adv;
  }
}

/* ---- the formula walker */

static node_ptr explain_formula(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr ctx);

/* A conjunction is explained from two copies of the path's end, one per
   conjunct: false when the end is outside the conjunction. */
static bool conjunction_begin(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr ctx,
                              McEvalMemo& memo, node_ptr* lcopy, node_ptr* rcopy) {
  BddRef all = mc_eval_spec_memo(fsm, enc, n, ctx, memo);
  BddRef head = path_ref(fsm, path) & all;
  if (head.is_false()) return false;
  path_replace(fsm, path, head);
  *lcopy = push(fsm, cdr(path), path_ref(fsm, path));
  *rcopy = push(fsm, cdr(path), path_ref(fsm, path));
  return true;
}

/* The conjunction's answer from its conjuncts' explanations l and r. */
static node_ptr conjunction_end(BddFsm_ptr fsm, node_ptr path, node_ptr n, node_ptr lcopy, node_ptr rcopy,
                                node_ptr l, node_ptr r) {
  const bool lext = l != nullptr && l != lcopy, rext = r != nullptr && r != rcopy;
  /* A copy the explanation did not use goes; a used one is spliced out so
     that the result runs through the path's own end cell again (taking the
     state the explanation settled on). */
  auto drop = [&](node_ptr res, node_ptr copy) {
    Mc_path_free_until(fsm->dd, res != nullptr ? res : copy, cdr(path));
  };
  auto splice = [&](node_ptr res, node_ptr copy) {
    node_ptr p = res;
    while (cdr(p) != copy) p = cdr(p);
    p->right = path;
    path_replace(fsm, path, path_ref(fsm, copy));
    Mc_path_free_until(fsm->dd, copy, cdr(path));
    return res;
  };
  if (!lext && !rext) {
    drop(l, lcopy);
    drop(r, rcopy);
    return path;
  }
  if (lext && !rext) {
    drop(r, rcopy);
    return splice(l, lcopy);
  }
  if (rext && !lext) {
    drop(l, lcopy);
    return splice(r, rcopy);
  }
  if (mc_verbose_gt(fsm, 2))
    Logger_nlog(mc_logger(fsm), mc_wff_printer(fsm),
                "Warning: Witness generation terminated at branch point.\nWarning: Branch due to a "
                "conjunction.\nWarning: %N\n(Considering only extension of the right conjunct)\n",
                n);
  drop(l, lcopy);
  return splice(r, rcopy);
}

/* The walker keeps its pending work on its own stack, so that formulas
   nested thousands deep (EX EX ... p) cannot exhaust the native stack.
   A formula that rewrites into another, or that explains its end state by
   a subformula, continues in the loop; what is left to do afterwards is a
   frame: the path built so far (the answer when the subformula adds
   nothing) or the other operand of a disjunction (tried when the first one
   explains nothing). Conjunctions explain each operand from its own copy
   of the path's end, one after the other. */
static node_ptr explain_formula(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr ctx) {
  struct Pending {
    /* FALLBACK: `path` answers when the rest adds nothing; DISJUNCT: `n`
       is tried from `path` when the first disjunct gave nothing; LEFT and
       RIGHT: the conjunction `n` at `path` waits for a conjunct. */
    enum Kind { FALLBACK, DISJUNCT, LEFT, RIGHT } kind;
    node_ptr path;
    node_ptr n = nullptr;
    node_ptr ctx = nullptr;
    node_ptr lcopy = nullptr, rcopy = nullptr, left = nullptr;
  };
  std::vector<Pending> pending;
  McEvalMemo memo;
  NodeMgr_ptr nm = mc_nodes(fsm);
  auto mk = [&](int t, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm, t, l, r); };
  auto notn = [&](node_ptr x) { return mk(NOT, x, nullptr); };
  node_ptr tru = mk(TRUE, nullptr, nullptr);
  ErrorMgr* em = mc_errmgr(fsm);
  for (;;) {
    node_ptr result = nullptr;
    bool done = true;  // false: go on with (n, path, ctx)
    if (n != nullptr && path != nullptr) {
      vamor_yylineno = node_get_lineno(n);
      auto eval = [&](node_ptr x) { return mc_eval_spec_memo(fsm, enc, x, ctx, memo); };
      /* continue with the subformula g from the end of `built` */
      auto from_end = [&](node_ptr built, node_ptr g) {
        if (built == nullptr) return;
        pending.push_back({Pending::FALLBACK, built});
        path = built;
        n = g;
        done = false;
      };
      auto rewrite = [&](node_ptr m, node_ptr c) {
        n = m;
        ctx = c;
        done = false;
      };
      switch (node_get_type(n)) {
        case CONTEXT: rewrite(cdr(n), car(n)); break;
        case EU: {
          BddRef f = eval(car(n)), g = eval(cdr(n));
          ErrorMgr_set_current_node(em, n);
          from_end(eu_explain(fsm, enc, path, f.get(), g.get()), cdr(n));
          break;
        }
        case EBU: {
          BddRef f = eval(car(car(n))), g = eval(cdr(car(n)));
          const int m = BddEnc_eval_num(enc, car(cdr(n)), ctx), k = BddEnc_eval_num(enc, cdr(cdr(n)), ctx);
          ErrorMgr_set_current_node(em, n);
          from_end(ebu_explain(fsm, enc, path, f.get(), g.get(), m, k), cdr(car(n)));
          break;
        }
        case EX: {
          BddRef f = eval(car(n));
          ErrorMgr_set_current_node(em, n);
          from_end(ex_explain(fsm, enc, path, f.get()), car(n));
          break;
        }
        case EG: {
          BddRef f = eval(car(n));
          ErrorMgr_set_current_node(em, n);
          result = eg_explain(fsm, enc, path, f.get());
          break;
        }
        case EBG: {
          BddRef f = eval(car(n));
          const int m = BddEnc_eval_num(enc, car(cdr(n)), ctx), k = BddEnc_eval_num(enc, cdr(cdr(n)), ctx);
          ErrorMgr_set_current_node(em, n);
          result = ebg_explain(fsm, enc, path, f.get(), m, k);
          break;
        }
        case EF: rewrite(mk(EU, tru, car(n)), ctx); break;
        case EBF: rewrite(mk(EBU, mk(EU, tru, car(n)), cdr(n)), ctx); break;
        case AX: rewrite(notn(mk(EX, notn(car(n)), nullptr)), ctx); break;
        case AF: rewrite(notn(mk(EG, notn(car(n)), nullptr)), ctx); break;
        case AG: rewrite(notn(mk(EU, tru, notn(car(n)))), ctx); break;
        case AU: {
          node_ptr f = car(n), g = cdr(n);
          rewrite(notn(mk(OR, mk(EU, notn(g), mk(AND, notn(f), notn(g))), mk(EG, notn(g), nullptr))), ctx);
          break;
        }
        case ABF: rewrite(notn(mk(EBG, notn(car(n)), cdr(n))), ctx); break;
        case ABG: rewrite(notn(mk(EBU, mk(EU, tru, notn(car(n))), cdr(n))), ctx); break;
        case ABU: {
          node_ptr f = car(car(n)), g = cdr(car(n));
          const int m = BddEnc_eval_num(enc, car(cdr(n)), ctx), k = BddEnc_eval_num(enc, cdr(cdr(n)), ctx);
          auto num = [&](int v) { return mk(NUMBER, NODE_FROM_INT(v), nullptr); };
          auto rng = [&](int a, int b) { return mk(TWODOTS, num(a), num(b)); };
          node_ptr nf = notn(f), ng = notn(g);
          node_ptr inner = mk(OR, mk(EBG, ng, rng(0, k - m)), mk(EBU, mk(EU, ng, mk(AND, nf, ng)), rng(0, k - m)));
          rewrite(notn(mk(OR, mk(EBU, mk(EU, tru, nf), rng(0, m - 1)), mk(EBG, inner, rng(m, m)))), ctx);
          break;
        }
        case NOT: rewrite(car(n), ctx); break;
        case OR:
        case IMPLIES:
        case IFF:
          pending.push_back({Pending::DISJUNCT, path, cdr(n), ctx});
          rewrite(car(n), ctx);
          break;
        case AND: {
          node_ptr lcopy = nullptr, rcopy = nullptr;
          if (!conjunction_begin(fsm, enc, path, n, ctx, memo, &lcopy, &rcopy)) break;
          pending.push_back({Pending::LEFT, path, n, ctx, lcopy, rcopy});
          path = lcopy;
          rewrite(car(n), ctx);
          break;
        }
        case ATOM:
        case DOT:
        case ARRAY: {
          SymbTable_ptr st = BaseEnc_get_symb_table(enc);
          ResolvedSymbol rs = SymbTable_resolve_symbol(st, n, ctx);
          node_ptr name = ResolvedSymbol_get_resolved_name(&rs);
          if (ResolvedSymbol_is_parameter(&rs)) {
            rewrite(SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name));
          } else if (ResolvedSymbol_is_define(&rs)) {
            rewrite(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
          } else if (ResolvedSymbol_is_ambiguous(&rs)) {
            ResolvedSymbol_throw_error(&rs, mc_env(fsm));
          } else if (ResolvedSymbol_is_undefined(&rs)) {
            node_ptr flat = node_get_type(n) == ARRAY ? Compile_FlattenExpr(st, n, ctx) : n;
            if (flat == n) ResolvedSymbol_throw_error(&rs, mc_env(fsm));
            rewrite(flat, nullptr);
          }
          break;
        }
        default: break;
      }
    }
    if (!done) continue;
    /* Unwind: a built path stands in for a subformula that added nothing;
       an untried disjunct is tried when nothing came out. */
    for (;;) {
      if (pending.empty()) return result;
      Pending p = pending.back();
      pending.pop_back();
      if (p.kind == Pending::FALLBACK) {
        if (result == nullptr) result = p.path;
        continue;
      }
      if (p.kind == Pending::RIGHT) {
        result = conjunction_end(fsm, p.path, p.n, p.lcopy, p.rcopy, p.left, result);
        continue;
      }
      if (p.kind == Pending::DISJUNCT && result != nullptr) continue;
      if (p.kind == Pending::LEFT) {
        /* the left conjunct is explained: the right one next */
        p.kind = Pending::RIGHT;
        p.left = result;
        pending.push_back(p);
        n = cdr(p.n);
        path = p.rcopy;
      } else {
        n = p.n;
        path = p.path;
      }
      ctx = p.ctx;
      result = nullptr;
      break;
    }
  }
}

node_ptr Mc_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context) {
  const int saved = vamor_yylineno;
  node_ptr res = explain_formula(fsm, enc, path, n, context);
  vamor_yylineno = saved;
  return res;
}
