// Clauses that a theory hands straight to the engine in the middle of the
// search (as the eager bit-vector solver does with the definitions of an atom
// created by a lemma): they may be unit or false under the trail when they
// arrive. Answers are judged by picosat on every clause the run could see,
// models are checked against all of them, and the levels the search goes
// back to are watched: such a clause must not send the search back to level
// 0 when it concerns a few late literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "dpll_test_util.h"
#include "smt/utils/configuration.h"

using namespace dpll_test;
using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::l_False;
using drev::dpll::l_True;
using drev::dpll::Lit;
using drev::dpll::lit_Undef;

namespace {

// A theory without atoms of its own: at its checks it adds clause groups to
// the engine through add_clause, creating the fresh variables a group names
// first. DIMACS variables from `fresh_from` on are fresh and sit `shift`
// places later among the engine's variables (after a backtrack point's own).
class ClauseAddingTheory : public drev::dpll::TheoryManagerInterface {
public:
    using Group = std::vector<std::vector<int>>; // DIMACS literals

    DpllSolver *solver = nullptr;
    // called at every check with the kind of check; returns the groups to add now
    std::function<std::vector<Group>(bool complete)> reveal;
    int fresh_from = 1 << 30, shift = 0;
    // the lowest level the search went back to since the last reset
    int lowest_backtrack = 1 << 30;

    int engine_var(int dimacs_var) const { return dimacs_var - 1 + (dimacs_var >= fresh_from ? shift : 0); }
    // the engine's model in DIMACS order
    std::vector<drev::dpll::lbool> model(int nvars) const
    {
        std::vector<drev::dpll::lbool> m;
        for (int v = 1; v <= nvars; ++v) m.push_back(solver->var_value(engine_var(v)));
        return m;
    }

    void new_decision_level() override {}
    void backtrack(int level) override { lowest_backtrack = std::min(lowest_backtrack, level); }
    void push() override {}
    void pop() override {}
    bool is_theory_var(int) const override { return false; }
    void tell(Lit) override {}
    void check_partial() override { add(reveal(false)); }
    void check_complete() override { add(reveal(true)); }
    bool has_conflict() const override { return false; }
    void get_conflict(std::vector<Lit> &) override {}
    Lit next_implied_literal() override { return lit_Undef; }
    bool get_explanation(Lit, bool, std::vector<Lit> &) override { return false; }
    bool has_lemma() override { return false; }
    int get_next_lemma(std::vector<Lit> &, bool &, bool &) override { return 0; }
    void retract_lemma(int) override {}

private:
    void add(const std::vector<Group> &groups)
    {
        std::vector<Lit> lits;
        for (const Group &g : groups) {
            for (const auto &c : g)
                for (int l : c)
                    while (solver->num_vars() <= engine_var(std::abs(l))) solver->new_var();
            for (const auto &c : g) {
                lits.clear();
                for (int l : c) lits.push_back(drev::dpll::mk_lit(engine_var(std::abs(l)), l < 0));
                solver->add_clause(lits, true);
            }
        }
    }
};

// DIMACS literal of the variable (0-based) as it is now true
int true_literal(const DpllSolver &s, int v) { return s.value_var(v) == l_True ? v + 1 : -(v + 1); }

} // namespace

