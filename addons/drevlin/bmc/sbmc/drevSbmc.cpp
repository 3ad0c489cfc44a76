// SBMC over the SMT solver: the linear encoding with a loop selector.
//
// The truth of every subformula f at time index t and past depth d is an
// expression [[f]]_t^d. Time indices: 0 is L (the state the loop returns
// to), 1 is E (a copy of the last step k), path step i is index i + 2.
// Temporal subformulas get fresh Boolean state variables (declared in a
// layer of their own for the run, committed to the encoder); l_i selects the
// step the loop returns to (l_i says: state i-1 equals the last state, so
// the path goes on from state k to step i), InLoop_i says that step i lies
// inside the loop, LastState_i that i is the last step and LoopExists that
// the path loops at all.
//
// The constraints that hold for every larger bound (the base at L and E,
// the transitions and each step's invariant) are asserted permanently as
// the bound grows; the few that hold only for the current bound k (the last
// step, E = s_k, the loop closing) are asserted inside a backtrack point
// popped after the check, so the solver keeps what it learnt about the rest.
//
// With virtual unrolling, past operators see the loop unrolled as many
// times as their past depth: depth d > 0 at the loop start reads the
// previous copy's value from E at depth d - 1.
#include "addons/drevlin/bmc/sbmc/drevSbmc.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/drevlin/bmc/drevBmcLtlCheck.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/bmc/bmcCheck.h"
#include "core/compile/compileCone.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/node/NodePkg.h"
#include "core/node/Set.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"

