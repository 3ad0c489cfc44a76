// The engines' incremental solver: formulas for a few queries go into a
// scratch level that is dropped once enough of them have piled up, and the
// lasting formulas asserted meanwhile survive the drop; the values of atoms
// read from the search's assignment are the values of the model, and so
// are the values of variables read from the theories' model; a cube
// without its implied bounds keeps its states; the next-state copy of a
// term and back are the substitutions of the system's variables, asked for
// once or many times, after other copies, and after a reload; the
// interpolating generalizer's queries, one solver for all of them, each see
// their own frame and cube only.
#include <gtest/gtest.h>

#include <random>

#include "ic3_test_util.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_itp_generalizer.h"
#include "ic3engines/smt_model_manager.h"
#include "ic3engines/smt_preimage.h"
#include "ic3engines/smt_support.h"

namespace {

TEST(SmtQuery, ScratchFormulasGoLastingOnesStay)
{
    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
    auto leq = [&](const drev::Term *a, int b) { return tm.make_leq(a, tm.make_number(drev::Number(b))); };
    auto geq = [&](const drev::Term *a, int b) { return tm.make_leq(tm.make_number(drev::Number(b)), a); };
    drev::Configuration cfg;
    cfg.model_generation = true;
    drev::ic3::SmtQuery q(&tm, cfg);
    q.add(leq(x, 10));
    // x >= 5 for one query; x <= 3 lasting, asserted inside the scratch
    // level; then two more scratch formulas, the second one past the limit.
    const drev::Term *a = q.add_scratch(geq(x, 5), 2);
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(a)}), 1);
    q.add(leq(x, 3));
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(a)}), 0);
    EXPECT_EQ(q.solve({}), 1);
    const drev::Term *b = q.add_scratch(geq(x, 1), 2);
    const drev::Term *c = q.add_scratch(geq(x, 4), 2);
    // The level was dropped and opened again: the old scratch formulas are
    // gone, x <= 10 and x <= 3 are still there.
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(c)}), 0);
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(a), drev::ic3::smt_lit(b)}), 1);
    const drev::Term *d = q.add_scratch(geq(x, 3), 2);
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(d)}), 1);
    EXPECT_EQ(q.value(x), tm.make_number(drev::Number(3)));
}

// A query with a decision budget that the search spends gives up (-1)
// and leaves the solver as it was: the pigeonhole formula of five pigeons
// in four holes, under an activation variable, takes more than one
// decision to refute; asked again without a budget it is refuted, and
// without its activation variable the formulas are satisfiable.
TEST(SmtQuery, AQueryThatSpendsItsBudgetGivesUp)
{
    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    drev::Configuration cfg;
    cfg.model_generation = true;
    drev::ic3::SmtQuery q(&tm, cfg);
    const int pigeons = 5, holes = 4;
    std::vector<std::vector<const drev::Term *>> in(pigeons);
    for (int p = 0; p < pigeons; ++p)
        for (int h = 0; h < holes; ++h)
            in[p].push_back(tm.make_constant(
                tm.make_symbol("in" + std::to_string(p) + "_" + std::to_string(h), tm.get_bool_type())));
    const drev::Term *php = tm.get_true_term();
    for (int p = 0; p < pigeons; ++p) {
        const drev::Term *some = tm.get_false_term();
        for (int h = 0; h < holes; ++h) some = tm.make_or(some, in[p][h]);
        php = tm.make_and(php, some);
    }
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p < pigeons; ++p)
            for (int r = p + 1; r < pigeons; ++r)
                php = tm.make_and(php, tm.make_or(tm.make_not(in[p][h]), tm.make_not(in[r][h])));
    const drev::Term *act = q.add_guarded(php);
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(act)}, 1), -1);
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(act)}), 0);
    EXPECT_EQ(q.solve({}, 1000000), 1);
    EXPECT_EQ(q.solve({drev::ic3::smt_lit(act)}, 1000000), 0);
}

