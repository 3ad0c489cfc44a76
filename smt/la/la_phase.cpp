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
    if (deferred || is_split_equality(atom)) return 0;
    const int32_t id = mapper.has_id(make_tlit(atom, false));
    if (id == 0) return 0;
    const la::Solver::ConstraintRecord *rec = simplex->record(id);
    if (!rec) return 0;
    // after checks the difference graph decided, the values lag behind
    if (!simplex->refresh_values()) return 0;
    const la::DeltaValue *v = simplex->current_value(rec->var);
    if (!v) return 0;
    const int c = la::DeltaValue::compare(*v, rec->bound);
    switch (rec->kind()) {
    case la::Solver::LOWER: return c >= 0 ? 1 : -1;
    case la::Solver::UPPER: return c <= 0 ? 1 : -1;
    case la::Solver::EQUAL: return c == 0 ? 1 : -1;
    case la::Solver::DISEQUAL: return c != 0 ? 1 : -1;
    default: return 0;
    }
}

} // namespace drev
