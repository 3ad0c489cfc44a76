// The property-level checks over the BMC engines: the property's BE
// machine, its formula booleanized (and for LTL negated) in negation normal
// form, verdict lines naming the property, and counterexamples registered
// with the trace manager and stored in the property.
#include <algorithm>

#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcCheck.h"
#include "core/utils/ErrorMgr.h"
#include "core/bmc/bmcRun.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcTrace.h"
#include "core/bmc/bmc.h"
#include "core/bmc/sbmcBmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/bmcDump.h"
#include "core/cinit/opt.h"
#include "core/compile/compileBool.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/wff/wffRewrite.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/exprWff.h"

namespace {

BoolSexpFsm* bool_fsm_of(VamorEnv* env, Prop* prop) {
  BoolSexpFsm* f = Prop_get_bool_sexp_fsm(prop);
  return f != nullptr ? f : static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM));
}

}  // namespace

/* The property's expression booleanized, through the BDD encoder when
   there is one. */
static node_ptr booleanize(VamorEnv* env, Prop* prop, BeEnc* enc) {
  BoolEncClient* benc = VamorEnv_has_value(env, ENV_BDD_ENCODER)
                            ? static_cast<BoolEncClient*>(static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER)))
                            : static_cast<BoolEncClient*>(enc);
  return Compile_expr2bexpr(benc, Prop_get_expr_core(prop));
}

node_ptr booleanize_property(VamorEnv* env, Prop* prop, BeFsm* fsm) { return booleanize(env, prop, fsm->encoder); }

namespace {

/* While an invariant is checked over the monitors of its rewriting, the
   verdict lines and the trace's symbols are those of the property the user
   gave (the rewritten one names the monitor variables). */
const char kShownProperty[] = "ebmcshownprop";

Prop* shown_property(VamorEnv* env, Prop* prop) {
  if (!VamorEnv_has_value(env, kShownProperty)) return prop;
  auto* pair = static_cast<std::pair<Prop*, Prop*>*>(VamorEnv_get_value(env, kShownProperty));
  return pair->first == prop ? pair->second : prop;
}

/* One property check: the machine, the report and the status written back
   on every way out. */
class PropCheck {
 public:
  PropCheck(VamorEnv* env, Prop* prop, bool invariant) : env_(env), prop_(prop) {
    fsm = Prop_get_be_fsm_for_check(env, prop);
    report.env = env;
    Prop* shown = shown_property(env, prop);
    report.prop_index = Prop_get_index(shown);
    report.print_property = [env, shown, invariant](FILE* f) {
      OStream* o = OStream_create(f);
      OStream_printf(o, invariant ? "invariant " : "specification ");
      Prop_print(shown, o, get_prop_print_method(bmc_opts(env)));
      if (!invariant) OStream_printf(o, " ");
      OStream_destroy_safe(o);
    };
    report.counterexample = [env, prop, shown](SatSolver_ptr s, BeEnc* enc, int k, const char* desc) {
      if (TraceMgr_from_env(env) == nullptr) return; /* a program without traces */
      BoolSexpFsm* bf = bool_fsm_of(env, shown);
      NodeList_ptr symbols = bf != nullptr ? SexpFsm_get_symbols_list(bf) : nullptr;
      Trace_ptr t = Bmc_Utils_generate_and_print_cntexample(enc, TraceMgr_from_env(env), s, nullptr, k, desc, symbols);
      Prop_set_trace(prop, Trace_get_id(t));
    };
  }
  ~PropCheck() {
    if (report.verdict == BMC_VERDICT_TRUE) Prop_set_status(prop_, Prop_True);
    if (report.verdict == BMC_VERDICT_FALSE) Prop_set_status(prop_, Prop_False);
  }
  PropCheck(const PropCheck&) = delete;
  PropCheck& operator=(const PropCheck&) = delete;

