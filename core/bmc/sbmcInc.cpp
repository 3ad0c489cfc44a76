// Simple bounded model checking with one incremental solver (zig-zag).
//
// The truth of every subformula f at frame t and past depth d is a BE
// [[f]]_t^d. Frames: 0 is L (the state the loop returns to), 1 is E (a
// copy of the last step k), model step i is frame i+2. Temporal subformulas
// get fresh state variables ("translation variables") declared in a layer
// of their own for the run; l_i selects the step the loop returns to,
// InLoop_i says step i is inside the loop, LastState_i that i is the last
// step. Constraints valid for every larger bound are added permanently as
// the bound grows (the base at L and E, each step's invariant); the few
// that hold only for the current bound k go into a group dropped after the
// bound. With virtual unrolling, past operators see the loop unrolled as
// many times as their past depth: depth d > 0 at the loop start reads the
// previous copy's value from E at depth d-1.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Grows one set of solver constraints bound by bound until a counterexample, a proof or the
// largest bound ends the run. The run declares all its variables, commits their layer, fills
// frames L and E and adds the base constraints, in that order. At each bound, init_vector prepares
// the BEs of new frames, the invariant methods constrain the new steps through tr(), and
// formula_dependent closes the path at the current bound. All additions go through add(), where
// in_group_ decides between the permanent group and the one dropped after the bound.
const char kLayer[] = "LTL translation vars";

// What is known of one subformula. A node with variables has pd + 1 of them, and its entries in
// `at` are those variables at a frame. A node without them has BEs composed from its operands.
struct NodeInfo {
  int pd = 0;
  std::vector<node_ptr> vars;               /* per depth, empty when none */
  node_ptr aux_f = nullptr, aux_g = nullptr; /* <<F f>>, <<G f>> */
  std::vector<std::vector<be_ptr>> at;       /* per frame, per depth */
};

// One object serves one run. Its destructor takes the translation variables out of the encoders
// and the symbol table, whichever way the run ends.
class Sbmc {
 public:
  Sbmc(BmcReport& r, const BeFsm* fsm, node_ptr wff, bool virtual_unrolling)
      : r_(r), fsm_(fsm), enc_(fsm->encoder), m_(BeEnc_get_be_manager(enc_)), env_(enc_->environment()),
        st_(BaseEnc_get_symb_table(enc_)), wff_(wff), vu_(virtual_unrolling) {}
  ~Sbmc() { remove_layer(); }
  Sbmc(const Sbmc&) = delete;
  Sbmc& operator=(const Sbmc&) = delete;

  int run(const std::vector<node_ptr>& trans_vars, int max_k, bool completeness);

