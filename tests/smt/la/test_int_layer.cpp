// The integer layer's techniques one at a time, behind the adaptor: the cut
// lemma and its threshold, the lemma on a defining constraint, the equational
// check, the tightened rewrites and the internal search. Every lemma is judged
// valid over the integers by z3 (its negation unsat), every conflict unsat,
// every model integral and satisfying.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <tuple>

#include "adaptor_fixture.h"
#include "la_test_util.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/itp/atom_classifier.h"
#include "smt/la/int_solver_impl.h"

using namespace drev;

namespace {

struct IntLayerFixture : AdaptorFixture {
    static inline laz::IntSolver *layer = nullptr;
    laz::SolverFactory saved = nullptr;

    static laz::Solver *capture(LaConfig &c, TermManager *t, Logger *l, la::Solver *s, la::LinearTermMapper *m,
                                la::SlackManager *k)
    {
        layer = static_cast<laz::IntSolver *>(laz::make_int_solver(c, t, l, s, m, k));
        return layer;
    }
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        int_numerals = true;
        saved = laz::get_solver_factory();
        laz::set_solver_factory(&capture);
    }
    void TearDown() override
    {
        if (saved) laz::set_solver_factory(saved);
        // The tests change only these settings; every fixture starts anew.
        cfg.theory.la.laz_equality_elimination = true;
        cfg.theory.la.laz_internal_branch_and_bound = true;
        cfg.theory.la.laz_internal_branch_and_bound_limit = 1;
        cfg.theory.la.laz_cuts_from_proofs_mode = 2;
    }

    // A logger of every message up to level 4, written into log_text.
    Logger text_log;
    std::ostringstream log_text;
    Logger *logged()
    {
        configure_logger(text_log, 4, {}, log_text);
        return &text_log;
    }

    const Term *x() { return vars.at(0); }
    const Term *y() { return vars.at(1); }
    void ints(int n)
    {
        for (int i = 0; i < n; ++i) var("v" + std::to_string(vars.size()), tm.get_int_type());
    }
    // Σ c_i·v_i over the first variables.
    const Term *sum(const std::vector<long> &coeffs)
    {
        const Term *s = nullptr;
        for (size_t i = 0; i < coeffs.size(); ++i) {
            if (coeffs[i] == 0) continue;
            const Term *t = tm.make_times(num(coeffs[i]), vars[i]);
            s = s ? tm.make_plus(s, t) : t;
        }
        return s;
    }
    // Tells the atoms, assumes them positively and runs a complete check.
    bool run(LaSolverInterface &la, const std::vector<const Term *> &atoms, std::vector<TLit> &lits)
    {
        for (const Term *a : atoms) {
            la.tell_atom(a);
            lits.push_back(make_tlit(a, false));
        }
        la.new_decision_level();
        bool ok = true;
        for (TLit l : lits) ok = la.assume_literal(l) && ok;
        return ok && la.check(false);
    }
    std::string valid_script(const std::vector<TLit> &clause)
    {
        std::vector<TLit> negation;
        for (TLit l : clause) negation.push_back(make_tlit(tlit_atom(l), !tlit_negated(l)));
        return script(negation, "QF_LIA");
    }
    // z3 judges a = b for two Boolean terms (atoms or their negations).
    std::string equivalent(const Term *a, const Term *b)
    {
        return la_test::run_oracle("z3", script({}, "QF_LIA").substr(0, script({}, "QF_LIA").rfind("(check-sat)")) +
                                             "(assert (not (= " + smt_lit(a) + " " + smt_lit(b) + ")))\n(check-sat)\n");
    }
    // The script asserting that no literal of the clause holds (z3 finds it
    // unsat when the clause is valid over the integers).
    std::string negated_clause(const std::vector<const Term *> &lits, const std::string &logic = "QF_LIA")
    {
        std::string clause = "(or";
        for (const Term *l : lits) clause += " " + smt_lit(l);
        const std::string base = script({}, logic);
        return base.substr(0, base.rfind("(check-sat)")) + "(assert (not " + clause + ")))\n(check-sat)\n";
    }
    std::string smt_lit(const Term *t)
    {
        if (t->get_symbol() == tm.get_not_symbol()) return "(not " + smt(t->get_arg(0)) + ")";
        return smt(t);
    }
    int32_t var_id(LaSolverInterface &la, const Term *t) { return la.get_mapper().var_of_term(t, true); }
    // x + y = 1 and x - y = 0, each as two bounds (so that only the lemma
    // request sees them), with only the lemmas at work: the vertex 1/2.
    std::vector<const Term *> vertex()
    {
        cfg.theory.la.laz_equality_elimination = false;
        cfg.theory.la.laz_internal_branch_and_bound = false;
        ints(2);
        const Term *s = sum({1, 1}), *d = sum({1, -1});
        return {tm.make_leq(s, num(1)), tm.make_leq(num(1), s), tm.make_leq(d, num(0)), tm.make_leq(num(0), d)};
    }
    // The prism inside the box -6 <= v_i <= 6.
    std::vector<const Term *> boxed_prism()
    {
        std::vector<const Term *> atoms = prism();
        for (int i = 0; i < 5; ++i) {
            atoms.push_back(tm.make_leq(num(-6), vars[i]));
            atoms.push_back(tm.make_leq(vars[i], num(6)));
        }
        return atoms;
    }
    // Four thin strips in the first five (unbounded) variables, and v0 >= -2:
    // no integer point, rational points without end.
    std::vector<const Term *> prism()
    {
        const std::vector<std::vector<long>> rows = {
            {3, 3, 2, -3, 0}, {0, -3, -7, 2, 6}, {3, -3, -2, -2, 6}, {2, 6, 6, 7, 6}};
        const std::vector<std::pair<long, long>> ranges = {{-1, -1}, {-6, -5}, {-1, 0}, {-2, -1}};
        std::vector<const Term *> atoms;
        for (size_t i = 0; i < rows.size(); ++i) {
            atoms.push_back(tm.make_leq(num(ranges[i].first), sum(rows[i])));
            atoms.push_back(tm.make_leq(sum(rows[i]), num(ranges[i].second)));
        }
        atoms.push_back(tm.make_leq(num(-2), vars[0]));
        return atoms;
    }
};

} // namespace

// A cut 4x + 6y + 3 with gcd 2 is split as (2x + 3y <= -2) or (-1 <= 2x + 3y).
TEST_F(IntLayerFixture, CutLemmaDividesByTheGcd)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    run(la, {tm.make_leq(sum({1, 1}), num(10))}, lits);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    s.cut.add_term(var_id(la, x()), Number(4));
    s.cut.add_term(var_id(la, y()), Number(6));
    s.cut.add_to_constant(Number(3));
    s.cut_gcd = Number(2);
    s.make_bb_lemma_from_cut();
    ASSERT_EQ(s.lemma.size(), 2u);
    EXPECT_TRUE(s.lemma_is_extended);
    EXPECT_EQ(equivalent(s.lemma[0], tm.make_leq(sum({2, 3}), num(-2))), "unsat");
    EXPECT_EQ(equivalent(s.lemma[1], tm.make_leq(num(-1), sum({2, 3}))), "unsat");
}

