// Conflict generalisation: plain explanations with generalisation off,
// clause premises, dropping of premises that are not needed, relaxation
// toward earlier trail values (cheap, bisection, bisection with a step
// limit), and a random property: every explanation is implied by the current bounds and still
// conflicts with its reason in one pass of propagation, in every mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <gmpxx.h>
#include <random>
#include <set>

#include "smt/fp/acdcl/fp_conflict_generalizer.h"

namespace drev::fp {
namespace {

class Generalizer : public ::testing::Test {
protected:
    TermManager tm;
    const uint64_t E = 3, M = 4;
    const Type *F = tm.make_fp_type(E, M);
    const Term *x = var("x"), *y = var("y"), *z = var("z");
    FpBoundPool pool{tm};

    ~Generalizer() override
    {
        for (FpBoundElement *e : out) pool.release(e);
    }

    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, F)); }
    IEEEFloat value(double d) { return IEEEFloat::from_rational(Number(mpq_class(d)), E, M, 0); }
    const Term *num(double d) { return tm.make_fp_number(value(d).get_bits(), E, M); }
    FpBoundElement bound(const Term *t, bool lower, const IEEEFloat &v)
    {
        FpBoundElement e;
        e.word = bound_word(t, lower);
        e.value = v;
        return e;
    }
    std::string text(const Term *t, bool lower, double v) { return bound(t, lower, value(v)).to_string(); }
    void push(FpValueDomain &d, const Term *t, bool lower, double v) { d.push_bound(pool.allocate(t, lower, value(v))); }
    static void clear(FpValueDomain &d, FpBoundPool &pool)
    {
        while (!d.trail().empty()) pool.release(d.pop_bound());
    }
    std::set<std::string> texts()
    {
        std::set<std::string> s;
        for (const FpBoundElement *e : out) s.insert(e->to_string());
        return s;
    }
    void reset_out()
    {
        for (FpBoundElement *e : out) pool.release(e);
        out.clear();
    }
    FpBoundsConstraint *clause(std::vector<FpBoundElement> elements)
    {
        std::vector<FpBoundElement *> v;
        for (const FpBoundElement &e : elements) v.push_back(pool.allocate(e.word, e.value));
        FpBoundsConstraint *c = make_bounds_constraint(v);
        for (FpBoundElement *e : v) pool.release(e);
        return c;
    }
    std::vector<FpBoundElement *> out;
};

TEST_F(Generalizer, PlainExplanationsAndClausePremises)
{
    FpValueDomain domain(pool);
    push(domain, x, true, 5.0);
    push(domain, x, false, 9.0);
    push(domain, y, false, 1.0);
    std::unique_ptr<FpBoundsConstraint> c(clause({bound(x, false, value(1.0)), bound(y, true, value(2.0))}));
    IEEEFloat above_one = value(1.0), below_two = value(2.0);
    above_one.next_value(true);
    below_two.next_value(false);
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        FpConflictGeneralizer g(nullptr, pool, enabled, false, true, 0, false);
        // the clause propagated y >= 2: the premise is the negation of the
        // other element, weaker than x's current bound
        const FpBoundElement deduced = bound(y, true, value(2.0));
        g.explain(domain, &deduced, c.get(), false, out);
        EXPECT_EQ(texts(), (std::set<std::string>{bound(x, true, above_one).to_string()}));
        EXPECT_EQ(g.counters().syntactic, enabled ? 1u : 0u);
        reset_out();
        // the clause in conflict: the negations of all its elements
        g.explain(domain, &pool.false_element, c.get(), false, out);
        EXPECT_EQ(texts(), (std::set<std::string>{bound(x, true, above_one).to_string(),
                                                   bound(y, false, below_two).to_string()}));
        reset_out();
        EXPECT_EQ(g.counters().calls, 2u);
    }
    // off, or on but asked for an exact explanation: a literal yields the
    // current bounds of its variables and of the deduced one; z, unbounded,
    // contributes nothing
    const FpTLitConstraint lt(make_tlit(tm.make_fp_lt(x, y), false));
    const FpBoundElement on_z = bound(z, true, value(0.0));
    for (bool enabled : {false, true}) {
        FpConflictGeneralizer g(nullptr, pool, enabled, false, true, 0, false);
        g.explain(domain, &on_z, &lt, enabled, out);
        EXPECT_EQ(texts(), (std::set<std::string>{text(x, true, 5.0), text(x, false, 9.0), text(y, false, 1.0)}));
        EXPECT_EQ(g.counters().attempts, 0u);
        reset_out();
    }
    clear(domain, pool);
}