// Atoms that occur in both polarities, in one only, in a dropped scratch
// formula only, or nowhere: after each satisfiable check, the value that
// atom_value reads (asked first, before the model exists) is the atom's
// truth under the model's values of x and y, with and without the
// equality solver.
TEST(SmtQuery, AtomValuesAreTheModelsValues)
{
    for (bool uf : {false, true}) {
        ic3_test::Session s;
        drev::TermManager &tm = *s.tm();
        const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
        const drev::Term *y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
        auto n = [&](int v) { return tm.make_number(drev::Number(v)); };
        const drev::Term *x0 = tm.make_leq(x, n(0)), *y0 = tm.make_leq(y, n(0));
        const drev::Term *sum = tm.make_leq(tm.make_plus(x, y), n(5)), *x2 = tm.make_leq(x, n(2));
        const drev::Term *yx = tm.make_equal(y, tm.make_plus(x, n(1))), *far = tm.make_leq(n(100), x);
        const drev::Term *gone = tm.make_leq(y, n(-7));
        drev::Configuration cfg;
        cfg.model_generation = true;
        cfg.theory.euf.enabled = uf;
        drev::ic3::SmtQuery q(&tm, cfg);
        q.add(tm.make_or(x0, y0));                          // positive only
        q.add(tm.make_or(tm.make_not(sum), tm.make_not(x2))); // negative only
        const drev::Term *g = q.add_guarded(tm.make_or(yx, tm.make_not(yx)));
        q.add(tm.make_or(tm.make_not(g), tm.make_and(x2, tm.make_not(yx))));
        const drev::Term *sc = q.add_scratch(gone, 1);
        q.add_scratch(tm.get_true_term(), 1); // drops the level of `gone`
        (void)sc;
        const std::vector<const drev::Term *> atoms{x0, y0, sum, x2, yx, far, gone};
        std::vector<std::vector<drev::ic3::SmtLit>> queries{
            {},
            {drev::ic3::smt_lit(g)},
            {drev::ic3::smt_lit(x0, true)},
            {drev::ic3::smt_lit(y0, true), drev::ic3::smt_lit(g, true)},
            {drev::ic3::smt_lit(sum), drev::ic3::smt_lit(x2, true)},
        };
        int sat = 0;
        for (const auto &a : queries) {
            if (q.solve(a) != 1) continue;
            ++sat;
            std::vector<const drev::Term *> fast;
            for (const drev::Term *t : atoms) fast.push_back(q.atom_value(t));
            drev::TermMap values;
            values[x] = q.value(x);
            values[y] = q.value(y);
            for (size_t i = 0; i < atoms.size(); ++i) {
                const drev::Term *truth = tm.substitute_map(atoms[i], values, false, false);
                EXPECT_EQ(fast[i], truth) << tm.term_to_string(atoms[i]) << " uf " << uf;
                EXPECT_EQ(q.value(atoms[i]), truth) << tm.term_to_string(atoms[i]);
            }
        }
        EXPECT_EQ(sat, 5);
    }
}

