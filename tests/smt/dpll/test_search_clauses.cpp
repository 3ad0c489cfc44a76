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
    // Fresh variables left out of the branching (and kept out of variable
    // elimination), as the eager bit-vector solver makes the variables its
    // definitions fix: only propagation gives them values.
    bool fresh_not_decided = false;
    // Groups handed over as permanent lemmas instead of through add_clause.
    bool as_lemmas = false;
    // Each literal of a lemma is given twice, as a theory may (its clauses
    // are built from explanations that can name one atom more than once).
    bool repeat_lemma_literals = false;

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
    bool has_lemma() override { return !lemmas_.empty(); }
    int get_next_lemma(std::vector<Lit> &lits, bool &ghost, bool &permanent) override
    {
        lits = lemmas_.front();
        lemmas_.erase(lemmas_.begin());
        ghost = false;
        permanent = true;
        return ++handles_;
    }
    void retract_lemma(int) override {}

private:
    void add(const std::vector<Group> &groups)
    {
        std::vector<Lit> lits;
        for (const Group &g : groups) {
            for (const auto &c : g)
                for (int l : c)
                    while (solver->num_vars() <= engine_var(std::abs(l))) {
                        const int v = solver->new_var();
                        if (fresh_not_decided) {
                            solver->set_frozen(v, true);
                            solver->set_decision_var(v, false);
                        }
                    }
            for (const auto &c : g) {
                lits.clear();
                for (int l : c) lits.push_back(drev::dpll::mk_lit(engine_var(std::abs(l)), l < 0));
                if (as_lemmas && repeat_lemma_literals) lits.insert(lits.end(), lits.begin(), lits.end());
                if (as_lemmas)
                    lemmas_.push_back(lits);
                else
                    solver->add_clause(lits, true);
            }
        }
    }

    std::vector<std::vector<Lit>> lemmas_;
    int handles_ = 0;
};

// DIMACS literal of the variable (0-based) as it is now true
int true_literal(const DpllSolver &s, int v) { return s.value_var(v) == l_True ? v + 1 : -(v + 1); }

} // namespace

namespace {

// Eight variables and no clauses: the search decides each at its own level.
// At the first complete check the theory adds clauses written over the
// literals decided at given levels: k > 0 stands for L(k), the literal decided
// at level k, k < 0 for its negation, 100 and -100 for a fresh variable T and
// its negation, 101 and -101 for a second one, U. The clauses after an empty
// one arrive at the next complete check. Reports what the run did after that.
struct LevelRun {
    bool sat = false;
    bool added_at_level_8 = false;
    std::vector<std::vector<int>> added; // DIMACS, T is variable 9, U 10
    int lowest_backtrack = -1;           // seen at the last complete check
    uint64_t conflicts = 0;
    int num_vars = 0;
    std::vector<drev::dpll::lbool> model;
};

LevelRun run_over_decided_levels(const std::vector<std::vector<int>> &clauses, bool fresh_not_decided, bool as_lemmas,
                                 bool repeat_lemma_literals = false)
{
    drev::Configuration conf;
    DpllConfig &cfg = conf.dpll;
    cfg.branching_random_frequency = 0;
    cfg.restart_initial = 1 << 20;
    DpllSolver s(cfg);
    ClauseAddingTheory th;
    th.solver = &s;
    th.fresh_not_decided = fresh_not_decided;
    th.as_lemmas = as_lemmas;
    th.repeat_lemma_literals = repeat_lemma_literals;
    s.set_theory_manager(&th);
    for (int v = 0; v < 8; ++v) s.new_var();
    LevelRun r;
    bool done = false;
    std::vector<int> at_level(9, 0);
    size_t next = 0;
    th.reveal = [&](bool complete) {
        std::vector<ClauseAddingTheory::Group> out;
        if (complete && done) r.lowest_backtrack = th.lowest_backtrack;
        if (!complete || (done && next == clauses.size())) return out;
        if (!done) {
            r.added_at_level_8 = s.decision_level() == 8;
            for (int v = 0; v < 8; ++v) at_level[size_t(s.level_of(v))] = true_literal(s, v);
        }
        done = true;
        ClauseAddingTheory::Group g;
        for (; next < clauses.size(); ++next) {
            if (clauses[next].empty()) {
                ++next;
                break;
            }
            std::vector<int> d;
            for (int k : clauses[next]) {
                if (k == 100 || k == -100) d.push_back(k > 0 ? 9 : -9);
                else if (k == 101 || k == -101) d.push_back(k > 0 ? 10 : -10);
                else d.push_back(k > 0 ? at_level[size_t(k)] : -at_level[size_t(-k)]);
            }
            g.push_back(d);
        }
        r.added.insert(r.added.end(), g.begin(), g.end());
        th.lowest_backtrack = 1 << 30;
        out.push_back(g);
        return out;
    };
    r.sat = s.solve_no_assumptions();
    r.conflicts = s.get_statistics().conflicts;
    r.num_vars = s.num_vars();
    r.model = s.model();
    EXPECT_TRUE(done);
    return r;
}

} // namespace