namespace {

// One fixed name for all runs, so a symbol table can hold the layer of only one run at a time;
// release_translation frees the name for the next.
const char kLayer[] = "LTL translation vars";
const char kArtifacts[] = "Artifacts Class";
/* The run counter lives in the environment whose symbol table gets the
   run's variables: a counter shared between environments would still give
   unique names, but one reset with the environment keeps a rebuilt model's
   names the same from run to run. */
const char kRunCounter[] = "drev_sbmc_run_counter";

// What the translation knows of one subformula. Both `vars` and the rows of `at` have pd + 1
// entries, one per depth 0..pd. The auxiliaries sit on the operand and not on the temporal
// operator, so F p and q U p share the single aux_f of p.
struct NodeInfo {
  int pd = 0;
  std::vector<node_ptr> vars;                 /* per depth, empty when none */
  node_ptr aux_f = nullptr, aux_g = nullptr;  /* <<F f>>, <<G f>> */
  std::vector<std::vector<node_ptr>> at;      /* per time index, per depth */
};

// One object serves one run: run() fills the node list, the table of subformulas and the loop
// selectors and never clears them, and the destructor takes the layer out again. The encoder, the
// machine and the formula are borrowed and must outlive the object.
class Sbmc {
 public:
  Sbmc(VamorEnv* env, DrevEnc_ptr enc, SexpFsm* fsm, node_ptr phi, bool virtual_unrolling)
      : env_(env),
        enc_(enc),
        fsm_(fsm),
        em_(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
        st_(SexpFsm_get_symb_table(fsm)),
        err_(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))),
        streams_(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER))),
        logger_(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER))),
        opts_(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))),
        phi_(phi),
        vu_(virtual_unrolling) {}
  /* The layer goes on every way out, also when an error report unwinds the
     run: no later run meets a stale "LTL translation vars". */
  ~Sbmc() { release_translation(); }
  Sbmc(const Sbmc&) = delete;
  Sbmc& operator=(const Sbmc&) = delete;

  /* 1 counterexample, 2 proved (completeness), 0 none up to max_k. */
  int run(Prop* prop, int max_k, bool completeness);

 private:
  // Step 0 sits at time 2, step 3 at time 5, which leaves 0 and 1 free for L and E.
  static int time_of_step(int step) { return step + 2; }
  static const int L = 0, E = 1;

  int verbose() const { return OptsHandler_get_int_option_value(opts_, "verbose_level"); }
  node_ptr at(node_ptr e, int t) const { return drev_bmc_expr_at_time(em_, e, t); }
  node_ptr tt() const { return ExprMgr_true(em_); }
  node_ptr ff() const { return ExprMgr_false(em_); }
  node_ptr Not(node_ptr a) const { return ExprMgr_not(em_, a); }
  node_ptr And(node_ptr a, node_ptr b) const { return ExprMgr_and(em_, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) const { return ExprMgr_or(em_, a, b); }
  node_ptr Iff(node_ptr a, node_ptr b) const { return ExprMgr_iff(em_, a, b); }
  node_ptr Implies(node_ptr a, node_ptr b) const { return ExprMgr_implies(em_, a, b); }
  node_ptr Ite(node_ptr c, node_ptr a, node_ptr b) const { return ExprMgr_ite(em_, c, a, b, st_); }
  // How long the constraint lasts depends on the moment of the call: inside a backtrack point it
  // goes with the pop, otherwise it stays for all larger bounds.
  void add(node_ptr f) { DrevEnc_assert_expr(enc_, f); }

  /* ---- variables ---- */
  node_ptr fresh(const std::string& base) {
    // The run number comes first, so a second run cannot clash with the first: run 0 declares
    // 0_#LTL_l, run 1 declares 1_#LTL_l.
    const std::string text = std::to_string(run_) + "_" + base;
    node_ptr name = NodeMgr_find_node(NodeMgr_get(env_), DOT, nullptr, node_env_find_atom(env_, text.c_str()));
    if (!SymbLayer_can_declare_var(layer_, name)) ErrorMgr_error_multiple_declaration(err_, name);
    SymbLayer_declare_state_var(layer_, name, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return name;
  }
  node_ptr fresh_t() { return fresh("#LTL_t" + std::to_string(counter_++)); }
  void release_translation() {
    // Makes the release harmless when no layer was created or when it has already gone.
    if (layer_ == nullptr) return;
    // An error during init_info leaves a layer that was declared but not committed, and then only
    // the symbol table has to be cleaned. Removal mirrors run(): the Boolean encoder was the first
    // to get the layer and is the last to lose it.
    if (committed_) {
      BaseEnc_remove_layer(enc_, kLayer);
      BaseEnc_remove_layer(BoolEncClient_get_bool_enc(enc_), kLayer);
    }
    if (SymbTable_layer_class_exists(st_, kArtifacts)) SymbTable_remove_layer_from_class(st_, kLayer, kArtifacts);
    SymbTable_remove_layer(st_, layer_);
    layer_ = nullptr;
  }

  /* ---- the formula ---- */
  bool is_atom(node_ptr f) const {
    // Atoms are opaque to the translation: order() does not descend into them, and init_vector
    // hands them whole to the encoder at the time asked for.
    switch (node_get_type(f)) {
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN:
      case CAST_BOOL:
      case EQDEF:
        return true;
      case MOD:
        // A remainder is a truth value only for the divisor 2, so any other MOD node in a Boolean
        // position is an internal error.
        if (node_get_type(cdr(f)) != NUMBER || NODE_TO_INT(car(cdr(f))) != 2)
          ErrorMgr_internal_error(err_, "%s:%d:%s: unexpected non-boolean mod\n", __FILE__, __LINE__, "is_atom");
        return true;
      default:
        return false;
    }
  }
  bool is_input(node_ptr f) const { return SymbTable_is_symbol_input_var(st_, f); }
  void order(node_ptr f, std::unordered_map<node_ptr, bool>& seen) {
    // The missing second operand of a unary operator ends the descent here. A subformula that
    // occurs twice is listed once: p U (q & p) gives p, q, q & p, and then the whole.
    if (f == nullptr || seen[f]) return;
    seen[f] = true;
    if (!is_atom(f) && node_get_type(f) != TRUE && node_get_type(f) != FALSE) {
      order(car(f), seen);
      order(cdr(f), seen);
    }
    // Appended after its operands. Both init_info and init_vector read the results of the children
    // and would find them empty in another order.
    nodes_.push_back(f);
  }
  void allocate(NodeInfo& n) {
    // An operand may be asked for by several parents, such as X p and Y p; the first request
    // declares the variables and later ones change nothing.
    if (!n.vars.empty()) return;
    for (int d = 0; d <= n.pd; ++d) {
      // Depth 0 is kept apart from the deeper copies because simple_path compares the latter only
      // inside the loop. With pd = 2, one variable goes to d0_ and two go to dx_.
      n.vars.push_back(fresh_t());
      (d == 0 ? d0_ : dx_).push_back(n.vars.back());
    }
  }
  void init_info();
  void init_vector(int t);
  // The value of f at time index t and depth d. A depth beyond f's own is cut to its last one, so
  // an operand with pd = 1 read at depth 3 gives its copy at depth 1. init_vector must have run
  // for t before.
  node_ptr tr(node_ptr f, int t, int d) {
    NodeInfo& n = info_[f];
    return n.at[static_cast<size_t>(t)][static_cast<size_t>(std::min(d, n.pd))];
  }
  int pd(node_ptr f) { return info_[f].pd; }
  /* (!LastState | LoopExists) at t: an input has no value at the last step
     unless the path loops. */
  node_ptr guard(int t) { return Or(Not(at(last_state_var_, t)), loop_exists_); }

  /* ---- constraints ---- */
  node_ptr eq_vectors(const std::vector<node_ptr>& vars, int ta, int tb) {
    // An empty list yields TRUE, so a formula without deeper copies or auxiliaries contributes no
    // difference to simple_path.
    node_ptr r = tt();
    for (node_ptr v : vars) {
      node_ptr a = at(v, ta), b = at(v, tb);
      r = And(r, SymbTable_is_symbol_bool_var(st_, v) ? Iff(a, b) : ExprMgr_equal(em_, a, b, st_));
    }
    return r;
  }
  node_ptr inloop(int i) {
    while (static_cast<int>(inloop_.size()) <= i) inloop_.push_back(nullptr);
    // Null until build_inloop has made the entry, which is why run() calls that before the
    // invariants of the same step.
    return inloop_[static_cast<size_t>(i)];
  }
  node_ptr build_inloop(int i);
  void base_constraints();
  void invariant_future(int i);
  void invariant_past(int i);
  void formula_dependent(int k);
  node_ptr simple_path(int j, int i);
  void collect_formula_vars(const std::vector<node_ptr>& trans_vars);
  void report(Prop* prop, const char* verdict);
  int counterexample(int k);

  VamorEnv* env_;
  DrevEnc_ptr enc_;
  SexpFsm* fsm_;
  ExprMgr* em_;
  SymbTable_ptr st_;
  ErrorMgr* err_;
  StreamMgr* streams_;
  Logger* logger_;
  OptsHandler* opts_;
  node_ptr phi_;
  // When off, past operators keep depth 0, and so does every other subformula.
  bool vu_;
  int run_ = 0;
  unsigned counter_ = 0;
  SymbLayer_ptr layer_ = nullptr;
  bool committed_ = false;
  node_ptr l_var_ = nullptr, loop_exists_var_ = nullptr, last_state_var_ = nullptr;
  // The variable fixed at time 0, so that all steps and all bounds speak of the same choice.
  node_ptr loop_exists_ = nullptr;
  std::vector<node_ptr> nodes_; /* children before parents */
  std::unordered_map<node_ptr, NodeInfo> info_;
  // The vectors that simple_path compares: d0_ holds the formula variables of depth 0, dx_ the
  // deeper ones, aux_ the auxiliaries, s_vars_ the variables of machine and formula.
  std::vector<node_ptr> d0_, dx_, aux_, s_vars_;
  std::vector<node_ptr> inloop_;
};

// Settles the past depth of each subformula and declares its variables. All declarations happen
// here, before run() commits the layer to the encoders.
void Sbmc::init_info() {
  std::unordered_map<node_ptr, bool> seen;
  order(phi_, seen);
  for (node_ptr f : nodes_) {
    // References into an unordered_map survive insertions, so n stays valid while the helpers
    // below touch other entries.
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    auto cpd = [&](node_ptr c) { return c != nullptr ? info_[c].pd : 0; };
    auto aux = [&](node_ptr operand, bool f_kind) {
      NodeInfo& o = info_[operand];
      node_ptr& slot = f_kind ? o.aux_f : o.aux_g;
      if (slot == nullptr) {
        slot = fresh_t();
        aux_.push_back(slot);
      }
    };
    // Atoms and constants keep depth 0 and get a variable only when a parent X, Y or Z asks for
    // one.
    if (t == TRUE || t == FALSE || is_atom(f)) continue;
    switch (t) {
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        n.pd = std::max(cpd(car(f)), cpd(cdr(f)));
        break;
      case NOT:
        n.pd = cpd(car(f));
        break;
      case S:
      case T:
        // Each nested past operator may need one more turn of the loop to settle. With unrolling,
        // O q has depth 1 and p S (O q) has depth 2.
        n.pd = vu_ ? std::max(cpd(car(f)), cpd(cdr(f))) + 1 : 0;
        allocate(n);
        break;
      case U:
      case V:
        n.pd = std::max(cpd(car(f)), cpd(cdr(f)));
        allocate(n);
        // U must see its right operand come true, hence the F auxiliary; V is its dual and needs
        // the G one.
        aux(cdr(f), t == U);
        break;
      case X:
        n.pd = cpd(car(f));
        allocate(n);
        // X reads its operand at the following step. At the last step that index lies beyond the
        // path, where formula_dependent ties declared variables to L but leaves a plain atom free,
        // so the operand needs a variable too.
        allocate(info_[car(f)]);
        break;
      case Y:
      case Z:
        n.pd = vu_ ? cpd(car(f)) + 1 : 0;
        allocate(n);
        allocate(info_[car(f)]);
        break;
      case G:
      case F:
        n.pd = cpd(car(f));
        allocate(n);
        aux(car(f), t == F);
        break;
      case H:
      case O:
        n.pd = vu_ ? cpd(car(f)) + 1 : 0;
        allocate(n);
        break;
      default:
        // An operator the translation does not know is a property this
        // engine cannot check: the user's to know, reported, not a crash.
        ErrorMgr_report_error_with_node(err_, f, "The SBMC engine does not support this operator: ");
    }
  }
}

// Fills the row of time t for all subformulas. Those with variables take them at t; the others are
// composed from the rows of their operands, which the order of nodes_ has already filled.
void Sbmc::init_vector(int t) {
  node_ptr g = guard(t);
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    if (static_cast<int>(n.at.size()) <= t) n.at.resize(static_cast<size_t>(t) + 1);
    std::vector<node_ptr>& v = n.at[static_cast<size_t>(t)];
    v.assign(static_cast<size_t>(n.pd) + 1, nullptr);
    for (int d = 0; d <= n.pd; ++d) {
      if (!n.vars.empty()) {
        v[static_cast<size_t>(d)] = at(n.vars[static_cast<size_t>(d)], t);
        continue;
      }
      node_ptr r;
      const int type = node_get_type(f);
      if (type == TRUE) {
        r = tt();
      } else if (type == FALSE) {
        r = ff();
      } else if (is_atom(f)) {
        r = at(f, t);
        // Without a loop, an input at the last step counts as false.
        if (is_input(f)) r = And(r, g);
      } else if (type == NOT) {
        r = Not(tr(car(f), t, d));
        // The guard is repeated for a negated input, so that p and !p are both false where p has
        // no value. Without it, !(p & g) would turn true at the last step of a path without a
        // loop.
        if (is_input(car(f))) r = And(r, g);
      } else if (type == OR) {
        r = Or(tr(car(f), t, d), tr(cdr(f), t, d));
      } else if (type == AND) {
        r = And(tr(car(f), t, d), tr(cdr(f), t, d));
      } else if (type == IMPLIES || type == IFF || type == XOR || type == XNOR) {
        ErrorMgr_internal_error(err_, "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
      } else {
        ErrorMgr_internal_error(err_, "%s:%d:%s Something not implemented", __FILE__, __LINE__, "init_vector");
      }
      v[static_cast<size_t>(d)] = r;
    }
  }
}

// Builds InLoop_i as l_1 | ... | l_i and returns the constraint that goes with it, or null for
// step 0. Steps must come in ascending order, since each entry extends the one before.
node_ptr Sbmc::build_inloop(int i) {
  inloop(i);
  if (i == 0) {
    if (inloop_[0] == nullptr) inloop_[0] = ff();
    return nullptr;
  }
  node_ptr l_i = at(l_var_, time_of_step(i));
  // Allows a single loop start: if l_2 holds, InLoop_2 and all later entries hold, so l_3, l_4 and
  // so on must be false.
  node_ptr c = Implies(inloop_[static_cast<size_t>(i) - 1], Not(l_i));
  if (inloop_[static_cast<size_t>(i)] == nullptr)
    inloop_[static_cast<size_t>(i)] = Or(inloop_[static_cast<size_t>(i) - 1], l_i);
  return c;
}

// Asserts what holds at E and L whatever the bound. E is the last step, and its successor is L,
// the start of the loop, one copy further on.
void Sbmc::base_constraints() {
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    if (n.vars.empty()) continue;
    const int t = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    const int p = n.pd;
    // Going round the loop moves one depth up until the last copy, which then repeats: with p = 2
    // the depths 0, 1, 2 lead to 1, 2, 2.
    auto dplus = [&](int d) { return std::min(d + 1, p); };
    if (t == TRUE || t == FALSE) {
      add(Iff(tr(f, E, 0), t == TRUE ? tt() : ff()));
    } else if (is_atom(f)) {
      // The copy of an input at E is not defined here; formula_dependent equates it with the
      // guarded value at step k.
      if (!is_input(f)) add(Iff(tr(f, E, 0), at(f, E)));
    } else {
      switch (t) {
        case NOT:
          for (int d = 0; d <= p; ++d) add(Iff(tr(f, E, d), Not(tr(a, E, d))));
          break;
        case OR:
        case AND:
          for (int d = 0; d <= p; ++d)
            add(Iff(tr(f, E, d), t == OR ? Or(tr(a, E, d), tr(b, E, d)) : And(tr(a, E, d), tr(b, E, d))));
          break;
        case X:
          for (int d = 0; d <= p; ++d) add(Iff(tr(f, E, d), tr(a, L, dplus(d))));
          break;
        case G: {
          node_ptr aux_e = at(info_[a].aux_g, E);
          // Round a loop the recurrence of G only says that each step agrees with the next, so all
          // false would fit even where the operand always holds. The auxiliary, true when the
          // operand held at each loop step, rules that out.
          add(Implies(loop_exists_, Implies(aux_e, tr(f, E, p))));
          for (int d = 0; d <= p; ++d) add(Iff(tr(f, E, d), And(tr(a, E, d), tr(f, L, dplus(d)))));
          // If G holds in one copy of the loop it holds in the next, which starts later. F runs
          // the other way: what is still to come in copy d + 1 is also to come in copy d.
          for (int d = 0; d < p; ++d) add(Implies(tr(f, E, d), tr(f, E, d + 1)));
          add(Implies(tr(f, E, p), aux_e));
          break;
        }
        case F: {
          node_ptr aux_e = at(info_[a].aux_f, E);
          // The opposite danger to G: F could stay true round the loop on the strength of itself
          // alone. The auxiliary demands that its operand really holds at some step of the loop.
          add(Implies(loop_exists_, Implies(tr(f, E, p), aux_e)));
          for (int d = 0; d <= p; ++d) add(Iff(tr(f, E, d), Or(tr(a, E, d), tr(f, L, dplus(d)))));
          for (int d = 0; d < p; ++d) add(Implies(tr(f, E, d + 1), tr(f, E, d)));
          add(Implies(aux_e, tr(f, E, p)));
          break;
        }
        case U:
          // U shares this danger, as it can pass itself on while the left operand holds, so its
          // right operand must occur in the loop.
          add(Implies(loop_exists_, Implies(tr(f, E, p), at(info_[b].aux_f, E))));
          for (int d = 0; d <= p; ++d) add(Iff(tr(f, E, d), Or(tr(b, E, d), And(tr(a, E, d), tr(f, L, dplus(d))))));
          break;
        case V:
          // As with G, a right operand that holds throughout the loop forces V to be true at E.
          add(Implies(loop_exists_, Implies(at(info_[b].aux_g, E), tr(f, E, p))));
          for (int d = 0; d <= p; ++d) add(Iff(tr(f, E, d), And(tr(b, E, d), Or(tr(a, E, d), tr(f, L, dplus(d))))));
          break;
        case H:
          // H can only be lost as the past grows, so truth in a later copy implies truth in the
          // earlier one; for O the implication is reversed.
          for (int d = 0; d < p; ++d) add(Implies(tr(f, E, d + 1), tr(f, E, d)));
          break;
        case O:
          for (int d = 0; d < p; ++d) add(Implies(tr(f, E, d), tr(f, E, d + 1)));
          break;
        default:
          break;
      }
    }
    // without a loop the L copy is all false
    for (int d = 0; d <= p; ++d) add(Implies(Not(loop_exists_), Not(tr(f, L, d))));
  }
}

