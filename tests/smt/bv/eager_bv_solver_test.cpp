// The eager bit-vector solver on its own, over a real engine: which atoms it
// takes, the unit lemmas of atoms that fold to constants, and what it
// refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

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

// As in the lazy solver: the gate of equalities opens with the first shared
// bit-vector term.
TEST(EagerBVSolver, EqualityGateOpensWithTheFirstSharedTerm)
{
    Rig setup(1);
    TermManager &tm = setup.env.tm;
    const bool *gate = setup.bv.theory_eq_gate();
    ASSERT_NE(gate, nullptr);
    const Term *x = setup.env.var("x", 4), *y = setup.env.var("y", 4);
    setup.bv.tell_atom(tm.make_bv_ult(x, y));
    EXPECT_FALSE(*gate);
    setup.bv.add_interface_term(x);
    EXPECT_TRUE(*gate);
}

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

namespace {
// An equality another theory derived from one literal of its own.
struct DerivedEq : TheoryEq {
    DerivedEq(const Term *a, const Term *b, TLit why) : TheoryEq(a, b), why(why) {}
    bool explain(std::vector<TLit> &out, drev::proof::Proof **) const override
    {
        out.assign(1, why);
        return true;
    }
    TheoryEq *clone() const override { return new DerivedEq(lhs, rhs, why); }
    TLit why;
};

// A rig with three shared 4-bit terms, each move taken by the engine and the
// solver together as the theory manager does, and the equality literal of
// x = y made once (received at a level a backtrack then drops).
struct Shared : Rig {
    const Term *x, *y, *z, *reason;
    const Term *c = nullptr;
    explicit Shared(int mode) : Rig(mode)
    {
        x = env.var("x", 4), y = env.var("y", 4), z = env.var("z", 4);
        reason = env.tm.make_constant(env.tm.make_symbol("r", env.tm.get_bool_type()));
        bv.tell_atom(env.tm.make_bv_ult(y, z));
        for (const Term *t : {x, y, z}) bv.add_interface_term(t);
        level();
        EXPECT_TRUE(bv.assume_theory_eq(eq()));
        c = tlit_atom(bv.get_next_implied());
        back(0);
    }
    DerivedEq eq() const { return DerivedEq(x, y, make_tlit(reason, false)); }
    void level()
    {
        engine.new_decision_level();
        bv.new_decision_level();
    }
    void back(int k)
    {
        bv.backtrack(unsigned(k));
        engine.backtrack_to_level(k);
    }
    void set_c(bool value) { engine.enqueue(drev::dpll::mk_lit(engine.var_of_term(c), !value), nullptr); }
    std::vector<TLit> conflict()
    {
        std::vector<TLit> out;
        bv.get_conflict(out);
        std::sort(out.begin(), out.end());
        return out;
    }
};
} // namespace

