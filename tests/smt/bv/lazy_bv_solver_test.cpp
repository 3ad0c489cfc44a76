// The lazy bit-vector solver behind the adaptor: atoms live in an engine of
// the solver's own, the main search only assumes them. Random conjunctions of
// atoms over three 3-bit variables are judged by enumerating every
// assignment: a satisfiable answer must come with model values that satisfy
// every assumed literal, an unsatisfiable one with a conflict made of assumed
// literals that is unsatisfiable on its own.
#include <gtest/gtest.h>

#include <random>

#include "smt/bv/bit_blast_model.h"
#include "smt/bv/bv_solver_interface.h"
#include "smt/bv/bv_test_util.h"
#include "smt/bv/eager_bv_solver.h"
#include "smt/bv/lazy_bv_solver.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/theory/interface_eq.h"

using namespace bv_test;
using drev::bv::lazy::LazyBVSolverInterface;

namespace {

constexpr unsigned W = 3;

// An atom cmp(op(a, b), c) over the variables, with its meaning.
struct Atom {
    Op op, cmp;
    int a, b, c;
    const Term *term;
    bool holds(const std::uint64_t *v) const { return reference(cmp, reference(op, v[a], v[b], W), v[c], W) != 0; }
};

std::uint64_t numeral_value(TermManager &tm, const Term *t)
{
    Number n;
    EXPECT_TRUE(tm.get_number(t->get_symbol(), &n)) << term_to_string(t);
    std::int64_t v = 0;
    EXPECT_TRUE(n.get_int64(v));
    return static_cast<std::uint64_t>(v);
}

bool satisfiable(const std::vector<std::pair<const Atom *, bool>> &lits)
{
    for (std::uint64_t code = 0; code < (1u << (3 * W)); ++code) {
        const std::uint64_t v[3] = {code & 7, (code >> 3) & 7, (code >> 6) & 7};
        bool all = true;
        for (auto &[atom, positive] : lits) all = all && atom->holds(v) == positive;
        if (all) return true;
    }
    return false;
}

// The conflict is made of assumed literals and is unsatisfiable on its own.
void expect_core(const std::vector<TLit> &conflict, const std::vector<std::pair<const Atom *, bool>> &assumed)
{
    ASSERT_FALSE(conflict.empty());
    std::vector<std::pair<const Atom *, bool>> core;
    for (TLit l : conflict) {
        auto it = std::find_if(assumed.begin(), assumed.end(),
                               [&](auto &p) { return make_tlit(p.first->term, !p.second) == l; });
        ASSERT_NE(it, assumed.end()) << "a conflict literal that was not assumed";
        core.push_back(*it);
    }
    EXPECT_FALSE(satisfiable(core));
}

struct Fixture {
    Env env;
    // operator terms without bits are valued by folding constants
    StdTermSimplifier simplifier{env.tm};
    Configuration config;
    std::unique_ptr<BVSolverInterface> bv;
    explicit Fixture(int mode, bool delay = true)
    {
        env.tm.set_simplifier(&simplifier);
        config.theory.bv.eager = false;
        config.theory.bv.bit_blast_mode = mode;
        config.theory.bv.delay_propagated_eqs = delay;
        bv = std::make_unique<BVSolverInterface>(config.theory.bv, &env.tm, nullptr);
    }
    LazyBVSolverInterface &lazy() { return dynamic_cast<LazyBVSolverInterface &>(bv->inner()); }
};

} // namespace

TEST(LazyBVSolver, AdaptorBuildsTheSolverTheConfigurationNames)
{
    Env env;
    Configuration config;
    DpllSolver engine(config.dpll, &env.tm);
    BVSolverInterface eager(config.theory.bv, &env.tm, &engine);
    EXPECT_NE(dynamic_cast<drev::bv::eager::EagerBVSolverInterface *>(&eager.inner()), nullptr);
    const Term *x = env.var("x", 4), *y = env.var("y", 4);
    eager.tell_atom(env.tm.make_bv_ult(x, y));
    EXPECT_GT(engine.num_vars(), 0) << "the eager solver bit-blasts into the main engine";

    config.theory.bv.eager = false;
    DpllSolver main(config.dpll, &env.tm);
    BVSolverInterface lazy(config.theory.bv, &env.tm, &main);
    ASSERT_NE(dynamic_cast<LazyBVSolverInterface *>(&lazy.inner()), nullptr);
    EXPECT_STREQ(lazy.get_name(), "bv");
    EXPECT_EQ(lazy.tell_atom(env.tm.make_bv_ult(x, y)), std::make_pair(true, true));
    EXPECT_EQ(main.num_vars(), 0) << "the lazy solver keeps its bits to itself";
    // The statistics come from the inner solver, six entries in order.
    const auto stats = lazy.get_statistics();
    const char *names[] = {"num sat vars", "num sat clauses", "dpll restarts", "dpll decisions", "dpll propagations",
                           "dpll conflicts"};
    ASSERT_EQ(stats.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stats[i].first, names[i]);
    EXPECT_NE(stats[0].second, "0");
}

