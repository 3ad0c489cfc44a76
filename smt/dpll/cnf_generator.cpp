/*
 * Turns terms into engine literals and hands collected clauses to the DPLL solver. Negations are
 * stripped into the sign first, then the remaining term gets its variable, and the pending clause
 * grows until add_clause submits it. The generator template is instantiated here for this sink.
 */
#include "smt/dpll/cnf_generator.h"
#include "smt/dpll/cnf_generator_impl.h"

#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

using namespace dpll;

// ---------------------------------------------------------------- sink

int DpllClauseSink::declare_atom(const Term *t)
{
    int v;
    bool is_new = solver_->var_for_term(t, v);
    // an atom that occurs only negatively is tried false first, any other
    // one true first
    if (is_new && polarity_ && solver_->config().branching_initial_phase == 2 &&
        t->get_type() == tm_->get_bool_type())
        solver_->set_phase(v, polarity_(t) == 1 ? l_False : l_True);
    // Set for known variables too, not only for new ones.
    solver_->set_var_flag(v, true);
    return v;
}

void DpllClauseSink::strip_negations(const Term *&t, bool &negated) const
{
    while (t->get_symbol() == tm_->get_not_symbol()) {
        t = t->get_arg(0);
        negated = !negated;
    }
}

void DpllClauseSink::add_literal(const Term *t, bool negated)
{
    strip_negations(t, negated);
    clause_.push_back(mk_lit(declare_atom(t), negated));
}

Clause *DpllClauseSink::add_clause()
{
    Clause *c = solver_->add_clause(clause_, false, true);
    // Ownership passes to the caller only for a non-empty clause that yielded no engine record in
    // standalone mode.
    last_owned_ = !c && standalone_ && !clause_.empty();
    if (last_owned_) return Clause::create(solver_->preprocessor() != nullptr, 0, clause_, false, false);
    return c;
}

template class TseitinCNFGenerator<DpllClauseSink>;

} // namespace drev