// A cut is kept only when no coefficient exceeds gcd·alpha.
TEST_F(IntLayerFixture, CutThreshold)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    struct Row {
        long a, b, k, alpha;
        bool kept;
        long gcd;
    };
    for (const Row &r : {Row{6, 9, 2, 2, false, 3}, Row{6, 9, 2, 3, true, 3}, Row{4, 0, 0, 1, true, 4},
                         Row{-4, 0, 1, 1, true, 4}, Row{10, 4, 1, 2, false, 2}, Row{10, 4, 1, 5, true, 2}}) {
        s.cut = la::LinearCombination();
        s.cut.add_term(1, Number(r.a));
        s.cut.add_term(2, Number(r.b));
        s.cut.add_to_constant(Number(r.k));
        s.alpha = Number(r.alpha);
        EXPECT_EQ(s.derive_cut(), r.kept) << r.a << "x + " << r.b << "y, alpha " << r.alpha;
        EXPECT_EQ(s.cut_gcd, Number(r.gcd));
    }
}

// x + y = 1/2 at the vertex of x + y = 1, x - y = 0 (each as two bounds, so
// that only the lemma request sees them): the defining constraints combine
// into 2x = 1, and the first request answers with the cut (x <= 0) or (1 <= x).
TEST_F(IntLayerFixture, FirstLemmaRequestCutsFromTheDefiningConstraints)
{
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    ASSERT_TRUE(run(la, vertex(), lits));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->stat_extended_lemmas, 1u);
    EXPECT_EQ(layer->alpha, Number(400)); // max |coefficient| 1, four constraints
    ASSERT_TRUE(la.has_lemma());
    std::vector<TLit> clause;
    la.get_next_lemma(clause);
    ASSERT_EQ(clause.size(), 2u);
    EXPECT_EQ(la_test::run_oracle("z3", valid_script(clause)), "unsat") << valid_script(clause);
    la.build_model();
    for (TLit l : clause) EXPECT_FALSE(holds(la, l)) << lit_smt(l);
    // The second request is a normal lemma: cuts are tried every other time.
    for (const Term *a : {tlit_atom(clause[0]), tlit_atom(clause[1])}) la.tell_atom(a);
    ASSERT_TRUE(la.check(false));
    EXPECT_EQ(layer->stat_normal_lemmas + layer->stat_extended_lemmas, 2u);
    EXPECT_EQ(layer->stat_extended_lemmas, 1u);
}

// The lemma on one defining constraint: not A, or the row at its bound, or
// the row one step beyond; with only equations tight, no such lemma exists
// (the normal lemma is made instead, nothing is picked among none).
TEST_F(IntLayerFixture, ExtendedLemmaOnADefiningConstraint)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    const Term *a = tm.make_leq(num(3), sum({1, 1})); // x + y >= 3
    la.tell_atom(a);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    la::LinearCombination form;
    form.add_term(var_id(la, x()), Number(1));
    form.add_term(var_id(la, y()), Number(1));
    struct Row {
        bool negated;     // the literal (not A), i.e. x + y < 3, x + y <= 2
        uint8_t kind;
        long k;           // the integral form is x + y - k
        const Term *e, *l;
    };
    for (const Row &r : {Row{false, la::Solver::LOWER, 3, tm.make_equal(sum({1, 1}), num(3)), tm.make_leq(num(4), sum({1, 1}))},
                         Row{true, la::Solver::UPPER, 2, tm.make_equal(sum({1, 1}), num(2)), tm.make_leq(sum({1, 1}), num(1))}}) {
        la::LinearCombination f = form;
        f.add_to_constant(Number(-r.k));
        const int32_t id = la.get_mapper().has_id(make_tlit(a, r.negated));
        ASSERT_NE(id, 0);
        s.defining_constraints = {{id, r.kind, f}};
        ASSERT_TRUE(s.make_extended_bb_lemma());
        ASSERT_EQ(s.lemma.size(), 3u);
        EXPECT_TRUE(s.lemma_is_extended);
        EXPECT_EQ(equivalent(s.lemma[0], r.negated ? a : tm.make_not(a)), "unsat");
        EXPECT_EQ(equivalent(s.lemma[1], r.e), "unsat");
        EXPECT_EQ(equivalent(s.lemma[2], r.l), "unsat");
    }
    s.lemma.clear();
    s.defining_constraints = {{la.get_mapper().has_id(make_tlit(a, false)), la::Solver::EQUAL, form}};
    EXPECT_FALSE(s.make_extended_bb_lemma());
    EXPECT_TRUE(s.lemma.empty());
}

// x - 2y = 1 eliminates x = 2y + 1; x = 4 then asks 2y = 3: refused by the
// equational check with the ids of both equations.
TEST_F(IntLayerFixture, EquationalConflictAfterElimination)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    const Term *d = sum({1, -2});
    EXPECT_FALSE(run(la, {tm.make_leq(d, num(1)), tm.make_leq(num(1), d), tm.make_leq(x(), num(4)),
                          tm.make_leq(num(4), x())},
                     lits));
    std::vector<TLit> conflict;
    la.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 4u);
    EXPECT_EQ(la_test::run_oracle("z3", script(conflict, "QF_LIA")), "unsat");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->stat_equational, 1u);
}

// Rows rewritten over the solution of the equations and rounded: with
// z = 3u and w = 3v, 3x - 3y + z >= 1 becomes x - y + u >= 1 and
// 3x - 3y + w <= 2 becomes x - y + v <= 0, which u <= v contradicts. The
// rational problem is unbounded; the rewrites refuse it without a search.
TEST_F(IntLayerFixture, TightenedRewritesRefuseWithoutSearch)
{
    cfg.theory.la.laz_internal_branch_and_bound = false;
    ints(6); // x y u v z w
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    const std::vector<const Term *> atoms = {
        tm.make_leq(sum({0, 0, 3, 0, -1}), num(0)),     tm.make_leq(num(0), sum({0, 0, 3, 0, -1})),
        tm.make_leq(sum({0, 0, 0, 3, 0, -1}), num(0)),  tm.make_leq(num(0), sum({0, 0, 0, 3, 0, -1})),
        tm.make_leq(num(1), sum({3, -3, 0, 0, 1})),     tm.make_leq(sum({3, -3, 0, 0, 0, 1}), num(2)),
        tm.make_leq(sum({0, 0, 0, 0, 1, -1}), num(0))};
    ASSERT_FALSE(run(la, atoms, lits));
    std::vector<TLit> conflict;
    la.get_conflict(conflict);
    EXPECT_EQ(la_test::run_oracle("z3", script(conflict, "QF_LIA")), "unsat") << script(conflict, "QF_LIA");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->stat_substitution, 1u);
    EXPECT_EQ(layer->stat_ibb_calls, 0u);
}

// The internal search refutes a lattice-free prism (four thin strips in five
// variables, here inside a box) next to an independent part that needs branching but
// has solutions: the conflict is unsat and keeps only constraints of the
// prism, because a refutation that does not use a branch skips its sibling.
TEST_F(IntLayerFixture, InternalSearchConflictKeepsOnlyWhatItUsed)
{
    cfg.theory.la.laz_internal_branch_and_bound_limit = 0; // no limit: the box below keeps the search finite
    ints(7); // five prism variables, a, b
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    std::vector<const Term *> atoms = boxed_prism();
    const size_t prism = atoms.size();
    // 2 <= 2a + 2b <= 5 and 2a - 2b >= 1: solved by a = 1, b = 0
    const Term *ab = tm.make_plus(tm.make_times(num(2), vars[5]), tm.make_times(num(2), vars[6]));
    atoms.push_back(tm.make_leq(num(2), ab));
    atoms.push_back(tm.make_leq(ab, num(5)));
    atoms.push_back(tm.make_leq(num(1), tm.make_plus(tm.make_times(num(2), vars[5]), tm.make_times(num(-2), vars[6]))));
    std::vector<TLit> independent;
    for (size_t i = prism; i < atoms.size(); ++i) independent.push_back(make_tlit(atoms[i], false));
    EXPECT_EQ(la_test::run_oracle("z3", script(independent, "QF_LIA")), "sat");
    ASSERT_FALSE(run(la, atoms, lits));
    std::vector<TLit> conflict;
    la.get_conflict(conflict);
    EXPECT_EQ(la_test::run_oracle("z3", script(conflict, "QF_LIA")), "unsat") << script(conflict, "QF_LIA");
    for (size_t i = prism; i < atoms.size(); ++i) {
        for (TLit l : conflict) EXPECT_NE(tlit_atom(l), atoms[i]) << "independent constraint in the conflict";
    }
    ASSERT_TRUE(layer);
    EXPECT_GE(layer->stat_ibb_calls, 1u);
}

