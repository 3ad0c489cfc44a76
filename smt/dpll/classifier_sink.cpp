/*
 * Routes clauses from the CNF generator into the engine and keeps what interpolation and core
 * extraction need later. EnvironmentClassifierSink is the entry point: literals and finished
 * clauses go through AtomClassifierSink if a classifier was given, otherwise straight to the
 * DpllClauseSink. The classifier and the store share clause records by reference counting, so each
 * must retain a record before the creating call gives up its own reference.
 */
#include "smt/dpll/classifier_sink.h"

#include "smt/terms/term_manager.h"

namespace drev {

// ---------------------------------------------------------------- unsat-core store

UnsatCoreStore::~UnsatCoreStore()
{
    for (Clause *c : clauses_) Clause::release(c);
}

Clause *UnsatCoreStore::add_clause(Clause *c)
{
    // A record added twice is counted twice, which matches the destructor's one release per list
    // entry.
    c->retain();
    clauses_.push_back(c);
    return c;
}

namespace itp {

// ---------------------------------------------------------------- atom classifier

AtomClassifier::~AtomClassifier()
{
    for (auto &g : group_clauses_)
        for (Clause *c : g.second) Clause::release(c);
}

void AtomClassifier::add_atom(const Term *atom, int var, int group)
{
    if (group == -1) group = current_;
    // Recorded before the duplicate check, so the latest atom given for a variable wins even when
    // the group is already listed.
    var_atoms_[var] = atom;
    std::vector<int> &gs = var_groups_[var];
    for (int g : gs)
        if (g == group) return;
    gs.push_back(group);
}

void AtomClassifier::add_clause(Clause *c, int group)
{
    if (group == -1) group = current_;
    c->retain();
    group_clauses_[group].push_back(c);
}

int AtomClassifier::term_side(const Term *) const
{
    throw Exception("the atom classifier has no A/B partition of its groups");
}

const std::vector<int> &AtomClassifier::groups_of_var(int var) const
{
    // An unknown variable yields this shared empty list, so the returned reference stays valid and
    // a lookup never inserts an entry.
    static const std::vector<int> none;
    auto it = var_groups_.find(var);
    return it == var_groups_.end() ? none : it->second;
}

const Term *AtomClassifier::atom_of_var(int var) const
{
    auto it = var_atoms_.find(var);
    return it == var_atoms_.end() ? nullptr : it->second;
}

const std::vector<Clause *> &AtomClassifier::clauses_of_group(int group) const
{
    static const std::vector<Clause *> none;
    auto it = group_clauses_.find(group);
    return it == group_clauses_.end() ? none : it->second;
}

// ---------------------------------------------------------------- atom-classifier sink

void AtomClassifierSink::add_literal(const Term *t, bool negated)
{
    // The variable lookup below needs the bare atom, with its negations folded into the sign.
    sink_->strip_negations(t, negated);
    // the variable the engine will create for the atom is its next one
    const DpllSolver &solver = sink_->solver();
    // This must precede the add_literal call, after which the atom would already have its variable
    // and the test would fail.
    if (solver.var_of_term(t) < 0) classifier_->add_atom(t, solver.num_vars());
    sink_->add_literal(t, negated);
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
    // Without a classifier the pointer stays null, and the other methods test that to choose their
    // path.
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
    // The store must retain before the release below. An owned record with count 1 goes to 2 here
    // and back to 1; without a store the caller gets null, since the record may already be freed.
    Clause *r = store_ ? store_->add_clause(c) : nullptr;
    if (owned) Clause::release(c);
    return store_ ? r : (owned ? nullptr : c);
}

} // namespace drev
