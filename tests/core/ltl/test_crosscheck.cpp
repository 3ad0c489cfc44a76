// Random small models judged twice: by the BDD engines and by the
// explicit-state checker of explicit_checker.h.  CTL verdicts (fair, with
// JUSTICE), LTL verdicts (with JUSTICE and COMPASSION; every BDD
// counterexample is replayed as a fair lasso that violates the formula),
// invariant verdicts under every search strategy (counterexamples
// replayed), and reachable-state counts.
#include <random>
#include <sstream>

#include "core/ltl/ltl.h"
#include "core/mc/mc.h"
#include "core/mc/mcInvar.h"
#include "tests/core/fsm/bdd/bdd_fsm_fixture.h"
#include "tests/core/ltl/explicit_checker.h"
#include "tests/core/ltl/random_models.h"

namespace {

using namespace random_models;

/* A random CTL formula: its text and its explicit truth set. */
struct Ctl {
  // Built in step with the set, so both describe the same formula.
  std::string text;
  // Indexed by state number; true where the formula holds, with path quantifiers ranging over fair
  // paths.
  ExplicitModel::Set set;
};

// Draws a formula and computes its truth set bottom-up in one recursion. depth limits the nesting:
// at 0, or in a quarter of the draws, the result is an atom.
Ctl random_ctl(std::mt19937& rng, const ExplicitModel& m, int depth) {
  std::uniform_int_distribution<int> pick(0, 99);
  if (depth == 0 || pick(rng) < 25) {
    const int a = pick(rng) % 5;
    Ctl c{"(" + std::string(kAtoms[a]) + ")", m.none()};
    for (int s = 0; s < m.n; ++s) c.set[s] = atom_holds(a, s);
    return c;
  }
  auto neg = [&](const ExplicitModel::Set& s) {
    ExplicitModel::Set r = s;
    for (int v = 0; v < m.n; ++v) r[v] = !s[v];
    return r;
  };
  // The first operand is drawn before the operator, the second only in the cases that need it.
  // This order of draws decides what a seed produces, so changing it changes every later formula
  // and model of a run.
  Ctl a = random_ctl(rng, m, depth - 1);
  switch (pick(rng) % 11) {
    case 0: return {"!" + a.text, neg(a.set)};
    case 1: {
      Ctl b = random_ctl(rng, m, depth - 1);
      ExplicitModel::Set r = m.none();
      for (int v = 0; v < m.n; ++v) r[v] = a.set[v] && b.set[v];
      return {"(" + a.text + " & " + b.text + ")", r};
    }
    // ex counts only successors from which a fair path starts.
    case 2: return {"EX " + a.text, m.ex(a.set)};
    // AX f is computed as !EX !f. A state without successors has no EX, so every AX holds there,
    // as it does where no successor is fair.
    case 3: return {"AX " + a.text, neg(m.ex(neg(a.set)))};
    // EF f is E [ TRUE U f ], hence the set of all states as first operand.
    case 4: return {"EF " + a.text, m.eu(m.all(), a.set)};
    case 5: return {"AG " + a.text, neg(m.eu(m.all(), neg(a.set)))};
    case 6: return {"EG " + a.text, m.eg(a.set)};
    case 7: return {"AF " + a.text, neg(m.eg(neg(a.set)))};
    case 8: {
      Ctl b = random_ctl(rng, m, depth - 1);
      return {"E [ " + a.text + " U " + b.text + " ]", m.eu(a.set, b.set)};
    }
    // A [ f U g ] fails when g never comes (EG !g), or when a state with neither f nor g is
    // reached before any g (E [ !g U (!f & !g) ]). The set is the complement of the two.
    case 9: {
      Ctl b = random_ctl(rng, m, depth - 1);
      ExplicitModel::Set nf = neg(a.set), ng = neg(b.set), both = m.none();
      for (int v = 0; v < m.n; ++v) both[v] = nf[v] && ng[v];
      ExplicitModel::Set e1 = m.eu(ng, both), e2 = m.eg(ng), r = m.none();
      for (int v = 0; v < m.n; ++v) r[v] = !(e1[v] || e2[v]);
      return {"A [ " + a.text + " U " + b.text + " ]", r};
    }
    default: {
      Ctl b = random_ctl(rng, m, depth - 1);
      ExplicitModel::Set r = m.none();
      for (int v = 0; v < m.n; ++v) r[v] = !a.set[v] || b.set[v];
      return {"(" + a.text + " -> " + b.text + ")", r};
    }
  }
}

// Appends the formula to the pool, operands first, and returns its index; the root is therefore
// the last entry. The text comes back through the reference parameter and describes the same tree.
int random_ltl(std::mt19937& rng, std::vector<Ltl>& pool, std::string& text, int depth) {
  std::uniform_int_distribution<int> pick(0, 99);
  if (depth == 0 || pick(rng) < 25) {
    Ltl l{Ltl::ATOM};
    l.atom = pick(rng) % 5;
    text = "(" + std::string(kAtoms[l.atom]) + ")";
    pool.push_back(l);
    return static_cast<int>(pool.size()) - 1;
  }
  std::string ta, tb;
  const int a = random_ltl(rng, pool, ta, depth - 1);
  // The node is kept in a local and pushed after its operands, because the recursive calls grow
  // the pool; operands are held as indices, which survive a reallocation.
  Ltl l{Ltl::NOT};
  l.a = a;
  switch (pick(rng) % 7) {
    case 0: l.op = Ltl::NOT; text = "!" + ta; break;
    case 1: l.op = Ltl::X; text = "X " + ta; break;
    case 2: l.op = Ltl::F; text = "F " + ta; break;
    case 3: l.op = Ltl::G; text = "G " + ta; break;
    case 4: l.op = Ltl::AND; l.b = random_ltl(rng, pool, tb, depth - 1); text = "(" + ta + " & " + tb + ")"; break;
    case 5: l.op = Ltl::OR; l.b = random_ltl(rng, pool, tb, depth - 1); text = "(" + ta + " | " + tb + ")"; break;
    default: l.op = Ltl::U; l.b = random_ltl(rng, pool, tb, depth - 1); text = "(" + ta + " U " + tb + ")"; break;
  }
  pool.push_back(l);
  return static_cast<int>(pool.size()) - 1;
}

// Carries results between the two judges: formula text into flat expressions for the BDD engines,
// and BDD paths back into state numbers for the explicit model, where they can be replayed.
class CrossCheckTest : public BddFsmTest {
 protected:
  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }
  // Finds the number of a state by trying the formula of each one. The six formulas exclude each
  // other, so a non-empty b fits at most one. Inclusion, unlike equality, lets b constrain other
  // variables too.
  int state_of(bdd_handle b) {
    for (int s = 0; s < kStates; ++s)
      if (bdd_is_included(dd, b, bdd(state_text(s)).get())) return s;
    ADD_FAILURE() << "not a model state";
    return -1;
  }
  /* The states of a chronological state-input path. */
  std::vector<int> states_of(node_ptr path) {
    std::vector<int> out;
    int k = 0;
    // States stand at the even positions and inputs between them: a path of five elements gives
    // three states.
    for (node_ptr p = path; p != nullptr; p = cdr(p), ++k)
      if (k % 2 == 0) out.push_back(state_of(reinterpret_cast<bdd_handle>(car(p))));
    return out;
  }
  /* Explicit search for a fair lasso from an initial state violating the
     formula, paths of at most `bound` states. */
  bool explicit_violation(const ExplicitModel& m, const std::vector<Ltl>& pool, int root, int bound) {
    std::vector<int> path;
    std::function<bool()> dfs = [&]() -> bool {
      const int last = path.back();
      // Each edge back into the path is tried as the closing one. With the path 0, 1, 2 and an
      // edge from 2 to 1, loop is 1 and the cycle covers positions 1 and 2.
      for (int loop = 0; loop < static_cast<int>(path.size()); ++loop)
        if (m.succ[last].count(path[loop]) != 0 && fair_loop(m, path, loop) &&
            !ltl_holds(pool, root, path, loop, atom_holds))
          return true;
      // The test comes after the loops were tried, so paths of exactly bound states are still
      // judged.
      if (static_cast<int>(path.size()) >= bound) return false;
      for (int t : m.succ[last]) {
        path.push_back(t);
        if (dfs()) return true;
        // Undoes the step before the next successor is tried; path must hold just the states from
        // the start to the current one.
        path.pop_back();
      }
      return false;
    };
    for (int s = 0; s < m.n; ++s) {
      if (!m.init[s]) continue;
      path = {s};
      if (dfs()) return true;
    }
    return false;
  }
  // Looks only at the positions from loop on, since the states before them are visited finitely
  // often and do not matter for fairness.
  static bool fair_loop(const ExplicitModel& m, const std::vector<int>& path, int loop) {
    auto meets = [&](const std::vector<bool>& set) {
      for (size_t i = loop; i < path.size(); ++i)
        if (set[path[i]]) return true;
      return false;
    };
    for (const auto& j : m.justice)
      if (!meets(j)) return false;
    // A pair is broken only when the cycle meets p and not q; a cycle that avoids p is fair for
    // it.
    for (const auto& [p, q] : m.compassion)
      if (meets(p) && !meets(q)) return false;
    return true;
  }
};