// A limit of two branches gives up (counted as a timeout) and leaves the
// question to the lemmas; the outer simplex keeps exactly what was asserted.
TEST_F(IntLayerFixture, InternalSearchLimitGivesUp)
{
    cfg.theory.la.laz_internal_branch_and_bound_limit = 2;
    ints(5);
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    const std::vector<const Term *> atoms = prism();
    const bool sat = run(la, atoms, lits);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->stat_ibb_calls, 1u);
    const size_t trail = la.get_simplex().get_trail().size();
    if (sat && la.has_lemma()) {
        EXPECT_EQ(layer->stat_ibb_timeouts, 1u);
        EXPECT_LE(layer->stat_ibb_branches, 3u); // the limit, plus the second branch of a refuted first
        std::vector<TLit> clause;
        la.get_next_lemma(clause);
        EXPECT_EQ(la_test::run_oracle("z3", valid_script(clause)), "unsat");
    } else {
        ADD_FAILURE() << "expected the search to give up within two branches";
    }
    EXPECT_EQ(la.get_simplex().get_trail().size(), trail);
}

namespace {
struct StopAfter : TerminationTest {
    int left;
    explicit StopAfter(int n) : left(n) {}
    bool stop_requested() override { return --left < 0; }
};
} // namespace

// A termination request inside the integer work leaves through its exception
// with the outer simplex as the adaptor left it; the next check answers.
TEST_F(IntLayerFixture, TerminationLeavesTheOuterSimplexAlone)
{
    ints(5);
    const std::vector<const Term *> atoms = prism();
    size_t trail = 0;
    bool first = false;
    {
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits;
        first = run(la, atoms, lits);
        trail = la.get_simplex().get_trail().size();
    }
    bool stopped = false;
    for (int n = 1; n < 400; n += 29) {
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits;
        StopAfter stop(n);
        la.set_termination_test(&stop);
        try {
            run(la, atoms, lits);
            continue;
        } catch (const TerminationTest::terminated &) {
            stopped = stopped || (layer && layer->stat_ibb_calls > 0);
        }
        // The trail as a check leaves it: the assumed literals, nothing else.
        EXPECT_EQ(la.get_simplex().get_trail().size(), trail) << n;
        la.set_termination_test(nullptr);
        // The same answer as without the interruption.
        ASSERT_EQ(la.check(false), first) << n;
        if (!first) {
            std::vector<TLit> conflict;
            la.get_conflict(conflict);
            EXPECT_EQ(la_test::run_oracle("z3", script(conflict, "QF_LIA")), "unsat");
        } else {
            ASSERT_TRUE(la.has_lemma());
            std::vector<TLit> clause;
            la.get_next_lemma(clause);
            EXPECT_EQ(la_test::run_oracle("z3", valid_script(clause)), "unsat");
        }
    }
    EXPECT_TRUE(stopped) << "no request reached the internal search";
}

// The values of one-sided variables over a fixed model of the others: the
// largest value below every bound from above, the value past every bound from
// below.
TEST_F(IntLayerFixture, OneSidedValues)
{
    ints(1);
    LaSolverInterface la(cfg.theory.la, &tm);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    const int32_t y = 1000, v = 1001;
    auto row = [](std::vector<std::pair<int32_t, long>> terms) {
        la::LinearCombination lc;
        for (auto [x, c] : terms) lc.add_term(x, Number(c));
        return lc;
    };
    auto bound = [](long n, long d = 1) { return la::DeltaValue::make(Number(n, d), 0); };
    struct Case {
        int sign;
        std::vector<laz::InnerConstraint> constraints;
        long expected;
    };
    const uint8_t up = la::Solver::UPPER, low = la::Solver::LOWER;
    const std::vector<Case> cases = {
        // v + y <= 10 and v - y <= 4 with y = 3
        {1, {{0, row({{v, 1}, {y, 1}}), up, bound(10), {}}, {0, row({{v, 1}, {y, -1}}), up, bound(4), {}}}, 7},
        // -v <= -5/2: v = floor(5/2) + 1
        {-1, {{0, row({{v, -1}}), up, bound(-5, 2), {}}}, 3},
        // -v <= -3 gives 4 (the value past the bound)
        {-1, {{0, row({{v, -1}}), up, bound(-3), {}}}, 4},
        // 2v - y >= 0 bounds v from below: v >= 3/2
        {-1, {{0, row({{v, 2}, {y, -1}}), low, bound(0), {}}}, 2},
        // -3v + y >= -20 bounds v from above: v <= 23/3; with v <= y + 5 = 8
        {1, {{0, row({{v, -3}, {y, 1}}), low, bound(-20), {}}, {0, row({{v, 1}, {y, -1}}), up, bound(5), {}}}, 7},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        s.inner = std::make_unique<laz::InnerProblem>(2000, nullptr);
        s.inner->add({0, row({{y, 1}}), la::Solver::EQUAL, bound(3), {}});
        for (int32_t id : s.inner->ids) s.inner->simplex.assert_constraint(id);
        ASSERT_TRUE(s.inner->simplex.solve(true));
        s.single_eliminations = {{v, cases[i].sign, cases[i].constraints}};
        s.fix_one_sided_values();
        ASSERT_TRUE(s.model_values.count(v)) << i;
        EXPECT_EQ(s.model_values.at(v), Number(cases[i].expected)) << i;
        // Each constraint holds at the value chosen.
        for (const auto &c : cases[i].constraints) {
            la::DeltaValue sum = la::DeltaValue::make(c.lc.coeff_of(v) * Number(cases[i].expected), 0);
            sum += la::DeltaValue::make(c.lc.coeff_of(y) * Number(3), 0);
            EXPECT_TRUE(c.kind == up ? sum <= c.bound : sum >= c.bound) << i;
        }
    }
}

