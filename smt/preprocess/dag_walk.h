// Internal helper of the preprocessing steps: a walk over the distinct
// subterms of a term with the term manager's shared marks, left clear again.
#pragma once

#include "smt/terms/term_manager.h"
#include "smt/terms/term_walker.h"

namespace drev {

// `enter(t)` answers true to skip t's arguments; `finish(t)` runs after them.
template <class Enter, class Finish>
void walk_shared(TermManager &tm, const Term *root, Enter enter, Finish finish)
{
    struct Visitor : TermDagVisitor {
        Enter &e;
        Finish &f;
        Visitor(Enter &e, Finish &f) : e(e), f(f) {}
        bool enter(const Term *t) override { return e(t); }
        void finish(const Term *t) override { f(t); }
    } visitor(enter, finish);
    TermDagWalker walker(visitor, &tm.get_term_marks());
    walker.walk(root, true);
}

// The term of `t`'s symbol over `args`, or `t` itself when no argument changed.
inline const Term *rebuild_with(TermManager &tm, const Term *t, std::vector<const Term *> &args)
{
    for (uint64_t i = 0; i < args.size(); ++i) {
        if (args[i] != t->get_arg(i)) {
            return tm.make_term(t->get_symbol(), args);
        }
    }
    return t;
}

} // namespace drev
