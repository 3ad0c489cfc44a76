// Clause sinks that classify what the CNF generator produces: the atom
// classifier of interpolation (every new atom and every clause record goes
// into the current interpolation group) and the unsat-core store (every
// clause record is kept for core extraction).
#pragma once

#include "smt/dpll/clause.h"
#include "smt/dpll/cnf_generator.h"
#include "smt/itp/atom_classifier.h"
#include "smt/proof/unsat_core_store.h"

namespace drev {

namespace itp {

// Writes through a DpllClauseSink and puts each atom that gets its first
// variable, and each clause record, into the classifier's current group.
class AtomClassifierSink {
public:
    AtomClassifierSink(TermManager *tm, AtomClassifier *classifier, DpllClauseSink *sink)
        : tm_(tm), classifier_(classifier), sink_(sink) {}
    void clear_clause() { sink_->clear_clause(); }
    int declare_atom(const Term *t) { return sink_->declare_atom(t); }
    void add_literal(const Term *t, bool negated);
    Clause *add_clause();

private:
    TermManager *tm_;
    AtomClassifier *classifier_;
    DpllClauseSink *sink_;
};

} // namespace itp

// The sink of the solver environment when interpolation or unsat cores are
// on: forwards to the atom-classifier sink when there is one (interpolation)
// or else to its DpllClauseSink, and hands every clause record to the
// unsat-core store when there is one. The environment names it
// Environment::ClassifierSink.
class EnvironmentClassifierSink {
public:
    // classifier: the interpolation atom classifier or null; store: the
    // unsat-core store or null. Nothing is owned but the inner classifier
    // sink.
    EnvironmentClassifierSink(TermManager *tm, DpllClauseSink *sink, itp::AtomClassifier *classifier,
                              UnsatCoreStore *store);
    EnvironmentClassifierSink(const EnvironmentClassifierSink &) = delete;
    EnvironmentClassifierSink &operator=(const EnvironmentClassifierSink &) = delete;
    ~EnvironmentClassifierSink();

    void clear_clause();
    int declare_atom(const Term *t);
    void add_literal(const Term *t, bool negated);
    Clause *add_clause();

private:
    DpllClauseSink *sink_;
    itp::AtomClassifierSink *classifier_sink_ = nullptr;
    UnsatCoreStore *store_;
};

extern template class TseitinCNFGenerator<itp::AtomClassifierSink>;
extern template class TseitinCNFGenerator<EnvironmentClassifierSink>;

} // namespace drev