 private:
  /* ---- variables ---- */
  node_ptr fresh(const std::string& base) {
    const std::string text = std::to_string(uid_ - 2) + "_" + base;
    node_ptr name = NodeMgr_find_node(NodeMgr_get(env_), DOT, nullptr, node_env_find_atom(env_, text.c_str()));
    SymbLayer_declare_state_var(layer_, name, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    return name;
  }
  node_ptr fresh_t() { return fresh("#LTL_t" + std::to_string(counter_++)); }
  void remove_layer() {
    // The layer is null when no solver could be created, and then there is nothing to undo. The
    // encoders are asked to drop it only if it was committed, and before the symbol table does.
    if (layer_ == nullptr) return;
    if (committed_) {
      BaseEnc_remove_layer(enc_, kLayer);
      BaseEnc_remove_layer(BoolEncClient_get_bool_enc(enc_), kLayer);
    }
    SymbTable_remove_layer(st_, layer_);
    layer_ = nullptr;
  }
  be_ptr at(node_ptr var, int frame) { return BeEnc_name_to_timed(enc_, var, frame); }
  // Step 0 is frame 2, so the frame before it is E and not a predecessor step. Constraints that
  // look one frame back therefore need a separate case for step 0.
  static int frame(int step) { return step + 2; }

  /* ---- the formula ---- */
  bool is_atom(node_ptr f) const {
    const int t = node_get_type(f);
    return t == DOT || t == BIT || t == ARRAY || t == ATOM;
  }
  bool is_input(node_ptr f) const { return is_atom(f) && SymbTable_is_symbol_input_var(st_, f); }
  // Lists a shared subformula once and after its operands: for p U !p the order is p, !p, p U !p.
  // Atoms are not entered, as their children are parts of a name and not formulas.
  void order(node_ptr f, std::unordered_map<node_ptr, bool>& seen) {
    if (f == nullptr || seen[f]) return;
    seen[f] = true;
    if (!is_atom(f) && node_get_type(f) != TRUE && node_get_type(f) != FALSE) {
      order(car(f), seen);
      order(cdr(f), seen);
    }
    nodes_.push_back(f);
  }
  void allocate(NodeInfo& n) {
    // A node may be asked for twice, by its own operator and by a parent X, Y or Z, and must keep
    // its first variables. Its depth has to be final by then, which the children-first order
    // ensures.
    if (!n.vars.empty()) return;
    for (int d = 0; d <= n.pd; ++d) {
      n.vars.push_back(fresh_t());
      (d == 0 ? d0_ : dx_).push_back(n.vars.back());
    }
  }
  void init_info();
  void init_vector(int frame);
  be_ptr tr(node_ptr f, int frame, int d) {
    NodeInfo& n = info_[f];
    // A depth beyond the formula's own reads its deepest copy, because further unrolling no longer
    // changes the value. With pd 1, depth 3 reads entry 1. The frame must have been filled by
    // init_vector.
    return n.at[static_cast<size_t>(frame)][static_cast<size_t>(std::min(d, n.pd))];
  }
  int pd(node_ptr f) { return info_[f].pd; }

  /* ---- constraints ---- */
  void add(be_ptr f) {
    const SatGroup g = in_group_ ? group_ : SatSolver_get_permanent_group(solver_);
    Bmc_Utils_add_be_into_group(solver_, g, f, enc_);
  }
  be_ptr eq_vectors(const std::vector<node_ptr>& vars, int fa, int fb) {
    // With no variables this is true, so a negated comparison of an empty list adds no way for two
    // steps to differ.
    be_ptr r = Be_Truth(m_);
    for (node_ptr v : vars) r = Be_And(m_, r, Be_Iff(m_, at(v, fa), at(v, fb)));
    return r;
  }
  be_ptr inloop(int i) {
    while (static_cast<int>(inloop_.size()) <= i) inloop_.push_back(nullptr);
    // Null for a step that build_inloop has not handled yet, so that has to run before the
    // constraints of the step.
    return inloop_[static_cast<size_t>(i)];
  }
  be_ptr build_inloop(int i);
  void base_constraints();
  void invariant_future(int i);
  void invariant_past(int i);
  void formula_dependent(int k);
  be_ptr simple_path(int i, int k);

  BmcReport& r_;
  const BeFsm* fsm_;
  BeEnc* enc_;
  Be_Manager* m_;
  VamorEnv* env_;
  SymbTable_ptr st_;
  node_ptr wff_;
  bool vu_;
  long uid_ = 0;
  unsigned counter_ = 0;
  SymbLayer_ptr layer_ = nullptr;
  bool committed_ = false;
  node_ptr l_var_ = nullptr, loop_exists_var_ = nullptr, last_state_var_ = nullptr;
  // Taken at frame 0 alone: whether the path loops is one truth for the whole path, not one per
  // step.
  be_ptr loop_exists_ = nullptr;
  std::vector<node_ptr> nodes_; /* children before parents */
  std::unordered_map<node_ptr, NodeInfo> info_;
  // The variables simple_path compares: translation variables of depth 0, the deeper ones, the
  // auxiliary ones, and those of the model's state.
  std::vector<node_ptr> d0_, dx_, aux_, s_vars_;
  std::vector<be_ptr> inloop_;
  SatIncSolver* solver_ = nullptr;
  SatGroup group_ = 0;
  bool in_group_ = false;
};

// Gives each subformula its past depth and its variables. With virtual unrolling every past
// operator adds one level: a S b over atoms has depth 1 and O (a S b) depth 2, hence three
// variables. Without it all depths are 0. Operands come first in nodes_, so their depths are ready
// when a parent asks.
void Sbmc::init_info() {
  std::unordered_map<node_ptr, bool> seen;
  order(wff_, seen);
  ErrorMgr* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env_, ENV_ERROR_MANAGER));
  for (node_ptr f : nodes_) {
    // The reference stays valid while further entries are added, because an unordered_map does not
    // move its elements.
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    auto cpd = [&](node_ptr c) { return c != nullptr ? info_[c].pd : 0; };
    auto aux = [&](node_ptr operand, bool f_kind) {
      // The helper belongs to the operand, so F a and b U a share one variable for a.
      NodeInfo& o = info_[operand];
      node_ptr& slot = f_kind ? o.aux_f : o.aux_g;
      if (slot == nullptr) {
        slot = fresh_t();
        aux_.push_back(slot);
      }
    };
    switch (t) {
      case TRUE: case FALSE: case ARRAY: case ATOM: case DOT: case BIT:
        break;
      case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
        n.pd = std::max(cpd(car(f)), cpd(cdr(f)));
        break;
      case NOT:
        n.pd = cpd(car(f));
        break;
      case S: case T:
        n.pd = vu_ ? std::max(cpd(car(f)), cpd(cdr(f))) + 1 : 0;
        allocate(n);
        break;
      case U: case V:
        n.pd = std::max(cpd(car(f)), cpd(cdr(f)));
        allocate(n);
        aux(cdr(f), t == U);
        break;
      case X:
        n.pd = cpd(car(f));
        allocate(n);
        // The operand is read one step ahead, at frame k + 1 for the last step. formula_dependent
        // ties that frame to the loop start just for nodes with variables, so the operand needs
        // some too.
        allocate(info_[car(f)]);
        break;
      case Y: case Z:
        n.pd = vu_ ? cpd(car(f)) + 1 : 0;
        allocate(n);
        allocate(info_[car(f)]);
        break;
      case G: case F:
        n.pd = cpd(car(f));
        allocate(n);
        aux(car(f), t == F);
        break;
      case H: case O:
        n.pd = vu_ ? cpd(car(f)) + 1 : 0;
        allocate(n);
        break;
      default:
        ErrorMgr_internal_error(err, "%s:%d: Something not yet implemented\n", "core/bmc/sbmcInc", __LINE__);
    }
  }
}

