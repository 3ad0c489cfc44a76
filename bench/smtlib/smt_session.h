// One solving run of a set of assertions: the DPLL engine and the theory
// manager wired together directly (a test and benchmark driver, not the
// solver environment). Term-level if-then-else terms are replaced by fresh
// constants with their defining clauses before clausification.
#pragma once

#include <memory>
#include <vector>

#include "smt/dpll/cnf_generator.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/theory_manager.h"

namespace drev {

class SmtSession {
public:
    SmtSession(TermManager *tm, Configuration &config);
    ~SmtSession();
    SmtSession(const SmtSession &) = delete;
    SmtSession &operator=(const SmtSession &) = delete;

    // true when the conjunction of the assertions is satisfiable
    bool solve(const std::vector<const Term *> &assertions);
    // After a satisfiable solve with model generation: the value of a term
    // (true/false for a Boolean term the engine has a variable for, the
    // theories' model value otherwise; null when there is none).
    const Term *value(const Term *t);
    DpllSolver *engine() const { return engine_.get(); }
    TheoryManager *manager() const { return manager_.get(); }

private:
    std::vector<const Term *> lift_term_ites(const std::vector<const Term *> &assertions);

    TermManager *tm_;
    Configuration &config_;
    std::unique_ptr<DpllSolver> engine_;
    std::unique_ptr<TheoryManager> manager_;
    std::unique_ptr<DpllClauseSink> sink_;
    std::unique_ptr<TseitinCNFGenerator<DpllClauseSink>> cnf_;
    TermMap ite_constants_;
};

} // namespace drev
