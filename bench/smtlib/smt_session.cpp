/*
 * Each solve builds a new engine, theory manager, clause sink and CNF generator over the caller's
 * term manager, feeds the rewritten assertions through the generator into the engine and runs the
 * search. The table from if-then-else terms to their constants outlives a solve, and value goes
 * through it to ask about the constant instead. Value dereferences the engine or theory manager,
 * which are null until the first solve.
 */
#include "bench/smtlib/smt_session.h"

#include <unordered_set>

#include "smt/terms/term_walker.h"

namespace drev {

SmtSession::SmtSession(TermManager *tm, Configuration &config) : tm_(tm), config_(config) {}

SmtSession::~SmtSession()
{
    // Users go before what they point to: the generator holds the sink, and the sink and theory
    // manager hold the engine. The engine is null if solve never ran.
    cnf_.reset();
    sink_.reset();
    if (engine_) engine_->set_theory_manager(nullptr);
    manager_.reset();
    engine_.reset();
}

std::vector<const Term *> SmtSession::lift_term_ites(const std::vector<const Term *> &assertions)
{
    std::vector<const Term *> ites;
    std::unordered_set<const Term *> seen;
    std::vector<const Term *> work(assertions.begin(), assertions.end());
    while (!work.empty()) {
        const Term *t = work.back();
        work.pop_back();
        if (!seen.insert(t).second) continue;
        if (tm_->is_term_ite(t->get_symbol()) && !ite_constants_.contains(t)) ites.push_back(t);
        for (uint64_t i = 0; i < t->get_arity(); ++i) work.push_back(t->get_arg(i));
    }
    if (ites.empty() && ite_constants_.size() == 0) return assertions;
    // All constants are made before any substitution, so nested terms resolve too: ite(c, ite(d,
    // 1, 2), 3) with constants v and w gives (not c or v = w), (c or v = 3), (not d or w = 1), (d
    // or w = 2).
    for (const Term *t : ites) {
        const Symbol *s = tm_->make_fresh_symbol(".ite", t->get_type());
        ite_constants_.insert({t, tm_->make_constant(s)});
    }
    std::vector<const Term *> out;
    for (const Term *a : assertions) out.push_back(tm_->substitute_map(a, ite_constants_, false, false));
    for (const Term *t : ites) {
        const Term *v = ite_constants_.find(t)->second;
        // Only the arguments are substituted; t itself is a key of the map and would turn into v.
        const Term *c = tm_->substitute_map(t->get_arg(0), ite_constants_, false, false);
        const Term *a = tm_->substitute_map(t->get_arg(1), ite_constants_, false, false);
        const Term *b = tm_->substitute_map(t->get_arg(2), ite_constants_, false, false);
        out.push_back(tm_->make_or(tm_->make_not(c), tm_->make_equal(v, a)));
        out.push_back(tm_->make_or(c, tm_->make_equal(v, b)));
    }
    return out;
}

bool SmtSession::solve(const std::vector<const Term *> &assertions)
{
    cnf_.reset();
    sink_.reset();
    manager_.reset();
    engine_.reset(new DpllSolver(config_.dpll, tm_));
    manager_.reset(new TheoryManager(config_.theory, tm_, engine_.get()));
    engine_->set_theory_manager(manager_.get());
    sink_.reset(new DpllClauseSink(tm_, engine_.get(), false));
    cnf_.reset(new TseitinCNFGenerator<DpllClauseSink>(tm_, sink_.get()));
    for (const Term *a : lift_term_ites(assertions)) cnf_->convert(a);
    return engine_->solve_no_assumptions();
}

const Term *SmtSession::value(const Term *t)
{
    auto it = ite_constants_.find(t);
    if (it != ite_constants_.end()) t = it->second;
    if (t->get_type() == tm_->get_bool_type()) {
        if (t == tm_->get_true_term() || t == tm_->get_false_term()) return t;
        int v = engine_->var_of_term(t);
        // A negative index means the engine has no variable for the term, so there is no value to
        // report.
        if (v < 0) return nullptr;
        dpll::lbool b = engine_->var_value(v);
        if (dpll::is_undef(b)) return nullptr;
        return b == dpll::l_True ? tm_->get_true_term() : tm_->get_false_term();
    }
    return manager_->get_model_value(t);
}

} // namespace drev