// Ties the future operators at step i to step i + 1 and carries the auxiliaries along. It reads
// the row of step i + 1, so init_vector must be one step ahead, and InLoop_i must exist.
void Sbmc::invariant_future(int i) {
  const int ti = time_of_step(i), tn = time_of_step(i + 1);
  node_ptr in_i = inloop(i);
  node_ptr l_i = at(l_var_, ti);
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    const int p = n.pd;
    if (!n.vars.empty()) {
      if (t == TRUE || t == FALSE) {
        add(Iff(tr(f, ti, 0), t == TRUE ? tt() : ff()));
      } else if (is_atom(f)) {
        node_ptr v = at(f, ti);
        if (is_input(f)) v = And(v, guard(ti));
        add(Iff(tr(f, ti, 0), v));
      } else {
        switch (t) {
          case NOT:
            for (int d = 0; d <= p; ++d) add(Iff(tr(f, ti, d), Not(tr(a, ti, d))));
            break;
          case OR:
          case AND:
            for (int d = 0; d <= p; ++d)
              add(Iff(tr(f, ti, d), t == OR ? Or(tr(a, ti, d), tr(b, ti, d)) : And(tr(a, ti, d), tr(b, ti, d))));
            break;
          case X:
            // No case for the last step is needed: formula_dependent makes the values at step k +
            // 1 those of the loop start.
            for (int d = 0; d <= p; ++d) add(Iff(tr(f, ti, d), tr(a, tn, d)));
            break;
          case G:
            for (int d = 0; d <= p; ++d) add(Iff(tr(f, ti, d), And(tr(a, ti, d), tr(f, tn, d))));
            // G at the deepest copy covers the whole loop, earlier steps included, because the
            // path comes round again. Hence the operand must have held at all loop steps up to i.
            add(Implies(tr(f, ti, p), at(info_[a].aux_g, ti)));
            for (int d = 0; d < p; ++d) {
              // Inside the loop the copies are ordered as at E. A G that holds at step i also
              // still holds at the end of the same copy.
              add(Implies(in_i, Implies(tr(f, ti, d), tr(f, ti, d + 1))));
              add(Implies(tr(f, ti, d), tr(f, E, d)));
            }
            break;
          case F:
            for (int d = 0; d <= p; ++d) add(Iff(tr(f, ti, d), Or(tr(a, ti, d), tr(f, tn, d))));
            add(Implies(at(info_[a].aux_f, ti), tr(f, ti, p)));
            for (int d = 0; d < p; ++d) {
              add(Implies(in_i, Implies(tr(f, ti, d + 1), tr(f, ti, d))));
              add(Implies(tr(f, E, d), tr(f, ti, d)));
            }
            break;
          case U:
            for (int d = 0; d <= p; ++d)
              add(Iff(tr(f, ti, d), Or(tr(b, ti, d), And(tr(a, ti, d), tr(f, tn, d)))));
            break;
          case V:
            for (int d = 0; d <= p; ++d)
              add(Iff(tr(f, ti, d), And(tr(b, ti, d), Or(tr(a, ti, d), tr(f, tn, d)))));
            break;
          default:
            break;
        }
      }
    }
    if (n.aux_f != nullptr) {
      node_ptr cur = at(n.aux_f, ti);
      // Here f is the operand itself. The auxiliary records whether f held at some loop step so
      // far: if the loop starts at step 2 and f holds at steps 1 and 3, it is false at 0, 1 and 2
      // and true from 3 on.
      add(i == 0 ? Iff(cur, ff()) : Iff(cur, Or(at(n.aux_f, ti - 1), And(in_i, tr(f, ti, p)))));
      // Once set, the record stays set up to the end, so its value at E must be true as well.
      add(Implies(cur, at(n.aux_f, E)));
    }
    if (n.aux_g != nullptr) {
      node_ptr cur = at(n.aux_g, ti);
      // The dual record starts true and falls at the first loop step where the operand fails;
      // steps before the loop do not count.
      add(i == 0 ? Iff(cur, tt()) : Iff(cur, And(at(n.aux_g, ti - 1), Or(Not(in_i), tr(f, ti, p)))));
      add(Implies(at(n.aux_g, E), cur));
    }
    // The selected step is the one that L stands for, so all depths of L take over its values. As
    // this is conditional on l_i, it can stay asserted for all bounds.
    if (!n.vars.empty())
      for (int d = 0; d <= p; ++d) add(Implies(l_i, Iff(tr(f, L, d), tr(f, ti, d))));
  }
}