// Variables of integer and real sort under strict and non-strict bounds,
// a top-level definition that preprocessing may substitute, a guarded
// equality and a disjunction: after each satisfiable check, the values
// variable_value reads (asked first, before the model exists) satisfy every
// formula in force and are the model's own, with and without the equality
// solver.
TEST(SmtQuery, VariableValuesAreTheModelsValues)
{
    for (bool uf : {false, true}) {
        ic3_test::Session s;
        drev::TermManager &tm = *s.tm();
        auto var = [&](const char *name, const drev::Type *t) { return tm.make_constant(tm.make_symbol(name, t)); };
        const drev::Term *x = var("x", tm.get_real_type()), *y = var("y", tm.get_real_type());
        const drev::Term *i = var("i", tm.get_int_type()), *j = var("j", tm.get_int_type());
        const drev::Term *d = var("d", tm.get_int_type()), *b = var("b", tm.get_bool_type());
        auto n = [&](int v) { return tm.make_number(drev::Number(v)); };
        auto lt = [&](const drev::Term *p, const drev::Term *q) { return tm.make_not(tm.make_leq(q, p)); };
        drev::Configuration cfg;
        cfg.model_generation = true;
        cfg.theory.euf.enabled = uf;
        drev::ic3::SmtQuery q(&tm, cfg);
        std::vector<const drev::Term *> in_force{
            lt(x, y), tm.make_leq(n(0), x), lt(y, n(1)), tm.make_equal(d, tm.make_plus(i, n(3))),
            tm.make_or(tm.make_leq(tm.make_plus(i, j), n(4)), tm.make_and(b, tm.make_leq(n(9), j))),
            tm.make_leq(n(-5), i), tm.make_leq(i, n(5)), tm.make_leq(n(-5), j)};
        for (const drev::Term *f : in_force) q.add(f);
        const drev::Term *g = q.add_guarded(tm.make_equal(tm.make_times(n(2), i), j));
        const drev::Term *x_half = tm.make_leq(tm.make_times(n(2), x), y);
        std::vector<std::vector<drev::ic3::SmtLit>> queries{
            {},
            {drev::ic3::smt_lit(g)},
            {drev::ic3::smt_lit(g), drev::ic3::smt_lit(b, true)},
            {drev::ic3::smt_lit(x_half), drev::ic3::smt_lit(b)},
            {drev::ic3::smt_lit(x_half, true), drev::ic3::smt_lit(tm.make_leq(j, n(-2)))},
        };
        const std::vector<const drev::Term *> vars{x, y, i, j, d, b};
        int sat = 0;
        for (const auto &a : queries) {
            if (q.solve(a) != 1) continue;
            ++sat;
            drev::TermMap fast;
            for (const drev::Term *v : vars) fast[v] = q.variable_value(v);
            for (const drev::Term *f : in_force)
                EXPECT_EQ(tm.substitute_map(f, fast, false, false), tm.get_true_term())
                    << tm.term_to_string(f) << " uf " << uf;
            for (drev::ic3::SmtLit l : a) {
                const drev::Term *t = tm.substitute_map(drev::ic3::lit_atom(l) == g ? tm.make_equal(tm.make_times(n(2), i), j)
                                                                                  : drev::ic3::lit_atom(l),
                                                        fast, false, false);
                EXPECT_EQ(t, drev::ic3::lit_negated(l) ? tm.get_false_term() : tm.get_true_term()) << " uf " << uf;
            }
            for (const drev::Term *v : vars) EXPECT_EQ(fast[v], q.value(v)) << tm.term_to_string(v) << " uf " << uf;
        }
        EXPECT_EQ(sat, 5);
    }
}

// Cubes of bounds on an integer x, a real y and their sum (t <= c, c <= t,
// t = c, either polarity), most of them the valuations of their atoms at a
// point (x, y) as the engines' cubes are, the others of random signs (and
// maybe inconsistent); the first 40 rounds bound x only.
struct BoundCubes {
    explicit BoundCubes(unsigned seed) : rng(seed)
    {
        x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
        y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
        terms = {x, y, tm.make_plus(x, y)};
    }
    const drev::Term *n(int v) { return tm.make_number(drev::Number(v)); }
    int pick(int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); }
    size_t pick_term(int round) { return static_cast<size_t>(pick(round < 40 ? 1 : 3)); }
    const drev::Term *atom(size_t which, int k, int kind)
    {
        const drev::Term *t = terms[which], *b = n(k);
        return kind == 0 ? tm.make_leq(t, b) : kind == 1 ? tm.make_leq(b, t) : tm.make_equal(t, b);
    }
    drev::ic3::SmtCube cube(int round, int size)
    {
        bool valuation = round % 4 != 3;
        int px = pick(7) - 3, py = pick(7) - 3;
        drev::ic3::SmtCube c;
        for (int i = 0; i < size; ++i) {
            size_t which = pick_term(round);
            int v = which == 0 ? px : which == 1 ? py : px + py, k = pick(7) - 3, kind = pick(3);
            bool truth = kind == 0 ? v <= k : kind == 1 ? k <= v : v == k;
            c.push_back(drev::ic3::smt_lit(atom(which, k, kind), valuation ? !truth : pick(2) == 1));
        }
        drev::ic3::sort_cube(c);
        return c;
    }
    const drev::Term *conj(const drev::ic3::SmtCube &k)
    {
        const drev::Term *f = tm.get_true_term();
        for (drev::ic3::SmtLit l : k)
            f = tm.make_and(f, drev::ic3::lit_negated(l) ? tm.make_not(drev::ic3::lit_atom(l)) : drev::ic3::lit_atom(l));
        return f;
    }

    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    std::mt19937 rng;
    const drev::Term *x, *y;
    std::vector<const drev::Term *> terms;
};

