// The small operations of the eager floating-point solver: its lemma queue
// (atoms whose encoding folds to a constant), backtracking, push and pop,
// the model and the combination it is given.
#include <gtest/gtest.h>

#include "smt/dpll/dpll_solver.h"
#include "smt/fp/fp_bv_eager_solver.h"
#include "smt/utils/ieee_float.h"

namespace drev::fp {
namespace {

struct EagerRig {
    TermManager tm;
    Configuration config;
    const Type *f16 = tm.make_fp_type(5, 10);
    DpllSolver engine{config.dpll, &tm};
    const Term *x = tm.make_constant(tm.make_symbol("x", f16));
    const Term *num(double d)
    {
        return tm.make_fp_number(IEEEFloat::from_rational(Number(long(d * 4), 4L), 5, 10, 0).get_bits(), 5, 10);
    }
};

TEST(FpEagerSmallOps, LemmaQueueAndBacktrack)
{
    EagerRig r;
    FpBvEagerSolver s(r.config.theory.fp, &r.tm, &r.engine);
    EXPECT_FALSE(s.has_lemma());
    // 1 < 2 and 2 < 1 over numerals: their encodings fold, so each atom is
    // a unit lemma of its value
    const Term *yes = r.tm.make_fp_lt(r.num(1.0), r.num(2.0)), *no = r.tm.make_fp_lt(r.num(2.0), r.num(1.0));
    ASSERT_NE(yes, r.tm.get_true_term()) << "the term manager folded the atom: the case shows nothing";
    EXPECT_EQ(s.tell_atom(yes), std::make_pair(true, true));
    EXPECT_EQ(s.tell_atom(no), std::make_pair(true, true));
    // a backtrack leaves the pending lemmas (only implications are undone)
    s.backtrack(0);
    ASSERT_TRUE(s.has_lemma());
    std::vector<TLit> clause;
    std::vector<TLit> units;
    while (s.has_lemma()) {
        const TheoryLemmaInfo info = s.get_next_lemma(clause);
        ASSERT_EQ(clause.size(), 1u);
        EXPECT_EQ(info.term, tlit_atom(clause[0]));
        units.push_back(clause[0]);
    }
    EXPECT_EQ(units, (std::vector<TLit>{make_tlit(yes, false), make_tlit(no, true)}));
    EXPECT_FALSE(s.has_lemma());
    s.retract_lemma(0); // nothing to do
    s.build_abstract_model();
    EXPECT_FALSE(s.has_lemma());
    // an atom over a variable goes to the engine, not to the queue
    const int before = r.engine.num_vars();
    s.push();
    EXPECT_EQ(s.tell_atom(r.tm.make_fp_lt(r.x, r.num(1.0))), std::make_pair(true, true));
    EXPECT_GT(r.engine.num_vars(), before);
    EXPECT_FALSE(s.has_lemma());
    s.pop();
}

TEST(FpEagerSmallOps, NoCombinationSharesNothing)
{
    EagerRig r;
    FpBvEagerSolver s(r.config.theory.fp, &r.tm, &r.engine);
    // as at construction: a shared term is not bit-blasted for anyone
    s.set_fpbv_combination(nullptr);
    const int before = r.engine.num_vars();
    s.add_fpbv_term(r.x);
    EXPECT_EQ(r.engine.num_vars(), before);
    std::vector<dpll::lbool> bits{dpll::lbool(0)};
    s.get_bit_values(r.x, bits);
    EXPECT_TRUE(bits.empty());
}

} // namespace
} // namespace drev::fp
