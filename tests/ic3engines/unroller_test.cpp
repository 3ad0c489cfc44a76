// The unroller: timed copies of graph literals, the next-state shift, and
// the way back.
#include <gtest/gtest.h>

#include "ic3engines/smt_model_manager.h"
#include "ic3engines/unroller.h"

namespace {

using drev::AigLiteral;

// State variable x with next-state variable x', and an input i.
struct Model {
    drev::TermManager tm;
    drev::ic3::SmtModelManager mm{&tm};
    AigLiteral x, xn, i;

    const drev::Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    Model()
    {
        const drev::Term *tx = var("x"), *txn = var("x.next"), *ti = var("i");
        drev::ic3::ModelManager::StateVarMap sv;
        sv[tx] = txn;
        mm.preprocess(sv, tm.make_not(tx), tm.make_iff(txn, ti), {{tm.make_not(tx), 0}});
        x = mm.to_aig(tx);
        xn = mm.to_aig(txn);
        i = mm.to_aig(ti);
    }
};

TEST(Unroller, CopiesShiftNextStateAndUntime)
{
    Model m;
    drev::AigManager &g = m.mm.aig();
    drev::ic3::Unroller u(&m.mm);
    // Asking for step 5 first works.
    AigLiteral x5 = u.at_time(m.x, 5);
    EXPECT_NE(x5, m.x);
    EXPECT_EQ(u.at_time(m.xn, 4), x5);
    EXPECT_EQ(u.at_time(drev::aig_not(m.x), 5), drev::aig_not(x5));
    EXPECT_EQ(u.at_time(g.true_literal(), 3), g.true_literal());
    EXPECT_EQ(u.untime(g.true_literal()), g.true_literal());
    // A formula over x, x' and i: its copy at 2 reads x at 2, x at 3, i at 2.
    AigLiteral f = g.make_and(m.x, drev::aig_not(g.make_and(m.xn, m.i)));
    AigLiteral f2 = u.at_time(f, 2);
    EXPECT_EQ(f2, g.make_and(u.at_time(m.x, 2), drev::aig_not(g.make_and(u.at_time(m.x, 3), u.at_time(m.i, 2)))));
    EXPECT_NE(u.at_time(m.x, 2), u.at_time(m.x, 3));
    // Back: the next-state variable becomes its current-state variable.
    EXPECT_EQ(u.untime(f2), g.make_and(m.x, drev::aig_not(g.make_and(m.x, m.i))));
    EXPECT_EQ(u.untime(drev::aig_not(x5)), drev::aig_not(m.x));
    // Two unrollers never share copies.
    drev::ic3::Unroller other(&m.mm);
    EXPECT_NE(other.at_time(m.x, 5), x5);
    // Copies stand for no term, and a term converted later never gets the
    // input of a copy.
    EXPECT_EQ(m.mm.to_term(x5), nullptr);
    AigLiteral fresh = m.mm.to_aig(m.var("later"));
    EXPECT_NE(drev::aig_node(fresh)->input_index(), drev::aig_node(x5)->input_index());
    EXPECT_NE(drev::aig_node(fresh)->input_index(), drev::aig_node(u.at_time(m.x, 2))->input_index());
}

} // namespace