// Ties the past operators at step i to the step before it. A loop start has two predecessors, step
// i - 1 on the way in and E on the way round, and the depth decides which one is read.
void Sbmc::invariant_past(int i) {
  const int ti = time_of_step(i);
  node_ptr in_i = inloop(i);
  node_ptr l_i = at(l_var_, ti);
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    if (t != Y && t != Z && t != S && t != T && t != O && t != H) continue;
    node_ptr a = car(f), b = cdr(f);
    const int p = n.pd;
    // the value of psi just before step i at depth d (d > 0 at the loop
    // start: the previous copy, read from E one depth lower)
    auto prev = [&](node_ptr psi, int d) {
      // Depth 0 is the first pass, which enters the loop from the step before it and never from E.
      if (d == 0) return tr(psi, ti - 1, 0);
      // At a loop start, depth 2 reads E at depth 1, so the past of the second copy ends where the
      // first copy ended. At other steps the depth stays the same.
      return Ite(l_i, tr(psi, E, d - 1), tr(psi, ti - 1, d));
    };
    auto prev_top = [&](node_ptr psi) {
      // The last copy stands for all further turns, so its loop start reads E at that same top
      // depth.
      const int top = pd(psi);
      return Ite(l_i, tr(psi, E, top), tr(psi, ti - 1, top));
    };
    auto step = [&](int d, node_ptr pv) -> node_ptr {
      switch (t) {
        case Y:
        case Z:
          return pv;
        case S:
          return Or(tr(b, ti, d), And(tr(a, ti, d), pv));
        case T:
          return And(tr(b, ti, d), Or(tr(a, ti, d), pv));
        case O:
          return Or(tr(a, ti, d), pv);
        default:
          return And(tr(a, ti, d), pv);
      }
    };
    for (int d = 0; d <= p; ++d) {
      // Step 0 has no predecessor: Y is false, Z is true, and the others reduce to the operand
      // that must hold now. All depths get this value.
      if (i == 0) {
        node_ptr v;
        switch (t) {
          case Y:
            v = ff();
            break;
          case Z:
            v = tt();
            break;
          case S:
          case T:
            v = tr(b, ti, 0);
            break;
          default:
            v = tr(a, ti, 0);
            break;
        }
        add(Iff(tr(f, ti, d), v));
        continue;
      }
      // tr() reads every operand at its own depth when d exceeds it
      node_ptr psi = (t == Y || t == Z) ? a : f;
      // Y and Z look at their operand one step earlier; S, T, O and H look at their own earlier
      // value.
      add(Iff(tr(f, ti, d), step(d, prev(psi, d))));
      // The top copy must satisfy both readings, which forces the past to have settled by then.
      // Without unrolling p is 0, so only loops are accepted in which coming from step i - 1 and
      // coming from E give the same value.
      if (d == p) add(Iff(tr(f, ti, d), step(d, prev_top(psi))));
    }
    if (i > 0 && (t == O || t == H)) {
      // Within the loop, O once true stays true to the end of its copy and into the next one. For
      // H it is falsehood that persists, so the implications are turned round.
      for (int d = 0; d < p; ++d) {
        if (t == O) {
          add(Implies(in_i, Implies(tr(f, ti, d), tr(f, ti, d + 1))));
          add(Implies(in_i, Implies(tr(f, ti, d), tr(f, E, d))));
        } else {
          add(Implies(in_i, Implies(tr(f, ti, d + 1), tr(f, ti, d))));
          add(Implies(in_i, Implies(tr(f, E, d), tr(f, ti, d))));
        }
      }
    }
  }
}