// Eight variables and no clauses: the search decides each at its own level.
// At the first complete check the theory adds one case's clauses, written over
// the literals decided at given levels; the table says how far back the
// search may go and what the model must hold.
TEST(DpllSearchClauses, ArrivingClausesAreSettledAtTheirOwnLevels)
{
    struct Case {
        const char *name;
        // clauses over L(k) = the literal decided at level k, and T = fresh variable 9
        std::vector<std::vector<int>> clauses; // k > 0: L(k), k < 0: ¬L(-k), 100: T, -100: ¬T
        int lowest;                            // lowest level the search goes back to (8: none)
        int fresh_value;                       // 1 true, -1 false, 0 unconstrained
    };
    const std::vector<Case> cases = {
        // T ⇔ L(3) ∧ L(6): unit in T, implied where the search stands
        {"definition of a fresh variable", {{-100, 3}, {-100, 6}, {100, -3, -6}}, 8, 1},
        {"fresh variable forced false", {{-100, -5}}, 8, -1},
        // ¬L(2) ∨ ¬L(5): false; the learnt clause asserts ¬L(5) at level 2
        {"false clause over two levels", {{-2, -5}}, 2, 0},
        {"false clause over three levels", {{-1, -4, -7}}, 4, 0},
        // a unit and a false clause together: the analysis undoes the unit's
        // level, which is then implied again
        {"unit and false together", {{100, -8}, {-6, -7}}, 6, 0},
        {"false clause then unit below it", {{-3, -8}, {-100, -2}}, 3, -1},
    };
    for (const Case &c : cases) {
        drev::Configuration conf;
        DpllConfig &cfg = conf.dpll;
        cfg.branching_random_frequency = 0;
        cfg.restart_initial = 1 << 20;
        DpllSolver s(cfg);
        ClauseAddingTheory th;
        th.solver = &s;
        s.set_theory_manager(&th);
        for (int v = 0; v < 8; ++v) s.new_var();
        std::vector<std::vector<int>> added;
        bool done = false;
        int lowest_seen = -1;
        th.reveal = [&](bool complete) {
            std::vector<ClauseAddingTheory::Group> out;
            if (complete && done) lowest_seen = th.lowest_backtrack;
            if (!complete || done) return out;
            done = true;
            EXPECT_EQ(s.decision_level(), 8) << c.name;
            std::vector<int> at_level(9, 0);
            for (int v = 0; v < 8; ++v) at_level[size_t(s.level_of(v))] = true_literal(s, v);
            ClauseAddingTheory::Group g;
            for (const auto &cl : c.clauses) {
                std::vector<int> d;
                for (int k : cl) {
                    if (k == 100 || k == -100) d.push_back(k > 0 ? 9 : -9);
                    else d.push_back(k > 0 ? at_level[size_t(k)] : -at_level[size_t(-k)]);
                }
                g.push_back(d);
            }
            added = g;
            th.lowest_backtrack = 1 << 30;
            out.push_back(g);
            return out;
        };
        ASSERT_TRUE(s.solve_no_assumptions()) << c.name;
        ASSERT_TRUE(done) << c.name;
        EXPECT_TRUE(satisfies(added, s.model())) << c.name;
        // seen at the last complete check: the search's own final backtrack
        // goes to the base level
        if (c.lowest == 8)
            EXPECT_GE(lowest_seen, 8) << c.name; // no backtrack at all
        else
            EXPECT_EQ(lowest_seen, c.lowest) << c.name;
        if (c.lowest == 8)
            EXPECT_EQ(s.get_statistics().conflicts, 0u) << c.name;
        else
            EXPECT_GE(s.get_statistics().conflicts, 1u) << c.name;
        if (c.fresh_value != 0) {
            ASSERT_EQ(s.num_vars(), 9) << c.name;
            EXPECT_EQ(s.model()[8], c.fresh_value > 0 ? l_True : l_False) << c.name;
        }
    }
}

namespace {

// A random 3-SAT base and hidden groups, each defining a fresh variable from
// two earlier literals (and, or, xor), tying it to the base by a clause or
// two, and sometimes adding a clause over older variables. The theory reveals groups in order at some partial checks and at every
// complete check while any is left, so a sat answer comes only once all are
// in; the oracle judges the base with every group.
struct HiddenProblem {
    Problem base;
    std::vector<ClauseAddingTheory::Group> groups;
};

HiddenProblem hidden_problem(unsigned seed)
{
    std::mt19937 rng(seed);
    HiddenProblem h;
    int n = 25 + int(rng() % 20);
    h.base = random_3sat(n, 2.5 + double(rng() % 15) / 10.0, seed * 7 + 1);
    int groups = 6 + int(rng() % 20);
    auto literal = [&](int upto) {
        int v = 1 + int(rng() % unsigned(upto));
        return rng() & 1 ? v : -v;
    };
    for (int g = 0; g < groups; ++g) {
        int t = n + 1 + g;
        int a = literal(t - 1), b = literal(t - 1);
        ClauseAddingTheory::Group cl;
        switch (rng() % 3) {
        case 0: // t = a and b
            cl = {{-t, a}, {-t, b}, {t, -a, -b}};
            break;
        case 1: // t = a or b
            cl = {{t, -a}, {t, -b}, {-t, a, b}};
            break;
        default: // t = a xor b
            cl = {{-t, a, b}, {-t, -a, -b}, {t, -a, b}, {t, a, -b}};
            break;
        }
        int ties = 1 + int(rng() % 2);
        for (int k = 0; k < ties; ++k) cl.push_back({rng() & 1 ? t : -t, literal(n), literal(t - 1)});
        // and a clause over older variables only: it may arrive false
        if (rng() & 1) cl.push_back({literal(t - 1), literal(t - 1), literal(n)});
        h.groups.push_back(cl);
    }
    return h;
}

} // namespace