  /* The property's expression booleanized (through the BDD encoder when
     there is one). */
  node_ptr booleanized() const { return booleanize(env_, prop_, fsm->encoder); }
  /* ... in negation normal form, and negated for LTL. A path of the
     negation must also respect the model's compassion constraints (p, q),
     which the machine's loop conditions know nothing of: each one is
     conjoined as F G !p | G F q (as SBMC conjoins justice), so that a
     counterexample is a path that the BDD engine counts as fair, and a
     path that only an unfair loop makes is not reported. (Neither side
     holds on a path without a loop, so a model with compassion gets
     lasso counterexamples only.) */
  node_ptr formula(bool negate) const {
    NodeMgr_ptr nodes = NodeMgr_get(env_);
    node_ptr e = booleanized();
    if (negate) {
      e = Wff_make_not(nodes, e);
      BoolSexpFsm* bf = bool_fsm_of(env_, prop_);
      for (node_ptr l = bf != nullptr ? SexpFsm_get_compassion(bf) : nullptr; l != nullptr; l = cdr(l)) {
        node_ptr finitely_p = Wff_make_eventually(nodes, Wff_make_globally(nodes, Wff_make_not(nodes, car(car(l)))));
        node_ptr infinitely_q = Wff_make_globally(nodes, Wff_make_eventually(nodes, cdr(car(l))));
        e = Wff_make_and(nodes, e, Wff_make_or(nodes, finitely_p, infinitely_q));
      }
    }
    return Wff_to_nnf(env_, e);
  }
  std::vector<be_ptr> uniqueness() const { return Bmc_uniqueness_vars(fsm->encoder, bool_fsm_of(env_, prop_)); }

  BeFsm* fsm = nullptr;
  BmcReport report;

 private:
  VamorEnv* env_;
  Prop* prop_;
};

}  // namespace

std::vector<be_ptr> Bmc_uniqueness_vars(BeEnc* enc, BoolSexpFsm* bool_fsm) {
  if (bool_fsm == nullptr) return Bmc_uniqueness_vars_of_encoder(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  BoolEnc* benc = BoolEncClient_get_bool_enc(enc);
  std::vector<be_ptr> r;
  NodeList_ptr vars = SexpFsm_get_vars_list(bool_fsm);
  ListIter_ptr it;
  NODE_LIST_FOREACH(vars, it) {
    node_ptr v = NodeList_elem_at(vars, it);
    if (!SymbTable_is_symbol_state_var(st, v)) continue;
    if (SymbTable_is_symbol_bool_var(st, v)) {
      r.push_back(BeEnc_name_to_var(enc, v));
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(benc, v);
    ListIter_ptr b;
    NODE_LIST_FOREACH(bits, b) r.push_back(BeEnc_name_to_var(enc, NodeList_elem_at(bits, b)));
    NodeList_destroy(bits); /* a new list */
  }
  return r;
}

int Bmc_GenSolveLtl(VamorEnv* env, Prop* prop, int k, int l, bool grow, bool solve, int dump_type,
                    const char* dump_template) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_ltl_needs_monitors(env, prop))
    return Bmc_check_ltl_over_monitors(
        env, prop, [&](Prop* p) { return Bmc_GenSolveLtl(env, p, k, l, grow, solve, dump_type, dump_template); });
  PropCheck c(env, prop, false);
  return Bmc_ltl_run(c.report, c.fsm, c.formula(true), k, l, grow, solve, dump_type, dump_template);
}

int Bmc_GenSolveLtlInc(VamorEnv* env, Prop* prop, int k, int l, bool grow) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_ltl_needs_monitors(env, prop))
    return Bmc_check_ltl_over_monitors(env, prop, [&](Prop* p) { return Bmc_GenSolveLtlInc(env, p, k, l, grow); });
  PropCheck c(env, prop, false);
  return Bmc_ltl_run_inc(c.report, c.fsm, c.formula(true), k, l, grow);
}

int Bmc_check_psl_property(VamorEnv* env, Prop* prop, bool dump, bool incremental, bool single_problem, int k, int l) {
  if (!Prop_is_psl_ltl(prop)) {
    bmc_err(env, "BMC can be used only with Psl/ltl properties.\n");
    return 1;
  }
  if (incremental) return Bmc_GenSolveLtlInc(env, prop, k, l, !single_problem);
  return Bmc_GenSolveLtl(env, prop, k, l, !single_problem, true, dump ? 1 : 0, Bmc_get_dimacs_filename(bmc_opts(env)));
}

