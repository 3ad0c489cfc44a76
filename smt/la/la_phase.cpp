// Decision phases from the simplex values. The engine asks which polarity of
// an arithmetic atom the current assignment satisfies before it decides the
// atom: deciding that polarity asserts a bound the values already meet, so no
// pivot follows and no conflict can come of it. On problems with many
// disequalities (each split into two strict bounds) the cached or default
// phase instead keeps asserting the side the values violate, and every such
// decision costs a repair of the assignment or a conflict.
#include "smt/la/la_solver_interface.h"

namespace drev {

int LaSolverInterface::suggest_phase(const Term *atom)
{
    // A split equality has one record, its positive sign's: the values say
    // whether they meet it. While arithmetic shares terms with other
    // solvers, its split equalities include the equalities of their terms
    // that they leave open (the index equalities of read-over-write lemmas,
    // argument equalities of the functions, and what follows from them),
    // and the values' sign saves the simplex a repair whenever they keep
    // the sides apart. In arithmetic alone the split equalities keep the
    // phase cache: with the values' sign the median time of a job-shop
    // problem over 42 seeds rose by half. Taking the values' sign only for
    // the equalities with a shared side gave back half of the gain on the
    // arrays problem.
    if (deferred || (interface_terms.empty() && is_split_equality(atom))) return 0;
    const int32_t id = mapper.has_id(make_tlit(atom, false));
    if (id == 0) return 0;
    const la::Solver::ConstraintRecord *rec = simplex->record(id);
    if (!rec) return 0;
    // After partial checks that the difference graph decided the values are
    // read as the assertions left them: each non-basic variable on the bound
    // it was last moved to, a basic one perhaps outside its bounds. Running
    // the rows first to bring them within (once per decision) cost a sixth
    // of the search on job-shop problems, and the phases of the repaired
    // assignment made the search there far more erratic: under most seeds
    // jobshop10 ran past 30 s, against a few seconds under every seed now.
    la::DeltaValue v;
    if (!simplex->phase_value(rec->var, v)) return 0;
    const int c = la::DeltaValue::compare(v, rec->bound);
    switch (rec->kind()) {
    case la::Solver::LOWER: return c >= 0 ? 1 : -1;
    case la::Solver::UPPER: return c <= 0 ? 1 : -1;
    case la::Solver::EQUAL: return c == 0 ? 1 : -1;
    case la::Solver::DISEQUAL: return c != 0 ? 1 : -1;
    default: return 0;
    }
}

} // namespace drev