// Fills one frame for all subformulas. Operands come before their parents, so tr() on the same
// frame finds them ready. A translation variable is entered as it is, and the constraints added
// elsewhere give it its meaning.
void Sbmc::init_vector(int fr) {
  be_ptr last_state = at(last_state_var_, fr);
  ErrorMgr* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env_, ENV_ERROR_MANAGER));
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    if (static_cast<int>(n.at.size()) <= fr) n.at.resize(static_cast<size_t>(fr) + 1);
    std::vector<be_ptr>& v = n.at[static_cast<size_t>(fr)];
    v.assign(static_cast<size_t>(n.pd) + 1, nullptr);
    for (int d = 0; d <= n.pd; ++d) {
      if (!n.vars.empty()) {
        v[d] = at(n.vars[d], fr);
        continue;
      }
      switch (node_get_type(f)) {
        case TRUE: v[d] = Be_Truth(m_); break;
        case FALSE: v[d] = Be_Falsity(m_); break;
        case ARRAY: case ATOM: case DOT: case BIT:
          v[d] = at(f, fr);
          /* an input has no value at the last step unless the path loops */
          if (is_input(f)) v[d] = Be_And(m_, v[d], Be_Or(m_, Be_Not(m_, last_state), loop_exists_));
          break;
        case NOT:
          v[d] = Be_Not(m_, tr(car(f), fr, d));
          // The operand already carries the guard, so negating it alone would give true at the
          // last step of a path without a loop. Guarding the result again makes both p and !p
          // false there.
          if (is_input(car(f))) v[d] = Be_And(m_, v[d], Be_Or(m_, Be_Not(m_, last_state), loop_exists_));
          break;
        case OR: v[d] = Be_Or(m_, tr(car(f), fr, d), tr(cdr(f), fr, d)); break;
        case AND: v[d] = Be_And(m_, tr(car(f), fr, d), tr(cdr(f), fr, d)); break;
        case IMPLIES: case IFF: case XOR: case XNOR:
          ErrorMgr_internal_error(err, "%s:%d: Formula not in NNF\n", "core/bmc/sbmcInc", __LINE__);
        default:
          ErrorMgr_internal_error(err, "%s:%d: Something not implemented", "core/bmc/sbmcInc", __LINE__);
      }
    }
  }
}

// Returns the constraint to add for step i, or null for step 0, and records InLoop_i as
// InLoop_(i-1) or l_i. The constraint forbids a second loop start: if l_2 holds, InLoop_2 does
// too, and l_3, l_4 and so on must be false. Steps have to be built in rising order, since each
// reads the one before.
be_ptr Sbmc::build_inloop(int i) {
  inloop(i);
  if (i == 0) {
    if (inloop_[0] == nullptr) inloop_[0] = Be_Falsity(m_);
    return nullptr;
  }
  be_ptr l_i = at(l_var_, frame(i));
  be_ptr c = Be_Implies(m_, inloop_[static_cast<size_t>(i) - 1], Be_Not(m_, l_i));
  if (inloop_[static_cast<size_t>(i)] == nullptr) inloop_[static_cast<size_t>(i)] = Be_Or(m_, inloop_[static_cast<size_t>(i) - 1], l_i);
  return c;
}