// The table says how far back the search may go and what the model must hold.
TEST(DpllSearchClauses, ArrivingClausesAreSettledAtTheirOwnLevels)
{
    struct Case {
        const char *name;
        std::vector<std::vector<int>> clauses;
        int lowest;      // lowest level the search goes back to (8: none)
        int fresh_value; // 1 true, -1 false, 0 unconstrained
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
        // L(1) ∨ L(2) holds; T ∨ U arrives at the complete check after it,
        // the last before the answer, with both literals unassigned: the
        // search must decide one of them first (it answered sat with the
        // clause unsatisfied)
        {"clause over two fresh variables at the last check", {{1, 2}, {}, {100, 101}}, 8, 0},
    };
    for (const Case &c : cases) {
        const LevelRun r = run_over_decided_levels(c.clauses, false, false);
        ASSERT_TRUE(r.sat) << c.name;
        EXPECT_TRUE(r.added_at_level_8) << c.name;
        EXPECT_TRUE(satisfies(r.added, r.model)) << c.name;
        // seen at the last complete check: the search's own final backtrack
        // goes to the base level
        if (c.lowest == 8)
            EXPECT_GE(r.lowest_backtrack, 8) << c.name; // no backtrack at all
        else
            EXPECT_EQ(r.lowest_backtrack, c.lowest) << c.name;
        if (c.lowest == 8)
            EXPECT_EQ(r.conflicts, 0u) << c.name;
        else
            EXPECT_GE(r.conflicts, 1u) << c.name;
        if (c.fresh_value != 0) {
            ASSERT_EQ(r.num_vars, 9) << c.name;
            EXPECT_EQ(r.model[8], c.fresh_value > 0 ? l_True : l_False) << c.name;
        }
    }
}

// A fresh variable the search never branches on, defined by clauses that
// arrive unit at level 8 while their other literals were set lower down: it
// is implied at level 8. A conflict then sends the search back to a level
// between the two. Undoing the fresh variable there leaves its definition
// unit with no watch to visit again (its false literals stay as they are),
// so the engine must imply it anew; the search, which never decides it, left
// it without a value and answered sat on an assignment the definition
// contradicts. Clauses added directly and clauses given as theory lemmas
// take different paths into the engine: both are run.
TEST(DpllSearchClauses, UndecidedVariablesKeepWhatTheirDefinitionsImplyAcrossBackjumps)
{
    struct Case {
        const char *name;
        std::vector<std::vector<int>> clauses;
        int back_to;     // the level the conflict sends the search back to
        int fresh_value; // 1 true, -1 false
    };
    const std::vector<Case> cases = {
        // T ⇔ L(3) ∧ L(6); at the next check ¬L(6) ∨ ¬L(8), false: back to level 6
        {"and of levels 3 and 6, back to 6", {{-100, 3}, {-100, 6}, {100, -3, -6}, {}, {-6, -8}}, 6, 1},
        // back to 7, above the definition's level 6 as well
        {"and of levels 3 and 6, back to 7", {{-100, 3}, {-100, 6}, {100, -3, -6}, {}, {-7, -8}}, 7, 1},
        // both in one batch: the engine looks at the whole batch again after
        // the conflict
        {"and of levels 3 and 6, back to 6 at once", {{-100, 3}, {-100, 6}, {100, -3, -6}, {-6, -8}}, 6, 1},
        // T ⇔ L(2) xor L(4) (false: both hold), back to 5
        {"xor of levels 2 and 4, back to 5", {{-100, 2, 4}, {-100, -2, -4}, {100, -2, 4}, {100, 2, -4}, {}, {-5, -8}}, 5, -1},
        // back to 3, below the definition's level: L(4) is decided again
        // and the definition implies T through its watches
        {"xor of levels 2 and 4, back to 3", {{-100, 2, 4}, {-100, -2, -4}, {100, -2, 4}, {100, 2, -4}, {}, {-3, -8}}, 3, -1},
        // ¬T ∨ ¬L(7) ∨ ¬L(1) is false once T is implied: the learnt
        // clause asserts ¬L(7) at level 6, where T holds again
        {"a clause over the fresh variable is false", {{-100, 3}, {-100, 6}, {100, -3, -6}, {}, {-100, -7, -1}}, 6, 1},
    };
    for (const Case &c : cases) {
        for (bool lemmas : {false, true}) {
            const std::string name = std::string(c.name) + (lemmas ? " (lemmas)" : " (clauses)");
            const LevelRun r = run_over_decided_levels(c.clauses, true, lemmas);
            ASSERT_TRUE(r.sat) << name;
            EXPECT_TRUE(r.added_at_level_8) << name;
            EXPECT_EQ(r.lowest_backtrack, c.back_to) << name;
            ASSERT_EQ(r.num_vars, 9) << name;
            EXPECT_EQ(r.model[8], c.fresh_value > 0 ? l_True : l_False) << name;
            EXPECT_TRUE(satisfies(r.added, r.model)) << name;
        }
    }
}