// What the solver holds across a backtrack that keeps the level of an
// equality it received: a conflict found with it still stands, and its
// literal, once taken by the engine above that level, is handed over again.
// A backtrack below the level forgets both. Each case used to lose the
// conflict or the literal (the model then held x and y apart while the
// other theory had them equal).
TEST(EagerBVSolver, ConflictsAndLiteralsOfKeptEqualitiesSurviveBacktracks)
{
    using Moves = std::function<void(Shared &)>;
    struct Case {
        const char *name;
        Moves moves;
        bool conflict;      // the next check finds one: the equality's reason and the literal false
        bool handed_again;  // otherwise: the literal is handed over, explained by the reason
    };
    // at level 1, the equality comes while its literal is false
    auto against_false_literal = [](Shared &s) {
        s.level();
        s.set_c(false);
        EXPECT_TRUE(s.bv.assume_theory_eq(s.eq()));
    };
    const std::vector<Case> cases = {
        {"literal false before the equality came, backtrack keeps the level",
         [&](Shared &s) {
             against_false_literal(s);
             s.level();
             s.back(1);
         },
         true, false},
        {"literal false before the equality came, backtrack below it",
         [&](Shared &s) {
             against_false_literal(s);
             s.back(0);
         },
         false, false},
        {"literal made false before the engine took it",
         [](Shared &s) {
             s.level();
             EXPECT_TRUE(s.bv.assume_theory_eq(s.eq()));
             s.set_c(false);
             EXPECT_EQ(s.bv.get_next_implied(), tlit_Undef);
             s.level();
             s.back(1);
         },
         true, false},
        {"literal taken two levels above its equality, backtrack between",
         [](Shared &s) {
             s.level();
             EXPECT_TRUE(s.bv.assume_theory_eq(s.eq()));
             s.level();
             s.level();
             ASSERT_EQ(s.bv.get_next_implied(), make_tlit(s.c, false));
             s.set_c(true);
             s.back(2);
         },
         false, true},
        {"equality delivered while the theories backtrack",
         [](Shared &s) {
             s.level();
             s.level();
             // the engine still stands at level 2
             s.bv.backtrack(1);
             EXPECT_TRUE(s.bv.assume_theory_eq(s.eq()));
             s.engine.backtrack_to_level(1);
             s.level();
             s.back(1);
         },
         false, true},
        // While the theories backtrack, the engine still holds the literals
        // of the level being left: one false only there is free once the
        // backtrack is done. Taken for false, it dropped the first equality
        // and made the second one a conflict.
        {"two equalities delivered while the theories backtrack, the first one's literal false only above the target",
         [](Shared &s) {
             s.level();
             s.level();
             s.set_c(false);
             s.bv.backtrack(1);
             EXPECT_TRUE(s.bv.assume_theory_eq(s.eq()));
             EXPECT_TRUE(s.bv.assume_theory_eq(DerivedEq(s.x, s.z, make_tlit(s.reason, false))));
             s.engine.backtrack_to_level(1);
         },
         false, true},
    };
    for (int mode : {0, 1, 2}) {
        for (const Case &k : cases) {
            Shared s(mode);
            ASSERT_NE(s.c, nullptr) << k.name;
            k.moves(s);
            const std::string name = std::string(k.name) + ", mode " + std::to_string(mode);
            const bool consistent = s.bv.check(false);
            EXPECT_EQ(consistent, !k.conflict) << name;
            if (k.conflict) {
                std::vector<TLit> want{make_tlit(s.reason, false), make_tlit(s.c, true)};
                std::sort(want.begin(), want.end());
                if (!consistent) {
                    EXPECT_EQ(s.conflict(), want) << name;
                }
                continue;
            }
            const TLit handed = s.bv.get_next_implied();
            EXPECT_EQ(handed, k.handed_again ? make_tlit(s.c, false) : tlit_Undef) << name;
            std::vector<TLit> why;
            if (handed != tlit_Undef) {
                ASSERT_TRUE(s.bv.get_explanation(handed, true, why)) << name;
                EXPECT_EQ(why, std::vector<TLit>{make_tlit(s.reason, false)}) << name;
            }
        }
    }
}

// Two terms apart in a constant bit: the equality is a conflict on its own,
// which stands while its level does.
TEST(EagerBVSolver, ConstantBitConflictsStandWhileTheirLevelDoes)
{
    for (int mode : {0, 1, 2}) {
        for (int to : {1, 0}) {
            Rig setup(mode);
            Env &env = setup.env;
            TermManager &tm = env.tm;
            EagerBVSolverInterface &bv = setup.bv;
            const Term *u = env.var("u", 3), *v = env.var("v", 3);
            const Term *a = tm.make_bv_concat(env.num(1, 1), u), *b = tm.make_bv_concat(env.num(0, 1), v);
            const Term *reason = tm.make_constant(tm.make_symbol("r", tm.get_bool_type()));
            bv.tell_atom(tm.make_bv_ult(a, b));
            for (const Term *t : {a, b}) bv.add_interface_term(t);
            setup.engine.new_decision_level();
            bv.new_decision_level();
            EXPECT_FALSE(bv.assume_theory_eq(DerivedEq(a, b, make_tlit(reason, false))));
            setup.engine.new_decision_level();
            bv.new_decision_level();
            bv.backtrack(unsigned(to));
            setup.engine.backtrack_to_level(to);
            const std::string name = "mode " + std::to_string(mode) + ", back to " + std::to_string(to);
            ASSERT_EQ(bv.check(false), to == 0) << name;
            if (to == 0) continue;
            std::vector<TLit> out;
            bv.get_conflict(out);
            EXPECT_EQ(out, std::vector<TLit>{make_tlit(reason, false)}) << name;
            EXPECT_TRUE(bv.check(false)) << name << ": a conflict is reported once";
        }
    }
}