TEST(LazyBVSolver, RandomConjunctionsJudgedByEnumeration)
{
    const Op ops[] = {Op::add, Op::sub, Op::mul, Op::and_, Op::or_, Op::xor_, Op::udiv, Op::urem, Op::sdiv,
                      Op::srem, Op::shl, Op::lshr, Op::ashr};
    const Op cmps[] = {Op::ult, Op::ule, Op::slt, Op::sle, Op::eq};
    int sat = 0, unsat = 0;
    for (int mode : {0, 1, 2}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 rng(seed * 7 + mode);
            Fixture f(mode);
            TermManager &tm = f.env.tm;
            const Term *vars[3] = {f.env.var("x", W), f.env.var("y", W), f.env.var("z", W)};
            std::vector<Atom> atoms(2 + seed % 5);
            for (Atom &a : atoms) {
                a = {ops[rng() % 13], cmps[rng() % 5], int(rng() % 3), int(rng() % 3), int(rng() % 3), nullptr};
                a.term = build(tm, a.cmp, build(tm, a.op, vars[a.a], vars[a.b]), vars[a.c]);
                if (tm.symbol_tag(a.term->get_symbol()) == SymbolTag::NOT) a.term = a.term->get_arg(0);
            }
            // Tell everything, then assume in two decision levels; the
            // first level holds a contradiction that backtracking removes.
            std::vector<std::pair<const Atom *, bool>> assumed;
            for (Atom &a : atoms) ASSERT_EQ(f.bv->tell_atom(a.term), std::make_pair(true, true));
            f.bv->new_decision_level();
            f.bv->assume_literal(make_tlit(atoms[0].term, false));
            f.bv->new_decision_level();
            f.bv->assume_literal(make_tlit(atoms[0].term, true));
            EXPECT_TRUE(f.bv->check(true)) << "an approximate check never solves";
            EXPECT_FALSE(f.bv->check(false));
            std::vector<TLit> conflict;
            f.bv->get_conflict(conflict);
            expect_core(conflict, {{&atoms[0], true}, {&atoms[0], false}});
            f.bv->backtrack(1);
            assumed.push_back({&atoms[0], true});
            for (std::size_t i = 1; i < atoms.size(); ++i) {
                const bool positive = rng() % 2;
                f.bv->assume_literal(make_tlit(atoms[i].term, !positive));
                assumed.push_back({&atoms[i], positive});
            }
            const bool expected = satisfiable(assumed);
            ASSERT_EQ(f.bv->check(false), expected) << "mode " << mode << " seed " << seed;
            if (expected) {
                ++sat;
                std::uint64_t v[3];
                for (int i = 0; i < 3; ++i) {
                    // A variable that simplification removed from every
                    // atom was never bit-blasted and has no value: any will do.
                    const Term *value = f.bv->get_model_value(vars[i]);
                    v[i] = value ? numeral_value(tm, value) : 0;
                }
                for (auto &[atom, positive] : assumed) {
                    EXPECT_EQ(atom->holds(v), positive) << term_to_string(atom->term);
                    // Operator terms are valued from their bits or evaluated.
                    const Term *inner = build(tm, atom->op, vars[atom->a], vars[atom->b]);
                    const Term *value = f.bv->get_model_value(inner);
                    ASSERT_NE(value, nullptr) << term_to_string(inner);
                    EXPECT_EQ(numeral_value(tm, value),
                              reference(atom->op, v[atom->a], v[atom->b], W));
                }
                EXPECT_TRUE(f.bv->model_values_equal(vars[0], vars[0]));
            } else {
                ++unsat;
                f.bv->get_conflict(conflict);
                expect_core(conflict, assumed);
            }
        }
    }
    EXPECT_GT(sat, 20);
    EXPECT_GT(unsat, 20);
}

