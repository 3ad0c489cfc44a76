// Clause sinks that classify what the CNF generator produces: the atom
// classifier of interpolation (every new atom and every clause record goes
// into the current interpolation group) and the unsat-core store (every
// clause record is kept for core extraction).
#pragma once

#include <unordered_map>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/dpll/cnf_generator.h"

namespace drev {

// Keeps the clause records of the asserted formulas for unsat-core
// extraction. It holds one reference to every record it was given.
class UnsatCoreStore {
public:
    UnsatCoreStore() = default;
    UnsatCoreStore(const UnsatCoreStore &) = delete;
    UnsatCoreStore &operator=(const UnsatCoreStore &) = delete;
    ~UnsatCoreStore();

    // Takes a reference of its own to c and returns it.
    Clause *add_clause(Clause *c);
    const std::vector<Clause *> &clauses() const { return clauses_; }

private:
    std::vector<Clause *> clauses_;
};

namespace itp {

// The interpolation groups of atoms (by their DPLL variable) and of clause
// records. Group -1 in the adding operations stands for the current group.
class AtomClassifier {
public:
    AtomClassifier() = default;
    AtomClassifier(const AtomClassifier &) = delete;
    AtomClassifier &operator=(const AtomClassifier &) = delete;
    virtual ~AtomClassifier();

    int current_group() const { return current_; }
    void set_current_group(int g) { current_ = g; }

    // An atom may belong to several groups; each group is listed once.
    void add_atom(const Term *atom, int var, int group = -1);
    // Holds one reference to c.
    void add_clause(Clause *c, int group = -1);

    // Groups of the atom of variable var, in the order they were added.
    const std::vector<int> &groups_of_var(int var) const;
    const Term *atom_of_var(int var) const;
    // Clause records of a group, in the order they were added.
    const std::vector<Clause *> &clauses_of_group(int group) const;

    // The side of a term under the current A/B partition: 1 when the B
    // groups' symbols cover it, else 0 when the A groups' symbols do, else 2.
    // Needs the partition's symbol sets: this class keeps none and throws.
    virtual int term_side(const Term *t) const;

private:
    int current_ = 0;
    std::unordered_map<int, std::vector<int>> var_groups_;
    std::unordered_map<int, const Term *> var_atoms_;
    std::unordered_map<int, std::vector<Clause *>> group_clauses_;
};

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
