// Two-level forms of small cones: the same function as the cone, over every
// assignment of its inputs, never more AND nodes, and redundant terms that
// structural hashing keeps left out.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "smt/aig/aig_two_level.h"

using namespace drev;

namespace {

bool two_level_value(AigLiteral l, std::uint32_t assignment)
{
    const AigNode *n = aig_node(l);
    bool v;
    if (n->is_constant()) {
        v = true;
    } else if (n->is_input()) {
        v = (assignment >> (n->input_index() - 1)) & 1;
    } else {
        v = two_level_value(n->child0, assignment) && two_level_value(n->child1, assignment);
    }
    return aig_is_negated(l) ? !v : v;
}

size_t two_level_cone_size(AigLiteral root)
{
    std::set<const AigNode *> seen;
    std::vector<const AigNode *> stack{aig_node(root)};
    size_t ands = 0;
    while (!stack.empty()) {
        const AigNode *n = stack.back();
        stack.pop_back();
        if (n->is_leaf() || !seen.insert(n).second) continue;
        ++ands;
        stack.push_back(aig_node(n->child0));
        stack.push_back(aig_node(n->child1));
    }
    return ands;
}

} // namespace

TEST(AigTwoLevel, RandomConesKeepTheirFunction)
{
    std::mt19937_64 rng(11);
    int smaller = 0;
    for (int round = 0; round < 60; ++round) {
        AigManager m;
        const int inputs = 1 + round % 13;
        std::vector<AigLiteral> pool;
        for (int i = 1; i <= inputs; ++i) pool.push_back(m.make_input(i));
        for (int step = 0; step < 40 + round * 3; ++step) {
            AigLiteral a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
            if (rng() & 1) a = aig_not(a);
            if (rng() & 1) b = aig_not(b);
            pool.push_back(m.make_and(a, b));
        }
        const AigLiteral root = (rng() & 1) ? pool.back() : aig_not(pool.back());
        const AigLiteral form = aig_two_level_form(m, root);
        for (std::uint32_t x = 0; x < (1u << inputs); ++x)
            ASSERT_EQ(two_level_value(form, x), two_level_value(root, x)) << "round " << round << ", assignment " << x;
        EXPECT_LE(two_level_cone_size(form), two_level_cone_size(root)) << "round " << round;
        smaller += two_level_cone_size(form) < two_level_cone_size(root);
    }
    // the random cones are redundant enough that some get smaller
    EXPECT_GT(smaller, 0);
}

TEST(AigTwoLevel, RedundantTermsAreLeftOut)
{
    AigManager m;
    const AigLiteral a = m.make_input(1), b = m.make_input(2), c = m.make_input(3);
    auto disjunction = [&](AigLiteral x, AigLiteral y) { return aig_not(m.make_and(aig_not(x), aig_not(y))); };
    // ab + !ac + bc: the consensus bc is redundant, which structural
    // hashing cannot tell; the two-level form is ab + !ac
    const AigLiteral f =
        disjunction(disjunction(m.make_and(a, b), m.make_and(aig_not(a), c)), m.make_and(b, c));
    ASSERT_EQ(two_level_cone_size(f), 5u);
    for (const AigLiteral root : {f, aig_not(f)}) {
        const AigLiteral form = aig_two_level_form(m, root);
        EXPECT_EQ(two_level_cone_size(form), 3u);
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(two_level_value(form, x), two_level_value(root, x)) << x;
    }
    // a cone as small as its two-level form stays itself
    const AigLiteral g = disjunction(m.make_and(a, b), m.make_and(aig_not(a), c));
    EXPECT_EQ(aig_two_level_form(m, g), g);
}

TEST(AigTwoLevel, ConesOverManyInputsStayAsTheyAre)
{
    AigManager m;
    AigLiteral t = m.true_literal();
    // a parity chain over 14 inputs: past the input limit, and a two-level
    // form of parity would be far larger anyway
    for (int i = 1; i <= 14; ++i) {
        const AigLiteral x = m.make_input(i);
        t = aig_not(m.make_and(aig_not(m.make_and(t, aig_not(x))), aig_not(m.make_and(aig_not(t), x))));
    }
    EXPECT_EQ(aig_two_level_form(m, t), t);
    EXPECT_EQ(aig_two_level_form(m, t, 14), t);
}