// Random cubes of bounds: the literals kept are the cube's own, and z3
// judges the cube without its implied bounds equivalent to the cube. The
// valuation of ten bounds on a counter keeps its two closest bounds.
TEST(SmtCubes, DroppingImpliedBoundsKeepsTheStates)
{
    using drev::ic3::SmtCube;
    using drev::ic3::smt_lit;
    BoundCubes g(7);
    drev::TermManager &tm = g.tm;
    const drev::Term *x = g.x;
    ic3_test::Script script{&tm, {}, ""};
    std::vector<std::pair<const drev::Term *, const drev::Term *>> pairs;
    size_t dropped = 0;
    for (int round = 0; round < 80; ++round) {
        SmtCube c = g.cube(round, 2 + g.pick(8));
        SmtCube r = drev::ic3::drop_implied_bounds(&tm, c);
        for (drev::ic3::SmtLit l : r) EXPECT_NE(std::find(c.begin(), c.end(), l), c.end());
        dropped += c.size() - r.size();
        pairs.emplace_back(g.conj(c), g.conj(r));
    }
    EXPECT_GT(dropped, 40u);
    for (auto &[a, b] : pairs) {
        script.terms.push_back(a);
        script.terms.push_back(b);
    }
    std::string queries;
    for (auto &[a, b] : pairs)
        queries += "(push)\n(assert (not (= " + script.name(a) + " " + script.name(b) + ")))\n(check-sat)\n(pop)\n";
    std::vector<std::string> answers = ic3_test::lines(ic3_test::z3_output(script.text(queries)));
    EXPECT_EQ(answers, std::vector<std::string>(pairs.size(), "unsat"));
    // x = 5 as the valuation of x <= 0 .. x <= 9.
    SmtCube v;
    for (int i = 0; i < 10; ++i) v.push_back(smt_lit(tm.make_leq(x, g.n(i)), i < 5));
    drev::ic3::sort_cube(v);
    SmtCube r = drev::ic3::drop_implied_bounds(&tm, v);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_NE(std::find(r.begin(), r.end(), smt_lit(tm.make_leq(x, g.n(5)))), r.end());
    EXPECT_NE(std::find(r.begin(), r.end(), smt_lit(tm.make_leq(x, g.n(4)), true)), r.end());
}

// Random cubes of bounds and random bound atoms on the same terms: z3
// judges every atom the cube decides implied (or its negation implied) by
// the cube. A cube of the two closest bounds on a counter decides every
// upper bound on it and nothing on another term.
TEST(SmtCubes, BoundsDecideTheAtomsTheyImply)
{
    using drev::ic3::SmtCube;
    using drev::ic3::smt_lit;
    BoundCubes g(11);
    drev::TermManager &tm = g.tm;
    const drev::Term *x = g.x;
    ic3_test::Script script{&tm, {}, ""};
    // (cube, literal the cube is said to imply)
    std::vector<std::pair<const drev::Term *, const drev::Term *>> claims;
    size_t undecided = 0;
    for (int round = 0; round < 80; ++round) {
        SmtCube c = g.cube(round, 1 + g.pick(4));
        drev::ic3::CubeBounds bounds(&tm, c);
        for (int q = 0; q < 6; ++q) {
            const drev::Term *a = g.atom(g.pick_term(round), g.pick(9) - 4, g.pick(3));
            int d = bounds.decides(a);
            if (d < 0) {
                ++undecided;
                continue;
            }
            claims.emplace_back(g.conj(c), d ? a : tm.make_not(a));
        }
    }
    EXPECT_GT(claims.size(), 100u);
    EXPECT_GT(undecided, 20u);
    for (auto &[cube, lit] : claims) {
        script.terms.push_back(cube);
        script.terms.push_back(lit);
    }
    std::string queries;
    for (auto &[cube, lit] : claims)
        queries += "(push)\n(assert " + script.name(cube) + ")\n(assert (not " + script.name(lit) + "))\n(check-sat)\n(pop)\n";
    std::vector<std::string> answers = ic3_test::lines(ic3_test::z3_output(script.text(queries)));
    EXPECT_EQ(answers, std::vector<std::string>(claims.size(), "unsat"));
    // 4 < x <= 5.
    SmtCube v{smt_lit(tm.make_leq(x, g.n(5))), smt_lit(tm.make_leq(x, g.n(4)), true)};
    drev::ic3::sort_cube(v);
    drev::ic3::CubeBounds counter(&tm, v);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(counter.decides(tm.make_leq(x, g.n(i))), i >= 5 ? 1 : 0) << i;
        // Read over the reals: x >= 5 is not decided.
        EXPECT_EQ(counter.decides(tm.make_leq(g.n(i), x)), i <= 4 ? 1 : i == 5 ? -1 : 0) << i;
    }
    EXPECT_EQ(counter.decides(tm.make_equal(x, g.n(9))), 0);
    EXPECT_EQ(counter.decides(tm.make_leq(g.y, g.n(5))), -1);
}