int Bmc_GenSolveInvar(VamorEnv* env, Prop* prop, bool solve, int dump_type, const char* dump_template) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_invar_needs_monitors(env, prop))
    return Bmc_check_invar_over_monitors(
        env, prop, [&](Prop* p) { return Bmc_GenSolveInvar(env, p, solve, dump_type, dump_template); });
  PropCheck c(env, prop, true);
  const int res = Bmc_invar_run_classic(c.report, c.fsm, c.formula(false), solve, dump_type, dump_template);
  return res == BMC_INVAR_NO_SOLVER || res == BMC_INVAR_NOT_WRITTEN ? 1 : 0;
}

int Bmc_GenSolveInvar_EenSorensson(VamorEnv* env, Prop* prop, int max_k, int dump_type, const char* dump_template,
                                   bool extra_step) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_invar_needs_monitors(env, prop))
    return Bmc_check_invar_over_monitors(env, prop, [&](Prop* p) {
      return Bmc_GenSolveInvar_EenSorensson(env, p, max_k, dump_type, dump_template, extra_step);
    });
  PropCheck c(env, prop, true);
  return Bmc_invar_run_een_sorensson(c.report, c.fsm, c.formula(false), c.uniqueness(), max_k, dump_type,
                                     dump_template, extra_step, true) == BMC_INVAR_NO_SOLVER
             ? 1
             : 0;
}

int Bmc_GenSolveInvarZigzag(VamorEnv* env, Prop* prop, int max_k) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_invar_needs_monitors(env, prop))
    return Bmc_check_invar_over_monitors(env, prop, [&](Prop* p) { return Bmc_GenSolveInvarZigzag(env, p, max_k); });
  PropCheck c(env, prop, true);
  return Bmc_invar_run_zigzag(c.report, c.fsm, c.formula(false), c.uniqueness(), max_k);
}

int Bmc_GenSolveInvarFalsification(VamorEnv* env, Prop* prop, int max_k, int step) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_invar_needs_monitors(env, prop))
    return Bmc_check_invar_over_monitors(
        env, prop, [&](Prop* p) { return Bmc_GenSolveInvarFalsification(env, p, max_k, step); });
  PropCheck c(env, prop, true);
  return Bmc_invar_run_falsification(c.report, c.fsm, c.formula(false), max_k, step);
}

int Bmc_GenSolveInvarDual(VamorEnv* env, Prop* prop, int max_k, int closure_strategy) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_invar_needs_monitors(env, prop))
    return Bmc_check_invar_over_monitors(
        env, prop, [&](Prop* p) { return Bmc_GenSolveInvarDual(env, p, max_k, closure_strategy); });
  PropCheck c(env, prop, true);
  return Bmc_invar_run_dual(c.report, c.fsm, c.formula(false), c.uniqueness(), max_k, closure_strategy);
}

node_ptr sbmc_make_boolean_formula(VamorEnv* env, Prop* prop) {
  NodeMgr_ptr nodes = NodeMgr_get(env);
  BeFsm* fsm = Prop_get_be_fsm_for_check(env, prop);
  node_ptr f = Wff_make_not(nodes, booleanize(env, prop, fsm->encoder));
  BoolSexpFsm* bf = bool_fsm_of(env, prop);
  if (bf != nullptr) {
    node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(bf));
    for (node_ptr l = justice; l != nullptr; l = cdr(l))
      f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(l))));
    NodeMgr_free_list(nodes, justice);
    if (SexpFsm_get_compassion(bf) != nullptr)
      ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                              "%s:%d: Compassion not handled", "core/bmc/bmcProp", __LINE__);
  }
  return Wff_to_nnf(env, f);
}

int Sbmc_zigzag_incr(VamorEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_ltl_needs_monitors(env, prop))
    return Bmc_check_ltl_over_monitors(
        env, prop, [&](Prop* p) { return Sbmc_zigzag_incr(env, p, max_k, virtual_unrolling, completeness); });
  PropCheck c(env, prop, false);
  node_ptr wff = sbmc_make_boolean_formula(env, prop);
  c.report.counterexample = [env, prop, &c](SatSolver_ptr s, BeEnc* enc, int k, const char* desc) {
    if (TraceMgr_from_env(env) == nullptr) return; /* a program without traces */
    BoolSexpFsm* bf = bool_fsm_of(env, shown_property(env, prop));
    NodeList_ptr symbols = bf != nullptr ? SexpFsm_get_symbols_list(bf) : nullptr;
    Trace_ptr t = sbmc_create_counterexample(enc, TraceMgr_from_env(env), s, c.report.loop_var, k, desc, symbols);
    Prop_set_trace(prop, Trace_get_id(t));
  };
  std::vector<node_ptr> trans_vars;
  for (be_ptr v : c.uniqueness()) {
    node_ptr name = BeEnc_var_to_name(c.fsm->encoder, v);
    if (std::find(trans_vars.begin(), trans_vars.end(), name) == trans_vars.end()) trans_vars.push_back(name);
  }
  return Sbmc_zigzag_run(c.report, c.fsm, wff, trans_vars, max_k, virtual_unrolling, completeness);
}