// Constraints on L and E alone, added once before the first bound. Since E stands for the last
// step, its successor is L in the next copy of the loop, which is why future operators read L
// through dplus. With p = 1, depth 0 reads depth 1 and depth 1 stays at 1.
void Sbmc::base_constraints() {
  const int E = 1, L = 0;
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    const int p = n.pd;
    auto dplus = [&](int d) { return std::min(d + 1, p); };
    if (!n.vars.empty()) {
      switch (t) {
        case ARRAY: case ATOM: case DOT: case BIT:
          // An input gets no equality here; its variable at E is fixed by formula_dependent, which
          // ties it to the guarded value at step k.
          if (!is_input(f)) add(Be_Iff(m_, tr(f, E, 0), at(f, E)));
          break;
        case TRUE: add(Be_Iff(m_, tr(f, E, 0), Be_Truth(m_))); break;
        case FALSE: add(Be_Iff(m_, tr(f, E, 0), Be_Falsity(m_))); break;
        case NOT:
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, E, d), Be_Not(m_, tr(a, E, d))));
          break;
        case OR: case AND:
          for (int d = 0; d <= p; ++d)
            add(Be_Iff(m_, tr(f, E, d), t == OR ? Be_Or(m_, tr(a, E, d), tr(b, E, d)) : Be_And(m_, tr(a, E, d), tr(b, E, d))));
          break;
        case X:
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, E, d), tr(a, L, dplus(d))));
          break;
        case G: {
          be_ptr aux_e = at(info_[a].aux_g, E);
          // Round a loop the recurrence "a now and G a next" is also satisfied by false
          // everywhere. The helper at E is true when a held at all loop steps, and it then forces
          // G a to be true.
          add(Be_Implies(m_, loop_exists_, Be_Implies(m_, aux_e, tr(f, E, p))));
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, E, d), Be_And(m_, tr(a, E, d), tr(f, L, dplus(d)))));
          for (int d = 0; d < p; ++d) add(Be_Implies(m_, tr(f, E, d), tr(f, E, d + 1)));
          add(Be_Implies(m_, tr(f, E, p), aux_e));
          break;
        }
        case F: {
          be_ptr aux_e = at(info_[a].aux_f, E);
          // The opposite case of G: "a now or F a next" could stay true round the loop without a
          // ever holding. F a at the deepest copy of E therefore needs the helper, which records
          // that a did hold inside the loop.
          add(Be_Implies(m_, loop_exists_, Be_Implies(m_, tr(f, E, p), aux_e)));
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, E, d), Be_Or(m_, tr(a, E, d), tr(f, L, dplus(d)))));
          for (int d = 0; d < p; ++d) add(Be_Implies(m_, tr(f, E, d + 1), tr(f, E, d)));
          add(Be_Implies(m_, aux_e, tr(f, E, p)));
          break;
        }
        case U:
          // Like F for the right operand: a U b may not be put off for ever, so b has to occur in
          // the loop.
          add(Be_Implies(m_, loop_exists_, Be_Implies(m_, tr(f, E, p), at(info_[b].aux_f, E))));
          for (int d = 0; d <= p; ++d)
            add(Be_Iff(m_, tr(f, E, d), Be_Or(m_, tr(b, E, d), Be_And(m_, tr(a, E, d), tr(f, L, dplus(d))))));
          break;
        case V:
          // Like G for the right operand: if b holds all round the loop, a V b must be true even
          // when a never is.
          add(Be_Implies(m_, loop_exists_, Be_Implies(m_, at(info_[b].aux_g, E), tr(f, E, p))));
          for (int d = 0; d <= p; ++d)
            add(Be_Iff(m_, tr(f, E, d), Be_And(m_, tr(b, E, d), Be_Or(m_, tr(a, E, d), tr(f, L, dplus(d))))));
          break;
        case H:
          // A deeper copy has a longer past, so H can only turn from true to false as the depth
          // grows, and O only from false to true.
          for (int d = 0; d < p; ++d) add(Be_Implies(m_, tr(f, E, d + 1), tr(f, E, d)));
          break;
        case O:
          for (int d = 0; d < p; ++d) add(Be_Implies(m_, tr(f, E, d), tr(f, E, d + 1)));
          break;
        default:
          break;
      }
      /* without a loop the L copy is all false */
      for (int d = 0; d <= p; ++d) add(Be_Implies(m_, Be_Not(m_, loop_exists_), Be_Not(m_, tr(f, L, d))));
    }
  }
}