// Which variables leave the private problem as one-sided, in which order, and
// with which constraints: a variable goes when every remaining constraint
// over it is a bound over integer variables from the same side, and leaving
// constraints out can make others one-sided in a later round. Where the rest
// is feasible, the values chosen afterwards satisfy every constraint.
TEST_F(IntLayerFixture, OneSidedEliminationOrder)
{
    ints(3);
    LaSolverInterface la(cfg.theory.la, &tm);
    la::LinearTermMapper &m = la.get_mapper();
    const int32_t a = m.var_of_term(vars[0], false), b = m.var_of_term(vars[1], false),
                  c = m.var_of_term(vars[2], false);
    const int32_t r = m.var_of_term(var("r", tm.get_real_type()), false);
    ASSERT_TRUE(a < b && b < c);
    const uint8_t up = la::Solver::UPPER, low = la::Solver::LOWER, eq = la::Solver::EQUAL;
    auto con = [](std::vector<std::pair<int32_t, long>> terms, uint8_t kind, long k) {
        laz::InnerConstraint ic;
        for (auto [x, coeff] : terms) ic.lc.add_term(x, Number(coeff));
        ic.kind = kind;
        ic.bound = la::DeltaValue::make(Number(k), 0);
        return ic;
    };
    struct Case {
        std::vector<laz::InnerConstraint> constraints;
        // (variable, side, how many constraints it took), in order
        std::vector<std::tuple<int32_t, int, size_t>> eliminated;
    };
    const std::vector<Case> cases = {
        // a from above twice; then b, from below by b >= 0 alone
        {{con({{a, 1}, {b, 1}}, up, 3), con({{a, 1}, {b, -1}}, up, 1), con({{b, 1}}, low, 0)},
         {{a, 1, 2}, {b, -1, 1}}},
        // a in an equation stays; so does b
        {{con({{a, 1}, {b, 1}}, eq, 3), con({{a, 1}}, up, 5)}, {}},
        // a with a real variable: its value could not be chosen exactly
        {{con({{a, 1}, {r, 1}}, up, 2), con({{a, 1}}, up, 7)}, {}},
        // both sides
        {{con({{a, 1}}, up, 3), con({{a, 1}}, low, 0)}, {}},
        // one per round: c first (b - c <= 2 bounds c from below), then b
        // (a - b <= 0 from below), then a (a >= 1)
        {{con({{a, 1}, {b, -1}}, up, 0), con({{a, 1}}, low, 1), con({{b, 1}, {c, -1}}, up, 2)},
         {{c, -1, 1}, {b, -1, 1}, {a, -1, 1}}},
        // -3a >= -20 bounds a from above; a + c <= 4 too, c from above
        {{con({{a, -3}}, low, -20), con({{a, 1}, {c, 1}}, up, 4), con({{b, 2}}, up, 9), con({{b, 1}}, low, -9)},
         {{a, 1, 2}, {c, 1, 0}}},
    };
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &m, &la.get_slacks());
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<laz::InnerConstraint> pending = cases[i].constraints;
        std::set<int32_t> int_vars = {a, b, c};
        s.inner = std::make_unique<laz::InnerProblem>(m.next_var, nullptr);
        s.single_eliminations.clear();
        s.register_inner(pending, int_vars);
        std::vector<std::tuple<int32_t, int, size_t>> got;
        size_t taken = 0;
        for (const auto &rec : s.single_eliminations) {
            got.emplace_back(rec.var, rec.sign, rec.constraints.size());
            taken += rec.constraints.size();
        }
        // A variable whose constraints all went before its turn takes none
        // and is not listed.
        std::vector<std::tuple<int32_t, int, size_t>> want;
        for (const auto &e : cases[i].eliminated)
            if (std::get<2>(e) > 0) want.push_back(e);
        EXPECT_EQ(got, want) << "case " << i;
        EXPECT_EQ(s.inner->ids.size() + taken, cases[i].constraints.size()) << "case " << i;
        for (const auto &[v, side, n] : got) {
            EXPECT_EQ(std::count(s.inner->int_vars.begin(), s.inner->int_vars.end(), v), 0) << "case " << i;
        }
        // The rest solved, the one-sided values fixed over it: every
        // constraint holds.
        for (int32_t id : s.inner->ids) s.inner->simplex.assert_constraint(id);
        if (!s.inner->simplex.solve(true)) continue;
        s.fix_one_sided_values();
        for (const auto &k : cases[i].constraints) {
            la::DeltaValue sum;
            for (const auto &t : k.lc.terms) {
                la::DeltaValue x;
                auto it = s.model_values.find(t.var);
                if (it != s.model_values.end()) {
                    x = la::DeltaValue::make(it->second, 0);
                } else if (!s.inner->simplex.get_value(t.var, x)) {
                    x = la::DeltaValue();
                }
                sum += x * t.coeff;
            }
            const bool holds = k.kind == up ? sum <= k.bound : k.kind == low ? sum >= k.bound : sum == k.bound;
            EXPECT_TRUE(holds) << "case " << i;
        }
    }
}

// A variable bounded from one side only leaves the internal search; the model
// gives it a value that satisfies its constraints, and every model built
// before the next search gives the same values (also after the combination's
// separation step). The model is integral and satisfies the input (z3).
TEST_F(IntLayerFixture, OneSidedVariablesKeepTheirValuesAcrossModelBuilds)
{
    ints(2); // x, y
    LaSolverInterface la(cfg.theory.la, &tm);
    const Term *v = var("w", tm.get_int_type());
    const Term *p = var("p", tm.get_int_type());
    // 1 <= 2x + 4y <= 3 over unbounded x, y: rational points at 2x + 4y = 1
    // and 3, integer points only at 2; w is bounded from above only (by
    // x and y), p from below only.
    const Term *xy = tm.make_plus(tm.make_times(num(2), vars[0]), tm.make_times(num(4), vars[1]));
    std::vector<const Term *> atoms = {
        tm.make_leq(num(1), xy), tm.make_leq(xy, num(3)),
        tm.make_leq(tm.make_plus(v, vars[0]), num(10)),
        tm.make_leq(tm.make_plus(v, tm.make_times(num(-1), vars[1])), num(4)),
        tm.make_leq(num(-100), tm.make_plus(tm.make_times(num(3), p), tm.make_times(num(-1), vars[0]))),
        tm.make_leq(num(-7), tm.make_plus(tm.make_times(num(3), p), tm.make_times(num(-1), vars[1]))),
    };
    // Lemmas handed out before the search decides are taken on their
    // satisfiable side, as the engine would.
    std::vector<TLit> lits;
    ASSERT_TRUE(run(la, atoms, lits));
    ASSERT_TRUE(layer);
    for (int round = 0; round < 4 && la.has_lemma(); ++round) {
        std::vector<TLit> clause;
        la.get_next_lemma(clause);
        EXPECT_EQ(la_test::run_oracle("z3", valid_script(clause)), "unsat");
        // Take the side of the lemma that z3 keeps satisfiable with the input.
        bool taken = false;
        for (TLit l : clause) {
            std::vector<TLit> with = lits;
            with.push_back(l);
            if (la_test::run_oracle("z3", script(with, "QF_LIA")) != "sat") continue;
            la.tell_atom(tlit_atom(l));
            la.new_decision_level();
            ASSERT_TRUE(la.assume_literal(l));
            lits.push_back(l);
            taken = true;
            break;
        }
        ASSERT_TRUE(taken);
        ASSERT_TRUE(la.check(false));
    }
    ASSERT_EQ(layer->integrality_state, 3u) << "the internal search was expected to find the model";
    std::set<int32_t> one_sided;
    for (const auto &r : layer->single_eliminations) one_sided.insert(r.var);
    EXPECT_TRUE(one_sided.count(var_id(la, v))) << "w bounded from above only";
    EXPECT_TRUE(one_sided.count(var_id(la, p))) << "p bounded from below only";
    auto values = [&]() {
        std::vector<Number> out;
        for (const Term *t : vars) out.push_back(eval(la, t));
        return out;
    };
    la.build_abstract_model();
    la.build_model();
    const std::vector<Number> first = values();
    la.build_model();
    EXPECT_EQ(values(), first) << "a second model build changed the values";
    la.build_abstract_model();
    la.build_model();
    const std::vector<Number> again = values();
    std::string pinned;
    for (size_t i = 0; i < vars.size(); ++i) {
        EXPECT_TRUE(again[i].is_integer()) << vars[i]->get_symbol()->get_name();
        const mpz_class n = again[i].get_num();
        pinned += "(assert (= " + std::string(vars[i]->get_symbol()->get_name()) + " " +
                  (n < 0 ? "(- " + mpz_class(-n).get_str() + ")" : n.get_str()) + "))\n";
    }
    std::string judged = script(lits, "QF_LIA");
    judged.insert(judged.rfind("(check-sat)"), pinned);
    EXPECT_EQ(la_test::run_oracle("z3", judged), "sat") << judged;
}

