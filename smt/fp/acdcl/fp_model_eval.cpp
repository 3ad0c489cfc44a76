/*
 * Computes the value of a term with an explicit stack instead of recursion, so the depth of a term
 * does not cost call stack. A popped term is either settled at once (from the model, as its own
 * value, or from the rounding map) or pushed back beneath its arguments and rebuilt later from
 * their cached values. The first term found without a value ends the whole evaluation with null.
 */
#include "smt/fp/acdcl/fp_model_eval.h"

#include <utility>
#include <vector>

namespace drev::fp {

// Numerals without arguments pass this test too, so evaluate_in_model has to recognise them before
// it asks.
bool is_fp_leaf_term(const TermManager &tm, const Term *t)
{
    return t->get_arity() == 0 || is_atomic_term(tm, t);
}

const Term *evaluate_in_model(TermManager &tm, const std::unordered_map<const Term *, IEEEFloat, TermIdHash> &values,
                              const Term *t, const std::unordered_map<const Term *, const Term *, TermIdHash> *rounding)
{
    // the simplifier folds an operation over numerals into its value
    struct Simplifying {
        TermManager &tm;
        bool was;
        explicit Simplifying(TermManager &m) : tm(m), was(m.get_simplification_enabled())
        {
            tm.set_simplification_enabled(true);
        }
        // Restores the previous setting on every way out, including the early null returns and
        // exceptions.
        ~Simplifying() { tm.set_simplification_enabled(was); }
    } simplifying(tm);
    auto is_mode_constant = [&](const Term *u) {
        const Symbol *s = u->get_symbol();
        return tm.is_fprounding_constant(s);
    };
    std::unordered_map<const Term *, const Term *, TermIdHash> cache;
    // (term, arguments done): a shared term is evaluated once
    std::vector<std::pair<const Term *, bool>> stack{{t, false}};
    while (!stack.empty()) {
        auto [u, done] = stack.back();
        stack.pop_back();
        // An argument can be pushed twice before it is evaluated: for f(x, x) both copies of x go
        // on the stack, and the second is skipped here.
        if (cache.count(u)) continue;
        if (done) {
            TermManager::TermVector args;
            for (const Term *const *a = u->args_begin(); a != u->args_end(); ++a) args.push_back(cache.at(*a));
            cache[u] = tm.make_term(u->get_symbol(), args);
            continue;
        }
        // The model is asked first, so an operation that has a value there is not taken apart.
        auto v = values.find(u);
        if (v != values.end()) {
            cache[u] = tm.make_fp_number(v->second.get_bits(), v->second.get_e(), v->second.get_m());
            continue;
        }
        if (tm.get_number(u->get_symbol(), nullptr) || is_mode_constant(u) || u == tm.get_true_term() ||
            u == tm.get_false_term()) {
            cache[u] = u;
            continue;
        }
        // Has to come before the leaf test, which would answer null for a rounding-mode variable
        // even when the map gives it a value.
        if (tm.is_fp_rounding_type(u->get_type())) {
            if (rounding == nullptr) return nullptr;
            auto r = rounding->find(u);
            if (r == rounding->end()) return nullptr;
            cache[u] = r->second;
            continue;
        }
        if (is_fp_leaf_term(tm, u)) return nullptr;
        // Lies below its arguments on the stack, so they are all in the cache when it is popped
        // again and cache.at finds them.
        stack.push_back({u, true});
        for (const Term *const *a = u->args_begin(); a != u->args_end(); ++a)
            if (!cache.count(*a)) stack.push_back({*a, false});
    }
    return cache.at(t);
}

} // namespace drev::fp