// x and b are state variables (x', b' their copies), i an input.
struct TwoVarSystem {
    drev::TermManager &tm;
    drev::ic3::SmtModelManager mm;
    const drev::Term *x, *xn, *b, *bn, *i;
    TwoVarSystem(drev::TermManager &t, const std::string &suffix) : tm(t), mm(&t)
    {
        auto var = [&](const std::string &name, const drev::Type *ty) {
            return tm.make_constant(tm.make_symbol(name + suffix, ty));
        };
        x = var("x", tm.get_int_type());
        xn = var("x.next", tm.get_int_type());
        b = var("b", tm.get_bool_type());
        bn = var("b.next", tm.get_bool_type());
        i = var("i", tm.get_int_type());
        drev::ic3::ModelManager::StateVarMap sv;
        sv[x] = xn;
        sv[b] = bn;
        const drev::Term *zero = tm.make_number(drev::Number(0));
        mm.preprocess(sv, tm.make_and(tm.make_equal(x, zero), b),
                      tm.make_and(tm.make_equal(xn, tm.make_plus(x, i)), tm.make_iff(bn, tm.make_not(b))),
                      {{tm.make_leq(zero, x), 0}});
    }
};

TEST(SmtSystem, NextAndCurrentCopiesAreTheSubstitutions)
{
    drev::TermManager tm;
    TwoVarSystem m(tm, "");
    drev::ic3::SmtSystem sys(m.mm);
    const drev::Term *two = tm.make_number(drev::Number(2));
    std::vector<const drev::Term *> cur = {
        m.x,
        m.b,
        m.i,
        tm.make_leq(m.x, two),
        tm.make_not(tm.make_leq(tm.make_plus(m.x, m.i), two)),
        tm.make_or(m.b, tm.make_equal(m.x, m.i)),
        tm.make_and(tm.make_leq(m.x, two), tm.make_or(m.b, tm.make_leq(two, m.x))),
        // a term over both states: only the current copies move
        tm.make_leq(m.x, m.xn),
    };
    std::vector<const drev::Term *> from{m.x, m.b}, to{m.xn, m.bn};
    // Three rounds: the first fills the caches, the later ones read them,
    // mixed with copies the other way (which must not answer for these).
    for (int round = 0; round < 3; ++round) {
        for (const drev::Term *t : cur) {
            const drev::Term *n = sys.to_next(t);
            EXPECT_EQ(n, tm.substitute(t, from, to)) << round << ": " << tm.term_to_string(t);
            EXPECT_EQ(sys.to_cur(n), tm.substitute(n, to, from)) << round << ": " << tm.term_to_string(n);
            if (t != cur.back()) {
                EXPECT_EQ(sys.to_cur(n), t) << round << ": " << tm.term_to_string(n);
            }
        }
        // The copies of the copies: next-state variables are left alone.
        EXPECT_EQ(sys.to_next(m.xn), m.xn);
        EXPECT_EQ(sys.to_cur(m.x), m.x);
    }
    // Reloaded with another model over the same terms, the copies are that
    // model's: nothing cached for the first one answers.
    TwoVarSystem other(tm, "'");
    sys.reload(other.mm);
    EXPECT_EQ(sys.to_next(other.x), other.xn);
    EXPECT_EQ(sys.to_next(m.x), m.x);
    EXPECT_EQ(sys.to_next(cur[3]), cur[3]);
    EXPECT_EQ(sys.to_cur(m.xn), m.xn);
    const drev::Term *t = tm.make_leq(other.x, two);
    EXPECT_EQ(sys.to_cur(sys.to_next(t)), t);
    EXPECT_EQ(sys.to_next(t), tm.make_leq(other.xn, two));
}