// Two equalities against false literals at one level: the second one's
// literal turns false while the first one's conflict waits. Handing stops
// while a conflict waits, so the second conflict is found after the first
// one (it used to be dropped with its queue entry).
TEST(EagerBVSolver, AWaitingConflictHoldsBackTheQueue)
{
    for (int mode : {0, 1, 2}) {
        Shared s(mode);
        const std::string name = "mode " + std::to_string(mode);
        const Term *other = s.env.tm.make_constant(s.env.tm.make_symbol("q", s.env.tm.get_bool_type()));
        DerivedEq xz(s.x, s.z, make_tlit(other, false));
        s.level();
        ASSERT_TRUE(s.bv.assume_theory_eq(xz));
        s.set_c(false);
        ASSERT_TRUE(s.bv.assume_theory_eq(s.eq()));
        // the literal of x = z, queued, is made false by the engine
        const Term *d = nullptr;
        for (int v = 0; v < s.engine.num_vars() && !d; ++v) {
            const Term *t = s.engine.term_of_var(v);
            if (t && t != s.c && std::string(t->get_symbol()->get_name()).rfind(".bvteq", 0) == 0) d = t;
        }
        ASSERT_NE(d, nullptr) << name;
        s.engine.enqueue(drev::dpll::mk_lit(s.engine.var_of_term(d), true), nullptr);
        EXPECT_EQ(s.bv.get_next_implied(), tlit_Undef) << name;
        ASSERT_FALSE(s.bv.check(false)) << name;
        std::vector<TLit> first{make_tlit(s.reason, false), make_tlit(s.c, true)};
        std::sort(first.begin(), first.end());
        EXPECT_EQ(s.conflict(), first) << name;
        // a backtrack keeping the level: both equalities and both literals stand
        s.level();
        s.back(1);
        EXPECT_EQ(s.bv.get_next_implied(), tlit_Undef) << name;
        ASSERT_FALSE(s.bv.check(false)) << name;
        std::vector<TLit> second{make_tlit(other, false), make_tlit(d, true)};
        std::sort(second.begin(), second.end());
        EXPECT_EQ(s.conflict(), second) << name;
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

// Once terms are shared, the gates of the Tseitin conversion (mode 1) are
// left to propagation like the other defined variables; without sharing they
// stay decision variables. Every sign pattern of four atoms over four 3-bit
// words is solved and judged by enumerating every value of the words, and
// each model must realise its pattern. A gate left out of the branching
// without its full definition, or one that propagation does not reach, gives
// a wrong answer or a model that misses its pattern here.
TEST(EagerBVSolver, GatesLeftToPropagationKeepAnswersAndModels)
{
    for (int mode : {0, 1, 2}) {
        for (bool shared : {false, true}) {
            Rig setup(mode);
            Env &env = setup.env;
            TermManager &tm = env.tm;
            DpllSolver &engine = setup.engine;
            EagerBVSolverInterface &bv = setup.bv;
            const Term *x = env.var("x", 3), *y = env.var("y", 3), *z = env.var("z", 3), *w = env.var("w", 3);
            if (shared) {
                for (const Term *t : {x, y, z}) bv.add_interface_term(t);
            }
            const std::vector<const Term *> atoms = {
                tm.make_equal(x, y),
                tm.make_equal(tm.make_bv_and(x, w), z),
                tm.make_bv_ult(tm.make_bv_add(x, w), z),
                tm.make_equal(tm.make_bv_mul(y, w), tm.make_bv_xor(z, x)),
            };
            auto holds = [](size_t k, unsigned X, unsigned Y, unsigned Z, unsigned W) {
                switch (k) {
                case 0: return X == Y;
                case 1: return (X & W) == Z;
                case 2: return ((X + W) & 7u) < Z;
                default: return ((Y * W) & 7u) == (Z ^ X);
                }
            };
            for (const Term *a : atoms) bv.tell_atom(a);
            std::vector<int> vars;
            for (const Term *a : atoms) {
                vars.push_back(engine.var_of_term(a));
                ASSERT_GE(vars.back(), 0) << "mode " << mode;
            }
            // the case under test is there: with sharing the Tseitin
            // conversion leaves variables to propagation, without it none
            if (mode == 1) {
                int undecided = 0;
                for (int v = 0; v < engine.num_vars(); ++v) undecided += engine.is_decision_var(v) ? 0 : 1;
                EXPECT_EQ(undecided > 0, shared) << "shared " << shared;
            }
            auto value = [&](const Term *t) {
                const Term *v = bv.get_model_value(t);
                for (unsigned k = 0; k < 8; ++k)
                    if (env.num(k, 3) == v) return int(k);
                return -1;
            };
            for (unsigned pattern = 0; pattern < 16; ++pattern) {
                auto wanted = [&](size_t k) { return ((pattern >> k) & 1u) != 0; };
                bool expected = false;
                for (unsigned n = 0; n < 4096 && !expected; ++n) {
                    const unsigned X = n & 7u, Y = (n >> 3) & 7u, Z = (n >> 6) & 7u, W = n >> 9;
                    bool all = true;
                    for (size_t k = 0; k < atoms.size() && all; ++k) all = holds(k, X, Y, Z, W) == wanted(k);
                    expected = all;
                }
                std::vector<drev::dpll::Lit> assumptions;
                for (size_t k = 0; k < atoms.size(); ++k) assumptions.push_back(drev::dpll::mk_lit(vars[k], !wanted(k)));
                const bool got = engine.solve(assumptions);
                ASSERT_EQ(got, expected) << "mode " << mode << " shared " << shared << " pattern " << pattern;
                if (!got) continue;
                const int X = value(x), Y = value(y), Z = value(z), W = value(w);
                ASSERT_TRUE(X >= 0 && Y >= 0 && Z >= 0 && W >= 0) << "mode " << mode << " pattern " << pattern;
                for (size_t k = 0; k < atoms.size(); ++k)
                    EXPECT_EQ(holds(k, unsigned(X), unsigned(Y), unsigned(Z), unsigned(W)), wanted(k))
                        << "mode " << mode << " shared " << shared << " pattern " << pattern << " atom " << k;
            }
        }
    }
}

// Equalities over shared terms are handled while a shared term is left, even
// after the atom current when the first term was shared is retracted, and
// cost nothing again once every shared term is gone with that atom. In every
// bit-blasting mode.
TEST(EagerBVSolver, SharedTermsKeepEqualitiesHandledAfterTheFirstSharersAtomGoes)
{
    for (int mode : {0, 1, 2}) {
        Rig setup(mode);
        EagerBVSolverInterface &bv = setup.bv;
        const Term *x = setup.env.var("x", 4), *y = setup.env.var("y", 4), *z = setup.env.var("z", 4);
        const Term *first = setup.env.tm.make_bv_ult(x, y), *second = setup.env.tm.make_bv_ult(y, z);
        // handled: the equality becomes a literal the engine takes
        auto handled = [&](const Term *a, const Term *b) {
            EXPECT_TRUE(bv.assume_theory_eq(TheoryEq(a, b)));
            EXPECT_TRUE(bv.check(false));
            const bool any = bv.get_next_implied() != tlit_Undef;
            bv.backtrack(0);
            return any;
        };
        bv.tell_atom(first);
        bv.add_interface_term(x);
        bv.tell_atom(second);
        bv.add_interface_term(y);
        bv.add_interface_term(z);
        EXPECT_TRUE(handled(y, z)) << "mode " << mode;
        // the first sharer's atom goes while y and z stay shared
        bv.retract_atom(first);
        bv.remove_interface_term(x);
        EXPECT_TRUE(handled(x, z)) << "mode " << mode;
        // the last shared terms go: nothing is shared any more
        bv.retract_atom(second);
        bv.remove_interface_term(z);
        bv.remove_interface_term(y);
        EXPECT_FALSE(handled(y, x)) << "mode " << mode;
        // a term removed that was never added changes nothing
        bv.tell_atom(first);
        bv.add_interface_term(x);
        bv.remove_interface_term(z);
        EXPECT_TRUE(handled(x, y)) << "mode " << mode;
    }
}