TEST_F(CrossCheckTest, CtlVerdictsAndReachableCountsAgreeWithTheExplicitChecker) {
  // The fixed seed makes each run judge the same models and formulas, so a failure can be
  // repeated.
  std::mt19937 rng(20261217);
  for (int round = 0; round < 90; ++round) {
    RandomModel rm = random_model(rng, false);
    SetUpModel(rm.text, round % 3);
    const ExplicitModel& m = rm.m;
    auto reach = m.reachable();
    int nreach = 0;
    for (bool r : reach) nreach += r;
    // The mask keeps the assignments that encode values of the state variables, so that the count
    // can be compared with a number of explicit states.
    BddRef mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
    EXPECT_EQ(count(ref(BddFsm_get_reachable_states(fsm)) & mask), nreach) << rm.text;
    ExplicitModel::Set fair = m.fair();
    for (int k = 0; k < 4; ++k) {
      Ctl c = random_ctl(rng, m, 2);
      // The verdict is false only if some initial state with a fair path lies outside the truth
      // set; without such initial states every formula passes. The BDD side computes the same set
      // as bad below.
      bool expected = true;
      for (int s = 0; s < m.n; ++s)
        if (m.init[s] && fair[s] && !c.set[s]) expected = false;
      BddRef sat = ref(Mc_eval_spec(fsm, enc, flat(c.text), nullptr));
      BddRef bad = ref(BddFsm_get_init(fsm)) & !sat & ref(BddFsm_get_fair_states(fsm));
      ASSERT_EQ(bad.is_false(), expected) << c.text << "\n" << rm.text;
    }
  }
}