// The internal search and the one-sided elimination write their steps to the
// adaptor's logger, under the integer layer's own section. With cuts from
// proofs always on (mode 1) the search also branches on a cut of the private
// model's defining constraints once the same cut has come up twice; in mode 2
// (lemmas only) it branches on variables alone. Both refute the boxed prism
// with conflicts that z3 judges unsat.
TEST_F(IntLayerFixture, SearchStepsAreLogged)
{
    for (int mode : {1, 2}) {
        cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
        cfg.theory.la.laz_cuts_from_proofs_mode = mode;
        vars.clear();
        ints(5);
        const Term *w = var("w", tm.get_int_type());
        std::ostringstream out;
        Logger log;
        configure_logger(log, 4, {}, out);
        LaSolverInterface la(cfg.theory.la, &tm);
        la.set_logger(&log);
        std::vector<const Term *> atoms = boxed_prism();
        atoms.push_back(tm.make_leq(tm.make_plus(w, vars[0]), num(10))); // w bounded from above only
        std::vector<TLit> lits;
        ASSERT_FALSE(run(la, atoms, lits)) << "mode " << mode;
        std::vector<TLit> conflict;
        la.get_conflict(conflict);
        EXPECT_EQ(la_test::run_oracle("z3", script(conflict, "QF_LIA")), "unsat") << script(conflict, "QF_LIA");
        const std::string text = out.str();
        for (const char *line : {"LAZ - internal BB: going left, constraint: ", "LAZ - internal BB: conflict left!\n",
                                 "LAZ - internal BB: final conflict!\n", "LAZ - internal BB: building BBFrame\n",
                                 "LAZ - internal BB: going right, constraint: ", "LAZ - internal BB: conflict right!\n",
                                 "LAZ - internal BB: backtracking\n",
                                 "redundant constraints because of var: ", "LAZ - internal BB: tot_redundant: ",
                                 "LAZ - adding simplified constraint: ", "LAZ - skipping redundant original constraint: "}) {
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        const bool cut_branch = text.find("LAZ - internal BB: branching on unsat proof: ") != std::string::npos;
        EXPECT_EQ(cut_branch, mode == 1) << "mode " << mode;
    }
}

// Under interpolation a cut is used only when one group knows every symbol of
// it: with x in group 0 and y in group 1, a cut over x alone (or y alone) is
// local, one over both is not; without a classifier every cut is.
TEST_F(IntLayerFixture, CutIsLocalOnlyInsideOneGroup)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    run(la, {tm.make_leq(x(), num(1)), tm.make_leq(y(), num(2))}, lits);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    Configuration conf;
    DpllSolver engine(conf.dpll, &tm);
    itp::AtomClassifier groups;
    groups.set_dpll(&engine);
    auto atom_var = [&](const Term *a) {
        int v = -1;
        engine.var_for_term(a, v);
        return v;
    };
    groups.add_atom(atom_var(tm.make_leq(x(), num(1))), 0);
    groups.add_atom(atom_var(tm.make_leq(y(), num(2))), 1);
    struct Row {
        long a, b;
        bool with_groups, local;
    };
    for (const Row &r :
         {Row{4, 0, true, true}, Row{0, 3, true, true}, Row{4, 6, true, false}, Row{4, 6, false, true}}) {
        s.cut = la::LinearCombination();
        if (r.a) s.cut.add_term(var_id(la, x()), Number(r.a));
        if (r.b) s.cut.add_term(var_id(la, y()), Number(r.b));
        s.cut.add_to_constant(Number(1));
        EXPECT_EQ(s.cut_is_local(r.with_groups ? &groups : nullptr), r.local) << r.a << "x + " << r.b << "y";
    }
}

// The atoms of an extended lemma that the mapper did not know are recorded,
// and once they are constraints, they may be defining without raising the
// threshold: of the four tight bounds of the vertex test, one marked so leaves
// alpha at 300.
TEST_F(IntLayerFixture, ExtendedLemmaAtomsDoNotRaiseTheThreshold)
{
    const std::vector<const Term *> atoms = vertex();
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    ASSERT_TRUE(run(la, atoms, lits));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->stat_extended_lemmas, 1u);
    // the cut's two atoms were new to the mapper
    std::vector<TLit> clause;
    ASSERT_TRUE(la.has_lemma());
    la.get_next_lemma(clause);
    ASSERT_EQ(clause.size(), 2u);
    // (numbered once the engine tells them)
    for (TLit l : clause) la.tell_atom(tlit_atom(l));
    layer->number_lemma_atoms();
    EXPECT_TRUE(layer->unnumbered_lemma_atoms.empty());
    la::LinearTermMapper &m = la.get_mapper();
    for (TLit l : clause) {
        for (bool neg : {false, true}) {
            const int32_t id = m.has_id(make_tlit(tlit_atom(l), neg));
            ASSERT_NE(id, 0);
            EXPECT_EQ(layer->extended_lemma_atoms.count(id), 1u) << lit_smt(l);
        }
    }
    EXPECT_EQ(layer->extended_lemma_atoms.size(), 4u);
    layer->register_cut_atom(atoms[0]); // known to the mapper: not recorded
    EXPECT_EQ(layer->extended_lemma_atoms.size(), 4u);
    EXPECT_TRUE(layer->unnumbered_lemma_atoms.empty());
    layer->extended_lemma_atoms.insert(m.has_id(make_tlit(atoms[0], false)));
    layer->find_defining_constraints();
    EXPECT_EQ(layer->defining_constraints.size(), 4u);
    EXPECT_EQ(layer->alpha, Number(300));
}

// A constraint that is not tight at the model enters no cut, so its
// coefficients do not raise the threshold: with 1000x - 999y <= 10^4 beside
// the vertex's four bounds alpha stays 400, and a cut with a coefficient of
// 500 over the same defining constraints is refused.
TEST_F(IntLayerFixture, OnlyDefiningConstraintsRaiseTheThreshold)
{
    std::vector<const Term *> atoms = vertex();
    atoms.push_back(tm.make_leq(sum({1000, -999}), num(10000)));
    LaSolverInterface la(cfg.theory.la, &tm);
    std::vector<TLit> lits;
    ASSERT_TRUE(run(la, atoms, lits));
    ASSERT_TRUE(layer);
    layer->find_defining_constraints();
    EXPECT_EQ(layer->defining_constraints.size(), 4u);
    EXPECT_EQ(layer->alpha, Number(400));
    layer->cut = la::LinearCombination();
    layer->cut.add_term(var_id(la, x()), Number(500));
    layer->cut.add_term(var_id(la, y()), Number(1));
    EXPECT_FALSE(layer->derive_cut());
}

// A slack stands for its defining sum in a lemma: the slack of 2x + 3y is
// the term 2x + 3y (judged equal by z3), a problem variable its own term.
TEST_F(IntLayerFixture, TermOfASlackIsItsDefiningSum)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    la.tell_atom(tm.make_leq(sum({2, 3}), num(7)));
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    const std::vector<int32_t> slacks = la.get_slacks().slacks();
    ASSERT_EQ(slacks.size(), 1u);
    const Term *t = s.term_of_var(slacks[0]);
    ASSERT_NE(t, nullptr);
    const Term *k = var("k", tm.get_int_type());
    EXPECT_EQ(equivalent(tm.make_equal(k, t), tm.make_equal(k, sum({2, 3}))), "unsat") << smt(t);
    EXPECT_EQ(s.term_of_var(var_id(la, x())), x());
}

