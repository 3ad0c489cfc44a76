// The core never blocks a cube that holds an initial state. An engine whose
// predecessor cubes over-approximate (here: the Boolean engine with a model
// generalizer that widens its predecessors until they hold the initial
// state) hands such cubes to the blocking query at levels above 0, where
// relative induction can "block" them: the lemma then drops the initial
// state from every frame. The core makes them counterexample candidates
// instead, which the handler decides. Every lemma seen in the run is judged
// against the initial states by z3, the verdicts by bounded model checking
// (z3) or an invariant z3 proves inductive, the counterexample replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "ic3_test_util.h"
#include "ic3engines/ic3_core.h"
#include "ic3engines/ic3_sat.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_model_manager.h"

namespace core_init_cases {

using namespace drev::ic3;
using drev::AigLiteral;
using drev::Term;

// Three state bits x0, x1, x2 (state number x0 + 2 x1 + 4 x2), all false
// initially, each state stepping to the one the table gives; the property:
// never x0 and x1 together (states 3 and 7).
struct TableSystem {
    drev::TermManager tm;
    SmtModelManager mm{&tm};
    std::vector<const Term *> cur, nxt;
    const Term *init = nullptr, *trans = nullptr, *prop = nullptr;

    const Term *state_is(int s, const std::vector<const Term *> &vars)
    {
        const Term *c = tm.get_true_term();
        for (int i = 0; i < 3; ++i) c = tm.make_and(c, (s >> i) & 1 ? vars[i] : tm.make_not(vars[i]));
        return c;
    }
    explicit TableSystem(const std::vector<int> &succ)
    {
        ModelManager::StateVarMap sv;
        for (int i = 0; i < 3; ++i) {
            std::string n = "x" + std::to_string(i);
            cur.push_back(tm.make_constant(tm.make_symbol(n, tm.get_bool_type())));
            nxt.push_back(tm.make_constant(tm.make_symbol(n + ".next", tm.get_bool_type())));
            sv[cur.back()] = nxt.back();
        }
        init = state_is(0, cur);
        trans = tm.get_true_term();
        for (int i = 0; i < 3; ++i) {
            const Term *f = tm.get_false_term();
            for (int s = 0; s < 8; ++s)
                if ((succ[size_t(s)] >> i) & 1) f = tm.make_or(f, state_is(s, cur));
            trans = tm.make_and(trans, tm.make_iff(nxt[size_t(i)], f));
        }
        prop = tm.make_not(tm.make_and(cur[0], cur[1]));
        mm.preprocess(sv, init, trans, {{prop, 0}});
    }
    const Term *cube_term(const Cube &c)
    {
        const Term *t = tm.get_true_term();
        for (AigLiteral l : c) {
            const Term *a = mm.to_term(drev::aig_positive(l));
            t = tm.make_and(t, drev::aig_is_negated(l) ? tm.make_not(a) : a);
        }
        return t;
    }
    // The copies of the state variables at step k.
    std::vector<const Term *> at_step(int k)
    {
        while (int(steps.size()) <= k) {
            steps.emplace_back();
            for (int i = 0; i < 3; ++i) {
                const std::string n = "x" + std::to_string(i) + "@" + std::to_string(steps.size() - 1);
                steps.back().push_back(tm.make_constant(tm.make_symbol(n, tm.get_bool_type())));
            }
        }
        return steps[size_t(k)];
    }
    std::vector<std::vector<const Term *>> steps;
    const Term *timed(const Term *f, int k)
    {
        drev::TermManager::TermVector from(cur.begin(), cur.end()), to;
        for (const Term *v : at_step(k)) to.push_back(v);
        from.insert(from.end(), nxt.begin(), nxt.end());
        for (const Term *v : at_step(k + 1)) to.push_back(v);
        return tm.substitute(f, from, to);
    }
    // z3's answer to: init, k steps, the property violated after them.
    std::string bmc(int k)
    {
        const Term *f = timed(init, 0);
        for (int j = 0; j < k; ++j) f = tm.make_and(f, timed(trans, j));
        f = tm.make_and(f, tm.make_not(timed(prop, k)));
        ic3_test::Script sc{&tm, {f}, ""};
        return sc.answers({sc.name(f)})[0];
    }
    // z3's answer to: some cube meets the initial states.
    std::string some_meets_init(const std::set<Cube> &cubes)
    {
        const Term *f = tm.get_false_term();
        for (const Cube &c : cubes) f = tm.make_or(f, tm.make_and(init, cube_term(c)));
        ic3_test::Script sc{&tm, {f}, ""};
        return sc.answers({sc.name(f)})[0];
    }
};

// The engine's lifting, after which, while `widen` holds, a predecessor of
// a level above 0 loses every literal that init contradicts (the positive
// ones): a cube that holds the initial state and states that do not reach
// the successor. Every frame lemma met on the way is recorded.
class WideningGeneralizer : public IC3SatModelGeneralizer {
public:
    void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) override
    {
        record();
        IC3SatModelGeneralizer::generalize_model(level, state, inputs, successor, out);
        if (!widen || !successor || level < 1) return;
        std::size_t before = out.size();
        out.erase(std::remove_if(out.begin(), out.end(), [](AigLiteral l) { return !drev::aig_is_negated(l); }),
                  out.end());
        widened += out.size() < before;
    }
    void record()
    {
        for (const Frame &f : core_->frames)
            for (const FrameCube &r : f) lemmas.insert(r.lits);
    }

    bool widen = true;
    int widened = 0;
    std::set<Cube> lemmas;
};