TEST(LazyBVSolver, TrivialAtomsSharedVariablesAndEmptyChecks)
{
    for (int mode : {0, 1, 2}) {
        Fixture f(mode);
        TermManager &tm = f.env.tm;
        // No registered atom: a complete check answers true at once.
        EXPECT_TRUE(f.bv->check(false));
        const Term *x = f.env.var("x", 4), *y = f.env.var("y", 4);
        // x <u 0 folds to false in the graph-based clausifiers: its assumption
        // is a conflict of its own, found without solving.
        const Term *never = tm.make_bv_ult(x, f.env.num(0, 4));
        f.bv->tell_atom(never);
        f.bv->new_decision_level();
        f.bv->assume_literal(make_tlit(never, false));
        const std::string before = f.bv->get_statistics()[3].second;
        EXPECT_FALSE(f.bv->check(false));
        std::vector<TLit> conflict;
        f.bv->get_conflict(conflict);
        EXPECT_EQ(conflict, std::vector<TLit>{make_tlit(never, false)});
        if (mode != 0) {
            EXPECT_EQ(f.bv->get_statistics()[3].second, before);
        }
        f.bv->backtrack(0);
        // Two atoms on one variable (x <=u y is not y <u x) get variables
        // of their own.
        const Term *le = tm.make_bv_ule(x, y), *lt = tm.make_bv_ult(y, x);
        f.bv->tell_atom(le);
        f.bv->tell_atom(lt);
        const auto &table = f.lazy().atom_table();
        const int a = table.literal_of(le), b = table.literal_of(lt);
        ASSERT_NE(a, 0);
        ASSERT_NE(b, 0);
        EXPECT_NE(std::abs(a), std::abs(b));
        EXPECT_EQ(table.atom_of(std::abs(a) - 2), le);
        EXPECT_EQ(table.atom_of(std::abs(b) - 2), lt);
        // The conflict names both, in the polarity assumed.
        f.bv->new_decision_level();
        f.bv->assume_literal(make_tlit(le, false));
        f.bv->assume_literal(make_tlit(lt, false));
        EXPECT_FALSE(f.bv->check(false));
        f.bv->get_conflict(conflict);
        std::sort(conflict.begin(), conflict.end());
        std::vector<TLit> expected{make_tlit(le, false), make_tlit(lt, false)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(conflict, expected);
        f.bv->backtrack(0);
        f.bv->assume_literal(make_tlit(le, true));
        EXPECT_TRUE(f.bv->check(false));
        // A never bit-blasted variable has no value in the lazy solver; a
        // numeral is its own value.
        EXPECT_EQ(f.bv->get_model_value(f.env.var("free", 4)), nullptr);
        EXPECT_EQ(f.bv->get_model_value(f.env.num(5, 4)), f.env.num(5, 4));
    }
}

namespace {
// An equality another theory derived from one literal.
struct DerivedEq : TheoryEq {
    DerivedEq(const Term *a, const Term *b, TLit why) : TheoryEq(a, b), why(why) {}
    bool explain(std::vector<TLit> &out, proof::Proof **) const override
    {
        out.assign(1, why);
        return true;
    }
    TheoryEq *clone() const override { return new DerivedEq(lhs, rhs, why); }
    TLit why;
};
} // namespace

namespace {
// Two shared 4-bit variables x <u y told as an atom, their interface
// equality and a literal another theory derives it from.
struct SharedPair {
    const Term *x, *y, *reason, *lt, *eq;
    explicit SharedPair(Fixture &f)
    {
        TermManager &tm = f.env.tm;
        x = f.env.var("x", 4);
        y = f.env.var("y", 4);
        reason = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
        lt = tm.make_bv_ult(x, y);
        eq = make_interface_equality(&tm, x, y);
        f.bv->tell_atom(lt);
        f.bv->add_interface_term(x);
        f.bv->add_interface_term(y);
    }
};
} // namespace

// The dispatcher of equalities reads the solver's gate through the wrapper:
// closed until a bit-vector term is shared (an integer one does not open
// it), open from the first one on.
TEST(LazyBVSolver, EqualityGateOpensWithTheFirstSharedTerm)
{
    Fixture f(1);
    TermManager &tm = f.env.tm;
    const bool *gate = f.bv->theory_eq_gate();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate, f.lazy().theory_eq_gate());
    const Term *x = f.env.var("x", 4), *y = f.env.var("y", 4);
    f.bv->tell_atom(tm.make_bv_ult(x, y));
    EXPECT_FALSE(*gate);
    f.bv->add_interface_term(tm.make_constant(tm.make_symbol("i", tm.get_int_type())));
    EXPECT_FALSE(*gate);
    f.bv->add_interface_term(x);
    EXPECT_TRUE(*gate);
}

