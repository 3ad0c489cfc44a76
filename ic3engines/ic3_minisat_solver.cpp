#include "ic3engines/ic3_minisat_solver.h"

#include <minisat/core/Solver.h>
#include <minisat/mtl/Sort.h>

#include "ic3engines/cnf_manager.h"
#include "ic3engines/options_manager.h"
#include "ic3engines/unroller.h"

// MiniSat's truth constants are macros naming an unqualified lbool, which
// inside this namespace would be the engines' own byte.
static const Minisat::lbool ms_true((uint8_t)0), ms_false((uint8_t)1), ms_undef((uint8_t)2);

namespace drev::ic3 {

namespace {

inline Minisat::Lit to_ms(int l)
{
    return Minisat::mkLit(l < 0 ? -l - 1 : l - 1, l < 0);
}
inline int from_ms(Minisat::Lit p)
{
    int v = Minisat::var(p) + 1;
    return Minisat::sign(p) ? -v : v;
}

} // namespace

// What the interface needs beyond MiniSat's public operations: clauses added
// at once (MiniSat's own addClause, without its precondition of an empty
// trail being checked twice) and the removal of learnt clauses.
struct IC3MinisatSolver::Engine : Minisat::Solver {
    Minisat::vec<Minisat::Lit> lits, assumps;

    // MiniSat's addClause: the clause object, or CRef_Undef when the clause
    // was satisfied, a unit, or made the solver inconsistent.
    Minisat::CRef add(Minisat::vec<Minisat::Lit> &ps)
    {
        if (!ok) return Minisat::CRef_Undef;
        Minisat::sort(ps);
        Minisat::Lit p = Minisat::lit_Undef;
        int i, j;
        for (i = j = 0; i < ps.size(); i++) {
            if (value(ps[i]) == ms_true || ps[i] == ~p) return Minisat::CRef_Undef;
            if (value(ps[i]) != ms_false && ps[i] != p) ps[j++] = p = ps[i];
        }
        ps.shrink(i - j);
        if (ps.size() == 0) {
            ok = false;
            return Minisat::CRef_Undef;
        }
        if (ps.size() == 1) {
            uncheckedEnqueue(ps[0]);
            ok = (propagate() == Minisat::CRef_Undef);
            return Minisat::CRef_Undef;
        }
        Minisat::CRef cr = ca.alloc(ps, false);
        clauses.push(cr);
        attachClause(cr);
        return cr;
    }