// A chain that no path follows switches the widening off and is given up
// (the queue emptied), as an abstract engine refines its abstraction.
class RefiningCexHandler : public IC3SatCexHandler {
public:
    RefiningCexHandler(IC3SolverFactory *f, WideningGeneralizer &g) : IC3SatCexHandler(f), gen_(g) {}
    bool check_counterexample(std::vector<ProofObligation *> &queue) override
    {
        if (trace_chain(queue.front())) return true;
        ++refinements;
        gen_.widen = false;
        queue.clear();
        return false;
    }
    int refinements = 0;

private:
    WideningGeneralizer &gen_;
};

struct WideningEngine {
    drev::Logger log;
    OptionsManager options;
    IC3SolverFactory *factory = get_solver_factory("drevlin");
    IC3SatInitializer initializer{factory};
    IC3SatModelExtractor extractor;
    WideningGeneralizer generalizer;
    IC3SatCubeGeneralizer cubes;
    IC3SatCexHandler plain{factory};
    RefiningCexHandler refining{factory, generalizer};
    IC3SatCubeBlocker blocker;
    std::unique_ptr<IC3Core> core;

    WideningEngine(TableSystem &sys, bool refine)
    {
        options.set_option("ic3core", "max_frames", "12");
        core = std::make_unique<IC3Core>(&log, &sys.mm, &options, &initializer, &extractor, &generalizer, &cubes,
                                         refine ? static_cast<IC3CexHandler *>(&refining) : &plain, &blocker,
                                         nullptr, nullptr, nullptr, nullptr);
    }
    ~WideningEngine() { core->state().release_solvers(); }
    std::set<Cube> lemmas()
    {
        generalizer.record();
        return generalizer.lemmas;
    }
};

// 0 -> 1 -> 2 -> 3 violates the property in three steps; 4 -> 5 -> 6 -> 7
// are never reached. The widened predecessors of 2 and 1 hold state 0, and
// the one at level 1 is "blocked" by init alone: without the check the
// lemma took state 0 out of F_1 and the engine proved the property. Now the
// chain reaches the handler, which refines; the exact search then finds
// the violation.
TEST(Ic3CoreInitialStates, WidenedPredecessorBecomesACandidateAndTheViolationIsFound)
{
    TableSystem sys({1, 2, 3, 3, 5, 6, 7, 7});
    ASSERT_EQ(sys.bmc(2), "unsat");
    ASSERT_EQ(sys.bmc(3), "sat");
    WideningEngine e(sys, true);
    lbool r = e.core->prove(0);
    EXPECT_GT(e.generalizer.widened, 0);
    EXPECT_GT(e.refining.refinements, 0) << "a widened chain reached the handler";
    std::set<Cube> lemmas = e.lemmas();
    EXPECT_EQ(sys.some_meets_init(lemmas), "unsat") << lemmas.size() << " lemmas";
    ASSERT_TRUE(lb_is_false(r)) << "bounded model checking violates the property in 3 steps";
    CubeVector trace;
    ASSERT_TRUE(e.core->get_counterexample(trace));
    ASSERT_GE(trace.size(), 4u);
    // The trace, replayed as one unrolling: initial, steps, violation.
    const Term *f = sys.timed(sys.init, 0);
    for (size_t j = 0; j < trace.size(); ++j) {
        f = sys.tm.make_and(f, sys.timed(sys.cube_term(trace[j]), int(j)));
        if (j + 1 < trace.size()) f = sys.tm.make_and(f, sys.timed(sys.trans, int(j)));
    }
    f = sys.tm.make_and(f, sys.tm.make_not(sys.timed(sys.prop, int(trace.size() - 1))));
    ic3_test::Script sc{&sys.tm, {f}, ""};
    EXPECT_EQ(sc.answers({sc.name(f)})[0], "sat");
}

// 0 -> 1 -> 2 -> 0 is safe (not x2 and not (x0 and x1) is inductive, judged
// by z3); 4 -> 5 -> 6 -> 7 -> 7 lead to the bad states from outside. With
// the widening kept on and the engine's own handler, the candidate a
// widened chain makes has no path: the run stops with that error, neither
// proving the property with a lemma that excludes state 0 nor reporting a
// violation read off an unsatisfiable unrolling.
TEST(Ic3CoreInitialStates, ChainWithoutAPathIsAnErrorOfTheBooleanEngine)
{
    TableSystem sys({1, 2, 0, 3, 5, 6, 7, 7});
    {
        drev::TermManager &tm = sys.tm;
        const Term *inv = tm.make_and(tm.make_not(sys.cur[2]), sys.prop);
        drev::TermManager::TermVector from(sys.cur.begin(), sys.cur.end()), to(sys.nxt.begin(), sys.nxt.end());
        const Term *inv_next = tm.substitute(inv, from, to);
        ic3_test::Script sc{&tm, {sys.init, sys.trans, inv, inv_next}, ""};
        std::string I = sc.name(sys.init), T = sc.name(sys.trans), V = sc.name(inv), V1 = sc.name(inv_next);
        ASSERT_EQ(sc.answers({"(and " + I + " (not " + V + "))", "(and " + V + " " + T + " (not " + V1 + "))"}),
                  (std::vector<std::string>{"unsat", "unsat"}));
    }
    WideningEngine e(sys, false);
    std::string error;
    lbool r = lb_undef;
    try {
        r = e.core->prove(0);
    } catch (const drev::Exception &x) {
        error = x.what();
    }
    EXPECT_GT(e.generalizer.widened, 0);
    std::set<Cube> lemmas = e.lemmas();
    EXPECT_EQ(sys.some_meets_init(lemmas), "unsat") << lemmas.size() << " lemmas";
    EXPECT_FALSE(lb_is_false(r)) << "a violation of a safe system";
    EXPECT_EQ(error, "no concrete path along the counterexample's cubes");
}

} // namespace core_init_cases