// Defines future operators and atoms at step i, the helpers, and the link between step i and L. It
// reads frame i + 1, so that frame must be filled first. Nothing here mentions the current bound,
// which is why the constraints may stay when it grows.
void Sbmc::invariant_future(int i) {
  const int fi = frame(i), fn = frame(i + 1), E = 1, L = 0;
  be_ptr in_i = inloop(i);
  be_ptr l_i = at(l_var_, fi);
  be_ptr last = at(last_state_var_, fi);
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    const int p = n.pd;
    if (!n.vars.empty()) {
      switch (t) {
        case ARRAY: case ATOM: case DOT: case BIT: {
          be_ptr v = at(f, fi);
          if (is_input(f)) v = Be_And(m_, v, Be_Or(m_, Be_Not(m_, last), loop_exists_));
          add(Be_Iff(m_, tr(f, fi, 0), v));
          break;
        }
        case TRUE: add(Be_Iff(m_, tr(f, fi, 0), Be_Truth(m_))); break;
        case FALSE: add(Be_Iff(m_, tr(f, fi, 0), Be_Falsity(m_))); break;
        case NOT:
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, fi, d), Be_Not(m_, tr(a, fi, d))));
          break;
        case OR: case AND:
          for (int d = 0; d <= p; ++d)
            add(Be_Iff(m_, tr(f, fi, d),
                       t == OR ? Be_Or(m_, tr(a, fi, d), tr(b, fi, d)) : Be_And(m_, tr(a, fi, d), tr(b, fi, d))));
          break;
        case X:
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, fi, d), tr(a, fn, d)));
          break;
        case G:
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, fi, d), Be_And(m_, tr(a, fi, d), tr(f, fn, d))));
          // Outside the loop the helper is true anyway. Inside, G a at the deepest copy runs all
          // round the loop and so covers the steps the helper has collected.
          add(Be_Implies(m_, tr(f, fi, p), at(info_[a].aux_g, fi)));
          for (int d = 0; d < p; ++d) {
            add(Be_Implies(m_, in_i, Be_Implies(m_, tr(f, fi, d), tr(f, fi, d + 1))));
            add(Be_Implies(m_, tr(f, fi, d), tr(f, E, d)));
          }
          break;
        case F:
          for (int d = 0; d <= p; ++d) add(Be_Iff(m_, tr(f, fi, d), Be_Or(m_, tr(a, fi, d), tr(f, fn, d))));
          add(Be_Implies(m_, at(info_[a].aux_f, fi), tr(f, fi, p)));
          for (int d = 0; d < p; ++d) {
            add(Be_Implies(m_, in_i, Be_Implies(m_, tr(f, fi, d + 1), tr(f, fi, d))));
            add(Be_Implies(m_, tr(f, E, d), tr(f, fi, d)));
          }
          break;
        case U:
          for (int d = 0; d <= p; ++d)
            add(Be_Iff(m_, tr(f, fi, d), Be_Or(m_, tr(b, fi, d), Be_And(m_, tr(a, fi, d), tr(f, fn, d)))));
          break;
        case V:
          for (int d = 0; d <= p; ++d)
            add(Be_Iff(m_, tr(f, fi, d), Be_And(m_, tr(b, fi, d), Be_Or(m_, tr(a, fi, d), tr(f, fn, d)))));
          break;
        default:
          break;
      }
    }
    if (n.aux_f != nullptr) {
      be_ptr cur = at(n.aux_f, fi);
      // Records whether the operand has held at some loop step so far. If the loop starts at step
      // 2 and the operand holds at steps 1 and 3, the helper is false up to step 2 and true from 3
      // on. Step 0 starts it at false, as the frame before it is E.
      add(i == 0 ? Be_Iff(m_, cur, Be_Falsity(m_))
                 : Be_Iff(m_, cur, Be_Or(m_, at(n.aux_f, fi - 1), Be_And(m_, in_i, tr(f, fi, p)))));
      add(Be_Implies(m_, cur, at(n.aux_f, E)));
    }
    if (n.aux_g != nullptr) {
      be_ptr cur = at(n.aux_g, fi);
      // The counterpart for G starts true and turns false for good at the first loop step where
      // the operand fails. Steps before the loop don't count.
      add(i == 0 ? Be_Iff(m_, cur, Be_Truth(m_))
                 : Be_Iff(m_, cur, Be_And(m_, at(n.aux_g, fi - 1), Be_Or(m_, Be_Not(m_, in_i), tr(f, fi, p)))));
      add(Be_Implies(m_, at(n.aux_g, E), cur));
    }
    // Makes L a copy of the chosen loop start, at all depths. At most one l_i can be true, so L
    // never has to match two steps.
    if (!n.vars.empty())
      for (int d = 0; d <= p; ++d) add(Be_Implies(m_, l_i, Be_Iff(m_, tr(f, L, d), tr(f, fi, d))));
  }
}

