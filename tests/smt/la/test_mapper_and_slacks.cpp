// The linear term mapper and the slack manager over real terms.
#include <gtest/gtest.h>

#include <sstream>

#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"

using namespace drev;
using namespace drev::la;

namespace {
struct Fixture : ::testing::Test {
    TermManager tm;
    const Term *var(const char *name, const Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    const Term *num(long n, long d = 1) { return tm.make_number(Number(n, d)); }
    std::string text(const Constraint &c)
    {
        std::ostringstream os;
        os << c;
        return os.str();
    }
};
} // namespace

TEST_F(Fixture, LinearizeTable)
{
    LinearTermMapper m(&tm);
    const Term *x = var("x", tm.get_int_type());
    const Term *r = var("r", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    EXPECT_EQ(m.var_of_term(x, false), 1);
    struct Case {
        const Term *atom;
        bool negated;
        const char *text;
    } cases[] = {
        {tm.make_leq(x, num(5, 2)), false, "1*x1 <= 2"},
        {tm.make_leq(x, num(3)), true, "1*x1 >= 4"},
        {tm.make_leq(x, num(5, 2)), true, "1*x1 >= 3"},
        {tm.make_leq(r, num(3)), true, "1*x2 > 3"},
        {tm.make_leq(tm.make_times(num(2), r), tm.make_times(r, num(3))), false, "-1*x2 <= 0"},
        {tm.make_leq(tm.make_plus(r, num(1)), r), false, " <= -1"},
        {tm.make_equal(r, y), true, "!(1*x2 + -1*x3 = 0)"},
    };
    for (auto &c : cases) EXPECT_EQ(text(m.linearize(c.atom, c.negated)), c.text);
    Constraint cancel = m.linearize(tm.make_leq(tm.make_plus(r, num(1)), r), false);
    EXPECT_TRUE(cancel.is_trivially_false());
    // creation order follows the worklist: y2 before x2
    LinearTermMapper m2(&tm);
    const Term *a = var("a", tm.get_real_type());
    const Term *b = var("b", tm.get_real_type());
    Constraint c = m2.linearize(tm.make_leq(tm.make_plus(a, tm.make_times(num(2), b)), num(7)), false);
    EXPECT_EQ(text(c), "2*x1 + 1*x2 <= 7");
    EXPECT_EQ(m2.term_of_var(1), b);
    // non-linear products get one variable
    Constraint nl = m2.linearize(tm.make_equal(tm.make_times(a, b), num(1)), false);
    EXPECT_EQ(m2.nonlinear_vars, std::vector<int32_t>{3});
    EXPECT_EQ(text(nl), "1*x3 = 1");
    // errors
    const Term *p = var("p", tm.get_bool_type());
    auto message = [&](const Term *atom) {
        try {
            m2.linearize(atom, false);
        } catch (const LinearTermMapper::error &e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message(tm.make_and(p, p)).rfind("unsupported symbol: ", 0), 0u);
    const Term *bv = var("bv", tm.make_bv_type(8));
    EXPECT_EQ(message(tm.make_equal(bv, bv)).rfind("unknown term type: ", 0), 0u);
}

// The constraint of an atom's other polarity made from the first one's (an
// atom not split is told in both) must be the one linearize makes: over
// integers the bounds are rounded (x <= 5/2 is x <= 2, its negation x >= 3),
// over the reals or with one real term they are kept with the strict kind,
// and an equality flips to a disequality. Each atom is taken from either
// polarity, and register_literal must hand over the same as well.
TEST_F(Fixture, OppositeOfALiteralIsItsOtherLinearization)
{
    LinearTermMapper m(&tm);
    const Term *x = var("x", tm.get_int_type());
    const Term *z = var("z", tm.get_int_type());
    const Term *r = var("r", tm.get_real_type());
    const Term *atoms[] = {
        tm.make_leq(x, num(5, 2)),
        tm.make_leq(x, num(-7, 3)),
        tm.make_leq(x, num(3)),
        tm.make_leq(num(4), tm.make_plus(x, tm.make_times(num(-1), z))),
        tm.make_leq(tm.make_plus(x, tm.make_times(num(-1), z)), num(-2)),
        tm.make_leq(tm.make_times(num(3), x), tm.make_plus(z, num(1, 2))),
        tm.make_leq(r, num(3)),
        tm.make_leq(tm.make_plus(x, r), num(7, 2)),
        tm.make_leq(num(1), tm.make_plus(z, tm.make_times(num(-1), r))),
        tm.make_equal(x, tm.make_plus(z, num(2))),
        tm.make_equal(r, num(1, 3)),
        tm.make_equal(tm.make_times(num(2), x), num(3)),
    };
    for (const Term *atom : atoms)
        for (bool negated : {false, true}) {
            const Constraint c = m.linearize(atom, negated);
            const Constraint want = m.linearize(atom, !negated);
            const Constraint got = m.opposite(c);
            EXPECT_EQ(text(got), text(want)) << tm.term_to_string(atom) << (negated ? " negated" : "");
            EXPECT_EQ(got.negated, want.negated);
            EXPECT_EQ(got.integral, want.integral);
            EXPECT_EQ(got.atom, atom);
            Constraint registered;
            m.register_literal(atom, !negated, &registered, false, &c);
            EXPECT_EQ(text(registered), text(want)) << tm.term_to_string(atom);
        }
}

TEST_F(Fixture, RegisterUnmapAndIds)
{
    LinearTermMapper m(&tm);
    const Term *x = var("x", tm.get_real_type());
    const Term *atom = tm.make_leq(x, num(1));
    const int32_t id = m.register_literal(atom, false, nullptr, true);
    EXPECT_EQ(m.register_literal(atom, false, nullptr, true), id);
    const int32_t nid = m.register_literal(atom, true, nullptr, true);
    EXPECT_NE(nid, id);
    EXPECT_EQ(m.has_id(make_tlit(atom, true)), nid);
    EXPECT_EQ(m.term_of_constraint(nid), make_tlit(atom, true));
    m.unmap_term(atom);
    EXPECT_EQ(m.has_id(make_tlit(atom, false)), 0);
    EXPECT_EQ(m.register_literal(atom, false, nullptr, true), id);
    Constraint out;
    const int32_t before = m.next_var;
    EXPECT_FALSE(m.linearize_if_known(tm.make_leq(var("fresh", tm.get_real_type()), num(0)), out));
    EXPECT_EQ(m.next_var, before);
    EXPECT_EQ(LinearTermMapper::negate_kind(0), 4);
    EXPECT_EQ(LinearTermMapper::mirror_kind(1), 4);
    EXPECT_EQ(LinearTermMapper::mirror_kind(9), 2);
}

TEST_F(Fixture, SlackSharingAndBounds)
{
    LinearTermMapper m(&tm);
    SlackManager slacks(&m);
    Solver core(false, 0);
    const Term *x = var("x", tm.get_real_type());
    const Term *y = var("y", tm.get_real_type());
    const Term *xy = tm.make_plus(x, y);
    Constraint c1 = m.linearize(tm.make_leq(xy, num(3)), false);
    Constraint c2 = m.linearize(tm.make_leq(xy, num(1)), true); // x + y > 1
    Constraint c3 = m.linearize(tm.make_leq(tm.make_plus(tm.make_times(num(-1), x), tm.make_times(num(-1), y)),
                                            num(2)),
                                false);
    Constraint c4 = m.linearize(tm.make_leq(tm.make_times(num(-1), x), num(4)), false);
    EXPECT_TRUE(slacks.add_constraint(core, 1, c1));
    EXPECT_TRUE(slacks.add_constraint(core, 2, c2));
    EXPECT_TRUE(slacks.add_constraint(core, 3, c3));
    EXPECT_TRUE(slacks.add_constraint(core, 4, c4));
    EXPECT_FALSE(slacks.add_constraint(core, 4, c4));
    const int32_t s = 3;
    EXPECT_EQ(slacks.slacks(), std::vector<int32_t>{s});
    EXPECT_EQ(slacks.row_of(s), -1);
    EXPECT_EQ(core.record(1)->var, s);
    EXPECT_EQ(core.record(1)->kind(), Solver::UPPER);
    EXPECT_EQ(core.record(2)->bound.to_string(), "<1,1>");
    EXPECT_EQ(core.record(3)->kind(), Solver::LOWER); // -x-y <= 2 is s >= -2
    EXPECT_EQ(core.record(3)->bound.to_string(), "<-2,0>");
    EXPECT_EQ(core.record(4)->var, m.var_of_term(x, true));                // -x <= 4 is x >= -4
    EXPECT_EQ(core.record(4)->bound.to_string(), "<-4,0>");
    // releases in reverse order: the slack goes with the constraint that made it
    for (int id : {4, 3, 2}) slacks.release(&core, id);
    EXPECT_EQ(slacks.slacks(), std::vector<int32_t>{s});
    slacks.release(&core, 1);
    EXPECT_TRUE(slacks.slacks().empty());
    EXPECT_EQ(m.next_var, s);
    EXPECT_EQ(slacks.next_row_id, -1);
}

// The variables of the constraints told, kept sorted: a variable trimmed
// away is listed again when a later constraint names it.
TEST_F(Fixture, VariablesOfConstraintsComeBackAfterATrim)
{
    LinearTermMapper m(&tm);
    m.next_var = 20;
    SlackManager slacks(&m);
    struct Step {
        std::vector<int32_t> vars; // of a new constraint; empty: trim from `from`
        int32_t from;
        std::vector<int32_t> listed;
    };
    const std::vector<Step> steps = {
        {{5, 9}, 0, {5, 9}},
        {{}, 9, {5}},
        {{9, 12}, 0, {5, 9, 12}},
        {{7, 9}, 0, {5, 7, 9, 12}},
        {{}, 6, {5}},
        {{3, 12}, 0, {3, 5, 12}},
        {{7}, 0, {3, 5, 7, 12}},
    };
    int32_t id = 1;
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step &st = steps[k];
        if (st.vars.empty()) {
            slacks.trim_variables(st.from);
        } else {
            Constraint c;
            c.kind = 1;
            for (int32_t v : st.vars) c.lc.add_term(v, Number(2));
            slacks.slack_for(id++, c);
        }
        EXPECT_EQ(slacks.get_variables(), st.listed) << k;
    }
}

TEST_F(Fixture, IntegerStrictBoundsAndProofMode)
{
    LinearTermMapper m(&tm);
    SlackManager slacks(&m);
    Solver core(true, 0);
    slacks.set_proof_mode(true);
    const Term *x = var("x", tm.get_int_type());
    const Term *y = var("y", tm.get_int_type());
    Constraint lt;
    lt.atom = tm.make_leq(x, y);
    lt.kind = 0;
    lt.lc.add_term(m.var_of_term(x, false), Number(1));
    lt.lc.add_term(m.var_of_term(y, false), Number(1));
    lt.bound = Number(3);
    EXPECT_TRUE(slacks.add_constraint(core, 1, lt, true));
    EXPECT_EQ(core.record(1)->bound.to_string(), "<2,0>");
    EXPECT_TRUE(slacks.add_constraint(core, 2, lt, false));
    EXPECT_EQ(core.record(2)->bound.to_string(), "<3,-1>");
    // proof mode: a unit equality over the integers gets its own slack
    // the equality (kind 2) or disequality (3) of c * v and b
    auto unit = [&](const Term *v, int kind, long c, long b) {
        Constraint u;
        u.atom = tm.make_equal(v, num(c * b));
        u.kind = kind;
        u.lc.add_term(m.var_of_term(v, false), Number(c));
        u.bound = Number(b);
        return u;
    };
    EXPECT_TRUE(slacks.add_constraint(core, 3, unit(x, 2, 1, 3), true));
    EXPECT_EQ(slacks.slacks().size(), 2u);
    // over the rationals a unit equality and a unit disequality bound the
    // variable itself, as without proofs, and a disequality over a negated
    // sum takes the sum's slack
    const Term *r = var("r", tm.get_real_type()), *q = var("q", tm.get_real_type());
    EXPECT_TRUE(slacks.add_constraint(core, 4, unit(r, 2, 1, 3), false));
    EXPECT_EQ(core.record(4)->var, m.var_of_term(r, false));
    EXPECT_TRUE(slacks.add_constraint(core, 5, unit(q, 3, -1, 2), false));
    EXPECT_EQ(core.record(5)->var, m.var_of_term(q, false));
    Constraint rsum;
    rsum.atom = tm.make_leq(tm.make_plus(r, q), num(1));
    rsum.kind = 1;
    rsum.lc.add_term(m.var_of_term(r, false), Number(1));
    rsum.lc.add_term(m.var_of_term(q, false), Number(1));
    rsum.bound = Number(1);
    EXPECT_TRUE(slacks.add_constraint(core, 6, rsum, false));
    Constraint rneg = rsum;
    rneg.kind = 3;
    rneg.lc = LinearCombination();
    rneg.lc.add_term(m.var_of_term(r, false), Number(-1));
    rneg.lc.add_term(m.var_of_term(q, false), Number(-1));
    EXPECT_TRUE(slacks.add_constraint(core, 7, rneg, false));
    EXPECT_EQ(core.record(7)->var, core.record(6)->var);
    EXPECT_EQ(slacks.slacks().size(), 3u);
}