// Closes the path at bound k. These equations are wrong for any other bound, so run() asserts them
// inside the backtrack point.
void Sbmc::formula_dependent(int k) {
  const int tk = time_of_step(k), tn = time_of_step(k + 1);
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    if (!n.vars.empty()) {
      for (int d = 0; d <= n.pd; ++d) add(Iff(tr(f, E, d), tr(f, tk, d)));
      // The step after k is the loop start one copy deeper. With pd = 2 the depths 0, 1, 2 at step
      // k + 1 equal L at 1, 2, 2; without a loop L is all false, so nothing is expected beyond the
      // end.
      for (int d = 0; d <= n.pd; ++d) add(Iff(tr(f, tn, d), tr(f, L, std::min(d + 1, n.pd))));
    }
    if (n.aux_f != nullptr) add(Iff(at(n.aux_f, E), at(n.aux_f, tk)));
    if (n.aux_g != nullptr) add(Iff(at(n.aux_g, E), at(n.aux_g, tk)));
  }
}

// Says that steps i and j differ in a way that matters to the search. If no such path of some
// length exists, a longer one could only repeat itself.
node_ptr Sbmc::simple_path(int j, int i) {
  const int tj = time_of_step(j), ti = time_of_step(i);
  node_ptr in_j = inloop(j), in_i = inloop(i);
  node_ptr r = Not(eq_vectors(s_vars_, tj, ti));
  // Equal states still count as different when just one of them lies in the loop.
  r = Or(r, Not(Iff(in_j, in_i)));
  r = Or(r, Not(eq_vectors(d0_, tj, ti)));
  // Deeper copies and auxiliaries have meaning only within the loop, so a difference in them
  // counts only if both steps are inside it.
  node_ptr deeper = Or(Not(eq_vectors(dx_, tj, ti)), Not(eq_vectors(aux_, tj, ti)));
  return Or(r, And(And(in_j, in_i), deeper));
}

