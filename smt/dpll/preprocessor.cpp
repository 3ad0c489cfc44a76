#include "smt/dpll/preprocessor.h"

#include "smt/dpll/dpll_solver.h"

namespace drev {

DpllPreprocessor::DpllPreprocessor(const DpllPreprocessorConfig &cfg, DpllSolver *solver)
    : cfg_(cfg), s_(solver), clause_size_limit_(uint64_t(int64_t(cfg.clause_size_limit))),
      subsumption_size_limit_(uint64_t(int64_t(cfg.subsumption_size_limit))),
      grow_limit_(uint64_t(int64_t(cfg.elimination_grow_limit)))
{
    set_aside_.emplace_back();
}
DpllPreprocessor::~DpllPreprocessor() {}
DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep() {}
void DpllPreprocessor::VariableEliminationStep::extend_model() {}
void DpllPreprocessor::new_var()
{
    frozen_.push_back(0);
    excluded_.push_back(0);
    touched_.push_back(0);
    elim_index_.push_back(-1);
}
void DpllPreprocessor::remove_last_var()
{
    frozen_.pop_back();
    excluded_.pop_back();
    touched_.pop_back();
    elim_index_.pop_back();
}
void DpllPreprocessor::push() {}
void DpllPreprocessor::pop() {}
void DpllPreprocessor::compact_steps() {}
void DpllPreprocessor::clause_added(Clause *) {}
void DpllPreprocessor::clause_removed(Clause *) {}
bool DpllPreprocessor::preprocess() { return true; }
bool DpllPreprocessor::lemma_follow_up() { return true; }
void DpllPreprocessor::purge_clause_list() {}
void DpllPreprocessor::extend_model() {}

} // namespace drev
