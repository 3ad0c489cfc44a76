// The lasso encoding of the Boolean bounded model checker. The model's own
// state variables, which no unrolled formula mentions, hold a loop state L;
// l(j) says that the state at depth j equals L. With A(c) = A(c-1) OR
// l(c-1) (a loop start lies before depth c) and B(c) = B(c-1) OR (A(c-1)
// AND NOT p at c) (the signal was false inside the loop), the query l(k)
// AND B(k) of depth k asks for a path of k steps whose last state equals
// the state at some depth j, with the signal false at a depth i,
// j + 2 <= i <= k: the loop runs from j to k - 1 and is entered again at k.
// Depths 0 and 1 never succeed; a reachable self-loop entered at depth j on
// which the signal is false is found at depth j + 2.
#include "ic3engines/bmc_prover.h"
#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_solver.h"
#include "ic3engines/model_manager.h"
#include "ic3engines/unroller.h"

namespace drev::ic3 {

namespace {

// (NOT l OR NOT v OR v@c) and (NOT l OR v OR NOT v@c): l implies v = v@c.
void add_equal_under(IC3SatSolver &solver, int l, int v, int vc)
{
    solver.add_clause(-l, -v, vc);
    solver.add_clause(-l, v, -vc);
}

} // namespace

void BmcProver::init_loop_encoding()
{
    loop_bool_vars_ = model_.state_vars();
    int l0 = solver_->new_var();
    solver_->set_frozen(l0, true);
    loop_lits_ = {l0};
    for (AigLiteral v : loop_bool_vars_)
        add_equal_under(*solver_, l0, cnf_->encode(v), cnf_->encode(unroller_->at_time(v, 0)));
    in_loop_ = live_seen_ = cnf_->encode(model_.aig().false_literal());
}

void BmcProver::extend_loop_encoding()
{
    const int c = reached_k_ + 1;
    const int p = cnf_->encode(unroller_->at_time(prop_, c));
    const int lc = solver_->new_var(), a = solver_->new_var(), b = solver_->new_var();
    for (int v : {lc, a, b}) solver_->set_frozen(v, true);
    for (AigLiteral v : loop_bool_vars_)
        add_equal_under(*solver_, lc, cnf_->encode(v), cnf_->encode(unroller_->at_time(v, c)));
    const int A = in_loop_, B = live_seen_, m = loop_lits_.back();
    // a = A OR l(k)
    solver_->add_clause(-A, a);
    solver_->add_clause(-m, a);
    solver_->add_clause(-a, A, m);
    // b = B OR (A AND NOT p)
    solver_->add_clause(-b, B, A);
    solver_->add_clause(-b, B, -p);
    solver_->add_clause(b, -B);
    solver_->add_clause(b, -A, p);
    loop_lits_.push_back(lc);
    in_loop_ = a;
    live_seen_ = b;
}

} // namespace drev::ic3