// With equality elimination and no proofs, an asserted integer equation is
// represented in the private problem by the solution equations of the
// Diophantine solver, not by itself; the search's model still satisfies it.
TEST_F(IntLayerFixture, AssertedEquationsStayOutOfThePrivateProblem)
{
    cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
    ints(4); // a b c d
    LaSolverInterface la(cfg.theory.la, &tm);
    la.set_logger(logged());
    std::vector<TLit> lits;
    // a - 3b = 1, 2 <= 2c + 2d <= 5, 2c - 2d >= 1, 0 <= a <= 20: solved by
    // c = 1, d = 0 after branching
    const Term *eq = tm.make_equal(sum({1, -3}), num(1));
    const Term *cd = sum({0, 0, 2, 2});
    const std::vector<const Term *> atoms = {eq, tm.make_leq(num(2), cd), tm.make_leq(cd, num(5)),
                                             tm.make_leq(num(1), sum({0, 0, 2, -2})), tm.make_leq(num(0), vars[0]),
                                             tm.make_leq(vars[0], num(20))};
    ASSERT_TRUE(run(la, atoms, lits));
    // the equality's split comes first; the next check searches
    ASSERT_TRUE(la.has_lemma());
    std::vector<TLit> split;
    la.get_next_lemma(split);
    ASSERT_EQ(split.size(), 3u);
    // both halves true, as the engine must make them beside the true
    // equality: they bound the row the equation fixes and leave too
    std::vector<int32_t> halves;
    for (size_t i = 1; i < split.size(); ++i) {
        const TLit half = make_tlit(tlit_atom(split[i]), false);
        la.tell_atom(tlit_atom(half));
        ASSERT_TRUE(la.assume_literal(half));
        lits.push_back(half);
        halves.push_back(la.get_mapper().has_id(half));
        ASSERT_NE(halves.back(), 0);
    }
    ASSERT_TRUE(la.check(false));
    ASSERT_TRUE(layer);
    EXPECT_FALSE(la.has_lemma());
    EXPECT_GE(layer->stat_ibb_calls, 1u);
    ASSERT_EQ(layer->integrality_state, 3u);
    ASSERT_TRUE(layer->inner);
    const int32_t eq_id = la.get_mapper().has_id(make_tlit(eq, false));
    ASSERT_NE(eq_id, 0);
    for (int32_t id : layer->inner->ids) {
        EXPECT_NE(id, eq_id);
        for (int32_t h : halves) EXPECT_NE(id, h);
    }
    EXPECT_FALSE(layer->inner->solutions.empty());
    // logged as the constraint of its atom, a - 3b = 1
    std::map<int32_t, std::string> terms = {{var_id(la, vars[0]), "1"}, {var_id(la, vars[1]), "-3"}};
    std::string linear;
    for (const auto &[v, c] : terms) linear += (linear.empty() ? "" : " + ") + c + "*x" + std::to_string(v);
    const std::string line =
        "LAZ - original constraint " + std::to_string(eq_id) + ", (linear: " + linear + " = 1) redundant because EQ\n";
    EXPECT_NE(log_text.str().find(line), std::string::npos) << line << log_text.str();
    la.build_model();
    for (TLit l : lits) EXPECT_TRUE(holds(la, l)) << lit_smt(l);
}

// The constraint of an interface equality is kept by id until the adaptor
// gives the id back; a second record under the id replaces the first.
TEST_F(IntLayerFixture, InterfaceConstraintsAreKeptById)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    la::Constraint c;
    c.lc.add_term(var_id(la, x()), Number(1));
    c.bound = Number(3);
    s.add_constraint(41, c);
    c.bound = Number(5);
    s.add_constraint(41, c);
    EXPECT_EQ(s.tables.constraint_cache.size(), 1u);
    EXPECT_EQ(s.tables.get_constraint(41).bound, Number(5));
    s.remove_constraint(41);
    EXPECT_FALSE(s.tables.constraint_cache.contains(41));
}

// The atoms of a normal lemma are recorded as constraint ids, both
// polarities of both atoms, once the engine has told them (the mapper numbers
// an atom when it is told); giving an atom back forgets its two ids. The log
// shows the clause as two literals.
TEST_F(IntLayerFixture, NormalLemmaAtomsAreFourConstraintIds)
{
    const std::vector<const Term *> atoms = vertex();
    cfg.theory.la.laz_cuts_from_proofs_mode = 0;
    LaSolverInterface la(cfg.theory.la, &tm);
    la.set_logger(logged());
    std::vector<TLit> lits;
    ASSERT_TRUE(run(la, atoms, lits));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->stat_normal_lemmas, 1u);
    EXPECT_EQ(layer->stat_extended_lemmas, 0u);
    ASSERT_TRUE(la.has_lemma());
    std::vector<TLit> clause;
    la.get_next_lemma(clause);
    ASSERT_EQ(clause.size(), 2u);
    EXPECT_EQ(la_test::run_oracle("z3", valid_script(clause)), "unsat") << valid_script(clause);
    // new atoms: no ids yet
    EXPECT_TRUE(layer->bb_lemma_atoms.empty());
    EXPECT_EQ(layer->unnumbered_lemma_atoms.size(), 2u);
    for (TLit l : clause) la.tell_atom(tlit_atom(l));
    layer->number_lemma_atoms();
    EXPECT_TRUE(layer->unnumbered_lemma_atoms.empty());
    std::set<int32_t> ids;
    for (TLit l : clause)
        for (bool neg : {false, true}) ids.insert(la.get_mapper().has_id(make_tlit(tlit_atom(l), neg)));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(layer->bb_lemma_atoms.size(), 4u);
    for (int32_t id : ids) EXPECT_EQ(layer->bb_lemma_atoms.count(id), 1u) << id;
    EXPECT_TRUE(layer->extended_lemma_atoms.empty());
    const std::string text = log_text.str();
    EXPECT_NE(text.find("LAZ - building B&B clause from violated int var\n"), std::string::npos);
    EXPECT_NE(text.find("LAZ - found violated var: "), std::string::npos);
    EXPECT_NE(text.find("LAZ - B&B clause is: "), std::string::npos);
    // the last told atom goes back first
    la.retract_atom(tlit_atom(clause[1]));
    EXPECT_EQ(layer->bb_lemma_atoms.size(), 2u);
    for (bool neg : {false, true})
        EXPECT_EQ(layer->bb_lemma_atoms.count(la.get_mapper().has_id(make_tlit(tlit_atom(clause[0]), neg))), 1u);
}

// The lemma on a defining constraint is logged with its first literal, a
// negation, written "!" and the atom.
TEST_F(IntLayerFixture, ExtendedLemmaLogShowsTheNegatedLiteral)
{
    ints(2);
    std::ostringstream out;
    Logger log;
    configure_logger(log, 4, {}, out);
    LaSolverInterface la(cfg.theory.la, &tm);
    const Term *a = tm.make_leq(num(3), sum({1, 1}));
    la.tell_atom(a);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    s.set_logger(&log);
    la::LinearCombination f;
    f.add_term(var_id(la, x()), Number(1));
    f.add_term(var_id(la, y()), Number(1));
    f.add_to_constant(Number(-3));
    s.defining_constraints = {{la.get_mapper().has_id(make_tlit(a, false)), la::Solver::LOWER, f}};
    ASSERT_TRUE(s.make_extended_bb_lemma());
    const std::string text = out.str();
    EXPECT_NE(text.find("LAZ - building extended B&B clause from defining constraint\n"), std::string::npos);
    EXPECT_NE(text.find("LAZ - B&B clause is: !" + tm.term_to_string(a) + " | "), std::string::npos) << text;
}