// One generalizer answers a run of queries, frames and cubes changing from
// one to the next (a query whose frame is the initial states among them),
// as IC3 asks: z3 judges each query, F AND T AND c' with the frame F of that
// query alone. A query z3 finds satisfiable gets no cube (a frame lemma or
// a cube left over from an earlier query would refute it); the cube d of a
// refuted one holds every state of c, and F AND T AND d' is unsatisfiable.
// One query is left without its end (as a search stopped from outside
// leaves it): the next one must not see its frame.
TEST(SmtItpCubeGeneralizer, EachQueryStandsAlone)
{
    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    drev::ic3::SmtModelManager mm(&tm);
    auto var = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_int_type())); };
    const drev::Term *x = var("x"), *xn = var("x.next"), *y = var("y"), *yn = var("y.next");
    auto n = [&](int v) { return tm.make_number(drev::Number(v)); };
    auto le = [&](const drev::Term *a, int b) { return tm.make_leq(a, n(b)); };
    auto ge = [&](const drev::Term *a, int b) { return tm.make_leq(n(b), a); };
    drev::ic3::ModelManager::StateVarMap sv;
    sv[x] = xn;
    sv[y] = yn;
    const drev::Term *init = tm.make_and(tm.make_equal(x, n(0)), tm.make_equal(y, n(1)));
    // x' = x + y, y' = y
    mm.preprocess(sv, init, tm.make_and(tm.make_equal(xn, tm.make_plus(x, y)), tm.make_equal(yn, y)),
                  {{le(x, 100), 0}});
    drev::ic3::SmtSystem sys(mm);
    drev::ic3::OptionsManager options;
    drev::ic3::SmtItpCubeGeneralizer gen(sys, sys.trans(),
                                         drev::ic3::engine_config(options, drev::ic3::SolverKind::itpgen, sys));
    using drev::ic3::smt_lit;
    struct Query {
        std::vector<const drev::Term *> frame; // empty: the initial states
        drev::ic3::SmtCube cube;
        bool left_open = false;
    };
    const std::vector<Query> queries{
        {{le(x, 3), le(y, 2)}, {smt_lit(ge(x, 10))}},
        {{le(x, 3), le(y, 2)}, {smt_lit(ge(x, 10))}, true},
        {{le(y, 2)}, {smt_lit(ge(x, 10))}},         // x = 8, y = 2 steps to 10
        {{}, {smt_lit(ge(x, 10))}},
        {{le(x, 3)}, {smt_lit(ge(x, 10)), smt_lit(le(y, 1))}},
        {{le(x, 3)}, {smt_lit(ge(x, 10))}},         // y = 7
        {{le(x, 3), ge(x, 0), le(y, 2), ge(y, 0)}, {smt_lit(ge(x, 6)), smt_lit(le(x, 5), true)}},
        {{ge(y, 0)}, {smt_lit(le(x, -1))}},         // x = -1, y = 0
        {{}, {smt_lit(le(x, 0)), smt_lit(ge(y, 2))}},
        {{ge(x, 0), ge(y, 0)}, {smt_lit(le(x, -1))}},
    };
    ic3_test::Script script{&tm, {}, ""};
    std::vector<std::string> asked, expected;
    int refuted = 0;
    for (const Query &q : queries) {
        const drev::Term *frame = q.frame.empty() ? init : tm.get_true_term();
        gen.begin_frame();
        if (q.frame.empty()) gen.add_init(init);
        for (const drev::Term *f : q.frame) {
            gen.add_frame_clause(f);
            frame = tm.make_and(frame, f);
        }
        drev::ic3::SmtCube d;
        bool ok = gen.generalize(q.cube, d);
        if (q.left_open) continue;
        gen.end_frame();
        const drev::Term *step = tm.make_and(frame, sys.trans());
        const drev::Term *query = tm.make_and(step, sys.to_next(sys.cube_term(q.cube)));
        script.terms.push_back(query);
        if (!ok) {
            asked.push_back(script.name(query));
            expected.push_back("");
            continue;
        }
        ++refuted;
        ASSERT_FALSE(d.empty());
        const drev::Term *weaker = tm.make_and(sys.cube_term(q.cube), tm.make_not(sys.cube_term(d)));
        const drev::Term *blocked = tm.make_and(step, sys.to_next(sys.cube_term(d)));
        script.terms.push_back(weaker);
        script.terms.push_back(blocked);
        for (const drev::Term *t : {query, weaker, blocked}) {
            asked.push_back(script.name(t));
            expected.push_back("unsat");
        }
    }
    std::vector<std::string> answers = script.answers(asked);
    ASSERT_EQ(answers.size(), expected.size());
    std::vector<std::string> unrefuted_sat;
    for (size_t k = 0; k < answers.size(); ++k) {
        if (expected[k].empty()) {
            // left unrefuted: the table's three satisfiable queries must
            // be among these (a refuted one is expected unsat)
            if (answers[k] == "sat") unrefuted_sat.push_back(asked[k]);
            continue;
        }
        EXPECT_EQ(answers[k], expected[k]) << asked[k];
    }
    EXPECT_EQ(unrefuted_sat.size(), 3u);
    EXPECT_GE(refuted, 4);
}

} // namespace