    void forget_learnts()
    {
        for (int i = 0; i < learnts.size(); ++i) removeClause(learnts[i]);
        learnts.clear();
        checkGarbage();
        for (int v = 0; v < nVars(); ++v) activity[v] = 0;
        rebuildOrderHeap();
    }
};

IC3MinisatSolver::IC3MinisatSolver() : s_(std::make_unique<Engine>()) {}

IC3MinisatSolver::~IC3MinisatSolver() = default;

int IC3MinisatSolver::new_var()
{
    return s_->newVar() + 1;
}

ClauseHandle IC3MinisatSolver::add_clause(const std::vector<int> &clause)
{
    s_->lits.clear();
    for (int l : clause) s_->lits.push(to_ms(l));
    if (!levels_.empty()) s_->lits.push(Minisat::mkLit(levels_.back().act - 1, true));
    // MiniSat moves clauses when it compacts its memory, so a clause object
    // has no lasting name: no handle is handed out, and the clean-up of a
    // frame leaves the subsumed clauses in place (they are implied by the
    // clauses that subsume them).
    s_->add(s_->lits);
    return nullptr;
}

void IC3MinisatSolver::assume(const std::vector<int> &assumptions)
{
    s_->assumps.clear();
    for (const Level &l : levels_) s_->assumps.push(Minisat::mkLit(l.act - 1));
    for (int a : assumptions) s_->assumps.push(to_ms(a));
}

bool IC3MinisatSolver::solve(const std::vector<int> &assumptions)
{
    assume(assumptions);
    s_->budgetOff();
    return s_->solve(s_->assumps);
}

lbool IC3MinisatSolver::solve_limited(const std::vector<int> &assumptions, std::uint64_t budget)
{
    assume(assumptions);
    if (budget == 0) {
        s_->budgetOff();
    } else {
        // MiniSat counts conflicts, not decisions: the budget bounds those.
        s_->setConfBudget(std::int64_t(budget));
    }
    Minisat::lbool r = s_->solveLimited(s_->assumps);
    s_->budgetOff();
    return r == ms_true ? lb_true : r == ms_false ? lb_false : lb_undef;
}

lbool IC3MinisatSolver::model_value(int lit)
{
    int v = (lit < 0 ? -lit : lit) - 1;
    if (v < 0 || v >= s_->model.size()) return lb_undef;
    Minisat::lbool b = s_->model[v];
    if (b == ms_undef) return lb_undef;
    bool t = (b == ms_true) != (lit < 0);
    return t ? lb_true : lb_false;
}

void IC3MinisatSolver::get_model(std::vector<int> &out)
{
    out.clear();
    for (int v = 0; v < s_->model.size(); ++v) {
        if (s_->model[v] == ms_true) out.push_back(v + 1);
        if (s_->model[v] == ms_false) out.push_back(-(v + 1));
    }
}

void IC3MinisatSolver::get_conflict(HashSet<int> &out)
{
    for (int i = 0; i < s_->conflict.size(); ++i) {
        int l = from_ms(s_->conflict[i]);
        bool level_lit = false;
        for (const Level &lv : levels_) level_lit |= l == -lv.act;
        if (!level_lit) out.insert(l);
    }
}

void IC3MinisatSolver::set_polarity(int var, lbool value)
{
    // MiniSat's user polarity names the sign: true branches negative first.
    s_->setPolarity(var - 1, lb_is_undef(value) ? ms_undef : Minisat::lbool(value == lb_false));
}

void IC3MinisatSolver::set_decision_var(int var, bool decision)
{
    s_->setDecisionVar(var - 1, decision);
}

void IC3MinisatSolver::reset_search_state()
{
    s_->forget_learnts();
}

void IC3MinisatSolver::push()
{
    int act = new_var();
    levels_.push_back({act, act + 1});
}

// The level's clauses are retired by its activation literal; the variables
// made inside it stay (numbers are not reused) but are no longer branched
// on, so that they cost the later searches nothing.
void IC3MinisatSolver::pop()
{
    if (levels_.empty()) return;
    Level l = levels_.back();
    levels_.pop_back();
    s_->lits.clear();
    s_->lits.push(Minisat::mkLit(l.act - 1, true));
    s_->add(s_->lits);
    for (int v = l.first_var; v <= s_->nVars(); ++v) s_->setDecisionVar(v - 1, false);
}

void IC3MinisatSolver::suspend_level()
{
    if (levels_.empty()) return;
    level_suspended_ = true;
    pop();
}

void IC3MinisatSolver::resume_level()
{
    if (level_suspended_) push();
    level_suspended_ = false;
}



namespace {

class MinisatFactory : public IC3SolverFactory {
public:
    IC3SatSolver *make_solver(ModelManager &, OptionsManager &, bool) override { return new IC3MinisatSolver(); }
    CnfManager *make_cnf_manager(ModelManager &model, IC3SatSolver *solver, bool dual_rail) override
    {
        return new CnfManager(model, solver, dual_rail);
    }
    Unroller *make_unroller(ModelManager &model) override { return new Unroller(&model); }
    const IC3DrevSolverOptions &get_solver_options(OptionsManager &options) override
    {
        return options.get_solver_options(SolverKind::solver);
    }
};

} // namespace

IC3SolverFactory *minisat_solver_factory()
{
    static MinisatFactory f;
    return &f;
}

} // namespace drev::ic3
