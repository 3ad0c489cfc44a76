// Tseitin conversion: clause shapes, reuse of definitions across calls and
// levels, constants, and random formulas judged by evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "smt/dpll/cnf_generator.h"
#include "smt/terms/term_manager.h"

using drev::Clause;
using drev::DpllSolver;
using drev::Term;
using drev::TermManager;
using drev::dpll::Lit;

namespace {

// Members are built in the order they are declared, and that order matters here: the solver takes
// conf and tm, the sink takes tm and the solver, and the generator takes tm and the sink.
// Destruction runs the other way, so a pointer held by a later member stays valid for as long as
// that member lives.
struct Fixture {
    drev::Configuration conf;
    TermManager tm;
    DpllSolver solver{conf.dpll, &tm};
    drev::DpllClauseSink sink{&tm, &solver, false};
    drev::TseitinCNFGenerator<drev::DpllClauseSink> gen{&tm, &sink};
    std::vector<const Term *> atoms;

    // Atoms are made as terms alone. They get solver variables when a formula is converted or the
    // sink declares them, which the variable counts in the tests rely on.
    explicit Fixture(int n)
    {
        for (int i = 0; i < n; ++i) {
            const drev::Symbol *s = tm.make_symbol("a" + std::to_string(i), tm.get_bool_type());
            TermManager::TermVector none;
            atoms.push_back(tm.make_term(s, none));
        }
    }
    // Call this after the term has been given a variable: var_of_term answers -1 for a term
    // without one, and that makes no usable literal.
    Lit lit(const Term *t, bool neg = false) { return drev::dpll::mk_lit(solver.var_of_term(t), neg); }
    std::vector<std::vector<Lit>> clause_lits()
    {
        std::vector<std::vector<Lit>> out;
        for (Clause *c : solver.clauses()) out.push_back(std::vector<Lit>(c->lits(), c->lits() + c->size()));
        return out;
    }
};

} // namespace

TEST(DpllCnf, ClauseShapes)
{
    {
        // Nested disjunctions are flattened: a or (b or c) gives one clause of three literals and
        // no variable for the inner one.
        Fixture f(3);
        const Term *a = f.atoms[0], *b = f.atoms[1], *c = f.atoms[2];
        f.gen.convert(f.tm.make_or(a, f.tm.make_or(b, c)));
        ASSERT_EQ(f.solver.clauses().size(), 1u);
        EXPECT_EQ(f.solver.clauses()[0]->size(), 3u);
        f.gen.convert(f.tm.make_and(a, b)); // two units, no definition
        EXPECT_EQ(f.solver.num_vars(), 3);
        EXPECT_EQ(f.solver.value(f.lit(a)), drev::dpll::l_True);
        EXPECT_EQ(f.solver.value(f.lit(b)), drev::dpll::l_True);
    }
    {
        Fixture f(2);
        const Term *x = f.atoms[0], *y = f.atoms[1];
        // The negation moves inward, so not (x and y) is the single clause !x | !y.
        f.gen.convert(f.tm.make_not(f.tm.make_and(x, y)));
        ASSERT_EQ(f.solver.clauses().size(), 1u);
        auto cl = f.clause_lits();
        EXPECT_EQ(cl[0].size(), 2u);
        // An equivalence at the root adds its two implications as binary clauses, 1 + 2 = 3.
        f.gen.convert(f.tm.make_iff(x, y));
        EXPECT_EQ(f.solver.clauses().size(), 3u);
        EXPECT_EQ(f.solver.num_vars(), 2); // no definitional variable
    }
}

TEST(DpllCnf, DefinitionsOncePerLevelAndAgainAfterPop)
{
    Fixture f(3);
    const Term *a = f.atoms[0], *b = f.atoms[1], *c = f.atoms[2];
    // (a and b) or c needs a definition of the conjunction
    const Term *g = f.tm.make_or(f.tm.make_and(a, b), f.tm.make_not(c));
    const Term *h = f.tm.make_iff(g, c);
    f.gen.convert(h);
    size_t after_first = f.solver.clauses().size();
    f.gen.convert(h); // only the root unit again
    // The bound leaves room for the repeated root unit, whether or not the solver keeps a record
    // for it.
    EXPECT_LE(f.solver.clauses().size(), after_first + 1);
    // Solver and generator change level together, in mirrored order: the generator is pushed last
    // and popped first, so its level lies inside the solver's.
    f.solver.push();
    f.gen.push();
    f.gen.convert(f.tm.make_not(f.tm.make_and(a, c)));
    size_t inside = f.solver.clauses().size();
    f.gen.pop();
    f.solver.pop();
    EXPECT_LT(f.solver.clauses().size(), inside);
    // h has one model, a = b = c = true: with c false the left side is true and the equivalence
    // fails. The formula converted inside the level excludes that model, so a clause surviving the
    // pop would make this answer false.
    EXPECT_TRUE(f.solver.solve_no_assumptions());
}