/* The simple-path variables: the machine's state variables, then the
   formula's state and input variables, each once (frozen ones never move). */
void Sbmc::collect_formula_vars(const std::vector<node_ptr>& trans_vars) {
  // These variables also define when the loop closes, since run() uses the same list for the
  // equality with E. Inputs of the formula belong to it, so they too must agree there.
  s_vars_ = trans_vars;
  std::vector<node_ptr> states, inputs;
  Set_t deps = Compile_get_expression_dependencies(st_, phi_, nullptr);
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    node_ptr v = Set_iter_get_member(it);
    if (SymbTable_is_symbol_state_var(st_, v))
      states.push_back(v);
    else if (SymbTable_is_symbol_input_var(st_, v))
      inputs.push_back(v);
    else if (!SymbTable_is_symbol_frozen_var(st_, v))
      ErrorMgr_internal_error(err_, "%s:%d: Unknown variable type (nor state nor input nor frozen)", __FILE__,
                              __LINE__);
  }
  Set_release(deps);
  for (const auto* list : {&states, &inputs})
    for (node_ptr v : *list)
      if (std::find(s_vars_.begin(), s_vars_.end(), v) == s_vars_.end()) s_vars_.push_back(v);
}

void Sbmc::report(Prop* prop, const char* verdict) {
  // When the caller announces the verdict itself, nothing is printed here; the status of the
  // property is set by run() either way.
  if (drev_bmc_verdict_by_caller(env_)) return;
  StreamMgr_print_output(streams_, "-- ");
  print_spec(env_, StreamMgr_get_output_ostream(streams_), prop);
  StreamMgr_print_output(streams_, "%s", verdict);
}

/* The counterexample of bound k from the model: steps 0..k at time indices
   2..k+2; an input's value is stored with the step it leads to. The loop
   selector l_s marks step s - 1 as where the path returns. */
int Sbmc::counterexample(int k) {
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm_);
  Trace_ptr trace = Trace_create(st_, "DREV SBMC Counterexample", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  // Time indices run two ahead of the steps, so the encoder's highest time less 2 is the last step
  // that can have values.
  const int n = std::min(k, DrevEnc_get_max_time(enc_) - 2);
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int s = 1; s <= n; ++s) steps.push_back(Trace_append_step(trace));
  int loop = -1;
  for (int s = 0; s <= n; ++s) {
    const int t = time_of_step(s);
    // At most one selector is true, by the constraints of build_inloop, so the order of the scan
    // does not matter.
    if (ExprMgr_is_true(em_, drev_bmc_model_value_at(enc_, l_var_, t))) loop = s;
    ListIter_ptr li;
    NODE_LIST_FOREACH(symbols, li) {
      node_ptr v = NodeList_elem_at(symbols, li);
      if (!SymbTable_is_symbol_var(st_, v)) continue;
      const bool input = SymbTable_is_symbol_input_var(st_, v);
      // An input at the last step would belong to a step n + 1 that the trace does not have.
      if (input && s == n) continue;
      node_ptr value = drev_bmc_model_value_at(enc_, v, t);
      if (value == nullptr) continue;
      // The input read at step 2 is stored in step 3, while state and frozen variables stay in
      // step 2.
      Trace_step_put_value(trace, steps[static_cast<size_t>(input ? s + 1 : s)], v, value);
    }
  }
  Trace_freeze(trace);
  // l_3 means that the path returns to step 2. Selector 0 is forced false, so a loop has at least
  // 1 here.
  if (loop >= 1) Trace_step_force_loopback(trace, steps[static_cast<size_t>(loop - 1)]);
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env_, ENV_TRACE_MGR));
  const int index = TraceMgr_register_trace(traces, trace);
  if (!drev_bmc_verdict_by_caller(env_)) {
    StreamMgr_print_output(streams_, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  }
  return index;
}