TEST_F(CrossCheckTest, InvariantVerdictsUnderEveryStrategyWithReplayedCounterexamples) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 50; ++round) {
    RandomModel rm = random_model(rng, false);
    const int a = static_cast<int>(rng() % 5);
    const bool expected = invariant_holds(rm.m, a);
    for (int strategy = 0; strategy < 3; ++strategy) {
      for (int heuristic = 0; heuristic < 2; ++heuristic) {
        /* A fresh machine (no cached layers) and, once, one whose layers
           the previous search left behind. */
        if (heuristic == 0) SetUpModel(rm.text, strategy);
        node_ptr path = nullptr;
        BddRef p = bdd(kAtoms[a]);
        set_check_invar_forward_backward_heuristic(opts, heuristic);
        InvarRule direction = nullptr, go_on = nullptr;
        // Turns the strategy number into the two rules that steer the search: its first direction
        // and how it goes on.
        invar_strategy_rules(strategy, &direction, &go_on);
        const int outcome = check_invariant_forward_backward(fsm, p.get(), direction, go_on, nullptr, &path);
        // Outcome 1 means that the invariant holds.
        ASSERT_EQ(outcome == 1, expected) << kAtoms[a] << " strategy " << strategy << "\n" << rm.text;
        if (expected) continue;
        ASSERT_NE(path, nullptr);
        std::vector<int> states = states_of(path);
        // The path holds BDD references, so it is freed only after its states were turned into
        // numbers.
        Mc_path_free(dd, path);
        // The replay needs three things: an initial state at the start, an explicit edge for each
        // step, and a last state where the atom is false.
        EXPECT_TRUE(rm.m.init[states.front()]);
        for (size_t k = 1; k < states.size(); ++k) EXPECT_EQ(rm.m.succ[states[k - 1]].count(states[k]), 1u);
        EXPECT_FALSE(atom_holds(a, states.back()));
      }
    }
  }
}

