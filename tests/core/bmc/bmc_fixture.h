// A BE encoder over Boolean state variables x0..x(n-1) and input variables
// i0..i(m-1), BE state machines built from node expressions, and an
// explicit-state oracle: states are bit masks, expressions are evaluated
// directly, LTL (future and past) is evaluated on finite paths with the
// pessimistic bounded semantics and on lassos exactly.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRun.h"
#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/compile_fixture.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/sat/SatSolver.h"
#include "core/wff/exprWff.h"
#include "core/utils/utils.h"

/* One step of a path: the state bits and the inputs taken from it. */
struct Step {
  // Bit v holds the value of x(v), so state 5 (binary 101) means x0 and x2 true, x1 false. The
  // input mask is laid out the same way over in(v).
  unsigned state = 0;
  unsigned input = 0;
};

// A test calls declare once, then machine, which builds the BE machine for the engine and keeps
// the same expressions for the explicit oracle. The oracle's answer can then be compared with the
// engine's verdict or with a trace decoded into cex.
class BmcTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    Bmc_init_opt(env);
    bool_enc = BoolEnc_create(st);
    enc = BeEnc_create(st, bool_enc);
    be = BeEnc_get_be_manager(enc);
  }
  // Releases in the reverse order of creation: the machines were built from expressions of enc,
  // and enc was built on bool_enc.
  void TearDown() override {
    for (BeFsm* f : fsms) BeFsm_destroy(f);
    BeEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    CompileTest::TearDown();
  }

  // Must run before machine and the oracle, since nvars and ninputs bound their loops and the
  // shifts 1u << nvars. The layer is committed to bool_enc first because enc is built on top of
  // it.
  void declare(int n, int m) {
    nvars = n;
    ninputs = m;
    SymbLayer_ptr l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
    for (int i = 0; i < n; ++i) SymbLayer_declare_state_var(l, x(i), boolean());
    for (int i = 0; i < m; ++i) SymbLayer_declare_input_var(l, in(i), boolean());
    BaseEnc_commit_layer(bool_enc, "model");
    BaseEnc_commit_layer(enc, "model");
  }

  // eval and decode recognise variables by comparing node pointers, so this has to return the same
  // node whenever it is called with the same index.
  node_ptr x(int i) { return name("x" + std::to_string(i)); }
  node_ptr in(int i) { return name("i" + std::to_string(i)); }
  node_ptr nx(int i) { return find(NEXT, x(i), nullptr); }
  node_ptr mk(int type, node_ptr a, node_ptr b = nullptr) { return find(type, a, b); }
  node_ptr tt() { return find(TRUE, nullptr, nullptr); }
  node_ptr ff() { return find(FALSE, nullptr, nullptr); }

  // A later call replaces the stored expressions, so is_init, step_ok and the searches judge the
  // machine built last. Earlier machines stay alive until TearDown.
  BeFsm* machine(node_ptr init, node_ptr invar, node_ptr trans, std::vector<node_ptr> fairness = {}) {
    init_e = init;
    invar_e = invar;
    trans_e = trans;
    fair_e = fairness;
    node_ptr fl = nullptr;
    // Cons adds at the front, so walking backwards leaves the list in the order of the vector.
    for (auto it = fairness.rbegin(); it != fairness.rend(); ++it)
      fl = NodeMgr_cons(nodemgr, static_cast<node_ptr>(Bmc_Conv_Bexp2Be(enc, *it)), fl);
    BeFsm* f = BeFsm_create(enc, Bmc_Conv_Bexp2Be(enc, init), Bmc_Conv_Bexp2Be(enc, invar),
                            Bmc_Conv_Bexp2Be(enc, trans), fl);
    fsms.push_back(f);
    return f;
  }

  /* ---- explicit evaluation ---- */
  bool eval(node_ptr e, unsigned s, unsigned i, unsigned next) {
    // A missing expression puts no constraint on the state.
    if (e == nullptr) return true;
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      case NOT: return !eval(car(e), s, i, next);
      case AND: return eval(car(e), s, i, next) && eval(cdr(e), s, i, next);
      case OR: return eval(car(e), s, i, next) || eval(cdr(e), s, i, next);
      case IMPLIES: return !eval(car(e), s, i, next) || eval(cdr(e), s, i, next);
      case IFF: return eval(car(e), s, i, next) == eval(cdr(e), s, i, next);
      case XOR: return eval(car(e), s, i, next) != eval(cdr(e), s, i, next);
      // The operand is read in the next state, with inputs and a further next state fixed to 0.
      // NEXT should therefore enclose current-state variables only.
      case NEXT: return eval(car(e), next, 0, 0);
      case DOT:
        for (int v = 0; v < nvars; ++v)
          if (e == x(v)) return (s >> v) & 1;
        for (int v = 0; v < ninputs; ++v)
          if (e == in(v)) return (i >> v) & 1;
        ADD_FAILURE() << "unknown variable";
        return false;
      default:
        ADD_FAILURE() << "unexpected node " << node_get_type(e);
        return false;
    }
  }
  // Inputs and next state are passed as 0, so init and invar are expected to mention state
  // variables only.
  bool is_init(unsigned s) { return eval(init_e, s, 0, 0) && eval(invar_e, s, 0, 0); }
  bool step_ok(unsigned s, unsigned i, unsigned t) {
    return eval(invar_e, s, 0, 0) && eval(invar_e, t, 0, 0) && eval(trans_e, s, i, t);
  }
  /* a real path: initial, every step a transition */
  bool is_path(const std::vector<Step>& p) {
    if (p.empty() || !is_init(p[0].state)) return false;
    // The input of the last step is never read, as no transition leaves it. A path of one state
    // needs only to be initial.
    for (size_t t = 0; t + 1 < p.size(); ++t)
      if (!step_ok(p[t].state, p[t].input, p[t + 1].state)) return false;
    return true;
  }

  /* LTL over state variables on positions 0..P-1 where succ(P-1) is
     `wrap` (-1: no successor, pessimistic finite semantics). */
  std::vector<bool> ltl(node_ptr f, const std::vector<unsigned>& w, int wrap) {
    const int P = static_cast<int>(w.size());
    // With P = 4 and wrap = 2 the positions run 0, 1, 2, 3, 2, 3 and so on; with wrap = -1
    // position 3 has no successor.
    auto succ = [&](int i) { return i + 1 < P ? i + 1 : wrap; };
    std::vector<bool> r(P);
    auto a = [&]() { return ltl(car(f), w, wrap); };
    auto b = [&]() { return ltl(cdr(f), w, wrap); };
    switch (node_get_type(f)) {
      case TRUE: return std::vector<bool>(P, true);
      case FALSE: return std::vector<bool>(P, false);
      case DOT: case NOT: case AND: case OR: case IFF: case IMPLIES: case XOR: {
        // These two must not reach the binary code below: a DOT node's children are parts of a
        // name, not formulas, and NOT has a single operand.
        if (node_get_type(f) == DOT || node_get_type(f) == NOT) {
          if (node_get_type(f) == NOT) { auto v = a(); v.flip(); return v; }
          for (int i = 0; i < P; ++i) r[i] = eval(f, w[i], 0, 0);
          return r;
        }
        auto va = a(), vb = b();
        for (int i = 0; i < P; ++i) {
          switch (node_get_type(f)) {
            case AND: r[i] = va[i] && vb[i]; break;
            case OR: r[i] = va[i] || vb[i]; break;
            case IFF: r[i] = va[i] == vb[i]; break;
            case XOR: r[i] = va[i] != vb[i]; break;
            default: r[i] = !va[i] || vb[i];
          }
        }
        return r;
      }
      case X: {
        auto va = a();
        // Without a successor X is false whatever its operand, even for X TRUE.
        for (int i = 0; i < P; ++i) r[i] = succ(i) >= 0 && va[succ(i)];
        return r;
      }
      case Y: case Z: {
        auto va = a();
        // Y and Z differ only at position 0, where Y is false and Z true. The predecessor is i - 1
        // even at the wrap target, so the history of later loop rounds has to be unrolled by
        // on_lasso.
        for (int i = 0; i < P; ++i) r[i] = i > 0 ? va[i - 1] : node_get_type(f) == Z;
        return r;
      }
      case O: case H: case S: case T: {
        /* since/triggered; O p = true S p, H p = false T p */
        const bool once_or_since = node_get_type(f) == O || node_get_type(f) == S;
        std::vector<bool> lhs = node_get_type(f) == O ? std::vector<bool>(P, true)
                                : node_get_type(f) == H ? std::vector<bool>(P, false) : a();
        std::vector<bool> rhs = (node_get_type(f) == O || node_get_type(f) == H) ? a() : b();
        // One forward pass is enough because r[i] depends only on position i and on r[i - 1],
        // which is already final.
        for (int i = 0; i < P; ++i) {
          if (once_or_since)
            r[i] = rhs[i] || (i > 0 && lhs[i] && r[i - 1]);
          else
            r[i] = rhs[i] && (lhs[i] || i == 0 || r[i - 1]);
        }
        return r;
      }
      case U: case F: case V: case G: {
        /* fixpoints over the positions: least for U and F, greatest for V and G
           (pessimistic without a successor) */
        const int t = node_get_type(f);
        std::vector<bool> lhs = t == F ? std::vector<bool>(P, true) : t == G ? std::vector<bool>(P, false) : a();
        std::vector<bool> rhs = (t == F || t == G) ? a() : b();
        const bool least = t == U || t == F;
        // The start value selects the fixpoint: all false grows to the least, all true shrinks to
        // the greatest. Starting from the other side could let a loop justify itself, making F p
        // true where p never holds.
        std::vector<bool> cur(P, !least);
        for (bool changed = true; changed;) {
          changed = false;
          // Going backwards carries values to earlier positions in one pass; a wrap can need
          // another. For F p with P = 3, wrap = 1 and p only at 1, the first pass sets 1 and 0,
          // the second sets 2 through the wrap, and the third changes nothing.
          for (int i = P - 1; i >= 0; --i) {
            const int s = succ(i);
            // On a finite path this makes G p false everywhere, while V can still hold once its
            // left operand releases it.
            const bool nxt = s >= 0 ? cur[s] : false;
            bool v;
            if (least)
              v = rhs[i] || (lhs[i] && nxt);
            else
              v = rhs[i] && (lhs[i] || nxt);
            if (v != cur[i]) { cur[i] = v; changed = true; }
          }
        }
        return cur;
      }
      default:
        ADD_FAILURE() << "unexpected LTL node " << node_get_type(f);
        return r;
    }
  }

  /* ¬φ (given as `bad`) at position 0 of the lasso s0..s_{k-1} with s_k =
     s_l, unrolled as often as past operators need. */
  bool on_lasso(node_ptr bad, const std::vector<unsigned>& s, int k, int l) {
    // Past operators can differ between the first loop rounds because their history differs, so
    // deeper nesting gets more copies before the wrap. With l = 1, k = 3 and past depth 1 there
    // are 3 copies: w is s0 s1 s2 s1 s2 s1 s2, and wrap = 1 + 2 * 2 = 5, the start of the last
    // copy.
    const int copies = Bmc_Tableau_past_depth(bad) + 2;
    std::vector<unsigned> w(s.begin(), s.begin() + l);
    for (int c = 0; c < copies; ++c) w.insert(w.end(), s.begin() + l, s.begin() + k);
    const int wrap = l + (copies - 1) * (k - l);
    return ltl(bad, w, wrap)[0];
  }
  bool on_prefix(node_ptr bad, const std::vector<unsigned>& s) { return ltl(bad, s, -1)[0]; }

  bool fair_loop(const std::vector<unsigned>& s, int k, int l) {
    for (node_ptr f : fair_e) {
      bool seen = false;
      // Position k is left out since it repeats the state at l. With no fairness conditions any
      // loop passes.
      for (int t = l; t < k; ++t) seen = seen || eval(f, s[t], 0, 0);
      if (!seen) return false;
    }
    return true;
  }

  /* Whether some path of bound k witnesses `bad`: loop-free (when there is no
     fairness) or looping back from k to some l < k. */
  bool witness_at(node_ptr bad, int k) {
    return exists_path(k, [&](const std::vector<unsigned>& s) {
      // A loop-free prefix cannot show that a fairness condition recurs, so it counts only without
      // fairness. At k = 0 the loop below is empty and this is the sole way to a witness.
      if (fair_e.empty() && on_prefix(bad, s)) return true;
      for (int l = 0; l < k; ++l)
        if (s[l] == s[k] && fair_loop(s, k, l) && on_lasso(bad, s, k, l)) return true;
      return false;
    });
  }

  /* Whether some path s0..sk of the machine (inputs chosen freely) has the
     property `pred`. */
  bool exists_path(int k, const std::function<bool(const std::vector<unsigned>&)>& pred) {
    bool found = false;
    std::vector<unsigned> s;
    // Depth-first search in which s is the current path and t the index of its last state. The
    // push and pop around the recursion restore s for the next candidate.
    std::function<void()> dfs = [&]() {
      if (found) return;
      const int t = static_cast<int>(s.size()) - 1;
      if (t == k) {
        found = pred(s);
        return;
      }
      for (unsigned n = 0; n < (1u << nvars) && !found; ++n)
        for (unsigned i = 0; i < (1u << ninputs); ++i)
          if (step_ok(s[t], i, n)) {
            s.push_back(n);
            dfs();
            s.pop_back();
            // One enabling input is enough, because pred sees only the states; trying the others
            // would repeat the same path.
            break;
          }
    };
    for (unsigned s0 = 0; s0 < (1u << nvars) && !found; ++s0)
      if (is_init(s0)) {
        s = {s0};
        dfs();
      }
    return found;
  }

  /* The states of a satisfying model at times 0..k, inputs at 0..k-1. */
  std::vector<Step> decode(SatSolver* s, int k) {
    // Steps start as 0, so a variable that is absent from the model or has a negative literal
    // reads as false.
    std::vector<Step> p(static_cast<size_t>(k) + 1);
    for (SLIST_FOREACH(SatSolver_get_model(s), it)) {
      const int lit = static_cast<int>(PTR_TO_INT(SlistIter_element(it)));
      const int bl = Be_CnfLiteral2BeLiteral(be, lit);
      // A CNF variable with no BE counterpart maps to 0 and carries no state or input value.
      if (bl == 0) continue;
      const int idx = Be_literal_to_index(bl);
      const int t = BeEnc_index_to_time(enc, idx) - frame_offset;
      // With frame_offset 2, a variable at time 2 belongs to step 0, and one at time 1 gives -1
      // and is dropped.
      if (t < 0 || t > k) continue;
      node_ptr n = BeEnc_index_to_name(enc, BeEnc_index_to_untimed_index(enc, idx));
      for (int v = 0; v < nvars; ++v)
        if (n == x(v) && bl > 0) p[t].state |= 1u << v;
      for (int v = 0; v < ninputs; ++v)
        if (n == in(v) && bl > 0) p[t].input |= 1u << v;
    }
    return p;
  }

  /* A report that keeps the decoded counterexample. */
  BmcReport report(const char* text) {
    OptsHandler_set_bool_option_value(opts, "counter_examples", true);
    BmcReport r;
    r.env = env;
    const std::string t = text;
    // The text is captured as a string copy, so the caller's pointer need not outlive this call.
    // The counterexample callback captures this, so the report must not be used after the fixture
    // is gone.
    r.print_property = [t](FILE* o) { std::fputs(t.c_str(), o); };
    r.counterexample = [this](SatSolver_ptr s, BeEnc*, int k, const char*) { cex = decode(s, k); };
    return r;
  }

  node_ptr random_prop(std::mt19937& rng) {
    // Needs at least one state variable. With exactly one, the neighbour (v + 1) % nvars is v
    // itself.
    const int v = static_cast<int>(rng() % nvars);
    node_ptr a = x(v);
    switch (rng() % 4) {
      case 0: return mk(NOT, a);
      case 1: return mk(OR, a, x((v + 1) % nvars));
      case 2: return mk(AND, mk(NOT, a), x((v + 1) % nvars));
      default: return a;
    }
  }
  node_ptr random_trans(std::mt19937& rng) {
    // Builds one conjunct per constrained variable, fixing its next value from the current state
    // and input. Since no conjunct restricts the current state, a successor always exists as far
    // as trans is concerned. Changing the number of rng draws changes the models that fixed seeds
    // produce.
    node_ptr t = tt();
    for (int v = 0; v < nvars; ++v) {
      node_ptr rhs;
      switch (rng() % 5) {
        case 0: rhs = mk(NOT, x(v)); break;
        case 1: rhs = mk(XOR, x(v), x((v + 1) % nvars)); break;
        case 2: rhs = mk(AND, x((v + 1) % nvars), ninputs > 0 ? in(0) : x(v)); break;
        // Adding nvars before the subtraction keeps the index from going negative: v = 0 with 3
        // variables picks x2.
        case 3: rhs = mk(OR, x(v), x((v + nvars - 1) % nvars)); break;
        default: rhs = nullptr;  /* unconstrained */
      }
      if (rhs != nullptr) t = mk(AND, t, mk(IFF, nx(v), rhs));
    }
    return t;
  }

  BoolEnc_ptr bool_enc = nullptr;
  BeEnc_ptr enc = nullptr;
  Be_Manager* be = nullptr;
  std::vector<BeFsm*> fsms;
  int nvars = 0, ninputs = 0;
  node_ptr init_e = nullptr, invar_e = nullptr, trans_e = nullptr;
  std::vector<node_ptr> fair_e;
  // Written only by the callback made in report, so a test that runs several checks clears it to
  // avoid reading an earlier trace.
  std::vector<Step> cex;
  int frame_offset = 0; /* 2 for simple bounded model checking */
};
