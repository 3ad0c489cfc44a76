// The eager bit-vector solver on its own, over a real engine: which atoms it
// takes, the unit lemmas of atoms that fold to constants, and what it
// refuses.
#include <gtest/gtest.h>

#include <set>

#include "smt/bv/eager_bv_solver.h"
#include "smt/bv/bv_test_util.h"

using namespace bv_test;
using drev::bv::eager::EagerBVSolverInterface;

namespace {
// An engine and the solver over it, in one bit-blasting mode.
struct Rig {
    Env env;
    Configuration config;
    DpllSolver engine;
    EagerBVSolverInterface bv;
    static Configuration with_mode(int mode)
    {
        Configuration c;
        c.theory.bv.bit_blast_mode = mode;
        return c;
    }
    explicit Rig(int mode)
        : config(with_mode(mode)), engine(config.dpll, &env.tm), bv(config.theory.bv, &env.tm, &engine)
    {
    }
};
} // namespace

TEST(EagerBVSolver, AtomsUnitLemmasAndRefusals)
{
    for (int mode : {0, 1, 2}) {
        Rig setup(mode);
        Env &env = setup.env;
        TermManager &tm = env.tm;
        DpllSolver &engine = setup.engine;
        EagerBVSolverInterface &bv = setup.bv;
        EXPECT_STREQ(bv.get_name(), "bv");

        // An integer equality is not a bit-vector atom.
        const Term *i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
        const Term *j = tm.make_constant(tm.make_symbol("j", tm.get_int_type()));
        EXPECT_EQ(bv.tell_atom(tm.make_equal(i, j)), std::make_pair(false, false));

        // Atoms that fold to a constant: the graph-based clausifiers answer
        // the constant and the solver makes a unit lemma of the right sign;
        // the direct one defines the atom's own variable by a unit clause.
        const Term *never = tm.make_bv_ult(env.num(2, 4), env.num(2, 4));
        const Term *always = tm.make_bv_ule(env.num(1, 4), env.num(2, 4));
        EXPECT_EQ(bv.tell_atom(never), std::make_pair(true, true));
        EXPECT_EQ(bv.tell_atom(always), std::make_pair(true, true));
        std::vector<TLit> clause;
        if (mode == 0) {
            EXPECT_FALSE(bv.has_lemma());
            ASSERT_TRUE(engine.solve_no_assumptions());
            EXPECT_EQ(engine.var_value(engine.var_of_term(never)), drev::dpll::l_False);
            EXPECT_EQ(engine.var_value(engine.var_of_term(always)), drev::dpll::l_True);
            continue;
        }
        ASSERT_TRUE(bv.has_lemma());
        TheoryLemmaInfo first = bv.get_next_lemma(clause);
        ASSERT_EQ(clause.size(), 1u);
        EXPECT_EQ(clause[0], make_tlit(never, true));
        EXPECT_EQ(first.flags, 1);
        bv.get_next_lemma(clause);
        EXPECT_EQ(clause[0], make_tlit(always, false));
        EXPECT_FALSE(bv.has_lemma());

        // A variable atom is bit-blasted once.
        const Term *x = env.var("x", 4), *y = env.var("y", 4);
        const Term *lt = tm.make_bv_slt(x, y);
        EXPECT_EQ(bv.tell_atom(lt), std::make_pair(true, true));
        const int vars = engine.num_vars();
        EXPECT_EQ(bv.tell_atom(lt), std::make_pair(true, true));
        EXPECT_EQ(engine.num_vars(), vars);
        EXPECT_FALSE(bv.has_lemma());

        // Without shared terms an interface equality costs nothing.
        EXPECT_TRUE(bv.assume_theory_eq(TheoryEq(x, y)));
        EXPECT_TRUE(bv.check(false));
        EXPECT_EQ(bv.get_next_implied(), tlit_Undef);

        // Alien terms: arithmetic and integer equalities; not the bit-vector operators.
        EXPECT_FALSE(bv.is_alien_term(tm.make_bv_add(x, y)));
        EXPECT_FALSE(bv.is_alien_term(x));
        EXPECT_TRUE(bv.is_alien_term(i));
        EXPECT_THROW(bv.get_lemma_proof(0), Exception);
    }
}

