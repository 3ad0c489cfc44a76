// The solvers of the theories other than EUF. Registering a theory is one
// line in create_theory_solver.
#include "smt/arr/arr_solver_interface.h"
#include "smt/bv/bv_solver_interface.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/fp/fp_solver_interface.h"
#include "smt/la/la_solver_interface.h"
#include "smt/theory/theory_manager.h"

namespace drev {

TheorySolver *create_theory_solver(int index, TheoryConfig &cfg, TermManager *tm, DpllSolver *dpll,
                                   EufSolverInterface *euf, bool &available)
{
    (void)cfg;
    (void)dpll;
    (void)euf;
    available = false;
    switch (index) {
    case TheoryManager::LA:
        return (available = true, new LaSolverInterface(cfg.la, tm));
    case TheoryManager::BV:
        return (available = true, new BVSolverInterface(cfg.bv, tm, dpll));
    case TheoryManager::FP:
        // the solver chosen by "theory.fp.mode"; floating point that the
        // environment lowers to bit-vectors before preprocessing never
        // reaches it
        return (available = true, new FPSolverInterface(cfg.fp, false, tm, dpll));
    default:
        return (available = true, new ArrSolverInterface(cfg.arr, tm, euf));
    }
}

FpBvDpllCombination *make_fpbv_combination(TheorySolver *bv, TheorySolver *fp, TermManager *tm, DpllSolver *dpll,
                                           Logger *logger)
{
    auto *bv_side = dynamic_cast<FpBvCombListener *>(bv);
    auto *fp_side = dynamic_cast<FpBvCombListener *>(fp);
    if (!bv_side || !fp_side) return nullptr;
    auto *c = new FpBvDpllCombination(*tm, *dpll, logger);
    bv_side->set_fpbv_combination(c);
    fp_side->set_fpbv_combination(c);
    c->set_fp_listener(fp_side);
    c->set_bv_listener(bv_side);
    return c;
}

void install_model_computer(TheorySolver *array_solver, arr::ModelComputer *mc)
{
    install_array_model_computer(array_solver, mc);
}

} // namespace drev