// Defines the past operators at step i from the step before it. At the loop start there are two
// such steps: i - 1 on first entry, and E when coming round again. The depth tells which one is
// meant.
void Sbmc::invariant_past(int i) {
  const int fi = frame(i), E = 1;
  be_ptr in_i = inloop(i);
  be_ptr l_i = at(l_var_, fi);
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    const int t = node_get_type(f);
    if (t != Y && t != Z && t != S && t != T && t != O && t != H) continue;
    node_ptr a = car(f), b = cdr(f);
    const int p = n.pd;
    /* the value of psi just before step i at depth d (d > 0 at the loop
       start: the previous copy, read from E one depth lower) */
    auto prev = [&](node_ptr psi, int d) {
      if (d == 0) return tr(psi, fi - 1, 0);
      return Be_Ite(m_, l_i, tr(psi, E, d - 1), tr(psi, fi - 1, d));
    };
    // Reads the deepest copy on both ways in, so at the loop start the previous round is taken at
    // the same depth and not one lower.
    auto prev_top = [&](node_ptr psi) {
      const int top = pd(psi);
      return Be_Ite(m_, l_i, tr(psi, E, top), tr(psi, fi - 1, top));
    };
    auto step = [&](int d, be_ptr pv) -> be_ptr {
      switch (t) {
        case Y: case Z: return pv;
        case S: return Be_Or(m_, tr(b, fi, d), Be_And(m_, tr(a, fi, d), pv));
        case T: return Be_And(m_, tr(b, fi, d), Be_Or(m_, tr(a, fi, d), pv));
        case O: return Be_Or(m_, tr(a, fi, d), pv);
        default: return Be_And(m_, tr(a, fi, d), pv);
      }
    };
    for (int d = 0; d <= p; ++d) {
      // Step 0 has no past: Y is false, Z is true, and the others reduce to their operand, the
      // right one for S and T. The value is the same at all depths because the loop can't start
      // here.
      if (i == 0) {
        be_ptr v;
        switch (t) {
          case Y: v = Be_Falsity(m_); break;
          case Z: v = Be_Truth(m_); break;
          case S: case T: v = tr(b, fi, 0); break;
          default: v = tr(a, fi, 0); break;
        }
        add(Be_Iff(m_, tr(f, fi, d), v));
        continue;
      }
      /* tr() reads every operand at its own depth when d exceeds it */
      node_ptr psi = (t == Y || t == Z) ? a : f;
      add(Be_Iff(m_, tr(f, fi, d), step(d, prev(psi, d))));
      // At the deepest copy the value must also agree with coming round from E at that same depth,
      // so the past has settled there. Without virtual unrolling p is 0, and a loop can then close
      // only where the past operators get the same value from step i - 1 and from E.
      if (d == p) add(Be_Iff(m_, tr(f, fi, d), step(d, prev_top(psi))));
    }
    if (i > 0 && (t == O || t == H)) {
      for (int d = 0; d < p; ++d) {
        if (t == O) {
          add(Be_Implies(m_, in_i, Be_Implies(m_, tr(f, fi, d), tr(f, fi, d + 1))));
          add(Be_Implies(m_, in_i, Be_Implies(m_, tr(f, fi, d), tr(f, E, d))));
        } else {
          add(Be_Implies(m_, in_i, Be_Implies(m_, tr(f, fi, d + 1), tr(f, fi, d))));
          add(Be_Implies(m_, in_i, Be_Implies(m_, tr(f, E, d), tr(f, fi, d))));
        }
      }
    }
  }
}

