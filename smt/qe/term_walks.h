// Two small walks over term DAGs that the elimination code shares: whether a
// term occurs in another, and the number of distinct subterms of a term.
#pragma once

#include <cstddef>

#include "smt/terms/term_walker.h"

namespace drev::existelim {

class OccurrenceVisitor : public TermDagVisitor {
public:
    explicit OccurrenceVisitor(const Term *v) : v_(v) {}
    bool enter(const Term *t) override
    {
        found = found || t == v_;
        return false;
    }
    void finish(const Term *) override { ++size; }
    bool found = false;
    size_t size = 0;

private:
    const Term *v_;
};

inline bool occurs(const Term *v, const Term *t)
{
    OccurrenceVisitor visitor(v);
    TermDagWalker walk(visitor);
    walk.walk(t, false);
    return visitor.found;
}

inline size_t dag_size(const Term *t)
{
    OccurrenceVisitor visitor(nullptr);
    TermDagWalker walk(visitor);
    walk.walk(t, false);
    return visitor.size;
}

} // namespace drev::existelim
