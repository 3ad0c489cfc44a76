// The discrete process of one hybrid process. A named process alternates
// discrete steps (its transition relation, no time passes: delta = 0) and
// timed steps (its event is `timed`: delta >= 0, the continuous variables
// move by the discretised flows, the other state variables keep their
// values, and an urgent state lets no time pass). The main process keeps its
// constraints and, with one shared clock, drives that clock.
#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/korlix/hrc/KorlixHrcFlattener.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixHyb2Disc.h"
#include "addons/korlix/translate/korlixTranslateUtils.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/Pair.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "KorlixHyb2Disc";

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

// Null and TRUE both mean that no constraint was given. FALSE is a real constraint, so a section
// that is FALSE still gets copied or rejected by the callers.
bool holds_trivially(node_ptr e) { return e == nullptr || node_get_type(e) == TRUE; }

/* Builds the constraints of one process in the destination. */
class ProcessBuilder {
 public:
  // The builder only borrows its arguments. What it reads through ha_ and process_ belongs to the
  // source environment, while em_ and nodes_ build nodes in the destination, so an expression has
  // to pass through copy() or e2e_port_expr before it is combined with others.
  ProcessBuilder(KorlixHyb2Disc* self, KorlixHybridProcess* process)
      : self_(self),
        process_(process),
        ha_(KorlixHybridProcess_get_automaton(process)),
        src_(self->src_env),
        dst_(self->dst_env),
        src_st_(SymbTable_from_env(src_)),
        dst_st_(SymbTable_from_env(dst_)),
        em_(expr_mgr(dst_)),
        nodes_(NodeMgr_get(dst_)),
        opts_(KorlixHyb2Disc_get_untime_options(self)) {}

  // An absent section becomes TRUE, which is neutral in the conjunctions built below. This default
  // does not suit the urgent condition, where null means that no state is urgent: named()
  // therefore tests it for null before copying, because TRUE would make every state urgent.
  node_ptr copy(node_ptr e) {
    if (e == nullptr) return ExprMgr_true(em_);
    return e2e_port_expr(src_, dst_, e);
  }

  /* The init and plain assignments as hierarchy assignments; next
     assignments too when `keep_next` is set (else they are returned as
     constraints through `next_constraints`). */
  node_ptr assignments(bool keep_next, node_ptr* next_constraints) {
    node_ptr list = nullptr;
    // Assignments a, b and c grow the list as a, then AND(a, b), then AND(AND(a, b), c). Without
    // any assignment it stays null, not TRUE.
    auto add = [&](node_ptr a) { list = list == nullptr ? a : NodeMgr_find_node(nodes_, AND, list, a); };
    auto each = [&](int kind, auto fun) {
      // The kind selects which assignments are visited. Both halves of a pair are ported here, so
      // the callbacks handle destination nodes only.
      for (OlistIter i = KorlixSymbolicHAAssignIter_get_first(ha_, kind); !OlistIter_is_end(i); i = OlistIter_next(i)) {
        auto* p = static_cast<Pair*>(OlistIter_element(i));
        fun(copy(static_cast<node_ptr>(Pair_get_first(p))), copy(static_cast<node_ptr>(Pair_get_second(p))));
      }
    };
    // Kind 1 holds the initial values: x starting at 0 becomes EQDEF(SMALLINIT(x), 0).
    each(1, [&](node_ptr x, node_ptr e) {
      add(NodeMgr_find_node(nodes_, EQDEF, NodeMgr_find_node(nodes_, SMALLINIT, x, nullptr), e));
    });
    each(2, [&](node_ptr x, node_ptr e) { add(NodeMgr_find_node(nodes_, EQDEF, x, e)); });
    // Kind 4 holds the next values. In a named process they may bind on discrete steps only, since
    // a timed step has its own rule for x, so they leave as constraints for named() to guard. The
    // main process keeps them as assignments. The out parameter is touched only when keep_next is
    // false, which lets main_node pass null.
    each(4, [&](node_ptr x, node_ptr e) {
      if (keep_next) add(NodeMgr_find_node(nodes_, EQDEF, NodeMgr_find_node(nodes_, NEXT, x, nullptr), e));
      else *next_constraints = ExprMgr_and(em_, *next_constraints, ExprMgr_equal(em_, ExprMgr_next(em_, x, dst_st_), e,
                                                                                nullptr));
    });
    // The hierarchy takes a list of entries. This is a single entry with a null head and the
    // assignments as its tail, and it is present even when there are none.
    return NodeMgr_cons(nodes_, NodeMgr_cons(nodes_, nullptr, list), nullptr);
  }

