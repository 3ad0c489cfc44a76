// The SMT abstraction engine.
#include "addons/abstraction/drev/absDrev.h"

#include "addons/abstraction/absCommon.h"
#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/qe/drev/drev.h"
#include "addons/qe/drev/drevExistElim.h"
#include "addons/qe/qe.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/cinit/opt.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/Logger.h"
#include "core/node/Set.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/array.h"
#include <vector>
#include "core/utils/utils.h"
#include "core/wff/ExprTime.h"

using abstraction::conj;
using abstraction::exprs;
using abstraction::flat_norm;
using abstraction::normalise;
using abstraction::value;

namespace {

constexpr const char* kSource = "addons/abstraction/drev/drev";
// The layer name is fixed and the destructor looks the layer up by it, so two contexts must not be
// alive at once in the same concrete environment.
constexpr const char* kLayer = "abstraction_drev_alayer";
constexpr uint32_t kTopPosition = 2;

// The text goes through "%s", so a percent sign in it is printed and not read as a format. Silent
// at verbosity 0.
void log_verbose(VamorEnv* env, const char* text) {
  if (opt_verbose_level_gt(value<OptsHandler>(env, ENV_OPTS_HANDLER), 0))
    Logger_log(value<Logger>(env, ENV_LOGGER), "%s", text);
}

/* The working context of one call; torn down on every way out, so that a
   failing solver leaves no working layer behind for the next call. */
class AbsDrevCtx {
 public:
  AbsDrevCtx(VamorEnv* concrete, VamorEnv* abstract, BiMap_ptr preds, NodeList_ptr mirrors)
      : concrete_env(concrete), abstract_env(abstract), predicates(preds) {
    SymbTable* cst = SymbTable_from_env(concrete);
    bdd_enc = value<BddEnc>(concrete, ENV_BDD_ENCODER);
    // The solver encoding belongs to this context and lives only as long as it does. It starts
    // without layers, so the model's own layers are committed first and the working layer follows.
    enc = DrevEnc_create_default(bdd_enc, false);
    Abstraction_commit_class_layers(cst, "Model Class", DrevEnc_as_base_enc(enc));
    SymbLayer* layer = SymbTable_create_layer(cst, kLayer, kTopPosition);
    // In the map the domain holds the predicate over the concrete model and the codomain its
    // abstract variable. The variable is ported because nodes of one environment cannot be used in
    // the other.
    BiMapIter it;
    BI_MAP_FOREACH(predicates, it) {
      node_ptr v = e2e_port_expr(abstract, concrete, BiMap_iter_get_codomain_node(predicates, &it));
      SymbLayer_declare_state_var(layer, v, SymbType_create(concrete, SYMB_TYPE_BOOLEAN, nullptr));
    }
    // The layer is filled before it is committed, so that the encoders see the declared variables.
    // The destructor takes the layer out of the three encoders in the opposite order.
    BaseEnc_commit_layer(value<BaseEnc>(concrete, ENV_BOOL_ENCODER), kLayer);
    BaseEnc_commit_layer(bdd_enc, kLayer);
    BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), kLayer);
    keep = Set_make_empty();
    keep_next = Set_make_empty();
    ExprMgr_ptr em = exprs(concrete);
    for (ListIter_ptr i = NodeList_first_iter(mirrors); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
      node_ptr m = NodeList_elem_at(mirrors, i);
      keep = Set_add_member(keep, m);
      keep_next = Set_add_member(keep_next, m);
      // A mirror may be a single bit of a scalar variable; whether it is an input is then asked of
      // the scalar variable it belongs to.
      node_ptr var = node_get_type(m) == BIT ? BoolEnc_get_scalar_var_from_bit(m) : m;
      // Inputs have no next-state value, so they enter keep_next only in their current form. With
      // mirrors x and an input i and one predicate variable v', keep is {x, i, v'} and keep_next
      // is {x, i, v', next(x), next(v')}.
      if (!SymbTable_is_symbol_input_var(cst, var))
        keep_next = Set_add_member(keep_next, ExprMgr_next(em, m, cst));
    }
    BI_MAP_FOREACH(predicates, it) {
      node_ptr p = BiMap_iter_get_domain_node(predicates, &it);
      node_ptr v = e2e_port_expr(abstract, concrete, BiMap_iter_get_codomain_node(predicates, &it));
      keep = Set_add_member(keep, v);
      keep_next = Set_add_member(keep_next, v);
      keep_next = Set_add_member(keep_next, ExprMgr_next(em, v, cst));
      // The definition ties v' to its predicate. Without it v' would be unconstrained and the
      // result would say nothing about the predicate. The shifted copy does the same for the next
      // state.
      node_ptr def = ExprMgr_iff(em, v, p);
      defs.push_back(def);
      next_defs.push_back(ExprMgr_next(em, def, cst));
    }
  }
  ~AbsDrevCtx() {
    Set_release(keep);
    Set_release(keep_next);
    SymbTable* cst = SymbTable_from_env(concrete_env);
    // Each encoder must let go of the layer before the symbol table removes it, and enc is
    // destroyed last because the first of these steps still uses it.
    BaseEnc_remove_layer(DrevEnc_as_base_enc(enc), kLayer);
    BaseEnc_remove_layer(bdd_enc, kLayer);
    BaseEnc_remove_layer(value<BaseEnc>(concrete_env, ENV_BOOL_ENCODER), kLayer);
    SymbTable_remove_layer(cst, SymbTable_get_layer(cst, kLayer));
    DrevEnc_destroy(enc);
  }
  AbsDrevCtx(const AbsDrevCtx&) = delete;
  AbsDrevCtx& operator=(const AbsDrevCtx&) = delete;

  node_ptr all_defs() const { return conj_all(defs); }
  node_ptr all_next_defs() const { return conj_all(next_defs); }

  /* The variables of `f` that are not kept, finite scalars by their bits. */
  Set_t eliminated(node_ptr f, Set_t kept) const {
    SymbTable* cst = SymbTable_from_env(concrete_env);
    BoolEnc* bool_enc = value<BoolEnc>(concrete_env, ENV_BOOL_ENCODER);
    ExprMgr_ptr em = exprs(concrete_env);
    // Yields the set that the solver has to quantify away. For next(s) with s an enumeration of
    // bits b0 and b1, and next(b0) kept, only next(b1) is added.
    Set_t vars = Qe_get_variables(concrete_env, f);
    Set_t result = Set_make_empty();
    for (Set_Iterator_t i = Set_get_first(vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
      node_ptr v = Set_iter_get_member(i);
      const bool next = node_get_type(v) == NEXT;
      // A NEXT is taken to wrap a single variable, so callers must push next down to the variables
      // beforehand. The type is looked up on the unwrapped variable, and add() puts the NEXT back.
      node_ptr base = next ? car(v) : v;
      SymbType* type = SymbTable_is_symbol_var(cst, base) ? SymbTable_get_var_type(cst, base) : nullptr;
      auto add = [&](node_ptr x) {
        node_ptr member = next ? ExprMgr_next(em, x, cst) : x;
        if (!Set_is_member(kept, member)) result = Set_add_member(result, member);
      };
      // Mirrors may be given as bits, so an enumeration is compared bit by bit; comparing it whole
      // would eliminate bits that should be kept.
      if (type != nullptr && !SymbType_is_boolean(type) && SymbType_is_enum(type)) {
        NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, base);
        for (ListIter_ptr b = NodeList_first_iter(bits); !NodeListIter_is_end(b); b = NodeListIter_next(b))
          add(NodeList_elem_at(bits, b));
        NodeList_destroy(bits);
      } else {
        add(base);
      }
    }
    Set_release(vars);
    return result;
  }

  /* `f` with every non-kept variable eliminated, in the abstract
     environment. */
  node_ptr eliminate(node_ptr f, Set_t kept, QeDrevOptions opts) const {
    // The caller owns the set that eliminated() returns, hence the release after use. The solver's
    // answer is still a concrete expression and is ported only at the end.
    Set_t gone = eliminated(f, kept);
    node_ptr r = exist_elim_to_expr(enc, f, gone, opts);
    Set_release(gone);
    return e2e_port_expr(concrete_env, abstract_env, r);
  }

  VamorEnv* concrete_env;
  VamorEnv* abstract_env;
  BiMap_ptr predicates;
  BddEnc* bdd_enc = nullptr;
  DrevEnc* enc = nullptr;
  Set_t keep = nullptr;
  Set_t keep_next = nullptr;
  std::vector<node_ptr> defs;
  std::vector<node_ptr> next_defs;

 private:
  node_ptr conj_all(const std::vector<node_ptr>& parts) const {
    // Starting from TRUE makes an empty predicate list give TRUE, which adds no constraint.
    node_ptr r = ExprMgr_true(exprs(concrete_env));
    for (node_ptr p : parts) r = ExprMgr_and(exprs(concrete_env), r, p);
    return r;
  }
};