// A variable taken back forgets its term both ways; a variable made at its
// index later belongs to no term, or to the next term only.
TEST(DpllCnf, RemovedVariableForgetsItsTerm)
{
    Fixture f(3);
    const Term *a = f.atoms[0], *b = f.atoms[1], *c = f.atoms[2];
    int va, vb, v;
    // The result says whether a variable was made. The index is written either way, as the
    // repeated call for a shows.
    EXPECT_TRUE(f.solver.var_for_term(a, va));
    EXPECT_TRUE(f.solver.var_for_term(b, vb));
    EXPECT_FALSE(f.solver.var_for_term(a, v));
    EXPECT_EQ(v, va);
    f.solver.remove_last_var();
    EXPECT_EQ(f.solver.var_of_term(b), -1);
    EXPECT_EQ(f.solver.term_of_var(vb), nullptr);
    // The freed index is handed out again, so a stale link in either direction would tie the new
    // variable to b.
    EXPECT_EQ(f.solver.new_var(), vb);
    EXPECT_EQ(f.solver.term_of_var(vb), nullptr);
    f.solver.remove_last_var();
    EXPECT_TRUE(f.solver.var_for_term(c, v));
    EXPECT_EQ(v, vb);
    EXPECT_EQ(f.solver.term_of_var(v), c);
    EXPECT_EQ(f.solver.var_of_term(c), v);
    EXPECT_EQ(f.solver.var_of_term(b), -1);
    EXPECT_EQ(f.solver.term_of_var(va), a);
    EXPECT_TRUE(f.solver.var_for_term(b, v)); // made anew
    // c now holds b's old index, so b gets the next one, 2.
    EXPECT_EQ(v, vb + 1);
}

TEST(DpllCnf, ConstantsAreFolded)
{
    Fixture f(2);
    const Term *a = f.atoms[0], *b = f.atoms[1];
    const Term *t = f.tm.get_true_term(), *fl = f.tm.get_false_term();
    // none of these may throw
    f.gen.convert(f.tm.make_or(a, fl));
    // The disjunction with true folds to true, which leaves b <-> true and forces b.
    f.gen.convert(f.tm.make_iff(b, f.tm.make_or(a, t)));
    EXPECT_TRUE(f.solver.solve_no_assumptions());
    EXPECT_EQ(f.solver.var_value(f.solver.var_of_term(a)), drev::dpll::l_True);
    EXPECT_EQ(f.solver.var_value(f.solver.var_of_term(b)), drev::dpll::l_True);
    // a and b are both forced true by now, so equating their conjunction with false leaves no
    // model.
    f.gen.convert(f.tm.make_iff(f.tm.make_and(a, b), fl));
    EXPECT_FALSE(f.solver.solve_no_assumptions());
    // A second fixture is needed because the first is already unsatisfiable and could not show
    // what a false root does by itself.
    Fixture g(1);
    g.gen.convert(g.tm.get_false_term());
    EXPECT_FALSE(g.solver.solve_no_assumptions());
}

TEST(DpllCnf, RandomFormulasAgreeWithEvaluation)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const int n = 5;
        Fixture f(n);
        std::vector<const Term *> pool = f.atoms;
        pool.push_back(f.tm.get_true_term());
        pool.push_back(f.tm.get_false_term());
        // shared subformulas come from reusing pool entries
        for (int k = 0; k < 12; ++k) {
            // Raw mt19937 output reduced by a modulo, with x drawn before y, makes a failing seed
            // reproducible.
            const Term *x = pool[rng() % pool.size()], *y = pool[rng() % pool.size()];
            const Term *t;
            switch (rng() % 4) {
            case 0: t = f.tm.make_and(x, y); break;
            case 1: t = f.tm.make_or(x, y); break;
            case 2: t = f.tm.make_not(x); break;
            default: t = f.tm.make_iff(x, y); break;
            }
            pool.push_back(t);
        }
        std::vector<const Term *> formulas;
        // With n = 5 the pool holds 5 atoms, 2 constants and 12 built terms, so this picks from
        // indices 7 to 18, the built ones.
        for (int k = 0; k < 3; ++k) formulas.push_back(pool[n + 2 + rng() % 12]);
        // Evaluates a term under the assignment whose bit i is the value of atom i; m = 5 makes
        // atoms 0 and 2 true. Constants and atoms must be handled before the arguments are read,
        // as they have none. A symbol that is not negation, conjunction or disjunction is taken as
        // an equivalence, so a new connective in the switch above needs a case here too.
        std::function<bool(const Term *, uint32_t)> eval = [&](const Term *t, uint32_t m) -> bool {
            if (t == f.tm.get_true_term()) return true;
            if (t == f.tm.get_false_term()) return false;
            for (int i = 0; i < n; ++i)
                if (t == f.atoms[size_t(i)]) return (m >> i) & 1;
            const drev::Symbol *s = t->get_symbol();
            if (s == f.tm.get_not_symbol()) return !eval(t->get_arg(0), m);
            bool l = eval(t->get_arg(0), m), r = eval(t->get_arg(1), m);
            if (s == f.tm.get_and_symbol()) return l && r;
            if (s == f.tm.get_or_symbol()) return l || r;
            return l == r;
        };
        bool expected = false;
        // Tries the 32 assignments and stops at the first that satisfies all three formulas.
        for (uint32_t m = 0; m < (1u << n) && !expected; ++m) {
            bool all = true;
            for (const Term *F : formulas) all = all && eval(F, m);
            expected = all;
        }
        for (const Term *F : formulas) f.gen.convert(F);
        bool got = f.solver.solve_no_assumptions();
        ASSERT_EQ(got, expected) << "seed " << seed;
        if (got) {
            uint32_t m = 0;
            for (int i = 0; i < n; ++i) {
                int v = f.solver.var_of_term(f.atoms[size_t(i)]);
                // An atom that got no variable, or whose variable is not true, counts as false.
                if (v >= 0 && f.solver.var_value(v) == drev::dpll::l_True) m |= 1u << i;
            }
            // Checking the model against the original terms catches an encoding that gives the
            // right answer with a wrong model.
            for (const Term *F : formulas) EXPECT_TRUE(eval(F, m)) << "seed " << seed;
        }
    }
}