int Sbmc::run(Prop* prop, int max_k, bool completeness) {
  run_ = drev_sbmc_run_counter_get(env_) + 1;
  // The stored number is one above the current run, so the first run stores 1 and
  // drev_sbmc_run_counter_get then answers 0.
  VamorEnv_set_value(env_, kRunCounter, PTR_FROM_INT(run_ + 1));
  std::vector<node_ptr> trans_vars;
  {
    NodeList_ptr vars = drev_bmc_fsm_state_vars(enc_, fsm_);
    ListIter_ptr it;
    NODE_LIST_FOREACH(vars, it) {
      node_ptr v = NodeList_elem_at(vars, it);
      if (std::find(trans_vars.begin(), trans_vars.end(), v) == trans_vars.end()) trans_vars.push_back(v);
    }
    NodeList_destroy(vars);
  }
  layer_ = SymbTable_create_layer(st_, kLayer, INSERT_DEFAULT);
  l_var_ = fresh("#LTL_l");
  loop_exists_var_ = fresh("#LTL_LoopExists");
  fresh("#LTL_ass_SimplePath");
  last_state_var_ = fresh("#LTL_LastState");
  // Must come before the commits below, as it declares the remaining variables of the layer. It
  // also stops with an error on an unsupported operator while nothing is committed yet.
  init_info();
  if (!SymbTable_layer_class_exists(st_, kArtifacts)) SymbTable_create_layer_class(st_, kArtifacts);
  SymbTable_add_layer_to_class(st_, kLayer, kArtifacts);
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc_), kLayer);
  BaseEnc_commit_layer(enc_, kLayer);
  committed_ = true;
  collect_formula_vars(trans_vars);
  // Needed before the first init_vector, whose guard reads it.
  loop_exists_ = at(loop_exists_var_, 0);

  init_vector(L);
  init_vector(E);
  add(drev_bmc_init_at(enc_, fsm_, time_of_step(0)));
  base_constraints();
  // The previous bound, far enough below zero that all the max() starts give 0 in the first round.
  // After that only what is new is asserted: with p = 0 and k = 1 the loops add the row of step 2,
  // the transition from 0 to 1, and the constraints of step 1.
  int p = -1000;
  bool forced = false;
  int k = 0;
  if (max_k < 0) {
    StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", max_k);
    return 0;
  }
  for (;;) {
    if (verbose() >= 1) Logger_log(logger_, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    for (int i = std::max(p + 2, 0); i <= k + 1; ++i) init_vector(time_of_step(i));
    // Each call covers exactly one transition and brings INVAR and the masks for both of its ends.
    for (int i = std::max(p, 0); i < k; ++i) add(drev_bmc_trans_at(enc_, fsm_, time_of_step(i), time_of_step(i + 1)));
    for (int i = std::max(p + 1, 0); i <= k; ++i)
      add(i == 0 ? Iff(at(l_var_, time_of_step(0)), ff())
                 : Implies(at(l_var_, time_of_step(i)), eq_vectors(s_vars_, time_of_step(i - 1), E)));
    // May stay for good: a step below k is not the last one at any larger bound either.
    for (int i = std::max(p, 0); i < k; ++i) add(Iff(at(last_state_var_, time_of_step(i)), ff()));
    for (int i = std::max(p + 1, 0); i <= k; ++i)
      if (node_ptr c = build_inloop(i)) add(c);
    for (int i = std::max(p + 1, 0); i <= k; ++i) add(Implies(at(l_var_, time_of_step(i)), loop_exists_));
    for (int i = std::max(p + 1, 0); i <= k; ++i) {
      invariant_future(i);
      invariant_past(i);
    }
    // The formula is demanded once, at the first step and depth 0, and outside the backtrack
    // point, so it holds at all bounds.
    if (!forced) {
      add(tr(phi_, time_of_step(0), 0));
      forced = true;
    }
    if (completeness) {
      for (int i = std::max(p + 1, 0); i <= k; ++i)
        for (int j = 0; j < i; ++j) add(simple_path(j, i));
      // Solved before the constraints of bound k are added. If even this weaker set has no model,
      // neither bound k nor a larger one has a counterexample, and the smaller ones have been
      // refuted in earlier rounds. Any other answer leaves the question open and the search goes
      // on.
      if (DrevEnc_solve(enc_) == 0) {
        StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", k);
        report(prop, "  is true\n");
        Prop_set_status(prop, Prop_True);
        return 2;
      }
      StreamMgr_print_output(streams_, "-- could not terminate yet with bound %d\n", k);
    }
    if (verbose() >= 2) Logger_log(logger_, "Adding k-dependent stuff\n");
    DrevEnc_push_backtrack_point(enc_);
    add(Iff(at(last_state_var_, time_of_step(k)), tt()));
    // Step k + 1 is only a look-ahead row, so the loop may not start there.
    add(Iff(at(l_var_, time_of_step(k + 1)), ff()));
    add(eq_vectors(s_vars_, E, time_of_step(k)));
    // Ties LoopExists to the selectors 1..k in both directions. The permanent part only says that
    // a selector implies a loop, because a larger bound may still offer another start.
    add(Iff(loop_exists_, inloop(k)));
    formula_dependent(k);
    const bool found = DrevEnc_solve(enc_) == 1;
    if (found) {
      StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", k);
      report(prop, "  is false\n");
      Prop_set_status(prop, Prop_False);
      // The trace is read from the model here, before the pop below discards the constraints it
      // belongs to. The property keeps the registered index plus one.
      if (OptsHandler_get_bool_option_value(opts_, "counter_examples")) Prop_set_trace(prop, counterexample(k) + 1);
    } else {
      StreamMgr_print_output(streams_, "-- no counterexample found with bound %d\n", k);
    }
    if (verbose() >= 2) StreamMgr_print_error(streams_, "Deleting k-dependent stuff\n");
    // Reached with and without a counterexample, so the push and the pop stay paired on both ways.
    DrevEnc_pop_backtrack_point(enc_);
    // The bound is inclusive: max_k = 2 tries 0, 1 and 2.
    if (k + 1 > max_k) {
      if (!found) StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", k);
      return found ? 1 : 0;
    }
    p = k;
    if (found) return 1;
    ++k;
  }
}

}  // namespace