// Expects an expression already ported to the abstract environment, whose encoder builds the BDD.
bdd_handle abstract_bdd(VamorEnv* abstract_env, node_ptr e) {
  return BddEnc_expr_to_bdd(value<BddEnc>(abstract_env, ENV_BDD_ENCODER), e, nullptr);
}

void assert_all(DrevEnc* enc, const std::vector<node_ptr>& parts) {
  for (node_ptr p : parts) DrevEnc_assert_expr(enc, p);
}

}  // namespace

node_ptr Abstraction_Drev_expr_from_expr(QeDrevOptions drev_opts, VamorEnv* concrete_env, VamorEnv* abstract_env,
                                         BiMap_ptr predicates, NodeList_ptr mirrors, node_ptr expr) {
  switch (drev_opts.engine) {
    case QE_DREV_FM:
    case QE_DREV_LW: {
      // The context stays alive through the elimination, which needs its encoder and layer. The
      // result is already in the abstract environment, so it survives the teardown.
      AbsDrevCtx ctx(concrete_env, abstract_env, predicates, mirrors);
      node_ptr e = flat_norm(concrete_env, expr);
      node_ptr d = normalise(concrete_env, ctx.all_defs());
      log_verbose(concrete_env, "Computing abstract expression\n");
      // The conjunction of the expression and the definitions is projected onto the mirrors and
      // predicate variables by eliminating everything else.
      node_ptr result = ctx.eliminate(ExprMgr_and(exprs(concrete_env), e, d), ctx.keep, drev_opts);
      log_verbose(concrete_env, "Computation of abstract expression done\n");
      return result;
    }
    case QE_DREV_ALLSMT: {
      SymbTable* cst = SymbTable_from_env(concrete_env);
      std::pair<int, int>* interval = ExprMgr_get_time_interval(exprs(concrete_env), cst, expr);
      // The returned pair is heap-allocated and belongs to the caller, so its ends are copied out
      // and it is deleted at once.
      const int lo = interval->first;
      const int hi = interval->second;
      delete interval;
      AbsDrevCtx ctx(concrete_env, abstract_env, predicates, mirrors);
      if (expr != nullptr) DrevEnc_assert_expr(ctx.enc, expr);
      assert_all(ctx.enc, ctx.defs);
      int t = lo;
      if (lo != hi) {
        assert_all(ctx.enc, ctx.next_defs);
        t = hi;
      }
      ExprMgr_ptr aem = exprs(abstract_env);
      // With neither mirrors nor predicates there is nothing to project onto, so one solver call
      // decides between the two constants. They are built with the abstract manager and need no
      // porting.
      if (Set_is_empty(ctx.keep)) return DrevEnc_solve(ctx.enc) == 1 ? ExprMgr_true(aem) : ExprMgr_false(aem);
      // over both steps when the expression speaks of the next state
      Set_t kept = t == -1 ? ctx.keep_next : ctx.keep;
      node_ptr models = Qe_Drev_project_models(ctx.enc, kept);
      return e2e_port_expr(concrete_env, abstract_env, DrevEnc_simplify_expr(ctx.enc, models));
    }
    default:
      Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_Drev_expr_from_expr");
  }
}