namespace {
struct CountingHook : drev::AllSatModelFoundHook {
    int models = 0;
    size_t last_size = 0;
    bool model_found(const std::vector<uintptr_t> &lits) override
    {
        ++models;
        last_size = lits.size();
        return true;
    }
};
} // namespace

TEST(DpllAllSat, EnumeratesEveryModelOfTheAtoms)
{
    Fixture f(3);
    CountingHook hook;
    // Without variables the result is -2 and the hook is not called, which sets this case apart
    // from a count of zero models.
    EXPECT_EQ(Fixture(1).solver.all_sat(&hook, {}), -2); // no variables at all
    EXPECT_EQ(hook.models, 0);
    f.gen.convert(f.tm.make_or(f.atoms[0], f.atoms[1]));
    // The third atom is in no clause but still gets a variable, so each of the 3 models of the
    // disjunction counts twice, 3 * 2 = 6.
    f.sink.declare_atom(f.atoms[2]);
    EXPECT_EQ(f.solver.all_sat(&hook, {}), 6);
    EXPECT_EQ(hook.models, 6);
    EXPECT_EQ(hook.last_size, 3u);
    // only the first two atoms matter: three models
    Fixture g(3);
    g.gen.convert(g.tm.make_or(g.atoms[0], g.atoms[1]));
    g.sink.declare_atom(g.atoms[2]);
    CountingHook h2;
    // Models that differ just in the third atom now count as one, leaving 10, 01 and 11.
    std::vector<int> important = {g.solver.var_of_term(g.atoms[0]), g.solver.var_of_term(g.atoms[1])};
    EXPECT_EQ(g.solver.all_sat(&h2, important), 3);
}

// With initial phase mode 2 the sink seeds the phase of each new atom from
// its polarity: false first for atoms that occur only negatively, true first
// otherwise; other modes and atoms that already had a variable are left alone.
TEST(DpllCnf, PolaritySeedsThePhaseOfNewAtoms)
{
    for (int mode : {0, 1, 2}) {
        Fixture f(4);
        f.conf.dpll.branching_initial_phase = mode;
        const Term *pre = f.atoms[3];
        f.gen.convert(f.tm.make_or(pre, f.atoms[0])); // variables before the source is set
        std::vector<int> asked;
        // Answers 1 for the atom that occurs negated below, 2 for the one that occurs positively
        // and 0 for the rest, and notes each atom it is asked about.
        f.sink.set_polarity_source([&](const Term *t) {
            for (int i = 0; i < 4; ++i)
                if (f.atoms[size_t(i)] == t) asked.push_back(i);
            return t == f.atoms[1] ? 1 : t == f.atoms[2] ? 2 : 0;
        });
        f.gen.convert(f.tm.make_or(f.tm.make_not(f.atoms[1]), f.tm.make_or(f.atoms[2], pre)));
        drev::dpll::lbool init = mode == 1 ? drev::dpll::l_True : drev::dpll::l_False;
        EXPECT_EQ(f.solver.phase(f.solver.var_of_term(pre)), init) << mode;
        if (mode == 2) {
            std::sort(asked.begin(), asked.end());
            // Both new atoms are asked about once each; pre is missing although it occurs in this
            // formula too. Sorting takes the order of the questions out of the comparison.
            EXPECT_EQ(asked, (std::vector<int>{1, 2}));
            EXPECT_EQ(f.solver.phase(f.solver.var_of_term(f.atoms[1])), drev::dpll::l_False);
            EXPECT_EQ(f.solver.phase(f.solver.var_of_term(f.atoms[2])), drev::dpll::l_True);
        } else {
            EXPECT_TRUE(asked.empty()) << mode;
            EXPECT_EQ(f.solver.phase(f.solver.var_of_term(f.atoms[1])), init) << mode;
        }
    }
}
