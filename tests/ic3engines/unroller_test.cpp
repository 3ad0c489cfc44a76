// The unroller: timed copies of graph literals, the next-state shift, and
// the way back.
#include <gtest/gtest.h>

#include "ic3engines/unroller.h"

namespace {

using drev::AigLiteral;

// Inputs 1 (x) and 2 (x'), with x' the next-state variable of x, and 3 (i).
struct Model : drev::ic3::AigModel {
    drev::AigManager g;
    AigLiteral x = g.make_input(1), xn = g.make_input(2), i = g.make_input(3);
    std::int32_t free_index = 4;
    drev::AigManager &aig() override { return g; }
    bool is_next(AigLiteral v) const override { return v == xn; }
    AigLiteral cur(AigLiteral) const override { return x; }
    std::int32_t take_input_index() override { return free_index++; }
};

TEST(Unroller, CopiesShiftNextStateAndUntime)
{
    Model m;
    drev::ic3::Unroller u(&m);
    // Asking for step 5 first works.
    AigLiteral x5 = u.at_time(m.x, 5);
    EXPECT_NE(x5, m.x);
    EXPECT_EQ(u.at_time(m.xn, 4), x5);
    EXPECT_EQ(u.at_time(drev::aig_not(m.x), 5), drev::aig_not(x5));
    EXPECT_EQ(u.at_time(m.g.true_literal(), 3), m.g.true_literal());
    EXPECT_EQ(u.untime(m.g.true_literal()), m.g.true_literal());
    // A formula over x, x' and i: its copy at 2 reads x at 2, x at 3, i at 2.
    AigLiteral f = m.g.make_and(m.x, drev::aig_not(m.g.make_and(m.xn, m.i)));
    AigLiteral f2 = u.at_time(f, 2);
    EXPECT_EQ(f2, m.g.make_and(u.at_time(m.x, 2), drev::aig_not(m.g.make_and(u.at_time(m.x, 3), u.at_time(m.i, 2)))));
    EXPECT_NE(u.at_time(m.x, 2), u.at_time(m.x, 3));
    // Back: the next-state variable becomes its current-state variable.
    EXPECT_EQ(u.untime(f2), m.g.make_and(m.x, drev::aig_not(m.g.make_and(m.x, m.i))));
    EXPECT_EQ(u.untime(drev::aig_not(x5)), drev::aig_not(m.x));
    // Two unrollers never share copies.
    drev::ic3::Unroller other(&m);
    EXPECT_NE(other.at_time(m.x, 5), x5);
}

} // namespace