BddFsm* Abstraction_Drev_overapprox_bddfsm_from_sexpfsm(QeDrevOptions drev_opts, VamorEnv* concrete_env,
                                                        VamorEnv* abstract_env, BiMap_ptr predicates,
                                                        NodeList_ptr mirrors, SexpFsm* sexp_fsm) {
  // Checked up front because the branch below only tells "allsmt" from the rest; an unknown engine
  // would otherwise be treated as an elimination engine.
  if (drev_opts.engine != QE_DREV_FM && drev_opts.engine != QE_DREV_LW && drev_opts.engine != QE_DREV_ALLSMT)
    Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_Drev_overapprox_bddfsm_from_sexpfsm");
  // Declared outside the block so that the working context is gone before the abstract machine is
  // built, while both BDDs, which belong to the abstract encoder, remain.
  bdd_handle init = nullptr;
  bdd_handle trans = nullptr;
  {
    AbsDrevCtx ctx(concrete_env, abstract_env, predicates, mirrors);
    SymbTable* cst = SymbTable_from_env(concrete_env);
    ExprMgr_ptr em = exprs(concrete_env);
    if (drev_opts.engine != QE_DREV_ALLSMT) {
      node_ptr i = flat_norm(concrete_env, SexpFsm_get_init(sexp_fsm));
      node_ptr input = flat_norm(concrete_env, SexpFsm_get_input(sexp_fsm));
      node_ptr tr = flat_norm(concrete_env, SexpFsm_get_trans(sexp_fsm));
      node_ptr invar = flat_norm(concrete_env, SexpFsm_get_invar(sexp_fsm));
      // A machine without an invariant has a null one, and next is not applied to null.
      node_ptr next_invar = invar == nullptr ? nullptr : normalise(concrete_env, ExprMgr_next(em, invar, cst));
      node_ptr d = normalise(concrete_env, ctx.all_defs());
      node_ptr d_next = normalise(concrete_env, ctx.all_next_defs());

      log_verbose(concrete_env, "Computing abstract INIT\n");
      // Abstract INIT is init and invar and the definitions, with everything outside keep
      // eliminated. No next-state definitions are needed, because INIT speaks of a single state.
      init = abstract_bdd(abstract_env, ctx.eliminate(conj(concrete_env, conj(concrete_env, i, invar), d), ctx.keep,
                                                      drev_opts));
      log_verbose(concrete_env, "Computation of abstract INIT done\n");

      log_verbose(concrete_env, "Computing abstract TRANS\n");
      node_ptr f = tr;
      // TRANS links two states, so the invariant and the definitions are added for both of them,
      // together with the input constraint. Leaving out the next copies would leave next(v')
      // unrelated to its predicate.
      for (node_ptr part : {invar, d, next_invar, d_next, input}) f = conj(concrete_env, f, part);
      // A null formula stands for no constraint.
      if (f == nullptr) f = ExprMgr_true(em);
      // eliminated() recognises only a NEXT that sits directly on a variable, so next(a & b) must
      // become next(a) & next(b) first.
      f = ExprMgr_move_next_to_leaves(em, cst, f);
      trans = abstract_bdd(abstract_env, ctx.eliminate(f, ctx.keep_next, drev_opts));
      log_verbose(concrete_env, "Computation of abstract TRANS done\n");
    } else {
      node_ptr invar = SexpFsm_get_invar(sexp_fsm);
      // The definitions and the invariant hold for both queries, so they are asserted once, below
      // the backtrack points, and survive both pops.
      assert_all(ctx.enc, ctx.defs);
      if (invar != nullptr) DrevEnc_assert_expr(ctx.enc, invar);

      // The cube timer is shared, so it is reset before each enumeration; the snapshot taken
      // afterwards then covers that enumeration alone.
      Mtimer_reset(concrete_env, QE_DREV_CUBES_TIMER);
      DrevEnc_push_backtrack_point(ctx.enc);
      if (node_ptr i = SexpFsm_get_init(sexp_fsm)) DrevEnc_assert_expr(ctx.enc, i);
      init = abstract_bdd(abstract_env,
                          e2e_port_expr(concrete_env, abstract_env, Qe_Drev_project_models(ctx.enc, ctx.keep)));
      // Drops the INIT assertion; if it stayed, TRANS would only describe steps leaving initial
      // states.
      DrevEnc_pop_backtrack_point(ctx.enc);
      MtimerList_add_snapshot(concrete_env, QE_DREV_CUBES_TIMER, ABSTRACTION_DREV_INIT_CUBES);

      Mtimer_reset(concrete_env, QE_DREV_CUBES_TIMER);
      DrevEnc_push_backtrack_point(ctx.enc);
      // The next-state definitions are asserted inside this backtrack point, since only the
      // transition query needs them.
      assert_all(ctx.enc, ctx.next_defs);
      if (node_ptr input = SexpFsm_get_input(sexp_fsm)) DrevEnc_assert_expr(ctx.enc, input);
      if (invar != nullptr) DrevEnc_assert_expr(ctx.enc, ExprMgr_next(em, invar, cst));
      if (node_ptr tr = SexpFsm_get_trans(sexp_fsm)) DrevEnc_assert_expr(ctx.enc, tr);
      trans = abstract_bdd(abstract_env,
                           e2e_port_expr(concrete_env, abstract_env, Qe_Drev_project_models(ctx.enc, ctx.keep_next)));
      DrevEnc_pop_backtrack_point(ctx.enc);
      MtimerList_add_snapshot(concrete_env, QE_DREV_CUBES_TIMER, ABSTRACTION_DREV_TRANS_CUBES);
    }
  }
  return abstraction::abstract_fsm(abstract_env, init, trans);
}