// The next branch of the internal search: the candidate with the best record
// (the fewest non-integral variables after a branch on it, on average), else
// a random one; under proofs never a parameter of the Diophantine solution
// while a problem variable is a candidate.
TEST_F(IntLayerFixture, BranchVariableSelection)
{
    ints(3);
    LaSolverInterface la(cfg.theory.la, &tm);
    la.tell_atom(tm.make_leq(sum({1, 1, 1}), num(7)));
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    const int32_t first_fresh = la.get_mapper().next_var;
    // 2x + 3y = 1: solved over a fresh parameter
    la::LinearCombination eq;
    eq.add_term(var_id(la, x()), Number(2));
    eq.add_term(var_id(la, y()), Number(3));
    eq.add_to_constant(Number(-1));
    ASSERT_TRUE(s.dioph->add_equation(1, eq));
    ASSERT_TRUE(s.dioph->solve());
    int32_t f = 0;
    for (int32_t v = first_fresh; v < la.get_mapper().next_var && f == 0; ++v)
        if (s.dioph->is_fresh_var(v)) f = v;
    ASSERT_NE(f, 0);
    const int32_t vx = var_id(la, x()), vy = var_id(la, y());
    struct Row {
        const char *what;
        bool proofs;
        std::vector<int32_t> candidates;
        std::map<int32_t, std::pair<uint64_t, uint64_t>> stats;
        int32_t expected; // 0: any candidate that is no parameter
    };
    const std::vector<Row> rows = {
        {"no records, proofs: a problem variable", true, {f, vx}, {}, vx},
        {"no records, proofs, only a parameter", true, {f}, {}, f},
        {"records, proofs: the parameter's is passed over", true, {f, vx, vy}, {{f, {0, 4}}, {vy, {6, 2}}}, vy},
        {"records, no proofs: the best", false, {f, vx, vy}, {{f, {0, 4}}, {vy, {6, 2}}}, f},
        {"the larger score -(sum / count)", false, {vx, vy}, {{vx, {10, 2}}, {vy, {3, 1}}}, vy},
        {"a tie keeps the first", false, {vx, vy}, {{vx, {2, 1}}, {vy, {4, 2}}}, vx},
        {"no candidates", false, {}, {}, 0},
    };
    for (const Row &r : rows) {
        la.get_simplex().proofs_enabled = r.proofs;
        // several draws: the random pick must never fall on the parameter
        for (int k = 0; k < 8; ++k) {
            s.branch_candidates = r.candidates;
            s.branch_stats = r.stats;
            EXPECT_EQ(s.select_branch_var(), r.expected) << r.what;
        }
    }
    la.get_simplex().proofs_enabled = false;
}

// The layer's random choices follow the solver's seed: the same seed gives
// the same picks, another seed other picks, and the default seed the picks
// of a configuration left as it is.
TEST_F(IntLayerFixture, RandomChoicesFollowTheSolversSeed)
{
    ints(3);
    LaSolverInterface la(cfg.theory.la, &tm);
    la.tell_atom(tm.make_leq(sum({1, 1, 1}), num(7)));
    const std::vector<int32_t> candidates = {var_id(la, x()), var_id(la, y()), var_id(la, vars.at(2))};
    const int32_t saved_seed = cfg.random_seed;
    auto picks = [&](int32_t seed) {
        cfg.random_seed = seed;
        laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
        std::vector<int32_t> out;
        for (int k = 0; k < 24; ++k) {
            s.branch_candidates = candidates;
            out.push_back(s.select_branch_var());
        }
        return out;
    };
    const std::vector<int32_t> default_picks = picks(saved_seed);
    EXPECT_EQ(picks(5), picks(5));
    EXPECT_NE(picks(5), picks(6));
    EXPECT_NE(picks(5), default_picks);
    cfg.random_seed = saved_seed;
    EXPECT_EQ(default_picks, picks(Configuration().random_seed));
    cfg.random_seed = saved_seed;
}

