#include "smt/qe/exist_elim.h"

#include <memory>

#include "smt/api/environment.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/qe/aig_bool_simplifier.h"
#include "smt/qe/enum_elim.h"
#include "smt/qe/exist_elim_callback.h"
#include "smt/qe/fm_elim.h"
#include "smt/qe/redundancy_reducer.h"
#include "smt/terms/term_walker.h"

namespace drev::existelim {

namespace {

class VariableCollector : public TermDagVisitor {
public:
    VariableCollector(TermManager *tm, TermSet &out) : tm_(tm), out_(out) {}
    bool enter(const Term *) override { return false; }
    void finish(const Term *t) override
    {
        if (tm_->is_variable(t->get_symbol())) out_.insert(t);
    }

private:
    TermManager *tm_;
    TermSet &out_;
};

class EqualityVisitor : public TermDagVisitor {
public:
    EqualityVisitor(TermManager *tm, std::vector<const Term *> &out) : tm_(tm), out_(out) {}
    bool enter(const Term *t) override
    {
        if (t->get_type() != tm_->get_bool_type()) return true;
        if (tm_->is_equality(t->get_symbol()) &&
            tm_->is_subtype(t->get_arg(0)->get_type(), tm_->get_real_type())) {
            const Term *x = t->get_arg(0), *y = t->get_arg(1);
            out_.push_back(
                tm_->make_or(t, tm_->make_or(tm_->make_not(tm_->make_leq(y, x)), tm_->make_not(tm_->make_leq(x, y)))));
        }
        return false;
    }
    void finish(const Term *) override {}

private:
    TermManager *tm_;
    std::vector<const Term *> &out_;
};

// Stops the projections of an enumeration once their simplex solvers have
// pivoted more than the budget, summed over the models projected so far
// (each projection has a solver of its own, whose count starts at zero).
class PivotBudget : public TerminationTest {
public:
    PivotBudget(FMElim &fm, std::uint64_t max) : fm_(fm), max_(max) {}
    bool stop_requested() override
    {
        la::Solver *s = fm_.active_solver();
        if (!s) return false;
        auto now = static_cast<std::uint64_t>(s->pivot_count);
        if (s != last_solver_ || now < last_count_) base_ += last_count_;
        last_solver_ = s;
        last_count_ = now;
        return base_ + now > max_;
    }

private:
    FMElim &fm_;
    std::uint64_t max_;
    std::uint64_t base_ = 0, last_count_ = 0;
    const la::Solver *last_solver_ = nullptr;
};

Configuration private_configuration(const ExistElimOptions &options)
{
    Configuration config;
    config.theory.la.split_rat_eq = true;
    if (options.allsat_minimize_model) config.dpll.allsat_minimize_model = true;
    config.preprocessor.toplevel_propagation = false;
    config.theory.euf.enabled = false;
    config.theory.arr.enabled = false;
    config.theory.bv.enabled = false;
    config.theory.fp.enabled = false;
    // every problem clause stays a clause: the enumeration's blocking
    // clauses must not be simplified away
    config.dpll.setup_switch = false;
    return config;
}

// The propagator may substitute only the variables to eliminate.
const Term *propagate_toplevel(TermManager *tm, const Term *formula, const std::vector<const Term *> &vars)
{
    TermSet kept;
    {
        VariableCollector collector(tm, kept);
        TermDagWalker walk(collector);
        walk.walk(formula, false);
    }
    for (const Term *v : vars) kept.erase(v);
    RewriteStepList steps;
    ToplevelPropagator propagator(tm, &steps);
    tpsubst::make_default_rules(propagator);
    for (const Term *v : kept) propagator.protect(v);
    return propagator.propagate(formula, -1);
}

} // namespace

void EqualityLemmaCollector::collect(const Term *formula)
{
    EqualityVisitor visitor(tm_, lemmas_);
    TermDagWalker walk(visitor);
    walk.walk(formula, false);
}

const Term *eliminate(TermManager *tm, Logger *logger, const Term *formula, const std::vector<const Term *> &vars,
                      int algorithm, ExistElimOptions options)
{
    const Configuration config = private_configuration(options);
    Environment env(config, tm);
    AigBoolSimplifier aig(tm);
    BoolSimplifier *simplifier = options.boolean_simplifications ? &aig : nullptr;

    const Term *f = formula;
    if (options.toplevel_propagation) f = propagate_toplevel(tm, f, vars);
    {
        EqualityLemmaCollector collector(tm);
        collector.collect(f);
        for (const Term *lemma : collector.lemmas()) f = tm->make_and(f, lemma);
    }

    const Term *result = nullptr;
    if (algorithm == 1) {
        EnumElim engine(&env, logger, f, vars, simplifier);
        result = engine.run();
    } else if (algorithm == 0) {
        FMElim projection(tm, logger, f, vars, options.split_equalities);
        PivotBudget budget(projection, options.max_pivots);
        if (options.max_pivots > 0) projection.set_hook(&budget);
        env.assert_formula(f);
        ExistElimCallback callback(tm, logger, &projection, simplifier, options.max_models);
        try {
            // A formula without atoms (true, or made true by propagation)
            // has one empty model that the search does not report.
            if (env.all_sat(&callback, {}) == -2 && callback.models_seen() == 0) callback.model_found({});
        } catch (const DpllSolver::interrupted &) {
            // the callback stopped the enumeration: a model limit, or a
            // result that became true
        } catch (const TerminationTest::terminated &) {
            return nullptr; // the pivot budget ran out
        }
        result = callback.get_result();
    } else {
        throw Exception("unknown algorithm!");
    }
    if (options.remove_redundant_constraints) {
        RedundancyReducer reducer(tm, logger, simplifier);
        result = reducer.run(result);
    }
    return result;
}

} // namespace drev::existelim