TEST(DpllSearchClauses, AnswersAgreeWithPicosatAndModelsHoldEveryClause)
{
    struct Variant {
        const char *name;
        void (*apply)(drev::Configuration &);
        bool push;
    };
    const Variant variants[] = {
        {"default", [](drev::Configuration &) {}, false},
        {"no-random", [](drev::Configuration &c) { c.dpll.branching_random_frequency = 0; }, false},
        {"random+luby", [](drev::Configuration &c) {
             c.dpll.branching_random_frequency = 0.3;
             c.dpll.restart_strategy = 1;
             c.dpll.restart_initial = 5;
         }, false},
        {"proofs", [](drev::Configuration &c) { c.proof_generation = true; }, false},
        {"ghost-filtering", [](drev::Configuration &c) { c.dpll.ghost_filtering = true; }, false},
        {"under-a-backtrack-point", [](drev::Configuration &) {}, true},
        // the preprocessor may have eliminated a variable that an arriving
        // clause names: it must come back (or be eliminated again with the
        // new clause) before the search goes on
        {"preprocessor-once", [](drev::Configuration &c) { c.dpll.preprocessor.mode = 1; }, false},
        {"preprocessor-always", [](drev::Configuration &c) { c.dpll.preprocessor.mode = 2; }, false},
        {"preprocessor-always-restoring", [](drev::Configuration &c) {
             c.dpll.preprocessor.mode = 2;
             c.dpll.preprocessor.try_reelimination = false;
         }, false},
        {"preprocessor-always-unlimited", [](drev::Configuration &c) {
             c.dpll.preprocessor.mode = 2;
             c.dpll.preprocessor.clause_size_limit = 0;
             c.dpll.preprocessor.elimination_grow_limit = 4;
         }, false},
        {"preprocessor-under-a-backtrack-point", [](drev::Configuration &c) { c.dpll.preprocessor.mode = 2; }, true},
    };
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        HiddenProblem h = hidden_problem(seed);
        Problem all = h.base;
        for (const auto &g : h.groups)
            for (const auto &c : g) all.clauses.push_back(c);
        all.nvars = h.base.nvars + int(h.groups.size());
        const int expected = picosat_answer(all);
        ASSERT_TRUE(expected == 10 || expected == 20) << "picosat failed on seed " << seed;
        (expected == 10 ? sat : unsat)++;
        for (const Variant &variant : variants) {
            drev::Configuration conf;
            variant.apply(conf);
            DpllSolver s(conf.dpll);
            ClauseAddingTheory th;
            th.solver = &s;
            s.set_theory_manager(&th);
            load(s, h.base);
            th.fresh_from = h.base.nvars + 1;
            if (variant.push) {
                s.push();
                th.shift = 1;
            }
            size_t next = 0;
            std::mt19937 pick(seed);
            th.reveal = [&](bool complete) {
                std::vector<ClauseAddingTheory::Group> out;
                size_t count = complete ? 1 + pick() % 3 : (pick() % 8 == 0 ? 1 : 0);
                for (; count > 0 && next < h.groups.size(); --count) out.push_back(h.groups[next++]);
                return out;
            };
            const bool got = s.solve_no_assumptions();
            ASSERT_EQ(got, expected == 10) << "seed " << seed << " " << variant.name;
            if (got) {
                EXPECT_EQ(next, h.groups.size()) << "sat before every group was in, seed " << seed;
                EXPECT_TRUE(satisfies(all.clauses, th.model(all.nvars))) << "seed " << seed << " " << variant.name;
            }
            if (variant.push) {
                s.pop();
                // the clauses added under the point went with it: the base alone
                th.reveal = [](bool) { return std::vector<ClauseAddingTheory::Group>(); };
                ASSERT_EQ(s.solve_no_assumptions(), picosat_answer(h.base) == 10) << "seed " << seed;
            }
        }
    }
    // both answers occur, so neither direction goes unjudged
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}
