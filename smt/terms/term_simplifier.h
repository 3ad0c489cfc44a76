// The term-creation hook that a term manager may hold.
#pragma once

#include <vector>

namespace drev {

class Symbol;
class Term;

class TermSimplifier {
public:
    virtual ~TermSimplifier() = default;
    // Called by the term manager after its arity and type checks passed.
    // Returns a term of the same manager standing for the application of
    // `symbol` to `args` (which it may reorder in place), or null to let the
    // caller intern the application itself. This default simplifies nothing.
    virtual const Term *simplify(const Symbol *symbol, std::vector<const Term *> &args)
    {
        (void)symbol;
        (void)args;
        return nullptr;
    }
};

} // namespace drev
