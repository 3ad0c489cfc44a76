// The set of arrays whose reads take the read-over-write lemma up to the
// writes over them, built from the e-graph's classes: every write of a chain
// in a class with another write (or, by strata, another array) is in it,
// whatever else marked the class's representative first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arr_fixture.h"
#include "smt/arr/arr_solver.h"
#include "smt/arr/arr_solver_interface.h"
#include "smt/dpll/theory_solver.h"
#include "smt/euf/euf_solver_interface.h"

using namespace drev;

// A chain of two writes over a equal to a and to a write over c, and n other
// writes over a, each
// equal to a write over another array: a, the representative of the chain's
// class or not, is also the array below those writes, whose classes mark it
// when they are walked. The chain's inner write must be in the set however
// the classes come in turn (the order of the tables), so the case is built
// with 1 to 6 other writes, told before or after the chain.
TEST(ArrNonlinearSet, ChainInItsBottomsClassWhoseBottomIsMarkedElsewhere)
{
    int cases = 0;
    for (bool strat : {false, true})
        for (bool chain_first : {false, true})
            for (int n = 1; n <= 6; ++n) {
                arr_test::Fixture f;
                f.config.theory.arr.enable_nonlinear_strat = strat;
                EufSolverInterface euf(f.config.theory.euf, &f.tm);
                ArrSolverInterface s(f.config.theory.arr, &f.tm, &euf);
                arr::Solver *solver = s.array_solver();
                ASSERT_NE(solver, nullptr);
                const Term *a = f.c("a", f.arr), *i = f.c("i", f.u), *j = f.c("j", f.u), *v = f.c("v", f.e),
                           *w = f.c("w", f.e);
                const Term *inner = f.tm.make_array_write(a, i, v);
                std::vector<const Term *> atoms;
                atoms.push_back(f.tm.make_equal(f.tm.make_array_write(inner, j, w), a));
                // a second write in the chain's class, which takes it into the
                // set without strata too
                atoms.push_back(f.tm.make_equal(
                    a, f.tm.make_array_write(f.c("c", f.arr), f.c("m", f.u), f.c("z", f.e))));
                for (int k = 0; k < n; ++k) {
                    const std::string s_k = std::to_string(k);
                    const Term *over_a = f.tm.make_array_write(a, f.c("k" + s_k, f.u), f.c("x" + s_k, f.e));
                    const Term *over_b = f.tm.make_array_write(f.c("b" + s_k, f.arr), f.c("l" + s_k, f.u),
                                                               f.c("y" + s_k, f.e));
                    atoms.push_back(f.tm.make_equal(over_a, over_b));
                }
                if (!chain_first) std::rotate(atoms.begin(), atoms.begin() + 2, atoms.end());
                for (const Term *atom : atoms) {
                    euf.tell_atom(atom);
                    s.tell_atom(atom);
                }
                for (const Term *atom : atoms) ASSERT_TRUE(euf.assume_literal(make_tlit(atom, false)));
                ASSERT_TRUE(euf.check(false));
                std::vector<arr::RowCandidate> out;
                solver->collect_row_lemmas(out);
                EXPECT_TRUE(solver->nonlinear_set().contains(inner))
                    << (strat ? "by strata, " : "") << n << " other writes, chain told "
                    << (chain_first ? "first" : "last");
                ++cases;
            }
    EXPECT_EQ(cases, 24);
}