int Sbmc_gen_solve_ltl(VamorEnv* env, Prop* prop, int k, int l, bool all_bounds, bool must_solve, int dump_type,
                       const char* dump_template) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (Bmc_ltl_needs_monitors(env, prop))
    return Bmc_check_ltl_over_monitors(env, prop, [&](Prop* p) {
      return Sbmc_gen_solve_ltl(env, p, k, l, all_bounds, must_solve, dump_type, dump_template);
    });
  PropCheck c(env, prop, false);
  node_ptr wff = sbmc_make_boolean_formula(env, prop);
  c.report.counterexample = [env, prop, l, &c](SatSolver_ptr s, BeEnc* enc, int k, const char* desc) {
    if (TraceMgr_from_env(env) == nullptr) return; /* a program without traces */
    BoolSexpFsm* bf = bool_fsm_of(env, shown_property(env, prop));
    NodeList_ptr symbols = bf != nullptr ? SexpFsm_get_symbols_list(bf) : nullptr;
    const int loop = Sbmc_loop_of_model(enc, s, c.report.loop_var, k, Bmc_Utils_RelLoop2AbsLoop(l, k));
    Trace_ptr t = Sbmc_create_counterexample_at(enc, TraceMgr_from_env(env), s, loop, k, desc, symbols);
    Prop_set_trace(prop, Trace_get_id(t));
  };
  return Sbmc_ltl_run(c.report, c.fsm, wff, k, l, all_bounds, must_solve, dump_type, dump_template);
}

int Sbmc_check_psl_property(VamorEnv* env, Prop* prop, bool dump, bool incremental, bool completeness,
                            bool virtual_unrolling, bool single_problem, int k, int l) {
  if (!Prop_is_psl_ltl(prop)) {
    bmc_err(env, "SBMC can be used only with Psl/ltl properies.\n");
    return 1;
  }
  /* incrementally the ordinary BMC check runs; a completeness check asked
     for can only be made by the zig-zag engine, which then runs instead */
  if (incremental && completeness) return Sbmc_zigzag_incr(env, prop, k, virtual_unrolling, true);
  if (incremental) return Bmc_GenSolveLtlInc(env, prop, k, l, !single_problem);
  return Sbmc_gen_solve_ltl(env, prop, k, l, !single_problem, true, dump ? 1 : 0,
                            Bmc_get_dimacs_filename(bmc_opts(env))) != 0
             ? 1
             : 0;
}

namespace {

/* Runs `engine` on the rewriting of the property over delayed monitors
   (next(m) <-> f, read as X m in LTL and as m in an invariant): they keep
   every state's successors, so the bounded engines' finite paths stay
   prefixes of the model's paths. Verdict lines, dump names and the trace are
   those of `shown_as` (the property itself, or the PSL property `prop`
   stands for); the verdict is copied back however the check ends. */
int check_over_monitors(VamorEnv* env, Prop* prop, Prop* shown_as, const char* needs_encoding,
                        const std::function<int(Prop*)>& engine) {
  BddEnc* bdd = bmc_bdd_encoder(env);
  if (bdd == nullptr) {
    bmc_err(env, needs_encoding);
    return 1;
  }
  Prop_get_be_fsm_for_check(env, prop);
  PropRewriterScope rw(Prop_Rewriter_create(prop, WFF_REWRITE_METHOD_DEADLOCK_FREE, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                            PROP_REWRITER_BE_FSM, bdd));
  struct Shown {
    VamorEnv* env;
    std::pair<Prop*, Prop*> shown;
    ~Shown() { VamorEnv_remove_value(env, kShownProperty); }
  } shown{env, {Prop_Rewriter_rewrite(rw.get()), shown_as}};
  VamorEnv_set_value(env, kShownProperty, &shown.shown);
  return engine(shown.shown.first);
}

bool over_inputs_or_next(VamorEnv* env, Prop* prop, Prop_Type type) {
  SymbTable* st = SymbTable_from_env(env);
  return st != nullptr && Prop_get_type(prop) == type && Prop_has_input_or_next_vars(st, prop);
}

/* A PSL property in the LTL subset is checked as the LTL formula it stands
   for; it reads inputs or next-state variables when that formula does. */
bool psl_over_inputs_or_next(VamorEnv* env, Prop* prop) {
  SymbTable* st = SymbTable_from_env(env);
  return st != nullptr && Prop_get_type(prop) == Prop_Psl && Prop_is_psl_ltl(prop) &&
         Prop_core_has_input_or_next_vars(st, prop);
}

/* The LTL property a PSL property stands for, on the machines the PSL
   property is checked on (its cone when there is one). */
Prop* psl_as_ltl(VamorEnv* env, Prop* psl) {
  Prop_get_be_fsm_for_check(env, psl);
  Prop* ltl = Prop_create_like(env, psl, Prop_get_expr_core(psl), Prop_Ltl);
  Prop_set_index(ltl, Prop_get_index(psl));
  Prop_set_name(ltl, Prop_get_name(psl));
  Prop_set_cone(ltl, Set_copy(Prop_get_cone(psl)));
  return ltl;
}

}  // namespace