  /* next(x) = x for every non-continuous state variable (or array of state
     variables) of the process. */
  node_ptr frame_of_discrete_vars() {
    KorlixSymbTableView view(dst_st_);
    node_ptr frame = ExprMgr_true(em_);
    Set_t vars = KorlixNetworkProcess_get_vars(process_);
    for (Set_Iterator_t i = Set_get_first(vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
      node_ptr x = Set_iter_get_member(i);
      node_ptr first = x;
      // An array is judged by its first element but framed as a whole, with one constraint on x. A
      // symbol that is neither an array nor a state variable is skipped.
      if (SymbTable_is_symbol_variable_array(src_st_, x)) first = SymbTable_get_variable_array_first_element(src_st_, x);
      else if (!SymbTable_is_symbol_state_var(src_st_, x)) continue;
      // This drops arrays that yield no first element or whose elements are not state variables,
      // because only a state variable has a next value to constrain.
      if (first == nullptr || !SymbTable_is_symbol_state_var(src_st_, first)) continue;
      // Continuous variables must stay out of the frame: next(x) = x on a timed step would
      // contradict a flow that moves x.
      if (SymbType_is_continuous(SymbTable_get_var_type(src_st_, first))) continue;
      // The types are looked up under the source name, whereas the constraint is built on the
      // ported one.
      frame = ExprMgr_and(em_, frame, kor_lix_utils_create_fc_in_context(dst_, copy(x), nullptr, false, view));
    }
    return frame;
  }

  /* The continuous variables the flows move: declared variables only (the
     elements of a continuous array are variables of their own). */
  Set_t continuous_vars() {
    // The caller owns the returned set, whose members are still source symbols.
    Set_t result = Set_make_empty();
    Set_t vars = KorlixNetworkProcess_get_vars(process_);
    for (Set_Iterator_t i = Set_get_first(vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
      node_ptr v = Set_iter_get_member(i);
      // The variable test comes first so that the type is requested only for symbols that are
      // declared variables.
      if (SymbTable_is_symbol_var(src_st_, v) && SymbType_is_continuous(SymbTable_get_var_type(src_st_, v)))
        result = Set_add_member(result, v);
    }
    return result;
  }

  // The assignments already have the list shape made by assignments() and are stored unchanged;
  // the three constraints go through the conversion for stored expressions.
  void store(FlatHierarchy* h, node_ptr init, node_ptr invar, node_ptr trans, node_ptr assign) {
    FlatHierarchy_set_init(h, kor_lix_translate_utils_stored(dst_, init));
    FlatHierarchy_set_invar(h, kor_lix_translate_utils_stored(dst_, invar));
    FlatHierarchy_set_trans(h, kor_lix_translate_utils_stored(dst_, trans));
    FlatHierarchy_set_assign(h, assign);
  }

  void named(FlatHierarchy* h, node_ptr p) {
    const bool tv = kor_lix_hyb2disc_has_time_var(self_);
    const bool local = KorlixUntimeOpts_get_time_mode(opts_) == 2;
    node_ptr delta = kor_lix_utils_get_delta_name(dst_, p);
    // This one condition serves three purposes: it pins discrete steps, it triggers the rule that
    // continuous variables stay still, and it is what an urgent state imposes on a timed step.
    node_ptr zero_delta = ExprMgr_equal(em_, delta, ExprMgr_number(em_, 0), nullptr);
    // With a time variable, the clock of the process starts at 0; otherwise the term is TRUE and
    // vanishes from the initial condition.
    node_ptr c0 = tv ? ExprMgr_equal(em_, kor_lix_utils_get_time_name(dst_, p), ExprMgr_number(em_, 0), nullptr)
                     : ExprMgr_true(em_);
    node_ptr init = ExprMgr_and(em_, copy(KorlixSymbolicHA_get_init(ha_)), c0);
    node_ptr invar = copy(KorlixSymbolicHA_get_invar(ha_));
    node_ptr next_constraints = ExprMgr_true(em_);
    // This has to precede the building of the discrete step, which reads the next constraints
    // filled in here.
    node_ptr assign = assignments(false, &next_constraints);
    node_ptr discrete = ExprMgr_and(em_, ExprMgr_and(em_, copy(KorlixSymbolicHA_get_trans(ha_)), next_constraints),
                                    zero_delta);

    OwnedSet cont(continuous_vars());  // a flow the translation refuses unwinds past here
    node_ptr src_name = KorlixNetworkProcess_get_name(process_);
    // The delta is passed under two names: the source one is for the handler that analyses the
    // flows, the destination one for the relations it produces.
    node_ptr flows = kor_lix_hyb2disc_discretize_flows(self_, process_, cont.get(),
                                                       kor_lix_utils_get_delta_name(src_, src_name), delta);
    // A timed step of length 0 keeps every continuous variable. The
    // discretised flows say so only under their own mode conditions; in a
    // state that satisfies none of them (a mode without a flow, a process
    // without any), an elapse of no time would otherwise let the variables
    // jump, in an urgent mode too.
    node_ptr still = ExprMgr_true(em_);
    for (Set_Iterator_t i = Set_get_first(cont.get()); !Set_iter_is_end(i); i = Set_iter_next(i)) {
      node_ptr x = copy(Set_iter_get_member(i));
      still = ExprMgr_and(em_, still, ExprMgr_equal(em_, ExprMgr_next(em_, x, dst_st_), x, nullptr));
    }
    cont.reset(Set_make_empty());
    node_ptr urgent = KorlixSymbolicHA_get_urgent(ha_);
    node_ptr timed_step = ExprMgr_and(em_, flows, ExprMgr_implies(em_, zero_delta, still));
    // Together with the previous conjunct, this freezes an urgent state on a timed step: urgent
    // forces delta = 0, and delta = 0 forces next(x) = x for each continuous x.
    if (urgent != nullptr) timed_step = ExprMgr_and(em_, timed_step, ExprMgr_implies(em_, copy(urgent), zero_delta));
    // Discrete steps fix delta at 0, so with this bound delta is non-negative on both kinds of
    // step.
    timed_step = ExprMgr_and(em_, timed_step, ExprMgr_ge(em_, delta, ExprMgr_number(em_, 0), dst_st_));
    timed_step = ExprMgr_and(em_, timed_step, frame_of_discrete_vars());

    node_ptr justice = KorlixSymbolicHA_get_justice(ha_);
    // The hierarchy expects a list of justice conditions, so the single expression is wrapped in a
    // list of one.
    if (!holds_trivially(justice)) FlatHierarchy_set_justice(h, NodeMgr_cons(nodes_, copy(justice), nullptr));
    // Compassion, predicates and mirrors are not carried into the hierarchy. Stopping here keeps a
    // model that uses them from losing them silently.
    if (!holds_trivially(KorlixSymbolicHA_get_compassion(ha_)))
      ErrorMgr_internal_error(errmgr(src_), "%s:%d:%s: Compassion constraints are not handled in the discretization!\n",
                              kSource, __LINE__, "kor_lix_hyb2_disc_symbha2flathierarchy");
    if (!OlistIter_is_end(KorlixSymbolicHA_get_predicates(ha_)))
      ErrorMgr_internal_error(errmgr(src_), "%s:%d:%s: Predicates are not handled in the discretization!\n", kSource,
                              __LINE__, "kor_lix_hyb2_disc_symbha2flathierarchy");
    if (!OlistIter_is_end(KorlixSymbolicHA_get_mirrors(ha_)))
      ErrorMgr_internal_error(errmgr(src_), "%s:%d:%s: Mirrors are not handled in the discretization!\n", kSource,
                              __LINE__, "kor_lix_hyb2_disc_symbha2flathierarchy");

    node_ptr event = e2e_port_expr(src_, dst_, KorlixNetworkAsync_get_event_var_name(
                                                   static_cast<KorlixNetworkAsync*>(self_->network)));
    // The step is timed for p when the network's event variable, read for this process, equals the
    // atom `timed`. Any other event counts as discrete.
    node_ptr is_timed = kor_lix_utils_make_equal(dst_, p, event, node_env_find_atom(dst_, "timed"));
    node_ptr alternation = ExprMgr_true(em_);
    // In local time mode each named process has its own flag, equal to is_timed in every step and
    // negated in the next. The steps of the process thus strictly alternate: after a timed step
    // comes an untimed one, and two untimed steps in a row are excluded as well. In the other
    // modes main_node adds a single flag for the network.
    if (KorlixUntimeOpts_get_avoid_consecutive_timed(opts_) && local) {
      node_ptr flag = Compile_ConcatContexts(dst_, p, node_env_find_atom(dst_, "event_is_timed"));
      alternation = ExprMgr_and(em_, ExprMgr_iff(em_, flag, is_timed),
                                ExprMgr_iff(em_, ExprMgr_next(em_, flag, dst_st_), ExprMgr_not(em_, flag)));
    }
    // The two implications split the steps by event. The transition relation, the next assignments
    // and delta = 0 bind only when the event is not `timed`; the flows and the frame bind only
    // when it is.
    node_ptr trans = ExprMgr_and(em_, alternation, ExprMgr_implies(em_, ExprMgr_not(em_, is_timed), discrete));
    trans = ExprMgr_and(em_, trans, ExprMgr_implies(em_, is_timed, timed_step));
    store(h, init, invar, trans, assign);
  }

  void main_node(FlatHierarchy* h, node_ptr last_named) {
    const bool tv = kor_lix_hyb2disc_has_time_var(self_);
    const bool sd = KorlixUntimeOpts_get_shared_delta(opts_);
    const bool local = KorlixUntimeOpts_get_time_mode(opts_) == 2;
    node_ptr event = e2e_port_expr(src_, dst_, KorlixNetworkAsync_get_event_var_name(
                                                   static_cast<KorlixNetworkAsync*>(self_->network)));
    node_ptr timed = node_env_find_atom(dst_, "timed");
    node_ptr init = copy(KorlixSymbolicHA_get_init(ha_));
    node_ptr invar = copy(KorlixSymbolicHA_get_invar(ha_));
    node_ptr discrete = copy(KorlixSymbolicHA_get_trans(ha_));
    // Whether the step is timed is read from the event of the first named process. A network
    // without named processes has no such event, so no flag is added.
    if (KorlixUntimeOpts_get_avoid_consecutive_timed(opts_) && !local && first_named_ != nullptr) {
      // Timed and untimed steps of the network alternate.
      node_ptr flag = Compile_ConcatContexts(dst_, nullptr, node_env_find_atom(dst_, "event_is_timed"));
      node_ptr h_timed = kor_lix_utils_make_equal(dst_, first_named_, event, timed);
      discrete = ExprMgr_and(em_, discrete, ExprMgr_iff(em_, flag, h_timed));
      discrete = ExprMgr_and(em_, discrete, ExprMgr_iff(em_, ExprMgr_next(em_, flag, dst_st_), ExprMgr_not(em_, flag)));
    }
    if (sd && tv && last_named != nullptr) {
      // The shared clock advances by a non-negative amount on timed steps
      // and stays still on the others.
      node_ptr t = kor_lix_utils_get_time_name(dst_, nullptr);
      node_ptr step = kor_lix_utils_make_equal(dst_, last_named, event, timed);
      node_ptr next_t = ExprMgr_next(em_, t, dst_st_);
      // Written as disjunctions, these say that a timed step implies next(t) - t >= 0 and any
      // other step implies next(t) = t. From t = 3, a timed step may lead to 3 or 5 but not to 2,
      // and an untimed one only to 3.
      discrete = ExprMgr_and(
          em_, discrete,
          ExprMgr_or(em_, ExprMgr_ge(em_, ExprMgr_minus(em_, next_t, t), ExprMgr_number(em_, 0), dst_st_),
                     ExprMgr_not(em_, step)));
      discrete = ExprMgr_and(em_, discrete, ExprMgr_or(em_, ExprMgr_equal(em_, next_t, t, nullptr), step));
    }
    // The checks below come after the hierarchy is filled. If one of them ends the translation,
    // the guard in kor_lix_hyb2disc_translate_process destroys the hierarchy.
    store(h, init, invar, discrete, assignments(true, nullptr));
    ErrorMgr* err = errmgr(src_);
    const char* fun = "kor_lix_hyb2_disc_symbha2flathierarchy_disc";
    if (!holds_trivially(KorlixSymbolicHA_get_flow(ha_)))
      ErrorMgr_report_error(err, "%s:%d:%s: FLOW expression are not allowed in the main node!", kSource, __LINE__, fun);
    node_ptr urgent = KorlixSymbolicHA_get_urgent(ha_);
    // Both null and FALSE mean that the main process is never urgent, so only another expression
    // is rejected.
    if (urgent != nullptr && node_get_type(urgent) != FALSE)
      ErrorMgr_report_error(err, "%s:%d:%s: URGENT expr are not allowed in main!", kSource, __LINE__, fun);
    if (!holds_trivially(KorlixSymbolicHA_get_justice(ha_)))
      ErrorMgr_report_error(err, "%s:%d:%s: Justice constraints are not handled in the discretization!", kSource,
                            __LINE__, fun);
    if (!holds_trivially(KorlixSymbolicHA_get_compassion(ha_)))
      ErrorMgr_report_error(err, "%s:%d:%s: Compassion constraints are not handled in the discretization!", kSource,
                            __LINE__, fun);
    if (!OlistIter_is_end(KorlixSymbolicHA_get_predicates(ha_)))
      ErrorMgr_report_error(err, "%s:%d:%s: Predicates are not handled in the discretization!\n", kSource, __LINE__,
                            fun);
    if (!OlistIter_is_end(KorlixSymbolicHA_get_mirrors(ha_)))
      ErrorMgr_report_error(err, "%s:%d:%s: Mirrors are not handled in the discretization!\n", kSource, __LINE__, fun);
  }

  // Call this before main_node, which reads first_named_: while that is null, the alternation for
  // the whole network is left out.
  void set_named_ends(node_ptr first, node_ptr last) {
    first_named_ = first;
    last_named_ = last;
  }
  node_ptr last_named() const { return last_named_; }

 private:
  KorlixHyb2Disc* self_;
  KorlixHybridProcess* process_;
  KorlixSymbolicHA* ha_;
  VamorEnv* src_;
  VamorEnv* dst_;
  SymbTable* src_st_;
  SymbTable* dst_st_;
  ExprMgr* em_;
  NodeMgr_ptr nodes_;
  const KorlixUntimeOpts* opts_;
  node_ptr first_named_ = nullptr;
  node_ptr last_named_ = nullptr;
};

}  // namespace

void kor_lix_hyb2disc_translate_process(KorlixHyb2Disc* self, KorlixDiscreteNetwork* network,
                                        KorlixHybridProcess* process) {
  VamorEnv* src = self->src_env;
  VamorEnv* dst = self->dst_env;
  node_ptr src_name = KorlixNetworkProcess_get_name(process);
  node_ptr p = e2e_port_expr(src, dst, src_name);
  kor_lix_hyb2disc_log(self, "translate process", p);

  Set_t vars = e2e_port_symbols(src, dst, KorlixNetworkProcess_get_vars(process));
  if (p != nullptr && self->process_symbols != nullptr) {
    // The entry is taken out of the table, so this function now owns the list and destroys it once
    // its symbols have joined the variables of the process.
    if (auto* own = static_cast<Olist*>(remove_assoc(self->process_symbols, p))) {
      for (OlistIter i = Olist_first_iter(own); !OlistIter_is_end(i); i = OlistIter_next(i))
        vars = Set_add_member(vars, static_cast<node_ptr>(OlistIter_element(i)));
      Olist_destroy(own);
    }
  }
  KorlixDiscreteProcess* discrete = KorlixDiscreteProcess_create(dst, p, vars);
  Set_release(vars);
  KorlixNetwork_add_process(network, discrete);
  kor_lix_hyb2disc_log(self, "added process", p);

  FlatHierarchy* h = FlatHierarchy_create(SymbTable_from_env(dst));
  // The hierarchy is needed only until the machine is built from it, and the guard destroys it
  // also when building the constraints is cut short by an error.
  struct HierarchyGuard {
    FlatHierarchy* h;
    ~HierarchyGuard() { FlatHierarchy_destroy(h); }
  } guard{h};
  ProcessBuilder builder(self, process);
  // The process without a name is the main one. It needs the first and last named processes,
  // ported to the destination, and gets null for both when there are none.
  if (p != nullptr) {
    builder.named(h, p);
  } else {
    const std::vector<node_ptr> names = kor_lix_translate_utils_named_processes(self->network);
    node_ptr first = names.empty() ? nullptr : e2e_port_expr(src, dst, names.front());
    node_ptr last = names.empty() ? nullptr : e2e_port_expr(src, dst, names.back());
    builder.set_named_ends(first, last);
    builder.main_node(h, last);
  }
  // The order matters: the variables are gathered from the finished constraints, and the machine
  // is then built over the set held by the hierarchy.
  kor_lix_utils_collect_hierarchy_vars(dst, h, nullptr);
  kor_lix_hrc_utils_calculate_vars_constraints(h);
  KorlixDiscreteProcess_build_sexp_fsm(discrete, h, FlatHierarchy_get_vars(h));
}