// Closes the path at bound k and is called while the droppable group is in use, since none of this
// holds for the next bound.
void Sbmc::formula_dependent(int k) {
  const int fk = frame(k), fn = frame(k + 1), E = 1, L = 0;
  for (node_ptr f : nodes_) {
    NodeInfo& n = info_[f];
    if (!n.vars.empty()) {
      for (int d = 0; d <= n.pd; ++d) add(Be_Iff(m_, tr(f, E, d), tr(f, fk, d)));
      // The successor of step k is the loop start, one copy deeper: with pd 2, depths 0, 1, 2 read
      // 1, 2, 2 at L. Without a loop L is all false, so nothing is promised beyond the last step.
      for (int d = 0; d <= n.pd; ++d) add(Be_Iff(m_, tr(f, fn, d), tr(f, L, std::min(d + 1, n.pd))));
    }
    // The constraints at E judge the whole loop by these helpers, so E has to carry what was
    // collected up to step k.
    if (n.aux_f != nullptr) add(Be_Iff(m_, at(n.aux_f, E), at(n.aux_f, fk)));
    if (n.aux_g != nullptr) add(Be_Iff(m_, at(n.aux_g, E), at(n.aux_g, fk)));
  }
}

// States that steps i and k differ in something that matters: the state, being in the loop, or a
// subformula value at depth 0. Deeper values and helpers count only if both steps are in the loop.
// Equal states at steps 1 and 3 are thus allowed if the loop starts at step 2.
be_ptr Sbmc::simple_path(int i, int k) {
  const int fi = frame(i), fk = frame(k);
  be_ptr in_i = inloop(i), in_k = inloop(k);
  be_ptr r = Be_Not(m_, eq_vectors(s_vars_, fi, fk));
  r = Be_Or(m_, r, Be_Not(m_, Be_Iff(m_, in_i, in_k)));
  r = Be_Or(m_, r, Be_Not(m_, eq_vectors(d0_, fi, fk)));
  be_ptr deeper = Be_Or(m_, Be_Not(m_, eq_vectors(dx_, fi, fk)), Be_Not(m_, eq_vectors(aux_, fi, fk)));
  return Be_Or(m_, r, Be_And(m_, Be_And(m_, in_i, in_k), deeper));
}