// An interpolant or a projection is a DAG: a chain of conjunctions, each
// holding the one below twice, reads as its literals, each once, where a
// walk of the tree would take 2^60 steps.
TEST(SmtItpCubeGeneralizer, SharedConjunctionsAreOpenedOnce)
{
    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    drev::ic3::SmtModelManager mm(&tm);
    auto var = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_int_type())); };
    const drev::Term *x = var("x"), *xn = var("x.next");
    auto n = [&](int v) { return tm.make_number(drev::Number(v)); };
    drev::ic3::ModelManager::StateVarMap sv;
    sv[x] = xn;
    mm.preprocess(sv, tm.make_equal(x, n(0)), tm.make_equal(xn, tm.make_plus(x, n(1))), {{tm.make_leq(x, n(100)), 0}});
    drev::ic3::SmtSystem sys(mm);
    drev::ic3::OptionsManager options;
    drev::ic3::SmtItpCubeGeneralizer gen(sys, sys.trans(),
                                         drev::ic3::engine_config(options, drev::ic3::SolverKind::itpgen, sys));
    drev::Logger log;
    drev::ic3::SmtPreimage pre(sys, options, log);
    const drev::Term *chain = tm.make_leq(n(-1), xn), *cur = tm.make_leq(n(-1), x);
    for (int i = 0; i < 60; ++i) {
        chain = tm.make_and(chain, tm.make_and(tm.make_leq(xn, n(i)), chain));
        cur = tm.make_and(cur, tm.make_and(tm.make_leq(x, n(i)), cur));
    }
    drev::ic3::SmtCube out;
    ASSERT_TRUE(gen.itp_to_cube(chain, out));
    EXPECT_EQ(out.size(), 61u);
    for (drev::ic3::SmtLit l : out) EXPECT_TRUE(sys.over_state(drev::ic3::lit_atom(l)));
    ASSERT_TRUE(pre.formula_to_cube(cur, out));
    EXPECT_EQ(out.size(), 61u);
}

