// A reusable iterative post-order walk over the term DAG.
#pragma once

#include <vector>

#include "smt/terms/term.h"
#include "smt/terms/term_mark_tracker.h"

namespace drev {

class TermDagVisitor {
public:
    virtual ~TermDagVisitor() = default;
    // Called when a term is first entered; answering true finishes the term
    // at once without looking into its arguments.
    virtual bool enter(const Term *t) = 0;
    // Called once per term, after all its (not skipped) arguments.
    virtual void finish(const Term *t) = 0;
};

// Each term has two marks addressed by its id: bit 2*id (finished) and bit
// 2*id+1 (entered). The marks are private to the walker, or borrowed from a
// shared vector that the walker leaves clear again when asked to.
class TermDagWalker {
public:
    TermDagWalker(TermDagVisitor &visitor, TermBits *shared_marks = nullptr)
        : visitor_(visitor), marks_(shared_marks ? shared_marks : &own_marks_),
          tracker_{shared_marks != nullptr, marks_, &entered_}
    {
    }
    // Borrowed marks are left clear, also when a visitor raised.
    ~TermDagWalker() { tracker_.reset(); }
    TermDagWalker(const TermDagWalker &) = delete;
    TermDagWalker &operator=(const TermDagWalker &) = delete;

    // Walks `t`; terms finished in an earlier walk are not visited again
    // unless the marks were cleared in between.
    void walk(const Term *t, bool clear_afterwards);
    void clear_marks();

private:
    TermDagVisitor &visitor_;
    TermBits own_marks_;
    TermBits *marks_;
    std::vector<const Term *> entered_;
    TermMarkTracker tracker_;
    std::vector<const Term *> stack_;
};

} // namespace drev