int Sbmc::run(const std::vector<node_ptr>& trans_vars, int max_k, bool completeness) {
  BmcIncSolver solver = bmc_create_inc_solver(env_);
  // Returning here leaves the layer uncreated, so the destructor has nothing to remove.
  if (!solver) return 1;
  solver_ = solver.get();
  /* names unique per run */
  uid_ = VamorEnv_has_value(env_, "esbmcuid") ? PTR_TO_INT(VamorEnv_get_value(env_, "esbmcuid")) + 1 : 2;
  // The same counter serves the engine with a solver per bound, so the two don't hand out the same
  // prefix.
  VamorEnv_set_value(env_, "esbmcuid", PTR_FROM_INT(uid_));
  layer_ = SymbTable_create_layer(st_, kLayer, INSERT_DEFAULT);
  if (!SymbTable_layer_class_exists(st_, "Artifacts Class")) SymbTable_create_layer_class(st_, "Artifacts Class");
  SymbTable_add_layer_to_class(st_, kLayer, "Artifacts Class");
  l_var_ = fresh("#LTL_l");
  loop_exists_var_ = fresh("#LTL_LoopExists");
  fresh("#LTL_ass_SimplePath");
  last_state_var_ = fresh("#LTL_LastState");
  init_info();
  // The commit has to follow init_info, which declares the last of the translation variables, and
  // precede the first use of at(), which needs the encoder to know them.
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(enc_), kLayer);
  BaseEnc_commit_layer(enc_, kLayer);
  committed_ = true;
  /* the simple-path variables: the transition's, then the formula's */
  s_vars_ = trans_vars;
  // Atoms of the formula that the transition variables lack are added, so that equal steps also
  // agree on them. Frozen ones are left out, as they can't differ between steps.
  for (node_ptr f : nodes_)
    if (is_atom(f) && !SymbTable_is_symbol_frozen_var(st_, f) &&
        std::find(s_vars_.begin(), s_vars_.end(), f) == s_vars_.end())
      s_vars_.push_back(f);
  loop_exists_ = at(loop_exists_var_, 0);
  r_.frame_offset = 2;
  r_.loop_var = l_var_;

  init_vector(0);
  init_vector(1);
  add(Bmc_Model_GetInitAtTime(fsm_, frame(0)));
  base_constraints();
  const std::string unexpected = "Sbmc_zigzag_incr: Unexpected value in satResult";
  // The last bound handled, or -1. Bound 0 prepares steps 0 and 1 and constrains step 0. Bound 1
  // has start 1 and low 0: it prepares step 2, adds the transition from 0 to 1, and constrains
  // step 1.
  int prev = -1;
  for (int k = 0; k <= max_k; ++k) {
    const bool first = prev < 0;
    const int start = first ? 0 : prev + 1;
    const int low = std::max(prev, 0);
    bmc_log(env_, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    for (int s = first ? 0 : prev + 2; s <= k + 1; ++s) init_vector(frame(s));
    for (int i = low; i < k; ++i) add(Bmc_Model_GetUnrolling(fsm_, frame(i), frame(i + 1)));
    // If l_i holds, the last state repeats state i - 1, so step i follows it. With k = 4 and l_2
    // true, states 1 and 4 are equal and the path goes on with 2, 3, 4. Step 0 has no predecessor
    // and can't be chosen.
    for (int i = start; i <= k; ++i)
      add(i == 0 ? Be_Iff(m_, at(l_var_, frame(0)), Be_Falsity(m_))
                 : Be_Implies(m_, at(l_var_, frame(i)), eq_vectors(s_vars_, frame(i - 1), 1)));
    // Steps below k can never be last again, so this is permanent. That step k is the last is
    // stated in the group instead.
    for (int i = low; i < k; ++i) add(Be_Iff(m_, at(last_state_var_, frame(i)), Be_Falsity(m_)));
    // Has to come before the invariants of the same steps, which read InLoop_i.
    for (int i = start; i <= k; ++i)
      if (be_ptr c = build_inloop(i)) add(c);
    for (int i = start; i <= k; ++i) add(Be_Implies(m_, at(l_var_, frame(i)), loop_exists_));
    for (int i = std::max(prev + 1, 0); i <= k; ++i) {
      invariant_future(i);
      invariant_past(i);
    }
    // The formula is claimed once, at step 0 and depth 0, and holds for all bounds after that.
    if (first) add(tr(wff_, frame(0), 0));
    if (completeness) {
      for (int i = start; i <= k; ++i)
        for (int j = 0; j < i; ++j) add(simple_path(j, i));
      // This is solved before the path is closed at k. If no path of pairwise different steps can
      // satisfy the formula so far, longer ones can't either, so no counterexample exists at any
      // bound and the property is true.
      if (!bmc_solve(env_, solver_, unexpected.c_str())) {
        bmc_out(env_, "-- terminating with bound %d.\n", k);
        bmc_verdict(r_, "-- ", "  is true\n");
        r_.verdict = BMC_VERDICT_TRUE;
        r_.verdict_bound = k;
        return 0;
      }
      bmc_no_cex_line(r_, ("-- could not terminate yet with bound " + std::to_string(k)).c_str());
    }
    bmc_log(env_, 1, "Adding k-dependent stuff\n");
    group_ = SatIncSolver_create_group(solver_);
    in_group_ = true;
    add(Be_Iff(m_, at(last_state_var_, frame(k)), Be_Truth(m_)));
    // Step k + 1 is there just to be read as a successor, so the loop must start at step k or
    // earlier.
    add(Be_Iff(m_, at(l_var_, frame(k + 1)), Be_Falsity(m_)));
    add(eq_vectors(s_vars_, 1, frame(k)));
    // The permanent part says that a chosen start implies a loop. This adds the other direction
    // for bound k: a loop exists exactly when one of l_1 to l_k is true.
    add(Be_Iff(m_, loop_exists_, inloop(k)));
    formula_dependent(k);
    const bool sat = bmc_solve(env_, solver_, unexpected.c_str());
    if (sat) {
      bmc_out(env_, "-- terminating with bound %d.\n", k);
      bmc_verdict(r_, "-- ", "  is false\n");
      bmc_report_counterexample(r_, solver_, enc_, k, "BMC Counterexample");
    } else {
      bmc_no_cex_line(r_, ("-- no counterexample found with bound " + std::to_string(k)).c_str());
    }
    // The counterexample is reported before this point, while the constraints it satisfies are
    // still there. Clearing in_group_ sends the additions of the next bound to the permanent group
    // again.
    SatIncSolver_destroy_group(solver_, group_);
    in_group_ = false;
    if (sat) return 0;
    prev = k;
  }
  // The bounds ran out without an answer either way, so no verdict is set.
  bmc_out(env_, "-- terminating with bound %d.\n", max_k);
  return 0;
}

}  // namespace

// The formula is the negated property, so a satisfying path makes the property false. The answer
// is 1 when no solver could be created and 0 otherwise, with the outcome in the report.
int Sbmc_zigzag_run(BmcReport& report, const BeFsm* fsm, node_ptr wff, const std::vector<node_ptr>& trans_vars,
                    int max_k, bool virtual_unrolling, bool completeness) {
  Sbmc sbmc(report, fsm, wff, virtual_unrolling);
  return sbmc.run(trans_vars, max_k, completeness);
}