// Theory lemmas that name a literal twice. The engine watches a clause on its
// first two literals: with the repeat kept, both watches sit on one literal,
// so a lemma that arrives unit with that literal open implied nothing, and
// one false at a level with the repeat on top chose no literal to assert. A
// fresh variable the search never decides was left without a value and the
// answer was sat on an assignment the lemma contradicts.
TEST(DpllSearchClauses, LemmasWithRepeatedLiteralsImplyAsTheirPlainForm)
{
    struct Case {
        const char *name;
        std::vector<std::vector<int>> clauses;
        int fresh_value; // 1 true, -1 false
    };
    const std::vector<Case> cases = {
        // T ∨ ¬L(3): unit in T where it arrives
        {"fresh variable implied true", {{100, -3}}, 1},
        // ¬T ∨ ¬L(2) ∨ ¬L(6)
        {"fresh variable implied false", {{-100, -2, -6}}, -1},
        // T ⇔ L(3) ∧ L(6), then ¬L(8) ∨ ¬L(6), false with L(8) on top: back
        // to level 6, where ¬L(8) is asserted and T stays implied
        {"false lemma after a definition", {{-100, 3}, {-100, 6}, {100, -3, -6}, {}, {-8, -6}}, 1},
        // the definition arrives after the conflict that undoes level 8
        {"definition after a false lemma", {{-8, -5}, {}, {-100, 3}, {-100, 6}, {100, -3, -6}}, 1},
    };
    for (const Case &c : cases) {
        const LevelRun r = run_over_decided_levels(c.clauses, true, true, true);
        ASSERT_TRUE(r.sat) << c.name;
        ASSERT_EQ(r.num_vars, 9) << c.name;
        EXPECT_EQ(r.model[8], c.fresh_value > 0 ? l_True : l_False) << c.name;
        EXPECT_TRUE(satisfies(r.added, r.model)) << c.name;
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
        // the fresh variables are left out of the branching: each is a
        // function of earlier ones, so propagation alone must value them
        bool not_decided = false;
        bool lemmas = false;
        bool repeated = false; // every lemma literal given twice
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
        {"lemmas", [](drev::Configuration &) {}, false, false, true},
        // lemmas are problem clauses for the preprocessor (seed 6: a
        // group's clause over one literal and its negation, kept as a lemma,
        // shortened another clause and the answer was unsat)
        {"preprocessor-always-lemmas", [](drev::Configuration &c) { c.dpll.preprocessor.mode = 2; }, false, false, true},
        {"preprocessor-always-lemmas-under-a-backtrack-point",
         [](drev::Configuration &c) { c.dpll.preprocessor.mode = 2; }, true, false, true},
        {"not-decided", [](drev::Configuration &) {}, false, true},
        {"not-decided-lemmas", [](drev::Configuration &) {}, false, true, true},
        {"not-decided-repeated-lemmas", [](drev::Configuration &) {}, false, true, true, true},
        {"not-decided-repeated-lemmas-under-a-backtrack-point", [](drev::Configuration &) {}, true, true, true, true},
        {"not-decided-random+luby", [](drev::Configuration &c) {
             c.dpll.branching_random_frequency = 0.3;
             c.dpll.restart_strategy = 1;
             c.dpll.restart_initial = 5;
         }, false, true},
        {"not-decided-under-a-backtrack-point", [](drev::Configuration &) {}, true, true},
        {"not-decided-ghost-filtering", [](drev::Configuration &c) { c.dpll.ghost_filtering = true; }, false, true},
    };
    int sat = 0, unsat = 0;
    // seeds 1 to 60, and a few later ones that each once found a fault: 199
    // (two conflict lemmas arrive false at once and the one not chosen for the
    // backjump stays false at the level gone back to), 186 (clauses of the
    // last complete check over variables ghost filtering had set aside), 69
    // and 128 (ghost filtering rightly leaves without a value a variable whose
    // only unsatisfied clause is a tautology)
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seed <= 60; ++seed) seeds.push_back(seed);
    for (unsigned seed : {69u, 128u, 186u, 199u}) seeds.push_back(seed);
    for (unsigned seed : seeds) {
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
            th.fresh_not_decided = variant.not_decided;
            th.as_lemmas = variant.lemmas;
            th.repeat_lemma_literals = variant.repeated;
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
                // the clauses added under the point went with it: the base
                // alone. A lemma is valid whatever the point, and one over
                // variables older than the point stays.
                Problem kept = h.base;
                if (variant.lemmas)
                    for (size_t g = 0; g < next; ++g)
                        for (const auto &c : h.groups[g])
                            if (std::all_of(c.begin(), c.end(), [&](int l) { return std::abs(l) <= h.base.nvars; }))
                                kept.clauses.push_back(c);
                th.reveal = [](bool) { return std::vector<ClauseAddingTheory::Group>(); };
                ASSERT_EQ(s.solve_no_assumptions(), picosat_answer(kept) == 10) << "seed " << seed << " " << variant.name;
            }
        }
    }
    // both answers occur, so neither direction goes unjudged
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

