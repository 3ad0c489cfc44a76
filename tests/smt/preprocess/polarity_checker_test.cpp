// The polarity checker records each Boolean subterm's polarity and undoes
// exactly what a level added.
#include <gtest/gtest.h>

#include "preprocess_test_util.h"
#include "smt/preprocess/polarity_checker.h"

using namespace drev;
using preprocess_test::Fixture;

namespace {

struct PolarityFixture : ::testing::Test {
    Fixture fx;
    TermManager &tm = fx.tm;
    PolarityChecker pc{&fx.tm};
    const Term *a = fx.boolean("a");
    const Term *b = fx.boolean("b");
};

TEST_F(PolarityFixture, StructureOfOneFormula)
{
    struct Case {
        const char *name;
        const Term *formula;
        std::vector<std::pair<const Term *, int>> expected;
    };
    const Term *not_b = tm.make_not(b);
    const Term *conj = tm.make_and(a, not_b);
    const Term *equiv = tm.make_iff(a, b);
    std::vector<Case> cases = {
        {"a and not b", conj, {{a, 2}, {b, 1}, {not_b, 2}, {conj, 2}}},
        {"a <=> b", equiv, {{a, 3}, {b, 3}, {equiv, 2}}},
    };
    for (const Case &c : cases) {
        PolarityChecker p(&tm);
        p.add_formula(c.formula);
        for (auto [t, pol] : c.expected) {
            EXPECT_EQ(p.get_polarity(t), pol) << c.name << ": " << term_to_string(t);
        }
    }
    // not not a, built without the simplifier folding it away.
    tm.set_simplification_enabled(false);
    const Term *nna = tm.make_not(tm.make_not(a));
    tm.set_simplification_enabled(true);
    PolarityChecker p(&tm);
    p.add_formula(nna);
    EXPECT_EQ(p.get_polarity(a), 2);
    EXPECT_EQ(p.get_polarity(nna->get_arg(0)), 1);
}

TEST_F(PolarityFixture, PopRestoresThePolaritiesOfThePush)
{
    pc.add_formula(a);
    pc.push();
    pc.add_formula(tm.make_not(a));
    EXPECT_EQ(pc.get_polarity(a), 3);
    pc.pop();
    EXPECT_EQ(pc.get_polarity(a), 2);
    EXPECT_EQ(pc.get_polarity(tm.make_not(a)), 0);
    // Without a push, pop undoes everything.
    pc.pop();
    EXPECT_EQ(pc.get_polarity(a), 0);
}

TEST_F(PolarityFixture, LiteralsMergeAndRepeatsChangeNothing)
{
    const Term *e = tm.make_equal(fx.num(1), fx.var("n", tm.get_int_type()));
    pc.add_literal(e, false);
    pc.add_literal(e, true);
    EXPECT_EQ(pc.get_polarity(e), 3);
    pc.add_formula(tm.make_or(a, b));
    pc.push();
    pc.add_formula(tm.make_or(a, b));
    pc.pop(); // the repeat left nothing to undo at this level
    EXPECT_EQ(pc.get_polarity(a), 2);
    EXPECT_EQ(pc.get_polarity(e), 3);
}

// A lemma's or an assumption's sign joins only an atom that some formula
// holds: one of no formula stays unrecorded (taken for an atom the formulas
// hold positively, a lemma-only array equality lost its extensionality
// lemma), and the merge is undone by the pop of its level.
TEST_F(PolarityFixture, SignsOfLemmasJoinRecordedAtomsOnly)
{
    const Term *e = tm.make_equal(fx.num(1), fx.var("m", tm.get_int_type()));
    pc.add_formula(a);
    pc.push();
    pc.add_literal_if_recorded(a, true);
    pc.add_literal_if_recorded(e, false);
    EXPECT_EQ(pc.get_polarity(a), 3);
    EXPECT_EQ(pc.get_polarity(e), 0);
    pc.pop();
    EXPECT_EQ(pc.get_polarity(a), 2);
}

TEST_F(PolarityFixture, NonBooleanTermsAreRefused)
{
    EXPECT_EQ(pc.get_polarity(fx.boolean("never_added")), 0);
    try {
        pc.get_polarity(fx.var("r", tm.get_real_type()));
        FAIL() << "no error for a Real term";
    } catch (const PolarityChecker::error &e) {
        EXPECT_EQ(e.message(), "polarity information is meaningful only for terms of type Bool");
    }
}


// Random shared formulas against a walk of every path (no pruning, no
// sharing): the polarity of a term is the set of signs it is reached with.
// Levels are checked against a checker rebuilt from the formulas still open.
TEST_F(PolarityFixture, SharedFormulasMatchAWalkOfEveryPath)
{
    std::mt19937 rng(7);
    std::vector<const Term *> atoms;
    for (int i = 0; i < 4; ++i) atoms.push_back(fx.boolean("p" + std::to_string(i)));
    auto reference = [&](const std::vector<const Term *> &formulas, const Term *t) {
        int signs = 0;
        std::vector<std::pair<const Term *, int>> work;
        for (const Term *f : formulas) work.push_back({f, 2});
        while (!work.empty()) {
            auto [u, p] = work.back();
            work.pop_back();
            if (u == t) signs |= p;
            const Symbol *s = u->get_symbol();
            if (s == tm.get_and_symbol() || s == tm.get_or_symbol()) {
                work.push_back({u->get_arg(0), p});
                work.push_back({u->get_arg(1), p});
            } else if (s == tm.get_not_symbol()) {
                work.push_back({u->get_arg(0), p == 3 ? 3 : 3 - p});
            } else if (s == tm.get_iff_symbol()) {
                work.push_back({u->get_arg(0), 3});
                work.push_back({u->get_arg(1), 3});
            }
        }
        return signs;
    };
    for (int round = 0; round < 40; ++round) {
        // a DAG: each node picks its arguments among the nodes made before it
        std::vector<const Term *> nodes = atoms;
        for (int i = 0; i < 12; ++i) {
            const Term *x = nodes[rng() % nodes.size()];
            const Term *y = nodes[rng() % nodes.size()];
            switch (rng() % 4) {
            case 0: nodes.push_back(tm.make_and(x, y)); break;
            case 1: nodes.push_back(tm.make_or(x, y)); break;
            case 2: nodes.push_back(tm.make_not(x)); break;
            default: nodes.push_back(tm.make_iff(x, y)); break;
            }
        }
        PolarityChecker p(&tm);
        std::vector<std::vector<const Term *>> levels(1);
        for (int step = 0; step < 6; ++step) {
            const int what = int(rng() % 4);
            if (what == 0) {
                p.push();
                levels.emplace_back();
            } else if (what == 1 && levels.size() > 1) {
                p.pop();
                levels.pop_back();
            } else {
                const Term *f = nodes[nodes.size() - 1 - rng() % 6];
                p.add_formula(f);
                levels.back().push_back(f);
            }
            std::vector<const Term *> open;
            for (const auto &l : levels) open.insert(open.end(), l.begin(), l.end());
            for (const Term *t : nodes) {
                ASSERT_EQ(p.get_polarity(t), reference(open, t))
                    << "round " << round << " step " << step << ": " << term_to_string(t);
            }
        }
    }
}

} // namespace
