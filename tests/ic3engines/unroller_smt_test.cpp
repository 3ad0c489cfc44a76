// The unroller of the SMT solver factories: theory atoms at a step are the
// atoms over the variables' timed copies, so an unrolling keeps the meaning
// of the arithmetic; the Boolean factory keeps the plain unroller.
#include <gtest/gtest.h>

#include <memory>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_solver.h"
#include "ic3engines/ipa_encoding.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/smt_model_manager.h"
#include "ic3engines/unroller_smt.h"

namespace {

using namespace drev::ic3;
using drev::AigLiteral;

// x counts up from 0; the invariant x <= 2 fails at depth 3.
struct Counter {
    drev::TermManager tm;
    SmtModelManager mm{&tm};
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    const drev::Term *xn = tm.make_constant(tm.make_symbol("x.next", tm.get_int_type()));
    const drev::Term *two = tm.make_number(drev::Number(2));
    Counter()
    {
        ModelManager::StateVarMap sv;
        sv[x] = xn;
        mm.preprocess(sv, tm.make_equal(x, tm.make_number(drev::Number(0))),
                      tm.make_equal(xn, tm.make_plus(x, tm.make_number(drev::Number(1)))), {{tm.make_leq(x, two), 0}});
    }
};

TEST(SmtFactoryUnroller, AtomsAtAStepReadTheTimedCopies)
{
    Counter c;
    std::unique_ptr<Unroller> u(get_solver_factory("drevlin-smt")->make_unroller(c.mm));
    auto *smt = dynamic_cast<SmtAbstractorUnroller *>(u.get());
    ASSERT_NE(smt, nullptr);
    AigLiteral p = c.mm.properties()[0].formula;
    AigLiteral p3 = u->at_time(p, 3);
    const drev::Term *x3 = smt->abstractor().find_at_time(c.x, 3);
    ASSERT_NE(x3, nullptr);
    EXPECT_EQ(c.mm.to_term(p3), c.tm.make_leq(x3, c.two));
    // x' at step 2 is x at step 3; untiming gives the model's literal back.
    EXPECT_EQ(u->at_time(c.mm.to_aig(c.tm.make_leq(c.xn, c.two)), 2), p3);
    EXPECT_EQ(u->untime(drev::aig_not(p3)), drev::aig_not(p));
    EXPECT_EQ(smt->abstractor().origin_of(x3), c.x);
    // The Boolean factory's unroller copies leaves as fresh inputs.
    std::unique_ptr<Unroller> plain(get_solver_factory("drevlin")->make_unroller(c.mm));
    EXPECT_EQ(dynamic_cast<SmtAbstractorUnroller *>(plain.get()), nullptr);
}

// Bounded model checking with the SMT factory's solver, clausifier and
// unroller: the property holds at depths 0 to 2 and fails at depth 3.
TEST(SmtFactoryUnroller, UnrollingDecidesTheArithmetic)
{
    Counter c;
    OptionsManager options;
    IC3SolverFactory *f = get_solver_factory("drevlin-smt");
    std::unique_ptr<IC3SatSolver> solver(f->make_solver(c.mm, options, false));
    std::unique_ptr<CnfManager> cnf(f->make_cnf_manager(c.mm, solver.get(), false));
    std::unique_ptr<Unroller> u(f->make_unroller(c.mm));
    solver->add_clause(cnf->encode(u->at_time(c.mm.get_init(), 0)));
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        int bad = cnf->encode(u->at_time(drev::aig_not(c.mm.properties()[0].formula), k));
        EXPECT_EQ(solver->solve({bad}), k == 3);
        solver->add_clause(cnf->encode(u->at_time(c.mm.get_trans(), k)));
    }
}

} // namespace