bool Bmc_ltl_needs_monitors(VamorEnv* env, Prop* prop) {
  return over_inputs_or_next(env, prop, Prop_Ltl) || psl_over_inputs_or_next(env, prop);
}
bool Bmc_invar_needs_monitors(VamorEnv* env, Prop* prop) { return over_inputs_or_next(env, prop, Prop_Invar); }

int Bmc_check_ltl_over_monitors(VamorEnv* env, Prop* prop, const std::function<int(Prop*)>& engine) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const char* needs_encoding =
      "An LTL property over input or next-state variables needs the variables encoded (encode_variables).\n";
  if (Prop_get_type(prop) != Prop_Psl) return check_over_monitors(env, prop, prop, needs_encoding, engine);
  /* the LTL formula goes over the monitors; the lines and the trace are the
     PSL property's own, and so is the verdict, however the check ends */
  struct StandIn {
    Prop* psl;
    Prop* ltl;
    ~StandIn() {
      Prop_set_trace(psl, Prop_get_trace(ltl));
      Prop_set_status(psl, Prop_get_status(ltl));
      Prop_destroy(ltl);
    }
  } stand_in{prop, psl_as_ltl(env, prop)};
  return check_over_monitors(env, stand_in.ltl, prop, needs_encoding, engine);
}

int Bmc_check_invar_over_monitors(VamorEnv* env, Prop* prop, const std::function<int(Prop*)>& engine) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  return check_over_monitors(
      env, prop, prop, "An invariant over input or next-state variables needs the variables encoded (encode_variables).\n",
      engine);
}

namespace {

/* A silent report: counterexamples become an unregistered trace in `trace`. */
BmcReport quiet_report(VamorEnv* env, BoolSexpFsm* bool_fsm, Trace** trace) {
  BmcReport r;
  r.env = env;
  r.counterexample = [bool_fsm, trace](SatSolver_ptr s, BeEnc* enc, int k, const char* desc) {
    if (trace == nullptr) return;
    NodeList_ptr symbols = bool_fsm != nullptr ? SexpFsm_get_symbols_list(bool_fsm) : nullptr;
    *trace = Bmc_Utils_generate_cntexample_from_solver(enc, s, nullptr, k, desc, symbols);
  };
  return r;
}

}  // namespace

int Bmc_een_sorensson_check(VamorEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, node_ptr invariant, int max_k,
                            bool extra_step, Trace** trace) {
  BmcReport r = quiet_report(env, bool_fsm, trace);
  return Bmc_invar_run_een_sorensson(r, fsm, invariant, Bmc_uniqueness_vars(fsm->encoder, bool_fsm), max_k, 0,
                                     nullptr, extra_step, false);
}

int Bmc_GenSolveInvar_check(VamorEnv* env, BeFsm* fsm, BoolSexpFsm* bool_fsm, node_ptr invariant, Trace** trace) {
  BmcReport r = quiet_report(env, bool_fsm, trace);
  return Bmc_invar_classic_check(r, fsm, invariant);
}