namespace {

size_t occurrences(const std::string &text, const std::string &line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

} // namespace

// The cut at the vertex, step by step in the log: the four defining
// constraints, the bound factor, the refutation's size, the cut, the
// threshold, the lemma built from it, in that order. The constraints the
// refutation names have no common integer solution (z3), read as equations.
TEST_F(IntLayerFixture, CutLemmaStepsAreLoggedInOrder)
{
    const std::vector<const Term *> atoms = vertex();
    LaSolverInterface la(cfg.theory.la, &tm);
    la.set_logger(logged());
    std::vector<TLit> lits;
    ASSERT_TRUE(run(la, atoms, lits));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->stat_extended_lemmas, 1u);
    ASSERT_EQ(layer->defining_constraints.size(), 4u);
    const std::string text = log_text.str();
    std::ostringstream threshold;
    threshold << layer->cut_gcd * layer->alpha;
    const std::vector<std::string> steps = {
        "LAZ - non-integral solution found, determining constraints for B&B\n",
        "LAZ - found defining constraint: ",
        "LAZ - alpha = 400 (on 4 constraints)\n",
        "LAZ - defining constraints infeasible, conflict of size " + std::to_string(layer->cut_conflict.size()) + "\n",
        "LAZ - def_unsat_proof: ",
        "LAZ - threshold: " + threshold.str() + "\n",
        "LAZ - building B&B clause from unsat proof: ",
        "LAZ - B&B clause is: ",
    };
    size_t at = 0;
    for (const std::string &step : steps) {
        const size_t next = text.find(step, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        at = next + 1;
    }
    EXPECT_EQ(occurrences(text, "LAZ - found defining constraint: "), 4u);
    // the cut's two atoms, by their heads
    ASSERT_TRUE(la.has_lemma());
    std::vector<TLit> clause;
    la.get_next_lemma(clause);
    ASSERT_EQ(clause.size(), 2u);
    const std::string lemma_line = "LAZ - B&B clause is: " + term_head_to_string(tlit_atom(clause[0])) + " | " +
                                   term_head_to_string(tlit_atom(clause[1])) + "\n";
    EXPECT_NE(text.find(lemma_line, text.find("LAZ - building B&B clause from unsat proof: ")), std::string::npos)
        << lemma_line << text;
    EXPECT_EQ(text.find("LAZ - building B&B clause from violated int var"), std::string::npos);
    // the refuted equations
    ASSERT_FALSE(layer->cut_conflict.empty());
    std::vector<TLit> equations;
    for (int32_t id : layer->cut_conflict) {
        auto d = std::find_if(layer->defining_constraints.begin(), layer->defining_constraints.end(),
                              [&](const laz::IntSolver::Defining &c) { return c.id == id; });
        ASSERT_NE(d, layer->defining_constraints.end()) << id;
        const Term *lhs = nullptr;
        for (const auto &t : d->form.terms) {
            const Term *p = tm.make_times(num(t.coeff.get_num().get_si()), la.get_mapper().term_of_var(t.var));
            lhs = lhs ? tm.make_plus(lhs, p) : p;
        }
        ASSERT_NE(lhs, nullptr);
        const Number k = d->form.constant() ? -*d->form.constant() : Number(0);
        equations.push_back(make_tlit(tm.make_equal(lhs, num(k.get_num().get_si())), false));
    }
    EXPECT_EQ(la_test::run_oracle("z3", script(equations, "QF_LIA")), "unsat") << script(equations, "QF_LIA");
}

// Under proofs the internal search attaches a proof to every branch it
// refutes and, on each way back, the frame's proof to its parent's branch:
// one line per branch conflict and per backtrack, less the final one of each
// search (that proof is the result). The conflict is unsat (z3).
TEST_F(IntLayerFixture, InternalSearchAttachesProofsAsItGoes)
{
    cfg.proof_generation = true;
    cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
    ints(5);
    const Term *w = var("w", tm.get_int_type());
    LaSolverInterface la(cfg.theory.la, &tm);
    la.set_logger(logged());
    std::vector<const Term *> atoms = boxed_prism();
    atoms.push_back(tm.make_leq(tm.make_plus(w, vars[0]), num(10))); // unboxed: the search runs
    std::vector<TLit> lits;
    const bool sat = run(la, atoms, lits);
    cfg.proof_generation = false;
    ASSERT_FALSE(sat);
    ASSERT_TRUE(layer);
    ASSERT_GE(layer->stat_ibb_conflicts, 1u);
    std::vector<TLit> conflict;
    la.get_conflict(conflict);
    EXPECT_EQ(la_test::run_oracle("z3", script(conflict, "QF_LIA")), "unsat") << script(conflict, "QF_LIA");
    const std::string text = log_text.str();
    const size_t refuted = occurrences(text, "LAZ - internal BB: conflict left!\n") +
                           occurrences(text, "LAZ - internal BB: conflict right!\n");
    const size_t back = occurrences(text, "LAZ - internal BB: backtracking\n");
    const size_t finals = occurrences(text, "LAZ - internal BB: final conflict!\n");
    ASSERT_GE(finals, 1u);
    ASSERT_GE(refuted, 2u);
    EXPECT_EQ(occurrences(text, "LAZ - internal BB: attached proof to constraint: "), refuted + back - finals);
}

// The lemma request under interpolation: x - 2a = 0 and x - 2b = 1 (each as
// two bounds, only the lemmas at work) combine into the cut 2a - 2b + 1,
// over a and b. With x, a in one group and x, b in the other no group knows
// both, and the lemma splits one defining constraint (not A, or its row at
// the bound, or one step beyond); a group that knows a and b too, or no
// classifier, takes the cut itself. Every lemma is valid (z3).
TEST_F(IntLayerFixture, LemmaUnderInterpolationSplitsADefiningConstraintWhenTheCutIsNotLocal)
{
    cfg.theory.la.laz_equality_elimination = false;
    cfg.theory.la.laz_internal_branch_and_bound = false;
    ints(3); // x a b
    const Term *xa = sum({1, -2, 0}), *xb = sum({1, 0, -2});
    const std::vector<const Term *> atoms = {tm.make_leq(num(0), xa), tm.make_leq(xa, num(0)),
                                             tm.make_leq(num(1), xb), tm.make_leq(xb, num(1))};
    Configuration conf;
    DpllSolver engine(conf.dpll, &tm);
    auto atom_var = [&](const Term *t) {
        int v = -1;
        engine.var_for_term(t, v);
        return v;
    };
    struct Row {
        const char *what;
        bool classifier, a_and_b_known;
        size_t size; // 2: the cut, 3: the split of a defining constraint
    };
    for (const Row &r : {Row{"groups {x, a} and {x, b}", true, false, 3}, Row{"one group knows a and b", true, true, 2},
                         Row{"no classifier", false, false, 2}}) {
        LaSolverInterface la(cfg.theory.la, &tm);
        std::vector<TLit> lits;
        ASSERT_TRUE(run(la, atoms, lits)) << r.what;
        itp::AtomClassifier groups;
        groups.set_dpll(&engine);
        for (size_t i = 0; i < atoms.size(); ++i) groups.add_atom(atom_var(atoms[i]), i < 2 ? 0 : 1);
        if (r.a_and_b_known) groups.add_atom(atom_var(tm.make_leq(vars[1], vars[2])), 0);
        // a layer of its own: its first request tries the cut
        laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
        std::unordered_set<const Term *> lemma_atoms;
        ASSERT_TRUE(s.branch_and_bound(lemma_atoms, r.classifier ? &groups : nullptr)) << r.what;
        EXPECT_EQ(s.stat_extended_lemmas, 1u) << r.what;
        EXPECT_EQ(s.stat_normal_lemmas, 0u) << r.what;
        ASSERT_EQ(s.cut.terms.size(), 2u) << r.what << ": " << laz::to_string(s.cut);
        for (const auto &t : s.cut.terms) EXPECT_NE(t.var, var_id(la, x())) << r.what;
        EXPECT_EQ(s.cut_is_local(r.classifier ? &groups : nullptr), r.size == 2) << r.what;
        ASSERT_EQ(s.lemma.size(), r.size) << r.what;
        EXPECT_TRUE(s.lemma_is_extended) << r.what;
        const std::string negated = negated_clause(s.lemma);
        EXPECT_EQ(la_test::run_oracle("z3", negated), "unsat") << r.what << "\n" << negated;
        if (r.size == 3) {
            // the first literal negates one of the asserted atoms
            const Term *first = s.lemma[0];
            ASSERT_EQ(first->get_symbol(), tm.get_not_symbol()) << r.what;
            EXPECT_NE(std::find(atoms.begin(), atoms.end(), first->get_arg(0)), atoms.end()) << r.what;
        }
    }
}

// Two cases where the cut and the split keep to integral terms. A cut with a
// fractional coefficient is refused whatever the threshold: divided by the
// gcd of its numerators it would still not be integral, and a split of a
// term that is not integral at an integer excludes integer points. The split
// of x + y <= 5/2, defining at x + y = 2, is made on its integral form
// x + y <= 2 (its own bound would give x + y = 5/2 or x + y <= 3/2, which
// x + y = 2 violates): z3 finds it valid.
TEST_F(IntLayerFixture, CutsAndSplitsStayIntegral)
{
    ints(2);
    LaSolverInterface la(cfg.theory.la, &tm);
    const Term *a = tm.make_leq(sum({1, 1}), num(5, 2));
    la.tell_atom(a);
    laz::IntSolver s(cfg.theory.la, &tm, &la.get_simplex(), &la.get_mapper(), &la.get_slacks());
    s.cut.add_term(var_id(la, x()), Number(3, 2));
    s.cut.add_term(var_id(la, y()), Number(3));
    s.cut.add_to_constant(Number(1));
    s.alpha = Number(1000);
    EXPECT_FALSE(s.derive_cut());
    la::LinearCombination form;
    form.add_term(var_id(la, x()), Number(1));
    form.add_term(var_id(la, y()), Number(1));
    form.add_to_constant(Number(-2));
    const int32_t id = la.get_mapper().has_id(make_tlit(a, false));
    ASSERT_NE(id, 0);
    s.defining_constraints = {{id, la::Solver::UPPER, form}};
    ASSERT_TRUE(s.make_extended_bb_lemma());
    ASSERT_EQ(s.lemma.size(), 3u);
    // (the atom's bound is a real numeral)
    const std::string negated = negated_clause(s.lemma, "QF_LIRA");
    EXPECT_EQ(la_test::run_oracle("z3", negated), "unsat") << negated;
    EXPECT_EQ(equivalent(s.lemma[1], tm.make_equal(sum({1, 1}), num(2))), "unsat");
    EXPECT_EQ(equivalent(s.lemma[2], tm.make_leq(sum({1, 1}), num(1))), "unsat");
}
