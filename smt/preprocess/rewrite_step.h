// Rewrite steps: each removal of a term by preprocessing is recorded as an
// equation "variable = definition" that holds in every model of the formulas
// as asserted. After a satisfiable check the model store replays the steps
// from the last to the first to give the removed terms their values.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

class RewriteStep {
public:
    virtual ~RewriteStep() = default;
    // Called once when a pop removes the step, before destroy(): the
    // recording component forgets what the step stands for.
    virtual void undo() = 0;
    // Left side of the equation: the removed term, or for free coding the
    // fresh variable that now stands for the replaced term.
    virtual const Term *get_var() = 0;
    // Right side, as the recording component knows it at the time of the call.
    virtual const Term *get_definition() = 0;
    virtual RewriteStep *clone() const = 0;
    virtual void destroy() = 0;
    // True when the variable keeps its searched value and the free inputs of
    // the definition must be chosen to match it (free coding).
    virtual bool inverts_definition() = 0;
    // Inactive steps are skipped by model construction.
    virtual bool is_active() { return true; }
};

// The steps of one solver context, following its backtrack points: a null
// entry is a mark, every other entry a step owned by the list.
class RewriteStepList {
public:
    class iterator {
    public:
        iterator(const RewriteStepList *list, std::size_t index);
        RewriteStep *operator*() const { return step_; }
        iterator &operator++();
        iterator operator++(int);
        bool operator==(const iterator &o) const { return list_ == o.list_ && index_ == o.index_; }
        bool operator!=(const iterator &o) const { return !(*this == o); }

    private:
        void settle();
        const RewriteStepList *list_;
        std::size_t index_;
        RewriteStep *step_ = nullptr;
    };

    RewriteStepList() = default;
    ~RewriteStepList();
    RewriteStepList(const RewriteStepList &) = delete;
    RewriteStepList &operator=(const RewriteStepList &) = delete;

    // Stores a clone of `step`; the caller keeps its own object.
    void add(const RewriteStep &step);
    void push_mark();
    // Removes entries from the end up to and including the last mark (all of
    // them without a mark), calling undo() and then destroy() on each step.
    void pop_to_mark();
    // Destroys every step without undoing it and empties the list.
    void destroy();

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, entries_.size()); }
    std::size_t num_entries() const { return entries_.size(); }
    // The entry at index i: a step, or null for a mark.
    RewriteStep *entry(std::size_t i) const { return entries_[i]; }

private:
    std::vector<RewriteStep *> entries_;
};

} // namespace drev