// An equality between shared terms becomes a literal the engine takes from
// the solver. One received at a level a backtrack keeps must still be handed
// over after it: the sender does not send it again, and a literal left free
// let the model give the two terms different values (an array read apart
// from the element its class holds). One received above the kept level goes.
TEST(EagerBVSolver, ReceivedEqualitiesOutliveABacktrackThatKeepsTheirLevel)
{
    for (int mode : {0, 1, 2}) {
        Rig setup(mode);
        Env &env = setup.env;
        TermManager &tm = env.tm;
        DpllSolver &engine = setup.engine;
        EagerBVSolverInterface &bv = setup.bv;
        const Term *x = env.var("x", 4), *y = env.var("y", 4), *z = env.var("z", 4);
        // y <u z keeps y and z apart, so only the equality makes x = y
        bv.tell_atom(tm.make_bv_ult(y, z));
        for (const Term *t : {x, y, z}) bv.add_interface_term(t);
        ASSERT_TRUE(bv.assume_theory_eq(TheoryEq(x, y)));
        bv.backtrack(0);
        const TLit kept = bv.get_next_implied();
        ASSERT_NE(kept, tlit_Undef) << "mode " << mode;
        EXPECT_EQ(bv.get_next_implied(), tlit_Undef);
        // the literal makes the model agree with the equality
        const int v = engine.var_of_term(tlit_atom(kept));
        ASSERT_GE(v, 0);
        ASSERT_TRUE(engine.solve({drev::dpll::mk_lit(v, tlit_negated(kept))})) << "mode " << mode;
        EXPECT_EQ(bv.get_model_value(x), bv.get_model_value(y)) << "mode " << mode;
        // received at level 1, dropped by a backtrack to 0
        engine.new_decision_level();
        ASSERT_TRUE(bv.assume_theory_eq(TheoryEq(x, z)));
        bv.backtrack(0);
        EXPECT_EQ(bv.get_next_implied(), tlit_Undef) << "mode " << mode;
    }
}

// Once a bit-vector term is shared with another theory, the engine branches
// on the bits and gate variables only after every atom: those made before the
// first shared term and those made after it are marked, and no variable that
// stands for a term (an atom, an interface equality) is. Without a shared
// term nothing is marked.
TEST(EagerBVSolver, BitsAreBranchedOnLastOnceTermsAreShared)
{
    for (int mode : {0, 1, 2}) {
        Rig setup(mode);
        Env &env = setup.env;
        TermManager &tm = env.tm;
        DpllSolver &engine = setup.engine;
        EagerBVSolverInterface &bv = setup.bv;
        const Term *x = env.var("x", 4), *y = env.var("y", 4), *z = env.var("z", 4);
        const Term *lt = tm.make_bv_ult(tm.make_bv_add(x, y), z);
        bv.tell_atom(lt);
        ASSERT_GT(engine.num_vars(), 12) << "mode " << mode;
        for (int v = 0; v < engine.num_vars(); ++v) EXPECT_FALSE(engine.is_branch_last(v)) << "mode " << mode;

        for (const Term *t : {x, y, z}) bv.add_interface_term(t);
        const Term *eq = tm.make_equal(x, z);
        bv.tell_atom(eq);
        ASSERT_TRUE(bv.assume_theory_eq(TheoryEq(y, z)));
        const TLit implied = bv.get_next_implied();
        ASSERT_NE(implied, tlit_Undef) << "mode " << mode;
        const std::set<int> term_vars = {engine.var_of_term(lt), engine.var_of_term(eq),
                                         engine.var_of_term(tlit_atom(implied))};
        ASSERT_EQ(term_vars.size(), 3u);
        for (int v = 0; v < engine.num_vars(); ++v)
            EXPECT_EQ(engine.is_branch_last(v), term_vars.count(v) == 0) << "mode " << mode << " variable " << v;

        // the order changes no answer: x + y <u z with x = z and y = z
        // needs x + x <u x, which 4-bit values allow (x = 6: 12 <u 6 fails;
        // x = 9: 2 <u 9 holds)
        const int e = engine.var_of_term(tlit_atom(implied));
        ASSERT_TRUE(engine.solve({drev::dpll::mk_lit(engine.var_of_term(lt)), drev::dpll::mk_lit(engine.var_of_term(eq)),
                                  drev::dpll::mk_lit(e, tlit_negated(implied))}))
            << "mode " << mode;
        const Term *vx = bv.get_model_value(x), *vy = bv.get_model_value(y), *vz = bv.get_model_value(z);
        ASSERT_TRUE(vx && vy && vz);
        EXPECT_EQ(vx, vz);
        EXPECT_EQ(vy, vz);
        auto value = [&](const Term *t) {
            for (unsigned k = 0; k < 16; ++k)
                if (env.num(k, 4) == t) return int(k);
            return -1;
        };
        const int n = value(vx);
        ASSERT_GE(n, 0);
        EXPECT_LT((2 * n) % 16, n) << "mode " << mode << ": x = " << n;
    }
}
