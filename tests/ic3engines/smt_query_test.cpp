// The engines' incremental solver: formulas for a few queries go into a
// scratch level that is dropped once enough of them have piled up, and the
// lasting formulas asserted meanwhile survive the drop.
#include <gtest/gtest.h>

#include "ic3_test_util.h"
#include "ic3engines/smt_support.h"

namespace {

TEST(SmtQuery, ScratchFormulasGoLastingOnesStay)
{
    ic3_test::Session s;
    drev::TermManager &tm = *s.tm();
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
    auto leq = [&](const drev::Term *a, int b) { return tm.make_leq(a, tm.make_number(drev::Number(b))); };
    auto geq = [&](const drev::Term *a, int b) { return tm.make_leq(tm.make_number(drev::Number(b)), a); };
    drev::ic3::SmtQuery q(&tm);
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

} // namespace
