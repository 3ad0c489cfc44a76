#include "smt/itp/classifier_sink.h"

#include "smt/dpll/cnf_generator_impl.h"

#include "smt/terms/term_manager.h"

namespace drev {

namespace itp {

// ---------------------------------------------------------------- atom-classifier sink

// An atom met for the first time is recorded under the index its variable
// will get before the engine creates it (so that a missing group fails
// before anything changes), and again once it has its term, when its
// symbols are counted.
void AtomClassifierSink::add_literal(const Term *t, bool negated)
{
    sink_->strip_negations(t, negated);
    const DpllSolver &solver = sink_->solver();
    const bool fresh = solver.var_of_term(t) < 0;
    if (fresh) classifier_->add_atom(solver.num_vars());
    sink_->add_literal(t, negated);
    int v = solver.var_of_term(t);
    // a backtrack label guards the clauses of its level: it is no atom of
    // their groups
    if (classifier_->is_label(v)) return;
    if (fresh || !classifier_->group_has_atom(v, classifier_->current_group())) classifier_->add_atom(v);
}

Clause *AtomClassifierSink::add_clause()
{
    Clause *c = sink_->add_clause();
    if (c) classifier_->add_clause(c);
    return c;
}

} // namespace itp

// ---------------------------------------------------------------- environment sink

EnvironmentClassifierSink::EnvironmentClassifierSink(TermManager *tm, DpllClauseSink *sink,
                                                     itp::AtomClassifier *classifier, UnsatCoreStore *store)
    : sink_(sink), store_(store)
{
    if (classifier) classifier_sink_ = new itp::AtomClassifierSink(tm, classifier, sink);
}

EnvironmentClassifierSink::~EnvironmentClassifierSink() { delete classifier_sink_; }

void EnvironmentClassifierSink::clear_clause()
{
    if (classifier_sink_)
        classifier_sink_->clear_clause();
    else
        sink_->clear_clause();
}

int EnvironmentClassifierSink::declare_atom(const Term *t)
{
    return classifier_sink_ ? classifier_sink_->declare_atom(t) : sink_->declare_atom(t);
}

void EnvironmentClassifierSink::add_literal(const Term *t, bool negated)
{
    if (classifier_sink_)
        classifier_sink_->add_literal(t, negated);
    else
        sink_->add_literal(t, negated);
}

Clause *EnvironmentClassifierSink::add_clause()
{
    Clause *c = classifier_sink_ ? classifier_sink_->add_clause() : sink_->add_clause();
    if (!c) return nullptr;
    // a record the engine did not store belongs to this call: the store
    // takes it over, and without a store nobody would ever free it
    const bool owned = sink_->last_record_owned();
    Clause *r = store_ ? store_->add_clause(c) : nullptr;
    if (owned) Clause::release(c);
    return store_ ? r : (owned ? nullptr : c);
}

template class TseitinCNFGenerator<itp::AtomClassifierSink>;
template class TseitinCNFGenerator<EnvironmentClassifierSink>;

} // namespace drev
