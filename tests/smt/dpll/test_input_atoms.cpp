// The engine tells its theory side of the atoms that stand in the input: the
// atoms of problem clauses and of assumptions, once per variable, and not the
// atoms that only the theory's own lemmas name.
#include <gtest/gtest.h>

#include <map>

#include "quiet_theory.h"
#include "smt/dpll/cnf_generator.h"
#include "smt/terms/term_manager.h"

using drev::DpllSolver;
using drev::Term;
using drev::TermManager;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

namespace {

// Hands its lemmas over at the first check; counts the input atoms told.
class RecordingTheory : public QuietTheory {
public:
    std::map<int, int> told;
    std::vector<std::vector<Lit>> lemmas;

    bool has_lemma() override { return !lemmas.empty(); }
    int get_next_lemma(std::vector<Lit> &lits, bool &ghost, bool &permanent) override
    {
        lits = lemmas.back();
        lemmas.pop_back();
        ghost = false;
        permanent = true;
        return 1;
    }
    void note_input_atom(int var) override { ++told[var]; }
};

} // namespace

TEST(InputAtoms, ProblemClausesAndAssumptionsNotLemmas)
{
    drev::Configuration conf;
    TermManager tm;
    DpllSolver solver{conf.dpll, &tm};
    RecordingTheory theory;
    solver.set_theory_manager(&theory);
    std::vector<int> v;
    for (int i = 0; i < 5; ++i) {
        TermManager::TermVector none;
        const Term *t = tm.make_term(tm.make_symbol("a" + std::to_string(i), tm.get_bool_type()), none);
        int var = -1;
        solver.var_for_term(t, var);
        v.push_back(var);
    }
    std::vector<Lit> c{mk_lit(v[0], false), mk_lit(v[1], true)};
    solver.add_clause(c);
    c = {mk_lit(v[0], true), mk_lit(v[2], false)};
    solver.add_clause(c);
    EXPECT_EQ(theory.told, (std::map<int, int>{{v[0], 1}, {v[1], 1}, {v[2], 1}}));
    // a lemma over an atom of its own, and an assumption
    theory.lemmas = {{mk_lit(v[2], true), mk_lit(v[3], false)}};
    ASSERT_TRUE(solver.solve({mk_lit(v[4], false)}));
    EXPECT_TRUE(theory.lemmas.empty()) << "the lemma was not taken";
    EXPECT_EQ(theory.told, (std::map<int, int>{{v[0], 1}, {v[1], 1}, {v[2], 1}, {v[4], 1}}));
    // the lemma's atom in a problem clause afterwards
    c = {mk_lit(v[3], true), mk_lit(v[1], false)};
    solver.add_clause(c);
    EXPECT_EQ(theory.told, (std::map<int, int>{{v[0], 1}, {v[1], 1}, {v[2], 1}, {v[3], 1}, {v[4], 1}}));
}
