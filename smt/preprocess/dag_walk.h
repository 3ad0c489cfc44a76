// Internal helper of the preprocessing steps: a walk over the distinct
// subterms of a term with the term manager's shared marks, left clear again.
#pragma once

#include <vector>

#include "smt/dpll/foundation.h"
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

// The image of `root` built bottom-up: every distinct subterm once, its
// arguments before it. `leaf(t)` may give t's image at once (non-null: t's
// arguments are not visited); otherwise `image(t, args)` makes it from the
// images of its arguments. `cache` keeps the images, so walks over several
// roots share them; arguments are visited last to first.
template <class Leaf, class Image>
const Term *map_post_order(const Term *root, TermMap &cache, Leaf leaf, Image image,
                           TerminationTest *termination = nullptr)
{
    std::vector<const Term *> stack{root};
    std::vector<const Term *> args;
    while (!stack.empty()) {
        const Term *t = stack.back();
        if (cache.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (const Term *l = leaf(t)) {
            cache[t] = l;
            stack.pop_back();
            continue;
        }
        bool pending = false;
        for (uint64_t i = t->get_arity(); i-- > 0;) {
            if (!cache.contains(t->get_arg(i))) {
                stack.push_back(t->get_arg(i));
                pending = true;
            }
        }
        if (pending) continue;
        stack.pop_back();
        if (termination) termination->check();
        args.clear();
        for (uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(cache[t->get_arg(i)]);
        const Term *r = image(t, args);
        cache[t] = r;
    }
    return cache[root];
}

// `root` with every term found in `map` replaced by its image, in one
// post-order pass; the images themselves are not entered.
inline const Term *substitute_post_order(TermManager &tm, const Term *root, const TermMap &map, TermMap &cache,
                                         TerminationTest *termination)
{
    return map_post_order(
        root, cache,
        [&](const Term *t) -> const Term * {
            auto m = map.find(t);
            return m != map.end() ? m->second : nullptr;
        },
        [&](const Term *t, std::vector<const Term *> &args) { return rebuild_with(tm, t, args); }, termination);
}

} // namespace drev
