// The solvers of the theories other than EUF. A theory whose solver is not
// part of the build gets a placeholder that accepts nothing and stays
// disabled. Registering a theory is one line in create_theory_solver.
#include "smt/arr/arr_solver_interface.h"
#include "smt/bv/bv_solver_interface.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/la/la_solver_interface.h"
#include "smt/theory/theory_manager.h"

namespace drev {

namespace {
class PlaceholderSolver : public TheorySolver {
public:
    PlaceholderSolver(TermManager *tm, const char *name) : TheorySolver(tm), name_(name) {}
    const char *get_name() const override { return name_; }
    bool is_alien_term(const Term *) override { return true; }
    bool model_values_equal(const Term *, const Term *) override { return false; }
    void build_abstract_model() override {}

private:
    const char *name_;
};
} // namespace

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
        // mode 2: the interval search; the other modes lower floating point
        // to bit-vectors before preprocessing, and no solver is needed
        if (cfg.fp.mode == 2) return (available = true, new fp::FpAcdclSolver(cfg.fp, false, tm));
        return new PlaceholderSolver(tm, "fp");
    default:
        return (available = true, new ArrSolverInterface(cfg.arr, tm, euf));
    }
}

void install_model_computer(TheorySolver *array_solver, arr::ModelComputer *mc)
{
    install_array_model_computer(array_solver, mc);
}

} // namespace drev