int drev_sbmc_run_counter_get(VamorEnv* env) {
  // The number of the latest run, or -1 when there was none since the last reset; run() adds one
  // to it, so numbering starts at 0.
  return VamorEnv_has_value(env, kRunCounter) ? PTR_TO_INT(VamorEnv_get_value(env, kRunCounter)) - 1 : -1;
}

void drev_sbmc_run_counter_reset(VamorEnv* env) {
  if (VamorEnv_has_value(env, kRunCounter)) VamorEnv_remove_value(env, kRunCounter);
}

// Builds the formula that a counterexample must satisfy: the negated property together with G F j
// for each justice constraint j. For G p under justice q this becomes F !p & G F q after
// normalisation.
node_ptr drev_sbmc_formula_to_check(VamorEnv* env, Prop* prop) {
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(prop);
  NodeMgr_ptr nodes = NodeMgr_get(env);
  node_ptr f = Wff_make_not(nodes, Prop_get_expr_core(prop));
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  for (node_ptr j = justice; j != nullptr; j = cdr(j))
    f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(j))));
  // Raised before any variable is declared or constraint asserted, so there is no translation to
  // undo.
  if (SexpFsm_get_compassion(fsm) != nullptr)
    ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "The SBMC engine does not handle compassion constraints.\n");
  NodeMgr_free_list(nodes, justice);
  return drev_bmc_normalise_formula(SexpFsm_get_symb_table(fsm), f);
}

// Checks one property and returns 0 whatever the verdict, which is found in the status of the
// property. The rewritten property carries it until the Rewriting destructor brings the original
// up to date.
int Drev_Sbmc_zigzag_incr(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int max_k, bool virtual_unrolling,
                          bool completeness) {
  // A property that already has a verdict is left alone and counts as handled.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  Prop_get_sexp_fsm_for_check(env, prop);
  // The rewriter goes on every way out; after an error the rewritten
  // property is still unchecked, so the update leaves the caller's as it was.
  struct Rewriting {
    DrevPropRewriter* r;
    ~Rewriting() {
      Prop_Rewriter_update_original_property(r);
      DrevPropRewriter_destroy(r);
    }
  } rewriting{DrevPropRewriter_create(prop, 1, 0, enc, nullptr)};
  Prop* checked = Prop_Rewriter_rewrite(rewriting.r);
  SexpFsm* fsm = Prop_get_scalar_sexp_fsm(checked);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  if (completeness) {
    SymbTableIter iter;
    SYMB_TABLE_FOREACH(st, iter, KIND_STATE_VAR | KIND_INPUT_VAR | KIND_FROZEN_VAR) {
      node_ptr v = SymbTable_iter_get_symbol(st, &iter);
      if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) {
        StreamMgr_print_error(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                              "*** Warning: Performing completeness check with models that contain ***\n"
                              "*** Warning: infinite precision variables is still experimental and ***\n"
                              "*** Warning: may result in errors or strange behaviors              ***\n");
        // One such variable is enough; the warning appears at most once per property.
        break;
      }
    }
  }
  node_ptr phi = drev_sbmc_formula_to_check(env, checked);
  // Comes after the rewriting and before the run, so that the translation starts on a freshly
  // reset encoder.
  DrevEnc_reset(enc);
  {
    // The translation's layer is released before the rewriter's, which was
    // committed before it.
    Sbmc sbmc(env, enc, fsm, phi, virtual_unrolling);
    // The returned code is not needed: run() has recorded the outcome in the property.
    sbmc.run(checked, max_k, completeness);
  }
  return 0;
}

int drev_sbmc_check_ltl_incr(VamorEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness) {
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  DrevEnc_ptr enc = DrevEnc_create_default_with_layers(bdd_enc);
  // The answer if an error cuts the check short, since the assignment inside the protected call is
  // then never reached.
  int result = 1;
  ErrorMgr_protect(err, [&] { result = Drev_Sbmc_zigzag_incr(env, enc, prop, max_k, virtual_unrolling, completeness); });
  // Outside the protected call, so the encoder made for this property is destroyed after an error
  // too.
  DrevEnc_destroy(enc);
  return result;
}

int drev_sbmc_check_ltl_incr_list(VamorEnv* env, ItemList* props, int max_k, bool virtual_unrolling,
                                  bool completeness) {
  ItemListGen* gen = ItemList_start_gen(props);
  void* data = nullptr;
  int result = 0;
  // Stops at the first property whose check ended in an error; a property found false returns 0
  // and does not stop the rest.
  while (result == 0 && ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK)
    result = drev_sbmc_check_ltl_incr(env, static_cast<Prop*>(data), max_k, virtual_unrolling, completeness);
  ItemListGen_finish(gen);
  return result;
}