TEST(LazyBVSolver, InterfaceEqualitiesAreExplainedAndFollowBacktracking)
{
    for (bool delay : {true, false}) {
        Fixture f(1, delay);
        TermManager &tm = f.env.tm;
        const Term *x = f.env.var("x", 4), *y = f.env.var("y", 4);
        const Term *lt = tm.make_bv_ult(x, y);
        const Term *reason = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
        f.bv->tell_atom(lt);
        f.bv->add_interface_term(x);
        f.bv->add_interface_term(y);
        f.bv->new_decision_level();
        f.bv->assume_literal(make_tlit(lt, false));
        EXPECT_TRUE(f.bv->check(false));
        f.bv->new_decision_level();
        ASSERT_TRUE(f.bv->assume_theory_eq(DerivedEq(x, y, make_tlit(reason, false))));
        EXPECT_FALSE(f.bv->check(false));
        std::vector<TLit> conflict;
        f.bv->get_conflict(conflict);
        std::sort(conflict.begin(), conflict.end());
        std::vector<TLit> expected{make_tlit(lt, false), make_tlit(reason, false)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(conflict, expected) << "delay " << delay;
        // Backtracking drops the equality with its level.
        f.bv->backtrack(1);
        EXPECT_TRUE(f.bv->check(false));
        // Two numerals that differ: the equality is false outright.
        EXPECT_FALSE(f.bv->assume_theory_eq(DerivedEq(f.env.num(1, 4), f.env.num(2, 4), make_tlit(reason, true))));
        f.bv->get_conflict(conflict);
        EXPECT_EQ(conflict, std::vector<TLit>{make_tlit(reason, true)});
    }
}

// An interface equality a complete check registers inside a backtrack point
// gets inner variables the pop takes back; the atoms told after the pop
// reuse those variables, and the equality assumed again must not stand on
// them (a stale literal made x <u y with x = y satisfiable, or a
// satisfiable set a conflict).
TEST(LazyBVSolver, InterfaceEqualitiesOfAPoppedPointAreForgotten)
{
    for (int mode : {0, 1, 2}) {
        for (bool delay : {true, false}) {
            Fixture f(mode, delay);
            TermManager &tm = f.env.tm;
            const SharedPair s(f);
            const Term *x = s.x, *y = s.y, *reason = s.reason, *lt = s.lt, *eq = s.eq, *z = f.env.var("z", 4);
            f.bv->push();
            f.bv->new_decision_level();
            ASSERT_TRUE(f.bv->assume_theory_eq(DerivedEq(x, y, make_tlit(reason, false))));
            EXPECT_TRUE(f.bv->check(false));
            f.bv->backtrack(0);
            f.bv->pop();
            const auto &table = f.lazy().atom_table();
            const int stale = table.literal_of(eq);
            EXPECT_TRUE(stale == 0 || std::abs(stale) - 2 < f.lazy().inner_engine().num_vars())
                << "mode " << mode << ": the equality names variable " << std::abs(stale) - 2;
            // New atoms take the popped variables.
            const Term *prod = tm.make_bv_ult(tm.make_bv_mul(x, z), tm.make_bv_add(y, z));
            f.bv->tell_atom(prod);
            const std::string where = "mode " + std::to_string(mode) + " delay " + std::to_string(delay);
            // x <u y with x = y: a conflict naming the ordering and the
            // equality's reason.
            f.bv->new_decision_level();
            f.bv->assume_literal(make_tlit(lt, false));
            f.bv->assume_literal(make_tlit(prod, false));
            ASSERT_TRUE(f.bv->assume_theory_eq(DerivedEq(x, y, make_tlit(reason, false))));
            EXPECT_FALSE(f.bv->check(false)) << where;
            std::vector<TLit> conflict;
            f.bv->get_conflict(conflict);
            EXPECT_NE(std::find(conflict.begin(), conflict.end(), make_tlit(lt, false)), conflict.end()) << where;
            EXPECT_NE(std::find(conflict.begin(), conflict.end(), make_tlit(reason, false)), conflict.end()) << where;
            // x = y and x*z <u y+z with x = y = 1, z = 0 hold together.
            f.bv->backtrack(0);
            f.bv->new_decision_level();
            f.bv->assume_literal(make_tlit(lt, true));
            f.bv->assume_literal(make_tlit(prod, false));
            ASSERT_TRUE(f.bv->assume_theory_eq(DerivedEq(x, y, make_tlit(reason, false))));
            EXPECT_TRUE(f.bv->check(false)) << where;
            f.bv->backtrack(0);
        }
    }
}

// An interface equality on a level a pop keeps must stay in the checks after
// the pop. Inside the point the main engine may give the same equality a
// variable of its own (a split on interface equalities, or the user's own
// equality), which tells it as an atom and retracts it at the pop, and the
// pop forgets the atoms registered inside the point, also the equality's
// when it was assumed on level 0 after the push (a unit learnt inside the
// point). The check after the pop skipped the equality as retracted and
// found x <u y satisfiable with x = y.
TEST(LazyBVSolver, EqualitiesOnLevelsAPopKeepStayInTheChecks)
{
    struct Case {
        const char *name;
        // points opened before the equality is assumed and kept by the pop
        int outer_points;
        // whether the equality is assumed on a decision level of its own
        bool own_level;
        // whether the popped point is opened before the equality is assumed
        bool registered_inside;
    };
    const Case cases[] = {
        {"assumed on level 0 outside every point", 0, false, false},
        {"assumed on a level inside an outer point", 1, true, false},
        {"assumed on the level of two outer points", 2, false, false},
        {"assumed on level 0 inside the popped point", 0, false, true},
        {"assumed on level 0 inside the popped point under an outer one", 1, false, true},
    };
    for (int mode : {0, 1, 2}) {
        for (bool delay : {true, false}) {
            for (const Case &c : cases) {
                for (bool ordered : {true, false}) {
                    Fixture f(mode, delay);
                    TermManager &tm = f.env.tm;
                    const SharedPair s(f);
                    const Term *x = s.x, *y = s.y, *reason = s.reason, *lt = s.lt, *eq = s.eq;
                    for (int i = 0; i < c.outer_points; ++i) f.bv->push();
                    if (c.registered_inside) f.bv->push();
                    unsigned level = 0;
                    if (c.own_level) {
                        f.bv->new_decision_level();
                        ++level;
                    }
                    ASSERT_TRUE(f.bv->assume_theory_eq(DerivedEq(x, y, make_tlit(reason, false))));
                    ASSERT_TRUE(f.bv->check(false));
                    // the point: the engine tells the equality, a new atom
                    // over x gets bits, and the pop takes both back
                    if (!c.registered_inside) f.bv->push();
                    f.bv->tell_atom(eq);
                    const Term *small = tm.make_bv_ult(x, f.env.num(3, 4));
                    f.bv->tell_atom(small);
                    f.bv->new_decision_level();
                    f.bv->assume_literal(make_tlit(eq, false));
                    f.bv->assume_literal(make_tlit(small, false));
                    EXPECT_TRUE(f.bv->check(false));
                    f.bv->backtrack(level);
                    f.bv->retract_atom(small);
                    f.bv->retract_atom(eq);
                    f.bv->pop();
                    const std::string where = std::string(c.name) + ", mode " + std::to_string(mode) + " delay " +
                                              std::to_string(delay) + (ordered ? ", x <u y" : ", not x <u y");
                    f.bv->new_decision_level();
                    f.bv->assume_literal(make_tlit(lt, !ordered));
                    const bool sat = f.bv->check(false);
                    EXPECT_EQ(sat, !ordered) << where;
                    if (ordered && !sat) {
                        std::vector<TLit> conflict;
                        f.bv->get_conflict(conflict);
                        std::sort(conflict.begin(), conflict.end());
                        std::vector<TLit> expected{make_tlit(lt, false), make_tlit(reason, false)};
                        std::sort(expected.begin(), expected.end());
                        EXPECT_EQ(conflict, expected) << where;
                    }
                }
            }
        }
    }
}

namespace {
// A combination that fixes the bits of every told term to a given value.
struct FixedBits : FpBvCombination {
    TermManager &tm;
    std::uint64_t value;
    std::vector<const Term *> told;
    FixedBits(TermManager &tm, std::uint64_t value) : tm(tm), value(value) {}
    void tell_interface_term(const Term *t) override { told.push_back(t); }
    void retract_interface_term(const Term *) override {}
    void get_bit_values(const Term *, std::vector<dpll::lbool> &out) override
    {
        out.clear();
        for (unsigned i = 0; i < 4; ++i) out.push_back((value >> i) & 1 ? dpll::l_True : dpll::l_False);
    }
    void get_bit_terms(const Term *, std::vector<const Term *> &) override {}
    TLit get_bit_term(const Term *t, std::size_t i) override
    {
        return make_tlit(tm.make_constant(tm.make_symbol(term_to_string(t) + std::to_string(i), tm.get_bool_type())),
                         false);
    }
    bool is_interface_bit(const Term *) override { return false; }
};
} // namespace

// Retracting an atom takes back only bits no remaining atom stands on. Each
// case leaves atoms whose clauses use bits made before or around the
// retracted atom; atoms told after it over the same terms must meet those
// bits, not fresh copies of the terms (with copies the check found
// w <u 8 ∧ a true with w = 9, or x + y = z with x = 3, y = 1 and z = 5).
TEST(LazyBVSolver, RetractingAnAtomKeepsTheBitsOthersStandOn)
{
    struct Case {
        const char *name;
        // tells and retracts; answers the literals that must be unsatisfiable
        // together (the last one's opposite makes them satisfiable)
        std::function<std::vector<TLit>(Fixture &, TermManager &, Env &)> run;
    };
    auto lit = [](const Term *t, bool positive = true) { return make_tlit(t, !positive); };
    const std::vector<Case> cases = {
        {"an atom first bit-blasted inside an older one",
         [&](Fixture &f, TermManager &tm, Env &env) {
             // connectives are atoms too, as a floating-point solver uses it
             f.lazy().set_accept_connectives(1);
             const Term *x = env.var("x", 4), *y = env.var("y", 4), *z = env.var("z", 4), *w = env.var("w", 4);
             // the last argument gets its bits first: w's come after a's
             const Term *a = tm.make_equal(tm.make_bv_mul(x, y), z), *b = tm.make_bv_ult(w, env.num(8, 4));
             const Term *r = tm.make_and(b, a);
             f.bv->tell_atom(r);
             f.bv->tell_atom(a);
             f.bv->retract_atom(a);
             const Term *w9 = tm.make_equal(w, env.num(9, 4));
             f.bv->tell_atom(w9);
             return std::vector<TLit>{lit(r), lit(w9)};
         }},
        {"an older atom retracted before a newer one over its terms",
         [&](Fixture &f, TermManager &tm, Env &env) {
             const Term *x = env.var("x", 4), *y = env.var("y", 4), *z = env.var("z", 4);
             const Term *a = tm.make_bv_ult(x, y);
             const Term *b = tm.make_equal(tm.make_bv_add(x, y), z);
             f.bv->tell_atom(a);
             f.bv->tell_atom(b);
             f.bv->retract_atom(a);
             const Term *x3 = tm.make_equal(x, env.num(3, 4)), *y1 = tm.make_equal(y, env.num(1, 4)),
                        *z5 = tm.make_equal(z, env.num(5, 4));
             for (const Term *t : {x3, y1, z5}) f.bv->tell_atom(t);
             return std::vector<TLit>{lit(b), lit(x3), lit(y1), lit(z5)};
         }},
        {"an interface equality registered after the atom",
         [&](Fixture &f, TermManager &tm, Env &env) {
             const Term *x = env.var("x", 4), *y = env.var("y", 4), *w = env.var("w", 4);
             const Term *reason = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
             // w is shared while m is told, x gets its bits with a
             const Term *m = tm.make_bv_ult(w, y), *a = tm.make_bv_ult(x, y);
             f.bv->tell_atom(m);
             f.bv->add_interface_term(w);
             f.bv->tell_atom(a);
             f.bv->add_interface_term(x);
             f.bv->new_decision_level();
             EXPECT_TRUE(f.bv->assume_theory_eq(DerivedEq(w, x, make_tlit(reason, false))));
             EXPECT_TRUE(f.bv->check(false));
             f.bv->backtrack(0);
             f.bv->retract_atom(a);
             const Term *w2 = tm.make_equal(w, env.num(2, 4)), *x3 = tm.make_equal(x, env.num(3, 4));
             for (const Term *t : {w2, x3}) f.bv->tell_atom(t);
             // the equality comes again and stands on its earlier literal
             EXPECT_TRUE(f.bv->assume_theory_eq(DerivedEq(w, x, make_tlit(reason, false))));
             return std::vector<TLit>{lit(w2), lit(x3)};
         }},
    };
    for (int mode : {0, 1, 2}) {
        for (const Case &k : cases) {
            for (bool last : {true, false}) {
                Fixture f(mode);
                std::vector<TLit> lits = k.run(f, f.env.tm, f.env);
                if (!last) lits.back() ^= 1;
                f.bv->new_decision_level();
                for (TLit l : lits) f.bv->assume_literal(l);
                EXPECT_EQ(f.bv->check(false), !last) << k.name << ", mode " << mode << (last ? "" : ", satisfiable");
            }
        }
    }
}

TEST(LazyBVSolver, SharedBitsAreForcedThroughTheAdaptorsListener)
{
    for (bool delay : {true, false}) {
        Fixture f(0, delay);
        TermManager &tm = f.env.tm;
        FixedBits comb(tm, 9);
        f.bv->set_fpbv_combination(&comb);
        const Term *x = f.env.var("x", 4);
        f.bv->add_fpbv_term(x);
        EXPECT_TRUE(f.lazy().has_interface_bits());
        const Term *big = tm.make_bv_ult(f.env.num(8, 4), x);
        f.bv->tell_atom(big);
        f.bv->assume_literal(make_tlit(big, false));
        ASSERT_TRUE(f.bv->check(false));
        std::vector<dpll::lbool> bits;
        f.bv->get_bit_values(x, bits);
        ASSERT_EQ(bits.size(), 4u);
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(bits[i], (9 >> i) & 1 ? dpll::l_True : dpll::l_False);
        EXPECT_EQ(numeral_value(tm, f.bv->get_model_value(x)), 9u);
        // 9 is not below 8: the conflict names the atom and the forced bit.
        f.bv->backtrack(0);
        f.bv->assume_literal(make_tlit(big, true));
        EXPECT_FALSE(f.bv->check(false));
        std::vector<TLit> conflict;
        f.bv->get_conflict(conflict);
        EXPECT_NE(std::find(conflict.begin(), conflict.end(), make_tlit(big, true)), conflict.end());
        EXPECT_GE(conflict.size(), 2u);
    }
}

// Factorisations at 12 bits, one complete check each: x * y = k with
// 1 < x, y < 64. Every verdict is judged by enumerating the products, a model
// must multiply out to k and a conflict must be made of assumed literals. The
// checks together learn twice or more the inner engine's limit of learnt
// clauses, and between checks the engine must keep no more than that limit
// (on top of glue clauses, which stay): its own reduction schedule starts over
// with each solve and would never cut them.
TEST(LazyBVSolver, LearntClausesOfManyChecksStayBounded)
{
    constexpr unsigned w = 12;
    constexpr std::uint64_t below = 64;
    for (int mode : {0, 2}) {
        Fixture f(mode);
        TermManager &tm = f.env.tm;
        const Term *x = f.env.var("x", w), *y = f.env.var("y", w);
        const std::vector<TLit> bounds{make_tlit(tm.make_bv_ult(f.env.num(1, w), x), false),
                                       make_tlit(tm.make_bv_ult(x, f.env.num(below, w)), false),
                                       make_tlit(tm.make_bv_ult(f.env.num(1, w), y), false),
                                       make_tlit(tm.make_bv_ult(y, f.env.num(below, w)), false)};
        for (TLit l : bounds) f.bv->tell_atom(tlit_atom(l));
        // bit i of the product is 1, one atom per bit: each check assumes
        // the bits of one k, so the atoms (and the limit) stay the same
        const Term *product = tm.make_bv_mul(x, y);
        std::vector<const Term *> bit_set;
        for (unsigned i = 0; i < w; ++i) {
            bit_set.push_back(tm.make_equal(tm.make_bv_extract(i, i, product), f.env.num(1, 1)));
            f.bv->tell_atom(bit_set.back());
        }
        DpllSolver &inner = f.lazy().inner_engine();
        std::mt19937 rng(11 + mode);
        int sat = 0, unsat = 0;
        std::size_t most_kept = 0;
        for (int round = 0; round < 400; ++round) {
            const std::uint64_t k = 4 + rng() % ((below - 1) * (below - 1) - 3);
            f.bv->new_decision_level();
            std::vector<TLit> assumed = bounds;
            for (unsigned i = 0; i < w; ++i) assumed.push_back(make_tlit(bit_set[i], ((k >> i) & 1) == 0));
            for (TLit l : assumed) f.bv->assume_literal(l);
            bool expected = false;
            for (std::uint64_t a = 2; a < below && !expected; ++a) expected = k % a == 0 && k / a > 1 && k / a < below;
            ASSERT_EQ(f.bv->check(false), expected) << "mode " << mode << " k " << k;
            if (expected) {
                ++sat;
                const std::uint64_t a = numeral_value(tm, f.bv->get_model_value(x)),
                                    b = numeral_value(tm, f.bv->get_model_value(y));
                EXPECT_TRUE(a > 1 && a < below && b > 1 && b < below) << a << " " << b;
                EXPECT_EQ(a * b, k);
            } else {
                ++unsat;
                std::vector<TLit> conflict;
                f.bv->get_conflict(conflict);
                ASSERT_FALSE(conflict.empty());
                for (TLit l : conflict)
                    EXPECT_NE(std::find(assumed.begin(), assumed.end(), l), assumed.end()) << "not assumed";
            }
            f.bv->backtrack(0);
            std::size_t glue = 0;
            for (const Clause *c : inner.learnts()) glue += c->lbd() <= 2;
            ASSERT_LE(inner.learnts().size(), f.lazy().learnt_limit() + glue) << "after check " << round;
            most_kept = std::max(most_kept, inner.learnts().size());
        }
        EXPECT_GT(sat, 5);
        EXPECT_GT(unsat, 5);
        EXPECT_GT(inner.get_statistics().conflicts, 2 * f.lazy().learnt_limit())
            << "too few conflicts to show the bound";
        EXPECT_GT(most_kept, f.lazy().learnt_limit() / 2) << "the clauses kept should reach the limit";
    }
}

// x * y = k with 1 < x, y < 8, judged by enumeration, as checks that the
// main search would make: a run of refuted ones (k prime) turns the inner
// engine to branching on the bits of x and y, a satisfiable one turns it back
// to activity, and bits that a pop took back are never preferred.
TEST(LazyBVSolver, RunsOfRefutedChecksBranchOnTheInputsBits)
{
    constexpr unsigned w = 6;
    for (int mode : {0, 1, 2}) {
        Fixture f(mode);
        TermManager &tm = f.env.tm;
        const Term *x = f.env.var("x", w), *y = f.env.var("y", w), *z = f.env.var("z", w);
        auto in_range = [&](const Term *v) {
            return std::vector<TLit>{make_tlit(tm.make_bv_ult(f.env.num(1, w), v), false),
                                     make_tlit(tm.make_bv_ult(v, f.env.num(8, w)), false)};
        };
        const std::vector<TLit> x_in = in_range(x), y_in = in_range(y), z_in = in_range(z);
        DpllSolver &inner = f.lazy().inner_engine();
        // One check of a * b = k over the ranges; its verdict by enumeration.
        auto check = [&](const Term *a, const Term *b, const std::vector<TLit> &ranges, std::uint64_t k) {
            std::vector<TLit> assumed = ranges;
            assumed.push_back(make_tlit(tm.make_equal(tm.make_bv_mul(a, b), f.env.num(k, w)), false));
            for (TLit l : assumed) f.bv->tell_atom(tlit_atom(l));
            f.bv->new_decision_level();
            for (TLit l : assumed) f.bv->assume_literal(l);
            bool expected = false;
            for (std::uint64_t i = 2; i < 8; ++i)
                for (std::uint64_t j = 2; j < 8; ++j) expected = expected || i * j == k;
            const bool answer = f.bv->check(false);
            EXPECT_EQ(answer, expected) << "mode " << mode << " k " << k;
            if (answer && expected) {
                EXPECT_EQ(numeral_value(tm, f.bv->get_model_value(a)) * numeral_value(tm, f.bv->get_model_value(b)),
                          k);
            } else if (!answer) {
                std::vector<TLit> conflict;
                f.bv->get_conflict(conflict);
                for (TLit l : conflict)
                    EXPECT_NE(std::find(assumed.begin(), assumed.end(), l), assumed.end()) << "not assumed";
            }
            f.bv->backtrack(0);
        };
        std::vector<TLit> xy = x_in;
        xy.insert(xy.end(), y_in.begin(), y_in.end());
        const std::uint64_t primes[] = {11, 13, 17, 19, 23, 29, 31, 37, 41, 43};
        for (int i = 0; i < 7; ++i) check(x, y, xy, primes[i]);
        EXPECT_TRUE(f.lazy().preferred_inputs().empty()) << "seven refuted checks are not yet a run";
        check(x, y, xy, primes[7]);
        const std::vector<int> inputs = f.lazy().preferred_inputs();
        EXPECT_FALSE(inputs.empty());
        EXPECT_LE(inputs.size(), 2 * w);
        check(x, y, xy, 35);
        EXPECT_TRUE(f.lazy().preferred_inputs().empty()) << "a satisfiable check hands branching back";
        // A scope with a third input: its bits are preferred inside it and
        // gone after the pop.
        f.bv->push();
        std::vector<TLit> xz = x_in;
        xz.insert(xz.end(), z_in.begin(), z_in.end());
        for (std::uint64_t k : primes) check(x, z, xz, k);
        EXPECT_GT(f.lazy().preferred_inputs().size(), inputs.size());
        f.bv->pop();
        for (std::uint64_t k : primes) check(x, y, xy, k);
        EXPECT_EQ(f.lazy().preferred_inputs(), inputs);
        for (int v : f.lazy().preferred_inputs()) EXPECT_LT(v, inner.num_vars());
    }
}