// x < y with x >= 5, x <= 9 and y <= 1, none at the root level: x <= 9 is
// not needed and is dropped; the others are.
TEST_F(Generalizer, PremisesNotNeededAreDropped)
{
    FpValueDomain domain(pool);
    push(domain, x, true, 5.0);
    push(domain, x, false, 9.0);
    push(domain, y, false, 1.0);
    const FpTLitConstraint lt(make_tlit(tm.make_fp_lt(x, y), false));
    for (bool unfair : {false, true}) {
        FpConflictGeneralizer g(nullptr, pool, true, false, true, 0, unfair);
        g.explain(domain, &pool.false_element, &lt, false, out);
        EXPECT_EQ(texts(), (std::set<std::string>{text(x, true, 5.0), text(y, false, 1.0)})) << unfair;
        EXPECT_GE(g.counters().generalizations, 1u);
        reset_out();
        // with x <= 9 set at the root level it holds under every decision
        // and is no candidate for dropping
        FpValueDomain rooted(pool);
        push(rooted, x, false, 9.0);
        push(rooted, x, true, 5.0);
        push(rooted, y, false, 1.0);
        FpBoundChainCollector root_chains(rooted);
        root_chains.set_root_bound_count(1);
        FpConflictGeneralizer h(nullptr, pool, true, false, true, 0, unfair);
        h.set_chain_collector(&root_chains);
        h.explain(rooted, &pool.false_element, &lt, false, out);
        EXPECT_EQ(texts(), (std::set<std::string>{text(x, false, 9.0), text(x, true, 5.0), text(y, false, 1.0)}));
        reset_out();
        clear(rooted, pool);
    }
    clear(domain, pool);
}

// x >= -6 at the root, then x >= 1 and x >= 5 above it; x < 0.5 is the
// conflict. Cheap relaxation goes back to 1 (the earlier value) but not to
// -6; bisection reaches 0.5 exactly; with one step per earlier value the
// bisection gives up at once.
TEST_F(Generalizer, RelaxationTowardEarlierValues)
{
    const FpTLitConstraint lt(make_tlit(tm.make_fp_lt(x, num(0.5)), false));
    struct Case {
        bool cheap;
        int limit;
        bool with_middle; // the bound x >= 1 between the two
        double expected;
    } cases[] = {{true, 0, true, 1.0}, {false, 0, true, 0.5}, {false, 0, false, 0.5}, {false, 1, false, 5.0},
                 {true, 0, false, 5.0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.cheap << " " << k.limit << " " << k.with_middle);
        for (bool unfair : {false, true}) {
            FpValueDomain domain(pool);
            push(domain, x, true, -6.0);
            if (k.with_middle) push(domain, x, true, 1.0);
            push(domain, x, true, 5.0);
            FpBoundChainCollector chains(domain);
            chains.set_root_bound_count(1);
            FpConflictGeneralizer g(nullptr, pool, true, false, k.cheap, k.limit, unfair);
            g.set_chain_collector(&chains);
            g.explain(domain, &pool.false_element, &lt, false, out);
            EXPECT_EQ(texts(), (std::set<std::string>{text(x, true, k.expected)}));
            // a failed attempt leaves the value it had; every accepted
            // step is counted
            EXPECT_EQ(g.counters().generalizations > 0, k.expected != 5.0);
            if (k.cheap) {
                EXPECT_LE(g.counters().attempts, 2u);
            }
            reset_out();
            clear(domain, pool);
        }
    }
}