// The preimage of a successor cube through a step whose input d in [0, 1]
// moves x up by d and y down by 2d, projected by Fourier-Motzkin under
// pivot budgets that do and do not cut it off (0 and the default) and by
// the model-guided projection. Cut off, the projection is the model-guided
// one: the concrete state of the model in its place is one point of
// infinitely many, each a proof obligation of its own. Every cube is judged
// by z3: it holds the state of the model, and each of its states has a
// successor in the successor cube (an input and next state exist).
TEST(SmtPreimage, ACutOffProjectionIsTheModelGuidedOne)
{
    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    drev::ic3::SmtModelManager mm(&tm);
    auto var = [&](const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_real_type())); };
    const drev::Term *x = var("x"), *xn = var("x.next"), *y = var("y"), *yn = var("y.next"), *d = var("d");
    auto n = [&](int v) { return tm.make_number(drev::Number(v)); };
    auto le = [&](const drev::Term *a, const drev::Term *b) { return tm.make_leq(a, b); };
    drev::ic3::ModelManager::StateVarMap sv;
    sv[x] = xn;
    sv[y] = yn;
    const drev::Term *bounds = tm.make_and(le(n(0), d), le(d, n(1)));
    const drev::Term *moves = tm.make_and(tm.make_equal(xn, tm.make_plus(x, d)),
                                          tm.make_equal(yn, tm.make_plus(y, tm.make_times(n(-2), d))));
    mm.preprocess(sv, tm.make_and(tm.make_equal(x, n(0)), tm.make_equal(y, n(0))), tm.make_and(bounds, moves),
                  {{le(x, n(100)), 0}});
    drev::ic3::SmtSystem sys(mm);
    using drev::ic3::smt_lit;
    // the successors: x' >= 3, y' >= x' - 5, y' <= 4
    const drev::ic3::SmtCube successor{smt_lit(le(n(3), x)), smt_lit(le(tm.make_plus(x, n(-5)), y)),
                                       smt_lit(le(y, n(4)))};
    const char *step = "(exists ((d Real) (xn Real) (yn Real)) (and (<= 0 d) (<= d 1) (= xn (+ x d)) "
                       "(= yn (- y (* 2 d))) (<= 3 xn) (<= (- xn 5) yn) (<= yn 4)))";
    struct Case {
        const char *budget;
        bool lw;
    };
    for (const Case &c : {Case{"0", false}, Case{"1000", false}, Case{"0", true}}) {
        SCOPED_TRACE(std::string("budget ") + c.budget + (c.lw ? " lw" : ""));
        drev::ic3::OptionsManager options;
        options.set_option("ic3smt", "preimage_qelim_maxpivots", c.budget);
        if (c.lw) options.set_option("ic3smt", "preimage_use_lw", "true");
        drev::Logger log;
        drev::ic3::SmtPreimage pre(sys, options, log);
        drev::Configuration cfg;
        cfg.model_generation = true;
        drev::ic3::SmtQuery q(&tm, cfg);
        q.add(sys.trans());
        q.add(sys.to_next(sys.cube_term(successor)));
        // a predecessor far from the border of the preimage
        q.add(tm.make_equal(x, n(2)));
        q.add(tm.make_equal(y, n(4)));
        ASSERT_EQ(q.solve({}), 1);
        drev::ic3::SmtQueryModel model(q);
        // the atoms of the step at their values in the model
        drev::ic3::SmtCube inputs;
        for (const drev::Term *a : {le(n(0), d), le(d, n(1)), tm.make_equal(xn, tm.make_plus(x, d)),
                                    tm.make_equal(yn, tm.make_plus(y, tm.make_times(n(-2), d)))})
            inputs.push_back(smt_lit(a, q.atom_value(a) != tm.get_true_term()));
        drev::ic3::SmtCube out;
        ASSERT_TRUE(pre.compute({}, inputs, successor, model, out));
        ASSERT_FALSE(out.empty());
        for (drev::ic3::SmtLit l : out) EXPECT_TRUE(sys.over_state(drev::ic3::lit_atom(l)));
        ic3_test::Script script{&tm, {sys.cube_term(out)}, ""};
        const std::string cube = script.name(sys.cube_term(out));
        const std::vector<std::string> answers =
            script.answers({"(and " + cube + " (= x 2) (= y 4))", "(and " + cube + " (not " + step + "))"});
        EXPECT_EQ(answers, (std::vector<std::string>{"sat", "unsat"})) << cube;
    }
}