TEST_F(CrossCheckTest, LtlVerdictsWithJusticeAndCompassionAndReplayedLassos) {
  std::mt19937 rng(777);
  for (int round = 0; round < 100; ++round) {
    RandomModel rm = random_model(rng, true);
    SetUpModel(rm.text, round % 3);
    std::vector<Ltl> pool;
    std::string text;
    const int root = random_ltl(rng, pool, text, 2);
    node_ptr path = nullptr;
    // One call gives both the verdict and, for a false formula, the path that is replayed below.
    const bool holds = Ltl_check_formula(env, fsm, flat(text), &path);
    // The search sees lassos of at most 8 states, so finding none proves nothing. Only a violation
    // is held against the verdict; a false verdict is checked by the replay.
    const bool violated = explicit_violation(rm.m, pool, root, 8);
    if (violated) {
      ASSERT_FALSE(holds) << text << "\n" << rm.text;
    }
    if (holds) continue;
    ASSERT_NE(path, nullptr) << text;
    std::vector<int> states = states_of(path);
    Mc_path_free(dd, path);
    // One state for the cycle and its repetition at the end are the least a lasso can have.
    ASSERT_GE(states.size(), 2u) << text;
    /* The last state repeats an earlier one: the loop closes there (the
       model state may repeat more than once; one of the loops must be
       fair and violate the formula). */
    std::vector<int> lasso(states.begin(), states.end() - 1);
    EXPECT_TRUE(rm.m.init[lasso.front()]);
    // Runs over states, not lasso, so that the closing step back to the repeated state is checked
    // as well.
    for (size_t k = 1; k < states.size(); ++k)
      EXPECT_EQ(rm.m.succ[states[k - 1]].count(states[k]), 1u) << text;
    bool shown = false;
    // For states 0, 1, 2, 1 the lasso is 0, 1, 2 and k = 1 matches the last state, which makes 1,
    // 2 the cycle.
    for (int k = 0; k + 1 < static_cast<int>(states.size()); ++k)
      if (states[k] == states.back() && fair_loop(rm.m, lasso, k) && !ltl_holds(pool, root, lasso, k, atom_holds))
        shown = true;
    EXPECT_TRUE(shown) << "the counterexample is a fair lasso violating " << text << "\n" << rm.text;
  }
}

// Forward Emerson-Lei ("oreg_justice_emptiness_bdd_algorithm" EL_fwd, with
// the options it needs and no counterexample) decides as the explicit
// checker: a formula that a fair lasso violates is false, also when the
// lasso leaves its initial state and never comes back there, which the
// forward fixpoint does not keep; the backward fixpoint agrees on every
// formula.
TEST_F(CrossCheckTest, LtlVerdictsUnderForwardEmersonLeiAgreeWithTheExplicitChecker) {
  std::mt19937 rng(4242);
  int violated_count = 0;
  for (int round = 0; round < 150; ++round) {
    RandomModel rm = random_model(rng, false);
    SetUpModel(rm.text, round % 3);
    std::vector<Ltl> pool;
    std::string text;
    const int root = random_ltl(rng, pool, text, 2);
    // No path is asked for, here or in the forward run: the two are compared by verdict only.
    const bool backward = Ltl_check_formula(env, fsm, flat(text), nullptr);
    ASSERT_TRUE(OptsHandler_set_option_value(opts, "oreg_justice_emptiness_bdd_algorithm", "EL_fwd"));
    // Returns the former values of the options it changes; they must go back through the restore
    // call before the next round checks backward.
    unsigned char* saved = BddFsm_set_el_fwd_options(env, BDD_EL_FWD_ALL);
    const bool forward = Ltl_check_formula(env, fsm, flat(text), nullptr);
    BddFsm_restore_el_fwd_options(env, BDD_EL_FWD_ALL, saved);
    // Without this the next round would run its backward check with the forward algorithm too.
    ASSERT_TRUE(OptsHandler_set_option_value(opts, "oreg_justice_emptiness_bdd_algorithm", "EL_bwd"));
    const bool violated = explicit_violation(rm.m, pool, root, 8);
    // Adds 0 or 1 per round. The limits at the end ask for more than 20 and fewer than 130
    // violations in 150 rounds, so the comparison cannot pass on formulas that are nearly all true
    // or all false.
    violated_count += violated;
    if (violated) {
      EXPECT_FALSE(forward) << text << "\n" << rm.text;
    }
    EXPECT_EQ(forward, backward) << text << "\n" << rm.text;
  }
  /* both outcomes occur */
  EXPECT_GT(violated_count, 20);
  EXPECT_LT(violated_count, 130);
}

}  // namespace