// Lemmas that name one variable twice: with both signs (true whatever the
// assignment) or with one sign twice. As problem clauses in the preprocessor
// a tautology x | ~x passed the subsumption test against every clause with
// ~x and removed ~x from it: with ~x | y, the clause became y, and the
// answer unsat where picosat finds the clauses satisfiable. The fixture:
// ~x1 | x2, and three pigeons in two holes unless ~x2, so x1 and x2 must be
// false; no clause strengthens another, and every variable is frozen (as the
// theories freeze their atoms), so the preprocessor leaves the clauses as
// they are until the lemmas come, at the first check. The answer is judged
// by picosat on the clauses and the lemmas together, a model against all of
// them.
TEST(DpllSearchClauses, LemmasWithARepeatedVariableKeepTheAnswer)
{
    struct Case {
        const char *name;
        Cnf lemmas;
    };
    Cnf base = {{-1, 2}};
    const Problem php = pigeonhole(2);
    for (const auto &c : php.clauses) {
        std::vector<int> d = {-2};
        for (int l : c) d.push_back(l > 0 ? l + 2 : l - 2);
        base.push_back(d);
    }
    const int nvars = php.nvars + 2;
    const std::vector<Case> cases = {
        {"tautology over a literal of a problem clause", {{1, -1}}},
        {"tautology with another literal", {{-1, 1, 2}}},
        {"tautology over the other literal", {{-2, 2}}},
        {"a literal twice", {{-1, -1, 2}}},
        {"a literal twice and a tautology", {{-2, -2, 3}, {4, -4}}},
        {"a literal twice, unsatisfiable", {{1, 1}}},
    };
    const std::pair<const char *, int> settings[] = {{"no preprocessing", 0}, {"preprocessing always", 2}};
    for (const Case &c : cases) {
        Problem all{c.name, nvars, base};
        all.clauses.insert(all.clauses.end(), c.lemmas.begin(), c.lemmas.end());
        const int expected = picosat_answer(all);
        ASSERT_TRUE(expected == 10 || expected == 20) << c.name;
        for (const auto &[setting, mode] : settings) {
            drev::Configuration conf;
            conf.dpll.preprocessor.mode = mode;
            DpllSolver s(conf.dpll);
            ClauseAddingTheory th;
            th.solver = &s;
            th.as_lemmas = true;
            s.set_theory_manager(&th);
            for (int v = 0; v < nvars; ++v) s.set_frozen(s.new_var(), true);
            load(s, Problem{c.name, nvars, base});
            bool given = false;
            th.reveal = [&](bool) {
                std::vector<ClauseAddingTheory::Group> out;
                if (!given) out.push_back(c.lemmas);
                given = true;
                return out;
            };
            const bool got = s.solve_no_assumptions();
            EXPECT_TRUE(given) << c.name << ", " << setting;
            EXPECT_EQ(got, expected == 10) << c.name << ", " << setting;
            if (got && expected == 10) {
                EXPECT_TRUE(satisfies(all.clauses, th.model(nvars))) << c.name << ", " << setting;
            }
        }
    }
}
