// The solver's interpolation entries: the interpolator and its view of the
// solver are made on the first request and kept for the solver's lifetime.
// The interpolator reads every hypothesis exactly as the simplex holds it: a
// bound on a variable, read through the variable's definition.
#include "smt/itp/la_interpolator.h"
#include "smt/la/la_solver_interface.h"

namespace drev {

la::Interpolator *LaSolverInterface::get_interpolator()
{
    if (interpolator) return interpolator;
    auto facts = [this](int32_t id, int32_t half, la::HypothesisFact &out) {
        const la::Solver::ConstraintRecord *r = simplex->record(id);
        if (!r || r->bound.is_infinite()) return false;
        out = la::HypothesisFact{};
        if (slacks.is_slack(r->var))
            out.lc = slacks.definition_of(r->var);
        else
            out.lc.add_term(r->var, Number(1));
        out.bound = r->bound.real();
        out.delta_coeff = r->bound.delta();
        switch (r->kind()) {
        case la::Solver::LOWER: out.dir = -1; break;
        case la::Solver::UPPER: out.dir = 1; break;
        case la::Solver::EQUAL: out.dir = -half; break;
        default: // one strict side of a disequality
            if (half == 0) return false;
            out.dir = -half;
            out.delta_coeff += Number(half);
            break;
        }
        return true;
    };
    itp_mapper = new la::LaItpMapper(tm_, &mapper, &eq_of_constraint, facts);
    const int32_t mode = config.owner->owner->dpll.interpolation_mode;
    interpolator = new la::Interpolator(tm_, simplex.get(), itp_mapper, mode >= 0 && mode <= 2 ? mode : 0,
                                        config.interpolation_laz_use_floor);
    return interpolator;
}

void LaSolverInterface::destroy_interpolation()
{
    delete interpolator;
    delete itp_mapper;
    interpolator = nullptr;
    itp_mapper = nullptr;
}

const Term *LaSolverInterface::get_interpolant(itp::TermClassifier *partition, proof::Proof *p)
{
    return get_interpolator()->get_interpolant(partition, p);
}

std::pair<proof::Proof *, proof::Proof *> LaSolverInterface::split_proof(itp::TermClassifier *partition,
                                                                         proof::Proof *p, itp::EqItpMap *splits)
{
    return get_interpolator()->split_mixed_proof(partition, p, splits);
}

ProofNode *LaSolverInterface::export_proof(ProofManager *pm, proof::Proof *p)
{
    return get_interpolator()->export_proof(pm, p);
}

} // namespace drev