namespace {

class LtlPathTest : public BddFsmTest {};

TEST_F(LtlPathTest, PathToSetIsShortestAndNullWhenTheTargetIsOutOfReach) {
  /* 0 -> 1 -> 2 -> 1 ...; 3 only reaches itself. */
  ASSERT_TRUE(build("MODULE main\nVAR x : 0..3;\nINIT x = 0\n"
                    "TRANS (x = 0 -> next(x) = 1) & (x = 1 -> next(x) = 2) & (x = 2 -> next(x) = 1)"
                    " & (x = 3 -> next(x) = 3)\n"));
  BddRef rel = ref(BddFsm_get_monolithic_trans(fsm));
  node_ptr path = ltl_path_to_set(fsm, bdd("x = 0").get(), bdd("x = 2").get(), rel.get());
  ASSERT_NE(path, nullptr);
  // The length counts states, not steps: two transitions give 3.
  EXPECT_EQ(Mc_path_length(path), 3) << "0, 1, 2";
  // The list runs from the target back to the start, so its head is x = 2.
  EXPECT_EQ(BddRef::dup(dd, reinterpret_cast<bdd_handle>(car(path))), bdd("x = 2"));
  Mc_path_free(dd, path);
  /* The preimages of x = 3 only ever hold x = 3: no path, no endless search. */
  EXPECT_EQ(ltl_path_to_set(fsm, bdd("x = 0").get(), bdd("x = 3").get(), rel.get()), nullptr);
  /* A start already in the target still takes a step. */
  path = ltl_path_to_set(fsm, bdd("x = 1").get(), bdd("x = 1 | x = 2").get(), rel.get());
  ASSERT_NE(path, nullptr);
  // From x = 1 the step to x = 2 is taken, giving two states; a path of no steps would have length
  // 1.
  EXPECT_EQ(Mc_path_length(path), 2);
  Mc_path_free(dd, path);
}

TEST_F(LtlPathTest, ForwardEmersonLeiOptionsComeBackAndTheTableauLayerGoes) {
  ASSERT_TRUE(build(kCounterModel));
  // Both options start opposite to what the forward algorithm sets, so that the change and the
  // return to the old values can both be seen.
  set_counter_examples(opts);
  unset_forward_search(opts);
  unsigned char* saved = BddFsm_set_el_fwd_options(env, BDD_EL_FWD_ALL);
  EXPECT_TRUE(opt_forward_search(opts));
  EXPECT_FALSE(opt_counter_examples(opts));
  BddFsm_restore_el_fwd_options(env, BDD_EL_FWD_ALL, saved);
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_TRUE(opt_counter_examples(opts));
  /* The tableau layer lives only for the time of a check. */
  const size_t layers = NodeList_get_length(SymbTable_get_layers(st()));
  node_ptr path = nullptr;
  // The check must fail, so that the layer count is also compared after a run that built a
  // counterexample.
  EXPECT_FALSE(Ltl_check_formula(env, fsm, Compile_FlattenExpr(st(), expr("G x != 5"), nullptr), &path));
  Mc_path_free(dd, path);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st())), static_cast<int64_t>(layers));
}

}  // namespace