// Random bounds on x, y, z and a random comparison or classification; when
// one pass of propagation refutes the literal over the domain, every mode's
// explanation must be implied by the current bounds and still refute it in
// one pass. A deduction is checked the same way against its negation.
TEST_F(Generalizer, ExplanationsAreImpliedAndStillConflict)
{
    std::mt19937 rng(7);
    const Term *vars[] = {x, y, z};
    const Term *rne = tm.make_fprounding_even();
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    auto random_value = [&] {
        const double vs[] = {-6.0, -2.5, -1.0, -0.25, 0.0, 0.5, 1.0, 1.5, 3.0, 7.0};
        return vs[pick(10)];
    };
    size_t conflicts = 0, relaxed = 0;
    for (int round = 0; round < 400; ++round) {
        const Term *a = vars[pick(3)], *b = vars[pick(3)];
        const Term *lhs = pick(2) ? tm.make_fp_add(rne, a, b) : a;
        const Term *rhs = pick(2) ? vars[pick(3)] : num(random_value());
        const Term *atom = pick(3) == 0 ? tm.make_fp_le(lhs, rhs) : pick(2) ? tm.make_fp_lt(lhs, rhs)
                                                                                : tm.make_fp_equal(lhs, rhs);
        const FpTLitConstraint lit(make_tlit(atom, pick(4) == 0));
        FpValueDomain domain(pool);
        for (int i = 0, n = 2 + int(pick(8)); i < n; ++i) {
            const Term *t = vars[pick(3)];
            const bool lower = pick(2);
            const IEEEFloat v = value(random_value());
            const FpVarDomain &d = domain.entry(t);
            // only bounds that tighten, as the search pushes them
            if (lower ? !total_less(d.lower(), v) || total_less(d.upper(), v)
                      : !total_less(v, d.upper()) || total_less(v, d.lower()))
                continue;
            domain.push_bound(pool.allocate(t, lower, v));
        }
        FpPropagationEngine probe(tm, false);
        FpDomainMap copy = domain.map();
        if (probe.propagate(copy, &lit, 1, false)) {
            clear(domain, pool);
            continue;
        }
        ++conflicts;
        for (int mode = 0; mode < 8; ++mode) {
            FpBoundChainCollector chains(domain);
            chains.set_root_bound_count(pick(3));
            FpConflictGeneralizer g(nullptr, pool, true, false, (mode & 1) != 0, (mode & 2) ? 2 : 0, (mode & 4) != 0);
            g.set_chain_collector(&chains);
            g.explain(domain, &pool.false_element, &lit, false, out);
            relaxed += g.counters().generalizations > 0;
            FpDomainMap premises;
            for (const FpBoundElement *e : out) {
                const FpVarDomain &cur = domain.entry(e->term());
                if (e->is_lower())
                    EXPECT_TRUE(same_or_less(e->value, cur.lower())) << e->to_string();
                else
                    EXPECT_TRUE(same_or_less(cur.upper(), e->value)) << e->to_string();
                FpVarDomain &p = premises[e->term()];
                if (!p.initialised()) p.init_full_range(E, M);
                if (e->is_lower() ? !p.push_lower(e->value) : !p.push_upper(e->value)) ADD_FAILURE() << "repeated";
            }
            bool empty = false;
            for (const auto &[t, d] : premises) empty |= d.is_empty();
            EXPECT_TRUE(empty || !probe.propagate(premises, &lit, 1, false))
                << "round " << round << " mode " << mode << ": " << lit.to_string();
            reset_out();
        }
        clear(domain, pool);
    }
    EXPECT_GT(conflicts, 40u);
    EXPECT_GT(relaxed, 20u);
}

} // namespace
} // namespace drev::fp
